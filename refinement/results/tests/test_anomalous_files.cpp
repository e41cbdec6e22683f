// Tests of the anomalous-difference files: the resampling onto a common grid, the names of
// pattern pairs, the plot graphics file of a resonant pattern against a measured reference
// pattern (its curves recomputed here in double precision from the store), and the
// simulated anomalous-difference files (their layouts, scale and noise).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/anomalous_patterns.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Read_File;

// Each case lists the whole of y after the call, so the curve is resampled in place and has room
// for at least n points. In the first case the grid is 0.5, 1.5, 2.5, 3.5; at 2.5 the interval
// from 2 to 4 gives 20 - 20 * 0.5 / 2 = 15. In the third case the grid ends at 2.5, past the last
// abscissa 2, so y[1] holds 5 and the old 5 in y[2] must turn into 0.
TEST(Resample_On_Grid, InterpolatesMovesForwardHoldsTheEndsAndClearsTheRest) {
  struct Case {
    std::vector<float> x, y;
    float start, step;
    int n;
    std::vector<float> expected;  // y after the call, over its whole length
  };
  const std::vector<Case> cases = {
      // interior points and the knots themselves
      {{0, 1, 2, 4}, {0, 10, 20, 0}, 0.5f, 1.0f, 4, {5, 15, 15, 5}},
      {{0, 1, 2, 4}, {0, 10, 20, 0}, 0.0f, 2.0f, 3, {0, 20, 0, 0}},
      // a grid point past the last abscissa keeps the last value; the tail of y is zeroed
      {{0, 1, 2}, {3, 4, 5}, 1.0f, 1.5f, 2, {4, 5, 0}},
      // a curve of one point
      {{7}, {9}, 7.0f, 0.0f, 1, {9}},
  };
  for (const auto& c : cases) {
    // The call overwrites its ordinates, and the table is const, so each case works on a copy.
    std::vector<float> y = c.y;
    RESAMPLE_ON_GRID(static_cast<std::int32_t>(c.x.size()), c.x, y, c.start, c.step, c.n);
    ASSERT_EQ(y.size(), c.expected.size());
    for (std::size_t j = 0; j < y.size(); ++j) EXPECT_FLOAT_EQ(y[j], c.expected[j]) << "point " << j;
  }
}

TEST(Pattern_Pair_File_Name, KeepsOneDigitBelowTenAndTwoDigitsEachFromTenOn) {
  Run_Type& run = test::Test_Run();
  // The trailing blanks stand for a padded Fortran-style job code: they must be dropped before the
  // underscore is added.
  run.Model.JOB_CODE = "xx   ";
  EXPECT_EQ(Pattern_Pair_File_Name(run.Model, 2, 1, ".pgf"), "xx_21.pgf");
  EXPECT_EQ(Pattern_Pair_File_Name(run.Model, 1, 3, ".prf"), "xx_13.prf");
  // Pairs (1, 12) and (11, 2) would both read "112" with one field per number.
  EXPECT_EQ(Pattern_Pair_File_Name(run.Model, 1, 12, ".pgf"), "xx_0112.pgf");
  // One number of ten or more is enough to widen both fields, whichever of the two it is: (11, 2)
  // gives 1102 and (1, 12) gives 0112, so the two names stay apart.
  EXPECT_EQ(Pattern_Pair_File_Name(run.Model, 11, 2, ".pgf"), "xx_1102.pgf");
}

