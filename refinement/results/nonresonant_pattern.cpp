// nonresonant_pattern.cpp
// The pattern a resonant pattern would show without the resonant scattering: its own
// peaks, at the places and with the shapes the last cycle left, each weighted with the
// squared structure factor that the non-resonant reference pattern holds for the same
// reflection. Constant-wavelength peaks are evaluated by the profile code of the cycle
// itself, so that they have exactly the shapes of the pattern's own calculated profile;
// time-of-flight and energy peaks by the peak shapes of the profile model.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/results/anomalous_patterns.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

namespace {

/// The reflections of pattern p that count in the reflection totals: those of the phases
/// that take part in an active pattern.
std::int32_t Reflection_Total(const Model_Type& model, const Reflections_Type& reflections, std::int32_t p) {
  std::int32_t n = 0;
  for (std::int32_t ph = 1; ph <= std::clamp(model.NPHASE, 0, NPHT); ++ph)
    if (model.Phase_Data_Set(ph).Items.PHASE_IDLE == 0) n += std::max(reflections.NREF(ph, p), 0);
  return std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(reflections.IREFS.Extent(0)));
}

/// M(k), k = 1..np: the reflection of r with the packed code of reflection k of p (0: none).
/// Each search starts five entries before the previous match.
std::vector<std::int32_t> Match_Reflections(const Reflections_Type& reflections, std::int32_t p, std::int32_t r, std::int32_t np,
                                            std::int32_t nr) {
  std::vector<std::int32_t> m(static_cast<std::size_t>(np) + 1, 0);
  std::int32_t s = 1;
  for (std::int32_t k = 1; k <= np; ++k)
    for (std::int32_t j = s; j <= nr; ++j)
      if (reflections.IREFS(j, r) == reflections.IREFS(k, p)) {
        m[static_cast<std::size_t>(k)] = j;
        s = std::max(1, j - 5);
        break;
      }
  return m;
}

float Slot(Model_Type& model, std::int32_t ph, std::int32_t s, std::int32_t p) {
  return model.PHASE_PARAMS(ph, s, p).Value;
}

/// Omega x A of reflection k of a time-of-flight or energy pattern at abscissa x (0 beyond
/// Wdt widths), with the shape values of the phase's profile function.
float Other_Unit_Profile(Model_Type& model, const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                         Profile_Context_Type& pc, std::int32_t p, std::int32_t ph, std::int32_t k, float x) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  Profile_Args_Type& a = pc.Args;
  const Peak_Shape shape = model.Phase_Pattern_Data(ph, p).Items.Npr;
  const float pos = reflections.REFS(k, Refl_Col::Position, p), h = reflections.REFS(k, Refl_Col::Fwhm, p);
  a.Phase = ph;
  a.TwoTheta = x;
  a.Fwhm = h;
  a.AsymOn = it.Uni != X_Unit::Time_Of_Flight && pos <= it.AsyLim;
  const float t = pos / 57.29578f, tn = std::tan(t / 2.0f);
  Set_Shape_Values(shape, Stored_Shape_Reflection(model, reflections, profile_work, ph, p, k), pc);
  const float d = reflections.REFS(k, Refl_Col::D_Spacing, p);
  float w = 0.0f;
  if (it.Uni == X_Unit::Time_Of_Flight) {
    w = it.Npr == Peak_Shape::Back_To_Back_Crossover
            ? -model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value
            : it.Dtt2_Total * d * d + profile_work.RESOLUTION_DATA(p).Zero_i;
  } else {
    const float e = d != 0.0f ? 1.0f / d : 0.0f;
    w = it.Dtt2_Total * e * e;
  }
  const float peak = model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value + pos + w;
  a.TwoTheta0 = peak;
  a.Delta = x - peak;
  const float wd = shape == Peak_Shape::Split_Pseudo_Voigt && a.Delta > 0.0f ? profile_work.HALFL(k, p) : h;
  if (!(wd != 0.0f)) return 0.0f;
  const float u = (a.Delta / wd) * (a.Delta / wd);
  if (!(u <= it.Wdt * it.Wdt)) return 0.0f;
  float asym = 1.0f;
  if (a.AsymOn) {
    const float tn2 = std::fabs(pos - 90.0f) < 1.0e-5f ? 1.0e37f : std::tan(t);
    float fa = 0.0f, fb = 0.0f;
    ASYM_FUNCTIONS(a.Delta / h, fa, fb);
    asym = 1.0f - (Slot(model, ph, Phase_Slot::Asy1, p) * fa + Slot(model, ph, Phase_Slot::Asy2, p) * fb) / tn -
           (Slot(model, ph, Phase_Slot::Asy3, p) * fa + Slot(model, ph, Phase_Slot::Asy4, p) * fb) / tn2;
    if (asym <= 0.0f) asym = 1.0e-4f;
  }
  return PROFILE_FUNCTION(model, pc, p, shape, u, peak) * asym;
}

}  // namespace

