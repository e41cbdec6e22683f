// Tests of the pattern files written beside the profile file: the short profile file, the
// calculated-pattern file, the pattern listing in blocks of four points and the .pl1/.pl2
// plot files. Layouts are checked column by column against hand-made expectations.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Pack;

/// n copies of `text` joined.
std::string Repeat(const std::string& text, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text;
  return s;
}

// Fixture for the pattern-file tests. SetUp puts JOB_CODE inside dir_, so files named after the
// job, such as job.prf and job.pl1, land in the test's own directory. Points and Reflections fill
// the arrays for pattern 1, and Short writes and reads back one short profile file.
class Pattern_Files : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    results_test::Set_Corundum_Pattern(run);
    run.Model.JOB_CODE = (dir_ / "job").string();
  }
  // JOB_CODE is cleared before the base class tears down, so the path into dir_ does not outlive
  // the test.
  void TearDown() override {
    run.Model.JOB_CODE.clear();
    Store_Test::TearDown();
  }
  /// n points at x0 + step (i - 1) with Y, YC and BK given by f(i).
  template <class F>
  void Points(Run_Type& run, int n, F f, float x0 = 20.0f, float step = 0.1f) {
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.NPTS = n;
    it.Thmin = x0;
    it.Step = step;
    // With 17 points from 20 by 0.1 this is 21.6, the 21.600 expected in the third record of the
    // short profile file. With n = 0 it falls one step below x0 and the loop touches no array
    // element.
    it.Thmax = x0 + step * static_cast<float>(n - 1);
    for (int i = 1; i <= n; ++i) {
      run.Patterns.TXV(i, 1) = x0 + step * static_cast<float>(i - 1);
      f(i, run.Patterns.Y(i, 1), run.Patterns.YC(i, 1), run.Patterns.BK(i, 1));
      // VAR is copied after f has run, so it takes the Y that f set. A test that needs other
      // variances must write them after calling Points.
      run.Patterns.VAR(i, 1) = run.Patterns.Y(i, 1);
    }
  }
  // Fills slots 1 to n whatever the phase is, so a second call for another phase would overwrite
  // the first one's codes and positions. Only the count NREF is kept per phase.
  void Reflections(Run_Type& run, int n, int phase = 1) {
    run.Reflections.NREF(phase, 1) = n;
    for (int j = 1; j <= n; ++j) {
      run.Reflections.IREFS(j, 1) = Pack(j % 5, 1, -(j % 3), 0, phase);
      // The positions run 20.25, 20.50 and so on; the 25th is 26.25, the last one expected in the
      // records.
      run.Reflections.REFS(j, Refl_Col::Position, 1) = 20.0f + 0.25f * static_cast<float>(j);
      run.Reflections.IHKL(j, 1) = j % 4;
    }
  }
  // Writes the short profile file on unit 17 and returns its lines. Here nkv comes before nref.
  // The number of reflections listed follows nref, not the sum of the NREF counts.
  std::vector<std::string> Short(Run_Type& run, std::int32_t nkv, std::int32_t nref, float ymax) {
    Open(17, "run.prf");
    WRITE_PRF_BASIC(run.Model, run.Patterns, run.Reflections, run.Profile_Work, 1, nkv, nref, run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value, ymax);
    return Lines_Of(Text(17, "run.prf"));
  }
};

// ---- the short profile file ----

