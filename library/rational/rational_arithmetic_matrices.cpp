// rational_arithmetic_matrices.cpp
// Rational vectors and matrices: products, extrema, tests, text form, row
// echelon form, rank, the diagonal form with its transformations, the
// determinant and the inverses.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "library/rational/rational_arithmetic.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

constexpr RATIONAL Zero{0, 1};
constexpr RATIONAL One{1, 1};
constexpr std::int64_t Int8_Max = std::numeric_limits<std::int64_t>::max();

/// Elimination cycles allowed on one column before it is given up. Exact
/// arithmetic clears a column in one cycle; only an approximated (overflowed)
/// result or a zero denominator can keep it from clearing.
constexpr int Max_Column_Cycles = 100;

/// Reduction cycles of one pivot of the diagonal form before it is given up. Each
/// cycle leaves remainders smaller than the pivot, as Euclid's algorithm does: 64-bit
/// elements clear in fewer than 100 cycles unless an overflow spoiled them.
constexpr int Max_Smith_Cycles = 101;

/// Largest order for which the determinant is expanded in minors; larger
/// matrices are eliminated (the same exact value, without factorial cost).
constexpr std::int32_t Max_Expansion_Order = 8;

std::int32_t Length_Of(std::span<const RATIONAL> v) {
  return static_cast<std::int32_t>(std::min<std::size_t>(v.size(), std::numeric_limits<std::int32_t>::max()));
}

void Exchange_Rows(Rational_Matrix_Type& A, std::int32_t r1, std::int32_t r2) {
  if (r1 == r2) return;
  for (std::int32_t k = 0; k < A.Columns; ++k) std::swap(A(r1, k), A(r2, k));
}

void Negate_Row(Rational_Matrix_Type& A, std::int32_t r) {
  for (std::int32_t k = 0; k < A.Columns; ++k) A(r, k) = Rational_Negate(A(r, k));
}

/// Row l of A less q times row r.
void Subtract_Row_Multiple(Rational_Matrix_Type& A, std::int32_t l, std::int32_t r, const RATIONAL& q) {
  for (std::int32_t k = 0; k < A.Columns; ++k) A(l, k) = Rational_Subtract(A(l, k), Rational_Multiply(q, A(r, k)));
}

void Exchange_Columns(Rational_Matrix_Type& A, std::int32_t c1, std::int32_t c2) {
  if (c1 == c2) return;
  for (std::int32_t k = 0; k < A.Rows; ++k) std::swap(A(k, c1), A(k, c2));
}

/// Column l of A less q times column c.
void Subtract_Column_Multiple(Rational_Matrix_Type& A, std::int32_t l, std::int32_t c, const RATIONAL& q) {
  for (std::int32_t k = 0; k < A.Rows; ++k) A(k, l) = Rational_Subtract(A(k, l), Rational_Multiply(q, A(k, c)));
}

/// The integer nearest a / pivot (halves up): the multiple that leaves a remainder of at
/// most half the pivot, which keeps the cycles and the transformations short.
RATIONAL Integral_Quotient(const RATIONAL& a, const RATIONAL& pivot) {
  const RATIONAL q = Rational_Divide(a, pivot);
  if (q.Denominator == 0) return q;
  __int128 num = q.Numerator, den = q.Denominator;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // floor((2 num + den) / (2 den)), formed without overflow.
  const __int128 top = 2 * num + den, bottom = 2 * den;
  __int128 f = top / bottom;
  if (top % bottom != 0 && top < 0) --f;
  return {static_cast<std::int64_t>(f), 1};
}

