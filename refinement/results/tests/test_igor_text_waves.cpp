// Tests of the IGOR text-wave file: the waves of points, ticks and excluded regions, the
// plot levels, the display commands of observed and calculated patterns, the text box with
// its literal IGOR escapes, names of many phases and regions, and the pattern-file dispatch.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/pattern_plot.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Pack_Phase;

// Writes IGOR text files from a small two-phase pattern and compares the waves and the display
// commands with literal text. Write opens unit 17 itself, calls WRITE_IGOR, which has to close
// that unit, and returns the lines; Block then cuts out one wave and Has looks for a single
// command. Igor_Levels is also checked alone, since its step, quarter, offset and level determine
// the heights found in the file. The last test goes through WRITE_PATTERN_FILES instead, which
// opens the file by job code. Tests change the run record after SetUp and before writing.
class Igor_File : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.Title = "COMM Alumina";
    // The job code is used here just for the text box, as Write names the file itself; its
    // trailing blanks show up in one of the calculated cases.
    run.Model.JOB_CODE = "xx  ";
    run.Model.NPHASE = 2;
    run.Model.Phase_Data_Set(1).Name = "Alumina   ";
    run.Model.Phase_Data_Set(2).Name = "Silicon";
    auto& pd = run.Model.Pattern_Data_Set(1);
    pd.Items.Job = Data_Job::X_Rays;
    pd.Items.Thmin = 10.0f;
    pd.Items.Thmax = 14.0f;
    pd.Items.NPTS = 5;
    pd.Agreement.Chi2_All = 1.234f;
    // Using the last point would make the largest intensity 5000 instead of 600 and change every
    // level derived from it.
    const float y[] = {100.0f, 400.0f, 600.0f, 300.0f, 5000.0f};  // the last point is beyond Thmax
    for (int i = 1; i <= 5; ++i) {
      run.Patterns.TXV(i, 1) = i == 5 ? 15.0f : 10.0f + static_cast<float>(i - 1);
      run.Patterns.Y(i, 1) = y[i - 1];
      // Point 2 has the largest difference, 30, which sets how far the difference curve is moved
      // down.
      run.Patterns.YC(i, 1) = y[i - 1] - (i == 2 ? 30.0f : 10.0f);
    }
    // Added to reflection positions on output: a reflection at 10.5 is written as 10.750.
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.25f;
  }
  void TearDown() override {
    run.Model.JOB_CODE.clear();
    Store_Test::TearDown();
  }
  std::vector<std::string> Write(Run_Type& run, std::int32_t nref) {
    Open(17, "xx.prf");
    WRITE_IGOR(run.Model, run.Patterns, run.Reflections, run.Messages, 1, nref, run.Model.NPHASE, run.Model.Pattern_Data_Set(1).Items.NPTS);
    // The unit has to be closed by the writer, so that the file is complete before it is read
    // back.
    EXPECT_FALSE(orvl::Unit_Is_Connected(17));
    return Lines_Of(results_test::Read_File(dir_ / "xx.prf"));
  }
  /// The lines of the wave block whose WAVES line is `waves`, from BEGIN to END exclusive.
  static std::vector<std::string> Block(const std::vector<std::string>& lines, const std::string& waves) {
    auto at = std::find(lines.begin(), lines.end(), waves);
    EXPECT_NE(at, lines.end()) << waves;
    std::vector<std::string> r;
    if (at == lines.end()) return r;
    EXPECT_EQ(*(at + 1), "BEGIN");
    // A wave without data gives one blank row here, not zero rows, which is why the tests compare
    // with {""}.
    for (auto i = at + 2; i != lines.end() && *i != "END"; ++i) r.push_back(*i);
    return r;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
};

