// block_normal.cpp
// The generic rank-k update of a block of the Jacobian and the choice of the update by the
// processor's features.
#include "refinement/lsq/block_normal.hpp"

#include <cstddef>

namespace ks::block_normal {

void Rank_K_Generic(const double* x, const double* y, std::int32_t rows, std::int32_t u, std::int64_t stride,
                    const std::int32_t* number, double* a, std::int64_t ld) {
  // Four partial sums of the rows r mod 4, added pairwise at the end: the order the vector
  // build sums in.
  for (std::int32_t q = 0; q < u; ++q) {
    const double* yq = y + static_cast<std::ptrdiff_t>(q) * stride;
    double* col = a + static_cast<std::ptrdiff_t>(number[q] - 1) * ld;
    for (std::int32_t p = 0; p <= q; ++p) {
      const double* xp = x + static_cast<std::ptrdiff_t>(p) * stride;
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      for (std::int32_t r = 0; r < rows; r += 4) {
        s0 += xp[r] * yq[r];
        s1 += xp[r + 1] * yq[r + 1];
        s2 += xp[r + 2] * yq[r + 2];
        s3 += xp[r + 3] * yq[r + 3];
      }
      col[number[p] - 1] += (s0 + s2) + (s1 + s3);
    }
  }
}

namespace {

Rank_K_Fn Widest_Update() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  if (Rank_K_Avx2_Built() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return &Rank_K_Avx2;
#endif
  return &Rank_K_Generic;
}

}  // namespace

Rank_K_Fn Rank_K_Update() {
  static const Rank_K_Fn update = Widest_Update();
  return update;
}

}  // namespace ks::block_normal
