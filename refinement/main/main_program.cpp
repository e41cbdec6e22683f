// main_program.cpp
// The main program of ks2k.
#include "refinement/main/main_program.hpp"

#include <omp.h>

#include <memory>
#include <new>
#include <optional>

#include "library/text/memory_limit.hpp"
#include "library/text/thread_wait.hpp"
#include "library/text/file_units.hpp"
#include "library/text/path_names.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/main/run_driver.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

constexpr int Log_Unit = 34;

bool Is_Sequential(std::string_view s) {
  const std::string w = orvl::Lower_Case(s.substr(0, 3));
  return w == "cyc" || w == "seq";
}

/// Text between the first double quote of `s` and the next one; `rest` is what follows the
/// closing quote, left-adjusted (nothing when there is no closing quote).
std::string Quoted(std::string s, std::string& rest) {
  const auto q1 = s.find('"');
  const auto q2 = s.find('"', q1 + 1);
  if (q2 == std::string::npos) {
    rest.clear();
    return "";
  }
  rest = orvl::Strip_Text(s.substr(q2 + 1));
  return orvl::Strip_Text(s.substr(q1 + 1, q2 - q1 - 1));
}

/// The first word of `s` (up to its first blank); `rest` receives what follows it.
std::string First_Word(std::string s, std::string& rest) {
  const auto b = s.find(' ');
  if (b == std::string::npos) {
    rest.clear();
    return s;
  }
  rest = std::string(s.substr(b + 1));
  return std::string(s.substr(0, b));
}

void Write_Banner(const Messages_Type& messages) {
  for (const auto& line : Banner_Lines(OS_CODE)) WRITE_MESSAGE(messages, line);
}

/// The sequential mode, after which the program ends: its exit status.
int Run_Sequential_Mode(Run_Type& run, std::string_view text) {
  run.Main.LPROMPT = false;
  if (run.Main.cmd_line.find("multi_pattern") != std::string::npos) run.Model.SEQ_MULTI_PATTERN = true;
  if (const int status = SEQUENTIAL_MODE(run, text); status != 0) return status;
  if (run.Read.PCR_Error) WRITE_MESSAGE_STOP(run.Messages, run.Read.PCR_Error_Text, 1);
  return END_PROGRAM(run.Messages, "END ");
}

/// The code, data file and third word of a command line; opens the log when asked.
void Take_Command_Line(Model_Type& model, Messages_Type& messages, Main_State_Type& main_state) {
  const Command_Line_Type c = Split_Command_Line(main_state.cmd_line);
  CODEFIL(model, main_state, 0) = c.Code;
  CODEFIL(model, main_state, 1) = c.Data_File.empty() ? c.Code : c.Data_File;
  DATA_FILE_EXT(model, main_state, 1) = c.Data_File.empty() ? std::string() : c.Data_Ext;
  main_state.DATA_FILE_ARGUMENT = c.Data_File.empty() ? std::string() : c.Data_File + c.Data_Ext;
  const std::string third = orvl::Trim_Text(c.Rest);
  if (third == "lprompt") main_state.LPROMPT = true;
  main_state.LOG_CODE = !third.empty() && third != "lprompt";
  if (const std::optional<std::string> asked = Output_Name(Run_File_Code::Log, {model, main_state, messages})) {
    const std::string& log = *asked;
    Write_Banner(messages);
    WRITE_MESSAGE(messages, "                       PCR file: " + c.Code + ".pcr");
    const std::string ext = orvl::Trim_Text(DATA_FILE_EXT(model, main_state, 1));
    WRITE_MESSAGE(messages, "                       DAT file: " + orvl::Trim_Text(CODEFIL(model, main_state, 1)) + (ext.empty() ? ".dat" : ext));
    WRITE_MESSAGE(messages, "    Kestrane log-output in file: " + log);
    if (orvl::Open_Unit(Log_Unit, log, orvl::Unit_Status::Replace, orvl::Unit_Action::Write,
                        orvl::Unit_Position::Rewind) != orvl::Iostat_OK)
      WRITE_MESSAGE_STOP(messages, " => Error opening file: " + log + " Unit:34", 1);
    messages.MESSAGE_UNIT = Log_Unit;
  }
  Write_Banner(messages);
}

/// Asks for the code on the console; an empty answer (or the end of input) ends the program
/// (a stop). A code of the sequential mode runs that mode: the program's exit status then.
std::optional<int> Ask_For_Code(Run_Type& run) {
  Write_Banner(run.Messages);
  WRITE_PROMPT(run.Messages, "  ==> Give the code of the files (xx for xx.pcr): ");
  std::string code;
  READ_LINE(run.Messages, code);
  if (orvl::Trim_Text(code).empty()) WRITE_MESSAGE_STOP(run.Messages, "  No input file has been provided! ", 1);
  CODEFIL(run.Model, run.Main, 0) = orvl::Trim_Text(code);
  CODEFIL(run.Model, run.Main, 1).clear();
  DATA_FILE_EXT(run.Model, run.Main, 1).clear();
  run.Main.DATA_FILE_ARGUMENT.clear();
  if (Is_Sequential(code)) return Run_Sequential_Mode(run, run.Main.cmd_line);
  return std::nullopt;
}

