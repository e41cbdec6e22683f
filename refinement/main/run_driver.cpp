// run_driver.cpp
// The run driver.
#include "refinement/main/run_driver.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "library/text/memory_limit.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/program_stop.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/main/main_program.hpp"
#include "refinement/main/run_file_list.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/setup/setup.hpp"

namespace ks {
namespace {

constexpr int Listing_Unit = 7;
constexpr int Summary_Unit = 8;
// The step of the least-squares cycles, named with the cycle under way when memory runs out.
constexpr const char* Cycles_Step = "the cycles of the refinement";

}  // namespace

void Message_To_Listings(std::string_view text) {
  for (int unit : {Listing_Unit, Summary_Unit})
    if (orvl::Unit_Is_Connected(unit)) (void)orvl::Write_Record(unit, Message_Line(text));
}

namespace {

void Stop_On_Run_Error(const Messages_Type& messages, const Read_State_Type& read) {
  if (!read.PCR_Error) return;
  Message_To_Listings(read.PCR_Error_Text);
  WRITE_MESSAGE_STOP(messages, read.PCR_Error_Text, 1);
}

void Stop_With_Read_Messages(Model_Type& model, const Messages_Type& messages, const Read_State_Type& read_state,
                             Main_State_Type& main_state, std::string_view heading) {
  // The heading names the control file; the messages name its line.
  const std::string file = orvl::Unit_Is_Connected(Pcr_Unit) ? orvl::Unit_File_Name(Pcr_Unit) : orvl::Trim_Text(CODEFIL(model, main_state, 0)) + ".pcr";
  const std::string head = std::string(heading) + " " + file;
  Message_To_Listings(head);
  WRITE_MESSAGE(messages, head);
  for (const auto& line : read_state.LINE_READ_MESSAGES.Line) {
    Message_To_Listings(line);
    WRITE_MESSAGE(messages, line);
  }
  Message_To_Listings(" Program interrupted");
  WRITE_MESSAGE_STOP(messages, " Program interrupted", 1);
}

void Write_Both_Listings(const std::string& line) {
  for (int unit : {Listing_Unit, Summary_Unit}) (void)orvl::Write_Record(unit, line);
}

/// True once the run has written its refined model, to the control file or the .new file.
bool Model_Written(const Model_Files_Type& m) { return Where_Model_Is(m) != Model_Place::Neither; }

/// The most characters a file name may have in the folder of `path`.
std::size_t Name_Limit(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : 255;
}

/// Stops the run with `text` and nothing written: the listings, begun but not yet put in
/// place, are dropped, so that the last run's stay as they were.
[[noreturn]] void Refuse_Run(const Messages_Type& messages, const std::string& text) {
  for (int unit : {Listing_Unit, Summary_Unit}) (void)orvl::Close_Unit(unit, true);
  Fatal_Stop(messages, text);
}

/// Stops the run before it writes anything, its listings included, when one of the files it
/// writes is one of the files it reads (`ks2k pbso4 pbso4.out`, the pattern that the listing
/// would replace; a link; a background file named as the .sym file), or a result file has a
/// name longer than a file name may be, or any file it writes cannot take an output (a
/// folder, a FIFO that no program reads): the control file and the files of the last run are
/// then left as they were. A FIFO that a program reads is held for `holds`.
void Check_Result_File_Names(const Model_Type& model, Messages_Type& messages, const Main_State_Type& main_state,
                             orvl::Output_Holds_Type& holds) {
  if (const std::string refused = Run_Files_Refusal(model, main_state, messages); !refused.empty()) {
    // A log that is one of the inputs is dropped, not put in place: the screen says why.
    if (Log_Is_Input(model, main_state, messages)) {
      (void)orvl::Close_Unit(messages.MESSAGE_UNIT, true);
      messages.MESSAGE_UNIT = orvl::Std_Output_Unit;
    }
    Refuse_Run(messages, " => " + refused);
  }
  const std::vector<Run_Output_Type> written = Run_Output_Files(model, main_state, messages);
  for (const Run_Output_Type& output : written) {
    const std::string& name = output.Name;
    const std::size_t length = std::filesystem::path(name).filename().string().size(), most = Name_Limit(name);
    if (length > most)
      Refuse_Run(messages, "The name of the file " + name + " that the run would write has " + std::to_string(length) +
                               " characters, more than the " + std::to_string(most) +
                               " a file name may have: give the job a shorter name");
  }
  // The files the run has open already (its listings, the log, the control file) were
  // looked at when they were opened.
  for (const Run_Output_Type& output : written) {
    std::string refused;
    if (orvl::Unit_Of_File(output.Name) < 0 && !orvl::Check_Output_File(output.Name, holds, refused))
      Refuse_Run(messages, " => " + refused);
  }
}

/// The control file of the multi-pattern layout names the data file of each pattern: a data
/// file named on the command line as well must be pattern 1's, compared as the two are found
/// (a name without extension completed as the control file completes one). Another file, or
/// none of that name, stops the run before it writes anything, naming both and what to change;
/// a sequential series, whose file stands for pattern 1's, and the single-pattern layout, which
/// takes the command line's file, never get here. The job code itself, without extension, is
/// the name a run gives pattern 1's file when the command line names none: it names nothing
/// (the suite's launchers put it there to reach the third word, "ks2k abc abc lprompt").
void Check_Command_Line_Data_File(const Model_Type& model, const Messages_Type& messages,
                                  const Read_State_Type& read_state, const Main_State_Type& main_state) {
  const std::string given = orvl::Strip_Text(main_state.DATA_FILE_ARGUMENT);
  if (given.empty() || messages.SEQ_MODE == 1 || !read_state.DATA_FILES_NAMED) return;
  std::string ext;
  const std::string name = Without_Extension(given, &ext);
  if (ext.empty() && name == orvl::Trim_Text(CODEFIL(model, main_state, 0))) return;
  const std::optional<std::string> found = Existing_File_Name(ext.empty() ? name + Completed_Data_File_Extension(name) : given);
  const Pattern_Data_Type& first = model.Pattern_Data_Set(1);
  const std::string named = orvl::Trim_Text(first.Data_File) + orvl::Trim_Text(first.Data_File_Ext);
  std::error_code ec;
  if (found && std::filesystem::equivalent(*found, named, ec)) return;
  const std::string control = orvl::Unit_Is_Connected(Pcr_Unit) ? orvl::Unit_File_Name(Pcr_Unit)
                                                                 : orvl::Trim_Text(CODEFIL(model, main_state, 0)) + ".pcr";
  WRITE_MESSAGE(messages, " => The data file named on the command line, " + given +
                              (found ? std::string(",") : std::string(", does not exist, and")) +
                              " is not the data file of pattern 1 that the control file " + control + " names: " + named);
  Refuse_Run(messages, " => To refine " + given + ", write its name in " + control + " in place of " + named +
                           " (the first line of the data file names, after the job lines), and run the job again");
}

/// A run that a signal interrupted ends here, its listings complete, with a failure status.
void Stop_If_Interrupted(const Messages_Type& messages, const Model_Files_Type& model) {
  const int signal = Interrupt_Signal();
  if (signal == 0) return;
  const std::string text = " Run interrupted by " + Signal_Name(signal) + ": the listings are written, " + Model_Fate(model);
  Message_To_Listings(text);
  WRITE_MESSAGE(messages, text);
  // The signals stay caught until the run has said all this: a second one ends it with the
  // same status and says so (RUN_PROBLEM releases them).
  Message_To_Listings(" Program interrupted");
  WRITE_MESSAGE_STOP(messages, " Program interrupted", 1);
}

}  // namespace

std::vector<std::string> Listing_Header_Lines() {
  const std::string stars = "        **********************************************************";
  return {"",
          "",
          stars,
          "        ** PROGRAM Kestrane.2k (Version 7.00 - May2019-Velduin Tamsen) **",
          stars,
          "                       M U L T I -- P A T T E R N                 ",
          "            Rietveld, Profile Matching & Integrated Intensity     ",
          "                 Refinement of X-ray and/or Neutron Data",
          "",
          ""};
}

std::string Run_Stamp_Line(bool start, std::string_view date, std::string_view time) {
  const std::string d = orvl::Pad_Text(date, 10), t = orvl::Pad_Text(time, 10);
  return std::string(start ? " => START Date:" : " => END   Date:") + d.substr(6, 2) + "/" + d.substr(4, 2) + "/" +
         d.substr(0, 4) + "  Time => " + t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 6);
}

