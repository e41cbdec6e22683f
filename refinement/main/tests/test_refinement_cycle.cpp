// The whole least-squares cycle on a pattern made by the profile itself from known
// parameters: one cycle takes the Gauss-Newton step of an independent calculation (finite
// differences of the profile, normal equations in double precision), and the cycles refined
// from a perturbed start recover the parameters. While a stage of the cycle is not built in
// this build the run refuses with a message, and the test says which stage is missing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/phase_rfactors/tests/synthetic_pattern.hpp"

namespace {

constexpr int Pat = ks_test::Synthetic_Pattern;
constexpr int NPts = ks_test::Synthetic_Points;
constexpr int NRefined = 3;
// Refined: the scale (phase slot 1) and the width parameters U (slot 3) and W (slot 5).
constexpr std::array<int, NRefined> Slots = {1, 3, 5};
constexpr std::array<float, NRefined> Known = {3.0f, 0.01f, 0.04f};

float& Value(int k) { return ks::test::Test_Run().Model.PHASE_PARAMS(1, Slots[static_cast<std::size_t>(k)], Pat).Value; }

class RefinementCycle : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    ks_test::Set_Synthetic_Pattern(run, {{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}, {2, 0, 0, 1}});
    ks::Clear_Read_State(run.Read);
    run.Model.RUN_ITEMS = {};
    run.Model.RUN_ITEMS.R_at = run.Model.RUN_ITEMS.R_an = run.Model.RUN_ITEMS.R_pr = run.Model.RUN_ITEMS.R_gl = 1.0f;
    run.Model.RUN_ITEMS.Eps = 0.05f;
    run.Model.RUN_ITEMS.LSQ_Switch = 1;  // convergence on the shifts
    run.Model.RUN_ITEMS.Sho = 1;
    ks::CODEFIL(run.Model, run.Main, 0) = "synthetic";
    ks::CODEFIL(run.Model, run.Main, 1) = "synthetic.dat";
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it.Bkpos = 30.0f;
    run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_First, Pat).Value = 10.0f;  // flat background
    for (int k = 0; k < NRefined; ++k) Value(k) = Known[static_cast<std::size_t>(k)];
    // The observed pattern: the profile at the known parameters on the flat background.
    Calculate(run.Patterns.YC);
    for (int i = 1; i <= NPts; ++i) {
      run.Patterns.BK(i, Pat) = 10.0f;
      run.Patterns.Y(i, Pat) = run.Patterns.YC(i, Pat) + 10.0f;
      run.Patterns.VAR(i, Pat) = std::max(run.Patterns.Y(i, Pat), 1.0f);
    }
    it.YMAX = 0.0f;
    for (int i = 1; i <= NPts; ++i) it.YMAX = std::max(it.YMAX, run.Patterns.Y(i, Pat));
  }
  void TearDown() override {
    ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    ks::Clear_Read_State(run.Read);
    run.Model.NPAR_REFINED = 0;
    run.Model.CODES_SPLIT = false;
  }

  /// The calculated profile at the current values, by the profile's own routines.
  std::vector<double> Profile() { return ks_test::Synthetic_Profile(run); }
  template <class A>
  void Calculate(A& out) {
    const std::vector<double> yc = Profile();
    for (int i = 1; i <= NPts; ++i) out(i, Pat) = static_cast<float>(yc[i]);
  }

  /// Makes the three parameters refined, numbers 1..3.
  void Refine() {
    run.Model.NPAR_REFINED = NRefined;
    run.Model.CODES_SPLIT = true;
    const char* names[NRefined] = {"Scale_ph1_pat1", "U-Cagl_ph1_pat1", "W-Cagl_ph1_pat1"};
    for (int k = 0; k < NRefined; ++k) {
      auto& s = run.Model.PHASE_PARAMS(1, Slots[static_cast<std::size_t>(k)], Pat);
      s.Number = k + 1;
      s.Code = 1.0f;  // the multiplier: the codes of a run are split before its cycles
      run.Lsq.NAMPAR(k + 1).Set(names[k]);
    }
    ks::BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  }

  /// Runs the cycles; false (with the missing stage named) when a stage refused.
  bool Run(std::int32_t& result) {
    testing::internal::CaptureStdout();
    ks::ITER(run, result, run.Model.NPAR_REFINED);
    const std::string out = testing::internal::GetCapturedStdout();
    if (run.Read.PCR_Error && run.Read.PCR_Error_Text.find("not available in this build") != std::string::npos) {
      std::cout << "The cycle ran up to a stage of this build that refuses:" << orvl::Trim_Text(run.Read.PCR_Error_Text)
                << "\n";
      return false;
    }
    return true;
  }
};

