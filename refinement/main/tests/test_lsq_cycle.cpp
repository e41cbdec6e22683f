// The least-squares cycles: the runs without cycles and of a pattern calculation, the
// restraints in every cycle, the chi-square guard, the convergence and divergence tests, the
// stop request, the matrix prints, the message lines and the structure-viewer files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/main/lsq_cycle.hpp"
#include "refinement/main/run_files.hpp"

namespace fs = std::filesystem;

namespace {

class Cycle : public testing::Test {
 protected:
  void SetUp() override {
    ks::MaxPOINT = 50;
    ks::MaxREFLX = 10;
    ks::MaxPARAM = 4;
    ks::MaxOVERL = 4;
    ks::NPATTERNS = 1;
    ks::NPHASE = 1;
    ks::NPAR_REFINED = 0;
    ks::ALLOCATE_WORK_ARRAYS();
    for (int p = 1; p <= 2; ++p) ks::Pattern_Data_Set(p) = {};
    ks::Phase_Data_Set(1).Items = {};
    ks::Phase_Data_Set(2).Items = {};
    ks::RUN_ITEMS = {};
    ks::Clear_Read_State();
    ks::CODEFIL(0) = "job";
  }
  void TearDown() override {
    ks::DEALLOCATE_WORK_ARRAYS();
    ks::Clear_Read_State();
  }
  static std::string Run(std::int32_t& result, std::int32_t n) {
    testing::internal::CaptureStdout();
    ks::ITER(result, n);
    return testing::internal::GetCapturedStdout();
  }
  static int Count(const std::string& text, const std::string& what) {
    int k = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++k;
    return k;
  }
};

TEST_F(Cycle, NoCycleStillEndsNormally) {
  ks::RUN_ITEMS.NCY = 0;
  std::int32_t result = -1;
  const std::string out = Run(result, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Count(out, "CYCLE:"), 0);
  EXPECT_NE(out.find("Normal end, final calculations and writing..."), std::string::npos) << out;
  EXPECT_FALSE(ks::PCR_Error);
}

TEST_F(Cycle, PatternCalculationRunsOneCycleAndReplacesTheObservations) {
  ks::RUN_ITEMS.NCY = 5;
  auto& it = ks::Pattern_Data_Set(1).Items;
  it.Job = 2;
  it.Ls2 = 4;
  it.NPTS = 10;
  for (int i = 1; i <= 10; ++i) ks::YC(i, 1) = 1.0f * i, ks::BK(i, 1) = 2.0f, ks::Y(i, 1) = -1.0f;
  std::int32_t result = -1;
  const std::string out = Run(result, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Count(out, " ===================>>> CYCLE:"), 1) << out;
  EXPECT_EQ(out.find("Solving L.S. equations"), std::string::npos);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(ks::Y(i, 1), 2.0f + 1.0f * i);
  EXPECT_EQ(ks::CURRENT_CYCLE, 1);
}

TEST_F(Cycle, RestraintsEnterEveryCycle) {
  // Restraints whose atoms were not found are reported in each cycle and skipped; the
  // cycles go on.
  struct Case {
    int dis, ang, nli;
    const char* warning;
  } cases[] = {{1, 0, 0, " => Warning distance constraint:   1 not applied!"},
               {0, 1, 0, " => Warning angle constraint:   1 not applied!"},
               {0, 0, 1, nullptr}};
  for (const Case& c : cases) {
    ks::Clear_Read_State();
    auto& ph = ks::Phase_Data_Set(1);
    ph.Items.Dis = c.dis, ph.Items.Ang = c.ang;
    ph.Soft_Distance[0] = {};
    ph.Soft_Angle[0] = {};
    ks::RUN_ITEMS.NLI = c.nli;
    ks::RUN_ITEMS.Linear_Restraints[0] = {"none", 0, 0.5f, 1.0f, {}, {}};
    ks::RUN_ITEMS.NCY = 2;
    ks::RUN_ITEMS.LSQ_Switch = 1;
    std::int32_t result = 1;
    const std::string out = Run(result, 0);
    EXPECT_EQ(result, 0) << ks::PCR_Error_Text;
    EXPECT_FALSE(ks::PCR_Error) << ks::PCR_Error_Text;
    EXPECT_GE(Count(out, "CYCLE:"), 1) << out;
    if (c.warning) {
      EXPECT_GE(Count(out, c.warning), 1) << out;
    }
  }
}

TEST_F(Cycle, ChiSquareNeedsObservationsBeyondTheParameters) {
  ks::Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
  ks::Pattern_Data_Set(1).Items.W_PAT = 1.0f;
  struct Case {
    int points, params, patterns;
  } cases[] = {{3, 4, 1}, {4, 4, 1}, {0, 0, 1}, {5, 12, 2}};
  for (const Case& c : cases) {
    ks::Clear_Read_State();
    ks::NPATTERNS = c.patterns;
    ks::NPAR_REFINED = c.params;
    ks::N_POINTS_REFL(1) = c.points;
    const std::optional<float> s = ks::Cycle_Chi2(1, false);
    EXPECT_FALSE(s.has_value());
    EXPECT_NE(ks::PCR_Error_Text.find("Chi2 of pattern 1 cannot be formed: " + std::to_string(c.points) + " points"),
              std::string::npos)
        << ks::PCR_Error_Text;
  }
}

TEST_F(Cycle, StopRequestAfterTheResultsOfACycle) {
  struct Case {
    int ncy, current;
    bool stop;
  } cases[] = {{10, 3, false}, {3, 3, false}, {2, 3, true}, {10, 11, true}};
  for (const Case& c : cases) {
    ks::RUN_ITEMS.NCY = c.ncy;
    ks::CURRENT_CYCLE = c.current;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ks::Stop_Requested(), c.stop) << c.ncy << " " << c.current;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(" Termination forced by user at cycle") != std::string::npos, c.stop) << out;
    EXPECT_EQ(out.find(" The program proceeds with final calculations") != std::string::npos, c.stop);
  }
}

