// The least-squares cycles: the runs without cycles and of a pattern calculation, the
// restraints in every cycle, the chi-square guard, the convergence and divergence tests, the
// stop request, the matrix prints, the message lines and the structure-viewer files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/main/lsq_cycle.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/setup/setup.hpp"

namespace fs = std::filesystem;

namespace {

using ks::Data_Job;
using ks::Code_Number;

// Most tests here drive one small record through the cycle routines directly, without a control
// file. The record comes from Test_Run and is not owned by the fixture, so SetUp puts back the
// fields that matter, and a test that changes others has to restore them itself.
class Cycle : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    // The limits come before ALLOCATE_WORK_ARRAYS, which is handed them; a test that fills the
    // arrays has to stay within 50 points and 4 parameters.
    run.Limits.MaxPOINT = 50;
    run.Limits.MaxREFLX = 10;
    run.Limits.MaxPARAM = 4;
    run.Limits.MaxOVERL = 4;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    run.Model.NPAR_REFINED = 0;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    // Two patterns and two phases are cleared although the counts are 1, because some tests raise
    // the counts or write to the second entry.
    for (int p = 1; p <= 2; ++p) run.Model.Pattern_Data_Set(p) = {};
    run.Model.Phase_Data_Set(1).Items = {};
    run.Model.Phase_Data_Set(2).Items = {};
    run.Model.RUN_ITEMS = {};
    ks::Clear_Read_State(run.Read);
    ks::CODEFIL(run.Model, run.Main, 0) = "job";
  }
  void TearDown() override {
    ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    ks::Clear_Read_State(run.Read);
  }
  // Returns what ITER prints and leaves its result flag in `result`. Callers preset the flag to a
  // nonzero value, so a 0 afterwards must have been written by ITER.
  std::string Run(std::int32_t& result, std::int32_t n) {
    testing::internal::CaptureStdout();
    ks::ITER(run, result, n);
    return testing::internal::GetCapturedStdout();
  }
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  static int Count(const std::string& text, const std::string& what) {
    int k = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++k;
    return k;
  }
};

// With NCY = 0 the loop body must not run, yet the closing message and the zero result flag must
// still come.
TEST_F(Cycle, NoCycleStillEndsNormally) {
  run.Model.RUN_ITEMS.NCY = 0;
  std::int32_t result = -1;
  const std::string out = Run(result, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Count(out, "CYCLE:"), 0);
  EXPECT_NE(out.find("Normal end, final calculations and writing..."), std::string::npos) << out;
  EXPECT_FALSE(run.Read.PCR_Error);
}

TEST_F(Cycle, PatternCalculationRunsOneCycleAndKeepsTheObservations) {
  // Five cycles are asked for, but a calculation has nothing to refine: the count below expects a
  // single cycle and no solving of equations.
  run.Model.RUN_ITEMS.NCY = 5;
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Job = Data_Job::X_Ray_Calculation;
  it.Ls2 = ks::Cycle_Output::Plot;
  it.NPTS = 10;
  // The observations get -1, a value that neither the calculated pattern (1 to 10) nor the
  // background (2) holds, so any copy of these into Y would show.
  for (int i = 1; i <= 10; ++i) run.Patterns.YC(i, 1) = 1.0f * i, run.Patterns.BK(i, 1) = 2.0f, run.Patterns.Y(i, 1) = -1.0f;
  std::int32_t result = -1;
  const std::string out = Run(result, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Count(out, " ===================>>> CYCLE:"), 1) << out;
  EXPECT_EQ(out.find("Solving L.S. equations"), std::string::npos);
  // The calculated pattern goes to the files that ask for it, not into the observations.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(run.Patterns.Y(i, 1), -1.0f);
  EXPECT_EQ(run.Cycle.CURRENT_CYCLE, 1);
}

/// The PbSO4 example read and set up in a record of its own, in a folder of its own, as the
/// run driver sets a run up before its cycles; its listings and log stay open until the end.
class Example_Record : public testing::Test {
 protected:
  // Kept apart from units 7 and 8, which TearDown closes along with this one.
  static constexpr int Log_Unit = 34;
  // `run` below is bound to this object, so `record` must stay declared before it: members are
  // initialised in the order of their declaration.
  std::unique_ptr<ks::Run_Type> record = ks::New_Run();
  ks::Run_Type& run = *record;
  // The process number in the name keeps test processes running at the same time out of each
  // other's folder.
  fs::path dir = fs::temp_directory_path() / ("ks_lsq_example_" + std::to_string(::getpid()));

