// sequential_run.cpp
// The sequential mode of the windowed program: its command text or its options dialog,
// the log of the series, one run per existing data file with a summary line in the text
// pane, and the copies of the result files of each file.
#include <algorithm>
#include <cstdlib>

#include "kit/dialogs.hpp"
#include "kit/resources.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/path_names.hpp"
#include "library/text/unit_write_failure.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/main/run_driver.hpp"
#include "refinement/main/sequential_mode.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/window/front.hpp"
#include "refinement/window_screen/window_screen.hpp"

namespace ks::window {
namespace {

// Runs one refinement per numbered data file, with the settings taken from a command text or, when
// that is blank, from the options dialog. Both sources end in the same code, stem, extension,
// number range and save flags, so the rest of the series does not care where they came from. The
// log is opened and the file naming settled before the loop starts. In the loop MESSAGE_UNIT is
// switched back and forth: the run writes to the log, the summary line goes to the text pane. A
// run that returns a status other than 0 ends the series with that status.
constexpr int Log_Unit = 34;
const char* const Version = "(Version 7.00 - May2019-Velduin Tamsen)";

/// The words and numbers of a sequential command text.
struct Series_Type {
  // Code is the control file name without ".pcr". Data_Code may still carry an extension; it is
  // filled by the command text only, as the dialog's value goes straight to the stem.
  std::string Code, Data_Code;
  // First may be greater than Last; the series then runs downward.
  std::int32_t First = 0, Last = 0;
  // The order is fixed: PRF, HKL, MIC, DIS, CALC. The letters of the command text, the check boxes
  // and the SEQ_SAVE flags all go by this index.
  bool Save[5] = {false, false, false, false, false};
};

// Quotes the whole command text, not just the part left to read. Callers count on it not
// returning: Take_Word goes on to cut at a position that would not exist.
[[noreturn]] void Command_Text_Error(const Messages_Type& messages, const std::string& text) {
  window::WRITE_MESSAGE(messages, "  ==> Error in command line! cmd_line=" + orvl::Trim_Text(text));
  window::WRITE_MESSAGE_STOP(messages, "Kestrane stopped!", 1);
  throw Fatal_Error({" => Kestrane stopped!"}, 1);  // not reached: the stop above ends the run
}

/// The first word of `rest` (which must be followed by a blank), `rest` left after it.
std::string Take_Word(const Messages_Type& messages, std::string& rest, const std::string& text) {
  rest = orvl::Strip_Text(rest);
  const auto b = rest.find(' ');
  // A word that ends the text is refused, because something must still follow both codes: "pbso4"
  // alone is an error, while "pbso4 s 1 40" gives "pbso4" and leaves "s 1 40".
  if (b == std::string::npos) Command_Text_Error(messages, text);
  std::string word = rest.substr(0, b);
  rest = orvl::Strip_Text(rest.substr(b));
  return word;
}

// Unlike Take_Word, running out of words is no error here: the rest simply becomes empty, as when
// the text ends after the last number.
void Drop_Word(std::string& rest) {
  rest = orvl::Strip_Text(rest);
  const auto b = rest.find(' ');
  rest = b == std::string::npos ? std::string() : orvl::Strip_Text(rest.substr(b));
}

// Reads by position: code, data code, first and last number, up to five save letters, then an
// optional count and an optional "-temp" name. In "pbso4 s 1 40 ynnnn 5 -temp t.dat" the series is
// 1 to 40, only PRF files are saved, the count is 5 and the temperature file is "t.dat".
Series_Type Parse_Command_Text(Messages_Type& messages, Main_State_Type& main_state, const std::string& text) {
  Series_Type s;
  std::string rest = text;
  s.Code = Take_Word(messages, rest, text);
  s.Data_Code = Take_Word(messages, rest, text);
  if (orvl::List_Read(rest, s.First, s.Last) != orvl::Iostat_OK) Command_Text_Error(messages, text);
  // List_Read took the two numbers but left the text as it was, so they are dropped here as words,
  // one call each.
  Drop_Word(rest);
  Drop_Word(rest);
  std::size_t at = 0;
  // Takes the next five characters that are not blank, whatever they are, so "ynnnn" and "y n n n
  // n" read alike. A count or "-temp" is therefore seen only after all five letters; if the text
  // ends sooner, the flags left stay false.
  for (bool& flag : s.Save) {
    while (at < rest.size() && rest[at] == ' ') ++at;
    if (at >= rest.size()) break;
    // Any character other than y or Y means no.
    flag = rest[at] == 'y' || rest[at] == 'Y';
    ++at;
  }
  rest = orvl::Strip_Text(rest.substr(std::min(at, rest.size())));
  std::int32_t count = 0;
  // No count when the rest begins with a word ("-temp"); one that begins as a number but is
  // none ("5x", "5.9.") is an error of the text.
  if (!rest.empty() && orvl::List_Read(rest, count) != orvl::Iostat_OK) {
    if (!orvl::First_Damaged_Value_Word(rest.substr(0, rest.find(' ')), 1).empty()) Command_Text_Error(messages, text);
    // Whatever the failed read left in the count is discarded.
    count = 0;
  }
  // The series adds 1 after each run, so a count of 5 makes the first finished file number 6.
  messages.SEQ_COUNT = count;
  // Everything after "-temp" is taken as the file name, blanks inside it included, so this option
  // has to come last.
  if (const auto temp = rest.find("-temp"); temp != std::string::npos) {
    main_state.TEMPERATURE_FILE_NAME = orvl::Strip_Text(rest.substr(temp + 5));
    main_state.TEMPERATURE_FILE_FLAG = true;
  }
  return s;
}

// The result of the write is dropped: a line that cannot be written does not stop the series.
void Log(const std::string& line) { (void)orvl::Write_Record(Log_Unit, line); }

// The stem is passed on its own because s.Data_Code may hold an extension, or nothing when the
// dialog was used.
void Write_Log_Header(const Front_Type& f, const Series_Type& s, const std::string& stem) {
  const std::string stars = "   **********************************************************";
  const std::string system = f.OS_Tag == "WIND" ? "Windows" : f.OS_Code == "MAC" ? "MAC OS" : "Linux";
  Log("");
  Log("");
  for (const std::string& line : {stars, "   ** PROGRAM Kestrane.2k " + std::string(Version) + " **", stars,
                                  std::string("      Rietveld, Profile Matching & Integrated Intensity"),
                                  std::string("           Refinement of X-ray and/or Neutron Data"),
                                  "        (Multi_Pattern: " + system + "-version - Sequential mode)"})
    Log("     " + line);
  Log("");
  Log("                     L O G   F I L E");
  Log("");
  Log("");
  Log(" => Analysis of data files of code: " + orvl::Trim_Text(stem));
  Log(orvl::Fortran_Write("(a,i4,a,i4)", "    between  numbers ", s.First, " and ", s.Last));
  Log(" => The code of the starting *.pcr file is:" + orvl::Trim_Text(s.Code));
}

// Writes to whatever MESSAGE_UNIT is at the time, so the caller sets the text pane first. A
// multi-pattern run is named by its number in the series instead of a file; Chi2 is that of
// pattern 1 in both cases.
void Summary_Line(const Model_Type& model, const Messages_Type& messages, const std::string& file) {
  const float chi2 = model.Pattern_Data_Set(1).Agreement.Chi2_All;
  if (model.SEQ_MULTI_PATTERN)
    window::WRITE_MESSAGE(messages, orvl::Fortran_Write("(t6,a,i3,t72,a,f12.3)",
                                                    " ## Kestrane processing sequential multi_pattern file number: ",
                                                    messages.SEQ_COUNT, ": Chi2 = ", chi2));
  else
    window::WRITE_MESSAGE(messages, orvl::Fortran_Write("(t6,a,t70,a,f12.3)", " ## Kestrane processing " + file,
                                                    ": Chi2 = ", chi2));
}

}  // namespace

// The dialog is modeless, so this loop fetches the messages itself and ends only on OK or Cancel.
// The entries are not checked here: an empty code is returned as it is, and SEQUENTIAL_RUN deals
// with it.
Sequential_Options_Type SEQUENTIAL_OPTIONS_DIALOG() {
  Sequential_Options_Type o;
  kit::Load_Dialog(Sequential_Dialog);
  kit::Show_Dialog(Sequential_Dialog, kit::Show_Mode::Modeless);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    kit::Select_Dialog(Sequential_Dialog);
    if (m.Value == kit::Id_Ok) {
      o.Code = kit::Get_Text(F_Code);
      o.Data_Code = kit::Get_Text(F_Data_Code);
      // Six characters, the same limit as for an extension in the command text.
      o.Extension = kit::Get_Text(F_Extension).substr(0, 6);
      // A field that gives no integer counts as 0.
      if (!kit::Get_Integer(F_First, o.First)) o.First = 0;
      if (!kit::Get_Integer(F_Last, o.Last)) o.Last = 0;
      // Must keep the order of the Save flags, as box i fills Save[i].
      const std::int32_t boxes[5] = {F_Save_Prf, F_Save_Hkl, F_Save_Mic, F_Save_Dis, F_Save_Calc};
      for (int i = 0; i < 5; ++i) o.Save[i] = kit::Get_Check(boxes[i]);
      break;
    }
    if (m.Value == kit::Id_Cancel) {
      o.Cancelled = true;
      break;
    }
    if (m.Value == F_Browse) {
      kit::File_Request r;
      r.Title = "Select PCR file";
      r.Filter = "Starting PCR File (*.pcr)|*.pcr|";
      r.Change_Folder = true;
      const std::vector<std::string> chosen = kit::Ask_File(r);
      // Nothing was chosen: the code field keeps its text and the dialog goes on waiting.
      if (chosen.empty()) continue;
      std::string name = chosen.front();
      const std::string ext = orvl::Path_Extension(name);
      // The file box came in between, so the dialog is selected again before its field is written.
      kit::Select_Dialog(Sequential_Dialog);
      // The extension is cut off because ".pcr" is not part of the code.
      kit::Put_Text(F_Code, name.substr(0, name.size() - ext.size()));
    }
  }
  kit::Unload_Dialog(Sequential_Dialog);
  return o;
}

