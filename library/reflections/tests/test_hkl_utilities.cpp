// Tests of the reflection utilities: primitives and absences, equivalence and
// multiplicity, the asymmetric unit, the generators (checked for every tabulated
// setting by expanding the generated list with the group's operators), magnetic
// reflections, the reflection conditions (checked against an independent
// structure-factor absence test for every tabulated setting) and the reports.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

using namespace orvl;

namespace {

Space_Group_Type Group(const std::string& symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  EXPECT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
  return g;
}

Space_Group_Type Group_From_Generators(const std::vector<std::string>& gens) {
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, std::span<const std::string>(gens), static_cast<int32_t>(gens.size()), "GEN");
  EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  return g;
}

Cell_Type Cell(float a, float b, float c, float alpha = 90, float beta = 90, float gamma = 90) {
  Cell_Type cell;
  Set_Cell_Metrics({a, b, c}, {alpha, beta, gamma}, cell);
  return cell;
}

/// The group built from a row of the table of 612 settings.
Space_Group_Type Setting(int32_t row) {
  const std::string hm = Trim_Text(Spgr_Info_Row(row).HM_Symbol);
  Space_Group_Type g;
  if (hm.find(':') != std::string::npos)
    Set_SpaceGroup(hm, g, std::nullopt, std::nullopt, "HMS");
  else
    Set_SpaceGroup(hm, g);
  return g;
}

/// A cell whose metric is invariant under the rotations of the group: a generic
/// metric averaged over the point group.
Cell_Type Invariant_Cell(const Space_Group_Type& g) {
  const double g0[3][3] = {{25.0, 1.3, -2.1}, {1.3, 36.0, 0.9}, {-2.1, 0.9, 49.0}};
  double m[3][3] = {};
  const int32_t n = g.Num_Ops;
  for (int32_t k = 0; k < n; ++k) {
    const auto& r = g.Sym_Ops[static_cast<std::size_t>(k)].Rotation;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) m[i][j] += r[p][i] * g0[p][q] * r[q][j] / n;
  }
  const double a = std::sqrt(m[0][0]), b = std::sqrt(m[1][1]), c = std::sqrt(m[2][2]);
  const double deg = 180.0 / 3.141592653589793;
  return Cell(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
              static_cast<float>(std::acos(m[1][2] / (b * c)) * deg), static_cast<float>(std::acos(m[0][2] / (a * c)) * deg),
              static_cast<float>(std::acos(m[0][1] / (a * b)) * deg));
}

/// Independent absence test: the geometric structure factor of two general positions.
bool Absent_By_Structure_Factor(const Hkl_Vector& h, const Space_Group_Type& g) {
  const double positions[2][3] = {{0.1234, 0.3571, 0.6819}, {0.7321, 0.0917, 0.2468}};
  for (const auto& x0 : positions) {
    std::complex<double> f = 0;
    for (int32_t k = 0; k < g.Multiplicity; ++k) {
      const auto& op = g.Sym_Ops[static_cast<std::size_t>(k)];
      double phase = 0;
      for (int i = 0; i < 3; ++i) {
        double xi = op.Translation[i];
        for (int j = 0; j < 3; ++j) xi += op.Rotation[i][j] * x0[j];
        phase += h[i] * xi;
      }
      f += std::polar(1.0, 2 * 3.141592653589793 * phase);
    }
    if (std::abs(f) > 1e-4 * g.Multiplicity) return false;
  }
  return true;
}

/// Whether h belongs to the set of reflections that would violate condition `row`
/// (within the index cube -6..6).
bool Violates(int32_t row, const Hkl_Vector& v) {
  const int32_t h = v[0], k = v[1], l = v[2];
  auto odd = [](int32_t x) { return x % 2 != 0; };
  auto not4 = [](int32_t x) { return x % 4 != 0; };
  switch (row) {
    case 1: return odd(h + k);
    case 2: return odd(k + l);
    case 3: return odd(h + l);
    case 4: return odd(h + k + l);
    case 5: return !((h % 2 == 0 && k % 2 == 0 && l % 2 == 0) || (odd(h) && odd(k) && odd(l)));
    case 6: return (-h + k + l) % 3 != 0;
    case 7: return h == 0 && odd(k);
    case 8: return h == 0 && odd(l);
    case 9: return h == 0 && odd(k + l);
    case 10: return h == 0 && not4(k + l);
    case 11: return k == 0 && odd(h);
    case 12: return k == 0 && odd(l);
    case 13: return k == 0 && odd(h + l);
    case 14: return k == 0 && not4(h + l);
    case 15: return l == 0 && odd(h);
    case 16: return l == 0 && odd(k);
    case 17: return l == 0 && odd(h + k);
    case 18: return l == 0 && not4(h + k);
    case 19: case 30: return k == -h && odd(l);
    case 20: return h == 0 && odd(l);
    case 21: return k == 0 && odd(l);
    case 22: case 25: case 28: return k == h && odd(l);
    case 23: return h == -2 * k && odd(l);
    case 24: return k == -2 * h && odd(l);
    case 26: case 32: return l == k && odd(h);
    case 27: case 36: return l == h && odd(k);
    case 29: return k == h && not4(2 * h + l);
    case 31: return k == -h && not4(2 * h + l);
    case 33: return l == k && not4(2 * k + h);
    case 34: return l == -k && odd(h);
    case 35: return l == -k && not4(2 * k + h);
    case 37: return l == h && not4(2 * h + k);
    case 38: return l == -h && odd(k);
    case 39: return l == -h && not4(-2 * h + k);
    case 40: case 41: return k == 0 && l == 0 && odd(h);
    case 42: case 43: return k == 0 && l == 0 && not4(h);
    case 44: case 45: return h == 0 && l == 0 && odd(k);
    case 46: case 47: return h == 0 && l == 0 && not4(k);
    case 48: case 49: case 52: return h == 0 && k == 0 && odd(l);
    case 50: case 51: return h == 0 && k == 0 && not4(l);
    case 53: case 54: case 55: case 56: return h == 0 && k == 0 && l % 3 != 0;
    case 57: case 58: return h == 0 && k == 0 && l % 6 != 0;
  }
  return false;
}

