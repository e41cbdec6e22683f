// geometry_3d.hpp
// Fixed-size geometry in three dimensions: cross, triple and outer products,
// 3x3 determinants and inverses, rotations about the axes, coordinate
// conversions, diagonalisation of a symmetric 3x3 matrix; the volume of convex
// polyhedra, barycentres, circle and sphere centres and best planes through
// points; and the small linear systems A x = b with an integer matrix whose
// whole solution set (point, line, plane or space) the space-group code
// writes as a coordinate triplet.
//
// Matrices are arrays of rows: m[i][j] is row i, column j. Point sets are
// arrays of 3-vectors. The tolerance Eps_Math3D, the error state and the sign generator
// of the plane fit are each thread's own (thread_local).
#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "library/math/error_state.hpp"
#include "library/math/matrix_3d.hpp"

namespace orvl {

using Int_Vector_3 = Vector_3<int32_t>;
using Real_Vector_3 = Vector_3<float>;
using Double_Vector_3 = Vector_3<double>;
using Complex_Vector_3 = Vector_3<std::complex<float>>;
using Double_Complex_Vector_3 = Vector_3<std::complex<double>>;
using Int_Matrix_3x3 = Matrix_3<int32_t>;
using Real_Matrix_3x3 = Matrix_3<float>;
using Double_Matrix_3x3 = Matrix_3<double>;
using Complex_Matrix_3x3 = Matrix_3<std::complex<float>>;
using Double_Complex_Matrix_3x3 = Matrix_3<std::complex<double>>;

// ---------------------------------------------------------------------------
// Tolerance and error state
// ---------------------------------------------------------------------------
inline constexpr float Default_Eps_Math3D = 1.0e-5f;
/// Tolerance of the coordinate conversions, the plane fit and the small systems.
inline thread_local float Eps_Math3D = Default_Eps_Math3D;
// The error text is blank-padded to its 150 characters.
inline constexpr std::size_t Geometry_3D_Error_Text_Length = 150;
inline thread_local Error_Record_Type Geometry_3D_Error_Record{Geometry_3D_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Geometry_3D_Error() { return Geometry_3D_Error_Record.Flag; }
inline const std::string& Geometry_3D_Error_Text() { return Geometry_3D_Error_Record.Text; }
inline void Set_Geometry_3D_Error(std::string_view message) { Geometry_3D_Error_Record.Set(message); }
inline void Clear_Geometry_3D_Error() { Geometry_3D_Error_Record.Clear(); }

void Set_Eps_Math3D(float eps);
void Reset_Eps_Math3D();

// ---------------------------------------------------------------------------
// Products, determinants, inverses, rotations
// ---------------------------------------------------------------------------
Int_Vector_3 Cross_ProductI(const Int_Vector_3& u, const Int_Vector_3& v);
Real_Vector_3 Cross_ProductR(const Real_Vector_3& u, const Real_Vector_3& v);
Double_Vector_3 Cross_ProductR_dp(const Double_Vector_3& u, const Double_Vector_3& v);
Complex_Vector_3 Cross_ProductC(const Complex_Vector_3& u, const Complex_Vector_3& v);
Double_Complex_Vector_3 Cross_ProductC_dp(const Double_Complex_Vector_3& u, const Double_Complex_Vector_3& v);

/// u . (v x w)
int32_t Triple_ProductI(const Int_Vector_3& u, const Int_Vector_3& v, const Int_Vector_3& w);
float Triple_ProductR(const Real_Vector_3& u, const Real_Vector_3& v, const Real_Vector_3& w);

int32_t Determ_3x3I(const Int_Matrix_3x3& a);
float Determ_3x3R(const Real_Matrix_3x3& a);

/// Inverse by cofactors; the zero matrix when |det| is not above the smallest normal number.
Real_Matrix_3x3 Invert_3x3_Cofactor(const Real_Matrix_3x3& a);
Double_Matrix_3x3 Invert_3x3_Cofactor_dp(const Double_Matrix_3x3& a);

/// The matrix M with M x = x cross v (x a column) and x M = v cross x (x a row).
Int_Matrix_3x3 Cross_MatrixI(const Int_Vector_3& v);
Real_Matrix_3x3 Cross_MatrixR(const Real_Vector_3& v);
Double_Matrix_3x3 Cross_MatrixR_dp(const Double_Vector_3& v);
Complex_Matrix_3x3 Cross_MatrixC(const Complex_Vector_3& v);
Double_Complex_Matrix_3x3 Cross_MatrixC_dp(const Double_Complex_Vector_3& v);

/// M(i, j) = u(i) v(j).
Int_Matrix_3x3 Outer_ProductI(const Int_Vector_3& u, const Int_Vector_3& v);
Real_Matrix_3x3 Outer_ProductR(const Real_Vector_3& u, const Real_Vector_3& v);
Double_Matrix_3x3 Outer_ProductR_dp(const Double_Vector_3& u, const Double_Vector_3& v);
Complex_Matrix_3x3 Outer_ProductC(const Complex_Vector_3& u, const Complex_Vector_3& v);
Double_Complex_Matrix_3x3 Outer_ProductC_dp(const Double_Complex_Vector_3& u, const Double_Complex_Vector_3& v);

/// Active counter-clockwise rotation of v by `angle` degrees about an axis.
Real_Vector_3 Rotate_About_X(const Real_Vector_3& v, float angle);
Real_Vector_3 Rotate_About_Y(const Real_Vector_3& v, float angle);
Real_Vector_3 Rotate_About_Z(const Real_Vector_3& v, float angle);

/// Euclidean length of M v.
float Mat_Vec_Modulus(const Real_Matrix_3x3& m, const Real_Vector_3& v);
/// The same in double precision, the elements of M taken as doubles: the length in
/// angstrom of a fractional difference v when M is a cell's crystal-to-Cartesian matrix.
double Mat_Vec_Modulus_dp(const Real_Matrix_3x3& m, const Double_Vector_3& v);

// ---------------------------------------------------------------------------
// Coordinate conversions (mode beginning with "D" or "d": angles in degrees)
// ---------------------------------------------------------------------------
void Cylin_To_Cart(float rho, float phi, float z, Real_Vector_3& c, std::string_view mode = {});
void Cylin_To_Cart_dp(double rho, double phi, double z, Double_Vector_3& c, std::string_view mode = {});
void Cart_To_Cylin(const Real_Vector_3& c, float& rho, float& phi, float& z, std::string_view mode = {});
void Cart_To_Cylin_dp(const Double_Vector_3& c, double& rho, double& phi, double& z, std::string_view mode = {});
/// theta is the polar angle from +z, phi the azimuth from +x towards +y.
void Spher_To_Cart(float r, float theta, float phi, Real_Vector_3& c, std::string_view mode = {});
void Spher_To_Cart_dp(double r, double theta, double phi, Double_Vector_3& c, std::string_view mode = {});
void Cart_To_Spher(const Real_Vector_3& c, float& r, float& theta, float& phi, std::string_view mode = {});
void Cart_To_Spher_dp(const Double_Vector_3& c, double& r, double& theta, double& phi, std::string_view mode = {});

// ---------------------------------------------------------------------------
// Matrix routines
// ---------------------------------------------------------------------------
/// Eigenvalues e and eigenvectors (columns of v, unsorted) of the symmetric
/// matrix given by the diagonal and upper triangle of a (cyclic Jacobi).
void Diagonalize_Sym_3x3(const Real_Matrix_3x3& a, Real_Vector_3& e, Real_Matrix_3x3& v);
/// b = a^-1 and ifail 0; for |det| < 1e-20 the adjugate, ifail 1 and the error state.
void Invert_Matrix_3x3(const Real_Matrix_3x3& a, Real_Matrix_3x3& b, int32_t& ifail);

// ---------------------------------------------------------------------------
// Planes, centroids and polyhedra
// ---------------------------------------------------------------------------
/// Volume of the convex polyhedron of the first n vertices, c a point inside.
float Convex_Polyhedron_Volume(int32_t n, std::span<const Real_Vector_3> v, const Real_Vector_3& c);
/// Mean b of the first n points; with s, the mean absolute uncertainty into *sb.
void Baricenter_Of_Points(int32_t n, std::span<const Real_Vector_3> p, Real_Vector_3& b,
                          std::span<const Real_Vector_3> s = {}, Real_Vector_3* sb = nullptr);
/// Centre of the circle through 3 points, or of the least-squares sphere through
/// more; bar the mean of the points.
void Centroid_Of_Vertices(int32_t n, std::span<const Real_Vector_3> v, Real_Vector_3& cent, Real_Vector_3& bar);
/// Plane a x + b y + c z + d = 0 through three points, (a, b, c) of unit length.
void Plane_From_Three_Points(const Real_Vector_3& p1, const Real_Vector_3& p2, const Real_Vector_3& p3, float& a,
                             float& b, float& c, float& d);
/// Weighted best plane through n points x with uncertainties sx; the uncertainties
/// of its coefficients into *splane. code beginning with "F"/"f": fractional
/// coordinates, turned Cartesian by m (Cartesian = m fractional).
void Get_Plane_From_Points(int32_t n, std::span<const Real_Vector_3> x, std::span<const Real_Vector_3> sx,
                           std::array<float, 4>& plane, std::array<float, 4>* splane = nullptr,
                           std::string_view code = {}, const Real_Matrix_3x3* m = nullptr);

// ---------------------------------------------------------------------------
// Small linear systems: coordinate i is x0[i] when ts[i] = 0, else
// x0[i] + xp[i] t_k with k = ts[i] the number (from 1) of the free parameter.
// ---------------------------------------------------------------------------
/// a[0] x + a[1] y = c.
void Solve_System_1x2(const std::array<int32_t, 2>& a, float c, std::array<float, 2>& x0, std::array<float, 2>& xp,
                      std::array<int32_t, 2>& ts);
void Solve_System_2x2(const std::array<std::array<int32_t, 2>, 2>& a, const std::array<float, 2>& b,
                      std::array<float, 2>& x0, std::array<float, 2>& xp, std::array<int32_t, 2>& ts);
/// a[0] x + a[1] y + a[2] z = t.
void Solve_System_1x3(const Int_Vector_3& a, float t, Real_Vector_3& x0, Real_Vector_3& xp, Int_Vector_3& ts);
void Solve_System_2x3(const std::array<Int_Vector_3, 2>& a, const std::array<float, 2>& b, Real_Vector_3& x0,
                      Real_Vector_3& xp, Int_Vector_3& ts);
void Solve_System_3x3(const Int_Matrix_3x3& a, const Real_Vector_3& b, Real_Vector_3& x0, Real_Vector_3& xp,
                      Int_Vector_3& ts);

}  // namespace orvl