/// One pivot of the diagonal form at (t, t): the non-zero element of smallest magnitude
/// of the block from (t, t) on is brought there (the first found, column by column, on
/// ties) and made positive, then the rows below and the columns to its right lose integer
/// multiples of its row and column; repeated until its row and column are clear. Row
/// operations are repeated on P, column operations on Q. False when the block is zero;
/// the error state is set when the pivot does not clear.
bool Smith_Pivot(Rational_Matrix_Type& D, Rational_Matrix_Type& P, Rational_Matrix_Type& Q, std::int32_t t) {
  for (int cycle = 1; cycle <= Max_Smith_Cycles; ++cycle) {
    std::int32_t pr = -1, pc = -1;
    for (std::int32_t j = t; j < D.Columns; ++j)
      for (std::int32_t i = t; i < D.Rows; ++i)
        if (D(i, j).Numerator != 0 && (pr < 0 || Rational_Less(Rational_Abs(D(i, j)), Rational_Abs(D(pr, pc))))) {
          pr = i;
          pc = j;
        }
    if (pr < 0) return false;
    Exchange_Rows(D, t, pr);
    Exchange_Rows(P, t, pr);
    Exchange_Columns(D, t, pc);
    Exchange_Columns(Q, t, pc);
    if (Rational_Less(D(t, t), Zero)) {
      Negate_Row(D, t);
      Negate_Row(P, t);
    }
    bool clear = true;
    for (std::int32_t i = t + 1; i < D.Rows; ++i) {
      const RATIONAL q = Integral_Quotient(D(i, t), D(t, t));
      if (q.Numerator != 0) {
        Subtract_Row_Multiple(D, i, t, q);
        Subtract_Row_Multiple(P, i, t, q);
      }
      clear = clear && D(i, t).Numerator == 0;
    }
    for (std::int32_t j = t + 1; j < D.Columns; ++j) {
      const RATIONAL q = Integral_Quotient(D(t, j), D(t, t));
      if (q.Numerator != 0) {
        Subtract_Column_Multiple(D, j, t, q);
        Subtract_Column_Multiple(Q, j, t, q);
      }
      clear = clear && D(t, j).Numerator == 0;
    }
    if (clear) return true;
  }
  Set_Rational_Error("Error in Rational_SmithNormalForm. Unable to diagonalize matrix.");
  return false;
}

bool Column_Clear_Below(const Rational_Matrix_Type& A, std::int32_t r, std::int32_t c) {
  for (std::int32_t l = r + 1; l < A.Rows; ++l)
    if (A(l, c).Numerator != 0) return false;
  return true;
}

/// Row-echelon elimination of A; every row operation is repeated on T when given.
void Echelon(Rational_Matrix_Type& A, Rational_Matrix_Type* T, const char* routine) {
  const std::int32_t m = A.Rows, n = A.Columns;
  std::int32_t r = 0, c = 0;
  int cycles = 0;
  auto exchange = [&](std::int32_t r1, std::int32_t r2) {
    Exchange_Rows(A, r1, r2);
    if (T) Exchange_Rows(*T, r1, r2);
  };
  while (r < m && c < n) {
    std::int32_t g = r;
    while (g < m && A(g, c).Numerator == 0) ++g;
    if (g == m) {
      ++c;
      cycles = 0;
      continue;
    }
    exchange(r, g);
    // The pivot is the non-zero element of smallest magnitude; the first one found stays on ties.
    for (std::int32_t j = g + 1; j < m; ++j)
      if (A(j, c).Numerator != 0 && Rational_Less(Rational_Abs(A(j, c)), Rational_Abs(A(r, c)))) exchange(r, j);
    if (Rational_Less(A(r, c), Zero)) {
      Negate_Row(A, r);
      if (T) Negate_Row(*T, r);
    }
    for (std::int32_t l = r + 1; l < m; ++l) {
      const RATIONAL q = Rational_Divide(A(l, c), A(r, c));
      if (q.Numerator == 0) continue;
      Subtract_Row_Multiple(A, l, r, q);
      if (T) Subtract_Row_Multiple(*T, l, r, q);
    }
    if (r == m - 1 || Column_Clear_Below(A, r, c)) {
      ++r;
      ++c;
      cycles = 0;
    } else if (++cycles >= Max_Column_Cycles) {
      Set_Rational_Error(std::string("Error in ") + routine + ": column " + std::to_string(c + 1) +
                         " could not be cleared below its pivot!");
      ++r;
      ++c;
      cycles = 0;
    }
  }
}

