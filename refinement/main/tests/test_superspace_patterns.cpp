// A modulated phase in two neutron patterns of different wavelengths and ranges: every
// reflection row of both profile files carries the satellite indices of its own reflection,
// so that its position follows from its indices, its pattern's wavelength and the cell,
// and the magnetic code its own pattern gave it: the first pattern limits its magnetic
// reflections to d > 3 A (MDLI), the second does not, and a list shared by both patterns
// would show the second pattern's codes in the first pattern's rows.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SuperspacePatterns : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ks_superspace_two_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* f : {"ss2.pcr", "ss2a.dat", "ss2b.dat"})
      fs::copy_file(src_ / f, dir_ / f, fs::copy_options::overwrite_existing);
    const std::string cmd = "cd '" + dir_.string() + "' && '" KS2K_EXE "' ss2 > ss2.log 2>&1";
    const int status = std::system(cmd.c_str());
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void TearDown() override { fs::remove_all(dir_); }

  const fs::path src_ = fs::path(ORVL_TEST_DATA) / "superspace_two";
  fs::path dir_;
  int status_ = -1;
};

TEST_F(SuperspacePatterns, BothPatternsKeepTheSatelliteIndicesOfTheirReflections) {
  ASSERT_EQ(status_, 0) << Read(dir_ / "ss2.log");
  const double q = 0.2871, a = 5.2, b = 6.1, c = 7.3;
  const double lambda[] = {2.4, 1.594};
  std::size_t rows[2] = {0, 0}, magnetic_beyond = 0;
  for (int p = 0; p < 2; ++p) {
    std::istringstream in(Read(dir_ / ("ss2_" + std::to_string(p + 1) + ".prf")));
    std::size_t satellites = 0;
    for (std::string l; std::getline(in, l);) {
      const auto open = l.find('('), close = l.find(')');
      if (open == std::string::npos || close == std::string::npos || l.find(" :") == std::string::npos) continue;
      double pos = 0.0;
      std::istringstream(l.substr(0, 12)) >> pos;
      int h, k, ll, m;
      std::istringstream(l.substr(open + 1, close - open - 1)) >> h >> k >> ll >> m;
      const double lz = ll + m * q;
      const double inv_d = std::sqrt(h * h / (a * a) + k * k / (b * b) + lz * lz / (c * c));
      const double two_theta = 2.0 * std::asin(lambda[p] * inv_d / 2.0) * 180.0 / M_PI;
      EXPECT_NEAR(pos, two_theta, 2.0e-3) << "pattern " << p + 1 << ": " << l;
      ++rows[p];
      if (m != 0) ++satellites;
      int code = -1;
      std::istringstream(l.substr(close + 1)) >> code;
      if (p == 0 && 1.0 / inv_d < 3.0) {
        EXPECT_EQ(code, 0) << "beyond the magnetic limit of pattern 1: " << l;
      }
      if (p == 1 && 1.0 / inv_d < 3.0 && code != 0) ++magnetic_beyond;
    }
    EXPECT_GT(satellites, 10u) << "pattern " << p + 1;
  }
  EXPECT_GT(rows[0], 20u);
  EXPECT_GT(rows[1], rows[0]);
  EXPECT_GT(magnetic_beyond, 10u);
}

TEST_F(SuperspacePatterns, TheWrittenControlFileKeepsTheModulatedAtoms) {
  ASSERT_EQ(status_, 0) << Read(dir_ / "ss2.log");
  const std::string written = Read(dir_ / "ss2.new");
  EXPECT_NE(written.find("   Mcos-Msin-1:     2.50000     0.00000     0.00000     0.00000     0.00000     1.50000"),
            std::string::npos)
      << written;
  EXPECT_NE(Read(dir_ / "ss2.out").find(" => Modulated Magnetic moment parameters, shifts, and standard deviations"),
            std::string::npos);
}

}  // namespace
