// cw_pv_block_avx2.cpp
// The kernels of the pseudo-Voigt profile of a block of points compiled for AVX2 with fused
// multiply-add: the pairs of one reflection eight rows at a time, with an exponential of their
// own, and the column terms of its derivative row. CW_PV_Chunk calls them only on processors
// that have both; without a compiler that targets them none are built.
#include "refinement/profile/cw_pv_block.hpp"
#include "refinement/profile/cw_pv_block_kernels.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#endif

namespace ks::cw_pv_detail {

#if defined(__AVX2__) && defined(__FMA__)

namespace {

inline __m256 Set(float v) { return _mm256_set1_ps(v); }

/// The row of chain factor f that the column kernels read: the pairs kernel writes no row of
/// half the position factor, a term on it reads the position row (its weight takes the scale
/// of half the position factor, Row_Scales).
inline const float* Factor_Row(const Pair_Rows_Type& rows, std::int32_t f) {
  return rows.F[f == Half_Position ? Position : f];
}

/// exp(-a) of each lane for a >= 0, 0 from a = 87.3 on (as Exp_Minus takes it): 2^n times a
/// polynomial of the remainder r = -a - n ln2, |r| <= ln2/2, good to about one unit in the last
/// place. Lanes that are not numbers give 0.
inline __m256 Exp_Minus8(__m256 a) {
  const __m256 keep = _mm256_cmp_ps(a, Set(87.3f), _CMP_LT_OQ);
  const __m256 x = _mm256_max_ps(_mm256_sub_ps(_mm256_setzero_ps(), a), Set(-87.3f));
  const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, Set(1.44269504f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  // ln2 in two parts: n times the first is exact.
  __m256 r = _mm256_fnmadd_ps(n, Set(0.693359375f), x);
  r = _mm256_fnmadd_ps(n, Set(-2.12194440e-4f), r);
  __m256 y = Set(1.9875691500e-4f);
  y = _mm256_fmadd_ps(y, r, Set(1.3981999507e-3f));
  y = _mm256_fmadd_ps(y, r, Set(8.3334519073e-3f));
  y = _mm256_fmadd_ps(y, r, Set(4.1665795894e-2f));
  y = _mm256_fmadd_ps(y, r, Set(1.6666665459e-1f));
  y = _mm256_fmadd_ps(y, r, Set(5.0000001201e-1f));
  y = _mm256_fmadd_ps(y, _mm256_mul_ps(r, r), _mm256_add_ps(r, Set(1.0f)));
  // n >= -126: 2^n is a normal number.
  const __m256i e = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
  return _mm256_and_ps(_mm256_mul_ps(y, _mm256_castsi256_ps(e)), keep);
}

/// The pairs kernel with the reflection's asymmetry (t.Asym) and the chain factors (t.Factors)
/// fixed at compile time: the loop carries no test of them, and keeps in registers only what
/// it uses. Lorentzian: eta is 1 (the factor rows without the asymmetry have no Gaussian
/// part). Positive: the profile is above 0 wherever the reflection reaches (see
/// Profile_Positive), so that the rows need no test of it.
template <bool Asym, bool Factors, bool Lorentzian = false, bool Positive = false>
void Avx2_Pairs_With(const Reflection_Terms_Type& t, const Chunk_Rows_Type& rows, std::int32_t lo, std::int32_t hi,
                     float* yc, float* value, Pair_Rows_Type& out, std::int32_t& first, std::int32_t& last) {
  first = Block_Points, last = -1;
  const std::int32_t row0 = lo & ~7;  // row j0 at value + (j0 - row0)
  const __m256i rv = _mm256_set1_epi32(t.R), zero_i = _mm256_setzero_si256();
  const __m256 pos = Set(t.Pos), reach2 = Set(t.Reach2), h = Set(t.H), ih = Set(t.Ih), wdt2 = Set(t.Wdt2);
  const __m256 weight = Set(t.Weight), intensity = Set(t.Intensity), half_ih = Set(0.5f * t.Ih);
  const __m256 itn = Set(t.Itn), itn2 = Set(t.Itn2);
  const __m256 a1 = Set(t.A1), a2 = Set(t.A2), a3 = Set(t.A3), a4 = Set(t.A4);
  // The pseudo-Voigt's weights of its Gaussian and Lorentzian parts, in its value and slope.
  const __m256 g_w = Set((1.0f - t.Eta) * K_Gauss), l_w = Set(t.Eta * K_Lorentz);
  const __m256 one = Set(1.0f), zero = _mm256_setzero_ps(), two = Set(2.0f), three = Set(3.0f), four = Set(4.0f);
  // The reflection's constants of the factor rows with the asymmetry. With N = Ih Weight, D
  // and deta the numerators of dd and ef, and dw = Ih^2 N D A: width = xr dw - Ih^2/2 c +
  // Ih Mix/2 N deta A + the asymmetry's term, position = 2 Delta dw + ... (the row holds
  // half of it), eta = N deta A.
  const float n_w = t.Ih * t.Weight, d_w = t.Ih * t.Ih * n_w;
  const __m256 l_dw = Set(Slope_Lorentz * t.Eta * d_w), g_dw = Set((1.0f - t.Eta) * Slope_Gauss * d_w);
  const __m256 l_en = Set(K_Lorentz * n_w), g_en = Set(K_Gauss * n_w);
  const __m256 width_c = Set(0.5f * t.Ih * t.Ih), width_e = Set(0.5f * t.Ih * t.Mix);
  // Without the asymmetry the rows are linear in l and e (masked) and in D = 2.546 eta l^2 +
  // 2.605 (1 - eta) e: width = Ih^2 N (xr D + ..), with the -Ih^2/2 c and Ih Mix/2 N deta
  // terms b1 l + b2 e, half the position Ih^2 N Delta D, eta = K_G N (K_L/K_G l - e). Each
  // row is kept over its scale (Row_Scales), which the columns' weights take: D over s
  // (Width_Row_Base), so that e (l^2 where eta is 1) enters it as it is. The rows need
  // neither N nor the weight, and no product by a constant common to the row.
  const float s_dw = Width_Row_Base(t.Eta), b_den = 0.5f / (s_dw * t.Ih);
  const __m256 k_dw = Set(Lorentzian ? 0.0f : Slope_Lorentz * t.Eta / s_dw), k_en = Set(K_Lorentz / K_Gauss);
  const __m256 b1 = Set(K_Lorentz * (t.Mix - t.Ih * t.Eta) * b_den);
  const __m256 b2 = Set(-K_Gauss * (t.Mix + t.Ih * (1.0f - t.Eta)) * b_den);
  for (std::int32_t j0 = lo & ~7; j0 <= hi; j0 += 8) {
    // The rows that hold the reflection, then the reach test and the window of Wdt widths.
    const __m256i fr = _mm256_load_si256(reinterpret_cast<const __m256i*>(rows.First + j0));
    const __m256i lr = _mm256_load_si256(reinterpret_cast<const __m256i*>(rows.Last + j0));
    const __m256i holds = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(fr, rv), _mm256_cmpgt_epi32(rv, lr)),
                                              _mm256_cmpgt_epi32(fr, zero_i));
    const __m256 delta = _mm256_sub_ps(_mm256_load_ps(rows.X + j0), pos);
    __m256 reach = _mm256_and_ps(_mm256_cmp_ps(_mm256_mul_ps(delta, delta), reach2, _CMP_LE_OQ),
                                 _mm256_castsi256_ps(holds));
    const __m256 z = _mm256_div_ps(delta, h);
    const __m256 xr = _mm256_mul_ps(z, z);
    reach = _mm256_and_ps(reach, _mm256_cmp_ps(xr, wdt2, _CMP_NGT_UQ));
    const int bits = _mm256_movemask_ps(reach);
    if (bits == 0) {
      // The factor rows that the column kernels read (see Factor_Row) are 0 here.
      if constexpr (Factors)
        for (const std::int32_t f : {One, Width, Position, Eta}) _mm256_store_ps(out.F[f] + j0, zero);
      if constexpr (Factors && Asym) {
        _mm256_store_ps(out.F[Asym_A] + j0, zero);
        _mm256_store_ps(out.F[Asym_B] + j0, zero);
      }
      _mm256_store_ps(value + (j0 - row0), zero);
      continue;
    }
    if (first == Block_Points) first = j0 + __builtin_ctz(static_cast<unsigned>(bits));
    last = j0 + 31 - __builtin_clz(static_cast<unsigned>(bits));
    // The asymmetry factor A and the asymmetry's chain factors Q = (da/dz)/A, Fa/A, Fb/A.
    __m256 as_a = one, q = zero, fa_a = zero, fb_a = zero;
    if constexpr (Asym) {
      const __m256 ez = Exp_Minus8(xr);
      const __m256 fa = _mm256_mul_ps(_mm256_mul_ps(two, z), ez);
      const __m256 q4 = _mm256_fmsub_ps(four, xr, three);
      const __m256 fb = _mm256_mul_ps(fa, q4);
      const __m256 sa = _mm256_fmadd_ps(_mm256_fmadd_ps(a1, fa, _mm256_mul_ps(a2, fb)), itn,
                                        _mm256_mul_ps(_mm256_fmadd_ps(a3, fa, _mm256_mul_ps(a4, fb)), itn2));
      const __m256 fa1 = _mm256_mul_ps(_mm256_mul_ps(two, ez), _mm256_fnmadd_ps(two, xr, one));
      const __m256 fb1 = _mm256_fmadd_ps(fa1, q4, _mm256_mul_ps(_mm256_mul_ps(Set(8.0f), z), fa));
      const __m256 da = _mm256_fmadd_ps(_mm256_fmadd_ps(a1, fa1, _mm256_mul_ps(a2, fb1)), itn,
                                        _mm256_mul_ps(_mm256_fmadd_ps(a3, fa1, _mm256_mul_ps(a4, fb1)), itn2));
      const __m256 a = _mm256_sub_ps(one, sa);
      // A not positive is held at 1e-4, and then has no derivatives.
      const __m256 free = _mm256_cmp_ps(a, zero, _CMP_GT_OQ);
      as_a = _mm256_blendv_ps(Set(1.0e-4f), a, free);
      const __m256 ia = _mm256_and_ps(_mm256_div_ps(one, as_a), free);
      q = _mm256_mul_ps(da, ia);
      fa_a = _mm256_mul_ps(fa, ia);
      fb_a = _mm256_mul_ps(fb, ia);
    }
    // The pseudo-Voigt at xr from one exponential e and l = 1/(1 + 4 xr), which also give the
    // numerators of its slope -(1/PV) dPV/dx and of d PV/d eta.
    const __m256 e = Exp_Minus8(_mm256_mul_ps(Set(2.7725887f), xr));
    const __m256 l = _mm256_div_ps(one, _mm256_fmadd_ps(four, xr, one));
    const __m256 v = _mm256_fmadd_ps(g_w, e, _mm256_mul_ps(l_w, l));
    const __m256 omega = _mm256_mul_ps(v, ih);
    const __m256 c = _mm256_and_ps(_mm256_mul_ps(_mm256_mul_ps(omega, weight), as_a), reach);
    float* y = yc + j0;
    _mm256_store_ps(y, _mm256_fmadd_ps(intensity, c, _mm256_load_ps(y)));
    const __m256 pair = _mm256_and_ps(_mm256_mul_ps(omega, as_a), reach);
    _mm256_store_ps(value + (j0 - row0), pair);
    if constexpr (!Factors) continue;
    // c = v N A where the reflection reaches (N = Ih Weight), so the 1/v of the slopes
    // cancels in the rows c dd and c ef: they are N A times the numerators of the slopes, and
    // no row divides by the profile (nor by one that underflowed). The rows are 0 where the
    // pair value omega A is not above 0 (A > 0): the chain factors are only the intensity's.
    const __m256 on = Positive ? reach : _mm256_cmp_ps(pair, zero, _CMP_GT_OQ);
    _mm256_store_ps(out.F[One] + j0, c);
    if constexpr (Asym) {
      __m256 dw = _mm256_and_ps(_mm256_fmadd_ps(_mm256_mul_ps(l_dw, l), l, _mm256_mul_ps(g_dw, e)), on);
      __m256 en = _mm256_and_ps(_mm256_fmsub_ps(l_en, l, _mm256_mul_ps(g_en, e)), on);
      // c where the rows are not 0: the width's term -c/(2H^2).
      const __m256 c_on = _mm256_and_ps(c, on);
      // The asymmetry's terms: c Q/H in the position, c Q z/H in the width (times 1/(2H)).
      dw = _mm256_mul_ps(dw, as_a), en = _mm256_mul_ps(en, as_a);
      const __m256 cq = _mm256_mul_ps(c_on, q);
      const __m256 width_c_term = _mm256_fnmadd_ps(z, cq, c_on);
      _mm256_store_ps(out.F[Asym_A] + j0, _mm256_mul_ps(c_on, fa_a));
      _mm256_store_ps(out.F[Asym_B] + j0, _mm256_mul_ps(c_on, fb_a));
      _mm256_store_ps(out.F[Width] + j0,
                      _mm256_fmadd_ps(xr, dw, _mm256_fmsub_ps(width_e, en, _mm256_mul_ps(width_c, width_c_term))));
      _mm256_store_ps(out.F[Position] + j0, _mm256_fmadd_ps(delta, dw, _mm256_mul_ps(half_ih, cq)));
      _mm256_store_ps(out.F[Eta] + j0, en);
    } else {
      // The rows over their scales, from l and e masked. Without the asymmetry no term takes
      // its factors (they have none): their rows are left as they are.
      const __m256 lm = _mm256_and_ps(l, on), em = _mm256_and_ps(e, on);
      __m256 dw;
      if constexpr (Lorentzian)
        dw = _mm256_mul_ps(lm, lm);
      else
        dw = _mm256_fmadd_ps(_mm256_mul_ps(k_dw, lm), lm, em);
      _mm256_store_ps(out.F[Width] + j0, _mm256_fmadd_ps(xr, dw, _mm256_fmadd_ps(b1, lm, _mm256_mul_ps(b2, em))));
      _mm256_store_ps(out.F[Position] + j0, _mm256_mul_ps(delta, dw));
      _mm256_store_ps(out.F[Eta] + j0, _mm256_fmsub_ps(k_en, lm, em));
    }
  }
}

/// Whether the pair value of a reflection without the asymmetry is above 0 wherever it
/// reaches: 0 < eta <= 1 makes both parts of the pseudo-Voigt at least 0 and its Lorentzian
/// part above 0, at least eta K_L / (1 + 4 Wdt^2) times Ih, which is then far from
/// underflowing.
bool Profile_Positive(const Reflection_Terms_Type& t) {
  return t.Eta >= 1.0e-6f && t.Eta <= 1.0f && t.Ih >= 1.0e-6f && t.Ih <= 1.0e20f && t.Wdt2 <= 1.0e12f;
}

void Avx2_Pairs(const Reflection_Terms_Type& t, const Chunk_Rows_Type& rows, std::int32_t lo, std::int32_t hi,
                float* yc, Pair_Rows_Type& out, float* value, std::int32_t& first, std::int32_t& last) {
  if (t.Factors && t.Asym) return Avx2_Pairs_With<true, true>(t, rows, lo, hi, yc, value, out, first, last);
  if (t.Factors) {
    const bool positive = Profile_Positive(t);
    if (t.Eta == 1.0f)
      return positive ? Avx2_Pairs_With<false, true, true, true>(t, rows, lo, hi, yc, value, out, first, last)
                      : Avx2_Pairs_With<false, true, true>(t, rows, lo, hi, yc, value, out, first, last);
    return positive ? Avx2_Pairs_With<false, true, false, true>(t, rows, lo, hi, yc, value, out, first, last)
                    : Avx2_Pairs_With<false, true>(t, rows, lo, hi, yc, value, out, first, last);
  }
  return t.Asym ? Avx2_Pairs_With<true, false>(t, rows, lo, hi, yc, value, out, first, last)
                : Avx2_Pairs_With<false, false>(t, rows, lo, hi, yc, value, out, first, last);
}

void Avx2_Columns(const Column_Term_Type* terms, std::int32_t n, const Pair_Rows_Type& f, std::int32_t lo,
                  std::int32_t hi) {
  const std::int32_t j_lo = lo & ~7;
  for (std::int32_t k = 0; k < n; ++k) {
    float* col = terms[k].Column;
    const float* v = Factor_Row(f, terms[k].F);
    const __m256 w = Set(terms[k].W);
    for (std::int32_t j0 = j_lo; j0 <= hi; j0 += 8)
      _mm256_storeu_ps(col + j0, _mm256_fmadd_ps(w, _mm256_load_ps(v + j0), _mm256_loadu_ps(col + j0)));
  }
}

/// col[j] += w[0] f[0][j] + ... + w[N-1] f[N-1][j], the terms one after the other, at the groups
/// of eight rows from j_lo to j_hi. Each element is a chain of N dependent multiply-adds: four
/// groups go side by side, so that the processor has four independent chains to overlap and
/// does not wait on the latency of each.
template <int N>
[[gnu::always_inline]] inline void Column_Groups(float* col, const __m256* w, const float* const* f, std::int32_t j_lo, std::int32_t j_hi) {
  std::int32_t j0 = j_lo;
  for (; j0 + 32 <= j_hi; j0 += 32) {
    __m256 v0 = _mm256_loadu_ps(col + j0), v1 = _mm256_loadu_ps(col + j0 + 8);
    __m256 v2 = _mm256_loadu_ps(col + j0 + 16), v3 = _mm256_loadu_ps(col + j0 + 24);
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s) {
      const float* fs = f[s] + j0;
      v0 = _mm256_fmadd_ps(w[s], _mm256_load_ps(fs), v0);
      v1 = _mm256_fmadd_ps(w[s], _mm256_load_ps(fs + 8), v1);
      v2 = _mm256_fmadd_ps(w[s], _mm256_load_ps(fs + 16), v2);
      v3 = _mm256_fmadd_ps(w[s], _mm256_load_ps(fs + 24), v3);
    }
    _mm256_storeu_ps(col + j0, v0), _mm256_storeu_ps(col + j0 + 8, v1);
    _mm256_storeu_ps(col + j0 + 16, v2), _mm256_storeu_ps(col + j0 + 24, v3);
  }
  for (; j0 < j_hi; j0 += 8) {
    __m256 v = _mm256_loadu_ps(col + j0);
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s) v = _mm256_fmadd_ps(w[s], _mm256_load_ps(f[s] + j0), v);
    _mm256_storeu_ps(col + j0, v);
  }
}