/// Output of `f` written to a fresh file unit.
template <class F>
std::vector<std::string> Unit_Output(F f) {
  // One file per test and process: the tests of this program may run in parallel.
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string path = testing::TempDir() + "hkl_" + info->name() + "_" + std::to_string(getpid()) + ".txt";
  const int u = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(u, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  f(u);
  Close_Unit(u);
  std::vector<std::string> lines;
  Read_Text_File(path, lines);
  std::remove(path.c_str());
  return lines;
}

std::string Capture_Stdout(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  Flush_Unit(Std_Output_Unit);
  return testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------------------
// Records and primitives
// ---------------------------------------------------------------------------
TEST(HklUtilities, Absences) {
  const Space_Group_Type p63 = Group("P 63");
  EXPECT_TRUE(Is_Hkl_Absent({0, 0, 1}, p63));
  EXPECT_FALSE(Is_Hkl_Absent({0, 0, 2}, p63));
  const Space_Group_Type p31 = Group("P 31");
  EXPECT_TRUE(Is_Hkl_Absent({0, 0, 1}, p31));
  EXPECT_FALSE(Is_Hkl_Absent({0, 0, 3}, p31));
  const Space_Group_Type p1 = Group("P 1");
  for (const Hkl_Vector& h : {Hkl_Vector{1, 0, 0}, Hkl_Vector{0, 0, 1}, Hkl_Vector{3, -2, 7}})
    EXPECT_FALSE(Is_Hkl_Absent(h, p1));
  EXPECT_FALSE(Is_Hkl_Absent({0, 0, 1}, Space_Group_Type{}));  // no operators
  EXPECT_TRUE(Is_HklR_Absent({0.0f, 0.0f, 1.0001f}, p63));
  EXPECT_FALSE(Is_HklR_Absent({0.0f, 0.0f, 2.0001f}, p63));
  EXPECT_FALSE(Is_HklR_Absent({0.0f, 0.001f, 1.0f}, p63));  // not on the axis within 0.0002
}

TEST(HklUtilities, HalfTranslationAndEstimates) {
  const std::vector<Real_Vector_3> t = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  EXPECT_FALSE(Is_Hkl_Half_Translation({1, 0, 0}, t, 1));
  EXPECT_TRUE(Is_Hkl_Half_Translation({1, 0, 0}, t, 2));
  EXPECT_FALSE(Is_Hkl_Half_Translation({1, 1, 0}, t, 2));
  EXPECT_EQ(Estimate_Num_Refl(0.5f, 100.0f), 439);
  EXPECT_EQ(Estimate_Num_Refl(0.5f, 100.0f, std::nullopt, 4), 219);
  EXPECT_EQ(Estimate_Num_Refl(0.5f, 100.0f, std::nullopt, 1), 878);
  EXPECT_EQ(Estimate_Num_Refl(0.5f, 100.0f, std::nullopt, 0), 878);
  EXPECT_EQ(Estimate_Num_Refl(0.5f, 100.0f, 0.25f), static_cast<int32_t>((1.05 - 0.125) * 4 * 3.141592653589793 * 100 / 3));
}

TEST(HklUtilities, ListReset) {
  Hkl_List_Type list;
  Init_Hkl_List(list, 3);
  EXPECT_EQ(list.NRef, 3);
  ASSERT_EQ(list.Ref.size(), 3u);
  list.Ref[1].Fc = 5;
  Init_Hkl_List(list, 3);
  EXPECT_EQ(list.Ref[1].Fc, 0.0f);
  Init_Hkl_List(list);
  EXPECT_EQ(list.NRef, 0);
  EXPECT_TRUE(list.Ref.empty());
  Init_Hkl_List(list, -2);
  EXPECT_EQ(list.NRef, -2);
  EXPECT_TRUE(list.Ref.empty());
}

TEST(HklUtilities, ProductsAndMetrics) {
  const Int_Matrix_3x3 r = {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};  // -y, x-y, z
  EXPECT_EQ(Hkl_Times_Rot({1, 2, 3}, r), (Hkl_Vector{2, -3, 3}));
  const HklR_Vector k = HklR_Times_Mat({0.5f, 1.0f, 0.0f}, r);
  EXPECT_FLOAT_EQ(k[0], 1.0f);
  EXPECT_FLOAT_EQ(k[1], -1.5f);
  EXPECT_TRUE(Hkl_Equal({1, 2, 3}, {1, 2, 3}));
  EXPECT_FALSE(Hkl_Equal({1, 2, 3}, {1, 2, -3}));
  EXPECT_TRUE(Vectors_Equal_Tol({0.5f, 0, 0}, {0.5001f, 0, 0}));
  EXPECT_FALSE(Vectors_Equal_Tol({0.5f, 0, 0}, {0.5003f, 0, 0}));

  const Cell_Type cubic = Cell(4, 4, 4);
  EXPECT_FLOAT_EQ(Hkl_Sinth_Lambda({1, 0, 0}, cubic), 0.125f);
  EXPECT_FLOAT_EQ(HklR_Sinth_Lambda({0.5f, 0.5f, 0}, cubic), 0.5f * std::sqrt(0.5f) / 4);
  const Cell_Type hex = Cell(3, 3, 5, 90, 90, 120);
  // d(100) of a hexagonal cell is a sqrt(3)/2.
  EXPECT_NEAR(Hkl_Sinth_Lambda({1, 0, 0}, hex), 1 / (2 * 3 * std::sqrt(3.0f) / 2), 1e-6f);
  // Unit scattering vectors: the angle between two of them is the angle between the
  // reciprocal vectors.
  const Cell_Type tri = Cell(5, 6, 7, 80, 95, 105);
  auto dot = [](const HklR_Vector& a, const HklR_Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const Hkl_Vector h1{1, 2, -1}, h2{0, 1, 3};
  const HklR_Vector u1 = Hkl_Unit_Cart_Vector(h1, tri), u2 = Hkl_Unit_Cart_Vector(h2, tri);
  EXPECT_NEAR(dot(u1, u1), 1.0f, 1e-6f);
  float g12 = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g12 += h1[i] * tri.GR[i][j] * h2[j];
  EXPECT_NEAR(dot(u1, u2), g12 / (4 * Hkl_Sinth_Lambda(h1, tri) * Hkl_Sinth_Lambda(h2, tri)), 1e-5f);
  const HklR_Vector zero = Hkl_Unit_Cart_Vector({0, 0, 0}, tri);
  EXPECT_EQ(zero, (HklR_Vector{0, 0, 0}));
  const HklR_Vector x = Hkl_Unit_Cart_Vector({1, 0, 0}, cubic);
  EXPECT_NEAR(x[0], 1.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Equivalence and multiplicity
// ---------------------------------------------------------------------------
TEST(HklUtilities, MultiplicityInMonoclinicGroups) {
  const Space_Group_Type p2 = Group("P 1 2 1");
  ASSERT_EQ(p2.Num_Ops, 2);
  EXPECT_EQ(Hkl_Multiplicity({1, 2, 3}, p2, false), 2);
  // Without Friedel's law (1, 0, 1) and its image (-1, 0, -1) are two members of the form;
  // (0, 1, 0) lies on the twofold axis and is its own image.
  EXPECT_EQ(Hkl_Multiplicity({1, 0, 1}, p2, false), 2);
  EXPECT_EQ(Hkl_Multiplicity({0, 1, 0}, p2, false), 1);
  EXPECT_EQ(Hkl_Multiplicity({1, 2, 3}, p2, true), 4);
  EXPECT_EQ(Hkl_Multiplicity({1, 0, 1}, p2, true), 2);
  EXPECT_EQ(Hkl_Multiplicity({0, 1, 0}, p2, true), 2);
  const Space_Group_Type p2m = Group("P 1 2/m 1");
  ASSERT_EQ(p2m.Centric_Code, 2);
  EXPECT_EQ(Hkl_Multiplicity({1, 2, 3}, p2m, false), 4);
  EXPECT_EQ(Hkl_Multiplicity({1, 2, 3}, p2m, true), 4);
  EXPECT_EQ(HklR_Multiplicity({1, 2, 3}, p2, false), 2);

  int32_t n = 0;
  std::vector<Hkl_Vector> list;
  Hkl_Equiv_List({1, 0, 1}, p2, false, n, list);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list[0], (Hkl_Vector{1, 0, 1}));
  EXPECT_EQ(list[1], (Hkl_Vector{-1, 0, -1}));
  Hkl_Equiv_List({1, 2, 3}, p2, true, n, list);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(list[2], (Hkl_Vector{-1, -2, -3}));
  Hkl_Equiv_List({1, 0, 1}, p2, true, n, list);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list[1], (Hkl_Vector{-1, 0, -1}));
  std::vector<HklR_Vector> rlist;
  HklR_Equiv_List({0.5f, 0.0f, 0.5f}, p2, false, n, rlist);
  EXPECT_EQ(n, 2);
}

TEST(HklUtilities, MultiplicityWithoutFriedelsLawIsTheWholeOrbit) {
  // (1, 0, 0) in P 2 2 2: the twofold along z makes its Friedel mate, so the form is
  // {(1, 0, 0), (-1, 0, 0)} with or without Friedel's law.
  const Space_Group_Type p222 = Group("P 2 2 2");
  ASSERT_EQ(p222.Centric_Code, 1);
  EXPECT_EQ(Hkl_Multiplicity({1, 0, 0}, p222, false), 2);
  EXPECT_EQ(Hkl_Multiplicity({1, 0, 0}, p222, true), 2);
  EXPECT_EQ(HklR_Multiplicity({1.0f, 0.0f, 0.0f}, p222, false), 2);
  EXPECT_EQ(Hkl_Multiplicity({1, 2, 3}, p222, false), 4);
  EXPECT_EQ(Hkl_Multiplicity({1, 2, 3}, p222, true), 8);
  int32_t n = 0;
  std::vector<Hkl_Vector> list;
  Hkl_Equiv_List({1, 0, 0}, p222, false, n, list);
  EXPECT_EQ(n, 2);
  // The generator without Friedel's law lists the pair once, with the whole form.
  const Cell_Type cell = Cell(4.0f, 5.0f, 6.0f);
  std::vector<Hkl_Refl_Short_Type> r(100);
  Gen_Hkl_Arrays(cell, p222, false, 0.0f, 0.13f, "s", n, r);
  int32_t members = 0;
  for (int32_t i = 0; i < n; ++i)
    if (r[static_cast<std::size_t>(i)].H[1] == 0 && r[static_cast<std::size_t>(i)].H[2] == 0) {
      ++members;
      EXPECT_EQ(r[static_cast<std::size_t>(i)].Mult, 2);
    }
  EXPECT_EQ(members, 1);
}

TEST(HklUtilities, MultiplicitiesOfEverySettingAgreeWithCctbx) {
  // cctbx's miller.set(...).multiplicities() of the probes h, k, l in -2..2 (first non-zero
  // index positive) with anomalous_flag True and False (tools/reflection_reference).
  std::vector<Hkl_Vector> probes;
  for (int32_t h = -2; h <= 2; ++h)
    for (int32_t k = -2; k <= 2; ++k)
      for (int32_t l = -2; l <= 2; ++l) {
        const int32_t first = h != 0 ? h : k != 0 ? k : l;
        if (first > 0) probes.push_back({h, k, l});
      }
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/multiplicities_reference.txt");
  ASSERT_TRUE(in.good());
  Set_Spgr_Info_Table();
  std::string line;
  int32_t rows = 0, wrong = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    int32_t row = 0;
    std::string anomalous, friedel;
    w >> row >> anomalous >> friedel;
    ASSERT_EQ(anomalous.size(), probes.size()) << row;
    ASSERT_EQ(friedel.size(), probes.size()) << row;
    const Space_Group_Type g = Setting(row);
    ASSERT_FALSE(Symmetry_Error()) << row;
    ++rows;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const Hkl_Vector& h = probes[i];
      const Hkl_Vector mate{-h[0], -h[1], -h[2]};
      const int32_t without = anomalous[i] - '0', with = friedel[i] - '0';
      const bool ok = Hkl_Multiplicity(h, g, false) == without && Hkl_Multiplicity(mate, g, false) == without &&
                      Hkl_Multiplicity(h, g, true) == with &&
                      HklR_Multiplicity({static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])},
                                        g, false) == without;
      if (!ok && ++wrong <= 10)
        ADD_FAILURE() << "row " << row << " " << Trim_Text(Spgr_Info_Row(row).HM_Symbol) << " h " << h[0] << " "
                      << h[1] << " " << h[2] << ": " << Hkl_Multiplicity(h, g, false) << "/"
                      << Hkl_Multiplicity(h, g, true) << ", cctbx " << without << "/" << with;
    }
  }
  EXPECT_EQ(rows, Spgr_Info_Count);
  EXPECT_EQ(wrong, 0);
}

