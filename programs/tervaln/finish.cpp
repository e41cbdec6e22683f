// finish.cpp
// The closing prompt of the builder.
#include "programs/tervaln/finish.hpp"

#include <string>

namespace tv {

void FINISH_PROGRAM(std::ostream& out, std::istream& in) {
  out << Finish_Prompt << std::flush;
  std::string line;
  std::getline(in, line);
  out << '\n';
}

}  // namespace tv