// Fixture for tests that write a plot graphics file and read it back. SetUp leaves three cleared
// patterns; a test then fills the patterns of its pair with Set, calls the writer, and takes
// curves out of the file with Block.
class Pgf_File : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    // The pattern count is set before ALLOCATE_WORK_ARRAYS, which receives the model; the tests
    // below index patterns up to 3 in the arrays it prepares.
    run.Model.NPATTERNS = 3;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    // Items and global parameters go back to their defaults, so a test depends on just the values
    // it sets itself.
    for (int p = 1; p <= 3; ++p) {
      run.Model.Pattern_Data_Set(p) = Pattern_Data_Type{};
      for (int s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, p) = Param_Slot_Type{};
    }
    // The job code carries the directory of the test, so the files are written where File looks
    // for them.
    run.Model.JOB_CODE = (dir_ / "xx").string();
    // The first four characters matter: the plot graphics file shows the title whole, while the
    // .prf file shows it from the fifth character on, as "Anomalous run".
    run.Model.RUN_ITEMS.Title = "COMMAnomalous run";
    CODEFIL(run.Model, run.Main, 1) = "res";
    CODEFIL(run.Model, run.Main, 2) = "nres";
  }
  /// Pattern p of n points from 20 degrees in steps of `step`, with a peak of height `h` on
  /// a flat background of 10; the calculated pattern is the peak alone.
  static void Set(Run_Type& run, int p, int n, float step, float h, float lambda, float zero) {
    // The peak is a Gaussian of unit standard deviation at 21 degrees. The observed intensity
    // above background is 1.1 times the calculated one, so observed and calculated difference
    // curves differ by that factor and a mix-up of the two shows in the comparison.
    auto& it = run.Model.Pattern_Data_Set(p).Items;
    it.NPTS = n;
    it.Lambda1 = lambda;
    it.Rpolarz = 0.5f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value = zero;
    for (int i = 1; i <= n; ++i) {
      const float x = 20.0f + step * static_cast<float>(i - 1);
      const float peak = h * std::exp(-0.5f * (x - 21.0f) * (x - 21.0f));
      run.Patterns.TXV(i, p) = x;
      run.Patterns.BK(i, p) = 10.0f;
      run.Patterns.YC(i, p) = peak;
      run.Patterns.Y(i, p) = 10.0f + 1.1f * peak;
    }
  }
  std::vector<std::string> File(const std::string& name) { return Lines_Of(Read_File(dir_ / name)); }
  /// Values of the data lines of block k (1-based) of a plot graphics file.
  static std::vector<std::pair<double, double>> Block(const std::vector<std::string>& lines, int k) {
    // A small state machine: a pattern heading starts the next block and stops collecting, the
    // data heading starts collecting if the block is number k, and any other comment line stops
    // it. Lines are split by column, the abscissa in the first 10 characters, because fixed-width
    // fields need not have a blank between them. A block number that does not occur gives an empty
    // vector.
    std::vector<std::pair<double, double>> v;
    int block = 0;
    bool data = false;
    for (const auto& l : lines) {
      if (l.rfind("# >>>>>>>> PATTERN #:", 0) == 0) ++block, data = false;
      else if (l.rfind("#        DATA: X Y", 0) == 0) data = block == k;
      else if (l.rfind("#", 0) == 0) data = false;
      else if (data) v.emplace_back(std::stod(l.substr(0, 10)), std::stod(l.substr(10)));
    }
    return v;
  }
};

