// main_window.cpp
// The editor's start-up (command line, settings, main window, user tools, the control file
// named on the command line), its main window with the picture of the control file and the
// About box, and its one message loop, which dispatches every command and button and
// checks after every message whether the control file was changed on disk.
#include <algorithm>
#include <filesystem>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "kit/program_messages.hpp"

namespace pelquin {

namespace {

constexpr const char* Notice_Line = "Oranvel suite: editor of control files  ";
constexpr const char* Version_Line = "Pelquin (version 2.00)";
constexpr const char* Release_Month = "December 2026";
constexpr const char* Under_Construction = "Sorry! This option is under construction!";

/// What the model code writes on the screen goes nowhere in the editor.
void No_Screen_Line(const ks::Messages_Type&, const std::string&) {}
void No_Line_Read(ks::Messages_Type&, std::string& text) { text.clear(); }

void Select_Main_Dialog() {
  if (kit::Dialog_Loaded(Dialog_Main)) kit::Select_Dialog(Dialog_Main);
}

/// Starts a program by name without waiting for it; one that cannot start is said.
void Start_Program(const std::string& name) {
  kit::Run_Request request;
  request.Arguments = {name};
  const kit::Run_Result r = kit::Run_Program(request);
  if (!r.Started) kit::Error_Message(r.Message);
}

/// The conversions and the template: when the model then holds a pattern and a phase, its
/// commands and buttons are enabled.
void After_Conversion(Pelquin_Type& e) {
  Select_Main_Dialog();
  if (e.Run->Model.NPATTERNS >= 1 && e.Run->Model.NPHASE >= 1) {
    Enable_File_Commands(true);
    Enable_Section_Buttons(true);
    Show_Status_Bar(e);
  }
}

/// The template for simple calculations, after the import `import` when one is given. It puts
/// another model in the window: edits not saved are asked about first, before the import's
/// selector. The model shown is set aside until OK; Cancel, or an import cancelled or refused
/// (which opens no template), gives it back, with the editor's file and commands as they were
/// (the folder last browsed stays).
void Template_Command(Pelquin_Type& e, Import_Outcome (*import)(Pelquin_Type&)) {
  if (!May_Close_Editor(e)) return;
  Editor_State_Type state = e.State;
  // An import's selector makes the chosen file's folder the current one: Cancel goes back to
  // the folder of the model given back, whose code may name its file relative to it.
  const std::string folder = kit::Current_Folder();
  const bool file_commands = !kit::Item_Greyed(Cmd_Save);
  Select_Main_Dialog();
  const bool section_buttons =
      kit::Dialog_Loaded(Dialog_Main) && kit::Get_Field_State(Id_General) == kit::Field_State::Enabled;
  e.Keep_Replaced_Model = true;
  const Import_Outcome imported = import ? import(e) : Import_Outcome::Cancelled;
  const bool stored = (import == nullptr || imported == Import_Outcome::Read) &&
                      SIMPLE_CALCULATION_TEMPLATE(e, imported == Import_Outcome::Read);
  e.Keep_Replaced_Model = false;
  std::unique_ptr<ks::Run_Type> kept = std::move(e.Kept_Run);
  if (stored) {
    After_Conversion(e);
    return;
  }
  if (kept) e.Run = std::move(kept);
  state.Settings.LastDirectory = e.State.Settings.LastDirectory;
  e.State = std::move(state);
  kit::Change_Folder(folder);
  Select_Main_Dialog();
  Enable_File_Commands(file_commands);
  Enable_Section_Buttons(section_buttons);
  Show_Status_Bar(e);
}

/// One menu or toolbar command; false for the commands that end the editor.
bool Menu_Command(Pelquin_Type& e, std::int32_t command) {
  for (const View_Command_Type& v : View_Commands())
    if (v.Command == command) {
      Edit_Code_File(e, v.Ext);
      return true;
    }
  switch (command) {
    case Cmd_Exit:
    case Cmd_File_Exit: return !May_Close_Editor(e);
    case Cmd_New: New_Pcr_File(e); break;
    case Cmd_Open: Select_And_Open_Pcr(e); break;
    case Cmd_Close: Close_Pcr_File(e); break;
    case Cmd_Save: Save_Pcr_File(e); break;
    case Cmd_Save_As: Save_Pcr_File_As(e); break;
    case Cmd_Reload: Reload_Pcr_File(e); break;
    case Cmd_Print: Print_Text_File(e); break;
    case Cmd_Unsaved: Edit_Unsaved_Pcr(e); break;
    case Cmd_Denvarin:
    case Cmd_Moments: kit::Info_Message(Under_Construction); break;
    case Cmd_Tessivar: Start_Program("gtessivar"); break;
    case Cmd_Mirandel: Start_Program("mirandel"); break;
    case Cmd_Run:
      Run_Refinement(e);
      Enable_View_Commands(e);
      break;
    case Cmd_Cif: Template_Command(e, IMPORT_CIF_FILE); break;
    case Cmd_Shelx: Template_Command(e, IMPORT_SHELX_FILE); break;
    case Cmd_Simple_Template: Template_Command(e, nullptr); break;
    case Cmd_Irf_Template:
      IRF_TEMPLATE_DIALOG(e);
      Select_Main_Dialog();
      break;
    case Cmd_Manual: Show_Help_Page(e, "index.htm"); break;
    case Cmd_About:
      Show_About_Box();
      Select_Main_Dialog();
      break;
    default: break;
  }
  return true;
}

void Push_Button(Pelquin_Type& e, std::int32_t button) {
  switch (button) {
    case Id_General: Dialog_General(e); break;
    case Id_Patterns: Dialog_Patterns(e); break;
    case Id_Phases: Dialog_Phases(e); break;
    case Id_Refinement: Dialog_Refinement(e); break;
    case Id_Constraints: Dialog_Constraints(e); break;
    case Id_Restraints: RESTRAINTS_DIALOG(e); break;
    case Id_Output: OUTPUT_OPTIONS_DIALOG(e); break;
    case Id_Help: Show_Help_Page(e, "dialog_main.htm"); return;
    default: return;
  }
  Select_Main_Dialog();
  if (button == Id_Patterns || button == Id_Phases || button == Id_General) Show_Status_Bar(e);
}

/// The user tools whose command is `command`, each started without waiting.
void Run_User_Tools(const Pelquin_Type& e, std::int32_t command) {
  for (const User_Tool_Type& t : e.State.Settings.Tools) {
    if (t.Command != command || orvl::Trim_Text(t.Command_Line).empty()) continue;
    std::vector<std::string> words;
    if (!kit::Split_Command(t.Command_Line, words) || words.empty()) {
      kit::Error_Message("The tool command " + orvl::Trim_Text(t.Command_Line) + " cannot be read");
      continue;
    }
    kit::Run_Request request;
    request.Arguments = words;
    const kit::Run_Result r = kit::Run_Program(request);
    if (!r.Started) kit::Error_Message(r.Message);
  }
}

}  // namespace

void Read_Command_Line(Pelquin_Type& e) {
  e.State.Code.clear();
  if (kit::Argument_Count() < 1) return;
  const std::string buffer = kit::Argument(1);
  const auto sep = buffer.find_last_of(std::string("/\\") + kit::Path_Separator());
  std::string code = orvl::Strip_Text(sep == std::string::npos ? buffer : buffer.substr(sep + 1));
  const auto dot = code.find('.');
  if (dot != std::string::npos) code = code.substr(0, dot);
  // A name that gives no control file is said as typed, with its folder, and the editor
  // stays where it started with no code.
  const std::string typed_file = (sep == std::string::npos ? "" : buffer.substr(0, sep + 1)) + code + ".pcr";
  e.State.Argument_Refusal = orvl::Argument_File_Refusal(orvl::Strip_Text(buffer), typed_file,
                                                         "The required input file wasn't found: " + typed_file);
  if (!e.State.Argument_Refusal.empty()) {
    e.State.Code = code;
    return;
  }
  // A file named in another folder is that folder's file: the editor works there, as when the
  // file is opened. A folder that cannot be entered stays in the code, so that the file is not
  // found there, never taken from the folder where the editor started.
  if (sep != std::string::npos) {
    // Either separator may be typed.
    std::string typed = buffer.substr(0, sep + 1);
    std::replace(typed.begin(), typed.end(), '\\', kit::Path_Separator());
    const std::string folder = kit::Path_From_Start(typed);
    if (!kit::Change_Folder(folder)) code = orvl::Join_Path(folder, code);
  }
  e.State.Code = code;
}

void Open_Main_Window(Pelquin_Type& e) {
  kit::Window_Layout layout;
  layout.Title = "Editor of PCR Files";
  layout.Menu = Menu_Main;
  layout.X = 15;
  layout.Y = 15;
  // Within a screen 1024 pixels wide, frame included.
  layout.Width = 1000;
  layout.Height = 520;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  kit::Open_Main_Window(layout);
  if (!kit::Attach_Toolbar(kit::Main_Window, Toolbar_Main)) kit::Error_Message(kit::Kit_Error_Text());
  kit::Load_Dialog(Dialog_Main);
  kit::Set_Window_Content(kit::Main_Window, Dialog_Main);
  kit::Select_Dialog(Dialog_Main);
  kit::Put_Text(Id_Notice, Notice_Line);
  kit::Set_Status_Parts(kit::Main_Window, {6400, 900, 900, 900, 900});
  Show_Status_Bar(e);
  Show_Default_Picture();
  Show_Code_Picture(e);
}

void Show_Default_Picture() {
  if (!kit::Dialog_Loaded(Dialog_Main)) return;
  const std::int32_t saved = kit::Selected_Dialog();
  kit::Select_Dialog(Dialog_Main);
  kit::Put_Picture(Id_Picture, Default_Picture);
  if (saved != 0 && kit::Dialog_Loaded(saved)) kit::Select_Dialog(saved);
}

void Show_Code_Picture(Pelquin_Type& e, bool report) {
  const std::string code = orvl::Trim_Text(e.State.Code);
  if (code.empty() || !kit::Dialog_Loaded(Dialog_Main)) return;
  std::string picture;
  for (const char* ext : {".png", ".bmp"})
    if (picture.empty() && kit::File_Attributes(code + ext).Exists) picture = code + ext;
  if (picture.empty()) return;
  kit::Select_Window(kit::Main_Window);
  const std::int32_t saved = kit::Selected_Dialog();
  kit::Select_Dialog(Dialog_Main);
  const bool shown = kit::Put_Picture_File(Id_Picture, picture);
  const std::string why = kit::Kit_Error_Text();
  if (saved != 0 && kit::Dialog_Loaded(saved)) kit::Select_Dialog(saved);
  if (!shown && report) kit::Error_Message(why);
}

void Show_About_Box() {
  kit::Load_Dialog(Dialog_About);
  kit::Put_Text(Id_About_Name, Version_Line);
  kit::Put_Text(Id_About_Date, Release_Month);
  kit::Show_Modal(Dialog_About);
  kit::Unload_Dialog(Dialog_About);
}

void Show_Help_Page(Pelquin_Type& e, const std::string& page) {
  const std::string file = orvl::Trim_Text(e.State.Settings.Help_Folder) + page;
  if (!kit::File_Attributes(file).Exists) {
    kit::Error_Message("The help page " + file + " was not found");
    return;
  }
  if (!kit::Show_Help(file)) kit::Error_Message(kit::Kit_Error_Text());
}

void EDITOR_MAIN(Pelquin_Type& e) {
  ks::Screen_Routines_Type screen;
  screen.Write_Line = No_Screen_Line;
  screen.Read_Line = No_Line_Read;
  ks::Set_Screen_Routines(screen);
  Read_Command_Line(e);
  Read_Settings_File(e);
  Open_Main_Window(e);
  Build_Tools_Menu(e);
  Enable_File_Commands(false);
  Enable_Section_Buttons(false);
  Open_Pcr_File(e);
  Select_Main_Dialog();
  kit::Start_Timer(Clock_Timer, 1000);
  kit::Message_Type m;
  for (;;) {
    kit::Wait_Message(m);
    // The clock goes on while the user does nothing; its tick is no action of the user after
    // which the control file is looked at.
    if (m.Kind == kit::Message_Kind::Timer && m.Value == Clock_Timer) {
      Show_Clock(e);
      continue;
    }
    bool go_on = true;
    switch (m.Kind) {
      case kit::Message_Kind::Command:
        go_on = Menu_Command(e, m.Value);
        if (go_on) Run_User_Tools(e, m.Value);
        break;
      case kit::Message_Kind::Push_Button:
        if (kit::Owner_Dialog(m.Window) == Dialog_Main) Push_Button(e, m.Value);
        break;
      case kit::Message_Kind::Expose:
      case kit::Message_Kind::Resize:
        Show_Status_Bar(e);
        Show_Code_Picture(e);
        Select_Main_Dialog();
        break;
      case kit::Message_Kind::Close_Request: go_on = m.Window != kit::Main_Window || !May_Close_Editor(e); break;
      default: break;
    }
    if (!go_on) break;
    Check_Pcr_Changed(e);
  }
  kit::Stop_Timer(Clock_Timer);
  Write_Settings_File(e);
  kit::Close_Window(kit::Main_Window);
}

}  // namespace pelquin
