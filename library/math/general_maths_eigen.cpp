// general_maths_eigen.cpp
// Eigenvalues and eigenvectors of real symmetric and complex Hermitian
// matrices: Householder reduction to tridiagonal form and QL iteration with
// implicit shifts, in single precision with negligibility judged against
// Maths_Tolerance_dp.
#include <algorithm>
#include <cmath>
#include <limits>

#include "library/math/general_maths.hpp"
#include "library/math/general_maths_internal.hpp"

namespace orvl {

namespace {

constexpr std::int32_t Max_QL_Iterations = 200;

bool Negligible_dp(double x) { return !(std::fabs(x) > Maths_Tolerance_dp); }

/// Householder reduction of the leading n x n block of a; with `accumulate`
/// the orthogonal transformation is left in a.
void Tridiagonal_Reduction(Real_Matrix_Type& a, std::int32_t n, std::vector<float>& dv, std::vector<float>& ev,
                           bool accumulate) {
  if (n < 1) return;
  n = std::min({n, a.Rows, a.Columns});
  if (static_cast<std::int32_t>(dv.size()) < n) dv.resize(static_cast<std::size_t>(n));
  if (static_cast<std::int32_t>(ev.size()) < n) ev.resize(static_cast<std::size_t>(n));
  // Positions from 1, as in the formulation of the method.
  auto A = [&](std::int32_t i, std::int32_t j) -> float& { return a(i - 1, j - 1); };
  auto d = [&](std::int32_t i) -> float& { return dv[static_cast<std::size_t>(i - 1)]; };
  auto e = [&](std::int32_t i) -> float& { return ev[static_cast<std::size_t>(i - 1)]; };
  for (std::int32_t i = n; i >= 2; --i) {
    const std::int32_t l = i - 1;
    float h = 0.0f;
    if (l > 1) {
      float scale = 0.0f;
      for (std::int32_t k = 1; k <= l; ++k) scale += std::fabs(A(i, k));
      if (Negligible_dp(scale)) {
        e(i) = A(i, l);
      } else {
        for (std::int32_t k = 1; k <= l; ++k) {
          A(i, k) /= scale;
          h += A(i, k) * A(i, k);
        }
        float f = A(i, l);
        float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
        e(i) = scale * g;
        h -= f * g;
        A(i, l) = f - g;
        f = 0.0f;
        for (std::int32_t j = 1; j <= l; ++j) {
          if (accumulate) A(j, i) = A(i, j) / h;
          g = 0.0f;
          for (std::int32_t k = 1; k <= j; ++k) g += A(j, k) * A(i, k);
          for (std::int32_t k = j + 1; k <= l; ++k) g += A(k, j) * A(i, k);
          e(j) = g / h;
          f += e(j) * A(i, j);
        }
        const float hh = f / (h + h);
        for (std::int32_t j = 1; j <= l; ++j) {
          f = A(i, j);
          g = e(j) - hh * f;
          e(j) = g;
          for (std::int32_t k = 1; k <= j; ++k) A(j, k) = A(j, k) - f * e(k) - g * A(i, k);
        }
      }
    } else {
      e(i) = A(i, l);
    }
    d(i) = h;
  }
  e(1) = 0.0f;
  if (!accumulate) {
    for (std::int32_t i = 1; i <= n; ++i) d(i) = A(i, i);
    return;
  }
  d(1) = 0.0f;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t l = i - 1;
    if (!Negligible_dp(d(i))) {
      for (std::int32_t j = 1; j <= l; ++j) {
        float g = 0.0f;
        for (std::int32_t k = 1; k <= l; ++k) g += A(i, k) * A(k, j);
        for (std::int32_t k = 1; k <= l; ++k) A(k, j) -= g * A(k, i);
      }
    }
    d(i) = A(i, i);
    A(i, i) = 1.0f;
    for (std::int32_t j = 1; j <= l; ++j) {
      A(j, i) = 0.0f;
      A(i, j) = 0.0f;
    }
  }
}

/// QL iteration with implicit shifts on (d, e); z (when given) accumulates the rotations.
void QL_Implicit(std::span<float> dv, std::span<float> ev, std::int32_t n, Real_Matrix_Type* z,
                 std::string_view failure) {
  Clear_Maths_Error();
  n = std::min({n, static_cast<std::int32_t>(dv.size()), static_cast<std::int32_t>(ev.size())});
  if (n < 1) return;
  const std::int32_t zrows = z != nullptr ? std::min(n, z->Rows) : 0;
  const bool vectors = z != nullptr && z->Columns >= n;
  auto d = [&](std::int32_t i) -> float& { return dv[static_cast<std::size_t>(i - 1)]; };
  auto e = [&](std::int32_t i) -> float& { return ev[static_cast<std::size_t>(i - 1)]; };
  for (std::int32_t i = 1; i < n; ++i) e(i) = e(i + 1);
  e(n) = 0.0f;
  for (std::int32_t l = 1; l <= n; ++l) {
    std::int32_t iterations = 0;
    for (;;) {
      std::int32_t m = l;
      for (; m <= n - 1; ++m) {
        const float dd = std::fabs(d(m)) + std::fabs(d(m + 1));
        const float deviation = (std::fabs(e(m)) + dd) - dd;
        if (Negligible_dp(deviation)) break;
      }
      if (m == l) break;
      if (iterations == Max_QL_Iterations) {
        Set_Maths_Error(failure);
        break;
      }
      ++iterations;
      float g = (d(l + 1) - d(l)) / (2.0f * e(l));
      float r = std::sqrt(g * g + 1.0f);
      g = d(m) - d(l) + e(l) / (g + (g >= 0.0f ? r : -r));
      float s = 1.0f, c = 1.0f, p = 0.0f;
      bool underflow = false;
      for (std::int32_t i = m - 1; i >= l; --i) {
        float f = s * e(i);
        const float b = c * e(i);
        r = std::sqrt(f * f + g * g);
        e(i + 1) = r;
        if (Negligible_dp(r)) {
          d(i + 1) -= p;
          e(m) = 0.0f;
          underflow = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0f * c * b;
        p = s * r;
        d(i + 1) = g + p;
        g = c * r - b;
        if (vectors)
          for (std::int32_t k = 0; k < zrows; ++k) {
            f = (*z)(k, i);
            (*z)(k, i) = s * (*z)(k, i - 1) + c * f;
            (*z)(k, i - 1) = c * (*z)(k, i - 1) - s * f;
          }
      }
      if (underflow) continue;
      d(l) -= p;
      e(l) = g;
      e(m) = 0.0f;
    }
  }
}

/// Eigenvalues of the symmetric w (order n) into values, eigenvectors into w
/// when `vectors`; sorted in decreasing order unless `keep_order`.
void Symmetric_Eigen(Real_Matrix_Type& w, std::int32_t n, std::vector<float>& values, bool vectors,
                     bool keep_order) {
  std::vector<float> e(static_cast<std::size_t>(n), 0.0f);
  if (vectors) {
    Tridiagonal_Reduction(w, n, values, e, true);
    QL_Implicit(values, e, n, &w, " Too many iterations in TQLI2");
  } else {
    Tridiagonal_Reduction(w, n, values, e, false);
    QL_Implicit(values, e, n, nullptr, " Too many iterations in TQLI1");
  }
  if (!keep_order && n >= 2) Sort_Descending_With_Columns(values, w, n, vectors ? 1 : 0);
}

/// Sets the eigenvalue vector to zeros (at least n of them) and checks the order
/// against the extents of A; false (with the error state set) when it does not fit.
template <typename T>
bool Prepare_Diagonalisation(const Matrix_Type<T>& A, std::int32_t n, std::vector<float>& eigenvalues,
                             std::string_view message) {
  const std::size_t wanted = static_cast<std::size_t>(std::max(n, 0));
  if (eigenvalues.size() < wanted) eigenvalues.resize(wanted);
  std::fill(eigenvalues.begin(), eigenvalues.end(), 0.0f);
  Clear_Maths_Error();
  if (n > A.Rows || n > A.Columns) {
    Set_Maths_Error(message);
    return false;
  }
  return true;
}

void Symmetric_Driver(const Real_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      Real_Matrix_Type* eigenvectors, bool keep_order) {
  if (!Prepare_Diagonalisation(A, n, eigenvalues, " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n"))
    return;
  if (n < 1) return;
  Real_Matrix_Type w(n, n);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) w(i, j) = A(i, j);
  std::vector<float> values(static_cast<std::size_t>(n), 0.0f);
  Symmetric_Eigen(w, n, values, eigenvectors != nullptr, keep_order);
  std::copy(values.begin(), values.end(), eigenvalues.begin());
  if (eigenvectors == nullptr) return;
  if (eigenvectors->Rows < n || eigenvectors->Columns < n) *eigenvectors = Real_Matrix_Type(n, n);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) (*eigenvectors)(i, j) = w(i, j);
}