TEST_F(Pattern_Files, ShortProfileRecordsAndBlocks) {
  // The first point carries 99.5, the same value as the ymax passed below, so the field is chosen
  // and filled by the largest intensity.
  Points(run, 17, [](int i, float& y, float& c, float& b) { y = i == 1 ? 99.5f : float(i), c = 0.5f * i, b = 1.0f; });
  Reflections(run, 25);
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.01f;
  auto& pd = run.Model.Pattern_Data_Set(1);
  pd.Items.Nex = 2;
  pd.Excluded_Low = {};
  // The first point, at 20.0, lies in this region, yet its 99.5000 is still expected among the
  // intensities: this layout lists the regions and leaves the values alone.
  pd.Excluded_Low[0] = 10.0f, pd.Excluded_High[0] = 20.05f;
  pd.Excluded_Low[1] = 21.5f, pd.Excluded_High[1] = 180.0f;
  const auto l = Short(run, 0, 25, 99.5f);
  // 21 lines are 5 header records, 3 of Y, 3 of YC (17 points at eight a line), 4 of codes, 3 of
  // positions, the count of regions and 2 regions.
  ASSERT_EQ(l.size(), 21u);
  EXPECT_EQ(l[0], "Alumina test    CELL:    4.75800   4.75800  12.99000   90.0000   90.0000  120.0000   SPGR: R -3 c"
                  "                 TEMP:    295.00");
  EXPECT_EQ(l[1], "3111   1.0000   0.0100");
  EXPECT_EQ(l[2], "  21.600  20.000 0.10000       8       0");
  EXPECT_EQ(l[3], "  1     17   1.54060   1.54440   0.01000   0.00000   0.00000");
  EXPECT_EQ(l[4], "   25    0");
  // ymax below 100: four decimals, the largest value fills its seven columns (a trailing
  // blank is not written).
  EXPECT_EQ(l[5], "99.5000  2.0000  3.0000  4.0000  5.0000  6.0000  7.0000  8.0000");
  EXPECT_EQ(l[6], " 9.0000 10.0000 11.0000 12.0000 13.0000 14.0000 15.0000 16.0000");
  EXPECT_EQ(l[7], "17.0000");
  EXPECT_EQ(l[8].substr(0, 16), " 0.5000  1.0000 ");
  EXPECT_EQ(l[10], " 8.5000");
  // Codes eight a line (8, 8, 8, 1), positions ten a line (10, 10, 5), unchanged.
  EXPECT_EQ(l[11].size(), 80u);
  // Code for j = 1: indices 1 % 5 = 1, 1 and -(1 % 3) = -1, phase 1. It is written as the packed
  // integer in ten columns.
  EXPECT_EQ(l[11].substr(0, 10), orvl::Fortran_Write("(I10)", Pack(1, 1, -1, 0, 1)));
  EXPECT_EQ(l[14].size(), 10u);
  EXPECT_EQ(l[15].substr(0, 16), "  20.250  20.500");
  EXPECT_EQ(l[15].size(), 80u);
  EXPECT_EQ(l[17], "  25.250  25.500  25.750  26.000  26.250");
  EXPECT_EQ(l[18], "       2");
  EXPECT_EQ(l[19], "   10.00   20.05");
  EXPECT_EQ(l[20], "   21.50  180.00");
}

TEST_F(Pattern_Files, ShortProfileDecimalsFollowTheLargestIntensity) {
  // The decimals follow ymax, not the value printed, and the field stays seven columns wide: 99.5
  // gives four decimals, 100 three, 9999 two, 99999 one and 100000 none. In the last case 1000000.
  // needs eight columns, so Fortran output fills the field with asterisks.
  struct Case {
    float ymax, y;
    const char* field;
  } cases[] = {{99.5f, 99.5f, "99.5000"},   {100.0f, 100.0f, "100.000"}, {9999.0f, 9999.0f, "9999.00"},
               {99999.0f, 99999.f, "99999.0"}, {100000.0f, 123456.0f, "123456."},
               {2.0e6f, 1.0e6f, "*******"}};
  for (const auto& c : cases) {
    Points(run, 1, [&](int, float& y, float& yc, float& b) { y = c.y, yc = 0.0f, b = 0.0f; });
    const auto l = Short(run, 0, 0, c.ymax);
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[5], c.field) << c.ymax;
  }
}

