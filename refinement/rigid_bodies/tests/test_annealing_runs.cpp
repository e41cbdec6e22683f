// test_annealing_runs.cpp
// The refinement program on the annealing example (examples/pyrite_simulated_annealing):
// from a random start the annealing finds the true S position and B factors of the cctbx
// intensities, its best configuration file read back into the control file refines to the
// true model, two runs with one seed write the same files, and settings that leave no cycle
// for the averages end the run before any file is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "refinement/main/main_program.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

/// The true model of the example's data (tools/examples/make_single_crystal_example.py).
constexpr double True_X_S = 0.38484;
constexpr double True_B_Fe = 0.28;
constexpr double True_B_S = 0.42;

const fs::path Example = fs::path(ORVL_SOURCE_DIR) / "examples" / "pyrite_simulated_annealing";

class Annealing_Run : public test::Example_Run {
 protected:
  Annealing_Run() : Example_Run("pyrite_simulated_annealing", "pyrite") {}
};

/// The x and B of the atom `label` of a phase block.
std::array<double, 2> Atom_Values(const std::string& text, const std::string& label) {
  const std::regex line("\\n" + label + R"( +\S+ +(\S+) +\S+ +\S+ +(\S+))");
  std::smatch m;
  if (!std::regex_search(text, m, line)) return {-1.0, -1.0};
  return {std::stod(m[1]), std::stod(m[2])};
}

