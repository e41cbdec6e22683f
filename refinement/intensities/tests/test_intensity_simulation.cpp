// Simulated single-crystal intensities: per unit scale, extinction applied, observations
// untouched, magnetic phases summed over their domains without derivatives, and nothing for
// the phase kinds without an intensity routine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/reflection_intensity.hpp"
#include "refinement/intensities/tests/intensity_fixture.hpp"

namespace {

using ks::Run_Job;
using ks::Reflection_List;

using namespace intensity_test;

char Last_Mode = ' ';
void Fake_Mag_ND(const Sf_Records_Type&, const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type& d, float& r) {
  Last_Mode = d.Mode;
  r = d.Rotation ? 10.0f * static_cast<float>((*d.Rotation)[0][0]) : 3.0f;
  if (d.Opposite_Chirality) r += 5.0f;
}
void Fake_Flipping_Ratio(const Sf_Records_Type&, const Sf_Reflection_Call_Type& c, float& r) {
  ks::Run_Type& run = ks::test::Test_Run();
  r = 0.8f;
  run.Reflections.CORR(c.Reflection, c.Pattern) = 0.25f;
}

/// A ratio that tells the reflection from its lambda/2 partner (2H).
void Fake_Ratio_Of_H(const Sf_Records_Type&, const Sf_Reflection_Call_Type& c, float& r) { r = 0.5f + 0.1f * c.H[0]; }

class IntensitySimulation : public Intensity_Store {
 protected:
  void SetUp() override {
    Intensity_Store::SetUp();
    run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;
    Store_Reflections({{{1, 2, 3}, 11.0f}, {{2, 1, 1}, -2.0f}, {{0, 3, 2}, 0.0f}});
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 5.0f;
  }
};

TEST_F(IntensitySimulation, CrystalPhaseGivesIntensitiesPerUnitScaleWithExtinction) {
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Ext1, 1).Value = 0.3f;
  SIM_SC_INTENSITIES(run, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  const auto& pp = run.Model.Phase_Pattern_Data(1, 1).Items;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t r = Slot(i);
    float I = 0.0f;
    const std::int32_t c = run.Reflections.IREFS(r, 1);
    const std::array<std::int32_t, 3> hkl{c / 65536 % 256 - 128, c / 256 % 256 - 128, c % 256 - 128};
    const std::array<float, 3> H{float(hkl[0]), float(hkl[1]), float(hkl[2])};
    const float s2 = (H[0] * H[0] / 25.0f + H[1] * H[1] / 36.0f + H[2] * H[2] / 49.0f) / 4.0f;
    CALC_REFL_INTENS(run, 1, r, 1, 4, 2, 0, 1, hkl, H, s2, I);
    EXPECT_NEAR(run.Reflections.FF(r, 1), I, 1e-5f * I) << i;
    const double sin2t = std::sin(2.0 * std::asin(pp.Lambda * std::sqrt(double{s2})));
    const double y = 1.0 / std::sqrt(1.0 + 0.3 * 0.001 * std::pow(pp.Lambda, 3) * I / sin2t);
    EXPECT_NEAR(run.Reflections.CORR(r, 1), y, 2e-6) << i;
  }
  // The observations stay as they were read.
  EXPECT_EQ(run.Reflections.FOBS(Slot(0), 1), 11.0f);
  EXPECT_EQ(run.Reflections.FOBS(Slot(1), 1), -2.0f);
}