TEST_F(Pattern_Files, ShortProfileTenPhasesVectorsAndEmptyLists) {
  Points(run, 0, [](int, float&, float&, float&) {});
  run.Model.NPHASE = 10;
  // Fresh items clear the vector counts of all ten phases, so phase 10, set next, is the only one
  // with a vector.
  for (int k = 1; k <= 10; ++k) run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
  run.Model.Phase_Data_Set(10).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(10, 1, 1).Value = 0.5f;
  Reflections(run, 25, 10);
  // Set after Reflections, this changes only the count record. The lists still hold the 25 entries
  // asked for by nref, not 28.
  run.Reflections.NREF(9, 1) = 3;
  auto l = Short(run, 1, 25, 1.0f);
  // The sum is 4 header records, 2 of counts, 2 empty profile records, 4 of codes, 3 of positions,
  // the count of regions, 1 vector and 2 lines of IHKL values.
  ASSERT_EQ(l.size(), 4u + 2u + 2u + 4u + 3u + 1u + 1u + 2u);
  EXPECT_EQ(l[3].substr(0, 10), " 10      0");
  // Counts go in groups of eight phases: the reflections of phases 1 to 8, then their vectors,
  // make these 16 zeros. The next line holds phases 9 and 10 in the same order, 3 and 25
  // reflections, then 0 and 1 vectors.
  EXPECT_EQ(l[4], Repeat("    0", 16));
  EXPECT_EQ(l[5], "    3   25    0    1");
  // No points: each profile record is an empty line.
  EXPECT_EQ(l[6], "");
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[15], "       0");
  EXPECT_EQ(l[16], "   0.50000   0.00000   0.00000");
  // IHKL is j % 4, so it cycles 1 2 3 0. The values go 24 a line, which leaves the 25th, 25 % 4 =
  // 1, alone on the last line.
  EXPECT_EQ(l[17], "  1  2  3  0  1  2  3  0  1  2  3  0  1  2  3  0  1  2  3  0  1  2  3  0");
  EXPECT_EQ(l[18], "  1");
  // Without vectors the file ends with the count of excluded regions.
  l = Short(run, 0, 25, 1.0f);
  // With nkv = 0 both the vector record and the two IHKL lines go: 19 - 3 = 16.
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l.back(), "       0");
}

TEST_F(Pattern_Files, ShortProfileIsWhatPrfOneWrites) {
  Points(run, 2, [](int, float& y, float& c, float& b) { y = 1.0f, c = 1.0f, b = 0.0f; });
  run.Model.Pattern_Data_Set(1).Items.Prf = Profile_File::Basic;
  Clear_Results_Error(run.Results);
  WRITE_PATTERN_FILES(run, 1, 0, 0, 0.0f, 1.0f);
  EXPECT_FALSE(run.Results.Results_Error);
  const auto l = Lines_Of(results_test::Read_File(dir_ / "job.prf"));
  ASSERT_GE(l.size(), 2u);
  // The 3111 that opens the second record marks the short layout; the standard profile file starts
  // that line with the number of phases.
  EXPECT_EQ(l[1].rfind("3111", 0), 0u);
}

// ---- the calculated-pattern file ----

class Calc_File : public Pattern_Files {
 protected:
  /// The file of a run of a sequential series that asks for it.
  void Write(float ymax) {
    // Both settings are switched on only around the direct call and reset afterwards, so later
    // steps of a test do not start in sequential mode.
    run.Messages.SEQ_MODE = 1;
    run.Messages.SEQ_SAVE_XY = true;
    WRITE_CALC_XY(run.Model, run.Patterns, run.Messages, run.Results, run.Main, 1, ymax);
    run.Messages.SEQ_MODE = 0;
    run.Messages.SEQ_SAVE_XY = false;
  }
  // The output is named after CODEFIL, not JOB_CODE. A test may call this repeatedly, as each call
  // replaces the earlier file: the variable-step test expects 11, then 16, then 6 lines.
  std::vector<std::string> Calc(float ymax) {
    CODEFIL(run.Model, run.Main, 1) = (dir_ / "data1").string();
    Write(ymax);
    return Lines_Of(results_test::Read_File(dir_ / "data1.calc"));
  }
};

TEST_F(Calc_File, ConstantStepWithinThePlotLimits) {
  run.Model.RUN_ITEMS.Title = "COMMAlumina test";
  Points(run, 150, [](int i, float& y, float& c, float& b) { y = 0.0f, c = float(i), b = 0.0f; });
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  // Changing Thmin and Step after Points leaves TXV at 20, 20.1 and so on. The expected rows
  // follow from Thmin, Step and the plot limits: (12 - 10) / 0.02 = 100, plus 1.05, truncated to
  // 101.
  it.Thmin = 10.0f, it.Step = 0.02f;
  it.PLOT_XMIN = 10.0f, it.PLOT_XMAX = 12.0f;
  it.TSAMP = 295.0f;
  const auto l = Calc(150.0f);
  // 101 points at eight a line make 12 full lines and one of five, after 3 header lines.
  ASSERT_EQ(l.size(), 3u + 13u);
  EXPECT_EQ(l[0], "! Calculated Pattern for " + (dir_ / "data1").string());
  EXPECT_EQ(l[1], "! TITLE: COMMAlumina test");
  EXPECT_EQ(l[2], "      10.000000       0.020000      12.000000   TSAMP    295.000");
  // Points 1 .. 101 (100 + 1.05 truncated), eight a line, three decimals below 1000.
  EXPECT_EQ(l[3], "  1.000   2.000   3.000   4.000   5.000   6.000   7.000   8.000");
  EXPECT_EQ(l[15], " 97.000  98.000  99.000 100.000 101.000");
}

