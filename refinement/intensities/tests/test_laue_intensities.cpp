// The Laue observations in the normal equations: one F2 per generated reflection shared by
// its observations at several wavelengths, observation groups of partners, passed-over and
// excluded entries, the weight of the pattern and the correction list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "laue_fixture.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/intensities/laue_intensities.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"

namespace {

using namespace laue_test;

class Laue_Intensities : public Laue_Store {
 protected:
  struct Entry {
    std::array<std::int32_t, 3> H;
    std::int64_t Row;
    float Lambda;
    float Fobs;
    std::int32_t Code = 1;
    float Sigma = 2.0f;
  };
  /// Entries in visiting order (the first at MaxREFLX), with the same d for every one.
  void Entries(const std::vector<Entry>& list) {
    run.Reflections.NREF_INT(1, 1) = static_cast<std::int32_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::int32_t r = Max_Reflections - static_cast<std::int32_t>(i);
      const Entry& e = list[i];
      run.Reflections.IREFS(r, 1) = Packed(e.H[0], e.H[1], e.H[2]);
      run.Profile_Work.KR(r, 1) = e.Row;
      run.Reflections.FOBS(r, 1) = e.Fobs;
      run.Reflections.SIGM(r, 1) = e.Sigma;
      run.Reflections.ICOD(r, 1) = e.Code;
      Observation(r, 2.0f, e.Lambda, 0.0f);
      if (e.Row >= 1 && e.Row <= run.Laue.NUNIQ(1)) run.Laue.UNIQ_USED(static_cast<std::int32_t>(e.Row), 1) = -1;
    }
  }
  static std::int32_t At(std::size_t i) { return Max_Reflections - static_cast<std::int32_t>(i); }
  static void Clear_Normal_Equations() {
    ks::Run_Type& run = ks::test::Test_Run();
    for (float& v : run.Lsq.VX.Elements()) v = 0.0f;
    for (float& v : run.Lsq.RJAC.Elements()) v = 0.0f;
  }
  void SetUp() override {
    Laue_Store::SetUp();
    Crystal_Phase();
    run.Model.Pattern_Data_Set(1).Items.Abs_Model = 1;  // Corr = 1/sin^2(theta) / cos(beta)
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1) = {2.0f, 1.0f, 1};
    Unique_List({{1, 2, 0}, {2, 1, 1}, {0, 1, 3}});
    Entries({{{1, 2, 0}, 1, 1.0f, 30.0f},
             {{-1, 2, 0}, 1, 1.5f, 40.0f},
             {{1, -2, 0}, 1, 2.0f, 50.0f},
             {{5, 5, 5}, 0, 1.2f, 9.0f},     // not assigned: passed over
             {{2, 1, 1}, 2, 1.3f, -1.0f},    // partner of the next one
             {{1, 2, 0}, 1, 2.5f, 80.0f},
             {{2, 1, 1}, 2, 1.4f, 60.0f, 0}});  // excluded, still closes its own group
  }
};

TEST_F(Laue_Intensities, ObservationsShareTheirReflectionsStructureFactor) {
  Clear_Normal_Equations();
  CALC_LAUE_INTENS(run, 1, N_Params);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  const float F1 = run.Laue.UNIQ_F2(1, 1), F2 = run.Laue.UNIQ_F2(2, 1);
  EXPECT_GT(F1, 0.0f);
  for (std::size_t i : {0u, 1u, 2u, 5u}) EXPECT_EQ(run.Reflections.FF(At(i), 1), F1) << i;
  EXPECT_EQ(run.Reflections.FF(At(4), 1), F2);
  EXPECT_EQ(run.Reflections.FF(At(3), 1), 0.0f);
  EXPECT_EQ(run.Reflections.FF(At(6), 1), 0.0f);
  EXPECT_EQ(run.Reflections.CORR(At(6), 1), 1.0f);
  EXPECT_EQ(run.Laue.UNIQ_F2(3, 1), 0.0f);  // no observation: not computed
  // The entries of one row carry the structure-factor components computed at the first.
  EXPECT_EQ(run.Reflections.ASFA(At(1), 1), run.Reflections.ASFA(At(0), 1));
  EXPECT_EQ(run.Reflections.BSFA(At(5), 1), run.Reflections.BSFA(At(0), 1));
  // Corrections differ by wavelength only.
  for (std::size_t i : {0u, 1u, 2u, 5u})
    EXPECT_NEAR(run.Reflections.CORR(At(i), 1), run.Reflections.REFS(At(i), Refl_Col::Inv_Sin2_Theta, 1),
                1e-3f * run.Reflections.REFS(At(i), Refl_Col::Inv_Sin2_Theta, 1));

  // The normal equations of the scale alone, transcribed: groups {0}, {1}, {2}, {4, 5}, {6}.
  const float sc = 2.0f;
  double vx = 0.0, rj = 0.0;
  const auto group = [&](std::vector<std::size_t> members, std::size_t obs) {
    double G = 0.0, w = 0.0;
    for (std::size_t i : members) {
      G += sc * run.Reflections.CORR(At(i), 1) * run.Reflections.FF(At(i), 1);
      w += run.Reflections.CORR(At(i), 1) * run.Reflections.FF(At(i), 1);
    }
    const double V = double(run.Reflections.SIGM(At(obs), 1)) * run.Reflections.SIGM(At(obs), 1);
    vx += (run.Reflections.FOBS(At(obs), 1) - G) * w / V;
    rj += w * w / V;
  };
  group({0}, 0);
  group({1}, 1);
  group({2}, 2);
  group({4, 5}, 5);
  EXPECT_NEAR(run.Lsq.VX(1), vx, 1e-4 * std::fabs(vx));
  EXPECT_NEAR(run.Lsq.RJAC(1, 1), rj, 1e-4 * rj);
  // One correction-list entry per calculated entry, numbered in visiting order.
  EXPECT_EQ(run.Laue.N_LCORR, 5);
  const std::array<float, 5> lambdas{1.0f, 1.5f, 2.0f, 1.3f, 2.5f};
  for (std::int32_t k = 1; k <= 5; ++k) EXPECT_EQ(run.Laue.LCORR_LAMBDA(k), lambdas[k - 1]) << k;
}

