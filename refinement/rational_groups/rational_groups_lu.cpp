// rational_groups_lu.cpp
// LU factors of a real square matrix with partial pivoting, the row order kept in an
// index instead of moving rows; a zero pivot is reported as a singular matrix.
#include <cmath>
#include <string>

#include "refinement/rational_groups/rational_groups.hpp"

namespace ks {

bool LU_Decomposition(orvl::Double_Matrix_Type& a, std::vector<std::int32_t>& p) {
  Clear_Rational_Groups_Error();
  const std::int32_t n = a.Rows;
  p.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = i + 1;
  if (a.Columns != n) {
    Set_Rational_Groups_Error("Error in LU_Decomposition. The matrix is not square!");
    return false;
  }
  const auto row = [&p](std::int32_t i) { return p[static_cast<std::size_t>(i)] - 1; };
  const auto singular = [](std::int32_t k) {
    Set_Rational_Groups_Error("Error in LU_Decomposition. Singular matrix: zero pivot in column " +
                              std::to_string(k + 1));
    return false;
  };
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    std::int32_t best = k;
    for (std::int32_t i = k + 1; i < n; ++i)
      if (std::fabs(a(row(i), k)) > std::fabs(a(row(best), k))) best = i;
    if (best != k) std::swap(p[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(best)]);
    const double piv = a(row(k), k);
    // Dividing by a zero pivot would spread infinities through the factors.
    if (piv == 0.0) return singular(k);
    for (std::int32_t i = k + 1; i < n; ++i) a(row(i), k) /= piv;
    for (std::int32_t j = k + 1; j < n; ++j) {
      const double u = a(row(k), j);
      for (std::int32_t i = k + 1; i < n; ++i) a(row(i), j) -= a(row(i), k) * u;
    }
  }
  // The last pivot divides nothing, but a zero there is a singular matrix as well.
  if (n > 0 && a(row(n - 1), n - 1) == 0.0) return singular(n - 1);
  return true;
}

}  // namespace ks
