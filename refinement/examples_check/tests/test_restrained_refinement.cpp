// A distance-restrained refinement of the PbSO4 example against its unrestrained twin: the
// S-O2 bond restrained to a target away from its refined length moves towards the target by
// as much as the restraint's sigma and the data's own precision of the bond say, a tight
// restraint holds the bond at the target, and a loose one leaves it where the data put it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "listing_values.hpp"

namespace {

namespace fs = std::filesystem;
using examples_test::Final_Parameters;
using examples_test::Read;
using examples_test::Value;

/// The S-O2 distance of the orthorhombic cell (both atoms on the mirror y = 1/4) with its
/// standard deviation from those of the four coordinates and two cell edges.
Value Bond(const std::map<std::string, Value>& p) {
  const double a = p.at("Cell_A_ph1_pat1").V, c = p.at("Cell_C_ph1_pat1").V;
  const double dx = p.at("X_S_ph1").V - p.at("X_O2_ph1").V, dz = p.at("Z_S_ph1").V - p.at("Z_O2_ph1").V;
  const double d = std::hypot(a * dx, c * dz);
  const double gx = a * a * dx / d, gz = c * c * dz / d;
  const double var = gx * gx * (std::pow(p.at("X_S_ph1").Sigma, 2) + std::pow(p.at("X_O2_ph1").Sigma, 2)) +
                     gz * gz * (std::pow(p.at("Z_S_ph1").Sigma, 2) + std::pow(p.at("Z_O2_ph1").Sigma, 2)) +
                     std::pow(a * dx * dx / d * p.at("Cell_A_ph1_pat1").Sigma, 2) +
                     std::pow(c * dz * dz / d * p.at("Cell_C_ph1_pat1").Sigma, 2);
  return {d, std::sqrt(var)};
}

class Restrained : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ks_restrained_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
  /// Refines the PbSO4 example from its true model with the S-O2 distance restrained to
  /// `target` with `sigma` (no restraint when sigma is 0); the final parameters.
  std::map<std::string, Value> Refine(const std::string& folder, double target, double sigma) {
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    fs::copy_file(fs::path(KS_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.dat", dir / "pbso4.dat");
    std::string pcr = Read(fs::path(ORVL_TEST_DATA) / "pbso4_xray_true.pcr");
    if (sigma > 0.0) {
      const std::string counts = "   5   0   0 0.0 0.0 1.0";
      EXPECT_NE(pcr.find(counts), std::string::npos);
      pcr.replace(pcr.find(counts), counts.size(), "   5   1   0 0.0 0.0 1.0");
      char line[128];
      std::snprintf(line, sizeof line, "S     O2      1  0.0 0.0 0.0 %8.5f %8.5f\n", target, sigma);
      const std::string before = "!  2Th1/TOF1";
      pcr.insert(pcr.find(before), std::string("! Soft distance constraints:\n") + line);
    }
    std::ofstream(dir / "pbso4.pcr") << pcr;
    const std::string cmd = "cd '" + dir.string() + "' && '" KS2K_EXE "' pbso4 > pbso4.log 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << Read(dir / "pbso4.log");
    const std::string out = Read(dir / "pbso4.out");
    if (sigma > 0.0) {
      EXPECT_NE(out.find("    (S      - O2    ):"), std::string::npos);
    }
    return Final_Parameters(out);
  }
  fs::path root_;
};

TEST_F(Restrained, RestraintPullsTheBondWithItsWeight) {
  const Value free = Bond(Refine("free", 0.0, 0.0));
  ASSERT_GT(free.Sigma, 0.0);
  const double target = free.V - 4.0 * free.Sigma;
  // The restraint as precise as the data: the bond settles near the weighted mean of the
  // data's length and the target, halfway between them.
  const double half = Bond(Refine("equal", target, free.Sigma)).V;
  const double moved = (free.V - half) / (free.V - target);
  EXPECT_GT(moved, 0.4) << free.V << " " << half << " " << target;
  EXPECT_LT(moved, 0.6) << free.V << " " << half << " " << target;
  // Ten times tighter: at the target; ten times looser: where the data put it.
  const double tight = Bond(Refine("tight", target, 0.1 * free.Sigma)).V;
  EXPECT_LT(std::fabs(tight - target), 0.05 * (free.V - target)) << tight;
  const double loose = Bond(Refine("loose", target, 10.0 * free.Sigma)).V;
  EXPECT_LT(std::fabs(loose - free.V), 0.05 * (free.V - target)) << loose;
}

}  // namespace