TEST_F(Igor_File, ObservedPatternWavesAndCommands) {
  auto& pd = run.Model.Pattern_Data_Set(1);
  pd.Items.Nex = 1;
  // The region starts below Thmin = 10, so the wave must begin at 10.00 and not at 5.00.
  pd.Excluded_Low[0] = 5.0f;
  pd.Excluded_High[0] = 11.5f;
  // Phases 1, 2, 1 are interleaved to show that reflections are sorted into one wave per phase, in
  // their stored order.
  const int phases[] = {1, 2, 1};
  const float pos[] = {10.5f, 11.0f, 12.5f};
  for (int k = 0; k < 3; ++k) {
    run.Reflections.IREFS(k + 1, 1) = Pack_Phase(phases[k]);
    run.Reflections.REFS(k + 1, Refl_Col::Position, 1) = pos[k];
  }
  const auto lines = Write(run, 3);
  // d = 600 within the limits: g = 20, q = 5; b = 30: offset -(30 + 2 * 25) = -80; level -(40 + 5).
  ASSERT_GT(lines.size(), 30u);
  EXPECT_EQ(lines[0], "IGOR");
  EXPECT_EQ(lines[1], "WAVES     TwoTheta,       Iobs,   Icalc,  Diff");
  const auto points = Block(lines, lines[1]);
  // All five points are written, including those in the excluded region and the one beyond Thmax;
  // the limits act on the scale and the axis.
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[1], "      11.000      400.00      370.00       30.00");
  // Both phases have tick rows at -20; the second is moved down by its own offset command, -(20 +
  // 5) = -25.
  const std::vector<std::string> t1{"      10.750        -20", "      12.750        -20"};
  EXPECT_EQ(Block(lines, "WAVES     Phase1, tik1"), t1);
  EXPECT_EQ(Block(lines, "WAVES     Phase2, tik2"), std::vector<std::string>{"      11.250        -20"});
  const std::vector<std::string> excl{"       10.00        -45", "       11.50        -45"};
  EXPECT_EQ(Block(lines, "WAVES Excrg1, excl1"), excl);
  const auto at = std::find(lines.begin(), lines.end(), "X Silent 1");
  ASSERT_NE(at, lines.end());
  const std::vector<std::string> commands(at, lines.end());
  const std::vector<std::string> expected{
      "X Silent 1",
      "X DefaultFont Times",
      "X Display Iobs, Icalc, Diff vs TwoTheta",
      "X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)",
      "X SetAxis bottom    10.00,    14.00",
      "X Modify lsize(Iobs)=2",
      "X Modify offset(Diff)={0,    -80}",
      "X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)",
      "X Modify mirror(left)=2, mirror(bottom)=2",
      "X Modify gfSize=12",
      "X Append excl1 vs Excrg1",
      "X Modify mode(excl1)=7, hbFill(excl1)=4",
      "X Modify rgb(excl1)=(6421,62320,64794)",
      "X Append tik1 vs Phase1",
      "X Modify mode(tik1)=1",
      "X Append tik2 vs Phase2",
      "X Modify mode(tik2)=1",
      "X Modify offset(tik2)={0,   -25}",
  };
  // The list must hold at least 27 commands, so that the indices up to commands[26] below are
  // valid.
  ASSERT_GT(commands.size(), expected.size() + 8);
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 18), expected);
  const std::string& box = commands[18];
  // Ten characters from position 10 of the stamp, just behind its "    Date: " lead.
  const std::string date = run.Messages.DATE_TIME_STAMP.substr(10, 10);
  EXPECT_EQ(box.substr(0, 54), "X TextBox /F=2/S=3/A=RT \"Files: xx\\rDate of fit: \\Z09 ");
  EXPECT_EQ(box.substr(54, 12), date + "/ ");
  // The 54 characters of the head, 12 of date and separator and 10 of time end at 76. The time
  // itself is not compared.
  EXPECT_EQ(box.substr(76), "\\Z12\\rAlumina\\rSilicon\\rChi2 =    1.23\"");
  EXPECT_EQ(commands[19], "X Label left \"\\Z14Intensity\"");
  EXPECT_EQ(commands[20], "X Label bottom \"\\Z142-Theta (in degrees)\"");
  EXPECT_EQ(commands[21], "X TileWindows/O=1/C");
  EXPECT_EQ(commands[22], "X ShowInfo");
  EXPECT_EQ(commands[23], "X | Title of data set:  Alumina");
  // The prefix takes 17 + 10 + 3 = 30 characters, which leaves 10 for the time in the size check
  // that follows.
  EXPECT_EQ(commands[24].substr(0, 30), "X | Date of run: " + date + " / ");
  EXPECT_EQ(commands[24].size(), 40u);  // hh:mm:ss.s
  EXPECT_EQ(commands[25], "X Beep");
  EXPECT_EQ(commands[26], "X Beep");
  EXPECT_EQ(commands.size(), 27u);
}

