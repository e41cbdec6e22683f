// Tests of the propagation-vector groups: lattice equivalence, little groups,
// stars and cosets, the extended group, the little group as a space group and
// the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/metrics/kvector_groups.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

using namespace orvl;

namespace {

Space_Group_Type Group(const char* symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  EXPECT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
  return g;
}

std::vector<int32_t> Gk_List(const Group_k_Type& gk, int32_t n) {
  return std::vector<int32_t>(gk.Gk_Ops.begin(), gk.Gk_Ops.begin() + n);
}

std::vector<std::string> Report_Lines(const Group_k_Type& gk) {
  const std::string path = (std::filesystem::temp_directory_path() /
      ("orvl_group_k_report_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
       std::to_string(::getpid()) + ".txt")).string();
  const int u = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(u, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_Group_k(gk, u);
  Close_Unit(u);
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::filesystem::remove(path);
  return lines;
}

}  // namespace

TEST(K_Equivalence, LatticeTable) {
  struct Case {
    Real_Vector_3 d;
    const char* lattice;
    bool equivalent;
  };
  for (const Case& c : {Case{{0, 0, 1}, "C", true}, Case{{0, 0, 1}, "I", false}, Case{{0, 1, 2}, "R", true},
                        Case{{1, 0, 0}, "R", false}, Case{{1, 1, 1}, "F", true}, Case{{1, 1, 0}, "F", false}, Case{{1, 0, 0}, "F", false},
                        Case{{0, 1, 1}, "a", true}, Case{{1, 0, 1}, "b", true}, Case{{1, 0, 0}, "b", false},
                        Case{{2, -3, 5}, "p", true}, Case{{0.5f, 0, 0}, "P", false},
                        Case{{1, 1, 0}, "I", true}}) {
    EXPECT_EQ(K_Equiv(c.d, {0, 0, 0}, c.lattice), c.equivalent) << c.lattice << " " << c.d[0] << c.d[1] << c.d[2];
  }
  const Real_Vector_3 half{0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(K_Equiv_Minus_K(half, "P"));
  EXPECT_TRUE(K_Equiv_Minus_K(half, "F"));
  EXPECT_FALSE(K_Equiv_Minus_K(half, "I"));
  EXPECT_FALSE(K_Equiv(half, half, "Z"));
  EXPECT_EQ(K_Equiv_Minus_K({0.25f, 0, 0.5f}, "C"), K_Equiv({0.25f, 0, 0.5f}, {-0.25f, 0, -0.5f}, "C"));
  // Long whole vectors whose index sums pass the 32-bit range keep their divisibility.
  EXPECT_TRUE(K_Equiv({2.0e9f, 2.0e9f, 2.0e9f}, {0, 0, 0}, "I"));
  EXPECT_FALSE(K_Equiv({2.0e9f, 2.0e9f, 1}, {0, 0, 0}, "I"));
  EXPECT_TRUE(K_Equiv({2.0e9f, 2.0e9f, 1.5e9f}, {0, 0, 0}, "R"));
  EXPECT_FALSE(K_Equiv({2.0e9f, 2.0e9f, 1.0e9f}, {0, 0, 0}, "R"));
}

TEST(Group_k, ZeroVectorInACentredGroup) {
  const Space_Group_Type g = Group("I m -3 m");
  Group_k_Type gk;
  Build_Group_k({0, 0, 0}, g, gk);
  EXPECT_EQ(gk.Num_Gk_Ops, 2 * g.Num_Ops);
  EXPECT_EQ(gk.Num_Star, 1);
  EXPECT_TRUE(gk.Minus_K_Equivalent);
  EXPECT_TRUE(gk.Minus_K_In_Star);
  for (int32_t i = 1; i <= gk.Num_Gk_Ops; ++i) EXPECT_EQ(gk.Gk_Ops[Slot(i)], i);
  EXPECT_EQ(gk.Coset_Ops[0][0], 1);
  EXPECT_EQ(gk.Coset_Ops[1][0], 2);

  Space_Group_Type little;
  Space_Group_Of_Group_k(gk, little);
  EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(little.Multiplicity, g.Multiplicity);
  EXPECT_EQ(little.Lattice_Letter, "I");

  const auto lines = Report_Lines(gk);
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[4], " => The input propagation vector is: K=(  0.0000  0.0000  0.0000 )");
  EXPECT_EQ(lines[5], " =>  K .. IS .. equivalent to -K, the extended little group is G(k) ");
  EXPECT_EQ(lines[9], " => The star of K is formed by the following   1 vectors:");
  EXPECT_EQ(lines[12], "  Eqv. -K: k_1  = (  0.0000  0.0000  0.0000 )    Op: (  1) x,y,z");
}

TEST(Group_k, PrimitiveTriclinic) {
  Group_k_Type gk;
  Build_Group_k({0.5f, 0, 0}, Group("P 1"), gk, true);
  EXPECT_TRUE(gk.Minus_K_Equivalent);
  EXPECT_FALSE(gk.Minus_K_In_Star);
  EXPECT_EQ(gk.Num_Gk_Ops, 1);
  EXPECT_EQ(gk.Num_Star, 1);
  EXPECT_EQ(gk.Gk_Ops[1], 0);
  // G_k = {1} gives no generator at all: the group is P 1.
  Space_Group_Type little;
  Space_Group_Of_Group_k(gk, little);
  EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(little.Multiplicity, 1);
}

TEST(Group_k, CentricGroupWithMinusKInTheStar) {
  // P 2/m (unique axis b): 1, 2y, -1, my. For k = (1/4,0,0) the mirror keeps k,
  // the two-fold axis and the inversion carry it into -k.
  const Space_Group_Type g = Group("P 1 2/m 1");
  Group_k_Type gk;
  const Real_Vector_3 k{0.25f, 0, 0};
  Build_Group_k(k, g, gk);
  EXPECT_FALSE(gk.Minus_K_Equivalent);
  EXPECT_TRUE(gk.Minus_K_In_Star);
  EXPECT_EQ(gk.Num_Gk_Ops, 2);
  EXPECT_EQ(gk.Num_Star, 2);
  EXPECT_EQ(Gk_List(gk, 4), (std::vector<int32_t>{1, 4, 0, 0}));
  EXPECT_EQ(gk.Coset_Ops[0][1], 2);
  EXPECT_EQ(gk.Coset_Ops[1][1], 3);
  EXPECT_FLOAT_EQ(gk.Star_K[1][0], -0.25f);

  Group_k_Type ext;
  Build_Group_k(k, g, ext, true);
  EXPECT_EQ(Gk_List(ext, 5), (std::vector<int32_t>{1, 4, 2, 3, 0}));
  EXPECT_EQ(ext.Num_Gk_Ops, 2);

  // The little group is P m; the extended one the whole P 2/m.
  Space_Group_Type little, whole;
  Space_Group_Of_Group_k(gk, little);
  EXPECT_EQ(little.Multiplicity, 2);
  Space_Group_Of_Group_k(ext, whole, true);
  EXPECT_EQ(whole.Multiplicity, 4);

  // Images: k itself and under the mirror; not k + (1,0,0), not -k.
  EXPECT_TRUE(Equiv_Under_Group_k(k, k, gk));
  EXPECT_FALSE(Equiv_Under_Group_k(k, {1.25f, 0, 0}, gk));
  EXPECT_FALSE(Equiv_Under_Group_k(k, {-0.25f, 0, 0}, gk, true));

  // The numerals line of a record without the extended group shows the zeros.
  const auto lines = Report_Lines(gk);
  EXPECT_EQ(lines[5], " =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) ");
  EXPECT_EQ(lines[8], " => Numerals of the extended little group operators:  {  1,  4,  0,  0 }");
}

TEST(Group_k, ReportOfTheExtendedGroupLineByLine) {
  Group_k_Type gk;
  Build_Group_k({0.25f, 0, 0}, Group("P 1 2/m 1"), gk, true);
  const std::string op_column(49, ' ');
  const std::vector<std::string> expected{
      "",
      "      PROPAGATION VECTOR GROUP INFORMATION",
      "      ====================================",
      "",
      " => The input propagation vector is: K=(  0.2500  0.0000  0.0000 )",
      " =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) ",
      " => The operators following the k-vectors constitute the co-set decomposition G[Gk]",
      "    The list of equivalent k-vectors are also given on the right of operators.     ",
      " => Numerals of the extended little group operators:  {  1,  4,  2,  3 }",
      " => The star of K is formed by the following   2 vectors:",
      "",
      "",
      "           k_1  = (  0.2500  0.0000  0.0000 )    Op: (  1) x,y,z",
      op_column + "Op: (  4) x,-y,z    -> (   0.2500  0.0000  0.0000 )",
      "",
      "  Eqv. -K: k_2  = ( -0.2500  0.0000  0.0000 )    Op: (  2) -x,y,-z",
      op_column + "Op: (  3) -x,-y,-z  -> (  -0.2500  0.0000  0.0000 )",
      "",
      " => G_k has the following symmetry operators: ",
      "",
      "      1 SYMM(  1) = x,y,z",
      "      2 SYMM(  4) = x,-y,z",
  };
  EXPECT_EQ(Report_Lines(gk), expected);

  // One numeral: the closing brace follows the number directly.
  Build_Group_k({0.1f, 0.2f, 0.3f}, Group("P 1"), gk);
  const auto lines = Report_Lines(gk);
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[8], " => Numerals of the extended little group operators:  {  1}");
}

