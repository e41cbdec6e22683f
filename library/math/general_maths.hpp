// general_maths.hpp
// The general mathematics of the library: the tolerances and the
// module's error state, trigonometry in degrees and tolerant scalar tests,
// vector and matrix utilities, Bessel and Debye functions, splines and
// smoothing, sorting and exchanges, LU decomposition, inversion and
// determinants, diagonalisation of symmetric and Hermitian matrices,
// linear-dependence tests, singular-value decomposition, integer row echelon
// and diagonal forms, linear interpolation and the partition of a text array.
//
// Conventions:
// - Single precision is `float`, double precision `double`, single complex
//   `std::complex<float>`, integers `int32_t`.
// - Containers are 0-based. Positions that the routines return or take as
//   numbers (locations of extremes, sorted indices, LU interchange records)
//   keep the values that count from 1.
// - Matrices are Matrix_Type (element (i, j) = row i, column j, counted from 0
//   by operator()); nested std::array<std::array<T, C>, R> converts to it.
// - Routines that take a count n together with an array use at most the
//   elements the array has.
//
// The module state (tolerances, error state, the partition stacks of SORT) is each
// thread's own (thread_local): a setting or an error on one thread is not seen on another.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------
/// A Rows x Columns matrix (either extent may be 0), stored column by column.
template <typename T>
struct Matrix_Type {
  std::int32_t Rows = 0;
  std::int32_t Columns = 0;
  std::vector<T> Elements;  // Rows*Columns values, column by column

  Matrix_Type() = default;
  /// rows x columns elements of value `fill` (negative extents count as 0).
  Matrix_Type(std::int32_t rows, std::int32_t columns, T fill = T{})
      : Rows(std::max(rows, 0)), Columns(std::max(columns, 0)),
        Elements(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns), fill) {}
  /// From a list of rows; shorter rows are completed with zeros.
  Matrix_Type(std::initializer_list<std::initializer_list<T>> rows) {
    Rows = static_cast<std::int32_t>(rows.size());
    Columns = 0;
    for (const auto& r : rows) Columns = std::max(Columns, static_cast<std::int32_t>(r.size()));
    Elements.assign(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns), T{});
    std::int32_t i = 0;
    for (const auto& r : rows) {
      std::int32_t j = 0;
      for (const T& x : r) (*this)(i, j++) = x;
      ++i;
    }
  }
  /// From a fixed array of rows: a[i][j] is row i, column j.
  template <std::size_t R, std::size_t C>
  Matrix_Type(const std::array<std::array<T, C>, R>& a)  // NOLINT: implicit on purpose
      : Matrix_Type(static_cast<std::int32_t>(R), static_cast<std::int32_t>(C)) {
    for (std::size_t i = 0; i < R; ++i)
      for (std::size_t j = 0; j < C; ++j) (*this)(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)) = a[i][j];
  }

  T& operator()(std::int32_t i, std::int32_t j) {
    return Elements[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(Rows)];
  }
  const T& operator()(std::int32_t i, std::int32_t j) const {
    return Elements[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(Rows)];
  }
  /// Column j as a contiguous span of Rows elements.
  std::span<T> Column(std::int32_t j) {
    return std::span<T>(Elements).subspan(static_cast<std::size_t>(j) * static_cast<std::size_t>(Rows),
                                          static_cast<std::size_t>(Rows));
  }
  std::span<const T> Column(std::int32_t j) const {
    return std::span<const T>(Elements).subspan(static_cast<std::size_t>(j) * static_cast<std::size_t>(Rows),
                                                static_cast<std::size_t>(Rows));
  }
  /// The leading R x C block as a fixed array of rows (zeros beyond the extents).
  template <std::size_t R, std::size_t C>
  std::array<std::array<T, C>, R> To_Array() const {
    std::array<std::array<T, C>, R> a{};
    for (std::size_t i = 0; i < R && static_cast<std::int32_t>(i) < Rows; ++i)
      for (std::size_t j = 0; j < C && static_cast<std::int32_t>(j) < Columns; ++j)
        a[i][j] = (*this)(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
    return a;
  }
  friend bool operator==(const Matrix_Type&, const Matrix_Type&) = default;
};

using Int_Matrix_Type = Matrix_Type<std::int32_t>;
using Real_Matrix_Type = Matrix_Type<float>;
using Double_Matrix_Type = Matrix_Type<double>;
using Complex_Matrix_Type = Matrix_Type<std::complex<float>>;
using Logical_Matrix_Type = Matrix_Type<std::uint8_t>;  // 0 = false, otherwise true

