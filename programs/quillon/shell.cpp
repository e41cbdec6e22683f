// shell.cpp
// quillon's window, message loop, output file and the command of each button.
#include <algorithm>
#include <string>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/quillon/quillon.hpp"
#include "kit/program_messages.hpp"

namespace ql {

using namespace orvl;

namespace {

constexpr std::size_t Input_Length = 180;

/// The text of a field as the program reads it: cut to `length` characters.
std::string Field_Text(int32_t field, std::size_t length = Input_Length) {
  return Trim_Text(Pad_Text(kit::Get_Text(field), length));
}

/// Writes out what the output file was given, so that the file holds each listing at its
/// name from the moment it was asked for (not only once the file is closed at Exit).
void Write_Out_File(Quillon_Type& q) {
  if (Flush_Unit(q.Output_Unit) != Iostat_OK) kit::Error_Message(Trim_Text(Fortran_Io_Message()));
}

/// Appends the listing to the output file when it is open.
void Append_To_File(Quillon_Type& q) {
  if (!q.Output_File_Open) return;
  Write_Record(q.Output_Unit, Trim_Text(q.Output.Text));
  Write_Out_File(q);
}

/// Opens the output file after what it holds (an earlier ticking's or session's listings stay),
/// and writes the banner that starts this ticking's listings.
void Open_Output_File(Quillon_Type& q) {
  q.Output_File_Armed = false;
  const int unit = Find_Free_Unit_Number();
  if (unit < 0 ||
      Open_Unit(unit, Output_File_Name, Unit_Status::Unknown, Unit_Action::Write, Unit_Position::Append) !=
          Iostat_OK) {
    kit::Error_Message(Trim_Text(Fortran_Io_Message()));
    return;
  }
  q.Output_Unit = unit;
  q.Output_File_Open = true;
  const std::string rule = "  " + std::string(45, '-');
  for (const std::string& line : {rule, std::string("        Output of the program Quillon"),
                                  std::string("     (Version: 1.1, December 2017, Tamsen-Velduin)"), rule,
                                  std::string()})
    Write_Record(unit, line);
  Write_Out_File(q);
}

void Close_Output_File(Quillon_Type& q) {
  if (!q.Output_File_Open) return;
  if (Close_Unit(q.Output_Unit) != Iostat_OK) kit::Error_Message(Trim_Text(Fortran_Io_Message()));
  q.Output_File_Open = false;
  q.Output_Unit = -1;
}

/// The serial number of the group whose BNS or OG number is typed ("136.499", "136.5.1156"),
/// which the data base takes; any other text as typed.
std::string Group_Identifier(const std::string& typed) {
  const std::string text = Trim_Text(typed);
  if (text.find('.') == std::string::npos) return text;
  const int32_t count = static_cast<int32_t>(std::min({BNS_Number_Text.size(), OG_Number_Text.size(),
                                                       static_cast<std::size_t>(Magnetic_Group_Count)}));
  for (int32_t g = 1; g <= count; ++g)
    if (Trim_Text(BNS_Number_Text[Slot(g)]) == text || Trim_Text(OG_Number_Text[Slot(g)]) == text)
      return std::to_string(g);
  return text;
}

void Go_Command(Quillon_Type& q) {
  const std::string group = Group_Identifier(Field_Text(Group_Field));
  if (group.empty()) {
    kit::Error_Message("The symbol or the number of a group must be given");
    return;
  }
  const std::string setting = Trim_Text(Remove_Blanks(Field_Text(Setting_Field)));
  // The group is built apart, so that a group the data base refuses leaves the one kept.
  Set_Magnetic_Group_From_Database(group, setting, q.Work_Group, std::nullopt, std::nullopt, true);
  if (Magnetic_Symmetry_Error()) kit::Error_Message(Trim_Text(Magnetic_Symmetry_Error_Text()));
  else q.Kept_Group = q.Work_Group;
  Show_Magnetic_Group(q);
  Append_To_File(q);
}

/// Point-operator texts of the report come from the hexagonal table for the groups of
/// the hexagonal families (space groups 143 to 194), as pellmor writes them.
class Hexagonal_Report_Tables {
 public:
  explicit Hexagonal_Report_Tables(int32_t number) : kept_(Current_Hexagonal) {
    const int32_t family = OG_Number_Parts[Slot(number)][0];
    Current_Hexagonal = family >= 143 && family <= 194;
  }
  ~Hexagonal_Report_Tables() { Current_Hexagonal = kept_; }
  Hexagonal_Report_Tables(const Hexagonal_Report_Tables&) = delete;
  Hexagonal_Report_Tables& operator=(const Hexagonal_Report_Tables&) = delete;