TEST(Group_k, AcentricGroupWhoseOperatorsNeverGiveMinusK) {
  const Space_Group_Type g = Group("P 4");
  Group_k_Type gk;
  const Real_Vector_3 k{0, 0, 0.25f};
  Build_Group_k(k, g, gk, true);
  EXPECT_FALSE(gk.Minus_K_In_Star);
  EXPECT_FALSE(gk.Minus_K_Equivalent);
  EXPECT_EQ(gk.Num_Gk_Ops, 4);
  EXPECT_EQ(gk.Num_Star, 1);
  EXPECT_EQ(gk.Gk_Ops[4], 0);
  // -k given as an image needs the extended test and -k equivalent to k.
  EXPECT_FALSE(Equiv_Under_Group_k(k, {0, 0, -0.25f}, gk, true));
  const auto lines = Report_Lines(gk);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5], " => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) ");
  EXPECT_EQ(lines[lines.size() - 5], " => The original space group is non-centrosymmetric and K is not equivalent to -K");
  EXPECT_EQ(lines.back(), "");
}

TEST(Group_k, StarOfAGeneralVectorInACubicGroup) {
  const Space_Group_Type g = Group("P m -3 m");
  Group_k_Type gk;
  Build_Group_k({0.1f, 0.2f, 0.3f}, g, gk);
  EXPECT_EQ(gk.Num_Gk_Ops, 1);
  EXPECT_EQ(gk.Num_Star, 48);
  const auto lines = Report_Lines(gk);
  bool k9 = false, k10 = false;
  for (const auto& l : lines) {
    if (l.substr(0, 19) == "           k_9  = (") k9 = true;
    if (l.substr(0, 19) == "           k_10 = (" || l.substr(0, 19) == "  Eqv. -K: k_10 = (") k10 = true;
  }
  EXPECT_TRUE(k9);
  EXPECT_TRUE(k10);
}

TEST(Group_k, FaceCentredLatticeGivesTwoCentringGenerators) {
  const Space_Group_Type g = Group("F m -3 m");
  Group_k_Type gk;
  Build_Group_k({0, 0, 1}, g, gk);
  // (0,0,1) is not a vector of the reciprocal lattice of F: its star has arms.
  EXPECT_GT(gk.Num_Star, 1);
  Space_Group_Type little;
  Space_Group_Of_Group_k(gk, little);
  EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(little.Lattice_Letter, "F");
  EXPECT_EQ(little.Multiplicity, 4 * gk.Num_Gk_Ops);
}
