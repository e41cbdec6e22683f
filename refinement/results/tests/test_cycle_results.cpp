// Tests of the frame of the cycle listing: which cycles are listed where, the convergence
// lines, the phase headers and records, and the sections that run for each phase.
#include <algorithm>
#include <string>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Drives CYCLE_RESULTS for one phase in one pattern and checks both the text it writes and the
// parameter values it leaves behind. The fixture sets up a profile-matching phase whose scale is
// the one refined parameter, and the tests change single settings from there. Before each cycle
// BUILD_REFINED_SET is called on the current codes, then CYCLE_RESULTS applies the shifts in VX
// and writes to the listing, the summary and the screen. The texts are then read back and compared
// by line or by position.
class Cycle_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.NCY = 5;
    // With Sho at 1 an intermediate cycle writes nothing to the listing; tests that need one
    // listed set it to 0.
    run.Model.RUN_ITEMS.Sho = 1;
    // The expected values in these tests add whole shifts, so the factors stay at 1.
    run.Model.RUN_ITEMS.R_pr = 1.0f;
    run.Model.RUN_ITEMS.R_at = 1.0f;
    auto& pat = run.Model.Pattern_Data_Set(1).Items;
    pat.PATTERN_REFINED = 1;
    pat.Lambda1 = 1.5406f;
    pat.Lambda2 = 1.5444f;
    // The second wavelength differs from the first, which is what adds "/2" to the reflection
    // count in the summary.
    pat.NPTS = 0;
    run.Model.INTEGRATED_DATA(1) = false;
    auto& ph = run.Model.Phase_Data_Set(1);
    ph.Items.Jbt = Kind_Of(2);  // profile matching: no atoms
    ph.Name = "Corundum";
    ph.Space_Group_Symbol = "R -3 c";
    run.Model.NATM(1) = 0;
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    run.Reflections.NREF(1, 1) = 123;
    run.Reflections.NREF_SECOND(1, 1) = 45;
    // Value 1.0, multiplier 1 and parameter number 1. With the shift 0.25 and the variance 0.01
    // set below, one cycle takes the scale to 1.25 with a deviation of 0.1.
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1) = {1.0f, 1.0f, 1};
    run.Model.NPAR_REFINED = 1;
    run.Lsq.VX(1) = 0.25f;
    run.Lsq.RJAC(1, 1) = 0.01f;
  }
};

TEST_F(Cycle_Results, ShortOutputListsOnlyTheFinalCycle) {
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 3, 0);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 1.25f);  // updated though not listed
  EXPECT_EQ(Out().find("CYCLE No."), std::string::npos);
  EXPECT_EQ(Sum(), "");
  // Both units start over here, since the checks below take out[0] and sum[1] as lines of cycle 5
  // counted from the top of the file.
  Open(7, "run.out");
  Open(8, "run.sum");
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  // Cycle 5 equals NCY, so this is the final cycle and is listed in spite of the short output.
  CYCLE_RESULTS(run, 5, 0);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  // The size is asserted before the lines are indexed, so a short listing ends the test instead of
  // reading past the vector.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[0], " " + std::string(120, '+'));
  EXPECT_EQ(out[1], "");
  EXPECT_EQ(out[2], " => CYCLE No.:    5");
  ASSERT_GE(sum.size(), 6u);
  EXPECT_EQ(sum[1], " ==> RESULTS OF REFINEMENT:");
  EXPECT_EQ(sum[4], " => No. of fitted parameters:    1");
}

