// Tests of the cell of a phase in the run set-up: the limits of refined cell constants in
// metric form (against cctbx's reciprocal metric), the record kept for the control-file
// writer, the cell-constraint line with its metric report, and the multiple-cell matrix.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/cell_setup.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/setup/profile_block.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

namespace ks {
namespace {

using test::Count_Containing;

/// One row of the cctbx fixture: a cell and the six coefficients of 1/d^2 in slot order.
struct Metric_Row {
  std::array<float, 6> Cell{};
  std::array<double, 6> Coefficient{};
};

std::vector<Metric_Row> Metric_Rows() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/cell_metric_coefficients.txt");
  std::vector<Metric_Row> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Metric_Row r;
    std::string bar;
    for (float& c : r.Cell) s >> c;
    s >> bar;
    for (double& c : r.Coefficient) s >> c;
    if (s && bar == "|") rows.push_back(r);
  }
  return rows;
}

class Cell_Setup_Test : public ::testing::Test {
 protected:
  /// The run record the test sets up and passes to the routines it tests.
  ks::Run_Type& run = ks::test::Test_Run();

  void SetUp() override {
    run.Limits.MaxPOINT = 200;
    run.Limits.MaxREFLX = 100;
    run.Limits.MaxPARAM = 40;
    run.Limits.MaxOVERL = 10;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    Clear_Read_State(run.Read);
    run.Model.RUN_ITEMS = Run_Items_Type{};
    run.Model.NPATTERNS = 2;
    run.Model.NPHASE = 2;
    for (std::int32_t p = 1; p <= 2; ++p) {
      run.Model.Pattern_Data_Set(p).Items = Pattern_Items_Type{};
      run.Model.Pattern_Data_Set(p).Items.PATTERN_REFINED = 1;
    }
    for (std::int32_t k = 1; k <= 2; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      run.Model.NATM(k) = 0;
      for (std::int32_t p = 1; p <= 2; ++p) {
        run.Model.Phase_Pattern_Data(k, p) = Phase_Pattern_Type{};
        run.Model.Phase_Pattern_Data(k, p).Pattern_Cell = {5.1f, 5.1f, 5.1f, 90.0f, 90.0f, 90.0f};
        for (std::int32_t s = 1; s <= 60; ++s) run.Model.PHASE_PARAMS(k, s, p) = Param_Slot_Type{};
      }
      for (std::int32_t c = 1; c <= 6; ++c) run.Cycle_Setup.CELL_LIMITS(k, c, 1) = run.Cycle_Setup.CELL_LIMITS(k, c, 2) = -1.0f;
    }
  }
  void TearDown() override { DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }

  /// Parameter `n` is cell slot `slot` of the phase in pattern 1 and has the limits lo, hi.
  void Limit(std::int32_t phase, std::int32_t slot, std::int32_t n, float lo, float hi) {
    run.Model.PHASE_PARAMS(phase, slot, 1).Number = n;
    run.Lsq.ILI(++run.Model.RUN_ITEMS.Nre) = n;
    run.Lsq.VLIM1(n) = lo;
    run.Lsq.VLIM2(n) = hi;
  }
  std::int32_t Convert() {
    std::int32_t flag = 7;
    CELL_LIMITS_TO_METRIC(run.Limits, run.Model, run.Cycle_Setup, run.Lsq, run.Read, flag);
    return flag;
  }
};

// Every internal cell slot of every fixture cell: a limit equal to the cell's own constant
// becomes the coefficient that cctbx's reciprocal metric gives for that slot.
TEST_F(Cell_Setup_Test, MetricCoefficientsAgreeWithCctbx) {
  const auto rows = Metric_Rows();
  ASSERT_EQ(rows.size(), 10u);
  int agreed = 0;
  for (const Metric_Row& r : rows) {
    SetUp();
    run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = r.Cell;
    for (std::int32_t s = 6; s <= 11; ++s) Limit(1, s, s - 5, r.Cell[s - 6], r.Cell[s - 6]);
    ASSERT_EQ(Convert(), -1);
    for (std::int32_t s = 6; s <= 11; ++s) {
      const double want = r.Coefficient[static_cast<std::size_t>(s - 6)];
      const double tol = 2e-8 + 2e-6 * std::fabs(want);
      EXPECT_NEAR(run.Lsq.VLIM1(s - 5), want, tol) << "slot " << s << " cell " << r.Cell[0] << " " << r.Cell[5];
      EXPECT_NEAR(run.Lsq.VLIM2(s - 5), want, tol) << "slot " << s;
      agreed += std::fabs(run.Lsq.VLIM1(s - 5) - want) <= tol && std::fabs(run.Lsq.VLIM2(s - 5) - want) <= tol;
    }
  }
  EXPECT_EQ(agreed, 60);
}

