// fft_lines.hpp
// The first and the last pass of a transform of many lines fused with the
// copies between the interleaved complex array and the split work buffers:
// the first pass reads its inputs straight from the array (each value
// multiplied by the scale) and writes the split buffers, the last reads the
// split buffers and writes its outputs straight to the array. Each saves a
// sweep over the work buffers. Written once for vectors of any width, like
// the passes: the engine compiles them for the baseline instruction set and,
// in fft_lines_avx2.cpp, for AVX2 with fused multiply-add. Not part of the
// library's interface.
#pragma once
#include <complex>
#include <cstddef>

#include "library/numerics/fft_passes.hpp"

namespace orvl::fft_detail {

/// `count` lines of length n in an interleaved complex array. Along a strided
/// dimension (rows false) element j of line b is at data[j stride + b]; for
/// contiguous lines (rows true) it is at data[b n + j].
struct Line_Block {
  std::complex<float>* data;
  std::size_t n, stride, count;
  bool rows;
};

/// Whether the first and last passes, of radices first and last, of a line
/// block can be fused with its copies: any fixed radix along a strided
/// dimension; for contiguous lines, when n / first and n / last are even.
inline bool Fusable_Passes(const Line_Block& block, int first, int last) {
  const auto fused = [](int p) { return (p >= 2 && p <= 5) || p == 7 || p == 8; };
  if (!fused(first) || !fused(last)) return false;
  return !block.rows || (block.n / static_cast<std::size_t>(first) % 2 == 0 &&
                         block.n / static_cast<std::size_t>(last) % 2 == 0);
}

/// The first pass, radix p (L = 1), of the block's lines, every value
/// multiplied by `scale` as it is read: the outputs go to the split buffers
/// yr / yi, element j of line b at j count + b. `prefetch` fetches the rows
/// of the next butterflies ahead (for arrays too large for the caches).
using Gather_Function = void (*)(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                                 bool prefetch);
/// The last pass, radix p (L = n / p, m = 1), from the split buffers xr / xi
/// to the block's lines, with its rotation factors twr / twi.
using Scatter_Function = void (*)(int p, const Line_Block& block, const float* xr, const float* xi,
                                  const float* twr, const float* twi, float sign);

void Gather_First_Pass(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi, bool prefetch);
void Scatter_Last_Pass(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                       const float* twi, float sign);
/// The same compiled for AVX2 and FMA (the baseline ones where they were not built).
void Gather_First_Pass_Avx2(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                            bool prefetch);
void Scatter_Last_Pass_Avx2(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                            const float* twi, float sign);

#ifdef ORVL_FFT_PASSES
namespace ORVL_FFT_PASSES {

// The real and imaginary parts of Width<T> consecutive complex values at p,
// and the converse.
inline void Split(const float* p, float& r, float& i) {
  r = p[0];
  i = p[1];
}
inline void Split(const float* p, Vec4& r, Vec4& i) {
  const Vec4 lo = Load<Vec4>(p), hi = Load<Vec4>(p + 4);
  r = Even_Lanes(lo, hi);
  i = Odd_Lanes(lo, hi);
}
inline void Join(float* p, float r, float i) {
  p[0] = r;
  p[1] = i;
}
inline void Join(float* p, Vec4 r, Vec4 i) {
  Store<Vec4>(p, Interleave_Low(r, i));
  Store<Vec4>(p + 4, Interleave_High(r, i));
}
// Vectors of eight only where the instruction set has them.
#if defined(__AVX__)
#if defined(__clang__)
#define ORVL_FFT_SHUFFLE8(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
using Lane_Index8 = int __attribute__((vector_size(32)));
#define ORVL_FFT_SHUFFLE8(a, b, ...) __builtin_shuffle(a, b, Lane_Index8{__VA_ARGS__})
#endif
inline void Split(const float* p, Vec8& r, Vec8& i) {
  const Vec8 lo = Load<Vec8>(p), hi = Load<Vec8>(p + 8);
  r = ORVL_FFT_SHUFFLE8(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14);
  i = ORVL_FFT_SHUFFLE8(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15);
}
inline void Join(float* p, Vec8 r, Vec8 i) {
  Store<Vec8>(p, ORVL_FFT_SHUFFLE8(r, i, 0, 8, 1, 9, 2, 10, 3, 11));
  Store<Vec8>(p + 8, ORVL_FFT_SHUFFLE8(r, i, 4, 12, 5, 13, 6, 14, 7, 15));
}
#undef ORVL_FFT_SHUFFLE8
#endif

// --- Strided dimensions: the lanes of a vector are consecutive lines --------------

// The butterflies of the first pass for lines begin .. count, T lines at a
// time: inputs from the rows in[s] (interleaved), outputs y[q step + b].
// Returns the lines done, a multiple of T's width.
template <int P, class T>
[[gnu::always_inline]] inline std::size_t Gather_Lanes(const float* const* in, float* __restrict__ yr,
                                                       float* __restrict__ yi, std::size_t step, std::size_t begin,
                                                       std::size_t count, float scale, float sign) {
  constexpr std::size_t W = Width<T>;
  std::size_t b = begin;
  for (; b + W <= count; b += W) {
    T ar[P], ai[P];
    for (int s = 0; s < P; ++s) {
      Split(in[s] + 2 * b, ar[s], ai[s]);
      ar[s] = scale * ar[s];
      ai[s] = scale * ai[s];
    }
    Butterfly<P>::Run(ar, ai, sign);
    for (int q = 0; q < P; ++q) {
      Store<T>(yr + q * step + b, ar[q]);
      Store<T>(yi + q * step + b, ai[q]);
    }
  }
  return b;
}

// The butterflies of the last pass for lines begin .. count: inputs
// x[s step + b] rotated by w[s], outputs to the rows out[q] (interleaved).
template <int P, class T>
[[gnu::always_inline]] inline std::size_t Scatter_Lanes(const float* __restrict__ xr, const float* __restrict__ xi,
                                                        std::size_t step, float* const* out, const float* wr1,
                                                        const float* wi1, std::size_t begin, std::size_t count,
                                                        float sign) {
  constexpr std::size_t W = Width<T>;
  T wr[P], wi[P];
  for (int s = 1; s < P; ++s) {
    wr[s] = Splat<T>(wr1[s]);
    wi[s] = Splat<T>(wi1[s]);
  }
  std::size_t b = begin;
  for (; b + W <= count; b += W) {
    T ar[P], ai[P];
    for (int s = 0; s < P; ++s) {
      ar[s] = Load<T>(xr + s * step + b);
      ai[s] = Load<T>(xi + s * step + b);
    }
    Rotate_And_Combine<P>(ar, ai, wr, wi, true, sign);
    for (int q = 0; q < P; ++q) Join(out[q] + 2 * b, ar[q], ai[q]);
  }
  return b;
}

// Contiguous lines: four lines at a time, two neighbouring butterflies (k and
// k + 1) at a time, their inputs transposed in registers from the rows.
template <int P>
inline void Gather_Rows(const Line_Block& bl, float scale, float sign, float* __restrict__ yr, float* __restrict__ yi) {
  const std::size_t n = bl.n, m = n / P, B = bl.count, b_end = B - B % 4;
  const auto* src = reinterpret_cast<const float*>(bl.data);
  for (std::size_t b = 0; b < b_end; b += 4) {
    const float* l0 = src + 2 * b * n;
    // The next four lines (32 n bytes) are fetched ahead, P cache lines for
    // each pair of butterflies.
    const char* ahead = reinterpret_cast<const char*>(l0 + 8 * n);
    const bool fetch = b + 4 < b_end;
    for (std::size_t k = 0; k < m; k += 2) {
      if (fetch)
        for (int i = 0; i < P; ++i) __builtin_prefetch(ahead + 64 * (P * (k / 2) + static_cast<std::size_t>(i)));
      Vec4 ar0[P], ai0[P], ar1[P], ai1[P];
      for (int s = 0; s < P; ++s) {
        const std::size_t j = k + m * static_cast<std::size_t>(s);
        Vec4 a = Load<Vec4>(l0 + 2 * j), c = Load<Vec4>(l0 + 2 * (n + j)), d = Load<Vec4>(l0 + 2 * (2 * n + j)),
             e = Load<Vec4>(l0 + 2 * (3 * n + j));
        Transpose4(a, c, d, e);  // re(j), im(j), re(j + 1), im(j + 1) of the four lines
        ar0[s] = scale * a;
        ai0[s] = scale * c;
        ar1[s] = scale * d;
        ai1[s] = scale * e;
      }
      Butterfly<P>::Run(ar0, ai0, sign);
      Butterfly<P>::Run(ar1, ai1, sign);
      for (int q = 0; q < P; ++q) {
        const std::size_t o = (static_cast<std::size_t>(q) + P * k) * B + b;
        Store<Vec4>(yr + o, ar0[q]);
        Store<Vec4>(yi + o, ai0[q]);
        Store<Vec4>(yr + o + P * B, ar1[q]);
        Store<Vec4>(yi + o + P * B, ai1[q]);
      }
    }
  }
  for (std::size_t b = b_end; b < B; ++b) {
    const float* line = src + 2 * b * n;
    for (std::size_t k = 0; k < m; ++k) {
      float ar[P], ai[P];
      for (int s = 0; s < P; ++s) {
        const std::size_t j = k + m * static_cast<std::size_t>(s);
        ar[s] = scale * line[2 * j];
        ai[s] = scale * line[2 * j + 1];
      }
      Butterfly<P>::Run(ar, ai, sign);
      for (int q = 0; q < P; ++q) {
        const std::size_t o = (static_cast<std::size_t>(q) + P * k) * B + b;
        yr[o] = ar[q];
        yi[o] = ai[q];
      }
    }
  }
}

template <int P>
inline void Scatter_Rows(const Line_Block& bl, const float* __restrict__ xr, const float* __restrict__ xi,
                         const float* twr, const float* twi, float sign) {
  const std::size_t n = bl.n, L = n / P, B = bl.count, b_end = B - B % 4;
  auto* dst = reinterpret_cast<float*>(bl.data);
  for (std::size_t l = 0; l < L; l += 2) {
    Vec4 wr0[P], wi0[P], wr1[P], wi1[P];
    float fr0[P], fi0[P], fr1[P], fi1[P];
    for (int s = 1; s < P; ++s) {
      const std::size_t t = static_cast<std::size_t>(s - 1) * L + l;
      fr0[s] = twr[t];
      fi0[s] = twi[t];
      fr1[s] = twr[t + 1];
      fi1[s] = twi[t + 1];
      wr0[s] = Splat<Vec4>(fr0[s]);
      wi0[s] = Splat<Vec4>(fi0[s]);
      wr1[s] = Splat<Vec4>(fr1[s]);
      wi1[s] = Splat<Vec4>(fi1[s]);
    }
    for (std::size_t b = 0; b < b_end; b += 4) {
      Vec4 ar0[P], ai0[P], ar1[P], ai1[P];
      for (int s = 0; s < P; ++s) {
        const std::size_t i = (l + L * static_cast<std::size_t>(s)) * B + b;
        ar0[s] = Load<Vec4>(xr + i);
        ai0[s] = Load<Vec4>(xi + i);
        ar1[s] = Load<Vec4>(xr + i + B);
        ai1[s] = Load<Vec4>(xi + i + B);
      }
      Rotate_And_Combine<P>(ar0, ai0, wr0, wi0, true, sign);
      Rotate_And_Combine<P>(ar1, ai1, wr1, wi1, true, sign);
      float* l0 = dst + 2 * b * n;
      for (int q = 0; q < P; ++q) {
        const std::size_t j = l + L * static_cast<std::size_t>(q);
        Vec4 a = ar0[q], c = ai0[q], d = ar1[q], e = ai1[q];
        Transpose4(a, c, d, e);  // elements j and j + 1 of each of the four lines
        Store<Vec4>(l0 + 2 * j, a);
        Store<Vec4>(l0 + 2 * (n + j), c);
        Store<Vec4>(l0 + 2 * (2 * n + j), d);
        Store<Vec4>(l0 + 2 * (3 * n + j), e);
      }
    }
    for (std::size_t b = b_end; b < B; ++b) {
      float* line = dst + 2 * b * n;
      for (std::size_t h = 0; h < 2; ++h) {
        float ar[P], ai[P];
        for (int s = 0; s < P; ++s) {
          const std::size_t i = (l + h + L * static_cast<std::size_t>(s)) * B + b;
          ar[s] = xr[i];
          ai[s] = xi[i];
        }
        Rotate_And_Combine<P>(ar, ai, h ? fr1 : fr0, h ? fi1 : fi0, true, sign);
        for (int q = 0; q < P; ++q) {
          const std::size_t j = l + h + L * static_cast<std::size_t>(q);
          line[2 * j] = ar[q];
          line[2 * j + 1] = ai[q];
        }
      }
    }
  }
}

template <int P, class V>
void Gather_Pass(const Line_Block& bl, float scale, float sign, float* yr, float* yi, bool prefetch) {
  if (bl.rows) return Gather_Rows<P>(bl, scale, sign, yr, yi);
  const std::size_t m = bl.n / P, B = bl.count, stride = bl.stride;
  const auto* src = reinterpret_cast<const float*>(bl.data);
  for (std::size_t k = 0; k < m; ++k) {
    const float* in[P];
    for (int s = 0; s < P; ++s) in[s] = src + 2 * (k + m * static_cast<std::size_t>(s)) * stride;
    if (prefetch && k + 1 < m) {
      for (int s = 0; s < P; ++s)
        for (std::size_t c = 0; c < 2 * B; c += 16) __builtin_prefetch(in[s] + 2 * stride + c);
    }
    float* const or_ = yr + P * k * B;
    float* const oi = yi + P * k * B;
    std::size_t b = 0;
    if (B >= Width<V>) b = Gather_Lanes<P, V>(in, or_, oi, B, 0, B, scale, sign);
    if constexpr (Width<V> > 4) {
      if (B - b >= 4) b = Gather_Lanes<P, Vec4>(in, or_, oi, B, b, B, scale, sign);
    }
    if (b < B) Gather_Lanes<P, float>(in, or_, oi, B, b, B, scale, sign);
  }
}

template <int P, class V>
void Scatter_Pass(const Line_Block& bl, const float* xr, const float* xi, const float* twr, const float* twi,
                  float sign) {
  if (bl.rows) return Scatter_Rows<P>(bl, xr, xi, twr, twi, sign);
  const std::size_t L = bl.n / P, B = bl.count, stride = bl.stride;
  auto* dst = reinterpret_cast<float*>(bl.data);
  for (std::size_t l = 0; l < L; ++l) {
    float* out[P];
    float wr[P], wi[P];
    for (int q = 0; q < P; ++q) out[q] = dst + 2 * (l + L * static_cast<std::size_t>(q)) * stride;
    for (int s = 1; s < P; ++s) {
      wr[s] = twr[static_cast<std::size_t>(s - 1) * L + l];
      wi[s] = twi[static_cast<std::size_t>(s - 1) * L + l];
    }
    const float* const ir = xr + l * B;
    const float* const ii = xi + l * B;
    std::size_t b = 0;
    if (B >= Width<V>) b = Scatter_Lanes<P, V>(ir, ii, L * B, out, wr, wi, 0, B, sign);
    if constexpr (Width<V> > 4) {
      if (B - b >= 4) b = Scatter_Lanes<P, Vec4>(ir, ii, L * B, out, wr, wi, b, B, sign);
    }
    if (b < B) Scatter_Lanes<P, float>(ir, ii, L * B, out, wr, wi, b, B, sign);
  }
}

template <class V>
inline void Gather_Fixed(int p, const Line_Block& bl, float scale, float sign, float* yr, float* yi, bool prefetch) {
  switch (p) {
    case 2: Gather_Pass<2, V>(bl, scale, sign, yr, yi, prefetch); break;
    case 3: Gather_Pass<3, V>(bl, scale, sign, yr, yi, prefetch); break;
    case 4: Gather_Pass<4, V>(bl, scale, sign, yr, yi, prefetch); break;
    case 5: Gather_Pass<5, V>(bl, scale, sign, yr, yi, prefetch); break;
    case 7: Gather_Pass<7, V>(bl, scale, sign, yr, yi, prefetch); break;
    case 8: Gather_Pass<8, V>(bl, scale, sign, yr, yi, prefetch); break;
    default: break;
  }
}

template <class V>
inline void Scatter_Fixed(int p, const Line_Block& bl, const float* xr, const float* xi, const float* twr,
                          const float* twi, float sign) {
  switch (p) {
    case 2: Scatter_Pass<2, V>(bl, xr, xi, twr, twi, sign); break;
    case 3: Scatter_Pass<3, V>(bl, xr, xi, twr, twi, sign); break;
    case 4: Scatter_Pass<4, V>(bl, xr, xi, twr, twi, sign); break;
    case 5: Scatter_Pass<5, V>(bl, xr, xi, twr, twi, sign); break;
    case 7: Scatter_Pass<7, V>(bl, xr, xi, twr, twi, sign); break;
    case 8: Scatter_Pass<8, V>(bl, xr, xi, twr, twi, sign); break;
    default: break;
  }
}

}  // namespace ORVL_FFT_PASSES
#endif

}  // namespace orvl::fft_detail