TEST_F(Cycle_Results, ConvergenceCallIsFinal) {
  // Cycle 3 of 10 is not final by its number. The nonzero third argument of CYCLE_RESULTS is what
  // makes it so, and the summary is written as for a last cycle.
  run.Model.RUN_ITEMS.NCY = 10;
  // Replaces the fixture's shift of 0.25, so the scale is still 1.0 at the end.
  run.Lsq.VX(1) = 0.0f;
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 3, 123);
  const std::string out = Out(), sum = Sum(), screen = Screen();
  EXPECT_NE(out.find(" => CYCLE No.:    3\n =>  Convergence reached at this CYCLE !!!!\n =>  Parameter shifts set to zero\n"),
            std::string::npos) << out;
  EXPECT_NE(sum.find(" ==> RESULTS OF REFINEMENT:"), std::string::npos);
  EXPECT_NE(screen.find(" => Convergence reached at this CYCLE !!!!: CYCLE No.       3"), std::string::npos) << screen;
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 1.0f);
}

TEST_F(Cycle_Results, PhaseHeadersAndRecords) {
  run.Model.RUN_ITEMS.Sho = 0;
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  // The records go to unit 2, which has to be open before the cycle writes them.
  Open(2, "run.rpa");
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 5, 0);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  // The header is found by its rule of 87 dashes, and the lines after it are checked relative to
  // that position.
  const auto head = std::find(out.begin(), out.end(), " " + std::string(87, '-'));
  ASSERT_NE(head, out.end());
  // The name is padded to a different width in each output: the 8 letters of "Corundum" and 62
  // blanks make 70 here, 40 in the summary and 30 in the records. The space group symbol fills 20
  // in both places where it is checked.
  EXPECT_EQ(*(head + 1), " => Phase  1 Name: Corundum" + std::string(62, ' '));
  EXPECT_EQ(*(head + 2), " " + std::string(87, '-'));
  const auto rule = std::find(sum.begin(), sum.end(), std::string(78, '-'));
  ASSERT_NE(rule, sum.end());
  EXPECT_EQ(*(rule + 1), " => Phase No.  1 Corundum" + std::string(32, ' ') + "R -3 c" + std::string(14, ' '));
  EXPECT_EQ(*(rule + 2), std::string(78, '-'));
  EXPECT_EQ(*(rule + 4), " =>  No. of reflections for pattern#:   1:   123/2");
  ASSERT_GE(rpa.size(), 4u);
  EXPECT_EQ(rpa[0], "PHAS1 Corundum" + std::string(22, ' '));
  EXPECT_EQ(rpa[1], "SPGR R -3 c" + std::string(14, ' '));
  EXPECT_EQ(rpa[2], "NATM    0");
  EXPECT_EQ(rpa[3], "COND    2   0   0   0");
}

TEST_F(Cycle_Results, ReflectionCountsAndPhaseNumbersOfTwoDigits) {
  // Irf 0 lists NREF (123), while 4 and -4 list NREF_SECOND (45). The suffix depends on the
  // wavelengths alone: 1.5406 equals Lambda1 and leaves two blanks, 1.5444 differs and gives "/2".
  struct Case {
    int irf;
    float lambda2;
    const char* line;
  } cases[] = {{0, 1.5406f, " =>  No. of reflections for pattern#:   1:   123  "},
               {4, 1.5406f, " =>  No. of reflections for pattern#:   1:    45  "},
               {-4, 1.5444f, " =>  No. of reflections for pattern#:   1:    45/2"}};
  for (const auto& c : cases) {
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = static_cast<Reflection_List>(c.irf);
    run.Model.Pattern_Data_Set(1).Items.Lambda2 = c.lambda2;
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    CYCLE_RESULTS(run, 5, 0);
    const auto sum = Lines_Of(Sum());
    EXPECT_NE(std::find(sum.begin(), sum.end(), c.line), sum.end()) << c.irf;
    // An empty summary for the next case, so that its line cannot be found in the text of an
    // earlier one.
    Open(8, "run.sum");
  }
  // Phases 10 to 16 keep their number in the records instead of an asterisk.
  Open(2, "run.rpa");
  WRITE_RPA_BRAG(3, {1.5f, 2.25f, 10.0f, 20.0f, 30.0f, 40.0f});
  // A two-digit number makes the record one character longer and moves the columns after it one
  // place to the right.
  WRITE_RPA_BRAG(12, {1.5f, 2.25f, 10.0f, 20.0f, 30.0f, 40.0f});
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  ASSERT_EQ(rpa.size(), 2u);
  EXPECT_EQ(rpa[0], "BRAG3    1.500    2.250      10.000      20.000      30.000      40.000");
  EXPECT_EQ(rpa[1], "BRAG12    1.500    2.250      10.000      20.000      30.000      40.000");
}

