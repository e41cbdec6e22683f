// form_factor_fit.cpp
// The fit of four Gaussians and a constant to a tabulated form factor, so that a species
// given by a table can be evaluated like one with built-in coefficients: a variable-metric
// descent (Davidon-Fletcher-Powell) with Davidon's cubic line step on the sum of squared
// residuals.
#include <algorithm>
#include <cmath>
#include <vector>

#include "refinement/rigid_bodies/form_factor_fit.hpp"

#include "refinement/dims/release_limits.hpp"

namespace ks {

namespace {

using Coefficients = std::array<float, 10>;

/// Coefficients that the fit uses: min(N, 9).
std::int32_t Used(const Form_Factor_Fit_Type& fit) { return std::min(fit.Points(), 9); }

/// The residuals Y - model of every point.
std::vector<double> Residuals(const Form_Factor_Fit_Type& fit, const Coefficients& c) {
  const std::int32_t pairs = (Used(fit) + 1) / 2;
  std::vector<double> r(fit.X.size());
  for (std::size_t i = 0; i < fit.X.size(); ++i) {
    double m = 0.0;
    for (std::int32_t j = 0; j < pairs; ++j)
      m += static_cast<double>(c[static_cast<std::size_t>(2 * j)]) * std::exp(-static_cast<double>(c[static_cast<std::size_t>(2 * j + 1)]) * fit.X[i]);
    r[i] = fit.Y[i] - m;
  }
  return r;
}

double Chi2(const Form_Factor_Fit_Type& fit, const Coefficients& c) {
  double s = 0.0;
  for (double r : Residuals(fit, c)) s += r * r;
  return s;
}

std::array<double, 10> Gradient(const Form_Factor_Fit_Type& fit, const Coefficients& c) {
  std::array<double, 10> g{};
  const std::int32_t p = Used(fit), pairs = (p + 1) / 2;
  const std::vector<double> r = Residuals(fit, c);
  for (std::int32_t j = 0; j < pairs; ++j) {
    const auto a = static_cast<std::size_t>(2 * j), b = a + 1;
    double sa = 0.0, sb = 0.0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      const double e = std::exp(-static_cast<double>(c[b]) * fit.X[i]);
      sa += r[i] * e;
      sb += r[i] * fit.X[i] * e;
    }
    g[a] = -2.0 * sa;
    g[b] = 2.0 * c[a] * sb;
  }
  // Entries past the coefficients used stay where they are (the constant's exponent too).
  for (std::int32_t k = p; k < 10; ++k) g[static_cast<std::size_t>(k)] = 0.0;
  return g;
}

Coefficients Step(const Coefficients& c, const std::vector<double>& d, double alpha) {
  Coefficients x = c;
  for (std::size_t k = 0; k < d.size(); ++k) x[k] = static_cast<float>(c[k] + alpha * d[k]);
  return x;
}

double Dot(const std::vector<double>& a, const std::array<double, 10>& b) {
  double s = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

}  // namespace

void FF_FIT_CHI2(const Form_Factor_Fit_Type& fit, const std::array<float, 10>& c, float& chi2) {
  chi2 = fit.Points() < 1 ? 0.0f : static_cast<float>(Chi2(fit, c));
}

void GRAD(const Form_Factor_Fit_Type& fit, const std::array<float, 10>& c, std::array<float, 10>& g) {
  const std::array<double, 10> d = Gradient(fit, c);
  for (std::size_t k = 0; k < 10; ++k) g[k] = static_cast<float>(d[k]);
}

float STEEP(const Form_Factor_Fit_Type& fit, std::array<float, 10>& c, std::int32_t iterations, std::int32_t n) {
  const auto N = static_cast<std::size_t>(std::clamp(n, 0, 10));
  double f = Chi2(fit, c);
  if (iterations <= 0 || N == 0 || fit.Points() < 1) return static_cast<float>(f);
  std::array<double, 10> g = Gradient(fit, c);
  std::vector<double> H(N * N, 0.0);
  const auto identity = [&] {
    std::fill(H.begin(), H.end(), 0.0);
    for (std::size_t k = 0; k < N; ++k) H[k * N + k] = 1.0;
  };
  identity();
  std::vector<double> d(N);
  for (std::int32_t it = 0; it < iterations; ++it) {
    for (std::size_t i = 0; i < N; ++i) {
      d[i] = 0.0;
      for (std::size_t k = 0; k < N; ++k) d[i] -= H[i * N + k] * g[k];
    }
    double s0 = Dot(d, g);
    if (!(s0 < 0.0)) {
      // Not a descent direction: start again from the steepest descent.
      identity();
      for (std::size_t i = 0; i < N; ++i) d[i] = -g[i];
      s0 = Dot(d, g);
      if (!(s0 < 0.0)) break;  // a stationary point
    }
    double alpha = std::min(1.0, std::fabs(2.0 * f / s0));
    const Coefficients trial = Step(c, d, alpha);
    const double f1 = Chi2(fit, trial);
    const double s1 = Dot(d, Gradient(fit, trial));
    // Davidon's cubic interpolation between the two points; when it has no real minimum the
    // trial step itself is tried.
    const double z = 3.0 * (f - f1) / alpha + s0 + s1;
    const double w2 = z * z - s0 * s1;
    double next = alpha;
    if (w2 >= 0.0) {
      const double w = std::sqrt(w2);
      const double den = s1 - s0 + 2.0 * w;
      if (den != 0.0) next = alpha * (1.0 - (s1 + w - z) / den);
      if (!(next > 0.0) || !std::isfinite(next)) next = alpha;
    }
    // The step is taken where chi2 falls: the cubic step, the trial step, or halvings of the
    // shorter of them.
    Coefficients x = Step(c, d, next);
    double fx = Chi2(fit, x);
    if (f1 < fx) {
      x = trial;
      fx = f1;
      next = alpha;
    }
    for (int k = 0; k < 30 && !(fx < f); ++k) {
      next *= 0.5;
      x = Step(c, d, next);
      fx = Chi2(fit, x);
    }
    if (!(fx < f)) break;  // no step lowers chi2
    const std::array<double, 10> gx = Gradient(fit, x);
    std::vector<double> s(N), y(N), Hy(N, 0.0);
    for (std::size_t k = 0; k < N; ++k) {
      s[k] = static_cast<double>(x[k]) - c[k];
      y[k] = gx[k] - g[k];
    }
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t k = 0; k < N; ++k) Hy[i] += H[i * N + k] * y[k];
    double sy = 0.0, yHy = 0.0;
    for (std::size_t k = 0; k < N; ++k) {
      sy += s[k] * y[k];
      yHy += y[k] * Hy[k];
    }
    if (sy > 0.0 && yHy > 0.0)
      for (std::size_t i = 0; i < N; ++i)
        for (std::size_t k = 0; k < N; ++k) H[i * N + k] += s[i] * s[k] / sy - Hy[i] * Hy[k] / yHy;
    c = x;
    f = fx;
    g = gx;
  }
  return static_cast<float>(f);
}

