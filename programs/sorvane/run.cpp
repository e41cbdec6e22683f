// run.cpp
// The driver of a reduction run: instruction file or console dialogue, the banner, the
// tolerance, the input and output files, the stages in their order and the end messages.
#include <cerrno>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/path_names.hpp"
#include "programs/sorvane/sorvane.hpp"
#include "library/text/text_lines.hpp"

namespace sorvane {

namespace {

const char* const Banner[] = {"       ===============================", "       DATA REDUCTION PROGRAM: Sorvane",
                              "       ==============================="};

std::string Error_Number(int number) { return orvl::Fortran_Write("(i5)", number); }

/// One line of the console; the end of the input gives an empty line.
std::string Ask(Sorvane_Run_Type& run, const std::string& prompt) {
  Screen_Line(run, prompt);
  std::string line;
  if (run.Console_In == nullptr || !orvl::Get_Answer_Line(*run.Console_In, line)) line.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool Yes(const std::string& answer) {
  const auto p = answer.find_first_not_of(' ');
  return p != std::string::npos && (answer[p] == 'y' || answer[p] == 'Y');
}

template <class... T>
void Ask_Numbers(Sorvane_Run_Type& run, const std::string& prompt, const std::string& failure, T&... values) {
  const std::string answer = Ask(run, prompt);
  if (orvl::List_Read(answer, values...) != orvl::Iostat_OK) throw Sorvane_Error(failure);
}

void Console_Dialogue(Sorvane_Run_Type& run) {
  Run_Settings_Type& s = run.Settings;
  s.Title = " Data reduction on the file: ";
  s.Reflection_File = orvl::Strip_Text(Ask(run, " => Give the name of the input file: "));
  s.Output_Code = orvl::Strip_Text(Ask(run, " => Give the code of the output file (xx for xx.out,xx.int): "));
  if (Yes(Ask(run, " => Is there a propagation vector?:"))) {
    Ask_Numbers(run, " => Give the propagation vector: ", " => Error reading the propagation vector", s.Kvec);
    s.Kvec_Given = true;
  }
  if (Yes(Ask(run, " => Do you want to change the indexation?:"))) {
    Ask_Numbers(run, " => Give the transformation matrix (by rows):",
                " => Error reading the transformation matrix from the console", s.Trans);
    s.Trans_Given = true;
  }
  Ask_Numbers(run, " => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma twotheta, .. -2): ",
              " => Error reading the type of the reflection file from the console", s.Hkl_T);
  s.Hkl_T_Given = true;
}

void Open_Output(int& unit, const std::string& name, int number) {
  unit = orvl::Find_Free_Unit_Number();
  errno = 0;
  // The file replaces an earlier one only when it is closed whole.
  if (unit < 0 || orvl::Open_Replacing_Unit(unit, name) != orvl::Iostat_OK) {
    const int code = errno != 0 ? errno : orvl::Iostat_Open;
    const std::string reason = orvl::Fortran_Io_Message();
    std::vector<std::string> lines{" ==> Error:" + Error_Number(code) + " (" + std::to_string(number) +
                                   ")File (replace): " + name};
    // The opener's own words: the link refused and where it leads, or the system's reason.
    if (unit >= 0) lines.push_back(" ==> " + reason);
    unit = 0;
    throw Sorvane_Error(lines);
  }
}

void Write_Listing_Head(Sorvane_Run_Type& run) {
  const Run_Settings_Type& s = run.Settings;
  for (const char* line : Banner) Out_Line(run, line);
  Out_Line(run, "          ORVL suite, version 30-5-2006");
  Out_Line(run, "       ");
  Out_Line(run, s.File_Mode ? " Control file: " + s.Control_File : " Control file: interactive");
  Out_Line(run, " Input   file: " + s.Reflection_File);
  Out_Line(run, " Output  file: " + s.Output_Code + ".out");
  Out_Line(run, " Reflex  file: " + s.Output_Code + ".int");
  Out_Line(run, " Reject  file: " + s.Output_Code + ".rej");
  Out_Line(run, "");
  Out_Line(run, "");
  Write_Layout_Description(run);
}

/// Closes an output: it takes the place of an earlier file when `keep` and all of it was
/// written, else it is dropped. Throws naming the file when it could not be written.
void Close_Output(int& unit, bool keep) {
  const int u = unit;
  unit = 0;
  if (u != 0 && orvl::Close_Unit(u, !keep) != orvl::Iostat_OK) throw Sorvane_Error(" => " + orvl::Fortran_Io_Message());
}

/// Closes the reflection and rejection files of a complete reduction.
void Close_Results(Sorvane_Run_Type& run) {
  Close_Output(run.Int_Unit, true);
  Close_Output(run.Rej_Unit, true);
}

/// After a failure: the listing, which tells why, is kept; the results of an earlier run stay.
void Close_After_Failure(Sorvane_Run_Type& run) {
  Close_Output(run.Int_Unit, false);
  Close_Output(run.Rej_Unit, false);
  try {
    Close_Output(run.Out_Unit, true);
  } catch (const Sorvane_Error& e) {
    Screen_Line(run, e.what());
  }
}

void Say_Finished(Sorvane_Run_Type& run) {
  const Run_Settings_Type& s = run.Settings;
  Screen_Line(run, " => Program finished O.K.!, look in output files!");
  Screen_Line(run, "           Output  file: " + s.Output_Code + ".out");
  Screen_Line(run, "           Reflex  file: " + s.Output_Code + ".int");
  Screen_Line(run, "           Reject  file: " + s.Output_Code + ".rej");
  Screen_Line(run, " ");
}

/// The lines of the input file `name`, the `number`th of the run; a file that is not found
/// stops the run with `not_found` and the reason's number, one that is there but is no
/// file (a FIFO, a device) saying what it is, one that could not be read (a failed read)
/// naming it and the reason. A line that no reader takes (a NUL byte, a
/// decimal comma, more than `length` characters when `length` is not 0) stops the run at
/// its line; the first `titles` lines are text, not numbers.
std::vector<std::string> Input_Lines(const std::string& name, int number, const std::string& not_found,
                                     std::size_t length, std::size_t titles) {
  std::vector<std::string> lines;
  errno = 0;
  if (Read_Text_Lines(name, lines)) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (const std::string problem = i < titles ? orvl::Text_Line_Problem(lines[i], 0, false)
                                                             : orvl::Text_Line_Problem(lines[i], length); !problem.empty())
        throw Sorvane_Error(" => Error: line " + std::to_string(i + 1) + " of " + name + " cannot be read: " + problem);
    return lines;
  }
  const int code = errno;
  const std::string problem = orvl::Input_File_Problem(name);
  // A file that is there could not be opened or read: the reason names it.
  if (problem.empty()) throw Sorvane_Error(" => (" + std::to_string(number) + ")" + orvl::Fortran_Io_Message());
  if (problem != orvl::Missing_Input_Text)
    throw Sorvane_Error(" => (" + std::to_string(number) + ")File: " + name + " cannot be read: " + problem);
  throw Sorvane_Error(not_found + Error_Number(code) + ")");
}

void Run_Stages(Sorvane_Run_Type& run, const std::string& argument, orvl::Output_Holds_Type& holds) {
  Run_Settings_Type& s = run.Settings;
  s.Control_File = Control_File_Name(argument);
  // A code with a blank at either end would be read as another job's without it.
  if (!s.Control_File.empty())
    if (const std::string refusal = orvl::Given_Name_Refusal(argument, "The code", "sorvane", 1); !refusal.empty())
      throw Sorvane_Error(" => " + refusal);
  s.File_Mode = !s.Control_File.empty();
  std::vector<std::string> control_lines;
  // The keyword lines are read up to their 256th character; the first three hold the
  // title and two names.
  if (s.File_Mode)
    control_lines =
        Input_Lines(s.Control_File, 1, " => (1)File: " + s.Control_File + " not found! (Err:", Title_Length, 3);
  for (const char* line : Banner) Screen_Line(run, line);
  Screen_Line(run, "          ORVL suite, version 13-4-2018");
  Screen_Line(run, "       ");

  if (s.File_Mode)
    Read_Instructions(run, control_lines, s.Control_File);
  else
    Console_Dialogue(run);

  if (s.Epsil_Given) {
    orvl::Set_Tolerance_sp(s.Epsil);
    Screen_Line(run, orvl::Fortran_Write("(a,f8.4)", " => Epsilon for integer/real comparisons set to: ", s.Epsil));
  } else {
    s.Epsil = 0.01f;
    orvl::Set_Tolerance_sp(0.01f);
    Screen_Line(run, orvl::Fortran_Write("(a,f8.4)", " => Default value of Epsilon for integer/real comparisons : ",
                                         0.01f));
  }

  const std::vector<std::string> reflection_lines =
      Input_Lines(s.Reflection_File, 2, " => (2)File: " + s.Reflection_File + " not found! (err:", 0, 0);
  if (!s.Scale_Given) s.Scale = 1.0f;

  // The three outputs are looked at before the first is begun: one that cannot take an output
  // (a FIFO no program reads, a folder) or that is a file the run reads (`INPFIL pyrite.int`,
  // the merged intensities written over the measured ones) stops the run with the files of an
  // earlier run in place.
  const std::vector<std::string> outputs{s.Output_Code + ".out", s.Output_Code + ".int", s.Output_Code + ".rej"};
  if (std::string refused; !orvl::Check_Output_Files(outputs, {s.Control_File, s.Reflection_File}, holds, refused))
    throw Sorvane_Error(std::vector<std::string>{" ==> " + refused});
  Open_Output(run.Out_Unit, outputs[0], 3);
  Open_Output(run.Int_Unit, outputs[1], 4);
  Open_Output(run.Rej_Unit, outputs[2], 5);

  Read_Reflections(run, reflection_lines);
  Write_Listing_Head(run);
  Run_Reduction(run);
}

}  // namespace

void Out_Line(Sorvane_Run_Type& run, const std::string& text) {
  if (run.Out_Unit != 0) orvl::Write_Record(run.Out_Unit, text);
}
void Int_Line(Sorvane_Run_Type& run, const std::string& text) {
  if (run.Int_Unit != 0) orvl::Write_Record(run.Int_Unit, text);
}
void Rej_Line(Sorvane_Run_Type& run, const std::string& text) {
  if (run.Rej_Unit != 0) orvl::Write_Record(run.Rej_Unit, text);
}
void Screen_Line(Sorvane_Run_Type& run, const std::string& text) {
  if (run.Screen != nullptr) *run.Screen << text << '\n';
}

std::string Control_File_Name(const std::string& argument) {
  if (argument.find_first_not_of(" \t") == std::string::npos) return {};
  // The code is taken whole, as every program takes a name: cut at a blank it would name
  // another job's instructions.
  const std::string& code = argument;
  const std::string extension = ".red";
  if (code.size() > extension.size() && code.compare(code.size() - extension.size(), extension.size(), extension) == 0)
    return code;
  return code + extension;
}

void Run_Sorvane(Sorvane_Run_Type& run, const std::string& argument) {
  orvl::Unit_Table_Type units;
  orvl::Unit_Table_Binding binding(units);
  // The FIFOs among the outputs are held for this run alone: let go when it ends, whichever way.
  orvl::Output_Holds_Type holds;
  try {
    Run_Stages(run, argument, holds);
    // The listing first: results whose listing is lost are not put in place either.
    Close_Output(run.Out_Unit, true);
    Close_Results(run);
  } catch (const Sorvane_Error& e) {
    Out_Line(run, e.what());
    Close_After_Failure(run);
    throw;
  }
  Say_Finished(run);
}

}  // namespace sorvane