TEST_F(Igor_File, LevelsOfThePlot) {
  const struct {
    int job, nph;
    float thmin;
    int step, quarter, offset, level;
  } cases[] = {
      {0, 2, 10.0f, 20, 5, -80, -45},     // d = 600, b = 30
      {0, 1, 10.0f, 20, 5, -55, -20},     // one phase: the level is the tick height
      {0, 2, 100.0f, 0, 0, 99999, 0},     // no point within the limits
      {2, 2, 10.0f, 19, 4, 99953, -42},   // calculated: d from Icalc alone (590), no difference
      {-1, 3, 10.0f, 20, 5, -105, -70},
  };
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.Job = static_cast<Data_Job>(c.job);
    run.Model.Pattern_Data_Set(1).Items.Thmin = c.thmin;
    // With d the largest intensity, b the largest difference and n phases, g = d / 30 and q = g /
    // 4 in whole numbers. The offset is -(b + n (g + q)) and the level -(n g + (n - 1) q). For n =
    // 3 this gives -(30 + 75) = -105 and -(60 + 10) = -70; for d = 590, g is 19 and q is 4.
    const Igor_Levels_Type l = Igor_Levels(run.Model, run.Patterns, 1, c.nph);
    EXPECT_EQ(l.Step, c.step) << c.job << " " << c.nph;
    EXPECT_EQ(l.Quarter, c.quarter) << c.job << " " << c.nph;
    // Calculated patterns have no difference curve, so their offset is not compared.
    if (std::abs(c.job) <= 1) {
      EXPECT_EQ(l.Diff_Offset, c.offset) << c.job << " " << c.nph;
    }
    EXPECT_EQ(l.Excluded_Level, c.level) << c.job << " " << c.nph;
  }
  // The loop leaves Job at -1, an observed pattern, so the difference offset is still written.
  // With no point in range b keeps its start value of -99999, which appears as 99999, and the tick
  // step is 0.
  run.Model.Pattern_Data_Set(1).Items.Thmin = 100.0f;
  const auto lines = Write(run, 0);
  EXPECT_TRUE(Has(lines, "X Modify offset(Diff)={0,  99999}"));
  EXPECT_TRUE(Has(lines, "X Modify offset(tik2)={0,     0}"));
}

TEST_F(Igor_File, CalculatedPatterns) {
  const struct {
    int job, dum;
    const char* waves;
    const char* display;
    const char* box_head;
    const char* bottom;
  } cases[] = {
      {2, 0, "WAVES     TwoTheta,       Icalc", "X Display Icalc vs TwoTheta",
       "X TextBox /F=2/S=3/A=RT \"File:xx   \\rPattern calculation: \\Z09 ", "X Label bottom \"\\Z142-Theta (in degrees)\""},
      {-2, 1, "WAVES     TOF,       Icalc", "X Display Icalc vs TOF",
       "X TextBox /F=2/S=3/A=RT \"File:xx\\rPattern calculation: \\Z09 ", "X Label bottom \"\\Z14 TOF(in micro-seconds)\""},
  };
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.Job = static_cast<Data_Job>(c.job);
    run.Model.RUN_ITEMS.Dum = Rule_Of(c.dum);
    const auto lines = Write(run, 0);
    EXPECT_EQ(lines[1], c.waves);
    const auto rows = Block(lines, c.waves);
    ASSERT_EQ(rows.size(), 5u);
    // Icalc is the single ordinate: 100 - 10 = 90 for the first point.
    EXPECT_EQ(rows[0], "      10.000       90.00");
    EXPECT_TRUE(Has(lines, c.display)) << c.job;
    EXPECT_TRUE(Has(lines, c.bottom)) << c.job;
    // Commands that refer to Iobs or Diff, and the axis limits, must not appear, since those waves
    // are not in the file.
    for (const auto& l : lines) {
      EXPECT_EQ(l.find("SetAxis"), std::string::npos);
      EXPECT_EQ(l.find("offset(Diff)"), std::string::npos);
      EXPECT_EQ(l.find("lsize"), std::string::npos);
    }
    const auto box = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("X TextBox", 0) == 0; });
    ASSERT_NE(box, lines.end());
    EXPECT_EQ(box->rfind(c.box_head, 0), 0u) << *box;
    // Compared from the end of the line because date and time stand in the middle. There is no
    // Chi2 entry after the phase names.
    const std::string tail = c.dum ? "\\Z12\\rRandomized with Poisson noise\\rAlumina\\rSilicon\""
                                   : "\\Z12\\rAlumina\\rSilicon\"";
    EXPECT_EQ(box->substr(box->size() - tail.size()), tail);
  }
  // The TearDown of Igor_File does not restore this flag, so the test does.
  run.Model.RUN_ITEMS.Dum = Convergence_Rule::None;
}

