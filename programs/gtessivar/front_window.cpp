// front_window.cpp
// The window of gtessivar: start-up, the message loop with its commands, dialog 101 into
// and out of the state with its checks, the .smb file on disk, running tessivar and the
// editor window on its outputs, help.
#include <filesystem>
#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/path_names.hpp"
#include "programs/gtessivar/gtessivar.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"
#include "library/text/text_lines.hpp"

namespace gtessivar {
namespace {

namespace fs = std::filesystem;

const std::string Filter = "Tessivar Input File|*.smb|";
const std::string Window_Title = "Tessivar Gui Interface";
constexpr int32_t Shown_Atom_Rows = 3;

std::string Cut(const std::string& text, std::size_t n) { return orvl::Trim_Text(text.substr(0, std::min(text.size(), n))); }

void Atom_Row_Labels(int32_t n) {
  for (int32_t i = 1; i <= n; ++i) kit::Set_Row_Label(Id_Atoms, i, "Atom #" + std::to_string(i));
}

/// Grid 1013 with `n` rows, enabled, or 3 rows disabled when there are none.
void Set_Atom_Rows(int32_t n) {
  if (n <= 0) {
    kit::Set_Grid_Rows(Id_Atoms, Shown_Atom_Rows);
    Atom_Row_Labels(Shown_Atom_Rows);
    kit::Set_Field_State(Id_Atoms, kit::Field_State::Disabled);
    return;
  }
  if (kit::Get_Field_State(Id_Atoms) == kit::Field_State::Disabled)
    kit::Set_Field_State(Id_Atoms, kit::Field_State::Enabled);
  kit::Set_Grid_Rows(Id_Atoms, n);
  Atom_Row_Labels(n);
}

void Open_Main_Window(Gui_State_Type& s) {
  kit::Window_Layout layout;
  layout.Title = Window_Title;
  layout.X = 15;
  layout.Y = 15;
  layout.Menu = Menu_Main;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  kit::Open_Main_Window(layout);
  if (!kit::Attach_Toolbar(kit::Main_Window, Toolbar_Main)) kit::Error_Message(kit::Kit_Error_Text());
  kit::Set_Status_Parts(kit::Main_Window, {6000, 3000, 3000});
  kit::Load_Dialog(Dialog_Input);
  kit::Set_Window_Content(kit::Main_Window, Dialog_Input);
  kit::Set_Range(Id_N_Atoms, 0, Max_Atoms);
  s.Install_Dir = kit::Environment_Variable("KESTRANE");
}

}  // namespace

void Clear_Input_Data(Gui_State_Type& s) {
  s.Input_Error = false;
  s.File_Code_Path.clear();
  s.Model_File_Stamp = {};
  s.File_Code.clear();
  s.Working_Dir.clear();
  Gui_Input_Type& in = s.Input;
  in.Title.clear();
  in.Group_Text.clear();
  in.BZ_Label = "  ";
  in.Kvec = {0, 0, 0};
  in.Polar = 1;
  in.Atoms_In_Cell = 0;
  in.Atoms.clear();
  s.Read_Lines.clear();
  s.Read_Input = Gui_Input_Type{};
}

void Fill_Dialog(Gui_State_Type& s) {
  const Gui_Input_Type& in = s.Input;
  kit::Select_Dialog(Dialog_Input);
  kit::Put_Text(Id_Code, orvl::Trim_Text(s.File_Code));
  s.Working_Dir = kit::Current_Folder();
  kit::Put_Text(Id_Working_Dir, s.Working_Dir);
  kit::Put_Text(Id_Title, orvl::Trim_Text(in.Title));
  kit::Put_Text(Id_Group, orvl::Trim_Text(in.Group_Text));
  for (int32_t c = 1; c <= 3; ++c) kit::Put_Cell_Real(Id_Kvec, c, 1, in.Kvec[static_cast<std::size_t>(c - 1)], "F9.5");
  kit::Set_Row_Label(Id_Kvec, 1, "K-Vector");
  kit::Put_Text(Id_BZ_Label, orvl::Trim_Text(in.BZ_Label));
  kit::Put_Radio(in.Polar == 1 ? Id_Polar : Id_Axial);
  kit::Put_Check(Id_Full_PIR, in.Full_PIR == 1);
  kit::Put_Check(Id_Extended_LG, in.Extended_LG == 1);
  kit::Put_Check(Id_Short_Output, in.Short_Output == 1);
  kit::Put_Check(Id_In_Cell, in.Atoms_In_Cell == 1);
  kit::Put_Check(Id_Explicit_Subl, in.Explicit_Sublattices == 1);
  const int32_t n = static_cast<int32_t>(in.Atoms.size());
  kit::Put_Integer(Id_N_Atoms, n);
  Set_Atom_Rows(n);
  for (int32_t i = 1; i <= n; ++i) {
    const Gui_Atom_Type& a = in.Atoms[static_cast<std::size_t>(i - 1)];
    kit::Put_Cell_Text(Id_Atoms, 1, i, a.Label);
    for (int32_t c = 2; c <= 4; ++c) kit::Put_Cell_Real(Id_Atoms, c, i, a.Pos[static_cast<std::size_t>(c - 2)], "F9.5");
  }
}

std::vector<std::string> Get_Dialog_Input(Gui_Input_Type& in) {
  std::vector<std::string> problems;
  kit::Select_Dialog(Dialog_Input);
  in.Title = Cut(kit::Get_Text(Id_Title), 80);
  in.Group_Text = Cut(kit::Get_Text(Id_Group), 80);
  if (kit::Kit_Error()) problems.push_back("Space Group isn't defined");
  bool k_ok = true;
  for (int32_t c = 1; c <= 3; ++c) {
    double v = 0;
    if (kit::Get_Cell_Real(Id_Kvec, c, 1, v)) in.Kvec[static_cast<std::size_t>(c - 1)] = static_cast<float>(v);
    else k_ok = false;
  }
  if (!k_ok) problems.push_back("K-Vector isn't defined");
  in.BZ_Label = orvl::Pad_Text(orvl::Strip_Text(kit::Get_Text(Id_BZ_Label)), 2).substr(0, 2);
  if (kit::Kit_Error()) problems.push_back("Brillouin zone isn't defined");
  in.Polar = kit::Get_Radio(Id_Polar) == Id_Polar ? 1 : 0;
  in.Full_PIR = kit::Get_Check(Id_Full_PIR) ? 1 : 0;
  in.Extended_LG = kit::Get_Check(Id_Extended_LG) ? 1 : 0;
  in.Short_Output = kit::Get_Check(Id_Short_Output) ? 1 : 0;
  in.Atoms_In_Cell = kit::Get_Check(Id_In_Cell) ? 1 : 0;
  in.Explicit_Sublattices = kit::Get_Check(Id_Explicit_Subl) ? 1 : 0;
  int32_t n = 0;
  if (!kit::Get_Integer(Id_N_Atoms, n)) n = 0;
  // The grid shows no species: a row whose label is still the one read from a file keeps
  // the species of its ATOM line.
  const std::vector<Gui_Atom_Type> before = std::move(in.Atoms);
  in.Atoms.assign(static_cast<std::size_t>(std::max(n, 0)), Gui_Atom_Type{});
  bool atoms_ok = true;
  for (int32_t i = 1; i <= n; ++i) {
    const std::size_t row = static_cast<std::size_t>(i - 1);
    Gui_Atom_Type& a = in.Atoms[row];
    a.Label = orvl::Strip_Text(Cut(kit::Get_Cell_Text(Id_Atoms, 1, i), Sublattice_Label_Length));
    if (kit::Kit_Error() || a.Label.empty()) atoms_ok = false;
    if (row < before.size() && before[row].Label == a.Label) a.Species = before[row].Species;
    for (int32_t c = 2; c <= 4; ++c) {
      double v = 0;
      if (kit::Get_Cell_Real(Id_Atoms, c, i, v)) a.Pos[static_cast<std::size_t>(c - 2)] = static_cast<float>(v);
      else atoms_ok = false;
    }
  }
  if (!atoms_ok) problems.push_back("Maybe some cells on Atoms informations aren't defined");
  else
    for (const std::string& p : Input_Problems(in)) problems.push_back(p);
  return problems;
}

void Validate_Dialog(Gui_State_Type& s) {
  s.Input_Error = false;
  const auto problem = [&](const std::string& text) {
    kit::Error_Message(text);
    s.Input_Error = true;
  };
  kit::Select_Dialog(Dialog_Input);
  // The code and the folder are kept whole, whatever their length: a path cut short names
  // another folder, or none.
  s.File_Code = orvl::Strip_Text(kit::Get_Text(Id_Code));
  if (kit::Kit_Error() || s.File_Code.empty()) problem("Codefil isn't defined, please enter a code for files!");
  s.Working_Dir = orvl::Strip_Text(kit::Get_Text(Id_Working_Dir));
  if (std::string reason; !s.Working_Dir.empty() && !kit::Change_Folder(s.Working_Dir, reason))
    problem("The working directory " + s.Working_Dir + " cannot be entered (" + reason + ")");
  for (const std::string& p : Get_Dialog_Input(s.Input)) problem(p);
}

namespace {

/// The folder of the .smb file `name` becomes the working folder, which the dialog shows:
/// the Save, the Run and Exit's save that follow write there, into the file shown, whatever
/// folder the program started in or was in before. The code path becomes the file's whole
/// path without its extension; the code, one that names no folder, is the file's name in it.
void Work_In_Folder_Of(Gui_State_Type& s, const std::string& name) {
  std::error_code ec;
  const fs::path file = fs::absolute(name, ec).lexically_normal();
  if (ec) return;
  s.File_Code_Path = (file.parent_path() / orvl::Strip_Text(orvl::Split_Path(s.File_Code_Path).name)).string();
  if (!kit::Change_Folder(file.parent_path().string())) s.File_Code = s.File_Code_Path;
}

}  // namespace

Smb_Reading Read_Smb_File(Gui_State_Type& s) {
  const std::string code = orvl::Strip_Text(s.File_Code_Path);
  if (code.empty()) return Smb_Reading::No_Code;
  const std::string name = code + ".smb";
  std::error_code ec;
  // Stamped before it is read: a save in between makes the stamp older than what was read,
  // which asks once too often, never too few times.
  const kit::Model_File_Stamp_Type seen = kit::Stamp_Of_Model_File(name);
  orvl::Input_File_Stream in(name);
  const std::string not_there = "File not exists: " + name;
  std::string refused = orvl::Input_File_Refusal(name, not_there);
  // A file that is there but could not be read is named with the reason, and so is one that
  // could not be looked at to tell later whether it changed.
  if (refused.empty() && !in) refused = in.Fault();
  if (refused.empty()) refused = kit::Unstamped_File_Text(seen);
  if (!refused.empty()) {
    kit::Error_Message(refused);
    return Smb_Reading::Missing;
  }
  std::vector<std::string> lines;
  for (std::string l; orvl::Get_Text_Line(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  std::string message = orvl::Nul_Byte_Refusal(lines, orvl::Shown_File_Name(name));
  if (!message.empty() || !Read_Smb_Lines(lines, orvl::Shown_File_Name(name), s.Input, message)) {
    // What the dialog would show is not what the file holds: the file is not taken, and
    // the dialog keeps what it showed.
    kit::Error_Message(kit::Console_Message_Text(message));
    s.Refused_Files.push_back(fs::absolute(name, ec).lexically_normal().string());
    return Smb_Reading::Refused;
  }
  s.Model_File_Stamp = seen;
  Work_In_Folder_Of(s, name);
  Fill_Dialog(s);
  // What the dialog shows of the file, read back as a later validation reads it: the values
  // the user leaves as they are keep their lines of the file.
  s.Read_Lines = std::move(lines);
  s.Read_Input = s.Input;
  (void)Get_Dialog_Input(s.Read_Input);
  Note_Dialog_Saved(s);
  return Smb_Reading::Read;
}

void Open_Smb_File(Gui_State_Type& s) {
  // No file chosen, a missing one or one refused: the dialog goes on showing what it showed,
  // and the state (the code and the lines read among it) stays that of the file it came from.
  Gui_State_Type before = s;
  Clear_Input_Data(s);
  Select_Input_File(s);
  if (Read_Smb_File(s) == Smb_Reading::Read) return;
  before.Refused_Files = std::move(s.Refused_Files);
  s = std::move(before);
}

bool Write_Smb_File(Gui_State_Type& s, kit::Written_Name from) {
  const std::string name = orvl::Trim_Text(s.File_Code) + ".smb";
  for (const std::string& refused : s.Refused_Files) {
    std::error_code ec;
    if (!fs::equivalent(name, refused, ec)) continue;
    kit::Error_Message("The file " + name + " was refused when it was read: it is not written over");
    return false;
  }
  if (!kit::May_Write_Model(s.Written, name, from, s.Model_File_Stamp, "input file")) return false;
  std::vector<std::string> screen;
  const std::vector<std::string> lines = Smb_Lines(s, screen);
  for (const std::string& l : screen) std::printf("%s\n", l.c_str());
  // The one rule of the suite's outputs names the file and why it could not be written.
  std::string error;
  if (!orvl::Replace_File(name, lines, error)) {
    kit::Error_Message(error);
    return false;
  }
  s.Model_File_Stamp = kit::Stamp_Of_Written_Model_File(name);
  Note_Dialog_Saved(s);
  return true;
}

void Write_Smb_File_As(Gui_State_Type& s) {
  kit::File_Request r;
  r.Mode = kit::File_Mode::Save;
  r.Title = Window_Title;
  r.Filter = Filter;
  // The model's own file, unchanged on disk, is taken with no replace question.
  const std::vector<std::string> chosen = kit::Ask_Model_File(r, s.Model_File_Stamp);
  std::string code;
  if (!chosen.empty()) Code_From_Chosen_Name(chosen[0], s.Path_Separator, s.File_Code_Path, code);
  if (!orvl::Strip_Text(s.File_Code_Path).empty()) s.File_Code = s.File_Code_Path;
  // The dialog's code is that of the file written: the next Save and Run take it, not the
  // code the dialog showed before.
  kit::Select_Dialog(Dialog_Input);
  kit::Put_Text(Id_Code, orvl::Trim_Text(s.File_Code));
  // The selector asked about the file it gave, not about the .smb file of another name.
  const bool smb = !chosen.empty() && orvl::Path_Extension(chosen[0]) == ".smb";
  const std::string name = orvl::Trim_Text(s.File_Code) + ".smb";
  if (!Write_Smb_File(s, smb ? kit::Written_Name::Chosen : kit::Written_Name::Typed) || chosen.empty()) return;
  // The file saved as is the one the window shows: its folder is the working folder.
  Work_In_Folder_Of(s, name);
  s.Working_Dir = kit::Current_Folder();
  kit::Put_Text(Id_Working_Dir, s.Working_Dir);
}

namespace {

/// What the dialog shows of the file: all but the working folder, which the file does not hold.
std::vector<std::string> Shown_Input() { return kit::Dialog_Contents(Dialog_Input, {Id_Working_Dir}); }

/// Whether the program may end: after the question of a window with unsaved edits, Yes
/// saves them (false when they are not valid or not written), No drops them.
bool May_Close(Gui_State_Type& s) {
  return kit::May_Close_Over_Edits(Unsaved_Edits(s), [&s] {
    Validate_Dialog(s);
    return !s.Input_Error && Write_Smb_File(s);
  });
}

}  // namespace

void Note_Dialog_Saved(Gui_State_Type& s) { s.Saved_Contents = Shown_Input(); }

bool Unsaved_Edits(Gui_State_Type& s) { return Shown_Input() != s.Saved_Contents; }

void Select_Working_Directory(Gui_State_Type& s) {
  const std::optional<std::string> folder = kit::Ask_Folder("Select Working Directory", s.Working_Dir);
  if (!folder) return;
  s.Working_Dir = *folder;
  kit::Select_Dialog(Dialog_Input);
  kit::Put_Text(Id_Working_Dir, s.Working_Dir);
}

void Update_Atom_Rows(Gui_State_Type&) {
  kit::Select_Dialog(Dialog_Input);
  int32_t n = 0;
  if (!kit::Get_Integer(Id_N_Atoms, n)) return;
  Set_Atom_Rows(n);
}

void Select_Input_File(Gui_State_Type& s) {
  kit::File_Request r;
  r.Mode = kit::File_Mode::Open;
  r.Title = Window_Title;
  r.Filter = Filter;
  const std::vector<std::string> chosen = kit::Ask_File(r);
  if (chosen.empty()) return;
  Code_From_Chosen_Name(chosen[0], s.Path_Separator, s.File_Code_Path, s.File_Code);
}

void View_File(Gui_State_Type& s, const std::string& ext) {
  const std::string name = orvl::Trim_Text(s.File_Code) + "." + ext;
  kit::Window_Layout layout;
  layout.Title = "Tessivar Text Editor";
  layout.Width = 700;
  layout.Height = 500;
  if (!kit::Show_File_Until_Closed(name, layout))
    kit::Error_Message("The file " + name + " cannot be shown: " + kit::Kit_Error_Text());
}

void Run_Program(Gui_State_Type& s, const std::string& name) {
  const std::string code = orvl::Strip_Text(s.File_Code).empty() ? orvl::Trim_Text(s.File_Code_Path)
                                                                  : orvl::Trim_Text(s.File_Code);
  kit::Run_Request r;
  r.Arguments = {kit::Program_Beside_Self(name), code};
  r.Wait = true;
  r.Keep_Output = true;
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  const kit::Run_Result result = kit::Run_Program(r);
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  if (result.Started && result.Finished && result.Exit_Status == 0) return;
  // The box says why: the message the program ended on, which names the file and its line.
  const std::string said = kit::Child_Reason(result);
  kit::Error_Message("The run of " + name + " on " + code + " failed: " +
                    (result.Message.empty() ? "exit status " + std::to_string(result.Exit_Status) : result.Message) +
                    (said.empty() ? "" : "\n" + said));
}

void Show_Help(Gui_State_Type& s) {
  const std::string dir = orvl::Trim_Text(s.Install_Dir);
  if (dir.empty()) {
    kit::Info_Message("No help: the variable KESTRANE, which names the folder of the help files, is not set");
    return;
  }
  const std::string sep(1, s.Path_Separator);
  s.Help_File = s.OS_Tag == "WIND" ? dir + sep + "Help" + sep + "tessivar.chm" : dir + sep + "Html" + sep + "tessivar.html";
  std::error_code ec;
  if (!fs::is_regular_file(s.Help_File, ec)) {
    kit::Info_Message("The help file " + s.Help_File + " is missing");
    return;
  }
  if (!kit::Show_Help(s.Help_File)) kit::Error_Message(kit::Kit_Error_Text());
}

void Gtessivar_Main(Gui_State_Type& s) {
  const std::string os = kit::OS_Kind();
  s.OS_Tag = os == "WIND" || os == "LINU" ? os : "MACO";
  s.Path_Separator = kit::Path_Separator();
  if (kit::Argument_Count() >= 1) Code_From_Argument(kit::Argument(1), s.Path_Separator, s.File_Code_Path, s.File_Code);
  Open_Main_Window(s);
  // An argument without an extension names no code; one that names a folder, or nothing,
  // is said so rather than left for an empty form to hide.
  const std::string argument = kit::Argument_Count() >= 1 ? orvl::Strip_Text(kit::Argument(1)) : std::string();
  if (!argument.empty() && orvl::Strip_Text(s.File_Code_Path).empty()) {
    if (const std::string refused = orvl::Input_File_Refusal(argument); !refused.empty()) kit::Error_Message(refused);
  }
  Fill_Dialog(s);
  if (Read_Smb_File(s) == Smb_Reading::Refused) {
    // The code is dropped with the file, so that no Run or Save writes over it.
    Clear_Input_Data(s);
    Fill_Dialog(s);
  }
  Note_Dialog_Saved(s);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  bool done = false;
  while (!done) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    switch (m.Kind) {
      case kit::Message_Kind::Command:
        switch (m.Value) {
          // New and Open ask first when the dialog holds edits not saved; Cancel keeps them.
          case Cmd_New:
            if (!May_Close(s)) break;
            Clear_Input_Data(s);
            Fill_Dialog(s);
            Note_Dialog_Saved(s);
            break;
          case Cmd_Open:
            if (May_Close(s)) Open_Smb_File(s);
            break;
          case Cmd_Save:
            Validate_Dialog(s);
            if (!s.Input_Error) Write_Smb_File(s);
            break;
          case Cmd_Save_As:
            Validate_Dialog(s);
            if (!s.Input_Error) Write_Smb_File_As(s);
            break;
          case Cmd_Run:
            Validate_Dialog(s);
            if (s.Input_Error) break;
            // A run on an older file would show results that are not those of the dialog.
            if (!Write_Smb_File(s)) break;
            Run_Program(s, "tessivar");
            View_File(s, "qnr");
            break;
          case Cmd_Qnr:
          case Cmd_View_Results: View_File(s, "qnr"); break;
          case Cmd_Ks: View_File(s, "ks"); break;
          case Cmd_Edit_Input: View_File(s, "smb"); break;
          case Cmd_Help: Show_Help(s); break;
          case Cmd_Exit:
          case Cmd_File_Exit: done = May_Close(s); break;
          default: break;
        }
        break;
      case kit::Message_Kind::Push_Button:
        if (m.Value == Id_Help_Button) Show_Help(s);
        else Select_Working_Directory(s);
        break;
      case kit::Message_Kind::Field_Changed:
        if (m.Value == Id_N_Atoms) Update_Atom_Rows(s);
        break;
      case kit::Message_Kind::Close_Request:
        if (m.Window == kit::Main_Window) done = May_Close(s);
        break;
      default: break;
    }
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  kit::Close_Window(kit::Main_Window);
}

}  // namespace gtessivar
