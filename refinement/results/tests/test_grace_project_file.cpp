// Tests of the Grace project file: its name, header, axis scale, the four data sets with
// excluded regions and tick heights, a pattern without points, and a load in Grace itself.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/pattern_plot.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Pack_Phase;

// Writes small Grace files through WRITE_AGR and checks the result as lines of text. The fixture
// gives pattern 1 five points at 11 to 15, with the calculated curve 10 below the observed one; a
// test then changes a few inputs, writes, and picks lines out with Find or whole data sections
// with Rows. Grace_Scale is also tested directly, without a file. All inputs live in the run
// record, so they must be set before the write, and TearDown resets the job code and pattern count
// before calling the base. The last test hands a file to gracebat where that program is installed.
class Grace_File : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.Title = "COMM Alumina";
    // The trailing blanks matter: Write reads back xx.agr, so the file name has to be built from
    // the trimmed job code.
    run.Model.JOB_CODE = (dir_ / "xx").string() + "   ";
    // With a single pattern the file name carries no number; with twelve it becomes xx_1.agr,
    // xx_2.agr and so on.
    run.Model.NPATTERNS = 1;
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Prf = Profile_File::Grace;
    it.Uni = X_Unit::Two_Theta;
    it.NPTS = 5;
    Fill_Points(run, 1);
  }
  /// The five points of pattern p.
  static void Fill_Points(Run_Type& run, int p) {
    for (int i = 1; i <= 5; ++i) {
      run.Patterns.TXV(i, p) = 10.0f + static_cast<float>(i);
      run.Patterns.Y(i, p) = 100.0f * static_cast<float>(i);
      // Y - YC is 10 at every point, so a row of the difference curve shows directly how far the
      // curve was shifted down.
      run.Patterns.YC(i, p) = 100.0f * static_cast<float>(i) - 10.0f;
    }
  }
  void TearDown() override {
    run.Model.JOB_CODE.clear();
    run.Model.NPATTERNS = 1;
    Store_Test::TearDown();
  }
  std::vector<std::string> Write(Run_Type& run, std::int32_t nref, float ymax, const std::string& name = "xx.agr") {
    // The error flag stays in run.Results between calls, so one left by an earlier write would
    // fail the check below.
    Clear_Results_Error(run.Results);
    // NPTS is taken from the items at the time of the call, so a test can set it to 0 and still
    // use this helper.
    WRITE_AGR(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Results, 1, nref, ymax, run.Model.Pattern_Data_Set(1).Items.NPTS);
    EXPECT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
    return Lines_Of(results_test::Read_File(dir_ / name));
  }
  /// The rows of data section s ("@target G0.Ss" up to the next target or the end).
  static std::vector<std::string> Rows(const std::vector<std::string>& lines, int s) {
    auto at = std::find(lines.begin(), lines.end(), "@target G0.S" + std::to_string(s));
    // This check does not stop the helper, hence the early return before at + 1 is read.
    EXPECT_NE(at, lines.end());
    std::vector<std::string> r;
    if (at == lines.end()) return r;
    EXPECT_EQ(*(at + 1), "@type xy");
    // A set without points meets the next target, or the end of the file, at once and gives an
    // empty vector.
    for (auto i = at + 2; i != lines.end() && i->rfind("@target", 0) != 0; ++i) r.push_back(*i);
    return r;
  }
  static std::string Find(const std::vector<std::string>& lines, const std::string& lead) {
    for (const auto& l : lines)
      if (l.rfind(lead, 0) == 0) return l;
    // A readable marker instead of an empty string, so that a failed comparison names the line
    // that was looked for.
    return "<missing " + lead + ">";
  }
};