/// The column of a batch with `N` terms at the groups of eight rows from j_lo to j_hi: each
/// element takes the terms one after the other, as the reflections alone would.
template <int N>
void Batch_Column(const Batch_Column_Type& c, const Batch_Type& b, std::int32_t j_lo, std::int32_t j_hi) {
  float* col = c.Column;
  // Unrolled whole, so that the weights and the rows stay in registers.
  __m256 w[N];
  const float* f[N];
#pragma GCC unroll 8
  for (int s = 0; s < N; ++s) w[s] = Set(c.W[s]), f[s] = Factor_Row(*b.Rows[c.Q[s]], c.F[s]);
  Column_Groups<N>(col, w, f, j_lo, j_hi);
}

/// The factor rows a column kernel may read (see Factor_Row), bit f for factor f.
constexpr std::uint32_t Read_Rows = ((1u << Factor_Count) - 1) & ~(1u << Half_Position);

/// The groups of eight rows of a batch, [j_lo, j_hi): the pairs kernel writes those from
/// Lo & ~7 up to the one of Hi of each reflection; its factor rows in `read` outside them are
/// zeroed.
void Batch_Rows(Batch_Type& b, std::int32_t& j_lo, std::int32_t& j_hi, std::uint32_t read = Read_Rows) {
  j_lo = Block_Points, j_hi = 0;
  for (std::int32_t q = 0; q < b.Count; ++q) j_lo = std::min(j_lo, b.Lo[q] & ~7), j_hi = std::max(j_hi, (b.Hi[q] | 7) + 1);
  const __m256 zero = _mm256_setzero_ps();
  for (std::int32_t q = 0; q < b.Count; ++q) {
    const std::int32_t a = b.Lo[q] & ~7, e = (b.Hi[q] | 7) + 1;
    if (a == j_lo && e == j_hi) continue;  // the reflection wrote every group of the batch
    for (std::int32_t g = 0; g < Factor_Count; ++g) {
      if ((read >> g & 1u) == 0) continue;
      float* f = b.Rows[q]->F[g];
      for (std::int32_t j0 = j_lo; j0 < a; j0 += 8) _mm256_store_ps(f + j0, zero);
      for (std::int32_t j0 = e; j0 < j_hi; j0 += 8) _mm256_store_ps(f + j0, zero);
    }
  }
}

