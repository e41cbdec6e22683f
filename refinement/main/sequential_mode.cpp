// sequential_mode.cpp
// The sequential mode: its command line or prompts, the log of the series, the naming of the
// numbered data files, one run of the run driver per existing file, and after each run the
// removal of the listings and the copies of the result files that are to survive it.
#include "refinement/main/sequential_mode.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/rewritten_file.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/main/run_driver.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

constexpr int Log_Unit = 34;
const std::string Dashes = "    ----------------------------------------------------------------------------";

void Screen(std::string_view line) { (void)orvl::Write_Record(orvl::Std_Output_Unit, line); }
void Log(std::string_view line) { (void)orvl::Write_Record(Log_Unit, line); }

[[noreturn]] void Command_Line_Error(const Messages_Type& messages, std::string_view text) {
  Screen("  ==> Error in command line! cmd_line=" + orvl::Trim_Text(text));
  Fatal_Stop(messages, " Program interrupted");
}

/// The text before the first blank of `text` (left-adjusted), `text` becoming the rest from
/// that blank on, left-adjusted; the command-line error when there is no blank.
std::string Take_Word(const Messages_Type& messages, std::string& text, std::string_view whole) {
  text = orvl::Strip_Text(text);
  const auto b = text.find(' ');
  if (b == std::string::npos) Command_Line_Error(messages, whole);
  std::string word = text.substr(0, b);
  text = orvl::Strip_Text(text.substr(b));
  return word;
}

/// Splits a data-file code at its first point into DATA_CODE and the extension (".dat"
/// without a point).
void Split_Data_Code(Model_Type& model, Main_State_Type& main_state, const std::string& code) {
  const auto dot = code.find('.');
  if (dot == std::string::npos) {
    main_state.DATA_CODE = code;
    DATA_FILE_EXT(model, main_state, 1) = ".dat";
  } else {
    main_state.DATA_CODE = code.substr(0, dot);
    DATA_FILE_EXT(model, main_state, 1) = code.substr(dot, 6);
  }
}

/// Drops the first word of `text` with the blank after it, the rest left-adjusted.
void Drop_Word(std::string& text) {
  text = orvl::Strip_Text(text);
  const auto b = text.find(' ');
  text = b == std::string::npos ? std::string() : orvl::Strip_Text(text.substr(b));
}

struct Series_Type {
  std::string Code;
  std::int32_t First = 0, Last = 0;
};

/// Inputs from the command line: codes, numbers, option letters, pause letter, preset count
/// and the temperature file.
Series_Type From_Command_Line(Model_Type& model, Messages_Type& messages, Main_State_Type& main_state, std::string text) {
  const std::string whole = text;
  Series_Type s;
  s.Code = Take_Word(messages, text, whole);
  CODEFIL(model, main_state, 0) = s.Code;
  const std::string data = Take_Word(messages, text, whole);
  if (orvl::List_Read(text, s.First, s.Last) != orvl::Iostat_OK) Command_Line_Error(messages, whole);
  Split_Data_Code(model, main_state, data);
  Drop_Word(text);
  Drop_Word(text);
  // Five option letters and the pause letter, one character each, blanks between them ignored.
  bool* options[5] = {&main_state.SEQ_SAVE_PRF, &main_state.SEQ_SAVE_HKL, &main_state.SEQ_SAVE_MIC, &main_state.SEQ_SAVE_DIS, &messages.SEQ_SAVE_XY};
  std::size_t at = 0;
  for (int position = 0; position < 6; ++position) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    const char c = text[at++];
    if (position < 5)
      *options[position] = c == 'y' || c == 'Y';
    else if (c == 'n' || c == 'N')
      main_state.SEQ_PAUSE = false;
  }
  text = orvl::Strip_Text(text.substr(std::min(at, text.size())));
  std::int32_t count = 0;
  if (!text.empty() && orvl::List_Read(text, count) != orvl::Iostat_OK) count = 0;
  messages.SEQ_COUNT = count;
  const auto temp = text.find("-temp");
  if (temp != std::string::npos) {
    main_state.TEMPERATURE_FILE_NAME = orvl::Strip_Text(text.substr(temp + 5));
    main_state.TEMPERATURE_FILE_FLAG = true;
  }
  return s;
}