/// Column j of the real form (u; v) read as the complex vector u + i v.
std::vector<std::complex<double>> Complex_Column(const Real_Matrix_Type& w, std::int32_t n, std::int32_t j) {
  std::vector<std::complex<double>> c(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) c[static_cast<std::size_t>(i)] = {w(i, j), w(n + i, j)};
  return c;
}

/// The n eigenvalues of A from the 2n of its real form (each appears twice):
/// sorted lists give positions 1, 3, 5, ...; unsorted lists are ranked by value
/// and paired as neighbours in that ranking (which pairs the two copies of every
/// eigenvalue, where pairing each with its nearest value not yet taken can chain
/// across a cluster of small eigenvalues and lose the largest), and the first
/// position of each pair is taken. Returns the chosen positions (0-based), in the
/// order of the list.
std::vector<std::int32_t> Pick_Hermitian_Eigenvalues(const std::vector<float>& values, std::int32_t n,
                                                     bool sorted) {
  std::vector<std::int32_t> picks;
  if (sorted) {
    for (std::int32_t k = 0; k < n; ++k) picks.push_back(2 * k);
    return picks;
  }
  std::vector<std::int32_t> ranked(static_cast<std::size_t>(2 * n));
  for (std::int32_t p = 0; p < 2 * n; ++p) ranked[static_cast<std::size_t>(p)] = p;
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::int32_t a, std::int32_t b) {
    return values[static_cast<std::size_t>(a)] < values[static_cast<std::size_t>(b)];
  });
  for (std::int32_t k = 0; k < n; ++k)
    picks.push_back(std::min(ranked[static_cast<std::size_t>(2 * k)], ranked[static_cast<std::size_t>(2 * k + 1)]));
  std::sort(picks.begin(), picks.end());
  return picks;
}

