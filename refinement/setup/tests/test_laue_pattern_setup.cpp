// Tests of the set-up listing of Laue patterns: files and range, the incident-spectrum
// models (the fixed spectrum read from its file, the refinable histogram), absorption and
// detector efficiency.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/laue_pattern_setup.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

namespace ks {
namespace {

// Runs the set-up listing of a Laue pattern for the different sources of its incident spectrum,
// then checks the stored points, the wavelength range and the text of the listing. The fixture
// prepares one pattern with two intensity files and zeroed global parameters, and opens the
// listing that the tests read back. A test chooses the spectrum through Inc_Spect, directly or by
// Fixed_Spectrum, which also writes the file to be read. That choice has to be made before
// LIST_LAUE_PATTERN is called, since the call takes its input from the model and writes range and
// mean wavelength back into it.
class Laue_Setup_Test : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(50, 40, 1);
    Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    it.Uni = X_Unit::Laue;
    it.Laue_Sets = 2;
    run.Model.Pattern_Data_Set(1).Laue_Files = {"first.int", "second.int"};
    it.Thmin = 0.05f;
    it.Thmax = 0.85f;
    it.Delta_SinTL = 0.01f;
    // The listing prints these values and codes, so a number left by an earlier test would show up
    // in the expected rows of zeros.
    for (std::int32_t s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, 1) = Param_Slot_Type{0.0f, 0.0f, 0};
    Open_Listing();
  }
  void TearDown() override {
    // The spectrum table and its point counts are cleared here, before the base class takes down
    // the rest, so that the next test starts without a spectrum.
    run.Patterns.LAUE_SPECTRUM_LAMBDA.Release();
    run.Patterns.LAUE_SPECTRUM_POINTS(1) = run.Patterns.LAUE_SPECTRUM_POINTS(2) = 0;
    Setup_Test::TearDown();
  }
  // Inc_Spect = 2 selects the spectrum read from a file. The path is stored with its directory, so
  // the file is found wherever the test runs.
  void Fixed_Spectrum(std::int32_t p, const std::string& file, const std::string& body) {
    Write(file, body);
    run.Model.Pattern_Data_Set(p).Items.Inc_Spect = 2;
    run.Model.Pattern_Data_Set(p).Histogram_File = (dir / file).string();
  }
};

const char* const Spectrum_File =
    "TITLE  white beam\n"
    "XYDATA\n"
    "! lambda  flux\n"
    "  0.80  10.0\n"
    "\n"
    "  1.20  30.0\n"
    "  two numbers missing\n"
    "  2.00  20.0\n";

TEST_F(Laue_Setup_Test, FixedSpectrumIsReadFromItsFile) {
  Fixed_Spectrum(1, "beam.dat", Spectrum_File);
  LIST_LAUE_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, 1);
  // The count is checked first because the lines below read entries up to the third.
  ASSERT_EQ(run.Patterns.LAUE_SPECTRUM_POINTS(1), 3);
  EXPECT_FLOAT_EQ(run.Patterns.LAUE_SPECTRUM_LAMBDA(2, 1), 1.2f);
  EXPECT_FLOAT_EQ(run.Patterns.BK(2, 1), 30.0f);
  EXPECT_FLOAT_EQ(run.Patterns.BK(3, 1), 20.0f);
  const Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  EXPECT_FLOAT_EQ(it.Lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(it.Lambda_max, 2.0f);
  // The middle of the range, (0.8 + 2.0) / 2 = 1.4, and not the mean of the three points, which
  // would be 1.33.
  EXPECT_FLOAT_EQ(it.Lambda_norm, 1.4f);
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find(" => Number of Integrated intensity files to be read:   2\n      -> File #  1:first.int\n"
                     "      -> File #  2:second.int\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" => Calculated intensities to be generated in the sinTheta/Lambda range:    0.05000   0.85000 "
                     "reciprocal angstroms"),
            std::string::npos);
  EXPECT_NE(out.find(" => Modelling of incident spectrum with FIXED Histogram\n    The histogram is stored in file: "),
            std::string::npos);
  EXPECT_NE(out.find("    It contains      3 points between Lambda_min =   0.80000 and lambda_max =   2.00000 angstroms"),
            std::string::npos);
  // The number in the warning counts every line of the file, blank ones and remarks included: the
  // bad line is the seventh, though only two points come before it.
  EXPECT_NE(out.find("beam.dat, line 7: not a wavelength and a flux, the line is skipped"), std::string::npos);
  EXPECT_NE(out.find(" => No absorption correction (Transmission factor A=1)\n"
                     " => No Efficiency correction (just use 1/cos(Nu))"),
            std::string::npos);
}