TEST(HklUtilities, EquivalentListClearsOnlyItsOwnEntries) {
  // The first 2 n_r entries are cleared and filled; the caller's entries beyond them stay.
  const Space_Group_Type p2 = Group("P 1 2 1");
  std::vector<Hkl_Vector> list(6, Hkl_Vector{9, 9, 9});
  int32_t n = 0;
  Hkl_Equiv_List({1, 0, 1}, p2, true, n, list);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0], (Hkl_Vector{1, 0, 1}));
  EXPECT_EQ(list[1], (Hkl_Vector{-1, 0, -1}));
  EXPECT_EQ(list[2], (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(list[3], (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(list[4], (Hkl_Vector{9, 9, 9}));
  EXPECT_EQ(list[5], (Hkl_Vector{9, 9, 9}));
  std::vector<Hkl_Vector> empty;
  Hkl_Equiv_List({1, 2, 3}, p2, false, n, empty);  // too short: grown to 2 n_r
  EXPECT_EQ(n, 2);
  EXPECT_EQ(empty.size(), 4u);
}

TEST(HklUtilities, HugeIndicesGiveDefinedResults) {
  // Products and negations of indices near the 32-bit limits wrap instead of overflowing.
  const Space_Group_Type p6 = Group("P 6");
  const Hkl_Vector big{INT32_MAX, -INT32_MAX, INT32_MIN};
  const Int_Matrix_3x3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Int_Matrix_3x3 two_fold{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  std::set<Hkl_Vector> images;
  for (std::size_t i = 0; i < p6.Sym_Ops.size(); ++i) {
    const Int_Matrix_3x3& r = p6.Sym_Ops[i].Rotation;
    if (r == identity) {
      EXPECT_EQ(Hkl_Times_Rot(big, r), big);
    }
    if (r == two_fold) {
      EXPECT_EQ(Hkl_Times_Rot(big, r), (Hkl_Vector{-INT32_MAX, INT32_MAX, INT32_MIN}));
    }
    images.insert(Hkl_Times_Rot({3, -2, 5}, r));
  }
  // The images of (h k i l) = (3 -2 -1 5) under the six-fold axis: the cyclic
  // permutations of (h, k, i) and their negatives, l kept.
  EXPECT_EQ(images, (std::set<Hkl_Vector>{{3, -2, 5}, {-2, -1, 5}, {-1, 3, 5}, {-3, 2, 5}, {2, 1, 5}, {1, -3, 5}}));
  EXPECT_EQ(Hkl_Multiplicity({3, -2, 5}, p6, false), 6);
  EXPECT_EQ(Hkl_Multiplicity({3, -2, 5}, p6, true), 12);
  const int32_t m = Hkl_Multiplicity(big, p6, true);
  EXPECT_GE(m, 1);
  EXPECT_LE(m, 12);
  // l is kept by every operator, and -l of the most negative index wraps to itself.
  EXPECT_EQ(Hkl_To_Asu(big, p6)[2], INT32_MIN);
  // An operator count near the 32-bit limit in a group centric at the origin uses the
  // operators the list holds (2 n_r would overflow).
  Space_Group_Type p2m = Group("P 1 2/m 1");
  ASSERT_EQ(p2m.Centric_Code, 2);
  p2m.Num_Ops = INT32_MAX;
  EXPECT_TRUE(Hkl_Equiv({1, 2, 3}, {-1, -2, -3}, p2m));
  EXPECT_FALSE(Hkl_Equiv({1, 2, 3}, {2, 1, 3}, p2m));
}

TEST(HklUtilities, MultiplicityOfRecordsWithManyOperators) {
  // A record with more reduced operators than any crystallographic group: the shears
  // (h, k, l) -> (h, k + i h, l), i = 0..59, give (1, 0, 0) sixty distinct images.
  Space_Group_Type g;
  for (int32_t i = 0; i < 60; ++i) {
    Sym_Op_Type op;
    op.Rotation = {{{1, i, 0}, {0, 1, 0}, {0, 0, 1}}};
    g.Sym_Ops.push_back(op);
  }
  g.Num_Ops = 60;
  g.Multiplicity = 60;
  g.Centric_Code = 1;
  EXPECT_EQ(Hkl_Multiplicity({1, 0, 0}, g, false), 60);
  EXPECT_EQ(Hkl_Multiplicity({1, 0, 0}, g, true), 120);
  EXPECT_EQ(Hkl_Multiplicity({0, 1, 0}, g, false), 1);
  EXPECT_EQ(HklR_Multiplicity({1.0f, 0.0f, 0.0f}, g, false), 60);
  int32_t n = 0;
  std::vector<Hkl_Vector> list;
  Hkl_Equiv_List({1, 0, 0}, g, true, n, list);
  ASSERT_EQ(n, 120);
  ASSERT_EQ(list.size(), 120u);
  for (int32_t i = 0; i < 60; ++i) {
    EXPECT_EQ(list[static_cast<std::size_t>(i)], (Hkl_Vector{1, i, 0})) << i;
    EXPECT_EQ(list[static_cast<std::size_t>(60 + i)], (Hkl_Vector{-1, -i, 0})) << i;
  }
}

TEST(HklUtilities, EquivalenceAndCentring) {
  const Space_Group_Type p2 = Group("P 1 2 1");
  EXPECT_TRUE(Hkl_Equiv({1, 2, 3}, {-1, 2, -3}, p2));
  EXPECT_FALSE(Hkl_Equiv({1, 2, 3}, {-1, -2, -3}, p2));
  EXPECT_TRUE(Hkl_Equiv({1, 2, 3}, {-1, -2, -3}, p2, true));
  // An inversion centre away from the origin (centrosymmetry code 0) makes Friedel
  // mates equivalent as one at the origin does.
  const Space_Group_Type off = Group_From_Generators({"-x+1/2,-y,-z"});
  ASSERT_EQ(off.Centric_Code, 0);
  EXPECT_TRUE(Hkl_Equiv({1, 2, 3}, {-1, -2, -3}, off));
  EXPECT_TRUE(Hkl_Equiv({1, 2, 3}, {-1, -2, -3}, off, true));
  EXPECT_EQ(Hkl_Multiplicity({1, 2, 3}, off, false), 2);
  int32_t n = 0;
  std::vector<Hkl_Vector> list;
  Hkl_Equiv_List({1, 2, 3}, off, false, n, list);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list[1], (Hkl_Vector{-1, -2, -3}));
  const Space_Group_Type p1 = Group("P 1");
  EXPECT_TRUE(HklR_Equiv({0.5f, 0, 0}, {0.5001f, 0, 0}, p1));
  EXPECT_FALSE(HklR_Equiv({0.5f, 0, 0}, {0.5003f, 0, 0}, p1));
  EXPECT_FALSE(Hkl_Equiv({1, 0, 0}, {1, 0, 0}, Space_Group_Type{}));
}

TEST(HklUtilities, PhasesOfEquivalents) {
  Sym_Op_Type op;
  op.Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  op.Translation = {0.5f, 0, 0};
  Hkl_Vector k{};
  float phi = 0;
  Hkl_Equiv_Phase({1, 0, 0}, 10.0f, op, k, phi);
  EXPECT_EQ(k, (Hkl_Vector{1, 0, 0}));
  EXPECT_NEAR(phi, 190.0f, 1e-4f);
  op.Translation = {0.75f, 0, 0};
  Hkl_Equiv_Phase({1, 0, 0}, 350.0f, op, k, phi);
  EXPECT_NEAR(phi, 80.0f, 1e-4f);
  HklR_Vector kr{};
  HklR_Equiv_Phase({1.0f, 0, 0}, 350.0f, op, kr, phi);
  EXPECT_NEAR(phi, 80.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Asymmetric unit
// ---------------------------------------------------------------------------
TEST(HklUtilities, AsymmetricUnitCases) {
  const Space_Group_Type p2m = Group("P 1 2/m 1");
  EXPECT_EQ(Hkl_In_Asu({1, 0, -1}, p2m), (Hkl_Vector{-1, 0, 1}));
  EXPECT_EQ(Hkl_In_Asu({-1, 0, 0}, p2m), (Hkl_Vector{1, 0, 0}));
  EXPECT_EQ(Hkl_In_Asu({1, -1, 1}, p2m), (Hkl_Vector{0, 0, 0}));
  const Space_Group_Type pm3m = Group("P m -3 m");
  EXPECT_EQ(Hkl_In_Asu({1, 2, 3}, pm3m), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Hkl_To_Asu({1, 2, 3}, pm3m), (Hkl_Vector{3, 2, 1}));
  EXPECT_EQ(Hkl_To_Asu({-2, 0, 0}, pm3m), (Hkl_Vector{2, 0, 0}));
  const Space_Group_Type p3m1 = Group("P -3 m 1");
  ASSERT_EQ(p3m1.Number, 164);
  // One member of each orbit, as cctbx's region h >= k >= 0 and (h > k or l >= 0):
  // (2 2 1) and (2 2 -1) are one orbit, (1 1 1) and (1 1 -1) another, (2 1 -3) and
  // (1 2 3) a third; (2 0 1) and (2 0 -1) are two.
  EXPECT_EQ(Hkl_In_Asu({2, 2, 1}, p3m1), (Hkl_Vector{2, 2, 1}));
  EXPECT_EQ(Hkl_In_Asu({2, 2, -1}, p3m1), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Hkl_In_Asu({1, 2, 1}, p3m1), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Hkl_In_Asu({1, 1, 1}, p3m1), (Hkl_Vector{1, 1, 1}));
  EXPECT_EQ(Hkl_In_Asu({1, 1, -1}, p3m1), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Hkl_In_Asu({2, 1, -3}, p3m1), (Hkl_Vector{2, 1, -3}));
  EXPECT_EQ(Hkl_In_Asu({1, 2, 3}, p3m1), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Hkl_In_Asu({2, 0, 1}, p3m1), (Hkl_Vector{2, 0, 1}));
  EXPECT_EQ(Hkl_In_Asu({2, 0, -1}, p3m1), (Hkl_Vector{2, 0, -1}));
  EXPECT_EQ(Hkl_To_Asu({1, 1, -1}, p3m1), (Hkl_Vector{1, 1, 1}));
  EXPECT_EQ(Hkl_To_Asu({1, 1, 1}, p3m1), (Hkl_Vector{1, 1, 1}));
  EXPECT_EQ(Hkl_To_Asu({1, 2, 3}, p3m1), (Hkl_Vector{2, 1, -3}));
  const Space_Group_Type p31m = Group("P -3 1 m");
  ASSERT_EQ(p31m.Number, 162);
  EXPECT_EQ(Hkl_In_Asu({2, 1, -1}, p31m), (Hkl_Vector{2, 1, -1}));
  EXPECT_EQ(Hkl_In_Asu({2, 0, 1}, p31m), (Hkl_Vector{2, 0, 1}));
  EXPECT_EQ(Hkl_In_Asu({1, 2, 1}, p31m), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Hkl_In_Asu({2, 0, -1}, p31m), (Hkl_Vector{0, 0, 0}));
  const Space_Group_Type p1 = Group("P 1");
  EXPECT_EQ(Hkl_In_Asu({1, 2, -3}, p1), (Hkl_Vector{-1, -2, 3}));
  EXPECT_EQ(Hkl_In_Asu({-1, 2, 0}, p1), (Hkl_Vector{1, -2, 0}));
  EXPECT_EQ(Hkl_In_Asu({0, 0, 0}, p1), (Hkl_Vector{0, 0, 0}));
}

TEST(HklUtilities, AsymmetricUnitOfUntabulatedGroups) {
  Space_Group_Type g = Group("P 4/m m m");
  g.Number = 0;
  g.Laue_Class = "4/mmm";
  EXPECT_EQ(Hkl_In_Asu({2, 1, 3}, g), (Hkl_Vector{2, 1, 3}));
  EXPECT_EQ(Hkl_In_Asu({1, 2, 3}, g), (Hkl_Vector{0, 0, 0}));
  g.Laue_Class = "xyz";
  EXPECT_EQ(Hkl_In_Asu({2, 1, 3}, g), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Hkl_To_Asu({2, 1, 3}, g), Hkl_Times_Rot({2, 1, 3}, g.Sym_Ops[Slot(g.Num_Ops)].Rotation));
  // A trigonal group without standard number whose Laue class is -31m.
  Space_Group_Type t = Group("P -3 1 m");
  t.Number = 0;
  EXPECT_EQ(t.Laue_Class, "-31m");
  EXPECT_EQ(Hkl_In_Asu({2, 1, -1}, t), (Hkl_Vector{2, 1, -1}));
  t.Laue_Class = "-3m";
  EXPECT_EQ(Hkl_In_Asu({2, 0, -1}, t), (Hkl_Vector{2, 0, -1}));  // the -3m test, never -31m
  t.Laue_Class = "-3m1";
  EXPECT_EQ(Hkl_In_Asu({2, 0, -1}, t), (Hkl_Vector{2, 0, -1}));
}

TEST(HklUtilities, AsymmetricUnitClassTests) {
  EXPECT_EQ(Asu_Hkl_Triclinic({0, -1, 0}), (Hkl_Vector{0, 1, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, -1, 1}), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, -1, 1}, " "), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, -1, 1}, "C"), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({-1, 1, 1}, "c"), (Hkl_Vector{-1, 1, 1}));
  EXPECT_EQ(Asu_Hkl_Orthorhombic({-1, -2, -3}), (Hkl_Vector{1, 2, 3}));
  EXPECT_EQ(Asu_Hkl_Tetragonal({2, 1, 0}, "  4/MMM"), (Hkl_Vector{2, 1, 0}));
  EXPECT_EQ(Asu_Hkl_Tetragonal({2, 1, 0}, ""), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Tetragonal({0, 1, 0}, "4/m"), (Hkl_Vector{0, 1, 0}));
  EXPECT_EQ(Asu_Hkl_Trigonal({1, 0, 0}, "-3"), (Hkl_Vector{1, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Trigonal({1, 0, 0}, "-3 R"), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Hexagonal({2, 1, 1}, "6/mmm"), (Hkl_Vector{2, 1, 1}));
  EXPECT_EQ(Asu_Hkl_Cubic({1, 2, 1}, "m-3"), (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Cubic({2, 1, 1}, "m-3"), (Hkl_Vector{2, 1, 1}));
  EXPECT_EQ(Asu_Hkl_Cubic({2, 1, 1}, "m-3m"), (Hkl_Vector{2, 1, 1}));
  EXPECT_EQ(Friedel_Sign({0, -1, 2}, {1, 2, 3}), (Hkl_Vector{0, 1, -2}));
  // Index numbers outside 1..3 name no index and are passed over.
  EXPECT_EQ(Friedel_Sign({-1, 2, 3}, {0, 4, 2}), (Hkl_Vector{-1, 2, 3}));
  EXPECT_EQ(Friedel_Sign({1, -2, 3}, {-7, 1000000, 2}), (Hkl_Vector{-1, 2, -3}));
  EXPECT_EQ(Friedel_Sign({1, -2, 3}, {0, 0, 0}), (Hkl_Vector{1, -2, 3}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({-1, 1, 1}, ""), Asu_Hkl_Monoclinic({-1, 1, 1}, "b"));
  // The class text is compared blank-padded: trailing blanks are ignored, other
  // trailing characters are not.
  using Test = Hkl_Vector (*)(const Hkl_Vector&, std::string_view);
  const struct {
    Test test;
    const char* laue;
    Hkl_Vector h;
    bool accepted;
  } padded[] = {{Asu_Hkl_Tetragonal, " 4/mmm   ", {2, 1, 0}, true}, {Asu_Hkl_Tetragonal, "4/mmmx", {2, 1, 0}, false},
                {Asu_Hkl_Cubic, "m-3mm", {2, 1, 1}, false},         {Asu_Hkl_Trigonal, "-31m ", {2, 0, 1}, true},
                {Asu_Hkl_Trigonal, "-31mm", {2, 0, 1}, false},      {Asu_Hkl_Hexagonal, "6/MMM", {2, 1, 1}, true}};
  for (const auto& c : padded)
    EXPECT_EQ(c.test(c.h, c.laue), (c.accepted ? c.h : Hkl_Vector{0, 0, 0})) << "[" << c.laue << "]";
}

TEST(HklUtilities, EveryReflectionHasARepresentative) {
  // For every tabulated setting, Hkl_To_Asu maps each reflection to an equivalent one
  // (under the operators and Friedel's law) that Hkl_In_Asu accepts.
  Set_Spgr_Info_Table();
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const Space_Group_Type g = Setting(row);
    for (int32_t h = -3; h <= 3; ++h)
      for (int32_t k = -3; k <= 3; ++k)
        for (int32_t l = -3; l <= 3; ++l) {
          const Hkl_Vector v{h, k, l};
          if (v == Hkl_Vector{0, 0, 0}) continue;
          const Hkl_Vector a = Hkl_To_Asu(v, g);
          ASSERT_NE(Hkl_In_Asu(a, g), (Hkl_Vector{0, 0, 0})) << "row " << row << " " << h << k << l;
          ASSERT_TRUE(Hkl_Equiv(v, a, g, true)) << "row " << row << " " << h << k << l;
        }
  }
}

// ---------------------------------------------------------------------------
// Generation of reflection lists
// ---------------------------------------------------------------------------
/// A limit of s between two neighbouring values of s of the box, near `target`, so
/// that rounding cannot split a set of equivalent reflections.
float Safe_Limit(const Cell_Type& cell, float target) {
  std::vector<float> s;
  for (int32_t h = -12; h <= 12; ++h)
    for (int32_t k = -12; k <= 12; ++k)
      for (int32_t l = -12; l <= 12; ++l) {
        const float v = Hkl_Sinth_Lambda({h, k, l}, cell);
        if (v > 0.5f * target && v < 1.5f * target) s.push_back(v);
      }
  std::sort(s.begin(), s.end());
  float best = target, gap = 0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] - s[i - 1] > gap && std::fabs(s[i] - target) < 0.3f * target) {
      gap = s[i] - s[i - 1];
      best = 0.5f * (s[i] + s[i - 1]);
    }
  return best;
}

/// Checks that `covered` counts every non-absent reflection of the shell once and holds
/// nothing else.
void Expect_Covered_Once(const std::map<Hkl_Vector, int>& covered, const Space_Group_Type& g, const Cell_Type& cell,
                         float smin, float smax, const std::string& where) {
  int64_t expected = 0;
  Hkl_Vector mx{};
  for (int i = 0; i < 3; ++i) mx[i] = static_cast<int32_t>(std::lround(2 * cell.Cell_Len[i] * smax + 1));
  for (int32_t h = -mx[0]; h <= mx[0]; ++h)
    for (int32_t k = -mx[1]; k <= mx[1]; ++k)
      for (int32_t l = -mx[2]; l <= mx[2]; ++l) {
        const Hkl_Vector v{h, k, l};
        if (v == Hkl_Vector{0, 0, 0}) continue;
        const float s = Hkl_Sinth_Lambda(v, cell);
        if (s > smax || s < smin || Is_Hkl_Absent(v, g)) continue;
        ++expected;
        const auto it = covered.find(v);
        if (it == covered.end() || it->second != 1) {
          ADD_FAILURE() << where << ": " << h << " " << k << " " << l << " covered "
                        << (it == covered.end() ? 0 : it->second) << " times";
          return;
        }
      }
  EXPECT_EQ(static_cast<int64_t>(covered.size()), expected) << where;
}

/// Checks that the generated reflections, expanded by the operators and Friedel's law,
/// cover every non-absent reflection of the shell exactly once, with the multiplicity
/// of their orbit.
void Expect_Complete(const std::vector<Hkl_Refl_Short_Type>& refl, const Space_Group_Type& g, const Cell_Type& cell,
                     float smin, float smax, const std::string& where) {
  std::map<Hkl_Vector, int> covered;
  for (const auto& r : refl) {
    std::set<Hkl_Vector> orbit;
    for (int32_t k = 0; k < g.Multiplicity; ++k) {
      const Hkl_Vector v = Hkl_Times_Rot(r.H, g.Sym_Ops[static_cast<std::size_t>(k)].Rotation);
      orbit.insert(v);
      orbit.insert({-v[0], -v[1], -v[2]});
    }
    EXPECT_EQ(r.Mult, static_cast<int32_t>(orbit.size())) << where << " " << r.H[0] << r.H[1] << r.H[2];
    for (const auto& v : orbit) ++covered[v];
  }
  Expect_Covered_Once(covered, g, cell, smin, smax, where);
}

/// Calls `check` for every tabulated setting, on a cell whose metric fits the group,
/// with a shell from 0.16 to about `smax` whose limits fall in gaps between values of s;
/// stops at the first setting with a failure.
void For_Each_Setting(float smax, const std::function<void(const Space_Group_Type&, const Cell_Type&, float, float,
                                                           const std::string&)>& check) {
  Set_Spgr_Info_Table();
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const Space_Group_Type g = Setting(row);
    const Cell_Type cell = Invariant_Cell(g);
    const std::string where = "row " + std::to_string(row) + " " + Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    check(g, cell, Safe_Limit(cell, 0.16f), Safe_Limit(cell, smax), where);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(HklUtilities, GeneratedListsCoverEverySetting) {
  std::vector<Hkl_Refl_Short_Type> buffer(20000);
  For_Each_Setting(0.42f, [&](const Space_Group_Type& g, const Cell_Type& cell, float smin, float smax,
                              const std::string& where) {
    int32_t n = 0;
    Gen_Hkl_Arrays_Ext_B(cell, g, true, smax, smin, n, buffer);
    ASSERT_LT(n, static_cast<int32_t>(buffer.size()));
    Expect_Complete(std::vector<Hkl_Refl_Short_Type>(buffer.begin(), buffer.begin() + n), g, cell, smin, smax,
                    where + " (run set-up)");
    bool ok = false;
    Gen_Hkl_Arrays(cell, g, true, smin, smax, "s", n, buffer, false, &ok);
    EXPECT_TRUE(ok);
    std::vector<Hkl_Refl_Short_Type> sorted(buffer.begin(), buffer.begin() + n);
    Expect_Complete(sorted, g, cell, smin, smax, where + " (sorted)");
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_LE(sorted[i - 1].S, sorted[i].S) << where;
  });
}

TEST(HklUtilities, ListsOfGroupsOnRhombohedralAxesOffTheTabulatedOrigin) {
  // R -3 c and R -3 on rhombohedral axes, origin moved: the asymmetric unit of their class
  // keeps one member of every orbit, as for the tabulated settings.
  const Cell_Type cell = Cell(5.2f, 5.2f, 5.2f, 56.3f, 56.3f, 56.3f);
  std::vector<Hkl_Refl_Short_Type> buffer(5000);
  for (const std::string symbol : {"R -3 c:R", "R -3:R", "R 3 2:R"}) {
    Space_Group_Type tabulated;
    Set_SpaceGroup(symbol, tabulated, std::nullopt, std::nullopt, "HMS");
    std::vector<std::string> moved;
    for (const Sym_Op_Type& op : tabulated.Sym_Ops) {
      Sym_Op_Type m = op;
      const Real_Vector_3 shift{1.0f / 6.0f, 0.25f, 1.0f / 12.0f};
      for (int i = 0; i < 3; ++i) {
        float t = op.Translation[i] + shift[i];
        for (int j = 0; j < 3; ++j) t -= static_cast<float>(op.Rotation[i][j]) * shift[j];
        m.Translation[i] = t - std::floor(t);
      }
      std::string text;
      Sym_Op_To_Text(m.Rotation, m.Translation, text);
      moved.push_back(text);
    }
    const Space_Group_Type g = Group_From_Generators(moved);
    ASSERT_NE(Trim_Text(g.Laue_Class).find(" R"), std::string::npos) << symbol << ": " << g.Laue_Class;
    for (const bool run_set_up : {false, true}) {
      int32_t n = 0, n_tabulated = 0;
      std::vector<Hkl_Refl_Short_Type> tab(5000);
      if (run_set_up) {
        Gen_Hkl_Arrays_Ext_B(cell, g, true, 0.0f, 0.45f, n, buffer);
        Gen_Hkl_Arrays_Ext_B(cell, tabulated, true, 0.0f, 0.45f, n_tabulated, tab);
      } else {
        Gen_Hkl_Arrays(cell, g, true, 0.0f, 0.45f, "s", n, buffer);
        Gen_Hkl_Arrays(cell, tabulated, true, 0.0f, 0.45f, "s", n_tabulated, tab);
      }
      ASSERT_GT(n, 10) << symbol;
      // Absences differ with the origin only where the tabulated ones do not: compare the
      // reflections of the moved group with its own orbits.
      Expect_Complete(std::vector<Hkl_Refl_Short_Type>(buffer.begin(), buffer.begin() + n), g, cell, 0.0f, 0.45f,
                      symbol + (run_set_up ? " (run set-up)" : ""));
      EXPECT_EQ(n, n_tabulated) << symbol;
    }
  }
}

TEST(HklUtilities, ListsWithoutFriedelCoverEverySetting) {
  // Without Friedel's law every non-absent reflection of the shell is the image h.R of
  // exactly one generated reflection under the operators that decide equivalence (the
  // reduced ones, with their inverted copies in a centric group): a
  // mate is listed separately unless the group itself makes it equivalent (in P-1
  // (1 2 0) and (-1 -2 0) are one reflection; in P2 (1 2 3) and (-1 -2 -3) are two).
  std::vector<Hkl_Refl_Short_Type> buffer(20000);
  For_Each_Setting(0.36f, [&](const Space_Group_Type& g, const Cell_Type& cell, float smin, float smax,
                              const std::string& where) {
    int32_t n = 0;
    bool ok = false;
    Gen_Hkl_Arrays(cell, g, false, smin, smax, "s", n, buffer, false, &ok);
    ASSERT_TRUE(ok) << where;
    std::map<Hkl_Vector, int> covered;
    for (int32_t i = 0; i < n; ++i) {
      const Hkl_Refl_Short_Type& r = buffer[static_cast<std::size_t>(i)];
      ASSERT_EQ(r.Mult, Hkl_Multiplicity(r.H, g, false)) << where;
      std::set<Hkl_Vector> orbit;
      const int32_t m = g.Num_Ops * (g.Centric_Code != 1 ? 2 : 1);
      for (int32_t k = 0; k < m; ++k) orbit.insert(Hkl_Times_Rot(r.H, g.Sym_Ops[static_cast<std::size_t>(k)].Rotation));
      for (const auto& v : orbit) ++covered[v];
    }
    Expect_Covered_Once(covered, g, cell, smin, smax, where + " (without Friedel)");
  });
}

TEST(HklUtilities, EveryOrbitHasOneMemberInTheAsymmetricUnitOfEverySetting) {
  // Every reflection of a box: its orbit under the Laue group (every rotation of the
  // group and its negative) has exactly one member that Hkl_In_Asu accepts, and every
  // member maps to it.
  Set_Spgr_Info_Table();
  constexpr int32_t r = 4;
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const Space_Group_Type g = Setting(row);
    const std::string where = "row " + std::to_string(row) + " " + Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    std::set<Int_Matrix_3x3> rotations;
    for (const auto& op : g.Sym_Ops) rotations.insert(op.Rotation);
    int32_t failures = 0;
    for (int32_t h = -r; h <= r && failures < 3; ++h)
      for (int32_t k = -r; k <= r; ++k)
        for (int32_t l = -r; l <= r; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          std::set<Hkl_Vector> orbit;
          for (const auto& m : rotations) {
            const Hkl_Vector v = Hkl_Times_Rot({h, k, l}, m);
            orbit.insert(v);
            orbit.insert({-v[0], -v[1], -v[2]});
          }
          int32_t accepted = 0;
          for (const auto& v : orbit) accepted += Hkl_In_Asu(v, g) == v;
          const Hkl_Vector representative = Hkl_To_Asu({h, k, l}, g);
          const bool one = accepted == 1 && orbit.count(representative) == 1 && Hkl_In_Asu(representative, g) == representative;
          bool same = true;
          for (const auto& v : orbit) same = same && Hkl_To_Asu(v, g) == representative;
          if (!one || !same) {
            ++failures;
            ADD_FAILURE() << where << ": (" << h << " " << k << " " << l << ") has " << accepted
                          << " members in the unit" << (same ? "" : ", several representatives");
          }
        }
  }
}

TEST(HklUtilities, FriedelMatesOfAGroupWithItsInversionOffTheOriginAreOneReflection) {
  // Origin choice 1 of P n n n. cctbx's miller.build_set (tools/reflection_reference)
  // lists the same six reflections with or without Friedel's law.
  const Space_Group_Type g = Group("P 2 2 -1n");
  ASSERT_EQ(g.Centric_Code, 0);
  const Cell_Type cell = Cell(7.31f, 8.53f, 9.77f);
  const std::set<std::tuple<Hkl_Vector, int32_t>> cctbx = {{{0, 0, 2}, 2}, {{0, 1, 1}, 4}, {{0, 2, 0}, 2},
                                                           {{1, 0, 1}, 4}, {{1, 1, 0}, 4}, {{1, 1, 1}, 8}};
  for (const bool friedel : {false, true}) {
    std::vector<Hkl_Refl_Short_Type> r(100);
    int32_t n = 0;
    Gen_Hkl_Arrays(cell, g, friedel, 4.0f, 1.0e6f, "r", n, r);
    std::set<std::tuple<Hkl_Vector, int32_t>> listed;
    for (int32_t i = 0; i < n; ++i) listed.insert({r[static_cast<std::size_t>(i)].H, r[static_cast<std::size_t>(i)].Mult});
    EXPECT_EQ(n, 6) << friedel;
    EXPECT_EQ(listed, cctbx) << friedel;
  }
  EXPECT_TRUE(Hkl_Equiv({1, 1, 1}, {-1, -1, -1}, g, false));
}

TEST(HklUtilities, UntabulatedTrigonalGroupsGiveTheTabulatedLists) {
  // P312 and P321 with their origin moved by c/4 have no standard number and the Laue
  // classes "-31m" and "-3m1"; an origin shift changes no reflection, multiplicity or
  // absence, so every generator gives the list of the tabulated group. cctbx's
  // miller.build_set gives 70 and 79 reflections for the tabulated groups.
  struct Case {
    std::vector<std::string> gens;
    const char* laue;
    const char* tabulated;
    int32_t number;
    std::size_t count;
  };
  const std::vector<Case> cases = {{{"-y,x-y,z", "-y,-x,-z+1/2"}, "-31m", "P 3 1 2", 149, 70},
                                   {{"-y,x-y,z", "y,x,-z+1/2"}, "-3m1", "P 3 2 1", 150, 79}};
  const Cell_Type cell = Cell(5, 5, 7, 90, 90, 120);
  // Indices and multiplicities of the list of one generator (the run set-up one when
  // `run_set_up`).
  auto generated = [&](const Space_Group_Type& g, bool friedel, bool run_set_up = false) {
    std::vector<Hkl_Refl_Short_Type> r(5000);
    int32_t n = 0;
    if (run_set_up) {
      Gen_Hkl_Arrays_Ext_B(cell, g, friedel, 0.0f, 0.5f, n, r);
    } else {
      Gen_Hkl_Arrays(cell, g, friedel, 0.0f, 0.5f, "s", n, r, true);
    }
    std::set<std::tuple<Hkl_Vector, int32_t>> out;
    for (int32_t i = 0; i < n; ++i) out.insert({r[static_cast<std::size_t>(i)].H, r[static_cast<std::size_t>(i)].Mult});
    return out;
  };
  for (const auto& c : cases) {
    const Space_Group_Type shifted = Group_From_Generators(c.gens);
    ASSERT_EQ(shifted.Number, 0) << c.laue;
    ASSERT_EQ(Trim_Text(shifted.Laue_Class), c.laue);
    const Space_Group_Type tabulated = Group(c.tabulated);
    ASSERT_EQ(tabulated.Number, c.number);
    EXPECT_EQ(generated(tabulated, true).size(), c.count) << c.laue;
    EXPECT_EQ(generated(shifted, true), generated(tabulated, true)) << c.laue;
    EXPECT_EQ(generated(shifted, false), generated(tabulated, false)) << c.laue;
    EXPECT_EQ(generated(shifted, true, true), generated(tabulated, true, true)) << c.laue;
  }
}

TEST(HklUtilities, TriclinicWithAndWithoutFriedel) {
  const Space_Group_Type p1 = Group("P 1");
  const Cell_Type cell = Cell(5, 6, 7, 80, 95, 105);
  std::vector<Hkl_Refl_Short_Type> r(5000);
  int32_t n = 0;
  Gen_Hkl_Arrays(cell, p1, false, 0.0f, 0.3f, "s", n, r);
  std::set<Hkl_Vector> all;
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(r[static_cast<std::size_t>(i)].Mult, 1);
    all.insert(r[static_cast<std::size_t>(i)].H);
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(n));
  for (const auto& h : all) EXPECT_TRUE(all.count({-h[0], -h[1], -h[2]})) << h[0] << h[1] << h[2];
  int32_t m = 0;
  Gen_Hkl_Arrays(cell, p1, true, 0.0f, 0.3f, "s", m, r);
  EXPECT_EQ(2 * m, n);
  for (int32_t i = 0; i < m; ++i) {
    const auto& h = r[static_cast<std::size_t>(i)].H;
    EXPECT_EQ(r[static_cast<std::size_t>(i)].Mult, 2);
    EXPECT_EQ(Friedel_Sign(h, {3, 1, 2}), h);
  }
}

TEST(HklUtilities, LimitsAndCubicList) {
  const Space_Group_Type pm3m = Group("P m -3 m");
  const Cell_Type cell = Cell(4, 4, 4);
  std::vector<Hkl_Refl_Short_Type> r(100);
  int32_t n = 0;
  Gen_Hkl_Arrays(cell, pm3m, true, 0.0f, 0.26f, "s", n, r);
  ASSERT_EQ(n, 4);
  const Hkl_Vector hs[] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}};
  const int32_t mult[] = {6, 12, 8, 6};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[static_cast<std::size_t>(i)].H, hs[i]);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].Mult, mult[i]);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].Kind, 0);
  }
  EXPECT_FLOAT_EQ(r[0].S, 0.125f);
  EXPECT_FLOAT_EQ(r[3].S, 0.25f);
  EXPECT_EQ(r[4].Mult, 0);  // the rest of the array is reset

  // Limits in either order; d-spacing limits; inclusive limits.
  std::vector<Hkl_Refl_Short_Type> a(500), b(500), d(500);
  int32_t na = 0, nb = 0, nd = 0;
  Gen_Hkl_Arrays(cell, pm3m, true, 0.5f, 0.1f, "s", na, a);
  Gen_Hkl_Arrays(cell, pm3m, true, 0.1f, 0.5f, "S", nb, b);
  ASSERT_EQ(na, nb);
  Gen_Hkl_Arrays(cell, pm3m, true, 1.0f, 10.0f, "r", nd, d);
  int32_t expected = 0;
  Gen_Hkl_Arrays(cell, pm3m, true, 0.05f, 0.5f, "s", expected, b);
  EXPECT_EQ(nd, expected);
  Gen_Hkl_Arrays(cell, pm3m, true, 0.125f, 0.25f, "s", n, r);
  EXPECT_EQ(n, 4);  // both (1 0 0) and (2 0 0) sit on a limit
  Gen_Hkl_Arrays(cell, pm3m, true, 0.0f, 2.0f, "r", n, r);  // a zero d-spacing has no shell
  EXPECT_EQ(n, 0);
}