TEST_F(Calc_File, FieldFollowsTheLargestIntensity) {
  // Small values use seven columns, with four decimals below 100 and one at 99999. From 100000 the
  // field is nine columns wide without decimals, so 123456. gets two leading blanks, where the
  // short profile file prints it in seven columns.
  struct Case {
    float ymax, y;
    const char* line;
  } cases[] = {{99.0f, 9.5f, " 9.5000"}, {99999.0f, 99999.0f, "99999.0"}, {100000.0f, 123456.0f, "  123456."}};
  for (const auto& c : cases) {
    Points(run, 1, [&](int, float& y, float& yc, float& b) { y = 0.0f, yc = c.y, b = 0.0f; });
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    // Both limits sit on the single point at 20.0, so the step count is 0 and 0 + 1.05 truncates
    // to one row.
    it.PLOT_XMIN = it.PLOT_XMAX = 20.0f;
    const auto l = Calc(c.ymax);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3], c.line) << c.ymax;
  }
}

TEST_F(Calc_File, VariableStepPairsFromTheLocatedLimits) {
  Points(run, 10, [](int i, float& y, float& c, float& b) { y = 0.0f, c = 10.0f * i, b = 0.0f; });
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  // Zero selects the XYDATA layout, which writes each abscissa beside its intensity instead of a
  // start, step and end record.
  it.CONST_STEP = 0;
  it.TSAMP = 10.0f;
  // The lower limit on the abscissa of point 5 starts the rows at point 4.
  it.PLOT_XMIN = run.Patterns.TXV(5, 1), it.PLOT_XMAX = 20.75f;
  // Taking the lower limit from TXV itself makes it equal to the abscissa bit for bit, which a
  // typed 20.4 might not be. The upper limit 20.75 falls between points 8 and 9, so the rows are
  // points 4 to 8, from 20.3 to 20.7.
  auto l = Calc(100.0f);
  ASSERT_EQ(l.size(), 6u + 5u);
  EXPECT_EQ(l[0], "XYDATA");
  EXPECT_EQ(l[1], "! Calculated pattern for data  file: " + (dir_ / "data1").string());
  EXPECT_EQ(l[2], "! Calculated pattern using PCR file: " + (dir_ / "job").string());
  EXPECT_EQ(l[3], "! Step size is not constant");
  EXPECT_EQ(l[4], "! TITLE: COMMAlumina test");
  EXPECT_EQ(l[5], "TEMP      10.000");
  EXPECT_EQ(l[6], "       20.3000       40.0000");
  EXPECT_EQ(l[10], "       20.7000       80.0000");
  // Limits beyond the pattern: all points; an upper limit below the lower one: no rows.
  it.PLOT_XMIN = 0.0f, it.PLOT_XMAX = 100.0f;
  EXPECT_EQ(Calc(100.0f).size(), 6u + 10u);
  it.PLOT_XMIN = 20.55f, it.PLOT_XMAX = 20.25f;
  // The lower limit 20.55 lies above the upper one, 20.25, so the range of points is empty and
  // only the six header lines remain.
  EXPECT_EQ(Calc(100.0f).size(), 6u);
}

