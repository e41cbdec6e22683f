// harmonics.cpp
// Legendre functions, real, density-normalised and cubic harmonics, spherical
// Bessel functions and Slater-type radial integrals.
#include "library/reflections/harmonics.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "library/math/error_state.hpp"
#include "library/reflections/harmonics_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {


namespace {

constexpr double Pi = 3.141592653589793238;
constexpr double Deg_To_Rad = Pi / 180.0;
constexpr float Y00 = 0.28209478f;

/// N_lm of the orthonormal real harmonics, in double precision.
double Harmonic_Norm(int32_t l, int32_t m) {
  double q = 2.0 * l + 1.0;
  if (m > 0)
    for (int32_t k = l - m + 1; k <= l + m; ++k) q /= k;
  return m == 0 ? std::sqrt(q / (4.0 * Pi)) : std::sqrt(q / (2.0 * Pi));
}

/// cos(m phi) for p > 0, sin(m phi) otherwise; phi in radians.
double Azimuthal_Factor(int32_t m, int32_t p, double phi) {
  return p > 0 ? std::cos(m * phi) : std::sin(m * phi);
}

/// T_m(phi) P_l^m(x) N_lm rounded to single precision (0 when m is out of range).
float Harmonic_Value(int32_t l, int32_t m, int32_t p, float x, double phi) {
  if (m < 0 || m > l) return 0.0f;
  return static_cast<float>(Azimuthal_Factor(m, p, phi) * Assoc_Legendre(l, m, x) * Harmonic_Norm(l, m));
}

// ---------------------------------------------------------------------------
// Cubic harmonics: fixed combinations of y(l, m, +-) of one order
// ---------------------------------------------------------------------------
struct Cubic_Term {
  int32_t m;
  int32_t p;  // 1 cosine type, -1 sine type
  float c;
};

struct Cubic_Combination {
  int32_t l;
  int32_t kind;  // 1: the first combination (or the only one); 2: the second
  int32_t count;
  Cubic_Term terms[6];
};

constexpr Cubic_Combination Cubic_Combinations[] = {
    {0, 1, 1, {{0, 1, 1.0f}}},
    {3, 1, 1, {{2, -1, 1.0f}}},
    {4, 1, 2, {{0, 1, 0.7637626f}, {4, 1, 0.6454972f}}},
    {6, 1, 2, {{0, 1, 0.35355338f}, {4, 1, -0.9354144f}}},
    {6, 2, 2, {{2, 1, 0.8291562f}, {6, 1, -0.559017f}}},
    {7, 1, 2, {{2, -1, 0.7359801f}, {6, -1, 0.6770032f}}},
    {8, 1, 3, {{0, 1, 0.7180703f}, {4, 1, 0.3818813f}, {8, 1, 0.5818433f}}},
    {9, 1, 2, {{2, -1, 0.4330127f}, {6, -1, -0.9013878f}}},
    {9, 2, 2, {{4, -1, 0.8416254f}, {8, -1, -0.5400617f}}},
    {10, 1, 3, {{0, 1, 0.41142535f}, {4, 1, -0.586302f}, {8, 1, -0.6978389f}}},
    {10, 2, 3, {{2, 1, 0.8020157f}, {6, 1, 0.15728822f}, {10, 1, -0.5762215f}}},
    {12, 1, 4, {{0, 1, 0.69550264f}, {4, 1, 0.31412554f}, {8, 1, 0.34844953f}, {12, 1, 0.54422796f}}},
    {12, 2, 3, {{4, 1, 0.5589794f}, {8, 1, -0.8062675f}, {12, 1, 0.193584f}}},
    {14, 1, 4, {{0, 1, 0.44009644f}, {4, 1, -0.45768183f}, {8, 1, -0.4911323f}, {12, 1, -0.59634846f}}},
    {16, 1, 5,
     {{0, 1, 0.6813617f}, {4, 1, 0.275868f}, {8, 1, 0.29048988f}, {12, 1, 0.32756975f}, {16, 1, 0.5176454f}}},
    {16, 2, 4, {{4, 1, 0.6370482f}, {8, 1, -0.32999033f}, {12, 1, -0.64798075f}, {16, 1, 0.25572816f}}},
    {18, 1, 5,
     {{0, 1, 0.45791513f},
      {4, 1, -0.38645598f},
      {8, 1, -0.40209463f},
      {12, 1, -0.43746594f},
      {16, 1, -0.5365715f}}},
    {18, 2, 4, {{4, 1, 0.1487275f}, {8, 1, -0.63774604f}, {12, 1, 0.72334164f}, {16, 1, -0.21894515f}}},
    {20, 1, 6,
     {{0, 1, 0.671415f},
      {4, 1, 0.2498262f},
      {8, 1, 0.25782847f},
      {12, 1, 0.27469334f},
      {16, 1, 0.31248918f},
      {20, 1, 0.49719957f}}},
    {20, 2, 5,
     {{4, 1, 0.6629954f},
      {8, 1, -0.11295259f},
      {12, 1, -0.4273844f},
      {16, 1, -0.5281043f},
      {20, 1, 0.29347435f}}},
};

/// The combination of order l and kind: kind 1 selects the first, any other value
/// the second where an order has two; nullptr for an order outside the table.
const Cubic_Combination* Find_Cubic(int32_t l, int32_t kind) {
  const Cubic_Combination* first = nullptr;
  for (const Cubic_Combination& c : Cubic_Combinations) {
    if (c.l != l) continue;
    if (first == nullptr) first = &c;
    if (kind != 1 && c.kind == 2) return &c;
  }
  return first;
}

template <class Harmonic>
float Sum_Cubic(int32_t l, int32_t kind, Harmonic y) {
  const Cubic_Combination* c = Find_Cubic(l, kind);
  if (c == nullptr) return 0.0f;
  float sum = 0.0f;
  for (int32_t i = 0; i < c->count; ++i) sum += c->terms[i].c * y(c->terms[i].m, c->terms[i].p);
  return sum;
}

struct Cubic_Group {
  std::string_view symbol;
  std::string_view heading;
  std::string_view count_line;
  int32_t n;
  std::array<std::array<int32_t, 2>, 11> pairs;
};

constexpr Cubic_Group Cubic_Groups[] = {
    {"23", " => Allowed cubic harmonics for point group < T, 23 >", " => Eleven coefficients", 11,
     {{{0, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}}}},
    {"m3", " => Allowed cubic harmonics for point group < Th, m3 >", " => Seven coefficients", 7,
     {{{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}}}},
    {"432", " => Allowed cubic harmonics for point group < O, 432 >", " => Six coefficients", 6,
     {{{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}}}},
    {"-43m", " => Allowed cubic harmonics for point group < Td, -43m >", " => Eight coefficients", 8,
     {{{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}}},
    {"m3m", " => Allowed cubic harmonics for point group < Oh, m3m >", " => Five coefficients", 5,
     {{{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}}},
};

/// The secant search shared by the two starting-order estimates: the order n at
/// which the envelope E(n, a) reaches `target`, starting from n0 and n0 + 5.
int32_t Secant_Order(double a, int32_t n0, double target) {
  double f0 = Bessel_Envelope(n0, a) - target;
  int32_t n1 = n0 + 5;
  double f1 = Bessel_Envelope(n1, a) - target;
  int32_t nn = n1;
  for (int32_t it = 0; it < 20; ++it) {
    const double step = (n1 - n0) / (1.0 - f0 / f1);
    const double next = n1 - step;
    // A flat or undefined envelope (equal values, a zero argument) ends the search.
    if (!std::isfinite(next) || std::fabs(next) > 1.0e9) break;
    nn = static_cast<int32_t>(next);
    if (nn == n1) break;
    n0 = n1;
    f0 = f1;
    n1 = nn;
    f1 = Bessel_Envelope(nn, a) - target;
  }
  return nn;
}

/// trunc(1.1 a) + 1, kept within the range of an order (also for a non-finite a).
int32_t First_Order(double a) {
  const double n = std::trunc(1.1 * a) + 1.0;
  return n < 1.0e9 ? static_cast<int32_t>(n) : 1000000000;
}

}  // namespace

// ---------------------------------------------------------------------------
// Legendre functions and real spherical harmonics
// ---------------------------------------------------------------------------
float Assoc_Legendre(int32_t l, int32_t m, float x) {
  if (m < 0 || m > l || std::fabs(x) > 1.0f) return 0.0f;
  float pmm = 1.0f;
  if (m > 0) {
    const float s = std::sqrt((1.0f - x) * (1.0f + x));
    float f = 1.0f;
    for (int32_t i = 1; i <= m; ++i) {
      pmm *= -s * f;
      f += 2.0f;
    }
  }
  if (l == m) return pmm;
  float pmm1 = x * static_cast<float>(2 * m + 1) * pmm;
  if (l == m + 1) return pmm1;
  float pll = 0.0f;
  for (int32_t j = m + 2; j <= l; ++j) {
    pll = (x * static_cast<float>(2 * j - 1) * pmm1 - static_cast<float>(j + m - 1) * pmm) /
          static_cast<float>(j - m);
    pmm = pmm1;
    pmm1 = pll;
  }
  return pll;
}

float Real_Spher_Harmonic(int32_t l, int32_t m, int32_t p, const Harmonic_Vector& u) {
  if (l == 0 && m == 0) return Y00;
  Harmonic_Vector v = u;
  const float r2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  if (std::fabs(r2 - 1.0f) > 2.0e-5f) {
    if (r2 <= 1.0e-5f) return 0.0f;
    const float r = std::sqrt(r2);
    for (float& c : v) c /= r;
  }
  // A vector within the band around unit length is used unscaled; its z component
  // may then exceed 1 by a few millionths, which would make the Legendre function 0.
  const float z = std::fmax(-1.0f, std::fmin(1.0f, v[2]));
  float phi = 0.0f;
  if (std::fabs(1.0f - z) >= 1.0e-5f && std::fabs(1.0f + z) >= 1.0e-5f) phi = std::atan2(v[1], v[0]);
  return Harmonic_Value(l, m, p, z, phi);
}

float Real_Spher_Harmonic_Angles(int32_t l, int32_t m, int32_t p, float theta, float phi) {
  const float x = static_cast<float>(std::cos(theta * Deg_To_Rad));
  return Harmonic_Value(l, m, p, x, phi * Deg_To_Rad);
}

float Sym_Adapted_Harmonic(int32_t l, int32_t m, int32_t p, const Harmonic_Vector& u) {
  if (l > 10 || m > 10 || m > l || m < 0) return 0.0f;
  const int32_t kind = p > 0 ? 1 : 2;
  const double f = harmonics_data::Density_Factors[l][kind - 1][m];
  return static_cast<float>(static_cast<double>(Real_Spher_Harmonic(l, m, p, u)) * f);
}

// ---------------------------------------------------------------------------
// Cubic harmonics
// ---------------------------------------------------------------------------
float Cubic_Harmonic(int32_t l, int32_t kind, const Harmonic_Vector& u) {
  return Sum_Cubic(l, kind, [&](int32_t m, int32_t p) { return Real_Spher_Harmonic(l, m, p, u); });
}

float Cubic_Harmonic_Angles(int32_t l, int32_t kind, float theta, float phi) {
  if (l > 10) return 0.0f;
  return Sum_Cubic(l, kind,
                   [&](int32_t m, int32_t p) { return Real_Spher_Harmonic_Angles(l, m, p, theta, phi); });
}

void pikout_lj_cubic(std::string_view group, Cubic_Harmonic_Pairs& pairs, int32_t& n, std::optional<int32_t> unit) {
  Clear_Harmonics_Error();
  const std::string_view symbol = group.substr(0, Len_Trim(group));
  for (const Cubic_Group& g : Cubic_Groups) {
    if (symbol != g.symbol) continue;
    n = g.n;
    for (int32_t i = 0; i < g.n; ++i) pairs[static_cast<std::size_t>(i)] = g.pairs[static_cast<std::size_t>(i)];
    if (unit && *unit > 0) {
      Unit_Write(*unit, "(a)", g.heading);
      Unit_Write(*unit, "(a)", g.count_line);
      std::string line;
      for (int32_t i = 0; i < g.n; ++i) {
        const auto& pr = g.pairs[static_cast<std::size_t>(i)];
        line += Fortran_Write("(a,2i3,a)", "  (", pr[0], pr[1], ")");
      }
      Write_Record(*unit, line);
    }
    return;
  }
  Set_Harmonics_Error(" Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
}

// ---------------------------------------------------------------------------
// Spherical Bessel functions and radial integrals
// ---------------------------------------------------------------------------
double Bessel_Envelope(int32_t n, double x) {
  return 0.5 * std::log10(6.28 * n) - n * std::log10(1.36 * x / n);
}

int32_t Bessel_Start_Order(double x, int32_t mp) {
  const double a = std::fabs(x);
  return Secant_Order(a, First_Order(a), mp);
}

int32_t Bessel_Start_Order_Digits(double x, int32_t n, int32_t mp) {
  const double a = std::fabs(x);
  const double h = 0.5 * mp;
  const double e = Bessel_Envelope(n, a);
  if (e <= h) return Secant_Order(a, First_Order(a), mp) + 10;
  return Secant_Order(a, n, h + e) + 10;
}

namespace {

/// j0 or j1 (order 0 or 1) by its power series, for |x| < 1:
/// j_l(x) = x^l/(2l+1)!! * sum_k (-x^2/2)^k / (k! (2l+3)(2l+5)...(2l+2k+1)).
double Small_Argument_J(int32_t order, double x) {
  const double y = -0.5 * x * x;
  double term = 1.0, sum = 1.0;
  for (int32_t k = 1; k <= 30; ++k) {
    term *= y / (k * (2.0 * (order + k) + 1.0));
    sum += term;
    if (std::fabs(term) <= 1.0e-17 * std::fabs(sum)) break;
  }
  return order == 0 ? sum : x / 3.0 * sum;
}

}  // namespace

void Spher_Bessel_J(int32_t n, double x, int32_t& nm, std::vector<double>& sj, std::vector<double>& dj) {
  if (n < 0) n = 0;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  if (sj.size() < size) sj.resize(size);
  if (dj.size() < size) dj.resize(size);
  if (std::fabs(x) <= 1.0e-30) {
    nm = n;
    for (std::size_t k = 0; k < size; ++k) sj[k] = dj[k] = 0.0;
    sj[0] = 1.0;
    if (n >= 1) dj[1] = 1.0 / 3.0;
    return;
  }
  if (!std::isfinite(x)) {
    // sin(x)/x has no value here; every order gets none either, without a recurrence
    // started from an order of a thousand million.
    nm = n;
    for (std::size_t k = 0; k < size; ++k) sj[k] = dj[k] = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  // Below |x| = 1 the closed forms of j0 and j1 lose digits to cancellation (j1 all of
  // them near 1e-8), so their power series are summed there instead.
  const bool series = std::fabs(x) < 1.0;
  const double sa = series ? Small_Argument_J(0, x) : std::sin(x) / x;
  sj[0] = sa;
  double sb = 0.0;
  if (n >= 1) {
    sb = series ? Small_Argument_J(1, x) : (sa - std::cos(x)) / x;
    sj[1] = sb;
  }
  if (n < 2) {
    nm = n;
  } else {
    const int32_t m = Bessel_Start_Order(x, 200);
    int32_t start = 0;
    if (m < n) {
      nm = m;
      start = m;
    } else {
      nm = n;
      start = Bessel_Start_Order_Digits(x, n, 15);
    }
    double f0 = 0.0;
    double f1 = 1.0e-100;
    double f = 0.0;
    for (int32_t k = start; k >= 0; --k) {
      f = (2.0 * k + 3.0) * f1 / x - f0;
      if (k <= nm) sj[static_cast<std::size_t>(k)] = f;
      f0 = f1;
      f1 = f;
    }
    const double scale = std::fabs(sa) > std::fabs(sb) ? sa / f : sb / f0;
    for (int32_t k = 0; k <= nm; ++k) sj[static_cast<std::size_t>(k)] *= scale;
  }
  // j0' = -j1 exactly; the difference quotient of cos x and j0 would cancel at small x.
  dj[0] = n >= 1 ? -sb : (series ? -Small_Argument_J(1, x) : (std::cos(x) - sa) / x);
  for (int32_t k = 1; k <= nm; ++k)
    dj[static_cast<std::size_t>(k)] = sj[static_cast<std::size_t>(k - 1)] - (k + 1.0) * sj[static_cast<std::size_t>(k)] / x;
}

float Slater_Bessel_Integral(int32_t n, int32_t l, float z, float s) {
  if (n < -1 || l < 0 || l > n + 1) return 0.0f;
  const float d = z * z + s * s;
  float b = 1.0f;
  for (int32_t i = 0; i < l; ++i) b *= 2.0f * s / d;
  float f = 1.0f;
  for (int32_t i = 2; i <= l; ++i) f *= static_cast<float>(i);
  if (l == n + 1) return f * b / d;
  const float value_l = static_cast<float>(2 * l + 2) * f * b * z / (d * d);
  if (l == n) return value_l;
  float a = f * b / d;
  float c = value_l;
  for (int32_t np = l + 1; np <= n; ++np) {
    const float next = (2.0f * z * static_cast<float>(np + 1) * c - static_cast<float>((np + l + 1) * (np - l)) * a) / d;
    a = c;
    c = next;
  }
  return c;
}

}  // namespace orvl