TEST_F(Grace_File, HeaderFrameAndLineCounts) {
  const auto lines = Write(run, 0, 500.0f);
  ASSERT_GT(lines.size(), 400u);
  EXPECT_EQ(lines[0], "# Grace project file");
  EXPECT_EQ(lines[1], "#");
  EXPECT_EQ(lines[2], "@version 50110");
  EXPECT_EQ(lines[5], "@page inout 5% ");
  EXPECT_EQ(lines[7], "@map font 0 to \"Times-Roman\", \"Times-Roman\"  ");
  EXPECT_EQ(lines[20], "@map font 13 to \"ZapfDingbats\", \"ZapfDingbats\"  ");
  EXPECT_EQ(lines[36], "@map color 15 to (0, 139, 0), \"green4\"");
  EXPECT_EQ(lines[47], "@default sformat \"%.8g\" ");
  // The time stamp carries the date and time of this write, four leading blanks kept.
  const std::size_t ts = 56;
  // An ASSERT, because the checks below count their offsets from this line; if the header changes
  // length the test stops here.
  ASSERT_EQ(lines[ts - 1], "@timestamp char size 1.0");
  EXPECT_EQ(lines[ts], "@timestamp def  \"" + orvl::Trim_Text(run.Messages.DATE_TIME_STAMP) + "\" ");
  EXPECT_EQ(lines[ts].substr(0, 27), "@timestamp def  \"    Date: ");
  // Regions r0 to r4, seven lines each, then graph g0 ending with its selection.
  EXPECT_EQ(lines[ts + 1], "@r0 off    ");
  // Region r1 begins at ts + 8, after the seven lines of r0, so ts + 13 is its sixth line and ts +
  // 35 is the last line of r4.
  EXPECT_EQ(lines[ts + 13], "@r1 color 1 ");
  EXPECT_EQ(lines[ts + 35], "@r4 line 0, 0, 0, 0");
  EXPECT_EQ(lines[ts + 36], "@g0 on             ");
  EXPECT_EQ(lines[ts + 46], "@with g0");
  // The x limits are the first and last TXV, 11 and 15; ymax is the value handed to Write.
  EXPECT_EQ(lines[ts + 47], "@    world xmin       11.00000");
  EXPECT_EQ(lines[ts + 48], "@    world xmax       15.00000");
  EXPECT_EQ(lines[ts + 50], "@    world ymax         500.00");
  // Removing COMM leaves the blank that followed it, and the writer adds one blank on either side,
  // hence two in front.
  EXPECT_EQ(Find(lines, "@    title \""), "@    title \"  Alumina \" ");
  EXPECT_EQ(Find(lines, "@    xaxis  label \""), "@    xaxis  label \"2Theta (degrees)\"");
  EXPECT_EQ(Find(lines, "@    xaxis  tick major"), "@    xaxis  tick major      10");
  EXPECT_EQ(Find(lines, "@    yaxis  label char"), "@    yaxis  label char size 1.000000 ");
  EXPECT_EQ(Find(lines, "@    s2 comment"), "@    s2 comment \"Cols 1:4\"  ");
  EXPECT_EQ(Find(lines, "@    s3 legend"), "@    s3 legend  \"Bragg Pos.\"");
  std::size_t axis = 0, sets = 0, regions = 0;
  for (const auto& l : lines) {
    axis += l.rfind("@    xaxis  ", 0) == 0 || l.rfind("@    yaxis  ", 0) == 0;
    // The digit at l[6] and the blank at l[7] keep out other keywords that begin with s, such as a
    // subtitle line.
    sets += l.size() > 7 && l.rfind("@    s", 0) == 0 && l[6] >= '0' && l[6] <= '3' && l[7] == ' ';
    regions += l.size() > 2 && l[1] == 'r' && l[2] >= '0' && l[2] <= '4';
    // Link lines begin with "@l" and miss the test above, so they are added here to reach 5
    // regions of 7 lines.
    regions += l.rfind("@link r", 0) == 0;
  }
  EXPECT_EQ(axis, 102u);
  EXPECT_EQ(sets, 4u * 49u);
  EXPECT_EQ(regions, 35u);
  // With no reflections the tick set has no rows, so the file must end on the type line of that
  // set, with no terminator after it.
  EXPECT_EQ(lines.back(), Rows(lines, 3).empty() ? "@type xy" : lines.back());
}