// Pattern 2 also takes part in the run but limits nothing: it leaves the record of
// pattern 1 alone.
TEST_F(Cell_Setup_Test, CubicEdgeLimitsBecomeReciprocalSquares) {
  Limit(1, 6, 3, 5.0f, 5.2f);
  EXPECT_EQ(Convert(), -1);
  EXPECT_NEAR(run.Lsq.VLIM1(3), 1.0 / (5.2 * 5.2), 1e-7);  // 0.036982, from the upper cell
  EXPECT_NEAR(run.Lsq.VLIM2(3), 0.04, 1e-7);               // from the lower cell
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 1, 1), 5.0f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 1, 2), 5.2f);
  for (std::int32_t c = 2; c <= 6; ++c) {
    const float now = run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell[static_cast<std::size_t>(c - 1)];
    EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, c, 1), now) << c;
    EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, c, 2), now) << c;
  }
}

TEST_F(Cell_Setup_Test, EachLimitedConstantIsConvertedFromItsOwnPair) {
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {4.1f, 4.1f, 7.3f, 90.0f, 90.0f, 90.0f};
  Limit(1, 6, 1, 4.0f, 4.2f);
  Limit(1, 8, 2, 7.0f, 7.5f);
  Limit(1, 20, 5, 0.1f, 0.2f);  // a strain slot: not a cell parameter
  EXPECT_EQ(Convert(), -1);
  EXPECT_NEAR(run.Lsq.VLIM1(1), 1.0 / (4.2 * 4.2), 1e-7);
  EXPECT_NEAR(run.Lsq.VLIM2(1), 1.0 / (4.0 * 4.0), 1e-7);
  EXPECT_NEAR(run.Lsq.VLIM1(2), 1.0 / (7.5 * 7.5), 1e-7);
  EXPECT_NEAR(run.Lsq.VLIM2(2), 1.0 / (7.0 * 7.0), 1e-7);
  EXPECT_FLOAT_EQ(run.Lsq.VLIM1(5), 0.1f);
  EXPECT_FLOAT_EQ(run.Lsq.VLIM2(5), 0.2f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 2, 1), 4.1f);  // b keeps the current cell
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 3, 1), 7.0f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 3, 2), 7.5f);
}

TEST_F(Cell_Setup_Test, ASecondPhaseWithLimitsAfterOneWithout) {
  Limit(2, 7, 4, 5.0f, 5.2f);
  EXPECT_EQ(Convert(), -1);
  EXPECT_NEAR(run.Lsq.VLIM1(4), 1.0 / (5.2 * 5.2), 1e-7);
  EXPECT_NEAR(run.Lsq.VLIM2(4), 0.04, 1e-7);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(2, 2, 1), 5.0f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(2, 2, 2), 5.2f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 1, 1), -1.0f);  // phase 1 is left alone
}

TEST_F(Cell_Setup_Test, NothingLimitedLeavesTheLimitsAlone) {
  Limit(1, 20, 5, 0.1f, 0.2f);
  EXPECT_EQ(Convert(), 0);
  EXPECT_FLOAT_EQ(run.Lsq.VLIM1(5), 0.1f);
  EXPECT_FLOAT_EQ(run.Lsq.VLIM2(5), 0.2f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 1, 1), -1.0f);
  // A limited cell parameter of a pattern that takes no part in the run is not converted.
  Limit(1, 6, 3, 5.0f, 5.2f);
  run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 0;
  EXPECT_EQ(Convert(), 0);
  EXPECT_FLOAT_EQ(run.Lsq.VLIM1(3), 5.0f);
}