TEST_F(Calc_File, WrittenOnlyWhenTheSequentialRunAsksForIt) {
  Points(run, 3, [](int, float& y, float& c, float& b) { y = 1.0f, c = 1.0f, b = 0.0f; });
  CODEFIL(run.Model, run.Main, 1) = (dir_ / "data1").string();
  // The order false, then true matters: the file must not exist yet when its absence is checked.
  for (bool save : {false, true}) {
    run.Messages.SEQ_MODE = 1;
    run.Messages.SEQ_SAVE_XY = save;
    WRITE_PATTERN_FILES(run, 1, 0, 0, 0.0f, 1.0f);
    EXPECT_EQ(std::filesystem::exists(dir_ / "data1.calc"), save);
  }
  // The file from the last pass has to go before the next check. SEQ_SAVE_XY is still true here,
  // so only SEQ_MODE = 0 keeps the file from being written.
  std::filesystem::remove(dir_ / "data1.calc");
  run.Messages.SEQ_MODE = 0;
  WRITE_PATTERN_FILES(run, 1, 0, 0, 0.0f, 1.0f);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data1.calc"));
  run.Messages.SEQ_SAVE_XY = false;
}

TEST_F(Calc_File, UnwritableFileIsReported) {
  Points(run, 1, [](int, float& y, float& c, float& b) { y = 1.0f, c = 1.0f, b = 0.0f; });
  // The test does not create the directory in this path, so the file cannot be opened. Write is
  // used instead of Calc because Calc would set CODEFIL again.
  CODEFIL(run.Model, run.Main, 1) = (dir_ / "missing" / "data1").string();
  Clear_Results_Error(run.Results);
  Write(1.0f);
  EXPECT_TRUE(run.Results.Results_Error);
  EXPECT_NE(run.Results.Results_Error_Text.find("data1.calc"), std::string::npos);
  Clear_Results_Error(run.Results);
}

// ---- the pattern listing in blocks of four points ----

class Pattern_Blocks : public Pattern_Files {
 protected:
  // Prints n points on unit 7, which the caller must have opened, and returns the listing. Y = i,
  // YC = i + 0.25 and VAR = 1000 + i let every printed entry be traced to its point.
  std::vector<std::string> Blocks(Run_Type& run, int n, int uni = 0) {
    Points(
        run, n, [](int i, float& y, float& c, float& b) { y = float(i), c = float(i) + 0.25f, b = 0.0f; }, 0.0f, 0.01f);
    // Must follow Points, which sets VAR to Y.
    for (int i = 1; i <= n; ++i) run.Patterns.VAR(i, 1) = float(1000 + i);
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(uni);
    WRITE_PATTERN_BLOCKS(run.Model, run.Patterns, 1);
    return Lines_Of(Out());
  }
  /// The entry of point i as the listing writes it (2THETA form).
  static std::string Entry(int i) {
    // An entry is 32 columns wide, 8 for the abscissa and 3 times 8 for the values, the same width
    // as one group of column titles. F8.0 rounds i + 0.25 back to i.
    return orvl::Fortran_Write("(1X,F7.3,3F8.0)", 0.01f * float(i - 1), float(i), float(i) + 0.25f, float(1000 + i));
  }
};

// A full page holds 240 points as four columns of 60, so neighbours in a line are 60 points apart.
// It takes 61 lines with its title. A partly filled page takes 62, as it starts with a blank line,
// and no points give no lines at all.
TEST_F(Pattern_Blocks, PagesAndColumnsOfPoints) {
  const std::string header = "1 " + Repeat("2THETA   YOBS    YCALC VARIANCE ", 4);
  struct Case {
    int n;
    std::size_t lines;
  } cases[] = {{240, 61}, {250, 61 + 62}, {300, 61 + 62}, {100, 62}, {0, 0}};
  // The arrays must hold the largest case, 300 points, before Points writes to them.
  run.Limits.MaxPOINT = 300;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  for (const auto& c : cases) {
    Open(7, "run.out");
    const auto l = Blocks(run, c.n);
    ASSERT_EQ(l.size(), c.lines) << c.n;
    if (c.n == 0) continue;
    if (c.n >= 240) {
      EXPECT_EQ(l[0], header);
      EXPECT_EQ(l[1], Entry(1) + Entry(61) + Entry(121) + Entry(181));
      EXPECT_EQ(l[60], Entry(60) + Entry(120) + Entry(180) + Entry(240));
    }
    // Index of the first line of the partly filled page: 61 after one full page, otherwise 0.
    const std::size_t last = c.n >= 240 ? 61 : 0;
    if (c.n % 240 == 0) continue;
    EXPECT_EQ(l[last], "");
    EXPECT_EQ(l[last + 1], header);
    const int base = 240 * (c.n / 240), rem = c.n - base;
    for (int k = 1; k <= 60; ++k) {
      std::string want;
      for (int i = base + k; i <= base + rem; i += 60) want += Entry(i);
      EXPECT_EQ(l[last + 1 + static_cast<std::size_t>(k)], want) << c.n << " line " << k;
    }
  }
}

