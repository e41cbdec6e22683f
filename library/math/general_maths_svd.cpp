// general_maths_svd.cpp
// Singular-value decomposition (Householder bidiagonalisation and implicit-shift
// QR iteration), the numerical rank, and the linear-dependence tests built on it.
#include <cmath>
#include <limits>

#include "library/math/general_maths.hpp"
#include "library/math/general_maths_internal.hpp"

namespace orvl {

namespace {

// Decomposes a matrix into singular values, counts those above a tolerance as its rank, and uses
// that rank to decide whether a vector depends linearly on a set. Svd overwrites its input with U,
// so Rank_Of hands it a copy. The dependence tests lay the set and the extra vector into one
// zero-padded double matrix through a put callback, and Dependence_Test compares the rank with the
// number of vectors. Failures travel through the shared maths error state, which Svd and
// Dependence_Test clear on entry; callers have to read it after each call.
constexpr std::int32_t Max_SVD_Passes = 500;
constexpr double Dependence_Tolerance = 1.0e-6;

// Left undefined for other element types, so Svd compiles only for float and double, each with its
// own message texts.
template <typename T>
struct Svd_Names;
template <>
struct Svd_Names<float> {
  static constexpr std::string_view dimensions =
      " => Physical dimensions of arguments in SVDcmp_sp are not compatible ";
  static constexpr std::string_view convergence = " => SVDcmp_sp: convergence not reached ! ";
};
template <>
struct Svd_Names<double> {
  static constexpr std::string_view dimensions =
      " => Physical dimensions of arguments in SVDcmp_dp are not compatible ";
  static constexpr std::string_view convergence = " => SVDcmp_dp: convergence not reached ! ";
};

/// |p| with the sign of q (q = -0 counts as positive).
template <typename T>
T Sign_Of(T p, T q) {
  return q >= T(0) ? std::fabs(p) : -std::fabs(p);
}

template <typename T>
T Hyp(T a, T b) {
  if constexpr (std::is_same_v<T, float>)
    return Hypotenuse_sp(a, b);
  else
    return Hypotenuse_dp(a, b);
}

/// a(rows, cols) += x y^T over the given 1-based ranges, through the outer product.
template <typename T>
void Rank_One_Update(Matrix_Type<T>& a, std::int32_t r0, std::int32_t r1, std::int32_t c0, std::int32_t c1,
                     const std::vector<T>& x, const std::vector<T>& y) {
  // An empty range is normal: the callers pass l = n + 1 at the last column.
  if (r1 < r0 || c1 < c0) return;
  // x and y are indexed by the same absolute positions as a, so the spans start at r0 and c0, and
  // entries outside the ranges are ignored.
  const std::span<const T> xs(x.data() + (r0 - 1), static_cast<std::size_t>(r1 - r0 + 1));
  const std::span<const T> ys(y.data() + (c0 - 1), static_cast<std::size_t>(c1 - c0 + 1));
  Matrix_Type<T> r;
  if constexpr (std::is_same_v<T, float>)
    r = Outer_Product_sp(xs, ys);
  else
    r = Outer_Product_dp(xs, ys);
  for (std::int32_t j = c0; j <= c1; ++j)
    for (std::int32_t i = r0; i <= r1; ++i) a(i - 1, j - 1) += r(i - r0, j - c0);
}

/// Golub-Reinsch decomposition a = U diag(w) V^T; a becomes U.
template <typename T>
void Svd(Matrix_Type<T>& a, std::vector<T>& wv, Matrix_Type<T>& v) {
  Clear_Maths_Error();
  const std::int32_t m = a.Rows, n = a.Columns;
  // Empty work arrays are sized to fit, but only once the shapes are known to
  // agree: a refused call leaves a, w and v as they were.
  const bool size_w = wv.empty() && n > 0;
  const bool size_v = v.Rows == 0 && v.Columns == 0 && n > 0;
  // An empty w and a 0 x 0 v are accepted and sized below; any other shape must already match the
  // column count n. The resulting w is non-negative but not sorted.
  if ((!size_v && (v.Rows != n || v.Columns != n)) || (!size_w && static_cast<std::int32_t>(wv.size()) != n)) {
    Set_Maths_Error(Svd_Names<T>::dimensions);
    return;
  }
  if (size_w) wv.assign(static_cast<std::size_t>(n), T(0));
  if (size_v) v = Matrix_Type<T>(n, n);
  // Sums of magnitudes at or below the smallest normal number count as zero, which skips the
  // reflection instead of dividing by such a scale.
  const T tau = std::numeric_limits<T>::min();
  auto nonzero = [tau](T x) { return std::fabs(x) > tau; };
  // Positions from 1, as in the formulation of the method.
  auto A = [&](std::int32_t i, std::int32_t j) -> T& { return a(i - 1, j - 1); };
  auto V = [&](std::int32_t i, std::int32_t j) -> T& { return v(i - 1, j - 1); };
  auto w = [&](std::int32_t i) -> T& { return wv[static_cast<std::size_t>(i - 1)]; };
  std::vector<T> ev(static_cast<std::size_t>(n) + 1, T(0)), tv(static_cast<std::size_t>(n) + 1, T(0)),
      uv(static_cast<std::size_t>(m) + 1, T(0));
  auto e = [&](std::int32_t i) -> T& { return ev[static_cast<std::size_t>(i - 1)]; };
  auto t = [&](std::int32_t i) -> T& { return tv[static_cast<std::size_t>(i - 1)]; };
  auto u = [&](std::int32_t i) -> T& { return uv[static_cast<std::size_t>(i - 1)]; };

  // 1. Householder reduction to upper bidiagonal form.
  T g = 0, scale = 0;
  std::int32_t l = 1;
  for (std::int32_t i = 1; i <= n; ++i) {
    l = i + 1;
    // Stores the superdiagonal element left by the row step of the previous pass: e(i) sits above
    // w(i), and e(1) is 0. It also replaces the scratch value that the row step put there.
    e(i) = scale * g;
    g = 0;
    scale = 0;
    if (i <= m) {
      for (std::int32_t k = i; k <= m; ++k) scale += std::fabs(A(k, i));
      if (nonzero(scale)) {
        T s = 0;
        for (std::int32_t k = i; k <= m; ++k) {
          A(k, i) /= scale;
          s += A(k, i) * A(k, i);
        }
        const T f = A(i, i);
        // g takes the sign opposite to f, so f - g adds magnitudes and cannot cancel. For a column
        // 3, 4 the scale is 7, g is -5/7 and w becomes -5; negative values are turned positive in
        // step 5.
        g = -Sign_Of(std::sqrt(s), f);
        const T h = f * g - s;
        A(i, i) = f - g;
        for (std::int32_t j = l; j <= n; ++j) {
          T sum = 0;
          for (std::int32_t k = i; k <= m; ++k) sum += A(k, i) * A(k, j);
          t(j) = sum / h;
        }
        // The reflection vector is copied out before the update, padded with zeros so that
        // absolute positions still apply.
        std::vector<T> column(static_cast<std::size_t>(m), T(0));
        for (std::int32_t k = i; k <= m; ++k) column[static_cast<std::size_t>(k - 1)] = A(k, i);
        Rank_One_Update(a, i, m, l, n, column, tv);
        // Undoes the scaling of the stored vector, since step 4 combines it with the unscaled
        // w(i).
        for (std::int32_t k = i; k <= m; ++k) A(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = 0;
    scale = 0;
    if (i <= m && i != n) {
      for (std::int32_t k = l; k <= n; ++k) scale += std::fabs(A(i, k));
      if (nonzero(scale)) {
        T s = 0;
        for (std::int32_t k = l; k <= n; ++k) {
          A(i, k) /= scale;
          s += A(i, k) * A(i, k);
        }
        const T f = A(i, l);
        g = -Sign_Of(std::sqrt(s), f);
        const T h = f * g - s;
        A(i, l) = f - g;
        // e(l..n) serves as scratch for the scaled row here. The next pass overwrites e(l) with
        // its real value, and so on up to n.
        for (std::int32_t k = l; k <= n; ++k) e(k) = A(i, k) / h;
        for (std::int32_t j = l; j <= m; ++j) {
          T sum = 0;
          for (std::int32_t k = l; k <= n; ++k) sum += A(j, k) * A(i, k);
          u(j) = sum;
        }
        Rank_One_Update(a, l, m, l, n, uv, ev);
        for (std::int32_t k = l; k <= n; ++k) A(i, k) *= scale;
      }
    }
  }

  // 2. Norm of the bidiagonal form.
  T anorm = 0;
  // This norm is the yardstick for calling an element negligible in step 5.
  for (std::int32_t i = 1; i <= n; ++i) anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(e(i)));

  // 3. Right-hand transformations.
  for (std::int32_t i = n; i >= 1; --i) {
    // g and l still hold e(i + 1) and i + 1 from the previous pass, so the loop has to run
    // downwards. The first pass, i = n, has no row reflection to apply.
    if (i < n) {
      if (nonzero(g)) {
        // Divides twice instead of once by A(i, l) * g, a product that could underflow.
        for (std::int32_t k = l; k <= n; ++k) V(k, i) = (A(i, k) / A(i, l)) / g;
        for (std::int32_t j = l; j <= n; ++j) {
          T sum = 0;
          for (std::int32_t k = l; k <= n; ++k) sum += A(i, k) * V(k, j);
          t(j) = sum;
        }
        std::vector<T> column(static_cast<std::size_t>(n), T(0));
        for (std::int32_t k = l; k <= n; ++k) column[static_cast<std::size_t>(k - 1)] = V(k, i);
        Rank_One_Update(v, l, n, l, n, column, tv);
      }
      for (std::int32_t k = l; k <= n; ++k) {
        V(i, k) = 0;
        V(k, i) = 0;
      }
    }
    V(i, i) = 1;
    g = e(i);
    l = i;
  }

  // 4. Left-hand transformations.
  for (std::int32_t i = std::min(m, n); i >= 1; --i) {
    l = i + 1;
    g = w(i);
    // Clears the row reflection vector that step 3 has just read, so step 4 cannot come before it.
    for (std::int32_t k = l; k <= n; ++k) A(i, k) = 0;
    if (nonzero(g)) {
      g = T(1) / g;
      for (std::int32_t j = l; j <= n; ++j) {
        T sum = 0;
        // The sum can start at l because row i was zeroed to the right of the diagonal above.
        for (std::int32_t k = l; k <= m; ++k) sum += A(k, i) * A(k, j);
        t(j) = (sum / A(i, i)) * g;
      }
      std::vector<T> column(static_cast<std::size_t>(m), T(0));
      for (std::int32_t k = i; k <= m; ++k) column[static_cast<std::size_t>(k - 1)] = A(k, i);
      Rank_One_Update(a, i, m, l, n, column, tv);
      for (std::int32_t k = i; k <= m; ++k) A(k, i) *= g;
    } else {
      // With no usable singular value the column is cleared, and the 1 added below turns it into a
      // unit vector.
      for (std::int32_t k = i; k <= m; ++k) A(k, i) = 0;
    }
    A(i, i) += 1;
  }

  // 5. Diagonalisation of the bidiagonal form.
  auto negligible_against_norm = [&](T x) {
    // True when adding x leaves the norm unchanged. With a norm of 1, 1e-9 is negligible in float
    // but not in double; volatile forces the sum to be rounded to T before the comparison.
    const volatile T sum = std::fabs(x) + anorm;  // compared in the working precision
    return sum == anorm;
  };
  auto rotate = [](Matrix_Type<T>& mat, std::int32_t rows, std::int32_t c1, std::int32_t c2, T c, T s) {
    for (std::int32_t r = 0; r < rows; ++r) {
      const T y = mat(r, c1 - 1), z = mat(r, c2 - 1);
      mat(r, c1 - 1) = y * c + z * s;
      mat(r, c2 - 1) = z * c - y * s;
    }
  };
  // Values are settled from the last to the first; each one is iterated until its block has shrunk
  // to the single position k.
  for (std::int32_t k = n; k >= 1; --k) {
    for (std::int32_t its = 1;; ++its) {
      bool cancel = true;
      // Looks upwards for the start of an independent block. A negligible e(l) splits the matrix
      // there; a negligible w(l - 1) means e(l) must first be rotated away. Testing l == 1 first
      // keeps w(0) from being read.
      for (l = k; l >= 1; --l) {
        if (l == 1 || negligible_against_norm(e(l))) {
          cancel = false;
          break;
        }
        if (negligible_against_norm(w(l - 1))) break;
      }
      if (cancel) {
        const std::int32_t nm = l - 1;
        // Starting with c = 0 and s = 1 sets e(l) to zero and carries its old value down the block
        // as f. Only columns of U are rotated, each against column l - 1.
        T c = 0, s = 1;
        for (std::int32_t i = l; i <= k; ++i) {
          const T f = s * e(i);
          e(i) = c * e(i);
          if (negligible_against_norm(f)) break;
          g = w(i);
          T h = Hyp(f, g);
          w(i) = h;
          h = T(1) / h;
          c = g * h;
          s = -(f * h);
          for (std::int32_t r = 1; r <= m; ++r) {
            const T y = A(r, nm), z = A(r, i);
            A(r, nm) = y * c + z * s;
            A(r, i) = z * c - y * s;
          }
        }
      }
      T z = w(k);
      if (l == k) {
        // Flipping the sign of w(k) together with column k of V leaves the product U diag(w) V^T
        // unchanged.
        if (z < 0) {
          w(k) = -z;
          for (std::int32_t r = 1; r <= n; ++r) V(r, k) = -V(r, k);
        }
        break;
      }
      // Convergence is tested before this limit, so pass 500 may still succeed. On failure a, w
      // and v stay in a half-iterated state.
      if (its == Max_SVD_Passes) {
        Set_Maths_Error(Svd_Names<T>::convergence);
        return;
      }
      // Shift from the trailing 2 x 2 minor.
      T x = w(l);
      const std::int32_t nm = k - 1;
      T y = w(nm);
      g = e(nm);
      T h = e(k);
      // The split search only gets past w(l) to w(k - 1) when they are not negligible, which keeps
      // the divisors y and x away from zero.
      T f = ((y - z) * (y + z) + (g - h) * (g + h)) / ((h + h) * y);
      g = Hyp(f, T(1));
      f = ((x - z) * (x + z) + h * (y / (f + Sign_Of(g, f)) - h)) / x;
      // QR sweep.
      T c = 1, s = 1;
      // Each step rotates columns j and j + 1 of V, which creates an element below the diagonal,
      // then the same columns of U to remove it again; the disturbance moves down the block until
      // it drops out at k.
      for (std::int32_t j = l; j <= nm; ++j) {
        const std::int32_t i = j + 1;
        g = e(i);
        y = w(i);
        h = s * g;
        g = c * g;
        z = Hyp(f, h);
        e(j) = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        rotate(v, n, j, i, c, s);
        z = Hyp(f, h);
        w(j) = z;
        // If z vanishes, any rotation will do, so the previous c and s are kept.
        if (nonzero(z)) {
          z = T(1) / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        rotate(a, m, j, i, c, s);
      }
      // The sweep wrote into e(l), which lies outside the block, so it is reset to zero. The
      // remaining f and x become the last superdiagonal and diagonal elements.
      e(l) = 0;
      e(k) = f;
      w(k) = x;
    }
  }
}

template <typename T>
void Rank_Of(const Matrix_Type<T>& a, T tol, std::int32_t& rank) {
  Matrix_Type<T> work = a;
  std::vector<T> w(static_cast<std::size_t>(a.Columns), T(0));
  Matrix_Type<T> v(a.Columns, a.Columns);
  Svd(work, w, v);
  rank = 0;
  // A rank of 0 may therefore also mean that the decomposition failed; Maths_Error() tells the two
  // apart.
  if (Maths_Error() || a.Columns < 1) return;
  for (T x : w)
    if (x > tol) ++rank;
}

/// The shared steps of the three dependence tests. `width` is 1 for real and
/// integer vectors and 2 for complex ones (each vector gives two real rows or
/// columns); put(work, rows_case, index, slot) copies vector `index` of b (or a
/// when index = count) into row or column `slot` of the work matrix.
template <typename Put>
void Dependence_Test(std::string_view variant, std::size_t a_size, std::int32_t na, std::int32_t b_rows,
                     std::int32_t b_columns, std::int32_t nc, std::int32_t mb, std::int32_t width, Put put,
                     bool& dependent) {
  Clear_Maths_Error();
  // True is also what the caller gets when an error is set, so the flag means something only after
  // checking the error state.
  dependent = true;
  const std::string prefix = " " + std::string(variant) + ": ";
  if (na < 0 || nc < 0 || mb < 0 || nc > b_rows || mb > b_columns || static_cast<std::size_t>(na) > a_size) {
    Set_Maths_Error(prefix + "Error in dimension of input matrix or vector");
    return;
  }
  const std::int32_t order = width * (std::max(nc, mb) + 1);
  // The length of the vector decides whether the set is the rows or the columns of b; when nc
  // equals mb, rows win.
  const bool rows_case = na == mb;
  if (!rows_case && na != nc) {
    Set_Maths_Error(prefix + "input dimension of vector incompatible with matrix");
    return;
  }
  const std::int32_t vectors = rows_case ? nc : mb;  // number of vectors in the set
  const std::int32_t length = rows_case ? mb : nc;   // their length
  // With as many vectors as components, one more always makes the set dependent, so no rank is
  // needed.
  if (vectors >= length) return;
  Double_Matrix_Type work(order, order, 0.0);
  for (std::int32_t k = 0; k <= vectors; ++k) put(work, rows_case, k, vectors);
  std::int32_t r;
  Rank_Of(work, Dependence_Tolerance, r);
  // Independence needs full rank of the set plus the vector. For nc = 2, mb = 3, na = 3 that is
  // rank 3, or 6 for complex input. A set that is already dependent therefore gives true, whatever
  // the extra vector is.
  if (r == std::min(width * length, width * (vectors + 1))) dependent = false;
}

/// Stores the real parts (re) and the imaginary parts (im) of one vector of
/// length `length` into row/column `slot` (and its i-multiple into slot2 when
/// complex) of the work matrix.
void Store_Vector(Double_Matrix_Type& work, bool rows_case, std::int32_t slot, std::int32_t length,
                  const std::vector<double>& re, const std::vector<double>* im, std::int32_t slot2) {
  // Lets one loop fill either a row or a column, depending on how the vectors lie in b.
  auto at = [&](std::int32_t s, std::int32_t pos) -> double& { return rows_case ? work(s, pos) : work(pos, s); };
  for (std::int32_t p = 0; p < length; ++p) {
    at(slot, p) = re[static_cast<std::size_t>(p)];
    if (im == nullptr) continue;
    at(slot, length + p) = (*im)[static_cast<std::size_t>(p)];
    // For the single component 1 + 2i, slot receives (1, 2) and slot2 receives (-2, 1), which is
    // the same number times i.
    at(slot2, p) = -(*im)[static_cast<std::size_t>(p)];
    at(slot2, length + p) = re[static_cast<std::size_t>(p)];
  }
}

/// Dependence test of real-valued elements (integers through single reals).
template <typename T>
void Real_Dependence(std::string_view variant, std::span<const T> a, std::int32_t na, const Matrix_Type<T>& b,
                     std::int32_t nc, std::int32_t mb, bool& dependent) {
  // Integers pass through float first, so above 16777216 neighbouring values can merge: 16777217
  // becomes 16777216.
  auto widen = [](T x) { return static_cast<double>(static_cast<float>(x)); };
  auto put = [&](Double_Matrix_Type& work, bool rows_case, std::int32_t k, std::int32_t vectors) {
    const std::int32_t length = rows_case ? mb : nc;
    std::vector<double> re(static_cast<std::size_t>(length));
    for (std::int32_t p = 0; p < length; ++p)
      re[static_cast<std::size_t>(p)] = k == vectors ? widen(a[static_cast<std::size_t>(p)])
                                        : rows_case  ? widen(b(k, p))
                                                     : widen(b(p, k));
    Store_Vector(work, rows_case, k, length, re, nullptr, 0);
  };
  Dependence_Test(variant, a.size(), na, b.Rows, b.Columns, nc, mb, 1, put, dependent);
}

}  // namespace

void SVDcmp_sp(Real_Matrix_Type& a, std::vector<float>& w, Real_Matrix_Type& v) { Svd(a, w, v); }
void SVDcmp_dp(Double_Matrix_Type& a, std::vector<double>& w, Double_Matrix_Type& v) { Svd(a, w, v); }

void Matrix_Rank_sp(const Real_Matrix_Type& a, float tol, std::int32_t& rank) { Rank_Of(a, tol, rank); }
void Matrix_Rank_dp(const Double_Matrix_Type& a, double tol, std::int32_t& rank) { Rank_Of(a, tol, rank); }

void Linear_DependentC(std::span<const std::complex<float>> a, std::int32_t na, const Complex_Matrix_Type& b,
                       std::int32_t nc, std::int32_t mb, bool& dependent) {
  // Each complex vector u + iv enters as (u, v) and as its i-multiple (-v, u).
  auto put = [&](Double_Matrix_Type& work, bool rows_case, std::int32_t k, std::int32_t vectors) {
    const std::int32_t length = rows_case ? mb : nc;
    std::vector<double> re(static_cast<std::size_t>(length)), im(static_cast<std::size_t>(length));
    for (std::int32_t p = 0; p < length; ++p) {
      const std::complex<float> z = k == vectors ? a[static_cast<std::size_t>(p)] : rows_case ? b(k, p) : b(p, k);
      re[static_cast<std::size_t>(p)] = z.real();
      im[static_cast<std::size_t>(p)] = z.imag();
    }
    // With two vectors in the set, the first fills slots 0 and 2, the second 1 and 3, and the
    // tested vector 4 and 5, so no slot is written twice.
    const std::int32_t slot = k == vectors ? 2 * vectors : k;
    const std::int32_t slot2 = k == vectors ? 2 * vectors + 1 : vectors + k;
    Store_Vector(work, rows_case, slot, length, re, &im, slot2);
  };
  Dependence_Test("Linear_DependentC", a.size(), na, b.Rows, b.Columns, nc, mb, 2, put, dependent);
}

void Linear_DependentI(std::span<const std::int32_t> a, std::int32_t na, const Int_Matrix_Type& b, std::int32_t nc,
                       std::int32_t mb, bool& dependent) {
  Real_Dependence("Linear_DependentI", a, na, b, nc, mb, dependent);
}

void Linear_DependentR(std::span<const float> a, std::int32_t na, const Real_Matrix_Type& b, std::int32_t nc,
                       std::int32_t mb, bool& dependent) {
  Real_Dependence("Linear_DependentR", a, na, b, nc, mb, dependent);
}

}  // namespace orvl