// A phase refined in two patterns with the same parameter for its edge: the second pattern
// converts the limits read, not those already in metric form.
TEST_F(Cell_Setup_Test, AParameterSharedByTwoPatternsIsConvertedOnce) {
  Limit(1, 6, 3, 5.0f, 5.2f);
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a, 2).Number = 3;
  run.Model.Phase_Pattern_Data(1, 2).Pattern_Cell = {5.05f, 5.05f, 5.05f, 90.0f, 90.0f, 90.0f};
  EXPECT_EQ(Convert(), -1);
  EXPECT_NEAR(run.Lsq.VLIM1(3), 1.0 / (5.2 * 5.2), 1e-7);
  EXPECT_NEAR(run.Lsq.VLIM2(3), 0.04, 1e-7);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 1, 1), 5.0f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 1, 2), 5.2f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 2, 1), 5.05f);  // the later pattern's current cell
}

// Laue-class ties: on hexagonal axes the parameter of a also carries b and the gamma
// coefficient, in a cubic cell b and c; the limits are those of a, and gamma stays 120.
TEST_F(Cell_Setup_Test, ATiedParameterLimitsItsFirstConstant) {
  const auto rows = Metric_Rows();
  ASSERT_GE(rows.size(), 4u);
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = rows[3].Cell;  // 3.2, 3.2, 5.1, 90, 90, 120
  Limit(1, 6, 2, 3.2f, 3.3f);
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_b, 1).Number = 2;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_gamma, 1).Number = 2;
  EXPECT_EQ(Convert(), -1);
  EXPECT_NEAR(run.Lsq.VLIM1(2), 1.0 / (3.3 * 3.3 * 0.75), 1e-6);
  EXPECT_NEAR(run.Lsq.VLIM2(2), rows[3].Coefficient[0], 1e-6);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 2, 1), 3.2f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 2, 2), 3.3f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 6, 1), 120.0f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 6, 2), 120.0f);
  // Rhombohedral: alpha's parameter carries beta and gamma too.
  SetUp();
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = rows[8].Cell;  // 6, 6, 6, 75, 75, 75
  Limit(1, 9, 4, 75.0f, 80.0f);
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_beta, 1).Number = 4;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_gamma, 1).Number = 4;
  EXPECT_EQ(Convert(), -1);
  EXPECT_NEAR(run.Lsq.VLIM1(4), rows[8].Coefficient[3], 1e-6);  // the coefficient grows towards 90
  EXPECT_GT(run.Lsq.VLIM2(4), run.Lsq.VLIM1(4));
  for (std::int32_t c = 4; c <= 6; ++c) EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, c, 2), 80.0f) << c;
}

// The cross coefficient of beta grows with the angle: the limits from the upper and lower
// cells are kept in order, each the cctbx coefficient of its cell.
TEST_F(Cell_Setup_Test, AngleLimitsStayOrdered) {
  const auto rows = Metric_Rows();
  ASSERT_GE(rows.size(), 6u);
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = rows[4].Cell;  // beta 103.5
  Limit(1, 10, 6, 103.5f, 110.0f);
  EXPECT_EQ(Convert(), -1);
  EXPECT_NEAR(run.Lsq.VLIM1(6), rows[4].Coefficient[4], 1e-7);
  EXPECT_NEAR(run.Lsq.VLIM2(6), rows[5].Coefficient[4], 1e-7);  // beta 110
  EXPECT_LT(run.Lsq.VLIM1(6), run.Lsq.VLIM2(6));
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 5, 1), 103.5f);
  EXPECT_FLOAT_EQ(run.Cycle_Setup.CELL_LIMITS(1, 5, 2), 110.0f);
}

TEST_F(Cell_Setup_Test, LimitsThatAdmitNoCellAreRefused) {
  Limit(1, 6, 3, 0.0f, 5.2f);
  Convert();
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("cell limits of phase  1"), std::string::npos) << run.Read.PCR_Error_Text;
}

// -------------------------------------------------------------------------------------
// Listings
// -------------------------------------------------------------------------------------

