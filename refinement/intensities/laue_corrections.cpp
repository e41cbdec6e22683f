// laue_corrections.cpp
// Corr = Lp * Flux * Abs * Eff * Ext of one Laue observation. Absorption is read and kept by
// the control file but does not enter the calculation: its factor is always 1.
#include "refinement/intensities/laue_corrections.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/intensities/extinction.hpp"

namespace ks {
namespace {

// Builds the correction factor of one Laue observation and stores it in CORR, together with the
// derivatives of its refined parameters. LAUE_CORRECTIONS drives the work: it multiplies the
// starting factor by extinction, incident flux and detector efficiency in turn. Since the factors
// multiply, each one leaves its derivative in DERIV divided by its own value, so no later factor
// has to rescale it. Flux comes from a Chebyshev exponential, a fixed table or refinable points,
// and the efficiency uses the same Chebyshev sum as the first of these.
constexpr std::int32_t N_Efficiency = 12;
constexpr std::int32_t N_Chebyshev = 60;

// A parameter number of 0 marks a value that is not refined; it is skipped, as is a number beyond
// DERIV.
void Set_Deriv(Lsq_Work_Type& lsq, std::int32_t n, float v) {
  if (n >= 1 && lsq.DERIV.Allocated() && n <= lsq.DERIV.Extent(0)) lsq.DERIV(n) = v;
}

// Values below 1.0E-10, negative ones included, give 0, so a relative derivative vanishes instead
// of dividing by almost nothing.
float Inverse(float v) { return v < 1.0e-10f ? 0.0f : 1.0f / v; }

// Entries count from 1; a k of 0 or beyond the list means that the factors are not recorded, while
// CORR is still calculated.
bool List_Entry(const Laue_Lists_Type& laue, std::int32_t k) {
  return k >= 1 && laue.LCORR_FLUX.Allocated() && k <= laue.LCORR_FLUX.Extent(0);
}

/// The Chebyshev argument of a wavelength: 2 (lambda - middle) / range, kept inside [-1, 1]
/// so that a Lambda_norm or a wavelength outside the range does not leave the domain of the
/// arc cosine; a range of zero width puts every wavelength at the middle.
float Normalised(float lambda, float lmin, float lmax) {
  const float r = lmax - lmin;
  // The negated test also catches a reversed range and a NaN, which r <= 0 would let through.
  if (!(r > 0.0f)) return 0.0f;
  const float x = 2.0f * (lambda - 0.5f * (lmin + lmax)) / r;
  return std::clamp(x, -1.0f, 1.0f);
}

/// Extinction factor y of models 1 and 4 with its relative derivatives (dy/dq)/y set in DERIV;
/// 1 for the other models and, with the warning left for the pass, beyond the limiting sphere.
float Laue_Extinction(Model_Type& model, Lsq_Work_Type& lsq, Main_State_Type& main_state, std::int32_t p,
                      std::int32_t ph, const std::array<float, 3>& H, float s, float lambda, float F2, bool& computed) {
  const Extinction_Factor_Type f = SHELX_EXTINCTION(model, main_state, p, ph, H, s * s, lambda, F2);
  // Used is both the number of derivatives delivered and the sign that a factor was computed.
  computed = f.Used != 0;
  for (std::int32_t i = 0; i < f.Used; ++i)
    Set_Deriv(lsq, model.PHASE_PARAMS(ph, Phase_Slot::Ext1 + i, p).Number,
              f.Dy[static_cast<std::size_t>(i)] * Inverse(f.Y));
  return f.Y;
}

/// Linear interpolation in the fixed spectrum table of pattern p. The interval is kept inside
/// the table, so that a wavelength at or beyond either end uses the first or the last interval
/// instead of reading past the end; a table of one point gives its flux.
float Fixed_Table_Flux(Patterns_Type& patterns, std::int32_t p, float lambda) {
  const std::int32_t n = patterns.LAUE_SPECTRUM_POINTS(p);
  // Without a usable table the flux is neutral. The flux values of the table are held in BK,
  // parallel to its wavelengths.
  if (n < 1 || !patterns.LAUE_SPECTRUM_LAMBDA.Allocated() || n > patterns.LAUE_SPECTRUM_LAMBDA.Extent(0)) return 1.0f;
  if (n == 1) return patterns.BK(1, p);
  const std::span<const float> l(&patterns.LAUE_SPECTRUM_LAMBDA(1, p), static_cast<std::size_t>(n));
  // The clamp keeps both i and i + 1 inside the table: with 5 points, a result of 0 becomes 1 and
  // 5 becomes 4. Beyond the ends the line of the outer interval is extended, not held constant.
  const std::int32_t i = std::clamp(orvl::Locate_In_Sorted(l, n, lambda), 1, n - 1);
  const float l1 = patterns.LAUE_SPECTRUM_LAMBDA(i, p), l2 = patterns.LAUE_SPECTRUM_LAMBDA(i + 1, p);
  const float f1 = patterns.BK(i, p), f2 = patterns.BK(i + 1, p);
  if (!(l2 != l1)) return f1;
  return f1 + (lambda - l1) * (f2 - f1) / (l2 - l1);
}

}  // namespace

// Each term is T_i(x) = cos(i acos x) less its value at Lambda_norm, so S is zero at that
// wavelength whatever the coefficients are. The sum starts at i = 1 because a constant term would
// cancel. The values stored in g are the derivatives of S with respect to the coefficients.
void Chebyshev_Lambda_Sum(const Model_Type& model, std::int32_t p, float lambda, std::int32_t n, std::span<const float> c,
                          float& S, std::span<float> g) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const float t = std::acos(Normalised(lambda, it.Lambda_min, it.Lambda_max));
  const float tn = std::acos(Normalised(it.Lambda_norm, it.Lambda_min, it.Lambda_max));
  S = 0.0f;
  const std::int32_t m = std::min<std::int32_t>(n, static_cast<std::int32_t>(c.size()));
  for (std::int32_t i = 1; i <= m; ++i) {
    const float Ti = std::cos(static_cast<float>(i) * t) - std::cos(static_cast<float>(i) * tn);
    S += c[static_cast<std::size_t>(i - 1)] * Ti;
    if (static_cast<std::size_t>(i) <= g.size()) g[static_cast<std::size_t>(i - 1)] = Ti;
  }
}

