// messages.cpp
// The message rule and the message line writer.
#include "refinement/main/messages.hpp"

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

#include <cstdlib>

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
  // A message must not be lost because the message unit is not open for writing (a log
  // file that could not be opened or was closed): it goes to the screen instead.
  const std::string line = Message_Line(text);
  if (orvl::Write_Record(MESSAGE_UNIT, line) != orvl::Iostat_OK && MESSAGE_UNIT != orvl::Std_Output_Unit)
    (void)orvl::Write_Record(orvl::Std_Output_Unit, line);
}

void WRITE_MESSAGE_STOP(std::string_view text, int stop) {
  WRITE_MESSAGE(text);
  if (stop != 0) {
    orvl::Close_All_Units();
    std::exit(1);
  }
}

void READ_LINE(std::string& text) {
  text.clear();
  if (orvl::Read_Record(orvl::Std_Input_Unit, text) != orvl::Iostat_OK) text.clear();
}

}  // namespace ks