TEST_F(Cell_Setup_Test, CellLineOfEachPatternAndTheMetricReportOnce) {
  for (std::int32_t p = 1; p <= 2; ++p) {
    run.Model.Phase_Pattern_Data(1, p).Items.Contribution = 1;
    run.Model.Phase_Pattern_Data(1, p).Items.Npr = Shape_Of(5);
  }
  run.Model.Phase_Data_Set(1).Space_Group.Laue_Class = "m-3m";
  orvl::Set_Cell_Metrics({5.1f, 5.1f, 5.1f}, {90.0f, 90.0f, 90.0f}, run.Model.Phase_Data_Set(1).Cell);
  test::Caught_Output out("cell_line");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 1);
  const auto lines = test::Listing_Of(out);
  EXPECT_EQ(Count_Containing(lines, " => Cell constraints according to Laue symmetry: m-3m "), 2);
  EXPECT_EQ(Count_Containing(lines, "        Metric information:"), 1);
  EXPECT_EQ(Count_Containing(lines, "Direct Cell Volume =     132.6510"), 1);
  // The report follows the cell line of the first pattern.
  std::size_t cell_line = 0, report = 0, second = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("PATTERN:  2") != std::string::npos) second = i;
    if (lines[i].find("Laue symmetry") != std::string::npos && cell_line == 0) cell_line = i;
    if (lines[i].find("Metric information") != std::string::npos) report = i;
  }
  EXPECT_LT(cell_line, report);
  EXPECT_LT(report, second);
  EXPECT_FALSE(run.Read.PCR_Error);
}

// The local axes of multipolar atoms come with the form factors that use them: until then
// the listing refuses them rather than printing a made-up frame.
TEST_F(Cell_Setup_Test, LocalAxesOfMultipolarAtomsComeFromTheirFrameRecords) {
  run.Model.Phase_Pattern_Data(2, 1).Items.Contribution = 1;
  run.Model.NATM(1) = 1;
  run.Model.NATM(2) = 2;
  run.Model.Atom_Data_Set(2).Typ = "O";
  run.Model.Atom_Data_Set(3).Typ = "MULT";
  run.Model.Atom_Data_Set(3).Label = "Fe1";
  {
    // An atom that names no frame record is refused, naming it.
    test::Caught_Output out("cell_mult");
    PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 2);
    const auto lines = test::Listing_Of(out);
    EXPECT_TRUE(run.Read.PCR_Error);
    EXPECT_NE(run.Read.PCR_Error_Text.find("The multipolar atom Fe1 names no local-frame record"), std::string::npos)
        << run.Read.PCR_Error_Text;
    EXPECT_EQ(Count_Containing(lines, "Rotation matrix to local cartesian axis"), 0);
  }
  // Its record: no rotation gives the unit matrix.
  Clear_Read_State(run.Read);
  run.Model.RUN_ITEMS.N_Frames = 1;
  run.Model.RUN_ITEMS.Frames[0] = Multipole_Frame_Type{};
  run.Model.RUN_ITEMS.Frames[0].Axis = {0.0f, 0.0f, 1.0f};
  run.Model.Atom_Data_Set(3).Items.Spc = 1;
  test::Caught_Output out("cell_mult_frame");
  PROFILE_BLOCK(run.Model, run.Cycle_Setup, run.Messages, run.Read, run.Profile, 2);
  const auto lines = test::Listing_Of(out);
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(Count_Containing(lines, " => Rotation matrix to local cartesian axis for atom: Fe1     MULT"), 1);
  EXPECT_EQ(Count_Containing(lines, "      1.0000      0.0000      0.0000"), 1);
  EXPECT_EQ(Count_Containing(lines, "      0.0000      0.0000      1.0000"), 1);
}

TEST_F(Cell_Setup_Test, MultipleCellMatrixByItsConvention) {
  struct Case {
    std::int32_t jdi;
    const char* convention;  // nullptr: nothing listed
  };
  const Case cases[] = {
      {2, "    International Tables convention :   (a',b',c') = (a, b, c) . M "},
      {-2, "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  "},
      {1, nullptr},
      {0, nullptr},
  };
  for (const Case& c : cases) {
    run.Model.Phase_Data_Set(1).Items.Jdi = Phase_Geometry_Of(c.jdi);
    run.Model.Phase_Data_Set(1).Cell_Transformation = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 2}}};
    run.Model.Phase_Data_Set(1).Items.Origin_Shift = {0.5f, 0.0f, 0.25f};
    test::Caught_Output out("cell_matrix");
    LIST_MULTIPLE_CELL_MATRIX(run.Model, 1);
    const auto lines = test::Listing_Of(out);
    if (!c.convention) {
      EXPECT_TRUE(lines.empty()) << c.jdi;
      continue;
    }
    const std::vector<std::string> want = {
        " => Transformation Matrix for Multiple Cell coordinate calculations: ", c.convention,
        "     1.0     1.0     0.0     0.50000", "    -1.0     1.0     0.0     0.00000",
        "     0.0     0.0     2.0     0.25000"};
    EXPECT_EQ(lines, want) << c.jdi;
  }
}

}  // namespace
}  // namespace ks
