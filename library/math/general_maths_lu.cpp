// general_maths_lu.cpp
// LU decomposition with scaled partial pivoting, determinants and inverses
// computed from it, the overflow-safe hypotenuse and the outer product.
#include <cmath>
#include <limits>
#include <type_traits>

#include "library/math/general_maths.hpp"

namespace orvl {

namespace {

template <typename T>
struct Lu_Threshold;
template <>
struct Lu_Threshold<float> {
  static constexpr float value = 1.0e-7f;
};
template <>
struct Lu_Threshold<double> {
  static constexpr double value = 1.0e-35;
};

// Determinants at most this large make the single-precision inverse declare the matrix singular.
constexpr float Singular_Determinant = 1.0e-36f;

/// In-place LU factors of the square matrix `a`; `indx` (when given) receives the
/// interchange record counted from 1.
template <typename T>
void Lu_Factor(Matrix_Type<T>& a, T& parity, bool& singular, std::vector<std::int32_t>* indx) {
  const T t = Lu_Threshold<T>::value;
  const std::int32_t n = a.Rows;
  parity = T(1);
  singular = false;
  if (a.Columns != a.Rows) {
    singular = true;
    return;
  }
  if (indx != nullptr && n > 0) {
    if (static_cast<std::int32_t>(indx->size()) < n) indx->resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) (*indx)[static_cast<std::size_t>(i)] = i + 1;
  }
  std::vector<T> s(static_cast<std::size_t>(n), T(0));
  for (std::int32_t i = 0; i < n; ++i) {
    T big = T(0);
    for (std::int32_t j = 0; j < n; ++j) big = std::max(big, std::fabs(a(i, j)));
    s[static_cast<std::size_t>(i)] = big;
  }
  for (T big : s)
    if (std::fabs(big) <= t) {
      singular = true;
      return;
    }
  for (T& big : s) big = T(1) / big;

  for (std::int32_t j = 0; j < n; ++j) {
    // The topmost of equal scaled values wins; row j when none qualifies.
    std::int32_t p = j;
    T best = -std::numeric_limits<T>::infinity();
    for (std::int32_t i = j; i < n; ++i) {
      const T value = s[static_cast<std::size_t>(i)] * std::fabs(a(i, j));
      if (value > best) {
        best = value;
        p = i;
      }
    }
    if (p != j) {
      for (std::int32_t k = 0; k < n; ++k) std::swap(a(p, k), a(j, k));
      parity = -parity;
      s[static_cast<std::size_t>(p)] = s[static_cast<std::size_t>(j)];
    }
    if (indx != nullptr) (*indx)[static_cast<std::size_t>(j)] = p + 1;
    if (std::fabs(a(j, j)) <= t) {
      a(j, j) = t;
      singular = true;
    }
    const T pivot = a(j, j);
    for (std::int32_t i = j + 1; i < n; ++i) a(i, j) /= pivot;
    for (std::int32_t k = j + 1; k < n; ++k) {
      const T ajk = a(j, k);
      for (std::int32_t i = j + 1; i < n; ++i) a(i, k) -= a(i, j) * ajk;
    }
  }
}

/// Determinant from the factors: parity times the signs of the pivots times
/// exp(sum of log |pivot|), the logarithms taken in the precision of T.
template <typename T>
T Determinant_From_Factors(const Matrix_Type<T>& lu, T parity) {
  T sign = parity;
  T sum = T(0);
  for (std::int32_t k = 0; k < lu.Rows; ++k) {
    const T u = lu(k, k);
    if (u < T(0)) sign = -sign;
    sum += std::log(std::fabs(u));
  }
  return sign * std::exp(sum);
}

/// Leading n x n block of `a`.
template <typename T>
Matrix_Type<T> Leading_Block(const Matrix_Type<T>& a, std::int32_t n) {
  Matrix_Type<T> w(n, n);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) w(i, j) = a(i, j);
  return w;
}

template <typename T>
void Determinant_Of(const Matrix_Type<T>& a, std::int32_t n, T& determinant) {
  if (n > a.Rows || n > a.Columns) {
    determinant = T(0);
    return;
  }
  Matrix_Type<T> w = Leading_Block(a, std::max(n, 0));
  T parity;
  bool singular;
  Lu_Factor(w, parity, singular, nullptr);
  determinant = singular ? T(0) : Determinant_From_Factors(w, parity);
}

/// Solves for the columns of the inverse on the factors `w` with record `indx`.
template <typename T>
void Inverse_From_Factors(const Matrix_Type<T>& w, const std::vector<std::int32_t>& indx, Matrix_Type<T>& b) {
  const std::int32_t n = w.Rows;
  b = Matrix_Type<T>(n, n);
  for (std::int32_t k = 0; k < n; ++k) {
    b(k, k) = T(1);
    std::int32_t f = -1;  // first non-zero position of the permuted column
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t r = indx[static_cast<std::size_t>(i)] - 1;
      T v = b(r, k);
      b(r, k) = b(i, k);
      if (f >= 0) {
        for (std::int32_t m = f; m < i; ++m) v -= w(i, m) * b(m, k);
      } else if (v != T(0)) {
        f = i;
      }
      b(i, k) = v;
    }
    for (std::int32_t i = n - 1; i >= 0; --i) {
      T v = b(i, k);
      for (std::int32_t m = i + 1; m < n; ++m) v -= w(i, m) * b(m, k);
      b(i, k) = v / w(i, i);
    }
  }
}