/// Chooses the first element of a sequence that no later one beats.
/// `beats(x, c)` tells whether x replaces the current choice c.
template <class Beats>
std::size_t First_Extremum(std::span<const RATIONAL> v, Beats beats) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < v.size(); ++k)
    if (beats(v[k], v[best])) best = k;
  return best;
}

bool Greater_Than(const RATIONAL& x, const RATIONAL& c) { return Rational_Greater(x, c); }
bool Less_Than(const RATIONAL& x, const RATIONAL& c) { return Rational_Less(x, c); }

std::array<std::int64_t, 2> Matrix_Location(const Rational_Matrix_Type& A, std::size_t k) {
  if (A.Elements.empty()) return {0, 0};
  const auto rows = static_cast<std::size_t>(A.Rows);
  return {static_cast<std::int64_t>(k % rows) + 1, static_cast<std::int64_t>(k / rows) + 1};
}

/// Rows 2..n and all columns but m of A (counted from 0 here: rows 1.., column m left out).
Rational_Matrix_Type Minor(const Rational_Matrix_Type& A, std::int32_t m) {
  const std::int32_t n = A.Rows;
  Rational_Matrix_Type M(n - 1, n - 1);
  for (std::int32_t j = 0, jj = 0; j < n; ++j) {
    if (j == m) continue;
    for (std::int32_t i = 1; i < n; ++i) M(i - 1, jj) = A(i, j);
    ++jj;
  }
  return M;
}

RATIONAL Determinant_By_Minors(const Rational_Matrix_Type& A) {
  const std::int32_t n = A.Rows;
  if (n == 1) return A(0, 0);
  RATIONAL det = Zero;
  RATIONAL s = One;
  for (std::int32_t m = 0; m < n; ++m) {
    RATIONAL t = Rational_Multiply(s, A(0, m));
    t = Rational_Multiply(t, Determinant_By_Minors(Minor(A, m)));
    det = Rational_Add(det, t);
    s = Rational_Negate(s);
  }
  return det;
}

RATIONAL Determinant_By_Elimination(Rational_Matrix_Type W) {
  const std::int32_t n = W.Rows;
  RATIONAL det = One;
  for (std::int32_t c = 0; c < n; ++c) {
    std::int32_t p = c;
    while (p < n && W(p, c).Numerator == 0) ++p;
    if (p == n) return Zero;
    if (p != c) {
      Exchange_Rows(W, p, c);
      det = Rational_Negate(det);
    }
    det = Rational_Multiply(det, W(c, c));
    for (std::int32_t l = c + 1; l < n; ++l) {
      const RATIONAL q = Rational_Divide(W(l, c), W(c, c));
      if (q.Numerator != 0) Subtract_Row_Multiple(W, l, c, q);
    }
  }
  return det;
}

void Set_Not_Square_Error(const char* routine) {
  Set_Rational_Error(std::string("Error in ") + routine + ": matrix is not a square matrix!");
}

}  // namespace

// --- Products and sums --------------------------------------------------------------

std::vector<RATIONAL> Rational_Matrix_Vector_Product(const Rational_Matrix_Type& M, std::span<const RATIONAL> v) {
  const std::int32_t N = Length_Of(v);
  std::vector<RATIONAL> result(static_cast<std::size_t>(N), Zero);
  const std::int32_t c = std::min(N, M.Columns);
  // Rows that the matrix does not have give no product.
  const std::int32_t rows = std::min(c, M.Rows);
  for (std::int32_t i = 0; i < rows; ++i) {
    RATIONAL s = Zero;
    for (std::int32_t j = 0; j < c; ++j) s = Rational_Add(s, Rational_Multiply(M(i, j), v[static_cast<std::size_t>(j)]));
    result[static_cast<std::size_t>(i)] = Rational_Reduce(s);
  }
  return result;
}

RATIONAL Rational_Dot_Product(std::span<const RATIONAL> a, std::span<const RATIONAL> b) {
  const std::size_t L = std::min(a.size(), b.size());
  RATIONAL s = Zero;
  for (std::size_t k = 0; k < L; ++k) s = Rational_Add(s, Rational_Multiply(a[k], b[k]));
  return s;
}