TEST_F(Pattern_Blocks, LabelsOfTheAbscissaKinds) {
  // Kind 10 is not one of the labelled kinds and falls back to 2THETA.
  struct Case {
    int uni;
    const char* label;
  } cases[] = {{0, "2THETA"}, {1, "T.O.F."}, {2, "Energy"}, {10, "2THETA"}};
  run.Limits.MaxPOINT = 300;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  for (const auto& c : cases) {
    Open(7, "run.out");
    const auto l = Blocks(run, 250, c.uni);
    const std::string header = "1 " + Repeat(std::string(c.label) + "   YOBS    YCALC VARIANCE ", 4);
    EXPECT_EQ(l[0], header) << c.uni;
    EXPECT_EQ(l[62], header) << c.uni;
    // T.O.F. and Energy abscissae are printed without decimals, the others with three, in the same
    // eight columns.
    const bool fixed3 = c.uni != 1 && c.uni != 2;
    EXPECT_EQ(l[1].substr(0, 8), fixed3 ? "   0.000" : "      0.") << c.uni;
  }
}

// ---- the plot files .pl1 and .pl2 ----

/// The numbers of a free-form line.
std::vector<float> Numbers(const std::string& line) {
  std::vector<float> v;
  std::istringstream s(line);
  for (float x; s >> x;) v.push_back(x);
  return v;
}

class Plot_Files : public Pattern_Files {
 protected:
  // Three reflections whose codes carry phases 1, 2 and 3, although NREF counts them all under
  // phase 1. The plot writers get the total as an argument.
  void Three_Phases(Run_Type& run) {
    run.Reflections.NREF(1, 1) = 3;
    const float pos[] = {20.0f, 20.5f, 21.0f};
    for (int j = 1; j <= 3; ++j) {
      run.Reflections.IREFS(j, 1) = Pack(j, 0, -j, 0, j);
      run.Reflections.REFS(j, Refl_Col::Position, 1) = pos[j - 1];
      run.Reflections.IHKL(j, 1) = j;
    }
  }
  std::vector<std::string> File(const char* name) { return Lines_Of(results_test::Read_File(dir_ / name)); }
};

TEST_F(Plot_Files, FreeFormLayoutZeroesExcludedRegionsAndAddsEdges) {
  Points(
      run, 31, [](int i, float& y, float& c, float& b) { y = 100.0f + i, c = 90.0f, b = 5.0f; }, 10.0f, 0.5f);
  auto& pd = run.Model.Pattern_Data_Set(1);
  pd.Items.Nex = 1;
  pd.Excluded_Low[0] = 20.0f, pd.Excluded_High[0] = 21.0f;
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.1f;
  Three_Phases(run);
  WRITE_PL_FORMAT4(run, 1, 3, 5.0f, 131.0f);
  const auto l1 = File("job.pl1");
  // 31 points plus one extra row for each edge of the excluded region.
  ASSERT_EQ(l1.size(), 33u);
  EXPECT_EQ(Numbers(l1[0]), (std::vector<float>{10.0f, 101.0f, 90.0f, 11.0f}));
  EXPECT_EQ(Numbers(l1[19]), (std::vector<float>{19.5f, 120.0f, 90.0f, 30.0f}));  // point 20
  // The edge rows repeat the abscissa of the nearest point outside the region, 19.5 below and 21.5
  // above, with zeros. A plotted line therefore drops and rises vertically instead of sloping into
  // the gap.
  EXPECT_EQ(Numbers(l1[20]), (std::vector<float>{19.5f, 0.0f, 0.0f, 0.0f}));      // lower edge
  for (int k : {21, 22, 23}) EXPECT_EQ(Numbers(l1[static_cast<std::size_t>(k)]).at(1), 0.0f) << k;
  EXPECT_EQ(Numbers(l1[23]).at(0), 21.0f);
  EXPECT_EQ(Numbers(l1[24]), (std::vector<float>{21.5f, 0.0f, 0.0f, 0.0f}));  // upper edge
  EXPECT_EQ(Numbers(l1[25]), (std::vector<float>{21.5f, 124.0f, 90.0f, 34.0f}));
  // The reflection at 20.5 lies inside the region; 20.0 and 21.0 are on its edges.
  const auto l2 = File("job.pl2");
  // Only a reflection strictly inside the region is dropped, so the two on its edges remain. Their
  // positions include the zero shift: 20.0 + 0.1 = 20.1.
  ASSERT_EQ(l2.size(), 2u);
  const auto r1 = Numbers(l2[0]), r3 = Numbers(l2[1]);
  ASSERT_EQ(r1.size(), 3u);
  EXPECT_FLOAT_EQ(r1[0], 20.1f);
  EXPECT_EQ(r1[1], float(10 - Pack(1, 0, -1, 0, 1) / 140000000));
  EXPECT_EQ(r3[1], float(10 - Pack(3, 0, -3, 0, 3) / 140000000));
  EXPECT_FLOAT_EQ(r1[2], 0.8f);
  // A flat pattern: no file at all.
  std::filesystem::remove(dir_ / "job.pl1");
  std::filesystem::remove(dir_ / "job.pl2");
  // ymax equal to bmin is the flat case. The files of the first call were removed above, since
  // they would otherwise still be found here.
  WRITE_PL_FORMAT4(run, 1, 3, 50.0f, 50.0f);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "job.pl1"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "job.pl2"));
}

