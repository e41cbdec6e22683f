// fft_engine.cpp
// Stockham mixed-radix passes. Pass k of radix p, after passes whose radices
// multiply to L, with m = n / (L p): for every k' < m and l < L the p inputs
// X(l + L (k' + m s)), s < p, are rotated by w_(Lp)^(l s) and combined by a
// p-point DFT into X'(l + L q + L p k'), q < p. The output is in natural
// order after the last pass. Data are split into real and imaginary arrays so
// that the inner loops (over l, k' or the batch) run on contiguous floats,
// four at a time in vector registers. Lines along any dimension are gathered
// in batches into that split form, and long lines are split in two
// (four-step) so that each short transform works in cache. A length with a
// prime factor of at least Bluestein_Min_Prime is transformed as a chirp
// convolution of a length whose factors are 2, 3 and 5 (Bluestein). The
// lines, batches and halves of long lines of large arrays are shared out
// among the OpenMP threads.
#include "library/numerics/fft_internal.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <tuple>

namespace orvl::fft_detail {

namespace {

constexpr double Two_Pi = 6.283185307179586;

// One pass: the loop bounds and where its inputs, outputs and factors are.
struct Pass {
  std::size_t L, m, n, batch;
  const float* __restrict__ xr;  // inputs and outputs are separate buffers
  const float* __restrict__ xi;
  float* __restrict__ yr;
  float* __restrict__ yi;
  const float* __restrict__ twr;  // (p - 1) x L rotation factors, s-major
  const float* __restrict__ twi;
};

inline void Broadcast(float& d, float x) { d = x; }
inline void Broadcast(Vec4& d, float x) { d = Vec4{x, x, x, x}; }
template <class T>
inline T Splat_Like(float x) {
  T d;
  Broadcast(d, x);
  return d;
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
// on single floats or on four lanes at once.
template <int P>
struct Butterfly;

template <>
struct Butterfly<2> {
  template <class T>
  static inline void Run(T* r, T* i, float) {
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
  static inline void Run(T* r, T* i, float sign) {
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
  static inline void Run(T* r, T* i, float sign) {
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
  static inline void Run(T* r, T* i, float sign) {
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
  static inline void Run(T* r, T* i, float sign) {
    constexpr float c = 0.7071067811865476f;  // cos 45
    T er[4] = {r[0], r[2], r[4], r[6]}, ei[4] = {i[0], i[2], i[4], i[6]};
    T orr[4] = {r[1], r[3], r[5], r[7]}, oi[4] = {i[1], i[3], i[5], i[7]};
    Butterfly<4>::Run(er, ei, sign);
    Butterfly<4>::Run(orr, oi, sign);
    const T sc = Splat_Like<T>(sign * c);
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

// Inputs 1..P-1 rotated by their factors (none in a first pass, where all
// factors are 1), then the P-point butterfly.
template <int P, class T>
inline void Rotate_And_Combine(T* ar, T* ai, const T* wr, const T* wi, bool rotate, float sign) {
  if (rotate) {
    for (int s = 1; s < P; ++s) {
      const T vr = ar[s], vi = ai[s];
      ar[s] = vr * wr[s] - vi * wi[s];
      ai[s] = vr * wi[s] + vi * wr[s];
    }
  }
  Butterfly<P>::Run(ar, ai, sign);
}

// One butterfly on single values (the elements left over by the vector
// loops): inputs x[s in_step], outputs y[q out_step].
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

// The factors of column l of a pass, the same for every lane.
template <int P, class T>
inline void Column_Factors(const Pass& ps, std::size_t l, T* wr, T* wi) {
  for (int s = 1; s < P; ++s) {
    Broadcast(wr[s], ps.twr[(s - 1) * ps.L + l]);
    Broadcast(wi[s], ps.twi[(s - 1) * ps.L + l]);
  }
}

// Transposes the 4 x 4 block whose rows are a, b, c, d.
inline void Transpose4(Vec4& a, Vec4& b, Vec4& c, Vec4& d) {
  const Vec4 t0 = Interleave_Low(a, b);
  const Vec4 t1 = Interleave_Low(c, d);
  const Vec4 t2 = Interleave_High(a, b);
  const Vec4 t3 = Interleave_High(c, d);
  a = Low_Halves(t0, t1);
  b = High_Halves(t0, t1);
  c = Low_Halves(t2, t3);
  d = High_Halves(t2, t3);
}

// Stores the outputs a[q] of four consecutive butterflies of a first pass
// (lane k of a[q] goes to y[P k + q]): 4 P consecutive values, transposed in
// registers. For P = 2, 4 or 8.
template <int P>
inline void Store_Interleaved(float* y, Vec4* a) {
  if constexpr (P == 2) {
    Store4(y, Interleave_Low(a[0], a[1]));
    Store4(y + 4, Interleave_High(a[0], a[1]));
  } else if constexpr (P == 4 || P == 8) {
    for (int h = 0; h < P; h += 4) {
      Vec4 r0 = a[h], r1 = a[h + 1], r2 = a[h + 2], r3 = a[h + 3];
      Transpose4(r0, r1, r2, r3);
      Store4(y + h, r0);
      Store4(y + P + h, r1);
      Store4(y + 2 * P + h, r2);
      Store4(y + 3 * P + h, r3);
    }
  }
}

// One pass of a fixed radix. Three loop orders keep the innermost loop on
// contiguous data, four values at a time: over the batch, over l, or (first
// passes, small L) over k', where the lanes are L apart.
template <int P>
void Run_Pass(const Pass& pass, float sign) {
  const Pass ps = pass;
  const std::size_t L = ps.L, m = ps.m, B = ps.batch, q_stride = ps.n / P;
  const bool rotate = L > 1;
  if (B > 1) {
    const std::size_t in_step = q_stride * B, out_step = L * B, vec_end = B - B % Lanes;
    for (std::size_t k = 0; k < m; ++k) {
      for (std::size_t l = 0; l < L; ++l) {
        Vec4 wr[P], wi[P];
        float wr1[P], wi1[P];
        Column_Factors<P>(ps, l, wr, wi);
        Column_Factors<P>(ps, l, wr1, wi1);
        const std::size_t in0 = (l + L * k) * B, out0 = (l + L * P * k) * B;
        const float* __restrict__ xr = ps.xr + in0;
        const float* __restrict__ xi = ps.xi + in0;
        float* __restrict__ yr = ps.yr + out0;
        float* __restrict__ yi = ps.yi + out0;
        std::size_t b = 0;
        for (; b < vec_end; b += Lanes) {
          Vec4 ar[P], ai[P];
          for (int s = 0; s < P; ++s) {
            ar[s] = Load4(xr + s * in_step + b);
            ai[s] = Load4(xi + s * in_step + b);
          }
          Rotate_And_Combine<P>(ar, ai, wr, wi, rotate, sign);
          for (int q = 0; q < P; ++q) {
            Store4(yr + q * out_step + b, ar[q]);
            Store4(yi + q * out_step + b, ai[q]);
          }
        }
        for (; b < B; ++b)
          Scalar_Butterfly<P>(xr + b, xi + b, in_step, yr + b, yi + b, out_step, wr1, wi1, rotate, sign);
      }
    }
  } else if (L >= Lanes) {
    const std::size_t vec_end = L - L % Lanes;
    for (std::size_t k = 0; k < m; ++k) {
      const float* __restrict__ xr = ps.xr + L * k;
      const float* __restrict__ xi = ps.xi + L * k;
      float* __restrict__ yr = ps.yr + L * P * k;
      float* __restrict__ yi = ps.yi + L * P * k;
      std::size_t l = 0;
      for (; l < vec_end; l += Lanes) {
        Vec4 ar[P], ai[P], wr[P], wi[P];
        ar[0] = Load4(xr + l);
        ai[0] = Load4(xi + l);
        for (int s = 1; s < P; ++s) {
          ar[s] = Load4(xr + s * q_stride + l);
          ai[s] = Load4(xi + s * q_stride + l);
          wr[s] = Load4(ps.twr + (s - 1) * L + l);
          wi[s] = Load4(ps.twi + (s - 1) * L + l);
        }
        Rotate_And_Combine<P>(ar, ai, wr, wi, true, sign);
        for (int q = 0; q < P; ++q) {
          Store4(yr + q * L + l, ar[q]);
          Store4(yi + q * L + l, ai[q]);
        }
      }
      for (; l < L; ++l) {
        float wr[P], wi[P];
        Column_Factors<P>(ps, l, wr, wi);
        Scalar_Butterfly<P>(xr + l, xi + l, q_stride, yr + l, yi + l, L, wr, wi, true, sign);
      }
    }
  } else {
    const std::size_t vec_end = m - m % Lanes, out_lane = L * P;
    for (std::size_t l = 0; l < L; ++l) {
      Vec4 wr[P], wi[P];
      float wr1[P], wi1[P];
      Column_Factors<P>(ps, l, wr, wi);
      Column_Factors<P>(ps, l, wr1, wi1);
      std::size_t k = 0;
      for (; k < vec_end; k += Lanes) {
        const std::size_t in = l + L * k, out = l + L * P * k;
        Vec4 ar[P], ai[P];
        for (int s = 0; s < P; ++s) {
          ar[s] = L == 1 ? Load4(ps.xr + in + s * q_stride) : Gather4(ps.xr + in + s * q_stride, L);
          ai[s] = L == 1 ? Load4(ps.xi + in + s * q_stride) : Gather4(ps.xi + in + s * q_stride, L);
        }
        Rotate_And_Combine<P>(ar, ai, wr, wi, rotate, sign);
        if (L == 1 && (P == 2 || P == 4 || P == 8)) {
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
        Scalar_Butterfly<P>(ps.xr + in, ps.xi + in, q_stride, ps.yr + out, ps.yi + out, L, wr1, wi1, rotate, sign);
      }
    }
  }
}

// A pass of any radix p: the p-point DFT by its definition, with the table of
// p-th roots of unity.
void Run_General_Pass(const Pass& ps, int p, const float* rr, const float* ri, float* ar, float* ai, float* br,
                      float* bi) {
  const std::size_t L = ps.L, m = ps.m, B = ps.batch;
  for (std::size_t k = 0; k < m; ++k) {
    for (std::size_t l = 0; l < L; ++l) {
      for (std::size_t b = 0; b < B; ++b) {
        for (int s = 0; s < p; ++s) {
          const std::size_t idx = (l + L * (k + m * static_cast<std::size_t>(s))) * B + b;
          const float vr = ps.xr[idx], vi = ps.xi[idx];
          if (s == 0) {
            ar[0] = vr;
            ai[0] = vi;
          } else {
            const float wr = ps.twr[(s - 1) * L + l], wi = ps.twi[(s - 1) * L + l];
            ar[s] = vr * wr - vi * wi;
            ai[s] = vr * wi + vi * wr;
          }
        }
        for (int q = 0; q < p; ++q) {
          float sr = ar[0], si = ai[0];
          int e = 0;
          for (int s = 1; s < p; ++s) {
            e += q;
            if (e >= p) e -= p;
            sr += ar[s] * rr[e] - ai[s] * ri[e];
            si += ar[s] * ri[e] + ai[s] * rr[e];
          }
          br[q] = sr;
          bi[q] = si;
        }
        for (int q = 0; q < p; ++q) {
          const std::size_t idx = (l + L * static_cast<std::size_t>(q) + L * static_cast<std::size_t>(p) * k) * B + b;
          ps.yr[idx] = br[q];
          ps.yi[idx] = bi[q];
        }
      }
    }
  }
}

// The radices of the passes: each run of factors 2 and 4, of product 2^r, is
// done in radix-4 passes, with one radix-8 pass instead of a radix-2 pass
// when r is odd (a single 2 stays alone). Fewer passes mean fewer sweeps over
// the data; the transform is the same. (More radix-8 passes do not pay: their
// butterfly needs more registers than there are.)
std::vector<int32_t> Pass_Radices(const std::vector<int32_t>& factors) {
  std::vector<int32_t> radices;
  for (std::size_t i = 0; i < factors.size();) {
    if (factors[i] != 2 && factors[i] != 4) {
      radices.push_back(factors[i++]);
      continue;
    }
    int r = 0;
    for (; i < factors.size() && (factors[i] == 2 || factors[i] == 4); ++i) r += factors[i] == 2 ? 1 : 2;
    if (r == 1) {
      radices.push_back(2);
      continue;
    }
    if (r % 2 == 1) {
      radices.push_back(8);
      r -= 3;
    }
    for (; r > 0; r -= 2) radices.push_back(4);
  }
  return radices;
}

using Complex_Double = std::complex<double>;

// The smallest product of powers of 2, 3 and 5 that is at least n: the
// engine's fastest lengths.
std::size_t Smooth_Length_At_Least(std::size_t n) {
  std::size_t best = std::size_t{1} << 62;
  for (std::size_t p5 = 1; p5 < best; p5 *= 5)
    for (std::size_t p35 = p5; p35 < best; p35 *= 3) {
      std::size_t m = p35;
      while (m < n) m *= 2;
      best = std::min(best, m);
    }
  return best;
}

// out[k] = sum_j in[j stride] exp(-2 pi i j k / n) in double precision, by
// decimation in time over the smallest prime factor of n; roots[t] =
// exp(-2 pi i t / (n root_step)). Serves the kernels of the convolutions,
// made once per plan.
void Double_Dft(const Complex_Double* in, std::size_t stride, Complex_Double* out, std::size_t n,
                const std::vector<Complex_Double>& roots, std::size_t root_step) {
  if (n == 1) {
    out[0] = in[0];
    return;
  }
  std::size_t p = 2;
  while (n % p != 0) ++p;
  const std::size_t m = n / p, total = roots.size();
  for (std::size_t r = 0; r < p; ++r) Double_Dft(in + r * stride, stride * p, out + r * m, m, roots, root_step * p);
  // out[k + m q] = sum_r exp(-2 pi i r (k + m q) / n) out_r[k], the root's
  // index stepping by r m root_step (modulo the table) from one q to the next.
  std::vector<Complex_Double> t(p), sum(p);
  for (std::size_t k = 0; k < m; ++k) {
    for (std::size_t r = 0; r < p; ++r) t[r] = out[r * m + k];
    std::fill(sum.begin(), sum.end(), Complex_Double(0.0));
    for (std::size_t r = 0; r < p; ++r) {
      std::size_t at = (r * k * root_step) % total;
      const std::size_t step = (r * m * root_step) % total;
      for (std::size_t q = 0; q < p; ++q) {
        sum[q] += t[r] * roots[at];
        at += step;
        if (at >= total) at -= total;
      }
    }
    for (std::size_t q = 0; q < p; ++q) out[k + m * q] = sum[q];
  }
}

std::shared_ptr<const Plan> Build_Plan(int32_t n, int sign, const std::vector<int32_t>& factors);

// The convolution of a length with a large prime factor: a length M >= 2 n - 1
// whose transforms are fast, the chirp c(j) = exp(sign i pi j^2 / n) (j^2 taken
// modulo 2 n exactly, so that the angle stays small) and the transform of the
// conjugate chirp laid out cyclically (c(j) at j and at M - j), made in double
// precision and divided by M, which is the scaling of the inverse transform.
void Plan_Convolution(Plan& plan) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t m = Smooth_Length_At_Least(2 * n - 1);
  if (m > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("convolution length out of range");
  const auto mi = static_cast<int32_t>(m);
  plan.work_n = m;
  plan.conv_forward = Build_Plan(mi, -1, Mixed_Radix_Factors(mi));
  plan.conv_inverse = Build_Plan(mi, 1, Mixed_Radix_Factors(mi));
  plan.max_factor = plan.conv_forward->max_factor;
  std::vector<Complex_Double> b(m, 0.0);
  plan.chirp_re.resize(n);
  plan.chirp_im.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const auto e = static_cast<std::size_t>((static_cast<uint64_t>(j) * j) % (2 * static_cast<uint64_t>(n)));
    const double a = plan.sign * Two_Pi * 0.5 * static_cast<double>(e) / static_cast<double>(n);
    const Complex_Double c(std::cos(a), std::sin(a));
    plan.chirp_re[j] = static_cast<float>(c.real());
    plan.chirp_im[j] = static_cast<float>(c.imag());
    b[j] = std::conj(c);
    if (j > 0) b[m - j] = std::conj(c);
  }
  std::vector<Complex_Double> roots(m);
  for (std::size_t t = 0; t < m; ++t) {
    const double a = -Two_Pi * static_cast<double>(t) / static_cast<double>(m);
    roots[t] = {std::cos(a), std::sin(a)};
  }
  std::vector<Complex_Double> kernel(m);
  Double_Dft(b.data(), 1, kernel.data(), m, roots, 1);
  plan.kernel_re.resize(m);
  plan.kernel_im.resize(m);
  for (std::size_t k = 0; k < m; ++k) {
    plan.kernel_re[k] = static_cast<float>(kernel[k].real() / static_cast<double>(m));
    plan.kernel_im[k] = static_cast<float>(kernel[k].imag() / static_cast<double>(m));
  }
}

std::shared_ptr<const Plan> Build_Plan(int32_t n, int sign, const std::vector<int32_t>& factors) {
  auto plan = std::make_shared<Plan>();
  plan->n = n;
  plan->sign = sign;
  plan->work_n = static_cast<std::size_t>(std::max(n, 0));
  plan->factors = factors;
  if (!factors.empty() && *std::max_element(factors.begin(), factors.end()) >= Bluestein_Min_Prime) {
    Plan_Convolution(*plan);
    return plan;
  }
  plan->radices = Pass_Radices(factors);
  std::size_t L = 1;
  for (const int32_t p : plan->radices) {
    plan->max_factor = std::max(plan->max_factor, p);
    plan->tw_offset.push_back(plan->tw_re.size());
    const std::size_t lp = L * static_cast<std::size_t>(p);
    for (int s = 1; s < p; ++s) {
      for (std::size_t l = 0; l < L; ++l) {
        // w_(Lp)^(l s), the exponent reduced first so that the angle stays exact.
        const double a = sign * Two_Pi * static_cast<double>((l * static_cast<std::size_t>(s)) % lp) /
                         static_cast<double>(lp);
        plan->tw_re.push_back(static_cast<float>(std::cos(a)));
        plan->tw_im.push_back(static_cast<float>(std::sin(a)));
      }
    }
    plan->root_offset.push_back(plan->root_re.size());
    if (p > 5 && p != 8) {
      for (int e = 0; e < p; ++e) {
        const double a = sign * Two_Pi * e / p;
        plan->root_re.push_back(static_cast<float>(std::cos(a)));
        plan->root_im.push_back(static_cast<float>(std::sin(a)));
      }
    }
    L = lp;
  }
  return plan;
}

}  // namespace

std::vector<int32_t> Mixed_Radix_Factors(int32_t n) {
  std::vector<int32_t> f;
  if (n < 2) return f;
  int32_t rest = n;
  while (rest % 16 == 0) {
    f.push_back(4);
    rest /= 16;
  }
  for (int32_t j = 3; static_cast<int64_t>(j) * j <= rest; j += 2) {
    while (rest % (j * j) == 0) {
      f.push_back(j);
      rest /= j * j;
    }
  }
  const std::size_t kt = f.size();
  if (rest <= 4) {
    if (rest != 1) f.push_back(rest);
  } else {
    std::vector<int32_t> square_free;
    if (rest % 4 == 0) {
      f.push_back(2);
      rest /= 4;
    }
    const std::size_t kt2 = f.size();
    // A 64-bit divisor: stepping past a rest near 2^31 must not overflow.
    for (int64_t j = 2; j <= rest; j = (j == 2 ? 3 : j + 2)) {
      if (rest % j == 0) {
        square_free.push_back(static_cast<int32_t>(j));
        rest = static_cast<int32_t>(rest / j);
      }
    }
    // The square factors found so far (a 2 from the rest's 4 included) are mirrored below.
    f.insert(f.end(), square_free.begin(), square_free.end());
    for (std::size_t i = kt2; i-- > 0;) f.push_back(f[i]);
    return f;
  }
  for (std::size_t i = kt; i-- > 0;) f.push_back(f[i]);
  return f;
}

std::vector<int32_t> Power_Of_Two_Factors(int32_t n) {
  int m = 0;
  while ((int32_t{1} << m) < n) ++m;
  std::vector<int32_t> f;
  if (m % 2) f.push_back(2);
  for (int i = 0; i < m / 2; ++i) f.push_back(4);
  return f;
}

std::shared_ptr<const Plan> Get_Plan(int32_t n, int sign, Factoring factoring) {
  // A few recent plans per thread; the oldest is dropped when a new one is made.
  struct Cache_Entry {
    int32_t n;
    int sign;
    Factoring factoring;
    std::shared_ptr<const Plan> plan;
  };
  thread_local std::vector<Cache_Entry> cache;
  for (auto& e : cache)
    if (e.n == n && e.sign == sign && e.factoring == factoring) return e.plan;
  auto plan = Build_Plan(n, sign, factoring(n));
  if (cache.size() >= 8) cache.erase(cache.begin());
  cache.push_back({n, sign, factoring, plan});
  return plan;
}

void Work::Reserve(std::size_t values, int32_t max_factor) {
  // Each buffer is checked on its own: a failed allocation may have left the others grown.
  for (auto* v : {&re, &im, &wre, &wim})
    if (v->size() < values) v->resize(values);
  const auto p = 2 * static_cast<std::size_t>(std::max(max_factor, 1));
  for (auto* v : {&gen_re, &gen_im})
    if (v->size() < p) v->resize(p);
}

void Work::Trim() {
  // Buffers of up to a few hundred kilobytes stay for the next transform.
  constexpr std::size_t keep = std::size_t{1} << 16;
  if (re.size() > keep) {
    for (auto* v : {&re, &im, &wre, &wim}) std::vector<float>().swap(*v);
  }
  for (auto* v : {&line, &conv})
    if (v->size() > keep) std::vector<std::complex<float>>().swap(*v);
}

Work& Thread_Work() {
  thread_local Work work;
  return work;
}

namespace {

// Multiplies each of the `count` vectors held in split form (element j of
// vector b at j count + b) by the factors f(j), j < n, element by element.
void Multiply_Elements(float* __restrict__ re, float* __restrict__ im, std::size_t n, std::size_t count,
                       const float* fr, const float* fi) {
  for (std::size_t j = 0; j < n; ++j) {
    const float wr = fr[j], wi = fi[j];
    float* __restrict__ r = re + j * count;
    float* __restrict__ i = im + j * count;
    for (std::size_t b = 0; b < count; ++b) {
      const float vr = r[b], vi = i[b];
      r[b] = vr * wr - vi * wi;
      i[b] = vr * wi + vi * wr;
    }
  }
}

// The transform of a plan made by Plan_Convolution: the vectors times the
// chirp, padded with zeros, convolved with the conjugate chirp (forward
// transform, product with the kernel, inverse transform), times the chirp.
void Execute_Convolution(const Plan& plan, Work& work, std::size_t batch) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t m = plan.work_n;
  Multiply_Elements(work.re.data(), work.im.data(), n, batch, plan.chirp_re.data(), plan.chirp_im.data());
  std::fill(work.re.data() + n * batch, work.re.data() + m * batch, 0.0f);
  std::fill(work.im.data() + n * batch, work.im.data() + m * batch, 0.0f);
  Execute(*plan.conv_forward, work, batch);
  Multiply_Elements(work.re.data(), work.im.data(), m, batch, plan.kernel_re.data(), plan.kernel_im.data());
  Execute(*plan.conv_inverse, work, batch);
  Multiply_Elements(work.re.data(), work.im.data(), n, batch, plan.chirp_re.data(), plan.chirp_im.data());
}

}  // namespace

void Execute(const Plan& plan, Work& work, std::size_t batch) {
  if (plan.conv_forward) return Execute_Convolution(plan, work, batch);
  const auto n = static_cast<std::size_t>(plan.n);
  float* xr = work.re.data();
  float* xi = work.im.data();
  float* yr = work.wre.data();
  float* yi = work.wim.data();
  const auto sign = static_cast<float>(plan.sign);
  std::size_t L = 1;
  for (std::size_t k = 0; k < plan.radices.size(); ++k) {
    const int32_t p = plan.radices[k];
    const auto up = static_cast<std::size_t>(p);
    const Pass ps{L, n / (L * up), n, batch, xr, xi, yr, yi, plan.tw_re.data() + plan.tw_offset[k],
                  plan.tw_im.data() + plan.tw_offset[k]};
    switch (p) {
      case 2: Run_Pass<2>(ps, sign); break;
      case 3: Run_Pass<3>(ps, sign); break;
      case 4: Run_Pass<4>(ps, sign); break;
      case 5: Run_Pass<5>(ps, sign); break;
      case 8: Run_Pass<8>(ps, sign); break;
      default: {
        const float* rr = plan.root_re.data() + plan.root_offset[k];
        const float* ri = plan.root_im.data() + plan.root_offset[k];
        Run_General_Pass(ps, p, rr, ri, work.gen_re.data(), work.gen_im.data(), work.gen_re.data() + p,
                         work.gen_im.data() + p);
      }
    }
    std::swap(xr, yr);
    std::swap(xi, yi);
    L *= up;
  }
  if (xr != work.re.data()) {
    std::swap(work.re, work.wre);
    std::swap(work.im, work.wim);
  }
}

namespace {

using Complex = std::complex<float>;

// The product a b as std::complex computes it for finite values, without its
// recovery of infinities from NaN results (which keeps the loop vectorisable).
inline Complex Multiply(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Copies `count` lines of length n, multiplied by `scale`, into the split work
// buffers (element j of line b at j * count + b). Line b starts at src + b and
// steps by `stride`, so each element index j reads `count` consecutive values.
void Load_Columns(const Complex* src, std::size_t n, std::size_t stride, std::size_t count, float scale,
                  Work& work) {
  float* __restrict__ re = work.re.data();
  float* __restrict__ im = work.im.data();
  const std::size_t vec_end = count - count % Lanes;
  for (std::size_t j = 0; j < n; ++j) {
    const float* row = reinterpret_cast<const float*>(src + j * stride);
    std::size_t b = 0;
    for (; b < vec_end; b += Lanes) {
      const Vec4 lo = Load4(row + 2 * b), hi = Load4(row + 2 * b + 4);
      Store4(re + j * count + b, scale * Even_Lanes(lo, hi));
      Store4(im + j * count + b, scale * Odd_Lanes(lo, hi));
    }
    for (; b < count; ++b) {
      re[j * count + b] = scale * row[2 * b];
      im[j * count + b] = scale * row[2 * b + 1];
    }
  }
}

// The converse of Load_Columns.
void Store_Columns(Complex* dst, std::size_t n, std::size_t stride, std::size_t count, const Work& work) {
  const float* __restrict__ re = work.re.data();
  const float* __restrict__ im = work.im.data();
  const std::size_t vec_end = count - count % Lanes;
  for (std::size_t j = 0; j < n; ++j) {
    float* row = reinterpret_cast<float*>(dst + j * stride);
    std::size_t b = 0;
    for (; b < vec_end; b += Lanes) {
      const Vec4 r = Load4(re + j * count + b), i = Load4(im + j * count + b);
      Store4(row + 2 * b, Interleave_Low(r, i));
      Store4(row + 2 * b + 4, Interleave_High(r, i));
    }
    for (; b < count; ++b) {
      row[2 * b] = re[j * count + b];
      row[2 * b + 1] = im[j * count + b];
    }
  }
}

// Copies `count` contiguous lines of length n (line b at src + b n), multiplied
// by `scale`, into the split work buffers, element j of line b at j * count + b: blocks of four
// lines and two elements are transposed in registers.
void Load_Rows(const Complex* src, std::size_t n, std::size_t count, float scale, Work& work) {
  if (count == 1) return Load_Columns(src, 1, 0, n, scale, work);  // one line: its elements side by side
  float* __restrict__ re = work.re.data();
  float* __restrict__ im = work.im.data();
  const std::size_t b_end = count - count % Lanes, j_end = n - n % 2;
  for (std::size_t b = 0; b < b_end; b += Lanes) {
    const float* l0 = reinterpret_cast<const float*>(src + b * n);
    const float* l1 = l0 + 2 * n;
    const float* l2 = l1 + 2 * n;
    const float* l3 = l2 + 2 * n;
    for (std::size_t j = 0; j < j_end; j += 2) {
      Vec4 a = Load4(l0 + 2 * j), c = Load4(l1 + 2 * j), d = Load4(l2 + 2 * j), e = Load4(l3 + 2 * j);
      Transpose4(a, c, d, e);  // now re(j), im(j), re(j + 1), im(j + 1) of the four lines
      Store4(re + j * count + b, scale * a);
      Store4(im + j * count + b, scale * c);
      Store4(re + (j + 1) * count + b, scale * d);
      Store4(im + (j + 1) * count + b, scale * e);
    }
  }
  for (std::size_t b = 0; b < count; ++b)
    for (std::size_t j = b < b_end ? j_end : 0; j < n; ++j) {
      re[j * count + b] = scale * src[b * n + j].real();
      im[j * count + b] = scale * src[b * n + j].imag();
    }
}

// The converse of Load_Rows.
void Store_Rows(Complex* dst, std::size_t n, std::size_t count, const Work& work) {
  if (count == 1) return Store_Columns(dst, 1, 0, n, work);
  const float* __restrict__ re = work.re.data();
  const float* __restrict__ im = work.im.data();
  const std::size_t b_end = count - count % Lanes, j_end = n - n % 2;
  for (std::size_t b = 0; b < b_end; b += Lanes) {
    float* l0 = reinterpret_cast<float*>(dst + b * n);
    float* l1 = l0 + 2 * n;
    float* l2 = l1 + 2 * n;
    float* l3 = l2 + 2 * n;
    for (std::size_t j = 0; j < j_end; j += 2) {
      Vec4 a = Load4(re + j * count + b), c = Load4(im + j * count + b), d = Load4(re + (j + 1) * count + b),
           e = Load4(im + (j + 1) * count + b);
      Transpose4(a, c, d, e);  // now elements j and j + 1 of each line
      Store4(l0 + 2 * j, a);
      Store4(l1 + 2 * j, c);
      Store4(l2 + 2 * j, d);
      Store4(l3 + 2 * j, e);
    }
  }
  for (std::size_t b = 0; b < count; ++b)
    for (std::size_t j = b < b_end ? j_end : 0; j < n; ++j) dst[b * n + j] = {re[j * count + b], im[j * count + b]};
}

// Lines gathered per transform. Along a strided dimension each row of a
// batch of 32 is a run of 256 bytes, which the memory system streams better
// than shorter ones, in particular for strides of many pages; and each
// vector of rotation factors serves eight vectors of data. Long lines are
// taken fewer at a time, so that the four work buffers stay within about
// 512 KB (a level-2 cache), but at least four (one vector) along a strided
// dimension.
constexpr std::size_t Lines_Per_Batch = 32;
constexpr std::size_t Work_Budget = std::size_t{1} << 15;  // complex values, in each pair of buffers

std::size_t Batch_Size(std::size_t n, std::size_t lines, std::size_t at_least) {
  const std::size_t fit = std::max(at_least, std::min(Lines_Per_Batch, Work_Budget / n));
  return std::min(fit, lines);
}

// Values a thread should have to transform for a parallel region to pay.
constexpr std::size_t Values_Per_Thread = std::size_t{1} << 15;

// The number of threads for `tasks` tasks on `values` values in all: one
// inside a parallel region or for small data.
int Thread_Count(std::size_t tasks, std::size_t values) {
  if (tasks < 2 || omp_in_parallel()) return 1;
  const std::size_t wanted =
      std::min({static_cast<std::size_t>(omp_get_max_threads()), tasks, values / Values_Per_Thread});
  return static_cast<int>(std::max<std::size_t>(wanted, 1));
}

// Runs task(w, i) for i < tasks with static scheduling, on several threads
// when there are `values` enough, each with its own work storage w: the
// caller's on the calling thread, on the others storage the calling thread
// keeps for them. All of it is prepared by prepare(w) on the calling thread
// before any task runs, so a failed allocation throws with the data
// untouched; the tasks themselves allocate nothing.
template <class Prepare, class Task>
void Run_Tasks(std::size_t tasks, std::size_t values, Work& work, const Prepare& prepare, const Task& task) {
  const int threads = Thread_Count(tasks, values);
  prepare(work);
  if (threads <= 1) {
    for (std::size_t i = 0; i < tasks; ++i) task(work, i);
    return;
  }
  thread_local std::vector<Work> team;
  if (team.size() < static_cast<std::size_t>(threads - 1)) team.resize(static_cast<std::size_t>(threads - 1));
  for (int t = 0; t + 1 < threads; ++t) prepare(team[static_cast<std::size_t>(t)]);
  // The calling thread's storage by address: inside the region `team` would name each thread's own.
  Work* const others = team.data();
  const auto count = static_cast<std::ptrdiff_t>(tasks);
#pragma omp parallel for num_threads(threads) schedule(static)
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    const int t = omp_get_thread_num();
    task(t == 0 ? work : others[t - 1], static_cast<std::size_t>(i));
  }
  for (Work& w : team) w.Trim();
}

// Transforms every line of `blocks` blocks of n x stride values, block o
// from o * span on, element j of its line b at in[o span + b + j stride]; the
// results go to the same places of `out` (which may be `in`); every value is
// multiplied by `scale` as it is read. The lines are taken in chunks, each
// row of a chunk contiguous in memory.
void Transform_Strided(const Plan& plan, const Complex* in, Complex* out, std::size_t blocks, std::size_t span,
                       std::size_t stride, float scale, Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t chunk = Batch_Size(plan.work_n, stride, Lanes), per_block = (stride + chunk - 1) / chunk;
  Run_Tasks(
      blocks * per_block, blocks * span, work, [&](Work& w) { w.Reserve(plan.work_n * chunk, plan.max_factor); },
      [&](Work& w, std::size_t t) {
        const std::size_t at = (t / per_block) * span + (t % per_block) * chunk;
        const std::size_t c = std::min(chunk, stride - (t % per_block) * chunk);
        Load_Columns(in + at, n, stride, c, scale, w);
        Execute(plan, w, c);
        Store_Columns(out + at, n, stride, c, w);
      });
}

// Splits n into n1 n2 with n1 the product of some of its factors, as close
// to sqrt(n) from below as a greedy choice gets; n1 = 1 when none fits.
std::size_t Split_Length(const Plan& plan) {
  const auto n = static_cast<std::size_t>(plan.n);
  std::vector<int32_t> f = plan.factors;
  std::sort(f.begin(), f.end(), std::greater<>());
  std::size_t n1 = 1;
  for (const int32_t p : f)
    if (n1 * static_cast<std::size_t>(p) * n1 * static_cast<std::size_t>(p) <= n) n1 *= static_cast<std::size_t>(p);
  return n1;
}

// Rotation factors w_n^(j1 k2) of the four-step transform, at k2 + n2 j1,
// kept per thread.
const std::vector<Complex>& Four_Step_Twiddles(std::size_t n, std::size_t n1, int sign) {
  struct Entry {
    std::size_t n, n1;
    int sign;
    std::vector<Complex> w;
  };
  thread_local std::vector<Entry> cache;
  for (const auto& e : cache)
    if (e.n == n && e.n1 == n1 && e.sign == sign) return e.w;
  if (cache.size() >= 4) cache.erase(cache.begin());
  Entry e{n, n1, sign, std::vector<Complex>(n)};
  const std::size_t n2 = n / n1;
  for (std::size_t j1 = 0; j1 < n1; ++j1)
    for (std::size_t k2 = 0; k2 < n2; ++k2) {
      const double a = sign * Two_Pi * static_cast<double>((j1 * k2) % n) / static_cast<double>(n);
      e.w[k2 + n2 * j1] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
  cache.push_back(std::move(e));
  return cache.back().w;
}

// The c transforms of length n2 held in the work buffers (element k2 of
// transform b at k2 c + b) rotated and transposed: t[k2 + n2 b] =
// X_b(k2) w[k2 + n2 b]. Blocks of 4 x 4 values are transposed in registers.
void Store_Rotated_Transposed(const float* __restrict__ re, const float* __restrict__ im, std::size_t n2,
                              std::size_t c, const Complex* w, Complex* t) {
  const std::size_t b_end = c - c % Lanes, k_end = n2 - n2 % Lanes;
  for (std::size_t b = 0; b < b_end; b += Lanes) {
    for (std::size_t k2 = 0; k2 < k_end; k2 += Lanes) {
      Vec4 xr[Lanes], xi[Lanes];
      for (std::size_t i = 0; i < Lanes; ++i) {
        xr[i] = Load4(re + (k2 + i) * c + b);
        xi[i] = Load4(im + (k2 + i) * c + b);
      }
      Transpose4(xr[0], xr[1], xr[2], xr[3]);  // now xr[i] holds k2 .. k2 + 3 of transform b + i
      Transpose4(xi[0], xi[1], xi[2], xi[3]);
      for (std::size_t i = 0; i < Lanes; ++i) {
        const std::size_t at = k2 + n2 * (b + i);
        const float* wp = reinterpret_cast<const float*>(w + at);
        const Vec4 w0 = Load4(wp), w1 = Load4(wp + 4);
        const Vec4 wr = Even_Lanes(w0, w1);
        const Vec4 wi = Odd_Lanes(w0, w1);
        const Vec4 yr = xr[i] * wr - xi[i] * wi, yi = xr[i] * wi + xi[i] * wr;  // as Multiply
        float* tp = reinterpret_cast<float*>(t + at);
        Store4(tp, Interleave_Low(yr, yi));
        Store4(tp + 4, Interleave_High(yr, yi));
      }
    }
  }
  for (std::size_t b = 0; b < c; ++b)
    for (std::size_t k2 = b < b_end ? k_end : 0; k2 < n2; ++k2)
      t[k2 + n2 * b] = Multiply({re[k2 * c + b], im[k2 * c + b]}, w[k2 + n2 * b]);
}

// A long contiguous line of length n = n1 n2 as a n1 x n2 array (j1 fastest):
// transforms of length n2 across it, rotation by w_n^(j1 k2), transforms of
// length n1 along it, the result X(k2 + n2 k1) in natural order. The first
// transforms write their rotated results transposed, at k2 + n2 j1 of a work
// line, so that the second ones run along its columns and write the line in
// order. The short transforms run batched, on data that stays in cache.
void Transform_Long_Line(const Plan& plan, std::size_t n1, Complex* line, float scale, Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t n2 = n / n1;
  const auto p1 = Get_Plan(static_cast<int32_t>(n1), plan.sign, Mixed_Radix_Factors);
  const auto p2 = Get_Plan(static_cast<int32_t>(n2), plan.sign, Mixed_Radix_Factors);
  const Complex* w = Four_Step_Twiddles(n, n1, plan.sign).data();
  if (work.line.size() < n) work.line.resize(n);
  Complex* t = work.line.data();
  // All work storage is had before the line is touched: a failed allocation leaves it as it was.
  const std::size_t chunk = Batch_Size(p2->work_n, n1, Lanes), chunks = (n1 + chunk - 1) / chunk;
  Run_Tasks(
      chunks, n, work, [&](Work& v) { v.Reserve(p2->work_n * chunk, p2->max_factor); },
      [&](Work& v, std::size_t i) {
        const std::size_t b0 = i * chunk, c = std::min(chunk, n1 - b0);
        Load_Columns(line + b0, n2, n1, c, scale, v);
        Execute(*p2, v, c);
        Store_Rotated_Transposed(v.re.data(), v.im.data(), n2, c, w + n2 * b0, t + n2 * b0);
      });
  Transform_Strided(*p1, t, line, 1, n, n2, 1.0f, work);
}

// A long contiguous line of a length with a large prime factor, its
// convolution long as well: the chirp convolution of Execute_Convolution on
// an interleaved copy, whose transforms of length work_n = m1 m2 are split in
// two as in Transform_Long_Line. The line is written only at the end, so a
// failed allocation leaves it as it was.
void Convolve_Long_Line(const Plan& plan, std::size_t m1, Complex* line, float scale, Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t m = plan.work_n;
  if (work.conv.size() < m) work.conv.resize(m);
  Complex* c = work.conv.data();
  for (std::size_t j = 0; j < n; ++j) c[j] = Multiply(scale * line[j], {plan.chirp_re[j], plan.chirp_im[j]});
  std::fill(c + n, c + m, Complex(0.0f, 0.0f));
  Transform_Long_Line(*plan.conv_forward, m1, c, 1.0f, work);
  for (std::size_t k = 0; k < m; ++k) c[k] = Multiply(c[k], {plan.kernel_re[k], plan.kernel_im[k]});
  Transform_Long_Line(*plan.conv_inverse, m1, c, 1.0f, work);
  for (std::size_t j = 0; j < n; ++j) line[j] = Multiply(c[j], {plan.chirp_re[j], plan.chirp_im[j]});
}

}  // namespace

void Transform_Dimension(const Plan& plan, std::complex<float>* data, std::size_t ntot, std::size_t nspan,
                         Work& work, float scale) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t stride = nspan / n, blocks = ntot / nspan;
  if (stride == 1 && plan.conv_forward && plan.work_n > 2048) {
    const std::size_t m1 = Split_Length(*plan.conv_forward);
    if (m1 >= 16 && plan.work_n / m1 >= 16) {
      for (std::size_t o = 0; o < blocks; ++o) Convolve_Long_Line(plan, m1, data + o * n, scale, work);
      return;
    }
  }
  if (stride == 1 && n > 2048) {
    const std::size_t n1 = Split_Length(plan);
    if (n1 >= 16 && n / n1 >= 16) {
      for (std::size_t o = 0; o < blocks; ++o) {
        Transform_Long_Line(plan, n1, data + o * n, scale, work);
      }
      return;
    }
  }
  if (stride == 1) {
    // Lines of the first dimension are contiguous; short ones are transformed
    // several at a time, gathered so that the batch index varies fastest.
    const std::size_t group = Batch_Size(plan.work_n, blocks, 1), groups = (blocks + group - 1) / group;
    Run_Tasks(
        groups, ntot, work, [&](Work& w) { w.Reserve(plan.work_n * group, plan.max_factor); },
        [&](Work& w, std::size_t i) {
          const std::size_t o0 = i * group, g = std::min(group, blocks - o0);
          Load_Rows(data + o0 * n, n, g, scale, w);
          Execute(plan, w, g);
          Store_Rows(data + o0 * n, n, g, w);
        });
    return;
  }
  // Later dimensions: lines starting at consecutive positions are gathered in chunks.
  Transform_Strided(plan, data, data, blocks, nspan, stride, scale, work);
}

}  // namespace orvl::fft_detail
