// test_montecarlo_runs.cpp
// The refinement program on the Monte-Carlo example (examples/pyrite_montecarlo_search): the
// search ranks the true position of S first, each of its configuration files pasted into the
// control file reads back and refines to the true model, and a bad search line ends the run
// with a non-zero status before any configuration file is written.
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

/// The true x of S of the example's data (tools/examples/make_single_crystal_example.py).
constexpr double True_X_S = 0.38484;

class Montecarlo_Run : public test::Example_Run {
 protected:
  Montecarlo_Run() : Example_Run("pyrite_montecarlo_search", "pyrite") {}
};

/// The x of the S line of a phase block.
double S_Position(const std::string& text) {
  static const std::regex s_line(R"(\nS +S +(\S+))");
  std::smatch m;
  return std::regex_search(text, m, s_line) ? std::stod(m[1]) : -1.0;
}

TEST_F(Montecarlo_Run, RanksTheTrueConfigurationFirstAndItsFileRefines) {
  ASSERT_EQ(Run("pyrite"), 0) << Read("pyrite.out");
  const std::string out = Read("pyrite.out");
  EXPECT_NE(out.find("BEST STARTING CONFIGURATIONS FOR PHASE:  1"), std::string::npos) << out;
  // Files of ranks 1 to 5, none beyond.
  for (int k = 1; k <= 5; ++k) EXPECT_TRUE(fs::exists(dir_ / ("pyrite.so" + std::to_string(k)))) << k;
  EXPECT_FALSE(fs::exists(dir_ / "pyrite.so6"));
  const std::string best = Read("pyrite.so1");
  EXPECT_NEAR(S_Position(best), True_X_S, 0.003) << best;  // 300 draws over 0.15: missed with p < 1e-5
  // Its R_Bragg (RF2 of the trial reflections, here all of them) is small, the ranks ascend.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(best, m, std::regex(R"(Current R_Bragg: +(\S+))"))) << best;
  EXPECT_LT(std::stod(m[1]), 5.0);
  const std::string fifth = Read("pyrite.so5");
  std::smatch m5;
  ASSERT_TRUE(std::regex_search(fifth, m5, std::regex(R"(Current R_Bragg: +(\S+))")));
  EXPECT_GE(std::stod(m5[1]), std::stod(m[1]));

  // Each block pasted in place of the phase's block of the control file, as a refinement of
  // x: it reads and refines to the true position.
  // (The run rewrote pyrite.pcr in its own layout: the example's file is the one edited.)
  const std::string source =
      test::Text_Of(fs::path(ORVL_SOURCE_DIR) / "examples" / "pyrite_montecarlo_search" / "pyrite.pcr");
  const auto from = source.find("!-------------------------------------------------------------------------------\n!  Data for PHASE");
  const auto to = source.find("!-------> Profile Parameters");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const std::string job = "refine" + std::to_string(k);
    const std::string block = Read("pyrite.so" + std::to_string(k));
    // The block gives the reflection-list switch as 0: the user sets it back to 4 (intensities).
    std::string pcr = source.substr(0, from) +
                      std::regex_replace(block, std::regex(R"(1\.0   0   0   0)"), "1.0   0   4   0") + "\n" +
                      source.substr(to);
    pcr = std::regex_replace(pcr, std::regex(R"(\n   1   0   1   0   0   0   0   0   0   0   0   0   0   \d   2 )"),
                             "\n   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1 ");
    pcr = pcr.substr(0, pcr.find("! Limits for selected"));
    pcr = std::regex_replace(pcr, std::regex(R"(\n  1  0.05)"), "\n 10  0.05");
    Write(job + ".pcr", pcr);
    fs::copy_file(dir_ / "pyrite.int", dir_ / (job + ".int"));
    ASSERT_EQ(Run(job), 0) << Read(job + ".out") << pcr;
    EXPECT_NEAR(S_Position(Read(job + ".pcr")), True_X_S, 0.0005) << Read(job + ".pcr");
  }
}

TEST_F(Montecarlo_Run, BadSearchLinesEndWithAMessage) {
  std::string pcr = Read("pyrite.pcr");
  pcr = pcr.substr(0, pcr.find("     300       5"));
  pcr += "     300    five\n";
  Write("pyrite.pcr", pcr);
  EXPECT_NE(Run("pyrite"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "pyrite.so1"));
}

}  // namespace
}  // namespace ks
