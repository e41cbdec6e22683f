// input_selection.cpp
// The control file and the data file of a single run: from the command line at start-up
// or from file selectors (Load), each probing the control file for the patterns that need
// no data file of their own.
#include <filesystem>
#include <fstream>

#include "kit/menus.hpp"
#include "kit/window_commands.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "refinement/dims/control_file_head.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/window/front.hpp"
#include "refinement/window_screen/window_screen.hpp"
#include "library/text/text_lines.hpp"

namespace ks::window {
namespace {

namespace fs = std::filesystem;

/// The suffixes tried after the code, and the extension each stores.
constexpr std::pair<const char*, const char*> Data_Suffixes[] = {
    {".dat", ".dat"}, {".uxd", ".uxd"}, {".int", ".int"}, {"1.int", ".int"},
    {".udf", ".udf"}, {".csv", ".csv"}, {".xrdml", ".xrdml"}, {".xys", ".xys"}};

bool Exists(const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(name, ec);
}

/// What lies between the first and the last double quote of `s`; `s` itself without one.
std::string Unquoted(const std::string& s) {
  const auto a = s.find('"'), b = s.rfind('"');
  if (a == std::string::npos || b == a) return s;
  return s.substr(a + 1, b - a - 1);
}

/// The code followed by a known data extension: pattern 1 named after the code.
bool Search_Data_File(Model_Type& model, Main_State_Type& main_state) {
  const std::string code = orvl::Trim_Text(CODEFIL(model, main_state, 0));
  for (const auto& [suffix, ext] : Data_Suffixes)
    if (Exists(code + suffix)) {
      CODEFIL(model, main_state, 1) = code;
      DATA_FILE_EXT(model, main_state, 1) = ext;
      return true;
    }
  return false;
}

/// The data-file selector: on OK pattern 1 and the working folder from the choice.
bool Ask_Data_File(Front_Type& f) {
  Run_Type& run = *f.Run;
  kit::File_Request r;
  r.Title = "Select data file";
  r.Filter = "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";
  r.Name = orvl::Trim_Text(CODEFIL(run.Model, run.Main, 1));
  r.Change_Folder = true;
  const std::vector<std::string> chosen = kit::Ask_File(r);
  if (chosen.empty()) {
    CODEFIL(run.Model, run.Main, 1).clear();
    DATA_FILE_EXT(run.Model, run.Main, 1).clear();
    return false;
  }
  std::string name;
  SPLIT_PATH(chosen.front(), name, f.Working_Dir);
  const std::string ext = orvl::Path_Extension(name);
  CODEFIL(run.Model, run.Main, 1) = name.substr(0, name.size() - ext.size());
  DATA_FILE_EXT(run.Model, run.Main, 1) = ext.substr(0, 6);
  return true;
}

}  // namespace

void SPLIT_PATH(const std::string& path, std::string& name, std::string& folder) {
  const orvl::Path_Parts parts = orvl::Split_Path(orvl::Trim_Text(path));
  folder = parts.folder;
  name = parts.name;
}

bool Command_Line_Input(Front_Type& f, const std::string& first, const std::optional<std::string>& second) {
  Run_Type& run = *f.Run;
  // A path given in full stays as it is: only a relative one lies in the working folder.
  const std::string argument = orvl::Strip_Text(Unquoted(first));
  const std::string start = f.Working_Dir;
  const std::string path = fs::path(argument).is_absolute() ? argument : orvl::Join_Path(f.Working_Dir, argument);
  // A data file typed on the command line is a path from the folder where the program
  // started, as the code is.
  std::string data_argument;
  if (second) {
    const std::string data = orvl::Strip_Text(Unquoted(*second));
    data_argument = data.empty() || fs::path(data).is_absolute() ? data : orvl::Join_Path(f.Working_Dir, data);
  }
  SPLIT_PATH(path, CODEFIL(run.Model, run.Main, 0), f.Working_Dir);
  std::string& code = CODEFIL(run.Model, run.Main, 0);
  if (const auto dot = code.rfind('.'); dot != std::string::npos) {
    const std::string ext = code.substr(dot + 1, 3);
    if (ext == "pcr" || ext == "PCR" || ext == "Pcr" || ext == "PCr") code.resize(dot);
  }
  // The control file as typed, of the working folder where the program started: a file
  // that is none is said so, with its folder, and a folder as the folder given.
  const std::string typed = orvl::Split_Path(argument).folder + orvl::Trim_Text(code) + ".pcr";
  const std::string not_opened = "! Error opening the " + typed + " file !";
  if (!orvl::Strip_Text(start).empty()) kit::Change_Folder(start);
  std::string refused = orvl::Argument_File_Refusal(argument, typed, not_opened);
  kit::Change_Folder(f.Working_Dir);
  run.Model.SEQ_MULTI_PATTERN = false;
  run.Main.DATA_FILE_ARGUMENT.clear();
  const std::string pcr = orvl::Trim_Text(code) + ".pcr";
  orvl::Input_File_Stream in(pcr);
  // A file that is there but could not be read is named with the reason, and not run: what
  // the run would take from it (its layout, its data files) is not known.
  const bool unread = refused.empty() && !in && orvl::Input_File_Problem(pcr).empty();
  if (refused.empty() && !in) refused = unread ? "! " + in.Fault() + " !" : not_opened;
  if (unread) {
    SHOW_ERROR_BOX(refused);
    return false;
  }
  // The head read as the run reads it: a comment or a title that holds a keyword is none.
  std::vector<std::string> lines;
  for (std::string line; in && orvl::Get_Text_Line(in, line);) lines.push_back(line);
  if (refused.empty()) refused = orvl::Nul_Byte_Refusal(lines, orvl::Shown_File_Name(pcr));
  if (!refused.empty()) SHOW_ERROR_BOX(refused);
  const Control_File_Head_Type head = Control_File_Head(lines);
  if (head.Multi_Pattern) {
    run.Model.SEQ_MULTI_PATTERN = true;
    // The control file names its data files: one named here as well must be pattern 1's,
    // which the run checks before it writes anything.
    run.Main.DATA_FILE_ARGUMENT = data_argument;
  } else if (Names_Its_Data_Or_Reads_None(head)) {
    CODEFIL(run.Model, run.Main, 1) = code;
    run.Model.SEQ_MULTI_PATTERN = true;
  }
  if (run.Model.SEQ_MULTI_PATTERN) return true;
  bool found = false;
  if (second) {
    const std::string data = orvl::Strip_Text(Unquoted(*second));
    const auto dot = data.rfind('.');
    if (dot != std::string::npos) {
      CODEFIL(run.Model, run.Main, 1) = data.substr(0, dot);
      DATA_FILE_EXT(run.Model, run.Main, 1) = data.substr(dot, 6);
    } else {
      CODEFIL(run.Model, run.Main, 1) = data;
      DATA_FILE_EXT(run.Model, run.Main, 1) = ".dat";
    }
    const std::string name = orvl::Trim_Text(CODEFIL(run.Model, run.Main, 1));
    found = Exists(name + orvl::Trim_Text(DATA_FILE_EXT(run.Model, run.Main, 1))) || Exists(name + ".int");
  }
  if (orvl::Trim_Text(CODEFIL(run.Model, run.Main, 1)).empty() || !found)
    if (!Search_Data_File(run.Model, run.Main)) (void)Ask_Data_File(f);
  return true;
}

bool SELECT_INPUT_FILES(Front_Type& f) {
  Run_Type& run = *f.Run;
  run.Messages.SEQ_MODE = 0;
  kit::Check_Item(Cmd_Normal, true);
  kit::Check_Item(Cmd_Sequential, false);
  CODEFIL(run.Model, run.Main, 1).clear();
  run.Main.DATA_FILE_ARGUMENT.clear();
  kit::File_Request r;
  r.Title = "Select input PCR file";
  r.Filter = "PCR files|*.pcr;*.new|";
  r.Name = f.Working_Dir;
  r.Change_Folder = true;
  const std::string folder = f.Working_Dir, current = kit::Current_Folder();
  const std::vector<std::string> chosen = kit::Ask_File(r);
  if (chosen.empty()) return true;
  std::string name;
  SPLIT_PATH(chosen.front(), name, f.Working_Dir);
  std::string ext = orvl::Path_Extension(name);
  if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
    // The refinement reads the .pcr of the code: the model of the .new file takes its place,
    // and a .pcr there is replaced only when the user agrees (No runs nothing).
    const std::string pcr = name.substr(0, name.size() - ext.size()) + ".pcr";
    if (!kit::May_Write_File(f.Written, pcr, kit::Written_Name::Program, "control file")) return true;
    kit::Copy_File(name, pcr);
    name = pcr;
    ext = ".pcr";
  }
  Control_File_Head_Type head;
  orvl::Input_File_Stream in(name);
  if (!in) {
    SHOW_ERROR_BOX(orvl::Input_File_Problem(name).empty() ? "! " + in.Fault() + " !" : "! error opening the " + name + " file !");
  } else {
    std::vector<std::string> lines;
    for (std::string line; orvl::Get_Text_Line(in, line);) lines.push_back(line);
    // A file with a NUL byte is no control file: it is refused as every window refuses it,
    // with its folder, nothing runs and the window stays in its folder.
    if (!orvl::Nul_Byte_Refusal(lines, name).empty()) {
      f.Working_Dir = folder;
      kit::Change_Folder(current);
      SHOW_ERROR_BOX(orvl::Nul_Byte_Refusal(lines, orvl::Shown_File_Name(chosen.front())));
      return true;
    }
    head = Control_File_Head(lines);
    if (!head.Read || (!head.Multi_Pattern && !head.Job)) SHOW_ERROR_BOX("! Error reading the " + name + " file !");
  }
  run.Model.SEQ_MULTI_PATTERN = head.Multi_Pattern;
  CODEFIL(run.Model, run.Main, 0) = name.substr(0, name.size() - ext.size());
  if (Names_Its_Data_Or_Reads_None(head) || run.Messages.SEQ_MODE == 1) {
    CODEFIL(run.Model, run.Main, 1) = CODEFIL(run.Model, run.Main, 0);
    DATA_FILE_EXT(run.Model, run.Main, 1).clear();
    return false;
  }
  if (Search_Data_File(run.Model, run.Main)) return false;
  return !Ask_Data_File(f);
}

}  // namespace ks::window