TEST_F(Grace_File, FileNamesCarryTheWholePatternNumber) {
  // The work arrays hold twelve patterns, each with the points of the first.
  run.Model.NPATTERNS = 12;
  // Must come before Fill_Points, which writes to the columns of patterns 2 to 12.
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  for (int p = 1; p <= run.Model.NPATTERNS; ++p) Fill_Points(run, p);
  const struct {
    int p;
    const char* name;
  } cases[] = {{1, "xx_1.agr"}, {3, "xx_3.agr"}, {10, "xx_10.agr"}, {12, "xx_12.agr"}};
  for (const auto& c : cases) {
    // Gives pattern c.p the Grace choice, the x unit and the point count that SetUp stored for
    // pattern 1 alone.
    run.Model.Pattern_Data_Set(c.p).Items = run.Model.Pattern_Data_Set(1).Items;
    WRITE_AGR(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Results, c.p, 0, 500.0f, 5);
    EXPECT_TRUE(std::filesystem::exists(dir_ / c.name)) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xx_1.agr   "));
  // A second write replaces the first.
  run.Patterns.Y(1, 1) = 7.0f;
  WRITE_AGR(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Results, 1, 0, 500.0f, 5);
  const auto lines = Lines_Of(results_test::Read_File(dir_ / "xx_1.agr"));
  EXPECT_EQ(Rows(lines, 0).front(), "    11.00000      7.0000");
  // A single heading shows that the second write truncated the file; appending would leave two.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "# Grace project file"), 1);
}

TEST_F(Grace_File, ScaleDecimalsAndTickSpacings) {
  const struct {
    float ymax, ymin;
    int uni;
    float xrange;
    int decimals, ytick, xtick;
  } cases[] = {
      {999.9f, -250.0f, 0, 100.0f, 4, 200, 10},     // 100 gives NINT(12.5) intervals
      {1000.0f, -250.0f, 0, 100.0f, 3, 1000, 10},   // the bound is a strict less-than
      {900.0f, -250.0f, 2, 100.0f, 4, 200, 10},     // NINT(11.5) = 12, NINT(5.75) = 6
      {500.0f, -150.0f, 0, 100.0f, 4, 100, 10},     // NINT(6.5) = 7
      {9999.0f, 0.0f, 1, 20000.0f, 3, 2000, 4000},  // 500, 1000, 2000 give 40, 20, 10
      {99999.0f, 0.0f, 1, 4499.0f, 2, 20000, 500},
      {100000.0f, 0.0f, 0, 0.0f, 1, 100000, 10},
      {1.0e6f, -1.0e6f, 0, 0.0f, 0, 1000000, 10},
      {1.0e30f, 0.0f, 1, 1.0e30f, 0, 2048000000, 2097152000},  // bounded, no overflow
  };
  // The expected ticks fit a step that doubles while the rounded number of intervals is 10 or
  // more. For the x range 20000 the step goes 500, 1000, 2000, 4000, where 5 intervals are left;
  // 4499 / 500 rounds to 9 and keeps 500. In the last case one more doubling of either tick would
  // pass the largest 32-bit integer, 2147483647.
  for (const auto& c : cases) {
    const Grace_Scale_Type s = Grace_Scale(c.ymax, c.ymin, static_cast<X_Unit>(c.uni), c.xrange);
    EXPECT_EQ(s.Decimals, c.decimals) << c.ymax;
    EXPECT_EQ(s.Y_Tick, c.ytick) << c.ymax;
    EXPECT_EQ(s.X_Tick, c.xtick) << c.ymax;
  }
}

TEST_F(Grace_File, RowsSkipExcludedPointsAndTicksStepByPhase) {
  auto& pd = run.Model.Pattern_Data_Set(1);
  pd.Items.Nex = 1;
  // Both limits belong to the region: the point at 12.0 and the reflection at 12.5 must each be
  // missing from the output.
  pd.Excluded_Low[0] = 12.0f;  // point 2 lies on the lower limit
  pd.Excluded_High[0] = 12.5f;
  run.Patterns.Y(4, 1) = 100.0f;  // the largest negative difference: 100 - 390
  // T is ymax / 16. The difference curve is shifted down by 4 T = 200, and the ticks of phase n
  // lie at -(n - 1) T.
  const float ymax = 800.0f;   // T = 50
  const int phases[] = {1, 3, 9, 2};
  const float pos[] = {11.5f, 13.5f, 14.5f, 12.5f};  // the last one on the upper limit
  for (int j = 0; j < 4; ++j) {
    run.Reflections.IREFS(j + 1, 1) = Pack_Phase(phases[j]);
    run.Reflections.REFS(j + 1, Refl_Col::Position, 1) = pos[j];
    run.Reflections.REFS(j + 1, Refl_Col::D_Spacing, 1) = 2.0f;
  }
  const auto lines = Write(run, 4, ymax);
  // ymin = 100 - 390 - 200; point 2, though excluded, only contributes -200.
  EXPECT_EQ(Find(lines, "@    world ymin"), "@    world ymin        -490.00");
  const std::vector<std::string> s0{"    11.00000    100.0000", "    13.00000    300.0000",
                                    "    14.00000    100.0000", "    15.00000    500.0000"};
  EXPECT_EQ(Rows(lines, 0), s0);
  // Index 1 is point 3, since point 2 is dropped from the calculated set as well: 300 - 10 = 290.
  EXPECT_EQ(Rows(lines, 1)[1], "    13.00000    290.0000");
  const std::vector<std::string> s2{"    11.00000   -190.0000", "    13.00000   -190.0000",
                                    "    14.00000   -490.0000", "    15.00000   -190.0000"};
  EXPECT_EQ(Rows(lines, 2), s2);
  // Phases 1, 3 and 9 give 0, -2 * 50 and -8 * 50. Had the reflection of phase 2 been kept, a row
  // at -50 would follow.
  const std::vector<std::string> s3{"    11.50000         0", "    13.50000      -100", "    14.50000      -400"};
  EXPECT_EQ(Rows(lines, 3), s3);
  EXPECT_EQ(lines.back(), s3.back());
}

TEST_F(Grace_File, TickPositionsByDataType) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.5f;
  run.Profile_Work.RESOLUTION_DATA(1).Zero_i = 7.0f;
  // With c2 = 4 and d = 2, energy gives 1000 + 4 / 4 + 0.5 = 1001.5, and TOF gives 1000 + 4 * 4 +
  // 0.5 + 7 = 1023.5.
  it.Dtt2_Total = 4.0f;
  run.Reflections.IREFS(1, 1) = Pack_Phase(1);
  run.Reflections.REFS(1, Refl_Col::Position, 1) = 1000.0f;
  run.Reflections.REFS(1, Refl_Col::D_Spacing, 1) = 2.0f;
  const struct {
    int uni, npr;
    const char* row;
  } cases[] = {
      {2, 0, "  1001.50000         0"},  // energy: + c2/d^2 + Zero, no extra TOF offset
      {1, 0, "    1023.500         0"},  // TOF: + c2 d^2 + Zero + z2
      {1, 10, "    1000.000         0"},  // TOF with Npr 10: stored position
  };
  for (const auto& c : cases) {
    it.Uni = static_cast<X_Unit>(c.uni);
    it.Npr = Shape_Of(c.npr);
    const auto lines = Write(run, 1, 500.0f);
    ASSERT_EQ(Rows(lines, 3).size(), 1u);
    EXPECT_EQ(Rows(lines, 3)[0], c.row) << c.uni << " " << c.npr;
    EXPECT_EQ(Find(lines, "@    xaxis  label"),
              c.uni == 1 ? "@    xaxis  label \"T.O.F.(micro-seconds)\"" : "@    xaxis  label \"Energy(KeV)\"  ");
    // TOF abscissae are written with three decimals where the other units have five.
    if (c.uni == 1) {
      EXPECT_EQ(Rows(lines, 0)[0], "      11.000    100.0000");
    }
  }
  // Reset by the test itself, as the TearDown of Grace_File does not touch the resolution data.
  run.Profile_Work.RESOLUTION_DATA(1).Zero_i = 0.0f;
}

