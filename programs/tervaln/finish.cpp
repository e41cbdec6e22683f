// finish.cpp
// The closing prompt of the builder.
#include "library/text/console_io.hpp"
#include "programs/tervaln/finish.hpp"
#include "library/text/text_lines.hpp"

#include <string>

namespace tv {

void FINISH_PROGRAM(std::ostream& out, std::istream& in) {
  out << Finish_Prompt << std::flush;
  orvl::Wait_For_Enter(in);
  out << '\n';
}

}  // namespace tv
