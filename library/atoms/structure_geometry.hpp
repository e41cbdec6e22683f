// structure_geometry.hpp
// The geometry of a crystal structure: distances, angles and torsion angles,
// also with standard deviations propagated from the coordinate and cell
// sigmas; rotation matrices and the angle conventions taken back out of them;
// an atom list re-described in a new cell or group; the thread's
// coordination tables and their neighbour searches; the distance and angle
// listings; distances of an expanded cell with the neighbouring matrix; and
// the restraints file with the geometry loops of a CIF.
//
// Conventions:
// - Single precision throughout, as the listings print it; angles in degrees
//   unless a routine says otherwise. Matrices act on column vectors, m[i][j]
//   is row i, column j; Cartesian = Cr_Orth_cel times fractional.
// - An angle option whose first character is "D" or "d" means degrees,
//   anything else (or none) radians.
// - The module's error state, Structure_Geometry_Error() / Structure_Geometry_Error_Text()
//   (150 characters, blank-padded), is its own, apart from the 3-D geometry module's: a
//   failing routine sets it and returns normally; each routine says whether it clears it
//   on entry. The routines that take angles out of a matrix return whether they could.
// - Neighbour searches reject an image when on any axis its fractional distance
//   from the central atom times the lattice-plane spacing exceeds the limit;
//   images of one atom within 0.001 (summed fractional differences) of an image
//   already taken, or of the central atom, are duplicates; distances below
//   0.001 angstrom are never kept; the upper limit is inclusive.
// - Coordination_Info is each thread's own (thread_local): a thread reads what it
//   produced.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// The module's error state; the text is blank-padded to its 150 characters.
inline constexpr std::size_t Structure_Geometry_Error_Text_Length = 150;
inline thread_local Error_Record_Type Structure_Geometry_Error_Record{Structure_Geometry_Error_Text_Length,
                                                                      Error_Text_Rule::Pad};
inline bool Structure_Geometry_Error() { return Structure_Geometry_Error_Record.Flag; }
inline const std::string& Structure_Geometry_Error_Text() { return Structure_Geometry_Error_Record.Text; }
inline void Set_Structure_Geometry_Error(std::string_view message) { Structure_Geometry_Error_Record.Set(message); }
inline void Clear_Structure_Geometry_Error() { Structure_Geometry_Error_Record.Clear(); }

using Geometry_Matrix = Matrix_3<float>;

// ---------------------------------------------------------------------------
// Distances, angles and torsions
// ---------------------------------------------------------------------------
/// |Cr_Orth_cel (x2 - x1)| in angstrom.
float Distance_Fractional(const Atom_Vector& x1, const Atom_Vector& x2, const Cell_Type& cell);
/// The same in double precision.
double Distance_Fractional(const std::array<double, 3>& x1, const std::array<double, 3>& x2, const Cell_Type& cell);

/// Map peaks merged with the atoms: the atoms that have a peak within 0.25 angstrom of one of
/// their images under the group (at the nearest lattice translate, across cell edges), each
/// with the number of its first such peak as its chemical symbol; then the other atoms
/// unchanged; then one atom per peak that no atom is close to, labelled "Pk_" and the peak's
/// number, symbol "**", with the peak's occupancy (fourth row) and the multiplicity of its
/// site. `peaks` holds x, y, z and the occupancy in its first 4 rows, one column per peak;
/// only the columns it holds are read. Merge_Peaks_With_Atoms is the same merge.
void Expand_Atom_List_By_Distance(const Cell_Type& cell, const Atom_Site_List_Type& atoms, int32_t n_peaks,
                                  const Real_Matrix_Type& peaks, const Space_Group_Type& group,
                                  Atom_Site_List_Type& result);

/// Distance of two Cartesian points (mode absent, "C" or "c") or of two points
/// given as (r, theta, phi) in degrees (mode "S" or "s"); 0 for any other mode.
float Distance_Cartesian_Spherical(const Atom_Vector& p1, const Atom_Vector& p2, std::string_view mode = "");
/// Angle in degrees between u and v, through the metric g (n x n) when given;
/// 0 when a vector is shorter than 1e-5.
float Angle_Between_Vectors(std::span<const float> u, std::span<const float> v,
                            const Real_Matrix_Type* g = nullptr);
float Angle_Between_Vectors(std::span<const int32_t> u, std::span<const int32_t> v,
                            const Real_Matrix_Type* g = nullptr);
/// Torsion angle of four Cartesian points, in [-180, 180]; its sign is the
/// opposite of the IUPAC convention that Torsion_And_Sigma follows.
float Torsion_Angle(const Atom_Vector& p1, const Atom_Vector& p2, const Atom_Vector& p3, const Atom_Vector& p4);
/// The same from the three bond vectors.
float Torsion_Angle(const Atom_Vector& b1, const Atom_Vector& b2, const Atom_Vector& b3);
/// Distance of two fractional positions and its standard deviation from the
/// coordinate sigmas s1, s2 and the cell sigmas; DerM from Get_Deriv_Orth_Cell.
void Distance_And_Sigma(const Cell_Type& cell, const Orth_Derivatives& DerM, const Atom_Vector& x1,
                        const Atom_Vector& x2, const Atom_Vector& s1, const Atom_Vector& s2, float& d, float& sd);