TEST_F(Annealing_Run, FindsTheTrueStructureAndItsBestFileRefines) {
  ASSERT_EQ(Run("pyrite"), 0) << Read("pyrite.out");
  const std::string out = Read("pyrite.out");
  EXPECT_NE(out.find(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****"), std::string::npos);
  EXPECT_NE(out.find("BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:  1"), std::string::npos) << out;
  EXPECT_NE(out.find(" -> Configuration parameters (    79 reflections):"), std::string::npos);
  for (const char* f : {"pyrite.anl", "pyrite.cfg", "pyrite.so1", "pyrite.so5", "simann.vtl"})
    EXPECT_TRUE(fs::exists(dir_ / f)) << f;
  EXPECT_FALSE(fs::exists(dir_ / "pyrite.so6"));
  const std::string anl = Read("pyrite.anl");
  EXPECT_EQ(anl.rfind("! Simulated Anneling Run from Kestrane\n!", 0), 0u) << anl;
  EXPECT_NE(anl.find("! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp          X_S    Biso_S   Biso_Fe"),
            std::string::npos)
      << anl;

  const std::string best = Read("pyrite.so1");
  const auto s = Atom_Values(best, "S"), fe = Atom_Values(best, "Fe");
  EXPECT_NEAR(s[0], True_X_S, 0.005) << best;
  EXPECT_NEAR(s[1], True_B_S, 0.3) << best;
  EXPECT_NEAR(fe[1], True_B_Fe, 0.3) << best;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(best, m, std::regex(R"(Current R_Bragg: +(\S+))"))) << best;
  EXPECT_LT(std::stod(m[1]), 5.0);

  // The best block in place of the phase block of the control file, refined by least squares.
  std::string pcr = test::Text_Of(Example / "pyrite.pcr");
  const auto from = pcr.find("!-------------------------------------------------------------------------------\n!  Data for PHASE");
  const auto to = pcr.find("!-------> Profile Parameters");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  pcr = pcr.substr(0, from) + std::regex_replace(best, std::regex(R"(1\.0   0   0   0)"), "1.0   0   4   0") + "\n" +
        pcr.substr(to);
  pcr = std::regex_replace(pcr, std::regex(R"(\n   1   0   1   0   0   0   0   0   0   0   0   0   0   3   3 )"),
                           "\n   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1 ");
  pcr = pcr.substr(0, pcr.find("! Limits for selected"));
  pcr = std::regex_replace(pcr, std::regex(R"(\n  1  0.05)"), "\n 10  0.05");
  Write("refine.pcr", pcr);
  fs::copy_file(dir_ / "pyrite.int", dir_ / "refine.int");
  ASSERT_EQ(Run("refine"), 0) << Read("refine.out") << pcr;
  const std::string refined = Read("refine.pcr");
  EXPECT_NEAR(Atom_Values(refined, "S")[0], True_X_S, 0.0005) << refined;
  EXPECT_NEAR(Atom_Values(refined, "S")[1], True_B_S, 0.05) << refined;
  EXPECT_NEAR(Atom_Values(refined, "Fe")[1], True_B_Fe, 0.05) << refined;
}

TEST_F(Annealing_Run, OneSeedWritesTheSameFiles) {
  const char* files[] = {"pyrite.anl", "pyrite.cfg", "pyrite.so1", "pyrite.so2", "pyrite.so5", "simann.vtl"};
  ASSERT_EQ(Run("pyrite"), 0) << Read("pyrite.out");
  std::vector<std::string> first;
  for (const char* f : files) first.push_back(Read(f));
  Fresh();
  ASSERT_EQ(Run("pyrite"), 0) << Read("pyrite.out");
  for (std::size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(Read(files[i]), first[i]) << files[i];
  // Another seed takes another path.
  Fresh();
  Write("pyrite.pcr", std::regex_replace(Read("pyrite.pcr"), std::regex("         4711"), "         4712"));
  ASSERT_EQ(Run("pyrite"), 0) << Read("pyrite.out");
  EXPECT_NE(Read("pyrite.cfg"), first[1]);
}

TEST_F(Annealing_Run, FrameFileHoldsEveryImageOfEveryCycle) {
  // Ls2 = 6: the frame file instead of the viewer file; five temperatures of 20 cycles.
  std::string pcr = std::regex_replace(Read("pyrite.pcr"), std::regex("\n   0   0   1   0   1   0   0   0"),
                                       "\n   0   0   1   0   1   0   6   0");
  pcr = std::regex_replace(pcr, std::regex("      40        2        0         4711"),
                           "       5        2        0         4711");
  Write("pyrite.pcr", pcr);
  ASSERT_EQ(Run("pyrite"), 0) << Read("pyrite.out");
  EXPECT_FALSE(fs::exists(dir_ / "simann.vtl"));
  std::istringstream in(Read("pyrite.snl"));
  std::vector<std::string> l;
  for (std::string line; std::getline(in, line);) l.push_back(line);
  ASSERT_GE(l.size(), 6u);
  EXPECT_EQ(l[0], "   Kestrane Simulated Annealing for: FeS2 (pyrite), single crystal, neutrons 0.84 A: simulated "
                  "annealing of x(S) and the B factors");
  EXPECT_EQ(l[1], "NFRAMES  100");
  EXPECT_EQ(l[2], "CELL    5.4179001   5.4179001   5.4179001  90.0000000  90.0000000  90.0000000");
  EXPECT_EQ(l[3], "LATT P");
  EXPECT_EQ(l[4], "Crystal Structure ");
  // Up to 100 frames (the run may stop early), each of a blank line and the 4 + 8 images of
  // Fe and S; only the first frame carries the labels.
  const std::size_t frames = (l.size() - 5) / 13;
  EXPECT_EQ(l.size(), 5 + 13 * frames);
  EXPECT_GE(frames, 20u);
  EXPECT_EQ(l[5], "   ");
  EXPECT_EQ(l[6].substr(0, 42), "    0.00000000    0.00000000    0.00000000");
  EXPECT_EQ(l[6].substr(52), "FE    Fe    ");
  EXPECT_EQ(l[10].substr(52), "S     S     ");
  EXPECT_EQ(l[18], "   ");
  EXPECT_EQ(l[19].substr(52), std::string(16, ' '));
}

TEST_F(Annealing_Run, NegativeAcceptAnnealsTheReducedChiSquare) {
  std::string pcr = std::regex_replace(Read("pyrite.pcr"), std::regex(R"(  0\.01000       40)"), " -0.01000        3");
  Write("pyrite.pcr", pcr);
  ASSERT_EQ(Run("pyrite"), 0) << Read("pyrite.out");
  const std::string out = Read("pyrite.out");
  EXPECT_NE(out.find(" => NT:   1 Temp:  5.0000 (%Acc):"), std::string::npos) << out;
  EXPECT_NE(out.find("  <Chi-squared>  :"), std::string::npos) << out;
  EXPECT_EQ(out.find(" => NT:   4 "), std::string::npos);  // three temperatures at most
  EXPECT_NE(out.find(" Sol#: 1 <Chi-squared>: "), std::string::npos) << out;
}

TEST_F(Annealing_Run, SettingsWithoutCyclesForTheAveragesEndTheRun) {
  // NCyclM 2 with 2 thermalisation cycles: nothing left to average.
  Write("pyrite.pcr", std::regex_replace(Read("pyrite.pcr"), std::regex("\n      20       5"), "\n       2       5"));
  ::testing::internal::CaptureStdout();
  const int status = Run("pyrite");
  const std::string screen = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(status, 0);
  EXPECT_NE(screen.find("must exceed the thermalisation cycles, NumThCyc = 2"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(dir_ / "pyrite.anl"));
  EXPECT_FALSE(fs::exists(dir_ / "pyrite.so1"));
}

}  // namespace
}  // namespace ks
