// console_io.cpp
// The console's messages, waits and bounded answers.
#include "library/text/console_io.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <istream>
#include <system_error>
#include <string>

#include "library/math/error_state.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/text_lines.hpp"

namespace orvl {

namespace {

// A report must not be lost because the caller's unit is not open for
// writing: such a line goes to the standard output instead.
void Write_Line(int32_t unit, std::string_view text) {
  if (Write_Record(unit, text) != Iostat_OK && unit != Std_Output_Unit) Write_Record(Std_Output_Unit, text);
}

// Reads one line of the standard input and drops it; end of input returns at once.
void Wait_For_Line() {
  Flush_Unit(Std_Output_Unit);
  std::string line;
  Read_Record(Std_Input_Unit, line);
}

// An empty line and `prompt` on the standard output, then the wait for a line.
void Prompt_And_Wait(std::string_view prompt) {
  Write_Line(Std_Output_Unit, "");
  Write_Line(Std_Output_Unit, prompt);
  Wait_For_Line();
}

/// Stops the program on a read of the standard input that failed (`message` names it and
/// the reason): the answers a script gives after it would answer other questions.
[[noreturn]] void Refuse_Failed_Answer(const std::string& message) {
  throw Program_Stop({"", " => " + message}, 1, false);
}

/// Stops the program on an answer read no further than its bound.
void Refuse_Long_Answer(const std::string& line) {
  // The prompt's line has no end yet: the message starts a line of its own.
  if (line.size() > Max_Console_Line) throw Program_Stop({"", " => " + Answer_Too_Long_Text()}, 1, false);
}

}  // namespace

void Info_Message(std::string_view text, int32_t unit) { Write_Line(unit, " => " + std::string(text)); }

void Write_Console_Line(std::string_view text) {
  const std::size_t n = Len_Trim(text);
  if (n == 0) {
    Write_Line(Std_Output_Unit, "  ");
  } else if (text[0] == '=' || (text.size() > 1 && text[1] == '=')) {
    Write_Line(Std_Output_Unit, text.substr(0, n));
  } else {
    Write_Line(Std_Output_Unit, " =>" + std::string(text.substr(0, n)));
  }
}

void Wait_Message() {
  Write_Line(Std_Output_Unit, " ");
  Wait_For_Line();
}

void Wait_Message(std::string_view text) {
  Write_Line(Std_Output_Unit, " ");
  Write_Partial(Std_Output_Unit, text);
  Wait_For_Line();
}

void Print_Message(std::string_view text) { Write_Line(Std_Output_Unit, Trim_Text(text)); }

void FINISH_PROMPT() { Prompt_And_Wait(Finish_Prompt_Text); }

void Error_Message_Stop(std::string_view message, std::optional<int32_t> unit, std::optional<std::string_view> routine,
                        bool fatal) {
  const int32_t u = unit.value_or(Std_Output_Unit);
  if (routine) Write_Line(u, " => Error in Subroutine: " + Trim_Text(*routine));
  Write_Line(u, " => Message Error: " + Trim_Text(message));
  if (!fatal) return;
  Write_Line(u, " => Fatal error: the program stops here.");
  Prompt_And_Wait(" => Press <enter> to finish ");
  // The files the run was replacing are not complete: the earlier ones stay.
  Abandon_Replacing_Units();
  Close_All_Units();
  throw Fatal_Library_Error(Trim_Text(message), Fatal_Error_Exit_Status);
}

std::string Answer_Too_Long_Text() {
  return "Error reading the answer on the standard input: " + Line_Past_Length_Problem(Max_Console_Line);
}

bool Get_Answer_Line(std::istream& in, std::string& line) {
  const bool read = Get_Text_Line(in, line, Max_Console_Line);
  const int code = errno;
  Refuse_Long_Answer(line);
  // The console's stream tells a failed read by the C stream it reads through.
  // A read interrupted by a signal is left to the program's handling of the signal.
  if (!read && code != EINTR && (in.bad() || (in.rdbuf() == std::cin.rdbuf() && std::ferror(stdin))))
    Refuse_Failed_Answer("Read error on the standard input: " +
                         std::error_code(code != 0 ? code : EIO, std::generic_category()).message());
  return read;
}

int Read_Answer_Record(std::string& line) {
  const int status = Read_Record(Std_Input_Unit, line);
  Refuse_Long_Answer(line);
  if (status == Iostat_System) Refuse_Failed_Answer(Fortran_Io_Message());
  return status;
}

void Wait_For_Enter(std::istream& in) {
  std::string line;
  (void)Get_Text_Line(in, line, Max_Console_Line);
}

}  // namespace orvl
