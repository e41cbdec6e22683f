// halvero.hpp
// The symmetry calculator halvero: a window whose content is one dialog, in which a space
// group is built from its Hermann-Mauguin symbol, Hall symbol, number or a list of
// generators, in any setting. It shows the group's general information and operators,
// and lists the operators with their symmetry elements, the special Wyckoff positions,
// the reflection conditions, the orbit of an atom and the metrics of a cell.
//
// The whole state of a run is one Halvero_Type, which the window routines receive.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/quillon/cell_listing.hpp"

namespace hv {

using ql::Main_Dialog;

// Dialog 102, the main window's content.
inline constexpr int32_t Group_Field = 1008;
inline constexpr int32_t Go_Button = 1009;
inline constexpr int32_t Generators_Field = 1037;
inline constexpr int32_t Generators_Button = 1004;
inline constexpr int32_t Number_Field = 1023;
inline constexpr int32_t HM_Field = 1026;
inline constexpr int32_t Hall_Field = 1027;
inline constexpr int32_t General_Symbol_Field = 1044;
inline constexpr int32_t Crystal_System_Field = 1005;
inline constexpr int32_t Laue_Field = 1029;
inline constexpr int32_t Point_Group_Field = 1030;
inline constexpr int32_t Lattice_Field = 1031;
inline constexpr int32_t Reduced_Field = 1024;
inline constexpr int32_t Multiplicity_Field = 1025;
inline constexpr int32_t Centrosymmetry_Field = 1028;
inline constexpr int32_t Full_List_Radio = 1032;
inline constexpr int32_t Reduced_Set_Radio = 1046;
inline constexpr int32_t No_Centring_Radio = 1047;
inline constexpr int32_t Operator_Grid = 1034;
inline constexpr int32_t Operators_Button = 1006;
inline constexpr int32_t Metrics_Button = 1051;
inline constexpr int32_t Wyckoff_Button = 1002;
inline constexpr int32_t Extinctions_Button = 1039;
inline constexpr int32_t Orbit_Button = 1040;

inline constexpr std::size_t Output_Capacity = 65500;
inline constexpr int32_t Max_Generators = 10;
/// The most positions of an orbit listing.
inline constexpr int32_t Max_Orbit = 192;

/// The state of one run of halvero.
struct Halvero_Type {
  orvl::Space_Group_Type Group;        ///< the current group, in the typed setting
  orvl::Space_Group_Type Built_Group;  ///< the last group built, in the setting it was built in
  orvl::Space_Group_Type Work_Group;   ///< what Go! and SG from Generators build into
  orvl::NonConv_Space_Group_Type Setting_Group;  ///< the group in the new setting
  std::array<std::array<float, 3>, 3> Setting_Matrix{};
  std::array<float, 3> Setting_Origin{};
  std::array<std::string, Max_Generators> Generators;
  int32_t Generator_Count = 0;
  bool Generator_Build_Failed = false;
  ql::Cell_Work_Type Cell;
  ql::Listing_Type Output{std::string(), Output_Capacity, false};  ///< the listing of the program's window
};

/// Dialog 102.
kit::Resources_Type Halvero_Resources();

/// Opens the main window with dialog 102 as its content; false when the kit refuses.
bool Open_Halvero_Window(Halvero_Type& h);
/// The message loop, until the window is closed.
void Run_Halvero(Halvero_Type& h);
/// The whole program: the window, then the loop.
int Halvero_Main(Halvero_Type& h);

/// True when the message is a click on one of the three radio buttons.
bool Radio_Clicked(const kit::Message_Type& m);
/// The command of button `button`.
void Symmetry_Dialog_Command(Halvero_Type& h, int32_t button);
/// Splits the generator text at its semicolons into at most ten generators.
void Split_Generators(Halvero_Type& h, std::string_view text);
/// The group from the generators of field 1037, without the setting step or a display;
/// false when there are none or the library refuses them.
bool Build_From_Generators(Halvero_Type& h);
/// The current group: the built group in the setting of field 1043, then shown.
void Setting_Step(Halvero_Type& h);

// The displays and listings (each rebuilds the listing and shows it).
/// The number of operators the radio buttons choose.
int32_t Chosen_Operators(const orvl::Space_Group_Type& g);
/// The general-information fields, the operator grid and the setting with its centring.
void Show_Space_Group(Halvero_Type& h);
/// The chosen operators with the symbols of their symmetry elements.
void List_Space_Group_Operators(Halvero_Type& h);
/// The special Wyckoff positions, the highest letter first.
void List_Special_Wyckoff(Halvero_Type& h);
/// The reflection conditions of the group.
void List_Extinctions(Halvero_Type& h);
/// The positions equivalent to the one typed in field 1042; false when it holds no three
/// numbers.
bool List_Site_Orbit(Halvero_Type& h);

}  // namespace hv