/// The columns of tile t (C of them) at the G groups of eight rows from row j0: col[c][j] +=
/// w f[q][j] for q = 0 .. count - 1 in turn, w the entry row[q][K[c]] and f[q][j] the tile's
/// factor row of reflection q, as the reflections one after the other would add them. The
/// sums stay in registers over all the reflections of the batch, and each loaded group of a
/// factor row serves the C columns.
template <int G, int C>
void Dense_Tile(const Dense_Tile_Type& t, const float* const* row, Pair_Rows_Type* const* f, std::int32_t count,
                std::int32_t j0) {
  float* col[C];
  std::int32_t k[C];
  __m256 acc[G][C];
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
    col[c] = t.Col[c] + j0, k[c] = t.K[c];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) acc[g][c] = _mm256_loadu_ps(col[c] + 8 * g);
  }
#pragma GCC unroll 2
  for (std::int32_t q = 0; q < count; ++q) {
    const float* rq = row[q];
    const float* fq = f[q]->F[t.Row] + j0;
    // The operands of one kind held, the other streamed: G rows for wide tiles, C weights for
    // tall ones, so that the sums and the operands fit the 16 registers.
    const auto weight = [&](int c) { return _mm256_broadcast_ss(rq + k[c]); };
    if constexpr (C <= G) {
      __m256 w[C];
#pragma GCC unroll 8
      for (int c = 0; c < C; ++c) w[c] = weight(c);
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) {
        const __m256 x = _mm256_load_ps(fq + 8 * g);
#pragma GCC unroll 8
        for (int c = 0; c < C; ++c) acc[g][c] = _mm256_fmadd_ps(w[c], x, acc[g][c]);
      }
    } else {
      __m256 x[G];
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) x[g] = _mm256_load_ps(fq + 8 * g);
#pragma GCC unroll 8
      for (int c = 0; c < C; ++c) {
        const __m256 wc = weight(c);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) acc[g][c] = _mm256_fmadd_ps(wc, x[g], acc[g][c]);
      }
    }
  }
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c)
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) _mm256_storeu_ps(col[c] + 8 * g, acc[g][c]);
}

