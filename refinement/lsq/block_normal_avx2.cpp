// block_normal_avx2.cpp
// The rank-k update of a block of the Jacobian in AVX2 registers with fused multiply-add:
// tiles of 3 x 3 elements of the normal matrix, each summed over the rows four at a time
// in one register, so that every pair of column loads feeds three multiply-adds. Compiled
// with -mavx2 -mfma; without them only a stand-in that says it was not built.
#include <cstddef>

#include "refinement/lsq/block_normal.hpp"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#endif

namespace ks::block_normal {

#if defined(__AVX2__) && defined(__FMA__)

namespace {

/// The four lanes added as the generic update adds its partial sums.
inline double Lane_Sum(__m256d v) {
  const __m128d lo = _mm256_castpd256_pd128(v), hi = _mm256_extractf128_pd(v, 1);
  const __m128d s = _mm_add_pd(lo, hi);  // (l0 + l2, l1 + l3)
  return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}

/// The tile of columns p0 .. p0 + TP - 1 of x by q0 .. q0 + TQ - 1 of y; elements below the
/// diagonal (p > q) are not added.
template <int TP, int TQ>
void Tile(const double* x, const double* y, std::int32_t rows, std::int64_t stride, std::int32_t p0, std::int32_t q0,
          const std::int32_t* number, double* a, std::int64_t ld) {
  // The loops over the tile are unrolled whole, so that the accumulators stay in registers.
  __m256d acc[TP][TQ];
#pragma GCC unroll 4
  for (int i = 0; i < TP; ++i)
#pragma GCC unroll 4
    for (int j = 0; j < TQ; ++j) acc[i][j] = _mm256_setzero_pd();
  const double* xs[TP];
  const double* ys[TQ];
#pragma GCC unroll 4
  for (int i = 0; i < TP; ++i) xs[i] = x + static_cast<std::ptrdiff_t>(p0 + i) * stride;
#pragma GCC unroll 4
  for (int j = 0; j < TQ; ++j) ys[j] = y + static_cast<std::ptrdiff_t>(q0 + j) * stride;
  for (std::int32_t r = 0; r < rows; r += 4) {
    __m256d yv[TQ];
#pragma GCC unroll 4
    for (int j = 0; j < TQ; ++j) yv[j] = _mm256_loadu_pd(ys[j] + r);
#pragma GCC unroll 4
    for (int i = 0; i < TP; ++i) {
      const __m256d xv = _mm256_loadu_pd(xs[i] + r);
#pragma GCC unroll 4
      for (int j = 0; j < TQ; ++j) acc[i][j] = _mm256_fmadd_pd(xv, yv[j], acc[i][j]);
    }
  }
  for (int j = 0; j < TQ; ++j) {
    double* col = a + static_cast<std::ptrdiff_t>(number[q0 + j] - 1) * ld;
    for (int i = 0; i < TP; ++i)
      if (p0 + i <= q0 + j) col[number[p0 + i] - 1] += Lane_Sum(acc[i][j]);
  }
}

template <int TQ>
void Tile_Rows(int tp, const double* x, const double* y, std::int32_t rows, std::int64_t stride, std::int32_t p0,
               std::int32_t q0, const std::int32_t* number, double* a, std::int64_t ld) {
  switch (tp) {
    case 1:
      return Tile<1, TQ>(x, y, rows, stride, p0, q0, number, a, ld);
    case 2:
      return Tile<2, TQ>(x, y, rows, stride, p0, q0, number, a, ld);
    default:
      return Tile<3, TQ>(x, y, rows, stride, p0, q0, number, a, ld);
  }
}

}  // namespace

void Rank_K_Avx2(const double* x, const double* y, std::int32_t rows, std::int32_t u, std::int64_t stride,
                 const std::int32_t* number, double* a, std::int64_t ld) {
  constexpr std::int32_t T = 3;
  for (std::int32_t q0 = 0; q0 < u; q0 += T) {
    const std::int32_t tq = u - q0 < T ? u - q0 : T;
    const std::int32_t q_end = q0 + tq;
    for (std::int32_t p0 = 0; p0 < q_end; p0 += T) {
      const int tp = q_end - p0 < T ? q_end - p0 : T;
      switch (tq) {
        case 1:
          Tile_Rows<1>(tp, x, y, rows, stride, p0, q0, number, a, ld);
          break;
        case 2:
          Tile_Rows<2>(tp, x, y, rows, stride, p0, q0, number, a, ld);
          break;
        default:
          Tile_Rows<3>(tp, x, y, rows, stride, p0, q0, number, a, ld);
          break;
      }
    }
  }
}

bool Rank_K_Avx2_Built() { return true; }

#else

void Rank_K_Avx2(const double* x, const double* y, std::int32_t rows, std::int32_t u, std::int64_t stride,
                 const std::int32_t* number, double* a, std::int64_t ld) {
  Rank_K_Generic(x, y, rows, u, stride, number, a, ld);
}

bool Rank_K_Avx2_Built() { return false; }

#endif

}  // namespace ks::block_normal
