// cell_metrics.hpp
// The unit-cell record of the library and everything computed from it: direct
// and reciprocal parameters, metric tensors, the crystal-to-Cartesian matrices
// of four Cartesian frames and the Busing-Levy matrix, volumes and their
// sigmas; Cartesian vectors and axis rotations; conversions of displacement
// parameters; derivatives of the orthogonalisation matrix; setting changes,
// primitive cells, the search of a transformation and strain tensors; Niggli
// reduction; two-fold axes, conventional cells and crystal families; the basis
// of a zone plane; the cell report and the binary cell record.
//
// Conventions:
// - Every quantity is single precision; angles are in degrees at the
//   interface, angle derivatives per radian.
// - A matrix m[i][j] is row i, column j; vectors are columns.
// - Transformation matrices of cells are in the row convention (row i is new
//   basis vector i in the old basis) unless an option text beginning "it" or
//   "IT" asks for the columns of the International Tables.
// - Failing routines set Cell_Error() and Cell_Error_Text() and return normally; each
//   routine says whether it clears them on entry.
// - No routine keeps state between calls besides the error state.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "library/math/error_state.hpp"
#include "library/math/matrix_3d.hpp"

namespace orvl {

using Cell_Vector = Vector_3<float>;
using Cell_Matrix = Matrix_3<float>;
using Cell_Int_Matrix = Matrix_3<int32_t>;
using Cell_Int_Vector = Vector_3<int32_t>;
/// A symmetric tensor as (11, 22, 33, 12, 13, 23).
using Tensor_Six = std::array<float, 6>;
/// Derivatives d[i][j][k] of matrix element (i, j) by parameter k (a, b, c, alpha, beta, gamma).
using Orth_Derivatives = std::array<std::array<std::array<float, 6>, 3>, 3>;
/// Niggli matrix n[row][column]: row 0 = (A, B, C), row 1 = (xi/2, eta/2, zeta/2).
using Niggli_Matrix = std::array<std::array<float, 3>, 2>;
/// Normalised Niggli form (A/C, B/C, xi/C, eta/C, zeta/C).
using Niggli_Form = std::array<float, 5>;

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
// The text holds at most 150 characters; blank when there is no error.
inline constexpr std::size_t Cell_Error_Text_Length = 150;
inline thread_local Error_Record_Type Cell_Error_Record{Cell_Error_Text_Length, Error_Text_Rule::Cut};
inline bool Cell_Error() { return Cell_Error_Record.Flag; }
inline const std::string& Cell_Error_Text() { return Cell_Error_Record.Text; }
inline void Set_Cell_Error(std::string_view message) { Cell_Error_Record.Set(message); }
inline void Clear_Cell_Error() { Cell_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// The cell record
// ---------------------------------------------------------------------------
struct Cell_Type {
  Cell_Vector Cell_Len{};       // a, b, c (angstrom)
  Cell_Vector Cell_Ang{};       // alpha, beta, gamma (degrees)
  Cell_Int_Vector Len_Aux{};    // free per-length words of the caller; zeroed without sigmas
  Cell_Int_Vector Ang_Aux{};    // free per-angle words of the caller; zeroed without sigmas
  Cell_Vector Cell_Len_Sig{};   // standard deviations of a, b, c
  Cell_Vector Cell_Ang_Sig{};   // standard deviations of the angles (degrees)
  Cell_Vector Rec_Len{};        // a*, b*, c* (1/angstrom)
  Cell_Vector Rec_Ang{};        // alpha*, beta*, gamma* (degrees)
  Cell_Matrix GD{};             // direct metric tensor
  Cell_Matrix GR{};             // reciprocal metric tensor
  Cell_Matrix Cr_Orth_cel{};    // columns: Cartesian components of a, b, c
  Cell_Matrix Orth_Cr_cel{};    // inverse of Cr_Orth_cel; rows: a*, b*, c*
  Cell_Matrix BL_M{};           // Busing-Levy B: Cartesian scattering vector = BL_M (h, k, l)
  Cell_Matrix BL_Minv{};        // inverse of BL_M
  float Dir_Vol = 0.0f;         // cubic angstrom
  float Dir_Vol_Sig = 0.0f;
  float Rec_Vol = 0.0f;         // 1 / Dir_Vol
  std::string CarType;          // frame of Cr_Orth_cel: "CA", "AB", "BC" or "BA"
  bool operator==(const Cell_Type&) const = default;
};

/// Fills every field of `cell` from the lengths and angles (angles below 1e-5
/// are taken as 90) in the Cartesian frame `frame` ("CA" when blank; "A", "B",
/// "C" stand for "AB", "BC", "CA"). Sigmas are used only when both are given.
/// Clears the error state; sets it for a singular cell (" Bad cell parameters ")
/// or an unknown frame (built in "CA").
void Set_Cell_Metrics(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Type& cell,
                      std::string_view frame = "", const std::optional<Cell_Vector>& length_sigmas = std::nullopt,
                      const std::optional<Cell_Vector>& angle_sigmas = std::nullopt);

/// Crystal-to-Cartesian matrix of the cell in `frame` (normalised as above).
/// Does not clear the error state; sets it for an unknown two-letter frame.
void Get_Cryst_Orthog_Matrix(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Matrix& matrix,
                             std::string_view frame = "");

// ---------------------------------------------------------------------------
// Free-standing metric routines, Cartesian vectors and axis rotations
// ---------------------------------------------------------------------------
/// Cartesian vector of v: mode "d"/"D" (direct components, frame of CarType),
/// "r"/"R" (reciprocal components, frame of CarType), "bl"/"BL" (reciprocal,
/// Busing-Levy frame), "bld"/"BLD" (direct, Busing-Levy frame). Any other mode
/// gives the zero vector.
Cell_Vector Cart_Vector(std::string_view mode, const Cell_Vector& v, const Cell_Type& cell);
/// Cart_Vector divided by its length; a zero vector is returned unchanged.
Cell_Vector Cart_Unit_Vector(std::string_view mode, const Cell_Vector& v, const Cell_Type& cell);
/// Right-handed rotation by `angle` degrees about `axis` (Cartesian, or direct
/// components of `cell` when it is given); a zero axis means (0, 0, 1).
Cell_Matrix Rotation_Matrix_Axis(const Cell_Vector& axis, float angle, const Cell_Type* cell = nullptr);
Cell_Matrix Direct_Metric(const Cell_Vector& lengths, const Cell_Vector& angles);
float Cell_Volume(const Cell_Vector& lengths, const Cell_Vector& angles);
void Reciprocal_Cell(const Cell_Vector& lengths, const Cell_Vector& angles, Cell_Vector& rec_lengths,
                     Cell_Vector& rec_angles, float& volume, float& rec_volume);
void Volume_And_Sigma(const Cell_Vector& lengths, const Cell_Vector& angles, const Cell_Vector& length_sigmas,
                      const Cell_Vector& angle_sigmas, float& volume, float& volume_sigma);
/// Volume sigma of the record's own parameters and sigmas.
float Cell_Volume_Sigma(const Cell_Type& cell);
/// Reorders and re-signs the columns of m (and the tags with them) so that
/// column j is the column with the largest element in row j, made positive there.
void Align_Matrix_Columns(std::array<int32_t, 3>& tags, Cell_Matrix& m);

// ---------------------------------------------------------------------------
// Displacement parameters (tensors as 11, 22, 33, 12, 13, 23)
// ---------------------------------------------------------------------------
Tensor_Six B_To_Beta(const Tensor_Six& b, const Cell_Type& cell);
Tensor_Six Beta_To_B(const Tensor_Six& beta, const Cell_Type& cell);
Tensor_Six U_To_Beta(const Tensor_Six& u, const Cell_Type& cell);
Tensor_Six Beta_To_U(const Tensor_Six& beta, const Cell_Type& cell);
Tensor_Six B_To_U(const Tensor_Six& b);
Tensor_Six U_To_B(const Tensor_Six& u);
Tensor_Six Biso_To_Beta(float biso, const Cell_Type& cell);
float U_Equiv(const Cell_Type& cell, const Tensor_Six& u);

// ---------------------------------------------------------------------------
// Derivatives of the orthogonalisation matrix
// ---------------------------------------------------------------------------
/// Derivatives of Cr_Orth_cel by the six parameters in frame "CA" (default) or
/// "AB" ("A"). Does not clear the error state; other frames set it and give zeros.
void Get_Deriv_Orth_Cell(const Cell_Type& cell, Orth_Derivatives& derivatives, std::string_view frame = "");

// ---------------------------------------------------------------------------
// Setting changes, primitive cells, transformation search, strain
// ---------------------------------------------------------------------------
/// New cell of the basis given by the rows of m (the columns with option "IT").
void Change_Setting_Cell(const Cell_Type& cell, const Cell_Matrix& m, Cell_Type& new_cell,
                         std::string_view option = "");
/// Primitive cell of a lattice centred as `lattice` (P, A, B, C, I, R, F; only
/// the first character counts) and the row-convention matrix to it.
void Get_Primitive_Cell(std::string_view lattice, const Cell_Type& cell, Cell_Type& primitive, Cell_Matrix& m);
/// The first integer matrix (elements -2 to 2, determinant 1) that turns the
/// cell into one within `tolerance` (angstrom and degrees summed) of `target`.
void Search_Cell_Transformation(const Cell_Type& cell, const std::array<float, 6>& target, Cell_Matrix& m,
                                bool& found, float tolerance = 0.3f);
/// Strain tensor between the states A and B of a cell (modes 1 to 4).
void Strain_Tensor(int32_t mode, const Cell_Matrix& a, const Cell_Matrix& b, Cell_Matrix& e);

// ---------------------------------------------------------------------------
// Niggli reduction: the optional outputs are filled when given
// ---------------------------------------------------------------------------
/// Reduces the Niggli matrix in place; `m` receives the integer matrix (row
/// convention, determinant 1) that turns the given basis into the reduced one.
void Niggli_Cell_NiggliMat(Niggli_Matrix& n, Niggli_Form* form = nullptr, Cell_Type* cell = nullptr,
                           Cell_Matrix* m = nullptr);
/// p = (a, b, c, alpha, beta, gamma), overwritten with the reduced parameters.
void Niggli_Cell_From_Cell(std::array<float, 6>& p, Niggli_Form* form = nullptr, Cell_Type* cell = nullptr,
                           Cell_Matrix* m = nullptr);
/// Clears the error state; overwrites the six parameters when no cell is asked for.
void Niggli_Cell_From_Params(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                             Niggli_Form* form = nullptr, Cell_Type* cell = nullptr, Cell_Matrix* m = nullptr);
/// Clears the error state; the reduced cell replaces `cell` when `reduced` is absent.
void Niggli_Cell_Type(Cell_Type& cell, Niggli_Form* form = nullptr, Cell_Type* reduced = nullptr,
                      Cell_Matrix* m = nullptr);
void Niggli_Cell_From_Vectors(const Cell_Vector& p, const Cell_Vector& q, const Cell_Vector& r,
                              Niggli_Form* form = nullptr, Cell_Type* cell = nullptr, Cell_Matrix* m = nullptr);

// ---------------------------------------------------------------------------
// Two-fold axes, conventional cell and crystal family
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Twofold_Axes = 12;

/// Two-fold axes of a lattice; axis k is column k of the 3 x 12 arrays,
/// stored here as [k][component].
struct Twofold_Axes_Type {
  int32_t N_Axes = 0;
  float Ang_Tol = 3.0f;
  std::array<Cell_Vector, 12> Cart_Axes{};
  std::array<Cell_Int_Vector, 12> Dir_Axes{};
  std::array<Cell_Int_Vector, 12> Rec_Axes{};
  std::array<int32_t, 12> Dot_Prod{};
  std::array<float, 12> Axis_Angle{};
  std::array<float, 12> Axis_Len{};
  Cell_Vector Cart_A{};
  Cell_Vector Cart_B{};
  Cell_Vector Cart_C{};
};

void Search_Twofold_Axes(const Cell_Type& cell, float tolerance, Twofold_Axes_Type& axes);
/// Conventional cell from the two-fold axes; `m` (row convention) is in the
/// basis of the cell that was searched.
void Conv_Cell_From_Twofold(const Twofold_Axes_Type& axes, Cell_Type& conventional, Cell_Int_Matrix& m,
                            std::string& message, bool& ok, float length_tolerance = 0.2f);
void Get_Crystal_Family(const std::array<float, 6>& parameters, std::string& family, std::string& symbol,
                        std::string& system);

// ---------------------------------------------------------------------------
// Basis of a zone plane
// ---------------------------------------------------------------------------
struct Zone_Axis_Type {
  int32_t Layer_Num = 0;
  Cell_Int_Vector Zone_Axis{};
  Cell_Int_Vector Basis_1{};
  Cell_Int_Vector Basis_2{};
};

/// Two short independent lattice vectors of the plane through the origin
/// perpendicular to `axis`: reciprocal vectors down to d-spacing `limit`, or
/// with `direct` direct vectors up to length `limit`.
void Zone_Plane_Basis(float limit, const Cell_Int_Vector& axis, const Cell_Type& cell, Zone_Axis_Type& zone,
                      bool& ok, bool direct = false);

// ---------------------------------------------------------------------------
// Report and binary record
// ---------------------------------------------------------------------------
/// The metric report of the cell on `unit` (the standard output without one).
void Write_Cell_Info(const Cell_Type& cell, std::optional<int> unit = std::nullopt);
/// Size of the binary cell record in bytes.
inline constexpr std::size_t Bin_Cell_Size = 298;
/// Writes the 298-byte record at the current position of a byte stream.
void Write_Bin_Cell(const Cell_Type& cell, std::ostream& out);
/// Reads the 298-byte record into the listed fields; ok false when it could not be read whole.
void Read_Bin_Cell(Cell_Type& cell, std::istream& in, bool& ok);

}  // namespace orvl