using Dense_Tile_Fn = void (*)(const Dense_Tile_Type&, const float* const*, Pair_Rows_Type* const*, std::int32_t,
                               std::int32_t);
using Dense_Tile_Table = std::array<Dense_Tile_Fn, Tile_Columns>;

/// Dense_Tile for G groups of rows by its columns (1 .. Tile_Columns); none of more than
/// twelve sums (they would not stay in registers: Tile_Rows forms none).
template <int G, int C>
constexpr Dense_Tile_Fn Dense_Tile_Of() {
  if constexpr (G * C > 12)
    return nullptr;
  else
    return &Dense_Tile<G, C>;
}
template <int G, std::size_t... C>
constexpr Dense_Tile_Table Dense_Tiles(std::index_sequence<C...>) {
  return {Dense_Tile_Of<G, static_cast<int>(C) + 1>()...};
}
constexpr Dense_Tile_Table Tiles_1 = Dense_Tiles<1>(std::make_index_sequence<Tile_Columns>{});
constexpr Dense_Tile_Table Tiles_2 = Dense_Tiles<2>(std::make_index_sequence<Tile_Columns>{});
constexpr Dense_Tile_Table Tiles_4 = Dense_Tiles<4>(std::make_index_sequence<Tile_Columns>{});

/// Rows of a pass over the tiles: the tiles of one factor row follow each other, so that the
/// batch's groups of that row (two cache lines of each reflection) are loaded once for all.
constexpr std::int32_t Pass_Rows = 32;

