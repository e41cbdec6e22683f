// The sequential summary file .seq: its block, the value of a parameter whose deviation
// exceeds twice its value, a file started afresh and appended to, and the temperatures of
// more than 25 patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

// Checks the text that the sequential summary writer adds to job.seq for one refinement. The
// fixture fills the run record with one pattern, two refined parameters and their results; each
// test then picks the mode through Rpa, calls the writer one or more times and reads the whole
// file back. The writer may change Rpa itself, so the order of calls within a test matters.
class Sequential_Summary : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    // Entry 0 gives the path of the .seq file, entry 1 the name shown after NEW_REFINEMENT.
    CODEFIL(run.Model, run.Main, 0) = (dir_ / "job").string();
    CODEFIL(run.Model, run.Main, 1) = "run5";
    // With an empty list the block takes its name from entry 1 above.
    run.Main.RUN_DATA_FILES.clear();
    run.Model.Pattern_Data_Set(1).Items.TSAMP = 295.5f;
    run.Model.Pattern_Data_Set(1).Items.NUMOR = 1234;
    run.Model.NPAR_REFINED = 2;
    run.Lsq.NAMPAR(1).Set("Scale_ph1_pat1");
    run.Lsq.NAMPAR(2).Set("X_O1_ph1");
    // Called once the number of parameters and their names are in place.
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    // 0.05 is more than 2 * 0.01, so this parameter is written as 0 with deviation 0.01.
    run.Lsq.VALX(1) = 0.01f, run.Lsq.SVALX(1) = 0.05f;
    // 0.02 is exactly twice 0.01, which does not exceed the limit, so value and deviation are
    // written as they are.
    run.Lsq.VALX(2) = 0.01f, run.Lsq.SVALX(2) = 0.02f;
    run.Cycle.GLOBAL_CHI2 = 1.25f;
    run.Final_Output.FINAL_RBRAGG(1, 1) = 4.5f, run.Final_Output.FINAL_RF(1, 1) = 3.25f;
    // The second entry is a variance: the block shows its square root, sqrt(0.0004) = 0.02.
    run.Cycle_Setup.CELL_VOL(1, 1) = {318.5f, 0.0004f, 0.0f};
    run.Final_Output.LAST_WEIGHT_FRACTIONS = {};
    run.Final_Output.LAST_WEIGHT_FRACTIONS.Fraction[0] = 100.0f;
    run.Messages.SEQ_COUNT = 0;
  }
  // Puts the mode and the counter back, so that neither carries over to later use of the run
  // record.
  void TearDown() override {
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(0);
    run.Messages.SEQ_COUNT = 0;
    Store_Test::TearDown();
  }
  std::vector<std::string> Lines() const { return results_test::Lines_Of(results_test::Read_File(dir_ / "job.seq")); }
};

TEST_F(Sequential_Summary, BlockOfOneRefinement) {
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(-4);
  WRITE_SEQUENTIAL_SUMMARY(run.Model, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Read, run.Codes, run.Final_Output, run.Main);
  // Eleven lines make up one block for one pattern, one phase and two parameters; the other tests
  // count on this number. The digits 0.99999998E-02 are 0.01 in single precision.
  const std::vector<std::string> expected = {
      "NEW_REFINEMENT       run5",
      "NUMPAR     2",
      "N_PATT     1",
      "NPHASE     1",
      "PARVAL     0    295.5000     1234",
      "GLOBAL_CHI_2      0.125000E+01",
      "     1         R_Bragg(%):    0.45000000E+01    0.32500000E+01",
      "     1   Unit_Cell_Volume:    0.31850000E+03    0.20000000E-01",
      "     1    Weight_Fraction:    0.10000000E+03    0.00000000E+00",
      // A deviation above twice the value: 0 with the value as its deviation.
      "     1Scale_ph1_pat1          0.00000000E+00    0.99999998E-02",
      "     2X_O1_ph1                0.99999998E-02    0.20000000E-01"};
  EXPECT_EQ(Lines(), expected);
  // Mode -4 stays as it is, so the next call appends again.
  EXPECT_EQ(run.Model.RUN_ITEMS.Rpa, ks::Output_Of(-4));
  // The name of the data file the run read, once the stored name has moved on.
  run.Main.RUN_DATA_FILES = {"run4"};
  WRITE_SEQUENTIAL_SUMMARY(run.Model, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Read, run.Codes, run.Final_Output, run.Main);
  // Index 11 is the first line of the second block, after the eleven lines of the first.
  EXPECT_EQ(Lines()[11], "NEW_REFINEMENT       run4");
}

TEST_F(Sequential_Summary, FreshFileThenAppendedBlocks) {
  // -4 appends, to a file that is created when missing.
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(-4);
  WRITE_SEQUENTIAL_SUMMARY(run.Model, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Read, run.Codes, run.Final_Output, run.Main);
  WRITE_SEQUENTIAL_SUMMARY(run.Model, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Read, run.Codes, run.Final_Output, run.Main);
  EXPECT_EQ(Lines().size(), 22u);
  // -5 starts the file afresh and turns into -2, which appends.
  for (std::int32_t rpa : {-5, -3}) {
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(rpa);
    WRITE_SEQUENTIAL_SUMMARY(run.Model, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Read, run.Codes, run.Final_Output, run.Main);
    EXPECT_EQ(Lines().size(), 11u) << rpa;
    // The mode has to change, or the next call would start the file afresh and lose the block just
    // written.
    EXPECT_EQ(run.Model.RUN_ITEMS.Rpa, ks::Output_Of(-2));
    run.Messages.SEQ_COUNT = 1;
    WRITE_SEQUENTIAL_SUMMARY(run.Model, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Read, run.Codes, run.Final_Output, run.Main);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 22u);
    // The PARVAL line of the second block, 11 + 4 = 15, carries the counter set above.
    EXPECT_EQ(lines[15], "PARVAL     1    295.5000     1234");
    run.Messages.SEQ_COUNT = 0;
  }
}

TEST_F(Sequential_Summary, TemperaturesOfManyPatternsContinueOnFurtherLines) {
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(-3);
  run.Model.NPATTERNS = 27;
  for (int p = 1; p <= 27; ++p) {
    run.Model.Pattern_Data_Set(p).Items.TSAMP = 10.0f * static_cast<float>(p);
    run.Model.Pattern_Data_Set(p).Items.NUMOR = p;
  }
  WRITE_SEQUENTIAL_SUMMARY(run.Model, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Read, run.Codes, run.Final_Output, run.Main);
  // Restored before the checks, because a failing ASSERT leaves the test at once.
  run.Model.NPATTERNS = 1;
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 7u);
  // The prefix takes 7 + 5 + 2 characters, and each of the 25 pairs takes 19: ten for the
  // temperature, nine for the run number.
  EXPECT_EQ(lines[4].size(), 7u + 5u + 2u + 25u * 19u);
  EXPECT_EQ(lines[4].substr(0, 33), "PARVAL     0     10.0000        1");
  // Patterns 26 and 27 continue without a prefix, and the chi-squared line follows directly.
  EXPECT_EQ(lines[5], "  260.0000       26  270.0000       27");
  EXPECT_EQ(lines[6].substr(0, 13), "GLOBAL_CHI_2 ");
}

}  // namespace
}  // namespace ks
