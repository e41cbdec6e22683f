// front_window.cpp
// The main window of wsorvane: start-up, the message loop with its commands (New, Open,
// Save, Print, Run, the views, the manual and About), the status bar, running sorvane and
// the text view of its files.
#include <filesystem>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/wsorvane/wsorvane.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace wsorvane {
namespace {

namespace fs = std::filesystem;

const std::string Red_Filter = "Sorvane Input Files (*.red) |*.red|";
const std::string Window_Title = "GUI Sorvane Program";

void Grey_Save_Print_Run(bool greyed) {
  kit::Grey_Item(Cmd_Save, greyed);
  kit::Grey_Item(Cmd_Print, greyed);
  kit::Grey_Item(Cmd_Run, greyed);
}

void Show_Names(const Front_State_Type& s) {
  kit::Set_Status_Text(kit::Main_Window, 2, orvl::Trim_Text(s.Work_Directory));
  kit::Set_Status_Text(kit::Main_Window, 4, orvl::Trim_Text(s.Code));
}

void Open_Main_Window(Front_State_Type& s) {
  kit::Window_Layout layout;
  layout.Title = Window_Title;
  layout.Menu = Menu_Main;
  layout.Width = 1180;
  layout.Height = 760;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  kit::Open_Main_Window(layout);
  if (!kit::Attach_Toolbar(kit::Main_Window, Toolbar_Main)) kit::Error_Message(kit::Kit_Error_Text());
  kit::Load_Dialog(Dialog_Form);
  kit::Set_Window_Content(kit::Main_Window, Dialog_Form);
  kit::Set_Range(Id_N_Domains, 0, Max_Twin_Domains);
  kit::Put_Option(Id_Format, 1);
  kit::Put_Option(Id_Twin_Type, 1);
  kit::Put_Integer(Id_N_Domains, 0);
  kit::Set_Status_Parts(kit::Main_Window, {1000, 5500, 650, 1400, 420, 1000});
  kit::Set_Status_Text(kit::Main_Window, 1, "Work Directory:");
  kit::Set_Status_Text(kit::Main_Window, 3, "Code File:");
  kit::Set_Status_Text(kit::Main_Window, 5, "Date:");
  kit::Set_Status_Text(kit::Main_Window, 6, kit::Date_Text(kit::Current_Date()));
  Show_Names(s);
  s.Installation_Directory = orvl::Trim_Text(kit::Environment_Variable("KESTRANE"));
}

/// The file dialog for a .red file; blank when cancelled. Saving, the model's own file as it
/// was read or written (`seen`) is replaced with no question.
std::string Ask_Red_File(kit::File_Mode mode, const std::string& title, const std::string& name,
                         const kit::Model_File_Stamp_Type& seen = {}) {
  kit::File_Request r;
  r.Mode = mode;
  r.Title = title;
  r.Filter = Red_Filter;
  r.Name = name;
  const std::vector<std::string> chosen = kit::Ask_Model_File(r, seen);
  return chosen.empty() ? std::string() : chosen[0];
}

/// The form as it stands taken as saved.
void Note_Form_Saved(Front_State_Type& s) { s.Saved_Contents = kit::Dialog_Contents(Dialog_Form); }

/// Save; false when the instructions were not written (refused, cancelled or failed).
bool Save_Command(Front_State_Type& s) {
  Get_Instructions_From_Form(s);
  if (s.Front_Status != Status_Ready) return false;
  const std::string proposed =
      orvl::Strip_Text(s.Code).empty() ? orvl::Trim_Text(s.Instruction_File) : orvl::Trim_Text(s.Code) + ".red";
  const std::string chosen = Ask_Red_File(kit::File_Mode::Save, "Save Sorvane Files", proposed, s.Model_File_Stamp);
  if (chosen.empty()) return false;
  // A save that fails leaves the model its own file, its code and its folder.
  const std::string code = s.Code, file = s.Instruction_File, folder = s.Work_Directory, current = kit::Current_Folder();
  Take_File_Name(s, chosen);
  Write_Red_File(s);
  if (s.Front_Status != Status_Ready) {
    s.Code = code;
    s.Instruction_File = file;
    s.Work_Directory = folder;
    kit::Change_Folder(current);
    return false;
  }
  kit::Change_Folder(s.Work_Directory);
  Show_Names(s);
  s.Red_Instructions.Output_Name = orvl::Trim_Text(s.Code);
  // The name saved as is the model's file from now on: the form's code follows it, so that
  // the next Save offers it and Run runs it.
  kit::Select_Dialog(Dialog_Form);
  kit::Put_Text(Id_Code, orvl::Trim_Text(s.Code));
  Note_Form_Saved(s);
  return true;
}

/// Whether the form holds edits that its instruction file does not.
bool Unsaved_Edits(const Front_State_Type& s) { return kit::Dialog_Contents(Dialog_Form) != s.Saved_Contents; }

/// Whether the program may end: after the question of a window with unsaved edits, Yes
/// saves them (false when they are not saved), No drops them.
bool May_Close(Front_State_Type& s) {
  const bool saved = kit::May_Close_Over_Edits(Unsaved_Edits(s), [&s] { return Save_Command(s); });
  // A save refused by a check of the form leaves its status: the program goes on.
  s.Front_Status = Status_Ready;
  return saved;
}

/// Open: after the question of a form with unsaved edits, the file chosen is read into the
/// form; one that is missing or refused is said, and the form and the file it came from stay.
void Open_Command(Front_State_Type& s) {
  if (!May_Close(s)) return;
  const std::string chosen = Ask_Red_File(kit::File_Mode::Open, "Open Sorvane Files", orvl::Trim_Text(s.Work_Directory));
  if (chosen.empty()) return;
  Front_State_Type before = s;
  Reset_Instructions(s);
  // The file is read where it lies, and said with its folder when it is refused: the window
  // stays in its folder with the instructions it showed. Taken, its folder is the working one.
  Take_File_Name(s, chosen);
  Read_Red_File(s);
  if (s.Front_Status == Status_End) {
    s = std::move(before);
    s.Front_Status = Status_Ready;
    return;
  }
  kit::Change_Folder(s.Work_Directory);
  Show_Names(s);
  Put_Instructions_In_Form(s);
  Note_Form_Saved(s);
  Grey_Save_Print_Run(false);
}

/// Print: the instructions as the form shows them, edits not saved included, in the lines
/// Save would write; the model and its file stay as they are.
void Print_Command(const Front_State_Type& s) {
  Front_State_Type shown = s;
  Get_Instructions_From_Form(shown);
  // A form that its checks refuse has said why.
  if (shown.Front_Status != Status_Ready) return;
  if (!kit::Print_Text_Lines(Red_Lines(shown.Red_Instructions, shown.Code))) {
    kit::Error_Message("The instructions of " + orvl::Trim_Text(shown.Code) + " cannot be printed: " +
                       kit::Kit_Error_Text());
    return;
  }
  kit::Info_Message(kit::Hardcopy_Message());
}

void Manual(Front_State_Type& s) {
  const std::string dir = orvl::Trim_Text(s.Installation_Directory);
  if (dir.empty()) {
    kit::Info_Message("No manual: the variable KESTRANE, which names the folder of the help files, is not set");
    return;
  }
  const std::string sep(1, s.Separator);
  const std::string file = s.System_Tag == "WIND" ? dir + sep + "Help" + sep + "sorvane.chm"
                                                  : dir + sep + "Html" + sep + "sorvane.html";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    kit::Info_Message("The manual " + file + " is missing");
    return;
  }
  if (!kit::Show_Help(file)) kit::Error_Message(kit::Kit_Error_Text());
}

