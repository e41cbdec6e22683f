// Runs ks2k on the PbSO4 example's true model with nothing refined and the CIF output
// switched on, and compares the CIF files with what cctbx read from them and computed
// (tools/cif_check/check_cifs.py --pin): the cell, every site with its occupancy and Uiso,
// the number of operators, and the squared structure factor of every listed reflection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> w;
  for (std::string x; s >> x;) w.push_back(x);
  return w;
}

/// The value of a CIF number without its standard deviation.
double Number(const std::string& text) { return std::stod(text.substr(0, text.find('('))); }

struct Oracle {
  std::vector<double> Cell;
  int Operators = 0;
  std::map<std::string, std::vector<double>> Sites;  // x y z occupancy Uiso
  std::map<std::tuple<int, int, int>, double> F2;
};

Oracle Read_Oracle() {
  Oracle o;
  for (const std::string& l : Lines(fs::path(ORVL_TEST_DATA) / "pbso4_xray_cif_cctbx.txt")) {
    const auto w = Words(l);
    if (w.empty() || w[0] == "#" || w[0] == "reflections") continue;
    if (w[0] == "cell") {
      for (std::size_t i = 1; i < w.size(); ++i) o.Cell.push_back(std::stod(w[i]));
    } else if (w[0] == "operators") {
      o.Operators = std::stoi(w[1]);
    } else if (w[0] == "site") {
      for (std::size_t i = 2; i < w.size(); ++i) o.Sites[w[1]].push_back(std::stod(w[i]));
    } else if (w.size() == 4) {
      o.F2[{std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2])}] = std::stod(w[3]);
    }
  }
  return o;
}

class ExampleCifs : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ks_example_cifs_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(KS_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.dat", dir_ / "pbso4.dat");
    fs::copy_file(fs::path(ORVL_TEST_DATA) / "pbso4_xray_fixed_cif.pcr", dir_ / "pbso4.pcr");
    const std::string cmd = "cd '" + dir_.string() + "' && '" KS2K_EXE "' pbso4 > pbso4.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(ExampleCifs, StructureAndStructureFactorsAgreeWithCctbx) {
  const Oracle o = Read_Oracle();
  ASSERT_EQ(o.Cell.size(), 6u);
  ASSERT_EQ(o.Sites.size(), 5u);
  ASSERT_EQ(o.F2.size(), 262u);

  const auto cif = Lines(dir_ / "pbso4.cif");
  ASSERT_FALSE(cif.empty());
  static const char* cell_keys[] = {"_cell_length_a", "_cell_length_b",   "_cell_length_c",
                                    "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  std::map<std::string, std::vector<double>> sites;
  int operators = 0;
  bool in_ops = false, in_sites = false;
  for (const std::string& l : cif) {
    EXPECT_LE(l.size(), 132u) << l;
    const auto w = Words(l);
    for (int k = 0; k < 6; ++k) {
      if (w.size() == 2 && w[0] == cell_keys[k]) {
        EXPECT_NEAR(Number(w[1]), o.Cell[static_cast<std::size_t>(k)], 1e-6);
      }
    }
    if (l.rfind("    _symmetry_equiv_pos_as_xyz", 0) == 0) in_ops = true;
    if (in_ops && !l.empty() && l[0] == '\'') ++operators;
    if (in_ops && l == " ") in_ops = false;
    if (l == "    _atom_site_type_symbol") in_sites = true;
    if (in_sites && w.size() == 8) sites[w[0]] = {Number(w[1]), Number(w[2]), Number(w[3]), Number(w[5]), Number(w[4])};
    if (in_sites && l == " ") in_sites = false;
  }
  EXPECT_EQ(operators, o.Operators);
  ASSERT_EQ(sites.size(), o.Sites.size());
  for (const auto& [label, v] : o.Sites)
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(sites[label][i], v[i], 1e-6) << label << " " << i;

  int listed = 0;
  for (const std::string& l : Lines(dir_ / "pbso4_prof.cif")) {
    EXPECT_LE(l.size(), 132u) << l;
    const auto w = Words(l);
    if (w.size() != 10 || w[5] != "o") continue;
    const auto it = o.F2.find({std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2])});
    ASSERT_NE(it, o.F2.end()) << l;
    // F^2 is written with four decimals from single-precision sums.
    EXPECT_NEAR(std::stod(w[7]), it->second, 1e-3 * it->second + 0.01) << l;
    ++listed;
  }
  EXPECT_EQ(listed, 262);
}

}  // namespace
