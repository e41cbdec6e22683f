// run_programs.cpp
// The refinement program run on the open control file, in the control file's folder, with
// the offer to read the refined file back; the files of the control file and the unsaved
// model shown in a text editor; text files printed. Programs are started from argument
// lists, never through a shell.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

namespace fs = std::filesystem;

constexpr const char* Editor_Window_Title = "External Pelquin Text Editor";
constexpr const char* Unsaved_Name = "Unsaved.pcr";

/// Before a run, which refines the control file on disk: an edited model is saved first, with
/// no question, so that the run always refines the model shown (one with no file of its own is
/// saved under the name its save selector gives). False when the run is not to start: the save
/// was cancelled, or failed and said why.
bool Saved_For_Run(Pelquin_Type& e) {
  if (!Unsaved_Edits(e)) return true;
  Save_Pcr_File(e);
  return !Unsaved_Edits(e);
}

/// The data file the model names, in the folder of its control file, offered by the run's
/// data-file selector; that folder when the model names none.
std::string Model_Data_File(const Pelquin_Type& e) {
  const ks::Pattern_Data_Type& pattern = e.Run->Model.Pattern_Data_Set(1);
  const std::string name = orvl::Trim_Text(pattern.Data_File);
  if (name.empty()) return Selector_Folder(e);
  const std::string ext = orvl::Trim_Text(pattern.Data_File_Ext);
  return (fs::path(Selector_Folder(e)) / (name + (ext.empty() ? ".dat" : ext))).string();
}

/// What a run whose model went to the .new file says of it on its END line ("END : the fit got
/// worse, ..."), from its first word on and begun with a capital; "" when it wrote no such line.
std::string Model_Not_Saved_Line(const std::string& output) {
  constexpr std::string_view End = "END : ";
  std::string found;
  std::size_t from = 0;
  while (from < output.size()) {
    std::size_t to = output.find('\n', from);
    if (to == std::string::npos) to = output.size();
    const std::string line = orvl::Strip_Text(output.substr(from, to - from));
    if (line.starts_with(End) && line.size() > End.size()) found = line.substr(End.size());
    from = to + 1;
  }
  if (!found.empty() && found[0] >= 'a' && found[0] <= 'z') found[0] = static_cast<char>(found[0] - 'a' + 'A');
  return found;
}

/// `name` relative to `folder` when it lies in it, else as it is.
std::string Relative_To(const std::string& name, const std::string& folder) {
  if (folder.empty()) return name;
  std::error_code ec;
  const fs::path p = fs::absolute(name, ec).lexically_normal();
  const fs::path f = fs::absolute(folder, ec).lexically_normal();
  if (p.parent_path() == f) return p.filename().string();
  return p.string();
}

/// Shows `file` in the built-in editor window until it is closed, or in the external editor
/// of the settings, waiting for it.
void Show_In_Editor(Pelquin_Type& e, const std::string& file) {
  const std::string editor = orvl::Trim_Text(e.State.Settings.Editor);
  if (editor.empty()) {
    kit::Window_Layout layout;
    layout.Title = Editor_Window_Title;
    if (!kit::Show_File_Until_Closed(file, layout)) kit::Error_Message(kit::Kit_Error_Text());
    return;
  }
  std::vector<std::string> words;
  if (!kit::Split_Command(editor, words) || words.empty()) words = {editor};
  words.push_back(file);
  kit::Run_Request request;
  request.Arguments = words;
  request.Wait = true;
  const kit::Run_Result r = kit::Run_Program(request);
  if (!r.Started) kit::Error_Message(r.Message);
}

}  // namespace

std::string Code_File(const std::string& code, const std::string& ext) {
  const std::string c = orvl::Trim_Text(code);
  if (c.empty()) return "";
  const std::string exact = c + "." + ext;
  if (kit::File_Attributes(exact).Exists) return exact;
  const std::vector<std::string> names = kit::List_Names(c + "*." + ext);
  if (names.empty()) return "";
  const fs::path folder = fs::path(c).parent_path();
  return (folder / names.front()).string();
}

std::vector<std::string> Refinement_Arguments(const std::string& command, const std::string& run_code,
                                              const std::string& data_name, const std::string& folder) {
  std::vector<std::string> words;
  if (!kit::Split_Command(orvl::Trim_Text(command), words) || words.empty()) words = {orvl::Trim_Text(command)};
  words.front() = kit::Program_Beside_Self(words.front());
  words.push_back(Relative_To(orvl::Trim_Text(run_code), folder));
  if (!orvl::Trim_Text(data_name).empty()) words.push_back(Relative_To(orvl::Trim_Text(data_name), folder));
  return words;
}