TEST_F(Plot_Files, IntegerLayoutShiftsDifferenceAndBackground) {
  Points(run, 3, [](int i, float& y, float& c, float& b) { y = 500.7f + i, c = 400.2f, b = 13.9f; });
  auto& pd = run.Model.Pattern_Data_Set(1);
  pd.Items.Nex = 1;
  pd.Excluded_Low[0] = 20.15f, pd.Excluded_High[0] = 30.0f;
  Three_Phases(run);
  WRITE_PL_FORMAT5(run, 1, 3, 10.0f, 1000.0f);
  const auto l1 = File("job.pl1");
  ASSERT_EQ(l1.size(), 3u);
  // trunc(Yobs - Ycalc) - 250 and trunc(BK) - 2; zero difference inside the region.
  EXPECT_EQ(l1[0], "       20.0000      501      400     -149       11");
  EXPECT_EQ(l1[2], "       20.2000      503      400     -250       11");
  const auto l2 = File("job.pl2");
  // Two of the three reflections lie inside the excluded region and are still listed, unlike in
  // the free-form layout.
  ASSERT_EQ(l2.size(), 3u);
  EXPECT_EQ(l2[0], "       20.0000       0 (  1  0 -1)   1");
  EXPECT_EQ(l2[1], "       20.5000     -62 (  2  0 -2)   2");
  // The tick step is a whole number before it is multiplied: 1000 / 16 = 62.5 becomes 62, and 2 x
  // 62 = 124, not 125.
  EXPECT_EQ(l2[2], "       21.0000    -124 (  3  0 -3)   3");
}

TEST_F(Plot_Files, FixedLayoutTicksAndColumns) {
  Points(run, 2, [](int, float& y, float& c, float& b) { y = 150.0f, c = 100.0f, b = 20.0f; });
  Three_Phases(run);
  WRITE_PL_FORMAT6(run, 1, 3, 8.0f, 200.0f);
  const auto l1 = File("job.pl1");
  ASSERT_EQ(l1.size(), 2u);
  // The difference is 150 - 100 - 200 / 4 = 0 and the background 20 - 8 / 4 = 18, here kept as
  // real numbers.
  EXPECT_EQ(l1[0], "       20.0000      150.0000      100.0000        0.0000       18.0000");
  const auto l2 = File("job.pl2");
  ASSERT_EQ(l2.size(), 3u);
  EXPECT_EQ(l2[1], "       20.5000     -12 (  2  0 -2)   2");
  // In this layout the product is truncated, not the step: 200 / 16 = 12.5 gives -12 for the
  // second reflection and -25 for the third.
  EXPECT_EQ(l2[2], "       21.0000     -25 (  3  0 -3)   3");
}

