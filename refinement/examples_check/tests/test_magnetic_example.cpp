// The antiferromagnet example (examples/antiferromagnet_mno_neutron): the magnetic
// intensities of the true model against the powder sums of its generator
// (tools/examples/make_magnetic_example.py), and the magnetic files of the refined run: the
// magnetic CIF in P1 of the magnetic cell (as pinned and read back by gemmi and pymatgen in
// refinement/export/tests/data/mcif) and the magnetic block of the viewer file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "listing_values.hpp"

namespace {

namespace fs = std::filesystem;
using examples_test::Read;

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

int Run_Program(const fs::path& dir, const std::string& job) {
  const std::string cmd = "cd '" + dir.string() + "' && '" KS2K_EXE "' " + job + " > " + job + ".log 2>&1";
  return std::system(cmd.c_str());
}

class Antiferromagnet_Example : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ks_mno_example_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(fs::path(KS_EXAMPLES_DIR) / "antiferromagnet_mno_neutron"))
      fs::copy_file(e.path(), dir_ / e.path().filename());
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

/// The integrated intensities of the magnetic reflections in the program's last reflection
/// listing (the table of propagation-vector reflections), divided by the neutron geometric
/// factor 1/(2 sin^2(theta) cos(theta)) and summed over each shell of equal d.
std::map<long, double> Program_Shells(const std::string& out) {
  // The listing runs over several pages, each under its header; a later listing of the
  // same reflection number replaces an earlier one.
  static const std::string header = "   No.  Code     H   K   L  IVK  Mult";
  std::map<int, std::pair<long, double>> by_number;
  for (auto at = out.find(header); at != std::string::npos; at = out.find(header, at + 1)) {
    std::istringstream in(out.substr(at));
    std::string l;
    std::getline(in, l);
    std::getline(in, l);  // the blank line under the header
    while (std::getline(in, l)) {
      std::istringstream w(l);
      std::vector<double> v;
      for (double x; w >> x;) v.push_back(x);
      if (v.size() < 18) break;
      const double th = v[9] / 2.0 * M_PI / 180.0;
      const double geometric = 1.0 / (2.0 * std::sin(th) * std::sin(th) * std::cos(th));
      by_number[static_cast<int>(v[0])] = {std::lround(v[16] * 1.0e4), v[10] / geometric};
    }
  }
  std::map<long, double> shells;
  for (const auto& [n, r] : by_number) shells[r.first] += r.second;
  return shells;
}

TEST_F(Antiferromagnet_Example, MagneticIntensitiesOfTheTrueModelAreThePowderSumsOfTheGenerator) {
  // The true model, one cycle (it barely moves from the generator's values).
  fs::copy_file(fs::path(ORVL_TEST_DATA) / "antiferromagnet_mno_neutron_true.pcr", dir_ / "mno.pcr",
                fs::copy_options::overwrite_existing);
  std::string pcr = Read(dir_ / "mno.pcr");
  const auto ncy = pcr.find("\n 20  0.10");
  ASSERT_NE(ncy, std::string::npos);
  pcr.replace(ncy, 10, "\n  1  0.10");
  std::ofstream(dir_ / "mno.pcr") << pcr;
  ASSERT_EQ(Run_Program(dir_, "mno"), 0) << Read(dir_ / "mno.log");
  const auto ours = Program_Shells(Read(dir_ / "mno.out"));
  ASSERT_GE(ours.size(), 6u);
  // The generator sums |M_perp|^2 over every scattering vector of the shell: all the arms of
  // the star of k and all the equivalent reflections. The shells compare up to the common
  // scale, taken from the first.
  double scale = 0.0;
  int compared = 0;
  for (const std::string& l : Lines(fs::path(ORVL_TEST_DATA) / "antiferromagnet_mno_neutron_magnetic_reflections.txt")) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream w(l);
    double tt, d, sum;
    int nq;
    w >> tt >> d >> nq >> sum;
    if (compared == 6) break;
    const long key = std::lround(d * 1.0e4);
    auto it = ours.find(key);
    for (long delta : {1L, -1L})
      if (it == ours.end()) it = ours.find(key + delta);
    ASSERT_NE(it, ours.end()) << "no magnetic reflection at d = " << d;
    if (compared == 0) scale = it->second / sum;
    EXPECT_NEAR(it->second / scale, sum, 0.01 * sum) << "d = " << d << ", " << nq << " scattering vectors";
    ++compared;
  }
  EXPECT_EQ(compared, 6);
  // The scale is the phase's (4.0 in the generator), the same as the nuclear phase's.
  EXPECT_NEAR(scale, 4.0, 0.05);
}

TEST_F(Antiferromagnet_Example, RefinedRunWritesTheMagneticCifAndTheViewerBlock) {
  ASSERT_EQ(Run_Program(dir_, "mno"), 0) << Read(dir_ / "mno.log");
  // The magnetic CIF in P1: 32 Mn of the doubled cell, with the refined moment, laid out as
  // the pinned file that gemmi and pymatgen read back.
  const auto mcif = Lines(dir_ / "mno2.mcif");
  const auto pinned = Lines(fs::path(ORVL_SOURCE_DIR) / "refinement/export/tests/data/mcif/example_mno2.mcif");
  ASSERT_EQ(mcif.size(), pinned.size());
  for (std::size_t i = 0; i < mcif.size(); ++i) {
    if (i == 7) continue;  // the date of the run
    const bool numbers = mcif[i].rfind("Mn_", 0) == 0 || mcif[i].rfind("_cell_length", 0) == 0;
    if (!numbers) {
      EXPECT_EQ(mcif[i], pinned[i]) << "line " << i + 1;
      continue;
    }
    std::istringstream a(mcif[i]), b(pinned[i]);
    std::string wa, wb;
    while (a >> wa && b >> wb) {
      char* end = nullptr;
      const double va = std::strtod(wa.c_str(), &end);
      if (end == wa.c_str()) {
        EXPECT_EQ(wa, wb) << "line " << i + 1;
        continue;
      }
      EXPECT_NEAR(va, std::strtod(wb.c_str(), nullptr), 2e-3) << "line " << i + 1;
    }
  }
  const std::string vtl = Read(dir_ / "mno2.vtl");
  EXPECT_NE(vtl.find("CELL     4.44"), std::string::npos) << vtl;
  EXPECT_NE(vtl.find("\n{\nLATTICE F\nK     0.50000   0.50000   0.50000\nSYMM  x,y,z\nMSYM  u,v,w,0.0\n"
                     "MATOM Mn      Mn      0.00000  0.00000  0.00000  SCALE 1.0 GROUP \nSKP           1  1  3.2"),
            std::string::npos)
      << vtl;
  EXPECT_NE(vtl.find("\n}\n"), std::string::npos);
}

}  // namespace
