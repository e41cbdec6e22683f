// The positions that a magnetic phase takes from a displacive-mode phase linked to it by
// name, and the moments and occupancies of a phase of magnetic modes built from its
// amplitudes, with their listing.
#include <gtest/gtest.h>

#include <string>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

TEST(ModeMoments, MagneticAtomsTakeThePositionsOfTheLinkedModePhase) {
  struct Case {
    const char* name;  // of the mode phase, phase 2
    bool linked;
  } cases[] = {{"Parent structure magph2", true},
               {"magph2 and more words", true},
               {"Parent structure magph20", false},
               {"Parent structure magph1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run_Type& run = test::Test_Run();
    run.Model.NPHASE = 3;
    run.Model.NATM(1) = 1;  // a phase of another kind before it
    run.Model.NATM(2) = 2;
    run.Model.NATM(3) = 2;
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(0);
    Phase_Data_Type& modes = run.Model.Phase_Data_Set(2);
    modes.Items.Jbt = Kind_Of(6);
    modes.Name = c.name;
    modes.Items.N_Modes = modes.Items.Furth = 1;
    modes.V_MODES = {{1, "Fe1", "GM1", 0.5f, 1.0f, 0.0f, 0.0f}};
    run.Model.PHASE_PARAMS(2, Phase_Slot::Further + 1, 1).Value = 0.1f;
    const char* labels[] = {"Fe0", "Fe1", "O1", "Fe1", "O1"};
    for (std::int32_t a = 1; a <= 5; ++a) {
      run.Model.Atom_Data_Set(a).Label = labels[a - 1];
      for (std::int32_t w = 0; w < 3; ++w) run.Model.ATOM_PARAMS(a, Atom_Slot::X + w).Value = 0.1f * static_cast<float>(a + w);
    }
    run.Model.Atom_Data_Set(4).Items.N_t = 1;  // magnetic Fe1 of phase 3
    run.Model.Atom_Data_Set(5).Items.N_t = 0;  // O1 of phase 3 carries no moment
    LINK_MODE_POSITIONS(run.Model, 3);
    // Fe1 of phase 2 at (0.2, 0.3, 0.4) moved by 0.1 x 0.5 along x.
    EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(4, Atom_Slot::X).Value, c.linked ? 0.25f : 0.4f);
    EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(4, Atom_Slot::Y).Value, c.linked ? 0.3f : 0.5f);
    EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(5, Atom_Slot::X).Value, 0.5f);
  }
}

/// Phase 1 of magnetic modes (Jbt = -6) on a 4 x 5 x 6 cell: Mn1 with the moment (0.5, 0, 0)
/// of its line and two magnetic amplitudes (the first refined as parameter 1), O1 without a
/// moment, and an occupational amplitude of 0.1 with coefficient -0.5 on Mn1.
class Mode_Moment_Listing : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.NCY = 5;
    run.Model.RUN_ITEMS.R_at = 1.0f;
    Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    d.Items.Jbt = Kind_Of(-6);
    orvl::Set_Cell_Metrics({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, d.Cell);
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f};
    d.Items.N_Modes = 1;
    d.Items.N_Mag_Modes = 2;
    d.N_Occ_Modes = 1;
    d.Items.Furth = 4;
    d.Mag_Mode_Flag = d.Occ_Mode_Flag = true;
    d.M_MODES = {{1, "Mn1", "mGM1", 1.0f, 0.1f, 0.0f, 0.0f}, {2, "Mn1", "mGM2", 0.5f, 0.0f, 0.0f, 0.2f}};
    d.O_MODES = {{1, "Mn1", -0.5f, "GM1"}};
    const float values[4] = {0.3f, 2.0f, 1.0f, 0.1f};
    for (std::int32_t k = 1; k <= 4; ++k) run.Model.PHASE_PARAMS(1, Phase_Slot::Further + k, 1).Value = values[k - 1];
    Param_Slot_Type& m1 = run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 2, 1);
    m1.Number = 1;
    m1.Code = 1.0f;
    run.Model.CODES_SPLIT = true;
    run.Model.NATM(1) = 2;
    const char* labels[2] = {"Mn1", "O1"};
    for (std::int32_t a = 1; a <= 2; ++a) {
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      run.Model.Atom_Data_Set(a).Label = labels[a - 1];
      run.Model.ATOM_PARAMS(a, Atom_Slot::Occ).Value = 0.5f;
    }
    run.Model.Atom_Data_Set(1).Items.N_t = 1;
    run.Model.ATOM_PARAMS(1, 6).Value = 0.5f;
    Refine(run, 1, 0.0f, 0.04f);
  }
  void TearDown() override {
    run.Model.Phase_Data_Set(1) = Phase_Data_Type{};
    for (std::int32_t a = 1; a <= 2; ++a) run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
    Store_Test::TearDown();
  }
};