/// Whether the inverse routines refuse the factored matrix. Single precision keeps
/// the determinant test. In double precision a small determinant is no sign of
/// singularity (a well-conditioned matrix of order 13 scaled by 1e-3 has one of
/// 1e-39), so a pivot at the rounding level of the matrix norm, n eps |A|, decides.
template <typename T>
bool Refused_As_Singular(const Matrix_Type<T>& a, const Matrix_Type<T>& lu, T parity) {
  if constexpr (std::is_same_v<T, double>) {
    const std::int32_t n = a.Rows;
    double norm = 0.0;  // largest absolute row sum
    for (std::int32_t i = 0; i < n; ++i) {
      double row = 0.0;
      for (std::int32_t j = 0; j < n; ++j) row += std::fabs(a(i, j));
      norm = std::max(norm, row);
    }
    const double limit = n * std::numeric_limits<double>::epsilon() * norm;
    for (std::int32_t k = 0; k < n; ++k)
      if (!(std::fabs(lu(k, k)) > limit)) return true;
    return false;
  } else {
    return std::fabs(Determinant_From_Factors(lu, parity)) <= Singular_Determinant;
  }
}

template <typename T>
void Invert_Of(const Matrix_Type<T>& a, Matrix_Type<T>& b, bool& singular, std::vector<std::int32_t>* record) {
  if (a.Rows != a.Columns) {
    singular = true;
    b = a;
    return;
  }
  const std::int32_t n = a.Rows;
  Matrix_Type<T> w = a;
  std::vector<std::int32_t> indx(static_cast<std::size_t>(n));
  T parity;
  Lu_Factor(w, parity, singular, &indx);
  if (record != nullptr) {
    if (record->size() < indx.size()) record->resize(indx.size());
    std::copy(indx.begin(), indx.end(), record->begin());
  }
  if (singular) {
    b = w;
    return;
  }
  if (Refused_As_Singular(a, w, parity)) {
    singular = true;
    b = w;
    return;
  }
  Inverse_From_Factors(w, indx, b);
}

template <typename T>
T Hypotenuse_Of(T x, T y) {
  const T p = std::fabs(x), q = std::fabs(y);
  if (p > q) return p * std::sqrt(T(1) + (q / p) * (q / p));
  if (q < std::numeric_limits<T>::min()) return T(0);
  return q * std::sqrt(T(1) + (p / q) * (p / q));
}

template <typename T>
Matrix_Type<T> Outer_Product_Of(std::span<const T> x, std::span<const T> y) {
  Matrix_Type<T> r(static_cast<std::int32_t>(x.size()), static_cast<std::int32_t>(y.size()));
  for (std::int32_t j = 0; j < r.Columns; ++j)
    for (std::int32_t i = 0; i < r.Rows; ++i)
      r(i, j) = x[static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(j)];
  return r;
}

}  // namespace

void LU_Decomposition_sp(Real_Matrix_Type& a, float& parity, bool& singular) {
  Lu_Factor(a, parity, singular, nullptr);
}
void LU_Decomposition_sp(Real_Matrix_Type& a, float& parity, bool& singular, std::vector<std::int32_t>& indx) {
  Lu_Factor(a, parity, singular, &indx);
}
void LU_Decomposition_dp(Double_Matrix_Type& a, double& parity, bool& singular) {
  Lu_Factor(a, parity, singular, nullptr);
}
void LU_Decomposition_dp(Double_Matrix_Type& a, double& parity, bool& singular, std::vector<std::int32_t>& indx) {
  Lu_Factor(a, parity, singular, &indx);
}

void Determinant_sp(const Real_Matrix_Type& a, std::int32_t n, float& determinant) {
  Determinant_Of(a, n, determinant);
}
void Determinant_dp(const Double_Matrix_Type& a, std::int32_t n, double& determinant) {
  Determinant_Of(a, n, determinant);
}

void Determinant_C(const Complex_Matrix_Type& a, std::int32_t n, float& determinant) {
  if (n > a.Rows || n > a.Columns) {
    determinant = 0.0f;
    return;
  }
  n = std::max(n, 0);
  // Real form of A = B + iC: (B -C; C B), whose determinant is |det A|^2.
  Real_Matrix_Type w(2 * n, 2 * n);
  for (std::int32_t j = 0; j < n; ++j)
    for (std::int32_t i = 0; i < n; ++i) {
      const float re = a(i, j).real(), im = a(i, j).imag();
      w(i, j) = re;
      w(i + n, j + n) = re;
      w(i, j + n) = -im;
      w(i + n, j) = im;
    }
  Determinant_Of(w, 2 * n, determinant);
}

void Invert_Matrix_sp(const Real_Matrix_Type& a, Real_Matrix_Type& b, bool& singular) {
  Invert_Of(a, b, singular, nullptr);
}
void Invert_Matrix_sp(const Real_Matrix_Type& a, Real_Matrix_Type& b, bool& singular,
                      std::vector<std::int32_t>& indx) {
  Invert_Of(a, b, singular, &indx);
}
void Invert_Matrix_dp(const Double_Matrix_Type& a, Double_Matrix_Type& b, bool& singular) {
  Invert_Of(a, b, singular, nullptr);
}
void Invert_Matrix_dp(const Double_Matrix_Type& a, Double_Matrix_Type& b, bool& singular,
                      std::vector<std::int32_t>& indx) {
  Invert_Of(a, b, singular, &indx);
}

float Hypotenuse_sp(float x, float y) { return Hypotenuse_Of(x, y); }
double Hypotenuse_dp(double x, double y) { return Hypotenuse_Of(x, y); }

Real_Matrix_Type Outer_Product_sp(std::span<const float> x, std::span<const float> y) {
  return Outer_Product_Of(x, y);
}
Double_Matrix_Type Outer_Product_dp(std::span<const double> x, std::span<const double> y) {
  return Outer_Product_Of(x, y);
}

}  // namespace orvl
