// geometry_menu.hpp
// The Geometrical Calculations menu of the calculator and its screens on the current cell.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "programs/denvaro/calculator.hpp"
#include "programs/denvaro/geometry/plane_vectors.hpp"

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

/// The planes of a zone, the angles between them and the pairs that show observed angles.
void Menu_Geom_Zone_Special_Angles(Calculator_Type& calc);
/// The four edges of a quadrilateral face indexed from three of its angles.
void Menu_Geom_Trapezoid_Edges(Calculator_Type& calc);
/// The planes meeting a given plane at a given zone axis within a range of angles.
void Menu_Geom_Intersecting_Planes(Calculator_Type& calc);
/// The edges of a face with any number of edges indexed by chains of matching edge pairs; a
/// screen of the geometry area that the geometry menu does not offer.
void Menu_Geom_Edge_Chains(Calculator_Type& calc);

/// What came of a question for the indices of a direction or a plane.
enum class Indices_Answer { Read, Leave, Again };
/// Writes `prompt` and reads three numbers from one line: Leave on an empty line or the end
/// of the input, Again after " -> Error in the indices ... retry!" and a wait.
Indices_Answer Ask_Indices(Calculator_Type& calc, std::string_view prompt, std::span<double> v);
Indices_Answer Ask_Indices(Calculator_Type& calc, std::string_view prompt, std::span<int32_t> v);

/// Without a current cell: " -> The unit cell must be given first !", a wait and true.
bool Refuse_Without_Cell(Calculator_Type& calc);

/// Ask_Indices for a plane or an axis that must not be zero: (0 0 0) gives `zero_message`,
/// a wait and Again.
Indices_Answer Ask_Nonzero_Indices(Calculator_Type& calc, std::string_view prompt, orvl::Cell_Int_Vector& v,
                                   std::string_view zero_message);
/// Writes `prompt` and reads one number from the line: Leave on an empty line or the end of
/// the input, Again after `error_message` (unreadable) or " -> <name> must be greater than
/// zero ... retry!" (zero or less) and a wait.
Indices_Answer Ask_Positive_Limit(Calculator_Type& calc, std::string_view prompt, std::string_view name,
                                  std::string_view error_message, float& value);
/// " => Angular tolerance in degrees (<cr> for exit): ": false on an empty answer or the end
/// of the input; an unreadable answer gives 1.0, and no tolerance is below 1.0.
bool Ask_Angular_Tolerance(Calculator_Type& calc, float& tolerance);
/// " => Enter the angle between edge: k and edge next: " and one number, asked again until
/// it is one; false at the end of the input.
bool Ask_Edge_Angle(Calculator_Type& calc, int32_t k, int32_t next, float& angle);
/// The passes of a screen on the current cell: each clears the screen and writes `heading`;
/// without a cell the screen refuses and returns, else `pass` runs, until it gives Leave.
void Cell_Screen_Passes(Calculator_Type& calc, std::initializer_list<std::string_view> heading,
                        const std::function<Indices_Answer()>& pass);
/// Zone_Plane_Basis of `indices` with `limit` (the edges of a face (hkl) when `direct`, the
/// planes of a zone [uvw] otherwise), then Plane_Lattice_Vectors of its basis: Read when both
/// succeed, else the screen's message, a wait and Again (Leave at the end of the input).
/// `on_basis` runs between the two with whether a basis was found.
Indices_Answer Plane_Vectors_Of(Calculator_Type& calc, const orvl::Cell_Int_Vector& indices, float limit, bool direct,
                                orvl::Zone_Axis_Type& zone, Plane_Vector_List& list,
                                const std::function<void(bool)>& on_basis);
/// The three indices in the given format, such as "(3i4)".
std::string Indices_Text(const orvl::Cell_Int_Vector& v, std::string_view format);

/// Reads `values.size()` numbers in free format from one line; false when the line holds
/// fewer of them or a word that is not a number.
bool Line_Values(std::string_view line, std::span<const orvl::Fortran_Target> targets);

}  // namespace dv
