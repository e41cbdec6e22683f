// random_deviates_discrete.cpp
// Binomial probabilities, the elementary normal and Poisson deviates, the
// binomial (inversion from the mode; BTPE), negative binomial and Poisson
// deviates, von Mises angles and random permutations.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/numerics/random_deviates.hpp"
#include "library/numerics/random_deviates_internal.hpp"

namespace orvl {

using random_detail::Int_Part;
using random_detail::Uniform_Positive;

namespace {

constexpr float Two_Pi_sp = 6.2831855f;
constexpr float Sqrt_Two_Over_E = 0.8577639f;

// Box-Muller; the logarithm takes a draw above 0.
float Box_Muller() {
  const float u1 = Uniform_Positive();
  const float u2 = Random_Uniform();
  return std::sqrt(-2.0f * std::log(u1)) * std::cos(Two_Pi_sp * u2);
}

// Ratio of uniforms.
float Ratio_Of_Uniforms() {
  for (;;) {
    const float u = Uniform_Positive();
    const float b = (2.0f * Random_Uniform() - 1.0f) * Sqrt_Two_Over_E;
    if (-std::log(u) >= 0.25f * b * b / (u * u)) return b / u;
  }
}

// Saved set-ups; `set` tells a completed one (a call with `first` false
// before any set-up makes it from its arguments).
struct Mode_Search_Setup {
  bool set = false;
  int32_t n = 0, m = 0;
  double r0 = 0.0;
  double pp = 0.0;
};
thread_local Mode_Search_Setup Mode_Saved;

struct Btpe_Setup {
  bool set = false;
  int32_t n = 0, m = 0;
  float p = 0, r = 0, q = 0, np = 0, npq = 0, fm = 0, xm = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p1 = 0, p2 = 0,
        p3 = 0, p4 = 0, qn = 0, g = 0, rr = 0;
};
thread_local Btpe_Setup Btpe_Saved;

struct Von_Mises_Setup {
  int32_t nk = 0;
  float p[20] = {};
  float theta[21] = {};
};
thread_local Von_Mises_Setup Von_Mises_Saved;

// Stirling correction term of the final BTPE test.
float Stirling(float t) {
  const float t2 = t * t;
  return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / t2) / t2) / t2) / t2) / t / 166320.0f;
}

int32_t Btpe_Draw(const Btpe_Setup& st) {
  const float p = st.r, q = st.q;
  const auto n = static_cast<float>(st.n);
  const auto m = static_cast<float>(st.m);
  for (;;) {
    const float u = Random_Uniform() * st.p4;
    float v = Random_Uniform();
    int32_t ix;
    if (u <= st.p1) {  // triangular region
      return static_cast<int32_t>(st.xm - st.p1 * v + u);
    }
    if (u <= st.p2) {  // parallelograms
      const float x = st.xl + (u - st.p1) / st.c;
      v = v * st.c + 1.0f - std::abs(st.xm - x) / st.p1;
      if (v > 1.0f) continue;
      ix = static_cast<int32_t>(x);
    } else if (u <= st.p3) {  // left exponential tail
      if (v <= 0.0f) continue;
      const float xl = st.xl + std::log(v) / st.xll;
      if (xl < 0.0f) continue;
      ix = static_cast<int32_t>(xl);
      v = v * (u - st.p2) * st.xll;
    } else {  // right exponential tail
      if (v <= 0.0f) continue;
      const float xr = st.xr - std::log(v) / st.xlr;
      if (xr > n + 1.0f) continue;
      ix = static_cast<int32_t>(xr);
      if (ix > st.n) continue;
      v = v * (u - st.p3) * st.xlr;
    }
    const int32_t k = std::abs(ix - st.m);
    if (static_cast<float>(k) <= 20.0f || static_cast<float>(k) >= st.npq / 2.0f - 1.0f) {
      // Explicit evaluation of f(ix)/f(m) by the recurrence.
      const float s = p / q;
      const float a = s * (n + 1.0f);
      float f = 1.0f;
      if (st.m < ix) {
        for (int32_t i = st.m + 1; i <= ix; ++i) f *= a / static_cast<float>(i) - s;
      } else if (st.m > ix) {
        for (int32_t i = ix + 1; i <= st.m; ++i) f /= a / static_cast<float>(i) - s;
      }
      if (v <= f) return ix;
      continue;
    }
    // Squeeze with the normal bound, then the final test with Stirling's formula.
    const auto kf = static_cast<float>(k);
    const float amaxp = (kf / st.npq) * ((kf * (kf / 3.0f + 0.625f) + 0.16666667f) / st.npq + 0.5f);
    const float ynorm = -kf * kf / (2.0f * st.npq);
    const float alv = std::log(v);
    if (alv < ynorm - amaxp) return ix;
    if (alv > ynorm + amaxp) continue;
    const auto x = static_cast<float>(ix);
    const float x1 = x + 1.0f, f1 = m + 1.0f, z = n + 1.0f - m, w = n - x + 1.0f;
    // ln(f(ix)/f(m)) by Stirling's formula for m!, (n-m)!, ix! and (n-ix)!: the
    // corrections of the two factorials of the denominator are subtracted
    // (the all-plus form of the published test misses the exact ratio by about
    // 2/(12 ix) and accepts a slightly wrong distribution).
    const float bound = st.xm * std::log(f1 / x1) + (n - m + 0.5f) * std::log(z / w) +
                        (x - m) * std::log(w * p / (x1 * q)) + Stirling(f1) + Stirling(z) - Stirling(x1) -
                        Stirling(w);
    if (alv <= bound) return ix;
  }
}

