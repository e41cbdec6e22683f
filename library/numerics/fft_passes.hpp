// fft_passes.hpp
// The fixed-radix passes of the transform engine, written once for vectors
// of any width: the engine compiles them for the baseline instruction set
// (four floats a vector) and, in fft_passes_avx2.cpp, for AVX2 with fused
// multiply-add (eight floats), and picks one at run time. Everything here is
// defined inside the namespace ORVL_FFT_PASSES, which each of those files
// names differently, so that no function compiled for one instruction set
// can stand in for the other's at link time. Not part of the library's
// interface.
#pragma once
#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "library/numerics/fft_internal.hpp"

namespace orvl::fft_detail {

// One pass: the loop bounds and where its inputs, outputs and factors are.
struct Pass {
  std::size_t L, m, n, batch;
  const float* __restrict__ xr;  // inputs and outputs are separate buffers
  const float* __restrict__ xi;
  float* __restrict__ yr;
  float* __restrict__ yi;
  const float* __restrict__ twr;  // (p - 1) x L rotation factors, s-major
  const float* __restrict__ twi;
  // A single line (batch 1) read and written in interleaved form, element j
  // at 2 j (real) and 2 j + 1: the first pass (L = 1) reads xc, every value
  // times xc_scale, instead of xr and xi; the last pass (m = 1) writes yc
  // instead of yr and yi.
  const float* __restrict__ xc = nullptr;
  float* __restrict__ yc = nullptr;
  float xc_scale = 1.0f;
};

/// The radices with a pass of their own below: 2, 3, 4, 5, 7, 8 and the
/// primes from 11 to 47 (other radices take the engine's general butterfly).
/// The passes are compiled in Fixed_Pass_Parts parts side by side
/// (fft_fixed_passes.cpp, compiled once for each part): radix
/// Fixed_Radices[i] in part i % Fixed_Pass_Parts.
inline constexpr int Fixed_Radices[] = {2, 3, 4, 5, 7, 8, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};
inline constexpr std::size_t Fixed_Pass_Parts = 4;

/// The part of Parts of the value v of Values, whose value Values[i] is in
/// part i % Parts; Parts where v is not one of them.
template <const auto& Values, std::size_t Parts>
constexpr std::size_t Part_Of_Value(int v) {
  for (std::size_t i = 0; i < std::size(Values); ++i)
    if (Values[i] == v) return i % Parts;
  return Parts;
}

/// Calls f(std::integral_constant<int, Values[i]>{}) where Values[i] is v
/// and i is in part Part of Parts (Part_Of_Value); instantiates f for the
/// values of that part only.
template <const auto& Values, std::size_t Part, std::size_t Parts, class F>
inline void With_Value_Of_Part(int v, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    const auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
      if constexpr (J % Parts == Part) {
        if (v == Values[J]) f(std::integral_constant<int, Values[J]>{});
      }
    };
    (one(std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<std::size(Values)>{});
}

/// Whether radix p has a pass of its own (Fixed_Radices).
constexpr bool Has_Fixed_Pass(int p) { return Part_Of_Value<Fixed_Radices, 1>(p) == 0; }

/// One pass of radix p (one for which Has_Fixed_Pass holds) as compiled for the baseline instruction set.
void Run_Fixed_Pass(int p, const Pass& pass, float sign);
/// The same compiled for AVX2 and FMA; to be called only where the processor has them.
void Run_Fixed_Pass_Avx2(int p, const Pass& pass, float sign);
/// The passes of part Part (Fixed_Pass_Parts) of the two, which those call.
template <std::size_t Part>
void Run_Fixed_Pass_Part(int p, const Pass& pass, float sign);
template <std::size_t Part>
void Run_Fixed_Pass_Part_Avx2(int p, const Pass& pass, float sign);

/// Calls f(std::integral_constant<std::size_t, part>{}) where part < Parts.
template <std::size_t Parts, class F>
inline void With_Part(std::size_t part, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((part == I && (f(std::integral_constant<std::size_t, I>{}), true)) || ...);
  }(std::make_index_sequence<Parts>{});
}

/// Whether the AVX2 passes were compiled (the compiler may lack the instruction set).
bool Avx2_Passes_Built();
/// The passes the engine uses from now on: the widest the processor runs, or
/// (widest false) the baseline ones; true when they are not the baseline ones.
bool Select_Passes(bool widest);