TEST_F(IntensitySimulation, MagneticPhaseIsSummedOverDomainsWithoutDerivatives) {
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(-1);
  intensity_detail::Intensity_Routines(run.Intensities).Mag_ND = Fake_Mag_ND;
  run.Model.Phase_Data_Set(1).Items.Magdom_Set = 1;
  Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(1);
  d = Magdom_Record_Type{};
  d.N_Domains = 2;
  d.Twin = true;
  d.Chiral = true;
  d.Rotation[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  d.Rotation[1] = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  d.Population[0] = {0.5f, 0.2f};
  d.Population[1] = {0.2f, 0.1f};
  d.Number[0] = {1.0f, 2.0f};
  d.Number[1] = {3.0f, 4.0f};
  for (auto& v : run.Lsq.DERIV.Elements()) v = 0.0f;
  SIM_SC_INTENSITIES(run, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  const float expected = 0.5f * 10 + 0.2f * 20 + 0.2f * 15 + 0.1f * 25;
  EXPECT_FLOAT_EQ(run.Reflections.FF(Slot(0), 1), expected);
  EXPECT_FLOAT_EQ(run.Patterns.BK(run.Limits.MaxPOINT - run.Limits.MaxREFLX + Slot(0), 1), expected);
  EXPECT_EQ(Last_Mode, 'T');
  for (std::int32_t n = 1; n <= 4; ++n) EXPECT_EQ(run.Lsq.DERIV(n), 0.0f);
  d = Magdom_Record_Type{};
  run.Model.Phase_Data_Set(1).Items.Magdom_Set = 0;
}

TEST_F(IntensitySimulation, KindsWithoutARoutineGetNothing) {
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(0);
  SIM_SC_INTENSITIES(run, 1);
  EXPECT_GT(run.Reflections.FF(Slot(2), 1), 0.0f);
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(3);
  SIM_SC_INTENSITIES(run, 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(run.Reflections.FF(Slot(i), 1), 0.0f) << i;
  EXPECT_FALSE(run.Intensities.Intensities_Error);
}

TEST_F(IntensitySimulation, FlippingRatiosKeepTheirOwnCorrection) {
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(10);
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  intensity_detail::Intensity_Routines(run.Intensities).Flipr = Fake_Flipping_Ratio;
  SIM_SC_INTENSITIES(run, 1);
  EXPECT_EQ(run.Reflections.FF(Slot(0), 1), 0.8f);
  EXPECT_EQ(run.Reflections.CORR(Slot(0), 1), 0.25f);
}

// Flipping ratios: in a calculation run they become the observations; the factor per phase
// is the observed over the calculated sum of the significant reflections, the ratio taken
// without the correction that it keeps in CORR.
TEST_F(IntensitySimulation, SimulatedFlippingRatiosGiveTheObservedOverCalculatedSum) {
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(10);
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  intensity_detail::Intensity_Routines(run.Intensities).Flipr = Fake_Flipping_Ratio;
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
  Fixed_Table<float, NPHT> ratio;
  ratio(2) = 7.0f;
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  for (std::size_t i = 0; i < 3; ++i) run.Reflections.SIGM(Slot(i), 1) = 0.1f;
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 3.0f;
  // Observations 11 (kept), -2 (carried by the next) and 0 (unobserved: the carry dropped).
  SIM_FLIPPING_RATIOS(run, 1, ratio);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  EXPECT_FLOAT_EQ(ratio(1), 11.0f / 0.8f);
  EXPECT_EQ(ratio(2), 7.0f);  // a phase the pattern does not hold keeps its entry
  EXPECT_EQ(run.Reflections.FOBS(Slot(0), 1), 11.0f);
  // The second reflection carries its value into the third, which is observed.
  run.Reflections.FOBS(Slot(2), 1) = 3.0f;
  SIM_FLIPPING_RATIOS(run, 1, ratio);
  EXPECT_FLOAT_EQ(ratio(1), (11.0f + 3.0f) / (0.8f + 1.6f));
  // Nothing significant: 0.
  for (std::size_t i = 0; i < 3; ++i) run.Reflections.FOBS(Slot(i), 1) = 0.01f;
  SIM_FLIPPING_RATIOS(run, 1, ratio);
  EXPECT_EQ(ratio(1), 0.0f);
  // A calculation run writes the ratios as observations.
  run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;
  SIM_FLIPPING_RATIOS(run, 1, ratio);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(run.Reflections.FOBS(Slot(i), 1), 0.8f) << i;
  EXPECT_FLOAT_EQ(ratio(1), 1.0f);
}

// With the lambda/2 treatment on, the partners of the reflections that have one are stored
// below the phases, as the cycle stores them, but they add nothing to the simulated ratios.
TEST_F(IntensitySimulation, SimulatedFlippingRatiosStoreTheirHalfLambdaPartnersApart) {
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(10);
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  intensity_detail::Intensity_Routines(run.Intensities).Flipr = Fake_Ratio_Of_H;
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 0.0f;
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  for (std::size_t i = 0; i < 3; ++i) run.Reflections.SIGM(Slot(i), 1) = 0.1f;
  run.Reflections.FOBS(Slot(1), 1) = 2.0f;
  run.Patterns.IWW(Slot(0), 1) = 1;
  run.Patterns.IWW(Slot(2), 1) = 1;
  const std::int32_t below = run.Limits.MaxREFLX - 3;
  for (std::int32_t r : {below - 1, below - 2}) run.Reflections.FF(r, 1) = -9.0f;
  Fixed_Table<float, NPHT> without, with;
  SIM_FLIPPING_RATIOS(run, 1, without);
  EXPECT_EQ(run.Reflections.FF(below - 1, 1), -9.0f);  // no lambda/2 treatment, no partners
  run.Model.PHASE_PARAMS(1, Phase_Slot::X_Lambda_Half, 1).Value = 0.2f;
  SIM_FLIPPING_RATIOS(run, 1, with);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  EXPECT_FLOAT_EQ(run.Reflections.FF(below - 1, 1), 0.5f + 0.1f * 2.0f);  // 2H of (1 2 3)
  EXPECT_FLOAT_EQ(run.Reflections.FF(below - 2, 1), 0.5f);                // 2H of (0 3 2)
  EXPECT_FLOAT_EQ(with(1), without(1));
  EXPECT_FLOAT_EQ(without(1), (11.0f + 2.0f + 0.0f) / (0.6f + 0.7f + 0.5f));
  run.Model.PHASE_PARAMS(1, Phase_Slot::X_Lambda_Half, 1).Value = 0.0f;
}

TEST_F(IntensitySimulation, RefusalAndTheExtinctionWarning) {
  // A symmetry-mode phase whose atoms and reflections do not fit the atom-reflection table.
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(6);
  const std::int32_t points = run.Limits.MaxPOINT;
  run.Limits.MaxPOINT = 0;
  SIM_SC_INTENSITIES(run, 1);
  run.Limits.MaxPOINT = points;
  EXPECT_TRUE(run.Intensities.Intensities_Error);
  EXPECT_NE(run.Intensities.Intensities_Error_Text.find("Number of atoms x Reflections too big"), std::string::npos)
      << run.Intensities.Intensities_Error_Text;
  // A reflection beyond the limiting sphere: the warning is written once after the loop.
  Clear_Intensities_Error(run.Intensities);
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(0);
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 2;
  run.Model.Phase_Pattern_Data(1, 1).Items.Lambda = 30.0f;
  testing::internal::CaptureStdout();
  SIM_SC_INTENSITIES(run, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(run.Main.EXTINCTION_WARNING);
  const auto first = out.find("Extinction correction fixed to 1.0");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("Extinction correction fixed to 1.0", first + 1), std::string::npos) << out;
  EXPECT_EQ(run.Reflections.CORR(Slot(0), 1), 1.0f);
}

}  // namespace