TEST_F(Laue_Intensities, PatternWeightScalesTheTermsAndTheListGrowsToTheBlock) {
  CALC_LAUE_INTENS(run, 1, N_Params);
  const float vx = run.Lsq.VX(1), rj = run.Lsq.RJAC(1, 1);
  Clear_Normal_Equations();
  run.Model.Pattern_Data_Set(1).Items.W_PAT = 2.0f;
  CALC_LAUE_INTENS(run, 1, N_Params);
  EXPECT_NEAR(run.Lsq.VX(1), 2.0f * vx, 1e-4f * std::fabs(vx));
  EXPECT_NEAR(run.Lsq.RJAC(1, 1), 2.0f * rj, 1e-4f * rj);
  EXPECT_GE(run.Laue.LCORR_LAMBDA.Extent(0), 7);  // the fixture's list of 8 already holds the block
  // A list too small for the block is grown, keeping what it held.
  run.Laue.LCORR_FLUX.Allocate({2});
  run.Laue.LCORR_FLUX(1) = 3.0f;
  for (auto* a : {&run.Laue.LCORR_LAMBDA, &run.Laue.LCORR_ABS, &run.Laue.LCORR_EFF, &run.Laue.LCORR_EXT})
    a->Allocate({2});
  run.Laue.LCORR_HKL.Allocate({3, 2});
  CALC_LAUE_INTENS(run, 1, N_Params);
  EXPECT_GE(run.Laue.LCORR_FLUX.Extent(0), 7);
  EXPECT_EQ(run.Laue.N_LCORR, 5);
  EXPECT_EQ(run.Laue.LCORR_LAMBDA(5), 2.5f);
}

TEST_F(Laue_Intensities, PhasesWithoutContributionOrUniqueListAddNothing) {
  Clear_Normal_Equations();
  run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 0;
  CALC_LAUE_INTENS(run, 1, N_Params);
  EXPECT_EQ(run.Lsq.VX(1), 0.0f);
  EXPECT_EQ(run.Reflections.FF(At(0), 1), 0.0f);
  run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
  run.Laue.NUNIQ(1) = 0;
  CALC_LAUE_INTENS(run, 1, N_Params);
  EXPECT_EQ(run.Lsq.VX(1), 0.0f);
}

TEST_F(Laue_Intensities, KindsWithoutStructureFactorsInThisBuildRefuse) {
  // Every kind of phase has its structure factor in the Laue passes today: a structure
  // factor that refuses stands in for one that is not built.
  intensity_detail::Intensity_Routines(run.Intensities).Cryst = [](const Sf_Records_Type& r, const Sf_Reflection_Call_Type&, float& f) {
    f = 0.0f;
    r.Structure_Factors.Structure_Factor_Error = true;
    r.Structure_Factors.Structure_Factor_Error_Text = " Crystal structure factors are not available in this build";
  };
  CALC_LAUE_INTENS(run, 1, N_Params);
  EXPECT_TRUE(run.Intensities.Intensities_Error);
  EXPECT_NE(run.Intensities.Intensities_Error_Text.find("not available in this build"), std::string::npos);
  Clear_Intensities_Error(run.Intensities);
  CALC_LAUE_INTENS_2(run, 1, N_Params);
  EXPECT_TRUE(run.Intensities.Intensities_Error);
}

