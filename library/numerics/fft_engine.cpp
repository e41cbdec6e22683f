// fft_engine.cpp
// Stockham mixed-radix passes. Pass k of radix p, after passes whose radices
// multiply to L, with m = n / (L p): for every k' < m and l < L the p inputs
// X(l + L (k' + m s)), s < p, are rotated by w_(Lp)^(l s) and combined by a
// p-point DFT into X'(l + L q + L p k'), q < p. The output is in natural
// order after the last pass. Data are split into real and imaginary arrays so
// that the inner loops (over l, k' or the batch) run on contiguous floats.
#include "library/numerics/fft_internal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <functional>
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

// The p-point butterflies: in-place on a[0..p-1] (real and imaginary parts).
template <int P>
struct Butterfly;

template <>
struct Butterfly<2> {
  static inline void Run(float* r, float* i, float) {
    const float r0 = r[0], i0 = i[0];
    r[0] = r0 + r[1];
    i[0] = i0 + i[1];
    r[1] = r0 - r[1];
    i[1] = i0 - i[1];
  }
};

template <>
struct Butterfly<3> {
  static inline void Run(float* r, float* i, float sign) {
    constexpr float h = 0.8660254037844386f;  // sin 120
    const float t1r = r[1] + r[2], t1i = i[1] + i[2];
    const float t2r = r[0] - 0.5f * t1r, t2i = i[0] - 0.5f * t1i;
    // (sign i) h (a1 - a2)
    const float t3r = -sign * h * (i[1] - i[2]), t3i = sign * h * (r[1] - r[2]);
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
  static inline void Run(float* r, float* i, float sign) {
    const float t0r = r[0] + r[2], t0i = i[0] + i[2];
    const float t1r = r[0] - r[2], t1i = i[0] - i[2];
    const float t2r = r[1] + r[3], t2i = i[1] + i[3];
    // (a1 - a3) times sign i
    const float t3r = -sign * (i[1] - i[3]), t3i = sign * (r[1] - r[3]);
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
  static inline void Run(float* r, float* i, float sign) {
    constexpr float c1 = 0.30901699437494745f, c2 = -0.8090169943749473f;  // cos 72, cos 144
    constexpr float s1 = 0.9510565162951535f, s2 = 0.5877852522924732f;   // sin 72, sin 144
    const float b1r = r[1] + r[4], b1i = i[1] + i[4], b2r = r[2] + r[3], b2i = i[2] + i[3];
    const float d1r = r[1] - r[4], d1i = i[1] - i[4], d2r = r[2] - r[3], d2i = i[2] - i[3];
    const float e1r = r[0] + c1 * b1r + c2 * b2r, e1i = i[0] + c1 * b1i + c2 * b2i;
    const float e2r = r[0] + c2 * b1r + c1 * b2r, e2i = i[0] + c2 * b1i + c1 * b2i;
    // sign i (s1 d1 + s2 d2) and sign i (s2 d1 - s1 d2)
    const float f1r = -sign * (s1 * d1i + s2 * d2i), f1i = sign * (s1 * d1r + s2 * d2r);
    const float f2r = -sign * (s2 * d1i - s1 * d2i), f2i = sign * (s2 * d1r - s1 * d2r);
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

// One pass of a fixed radix. Three loop orders keep the innermost loop on
// contiguous data: over the batch, over l, or (first passes, small L) over k'.
template <int P>
void Run_Pass(const Pass& pass, float sign) {
  const Pass ps = pass;
  const std::size_t L = ps.L, m = ps.m, B = ps.batch, q_stride = ps.n / P;
  float ar[P], ai[P];
  if (B > 1) {
    for (std::size_t k = 0; k < m; ++k) {
      for (std::size_t l = 0; l < L; ++l) {
        float wr[P], wi[P];
        for (int s = 1; s < P; ++s) {
          wr[s] = ps.twr[(s - 1) * L + l];
          wi[s] = ps.twi[(s - 1) * L + l];
        }
        const std::size_t in0 = (l + L * k) * B, out0 = (l + L * P * k) * B;
        const float* __restrict__ xr = ps.xr + in0;
        const float* __restrict__ xi = ps.xi + in0;
        float* __restrict__ yr = ps.yr + out0;
        float* __restrict__ yi = ps.yi + out0;
        for (std::size_t b = 0; b < B; ++b) {
          for (int s = 0; s < P; ++s) {
            const float vr = xr[s * q_stride * B + b], vi = xi[s * q_stride * B + b];
            if (s == 0) {
              ar[0] = vr;
              ai[0] = vi;
            } else {
              ar[s] = vr * wr[s] - vi * wi[s];
              ai[s] = vr * wi[s] + vi * wr[s];
            }
          }
          Butterfly<P>::Run(ar, ai, sign);
          for (int q = 0; q < P; ++q) {
            yr[q * L * B + b] = ar[q];
            yi[q * L * B + b] = ai[q];
          }
        }
      }
    }
  } else if (L >= 4) {
    for (std::size_t k = 0; k < m; ++k) {
      const float* __restrict__ xr = ps.xr + L * k;
      const float* __restrict__ xi = ps.xi + L * k;
      float* __restrict__ yr = ps.yr + L * P * k;
      float* __restrict__ yi = ps.yi + L * P * k;
      for (std::size_t l = 0; l < L; ++l) {
        ar[0] = xr[l];
        ai[0] = xi[l];
        for (int s = 1; s < P; ++s) {
          const float vr = xr[s * q_stride + l], vi = xi[s * q_stride + l];
          const float wr = ps.twr[(s - 1) * L + l], wi = ps.twi[(s - 1) * L + l];
          ar[s] = vr * wr - vi * wi;
          ai[s] = vr * wi + vi * wr;
        }
        Butterfly<P>::Run(ar, ai, sign);
        for (int q = 0; q < P; ++q) {
          yr[q * L + l] = ar[q];
          yi[q * L + l] = ai[q];
        }
      }
    }
  } else {
    for (std::size_t l = 0; l < L; ++l) {
      float wr[P], wi[P];
      for (int s = 1; s < P; ++s) {
        wr[s] = ps.twr[(s - 1) * L + l];
        wi[s] = ps.twi[(s - 1) * L + l];
      }
      for (std::size_t k = 0; k < m; ++k) {
        const std::size_t in = l + L * k, out = l + L * P * k;
        ar[0] = ps.xr[in];
        ai[0] = ps.xi[in];
        for (int s = 1; s < P; ++s) {
          const float vr = ps.xr[in + s * q_stride], vi = ps.xi[in + s * q_stride];
          ar[s] = vr * wr[s] - vi * wi[s];
          ai[s] = vr * wi[s] + vi * wr[s];
        }
        Butterfly<P>::Run(ar, ai, sign);
        for (int q = 0; q < P; ++q) {
          ps.yr[out + q * L] = ar[q];
          ps.yi[out + q * L] = ai[q];
        }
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

std::shared_ptr<const Plan> Build_Plan(int32_t n, int sign, const std::vector<int32_t>& factors) {
  auto plan = std::make_shared<Plan>();
  plan->n = n;
  plan->sign = sign;
  plan->factors = factors;
  std::size_t L = 1;
  for (const int32_t p : factors) {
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
    if (p > 5) {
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

std::shared_ptr<const Plan> Get_Plan(int32_t n, int sign, const std::vector<int32_t>& factors) {
  // A few recent plans per thread; the oldest is dropped when a new one is made.
  struct Cache_Entry {
    int32_t n;
    int sign;
    std::vector<int32_t> factors;
    std::shared_ptr<const Plan> plan;
  };
  thread_local std::vector<Cache_Entry> cache;
  for (auto& e : cache)
    if (e.n == n && e.sign == sign && e.factors == factors) return e.plan;
  auto plan = Build_Plan(n, sign, factors);
  if (cache.size() >= 8) cache.erase(cache.begin());
  cache.push_back({n, sign, factors, plan});
  return plan;
}

void Work::Reserve(std::size_t values, int32_t max_factor) {
  if (re.size() < values) {
    re.resize(values);
    im.resize(values);
    wre.resize(values);
    wim.resize(values);
  }
  const auto p = static_cast<std::size_t>(std::max(max_factor, 1));
  if (gen_re.size() < 2 * p) {
    gen_re.resize(2 * p);
    gen_im.resize(2 * p);
  }
}

void Execute(const Plan& plan, Work& work, std::size_t batch) {
  const auto n = static_cast<std::size_t>(plan.n);
  float* xr = work.re.data();
  float* xi = work.im.data();
  float* yr = work.wre.data();
  float* yi = work.wim.data();
  const auto sign = static_cast<float>(plan.sign);
  std::size_t L = 1;
  for (std::size_t k = 0; k < plan.factors.size(); ++k) {
    const int32_t p = plan.factors[k];
    const auto up = static_cast<std::size_t>(p);
    const Pass ps{L, n / (L * up), n, batch, xr, xi, yr, yi, plan.tw_re.data() + plan.tw_offset[k],
                  plan.tw_im.data() + plan.tw_offset[k]};
    switch (p) {
      case 2: Run_Pass<2>(ps, sign); break;
      case 3: Run_Pass<3>(ps, sign); break;
      case 4: Run_Pass<4>(ps, sign); break;
      case 5: Run_Pass<5>(ps, sign); break;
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
    std::copy(xr, xr + n * batch, work.re.data());
    std::copy(xi, xi + n * batch, work.im.data());
  }
}

namespace {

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

// Rotation factors w_n^(j1 k2) of the four-step transform, kept per thread.
const std::vector<std::complex<float>>& Four_Step_Twiddles(std::size_t n, std::size_t n1, int sign) {
  struct Entry {
    std::size_t n, n1;
    int sign;
    std::vector<std::complex<float>> w;
  };
  thread_local std::vector<Entry> cache;
  for (const auto& e : cache)
    if (e.n == n && e.n1 == n1 && e.sign == sign) return e.w;
  if (cache.size() >= 4) cache.erase(cache.begin());
  Entry e{n, n1, sign, std::vector<std::complex<float>>(n)};
  const std::size_t n2 = n / n1;
  for (std::size_t k2 = 0; k2 < n2; ++k2)
    for (std::size_t j1 = 0; j1 < n1; ++j1) {
      const double a = sign * Two_Pi * static_cast<double>((j1 * k2) % n) / static_cast<double>(n);
      e.w[j1 + n1 * k2] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
  cache.push_back(std::move(e));
  return cache.back().w;
}

// A long contiguous line of length n = n1 n2 as a n1 x n2 array (j1 fastest):
// transforms of length n2 across it, rotation by w_n^(j1 k2), transforms of
// length n1 along it, and the transposition that puts X(k2 + n2 k1) in order.
// The short transforms run batched, on data that stays in cache.
void Transform_Long_Line(const Plan& plan, std::size_t n1, std::complex<float>* line, Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t n2 = n / n1;
  const auto p1 = Get_Plan(static_cast<int32_t>(n1), plan.sign, Mixed_Radix_Factors(static_cast<int32_t>(n1)));
  const auto p2 = Get_Plan(static_cast<int32_t>(n2), plan.sign, Mixed_Radix_Factors(static_cast<int32_t>(n2)));
  Transform_Dimension(*p2, line, n, n, work);
  const auto& w = Four_Step_Twiddles(n, n1, plan.sign);
  for (std::size_t i = 0; i < n; ++i) line[i] *= w[i];
  Transform_Dimension(*p1, line, n, n1, work);
  std::vector<std::complex<float>> t(n);
  constexpr std::size_t tile = 32;
  for (std::size_t a = 0; a < n2; a += tile)
    for (std::size_t b = 0; b < n1; b += tile)
      for (std::size_t k2 = a; k2 < std::min(a + tile, n2); ++k2)
        for (std::size_t k1 = b; k1 < std::min(b + tile, n1); ++k1) t[k2 + n2 * k1] = line[k1 + n1 * k2];
  std::copy(t.begin(), t.end(), line);
}

}  // namespace

void Transform_Dimension(const Plan& plan, std::complex<float>* data, std::size_t ntot, std::size_t nspan,
                         Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t stride = nspan / n, blocks = ntot / nspan;
  if (stride == 1 && n > 2048) {
    const std::size_t n1 = Split_Length(plan);
    if (n1 >= 16 && n / n1 >= 16) {
      for (std::size_t o = 0; o < blocks; ++o) Transform_Long_Line(plan, n1, data + o * n, work);
      return;
    }
  }
  if (stride == 1) {
    // Lines of the first dimension are contiguous; short ones are transformed
    // several at a time, gathered so that the batch index varies fastest.
    const std::size_t group = n <= 4096 ? std::min<std::size_t>(16, blocks) : 1;
    work.Reserve(n * group, plan.max_factor);
    for (std::size_t o0 = 0; o0 < blocks; o0 += group) {
      const std::size_t g = std::min(group, blocks - o0);
      for (std::size_t b = 0; b < g; ++b) {
        const std::complex<float>* line = data + (o0 + b) * n;
        for (std::size_t j = 0; j < n; ++j) {
          work.re[j * g + b] = line[j].real();
          work.im[j * g + b] = line[j].imag();
        }
      }
      Execute(plan, work, g);
      for (std::size_t b = 0; b < g; ++b) {
        std::complex<float>* line = data + (o0 + b) * n;
        for (std::size_t j = 0; j < n; ++j) line[j] = {work.re[j * g + b], work.im[j * g + b]};
      }
    }
    return;
  }
  // Later dimensions: lines starting at consecutive positions are gathered in
  // chunks, each row of a chunk contiguous in memory.
  const std::size_t chunk = std::min<std::size_t>(16, stride);
  work.Reserve(n * chunk, plan.max_factor);
  for (std::size_t o = 0; o < blocks; ++o) {
    std::complex<float>* block = data + o * nspan;
    for (std::size_t b0 = 0; b0 < stride; b0 += chunk) {
      const std::size_t c = std::min(chunk, stride - b0);
      for (std::size_t j = 0; j < n; ++j) {
        const std::complex<float>* row = block + j * stride + b0;
        for (std::size_t b = 0; b < c; ++b) {
          work.re[j * c + b] = row[b].real();
          work.im[j * c + b] = row[b].imag();
        }
      }
      Execute(plan, work, c);
      for (std::size_t j = 0; j < n; ++j) {
        std::complex<float>* row = block + j * stride + b0;
        for (std::size_t b = 0; b < c; ++b) row[b] = {work.re[j * c + b], work.im[j * c + b]};
      }
    }
  }
}

}  // namespace orvl::fft_detail
