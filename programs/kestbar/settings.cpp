// settings.cpp
// The toolbar's settings and their file qtk.set: keys recognised by the first five
// characters of a left-adjusted line, "!" beginning a comment.
#include "programs/kestbar/settings.hpp"

#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/processes.hpp"
#include "kit/system.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "programs/kestbar/launching.hpp"
#include "programs/kestbar/resources.hpp"
#include "programs/kestbar/toolbar.hpp"
#include "kit/program_messages.hpp"
#include "library/text/text_lines.hpp"

namespace kb {

namespace {

// Fills the toolbar's settings in layers: defaults chosen by system code come first, then the
// lines of the settings file overwrite them one at a time, and the dialog can change the result
// while the program runs. The tables Flags and Texts drive both the reader and the writer, so a
// row added there is read and written without further code. The shared state is
// kb.Toolbar_Settings. The defaults must be set before reading, because they also fix the path of
// the file. Saving turns the settings back into lines that the reader recognises.
constexpr std::size_t Settings_Line_Width = 250;

/// The flags in the order of the file, with their key lines.
struct Flag_Row {
  // A member pointer, so one loop can read, write or show each flag as s.*f.flag.
  bool Toolbar_Settings_Type::*flag;
  const char* key;   // the five characters that set it
  const char* line;  // as the writer writes it
  int32_t field;     // its check box in dialog 108
};
// Each key must equal the first five characters of its own line, or a flag that was written would
// not be recognised when read back.
constexpr Flag_Row Flags[] = {
    {&Toolbar_Settings_Type::r_fourier, "r_fou", "r_fourier     !Run Fourier after Kestrane", Set_Fourier},
    {&Toolbar_Settings_Type::r_vtl, "r_vtl", "r_vtl         !Run Vantorel after Kestrane", Set_Vtl},
    {&Toolbar_Settings_Type::r_win, "r_win", "r_win         !Run Zorvek after Kestrane", Set_Win},
    {&Toolbar_Settings_Type::r_z2006, "r_z20", "r_z2006       !Run Zorvek -2006 after Kestrane", Set_Z2006},
    {&Toolbar_Settings_Type::r_vesta, "r_ves", "r_vesta       !Run VESTA after Kestrane", Set_Vesta_Run},
    {&Toolbar_Settings_Type::r_ks2k, "r_ks2", "r_ks2k        !Run ks2k (Kestrane console) instead of wks2k", Set_Ks2k},
};

/// The text settings with their keys: written under `name`, read by its first five
/// characters; `keep_blank` false: a blank value leaves the setting as it was.
struct Text_Row {
  // The reader compares only five characters of `name`, so these must differ between rows and also
  // from the flag keys, "LastD" and "Tools". PDFViewer is matched as "PDFVi" and PSViewer as
  // "PSVie".
  std::string Toolbar_Settings_Type::*field;
  const char* comment;
  const char* name;
  bool keep_blank;
};
constexpr Text_Row Texts[] = {
    {&Toolbar_Settings_Type::editor, "! External ASCII Editor for the Toolbar", "Editor", true},
    {&Toolbar_Settings_Type::vesta_program, "! Executable VESTA program", "VESTA", true},
    {&Toolbar_Settings_Type::dysnomia_program, "! Executable Dysnomia program", "Dysnomia", true},
    {&Toolbar_Settings_Type::browser, "! Browser program version", "Browser", false},
    {&Toolbar_Settings_Type::pdf_viewer, "! PDF Viewer program", "PDFViewer", true},
    {&Toolbar_Settings_Type::ps_viewer, "! PS Viewer program version", "PSViewer", true},
    {&Toolbar_Settings_Type::behaviour, "! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "Behaviour",
     false},
    {&Toolbar_Settings_Type::prefix, "! Prefix for launching console programs", "Prefix", false},
};

// Lets a file name be appended directly: "/opt/kst" becomes "/opt/kst/", while a folder already
// ending in either slash is left alone. A blank folder stays blank, so names built on it are
// relative instead of starting at the root.
std::string With_Separator(const std::string& folder, char separator) {
  std::string f = orvl::Strip_Text(folder);
  if (!f.empty() && f.back() != separator && f.back() != '/' && f.back() != '\\') f += separator;
  return f;
}

// Splits "Tools Defined = gedit Text= Edit" at the first '=' (position 14) and at "Text="
// (position 22): " gedit " goes to the command and " Edit" to the label. Without "Text=", the text
// after '=' serves as both.
void Add_Tool(Toolbar_Settings_Type& s, const std::string& line) {
  const std::size_t eq = line.find('=');
  // The test comes before the count is raised, which keeps the index within the three slots.
  // Further tool lines are ignored, and a line without '=' uses no slot.
  if (s.tool_count >= 3 || eq == std::string::npos) return;
  External_Tool_Type& tool = s.tools[static_cast<std::size_t>(s.tool_count++)];
  const std::size_t text = line.find("Text=");
  if (text != std::string::npos && text > eq) {
    tool.command = Setting_Text(line.substr(eq + 1, text - eq - 1), Tool_Command_Width);
    tool.label = Setting_Text(line.substr(text + 5), Tool_Label_Width);
  } else {
    tool.command = Setting_Text(line.substr(eq + 1), Tool_Command_Width);
    tool.label = Setting_Text(line.substr(eq + 1), Tool_Label_Width);
  }
}

}  // namespace

void Set_Default_Settings(Toolbar_Settings_Type& s, const std::string& os_code, char separator,
                          const std::string& kestrane, const std::string& home) {
  // Resets everything, including tools and flags, so nothing survives from earlier settings. The
  // string arguments must not refer to members of `s`, since they are read after this reset.
  s = Toolbar_Settings_Type{};
  s.os_code = os_code;
  s.separator = separator;
  s.install_dir = With_Separator(kestrane, separator);
  s.dim_file = s.install_dir + "kestrane.dim";
  // These two hold for "WIND"; both other branches replace them.
  s.prefix = "cmd /t:0e /c";
  s.keep_prefix = "cmd /t:0e /k";
  // With home "/home/u" and separator '/', this gives "/home/u/.kst/qtk.set".
  const std::string user_file = orvl::Strip_Text(home) + separator + ".kst" + separator + "qtk.set";
  if (os_code == "WIND") {
    s.settings_file = s.install_dir + "qtk.set";
    s.browser = "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe";
    s.terminal_program = "cmd.exe";
    s.file_manager = "explorer.exe";
  } else if (os_code == "LINU") {
    s.settings_file = user_file;
    s.browser = "firefox";
    s.prefix = kit::Default_Terminal;
    s.keep_prefix = "xterm -hold -e";
    s.terminal_program = "xterm";
    s.file_manager = "xdg-open";
  } else {
    // Reached by any code other than "WIND" and "LINU". The terminal program and the file manager
    // keep the values of the reset.
    s.settings_file = user_file;
    s.editor = "open -e";
    s.browser = "open";
    s.prefix = "xterm -geometry 140 -bg white -fg black -e";
    s.keep_prefix = "xterm -hold -e";
  }
  s.help_dir = s.install_dir + (os_code == "WIND" ? "Help" : "Html") + separator;
  s.docs_dir = s.install_dir + "Docs" + separator;
}

void Apply_Settings_Line(Kestbar_Type& kb, const std::string& text) {
  Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  // Leading blanks are removed before the cut, so indentation does not count towards the 250
  // characters.
  const std::string line = orvl::Trim_Text(orvl::Strip_Text(text).substr(0, Settings_Line_Width));
  if (line.empty() || line[0] == '!') return;
  const std::string key = line.substr(0, 5);
  const std::size_t eq = line.find('=');
  // Only the first '=' separates, so a value may itself contain '='. Without one, the whole line
  // is the value.
  const std::string value = orvl::Strip_Text(eq == std::string::npos ? line : line.substr(eq + 1));
  for (const Flag_Row& f : Flags)
    if (key == f.key) {
      // The presence of the key is enough: whatever follows it is ignored, and no line can switch
      // a flag off.
      s.*f.flag = true;
      if (f.flag == &Toolbar_Settings_Type::r_ks2k) s.refinement_program = "ks2k";
      return;
    }
  for (const Text_Row& t : Texts)
    if (key == std::string(t.name).substr(0, 5)) {
      // "Editor =" therefore clears the editor, while "Browser =" keeps the default browser.
      if (t.keep_blank || !value.empty())
        s.*t.field = t.field == &Toolbar_Settings_Type::behaviour ? Setting_Text(value, Behaviour_Width) : value;
      return;
    }
  if (key == "LastD") {
    s.last_directory = value;
    if (value.empty()) return;
    s.last_directory = With_Separator(value, s.separator);
    // The working directory follows only if the folder could be entered; last_directory keeps the
    // name from the file either way.
    if (kit::Change_Folder(s.last_directory)) kb.Current_File.working_directory = s.last_directory;
  } else if (key == "Tools") {
    Add_Tool(s, line);
  }
}

std::vector<std::string> Settings_Lines(const Toolbar_Settings_Type& s) {
  std::vector<std::string> lines{"! Behaviour of programs after running Kestrane from the Toolbar"};
  // Flags that are off are left out, since a line with the key would set them when read.
  for (const Flag_Row& f : Flags)
    if (s.*f.flag) lines.push_back(f.line);
  lines.push_back(" ");
  for (const Text_Row& t : Texts) {
    lines.push_back(t.comment);
    // The two leading blanks are stripped again by Apply_Settings_Line before it takes the key.
    lines.push_back(std::string("  ") + t.name + " = " + orvl::Trim_Text(s.*t.field));
    lines.push_back(" ");
  }
  if (s.tool_count > 0) {
    lines.push_back("! External Programs");
    for (int32_t k = 0; k < s.tool_count && k < 3; ++k) {
      const External_Tool_Type& tool = s.tools[static_cast<std::size_t>(k)];
      lines.push_back("  Tools Defined = " + orvl::Trim_Text(tool.command) + " Text= " + orvl::Trim_Text(tool.label));
    }
    lines.push_back(" ");
  }
  lines.push_back("! Last Working Directory");
  lines.push_back("  LastDirectory = " + orvl::Trim_Text(s.last_directory));
  lines.push_back(" ");
  return lines;
}

void Read_Toolbar_Settings(Kestbar_Type& kb) {
  // Must come first: it sets the settings_file opened below, and settings without a line in the
  // file keep these values.
  Set_Default_Settings(kb.Toolbar_Settings, kit::OS_Kind(), kit::Path_Separator(),
                       kit::Environment_Variable("KESTRANE"), kit::Environment_Variable("HOME"));
  orvl::Input_File_Stream in(kb.Toolbar_Settings.settings_file);
  // A settings file that is there but could not be read: said, and the defaults serve.
  if (!in && orvl::Input_File_Problem(kb.Toolbar_Settings.settings_file).empty())
    kit::Error_Message(in.Fault() + ": the default settings are used");
  for (std::string line; in && orvl::Get_Text_Line(in, line);) {
    // Drops the carriage return left over from a file with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Apply_Settings_Line(kb, line);
  }
}

void Write_Toolbar_Settings(Kestbar_Type& kb, const std::string& how) {
  Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  if (s.os_code != "WIND") {
    const std::string file = s.settings_file;
    const std::size_t sep = Last_Separator(file);
    // The settings folder under home may not exist yet; for "/home/u/.kst/qtk.set" the folder made
    // is "/home/u/.kst".
    if (sep != std::string::npos) kit::Make_Folder(file.substr(0, sep));
  }
  // Taken before Settings_Lines runs, so the file records the folder current at the time of
  // saving.
  s.last_directory = kit::Current_Folder();
  std::string error;
  // A failure is said in a box however the settings are saved (at Exit too): a window's
  // user reads no error stream.
  if (!orvl::Replace_File(s.settings_file, Settings_Lines(s), error)) {
    kit::Error_Message(error);
    return;
  }
  if (how == "dialog_box")
    kit::Info_Message(" Preferences have been saved in " + orvl::Trim_Text(s.settings_file) + " setting file");
}

namespace {

/// The text fields of dialog 108 with their settings and browse buttons.
struct Setting_Field {
  // `field` is the text box and `browse` the button beside it, whose number Settings_Dialog uses
  // to find the row.
  int32_t field;
  int32_t browse;
  const char* title;
  std::string Toolbar_Settings_Type::*setting;
};
const Setting_Field Setting_Fields[] = {
    {Set_Editor, 1040, "Select editor program", &Toolbar_Settings_Type::editor},
    {Set_Browser, 1041, "Select browser program", &Toolbar_Settings_Type::browser},
    {Set_Pdf_Viewer, 1042, "Select PDF viewer program", &Toolbar_Settings_Type::pdf_viewer},
    {Set_Ps_Viewer, 1043, "Select PostScript viewer program", &Toolbar_Settings_Type::ps_viewer},
    {Set_Vesta, 1054, "Select VESTA program", &Toolbar_Settings_Type::vesta_program},
    {Set_Dysnomia, 1038, "Select Dysnomia program", &Toolbar_Settings_Type::dysnomia_program},
};

void Fill_Settings_Dialog(const Toolbar_Settings_Type& s) {
  for (const Setting_Field& f : Setting_Fields) kit::Put_Text(f.field, orvl::Trim_Text(s.*f.setting));
  if (s.os_code == "WIND") kit::Set_Field_State(Set_Pdf_Viewer, kit::Field_State::Disabled);
  for (std::size_t k = 0; k < 3; ++k) {
    kit::Put_Text(Set_Tool_Command[k], orvl::Trim_Text(s.tools[k].command));
    kit::Put_Text(Set_Tool_Label[k], orvl::Trim_Text(s.tools[k].label));
  }
  kit::Put_Text(Set_Prefix, orvl::Trim_Text(s.prefix));
  // Exactly "onTop" ticks the box; any other behaviour shows it unticked.
  kit::Put_Check(Set_On_Top, orvl::Trim_Text(s.behaviour) == "onTop");
  for (const Flag_Row& f : Flags) kit::Put_Check(f.field, s.*f.flag);
}

void Apply_Settings_Dialog(Kestbar_Type& kb) {
  Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  for (const Setting_Field& f : Setting_Fields) s.*f.setting = orvl::Strip_Text(kit::Get_Text(f.field));
  // On Windows this field is disabled when the dialog is filled, so its text is not kept.
  if (s.os_code == "WIND") s.pdf_viewer.clear();
  s.tool_count = 0;
  // Filled rows are packed without gaps: with rows 1 and 3 given, they land in slots 0 and 1 and
  // the count is 2. Starting from a fresh array also empties the slots no longer used.
  std::array<External_Tool_Type, 3> tools;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string command = Setting_Text(kit::Get_Text(Set_Tool_Command[k]), Tool_Command_Width);
    // A row without a command is dropped together with its label.
    if (command.empty()) continue;
    tools[static_cast<std::size_t>(s.tool_count++)] = {Setting_Text(kit::Get_Text(Set_Tool_Label[k]), Tool_Label_Width),
                                                      command};
  }
  s.tools = tools;
  Refresh_Tools_Menu(kb);
  s.prefix = orvl::Strip_Text(kit::Get_Text(Set_Prefix));
  s.behaviour = kit::Get_Check(Set_On_Top) ? "onTop" : "Expose";
  for (const Flag_Row& f : Flags) s.*f.flag = kit::Get_Check(f.field);
  // Set in both directions here, as unticking the box must bring back "wks2k"; the file reader
  // only ever switches to "ks2k".
  s.refinement_program = s.r_ks2k ? "ks2k" : "wks2k";
}

}  // namespace

