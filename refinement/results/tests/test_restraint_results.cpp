// Tests of the restraint listings of a cycle: distance and angle restraints of a phase,
// the general linear restraints with their equation lines and sums, and the global Chi2.
#include <string>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Checks the text that RESTRAINT_RESULTS, LINEAR_RESTRAINT_RESULTS and GLOBAL_CHI2_RESULTS write,
// starting from figures stored in the run by hand instead of from a refinement cycle. The set-up
// gives phase 1 two distance restraints and one angle restraint, and tests that need linear
// restraints add them through Linear_Restraints. The last two arguments of the listing calls
// switch the .out and the .sum text, which the tests read back through Out and Sum. The tear-down
// clears the Chi2 and linear sums before the base class finishes.
class Restraint_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Cycle.GLOBAL_CHI2 = 2.0f;
    run.Cycle.CHI2_POWDER_SUM = 1000.0f;
    auto& ph = run.Model.Phase_Data_Set(1);
    ph.Items.Dis = 2;
    ph.Items.Ang = 1;
    ph.Soft_Distance[0] = Soft_Distance_Type{};
    ph.Soft_Distance[0].Label = {"Si1", "O1"};
    ph.Soft_Distance[0].Distance = 1.61f;
    ph.Soft_Distance[0].Sigma = 0.01f;
    ph.Soft_Distance[1] = Soft_Distance_Type{};
    ph.Soft_Distance[1].Label = {"Si1", "O2"};
    ph.Soft_Distance[1].Distance = 1.6f;
    ph.Soft_Distance[1].Sigma = 0.02f;
    ph.Soft_Angle[0] = Soft_Angle_Type{};
    ph.Soft_Angle[0].Label = {"O1", "Si1", "O2"};
    ph.Soft_Angle[0].Angle = 109.47f;
    ph.Soft_Angle[0].Sigma = 0.5f;
    run.Cycle.DISTANCE_CALC(1, 1) = 1.6234f;
    run.Cycle.DISTANCE_CALC(2, 1) = 1.5901f;
    run.Cycle.ANGLE_CALC(1, 1) = 108.9f;
    // A record holds a count, the weighted sum of squares already divided by that count, and the
    // rms. The distance figures stand on their own: the count is 3 although two restraints are
    // stored. The angle figures do follow from the data: 109.47 - 108.9 = 0.57 and (0.57 / 0.5)**2
    // = 1.2996.
    run.Cycle.DISTANCE_FIGURES(1) = {3, 0.5f, 0.0123f};
    run.Cycle.ANGLE_FIGURES(1) = {1, 1.2996f, 0.57f};
  }
  void TearDown() override {
    run.Cycle.GLOBAL_CHI2 = 0.0f;
    run.Cycle.CHI2_POWDER_SUM = 0.0f;
    run.Cycle.LINEAR_RESTRAINT_SUM = 0.0f;
    run.Cycle.LINEAR_RESTRAINT_SQUARES = 0.0f;
    // The intensity sum and the two flags are set by the data-sum test; clearing them here keeps
    // its last case out of later tests.
    run.Cycle.CHI2_INTENSITY_SUM = 0.0f;
    run.Cycle.CHI2_HAS_PROFILES = run.Cycle.CHI2_HAS_INTENSITIES = false;
    Store_Test::TearDown();
  }
  static void Linear_Restraints(Run_Type& run) {
    run.Model.RUN_ITEMS.NLI = 2;
    auto& r1 = run.Model.RUN_ITEMS.Linear_Restraints[0];
    r1 = Linear_Restraint_Type{};
    r1.Identifier = "sum of occ    ";
    r1.Count = 3;
    r1.Value = 1.0f;
    r1.Sigma = 0.01f;
    r1.Coefficient = {1.0f, -2.0f, 0.5f};
    r1.Parameter = {1, 2, 4};
    auto& r2 = run.Model.RUN_ITEMS.Linear_Restraints[1];
    r2 = Linear_Restraint_Type{};
    r2.Identifier = "ref";
    r2.Count = 1;
    // A value of 1000000 + n refers to parameter n, here n = 3. A float holds whole numbers
    // exactly up to 2**24, so the parameter number survives being stored this way.
    r2.Value = 1000003.0f;  // the new value of parameter 3
    r2.Sigma = 0.1f;
    r2.Coefficient[0] = 1.0f;
    r2.Parameter[0] = 5;
    const float values[] = {0.25f, 0.35f, 0.75f, 0.5f, 0.8f}, shifts[] = {0.05f, 0.05f, 0.0f, 0.1f, 0.1f};
    for (int k = 1; k <= 5; ++k) {
      run.Lsq.VALX(k) = values[k - 1];
      run.Lsq.DVX(k) = shifts[k - 1];
    }
    // The calculated values are stored, not worked out from the equations: with the values above
    // the first equation gives 0.25 - 2 * 0.35 + 0.5 * 0.5 = -0.2, not 0.98.
    run.Cycle.LINEAR_CALC(1) = 0.98f;
    run.Cycle.LINEAR_CALC(2) = 0.7f;
    run.Cycle.LINEAR_RESTRAINT_SUM = 12.5f;
  }
};

