// matrix_3d.hpp
// Fixed-size vectors and matrices of three dimensions for any element type:
// sums, dot and cross products, norms, matrix products, transposes,
// determinants, cofactors and inverses. Every 3-vector and 3x3 matrix of the
// library (Real_Vector_3, Cell_Matrix, Atom_Vector, ...) is one of these two
// types, so the operations are written once here.
//
// A matrix is an array of rows: m[i][j] is row i, column j. Dot and matrix
// products sum their terms from zero, first to last, as the intrinsic
// DOT_PRODUCT and MATMUL of Fortran do, so that results (down to the sign of a zero) do
// not depend on which area computes them.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace orvl {

template <typename T>
using Vector_3 = std::array<T, 3>;
template <typename T>
using Matrix_3 = std::array<std::array<T, 3>, 3>;

namespace matrix_3d_detail {
template <typename T>
struct Is_Std_Array : std::false_type {};
template <typename T, std::size_t N>
struct Is_Std_Array<std::array<T, N>> : std::true_type {};
}  // namespace matrix_3d_detail

/// An element type of a vector (not itself an array, so that a matrix is not
/// taken for a vector of rows).
template <typename T>
concept Vector_Element = !matrix_3d_detail::Is_Std_Array<T>::value;

template <Vector_Element T>
constexpr Vector_3<T> Add(const Vector_3<T>& a, const Vector_3<T>& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

template <Vector_Element T>
constexpr Vector_3<T> Sub(const Vector_3<T>& a, const Vector_3<T>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

/// a . b in the common type of the two element types.
template <Vector_Element T, Vector_Element U>
constexpr std::common_type_t<T, U> Dot(const Vector_3<T>& a, const Vector_3<U>& b) {
  using R = std::common_type_t<T, U>;
  R s = R(0);
  for (std::size_t i = 0; i < 3; ++i) s += static_cast<R>(a[i]) * static_cast<R>(b[i]);
  return s;
}

/// Euclidean length, sqrt(a . a).
template <Vector_Element T>
T Norm(const Vector_3<T>& a) {
  return std::sqrt(Dot(a, a));
}

/// u x v.
template <Vector_Element T>
constexpr Vector_3<T> Cross(const Vector_3<T>& u, const Vector_3<T>& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

/// u . (v x w).
template <Vector_Element T>
constexpr T Triple(const Vector_3<T>& u, const Vector_3<T>& v, const Vector_3<T>& w) {
  return u[0] * (v[1] * w[2] - v[2] * w[1]) + u[1] * (v[2] * w[0] - v[0] * w[2]) + u[2] * (v[0] * w[1] - v[1] * w[0]);
}

/// Column j of m.
template <typename T>
constexpr Vector_3<T> Column(const Matrix_3<T>& m, std::size_t j) {
  return {m[0][j], m[1][j], m[2][j]};
}

template <typename T>
constexpr Matrix_3<T> Transposed(const Matrix_3<T>& m) {
  Matrix_3<T> t{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}

/// The matrix product a b.
template <typename T>
constexpr Matrix_3<T> Multiply(const Matrix_3<T>& a, const Matrix_3<T>& b) {
  Matrix_3<T> c{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      T s = T(0);
      for (std::size_t k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
      c[i][j] = s;
    }
  return c;
}

/// a v, the matrix acting on the column vector, in the common type of the
/// element types (an integer rotation acting on a real translation is real).
template <typename T, Vector_Element U>
constexpr Vector_3<std::common_type_t<T, U>> Multiply(const Matrix_3<T>& a, const Vector_3<U>& v) {
  Vector_3<std::common_type_t<T, U>> r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = Dot(a[i], v);
  return r;
}

/// The matrix with elements of type U.
template <typename U, typename T>
constexpr Matrix_3<U> Matrix_Cast(const Matrix_3<T>& m) {
  Matrix_3<U> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = static_cast<U>(m[i][j]);
  return r;
}

/// Determinant by expansion along the first row.
template <typename T>
constexpr T Determinant(const Matrix_3<T>& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

/// Cofactors C(i, j) of a: the inverse is the transposed cofactor matrix over
/// the determinant.
template <typename T>
constexpr Matrix_3<T> Cofactors(const Matrix_3<T>& a) {
  Matrix_3<T> c{};
  c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  c[0][1] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]);
  c[0][2] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  c[1][0] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]);
  c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  c[1][2] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]);
  c[2][0] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  c[2][1] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]);
  c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  return c;
}

/// Inverse of a real matrix by its cofactors; singular, and the zero matrix,
/// when |det| is not above the smallest normal number of T (NaN included).
template <typename T>
Matrix_3<T> Inverse(const Matrix_3<T>& a, bool& singular) {
  static_assert(std::is_floating_point_v<T>, "the inverse is of a real matrix");
  const Matrix_3<T> c = Cofactors(a);
  const T det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
  Matrix_3<T> b{};
  singular = !(std::abs(det) > std::numeric_limits<T>::min());
  if (singular) return b;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) b[i][j] = c[j][i] / det;
  return b;
}

}  // namespace orvl