TEST(HklUtilities, MaximumReached) {
  const Space_Group_Type p1 = Group("P 1");
  const Cell_Type cell = Cell(5, 6, 7);
  std::vector<Hkl_Refl_Short_Type> all(1000);
  int32_t n_all = 0;
  Gen_Hkl_Arrays(cell, p1, true, 0.0f, 0.25f, "s", n_all, all, true);
  ASSERT_GT(n_all, 30);
  std::vector<Hkl_Refl_Short_Type> r(10);
  int32_t n = 0;
  bool ok = true;
  Gen_Hkl_Arrays(cell, p1, true, 0.0f, 0.25f, "s", n, r, false, &ok);
  EXPECT_EQ(n, 10);
  EXPECT_FALSE(ok);
  std::set<Hkl_Vector> first10, got;
  for (int i = 0; i < 10; ++i) {
    first10.insert(all[static_cast<std::size_t>(i)].H);
    got.insert(r[static_cast<std::size_t>(i)].H);
  }
  EXPECT_EQ(got, first10);
  for (int i = 1; i < 10; ++i) EXPECT_LE(r[static_cast<std::size_t>(i - 1)].S, r[static_cast<std::size_t>(i)].S);

  Hkl_List_Type list;
  Gen_Hkl_List(cell, p1, true, 0.0f, 0.25f, "s", 10, list, true, &ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(list.NRef, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.Ref[static_cast<std::size_t>(i)].H, all[static_cast<std::size_t>(i)].H);
  Gen_Hkl_List(cell, p1, true, 0.001f, 0.002f, "s", 10, list, false, &ok);  // nothing in the shell
  EXPECT_TRUE(ok);
  EXPECT_EQ(list.NRef, 0);
  EXPECT_TRUE(list.Ref.empty());
}

TEST(HklUtilities, ExtendedArrayKeepsOtherFields) {
  const Space_Group_Type g = Group("P m -3 m");
  const Cell_Type cell = Cell(4, 4, 4);
  std::vector<Hkl_Refl_Type> r(10);
  for (auto& x : r) {
    x.Fo = 7;
    x.Mult = 99;
  }
  int32_t n = 0;
  Gen_Hkl_Arrays_Ext(cell, g, true, 0.0f, 0.26f, "s", n, r);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(r[1].H, (Hkl_Vector{1, 1, 0}));
  EXPECT_EQ(r[1].Mult, 12);
  EXPECT_EQ(r[1].Fo, 7.0f);
  EXPECT_EQ(r[5].Mult, 99);
  Hkl_List_Type list;
  Gen_Hkl_List(cell, g, true, 0.0f, 0.26f, "s", 100, list);
  ASSERT_EQ(list.NRef, 4);
  EXPECT_EQ(list.Ref[3].H, (Hkl_Vector{2, 0, 0}));
  EXPECT_EQ(list.Ref[3].Fo, 0.0f);
}

TEST(HklUtilities, BoxGenerators) {
  const Space_Group_Type g = Group("P m -3 m");
  const Cell_Type cell = Cell(4, 4, 4);
  Hkl_List_Type list;
  int32_t n = 0;
  Gen_Hkl_List_Box(cell, g, 0.0f, 1.0f, n, list, std::nullopt, Hkl_Limits{{{0, 2}, {0, 2}, {0, 2}}});
  EXPECT_EQ(n, 26);
  ASSERT_EQ(list.NRef, 26);
  std::set<Hkl_Vector> found;
  for (const auto& r : list.Ref) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(r.H[i] >= 0 && r.H[i] <= 2);
    found.insert(r.H);
  }
  EXPECT_TRUE(found.count({1, 0, 0}) && found.count({0, 1, 0}) && found.count({0, 0, 1}));
  EXPECT_EQ(list.Ref[0].H, (Hkl_Vector{0, 0, 1}));  // h outermost, l innermost
  EXPECT_EQ(list.Ref[0].Mult, 6);

  std::vector<Hkl_Refl_Short_Type> r(100);
  Gen_Hkl_Arrays_Box(cell, g, 0.0f, 1.0f, n, r, Hkl_Loop_Order{1, 2, 3}, Hkl_Limits{{{0, 2}, {0, 2}, {0, 2}}});
  EXPECT_EQ(n, 26);
  EXPECT_EQ(r[0].H, (Hkl_Vector{1, 0, 0}));  // l outermost, h innermost
  EXPECT_EQ(r[1].H, (Hkl_Vector{2, 0, 0}));
  Gen_Hkl_Arrays_Box(cell, g, 0.0f, 0.26f, n, r);
  EXPECT_EQ(n, 6 + 12 + 8 + 6);  // the whole sphere, equivalents included
  std::vector<Hkl_Refl_Short_Type> small(5);
  Gen_Hkl_Arrays_Box(cell, g, 0.0f, 0.26f, n, small);
  EXPECT_EQ(n, 5);
  // A box far larger than the sphere gives the sphere's reflections, in the same order,
  // without scanning the whole box.
  std::vector<Hkl_Refl_Short_Type> sphere(100), huge(100);
  int32_t n_sphere = 0, n_huge = 0;
  Gen_Hkl_Arrays_Box(cell, g, 0.0f, 0.26f, n_sphere, sphere);
  Gen_Hkl_Arrays_Box(cell, g, 0.0f, 0.26f, n_huge, huge, std::nullopt,
                     Hkl_Limits{{{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}}});
  ASSERT_EQ(n_huge, n_sphere);
  for (int32_t k = 0; k < n_sphere; ++k) EXPECT_EQ(huge[static_cast<std::size_t>(k)].H, sphere[static_cast<std::size_t>(k)].H);
  Gen_Hkl_List_Box(cell, g, 0.0f, 0.26f, n, list, Hkl_Loop_Order{1, 2, 3},
                   Hkl_Limits{{{-1000000000, 1000000000}, {0, 1000000000}, {0, 1000000000}}});
  EXPECT_EQ(n, 4 + 5 + 2 + 4);  // the members of {100}, {110}, {111}, {200} with k, l >= 0
  const Space_Group_Type i = Group("I m -3 m");
  Gen_Hkl_Arrays_Box(cell, i, 0.0f, 0.26f, n, r, Hkl_Loop_Order{7, 7, 7});  // bad nesting: default
  EXPECT_EQ(n, 12 + 6);
  for (int32_t k = 0; k < n; ++k) EXPECT_EQ((r[static_cast<std::size_t>(k)].H[0] + r[static_cast<std::size_t>(k)].H[1] + r[static_cast<std::size_t>(k)].H[2]) % 2, 0);
}

