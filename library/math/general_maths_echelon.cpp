// general_maths_echelon.cpp
// Solution of linear systems on LU factors, Gauss-Jordan inversion with full
// pivoting, and integer row echelon and diagonal forms.
#include <cmath>

#include "library/math/general_maths.hpp"

namespace orvl {

namespace {

// Bounds the alternating reductions below; when it is reached, D stays as the last pass left it,
// with P and Q matching that state.
constexpr std::int32_t Max_Diagonal_Passes = 10000;

// Solves the system in place: b enters as the right-hand side and leaves as the solution. The
// factors share one matrix, the lower one with an implied unit diagonal, so only the backward
// sweep divides and the diagonal of `a` must be non-zero.
template <typename T>
void Back_Substitution(const Matrix_Type<T>& a, std::span<const std::int32_t> indx, std::span<T> b) {
  // The smallest extent sets the order, so surplus entries of b or indx are left alone.
  const std::int32_t n = std::min({a.Rows, a.Columns, static_cast<std::int32_t>(indx.size()),
                                   static_cast<std::int32_t>(b.size())});
  auto B = [&](std::int32_t i) -> T& { return b[static_cast<std::size_t>(i - 1)]; };  // from 1
  // Position of the first non-zero value met in the forward sweep; 0 until then, which lets
  // leading zeros of b skip the inner loop.
  std::int32_t ii = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    std::int32_t p = indx[static_cast<std::size_t>(i - 1)];
    if (p < 1 || p > n) p = i;  // a record entry outside the system: no exchange
    // The row exchanges are replayed one at a time, interleaved with the elimination, so indx must
    // list successive swaps and not a finished permutation.
    T sum = B(p);
    B(p) = B(i);
    if (ii != 0) {
      for (std::int32_t j = ii; j <= i - 1; ++j) sum -= a(i - 1, j - 1) * B(j);
    } else if (sum != T(0)) {
      ii = i;
    }
    B(i) = sum;
  }
  for (std::int32_t i = n; i >= 1; --i) {
    T sum = B(i);
    for (std::int32_t j = i + 1; j <= n; ++j) sum -= a(i - 1, j - 1) * B(j);
    B(i) = sum / a(i - 1, i - 1);
  }
}

// Widened before negating, because the magnitude of the smallest 32-bit integer does not fit in 32
// bits.
std::int64_t Magnitude(std::int32_t x) { return x < 0 ? -static_cast<std::int64_t>(x) : x; }

/// Exchanges rows r and s of a matrix (all columns).
void Exchange_Rows(Int_Matrix_Type& a, std::int32_t r, std::int32_t s) {
  if (r == s) return;
  for (std::int32_t j = 0; j < a.Columns; ++j) std::swap(a(r, j), a(s, j));
}

/// Row echelon form by integer row operations; every operation is repeated on
/// `t` when given (a companion with as many rows). Products are formed in 64
/// bits and stored modulo 2^32, so entries too large for 32 bits wrap rather
/// than trap.
void Integer_Echelon(Int_Matrix_Type& a, Int_Matrix_Type* t) {
  const std::int32_t m = a.Rows, n = a.Columns;
  // A companion with a different row count is dropped silently and left unchanged.
  if (t != nullptr && t->Rows != m) t = nullptr;
  auto exchange = [&](std::int32_t r, std::int32_t s) {
    Exchange_Rows(a, r, s);
    if (t != nullptr) Exchange_Rows(*t, r, s);
  };
  auto negate = [](Int_Matrix_Type& x, std::int32_t r) {
    for (std::int32_t j = 0; j < x.Columns; ++j) x(r, j) = static_cast<std::int32_t>(-static_cast<std::int64_t>(x(r, j)));
  };
  auto subtract = [](Int_Matrix_Type& x, std::int32_t i, std::int32_t r, std::int64_t q) {
    for (std::int32_t j = 0; j < x.Columns; ++j)
      x(i, j) = static_cast<std::int32_t>(static_cast<std::int64_t>(x(i, j)) - q * x(r, j));
  };
  std::int32_t r = 0, c = 0;
  while (r < m && c < n) {
    std::int32_t f = r;
    while (f < m && a(f, c) == 0) ++f;
    if (f == m) {
      ++c;
      continue;
    }
    exchange(r, f);
    // Leaves the entry of least magnitude as pivot, so every non-zero entry below gives a non-zero
    // quotient.
    for (std::int32_t k = f + 1; k < m; ++k)
      if (a(k, c) != 0 && Magnitude(a(k, c)) < Magnitude(a(r, c))) exchange(r, k);
    if (a(r, c) < 0) {
      negate(a, r);
      if (t != nullptr) negate(*t, r);
    }
    bool cleared = true;
    for (std::int32_t k = r + 1; k < m; ++k) {
      // Division truncates, so remainders are smaller than the pivot. If one is non-zero, r and c
      // stay put and the next round pivots on it, as in Euclid's algorithm: a column (4, 6)
      // becomes (4, 2), then (2, 4), then (2, 0), leaving the gcd.
      const std::int64_t q = static_cast<std::int64_t>(a(k, c)) / static_cast<std::int64_t>(a(r, c));
      if (q != 0) {
        subtract(a, k, r, q);
        if (t != nullptr) subtract(*t, k, r, q);
      }
      if (a(k, c) != 0) cleared = false;
    }
    if (cleared) {
      ++r;
      ++c;
    }
  }
}

}  // namespace

