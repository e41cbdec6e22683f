// geometric_factor.cpp
// Lorentz, absorption and polarisation factors of a reflection.
#include "refinement/profile/geometric_factor.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/math/general_maths.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/profile/profile_store.hpp"

namespace ks {

namespace {

// Sines no larger than this in magnitude count as zero, so the path lengths and quotients built on
// them never divide by a vanishing number.
constexpr float Tiny = 1.0e-6f;

// exp(-mu / s), 0 when the path along the surface is infinite (s = 0).
float Exp_Path(float mu, float s) { return std::fabs(s) > Tiny ? std::exp(-mu / s) : 0.0f; }

// Cylinder absorption for mu = muR, with s = sin theta (not negative, because of the square roots)
// and s2 its square. Below 3 it is an exponential of a polynomial in mu; from 3 on it is a power
// law that falls from p towards c0. At mu = 3 the base of dd is 1, so dd = 1 and the result is
// exactly p.
float Cylinder_Iabscor4(float mu, float s, float s2) {
  if (mu < 3.0f) {
    const float b = 0.109561f * std::sqrt(s) - 26.0456f +
                    (25.99978f - 0.01911f * std::pow(s, 0.25f)) * std::exp(-0.024514f * s) +
                    mu * (s * ((1.219077f + 0.871081f * s) * std::sqrt(s) - 0.39499f - 0.2327f * s2) - 0.02489f -
                          1.31268f * s2 + mu * (0.003045f + 0.018167f * s - 0.03305f * s2));
    return std::exp(-mu * (1.697653f + mu * b));
  }
  const float c0 = 0.00044365f - 0.004259f / std::pow(1.0f + 0.41051f * s, 148.4202f);
  const float p = 0.01433902f + s * (0.11075504f + s * (-0.0877629f + s * (0.1002088f - 0.0336778f * s)));
  const float dd = std::pow(1.0f + (mu - 3.0f) * ((0.013869f - 0.01249f * s) * std::exp(3.27094f * s) +
                                                  (0.337894f + 13.77317f * s) / std::pow(1.0f + 11.53544f * s, 1.555039f)),
                            1.163198f - 0.13576f * std::sqrt(s) + 1.933433f / std::pow(1.0f + 23.12967f * s, 1.686715f));
  return c0 + (p - c0) / dd;
}

// The cases are tried in order: X-ray multilayers use the layer list and ignore MuR, then a
// negligible muR gives 1, and only then does the geometry choose the formula. A geometry without a
// branch here also gives 1.
float Absorption(const Pattern_Settings_Type& s, std::span<const float> rmua, float sn, float s2, float c, float p,
                 std::int32_t k) {
  const bool xray = Is_X_Ray_Job(s.Job);
  if (Is_Multilayer_Geometry(s.Ilo) && xray) {
    float a = 1.0f;
    if (rmua.empty()) return a;
    // The last entry is the layer of the reflection itself; each layer before it is crossed on the
    // way in and again on the way out, hence the factor 2. With rmua = {0.1, 0.2} and sn = 0.5 the
    // covering layer leaves exp(-0.2 / 0.5) = 0.670.
    for (std::size_t i = 0; i + 1 < rmua.size(); ++i) a *= Exp_Path(2.0f * rmua[i], sn);
    const float own = rmua.back();
    if (own > 1e-5f) a *= 0.5f * (1.0f - Exp_Path(2.0f * own, sn)) / own;
    return a;
  }
  const float mu = k == 2 ? s.MuR2 : s.MuR;
  if (mu < 1e-6f) return 1.0f;
  if (s.Ilo == Pattern_Geometry::Bragg_Brentano || Is_Debye_Scherrer_Geometry(s.Ilo)) {
    if (s.Iabscor == 2) return std::exp(-(1.7133f - 0.0368f * s2) * mu + (0.0927f + 0.375f * s2) * mu * mu);
    if (s.Iabscor == 4) return Cylinder_Iabscor4(mu, sn, s2);
    return 1.0f;
  }
  if (s.Ilo == Pattern_Geometry::Transmission) return Exp_Path(mu, c) / c;
  if (s.Ilo == Pattern_Geometry::Transmission_Psd) {
    // s0 belongs to the incident path and sp to the diffracted one. With PSD = 30, p = 30 and mu =
    // 1, sp = 0.866 and s0 = 0.5, so den = 0.423 and the result is (0.315 - 0.135) / 0.423 =
    // 0.425.
    const float sp = orvl::Sin_Deg_sp(p + s.PSD), s0 = orvl::Sin_Deg_sp(s.PSD);
    if (std::fabs(sp) <= Tiny) return 0.0f;  // the diffracted beam runs along the surface
    const float den = 1.0f - s0 / sp;
    // Where sin(2theta + PSD) = sin(PSD) the two paths are equal: the limit mu/sin(PSD) exp(-mu/sin(PSD)).
    if (std::fabs(den) <= Tiny) return std::fabs(s0) > Tiny ? mu / s0 * Exp_Path(mu, s0) : 0.0f;
    return (Exp_Path(mu, sp) - Exp_Path(mu, s0)) / den;
  }
  return 1.0f;
}

float File_Correction(const Pattern_Settings_Type& s, float v) {
  // The shorter of the two lists sets the table length, so an x without a y is never read.
  const std::size_t n = std::min(s.Cor_X.size(), s.Cor_Y.size());
  if (s.Cor == Correction_File::Table && n >= 1) {
    if (n == 1) return s.Cor_Y[0];
    // An index below 1 is raised to 1, so a value before the table is extrapolated along the first
    // interval, while the far end holds its last value.
    const std::int32_t i = std::max(orvl::Locate_In_Sorted(s.Cor_X, static_cast<std::int32_t>(n), v), 1);
    // At or beyond the last abscissa the last value holds: the table gives nothing after it.
    if (static_cast<std::size_t>(i) >= n) return s.Cor_Y[n - 1];
    const float x0 = s.Cor_X[i - 1], x1 = s.Cor_X[i], y0 = s.Cor_Y[i - 1], y1 = s.Cor_Y[i];
    // Linear interpolation: between (10, 1.0) and (20, 1.2), v = 15 gives 1.1. A repeated abscissa
    // would divide by zero and takes the left value instead.
    return x1 != x0 ? y0 + (v - x0) * (y1 - y0) / (x1 - x0) : y0;
  }
  if (s.Cor == Correction_File::Model && s.Cor_Model == 1 && !s.Cor_Y.empty()) {
    // Cor_Y holds polynomial coefficients in rising order and vp carries the running power of v:
    // {1, 0.01, 0.0001} at v = 10 gives 1 + 0.1 + 0.01 = 1.11.
    float r = s.Cor_Y[0], vp = 1.0f;
    for (std::size_t j = 1; j < s.Cor_Y.size(); ++j) {
      vp *= v;
      r += s.Cor_Y[j] * vp;
    }
    return r;
  }
  return 1.0f;
}

}  // namespace

// The coefficients depend on the angle alone, so one set serves every wavelength of a bank.
// Tof_Absorption uses k[0] and k[1] in its model 2 and k[2] to k[9] in its model 4. The latter
// eight are the same expressions as in Cylinder_Iabscor4, so a change to one place must be made in
// the other. x must not be negative.
std::array<float, 10> Cyl_Absorption_Coeff(float x) {
  const float x2 = x * x, sx = std::sqrt(x);
  std::array<float, 10> k{};
  k[0] = 1.71133f - 0.0368f * x2;
  k[1] = -0.0927f - 0.375f * x2;
  k[2] = 1.697653f;
  k[3] = (25.99978f - 0.01911f * std::pow(x, 0.25f)) * std::exp(-0.024514f * x) - 26.0456f + 0.109561f * sx;
  k[4] = (0.871081f * x * sx - 0.2327f * x2 - 0.39499f) * x + 1.219077f * x * sx - 0.02489f - 1.31268f * x2;
  k[5] = 0.018167f * x + 0.003045f - 0.03305f * x2;
  k[6] = (((0.1002088f - 0.0336778f * x) * x - 0.0877629f) * x + 0.11075504f) * x + 0.01433902f;
  k[7] = (0.013869f - 0.01249f * x) * std::exp(3.27094f * x) +
         (13.77317f * x + 0.337894f) / std::pow(11.53544f * x + 1.0f, 1.555039f);
  k[8] = 1.163198f - 0.13576f * sx + 1.933433f / std::pow(23.12967f * x + 1.0f, 1.686715f);
  k[9] = 0.00044365f - 0.004259f / std::pow(0.41051f * x + 1.0f, 148.4202f);
  return k;
}

void CYL_ABSORPTION_COEFF(Profile_State_Type& profile, float x) { profile.CYL_ABS_K = Cyl_Absorption_Coeff(x); }

float Geom_Factor(const Pattern_Settings_Type& s, std::span<const float> rmua, float glb9, float d, float sn, float c,
                  float p, std::int32_t k) {
  // Time of flight and energy leave here, before any angle term: neither passes through Absorption
  // or the polarisation switch, and the energy factor does not use the correction file either.
  if (s.Uni == X_Unit::Time_Of_Flight) return 0.5f * glb9 * d * d * d * d * File_Correction(s, p);
  if (s.Uni == X_Unit::Energy) return d * d;
  const float s2 = sn * sn;
  // cos^2(2theta) from 1 - 2 sin^2(theta): sn = 0.5 gives 0.5 * 0.5 = 0.25, which is cos^2 of 60
  // degrees.
  const float c2 = (1.0f - 2.0f * s2) * (1.0f - 2.0f * s2);
  const bool xray = Is_X_Ray_Job(s.Job);
  float h = 1.0f, z = 1.0f;
  if (s.Ilo == Pattern_Geometry::Flat_Plate_Psd) {
    const float sp = orvl::Sin_Deg_sp(p - s.PSD);
    // At 2theta = PSD the diffracted beam leaves along the surface: no intensity reaches the detector.
    if (std::fabs(sp) <= Tiny) return 0.0f;
    h = 1.0f + orvl::Sin_Deg_sp(s.PSD) / sp;
  }
  if (s.Ilo == Pattern_Geometry::Bragg_Brentano && s.Sent0 > 0.0f && xray) {
    const float lim = orvl::Sin_Deg_sp(s.Sent0 / 2.0f);
    // Below half the angle Sent0 the intensity is reduced in proportion to sin theta; at sn = lim
    // the ratio is 1, so the factor joins the uncorrected range without a step.
    if (lim >= sn) z = sn / lim;
  }
  float g = 1.0f;
  if (s.Ilo != Pattern_Geometry::No_Correction) g = Absorption(s, rmua, sn, s2, c, p, k) / (2.0f * s2 * c * h);
  // Polarisation is applied to X-ray jobs only, and a calculation job also needs a geometry. The
  // synchrotron data format takes precedence over the geometry, so the switch is not reached for
  // it.
  if (s.Job == Data_Job::X_Rays || (s.Job == Data_Job::X_Ray_Calculation && s.Ilo != Pattern_Geometry::No_Correction)) {
    if (s.Ins == Data_Format::Synchrotron) {
      g *= 1.0f - s.Rpolarz + s.Rpolarz * c2;
    } else {
      switch (s.Ilo) {
        case Pattern_Geometry::Bragg_Brentano:
        case Pattern_Geometry::Flat_Plate_Psd:
        case Pattern_Geometry::Multilayer_Monochromator:
          g *= z * (1.0f + s.Cthm * c2);
          break;
        case Pattern_Geometry::Transmission:
        case Pattern_Geometry::Transmission_Psd: {
          const float rc = std::sqrt(s.Cthm);
          // Two monochromator terms, one with Cthm and one with its square root, weighted by
          // Rpolarz. For Cthm = 1 both become (1 + c2) / 2 and the weight no longer matters.
          g *= s.Rpolarz * (1.0f + s.Cthm * c2) / (1.0f + s.Cthm) + (1.0f - s.Rpolarz) * (1.0f + rc * c2) / (1.0f + rc);
          break;
        }
        case Pattern_Geometry::Synchrotron:
        case Pattern_Geometry::Debye_Scherrer:
          g *= 1.0f - s.Rpolarz + s.Rpolarz * c2;
          break;
        case Pattern_Geometry::No_Correction:
        case Pattern_Geometry::Multilayer:
          break;
      }
    }
  }
  return g * File_Correction(s, p);
}

void REFL_GEOM_FACTOR(const Model_Type& model, const Patterns_Type& patterns, const Profile_Work_Type& profile_work,
                      std::int32_t phase, std::int32_t pat, float d, float s, float c, float p, float& g,
                      std::int32_t k) {
  const Pattern_Settings_Type ps = Load_Pattern_Settings(model, patterns, profile_work, pat);
  std::vector<float> rmua;
  // Layers are collected from 1 up to the reflection's own phase, because Absorption reads the
  // last entry as the reflecting layer and the earlier ones as its cover. The clamp keeps at least
  // one entry and stays within NPHT.
  for (std::int32_t ph = 1; ph <= std::clamp(phase, 1, NPHT); ++ph) {
    rmua.push_back(model.Phase_Pattern_Data(ph, pat).Items.Rmua);
  }
  g = Geom_Factor(ps, rmua, model.GLOBAL_PARAMS(Global_Slot::Lambda, pat).Value, d, s, c, p, k);
}

}  // namespace ks