Rational_Matrix_Type Rational_Matrix_Product(const Rational_Matrix_Type& A, const Rational_Matrix_Type& B) {
  Rational_Matrix_Type C(A.Rows, B.Columns);
  const std::int32_t L = std::min(A.Columns, B.Rows);
  for (std::int32_t j = 0; j < C.Columns; ++j)
    for (std::int32_t i = 0; i < C.Rows; ++i) {
      RATIONAL s = Zero;
      for (std::int32_t k = 0; k < L; ++k) s = Rational_Add(s, Rational_Multiply(A(i, k), B(k, j)));
      C(i, j) = Rational_Reduce(s);
    }
  return C;
}

RATIONAL Rational_Sum_Vector(std::span<const RATIONAL> v) {
  RATIONAL s = Zero;
  for (const RATIONAL& x : v) s = Rational_Add(s, x);
  return s;
}

RATIONAL Trace(const Rational_Matrix_Type& A) {
  if (A.Rows != A.Columns) {
    Set_Rational_Error("Error in Trace: matrix is not a square matrix!");
    return Zero;
  }
  RATIONAL s = Zero;
  for (std::int32_t i = 0; i < A.Rows; ++i) s = Rational_Add(s, A(i, i));
  return s;
}

// --- Extrema and their locations --------------------------------------------------------

RATIONAL Rational_Maxval_Vector(std::span<const RATIONAL> v) {
  if (v.empty()) return {-Int8_Max, 1};
  return v[First_Extremum(v, Greater_Than)];
}
RATIONAL Rational_Maxval_Matrix(const Rational_Matrix_Type& A) { return Rational_Maxval_Vector(A.Elements); }
RATIONAL Rational_Minval_Vector(std::span<const RATIONAL> v) {
  if (v.empty()) return {Int8_Max, 1};
  return v[First_Extremum(v, Less_Than)];
}
RATIONAL Rational_Minval_Matrix(const Rational_Matrix_Type& A) { return Rational_Minval_Vector(A.Elements); }

std::int32_t Rational_Maxloc_Vector(std::span<const RATIONAL> v) {
  if (v.empty()) return 0;
  return static_cast<std::int32_t>(First_Extremum(v, Greater_Than)) + 1;
}
std::int32_t Rational_Minloc_Vector(std::span<const RATIONAL> v) {
  if (v.empty()) return 0;
  return static_cast<std::int32_t>(First_Extremum(v, Less_Than)) + 1;
}
std::array<std::int64_t, 2> Rational_Maxloc_Matrix(const Rational_Matrix_Type& A) {
  return Matrix_Location(A, A.Elements.empty() ? 0 : First_Extremum(A.Elements, Greater_Than));
}
std::array<std::int64_t, 2> Rational_Minloc_Matrix(const Rational_Matrix_Type& A) {
  return Matrix_Location(A, A.Elements.empty() ? 0 : First_Extremum(A.Elements, Less_Than));
}

// --- Text form ----------------------------------------------------------------------------

std::string Rational_To_Text(const RATIONAL& x) {
  const RATIONAL r = (x.Denominator != 0) ? Rational_Reduce(x) : x;
  const std::string text = (r.Denominator == 1) ? Fortran_Write("(i40)", r.Numerator)
                                                : Fortran_Write("(i40,a,i40)", r.Numerator, "/", r.Denominator);
  return Pad_Text(Remove_Blanks(text), 81);
}

// --- Tests -------------------------------------------------------------------------------

bool Rational_Vectors_Equal(std::span<const RATIONAL> a, std::span<const RATIONAL> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!Rational_Equal(a[k], b[k])) return false;
  return true;
}

bool Rational_Matrices_Equal(const Rational_Matrix_Type& A, const Rational_Matrix_Type& B) {
  if (A.Rows != B.Rows || A.Columns != B.Columns) return false;
  return Rational_Vectors_Equal(A.Elements, B.Elements);
}

bool Rational_Is_Integer(const RATIONAL& x) { return x.Denominator == 1; }

bool Rational_Is_Integer_Vector(std::span<const RATIONAL> v) {
  return std::all_of(v.begin(), v.end(), Rational_Is_Integer);
}

