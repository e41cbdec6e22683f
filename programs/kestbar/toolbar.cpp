// toolbar.cpp
// The toolbar program's life: command line, main window, current file, menus that follow
// the files and the settings, and the message loop.
#include "programs/kestbar/toolbar.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/program_messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/commands.hpp"
#include "programs/kestbar/resources.hpp"
#include "programs/kestbar/settings.hpp"

namespace kb {

namespace {

constexpr const char* Not_Defined = "---- Not Defined ----";

/// The file selector of the current file: its folder becomes the current folder.
std::string Choose_File_For_Toolbar(const std::string& filter) {
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = "Select Kestrane Suite Files";
  request.Filter = filter;
  request.Change_Folder = true;
  const std::vector<std::string> chosen = kit::Ask_File(request);
  return chosen.empty() ? std::string() : orvl::Trim_Text(chosen.front());
}

/// Makes `path` (with a folder) the current file; false when it has no folder.
bool Take_Chosen_File(Kestbar_Type& kb, const std::string& path) {
  const std::size_t sep = Last_Separator(path);
  if (sep == std::string::npos) return false;
  Current_File_Type& f = kb.Current_File;
  f.working_directory = path.substr(0, sep + 1);
  Split_File_Name(f, path.substr(sep + 1));
  f.file_type = orvl::Trim_Text(f.file_type);
  for (char& c : f.file_type)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  Show_Working_Directory(kb);
  kit::Set_Status_Text(kit::Main_Window, 4, f.code);
  kit::Set_Status_Text(kit::Main_Window, 6, f.file_type);
  return true;
}

void Choose_Current_File(Kestbar_Type& kb, const std::string& filter) {
  const std::string chosen = Choose_File_For_Toolbar(filter);
  if (!chosen.empty()) Take_Chosen_File(kb, chosen);
}

/// Why the file named on the command line cannot be the current file, looked at as typed, from
/// the folder where the program started: there is nothing of that name, or it is a folder
/// ("" when it can be, when none is named, and for a folder given as the working folder,
/// "runs/").
std::string Command_Line_File_Refusal(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2 && arguments.size() != 3) return "";
  const std::string name = orvl::Strip_Text(arguments[1]);
  const std::size_t sep = Last_Separator(name);
  if (orvl::Strip_Text(sep == std::string::npos ? name : name.substr(sep + 1)).empty()) return "";
  return orvl::Input_File_Refusal(name);
}

/// No current file in place of one refused; the working folder is the one the program is in
/// when the named file's folder is not there either.
void Forget_Command_Line_File(Kestbar_Type& kb) {
  Current_File_Type& f = kb.Current_File;
  Split_File_Name(f, "");
  if (!kit::Folder_Exists(orvl::Trim_Text(f.working_directory)))
    f.working_directory = kit::Current_Folder() + kb.Toolbar_Settings.separator;
}

}  // namespace

void Split_File_Name(Current_File_Type& f, const std::string& name) {
  f.file_name = orvl::Strip_Text(name);
  const std::size_t dot = f.file_name.rfind('.');
  if (f.file_name.empty()) {
    f.code.clear();
    f.file_type.clear();
  } else if (dot == std::string::npos) {
    f.code = f.file_name;
    f.file_type.clear();
  } else {
    f.code = f.file_name.substr(0, dot);
    f.file_type = f.file_name.substr(dot + 1, File_Type_Width);
  }
}

std::string Shown_Directory(const std::string& folder) {
  const std::string f = orvl::Trim_Text(folder);
  if (f.size() <= 75) return f;
  return f.substr(0, 5) + "..." + f.substr(f.size() - 67);
}

void Show_Working_Directory(const Kestbar_Type& kb) {
  kit::Set_Status_Text(kit::Main_Window, 2, Shown_Directory(kb.Current_File.working_directory));
}

void Read_Command_Line(Kestbar_Type& kb, const std::vector<std::string>& arguments) {
  Current_File_Type& f = kb.Current_File;
  f = Current_File_Type{};
  kb.Data_File.clear();
  const std::size_t count = arguments.empty() ? 0 : arguments.size() - 1;
  std::string name;
  if (count == 1 || count == 2) {
    // A name typed on the command line is a path from the folder where it was typed, as in
    // every program: the working folder of the settings never turns it into another
    // folder's file.
    name = kit::Path_From_Start(orvl::Strip_Text(arguments[1]));
    if (count == 2) kb.Second_Argument = arguments[2];
    const std::size_t sep = Last_Separator(name);
    if (sep != std::string::npos) {
      f.working_directory = name.substr(0, sep + 1);
      name = name.substr(sep + 1);
    }
  }
  if (!f.working_directory.empty())
    kit::Change_Folder(f.working_directory);
  else
    f.working_directory = kit::Current_Folder() + kb.Toolbar_Settings.separator;
  Split_File_Name(f, name);
}

