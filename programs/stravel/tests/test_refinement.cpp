// Tests of the refinement's residuals: excluded regions and the points counted by chi2,
// the floor of logarithmic streak intensities, the phase percentages and the groups of
// engine steps that the refined names need.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "programs/stravel/stravel_run.hpp"

namespace stravel {
namespace {

/// A run with a measured pattern of n points at x = 1..n, y and variance given, and the
/// engine's broadened spectrum set to `calc`.
std::unique_ptr<Stravel_Run_Type> Residual_Run(const std::vector<float>& y, const std::vector<float>& calc) {
  auto run = std::make_unique<Stravel_Run_Type>();
  orvl::Diffraction_Pattern_Type& p = run->pattern;
  const auto n = static_cast<int32_t>(y.size());
  p.npts = n;
  for (int32_t i = 0; i < n; ++i) p.x.push_back(static_cast<float>(i + 1));
  p.y = y;
  p.sigma.assign(y.size(), 4.0f);
  p.bgr.assign(y.size(), 0.0f);
  run->engine.broadened_spectrum.Fill(0.0);
  for (size_t i = 0; i < calc.size(); ++i) run->engine.broadened_spectrum(static_cast<int64_t>(i + 1)) = calc[i];
  run->model.Scale_Factor = 1.0f;
  run->model.n_refined = 1;
  return run;
}

TEST(Refinement, LeavesOutExcludedPointsAndCountsOnlyTheUsedOnes) {
  auto run = Residual_Run({10, 20, 30, 40, 50}, {12, 0, 0, 44, 50});
  Stacking_Model_Type& m = run->model;
  m.n_excluded = 1;
  m.excl_low(1) = 2.0f;
  m.excl_high(1) = 3.0f;  // both ends are excluded
  std::vector<float> fvec(5, -1.0f);
  float chi2 = 0, rfac = 0;
  PROFILE_RESIDUALS(*run, run->pattern, fvec.data(), chi2, rfac);
  EXPECT_FLOAT_EQ(fvec[0], -1.0f);  // (10 - 12) / 2
  EXPECT_FLOAT_EQ(fvec[1], -1.0f);  // untouched: excluded
  EXPECT_FLOAT_EQ(fvec[3], -2.0f);
  EXPECT_FLOAT_EQ(fvec[4], 0.0f);
  EXPECT_EQ(m.refinement.n_points_used, 3);
  // chi2 over the 3 used points minus 1 refined parameter.
  EXPECT_FLOAT_EQ(chi2, (1.0f + 4.0f) / 2.0f);
  EXPECT_FLOAT_EQ(rfac, 100.0f * 6.0f / 100.0f);
}

TEST(Refinement, FloorsLogarithmicStreakIntensitiesOfZero) {
  auto run = Residual_Run({13, 17}, {0.0, 1.0e-3});
  run->model.multi_streak = true;
  run->model.Scale_Factor = 2.0f;
  std::vector<float> fvec(2);
  float chi2 = 0, rfac = 0;
  PROFILE_RESIDUALS(*run, run->pattern, fvec.data(), chi2, rfac);
  EXPECT_FLOAT_EQ(run->pattern.ycalc[0], 26.0f);
  EXPECT_NEAR(run->pattern.ycalc[1], 34.0f, 1e-5);
  EXPECT_TRUE(std::isfinite(chi2));
}

TEST(Refinement, SplitsTheAreaBetweenTheMainPhaseAndABackgroundPattern) {
  auto run = Residual_Run({1, 1, 1, 1}, {1, 2, 3, 4});
  Stacking_Model_Type& m = run->model;
  m.n_bgr_patt = 1;
  m.bgr_patt_scale(1) = 1.0f;
  m.bgr_patt_points = 4;
  m.bgr_patt_y = {4, 3, 2, 1};
  std::vector<float> fvec(4);
  float chi2 = 0, rfac = 0;
  PROFILE_RESIDUALS(*run, run->pattern, fvec.data(), chi2, rfac);
  EXPECT_FLOAT_EQ(m.refinement.phase_percent[15], 50.0f);
  EXPECT_FLOAT_EQ(m.refinement.phase_percent[0], 50.0f);
  EXPECT_FLOAT_EQ(run->pattern.ycalc[0], 5.0f);
}

TEST(Refinement, AddsTheChebyshevBackgroundWithoutAFirstDegreeTerm) {
  auto run = Residual_Run({0, 0, 0}, {0, 0, 0});
  Stacking_Model_Type& m = run->model;
  m.bgr_cheb = true;
  m.n_cheb = 2;
  m.cheb_coeff(1) = 10.0f;
  m.cheb_coeff(2) = 1.0f;
  std::vector<float> b;
  CHEBYSHEV_BACKGROUND(*run, b);
  // x = 1, 2, 3: t = 2 (x - 2) / (3 - x) gives -1, 0 and the clamp 1; cos(2 acos t).
  EXPECT_FLOAT_EQ(b[0], 11.0f);
  EXPECT_FLOAT_EQ(b[1], 9.0f);
  EXPECT_FLOAT_EQ(b[2], 11.0f);
}

TEST(Refinement, ClassifiesTheRefinedNamesIntoGroups) {
  struct Case {
    const char* name;
    int trans, cell, alpha, num, biso, structural;
  };
  const Case cases[] = {{"tx0102", 1, 0, 0, 0, 0, 1},   {"alpha0102", 1, 0, 1, 0, 0, 1},
                        {"cell_a", 0, 1, 0, 0, 0, 1},   {"num_layers", 0, 0, 0, 1, 0, 1},
                        {"Biso0101", 0, 0, 0, 0, 1, 1}, {"pos_x0101", 0, 0, 0, 0, 0, 1},
                        {"U", 0, 0, 0, 0, 0, 0},        {"Scale_Factor", 0, 0, 0, 0, 0, 0},
                        {"Occ0101", 0, 0, 0, 0, 0, 1},  {"FW_110101", 0, 0, 0, 0, 0, 1},
                        {"diameter_a", 0, 0, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    auto m = std::make_unique<Stacking_Model_Type>();
    m->refined_name.assign(Max_Named, "");
    m->refined_name[0] = c.name;
    m->n_named = 1;
    Classify_Refined_Groups(*m);
    const Refinement_State_Type& r = m->refinement;
    EXPECT_EQ(r.ref_group_trans, c.trans) << c.name;
    EXPECT_EQ(r.ref_group_cell, c.cell) << c.name;
    EXPECT_EQ(r.ref_group_alpha, c.alpha) << c.name;
    EXPECT_EQ(r.ref_group_num, c.num) << c.name;
    EXPECT_EQ(r.ref_group_biso, c.biso) << c.name;
    EXPECT_EQ(r.ref_group_struct, c.structural) << c.name;
  }
}

}  // namespace
}  // namespace stravel
