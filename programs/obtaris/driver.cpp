// driver.cpp
// The spine of obtaris: the command line, the log and its banner, the instructions one after
// another with the stages of each in their order, the processor times and the end of the
// program.
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "library/text/console_io.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/path_names.hpp"
#include "programs/obtaris/obtaris.hpp"
#include "programs/obtaris/output_files.hpp"
#include "library/text/text_lines.hpp"

namespace obtaris {
namespace {

std::ostream& Screen(Obtaris_Run_Type& run) { return run.Screen ? *run.Screen : std::cout; }

std::string Seconds_Text(float seconds) { return orvl::Fortran_Write("(f8.2)", seconds); }

void Write_Banner(Obtaris_Run_Type& run) {
  Screen_Line(run, "");
  Screen_Line(run, " => PROGRAM  Obtari running ... ");
  Screen_Line(run, "");
  const std::string rule = " " + std::string(45, '-') + " ";
  Log_Line(run, "");
  Log_Line(run, rule);
  Log_Line(run, "                  OBTARIS");
  Log_Line(run, "    Data retrieval for Velduin diffractometers");
  Log_Line(run, "      Version 1.5  (JRC-ORVL, November 2014)");
  Log_Line(run, rule);
  Log_Line(run, "");
}

/// The name after the first word "-fil" of the line (quotes removed), blank when none.
std::string Instruction_File_Name(const std::string& line) {
  std::vector<std::string> words(512);
  int32_t count = 0;
  orvl::Split_Words(line, words, count);
  if (count > static_cast<int32_t>(words.size())) count = static_cast<int32_t>(words.size());
  for (int32_t i = 0; i + 1 < count; ++i)
    if (orvl::Trim_Text(words[static_cast<std::size_t>(i)]) == "-fil")
      return orvl::Trim_Text(orvl::Adjust_Left(words[static_cast<std::size_t>(i) + 1]));
  return "";
}

void Open_Instruction_File(Obtaris_Run_Type& run) {
  run.Instruction_File_Mode = true;
  run.instruction_file = Instruction_File_Name(run.Command_Line);
  if (run.instruction_file.empty()) {
    Error_Message(run, " Need the name of the file for Instructions!!");
    Finish_Program(run, true);
  }
  if (const std::string problem = orvl::Input_File_Problem(run.instruction_file); !problem.empty()) {
    Error_Message(run, problem == orvl::Missing_Input_Text
                           ? std::string(" File with instructions to run the program not found!")
                           : " File with instructions to run the program, " + run.instruction_file + ": " + problem);
    Finish_Program(run, true);
  }
  run.Instructions.open(run.instruction_file);
  if (!run.Instructions) {
    Error_Message(run, " Problems when try to open the file with instructions to run the program!");
    // The file is there: why it could not be read (a failed read, an open refused).
    Error_Message(run, " " + run.Instructions.Fault());
    Finish_Program(run, true);
  }
}

void Open_Log(Obtaris_Run_Type& run) {
  // A log that is the instruction file (`obtaris -fil obtaris.log`, a link) would replace it.
  if (run.Instruction_File_Mode)
    if (const std::string refused = orvl::Input_Output_Refusal({Log_File_Name}, {run.instruction_file}); !refused.empty()) {
      Error_Message(run, refused);
      Finish_Program(run, true);
    }
  run.Log = std::make_unique<orvl::Rewritten_File>(Log_File_Name);
  run.Log_Open = run.Log->Is_Open();
  if (!run.Log_Open)
    Error_Message(run, std::string(" The log file ") + Log_File_Name + " cannot be created: " + run.Log->Error());
}

/// One instruction: parsed, then its stages in order.
void Run_Instruction(Obtaris_Run_Type& run) {
  const std::string line = orvl::Trim_Text(orvl::Adjust_Left(run.Command_Line));
  Log_Line(run, " => Final command line: ");
  Log_Line(run, "   " + line);
  run.Cpu_Instruction = Cpu_Seconds();
  int32_t error = 0;
  Process_Command_Line(run, line, error);
  if (error != 0) {
    Write_Usage(run);
    Screen_Line(run, " => The input cmdline was: " + line);
    // An instruction continued over lines ("&") is named by all of them: the fault may be
    // on any.
    if (run.Instruction_File_Mode)
      Screen_Line(run, (run.Instruction_First_Line < run.Instruction_File_Line
                            ? " => The instruction runs from line " + std::to_string(run.Instruction_First_Line) +
                                  " to line " + std::to_string(run.Instruction_File_Line)
                            : " => The instruction ends at line " + std::to_string(run.Instruction_File_Line)) +
                           " of " + orvl::Trim_Text(run.instruction_file));
    Finish_Program(run, true);
  }
  run.Command_Line.clear();
  Read_Instruction_Numors(run);
  // The log is written whole when the run ends, the information file of -inf when the
  // instruction does: one that is a file the instruction read (a numor, the UB-matrix or the
  // calibration file, through a link) is dropped, the input kept.
  std::vector<std::string> written{Log_File_Name};
  if (run.Run_Settings.info_only) written.push_back(Info_File_Name(run.Run_Settings));
  if (const std::string refused = orvl::Input_Output_Refusal(written, Instruction_Inputs(run)); !refused.empty()) {
    if (run.Log_Open) run.Log->Abandon();
    run.Log_Open = false;
    if (run.Info_File_Open) run.Info_File->Abandon();
    run.Info_File_Open = false;
    Error_Message(run, refused);
    Finish_Program(run, true);
  }
  if (run.Run_Settings.info_only) {
    Close_Info_File(run);
    Finish_Program(run);
  }
  Group_Numors(run);
  const std::string cpu = " => CPU-time for copying-reading data: " + Seconds_Text(Cpu_Seconds() - run.Cpu_Instruction) +
                          " seconds";
  Screen_Line(run, cpu);
  Log_Line(run, "");
  Log_Line(run, cpu);
  Log_Line(run, "");
  Write_Group_Files(run);
}

/// Closes a file of the run that is open; false, with the file and the reason said on the
/// screen, when what was written did not all reach it (a full disk).
bool Closed_Whole(Obtaris_Run_Type& run, std::unique_ptr<orvl::Rewritten_File>& file, bool& open) {
  if (!open) return true;
  open = false;
  if (file->Close()) return true;
  Warning_Message(run, " " + file->Error());
  return false;
}

[[noreturn]] void End_Of_Program(Obtaris_Run_Type& run) {
  if (!Closed_Whole(run, run.Buffer_File, run.Buffer_File_Open)) Finish_Program(run, true);
  const std::string total = " => Total CPU-time: " + Seconds_Text(Cpu_Seconds() - run.Cpu_Start) + " seconds";
  Screen_Line(run, "");
  if (run.Error_Count == 0) {
    Screen_Line(run, " => Program Obtaris finished normally, look at the file: obtaris.log for details");
    Log_Line(run, "");
    Log_Line(run, " => Program Obtaris finished normally");
  } else {
    // Numors that could not be read were left out: the run failed, and says where it says why.
    const std::string errors = std::to_string(run.Error_Count) + (run.Error_Count == 1 ? " error" : " errors");
    Screen_Line(run, " => Program Obtaris failed with " + errors + ": the reasons are in the file " + Log_File_Name);
    Log_Line(run, "");
    Log_Line(run, " => Program Obtaris failed with " + errors);
  }
  Screen_Line(run, total);
  Log_Line(run, total);
  Finish_Program(run);
}

}  // namespace

float Cpu_Seconds() { return static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC); }

