// Simulated single-crystal intensities: per unit scale, extinction applied, observations
// untouched, magnetic phases summed over their domains without derivatives, and nothing for
// the phase kinds without an intensity routine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/reflection_intensity.hpp"
#include "refinement/intensities/tests/intensity_fixture.hpp"

namespace {

using namespace intensity_test;

char Last_Mode = ' ';
void Fake_Mag_ND(const Sf_Reflection_Call_Type&, const Magnetic_Domain_Call_Type& d, float& r) {
  Last_Mode = d.Mode;
  r = d.Rotation ? 10.0f * static_cast<float>((*d.Rotation)[0][0]) : 3.0f;
  if (d.Opposite_Chirality) r += 5.0f;
}
void Fake_Flipping_Ratio(const Sf_Reflection_Call_Type& c, float& r) {
  r = 0.8f;
  CORR(c.Reflection, c.Pattern) = 0.25f;
}

class IntensitySimulation : public Intensity_Store {
 protected:
  void SetUp() override {
    Intensity_Store::SetUp();
    RUN_ITEMS.Cry = 4;
    Store_Reflections({{{1, 2, 3}, 11.0f}, {{2, 1, 1}, -2.0f}, {{0, 3, 2}, 0.0f}});
    PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 5.0f;
  }
};

TEST_F(IntensitySimulation, CrystalPhaseGivesIntensitiesPerUnitScaleWithExtinction) {
  Phase_Data_Set(1).Items.Ext_Model = 1;
  PHASE_PARAMS(1, Phase_Slot::Ext1, 1).Value = 0.3f;
  SIM_SC_INTENSITIES(1);
  ASSERT_FALSE(Intensities_Error) << Intensities_Error_Text;
  const auto& pp = Phase_Pattern_Data(1, 1).Items;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t r = Slot(i);
    float I = 0.0f;
    const std::int32_t c = IREFS(r, 1);
    const std::array<std::int32_t, 3> hkl{c / 65536 % 256 - 128, c / 256 % 256 - 128, c % 256 - 128};
    const std::array<float, 3> H{float(hkl[0]), float(hkl[1]), float(hkl[2])};
    const float s2 = (H[0] * H[0] / 25.0f + H[1] * H[1] / 36.0f + H[2] * H[2] / 49.0f) / 4.0f;
    CALC_REFL_INTENS(1, r, 1, 4, 2, 0, 1, hkl, H, s2, I);
    EXPECT_NEAR(FF(r, 1), I, 1e-5f * I) << i;
    const double sin2t = std::sin(2.0 * std::asin(pp.Lambda * std::sqrt(double{s2})));
    const double y = 1.0 / std::sqrt(1.0 + 0.3 * 0.001 * std::pow(pp.Lambda, 3) * I / sin2t);
    EXPECT_NEAR(CORR(r, 1), y, 2e-6) << i;
  }
  // The observations stay as they were read.
  EXPECT_EQ(FOBS(Slot(0), 1), 11.0f);
  EXPECT_EQ(FOBS(Slot(1), 1), -2.0f);
}

TEST_F(IntensitySimulation, MagneticPhaseIsSummedOverDomainsWithoutDerivatives) {
  Phase_Data_Set(1).Items.Jbt = -1;
  intensity_detail::Intensity_Routines().Mag_ND = Fake_Mag_ND;
  Phase_Data_Set(1).Items.Magdom_Set = 1;
  Magdom_Record_Type& d = MAGDOM_PARAMS(1);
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
  for (auto& v : DERIV.Elements()) v = 0.0f;
  SIM_SC_INTENSITIES(1);
  ASSERT_FALSE(Intensities_Error) << Intensities_Error_Text;
  const float expected = 0.5f * 10 + 0.2f * 20 + 0.2f * 15 + 0.1f * 25;
  EXPECT_FLOAT_EQ(FF(Slot(0), 1), expected);
  EXPECT_FLOAT_EQ(BK(MaxPOINT - MaxREFLX + Slot(0), 1), expected);
  EXPECT_EQ(Last_Mode, 'T');
  for (std::int32_t n = 1; n <= 4; ++n) EXPECT_EQ(DERIV(n), 0.0f);
  d = Magdom_Record_Type{};
  Phase_Data_Set(1).Items.Magdom_Set = 0;
}

TEST_F(IntensitySimulation, KindsWithoutARoutineGetNothing) {
  Phase_Data_Set(1).Items.Jbt = 0;
  SIM_SC_INTENSITIES(1);
  EXPECT_GT(FF(Slot(2), 1), 0.0f);
  Phase_Data_Set(1).Items.Jbt = 3;
  SIM_SC_INTENSITIES(1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(FF(Slot(i), 1), 0.0f) << i;
  EXPECT_FALSE(Intensities_Error);
}

TEST_F(IntensitySimulation, FlippingRatiosKeepTheirOwnCorrection) {
  Phase_Data_Set(1).Items.Jbt = 10;
  Phase_Data_Set(1).Items.Ext_Model = 1;
  INT_FILE_DATA(1, 1).Itypdata = 2;
  intensity_detail::Intensity_Routines().Flipr = Fake_Flipping_Ratio;
  SIM_SC_INTENSITIES(1);
  EXPECT_EQ(FF(Slot(0), 1), 0.8f);
  EXPECT_EQ(CORR(Slot(0), 1), 0.25f);
}

TEST_F(IntensitySimulation, RefusalAndTheExtinctionWarning) {
  Phase_Data_Set(1).Items.Jbt = 6;
  SIM_SC_INTENSITIES(1);
  EXPECT_TRUE(Intensities_Error);
  EXPECT_NE(Intensities_Error_Text.find("Symmetry-mode structure factors"), std::string::npos);
  // A reflection beyond the limiting sphere: the warning is written once after the loop.
  Clear_Intensities_Error();
  Phase_Data_Set(1).Items.Jbt = 0;
  Phase_Data_Set(1).Items.Ext_Model = 2;
  Phase_Pattern_Data(1, 1).Items.Lambda = 30.0f;
  testing::internal::CaptureStdout();
  SIM_SC_INTENSITIES(1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(EXTINCTION_WARNING);
  const auto first = out.find("Extinction correction fixed to 1.0");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("Extinction correction fixed to 1.0", first + 1), std::string::npos) << out;
  EXPECT_EQ(CORR(Slot(0), 1), 1.0f);
}

}  // namespace