  // The order matters: the files are copied before they are opened, the log is connected before
  // its unit is given to the messages, and the names are set before OPEN_FILE_BY_CODE is called
  // for them.
  void SetUp() override {
    fs::create_directories(dir);
    for (const char* ext : {".pcr", ".dat"})
      fs::copy_file(fs::path(KS_EXAMPLES_DIR) / "pbso4_xray" / (std::string("pbso4") + ext), dir / ("pbso4" + std::string(ext)),
                    fs::copy_options::overwrite_existing);
    const std::string job = (dir / "pbso4").string();
    ASSERT_EQ(orvl::Open_Unit(Log_Unit, (dir / "pbso4.log").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
    run.Messages.MESSAGE_UNIT = Log_Unit;
    // Entry 0 names the control file and entry 1 the first pattern; both get the same path without
    // an extension, since the example's files share one stem.
    ks::CODEFIL(run.Model, run.Main, 0) = job;
    ks::CODEFIL(run.Model, run.Main, 1) = job;
    ks::DATA_FILE_EXT(run.Model, run.Main, 1).clear();
    ks::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, ks::Run_File_Code::Control, 1, 1);
    ks::OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, ks::Run_File_Code::Listings, 1, 1);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    testing::internal::CaptureStdout();
    ks::READ_CONTROL_FILE(run);
    // The set-up is written only after a reading without error. The error is asserted after the
    // capture has ended, because a failing ASSERT returns at once and would leave the output
    // captured.
    if (!run.Read.PCR_Error) ks::WRITE_OUT(run);
    (void)testing::internal::GetCapturedStdout();
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  }
  void TearDown() override {
    // googletest calls TearDown even when an ASSERT in SetUp has failed, so some units may never
    // have been opened; each is asked first. They are closed before the folder is removed.
    for (int unit : {7, 8, Log_Unit})
      if (orvl::Unit_Is_Connected(unit)) (void)orvl::Close_Unit(unit);
    // With an error code remove_all reports a failure instead of throwing, so a leftover folder
    // does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  /// One call of the cycles with job `job`, `cycles` cycles at most; their result flag.
  std::int32_t Cycles(std::int32_t job, std::int32_t cycles) {
    // The job stays in the record after the call, so a caller that alternates between jobs has to
    // name the job each time.
    run.Model.Pattern_Data_Set(1).Items.Job = static_cast<Data_Job>(job);
    run.Model.RUN_ITEMS.NCY = cycles;
    std::int32_t result = -1;
    testing::internal::CaptureStdout();
    ks::ITER(run, result, run.Model.NPAR_REFINED);
    (void)testing::internal::GetCapturedStdout();
    return result;
  }
  // A copy by value, so that later comparisons are against the pattern as it was then and not
  // against the live array.
  std::vector<float> Observed() const {
    std::vector<float> y;
    for (int i = 1; i <= run.Patterns.NPTS(1); ++i) y.push_back(run.Patterns.Y(i, 1));
    return y;
  }
};

// A pattern calculation (job 2, with the display hook of Ls2 = 4) and a refinement in turn on
// one record: the calculations leave the measured pattern as it was read, so that every
// refinement fits the measurement and not the calculation before it; the equations stay
// finite and the background stays where the measurement puts it.
TEST_F(Example_Record, PatternCalculationsBetweenRefinementsLeaveTheObservedPatternAlone) {
  const std::vector<float> observed = Observed();
  // Guards the comparisons below: two empty patterns would be equal as well.
  ASSERT_GT(observed.size(), 1000u);
  // The example's own job is noted before the first calculation overwrites it with 2.
  const std::int32_t job = Code_Number(run.Model.Pattern_Data_Set(1).Items.Job);
  run.Model.Pattern_Data_Set(1).Items.Ls2 = ks::Cycle_Output::Plot;
  // Starting from a finished refinement, the single cycles below should hardly move the
  // background, which is what makes the 1 % limit at the end meaningful.
  ASSERT_EQ(Cycles(job, 20), 0) << run.Read.PCR_Error_Text;  // refined to the end first
  const float background = run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_First, 1).Value;
  // Many rounds, so that even a small leak of the calculation into the observations would add up.
  // The pattern is compared exactly after each step, which tells the cycles, the final output and
  // the refinement apart as the culprit.
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("alternation " + std::to_string(k + 1));
    ASSERT_EQ(Cycles(2, 1), 0) << run.Read.PCR_Error_Text;
    ASSERT_EQ(Observed(), observed);
    // Its final output, whose files show the calculated pattern as the observed one.
    testing::internal::CaptureStdout();
    ks::EXPUT(run, 16);
    (void)testing::internal::GetCapturedStdout();
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    ASSERT_EQ(Observed(), observed);
    ASSERT_EQ(Cycles(job, 1), 0) << run.Read.PCR_Error_Text;
    ASSERT_EQ(Observed(), observed);
  }
  // VX holds the shifts of the last solution; a singular or spoiled system would show here as an
  // infinity or a NaN.
  for (int k = 1; k <= run.Model.NPAR_REFINED; ++k) EXPECT_TRUE(std::isfinite(run.Lsq.VX(k))) << k;
  EXPECT_NEAR(run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_First, 1).Value, background, 0.01f * background);
}