int32_t Inversion_Draw(const Btpe_Setup& st) {
  for (;;) {
    float u = Random_Uniform();
    int32_t x = 0;
    float f = st.qn;
    bool restart = false;
    while (u >= f) {
      if (x > 110) {
        restart = true;
        break;
      }
      u -= f;
      ++x;
      f *= st.g / static_cast<float>(x) - st.rr;
    }
    if (!restart) return x;
  }
}

}  // namespace

namespace {

/// A Poisson count of mean mu >= 10 by Hoermann's transformed rejection with squeeze
/// (PTRS, 1993): exact, with about 1.15 pairs of uniforms per count.
int32_t Poisson_Transformed_Rejection(double mu) {
  const double smu = std::sqrt(mu), log_mu = std::log(mu);
  const double b = 0.931 + 2.53 * smu;
  const double a = -0.059 + 0.02483 * b;
  const double inv_alpha = 1.1239 + 1.1328 / (b - 3.4);
  const double vr = 0.9277 - 3.6224 / (b - 2.0);
  for (;;) {
    const double u = static_cast<double>(Random_Uniform()) - 0.5;
    const double v = Random_Uniform();
    const double us = 0.5 - std::fabs(u);
    if (!(us > 0.0)) continue;  // a uniform of exactly 0 or 1 maps to no count
    const double k = std::floor((2.0 * a / us + b) * u + mu + 0.43);
    if (us >= 0.07 && v <= vr) return Saturated_Int32(k);
    if (k < 0.0 || (us < 0.013 && v > us)) continue;
    if (std::log(v) + std::log(inv_alpha) - std::log(a / (us * us) + b) <= -mu + k * log_mu - Ln_Gamma(k + 1.0))
      return Saturated_Int32(k);
  }
}

}  // namespace

void Binomial_Probability(int32_t n, float p, int32_t k, float& prob) {
  const double lp = std::log(p), lq = std::log(1.0f - p);
  prob = static_cast<float>(std::exp(Ln_Gamma(n + 1.0) - Ln_Gamma(k + 1.0) - Ln_Gamma(n - k + 1.0) + k * lp +
                                     (n - k) * lq));
}

void Random_Normal_Std(int32_t method, float& z) {
  if (method == 2)
    z = Box_Muller();
  else if (method == 3)
    z = Ratio_Of_Uniforms();
}

void Random_Poisson_Normal(float m, int32_t method, int32_t kind, int32_t& count) {
  float z = 0.0f;
  Random_Normal_Std(method, z);
  if (kind <= 0)
    count = Nint(m + z * std::sqrt(m));
  else if (kind == 1)
    count = Nint((std::sqrt(m) + z / 2.0f) * (std::sqrt(m) + z / 2.0f) - 0.33f);
  else
    count = 0;
  count = std::max(count, 0);
}

int32_t Random_Poisson_Product(float m, int32_t& count) {
  const float b = std::exp(-m);
  float c = Random_Uniform();
  count = 0;
  // For a mean above about 103, exp(-m) is 0 in single precision and the
  // product never falls below it: the count stops where the product underflows.
  while (c >= b && c > 0.0f) {
    ++count;
    c *= Random_Uniform();
  }
  return count;
}

// Binomial parameters outside their domain (a negative count, a probability
// outside [0, 1] or not a number) have no distribution to draw from.
bool Binomial_Parameters_Valid(int32_t n, float p) {
  if (n >= 0 && p >= 0.0f && p <= 1.0f) return true;
  Set_Random_Error("Impermissible Distribution Parameter Values");
  return false;
}

