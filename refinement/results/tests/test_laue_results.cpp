// Tests of the global parameters of single-crystal and Laue patterns (Uni 10): the kind of
// set, the incident spectrum, the absorption and detector-efficiency sections.
#include <algorithm>
#include <string>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Prints the global parameters of a Laue pattern and checks the listing on unit 7 and the summary
// on unit 8. Kind picks the sections by setting the spectrum, absorption, detector and job
// selectors; Run then builds the refined set and calls GLOBAL_RESULTS for pattern 1. Parameter
// codes must therefore be in place before Run. Output gathers in the open files, so a test that
// runs twice reopens them in between. The last test reaches the same output through CYCLE_RESULTS.
class Laue_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.R_gl = 1.0f;
    run.Model.CODES_SPLIT = true;
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.PATTERN_REFINED = 1;
    it.Uni = X_Unit::Laue;
    // Both wavelengths start at a known value, so a later test can see whether a Laue coefficient
    // was copied into them.
    it.Lambda1 = 1.0f;
    it.Lambda2 = 1.0f;
  }
  static void Kind(Run_Type& run, int inc, int abs_model, int det, int job = 0) {
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Inc_Spect = inc;
    it.Abs_Model = abs_model;
    it.Det_Eff = det;
    it.Job = static_cast<Data_Job>(job);
  }
  void Run(Run_Type& run, bool listed, bool final) {
    // New flags for each call, so that nothing counts as recorded from an earlier one.
    auto rec = New_Recorded_Flags(run.Limits);
    std::int32_t n = 0;
    // The set is built from the codes in the model, so it has to be made again after a test
    // changes them and before the results are worked out.
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    GLOBAL_RESULTS(run.Model, run.Lsq, run.Cycle, run.Messages, run.Codes, 1, n, listed, final, rec);
  }
};

TEST_F(Laue_Results, KindOfSetAndItsSections) {
  struct Case {
    int inc, abs_model, det, job;
    std::size_t out_lines;
    std::vector<std::string> present;
  } cases[] = {
      {0, 0, 0, 0, 4, {" => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS"}},
      {2, 0, 0, 0, 5, {" => Global parameters of Laue pattern"}},
      {5, 0, 0, 0, 12, {" =>  Histogram coefficients for interpolating the incident spectrum "}},
      {-3, 0, 0, 0, 7, {"    Wavelength       Flux          Shift          Sigma "}},
      {1, 0, 0, 0, 126, {" => Chebychev coefficients for modelling the incident spectrum (up to 60 values) "}},
      {0, 1, 0, 0, 27, {" ->  A, B, C, D coefficients (exponential) ", " -> Absorption Chebychev coefficients for vertical variable "}},
      {0, 2, 0, 0, 10, {" -> Absorption Coefficients for pseudo-spherical correction "}},
      {0, 0, 1, 0, 16, {"    The First coefficient is the synchrotron polarisation: rho "}},
      {0, 0, 1, 1, 15, {" -> Detector Efficiency correction coefficients "}},
  };
  for (const auto& c : cases) {
    Kind(run, c.inc, c.abs_model, c.det, c.job);
    Run(run, true, false);
    const auto out = Lines_Of(Out());
    // The exact count also catches sections that should not be there. Spectrum 5 gives 12 lines
    // and -3 gives 7: the same headings, with and without five rows of points.
    EXPECT_EQ(out.size(), c.out_lines) << c.inc << " " << c.abs_model << " " << c.det;
    for (const auto& line : c.present)
      EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line;
    const bool polarisation =
        std::find(out.begin(), out.end(), "    The First coefficient is the synchrotron polarisation: rho ") != out.end();
    // The polarisation line accounts for the difference between 16 lines for job 0 and 15 for job
    // 1.
    EXPECT_EQ(polarisation, c.det == 1 && c.job != 1);
    // Reopening starts an empty listing; otherwise the next count would include the lines of this
    // case.
    Open(7, "run.out");
  }
}