bool Rational_Is_Integer_Matrix(const Rational_Matrix_Type& A) { return Rational_Is_Integer_Vector(A.Elements); }

bool Rational_Is_Zero_Vector(std::span<const RATIONAL> v) {
  return std::all_of(v.begin(), v.end(), [](const RATIONAL& x) { return x.Numerator == 0; });
}

bool Rational_Is_Diagonal_Matrix(const Rational_Matrix_Type& A) {
  for (std::int32_t j = 0; j < A.Columns; ++j)
    for (std::int32_t i = 0; i < A.Rows; ++i)
      if (i != j && A(i, j).Numerator != 0) return false;
  return true;
}

bool Rational_Vectors_Collinear(std::span<const RATIONAL> a, std::span<const RATIONAL> b, std::int32_t n) {
  if (n <= 0) return true;
  // Only elements both vectors have are read.
  const std::size_t len = std::min({static_cast<std::size_t>(n), a.size(), b.size()});
  auto first_non_zero = [len](std::span<const RATIONAL> v) {
    for (std::size_t k = 0; k < len; ++k)
      if (v[k].Numerator != 0) return k;
    return len;
  };
  const std::size_t ia = first_non_zero(a);
  if (ia != first_non_zero(b)) return false;
  if (ia == len) return true;
  const RATIONAL ratio = Rational_Divide(a[ia], b[ia]);
  for (std::size_t k = 0; k < len; ++k)
    if (Rational_Subtract(a[k], Rational_Multiply(ratio, b[k])).Numerator != 0) return false;
  return true;
}

Rational_Matrix_Type Rational_Unit_Matrix(std::int32_t n) {
  Rational_Matrix_Type U(n, n);
  for (std::int32_t i = 0; i < U.Rows; ++i) U(i, i) = One;
  return U;
}

// --- Row echelon form, rank, diagonal form -------------------------------------------------

void Rational_Row_Echelon(Rational_Matrix_Type& A) { Echelon(A, nullptr, "Rational_Row_Echelon"); }

void Rational_Rank(const Rational_Matrix_Type& A, std::int32_t& rank) {
  Rational_Matrix_Type W = A;
  Echelon(W, nullptr, "Rational_Rank");
  std::int32_t zero_rows = 0;
  for (std::int32_t i = 0; i < W.Rows; ++i) {
    bool zero = true;
    for (std::int32_t j = 0; j < W.Columns && zero; ++j) zero = Rational_Equal(W(i, j), Zero);
    if (zero) ++zero_rows;
  }
  rank = W.Rows - zero_rows;
}

void Rational_Row_Echelon_With_Transform(Rational_Matrix_Type& A, Rational_Matrix_Type& T) {
  if (T.Rows != A.Rows) {
    Set_Rational_Error("Error in Rational_Row_Echelon_With_Transform: the transformation matrix "
                       "has not the rows of the matrix!");
    return;
  }
  Echelon(A, &T, "Rational_Row_Echelon_With_Transform");
}

void Rational_SmithNormalForm(const Rational_Matrix_Type& A, std::int32_t m, std::int32_t n,
                              Rational_Matrix_Type& D, Rational_Matrix_Type& P, Rational_Matrix_Type& Q) {
  if (m < 0 || n < 0 || A.Rows < m || A.Columns < n) {
    Set_Rational_Error("Error in Rational_SmithNormalForm: the matrix is smaller than m x n!");
    return;
  }
  P = Rational_Unit_Matrix(m);
  Q = Rational_Unit_Matrix(n);
  D = Rational_Matrix_Type(m, n);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < m; ++i) D(i, j) = A(i, j);

  for (std::int32_t t = 0; t < std::min(m, n); ++t)
    if (!Smith_Pivot(D, P, Q, t)) return;
}

// --- Determinant and inverses ---------------------------------------------------------------

RATIONAL Rational_Determinant(const Rational_Matrix_Type& A) {
  if (A.Rows <= 0) return Zero;
  if (A.Columns != A.Rows) {
    Set_Not_Square_Error("Rational_Determinant");
    return Zero;
  }
  if (A.Rows > Max_Expansion_Order) return Determinant_By_Elimination(A);
  return Determinant_By_Minors(A);
}

