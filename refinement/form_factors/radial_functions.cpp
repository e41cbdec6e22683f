// radial_functions.cpp
// Radial integrals of hydrogen-like, Slater-type and tabulated radial functions.
#include "refinement/form_factors/radial_functions.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/reflections/harmonics.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {
namespace {

/// Entries of the result: orders 0, 2, …, up to Lmax (an odd Lmax as the even one below).
std::int32_t Order_Count(std::int32_t Lmax) { return Lmax < 0 ? 0 : Lmax / 2 + 1; }

/// Stops the run when `jl` or `djl` holds fewer than `count` entries.
void Check_Extent(const char* table, std::span<float> a, std::int32_t count) {
  // Stopping here keeps the loops over orders from writing past the end of a caller's span.
  if (static_cast<std::int64_t>(a.size()) < count) {
    const std::int64_t index = count, lower = 1, extent = static_cast<std::int64_t>(a.size());
    Stop_Outside_Table(table, &index, &lower, &extent, 1, 0);
  }
}

/// x^k by repeated squaring, in single precision.
float Power(float x, std::int32_t k) {
  float r = 1.0f;
  float b = x;
  // Each set bit of k multiplies in the matching square: k = 5 gives x times x^4. A k of 0 or less
  // returns 1.
  for (std::int32_t e = k; e > 0; e >>= 1) {
    if (e & 1) r *= b;
    b *= b;
  }
  return r;
}

}  // namespace

void HYDROGEN_JL(const Messages_Type& messages, std::int32_t n, std::int32_t l, std::int32_t Lmax, float Zeff,
                 float Q, std::span<float> jl, std::span<float> djl) {
  std::fill(jl.begin(), jl.end(), 0.0f);
  std::fill(djl.begin(), djl.end(), 0.0f);
  // Must precede the factorials, whose argument n - l - 1 would otherwise be negative.
  if (n <= l) WRITE_MESSAGE_STOP(messages, " Invalid n in hydrogen-like radial function", 1);
  // Decay constant of the squared radial function, twice that of the function itself; Zeff = 1 and
  // n = 1 give about 3.78 per ångström.
  const float e = Zeff * 2.0f / static_cast<float>(n) / BOHR_RADIUS;
  if (e <= 0.0f) WRITE_MESSAGE_STOP(messages, "Zeff smaller or equal zero in hydrogen-like radial function", 1);
  const std::int32_t orders = Order_Count(Lmax);
  Check_Extent("jl", jl, orders);
  Check_Extent("djl", djl, orders);

  // The factorials grow past 32 bits from 13! on: they are formed in double precision, the
  // normalisation and the coefficients of the squared Laguerre polynomial with them.
  const double norm = orvl::Factorial_Double(n + l) * orvl::Factorial_Double(n - l - 1) * 0.5 / n;
  // Degree of the Laguerre polynomial; its square has powers 0 to 2 nu. For n = 3, l = 1, nu is 1
  // and m runs from 0 to 2; for n = l + 1 a single term remains.
  const std::int32_t nu = n - l - 1;
  for (std::int32_t m = 0; m <= 2 * nu; ++m) {
    double c = 0.0;
    // The limits keep both k and m - k within 0 … nu, so no factorial gets a negative argument.
    // With nu = 1 and m = 2, just k = 1 is left.
    for (std::int32_t k = std::max(0, m - nu); k <= std::min(m, nu); ++k) {
      const std::int32_t kp = m - k;
      c += 1.0 / (orvl::Factorial_Double(k) * orvl::Factorial_Double(kp) * orvl::Factorial_Double(k + 2 * l + 1) *
                  orvl::Factorial_Double(kp + 2 * l + 1) * orvl::Factorial_Double(nu - k) *
                  orvl::Factorial_Double(nu - kp));
    }
    const double cm = (m % 2 == 0 ? 1.0 : -1.0) * c * norm;
    // Power of r in this term of the density: 2l from the squared r^l factor plus m from the
    // polynomial.
    const std::int32_t p = m + 2 * l;
    const float ep2 = Power(e, p + 2);
    const float ep3 = ep2 * e;
    for (std::int32_t i = 0; i < orders; ++i) {
      const float s0 = orvl::Slater_Bessel_Integral(p, 2 * i, e, Q);
      const float s1 = orvl::Slater_Bessel_Integral(p + 1, 2 * i, e, Q);
      jl[static_cast<std::size_t>(i)] += static_cast<float>(cm * ep3 * s0);
      // Product rule on e^(p+3) s0: the power gives (p + 3) e^(p+2) s0, and differentiating the
      // exponential brings down -r, which raises the integral to power p + 1. The result is per
      // unit of e until the chain factor is applied.
      djl[static_cast<std::size_t>(i)] += static_cast<float>(cm * ((p + 3) * ep2 * s0 - ep3 * s1));
    }
  }
  // The chain factor de/dZeff.
  const float chain = 2.0f / static_cast<float>(n) / BOHR_RADIUS;
  for (std::int32_t i = 0; i < orders; ++i) djl[static_cast<std::size_t>(i)] *= chain;
}