TEST_F(Mode_Moment_Listing, MomentsComeFromTheMagneticAmplitudesWithTheirDeviations) {
  ASSERT_TRUE(MODE_MOMENTS_APPLY(run.Model, 1));
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  std::int32_t n = 0;
  Recorded_Flags rec = New_Recorded_Flags(run.Limits);
  MAG_WRITE(run.Model, run.Lsq, run.Cycle, run.Messages, run.Codes, run.Results, 1, n, true, true, rec);
  // Ma = 0.5 + 2 x 0.1 x 4 = 1.3 with sigma 0.2 x 0.1 x 4; Mc = 1 x 0.5 x 0.2 x 6 = 0.6 from
  // a fixed amplitude: no deviation. M = sqrt(1.3^2 + 0.6^2), sM = 0.08 x 1.3 / M.
  const std::string line = " Mn1       1.3000  0.0800   0.0000  0.0000   0.6000  0.0000   1.4318   0.0726";
  const auto out = results_test::Lines_Of(Out());
  const auto sum = results_test::Lines_Of(Sum());
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[2], " => Magnetic Moment Components and Standard Deviations");
  EXPECT_EQ(out[4], " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM");
  EXPECT_EQ(orvl::Trim_Text(out[5]), line);
  ASSERT_GE(sum.size(), 6u);
  EXPECT_EQ(sum[1], " => Magnetic Moment Components and Standard Deviations");
  EXPECT_EQ(orvl::Trim_Text(sum[5]), line);
  ASSERT_EQ(run.Results.MOM_AXES[0].size(), 1u);
  EXPECT_FLOAT_EQ(run.Results.MOM_AXES[0][0][0], 1.3f);
  EXPECT_FLOAT_EQ(run.Results.MOM_AXES[0][0][2], 0.6f);
  EXPECT_FLOAT_EQ(run.Results.SMOM_AXES[0][0][0], 0.08f);
  EXPECT_FLOAT_EQ(run.Results.SMOM_AXES[0][0][2], 0.0f);
  // The occupancy with the occupational mode: 0.5 + 0.1 x (-0.5).
  EXPECT_FLOAT_EQ(run.Results.MOM_OCC[0][0], 0.45f);
  EXPECT_FLOAT_EQ(MODE_OCCUPANCY(run.Model, 1, 2), 0.5f);  // O1 has no occupational line
  // The moment of the atom line is not changed by the amplitudes.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 6).Value, 0.5f);
}

TEST_F(Mode_Moment_Listing, WithoutMagneticAmplitudesTheMomentsAreTheAtoms) {
  run.Model.Phase_Data_Set(1).Mag_Mode_Flag = false;
  EXPECT_FALSE(MODE_MOMENTS_APPLY(run.Model, 1));
  run.Model.Phase_Data_Set(1).Occ_Mode_Flag = false;
  EXPECT_FLOAT_EQ(MODE_OCCUPANCY(run.Model, 1, 1), 0.5f);
}

}  // namespace
}  // namespace ks