/// Under a limit of the address space (ulimit -v) the threads that fit it, before the first
/// parallel region: the OpenMP run time ends the process when it cannot start a thread of a
/// team. The start-up has given the threads one heap and lowered their count, or the count the
/// environment named, to the threads that fit; this fits them again to what the process holds
/// once the program has started, and to a count the environment gave as a list.
void Fit_Threads_To_Memory_Limit(Main_State_Type& main_state) {
  main_state.THREAD_LIMIT_NOTE.clear();
  const auto limit = orvl::Address_Space_Limit();
  if (!limit) return;
  // The start-up may have lowered the run time's threads to fit the limit already: the note
  // counts them against the processors it found.
  const int offered = orvl::Threads_Offered_At_Start() > 0 ? orvl::Threads_Offered_At_Start() : omp_get_max_threads();
  const int threads = orvl::Threads_Within_Limit(*limit, orvl::Address_Space_In_Use(), orvl::Thread_Stack_Size(), offered);
  if (threads >= offered) return;
  omp_set_num_threads(threads);
  main_state.THREAD_LIMIT_NOTE = "The run takes " + std::to_string(threads) + " of the " + std::to_string(offered) +
                                 " threads offered: " + orvl::Memory_Limit_Text() + ", and each thread takes its stack";
}

int Main_Steps(Run_Type& run, const std::vector<std::string>& args) {
  (void)omp_get_max_threads();  // starts the OpenMP run time before anything else
  Fit_Threads_To_Memory_Limit(run.Main);
  run.Messages.MESSAGE_UNIT = orvl::Std_Output_Unit;
  // A name that the joined line would change (a blank at an end, a quote) would run
  // another job than the one named: it is refused before anything is read or written.
  if (const std::string refusal = Command_Line_Refusal(args); !refusal.empty()) {
    Write_Banner(run.Messages);
    WRITE_MESSAGE_STOP(run.Messages, refusal, 1);
  }
  run.Main.cmd_line = Join_Arguments(args);
  const bool from_command_line = !run.Main.cmd_line.empty();
  if (from_command_line) {
    if (Is_Sequential(run.Main.cmd_line)) return Run_Sequential_Mode(run, run.Main.cmd_line.size() > 4 ? run.Main.cmd_line.substr(4) : std::string());
    Take_Command_Line(run.Model, run.Messages, run.Main);
  } else if (const auto status = Ask_For_Code(run)) {
    return *status;
  }
  run.Messages.SEQ_MODE = 0;
  run.Messages.SEQ_COUNT = 0;
  while (run.Main.ANSWER == "s" || run.Main.ANSWER == "S") {
    // Once every result of the run is written, a signal (at a prompt, or on the way there)
    // ends the program without making the run a failure.
    run.Messages.After_Run = After_Run_Signals::Console;
    if (const int status = RUN_PROBLEM(run, 0); status != 0) return status;
    WRITE_MESSAGE(run.Messages, " ");
    WRITE_MESSAGE(run.Messages, " => Data Files : ");
    for (std::int32_t i = 1; i <= run.Model.NPATTERNS && i <= NPATT; ++i)
      WRITE_MESSAGE(run.Messages, "            - " + orvl::Trim_Text(CODEFIL(run.Model, run.Main, i)) +
                                      orvl::Trim_Text(DATA_FILE_EXT(run.Model, run.Main, i)));
    WRITE_MESSAGE(run.Messages, " => PCR  File  : " + orvl::Trim_Text(CODEFIL(run.Model, run.Main, 0)));
    if (from_command_line) {
      run.Main.ANSWER = "q";
      break;
    }
    (void)orvl::Write_Record(orvl::Std_Output_Unit, " => Do you want to continue (<cr>=N)? ");
    WRITE_PROMPT(run.Messages, "         (s:same, a:another problem): ");
    std::string answer;
    READ_LINE(run.Messages, answer);
    run.Main.ANSWER = answer.empty() ? std::string(" ") : answer.substr(0, 1);
    if (run.Main.ANSWER == "a" || run.Main.ANSWER == "A") {
      run.Main.ANSWER = "s";
      run.Main.cmd_line.clear();
      if (const auto status = Ask_For_Code(run)) return *status;
    }
  }
  if (run.Main.LPROMPT) {
    WRITE_PROMPT(run.Messages, "  ==> Please press <Enter> to finish ...  ");
    WAIT_FOR_ENTER(run.Messages);
  }
  // A run that left the control file as it was (the fit got worse, the file was changed
  // during the run): the last line says why, and the exit status tells it from a run that
  // saved its model.
  // A refinement under restraints says what its Chi2 did beside the restraints'.
  const std::string& note = run.Main.RESTRAINED_FIT_NOTE;
  if (run.Main.MODEL_NEW_FILE.empty()) return END_PROGRAM(run.Messages, note.empty() ? "END " : "END : " + note);
  const int status = END_PROGRAM(run.Messages, "END : " + run.Main.MODEL_NEW_REASON + "; the refined model is in " +
                                                   run.Main.MODEL_NEW_FILE + (note.empty() ? "" : "; " + note));
  return status != 0 ? status : Model_Not_Saved_Status;
}

}  // namespace