TEST_F(Laue_Results, SlotsKeepTheirMeaningForLauePatterns) {
  // Slots 9 and 13 are coefficients here: nothing is copied into the wavelengths.
  Kind(run, 0, 2, 0);
  run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Absorption + 1, 1) = {0.25f, 1.0f, 1};
  run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Efficiency + 9, 1) = {0.5f, 1.0f, 2};
  // Parameter 1 gets a shift of 0.5 and a variance of 0.0004. The value becomes 0.25 + 0.5 = 0.75,
  // and sigma is the square root, 0.02.
  Refine(run, 1, 0.5f, 0.0004f);
  Refine(run, 2, 0.5f, 0.0004f);
  Run(run, true, true);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Absorption + 1, 1).Value, 0.75f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda1, 1.0f);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda_Weight[1], 0.0f);
  const auto out = Lines_Of(Out());
  auto at = std::find(out.begin(), out.end(), " -> Absorption Coefficients for pseudo-spherical correction ");
  // Covers a heading that was not found as well, since the distance is then 0; at[1] to at[3] can
  // be read after it.
  ASSERT_GE(out.end() - at, 4);
  EXPECT_EQ(at[1], " Values:      0.75000     0.00000     0.00000     0.00000     0.00000     0.00000");
  EXPECT_EQ(at[2], " Shifts:      0.50000     0.00000     0.00000     0.00000     0.00000     0.00000");
  EXPECT_EQ(at[3], " Sigmas:      0.02000     0.00000     0.00000     0.00000     0.00000     0.00000");
  EXPECT_EQ(Out().find("Zero-point"), std::string::npos);
  // The summary holds only the heading of the Laue pattern.
  EXPECT_EQ(Sum(), "\n ==> GLOBAL PARAMETERS FOR PATTERN#  1\n\n => Global parameters of Laue pattern\n\n");
}

TEST_F(Laue_Results, HistogramPointsWithTheirWavelengths) {
  Kind(run, 3, 0, 0);
  for (int j = 1; j <= 3; ++j) {
    // The wavelengths of the histogram points are taken from Background_Position, counted from 1
    // like the spectrum slots.
    run.Model.Pattern_Data_Set(1).Background_Position[static_cast<std::size_t>(j)] = 0.5f * j;
    run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + j, 1) = {100.0f * j, 0.0f, 0};
  }
  Run(run, true, true);
  const auto out = Lines_Of(Out());
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[out.size() - 3], "        0.50000      100.00000        0.00000        0.00000");
  EXPECT_EQ(out.back(), "        1.50000      300.00000        0.00000        0.00000");
  const auto sum = Lines_Of(Sum());
  ASSERT_GE(sum.size(), 2u);
  // The summary row leaves out one of the two zero columns of the listing, and a blank line closes
  // the table.
  EXPECT_EQ(sum[sum.size() - 2], "        1.50000      300.00000        0.00000");
  EXPECT_EQ(sum.back(), "");
}

TEST_F(Laue_Results, IntermediateCycleListsOnlyInTheLongListing) {
  Kind(run, 0, 0, 0);
  Run(run, true, false);
  EXPECT_NE(Out().find("NO GLOBAL PARAMETERS"), std::string::npos);
  EXPECT_EQ(Sum(), "");
  // Both files are emptied first, so the check below sees just the second call, where listed and
  // final are both false.
  Open(7, "run.out");
  Open(8, "run.sum");
  Run(run, false, false);
  EXPECT_EQ(Out(), "");
}

TEST_F(Laue_Results, CycleListsTheLaueGlobalsOfIntegratedIntensities) {
  run.Model.RUN_ITEMS.NCY = 1;
  run.Model.INTEGRATED_DATA(1) = true;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(2);
  run.Model.Phase_Data_Set(1).Items.PHASE_IDLE = 1;
  Kind(run, 2, 0, 0);
  // Needed here because this test does not go through Run, which would otherwise build the set.
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 1, 0);
  EXPECT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  const std::string out = Out();
  EXPECT_NE(out.find(" ==> GLOBAL PARAMETERS FOR PATTERN#  1\n\n => Global parameters of Laue pattern\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("RELIABILITY FACTORS"), std::string::npos);
  // In the direct calls above the summary stays empty unless final is true, so this heading shows
  // that the cycle was treated as the last one, with NCY at 1.
  EXPECT_NE(Sum().find(" => Global parameters of Laue pattern"), std::string::npos);
}

}  // namespace
}  // namespace ks
