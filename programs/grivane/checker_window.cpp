// checker_window.cpp
// Start-up, the command line and its instruction file, dialog 102 into and out of the
// settings, and the message loop of the checker's window.
#include "programs/grivane/checker_window.hpp"

#include <filesystem>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/program_stop.hpp"
#include "library/text/text_utilities.hpp"
#include "kit/program_messages.hpp"

namespace gv {
namespace {

namespace fs = std::filesystem;

// The position of a letter is its place in the system list less one: 'M' at 0 is entry 1, 'C' at 5
// is entry 6. Filling and reading the dialog both go through this string, so its order must stay
// that of the list's entries.
constexpr std::string_view Systems = "MOTRHC";

/// Loads dialog 102 with its own start data.
void Load_Checker_Dialog() {
  kit::Load_Dialog(Dialog_Checker);
  kit::Put_Text(Id_Wavelength, "0.0000");
  kit::Put_Option(Id_System, 1);
  kit::Put_Check(Id_Centring, true);
  kit::Put_Option(Id_Format, Format_Shelx);
  kit::Put_Text(Id_Threshold, "0.00");
  kit::Put_Text(Id_Sigma, "3.00");
  kit::Put_Text(Id_Max_Angle, "0.0000");
  kit::Put_Text(Id_Fwhm, "0.0000");
  // Matches the SHELX entry chosen above: the sigma field is open, the two powder fields are
  // closed.
  Set_Single_Crystal_State();
}

// Runs when the user picks another entry of the format list, so that settings and field states
// follow at once, before Run reads the dialog. An entry outside 1 to 4 changes nothing.
void Format_Changed(Grivane_Type& g) {
  const int32_t entry = kit::Get_Option(Id_Format);
  if (entry >= Format_Shelx && entry <= Format_Cif) {
    // The list counts from 1 and Hkl_Format from 0: Format_Cif, entry 3, is stored as 2.
    g.Settings.Hkl_Format = entry - 1;
    g.Settings.Powder_Data = false;
    Set_Single_Crystal_State();
  } else if (entry == Format_Powder) {
    g.Settings.Powder_Data = true;
    Set_Powder_State();
  }
}

// Each way this can fail ends in a message box, and the message loop goes on.
void Help(const Grivane_Type& g) {
  const std::string folder = orvl::Trim_Text(g.Suite_Folder);
  if (folder.empty()) {
    kit::Info_Message("No help: the variable KESTRANE, which names the suite's folder with its help files, is not set");
    return;
  }
  const std::string sep(1, g.Path_Separator);
  const std::string help = g.System_Kind == "WIND" ? folder + sep + "Help" + sep + "grivane.chm"
                                                   : folder + sep + "Html" + sep + "grivane.html";
  // With an error code the test does not throw; a path that cannot be examined is reported as
  // missing.
  std::error_code ec;
  if (!fs::exists(help, ec)) {
    kit::Info_Message("The help file " + help + " is missing");
    return;
  }
  if (!kit::Show_Help(help)) kit::Error_Message(orvl::Trim_Text(kit::Kit_Error_Text()));
}

// Writes the closing lines only when an Info Window is open, then unloads the dialog. It does not
// end the program: the message loop leaves by its own break after this call, and a close request
// does not come through here.
void Exit(const Grivane_Type&) {
  if (kit::Info_Window() > 0) {
    kit::Write_Scroll_Text("   ");
    kit::Write_Scroll_Text(" Program finished OK!");
    kit::Write_Scroll_Text("   ");
  }
  kit::Unload_Dialog(Dialog_Checker);
}

}  // namespace

void Set_Single_Crystal_State() {
  kit::Set_Field_State(Id_Sigma, kit::Field_State::Enabled);
  kit::Set_Field_State(Id_Max_Angle, kit::Field_State::Disabled);
  kit::Set_Field_State(Id_Fwhm, kit::Field_State::Disabled);
}

void Set_Powder_State() {
  kit::Set_Field_State(Id_Sigma, kit::Field_State::Disabled);
  kit::Set_Field_State(Id_Max_Angle, kit::Field_State::Enabled);
  kit::Set_Field_State(Id_Fwhm, kit::Field_State::Enabled);
}

// Must run before the command line is read, because the reset puts every setting back to its start
// value. The table filled at the end is released by Grivane_Main.
void Set_Start_Values(Grivane_Type& g) {
  kit::Window_Layout layout;
  layout.Title = "Grivane: space groups from the absences of a reflection list";
  layout.Width = 660;
  layout.Height = 640;
  kit::Open_Main_Window(layout);
  g.System_Kind = kit::OS_Kind() == "WIND" ? "WIND" : "UNIX";
  g.Path_Separator = kit::Path_Separator();
  g.Suite_Folder = kit::Environment_Variable("KESTRANE");
  Reset_Check_Settings(g);
  orvl::Set_Spgr_Info_Table();
}

// For "data/test" the parts are the folder "data/", the instruction file "test.qkd" and the
// Code_Name "test". Without an argument both texts stay blank, and the window opens with the start
// values.
void Read_Command_Line(Grivane_Type& g) {
  g.Command_Argument.clear();
  g.Settings.Code_Name.clear();
  if (kit::Argument_Count() < 1) return;
  const Command_Line_Parts_Type parts = Split_Command_Argument(kit::Argument(1));
  g.Settings.Code_Name = parts.Code_Name;
  // A name that gives no instruction file stays as typed, from the folder where the program
  // started, so that its message names it with its folder; a folder given is named as given,
  // not as the file of the extension added to it.
  const std::string given = orvl::Trim_Text(kit::Argument(1)), typed = parts.Folder + parts.Instruction_File;
  // Tested with the folder in front and before the current folder changes, since a relative name
  // holds only from the starting folder.
  if (!orvl::Input_File_Problem(typed).empty()) {
    std::error_code ec;
    g.Command_Argument = std::filesystem::is_directory(given, ec) ? given : typed;
    return;
  }
  // The bare name is enough once the folder has become the current one; if that change fails, the
  // name gets its folder back below.
  g.Command_Argument = parts.Instruction_File;
  // The reflection file is taken from the instruction file's folder.
  if (!parts.Folder.empty() && !kit::Change_Folder(parts.Folder))
    g.Command_Argument = parts.Folder + parts.Instruction_File;
}

// Problems come in two stages: a file that is refused or cannot be read gives a text in `refused`,
// while lines that cannot be used give their own message. Both set Error_Flag, which
// Checker_Window tests after the call.
void Read_Instruction_File(Grivane_Type& g) {
  const std::string name = orvl::Trim_Text(g.Command_Argument);
  std::vector<std::string> lines;
  const std::string not_opened = "Error opening the file: " + name;
  std::string refused = orvl::Input_File_Refusal(name, not_opened);
  if (refused.empty() && !Read_Text_Lines(name, lines)) refused = orvl::Unread_File_Text(name, not_opened);
  if (!refused.empty()) {
    kit::Error_Message(refused);
    g.Error_Flag = true;
    return;
  }
  Checker_Message_Type message;
  if (!Read_Instruction_Lines(lines, name, g, message)) {
    Show_Checker_Message(message);
    g.Error_Flag = true;
  }
}

// Writes over the dialog's start data only where a setting holds a usable value; other fields keep
// what they show. Browse and start-up can thus share the same filling.
void Fill_Checker_Dialog(Grivane_Type& g) {
  const Check_Settings_Type& s = g.Settings;
  kit::Select_Dialog(Dialog_Checker);
  kit::Put_Text(Id_Code_Name, orvl::Trim_Text(s.Code_Name));
  kit::Put_Text(Id_Title, orvl::Trim_Text(s.Title));
  const auto& c = s.Cell_Parameters;
  // Three lengths of 0.1 or less mean that no cell was given, and the field is left alone.
  if (c[0] > 0.1f || c[1] > 0.1f || c[2] > 0.1f) {
    // The fields stand side by side; a value as wide as its field gets a blank before it,
    // so that Run reads the six numbers back.
    int unreadable = 0;
    const std::vector<std::string> text = orvl::Fortran_Write_Readable("(3f8.4,3f8.3)", unreadable, c);
    kit::Put_Text(Id_Cell, text.empty() ? std::string() : orvl::Trim_Text(text[0]));
  }
  if (s.Wavelength > 0.05f) kit::Put_Real(Id_Wavelength, s.Wavelength, "F12.4");
  // Only a single capital out of the six is found: "T" is at position 2 and selects entry 3.
  // Anything else, a blank included, leaves the list as it stands.
  const std::size_t system = s.Crystal_System.size() == 1 ? Systems.find(s.Crystal_System[0]) : std::string::npos;
  if (system != std::string::npos) kit::Put_Option(Id_System, static_cast<int32_t>(system) + 1);
  kit::Put_Check(Id_Centring, s.Centring_Answer == "Y" || s.Centring_Answer == "y");
  kit::Put_Text(Id_Reflection_File, s.Reflection_File);
  if (s.Powder_Data) {
    kit::Put_Option(Id_Format, Format_Powder);
    Set_Powder_State();
    kit::Put_Real(Id_Max_Angle, s.Max_Angle);
    kit::Put_Real(Id_Fwhm, s.Fwhm_Factor);
  } else if (s.Hkl_Format >= 0 && s.Hkl_Format <= 2) {
    kit::Put_Option(Id_Format, s.Hkl_Format + 1);
    Set_Single_Crystal_State();
    kit::Put_Real(Id_Sigma, s.Sigma_Factor);
  }
  kit::Put_Real(Id_Threshold, s.Threshold_Percent);
}

// The settings are overwritten field by field while the dialog is read, so after a refusal they
// hold the values taken up to that point.
bool Read_Checker_Dialog(Grivane_Type& g) {
  Check_Settings_Type& s = g.Settings;
  g.Error_Flag = false;
  kit::Select_Dialog(Dialog_Checker);
  bool failed = false;
  // Notes a failure and lets the reading go on, so that one warning further down covers every
  // number field.
  const auto real = [&failed](int32_t field, float& value) {
    if (!kit::Get_Real(field, value)) failed = true;
  };
  s.Code_Name = orvl::Pad_Whole(kit::Get_Text(Id_Code_Name), File_Name_Length);
  s.Title = orvl::Trim_Text(orvl::Pad_Text(kit::Get_Text(Id_Title), Title_Length));
  const std::string cell = orvl::Pad_Text(kit::Get_Text(Id_Cell), 256);
  std::vector<float> values;
  std::vector<int32_t> integers;
  int32_t n = 0;
  orvl::GETNUM(cell, values, integers, n);
  // Exactly six numbers are needed, three lengths and three angles; five or seven are refused like
  // unreadable text.
  if (orvl::Text_Error() || n != 6) {
    kit::Error_Message("Bad Cell Parameters!");
    g.Error_Flag = true;
    return false;
  }
  for (std::size_t i = 0; i < 6; ++i) s.Cell_Parameters[i] = values[i];
  real(Id_Wavelength, s.Wavelength);
  const bool centred = kit::Get_Check(Id_Centring);
  s.Centring_Answer = centred ? "Y" : "N";
  g.Test_Centred = centred;
  const int32_t system = kit::Get_Option(Id_System);
  // An entry outside 1 to 6 becomes a blank, which the Rows_Of_System test below turns away.
  s.Crystal_System = system >= 1 && system <= 6 ? std::string(1, Systems[static_cast<std::size_t>(system - 1)]) : " ";
  s.Reflection_File = orvl::Trim_Text(kit::Get_Text(Id_Reflection_File));
  real(Id_Threshold, s.Threshold_Percent);
  const int32_t format = kit::Get_Option(Id_Format);
  // Only the fields of the chosen data kind are read. Text in a disabled field therefore cannot
  // fail the run, and its setting keeps the earlier value.
  if (format >= Format_Shelx && format <= Format_Cif) {
    s.Hkl_Format = format - 1;
    s.Powder_Data = false;
    real(Id_Sigma, s.Sigma_Factor);
  } else if (format == Format_Powder) {
    s.Powder_Data = true;
    real(Id_Max_Angle, s.Max_Angle);
    real(Id_Fwhm, s.Fwhm_Factor);
  }
  if (failed || orvl::Strip_Text(s.Reflection_File).empty()) {
    kit::Warning_Message("Please, Check your Input Information. Try again!");
    g.Error_Flag = true;
    return false;
  }
  // The blank entry of the list names no crystal system, so no group could be tested.
  if (!Rows_Of_System(s.Crystal_System)) {
    kit::Warning_Message("Please, choose the crystallographic system: no space group can be tested without it");
    g.Error_Flag = true;
    return false;
  }
  return true;
}

void Checker_Window(Grivane_Type& g) {
  g.Error_Flag = false;
  if (!orvl::Strip_Text(g.Command_Argument).empty()) {
    Read_Instruction_File(g);
    // Without a usable instruction file the program stops here, before the dialog is loaded.
    if (g.Error_Flag)
      throw orvl::Written_Stop({"grivane: the instruction file " + orvl::Trim_Text(g.Command_Argument) +
                                " cannot be used"},
                               1, false);
  }
  // The start data must go in first, as the filling below replaces only part of it.
  Load_Checker_Dialog();
  kit::Set_Window_Content(kit::Main_Window, Dialog_Checker);
  Fill_Checker_Dialog(g);
  // The branch for Id_Format in the loop depends on these reports.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    if (m.Kind == kit::Message_Kind::Close_Request) break;
    if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == Id_Format && m.Value2 == Id_Format) {
      kit::Select_Dialog(Dialog_Checker);
      Format_Changed(g);
      continue;
    }
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    if (m.Value == Id_Exit) {
      Exit(g);
      break;
    }
    if (m.Value == Id_Help) Help(g);
    if (m.Value == Id_Browse) Preview_Reflection_File(g);
    // The check starts only when the dialog was accepted; after a refusal the loop waits for the
    // next command, so the user can correct the fields.
    if (m.Value == Id_Run && Read_Checker_Dialog(g)) Test_Space_Groups(g);
  }
}

void Grivane_Main(Grivane_Type& g) {
  Set_Start_Values(g);
  Read_Command_Line(g);
  Checker_Window(g);
  // Released only after the window's loop has ended, because each Run looks up rows of this table.
  orvl::Free_Spgr_Info_Table();
  kit::Close_Window(kit::Main_Window);
}

}  // namespace gv