void RUN_JOB(Run_Type& run, Run_Job cry, std::int32_t nre, std::int32_t n_refined) {
  std::int32_t result = 0;
  if (Is_Annealing(cry)) {
    run.Main.RUN_STEP = "the simulated annealing";
    SIMULATED_ANNEALING(run, 1, nre);
  } else if (Is_Montecarlo(cry)) {
    run.Main.RUN_STEP = "the Monte-Carlo search";
    MONTECARLO_SEARCH(run, 1);
  } else {
    run.Main.RUN_STEP = Cycles_Step;
    ITER(run, result, n_refined);
  }
  // A stage that is not built, or that failed, leaves the run's error state.
  Stop_On_Run_Error(run.Messages, run.Read);
  if (result == 0) {
    run.Main.RUN_STEP = "the final output";
    EXPUT(run, 16);
    Stop_On_Run_Error(run.Messages, run.Read);
  }
}

namespace {

void Run_Problem_Steps(Run_Type& run, std::int32_t selector, std::optional<std::int32_t> option,
                       Model_Files_Type& model, orvl::Output_Holds_Type& holds) {
  CATCH_INTERRUPTS();
  run.Main.KEPT_CONTROL_FILE.clear();
  run.Main.MODEL_NEW_FILE.clear();
  run.Main.FOLLOWED_FILE_FAILURE.clear();
  run.Main.RESTRAINED_FIT_NOTE.clear();
  run.Main.RUN_STEP = "opening the files of the run";
  WRITE_CPU_TIME(run.Messages, 1);
  OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, selector == 1 ? Run_File_Code::Control_From_New : Run_File_Code::Control, 1, 1);
  Stop_On_Run_Error(run.Messages, run.Read);
  Record_Model_Files(model, orvl::Unit_File_Name(Pcr_Unit), orvl::Trim_Text(CODEFIL(run.Model, run.Main, 0)) + ".new");
  Watch_Model_Files(model);
  (void)Open_Output(Run_File_Code::Listings, {run.Model, run.Main, run.Messages}, run.Read, run.Main);
  // A summary that cannot be written (a folder, a FIFO that no program reads) refuses the run
  // before its listing has replaced the last run's.
  if (run.Read.PCR_Error) Refuse_Run(run.Messages, run.Read.PCR_Error_Text);
  for (int unit : {Listing_Unit, Summary_Unit})
    for (const auto& line : Listing_Header_Lines()) (void)orvl::Write_Record(unit, line);
  std::string date, time;
  DATE_TIME_TEXT(run.Messages, date, time);
  for (int unit : {Listing_Unit, Summary_Unit}) {
    (void)orvl::Write_Record(unit, run.Messages.DATE_TIME_STAMP);
    (void)orvl::Write_Record(unit, "");
  }
  WRITE_MESSAGE(run.Messages, " ");
  WRITE_MESSAGE(run.Messages, Run_Stamp_Line(true, date, time));
  Write_Both_Listings(" => PCR file code: " + orvl::Trim_Text(CODEFIL(run.Model, run.Main, 0)));
  if (!run.Main.THREAD_LIMIT_NOTE.empty()) WRITE_MESSAGE(run.Messages, run.Main.THREAD_LIMIT_NOTE);
  WRITE_MESSAGE(run.Messages, " => Reading control file *.PCR ...");

