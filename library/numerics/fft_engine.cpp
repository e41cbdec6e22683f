// fft_engine.cpp
// Stockham mixed-radix passes. Pass k of radix p, after passes whose radices
// multiply to L, with m = n / (L p): for every k' < m and l < L the p inputs
// X(l + L (k' + m s)), s < p, are rotated by w_(Lp)^(l s) and combined by a
// p-point DFT into X'(l + L q + L p k'), q < p. The output is in natural
// order after the last pass. Data are split into real and imaginary arrays so
// that the inner loops (over l, k' or the batch) run on contiguous floats,
// four or (with AVX2) eight at a time in vector registers. Lines along any dimension are gathered
// in batches into that split form (the first pass done as they are read and
// the last as they are written back, fft_lines.hpp; short lines of one or
// two passes transformed whole in registers instead), the planes of the first
// two dimensions of a grid are transformed whole while they are in cache,
// and long lines are split in two (four-step) so that each short transform
// works in cache; a single line that fits in the level-2 cache is read by
// its first pass and written by its last one, without a copy into split
// form. A length with a
// prime factor of at least Bluestein_Min_Prime is transformed as a chirp
// convolution of a length whose factors are 2, 3 and 5 (Bluestein). The
// lines, batches and halves of long lines of large arrays are shared out
// among the OpenMP threads.
#include "library/numerics/fft_passes.hpp"
#include "library/numerics/fft_lines.hpp"
#include "library/numerics/fft_short_lines.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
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