void SLATER_JL(std::int32_t n, std::int32_t Lmax, float zeta, float Q, std::span<float> jl, std::span<float> djl) {
  std::fill(jl.begin(), jl.end(), 0.0f);
  std::fill(djl.begin(), djl.end(), 0.0f);
  const std::int32_t orders = Order_Count(Lmax);
  Check_Extent("jl", jl, orders);
  Check_Extent("djl", djl, orders);
  // The density is the square of the radial function, so its exponent is twice zeta.
  const float z2 = 2.0f * zeta;
  // (2 zeta)^(2n+3) / (2n+2)! in double precision: the factorial leaves 32 bits from n = 6 on.
  const double pk = std::pow(static_cast<double>(z2), 2 * n + 3) / orvl::Factorial_Double(2 * n + 2);
  for (std::int32_t i = 0; i < orders; ++i) {
    const float v = static_cast<float>(pk * orvl::Slater_Bessel_Integral(2 * n, 2 * i, z2, Q));
    jl[static_cast<std::size_t>(i)] = v;
    // The first term differentiates the normalisation, which varies as zeta^(2n+3); the second
    // differentiates the exponential, where the factor 2 comes from z2 = 2 zeta. Because of the
    // division, zeta must not be 0.
    djl[static_cast<std::size_t>(i)] = static_cast<float>(
        (2 * n + 3) / static_cast<double>(zeta) * v - 2.0 * pk * orvl::Slater_Bessel_Integral(2 * n + 1, 2 * i, z2, Q));
  }
}

void ANALYTIC_JL(const Species_Slots_Type& slots, std::int32_t species, float s2, std::span<float> jl,
                 std::span<float> djl) {
  std::fill(djl.begin(), djl.end(), 0.0f);
  std::fill(jl.begin(), jl.end(), 0.0f);
  // Species count from 1, and the range is checked before the coefficients are fetched.
  if (species < 1 || species > N_SPE) {
    const std::int64_t index = species, lower = 1, extent = N_SPE;
    Stop_Outside_Table("MAG_FF_COEFF", &index, &lower, &extent, 1, 0);
  }
  const std::array<float, N_FORM>& c = slots.Coef(species);
  // There are four groups of coefficients, so entries of jl beyond the fourth keep the zero set
  // above.
  const std::size_t count = std::min<std::size_t>(jl.size(), 4);
  for (std::size_t k = 0; k < count; ++k) {
    // Group k starts at 7k: <j2>, with k = 1, uses indices 7 to 13. Within a group, amplitudes and
    // exponents alternate and the constant comes last.
    const float* g = &c[7 * k];
    float v = g[6];
    v += g[0] * std::exp(-g[1] * s2);
    v += g[2] * std::exp(-g[3] * s2);
    v += g[4] * std::exp(-g[5] * s2);
    // The factor s2 makes the higher orders vanish in the forward direction, while <j0> keeps the
    // plain sum.
    jl[k] = k == 0 ? v : v * s2;
  }
}

}  // namespace ks