// Returns 0 for a normal end, and also when the user cancels, the code is empty or no file naming
// is found; otherwise the status of the run that ended the series.
int SEQUENTIAL_RUN(Front_Type& f, const std::string& text_in) {
  Run_Type& run = *f.Run;
  const Run_Going going(f);
  const std::string text = orvl::Strip_Text(text_in);
  CODEFIL(run.Model, run.Main, 0).clear();
  DATA_FILE_EXT(run.Model, run.Main, 1).clear();
  run.Messages.SEQ_MODE = 1;
  // A run of the series is followed by the next: the signals keep their actions between them.
  run.Messages.After_Run = After_Run_Signals::Default;
  // Has to come before the command text is parsed, which may put a starting count here.
  run.Messages.SEQ_COUNT = 0;
  run.Messages.MESSAGE_UNIT = Text_Pane_Unit;
  Series_Type s;
  std::string stem, ext;
  if (!text.empty()) {
    s = Parse_Command_Text(run.Messages, run.Main, text);
    // The copy of the starting control file, which the series rewrites: one of that name that
    // this window did not write (of an earlier series) is replaced only when the user agrees,
    // and the series does not start otherwise.
    if (!kit::May_Write_File(f.Written, s.Code + "_init_save.pcr", kit::Written_Name::Program,
                             "copy of the starting control file")) {
      window::WRITE_MESSAGE(run.Messages, "  Sequential run of Kestrane cancelled! ");
      return 0;
    }
    kit::Copy_File(s.Code + ".pcr", s.Code + "_init_save.pcr");
    // Splits at the last dot: "run.a.xy" gives the stem "run.a" and the extension ".xy". The
    // extension keeps its dot and at most five characters after it.
    if (const auto dot = s.Data_Code.rfind('.'); dot != std::string::npos) {
      stem = s.Data_Code.substr(0, dot);
      ext = s.Data_Code.substr(dot, 6);
    } else {
      stem = s.Data_Code;
      ext = ".dat";
    }
  } else {
    const Sequential_Options_Type o = SEQUENTIAL_OPTIONS_DIALOG();
    if (o.Cancelled) {
      window::WRITE_MESSAGE(run.Messages, "  Sequential run of Kestrane cancelled! ");
      return 0;
    }
    s.Code = orvl::Strip_Text(o.Code);
    stem = orvl::Strip_Text(o.Data_Code);
    // In this mode the loop does not look for a data file before each run.
    if (stem.find("multi_pattern") != std::string::npos) run.Model.SEQ_MULTI_PATTERN = true;
    ext = orvl::Strip_Text(o.Extension);
    // Also guarantees that the test of ext[0] below has a character to look at.
    if (ext.empty()) ext = ".dat";
    s.First = o.First;
    s.Last = o.Last;
    std::copy(std::begin(o.Save), std::end(o.Save), std::begin(s.Save));
  }
  // Only the dialog can lead here, since a parsed text has a first word. Nothing has been opened
  // or written yet.
  if (s.Code.empty()) return 0;
  CODEFIL(run.Model, run.Main, 0) = s.Code;
  // "xy" becomes ".xy"; with the dot added, "abcdef" is cut to ".abcde".
  if (ext[0] != '.') ext = ("." + ext).substr(0, 6);
  run.Main.DATA_CODE = stem;
  DATA_FILE_EXT(run.Model, run.Main, 1) = ext;
  const std::int32_t step = s.Last < s.First ? -1 : 1;

  // A series always writes its log (its row asks for it): named after the code it was given.
  const std::string log = Output_Name(Run_File_Code::Log, {run.Model, run.Main, run.Messages}).value_or(std::string());
  // Replace starts the log afresh for each series; inside the loop it is reopened with Append, so
  // that earlier lines stay.
  if (orvl::Open_Unit(Log_Unit, log, orvl::Unit_Status::Replace, orvl::Unit_Action::Write,
                      orvl::Unit_Position::Rewind) != orvl::Iostat_OK)
    window::WRITE_MESSAGE_STOP(run.Messages, " => Error opening file: " + log + " Unit:34" + orvl::Unit_Failure_Reason_Text(), 1);
  Write_Log_Header(f, s, stem);
  const std::string stars = "        **********************************************************";
  for (const std::string& line : {std::string(" "), stars, "        ** PROGRAM Kestrane.2k " + std::string(Version) + " **",
                                  stars, std::string("                       M U L T I -- P A T T E R N                "),
                                  std::string("            Rietveld, Profile Matching & Integrated Intensity"),
                                  std::string("                 Refinement of X-ray and/or Neutron Data"),
                                  std::string("                           Sequential Mode  "), std::string(" ")})
    window::WRITE_MESSAGE(run.Messages, line);

  // The naming is looked for from the smaller number, whichever way the series runs.
  const std::int32_t first = std::min(s.First, s.Last);
  const Series_Naming_Type naming = Find_Series_Naming(run.Model, run.Main, first);
  if (!naming.Found) {
    // This name serves the messages only; it shows the user what the first file would have been
    // called.
    const std::string name = orvl::Fortran_Write(NUMBER_FORMAT(first).Format, stem, first);
    window::WRITE_MESSAGE(run.Messages, "  Command line: " + text);
    window::WRITE_MESSAGE(run.Messages, "  Initial file name: " + name + ext);
    SHOW_ERROR_BOX("Abnormal end... Illegal format of data files' names!: " + name);
    (void)orvl::Close_Unit(Log_Unit);
    return 0;
  }
  const std::string dashes = "    ----------------------------------------------------------------------------";
  for (const std::string& line : {std::string("    "), dashes,
                                  "    -- Running Kestrane " + std::string(Version) + " in sequential mode ... ", dashes,
                                  std::string("    ")})
    window::WRITE_MESSAGE(run.Messages, line);
  if (!text.empty()) {
    window::WRITE_MESSAGE(run.Messages, "  Command line: " + text);
    window::WRITE_MESSAGE(run.Messages, "    ");
  }
  run.Main.SEQ_SAVE_PRF = s.Save[0];
  run.Main.SEQ_SAVE_HKL = s.Save[1];
  run.Main.SEQ_SAVE_MIC = s.Save[2];
  run.Main.SEQ_SAVE_DIS = s.Save[3];
  // Only ever switched on here: a no leaves the flag as it was, unlike the four above, which are
  // set either way.
  if (s.Save[4]) run.Messages.SEQ_SAVE_XY = true;

  // Both ends are included: from 5 to 3 the count is 3 and the step -1, so the numbers are 5, 4
  // and 3.
  const std::int32_t count = std::abs(s.Last - s.First) + 1;
  // Lives to the end of the function, so every way out of the loop greys Finish and Stop again and
  // drops requests that came too late.
  const Run_Requests_Offered offered;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t n = s.First + i * step;
    CODEFIL(run.Model, run.Main, 1) = naming.Name(run.Main, n);
    const std::string file = orvl::Trim_Text(CODEFIL(run.Model, run.Main, 1)) + ext;
    std::error_code ec;
    // Gaps in the numbering are allowed: a missing file is passed over without a message and is
    // not counted.
    if (!run.Model.SEQ_MULTI_PATTERN && !Existing_File_Name(file)) continue;
    run.Messages.MESSAGE_UNIT = Log_Unit;
    // A stop inside the series ends the program: the files of the runs before stay.
    if (const int status = RUN_PROBLEM(run, 0); status != 0) return status;
    // Reached only after a run that returned 0, so skipped and failed files do not raise the
    // count.
    ++run.Messages.SEQ_COUNT;
    run.Messages.MESSAGE_UNIT = Text_Pane_Unit;
    Summary_Line(run.Model, run.Messages, file);
    run.Messages.MESSAGE_UNIT = Log_Unit;
    // The run closed every unit: the log goes on after what the run wrote in it.
    if (!orvl::Unit_Is_Connected(Log_Unit))
      (void)orvl::Open_Unit(Log_Unit, log, orvl::Unit_Status::Unknown, orvl::Unit_Action::Write,
                            orvl::Unit_Position::Append);
    // Comes after the log is connected again, because MESSAGE_UNIT is the log at this point.
    Keep_Series_Results(run.Model, run.Main, run.Messages, s.Code);
    // The user asked to close the window: the series ends with the run that finished.
    if (f.Close_After_Run) break;
  }
  // The loop leaves the log as message unit after a run; the closing lines belong in the text
  // pane.
  run.Messages.MESSAGE_UNIT = Text_Pane_Unit;
  if (run.Messages.SEQ_COUNT != 0) {
    window::WRITE_MESSAGE_NUM(run.Messages, " Number of processed files: ", run.Messages.SEQ_COUNT, 0.0f, 1);
    window::WRITE_MESSAGE(run.Messages, " => Normal end...Details in " + s.Code + ".log file");
  } else {
    window::WRITE_MESSAGE(run.Messages, " WARNING!: No file processed! Check the input code for data files! ");
  }
  return 0;
}

}  // namespace ks::window
