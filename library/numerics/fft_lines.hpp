// fft_lines.hpp
// The first and the last pass of a transform of many lines fused with the
// copies between the interleaved complex array and the split work buffers:
// the first pass reads its inputs straight from the array (each value
// multiplied by the scale) and writes the split buffers, the last reads the
// split buffers and writes its outputs straight to the array. Each saves a
// sweep over the work buffers. Short lines of one or two passes are
// transformed whole in registers as they are read, without the split
// buffers at all. Written once for vectors of any width, like
// the passes: the engine compiles them for the baseline instruction set and,
// in fft_lines_avx2.cpp, for AVX2 with fused multiply-add. Not part of the
// library's interface.
#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "library/numerics/fft_passes.hpp"

namespace orvl::fft_detail {

/// `count` lines of length n in an interleaved complex array. Along a strided
/// dimension (rows false) element j of line b is at data[j stride + b]; for
/// contiguous lines (rows true) it is at data[b n + j]. With
/// `fetch_for_writing`, the fused first and last passes over strided lines
/// fetch the rows of their next butterflies ahead, to be written: for a task
/// of a parallel region, whose rows other threads' caches hold (they wrote
/// them for the dimension before, or for the other half of a long line).
/// Fetched only to be read, each cache line would have to be claimed from
/// those caches again when the results are written to it.
/// Where `rotation` is set (strided lines only), the fused last pass, of
/// radix p, multiplies element j = l + (n / p) q of line b by the factors
/// f(l, b) f(n / p + q, b), f(r, b) = rotation[r rotation_pitch + b] +
/// i rotation[(r + rotation_rows) rotation_pitch + b], as it writes it: the
/// rotation between the two halves of a long line split in two.
struct Line_Block {
  std::complex<float>* data;
  std::size_t n, stride, count;
  bool rows;
  bool fetch_for_writing = false;
  const float* rotation = nullptr;
  std::size_t rotation_pitch = 0, rotation_rows = 0;
};

/// The radices of the first and last passes fused with the copies of
/// lines, and of the lines of a single pass transformed in registers
/// (Butterfly_Lines): the fused radices and the odd primes 11 to 19.
inline constexpr int Fused_Radices[] = {2, 3, 4, 5, 7, 8};
inline constexpr int Single_Pass_Radices[] = {2, 3, 4, 5, 7, 8, 11, 13, 17, 19};

/// Calls f(std::integral_constant<int, p>{}) when the fused first and last
/// passes are built for radix p; false (f not called) for any other radix.
template <class F>
inline bool With_Fused_Radix(int p, F&& f) {
  With_Value_Of_Part<Fused_Radices, 0, 1>(p, f);
  return Part_Of_Value<Fused_Radices, 1>(p) == 0;
}

/// The same for the lines of a single pass transformed in registers.
template <class F>
inline bool With_Single_Pass_Radix(int p, F&& f) {
  With_Value_Of_Part<Single_Pass_Radices, 0, 1>(p, f);
  return Part_Of_Value<Single_Pass_Radices, 1>(p) == 0;
}

/// Whether the first and last passes, of radices first and last, of a line
/// block can be fused with its copies: any radix they are built for along a
/// strided dimension; for contiguous lines, when n / first and n / last are even.
inline bool Fusable_Passes(const Line_Block& block, int first, int last) {
  const auto fused = [](int p) { return With_Fused_Radix(p, [](auto) {}); };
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
/// The whole transform of lines whose plan is a single pass of radix p = n
/// (one With_Single_Pass_Radix takes): each line read from the block,
/// every value multiplied by `scale`, transformed in registers and written to
/// the same places of `out` (which may be the block's data).
void Butterfly_Lines(int p, const Line_Block& block, std::complex<float>* out, float scale, float sign);
/// The same for lines of a plan of two passes of radices p1 and p2 (both
/// fused ones), of at most Two_Pass_Max values; twr / twi are the second
/// pass's rotation factors.
inline constexpr int Two_Pass_Max = 32;
void Two_Pass_Lines(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale, float sign,
                    const float* twr, const float* twi);

/// The pairs of radices p1 x p2 of those lines, as 64 p1 + p2.
constexpr std::size_t Two_Pass_Count() {
  std::size_t c = 0;
  for (const int p1 : Fused_Radices)
    for (const int p2 : Fused_Radices) c += p1 * p2 <= Two_Pass_Max;
  return c;
}
inline constexpr auto Two_Pass_Radices = [] {
  std::array<int, Two_Pass_Count()> pairs{};
  std::size_t k = 0;
  for (const int p1 : Fused_Radices)
    for (const int p2 : Fused_Radices)
      if (p1 * p2 <= Two_Pass_Max) pairs[k++] = 64 * p1 + p2;
  return pairs;
}();

/// These functions are compiled in Line_Pass_Parts parts side by side
/// (fft_line_passes.cpp, compiled once for each part): those of radix
/// Fused_Radices[i] or Single_Pass_Radices[i], and of the pair
/// Two_Pass_Radices[i], in part i % Line_Pass_Parts (Part_Of_Value). Each
/// calls the part of its radices.
inline constexpr std::size_t Line_Pass_Parts = 6;
template <std::size_t Part>
void Gather_First_Pass_Part(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                            bool prefetch);
template <std::size_t Part>
void Scatter_Last_Pass_Part(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                            const float* twi, float sign);
template <std::size_t Part>
void Butterfly_Lines_Part(int p, const Line_Block& block, std::complex<float>* out, float scale, float sign);
template <std::size_t Part>
void Two_Pass_Lines_Part(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale, float sign,
                         const float* twr, const float* twi);
/// The same compiled for AVX2 and FMA (the baseline ones where they were not built).
void Gather_First_Pass_Avx2(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                            bool prefetch);
void Scatter_Last_Pass_Avx2(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                            const float* twi, float sign);
void Butterfly_Lines_Avx2(int p, const Line_Block& block, std::complex<float>* out, float scale, float sign);
void Two_Pass_Lines_Avx2(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale, float sign,
                         const float* twr, const float* twi);
template <std::size_t Part>
void Gather_First_Pass_Part_Avx2(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                                 bool prefetch);
template <std::size_t Part>
void Scatter_Last_Pass_Part_Avx2(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                                 const float* twi, float sign);
template <std::size_t Part>
void Butterfly_Lines_Part_Avx2(int p, const Line_Block& block, std::complex<float>* out, float scale, float sign);
template <std::size_t Part>
void Two_Pass_Lines_Part_Avx2(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale,
                              float sign, const float* twr, const float* twi);

/// Calls f(std::integral_constant<std::size_t, part>{}) for the part of the
/// lines of radix p, or of radices p1 x p2 (p2 set), of Radices.
template <const auto& Radices, class F>
inline void With_Line_Part(F&& f, int p, int p2 = 0) {
  const int v = p2 ? 64 * p + p2 : p;
  With_Part<Line_Pass_Parts>(Part_Of_Value<Radices, Line_Pass_Parts>(v), f);
}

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
inline void Split(const float* p, Vec8& r, Vec8& i) {
  const Vec8 lo = Load<Vec8>(p), hi = Load<Vec8>(p + 8);
  r = Even_Lanes(lo, hi);
  i = Odd_Lanes(lo, hi);
}
inline void Join(float* p, Vec8 r, Vec8 i) {
  Store<Vec8>(p, Interleave_Low(r, i));
  Store<Vec8>(p + 8, Interleave_High(r, i));
}
#endif

// Calls f(std::integral_constant<std::size_t, R>{}) for R = rem where rem is
// First, First + 1 or First + 2; nothing otherwise.
template <std::size_t First, class F>
inline void With_Remainder(std::size_t rem, F&& f) {
  if (rem == First) f(std::integral_constant<std::size_t, First>{});
  if (rem == First + 1) f(std::integral_constant<std::size_t, First + 1>{});
  if (rem == First + 2) f(std::integral_constant<std::size_t, First + 2>{});
}

// Complex values moved whole, as 8-byte pieces of vectors.
using Pair2 = double __attribute__((vector_size(16)));
[[gnu::always_inline]] inline double Load_Complex(const float* p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  return d;
}
[[gnu::always_inline]] inline void Store_Complex(float* p, double d) { std::memcpy(p, &d, sizeof d); }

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
// x[s step + b] rotated by w[s], outputs to the rows out[q] (interleaved),
// each output q of line b first multiplied by rot[b] rot_q[q][b] where
// rot_re is set.
template <int P, class T>
[[gnu::always_inline]] inline std::size_t Scatter_Lanes(const float* __restrict__ xr, const float* __restrict__ xi,
                                                        std::size_t step, float* const* out, const float* wr1,
                                                        const float* wi1, std::size_t begin, std::size_t count,
                                                        float sign, const float* rot_re, const float* rot_im,
                                                        const float* const* rot_q_re,
                                                        const float* const* rot_q_im) {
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
    if (rot_re) {
      const T gr = Load<T>(rot_re + b), gi = Load<T>(rot_im + b);
      for (int q = 0; q < P; ++q) {
        const T hr = Load<T>(rot_q_re[q] + b), hi = Load<T>(rot_q_im[q] + b);
        const T fr = gr * hr - gi * hi, fi = gr * hi + gi * hr;
        const T vr = ar[q], vi = ai[q];
        ar[q] = vr * fr - vi * fi;
        ai[q] = vr * fi + vi * fr;
      }
    }
    for (int q = 0; q < P; ++q) Join(out[q] + 2 * b, ar[q], ai[q]);
  }
  return b;
}

// Contiguous lines, Width<V> lines at a time. Two consecutive complex
// values of four lines (row i of a 4 x 4 block at line + i 2 n) are
// transposed in registers into real and imaginary parts of both values; a
// vector of eight holds lines i and i + 4 in its halves, which the same
// transposition, done within each half, leaves in order.
inline Vec4 Load_Pair(const float* line, std::size_t line_floats, int i, Vec4) {
  return Load<Vec4>(line + static_cast<std::size_t>(i) * line_floats);
}
inline void Store_Pair(float* line, std::size_t line_floats, int i, Vec4 v) {
  Store<Vec4>(line + static_cast<std::size_t>(i) * line_floats, v);
}
inline void Transpose_Pairs(Vec4& a, Vec4& b, Vec4& c, Vec4& d) { Transpose4(a, b, c, d); }
#if defined(__AVX__)
inline Vec8 Load_Pair(const float* line, std::size_t line_floats, int i, Vec8) {
  const Vec4 lo = Load<Vec4>(line + static_cast<std::size_t>(i) * line_floats);
  const Vec4 hi = Load<Vec4>(line + static_cast<std::size_t>(i + 4) * line_floats);
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}
inline void Store_Pair(float* line, std::size_t line_floats, int i, Vec8 v) {
  Store<Vec4>(line + static_cast<std::size_t>(i) * line_floats, __builtin_shufflevector(v, v, 0, 1, 2, 3));
  Store<Vec4>(line + static_cast<std::size_t>(i + 4) * line_floats, __builtin_shufflevector(v, v, 4, 5, 6, 7));
}
// The same for the first `rows` (5 to 8) of eight lines, the others read as zero and not written.
inline Vec8 Load_Pair(const float* line, std::size_t line_floats, int i, Vec8, std::size_t rows) {
  const Vec4 lo = Load<Vec4>(line + static_cast<std::size_t>(i) * line_floats);
  const Vec4 hi = static_cast<std::size_t>(i + 4) < rows
                      ? Load<Vec4>(line + static_cast<std::size_t>(i + 4) * line_floats)
                      : Vec4{};
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}
inline void Store_Pair(float* line, std::size_t line_floats, int i, Vec8 v, std::size_t rows) {
  Store<Vec4>(line + static_cast<std::size_t>(i) * line_floats, __builtin_shufflevector(v, v, 0, 1, 2, 3));
  if (static_cast<std::size_t>(i + 4) < rows)
    Store<Vec4>(line + static_cast<std::size_t>(i + 4) * line_floats, __builtin_shufflevector(v, v, 4, 5, 6, 7));
}
inline void Transpose_Pairs(Vec8& a, Vec8& b, Vec8& c, Vec8& d) {
  const Vec8 t0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
  const Vec8 t1 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
  const Vec8 t2 = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
  const Vec8 t3 = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
  a = __builtin_shufflevector(t0, t1, 0, 1, 8, 9, 4, 5, 12, 13);
  b = __builtin_shufflevector(t0, t1, 2, 3, 10, 11, 6, 7, 14, 15);
  c = __builtin_shufflevector(t2, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  d = __builtin_shufflevector(t2, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}
#endif

// The first pass of lines begin .. count, V lines and two neighbouring
// butterflies (k and k + 1) at a time; returns the lines done. The next
// lines (32 n bytes for four) are fetched ahead, P cache lines for each pair
// of butterflies.
template <int P, class V>
inline std::size_t Gather_Row_Lanes(const Line_Block& bl, float scale, float sign, float* __restrict__ yr,
                                    float* __restrict__ yi, std::size_t begin) {
  constexpr std::size_t W = Width<V>;
  const std::size_t n = bl.n, m = n / P, B = bl.count;
  const auto* src = reinterpret_cast<const float*>(bl.data);
  std::size_t b = begin;
  for (; b + W <= B; b += W) {
    const float* l0 = src + 2 * b * n;
    const char* ahead = reinterpret_cast<const char*>(l0 + 2 * W * n);
    const bool fetch = b + 2 * W <= B;
    for (std::size_t k = 0; k < m; k += 2) {
      if (fetch)
        for (std::size_t i = 0; i < P * W / 4; ++i) __builtin_prefetch(ahead + 64 * (P * W / 4 * (k / 2) + i));
      V ar0[P], ai0[P], ar1[P], ai1[P];
      for (int s = 0; s < P; ++s) {
        const float* at = l0 + 2 * (k + m * static_cast<std::size_t>(s));
        V a = Load_Pair(at, 2 * n, 0, V{}), c = Load_Pair(at, 2 * n, 1, V{}), d = Load_Pair(at, 2 * n, 2, V{}),
          e = Load_Pair(at, 2 * n, 3, V{});
        Transpose_Pairs(a, c, d, e);  // re(j), im(j), re(j + 1), im(j + 1) of the lines
        ar0[s] = scale * a;
        ai0[s] = scale * c;
        ar1[s] = scale * d;
        ai1[s] = scale * e;
      }
      Butterfly<P>::Run(ar0, ai0, sign);
      Butterfly<P>::Run(ar1, ai1, sign);
      for (int q = 0; q < P; ++q) {
        const std::size_t o = (static_cast<std::size_t>(q) + P * k) * B + b;
        Store<V>(yr + o, ar0[q]);
        Store<V>(yi + o, ai0[q]);
        Store<V>(yr + o + P * B, ar1[q]);
        Store<V>(yi + o + P * B, ai1[q]);
      }
    }
  }
  return b;
}

template <int P, class V>
inline void Gather_Rows(const Line_Block& bl, float scale, float sign, float* __restrict__ yr, float* __restrict__ yi) {
  const std::size_t n = bl.n, m = n / P, B = bl.count;
  std::size_t b_end = Gather_Row_Lanes<P, V>(bl, scale, sign, yr, yi, 0);
  if constexpr (Width<V> > 4) b_end = Gather_Row_Lanes<P, Vec4>(bl, scale, sign, yr, yi, b_end);
  const auto* src = reinterpret_cast<const float*>(bl.data);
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

// The last pass of lines begin .. count for the outputs l and l + 1, V
// lines at a time, with the rotation factors f0 (of l) and f1 (of l + 1).
template <int P, class V>
inline std::size_t Scatter_Row_Lanes(const Line_Block& bl, const float* __restrict__ xr, const float* __restrict__ xi,
                                     std::size_t l, const float* fr0, const float* fi0, const float* fr1,
                                     const float* fi1, float sign, std::size_t begin) {
  constexpr std::size_t W = Width<V>;
  const std::size_t n = bl.n, L = n / P, B = bl.count;
  auto* dst = reinterpret_cast<float*>(bl.data);
  V wr0[P], wi0[P], wr1[P], wi1[P];
  for (int s = 1; s < P; ++s) {
    wr0[s] = Splat<V>(fr0[s]);
    wi0[s] = Splat<V>(fi0[s]);
    wr1[s] = Splat<V>(fr1[s]);
    wi1[s] = Splat<V>(fi1[s]);
  }
  std::size_t b = begin;
  for (; b + W <= B; b += W) {
    V ar0[P], ai0[P], ar1[P], ai1[P];
    for (int s = 0; s < P; ++s) {
      const std::size_t i = (l + L * static_cast<std::size_t>(s)) * B + b;
      ar0[s] = Load<V>(xr + i);
      ai0[s] = Load<V>(xi + i);
      ar1[s] = Load<V>(xr + i + B);
      ai1[s] = Load<V>(xi + i + B);
    }
    Rotate_And_Combine<P>(ar0, ai0, wr0, wi0, true, sign);
    Rotate_And_Combine<P>(ar1, ai1, wr1, wi1, true, sign);
    float* l0 = dst + 2 * b * n;
    for (int q = 0; q < P; ++q) {
      float* at = l0 + 2 * (l + L * static_cast<std::size_t>(q));
      V a = ar0[q], c = ai0[q], d = ar1[q], e = ai1[q];
      Transpose_Pairs(a, c, d, e);  // elements j and j + 1 of each of the lines
      Store_Pair(at, 2 * n, 0, a);
      Store_Pair(at, 2 * n, 1, c);
      Store_Pair(at, 2 * n, 2, d);
      Store_Pair(at, 2 * n, 3, e);
    }
  }
  return b;
}

template <int P, class V>
inline void Scatter_Rows(const Line_Block& bl, const float* __restrict__ xr, const float* __restrict__ xi,
                         const float* twr, const float* twi, float sign) {
  const std::size_t n = bl.n, L = n / P, B = bl.count;
  auto* dst = reinterpret_cast<float*>(bl.data);
  for (std::size_t l = 0; l < L; l += 2) {
    float fr0[P], fi0[P], fr1[P], fi1[P];
    for (int s = 1; s < P; ++s) {
      const std::size_t t = static_cast<std::size_t>(s - 1) * L + l;
      fr0[s] = twr[t];
      fi0[s] = twi[t];
      fr1[s] = twr[t + 1];
      fi1[s] = twi[t + 1];
    }
    std::size_t b_end = Scatter_Row_Lanes<P, V>(bl, xr, xi, l, fr0, fi0, fr1, fi1, sign, 0);
    if constexpr (Width<V> > 4) b_end = Scatter_Row_Lanes<P, Vec4>(bl, xr, xi, l, fr0, fi0, fr1, fi1, sign, b_end);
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
  if (bl.rows) return Gather_Rows<P, V>(bl, scale, sign, yr, yi);
  const std::size_t m = bl.n / P, B = bl.count, stride = bl.stride;
  const auto* src = reinterpret_cast<const float*>(bl.data);
  for (std::size_t k = 0; k < m; ++k) {
    const float* in[P];
    for (int s = 0; s < P; ++s) in[s] = src + 2 * (k + m * static_cast<std::size_t>(s)) * stride;
    if ((prefetch || bl.fetch_for_writing) && k + 1 < m) {
      for (int s = 0; s < P; ++s)
        for (std::size_t c = 0; c < 2 * B; c += 16) {
          if (bl.fetch_for_writing) {
            __builtin_prefetch(in[s] + 2 * stride + c, 1);
          } else {
            __builtin_prefetch(in[s] + 2 * stride + c);
          }
        }
    }
    float* const or_ = yr + P * k * B;
    float* const oi = yi + P * k * B;
    Over_Lanes<V>(B, [&](auto lanes, std::size_t begin) {
      return Gather_Lanes<P, decltype(lanes)>(in, or_, oi, B, begin, B, scale, sign);
    });
  }
}

template <int P, class V>
void Scatter_Pass(const Line_Block& bl, const float* xr, const float* xi, const float* twr, const float* twi,
                  float sign) {
  if (bl.rows) return Scatter_Rows<P, V>(bl, xr, xi, twr, twi, sign);
  const std::size_t L = bl.n / P, B = bl.count, stride = bl.stride;
  auto* dst = reinterpret_cast<float*>(bl.data);
  for (std::size_t l = 0; l < L; ++l) {
    float* out[P];
    float wr[P], wi[P];
    for (int q = 0; q < P; ++q) out[q] = dst + 2 * (l + L * static_cast<std::size_t>(q)) * stride;
    const float* rot_re = nullptr;
    const float* rot_im = nullptr;
    const float* rot_q_re[P] = {};
    const float* rot_q_im[P] = {};
    if (bl.rotation) {
      const std::size_t pitch = bl.rotation_pitch, im = bl.rotation_rows * pitch;
      rot_re = bl.rotation + l * pitch;
      rot_im = rot_re + im;
      for (int q = 0; q < P; ++q) {
        rot_q_re[q] = bl.rotation + (L + static_cast<std::size_t>(q)) * pitch;
        rot_q_im[q] = rot_q_re[q] + im;
      }
    }
    if (bl.fetch_for_writing && l + 1 < L) {
      for (int q = 0; q < P; ++q)
        for (std::size_t c = 0; c < 2 * B; c += 16) __builtin_prefetch(out[q] + 2 * stride + c, 1);
    }
    for (int s = 1; s < P; ++s) {
      wr[s] = twr[static_cast<std::size_t>(s - 1) * L + l];
      wi[s] = twi[static_cast<std::size_t>(s - 1) * L + l];
    }
    const float* const ir = xr + l * B;
    const float* const ii = xi + l * B;
    Over_Lanes<V>(B, [&](auto lanes, std::size_t begin) {
      return Scatter_Lanes<P, decltype(lanes)>(ir, ii, L * B, out, wr, wi, begin, B, sign, rot_re, rot_im,
                                               rot_q_re, rot_q_im);
    });
  }
}

// The fused passes of part Part (Line_Pass_Parts) with vectors V.
template <class V, std::size_t Part>
inline void Gather_Fixed(int p, const Line_Block& bl, float scale, float sign, float* yr, float* yi, bool prefetch) {
  With_Value_Of_Part<Fused_Radices, Part, Line_Pass_Parts>(
      p, [&](auto P) { Gather_Pass<P(), V>(bl, scale, sign, yr, yi, prefetch); });
}

template <class V, std::size_t Part>
inline void Scatter_Fixed(int p, const Line_Block& bl, const float* xr, const float* xi, const float* twr,
                          const float* twi, float sign) {
  With_Value_Of_Part<Fused_Radices, Part, Line_Pass_Parts>(
      p, [&](auto P) { Scatter_Pass<P(), V>(bl, xr, xi, twr, twi, sign); });
}

// --- Short lines transformed whole in registers: read, transformed, written ----------

// The N values of T's width of contiguous lines of N values from l0 on (one
// line for a float), every value times `scale`: pairs of neighbouring values
// transposed in registers as in Gather_Row_Lanes, the last value of an odd N
// gathered lane by lane; and the converse.
// Only the first Rows lines of a vector of eight where Rows is given (5 to
// 7), the others read as zero and not written.
template <std::size_t N, class T, std::size_t Rows = Width<T>>
[[gnu::always_inline]] inline void Load_Row_Values(const float* l0, float scale, T* xr, T* xi) {
  constexpr std::size_t W = Width<T>, F = 2 * N;  // floats per line
  const auto load = [&](const float* at, int q) {
    if constexpr (Rows == W) {
      return Load_Pair(at, F, q, T{});
    } else {
      return Load_Pair(at, F, q, T{}, Rows);
    }
  };
  if constexpr (W == 1) {
    for (std::size_t j = 0; j < N; ++j) {
      xr[j] = scale * l0[2 * j];
      xi[j] = scale * l0[2 * j + 1];
    }
  } else {
    for (std::size_t j = 0; j + 1 < N; j += 2) {
      const float* at = l0 + 2 * j;
      T a = load(at, 0), c = load(at, 1), d = load(at, 2), e = load(at, 3);
      Transpose_Pairs(a, c, d, e);  // re(j), im(j), re(j + 1), im(j + 1) of the lines
      xr[j] = scale * a;
      xi[j] = scale * c;
      xr[j + 1] = scale * d;
      xi[j + 1] = scale * e;
    }
    if constexpr (N % 2 == 1) {
      float r[W] = {}, i[W] = {};
      for (std::size_t k = 0; k < Rows; ++k) {
        r[k] = l0[F * k + 2 * (N - 1)];
        i[k] = l0[F * k + 2 * (N - 1) + 1];
      }
      xr[N - 1] = scale * Load<T>(r);
      xi[N - 1] = scale * Load<T>(i);
    }
  }
}

template <std::size_t N, class T, std::size_t Rows = Width<T>>
[[gnu::always_inline]] inline void Store_Row_Values(float* d0, const T* xr, const T* xi) {
  constexpr std::size_t W = Width<T>, F = 2 * N;
  const auto store = [&](float* at, int q, T v) {
    if constexpr (Rows == W) {
      Store_Pair(at, F, q, v);
    } else {
      Store_Pair(at, F, q, v, Rows);
    }
  };
  if constexpr (W == 1) {
    for (std::size_t j = 0; j < N; ++j) {
      d0[2 * j] = xr[j];
      d0[2 * j + 1] = xi[j];
    }
  } else {
    for (std::size_t j = 0; j + 1 < N; j += 2) {
      T a = xr[j], c = xi[j], d = xr[j + 1], e = xi[j + 1];
      Transpose_Pairs(a, c, d, e);  // values j and j + 1 of each of the lines
      float* at = d0 + 2 * j;
      store(at, 0, a);
      store(at, 1, c);
      store(at, 2, d);
      store(at, 3, e);
    }
    if constexpr (N % 2 == 1) {
      float r[W], i[W];
      Store<T>(r, xr[N - 1]);
      Store<T>(i, xi[N - 1]);
      for (std::size_t k = 0; k < Rows; ++k) {
        d0[F * k + 2 * (N - 1)] = r[k];
        d0[F * k + 2 * (N - 1) + 1] = i[k];
      }
    }
  }
}

// The transform of a line of P values, the P-point butterfly. A kernel
// reads value j of its lines by load(j, re, im) and writes value j by
// store(j, re, im), each as late or as early as it can, which keeps fewer
// values in registers at once.
template <int P>
struct One_Pass_Kernel {
  static constexpr std::size_t N = P;
  float sign;
  template <class T, class Load_Value, class Store_Value>
  [[gnu::always_inline]] void Run(const Load_Value& load, const Store_Value& store) const {
    // (Unrolled, so that the values are moved one by one rather than as
    // blocks, which are slow to start for these sizes.)
    T ar[P], ai[P];
#pragma GCC unroll 32
    for (int s = 0; s < P; ++s) load(static_cast<std::size_t>(s), ar[s], ai[s]);
    Butterfly<P>::Run(ar, ai, sign);
#pragma GCC unroll 32
    for (int q = 0; q < P; ++q) store(static_cast<std::size_t>(q), ar[q], ai[q]);
  }
};

// The transform of a line of N = P1 P2 values by the two passes of its plan:
// P1-point butterflies over x(k + P2 s), s < P1, giving y(q + P1 k); then,
// for each l < P1, y(l + P1 s), s < P2, rotated by the second pass's
// factors tw(s - 1, l) and combined, giving X(l + P1 q).
template <int P1, int P2>
struct Two_Pass_Kernel {
  static constexpr std::size_t N = static_cast<std::size_t>(P1 * P2);
  float sign;
  const float* twr;  // the second pass's factors, (P2 - 1) x P1
  const float* twi;
  template <class T, class Load_Value, class Store_Value>
  [[gnu::always_inline]] void Run(const Load_Value& load, const Store_Value& store) const {
    T yr[N], yi[N];
    for (int k = 0; k < P2; ++k) {
      T ar[P1], ai[P1];
      for (int s = 0; s < P1; ++s) load(static_cast<std::size_t>(k + P2 * s), ar[s], ai[s]);
      Butterfly<P1>::Run(ar, ai, sign);
      for (int q = 0; q < P1; ++q) {
        yr[q + P1 * k] = ar[q];
        yi[q + P1 * k] = ai[q];
      }
    }
    for (int l = 0; l < P1; ++l) {
      T br[P2], bi[P2], wr[P2], wi[P2];
      for (int s = 0; s < P2; ++s) {
        br[s] = yr[l + P1 * s];
        bi[s] = yi[l + P1 * s];
        if (s > 0) {
          wr[s] = Splat<T>(twr[(s - 1) * P1 + l]);
          wi[s] = Splat<T>(twi[(s - 1) * P1 + l]);
        }
      }
      Rotate_And_Combine<P2>(br, bi, wr, wi, true, sign);
      for (int q = 0; q < P2; ++q) store(static_cast<std::size_t>(l + P1 * q), br[q], bi[q]);
    }
  }
};

// The real and imaginary parts of Width<T> consecutive complex values at p
// in some order of the lanes, and the converse, which restores it: for
// vectors of eight the two halves are split each on its own, which costs
// fewer moves across them than Split. Serves kernels that treat every lane
// alike.
template <class T>
[[gnu::always_inline]] inline void Split_Any_Order(const float* p, T& r, T& i) {
  Split(p, r, i);
}
template <class T>
[[gnu::always_inline]] inline void Join_Any_Order(float* p, T r, T i) {
  Join(p, r, i);
}
#if defined(__AVX__)
[[gnu::always_inline]] inline void Split_Any_Order(Vec8 lo, Vec8 hi, Vec8& r, Vec8& i) {
  r = __builtin_shufflevector(lo, hi, 0, 2, 8, 10, 4, 6, 12, 14);  // lanes 0 1 4 5 2 3 6 7
  i = __builtin_shufflevector(lo, hi, 1, 3, 9, 11, 5, 7, 13, 15);
}
[[gnu::always_inline]] inline void Join_Any_Order(Vec8 r, Vec8 i, Vec8& lo, Vec8& hi) {
  lo = __builtin_shufflevector(r, i, 0, 8, 1, 9, 4, 12, 5, 13);
  hi = __builtin_shufflevector(r, i, 2, 10, 3, 11, 6, 14, 7, 15);
}
template <>
[[gnu::always_inline]] inline void Split_Any_Order(const float* p, Vec8& r, Vec8& i) {
  Split_Any_Order(Load<Vec8>(p), Load<Vec8>(p + 8), r, i);
}
template <>
[[gnu::always_inline]] inline void Join_Any_Order(float* p, Vec8 r, Vec8 i) {
  Vec8 lo, hi;
  Join_Any_Order(r, i, lo, hi);
  Store<Vec8>(p, lo);
  Store<Vec8>(p + 8, hi);
}
#endif

// Strided lines begin .. count, T lines at a time: value j of line b at
// in + 2 (j stride + b), written to the same place from out on.
template <class K, class T>
[[gnu::always_inline]] inline std::size_t Kernel_Lanes(const K& kernel, const float* in, float* out,
                                                       std::size_t stride, std::size_t begin, std::size_t count,
                                                       float scale) {
  constexpr std::size_t W = Width<T>;
  std::size_t b = begin;
  for (; b + W <= count; b += W) {
    const float* from = in + 2 * b;
    float* to = out + 2 * b;
    kernel.template Run<T>(
        [&](std::size_t j, T& r, T& i) {
          Split_Any_Order(from + 2 * j * stride, r, i);
          r = scale * r;
          i = scale * i;
        },
        [&](std::size_t j, T r, T i) { Join_Any_Order(to + 2 * j * stride, r, i); });
  }
  return b;
}

#if defined(__AVX__)
// The last R (5 to 7) strided lines from b on in vectors of eight, the
// lanes beyond them zero: one pass of the kernel instead of a pass of four
// and one of the rest. The values of the lines beyond the first four are
// moved as 16- and 8-byte pieces, which is cheaper than masked moves. Kept
// out of line, so that the full-width passes around it are compiled as
// without it.
template <class K, std::size_t R>
[[gnu::noinline]] void Kernel_Wide_Partial_Lanes(const K& kernel, const float* in, float* out, std::size_t stride,
                                                 std::size_t b, float scale) {
  static_assert(R > 4 && R < 8);
  const float* from = in + 2 * b;
  float* to = out + 2 * b;
  kernel.template Run<Vec8>(
      [&](std::size_t j, Vec8& r, Vec8& i) {
        const float* at = from + 2 * j * stride + 8;  // the values of lines 4 on
        const Vec4 h0 = R == 5 ? Vec4(Pair2{Load_Complex(at), 0.0}) : Load<Vec4>(at);
        const Vec4 h1 = R == 7 ? Vec4(Pair2{Load_Complex(at + 4), 0.0}) : Vec4{};
        Split_Any_Order(Load<Vec8>(at - 8), __builtin_shufflevector(h0, h1, 0, 1, 2, 3, 4, 5, 6, 7), r, i);
        r = scale * r;
        i = scale * i;
      },
      [&](std::size_t j, Vec8 r, Vec8 i) {
        float* at = to + 2 * j * stride;
        Vec8 lo, hi;
        Join_Any_Order(r, i, lo, hi);
        Store<Vec8>(at, lo);
        const Vec4 h0 = __builtin_shufflevector(hi, hi, 0, 1, 2, 3), h1 = __builtin_shufflevector(hi, hi, 4, 5, 6, 7);
        if constexpr (R == 5) {
          Store_Complex(at + 8, Pair2(h0)[0]);
        } else {
          Store<Vec4>(at + 8, h0);
        }
        if constexpr (R == 7) Store_Complex(at + 12, Pair2(h1)[0]);
      });
}

// The last rem (5 to 7) strided lines from b on.
template <class K>
inline void Kernel_Wide_Last_Lanes(const K& kernel, const float* in, float* out, std::size_t stride, std::size_t b,
                                   std::size_t rem, float scale) {
  With_Remainder<5>(rem, [&](auto R) { Kernel_Wide_Partial_Lanes<K, R()>(kernel, in, out, stride, b, scale); });
}
#endif

// The contiguous lines of N values b .. b + Rows - 1 in one pass of T's width
// (Rows as Load_Row_Values takes it).
template <class K, class T, std::size_t Rows = Width<T>>
[[gnu::always_inline]] inline void Kernel_Row_Block(const K& kernel, const float* src, float* dst, std::size_t b,
                                                    float scale) {
  constexpr std::size_t N = K::N;
  T xr[N], xi[N];
  Load_Row_Values<N, T, Rows>(src + 2 * N * b, scale, xr, xi);
  kernel.template Run<T>(
      [&](std::size_t j, T& r, T& i) {
        r = xr[j];
        i = xi[j];
      },
      [&](std::size_t j, T r, T i) {
        xr[j] = r;
        xi[j] = i;
      });
  Store_Row_Values<N, T, Rows>(dst + 2 * N * b, xr, xi);
}

// Contiguous lines of N values begin .. count, T lines at a time.
template <class K, class T>
[[gnu::always_inline]] inline std::size_t Kernel_Row_Lanes(const K& kernel, const float* src, float* dst,
                                                           std::size_t begin, std::size_t count, float scale) {
  constexpr std::size_t W = Width<T>;
  std::size_t b = begin;
  for (; b + W <= count; b += W) Kernel_Row_Block<K, T>(kernel, src, dst, b, scale);
  return b;
}

// The last R (1 to 3) lines of a block, lines b .. b + R - 1, in one pass
// of vectors of four, the lanes beyond them zero: value j of line b + l at
// in + j step + l line (floats), written to the same place from out on.
// Each complex value is moved whole, so this takes about the time of a
// single line.
template <class K, std::size_t R>
[[gnu::noinline]] void Kernel_Partial_Lanes(const K& kernel, const float* in, float* out, std::size_t step,
                                            std::size_t line, float scale) {
  kernel.template Run<Vec4>(
      [&](std::size_t j, Vec4& r, Vec4& i) {
        const float* at = in + j * step;
        const Pair2 a = {Load_Complex(at), R > 1 ? Load_Complex(at + line) : 0.0};
        const Pair2 c = {R > 2 ? Load_Complex(at + 2 * line) : 0.0, 0.0};
        r = scale * Even_Lanes(Vec4(a), Vec4(c));
        i = scale * Odd_Lanes(Vec4(a), Vec4(c));
      },
      [&](std::size_t j, Vec4 r, Vec4 i) {
        float* at = out + j * step;
        const Pair2 a = Pair2(Interleave_Low(r, i)), c = Pair2(Interleave_High(r, i));
        Store_Complex(at, a[0]);
        if constexpr (R > 1) Store_Complex(at + line, a[1]);
        if constexpr (R > 2) Store_Complex(at + 2 * line, c[0]);
      });
}

// The last 1 to 3 lines, from line b on, of a block whose lines are `line`
// floats apart and whose values are `step` floats apart.
template <class K>
inline void Kernel_Last_Lanes(const K& kernel, const float* src, float* dst, std::size_t step, std::size_t line,
                              std::size_t b, std::size_t rem, float scale) {
  src += b * line;
  dst += b * line;
  With_Remainder<1>(rem, [&](auto R) { Kernel_Partial_Lanes<K, R()>(kernel, src, dst, step, line, scale); });
}

#if defined(__AVX__)
// The last R (5 to 7) contiguous lines from b on in one pass of vectors of
// eight, the lanes beyond them zero.
template <class K, std::size_t R>
[[gnu::noinline]] void Kernel_Wide_Partial_Rows(const K& kernel, const float* src, float* dst, std::size_t b,
                                                float scale) {
  Kernel_Row_Block<K, Vec8, R>(kernel, src, dst, b, scale);
}

template <class K>
inline void Kernel_Wide_Last_Rows(const K& kernel, const float* src, float* dst, std::size_t b, std::size_t rem,
                                  float scale) {
  With_Remainder<5>(rem, [&](auto R) { Kernel_Wide_Partial_Rows<K, R()>(kernel, src, dst, b, scale); });
}
#endif

// The lines of the block transformed whole by `kernel`, V lines at a time,
// then four at a time, the last few in one pass.
template <class K, class V>
void Kernel_Lines(const K& kernel, const Line_Block& bl, std::complex<float>* out, float scale) {
  const std::size_t B = bl.count;
  const auto* src = reinterpret_cast<const float*>(bl.data);
  auto* dst = reinterpret_cast<float*>(out);
  std::size_t b = 0;
  if (bl.rows) {
    b = Kernel_Row_Lanes<K, V>(kernel, src, dst, 0, B, scale);
#if defined(__AVX__)
    if constexpr (Width<V> > 4) {
      if (B - b > 4) return Kernel_Wide_Last_Rows<K>(kernel, src, dst, b, B - b, scale);
    }
#endif
    if constexpr (Width<V> > 4) b = Kernel_Row_Lanes<K, Vec4>(kernel, src, dst, b, B, scale);
    Kernel_Last_Lanes<K>(kernel, src, dst, 2, 2 * K::N, b, B - b, scale);
    return;
  }
  b = Kernel_Lanes<K, V>(kernel, src, dst, bl.stride, 0, B, scale);
#if defined(__AVX__)
  if constexpr (Width<V> > 4) {
    if (B - b > 4) return Kernel_Wide_Last_Lanes<K>(kernel, src, dst, bl.stride, b, B - b, scale);
  }
#endif
  if constexpr (Width<V> > 4) b = Kernel_Lanes<K, Vec4>(kernel, src, dst, bl.stride, b, B, scale);
  Kernel_Last_Lanes<K>(kernel, src, dst, 2 * bl.stride, 2, b, B - b, scale);
}

// The lines in registers of part Part (Line_Pass_Parts) with vectors V.
template <class V, std::size_t Part>
inline void Butterfly_Fixed(int p, const Line_Block& bl, std::complex<float>* out, float scale, float sign) {
  With_Value_Of_Part<Single_Pass_Radices, Part, Line_Pass_Parts>(
      p, [&](auto P) { Kernel_Lines<One_Pass_Kernel<P()>, V>({sign}, bl, out, scale); });
}

template <class V, std::size_t Part>
inline void Two_Pass_Fixed(int p1, int p2, const Line_Block& bl, std::complex<float>* out, float scale, float sign,
                           const float* twr, const float* twi) {
  With_Value_Of_Part<Two_Pass_Radices, Part, Line_Pass_Parts>(64 * p1 + p2, [&](auto pair) {
    Kernel_Lines<Two_Pass_Kernel<pair() / 64, pair() % 64>, V>({sign, twr, twi}, bl, out, scale);
  });
}

}  // namespace ORVL_FFT_PASSES
#endif

}  // namespace orvl::fft_detail