// ---------------------------------------------------------------------------
// Magnetic reflections
// ---------------------------------------------------------------------------
int32_t Determinant(const Int_Matrix_3x3& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

/// A magnetic group from the operators of a space group; `primed` lists the operator
/// numbers (from 1) that carry time inversion.
Magnetic_Space_Group_Type Magnetic(const Space_Group_Type& g, int32_t kind, const std::set<int32_t>& primed = {}) {
  Magnetic_Space_Group_Type m;
  m.Group_Kind = kind;
  m.N_Reduced_Ops = g.Num_Ops;
  m.Multiplicity = g.Multiplicity;
  m.Sym_Ops = g.Sym_Ops;
  m.N_Lattice_Vectors = g.Num_Lattice;
  m.Lattice_Vectors = g.Centring_Vectors;
  for (int32_t k = 1; k <= g.Multiplicity; ++k) {
    const auto& r = g.Sym_Ops[Slot(k)].Rotation;
    MSym_Op_Type op;
    op.Phase = primed.count(k) ? -1.0f : 1.0f;
    const int32_t f = static_cast<int32_t>(op.Phase) * Determinant(r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) op.Rot[i][j] = f * r[i][j];
    m.MSym_Ops.push_back(op);
  }
  return m;
}

TEST(HklUtilities, MagneticAbsences) {
  const Space_Group_Type p21 = Group("P 1 21 1");
  const Magnetic_Space_Group_Type m = Magnetic(p21, 1);
  EXPECT_TRUE(Is_Hkl_Absent_MagGroup({0, 1, 0}, m));
  EXPECT_FALSE(Is_Mag_Hkl_Absent({0, 1, 0}, m));  // magnetic contribution only
  EXPECT_FALSE(Is_Hkl_Absent_MagGroup({0, 2, 0}, m));
  // Type 2 (grey): always magnetically absent; type 4 without anti-translations too.
  Magnetic_Space_Group_Type grey = m;
  grey.Group_Kind = 2;
  EXPECT_TRUE(Is_Mag_Hkl_Absent({1, 2, 3}, grey));
  Magnetic_Space_Group_Type anti = m;
  anti.Group_Kind = 4;
  EXPECT_TRUE(Is_Mag_Hkl_Absent({1, 2, 3}, anti));
  anti.N_Anti_Lattice_Vectors = 1;
  anti.Anti_Lattice_Vectors = {{0.0f, 0.0f, 0.5f}};
  EXPECT_FALSE(Is_Mag_Hkl_Absent({1, 2, 3}, anti));
  EXPECT_TRUE(Is_Mag_Hkl_Absent({1, 2, 4}, anti));
  Magnetic_Space_Group_Type other = m;
  other.Group_Kind = 7;
  EXPECT_FALSE(Is_Mag_Hkl_Absent({1, 2, 3}, other));
  // A group without operators: the trace sum is 0, no nuclear absence.
  Magnetic_Space_Group_Type none;
  none.Group_Kind = 1;
  EXPECT_TRUE(Is_Mag_Hkl_Absent({1, 0, 0}, none));
  EXPECT_FALSE(Is_Hkl_Absent_MagGroup({1, 0, 0}, none));
  // Equivalence and multiplicity with Friedel pairs always merged.
  EXPECT_TRUE(Hkl_Equiv_MagGroup({1, 2, 3}, {-1, 2, -3}, m));
  EXPECT_TRUE(Hkl_Equiv_MagGroup({1, 2, 3}, {1, -2, 3}, m));
  EXPECT_FALSE(Hkl_Equiv_MagGroup({1, 2, 3}, {3, 2, 1}, m));
  EXPECT_EQ(Hkl_Multiplicity_MagGroup({1, 2, 3}, m), 4);
  EXPECT_EQ(Hkl_Multiplicity_MagGroup({0, 1, 0}, m), 2);
  EXPECT_EQ(Hkl_Multiplicity_MagGroup({1, 2, 3}, Magnetic(Group("P 1"), 1)), 2);
}

TEST(HklUtilities, MagneticReflectionList) {
  const Cell_Type cell = Cell(5, 6, 7, 90, 100, 90);
  const Space_Group_Type p21 = Group("P 1 21 1");
  std::vector<Hkl_Refl_Short_Type> r;
  int32_t n = 0;
  Gen_Mag_Reflections(cell, Magnetic(p21, 1), 0.3f, n, r);
  ASSERT_EQ(static_cast<std::size_t>(n), r.size());
  bool magnetic_only = false;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i) {
      EXPECT_LE(r[i - 1].S, r[i].S);
    }
    EXPECT_GE(r[i].H[0], 0);
    if (r[i].H == Hkl_Vector{0, 1, 0}) {
      EXPECT_EQ(r[i].Kind, 1);
      magnetic_only = true;
    } else if (r[i].H[0] == 0 && r[i].H[2] == 0 && r[i].H[1] % 2 != 0) {
      EXPECT_EQ(r[i].Kind, 1);
    } else {
      EXPECT_EQ(r[i].Kind, 2);
    }
  }
  EXPECT_TRUE(magnetic_only);
  // Every reflection of the sphere is equivalent to exactly one listed family.
  int64_t expected = 0, counted = 0;
  for (int32_t h = -8; h <= 8; ++h)
    for (int32_t k = -8; k <= 8; ++k)
      for (int32_t l = -8; l <= 8; ++l) {
        const Hkl_Vector v{h, k, l};
        if (v == Hkl_Vector{0, 0, 0} || Hkl_Sinth_Lambda(v, cell) > 0.3f) continue;
        ++expected;
        int found = 0;
        for (const auto& x : r) found += Hkl_Equiv_MagGroup(x.H, v, Magnetic(p21, 1));
        EXPECT_EQ(found, 1) << h << k << l;
      }
  for (const auto& x : r) counted += x.Mult;
  EXPECT_EQ(counted, expected);

  // Grey group: nuclear absences dropped, every other reflection nuclear only.
  Gen_Mag_Reflections(cell, Magnetic(p21, 2), 0.3f, n, r);
  for (const auto& x : r) {
    EXPECT_EQ(x.Kind, 0);
    EXPECT_NE(x.H, (Hkl_Vector{0, 1, 0}));
  }
  // Body-centring translation: no reflection with h + k + l odd.
  const Space_Group_Type i2 = Group("I 1 2 1");
  Gen_Mag_Reflections(cell, Magnetic(i2, 1), 0.3f, n, r);
  ASSERT_GT(n, 0);
  for (const auto& x : r) EXPECT_EQ((x.H[0] + x.H[1] + x.H[2]) % 2, 0);
  // Nothing in the sphere: an allocated empty list.
  Gen_Mag_Reflections(cell, Magnetic(p21, 1), 0.01f, n, r);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(r.empty());
}