TEST_F(Grace_File, TitleDropsOnlyAnUpperCaseLeadingComm) {
  const struct {
    const char* title;
    const char* line;
  } cases[] = {{"COMM Alumina", "@    title \"  Alumina \" "},
               {"Alumina", "@    title \" Alumina \" "},
               {"comm Alumina", "@    title \" comm Alumina \" "},
               {"A COMM", "@    title \" A COMM \" "}};
  // The match is case sensitive and tied to the start of the title, so the last two cases keep
  // their text whole.
  for (const auto& c : cases) {
    run.Model.RUN_ITEMS.Title = c.title;
    EXPECT_EQ(Find(Write(run, 0, 500.0f), "@    title"), c.line) << c.title;
  }
}

TEST_F(Grace_File, NoPointsGivesEmptySetsAndAFiniteScale) {
  run.Model.Pattern_Data_Set(1).Items.NPTS = 0;
  const auto lines = Write(run, 0, 1000.0f);
  // With no difference to search, just the shift is left: -4 * 1000 / 16 = -250. The range of 1250
  // then holds one interval of 1000.
  EXPECT_EQ(Find(lines, "@    world ymin"), "@    world ymin        -250.00");
  EXPECT_EQ(Find(lines, "@    world xmin"), "@    world xmin        0.00000");
  EXPECT_EQ(Find(lines, "@    yaxis  tick major"), "@    yaxis  tick major    1000");
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(Rows(lines, s).empty()) << s;
}

