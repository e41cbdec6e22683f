// synthetic_pattern.hpp
// A small constant-wavelength pattern for the tests of the cycle: 301 points from 15 to 45
// degrees, one phase of stored intensities (a = 4 angstrom, Gaussian peaks 0.2 degrees
// wide, scale 3) whose reflections the test chooses, and the profile of the pattern
// computed by the profile's own reflection and point routines.
#pragma once
#include <array>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace ks_test {

inline constexpr int Synthetic_Pattern = 1;
inline constexpr int Synthetic_Points = 301;

/// Reflections (h, k, l, wavelength component) of phase 1 with FF 100, 200, ...
inline void Synthetic_Reflections(ks::Run_Type& run, const std::vector<std::array<int, 4>>& list) {
  const int pat = Synthetic_Pattern;
  const int n = static_cast<int>(list.size());
  run.Reflections.NREF(1, pat) = n;
  for (int r = 1; r <= n; ++r) {
    const auto& h = list[static_cast<std::size_t>(r - 1)];
    run.Reflections.IREFS(r, pat) = ks::Refl_Code(1, h[0], h[1], h[2], h[3]);
    run.Reflections.FF(r, pat) = 100.0f * static_cast<float>(r);
    run.Reflections.REFS(r, ks::Refl_Col::Geometric_Factor, pat) = 1.0f;
  }
}

/// Allocates the store of `run` (room for `max_param` refined parameters and `max_reflx`
/// reflections) and lays out the pattern and its phase.
inline void Set_Synthetic_Pattern(ks::Run_Type& run, const std::vector<std::array<int, 4>>& reflections, int max_param = 4,
                                  int max_reflx = 20) {
  const int pat = Synthetic_Pattern;
  run.Limits.MaxPOINT = 400;
  run.Limits.MaxREFLX = max_reflx;
  run.Limits.MaxPARAM = max_param;
  run.Limits.MaxOVERL = 20;
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  run.Model.NPAR_REFINED = 0;
  run.Model.CODES_SPLIT = false;
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.Pattern_Data_Set(pat) = {};
  auto& it = run.Model.Pattern_Data_Set(pat).Items;
  it.Job = ks::Data_Job::X_Rays;
  it.PATTERN_REFINED = 1;
  it.Lambda1 = 1.54f, it.Lambda2 = 1.544f;
  it.Wdt = 8.0f;
  it.W_PAT = 1.0f;
  it.Thmin = 15.0f, it.Step = 0.1f, it.Thmax = 45.0f;
  it.NPTS = Synthetic_Points;
  it.CONST_STEP = 1;
  run.Patterns.NPTS(pat) = Synthetic_Points;
  run.Patterns.EQUAL_STEP(pat) = 1;
  run.Profile_Work.CalcMode(pat) = 0;
  for (int i = 1; i <= Synthetic_Points; ++i) run.Patterns.TXV(i, pat) = 15.0f + 0.1f * static_cast<float>(i - 1);
  auto& pp = run.Model.Phase_Pattern_Data(1, pat).Items;
  pp = {};
  pp.Contribution = 1;
  pp.Npr = ks::Peak_Shape::Gaussian;
  run.Model.Phase_Data_Set(1).Items = {};
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Phase_Kind::Profile_Matching_Fixed;  // intensities as stored
  run.Model.NATM(1) = 0;
  for (int s = 1; s <= 110; ++s) run.Model.PHASE_PARAMS(1, s, pat) = {};
  for (int s = 1; s <= ks::NGL; ++s) run.Model.GLOBAL_PARAMS(s, pat) = {};
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, pat).Value = 3.0f;                   // scale
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::W, pat).Value = 0.04f;                      // W: FWHM 0.2 degrees
  for (int s = 6; s <= 8; ++s) run.Model.PHASE_PARAMS(1, s, pat).Value = 1.0f / 16.0f;  // a = 4
  Synthetic_Reflections(run, reflections);
}

/// The calculated profile at the current values, point i at [i].
inline std::vector<double> Synthetic_Profile(ks::Run_Type& run) {
  const int pat = Synthetic_Pattern;
  const int n = run.Reflections.NREF(1, pat);
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
  for (int r = 1; r <= n; ++r) ks::Ycalc_CW(p, ctx, r);
  std::vector<double> yc(Synthetic_Points + 1);
  for (int i = 1; i <= Synthetic_Points; ++i) yc[i] = ks::Deriv_CW(p, ctx, i, run.Patterns.TXV(i, pat), 1, n);
  return yc;
}

}  // namespace ks_test