TEST_F(Cycle, RestraintsEnterEveryCycle) {
  // Restraints whose atoms were not found are reported in each cycle and skipped; the
  // cycles go on.
  struct Case {
    // One kind of restraint is switched on per case. The linear one has no warning to look for, so
    // its case checks only that the run ends normally.
    int dis, ang, nli;
    const char* warning;
  } cases[] = {{1, 0, 0, " => Warning distance constraint:   1 not applied!"},
               {0, 1, 0, " => Warning angle constraint:   1 not applied!"},
               {0, 0, 1, nullptr}};
  for (const Case& c : cases) {
    // An error left by one case would otherwise be taken for one of the next.
    ks::Clear_Read_State(ks::test::Test_Run().Read);
    auto& ph = run.Model.Phase_Data_Set(1);
    ph.Items.Dis = c.dis, ph.Items.Ang = c.ang;
    // Default entries name no atoms, which is what leads to the "not applied" warning for
    // restraint 1.
    ph.Soft_Distance[0] = {};
    ph.Soft_Angle[0] = {};
    run.Model.RUN_ITEMS.NLI = c.nli;
    run.Model.RUN_ITEMS.Linear_Restraints[0] = {"none", 0, 0.5f, 1.0f, {}, {}};
    run.Model.RUN_ITEMS.NCY = 2;
    run.Model.RUN_ITEMS.LSQ_Switch = 1;
    std::int32_t result = 1;
    const std::string out = Run(result, 0);
    EXPECT_EQ(result, 0) << run.Read.PCR_Error_Text;
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    EXPECT_GE(Count(out, "CYCLE:"), 1) << out;
    if (c.warning) {
      EXPECT_GE(Count(out, c.warning), 1) << out;
    }
  }
}

// Chi2 is divided by the points in excess of the parameters, so a surplus of zero or less must
// give no value and an error text instead. The cases have 3 points for 4 parameters, 4 for 4, none
// at all, and 5 for 12 over two patterns, where even half of the parameters outnumber the points.
TEST_F(Cycle, ChiSquareNeedsObservationsBeyondTheParameters) {
  run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
  run.Model.Pattern_Data_Set(1).Items.W_PAT = 1.0f;
  struct Case {
    int points, params, patterns;
  } cases[] = {{3, 4, 1}, {4, 4, 1}, {0, 0, 1}, {5, 12, 2}};
  for (const Case& c : cases) {
    ks::Clear_Read_State(ks::test::Test_Run().Read);
    run.Model.NPATTERNS = c.patterns;
    run.Model.NPAR_REFINED = c.params;
    run.Profile_Work.N_POINTS_REFL(1) = c.points;
    const std::optional<float> s = ks::Cycle_Chi2(run, 1, false);
    EXPECT_FALSE(s.has_value());
    EXPECT_NE(run.Read.PCR_Error_Text.find("Chi2 of pattern 1 cannot be formed: " + std::to_string(c.points) + " points"),
              std::string::npos)
        << run.Read.PCR_Error_Text;
  }
}

// A stop is recognised by NCY lying below the current cycle. NCY = 3 in cycle 3 is just the
// ordinary last cycle and prints nothing; NCY = 2 in cycle 3 stops and prints both lines.
TEST_F(Cycle, StopRequestAfterTheResultsOfACycle) {
  struct Case {
    int ncy, current;
    bool stop;
  } cases[] = {{10, 3, false}, {3, 3, false}, {2, 3, true}, {10, 11, true}};
  for (const Case& c : cases) {
    run.Model.RUN_ITEMS.NCY = c.ncy;
    run.Cycle.CURRENT_CYCLE = c.current;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ks::Stop_Requested(run.Model, run.Cycle, run.Messages, c.current), c.stop) << c.ncy << " " << c.current;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(" Termination forced by user at cycle") != std::string::npos, c.stop) << out;
    EXPECT_EQ(out.find(" The program proceeds with final calculations") != std::string::npos, c.stop);
  }
}