// One listed cycle of the closing sections, against the lines that
// tools/cycle_listing_reference/restraint_block.f90 writes with gfortran.
TEST_F(Restraint_Results, ListedBlockMatchesTheReference) {
  Linear_Restraints(run);
  RESTRAINT_RESULTS(run.Model, run.Cycle, 1, true, false);
  LINEAR_RESTRAINT_RESULTS(run.Model, run.Lsq, run.Cycle, true, false);
  GLOBAL_CHI2_RESULTS(run.Cycle, run.Messages, 4, true, false);
  // The comparison covers the whole text, blanks and empty lines included, so a change of layout
  // needs a new reference file as well.
  EXPECT_EQ(Out(), results_test::Read_File(std::string(ORVL_TEST_DATA) + "/restraint_block.out"));
  EXPECT_EQ(Sum(), "");
  EXPECT_NE(Screen().find("Global user-weigthed Chi2 (Bragg contrib.): "), std::string::npos);
}

TEST_F(Restraint_Results, SummaryGetsTheSameBlocksInTheFinalCycle) {
  Linear_Restraints(run);
  RESTRAINT_RESULTS(run.Model, run.Cycle, 1, true, true);
  LINEAR_RESTRAINT_RESULTS(run.Model, run.Lsq, run.Cycle, true, true);
  GLOBAL_CHI2_RESULTS(run.Cycle, run.Messages, 4, true, true);
  const std::string out = Out(), sum = Sum();
  // .sum holds the restraint blocks, the linear sums and the Chi2 line, not the linear list.
  const auto at = out.find("\n\n\n ==> GENERAL LINEAR RESTRAINTS:");
  // Without this stop a missing heading would give npos, and npos + 1 wraps to 0, leaving an empty
  // first part in the comparison below.
  ASSERT_NE(at, std::string::npos);
  const auto sums = out.find("\n => Sum Restraints(linear):");
  // The + 1 keeps the newline that ends the last restraint line and drops the empty lines before
  // the linear heading. The second part starts at the newline before its own heading, so .sum
  // shows one empty line between the two.
  EXPECT_EQ(sum, out.substr(0, at + 1) + out.substr(sums));
}

TEST_F(Restraint_Results, NothingToListWithoutRestraints) {
  run.Model.Phase_Data_Set(1).Items.Dis = 0;
  run.Model.Phase_Data_Set(1).Items.Ang = 0;
  run.Model.RUN_ITEMS.NLI = 0;
  // Clears any error left from before, so that the flag checked below can only come from the two
  // listing calls.
  Clear_Results_Error(run.Results);
  RESTRAINT_RESULTS(run.Model, run.Cycle, 1, true, true);
  LINEAR_RESTRAINT_RESULTS(run.Model, run.Lsq, run.Cycle, true, true);
  EXPECT_FALSE(run.Results.Results_Error);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Sum(), "");
  EXPECT_EQ(Screen(), "");
}

TEST_F(Restraint_Results, CountsBeyondThreeDigitsShowAsterisks) {
  run.Model.Phase_Data_Set(1).Items.Ang = 0;
  run.Model.Phase_Data_Set(1).Items.Dis = -1;  // summary without restraint lines
  // The count overflows its three-character field and prints as ***, but the ratio still uses the
  // full number: 1200 * 0.5 * Chi2 2.0 / S2 1000 = 1.2.
  run.Cycle.DISTANCE_FIGURES(1) = {1200, 0.5f, 0.1f};
  RESTRAINT_RESULTS(run.Model, run.Cycle, 1, true, false);
  const auto out = Lines_Of(Out());
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[5], "         Sum{W(Dobs-Dcal)**2}/*** =   0.500         SM/S2 =     1.20000");
  EXPECT_EQ(out[8], "   Rms=Sqrt{Sum[Dobs-Dcal]**2/***}=    0.1000");
}