/// The tiles of the columns of a dense batch, kept from the last batch: the batches of a block
/// mostly take the same columns (see Flush).
struct Dense_Plan_Type {
  std::vector<Dense_Column_Type> Of;  ///< the columns the tiles are of
  std::vector<Dense_Tile_Type> Tiles;
  std::uint32_t Read = 0;  ///< the factor rows the tiles read, bit f for factor f
};

bool Same_Columns(const std::vector<Dense_Column_Type>& a, const Dense_Column_Type* b, std::int32_t n) {
  if (a.size() != static_cast<std::size_t>(n)) return false;
  for (std::int32_t k = 0; k < n; ++k)
    if (a[static_cast<std::size_t>(k)].Column != b[k].Column || a[static_cast<std::size_t>(k)].K != b[k].K ||
        a[static_cast<std::size_t>(k)].F != b[k].F)
      return false;
  return true;
}

/// Tiles of up to Tile_Columns columns of one factor row, as even as they can be: the columns
/// by their factor, in their order (those of half the position factor right after those of
/// the position factor, on the same row).
void Plan_Tiles(const Dense_Column_Type* cols, std::int32_t n, Dense_Plan_Type& plan) {
  static_assert(Half_Position == Position + 1, "half the position factor right after the position factor");
  plan.Of.assign(cols, cols + n);
  plan.Tiles.clear();
  plan.Read = 0;
  std::vector<std::int32_t> order;
  for (std::int32_t g = 0; g < Factor_Count; ++g) {
    if (g == Half_Position) continue;  // on the position row
    order.clear();
    for (std::int32_t k = 0; k < n; ++k)
      if (cols[k].F == g) order.push_back(k);
    if (g == Position)
      for (std::int32_t k = 0; k < n; ++k)
        if (cols[k].F == Half_Position) order.push_back(k);
    const std::int32_t m = static_cast<std::int32_t>(order.size());
    if (m == 0) continue;
    plan.Read |= 1u << g;
    const std::int32_t parts = (m + Tile_Columns - 1) / Tile_Columns;
    for (std::int32_t t = 0, e = 0; t < parts; ++t) {
      Dense_Tile_Type tile;
      tile.C = m / parts + (t < m % parts ? 1 : 0);
      tile.Row = g;
      for (std::int32_t c = 0; c < tile.C; ++c, ++e) {
        const Dense_Column_Type& col = cols[order[static_cast<std::size_t>(e)]];
        tile.Col[c] = col.Column, tile.K[c] = col.K;
      }
      plan.Tiles.push_back(tile);
    }
  }
}

