// dsyrk_floor.hpp
// The floor of the normal-equation benchmarks: the dense rank-k update C = A^T A of a
// Jacobian of `points` rows by n columns through the BLAS dsyrk, made from one block of
// rows used again and again (only the arithmetic counts).
#pragma once
#ifdef ORVL_HAVE_CBLAS
#include <cblas.h>

#include <algorithm>
#include <vector>

namespace orvl_bench {

/// Rows of the block of the dense Jacobian.
inline constexpr int Dsyrk_Block = 2048;

/// C (n x n, row-major, upper triangle) = the sum over `points` rows of a a^T, with `a` the
/// Dsyrk_Block x n block taken again for every Dsyrk_Block rows.
inline void Dsyrk_Rows(const std::vector<double>& a, int n, int points, std::vector<double>& c) {
  std::fill(c.begin(), c.end(), 0.0);
  for (int done = 0; done < points; done += Dsyrk_Block) {
    const int k = std::min(Dsyrk_Block, points - done);
    cblas_dsyrk(CblasRowMajor, CblasUpper, CblasTrans, n, k, 1.0, a.data(), n, 1.0, c.data(), n);
  }
}

}  // namespace orvl_bench
#endif
