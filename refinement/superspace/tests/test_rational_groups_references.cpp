// Tests of the exact groups against independent values (tools/rational_groups, pinned in
// tests/data): the 230 standard groups closed from their generators against cctbx and
// gemmi, every operator symbol written and read back in the three styles, matrices,
// determinants and inverses against Python fractions, magnetic groups of the data base
// against spglib, subgroup counts against cctbx, and (3+1)-dimensional groups closed
// from their generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"
#include "refinement/superspace/tests/magnetic_data_base_groups.hpp"

namespace ks {
namespace {

using test_support::Fixture;
using test_support::Split;

RATIONAL Fraction(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return orvl::Rational_From_Int8(std::stoll(text));
  return orvl::Rational_Reduce(
      orvl::Rational_From_Int8_Pair(std::stoll(text.substr(0, slash)), std::stoll(text.substr(slash + 1))));
}

Rational_Matrix_Type Rows_Of(const std::string& text) {
  const std::vector<std::string> rows = Split(text, ";");
  Rational_Matrix_Type m(static_cast<std::int32_t>(rows.size()), static_cast<std::int32_t>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::istringstream in(rows[i]);
    std::string item;
    for (std::int32_t j = 0; in >> item; ++j) m(static_cast<std::int32_t>(i), j) = Fraction(item);
  }
  return m;
}

/// The operator of a 3-D symbol as a 4 x 4 matrix.
SYMM_OPER_TYPE Op3(const std::string& symbol) {
  SYMM_OPER_TYPE op;
  op.Matrix = Rational_Matrix_Type(4, 4);
  Get_Mat_From_Symb_Op(symbol, op.Matrix, &op.Time_Inv);
  return op;
}

bool Contains(const std::vector<SYMM_OPER_TYPE>& ops, const SYMM_OPER_TYPE& op) {
  return std::any_of(ops.begin(), ops.end(), [&op](const SYMM_OPER_TYPE& o) { return Equal_Symm_Oper(o, op); });
}

/// The 3-D operator with a fourth axis that follows the sign of its determinant, in 5 x 5.
SYMM_OPER_TYPE Extended(const SYMM_OPER_TYPE& op, std::int32_t time) {
  SYMM_OPER_TYPE e;
  Allocate_Symm_Oper(5, e);
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t j = 0; j < 3; ++j) e.Matrix(i, j) = op.Matrix(i, j);
    e.Matrix(i, 4) = op.Matrix(i, 3);
  }
  e.Matrix(3, 3) = orvl::Rational_From_Int8(op.Rot_Det);
  e.Matrix(3, 4) = orvl::Rational_From_Int8_Pair(1, 2);
  e.Time_Inv = time;
  return e;
}

class Rational_Group_References : public ::testing::Test {
 protected:
  void SetUp() override { Init_Rational_Groups(Default_Max_Group_Order); }
};

// Order, centring translations, centre and reduced set of the 230 standard groups closed
// from their generators, and the operators themselves, against cctbx.
TEST_F(Rational_Group_References, The230GroupsAgreeWithCctbx) {
  const auto rows = Fixture("space_group_closure.txt");
  ASSERT_EQ(rows.size(), 230u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 10u);
    const std::string& number = r[0];
    SPG_TYPE g;
    Group_Constructor_Str(r[2].empty() ? "x,y,z" : r[2], g);
    ASSERT_FALSE(Rational_Groups_Error()) << number << ": " << Rational_Groups_Error_Text();
    EXPECT_EQ(g.Multip, std::stoi(r[3])) << number;
    EXPECT_EQ(g.Num_Lat + 1, std::stoi(r[4])) << number;
    EXPECT_EQ(g.Centred != 1, r[5] == "1") << number;
    EXPECT_EQ(g.Centred == 2, r[6] == "1") << number;
    EXPECT_EQ(g.NumOps, std::stoi(r[8])) << number;
    EXPECT_EQ(g.MagType, 1) << number;
    if (g.Centred != 1) {
      // Twice the centre is the translation of an inversion of the group: cctbx's, up
      // to a centring translation.
      std::vector<RATIONAL> t(3);
      const std::vector<std::string> inv = Split(r[7], ",");
      for (std::size_t i = 0; i < 3; ++i)
        t[i] = orvl::Rational_Subtract(orvl::Rational_Multiply_Int(g.Centre_coord[i], 2), Fraction(inv[i]));
      EXPECT_TRUE(Is_Rational_Lattice_Vector(t, g.Centring_Translations, g.Num_Lat)) << number;
    }
    const std::vector<std::string> symbols = Split(r[9], ";");
    ASSERT_EQ(symbols.size(), static_cast<std::size_t>(g.Multip)) << number;
    for (const std::string& s : symbols) EXPECT_TRUE(Contains(g.Op, Op3(s))) << number << ": " << s;
    // The canonical order: the reduced set, then its products with the centre, then each
    // block begins with its pure centring translation.
    const std::int32_t nc = g.Centred != 1 ? 2 * g.NumOps : g.NumOps;
    if (g.Centred != 1) {
      EXPECT_TRUE(Is_Inversion_Oper(g.Op[static_cast<std::size_t>(g.NumOps)])) << number;
    }
    for (std::int32_t l = 1; l <= g.Num_Lat; ++l)
      EXPECT_TRUE(Is_Translation_Oper(g.Op[static_cast<std::size_t>(l * nc)])) << number;
  }
}