void NONRESONANT_PATTERN(Run_Type& run, std::int32_t p, std::int32_t r, std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  if (p < 1 || p > NPATT || r < 1 || r > NPATT || !run.Profile_Work.KR.Allocated() || !run.Reflections.IREFS.Allocated()) return;
  if (p > static_cast<std::int32_t>(run.Profile_Work.KR.Extent(1)) || r > static_cast<std::int32_t>(run.Reflections.IREFS.Extent(1)))
    return;
  const auto& it = run.Model.Pattern_Data_Set(p).Items;
  const std::int32_t n = std::min(Points_Held(run.Patterns, p, it.NPTS), static_cast<std::int32_t>(out.size()));
  const std::int32_t np = Reflection_Total(run.Model, run.Reflections, p), nr = Reflection_Total(run.Model, run.Reflections, r);
  if (np == 0 || n == 0) return;
  const std::vector<std::int32_t> match = Match_Reflections(run.Reflections, p, r, np, nr);
  const std::int32_t nph = std::clamp(run.Model.NPHASE, 0, NPHT);

  const bool cw = it.Uni == X_Unit::Two_Theta;
  CW_Pattern_Type cwp;
  std::vector<Slot_Data_Type> slots;
  if (cw) {
    cwp = Load_CW_Pattern(run, p);
    slots.resize(static_cast<std::size_t>(np) + 1);
    for (std::int32_t k = 1; k <= np; ++k)
      if (match[static_cast<std::size_t>(k)] != 0) slots[static_cast<std::size_t>(k)] = CW_Stored_Slot(cwp, k);
  }
  Profile_Context_Type pc;
  pc.Numerical = &run.Profile_Work.NUMERICAL_PROFILE;
  const std::int64_t mr = run.Limits.MaxREFLX;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int64_t v = run.Profile_Work.KR(i, p);
    if (v == mr || mr <= 0) continue;
    const std::int64_t first = v % mr, last = std::min<std::int64_t>((v / mr) % mr, np);
    if (first <= 0 || last <= 0 || last < first) continue;
    const float x = run.Patterns.TXV(i, p);
    float sum = 0.0f;
    for (std::int32_t k = static_cast<std::int32_t>(first); k <= static_cast<std::int32_t>(last); ++k) {
      const std::int32_t j = match[static_cast<std::size_t>(k)];
      const std::int32_t ph = Decode_Reflection(run.Reflections.IREFS(k, p)).Phase;
      if (j == 0 || ph < 1 || ph > nph) continue;
      const float f2 = run.Reflections.FF(j, r) * run.Reflections.CORR(k, p);
      if (cw) {
        const Slot_Data_Type& sd = slots[static_cast<std::size_t>(k)];
        sum += sd.Weight * f2 * CW_Reflection_Profile(cwp, pc, sd, x);
      } else {
        sum += Slot(run.Model, ph, Phase_Slot::Scale, p) * run.Reflections.REFS(k, Refl_Col::Geometric_Factor, p) * f2 *
               Other_Unit_Profile(run.Model, run.Reflections, run.Profile_Work, pc, p, ph, k, x);
      }
    }
    out[static_cast<std::size_t>(i - 1)] += sum;
  }
}

}  // namespace ks