int32_t Random_Binomial_Mode_Search(int32_t n, float p, bool first) {
  Mode_Search_Setup& st = Mode_Saved;
  if (first || !st.set) {
    Clear_Random_Error();
    st.set = false;
    if (!Binomial_Parameters_Valid(n, p)) return 0;
    st.n = n;
    if (p == 0.0f || p == 1.0f) {
      // One certain outcome (the probabilities below would take the logarithm of 0).
      st.m = p == 0.0f ? 0 : n;
      st.r0 = 1.0;
      st.pp = 0.0;
    } else {
      st.m = std::min(n, Int_Part(p * static_cast<float>(int64_t{n} + 1)));
      st.r0 = std::exp(Ln_Gamma(n + 1.0) - Ln_Gamma(st.m + 1.0) - Ln_Gamma(n - st.m + 1.0) +
                       st.m * std::log(static_cast<double>(p)) + (n - st.m) * std::log(1.0 - static_cast<double>(p)));
      st.pp = static_cast<double>(p) / (1.0 - static_cast<double>(p));
    }
    st.set = true;
  }
  double u = Random_Uniform() - st.r0;
  if (u < 0.0) return st.m;
  double pd = st.r0, pu = st.r0;
  int64_t lower = st.m, upper = st.m;
  int32_t last = st.m;
  for (;;) {
    // Both searches out of range, or all that is left of their probabilities
    // underflowed to 0: u stays non-negative (rounding) and the last index
    // reached is the result.
    const bool more_down = lower > 0 && pd > 0.0, more_up = upper < st.n && pu > 0.0;
    if (!more_down && !more_up) break;
    --lower;
    if (lower >= 0) {
      pd = pd * static_cast<double>(lower + 1) / (static_cast<double>(st.n - lower) * st.pp);
      u -= pd;
      last = static_cast<int32_t>(lower);
      if (u < 0.0) return last;
    }
    ++upper;
    if (upper <= st.n) {
      pu = pu * st.pp * static_cast<double>(st.n - upper + 1) / static_cast<double>(upper);
      u -= pu;
      last = static_cast<int32_t>(upper);
      if (u < 0.0) return last;
    }
  }
  return last;
}

int32_t Random_Binomial_BTPE(int32_t n, float pp, bool first) {
  Btpe_Setup& st = Btpe_Saved;
  if (first || !st.set) {
    Clear_Random_Error();
    st = Btpe_Setup{};
    if (!Binomial_Parameters_Valid(n, pp)) return 0;
    st.n = n;
    st.p = pp;
    st.r = std::min(pp, 1.0f - pp);
    st.q = 1.0f - st.r;
    st.np = static_cast<float>(n) * st.r;
    if (st.np <= 30.0f) {
      st.qn = std::pow(st.q, static_cast<float>(n));
      st.g = static_cast<float>(int64_t{n} + 1) * st.r / st.q;
      st.rr = st.r / st.q;
    } else {
      st.fm = st.np + st.r;
      st.m = static_cast<int32_t>(st.fm);
      st.xm = static_cast<float>(st.m) + 0.5f;
      st.npq = st.np * st.q;
      st.p1 = std::trunc(2.195f * std::sqrt(st.npq) - 4.6f * st.q) + 0.5f;
      st.xl = st.xm - st.p1;
      st.xr = st.xm + st.p1;
      st.c = 0.134f + 20.5f / (15.3f + static_cast<float>(st.m));
      float al = (st.fm - st.xl) / (st.fm - st.xl * st.r);
      st.xll = al * (1.0f + 0.5f * al);
      al = (st.xr - st.fm) / (st.xr * st.q);
      st.xlr = al * (1.0f + 0.5f * al);
      st.p2 = st.p1 * (1.0f + 2.0f * st.c);
      st.p3 = st.p2 + st.c / st.xll;
      st.p4 = st.p3 + st.c / st.xlr;
    }
    st.set = true;
  }
  const int32_t x = st.np <= 30.0f ? Inversion_Draw(st) : Btpe_Draw(st);
  return st.p > 0.5f ? st.n - x : x;
}

int32_t Random_Negative_Binomial(float sk, float p) {
  Clear_Random_Error();
  // Written so that parameters that are not numbers are refused too.
  if (!(sk > 0.0f && p > 0.0f && p < 1.0f)) {
    Set_Random_Error("impermissible distribution parameter values");
    return 0;
  }
  float total = 0.0f;
  if (p > 0.7f) {
    // One geometric deviate per whole unit of sk: beyond 4-byte counts neither
    // their number nor their sum could be held.
    if (sk > 2147483647.0f) {
      Set_Random_Error("The Value Of Sk Is Too Large");
      return 0;
    }
    const float uln = std::log(p);
    const auto whole = static_cast<int32_t>(sk);
    for (int32_t i = 0; i < whole; ++i) total += std::trunc(std::log(Uniform_Positive()) / uln);
    sk -= static_cast<float>(whole);
  }
  if (sk > -87.33655f / std::log(1.0f - p)) {
    Set_Random_Error(" P Is Too Large For This Value Of Sk");
    return 0;
  }
  float f = std::pow(1.0f - p, sk);
  float u = Random_Uniform();
  int32_t k = 0;
  // f == 0: the probabilities left have underflowed; stop rather than loop.
  while (u >= f && f > 0.0f) {
    ++k;
    u -= f;
    f *= p * (sk + static_cast<float>(k) - 1.0f) / static_cast<float>(k);
  }
  return Int_Part(total + 0.5f + static_cast<float>(k));
}

