// The phase R-factors of a cycle on patterns made by the profile itself: a perfect fit, a
// doubled observed pattern (Rietveld partition, rescaled stored intensities), excluded
// regions, the hand-over of integrated-intensity phases, the nuclear and magnetic sums and
// the second-wavelength copies of stored intensities.
#include <gtest/gtest.h>

#include <omp.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/phase_rfactors/phase_rfactors.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/phase_rfactors/tests/synthetic_pattern.hpp"

namespace {

using ks::Run_Job;
using ks::Symmetry_Input;
using ks::Reflection_List;

constexpr int Pat = ks_test::Synthetic_Pattern;
constexpr int NPts = ks_test::Synthetic_Points;

class PhaseRFactors : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  int nref = 0;
  void SetUp() override {
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    Reflections({{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}});
    ks::Clear_Intensities_Error(run.Intensities);
  }
  void TearDown() override { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }

  void Reflections(const std::vector<std::array<int, 4>>& list) {
    if (!run.Patterns.BK.Allocated())
      ks_test::Set_Synthetic_Pattern(run, list);
    else
      ks_test::Synthetic_Reflections(run, list);
    nref = static_cast<int>(list.size());
  }

  /// YC of every point by the profile's own routines, every reflection reaching every point;
  /// BK = 10; Y = BK + factor(x) YC.
  void Make_Pattern(const std::function<float(float)>& factor) {
    const std::vector<double> yc = ks_test::Synthetic_Profile(run);
    for (int i = 1; i <= NPts; ++i) {
      run.Profile_Work.KR(i, Pat) = 1 + static_cast<std::int64_t>(run.Limits.MaxREFLX) * nref;
      run.Patterns.YC(i, Pat) = static_cast<float>(yc[i]);
      run.Patterns.BK(i, Pat) = 10.0f;
      run.Patterns.Y(i, Pat) = 10.0f + factor(run.Patterns.TXV(i, Pat)) * run.Patterns.YC(i, Pat);
      run.Patterns.VAR(i, Pat) = 1.0f;
    }
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it.YMAX = 0.0f;
    for (int i = 1; i <= NPts; ++i) it.YMAX = std::max(it.YMAX, run.Patterns.Y(i, Pat));
  }
  float Rb() { return run.Cycle.RBRAGG_CURRENT(1, Pat); }
  float Rf() { return run.Cycle.RF_CURRENT(1, Pat); }
};

TEST_F(PhaseRFactors, PerfectFitGivesZero) {
  Make_Pattern([](float) { return 1.0f; });
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_LT(Rb(), 0.05f);
  EXPECT_LT(Rf(), 0.05f);
  for (int r = 1; r <= nref; ++r) EXPECT_NEAR(run.Reflections.FF(r, Pat), 100.0f * r, 0.1f * r);  // g = 1
}

TEST_F(PhaseRFactors, DoubledObservationsDoubleStoredIntensities) {
  Make_Pattern([](float) { return 2.0f; });
  ks::PHASE_RFACTORS(run, 0, 1);
  // Iobs = 2 Icalc for every reflection: RB = 100 |2I - I| / 2I, RF = 100 (sqrt 2 - 1)/sqrt 2.
  EXPECT_NEAR(Rb(), 50.0f, 0.2f);
  EXPECT_NEAR(Rf(), 100.0f * (1.0f - 1.0f / std::sqrt(2.0f)), 0.2f);
  for (int r = 1; r <= nref; ++r) EXPECT_NEAR(run.Reflections.FF(r, Pat), 200.0f * r, 0.5f * r) << r;
}

TEST_F(PhaseRFactors, StructurePhaseKeepsItsIntensities) {
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(0);
  Make_Pattern([](float) { return 2.0f; });
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_NEAR(Rb(), 50.0f, 0.2f);
  for (int r = 1; r <= nref; ++r) EXPECT_EQ(run.Reflections.FF(r, Pat), 100.0f * r);
}

TEST_F(PhaseRFactors, ExcludedReflectionsCountInNoSum) {
  // The misfit lies only at the third reflection (near 39 degrees), which is excluded.
  Make_Pattern([](float x) { return x > 36.0f ? 3.0f : 1.0f; });
  auto& d = run.Model.Pattern_Data_Set(Pat);
  d.Items.Nex = 1;
  d.Excluded_Low[0] = 37.0f, d.Excluded_High[0] = 41.0f;
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_LT(Rb(), 0.05f);
  d.Items.Nex = 0;
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_GT(Rb(), 20.0f);
}