bool Open_Main_Window(Kestbar_Type& kb) {
  kit::Window_Layout layout;
  layout.Title = "Kestrane Suite ToolBar";
  layout.X = 10;
  layout.Y = 10;
  layout.Width = 1064;
  layout.Height = 1;
  layout.Style = kit::Style_Min_Max | kit::Style_Status_Bar;
  if (orvl::Trim_Text(kb.Toolbar_Settings.behaviour) == "onTop") layout.Style |= kit::Style_On_Top;
  layout.Menu = Main_Menu;
  if (!kit::Open_Main_Window(layout)) return false;
  kit::Attach_Toolbar(kit::Main_Window, Main_Toolbar);
  kit::Set_Status_Parts(kit::Main_Window, {1200, 4350, 650, 1400, 410, 560, 425, 1000});
  const Current_File_Type& f = kb.Current_File;
  kit::Set_Status_Text(kit::Main_Window, 1, "Working Directory:");
  Show_Working_Directory(kb);
  kit::Set_Status_Text(kit::Main_Window, 3, "Code File:");
  kit::Set_Status_Text(kit::Main_Window, 4, f.code);
  kit::Set_Status_Text(kit::Main_Window, 5, "Type:");
  kit::Set_Status_Text(kit::Main_Window, 6, f.file_type);
  kit::Set_Status_Text(kit::Main_Window, 7, "Date:");
  kit::Set_Status_Text(kit::Main_Window, 8, kit::Date_Text(kit::Current_Date()));
  return true;
}

void Update_File_Type_Menus(Kestbar_Type&) {
  for (const File_Type_Pattern& p : File_Type_Patterns)
    kit::Grey_Item(p.id, kit::List_Names(p.pattern).empty());
}

void Refresh_Tools_Menu(Kestbar_Type& kb) {
  const Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  // An external program not yet defined stays at hand: chosen, it says where it is defined.
  std::array<std::string, Cmd_Tools.size()> tips;
  for (std::size_t k = 0; k < Cmd_Tools.size(); ++k) {
    const bool used = static_cast<int32_t>(k) < s.tool_count;
    kit::Grey_Item(Cmd_Tools[k], false);
    kit::Rename_Item(Cmd_Tools[k], used ? orvl::Trim_Text(s.tools[k].label) : Not_Defined);
    tips[k] = used ? "Run " + orvl::Trim_Text(s.tools[k].label) : Undefined_Tool_Text(k);
  }
  kit::Grey_Item(Cmd_External_Menu, false);
  std::vector<std::string> tooltips;
  for (const auto& [command, tip] : Toolbar_Buttons()) {
    if (command <= 0) continue;
    const auto tool = std::find(Cmd_Tools.begin(), Cmd_Tools.end(), command);
    tooltips.push_back(tool == Cmd_Tools.end() ? std::string(tip) : tips[static_cast<std::size_t>(tool - Cmd_Tools.begin())]);
  }
  kit::Set_Tooltips(Main_Toolbar, tooltips);
}

std::string Undefined_Tool_Text(std::size_t slot) {
  return "External program " + std::to_string(slot + 1) +
         " is not defined: give its command and label under External Programs in Settings";
}

void Select_Suite_File(Kestbar_Type& kb) {
  Choose_Current_File(kb,
                      "Input Control Files (*.pcr)|*.pcr|Stravel Input Files (*.svl)|*.svl|General Input Files "
                      "(*.qkd)|*.qkd|Cristallographic Information Files (*.cif)|*.cif|Input Tessivar Files "
                      "(*.smb)|*.smb|Fourier Input Files (*.inp)|*.inp|General Output Information (*.out)|*.out|");
}

void Select_File_Of_Type(Kestbar_Type& kb, const std::string& filter) { Choose_Current_File(kb, filter); }

void Clear_Current_File(Kestbar_Type& kb) {
  kb.Current_File.code.clear();
  kb.Current_File.file_type.clear();
  kit::Set_Status_Text(kit::Main_Window, 4, "");
  kit::Set_Status_Text(kit::Main_Window, 6, "");
}

void About_Dialog() {
  if (!kit::Load_Dialog(About_Box)) return;
  kit::Put_Text(About_Version, "Toolbar Kestrane Suite Program (3.00)");
  kit::Put_Text(About_Date, "July-2017");
  kit::Put_Text(About_Credit, "The Kestrane Suite of crystallographic programs");
  kit::Show_Modal(About_Box);
  kit::Unload_Dialog(About_Box);
}

void Toolbar_Main_Loop(Kestbar_Type& kb) {
  kb.Exit_Request = false;
  Update_File_Type_Menus(kb);
  Refresh_Tools_Menu(kb);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Command) {
      Toolbar_Command(kb, m.Value);
      if (kb.Exit_Request) return;
    } else if (m.Kind == kit::Message_Kind::Close_Request) {
      if (m.Window != kit::Main_Window) {
        // The editor, or the text window of a console program's output.
        if (m.Window == kb.Editor_Window) kb.Editor_Window = -1;
        kit::Close_Window(m.Window);
        continue;
      }
      if (kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question,
                           "Do you really want to quit the Kestrane Suite toolbar ?", "Exit") == kit::Box_Answer::Yes)
        return;
    }
  }
}

int Kestbar_Main(Kestbar_Type& kb, const std::vector<std::string>& arguments) {
  // Before the settings move to the last working folder.
  const std::string refused = Command_Line_File_Refusal(arguments);
  Read_Toolbar_Settings(kb);
  Read_Command_Line(kb, arguments);
  if (!refused.empty()) Forget_Command_Line_File(kb);
  if (!Open_Main_Window(kb)) return 1;
  if (!refused.empty()) kit::Error_Message(refused);
  Toolbar_Main_Loop(kb);
  Write_Toolbar_Settings(kb, "");
  kit::Close_Window(kit::Main_Window);
  return 0;
}

}  // namespace kb