/// Angle at xb of xa-xb-xc and its standard deviation, in degrees. Clears the
/// error state; sets it when two of the atoms coincide.
void Angle_And_Sigma(const Cell_Type& cell, const Orth_Derivatives& DerM, const Atom_Vector& xa,
                     const Atom_Vector& xb, const Atom_Vector& xc, const Atom_Vector& sa, const Atom_Vector& sb,
                     const Atom_Vector& sc, float& angle, float& sigma);
/// IUPAC torsion angle of x1-x2-x3-x4 and its standard deviation, in degrees.
/// Clears the error state; sets it for coincident atoms or collinear bonds.
void Torsion_And_Sigma(const Cell_Type& cell, const Atom_Vector& x1, const Atom_Vector& x2, const Atom_Vector& x3,
                       const Atom_Vector& x4, const Atom_Vector& s1, const Atom_Vector& s2, const Atom_Vector& s3,
                       const Atom_Vector& s4, float& tau, float& sigma);
/// An angle in radians brought into (-pi, pi] (for x >= -6 pi).
float Reduce_Angle_Radians(float x);
std::vector<float> Reduce_Angle_Radians(std::span<const float> x);
/// (x + 10) - trunc(x + 10): in [0, 1) for x >= -10.
float Reduce_Mod_One_Scalar(float x);

// ---------------------------------------------------------------------------
// Rotation matrices and angle conventions
// ---------------------------------------------------------------------------
Geometry_Matrix Rotation_Matrix_X(float angle, std::string_view option = "");
Geometry_Matrix Rotation_Matrix_Y(float angle, std::string_view option = "");
Geometry_Matrix Rotation_Matrix_Z(float angle, std::string_view option = "");
/// Rz(alpha) Ry(beta) Rz(gamma).
Geometry_Matrix Euler_Rotation_Matrix(float alpha, float beta, float gamma, std::string_view option = "");
/// Rx(a1) Ry(a2) Rz(a3), the angles in degrees.
void Rotation_Matrix_XYZ(const Atom_Vector& angles, Geometry_Matrix& R);
/// Angles with M = Rz(phi) Ry(theta) Rz(chi); false for an M that is not orthogonal,
/// with the error state set and the angles left as they were (the state is not cleared
/// on entry: the result says whether the angles were taken).
bool Get_PhiTheChi(const Geometry_Matrix& M, float& phi, float& theta, float& chi, std::string_view option = "");
/// Angles with M = Rz(-omega) Ry(chi) Rz(-phi); errors as Get_PhiTheChi.
bool Get_OmegaChiPhi(const Geometry_Matrix& M, float& omega, float& chi, float& phi, std::string_view option = "");
/// The frame at p0 with z along p1 - p0 and y normal to the plane of the three
/// points (T takes the points to Cartesian), and its Get_PhiTheChi angles; false, as
/// Get_PhiTheChi, when the points span no frame.
bool Get_Frame_From_Three_Points(const Atom_Vector& p1, const Atom_Vector& p2, const Atom_Vector& p0,
                                 const Geometry_Matrix& T, float& phi, float& theta, float& chi,
                                 Geometry_Matrix* R = nullptr, std::string_view option = "");
/// The rotation turning u into the direction of v, with its axis u x v (not
/// normalised) and angle in degrees when asked for.
void Get_Rotation_Between_Vectors(const Atom_Vector& u, const Atom_Vector& v, Geometry_Matrix& R,
                                  Atom_Vector* axis = nullptr, float* angle = nullptr);
/// Axis and angle in degrees (0 to 180) of a rotation matrix: M turns counter-clockwise by
/// the angle about the axis. The axis is not normalised: its length is 2 sin(angle), and
/// sqrt(2) at 180 degrees, where its first component is not negative.
void Get_Axis_Angle_From_Rotation(const Geometry_Matrix& M, Atom_Vector& axis, float& angle);

// ---------------------------------------------------------------------------
// Atom list in a new setting
// ---------------------------------------------------------------------------

/// Labelled points; the arrays have the capacity, Point_Count of them are in use.
struct Point_List_Type {
  int32_t Point_Count = 0;
  std::vector<std::string> Point_Label;   // 20 characters each
  std::vector<int32_t> Point_Flag;        // Set_Point_Orbits stores the orbit number here
  std::vector<Atom_Vector> Point_Pos;     // fractional coordinates
};