TEST_F(Pgf_File, IdenticalPatternsGiveZeroCurvesInTheFullLayout) {
  Set(run, 1, 12, 0.2f, 500.0f, 1.5406f, 0.0f);
  Set(run, 2, 12, 0.2f, 500.0f, 1.5406f, 0.0f);
  // The last two arguments are the point counts of the first and the second pattern of the pair.
  WRITE_PGF(run.Model, run.Patterns, run.Messages, run.Results, run.Main, 1, 2, 12, 12);
  ASSERT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  const auto l = File("xx_12.pgf");
  // 25 heading lines, then three blocks of 11 heading lines and 12 points each, then the end line:
  // 95 lines. The first block therefore starts at index 25 with its rule of dashes.
  ASSERT_EQ(l.size(), 25u + 3 * (11 + 12) + 1);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "# .PGF (Zorvek Graphics file) created by Kestrane:");
  // Date and time change from run to run, so just the length of the line and the text between them
  // are checked.
  EXPECT_EQ(l[2].size(), 2u + 10 + 5 + 8);  // "# DD-MM-CCYY  at hh:mm:ss"
  EXPECT_EQ(l[2].substr(12, 5), "  at ");
  EXPECT_EQ(l[5], "# MAIN LEGEND TEXT:  COMMAnomalous run");
  EXPECT_EQ(l[6], "# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)");
  EXPECT_EQ(l[9], "# YMIN YMAX: " + orvl::Fortran_Write("(4F14.6,2I4)", 0.0f, 0.0f, 0.0f, 0.0f, 1, 1));
  EXPECT_EQ(l[24], "# NUMBER OF PATTERNS:            3          ");
  EXPECT_EQ(l[25], "#" + std::string(128, '-'));
  EXPECT_EQ(l[26], "# >>>>>>>> PATTERN #:      1");
  EXPECT_EQ(l[27], "#        FILE NAME  :  Observed: res minus nres");
  EXPECT_EQ(l[28], "#            TITLE  :  Delta{Yobs(res)-Yobs(nres)} ");
  EXPECT_EQ(l[29], "#  NUMBER OF POINTS :         12");
  EXPECT_EQ(l[33], "#             STYLE : 0");
  EXPECT_EQ(l.back(), "# END OF FILE ");
  for (int k = 1; k <= 3; ++k) {
    const auto b = Block(l, k);
    ASSERT_EQ(b.size(), 12u);
    // An exact comparison is possible: equal patterns give a scale ratio of 1 and the same grid,
    // so equal numbers are subtracted, and the shift of the third curve, a multiple of the lowest
    // difference, is 0 too.
    for (const auto& [x, y] : b) EXPECT_EQ(y, 0.0);
  }
}

TEST_F(Pgf_File, CurvesOfPatternsOfDifferentLengthsMatchAnIndependentResampling) {
  // The resonant pattern is longer and has its own wavelength and zero: the grid is the
  // overlap of both 2 sin(theta)/lambda ranges in max(15, 12) points.
  Set(run, 1, 15, 0.2f, 800.0f, 1.54f, 0.05f);
  Set(run, 3, 12, 0.2f, 500.0f, 1.50f, -0.02f);
  // SetUp names codes for patterns 1 and 2; pattern 3 needs its own, which the legend must then
  // show in place of "nres".
  CODEFIL(run.Model, run.Main, 3) = "ref";
  WRITE_PGF(run.Model, run.Patterns, run.Messages, run.Results, run.Main, 1, 3, 15, 12);
  ASSERT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  struct Curve {
    std::vector<double> s, o, c;
    double sum = 0;
  };
  // Reduces one pattern to the quantities compared: abscissa 2 sin(theta)/lambda, and observed
  // intensity above background and calculated intensity, both divided by the Lorentz-polarization
  // factor. The sum of the calculated values is taken over the pattern's own points, before any
  // resampling.
  const auto curve = [&](int p) {
    Curve cv;
    const auto& it = run.Model.Pattern_Data_Set(p).Items;
    const double zero = run.Model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value, k = it.Rpolarz;
    for (int i = 1; i <= it.NPTS; ++i) {
      // The zero shift is removed from 2theta before halving; c2 below is cos(2 theta), written
      // through the sine.
      const double t = (run.Patterns.TXV(i, p) - zero) / 2.0 * M_PI / 180.0;
      const double sn = std::sin(t), cs = std::cos(t), c2 = 1.0 - 2.0 * sn * sn;
      const double lp = (1.0 - k + k * c2 * c2) / (2.0 * sn * sn * cs);
      cv.s.push_back(2.0 * sn / it.Lambda1);
      cv.o.push_back((run.Patterns.Y(i, p) - run.Patterns.BK(i, p)) / lp);
      cv.c.push_back(run.Patterns.YC(i, p) / lp);
      cv.sum += cv.c.back();
    }
    return cv;
  };
  const Curve p = curve(1), r = curve(3);
  // Scale that brings the resonant pattern to the total calculated intensity of the reference; it
  // multiplies the observed and the calculated curve alike.
  const double f = r.sum / p.sum;
  // Linear interpolation in the interval that holds g. The search stops at the last interval, so
  // v[i + 1] stays in range for curves of two points or more. It would extrapolate past the ends,
  // but the grid stays within both curves apart from rounding.
  const auto at = [](const Curve& cv, const std::vector<double>& v, double g) {
    std::size_t i = 0;
    while (i + 2 < cv.s.size() && g > cv.s[i + 1]) ++i;
    return v[i] + (g - cv.s[i]) * (v[i + 1] - v[i]) / (cv.s[i + 1] - cv.s[i]);
  };
  // The two ends come from different patterns here: the start, about 0.2318, from the reference
  // and the end, about 0.2561, from the resonant one.
  const double start = std::max(p.s.front(), r.s.front()), end = std::min(p.s.back(), r.s.back());
  const auto l = File("xx_13.pgf");
  EXPECT_EQ(l[27], "#        FILE NAME  :  Observed: res minus ref");
  const auto b1 = Block(l, 1), b2 = Block(l, 2), b3 = Block(l, 3);
  ASSERT_EQ(b1.size(), 15u);
  ASSERT_EQ(b3.size(), 15u);
  double lowest = 1e30;
  std::vector<double> d_obs, d_cal;
  for (int j = 0; j < 15; ++j) {
    // Fifteen points span 14 intervals, so the last one falls on the end of the overlap.
    const double g = start + j * (end - start) / 14.0;
    EXPECT_NEAR(b1[static_cast<std::size_t>(j)].first, g, 2e-6);
    d_obs.push_back(f * at(p, p.o, g) - at(r, r.o, g));
    d_cal.push_back(f * at(p, p.c, g) - at(r, r.c, g));
    lowest = std::min(lowest, d_obs.back());
  }
  // A second loop is needed because the third curve is shifted by 1.2 times the lowest observed
  // difference, known once the first loop has seen every point.
  for (std::size_t j = 0; j < 15; ++j) {
    const double tol = 1e-4 * std::max(1.0, std::fabs(d_obs[j]));
    EXPECT_NEAR(b1[j].second, d_obs[j], tol) << j;
    EXPECT_NEAR(b2[j].second, d_cal[j], tol) << j;
    EXPECT_NEAR(b3[j].second, d_obs[j] - d_cal[j] + 1.2 * lowest, tol) << j;
  }
  EXPECT_LT(lowest, 0.0);  // the reference is weaker: curve 3 moves down
}