TEST_F(Cycle_Results, IdlePhaseIsLeftAlone) {
  // Intermediate cycles are listed with this setting, so the missing phase header is due to the
  // idle phase and not to the short output.
  run.Model.RUN_ITEMS.Sho = 0;
  run.Model.Phase_Data_Set(1).Items.PHASE_IDLE = 1;
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 2, 0);
  // The shift of 0.25 is still waiting in VX, yet the scale of an idle phase does not take it.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 1.0f);
  EXPECT_EQ(Out().find("Phase"), std::string::npos);
}

TEST_F(Cycle_Results, OutOfLimitsListEndsTheListedCycle) {
  run.Model.RUN_ITEMS.Sho = 0;
  run.Model.RUN_ITEMS.Nre = 1;
  // Limit entry 1 is tied to parameter 1 and allows 0 to 1.1. The shift would take the scale from
  // 1.0 to 1.25, so it is cut back to 1.1 and reported.
  run.Lsq.NUMPAR(1) = 1;
  run.Lsq.VLIM1(1) = 0.0f;
  run.Lsq.VLIM2(1) = 1.1f;
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 2, 0);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 1.1f);
  const std::string out = Out();
  EXPECT_NE(out.find(" => WARNING!! the following parameters have gone out of limits!\n\n"
                     "  -> Parameter no.:   1 Fixed to:     1.1000\n"),
            std::string::npos)
      << out;
  // Cycle 2 of 5 is listed but not final, and the summary stays empty.
  EXPECT_EQ(Sum(), "");
}

TEST_F(Cycle_Results, SectionsFollowTheOrderOfTheListing) {
  run.Model.RUN_ITEMS.Sho = 0;
  // The phase now has to carry an atom, so that the atom section has something to list between the
  // phase header and the profile parameters.
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(0);
  run.Model.NATM(1) = 1;
  run.Model.Atom_Data_Set(1) = Atom_Data_Type{};
  run.Model.Atom_Data_Set(1).Label = "Al";
  // Both slots take the same shift of 0.25: x goes from 0.1 to 0.35 and the scale from 1.0 to
  // 1.25. The listed deviation 0.10000 is the root of the variance 0.01.
  run.Model.ATOM_PARAMS(1, Atom_Slot::X) = {0.1f, 1.0f, 1};  // shares parameter 1 with the scale
  run.Model.Pattern_Data_Set(1).Items.NPTS = 3;
  for (int i = 1; i <= 3; ++i) {
    run.Patterns.TXV(i, 1) = 10.0f + i;
    run.Patterns.Y(i, 1) = 10.0f;
    run.Patterns.VAR(i, 1) = 10.0f;
    run.Patterns.YC(i, 1) = 9.0f;
    run.Profile_Work.KR(i, 1) = 1 + 2 * run.Limits.MaxREFLX;
  }
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 5, 0);
  const std::string out = Out();
  // Each search starts where the one before matched, so a section that is present but out of order
  // fails as well.
  std::size_t at = 0;
  for (const char* text : {" => CYCLE No.:    5", " => Phase  1 Name: Corundum",
                           " => New parameters, shifts, and standard deviations", " Al       0.35000 0.25000 0.10000",
                           " ==> PROFILE PARAMETERS FOR PATTERN#  1",
                           " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1",
                           " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1"}) {
    const std::size_t next = out.find(text, at);
    ASSERT_NE(next, std::string::npos) << text << "\n" << out;
    at = next;
  }
  // The atom carries parameter 1 first: its value is the one recorded.
  EXPECT_FLOAT_EQ(run.Lsq.VALX(1), 0.35f);
  // Recording the atom's value does not stop the scale from taking the shared shift.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value, 1.25f);
}