void LU_Back_Substitution_sp(const Real_Matrix_Type& a, std::span<const std::int32_t> indx, std::span<float> b) {
  Back_Substitution(a, indx, b);
}

void LU_Back_Substitution_dp(const Double_Matrix_Type& a, std::span<const std::int32_t> indx, std::span<double> b) {
  Back_Substitution(a, indx, b);
}

// Inverts the leading n x n block in place; an n that does not fit leaves `a` untouched. The block
// must be invertible, since each pivot is used as a divisor.
void Gauss_Jordan_Inverse(Real_Matrix_Type& a, std::int32_t n) {
  if (n > a.Rows || n > a.Columns || n < 1) return;
  auto A = [&](std::int32_t i, std::int32_t j) -> float& { return a(i - 1, j - 1); };  // from 1
  std::vector<std::int32_t> pr(static_cast<std::size_t>(n) + 1, 0), pc(static_cast<std::size_t>(n) + 1, 0);
  for (std::int32_t k = 1; k <= n; ++k) {
    float biga = 0.0f;
    for (std::int32_t i = k; i <= n; ++i)
      for (std::int32_t j = k; j <= n; ++j)
        if (!(std::fabs(biga) > std::fabs(A(i, j)))) {
          biga = A(i, j);
          pr[k] = i;
          pc[k] = j;
        }
    if (pr[k] > k)
      for (std::int32_t j = 1; j <= n; ++j) {
        const float h = A(k, j);
        A(k, j) = A(pr[k], j);
        // One of the two exchanged rows changes sign; the unwinding loop at the end relies on this
        // same convention.
        A(pr[k], j) = -h;
      }
    if (pc[k] > k)
      for (std::int32_t i = 1; i <= n; ++i) {
        const float h = A(i, k);
        A(i, k) = A(i, pc[k]);
        A(i, pc[k]) = -h;
      }
    // Must precede the update below, which needs column k already scaled and row k still
    // undivided. With pivot 4, column entry 2, row entry 8 and A(i, j) = 5, it gives -0.5 * 8 + 5
    // = 1.
    for (std::int32_t i = 1; i <= n; ++i)
      if (i != k) A(i, k) = A(i, k) / (-biga);
    for (std::int32_t i = 1; i <= n; ++i)
      for (std::int32_t j = 1; j <= n; ++j)
        if (i != k && j != k) A(i, j) = A(i, k) * A(k, j) + A(i, j);
    for (std::int32_t j = 1; j <= n; ++j)
      if (j != k) A(k, j) = A(k, j) / biga;
    A(k, k) = 1.0f / biga;
  }
  // Undoes the exchanges last to first. Inversion swaps the roles of rows and columns, so a
  // recorded row exchange is undone on columns and a column exchange on rows.
  for (std::int32_t k = n; k >= 1; --k) {
    if (pr[k] > k)
      for (std::int32_t i = 1; i <= n; ++i) {
        const float h = A(i, k);
        A(i, k) = -A(i, pr[k]);
        A(i, pr[k]) = h;
      }
    if (pc[k] > k)
      for (std::int32_t j = 1; j <= n; ++j) {
        const float h = A(k, j);
        A(k, j) = -A(pc[k], j);
        A(pc[k], j) = h;
      }
  }
}

void Integer_Row_Echelon(Int_Matrix_Type& a) { Integer_Echelon(a, nullptr); }

void Integer_Row_Echelon_Transform(Int_Matrix_Type& a, Int_Matrix_Type& t) { Integer_Echelon(a, &t); }

// Keeps D = P * A * Q, modulo 2^32, by repeating row operations on P and column operations on Q.
void Integer_SmithNormalForm(const Int_Matrix_Type& A, Int_Matrix_Type& D, Int_Matrix_Type& P, Int_Matrix_Type& Q) {
  P = Identity_Matrix<std::int32_t>(A.Rows);
  Q = Identity_Matrix<std::int32_t>(A.Columns);
  D = A;
  // Alternate row reductions (odd passes) and column reductions (even passes,
  // as row reductions of the transpose) until D is diagonal.
  for (std::int32_t pass = 1; pass <= Max_Diagonal_Passes; ++pass) {
    if (pass % 2 == 1) {
      Integer_Row_Echelon_Transform(D, P);
    } else {
      // Row operations on the transpose are column operations on D, so Q gathers them in
      // transposed form until the final transposition after the loop.
      Int_Matrix_Type dt = Transposed(D);
      Integer_Row_Echelon_Transform(dt, Q);
      D = Transposed(dt);
    }
    if (Is_Diagonal_Matrix_Int(D)) break;
  }
  Q = Transposed(Q);
}

}  // namespace orvl