TEST_F(Igor_File, ManyPhasesAndRegionsAndEmptyWaves) {
  run.Model.NPHASE = 16;
  // Names of 35 characters, one letter per phase, make a cut at 30 and the order of the phases
  // visible.
  for (int j = 1; j <= 16; ++j) run.Model.Phase_Data_Set(j).Name = std::string(35, static_cast<char>('A' + j - 1));
  run.Model.Phase_Data_Set(2).Name = "   ";
  auto& pd = run.Model.Pattern_Data_Set(1);
  pd.Items.Nex = 11;
  for (int r = 0; r < 11; ++r) {
    pd.Excluded_Low[r] = 20.0f + r;
    pd.Excluded_High[r] = 20.5f + r;
  }
  run.Reflections.IREFS(1, 1) = Pack_Phase(9);  // a negative code with quotient -1
  run.Reflections.REFS(1, Refl_Col::Position, 1) = 11.0f;
  const auto lines = Write(run, 1);
  EXPECT_EQ(Block(lines, "WAVES     Phase9, tik9"), std::vector<std::string>{"      11.250        -20"});
  EXPECT_EQ(Block(lines, "WAVES     Phase1, tik1"), std::vector<std::string>{""});
  EXPECT_EQ(Block(lines, "WAVES     Phase12, tik12"), std::vector<std::string>{""});
  EXPECT_EQ(Block(lines, "WAVES Excrg11, excl11").size(), 2u);
  // The level for 16 phases is -(16 * 20 + 15 * 5) = -395.
  EXPECT_EQ(Block(lines, "WAVES Excrg10, excl10")[1], "       14.00       -395");  // Thmax caps the region
  EXPECT_TRUE(Has(lines, "X Append tik12 vs Phase12"));
  EXPECT_TRUE(Has(lines, "X Modify mode(excl11)=7, hbFill(excl11)=4"));
  EXPECT_TRUE(Has(lines, "X Append excl10 vs Excrg10"));
  // Phase n is moved down by (n - 1) * 25: 11 * 25 = 275 here and 15 * 25 = 375 for phase 16.
  EXPECT_TRUE(Has(lines, "X Modify offset(tik12)={0,  -275}"));
  EXPECT_TRUE(Has(lines, "X Modify offset(tik16)={0,  -375}"));
  const auto box = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("X TextBox", 0) == 0; });
  ASSERT_NE(box, lines.end());
  // Six is the length of the literal text \Z12\r, in which the backslashes are ordinary
  // characters.
  const auto from = box->find("\\Z12\\r") + 6;
  const std::string names = box->substr(from, box->find("\\rChi2") - from);
  // The list is cut at 240 characters; fifteen names of 30 with their separators would need 480.
  EXPECT_EQ(names.size(), 240u);
  // The blank name of phase 2 adds no text but keeps its separator, so two \r stand between A and
  // C.
  EXPECT_EQ(names.substr(0, 38), std::string(30, 'A') + "\\r\\r" + "CCCC");
}

TEST_F(Igor_File, NoPointsStillWritesAnEmptyPointWave) {
  run.Model.Pattern_Data_Set(1).Items.NPTS = 0;
  const auto lines = Write(run, 0);
  // The block is still opened and closed around one blank row, and the commands follow to the end.
  EXPECT_EQ(Block(lines, "WAVES     TwoTheta,       Iobs,   Icalc,  Diff"), std::vector<std::string>{""});
  EXPECT_EQ(lines.back(), "X Beep");
}

TEST_F(Igor_File, DispatchWritesTheWavesUnderTheProfileName) {
  // A full path is needed here, as WRITE_PATTERN_FILES opens the file itself by adding .prf to the
  // job code.
  run.Model.JOB_CODE = (dir_ / "job").string();
  run.Model.Pattern_Data_Set(1).Items.Prf = Profile_File::Igor;
  Clear_Results_Error(run.Results);
  WRITE_PATTERN_FILES(run, 1, 0, 0, 0.0f, 600.0f);
  EXPECT_FALSE(run.Results.Results_Error) << run.Results.Results_Error_Text;
  const auto lines = Lines_Of(results_test::Read_File(dir_ / "job.prf"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "IGOR");
  EXPECT_EQ(lines.back(), "X Beep");
}

}  // namespace
}  // namespace ks
