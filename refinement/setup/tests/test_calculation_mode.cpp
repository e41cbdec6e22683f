// Tests of the calculation mode of each pattern: the mode of a phase by job, radiation and
// profile model, the agreement of the phases of a pattern, and the listing.
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/calculation_mode.hpp"

#include <gtest/gtest.h>

#include "refinement/setup/tests/setup_test_support.hpp"

namespace ks {
namespace {

// Checks how a calculation mode is chosen for one phase in one pattern, how the modes of several
// phases combine into the mode of a pattern, how modes are named, and how the routine that fills
// `CalcMode` reports them. The fixture works on the run record returned by `Test_Run`: `SetUp`
// blanks the first three patterns and phases, `Add_Phase` fills in a contribution, and a test then
// calls the routine. Table-driven tests call `SetUp` again for each row, so no row sees the phases
// or settings of the one before. Tests of the listing start catching output before the call and
// read the lines back afterwards.
class Calculation_Mode_Test : public ::testing::Test {
 protected:
  /// The run record the test sets up and passes to the routines it tests.
  ks::Run_Type& run = ks::test::Test_Run();

  // Only patterns and phases 1 to 3 are reset, so a test that fills a higher index must clear it
  // itself. `CalcMode` is not touched here.
  void SetUp() override {
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 0;
    run.Model.RUN_ITEMS.Opt = true;
    for (std::int32_t p = 1; p <= 3; ++p) run.Model.Pattern_Data_Set(p).Items = Pattern_Items_Type{};
    for (std::int32_t k = 1; k <= 3; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      for (std::int32_t p = 1; p <= 3; ++p) run.Model.Phase_Pattern_Data(k, p).Items = Phase_Pattern_Items_Type{};
    }
  }
  void TearDown() override { run.Model.RUN_ITEMS.Opt = false; }
  /// Phase k contributes to pattern p with profile function npr and radiation jtyp.
  void Add_Phase(std::int32_t k, std::int32_t p, std::int32_t jbt, std::int32_t jtyp, std::int32_t npr) {
    // Taking the maximum lets one phase be added to several patterns without raising the count:
    // phase 1 added to patterns 1 and 2 leaves `NPHASE` at 1.
    run.Model.NPHASE = std::max(run.Model.NPHASE, k);
    // `Jbt` belongs to the phase, whereas `Jtyp` and `Npr` are kept for each pair of phase and
    // pattern. A second call for the same phase therefore replaces its `Jbt` in every pattern.
    run.Model.Phase_Data_Set(k).Items.Jbt = Kind_Of(jbt);
    Phase_Pattern_Items_Type& it = run.Model.Phase_Pattern_Data(k, p).Items;
    it.Contribution = 1;
    it.Jtyp = static_cast<ks::Data_Job>(jtyp);
    it.Npr = Shape_Of(npr);
  }
};

struct Phase_Case {
  std::int32_t jbt, jtyp, npr, uni, size_model, str, strain_model, mode;
};

TEST_F(Calculation_Mode_Test, PhaseModeByJobRadiationAndModel) {
  // With `Jbt` 0 and `Jtyp` 0, `Npr` 5, 7 or 12 gives mode 5, but `Npr` 2 or a nonzero unit, size,
  // `Str` or strain setting turns it into 6. Those settings do not matter everywhere: `Jbt` -2
  // with `Str` 1 still gives 3. The sign of `Jbt` counts too, since 4 gives 7 where -4 gives 0.
  const Phase_Case cases[] = {
      {0, 0, 5, 0, 0, 0, 0, 5},    {0, 2, 7, 0, 0, 0, 0, 5},    {0, 0, 12, 0, 0, 0, 0, 5},
      {0, 0, 7, 1, 0, 0, 0, 6},    {0, 0, 5, 0, 1, 0, 0, 6},    {0, 0, 5, 0, 0, 1, 0, 6},
      {0, 0, 5, 0, 0, 0, 2, 6},    {0, 0, 2, 0, 0, 0, 0, 6},    {0, 1, 12, 0, 0, 0, 0, 1},
      {0, 3, 7, 0, 0, 0, 0, 1},    {3, 3, 2, 0, 0, 0, 0, 3},    {-2, 1, 5, 0, 0, 1, 0, 3},
      {2, 2, 5, 0, 0, 0, 0, 5},    {-3, 0, 5, 0, 0, 0, 0, 5},   {0, -1, 5, 0, 0, 0, 0, 0},
      {0, -3, 5, 0, 0, 0, 0, 0},   {0, 4, 5, 0, 0, 0, 0, 0},    {4, 0, 5, 0, 0, 0, 0, 7},
      {4, 2, 9, 0, 1, 0, 0, 7},    {4, 1, 5, 0, 0, 0, 0, 4},    {4, -3, 5, 0, 0, 0, 0, 4},
      {4, 5, 5, 0, 0, 0, 0, 0},    {-4, 0, 5, 0, 0, 0, 0, 0},   {1, 1, 5, 0, 0, 0, 0, 2},
      {-1, 0, 5, 0, 0, 0, 0, 2},   {1, -1, 7, 1, 0, 0, 0, 2},   {10, 0, 5, 0, 0, 0, 0, 0},
      {15, 1, 5, 0, 0, 0, 0, 0},   {5, 0, 5, 0, 0, 0, 0, 0},
  };
  for (const Phase_Case& c : cases) {
    SetUp();
    Add_Phase(1, 1, c.jbt, c.jtyp, c.npr);
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    run.Model.Phase_Data_Set(1).Items.Size_Model = static_cast<ks::Size_Broadening>(c.size_model);
    run.Model.Phase_Data_Set(1).Items.Str = static_cast<Size_Strain>(c.str);
    ks::Set_Strain_Model(run.Model.Phase_Data_Set(1).Items, c.strain_model);
    EXPECT_EQ(Phase_Calculation_Mode(run.Model, 1, 1), c.mode)
        << "Jbt " << c.jbt << " Jtyp " << c.jtyp << " Npr " << c.npr << " Uni " << c.uni;
  }
}

TEST_F(Calculation_Mode_Test, PatternModeNeedsAllContributingPhasesToAgree) {
  struct Two_Phases {
    std::int32_t jbt1, jtyp1, npr1, jbt2, jtyp2, npr2, mode;
  };
  // Equal phase modes from 1 to 5 can carry over, and 10 is added when the phases use `Npr` 7: two
  // phases of mode 5 give 15, while modes 5 and 1 leave the bare 10. Without that base,
  // disagreement gives 0.
  const Two_Phases cases[] = {
      {0, 0, 7, 0, 2, 7, 15},  // both pseudo-Voigt X-rays
      {0, 0, 7, 0, 1, 7, 10},  // pseudo-Voigt, modes 5 and 1 disagree
      {0, 1, 5, 0, 3, 12, 1},  // neutrons, both simple
      {1, 1, 5, 0, 1, 5, 0},   // a magnetic phase (mode 2) never agrees
      {0, 0, 5, 0, 0, 2, 0},   // modes 5 and 6
      {0, 1, 7, 0, 1, 7, 11},
      {4, 0, 7, 4, 0, 7, 10},  // rigid bodies: mode 7 is not an agreement value
  };
  for (const Two_Phases& c : cases) {
    SetUp();
    Add_Phase(1, 1, c.jbt1, c.jtyp1, c.npr1);
    Add_Phase(2, 1, c.jbt2, c.jtyp2, c.npr2);
    EXPECT_EQ(Pattern_Calculation_Mode(run.Model, 1), c.mode) << c.jbt1 << " " << c.jtyp1 << " " << c.npr1 << " / " << c.jbt2
                                                   << " " << c.jtyp2 << " " << c.npr2;
  }
}

// A phase that does not contribute to the pattern takes no part in the agreement, and a
// pattern without contributing phases gets the pseudo-Voigt base only.
TEST_F(Calculation_Mode_Test, OnlyContributingPhasesTakePart) {
  Add_Phase(1, 1, 0, 0, 5);
  // Phase 2 has mode 2, which would force the pattern to 0 if it counted; clearing its
  // contribution leaves the 5 of phase 1.
  Add_Phase(2, 1, 1, 1, 2);
  run.Model.Phase_Pattern_Data(2, 1).Items.Contribution = 0;
  EXPECT_EQ(Pattern_Calculation_Mode(run.Model, 1), 5);
  EXPECT_EQ(Pattern_Calculation_Mode(run.Model, 2), 10);
  // Phase 1 still has its contribution set, so the change from 5 to 10 shows that `NPHASE` bounds
  // the phases looked at.
  run.Model.NPHASE = 0;
  EXPECT_EQ(Pattern_Calculation_Mode(run.Model, 1), 10);
}

TEST_F(Calculation_Mode_Test, NamesOfTheModes) {
  EXPECT_EQ(Calculation_Mode_Name(0), "CM_GENERAL");
  EXPECT_EQ(Calculation_Mode_Name(9), "CM_GENERAL");
  EXPECT_EQ(Calculation_Mode_Name(15), "PV_XRAYS");
  EXPECT_EQ(Calculation_Mode_Name(18), "PV_PROFILEMATCH");
  EXPECT_EQ(Calculation_Mode_Name(19), "CM_GENERAL");
  EXPECT_EQ(Calculation_Mode_Name(-1), "CM_GENERAL");
  // Dropping the three-character prefix compares the rest of each name, so modes 1 to 8 must match
  // 11 to 18: mode 15 is `PV_XRAYS`, hence mode 5 must end in `XRAYS`.
  for (std::int32_t m = 1; m <= 8; ++m)
    EXPECT_EQ(Calculation_Mode_Name(m + 10).substr(3), Calculation_Mode_Name(m).substr(3)) << m;
}

TEST_F(Calculation_Mode_Test, WithoutOptimisationEveryPatternIsGeneral) {
  run.Model.RUN_ITEMS.Opt = false;
  run.Model.NPATTERNS = 2;
  Add_Phase(1, 1, 0, 0, 7);
  // Leftover values inside and far beyond the two patterns in use show that all 80 entries are
  // cleared, not just the first `NPATTERNS`.
  run.Profile_Work.CalcMode(1) = 15;
  run.Profile_Work.CalcMode(80) = 3;
  test::Caught_Output out("calc_mode_off");
  SET_CALCULATION_MODES(run.Model, run.Profile_Work);
  const auto lines = test::Listing_Of(out);
  for (std::int32_t p = 1; p <= 80; ++p) EXPECT_EQ(run.Profile_Work.CalcMode(p), 0) << p;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], " => No optimization for routine tasks");
}