void Incident_Spectrum_Chebyshev(const Model_Type& model, std::int32_t p, float lambda, std::int32_t n, std::span<const float> c,
                                 float& flux, std::span<float> g) {
  float S = 0.0f;
  Chebyshev_Lambda_Sum(model, p, lambda, n, c, S, g);
  // The exponential keeps the flux positive, and it is exactly 1 at Lambda_norm, where S is zero.
  flux = std::exp(-S);
  // By the chain rule the derivative of exp(-S) is -flux times the term already held in g.
  for (float& gi : g.first(std::min<std::size_t>(g.size(), static_cast<std::size_t>(std::max(n, 0))))) gi *= -flux;
}

// Interpolates between refinable flux points; w1 and w2 are the derivatives of the flux with
// respect to the two values used. On failure the caller gets ok false, a flux of 1 and no codes.
void Incident_Spectrum_Interpolate(const Model_Type& model, std::int32_t p, float lambda, float& flux, std::int32_t& code1,
                                   float& w1, std::int32_t& code2, float& w2, bool& ok) {
  flux = 1.0f;
  code1 = code2 = 0;
  w1 = w2 = 0.0f;
  ok = false;
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  const std::int32_t n = std::min<std::int32_t>(d.Items.Inc_Spect, IBACP);
  if (n < 1) return;
  const std::span<const float> l(&d.Background_Position[1], static_cast<std::size_t>(n));
  // Wavelengths outside the points are refused here, not extrapolated.
  if (lambda < l[0] || lambda > l[static_cast<std::size_t>(n - 1)]) return;
  const auto F = [&](std::int32_t i) -> const Param_Slot_Type& {
    return model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + i, p);
  };
  ok = true;
  if (n == 1) {
    flux = F(1).Value;
    code1 = F(1).Number;
    w1 = code1 != 0 ? 1.0f : 0.0f;
    return;
  }
  const std::int32_t i = std::clamp(orvl::Locate_In_Sorted(l, n, lambda), 1, n - 1);
  const float li = l[static_cast<std::size_t>(i - 1)], lj = l[static_cast<std::size_t>(i)];
  // With points at 1.0 and 2.0, a wavelength of 1.25 gives x = 0.25 and weights of 0.75 and 0.25.
  // Two points at the same wavelength give x = 0, so the first one is used.
  const float x = lj != li ? (lambda - li) / (lj - li) : 0.0f;
  flux = F(i).Value + x * (F(i + 1).Value - F(i).Value);
  if (F(i).Number != 0) {
    code1 = F(i).Number;
    w1 = 1.0f - x;
  }
  if (F(i + 1).Number != 0) {
    code2 = F(i + 1).Number;
    w2 = x;
  }
}