// The radices of the passes: all factors 2 and 4, of product 2^r, are done
// first, in radix-4 passes, with one radix-8 pass instead of a radix-2 pass
// when r is odd (a single 2 stays alone); the other factors follow in their
// order. The passes may come in any order (the result is the same but for
// rounding), and fewer of them mean fewer sweeps over the data. (More radix-8
// passes do not pay: their butterfly needs more registers than there are.)
// From 2^7 on the radix-8 pass comes second, so that the first pass of a
// single line, which reads it in interleaved form, is a radix-4 one; up to
// 2^5 it comes first, as the two-pass lines in registers have it.
std::vector<int32_t> Pass_Radices(const std::vector<int32_t>& factors) {
  std::vector<int32_t> radices;
  int r = 0;
  for (const int32_t f : factors)
    if (f == 2 || f == 4) r += f == 2 ? 1 : 2;
  if (r == 1) {
    radices.push_back(2);
  } else if (r > 1) {
    const bool eight = r % 2 == 1;
    if (eight && r <= 5) radices.push_back(8);
    if (eight) r -= 3;
    for (; r > 0; r -= 2) {
      radices.push_back(4);
      if (eight && radices.size() == 1) radices.push_back(8);
    }
  }
  for (const int32_t f : factors)
    if (f != 2 && f != 4) radices.push_back(f);
  // Lines of 10, transformed whole in registers, take a sixth less time
  // with the radix-5 pass first (on 10 x 10 x 10); for 6, 12, 14 and 20
  // the order above is as fast or faster.
  if (radices == std::vector<int32_t>{2, 5} || radices == std::vector<int32_t>{2, 7}) std::swap(radices[0], radices[1]);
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

// The time of a transform of the smooth length m along a single line,
// roughly, in units of m: the sum over its passes of a cost per value of
// each radix, doubled where m is not a multiple of 4 (the passes of odd
// radices then run on too few values at a time to fill the vector
// registers).
double Smooth_Length_Cost(std::size_t m) {
  double cost = 0.0;
  for (const int32_t p : Pass_Radices(Mixed_Radix_Factors(static_cast<int32_t>(m)))) {
    switch (p) {
      case 2: cost += 0.30; break;
      case 3: cost += 0.34; break;
      case 4: cost += 0.26; break;
      case 5: cost += 0.40; break;
      default: cost += 0.42; break;  // 8
    }
  }
  return static_cast<double>(m) * (m % 4 == 0 ? cost : 2.0 * cost);
}

// The length of the convolution of at least n values: of the products of
// powers of 2, 3 and 5 from n to 2 n, the one of the least Smooth_Length_Cost.
std::size_t Convolution_Length(std::size_t n) {
  std::size_t best = Smooth_Length_At_Least(n);
  const std::size_t most = std::min<std::size_t>(2 * n, std::numeric_limits<int32_t>::max());
  if (best > most) return best;
  double best_cost = Smooth_Length_Cost(best);
  for (std::size_t p5 = 1; p5 <= most; p5 *= 5)
    for (std::size_t p35 = p5; p35 <= most; p35 *= 3)
      for (std::size_t m = p35; m <= most; m *= 2) {
        if (m < n) continue;
        const double cost = Smooth_Length_Cost(m);
        if (cost < best_cost) {
          best = m;
          best_cost = cost;
        }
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
std::size_t Split_Length(int32_t n, std::vector<int32_t> factors);

// The length of a long convolution, split in two by Convolve_Split, of at
// least `least` values, itself such a length. Its time goes mostly to
// moving its values, so it is `least`, unless either side of its split is
// a multiple of 512: the columns of that side lie a multiple of 4 KB apart,
// in the same sets of the caches. Then of the products of powers of 2, 3
// and 5 up to a thirty-second longer without such a side, the one of the
// least Smooth_Length_Cost (518400 = 400 x 1296 takes 0.85 of the time of
// 512000 = 500 x 1024), where there is one.
std::size_t Long_Convolution_Length(std::size_t least) {
  const auto aliased = [](std::size_t m) {
    const auto mi = static_cast<int32_t>(m);
    const std::size_t m1 = Split_Length(mi, Mixed_Radix_Factors(mi));
    return m1 % 512 == 0 || (m / m1) % 512 == 0;
  };
  if (!aliased(least)) return least;
  const std::size_t most = std::min<std::size_t>(least + least / 32, std::numeric_limits<int32_t>::max());
  std::size_t best = least;
  double best_cost = std::numeric_limits<double>::max();
  for (std::size_t p5 = 1; p5 <= most; p5 *= 5)
    for (std::size_t p35 = p5; p35 <= most; p35 *= 3)
      for (std::size_t m = p35; m <= most; m *= 2) {
        if (m <= least || aliased(m)) continue;
        const double c = Smooth_Length_Cost(m);
        if (c < best_cost) {
          best = m;
          best_cost = c;
        }
      }
  return best;
}

// Convolutions of at most this many values per line are transformed whole:
// their work buffers still fit a level-2 cache well enough, and the moves of
// splitting the line in two cost more than they save.
constexpr std::size_t Long_Convolution = std::size_t{1} << 15;

// Whether a length n = n1 p with a prime factor p that Rader's convolution
// takes is split at p (Plan_Split): when the n1 transforms of length p fill
// the vector registers side by side and p is not short, or when p's own
// line is long; otherwise Bluestein's convolution of the whole length is
// faster.
bool Split_Pays(int32_t n, int32_t p) {
  const int32_t n1 = n / p;
  return (n1 >= 4 && p > 64) || static_cast<std::size_t>(p) + 2 > Long_Convolution;
}

// Whether a length n = n1 p whose prime factor p takes Bluestein's
// convolution is split at p all the same: when the n1 transforms of length
// p are four or more, p is not short and the convolution of the whole
// length would be long. The prime's convolutions are about as long in all
// as the whole length's, but each works in cache, and they run side by side
// on several threads; a shorter whole convolution, in cache itself, is
// faster than the split.
bool Bluestein_Split_Pays(int32_t n, int32_t p) {
  return n / p >= 4 && p > 64 && Smooth_Length_At_Least(2 * static_cast<std::size_t>(n) - 1) > Long_Convolution;
}

// Whether the prime n is transformed by Rader's convolution of length n - 1:
// when every factor of n - 1 has a butterfly of its own, its two transforms
// of length n - 1 cost less than Bluestein's of length at least 2 n - 1.
// Below Rader_Min_Odd_Half, a length n - 1 = 2 x odd runs its odd passes on
// too few values to fill the vector registers, and Bluestein's convolution
// of a power-of-two length is faster. So it is where n - 1 has a factor
// above Rader_Max_Factor: the butterflies of 19 to 31 take several times
// as long per value as the shorter ones.
constexpr int32_t Rader_Min_Odd_Half = 512, Rader_Max_Factor = 17;

// Whether every factor of p - 1 has a butterfly of its own, of at most Rader_Max_Factor.
bool Rader_Factors_Fit(int32_t p) {
  for (const int32_t f : Mixed_Radix_Factors(p - 1))
    if (!Has_Fixed_Pass(f) || f > Rader_Max_Factor) return false;
  return true;
}

bool Rader_Applies(int32_t n, const std::vector<int32_t>& factors) {
  if (factors.size() != 1 || n < 3) return false;
  if ((n - 1) % 4 != 0 && n < Rader_Min_Odd_Half) return false;
  return Rader_Factors_Fit(n);
}

// The smallest generator of the multiplicative group modulo the prime p: g
// with g^((p - 1) / q) != 1 for every prime q dividing p - 1.
uint64_t Primitive_Root(uint64_t p) {
  const auto power = [p](uint64_t b, uint64_t e) {
    uint64_t r = 1;
    for (b %= p; e > 0; e >>= 1, b = b * b % p)
      if (e & 1) r = r * b % p;
    return r;
  };
  std::vector<uint64_t> primes;
  uint64_t rest = p - 1;
  for (uint64_t q = 2; q * q <= rest; ++q) {
    if (rest % q != 0) continue;
    primes.push_back(q);
    while (rest % q == 0) rest /= q;
  }
  if (rest > 1) primes.push_back(rest);
  for (uint64_t g = 2;; ++g) {
    bool generates = true;
    for (const uint64_t q : primes) generates = generates && power(g, (p - 1) / q) != 1;
    if (generates) return g;
  }
}

std::size_t Split_Length(const Plan& plan);
std::size_t Convolution_Chunk(std::size_t m1, std::size_t m2);

// Whether a convolution of length m = m1 m2 (m1 by Split_Length) is long
// enough to run split in two by Convolve_Split.
bool Convolution_Splits(std::size_t m, std::size_t m1) { return m > Long_Convolution && m1 >= 16 && m / m1 >= 16; }

// The kernel of a convolution: the transform of b over its length M, made in
// double precision and divided by M (the scaling of the inverse transform).
void Plan_Kernel(Plan& plan, const std::vector<Complex_Double>& b) {
  const std::size_t m = b.size();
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
  // A long convolution takes its kernel in chunks of columns of the m1 x m2
  // array (k2 fastest), at X(k2 + m2 k1): chunk [b0, b0 + w) from b0 m1 on,
  // row k1 after row, so that each is read in order.
  const std::size_t m1 = Split_Length(*plan.conv_forward), m2 = m / m1;
  if (!Convolution_Splits(m, m1)) return;
  const std::size_t chunk = Convolution_Chunk(m1, m2);
  plan.kernel_cols_re.resize(m);
  plan.kernel_cols_im.resize(m);
  for (std::size_t b0 = 0; b0 < m2; b0 += chunk) {
    const std::size_t w = std::min(chunk, m2 - b0);
    for (std::size_t k1 = 0; k1 < m1; ++k1)
      for (std::size_t b = 0; b < w; ++b) {
        plan.kernel_cols_re[b0 * m1 + k1 * w + b] = plan.kernel_re[b0 + b + m2 * k1];
        plan.kernel_cols_im[b0 * m1 + k1 * w + b] = plan.kernel_im[b0 + b + m2 * k1];
      }
  }
}

// Rader's convolution of a prime length p: the powers of a generator g, the
// plans of length p - 1 and the kernel, the transform of w^(g^m) with the
// exponent g^m reduced modulo p exactly.
void Plan_Rader(Plan& plan) {
  const auto p = static_cast<uint64_t>(plan.n);
  const std::size_t m = p - 1;
  const auto mi = static_cast<int32_t>(m);
  plan.work_n = m + 2;
  plan.conv_forward = Build_Plan(mi, -1, Mixed_Radix_Factors(mi));
  plan.conv_inverse = Build_Plan(mi, 1, Mixed_Radix_Factors(mi));
  plan.max_factor = plan.conv_forward->max_factor;
  const uint64_t g = Primitive_Root(p);
  plan.rader_out.resize(m);
  plan.rader_in.resize(m);
  uint64_t power = 1;
  for (std::size_t r = 0; r < m; ++r, power = power * g % p) plan.rader_out[r] = static_cast<uint32_t>(power);
  for (std::size_t q = 0; q < m; ++q) plan.rader_in[q] = plan.rader_out[(m - q) % m];
  std::vector<Complex_Double> b(m);
  for (std::size_t r = 0; r < m; ++r) {
    const double a = plan.sign * Two_Pi * static_cast<double>(plan.rader_out[r]) / static_cast<double>(p);
    b[r] = {std::cos(a), std::sin(a)};
  }
  Plan_Kernel(plan, b);
}

// A length n1 p with a large prime factor p, as the transforms of lengths
// p and n1 and the rotation factors between
// them, w_n^(j1 k2) at k2 + p j1, the exponent reduced modulo n exactly.
void Plan_Split(Plan& plan, int32_t p) {
  const auto n = static_cast<std::size_t>(plan.n), n2 = static_cast<std::size_t>(p), n1 = n / n2;
  const auto n1i = static_cast<int32_t>(n1);
  // The split transforms its prime's lines side by side, which fills the
  // vector registers whatever the odd factors of p - 1: Rader's convolution
  // takes every prime whose p - 1 has small factors, short ones too.
  if (Rader_Factors_Fit(p)) {
    auto rader = std::make_shared<Plan>();
    rader->n = p;
    rader->sign = plan.sign;
    rader->factors = {p};
    Plan_Rader(*rader);
    plan.split_prime = std::move(rader);
  } else {
    plan.split_prime = Build_Plan(p, plan.sign, Mixed_Radix_Factors(p));
  }
  plan.split_rest = Build_Plan(n1i, plan.sign, Mixed_Radix_Factors(n1i));
  plan.work_n = n1 * plan.split_prime->work_n;
  plan.max_factor = std::max(plan.split_prime->max_factor, plan.split_rest->max_factor);
  plan.tw_re.resize(n);
  plan.tw_im.resize(n);
  for (std::size_t j1 = 0; j1 < n1; ++j1)
    for (std::size_t k2 = 0; k2 < n2; ++k2) {
      const double a = plan.sign * Two_Pi * static_cast<double>((j1 * k2) % n) / static_cast<double>(n);
      plan.tw_re[k2 + n2 * j1] = static_cast<float>(std::cos(a));
      plan.tw_im[k2 + n2 * j1] = static_cast<float>(std::sin(a));
    }
}

// The convolution of a length with a large prime factor: Rader's where it
// applies, a split into transforms of the prime factor and the rest where
// that pays (Split_Pays, Bluestein_Split_Pays), else (Bluestein) a length M >= 2 n - 1 whose transforms are fast, the chirp c(j) = exp(sign i pi j^2 / n) (j^2 taken
// modulo 2 n exactly, so that the angle stays small) and the transform of the
// conjugate chirp laid out cyclically (c(j) at j and at M - j), made in double
// precision and divided by M, which is the scaling of the inverse transform.
void Plan_Convolution(Plan& plan) {
  if (Rader_Applies(plan.n, plan.factors)) return Plan_Rader(plan);
  const int32_t p = *std::max_element(plan.factors.begin(), plan.factors.end());
  if (p < plan.n && (Rader_Applies(p, {p}) ? Split_Pays(plan.n, p) : Bluestein_Split_Pays(plan.n, p)))
    return Plan_Split(plan, p);
  const auto n = static_cast<std::size_t>(plan.n);
  // A convolution in cache takes the length of its fastest passes; a longer
  // one, whose time goes to moving its values, the shortest length.
  const std::size_t least = Smooth_Length_At_Least(2 * n - 1);
  const std::size_t m = least <= Long_Convolution ? Convolution_Length(2 * n - 1) : Long_Convolution_Length(least);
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
  Plan_Kernel(plan, b);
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
    if (!Has_Fixed_Pass(p)) {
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

namespace {

// The plan of Get_Plan in the calling thread's cache, valid until the next
// plan is made on that thread.
const std::shared_ptr<const Plan>& Cached_Plan(int32_t n, int sign, Factoring factoring) {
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
  cache.push_back({n, sign, factoring, std::move(plan)});
  return cache.back().plan;
}

}  // namespace

std::shared_ptr<const Plan> Get_Plan(int32_t n, int sign, Factoring factoring) {
  return Cached_Plan(n, sign, factoring);
}

void Work::Reserve(std::size_t values, int32_t max_factor) {
  // Each buffer is checked on its own: a failed allocation may have left the others grown.
  for (auto* v : {&re, &im, &wre, &wim})
    if (v->size() < values) v->resize(values);
  const auto p = 2 * static_cast<std::size_t>(std::max(max_factor, 1));
  for (auto* v : {&gen_re, &gen_im})
    if (v->size() < p) v->resize(p);
}

// Complex values per cache line.
constexpr std::size_t Line_Values = 64 / sizeof(std::complex<float>);

void Work::Trim() {
  // The split buffers stay for the next transform up to a few hundred
  // kilobytes. The copies of long lines stay up to 8 MB (lines of 2^20
  // values, and a cache line to put them on the place of the line's):
  // had anew for each line, they would be filled with zeros first, on one
  // thread, which takes a good part of the time of a transform on several.
  constexpr std::size_t keep = std::size_t{1} << 16, keep_line = (std::size_t{1} << 20) + Line_Values;
  if (re.size() > keep) {
    for (auto* v : {&re, &im, &wre, &wim}) std::vector<float>().swap(*v);
  }
  for (auto* v : {&line, &conv, &split, &columns})
    if (v->size() > keep_line) std::vector<std::complex<float>>().swap(*v);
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
  if (count == 1) {  // a single vector: along it, in vector registers
    for (std::size_t j = 0; j < n; ++j) {
      const float vr = re[j], vi = im[j];
      re[j] = vr * fr[j] - vi * fi[j];
      im[j] = vr * fi[j] + vi * fr[j];
    }
    return;
  }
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
void Execute_Bluestein(const Plan& plan, Work& work, std::size_t batch) {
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

// Copies row `from` of `count` values of the split buffers (sr, si) to row `to` of (dr, di).
inline void Copy_Row(const float* __restrict__ sr, const float* __restrict__ si, std::size_t from,
                     float* __restrict__ dr, float* __restrict__ di, std::size_t to, std::size_t count) {
  for (std::size_t b = 0; b < count; ++b) {
    dr[to * count + b] = sr[from * count + b];
    di[to * count + b] = si[from * count + b];
  }
}

// Rows at(q), q < m, of the split buffers (sr, si), plus `add` when given,
// to rows to(q) of (dr, di), rows of `count` values; a single value each
// without the inner loop.
template <class From, class To>
inline void Move_Rows(const float* __restrict__ sr, const float* __restrict__ si, float* __restrict__ dr,
                      float* __restrict__ di, std::size_t m, std::size_t count, From from, To to,
                      const float* add_r = nullptr, const float* add_i = nullptr) {
  if (count == 1) {
    const float ar = add_r ? add_r[0] : 0.0f, ai = add_i ? add_i[0] : 0.0f;
    for (std::size_t q = 0; q < m; ++q) {
      dr[to(q)] = sr[from(q)] + ar;
      di[to(q)] = si[from(q)] + ai;
    }
    return;
  }
  for (std::size_t q = 0; q < m; ++q) {
    const std::size_t f = from(q) * count, t = to(q) * count;
    if (add_r) {
      for (std::size_t b = 0; b < count; ++b) {
        dr[t + b] = sr[f + b] + add_r[b];
        di[t + b] = si[f + b] + add_i[b];
      }
    } else {
      Copy_Row(sr, si, from(q), dr, di, to(q), count);
    }
  }
}

// The transform of a plan made by Plan_Rader, on rows of the work buffers:
// rows 0 .. p - 2 hold the convolution, row p - 1 X(0) and row p x(0) (in
// both pairs of buffers, which the transforms of length p - 1 leave alone).
// The inputs are gathered in the order of the powers of g^-1, transformed,
// multiplied by the kernel, transformed back, and x(0) added as they are
// scattered to their places.
void Execute_Rader(const Plan& plan, Work& work, std::size_t batch) {
  const std::size_t m = plan.rader_in.size(), B = batch;
  {
    const float* xr = work.re.data();
    const float* xi = work.im.data();
    float* yr = work.wre.data();
    float* yi = work.wim.data();
    Move_Rows(xr, xi, yr, yi, m, B, [&](std::size_t q) { return plan.rader_in[q]; }, [](std::size_t q) { return q; });
    Copy_Row(xr, xi, 0, yr, yi, m + 1, B);
    Copy_Row(xr, xi, 0, work.re.data(), work.im.data(), m + 1, B);
  }
  std::swap(work.re, work.wre);
  std::swap(work.im, work.wim);
  Execute(*plan.conv_forward, work, B);
  {
    float* ar = work.re.data();
    float* ai = work.im.data();
    float* br = work.wre.data();
    float* bi = work.wim.data();
    for (std::size_t b = 0; b < B; ++b) {
      br[m * B + b] = ar[m * B + b] = ar[b] + ar[(m + 1) * B + b];
      bi[m * B + b] = ai[m * B + b] = ai[b] + ai[(m + 1) * B + b];
    }
  }
  Multiply_Elements(work.re.data(), work.im.data(), m, B, plan.kernel_re.data(), plan.kernel_im.data());
  Execute(*plan.conv_inverse, work, B);
  const float* cr = work.re.data();
  const float* ci = work.im.data();
  float* __restrict__ yr = work.wre.data();
  float* __restrict__ yi = work.wim.data();
  Copy_Row(cr, ci, m, yr, yi, 0, B);
  Move_Rows(cr, ci, yr, yi, m, B, [](std::size_t r) { return r; }, [&](std::size_t r) { return plan.rader_out[r]; },
            cr + (m + 1) * B, ci + (m + 1) * B);
  std::swap(work.re, work.wre);
  std::swap(work.im, work.wim);
}

// The transform of a plan made by Plan_Split: the n1 B vectors of length p
// (vector j1 B + b, element j2 at j2 n1 B + j1 B + b), the rotation and the
// transposition to p B vectors of length n1 (vector k2 B + b, element j1 at
// j1 p B + k2 B + b), and their transforms.
void Execute_Split(const Plan& plan, Work& work, std::size_t batch) {
  const auto n2 = static_cast<std::size_t>(plan.split_prime->n), n1 = static_cast<std::size_t>(plan.split_rest->n);
  const std::size_t B = batch;
  Execute(*plan.split_prime, work, n1 * B);
  const float* __restrict__ xr = work.re.data();
  const float* __restrict__ xi = work.im.data();
  float* __restrict__ yr = work.wre.data();
  float* __restrict__ yi = work.wim.data();
  for (std::size_t j1 = 0; j1 < n1; ++j1)
    for (std::size_t k2 = 0; k2 < n2; ++k2) {
      const float wr = plan.tw_re[k2 + n2 * j1], wi = plan.tw_im[k2 + n2 * j1];
      const float* __restrict__ ar = xr + (k2 * n1 + j1) * B;
      const float* __restrict__ ai = xi + (k2 * n1 + j1) * B;
      float* __restrict__ br = yr + (j1 * n2 + k2) * B;
      float* __restrict__ bi = yi + (j1 * n2 + k2) * B;
      for (std::size_t b = 0; b < B; ++b) {
        br[b] = ar[b] * wr - ai[b] * wi;
        bi[b] = ar[b] * wi + ai[b] * wr;
      }
    }
  std::swap(work.re, work.wre);
  std::swap(work.im, work.wim);
  Execute(*plan.split_rest, work, n2 * B);
}

void Execute_Convolution(const Plan& plan, Work& work, std::size_t batch) {
  if (plan.split_prime) return Execute_Split(plan, work, batch);
  if (!plan.rader_in.empty()) return Execute_Rader(plan, work, batch);
  Execute_Bluestein(plan, work, batch);
}

using Fixed_Pass_Function = void (*)(int, const Pass&, float);

// The fixed-radix passes for the processor: the AVX2 ones where it has AVX2
// and FMA and they were built, else the baseline ones.
Fixed_Pass_Function Widest_Passes() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  if (Avx2_Passes_Built() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return Run_Fixed_Pass_Avx2;
#endif
  return Run_Fixed_Pass;
}

std::atomic<Fixed_Pass_Function> Fixed_Passes{Widest_Passes()};

// The kernels compiled for AVX2 go with the AVX2 passes.
const Kernel_Tables* Kernels_For(Fixed_Pass_Function passes) {
  return passes != Run_Fixed_Pass && avx2_kernels::Kernels.avx2 ? &avx2_kernels::Kernels : &baseline_passes::Kernels;
}

}  // namespace

// The baseline ones until the widest are selected below, so that a transform
// made while the program starts finds kernels.
constinit std::atomic<const Kernel_Tables*> Selected_Kernels{&baseline_passes::Kernels};

bool Select_Passes(bool widest) {
  const Fixed_Pass_Function f = widest ? Widest_Passes() : Run_Fixed_Pass;
  Fixed_Passes.store(f, std::memory_order_relaxed);
  Selected_Kernels.store(Kernels_For(f), std::memory_order_relaxed);
  return f != Run_Fixed_Pass;
}

namespace {
[[maybe_unused]] const bool Widest_Kernels_Selected = Select_Passes(true);
}  // namespace

void Run_Fixed_Pass(int p, const Pass& pass, float sign) {
  With_Part<Fixed_Pass_Parts>(Part_Of_Value<Fixed_Radices, Fixed_Pass_Parts>(p),
                              [&](auto part) { Run_Fixed_Pass_Part<part()>(p, pass, sign); });
}

// Whether the widest passes the processor runs are the ones selected (Select_Passes).
bool Wide_Passes() { return Fixed_Passes.load(std::memory_order_relaxed) != Run_Fixed_Pass; }

void Gather_First_Pass(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi, bool prefetch) {
  With_Line_Part<Fused_Radices>(
      [&](auto part) { Gather_First_Pass_Part<part()>(p, block, scale, sign, yr, yi, prefetch); }, p);
}

void Scatter_Last_Pass(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                       const float* twi, float sign) {
  With_Line_Part<Fused_Radices>([&](auto part) { Scatter_Last_Pass_Part<part()>(p, block, xr, xi, twr, twi, sign); },
                                p);
}

void Butterfly_Lines(int p, const Line_Block& block, std::complex<float>* out, float scale, float sign) {
  With_Line_Part<Single_Pass_Radices>([&](auto part) { Butterfly_Lines_Part<part()>(p, block, out, scale, sign); },
                                      p);
}

void Two_Pass_Lines(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale, float sign,
                    const float* twr, const float* twi) {
  With_Line_Part<Two_Pass_Radices>(
      [&](auto part) { Two_Pass_Lines_Part<part()>(p1, p2, block, out, scale, sign, twr, twi); }, p1, p2);
}

void Execute(const Plan& plan, Work& work, std::size_t batch, std::size_t first_pass, std::size_t end_pass) {
  if (plan.conv_forward || plan.split_prime) return Execute_Convolution(plan, work, batch);
  const auto n = static_cast<std::size_t>(plan.n);
  float* xr = work.re.data();
  float* xi = work.im.data();
  float* yr = work.wre.data();
  float* yi = work.wim.data();
  const auto sign = static_cast<float>(plan.sign);
  const Fixed_Pass_Function fixed_pass = Fixed_Passes.load(std::memory_order_relaxed);
  std::size_t L = 1;
  for (std::size_t k = 0; k < first_pass; ++k) L *= static_cast<std::size_t>(plan.radices[k]);
  for (std::size_t k = first_pass; k < std::min(end_pass, plan.radices.size()); ++k) {
    const int32_t p = plan.radices[k];
    const auto up = static_cast<std::size_t>(p);
    const Pass ps{L, n / (L * up), n, batch, xr, xi, yr, yi, plan.tw_re.data() + plan.tw_offset[k],
                  plan.tw_im.data() + plan.tw_offset[k]};
    if (Has_Fixed_Pass(p)) {
      fixed_pass(p, ps, sign);
    } else {
      const float* rr = plan.root_re.data() + plan.root_offset[k];
      const float* ri = plan.root_im.data() + plan.root_offset[k];
      Run_General_Pass(ps, p, rr, ri, work.gen_re.data(), work.gen_im.data(), work.gen_re.data() + p,
                       work.gen_im.data() + p);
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

// Rows of a strided gather fetched ahead of their reading, in arrays too
// large for the caches (in smaller ones the fetches only cost time).
constexpr std::size_t Prefetch_Rows = 4;

// Copies `count` lines of length n, multiplied by `scale`, into the split work
// buffers (element j of line b at j * count + b). Line b starts at src + b and
// steps by `stride`, so each element index j reads `count` consecutive values.
void Load_Columns(const Complex* src, std::size_t n, std::size_t stride, std::size_t count, float scale,
                  Work& work, bool prefetch = false) {
  float* __restrict__ re = work.re.data();
  float* __restrict__ im = work.im.data();
  const std::size_t vec_end = count - count % Lanes;
  for (std::size_t j = 0; j < n; ++j) {
    const float* row = reinterpret_cast<const float*>(src + j * stride);
    if (prefetch && j + Prefetch_Rows < n) {
      const char* ahead = reinterpret_cast<const char*>(src + (j + Prefetch_Rows) * stride);
      for (std::size_t c = 0; c < count * sizeof(Complex); c += 64) __builtin_prefetch(ahead + c);
    }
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

// Whether the lines of `plan` are transformed whole in registers, straight
// from the array: one pass of a radix with a butterfly of its own, or two
// fused passes of at most Two_Pass_Max values.
bool In_Registers(const Plan& plan) {
  if (plan.conv_forward) return false;
  const auto fused = [](int p) { return With_Fused_Radix(p, [](auto) {}); };
  const std::size_t passes = plan.radices.size();
  return (passes == 1 && With_Single_Pass_Radix(plan.radices.front(), [](auto) {})) ||
         (passes == 2 && plan.n <= Two_Pass_Max && fused(plan.radices[0]) && fused(plan.radices[1]));
}

// The lines of `block` transformed in place one by one, each by the kernel
// of its length (of contiguous or of strided lines), which reads and writes
// it where it is and needs no work buffers; false (nothing done) where the
// length has none.
bool Kernel_Lines_In_Place(const Plan& plan, const Line_Block& block, float scale) {
  const std::size_t n = block.n;
  if (block.rows) {
    const Short_Line_Kernel kernel = Short_Kernel(n, plan.sign);
    if (!kernel) return false;
    for (std::size_t b = 0; b < block.count; ++b) kernel(block.data + b * n, scale);
    return true;
  }
  const Strided_Line_Kernel kernel = Strided_Kernel(n, plan.sign);
  if (!kernel) return false;
  for (std::size_t b = 0; b < block.count; ++b) kernel(block.data + b, block.stride, scale);
  return true;
}

// Lines of a plan In_Registers fewer than this, transformed in place, take
// the kernels of single lines one by one: the passes in registers would
// take the time of a vector of four lines.
constexpr std::size_t Few_Register_Lines = 3;

// The lines of `block` of a plan In_Registers, written to the same places of `out`.
void Register_Lines(const Plan& plan, const Line_Block& block, Complex* out, float scale) {
  if (block.count < Few_Register_Lines && block.data == out && Kernel_Lines_In_Place(plan, block, scale)) return;
  const bool wide = Wide_Passes();
  const auto sign = static_cast<float>(plan.sign);
  if (plan.radices.size() == 1) {
    (wide ? Butterfly_Lines_Avx2 : Butterfly_Lines)(plan.radices.front(), block, out, scale, sign);
  } else {
    (wide ? Two_Pass_Lines_Avx2 : Two_Pass_Lines)(plan.radices[0], plan.radices[1], block, out, scale, sign,
                                                  plan.tw_re.data() + plan.tw_offset[1],
                                                  plan.tw_im.data() + plan.tw_offset[1]);
  }
}

void Execute_Line(const Plan& plan, Complex* line, float scale, float* r0, float* i0, float* r1, float* i1);

// The lines of `in` (every value times `scale`) transformed into those of
// `out`, of as many lines of the same length, through the work buffers: the
// first pass fused with their reading, the last with their writing (which
// Fusable_Passes allows for both blocks).
void Fused_Lines(const Plan& plan, const Line_Block& in, const Line_Block& out, float scale, Work& w,
                 bool prefetch) {
  const bool wide = Wide_Passes();
  const auto sign = static_cast<float>(plan.sign);
  (wide ? Gather_First_Pass_Avx2 : Gather_First_Pass)(plan.radices.front(), in, scale, sign, w.re.data(),
                                                      w.im.data(), prefetch);
  Execute(plan, w, in.count, 1, plan.radices.size() - 1);
  (wide ? Scatter_Last_Pass_Avx2 : Scatter_Last_Pass)(plan.radices.back(), out, w.re.data(), w.im.data(),
                                                      plan.tw_re.data() + plan.tw_offset.back(),
                                                      plan.tw_im.data() + plan.tw_offset.back(), sign);
}

// Copies n values, every from_step-th from `from` on to every to_step-th
// from `to` on, each as a single 8-byte move (as two 4-byte ones, its parts
// would be read back more slowly by the vectors of the passes).
inline void Copy_Values(const Complex* from, std::size_t from_step, Complex* to, std::size_t to_step,
                        std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    uint64_t v;
    std::memcpy(&v, from + j * from_step, sizeof v);
    std::memcpy(static_cast<void*>(to + j * to_step), &v, sizeof v);
  }
}

// Batches of fewer contiguous lines than this, or fewer strided ones than
// a vector of eight, are transformed line by line: the batched passes run a
// loop along the batch for every butterfly, which pays only for many lines;
// a strided line must be copied first.
constexpr std::size_t Few_Rows = 16, Few_Columns = 8;

// The kernel of the planes of n1 x n2 values of a larger grid: the planes'
// own kernel where their rows are of at most Narrow_Grid_Lines values, too
// few for the vectors of the rows' passes, and their columns as few; null
// otherwise, where the batched passes of their rows and columns took less
// time (planes of 5 to 7 columns among them: measured).
Short_Line_Kernel Plane_Kernel(std::size_t n1, std::size_t n2, int sign) {
  return n1 <= Narrow_Grid_Lines ? Short_Grid_Kernel(n1, n2, 1, sign) : nullptr;
}

// Whether every pass of the plan has a fixed radix, as Execute_Line takes them.
bool Fixed_Radices(const Plan& plan) {
  return std::all_of(plan.radices.begin(), plan.radices.end(), [](int32_t p) { return Has_Fixed_Pass(p); });
}

// Transforms `count` lines of length n read from `in` and written to the same
// places of `out` (which may be `in`): element j of line b at [j stride + b],
// or with `rows` at [b n + j]; every value is multiplied by `scale` as it is
// read. The first and last passes are fused with the copies where they can
// be, the lines otherwise gathered into the work buffers, transformed and
// scattered back. `prefetch` fetches the rows of the fused passes ahead, and
// `fetch_for_writing` fetches them to be written (Line_Block).
void Transform_Lines(const Plan& plan, const Complex* in, Complex* out, std::size_t stride, std::size_t count,
                     bool rows, float scale, Work& w, bool prefetch, bool fetch_for_writing = false) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t passes = plan.radices.size();
  Line_Block block{const_cast<Complex*>(in), n, stride, count, rows, fetch_for_writing};
  if (In_Registers(plan)) {
    Register_Lines(plan, block, out, scale);
    return;
  }
  // Few lines (Few_Rows, Few_Columns): one at a time, as single lines. So
  // too contiguous lines longer than those of two passes in registers, but
  // for convolutions, however many there are: the passes of a line run
  // along it in vectors on values that stay in the level-1 cache, where
  // side by side each pass sweeps over the work buffers of the whole batch
  // (128 lines of 64 to 2048 values take 2 to 5 times less time so). Lines
  // of a short length with a kernel of its own, transformed in place, take
  // that kernel (of contiguous or of strided lines), which reads and writes
  // each where it is and needs no work buffers, whatever the plan's passes
  // or convolution.
  const bool single_rows = rows && n > static_cast<std::size_t>(Two_Pass_Max) && !plan.conv_forward &&
                           !plan.split_prime;
  const bool few = count > 1 && (count < (rows ? Few_Rows : Few_Columns) || single_rows);
  if (few && in == out && Kernel_Lines_In_Place(plan, block, scale)) return;
  // Otherwise their passes run along the values of each line, as for a
  // single line. A line read and written by its first and last passes
  // (Execute_Line) is copied to a line of its own where it is strided or is
  // to go elsewhere: the work buffers, of two lines at least, hold that line
  // and the four buffers of the passes. A line with a kernel of its own is
  // copied so too, for its kernel. The transforms of a convolution run
  // along each line too: side by side, so few would leave most lanes of
  // the vectors empty.
  if (few && (plan.conv_forward || passes >= 2)) {
    const Short_Line_Kernel kernel = Short_Kernel(n, plan.sign);
    if (!plan.conv_forward && (kernel || Fixed_Radices(plan))) {
      float* const r0 = w.re.data();
      float* const r1 = w.im.data();
      const auto line = [&](Complex* l) {
        if (kernel) {
          kernel(l, scale);
        } else {
          Execute_Line(plan, l, scale, r0, r0 + n, r1, r1 + n);
        }
      };
      auto* const copy = reinterpret_cast<Complex*>(w.wim.data());
      for (std::size_t b = 0; b < count; ++b) {
        if (rows && in == out) {
          line(out + b * n);
          continue;
        }
        const std::size_t at = rows ? b * n : b, step = rows ? 1 : stride;
        Copy_Values(in + at, step, copy, 1, n);
        line(copy);
        Copy_Values(copy, 1, out + at, step, n);
      }
      return;
    }
    for (std::size_t b = 0; b < count; ++b) {
      const std::size_t at = rows ? b * n : b;
      Transform_Lines(plan, in + at, out + at, stride, 1, rows, scale, w, prefetch, fetch_for_writing);
    }
    return;
  }
  if (!plan.conv_forward && passes >= 2 && count >= Lanes &&
      Fusable_Passes(block, plan.radices.front(), plan.radices.back())) {
    Line_Block to = block;
    to.data = out;
    Fused_Lines(plan, block, to, scale, w, prefetch);
    return;
  }
  if (rows) {
    Load_Rows(in, n, count, scale, w);
  } else {
    Load_Columns(in, n, stride, count, scale, w, prefetch);
  }
  Execute(plan, w, count);
  if (rows) {
    Store_Rows(out, n, count, w);
  } else {
    Store_Columns(out, n, stride, count, w);
  }
}

// Lines gathered per transform. Along a strided dimension each row of a
// batch of 32 is a run of 256 bytes, which the memory system streams better
// than shorter ones, in particular for strides of many pages; and each
// vector of rotation factors serves eight vectors of data. Arrays too large
// for the caches are read in runs of 64 lines (512 bytes), which pays for
// the larger work buffers. Long lines are taken fewer at a time, so that the
// four work buffers stay within about 512 KB (a level-2 cache), but at least
// four (one vector) along a strided dimension.
constexpr std::size_t Lines_Per_Batch = 32;
constexpr std::size_t Lines_Per_Batch_Uncached = 64;
constexpr std::size_t Uncached_Values = std::size_t{1} << 20;  // 8 MB
constexpr std::size_t Work_Budget = std::size_t{1} << 15;  // complex values, in each pair of buffers

std::size_t Batch_Size(std::size_t n, std::size_t lines, std::size_t at_least, std::size_t array_values = 0) {
  const std::size_t most = array_values >= Uncached_Values ? Lines_Per_Batch_Uncached : Lines_Per_Batch;
  const std::size_t fit = std::max(at_least, std::min(most, Work_Budget / n));
  return std::min(fit, lines);
}

// Values a thread should have to transform for a parallel region to pay.
constexpr std::size_t Values_Per_Thread = std::size_t{1} << 15;
// The same for the halves of a long line split in two, which take each
// value through several passes in cache on either side of a transposition:
// there smaller shares pay.
constexpr std::size_t Long_Line_Values_Per_Thread = std::size_t{1} << 13;
// The same for the lines and planes of arrays of several dimensions.
constexpr std::size_t Grid_Values_Per_Thread = std::size_t{1} << 12;

// The number of threads for `tasks` tasks on `values` values in all, each
// thread to have `per_thread` of them at least: one inside a parallel region
// or for small data.
int Thread_Count(std::size_t tasks, std::size_t values, std::size_t per_thread) {
  if (tasks < 2 || omp_in_parallel()) return 1;
  const std::size_t wanted =
      std::min({static_cast<std::size_t>(omp_get_max_threads()), tasks, values / per_thread});
  return static_cast<int>(std::max<std::size_t>(wanted, 1));
}

// Runs task(w, i) for i < tasks, on several threads when there are `values`
// enough (`least_values` a thread at least), each with its own work storage
// w: the caller's on the calling thread, on the others storage the calling
// thread keeps for them. All of it
// is prepared by prepare(w) on the calling thread before any task runs, so a
// failed allocation throws with the data untouched; the tasks themselves
// allocate nothing. Which thread runs a task does not change its result.
// The parallel region always has the whole team of omp_get_max_threads()
// threads, of which only the first `threads` take tasks: a region of fewer
// threads than the one before would end the others (the OpenMP runtime
// keeps no more threads than the last region had), and the next larger
// region would have to start them anew, which takes far longer than the
// tasks of a small transform.
template <class Prepare, class Task>
void Run_Tasks(std::size_t tasks, std::size_t values, Work& work, const Prepare& prepare, const Task& task,
               std::size_t least_values = Values_Per_Thread) {
  const int threads = Thread_Count(tasks, values, least_values);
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
  // Three quarters of the tasks are dealt out in equal runs of consecutive
  // ones, which keeps each thread on its own part of the data; the rest go
  // to whichever thread is free first, so that a thread slowed down (by
  // other programs on its processor) does not hold up the others. (The
  // runtime may give the region fewer threads than asked for: the runs are
  // those of the threads it has.)
  std::atomic<std::size_t> next{0};
#pragma omp parallel num_threads(omp_get_max_threads())
  {
    const int t = omp_get_thread_num(), working = std::min(threads, omp_get_num_threads());
    if (t < working) {
      Work& w = t == 0 ? work : others[t - 1];
      const std::size_t per_thread = tasks * 3 / 4 / static_cast<std::size_t>(working);
      const std::size_t first = per_thread * static_cast<std::size_t>(t);
      const std::size_t dealt = per_thread * static_cast<std::size_t>(working);
      for (std::size_t i = first; i < first + per_thread; ++i) task(w, i);
      for (std::size_t i = dealt + next.fetch_add(1, std::memory_order_relaxed); i < tasks;
           i = dealt + next.fetch_add(1, std::memory_order_relaxed))
        task(w, i);
    }
  }
  for (Work& w : team) w.Trim();
}

bool Convolve_Strided(const Plan& plan, const Complex* in, Complex* out, std::size_t blocks, std::size_t span,
                      std::size_t stride, float scale, Work& work);

// The lines of a chunk of Transform_Strided.
std::size_t Strided_Chunk(const Plan& plan, std::size_t stride, std::size_t values, std::size_t most) {
  return std::min(most, Batch_Size(plan.work_n, stride, Lanes, values));
}

// The `columns` side-by-side lines of rows `pitch` values apart from `data`
// on, taken in chunks of `width` lines, a task each. Where the chunks are
// of Placed_Chunk lines at least and the rows start on like places of their
// cache lines, the chunks' edges are put on the edges of the lines: the
// first chunk takes the columns before the first edge as well. Else two
// tasks would write parts of the same cache line, which on several threads
// passes it from one processor's cache to the other's again and again.
// (Narrower chunks are not: with the columns before the first edge, they
// would need work buffers up to three times as large.) The few columns left
// after the last whole chunk go to it, as chunks of fewer than Few_Columns
// would be transformed one line at a time. The batched passes compute
// every line of a chunk alike wherever it lies in it (Run_Side_By_Side), so
// the results do not depend on where the edges fall, nor so on where the
// array lies or on how wide the chunks are. Chunks narrower than
// Few_Columns are all transformed a line at a time, and cut as they come.
struct Column_Chunks {
  static constexpr std::size_t Placed_Chunk = 16;
  std::size_t columns, width, lead = 0, count;
  Column_Chunks(const Complex* data, std::size_t pitch, std::size_t columns, std::size_t width)
      : columns(columns), width(width) {
    if (width < Few_Columns) {
      count = (columns + width - 1) / width;
      return;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    if (width >= Placed_Chunk && pitch % Line_Values == 0 && at % sizeof(Complex) == 0)
      lead = (Line_Values - at / sizeof(Complex) % Line_Values) % Line_Values;
    if (columns < lead + width) {
      lead = 0;
      count = 1;
      return;
    }
    const std::size_t rest = columns - lead;
    count = rest / width + (rest % width >= Few_Columns ? 1 : 0);
  }
  std::size_t Begin(std::size_t i) const { return i == 0 ? 0 : lead + i * width; }
  std::size_t End(std::size_t i) const { return i + 1 == count ? columns : lead + (i + 1) * width; }
  // The most columns a chunk can have, of chunks `width` wide.
  static constexpr std::size_t Most(std::size_t width) {
    if (width < Few_Columns) return width;
    return width + (width >= Placed_Chunk ? Line_Values - 1 : 0) + Few_Columns - 1;
  }
};

// Values a task takes at least where its share would be several blocks or
// planes of a few values each, so that its time goes to the transforms
// rather than to taking it.
constexpr std::size_t Task_Values = 1024;

// Transforms every line of `blocks` blocks of n x stride values, block o
// from o * span on, element j of its line b at in[o span + b + j stride]; the
// results go to the same places of `out` (which may be `in`); every value is
// multiplied by `scale` as it is read. The lines are taken in chunks, each
// row of a chunk contiguous in memory, of `most` lines at most but for
// those Column_Chunks adds; a thread takes `least_values` values at least.

void Transform_Strided(const Plan& plan, const Complex* in, Complex* out, std::size_t blocks, std::size_t span,
                       std::size_t stride, float scale, Work& work, std::size_t most = Lines_Per_Batch_Uncached,
                       std::size_t least_values = Values_Per_Thread, std::size_t columns = 0) {
  // Only the first `columns` lines of each block where they are given (the others are
  // left as they are); the blocks may then lie closer than n x stride values apart.
  const std::size_t lines = columns == 0 ? stride : columns;
  if (lines == stride && Convolve_Strided(plan, in, out, blocks, span, stride, scale, work)) return;
  const std::size_t extent = (blocks - 1) * span + static_cast<std::size_t>(plan.n) * stride,
                    values = blocks * lines * static_cast<std::size_t>(plan.n);
  const bool uncached = extent >= Uncached_Values;
  const std::size_t chunk = Strided_Chunk(plan, lines, values, most);
  // The edges of the chunks are those of the first block's rows in every
  // block where the blocks lie a whole number of cache lines apart.
  const Column_Chunks chunks(out, blocks == 1 || span % Line_Values == 0 ? stride : 1, lines, chunk);
  const std::size_t per_block = chunks.count;
  // Blocks of a single chunk of few values go several to a task.
  const std::size_t per_task = per_block == 1 ? std::max<std::size_t>(1, Task_Values / (lines * static_cast<std::size_t>(plan.n))) : 1;
  const std::size_t groups = (blocks + per_task - 1) / per_task;
  const std::size_t most_lines = std::min(lines, Column_Chunks::Most(chunk));
  Run_Tasks(
      groups * per_block, values, work,
      [&](Work& w) { w.Reserve(plan.work_n * most_lines, plan.max_factor); },
      [&](Work& w, std::size_t t) {
        const std::size_t g = t / per_block, b0 = chunks.Begin(t % per_block), c = chunks.End(t % per_block) - b0;
        // On several threads, the rows of a chunk were written by others (for
        // the dimension before, or the other half of a long line).
        const bool shared = omp_in_parallel() != 0;
        for (std::size_t o = g * per_task; o < std::min(blocks, (g + 1) * per_task); ++o)
          Transform_Lines(plan, in + o * span + b0, out + o * span + b0, stride, c, false, scale, w, uncached,
                          shared);
      },
      least_values);
}

constexpr std::size_t Long_Rows_Uncached = 8;

// Chunks of the lines of a dimension of a grid: at least this many where
// they can be had with chunks of Min_Strided_Chunk lines (along a strided
// dimension a cache line of each row).
constexpr std::size_t Min_Strided_Tasks = 8, Min_Strided_Chunk = 8;

// The lines of a chunk, `chunk` as batched, narrower where `lines` lines
// would give fewer than Min_Strided_Tasks chunks.
std::size_t Few_Tasks_Chunk(std::size_t chunk, std::size_t lines) {
  if ((lines + chunk - 1) / chunk >= Min_Strided_Tasks) return chunk;
  const std::size_t narrow = lines / Min_Strided_Tasks / Min_Strided_Chunk * Min_Strided_Chunk;
  return std::min(chunk, std::max(Min_Strided_Chunk, narrow));
}

// Splits n into n1 n2 with n1 the product of some of its factors, as close
// to sqrt(n) from below as a greedy choice gets; n1 = 1 when none fits.
std::size_t Split_Length(const Plan& plan) { return Split_Length(plan.n, plan.factors); }

std::size_t Split_Length(int32_t length, std::vector<int32_t> f) {
  const auto n = static_cast<std::size_t>(length);
  std::sort(f.begin(), f.end(), std::greater<>());
  std::size_t n1 = 1;
  for (const int32_t p : f)
    if (n1 * static_cast<std::size_t>(p) * n1 * static_cast<std::size_t>(p) <= n) n1 *= static_cast<std::size_t>(p);
  return n1;
}

// Rotation factors w_n^(j1 k2) of the four-step transform of n = n1 n2
// values (j1 < n1, k2 < n2), kept per thread: all of them interleaved at
// k2 + n2 j1, or those of Four_Step_Rotations, or both. The table used
// longest ago is dropped for a new one, so that the tables of the last
// calls stay where they are (the entries move within the cache, their
// values do not).
struct Four_Step_Table {
  std::size_t n, n1;
  int sign;
  std::vector<Complex> w;
  std::vector<float> rotations;
};

Four_Step_Table& Four_Step_Entry(std::size_t n, std::size_t n1, int sign) {
  thread_local std::vector<Four_Step_Table> cache;
  for (auto e = cache.begin(); e != cache.end(); ++e)
    if (e->n == n && e->n1 == n1 && e->sign == sign) {
      std::rotate(e, e + 1, cache.end());
      return cache.back();
    }
  if (cache.size() >= 4) cache.erase(cache.begin());
  cache.push_back({n, n1, sign, {}, {}});
  return cache.back();
}

// The angle of w_n^(j1 k2), in double precision.
double Four_Step_Angle(const Four_Step_Table& e, std::size_t j1, std::size_t k2) {
  return e.sign * Two_Pi * static_cast<double>((j1 * k2) % e.n) / static_cast<double>(e.n);
}

// The interleaved factors, at k2 + n2 j1.
const std::vector<Complex>& Four_Step_Twiddles(std::size_t n, std::size_t n1, int sign) {
  Four_Step_Table& e = Four_Step_Entry(n, n1, sign);
  if (e.w.empty()) {
    std::vector<Complex> w(n);
    const std::size_t n2 = n / n1;
    for (std::size_t j1 = 0; j1 < n1; ++j1)
      for (std::size_t k2 = 0; k2 < n2; ++k2) {
        const double a = Four_Step_Angle(e, j1, k2);
        w[k2 + n2 * j1] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
      }
    e.w = std::move(w);
  }
  return e.w;
}

// The factors f(r, j1) a fused last pass of radix p = n2 / L takes for the
// rotation (Line_Block): w_n^(j1 l), l < L, in its first L rows, and
// w_n^(j1 L q), q < p, in the next p, the real parts of each row of n1
// factors and then (L + p rows further on) the imaginary ones. A transform
// takes L + p rows of them in place of n2.
const float* Four_Step_Rotations(std::size_t n, std::size_t n1, int sign, std::size_t L) {
  Four_Step_Table& e = Four_Step_Entry(n, n1, sign);
  if (e.rotations.empty()) {
    const std::size_t rows = L + n / n1 / L;
    std::vector<float> f(2 * rows * n1);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t k2 = r < L ? r : L * (r - L);
      for (std::size_t j1 = 0; j1 < n1; ++j1) {
        const double a = Four_Step_Angle(e, j1, k2);
        f[r * n1 + j1] = static_cast<float>(std::cos(a));
        f[(rows + r) * n1 + j1] = static_cast<float>(std::sin(a));
      }
    }
    e.rotations = std::move(f);
  }
  return e.rotations.data();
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

// Transforms the `count` lines of length plan.n at src + b, element j at
// src[j stride + b], every value times `scale`, into the split work buffers
// (element k of line b at k count + b), the first pass reading the lines
// where it can be fused with that copy.
void Gather_Columns(const Plan& plan, const Complex* src, std::size_t stride, std::size_t count, float scale,
                    Work& w, bool prefetch) {
  const Line_Block block{const_cast<Complex*>(src), static_cast<std::size_t>(plan.n), stride, count, false,
                         omp_in_parallel() != 0};
  const int first = plan.radices.empty() ? 0 : plan.radices.front();
  if (plan.conv_forward || plan.radices.size() < 2 || !Fusable_Passes(block, first, first)) {
    Load_Columns(src, block.n, stride, count, scale, w, prefetch);
    Execute(plan, w, count);
    return;
  }
  const bool wide = Wide_Passes();
  (wide ? Gather_First_Pass_Avx2 : Gather_First_Pass)(first, block, scale, static_cast<float>(plan.sign),
                                                      w.re.data(), w.im.data(), prefetch);
  Execute(plan, w, count, 1);
}

// The columns of either half of a long line split in two, transformed
// along `length` values each, are taken in chunks of at most this many
// (Column_Chunks adds a few): 32 chunks at least, for the threads to share
// evenly, but 24 columns (rows of three cache lines) at least: rows of one
// line take longer to fetch along long strides, on one thread, and in
// chunks of 16 the inputs of each butterfly of the batched passes over a
// power-of-two length lie a multiple of 4 KB apart in the work buffers, in
// the same sets of the level-1 cache (and alike to the processor's check of
// loads against pending stores): chunks of 24 take a third less time on
// lines of 2^16.
// Transforms of a multiple of 512 values meet the same in chunks of 24 or
// 32 (the quarter of 512 rows of 96 bytes is 12 KB): there chunks of 28
// are taken, their last four columns in vectors of four, which takes 10 to
// 30% less time on lines of 2^17 to 2^20.
std::size_t Half_Chunk(std::size_t columns, std::size_t length) {
  constexpr std::size_t Least = 24, Round = 16, Chunks = 32, Off_Pages = 28;
  if (length % 512 == 0) return Off_Pages;
  return std::max(Least, columns / Chunks / Round * Round);
}

// The columns of a chunk of the m2 columns of m1 values of Convolve_Split,
// as Transform_Long_Line has them for its second half.
std::size_t Convolution_Chunk(std::size_t m1, std::size_t m2) {
  return std::min(Half_Chunk(m2, m1), Batch_Size(m1, m2, Lanes, m1 * m2));
}

// A long contiguous line of length n = n1 n2 as a n1 x n2 array (j1 fastest):
// transforms of length n2 across it, rotation by w_n^(j1 k2), transforms of
// length n1 along it, the result X(k2 + n2 k1) in natural order. The short
// transforms run batched, on data that stays in cache. Where the first and
// last passes of both lengths can be fused with their copies (`by_rows`),
// the first transforms write their rotated results to the same places of a
// work line, at j1 + n1 k2, and the second ones read its rows and write the
// line's columns in order. Else the first transforms write their results
// transposed, at k2 + n2 j1 of the work line, and the second ones run along
// its columns: lines of 2^18 values take up to a quarter longer so on one
// thread, the transposed rows being written a few values at a time, and the
// rotation reading n factors rather than (n2 / p + p) n1 for a last pass of
// radix p. Everything a line needs is had by Plan_Long_Line and
// Reserve_Long_Line first, so that lines can be transformed on several
// threads at once.
struct Long_Line {
  std::size_t n, n1, n2;
  std::shared_ptr<const Plan> p1, p2;  // of lengths n1 and n2
  bool by_rows;
  // The rotation factors, kept by the calling thread: those of Four_Step_Rotations where by_rows.
  const Complex* w = nullptr;
  const float* rotations = nullptr;
  std::size_t rotation_rows = 0;
  std::size_t chunk1, chunk2;  // lines per task of the transforms of lengths n1 and n2
};

// Whether a plan's first and last passes can be fused with the copies of a
// block of its lines (strided ones, or rows where `rows`).
bool Fused_Copies(const Plan& p, bool rows) {
  return !p.conv_forward && !p.split_prime && p.radices.size() >= 2 &&
         Fusable_Passes({nullptr, static_cast<std::size_t>(p.n), 1, 1, rows}, p.radices.front(), p.radices.back());
}

// A line of `plan` split at n1; by rows where that can be and `rows_allowed`.
Long_Line Plan_Long_Line(const Plan& plan, std::size_t n1, bool rows_allowed = true) {
  Long_Line l;
  l.n = static_cast<std::size_t>(plan.n);
  l.n1 = n1;
  l.n2 = l.n / n1;
  l.p1 = Get_Plan(static_cast<int32_t>(n1), plan.sign, Mixed_Radix_Factors);
  l.p2 = Get_Plan(static_cast<int32_t>(l.n2), plan.sign, Mixed_Radix_Factors);
  l.by_rows = rows_allowed && Fused_Copies(*l.p1, true) && Fused_Copies(*l.p2, false);
  if (l.by_rows) {
    const std::size_t L = l.n2 / static_cast<std::size_t>(l.p2->radices.back());
    l.rotations = Four_Step_Rotations(l.n, n1, plan.sign, L);
    l.rotation_rows = L + static_cast<std::size_t>(l.p2->radices.back());
  } else {
    l.w = Four_Step_Twiddles(l.n, n1, plan.sign).data();
  }
  l.chunk2 = std::min(Half_Chunk(n1, l.n2), Batch_Size(l.p2->work_n, n1, Lanes));
  l.chunk1 = Strided_Chunk(*l.p1, l.n2, l.n, Half_Chunk(l.n2, n1));
  return l;
}

// The work storage of Transform_Long_Line, for `lines` lines at once where
// they go by rows together (Long_Line_By_Rows).
void Reserve_Long_Line(const Long_Line& l, Work& v, std::size_t lines = 1) {
  if (v.line.size() < lines * l.n + Line_Values) v.line.resize(lines * l.n + Line_Values);
  v.Reserve(std::max(l.p2->work_n * Column_Chunks::Most(l.chunk2), l.p1->work_n * Column_Chunks::Most(l.chunk1)),
            std::max(l.p1->max_factor, l.p2->max_factor));
}

// The work line of Transform_Long_Line in `v`, on the same place of its
// cache lines as `line` is: the second half reads it in the chunks it writes
// the line in, whose edges are on the line's cache lines (Column_Chunks).
Complex* Long_Line_Work(Work& v, const Complex* line) {
  const auto at = [](const Complex* p) { return reinterpret_cast<std::uintptr_t>(p) / sizeof(Complex); };
  Complex* t = v.line.data();
  return t + (at(line) + Line_Values - at(t) % Line_Values) % Line_Values;
}

// The first half of Transform_Long_Line: the transforms of length n2 across
// the line, rotated and written transposed to t, at k2 + n2 j1.
void Long_Line_First_Half(const Long_Line& l, const Complex* line, Complex* t, float scale, Work& work) {
  const std::size_t n = l.n, n1 = l.n1, n2 = l.n2;
  const Column_Chunks chunks(line, n1, n1, l.chunk2);
  Run_Tasks(
      chunks.count, n, work,
      [&](Work& v) { v.Reserve(l.p2->work_n * Column_Chunks::Most(l.chunk2), l.p2->max_factor); },
      [&](Work& v, std::size_t i) {
        const std::size_t b0 = chunks.Begin(i), c = chunks.End(i) - b0;
        Gather_Columns(*l.p2, line + b0, n1, c, scale, v, n >= Uncached_Values);
        Store_Rotated_Transposed(v.re.data(), v.im.data(), n2, c, l.w + n2 * b0, t + n2 * b0);
      },
      Long_Line_Values_Per_Thread);
}

// Transform_Long_Line where by_rows, of `lines` lines n values apart at
// once (n a whole number of cache lines where there are several): the
// transforms of length n2 across each line, rotated and written to the same
// places of its work line t + o n, at j1 + n1 k2; then those of length n1
// along the rows of t, written to the columns of the line, X(k2 + n2 k1).
// Each task fuses the first and last passes with the copies, the latter's
// rotation with its last pass. The tasks of all the lines are shared out
// together, in two parallel regions.
void Long_Line_By_Rows(const Long_Line& l, Complex* data, Complex* t, std::size_t lines, float scale, Work& work) {
  const std::size_t n = l.n, n1 = l.n1, n2 = l.n2;
  const bool prefetch = n >= Uncached_Values;
  // The lines of `chunks` (`width` wide) of each line o by p, chunk i read
  // from blocks(o n, b, c).first and written to blocks(o n, b, c).second (c
  // lines from b on).
  const auto transform = [&](const Plan& p, const Column_Chunks& chunks, std::size_t width, float s,
                             const auto& blocks) {
    Run_Tasks(
        lines * chunks.count, lines * n, work,
        [&](Work& v) { v.Reserve(p.work_n * Column_Chunks::Most(width), p.max_factor); },
        [&](Work& v, std::size_t i) {
          const std::size_t o = i / chunks.count, b = chunks.Begin(i % chunks.count);
          const auto [in, out] = blocks(o * n, b, chunks.End(i % chunks.count) - b, omp_in_parallel() != 0);
          Fused_Lines(p, in, out, s, v, prefetch);
        },
        Long_Line_Values_Per_Thread);
  };
  transform(*l.p2, Column_Chunks(data, n1, n1, l.chunk2), l.chunk2, scale,
            [&](std::size_t at, std::size_t b0, std::size_t c, bool shared) {
              return std::pair<Line_Block, Line_Block>{
                  {data + at + b0, n2, n1, c, false, shared},
                  {t + at + b0, n2, n1, c, false, shared, l.rotations + b0, n1, l.rotation_rows}};
            });
  // The rows of t in chunks whose columns of the line start on its cache lines.
  transform(*l.p1, Column_Chunks(data, n2, n2, l.chunk1), l.chunk1, 1.0f,
            [&](std::size_t at, std::size_t r0, std::size_t c, bool shared) {
              return std::pair<Line_Block, Line_Block>{{t + at + r0 * n1, n1, 1, c, true},
                                                       {data + at + r0, n1, n2, c, false, shared}};
            });
}

// All work storage is had before the line is touched: a failed allocation leaves it as it was.
void Transform_Long_Line(const Long_Line& l, Complex* line, float scale, Work& work) {
  Reserve_Long_Line(l, work);
  Complex* t = Long_Line_Work(work, line);
  if (l.by_rows) return Long_Line_By_Rows(l, line, t, 1, scale, work);
  Long_Line_First_Half(l, line, t, scale, work);
  Transform_Strided(*l.p1, t, line, 1, l.n, l.n2, 1.0f, work, l.chunk1, Long_Line_Values_Per_Thread);
}

// Lines split in two that go by rows together, at most this many values of
// them: their work lines take as much again.
constexpr std::size_t Lines_By_Rows_Values = std::size_t{1} << 20;

// The `blocks` long lines of n values each from data on: where one line
// alone would not give every thread a share of Long_Line_Values_Per_Thread,
// the lines are shared out among the threads, a line a task; else, where
// they go by rows and lie on like places of their cache lines, a few at a
// time, the tasks of each few shared out together (four lines of 65536
// values on 6 threads take a quarter to a third less time so: each line's
// steps are short for the threads they are shared among, and four times
// as many wait for the slowest thread); else each line is shared out in
// turn.
void Transform_Long_Lines(const Plan& plan, std::size_t n1, Complex* data, std::size_t blocks, float scale,
                          Work& work) {
  const Long_Line l = Plan_Long_Line(plan, n1);
  const auto threads = static_cast<std::size_t>(omp_get_max_threads());
  if (blocks >= 2 && l.n < threads * Long_Line_Values_Per_Thread) {
    Run_Tasks(
        blocks, blocks * l.n, work, [&](Work& v) { Reserve_Long_Line(l, v); },
        [&](Work& v, std::size_t o) { Transform_Long_Line(l, data + o * l.n, scale, v); },
        Long_Line_Values_Per_Thread);
    return;
  }
  if (blocks >= 2 && l.by_rows && l.n % Line_Values == 0) {
    const std::size_t group = std::clamp<std::size_t>(Lines_By_Rows_Values / l.n, 1, blocks);
    Reserve_Long_Line(l, work, group);
    Complex* t = Long_Line_Work(work, data);
    for (std::size_t o = 0; o < blocks; o += group)
      Long_Line_By_Rows(l, data + o * l.n, t, std::min(group, blocks - o), scale, work);
    return;
  }
  for (std::size_t o = 0; o < blocks; ++o) Transform_Long_Line(l, data + o * l.n, scale, work);
}

// Values of an element-wise product along a long line in a task of
// Multiply_Along: a cache's worth, which pays for a thread of its own.
constexpr std::size_t Product_Chunk = std::size_t{1} << 14;

// c[k] times f(k) for first <= k < end, in chunks shared out among the threads.
template <class Factor>
void Multiply_Along(Complex* c, std::size_t first, std::size_t end, Work& work, const Factor& f) {
  Run_Tasks(
      (end - first + Product_Chunk - 1) / Product_Chunk, end - first, work, [](Work&) {},
      [&](Work&, std::size_t i) {
        const std::size_t k0 = first + i * Product_Chunk, k1 = std::min(end, k0 + Product_Chunk);
        for (std::size_t k = k0; k < k1; ++k) c[k] = Multiply(c[k], f(k));
      });
}

// The cyclic convolution of the m = m1 m2 values c with the kernel of
// `plan`, in place, its two transforms split in two as in
// Transform_Long_Line, the forward one as m1 x m2 and the inverse one as
// m2 x m1: then the second half of the forward transform and the first
// half of the inverse one run along the same columns, of m1 values m2 apart,
// and go together with the product between, each chunk of columns in the
// work buffers (the forward transforms of length m1, the products with the
// kernel, the inverse transforms of length m1, rotated and written
// transposed to c). That takes three sweeps over the line instead of five.
// The forward transform's first half writes into the work line, and the
// inverse transform's second half runs along c in place. Returns the sum of
// the values c (the forward transform's first value).
Complex Convolve_Split(const Plan& plan, std::size_t m1, Complex* c, Work& work) {
  // (Its halves go with the product between, as the transposing split has them.)
  const Long_Line f = Plan_Long_Line(*plan.conv_forward, m1, false),
                  i = Plan_Long_Line(*plan.conv_inverse, f.n2, false);
  const std::size_t m = f.n, m2 = f.n2, chunk = Convolution_Chunk(m1, m2);
  Reserve_Long_Line(f, work);
  Complex* t = work.line.data();
  Long_Line_First_Half(f, c, t, 1.0f, work);
  const float* kr = plan.kernel_cols_re.data();
  const float* ki = plan.kernel_cols_im.data();
  const Plan& forward = *f.p1;
  const Plan& inverse = *i.p2;
  Complex sum;
  Run_Tasks(
      (m2 + chunk - 1) / chunk, m, work, [&](Work& v) { v.Reserve(forward.work_n * chunk, forward.max_factor); },
      [&](Work& v, std::size_t task) {
        const std::size_t b0 = task * chunk, w = std::min(chunk, m2 - b0);
        Gather_Columns(forward, t + b0, m2, w, 1.0f, v, m >= Uncached_Values);
        if (b0 == 0) sum = {v.re[0], v.im[0]};
        // Element k1 of column b, X(b0 + b + m2 k1), at k1 w + b, as the kernel's chunk has it.
        Multiply_Elements(v.re.data(), v.im.data(), m1 * w, 1, kr + b0 * m1, ki + b0 * m1);
        Execute(inverse, v, w);
        Store_Rotated_Transposed(v.re.data(), v.im.data(), m1, w, i.w + m1 * b0, c + m1 * b0);
      },
      Long_Line_Values_Per_Thread);
  Transform_Strided(*i.p1, c, c, 1, m, m1, 1.0f, work, Half_Chunk(m1, m2), Long_Line_Values_Per_Thread);
  return sum;
}

bool Transform_Single_Line(const Plan& plan, Complex* data, float scale, Work& work);

std::size_t Single_Line_Work(std::size_t m);

// The cyclic convolution of the m values c with the kernel of `plan`, in
// place, m at most Long_Convolution: the forward transform, the product with
// the kernel and the inverse transform, each on the interleaved line itself
// (Transform_Single_Line), in cache. Returns the sum of the values c (the
// transform's first value).
Complex Convolve_In_Cache(const Plan& plan, Complex* c, Work& work) {
  const auto m = static_cast<std::size_t>(plan.conv_forward->n);
  Transform_Single_Line(*plan.conv_forward, c, 1.0f, work);
  const Complex sum = c[0];
  const float* kr = plan.kernel_re.data();
  const float* ki = plan.kernel_im.data();
  for (std::size_t k = 0; k < m; ++k) c[k] = Multiply(c[k], {kr[k], ki[k]});
  Transform_Single_Line(*plan.conv_inverse, c, 1.0f, work);
  return sum;
}

// Whether the convolution of `plan` (Rader's or Bluestein's) is transformed
// as single lines by Convolve_In_Cache: its length is at most
// Long_Convolution and at least Single_Convolution_Min. Shorter ones run
// faster side by side in the work buffers, where several lines are to be
// transformed.
constexpr std::size_t Single_Convolution_Min = 1024;

bool Convolves_In_Cache(const Plan& plan) {
  if (!plan.conv_forward) return false;
  const auto m = static_cast<std::size_t>(plan.conv_forward->n);
  return m >= Single_Convolution_Min && m <= Long_Convolution;
}

// A line of a length with a large prime factor, element j at in[j stride],
// every value times `scale`, transformed by the convolution of
// Execute_Convolution (Rader's or the chirp one) on an interleaved copy, and
// written to out[k out_stride] (which may be `in`): in cache
// (Convolve_In_Cache) for a convolution of at most Long_Convolution values,
// else with its transforms of length m = m1 m2 split in two as in
// Transform_Long_Line. The line is written only at the end, so a failed
// allocation leaves it as it was.
void Convolve_Line(const Plan& plan, std::size_t m1, const Complex* in, std::size_t stride, Complex* out,
                   std::size_t out_stride, float scale, Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  const auto m = static_cast<std::size_t>(plan.conv_forward->n);
  const bool rader = !plan.rader_in.empty();
  if (work.conv.size() < m) work.conv.resize(m);
  Complex* c = work.conv.data();
  const Complex x0 = scale * in[0];
  if (rader) {
    for (std::size_t q = 0; q < m; ++q) c[q] = scale * in[plan.rader_in[q] * stride];
  } else {
    for (std::size_t j = 0; j < n; ++j) c[j] = Multiply(scale * in[j * stride], {plan.chirp_re[j], plan.chirp_im[j]});
    std::fill(c + n, c + m, Complex(0.0f, 0.0f));
  }
  const Complex sum = x0 + (m <= Long_Convolution ? Convolve_In_Cache(plan, c, work) : Convolve_Split(plan, m1, c, work));
  if (rader) {
    out[0] = sum;
    for (std::size_t r = 0; r < m; ++r) out[plan.rader_out[r] * out_stride] = c[r] + x0;
  } else {
    for (std::size_t j = 0; j < n; ++j) out[j * out_stride] = Multiply(c[j], {plan.chirp_re[j], plan.chirp_im[j]});
  }
}

// Has the storage that Convolve_Line takes for a plan whose convolution is
// in cache, so that it need not allocate once the data are being written.
void Reserve_Convolution(const Plan& plan, Work& v) {
  const auto m = static_cast<std::size_t>(plan.conv_forward->n);
  v.Reserve(Single_Line_Work(m), plan.max_factor);
  if (v.conv.size() < m) v.conv.resize(m);
}

// The same, written to out[k stride].
void Convolve_Line(const Plan& plan, std::size_t m1, const Complex* in, Complex* out, std::size_t stride, float scale,
                   Work& work) {
  Convolve_Line(plan, m1, in, stride, out, stride, scale, work);
}

// Lines of the prime factor of a split length transformed side by side in
// a task of Split_Long_Line: one alone (its passes vectorised along it)
// where fewer than Split_Min_Side_By_Side fit in the work budget, else as
// many as fit, up to Split_Lines_Per_Task (fewer would leave the vector
// registers part empty, more would leave threads idle). Of Split_Many_Lines
// lines and more, up to Split_Lines_Per_Task_Many go to a task: their rows
// of 512 bytes, read far apart along the line, come from memory faster
// than rows of 128 (4992 x 127 in 0.8 of the time), and there are tasks
// enough for the threads still.
constexpr std::size_t Split_Min_Side_By_Side = 8, Split_Lines_Per_Task = 16, Split_Lines_Per_Task_Many = 64,
                      Split_Many_Lines = 2048;
constexpr std::size_t Min_Task_Work = 4096;

// A long contiguous line of the plan `plan` of length n = n1 p split at its
// prime factor p, with the plans `prime` and `rest` of lengths p and n1: the
// n1 lines x(j1 + n1 j2) gathered, transformed and rotated into a work line,
// at k2 + p j1, then the transforms of length n1 along the work line's
// columns into the line. Where the prime's own line is short, the lines are
// transformed a few side by side in each task, the tasks shared out among
// the threads; a long one is transformed as a line of its own, itself in
// parallel. The line is written only at the end.
void Split_Long_Line(const Plan& plan, const Plan& prime, const Plan& rest, Complex* line, float scale,
                     Work& work) {
  const auto n = static_cast<std::size_t>(plan.n), n2 = static_cast<std::size_t>(prime.n);
  const std::size_t n1 = n / n2;
  if (work.split.size() < n) work.split.resize(n);
  Complex* t = work.split.data();
  if (prime.work_n > Long_Convolution) {
    for (std::size_t j1 = 0; j1 < n1; ++j1) {
      Complex* row = t + j1 * n2;
      for (std::size_t j2 = 0; j2 < n2; ++j2) row[j2] = scale * line[j1 + n1 * j2];
      Transform_Dimension(prime, row, n2, n2, work);
    }
    // The rotation factors are had after the transforms, whose own ones may
    // have pushed them out of the per-thread table.
    const Complex* w = Four_Step_Twiddles(n, n1, plan.sign).data();
    Multiply_Along(t, n2, n, work, [&](std::size_t k) { return w[k]; });
  } else {
    const bool single = Convolves_In_Cache(prime);
    const std::size_t fit = Work_Budget / prime.work_n;
    const std::size_t group =
        single || fit < Split_Min_Side_By_Side
            ? 1
            : std::min({n1, fit, n1 >= Split_Many_Lines ? Split_Lines_Per_Task_Many : Split_Lines_Per_Task});
    const std::size_t groups = (n1 + group - 1) / group;
    const Complex* w = Four_Step_Twiddles(n, n1, plan.sign).data();
    // The lines are first gathered into the rows of the work line in one
    // sweep over the line, which reads each cache line once (the tasks'
    // strided reads would each fetch all of them).
    if (group == 1)
      for (std::size_t j2 = 0; j2 < n2; ++j2)
        for (std::size_t j1 = 0; j1 < n1; ++j1) t[j1 * n2 + j2] = scale * line[j1 + n1 * j2];
    // A task of a convolution of Min_Task_Work values or more (two
    // transforms of that length and the products, some tens of
    // microseconds) pays for a thread of its own, as Values_Per_Thread
    // values of a plain transform do.
    const std::size_t least_values = prime.work_n * group >= Min_Task_Work ? 1 : Values_Per_Thread;
    const auto m = single ? static_cast<std::size_t>(prime.conv_forward->n) : 0;
    Run_Tasks(
        groups, n, work,
        [&](Work& v) {
          v.Reserve(std::max(prime.work_n * group, Single_Line_Work(m)), prime.max_factor);
          if (v.conv.size() < m) v.conv.resize(m);
        },
        [&](Work& v, std::size_t i) {
          const std::size_t j0 = i * group, c = std::min(group, n1 - j0);
          if (single) {
            Complex* row = t + n2 * j0;
            Convolve_Line(prime, 0, row, row, 1, 1.0f, v);
            for (std::size_t k2 = 0; k2 < n2; ++k2) row[k2] = Multiply(row[k2], w[n2 * j0 + k2]);
            return;
          }
          if (group == 1) {
            Load_Rows(t + n2 * j0, n2, 1, 1.0f, v);
            Execute(prime, v, c);
          } else {
            Gather_Columns(prime, line + j0, n1, c, scale, v, false);
          }
          Store_Rotated_Transposed(v.re.data(), v.im.data(), n2, c, w + n2 * j0, t + n2 * j0);
        },
        least_values);
  }
  Transform_Strided(rest, t, line, 1, n, n2, 1.0f, work);
}

// Whether a single line of a plan of Bluestein's convolution is split at
// its large prime factor p all the same, in Split_Long_Line: when its
// convolution, in cache but of Long_Convolution / 2 values or more, would
// take a thread alone, and two or three transforms of p, with short
// convolutions of their own, can run side by side on several. (Four or
// more are split by the plan itself where that pays. Two or three long
// convolutions of p take 0.7 of the time of the whole one on one thread,
// 2 x 35999, but twice its time on six, each of them shared out in turn.)
constexpr std::size_t Single_Line_Split_Min = Long_Convolution / 2;

bool Single_Line_Split_Pays(const Plan& plan, int32_t p) {
  return plan.conv_forward && plan.rader_in.empty() && plan.work_n >= Single_Line_Split_Min && p > 64 &&
         p < plan.n && plan.n / p < 4;
}

// The long contiguous lines of `blocks` lines of a plan without passes of its
// own: one made by Plan_Split by Split_Long_Line, as a single line of
// Bluestein's convolution where Single_Line_Split_Pays; any other by
// Convolve_Line where its convolution splits in two. So is a single line
// whose convolution (or its prime factor's) Convolves_In_Cache: its
// transforms run faster along the line than side by side. False (nothing
// done) for shorter lines and other plans.
bool Convolve_Long_Lines(const Plan& plan, Complex* data, std::size_t blocks, float scale, Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  if (plan.split_prime) {
    if (plan.work_n <= Long_Convolution && (blocks > 1 || !Convolves_In_Cache(*plan.split_prime))) return false;
    for (std::size_t o = 0; o < blocks; ++o)
      Split_Long_Line(plan, *plan.split_prime, *plan.split_rest, data + o * n, scale, work);
    return true;
  }
  if (!plan.conv_forward) return false;
  if (blocks == 1 && !plan.factors.empty()) {
    const int32_t p = *std::max_element(plan.factors.begin(), plan.factors.end());
    if (Single_Line_Split_Pays(plan, p)) {
      const auto prime = Get_Plan(p, plan.sign, Mixed_Radix_Factors);
      if (prime->work_n <= Long_Convolution) {
        const auto rest = Get_Plan(plan.n / p, plan.sign, Mixed_Radix_Factors);
        Split_Long_Line(plan, *prime, *rest, data, scale, work);
        return true;
      }
    }
  }
  if (blocks == 1 && Convolves_In_Cache(plan)) {
    Convolve_Line(plan, 0, data, data, 1, scale, work);
    return true;
  }
  if (plan.work_n <= Long_Convolution) return false;
  const std::size_t m1 = Split_Length(*plan.conv_forward);
  if (!Convolution_Splits(static_cast<std::size_t>(plan.conv_forward->n), m1)) return false;
  for (std::size_t o = 0; o < blocks; ++o) Convolve_Line(plan, m1, data + o * n, data + o * n, 1, scale, work);
  return true;
}

// Columns of a strided dimension convolved one by one in a task of
// Convolve_Strided: up to 8 (a cache line of each row, which the first
// column's reads fetch for the others), fewer where there are fewer than
// Convolution_Tasks columns, so that the threads have tasks enough to share
// evenly. (Each column is transformed on its own, so the results do not
// depend on the grouping.)
constexpr std::size_t Columns_Per_Task = 8, Convolution_Tasks = 32;

// Values of Work::columns, the rows of columns of Convolve_Columns_Apart:
// 8 MB, or a single block where that is more.
constexpr std::size_t Columns_Budget = std::size_t{1} << 20;
// Rows of the columns written back at once, each column's run read from
// its own line of Work::columns (a few cache lines of each).
constexpr std::size_t Rows_Per_Tile = 16;

// The columns of Convolve_Strided on several threads where a task takes
// fewer than a cache line of each row: tasks writing their columns into the
// rows directly would each take the rows' cache lines from the threads of
// the columns next to theirs, over and over. So each column is convolved
// into a line of its own of Work::columns (column b of block o at (o stride
// + b) n, a round of blocks at a time), and the rows are then written back
// by tasks of whole rows.
template <class Reserve>
void Convolve_Columns_Apart(const Plan& plan, const Complex* in, Complex* out, std::size_t blocks, std::size_t span,
                            std::size_t stride, float scale, Work& work, std::size_t chunk, const Reserve& reserve) {
  const auto n = static_cast<std::size_t>(plan.n), m = static_cast<std::size_t>(plan.conv_forward->n);
  const std::size_t block = n * stride, round = std::clamp<std::size_t>(Columns_Budget / block, 1, blocks);
  const std::size_t per_block = (stride + chunk - 1) / chunk;
  const std::size_t rows = std::max<std::size_t>(
      Rows_Per_Tile, (Grid_Values_Per_Thread / stride + Rows_Per_Tile - 1) / Rows_Per_Tile * Rows_Per_Tile);
  const std::size_t row_tasks = (n + rows - 1) / rows;
  if (work.columns.size() < round * block) work.columns.resize(round * block);
  Complex* const columns = work.columns.data();
  for (std::size_t o0 = 0; o0 < blocks; o0 += round) {
    const std::size_t k = std::min(round, blocks - o0);
    Run_Tasks(
        k * per_block, k * stride * m, work, reserve,
        [&](Work& v, std::size_t t) {
          const std::size_t o = t / per_block, b0 = (t % per_block) * chunk;
          for (std::size_t b = b0; b < std::min(b0 + chunk, stride); ++b)
            Convolve_Line(plan, 0, in + (o0 + o) * span + b, stride, columns + (o * stride + b) * n, 1, scale, v);
        },
        Min_Task_Work);
    Run_Tasks(
        k * row_tasks, k * block, work, [](Work&) {},
        [&](Work&, std::size_t t) {
          const std::size_t o = t / row_tasks, j0 = (t % row_tasks) * rows, j1 = std::min(n, j0 + rows);
          const Complex* from = columns + o * block;
          Complex* to = out + (o0 + o) * span;
          for (std::size_t jt = j0; jt < j1; jt += Rows_Per_Tile) {
            const std::size_t je = std::min(j1, jt + Rows_Per_Tile);
            for (std::size_t b = 0; b < stride; ++b)
              for (std::size_t j = jt; j < je; ++j) to[j * stride + b] = from[b * n + j];
          }
        },
        Grid_Values_Per_Thread);
  }
}

// The lines along a strided dimension (as Transform_Strided has them) of a
// plan without passes of its own, where they are faster so than side by
// side in the work buffers: one whose convolution Convolves_In_Cache column
// by column, each along its own interleaved copy (Bluestein's convolution,
// whose lengths run slower side by side, and Rader's across fewer than 8
// columns, too few to fill the vector registers side by side); one made by
// Plan_Split whose prime's convolution does so (Bluestein's, or Rader's
// across fewer than 4 columns), or of which not even a vector of lines fits
// the work buffers, in three steps on each block: the
// prime's lines (n1 stride of them, element j2 of line b + j1 stride at
// b + (j1 + n1 j2) stride) as lines of a strided dimension into a work
// block, the rotation by w_n^(j1 k2) and transposition into a second one,
// at b + (k2 + p j1) stride, and the transforms of length n1 along its
// strided dimension, which write X(k2 + p k1) at b + (k2 + p k1) stride of
// the block. The data are written only by the last step. False (nothing
// done) for other plans.
bool Convolve_Strided(const Plan& plan, const Complex* in, Complex* out, std::size_t blocks, std::size_t span,
                      std::size_t stride, float scale, Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  if (Convolves_In_Cache(plan) && (plan.rader_in.empty() || stride < 2 * Lanes)) {
    const auto m = static_cast<std::size_t>(plan.conv_forward->n);
    const std::size_t chunk = std::clamp<std::size_t>(stride / Convolution_Tasks, 1, Columns_Per_Task);
    const std::size_t per_block = (stride + chunk - 1) / chunk;
    const auto reserve = [&](Work& v) { Reserve_Convolution(plan, v); };
    if (chunk == Columns_Per_Task || Thread_Count(blocks * per_block, blocks * stride * m, Min_Task_Work) < 2) {
      Run_Tasks(
          blocks * per_block, blocks * stride * m, work, reserve,
          [&](Work& v, std::size_t t) {
            const std::size_t b0 = (t % per_block) * chunk, at = (t / per_block) * span + b0;
            for (std::size_t b = 0; b < std::min(chunk, stride - b0); ++b)
              Convolve_Line(plan, 0, in + at + b, out + at + b, stride, scale, v);
          },
          Min_Task_Work);
      return true;
    }
    Convolve_Columns_Apart(plan, in, out, blocks, span, stride, scale, work, chunk, reserve);
    return true;
  }
  if (!plan.split_prime || (!plan.split_prime->rader_in.empty() && stride >= Lanes) ||
      (!Convolves_In_Cache(*plan.split_prime) && plan.work_n * Lanes <= Work_Budget))
    return false;
  const Plan& prime = *plan.split_prime;
  const auto n2 = static_cast<std::size_t>(prime.n);
  const std::size_t n1 = n / n2, block = n * stride;
  if (work.split.size() < block) work.split.resize(block);
  if (work.line.size() < block) work.line.resize(block);
  Complex* t = work.split.data();
  Complex* u = work.line.data();
  const Complex* w = Four_Step_Twiddles(n, n1, plan.sign).data();
  for (std::size_t o = 0; o < blocks; ++o) {
    Transform_Strided(prime, in + o * span, t, 1, block, n1 * stride, scale, work);
    Run_Tasks(n1, block, work, [](Work&) {}, [&](Work&, std::size_t j1) {
      for (std::size_t k2 = 0; k2 < n2; ++k2) {
        const Complex f = w[k2 + n2 * j1];
        const Complex* from = t + (j1 + n1 * k2) * stride;
        Complex* to = u + (k2 + n2 * j1) * stride;
        for (std::size_t b = 0; b < stride; ++b) to[b] = Multiply(from[b], f);
      }
    });
    Transform_Strided(*plan.split_rest, u, out + o * span, 1, block, n2 * stride, 1.0f, work);
  }
  return true;
}

// Transforms the contiguous line `line` of a plan whose passes all have a
// fixed radix, at least two of them: the first pass reads the line
// (interleaved, every value times `scale`) and the last one writes it, so
// that the line is not copied to and from split form on its own; between
// them the values pass through the split buffers r0 / i0 and r1 / i1 of n
// values each.
void Execute_Line(const Plan& plan, Complex* line, float scale, float* r0, float* i0, float* r1, float* i1) {
  const auto n = static_cast<std::size_t>(plan.n);
  const auto sign = static_cast<float>(plan.sign);
  const Fixed_Pass_Function fixed_pass = Fixed_Passes.load(std::memory_order_relaxed);
  float* const c = reinterpret_cast<float*>(line);
  const float* xr = nullptr;
  const float* xi = nullptr;
  const std::size_t last = plan.radices.size() - 1;
  std::size_t L = 1;
  for (std::size_t k = 0; k <= last; ++k) {
    const auto p = static_cast<std::size_t>(plan.radices[k]);
    Pass ps{L, n / (L * p), n, 1, xr, xi, r0, i0, plan.tw_re.data() + plan.tw_offset[k],
            plan.tw_im.data() + plan.tw_offset[k]};
    if (k == 0) {
      ps.xc = c;
      ps.xc_scale = scale;
    }
    if (k == last) ps.yc = c;
    fixed_pass(plan.radices[k], ps, sign);
    xr = r0;
    xi = i0;
    std::swap(r0, r1);
    std::swap(i0, i1);
    L *= p;
  }
}

// Transforms one contiguous line of a short length by its kernel; false
// (nothing done) for a length without one.
bool Transform_Short_Line(const Plan& plan, Complex* data, float scale) {
  const auto kernel = Short_Kernel(static_cast<std::size_t>(plan.n), plan.sign);
  if (!kernel) return false;
  kernel(data, scale);
  return true;
}

// Single contiguous lines up to this length, whose four work buffers fit in
// a level-2 cache of 512 KB, are transformed by Execute_Line, pass after pass
// over the whole line; longer ones are split in two. (Passes over lines
// four times as long take up to five times as long as the split.)
constexpr std::size_t Single_Line_Max = std::size_t{1} << 15;

// The passes over a power-of-two length read and write values 4 KB (or a
// multiple) apart; in buffers that start at the same place modulo 4 KB all
// of them would fall in the same sets of the level-1 cache (and look alike
// to the processor's check of loads against pending stores). So the k-th
// buffer is used from the point at k Stagger_Step bytes after the first
// buffer's start, modulo Stagger_Period; it must have Stagger_Period bytes
// to spare.
constexpr std::size_t Stagger_Period = 4096, Stagger_Step = 320;

float* Staggered(std::vector<float>& buffer, const float* first, std::size_t k) {
  const auto want = (reinterpret_cast<std::uintptr_t>(first) + k * Stagger_Step) % Stagger_Period;
  const auto at = reinterpret_cast<std::uintptr_t>(buffer.data()) % Stagger_Period;
  return buffer.data() + (want + Stagger_Period - at) % Stagger_Period / sizeof(float);
}

// Values of the work buffers a transform of a single line of m values by
// Transform_Single_Line takes: m and the spare room of their staggering.
std::size_t Single_Line_Work(std::size_t m) { return m + Stagger_Period / sizeof(float); }

// Transforms one contiguous line of a length whose passes all have a fixed
// radix, at least two of them, by Execute_Line on the work buffers; false
// (nothing done) for any other line.
bool Single_Line_Applies(const Plan& plan) {
  return !plan.conv_forward && plan.radices.size() >= 2 && static_cast<std::size_t>(plan.n) <= Single_Line_Max &&
         Fixed_Radices(plan);
}

// A line by Execute_Line on work buffers reserved for it (Single_Line_Work).
void Execute_Staggered(const Plan& plan, Complex* line, float scale, Work& work) {
  float* const r0 = work.re.data();
  Execute_Line(plan, line, scale, r0, Staggered(work.im, r0, 1), Staggered(work.wre, r0, 2),
               Staggered(work.wim, r0, 3));
}

bool Transform_Single_Line(const Plan& plan, Complex* data, float scale, Work& work) {
  if (!Single_Line_Applies(plan)) return false;
  work.Reserve(Single_Line_Work(static_cast<std::size_t>(plan.n)), plan.max_factor);
  Execute_Staggered(plan, data, scale, work);
  return true;
}

// Contiguous lines of 2048 values or more, a line a task: any number of
// them by the kernel of their length where it has one (16 to 64 lines of
// 4096 values take 0.7 of the time of their passes or of their halves so;
// 16 lines of 2048 on 6 threads 0.6 of the time of batches of 8), else
// longer ones than those of the batched passes, a few, each short enough
// for the passes of a single line, each as a single line, rather than each
// split in two (Transform_Long_Lines), whose steps over so few lines take
// longer. A line of 2048 values is work enough for a thread. False (nothing
// done) for others.
bool Single_Lines_Apart(const Plan& plan, Complex* data, std::size_t blocks, float scale, Work& work) {
  const auto n = static_cast<std::size_t>(plan.n);
  if (blocks < 2) return false;
  if (const Short_Line_Kernel kernel = n >= 2048 ? Short_Kernel(n, plan.sign) : nullptr) {
    Run_Tasks(
        blocks, n * blocks, work, [](Work&) {}, [&](Work&, std::size_t i) { kernel(data + i * n, scale); }, n);
    return true;
  }
  if (n <= 2048 || blocks >= Few_Rows || !Single_Line_Applies(plan)) return false;
  Run_Tasks(
      blocks, n * blocks, work, [&](Work& w) { w.Reserve(Single_Line_Work(n), plan.max_factor); },
      [&](Work& w, std::size_t i) { Execute_Staggered(plan, data + i * n, scale, w); }, n);
  return true;
}

// Contiguous lines of a length split at its prime factor by Plan_Split,
// too long for the work buffers side by side, at least one a thread: a line
// a task, each by Split_Long_Line on its thread alone, rather than each
// line shared out among the threads in turn, which leaves threads idle
// where the line has fewer transforms of its prime than there are threads
// (24594 x 6: six of 4099) and waits for them all at every step. The work
// storage of every thread is had first, the rotation factors of the split
// (kept per thread) in a region of their own, so that a failed allocation
// leaves the data as they were. (A line is transformed the same way on one
// thread as on several.) False (nothing done) for other lines.
bool Split_Lines_Apart(const Plan& plan, Complex* data, std::size_t blocks, float scale, Work& work) {
  if (!plan.split_prime || plan.work_n <= Long_Convolution || plan.split_prime->work_n > Long_Convolution ||
      blocks < 2 || blocks < static_cast<std::size_t>(omp_get_max_threads()) || omp_in_parallel())
    return false;
  const Plan& prime = *plan.split_prime;
  const Plan& rest = *plan.split_rest;
  const auto n = static_cast<std::size_t>(plan.n), n1 = static_cast<std::size_t>(rest.n);
  const std::size_t m = Convolves_In_Cache(prime) ? static_cast<std::size_t>(prime.conv_forward->n) : 0;
  std::atomic<bool> failed{false};
#pragma omp parallel num_threads(omp_get_max_threads())
  {
    try {
      Four_Step_Twiddles(n, n1, plan.sign);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  }
  if (failed) throw std::bad_alloc();
  Run_Tasks(
      blocks, blocks * n, work,
      [&](Work& v) {
        if (v.split.size() < n) v.split.resize(n);
        if (v.conv.size() < m) v.conv.resize(m);
        v.Reserve(std::max({Work_Budget, Single_Line_Work(m), rest.work_n * Lines_Per_Batch_Uncached}),
                  std::max(prime.max_factor, rest.max_factor));
      },
      [&](Work& v, std::size_t o) { Split_Long_Line(plan, prime, rest, data + o * n, scale, v); }, 1);
  return true;
}

// Contiguous lines of a plan whose convolution Convolves_In_Cache, each
// along its own interleaved copy, a line a task: those of Bluestein's
// convolution, whose lengths run slower side by side, and those of Rader's
// where fewer than 8 fit the work buffers side by side, too few to fill the
// vector registers. False (nothing done) for other plans.
bool Convolve_Rows(const Plan& plan, Complex* data, std::size_t blocks, float scale, Work& work) {
  if (blocks < 2 || !Convolves_In_Cache(plan) ||
      (!plan.rader_in.empty() && Batch_Size(plan.work_n, blocks, 1) >= 2 * Lanes))
    return false;
  const auto n = static_cast<std::size_t>(plan.n), m = static_cast<std::size_t>(plan.conv_forward->n);
  Run_Tasks(
      blocks, blocks * m, work, [&](Work& v) { Reserve_Convolution(plan, v); },
      [&](Work& v, std::size_t o) { Convolve_Line(plan, 0, data + o * n, data + o * n, 1, scale, v); },
      Min_Task_Work);
  return true;
}

}  // namespace

bool Transform_Short(int32_t n, int sign, Factoring, std::complex<float>* data, float scale) {
  if (n < 2) return false;
  const auto kernel = Short_Kernel(static_cast<std::size_t>(n), sign);
  if (!kernel) return false;
  kernel(data, scale);
  return true;
}

void Transform_Dimension(const Plan& plan, std::complex<float>* data, std::size_t ntot, std::size_t nspan,
                         Work& work, float scale) {
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t stride = nspan / n, blocks = ntot / nspan;
  if (stride == 1 && blocks == 1 &&
      (Transform_Short_Line(plan, data, scale) || Transform_Single_Line(plan, data, scale, work)))
    return;
  if (stride == 1 && Split_Lines_Apart(plan, data, blocks, scale, work)) return;
  if (stride == 1 && plan.work_n > 2048 && Convolve_Long_Lines(plan, data, blocks, scale, work)) return;
  if (stride == 1 && Single_Lines_Apart(plan, data, blocks, scale, work)) return;
  if (stride == 1 && n > 2048) {
    const std::size_t n1 = Split_Length(plan);
    if (n1 >= 16 && n / n1 >= 16) {
      Transform_Long_Lines(plan, n1, data, blocks, scale, work);
      return;
    }
  }
  if (stride == 1 && Convolve_Rows(plan, data, blocks, scale, work)) return;
  // A thread's share of values, fewer for a plan of a convolution, whose
  // work buffers hold work_n values a line.
  const std::size_t least_values = std::max<std::size_t>(1, Grid_Values_Per_Thread * n / plan.work_n);
  if (stride == 1) {
    // Lines of the first dimension are contiguous; short ones are transformed
    // several at a time, gathered so that the batch index varies fastest.
    // Lines of 1024 values and more of arrays too large for the caches go
    // Long_Rows_Uncached at a time, which keeps their work buffers in the
    // level-2 cache with room for the rows to come.
    const std::size_t most = ntot >= Uncached_Values && n >= 1024 ? Long_Rows_Uncached : Lines_Per_Batch_Uncached;
    const std::size_t group = Few_Tasks_Chunk(std::min(most, Batch_Size(plan.work_n, blocks, 1)), blocks),
                      groups = (blocks + group - 1) / group;
    Run_Tasks(
        groups, ntot, work, [&](Work& w) { w.Reserve(plan.work_n * group, plan.max_factor); },
        [&](Work& w, std::size_t i) {
          const std::size_t o0 = i * group, g = std::min(group, blocks - o0);
          Transform_Lines(plan, data + o0 * n, data + o0 * n, 1, g, true, scale, w, false);
        },
        least_values);
    return;
  }
  // Later dimensions: lines starting at consecutive positions are gathered
  // in chunks, narrower ones where there would be too few chunks to share
  // out among threads (long lines across few others), but only where the
  // dimension is shared out: on one thread, chunks of 8 columns take up to
  // two and a half times as long as chunks of 32 (32 or 256 columns of 256
  // values). The width of the chunks does not change the results
  // (Column_Chunks).
  const std::size_t chunk = Strided_Chunk(plan, stride, ntot, Lines_Per_Batch_Uncached);
  const bool shared = omp_get_max_threads() > 1 && !omp_in_parallel() && ntot >= 2 * least_values;
  const std::size_t most = shared && blocks * ((stride + chunk - 1) / chunk) < Min_Strided_Tasks
                               ? Few_Tasks_Chunk(chunk, blocks * stride)
                               : Lines_Per_Batch_Uncached;
  Transform_Strided(plan, data, data, blocks, nspan, stride, scale, work, most, least_values);
}

void Transform_Columns(const Plan& plan, std::complex<float>* data, std::size_t blocks, std::size_t span,
                       std::size_t stride, std::size_t columns, Work& work) {
  if (blocks == 0 || columns == 0) return;
  const auto n = static_cast<std::size_t>(plan.n);
  const std::size_t least_values = std::max<std::size_t>(1, Grid_Values_Per_Thread * n / plan.work_n);
  const std::size_t values = blocks * columns * n;
  const std::size_t chunk = Strided_Chunk(plan, columns, values, Lines_Per_Batch_Uncached);
  const bool shared = omp_get_max_threads() > 1 && !omp_in_parallel() && values >= 2 * least_values;
  const std::size_t most = shared && blocks * ((columns + chunk - 1) / chunk) < Min_Strided_Tasks
                               ? Few_Tasks_Chunk(chunk, blocks * columns)
                               : Lines_Per_Batch_Uncached;
  Transform_Strided(plan, data, data, blocks, span, stride, 1.0f, work, most, least_values, columns);
}

namespace {

// Planes of at most this many values (512 KB, a level-2 cache) are
// transformed along both of their dimensions at once.
constexpr std::size_t Plane_Values = std::size_t{1} << 16;
constexpr std::size_t Min_Planes = 8;

}  // namespace

bool Transform_Planes(const Plan& plan1, const Plan& plan2, std::complex<float>* data, std::size_t ntot, Work& work,
                      float scale) {
  const auto n1 = static_cast<std::size_t>(plan1.n), n2 = static_cast<std::size_t>(plan2.n);
  const std::size_t plane = n1 * n2;
  // Long rows take the four-step path of Transform_Dimension; a few planes
  // would leave threads idle. (The choice does not depend on the number of
  // threads, so that the results do not either.)
  if (n1 < 2 || n2 < 2 || n1 > 2048 || plane > Plane_Values || ntot % plane != 0 || ntot / plane < Min_Planes)
    return false;
  const std::size_t planes = ntot / plane, per_task = std::max<std::size_t>(1, Task_Values / plane);
  // Planes with a kernel of their own take it, which needs no work storage.
  if (const Short_Line_Kernel kernel = Plane_Kernel(n1, n2, plan1.sign)) {
    Run_Tasks(
        (planes + per_task - 1) / per_task, ntot, work, [](Work&) {},
        [&](Work&, std::size_t i) {
          for (std::size_t o = i * per_task; o < std::min(planes, (i + 1) * per_task); ++o)
            kernel(data + o * plane, scale);
        },
        Grid_Values_Per_Thread);
    return true;
  }
  const std::size_t group = Batch_Size(plan1.work_n, n2, 1), chunk = Batch_Size(plan2.work_n, n1, Lanes);
  Run_Tasks(
      (planes + per_task - 1) / per_task, ntot, work,
      [&](Work& w) {
        w.Reserve(std::max(plan1.work_n * group, plan2.work_n * chunk), std::max(plan1.max_factor, plan2.max_factor));
      },
      [&](Work& w, std::size_t i) {
        for (std::size_t o = i * per_task; o < std::min(planes, (i + 1) * per_task); ++o) {
          Complex* const g = data + o * plane;
          for (std::size_t r = 0; r < n2; r += group)
            Transform_Lines(plan1, g + r * n1, g + r * n1, 1, std::min(group, n2 - r), true, scale, w, false);
          for (std::size_t c = 0; c < n1; c += chunk)
            Transform_Lines(plan2, g + c, g + c, n1, std::min(chunk, n1 - c), false, 1.0f, w, false);
        }
      },
      Grid_Values_Per_Thread);
  return true;
}

namespace {

// The steps of the last small grid transformed on a thread, kept so that a
// grid transformed again (the common case) takes none of the set-up anew:
// the plans, which the steps share with the plan cache, and for each
// dimension its lines.
struct Small_Grid_Steps {
  struct Step {
    std::shared_ptr<const Plan> plan;
    std::size_t n, stride, span, blocks;
    bool registers;  // lines transformed whole in registers, else through the work buffers
    Short_Line_Kernel plane = nullptr;  // where set, the first two dimensions' planes of span values by it
  };
  std::array<int32_t, Small_Grid_Rank> dims{};
  std::array<std::size_t, Small_Grid_Rank> which{};
  std::size_t rank = 0, count = 0;
  int sign = 0;
  Factoring factoring = nullptr;
  bool applies = false;  // a length of 2 or more transformed, none by a convolution
  int32_t max_factor = 0;  // of the plans not in registers; 0 where all are
  std::array<Step, Small_Grid_Rank> steps;
  std::size_t used = 0;

  bool Same(std::span<const int32_t> d, std::span<const std::size_t> w, int s, Factoring f) const {
    if (sign != s || factoring != f || rank != d.size() || count != w.size()) return false;
    for (std::size_t i = 0; i < rank; ++i)
      if (dims[i] != d[i]) return false;
    for (std::size_t i = 0; i < count; ++i)
      if (which[i] != w[i]) return false;
    return true;
  }

  // Makes the steps of a grid of ntot values: the plans first, which may
  // throw with nothing changed but the steps of a grid to be made anew.
  void Make(std::size_t ntot, std::span<const int32_t> d, std::span<const std::size_t> w, int s, Factoring f) {
    rank = 0;  // no grid until the steps are made
    used = 0;
    applies = true;
    max_factor = 0;
    // The first two dimensions by the kernel of their planes where they have one.
    std::size_t first = 0;
    if (w.size() >= 2 && w[0] == 0 && w[1] == 1 && d[0] >= 2 && d[1] >= 2)
      if (const Short_Line_Kernel kernel =
              Plane_Kernel(static_cast<std::size_t>(d[0]), static_cast<std::size_t>(d[1]), s)) {
        const auto plane = static_cast<std::size_t>(d[0]) * static_cast<std::size_t>(d[1]);
        steps[used++] = {nullptr, plane, 1, plane, ntot / plane, true, kernel};
        first = 2;
      }
    for (const std::size_t k : w.subspan(first)) {
      if (d[k] < 2) continue;
      auto plan = Get_Plan(d[k], s, f);
      const bool registers = In_Registers(*plan);
      const auto n = static_cast<std::size_t>(d[k]);
      // (A single line not in registers is read and written by its first
      // and last passes, Transform_Single_Line, on buffers it staggers.)
      if (plan->conv_forward || plan->split_prime || (!registers && n == ntot)) applies = false;
      if (!registers) max_factor = std::max({max_factor, plan->max_factor, 1});
      std::size_t stride = 1;
      for (std::size_t j = 0; j < k; ++j) stride *= static_cast<std::size_t>(d[j]);
      steps[used++] = {std::move(plan), n, stride, stride * n, ntot / (stride * n), registers};
    }
    if (used == 0) applies = false;
    std::copy(d.begin(), d.end(), dims.begin());
    std::copy(w.begin(), w.end(), which.begin());
    count = w.size();
    sign = s;
    factoring = f;
    rank = d.size();
  }
};

}  // namespace

bool Transform_Small_Grid(std::complex<float>* data, std::size_t ntot, std::span<const int32_t> dims,
                          std::span<const std::size_t> which, int sign, float scale, Factoring factoring) {
  if (ntot > Small_Grid_Values || dims.size() > Small_Grid_Rank || which.size() > Small_Grid_Rank) return false;
  thread_local Small_Grid_Steps last;
  if (!last.Same(dims, which, sign, factoring)) last.Make(ntot, dims, which, sign, factoring);
  if (!last.applies) return false;
  // Lines not in registers go through the work buffers, which hold the
  // whole grid (taken before the data are touched).
  Work* work = nullptr;
  if (last.max_factor > 0) {
    work = &Thread_Work();
    work->Reserve(ntot, last.max_factor);
  }
  for (std::size_t i = 0; i < last.used; ++i) {
    const auto& st = last.steps[i];
    if (st.plane) {
      for (std::size_t o = 0; o < st.blocks; ++o) st.plane(data + o * st.span, scale);
      scale = 1.0f;
      continue;
    }
    // The lines from b on: all rows of the grid at once, or a block's columns.
    const auto lines = [&](Complex* b, std::size_t stride, std::size_t count, bool rows) {
      if (st.registers) {
        Register_Lines(*st.plan, {b, st.n, stride, count, rows}, b, scale);
      } else {
        Transform_Lines(*st.plan, b, b, stride, count, rows, scale, *work, false);
      }
    };
    if (st.stride == 1) {
      lines(data, 1, st.blocks, true);
    } else {
      for (std::size_t o = 0; o < st.blocks; ++o) lines(data + o * st.span, st.stride, st.stride, false);
    }
    scale = 1.0f;
  }
  if (work) work->Trim();
  return true;
}

}  // namespace orvl::fft_detail
