// finish.cpp
// The closing prompt of the builder.
#include "programs/tervaln/finish.hpp"
#include "library/text/text_lines.hpp"

#include <string>

namespace tv {

void FINISH_PROGRAM(std::ostream& out, std::istream& in) {
  out << Finish_Prompt << std::flush;
  std::string line;
  orvl::Get_Text_Line(in, line);
  out << '\n';
}

}  // namespace tv