/// Per-observation passes (twinned crystals, the scale estimate) with a structure factor
/// 10 + h of every reflection and no extinction.
class Laue_Per_Observation : public Laue_Intensities {
 protected:
  static void Fake_Cryst(const Sf_Records_Type&, const Sf_Reflection_Call_Type& c, float& r) { r = 10.0f + static_cast<float>(c.Hkl[0]); }
  void SetUp() override {
    Laue_Intensities::SetUp();
    intensity_detail::Intensity_Routines(run.Intensities).Cryst = Fake_Cryst;
    run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 1.0f;
    run.Model.Phase_Pattern_Data(1, 1).Items.Lambda = 1.0f;
    // A group of one, a partner with the observation after it, and a group dropped below
    // Rmub sigma; no entry has a row of the unique list.
    Entries({{{1, 0, 0}, 0, 1.0f, 30.0f},
             {{2, 0, 0}, 0, 1.5f, -1.0f, 2},
             {{3, 0, 0}, 0, 2.0f, 50.0f},
             {{4, 0, 0}, 0, 2.5f, 1.0f}});
  }
  void TearDown() override {
    intensity_detail::Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
    Laue_Intensities::TearDown();
  }
};

TEST_F(Laue_Per_Observation, TwinnedCrystalsUseDomainScalesAndNoLaueCorrection) {
  run.Model.Phase_Data_Set(1).Items.N_Domains = 2;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1) = {2.0f, 1.0f, 1};
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale_Factors[1], 1) = {0.25f, 1.0f, 2};  // f1; f2 = 0.75
  const auto pass = [this] {
    Clear_Normal_Equations();
    CALC_LAUE_INTENS_2(run, 1, N_Params);
    ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  };
  pass();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run.Reflections.FF(At(i), 1), 11.0f + static_cast<float>(i));
    EXPECT_EQ(run.Reflections.CORR(At(i), 1), 1.0f);  // no 1/sin^2(theta), flux or efficiency
  }
  // Group 1: 2 * 0.25 * 11, Fo 30; group 2: 2 * 0.75 * 12 + 2 * 0.25 * 13, Fo 50; sigma^2 = 4.
  const float d1 = 30.0f - 5.5f, d2 = 50.0f - 24.5f;
  const float w1a = 0.25f * 11.0f, w2a = 2.0f * 11.0f;                   // d/dSc1, d/df1
  const float w1b = 0.75f * 12.0f + 0.25f * 13.0f, w2b = -2.0f * 12.0f + 2.0f * 13.0f;
  EXPECT_FLOAT_EQ(run.Lsq.VX(1), (d1 * w1a + d2 * w1b) / 4.0f);
  EXPECT_FLOAT_EQ(run.Lsq.VX(2), (d1 * w2a + d2 * w2b) / 4.0f);
  EXPECT_FLOAT_EQ(run.Lsq.RJAC(1, 2), (w1a * w2a + w1b * w2b) / 4.0f);
  EXPECT_EQ(run.Lsq.VX(3), 0.0f);
  // The weight of the pattern does not enter this pass.
  const float vx1 = run.Lsq.VX(1);
  run.Model.Pattern_Data_Set(1).Items.W_PAT = 2.0f;
  pass();
  EXPECT_FLOAT_EQ(run.Lsq.VX(1), vx1);
}

TEST_F(Laue_Per_Observation, ScaleEstimateIsTheRatioOfObservedToCalculatedGroups) {
  run.Model.NPHASE = 2;
  run.Model.Phase_Data_Set(2) = Phase_Data_Type{};
  run.Model.Phase_Pattern_Data(2, 1) = Phase_Pattern_Type{};  // |Irf| is not 4: left as it is
  run.Reflections.NREF_INT(2, 1) = 0;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 2.0f;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale_Factors[1], 1).Value = 0.5f;
  Fixed_Table<float, NPHT> ratio;
  ratio(2) = 7.0f;
  Clear_Normal_Equations();
  LAUE_SCALE_ESTIMATE(run, 1, ratio);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  // Closed groups: 2 * 11 against 30, 0.5 * 12 + 2 * 13 against 50; the last group is dropped.
  EXPECT_FLOAT_EQ(ratio(1), 80.0f / 54.0f);
  EXPECT_EQ(ratio(2), 7.0f);
  EXPECT_EQ(run.Lsq.VX(1), 0.0f);  // nothing enters the normal equations
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 0.0f;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale_Factors[1], 1).Value = 0.0f;
  LAUE_SCALE_ESTIMATE(run, 1, ratio);
  EXPECT_EQ(ratio(1), 0.0f);
}

}  // namespace