// Calculates CORR of observation w and, when k names an entry of the correction list, records the
// factors there. LCORR_LAMBDA and LCORR_ABS of that entry are not touched.
void LAUE_CORRECTIONS(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections, Laue_Lists_Type& laue,
                      const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, Main_State_Type& main_state,
                      std::int32_t p, std::int32_t w, std::int32_t ph, const std::array<float, 3>& H, float s,
                      float lambda, float F2, std::int32_t k) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const Phase_Items_Type& pi = model.Phase_Data_Set(ph).Items;
  // With no spectrum, absorption model or efficiency set, the observation is treated as
  // monochromatic and starts from 1 instead of the stored column.
  const bool mono = it.Inc_Spect == 0 && it.Abs_Model == 0 && it.Det_Eff == 0;
  float corr = mono ? 1.0f : reflections.REFS(w, Refl_Col::Inv_Sin2_Theta, p);
  const float cos_b = orvl::Cos_Deg_sp(profile_work.BETI(w, p));
  if (pi.Nvk_Marker == 1 && pi.EFF_MOMENT != 0 && reflections.IHKL(w, p) != 0) corr *= static_cast<float>(pi.Nvk);
  // A reflection with zero indices leaves before extinction, flux and efficiency, and its list
  // entry is not updated.
  if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) {
    reflections.CORR(w, p) = corr;
    return;
  }
  const bool entry = List_Entry(laue, k);
  bool computed = false;
  // Extinction has to precede the monochromatic return, since it applies to that case as well.
  const float y = Laue_Extinction(model, lsq, main_state, p, ph, H, s, lambda, F2, computed);
  corr *= y;
  if (computed && entry) laue.LCORR_EXT(k) = y;
  if (mono) {
    reflections.CORR(w, p) = corr;
    return;
  }
  float flux = 1.0f;
  const auto flux_slot = [&](std::int32_t i) -> const Param_Slot_Type& {
    return model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + i, p);
  };
  if (it.Inc_Spect == 1) {
    std::vector<float> c;
    // The first coefficient within 1.0E-10 of zero ends the series, so any coefficients after it
    // are ignored.
    for (std::int32_t i = 1; i <= N_Chebyshev && std::fabs(flux_slot(i).Value) > 1.0e-10f; ++i)
      c.push_back(flux_slot(i).Value);
    const std::int32_t n = static_cast<std::int32_t>(c.size());
    if (n > 0) {
      std::vector<float> g(c.size());
      Incident_Spectrum_Chebyshev(model, p, lambda, n, c, flux, g);
      for (std::int32_t i = 1; i <= n; ++i)
        if (flux_slot(i).Number != 0)
          Set_Deriv(lsq, flux_slot(i).Number, g[static_cast<std::size_t>(i - 1)] * Inverse(flux));
    }
  } else if (it.Inc_Spect == 2) {
    // The fixed table has no refinable parameters, so no derivatives are set.
    flux = Fixed_Table_Flux(patterns, p, lambda);
  } else if (it.Inc_Spect != 0) {
    std::int32_t c1 = 0, c2 = 0;
    float w1 = 0.0f, w2 = 0.0f;
    bool ok = false;
    Incident_Spectrum_Interpolate(model, p, lambda, flux, c1, w1, c2, w2, ok);
    // The message does not stop the calculation: it goes on with a flux of 1 and no derivatives.
    if (!ok) orvl::Unit_List_Write(orvl::Std_Output_Unit, "  Error in Incident_Spectrum_Interpolate");
    if (c1 != 0) Set_Deriv(lsq, c1, w1 * Inverse(flux));
    if (c2 != 0) Set_Deriv(lsq, c2, w2 * Inverse(flux));
  }
  if (entry) laue.LCORR_FLUX(k) = flux;
  corr *= flux;
  float eff = 1.0f;
  // Without an efficiency model the factor is just 1 / cos_b; a Det_Eff other than 0 or 1 leaves
  // it at 1.
  if (it.Det_Eff == 0) {
    eff = 1.0f / cos_b;
  } else if (it.Det_Eff == 1) {
    std::array<float, N_Efficiency> e{}, g{};
    for (std::int32_t i = 1; i <= N_Efficiency; ++i)
      e[static_cast<std::size_t>(i - 1)] = model.GLOBAL_PARAMS(i, p).Value;
    float S = 0.0f;
    Chebyshev_Lambda_Sum(model, p, lambda, N_Efficiency, e, S, g);
    // S is zero at Lambda_norm, so the efficiency is 1 there at any angle.
    eff = 1.0f + S / cos_b;
    for (std::int32_t i = 1; i <= N_Efficiency; ++i)
      if (model.GLOBAL_PARAMS(i, p).Number != 0)
        Set_Deriv(lsq, model.GLOBAL_PARAMS(i, p).Number,
                  (g[static_cast<std::size_t>(i - 1)] / cos_b) * Inverse(eff));
  }
  if (entry) {
    laue.LCORR_EFF(k) = eff;
    // The list holds integers, so the fractional part that a propagation vector gives to H is
    // rounded away.
    for (std::int32_t c = 0; c < 3; ++c)
      laue.LCORR_HKL(c + 1, k) = static_cast<std::int32_t>(std::lround(H[static_cast<std::size_t>(c)]));
  }
  reflections.CORR(w, p) = corr * eff;
}

}  // namespace ks