/// Tile t at the groups of eight rows from j0 to j1: four groups at a time for a tile of fewer
/// than four columns, so that it still has eight or more independent sums, two for the others,
/// the rest by fewer.
void Tile_Rows(const Dense_Tile_Type& t, const float* const* row, Pair_Rows_Type* const* f, std::int32_t count,
               std::int32_t j0, std::int32_t j1) {
  const std::size_t c = static_cast<std::size_t>(t.C - 1);
  if (t.C < 4)
    for (; j0 + 32 <= j1; j0 += 32) Tiles_4[c](t, row, f, count, j0);
  for (; j0 + 16 <= j1; j0 += 16) Tiles_2[c](t, row, f, count, j0);
  if (j0 < j1) Tiles_1[c](t, row, f, count, j0);
}

/// The columns of a dense batch: the tiles of Plan_Tiles over the batch's rows, a pass of
/// `pass_rows` rows at a time (the passes on multiples of `align`), each tile by `pass`. Only
/// the factor rows the tiles read are zeroed outside what each reflection wrote.
void Dense_Columns_By(Tile_Pass_Fn pass, std::int32_t pass_rows, std::int32_t align, const Dense_Column_Type* cols,
                      std::int32_t n, const float* const* row, Batch_Type& b) {
  const std::int32_t count = b.Count;
  if (n <= 0 || count <= 0) return;
  thread_local Dense_Plan_Type plan;
  if (!Same_Columns(plan.Of, cols, n)) Plan_Tiles(cols, n, plan);
  std::int32_t j_lo = 0, j_hi = 0;
  Batch_Rows(b, j_lo, j_hi, plan.Read);
  if (j_lo >= j_hi) return;
  Pair_Rows_Type* const* f = b.Rows;
  for (std::int32_t p = j_lo & -align; p < j_hi; p += pass_rows)
    for (const Dense_Tile_Type& t : plan.Tiles)
      pass(t, row, f, count, std::max(p, j_lo), std::min(p + pass_rows, j_hi));
}