/// Cluster number of each of the values: values ranked by size fall in one
/// cluster while neighbours are at most `same` apart.
std::vector<std::int32_t> Rounding_Clusters(const std::vector<float>& values, float same) {
  std::vector<std::int32_t> ranked(values.size());
  for (std::size_t p = 0; p < ranked.size(); ++p) ranked[p] = static_cast<std::int32_t>(p);
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::int32_t a, std::int32_t b) {
    return values[static_cast<std::size_t>(a)] < values[static_cast<std::size_t>(b)];
  });
  std::vector<std::int32_t> cluster(values.size(), 0);
  std::int32_t number = 0;
  for (std::size_t r = 1; r < ranked.size(); ++r) {
    const auto here = static_cast<std::size_t>(ranked[r]), before = static_cast<std::size_t>(ranked[r - 1]);
    if (values[here] - values[before] > same) ++number;
    cluster[here] = number;
  }
  return cluster;
}

/// Eigenvectors of A for the chosen columns of the real form, each read as a
/// complex vector and made orthonormal to those taken before it (the columns of
/// distinct eigenvalues are so to the accuracy of the columns already; this makes
/// them so to rounding). Within eigenvalues that agree to rounding (neighbours
/// within 2 (2n) eps |A|, |A| the largest eigenvalue in size) the columns come in
/// pairs (c, i c) and span the complex eigenvectors only together: when the chosen
/// column is (nearly) dependent on those taken, another column of the cluster is
/// chosen. Distinct eigenvalues that are merely close are not such a cluster.
void Hermitian_Eigenvectors(const Real_Matrix_Type& w, const std::vector<float>& values,
                            const std::vector<std::int32_t>& picks, std::int32_t n, Complex_Matrix_Type& vectors) {
  float scale = 0.0f;
  for (float v : values) scale = std::max(scale, std::fabs(v));
  const float same = 2.0f * static_cast<float>(2 * n) * std::numeric_limits<float>::epsilon() * scale;
  const std::vector<std::int32_t> cluster = Rounding_Clusters(values, same);
  const auto cluster_of = [&](std::int32_t column) { return cluster[static_cast<std::size_t>(column)]; };
  std::vector<std::vector<std::complex<double>>> taken(picks.size());
  for (std::size_t k = 0; k < picks.size(); ++k) {
    const std::int32_t group = cluster_of(picks[k]);
    bool repeated = false;  // vectors already taken in this cluster
    for (std::size_t q = 0; q < k; ++q) repeated = repeated || cluster_of(picks[q]) == group;
    auto residual = [&](std::int32_t column) {
      std::vector<std::complex<double>> c = Complex_Column(w, n, column);
      for (int pass = 0; pass < 2; ++pass)  // twice, for orthogonality to rounding
        for (std::size_t q = 0; q < k; ++q) {
          std::complex<double> dot = 0.0;
          for (std::int32_t i = 0; i < n; ++i)
            dot += std::conj(taken[q][static_cast<std::size_t>(i)]) * c[static_cast<std::size_t>(i)];
          for (std::int32_t i = 0; i < n; ++i) c[static_cast<std::size_t>(i)] -= dot * taken[q][static_cast<std::size_t>(i)];
        }
      double norm2 = 0.0;
      for (const auto& x : c) norm2 += std::norm(x);
      return std::make_pair(c, norm2);
    };
    auto [best, best_norm2] = residual(picks[k]);
    if (repeated && best_norm2 < 0.5) {
      for (std::int32_t column = 0; column < 2 * n; ++column) {
        if (cluster_of(column) != group) continue;
        auto [c, norm2] = residual(column);
        if (norm2 > best_norm2) {
          best = std::move(c);
          best_norm2 = norm2;
        }
      }
    }
    if (best_norm2 > 0.0) {
      const double norm = std::sqrt(best_norm2);
      for (auto& x : best) x /= norm;
    }
    taken[k] = best;
    for (std::int32_t i = 0; i < n; ++i)
      vectors(i, static_cast<std::int32_t>(k)) = std::complex<float>(best[static_cast<std::size_t>(i)]);
  }
}

