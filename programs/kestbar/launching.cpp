// launching.cpp
// Argument lists of the programs the toolbar starts, its text editor and its documents.
#include "programs/kestbar/launching.hpp"

#include <iostream>

#include <unistd.h>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/kestbar/resources.hpp"
#include "kit/program_messages.hpp"

namespace kb {

namespace {

void Append(std::vector<std::string>& words, const std::vector<std::string>& more) {
  for (const std::string& a : more)
    if (!orvl::Strip_Text(a).empty()) words.push_back(orvl::Strip_Text(a));
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::vector<std::string> Program_Words(const std::string& program) {
  const std::string text = orvl::Strip_Text(program);
  if (text.empty()) return {};
  if (text.find('"') == std::string::npos) return {text};
  std::vector<std::string> words;
  if (!kit::Split_Command(text, words)) return {text};
  return words;
}

std::vector<std::string> Command_Words(const std::string& command) {
  std::vector<std::string> words;
  if (!kit::Split_Command(orvl::Strip_Text(command), words)) words.clear();
  return words;
}

std::string Suite_Program(const Toolbar_Settings_Type& s, const std::string& name) {
  const std::string found = kit::Program_Beside_Self(name);
  if (found != name) return found;
  const std::string install = orvl::Trim_Text(s.install_dir);
  if (!install.empty() && name.find('/') == std::string::npos) {
    const std::string in_install = install + name;
    if (File_Exists(in_install) && ::access(in_install.c_str(), X_OK) == 0) return in_install;
  }
  return name;
}

std::vector<std::string> Console_Words(const Toolbar_Settings_Type& s, const std::vector<std::string>& program) {
  return kit::Console_Words(Command_Words(s.prefix), program);
}

std::vector<std::string> Launch_Words(const Toolbar_Settings_Type& s, const std::string& program, int32_t flags,
                                      const std::vector<std::string>& arguments, bool console) {
  std::vector<std::string> words = Program_Words(program);
  if (words.empty()) return words;
  words.front() = Suite_Program(s, words.front());
  Append(words, arguments);
  // Waited for, a console program runs without the terminal: its output goes to a window.
  if (console && (flags & Launch_Wait) == 0) return Console_Words(s, words);
  return words;
}

bool Start_Words(const std::vector<std::string>& words, int32_t flags, bool console) {
  if (words.empty()) return false;
  kit::Run_Request request;
  request.Arguments = words;
  request.Wait = (flags & Launch_Wait) != 0;
  request.Hide = (flags & Launch_Hidden) != 0;
  request.Console = console && request.Wait;
  // A program waited for that ends badly is said with the reason it gave.
  request.Keep_Output = request.Wait;
  const kit::Run_Result run = kit::Run_Program(request);
  if (!run.Started || (request.Wait && !run.Message.empty())) {
    const std::string said = kit::Child_Reason(run);
    kit::Error_Message(run.Message + (said.empty() ? "" : ":\n" + said));
    return false;
  }
  return true;
}

void Launch_Program(Kestbar_Type& kb, const std::string& program, int32_t flags,
                    const std::vector<std::string>& arguments, bool console) {
  const std::vector<std::string> words = Launch_Words(kb.Toolbar_Settings, program, flags, arguments, console);
  if (!words.empty()) Start_Words(words, flags, console);
}

void Open_In_Browser(Kestbar_Type& kb, const std::string& target) {
  std::vector<std::string> words = Program_Words(kb.Toolbar_Settings.browser);
  if (words.empty()) return;
  Append(words, {target});
  Start_Words(words, Launch_Return);
}

std::string Choose_File(const std::string& title, const std::string& filter, const std::string& name,
                        bool change_folder) {
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = title;
  request.Filter = filter;
  request.Name = orvl::Trim_Text(name);
  request.Change_Folder = change_folder;
  const std::vector<std::string> chosen = kit::Ask_File(request);
  return chosen.empty() ? std::string() : orvl::Trim_Text(chosen.front());
}

void Serve_Dialog(int32_t dialog, const std::function<bool(int32_t button)>& on_button) {
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Close_Request && kit::Owner_Dialog(m.Window) == dialog) break;
    if (m.Kind != kit::Message_Kind::Push_Button || kit::Owner_Dialog(m.Window) != dialog) continue;
    kit::Select_Dialog(dialog);
    if (on_button(m.Value)) break;
  }
  if (kit::Dialog_Loaded(dialog)) kit::Unload_Dialog(dialog);
}

void Run_Script_Dialog(Kestbar_Type& kb) {
  if (!kit::Load_Dialog(Script_Dialog)) return;
  kit::Show_Dialog(Script_Dialog, kit::Show_Mode::Semi_Modeless);
  Serve_Dialog(Script_Dialog, [&kb](int32_t button) {
    if (button == Script_Browse) {
      const std::string chosen =
          Choose_File("Select Script/Program", "Programs/Scripts files|*.exe;*;*.bat|", "", true);
      kit::Select_Dialog(Script_Dialog);
      if (!chosen.empty()) kit::Put_Text(Script_Name, chosen);
      return false;
    }
    if (button == kit::Id_Ok) {
      Start_Words(Console_Words(kb.Toolbar_Settings, Program_Words(kit::Get_Text(Script_Name))), Launch_Return);
      return true;
    }
    return button == kit::Id_Cancel;
  });
}

std::vector<std::string> Editor_Words(const std::string& editor, const std::string& file) {
  const std::string e = orvl::Strip_Text(editor);
  std::vector<std::string> words;
  const std::size_t option = e.find(" -");
  if (e.find_first_of("'\"") != std::string::npos || option == std::string::npos) {
    words = Program_Words(e);
  } else {
    // The program is what stands before its first option; the options are words.
    words.push_back(orvl::Trim_Text(e.substr(0, option)));
    std::vector<std::string> options;
    if (kit::Split_Command(e.substr(option), options)) words.insert(words.end(), options.begin(), options.end());
  }
  Append(words, {file});
  return words;
}

void Edit_Text_File(Kestbar_Type& kb, const std::string& file) {
  const std::string name = orvl::Strip_Text(file);
  if (!orvl::Strip_Text(kb.Toolbar_Settings.editor).empty()) {
    const std::vector<std::string> words = Editor_Words(kb.Toolbar_Settings.editor, name);
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    std::cout << "Prog_Editor: " << line << std::endl;
    Start_Words(words, Launch_Return);
    return;
  }
  if (kb.Editor_Window >= 0 && kit::Window_Exists(kb.Editor_Window)) return;
  const int32_t window = kit::Open_Editor(name);
  if (window < 0) {
    kit::Error_Message(kit::Kit_Error_Text());
    kb.Editor_Window = -1;
    return;
  }
  kit::Set_Window_Title(window, "Kestrane Suite Editor");
  kb.Editor_Window = window;
}

void Open_Document(const std::string& document) {
  if (!kit::Open_Document(orvl::Trim_Text(document))) kit::Error_Message(kit::Kit_Error_Text());
}

void Help_Display(Kestbar_Type& kb, const std::string& file) {
  const std::string name = orvl::Trim_Text(file);
  const std::string viewer = orvl::Strip_Text(kb.Toolbar_Settings.pdf_viewer);
  if (!viewer.empty() && Lower(name).ends_with(".pdf")) {
    if (!File_Exists(name)) {
      kit::Error_Message("cannot show " + name + ": no such file");
      return;
    }
    std::vector<std::string> words = Program_Words(viewer);
    Append(words, {name});
    Start_Words(words, Launch_Return);
    return;
  }
  if (!kit::Show_Help(name)) kit::Error_Message(kit::Kit_Error_Text());
}

}  // namespace kb