// With one point the grid has no extent and no intervals, so a step formed as (end - start) / (n -
// 1) would be 0 / 0.
TEST_F(Pgf_File, AOnePointGridWritesItsPointWithoutDividingByZero) {
  Set(run, 1, 1, 0.2f, 800.0f, 1.54f, 0.0f);
  Set(run, 2, 1, 0.2f, 500.0f, 1.54f, 0.0f);
  WRITE_PGF(run.Model, run.Patterns, run.Messages, run.Results, run.Main, 1, 2, 1, 1);
  ASSERT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  const auto l = File("xx_12.pgf");
  const auto b = Block(l, 1);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(std::isfinite(b[0].first) && std::isfinite(b[0].second));
  // Fortran formats fill a field with asterisks when a number does not fit, so an asterisk would
  // reveal an overflowing value.
  EXPECT_EQ(Read_File(dir_ / "xx_12.pgf").find('*'), std::string::npos);
  EXPECT_EQ(Read_File(dir_ / "xx_12.pgf").find("NaN"), std::string::npos);
}

// Fixture for the simulated files: one phase with two reflections, seen by a resonant pattern 1 of
// ten points and a non-resonant pattern 2 that has no reflections until a test adds them.
class Simulated_Files : public Pgf_File {
 protected:
  void SetUp() override {
    // The base SetUp must run first: it allocates the arrays filled below and resets the pattern
    // items and global parameters.
    Pgf_File::SetUp();
    for (int p = 1; p <= 2; ++p) {
      run.Model.Phase_Pattern_Data(1, p).Items = Phase_Pattern_Items_Type{};
      run.Model.Phase_Pattern_Data(1, p).Items.Contribution = 1;
      for (int s = 1; s <= MPAR; ++s) run.Model.PHASE_PARAMS(1, s, p) = Param_Slot_Type{};
      run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, p).Value = 1.0f;
    }
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    // Count, limits and step agree with each other and with the abscissas stored below: 20 + 9 *
    // 0.5 = 24.5.
    it.NPTS = 10;
    it.Thmin = 20.0f;
    it.Step = 0.5f;
    it.Thmax = 24.5f;
    it.Lambda1 = 1.5406f;
    it.Lambda2 = 1.5444f;
    it.Wdt = 6.0f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.012f;
    run.Model.GLOBAL_PARAMS(Global_Slot::SyCos, 1).Value = 0.0f;
    for (int i = 1; i <= 10; ++i) {
      run.Patterns.TXV(i, 1) = 20.0f + 0.5f * static_cast<float>(i - 1);
      run.Patterns.BK(i, 1) = 0.0f;
      run.Patterns.Y(i, 1) = 40.0f * static_cast<float>(i);  // largest 400 at the last point
      run.Patterns.YC(i, 1) = 30.0f * static_cast<float>(i);
      // Two numbers, 1 and 2, share one value, the second multiplied by MaxREFLX; the product is
      // formed in 64 bits so that a large limit cannot overflow it.
      run.Profile_Work.KR(i, 1) = 1 + std::int64_t{run.Limits.MaxREFLX} * 2;
    }
    run.Reflections.NREF(1, 1) = 2;
    run.Reflections.IREFS(1, 1) = results_test::Pack(1, 0, 0, 0, 1);
    run.Reflections.IREFS(2, 1) = results_test::Pack(1, 1, 0, 0, 1);
    for (int k = 1; k <= 2; ++k) {
      run.Reflections.REFS(k, Refl_Col::Fwhm, 1) = 0.4f;
      run.Reflections.REFS(k, Refl_Col::Position, 1) = 21.0f + 2.0f * static_cast<float>(k - 1);
      run.Reflections.REFS(k, Refl_Col::Geometric_Factor, 1) = 1.0f;
      run.Reflections.CORR(k, 1) = 1.0f;
    }
    run.Reflections.NREF(1, 2) = 0;  // no partners: the non-resonant pattern is 0
  }
  // Reads fields of 7 characters that start every 8 columns. The loop asks for 7 remaining
  // characters, not 8, so the last value is read even if no blank follows it.
  std::vector<float> Values(const std::string& line) {
    std::vector<float> v;
    for (std::size_t c = 0; c + 7 <= line.size(); c += 8) v.push_back(std::stof(line.substr(c, 7)));
    return v;
  }
};