TEST_F(Plot_Files, PositionsUseTheConstantWavelengthFormForEveryUnit) {
  Points(run, 1, [](int, float& y, float& c, float& b) { y = 1.0f, c = 1.0f, b = 0.0f; });
  run.Reflections.NREF(1, 1) = 1;
  run.Reflections.IREFS(1, 1) = Pack(1, 1, 1, 0, 1);
  run.Reflections.REFS(1, Refl_Col::Position, 1) = 60.0f;
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.5f;
  run.Model.GLOBAL_PARAMS(Global_Slot::SyCos, 1).Value = 0.2f;
  run.Model.GLOBAL_PARAMS(Global_Slot::SySin, 1).Value = 0.1f;
  // The position is 60 + zero + SyCos cos(theta) + SySin sin(2 theta), about 60.7598, with 57.2958
  // turning degrees into radians. Uni = 1 gives the same value. Job = 1 takes the cosine at 2
  // theta instead, about 60.6866.
  struct Case {
    int uni, job;
    float want;
  } cases[] = {{0, 0, 60.5f + 0.2f * std::cos(30.0f / 57.2958f) + 0.1f * std::sin(60.0f / 57.2958f)},
               {1, 0, 60.5f + 0.2f * std::cos(30.0f / 57.2958f) + 0.1f * std::sin(60.0f / 57.2958f)},
               {0, 1, 60.5f + 0.2f * std::cos(60.0f / 57.2958f) + 0.1f * std::sin(60.0f / 57.2958f)}};
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    run.Model.Pattern_Data_Set(1).Items.Job = static_cast<Data_Job>(c.job);
    // This flag is derived from the items, so it has to be worked out again after Uni and Job
    // change.
    run.Model.NEUTRON_LIKE(1) = ks::Neutron_Like_Rule(run.Model.Pattern_Data_Set(1).Items);
    WRITE_PL_FORMAT5(run, 1, 1, 0.0f, 100.0f);
    const auto l2 = File("job.pl2");
    ASSERT_EQ(l2.size(), 1u);
    EXPECT_EQ(l2[0].substr(0, 14), orvl::Fortran_Write("(F14.4)", c.want)) << c.uni << " " << c.job;
  }
}

TEST_F(Plot_Files, NamesCarryTheFullPatternNumber) {
  run.Model.NPATTERNS = 12;
  // The arrays need room for 12 patterns before the loop writes to patterns 3, 11 and 12.
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  for (int p : {3, 11, 12}) {
    run.Model.Pattern_Data_Set(p) = Pattern_Data_Type{};
    run.Model.Pattern_Data_Set(p).Items.NPTS = 1;
    run.Patterns.TXV(1, p) = 20.0f, run.Patterns.Y(1, p) = 2.0f, run.Patterns.YC(1, p) = 1.0f;
    WRITE_PL_FORMAT6(run, p, 0, 0.0f, 2.0f);
    const std::string stem = "job_" + std::to_string(p);
    EXPECT_TRUE(std::filesystem::exists(dir_ / (stem + ".pl1"))) << p;
    EXPECT_TRUE(std::filesystem::exists(dir_ / (stem + ".pl2"))) << p;
  }
  // A name cut to one digit would turn patterns 11 or 12 into job_1.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "job_1.pl1"));
  // Patterns beyond the arrays write nothing.
  WRITE_PL_FORMAT6(run, 13, 0, 0.0f, 2.0f);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "job_13.pl1"));
  run.Model.NPATTERNS = 1;
}

TEST_F(Plot_Files, DispatchSelectsTheLayout) {
  Points(run, 2, [](int, float& y, float& c, float& b) { y = 3.0f, c = 1.0f, b = 0.0f; });
  for (int prf : {4, 5, 6}) {
    run.Model.Pattern_Data_Set(1).Items.Prf = static_cast<Profile_File>(prf);
    Clear_Results_Error(run.Results);
    WRITE_PATTERN_FILES(run, 1, 0, 0, 0.0f, 3.0f);
    EXPECT_FALSE(run.Results.Results_Error) << prf;
    const auto l1 = File("job.pl1");
    ASSERT_EQ(l1.size(), 2u) << prf;
    if (prf == 4)
      EXPECT_EQ(Numbers(l1[0]).size(), 4u);
    else
      EXPECT_EQ(l1[0].size(), prf == 5 ? 50u : 70u) << prf;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "job.prf")) << prf;
  }
}

}  // namespace
}  // namespace ks