 private:
  bool kept_;
};

void Full_Info_Command(Quillon_Type& q) {
  int32_t number = 0;
  if (!kit::Get_Integer(Number_Field, number) || number < 1 || number > Magnetic_Group_Count) {
    kit::Error_Message("Bad Magnetic Space Group Number");
    return;
  }
  const bool og = kit::Get_Check(Full_Info_OG_Box);
  const std::string setting = Field_Text(Setting_Field);
  const std::optional<std::string> description = og ? std::optional<std::string>("OG") : std::nullopt;
  const bool standard = Is_Identity_Setting(setting);
  if (!standard) {
    Get_Transformation_From_Text(setting, q.Setting_Matrix, q.Setting_Origin);
    if (Text_Error()) {
      kit::Error_Message(Trim_Text(Text_Error_Text()));
      return;
    }
  }
  const int unit = Find_Free_Unit_Number();
  if (unit < 0 || Open_Unit(unit, "", Unit_Status::Scratch, Unit_Action::Readwrite) != Iostat_OK) {
    kit::Error_Message(Trim_Text(Fortran_Io_Message()));
    return;
  }
  {
    const Hexagonal_Report_Tables tables(number);
    if (standard) write_magnetic_data(number, unit, std::nullopt, std::nullopt, std::nullopt, description);
    else write_magnetic_data(number, unit, q.Setting_Matrix, q.Setting_Origin, true, description);
  }
  Show_Full_Information(q, number, unit);
  Close_Unit(unit);
  Append_To_File(q);
}

void Family_Command(Quillon_Type& q, bool og) {
  const std::string text = Field_Text(Group_Field);
  if (text.empty()) {
    kit::Error_Message("The symbol of a Crystallographic Space Group must be given!");
    return;
  }
  List_Family_Groups(q, text, og);
  if (og) Append_To_File(q);
}

/// Position (from 1) of the selected button of a radio group; 1 when none is selected.
template <std::size_t N>
int32_t Radio_Position(const std::array<int32_t, N>& buttons) {
  const int32_t selected = kit::Get_Radio(buttons[0]);
  for (std::size_t i = 0; i < N; ++i)
    if (buttons[i] == selected) return static_cast<int32_t>(i) + 1;
  return 1;
}

void List_Groups_Command(Quillon_Type& q) {
  if (!kit::Dialog_Loaded(Selection_Dialog)) {
    kit::Load_Dialog(Selection_Dialog);
    kit::Put_Radio(System_Buttons[0]);
    kit::Put_Radio(Type_Buttons[0]);
  }
  kit::Select_Dialog(Selection_Dialog);
  // OK and Cancel alike list what is selected.
  kit::Show_Modal(Selection_Dialog);
  kit::Select_Dialog(Selection_Dialog);
  const int32_t system = Radio_Position(System_Buttons);
  const int32_t type = Radio_Position(Type_Buttons);
  kit::Select_Dialog(Main_Dialog);
  List_Groups_By_Type(q, system, type);
}

}  // namespace

void Follow_Output_Box(Quillon_Type& q) {
  kit::Select_Dialog(Main_Dialog);
  const bool ticked = kit::Get_Check(Write_File_Box);
  if (ticked && q.Output_File_Armed) Open_Output_File(q);
  else if (!ticked && q.Output_File_Open) Close_Output_File(q);
}

bool Magnetic_Dialog_Command(Quillon_Type& q, int32_t button) {
  kit::Select_Dialog(Main_Dialog);
  switch (button) {
    case Go_Button: Go_Command(q); break;
    case Metrics_Button:
      if (Metrics_Data_Command(q.Cell, q.Output, true)) Append_To_File(q);
      break;
    case Full_Info_Button: Full_Info_Command(q); break;
    case Family_BNS_Button: Family_Command(q, false); break;
    case Family_OG_Button: Family_Command(q, true); break;
    case List_Groups_Button: List_Groups_Command(q); break;
    case Operators_Button:
      List_Magnetic_Operators(q);
      Append_To_File(q);
      break;
    case Orbit_Button:
      // A refused input leaves the last listing, which then reaches the file again.
      List_Magnetic_Orbit(q);
      Append_To_File(q);
      break;
    case Exit_Button: return false;
    default: break;
  }
  return true;
}

bool Open_Quillon_Window(Quillon_Type&) {
  constexpr std::array<int32_t, 9> read_only = {BNS_Symbol_Field,   OG_Symbol_Field,    To_Standard_Field,
                                                Crystal_System_Field, Point_Group_Field, Lattice_Type_Field,
                                                Multiplicity_Field, Centrosymmetry_Field, Output_Field};
  const std::array<std::pair<int32_t, std::string_view>, 2> texts = {
      {{Setting_Field, Identity_Setting}, {Orbit_Field, "Enter coordinates & moments in this field as 6 real numbers"}}};
  return Open_Calculator_Window("Magnetic Symmetry Calculator", read_only, texts);
}

bool Run_Quillon(Quillon_Type& q) {
  Read_Magnetic_Database();
  if (Magnetic_Data_Error()) {
    kit::Error_Message(Trim_Text(Magnetic_Data_Error_Text()));
    kit::Close_Window(kit::Main_Window);
    return false;
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    Follow_Output_Box(q);
    if (m.Kind == kit::Message_Kind::Close_Request) break;
    if (m.Kind == kit::Message_Kind::Push_Button && m.Window == Main_Dialog && !Magnetic_Dialog_Command(q, m.Value))
      break;
  }
  kit::Close_Window(kit::Main_Window);
  return true;
}

int Quillon_Main(Quillon_Type& q) {
  int status = 0;
  if (!Open_Quillon_Window(q)) {
    kit::Error_Message(Trim_Text(kit::Kit_Error_Text()));
    return 1;
  }
  try {
    if (!Run_Quillon(q)) status = 1;
  } catch (...) {
    Close_Output_File(q);
    throw;
  }
  Close_Output_File(q);
  return status;
}

}  // namespace ql