TEST_F(PhaseRFactors, NetIntensityUndividedWhereTheCalculationVanishes) {
  // A point in a reflection's range where YC is below 1e-6 of the largest intensity adds its
  // net intensity times the profile without division.
  Make_Pattern([](float) { return 1.0f; });
  ks::PHASE_RFACTORS(run, 0, 1);
  const float rb0 = Rb();
  const float x1 = run.Reflections.REFS(1, ks::Refl_Col::Position, Pat);
  const int i = static_cast<int>(std::lround((x1 - 15.0f) / 0.1f)) + 1;  // the peak's point
  run.Patterns.YC(i, Pat) = 0.0f;
  run.Patterns.Y(i, Pat) = 10.0f + 1.0e4f;  // net 1e4 against a peak height of a few hundred
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_GT(Rb(), rb0 + 1.0f);
  EXPECT_TRUE(std::isfinite(Rb()));
}

TEST_F(PhaseRFactors, IntegratedIntensityPhasesAreHandedOver) {
  Make_Pattern([](float) { return 2.0f; });
  // A simulation (Cry 4) writes the calculated intensities beside the job: into a folder of
  // this test's own, whatever job code an earlier test of this program left.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ks_rfactors_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ks::CODEFIL(run.Model, run.Main, 0) = (dir / "run").string();
  for (auto [irf, cry] : {std::pair{4, 0}, {-4, 0}, {0, 4}}) {
    run.Cycle.RBRAGG_CURRENT(1, Pat) = -1.0f;
    run.Model.Phase_Pattern_Data(1, Pat).Items.Irf = static_cast<Reflection_List>(irf);
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(cry);
    ks::Clear_Intensities_Error(run.Intensities);
    testing::internal::CaptureStdout();
    ks::PHASE_RFACTORS(run, 0, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The integrated-intensity block replaces the profile one; without reflections RF2 is 0.
    EXPECT_FALSE(run.Intensities.Intensities_Error) << irf << " " << cry << run.Intensities.Intensities_Error_Text;
    EXPECT_NE(out.find(" =>    RF2 -factor : "), std::string::npos) << out;
    EXPECT_EQ(out.find(" =>    Bragg R-factor:"), std::string::npos) << out;
    EXPECT_EQ(Rb(), 0.0f);
  }
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  std::filesystem::remove_all(dir);
}

TEST_F(PhaseRFactors, ScreenLinesOfAPhase) {
  Make_Pattern([](float) { return 1.0f; });
  testing::internal::CaptureStdout();
  ks::PHASE_RFACTORS(run, 0, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" => ---------> Pattern#"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Phase:"), std::string::npos);
  EXPECT_NE(out.find(" =>    Bragg R-factor:"), std::string::npos);
  EXPECT_NE(out.find(" =>    RF-factor     :"), std::string::npos);
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(1);  // magnetic only
  testing::internal::CaptureStdout();
  ks::PHASE_RFACTORS(run, 0, 1);
  const std::string mag = testing::internal::GetCapturedStdout();
  EXPECT_NE(mag.find(" => Magnetic R-factor:"), std::string::npos) << mag;
  EXPECT_EQ(mag.find("Bragg R-factor"), std::string::npos);
}

TEST_F(PhaseRFactors, NuclearAndMagneticSums) {
  Make_Pattern([](float) { return 2.0f; });
  auto& ph = run.Model.Phase_Data_Set(1).Items;
  ph.Jbt = ks::Kind_Of(10);
  ph.Isy = Symmetry_Input::Magnetic_Group;
  // Reflection 1 pure magnetic, 2 both, 3 nuclear; magnetic |F|^2 in the tail of BK.
  const std::int8_t codes[3] = {1, 2, 0};
  for (int r = 1; r <= 3; ++r) {
    run.Reflections.Code_ph(r, Pat) = codes[r - 1];
    run.Patterns.BK(run.Limits.MaxPOINT - run.Limits.MaxREFLX + r, Pat) = 50.0f;
  }
  ks::PHASE_RFACTORS(run, 0, 1);
  // Mobs = 2 Mcalc: |Mobs - Mcalc| / Mcalc = 1 over the reflections with a magnetic part.
  EXPECT_NEAR(run.Cycle.R_MAGNETIC(1, Pat), 100.0f, 1.0f);
  EXPECT_NEAR(run.Cycle.R_PURE_MAGNETIC(1, Pat), 100.0f, 1.0f);
  EXPECT_NEAR(run.Cycle.R_NUCLEAR(1, Pat), 50.0f, 0.5f);  // observed denominators: |2I - I| / 2I
  ph.MAG_ONLY = 1;
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_EQ(run.Cycle.R_NUCLEAR(1, Pat), 0.0f);
}

TEST_F(PhaseRFactors, SecondWavelengthCopiesTakeTheFirstRescaledValue) {
  Reflections({{1, 0, 0, 1}, {1, 0, 0, 2}, {1, 1, 0, 1}});
  Make_Pattern([](float) { return 2.0f; });
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_EQ(run.Reflections.FF(2, Pat), run.Reflections.FF(1, Pat));
  EXPECT_NEAR(run.Reflections.FF(1, Pat), 200.0f, 2.0f);
}

TEST_F(PhaseRFactors, IdlePhaseIsSkipped) {
  Make_Pattern([](float) { return 2.0f; });
  run.Model.Phase_Data_Set(1).Items.PHASE_IDLE = 1;
  run.Cycle.RBRAGG_CURRENT(1, Pat) = -1.0f;
  testing::internal::CaptureStdout();
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find(" => Phase:"), std::string::npos);
  EXPECT_EQ(Rb(), -1.0f);
  EXPECT_EQ(run.Reflections.FF(1, Pat), 100.0f);
}

TEST_F(PhaseRFactors, PhaseWithoutReflectionsGivesZero) {
  Make_Pattern([](float) { return 2.0f; });
  run.Reflections.NREF(1, Pat) = 0;
  ks::PHASE_RFACTORS(run, 0, 1);
  EXPECT_EQ(Rb(), 0.0f);
  EXPECT_EQ(Rf(), 0.0f);
}

// A phase of more reflections than a run of them (4096), whose sums the point pass gathered:
// the phase adds its runs' sums in run order, the same bit for bit on any number of
// threads, and within rounding of the sums in double precision.
TEST(PhaseRFactorsOfManyReflections, AreTheSameOnAnyNumberOfThreads) {
  ks::Run_Type& run = ks::test::Test_Run();
  constexpr int N = 10000;
  std::vector<std::array<int, 4>> list;
  for (int r = 0; r < N; ++r) list.push_back({1 + r % 9, r % 7, r % 5, 1});
  ks_test::Set_Synthetic_Pattern(run, list, 4, N);
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(0);  // intensities of a structure: kept
  for (int r = 1; r <= N; ++r) {
    run.Reflections.REFS(r, ks::Refl_Col::Position, Pat) = 15.0f + 30.0f * static_cast<float>(r) / N;
    run.Reflections.CORR(r, Pat) = 1.0f;
  }
  ks::Begin_Partition(run.Limits, run.Model, run.Reflections, run.Cycle, Pat);
  ks::Partition_Sums_Type& ps = run.Cycle.PARTITION_SUMS[Pat];
  for (int k = 1; k <= N; ++k) {
    ps.Omega_Sum[static_cast<std::size_t>(k)] = 0.5 + 0.4 * std::sin(0.37 * k);
    ps.Pobs[static_cast<std::size_t>(k)] = ps.Omega_Sum[static_cast<std::size_t>(k)] * (1.0 + 0.3 * std::cos(0.11 * k));
  }
  ks::End_Partition(run.Model, run.Patterns, run.Cycle, Pat);
  ASSERT_NE(ks::Gathered_Partition(run.Model, run.Patterns, run.Cycle, Pat, N), nullptr);
  // The figures in double precision: weight = scale 3 x geometric factor 1, intensity FF.
  double i_sum = 0, di = 0, f_sum = 0, df = 0;
  for (int k = 1; k <= N; ++k) {
    const double w = 3.0, kk = w * run.Reflections.FF(k, Pat);
    const double icalc = kk * ps.Omega_Sum[static_cast<std::size_t>(k)], iobs = kk * ps.Pobs[static_cast<std::size_t>(k)];
    i_sum += iobs, di += std::fabs(iobs - icalc);
    f_sum += std::sqrt(iobs / w), df += std::fabs(std::sqrt(iobs / w) - std::sqrt(icalc / w));
  }
  const int threads = omp_get_max_threads();
  std::vector<float> one;
  testing::internal::CaptureStdout();
  for (const int t : {1, 4, 15}) {
    omp_set_num_threads(t);
    ks::PHASE_RFACTORS(run, 0, 1);
    const std::vector<float> r = {run.Cycle.RBRAGG_CURRENT(1, Pat), run.Cycle.RF_CURRENT(1, Pat)};
    if (one.empty()) one = r;
    EXPECT_EQ(r, one) << t << " threads";
  }
  omp_set_num_threads(threads);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(one[0], 100.0 * di / i_sum, 1.0e-4 * one[0]);
  EXPECT_NEAR(one[1], 100.0 * df / f_sum, 1.0e-4 * one[1]);
  for (int k = 1; k <= N; k += 999) EXPECT_EQ(run.Reflections.FF(k, Pat), 100.0f * k) << k;
  ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
}

}  // namespace