// S2 is the sum of the data that the Chi2 took: the points of profile patterns, the
// reflections of integrated intensities (which have no points), or both; each line says which
// sum it is, and a ratio that cannot be formed says why instead of printing an infinity.
TEST_F(Restraint_Results, DataSumNamesItsDataAndEveryLineIsANumberOrSaysWhyNot) {
  struct Case {
    const char* what;
    float profiles, intensities;
    bool has_profiles, has_intensities;
    float chi2;
    // The numbers keep three significant digits: 500 prints in fixed form with four blanks where
    // an exponent would stand, while 1000 needs the exponent form. The trailing blanks in the
    // expected strings are therefore part of the field.
    const char* dist_s2;
    const char* linear_s2;
    const char* ratio;  // the SM/S2 field of the distance block
  } cases[] = {
      {"profiles", 1000.0f, 0.0f, true, false, 2.0f, "    S2=      Sum{w(yobs-ycal)**2} =   0.100E+04",
       "    S2=      Sum{w(yobs-ycal)**2} =   0.100E+04", "SM/S2 =     0.00300"},
      {"intensities", 0.0f, 500.0f, false, true, 2.0f, "    S2=  Sum{w(Fobs^2-Fcal^2)**2} =    500.    ",
       "    S2=  Sum{w(Fobs^2-Fcal^2)**2} =    500.    ", "SM/S2 =     0.00600"},
      {"both", 1000.0f, 500.0f, true, true, 2.0f,
       "    S2= Sum{w(yobs-ycal)**2}+Sum{w(Fobs^2-Fcal^2)**2} =   0.150E+04",
       "    S2= Sum{w(yobs-ycal)**2}+Sum{w(Fobs^2-Fcal^2)**2} =   0.150E+04", "SM/S2 =     0.00200"},
      {"a perfect fit", 0.0f, 0.0f, true, false, 0.0f, "    S2=      Sum{w(yobs-ycal)**2} =    0.00    ",
       "    S2=      Sum{w(yobs-ycal)**2} =    0.00    ", "SM/S2 =  none: S2 is 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to come before the assignments below, because it sets LINEAR_RESTRAINT_SUM to 12.5
    // itself.
    Linear_Restraints(run);
    run.Cycle.CHI2_POWDER_SUM = c.profiles;
    run.Cycle.CHI2_INTENSITY_SUM = c.intensities;
    run.Cycle.CHI2_HAS_PROFILES = c.has_profiles;
    run.Cycle.CHI2_HAS_INTENSITIES = c.has_intensities;
    run.Cycle.GLOBAL_CHI2 = c.chi2;
    // The weighted sum is Chi2 times the plain squares, so at Chi2 0 the squares cannot be
    // recovered from it; that is why they are stored separately. The expected 1.75 is 3.5 / 2
    // restraints.
    run.Cycle.LINEAR_RESTRAINT_SUM = c.chi2 * 3.5f;
    run.Cycle.LINEAR_RESTRAINT_SQUARES = 3.5f;
    RESTRAINT_RESULTS(run.Model, run.Cycle, 1, false, true);
    LINEAR_RESTRAINT_RESULTS(run.Model, run.Lsq, run.Cycle, false, true);
    const std::string sum = Sum();
    for (const char* word : {"Infinity", "NaN", "nan", "inf"}) EXPECT_EQ(sum.find(word), std::string::npos) << word << "\n" << sum;
    const auto lines = Lines_Of(sum);
    // Guards the fixed indices 7 and 9 used below.
    ASSERT_GE(lines.size(), 10u) << sum;
    // The ratio is count * mean * Chi2 / S2, with 3 * 0.5 * 2 = 3 on top: 3 / 1000 = 0.003, 3 /
    // 500 = 0.006 and 3 / 1500 = 0.002.
    EXPECT_NE(lines[7].find(c.ratio), std::string::npos) << lines[7];
    EXPECT_EQ(lines[9], c.dist_s2);
    EXPECT_EQ(lines.back(), c.linear_s2);
    // The linear restraints' own sum over their count, without the weight Chi2 (also at Chi2 0).
    EXPECT_NE(sum.find("         Sum{W(Vobs-Vcal)**2}/  2 =    1.75    "), std::string::npos) << sum;
    // Starts the next case with an empty .sum; otherwise the line positions checked above would
    // not hold.
    Open(8, "run.sum");
  }
}

TEST_F(Restraint_Results, ReferenceOutsideTheParametersKeepsItsValue) {
  Linear_Restraints(run);
  // This number lies 8 beyond the parameter store, so it is not taken as a reference and stays an
  // ordinary value of more than a million.
  run.Model.RUN_ITEMS.Linear_Restraints[1].Value = 1000000.0f + static_cast<float>(run.Limits.MaxPARAM + 8);
  run.Model.RUN_ITEMS.NLI = 2;
  LINEAR_RESTRAINT_RESULTS(run.Model, run.Lsq, run.Cycle, true, false);
  const auto out = Lines_Of(Out());
  ASSERT_GE(out.size(), 7u);
  // Such a value does not fit its ten-character field and prints as asterisks, as does the last
  // field, while the calculated 0.7 between them stays readable.
  EXPECT_EQ(out[6], "    Indentifier: \"ref\"    **********   0.70000************");
}

}  // namespace
}  // namespace ks
