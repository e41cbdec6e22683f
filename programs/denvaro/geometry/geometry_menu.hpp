// geometry_menu.hpp
// The Geometrical Calculations menu of the calculator and its screens on the current cell.
#pragma once
#include <span>
#include <string_view>

#include "programs/denvaro/calculator.hpp"

namespace dv {

/// The menu of the geometry area; on entry the cell of a structure read before becomes the
/// current cell when none has been given.
void Menu_Geometry(Calculator_Type& calc);

/// Enters the current cell of the geometry screens, or shows it.
void Menu_Geom_Cell(Calculator_Type& calc);
/// The zone axis common to two planes.
void Menu_Geom_Zone_Axis(Calculator_Type& calc);

/// The angle between two direct directions [uvw].
void Menu_Geom_Angle_Direct(Calculator_Type& calc);
/// The angle between two reciprocal directions [hkl]*.
void Menu_Geom_Angle_Recip(Calculator_Type& calc);
/// The angle between a reciprocal direction [hkl]* and a direct direction [uvw].
void Menu_Geom_Angle_Recip_Direct(Calculator_Type& calc);
/// The unit vector along a direct direction in direct, Cartesian and reciprocal components.
void Menu_Geom_Direct_To_Recip(Calculator_Type& calc);
/// The unit vector along a reciprocal direction in reciprocal, Cartesian and direct components.
void Menu_Geom_Recip_To_Direct(Calculator_Type& calc);

/// The cell parameters in a new basis given in terms of the old one.
void Menu_Geom_Basis_Change(Calculator_Type& calc);

/// A Cartesian frame from Euler angles and the angles of a direct and a reciprocal direction with it.
void Menu_Geom_Euler_Frame(Calculator_Type& calc);

/// What came of a question for the indices of a direction or a plane.
enum class Indices_Answer { Read, Leave, Again };
/// Writes `prompt` and reads three numbers from one line: Leave on an empty line or the end
/// of the input, Again after " -> Error in the indices ... retry!" and a wait.
Indices_Answer Ask_Indices(Calculator_Type& calc, std::string_view prompt, std::span<double> v);
Indices_Answer Ask_Indices(Calculator_Type& calc, std::string_view prompt, std::span<int32_t> v);

/// Without a current cell: " -> The unit cell must be given first !", a wait and true.
bool Refuse_Without_Cell(Calculator_Type& calc);

/// Reads `values.size()` numbers in free format from one line; false when the line holds
/// fewer of them or a word that is not a number.
bool Line_Values(std::string_view line, std::span<const orvl::Fortran_Target> targets);

}  // namespace dv