std::string Answer(Messages_Type& messages, std::string_view prompt) {
  WRITE_PROMPT(messages, prompt);
  std::string a;
  READ_LINE(messages, a);
  return a;
}

bool Yes(const std::string& a) {
  const std::string t = orvl::Strip_Text(a);
  return !t.empty() && (t[0] == 'y' || t[0] == 'Y');
}

/// Inputs by prompts.
Series_Type From_Prompts(Model_Type& model, Messages_Type& messages, Main_State_Type& main_state) {
  Series_Type s;
  s.Code = orvl::Strip_Text(Answer(messages, "  ==> Code of the starting *.pcr file (xx for xx.pcr): "));
  CODEFIL(model, main_state, 0) = s.Code;
  Screen("  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
  std::string data =
      orvl::Strip_Text(Answer(messages, "                               (<cr> =" + orvl::Pad_Text(s.Code, std::max<std::size_t>(17, s.Code.size())) + "): "));
  if (data.empty()) data = s.Code;
  CODEFIL(model, main_state, 1) = data;
  Split_Data_Code(model, main_state, data);
  const std::string first = Answer(messages, "  ==> Number of the starting *.dat file: ");
  const std::string last = Answer(messages, "  ==> Number of the     last *.dat file: ");
  if (orvl::List_Read(first, s.First) != orvl::Iostat_OK || orvl::List_Read(last, s.Last) != orvl::Iostat_OK) {
    Screen("  ==> The numbers of the data files cannot be read: " + orvl::Strip_Text(first) + " " + orvl::Strip_Text(last));
    WRITE_MESSAGE_STOP(messages, " Program interrupted", 1);
  }
  main_state.SEQ_SAVE_PRF = Yes(Answer(messages, "  ==> Do you want to save PRF files (<cr>=n)?: "));
  main_state.SEQ_SAVE_HKL = Yes(Answer(messages, "  ==> Do you want to save HKL files of each phase (<cr>=n)?: "));
  main_state.SEQ_SAVE_MIC = Yes(Answer(messages, "  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: "));
  main_state.SEQ_SAVE_DIS = Yes(Answer(messages, "  ==> Do you want to save DIS files of each phase (<cr>=n)?: "));
  return s;
}

std::vector<std::string> Log_Banner() {
  std::string system = "                (Console-version - Sequential mode)";
  if (OS_CODE == "WIN") system = "           (WindowsConsole-version - Sequential mode)";
  if (OS_CODE == "LIN") system = "            (LinuxConsole-version - Sequential mode)";
  if (OS_CODE == "MAC") system = "           (MacOS Console-version - Sequential mode)";
  const std::string stars = "   **********************************************************";
  const std::vector<std::string> lines = {stars,
                                          "   ** PROGRAM Kestrane.2k (Version 7.00 - May2019-Velduin Tamsen) **",
                                          stars,
                                          "                  M U L T I -- P A T T E R N                ",
                                          "       Rietveld, Profile Matching & Integrated Intensity",
                                          "            Refinement of X-ray and/or Neutron Data",
                                          system};
  std::vector<std::string> out = {"", ""};
  for (const auto& l : lines) out.push_back("     " + l);
  out.insert(out.end(), {"", "                       L O G   F I L E", "", ""});
  return out;
}

bool Exists(const std::string& name) { return Existing_File_Name(name).has_value(); }

/// Copies `from` over `to` when `from` exists.
void Copy_If_Present(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::exists(from, ec)) return;
  // Read whole first: a read that fails copies nothing of the file.
  std::string bytes;
  if (!orvl::Read_Whole_File(from, bytes)) {
    Log(" => Warning: the file " + from + " could not be copied to " + to + ": " + orvl::Fortran_Io_Message());
    return;
  }
  orvl::Rewritten_File out(to);
  out.Stream() << bytes;
  if (!out.Close()) Log(" => Warning: the file " + from + " could not be copied to " + to + ": " + out.Error());
}

