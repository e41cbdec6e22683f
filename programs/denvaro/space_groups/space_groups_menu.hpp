// space_groups_menu.hpp
// The Space Groups menu of the calculator and its screens.
#pragma once
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "programs/denvaro/calculator.hpp"

namespace dv {

/// The menu of the space-group area; returns when the user leaves it.
void Menu_Space_Groups(Calculator_Type& calc);

/// The complete report of a group, on the screen and in the log.
void Menu_Spgr_Info(Calculator_Type& calc);
/// The tabulated Laue class and point group of a group beside those calculated from its operators.
void Menu_Spgr_Laue_Class(Calculator_Type& calc);
/// The full operator list of a group, two to a line, on the screen or in symoper.dat.
void Menu_Spgr_Operators_List(Calculator_Type& calc);
/// The Hall symbol of the group of a set of generators.
void Menu_Spgr_Hall_From_Generators(Calculator_Type& calc);
/// The full report of the group of a set of generators.
void Menu_Spgr_From_Generators(Calculator_Type& calc);
/// The operator text and symmetry-element symbol of each of a set of generators.
void Menu_Spgr_Derivation_Symbols(Calculator_Type& calc);
/// Whether two groups, from generators or from the settings table, are equal.
void Menu_Spgr_Comparison(Calculator_Type& calc);
/// The operators of a group converted from the International Tables to four other tabulated settings.
void Menu_Spgr_Conversions(Calculator_Type& calc);
/// A group generated from typed generators, then shown in a setting given as a transformation text.
void Menu_Spgr_Non_Standard(Calculator_Type& calc);
/// A group in a new basis (matrix P) and origin.
void Menu_Spgr_New_Basis(Calculator_Type& calc);

/// The special positions of a group derived from its operators against the Wyckoff table;
/// when their numbers differ both lists go to Wyckoff_Positions.inf and to the log.
void Check_Wyckoff_Positions(Calculator_Type& calc, const orvl::Space_Group_Type& group);
/// The Wyckoff check of one typed group.
void Menu_Spgr_Wyckoff(Calculator_Type& calc);
/// The Wyckoff check of every group named in itgen.spg.
void Menu_Spgr_Wyckoff_List(Calculator_Type& calc);

}  // namespace dv