void Rational_Inverse_Matrix(const Rational_Matrix_Type& A, Rational_Matrix_Type& B) {
  if (A.Rows != A.Columns) {
    Set_Rational_Error("Error: the provided matrix is not square!");
    return;
  }
  // The flag alone is lowered: the text of the last failure stays readable.
  Rational_Error_Record.Flag = false;
  const std::int32_t n = A.Rows;
  Double_Matrix_Type D(n, n), Dinv;
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) D(i, j) = Rational_To_Double(A(i, j));
  bool singular = false;
  Invert_Matrix_dp(D, Dinv, singular);
  if (singular) {
    Set_Rational_Error("Singular Matrix!");
    return;
  }
  Rational_Matrix_Type result(n, n);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) result(i, j) = Rational_From_Double(Dinv(i, j));
  B = std::move(result);
}

void Rational_Gauss_Jordan_Inverse(const Rational_Matrix_Type& A, Rational_Matrix_Type& B) {
  const std::int32_t n = A.Rows;
  if (A.Columns != n) {
    Set_Not_Square_Error("Rational_Gauss_Jordan_Inverse");
    return;
  }
  Rational_Matrix_Type W = A;
  std::vector<std::int32_t> pivot_row(static_cast<std::size_t>(n)), pivot_column(static_cast<std::size_t>(n));
  for (std::int32_t u = 0; u < n; ++u) {
    // Full pivoting: the last element of largest magnitude in a row-by-row scan.
    RATIONAL big = Zero;
    std::int32_t r = u, c = u;
    for (std::int32_t j = u; j < n; ++j)
      for (std::int32_t i = u; i < n; ++i)
        if (Rational_Subtract(Rational_Abs(big), Rational_Abs(W(j, i))).Numerator <= 0) {
          big = W(j, i);
          r = j;
          c = i;
        }
    pivot_row[static_cast<std::size_t>(u)] = r;
    pivot_column[static_cast<std::size_t>(u)] = c;
    // Exchanges negate the line that moves away; the undo step below cancels the signs.
    if (r != u)
      for (std::int32_t k = 0; k < n; ++k) {
        const RATIONAL old = W(u, k);
        W(u, k) = W(r, k);
        W(r, k) = Rational_Negate(old);
      }
    if (c != u)
      for (std::int32_t k = 0; k < n; ++k) {
        const RATIONAL old = W(k, u);
        W(k, u) = W(k, c);
        W(k, c) = Rational_Negate(old);
      }
    const RATIONAL p = Rational_Reciprocal(big);
    for (std::int32_t l = 0; l < n; ++l)
      if (l != u) W(l, u) = Rational_Negate(Rational_Multiply(W(l, u), p));
    for (std::int32_t k = 0; k < n; ++k)
      for (std::int32_t i = 0; i < n; ++i)
        if (k != u && i != u) W(k, i) = Rational_Add(W(k, i), Rational_Multiply(W(k, u), W(u, i)));
    for (std::int32_t l = 0; l < n; ++l)
      if (l != u) W(u, l) = Rational_Multiply(W(u, l), p);
    W(u, u) = Rational_Reciprocal(big);
  }
  for (std::int32_t u = n - 1; u >= 0; --u) {
    const std::int32_t r = pivot_row[static_cast<std::size_t>(u)];
    const std::int32_t c = pivot_column[static_cast<std::size_t>(u)];
    if (r > u)
      for (std::int32_t k = 0; k < n; ++k) {
        const RATIONAL old = W(k, u);
        W(k, u) = Rational_Negate(W(k, r));
        W(k, r) = old;
      }
    if (c > u)
      for (std::int32_t k = 0; k < n; ++k) {
        const RATIONAL old = W(u, k);
        W(u, k) = Rational_Negate(W(c, k));
        W(c, k) = old;
      }
  }
  B = std::move(W);
}

RATIONAL Rational_Reciprocal(const RATIONAL& x) {
  if (x.Numerator == 0) return Zero;
  return {x.Denominator, x.Numerator};
}

}  // namespace orvl
