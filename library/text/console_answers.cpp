// console_answers.cpp
// Bounded answers of the console.
#include "library/text/console_answers.hpp"

#include <istream>

#include "library/text/file_units.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/text_lines.hpp"

namespace orvl {

namespace {

/// Stops the program on an answer read no further than its bound.
void Refuse_Long_Answer(const std::string& line) {
  // The prompt's line has no end yet: the message starts a line of its own.
  if (line.size() > Max_Console_Line) throw Program_Stop({"", " => " + Answer_Too_Long_Text()}, 1, false);
}

}  // namespace

std::string Answer_Too_Long_Text() {
  return "Error reading the answer on the standard input: " + Line_Past_Length_Problem(Max_Console_Line);
}

bool Get_Answer_Line(std::istream& in, std::string& line) {
  const bool read = Get_Text_Line(in, line, Max_Console_Line);
  Refuse_Long_Answer(line);
  return read;
}

int Read_Answer_Record(std::string& line) {
  const int status = Read_Record(Std_Input_Unit, line);
  Refuse_Long_Answer(line);
  return status;
}

void Wait_For_Enter(std::istream& in) {
  std::string line;
  (void)Get_Text_Line(in, line, Max_Console_Line);
}

}  // namespace orvl