// Every operator of the 230 groups is written and read back in the x,y,z style, the
// numbered x1...x4 style (as a (3+1)-dimensional operator, with and without time
// inversion) and as a change of setting in the "abc" style.
TEST_F(Rational_Group_References, EveryOperatorSymbolRoundTrips) {
  std::int32_t checked = 0;
  for (const auto& r : Fixture("space_group_closure.txt")) {
    for (const std::string& s : Split(r[9], ";")) {
      SYMM_OPER_TYPE op = Op3(s);
      ASSERT_FALSE(Rational_Groups_Error()) << s;
      op.Rot_Det = orvl::Rational_To_Int(Rational_Det_Expansion(Rational_Matrix_Type{
          {op.Matrix(0, 0), op.Matrix(0, 1), op.Matrix(0, 2)},
          {op.Matrix(1, 0), op.Matrix(1, 1), op.Matrix(1, 2)},
          {op.Matrix(2, 0), op.Matrix(2, 1), op.Matrix(2, 2)}}));
      const std::string xyz = Get_Symb_From_Oper(op);
      EXPECT_EQ(xyz, s + ",1");
      EXPECT_TRUE(Equal_Symm_Oper(Symm_Oper_From_Symb(xyz), op)) << xyz;

      const std::string abc = Get_Symb_From_Rational_Mat(op.Matrix, "abc");
      Rational_Matrix_Type back(4, 4);
      Get_Mat_From_Symb_Op(abc, back);
      EXPECT_FALSE(Rational_Groups_Error()) << abc << ": " << Rational_Groups_Error_Text();
      EXPECT_TRUE(orvl::Rational_Matrices_Equal(back, op.Matrix)) << abc;

      for (std::int32_t time : {1, -1}) {
        const SYMM_OPER_TYPE e = Extended(op, time);
        for (const char* letters : {"xyz", "x1x2x3"}) {
          const std::string text = Get_Symb_From_Oper(e, letters);
          const SYMM_OPER_TYPE read = Symm_Oper_From_Symb(text);
          EXPECT_FALSE(Rational_Groups_Error()) << text << ": " << Rational_Groups_Error_Text();
          EXPECT_TRUE(Equal_Symm_Oper(read, e)) << text;
          EXPECT_EQ(read.Rot_Det, op.Rot_Det) << text;
        }
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4425);  // the orders of the 230 groups
}

// Symbols written by Python are read into its matrices, with its determinants and inverses.
TEST_F(Rational_Group_References, MatricesDeterminantsAndInversesAgreeWithFractions) {
  const auto rows = Fixture("rational_matrices.txt");
  ASSERT_EQ(rows.size(), 60u);
  for (const auto& r : rows) {
    const std::int32_t d = std::stoi(r[0]);
    Rational_Matrix_Type m(d, d);
    Get_Mat_From_Symb_Op(r[1], m);
    ASSERT_FALSE(Rational_Groups_Error()) << r[1] << ": " << Rational_Groups_Error_Text();
    EXPECT_TRUE(orvl::Rational_Matrices_Equal(m, Rows_Of(r[2]))) << r[1];
    EXPECT_TRUE(orvl::Rational_Equal(Rational_Det_Expansion(m), Fraction(r[3]))) << r[1];
    Rational_Matrix_Type inverse;
    orvl::Rational_Inverse_Matrix(m, inverse);
    EXPECT_TRUE(orvl::Rational_Matrices_Equal(inverse, Rows_Of(r[4]))) << r[1] << " -> " << r[4];
    // Written in the house style and read again.
    const std::string written = Get_Symb_From_Rational_Mat(m, d == 4 ? "xyz" : "x1x2x3");
    Rational_Matrix_Type again(d, d);
    Get_Mat_From_Symb_Op(written, again);
    EXPECT_TRUE(orvl::Rational_Matrices_Equal(again, m)) << written;
  }
}

// Magnetic groups of the data base closed from their operators: order, centring and
// anti-translations and magnetic type against spglib.
TEST_F(Rational_Group_References, MagneticGroupsOfTheDataBaseAgreeWithSpglib) {
  test_support::Read_Data_Base();
  ASSERT_FALSE(orvl::Magnetic_Data_Error()) << orvl::Magnetic_Data_Error_Text();

  std::map<std::string, std::size_t> by_bns;
  for (std::size_t g = 0; g < orvl::BNS_Number_Text.size(); ++g) by_bns[orvl::Trim_Text(orvl::BNS_Number_Text[g])] = g;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/magnetic_groups.txt");
  std::int32_t checked = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string bns;
    int uni = 0, type = 0, order = 0, n_lat = 0, n_alat = 0;
    fields >> bns >> uni >> type >> order >> n_lat >> n_alat;
    ASSERT_TRUE(by_bns.count(bns)) << bns;
    const std::size_t g = by_bns[bns];
    EXPECT_EQ(orvl::Magnetic_Type[g], type) << bns;
    const std::vector<std::string> gens = test_support::Data_Base_Generators(g);
    SPG_TYPE group;
    Group_Constructor_Gen(gens, group);
    ASSERT_FALSE(Rational_Groups_Error()) << bns << ": " << Rational_Groups_Error_Text();
    EXPECT_EQ(group.Multip, order) << bns;
    EXPECT_EQ(group.Num_Lat, n_lat) << bns;
    EXPECT_EQ(group.Num_aLat, n_alat) << bns;
    EXPECT_EQ(group.MagType, type) << bns;
    ++checked;
  }
  EXPECT_GT(checked, 45);
}

// Subgroups generated by one or two reduced operators, extended by the centre, against
// the same search closed by cctbx.
TEST_F(Rational_Group_References, SubgroupCountsAgreeWithCctbx) {
  std::map<int, std::string> generators;
  for (const auto& r : Fixture("space_group_closure.txt")) generators[std::stoi(r[0])] = r[2];
  for (const auto& r : Fixture("subgroup_counts.txt")) {
    const int number = std::stoi(r[0]);
    SPG_TYPE g;
    Group_Constructor_Str(generators[number].empty() ? "x,y,z" : generators[number], g);
    ASSERT_FALSE(Rational_Groups_Error());
    std::vector<SPG_TYPE> subs(256);
    std::int32_t n_sub = 0;
    Get_SubGroups(g, subs, n_sub);
    EXPECT_EQ(n_sub, std::stoi(r[1])) << number;
    std::vector<std::int32_t> orders;
    for (std::int32_t i = 0; i < n_sub; ++i) orders.push_back(subs[static_cast<std::size_t>(i)].Multip);
    std::sort(orders.begin(), orders.end());
    std::ostringstream text;
    for (std::size_t i = 0; i < orders.size(); ++i) text << (i ? " " : "") << orders[i];
    EXPECT_EQ(text.str(), r[2]) << number;
  }
}

struct Superspace_Case {
  std::string Name;
  std::string Generators;
  std::int32_t Order;
  std::int32_t Num_Lat;
  std::int32_t Centred;
};

// (3+1)-dimensional groups closed from generator lists of the tables of superspace
// groups reach their tabulated order.
TEST_F(Rational_Group_References, SuperspaceGroupsReachTheirOrder) {
  const std::vector<Superspace_Case> cases = {
      {"P-1(abg)0", "-x1,-x2,-x3,-x4", 2, 0, 2},
      {"P2(00g)s", "-x1,-x2,x3,x4+1/2", 2, 0, 1},
      {"C2/m(a0g)0s", "x1+1/2,x2+1/2,x3,x4;-x1,x2,-x3,-x4;x1,-x2,x3,x4+1/2", 8, 1, 0},
      {"Pnma(00g)0s0", "-x1+1/2,x2+1/2,x3+1/2,x4;x1+1/2,-x2+1/2,x3+1/2,x4+1/2;x1+1/2,x2,-x3+1/2,-x4", 8, 0, 0},
      {"P4/mmm(00g)", "-x2,x1,x3,x4;x1,-x2,-x3,-x4;-x1,-x2,-x3,-x4", 16, 0, 2},
      {"P6_3(00g)", "x1-x2,x1,x3+1/2,x4", 6, 0, 1},
      {"Fmmm(00g)s00", "x1,x2+1/2,x3+1/2,x4;x1+1/2,x2,x3+1/2,x4;-x1,x2,x3,x4+1/2;x1,-x2,x3,x4;x1,x2,-x3,-x4", 32, 3, 0},
  };
  for (const Superspace_Case& c : cases) {
    SPG_TYPE g;
    Group_Constructor_Str(c.Generators, g, "x1x2x3");
    ASSERT_FALSE(Rational_Groups_Error()) << c.Name << ": " << Rational_Groups_Error_Text();
    EXPECT_EQ(g.Op_Dim, 5) << c.Name;
    EXPECT_EQ(g.Multip, c.Order) << c.Name;
    EXPECT_EQ(g.Num_Lat, c.Num_Lat) << c.Name;
    EXPECT_EQ(g.Centred, c.Centred) << c.Name;
    for (const std::string& s : g.Op_Symb) EXPECT_NE(s.find("x4"), std::string::npos) << c.Name;
  }
}

}  // namespace
}  // namespace ks