  run.Main.RUN_STEP = "reading the control file";
  READ_CONTROL_FILE(run, option);
  Stop_On_Run_Error(run.Messages, run.Read);
  if (run.Read.LINE_READ_STATUS != 0) Stop_With_Read_Messages(run.Model, run.Messages, run.Read, run.Main, " Error reading the PCR file:");
  Check_Command_Line_Data_File(run.Model, run.Messages, run.Read, run.Main);
  if (run.Model.NPATTERNS > 1) OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Pattern_Suffixes, 1, 1);
  // The data files the run reads: the copies of a series are named after them (the row of
  // the copies, which the check below reads too).
  run.Main.RUN_DATA_FILES.clear();
  for (std::int32_t i = 1; i <= run.Model.NPATTERNS && i <= NPATT; ++i) run.Main.RUN_DATA_FILES.push_back(orvl::Trim_Text(CODEFIL(run.Model, run.Main, i)));
  Check_Result_File_Names(run.Model, run.Messages, run.Main, holds);
  // The listings are followed while the run goes (tail -f) from here on: each is in place
  // from the first of its text that reaches the disk, and a run killed later leaves what it
  // had written. Before, nothing of this run had replaced anything.
  for (int unit : {Listing_Unit, Summary_Unit})
    if (orvl::Follow_Unit(unit) != orvl::Iostat_OK)
      Fatal_Stop(run.Messages, " => " + orvl::Fortran_Io_Message());

  run.Main.RUN_STEP = "the set-up of the run (the data, the reflection lists and their listing)";
  WRITE_OUT(run);
  Stop_On_Run_Error(run.Messages, run.Read);
  if (run.Read.LINE_READ_STATUS > 0)
    Stop_With_Read_Messages(run.Model, run.Messages, run.Read, run.Main,
                            " Error during treating the content of the PCR file:");

  RUN_JOB(run, run.Model.RUN_ITEMS.Cry, run.Model.RUN_ITEMS.Nre, run.Model.NPAR_REFINED);
  if (run.Main.EXTINCTION_WARNING) WRITE_MESSAGE(run.Messages, run.Main.EXTINCTION_WARNING_TEXT);
  // A file written as the run went that could not be written to its end fails the run now
  // that the job has written its results.
  if (!run.Main.FOLLOWED_FILE_FAILURE.empty()) Fatal_Stop(run.Messages, run.Main.FOLLOWED_FILE_FAILURE);

  run.Main.RUN_STEP = "the end of the run";
  WRITE_CPU_TIME(run.Messages, 2);
  DATE_TIME_TEXT(run.Messages, date, time);
  Write_Both_Listings("");
  Write_Both_Listings(" => Run finished at: " + run.Messages.DATE_TIME_STAMP);
  WRITE_MESSAGE(run.Messages, " ");
  WRITE_MESSAGE(run.Messages, Run_Stamp_Line(false, date, time));
  Stop_If_Interrupted(run.Messages, model);
  Close_Output_Unit(run.Messages, Listing_Unit);
  Close_Output_Unit(run.Messages, Summary_Unit);
  // Everything is written: a signal from here on meets what the program does after a
  // complete run.
  RELEASE_INTERRUPTS(run.Messages.After_Run);
}

}  // namespace

