// Tests of the little-group driver: the little co-group against cctbx's operators
// (tools/tessivar/little_cogroups.py), the irreps at P and R against the dimensions of
// tools/tessivar/allowed_irreps.py, the algebra of the irreps of the table it fills, the
// point-group character tables at Gamma, the listing, and the echo of listed representations.
#include "programs/tessivar/little_group/little_group_driver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>

#include "library/text/file_units.hpp"

namespace tessivar {
namespace {

using cf = std::complex<float>;
using Rot9 = std::array<int, 9>;

struct Cogroup_Case {
  std::string symbol;
  std::array<float, 3> k;
  std::vector<Rot9> rotations;
};

// Output of tools/tessivar/little_cogroups.py.
const std::vector<Cogroup_Case> Cogroups = {
    {"P n m a", {0.000000f, 0.000000f, 0.000000f}, {{-1,0,0,0,-1,0,0,0,-1}, {-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {-1,0,0,0,1,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,-1,0,0,0,1}, {1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
    {"P n m a", {0.5000000f, 0.000000f, 0.000000f}, {{-1,0,0,0,-1,0,0,0,-1}, {-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {-1,0,0,0,1,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,-1,0,0,0,1}, {1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
    {"P n m a", {0.3000000f, 0.000000f, 0.000000f}, {{1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,-1,0,0,0,1}, {1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
    {"P n m a", {0.2000000f, 0.3000000f, 0.1428571f}, {{1,0,0,0,1,0,0,0,1}}},
    {"I m m m", {0.5000000f, 0.000000f, 0.000000f}, {{1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,-1,0,0,0,1}, {1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
    {"F m m m", {0.5000000f, 0.5000000f, 0.000000f}, {{1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
    {"F m -3 m", {1.000000f, 0.000000f, 0.000000f}, {{-1,0,0,0,-1,0,0,0,-1}, {-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,-1,0}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,0,1,0,1,0}, {-1,0,0,0,1,0,0,0,-1}, {-1,0,0,0,1,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,-1,0,0,0,1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,-1,0,1,0}, {1,0,0,0,0,1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
    {"P 4/m m m", {0.5000000f, 0.5000000f, 0.000000f}, {{-1,0,0,0,-1,0,0,0,-1}, {-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {-1,0,0,0,1,0,0,0,1}, {0,-1,0,-1,0,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,1,0,0,0,0,-1}, {0,-1,0,1,0,0,0,0,1}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,-1,0,0,0,0,1}, {0,1,0,1,0,0,0,0,-1}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,-1,0,0,0,1}, {1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
    {"P 63/m m c", {0.3333333f, 0.3333333f, 0.000000f}, {{-1,0,0,-1,1,0,0,0,-1}, {-1,0,0,-1,1,0,0,0,1}, {-1,1,0,-1,0,0,0,0,-1}, {-1,1,0,-1,0,0,0,0,1}, {0,-1,0,1,-1,0,0,0,-1}, {0,-1,0,1,-1,0,0,0,1}, {0,1,0,1,0,0,0,0,-1}, {0,1,0,1,0,0,0,0,1}, {1,-1,0,0,-1,0,0,0,-1}, {1,-1,0,0,-1,0,0,0,1}, {1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
    {"I a -3 d", {1.000000f, 1.000000f, 1.000000f}, {{-1,0,0,0,-1,0,0,0,-1}, {-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,-1,0}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,0,1,0,1,0}, {-1,0,0,0,1,0,0,0,-1}, {-1,0,0,0,1,0,0,0,1}, {0,-1,0,-1,0,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,0,0,-1,-1,0,0}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,0,0,1,1,0,0}, {0,-1,0,1,0,0,0,0,-1}, {0,-1,0,1,0,0,0,0,1}, {0,0,-1,-1,0,0,0,-1,0}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,-1,0,0}, {0,0,-1,0,-1,0,1,0,0}, {0,0,-1,0,1,0,-1,0,0}, {0,0,-1,0,1,0,1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,-1,1,0,0,0,1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,1,0}, {0,0,1,0,-1,0,-1,0,0}, {0,0,1,0,-1,0,1,0,0}, {0,0,1,0,1,0,-1,0,0}, {0,0,1,0,1,0,1,0,0}, {0,0,1,1,0,0,0,-1,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,-1,0,0,0,0,1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,-1,1,0,0}, {0,1,0,0,0,1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,-1}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,-1,0,0,0,1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,-1,0,1,0}, {1,0,0,0,0,1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}},
};

/// A listing on a private file, read back as lines.
struct Listing {
  Listing() : path(std::filesystem::temp_directory_path() /
                   ("tessivar_lg_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".qnr")) {
    unit = orvl::Find_Free_Unit_Number();
    EXPECT_EQ(orvl::Open_Unit(unit, path.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
  }
  ~Listing() {
    if (orvl::Unit_Is_Connected(unit)) orvl::Close_Unit(unit);
    std::filesystem::remove(path);
  }
  std::vector<std::string> Lines() {
    orvl::Close_Unit(unit);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  static inline int counter = 0;
  std::filesystem::path path;
  int unit = -1;
};

cf Mat(const Irreps_Table_Type& t, int i, int j, int l, int n) {
  return std::polar(t.Mat_Mod(i, j, l, n), t.Mat_Phase(i, j, l, n) * 2.0f * float(M_PI));
}
cf Chi(const Irreps_Table_Type& t, int l, int n) {
  return std::polar(t.Chi_Mod(l, n), t.Chi_Phase(l, n) * 2.0f * float(M_PI));
}

Rot9 Rotation(const Irreps_Table_Type& t, int n) {
  Rot9 r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r[(i - 1) * 3 + j - 1] = t.Op_Rot(i, j, n);
  return r;
}

/// Sum of squared dimensions, orthogonal characters, and D(a)D(b) = D(c) exp(2 pi i k.(t_ab - t_c)).
void Check_Irreps_Algebra(const Irreps_Table_Type& t, const std::array<float, 3>& k, const std::string& what) {
  int sum = 0;
  for (int l = 1; l <= t.Nirreps; ++l) sum += t.Dim_Ir(l) * t.Dim_Ir(l);
  EXPECT_EQ(sum, t.Nops) << what;
  for (int l = 1; l <= t.Nirreps; ++l)
    for (int m = 1; m <= t.Nirreps; ++m) {
      cf s = 0.0f;
      for (int n = 1; n <= t.Nops; ++n) s += Chi(t, l, n) * std::conj(Chi(t, m, n));
      EXPECT_LT(std::abs(s - cf(l == m ? float(t.Nops) : 0.0f)), 1e-2f) << what << " " << l << " " << m;
    }
  for (int a = 1; a <= t.Nops; ++a)
    for (int b = 1; b <= t.Nops; ++b) {
      std::array<int, 9> r{};
      std::array<double, 3> tr{};
      for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j)
          for (int q = 1; q <= 3; ++q) r[(i - 1) * 3 + j - 1] += t.Op_Rot(i, q, a) * t.Op_Rot(q, j, b);
        tr[i - 1] = t.Op_Trans(i, a);
        for (int q = 1; q <= 3; ++q) tr[i - 1] += t.Op_Rot(i, q, a) * t.Op_Trans(q, b);
      }
      int c = 0;
      for (int e = 1; e <= t.Nops; ++e)
        if (Rotation(t, e) == r) c = e;
      ASSERT_GT(c, 0) << what;
      double x = 0;
      for (int i = 0; i < 3; ++i) x += k[i] * (tr[i] - t.Op_Trans(i + 1, c));
      const cf ph = std::polar(1.0f, float(2.0 * M_PI * x));
      for (int l = 1; l <= t.Nirreps; ++l) {
        const int d = t.Dim_Ir(l);
        for (int i = 1; i <= d; ++i)
          for (int j = 1; j <= d; ++j) {
            cf ab = 0.0f;
            for (int q = 1; q <= d; ++q) ab += Mat(t, i, q, l, a) * Mat(t, q, j, l, b);
            ASSERT_LT(std::abs(ab - Mat(t, i, j, l, c) * ph), 2e-3f) << what << " irrep " << l << " " << a << "x" << b;
          }
      }
    }
}

/// Runs the driver on the group of a standard symbol at k into `table`; the sorted rotations of Gk.
std::vector<Rot9> Run_Driver(const std::string& symbol, const std::array<float, 3>& k, Irreps_Table_Type& table) {
  Listing lst;
  orvl::Space_Group_Type spg;
  Little_Group_Driver(lst.unit, k, " X", symbol, false, symbol, spg, table);
  std::vector<Rot9> rots;
  for (int n = 1; n <= table.Nops; ++n) rots.push_back(Rotation(table, n));
  std::sort(rots.begin(), rots.end());
  return rots;
}

/// The name of a case of a table of groups: its symbol and index, letters and digits only.
template <class Info>
std::string Case_Name(const Info& info) {
  std::string n;
  for (char c : info.param.symbol + "_" + std::to_string(info.index))
    n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

class Cogroup_Cases : public ::testing::TestWithParam<Cogroup_Case> {};

TEST_P(Cogroup_Cases, LittleCoGroupMatchesCctbxAndIrrepsHoldTheirAlgebra) {
  const Cogroup_Case& tc = GetParam();
  Irreps_Table_Type table;
  EXPECT_EQ(Run_Driver(tc.symbol, tc.k, table), tc.rotations) << tc.symbol;
  EXPECT_EQ(Rotation(table, 1), (Rot9{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  for (int n = 1; n <= table.Nops; ++n) {
    EXPECT_GE(table.Op_Phase(n), 0.0f);
    EXPECT_LT(table.Op_Phase(n), 1.0f);
  }
  Check_Irreps_Algebra(table, tc.k, tc.symbol);
}

INSTANTIATE_TEST_SUITE_P(Groups, Cogroup_Cases, ::testing::ValuesIn(Cogroups),
                         [](const auto& info) { return Case_Name(info); });

struct Irreps_Case {
  std::string symbol;
  std::array<float, 3> k;
  std::vector<Rot9> rotations;
  std::vector<int> dimensions;  // sorted
};

// Output of tools/tessivar/allowed_irreps.py: the point P of every body-centred cubic group
// (I a -3 d with k written four ways) and R of P 43 3 2 and P 41 3 2, with the dimensions
// of the irreps allowed there, found from the central extension of the little co-group by
// the phases k.t.
const std::vector<Irreps_Case> Allowed_Irreps = {
    {"I 2 3", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}, {1, 1, 1, 3}},
    {"I 21 3", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 2}},
    {"I m -3", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}, {1, 1, 1, 3}},
    {"I a -3", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 2}},
    {"I 4 3 2", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}, {1, 1, 1, 3}},
    {"I 41 3 2", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 2}},
    {"I -4 3 m", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,-1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,1,0,0}, {0,0,-1,0,1,0,-1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,-1,0,0}, {0,0,1,0,1,0,1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,1}}, {1, 1, 2, 3, 3}},
    {"I -4 3 d", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,-1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,1,0,0}, {0,0,-1,0,1,0,-1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,-1,0,0}, {0,0,1,0,1,0,1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 4}},
    {"I m -3 m", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,-1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,1,0,0}, {0,0,-1,0,1,0,-1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,-1,0,0}, {0,0,1,0,1,0,1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,1}}, {1, 1, 2, 3, 3}},
    {"I a -3 d", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,-1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,1,0,0}, {0,0,-1,0,1,0,-1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,-1,0,0}, {0,0,1,0,1,0,1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 4}},
    {"I a -3 d", {-0.5000000f, -0.5000000f, -0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,-1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,1,0,0}, {0,0,-1,0,1,0,-1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,-1,0,0}, {0,0,1,0,1,0,1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 4}},
    {"I a -3 d", {0.5000000f, -0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,-1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,1,0,0}, {0,0,-1,0,1,0,-1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,-1,0,0}, {0,0,1,0,1,0,1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 4}},
    {"I a -3 d", {1.500000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,1,0}, {-1,0,0,0,0,1,0,-1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,-1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,1,0,0}, {0,0,-1,0,1,0,-1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,-1,0,0}, {0,0,1,0,1,0,1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,-1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,-1,0}, {1,0,0,0,0,1,0,1,0}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 4}},
    {"P 43 3 2", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,-1,0}, {-1,0,0,0,0,1,0,1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,-1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,-1,0,0}, {0,0,-1,0,1,0,1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,1,0,0}, {0,0,1,0,1,0,-1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,-1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,1,0}, {1,0,0,0,0,1,0,-1,0}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 4}},
    {"P 41 3 2", {0.5000000f, 0.5000000f, 0.5000000f}, {{-1,0,0,0,-1,0,0,0,1}, {-1,0,0,0,0,-1,0,-1,0}, {-1,0,0,0,0,1,0,1,0}, {-1,0,0,0,1,0,0,0,-1}, {0,-1,0,-1,0,0,0,0,-1}, {0,-1,0,0,0,-1,1,0,0}, {0,-1,0,0,0,1,-1,0,0}, {0,-1,0,1,0,0,0,0,1}, {0,0,-1,-1,0,0,0,1,0}, {0,0,-1,0,-1,0,-1,0,0}, {0,0,-1,0,1,0,1,0,0}, {0,0,-1,1,0,0,0,-1,0}, {0,0,1,-1,0,0,0,-1,0}, {0,0,1,0,-1,0,1,0,0}, {0,0,1,0,1,0,-1,0,0}, {0,0,1,1,0,0,0,1,0}, {0,1,0,-1,0,0,0,0,1}, {0,1,0,0,0,-1,-1,0,0}, {0,1,0,0,0,1,1,0,0}, {0,1,0,1,0,0,0,0,-1}, {1,0,0,0,-1,0,0,0,-1}, {1,0,0,0,0,-1,0,1,0}, {1,0,0,0,0,1,0,-1,0}, {1,0,0,0,1,0,0,0,1}}, {2, 2, 4}},
};

class Allowed_Irreps_Cases : public ::testing::TestWithParam<Irreps_Case> {};

TEST_P(Allowed_Irreps_Cases, IrrepsHaveTheDimensionsOfTheCentralExtension) {
  const Irreps_Case& tc = GetParam();
  Irreps_Table_Type table;
  EXPECT_EQ(Run_Driver(tc.symbol, tc.k, table), tc.rotations) << tc.symbol;
  std::vector<int> dims;
  for (int l = 1; l <= table.Nirreps; ++l) dims.push_back(table.Dim_Ir(l));
  std::sort(dims.begin(), dims.end());
  EXPECT_EQ(dims, tc.dimensions) << tc.symbol;
  Check_Irreps_Algebra(table, tc.k, tc.symbol);
}

INSTANTIATE_TEST_SUITE_P(Groups, Allowed_Irreps_Cases, ::testing::ValuesIn(Allowed_Irreps),
                         [](const auto& info) { return Case_Name(info); });

/// The class of a rotation of 4/mmm (a, b, c tetragonal) by trace, determinant and form.
int D4h_Class(const Rot9& r) {
  const int tr = r[0] + r[4] + r[8];
  const int det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                  r[2] * (r[3] * r[7] - r[4] * r[6]);
  const bool diagonal = r[1] == 0 && r[2] == 0 && r[3] == 0 && r[5] == 0 && r[6] == 0 && r[7] == 0;
  const int proper_tr = det * tr;  // trace of the proper part
  int c = 0;
  if (proper_tr == 3) c = 0;                                    // E
  else if (proper_tr == 1) c = 1;                               // C4
  else if (diagonal && r[8] * det == 1) c = 2;                  // C2 (z)
  else if (diagonal) c = 3;                                     // C2' (x, y)
  else c = 4;                                                   // C2'' (diagonals)
  return det > 0 ? c : c + 5;
}

TEST(LittleGroupDriver, CharactersAtGammaAreThePointGroupTables) {
  // D4h, classes E 2C4 C2 2C2' 2C2'' i 2S4 sh 2sv 2sd.
  const std::vector<std::array<int, 10>> d4h = {
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},   {1, 1, 1, -1, -1, 1, 1, 1, -1, -1},
      {1, -1, 1, 1, -1, 1, -1, 1, 1, -1}, {1, -1, 1, -1, 1, 1, -1, 1, -1, 1},
      {2, 0, -2, 0, 0, 2, 0, -2, 0, 0},  {1, 1, 1, 1, 1, -1, -1, -1, -1, -1},
      {1, 1, 1, -1, -1, -1, -1, -1, 1, 1}, {1, -1, 1, 1, -1, -1, 1, -1, -1, 1},
      {1, -1, 1, -1, 1, -1, 1, -1, 1, -1}, {2, 0, -2, 0, 0, -2, 0, 2, 0, 0}};
  // mmm, each rotation its own class: the rows are all sign patterns of the three mirrors.
  for (const std::string symbol : {"P 4/m m m", "P m m m"}) {
    Listing lst;
    orvl::Space_Group_Type spg;
    Irreps_Table_Type t;
    Little_Group_Driver(lst.unit, {0, 0, 0}, "GM", symbol, false, symbol, spg, t);
    std::vector<std::vector<int>> rows;
    for (int l = 1; l <= t.Nirreps; ++l) {
      std::map<Rot9, int> chi;
      for (int n = 1; n <= t.Nops; ++n) {
        const cf z = Chi(t, l, n);
        EXPECT_LT(std::abs(z.imag()), 1e-4f);
        chi[Rotation(t, n)] = static_cast<int>(std::lround(z.real()));
      }
      std::vector<int> row;
      if (symbol == "P 4/m m m") {
        row.assign(10, 99);
        for (const auto& [r, v] : chi) {
          int& slot = row[static_cast<std::size_t>(D4h_Class(r))];
          EXPECT_TRUE(slot == 99 || slot == v) << "class function";
          slot = v;
        }
      } else {
        for (const auto& [r, v] : chi) row.push_back(v);
      }
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::vector<int>> expected;
    if (symbol == "P 4/m m m") {
      for (const auto& r : d4h) expected.emplace_back(r.begin(), r.end());
    } else {
      // Rotations sorted as std::map orders them: -1, 2z, 2y, m_x, 2x, m_y, m_z, 1 (by rows).
      std::map<Rot9, int> order;
      for (int n = 1; n <= t.Nops; ++n) order[Rotation(t, n)] = 0;
      for (int sx : {1, -1})
        for (int sy : {1, -1})
          for (int sz : {1, -1}) {
            std::vector<int> row;
            for (const auto& [r, v] : order) {
              // character: product of the signs of the mirrors contained in r (mx = diag(-1,1,1), ...)
              int s = 1;
              if (r[0] == -1) s *= sx;
              if (r[4] == -1) s *= sy;
              if (r[8] == -1) s *= sz;
              row.push_back(s);
            }
            expected.push_back(row);
          }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected) << symbol;
  }
}

std::vector<std::string> Driver_Listing(const std::string& symbol, const std::array<float, 3>& k,
                                        Irreps_Table_Type& t) {
  Listing lst;
  orvl::Space_Group_Type spg;
  Little_Group_Driver(lst.unit, k, "GP", symbol, false, symbol, spg, t);
  return lst.Lines();
}

bool Has_Line(const std::vector<std::string>& lines, const std::string& l) {
  return std::find(lines.begin(), lines.end(), l) != lines.end();
}

TEST(LittleGroupDriver, ListingOfGeneratorsAndElements) {
  Irreps_Table_Type t;
  auto lines = Driver_Listing("P n m a", {0.2f, 0.3f, 0.1f}, t);
  EXPECT_EQ(t.Nops, 1);
  EXPECT_TRUE(Has_Line(lines, " The little group can be generated from the following elements: "));
  EXPECT_TRUE(Has_Line(lines, "  => GENk(1): x,y,z"));
  EXPECT_TRUE(Has_Line(lines, " THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT GP"));
  EXPECT_TRUE(Has_Line(lines, "  Operator of Gk Number( 1): x,y,z"));
  EXPECT_TRUE(Has_Line(lines, " => The lattice symbol is oP"));

  Irreps_Table_Type g;
  lines = Driver_Listing("P n m a", {0, 0, 0}, g);
  EXPECT_EQ(g.Nops, 8);
  EXPECT_TRUE(Has_Line(lines, " The little group can be generated from the following 3 elements:-"));
  EXPECT_TRUE(Has_Line(lines, "  => GENk(3): -x,-y,-z")) << "the inversion is the last generator";
  EXPECT_EQ(g.Op_Label(3), "SYMM_K( 3)");
  EXPECT_TRUE(Has_Line(lines, "  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: P n m a"));
  EXPECT_TRUE(Has_Line(lines, "  The conventional k-vector is"));
  EXPECT_TRUE(Has_Line(lines, "     0.00000     0.00000     0.00000"));
}

TEST(LittleGroupDriver, UnknownGroupIsAnError) {
  Listing lst;
  orvl::Space_Group_Type spg;
  Irreps_Table_Type t;
  try {
    Little_Group_Driver(lst.unit, {0, 0, 0}, "GM", "Q 9 9 9", false, std::nullopt, spg, t);
    FAIL();
  } catch (const Tessivar_Error& e) {
    EXPECT_NE(std::string(e.what()).find(" => Generators of the Space group: Q 9 9 9 not determined!"),
              std::string::npos);
  }
  // Generators: more than 8 texts, or one over 30 characters, are refused.
  std::string nine = "x,y,z";
  for (int i = 0; i < 8; ++i) nine += ";x,y,z";
  EXPECT_THROW(Little_Group_Driver(lst.unit, {0, 0, 0}, "GM", nine, true, std::nullopt, spg, t), Tessivar_Error);
  EXPECT_THROW(Little_Group_Driver(lst.unit, {0, 0, 0}, "GM", "x+1/2 , y+1/2 , z+1/2 , extra text", true,
                                   std::nullopt, spg, t),
               Tessivar_Error);
}

TEST(LittleGroupDriver, GeneratorsGiveTheSameGroupAsTheSymbol) {
  Listing lst;
  orvl::Space_Group_Type spg;
  Irreps_Table_Type t;
  Little_Group_Driver(lst.unit, {0.5f, 0, 0}, "X", "-x+1/2,-y,z+1/2;-x,y+1/2,-z;-x,-y,-z", true,
                      std::nullopt, spg, t);
  EXPECT_EQ(t.Nops, 8);
  EXPECT_EQ(t.Nirreps, 2);
  Check_Irreps_Algebra(t, {0.5f, 0, 0}, "generators");
}

TEST(LittleGroupDriver, TranslationsOffTheGridOf24thsAreReported) {
  Listing lst;
  orvl::Space_Group_Type spg;
  Irreps_Table_Type t;
  EXPECT_EQ(Translation_24(lst.unit, {0.3f, 0.5f, -1.0f / 3.0f}, 1), (std::array<int32_t, 3>{7, 12, -8}));
  const auto lines = lst.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Warning") != std::string::npos; }),
            1);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find(" => Warning: component 1 of the translation of generator 1 (   0.30000) is rounded to   7/24") !=
           std::string::npos;
  }));
  // The group of the identity alone: one coset representative, one irrep.
  Listing one;
  Little_Group_Driver(one.unit, {0.1f, 0.2f, 0.3f}, "GP", "P 1", false, std::string("P 1"), spg, t);
  EXPECT_EQ(t.Nops, 1);
  EXPECT_EQ(t.Nirreps, 1);
}

TEST(EchoReadIrreps, CopiesTheBlockAndStopsAtTheLastLine) {
  Irreps_Table_Type t;
  t.Nops = 2;
  t.Nirreps = 2;
  // Irrep 2 is complex: each of its amplitude lines is followed by a phase line, even
  // when its phases are 0.
  Read_Block_Flags little;
  little.Phase_Line = {false, true};
  std::vector<std::string> lines = {"TITLE x", "little_group 2 -2", "LITTLE_GROUP 2 2 1 -1", "SYMM x,y,z",
                                    "1", "1", "0", "SYMM -x,-y,-z", "1", "-1", "0.5", "KVEC 0 0 0"};
  {
    Listing lst;
    orvl::Space_Group_Type spg;
    Echo_Read_Irreps(lst.unit, {0, 0, 0}, " GM", "P -1", lines, static_cast<int32_t>(lines.size()), little, t, spg);
    auto out = lst.Lines();
    auto it = std::find(out.begin(), out.end(), "LITTLE_GROUP 2 2 1 -1");
    ASSERT_NE(it, out.end());
    EXPECT_EQ(std::vector<std::string>(it, out.end()),
              (std::vector<std::string>{"LITTLE_GROUP 2 2 1 -1", "SYMM x,y,z", "1", "1", "0", "SYMM -x,-y,-z", "1",
                                        "-1", "0.5"}));
    EXPECT_TRUE(Has_Line(out, "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS"));
    EXPECT_TRUE(Has_Line(out, " => The conventional k-vector is: (  0.00000  0.00000  0.00000 )  with label:  GM"));
  }
  // Stored lines that end early: the walk stops at the last one.
  Listing lst;
  orvl::Space_Group_Type spg;
  Read_Block_Flags full = little;
  full.Full_Group_Read = true;
  Echo_Read_Irreps(lst.unit, {0, 0, 0}, "GM", "P -1", lines, 5, full, t, spg);
  auto out = lst.Lines();
  EXPECT_EQ(out.back(), "1");
  EXPECT_TRUE(Has_Line(out, "    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"));
}

}  // namespace
}  // namespace tessivar
