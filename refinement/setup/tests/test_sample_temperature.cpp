// Tests of the sample temperature read from the temperature file of a sequential run.
#include <gtest/gtest.h>

#include <string>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/main/sequential_mode.hpp"
#include "refinement/setup/pattern_preparation.hpp"
#include "refinement/setup/sample_temperature.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"

namespace ks {
namespace {

// Checks how READ_SAMPLE_TEMPERATURE finds a temperature in a text file: by a line with the name
// of the pattern's data file, the word TSAMP and a number. SetUp names the data file run12.dat and
// starts from 300.0, the value that must remain after a failed search. The last test reaches the
// same reading through PREPARE_PATTERN_DATA.
class Temperature_Test : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(50, 40, 0);
    run.Model.Pattern_Data_Set(1).Data_File = "run12";
    run.Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
    run.Model.Pattern_Data_Set(1).Items.TSAMP = 300.0f;
    run.Main.TEMPERATURE_FILE_NAME = (dir / "temps.txt").string();
    Open_Listing();
  }
  void TearDown() override {
    run.Main.TEMPERATURE_FILE_NAME.clear();
    Setup_Test::TearDown();
  }
};

TEST_F(Temperature_Test, TheLineNamingTheDataFileGivesTheTemperature) {
  // RUN12.DAT serves for run12.dat, so case does not count in the name. A line with both name and
  // TSAMP ends the search even if its number is unreadable, so 12.0 is not reached; a line without
  // TSAMP does not, so the fourth case gives 2.5.
  const struct {
    const char* file;
    float tsamp;
    bool found;
  } cases[] = {
      {"run11.dat  TSAMP 4.0\nRUN12.DAT  TSAMP   10.5  K\n", 10.5f, true},
      {"run12.dat  tsamp 10.5\n", 300.0f, false},                          // the word in upper case only
      {"run12.dat  TSAMP ?\nrun12.dat  TSAMP 12.0\n", 300.0f, false},     // the first line ends the search
      {"run12.dat  no temperature here\nrun12.dat TSAMP 2.5\n", 2.5f, true},
      {"run12 .dat  TSAMP 7.0\n", 300.0f, false},                          // name and extension joined
  };
  for (const auto& c : cases) {
    Write("temps.txt", c.file);
    // Set again for each case, or the 10.5 read in the first would still be there in the second,
    // which expects 300.0.
    run.Model.Pattern_Data_Set(1).Items.TSAMP = 300.0f;
    Open_Listing();
    READ_SAMPLE_TEMPERATURE(run.Model, run.Main, run.Messages, 1);
    EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.TSAMP, c.tsamp) << c.file;
    const std::string out = Read("listing.txt");
    EXPECT_NE(out.find(" => Trying to read temperature in the external file: " + run.Main.TEMPERATURE_FILE_NAME),
              std::string::npos);
    if (c.found)
      EXPECT_NE(out.find(" => The temperature of pattern   1 is"), std::string::npos) << out;
    else
      EXPECT_NE(out.find(" => Unable to read the temperature of pattern   1:  run12.dat"), std::string::npos) << out;
  }
}

TEST_F(Temperature_Test, AMissingFileLeavesTheTemperature) {
  // This test writes no temps.txt, so the name set in SetUp leads to no file.
  READ_SAMPLE_TEMPERATURE(run.Model, run.Main, run.Messages, 1);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.TSAMP, 300.0f);
  EXPECT_NE(Read("listing.txt").find(" => Unable to read the temperature of pattern   1:  run12.dat"), std::string::npos);
}

// The pattern data preparation reads the temperature once the points are read.
TEST_F(Temperature_Test, PatternPreparationTakesTheTemperatureAfterThePoints) {
  Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  d.Items.Job = Data_Job::X_Rays;
  d.Items.Ins = Data_Format::Xy_Sigma;  // X-Y-sigma
  d.Data_File = (dir / "pat").string();
  d.Data_File_Ext = ".xy";
  // Six heading lines come before the points, so just the last two lines count towards NPTS.
  Write("pat.xy", "XYDATA\n!\n!\n!\n!\n!\n10.0 100 10\n10.5 200 20\n");
  // Data_File includes the directory here, and the line must carry that same full name to match.
  Write("temps.txt", d.Data_File + ".xy  TSAMP 1.8\n");
  // The preparation reads the temperature only on request; the tests above call the reader
  // directly and leave this flag alone.
  run.Main.TEMPERATURE_FILE_FLAG = true;
  PREPARE_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Pattern_Input, run.Main, 1);
  run.Main.TEMPERATURE_FILE_FLAG = false;
  EXPECT_EQ(d.Items.NPTS, 2);
  EXPECT_FLOAT_EQ(d.Items.TSAMP, 1.8f);
  EXPECT_NE(Read("listing.txt").find(" => The temperature of pattern   1 is      1.800"), std::string::npos);
}

}  // namespace
}  // namespace ks