bool FIT_FF_COEFF(Structure_Factors_State_Type& sf, std::int32_t species, const Form_Factor_Table_Type& table, std::int32_t pattern) {
  const std::size_t n = std::min(table.S.size(), table.F.size());
  if (n < 1 || n > static_cast<std::size_t>(N_FORM) || species < 1 || species > N_SPE || pattern < 1 || pattern > NPATT)
    return false;
  Form_Factor_Fit_Type fit;
  for (std::size_t i = 0; i < n; ++i) {
    fit.X.push_back(table.S[i] * table.S[i]);
    fit.Y.push_back(table.F[i]);
  }
  const std::int32_t p = Used(fit);
  Coefficients c{};
  for (std::int32_t j = 1; j <= p / 2; ++j) {
    c[static_cast<std::size_t>(2 * j - 2)] = static_cast<float>(2 * j - 1);
    c[static_cast<std::size_t>(2 * j - 1)] = static_cast<float>(2 * j);
  }
  if (p % 2 == 1) c[static_cast<std::size_t>(p - 1)] = static_cast<float>(p);
  // The descent runs until chi2 stops falling: three steps from these start values leave
  // the curve far from the table.
  STEEP(fit, c, 2000, 10);
  if (std::fabs(c[2]) <= 1.0e-10f) c[2] = -1.0e-6f;
  std::array<float, N_FORM>& coef = sf.SPECIES_SLOTS(pattern).Coef(species);
  for (std::size_t k = 0; k < 9; ++k) coef[k] = c[k];
  coef[9] = c[0] + c[2] + c[4] + c[6] + c[8];
  return true;
}

}  // namespace ks