TEST_F(Cycle_Results, GlobalParametersTakeTheirShiftAndTheChi2LineClosesTheCycle) {
  run.Model.RUN_ITEMS.Sho = 0;
  run.Model.RUN_ITEMS.R_gl = 1.0f;
  run.Cycle.GLOBAL_CHI2 = 2.5f;
  // The zero point goes from 0.01 to 0.03 with the shift 0.02, and the variance 0.0004 gives a
  // deviation of 0.02. Those are the three numbers of the line searched for below.
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1) = {0.01f, 1.0f, 2};
  // The count has to grow with the new parameter number; the fixture leaves it at 1.
  run.Model.NPAR_REFINED = 2;
  run.Lsq.VX(2) = 0.02f;
  run.Lsq.RJAC(2, 2) = 0.0004f;
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 2, 0);
  EXPECT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value, 0.03f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(2), 0.03f);
  const std::string out = Out();
  const std::size_t global = out.find(" ==> GLOBAL PARAMETERS FOR PATTERN#  1");
  const std::size_t zero = out.find(" => Zero-point:     0.0300    0.0200    0.0200");
  const std::size_t factors = out.find(" ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1");
  const std::size_t chi2 = out.find(" => Global user-weigthed Chi2 (Bragg contrib.):   2.50    ");
  ASSERT_NE(global, std::string::npos) << out;
  ASSERT_NE(zero, std::string::npos) << out;
  ASSERT_NE(chi2, std::string::npos) << out;
  EXPECT_LT(global, zero);
  EXPECT_LT(zero, factors);
  // This also covers missing reliability factors: find would return npos, the largest value of its
  // type, which is not less than chi2.
  EXPECT_LT(factors, chi2);
  EXPECT_NE(Screen().find(" => Global user-weigthed Chi2 (Bragg contrib.): "), std::string::npos);
}

TEST_F(Cycle_Results, MagneticMomentsTakeTheirShifts) {
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(1);  // magnetic phase with atoms
  run.Model.Phase_Data_Set(1).Cell.Cell_Len = {4.0f, 4.0f, 4.0f};
  run.Model.Phase_Data_Set(1).Cell.Cell_Ang = {90.0f, 90.0f, 90.0f};
  run.Model.NATM(1) = 1;
  run.Model.Atom_Data_Set(1) = Atom_Data_Type{};
  run.Model.Atom_Data_Set(1).Items.N_t = 1;
  // Number 1 belongs to the scale, so the moment takes number 2 and goes from 2.0 to 2.5.
  run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1) = {2.0f, 1.0f, 2};  // a refined moment
  run.Model.NPAR_REFINED = 2;
  run.Lsq.VX(2) = 0.5f;
  run.Lsq.RJAC(2, 2) = 0.04f;
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  // Cycle 1 of 5 is not listed under the short output, but the moments are shifted all the same.
  CYCLE_RESULTS(run, 1, 0);
  EXPECT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1).Value, 2.5f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(2), 2.5f);
}

TEST_F(Cycle_Results, MagneticPhaseWithoutRefinedAtomsGoesOn) {
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(1);
  run.Model.NATM(1) = 1;
  run.Model.Atom_Data_Set(1) = Atom_Data_Type{};
  // Multiplier 0 and number 0 mark the moment as not refined, which leaves the scale as the one
  // refined parameter. The cycle has to end without an error and with the moment at 2.0.
  run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1) = {2.0f, 0.0f, 0};
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 1, 0);
  EXPECT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1).Value, 2.0f);
}

}  // namespace
}  // namespace ks
