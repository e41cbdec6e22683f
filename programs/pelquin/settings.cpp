// settings.cpp
// The settings file pelquin.set: the external text editor, the refinement program that Run
// starts, the browser, the folder last worked in and up to ten user tools, read once at
// start and written once at exit; and the "User Defined" submenu of the tools.
#include <filesystem>
#include <fstream>

#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "kit/program_messages.hpp"
#include "library/text/text_lines.hpp"

namespace pelquin {

namespace {

// Settings name programs and folders: they are kept whole up to the width of a file name,
// so that a long path is never cut into another one.
constexpr std::size_t Setting_Width = 512;
constexpr std::size_t Tool_Text_Width = 20;

std::string Left_Adjusted(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string Cut(const std::string& s, std::size_t width) { return orvl::Trim_Text(s.substr(0, std::min(s.size(), width))); }

/// The value of a line: the rest after its first "=", left-adjusted; the whole line when it
/// has none.
std::string Value_Of(const std::string& line) {
  const auto eq = line.find('=');
  return Cut(Left_Adjusted(eq == std::string::npos ? line : line.substr(eq + 1)), Setting_Width);
}

std::string Default_Kestrane(const Settings_Type& s) { return s.OS_Family == "WIND" ? "wks2k" : "ks2k"; }

}  // namespace

std::string Settings_File_Path(const Settings_Type& s) {
  const std::string sep(1, s.Separator);
  if (s.OS_Family == "WIND") {
    const std::string dir = orvl::Trim_Text(s.Install_Dir);
    return dir.empty() ? "pelquin.set" : dir + sep + "pelquin.set";
  }
  return orvl::Trim_Text(kit::Environment_Variable("HOME")) + sep + ".kst" + sep + "pelquin.set";
}

void Read_Settings_Lines(const std::vector<std::string>& lines, Settings_Type& s) {
  for (const std::string& raw : lines) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Left_Adjusted(line.substr(0, std::min(line.size(), Setting_Width)));
    if (line.empty() || line[0] == '!') continue;
    const std::string key = line.substr(0, 5);
    if (key == "Edito") {
      s.Editor = Value_Of(line);
    } else if (key == "Kestr") {
      s.Kestrane = Value_Of(line);
    } else if (key == "Brows") {
      s.Browser = Value_Of(line);
    } else if (key == "LastD") {
      s.LastDirectory = Value_Of(line);
    } else if (key == "Tools") {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      // An eleventh tool ends the reading: what follows it is not read.
      if (static_cast<std::int32_t>(s.Tools.size()) >= Max_User_Tools) break;
      const std::string value = line.substr(eq + 1);
      User_Tool_Type tool;
      const auto text = value.find("Text=");
      if (text == std::string::npos) {
        tool.Command_Line = Cut(Left_Adjusted(value), Setting_Width);
        tool.Text = Cut(tool.Command_Line, Tool_Text_Width);
      } else {
        tool.Command_Line = Cut(Left_Adjusted(value.substr(0, text)), Setting_Width);
        tool.Text = Cut(Left_Adjusted(value.substr(text + 5)), Tool_Text_Width);
      }
      s.Tools.push_back(tool);
    }
  }
}

void Read_Settings_File(Pelquin_Type& e) {
  Settings_Type& s = e.State.Settings;
  s = Settings_Type{};
  s.Install_Dir = orvl::Trim_Text(kit::Environment_Variable("KESTRANE"));
  s.OS_Family = kit::OS_Family() == "WIND" ? "WIND" : "UNIX";
  s.Separator = kit::Path_Separator();
  const std::string path = Settings_File_Path(s);
  const kit::File_Attributes_Type a = kit::File_Attributes(path);
  if (!a.Exists) {
    s.Kestrane = Default_Kestrane(s);
  } else {
    orvl::Input_File_Stream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (in && orvl::Get_Text_Line(in, line)) lines.push_back(line);
    if (a.Folder || !in.eof()) {
      // A settings file that cannot be read: said once, and the defaults serve; a file that is
      // there but whose read failed with the reason.
      const std::string reason = orvl::Unread_File_Text(path, "");
      kit::Error_Message("The settings file " + path + " cannot be read: the default settings are used" +
                         (reason.empty() ? std::string() : " (" + reason + ")"));
      s.Kestrane = Default_Kestrane(s);
    } else {
      Read_Settings_Lines(lines, s);
    }
  }
  for (std::size_t i = 0; i < s.Tools.size(); ++i) s.Tools[i].Command = Tool_Command(static_cast<std::int32_t>(i) + 1);
  const std::string sep(1, s.Separator);
  s.Help_Folder = orvl::Trim_Text(s.Install_Dir) + sep + "pelquin_htman" + sep;
}

std::vector<std::string> Settings_Lines(const Settings_Type& s) {
  std::vector<std::string> lines = {"! External ASCII Editor for Pelquin",
                                    "  Editor = " + orvl::Trim_Text(s.Editor),
                                    " ",
                                    "! Executable Kestrane program",
                                    "  Kestrane = " + orvl::Trim_Text(s.Kestrane),
                                    " "};
  if (s.OS_Family == "UNIX") {
    lines.push_back("! Browser for Linux version");
    lines.push_back("  Browser = " + orvl::Trim_Text(s.Browser));
    lines.push_back(" ");
  }
  lines.push_back("! Last Directory Worked");
  lines.push_back("  LastDirectory = " + orvl::Trim_Text(s.LastDirectory));
  lines.push_back(" ");
  lines.push_back("! External Programs");
  for (const User_Tool_Type& t : s.Tools)
    lines.push_back("  Tools Defined = " + orvl::Trim_Text(t.Command_Line) + " Text= " + orvl::Trim_Text(t.Text));
  lines.push_back(" ");
  for (std::string& l : lines) l = orvl::Trim_Text(l).empty() ? std::string(" ") : orvl::Trim_Text(l);
  return lines;
}

void Write_Settings_File(Pelquin_Type& e) {
  Settings_Type& s = e.State.Settings;
  const std::string path = Settings_File_Path(s);
  // The file is written as the program ends: one that cannot be written (HOME read-only, or
  // no folder, a full disk) is said in a box with its reason, and the program ends as it
  // would, its settings not kept.
  if (s.OS_Family == "UNIX") {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      kit::Error_Message("Error writing file: " + path + " (its folder " + folder.string() + " cannot be made: " +
                         ec.message() + "): the settings are not kept");
      return;
    }
  }
  if (orvl::Trim_Text(s.Kestrane).empty()) s.Kestrane = "wks2k";
  s.LastDirectory = kit::Current_Folder();
  std::string error;
  if (!orvl::Replace_File(path, Settings_Lines(s), error)) kit::Error_Message(error + ": the settings are not kept");
}

void Build_Tools_Menu(Pelquin_Type& e) {
  const std::vector<User_Tool_Type>& tools = e.State.Settings.Tools;
  if (tools.empty()) {
    // The popup holds only its placeholder, greyed.
    if (kit::Item_Exists(Cmd_First_Tool)) kit::Grey_Item(Cmd_First_Tool, true);
    return;
  }
  kit::Rename_Item(Cmd_First_Tool, tools.front().Text);
  for (std::size_t i = 1; i < tools.size(); ++i)
    kit::Add_Menu_Item(kit::Main_Window, Cmd_First_Tool, tools[i].Command, tools[i].Text);
}

}  // namespace pelquin