void About() {
  kit::Load_Dialog(Dialog_About);
  kit::Put_Text(Id_Version, "Version: July - 2010");
  kit::Show_Modal(Dialog_About);
  kit::Unload_Dialog(Dialog_About);
  kit::Select_Dialog(Dialog_Form);
}

/// The output name of the record (the base of sorvane's files), the code when it is blank.
std::string Output_Base(const Front_State_Type& s) {
  const std::string out = orvl::Trim_Text(s.Red_Instructions.Output_Name);
  return out.empty() ? orvl::Trim_Text(s.Code) : out;
}

/// Run: sorvane reads the instruction file, so the form shown is saved first with the
/// question when it holds edits (No runs the file as it is on disk).
void Run_Command(Front_State_Type& s) {
  const std::string path = orvl::Strip_Text(s.Instruction_File).empty() ? std::string() : Instruction_Path(s);
  const bool run = kit::May_Run_Model(Unsaved_Edits(s), path, [&s] { return Save_Command(s); }, "Run Sorvane");
  // A save refused by a check of the form leaves its status: the program goes on.
  s.Front_Status = Status_Ready;
  if (run) Run_Sorvane(s);
}

void Command(Front_State_Type& s, int32_t command) {
  switch (command) {
    case Cmd_New:
      if (!May_Close(s)) break;
      Reset_Instructions(s);
      Grey_Save_Print_Run(true);
      Put_Instructions_In_Form(s);
      Note_Form_Saved(s);
      break;
    case Cmd_Open: Open_Command(s); break;
    case Cmd_Save: Save_Command(s); break;
    case Cmd_Print: Print_Command(s); break;
    case Cmd_Exit:
      if (May_Close(s)) s.Front_Status = Status_End;
      break;
    case Cmd_Run: Run_Command(s); break;
    // The toolbar button says it views the final output: the listing.
    case Cmd_View_Final:
    case Cmd_View_Out: Show_Text_File(s, Output_Base(s) + ".out"); break;
    case Cmd_View_Red: Show_Text_File(s, orvl::Trim_Text(s.Code) + ".red"); break;
    case Cmd_View_Int: Show_Text_File(s, Output_Base(s) + ".int"); break;
    case Cmd_View_Rej: Show_Text_File(s, Output_Base(s) + ".rej"); break;
    case Cmd_Manual: Manual(s); break;
    case Cmd_About: About(); break;
    default: break;
  }
}

}  // namespace