// The table made for a short first file grows for a longer second one and keeps the first.
TEST_F(Laue_Setup_Test, SpectrumTableHoldsTheLongestFile) {
  run.Model.NPATTERNS = 2;
  // The arrays are made again after NPATTERNS is raised, so that there is a column for the second
  // pattern.
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  // The second pattern takes over the Laue unit and the range of the first; the calls below then
  // give each its own file.
  run.Model.Pattern_Data_Set(2) = run.Model.Pattern_Data_Set(1);
  Fixed_Spectrum(1, "short.dat", "1.0 5\n2.0 6\n");
  Fixed_Spectrum(2, "long.dat", "0.5 1\n1.0 2\n1.5 3\n2.0 4\n2.5 5\n3.0 6\n");
  LIST_LAUE_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, 1);
  LIST_LAUE_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, 2);
  ASSERT_EQ(run.Patterns.LAUE_SPECTRUM_POINTS(2), 6);
  EXPECT_FLOAT_EQ(run.Patterns.LAUE_SPECTRUM_LAMBDA(6, 2), 3.0f);
  // The last point of the two-point file must still be there after the table has grown to six rows
  // for the second pattern.
  EXPECT_FLOAT_EQ(run.Patterns.LAUE_SPECTRUM_LAMBDA(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(2).Items.Lambda_max, 3.0f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda_max, 2.0f);
}

TEST_F(Laue_Setup_Test, RefinableHistogramSetsTheRangeAndItsMean) {
  Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  d.Items.Inc_Spect = 5;
  const float lambda[] = {0.7f, 1.0f, 1.5f, 2.0f, 3.1f};
  for (std::int32_t k = 1; k <= 5; ++k) {
    // The stored positions count from 1 and the local array from 0, hence the k - 1.
    d.Background_Position[static_cast<std::size_t>(k)] = lambda[k - 1];
    // The fluxes are 10, 20, 30, 40 and 50. Only the second carries a refinement code, 21, so the
    // listing shows whether a code stays beside its own wavelength.
    run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + k, 1) =
        Param_Slot_Type{10.0f * static_cast<float>(k), k == 2 ? 21.0f : 0.0f, 0};
  }
  LIST_LAUE_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, 1);
  EXPECT_FLOAT_EQ(d.Items.Lambda_min, 0.7f);
  EXPECT_FLOAT_EQ(d.Items.Lambda_max, 3.1f);
  // Again the middle of the range, (0.7 + 3.1) / 2 = 1.9; the mean of the five wavelengths would
  // be 1.66.
  EXPECT_FLOAT_EQ(d.Items.Lambda_norm, 1.9f);
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find("=> Histogram coefficients for interpolating the incident spectrum \n"
                     "    Wavelength       Flux             Code \n"
                     "        0.70000       10.00000           0.00\n"
                     "        1.00000       20.00000          21.00\n"),
            std::string::npos)
      << out;
}