void Screen_Line(Obtaris_Run_Type& run, const std::string& text) { Screen(run) << text << '\n'; }

void Log_Line(Obtaris_Run_Type& run, const std::string& text) {
  if (run.Log_Open) run.Log->Stream() << text << '\n';
}

void Error_Message(Obtaris_Run_Type& run, const std::string& message) {
  ++run.Error_Count;
  Warning_Message(run, message);
}

void Warning_Message(Obtaris_Run_Type& run, const std::string& message) {
  Screen_Line(run, " => Message Error: " + orvl::Trim_Text(message));
  Log_Line(run, " => Message Error: " + orvl::Trim_Text(message));
}

void Finish_Program(Obtaris_Run_Type& run, bool failed) {
  // A log that did not all reach its file fails the run.
  if (run.Log_Open && !run.Log->Close()) {
    Warning_Message(run, std::string(" Error writing the log file ") + Log_File_Name + ": " + run.Log->Error());
    failed = true;
  }
  if (!Closed_Whole(run, run.Info_File, run.Info_File_Open)) failed = true;
  if (!Closed_Whole(run, run.Buffer_File, run.Buffer_File_Open)) failed = true;
  const bool complete = !failed && run.Error_Count == 0;
  // Every result of a run without errors is written: an interrupt at the prompt no longer
  // makes it a failure.
  if (complete) orvl::Mark_Run_Complete();
  std::ostream& screen = Screen(run);
  screen << '\n' << Finish_Prompt << std::flush;
  std::string answer;
  std::istream& console = run.Console ? *run.Console : std::cin;
  orvl::Wait_For_Enter(console);
  screen << '\n' << std::flush;
  // The end of the program wherever it is asked for: its prompt is written, nothing more is
  // to be said.
  throw Obtaris_End(std::vector<std::string>{}, complete ? 0 : 1, false);
}

int Run_Obtaris(Obtaris_Run_Type& run, const std::vector<std::string>& arguments) {
  try {
    Set_Archiver_Command(run);
    // A name with a blank at either end (the instruction file, the code of the outputs, a
    // folder) would be read as another one without it, whose files the run would take.
    for (std::size_t k = 0; k < arguments.size(); ++k) {
      if (arguments[k].empty()) continue;
      const std::string refusal = orvl::Given_Name_Refusal(arguments[k], "The argument", "obtaris", static_cast<int>(k + 1));
      if (refusal.empty()) continue;
      Error_Message(run, refusal);
      Finish_Program(run, true);
    }
    run.Command_Line = Join_Arguments(arguments);
    if (orvl::Len_Trim(run.Command_Line) == 0) {
      Write_Usage(run);
      Finish_Program(run, true);
    }
    run.Cpu_Start = Cpu_Seconds();
    if (const auto cut = run.Command_Line.find('>'); cut != std::string::npos) run.Command_Line.resize(cut);
    if (run.Command_Line.find("-fil") != std::string::npos) Open_Instruction_File(run);
    Open_Log(run);
    Write_Banner(run);
    Log_Line(run, " => Provided arguments in the command line: ");
    Log_Line(run, "   " + orvl::Trim_Text(run.Command_Line));
    if (run.Instruction_File_Mode) {
      run.Command_Line.clear();
      Read_Instruction(run);
    }
    for (;;) {
      if (run.Instruction_File_Mode && orvl::Len_Trim(run.Command_Line) == 0) {
        Screen_Line(run, " => Number of processed lines: " + orvl::Fortran_Write("(i2)", run.processed_lines));
        Screen_Line(run, " => No more lines in " + orvl::Trim_Text(run.instruction_file) + " to process");
        break;
      }
      Run_Instruction(run);
      if (!run.Instruction_File_Mode) break;
      run.First_Instruction = false;
      Read_Instruction(run);
    }
    End_Of_Program(run);
  } catch (const Obtaris_End& end) {
    return end.Status;
  }
}

}  // namespace obtaris
