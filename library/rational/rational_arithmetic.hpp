// rational_arithmetic.hpp
// Exact fractions of 64-bit integers for the symmetry code of any dimension:
// the scalar type RATIONAL with its arithmetic, comparisons and conversions,
// rational vectors and matrices, row echelon form, rank, the diagonal
// ("Smith") form with its transformation matrices, determinants and inverses.
//
// Every arithmetic result is reduced (no common factor, positive denominator,
// zero as 0/1); the pair constructors and Rational_Abs keep what they are
// given. Intermediate sums and products are formed in 128-bit integers, so a
// result is exact whenever its reduced form fits in 64 bits. When it does not,
// the result is the closest continued-fraction convergent whose numerator and
// denominator fit (an integer part beyond 64 bits saturates to +-(2^63-1)/1),
// and the module error state is set; the operations never wrap silently.
//
// The module state (error state, Rational_Max_Denominator) is each thread's own
// (thread_local): a setting or an error on one thread is not seen on another.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"

namespace orvl {

/// An exact fraction Numerator/Denominator.
struct RATIONAL {
  std::int64_t Numerator = 0;
  std::int64_t Denominator = 1;
};

/// Largest denominator that the conversions from reals produce (limits below 1 act as 1).
inline thread_local std::int64_t Rational_Max_Denominator = 999;

// Error state of the module. The scalar operations only set it (on overflow,
// a zero divisor of an integer result, or a real outside the 64-bit range);
// the matrix routines set it as each one documents. Nothing clears it except
// Rational_Inverse_Matrix, which clears the flag on entry. The text is blank-padded to its
// 132 characters.
inline constexpr std::size_t Rational_Error_Text_Length = 132;
inline thread_local Error_Record_Type Rational_Error_Record{Rational_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Rational_Error() { return Rational_Error_Record.Flag; }
inline const std::string& Rational_Error_Text() { return Rational_Error_Record.Text; }
inline void Set_Rational_Error(std::string_view message) { Rational_Error_Record.Set(message); }
inline void Clear_Rational_Error() { Rational_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Construction and conversion
// ---------------------------------------------------------------------------
/// n/d stored unchanged (not reduced).
RATIONAL Rational_From_Int8_Pair(std::int64_t n, std::int64_t d);
RATIONAL Rational_From_Int_Pair(std::int32_t n, std::int32_t d);
/// n/1.
RATIONAL Rational_From_Int8(std::int64_t n);
RATIONAL Rational_From_Int(std::int32_t n);
/// Continued fraction of x in single precision, tolerance 1e-6, denominators up to
/// Rational_Max_Denominator.
RATIONAL Rational_From_Real(float x);
/// Continued fraction of x, tolerance 1e-8, denominators up to Rational_Max_Denominator.
RATIONAL Rational_From_Double(double x);
/// Nearest integer, halves away from zero (saturates with the error state beyond 32 bits).
std::int32_t Rational_To_Int(const RATIONAL& r);
/// Nearest integer, halves away from zero.
std::int64_t Rational_To_Int8(const RATIONAL& r);
/// Numerator and denominator each rounded to single precision, then divided.
float Rational_To_Real(const RATIONAL& r);
/// n/d divided in extended precision, rounded to double.
double Rational_To_Double(const RATIONAL& r);

// ---------------------------------------------------------------------------
// Arithmetic (results reduced; a zero divisor gives 0/1)
// ---------------------------------------------------------------------------
RATIONAL Rational_Add(const RATIONAL& r1, const RATIONAL& r2);
RATIONAL Int_Add_Rational(std::int64_t i, const RATIONAL& r);
RATIONAL Rational_Add_Int(const RATIONAL& r, std::int64_t i);
RATIONAL Rational_Subtract(const RATIONAL& r1, const RATIONAL& r2);
RATIONAL Int_Subtract_Rational(std::int64_t i, const RATIONAL& r);
RATIONAL Rational_Subtract_Int(const RATIONAL& r, std::int64_t i);
RATIONAL Rational_Multiply(const RATIONAL& r1, const RATIONAL& r2);
RATIONAL Int_Multiply_Rational(std::int64_t i, const RATIONAL& r);
RATIONAL Rational_Multiply_Int(const RATIONAL& r, std::int64_t i);
RATIONAL Rational_Divide(const RATIONAL& r1, const RATIONAL& r2);
RATIONAL Int_Divide_Rational(std::int64_t i, const RATIONAL& r);
RATIONAL Rational_Divide_Int(const RATIONAL& r, std::int64_t i);
/// -n/d, reduced.
RATIONAL Rational_Negate(const RATIONAL& r);
/// |n|/d when d >= 0, -|n|/d when d < 0; not reduced (1/-2 gives -1/-2).
RATIONAL Rational_Abs(const RATIONAL& r);

// ---------------------------------------------------------------------------
// Comparisons. Orderings reduce their rational operands first; == and != of
// two rationals compare cross-multiplied without reduction (1/2 == 2/4).
// == with an integer holds only for a stored denominator of 1 (2/2 == 1 and
// 2/2 != 1 are both false).
// ---------------------------------------------------------------------------
bool Rational_Less(const RATIONAL& r1, const RATIONAL& r2);
bool Rational_Less_Int(const RATIONAL& r, std::int64_t i);
bool Int_Less_Rational(std::int64_t i, const RATIONAL& r);
bool Rational_Less_Equal(const RATIONAL& r1, const RATIONAL& r2);
bool Rational_Less_Equal_Int(const RATIONAL& r, std::int64_t i);
bool Int_Less_Equal_Rational(std::int64_t i, const RATIONAL& r);
bool Rational_Greater(const RATIONAL& r1, const RATIONAL& r2);
bool Rational_Greater_Int(const RATIONAL& r, std::int64_t i);
bool Int_Greater_Rational(std::int64_t i, const RATIONAL& r);
bool Rational_Greater_Equal(const RATIONAL& r1, const RATIONAL& r2);
bool Rational_Greater_Equal_Int(const RATIONAL& r, std::int64_t i);
bool Int_Greater_Equal_Rational(std::int64_t i, const RATIONAL& r);
bool Rational_Equal(const RATIONAL& r1, const RATIONAL& r2);
bool Rational_Equal_Int(const RATIONAL& r, std::int64_t i);
bool Int_Equal_Rational(std::int64_t i, const RATIONAL& r);
bool Rational_Not_Equal(const RATIONAL& r1, const RATIONAL& r2);
bool Rational_Not_Equal_Int(const RATIONAL& r, std::int64_t i);
bool Int_Not_Equal_Rational(std::int64_t i, const RATIONAL& r);

// ---------------------------------------------------------------------------
// Other scalar operations
// ---------------------------------------------------------------------------
/// Greatest common divisor with the sign of b (a itself when b is 0).
std::int64_t Rational_Gcd(std::int64_t a, std::int64_t b);
/// The reduced form; x/0 becomes 1/0 and 0/0 stays.
RATIONAL Rational_Reduce(const RATIONAL& r);
/// n/d truncated toward zero (0 and the error state for a zero denominator).
std::int64_t Rational_Int_Part(const RATIONAL& r);
/// n/d in extended precision, as a double.
double Rational_Real_Value(const RATIONAL& r);
/// Nearest integer of n/d, halves away from zero.
std::int64_t Rational_Nearest_Int(const RATIONAL& r);
/// n - d*floor(n/d): the remainder with the sign of d.
std::int32_t Rational_Floor_Remainder(const RATIONAL& r);
/// n - d*trunc(n/d): the remainder with the sign of n.
std::int64_t Rational_Trunc_Remainder(const RATIONAL& r);
/// r - i*floor(r/i) formed in floating point and turned back into a fraction.
RATIONAL Rational_Floor_Modulo_Int(const RATIONAL& r, std::int64_t i);
/// r - i*trunc(r/i) formed in floating point and turned back into a fraction.
RATIONAL Rational_Modulo_Int(const RATIONAL& r, std::int64_t i);
/// Brings r into [0, 1) by whole steps (reduced). A zero denominator is left
/// as reduced and sets the error state.
void Rational_Reduce_Mod_One(RATIONAL& r);
/// Continued-fraction approximation of r with denominators up to `limit`.
RATIONAL Rational_Limit_Denominator(const RATIONAL& r, std::int64_t limit);

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------
inline RATIONAL operator+(const RATIONAL& a, const RATIONAL& b) { return Rational_Add(a, b); }
inline RATIONAL operator+(std::int64_t i, const RATIONAL& r) { return Int_Add_Rational(i, r); }
inline RATIONAL operator+(const RATIONAL& r, std::int64_t i) { return Rational_Add_Int(r, i); }
inline RATIONAL operator-(const RATIONAL& a, const RATIONAL& b) { return Rational_Subtract(a, b); }
inline RATIONAL operator-(std::int64_t i, const RATIONAL& r) { return Int_Subtract_Rational(i, r); }
inline RATIONAL operator-(const RATIONAL& r, std::int64_t i) { return Rational_Subtract_Int(r, i); }
inline RATIONAL operator*(const RATIONAL& a, const RATIONAL& b) { return Rational_Multiply(a, b); }
inline RATIONAL operator*(std::int64_t i, const RATIONAL& r) { return Int_Multiply_Rational(i, r); }
inline RATIONAL operator*(const RATIONAL& r, std::int64_t i) { return Rational_Multiply_Int(r, i); }
inline RATIONAL operator/(const RATIONAL& a, const RATIONAL& b) { return Rational_Divide(a, b); }
inline RATIONAL operator/(std::int64_t i, const RATIONAL& r) { return Int_Divide_Rational(i, r); }
inline RATIONAL operator/(const RATIONAL& r, std::int64_t i) { return Rational_Divide_Int(r, i); }
inline RATIONAL operator-(const RATIONAL& r) { return Rational_Negate(r); }

inline bool operator<(const RATIONAL& a, const RATIONAL& b) { return Rational_Less(a, b); }
inline bool operator<(const RATIONAL& r, std::int64_t i) { return Rational_Less_Int(r, i); }
inline bool operator<(std::int64_t i, const RATIONAL& r) { return Int_Less_Rational(i, r); }
inline bool operator<=(const RATIONAL& a, const RATIONAL& b) { return Rational_Less_Equal(a, b); }
inline bool operator<=(const RATIONAL& r, std::int64_t i) { return Rational_Less_Equal_Int(r, i); }
inline bool operator<=(std::int64_t i, const RATIONAL& r) { return Int_Less_Equal_Rational(i, r); }
inline bool operator>(const RATIONAL& a, const RATIONAL& b) { return Rational_Greater(a, b); }
inline bool operator>(const RATIONAL& r, std::int64_t i) { return Rational_Greater_Int(r, i); }
inline bool operator>(std::int64_t i, const RATIONAL& r) { return Int_Greater_Rational(i, r); }
inline bool operator>=(const RATIONAL& a, const RATIONAL& b) { return Rational_Greater_Equal(a, b); }
inline bool operator>=(const RATIONAL& r, std::int64_t i) { return Rational_Greater_Equal_Int(r, i); }
inline bool operator>=(std::int64_t i, const RATIONAL& r) { return Int_Greater_Equal_Rational(i, r); }
inline bool operator==(const RATIONAL& a, const RATIONAL& b) { return Rational_Equal(a, b); }
inline bool operator==(const RATIONAL& r, std::int64_t i) { return Rational_Equal_Int(r, i); }
inline bool operator==(std::int64_t i, const RATIONAL& r) { return Int_Equal_Rational(i, r); }
inline bool operator!=(const RATIONAL& a, const RATIONAL& b) { return Rational_Not_Equal(a, b); }
inline bool operator!=(const RATIONAL& r, std::int64_t i) { return Rational_Not_Equal_Int(r, i); }
inline bool operator!=(std::int64_t i, const RATIONAL& r) { return Int_Not_Equal_Rational(i, r); }

// ---------------------------------------------------------------------------
// Vectors and matrices
// ---------------------------------------------------------------------------
/// An m x n matrix of RATIONAL (either extent may be 0), stored column by
/// column; element (i, j) is row i, column j, counted from 0 by operator().
/// New elements are 0/1.
using Rational_Matrix_Type = Matrix_Type<RATIONAL>;

/// M*v over the leading min(len(v), columns of M) terms; the result has the length of v
/// (rows of M beyond the matrix, and elements beyond that common length, stay 0/1).
std::vector<RATIONAL> Rational_Matrix_Vector_Product(const Rational_Matrix_Type& M, std::span<const RATIONAL> v);

/// Sum of a(k)*b(k) over the shorter length (0/1 for an empty vector).
RATIONAL Rational_Dot_Product(std::span<const RATIONAL> a, std::span<const RATIONAL> b);
/// rows(A) x columns(B) product taken over min(columns(A), rows(B)) terms.
Rational_Matrix_Type Rational_Matrix_Product(const Rational_Matrix_Type& A, const Rational_Matrix_Type& B);
RATIONAL Rational_Sum_Vector(std::span<const RATIONAL> v);
/// Sum of the diagonal; a non-square matrix sets the error state and gives 0/1.
RATIONAL Trace(const Rational_Matrix_Type& A);

/// First largest / smallest element as stored; empty input gives -(2^63-1)/1 or (2^63-1)/1.
RATIONAL Rational_Maxval_Vector(std::span<const RATIONAL> v);
RATIONAL Rational_Maxval_Matrix(const Rational_Matrix_Type& A);
RATIONAL Rational_Minval_Vector(std::span<const RATIONAL> v);
RATIONAL Rational_Minval_Matrix(const Rational_Matrix_Type& A);
/// Position (from 1) of the first largest / smallest element; 0 for an empty vector.
std::int32_t Rational_Maxloc_Vector(std::span<const RATIONAL> v);
std::int32_t Rational_Minloc_Vector(std::span<const RATIONAL> v);
/// (row, column), counted from 1, of the first largest / smallest element visited
/// column by column; (0, 0) for a matrix without elements.
std::array<std::int64_t, 2> Rational_Maxloc_Matrix(const Rational_Matrix_Type& A);
std::array<std::int64_t, 2> Rational_Minloc_Matrix(const Rational_Matrix_Type& A);

/// '3/2', '-2', '5/0' ..., left-justified and blank-padded to 81 characters.
std::string Rational_To_Text(const RATIONAL& x);

/// Same lengths and cross-multiplied equality element by element.
bool Rational_Vectors_Equal(std::span<const RATIONAL> a, std::span<const RATIONAL> b);
bool Rational_Matrices_Equal(const Rational_Matrix_Type& A, const Rational_Matrix_Type& B);
/// True when the stored denominator is 1 (2/2 is not an integer by this test).
bool Rational_Is_Integer(const RATIONAL& x);
bool Rational_Is_Integer_Vector(std::span<const RATIONAL> v);
bool Rational_Is_Integer_Matrix(const Rational_Matrix_Type& A);
bool Rational_Is_Zero_Vector(std::span<const RATIONAL> v);
/// Every off-diagonal numerator is 0 (any shape).
bool Rational_Is_Diagonal_Matrix(const Rational_Matrix_Type& A);
/// Collinearity of the first n elements of a and b (at most their lengths).
bool Rational_Vectors_Collinear(std::span<const RATIONAL> a, std::span<const RATIONAL> b, std::int32_t n);
/// n x n unit matrix (empty for n <= 0).
Rational_Matrix_Type Rational_Unit_Matrix(std::int32_t n);

// ---------------------------------------------------------------------------
// Row echelon form, rank and diagonal form
// ---------------------------------------------------------------------------
/// A becomes its row-echelon form: positive pivots, zeros below them, the
/// smallest non-zero magnitude of each column as its pivot; not scaled or reduced above.
void Rational_Row_Echelon(Rational_Matrix_Type& A);
/// Rank of A from the echelon form of a copy.
void Rational_Rank(const Rational_Matrix_Type& A, std::int32_t& rank);
/// As Rational_Row_Echelon, repeating every row operation on T (rows(A) rows);
/// with T the unit matrix on entry, T*A(entry) equals A(exit). A T with another
/// number of rows sets the error state and leaves both matrices unchanged.
void Rational_Row_Echelon_With_Transform(Rational_Matrix_Type& A, Rational_Matrix_Type& T);
/// D = P*A*Q diagonal (diagonal elements zero or positive, neither sorted nor
/// normalised to a divisibility chain), from the leading m x n block of A, one pivot
/// after the other. The eliminations exchange rows and columns and subtract only
/// integer multiples of them, so P and Q are integral and unimodular (determinant
/// +1 or -1). Sets the error state when a pivot does not clear in 101 cycles (an
/// overflowed element; D, P and Q then hold their state) or when A is smaller than m x n.
void Rational_SmithNormalForm(const Rational_Matrix_Type& A, std::int32_t m, std::int32_t n,
                              Rational_Matrix_Type& D, Rational_Matrix_Type& P, Rational_Matrix_Type& Q);

// ---------------------------------------------------------------------------
// Determinant and inverses
// ---------------------------------------------------------------------------
/// Exact determinant; a 1 x 1 matrix gives its element as stored, 0 x 0 gives 0/1.
/// A non-square matrix sets the error state and gives 0/1.
RATIONAL Rational_Determinant(const Rational_Matrix_Type& A);
/// Inverse through the double-precision inverse, each element converted back as
/// Rational_From_Double does. Clears the error flag on entry for a square matrix;
/// "Error: the provided matrix is not square!" or "Singular Matrix!" leave B unchanged.
void Rational_Inverse_Matrix(const Rational_Matrix_Type& A, Rational_Matrix_Type& B);
/// Exact inverse by Gauss-Jordan elimination with full pivoting. A singular
/// matrix is not reported (B is then no inverse); a non-square one sets the
/// error state and leaves B unchanged.
void Rational_Gauss_Jordan_Inverse(const Rational_Matrix_Type& A, Rational_Matrix_Type& B);
/// d/n unchanged (the sign stays where it was); 0/1 for a zero numerator.
RATIONAL Rational_Reciprocal(const RATIONAL& x);

}  // namespace orvl