TEST_F(Cycle, StrongDivergence) {
  EXPECT_TRUE(ks::Strong_Divergence(2, 1.0f, 5000.5f));
  EXPECT_FALSE(ks::Strong_Divergence(2, 1.0f, 5000.0f));
  EXPECT_FALSE(ks::Strong_Divergence(1, 1.0f, 1.0e9f));  // cycle 1 sets the reference
  // 101 / 0.02 = 5050 is above 5000 while the difference is only about 101: the test is on the
  // ratio to the reference, not on the difference.
  EXPECT_TRUE(ks::Strong_Divergence(7, 0.02f, 101.0f));
}

// With the shift test off (`false`), the change of Chi2 decides. Each call stores its Chi2 in
// `prev` for the next: from 10 to 10.01 is still too large a change, from 10.01 to 10.0105 is
// small enough.
TEST_F(Cycle, ConvergenceOnTheChangeOfChiSquare) {
  float prev = 1.0e38f;
  EXPECT_EQ(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 10.0f, 0, false, ks::Convergence_Rule::None, 0.1f), ks::Cycle_End::Next);  // against 1e38
  EXPECT_EQ(prev, 10.0f);
  EXPECT_EQ(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 10.01f, 0, false, ks::Convergence_Rule::None, 0.1f), ks::Cycle_End::Next);
  EXPECT_EQ(prev, 10.01f);
  EXPECT_EQ(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 10.0105f, 0, false, ks::Convergence_Rule::None, 0.1f), ks::Cycle_End::Converged);
}

TEST_F(Cycle, ConvergenceOnShifts) {
  run.Lsq.NAMPAR(1).Set("Scale_ph1_pat1");
  run.Lsq.NAMPAR(2).Set("Biso_Fe");
  run.Model.NPAR_REFINED = std::max(run.Model.NPAR_REFINED, 2);
  ks::BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  // A sigma is the root of the diagonal element. With eps = 0.5 the shifts are divided by 0.5 * 2
  // = 1 and 0.5 * 4 = 2, so 1.2 and -2.4 both give 1.2 in size.
  run.Lsq.RJAC(1, 1) = 4.0f, run.Lsq.RJAC(2, 2) = 16.0f;  // sigmas 2 and 4
  struct Case {
    float vx1, vx2;
    ks::Cycle_End end;
    const char* named;
  } cases[] = {
      {0.5f, 1.0f, ks::Cycle_End::Converged, nullptr},     // ratios 0.5, 0.5 with eps 0.5
      {1.0f, -2.0f, ks::Cycle_End::Converged, nullptr},    // |r| = 1 exactly: converged
      {1.5f, 0.0f, ks::Cycle_End::Next, "Scale_ph1_pat1"},  // 1.5
      {1.2f, -2.4f, ks::Cycle_End::Next, "Scale_ph1_pat1"}, // equal largest: the first named
      {0.1f, -8.0f, ks::Cycle_End::Next, "Biso_Fe"},
  };
  for (const Case& c : cases) {
    run.Lsq.VX(1) = c.vx1, run.Lsq.VX(2) = c.vx2;
    // Set back for each case: against 1e38 the change of Chi2 is huge, so a "Converged" can come
    // only from the shifts.
    float prev = 1.0e38f;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 5.0f, 2, true, ks::Convergence_Rule::None, 0.5f), c.end) << c.vx1 << " " << c.vx2;
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.named)
      EXPECT_NE(out.find(std::string("Conv. not yet reached -> [Max] Shift(") + c.named + ")/(eps*Sigma)="),
                std::string::npos)
          << out;
    else
      EXPECT_TRUE(out.empty()) << out;
  }
  // Works on the shifts left by the last case: -8 / (0.5 * 4) = -4. The largest is chosen by size,
  // but the ratio keeps its sign.
  const ks::Shift_Ratio_Type r = ks::Largest_Shift_Ratio(run.Lsq, run.Cycle, 2, 0.5f);
  EXPECT_EQ(r.K, 2);
  EXPECT_FLOAT_EQ(r.Ratio, -4.0f);
  float prev = 1.0e38f;
  EXPECT_EQ(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 5.0f, 0, true, ks::Convergence_Rule::None, 0.5f), ks::Cycle_End::Converged);  // nothing refined
}