void Settings_Dialog(Kestbar_Type& kb) {
  Toolbar_Settings_Type& s = kb.Toolbar_Settings;
  if (!kit::Load_Dialog(Settings_Dialog_Id)) return;
  Fill_Settings_Dialog(s);
  kit::Show_Dialog(Settings_Dialog_Id, kit::Show_Mode::Semi_Modeless);
  // The handler returns true to finish with the dialog and false to keep serving it. OK applies
  // the fields without writing the file, whereas Save applies them, writes the file and leaves the
  // dialog open.
  Serve_Dialog(Settings_Dialog_Id, [&](int32_t button) {
    if (button == kit::Id_Cancel) return true;
    if (button == kit::Id_Ok || button == Set_Save) {
      Apply_Settings_Dialog(kb);
      kit::Select_Dialog(Settings_Dialog_Id);
      if (button == kit::Id_Ok) return true;
      Write_Toolbar_Settings(kb, "dialog_box");
      return false;
    }
    // A browse button: the chosen program goes into the setting at once.
    std::string* setting = nullptr;
    int32_t field = 0;
    std::string title;
    for (const Setting_Field& f : Setting_Fields)
      if (button == f.browse) setting = &(s.*f.setting), field = f.field, title = f.title;
    // The tool rows are not in Setting_Fields, so their buttons are looked up separately; k = 0
    // gives the title "Select external program #1".
    for (std::size_t k = 0; k < 3; ++k)
      if (button == Set_Tool_Browse[k])
        setting = &s.tools[k].command, field = Set_Tool_Command[k],
        title = "Select external program #" + std::to_string(k + 1);
    // Buttons that match no row end here, as does the PDF viewer's browse button on Windows, where
    // that field is disabled.
    if (!setting || (field == Set_Pdf_Viewer && s.os_code == "WIND")) return false;
    const std::string chosen = Choose_File(title, "Programs files|*.exe;*|", *setting, false);
    // Put_Text below names a field but no dialog, so this dialog is selected again after the file
    // chooser.
    kit::Select_Dialog(Settings_Dialog_Id);
    // An empty result leaves both the setting and the field as they were.
    if (chosen.empty()) return false;
    *setting = chosen;
    kit::Put_Text(field, chosen);
    return false;
  });
}

}  // namespace kb
