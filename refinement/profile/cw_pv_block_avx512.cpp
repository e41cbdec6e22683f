// cw_pv_block_avx512.cpp
// The tiles of a dense batch's columns (cw_pv_block_avx2.cpp) in 512-bit registers, for
// processors with AVX-512: sixteen rows a register and up to four registers of rows a tile,
// the sums in the 32 registers. Each element takes the same multiply-adds in the same order
// as in the AVX2 tiles, so that the columns come out the same bit for bit. Without a
// compiler that targets AVX-512 none is built.
#include "refinement/profile/cw_pv_block_kernels.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__AVX512F__)
#include <immintrin.h>
#endif

namespace ks::cw_pv_detail {

#if defined(__AVX512F__)

namespace {

/// Tile t's columns (C of them) at G registers of sixteen rows from row a (a multiple of
/// sixteen): with Masked, register g takes the rows of mask m[g] (the other rows are
/// neither read nor written), otherwise all sixteen. The sums stay in registers over all
/// the reflections of the batch, and each loaded register of a factor row serves the C
/// columns.
template <int G, int C, bool Masked>
void Tile(const Dense_Tile_Type& t, const float* const* row, Pair_Rows_Type* const* f, std::int32_t count,
          std::int32_t a, const __mmask16* m) {
  float* col[C];
  std::int32_t k[C];
  __m512 acc[G][C];
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
    col[c] = t.Col[c] + a, k[c] = t.K[c];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
      acc[g][c] = Masked ? _mm512_maskz_loadu_ps(m[g], col[c] + 16 * g) : _mm512_loadu_ps(col[c] + 16 * g);
  }
  for (std::int32_t q = 0; q < count; ++q) {
    const float* rq = row[q];
    // On whole cache lines: the records are, their rows are 512 bytes long, a is a multiple of 16.
    const float* fq = f[q]->F[t.Row] + a;
    __m512 x[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
      x[g] = Masked ? _mm512_maskz_loadu_ps(m[g], fq + 16 * g) : _mm512_load_ps(fq + 16 * g);
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
      const __m512 w = _mm512_set1_ps(rq[k[c]]);
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) acc[g][c] = _mm512_fmadd_ps(w, x[g], acc[g][c]);
    }
  }
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c)
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
      if constexpr (Masked)
        _mm512_mask_storeu_ps(col[c] + 16 * g, m[g], acc[g][c]);
      else
        _mm512_storeu_ps(col[c] + 16 * g, acc[g][c]);
    }
}

using Tile_Fn = void (*)(const Dense_Tile_Type&, const float* const*, Pair_Rows_Type* const*, std::int32_t,
                         std::int32_t, const __mmask16*);
constexpr int Most_Registers = Avx512_Pass_Rows / 16;

template <int G, bool Masked, std::size_t... C>
constexpr std::array<Tile_Fn, Tile_Columns> Tiles_Of(std::index_sequence<C...>) {
  return {&Tile<G, static_cast<int>(C) + 1, Masked>...};
}
template <bool Masked, std::size_t... G>
constexpr std::array<std::array<Tile_Fn, Tile_Columns>, Most_Registers> All_Tiles(std::index_sequence<G...>) {
  return {Tiles_Of<static_cast<int>(G) + 1, Masked>(std::make_index_sequence<Tile_Columns>{})...};
}
/// Tiles[G - 1][C - 1]: G registers of rows, C columns (at most 24 sums, 29 registers), of
/// whole registers and with masks.
constexpr auto Tiles = All_Tiles<false>(std::make_index_sequence<Most_Registers>{});
constexpr auto Masked_Tiles = All_Tiles<true>(std::make_index_sequence<Most_Registers>{});

/// Tile t at rows j0 .. j1 - 1: the registers of sixteen rows from j0 rounded down to
/// sixteen, the first and the last masked to the rows of the pass where they hold only eight.
void Pass(const Dense_Tile_Type& t, const float* const* row, Pair_Rows_Type* const* f, std::int32_t count,
          std::int32_t j0, std::int32_t j1) {
  if (j0 >= j1 || t.C < 1 || t.C > Tile_Columns) return;
  const std::int32_t a = j0 & ~15;
  const std::int32_t groups = (j1 - a + 15) / 16;
  const std::size_t g = static_cast<std::size_t>(groups - 1), c = static_cast<std::size_t>(t.C - 1);
  if (j0 == a && j1 == a + 16 * groups) return Tiles[g][c](t, row, f, count, a, nullptr);
  __mmask16 m[Most_Registers];
  for (std::int32_t e = 0; e < groups; ++e) m[e] = 0xFFFF;
  if (j0 > a) m[0] = static_cast<__mmask16>(m[0] & 0xFF00);  // rows a + 8 ..
  if (j1 < a + 16 * groups) m[groups - 1] = static_cast<__mmask16>(m[groups - 1] & 0x00FF);
  Masked_Tiles[g][c](t, row, f, count, a, m);
}

}  // namespace

Tile_Pass_Fn Avx512_Tile_Pass() { return &Pass; }

#else

Tile_Pass_Fn Avx512_Tile_Pass() { return nullptr; }

#endif

}  // namespace ks::cw_pv_detail