/// After a run: its listing and summary removed, the copies of the result files made that
/// the row of the copies names.
void After_Run(const Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages,
               const std::string& code) {
  std::error_code ec;
  fs::remove(code + ".out", ec);
  fs::remove(code + ".sum", ec);
  const std::vector<std::string> asked = Output_Names(Run_File_Code::Series_Copies, {model, main_state, messages});
  // The data files the run read (the stored names of a multi-pattern series have moved on).
  for (const auto& [from, to] : Series_Result_Copies(model, main_state, code, Run_Data_Files(model, main_state)))
    if (std::find(asked.begin(), asked.end(), to) != asked.end()) Copy_If_Present(from, to);
  Log(std::string(80, '-'));
}

void Report_Run(const Model_Type& model, const Messages_Type& messages, const std::string& name) {
  const float chi2 = model.Pattern_Data_Set(1).Agreement.Chi2_All;
  if (model.SEQ_MULTI_PATTERN)
    Screen(orvl::Fortran_Write("(T6,A,I3,T72,A,G12.3)", " ## Kestrane processing sequential multi_pattern file number: ",
                               messages.SEQ_COUNT, ": Chi2 = ", chi2));
  else
    Screen(orvl::Fortran_Write("(T6,A,T70,A,G12.3)", " ## Kestrane processing " + name, ": Chi2 = ", chi2));
}

}  // namespace

Series_Naming_Type Find_Series_Naming(Model_Type& model, Main_State_Type& main_state, std::int32_t m) {
  Series_Naming_Type f;
  const std::string ext = orvl::Trim_Text(DATA_FILE_EXT(model, main_state, 1));
  if (Exists(f.Name(main_state, m) + ext) || model.SEQ_MULTI_PATTERN) {
    f.Found = true;
    return f;
  }
  for (std::int32_t w = 8; w > NUMBER_FORMAT(m).Digits; --w) {
    f.Zero_Width = w;
    if (Exists(f.Name(main_state, m) + ext)) {
      f.Found = true;
      return f;
    }
  }
  f.Zero_Width = 0;
  return f;
}

std::string Series_Naming_Type::Name(const Main_State_Type& main_state, std::int32_t n) const {
  if (Zero_Width == 0) return orvl::Fortran_Write(NUMBER_FORMAT(n).Format, main_state.DATA_CODE, n);
  const std::string w = std::to_string(Zero_Width);
  return orvl::Fortran_Write("(a,i" + w + "." + w + ")", main_state.DATA_CODE, n);
}

void Keep_Series_Results(const Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages,
                         const std::string& code) {
  After_Run(model, main_state, messages, code);
}

Number_Format_Type NUMBER_FORMAT(std::int32_t n) {
  std::int32_t digits = 9;
  if (n >= 1) {
    std::int64_t limit = 10;
    for (std::int32_t d = 1; d <= 8; ++d, limit *= 10)
      if (n < limit) {
        digits = d;
        break;
      }
  }
  return {"(a,i" + std::to_string(digits) + ")", digits};
}