TEST_F(Cycle, StrongDivergence) {
  EXPECT_TRUE(ks::Strong_Divergence(2, 1.0f, 5000.5f));
  EXPECT_FALSE(ks::Strong_Divergence(2, 1.0f, 5000.0f));
  EXPECT_FALSE(ks::Strong_Divergence(1, 1.0f, 1.0e9f));  // cycle 1 sets the reference
  EXPECT_TRUE(ks::Strong_Divergence(7, 0.02f, 101.0f));
}

TEST_F(Cycle, ConvergenceOnTheChangeOfChiSquare) {
  float prev = 1.0e38f;
  EXPECT_EQ(ks::Convergence_Test(prev, 10.0f, 0, false, 0, 0.1f), ks::Cycle_End::Next);  // against 1e38
  EXPECT_EQ(prev, 10.0f);
  EXPECT_EQ(ks::Convergence_Test(prev, 10.01f, 0, false, 0, 0.1f), ks::Cycle_End::Next);
  EXPECT_EQ(prev, 10.01f);
  EXPECT_EQ(ks::Convergence_Test(prev, 10.0105f, 0, false, 0, 0.1f), ks::Cycle_End::Converged);
}

TEST_F(Cycle, ConvergenceOnShifts) {
  ks::NAMPAR(1).Set("Scale_ph1_pat1");
  ks::NAMPAR(2).Set("Biso_Fe");
  ks::RJAC(1, 1) = 4.0f, ks::RJAC(2, 2) = 16.0f;  // sigmas 2 and 4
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
    ks::VX(1) = c.vx1, ks::VX(2) = c.vx2;
    float prev = 1.0e38f;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ks::Convergence_Test(prev, 5.0f, 2, true, 0, 0.5f), c.end) << c.vx1 << " " << c.vx2;
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.named)
      EXPECT_NE(out.find(std::string("Conv. not yet reached -> [Max] Shift(") + c.named + ")/(eps*Sigma)="),
                std::string::npos)
          << out;
    else
      EXPECT_TRUE(out.empty()) << out;
  }
  const ks::Shift_Ratio_Type r = ks::Largest_Shift_Ratio(2, 0.5f);
  EXPECT_EQ(r.K, 2);
  EXPECT_FLOAT_EQ(r.Ratio, -4.0f);
  float prev = 1.0e38f;
  EXPECT_EQ(ks::Convergence_Test(prev, 5.0f, 0, true, 0, 0.5f), ks::Cycle_End::Converged);  // nothing refined
}

TEST_F(Cycle, ParametersHeldAtTheirBoundsDoNotCountInTheConvergenceTest) {
  ks::NAMPAR(1).Set("Scale_ph1_pat1");
  ks::NAMPAR(2).Set("X-tan_ph1_pat1");
  ks::RJAC(1, 1) = ks::RJAC(2, 2) = 1.0f;
  ks::VX(1) = 0.05f;
  ks::VX(2) = -3.0f;
  ks::HELD_PARAMETERS = {2};
  float prev = 1.0e38f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ks::Convergence_Test(prev, 5.0f, 2, true, 0, 0.1f), ks::Cycle_End::Converged);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ks::Largest_Shift_Ratio(2, 0.1f).K, 1);
  ks::HELD_PARAMETERS = {1, 2};
  EXPECT_EQ(ks::Largest_Shift_Ratio(2, 0.1f).K, 0);
  ks::HELD_PARAMETERS.clear();
  EXPECT_EQ(ks::Largest_Shift_Ratio(2, 0.1f).K, 2);
}

