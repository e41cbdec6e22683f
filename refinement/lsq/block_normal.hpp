// block_normal.hpp
// The rank-k update that turns a block of the Jacobian into normal equations: for the used
// columns of a block, the sums over its rows of the weighted column times the plain one,
// added into the upper triangle of a chunk's normal matrix. Built twice, for any x86-64
// and for AVX2 with FMA; the processor's features choose once which one runs.
#pragma once
#include <cstdint>

namespace ks::block_normal {

/// Adds, for 0 <= p <= q < u, the sum over rows 0..rows-1 of x[p stride + r] y[q stride + r]
/// into a[(number[p] - 1) + ld (number[q] - 1)]. `rows` is a multiple of 4, `number` holds
/// increasing parameter numbers (1-based). The sum of an element is formed in the same
/// order on every call.
using Rank_K_Fn = void (*)(const double* x, const double* y, std::int32_t rows, std::int32_t u, std::int64_t stride,
                           const std::int32_t* number, double* a, std::int64_t ld);

void Rank_K_Generic(const double* x, const double* y, std::int32_t rows, std::int32_t u, std::int64_t stride,
                    const std::int32_t* number, double* a, std::int64_t ld);

/// The AVX2 and FMA build of the update; whether it was built (the compiler may not offer
/// the instructions).
void Rank_K_Avx2(const double* x, const double* y, std::int32_t rows, std::int32_t u, std::int64_t stride,
                 const std::int32_t* number, double* a, std::int64_t ld);
bool Rank_K_Avx2_Built();

/// The update for this processor: the AVX2 one where it has AVX2 and FMA and it was built.
Rank_K_Fn Rank_K_Update();

}  // namespace ks::block_normal
