// synthetic_pattern.hpp
// A small constant-wavelength pattern for the tests of the cycle: 301 points from 15 to 45
// degrees, one phase of stored intensities (a = 4 angstrom, Gaussian peaks 0.2 degrees
// wide, scale 3) whose reflections the test chooses, and the profile of the pattern
// computed by the profile's own reflection and point routines.
#pragma once
#include <array>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace ks_test {

inline constexpr int Synthetic_Pattern = 1;
inline constexpr int Synthetic_Points = 301;

/// Reflections (h, k, l, wavelength component) of phase 1 with FF 100, 200, ...
inline void Synthetic_Reflections(const std::vector<std::array<int, 4>>& list) {
  const int pat = Synthetic_Pattern;
  const int n = static_cast<int>(list.size());
  ks::NREFL_PH(1, pat) = n;
  for (int r = 1; r <= n; ++r) {
    const auto& h = list[static_cast<std::size_t>(r - 1)];
    ks::IREFS(r, pat) = ks::Refl_Code(1, h[0], h[1], h[2], h[3]);
    ks::FF(r, pat) = 100.0f * static_cast<float>(r);
    ks::REFS(r, ks::Refl_Col::Geometric_Factor, pat) = 1.0f;
  }
}

/// Allocates the store (room for `max_param` refined parameters and `max_reflx`
/// reflections) and lays out the pattern and its phase.
inline void Set_Synthetic_Pattern(const std::vector<std::array<int, 4>>& reflections, int max_param = 4,
                                  int max_reflx = 20) {
  const int pat = Synthetic_Pattern;
  ks::MaxPOINT = 400;
  ks::MaxREFLX = max_reflx;
  ks::MaxPARAM = max_param;
  ks::MaxOVERL = 20;
  ks::NPATTERNS = 1;
  ks::NPHASE = 1;
  ks::NPAR_REFINED = 0;
  ks::CODES_SPLIT = false;
  ks::ALLOCATE_WORK_ARRAYS();
  ks::Pattern_Data_Set(pat) = {};
  auto& it = ks::Pattern_Data_Set(pat).Items;
  it.Job = 0;
  it.PATTERN_REFINED = 1;
  it.Lambda1 = 1.54f, it.Lambda2 = 1.544f;
  it.Wdt = 8.0f;
  it.W_PAT = 1.0f;
  it.Thmin = 15.0f, it.Step = 0.1f, it.Thmax = 45.0f;
  it.NPTS = Synthetic_Points;
  it.CONST_STEP = 1;
  ks::NPTS(pat) = Synthetic_Points;
  ks::EQUAL_STEP(pat) = 1;
  ks::CalcMode(pat) = 0;
  for (int i = 1; i <= Synthetic_Points; ++i) ks::TXV(i, pat) = 15.0f + 0.1f * static_cast<float>(i - 1);
  auto& pp = ks::Phase_Pattern_Data(1, pat).Items;
  pp = {};
  pp.Contribution = 1;
  pp.Npr = 0;  // Gaussian
  ks::Phase_Data_Set(1).Items = {};
  ks::Phase_Data_Set(1).Items.Jbt = 2;  // intensities as stored
  ks::NATM(1) = 0;
  for (int s = 1; s <= 110; ++s) ks::PHASE_PARAMS(1, s, pat) = {};
  for (int s = 1; s <= ks::NGL; ++s) ks::GLOBAL_PARAMS(s, pat) = {};
  ks::PHASE_PARAMS(1, ks::Phase_Slot::Scale, pat).Value = 3.0f;                   // scale
  ks::PHASE_PARAMS(1, ks::Phase_Slot::W, pat).Value = 0.04f;                      // W: FWHM 0.2 degrees
  for (int s = 6; s <= 8; ++s) ks::PHASE_PARAMS(1, s, pat).Value = 1.0f / 16.0f;  // a = 4
  Synthetic_Reflections(reflections);
}

/// The calculated profile at the current values, point i at [i].
inline std::vector<double> Synthetic_Profile() {
  const int pat = Synthetic_Pattern;
  const int n = ks::NREFL_PH(1, pat);
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, ks::MaxOVERL);
  for (int r = 1; r <= n; ++r) ks::Ycalc_CW(p, ctx, r);
  std::vector<double> yc(Synthetic_Points + 1);
  for (int i = 1; i <= Synthetic_Points; ++i) yc[i] = ks::Deriv_CW(p, ctx, i, ks::TXV(i, pat), 1, n);
  return yc;
}

}  // namespace ks_test