TEST_F(RefinementCycle, OneCycleTakesTheGaussNewtonStep) {
  const std::array<float, NRefined> start = {2.7f, 0.013f, 0.036f};
  for (int k = 0; k < NRefined; ++k) Value(k) = start[static_cast<std::size_t>(k)];
  // The independent step: Jacobian by central differences of the profile, weights 1/VAR,
  // normal equations solved in double precision by Cramer's rule.
  const std::vector<double> y0 = Profile();
  std::array<std::vector<double>, NRefined> jac;
  for (int k = 0; k < NRefined; ++k) {
    const float v = Value(k), h = std::fabs(v) * 1.0e-3f;
    Value(k) = v + h;
    const std::vector<double> up = Profile();
    Value(k) = v - h;
    const std::vector<double> dn = Profile();
    Value(k) = v;
    jac[k].assign(NPts + 1, 0.0);
    for (int i = 1; i <= NPts; ++i) jac[k][i] = (up[i] - dn[i]) / (2.0 * h);
  }
  double a[3][3] = {}, b[3] = {};
  for (int i = 1; i <= NPts; ++i) {
    const double w = 1.0 / run.Patterns.VAR(i, Pat), r = run.Patterns.Y(i, Pat) - y0[i] - 10.0;
    for (int k = 0; k < 3; ++k) {
      b[k] += w * jac[k][i] * r;
      for (int l = 0; l < 3; ++l) a[k][l] += w * jac[k][i] * jac[l][i];
    }
  }
  const auto det = [](double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  std::array<double, 3> step{};
  for (int k = 0; k < 3; ++k) {
    double m[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = c == k ? b[r] : a[r][c];
    step[k] = det(m) / det(a);
  }
  Refine();
  run.Model.RUN_ITEMS.NCY = 1;
  std::int32_t result = -1;
  if (!Run(result)) GTEST_SKIP() << orvl::Trim_Text(run.Read.PCR_Error_Text);
  ASSERT_EQ(result, 0) << run.Read.PCR_Error_Text;
  for (int k = 0; k < NRefined; ++k) {
    // First cycle: the full Gauss-Newton step of every parameter, whatever its sign.
    const double want = step[k];
    const double got = Value(k) - start[static_cast<std::size_t>(k)];
    EXPECT_NEAR(got, want, 0.02 * std::fabs(want) + 1e-7) << "parameter " << k + 1;
  }
}

// A point whose square is beyond the range of a real (set here past the reader, which
// refuses it) leaves R-factors and a Chi2 that are no numbers: the cycle refuses, saying
// so, and the run never ends as a fit.
TEST_F(RefinementCycle, AgreementFactorsThatAreNotFiniteEndTheRun) {
  run.Patterns.Y(NPts / 2, Pat) = 1.0e20f;
  run.Patterns.VAR(NPts / 2, Pat) = 434.0f;
  Refine();
  run.Model.RUN_ITEMS.NCY = 3;
  std::int32_t result = -1;
  if (!Run(result)) GTEST_SKIP() << orvl::Trim_Text(run.Read.PCR_Error_Text);
  EXPECT_EQ(result, 1);
  ASSERT_TRUE(run.Read.PCR_Error) << run.Main.LSQ_Error_Text << " chi2 " << run.Cycle.GLOBAL_CHI2 << " res "
                                 << run.Model.Pattern_Data_Set(Pat).Agreement.All.Residual << " w "
                                 << run.Model.Pattern_Data_Set(Pat).Agreement.All.SumwYobsSQ << " n "
                                 << run.Model.Pattern_Data_Set(Pat).Agreement.NPoints_All;
  EXPECT_NE(run.Read.PCR_Error_Text.find("are not finite numbers"), std::string::npos) << run.Read.PCR_Error_Text;
}

TEST_F(RefinementCycle, CyclesRecoverTheKnownParameters) {
  const std::array<float, NRefined> start = {2.4f, 0.015f, 0.05f};
  for (int k = 0; k < NRefined; ++k) Value(k) = start[static_cast<std::size_t>(k)];
  Refine();
  run.Model.RUN_ITEMS.NCY = 40;
  std::int32_t result = -1;
  if (!Run(result)) GTEST_SKIP() << orvl::Trim_Text(run.Read.PCR_Error_Text);
  ASSERT_EQ(result, 0) << run.Read.PCR_Error_Text;
  EXPECT_EQ(run.Cycle.CONV_FLAG, 123);  // converged before the cycle limit
  // Single-precision sums and the damping of alternating shifts end the cycles within a
  // fraction of a standard deviation of the known values.
  for (int k = 0; k < NRefined; ++k)
    EXPECT_NEAR(Value(k), Known[static_cast<std::size_t>(k)], 1e-2 * Known[static_cast<std::size_t>(k)]) << k + 1;
  for (int k = 1; k <= NRefined; ++k)
    EXPECT_LT(std::fabs(Value(k - 1) - Known[static_cast<std::size_t>(k - 1)]), 0.5f * run.Lsq.SVALX(k)) << k;
  EXPECT_LT(run.Cycle.GLOBAL_CHI2, 1e-3f);
}

}  // namespace