TEST_F(Simulated_Files, WithoutPartnersTheDifferencesAreTheScaledPatternsInBothLayouts) {
  // The excluded region covers the first point, at 20.0 degrees. The region is listed at the end
  // of the .prf file, yet ten values are still expected for each pattern.
  run.Model.Pattern_Data_Set(1).Items.Nex = 1;
  run.Model.Pattern_Data_Set(1).Excluded_Low[0] = 0.0f;
  run.Model.Pattern_Data_Set(1).Excluded_High[0] = 20.2f;
  WRITE_ANOMALOUS_DIFF(run, 1, 2, 10);
  ASSERT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  const auto prf = File("xx_12.prf");
  ASSERT_EQ(prf.size(), 13u);
  EXPECT_EQ(prf[0], "Anomalous-Difference patterns for : Anomalous run");
  EXPECT_EQ(prf[1], "3111   1.0000   0.0120");
  EXPECT_EQ(prf[2], orvl::Fortran_Write("(2F8.3,F8.5,2I8)", 24.5f, 20.0f, 0.5f, 8, 0));
  EXPECT_EQ(prf[3], orvl::Fortran_Write("(I3,I7,5F10.5)", 1, 10, 1.5406f, 1.5444f, 0.012f, 0.0f, 0.0f));
  EXPECT_EQ(prf[4], "    2    0");
  // O scaled so that the largest is 100, the noise of a zero mean on a zero background is 0,
  // and the calculated difference is C scaled alike.
  std::vector<float> obs = Values(prf[5]), obs2 = Values(prf[6]), cal = Values(prf[7]), cal2 = Values(prf[8]);
  obs.insert(obs.end(), obs2.begin(), obs2.end());
  cal.insert(cal.end(), cal2.begin(), cal2.end());
  ASSERT_EQ(obs.size(), 10u);
  ASSERT_EQ(cal.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    // The largest observed value above background is 400, so the scale is 100 / 400 = 0.25:
    // observed steps of 40 become 10 and calculated steps of 30 become 7.5.
    EXPECT_FLOAT_EQ(obs[static_cast<std::size_t>(i)], 10.0f * static_cast<float>(i + 1));
    EXPECT_FLOAT_EQ(cal[static_cast<std::size_t>(i)], 7.5f * static_cast<float>(i + 1));
  }
  EXPECT_EQ(prf[9], orvl::Fortran_Write("(2I10)", run.Reflections.IREFS(1, 1), run.Reflections.IREFS(2, 1)));
  EXPECT_EQ(prf[10], "  21.000  23.000");
  EXPECT_EQ(prf[11], "       1");
  EXPECT_EQ(prf[12], "    0.00   20.20");
  // The plot graphics file: four blocks against 2theta, the whole title in the legend.
  const auto l = File("xx_12.pgf");
  ASSERT_EQ(l.size(), 25u + 4 * (11 + 10) + 1);
  EXPECT_EQ(l[5], "# MAIN LEGEND TEXT:  COMMAnomalous run");
  EXPECT_EQ(l[6], "# X LEGEND TEXT   : 2Theta (degrees)");
  EXPECT_EQ(l[8], "# XMIN XMAX: " + orvl::Fortran_Write("(4F14.6,2I4)", 20.0f, 24.5f, 20.0f, 24.5f, 1, 1));
  // U = 1.2 x 10 (smallest O - S); YMIN = smallest O - S - C + N, plus U; YMAX = 100.
  EXPECT_EQ(l[9], "# YMIN YMAX: " + orvl::Fortran_Write("(4F14.6,2I4)", 14.5f, 100.0f, 14.5f, 100.0f, 1, 1));
  EXPECT_EQ(l[24], "# NUMBER OF PATTERNS:            4          ");
  // Blocks take 11 + 10 = 21 lines from index 25 on, so block 3 starts at 67 and block 4 at 88.
  // Index 74 is thus the colour of block 3, and 90 and 91 are the file name and title of block 4.
  const std::vector<std::pair<int, std::string>> lines = {
      {27, "#        FILE NAME  :  Observed: res minus nres"}, {28, "#            TITLE  :  Yobs(res) "},
      {31, "#              SIZE : 1.5"}, {90, "#        FILE NAME  :  Calculated: res minus nres"},
      {91, "#            TITLE  :   Ycal(res)-Ycal(non-res)"}, {74, "#          RGBCOLOR : RGB(  255,  0,0)"}};
  for (const auto& [n, text] : lines) EXPECT_EQ(l[static_cast<std::size_t>(n)], text) << n;
  const auto b1 = Block(l, 1), b3 = Block(l, 3), b4 = Block(l, 4);
  ASSERT_EQ(b4.size(), 10u);
  EXPECT_DOUBLE_EQ(b1[9].second, 100.0);
  // The abscissa is the stored 2theta: the zero shift of 0.012 would exceed the tolerance if it
  // were subtracted.
  EXPECT_NEAR(b1[3].first, 21.5, 1e-6);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(b3[i].second, 0.0);
    // The calculated difference is drawn raised by U = 12, so its first point lies at 7.5 + 12 =
    // 19.5.
    EXPECT_NEAR(b4[i].second, 7.5 * static_cast<double>(i + 1) + 12.0, 1e-4);
  }
}