void Avx2_Dense_Columns(const Dense_Column_Type* cols, std::int32_t n, const float* const* row, Batch_Type& b) {
  Dense_Columns_By(&Tile_Rows, Pass_Rows, 8, cols, n, row, b);
}

/// The tiles in 512-bit registers: the same sums, each element's in the same order.
void Avx512_Dense_Columns(const Dense_Column_Type* cols, std::int32_t n, const float* const* row, Batch_Type& b) {
  static const Tile_Pass_Fn pass = Avx512_Tile_Pass();
  Dense_Columns_By(pass, Avx512_Pass_Rows, 16, cols, n, row, b);
}

void Avx2_Batch_Columns(const Batch_Column_Type* by_k, const std::int32_t* order, std::int32_t n, Batch_Type& b) {
  std::int32_t j_lo = 0, j_hi = 0;
  Batch_Rows(b, j_lo, j_hi);
  for (std::int32_t k = 0; k < n; ++k) {
    const Batch_Column_Type& c = by_k[order[k]];
    static_assert(Batch_Size <= 8, "a case for every count of terms of a column");
    switch (c.N) {
      case 1:
        Batch_Column<1>(c, b, j_lo, j_hi);
        break;
      case 2:
        Batch_Column<2>(c, b, j_lo, j_hi);
        break;
      case 3:
        Batch_Column<3>(c, b, j_lo, j_hi);
        break;
      case 4:
        Batch_Column<4>(c, b, j_lo, j_hi);
        break;
      case 5:
        Batch_Column<5>(c, b, j_lo, j_hi);
        break;
      case 6:
        Batch_Column<6>(c, b, j_lo, j_hi);
        break;
      case 7:
        Batch_Column<7>(c, b, j_lo, j_hi);
        break;
      default:
        Batch_Column<8>(c, b, j_lo, j_hi);
        break;
    }
  }
}

}  // namespace

Kernels_Type Avx2_Kernels(bool wide_tiles) {
  const bool wide = wide_tiles && CW_PV_Avx512_Tiles_Available();
  return {&Avx2_Pairs, &Avx2_Columns, &Avx2_Batch_Columns, wide ? &Avx512_Dense_Columns : &Avx2_Dense_Columns};
}

#else

Kernels_Type Avx2_Kernels(bool) { return {}; }

#endif

}  // namespace ks::cw_pv_detail
