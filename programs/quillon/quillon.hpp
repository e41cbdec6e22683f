// quillon.hpp
// The magnetic-symmetry calculator quillon: a window whose content is one dialog, in which
// a magnetic space group of the magnetic data base is typed by its number, BNS or OG
// symbol and setting. It shows the group's summary, its operators with time inversion,
// the data base's full report of a group, the magnetic groups of a space-group family or
// of a crystal system, the metrics of a cell and the orbit of an atom with its moment.
// Every listing may also be appended to "Pellmor.txt" in the working folder.
//
// The whole state of a run is one Quillon_Type, which the window routines receive.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/resources.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
#include "programs/quillon/cell_listing.hpp"

namespace ql {

// Dialog 102, the main window's content.
inline constexpr int32_t Group_Field = 1001;
inline constexpr int32_t Go_Button = 1009;
inline constexpr int32_t Write_File_Box = 1027;
inline constexpr int32_t List_Groups_Button = 1004;
inline constexpr int32_t Family_BNS_Button = 1008;
inline constexpr int32_t Family_OG_Button = 1026;
inline constexpr int32_t Full_Info_OG_Box = 1054;
inline constexpr int32_t Number_Field = 1011;
inline constexpr int32_t BNS_Symbol_Field = 1017;
inline constexpr int32_t OG_Symbol_Field = 1021;
inline constexpr int32_t To_Standard_Field = 1023;
inline constexpr int32_t Crystal_System_Field = 1005;
inline constexpr int32_t Point_Group_Field = 1030;
inline constexpr int32_t Lattice_Type_Field = 1024;
inline constexpr int32_t Multiplicity_Field = 1025;
inline constexpr int32_t Centrosymmetry_Field = 1028;
inline constexpr int32_t Operators_Button = 1006;
inline constexpr int32_t Metrics_Button = 1051;
inline constexpr int32_t Full_Info_Button = 1002;
inline constexpr int32_t Orbit_Button = 1040;
inline constexpr int32_t Exit_Button = 1055;

// Dialog 103, "Selection of Magnetic Groups".
inline constexpr int32_t Selection_Dialog = 103;
/// The crystal-system radio buttons, in the order of their positions 1 to 7.
inline constexpr std::array<int32_t, 7> System_Buttons = {1029, 1031, 1032, 1034, 1037, 1038, 1039};
/// The type radio buttons: "All", then the magnetic types 1 to 4 (positions 1 to 5).
inline constexpr std::array<int32_t, 5> Type_Buttons = {1044, 1046, 1047, 1052, 1053};

inline constexpr std::size_t Output_Capacity = 290000;
inline constexpr const char* Output_File_Name = "Pellmor.txt";
/// The most positions of an orbit: a magnetic group has at most 192 operators.
inline constexpr int32_t Max_Orbit = 800;

/// The state of one run of quillon.
struct Quillon_Type {
  Listing_Type Output{std::string(), Output_Capacity, false};  ///< the listing of the program's window
  orvl::Magnetic_Space_Group_Type Kept_Group;   ///< replaced only by a successful Go!
  orvl::Magnetic_Space_Group_Type Work_Group;   ///< what Go! builds into
  Cell_Work_Type Cell;
  std::array<std::array<float, 3>, 3> Setting_Matrix{};  ///< of Full Info + Wyckoff
  std::array<float, 3> Setting_Origin{};
  bool Output_File_Open = false;
  bool Output_File_Armed = true;   ///< the file is opened at most once per run
  int Output_Unit = -1;
};

/// Dialogs 102 and 103.
kit::Resources_Type Quillon_Resources();

/// Opens the main window with dialog 102 as its content; false when the kit refuses.
bool Open_Quillon_Window(Quillon_Type& q);
/// Reads the magnetic data base and runs the message loop until the window is closed or
/// Exit is pressed; a data base that cannot be read is shown in an error box and ends
/// the run. Returns false in that case.
bool Run_Quillon(Quillon_Type& q);
/// The whole program: the window, then the run; closes the output file.
int Quillon_Main(Quillon_Type& q);

/// Opens or closes "Pellmor.txt" as check box 1027 says.
void Follow_Output_Box(Quillon_Type& q);
/// The command of button `button`; returns false for Exit.
bool Magnetic_Dialog_Command(Quillon_Type& q, int32_t button);

// The listings (each rebuilds the listing and shows it).
/// The summary fields of Kept_Group and its setting with centring and anti-centring vectors.
void Show_Magnetic_Group(Quillon_Type& q);
/// Every operator of Kept_Group with its time inversion and its symmetry element.
void List_Magnetic_Operators(Quillon_Type& q);
/// The data-base report of group `number` that the caller wrote on the open unit `unit`.
void Show_Full_Information(Quillon_Type& q, int32_t number, int unit);
/// The magnetic groups of the family of the space group `text` (number or symbol), by the
/// OG numbering (`og` true) or the BNS numbering.
void List_Family_Groups(Quillon_Type& q, std::string_view text, bool og);
/// The magnetic groups of crystal system `system` (1-7) of type `type` - 1 (type 1: all).
void List_Groups_By_Type(Quillon_Type& q, int32_t system, int32_t type);
/// The orbit of the atom typed in field 1042 with its moment, under Kept_Group; false when
/// the field does not hold six numbers.
bool List_Magnetic_Orbit(Quillon_Type& q);

}  // namespace ql