#ifdef ORVL_FFT_PASSES
namespace ORVL_FFT_PASSES {

using fft_detail::Vec8;

// Clears the upper halves of the vector registers, which the passes of
// vectors of eight use, before a return to the baseline code: while they are
// in use, every instruction of the older encoding waits on them, several
// times slower. The compiler clears them before a return, but takes a call
// to a helper that uses only the lower halves as having cleared them.
[[gnu::always_inline]] inline void Clear_Upper_Halves() {
#if defined(__AVX__)
  __builtin_ia32_vzeroupper();
#endif
}

template <class V>
inline constexpr std::size_t Width = sizeof(V) / sizeof(float);

template <class V>
inline V Load(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
inline void Store(float* p, V v) {
  std::memcpy(p, &v, sizeof v);
}
// x in every lane (a float stays a float); x - 0 keeps the sign of a zero.
template <class T>
inline T Splat(float x) {
  return x - T{};
}

// Stores the values re + i im of T's lanes in interleaved form from p on.
template <class T>
inline void Store_Complex(float* p, T re, T im) {
  if constexpr (sizeof(T) == sizeof(float)) {
    p[0] = re;
    p[1] = im;
  } else {  // the first halves of re and im taken in turn, then the second ones
    Store<T>(p, Interleave_Low(re, im));
    Store<T>(p + Width<T>, Interleave_High(re, im));
  }
}

// Four values at a distance `step` from each other, and the converse.
inline Vec4 Gather4(const float* p, std::size_t step) { return Vec4{p[0], p[step], p[2 * step], p[3 * step]}; }
inline void Scatter4(float* p, std::size_t step, Vec4 v) {
  p[0] = v[0];
  p[step] = v[1];
  p[2 * step] = v[2];
  p[3 * step] = v[3];
}

// The p-point butterflies: in-place on a[0..p-1] (real and imaginary parts),
// on single floats or on the lanes of vectors at once.
template <int P>
struct Butterfly;

template <>
struct Butterfly<2> {
  template <class T>
  [[gnu::always_inline]] static inline void Run(T* r, T* i, float) {
    const T r0 = r[0], i0 = i[0];
    r[0] = r0 + r[1];
    i[0] = i0 + i[1];
    r[1] = r0 - r[1];
    i[1] = i0 - i[1];
  }
};

template <>
struct Butterfly<3> {
  template <class T>
  [[gnu::always_inline]] static inline void Run(T* r, T* i, float sign) {
    constexpr float h = 0.8660254037844386f;  // sin 120
    const T t1r = r[1] + r[2], t1i = i[1] + i[2];
    const T t2r = r[0] - 0.5f * t1r, t2i = i[0] - 0.5f * t1i;
    // (sign i) h (a1 - a2)
    const T t3r = -sign * h * (i[1] - i[2]), t3i = sign * h * (r[1] - r[2]);
    r[0] += t1r;
    i[0] += t1i;
    r[1] = t2r + t3r;
    i[1] = t2i + t3i;
    r[2] = t2r - t3r;
    i[2] = t2i - t3i;
  }
};

template <>
struct Butterfly<4> {
  template <class T>
  [[gnu::always_inline]] static inline void Run(T* r, T* i, float sign) {
    const T t0r = r[0] + r[2], t0i = i[0] + i[2];
    const T t1r = r[0] - r[2], t1i = i[0] - i[2];
    const T t2r = r[1] + r[3], t2i = i[1] + i[3];
    // (a1 - a3) times sign i
    const T t3r = -sign * (i[1] - i[3]), t3i = sign * (r[1] - r[3]);
    r[0] = t0r + t2r;
    i[0] = t0i + t2i;
    r[2] = t0r - t2r;
    i[2] = t0i - t2i;
    r[1] = t1r + t3r;
    i[1] = t1i + t3i;
    r[3] = t1r - t3r;
    i[3] = t1i - t3i;
  }
};

template <>
struct Butterfly<5> {
  template <class T>
  [[gnu::always_inline]] static inline void Run(T* r, T* i, float sign) {
    constexpr float c1 = 0.30901699437494745f, c2 = -0.8090169943749473f;  // cos 72, cos 144
    constexpr float s1 = 0.9510565162951535f, s2 = 0.5877852522924732f;   // sin 72, sin 144
    const T b1r = r[1] + r[4], b1i = i[1] + i[4], b2r = r[2] + r[3], b2i = i[2] + i[3];
    const T d1r = r[1] - r[4], d1i = i[1] - i[4], d2r = r[2] - r[3], d2i = i[2] - i[3];
    const T e1r = r[0] + c1 * b1r + c2 * b2r, e1i = i[0] + c1 * b1i + c2 * b2i;
    const T e2r = r[0] + c2 * b1r + c1 * b2r, e2i = i[0] + c2 * b1i + c1 * b2i;
    // sign i (s1 d1 + s2 d2) and sign i (s2 d1 - s1 d2)
    const T f1r = -sign * (s1 * d1i + s2 * d2i), f1i = sign * (s1 * d1r + s2 * d2r);
    const T f2r = -sign * (s2 * d1i - s1 * d2i), f2i = sign * (s2 * d1r - s1 * d2r);
    r[0] += b1r + b2r;
    i[0] += b1i + b2i;
    r[1] = e1r + f1r;
    i[1] = e1i + f1i;
    r[4] = e1r - f1r;
    i[4] = e1i - f1i;
    r[2] = e2r + f2r;
    i[2] = e2i + f2i;
    r[3] = e2r - f2r;
    i[3] = e2i - f2i;
  }
};

template <>
struct Butterfly<8> {
  // Two 4-point transforms of the even and the odd inputs, the odd ones
  // rotated by w_8^q (sign i pi q / 4) and combined.
  template <class T>
  [[gnu::always_inline]] static inline void Run(T* r, T* i, float sign) {
    constexpr float c = 0.7071067811865476f;  // cos 45
    T er[4] = {r[0], r[2], r[4], r[6]}, ei[4] = {i[0], i[2], i[4], i[6]};
    T orr[4] = {r[1], r[3], r[5], r[7]}, oi[4] = {i[1], i[3], i[5], i[7]};
    Butterfly<4>::Run(er, ei, sign);
    Butterfly<4>::Run(orr, oi, sign);
    const T sc = Splat<T>(sign * c);
    // w_8 = c (1 + sign i), w_8^2 = sign i, w_8^3 = c (-1 + sign i)
    const T o1r = c * orr[1] - sc * oi[1], o1i = sc * orr[1] + c * oi[1];
    const T o2r = -sign * oi[2], o2i = sign * orr[2];
    const T o3r = -c * orr[3] - sc * oi[3], o3i = sc * orr[3] - c * oi[3];
    r[0] = er[0] + orr[0];
    i[0] = ei[0] + oi[0];
    r[4] = er[0] - orr[0];
    i[4] = ei[0] - oi[0];
    r[1] = er[1] + o1r;
    i[1] = ei[1] + o1i;
    r[5] = er[1] - o1r;
    i[5] = ei[1] - o1i;
    r[2] = er[2] + o2r;
    i[2] = ei[2] + o2i;
    r[6] = er[2] - o2r;
    i[6] = ei[2] - o2i;
    r[3] = er[3] + o3r;
    i[3] = ei[3] + o3i;
    r[7] = er[3] - o3r;
    i[7] = ei[3] - o3i;
  }
};

// cos and sin of 2 pi e / p in double precision by their series, the angle
// first brought into [-pi, pi], rounded to single floats: the same values
// whether computed by the compiler or at run time.
struct Root_Of_Unity_Type {
  float c, s;
};
constexpr Root_Of_Unity_Type Root_Of_Unity(int e, int p) {
  constexpr double pi = 3.14159265358979323846;
  double x = 2.0 * pi * e / p;
  if (x > pi) x -= 2.0 * pi;
  double cos_term = 1.0, cos_sum = 1.0, sin_term = x, sin_sum = x;
  for (int k = 1; k < 30; ++k) {
    cos_term *= -x * x / ((2.0 * k - 1.0) * (2.0 * k));
    sin_term *= -x * x / ((2.0 * k) * (2.0 * k + 1.0));
    cos_sum += cos_term;
    sin_sum += sin_term;
  }
  return {static_cast<float>(cos_sum), static_cast<float>(sin_sum)};
}

// cos and sin of 2 pi e / P for e < P, computed at compile time: only for
// the short transforms whose factors are constants in their code.
template <int P>
struct Roots_Of_Unity {
  float c[P], s[P];
  constexpr Roots_Of_Unity() : c{}, s{} {
    for (int e = 0; e < P; ++e) {
      const Root_Of_Unity_Type w = Root_Of_Unity(e, P);
      c[e] = w.c;
      s[e] = w.s;
    }
  }
};

// The butterfly of an odd prime P from the sums b_s = a_s + a_(P-s) and
// differences d_s = a_s - a_(P-s), s <= H = (P - 1) / 2: X(q) and X(P - q) are
// a_0 + sum_s cos(2 pi q s / P) b_s, plus and minus sign i sum_s sin(2 pi q s / P) d_s,
// about half the products of the definition.
//
// A single butterfly on single floats (from P = 11 on) takes the sums of all
// q at once instead, in vectors of four over q, from tables of the factors
// by s and q: about a quarter of the operations, and no indices to compute.
template <int P>
struct Prime_Sum_Factors {
  static constexpr int H = (P - 1) / 2, V = (H + 3) / 4;  // vectors over q = 1 .. H
  float c[H][4 * V], s[H][4 * V];                         // rows s - 1, lanes q - 1
  constexpr Prime_Sum_Factors() : c{}, s{} {
    constexpr Roots_Of_Unity<P> w{};
    for (int t = 1; t <= H; ++t)
      for (int q = 1; q <= H; ++q) {
        c[t - 1][q - 1] = w.c[(q * t) % P];
        s[t - 1][q - 1] = w.s[(q * t) % P];
      }
  }
};

template <int P>
struct Odd_Prime_Butterfly {
  template <class T>
  [[gnu::always_inline]] static inline void Run(T* r, T* i, float sign) {
    if constexpr (std::is_same_v<T, float> && P >= 11) {
      Run_Single(r, i, sign);
      return;
    }
    constexpr int H = (P - 1) / 2;
    static constexpr Prime_Sum_Factors<P> w{};
    T br[H], bi[H], dr[H], di[H];
    T sr = r[0], si = i[0];
    for (int s = 0; s < H; ++s) {
      br[s] = r[s + 1] + r[P - 1 - s];
      bi[s] = i[s + 1] + i[P - 1 - s];
      dr[s] = r[s + 1] - r[P - 1 - s];
      di[s] = i[s + 1] - i[P - 1 - s];
      sr += br[s];
      si += bi[s];
    }
    // The inputs but a_0 are held in b and d now, so the outputs are written
    // in their places straight away (a copy through arrays of outputs would
    // be made a block move, slow for short blocks).
    const T r0 = r[0], i0 = i[0];
    r[0] = sr;
    i[0] = si;
    for (int q = 1; q <= H; ++q) {
      T er = r0 + w.c[0][q - 1] * br[0], ei = i0 + w.c[0][q - 1] * bi[0];
      T fr = w.s[0][q - 1] * di[0], fi = w.s[0][q - 1] * dr[0];
      for (int s = 2; s <= H; ++s) {
        const float c = w.c[s - 1][q - 1], sn = w.s[s - 1][q - 1];
        er += c * br[s - 1];
        ei += c * bi[s - 1];
        fr += sn * di[s - 1];
        fi += sn * dr[s - 1];
      }
      fr = sign * fr;
      fi = sign * fi;
      r[q] = er - fr;
      i[q] = ei + fi;
      r[P - q] = er + fr;
      i[P - q] = ei - fi;
    }
  }

  static void Run_Single(float* r, float* i, float sign) {
    using F = Prime_Sum_Factors<P>;
    constexpr int H = F::H, V = F::V;
    static constexpr F w{};
    const float r0 = r[0], i0 = i[0];
    Vec4 er[V], ei[V], fr[V], fi[V];
    for (int v = 0; v < V; ++v) {
      er[v] = Splat<Vec4>(r0);
      ei[v] = Splat<Vec4>(i0);
      fr[v] = fi[v] = Vec4{};
    }
    float sr = r0, si = i0;
    for (int t = 1; t <= H; ++t) {
      const float br = r[t] + r[P - t], bi = i[t] + i[P - t], dr = r[t] - r[P - t], di = i[t] - i[P - t];
      sr += br;
      si += bi;
      for (int v = 0; v < V; ++v) {
        const Vec4 c = Load<Vec4>(w.c[t - 1] + 4 * v), sn = Load<Vec4>(w.s[t - 1] + 4 * v);
        er[v] += c * br;
        ei[v] += c * bi;
        fr[v] += sn * di;
        fi[v] += sn * dr;
      }
    }
    float xr[4 * V], xi[4 * V], yr[4 * V], yi[4 * V];
    for (int v = 0; v < V; ++v) {
      const Vec4 gr = sign * fr[v], gi = sign * fi[v];
      Store<Vec4>(xr + 4 * v, er[v] - gr);  // X(q)
      Store<Vec4>(xi + 4 * v, ei[v] + gi);
      Store<Vec4>(yr + 4 * v, er[v] + gr);  // X(P - q)
      Store<Vec4>(yi + 4 * v, ei[v] - gi);
    }
    r[0] = sr;
    i[0] = si;
    for (int q = 1; q <= H; ++q) {
      r[q] = xr[q - 1];
      i[q] = xi[q - 1];
      r[P - q] = yr[q - 1];
      i[P - q] = yi[q - 1];
    }
  }
};

// Every odd radix without a butterfly of its own above (7, and the primes
// from 11 on) takes Odd_Prime_Butterfly.
template <int P>
struct Butterfly : Odd_Prime_Butterfly<P> {};

// Inputs 1..P-1 rotated by their factors (none in a first pass, where all
// factors are 1), then the P-point butterfly.
template <int P, class T>
[[gnu::always_inline]] inline void Rotate_And_Combine(T* ar, T* ai, const T* wr, const T* wi, bool rotate, float sign) {
  if (rotate) {
    for (int s = 1; s < P; ++s) {
      const T vr = ar[s], vi = ai[s];
      ar[s] = vr * wr[s] - vi * wi[s];
      ai[s] = vr * wi[s] + vi * wr[s];
    }
  }
  Butterfly<P>::Run(ar, ai, sign);
}

// c = a b for complex a = ar + i ai and b = br + i bi.
template <class T>
[[gnu::always_inline]] inline void Multiply_Factors(T ar, T ai, T br, T bi, T& cr, T& ci) {
  cr = ar * br - ai * bi;
  ci = ar * bi + ai * br;
}

// The rotation factors w^s of the elements e .. e + Width<T> - 1, s from 1 to
// P - 1 (factor s - 1 at tw_step (s - 1) + e). For radices 4 and 5,
// w^3 = w w^2 and w^4 = w^2 w^2 are formed from the loaded w and w^2: fewer
// loads for an error of about one rounding more in these factors.
template <int P, class T>
[[gnu::always_inline]] inline void Load_Factors(const float* twr, const float* twi, std::size_t tw_step,
                                                std::size_t e, T* wr, T* wi) {
  if constexpr (P == 4 || P == 5) {
    wr[1] = Load<T>(twr + e);
    wi[1] = Load<T>(twi + e);
    wr[2] = Load<T>(twr + tw_step + e);
    wi[2] = Load<T>(twi + tw_step + e);
    Multiply_Factors(wr[1], wi[1], wr[2], wi[2], wr[3], wi[3]);
    if constexpr (P == 5) Multiply_Factors(wr[2], wi[2], wr[2], wi[2], wr[4], wi[4]);
  } else {
    for (int s = 1; s < P; ++s) {
      wr[s] = Load<T>(twr + (s - 1) * tw_step + e);
      wi[s] = Load<T>(twi + (s - 1) * tw_step + e);
    }
  }
}

// The butterflies of `count` side-by-side elements (a batch, or the columns
// l of a pass), T values at a time: inputs x[s in_step + e], outputs
// y[q out_step + e] for e < count; the factors are w(e) (Vary) or the same w
// for all. Returns the elements done, a multiple of T's width.
template <int P, class T, bool Vary, bool Rotate, bool Out_Complex = false>
[[gnu::always_inline]] inline std::size_t Side_By_Side(const float* __restrict__ xr, const float* __restrict__ xi,
                                                       std::size_t in_step, float* __restrict__ yr,
                                                       float* __restrict__ yi, std::size_t out_step, std::size_t begin,
                                                       std::size_t count, const float* twr, const float* twi,
                                                       std::size_t tw_step, float sign) {
  constexpr std::size_t W = Width<T>;
  T wr[P], wi[P];
  if constexpr (!Vary && Rotate) {
    for (int s = 1; s < P; ++s) {
      wr[s] = Splat<T>(twr[(s - 1) * tw_step]);
      wi[s] = Splat<T>(twi[(s - 1) * tw_step]);
    }
  }
  std::size_t e = begin;
  for (; e + W <= count; e += W) {
    T ar[P], ai[P];
    for (int s = 0; s < P; ++s) {
      ar[s] = Load<T>(xr + s * in_step + e);
      ai[s] = Load<T>(xi + s * in_step + e);
    }
    if constexpr (Vary) Load_Factors<P>(twr, twi, tw_step, e, wr, wi);
    Rotate_And_Combine<P>(ar, ai, wr, wi, Rotate, sign);
    for (int q = 0; q < P; ++q) {
      if constexpr (Out_Complex) {
        Store_Complex<T>(yr + 2 * (q * out_step + e), ar[q], ai[q]);
      } else {
        Store<T>(yr + q * out_step + e, ar[q]);
        Store<T>(yi + q * out_step + e, ai[q]);
      }
    }
  }
  return e;
}

// Runs run(T{}, begin) over `count` side-by-side elements, each call doing
// vectors of T from `begin` on and returning the elements it got to:
// vectors of V, then of four. The last one to three of four or more are
// done by a vector of four over the last four, again for some (the outputs
// are apart from the inputs, so they get the same values twice): each
// element is computed alike wherever it lies, so the result for a line of a
// batch does not depend on how many lines the batch has. Fewer than four
// are done as single floats.
template <class V, class Run>
[[gnu::always_inline]] inline void Over_Lanes(std::size_t count, Run&& run) {
  std::size_t e = 0;
  if (count >= Width<V>) e = run(V{}, std::size_t{0});
  if constexpr (Width<V> > 4) {
    if (count - e >= 4) e = run(Vec4{}, e);
  }
  if (e == count) return;
  if (count >= 4) {
    run(Vec4{}, count - 4);
  } else {
    run(float{}, e);
  }
}

// All `count` side-by-side elements (Over_Lanes). With Out_Complex the
// outputs go to yr in interleaved form.
template <int P, class V, bool Vary, bool Rotate, bool Out_Complex = false>
[[gnu::always_inline]] inline void Run_Side_By_Side(const float* xr, const float* xi, std::size_t in_step, float* yr,
                                                    float* yi, std::size_t out_step, std::size_t count,
                                                    const float* twr, const float* twi, std::size_t tw_step,
                                                    float sign) {
  Over_Lanes<V>(count, [&](auto lanes, std::size_t begin) {
    return Side_By_Side<P, decltype(lanes), Vary, Rotate, Out_Complex>(xr, xi, in_step, yr, yi, out_step, begin,
                                                                       count, twr, twi, tw_step, sign);
  });
}

// One butterfly on single values: inputs x[s in_step], outputs y[q out_step].
template <int P>
inline void Scalar_Butterfly(const float* xr, const float* xi, std::size_t in_step, float* yr, float* yi,
                             std::size_t out_step, const float* wr, const float* wi, bool rotate, float sign) {
  float ar[P], ai[P];
  for (int s = 0; s < P; ++s) {
    ar[s] = xr[s * in_step];
    ai[s] = xi[s * in_step];
  }
  Rotate_And_Combine<P>(ar, ai, wr, wi, rotate, sign);
  for (int q = 0; q < P; ++q) {
    yr[q * out_step] = ar[q];
    yi[q * out_step] = ai[q];
  }
}

// Stores the outputs a[q] of four consecutive butterflies of a first pass
// (lane k of a[q] goes to y[P k + q]): 4 P consecutive values, transposed in
// registers. For P = 2, 4 or 8.
template <int P>
inline void Store_Interleaved(float* y, Vec4* a) {
  if constexpr (P == 2) {
    Store<Vec4>(y, Interleave_Low(a[0], a[1]));
    Store<Vec4>(y + 4, Interleave_High(a[0], a[1]));
  } else if constexpr (P == 4 || P == 8) {
    for (int h = 0; h < P; h += 4) {
      Vec4 r0 = a[h], r1 = a[h + 1], r2 = a[h + 2], r3 = a[h + 3];
      Transpose4(r0, r1, r2, r3);
      Store<Vec4>(y + h, r0);
      Store<Vec4>(y + P + h, r1);
      Store<Vec4>(y + 2 * P + h, r2);
      Store<Vec4>(y + 3 * P + h, r3);
    }
  }
}

// The low (lanes 0..3) and high (4..7) halves of eight-lane vectors.
template <class V>
inline void Split_Halves(V v, Vec4& low, Vec4& high) {
  Vec4 h[2];
  std::memcpy(h, &v, sizeof h);
  low = h[0];
  high = h[1];
}

// The first pass, radix 4, of a single line read in interleaved form, for
// eight-lane vectors V: each vector holds four complex values k' .. k' + 3
// (real and imaginary parts in turn), so that the butterflies need no
// reordering of their inputs; the products by sign i exchange the parts of
// each value. Their outputs, y(4 k' + q), are then put in split order by
// transposing 4 x 4 blocks in each half of the vectors. The operations on
// each value are those of Butterfly<4>. Returns the k' done, a multiple of four.
template <class V>
std::size_t First_Radix4_Interleaved(const Pass& ps, float sign) {
  const std::size_t m = ps.m, q_stride = ps.n / 4;
  const V scale = Splat<V>(ps.xc_scale), i_sign = V{-sign, sign, -sign, sign, -sign, sign, -sign, sign};
#if defined(__clang__)
#define ORVL_FFT_SHUFFLE8(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
  using Index = int __attribute__((vector_size(32)));
#define ORVL_FFT_SHUFFLE8(a, b, ...) __builtin_shuffle(a, b, Index{__VA_ARGS__})
#endif
  std::size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    V a[4];
    for (int s = 0; s < 4; ++s) a[s] = scale * Load<V>(ps.xc + 2 * (k + s * q_stride));
    const V t0 = a[0] + a[2], t1 = a[0] - a[2], t2 = a[1] + a[3], d = a[1] - a[3];
    const V t3 = i_sign * ORVL_FFT_SHUFFLE8(d, d, 1, 0, 3, 2, 5, 4, 7, 6);
    const V b0 = t0 + t2, b1 = t1 + t3, b2 = t0 - t2, b3 = t1 - t3;
    // In each half: b_q = (re, im) of k', k' + 1 (low) or k' + 2, k' + 3 (high).
    const V u0 = ORVL_FFT_SHUFFLE8(b0, b1, 0, 8, 1, 9, 4, 12, 5, 13);
    const V u1 = ORVL_FFT_SHUFFLE8(b2, b3, 0, 8, 1, 9, 4, 12, 5, 13);
    const V u2 = ORVL_FFT_SHUFFLE8(b0, b1, 2, 10, 3, 11, 6, 14, 7, 15);
    const V u3 = ORVL_FFT_SHUFFLE8(b2, b3, 2, 10, 3, 11, 6, 14, 7, 15);
    const V re0 = ORVL_FFT_SHUFFLE8(u0, u1, 0, 1, 8, 9, 4, 5, 12, 13);   // y(4 k' + q): k', k' + 2
    const V im0 = ORVL_FFT_SHUFFLE8(u0, u1, 2, 3, 10, 11, 6, 7, 14, 15);
    const V re1 = ORVL_FFT_SHUFFLE8(u2, u3, 0, 1, 8, 9, 4, 5, 12, 13);   // k' + 1, k' + 3
    const V im1 = ORVL_FFT_SHUFFLE8(u2, u3, 2, 3, 10, 11, 6, 7, 14, 15);
    Store<V>(ps.yr + 4 * k, ORVL_FFT_SHUFFLE8(re0, re1, 0, 1, 2, 3, 8, 9, 10, 11));
    Store<V>(ps.yr + 4 * k + 8, ORVL_FFT_SHUFFLE8(re0, re1, 4, 5, 6, 7, 12, 13, 14, 15));
    Store<V>(ps.yi + 4 * k, ORVL_FFT_SHUFFLE8(im0, im1, 0, 1, 2, 3, 8, 9, 10, 11));
    Store<V>(ps.yi + 4 * k + 8, ORVL_FFT_SHUFFLE8(im0, im1, 4, 5, 6, 7, 12, 13, 14, 15));
  }
#undef ORVL_FFT_SHUFFLE8
  return k;
}

// A pass with L = 4 of a single line for eight-lane vectors V: the four l of
// k' and of k' + 1 side by side (contiguous inputs; the rotation factors,
// the same for both, loaded once), the outputs stored by halves. Returns the
// k' done, a multiple of two.
template <int P, class V>
std::size_t Four_Column_Pass_Wide(const Pass& ps, float sign) {
  constexpr std::size_t L = 4;
  const std::size_t m = ps.m, q_stride = ps.n / P;
  V wr[P], wi[P];
  for (int s = 1; s < P; ++s) {
    const Vec4 r = Load<Vec4>(ps.twr + (s - 1) * L), i = Load<Vec4>(ps.twi + (s - 1) * L);
    const Vec4 rr[2] = {r, r}, ii[2] = {i, i};
    std::memcpy(&wr[s], rr, sizeof wr[s]);
    std::memcpy(&wi[s], ii, sizeof wi[s]);
  }
  std::size_t k = 0;
  for (; k + 2 <= m; k += 2) {
    V ar[P], ai[P];
    for (int s = 0; s < P; ++s) {
      ar[s] = Load<V>(ps.xr + L * k + s * q_stride);
      ai[s] = Load<V>(ps.xi + L * k + s * q_stride);
    }
    Rotate_And_Combine<P>(ar, ai, wr, wi, true, sign);
    for (int q = 0; q < P; ++q) {
      Vec4 lo, hi;
      Split_Halves(ar[q], lo, hi);
      Store<Vec4>(ps.yr + L * q + L * P * k, lo);
      Store<Vec4>(ps.yr + L * q + L * P * (k + 1), hi);
      Split_Halves(ai[q], lo, hi);
      Store<Vec4>(ps.yi + L * q + L * P * k, lo);
      Store<Vec4>(ps.yi + L * q + L * P * (k + 1), hi);
    }
  }
  return k;
}

// A pass of a single line with L a multiple of V's width, for blocks of k'
// of about Column_Block floats a row (all k' where L is short): within a
// block a vector of columns l at a time over its k', so that the vector's
// rotation factors are loaded (and w^3, w^4 formed) once for them all
// rather than for each k'. The blocks keep the rows of a block in the
// level-1 cache while its columns are done, on lines too long for it. The
// operations on each value are those of Side_By_Side, whatever the order.
// (Passes with L = 16 of 2^11 to 2^12 values take less than half the time
// so, those with L = 64 a tenth less.)
constexpr std::size_t Column_Block = 512;

template <int P, class V>
void Columns_Outer_Pass(const Pass& ps, float sign) {
  constexpr std::size_t W = Width<V>;
  const std::size_t L = ps.L, m = ps.m, q_stride = ps.n / P;
  const std::size_t block = Column_Block / L > 1 ? Column_Block / L : 1;
  for (std::size_t k0 = 0; k0 < m; k0 += block) {
    const std::size_t k1 = k0 + block < m ? k0 + block : m;
    for (std::size_t e = 0; e < L; e += W) {
      V wr[P], wi[P];
      Load_Factors<P>(ps.twr, ps.twi, L, e, wr, wi);
      for (std::size_t k = k0; k < k1; ++k) {
        const float* xr = ps.xr + L * k + e;
        const float* xi = ps.xi + L * k + e;
        float* yr = ps.yr + L * P * k + e;
        float* yi = ps.yi + L * P * k + e;
        V ar[P], ai[P];
        for (int s = 0; s < P; ++s) {
          ar[s] = Load<V>(xr + s * q_stride);
          ai[s] = Load<V>(xi + s * q_stride);
        }
        Rotate_And_Combine<P>(ar, ai, wr, wi, true, sign);
        for (int q = 0; q < P; ++q) {
          Store<V>(yr + q * L, ar[q]);
          Store<V>(yi + q * L, ai[q]);
        }
      }
    }
  }
}

// One pass of a fixed radix, the widest vectors V. Three loop orders keep the
// innermost loop on contiguous data: over the batch, over l, or (first
// passes, small L) over k', where the lanes are L apart. In_Complex: the
// first pass of a single line, reading ps.xc; Out_Complex: the last pass of
// a single line, writing ps.yc.
template <int P, class V, bool Rotate, bool In_Complex = false, bool Out_Complex = false>
void Run_Pass(const Pass& pass, float sign) {
  const Pass ps = pass;
  const std::size_t L = ps.L, m = ps.m, B = ps.batch, q_stride = ps.n / P;
  if constexpr (Out_Complex) {
    Run_Side_By_Side<P, V, true, true, true>(ps.xr, ps.xi, q_stride, ps.yc, nullptr, L, L, ps.twr, ps.twi, L, sign);
  } else if (B > 1) {
    const std::size_t in_step = q_stride * B, out_step = L * B;
    for (std::size_t k = 0; k < m; ++k) {
      for (std::size_t l = 0; l < L; ++l) {
        const std::size_t in0 = (l + L * k) * B, out0 = (l + L * P * k) * B;
        Run_Side_By_Side<P, V, false, Rotate>(ps.xr + in0, ps.xi + in0, in_step, ps.yr + out0, ps.yi + out0,
                                              out_step, B, ps.twr + l, ps.twi + l, L, sign);
      }
    }
  } else if (L >= 4) {
    std::size_t k = 0;
    if constexpr (Width<V> == 8)
      if (L == 4) k = Four_Column_Pass_Wide<P, V>(ps, sign);
    if (k == 0 && m > 1 && L % Width<V> == 0) {
      Columns_Outer_Pass<P, V>(ps, sign);
      return;
    }
    for (; k < m; ++k)
      Run_Side_By_Side<P, V, true, true>(ps.xr + L * k, ps.xi + L * k, q_stride, ps.yr + L * P * k,
                                         ps.yi + L * P * k, L, L, ps.twr, ps.twi, L, sign);
  } else {
    const std::size_t vec_end = m - m % 4, out_lane = L * P;
    std::size_t k_wide = 0;  // the k' done by First_Radix4_Interleaved
    if constexpr (In_Complex && P == 4 && Width<V> == 8) k_wide = First_Radix4_Interleaved<V>(ps, sign);
    for (std::size_t l = 0; l < L; ++l) {
      Vec4 wr[P], wi[P];
      float wr1[P], wi1[P];
      for (int s = 1; s < P; ++s) {
        wr1[s] = ps.twr[(s - 1) * L + l];
        wi1[s] = ps.twi[(s - 1) * L + l];
        wr[s] = Splat<Vec4>(wr1[s]);
        wi[s] = Splat<Vec4>(wi1[s]);
      }
      std::size_t k = k_wide;
      for (; k < vec_end; k += 4) {
        const std::size_t in = l + L * k, out = l + L * P * k;
        Vec4 ar[P], ai[P];
        for (int s = 0; s < P; ++s) {
          if constexpr (In_Complex) {  // L = 1
            const float* c = ps.xc + 2 * (in + s * q_stride);
            const Vec4 lo = Load<Vec4>(c), hi = Load<Vec4>(c + 4);
            ar[s] = ps.xc_scale * Even_Lanes(lo, hi);
            ai[s] = ps.xc_scale * Odd_Lanes(lo, hi);
          } else if constexpr (Rotate) {
            ar[s] = Gather4(ps.xr + in + s * q_stride, L);
            ai[s] = Gather4(ps.xi + in + s * q_stride, L);
          } else {  // L = 1
            ar[s] = Load<Vec4>(ps.xr + in + s * q_stride);
            ai[s] = Load<Vec4>(ps.xi + in + s * q_stride);
          }
        }
        Rotate_And_Combine<P>(ar, ai, wr, wi, Rotate, sign);
        if constexpr (!Rotate && (P == 2 || P == 4 || P == 8)) {
          Store_Interleaved<P>(ps.yr + out, ar);
          Store_Interleaved<P>(ps.yi + out, ai);
        } else {
          for (int q = 0; q < P; ++q) {
            Scatter4(ps.yr + out + q * L, out_lane, ar[q]);
            Scatter4(ps.yi + out + q * L, out_lane, ai[q]);
          }
        }
      }
      for (; k < m; ++k) {
        const std::size_t in = l + L * k, out = l + L * P * k;
        if constexpr (In_Complex) {
          float ar[P], ai[P];
          for (int s = 0; s < P; ++s) {
            ar[s] = ps.xc_scale * ps.xc[2 * (in + s * q_stride)];
            ai[s] = ps.xc_scale * ps.xc[2 * (in + s * q_stride) + 1];
          }
          Butterfly<P>::Run(ar, ai, sign);
          for (int q = 0; q < P; ++q) {
            ps.yr[out + q] = ar[q];
            ps.yi[out + q] = ai[q];
          }
        } else {
          Scalar_Butterfly<P>(ps.xr + in, ps.xi + in, q_stride, ps.yr + out, ps.yi + out, L, wr1, wi1, Rotate, sign);
        }
      }
    }
  }
}

// The pass of radix p with vectors V; the first pass (L = 1) rotates nothing.
template <int P, class V>
inline void Run_Radix(const Pass& ps, float sign) {
  if (ps.L > 1) {
    if (ps.yc) {
      Run_Pass<P, V, true, false, true>(ps, sign);
    } else {
      Run_Pass<P, V, true>(ps, sign);
    }
  } else if (ps.xc) {
    Run_Pass<P, V, false, true>(ps, sign);
  } else {
    Run_Pass<P, V, false>(ps, sign);
  }
}

// The passes of part Part (Fixed_Pass_Parts) with vectors V: that of radix p
// where p is one of the part's radices.
template <class V, std::size_t Part>
inline void Run_Fixed(int p, const Pass& ps, float sign) {
  With_Value_Of_Part<Fixed_Radices, Part, Fixed_Pass_Parts>(p, [&](auto P) { Run_Radix<P(), V>(ps, sign); });
}

}  // namespace ORVL_FFT_PASSES
#endif

}  // namespace orvl::fft_detail