TEST_F(Simulated_Files, CountsOfElevenPhasesTakeTwoLinesAndANegativeRegionCountAnEmptyLine) {
  run.Model.NPHASE = 11;
  // The added phases are cleared and given no reflections in pattern 1, so the two reflections of
  // phase 1 remain the whole list.
  for (int g = 2; g <= 11; ++g) {
    run.Model.Phase_Data_Set(g).Items = Phase_Items_Type{};
    run.Reflections.NREF(g, 1) = 0;
  }
  // The counts are written as 11 reflection counts followed by 11 propagation vector counts. The
  // vector of phase 10 is therefore value 11 + 10 = 21, the fifth on the second line of up to 16
  // values.
  run.Model.Phase_Data_Set(10).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(10, 1, 1).Value = 0.5f;
  run.Reflections.IHKL(1, 1) = 0;
  run.Reflections.IHKL(2, 1) = 1;
  run.Model.Pattern_Data_Set(1).Items.Nex = -1;
  WRITE_ANOMALOUS_DIFF(run, 1, 2, 10);
  ASSERT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  const auto prf = File("xx_12.prf");
  EXPECT_EQ(prf[4], orvl::Fortran_Write("(16I5)", 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(prf[5], orvl::Fortran_Write("(6I5)", 0, 0, 0, 0, 1, 0));
  EXPECT_EQ(prf[12], "      -1");
  EXPECT_EQ(prf[13], "");
  EXPECT_EQ(prf[14], "   0.50000   0.00000   0.00000");
  EXPECT_EQ(prf[15], "  0  1");
  // Three lines more than the 13 of the previous layout: the second line of counts, the
  // propagation vector, and the line of IHKL values. The empty line takes the place of the
  // excluded region.
  EXPECT_EQ(prf.size(), 16u);
}

TEST_F(Simulated_Files, TheSimulatedObservedPatternIsAPoissonDrawOfTheNonResonantOne) {
  // Partners for both reflections: N is the resonant pattern's own peaks with the
  // reference's structure factors; on a background of 50 the noise S is an integer count
  // minus 50 before scaling.
  run.Model.Pattern_Data_Set(1).Items.Npr = Shape_Of(0);
  run.Reflections.NREF(1, 2) = 2;
  // Equal packed indices make a reflection of pattern 2 the partner of one in pattern 1.
  run.Reflections.IREFS(1, 2) = run.Reflections.IREFS(1, 1);
  run.Reflections.IREFS(2, 2) = run.Reflections.IREFS(2, 1);
  run.Reflections.FF(1, 2) = 20.0f;
  run.Reflections.FF(2, 2) = 30.0f;
  // Background and observed intensity rise together, so the largest value above background is
  // still 400 and the scale stays 0.25.
  for (int i = 1; i <= 10; ++i) {
    run.Patterns.BK(i, 1) = 50.0f;
    run.Patterns.Y(i, 1) += 50.0f;
  }
  std::vector<float> n(10);
  // The expected means are computed separately, for comparison with the scaled third curve of the
  // file and as the means of the draws below.
  NONRESONANT_PATTERN(run, 1, 2, n);
  WRITE_ANOMALOUS_DIFF(run, 1, 2, 10);
  ASSERT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  const auto l = File("xx_12.pgf");
  const auto b1 = Block(l, 1), b3 = Block(l, 3);
  const auto prf = File("xx_12.prf");
  std::vector<float> obs = Values(prf[5]), obs2 = Values(prf[6]);
  obs.insert(obs.end(), obs2.begin(), obs2.end());
  const double f = 100.0 / 400.0;
  double chi = 0.0;
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(b3[i].second, n[i] * f, 1e-5 * std::max(1.0, b3[i].second));
    // O - S = f (Y - BK) - f (count - BK): the count is recovered as an integer.
    const double count = (b1[i].second - obs[i]) / f + 50.0;
    EXPECT_NEAR(count, std::round(count), 0.02) << i;
    const double mean = n[i] + 50.0;
    // The variance of a Poisson count equals its mean, so each term is about 1 on average and the
    // sum of ten about 10.
    chi += (count - mean) * (count - mean) / mean;
  }
  EXPECT_LT(chi, 60.0);  // ten Poisson draws: far below this bound whatever the seed
}

}  // namespace
}  // namespace ks