TEST_F(Calculation_Mode_Test, ListsTheModeOfEveryPattern) {
  run.Model.NPATTERNS = 2;
  Add_Phase(1, 1, 0, 0, 7);
  Add_Phase(1, 2, 0, 1, 5);
  // Pattern 5 is not in use, so its old mode must be back at 0 after the call even when
  // optimisation is on.
  run.Profile_Work.CalcMode(5) = 11;
  test::Caught_Output out("calc_mode_on");
  SET_CALCULATION_MODES(run.Model, run.Profile_Work);
  const auto lines = test::Listing_Of(out);
  EXPECT_EQ(run.Profile_Work.CalcMode(1), 15);
  EXPECT_EQ(run.Profile_Work.CalcMode(2), 1);
  EXPECT_EQ(run.Profile_Work.CalcMode(5), 0);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], " => Optimizations for routine tasks applied:");
  // The match is exact, trailing blanks included: the name fills a field of 15 characters.
  EXPECT_EQ(lines[2], " => Calculation mode for patter#:   1  PV_XRAYS       ");
  EXPECT_EQ(lines[3], " => Calculation mode for patter#:   2  CM_NEUTRONS_N  ");
  EXPECT_EQ(lines[4], " ");
}

TEST_F(Calculation_Mode_Test, NoPatternStillWritesTheHeading) {
  run.Model.NPATTERNS = 0;
  test::Caught_Output out("calc_mode_none");
  SET_CALCULATION_MODES(run.Model, run.Profile_Work);
  const auto lines = test::Listing_Of(out);
  // The three lines are those of the two-pattern listing without its two pattern lines: a blank,
  // the heading and the closing blank.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], " => Optimizations for routine tasks applied:");
}

}  // namespace
}  // namespace ks