TEST(HklUtilities, MagneticFamilies) {
  const Cell_Type cubic = Cell(4, 4, 4);
  const Space_Group_Type p1 = Group("P 1");
  std::vector<Hkl_Refl_Short_Type> r;
  int32_t n = 0;
  Gen_Mag_Reflections(cubic, Magnetic(p1, 1), 0.13f, n, r);
  // (1 0 0), (0 1 0), (0 0 1): each family {h, -h} represented by the member with a
  // positive index.
  ASSERT_EQ(n, 3);
  std::set<Hkl_Vector> reps;
  for (const auto& x : r) {
    reps.insert(x.H);
    EXPECT_EQ(x.Mult, 2);
  }
  EXPECT_EQ(reps, (std::set<Hkl_Vector>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  const Space_Group_Type p4 = Group("P 4/m m m");
  Gen_Mag_Reflections(Cell(4, 4, 6), Magnetic(p4, 1), 0.2f, n, r);
  bool hh0 = false;
  for (const auto& x : r)
    if (x.H[2] == 0 && std::abs(x.H[0]) == 1 && std::abs(x.H[1]) == 1) {
      EXPECT_EQ(x.H, (Hkl_Vector{1, 1, 0}));
      hh0 = true;
    }
  EXPECT_TRUE(hh0);
  // (3 0 0) and (2 2 1) of a cubic cell have the same s but are not equivalent.
  const Space_Group_Type pm3m = Group("P m -3 m");
  Gen_Mag_Reflections(cubic, Magnetic(pm3m, 1), 0.38f, n, r);
  int same_s = 0;
  for (const auto& x : r)
    if (std::fabs(x.S - 0.375f) < 1e-5f) ++same_s;
  EXPECT_EQ(same_s, 2);
}

// ---------------------------------------------------------------------------
// Reflection conditions
// ---------------------------------------------------------------------------
/// Rows reported by the three reports, read from the extinction-search lines.
std::vector<int32_t> Reported_Rows(const Space_Group_Type& g) {
  std::vector<std::string> lines;
  int32_t n = 0;
  Search_Extinctions(g, n, lines);
  std::vector<int32_t> rows;
  for (int32_t i = 0; i < n; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i)];
    if (l.size() > 8 && l.substr(0, 6) == "     #") rows.push_back(std::stoi(l.substr(6, 2)));
  }
  return rows;
}