std::string Join_Arguments(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) {
    std::string w = orvl::Trim_Text(a);
    if (w.find(' ') != std::string::npos) w = '"' + w + '"';
    line = orvl::Strip_Text(orvl::Trim_Text(line) + " " + w);
  }
  return line;
}

std::string Command_Line_Refusal(const std::vector<std::string>& args) {
  // The job and its data file: the first two words, after the word of the sequential mode.
  const std::size_t first = !args.empty() && Is_Sequential(args[0]) ? 1 : 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string shown = "\"" + a + "\"";
    const std::string what = i == first ? "The job name " : i == first + 1 ? "The data file name " : "The argument ";
    if (a.find('"') != std::string::npos)
      return what + shown + " on the command line holds a double quote, which ks2k cannot take in a name";
    if (i != first && i != first + 1) continue;
    if (std::string refusal = orvl::Given_Name_Refusal(a, orvl::Trim_Text(what), "ks2k", static_cast<int>(i + 1));
        !refusal.empty())
      return refusal;
  }
  return {};
}

std::string Without_Extension(std::string_view name, std::string* ext) {
  const auto sep = name.find_last_of("/\\");
  const auto dot = name.rfind('.');
  if (ext) ext->clear();
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(name);
  if (ext) *ext = std::string(name.substr(dot, 6));
  return std::string(name.substr(0, dot));
}

Command_Line_Type Split_Command_Line(std::string_view line) {
  Command_Line_Type c;
  const std::string s = orvl::Strip_Text(line);
  std::string rest, code;
  // Only a line that begins with a quote has a quoted code: a quoted data file after a
  // plain code stays the data file.
  code = (!s.empty() && s[0] == '"') ? Quoted(s, rest) : First_Word(s, rest);
  rest = orvl::Strip_Text(rest);
  std::string data;
  if (!rest.empty() && rest[0] == '"')
    data = Quoted(rest, rest);
  else
    data = First_Word(rest, rest);
  c.Code = Without_Extension(code);
  c.Data_File = Without_Extension(data, &c.Data_Ext);
  c.Rest = orvl::Strip_Text(rest);
  return c;
}

std::vector<std::string> Banner_Lines(std::string_view os_code) {
  const std::string stars = "        **********************************************************";
  std::string system = "                     (Multi_Pattern: generic-version)";
  if (os_code == "WIN") system = "                 (Multi_Pattern: WindowsConsole-version)";
  if (os_code == "LIN") system = "                     (Multi_Pattern: Linux-version)";
  if (os_code == "MAC") system = "                     (Multi_Pattern: MacIntosh-version)";
  if (os_code == "SOL") system = "                     (Multi_Pattern: Solaris-version)";
  return {stars,
          "        ** PROGRAM Kestrane.2k (Version 7.00 - May2019-Velduin Tamsen) **",
          stars,
          "                       M U L T I -- P A T T E R N                ",
          "            Rietveld, Profile Matching & Integrated Intensity",
          "                 Refinement of X-ray and/or Neutron Data",
          system,
          " "};
}

int KS2K_MAIN(Run_Type& run, const std::vector<std::string>& args) {
  // The run's files are the units of its own table, on this thread, while it runs.
  const orvl::Unit_Table_Binding units(run.Units);
  try {
    return Main_Steps(run, args);
  } catch (Fatal_Error& e) {
    // A stop of the main program or the sequential mode: its messages are written.
    Write_Fatal_Error(run.Messages, e);
    return e.Status;
  } catch (const std::bad_alloc&) {
    // Out of a run (which says so itself): the start of the program or a prompt.
    Fatal_Error e({Message_Line(orvl::Out_Of_Memory_Text("the main program (the command line, the log, the prompts)"))}, 1, false);
    Write_Fatal_Error(run.Messages, e);
    return e.Status;
  }
}

int KS2K_PROGRAM(const std::vector<std::string>& args) {
  std::unique_ptr<Run_Type> run;
  try {
    run = New_Run();
  } catch (const std::bad_alloc&) {
    (void)orvl::Write_Record(orvl::Std_Output_Unit, Message_Line(orvl::Out_Of_Memory_Text("making the run record")));
    return 1;
  }
  return KS2K_MAIN(*run, args);
}

}  // namespace ks
