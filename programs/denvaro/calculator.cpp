// calculator.cpp
// Console dialogue, log file and principal menu of the calculator.
#include "programs/denvaro/calculator.hpp"

#include <vector>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/system_utilities.hpp"
#include "programs/denvaro/atomistics/atomistics_menu.hpp"
#include "programs/denvaro/chemistry/chemistry_menu.hpp"
#include "programs/denvaro/geometry/geometry_menu.hpp"
#include "programs/denvaro/reflections/reflections_menu.hpp"
#include "programs/denvaro/space_groups/space_groups_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// Gives the menus their console and log routines and runs the principal menu. Console input passes
// through Read_Console_Line, which sets Input_Ended at the first read that fails; later reads
// return false at once, and so the nested menu loops unwind. Calculator_Main refuses a log that is
// also an input, opens it, hands each option to its area, and closes the log at the end.
// Write_Failed gathers output trouble on the way and becomes the exit status.
constexpr std::string_view Log_File_Name = "Denvaro.log";

// Reads the next console line; false at the end of the input.
bool Read_Console_Line(Calculator_Type& calc, std::string& line) {
  if (calc.Input_Ended) return false;
  // Prompts end without a new line, so they are flushed before the program stops to wait for the
  // answer.
  Flush_Unit(Std_Output_Unit);
  // A read error counts as the end of the input, just as a true end does.
  if (Read_Answer_Record(line) != Iostat_OK) {
    calc.Input_Ended = true;
    line.clear();
    return false;
  }
  return true;
}

// Free-format read of `targets` from the console, asking again after text that is not a number.
}  // namespace

bool Ask_Values(Calculator_Type& calc, std::string_view prompt, std::span<const Fortran_Target> targets) {
  for (;;) {
    Prompt(prompt);
    std::string line;
    // Blank lines are skipped, as the list-directed read does: it waits for the first value.
    do {
      if (!Read_Console_Line(calc, line)) return false;
    } while (Len_Trim(line) == 0);
    // Values may be spread over several lines: with three wanted, "1 2" can be followed by "3" on
    // the next line.
    const Record_Source more = [&calc](std::string& next) { return Read_Console_Line(calc, next); };
    const int ios = List_Read_Targets(line, targets, more);
    // Tested before the status: when the input ends among the continuation lines, asking again
    // could never succeed. The targets may be partly filled by then, so a caller must not use them
    // after false.
    if (calc.Input_Ended) return false;
    if (ios == Iostat_OK) return true;
    Screen(" => Numbers are expected here: give them again");
  }
}

// Terminal control sequences: the cursor goes to the top left corner, then the whole display is
// erased.
void Clear_Screen() { Write_Partial(Std_Output_Unit, "\x1b[H\x1b[2J"); }

void Screen(std::string_view line) { Write_Record(Std_Output_Unit, line); }

void Screen(std::initializer_list<std::string_view> lines) {
  for (auto l : lines) Screen(l);
}

void Log(const Calculator_Type& calc, std::string_view line) {
  // Without an open log this does nothing, so callers need no test of their own.
  if (calc.Log_Open) Write_Record(calc.Log_Unit, line);
}

void Log(const Calculator_Type& calc, std::initializer_list<std::string_view> lines) {
  for (auto l : lines) Log(calc, l);
}

void Screen_And_Log(const Calculator_Type& calc, std::string_view line) {
  Screen(line);
  Log(calc, line);
}

void Prompt(std::string_view text) { Write_Partial(Std_Output_Unit, text); }

bool Read_Answer(Calculator_Type& calc, std::size_t length, std::string& answer) {
  std::string line;
  const bool ok = Read_Console_Line(calc, line);
  // The line is cut as typed, leading blanks counted, and trimmed afterwards: with a length of 2,
  // "123" gives "12".
  answer = Trim_Text(line.substr(0, std::min(length, line.size())));
  return ok;
}

bool Ask(Calculator_Type& calc, std::string_view prompt, std::size_t length, std::string& answer) {
  Prompt(prompt);
  const bool ok = Read_Answer(calc, length, answer);
  // Leading blanks go as well, so that " 1" is compared as "1" by the menus.
  answer = Strip_Text(answer);
  return ok;
}

bool Wait(Calculator_Type& calc) { return Wait(calc, " => Press <enter> to continue ..."); }

