// messages.cpp
// The message rule and the message line writer.
#include "refinement/main/messages.hpp"

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace ks {

std::string Message_Line(std::string_view text) {
  std::string_view t = text.substr(0, orvl::Len_Trim(text));
  if (t.empty()) return "  ";
  if (t[0] == '=' || (t.size() > 1 && t[1] == '=')) return std::string(t);
  std::string line = " => ";
  line += t;
  return line;
}

void WRITE_MESSAGE(std::string_view text) {
  // A message that cannot be written is lost: the writer has nobody to report to.
  (void)orvl::Write_Record(MESSAGE_UNIT, Message_Line(text));
}

}  // namespace ks