TEST(HklUtilities, ReflectionConditionTable) {
  Set_Reflection_Conditions();
  ASSERT_EQ(Reflection_Conditions.size(), 58u);
  EXPECT_EQ(Reflection_Conditions[0], Pad_Text("(h k l)    h+k=2n : xy0 centred face (C)", 80));
  EXPECT_EQ(Reflection_Conditions[24], Reflection_Conditions[27]);
  EXPECT_EQ(Reflection_Conditions[57], Pad_Text("(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)", 80));
}

TEST(HklUtilities, ReflectionConditionsOfKnownGroups) {
  using R = std::vector<int32_t>;
  EXPECT_EQ(Reported_Rows(Group("P 1")), R{});
  EXPECT_EQ(Reported_Rows(Group("F 2 3")), (R{1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 40, 41, 44, 45, 48, 49}));
  EXPECT_EQ(Reported_Rows(Group("I 2 3")), (R{4, 9, 13, 17, 25, 26, 27, 28, 30, 32, 34, 36, 38, 40, 41, 44, 45, 48, 49}));
  EXPECT_EQ(Reported_Rows(Group("R 3")), (R{6, 53, 54}));
  EXPECT_EQ(Reported_Rows(Group("P 61")), (R{52, 53, 54, 55, 56, 57, 58}));
  EXPECT_EQ(Reported_Rows(Group("P 63")), (R{52}));
  EXPECT_EQ(Reported_Rows(Group("P 42")), (R{49}));
  EXPECT_EQ(Reported_Rows(Group("P 41")), (R{49, 50, 51}));
  EXPECT_EQ(Reported_Rows(Group("P 1 21/c 1")), (R{12, 44, 48}));  // 00l implied by the glide
  EXPECT_EQ(Reported_Rows(Group("F d -3 m")), (R{1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 40, 41, 42, 43,
                                                 44, 45, 46, 47, 48, 49, 50, 51}));
}