TEST_F(Laue_Setup_Test, ModelBlocksOfSpectrumAbsorptionAndEfficiency) {
  // The two jobs differ in one expected line: the listing names the polarisation coefficient rho
  // for job 0 and leaves it out for job 1.
  const struct {
    std::int32_t job;
    bool rho;
  } cases[] = {{1, false}, {0, true}};
  for (const auto& c : cases) {
    // Each case starts again from zeroed slots and a new listing. The test framework calls SetUp
    // and TearDown around the whole test as well, so both must bear being called twice in a row.
    SetUp();
    Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    it.Job = static_cast<Data_Job>(c.job);
    it.Inc_Spect = 1;
    it.Abs_Model = 1;
    it.Det_Eff = 1;
    it.Lambda_min = 0.6f;
    it.Lambda_max = 3.0f;
    it.Lambda_norm = 1.5f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Spectrum + 1, 1) = Param_Slot_Type{0.25f, 11.0f, 0};
    run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Absorption + 1, 1) = Param_Slot_Type{1.5f, 0.0f, 0};
    // The seventh efficiency slot is expected at the start of a row of six values, with its code
    // 31 in the row below.
    run.Model.GLOBAL_PARAMS(Global_Slot::Laue_Efficiency + 7, 1) = Param_Slot_Type{0.125f, 31.0f, 0};
    LIST_LAUE_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, 1);
    const std::string out = Read("listing.txt");
    EXPECT_NE(out.find(" => Modelling of incident spectrum with exponential of Chebychev polynomials\n"
                       "           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)\n"
                       "             0.60000             3.00000             1.50000\n"
                       " -> Chebychev coefficients and refinement codes:  \n"
                       "     0.25000     0.00000     0.00000     0.00000     0.00000     0.00000\n"
                       "       11.00        0.00        0.00        0.00        0.00        0.00\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("!\n => Coefficients for modelling the absorption correction\n"
                       " -> A, B, C, D coefficients (exponential) and codes\n"
                       "     1.50000     0.00000     0.00000     0.00000\n"),
              std::string::npos);
    EXPECT_NE(out.find(" -> Absorption Chebychev coefficients for vertical variable "), std::string::npos);
    // One comparison covers both cases: the line must be present where rho is true and absent
    // where it is false.
    EXPECT_EQ(out.find(" -> The First coefficient is the synchrotron polarisation: rho ") != std::string::npos, c.rho);
    EXPECT_NE(out.find("     0.12500     0.00000     0.00000     0.00000     0.00000     0.00000\n"
                       "       31.00        0.00        0.00        0.00        0.00        0.00\n"),
              std::string::npos);
    TearDown();
  }
}

TEST_F(Laue_Setup_Test, SpectrumFilesThatEndTheRun) {
  // The lambda reads the model at the time it is called, so the three cases below only change the
  // input and call it again.
  const auto stopped = [&] { return test::Messages_Of_Stopped_Run(34, [&] { LIST_LAUE_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, 1); }); };
  run.Model.Pattern_Data_Set(1).Items.Inc_Spect = 2;
  run.Model.Pattern_Data_Set(1).Histogram_File = (dir / "absent.dat").string();
  EXPECT_THAT(stopped(), ::testing::ContainsRegex("Error opening the incident-spectrum file: .*absent.dat"));
  // Fifty-one valid rows, from 1.00 to 1.50, are one more than the 50 points the fixture allows,
  // so the run must stop at the last row.
  std::string many;
  for (int k = 0; k < 51; ++k) many += std::to_string(1.0 + 0.01 * k) + " 1.0\n";
  Fixed_Spectrum(1, "many.dat", many);
  EXPECT_THAT(stopped(), ::testing::HasSubstr("many.dat, line 51: more points than MaxPOINT = 50"));
  // A title and a remark alone leave no point, and with it no range to derive, so this ends the
  // run as well.
  Fixed_Spectrum(1, "empty.dat", "TITLE\n! nothing\n");
  EXPECT_THAT(stopped(), ::testing::HasSubstr("empty.dat holds no wavelength and flux"));
}

}  // namespace
}  // namespace ks