std::string Code_Of(const std::string& file_name) {
  const std::string name = orvl::Trim_Text(file_name);
  return orvl::Trim_Text(name.substr(0, name.find('.')));
}

void Take_File_Name(Front_State_Type& s, const std::string& name) {
  const std::string trimmed = orvl::Strip_Text(name);
  // A typed name may use either separator.
  const std::size_t last = trimmed.find_last_of(std::string("/") + s.Separator);
  if (last != std::string::npos) {
    // The folder is kept whole: once it is the current folder, a relative one would name
    // another below it.
    std::error_code ec;
    const fs::path folder = fs::absolute(trimmed.substr(0, last + 1), ec);
    s.Work_Directory = ec ? trimmed.substr(0, last + 1) : folder.lexically_normal().string();
    if (s.Work_Directory.back() != '/' && s.Work_Directory.back() != s.Separator) s.Work_Directory += s.Separator;
    s.Instruction_File = trimmed.substr(last + 1);
  } else if (orvl::Strip_Text(s.Work_Directory).empty()) {
    s.Instruction_File = trimmed;
    s.Work_Directory = s.Start_Directory;
  } else {
    s.Instruction_File = trimmed;
  }
  s.Code = Code_Of(s.Instruction_File);
}

void Show_Text_File(Front_State_Type& s, const std::string& name) {
  const std::string file = orvl::Trim_Text(name);
  const fs::path path = fs::path(orvl::Trim_Text(s.Work_Directory)) / file;
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(path, ec)) {
    kit::Info_Message("The file " + file + " does not exist!");
    return;
  }
  kit::Window_Layout layout;
  layout.Title = "Sorvane Text Editor";
  layout.Width = 760;
  layout.Height = 560;
  // The view alone takes messages: the first close request, from any window, closes it.
  if (!kit::Show_File_Until_Closed(path.string(), layout, kit::View_Ends_On::Any_Close))
    kit::Error_Message("The file " + file + " cannot be shown: " + kit::Kit_Error_Text());
}