bool Wait(Calculator_Type& calc, std::string_view message) {
  Screen(" ");
  Prompt(message);
  std::string line;
  // Text typed before the enter is dropped; false means only that the input has ended.
  return Read_Console_Line(calc, line);
}

bool Ask_Numbers(Calculator_Type& calc, std::string_view prompt, std::span<double> values) {
  return Ask_Values(calc, prompt, Fortran_Targets(values));
}

bool Ask_Integers(Calculator_Type& calc, std::string_view prompt, std::span<int32_t> values) {
  return Ask_Values(calc, prompt, Fortran_Targets(values));
}

bool Output_Refused(Calculator_Type& calc, const std::string& name) {
  // An empty text means that the name may be written. A refusal also sets Write_Failed, so the
  // program ends with status 1 even if the user goes on.
  const std::string refused = Input_Output_Refusal({name}, calc.Read_Files);
  if (refused.empty()) return false;
  Screen(" => " + refused);
  calc.Write_Failed = true;
  return true;
}

bool Show_Error(Calculator_Type& calc, std::string_view text) {
  Screen(Trim_Text(text));
  return Wait(calc);
}

// Returns an empty text for a good cell and the message otherwise. The cell has been set before
// the last check, so the caller must look at the text before using it.
std::string Typed_Cell(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Type& cell, std::string_view frame) {
  Set_Cell_Metrics(lengths, angles, cell, frame);
  if (Cell_Error()) return Trim_Text(Cell_Error_Text());
  // The cell module builds a cell of a negative edge, with a negative volume: refused here.
  const std::string fault = Cell_Parameters_Fault(lengths, angles);
  return fault.empty() ? fault : " => Bad cell parameters: the " + fault;
}

void Open_Log(Calculator_Type& calc) {
  // The log is opened for appending, so a new session is written after the earlier ones.
  calc.Log_Open = Open_Unit(calc.Log_Unit, std::string(Log_File_Name), Unit_Status::Unknown, Unit_Action::Write,
                            Unit_Position::Append) == Iostat_OK;
  if (!calc.Log_Open) {
    Screen(" => The log file " + std::string(Log_File_Name) + " cannot be opened: nothing will be logged");
    Screen(" => " + Fortran_Io_Message());
    // The calculator still runs without its log, but the exit status tells that nothing was
    // logged.
    calc.Write_Failed = true;
    return;
  }
  Log(calc, {" LOG-file of the program: Denvaro", " ==================================="});
  Write_Date_Time(calc.Log_Unit);
  Log(calc, "  ");
}

int Calculator_Main(Calculator_Type& calc) {
  // A log that is the file of the answers (`denvaro < Denvaro.log`, a link) would grow under
  // them: the session ends before it begins, nothing written.
  if (Output_Refused(calc, std::string(Log_File_Name))) return 1;
  Open_Log(calc);
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Principal Menu ", " ======================",
            " ", " ", " [0] Exit", " ", " [1] Space Groups", " [2] Reflections", " [3] Atomistics Calculations",
            " [4] Chemical Information", " [5] Geometry calculations", " "});
    std::string answer;
    // An empty answer, 0 and the end of the input all leave the loop, so the log is closed below
    // in each case.
    if (!Ask(calc, " OPTION: ", 2, answer) || answer.empty() || answer == "0") break;
    if (answer == "1") {
      Menu_Space_Groups(calc);
    } else if (answer == "2") {
      Menu_Reflections(calc);
    } else if (answer == "4") {
      Menu_Chemistry(calc);
    } else if (answer == "3") {
      Menu_Atomistics(calc);
    } else if (answer == "5") {
      Menu_Geometry(calc);
    }
  }
  // Output held back in a buffer may fail only when the unit is closed, so this status is checked
  // too.
  if (calc.Log_Open && Close_Unit(calc.Log_Unit) != Iostat_OK) {
    Screen(" => " + Fortran_Io_Message());
    calc.Write_Failed = true;
  }
  calc.Log_Open = false;
  // After the end of the input this prints its prompt and returns without waiting.
  Wait(calc, " => Press <enter> to close the program ...");
  Clear_Screen();
  Flush_Unit(Std_Output_Unit);
  return calc.Write_Failed ? 1 : 0;
}

}  // namespace dv
