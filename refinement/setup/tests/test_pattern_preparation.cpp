// The points of a pattern in the run set-up: the intensity-corrections file, the point
// correction (parallel and serial), the calculated grid, the point limit and the radiation
// index.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/pattern_preparation.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/profile/profile_store.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"

namespace ks {
namespace {

class Preparation_Test : public testing_support::Setup_Test {
 protected:
  // The first argument is the point limit of the run: the refusal text further down quotes 6000,
  // and the parallel test fills the arrays exactly to it.
  void SetUp() override { Prepare(6000, 100, 0); }
  // The kind of file is set before the reader runs, because the same routine parses a table of
  // pairs (1) or a model with a header line (2). A test may call this repeatedly; a later call
  // rewrites run.cor and has to replace the count of the earlier one.
  void Read_Corrections(std::int32_t cor, const std::string& text) {
    run.Model.Pattern_Data_Set(1).Items.Cor = static_cast<Correction_File>(cor);
    Write("run.cor", text);
    READ_INTENSITY_CORRECTIONS(run.Model, run.Messages, run.Read, run.Main, 1);
  }
  /// The run stops on `text` for corrections file `name`; the listing names the file and line.
  void Expect_Refused(std::int32_t cor, const std::string& text, const std::string& line_text) {
    // The reader runs inside the lambda so that its stop is caught here instead of ending the test
    // program.
    EXPECT_TRUE(test::Stops([&] {
          Open_Listing();
          Read_Corrections(cor, text);
        }));
    const std::string listing = Read("listing.txt");
    EXPECT_NE(listing.find("Intensity-corrections file " + (dir / "run.cor").string() + ", line " + line_text),
              std::string::npos)
        << listing;
  }
};

TEST_F(Preparation_Test, TableFileReadsPairsUpToItsLimit) {
  // A blank line is skipped, a comma counts as a separator and text after the exclamation mark is
  // ignored, so these four lines give three pairs.
  Read_Corrections(1, "10.0 1.5\n\n20.0, 2.5\n30 3.5 ! note\n");
  EXPECT_EQ(NCOR(ks::test::Test_Run().Model, 1), 3);
  EXPECT_FLOAT_EQ(COR_X(ks::test::Test_Run().Model, 1)[1], 20.0f);
  EXPECT_FLOAT_EQ(COR_Y(ks::test::Test_Run().Model, 1)[2], 3.5f);
  // An empty file is accepted and must bring the count back from 3 to 0; a stale count would leave
  // the old pairs in force.
  Read_Corrections(1, "");
  EXPECT_EQ(NCOR(ks::test::Test_Run().Model, 1), 0);
  std::string many;
  // Pair i is (i, 2i), so the 150th pair, at index 149, holds 300. The 160 lines exceed the table,
  // and the surplus is dropped without a stop.
  for (int i = 1; i <= 160; ++i) many += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
  Read_Corrections(1, many);
  EXPECT_EQ(NCOR(ks::test::Test_Run().Model, 1), NPRC);
  EXPECT_FLOAT_EQ(COR_Y(ks::test::Test_Run().Model, 1)[149], 300.0f);
}

TEST_F(Preparation_Test, ModelFileReadsCoefficientsAndDeviationsInTheirOrder) {
  // The header holds mode, type and number of coefficients. In mode 1 plain coefficients follow,
  // and the list may run over several lines: two on the first, the third on the next.
  Read_Corrections(2, "1 1 3\n0.5 0.25\n0.125\n");
  EXPECT_EQ(COR_MODE(ks::test::Test_Run().Model, 1), 1);
  EXPECT_EQ(NCOR(ks::test::Test_Run().Model, 1), 3);
  EXPECT_FLOAT_EQ(COR_Y(ks::test::Test_Run().Model, 1)[2], 0.125f);
  // In mode 2 a coefficient and its deviation alternate. Coefficients go to COR_Y and deviations
  // to COR_X, so the third pair, 3.0 0.3, ends up in index 2 of both.
  Read_Corrections(2, "2 2 5\n1.0 0.1  2.0 0.2  3.0 0.3\n4.0 0.4 5.0 0.5\n");
  EXPECT_EQ(COR_MODE(ks::test::Test_Run().Model, 1), 2);
  EXPECT_EQ(COR_TYPE(ks::test::Test_Run().Model, 1), 2);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(COR_Y(ks::test::Test_Run().Model, 1)[i], 1.0f + i) << i;
    EXPECT_FLOAT_EQ(COR_X(ks::test::Test_Run().Model, 1)[i], 0.1f * (1 + i)) << i;
  }
}

// The profile applies the tables per reflection: a table of factors, or the polynomial of
// mode 1; the points corrected at set-up (mode 2) take nothing more.
TEST_F(Preparation_Test, ProfileReadsTheTablesOfTheCorrectionsFile) {
  Read_Corrections(1, "10 1.5\n20 2.5\n");
  Pattern_Settings_Type s = Load_Pattern_Settings(run.Model, run.Patterns, run.Profile_Work, 1);
  EXPECT_EQ(s.Cor_X, (std::vector<float>{10.0f, 20.0f}));
  EXPECT_EQ(s.Cor_Y, (std::vector<float>{1.5f, 2.5f}));
  Read_Corrections(2, "1 1 3\n0.5 0.25 0.125\n");
  // The settings are loaded again after each read because s is a separate object holding vectors
  // of its own.
  s = Load_Pattern_Settings(run.Model, run.Patterns, run.Profile_Work, 1);
  EXPECT_EQ(s.Cor_Model, 1);
  EXPECT_EQ(s.Cor_Y, (std::vector<float>{0.5f, 0.25f, 0.125f}));
  Read_Corrections(2, "2 1 2\n0.5 0.1 0.25 0.2\n");
  s = Load_Pattern_Settings(run.Model, run.Patterns, run.Profile_Work, 1);
  EXPECT_EQ(s.Cor_Model, 2);
  EXPECT_TRUE(s.Cor_Y.empty());
}

TEST_F(Preparation_Test, BadCorrectionFilesAreRefusedNamingTheLine) {
  Expect_Refused(1, "10 1\n20 x\n", "2");
  Expect_Refused(1, "10 1\n20\n", "2");
  Expect_Refused(2, "2 2 4\n1 0 2 0 3 0 4 0\n", "1");  // an exponential model needs an odd count
  // A model that announces 151 coefficients is refused on its header line, whereas a table with
  // too many pairs is cut at the limit.
  Expect_Refused(2, "1 1 151\n", "1");
  Expect_Refused(2, "2 1 3\n1 0 2 0\n", "2");  // the file ends inside the list
  Expect_Refused(2, "two 1 3\n", "1");
}

TEST_F(Preparation_Test, MissingCorrectionFileStopsWithTheOpenersMessage) {
  // Just the kind is set and no corrections file is written in this test, so the stop comes from
  // opening the file and not from parsing it.
  run.Model.Pattern_Data_Set(1).Items.Cor = Correction_File::Table;
  EXPECT_TRUE(test::Stops([&] {
        Open_Listing();
        READ_INTENSITY_CORRECTIONS(run.Model, run.Messages, run.Read, run.Main, 1);
      }));
  EXPECT_NE(Read("listing.txt").find("cor.cor"), std::string::npos) << Read("listing.txt");
}

/// A pattern of n points over 10..130 with intensities and variances that vary.
void Fill_Points(std::int32_t n) {
  ks::Run_Type& run = ks::test::Test_Run();
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  it.NPTS = n;
  for (std::int32_t i = 1; i <= n; ++i) {
    // Points count from 1 and the abscissa starts at 10, well away from zero, which the
    // exponential model needs since it divides by powers of x. With n = 50 the last point lies at
    // 10 + 120 * 49 / 50 = 127.6.
    run.Patterns.TXV(i, 1) = 10.0f + 120.0f * static_cast<float>(i - 1) / static_cast<float>(n);
    // The sine keeps the intensities between 50 and 150, so the variance term divided by the
    // intensity stays finite.
    run.Patterns.Y(i, 1) = 100.0f + 50.0f * std::sin(0.01f * static_cast<float>(i));
    // The factor 1.1 keeps variance and intensity distinct; if they were equal, a mix-up of the
    // two arrays would go unnoticed.
    run.Patterns.VAR(i, 1) = run.Patterns.Y(i, 1) * 1.1f;
  }
}

/// Tables of a point-correction model (mode 2) of the given type: coefficients a, deviations s.
void Model(std::int32_t type, const std::vector<float>& a, const std::vector<float>& s) {
  // Writes the tables the way the file reader leaves them for mode 2, so that a test can choose a
  // model without a file.
  COR_MODE(ks::test::Test_Run().Model, 1) = 2;
  COR_TYPE(ks::test::Test_Run().Model, 1) = type;
  NCOR(ks::test::Test_Run().Model, 1) = static_cast<std::int32_t>(a.size());
  for (std::size_t j = 0; j < a.size(); ++j) COR_Y(ks::test::Test_Run().Model, 1)[j] = a[j], COR_X(ks::test::Test_Run().Model, 1)[j] = s[j];
}

TEST_F(Preparation_Test, PointCorrectionFollowsTheModel) {
  // Reference in double precision from the model's formulas.
  struct Case {
    std::int32_t type, n;
    float a[5], s[5];
  };
  // Type 1 is a polynomial in x. Type 2 is a constant followed by pairs of coefficients, which is
  // why its count is odd; the last case adds a second pair with a different exponential.
  const Case cases[] = {{1, 3, {2.0f, 0.01f, 1e-4f}, {0.1f, 0.001f, 1e-5f}},
                        {2, 3, {1.0f, 5.0e6f, 100.0f}, {0.01f, 1.0e4f, 1.0f}},
                        {2, 5, {1.0f, 5.0e6f, 100.0f, 0.5f, 1.0e-4f}, {0.01f, 1.0e4f, 1.0f, 0.02f, 0.0f}}};
  for (const auto& c : cases) {
    Fill_Points(50);
    Model(c.type, std::vector<float>(c.a, c.a + c.n), std::vector<float>(c.s, c.s + c.n));
    std::vector<double> y0(51), v0(51);
    // The correction overwrites both arrays, so the input values are copied first; the copies are
    // 1-based like the points.
    for (int i = 1; i <= 50; ++i) y0[i] = run.Patterns.Y(i, 1), v0[i] = run.Patterns.VAR(i, 1);
    CORR_PROF(run.Limits, run.Model, run.Patterns, run.Messages, 1, false);
    for (int i = 1; i <= 50; ++i) {
      const double x = run.Patterns.TXV(i, 1);
      double f = 0, g = 0;
      if (c.type == 1) {
        for (int j = 0; j < c.n; ++j) {
          // With the first case at x = 10, f = 2 + 0.1 + 0.01 = 2.11 and g = 0.01 + 0.0001 +
          // 0.000001 = 0.010101.
          f += c.a[j] * std::pow(x, j);
          g += double(c.s[j]) * c.s[j] * std::pow(x, 2 * j);
        }
      } else {
        // At x = 10 the exponential is exp(-1), so u is about 3.68e-6 and f = 1 + 5.0e6 * u is
        // about 19.4.
        const double u = std::exp(-c.a[2] / (x * x)) / std::pow(x, 5);
        f = c.a[0] + c.a[1] * u;
        g = double(c.s[0]) * c.s[0] + u * u * (double(c.s[1]) * c.s[1] - double(c.s[2]) * c.s[2] * c.a[1] * c.a[1] / (x * x));
        if (c.n == 5) {
          const double e = std::exp(-x * x * c.a[4]);
          f += c.a[3] * e;
          g += e * e * (double(c.s[3]) * c.s[3] - double(c.a[3]) * c.a[3] * x * x);
        }
      }
      // The tolerance is relative because the stored results are single precision while the
      // reference is computed in double.
      EXPECT_NEAR(run.Patterns.Y(i, 1), y0[i] / f, 1e-5 * std::fabs(y0[i] / f)) << c.type << " " << i;
      // Dividing the intensity by f divides its variance by f squared; the model's own variance g,
      // over the uncorrected intensity, is added to that.
      EXPECT_NEAR(run.Patterns.VAR(i, 1), v0[i] / (f * f) + g / y0[i], 1e-5 * std::fabs(v0[i] / (f * f) + g / y0[i]))
          << c.type << " " << i;
    }
  }
}

TEST_F(Preparation_Test, ParallelAndSerialCorrectionGiveTheSameNumbers) {
  // Seven coefficients are the constant and three pairs, one more pair than the formula test above
  // covers.
  const std::vector<float> a{1.0f, 5.0e6f, 100.0f, 0.5f, 1.0e-4f, 0.2f, 3.0e-4f};
  std::vector<float> sd;
  for (float x : a) sd.push_back(0.01f * x);
  Model(2, a, sd);
  Fill_Points(6000);
  CORR_PROF(run.Limits, run.Model, run.Patterns, run.Messages, 1, false);
  std::vector<float> ys(6001), vs(6001);
  for (int i = 1; i <= 6000; ++i) ys[i] = run.Patterns.Y(i, 1), vs[i] = run.Patterns.VAR(i, 1);
  // The first run changed the points in place. Refilling restores the same input; the model tables
  // stay as they were.
  Fill_Points(6000);
  CORR_PROF(run.Limits, run.Model, run.Patterns, run.Messages, 1, true);
  for (int i = 1; i <= 6000; ++i) {
    // Bytes are compared, not values, so a difference in the last bit fails, as would 0 against
    // -0. ASSERT ends the loop at the first mismatch.
    ASSERT_EQ(std::memcmp(&ys[i], &run.Patterns.Y(i, 1), sizeof(float)), 0) << i;
    ASSERT_EQ(std::memcmp(&vs[i], &run.Patterns.VAR(i, 1), sizeof(float)), 0) << i;
  }
}

TEST_F(Preparation_Test, ACorrectionThatVanishesStopsNamingThePoint) {
  Model(1, {-40.0f, 1.0f}, {0.0f, 0.0f});  // f = x - 40
  // Ten points lie at 10, 22, 34, 46 and so on, so none falls on 40 until the fourth is moved
  // there.
  Fill_Points(10);
  run.Patterns.TXV(4, 1) = 40.0f;
  EXPECT_TRUE(test::Stops([&] {
        Open_Listing();
        CORR_PROF(run.Limits, run.Model, run.Patterns, run.Messages, 1, true);
      }));
  EXPECT_NE(Read("listing.txt").find("vanishes at point      4 at      40.0000"), std::string::npos)
      << Read("listing.txt");
}

TEST_F(Preparation_Test, ZeroCountsTakeNoVarianceTermOfTheModel) {
  Model(1, {2.0f}, {1.0f});
  Fill_Points(3);
  // With a zero intensity the term g / y would divide by zero. It is left out, and the variance is
  // 1 / 2^2 = 0.25.
  run.Patterns.Y(2, 1) = 0.0f;
  run.Patterns.VAR(2, 1) = 1.0f;
  CORR_PROF(run.Limits, run.Model, run.Patterns, run.Messages, 1, false);
  EXPECT_EQ(run.Patterns.Y(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(run.Patterns.VAR(2, 1), 0.25f);
}

TEST_F(Preparation_Test, CalculatedGridFollowsTheRange) {
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  it.Job = Data_Job::X_Ray_Calculation;
  it.Thmin = 10.0f;
  it.Step = 0.05f;
  it.Thmax = 20.0f;
  READ_PATTERN_POINTS(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Pattern_Input, run.Main, 1);
  // The range is closed at both ends: (20 - 10) / 0.05 + 1 = 201 points. The count and the
  // constant-step flag are kept both in the pattern items and in the point store, and the two must
  // agree.
  EXPECT_EQ(it.NPTS, 201);
  EXPECT_EQ(it.CONST_STEP, 1);
  EXPECT_EQ(run.Patterns.NPTS(1), 201);
  EXPECT_EQ(run.Patterns.EQUAL_STEP(1), 1);
  EXPECT_FLOAT_EQ(run.Patterns.TXV(201, 1), 20.0f);
  EXPECT_FLOAT_EQ(run.Patterns.TXV(2, 1), 10.05f);
  // Exactly MaxPOINT points pass.
  it.Thmax = 10.0f + 0.05f * static_cast<float>(run.Limits.MaxPOINT - 1);
  // With a limit of 6000 the range ends at 10 + 0.05 * 5999 = 309.95. Rounding in the division by
  // the step must not turn this into 6001 points and a refusal.
  READ_PATTERN_POINTS(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Pattern_Input, run.Main, 1);
  EXPECT_EQ(it.NPTS, run.Limits.MaxPOINT);
}

TEST_F(Preparation_Test, TooManyCalculatedPointsStopBeforeAnyIsStored) {
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  it.Job = Data_Job::Neutron_Calculation;
  it.Thmin = 1.0f;
  it.Step = 0.001f;
  it.Thmax = 100.0f;
  EXPECT_TRUE(test::Stops([&] {
        Open_Listing();
        READ_PATTERN_POINTS(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Pattern_Input, run.Main, 1);
      }));
  // 99 / 0.001 + 1 = 99001. The whole listing is compared, so any further output before the stop
  // would fail.
  EXPECT_EQ(Read("listing.txt"), " => Program can handle only 6000 points\n     99001 points were input\n");
  // A zero step gives no finite number of points and has to stop too; its message is not checked.
  it.Step = 0.0f;
  EXPECT_TRUE(test::Stops([&] { READ_PATTERN_POINTS(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Pattern_Input, run.Main, 1); }));
}

TEST_F(Preparation_Test, ObservedPointsAreReadCorrectedAndWeighted) {
  Pattern_Data_Type& d = run.Model.Pattern_Data_Set(1);
  Pattern_Items_Type& it = d.Items;
  it.Job = Data_Job::X_Rays;
  it.Ins = Data_Format::Xy_Sigma;  // X-Y-sigma
  // The file's sigmas are 10 and 20, yet unit weights have to win. Set before the correction, they
  // would be divided by f^2 = 4 and end as 0.25.
  it.Iwg = Weight_Scheme::Unit;
  it.Prf = Profile_File::Basic;
  it.Cor = Correction_File::Model;
  d.Data_File = (dir / "pat").string();
  d.Data_File_Ext = ".xy";
  // Six header lines precede the data. The abscissae step by 0.5 and then 1.0, so the
  // constant-step flag has to be cleared; the factor 2 of the model turns the last intensity from
  // 400 into 200.
  Write("pat.xy", "XYDATA\n!\n!\n!\n!\n!\n10.0 100 10\n10.5 200 20\n11.5 400 20\n");
  Model(1, {2.0f}, {0.0f});
  READ_PATTERN_POINTS(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Pattern_Input, run.Main, 1);
  ASSERT_EQ(it.NPTS, 3);
  EXPECT_FLOAT_EQ(run.Patterns.Y(3, 1), 200.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(run.Patterns.VAR(i, 1), 1.0f) << i;  // unit weights after the correction
  EXPECT_EQ(it.CONST_STEP, 0);
  EXPECT_EQ(it.Prf, Profile_File::Standard_Abscissae);
  EXPECT_EQ(run.Patterns.EQUAL_STEP(1), 0);
}

TEST(Radiation, IndexByTheKAlphaThresholds) {
  ks::Run_Type& run = ks::test::Test_Run();
  // Pairs straddle a threshold: 2.1895 lies just over 0.1 below 2.28970 and moves on to the next
  // index. Everything below the last threshold, including zero, gets 5.
  const std::pair<float, std::int32_t> cases[] = {
      {2.28970f, 1}, {2.1895f, 2},  {1.93604f, 2}, {1.8358f, 3}, {1.54056f, 3}, {1.4404f, 4}, {0.70930f, 4},
      {0.6091f, 5},  {0.5f, 5},     {0.0f, 5}};
  for (const auto& [lambda, r] : cases) EXPECT_EQ(Radiation_Index_Of(lambda), r) << lambda;
  run.Model.NPATTERNS = 5;
  const std::int32_t jobs[] = {0, 1, 2, 4, -4};
  // Patterns count from 1 and the job list from 0. All five share one wavelength, so a differing
  // index can come from the job alone.
  for (std::int32_t p = 1; p <= 5; ++p) {
    run.Model.Pattern_Data_Set(p).Items.Job = static_cast<Data_Job>(jobs[p - 1]);
    run.Model.Pattern_Data_Set(p).Items.Lambda1 = 1.54056f;
  }
  SET_RADIATION_INDICES(run.Model);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Items.RAD_INDEX, 3);
  EXPECT_EQ(run.Model.Pattern_Data_Set(2).Items.RAD_INDEX, 0);  // neutrons take no anomalous terms
  EXPECT_EQ(run.Model.Pattern_Data_Set(3).Items.RAD_INDEX, 3);
  EXPECT_EQ(run.Model.Pattern_Data_Set(4).Items.RAD_INDEX, 3);
  EXPECT_EQ(run.Model.Pattern_Data_Set(5).Items.RAD_INDEX, 3);
  // The record is shared with the other tests and this one has no fixture to restore it.
  run.Model.NPATTERNS = 1;
}

}  // namespace
}  // namespace ks