void Run_Sorvane(Front_State_Type& s) {
  const std::string code = orvl::Trim_Text(s.Code);
  const std::string file = orvl::Trim_Text(s.Instruction_File);
  if (orvl::Strip_Text(code).empty() || file.empty()) {
    kit::Info_Message("The input file passed to Sorvane program was empty!");
    return;
  }
  // sorvane is given the instruction file itself: its code (the name up to the first ".")
  // would name another file when the name holds more than one ".".
  if (orvl::Lower_Case(orvl::Path_Extension(file)) != ".red") {
    kit::Error_Message("sorvane reads instruction files named *.red: " + file + " is not run (save it as " + code +
                       ".red)");
    return;
  }
  kit::Run_Request r;
  r.Arguments = {kit::Program_Beside_Self("sorvane"), file};
  r.Wait = true;
  r.Folder = orvl::Trim_Text(s.Work_Directory);
  r.Keep_Output = true;
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  const kit::Run_Result result = kit::Run_Program(r);
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  if (!result.Started) {
    kit::Error_Message("The program sorvane could not be started: " + result.Message);
  } else if (result.Finished && result.Exit_Status != 0) {
    // The box says why: the message sorvane ended on, which names the file at fault.
    const std::string said = kit::Child_Reason(result);
    kit::Error_Message("The run of sorvane on " + code + " ended with exit status " + std::to_string(result.Exit_Status) +
                      (!said.empty() ? ":\n" + said : result.Message.empty() ? "" : ": " + result.Message));
  }
  Show_Text_File(s, Output_Base(s) + ".out");
}

int Wsorvane_Main(Front_State_Type& s) {
  s.System_Tag = kit::OS_Kind() == "WIND" ? "WIND" : "UNIX";
  s.Separator = kit::Path_Separator();
  s.Code.clear();
  s.Instruction_File.clear();
  s.Work_Directory.clear();
  s.Start_Directory = kit::Current_Folder();
  if (!s.Start_Directory.empty() && s.Start_Directory.back() != s.Separator) s.Start_Directory += s.Separator;
  // A name that gives no instruction file is said as typed, with its folder, before the
  // program moves to that folder.
  std::string refused;
  if (kit::Argument_Count() >= 1) {
    const std::string typed = orvl::Strip_Text(kit::Argument(1));
    refused = orvl::Input_File_Refusal(typed, "Cannot Found the Input Sorvane File! (" + typed + ")");
    Take_File_Name(s, kit::Argument(1));
  }
  if (orvl::Strip_Text(s.Work_Directory).empty()) s.Work_Directory = s.Start_Directory;
  Open_Main_Window(s);
  if (!refused.empty()) {
    kit::Error_Message(refused);
    kit::Close_Window(kit::Main_Window);
    return 1;
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  s.Front_Status = Status_Ready;
  Grey_Save_Print_Run(true);
  if (!orvl::Strip_Text(s.Instruction_File).empty()) {
    Read_Red_File(s);
    if (s.Front_Status == Status_End) {
      kit::Close_Window(kit::Main_Window);
      return 1;
    }
    kit::Change_Folder(s.Work_Directory);
    Grey_Save_Print_Run(false);
  }
  Put_Instructions_In_Form(s);
  Note_Form_Saved(s);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    switch (m.Kind) {
      case kit::Message_Kind::Command:
        Command(s, m.Value);
        if (s.Front_Status == Status_End) {
          kit::Set_Report(kit::Report_Kind::Field_Change, false);
          kit::Close_Window(kit::Main_Window);
          return 0;
        }
        s.Front_Status = Status_Ready;
        break;
      case kit::Message_Kind::Field_Changed:
        Form_Field_Changed(s, m.Value, m.Value2 != 0 ? m.Value2 : m.Value);
        break;
      case kit::Message_Kind::Push_Button:
        if (m.Value == Id_Help_Button) Manual(s);
        else if (m.Value == Id_Browse) Browse_Reflection_File(s);
        break;
      case kit::Message_Kind::Close_Request:
        if (m.Window != kit::Main_Window || !May_Close(s)) break;
        kit::Set_Report(kit::Report_Kind::Field_Change, false);
        kit::Close_Window(kit::Main_Window);
        return 0;
      default: break;
    }
  }
}

}  // namespace wsorvane