int SEQUENTIAL_MODE(Run_Type& run, std::string_view text_in) {
  run.Messages.SEQ_MODE = 1;
  // A run of the series is followed by the next: the signals keep their actions between them.
  run.Messages.After_Run = After_Run_Signals::Default;
  CODEFIL(run.Model, run.Main, 0).clear();
  DATA_FILE_EXT(run.Model, run.Main, 1).clear();
  run.Messages.MESSAGE_UNIT = Log_Unit;
  run.Messages.SEQ_COUNT = 0;
  const std::string text = orvl::Strip_Text(text_in);
  const Series_Type s = text.empty() ? From_Prompts(run.Model, run.Messages, run.Main) : From_Command_Line(run.Model, run.Messages, run.Main, text);
  const std::int32_t step = s.Last < s.First ? -1 : 1;
  // A series always writes its log (its row asks for it): named after the code it was given.
  const std::string log = Output_Name(Run_File_Code::Log, {run.Model, run.Main, run.Messages}).value_or(std::string());
  const Series_Naming_Type naming = Find_Series_Naming(run.Model, run.Main, std::min(s.First, s.Last));
  const std::int32_t count = (s.Last + step - s.First) / step;
  // The log, written from here to the end of the series, replaces none of the files the series
  // reads (a link to a data file of a later run): the control file and the data files.
  std::vector<std::string> inputs{s.Code + ".pcr"};
  if (naming.Found)
    for (std::int32_t i = 0; i < count; ++i)
      inputs.push_back(naming.Name(run.Main, s.First + i * step) + orvl::Trim_Text(DATA_FILE_EXT(run.Model, run.Main, 1)));
  if (const std::string refused = orvl::Input_Output_Refusal({log}, inputs); !refused.empty()) {
    run.Messages.MESSAGE_UNIT = orvl::Std_Output_Unit;
    WRITE_MESSAGE_STOP(run.Messages, " => " + refused, 1);
  }
  if (orvl::Open_Unit(Log_Unit, log, orvl::Unit_Status::Replace, orvl::Unit_Action::Write,
                      orvl::Unit_Position::Rewind) != orvl::Iostat_OK) {
    Screen(" => Error opening file: " + log + " Unit:34");
    WRITE_MESSAGE_STOP(run.Messages, " Program interrupted", 1);
  }
  for (const auto& line : Log_Banner()) Log(line);
  Log(" => Analysis of data files of code: " + run.Main.DATA_CODE);
  Log(orvl::Fortran_Write("(A,I4,A,I4)", "    between  numbers ", s.First, " and ", s.Last));
  Log(" => The code of the starting *.pcr file is:" + s.Code);
  Screen(" ");
  Screen("");

  if (!naming.Found) {
    // Nothing can be processed: the series ends as a failure.
    Screen(" => Abnormal end... Illegal format of names of data files! ");
    Log(" => Abnormal end... Illegal format of names of data files! ");
    if (run.Main.SEQ_PAUSE) {
      Screen(" => Press <Enter> to close this session ....");
      WAIT_FOR_ENTER(run.Messages);
    }
    WRITE_MESSAGE_STOP(run.Messages,
                       " => No data file of the series " + run.Main.DATA_CODE +
                           orvl::Trim_Text(DATA_FILE_EXT(run.Model, run.Main, 1)) + " was found",
                       1);
  }
  Screen("");
  Screen(Dashes);
  Screen("    -- Running Kestrane (Version 7.00 - May2019-Velduin Tamsen) in sequential mode ... ");
  Screen(Dashes);
  Screen("");

  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t number = s.First + i * step;
    const std::string name = naming.Name(run.Main, number);
    CODEFIL(run.Model, run.Main, 1) = name;
    const std::string ext = orvl::Trim_Text(DATA_FILE_EXT(run.Model, run.Main, 1));
    if (!Exists(name + ext) && !run.Model.SEQ_MULTI_PATTERN) continue;
    if (const int status = RUN_PROBLEM(run, 0); status != 0) return status;
    ++run.Messages.SEQ_COUNT;
    Report_Run(run.Model, run.Messages, name + ext);
    After_Run(run.Model, run.Main, run.Messages, s.Code);
  }
  Screen("");
  Screen("");
  Screen("    ");
  if (run.Messages.SEQ_COUNT == 0) Screen(" => No file processed! Check the input code for data files! ");
  Screen(orvl::Fortran_Write("(A,I5)", " => Number of processed files: ", run.Messages.SEQ_COUNT));
  Screen(" => Normal end...Details in " + s.Code + ".log file");
  if (run.Main.SEQ_PAUSE) {
    Screen(" => Press <Enter> to close this session ....");
    WAIT_FOR_ENTER(run.Messages);
  }
  if (run.Messages.SEQ_COUNT == 0) WRITE_MESSAGE_STOP(run.Messages, " => No data file of the series was processed", 1);
  return 0;
}

}  // namespace ks