TEST_F(Cycle, ParametersHeldAtTheirBoundsDoNotCountInTheConvergenceTest) {
  run.Lsq.NAMPAR(1).Set("Scale_ph1_pat1");
  run.Lsq.NAMPAR(2).Set("X-tan_ph1_pat1");
  run.Lsq.RJAC(1, 1) = run.Lsq.RJAC(2, 2) = 1.0f;
  run.Lsq.VX(1) = 0.05f;
  run.Lsq.VX(2) = -3.0f;
  // The list holds parameter numbers counted from 1. Parameter 2 has the ratio -3 / 0.1 = -30 and
  // would block convergence; without it only 0.05 / 0.1 = 0.5 remains.
  run.Cycle.HELD_PARAMETERS = {2};
  float prev = 1.0e38f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 5.0f, 2, true, ks::Convergence_Rule::None, 0.1f), ks::Cycle_End::Converged);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ks::Largest_Shift_Ratio(run.Lsq, run.Cycle, 2, 0.1f).K, 1);
  // When all parameters are held there is no largest shift, and K = 0 says so.
  run.Cycle.HELD_PARAMETERS = {1, 2};
  EXPECT_EQ(ks::Largest_Shift_Ratio(run.Lsq, run.Cycle, 2, 0.1f).K, 0);
  run.Cycle.HELD_PARAMETERS.clear();
  EXPECT_EQ(ks::Largest_Shift_Ratio(run.Lsq, run.Cycle, 2, 0.1f).K, 2);
}

// No parameter is refined here, so the shift test alone would report convergence. The third call
// shows that the divergence rule takes precedence, and that an unchanged Chi2 already counts as
// divergence.
TEST_F(Cycle, DivergenceWhenChiSquareDoesNotDecrease) {
  float prev = 1.0e38f;
  EXPECT_NE(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 8.0f, 0, true, ks::Convergence_Rule::Stop_On_Divergence, 0.1f), ks::Cycle_End::Diverged);
  EXPECT_EQ(prev, 8.0f);
  EXPECT_NE(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 7.0f, 0, true, ks::Convergence_Rule::Stop_On_Divergence, 0.1f), ks::Cycle_End::Diverged);
  EXPECT_EQ(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 7.0f, 0, true, ks::Convergence_Rule::Stop_On_Divergence, 0.1f), ks::Cycle_End::Diverged);  // equal: no decrease
  prev = 7.0f;
  EXPECT_NE(ks::Convergence_Test(run.Lsq, run.Cycle, run.Messages, run.Codes, prev, 9.0f, 0, true, ks::Convergence_Rule::None, 0.1f), ks::Cycle_End::Diverged);  // only with Dum 2
  // With the shift test on and no divergence rule, Chi2 is not compared and `prev` is left as it
  // was.
  EXPECT_EQ(prev, 7.0f);
}

TEST_F(Cycle, MessageLines) {
  // The trailing blanks check that names are trimmed before they enter the line; the line itself
  // is filled up to 512 characters.
  ks::CODEFIL(run.Model, run.Main, 0) = "run_a   ";
  ks::CODEFIL(run.Model, run.Main, 2) = "pattern_two.dat  ";
  EXPECT_EQ(orvl::Trim_Text(ks::Cycle_Message_Line(run.Model, run.Main, 0)), "Control file *.pcr: run_a");
  EXPECT_EQ(orvl::Trim_Text(ks::Cycle_Message_Line(run.Model, run.Main, 2)), "Pattern:   2  pattern_two.dat");
  EXPECT_EQ(ks::Cycle_Message_Line(run.Model, run.Main, 2).size(), 512u);
}