TEST(HklUtilities, ReflectionConditionReports) {
  Set_Reflection_Conditions();
  Reflection_Conditions_Set = true;
  const std::vector<std::string> p1 = Unit_Output([](int u) { Write_Reflection_Conditions(Group("P 1"), u); });
  const std::vector<std::string> expected = {
      "  ",
      "  >>> Integral reflections conditions for centred lattices:",
      " " + std::string(58, '-'),
      "  ",
      "      =====>>> no general reflection condition",
      "  ",
      "  >>> Zonal reflections conditions for glide planes:",
      " " + std::string(51, '-'),
      "  ",
      "      =====>>> no zonal reflection condition",
      "  ",
      "  >>> Serial reflections conditions for screw axes:",
      " " + std::string(51, '-'),
      "  ",
      "      =====>>> no serial reflection condition"};
  EXPECT_EQ(p1, expected);
  const std::vector<std::string> p63 = Unit_Output([](int u) { Screw_Axes_Conditions(Group("P 63"), u); });
  ASSERT_EQ(p63.size(), 5u);
  EXPECT_EQ(p63[4], "     #52: " + Pad_Text("(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)", 80));
  const std::vector<std::string> c = Unit_Output([](int u) { Glide_Planes_Conditions(Group("P 1 1 2/b"), u); });
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[4].substr(0, 10), "     #16: ");
  // Without a unit nothing is written.
  EXPECT_EQ(Capture_Stdout([] { Write_Reflection_Conditions(Group("P 63")); }), "");
}

TEST(HklUtilities, ExtinctionSearch) {
  std::vector<std::string> lines(100, std::string(132, 'x'));
  int32_t n = 0;
  Search_Extinctions(Group("F 2 3"), n, lines);
  EXPECT_EQ(n, 31);
  EXPECT_EQ(lines[1], Pad_Text("  >>> Integral reflections conditions for centred lattices:", 132));
  EXPECT_EQ(lines[4], Pad_Text("     # 1: (h k l)    h+k=2n : xy0 centred face (C)", 132));
  EXPECT_EQ(lines[0], std::string(132, ' '));
  EXPECT_EQ(lines[40], std::string(132, ' '));
  Search_Extinctions(Group("P 1"), n, lines);
  EXPECT_EQ(n, 15);
  for (std::size_t i = 15; i < lines.size(); ++i) EXPECT_EQ(lines[i], std::string(132, ' ')) << i;
  EXPECT_EQ(lines[14], Pad_Text("      =====>>> no serial reflection condition", 132));
  // Short elements receive the lines cut; a short array grows.
  std::vector<std::string> few(3);
  Search_Extinctions(Group("F 2 3"), n, few, 20);
  EXPECT_EQ(n, 31);
  ASSERT_EQ(few.size(), 31u);
  EXPECT_EQ(few[1], "  >>> Integral refle");
  // No file of the working folder is involved.
  EXPECT_FALSE(std::filesystem::exists("search_extin_xyx.tmp"));
}

/// Absences of three non-standard tetragonal settings that no row of the condition
/// table can express: the 21 axes along [110] and [1-10] of C 4 2 21 (hh0, h odd), the
/// glides perpendicular to them of C -4 b 2 (hhl, h odd) and the d glides
/// perpendicular to a and b of F -4 d 2 (rows 10 and 14 are tested for orthorhombic
/// and cubic groups only).
bool Known_Table_Gap(int32_t row, const Hkl_Vector& v) {
  const bool diagonal = std::abs(v[0]) == std::abs(v[1]) && v[0] % 2 != 0;
  if (row == 429) return diagonal && v[2] == 0;
  if (row == 457) return diagonal;
  if (row == 463) return v[0] == 0 || v[1] == 0;
  return false;
}

TEST(HklUtilities, ConditionsAgreeWithAbsencesInEverySetting) {
  // In every tabulated setting the absence test agrees with an independent
  // structure-factor test, every reflection that a reported condition forbids is
  // absent, and every absent reflection of the index cube is forbidden by a reported
  // condition (but for the gaps of the condition table above).
  Set_Spgr_Info_Table();
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const Space_Group_Type g = Setting(row);
    const std::string where = "row " + std::to_string(row) + " " + Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    const std::vector<int32_t> rows = Reported_Rows(g);
    for (int32_t h = -6; h <= 6; ++h)
      for (int32_t k = -6; k <= 6; ++k)
        for (int32_t l = -6; l <= 6; ++l) {
          const Hkl_Vector v{h, k, l};
          if (v == Hkl_Vector{0, 0, 0}) continue;
          const bool absent = Is_Hkl_Absent(v, g);
          ASSERT_EQ(absent, Absent_By_Structure_Factor(v, g)) << where << " " << h << " " << k << " " << l;
          bool forbidden = false;
          for (int32_t r : rows) forbidden = forbidden || Violates(r, v);
          if (forbidden) {
            ASSERT_TRUE(absent) << where << " " << h << " " << k << " " << l;
          }
          if (absent && !forbidden && !Known_Table_Gap(row, v)) {
            ADD_FAILURE() << where << ": " << h << " " << k << " " << l << " is absent but no condition says so";
            goto next_setting;
          }
        }
  next_setting:;
  }
}

// ---------------------------------------------------------------------------
// Texts and listings
// ---------------------------------------------------------------------------
TEST(HklUtilities, AsymmetricUnitText) {
  Clear_Hkl_Error();
  const auto lines = Unit_Output([](int u) { Write_Asu_Hkl_Text(Group("F m -3 m"), u); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " => Reciprocal Asymmetric Unit ");
  EXPECT_EQ(lines[1], Pad_Text("    [m-3m ]  hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l", 123));
  Space_Group_Type g14 = Group("P 1 21/c 1");
  g14.Setting_Choice = "-b1";
  auto text = [](const Space_Group_Type& g) {
    const auto l = Unit_Output([&](int u) { Write_Asu_Hkl_Text(g, u); });
    return l.size() == 2 ? Trim_Text(l[1].substr(13)) : std::string("<none>");
  };
  EXPECT_EQ(text(g14), "hkl: k >=0, l >=0   hk0: h >=0");
  g14.Setting_Choice = "c1";
  EXPECT_EQ(text(g14), "hkl: k >=0, l >=0   h0l: h >=0");
  g14.Setting_Choice = "a";
  EXPECT_EQ(text(g14), "hkl: h >=0, l >=0   0kl: l >=0");
  Space_Group_Type g = Group("P 4/m m m");
  g.Number = 0;
  EXPECT_EQ(text(g), "hkl: h >=0, k >=0, l >=0 and h >=k");
  Space_Group_Type g150 = Group("P 3 2 1");
  ASSERT_EQ(g150.Number, 150);
  g150.Laue_Class = "-31m";
  EXPECT_EQ(text(g150), "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0");
  EXPECT_EQ(text(Group("P 3 1 2")), "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0");
  EXPECT_FALSE(Hkl_Error());
  g.Laue_Class = "";
  EXPECT_EQ(text(g), "<none>");
  EXPECT_TRUE(Hkl_Error());
  EXPECT_EQ(Hkl_Error_Text(), " SpaceGroup Laue Wrong");
  Clear_Hkl_Error();
  const std::string out = Capture_Stdout([] { Write_Asu_Hkl_Text(Group("P 1")); });
  EXPECT_EQ(out, " => Reciprocal Asymmetric Unit \n" +
                     Pad_Text("    [-1   ]  hkl: l >=0    hk0: h >=0    0k0: k >=0", 123) + "\n");
}

TEST(HklUtilities, StructureFactorListing) {
  Hkl_List_Type empty;
  const auto e = Unit_Output([&](int u) { Write_Hkl_SF_List(empty, u); });
  const std::vector<std::string> expected_empty = {
      "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)",
      "    " + std::string(49, '='),
      "",
      "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta",
      "",
      " ",
      " ",
      " => Number of Reflections:      0",
      " => H_max: ****    K_max: ****    L_max: ****",
      " => H_min: ****    K_min: ****    L_min: ****",
      " "};
  EXPECT_EQ(e, expected_empty);

  Hkl_List_Type list;
  Init_Hkl_List(list, 2);
  list.Ref[0].H = {1, 0, -2};
  list.Ref[0].Mult = 4;
  list.Ref[0].S = 0.25f;
  list.Ref[0].Fo = 10.5f;
  list.Ref[0].SFo = 0.3f;
  list.Ref[0].Fc = 10.0f;
  list.Ref[1].H = {-3, 12, 5};
  const auto x = Unit_Output([&](int u) { Write_Hkl_SF_List(list, u, "Nuclear"); });
  ASSERT_EQ(x.size(), 15u);
  EXPECT_EQ(x[0], "");
  EXPECT_EQ(x[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
  EXPECT_EQ(x[7], "   1   0  -2    4     0.25000    10.50000     0.30000    10.00000     0.50000");
  EXPECT_EQ(x[7].size(), 77u);
  EXPECT_EQ(x[12], " => H_max:    1    K_max:   12    L_max:    5");
  EXPECT_EQ(x[13], " => H_min:   -3    K_min:    0    L_min:   -2");
  const auto nuc = Unit_Output([&](int u) { Write_Hkl_SF_List(list, u, "nuc"); });
  EXPECT_EQ(nuc[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
  EXPECT_EQ(nuc[3], "    " + std::string(51, '='));
}

}  // namespace