/// The n x n identity of element type T.
template <typename T>
Matrix_Type<T> Identity_Matrix(std::int32_t n) {
  Matrix_Type<T> m(n, n);
  for (std::int32_t i = 0; i < m.Rows; ++i) m(i, i) = T(1);
  return m;
}

/// Transpose of a matrix.
template <typename T>
Matrix_Type<T> Transposed(const Matrix_Type<T>& a) {
  Matrix_Type<T> t(a.Columns, a.Rows);
  for (std::int32_t j = 0; j < a.Columns; ++j)
    for (std::int32_t i = 0; i < a.Rows; ++i) t(j, i) = a(i, j);
  return t;
}

// ---------------------------------------------------------------------------
// Tolerances and error state
// ---------------------------------------------------------------------------
inline constexpr float Default_Maths_Tolerance_sp = 1.0e-5f;
/// Tolerance of every single-precision tolerant test of the module.
inline thread_local float Maths_Tolerance_sp = Default_Maths_Tolerance_sp;
/// Tolerance of the double integrality tests and of the tridiagonal iterations.
inline thread_local double Maths_Tolerance_dp = 1.0e-12;

// Error state of the module: set by the Debye functions, SORT, the tridiagonal
// iterations and diagonalisations, the linear-dependence tests and the
// singular-value decompositions; reset by Clear_Maths_Error. Each routine
// documents whether it clears the state on entry. The message is kept
// blank-padded to its fixed length.
inline constexpr std::size_t Maths_Error_Text_Length = 150;
inline thread_local Error_Record_Type Maths_Error_Record{Maths_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Maths_Error() { return Maths_Error_Record.Flag; }
inline const std::string& Maths_Error_Text() { return Maths_Error_Record.Text; }
inline void Set_Maths_Error(std::string_view message) { Maths_Error_Record.Set(message); }
inline void Clear_Maths_Error() { Maths_Error_Record.Clear(); }

float Get_Tolerance_sp();
double Get_Tolerance_dp();
/// The tolerance is taken unchanged (no check of sign or size).
void Set_Tolerance_sp(float tolerance);
void Set_Tolerance_dp(double tolerance);
/// Maths_Tolerance_sp back to 1.0e-5 (Maths_Tolerance_dp is not touched).
void Reset_Tolerance_sp();

/// Sets Maths_Tolerance_sp for the lifetime of the guard and restores the value found on
/// entry on every path out.
class Tolerance_Guard {
 public:
  explicit Tolerance_Guard(float tolerance) : saved_(Get_Tolerance_sp()) { Set_Tolerance_sp(tolerance); }
  ~Tolerance_Guard() { Set_Tolerance_sp(saved_); }
  Tolerance_Guard(const Tolerance_Guard&) = delete;
  Tolerance_Guard& operator=(const Tolerance_Guard&) = delete;

 private:
  float saved_;
};

// ---------------------------------------------------------------------------
// Conversion of counts computed in floating point
// ---------------------------------------------------------------------------
/// The integer part of x (truncation toward zero) kept within the range of a
/// 4-byte integer, NaN giving 0: converting a count computed from outside
/// numbers is then always defined and never wraps around.
inline std::int32_t Saturated_Int32(double x) {
  if (std::isnan(x)) return 0;
  if (x <= -2147483648.0) return INT32_MIN;
  if (x >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(x);
}

/// The integer nearest to x, halves away from zero, kept within the range of
/// a 4-byte integer like Saturated_Int32: beyond it the nearer end of the
/// range, NaN giving 0. The one rounding to an integer of the library.
inline std::int32_t Nint(double x) { return Saturated_Int32(std::round(x)); }

// ---------------------------------------------------------------------------
// Degree trigonometry, polar angle, scalar tests
// ---------------------------------------------------------------------------
inline constexpr double Deg_To_Rad = 0.017453292519943295;
inline constexpr double Rad_To_Deg = 57.29577951308232;

// No reduction of the angle is made: Cos_Deg_dp(90) is about 6.1e-17.
float Sin_Deg_sp(float angle);
double Sin_Deg_dp(double angle);
float Cos_Deg_sp(float angle);
double Cos_Deg_dp(double angle);
float Tan_Deg_sp(float angle);
double Tan_Deg_dp(double angle);
/// Angle in [-90, 90]; an argument beyond +-1 gives +-90.
float Asin_Deg_sp(float x);
double Asin_Deg_dp(double x);
/// Angle in [0, 180]; an argument above 1 gives 0, below -1 gives 180.
float Acos_Deg_sp(float x);
double Acos_Deg_dp(double x);
float Atan_Deg_sp(float x);
double Atan_Deg_dp(double x);
/// Two-argument arc tangent in degrees: ordinate first, then abscissa.
float Atan2_Deg_sp(float y, float x);
double Atan2_Deg_dp(double y, double x);

/// Polar angle of the point (x, y) in (-pi, pi], in degrees when `in_degrees`;
/// 0 when both coordinates are below 1.0e-5 in magnitude.
void Polar_Angle_sp(float y, float x, float& angle, bool in_degrees = false);
void Polar_Angle_dp(double y, double x, double& angle, bool in_degrees = false);

/// abs(x) not greater than Maths_Tolerance_sp (a NaN passes).
bool Is_Negligible_sp(float x);
/// Modulus of z not greater than Maths_Tolerance_sp.
bool Is_Negligible_Complex(std::complex<float> z);
/// x within Maths_Tolerance_sp of its nearest 32-bit integer.
bool Is_Integral_Value(float x);
/// x within Maths_Tolerance_dp of its nearest 32-bit integer.
bool Is_Integral_Value_dp(double x);
/// Every element integral (an empty array is).
bool Is_Integral_Vector(std::span<const float> v);
bool Is_Integral_Vector_dp(std::span<const double> v);
bool Is_Integral_Matrix(const Real_Matrix_Type& a);
bool Is_Integral_Matrix_dp(const Double_Matrix_Type& a);

// ---------------------------------------------------------------------------
// LU decomposition, determinants, inverses, hypotenuse, outer product
// ---------------------------------------------------------------------------
// These routines report a singular matrix through their `singular` argument
// and never touch the module error state. Interchange records hold row
// numbers counted from 1: element j (0-based) is the row exchanged with row
// j + 1 at step j + 1. A matrix that is not square is reported singular and
// left unchanged.

/// LU factors of the square matrix `a` in place (scaled partial pivoting);
/// threshold 1.0e-7 (sp) or 1.0e-35 (dp) for negligible rows and pivots.
void LU_Decomposition_sp(Real_Matrix_Type& a, float& parity, bool& singular);
void LU_Decomposition_sp(Real_Matrix_Type& a, float& parity, bool& singular, std::vector<std::int32_t>& indx);
void LU_Decomposition_dp(Double_Matrix_Type& a, double& parity, bool& singular);
void LU_Decomposition_dp(Double_Matrix_Type& a, double& parity, bool& singular, std::vector<std::int32_t>& indx);

/// Determinant of the leading n x n block of `a` (0 when singular, or when n
/// exceeds the extents of `a`).
void Determinant_sp(const Real_Matrix_Type& a, std::int32_t n, float& determinant);
void Determinant_dp(const Double_Matrix_Type& a, std::int32_t n, double& determinant);
/// Determinant of the real form of order 2n of the complex block: |det(a)|^2.
void Determinant_C(const Complex_Matrix_Type& a, std::int32_t n, float& determinant);

/// b = inverse of the square matrix a; singular when the factorisation is, or
/// when |det(a)| <= 1.0e-36 (b then holds a copy of a or its factors).
void Invert_Matrix_sp(const Real_Matrix_Type& a, Real_Matrix_Type& b, bool& singular);
void Invert_Matrix_sp(const Real_Matrix_Type& a, Real_Matrix_Type& b, bool& singular,
                      std::vector<std::int32_t>& indx);
void Invert_Matrix_dp(const Double_Matrix_Type& a, Double_Matrix_Type& b, bool& singular);
void Invert_Matrix_dp(const Double_Matrix_Type& a, Double_Matrix_Type& b, bool& singular,
                      std::vector<std::int32_t>& indx);

/// Fixed-size forms of the inverse (a[i][j] is row i, column j).
template <std::size_t N>
void Invert_Matrix_sp(const std::array<std::array<float, N>, N>& a, std::array<std::array<float, N>, N>& b,
                      bool& singular) {
  Real_Matrix_Type r;
  Invert_Matrix_sp(Real_Matrix_Type(a), r, singular);
  b = r.template To_Array<N, N>();
}
template <std::size_t N>
void Invert_Matrix_dp(const std::array<std::array<double, N>, N>& a, std::array<std::array<double, N>, N>& b,
                      bool& singular) {
  Double_Matrix_Type r;
  Invert_Matrix_dp(Double_Matrix_Type(a), r, singular);
  b = r.template To_Array<N, N>();
}

/// sqrt(x^2 + y^2) without intermediate overflow or underflow.
float Hypotenuse_sp(float x, float y);
double Hypotenuse_dp(double x, double y);

/// r(i, j) = x(i) y(j), an x.size() x y.size() matrix.
Real_Matrix_Type Outer_Product_sp(std::span<const float> x, std::span<const float> y);
Double_Matrix_Type Outer_Product_dp(std::span<const double> x, std::span<const double> y);

// ---------------------------------------------------------------------------
// Vector and matrix utilities (none of these reads or sets the error state)
// ---------------------------------------------------------------------------
/// n! for 1 <= n <= 12, 1 for n < 1, 0 for n > 12 (beyond 32 bits).
std::int32_t Factorial_Int(std::int32_t n);
/// 1 x 2 x ... x n in single / double precision (1 for n < 1).
float Factorial_Real(std::int32_t n);
double Factorial_Double(std::int32_t n);

/// True when the first n elements of a and b are proportional within
/// Maths_Tolerance_sp (their first non-negligible components at the same place).
bool Int_Vectors_Collinear(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int32_t n);
bool Real_Vectors_Collinear(std::span<const float> a, std::span<const float> b, std::int32_t n);
bool Complex_Vectors_Collinear(std::span<const std::complex<float>> a, std::span<const std::complex<float>> b,
                               std::int32_t n);

/// The 1000 primes from 2 to 7919.
std::span<const std::int32_t> Prime_Table();
/// False when a prime of the table (those up to the first prime >= limit, all
/// of them for a limit of 7920 or more; limit = largest |v(i)| when absent)
/// divides every element; false for a zero or empty vector.
bool Is_Coprime_Vector(std::span<const std::int32_t> v);
bool Is_Coprime_Vector(std::span<const std::int32_t> v, std::int32_t limit);
/// w = v divided by every prime of the table (up to the first above max |v(i)|)
/// that divides all elements, with multiplicity; factor = their product.
void Reduce_Common_Factor(std::span<const std::int32_t> v, std::vector<std::int32_t>& w);
void Reduce_Common_Factor(std::span<const std::int32_t> v, std::vector<std::int32_t>& w, std::int32_t& factor);

// Equality: integers exactly, single reals within Maths_Tolerance_sp. The _N
// variants compare the first n elements (leading n x n block); n <= 0 gives true.
bool Equal_Int_Vectors_N(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int32_t n);
bool Equal_Int_Vectors(std::span<const std::int32_t> a, std::span<const std::int32_t> b);
bool Equal_Real_Vectors_N(std::span<const float> a, std::span<const float> b, std::int32_t n);
bool Equal_Real_Vectors(std::span<const float> a, std::span<const float> b);
bool Equal_Int_Matrices_N(const Int_Matrix_Type& a, const Int_Matrix_Type& b, std::int32_t n);
/// Over the shape of a (false when b is smaller).
bool Equal_Int_Matrices(const Int_Matrix_Type& a, const Int_Matrix_Type& b);
bool Equal_Real_Matrices_N(const Real_Matrix_Type& a, const Real_Matrix_Type& b, std::int32_t n);
bool Equal_Real_Matrices(const Real_Matrix_Type& a, const Real_Matrix_Type& b);

/// Euclidean norm of the first n elements, scaled against overflow and underflow.
float Euclidean_Norm(std::int32_t n, std::span<const float> x);

/// Position (from 1) of the first largest / smallest element; 1 for an empty vector.
std::int32_t Max_Location_Int(std::span<const std::int32_t> v);
std::int32_t Max_Location_Real(std::span<const float> v);
std::int32_t Max_Location_Double(std::span<const double> v);
std::int32_t Min_Location_Int(std::span<const std::int32_t> v);
std::int32_t Min_Location_Real(std::span<const float> v);
std::int32_t Min_Location_Double(std::span<const double> v);

/// limits(0, i) <= values(i) <= limits(1, i) for the first n values (limits is 2 x n).
bool Within_Limits_Int(std::int32_t n, const Int_Matrix_Type& limits, std::span<const std::int32_t> values);
bool Within_Limits_Real(std::int32_t n, const Real_Matrix_Type& limits, std::span<const float> values);
bool Within_Limits_Double(std::int32_t n, const Double_Matrix_Type& limits, std::span<const double> values);

/// Every element zero (reals: |x| <= 1.0e-5 single, 1.0e-8 double).
bool Is_Zero_Vector_Int(std::span<const std::int32_t> v);
bool Is_Zero_Vector_Real(std::span<const float> v);
bool Is_Zero_Vector_Double(std::span<const double> v);
/// Every element off the diagonal zero (same thresholds), any shape.
bool Is_Diagonal_Matrix_Int(const Int_Matrix_Type& a);
bool Is_Diagonal_Matrix_Real(const Real_Matrix_Type& a);
bool Is_Diagonal_Matrix_Double(const Double_Matrix_Type& a);

/// Position j (from 1) in the ascending first n elements of v with
/// v(j) < x <= v(j+1); 1 when x <= v(1), n when x >= v(n), 0 when n < 1.
std::int32_t Locate_In_Sorted(std::span<const float> v, std::int32_t n, float x);
std::int32_t Locate_In_Sorted_All(std::span<const float> v, float x);
std::int32_t Locate_In_Sorted_Int(std::span<const std::int32_t> v, std::int32_t n, std::int32_t x);
std::int32_t Locate_In_Sorted_Int_All(std::span<const std::int32_t> v, std::int32_t x);

/// n x n upper (row <= column) or lower (row >= column) triangle of a, zeros elsewhere.
Int_Matrix_Type Upper_Triangle_Int(const Int_Matrix_Type& a, std::int32_t n);
Real_Matrix_Type Upper_Triangle_Real(const Real_Matrix_Type& a, std::int32_t n);
Int_Matrix_Type Lower_Triangle_Int(const Int_Matrix_Type& a, std::int32_t n);
Real_Matrix_Type Lower_Triangle_Real(const Real_Matrix_Type& a, std::int32_t n);
inline Int_Matrix_Type Upper_Triangle(const Int_Matrix_Type& a, std::int32_t n) { return Upper_Triangle_Int(a, n); }
inline Real_Matrix_Type Upper_Triangle(const Real_Matrix_Type& a, std::int32_t n) { return Upper_Triangle_Real(a, n); }
inline Int_Matrix_Type Lower_Triangle(const Int_Matrix_Type& a, std::int32_t n) { return Lower_Triangle_Int(a, n); }
inline Real_Matrix_Type Lower_Triangle(const Real_Matrix_Type& a, std::int32_t n) { return Lower_Triangle_Real(a, n); }

/// Each element x becomes (x + 10) - trunc(x + 10), the sum rounded to single
/// precision: the fractional part in [0, 1) for x >= -10.
std::vector<float> Reduce_Mod_One(std::span<const float> v);
template <std::size_t N>
std::array<float, N> Reduce_Mod_One(const std::array<float, N>& v) {
  const std::vector<float> r = Reduce_Mod_One(std::span<const float>(v));
  std::array<float, N> out{};
  std::copy(r.begin(), r.end(), out.begin());
  return out;
}

/// sqrt(x . G x) and x . G y; G must be k x k for vectors of length k, else
/// the result is 1.1754944e-38.
float Norm_With_MetricI(std::span<const std::int32_t> x, const Real_Matrix_Type& g);
float Norm_With_MetricR(std::span<const float> x, const Real_Matrix_Type& g);
float Scalar_With_MetricI(std::span<const std::int32_t> x, std::span<const std::int32_t> y, const Real_Matrix_Type& g);
float Scalar_With_MetricR(std::span<const float> x, std::span<const float> y, const Real_Matrix_Type& g);

/// Sum of the diagonal elements (over the smaller extent).
std::int32_t Trace_Int_Matrix(const Int_Matrix_Type& a);
float Trace_Real_Matrix(const Real_Matrix_Type& a);
std::complex<float> Trace_Complex_Matrix(const Complex_Matrix_Type& a);

/// Median of the first n elements of v, which is left partly reordered (0 for n < 1).
void Median(std::span<float> v, std::int32_t n, float& median);

// ---------------------------------------------------------------------------
// Bessel and Debye functions, Chebyshev series, error function
// ---------------------------------------------------------------------------
/// Bessel functions of the first kind (rational approximations below 8,
/// asymptotic forms above; Jn by recurrence). A negative order uses
/// J(-n) = (-1)^n J(n).
float Bessel_J0(float x);
float Bessel_J1(float x);
float Bessel_Jn(std::int32_t n, float x);

/// Debye functions n/x^n times the integral of t^n/(e^t - 1) from 0 to x, for
/// x >= 0. A negative x sets the error state (not cleared otherwise) and gives 0.
double DEBYE1(double x);
double DEBYE2(double x);
double DEBYE3(double x);
double DEBYE4(double x);
/// Power series of the Debye function of order n for |x| <= 2 pi (clears the
/// error state; beyond 2 pi it sets it and gives 0).
double DEBYEN(std::int32_t n, double x);
/// Debye function of any order n >= 1; failures set the error state and give 0.
double Debye_Function_dp(std::int32_t n, double x);
float Debye_Function_sp(std::int32_t n, float x);
/// a(0)/2 + sum of a(k) T_k(t), k = 1..m (m limited to a.size() - 1).
double Chebyshev_Series_Value(std::int32_t m, std::span<const double> a, double t);
/// Error function by rational approximations.
float Erf_Approx_sp(float x);
/// Nodes (ascending) and weights of the n-point Gauss-Legendre rule on [-1, 1].
void Gauss_Legendre_Rule(std::int32_t n, std::vector<double>& nodes, std::vector<double>& weights);

// ---------------------------------------------------------------------------
// Cubic splines and smoothing (single precision; abscissae strictly increasing)
// ---------------------------------------------------------------------------
// Output vectors that are shorter than n are lengthened to n. Two equal
// neighbouring abscissae give all second derivatives 0 (the polyline through
// the points), and a zero interval interpolates as its left point.

/// Second derivatives y2 of the spline through the first n points with the given
/// end slopes (a natural end where a slope exceeds 1.0e30).
void Spline_Derivatives(std::span<const float> x, std::span<const float> y, std::int32_t n, float yp1, float ypn,
                        std::vector<float>& y2);
/// Second derivatives of the spline whose end slopes are those of the end chords.
void Spline_Derivatives_Auto(std::span<const float> x, std::span<const float> y, std::int32_t n,
                             std::vector<float>& y2);
/// Value of the spline at t (outside the table, the cubic of the end interval).
void Spline_Interpolate(std::span<const float> x, std::span<const float> y, std::span<const float> y2, std::int32_t n,
                        float t, float& value);
/// Slope of the spline at each node by a centred difference over the local step.
void Spline_Slopes_At_Nodes(std::span<const float> x, std::span<const float> y, std::int32_t n,
                            std::span<const float> y2, std::vector<float>& d);
/// Seven-point smoothing (weights 1 5 10 0 10 5 1), `passes` times, in place.
/// Curves of fewer than 6 points are left as they are.
void Smooth_Curve(std::span<float> y, std::int32_t n, std::int32_t passes);
/// The same into `out`, leaving y unchanged (nothing is written for passes <= 0).
void Smooth_Curve(std::span<const float> y, std::int32_t n, std::int32_t passes, std::vector<float>& out);

// ---------------------------------------------------------------------------
// Sorting and exchanges
// ---------------------------------------------------------------------------
/// indx(1..n) = 1..n in ascending order of arr (index values count from 1).
/// Clears the error state on entry; sets " NSTACK too small in SORT" when the
/// partition stack is exhausted. Not re-entrant (module partition stacks).
void SORT_REAL_INDEX(std::span<const float> arr, std::int32_t n, std::vector<std::int32_t>& indx);
void SORT_INT_INDEX(std::span<const std::int32_t> arr, std::int32_t n, std::vector<std::int32_t>& indx);
inline void SORT(std::span<const float> arr, std::int32_t n, std::vector<std::int32_t>& indx) {
  SORT_REAL_INDEX(arr, n, indx);
}
inline void SORT(std::span<const std::int32_t> arr, std::int32_t n, std::vector<std::int32_t>& indx) {
  SORT_INT_INDEX(arr, n, indx);
}

/// idx_out = the first n values of idx_in (positions in keys, from 1) in
/// ascending order of their keys, equal keys in input order. Positions outside
/// keys sort after all others.
void Counting_Sort_Index(std::span<const std::int32_t> keys, std::int32_t n, std::span<const std::int32_t> idx_in,
                         std::vector<std::int32_t>& idx_out);

/// Texts in ascending order of their bytes, compared as if blank-padded to one length.
void Sort_Strings(std::span<std::string> a);

/// d(1..n) in descending order; with flag 1 the columns of v follow the exchanges.
void Sort_Descending_With_Columns(std::span<float> d, Real_Matrix_Type& v, std::int32_t n, std::int32_t flag);

/// Rearranges `list` around its first element; marker (from 1) is where the
/// part not below the pivot begins (2 <= marker <= size + 1; 1 for an empty list).
void Split_Strings_By_Pivot(std::span<std::string> list, std::int32_t& marker);

// Exchanges of values; the vector forms exchange the common length.
void Swap_Complex_Values(std::complex<float>& a, std::complex<float>& b);
void Swap_Complex_Vectors(std::span<std::complex<float>> a, std::span<std::complex<float>> b);
void Swap_Complex_Matrices(Complex_Matrix_Type& a, Complex_Matrix_Type& b);
void Swap_Int_Values(std::int32_t& a, std::int32_t& b);
void Swap_Int_Vectors(std::span<std::int32_t> a, std::span<std::int32_t> b);
void Swap_Int_Matrices(Int_Matrix_Type& a, Int_Matrix_Type& b);
void Swap_Real_Values(float& a, float& b);
void Swap_Real_Vectors(std::span<float> a, std::span<float> b);
void Swap_Real_Matrices(Real_Matrix_Type& a, Real_Matrix_Type& b);
void Swap_Double_Values(double& a, double& b);
void Swap_Double_Vectors(std::span<double> a, std::span<double> b);
void Swap_Double_Matrices(Double_Matrix_Type& a, Double_Matrix_Type& b);

inline void Swap(std::complex<float>& a, std::complex<float>& b) { Swap_Complex_Values(a, b); }
inline void Swap(std::span<std::complex<float>> a, std::span<std::complex<float>> b) { Swap_Complex_Vectors(a, b); }
inline void Swap(Complex_Matrix_Type& a, Complex_Matrix_Type& b) { Swap_Complex_Matrices(a, b); }
inline void Swap(std::int32_t& a, std::int32_t& b) { Swap_Int_Values(a, b); }
inline void Swap(std::span<std::int32_t> a, std::span<std::int32_t> b) { Swap_Int_Vectors(a, b); }
inline void Swap(Int_Matrix_Type& a, Int_Matrix_Type& b) { Swap_Int_Matrices(a, b); }
inline void Swap(float& a, float& b) { Swap_Real_Values(a, b); }
inline void Swap(std::span<float> a, std::span<float> b) { Swap_Real_Vectors(a, b); }
inline void Swap(Real_Matrix_Type& a, Real_Matrix_Type& b) { Swap_Real_Matrices(a, b); }
inline void Swap(double& a, double& b) { Swap_Double_Values(a, b); }
inline void Swap(std::span<double> a, std::span<double> b) { Swap_Double_Vectors(a, b); }
inline void Swap(Double_Matrix_Type& a, Double_Matrix_Type& b) { Swap_Double_Matrices(a, b); }

/// Exchanges where the mask is true (4-byte elements: integers and single reals).
void Swap_Masked_Value(std::int32_t& a, std::int32_t& b, bool mask);
void Swap_Masked_Value(float& a, float& b, bool mask);
void Swap_Masked_Vector(std::span<std::int32_t> a, std::span<std::int32_t> b, const std::vector<bool>& mask);
void Swap_Masked_Vector(std::span<float> a, std::span<float> b, const std::vector<bool>& mask);
void Swap_Masked_Matrix(Int_Matrix_Type& a, Int_Matrix_Type& b, const Logical_Matrix_Type& mask);
void Swap_Masked_Matrix(Real_Matrix_Type& a, Real_Matrix_Type& b, const Logical_Matrix_Type& mask);
inline void Swap_Masked(std::int32_t& a, std::int32_t& b, bool mask) { Swap_Masked_Value(a, b, mask); }
inline void Swap_Masked(float& a, float& b, bool mask) { Swap_Masked_Value(a, b, mask); }
inline void Swap_Masked(std::span<std::int32_t> a, std::span<std::int32_t> b, const std::vector<bool>& mask) {
  Swap_Masked_Vector(a, b, mask);
}
inline void Swap_Masked(std::span<float> a, std::span<float> b, const std::vector<bool>& mask) {
  Swap_Masked_Vector(a, b, mask);
}
inline void Swap_Masked(Int_Matrix_Type& a, Int_Matrix_Type& b, const Logical_Matrix_Type& mask) {
  Swap_Masked_Matrix(a, b, mask);
}
inline void Swap_Masked(Real_Matrix_Type& a, Real_Matrix_Type& b, const Logical_Matrix_Type& mask) {
  Swap_Masked_Matrix(a, b, mask);
}

// ---------------------------------------------------------------------------
// Tridiagonal QL iteration, diagonalisation of symmetric and Hermitian matrices
// ---------------------------------------------------------------------------
// Single precision; negligibility is judged against Maths_Tolerance_dp. A
// tridiagonal matrix is its diagonal d(1..n) and its subdiagonal in e(2..n)
// (e(1) = 0), as the reductions return it.

/// Eigenvalues of the tridiagonal (d, e) into d (e is destroyed). Clears the
/// error state; sets " Too many iterations in TQLI1" after 200 iterations.
void TQLI1(std::span<float> d, std::span<float> e, std::int32_t n);
/// The same with the eigenvectors: z holds the transformation of the reduction
/// (or the identity) on entry and the eigenvectors in columns on return.
void TQLI2(std::span<float> d, std::span<float> e, std::int32_t n, Real_Matrix_Type& z);
/// Householder reduction of the symmetric a (lower triangle read; destroyed).
void Tridiagonal_Reduction1(Real_Matrix_Type& a, std::int32_t n, std::vector<float>& d, std::vector<float>& e);
/// The same, leaving in a the orthogonal Q with Q^T A Q = (d, e).
void Tridiagonal_Reduction2(Real_Matrix_Type& a, std::int32_t n, std::vector<float>& d, std::vector<float>& e);

/// Eigenvalues (and eigenvectors, in columns) of the leading n x n block of the
/// real symmetric A (its lower triangle is read), in decreasing order unless
/// `keep_order`. The eigenvalue vector is zeroed first (lengthened to n when
/// shorter). Clears the error state; sets it when n exceeds the extents of A.
void Diagonalize_SYMM(const Real_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      bool keep_order = false);
void Diagonalize_SYMM(const Real_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      Real_Matrix_Type& eigenvectors, bool keep_order = false);
/// The same for a complex Hermitian A, through its real form of order 2n.
void Diagonalize_HERM(const Complex_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      bool keep_order = false);
void Diagonalize_HERM(const Complex_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      Complex_Matrix_Type& eigenvectors, bool keep_order = false);

// ---------------------------------------------------------------------------
// Singular-value decomposition, rank, linear dependence
// ---------------------------------------------------------------------------
/// A = U diag(w) V^T: a (m x n) is replaced by U, w receives the n singular
/// values (unsorted), v the n x n matrix V. Clears the error state; sets it when
/// w or v do not have n elements / n x n (an empty w or v is sized to fit) or
/// when the iteration does not converge.
void SVDcmp_sp(Real_Matrix_Type& a, std::vector<float>& w, Real_Matrix_Type& v);
void SVDcmp_dp(Double_Matrix_Type& a, std::vector<double>& w, Double_Matrix_Type& v);
/// Number of singular values of a greater than tol (0 when the decomposition fails).
void Matrix_Rank_sp(const Real_Matrix_Type& a, float tol, std::int32_t& rank);
void Matrix_Rank_dp(const Double_Matrix_Type& a, double tol, std::int32_t& rank);

/// Whether the vector a (na elements in use) and the nc rows (when na = mb) or
/// the mb columns (when na = nc) of the leading block of b are linearly
/// dependent, by the rank of their matrix (singular values above 1.0e-6).
/// Clears the error state; on a dimension error sets it and leaves dependent true.
void Linear_DependentC(std::span<const std::complex<float>> a, std::int32_t na, const Complex_Matrix_Type& b,
                       std::int32_t nc, std::int32_t mb, bool& dependent);
void Linear_DependentI(std::span<const std::int32_t> a, std::int32_t na, const Int_Matrix_Type& b, std::int32_t nc,
                       std::int32_t mb, bool& dependent);
void Linear_DependentR(std::span<const float> a, std::int32_t na, const Real_Matrix_Type& b, std::int32_t nc,
                       std::int32_t mb, bool& dependent);

// ---------------------------------------------------------------------------
// Back-substitution, Gauss-Jordan inversion, integer echelon and diagonal forms
// ---------------------------------------------------------------------------
/// Solves A x = b in place of b from the LU factors `a` and the interchange
/// record `indx` (from 1) of LU_Decomposition_sp / _dp.
void LU_Back_Substitution_sp(const Real_Matrix_Type& a, std::span<const std::int32_t> indx, std::span<float> b);
void LU_Back_Substitution_dp(const Double_Matrix_Type& a, std::span<const std::int32_t> indx, std::span<double> b);
/// Leading n x n block of a replaced by its inverse (full pivoting; a singular
/// matrix gives infinite or undefined elements). Nothing is done when n exceeds
/// the extents of a.
void Gauss_Jordan_Inverse(Real_Matrix_Type& a, std::int32_t n);
/// Row echelon form by integer row operations (positive leading entries).
void Integer_Row_Echelon(Int_Matrix_Type& a);
/// The same, applying every row operation also to the companion matrix t.
void Integer_Row_Echelon_Transform(Int_Matrix_Type& a, Int_Matrix_Type& t);
/// D = P A Q diagonal, with P and Q products of elementary integer operations.
void Integer_SmithNormalForm(const Int_Matrix_Type& A, Int_Matrix_Type& D, Int_Matrix_Type& P, Int_Matrix_Type& Q);

// ---------------------------------------------------------------------------
// Linear interpolation and points along a segment
// ---------------------------------------------------------------------------
/// yv = value at xv of the polyline through (x(i), y(i)), extrapolated along the
/// end intervals.
void Linear_Interpolate(std::span<const float> x, std::span<const float> y, float xv, float& yv);
/// pts (d x N, its shape as given) = n points evenly spaced from p1 to p2 in
/// columns 1..n, zeros elsewhere (all zero when n <= 1 or p1 = p2 within 1e-4).
void Fill_Matrix_From_Two_Vectors(std::span<const float> p1, std::span<const float> p2, std::int32_t n,
                                  Real_Matrix_Type& pts);

}  // namespace orvl