void Run_Refinement(Pelquin_Type& e) {
  if (!Saved_For_Run(e)) return;
  std::string run_code = orvl::Trim_Text(e.State.Code);
  if (run_code.empty()) {
    kit::File_Request request;
    request.Mode = kit::File_Mode::Open;
    request.Title = "Kestrane Files (PCR)";
    request.Filter = "Kestrane Input File|*.pcr|";
    request.Name = Selector_Folder(e);
    request.Change_Folder = true;
    const std::vector<std::string> chosen = kit::Ask_File(request);
    if (chosen.empty()) return;
    run_code = Code_Of_Path(chosen.front());
  }
  std::string data_name;
  if (e.Run->Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT && !orvl::Trim_Text(e.State.Code).empty()) {
    const std::string code = orvl::Trim_Text(e.State.Code);
    bool present = false;
    for (const char* ext : {".dat", ".int", ".csv"}) present = present || kit::File_Attributes(code + ext).Exists;
    const std::int32_t job = static_cast<std::int32_t>(e.Run->Model.Pattern_Data_Set(1).Items.Job);
    if (!present && std::abs(job) <= 1) {
      kit::File_Request request;
      request.Mode = kit::File_Mode::Open;
      request.Title = "Kestrane Files (DAT, INT, etc)";
      request.Filter = "Kestrane Data File|*.dat;*.int;*.csv|";
      request.Name = Model_Data_File(e);
      const std::vector<std::string> chosen = kit::Ask_File(request);
      // Without a data file the run cannot start: Cancel runs nothing.
      if (chosen.empty()) return;
      data_name = Code_Of_Path(chosen.front());
    }
  }
  std::error_code ec;
  const std::string folder = fs::absolute(run_code, ec).parent_path().string();
  kit::Run_Request request;
  request.Arguments = Refinement_Arguments(e.State.Settings.Kestrane, run_code, data_name, folder);
  request.Wait = true;
  request.Folder = folder;
  request.Keep_Output = true;
  const kit::Run_Result r = kit::Run_Program(request);
  if (!r.Started) {
    kit::Error_Message(r.Message);
    return;
  }
  if (r.Exit_Status == ks::Model_Not_Saved_Status) {
    // The run's END line says why its model went to the .new file (a worse fit, or a control
    // file saved during the run); a program that does not write one gets the usual reason.
    std::string why = Model_Not_Saved_Line(r.Output);
    if (why.empty())
      why = "The fit got worse: the control file " + run_code + ".pcr was not changed; the refined model is in " + run_code + ".new";
    kit::Warning_Message(why);
  } else if (r.Exit_Status != 0) {
    // The box says why: the message the run ended on, as the listing has it.
    const std::string said = kit::Child_Reason(r);
    kit::Error_Message(r.Message + (said.empty() ? "" : ":\n" + said));
  }
  // A save after a reload declined says that the file it would replace is the refined one.
  e.State.PCR_RUN_STAMP = kit::Stamp_Of_Model_File(run_code + ".pcr");
  if (const std::string unread = kit::Unstamped_File_Text(e.State.PCR_RUN_STAMP); !unread.empty())
    kit::Error_Message(run_code + ".pcr could not be read after the run to tell whether the run refined it (" + unread + ")");
  Reload_If_Asked(e, "Re-load PCR File?");
}

void Edit_Unsaved_Pcr(Pelquin_Type& e) {
  // The model shown goes to a folder of its own under the system's temporary folder, never
  // beside the user's files, where a file of that name may be the user's.
  std::error_code ec;
  std::string folder = (fs::temp_directory_path(ec) / "pelquin-XXXXXX").string();
  if (ec || ::mkdtemp(folder.data()) == nullptr) {
    kit::Error_Message("No folder for the unsaved model could be made under " + fs::temp_directory_path(ec).string() +
                       ": " + std::generic_category().message(errno));
    return;
  }
  const std::string file = (fs::path(folder) / Unsaved_Name).string();
  if (Write_Model(e, file)) Show_In_Editor(e, file);
  fs::remove_all(folder, ec);
}

void Edit_Code_File(Pelquin_Type& e, const std::string& ext) {
  const std::string file = Code_File(e.State.Code, ext);
  if (file.empty()) {
    kit::Error_Message("No file " + orvl::Trim_Text(e.State.Code) + "*." + ext + " was found");
    return;
  }
  Show_In_Editor(e, file);
}

void Print_Text_File(Pelquin_Type& e) {
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = "Print Kestrane Files";
  request.Filter = "Kestrane Files|*.pcr;*.out|";
  request.Name = Selector_Folder(e);
  const std::vector<std::string> chosen = kit::Ask_File(request);
  if (chosen.empty()) return;
  if (!kit::Print_Text_File(chosen.front())) kit::Error_Message(kit::Kit_Error_Text());
  else kit::Info_Message(kit::Hardcopy_Message());
}

}  // namespace pelquin