int RUN_PROBLEM(Run_Type& run, std::int32_t selector, std::optional<std::int32_t> option) {
  Model_Files_Type model;
  // The FIFOs among the results are held for this run alone: let go when it ends, whichever
  // way, in a process that runs many (wks2k, a sequential run).
  orvl::Output_Holds_Type holds;
  const auto failed = [&](Fatal_Error& e) {
    // The stop has written the messages and closed the units, or left that to the driver.
    Write_Fatal_Error(run.Messages, e);
    // A run that fails once it has written the refined model (a disk that fills while the
    // last listings are written) says where the model is, as an interrupted run does; an
    // interrupted run has said it, on the line before its last.
    if (Model_Written(model) && Interrupt_Signal() == 0)
      WRITE_MESSAGE(run.Messages, "The run failed after the refined model was written: " + Model_Fate(model));
    RELEASE_INTERRUPTS();
    return e.Status;
  };
  try {
    Run_Problem_Steps(run, selector, option, model, holds);
    return 0;
  } catch (Fatal_Error& e) {
    return failed(e);
  } catch (const std::bad_alloc&) {
    // Memory ran out (a limit of the address space, ulimit -v, or the machine's own): the
    // run says in which step, in its listings too, and ends as a stop does.
    std::string step = run.Main.RUN_STEP.empty() ? std::string("the run") : run.Main.RUN_STEP;
    if (step == Cycles_Step) step = "cycle " + std::to_string(run.Cycle.CURRENT_CYCLE) + " of the refinement";
    const std::string text = orvl::Out_Of_Memory_Text(step);
    Message_To_Listings(text);
    Fatal_Error e({Message_Line(text)}, 1, false);
    return failed(e);
  }
}

}  // namespace ks
