// The PbSO4 example refined as a layered phase along c, its z coordinates given in
// angstroms, against the same refinement with fractional coordinates: both reach the same
// parameters and chi2, and the layered control file is written back with z times the
// refined c.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "layered_model.hpp"
#include "listing_values.hpp"

namespace {

namespace fs = std::filesystem;
using examples_test::Final_Parameters;
using examples_test::Layered_Along_C;
using examples_test::Read;
using examples_test::Value;
using examples_test::Z_Fields;

struct Run_Result {
  std::map<std::string, Value> Parameters;
  double Chi2 = 0.0;
  std::string Pcr;
};

class Layered : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ks_layered_refinement_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
  Run_Result Refine(const std::string& folder, const std::string& pcr) {
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    fs::copy_file(fs::path(KS_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.dat", dir / "pbso4.dat");
    std::ofstream(dir / "pbso4.pcr") << pcr;
    const std::string cmd = "cd '" + dir.string() + "' && '" KS2K_EXE "' pbso4 > pbso4.log 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << Read(dir / "pbso4.log");
    Run_Result r;
    r.Parameters = Final_Parameters(Read(dir / "pbso4.out"));
    std::smatch m;
    const std::string sum = Read(dir / "pbso4.sum");
    static const std::regex chi2(R"(Chi2: *(\S+))");
    if (std::regex_search(sum, m, chi2)) r.Chi2 = std::stod(m[1]);
    r.Pcr = Read(dir / "pbso4.pcr");
    return r;
  }
  fs::path root_;
};

TEST_F(Layered, RefinesAsItsFractionalTwinAndWritesAngstroms) {
  const std::string pcr = Read(fs::path(ORVL_TEST_DATA) / "pbso4_xray_true.pcr");
  const Run_Result plain = Refine("fractional", pcr);
  const Run_Result layered = Refine("layered", Layered_Along_C(pcr, 6.959));
  ASSERT_GE(plain.Parameters.size(), 30u);
  ASSERT_EQ(layered.Parameters.size(), plain.Parameters.size());
  ASSERT_GT(plain.Chi2, 0.0);
  EXPECT_NEAR(layered.Chi2, plain.Chi2, 1e-3 * plain.Chi2);
  for (const auto& [name, v] : plain.Parameters) {
    ASSERT_EQ(layered.Parameters.count(name), 1u) << name;
    EXPECT_NEAR(layered.Parameters.at(name).V, v.V, 0.02 * v.Sigma + 1e-6) << name;
  }
  // The control file of the layered run holds z in angstroms: the refined fraction times
  // the refined c.
  const auto z = Z_Fields(layered.Pcr);
  ASSERT_EQ(z.size(), 5u);
  const double c = layered.Parameters.at("Cell_C_ph1_pat1").V;
  for (const auto& [label, field] : z) {
    std::string name = label;
    if (name.back() == ' ') name.pop_back();
    EXPECT_NEAR(std::stod(field), layered.Parameters.at("Z_" + name + "_ph1").V * c, 2e-5) << label;
  }
}

}  // namespace