/// Arrays of n cleared points (arrays that have a size keep it); status 1 for
/// n < 1, non-zero when the memory is refused, else 0.
void Allocate_Point_List(int32_t n, Point_List_Type& list, int32_t& status);
void Deallocate_Point_List(Point_List_Type& list);
/// Orbit number (from 1, in the order of first points) of every point under the group.
void Set_Point_Orbits(const Space_Group_Type& group, Point_List_Type& list);
/// The distinct points of list_in in the cell of basis M with origin `origin`,
/// labelled "label_k"; list_out grows when it is too small. Status 1 for a
/// singular M (list_out untouched).
void Point_List_In_New_Cell(const Geometry_Matrix& M, const Atom_Vector& origin, const Point_List_Type& list_in,
                            Point_List_Type& list_out, int32_t& status);
/// One independent atom per orbit of the new group for every atom of `atoms`
/// (all positions in the old cell) carried into the new cell x_new =
/// Mt^-1 (x_old - origin), Mt = M with option "it"/"IT", else its transpose.
/// With `debug` the trace goes to "similar_debug.lis".
void Atoms_To_New_Setting(const Space_Group_Type& group, const Cell_Atom_List_Type& atoms, const Geometry_Matrix& M,
                          const Atom_Vector& origin, Atom_Site_List_Type& new_atoms, std::string_view option = "",
                          bool debug = false);

// ---------------------------------------------------------------------------
// Coordination tables
// ---------------------------------------------------------------------------

/// Neighbours of every atom of a list. The tables are matrices (slot - 1, atom - 1);
/// atom and operator numbers are stored from 1.
struct Coordination_Info_Type {
  int32_t Atom_Count = 0;
  int32_t Max_Neighbours = 0;
  std::vector<int32_t> Neighbour_Count;               // Atom_Count
  Int_Matrix_Type Neighbour_Atom;                     // Max_Neighbours x Atom_Count
  Int_Matrix_Type Neighbour_Operator;
  Real_Matrix_Type Neighbour_Distance;                // angstrom
  Real_Matrix_Type Neighbour_Distance_Sigma;          // angstrom
  Matrix_Type<Atom_Vector> Neighbour_Translation;     // fractional
};

/// The one instance of each thread.
inline thread_local Coordination_Info_Type Coordination_Info;

/// Replaces the tables with zeroed ones for n atoms and max(n m, trunc((dmax/0.4)^3))
/// neighbours, returned in max_neighbours.
void Allocate_Coordination_Info(int32_t n, int32_t m, float dmax, int32_t& max_neighbours);
void Deallocate_Coordination_Info();
/// Neighbours up to dmax of every atom (images under all operators of the group).
void Set_Coordination_Info(int32_t max_neighbours, float dmax, const Cell_Type& cell, const Space_Group_Type& group,
                           const Atom_Site_List_Type& atoms);
/// After atom `index` (from 1) moved: its neighbours and those of every atom that
/// was or is its neighbour, searched again (translations are not rewritten).
void Set_Coordination_Info_Atom(int32_t index, int32_t max_neighbours, float dmax, const Cell_Type& cell,
                                const Space_Group_Type& group, const Atom_Site_List_Type& atoms);

// ---------------------------------------------------------------------------
// Distance and angle listings
// ---------------------------------------------------------------------------
/// Fills Coordination_Info with the neighbours up to dmax of every atom and, on a
/// unit of 1 or more, lists them with the angles between neighbours up to dangl.
/// Clears the error state; sets it when an atom has too many neighbours.
void Calc_Distances_And_Angles(float dmax, float dangl, const Cell_Type& cell, const Space_Group_Type& group,
                               const Atom_Site_List_Type& atoms, std::optional<int32_t> unit = std::nullopt);
/// Lists the neighbours up to dmax of every atom on `unit`; stores nothing.
void Write_Distances(int32_t unit, float dmax, const Cell_Type& cell, const Space_Group_Type& group,
                     const Atom_Site_List_Type& atoms);
/// Distances up to dmax among the atoms of an expanded cell (centring and whole
/// lattice translations only), the distinct distances and, on a unit of 1 or
/// more, the listing and the neighbouring matrix. Clears the error state; sets it
/// when an atom has too many neighbours.
void P1_dist(float dmax, const Cell_Type& cell, const Space_Group_Type& group, Atoms_Neighbours_Type& neighbours,
             std::optional<int32_t> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Restraints file
// ---------------------------------------------------------------------------
/// Neighbours up to dmax with standard deviations into Coordination_Info (all
/// fields), angles between neighbours up to dangl, and on request the listing
/// (unit >= 1), the restraints file (opened on restraints_unit as file_name,
/// by default "ORVL_Restraints.tpcr") and the CIF geometry block on cif_unit.
/// Clears the error state; sets it when an atom has too many neighbours.
void Write_Distance_Angle_Restraints(float dmax, float dangl, const Cell_Type& cell, const Space_Group_Type& group,
                                     const Atom_Site_List_Type& atoms, std::optional<int32_t> unit = std::nullopt,
                                     std::optional<int32_t> restraints_unit = std::nullopt,
                                     std::optional<int32_t> cif_unit = std::nullopt,
                                     std::optional<std::string_view> file_name = std::nullopt,
                                     std::optional<float> restraint_dmax = std::nullopt,
                                     std::optional<float> min_angle = std::nullopt);

}  // namespace orvl