int32_t Random_Poisson(float mean) {
  const double mu = mean;
  if (mu < 0.0) return Int_Part(mean);
  if (mu < 30.0) {
    const double limit = std::exp(-mu);
    double u = Random_Uniform();
    int32_t k = 0;
    while (u >= limit) {
      u *= Random_Uniform();
      ++k;
    }
    return k;
  }
  // From a mean of 30 the normal transforms give the wrong distribution (a mean of
  // 29.92 at 30), so the counts are drawn exactly by transformed rejection, as far as
  // double precision resolves the Poisson probabilities; beyond that every count
  // saturates the 4-byte result anyway.
  if (mu <= 1.0e9) return Poisson_Transformed_Rejection(mu);
  const float z = Box_Muller();
  return std::max(0, Nint(mu + std::sqrt(mu) * static_cast<double>(z)));
}

float random_von_Mises(float k, bool first) {
  constexpr float pi = 3.1415927f;
  Von_Mises_Setup& st = Von_Mises_Saved;
  if (first || st.nk < 1) {
    Clear_Random_Error();
    st.nk = 0;
    // nk = integer part of 2k + 1 is above 20 exactly when k >= 10 (tested on k
    // itself, so that no k converts out of range).
    if (!(k >= 0.0f && k < 10.0f)) {
      Set_Random_Error("Error in argument k for random_von_Mises");
      return 0.0f;
    }
    const auto nk = static_cast<int32_t>(2.0f * k + 1.0f);
    st.nk = nk;
    if (k > 0.5f) {
      st.theta[0] = 0.0f;
      for (int32_t j = 1; j < nk; ++j) st.theta[j] = std::acos(1.0f - static_cast<float>(j) / k);
      st.theta[nk] = pi;
      float sum = 0.0f;
      for (int32_t j = 0; j < nk; ++j) {
        st.p[j] = Von_Mises_Integral(st.theta[j], st.theta[j + 1], k);
        sum += st.p[j];
      }
      for (int32_t j = 0; j < nk; ++j) st.p[j] /= sum;
    } else {
      st.nk = 1;
      st.p[0] = 1.0f;
      st.theta[0] = 0.0f;
      st.theta[1] = pi;
    }
  }
  // The interval, and the position in it, from one uniform.
  float u = Random_Uniform();
  int32_t j = 0;
  for (; j < st.nk - 1; ++j) {
    if (u - st.p[j] < 0.0f) break;
    u -= st.p[j];
  }
  float frac = std::clamp((st.p[j] - u) / st.p[j], 0.0f, 1.0f);
  for (;;) {
    const float x = st.theta[j] + frac * (st.theta[j + 1] - st.theta[j]);
    const float e = k + 1.0f - static_cast<float>(j + 1) - k * std::cos(x);
    // Forsythe's method: a descending run of uniforms starting below e.
    float prev = e, c;
    int32_t count = 0;
    for (;;) {
      c = Random_Uniform();
      ++count;
      if (c > prev) break;
      prev = c;
    }
    if (count % 2 == 1) return (c - prev) / (1.0f - prev) < 0.5f ? -std::abs(x) : std::abs(x);
    frac = Random_Uniform();
  }
}

void Random_Permutation(int32_t n, std::span<int32_t> order) {
  const auto count = static_cast<int32_t>(std::min(static_cast<std::size_t>(std::max(n, 0)), order.size()));
  for (int32_t i = 1; i <= count; ++i) order[i - 1] = i;
  for (int32_t i = count; i >= 2; --i) {
    const auto j = static_cast<int32_t>(Random_Uniform() * static_cast<float>(i) + 1.0f);
    if (j < i) std::swap(order[i - 1], order[j - 1]);
  }
}

float Von_Mises_Integral(float a, float b, float k) {
  constexpr double x[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
  constexpr double w[3] = {0.467913934572691, 0.360761573048139, 0.17132449237917};
  const double mid = 0.5 * (static_cast<double>(a) + b), half = 0.5 * (static_cast<double>(b) - a), dk = k;
  double s = 0.0;
  for (int i = 0; i < 3; ++i)
    s += w[i] * (std::exp(dk * std::cos(mid + half * x[i])) + std::exp(dk * std::cos(mid - half * x[i])));
  return static_cast<float>(half * s);
}

}  // namespace orvl
