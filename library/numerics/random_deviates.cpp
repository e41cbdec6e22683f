// random_deviates.cpp
// The uniform source, its interactive seeding, the continuous distributions
// and the logarithm of the gamma function.
#include "library/numerics/random_deviates.hpp"

#include <algorithm>
#include <cmath>

#include "library/numerics/random_deviates_internal.hpp"
#include "library/text/file_units.hpp"

namespace orvl {

using random_detail::Huge;
using random_detail::Tiny;
using random_detail::Uniform_Positive;

namespace {

// xoshiro256** (Blackman and Vigna), its state expanded from the 64-bit seed by splitmix64.
struct Uniform_Source {
  // Start must run before Next: from an all-zero state the update yields zeros for ever.
  uint64_t s[4] = {0, 0, 0, 0};
  // The seeds as given, not the advancing state. Putting them back restarts the sequence from its
  // beginning and does not resume it.
  std::array<int32_t, Random_Seed_Size> seed = {0, 0};

  void Start(const std::array<int32_t, Random_Seed_Size>& sd) {
    seed = sd;
    // The cast through uint32_t stops a negative second seed from spreading its sign over the
    // first. Seeds {1, -1} give 0x00000001FFFFFFFF.
    uint64_t x = (static_cast<uint64_t>(static_cast<uint32_t>(sd[0])) << 32) | static_cast<uint32_t>(sd[1]);
    for (auto& w : s) {
      uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      w = z ^ (z >> 31);
    }
  }
  // k must lie in 1 to 63, since a shift by 64 is undefined.
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t Next() {
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    // Both the result and t must be taken from s[1] before the lines below change it, and those
    // lines depend on their order because each uses words already updated.
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

// Each thread owns a generator that starts from the same default seeds. Seeding therefore affects
// the calling thread alone, and threads left unseeded draw identical sequences.
Uniform_Source& Source() {
  thread_local Uniform_Source src = [] {
    Uniform_Source u;
    u.Start({20231, 8191});
    return u;
  }();
  return src;
}

// Saved set-ups. Each knows whether it holds a completed set-up: a call with
// `first` false before any set-up (or after a failed one) makes it from its
// arguments, since the empty values would make the rejection loops run for ever.
//
// The gamma family: two values for shapes above 1, six below.
struct Gamma_Setup {
  // One flag per shape range, so using one range does not disturb the other's set-up. A saved
  // set-up is not compared with the shape passed later: a caller that changes the shape must pass
  // first as true.
  bool large_set = false, small_set = false;
  float large_b = 0, large_c = 0;
  float small_a = 0, small_p = 0, small_c = 0, small_uf = 0, small_vr = 0, small_d = 0;
};
thread_local Gamma_Setup Gamma_Saved;

struct Beta_Setup {
  bool set = false;
  bool swap = false;
  float a = 0, b = 0, q = 0, alpha = 0, beta = 0, gamma = 0, delta = 0;
};
thread_local Beta_Setup Beta_Saved;

struct Student_Setup {
  // 0 marks an empty set-up, since valid degrees of freedom start at 1.
  int32_t m = 0;
  float s = 0, c = 0, a4 = 0, b16 = 0, d = 0;
};
thread_local Student_Setup Student_Saved;

struct Inverse_Gaussian_Setup {
  bool set = false;
  float a = 0, c = 0, d = 0, e = 0;
};
thread_local Inverse_Gaussian_Setup Inverse_Gaussian_Saved;

}  // namespace

void Put_Random_Seed(std::span<const int32_t> seed) {
  std::array<int32_t, Random_Seed_Size> s = {0, 0};
  // Missing seeds stay 0 and extra ones are ignored, so a single seed 5 becomes {5, 0}.
  for (std::size_t i = 0; i < s.size() && i < seed.size(); ++i) s[i] = seed[i];
  Source().Start(s);
}

std::array<int32_t, Random_Seed_Size> Get_Random_Seed() { return Source().seed; }

// The top 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to 1. It
// can be 0, which callers that take a logarithm or divide must handle.
float Random_Uniform() { return static_cast<float>(Source().Next() >> 40) * 0x1.0p-24f; }

void Seed_Random_Generator(int32_t input_unit, int32_t output_unit) {
  Unit_Write(Std_Output_Unit, "(a,i2,a)", " Enter ", Random_Seed_Size, " integers for random no. seeds: ");
  std::array<int32_t, Random_Seed_Size> seed{};
  // On a failed read the generator keeps its current state.
  if (Unit_List_Read(input_unit, seed[0], seed[1]) != Iostat_OK) {
    Set_Random_Error("The seeds of the random number generator could not be read");
    return;
  }
  Unit_Write(output_unit, "(a,7i10)", " Random no. seeds: ", seed);
  Put_Random_Seed(seed);
}

// Ratio of uniforms: a point (u, v) is drawn in a box and v / u returned if the point falls inside
// the acceptance region. The quadratic q settles most points without a logarithm: below r1 is
// inside, above r2 outside.
float Random_Normal() {
  constexpr float s = 0.449871f, t = -0.386595f, a = 0.19600f, b = 0.25472f, r1 = 0.27597f, r2 = 0.27846f;
  float u, v;
  for (;;) {
    u = Random_Uniform();
    v = 1.7156f * (Random_Uniform() - 0.5f);
    const float x = u - s;
    const float y = std::abs(v) - t;
    const float q = x * x + y * (a * y - b * x);
    if (q < r1) break;
    if (q > r2) continue;
    // The exact boundary. A draw u = 0 ends up here or is rejected before, as its q is at least
    // 0.27598, just above r1; then 0 * log(0) is NaN, the comparison fails and v / u is not
    // formed.
    if (v * v < -4.0f * u * u * std::log(u)) break;
  }
  return v / u;
}

// Inverts the distribution function. Random_Uniform can return 0, whose logarithm is infinite, so
// it is not used directly.
float Random_Exponential() { return -std::log(Uniform_Positive()); }

float Random_Gamma(float s, bool first) {
  Clear_Random_Error();
  // Written as "not above 0" so that a shape that is not a number is refused too.
  if (!(s > 0.0f)) {
    Set_Random_Error("Shape Parameter Value Must Be Positive");
    return 0.0f;
  }
  // Shape 1 is the exponential distribution and needs no set-up; the two ranges around it keep
  // separate ones.
  if (s > 1.0f) return Random_Gamma_Large_Shape(s, first);
  if (s < 1.0f) return Random_Gamma_Small_Shape(s, first);
  return Random_Exponential();
}

// Rejection from a heavier-tailed curve centred on b = s - 1, the mode. For s = 2, b is 1 and c is
// sqrt(5.25), about 2.29.
float Random_Gamma_Large_Shape(float s, bool first) {
  Clear_Random_Error();
  if (!(s > 1.0f)) {
    Set_Random_Error("Impermissible Shape Parameter Value");
    return 0.0f;
  }
  Gamma_Setup& g = Gamma_Saved;
  if (first || !g.large_set) {
    g.large_b = s - 1.0f;
    g.large_c = std::sqrt(3.0f * s - 0.75f);
    g.large_set = true;
  }
  const float b = g.large_b, c = g.large_c;
  for (;;) {
    const float u = Random_Uniform();
    const float w = u - u * u;
    // u = 0 gives w = 0, and y would divide by 0.
    if (w <= 0.0f) continue;
    const float y = (u - 0.5f) * c / std::sqrt(w);
    const float x = b + y;
    if (x <= 0.0f) continue;
    const float v = Random_Uniform();
    const float z = 64.0f * w * w * w * v * v;
    // A quick acceptance that avoids the logarithm. z can be 0 when v is 0; log(z) would then be
    // minus infinity, which the exact test accepts too.
    if (z <= 0.0f || x - 2.0f * y * y > x * z) return x;
    if (std::log(z) < 2.0f * (b * std::log(x / b) - y)) return x;
  }
}

float Random_Gamma_Small_Shape(float s, bool first) {
  Clear_Random_Error();
  if (!(s > 0.0f && s < 1.0f)) {
    Set_Random_Error("Shape Parameter Value Outside Permitted Range");
    return 0.0f;
  }
  Gamma_Setup& g = Gamma_Saved;
  if (first || !g.small_set) {
    // Cleared first so that a refused shape does not leave an earlier set-up marked as complete.
    g.small_set = false;
    g.small_a = 1.0f - s;
    g.small_p = g.small_a / (g.small_a + s * std::exp(-g.small_a));
    if (s < Tiny) {
      Set_Random_Error("Shape Parameter Value Too Small");
      return 0.0f;
    }
    g.small_c = 1.0f / s;
    // Draws at or below this bound would give an x under Tiny: it solves a * (r / p)^(1/s) = Tiny
    // for r. They return 0 in the loop.
    g.small_uf = g.small_p * std::pow(Tiny / g.small_a, s);
    g.small_vr = 1.0f;
    g.small_d = g.small_a * std::log(g.small_a);
    g.small_set = true;
  }
  const float a = g.small_a, p = g.small_p;
  for (;;) {
    float r = Random_Uniform();
    if (r >= g.small_vr) continue;
    float x, w;
    // p splits the proposal: above it x comes from an exponential tail starting at a, below it
    // from a power law on (0, a). For s = 0.5, a is 0.5 and p about 0.62. In both cases w is such
    // that exp(-w) is the acceptance probability.
    if (r > p) {
      x = a - std::log((1.0f - r) / (1.0f - p));
      w = a * std::log(x) - g.small_d;
    } else if (r > g.small_uf) {
      x = a * std::pow(r / p, g.small_c);
      w = x;
    } else {
      return 0.0f;
    }
    r = Random_Uniform();
    // The first test accepts since exp(-w) >= 1 - w. The product test filters out sure rejections
    // before the logarithm is taken, and r = 0 is accepted without one.
    if (w < 1.0f - r || r <= 0.0f || ((1.0f + w) * r < 1.0f && w < -std::log(r))) return x;
  }
}

// Twice a gamma deviate of shape ndf / 2. It shares the saved gamma set-ups, so alternating with
// Random_Gamma in the same shape range needs first set to true.
float Random_Chi_Square(int32_t ndf, bool first) {
  const float g = Random_Gamma(0.5f * static_cast<float>(ndf), first);
  return Random_Error() ? 0.0f : 2.0f * g;
}

float Random_Beta(float aa, float bb, bool first) {
  Clear_Random_Error();
  if (!(aa > 0.0f && bb > 0.0f)) {
    Set_Random_Error("Impermissible Shape Parameter Value(s)");
    return 0.0f;
  }
  Beta_Setup& st = Beta_Saved;
  if (first || !st.set) {
    // The set-up works with a as the smaller parameter; swap records that the complement must be
    // returned.
    st.swap = aa < bb;
    st.a = std::min(aa, bb);
    st.b = std::max(aa, bb);
    st.q = st.b / st.a;
    st.alpha = st.a + st.b;
    if (st.a > 1.0f) {
      // r1 is below 1, so with delta = 1 the branch that returns the end point is not entered for
      // a > 1.
      st.delta = 1.0f;
      st.beta = std::sqrt((2.0f * st.a * st.b - st.alpha) / (st.alpha - 2.0f));
    } else {
      st.beta = st.a;
      st.delta = 1.0f / (1.0f + std::pow(st.b / (Huge * st.a), st.a));
    }
    st.gamma = st.b + st.beta;
    st.set = true;
  }
  // x and its complement 1 - x are both formed from w, so that the small values of
  // the swapped deviate are not rounded to 0 by a subtraction from 1.
  float x, complement;
  for (;;) {
    const float r1 = Random_Uniform(), r2 = Random_Uniform();
    if (r1 < Tiny) continue;
    const float s = r1 * r1 * r2;
    if (s <= 0.0f) continue;
    if (r1 < st.delta) {
      const float v = std::log(r1 / (1.0f - r1)) / st.beta;
      const float w = st.q * std::exp(v);
      const float t = st.alpha * std::log((1.0f + st.q) / (1.0f + w)) - 1.3862944f + st.gamma * v;
      // Cheap bounds on log(s) come first: log(s) <= s - 1 accepts at once, and log(s) >= 1 - 1/s
      // rejects at once. The logarithm decides the remaining cases.
      if (s - 1.0f > t) {
        if (s - s * t > 1.0f) continue;
        if (std::log(s) > t) continue;
      }
      x = w / (1.0f + w);
      // With w = 1e9, x rounds to 1 and 1 - x would be 0, while this keeps 1e-9.
      complement = 1.0f / (1.0f + w);
    } else {
      if (4.0f * s > std::pow((st.a + st.b) / st.b, st.alpha)) continue;
      x = 1.0f;
      complement = 0.0f;
    }
    break;
  }
  return st.swap ? complement : x;
}

// Ratio of uniforms with a quick acceptance ahead of the exact power test. There is no first
// argument: the set-up is redone whenever m differs from the saved one.
float Random_Student_T(int32_t m) {
  Clear_Random_Error();
  if (m < 1) {
    Set_Random_Error("Impermissible Degrees Of Freedom");
    return 0.0f;
  }
  Student_Setup& st = Student_Saved;
  if (m != st.m) {
    st.m = m;
    st.s = static_cast<float>(m);
    st.c = -0.25f * (st.s + 1.0f);
    st.a4 = 4.0f / std::pow(1.0f + 1.0f / st.s, st.c);
    st.b16 = 16.0f / st.a4;
    // For m = 1 the general formula would divide by 0, so the bound is given directly.
    st.d = m > 1 ? std::sqrt(2.0f * st.s / (st.s - 1.0f)) * std::pow((st.s + 1.0f) / (st.s - 1.0f), st.c) : 1.0f;
  }
  for (;;) {
    const float u = Uniform_Positive();
    const float v = (2.0f * Random_Uniform() - 1.0f) * st.d / u;
    const float v2 = v * v;
    if (v2 <= 5.0f - st.a4 * u) return v;
    // The outer squeeze bounds the acceptance region only from 3 degrees of
    // freedom on; with 1 or 2 it would cut the heavy tails.
    if (m >= 3 && (3.0f + v2) * u > st.b16) continue;
    if (u <= std::pow(1.0f + v2 / st.s, st.c)) return v;
  }
}

// The ratio of the coordinates of a point uniform in the unit disc. Points with c2 near 0 are
// redrawn to keep the division finite.
float Random_Cauchy() {
  for (;;) {
    const float c1 = 2.0f * (Random_Uniform() - 0.5f);
    const float c2 = 2.0f * (Random_Uniform() - 0.5f);
    if (std::abs(c2) >= Tiny && c1 * c1 + c2 * c2 < 1.0f) return c1 / c2;
  }
}

float Random_Weibull(float a) { return std::pow(-std::log(Uniform_Positive()), 1.0f / a); }

// Draws from a density proportional to x^(h-1) exp(-b (x + 1/x) / 2) by ratio of uniforms. The
// density's peak xm scales the test, and ym helps to set the width a of the sampling box.
float Random_Inverse_Gaussian(float h, float b, bool first) {
  Clear_Random_Error();
  // Parameters that are not numbers, or an infinite b, leave the set-up values
  // undefined and the rejection loop without an accepted draw for ever.
  if (!(h >= 0.0f && b > 0.0f) || std::isinf(b)) {
    Set_Random_Error("Impermissible Distribution Parameter Values");
    return 0.0f;
  }
  Inverse_Gaussian_Setup& st = Inverse_Gaussian_Saved;
  if (first || !st.set) {
    st.set = false;
    if (h > 4.6116857e18f * b) {
      Set_Random_Error("The Ratio H:B Is Too Small");
      return 0.0f;
    }
    const float ym = (std::sqrt((h + 1.0f) * (h + 1.0f) + b * b) - (h + 1.0f)) / b;
    // The next steps divide by ym and take powers of it, so a vanishing value is refused here.
    if (ym < Tiny) {
      Set_Random_Error("The Value Of B Is Too Small");
      return 0.0f;
    }
    st.d = (h - 1.0f) / 2.0f;
    st.c = -b / 4.0f;
    const float xm = (std::sqrt(b * b + (h - 1.0f) * (h - 1.0f)) + (h - 1.0f)) / b;
    st.a = std::pow(ym * xm, -h / 2.0f) * std::exp(-st.c * (1.0f / xm + xm - ym - 1.0f / ym)) * std::sqrt(xm / ym);
    if (st.a < Tiny) {
      Set_Random_Error("The Value Of H Is Too Large");
      return 0.0f;
    }
    // e shifts the logarithm of the square root of the density so that it is 0 at x = xm. The
    // right side of the acceptance test is then at most 0, matching log(r1).
    st.e = -st.d * std::log(xm) - (1.0f / xm + xm) * st.c;
    st.set = true;
  }
  for (;;) {
    const float r1 = Uniform_Positive();
    const float r2 = Random_Uniform();
    const float x = r2 * st.a / r1;
    if (x <= 0.0f) continue;
    if (std::log(r1) < (1.0f / x + x) * st.c + st.e + st.d * std::log(x)) return x;
  }
}

// Adds a factor of the covariance times independent normals to the means h. The factor lives in
// the caller's f: with first false, f must still hold it from an earlier call with the same n, and
// the values in d are not read.
void Random_Multivariate_Normal(int32_t n, std::span<const float> h, std::span<const float> d, std::span<float> f,
                                bool first, std::span<float> x, int32_t& ier) {
  Clear_Random_Error();
  if (n < 1) {
    Set_Random_Error("Size Of Vector Is Non Positive");
    return;
  }
  const auto un = static_cast<std::size_t>(n);
  const std::size_t packed = un * (un + 1) / 2;
  if (h.size() < un || x.size() < un || d.size() < packed || f.size() < packed) {
    Set_Random_Error("The arrays are too short for the size of the vector");
    return;
  }
  // Packed positions, numbers counted from 1: C(i, j) for i <= j, U(i, j) for j >= i.
  auto cov = [&](std::size_t i, std::size_t j) { return d[i + j * (j - 1) / 2 - 1]; };
  // The two layouts differ: d runs by columns and f by rows. For n = 3, C(1, 3) is at index 3 of d
  // and U(1, 3) at index 2 of f.
  auto fac = [&](std::size_t i, std::size_t j) -> float& { return f[(i - 1) * (2 * un - i) / 2 + j - 1]; };
  // Argument errors above return before this line and leave ier as it was. From here on, ier = 1
  // reports a covariance that cannot be factored.
  ier = 0;
  if (first) {
    if (cov(1, 1) < 0.0f) {
      ier = 1;
      return;
    }
    fac(1, 1) = std::sqrt(cov(1, 1));
    for (std::size_t j = 2; j <= un; ++j) fac(1, j) = cov(1, j) / fac(1, 1);
    // Row i needs the rows above it finished, because both sums run over m < i.
    for (std::size_t i = 2; i <= un; ++i) {
      float v = cov(i, i);
      for (std::size_t m = 1; m < i; ++m) v -= fac(m, i) * fac(m, i);
      // A negative remainder means the matrix is not a covariance. x is still untouched, but f
      // already holds the rows computed so far.
      if (v < 0.0f) {
        ier = 1;
        return;
      }
      fac(i, i) = std::sqrt(v);
      for (std::size_t j = i + 1; j <= un; ++j) {
        float c = cov(i, j);
        for (std::size_t m = 1; m < i; ++m) c -= fac(m, i) * fac(m, j);
        fac(i, j) = c / fac(i, i);
      }
    }
  }
  for (std::size_t i = 0; i < un; ++i) x[i] = h[i];
  // Each normal is applied to all the components that depend on it before the next is drawn, so no
  // array of normals is needed.
  for (std::size_t j = 1; j <= un; ++j) {
    const float z = Random_Normal();
    for (std::size_t i = j; i <= un; ++i) x[i - 1] += fac(j, i) * z;
  }
}

double Ln_Gamma(double x) {
  constexpr double pi = 3.1415926535897931;
  // At 0 and the negative integers Gamma has poles; 0 is returned there in place of infinity.
  if (x <= 0.0 && std::abs(x - std::trunc(x)) <= 2.2250738585072014e-308) return 0.0;
  double t = x < 0.0 ? 1.0 - x : x;
  double p = 1.0;
  // Moves t above 10, where the expansion is accurate, using Gamma(t + 1) = t Gamma(t). For x = 1,
  // p becomes 10! = 3628800 and t ends at 11; subtracting log(p) brings the result back to 0.
  while (t <= 10.0) {
    p *= t;
    t += 1.0;
  }
  const double y = t - 0.5;
  const double o = 1.0 / (y * y);
  const double r =
      0.91893853320467267 - std::log(p) +
      y * (std::log(y) - 1.0 +
           o * (-0.041666666665544243 +
                o * (0.0024305545113769539 + o * (-0.00076859280440643471 + o * 0.00056604784260143857))));
  // Reflection; |sin| because Gamma(x) is negative on every other interval.
  return x < 0.0 ? std::log(pi / std::abs(std::sin(pi * x))) - r : r;
}

}  // namespace orvl