TEST_F(Cycle, StructureViewerFiles) {
  run.Model.NPHASE = 12;
  // Twelve phases are needed to tell one-digit markers from two-digit ones.
  for (int ph = 1; ph <= 12; ++ph) run.Model.Phase_Data_Set(ph).Items = {}, run.Model.Phase_Data_Set(ph).Name = "phase";
  // "magphN" in a phase's name makes it the host of magnetic phase N: phases 3 and 12 are drawn
  // into phase 1's file with mode 1, while phases 4 and 5, which no name mentions, get files of
  // their own and a negative mode.
  run.Model.Phase_Data_Set(1).Name = "Fe3O4 nuclear  magph3  magph12";
  run.Model.Phase_Data_Set(3).Items.Jbt = ks::Kind_Of(-1);   // magnetic, marker in phase 1
  run.Model.Phase_Data_Set(4).Items.Jbt = ks::Kind_Of(5);    // magnetic, no marker
  run.Model.Phase_Data_Set(5).Items.Jbt = ks::Kind_Of(-10);
  run.Model.Phase_Data_Set(12).Items.Jbt = ks::Kind_Of(1);   // two-digit marker
  run.Model.Phase_Data_Set(2).Name = "magph13";  // "magph1" followed by a blank is not in it
  ks::CODEFIL(run.Model, run.Main, 0) = "job";
  struct Case {
    int ph, mode, host;
    const char* name;
  } cases[] = {{1, 0, 1, "job1.vtl"},   {3, 1, 1, "job1.vtl"},     {4, -1, 4, "job4.vtl"},
               {5, -10, 5, "job5.vtl"}, {12, 1, 1, "job1.vtl"},    {2, 0, 2, "job2.vtl"}};
  for (const Case& c : cases) {
    const ks::Viewer_File_Type f = ks::Viewer_File_Of(run.Model, c.ph);
    EXPECT_EQ(f.Mode, c.mode) << c.ph;
    EXPECT_EQ(f.Host, c.host) << c.ph;
    EXPECT_EQ(f.Name, c.name) << c.ph;
  }
  run.Model.Phase_Data_Set(1).Name = "x";
  run.Model.Phase_Data_Set(11).Items.Jbt = ks::Kind_Of(1);
  EXPECT_EQ(ks::Viewer_File_Of(run.Model, 11).Name, "job11.vtl");
  // SetUp clears only the items of the first two phases, so the names and the other phases are put
  // back here.
  for (int ph = 1; ph <= 12; ++ph) run.Model.Phase_Data_Set(ph) = {};
}

TEST_F(Cycle, MatrixPrints) {
  const fs::path file = fs::temp_directory_path() / ("ks_lsq_print_" + std::to_string(::getpid()) + ".out");
  // Unit 7 is the listing that the prints write to. The 7 passed to the prints below is the cycle
  // number, equal only by coincidence.
  ASSERT_EQ(orvl::Open_Unit(7, file.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
  // The two off-diagonal elements differ on purpose: the listing must show each row as stored, not
  // one half mirrored into the other.
  run.Lsq.RJAC(1, 1) = 4.0f, run.Lsq.RJAC(1, 2) = 1.0f, run.Lsq.RJAC(2, 1) = 0.0f, run.Lsq.RJAC(2, 2) = 9.0f;
  run.Lsq.VX(1) = 2.0f, run.Lsq.VX(2) = -3.0f;
  testing::internal::CaptureStdout();
  ks::Print_Normal_Matrix(run.Lsq, run.Messages, ks::Matrix_Print::Before_Restraints, 2, 7);
  ks::Print_Normal_Matrix(run.Lsq, run.Messages, ks::Matrix_Print::Diagonal, 2, 7);
  ks::Print_Normal_Matrix(run.Lsq, run.Messages, ks::Matrix_Print::Before_Inversion, 2, 7);
  const std::string screen = testing::internal::GetCapturedStdout();
  // Closed before the file is read back, so that all lines have reached it.
  orvl::Close_Unit(7);
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  fs::remove(file);
  const std::vector<std::string> want = {
      "",
      " => LSQ matrix and vector before applying restraints and inversion at cycle:    7",
      "  4.00      1.00          2.00    ",
      "  0.00      9.00         -3.00    ",
      "",
      " => Diagonal of LSQ matrix before inversion at cycle:    7",
      "  1:     4.00  2:     9.00",
      "",
      " => LSQ matrix and vector before inversion at cycle:    7",
      "  4.00      1.00          2.00    ",
      "  0.00      9.00         -3.00    ",
  };
  EXPECT_EQ(lines, want);
  EXPECT_NE(screen.find(" => LSQ matrix and vector before applying restraints and inversion at cycle:    7\n"),
            std::string::npos)
      << screen;
  // This text is part of the titles of both the diagonal and the last print, so neither may reach
  // the screen; the first title reads "restraints and inversion" and does not match.
  EXPECT_EQ(screen.find("before inversion at cycle"), std::string::npos);  // the listing only
}

}  // namespace