TEST_F(Cycle, DivergenceWhenChiSquareDoesNotDecrease) {
  float prev = 1.0e38f;
  EXPECT_NE(ks::Convergence_Test(prev, 8.0f, 0, true, 2, 0.1f), ks::Cycle_End::Diverged);
  EXPECT_EQ(prev, 8.0f);
  EXPECT_NE(ks::Convergence_Test(prev, 7.0f, 0, true, 2, 0.1f), ks::Cycle_End::Diverged);
  EXPECT_EQ(ks::Convergence_Test(prev, 7.0f, 0, true, 2, 0.1f), ks::Cycle_End::Diverged);  // equal: no decrease
  prev = 7.0f;
  EXPECT_NE(ks::Convergence_Test(prev, 9.0f, 0, true, 0, 0.1f), ks::Cycle_End::Diverged);  // only with Dum 2
  EXPECT_EQ(prev, 7.0f);
}

TEST_F(Cycle, MessageLines) {
  ks::CODEFIL(0) = "run_a   ";
  ks::CODEFIL(2) = "pattern_two.dat  ";
  EXPECT_EQ(orvl::Trim_Text(ks::Cycle_Message_Line(0)), "Control file *.pcr: run_a");
  EXPECT_EQ(orvl::Trim_Text(ks::Cycle_Message_Line(2)), "Pattern:   2  pattern_two.dat");
  EXPECT_EQ(ks::Cycle_Message_Line(2).size(), 512u);
}

TEST_F(Cycle, StructureViewerFiles) {
  ks::NPHASE = 12;
  for (int ph = 1; ph <= 12; ++ph) ks::Phase_Data_Set(ph).Items = {}, ks::Phase_Data_Set(ph).Name = "phase";
  ks::Phase_Data_Set(1).Name = "Fe3O4 nuclear  magph3  magph12";
  ks::Phase_Data_Set(3).Items.Jbt = -1;   // magnetic, marker in phase 1
  ks::Phase_Data_Set(4).Items.Jbt = 5;    // magnetic, no marker
  ks::Phase_Data_Set(5).Items.Jbt = -10;
  ks::Phase_Data_Set(12).Items.Jbt = 1;   // two-digit marker
  ks::Phase_Data_Set(2).Name = "magph13";  // "magph1" followed by a blank is not in it
  ks::CODEFIL(0) = "job";
  struct Case {
    int ph, mode, host;
    const char* name;
  } cases[] = {{1, 0, 1, "job1.vtl"},   {3, 1, 1, "job1.vtl"},     {4, -1, 4, "job4.vtl"},
               {5, -10, 5, "job5.vtl"}, {12, 1, 1, "job1.vtl"},    {2, 0, 2, "job2.vtl"}};
  for (const Case& c : cases) {
    const ks::Viewer_File_Type f = ks::Viewer_File_Of(c.ph);
    EXPECT_EQ(f.Mode, c.mode) << c.ph;
    EXPECT_EQ(f.Host, c.host) << c.ph;
    EXPECT_EQ(f.Name, c.name) << c.ph;
  }
  ks::Phase_Data_Set(1).Name = "x";
  ks::Phase_Data_Set(11).Items.Jbt = 1;
  EXPECT_EQ(ks::Viewer_File_Of(11).Name, "job11.vtl");
  for (int ph = 1; ph <= 12; ++ph) ks::Phase_Data_Set(ph) = {};
}

TEST_F(Cycle, MatrixPrints) {
  const fs::path file = fs::temp_directory_path() / ("ks_lsq_print_" + std::to_string(::getpid()) + ".out");
  ASSERT_EQ(orvl::Open_Unit(7, file.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
  ks::RJAC(1, 1) = 4.0f, ks::RJAC(1, 2) = 1.0f, ks::RJAC(2, 1) = 0.0f, ks::RJAC(2, 2) = 9.0f;
  ks::VX(1) = 2.0f, ks::VX(2) = -3.0f;
  testing::internal::CaptureStdout();
  ks::Print_Normal_Matrix(3, 2, 7);
  ks::Print_Normal_Matrix(2, 2, 7);
  ks::Print_Normal_Matrix(4, 2, 7);
  const std::string screen = testing::internal::GetCapturedStdout();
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
  EXPECT_EQ(screen.find("before inversion at cycle"), std::string::npos);  // the listing only
}

}  // namespace