void Hermitian_Driver(const Complex_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      Complex_Matrix_Type* eigenvectors, bool keep_order) {
  if (!Prepare_Diagonalisation(A, n, eigenvalues, " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n"))
    return;
  if (n < 1) return;
  // Real form (B -C; C B) of A = B + iC.
  const std::int32_t n2 = 2 * n;
  Real_Matrix_Type w(n2, n2);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) {
      const float re = A(i, j).real(), im = A(i, j).imag();
      w(i, j) = re;
      w(i + n, j + n) = re;
      w(i, j + n) = -im;
      w(i + n, j) = im;
    }
  std::vector<float> values(static_cast<std::size_t>(n2), 0.0f);
  Symmetric_Eigen(w, n2, values, eigenvectors != nullptr, keep_order);
  const std::vector<std::int32_t> picks = Pick_Hermitian_Eigenvalues(values, n, !keep_order);
  for (std::size_t k = 0; k < picks.size(); ++k) eigenvalues[k] = values[static_cast<std::size_t>(picks[k])];
  if (eigenvectors == nullptr) return;
  if (eigenvectors->Rows < n || eigenvectors->Columns < n) *eigenvectors = Complex_Matrix_Type(n, n);
  Hermitian_Eigenvectors(w, values, picks, n, *eigenvectors);
}

}  // namespace

void TQLI1(std::span<float> d, std::span<float> e, std::int32_t n) {
  QL_Implicit(d, e, n, nullptr, " Too many iterations in TQLI1");
}

void TQLI2(std::span<float> d, std::span<float> e, std::int32_t n, Real_Matrix_Type& z) {
  QL_Implicit(d, e, n, &z, " Too many iterations in TQLI2");
}

void Tridiagonal_Reduction1(Real_Matrix_Type& a, std::int32_t n, std::vector<float>& d, std::vector<float>& e) {
  Tridiagonal_Reduction(a, n, d, e, false);
}

void Tridiagonal_Reduction2(Real_Matrix_Type& a, std::int32_t n, std::vector<float>& d, std::vector<float>& e) {
  Tridiagonal_Reduction(a, n, d, e, true);
}

void Diagonalize_SYMM(const Real_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues, bool keep_order) {
  Symmetric_Driver(A, n, eigenvalues, nullptr, keep_order);
}

void Diagonalize_SYMM(const Real_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      Real_Matrix_Type& eigenvectors, bool keep_order) {
  Symmetric_Driver(A, n, eigenvalues, &eigenvectors, keep_order);
}

void Diagonalize_HERM(const Complex_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      bool keep_order) {
  Hermitian_Driver(A, n, eigenvalues, nullptr, keep_order);
}

void Diagonalize_HERM(const Complex_Matrix_Type& A, std::int32_t n, std::vector<float>& eigenvalues,
                      Complex_Matrix_Type& eigenvectors, bool keep_order) {
  Hermitian_Driver(A, n, eigenvalues, &eigenvectors, keep_order);
}

}  // namespace orvl