TEST_F(Grace_File, AnUnwritableNameIsReportedWithTheName) {
  run.Model.JOB_CODE = (dir_ / "missing" / "xx").string();
  // Called directly, because Write expects success. The directory "missing" is never created, so
  // the file cannot be opened.
  WRITE_AGR(run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Results, 1, 0, 500.0f, 5);
  EXPECT_TRUE(run.Results.Results_Error);
  EXPECT_NE(run.Results.Results_Error_Text.find("missing/xx.agr"), std::string::npos) << run.Results.Results_Error_Text;
}

TEST_F(Grace_File, LoadsInGrace) {
  // The shell lookup returns non-zero if the program is not on the path, and the test is then
  // skipped, not failed.
  if (std::system("command -v gracebat > /dev/null 2>&1") != 0) GTEST_SKIP() << "gracebat is not installed";
  auto& pd = run.Model.Pattern_Data_Set(1);
  pd.Items.Nex = 1;
  pd.Excluded_Low[0] = 12.0f;
  pd.Excluded_High[0] = 12.5f;
  run.Reflections.IREFS(1, 1) = Pack_Phase(2);
  run.Reflections.REFS(1, Refl_Col::Position, 1) = 13.5f;
  Write(run, 1, 500.0f);
  const auto ps = dir_ / "xx.ps", log = dir_ / "grace.log";
  // The single quotes keep a path with blanks as one argument, and 2>&1 puts error output into the
  // same log.
  const std::string cmd = "gracebat -nosafe -hardcopy -hdevice PostScript -printfile '" + ps.string() + "' '" +
                          (dir_ / "xx.agr").string() + "' > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << results_test::Read_File(log);
  EXPECT_GT(std::filesystem::file_size(ps), 1000u);
  const std::string said = results_test::Read_File(log);
  // An exit status of 0 is not enough, as messages may still be in the log; "rror" matches both
  // "Error" and "error".
  EXPECT_EQ(said.find("rror"), std::string::npos) << said;
}

}  // namespace
}  // namespace ks
