// Tests of the space-group module: operator utilities, lattice centrings, operator
// texts, the Hermann-Mauguin and Hall interpreters, generators and complete lists,
// Hall symbols derived from operators, Laue classes and point groups, reference
// rotations and the builder. The all-rows tests build every tabulated setting and
// compare its operators with reference data computed once by an independent package
// (see tools/symmetry_reference), pinned in tests/data/settings_reference.txt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/tests/scratch_root.hpp"

using namespace orvl;

namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
Int_Matrix_3x3 Negated_Rot(Int_Matrix_3x3 r) {
  for (auto& row : r)
    for (auto& e : row) e = -e;
  return r;
}

Int_Matrix_3x3 Rot(const std::string& text) {
  Int_Matrix_3x3 r;
  Real_Vector_3 t;
  Read_Sym_Op_Text(text, 1, r, t, false);
  return r;
}

Sym_Op_Type Op(const std::string& text) {
  Sym_Op_Type op;
  Read_Sym_Op_Text(text, 1, op.Rotation, op.Translation, false);
  return op;
}

std::string Text_Of(const Int_Matrix_3x3& r, const Real_Vector_3& t) {
  std::string s;
  Sym_Op_To_Text(r, t, s);
  return s;
}

std::string Text_Of(const Sym_Op_Type& op) { return Text_Of(op.Rotation, op.Translation); }

/// Texts of entries 2..n of a work list.
std::vector<std::string> Texts_From(const std::vector<Int_Matrix_3x3>& r, const std::vector<Real_Vector_3>& t,
                                    int32_t n) {
  std::vector<std::string> v;
  for (int32_t i = 1; i < n; ++i) v.push_back(Text_Of(r[static_cast<std::size_t>(i)], t[static_cast<std::size_t>(i)]));
  return v;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string item;
  std::istringstream is(s);
  while (std::getline(is, item, sep)) {
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    v.push_back(item);
  }
  return v;
}

/// FNV-1a 64-bit hash of the canonical operator list: rotation and translation in 24ths
/// (0..23) of every operator, sorted, joined by "|" (the form of the reference data).
std::string Canonical_Hash(const Space_Group_Type& g) {
  std::vector<std::string> ops;
  for (const auto& op : g.Sym_Ops) {
    std::string s;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += (s.empty() ? "" : ",") + std::to_string(op.Rotation[i][j]);
    s += ";";
    for (int i = 0; i < 3; ++i) {
      long n = std::lround(op.Translation[i] * 24.0f);
      n = ((n % 24) + 24) % 24;
      s += (i ? "," : "") + std::to_string(n);
    }
    ops.push_back(s);
  }
  std::sort(ops.begin(), ops.end());
  std::string joined;
  for (std::size_t i = 0; i < ops.size(); ++i) joined += (i ? "|" : "") + ops[i];
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : joined) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
  return buffer;
}

/// One line of the reference data.
struct Reference_Row {
  int32_t row = 0, number = 0, multiplicity = 0, num_lattice = 0, centric = 0, origin_centric = 0;
  std::string hash, hall;
  std::vector<int32_t> wyckoff;  // multiplicities of the special positions, letter a first
};

const std::vector<Reference_Row>& Reference() {
  static const std::vector<Reference_Row> rows = [] {
    std::vector<Reference_Row> v;
    std::ifstream f(std::string(ORVL_TEST_DATA) + "/settings_reference.txt");
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream is(line);
      Reference_Row r;
      std::string wyckoff;
      is >> r.row >> r.number >> r.multiplicity >> r.num_lattice >> r.centric >> r.origin_centric >> r.hash >> wyckoff;
      if (wyckoff != "-")
        for (const auto& m : Split(wyckoff, ',')) r.wyckoff.push_back(std::stoi(m));
      std::getline(is, r.hall);
      r.hall = Strip_Text(r.hall);
      v.push_back(r);
    }
    return v;
  }();
  return rows;
}

std::string Row_HM(int32_t row) { return Trim_Text(Spgr_Info_Row(row).HM_Symbol); }
std::string Row_Hall(int32_t row) { return Trim_Text(Spgr_Info_Row(row).Hall_Symbol); }

Space_Group_Type Build(const std::string& symbol, std::optional<std::string_view> mode = std::nullopt) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g, std::nullopt, std::nullopt, mode);
  return g;
}

Space_Group_Type Build_From(const std::vector<std::string>& ops, std::string_view mode, const std::string& symbol = " ") {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g, ops, static_cast<int32_t>(ops.size()), mode);
  return g;
}

class Symmetry : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Tolerance_sp();
    Clear_Symmetry_Error();
    Current_Hexagonal = false;
    Set_Spgr_Info_Table();
  }
  void TearDown() override { Current_Hexagonal = false; }
};

// ---------------------------------------------------------------------------
// Operators and records
// ---------------------------------------------------------------------------
TEST_F(Symmetry, OperatorEqualityUsesFixedTolerance) {
  Sym_Op_Type a = Op("-x,y,-z");
  Sym_Op_Type b = a;
  b.Translation[1] += 0.0001f;
  EXPECT_TRUE(Equal_Sym_Ops(a, b));
  b.Translation[1] = 0.0003f;
  EXPECT_FALSE(Equal_Sym_Ops(a, b));
  const Sym_Op_Type shifted = Op("-x+1,y,-z");
  EXPECT_FALSE(Equal_Sym_Ops(a, shifted));
  for (const char* letter : {"P", "A", "B", "C", "I", "R", "F"}) EXPECT_TRUE(Equal_Sym_Ops_Mod_Lattice(a, shifted, letter));
  EXPECT_TRUE(Equal_Sym_Ops_Mod_Lattice(Op("x+1/2,y+1/2,z"), Op("x,y,z"), "C"));
  EXPECT_FALSE(Equal_Sym_Ops_Mod_Lattice(Op("x+1/2,y+1/2,z"), Op("x,y,z"), "A"));
  EXPECT_TRUE(Is_New_Sym_Op(a, 0, std::vector<Sym_Op_Type>{a}));
  EXPECT_FALSE(Is_New_Sym_Op(a, 1, std::vector<Sym_Op_Type>{a}));
}

TEST_F(Symmetry, EqualityModuloLatticeComparesTheRotations) {
  // Equal translations do not make two operators equal when their rotations differ.
  for (const char* letter : {"P", "C", "I", "F"}) {
    EXPECT_FALSE(Equal_Sym_Ops_Mod_Lattice(Op("x,y,z"), Op("-x,-y,z"), letter)) << letter;
    EXPECT_FALSE(Equal_Sym_Ops_Mod_Lattice(Op("x+1/2,y+1/2,z"), Op("-x,-y,z"), letter)) << letter;
  }
  EXPECT_TRUE(Equal_Sym_Ops_Mod_Lattice(Op("-x,-y,z"), Op("-x+1,-y,z+1"), "P"));
}

TEST_F(Symmetry, ProductsAndImages) {
  const Sym_Op_Type s = Op("-x,-y,z+1/2");
  EXPECT_EQ(Text_Of(Product_Sym_Op(s, s)), "x,y,z+1");
  EXPECT_EQ(Text_Of(Product_Sym_Op_Reduced(s, s)), "x,y,z");
  EXPECT_EQ(Text_Of(Product_Sym_Op_Reduced(s, s, false)), "x,y,z+1");
  EXPECT_EQ(Text_Of(Product_Sym_Op(Op("-y,x,z+1/4"), Op("x+1/2,y,z"))), "-y,x+1/2,z+1/4");
  const Real_Vector_3 image = Apply_Sym_Op(Op("-y,x-y,z+1/3"), {0.1f, 0.2f, 0.3f});
  EXPECT_FLOAT_EQ(image[0], -0.2f);
  EXPECT_FLOAT_EQ(image[1], -0.1f);
  EXPECT_FLOAT_EQ(image[2], 0.3f + 1.0f / 3.0f);
}

TEST_F(Symmetry, HexagonalRotationsAndLetters) {
  const Space_Group_Type p6 = Build("P 6");
  std::vector<Int_Matrix_3x3> r;
  for (const auto& op : p6.Sym_Ops) r.push_back(op.Rotation);
  EXPECT_TRUE(Has_Hexagonal_Rotations(static_cast<int32_t>(r.size()), r));
  const Space_Group_Type p4 = Build("P 4/m m m");
  r.clear();
  for (const auto& op : p4.Sym_Ops) r.push_back(op.Rotation);
  EXPECT_FALSE(Has_Hexagonal_Rotations(static_cast<int32_t>(r.size()), r));
  // Only matrices 2.. are examined.
  EXPECT_FALSE(Has_Hexagonal_Rotations(1, std::vector<Int_Matrix_3x3>{Rot("x-y,x,z")}));
  EXPECT_TRUE(Is_Xyz_Letter("x"));
  EXPECT_TRUE(Is_Xyz_Letter("Z  "));
  EXPECT_FALSE(Is_Xyz_Letter(" x"));
  EXPECT_FALSE(Is_Xyz_Letter("xy"));
}

TEST_F(Symmetry, EqualSpaceGroupsComparesOperatorTexts) {
  const Space_Group_Type a = Build("P n n n");
  EXPECT_TRUE(Equal_SpaceGroups(a, a));
  EXPECT_FALSE(Equal_SpaceGroups(Space_Group_Type{}, Space_Group_Type{}));
  EXPECT_FALSE(Equal_SpaceGroups(a, Build("P N N N:1", "HMS")));
}

TEST_F(Symmetry, VectorListAllocation) {
  Vector_List_Type list;
  list.Tag = 7;
  Allocate_Vector_List(list, 5);
  EXPECT_EQ(list.Count, 5);
  EXPECT_EQ(list.Tag, 0);
  EXPECT_EQ(list.Vectors.Rows, 3);
  EXPECT_EQ(list.Vectors.Columns, 5);
  Allocate_Vector_List(list, 0, true);
  EXPECT_EQ(list.Vectors.Rows, 4);
  EXPECT_EQ(list.Vectors.Columns, 0);
}

// ---------------------------------------------------------------------------
// Lattice centring
// ---------------------------------------------------------------------------
TEST_F(Symmetry, LatticeCentringFromLetters) {
  Lattice_Centring_Vectors("-P 2ac 2n");
  EXPECT_EQ(Current_Lattice_Letter, "P");
  EXPECT_EQ(Current_Num_Lattice, 1);
  Lattice_Centring_Vectors(" c");
  EXPECT_EQ(Current_Lattice_Letter, "C");
  EXPECT_EQ(Current_Lattice_Index, 4);
  ASSERT_EQ(Current_Num_Lattice, 2);
  EXPECT_EQ(Current_Centring_Vectors[1], (Real_Vector_3{0.5f, 0.5f, 0}));
  Lattice_Centring_Vectors("F");
  ASSERT_EQ(Current_Num_Lattice, 4);
  EXPECT_EQ(Current_Centring_Vectors[1], (Real_Vector_3{0.5f, 0.5f, 0}));
  EXPECT_EQ(Current_Centring_Vectors[3], (Real_Vector_3{0, 0.5f, 0.5f}));
  Lattice_Centring_Vectors("Q");
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), "Wrong Lattice Symbol Q");
  EXPECT_EQ(Current_Num_Lattice, 1);
  EXPECT_EQ(Current_Lattice_Index, 7);  // kept from the last good call
  Lattice_Centring_Vectors("Z");
  EXPECT_EQ(Symmetry_Error_Text(), "Unconventional Lattice Symbol Z needs centring vectors");
  const std::vector<Real_Vector_3> user = {{0.5f, 0, 0}, {0, 0.5f, 0}};
  Lattice_Centring_Vectors("X", 2, user);
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(Current_Lattice_Letter, "Z");
  EXPECT_EQ(Current_Lattice_Index, 8);
  EXPECT_EQ(Current_Num_Lattice, 3);
  Lattice_Centring_Vectors("Z", 0, {});
  EXPECT_EQ(Current_Num_Lattice, 1);
  EXPECT_EQ(Current_Lattice_Index, 8);
  const std::vector<Real_Vector_3> too_many(Max_Centring_Vectors, Real_Vector_3{0.5f, 0, 0});
  Lattice_Centring_Vectors("Z", Max_Centring_Vectors, too_many);
  EXPECT_TRUE(Symmetry_Error());
}

TEST_F(Symmetry, LatticeTypeFromCentring) {
  struct Case {
    std::vector<Real_Vector_3> in;
    const char* letter;
    int32_t n;
  };
  const float t = 1.0f / 3.0f, tt = 2.0f / 3.0f;
  const std::vector<Case> cases = {
      {{{0.5f, 0.5f, 0}}, "C", 1},
      {{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}}, "F", 3},
      {{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, "I", 1},
      {{{tt, t, t}}, "R", 2},
      {{{t, tt, t}}, "Z", 2},
      {{{0, 0, 0}}, "P", 0},
  };
  for (const auto& c : cases) {
    std::vector<Real_Vector_3> v = c.in;
    int32_t n = static_cast<int32_t>(v.size());
    std::string letter;
    Lattice_Type_From_Centring(n, v, letter);
    EXPECT_EQ(letter, c.letter);
    EXPECT_EQ(n, c.n) << c.letter;
  }
  std::vector<Real_Vector_3> v = {{0.5f, 0.5f, 0}};
  int32_t n = 0;
  std::string letter;
  Lattice_Type_From_Centring(n, v, letter);
  EXPECT_EQ(letter, "P");
  EXPECT_EQ(v[0][0], 0.5f);
  // F is completed with (1/2,1/2,0).
  v = {{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}};
  n = 2;
  Lattice_Type_From_Centring(n, v, letter);
  ASSERT_EQ(n, 3);
  EXPECT_TRUE(std::find(v.begin(), v.end(), Real_Vector_3{0.5f, 0.5f, 0}) != v.end());
}

TEST_F(Symmetry, LatticeVectors) {
  EXPECT_TRUE(Is_Lattice_Vector({1, 0, -2}, "P"));
  EXPECT_TRUE(Is_Lattice_Vector({1, 0, -2}, "Q"));
  for (const char* l : {"C", "c", "F"}) EXPECT_TRUE(Is_Lattice_Vector({0.5f, 0.5f, 0}, l)) << l;
  for (const char* l : {"A", "I", "P", "z"}) EXPECT_FALSE(Is_Lattice_Vector({0.5f, 0.5f, 0}, l)) << l;
  EXPECT_TRUE(Is_Lattice_Vector({0.5f, 1.5f, 0.5f}, "I"));
  EXPECT_TRUE(Is_Lattice_Vector({1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}, "R"));
  const std::vector<Real_Vector_3> user = {{0.25f, 0, 0}};
  Lattice_Centring_Vectors("Z", 1, user);
  EXPECT_TRUE(Is_Lattice_Vector({1.25f, 0, 0}, "Z"));
  EXPECT_FALSE(Is_Lattice_Vector({0.5f, 0, 0}, "Z"));
}

// ---------------------------------------------------------------------------
// Rotation types, multiplication table, character tests
// ---------------------------------------------------------------------------
TEST_F(Symmetry, RotationTypes) {
  const std::vector<std::pair<const char*, int32_t>> cases = {
      {"x,y,z", 1},      {"-x,-y,-z", -1},  {"-x,-y,z", 2},    {"x,y,-z", -2},      {"-y,x-y,z", 3},
      {"y,-x+y,-z", -3}, {"-y,x,z", 4},     {"y,-x,-z", -4},   {"x-y,x,z", 6},      {"-x+y,-x,-z", -6},
      {"2x,y,z", 0},
  };
  for (const auto& [text, type] : cases) EXPECT_EQ(Rotation_Type(Rot(text)), type) << text;
  EXPECT_EQ(Rotation_Type(Int_Matrix_3x3{}), 0);
}

TEST_F(Symmetry, MultiplicationTable) {
  const Space_Group_Type g = Build("P 21/c");
  std::vector<std::vector<int32_t>> table(4, std::vector<int32_t>(4));
  Multiplication_Table(g, table);
  ASSERT_FALSE(Symmetry_Error());
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(table[0][static_cast<std::size_t>(i)], i + 1);
    EXPECT_EQ(table[static_cast<std::size_t>(i)][0], i + 1);
    std::set<int32_t> row(table[static_cast<std::size_t>(i)].begin(), table[static_cast<std::size_t>(i)].end());
    EXPECT_EQ(row.size(), 4u);
  }
  const Space_Group_Type c = Build("C 2/m");
  table.clear();
  Multiplication_Table(c, table, true);
  ASSERT_FALSE(Symmetry_Error());
  ASSERT_EQ(table.size(), 8u);
  for (const auto& row : table) EXPECT_EQ(std::set<int32_t>(row.begin(), row.end()).size(), 8u);
  Space_Group_Type broken = g;
  broken.Sym_Ops[3] = broken.Sym_Ops[2];
  Multiplication_Table(broken, table);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), " Problems constructing the multiplication Table of the space group: P 21/c");
  // A record whose count is far beyond its list: twice the count is formed without
  // overflow, and the table covers the operators the record holds.
  Clear_Symmetry_Error();
  Space_Group_Type huge = g;
  huge.Num_Ops = std::numeric_limits<int32_t>::max();
  table.clear();
  Multiplication_Table(huge, table);
  EXPECT_FALSE(Symmetry_Error());
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[1][1], 1);
}

TEST_F(Symmetry, DigitTests) {
  EXPECT_TRUE(Is_Digit(""));
  EXPECT_TRUE(Is_Digit("7"));
  EXPECT_TRUE(Is_Digit("12"));
  EXPECT_FALSE(Is_Digit("a"));
  EXPECT_FALSE(Is_Digit("1 "));
  EXPECT_TRUE(Is_Digit_1_To_6("6"));
  EXPECT_TRUE(Is_Digit_1_To_6("3 "));
  EXPECT_FALSE(Is_Digit_1_To_6("7"));
  EXPECT_FALSE(Is_Digit_1_To_6("36"));
}

// ---------------------------------------------------------------------------
// Operator texts
// ---------------------------------------------------------------------------
TEST_F(Symmetry, ReadOperatorTexts) {
  struct Case {
    const char* text;
    Int_Matrix_3x3 r;
    Real_Vector_3 t;
  };
  const float twelfth = 1.0f / 12.0f;
  const std::vector<Case> cases = {
      {"x,y,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
      {"X,Y,Z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
      {"-x+1/2,y,-z+1/2", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0.5f, 0, 0.5f}},
      {" - x , y , - z ", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, 0}},
      {"x-y,x,z+1/6", {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 1.0f / 6.0f}},
      {"2x+1,y,z", {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1, 0, 0}},
      {"2 x,y,z", {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},  // blanks aside, as in " - x"
      {"x+0.25,y,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.25f, 0, 0}},
      {"x+.5,y,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0, 0}},
      {"-1/12+x,y,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {-twelfth, 0, 0}},
      {"x+1/12,y,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {twelfth, 0, 0}},
      {"1/2-x,y,z", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0, 0}},
      {"1/2-2x,y,z", {{{-2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0, 0}},
      {"x,y,z,1", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
      {"x,y,z,", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
      {"x*y*z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Int_Matrix_3x3 r;
    Real_Vector_3 t;
    Read_Sym_Op_Text(c.text, 1, r, t);
    EXPECT_FALSE(Symmetry_Error()) << c.text << ": " << Symmetry_Error_Text();
    EXPECT_EQ(r, c.r) << c.text;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(t[i], c.t[i]) << c.text;
  }
  // Reading from a later start position.
  Int_Matrix_3x3 r;
  Real_Vector_3 t;
  Read_Sym_Op_Text("op: -x,y,z", 5, r, t);
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(r[0][0], -1);
}

TEST_F(Symmetry, ReadOperatorTextErrors) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"x,y", " Blank operator field"},
      {"x,y,", " Blank operator field"},
      {"x, ,z", " Blank operator field"},
      {"x,y,a", " Invalid character... a in operator string"},
      {"x,y,x", " The above operator is wrong: x,y,x"},
      {"x+1/,y,z", " The above operator is wrong: x+1/,y,z"},
  };
  for (const auto& [text, message] : cases) {
    Int_Matrix_3x3 r;
    Real_Vector_3 t;
    Read_Sym_Op_Text(text, 1, r, t);
    EXPECT_TRUE(Symmetry_Error()) << text;
    EXPECT_EQ(Symmetry_Error_Text(), message) << text;
  }
  Int_Matrix_3x3 r;
  Real_Vector_3 t;
  Read_Sym_Op_Text("x,y,x", 1, r, t, false);
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(r, (Int_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {1, 0, 0}}}));
  Read_Sym_Op_Text("x,y,z", 9, r, t);
  EXPECT_EQ(Symmetry_Error_Text(), " Blank operator field");
}

TEST_F(Symmetry, OperatorTextsWithATermDamagedAreRefusedNamingTheField) {
  // A damaged term changed the operator silently: "abc/2-z" took no translation, "1x/2" the
  // translation 0, "3/--1" the translation 3. Each is refused, and the field named.
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"-x,1/2+y,abc/2-z", "abc/2-z"},  // letters of no coordinate
      {"-x,1/2+y,1x/2-z", "1x/2-z"},    // a slash after a letter
      {"-x,1/2+y,1e/2-z", "1e/2-z"},
      {"x+3/--1,y,z", "x+3/--1"},        // a sign doubled
      {"--x,y,z", "--x"},
      {"+-x,y,z", "+-x"},
      {"x,y+,z", "y+"},                  // a sign without a term
      {"x,-,z", "-"},
      {"x1/2,y,z", "x1/2"},              // a term without a sign before it
      {"xy,y,z", "xy"},
      {"x,1/2 1/2+y,z", "1/2 1/2+y"},
      {"x,y,1/2z", "1/2z"},              // a coefficient that is no whole number
      {"x,y,0.5z", "0.5z"},
      {"x+/2,y,z", "x+/2"},              // a fraction of no whole numbers
      {"x+1.5/2,y,z", "x+1.5/2"},
      {"x+1/2.5,y,z", "x+1/2.5"},
      {"x+1/0,y,z", "x+1/0"},
      {"x+1.2.3,y,z", "x+1.2.3"},        // a second decimal point
      {"x+.,y,z", "x+."},
      {"x,100y,z", "100y"},              // a matrix element beyond any cell's
      {"x,y,99z+99z", "99z+99z"},
      {"x,y,z,-x", ",-x"},               // a fourth field
      {"x,y", "x,y"},                    // a field missing
      {"x, ,z", "x, ,z"},
  };
  for (const auto& [text, field] : damaged) {
    SCOPED_TRACE(text);
    Clear_Symmetry_Error();
    const Operator_Text_Reading_Type reading = Read_Operator_Text(text);
    EXPECT_FALSE(reading.Read());
    EXPECT_EQ(reading.Field, field);
    EXPECT_EQ(reading.Op, Sym_Op_Type{});
    // The refusal names the field, or the whole text when a field is missing.
    EXPECT_EQ(reading.Refusal, (field == text ? "the operator " : "the operator field ") + field + " cannot be read");
    EXPECT_FALSE(Symmetry_Error());    // the reading leaves no error state
    if (text == "x,y,z,-x") continue;  // the reader of operators takes three fields
    Int_Matrix_3x3 r;
    Real_Vector_3 t;
    Read_Sym_Op_Text(text, 1, r, t, false);
    EXPECT_TRUE(Symmetry_Error());
    // The reading's error text is the one the reader of operators gives.
    EXPECT_EQ(reading.Error, Symmetry_Error_Text());
  }
  // A field beyond 40 characters is cut in the refusal, so that its line and file fit.
  const std::string long_field = "x+" + std::string(50, '1') + "/" + std::string(50, '2');
  const Operator_Text_Reading_Type cut = Read_Operator_Text("-y," + long_field + ",z");
  EXPECT_EQ(cut.Field, long_field);
  EXPECT_EQ(cut.Refusal, "the operator field " + long_field.substr(0, 40) + "... cannot be read");
  // A rotation without a determinant reads unless an invertible operator is asked for; a
  // blank text never reads.
  Set_Symmetry_Error(" kept");
  EXPECT_TRUE(Read_Operator_Text("x,x,z").Read());
  const Operator_Text_Reading_Type singular = Read_Operator_Text("x,x,z", true);
  EXPECT_FALSE(singular.Read());
  EXPECT_EQ(singular.Field, "");
  EXPECT_EQ(singular.Error, " The above operator is wrong: x,x,z");
  EXPECT_EQ(singular.Refusal, "the operator x,x,z has no inverse");
  const Operator_Text_Reading_Type blank = Read_Operator_Text("   ");
  EXPECT_FALSE(blank.Read());
  EXPECT_EQ(blank.Error, " Blank operator field");
  EXPECT_EQ(blank.Refusal, "the operator is blank");
  // No reading touches the error state.
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), " kept");
  Clear_Symmetry_Error();
  // The forms files write read as before, with the field check passed.
  const float third = 1.0f / 3.0f;
  const std::vector<std::pair<std::string, std::pair<Int_Matrix_3x3, Real_Vector_3>>> sound = {
      {"-X, 1/2+Y, 1/2-Z", {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5f, 0.5f}}},
      {"+x,+y,+z", {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}},
      {"-x+y,-x,z+1/3", {{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, third}}},
      {"x+0.5,+.25+y,z-1.", {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0.25f, -1.0f}}},
      {"-2*x+y+1/6,2y,-z+2/3", {{{{-2, 1, 0}, {0, 2, 0}, {0, 0, -1}}}, {1.0f / 6.0f, 0, 2.0f / 3.0f}}},
  };
  for (const auto& [text, op] : sound) {
    SCOPED_TRACE(text);
    const Operator_Text_Reading_Type reading = Read_Operator_Text(text, true);
    EXPECT_TRUE(reading.Read()) << reading.Error;
    EXPECT_EQ(reading.Field, "");
    EXPECT_EQ(reading.Refusal, "");
    EXPECT_EQ(reading.Op.Rotation, op.first);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(reading.Op.Translation[i], op.second[i]);
    Int_Matrix_3x3 r;
    Real_Vector_3 t;
    Read_Sym_Op_Text(text, 1, r, t, false);
    EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
    EXPECT_EQ(r, op.first);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(t[i], op.second[i]);
  }
}

TEST_F(Symmetry, MagneticPartTextsWithATermOrTheNumberDamagedAreRefused) {
  for (const std::string text : {"--u,v,w,1", "u,v+,w,1", "uv,v,w,1", "u,v,w,+1x", "u,v,w,--1", "u,v,w,abc",
                                 "u,v,w,0.9.5"}) {
    Int_Matrix_3x3 m;
    int32_t n = 0;
    Read_MSym_Op_Text(text, m, n);
    EXPECT_TRUE(Symmetry_Error()) << text;
    EXPECT_EQ(Symmetry_Error_Text(), " The above operator is wrong " + text) << text;
  }
  // A phase or nothing after the last comma is no time reversal; both read as 0.
  for (const std::string text : {"u,-v+u,w,0.5", "u,v,w,"}) {
    Int_Matrix_3x3 m;
    int32_t n = 9;
    Read_MSym_Op_Text(text, m, n);
    EXPECT_FALSE(Symmetry_Error()) << text << Symmetry_Error_Text();
    EXPECT_EQ(n, 0) << text;
  }
}

TEST_F(Symmetry, LongRunsOfDigitsInOperatorTexts) {
  // A whole part or denominator beyond nine digits is no translation: the text is wrong.
  for (const std::string text : {"x+1/12345678901,y,z", "x+12345678901,y,z",
                                 "x+123456789012345678901234567890123456789012345,y,z",
                                 "x,y,-z+1/-9989999999999999z+19/9", "-x,y+1/2,-z+1/21 3 0.1 0.2 0.3 10.5"}) {
    Int_Matrix_3x3 r;
    Real_Vector_3 t;
    Read_Sym_Op_Text(text, 1, r, t);
    EXPECT_TRUE(Symmetry_Error()) << text;
    EXPECT_EQ(Symmetry_Error_Text(), " The above operator is wrong: " + text);
  }
  // Values count, not digits: leading zeros and long decimals read as usual.
  const std::vector<std::pair<std::string, float>> fine = {
      {"x+1/999999999,y,z", 1.0f / 999999999.0f},
      {"x+999999999,y,z", 999999999.0f},
      {"x+0000000000000000001/0000000000000002,y,z", 0.5f},
      {"x+0.333333333333333333333333333333333333333333333333,y,z", 1.0f / 3.0f},
  };
  for (const auto& [text, value] : fine) {
    Int_Matrix_3x3 r;
    Real_Vector_3 t;
    Read_Sym_Op_Text(text, 1, r, t);
    EXPECT_FALSE(Symmetry_Error()) << text << Symmetry_Error_Text();
    EXPECT_FLOAT_EQ(t[0], value) << text;
  }
}

TEST_F(Symmetry, WriteOperatorTexts) {
  const std::vector<std::pair<std::string, std::string>> round_trip = {
      {"x,y,z", "x,y,z"},
      {"-x,-y,z+1/2", "-x,-y,z+1/2"},
      {"x-y,x,z+1/6", "x-y,x,z+1/6"},
      {"y+1/3,-x+y+2/3,-z", "y+1/3,-x+y+2/3,-z"},
      {"2x,-3y,z+1.5", "2x,-3y,z+3/2"},
      {"x,y,z+1", "x,y,z+1"},
  };
  for (const auto& [in, out] : round_trip) EXPECT_EQ(Text_Of(Op(in)), out) << in;
  Real_Vector_3 t{0, 0.0002f, 0.00021f};
  const Int_Matrix_3x3 id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Text_Of(id, t), "x,y,z+0.0002");
  Int_Matrix_3x3 zero_row = id;
  zero_row[1] = {0, 0, 0};
  EXPECT_EQ(Text_Of(zero_row, {0, 0.25f, 0}), "x,1/4,z");
  EXPECT_EQ(Text_Of(zero_row, {0, 0, 0}), "x,,z");
  std::string cut;
  Sym_Op_To_Text(Rot("-x,-y,-z"), {0.5f, 0.5f, 0.5f}, cut, 8);
  EXPECT_EQ(cut, "-x+1/2,-");
}

TEST_F(Symmetry, WrittenTextsReadBack) {
  for (const char* symbol : {"I 41/a m d", "P 61 2 2", "F d -3 m", "R -3 c", "P 42/n b c"}) {
    const Space_Group_Type g = Build(symbol);
    ASSERT_FALSE(Symmetry_Error()) << symbol;
    for (std::size_t i = 0; i < g.Sym_Ops.size(); ++i) {
      Int_Matrix_3x3 r;
      Real_Vector_3 t;
      Read_Sym_Op_Text(g.Op_Texts[i], 1, r, t);
      EXPECT_EQ(r, g.Sym_Ops[i].Rotation) << g.Op_Texts[i];
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(t[c], g.Sym_Ops[i].Translation[c], 1e-5) << g.Op_Texts[i];
    }
  }
}

TEST_F(Symmetry, MagneticPartTexts) {
  struct Case {
    const char* text;
    Int_Matrix_3x3 m;
    int32_t number;
  };
  const std::vector<Case> cases = {
      {"msym -u,v,-w, 1", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 1},
      {"MSYM U,V,W,-1", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, -1},
      {"u,v,w,0.0", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0},
      {"dsym v,-u,w,1", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, 1},
  };
  for (const auto& c : cases) {
    Int_Matrix_3x3 m;
    int32_t n = 9;
    Read_MSym_Op_Text(c.text, m, n);
    EXPECT_FALSE(Symmetry_Error()) << c.text << Symmetry_Error_Text();
    EXPECT_EQ(m, c.m) << c.text;
    EXPECT_EQ(n, c.number) << c.text;
  }
  Int_Matrix_3x3 m;
  int32_t n;
  Read_MSym_Op_Text("u,v,q,1", m, n);
  EXPECT_EQ(Symmetry_Error_Text(), " Invalid character... q in Sym. Op.");
  Read_MSym_Op_Text("u,v", m, n);
  EXPECT_EQ(Symmetry_Error_Text(), " Blank operator field u,v");
  Read_MSym_Op_Text("uvw", m, n);
  EXPECT_EQ(Symmetry_Error_Text(), " Blank operator field uvw");
  Read_MSym_Op_Text("u,v,u,1", m, n, true);
  EXPECT_EQ(Symmetry_Error_Text(), " The above operator is wrong u,v,u,1");
}

TEST_F(Symmetry, SymmetryCodes) {
  std::string code;
  Write_Symmetry_Code(1, {0, 0, 0}, code);
  EXPECT_EQ(code, "");
  Write_Symmetry_Code(1, {0, 0, 1}, code);
  EXPECT_EQ(code, "_1.556");
  Write_Symmetry_Code(3, {0, 0, 0}, code);
  EXPECT_EQ(code, "_3");
  Write_Symmetry_Code(0, {1, 1, 1}, code);
  EXPECT_EQ(code, "");
  Write_Symmetry_Code(12, {-1, 1, 0}, code);
  EXPECT_EQ(code, "_12.465");
  Write_Symmetry_Code(1000, {0, 0, 0}, code);
  EXPECT_EQ(code, "_***");
  Write_Symmetry_Code(2, {7, 0, 0}, code);
  EXPECT_EQ(code, "_2.*55");
  // Components far outside the digit range, beyond the integer range or not numbers are
  // no digits either; none of them may pass for "no translation".
  const std::vector<std::pair<Real_Vector_3, std::string>> far = {
      {{4294967296.0f, 0, 0}, "_4.*55"},
      {{0, -1.0e30f, 0}, "_4.5*5"},
      {{0, 0, std::numeric_limits<float>::quiet_NaN()}, "_4.55*"},
      {{0, 0, std::numeric_limits<float>::infinity()}, "_4.55*"},
  };
  for (const auto& [lattice, expected] : far) {
    Write_Symmetry_Code(4, lattice, code);
    EXPECT_EQ(code, expected);
  }

  int32_t n;
  Real_Vector_3 t;
  Read_Symmetry_Code("", n, t);
  EXPECT_EQ(n, 1);
  Read_Symmetry_Code("_3", n, t);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(t, (Real_Vector_3{0, 0, 0}));
  Read_Symmetry_Code("_2.465", n, t);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(t, (Real_Vector_3{-1, 1, 0}));
  Read_Symmetry_Code("2.565", n, t);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(t, (Real_Vector_3{0, 1, 0}));
  Read_Symmetry_Code("_x.abc", n, t);  // unreadable parts keep the defaults
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t, (Real_Vector_3{0, 0, 0}));
  for (int32_t op = 1; op <= 48; op += 7) {
    const Real_Vector_3 lattice{static_cast<float>(op % 3 - 1), -2, 4};
    Write_Symmetry_Code(op, lattice, code);
    Read_Symmetry_Code(code, n, t);
    EXPECT_EQ(n, op);
    EXPECT_EQ(t, lattice);
  }
}

TEST_F(Symmetry, VectorFractionText) {
  std::string text;
  Vector_Fraction_Text({0.5f, 0, -0.25f}, text);
  EXPECT_EQ(text, "( 1/2,0,-1/4)");
  Vector_Fraction_Text({-1.0f / 3.0f, 2.0f / 3.0f, 0}, text);
  EXPECT_EQ(text, "(-1/3, 2/3,0)");
}

TEST_F(Symmetry, MatrixTexts) {
  struct Case {
    Real_Matrix_3x3 m;
    Real_Vector_3 t;
    const char* text;
  };
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  const std::vector<Case> cases = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "x,y,z"},
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {h, h, 0}, "x+1/2,y+1/2,z"},
      {{{{h, h, 0}, {-h, h, 0}, {0, 0, 1}}}, {0, 0, 0}, "x/2+y/2,-x/2+y/2,z"},
      {{{{t2, t1, t1}, {-t1, t1, t1}, {-t1, -t2, t1}}}, {0, 0, 0}, "2x/3+y/3+z/3,-x/3+y/3+z/3,-x/3-2y/3+z/3"},
      {{{{2, 2, 0}, {-1.5f, 0, 0}, {11.0f / 12.0f, 0, 0}}}, {0, 0, 0}, "2x+2y,-3x/2,11x/12"},
      {{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, h, -h}, "0,1/2,-1/2"},
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0002f, 0.00021f, 1.5f}, "x,y+0.0002,z+3/2"},
      {{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {-1, 0, 0}, "x-1,-y,z"},
  };
  for (const auto& c : cases) {
    std::string text;
    Matrix_To_Xyz_Text(c.m, c.t, text);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(Symmetry, RelatedOperatorTexts) {
  std::vector<std::string> list(48);
  int32_t count = 0;
  const Space_Group_Type p2m = Build("P 2/m");
  Related_Op_Texts(p2m, "x,y,z", count, list);
  EXPECT_EQ(count, p2m.Multiplicity / p2m.Num_Lattice);
  Related_Op_Texts(p2m, "0,0,0", count, list);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0], "0,0,0");
  EXPECT_FALSE(Symmetry_Error());
  const Space_Group_Type c2m = Build("C 2/m");
  Related_Op_Texts(c2m, "0,0,0", count, list);
  EXPECT_EQ(count, 1);
  const Space_Group_Type p21c = Build("P 21/c");
  Related_Op_Texts(p21c, "0,0,0", count, list);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[1], "0,1/2,1/2");
  Related_Op_Texts(p21c, " ", count, list);
  EXPECT_EQ(count, 0);
  // A singular position leaves the flag clear.
  Related_Op_Texts(Build("P 4/m m m"), "x,x,1/4", count, list);
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(count, 8);
}

// ---------------------------------------------------------------------------
// Hermann-Mauguin symbols
// ---------------------------------------------------------------------------
struct HM_Result {
  int32_t system = -1, centre = -1, lattice = -1, n = 0;
  std::string lattice_symbol;
  std::vector<std::string> ops;  // entries 2..n
};

HM_Result Interpret_HM(const std::string& symbol) {
  HM_Result r;
  std::vector<Int_Matrix_3x3> rot;
  std::vector<Real_Vector_3> tra;
  Get_SO_from_HMS(r.system, r.centre, r.lattice, r.n, rot, tra, r.lattice_symbol, symbol);
  r.ops = Texts_From(rot, tra, r.n);
  return r;
}

TEST_F(Symmetry, HermannMauguinExamples) {
  struct Case {
    const char* symbol;
    int32_t system;
    const char* lattice_symbol;
    int32_t centre;
    const char* ops;
  };
  const std::vector<Case> cases = {
      {"P 21/c", 2, "mP", 2, "-x,y+1/2,-z+1/2"},
      {"P n m a", 3, "oP", 2, "x+1/2,-y+1/2,-z+1/2; -x,y+1/2,-z; -x+1/2,-y,z+1/2"},
      {"P 21 21 21", 3, "oP", 1, "x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2; -x+1/2,-y,z+1/2"},
      {"C m c a", 3, "oC", 2, "x+1/2,-y+1/2,-z; -x+1/2,y,-z+1/2; -x,-y+1/2,z+1/2"},
      {"I 41/a", 4, "tI", 2, "-y+3/4,x+1/4,z+1/4; -x+1/2,-y,z+1/2; y+3/4,-x+3/4,z+3/4"},
      {"P 4/n b m", 4, "tP", 2,
       "-y+1/2,x,z; -x+1/2,-y+1/2,z; y,-x+1/2,z; -x,y+1/2,z; y+1/2,x+1/2,z; x+1/2,-y,z; -y,-x,z"},
      {"P 31 2 1", 5, "hP", 1, "-y,x-y,z+1/3; -x+y,-x,z+2/3; y,x,-z; x-y,-y,-z+2/3; -x,-x+y,-z+1/3"},
      {"P -6 c 2", 6, "hP", 1,
       "-y,x-y,z; -x+y,-x,z; x,y,-z+1/2; -y,x-y,-z+1/2; -x+y,-x,-z+1/2; -y,-x,z+1/2; -x+y,y,z+1/2; "
       "x,x-y,z+1/2; -y,-x,-z; -x+y,y,-z; x,x-y,-z"},
      {"P 21 3", 7, "cP", 1,
       "x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2; -x+1/2,-y,z+1/2; y,z,x; -y+1/2,-z,x+1/2; y+1/2,-z+1/2,-x; "
       "-y,z+1/2,-x+1/2; z,x,y; -z,x+1/2,-y+1/2; -z+1/2,-x,y+1/2; z+1/2,-x+1/2,-y"},
      {"P 2/m 2/m 2/m", 3, "oP", 2, "x,-y,-z; -x,y,-z; -x,-y,z"},
      {"P m m m", 3, "oP", 2, "x,-y,-z; -x,y,-z; -x,-y,z"},
      {"P n n n", 3, "oP", 2, "x,-y+1/2,-z+1/2; -x+1/2,y,-z+1/2; -x+1/2,-y+1/2,z"},
      {"P", 2, "mP", 1, "x,-y,z"},
      {"P 1 1 1", 2, "mP", 1, "x,y,z"},
      {"P 1 1 1/a", 2, "mP", 2, "x+1/2,y,z"},
      {"P 4 m", 4, "tP", 1, "-y,x,z; -x,-y,z; y,-x,z"},
  };
  for (const auto& c : cases) {
    const HM_Result r = Interpret_HM(c.symbol);
    ASSERT_FALSE(Symmetry_Error()) << c.symbol << ": " << Symmetry_Error_Text();
    EXPECT_EQ(r.system, c.system) << c.symbol;
    EXPECT_EQ(r.lattice_symbol, c.lattice_symbol) << c.symbol;
    EXPECT_EQ(r.centre, c.centre) << c.symbol;
    EXPECT_EQ(r.ops, Split(c.ops, ';')) << c.symbol;
  }
}

TEST_F(Symmetry, HermannMauguinSpellingsAndLattices) {
  const HM_Result reference = Interpret_HM("P 21/c");
  for (const char* spelling : {"p 21/c", "P21/c", "  P 21/c"}) {
    const HM_Result r = Interpret_HM(spelling);
    EXPECT_EQ(r.ops, reference.ops) << spelling;
    EXPECT_EQ(r.centre, 2) << spelling;
    EXPECT_EQ(r.lattice_symbol, "mP") << spelling;
  }
  const HM_Result fd3m = Interpret_HM("F d -3 m");
  EXPECT_EQ(fd3m.n, 24);
  EXPECT_EQ(fd3m.centre, 2);
  EXPECT_EQ(fd3m.ops[0], "x,-y+1/4,-z+1/4");
  EXPECT_EQ(fd3m.lattice, 7);
  const HM_Result r3 = Interpret_HM("R 3");
  EXPECT_EQ(r3.lattice, 6);
  EXPECT_EQ(r3.lattice_symbol, "hR");
  EXPECT_EQ(r3.n, 3);
  EXPECT_EQ(r3.centre, 1);
  const HM_Result r3bar = Interpret_HM("R -3");
  EXPECT_EQ(r3bar.ops, r3.ops);
  EXPECT_EQ(r3bar.centre, 2);
  EXPECT_EQ(Interpret_HM("P 4 m").ops, Interpret_HM("P 4").ops);
  EXPECT_EQ(Interpret_HM("P 2 2 2 2").ops, Interpret_HM("P 2 2 2").ops);
  EXPECT_EQ(Current_Lattice_Letter, "P");
  Interpret_HM("I 41/a m d");
  EXPECT_EQ(Current_Lattice_Letter, "I");
}

TEST_F(Symmetry, HermannMauguinErrors) {
  Lattice_Centring_Vectors("C");
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"X 2 3", " Wrong space-group symbol: X 2 3"},
      {" ", " Wrong space-group symbol:"},
      {"P 5", " The fivefold axis is not allowed"},
      {"P m c e", " The symbol: E is not allowed"},  // the glide e spells a setting only in C m c e and its kin
      {"P 2 2 21 m",
       " A mirror plane cannot be immediately followed by a rotation axis\r within the same symmetry direction"},
  };
  for (const auto& [symbol, message] : cases) {
    const HM_Result r = Interpret_HM(symbol);
    EXPECT_TRUE(Symmetry_Error()) << symbol;
    EXPECT_EQ(Symmetry_Error_Text(), message) << symbol;
    EXPECT_EQ(r.n, 1) << symbol;
    EXPECT_EQ(r.centre, -1) << symbol;  // not written
  }
  EXPECT_EQ(Interpret_HM("X 2 3").lattice, 0);
  EXPECT_EQ(Current_Lattice_Letter, "C");  // failed interpretations leave the lattice
}

TEST_F(Symmetry, HermannMauguinChecks) {
  const auto matrix = [](const std::string& d1, const std::string& d2, const std::string& d3) {
    HM_Symbol_Matrix m;
    const std::string d[3] = {d1, d2, d3};
    for (int i = 0; i < 3; ++i)
      for (int p = 0; p < 4; ++p) m[static_cast<std::size_t>(i)][static_cast<std::size_t>(p)] = p < static_cast<int>(d[i].size()) ? d[i][static_cast<std::size_t>(p)] : ' ';
    return m;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"21/C", ""},
      {"2M", " A rotation axis cannot be immediately followed by a plane\r within the same symmetry direction"},
      {"M2", " A mirror plane cannot be immediately followed by a rotation axis\r within the same symmetry direction"},
      {"MM", " The symbol: M has been repeated within the same symmetry direction"},
      {"M/N", " There is more than one plane within the same symmetry direction"},
      {"33", " The symbol: 3 has been repeated within the same symmetry direction"},
      {"12", " Screw axis: 1 2 not allowed"},
      {"5", " The fivefold axis is not allowed"},
      {"65", ""},
      {"E", " The symbol: E is not allowed"},
      {"7", " The symbol: 7 is not allowed"},
  };
  for (const auto& [direction, message] : cases) {
    Check_HM_Symbol(matrix("1", direction, "1"));
    EXPECT_EQ(Symmetry_Error(), !message.empty()) << direction;
    EXPECT_EQ(Symmetry_Error_Text(), message) << direction;
  }
}

// ---------------------------------------------------------------------------
// Hall symbols
// ---------------------------------------------------------------------------
struct Hall_Result {
  int32_t system = -1, centre = -1, lattice = -1, n = -1, generators = -1;
  std::string lattice_symbol;
  Real_Vector_3 inversion{};
  std::vector<std::string> ops;  // entries 2..n
};

Hall_Result Interpret_Hall(const std::string& symbol) {
  Hall_Result r;
  std::vector<Int_Matrix_3x3> rot;
  std::vector<Real_Vector_3> tra;
  Operators_From_Hall_Symbol(r.system, r.centre, r.lattice, r.n, rot, tra, r.lattice_symbol, r.inversion,
                             r.generators, symbol);
  r.ops = Texts_From(rot, tra, r.n);
  return r;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_F(Symmetry, HallSymbols) {
  Hall_Result r = Interpret_Hall("-P 1");
  EXPECT_EQ(r.centre, 2);
  EXPECT_EQ(r.lattice, 1);
  EXPECT_EQ(r.n, 1);
  EXPECT_EQ(r.generators, 1);
  EXPECT_EQ(r.lattice_symbol, "aP");
  r = Interpret_Hall("P 1");
  EXPECT_EQ(r.centre, 1);
  EXPECT_EQ(r.n, 1);
  // An explicit inversion at the origin is the centre: the list keeps the proper operators.
  r = Interpret_Hall("P -1");
  EXPECT_EQ(r.centre, 2);
  EXPECT_EQ(r.n, 1);
  r = Interpret_Hall("P 2 2 -1");
  EXPECT_EQ(r.centre, 2);
  EXPECT_EQ(r.n, 4);
  EXPECT_EQ(r.lattice_symbol, "oP");
  r = Interpret_Hall("P 2 -1n");
  EXPECT_EQ(r.centre, 0);
  EXPECT_EQ(r.inversion, (Real_Vector_3{0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(r.ops, std::vector<std::string>{"-x,-y,z"});
  r = Interpret_Hall("P 61 2 (0 0 -1)");
  EXPECT_EQ(r.n, 12);
  EXPECT_TRUE(Contains(r.ops, "-y,-x,-z+5/6"));
  EXPECT_TRUE(Contains(r.ops, "x-y,x,z+1/6"));
  r = Interpret_Hall("P 31 2c (0 0 1)");
  EXPECT_TRUE(Contains(r.ops, "-y,-x,-z+2/3"));
  r = Interpret_Hall("F 4d 2 3");
  EXPECT_TRUE(Contains(r.ops, "z,x,y"));
  EXPECT_TRUE(Contains(r.ops, "x,-y,-z"));
  EXPECT_EQ(r.n, 24);
  EXPECT_EQ(Interpret_Hall("P 2").lattice_symbol, "mP");
  EXPECT_EQ(Interpret_Hall("P2").n, 1);
  EXPECT_EQ(Interpret_Hall("p 2yb").ops, Interpret_Hall("P 2yb").ops);
  // The whole symbol is read, past 16 characters too: a matrix symbol after two blanks
  // is malformed wherever it stands.
  Interpret_Hall("-P 2ybc" + std::string(9, ' ') + "3");
  EXPECT_TRUE(Symmetry_Error());
  r = Interpret_Hall("-R 3 2\"");
  EXPECT_EQ(r.lattice_symbol, "hR");
  EXPECT_EQ(r.system, 5);
  EXPECT_EQ(Current_Lattice_Letter, "R");
}

TEST_F(Symmetry, HallSymbolErrors) {
  Hall_Result r = Interpret_Hall("Q 2");
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), " IBRAVL is Equal Zero");
  EXPECT_EQ(r.lattice, 0);
  for (const char* malformed : {"P 2  2", "P 5", "P 21", "P 2 2 2 2 2", "P -", "P 4\"", "P 3 2 2*", "P 1'"}) {
    r = Interpret_Hall(malformed);
    EXPECT_TRUE(Symmetry_Error()) << malformed;
    EXPECT_EQ(Symmetry_Error_Text(), std::string(150, ' ')) << malformed;
    EXPECT_EQ(r.n, 0) << malformed;
    EXPECT_EQ(r.lattice_symbol, "") << malformed;
  }
  // A threefold with a half translation along its axis does not close on the lattice.
  r = Interpret_Hall("P 3c");
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(r.n, 0);
}

// ---------------------------------------------------------------------------
// Generators and complete lists
// ---------------------------------------------------------------------------
struct Generated {
  int32_t system = -1, centre = -1, lattice = -1, n = 0, generators = -1;
  std::string lattice_symbol, letter;
  Real_Vector_3 inversion{};
  std::vector<std::string> ops;  // entries 2..n
  int32_t num_centring = -1;
  std::vector<Real_Vector_3> centring;
};

Generated Complete(const std::vector<std::string>& texts) {
  Generated g;
  std::vector<Int_Matrix_3x3> rot(texts.size());
  std::vector<Real_Vector_3> tra(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) Read_Sym_Op_Text(texts[i], 1, rot[i], tra[i]);
  g.n = static_cast<int32_t>(texts.size());
  Operators_From_Generators(g.system, g.centre, g.lattice, g.n, rot, tra, g.lattice_symbol, g.inversion,
                            g.generators, g.letter, g.num_centring, g.centring);
  g.ops = Texts_From(rot, tra, g.n);
  return g;
}

TEST_F(Symmetry, OperatorsFromGenerators) {
  Generated g = Complete({"-x,-y,z", "x,-y,-z"});
  EXPECT_EQ(g.lattice, 1);
  EXPECT_EQ(g.centre, 1);
  EXPECT_EQ(g.n, 4);
  EXPECT_EQ(g.generators, 2);
  EXPECT_EQ(g.lattice_symbol, "oP");
  g = Complete({"-x,-y,z", "-x,-y,-z"});
  EXPECT_EQ(g.centre, 2);
  EXPECT_EQ(g.n, 2);
  g = Complete({"-x,-y,z", "-x,-y,-z+1/2"});
  EXPECT_EQ(g.centre, 0);
  EXPECT_EQ(g.inversion, (Real_Vector_3{0, 0, 0.25f}));
  g = Complete({"x+1/2,y+1/2,z", "-x,y,-z"});
  EXPECT_EQ(g.letter, "C");
  EXPECT_EQ(g.generators, 1);
  EXPECT_EQ(g.n, 2);
  EXPECT_EQ(g.num_centring, 1);
  EXPECT_EQ(g.centring[0], (Real_Vector_3{0.5f, 0.5f, 0}));
  EXPECT_EQ(g.lattice_symbol, "mC");
  g = Complete({"x+1/2,y+1/2,z", "x,y+1/2,z+1/2"});
  EXPECT_EQ(g.letter, "F");
  EXPECT_EQ(g.num_centring, 3);
  g = Complete({"y,-x+y,-z"});
  EXPECT_EQ(g.n, 3);
  EXPECT_EQ(g.centre, 2);
  g = Complete({"x+1/3,y,z"});
  EXPECT_EQ(g.lattice, 8);
  EXPECT_EQ(g.letter, "Z");
  EXPECT_EQ(g.lattice_symbol, "aZ");
  // Two operators with the same rotation differ by a centring translation.
  g = Complete({"-x,y,-z", "-x+1/2,y+1/2,-z"});
  EXPECT_EQ(g.letter, "C");
  EXPECT_EQ(g.centre, 1);
  EXPECT_EQ(g.n, 2);
  // Mirror first: the reduced set holds the proper operators.
  g = Complete({"x,y,-z", "-x,-y,z", "-x,y,z"});
  EXPECT_EQ(g.centre, 2);
  EXPECT_EQ(g.n, 4);
  EXPECT_EQ(std::set<std::string>(g.ops.begin(), g.ops.end()), (std::set<std::string>{"-x,-y,z", "x,-y,-z", "-x,y,-z"}));
  // Centring translations that no conventional letter accounts for.
  g = Complete({"x,y+1/2,z+1/2", "x+1/2,y+1/2,z+1/2"});
  EXPECT_EQ(g.lattice, 8);
  EXPECT_EQ(g.num_centring, 3);
}

/// An operator as a key: its rotation and its translation in 24ths reduced to [0, 24).
std::array<int32_t, 12> Operator_Key(const Int_Matrix_3x3& r, const Real_Vector_3& t) {
  std::array<int32_t, 12> k{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k[static_cast<std::size_t>(3 * i + j)] = r[i][j];
  for (int i = 0; i < 3; ++i) k[static_cast<std::size_t>(9 + i)] = ((std::lround(24.0f * t[i]) % 24) + 24) % 24;
  return k;
}

std::set<std::array<int32_t, 12>> Operator_Keys(const Space_Group_Type& g) {
  std::set<std::array<int32_t, 12>> keys;
  for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(g.Multiplicity, 0)) && i < g.Sym_Ops.size(); ++i)
    keys.insert(Operator_Key(g.Sym_Ops[i].Rotation, g.Sym_Ops[i].Translation));
  return keys;
}

/// One typed set of generators and the whole group of cctbx (tools/symmetry_reference).
struct Closure_Case {
  std::string kind, label;
  int32_t number = 0;
  std::vector<std::string> generators;
  std::set<std::array<int32_t, 12>> group;
};

const std::vector<Closure_Case>& Closure_Cases() {
  static const std::vector<Closure_Case> cases = [] {
    std::vector<Closure_Case> v;
    std::ifstream f(std::string(ORVL_TEST_DATA) + "/generator_closure_reference.txt");
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string> fields = Split(line, '|');
      Closure_Case c;
      std::istringstream head(fields.at(0));
      head >> c.kind >> c.label;
      c.number = std::stoi(fields.at(1));
      if (!fields.at(2).empty()) c.generators = Split(fields.at(2), ';');
      for (const std::string& op : Split(fields.at(3), ';')) {
        Int_Matrix_3x3 r;
        Real_Vector_3 t;
        Read_Sym_Op_Text(op, 1, r, t, true);
        c.group.insert(Operator_Key(r, t));
      }
      v.push_back(std::move(c));
    }
    return v;
  }();
  return cases;
}

TEST_F(Symmetry, TypedGeneratorsOfEveryGroupReachTheWholeGroup) {
  // All 230 groups in their standard settings, with the generators in two orders, the 81
  // centred ones also without their centring translations (made by products), and random
  // changes of basis: the centring translations, then the generating operators.
  const auto& cases = Closure_Cases();
  ASSERT_EQ(cases.size(), 601u);
  for (const Closure_Case& c : cases) {
    Clear_Symmetry_Error();
    std::vector<std::string> typed = c.generators;
    if (typed.empty()) typed.push_back("x,y,z");
    const Space_Group_Type g = Build_From(typed, "GEN");
    const std::string what = c.kind + " " + c.label;
    ASSERT_FALSE(Symmetry_Error()) << what << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, static_cast<int32_t>(c.group.size())) << what;
    EXPECT_EQ(Operator_Keys(g), c.group) << what;
    // A standard setting is recognised as its tabulated group.
    if (c.kind != "BASIS") {
      EXPECT_EQ(g.Number, c.number) << what << " " << g.HM_Symbol;
    }
  }
}

TEST_F(Symmetry, BuiltInGeneratorsOfEveryGroupReachTheWholeGroup) {
  // The generators of the tables, typed back: every group closes and is recognised.
  std::map<int32_t, std::size_t> order;
  for (const Closure_Case& c : Closure_Cases())
    if (c.kind == "STD") order[c.number] = c.group.size();
  for (int32_t number = 1; number <= 230; ++number) {
    Clear_Symmetry_Error();
    std::string list;
    Generators_From_HM_Symbol(std::to_string(number), list);
    ASSERT_FALSE(Spacegroup_Tables_Error()) << number;
    std::vector<std::string> typed;
    for (const std::string& op : Split(Trim_Text(list), ';')) typed.push_back(Strip_Text(op));
    const Space_Group_Type g = Build_From(typed, "GEN");
    ASSERT_FALSE(Symmetry_Error()) << number << " " << list << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, static_cast<int32_t>(order[number])) << number << " " << list;
    EXPECT_EQ(g.Number, number) << number << " " << list << " " << g.HM_Symbol;
  }
}

TEST_F(Symmetry, GeneratorsThatDoNotClose) {
  Generated g = Complete({"-x,-y,z+1/3"});
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_GT(Len_Trim(Symmetry_Error_Text()), 0u);
  Space_Group_Type group;
  Set_SpaceGroup(" ", group, std::vector<std::string>{"-x,-y,z+1/3"}, 1, "GEN");
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(group.Multiplicity, 0);
}

/// An operator as its rotation and its translation in twelfths in [0,12), for comparing sets.
using Op_Key12 = std::pair<Int_Matrix_3x3, std::array<int32_t, 3>>;
Op_Key12 Key12(const Sym_Op_Type& op) {
  std::array<int32_t, 3> t{};
  for (int i = 0; i < 3; ++i) t[i] = ((static_cast<int32_t>(std::lround(12.0 * op.Translation[i])) % 12) + 12) % 12;
  return {op.Rotation, t};
}

/// The rhombohedral groups in the settings of tools/rhombohedral_settings/cctbx_settings.py.
struct Rhombohedral_Setting {
  std::string Name;
  int32_t Order = 0;
  std::vector<std::string> Generators, Products, Operators;
};
struct Refused_List {
  std::vector<std::string> Generators;
  std::string Closure;  // the order and the lattice points of sgtbx's closure
};

void Read_Rhombohedral_Settings(std::vector<Rhombohedral_Setting>& settings, std::vector<Refused_List>& refused) {
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/rhombohedral_settings.txt");
  ASSERT_TRUE(f.good());
  std::string line;
  const auto block = [&](std::vector<std::string>& into) {
    const int32_t n = std::stoi(line.substr(line.find(' ') + 1));
    into.resize(static_cast<std::size_t>(n));
    for (auto& t : into) std::getline(f, t);
  };
  while (std::getline(f, line)) {
    if (line.rfind("setting ", 0) == 0) {
      settings.emplace_back().Name = line.substr(8);
    } else if (line.rfind("order ", 0) == 0) {
      settings.back().Order = std::stoi(line.substr(6));
    } else if (line.rfind("generators ", 0) == 0) {
      block(settings.back().Generators);
    } else if (line.rfind("products ", 0) == 0) {
      block(settings.back().Products);
    } else if (line.rfind("operators ", 0) == 0) {
      block(settings.back().Operators);
    } else if (line.rfind("refused ", 0) == 0) {
      const std::string rest = line.substr(8);
      const std::size_t bar1 = rest.find('|'), bar2 = rest.find('|', bar1 + 1);
      ASSERT_NE(bar2, std::string::npos) << line;
      refused.push_back({{Trim_Text(rest.substr(0, bar1)), Trim_Text(rest.substr(bar1 + 1, bar2 - bar1 - 1))},
                         Trim_Text(rest.substr(bar2 + 1))});
    }
  }
}

TEST_F(Symmetry, RhombohedralGroupsOfEveryCentringOfHexagonalAxesBuildFromGenerators) {
  // The obverse, the reverse and the two centrings of the 60 degree cell, each with the
  // three-fold axes that keep it (sgtbx): typed with their centring, or without it, when the
  // products of the operators make it (a three-fold moved by a centring vector and the
  // inversion), they give the group of sgtbx.
  std::vector<Rhombohedral_Setting> settings;
  std::vector<Refused_List> refused;
  Read_Rhombohedral_Settings(settings, refused);
  ASSERT_EQ(settings.size(), 28u);
  int32_t from_products = 0;
  for (const Rhombohedral_Setting& s : settings) {
    std::set<Op_Key12> expected;
    for (const std::string& t : s.Operators) expected.insert(Key12(Op(t)));
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(s.Order)) << s.Name;
    for (const std::vector<std::string>* list : {&s.Generators, &s.Products}) {
      if (list->empty()) continue;
      SCOPED_TRACE(s.Name + (list == &s.Products ? " (centring from the products)" : " (centring typed)"));
      Clear_Symmetry_Error();
      const Space_Group_Type g = Build_From(*list, "GEN");
      ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
      EXPECT_EQ(g.Multiplicity, s.Order);
      EXPECT_EQ(g.Num_Lattice, 3);
      std::set<Op_Key12> built;
      for (int32_t k = 0; k < g.Multiplicity && k < static_cast<int32_t>(g.Sym_Ops.size()); ++k)
        built.insert(Key12(g.Sym_Ops[static_cast<std::size_t>(k)]));
      EXPECT_EQ(built, expected);
      from_products += list == &s.Products;
    }
  }
  EXPECT_EQ(from_products, 16);
  // A three-fold with a centring that it does not keep is no group on that lattice: sgtbx's
  // closure of the two has nine lattice points. Taking it for a group of nine operators on
  // three lattice points was a wrong answer.
  ASSERT_EQ(refused.size(), 4u);
  for (const Refused_List& r : refused) {
    SCOPED_TRACE(r.Generators[0] + " with " + r.Generators[1] + " (sgtbx: " + r.Closure + ")");
    Clear_Symmetry_Error();
    const Space_Group_Type g = Build_From(r.Generators, "GEN");
    EXPECT_TRUE(Symmetry_Error());
    EXPECT_EQ(Trim_Text(Symmetry_Error_Text()), Trim_Text(symmetry_detail::Not_Closed_Text));
    EXPECT_EQ(g.Multiplicity, 0);
  }
}

/// The groups of tools/symmetry_reference/make_unconventional_cell_reference.py (sgtbx).
struct Unconventional_Cell_Case {
  std::string Name;
  int32_t Order = 0;
  bool Letter = false;    // a centring of a lattice letter of the settings table
  std::string Centring;   // otherwise its translations, as sgtbx lists them
  std::vector<std::string> Generators, Operators;
};

void Read_Unconventional_Cells(std::vector<std::string>& bbmb, std::vector<Unconventional_Cell_Case>& cases,
                               const std::string& file = "unconventional_cells.txt") {
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/" + file);
  ASSERT_TRUE(f.good());
  std::string line;
  const auto block = [&](std::vector<std::string>& into) {
    into.resize(static_cast<std::size_t>(std::stoi(line.substr(line.find(' ') + 1))));
    for (auto& t : into) std::getline(f, t);
  };
  bool in_symbol = false;
  while (std::getline(f, line)) {
    if (line.rfind("symbol ", 0) == 0) {
      in_symbol = true;
    } else if (line.rfind("case ", 0) == 0) {
      in_symbol = false;
      cases.emplace_back().Name = line.substr(5);
    } else if (line.rfind("order ", 0) == 0) {
      cases.back().Order = std::stoi(line.substr(6));
    } else if (line.rfind("centring ", 0) == 0) {
      cases.back().Letter = line == "centring letter";
      if (!cases.back().Letter) cases.back().Centring = line.substr(15);
    } else if (line.rfind("generators ", 0) == 0) {
      block(cases.back().Generators);
    } else if (line.rfind("operators ", 0) == 0) {
      block(in_symbol ? bbmb : cases.back().Operators);
    }
  }
}

std::set<Op_Key12> Keys_Of(const std::vector<std::string>& texts) {
  std::set<Op_Key12> keys;
  for (const std::string& t : texts) keys.insert(Key12(Op(t)));
  return keys;
}

std::set<Op_Key12> Keys_Of(const Space_Group_Type& g) {
  std::set<Op_Key12> keys;
  for (int32_t k = 0; k < g.Multiplicity && k < static_cast<int32_t>(g.Sym_Ops.size()); ++k)
    keys.insert(Key12(g.Sym_Ops[static_cast<std::size_t>(k)]));
  return keys;
}

TEST_F(Symmetry, TheSymbolBbmbIsTheBcaSettingOfCccm) {
  std::vector<std::string> bbmb;
  std::vector<Unconventional_Cell_Case> cases;
  Read_Unconventional_Cells(bbmb, cases);
  ASSERT_EQ(bbmb.size(), 16u);
  // The symbol, short and full, in any spelling: sgtbx's operators, and the setting of the
  // table (which holds its symbol as B A M B), named by its symbol of the tables. The
  // spelling of the table, as older files give it, still reads.
  for (const std::string symbol : {"B b m b", "Bbmb", "B 2/b 2/m 2/b", "b b m b", "B a m b"}) {
    SCOPED_TRACE(symbol);
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
    EXPECT_EQ(g.Number, 66);
    EXPECT_EQ(g.Multiplicity, 16);
    EXPECT_EQ(Keys_Of(g), Keys_Of(bbmb));
    EXPECT_EQ(Trim_Text(g.Hall_Symbol), "-B 2b 2b");
    EXPECT_EQ(g.HM_Symbol, "B b m b");
  }
  // Its operators, recognised as that setting, and its Hall symbol name it so too.
  const Space_Group_Type from_operators = Build_From(bbmb, "GEN");
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(from_operators.HM_Symbol, "B b m b");
  EXPECT_EQ(Build("-B 2b 2b").HM_Symbol, "B b m b");
}

/// What the builder made of the generators of a case, each checked against sgtbx.
enum class Case_Outcome { Built, Named, Wrong };

/// Builds the generators of a case: a centring of a lattice letter, or one the builder
/// takes, gives the group of sgtbx; any other is refused with the centring named.
Case_Outcome Build_Or_Name(const Unconventional_Cell_Case& c) {
  Clear_Symmetry_Error();
  const Space_Group_Type g = Build_From(c.Generators, "GEN");
  if (c.Letter || !Symmetry_Error()) {
    EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, c.Order);
    EXPECT_EQ(Keys_Of(g), Keys_Of(c.Operators));
    return !Symmetry_Error() && g.Multiplicity == c.Order ? Case_Outcome::Built : Case_Outcome::Wrong;
  }
  EXPECT_EQ(g.Multiplicity, 0);
  std::string listed;
  for (std::size_t at = 0, next = 0; at < c.Centring.size(); at = next + 1) {
    next = std::min(c.Centring.find(';', at), c.Centring.size());
    listed += (listed.empty() ? "(" : " (") + c.Centring.substr(at, next - at) + ")";
  }
  const std::string expected = "The centring translations generated, " + listed +
                               ", are of no tabulated lattice: give the generators in a conventional cell";
  EXPECT_EQ(Strip_Text(Symmetry_Error_Text()), expected);
  return Strip_Text(Symmetry_Error_Text()) == expected ? Case_Outcome::Named : Case_Outcome::Wrong;
}

TEST_F(Symmetry, CentredGroupsWrittenInOtherCellsBuildOrNameTheirCentring) {
  // Generators without a pure translation, the centring made by their products (sgtbx
  // closes every list). A centring of a lattice letter builds the group of sgtbx. Another
  // one builds it on that lattice when two generators of one rotation give its translations;
  // when only products make it, it is named, with the advice to give the generators in a
  // conventional cell, rather than taken for generators that do not close.
  std::vector<std::string> bbmb;
  std::vector<Unconventional_Cell_Case> cases;
  Read_Unconventional_Cells(bbmb, cases);
  ASSERT_EQ(cases.size(), 74u);
  int32_t letter = 0, other_built = 0, named = 0;
  for (const Unconventional_Cell_Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Case_Outcome outcome = Build_Or_Name(c);
    (c.Letter ? letter : other_built) += outcome == Case_Outcome::Built;
    named += outcome == Case_Outcome::Named;
  }
  EXPECT_EQ(letter, 49);
  EXPECT_EQ(other_built, 16);
  EXPECT_EQ(named, 9);
  // The two lists of the issue are among the named ones: R -3 and R 3 c on axes whose
  // centring is (0,1/3,0), (0,2/3,0).
  for (const Unconventional_Cell_Case& c : cases)
    if (c.Name.starts_with("issue")) {
      Clear_Symmetry_Error();
      Build_From(c.Generators, "GEN");
      EXPECT_TRUE(
          Strip_Text(Symmetry_Error_Text()).starts_with("The centring translations generated, (0,1/3,0) (0,2/3,0),"))
          << c.Name;
    }
  std::printf("groups in other cells: %d of a lattice letter, %d on other lattices built, %d named\n", letter,
              other_built, named);
}

TEST_F(Symmetry, CubicFGroupsWrittenInOtherCellsBuildOrNameTheirCentring) {
  // The cubic F groups on axes of the cell volume of their conventional cell, two sets of
  // generators each (sgtbx closes every one): of order 48 to 192 with the centring of the
  // letter F, or one of no letter, which is named as for the other centred groups.
  std::vector<std::string> bbmb;
  std::vector<Unconventional_Cell_Case> cases;
  Read_Unconventional_Cells(bbmb, cases, "unconventional_f_cells.txt");
  ASSERT_EQ(cases.size(), 90u);
  int32_t built = 0, named = 0;
  for (const Unconventional_Cell_Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Case_Outcome outcome = Build_Or_Name(c);
    built += outcome == Case_Outcome::Built;
    named += outcome == Case_Outcome::Named;
  }
  std::printf("cubic F groups in other cells: %d built, %d named\n", built, named);
  EXPECT_EQ(built, 40);
  EXPECT_EQ(named, 50);
}

/// The symbols of a reference file of tools/symmetry_reference (each on a line that begins
/// with `head`) and sgtbx's operators of each.
std::vector<std::pair<std::string, std::vector<std::string>>> Read_Symbol_Blocks(const std::string& file,
                                                                                 const std::string& head) {
  std::vector<std::pair<std::string, std::vector<std::string>>> cases;
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/" + file);
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(head, 0) == 0) {
      cases.emplace_back().first = line.substr(head.size());
    } else if (line.rfind("operators ", 0) == 0 && !cases.empty()) {
      cases.back().second.resize(static_cast<std::size_t>(std::stoi(line.substr(10))));
      for (auto& t : cases.back().second) std::getline(f, t);
    }
  }
  return cases;
}

/// The Hall symbols with a change of origin of
/// tools/symmetry_reference/make_hall_origin_reference.py and sgtbx's operators of each.
std::vector<std::pair<std::string, std::vector<std::string>>> Read_Hall_Origin_Shifts() {
  return Read_Symbol_Blocks("hall_origin_shifts.txt", "hall ");
}

TEST_F(Symmetry, SettingSymbolsAsSgtbxWritesThemGiveItsOperators) {
  // A tabulated symbol followed by the change of basis of another setting, the new axes
  // and origin in the old ones ("P 42/n m c :2 (c+1/2,a,b-5/12)") or the new coordinates
  // of a point ("P b a n :2 (x,z,x-y)"), and the symbols with the double glide e that name
  // two settings (B b e b: B b c b and B b a b, of other origins in origin choice 2), read
  // as sgtbx reads them.
  const auto cases = Read_Symbol_Blocks("setting_symbols.txt", "symbol ");
  ASSERT_EQ(cases.size(), 120u);
  int32_t changed = 0;
  for (const auto& [symbol, operators] : cases) {
    SCOPED_TRACE(symbol);
    Clear_Symmetry_Error();
    const Space_Group_Type g = Build(symbol);
    ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, static_cast<int32_t>(operators.size()));
    EXPECT_EQ(Keys_Of(g), Keys_Of(operators));
    changed += symbol.find('(') != std::string::npos;
  }
  EXPECT_EQ(changed, 94);
}

TEST_F(Symmetry, OnlyASymbolWithADoubleGlideNamesOtherSettings) {
  // B b e b names B b c b and B b a b, of other origins in origin choice 2: the second is
  // the other reading, in either case of the letters; symbols without the double glide e
  // (its settings written out among them) name none.
  struct Case {
    std::string_view symbol;
    std::vector<std::string> others;  // the symbols of the other rows
  };
  const std::vector<Case> cases = {
      {"B b e b", {"B B A B"}}, {"b b e b", {"B B A B"}}, {"B b c b", {}}, {"B b a b", {}},
      {"C m c e", {}},          {"P m m m", {}},          {"F d -3 m", {}}, {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> others;
    for (const int32_t row : Other_Double_Glide_Rows(c.symbol)) others.push_back(Trim_Text(Spgr_Info_Row(row).HM_Symbol));
    EXPECT_EQ(others, c.others) << c.symbol;
  }
}

TEST_F(Symmetry, ASettingSymbolWithAChangeOfBasisThatCannotBeAppliedIsRefusedNamingIt) {
  // A change to a larger cell (sgtbx builds a C-centred P 4/m m m from the first), one whose
  // new axes are not translations of the group (half a primitive cell, which sgtbx takes
  // for one), one of fractions, and one that is no change of basis: each named whole,
  // within the error text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"P 4/m m m (a-b,a+b,c)", " The change of basis (a-b,a+b,c) of P 4/m m m takes a cell of a larger volume, which is not read"},
      {"P 4/m m m (x+y,-x+y,z)", " The change of basis (x+y,-x+y,z) of P 4/m m m is not one of a cell of its lattice"},
      {"F m -3 m (1/2*b+1/2*c,1/2*a+1/2*c,1/2*a+1/2*b)",
       " The change of basis (1/2*b+1/2*c,1/2*a+1/2*c,1/2*a+1/2*b) of F m -3 m cannot be read"},
      {"P n m a (a,b)", " The change of basis (a,b) of P n m a cannot be read"},
  };
  for (const auto& [symbol, message] : cases) {
    SCOPED_TRACE(symbol);
    Clear_Symmetry_Error();
    const Space_Group_Type g = Build(symbol);
    EXPECT_TRUE(Symmetry_Error());
    EXPECT_EQ(Trim_Text(Symmetry_Error_Text()), Trim_Text(message));
    EXPECT_EQ(g.Multiplicity, 0);
  }
}

TEST_F(Symmetry, OperatorTextsWithCoefficientsOfAnyWholeNumberAreRead) {
  // cctbx writes the operators of a group in a skewed cell with products "2*y"; "2y" and
  // a "*" that stands for a separator read as before.
  const std::vector<std::pair<std::string, Int_Matrix_3x3>> cases = {
      {"2*y-z+1/6,y+1/2,x", {{{0, 2, -1}, {0, 1, 0}, {1, 0, 0}}}},
      {"x-4*y+2*z+11/12,-y+2/3,-2*x-2*y-z+1/2", {{{1, -4, 2}, {0, -1, 0}, {-2, -2, -1}}}},
      {"-3*x+z, 2 * y ,x", {{{-3, 0, 1}, {0, 2, 0}, {1, 0, 0}}}},
      {"2y,x,z", {{{0, 2, 0}, {1, 0, 0}, {0, 0, 1}}}},
  };
  for (const auto& [text, matrix] : cases) {
    SCOPED_TRACE(text);
    Int_Matrix_3x3 r{};
    Real_Vector_3 t{};
    Read_Sym_Op_Text(text, 1, r, t, false);
    EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
    EXPECT_EQ(r, matrix);
  }
  Int_Matrix_3x3 r{};
  Real_Vector_3 t{};
  Read_Sym_Op_Text("2*y-z+1/6,y+1/2,x", 1, r, t, false);
  EXPECT_FLOAT_EQ(t[0], 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(t[1], 0.5f);
}

TEST_F(Symmetry, HallSymbolsWithAChangeOfOriginGiveTheOperatorsOfSgtbx) {
  // Components from 0 to 11 with either sign, two-digit ones, symbols of more than 16 and
  // of more than 20 characters: typed as a symbol or named as a Hall symbol, each gives
  // sgtbx's operators, and the record keeps the whole symbol.
  const auto cases = Read_Hall_Origin_Shifts();
  ASSERT_EQ(cases.size(), 113u);
  int32_t past_16 = 0, past_20 = 0;
  for (const auto& [symbol, operators] : cases) {
    for (const std::optional<std::string_view> mode :
         {std::optional<std::string_view>(), std::optional<std::string_view>("HAL")}) {
      SCOPED_TRACE(symbol + (mode ? " (HAL)" : ""));
      Clear_Symmetry_Error();
      const Space_Group_Type g = Build(symbol, mode);
      ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
      EXPECT_EQ(g.Multiplicity, static_cast<int32_t>(operators.size()));
      EXPECT_EQ(Keys_Of(g), Keys_Of(operators));
      EXPECT_EQ(g.Hall_Symbol, Upper_Case(symbol));
    }
    past_16 += symbol.size() > 16;
    past_20 += symbol.size() > 20;
  }
  EXPECT_EQ(past_16, 50);
  EXPECT_EQ(past_20, 10);
}

TEST_F(Symmetry, HallSymbolsWithAChangeOfOriginThatCannotBeReadAreRefusedWithTheReason) {
  // sgtbx refuses each of these too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-P 1 (0 7)", "is not three whole numbers of twelfths"},
      {"-P 1 (0 7 0 0)", "is not three whole numbers of twelfths"},
      {"-P 1 (0 a 0)", "is not three whole numbers of twelfths"},
      {"-P 1 (0 - 7 0)", "is not three whole numbers of twelfths"},
      {"P 1 (1/2 0 0)", "is not three whole numbers of twelfths"},
      {"-P 2ac 2n (0 0 1", "has no closing bracket"},
      {"-P 1 (0 7 0) x", "has text after its closing bracket"},
  };
  for (const auto& [symbol, reason] : cases) {
    SCOPED_TRACE(symbol);
    Clear_Symmetry_Error();
    const Space_Group_Type g = Build(symbol, "HAL");
    EXPECT_TRUE(Symmetry_Error());
    EXPECT_EQ(Symmetry_Error_Text(), " The change of origin of the Hall symbol " + Upper_Case(symbol) + " " + reason);
    EXPECT_EQ(g.Multiplicity, 0);
  }
}

TEST_F(Symmetry, InversionsThatDoNotMapTheGroupOntoItselfAreRefused) {
  // The builder doubles the generated operators with the inversion taken out as the
  // centre: when the inversion does not map them onto themselves modulo the lattice,
  // the operators together generate a translation that is not a lattice one (found by
  // an exact closure of each list over the rationals), and the list is refused.
  const std::string message =
      " The operators do not close: they generate a translation that is not a lattice translation";
  const std::vector<std::vector<std::string>> cases = {
      {"-y,x,z+1/4", "-x,-y,-z"},                 // 4(1) screw, inversion at the origin: (0,0,1/2)
      {"-x,-y,-z", "-y,x,z+1/4"},                 // the same, inversion first
      {"-y,x,z+1/4", "-x,-y,-z+1/4"},             // 4(1), inversion on the axis at z = 1/8
      {"-x,-y,z+1/2", "-x+1/6,-y,-z"},            // 2(1), centre 1/12 off the axis: (1/3,0,0)
      {"x+1/2,y+1/2,z", "-x,-y,z", "-x+1/4,-y,-z"},  // C lattice, centre (1/8,0,0): (1/2,0,0)
      {"-x,-y,z", "-x,-y,-z", "-x+1/2,-y,-z"},    // two inversions a quarter apart: (1/2,0,0)
      {"y,-x+y,-z", "-x,-y,-z+1/2"},              // -3 generates an inversion at the origin: (0,0,1/2)
      {"-y+1/12,x-y+7/12,z", "-x+3/4,-y+1/2,-z+3/4"},     // a 3-fold the centre does not fit
      {"-y+13/12,x-y-5/12,z+2", "-x-1/4,-y+3/2,-z-5/4"},  // the same, written otherwise
  };
  for (const auto& generators : cases) {
    Clear_Symmetry_Error();
    const Space_Group_Type g = Build_From(generators, "GEN");
    EXPECT_TRUE(Symmetry_Error()) << generators[0] << "; " << generators[1];
    EXPECT_EQ(Symmetry_Error_Text(), message) << generators[0] << "; " << generators[1];
    EXPECT_EQ(g.Multiplicity, 0) << generators[0] << "; " << generators[1];
    EXPECT_TRUE(g.Sym_Ops.empty()) << generators[0] << "; " << generators[1];
    Clear_Symmetry_Error();
    Complete(generators);
    EXPECT_TRUE(Symmetry_Error()) << generators[0] << "; " << generators[1];
    EXPECT_EQ(Symmetry_Error_Text(), message) << generators[0] << "; " << generators[1];
  }
  // Their neighbours that are groups are built: the centre on a quarter of the axis
  // distance, one inversion for two given a lattice translation apart.
  const std::vector<std::pair<std::vector<std::string>, int32_t>> groups = {
      {{"-x,-y,z+1/2", "-x+1/2,-y,-z"}, 4},
      {{"x+1/2,y+1/2,z", "-x,-y,z", "-x+1/4,-y+1/4,-z"}, 8},
      {{"-x,-y,z", "-x,-y,-z", "-x+1/2,-y+1/2,-z", "x+1/2,y+1/2,z"}, 8},
      {{"-y,x,z+1/4", "-x+1/2,-y,-z+1/4", "x+1/2,y+1/2,z+1/2"}, 16},
      // The 3(1) screw that the inversion turns into 3(2) makes the reverse rhombohedral
      // centring (1/3,2/3,1/3): R -3 in its reverse setting, origin at (0,0,1/4) (sgtbx).
      {{"-y+1/3,x-y+2/3,z+1/3", "-x,-y,-z+1/2"}, 18},
  };
  for (const auto& [generators, multiplicity] : groups) {
    Clear_Symmetry_Error();
    const Space_Group_Type g = Build_From(generators, "GEN");
    EXPECT_FALSE(Symmetry_Error()) << generators[0] << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, multiplicity) << generators[0];
  }
}

TEST_F(Symmetry, GeneratorsMustBeCrystallographicRotations) {
  // Texts that pass the generator check of their text but whose rotations, as read,
  // are not unimodular or not of finite order, and generators of no finite group:
  // refused before their products could grow without bound.
  const std::string order = " The rotation of a generator is not of order 1, 2, 3, 4 or 6: ";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"x,y,3z+1/2"}, "The matrix corresponding to a generator has a determinant with absolute value different of 1.0"},
      {{"-x,y+1/2,-x-2y+3z"},
       "The matrix corresponding to a generator has a determinant with absolute value different of 1.0"},
      // A term without a sign before it is a damaged text, refused as one.
      {{"x,y,z+1/23z"}, " The above operator is wrong: x,y,z+1/23z"},
      {{"-x,y+1/2,-z", "x+1/2 2x,y,z"}, " The above operator is wrong: x+1/2 2x,y,z"},
      {{"2x+y,x+y,z"}, order + "2x+y,x+y,z"},
      {{"x+y,y,z+1/2"}, order + "x+y,y,z+1/2"},
      {{"x,-y,z", "2x+3y,-x-2y,z"},
       " The operators do not generate a crystallographic group: a product is not of order 1, 2, 3, 4 or 6"},
  };
  for (const auto& [generators, message] : cases) {
    const Space_Group_Type g = Build_From(generators, "GEN");
    EXPECT_TRUE(Symmetry_Error()) << generators[0];
    EXPECT_EQ(Symmetry_Error_Text(), message) << generators[0];
    EXPECT_EQ(g.Multiplicity, 0);
  }
  // The same checks in the completion itself, on rotations given as matrices.
  Generated c = Complete({"x,y,9z"});
  EXPECT_EQ(Symmetry_Error_Text(),
            "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  std::vector<Int_Matrix_3x3> rot = {{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}};
  std::vector<Real_Vector_3> tra(1);
  int32_t system, centre, lattice, n = 1, generators;
  std::string symbol, letter;
  Real_Vector_3 inversion;
  Operators_From_Generators(system, centre, lattice, n, rot, tra, symbol, inversion, generators, letter);
  EXPECT_TRUE(Symmetry_Error());
  // Two involutions of an unusual basis whose product is again one: a finite group.
  Clear_Symmetry_Error();
  const Space_Group_Type g = Build_From({"-x,-y,z", "2x+3y,-x-2y,z"}, "GEN");
  EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(g.Multiplicity, 4);
}

TEST_F(Symmetry, CentringTranslationsBeyondTheRoom) {
  // (0,1/2,1/215) has more distinct multiples than the current lattice can hold: the
  // completion stops at once, and the generators are refused.
  std::vector<Real_Vector_3> v = {{0, 0.5f, 1.0f / 215.0f}};
  int32_t n = 1;
  std::string letter;
  Lattice_Type_From_Centring(n, v, letter);
  EXPECT_EQ(letter, "Z");
  EXPECT_EQ(n, Max_Centring_Vectors);
  const Space_Group_Type g = Build_From({"-x,-y,z", "x,y+1/2,z+1/215"}, "GEN");
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), " Too many centring translations among the generators");
  EXPECT_EQ(g.Multiplicity, 0);
  // A centring of exactly the lattice's room less the zero translation still fits.
  Clear_Symmetry_Error();
  const Space_Group_Type many = Build_From({"x+1/12,y,z", "x,y+1/12,z"}, "GEN");
  EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(many.Num_Lattice, 144);
  EXPECT_EQ(many.Multiplicity, 144);
}

/// The operator texts of a group, as a set.
std::set<std::string> Text_Set(const Space_Group_Type& g) {
  std::set<std::string> texts;
  for (const auto& t : g.Op_Texts) texts.insert(Trim_Text(t));
  return texts;
}

TEST_F(Symmetry, GeneratorTranslationsOffTheTwelfthsAreRefused) {
  // The completion works in twelfths: a translation that is none would have been
  // rounded into another group (the first list gave six operators such as
  // -y+5/12,x-y+5/12,z) or into a list that never closes.
  const std::string message = " A translation of the operators is not a multiple of 1/12 on: Operators_From_Generators";
  const std::vector<std::vector<std::string>> cases = {
      {"-y+3/8,x-y+3/8,z", "-x+1/4,-y+1/2,-z+3/4"},  // P -3 with its origin at (1/8,1/4,3/8)
      {"-y+1/8,x+7/8,z"},                            // P 4 with its origin at (1/8,0,0)
      {"x-y+1/8,x,z+1/2", "-x,-y,-z"},               // a sixfold screw off the twelfths
      {"-x,-y,z", "x+3/8,-y,-z"},
      {"x,y,-z+0.3"},
      {"-x,-y,z", "-x+1/8,-y,-z"},                   // the inversion at (1/16,0,0)
      {"-x,-y,z", "x+1/8,y,z"},                      // a centring translation of 1/8
      {"-x+1/4,-y,z", "-x+5/8,-y,z"},                // same rotation, 3/8 apart
  };
  for (const auto& generators : cases) {
    Clear_Symmetry_Error();
    const Space_Group_Type g = Build_From(generators, "GEN");
    EXPECT_TRUE(Symmetry_Error()) << generators[0];
    EXPECT_EQ(Symmetry_Error_Text(), message) << generators[0];
    EXPECT_EQ(g.Multiplicity, 0) << generators[0];
    EXPECT_TRUE(g.Sym_Ops.empty()) << generators[0];
    Clear_Symmetry_Error();
    Complete(generators);
    EXPECT_TRUE(Symmetry_Error()) << generators[0];
    EXPECT_EQ(Symmetry_Error_Text(), message) << generators[0];
  }
}

TEST_F(Symmetry, GroupsShiftedByTwelfthsAreStillBuiltFromGenerators) {
  // Every operator of a tabulated group moved to a new origin p (in twelfths), given
  // as generators: the same operators come back.
  const std::vector<std::pair<std::string, std::array<int, 3>>> cases = {
      {"P -3", {1, 3, 5}},       {"P 41 21 2", {1, 2, 3}}, {"P 63/m m c", {2, 1, 6}}, {"I 41/a m d", {3, 3, 3}},
      {"F d -3 m", {9, 10, 11}}, {"R -3 c", {4, 8, 7}},     {"P 6 2 2", {5, 7, 1}},    {"P a -3", {11, 1, 6}},
  };
  for (const auto& [symbol, twelfths] : cases) {
    Clear_Symmetry_Error();
    const Space_Group_Type base = Build(symbol);
    ASSERT_FALSE(Symmetry_Error()) << symbol;
    std::vector<std::string> generators;
    for (const auto& op : base.Sym_Ops) {
      Real_Vector_3 t = op.Translation;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i] += static_cast<float>(op.Rotation[i][j] - (i == j)) * twelfths[j] / 12.0f;
      generators.push_back(Text_Of(op.Rotation, Reduce_Mod_One(t)));
    }
    const Space_Group_Type g = Build_From(generators, "GEN");
    EXPECT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, base.Multiplicity) << symbol;
    EXPECT_EQ(Text_Set(g), std::set<std::string>(generators.begin(), generators.end())) << symbol;
  }
  // Whole twelfths written beyond 1, below 0 or as decimals are the same translations
  // (the centre of an inversion is kept as given, so it is written alike in each pair).
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> spellings = {
      {{"-y+4/3,x-y-7/12,z+2", "-x-5/6,-y+3/2,-z-3/4"}, {"-y+1/3,x-y+5/12,z", "-x+1/6,-y+1/2,-z+1/4"}},
      {{"-y+0.6667,x-y+0.5833,z", "-x+5/6,-y+1/2,-z+1/6"}, {"-y+2/3,x-y+7/12,z", "-x+5/6,-y+1/2,-z+1/6"}},
      {{"x+1,y-1/2,z+7/6", "-x+1/6,y,-z"}, {"x,y+1/2,z+1/6", "-x+1/6,y,-z"}},
  };
  for (const auto& [written, plain] : spellings) {
    Clear_Symmetry_Error();
    const Space_Group_Type a = Build_From(written, "GEN");
    EXPECT_FALSE(Symmetry_Error()) << written[0] << ": " << Symmetry_Error_Text();
    const Space_Group_Type b = Build_From(plain, "GEN");
    EXPECT_GT(a.Multiplicity, 0) << written[0];
    EXPECT_EQ(Text_Set(a), Text_Set(b)) << written[0];
  }
}

TEST_F(Symmetry, CompleteListsOffTheTwelfthsAreKeptButNotSpelled) {
  // A complete list is kept as given whatever its translations; its Hall symbol,
  // spelled in twelfths, is refused and the group left as it was.
  const std::vector<std::vector<std::string>> cases = {
      {"x,y,z", "-y+3/8,x-y+3/8,z", "-x+y,-x+3/8,z"},  // P 3 with its origin at (1/8,1/4,0)
      {"x,y,z", "-x+1/8,-y,-z"},                       // the inversion at (1/16,0,0)
  };
  for (const auto& ops : cases) {
    Clear_Symmetry_Error();
    Space_Group_Type g = Build_From(ops, "FIX");
    ASSERT_FALSE(Symmetry_Error()) << ops[1] << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, static_cast<int32_t>(ops.size())) << ops[1];
    EXPECT_EQ(Trim_Text(g.Op_Texts[1]), ops[1]);
    const Space_Group_Type before = g;
    std::string hall = "untouched";
    Identify_Setting_From_Operators(g, hall);
    EXPECT_TRUE(Symmetry_Error()) << ops[1];
    EXPECT_EQ(Symmetry_Error_Text(),
              " A translation of the operators is not a multiple of 1/12 on: Identify_Setting_From_Operators");
    EXPECT_EQ(hall, "untouched");
    EXPECT_EQ(g.HM_Symbol, before.HM_Symbol);
    EXPECT_EQ(g.Setting_Type, before.Setting_Type);
  }
}

struct Listed {
  int32_t system = -1, centre = -1, lattice = -1;
  std::string lattice_symbol, letter;
  Real_Vector_3 inversion{};
};

Listed From_List(const std::vector<std::string>& texts, std::optional<std::string_view> letter) {
  Listed l;
  std::vector<Int_Matrix_3x3> rot(texts.size());
  std::vector<Real_Vector_3> tra(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) Read_Sym_Op_Text(texts[i], 1, rot[i], tra[i]);
  Lattice_From_Operators(l.system, l.centre, l.lattice, static_cast<int32_t>(texts.size()), rot, tra,
                         l.lattice_symbol, l.inversion, l.letter, letter);
  return l;
}

TEST_F(Symmetry, LatticeFromOperators) {
  const std::vector<std::string> p2m = {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"};
  Listed l = From_List(p2m, "Z");
  EXPECT_EQ(l.letter, "P");
  EXPECT_EQ(l.centre, 2);
  std::vector<std::string> c2m = p2m;
  for (const char* t : {"x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z", "-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z"}) c2m.push_back(t);
  l = From_List(c2m, "Z");
  EXPECT_EQ(l.letter, "Z");
  EXPECT_EQ(l.lattice, 8);
  EXPECT_EQ(Current_Num_Lattice, 2);
  EXPECT_EQ(Current_Centring_Vectors[1], (Real_Vector_3{0.5f, 0.5f, 0}));
  EXPECT_EQ(l.centre, 0);
  EXPECT_EQ(l.inversion, (Real_Vector_3{0.25f, 0.25f, 0}));
  l = From_List({"x,y,z", "x,y,z", "-x,-y,-z"}, "P");
  EXPECT_EQ(l.letter, "Z");
  EXPECT_EQ(Current_Num_Lattice, 2);
  const std::vector<std::pair<std::vector<std::string>, const char*>> unlettered = {
      {{"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, "F"},
      {{"x,y,z", "x+1/2,y+1/2,z+1/2"}, "I"},
      {{"x,y,z", "x+2/3,y+1/3,z+1/3"}, "R"},
      {{"x,y,z", "x+1/3,y,z"}, "Z"},
      {{"x,y,z", "-x,-y,z"}, "P"},
  };
  for (const auto& [texts, letter] : unlettered) EXPECT_EQ(From_List(texts, std::nullopt).letter, letter);
  EXPECT_EQ(From_List({"x,y,z", "-x,-y,z"}, std::nullopt).lattice_symbol, "mP");
}

// ---------------------------------------------------------------------------
// Hall symbol and tabulated setting of a group
// ---------------------------------------------------------------------------
Space_Group_Type Reduced_Set(const std::string& lattice, int32_t centric, const std::vector<std::string>& ops,
                             Real_Vector_3 centre = {0, 0, 0}) {
  Space_Group_Type g;
  g.Lattice_Letter = lattice;
  g.Centric_Code = centric;
  g.Centre_Coord = centre;
  g.Num_Ops = static_cast<int32_t>(ops.size());
  for (const auto& t : ops) g.Sym_Ops.push_back(Op(t));
  g.Multiplicity = g.Num_Ops;
  return g;
}

std::string Derived_Hall(Space_Group_Type& g) {
  std::string text;
  Identify_Setting_From_Operators(g, text);
  return text;
}

TEST_F(Symmetry, HallSymbolOfOperators) {
  struct Case {
    const char* lattice;
    int32_t centric;
    std::vector<std::string> ops;
    const char* hall;
    bool tabulated;
  };
  const std::vector<Case> cases = {
      {"P", 2, {"x,y,z", "-x,y+1/2,-z+1/2"}, "-P 2ybc", true},
      {"P", 1, {"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,-y+1/2,-z"}, " P 2ac 2ab", true},
      {"P", 2, {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "x,-y,-z", "y,x,-z", "-x,y,-z", "-y,-x,-z"}, "-P 4 2", true},
      {"P", 1, {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"}, " P 31", true},
      {"P", 1, {"x,y,z", "x-y,x,z+1/2", "-y,x-y,z", "-x,-y,z+1/2", "-x+y,-x,z", "y,-x+y,z+1/2"}, " P 6c", true},
      {"P", 1, {"x,y,z", "-y,x,z+3/4", "-x,-y,z+1/2", "y,-x,z+1/4"}, " P 4cw", true},
      {"I", 1, {"x,y,z", "-y+1/2,x,z+3/4", "-x+1/2,-y+1/2,z+1/2", "y,-x+1/2,z+1/4"}, " I 4bw", true},
      {"P", 1, {"x,y,z", "-y+1/2,x,z+3/4"}, " P 4acw", false},
      {"P", 1, {"x,y,z"}, " P 1", true},
      {"P", 2, {"x,y,z"}, "-P 1", true},
      {"P", 1, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, " P 3 2", true},
      {"P", 1, {"x,y,z", "x,-z,y", "x,-y,-z", "x,z,-y"}, " P 2x", false},
      {"P", 1, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,-z", "-x,-x+y,-z", "y,x,-z"}, " P 3 2\"", true},
  };
  for (const auto& c : cases) {
    Space_Group_Type g = Reduced_Set(c.lattice, c.centric, c.ops);
    g.Number = 999;
    EXPECT_EQ(Derived_Hall(g), c.hall);
    EXPECT_FALSE(Symmetry_Error()) << c.hall;
    if (c.tabulated) {
      EXPECT_EQ(g.Setting_Type, "Tabulated Setting") << c.hall;
      EXPECT_EQ(g.Hall_Symbol, Strip_Text(c.hall)) << c.hall;
    } else {
      EXPECT_EQ(g.HM_Symbol, "Unknown") << c.hall;
      EXPECT_EQ(g.Setting_Choice, "Gen.") << c.hall;
      EXPECT_EQ(g.Setting_Type, "Non-standard Setting") << c.hall;
      EXPECT_EQ(g.Number, 999) << c.hall;
    }
  }
  // The six-operator set of P 3 1 2 is accepted at row 503.
  Space_Group_Type p312 = Reduced_Set("P", 1, cases[10].ops);
  Identify_Setting_From_Operators(p312);
  EXPECT_EQ(p312.HM_Symbol, Row_HM(503));
  // Origin choice 1 of P n n n: the inversion generator goes last.
  Space_Group_Type pnnn = Reduced_Set("P", 0, {"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"}, {0.25f, 0.25f, 0.25f});
  EXPECT_EQ(Derived_Hall(pnnn), " P 2 2 -1n");
  EXPECT_EQ(pnnn.Number, 48);
}

TEST_F(Symmetry, HallSymbolOfBuiltGroups) {
  for (const auto& [symbol, hall] : std::vector<std::pair<const char*, const char*>>{
           {"P 6/m m m", "-P 6 2"}, {"F m -3 m", "-F 4 2 3"}, {"P 31 1 2", " P 31 2c (0 0 1)"}, {"R 3 2:R", " P 3* 2"}}) {
    Space_Group_Type g = Build(symbol, "HMS");
    ASSERT_FALSE(Symmetry_Error()) << symbol;
    g.Number = 0;
    EXPECT_EQ(Derived_Hall(g), hall) << symbol;
  }
  // The generators spell P 31 2c, another origin: the tabulated setting with its change of
  // origin is found by the operators.
  Space_Group_Type g = Build("P 31 1 2");
  Identify_Setting_From_Operators(g);
  EXPECT_EQ(g.Setting_Type, "Tabulated Setting");
  EXPECT_EQ(g.Number, 151);
}

// The search of the table for a group's operators passes over rows by their shape before
// interpreting them: the shape must be what the interpreter makes of every row it reads.
TEST_F(Symmetry, RowShapesAreThoseOfTheInterpretedHallSymbols) {
  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();
  int32_t read = 0;
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    int32_t system = 0, centre = 0, lattice = 0, n = 0, generators = 0;
    std::vector<Int_Matrix_3x3> rotations(384);
    std::vector<Real_Vector_3> translations(384);
    std::string symbol;
    Real_Vector_3 origin{};
    Clear_Symmetry_Error();
    Operators_From_Hall_Symbol(system, centre, lattice, n, rotations, translations, symbol, origin, generators,
                               Trim_Text(Spgr_Info_Row(row).Hall_Symbol));
    if (Symmetry_Error()) continue;
    ++read;
    const symmetry_detail::Row_Shape shape = symmetry_detail::Shape_Of_Row(row);
    ASSERT_TRUE(shape.known) << Spgr_Info_Row(row).Hall_Symbol;
    EXPECT_EQ(shape.reduced, n) << Spgr_Info_Row(row).Hall_Symbol;
    EXPECT_EQ(shape.centric, centre != 1) << Spgr_Info_Row(row).Hall_Symbol;
    EXPECT_EQ(shape.lattice, Current_Num_Lattice) << Spgr_Info_Row(row).Hall_Symbol;
  }
  Clear_Symmetry_Error();
  EXPECT_EQ(read, Spgr_Info_Count);
  EXPECT_FALSE(symmetry_detail::Shape_Of_Row(0).known);
  EXPECT_FALSE(symmetry_detail::Shape_Of_Row(Spgr_Info_Count + 1).known);
}

TEST_F(Symmetry, HallSymbolDerivationErrors) {
  Space_Group_Type g = Reduced_Set("P", 1, {"x,y,z", "-x,-y,z", "-x,-y,z+1/2", "-x+1/2,-y,z", "-x,-y+1/2,z", "-x+1/2,-y+1/2,z"});
  g.HM_Symbol = "kept";
  std::string text = "untouched";
  Identify_Setting_From_Operators(g, text);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), " Error in generators");
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(g.HM_Symbol, "kept");
}

// ---------------------------------------------------------------------------
// Laue class and point group
// ---------------------------------------------------------------------------
std::pair<std::string, std::string> Classes_Of(const Space_Group_Type& g) {
  std::string laue, pg;
  Laue_And_Point_Group(g, laue, pg);
  return {laue, pg};
}

TEST_F(Symmetry, LaueClassAndPointGroupOfOperators) {
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"-P 4 2", "4/mmm", "4/mmm"},   {"P -4 -2", "4/mmm", "-4m2"}, {"P -4 2", "4/mmm", "-42m"},
      {"P 2 -2", "mmm", "mm2"},       {"P -2 2", "mmm", "2mm"},     {"P -2 -2", "mmm", "m2m"},
      {"P 3 2", "-31m", "312"},       {"P 3 2\"", "-3m1", "32"},     {"P 3 -2", "-31m", "31m"},
      {"P 3 -2\"", "-3m1", "3m"},      {"P -6 2", "6/mmm", "-6m2"},  {"P -6 -2", "6/mmm", "-62m"},
      {"P 6 2", "6/mmm", "622"},      {"P 6 -2", "6/mmm", "6mm"},   {"P 2 2 3", "m-3", "23"},
      {"-P 2 2 3", "m-3", "m-3"},     {"P 4 2 3", "m-3m", "432"},   {"P -4 2 3", "m-3m", "-43m"},
      {"-P 4 2 3", "m-3m", "m-3m"},   {"P 2y", "2/m", "2"},         {"P -2y", "2/m", "m"},
      {"-P 2y", "2/m", "2/m"},        {"P 1", "-1", "1"},           {"-P 1", "-1", "-1"},
      {"P 3", "-3", "3"},             {"-P 3", "-3", "-3"},         {"P 4", "4/m", "4"},
      {"P -4", "4/m", "-4"},          {"-P 4", "4/m", "4/m"},       {"P 6", "6/m", "6"},
      {"P -6", "6/m", "-6"},          {"-P 6", "6/m", "6/m"},       {"-P 3 2", "-31m", "-31m"},
      {"P 3*", "-3 R", "3"},          {"P 3* 2", "-3m R", "32"},     {"-P 3* 2", "-3m R", "-3m"},
      {"-P 3*", "-3 R", "-3"},        {"P 3* -2", "-3m R", "3m"},    {"-P 3* 2n", "-3m R", "-3m"},
      {"-P 3 2\"", "-3m1", "-3m"},
  };
  for (const auto& [hall, laue, pg] : cases) {
    const Space_Group_Type g = Build(hall, "HAL");
    ASSERT_FALSE(Symmetry_Error()) << hall;
    EXPECT_EQ(Classes_Of(g), (std::pair<std::string, std::string>{laue, pg})) << hall;
  }
  // The point group follows the orientation of the first mirror, whichever of the
  // equivalent mirrors comes first.
  const std::vector<std::string> first_mirror_y = {"x,y,z", "-x,y,z", "x,-y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z",
                                                   "y,x,-z", "-y,-x,-z"};
  Space_Group_Type m4 = Reduced_Set("P", 1, first_mirror_y);
  EXPECT_EQ(Classes_Of(m4).second, "-4m2");
  std::swap(m4.Sym_Ops[1], m4.Sym_Ops[2]);
  EXPECT_EQ(Classes_Of(m4).second, "-4m2");
  const std::vector<std::string> diagonal_first = {"x,y,z", "y,x,z", "-y,-x,z", "-x,-y,z", "y,-x,-z", "-y,x,-z",
                                                   "x,-y,-z", "-x,y,-z"};
  EXPECT_EQ(Classes_Of(Reduced_Set("P", 1, diagonal_first)).second, "-42m");
}

TEST_F(Symmetry, LaueClassAndPointGroupSpecialCases) {
  // Centric trigonal groups on hexagonal axes whose reduced set holds the twofolds but
  // not the mirrors, here with the centre moved to z = 1/4 so that no table entry applies.
  const std::vector<std::tuple<std::vector<std::string>, const char*, const char*>> moved = {
      {{"-y,x-y,z", "-x,-y,-z+1/2", "-y,-x,-z+1/2"}, "-31m", "-31m"},
      {{"-y,x-y,z", "-x,-y,-z+1/2", "y,x,-z+1/2"}, "-3m1", "-3m"},
  };
  for (const auto& [gens, laue, point_group] : moved) {
    const Space_Group_Type g = Build_From(gens, "GEN");
    ASSERT_FALSE(Symmetry_Error()) << laue << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Number, 0) << laue;
    EXPECT_EQ(g.Multiplicity, 12) << laue;
    EXPECT_EQ(g.Laue_Class, laue);
    EXPECT_EQ(g.Point_Group, point_group);
  }
  // C(2) + C(-2) = 3 with T other than 4 is still mmm.
  Space_Group_Type odd = Reduced_Set("P", 2, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z", "-x,-y,-z"});
  EXPECT_EQ(Classes_Of(odd), (std::pair<std::string, std::string>{"mmm", "mmm"}));
  Space_Group_Type empty;
  EXPECT_EQ(Classes_Of(empty), (std::pair<std::string, std::string>{"", ""}));
  EXPECT_EQ(Symmetry_Error_Text(), " No symmetry operators are given");
  Space_Group_Type wrong = Reduced_Set("P", 1, {"x,y,z", "2x,y,z"});
  EXPECT_EQ(Classes_Of(wrong), (std::pair<std::string, std::string>{"", ""}));
  EXPECT_EQ(Symmetry_Error_Text(), " Rotation Not Determined");
}

TEST_F(Symmetry, LaueAndPointGroupSymbolsAndNumbers) {
  EXPECT_EQ(Laue_Class_Number("m3m"), 14);
  EXPECT_EQ(Laue_Class_Number("m-3m"), 14);
  EXPECT_EQ(Laue_Class_Number("m3"), 13);
  EXPECT_EQ(Laue_Class_Number("  4/mmm"), 5);
  EXPECT_EQ(Laue_Class_Number("4/MMM"), 0);
  EXPECT_EQ(Laue_Class_Number("-3m"), 0);
  EXPECT_EQ(Laue_Class_Number("-3m R"), 7);
  EXPECT_EQ(Point_Group_Number("-3m1"), 23);
  EXPECT_EQ(Point_Group_Number("m3"), 36);
  EXPECT_EQ(Point_Group_Number("m3m"), 39);
  EXPECT_EQ(Point_Group_Number("321"), 0);
  EXPECT_EQ(Point_Group_Number("6/mmm"), 34);
  std::string text = "old";
  Laue_Class_Symbol(15, text);
  EXPECT_EQ(text, "m3");
  Laue_Class_Symbol(0, text);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), " Laue Number Incorrect");
  EXPECT_EQ(text, "m3");
  Laue_Class_Symbol(17, text);
  EXPECT_TRUE(Symmetry_Error());
  Point_Group_Symbol(41, text);
  EXPECT_EQ(text, "m3m");
  Point_Group_Symbol(42, text);
  EXPECT_EQ(Symmetry_Error_Text(), " Point Group Number Incorrect");
  for (int32_t i = 1; i <= 14; ++i) {
    Laue_Class_Symbol(i, text);
    EXPECT_EQ(Laue_Class_Number(text), i);
  }
}

// ---------------------------------------------------------------------------
// Generator checks
// ---------------------------------------------------------------------------
TEST_F(Symmetry, GeneratorElementSymbols) {
  const std::vector<std::pair<const char*, const char*>> good = {
      {"-x+1/2,y,-z", "2 or 21"},     {"x,y,-z+1/2", "m or g"},  {"-y,x-y,z+1/3", "3 or 31/32"},
      {"-x,-y,-z", "-1"},             {"1/2-x,y,z", "m or g"},   {"X , Y , Z", "1"},
      {"x-y,x,z+1/6", "6 or 61,62,..."}, {"-y,x,z+1/4", "4 or 41,42..."}, {"y,-x,-z", "-4"},
      {"-x+y,-x,-z", "-6"},           {"y,-x+y,-z", "-3"},       {"-1/4-x,y,z", "m or g"},
  };
  for (const auto& [gen, symbol] : good) {
    bool ok = false;
    std::string symb;
    Generator_Element_Symbol(gen, ok, symb);
    EXPECT_TRUE(ok) << gen << ": " << Symmetry_Error_Text();
    EXPECT_EQ(symb, std::string(symbol) + "  [undet. loc.]") << gen;
  }
  const std::string determinant =
      "The matrix corresponding to a generator has a determinant with absolute value different of 1.0";
  for (const char* gen : {"x,x,z", "x,y", "x"}) {
    bool ok = true;
    Generator_Element_Symbol(gen, ok);
    EXPECT_FALSE(ok) << gen;
    EXPECT_EQ(Symmetry_Error_Text(), determinant) << gen;
  }
  bool ok = true;
  Generator_Element_Symbol("x/2,y,z", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Symmetry_Error_Text(), "The matrix corresponding to a generator has non-integer values!");
}

// ---------------------------------------------------------------------------
// Reference rotations
// ---------------------------------------------------------------------------
TEST_F(Symmetry, ReferenceTablesAreConsistent) {
  for (std::size_t k = 0; k < 24; ++k) {
    // Entry 24+k is the inversion times entry k.
    Int_Matrix_3x3 minus = Ref_Rotations[k];
    for (auto& row : minus)
      for (auto& e : row) e = -e;
    EXPECT_EQ(Rot(std::string(Ref_Jones_Cubic[k + 24].substr(1, 8))), minus);
    EXPECT_EQ(Rot(std::string(Ref_Jones_Cubic[k].substr(1, 8))), Ref_Rotations[k]);
    EXPECT_EQ(Rot(std::string(Reference_Op_Texts[k + 24])), Negated_Rot(Rot(std::string(Reference_Op_Texts[k]))));
  }
  for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(Rot(std::string(Ref_Jones_Hex[k].substr(1, 12))), Ref_Rotations[24 + k]);
  for (const auto& t : Ref_Magnetic_Symbols) EXPECT_EQ(t.size(), 19u);
  EXPECT_EQ(Ref_Magnetic_Symbols[0], "( Mx, My, Mz)      ");
  EXPECT_EQ(Ref_Magnetic_Symbols[24], "(-Mx,-My,-Mz)      ");
  EXPECT_EQ(Ref_Displacement_Symbols[49], "(   -Dy, Dx-Dy, Dz)");
  EXPECT_EQ(Ref_Element_Symbols[58], "  2 ( x,2x, 0)");
  EXPECT_EQ(Reference_Op_Symbols[47], "-4y");
}

TEST_F(Symmetry, ReferenceLookups) {
  int32_t ind = 0;
  Rotation_Indices_In_Reference(Rot("x,y,z"), 1, 36, ind);
  EXPECT_EQ(ind, 1);
  Rotation_Indices_In_Reference(Rot("x,y,z"), 25, 36, ind);
  EXPECT_EQ(ind, 25);
  Rotation_Indices_In_Reference(Rot("-x,-y,-z"), 1, 24, ind);
  EXPECT_EQ(ind, -1);
  Rotation_Indices_In_Reference(Rot("x,y,-z"), 1, 24, ind);
  EXPECT_EQ(ind, -2);
  Rotation_Indices_In_Reference(Rot("2x,y,z"), 1, 24, ind);
  EXPECT_EQ(ind, 0);
  EXPECT_EQ(Symmetry_Error_Text(),
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m");
  Rotation_Indices_In_Reference(Rot("x-y,x,z"), 1, 24, ind);
  EXPECT_EQ(ind, 0);
  Rotation_Indices_In_Reference(Rot("x-y,x,z"), 25, 36, ind);
  EXPECT_EQ(ind, 30);
  ind = 5;
  Rotation_Indices_In_Reference(Rot("x,y,z"), 3, 2, ind);
  EXPECT_EQ(ind, 5);
  EXPECT_FALSE(Symmetry_Error());
  ind = 0;
  Rotation_Indices_In_Reference(Rot("x,y,z"), 3, 2, ind);
  EXPECT_EQ(Symmetry_Error_Text(),
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the "
            "space group P m -3 m or P 6/m m m");

  std::string symb;
  Rotation_Reference_Symbol(Rot("-x,-y,z"), symb);
  EXPECT_EQ(symb, "  2 ( 0, 0, z) ->  h4");
  Rotation_Element_Symbol(Rot("y,x,z"), symb);
  EXPECT_EQ(symb, "  m ( x, x, z)");
  Rotation_Magnetic_Symbol(Rot("-x,y,z"), symb);
  EXPECT_EQ(symb, "(-Mx, My, Mz)      ");
  Rotation_Element_Symbol(Rot("x-y,x,z"), symb);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(symb, "");
  Current_Hexagonal = true;
  Rotation_Element_Symbol(Rot("x-y,x,z"), symb);
  EXPECT_EQ(symb, " 6+ ( 0, 0, z)");
  Rotation_Reference_Symbol(Rot("x,y,-z"), symb);
  EXPECT_EQ(symb, "  m ( x, y, 0) -> h16");
  Rotation_Magnetic_Symbol(Rot("-y,-x,z"), symb);  // the cubic matrices are searched first
  EXPECT_EQ(symb, "(-My,-Mx, Mz)      ");
  Rotation_Magnetic_Symbol(Rot("-x+y,y,z"), symb);
  EXPECT_EQ(symb, "(-Mx+My,    My, Mz)");
  std::string seitz;
  const int32_t used = Reference_Seitz_Text(2, {0, 0, 0.5f}, seitz);
  EXPECT_EQ(used, static_cast<int32_t>(seitz.size()));
  EXPECT_EQ(seitz, "{  -y, x-y, z|  0   0  1/2}");
  Current_Hexagonal = false;
  EXPECT_EQ(Reference_Seitz_Text(2, {0, 0, 0.5f}, seitz), 23);
  EXPECT_EQ(seitz, "{-x,-y, z|  0   0  1/2}");
  Reference_Seitz_Text(16, {-0.25f, 1.0f / 3.0f, 0.1f}, seitz);
  EXPECT_EQ(seitz, "{-y, x, z|-1/4 1/3}");
}

TEST_F(Symmetry, CrystalSystemsAndLatticeLetters) {
  const auto system_of = [](const std::vector<std::string>& texts) {
    int32_t system = -1;
    std::string letter;
    Crystal_System_Of_Op_Texts(static_cast<int32_t>(texts.size()), texts, system, letter);
    return std::pair<int32_t, std::string>{system, letter};
  };
  const Space_Group_Type p23 = Build("P 2 3");
  EXPECT_EQ(system_of(p23.Op_Texts), (std::pair<int32_t, std::string>{7, "c"}));
  EXPECT_EQ(system_of({"x,y,z", "-y,x-y,z", "-x+y,-x,z"}), (std::pair<int32_t, std::string>{5, "h"}));
  EXPECT_EQ(system_of({"x,y,z", "y,-x,-z", "-y,x,-z", "-x,-y,z"}), (std::pair<int32_t, std::string>{4, "t"}));
  EXPECT_EQ(system_of({"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}), (std::pair<int32_t, std::string>{3, "o"}));
  EXPECT_EQ(system_of({"x,y,z", "-x,-y,-z"}), (std::pair<int32_t, std::string>{1, "a"}));
  EXPECT_EQ(system_of({}), (std::pair<int32_t, std::string>{1, "a"}));
  EXPECT_EQ(system_of(Build("P m -3 m").Op_Texts), (std::pair<int32_t, std::string>{1, "a"}));
  int32_t system = 9;
  std::string letter = "q";
  Crystal_System_Of_Rotations(2, std::vector<Int_Matrix_3x3>{Rot("x,y,z"), Rot("2x,y,z")}, system, letter);
  EXPECT_EQ(Symmetry_Error_Text(), " Axes rotation wrong");
  EXPECT_EQ(system, 9);
  EXPECT_EQ(letter, "q");

  const float t = 1.0f / 3.0f, tt = 2.0f / 3.0f;
  const std::vector<std::pair<std::vector<Real_Vector_3>, const char*>> cases = {
      {{{0.5f, 0.5f, 0.5f}}, "I"},
      {{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}}, "F"},
      {{{tt, t, t}, {t, tt, tt}}, "R"},
      {{{0.25f, 0, 0}}, "Z"},
      {{}, "P"},
      {{{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}}, "Z"},
  };
  for (const auto& [vectors, l] : cases) {
    Lattice_Letter_By_Table(static_cast<int32_t>(vectors.size()), vectors, letter);
    EXPECT_EQ(letter, l);
  }
}

// ---------------------------------------------------------------------------
// The builder
// ---------------------------------------------------------------------------
TEST_F(Symmetry, WorkedExampleP21c) {
  const Space_Group_Type g = Build("P 21/c");
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Number, 14);
  EXPECT_EQ(g.Hall_Symbol, "-P 2ybc");
  EXPECT_EQ(g.Laue_Class, "2/m");
  EXPECT_EQ(g.Point_Group, "2/m");
  EXPECT_EQ(g.HM_Symbol, "P 21/c");
  EXPECT_EQ(g.Crystal_System, "Monoclinic");
  EXPECT_EQ(g.Lattice_Letter, "P");
  EXPECT_EQ(g.Lattice_Symbol, "mP");
  EXPECT_EQ(g.Bravais_Text, "  P: { 000 }");
  EXPECT_EQ(g.Centric_Code, 2);
  EXPECT_EQ(g.Centrosymmetry, "Centric (-1 at origin)");
  EXPECT_EQ(g.Num_Ops, 2);
  EXPECT_EQ(g.Num_Generators, 1);
  EXPECT_EQ(g.Setting_Type, "IT (Generated from Hermann-Mauguin symbol)");
  EXPECT_EQ(g.Op_Texts, (std::vector<std::string>{"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}));
  EXPECT_FALSE(g.Hexagonal_Axes);
  EXPECT_EQ(g.Asym_Unit[1][1], 0.25f);
  ASSERT_EQ(g.Wyckoff.Read().Num_Orbits, 4);
  for (int32_t k = 1; k <= 4; ++k) {
    EXPECT_EQ(g.Wyckoff.Read().Orbits[Slot(k)].Multiplicity, 2);
    EXPECT_EQ(g.Wyckoff.Read().Orbits[Slot(k)].Num_Points, 2);
  }
}

TEST_F(Symmetry, NumbersAndChoices) {
  Space_Group_Type g = Build("225");
  EXPECT_EQ(g.Number, 225);
  EXPECT_EQ(g.HM_Symbol, "F m -3 m");
  EXPECT_EQ(g.Multiplicity, 192);
  EXPECT_EQ(g.Num_Lattice, 4);
  EXPECT_EQ(g.Centric_Code, 2);
  EXPECT_EQ(g.Setting_Type, "Generated from Hall symbol");
  EXPECT_EQ(g.Num_Generators, 3);
  EXPECT_EQ(Build("227").HM_Symbol, "F d -3 m");
  EXPECT_EQ(Build("227:1").HM_Symbol, "F d -3 m:1");
  EXPECT_EQ(Build("227:2").HM_Symbol, "F d -3 m");
  EXPECT_EQ(Build("227:a").HM_Symbol, "F d -3 m");
  // A colon after the number of a group without origin choices changes nothing.
  EXPECT_EQ(Build("14:2").HM_Symbol, "P 1 21/c 1");
  EXPECT_EQ(Build("14").HM_Symbol, "P 1 21/c 1");
  EXPECT_EQ(Build("16:2").HM_Symbol, "P 2 2 2");
  EXPECT_EQ(Build("P n n n:1").HM_Symbol, "P n n n:1");
  EXPECT_EQ(Build("P n n n:2").HM_Symbol, "P n n n");
  // A group with one origin keeps it whatever choice its symbol names.
  EXPECT_EQ(Canonical_Hash(Build("P 21/c:1")), Canonical_Hash(Build("P 21/c")));
  g = Build("P n n n:1", "HMS");
  EXPECT_EQ(g.HM_Symbol, "P n n n:1");
  EXPECT_EQ(g.Setting_Type, "Generated from Hall symbol");
  EXPECT_EQ(g.Centric_Code, 0);
  EXPECT_EQ(g.Centrosymmetry, "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y+1/2,-z+1/2");
  for (std::size_t i = static_cast<std::size_t>(g.Num_Ops); i < g.Sym_Ops.size(); ++i)
    for (float t : g.Sym_Ops[i].Translation) {
      EXPECT_GE(t, 0.0f);
      EXPECT_LT(t, 1.0f);
    }
  EXPECT_EQ(Build("P N N N:1", "HAL").Multiplicity, 0);  // not a Hall symbol
  EXPECT_EQ(Build("P 2 2 -1n", "hal").HM_Symbol, "P n n n:1");
  g = Build("14", "ITC");
  EXPECT_EQ(g.Setting_Type, "Generated from explicit IT generators");
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(Build("P 21/c", "ITC").Number, 14);
  g = Space_Group_Type{};
  Set_SpaceGroup("P 21/c", g, std::nullopt, std::nullopt, std::nullopt, true);
  EXPECT_EQ(g.Setting_Type, "Generated from Hall symbol");
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(Build("P N M 21").Setting_Type, "Generated from Hall symbol");
  EXPECT_EQ(Build("-P 2ybc").Number, 14);
  EXPECT_EQ(Build("P 21/c", "HMS").Number, 14);
}

TEST_F(Symmetry, BuilderErrors) {
  const std::vector<std::tuple<std::string, std::optional<std::string_view>, std::string>> cases = {
      {"0", std::nullopt, " Number of Space Group out of limits"},
      {"231", std::nullopt, " Number of Space Group out of limits"},
      {"0", "ITC", " The number of the space group should be in the interval [1,230]"},
      {"231", "ITC", " The number of the space group should be in the interval [1,230]"},
      {" ", std::nullopt, " IBRAVL is Equal Zero"},
      {"Q 2 3", std::nullopt, " IBRAVL is Equal Zero"},
      {"P 21/c", "xyz", " Problems in SpaceGroup"},
      {"Q 99", "ITC", " Problems in SpaceGroup: Q 99 => the HM symbol or the number is incorrect"},
      {"P 2  2", std::nullopt, "Error in the provided symbol/number of the space group"},
      {"P 3c", std::nullopt, std::string(" The operators do not close: they generate a translation that is not a "
                                         "lattice translation")},
      {"P 21/e", "HMS", " The symbol: E is not allowed"},
      {"P 2 2 2", "GEN", " Generators should be provided in GEN calling Set_SpaceGroup"},
      {"P 2 2 2", "FIX", " Generators should be provided if FIX option is Used"},
  };
  for (const auto& [symbol, mode, message] : cases) {
    const Space_Group_Type g = Build(symbol, mode);
    EXPECT_TRUE(Symmetry_Error()) << symbol;
    EXPECT_EQ(Symmetry_Error_Text(), message) << symbol;
    EXPECT_EQ(g.Multiplicity, 0) << symbol;
    EXPECT_TRUE(g.Sym_Ops.empty()) << symbol;
  }
  Space_Group_Type g = Build_From({"-x,-y,z", "x,x,z"}, "GEN");
  EXPECT_EQ(Symmetry_Error_Text(),
            "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  g = Build_From({"-x,-y,z", "x,y,z+q"}, "GEN");
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), " Invalid character... q in operator string");
  g = Build_From({"x,y,z", "-x,y"}, "FIX");
  EXPECT_EQ(Symmetry_Error_Text(), " Blank operator field");
  EXPECT_EQ(g.Multiplicity, 0);
  g = Build_From({"-x,-y,z+1/3"}, "GEN");
  EXPECT_TRUE(Symmetry_Error());
  // Clearing the state blanks the text with the flag; a build clears it on entry.
  Clear_Symmetry_Error();
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), std::string(150, ' '));
  Build_From({"-x,-y,z+1/3"}, "GEN");
  g = Build("P 1");
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), std::string(150, ' ')) << Symmetry_Error_Text();
}

using symmetry_detail::Group_Reading;
using symmetry_detail::Symbol_Reading_Type;

// The readings of a symbol without a mode, at their borders: the numbers 1 and 230 and
// those beyond, origin choices after a colon, tabulated symbols and other spellings of
// them, the rows built from their Hall symbols, Hall symbols of a row and of none, full
// Hermann-Mauguin symbols of no row, and texts of none of them, with generators or without.
TEST_F(Symmetry, ReadingsOfASymbolWithoutAMode) {
  struct Case {
    const char* symbol;
    bool generators;
    bool use_hall;
    bool read;
    Group_Reading reading;
    const char* row;   // the Hermann-Mauguin symbol of the row, "" for none
    const char* work;  // the text the interpreter takes
  };
  const Case cases[] = {
      {"1", false, false, true, Group_Reading::Hall, "P 1", "P 1"},
      {"230", false, false, true, Group_Reading::Hall, "I A -3 D", "-I 4bd 2c 3"},
      {"0", false, false, false, Group_Reading::None, "", ""},
      {"231", false, false, false, Group_Reading::None, "", ""},
      {"227", false, false, true, Group_Reading::Hall, "F D -3 M", "-F 4vw 2vw 3"},
      {"227:1", false, false, true, Group_Reading::Hall, "F D -3 M:1", "F 4d 2 3 -1d"},
      {"227:2", false, false, true, Group_Reading::Hall, "F D -3 M", "-F 4vw 2vw 3"},
      {"P 21/c", false, false, true, Group_Reading::HM, "P 21/C", "P 21/C"},
      {"P 21/c", false, true, true, Group_Reading::Hall, "P 21/C", "-P 2ybc"},
      {"P21/c", false, false, true, Group_Reading::HM, "P 21/C", "P21/C"},
      {"P N M 21", false, false, true, Group_Reading::Hall, "P N M 21", "P 2bc -2bc"},
      {"-P 2ybc", false, false, true, Group_Reading::Hall, "P 1 21/C 1", "-P 2YBC"},
      {"P 2yb -1ab", false, false, true, Group_Reading::Hall, "", "P 2YB -1AB"},
      // Two of three words 1: a Hermann-Mauguin symbol; one 1 or three: a Hall symbol.
      {"C 1 1 2", false, false, true, Group_Reading::HM, "", "C 1 1 2"},
      {"P 2 1 2", false, false, true, Group_Reading::Hall, "", "P 2 1 2"},
      {"C 1 1 2", true, false, true, Group_Reading::Generators, "", "C 1 1 2"},
      {"P 21/x", false, false, false, Group_Reading::Hall, "", "P 21/X"},
      {"P 21/x", true, false, true, Group_Reading::Generators, "", "P 21/X"},
  };
  for (const Case& c : cases) {
    Symbol_Reading_Type r;
    Clear_Symmetry_Error();
    EXPECT_EQ(symmetry_detail::Reading_Of_Symbol(c.symbol, c.generators, c.use_hall, r), c.read) << c.symbol;
    EXPECT_EQ(Symmetry_Error(), !c.read) << c.symbol;
    if (!c.read) continue;
    EXPECT_EQ(r.reading, c.reading) << c.symbol;
    EXPECT_EQ(r.row > 0 ? Trim_Text(Spgr_Info_Row(r.row).HM_Symbol) : std::string(), c.row) << c.symbol;
    EXPECT_EQ(Trim_Text(r.work), c.work) << c.symbol;
  }
}

// The readings a mode names, at their borders: a number of the International Tables reads
// the generators of its standard setting whatever its origin choice, a symbol those of its
// row; a Hermann-Mauguin symbol of a row built from its Hall symbol is read so.
TEST_F(Symmetry, ReadingsOfASymbolInAMode) {
  struct Case {
    const char* symbol;
    const char* mode;
    bool read;
    Group_Reading reading;
    const char* row;
  };
  const Case cases[] = {
      {"1", "ITC", true, Group_Reading::IT_Generators, "P 1"},
      {"230", "itc", true, Group_Reading::IT_Generators, "I A -3 D"},
      {"0", "ITC", false, Group_Reading::IT_Generators, ""},
      {"231", "ITC", false, Group_Reading::IT_Generators, ""},
      {"227:1", "ITC", true, Group_Reading::IT_Generators, "F D -3 M"},
      {"P 21/c", "ITC", true, Group_Reading::IT_Generators, "P 21/C"},
      {"P 21/c", "HMS", true, Group_Reading::HM, "P 21/C"},
      {"P N M 21", "hms", true, Group_Reading::Hall, "P N M 21"},
      {"-P 2ybc", "HAL", true, Group_Reading::Hall, "P 1 21/C 1"},
      {"P 21/c", "GENERATORS", true, Group_Reading::Generators, ""},
      {"P 21/c", "FIX", true, Group_Reading::Operators, ""},
      {"P 21/c", "HM", true, Group_Reading::None, ""},
      {"P 21/c", "", true, Group_Reading::None, ""},
  };
  for (const Case& c : cases) {
    Symbol_Reading_Type r;
    Clear_Symmetry_Error();
    EXPECT_EQ(symmetry_detail::Reading_Of_Symbol_In_Mode(c.symbol, symmetry_detail::Reading_Of_Mode(c.mode), r), c.read) << c.symbol << " " << c.mode;
    if (!c.read) continue;
    EXPECT_EQ(r.reading, c.reading) << c.symbol << " " << c.mode;
    EXPECT_EQ(r.row > 0 ? Trim_Text(Spgr_Info_Row(r.row).HM_Symbol) : std::string(), c.row) << c.symbol << " " << c.mode;
  }
}

// A text that no row holds is a Hermann-Mauguin symbol when it is the lattice and three
// words, exactly two of them 1, and reads as one; with one 1 (P 3 1 2, which reads as a
// Hermann-Mauguin symbol), three, another count of words, two blanks in a row, a colon, a
// bracket or words that do not read it is not. So 'P 2 1 2' builds the Hall symbol's group.
TEST_F(Symmetry, FullHermannMauguinSymbolsOfNoRowHaveTwoWordsOne) {
  const std::pair<const char*, bool> cases[] = {
      {"C 1 1 2", true},    {"I 1 1 2/b", true},  {"P 1 2 1", true},   {"P 3 1 2", false},
      {"P 2 1 2", false},   {"C 1 1 1", false},   {"C 1 2", false},    {"C 1 1 2 1", false},
      {"C 1  1 2", false},  {"C 1 1 2:1", false}, {"C 1 1 (2)", false}, {"C 1 1 q", false},
  };
  for (const auto& [text, read] : cases) {
    Clear_Symmetry_Error();
    EXPECT_EQ(symmetry_detail::Reads_As_HM_Symbol(text), read) << text;
    EXPECT_FALSE(Symmetry_Error()) << text;
  }
  const Space_Group_Type g = Build("P 2 1 2");
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_TRUE(Equal_SpaceGroups(g, Build("P 2 1 2", "HAL")));
}

// A change of basis is written by the new axes when it names a, b or c in either case,
// by the new coordinates otherwise.
TEST_F(Symmetry, ChangesOfBasisByTheNewAxesOrCoordinates) {
  const std::pair<const char*, bool> cases[] = {
      {"c+1/2,a,b-5/12", true}, {"-A-C,B,A", true}, {"b-1/4,c-1/6,a", true},
      {"x,z,x-y", false},       {"X+Y,-X+Y,Z", false}, {"0 0 -1", false},
  };
  for (const auto& [change, axes] : cases) EXPECT_EQ(symmetry_detail::Change_Names_Axes(change), axes) << change;
}

TEST_F(Symmetry, GroupsFromOperators) {
  Space_Group_Type g = Build_From({"-x,-y,z", "-x,y,-z"}, "gen");
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(g.HM_Symbol, "P 2 2 2");
  EXPECT_EQ(g.Setting_Type, "Tabulated Setting");
  EXPECT_EQ(g.Number, 16);
  EXPECT_EQ(g.Laue_Class, "mmm");
  EXPECT_EQ(g.Point_Group, "222");
  EXPECT_EQ(g.Crystal_System, "Orthorhombic");
  EXPECT_EQ(g.Num_Generators, 2);
  g = Build_From({"x,-z,y"}, "GEN");
  EXPECT_EQ(g.HM_Symbol, "Unknown");
  EXPECT_EQ(g.Setting_Type, "Non-standard Setting");
  EXPECT_EQ(g.Setting_Choice, "Gen.");
  EXPECT_EQ(g.Laue_Class, "4/m");
  EXPECT_EQ(g.Point_Group, "4");
  EXPECT_EQ(g.Multiplicity, 4);
  g = Build_From({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, "FIX");
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Num_Ops, 4);
  EXPECT_EQ(g.Op_Texts, (std::vector<std::string>{"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}));
  EXPECT_EQ(g.Setting_Choice, "Fixed");
  EXPECT_EQ(g.HM_Symbol, "unknown");
  EXPECT_EQ(g.Hall_Symbol, "unknown");
  EXPECT_EQ(g.Crystal_System, "");
  EXPECT_EQ(g.Setting_Type, "Non-Conventional (user-given operators)");
  EXPECT_EQ(g.Num_Generators, 3);
  EXPECT_EQ(g.Centric_Code, 2);
  // A complete list with its inversion off the origin names that inversion.
  g = Build_From({"x,y,z", "-x+1/2,-y,-z"}, "FIX");
  EXPECT_EQ(g.Centrosymmetry, "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y,-z");
}

TEST_F(Symmetry, OrthorhombicGroupsFromTheirSymbolsHaveTwoGenerators) {
  for (const char* symbol : {"P m m m", "P 2 2 2", "P n m a"}) {
    const Space_Group_Type g = Build(symbol);
    ASSERT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Num_Generators, 2) << symbol;
  }
}

TEST_F(Symmetry, HexagonalAxesFlag) {
  Space_Group_Type g = Build("P 6/m");
  EXPECT_TRUE(g.Hexagonal_Axes);
  EXPECT_TRUE(Current_Hexagonal);
  g = Build("P 4/m");
  EXPECT_FALSE(g.Hexagonal_Axes);
  EXPECT_FALSE(Current_Hexagonal);
  EXPECT_TRUE(Build("R -3 m").Hexagonal_Axes);
  EXPECT_FALSE(Build("R -3 m:R", "HMS").Hexagonal_Axes);
}

TEST_F(Symmetry, WyckoffPositions) {
  const Space_Group_Type g = Build("P 2/m");
  ASSERT_FALSE(Symmetry_Error());
  EXPECT_EQ(g.Wyckoff.Read().Num_Orbits, 14);
  const Wyck_Pos_Type* found = nullptr;
  for (int32_t k = 1; k <= g.Wyckoff.Read().Num_Orbits; ++k)
    if (g.Wyckoff.Read().Orbits[Slot(k)].Points[0] == "x,1/2,z") found = &g.Wyckoff.Read().Orbits[Slot(k)];
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Num_Points, 2);
  EXPECT_EQ(found->Multiplicity, 2);
  EXPECT_EQ(found->Points[1], "-x,1/2,-z");
  EXPECT_EQ(found->Representative, "");
  // The centring counts in the multiplicity, not in the points.
  const Space_Group_Type c = Build("C 2/m");
  ASSERT_GT(c.Wyckoff.Read().Num_Orbits, 0);
  EXPECT_EQ(c.Wyckoff.Read().Orbits[0].Multiplicity, 2);
  EXPECT_EQ(c.Wyckoff.Read().Orbits[0].Num_Points, 1);
}

TEST_F(Symmetry, WyckoffPositionsKeptOnceDerivedEqualThoseDerivedAfresh) {
  // Pnma from its generators in reverse order is the tabulated setting with its
  // operators in another order: its orbits list their points in that order.
  std::vector<std::string> reversed = Build("P n m a").Op_Texts;
  std::reverse(reversed.begin() + 1, reversed.end());
  const auto build_all = [&] {
    return std::vector<Space_Group_Type>{Build("F d -3 m"), Build("P n m a"), Build_From(reversed, "GEN"),
                                         Build("P n m a"), Build("F d -3 m")};
  };
  // A new thread starts with nothing kept.
  std::vector<Space_Group_Type> fresh;
  std::thread([&] { fresh = build_all(); }).join();
  const std::vector<Space_Group_Type> kept = build_all();
  ASSERT_EQ(fresh.size(), kept.size());
  EXPECT_EQ(kept[2].Setting_Type, "Tabulated Setting");
  EXPECT_NE(kept[2].Wyckoff.Read(), kept[1].Wyckoff.Read());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_GT(kept[i].Wyckoff.Read().Num_Orbits, 0) << i;
    EXPECT_EQ(kept[i].Wyckoff.Read(), fresh[i].Wyckoff.Read()) << i;
    EXPECT_EQ(kept[i], fresh[i]) << i;
  }
}

TEST_F(Symmetry, IntersectionsAndSubgroups) {
  const std::vector<Space_Group_Type> groups = {Build("P 1 2/m 1"), Build("P 2 2 2")};
  Space_Group_Type common;
  Groups_Intersection(groups, common);
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(common.Multiplicity, 2);
  EXPECT_EQ(common.HM_Symbol, "P 1 2 1");
  Groups_Intersection(std::vector<Space_Group_Type>{}, common);
  EXPECT_EQ(common.Multiplicity, 0);

  const Space_Group_Type p2m = Build("P 1 2/m 1");
  std::vector<Space_Group_Type> subgroups(10);
  int32_t count = 0;
  std::vector<std::vector<bool>> table;
  Subgroups_Of_Group(p2m, subgroups, count, table);
  ASSERT_EQ(count, 5);
  std::set<int32_t> numbers;
  for (int32_t s = 0; s < count; ++s) numbers.insert(subgroups[static_cast<std::size_t>(s)].Number);
  EXPECT_EQ(numbers, (std::set<int32_t>{1, 2, 3, 6, 10}));
  ASSERT_EQ(table.size(), 4u);
  for (int32_t s = 0; s < count; ++s) {
    int32_t members = 0;
    for (std::size_t i = 0; i < 4; ++i) members += table[i][static_cast<std::size_t>(s)] ? 1 : 0;
    EXPECT_EQ(members, subgroups[static_cast<std::size_t>(s)].Multiplicity);
    EXPECT_TRUE(table[0][static_cast<std::size_t>(s)]);
  }
  std::vector<Space_Group_Type> small(2);
  Subgroups_Of_Group(p2m, small, count);
  EXPECT_EQ(count, 2);
  std::vector<Space_Group_Type> none;
  Subgroups_Of_Group(p2m, none, count);
  EXPECT_EQ(count, 0);
}

// ---------------------------------------------------------------------------
// Every tabulated setting
// ---------------------------------------------------------------------------
/// Rows whose Hall symbol derived from the generators spells another group: a change of
/// origin in the tabulated symbol (505, 507, 537-540), or an inversion off the origin that
/// the centring moves to the origin (362, 365). They are found by their operators.
const std::set<int32_t> Rows_Found_By_Operators = {362, 365, 505, 507, 537, 538, 539, 540};

/// Checks a group built for settings row r against the reference data and the table.
void Expect_Row(const Space_Group_Type& g, const Reference_Row& ref, const std::string& how) {
  const std::string where = how + " row " + std::to_string(ref.row) + " (" + ref.hall + ")";
  ASSERT_FALSE(Symmetry_Error()) << where << ": " << Symmetry_Error_Text();
  EXPECT_EQ(g.Multiplicity, ref.multiplicity) << where;
  EXPECT_EQ(static_cast<int32_t>(g.Sym_Ops.size()), ref.multiplicity) << where;
  EXPECT_EQ(g.Num_Lattice, ref.num_lattice) << where;
  EXPECT_EQ(g.Centric_Code != 1, ref.centric == 1) << where;
  if (g.Centric_Code == 2) {
    EXPECT_EQ(ref.origin_centric, 1) << where;
  }
  EXPECT_EQ(Canonical_Hash(g), ref.hash) << where;
  EXPECT_EQ(g.Op_Texts.size(), g.Sym_Ops.size()) << where;
  EXPECT_EQ(g.Op_Texts.front(), "x,y,z") << where;
}

void Expect_Table_Fields(const Space_Group_Type& g, const Reference_Row& ref, const std::string& how) {
  const std::string where = how + " row " + std::to_string(ref.row);
  const Spgr_Setting_Type& e = Spgr_Info_Row(ref.row);
  EXPECT_EQ(g.Number, ref.number) << where;
  std::string laue, pg;
  Laue_Class_Symbol(e.Laue_Index, laue);
  Point_Group_Symbol(e.PG_Index, pg);
  EXPECT_EQ(g.Laue_Class, laue) << where;
  EXPECT_EQ(g.Point_Group, pg) << where;
  // The symbol of the row, in the spelling of the tables where the row writes another
  // (its B A M B is B b m b).
  EXPECT_EQ(Upper_Case(g.HM_Symbol), ref.row == 375 ? "B B M B" : Row_HM(ref.row)) << where;
}

TEST_F(Symmetry, ReferenceDataCoversTheTable) {
  ASSERT_EQ(Reference().size(), 612u);
  for (const auto& ref : Reference()) {
    EXPECT_EQ(ref.hall, Row_Hall(ref.row));
    EXPECT_EQ(ref.number, Spgr_Info_Row(ref.row).Number);
  }
}

TEST_F(Symmetry, EveryRowFromItsHallSymbol) {
  for (const auto& ref : Reference()) {
    const Space_Group_Type g = Build(ref.hall, "HAL");
    Expect_Row(g, ref, "Hall");
    // Rows that share a Hall symbol take the first of them.
    int32_t first = 1;
    while (Row_Hall(first) != ref.hall) ++first;
    if (first == ref.row) Expect_Table_Fields(g, ref, "Hall");
  }
}

TEST_F(Symmetry, EveryRowFromItsHermannMauguinSymbol) {
  for (const auto& ref : Reference()) {
    const std::string hm = Row_HM(ref.row);
    // Without a mode the choice after a colon is dropped; "HMS" keeps it.
    const bool colon = hm.find(':') != std::string::npos;
    const Space_Group_Type g = colon ? Build(hm, "HMS") : Build(hm);
    Expect_Row(g, ref, "HM");
    Expect_Table_Fields(g, ref, "HM");
    if (!colon) {
      Expect_Row(Build(Lower_Case(hm), "HMS"), ref, "HM lower case");
    }
  }
}

TEST_F(Symmetry, EveryNumber) {
  for (int32_t n = 1; n <= 230; ++n) {
    int32_t row = 1;
    while (Spgr_Info_Row(row).Number != n) ++row;
    if (Row_HM(row).find(':') != std::string::npos) ++row;  // origin choice 2 by default
    const Reference_Row& ref = Reference()[Slot(row)];
    Expect_Row(Build(std::to_string(n)), ref, "number");
    Expect_Table_Fields(Build(std::to_string(n)), ref, "number");
    Expect_Row(Build(std::to_string(n), "ITC"), ref, "ITC number");
    const std::string previous = row > 1 ? Row_HM(row - 1) : std::string();
    if (row > 1 && Spgr_Info_Row(row - 1).Number == n && previous.size() > 2 && previous.substr(previous.size() - 2) == ":1") {
      Expect_Row(Build(std::to_string(n) + ":1"), Reference()[Slot(row - 1)], "number:1");
      // The generator table holds the standard setting: a choice after the number does not change it.
      Expect_Row(Build(std::to_string(n) + ":1", "ITC"), ref, "ITC number:1");
      Expect_Table_Fields(Build(std::to_string(n) + ":1", "ITC"), ref, "ITC number:1");
    }
  }
}

/// A short generator list of a built group: its reduced set without the identity, the
/// inversion, the centring translations.
std::vector<std::string> Short_Generators(const Space_Group_Type& h) {
  std::vector<std::string> gens(h.Op_Texts.begin() + 1, h.Op_Texts.begin() + h.Num_Ops);
  if (h.Centric_Code != 1) gens.push_back(h.Op_Texts[static_cast<std::size_t>(h.Num_Ops)]);
  const int32_t block = h.Multiplicity / std::max(h.Num_Lattice, 1);
  for (int32_t j = 1; j < h.Num_Lattice; ++j) gens.push_back(h.Op_Texts[static_cast<std::size_t>(j * block)]);
  return gens;
}

TEST_F(Symmetry, EveryRowFromGeneratorsAndCompleteLists) {
  for (const auto& ref : Reference()) {
    const Space_Group_Type h = Build(ref.hall, "HAL");
    ASSERT_FALSE(Symmetry_Error());
    // All operators as generators, and the complete list as it is.
    Space_Group_Type g = Build_From(h.Op_Texts, "GEN");
    Expect_Row(g, ref, "all operators as generators");
    g = Build_From(h.Op_Texts, "FIX");
    ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
    EXPECT_EQ(Canonical_Hash(g), ref.hash) << "complete list row " << ref.row;
    EXPECT_EQ(g.Multiplicity, ref.multiplicity);
    g = Build_From(Short_Generators(h), "GEN");
    Expect_Row(g, ref, "generators");
    EXPECT_EQ(g.Setting_Type, "Tabulated Setting") << "generators row " << ref.row;
    EXPECT_EQ(g.Number, ref.number) << "generators row " << ref.row;
    EXPECT_EQ(g.Hall_Symbol, ref.hall) << "generators row " << ref.row;
  }
}

/// The operators conjugated by the origin shift s: each (R, t) becomes (R, t + (I - R) s),
/// reduced to [0,1).
std::vector<std::string> Shifted_Operators(const std::vector<std::string>& texts, const Real_Vector_3& s) {
  std::vector<std::string> moved;
  for (const auto& text : texts) {
    Sym_Op_Type op = Op(text);
    for (int i = 0; i < 3; ++i) {
      float t = op.Translation[i] + s[i];
      for (int j = 0; j < 3; ++j) t -= static_cast<float>(op.Rotation[i][j]) * s[j];
      op.Translation[i] = t - std::floor(t);
    }
    moved.push_back(Text_Of(op));
  }
  return moved;
}

/// True when a Laue class or point group derived from the operators names the class of
/// the table's text: the derived texts write "-3m" for the point group "-3m1".
bool Names_Table_Class(const std::string& derived, const std::string& table) {
  if (derived == table) return true;
  // The point group of the table's P -3 m 1 and R -3 m settings is "-3m".
  return derived == "-3m" && table == "-3m1";
}

TEST_F(Symmetry, LaueClassAndPointGroupDoNotDependOnTheOrigin) {
  // The table names the point group of C -4 b 2 and F -4 d 2 in the orientation of their
  // standard settings (P -4 b 2, I -4 2 d); their own axes are turned by 45 degrees about c.
  const std::map<int32_t, std::string> turned_axes = {{457, "-42m"}, {463, "-4m2"}};
  // Shifts in twelfths of the cell edges: the generator completion works in twelfths.
  const std::vector<Real_Vector_3> shifts = {{0.0f, 0.0f, 0.25f}, {1.0f / 6.0f, 0.25f, 1.0f / 12.0f}};
  for (const auto& ref : Reference()) {
    const Space_Group_Type h = Build(ref.hall, "HAL");
    ASSERT_FALSE(Symmetry_Error());
    const std::vector<std::string> gens = Short_Generators(h);
    const Space_Group_Type u = Build_From(gens, "GEN");
    ASSERT_FALSE(Symmetry_Error()) << ref.row;
    const std::pair<std::string, std::string> derived = Classes_Of(u);
    const Spgr_Setting_Type& e = Spgr_Info_Row(ref.row);
    std::string laue, pg;
    Laue_Class_Symbol(e.Laue_Index, laue);
    Point_Group_Symbol(e.PG_Index, pg);
    const auto names_point_group = [&](const std::string& text) {
      const auto turned = turned_axes.find(ref.row);
      return turned != turned_axes.end() ? text == turned->second || text == pg : Names_Table_Class(text, pg);
    };
    const std::string where = "row " + std::to_string(ref.row) + " (" + ref.hall + ")";
    EXPECT_TRUE(Names_Table_Class(derived.first, laue)) << where << ": " << derived.first << " for " << laue;
    EXPECT_TRUE(names_point_group(derived.second)) << where << ": " << derived.second << " for " << pg;
    for (const auto& s : shifts) {
      const Space_Group_Type g = Build_From(Shifted_Operators(gens, s), "GEN");
      const std::string moved = where + " moved by " + Text_Of(Rot("x,y,z"), s);
      ASSERT_FALSE(Symmetry_Error()) << moved << ": " << Symmetry_Error_Text();
      EXPECT_EQ(Classes_Of(g), derived) << moved;
      EXPECT_TRUE(Names_Table_Class(g.Laue_Class, laue)) << moved << ": " << g.Laue_Class << " for " << laue;
      EXPECT_TRUE(names_point_group(g.Point_Group)) << moved << ": " << g.Point_Group << " for " << pg;
      EXPECT_EQ(g.Crystal_System, u.Crystal_System) << moved;
      EXPECT_EQ(g.Multiplicity, u.Multiplicity) << moved;
    }
  }
}

TEST_F(Symmetry, GroupsOnRhombohedralAxesOffTheTabulatedOriginKeepTheirClasses) {
  // R -3 c and R -3 on rhombohedral axes with the origin moved: no tabulated setting, the
  // classes of the rhombohedral lattice all the same, and their numbers with them.
  const std::vector<std::tuple<std::string, const char*, const char*, int32_t>> cases = {
      {"R -3 c:R", "-3m R", "-3m", 7}, {"R -3:R", "-3 R", "-3", 6}, {"R 3 2:R", "-3m R", "32", 7},
      {"R 3 m:R", "-3m R", "3m", 7},   {"R 3:R", "-3 R", "3", 6}};
  for (const auto& [symbol, laue, point_group, number] : cases) {
    const Space_Group_Type tabulated = Build(symbol, "HMS");
    ASSERT_FALSE(Symmetry_Error()) << symbol;
    ASSERT_EQ(tabulated.Laue_Class, laue) << symbol;
    for (const char* mode : {"GEN", "FIX"}) {
      const Space_Group_Type g = Build_From(Shifted_Operators(tabulated.Op_Texts, {1.0f / 6.0f, 0.25f, 1.0f / 12.0f}), mode);
      ASSERT_FALSE(Symmetry_Error()) << symbol << " " << mode << ": " << Symmetry_Error_Text();
      EXPECT_EQ(g.Multiplicity, tabulated.Multiplicity) << symbol;
      EXPECT_EQ(g.Laue_Class, laue) << symbol << " " << mode;
      EXPECT_EQ(g.Point_Group, point_group) << symbol << " " << mode;
      EXPECT_EQ(Laue_Class_Number(g.Laue_Class), number) << symbol;
    }
  }
}

TEST_F(Symmetry, RhombohedralSymbolsNamingTheirAxesWithoutAMode) {
  // ":R" gives rhombohedral axes, ":H" hexagonal ones, in either case and with blanks.
  for (const char* symbol : {"R -3 c :R", "R -3 c:R", "r -3 c : r", "R-3c:R"}) {
    const Space_Group_Type g = Build(symbol);
    ASSERT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.HM_Symbol, "R -3 c:r") << symbol;
    EXPECT_EQ(g.Lattice_Letter, "P") << symbol;
    EXPECT_EQ(g.Multiplicity, 12) << symbol;
    EXPECT_EQ(g.Laue_Class, "-3m R") << symbol;
  }
  for (const char* symbol : {"R -3 c :H", "R -3 c", "R 3 m:h"}) {
    const Space_Group_Type g = Build(symbol);
    ASSERT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Lattice_Letter, "R") << symbol;
    EXPECT_EQ(g.Multiplicity, std::string(symbol).find('c') != std::string::npos ? 36 : 18) << symbol;
  }
}

// The 24 groups with two origins, in both choices and the spellings of CIF and control
// files, against cctbx's operators (tools/symmetry_reference/make_origin_choice_reference.py).
TEST_F(Symmetry, SymbolsWithAnOriginChoiceBuildThatChoice) {
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/origin_choices_cctbx.txt");
  std::string line;
  int32_t lines = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    int32_t number = 0, choice = 0;
    std::string hash, symbol;
    is >> number >> choice >> hash;
    std::getline(is, symbol);
    symbol = Strip_Text(symbol);  // "F d -3 m :1"
    const std::string base = Strip_Text(symbol.substr(0, symbol.find(':')));
    std::vector<std::string> spellings = {symbol, base + ":" + std::to_string(choice), Trim_Text(Remove_Blanks(symbol)),
                                          std::to_string(number) + ":" + std::to_string(choice)};
    if (choice == 2) spellings.push_back(base);  // no suffix: the second origin, as before
    for (const std::string& spelled : spellings) {
      const Space_Group_Type g = Build(spelled);
      ASSERT_FALSE(Symmetry_Error()) << spelled << ": " << Symmetry_Error_Text();
      EXPECT_EQ(g.Number, number) << spelled;
      EXPECT_EQ(Canonical_Hash(g), hash) << spelled;
      EXPECT_EQ(g.HM_Symbol.find(":1") != std::string::npos, choice == 1) << spelled << " -> " << g.HM_Symbol;
    }
    ++lines;
  }
  EXPECT_EQ(lines, 48);
}

TEST_F(Symmetry, AxesOfRhombohedralGroupsAgainstTheirCells) {
  const std::array<float, 6> rhombohedral{5.4321f, 5.4321f, 5.4321f, 55.12f, 55.12f, 55.12f},
      hexagonal{4.99f, 4.99f, 17.06f, 90.0f, 90.0f, 120.0f}, cubic_metric{5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f},
      none{};
  EXPECT_TRUE(Rhombohedral_Cell(rhombohedral));
  EXPECT_FALSE(Rhombohedral_Cell(hexagonal));
  EXPECT_FALSE(Rhombohedral_Cell(cubic_metric));
  EXPECT_FALSE(Rhombohedral_Cell(none));
  const Space_Group_Type on_r = Build("R -3 c:R", "HMS"), on_h = Build("R -3 c"), other = Build("P -3 m 1");
  struct Case {
    const Space_Group_Type* Group;
    std::array<float, 6> Cell;
    bool Agree;
  };
  for (const Case& c : {Case{&on_r, rhombohedral, true}, Case{&on_r, cubic_metric, true}, Case{&on_r, hexagonal, false},
                        Case{&on_h, hexagonal, true}, Case{&on_h, rhombohedral, false}, Case{&other, rhombohedral, true},
                        Case{&on_h, none, true}, Case{&on_r, none, true}})
    EXPECT_EQ(Rhombohedral_Axes_Conflict(*c.Group, c.Cell).empty(), c.Agree)
        << c.Group->HM_Symbol << " " << c.Cell[0] << " " << c.Cell[5];
}

TEST_F(Symmetry, CompleteListsHaveTheLaueClassAndPointGroupOfTheirOperators) {
  const std::map<int32_t, std::string> turned_axes = {{457, "-42m"}, {463, "-4m2"}};
  for (const auto& ref : Reference()) {
    const Space_Group_Type h = Build(ref.hall, "HAL");
    // The complete list in its own order and turned around.
    std::vector<std::string> reversed = h.Op_Texts;
    std::reverse(reversed.begin() + 1, reversed.end());
    for (const auto& texts : {h.Op_Texts, reversed}) {
      const Space_Group_Type g = Build_From(texts, "FIX");
      const std::string where = "row " + std::to_string(ref.row) + " (" + ref.hall + ")";
      ASSERT_FALSE(Symmetry_Error()) << where << ": " << Symmetry_Error_Text();
      const Spgr_Setting_Type& e = Spgr_Info_Row(ref.row);
      std::string laue, pg;
      Laue_Class_Symbol(e.Laue_Index, laue);
      Point_Group_Symbol(e.PG_Index, pg);
      EXPECT_TRUE(Names_Table_Class(g.Laue_Class, laue)) << where << ": " << g.Laue_Class << " for " << laue;
      EXPECT_NE(Laue_Class_Number(g.Laue_Class), 0) << where << ": " << g.Laue_Class;
      const auto turned = turned_axes.find(ref.row);
      if (turned != turned_axes.end()) {
        EXPECT_TRUE(g.Point_Group == turned->second || g.Point_Group == pg) << where << ": " << g.Point_Group;
      } else {
        EXPECT_TRUE(Names_Table_Class(g.Point_Group, pg)) << where << ": " << g.Point_Group << " for " << pg;
      }
    }
  }
}

/// The operators with the axes a, b, c relabelled b, c, a: the threefold of a
/// trigonal group along c turns to lie along a.
std::vector<std::string> Relabelled_Axes(const std::vector<std::string>& texts) {
  constexpr std::size_t from[3] = {2, 0, 1};
  std::vector<std::string> moved;
  for (const auto& text : texts) {
    const Sym_Op_Type op = Op(text);
    Sym_Op_Type m;
    for (std::size_t i = 0; i < 3; ++i) {
      m.Translation[i] = op.Translation[from[i]];
      for (std::size_t k = 0; k < 3; ++k) m.Rotation[i][k] = op.Rotation[from[i]][from[k]];
    }
    moved.push_back(Text_Of(m));
  }
  return moved;
}

TEST_F(Symmetry, TrigonalLaueClassesFollowTheirTwofoldsInAnyOrientation) {
  // Complete lists of P 3 2 1, P 3 1 2, their centric groups, P -3 1 c and P 3 m 1 with
  // the threefold along a: each Laue class is a text of the list, so that its number is
  // known.
  const std::vector<std::tuple<std::string, const char*, const char*>> turned = {
      {"P 3 2\"", "-3m1", "32"}, {"P 3 2", "-31m", "312"},  {"-P 3 2\"", "-3m1", "-3m"},
      {"-P 3 2", "-31m", "-31m"}, {"-P 3 2c", "-31m", "-31m"}, {"P 3 -2\"", "-3m1", "3m"}};
  for (const auto& [hall, laue, point_group] : turned) {
    const Space_Group_Type g = Build_From(Relabelled_Axes(Build(hall, "HAL").Op_Texts), "FIX");
    ASSERT_FALSE(Symmetry_Error()) << hall << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Laue_Class, laue) << hall;
    EXPECT_EQ(g.Point_Group, point_group) << hall;
    EXPECT_NE(Laue_Class_Number(g.Laue_Class), 0) << hall;
  }
}

TEST_F(Symmetry, CentricGroupsFromShiftedGeneratorsWithTheirInversionOffTheOrigin) {
  // The standard generators of centric groups moved to a new origin p (in twelfths), so
  // that the inversion is off the origin: the group comes back moved by p.
  const std::vector<std::pair<std::string, std::array<int, 3>>> cases = {
      {"P 21/c", {1, 3, 5}},     {"P n n n", {5, 7, 1}},     {"P 42/n m c", {2, 1, 6}}, {"I 41/a", {3, 9, 1}},
      {"I 41/a c d", {11, 1, 6}}, {"R -3 c", {4, 8, 7}},      {"P 63/m m c", {1, 2, 3}}, {"P a -3", {9, 10, 11}},
      {"F d -3 m", {3, 3, 3}},   {"I a -3 d", {6, 1, 4}},
  };
  for (const auto& [symbol, twelfths] : cases) {
    Clear_Symmetry_Error();
    const Space_Group_Type base = Build(symbol, "ITC");
    ASSERT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
    ASSERT_NE(base.Centric_Code, 1) << symbol;
    std::string table;
    Generators_From_HM_Symbol(symbol, table);
    std::vector<std::string> generators;
    for (std::size_t start = 0; start <= table.size();) {
      const std::size_t end = std::min(table.find(';', start), table.size());
      generators.push_back(Trim_Text(table.substr(start, end - start)));
      start = end + 1;
    }
    const Real_Vector_3 p{twelfths[0] / 12.0f, twelfths[1] / 12.0f, twelfths[2] / 12.0f};
    const Space_Group_Type g = Build_From(Shifted_Operators(generators, p), "GEN");
    ASSERT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, base.Multiplicity) << symbol;
    const std::vector<std::string> moved = Shifted_Operators(base.Op_Texts, p);
    EXPECT_EQ(Text_Set(g), std::set<std::string>(moved.begin(), moved.end())) << symbol;
  }
}

TEST_F(Symmetry, HallSymbolsWhoseInversionDoesNotMapTheGroupOntoItselfAreRefused) {
  // The builder doubles the operators of the symbol with its inversion: where the
  // inversion turns a screw into another one, the two together generate a translation
  // along the axis that is not a lattice translation (1/3 for 3(1), 1/2 for 4(1) with
  // its centre on the axis, also under I centring, 1/3 for 6(1) ...).
  const std::string message =
      " The operators do not close: they generate a translation that is not a lattice translation";
  for (const char* symbol : {"-P 31", "-P 32", "-P 4w", "-P 61", "-P 65", "-I 41", "-P 4w 2c", "P 31 -1n", "P 4w -1n"}) {
    for (const char* mode : {"HAL", ""}) {
      Clear_Symmetry_Error();
      const Space_Group_Type g = *mode ? Build(symbol, mode) : Build(symbol);
      EXPECT_TRUE(Symmetry_Error()) << symbol;
      EXPECT_EQ(Symmetry_Error_Text(), message) << symbol;
      EXPECT_EQ(g.Multiplicity, 0) << symbol;
      EXPECT_TRUE(g.Sym_Ops.empty()) << symbol;
    }
    const Hall_Result r = Interpret_Hall(symbol);
    EXPECT_TRUE(Symmetry_Error()) << symbol;
    EXPECT_EQ(r.n, 0) << symbol;
  }
  // A change of origin moves the whole group, the inversion of the symbol included:
  // the group is the one without the change, moved by it (in twelfths).
  const std::vector<std::tuple<std::string, std::string, Real_Vector_3>> moved = {
      {"-P 4 2 3 (1 1 1)", "-P 4 2 3", {1 / 12.0f, 1 / 12.0f, 1 / 12.0f}},
      {"-P 4 2 3 (1 2 3)", "-P 4 2 3", {1 / 12.0f, 2 / 12.0f, 3 / 12.0f}},
      {"-P 2 (0 0 1)", "-P 2", {0, 0, 1 / 12.0f}},
      {"-P 2ybc (0 -1 0)", "-P 2ybc", {0, -1 / 12.0f, 0}},
      {"-I 4ad (1 0 0)", "-I 4ad", {1 / 12.0f, 0, 0}},
      {"P 2 -1 (1 0 0)", "-P 2", {1 / 12.0f, 0, 0}},
      {"P -1 (0 2 0)", "-P 1", {0, 2 / 12.0f, 0}},
  };
  for (const auto& [symbol, unmoved, shift] : moved) {
    Clear_Symmetry_Error();
    const Space_Group_Type base = Build(unmoved, "HAL");
    ASSERT_FALSE(Symmetry_Error()) << unmoved << ": " << Symmetry_Error_Text();
    Clear_Symmetry_Error();
    const Space_Group_Type g = Build(symbol, "HAL");
    ASSERT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Multiplicity, base.Multiplicity) << symbol;
    EXPECT_EQ(g.Centric_Code, 0) << symbol;
    // The inversion through the centre c has the translation 2c, twice the shift.
    for (int i = 0; i < 3; ++i) {
      const float twice = 2.0f * g.Centre_Coord[i], expected_twice = 2.0f * shift[i];
      EXPECT_NEAR(twice - std::floor(twice), expected_twice - std::floor(expected_twice), 1e-6f) << symbol;
    }
    const std::vector<std::string> expected = Shifted_Operators(base.Op_Texts, shift);
    EXPECT_EQ(Text_Set(g), std::set<std::string>(expected.begin(), expected.end())) << symbol;
  }
}

TEST_F(Symmetry, EveryRowFoundAgainByItsDerivedHallSymbol) {
  for (const auto& ref : Reference()) {
    Space_Group_Type g = Build(ref.hall, "HAL");
    g.Number = 0;
    g.HM_Symbol.clear();
    std::string derived;
    Identify_Setting_From_Operators(g, derived);
    ASSERT_FALSE(Symmetry_Error()) << ref.row << ": " << Symmetry_Error_Text();
    // Every row is found, and the symbol given back is the table's (for the rows found by
    // their operators, the derived text would spell another group).
    EXPECT_EQ(Strip_Text(derived), ref.hall) << "row " << ref.row
                                             << (Rows_Found_By_Operators.count(ref.row) ? " (by operators)" : "");
    EXPECT_EQ(g.Setting_Type, "Tabulated Setting") << "row " << ref.row;
    EXPECT_EQ(g.Number, ref.number) << "row " << ref.row;
    Expect_Row(Build(derived, "HAL"), ref, "derived Hall symbol");
  }
}

TEST_F(Symmetry, GroupsWithAMovedOriginAreNotTakenForTheTabulatedSetting) {
  // The derived Hall texts are those of P 2 2 2, P 6 and P 63: the origin moved by 1/12
  // along a, and by 11/12 in the plane, has no letter. cctbx names the first
  // P 2 2 2 (a-1/12,b,c), with its Wyckoff position a at (1/12,0,0) and of multiplicity 1.
  struct Case {
    std::vector<std::string> gens;
    const char* derived;
  };
  const std::vector<Case> cases = {{{"-x+1/6,-y,z", "x,-y,-z"}, " P 2 2"},
                                   {{"y+11/12,-x+y+11/12,z+5/6"}, " P 6"},
                                   {{"y+11/12,-x+y+11/12,z+1/3"}, " P 6c"}};
  for (const auto& c : cases) {
    Space_Group_Type g = Build_From(c.gens, "GEN");
    ASSERT_FALSE(Symmetry_Error()) << c.gens[0] << ": " << Symmetry_Error_Text();
    EXPECT_EQ(g.Setting_Type, "Non-standard Setting") << c.gens[0];
    EXPECT_EQ(g.HM_Symbol, "Unknown") << c.gens[0];
    EXPECT_EQ(g.Number, 0) << c.gens[0];
    EXPECT_EQ(g.Wyckoff.Read().Num_Orbits, 0) << c.gens[0];
    std::string derived;
    Identify_Setting_From_Operators(g, derived);
    EXPECT_EQ(derived, c.derived);
  }
  const Space_Group_Type p222 = Build_From(cases[0].gens, "GEN");
  EXPECT_EQ(Site_Multiplicity({1.0f / 12.0f, 0.0f, 0.0f}, p222), 1);
  EXPECT_EQ(Site_Multiplicity({0.0f, 0.0f, 0.0f}, p222), 2);
}

TEST_F(Symmetry, ShiftedStandardSettingsAreIdentifiedOnlyWithTheirOperators) {
  // The first setting of every number, its generators moved to five origins: a group
  // called tabulated must hold the operators of the row it is given.
  std::map<std::string, const Reference_Row*> by_hall;
  for (const auto& ref : Reference()) by_hall.emplace(ref.hall, &ref);
  const std::vector<Real_Vector_3> shifts = {{1.0f / 12.0f, 0.0f, 0.0f}, {0.0f, 1.0f / 6.0f, 0.0f},
                                             {0.0f, 0.0f, 1.0f / 12.0f}, {0.25f, 0.25f, 0.25f},
                                             {1.0f / 3.0f, 2.0f / 3.0f, 1.0f / 12.0f}};
  int32_t number = 0, identified = 0, refused = 0;
  for (const auto& ref : Reference()) {
    if (ref.number == number) continue;
    number = ref.number;
    const std::vector<std::string> gens = Short_Generators(Build(ref.hall, "HAL"));
    for (const auto& s : shifts) {
      const Space_Group_Type g = Build_From(Shifted_Operators(gens, s), "GEN");
      const std::string where = "row " + std::to_string(ref.row) + " moved by " + Text_Of(Rot("x,y,z"), s);
      ASSERT_FALSE(Symmetry_Error()) << where << ": " << Symmetry_Error_Text();
      if (g.Setting_Type != "Tabulated Setting") {
        EXPECT_EQ(g.HM_Symbol, "Unknown") << where;
        ++refused;
        continue;
      }
      ++identified;
      const auto found = by_hall.find(g.Hall_Symbol);
      ASSERT_NE(found, by_hall.end()) << where << ": " << g.Hall_Symbol;
      EXPECT_EQ(Canonical_Hash(g), found->second->hash) << where << " called " << g.Hall_Symbol;
      EXPECT_EQ(g.Number, found->second->number) << where;
    }
  }
  EXPECT_GT(identified, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(Symmetry, TabulatedSettingsAreFoundFromImproperGeneratorsAndCentredInversions) {
  // A mirror and a glide with the inversion: the table spells the proper partners.
  Space_Group_Type g = Build_From({"x,y,-z+1/2", "-x,y,-z+1/2", "-x,-y,-z"}, "GEN");
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  std::string derived;
  Identify_Setting_From_Operators(g, derived);
  EXPECT_EQ(derived, "-P 2c 2");
  EXPECT_EQ(g.Setting_Type, "Tabulated Setting");
  EXPECT_EQ(g.Hall_Symbol, Row_Hall(298));
  EXPECT_EQ(g.Number, Spgr_Info_Row(298).Number);
  // The inversion given with the centring translation of I m m m is the inversion at the origin.
  g = Build_From({"x+1/2,y+1/2,z+1/2", "-x+1/2,-y+1/2,-z+1/2", "-x,y,z", "-x,-y,z"}, "GEN");
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(g.Centric_Code, 2);
  Identify_Setting_From_Operators(g, derived);
  EXPECT_EQ(derived, "-I 2 2");
  EXPECT_EQ(g.Setting_Type, "Tabulated Setting");
  EXPECT_EQ(g.Number, 71);
  // The same in a record whose inversion is kept off the origin, on the centring vector.
  Space_Group_Type r = Reduced_Set("I", 0, {"x,y,z", "-x,y,z", "-x,-y,z", "x,-y,z"}, {0.25f, 0.25f, 0.25f});
  Identify_Setting_From_Operators(r, derived);
  EXPECT_EQ(derived, "-I 2 2");
  EXPECT_EQ(r.Number, 71);
}

TEST_F(Symmetry, AResetGroupIsTheDefaultRecord) {
  Space_Group_Type g = Build("F d -3 m");
  ASSERT_GT(g.Wyckoff.Read().Num_Orbits, 0);
  Reset_Space_Group(g);
  EXPECT_EQ(g, Space_Group_Type{});
  // A symbol that is a field of the group being built is read before the group is reset.
  g = Build("F d -3 m");
  g.Setting_Type = "  P n m a            ";
  Set_SpaceGroup(g.Setting_Type, g);
  EXPECT_EQ(g, Build("P n m a"));
}

// The points of every Wyckoff position of every setting, built from its symbol and from
// its operators in reverse order, are the orbit of the position's text worked out by
// comparing the texts of its images.
TEST_F(Symmetry, EveryWyckoffPositionIsTheOrbitOfItsText) {
  int32_t orbits = 0;
  for (const auto& ref : Reference()) {
    const std::string hm = Row_HM(ref.row);
    const Space_Group_Type g = hm.find(':') != std::string::npos ? Build(hm, "HMS") : Build(hm);
    std::vector<std::string> reversed = g.Op_Texts;
    std::reverse(reversed.begin() + 1, reversed.end());
    for (const Space_Group_Type& built : {g, Build_From(reversed, "GEN")}) {
      for (int32_t k = 1; k <= built.Wyckoff.Read().Num_Orbits; ++k) {
        const Wyck_Pos_Type& pos = built.Wyckoff.Read().Orbits[Slot(k)];
        int32_t count = 0;
        std::vector<std::string> texts;
        Related_Op_Texts(built, pos.Points[0], count, texts);
        ASSERT_EQ(count, pos.Num_Points) << hm << " " << pos.Points[0];
        for (int32_t p = 1; p <= count; ++p) EXPECT_EQ(pos.Points[Slot(p)], texts[Slot(p)]) << hm;
        EXPECT_EQ(pos.Multiplicity, built.Num_Lattice * pos.Num_Points) << hm;
        ++orbits;
      }
    }
  }
  EXPECT_GT(orbits, 3000);
}

TEST_F(Symmetry, EveryTabulatedWyckoffPosition) {
  std::set<std::string> keys;
  for (const auto& ref : Reference()) {
    const std::string hm = Row_HM(ref.row);
    const Space_Group_Type g = hm.find(':') != std::string::npos ? Build(hm, "HMS") : Build(hm);
    ASSERT_FALSE(Symmetry_Error()) << hm;
    if (g.Wyckoff.Read().Num_Orbits == 0) continue;
    keys.insert(hm);
    std::vector<int32_t> multiplicities;
    for (int32_t k = 1; k <= g.Wyckoff.Read().Num_Orbits; ++k) {
      const Wyck_Pos_Type& pos = g.Wyckoff.Read().Orbits[Slot(k)];
      multiplicities.push_back(pos.Multiplicity);
      EXPECT_EQ(pos.Multiplicity, g.Num_Lattice * pos.Num_Points) << hm;
      for (int32_t p = 1; p <= pos.Num_Points; ++p) EXPECT_FALSE(pos.Points[Slot(p)].empty()) << hm;
    }
    EXPECT_EQ(multiplicities, ref.wyckoff) << "row " << ref.row << " " << hm;
  }
  // Every record of the Wyckoff table with special positions has been met.
  Set_Wyckoff_Table();
  for (int32_t k = 1; k <= Wyckoff_Info_Count; ++k) {
    const Wyck_Info_Type& w = Wyckoff_Info_Row(k);
    if (w.Num_Orbits > 0) {
      EXPECT_EQ(keys.count(Trim_Text(w.HM_Symb)), 1u) << Trim_Text(w.HM_Symb);
    }
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// Site symmetry
// ---------------------------------------------------------------------------
namespace {

/// A point of a Wyckoff position: its representative text with generic free values.
Real_Vector_3 Point_Of_Position(const std::string& text) {
  Int_Matrix_3x3 m;
  Real_Vector_3 t;
  Read_Sym_Op_Text(text, 1, m, t, false);
  const Real_Vector_3 free{0.1371f, 0.2713f, 0.0419f};
  Real_Vector_3 p{};
  for (int i = 0; i < 3; ++i)
    p[i] = static_cast<float>(m[i][0]) * free[0] + static_cast<float>(m[i][1]) * free[1] +
           static_cast<float>(m[i][2]) * free[2] + t[i];
  return p;
}

}  // namespace

TEST_F(Symmetry, SiteMultiplicityOfEveryTabulatedWyckoffPosition) {
  int32_t checked = 0;
  for (const auto& ref : Reference()) {
    const std::string hm = Row_HM(ref.row);
    const Space_Group_Type g = hm.find(':') != std::string::npos ? Build(hm, "HMS") : Build(hm);
    ASSERT_FALSE(Symmetry_Error()) << hm;
    for (int32_t k = 1; k <= g.Wyckoff.Read().Num_Orbits; ++k) {
      const Wyck_Pos_Type& pos = g.Wyckoff.Read().Orbits[Slot(k)];
      const Real_Vector_3 x = Point_Of_Position(pos.Points[0]);
      EXPECT_EQ(Site_Multiplicity(x, g), pos.Multiplicity) << hm << " position " << pos.Points[0];
      EXPECT_FLOAT_EQ(Site_Occ_Factor(x, g), static_cast<float>(pos.Multiplicity) / static_cast<float>(g.Multiplicity));
      int32_t mult = 0;
      std::vector<Real_Vector_3> orbit;
      Site_Orbit(x, g, mult, orbit, true);
      EXPECT_EQ(mult * g.Num_Lattice, pos.Multiplicity) << hm << " position " << pos.Points[0];
      ++checked;
    }
    // A general point has the general multiplicity and a stabilizer of order 1.
    const Real_Vector_3 general{0.1371f, 0.2713f, 0.0419f};
    EXPECT_EQ(Site_Multiplicity(general, g), g.Multiplicity) << hm;
    int32_t order = 0;
    std::vector<int32_t> ops;
    std::vector<Real_Vector_3> trans;
    Site_Stabilizer(general, g, order, ops, trans);
    EXPECT_EQ(order, 1) << hm;
  }
  EXPECT_GT(checked, 1700);  // every special position of the 273 tabulated settings
  EXPECT_FLOAT_EQ(Get_Tolerance_sp(), Default_Maths_Tolerance_sp);
}

namespace {

/// The site multiplicity as the count of distinct images, every image compared with
/// every position found: the plain count the multiplicity routines must agree with.
int32_t Multiplicity_By_Every_Image(const Real_Vector_3& x, const Space_Group_Type& g) {
  const float saved = Get_Tolerance_sp();
  Set_Tolerance_sp(0.001f);
  std::vector<Real_Vector_3> found{x};
  for (int32_t k = 2; k <= g.Multiplicity; ++k) {
    Real_Vector_3 y = Apply_Sym_Op(g.Sym_Ops[Slot(k)], x);
    for (float& c : y) {
      const float s = c + 10.0f;
      c = s - std::trunc(s);
    }
    const bool known = std::any_of(found.begin(), found.end(), [&](const Real_Vector_3& p) {
      return Is_Lattice_Vector({p[0] - y[0], p[1] - y[1], p[2] - y[2]}, g.Lattice_Letter);
    });
    if (!known) found.push_back(y);
  }
  Set_Tolerance_sp(saved);
  return static_cast<int32_t>(found.size()) * g.Num_Lattice;
}

}  // namespace

TEST_F(Symmetry, SiteMultiplicityIsTheCountOfDistinctImagesNearTheTolerance) {
  // Special positions moved by less and by more than the tolerance, across the cell's
  // edges and far outside it: the count compares each image with the positions near it
  // only, and must find what comparing with all of them finds.
  const std::vector<Real_Vector_3> moves = {{0, 0, 0},          {0.0009f, 0, 0},    {0, -0.00099f, 0},
                                            {0, 0, 0.00101f},   {-0.0011f, 0.0011f, 0}, {0.0005f, 0.0005f, -0.0005f}};
  // Far outside reaches images below -10 (reduced to (-1,0]) and the search by one
  // coordinate, from 16 on.
  const std::vector<Real_Vector_3> shifts = {{0, 0, 0}, {1, -1, 0}, {-12, 0, 3}, {15, -15, 14}, {0, 17, -30}};
  int32_t checked = 0, changed = 0;
  for (const auto& ref : Reference()) {
    const std::string hm = Row_HM(ref.row);
    const Space_Group_Type g = hm.find(':') != std::string::npos ? Build(hm, "HMS") : Build(hm);
    ASSERT_FALSE(Symmetry_Error()) << hm;
    for (int32_t k = 1; k <= g.Wyckoff.Read().Num_Orbits; ++k) {
      const Real_Vector_3 x = Point_Of_Position(g.Wyckoff.Read().Orbits[Slot(k)].Points[0]);
      for (const Real_Vector_3& m : moves)
        for (const Real_Vector_3& s : shifts) {
          const Real_Vector_3 y{x[0] + m[0] + s[0], x[1] + m[1] + s[1], x[2] + m[2] + s[2]};
          const int32_t expected = Multiplicity_By_Every_Image(y, g);
          ASSERT_EQ(Site_Multiplicity(y, g), expected) << hm << " at " << y[0] << " " << y[1] << " " << y[2];
          changed += expected != g.Wyckoff.Read().Orbits[Slot(k)].Multiplicity;
          ++checked;
        }
    }
  }
  EXPECT_GT(checked, 30000);
  EXPECT_GT(changed, 1000);  // moves beyond the tolerance leave the special position
  // Positions that are not finite are counted too, without the search by place.
  const Space_Group_Type fm3m = Build("F m -3 m");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Site_Multiplicity({nan, 0.0f, 0.0f}, fm3m), Multiplicity_By_Every_Image({nan, 0.0f, 0.0f}, fm3m));
}

TEST_F(Symmetry, SiteMultiplicityAcrossTheToleranceInFineSteps) {
  // Special positions moved away in steps of 1e-4 up to three times the tolerance, along
  // each axis and a diagonal: the count of a position that some operator moves by a
  // distance near the tolerance (twice the move under a hexagonal rotation) must still
  // be the count of distinct images. Hexagonal, rhombohedral, face- and body-centred
  // groups, and groups in settings read from operators.
  std::vector<Space_Group_Type> groups = {Build("P 6/m m m"), Build("F m -3 m"), Build("R -3 m"),
                                          Build("I 41/a m d"), Build("P -3 1 m"), Build("F d -3 m")};
  groups.push_back(Build_From({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z+1/2", "x-y,-y,-z+1/2", "-x,-x+y,-z+1/2"}, "GEN"));
  const std::vector<Real_Vector_3> directions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, -1, 1}};
  int32_t checked = 0, changed = 0;
  for (const Space_Group_Type& g : groups) {
    ASSERT_GT(g.Multiplicity, 0) << g.HM_Symbol;
    for (int32_t k = 1; k <= g.Wyckoff.Read().Num_Orbits; ++k) {
      const Real_Vector_3 x = Point_Of_Position(g.Wyckoff.Read().Orbits[Slot(k)].Points[0]);
      for (const Real_Vector_3& d : directions)
        for (int32_t step = 0; step <= 30; ++step) {
          const float m = 1.0e-4f * static_cast<float>(step);
          const Real_Vector_3 y{x[0] + m * d[0], x[1] + m * d[1], x[2] + m * d[2]};
          const int32_t expected = Multiplicity_By_Every_Image(y, g);
          ASSERT_EQ(Site_Multiplicity(y, g), expected) << g.HM_Symbol << " at " << y[0] << " " << y[1] << " " << y[2];
          changed += expected != Multiplicity_By_Every_Image(x, g);
          ++checked;
        }
    }
  }
  EXPECT_GT(checked, 5000);
  EXPECT_GT(changed, 1000);
}

TEST_F(Symmetry, SiteMultiplicityOfACentredGroupWithoutOperators) {
  // A record with a centred lattice whose operators were not read (none kept, or none
  // counted): the point is its only position, once per centring vector.
  const Space_Group_Type immm = Build("I m m m");
  ASSERT_EQ(immm.Num_Lattice, 2);
  Space_Group_Type no_list = immm, no_count = immm;
  no_list.Sym_Ops = std::vector<Sym_Op_Type>();  // no storage at all, as in a record never filled
  no_count.Multiplicity = 0;
  for (const Space_Group_Type* g : {&no_list, &no_count}) {
    EXPECT_EQ(Site_Multiplicity({0.1f, 0.2f, 0.3f}, *g), 2);
    EXPECT_EQ(Site_Multiplicity({0.0f, 0.0f, 0.0f}, *g), 2);
  }
  EXPECT_FLOAT_EQ(Site_Occ_Factor({0.1f, 0.2f, 0.3f}, no_list), 2.0f / static_cast<float>(immm.Multiplicity));
  EXPECT_FLOAT_EQ(Site_Occ_Factor({0.1f, 0.2f, 0.3f}, no_count), 0.0f);
  // The search is kept between calls: a full group after them counts as before.
  EXPECT_EQ(Site_Multiplicity({0.1f, 0.2f, 0.3f}, immm), immm.Multiplicity);
}

TEST_F(Symmetry, SiteMultiplicityTriclinic) {
  const Space_Group_Type p1 = Build("P 1");
  EXPECT_EQ(Site_Multiplicity({0.1f, 0.2f, 0.3f}, p1), 1);
  EXPECT_FLOAT_EQ(Site_Occ_Factor({0.1f, 0.2f, 0.3f}, p1), 1.0f);
  int32_t mult = 0, order = 0;
  std::vector<Real_Vector_3> orbit, trans;
  std::vector<int32_t> ops;
  Site_Orbit({0.1f, 0.2f, 0.3f}, p1, mult, orbit);
  EXPECT_EQ(mult, 1);
  Site_Stabilizer({0.1f, 0.2f, 0.3f}, p1, order, ops, trans);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(ops, std::vector<int32_t>{1});

  const Space_Group_Type pb = Build("P -1");
  EXPECT_EQ(Site_Multiplicity({0.1f, 0.2f, 0.3f}, pb), 2);
  EXPECT_EQ(Site_Multiplicity({0, 0, 0}, pb), 1);
  EXPECT_EQ(Site_Multiplicity({0.5f, 0, 0}, pb), 1);
  Site_Stabilizer({0.5f, 0, 0}, pb, order, ops, trans);
  ASSERT_EQ(order, 2);
  EXPECT_EQ(ops, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(trans[1], (Real_Vector_3{1, 0, 0}));
  // Only translations -1..1 are tried.
  Site_Stabilizer({2.5f, 0, 0}, pb, order, ops, trans);
  EXPECT_EQ(order, 1);

  // 0.9997 and its image 0.0003 are one position within 0.001, two within the default.
  Set_Tolerance_sp(0.00001f);
  EXPECT_EQ(Site_Multiplicity({0.9997f, 0, 0}, pb), 1);
  EXPECT_FLOAT_EQ(Site_Occ_Factor({0.9997f, 0, 0}, pb), 0.5f);
  EXPECT_FLOAT_EQ(Get_Tolerance_sp(), 0.00001f);
  Site_Orbit({0.9997f, 0, 0}, pb, mult, orbit);
  ASSERT_EQ(mult, 2);
  EXPECT_NEAR(orbit[1][0], 0.0003f, 1e-6f);

  // Not reduced: the image keeps its sign.
  Site_Orbit({0.1f, 0.2f, 0.3f}, pb, mult, orbit, false, false, true);
  ASSERT_EQ(mult, 2);
  EXPECT_EQ(orbit[1], (Real_Vector_3{-0.1f, -0.2f, -0.3f}));

  // A point outside the cell stays as given; centring the origin moves it once.
  Site_Orbit({1.25f, 0.1f, 0.2f}, pb, mult, orbit);
  ASSERT_EQ(mult, 2);
  EXPECT_EQ(orbit[0], (Real_Vector_3{1.25f, 0.1f, 0.2f}));
  for (float c : orbit[1]) EXPECT_TRUE(c >= 0.0f && c < 1.0f);
  Site_Orbit({1.25f, 0.1f, 0.2f}, pb, mult, orbit, false, true);
  EXPECT_NEAR(orbit[0][0], 0.25f, 1e-6f);
  EXPECT_NEAR(orbit[1][0], -0.25f, 1e-6f);  // 0.75 - 1
  EXPECT_NEAR(orbit[1][1], -0.1f, 1e-6f);   // 0.9 - 1
}

TEST_F(Symmetry, SiteOrbitOfCentredGroup) {
  const Space_Group_Type c2m = Build("C 2/m");
  ASSERT_EQ(c2m.Multiplicity, 8);
  const Real_Vector_3 x{0.1371f, 0.2713f, 0.0419f};
  EXPECT_EQ(Site_Multiplicity(x, c2m), 8);
  int32_t mult = 0;
  std::vector<Real_Vector_3> orbit;
  std::vector<int32_t> index;
  Site_Orbit(x, c2m, mult, orbit, index);
  EXPECT_EQ(mult, 8);
  EXPECT_EQ(index, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  Site_Orbit(x, c2m, mult, orbit, index, true);
  EXPECT_EQ(mult, 4);
  EXPECT_EQ(index, (std::vector<int32_t>{1, 2, 3, 4}));
  // The orbit without Primitive holds the centring copies.
  Site_Orbit(x, c2m, mult, orbit);
  Real_Vector_3 copy = Reduce_Mod_One(Real_Vector_3{x[0] + 0.5f, x[1] + 0.5f, x[2]});
  EXPECT_NEAR(orbit[4][0], copy[0], 1e-6f);
  EXPECT_NEAR(orbit[4][1], copy[1], 1e-6f);
}

TEST_F(Symmetry, SiteOrbitPartitionUnderSubgroup) {
  const Space_Group_Type g = Build("P 1 2/m 1");
  ASSERT_EQ(g.Multiplicity, 4);
  // Operator 2 must be the twofold and 3 the inversion for the partition below.
  ASSERT_EQ(Rotation_Type(g.Sym_Ops[1].Rotation), 2);
  ASSERT_EQ(Rotation_Type(g.Sym_Ops[2].Rotation), -1);
  const std::vector<int32_t> sub{1, 2, 0};
  int32_t mult = 0;
  std::vector<Real_Vector_3> orbit;
  std::vector<int32_t> sub_orbit;
  Site_Orbit_Ops({0.1371f, 0.2713f, 0.0419f}, g, sub, mult, orbit, sub_orbit);
  EXPECT_EQ(mult, 4);
  EXPECT_EQ(sub_orbit, (std::vector<int32_t>{1, 1, 2, 2}));
  // Centred group: one point per coset by default, all with Conventional.
  const Space_Group_Type c = Build("C 2/m");
  Site_Orbit_Ops({0.1371f, 0.2713f, 0.0419f}, c, std::vector<int32_t>{1, 0}, mult, orbit, sub_orbit);
  EXPECT_EQ(mult, 4);
  EXPECT_EQ(sub_orbit, (std::vector<int32_t>{1, 2, 3, 4}));
  Site_Orbit_Ops({0.1371f, 0.2713f, 0.0419f}, c, std::vector<int32_t>{1, 5, 0}, mult, orbit, sub_orbit, true);
  EXPECT_EQ(mult, 8);
  EXPECT_EQ(sub_orbit, (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

// A site whose copies stand closer than 0.05 A is put on the special position they make
// when its occupancy times the number of its copies exceeds 1.05 atoms; each limit is met
// just inside and just outside. A copy on the site itself is no copy, and copies that only
// some operators of a site symmetry bring near make no special position.
TEST_F(Symmetry, SitesNearTheirSpecialPositionsSettleOnThemWithinTheLimits) {
  // a = b = 6.4, c = 5.1 A on orthogonal axes: the crystal-to-Cartesian matrix is diagonal.
  const Real_Matrix_3x3 cell{{{6.4f, 0.0f, 0.0f}, {0.0f, 6.4f, 0.0f}, {0.0f, 0.0f, 5.1f}}};
  struct Case {
    const char* what;
    const char* group;
    Real_Vector_3 x;
    float occupancy;
    Real_Vector_3 settled;  // x itself when the site stays
    double copies_apart;    // 0 when the site stays
  };
  const Case cases[] = {
      // Off the mirror x = 0 by 0.0039 of a: copies 0.04992 A apart, one atom over two.
      {"within 0.05 A", "P 4 m m", {0.0039f, 0.2537f, 0.3112f}, 1.0f, {0.0f, 0.2537f, 0.3112f}, 0.04992},
      {"beyond 0.05 A", "P 4 m m", {0.00392f, 0.2537f, 0.3112f}, 1.0f, {0.00392f, 0.2537f, 0.3112f}, 0.0},
      {"1.06 atoms", "P 4 m m", {0.0039f, 0.2537f, 0.3112f}, 0.53f, {0.0f, 0.2537f, 0.3112f}, 0.04992},
      {"1.04 atoms", "P 4 m m", {0.0039f, 0.2537f, 0.3112f}, 0.52f, {0.0039f, 0.2537f, 0.3112f}, 0.0},
      {"on the mirror", "P 4 m m", {0.0f, 0.2537f, 0.3112f}, 1.0f, {0.0f, 0.2537f, 0.3112f}, 0.0},
      {"general", "P 4 m m", {0.1371f, 0.2713f, 0.0419f}, 1.0f, {0.1371f, 0.2713f, 0.0419f}, 0.0},
      // On the mirror x = 0 and 0.0128 A from the fourfold axis: seven operators take the
      // site near itself, but the mirror's copy is the site itself, so that they hold four
      // positions: 1.04 atoms at 0.26 each, 1.08 at 0.27, put on the axis.
      {"1.04 atoms by the axis", "P 4 m m", {0.0f, 0.002f, 0.3112f}, 0.26f, {0.0f, 0.002f, 0.3112f}, 0.0},
      {"1.08 atoms by the axis", "P 4 m m", {0.0f, 0.002f, 0.3112f}, 0.27f, {0.0f, 0.0f, 0.3112f}, 0.0128 * std::sqrt(2.0)},
      // 0.03 A from a fourfold axis: the quarter turns bring copies 0.042 A near, the half
      // turn 0.06 A, farther: the mean of the near copies is off the axis.
      {"part of a site symmetry", "P 4", {0.0046875f, 0.0f, 0.3112f}, 1.0f, {0.0046875f, 0.0f, 0.3112f}, 0.0},
  };
  for (const Case& c : cases) {
    const Space_Group_Type g = Build(c.group);
    ASSERT_FALSE(Symmetry_Error()) << c.group;
    Real_Vector_3 x = c.x;
    const Site_Settling_Type s = Settle_Near_Special_Position(x, c.occupancy, g, cell);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(x[i], c.settled[i], 1e-7f) << c.what;
    EXPECT_NEAR(s.copies_apart, c.copies_apart, 1e-6) << c.what;
    if (c.copies_apart > 0.0) {
      EXPECT_NEAR(s.moved, 6.4 * std::fabs(static_cast<double>(c.x[0]) - c.settled[0]) +
                               6.4 * std::fabs(static_cast<double>(c.x[1]) - c.settled[1]),
                  1e-6)
          << c.what;
    } else {
      EXPECT_EQ(s.moved, 0.0) << c.what;
    }
  }
}

// The two borders of the settling, each held from both sides. The atoms over the positions of
// the near copies: 1.05 over two copies (off a mirror) and over four (by a fourfold axis), the
// occupancy the float just below or just above 1.05 over the count. The mean of the near
// copies, kept by every operator that brought a copy near: a mean that misses the special
// position misses it by 0.00106 A at least (the copy left out is 0.05 A from the site or
// farther, and moves the mean of at most 47 by its 47th part), as in P m -3 m by a site 0.025 A
// off the origin whose copies but the inversion's stand near: it stays. With every copy near,
// the mean is the special position as the arithmetic gives it, at the origin of a cubic group
// and at 1/3,2/3,1/2 of a hexagonal one: the site is put there.
TEST_F(Symmetry, TheSettlingsBordersHoldOnEitherSide) {
  struct Case {
    const char* what;
    const char* group;
    Real_Matrix_3x3 cell;
    Real_Vector_3 x;
    float occupancy;
    Real_Vector_3 settled;  // x itself when the site stays
  };
  const Real_Matrix_3x3 tetragonal{{{6.4f, 0.0f, 0.0f}, {0.0f, 6.4f, 0.0f}, {0.0f, 0.0f, 5.1f}}};
  const Real_Matrix_3x3 cubic{{{6.0f, 0.0f, 0.0f}, {0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 6.0f}}};
  // a = b = 6, c = 5, gamma 120: columns a, b, c in angstrom.
  const Real_Matrix_3x3 hexagonal{{{6.0f, -3.0f, 0.0f}, {0.0f, 3.0f * std::sqrt(3.0f), 0.0f}, {0.0f, 0.0f, 5.0f}}};
  const Real_Vector_3 off_mirror{0.0039f, 0.2537f, 0.3112f}, by_axis{0.0f, 0.002f, 0.3112f};
  const float below_two = 0.525f, below_four = 0.2625f;  // the floats nearest 1.05/2 and 1.05/4 lie below them
  ASSERT_LE(static_cast<double>(below_two) * 2.0, 1.05);
  ASSERT_LE(static_cast<double>(below_four) * 4.0, 1.05);
  const Real_Vector_3 open_mean{-0.0035174050f, -0.0019968432f, -0.0010040111f};
  const Case cases[] = {
      {"two copies, just below", "P 4 m m", tetragonal, off_mirror, below_two, off_mirror},
      {"two copies, just above", "P 4 m m", tetragonal, off_mirror, std::nextafter(below_two, 1.0f),
       {0.0f, 0.2537f, 0.3112f}},
      {"four copies, just below", "P 4 m m", tetragonal, by_axis, below_four, by_axis},
      {"four copies, just above", "P 4 m m", tetragonal, by_axis, std::nextafter(below_four, 1.0f),
       {0.0f, 0.0f, 0.3112f}},
      {"mean just off", "P m -3 m", cubic, open_mean, 1.0f, open_mean},
      {"mean on the site, cubic", "P m -3 m", cubic, {0.001f, 0.0015f, 0.002f}, 1.0f, {0.0f, 0.0f, 0.0f}},
      {"mean on the site, hexagonal", "P 6/m m m", hexagonal, {1.0f / 3.0f + 0.0011f, 2.0f / 3.0f + 0.0004f, 0.5017f},
       1.0f, {1.0f / 3.0f, 2.0f / 3.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    const Space_Group_Type g = Build(c.group);
    ASSERT_FALSE(Symmetry_Error()) << c.group;
    Real_Vector_3 x = c.x;
    const Site_Settling_Type s = Settle_Near_Special_Position(x, c.occupancy, g, c.cell);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(x[i], c.settled[i]) << c.what << " " << i;
    EXPECT_EQ(s.moved > 0.0, c.x != c.settled) << c.what;
  }
}

// The settling tests only the operators whose kind brings a site near along the coordinate
// that tells the kind: it must settle every site as testing every operator does, bit for bit.
// Sites of every setting of the table, on and near special positions (special coordinates,
// coordinates tied to another, each off by up to 0.06 A), and shifted by whole cells up to
// far beyond the cell, in a cubic and a hexagonal cell.
TEST_F(Symmetry, TheSettlingByKindsOfOperatorsSettlesAsEveryOperatorDoes) {
  const std::vector<Real_Matrix_3x3> cells = {
      {{{5.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 5.0f}}},
      {{{6.0f, -3.0f, 0.0f}, {0.0f, 3.0f * std::sqrt(3.0f), 0.0f}, {0.0f, 0.0f, 5.0f}}}};
  const std::vector<float> special = {0.0f, 0.125f, 1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.375f, 0.5f,
                                      2.0f / 3.0f, 0.75f, 5.0f / 6.0f, 0.875f};
  const std::vector<float> shifts = {0.0f, 1.0f, -2.0f, 37.0f, -1000.0f, 4096.0f, 3.0e7f};
  std::mt19937 random(224);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), off(-0.012f, 0.012f);
  int32_t settled = 0, sites = 0;
  for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
    const Space_Group_Type g = Build(Row_Hall(row), "HAL");
    ASSERT_FALSE(Symmetry_Error()) << Row_Hall(row);
    // Every operator alone: each one tested for every site.
    Settling_Kinds_Type every;
    every.Operators = std::min(g.Multiplicity, static_cast<int32_t>(g.Sym_Ops.size()));
    for (int32_t k = 2; k <= every.Operators; ++k)
      every.Alone[static_cast<std::size_t>(k - 1) / 64] |= uint64_t{1} << (static_cast<std::size_t>(k - 1) % 64);
    const Settling_Kinds_Type kinds = Settling_Kinds_Of(g);
    for (int32_t n = 0; n < 24; ++n) {
      Real_Vector_3 x{};
      for (std::size_t i = 0; i < 3; ++i) {
        const uint32_t how = random() % 6;
        if (how < 2) x[i] = special[random() % special.size()];
        else if (how == 2) x[i] = unit(random);
        else if (i == 0) x[i] = special[random() % special.size()];
        else if (how == 3) x[i] = x[random() % i];
        else if (how == 4) x[i] = -x[random() % i];
        else x[i] = 2.0f * x[random() % i];
      }
      for (std::size_t i = 0; i < 3; ++i) {
        if (random() % 2 == 0) x[i] += off(random);
        x[i] += shifts[random() % shifts.size()];
      }
      for (const Real_Matrix_3x3& cell : cells) {
        const float occupancy = random() % 4 == 0 ? 0.3f : 1.0f;
        Real_Vector_3 by_kinds = x, by_every = x;
        const Site_Settling_Type a = Settle_Near_Special_Position(by_kinds, occupancy, g, cell, kinds);
        const Site_Settling_Type b = Settle_Near_Special_Position(by_every, occupancy, g, cell, every);
        ++sites;
        settled += a.moved > 0.0;
        for (std::size_t i = 0; i < 3; ++i)
          ASSERT_EQ(std::bit_cast<uint32_t>(by_kinds[i]), std::bit_cast<uint32_t>(by_every[i]))
              << Row_Hall(row) << " at " << x[0] << " " << x[1] << " " << x[2];
        ASSERT_EQ(a.moved, b.moved) << Row_Hall(row);
        ASSERT_EQ(a.copies_apart, b.copies_apart) << Row_Hall(row);
      }
    }
  }
  std::printf("sites settled by kinds as by every operator: %d, %d of them moved\n", sites, settled);
  EXPECT_GT(settled, sites / 50);
}

TEST_F(Symmetry, LatticeLetterFromVectors) {
  struct Case {
    std::vector<Real_Vector_3> v;
    std::string letter;
  };
  const float h = 0.5f, t = 1.0f / 3.0f, tt = 2.0f / 3.0f;
  const std::vector<Case> cases = {
      {{{0, h, h}, {h, 0, h}}, "F"},
      {{{h, h, h}}, "I"},
      {{{tt, t, t}, {t, tt, tt}}, "R"},
      {{{0, h, h}, {h, h, h}}, "I"},
      {{}, "P"},
      {{{0.25f, 0, 0}}, "P"},
      {{{0, 0, 0}, {h, h, 0}}, "C"},
      {{{h, 0, h}}, "B"},
  };
  for (const auto& c : cases) {
    std::string letter;
    Lattice_Letter_From_Vectors(static_cast<int32_t>(c.v.size()), c.v, letter);
    EXPECT_EQ(letter, c.letter);
  }
}

// ---------------------------------------------------------------------------
// Symmetry-element symbols
// ---------------------------------------------------------------------------
namespace {
std::string Symbol_Of(const std::string& text) {
  std::string s;
  Symmetry_Symbol_From_Text(text, s);
  return s;
}
}  // namespace

TEST_F(Symmetry, SymmetryElementSymbols) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x,y,z", "1"},
      {"x,y,z+1/2", "t (0,0,1/2)"},
      {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
      {"-x,-y,-z", "-1 0,0,0"},
      {"-x+1/2,-y+1/2,-z+1/2", "-1 1/4,1/4,1/4"},
      {"-x,-y,z", "2 0,0,z"},
      {"-x+1/2,-y+1/2,z", "2 1/4,1/4,z"},
      {"-x,-y,z+1/2", "2 (0,0,1/2) 0,0,z"},
      {"-x,y+1/2,-z+1/2", "2 (0,1/2,0) 0,y,1/4"},
      {"-y,x,z", "4+ 0,0,z"},
      {"y,-x,z", "4- 0,0,z"},
      {"-y,x-y,z", "3+ 0,0,z"},
      {"-y,x-y,z+1/3", "3+ (0,0,1/3) 0,0,z"},
      {"x-y,x,z", "6+ 0,0,z"},
      {"z,x,y", "3+ x,x,x"},
      {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
      {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
      {"-x+y,-x,-z+1/2", "-6+ 0,0,z; 0,0,1/4"},
      {"x,y,-z+1/2", "m x,y,1/4"},
      {"x,-y,z+1/2", "c x,0,z"},
      {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
      {"x+1/4,y+1/4,-z", "d (1/4,1/4,0) x,y,0"},
      {"x,-y,z-1/2", "g (0,0,-1/2) x,0,z"},
      {"-y,-x,z", "m x,-x,z"},
      {"y+1/4,x+1/4,z", "d (1/4,1/4,0) x,x,z"},
      {"y+1/2,x,z", "d (1/4,1/4,0) x,x-1/4,z"},
  };
  for (const auto& [text, symbol] : cases) EXPECT_EQ(Symbol_Of(text), symbol) << text;
  // Identity translations up to a sum of 0.0006 count as none.
  std::string s;
  Symmetry_Symbol(Rot("x,y,z"), {0.0002f, 0.0002f, 0.0002f}, s);
  EXPECT_EQ(s, "1");
  Symmetry_Symbol(Rot("x,y,z"), {0.0003f, 0.0003f, 0.0003f}, s);
  EXPECT_EQ(s.substr(0, 3), "t (");
  // No crystallographic rotation, or an unreadable text: blank, error state cleared.
  Set_Symmetry_Error("an earlier failure");
  Symmetry_Symbol(Int_Matrix_3x3{}, {0, 0, 0}, s);
  EXPECT_EQ(s, "");
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(Symbol_Of("a,b,c"), "");
  EXPECT_FALSE(Symmetry_Error());
  Symmetry_Symbol_Of_Op(Op("-x,-y,z+1/2"), s);
  EXPECT_EQ(s, "2 (0,0,1/2) 0,0,z");
}

TEST_F(Symmetry, LocationTexts) {
  std::string s;
  Location_Text({0, 0, 0}, {0, 0, 1}, {0, 0, 3}, s);
  EXPECT_EQ(s, "0,0,z");
  Location_Text({0, 0.25f, 0.125f}, {1, 1, 0}, {1, 1, 0}, s);
  EXPECT_EQ(s, "x,x+1/4,1/8");
  // A coefficient of 1/2 doubles every coefficient, never the constants.
  Location_Text({0, 0.25f, 0}, {0.5f, 1, 0}, {1, 1, 0}, s);
  EXPECT_EQ(s, "x,2x+1/4,0");
  Location_Text({0.25f, 0.25f, 0.25f}, {0, 0, 0}, {0, 0, 0}, s);
  EXPECT_EQ(s, "1/4,1/4,1/4");
  Location_Text({-0.25f, 0, 0.5f}, {0, -1, 0}, {0, 1, 0}, s);
  EXPECT_EQ(s, "-1/4,-x,1/2");
}

TEST_F(Symmetry, HMComponentOperators) {
  const Space_Group_Type g = Build("P 21/c");
  std::vector<std::string> texts;
  std::vector<int32_t> indices;
  int32_t count = 0;
  HM_Component_Operators(g, texts, indices, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(texts[0], "-x,y+1/2,-z+1/2");
  EXPECT_EQ(texts[1], "x,-y+1/2,z+1/2");
  const Space_Group_Type f = Build("F d -3 m");
  HM_Component_Operators(f, texts, indices, count);
  ASSERT_EQ(count, 3);
  for (int j = 0; j < 3; ++j) EXPECT_GT(indices[static_cast<std::size_t>(j)], 1);
  std::string s;
  Symmetry_Symbol_From_Text(texts[1], s);
  EXPECT_EQ(s.substr(0, 2), "-3");
}

// ---------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------
namespace {

std::vector<std::string> File_Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) lines.push_back(line);
  return lines;
}

/// The records that `write` puts on a unit connected to a scratch file.
std::vector<std::string> Written_Lines(const std::function<void(int32_t)>& write) {
  // One file per test and process: ctest runs the tests of this file side by side.
  const std::string path = scratch_root::Scratch_Root().string() + "/symmetry_report_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           std::to_string(::getpid()) + ".txt";
  const int32_t unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  write(unit);
  Close_Unit(unit);
  return File_Lines(path);
}

bool Has_Line_Starting(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

std::size_t Index_Of_Line(const std::vector<std::string>& lines, const std::string& start) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return i;
  return lines.size();
}

}  // namespace

TEST_F(Symmetry, FullReportOfFdm3mOriginChoice2) {
  const Space_Group_Type g = Build("F d -3 m");
  ASSERT_FALSE(Symmetry_Error());
  ASSERT_EQ(g.Wyckoff.Read().Num_Orbits, 8);
  const auto lines = Written_Lines([&](int32_t u) { Write_SpaceGroup_Info(g, u, true); });
  const auto expected = File_Lines(std::string(ORVL_TEST_DATA) + "/report_fd-3m_origin2.txt");
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  // The layout: two vectors on the first centring line, the third on the second, each
  // line 100 characters; Wyckoff lines with the points at columns 30, 50 and 70.
  const std::size_t c = Index_Of_Line(lines, " => Centring vectors:  3");
  ASSERT_LT(c + 2, lines.size());
  EXPECT_EQ(lines[c + 1].size(), 100u);
  EXPECT_EQ(lines[c + 1].substr(50, 25), " => Latt( 2): (1/2,0,1/2)");
  EXPECT_EQ(Trim_Text(lines[c + 2]), " => Latt( 3): (0,1/2,1/2)");
  const std::size_t a = Index_Of_Line(lines, "      8       a");
  ASSERT_LT(a, lines.size());
  EXPECT_EQ(lines[a].substr(29, 11), "1/8,1/8,1/8");
  EXPECT_EQ(lines[a].substr(49, 11), "7/8,7/8,7/8");
  EXPECT_EQ(lines[a + 1], " ");
  EXPECT_EQ(lines.back(), " ");
}

TEST_F(Symmetry, ReportLayouts) {
  // Reduced list of a primitive group: no centring block, an even count ends with an
  // empty line, an odd one with a line holding one operator.
  const Space_Group_Type p = Build("P 21/c");
  auto lines = Written_Lines([&](int32_t u) { Write_SpaceGroup_Info(p, u); });
  EXPECT_FALSE(Has_Line_Starting(lines, " => Centring vectors"));
  EXPECT_FALSE(Has_Line_Starting(lines, " =>               Centre at"));
  EXPECT_TRUE(Has_Line_Starting(lines, " =>    Table Setting Choice: b1"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], " => List of S.O. without inversion and lattice centring translations");
  EXPECT_EQ(lines[lines.size() - 2], " => SYMM(  1): x,y,z                               => SYMM(  2): -x,y+1/2,-z+1/2");
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "        Information on Space Group: ");
  EXPECT_EQ(lines[3], "        --------------------------- ");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], " =>   Number of Space group:  14");

  const Space_Group_Type r = Build("R 3");
  lines = Written_Lines([&](int32_t u) { Write_SpaceGroup_Info(r, u); });
  EXPECT_EQ(Trim_Text(lines.back()), " => SYMM(  3): -x+y,-x,z");
  ASSERT_EQ(r.Setting_Choice, "H");
  EXPECT_FALSE(Has_Line_Starting(lines, " =>    Table Setting Choice"));  // a one-character code

  // I-centred with Full: the count 1 and one line holding the vector.
  const Space_Group_Type i = Build("I 41/a");
  lines = Written_Lines([&](int32_t u) { Write_SpaceGroup_Info(i, u, true); });
  const std::size_t c = Index_Of_Line(lines, " => Centring vectors:  1");
  ASSERT_LT(c + 2, lines.size());
  EXPECT_EQ(Trim_Text(lines[c + 1]), " => Latt( 1): (1/2,1/2,1/2)");
  EXPECT_EQ(lines[c + 2], "");

  // Inversion off the origin: the centre as fractions.
  const Space_Group_Type n = Build("P n n n:1", "HMS");
  lines = Written_Lines([&](int32_t u) { Write_SpaceGroup_Info(n, u); });
  EXPECT_TRUE(Has_Line_Starting(lines, " =>               Centre at: (1/4,1/4,1/4)"));
  EXPECT_TRUE(Has_Line_Starting(lines, " =>         Asymmetric unit:  0.000 <= x <= "));
}

TEST_F(Symmetry, WyckoffReportSortedByPoints) {
  Wyckoff_Type w;
  w.Num_Orbits = 3;
  const std::vector<std::vector<std::string>> points = {
      {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, {"0,0,z", "0,0,-z"}, {"0,0,0"}};
  for (std::size_t k = 0; k < points.size(); ++k) {
    w.Orbits[k].Num_Points = static_cast<int32_t>(points[k].size());
    w.Orbits[k].Multiplicity = w.Orbits[k].Num_Points;
    for (std::size_t p = 0; p < points[k].size(); ++p) w.Orbits[k].Points[p] = points[k][p];
  }
  auto lines = Written_Lines([&](int32_t u) { Write_Wyckoff(w, "P 2 2 2 ", u, true); });
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], " => Special Wyckoff Positions for P 2 2 2");
  EXPECT_EQ(lines[2], " ");
  EXPECT_EQ(Trim_Text(lines[4]), "      4       c              x,y,z               -x,-y,z             x,-y,-z");
  EXPECT_EQ(Trim_Text(lines[5]), std::string(29, ' ') + "-x,y,-z");
  EXPECT_EQ(lines[6], " ");
  EXPECT_EQ(Trim_Text(lines[7]), "      2       b              0,0,z               0,0,-z");
  EXPECT_EQ(Trim_Text(lines[9]), "      1       a              0,0,0");
  EXPECT_EQ(lines[9].size(), 109u);
  // Table order: the first position gets the letter a.
  lines = Written_Lines([&](int32_t u) { Write_Wyckoff(w, "P 2 2 2", u); });
  EXPECT_EQ(Trim_Text(lines[4]), "      1       c              0,0,0");
  EXPECT_EQ(lines[lines.size() - 3].substr(0, 15), "      4       a");
  // Nothing for no positions.
  w.Num_Orbits = 0;
  EXPECT_TRUE(Written_Lines([&](int32_t u) { Write_Wyckoff(w, "P 2 2 2", u); }).empty());
}

// ---------------------------------------------------------------------------
// Setting changes
// ---------------------------------------------------------------------------
namespace {
const Real_Matrix_3x3 Unit_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
Real_Matrix_3x3 Transposed_For_Test(const Real_Matrix_3x3& m) {
  Real_Matrix_3x3 t{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}
}  // namespace

TEST_F(Symmetry, SettingChangeTexts) {
  std::string s;
  Setting_Change_Text(Unit_Matrix, {0, 0, 0}, s);
  EXPECT_EQ(s, "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
  // Rows of the matrix are the new basis vectors; with "IT" its columns are.
  const Real_Matrix_3x3 m = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
  Setting_Change_Text(m, {0, 0, 0.5f}, s);
  EXPECT_EQ(s, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)");
  Setting_Change_Text(m, {0, 0, 0.5f}, s, "IT");
  EXPECT_EQ(s, "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,1/2)");
  std::string t;
  Setting_Change_Text(Transposed_For_Test(m), {0, 0, 0.5f}, t, "it");
  EXPECT_EQ(t, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)");
  Setting_Change_Text(m, {0, 0, 0.5f}, s, "It");  // not the IT convention
  EXPECT_EQ(s, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)");
  const Real_Matrix_3x3 half = {{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}};
  Setting_Change_Text(half, {0.25f, 0, 0}, s, std::nullopt, 80);
  EXPECT_EQ(s, "a'=b/2+c/2, b'=a/2+c/2, c'=a/2+b/2  -> Origin: (1/4,0,0)");
}

TEST_F(Symmetry, InverseOperators) {
  Int_Matrix_3x3 ri;
  Real_Vector_3 ti;
  Inverse_Sym_Op(Rot("-y,x-y,z"), {0, 0, 1.0f / 3.0f}, ri, ti);
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(Text_Of(ri, ti), "-x+y,-x,z-1/3");
  Inverse_Sym_Op(Int_Matrix_3x3{}, {0.5f, 0, 0}, ri, ti);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), "Inversion Matrix Failed");
  EXPECT_EQ(ri, Int_Matrix_3x3{});
  EXPECT_EQ(ti, (Real_Vector_3{0, 0, 0}));
}

TEST_F(Symmetry, SettingChangeByMatrix) {
  const Space_Group_Type g = Build("P 21/c");
  NonConv_Space_Group_Type n;
  Setting_Change_NonConv(Unit_Matrix, {0, 0, 0}, g, n);
  ASSERT_FALSE(Symmetry_Error());
  EXPECT_EQ(n.HM_Symbol, "P21/c");
  EXPECT_EQ(n.Hall_Symbol, "From:-P 2ybc");
  EXPECT_EQ(n.Setting_Type, "a'=a, b'=b, c'=c  -> Origin: (0,0,0) det:   1.00");
  EXPECT_EQ(n.Generalized_Hall_Symbol, "-P 2(0,1/2,0)");
  EXPECT_EQ(n.Multiplicity, 4);
  EXPECT_EQ(n.Op_Texts, g.Op_Texts);
  EXPECT_EQ(n.Centrosymmetry, "Centric, -1 at (0,0,0)");
  EXPECT_EQ(n.Bravais_Text, Bravais_Texts[0]);
  Space_Group_Type back;
  Copy_SpgN_To_Spg(n, back);
  ASSERT_FALSE(Symmetry_Error());
  EXPECT_TRUE(Equal_SpaceGroups(back, g));
  EXPECT_EQ(back.Sym_Ops[1].Rotation, g.Sym_Ops[1].Rotation);
  EXPECT_FALSE(back.Hexagonal_Axes);
  EXPECT_EQ(back.Wyckoff.Read().Num_Orbits, 0);

  // Doubling a: one new centring vector (1/2,0,0), an unconventional lattice.
  const Real_Matrix_3x3 d = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Setting_Change_NonConv(d, {0, 0, 0}, g, n);
  EXPECT_EQ(n.Lattice_Letter, "Z");
  EXPECT_EQ(n.Lattice_Symbol, "mZ");
  ASSERT_EQ(n.Num_Lattice, 2);
  EXPECT_EQ(n.Centring_Vectors[1], (Real_Vector_3{0.5f, 0, 0}));
  EXPECT_EQ(n.Multiplicity, 8);
  EXPECT_EQ(n.Op_Texts[4], "x+1/2,y,z");
  EXPECT_EQ(n.HM_Symbol, "From:P 21/c");
  // Copies of the doubled cell have integral rotations; a cell with halves does not.
  Copy_SpgN_To_Spg(n, back);
  EXPECT_FALSE(Symmetry_Error());
  EXPECT_EQ(back.Multiplicity, 8);

  // An origin shift moves the centre off the origin.
  Setting_Change_NonConv(Unit_Matrix, {0.25f, 0, 0}, g, n);
  EXPECT_EQ(n.Centric_Code, 0);
  EXPECT_EQ(n.Centre_Coord, (Real_Vector_3{0.25f, 0, 0}));
  EXPECT_EQ(n.Centrosymmetry, "Centric, -1 at (1/4,0,0)");
  EXPECT_EQ(n.Op_Texts[2], "-x+1/2,-y,-z");
  EXPECT_EQ(n.Generalized_Hall_Symbol, "P 2(0,1/2,0) -1(1/4,0,0)");

  // The IT convention with M is the default convention with M transposed.
  const Space_Group_Type t = Build("P 4/m m m");
  const Real_Matrix_3x3 m = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
  NonConv_Space_Group_Type a, b;
  Setting_Change_NonConv(m, {0, 0, 0}, t, a);
  Real_Matrix_3x3 mt{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) mt[i][j] = m[j][i];
  Setting_Change_NonConv(mt, {0, 0, 0}, t, b, "IT");
  EXPECT_EQ(a.Op_Texts, b.Op_Texts);
  EXPECT_EQ(a.Lattice_Letter, "C");
  EXPECT_EQ(a.Multiplicity, 32);

  // The primitive cell of F m -3 m: 48 operators with integral rotations, lattice P.
  const Real_Matrix_3x3 half = {{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}};
  Setting_Change_NonConv(half, {0, 0, 0}, Build("F m -3 m"), n);
  EXPECT_EQ(n.Lattice_Letter, "P");
  EXPECT_EQ(n.Multiplicity, 48);
  Copy_SpgN_To_Spg(n, back);
  EXPECT_FALSE(Symmetry_Error());
  // A skewed basis gives the fourfold axis halves in its rotation: no copy.
  const Real_Matrix_3x3 skew = {{{1, 0, 0}, {0.5f, 1, 0}, {0, 0, 1}}};
  Setting_Change_NonConv(skew, {0, 0, 0}, Build("P 4/m m m"), n);
  Copy_SpgN_To_Spg(n, back);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), "No copy was possible for SpgN to Spg");
  EXPECT_EQ(back.Multiplicity, 0);

  // A singular matrix leaves the record empty.
  Setting_Change_NonConv(Real_Matrix_3x3{}, {0, 0, 0}, g, n);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), "Inversion Matrix Failed on: Setting_Change_NonConv");
  EXPECT_EQ(n.Multiplicity, 0);
  EXPECT_EQ(n.Num_Lattice, 1);
  EXPECT_TRUE(n.Sym_Ops.empty());

  // P 1: the compact symbol is the lattice letter alone.
  Setting_Change_NonConv(Unit_Matrix, {0, 0, 0}, Build("P 1"), n);
  EXPECT_EQ(n.Generalized_Hall_Symbol, "P");
}

TEST_F(Symmetry, CopyTestsEveryRotationElement) {
  NonConv_Space_Group_Type n;
  n.Multiplicity = 1;
  n.Num_Lattice = 1;
  n.Sym_Ops.resize(1);
  n.Sym_Ops[0].Rotation = {{{-0.9999f, 0, 0}, {0, 1.5f, 0}, {0, 0, 1}}};
  Space_Group_Type g;
  Copy_SpgN_To_Spg(n, g);
  ASSERT_FALSE(Symmetry_Error());
  EXPECT_EQ(g.Sym_Ops[0].Rotation, (Int_Matrix_3x3{{{-1, 0, 0}, {0, 2, 0}, {0, 0, 1}}}));
  EXPECT_TRUE(g.Centring_Vectors.empty());
  n.Sym_Ops[0].Rotation[2][1] = 0.5f;
  Copy_SpgN_To_Spg(n, g);
  EXPECT_TRUE(Symmetry_Error());
}

TEST_F(Symmetry, GeneralizedHallSymbols) {
  std::string s;
  const std::vector<std::string> c = {"-F", "-y+1/4,x,z+1/4", "z,x,y"};
  Generalized_Hall_From_Generators(c, 3, s);
  EXPECT_EQ(s, "-F 4(0,0,1/4) 3");
  // Without a lattice part the centring comes from the identities.
  const std::vector<std::string> g = {"x+1/2,y+1/2,z+1/2", "-x,-y,z", "-x+1/2,-y,-z"};
  Generalized_Hall_From_Generators(g, 3, s);
  EXPECT_EQ(s, "I 2 -1(1/4,0,0)");
  const std::vector<std::string> r = {"P", "x,y,z+1/2", "2x,y,z"};
  Generalized_Hall_From_Generators(r, 3, s);
  EXPECT_EQ(s, "P t(0,0,1/2) 0[]");
}

TEST_F(Symmetry, TabulatedSettingChanges) {
  std::string applied, inverse;
  Space_Group_Type g = Build("P 21/c");
  const Space_Group_Type original = g;
  Tabulated_Setting_Change("it", "Ml", g, applied, inverse);
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(g.Setting_Type, "Changed from IT to ML");
  EXPECT_EQ(applied, "z,x,y");
  EXPECT_EQ(inverse, "y,z,x");
  EXPECT_EQ(g.Op_Texts[1], "-x+1/2,-y,z+1/2");  // the b-axis screw turned about c
  for (std::size_t i = 0; i < g.Sym_Ops.size(); ++i) EXPECT_EQ(g.Op_Texts[i], Text_Of(g.Sym_Ops[i]));
  // Back again gives the original operators.
  Tabulated_Setting_Change("ML", "IT", g, applied, inverse);
  EXPECT_EQ(applied, "z,x,y");
  EXPECT_EQ(inverse, "y,z,x");
  EXPECT_EQ(g.Op_Texts, original.Op_Texts);
  // X to Y is X to IT followed by IT to Y.
  Space_Group_Type direct = original, steps = original;
  Tabulated_Setting_Change("KO", "ZA", direct, applied, inverse);
  Tabulated_Setting_Change("KO", "IT", steps, applied, inverse);
  Tabulated_Setting_Change("IT", "ZA", steps, applied, inverse);
  EXPECT_EQ(direct.Op_Texts, steps.Op_Texts);
  // A pure origin shift: t + s - R s.
  g = original;
  Tabulated_Setting_Change("IT", "KO", g, applied, inverse);
  EXPECT_EQ(applied, "-z+1/4,x,-y+1/4");
  // Same codes: only the setting type changes.
  g = original;
  Tabulated_Setting_Change("ZA", "za", g, applied, inverse);
  EXPECT_EQ(g.Setting_Type, "Changed from ZA to ZA");
  EXPECT_EQ(g.Op_Texts, original.Op_Texts);
  EXPECT_EQ(applied, "");
  // Table text x,y,z: translations rounded to 24ths and reduced.
  g = Build("P 1");
  g.Sym_Ops[0].Translation = {0.1f, 1.0f / 3.0f, -0.25f};
  Tabulated_Setting_Change("IT", "ML", g, applied, inverse);
  EXPECT_EQ(inverse, "x,y,z");
  EXPECT_FLOAT_EQ(g.Sym_Ops[0].Translation[0], 2.0f / 24.0f);
  EXPECT_FLOAT_EQ(g.Sym_Ops[0].Translation[1], 8.0f / 24.0f);
  EXPECT_FLOAT_EQ(g.Sym_Ops[0].Translation[2], 0.75f);
  // An unrecognised code after IT: nothing to invert.
  g = original;
  Tabulated_Setting_Change("IT", "QQ", g, applied, inverse);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), "Inversion Matrix Failed");
  EXPECT_EQ(g.Op_Texts, original.Op_Texts);
  // Errors before anything changes.
  g = original;
  Tabulated_Setting_Change(" ", "ML", g, applied, inverse);
  EXPECT_EQ(Symmetry_Error_Text(), " Blank Option");
  EXPECT_EQ(g.Setting_Type, original.Setting_Type);
  g.Number = 0;
  Tabulated_Setting_Change("IT", "ML", g, applied, inverse);
  EXPECT_EQ(Symmetry_Error_Text(), " Space Group Not Defined...");
}

TEST_F(Symmetry, TabulatedSettingChangeOfCentredDescriptions) {
  // The BC description of F m m 2 uses the primitive cell (a transformation of
  // determinant 4): its inverse is not integral, and the centred operators become
  // copies of the four operators of m m 2 in the primitive basis.
  std::string applied, inverse;
  Space_Group_Type g = Build("F m m 2");
  Tabulated_Setting_Change("IT", "BC", g, applied, inverse);
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(applied, " x+y+z,-x-y+z,x-y-z");  // as the table holds it
  EXPECT_EQ(inverse, "x/2+z/2,-y/2-z/2,x/2+y/2");
  EXPECT_EQ(g.Multiplicity, 16);
  const std::set<std::string> distinct(g.Op_Texts.begin(), g.Op_Texts.end());
  EXPECT_EQ(distinct.size(), 4u);
  for (const auto& op : g.Sym_Ops) EXPECT_NE(Rotation_Type(op.Rotation), 0);
  EXPECT_EQ(distinct.count("x,y,z"), 1u);
}

TEST_F(Symmetry, SimilarSettings) {
  const Space_Group_Type g = Build("P 21/c");
  Space_Group_Type s;
  similar_SG(Unit_Matrix, {0, 0, 0}, g, s);
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_TRUE(Equal_SpaceGroups(s, g));
  EXPECT_EQ(s.Number, 14);
  EXPECT_EQ(s.Setting_Type, "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
  // The tabulated symbol is spelled as a built group spells it; in the cell c' = a + c the c
  // glide is an n glide (the setting cctbx names P 1 21/n 1).
  EXPECT_EQ(s.HM_Symbol, "P 1 21/c 1");
  const Real_Matrix_3x3 n_glide = {{{1, 0, 0}, {0, 1, 0}, {1, 0, 1}}};
  similar_SG(n_glide, {0, 0, 0}, g, s);
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(s.HM_Symbol, "P 1 21/n 1");
  EXPECT_EQ(s.Hall_Symbol, "-P 2yn");
  // A basis that makes the fourfold axis non-integral keeps the subgroup of the rest.
  const Real_Matrix_3x3 m = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  similar_SG(m, {0, 0, 0}, Build("P 4/m m m"), s);
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(s.Crystal_System, "Orthorhombic");
  EXPECT_EQ(s.Lattice_Letter, "P");  // (1/2,0,0) is no standard centring
  EXPECT_EQ(s.Multiplicity, 8);
  // A given lattice letter adds its centring generator.
  similar_SG(Unit_Matrix, {0, 0, 0}, Build("P m m m"), s, std::nullopt, "C");
  EXPECT_EQ(s.Lattice_Letter, "C");
  EXPECT_EQ(s.Multiplicity, 16);
  similar_SG(Unit_Matrix, {0, 0, 0}, Build("P m m m"), s, std::nullopt, "X");
  EXPECT_EQ(s.Multiplicity, 8);
  // Singular matrix.
  similar_SG(Real_Matrix_3x3{}, {0, 0, 0}, g, s);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), "Inversion Matrix Failed on: similar_SG");
  EXPECT_EQ(s.Multiplicity, 0);
}

// ---------------------------------------------------------------------------
// Binary form
// ---------------------------------------------------------------------------
namespace {

std::string Bytes_Of(const Space_Group_Type& g) {
  std::ostringstream out;
  Write_Bin_SpaceGroup(g, out);
  return out.str();
}

int32_t Int_At(const std::string& b, std::size_t p) {
  uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[p + static_cast<std::size_t>(k)]);
  return static_cast<int32_t>(u);
}

float Real_At(const std::string& b, std::size_t p) {
  const int32_t i = Int_At(b, p);
  float f;
  std::memcpy(&f, &i, 4);
  return f;
}

}  // namespace

TEST_F(Symmetry, BinaryFormByteLayout) {
  const Space_Group_Type g = Build("P 21/c");
  const std::string b = Bytes_Of(g);
  std::size_t wyckoff = 0;
  for (int32_t k = 1; k <= g.Wyckoff.Read().Num_Orbits; ++k) wyckoff += 44 + 40 * static_cast<std::size_t>(g.Wyckoff.Read().Orbits[Slot(k)].Num_Points);
  ASSERT_EQ(b.size(), 327u + 12u + 4u * 98u + 24u + 4u + wyckoff);
  EXPECT_EQ(Int_At(b, 0), 14);
  EXPECT_EQ(b.substr(4, 20), Pad_Text(g.HM_Symbol, 20));
  EXPECT_EQ(b.substr(24, 16), Pad_Text("-P 2ybc", 16));
  EXPECT_EQ(b.substr(40, 12), Pad_Text("Monoclinic", 12));
  EXPECT_EQ(b.substr(52, 5), Pad_Text("2/m", 5));
  EXPECT_EQ(b.substr(62, 5), Pad_Text(g.Setting_Choice, 5));
  EXPECT_EQ(b.substr(67, 90), Pad_Text(g.Setting_Type, 90));
  EXPECT_EQ(Int_At(b, 157), 0);  // Hexagonal_Axes false
  EXPECT_EQ(b.substr(161, 3), "PmP");
  EXPECT_EQ(Int_At(b, 164), 1);  // Num_Lattice
  EXPECT_EQ(Real_At(b, 168), 0.0f);
  EXPECT_EQ(b.substr(180, 51), Pad_Text(Bravais_Texts[0], 51));
  EXPECT_EQ(b.substr(231, 80), Pad_Text("Centric (-1 at origin)", 80));
  EXPECT_EQ(Int_At(b, 311), 2);
  EXPECT_EQ(Int_At(b, 327), 2);  // Num_Ops
  EXPECT_EQ(Int_At(b, 331), 4);  // Multiplicity
  EXPECT_EQ(Int_At(b, 335), 1);  // Num_Generators
  // Operator 2, -x,y+1/2,-z+1/2: rotation column by column, then translation and text.
  const std::size_t op2 = 339 + 98;
  const std::array<int32_t, 9> columns = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(Int_At(b, op2 + 4 * k), columns[k]);
  EXPECT_EQ(Real_At(b, op2 + 36), 0.0f);
  EXPECT_EQ(Real_At(b, op2 + 40), 0.5f);
  EXPECT_EQ(Real_At(b, op2 + 44), 0.5f);
  EXPECT_EQ(b.substr(op2 + 48, 50), Pad_Text("-x,y+1/2,-z+1/2", 50));
  const std::size_t asym = 339 + 4 * 98;
  EXPECT_EQ(Real_At(b, asym + 12), g.Asym_Unit[1][0]);
  EXPECT_EQ(Int_At(b, asym + 24), g.Wyckoff.Read().Num_Orbits);
  ASSERT_GT(g.Wyckoff.Read().Num_Orbits, 0);
  EXPECT_EQ(Int_At(b, asym + 28), g.Wyckoff.Read().Orbits[0].Num_Points);
  EXPECT_EQ(b.substr(asym + 32, 40), std::string(40, ' '));  // Representative, blank
  EXPECT_EQ(b.substr(asym + 72, 40), Pad_Text(g.Wyckoff.Read().Orbits[0].Points[0], 40));
  // True is all bits set.
  Space_Group_Type h = Build("P 6");
  ASSERT_TRUE(h.Hexagonal_Axes);
  EXPECT_EQ(Int_At(Bytes_Of(h), 157), -1);
}

TEST_F(Symmetry, BinaryFormRoundTrip) {
  for (const std::string symbol : {"P 21/c", "F d -3 m", "R -3 m", "P 6/m m m", "I a -3 d"}) {
    Space_Group_Type g = Build(symbol);
    g.Generalized_Hall_Symbol = "-F 4(0,0,1/4) 3";
    std::istringstream in(Bytes_Of(g));
    Space_Group_Type r;
    bool ok = false;
    Read_Bin_SpaceGroup(r, in, ok);
    ASSERT_TRUE(ok) << symbol;
    EXPECT_TRUE(Equal_SpaceGroups(r, g));
    EXPECT_EQ(r.Generalized_Hall_Symbol, "");
    EXPECT_EQ(r.HM_Symbol, g.HM_Symbol);
    EXPECT_EQ(r.Hall_Symbol, g.Hall_Symbol);
    EXPECT_EQ(r.Hexagonal_Axes, g.Hexagonal_Axes);
    EXPECT_EQ(r.Centring_Vectors, g.Centring_Vectors);
    EXPECT_EQ(r.Bravais_Text, g.Bravais_Text);
    EXPECT_EQ(r.Centrosymmetry, g.Centrosymmetry);
    EXPECT_EQ(r.Asym_Unit, g.Asym_Unit);
    ASSERT_EQ(r.Sym_Ops.size(), g.Sym_Ops.size());
    for (std::size_t i = 0; i < g.Sym_Ops.size(); ++i) {
      EXPECT_EQ(r.Sym_Ops[i].Rotation, g.Sym_Ops[i].Rotation);
      EXPECT_EQ(r.Sym_Ops[i].Translation, g.Sym_Ops[i].Translation);
    }
    ASSERT_EQ(r.Wyckoff.Read().Num_Orbits, g.Wyckoff.Read().Num_Orbits);
    for (int32_t k = 1; k <= g.Wyckoff.Read().Num_Orbits; ++k) {
      EXPECT_EQ(r.Wyckoff.Read().Orbits[Slot(k)].Multiplicity, 0);
      EXPECT_EQ(r.Wyckoff.Read().Orbits[Slot(k)].Num_Points, g.Wyckoff.Read().Orbits[Slot(k)].Num_Points);
      EXPECT_EQ(r.Wyckoff.Read().Orbits[Slot(k)].Points, g.Wyckoff.Read().Orbits[Slot(k)].Points);
    }
    // The form continues after what a caller wrote before it.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  }
}

TEST_F(Symmetry, BinaryFormDamagedStreams) {
  const Space_Group_Type g = Build("P 21/c");
  const std::string b = Bytes_Of(g);
  Space_Group_Type r;
  bool ok = true;
  // Cut inside the operator list: the items before it are kept.
  std::istringstream cut(b.substr(0, 339 + 98 + 50));
  Read_Bin_SpaceGroup(r, cut, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(r.Number, 14);
  EXPECT_EQ(r.Sym_Ops.size(), 4u);
  EXPECT_EQ(r.Op_Texts.size(), 4u);
  EXPECT_EQ(r.Op_Texts[0], "x,y,z");
  // Every cut fails without crashing.
  for (std::size_t n = 0; n < b.size(); n += 7) {
    std::istringstream in(b.substr(0, n));
    Read_Bin_SpaceGroup(r, in, ok);
    EXPECT_FALSE(ok) << n;
  }
  // Counts beyond the room of the record.
  std::string bad = b;
  const std::size_t orbits = 339 + 4 * 98 + 24;
  bad[orbits] = 27;
  std::istringstream in(bad);
  Read_Bin_SpaceGroup(r, in, ok);
  EXPECT_FALSE(ok);
  bad = b;
  bad[334] = 0x7F;  // Multiplicity near 2^31
  std::istringstream huge(bad);
  Read_Bin_SpaceGroup(r, huge, ok);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------
// Thermal-parameter constraints
// ---------------------------------------------------------------------------
TEST_F(Symmetry, BFactorConstraints) {
  struct Case {
    std::string op;
    std::array<int32_t, 6> codes;
    std::array<float, 6> multipliers;
  };
  const std::vector<Case> cases = {
      {"x,y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"-x,-y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"-x,-y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
      {"x,y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
      {"x,-y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 1}},
      {"-y,x,z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 0, 1, -1}},
      {"z,x,y", {1, 1, 1, 4, 4, 5}, {1, 1, 1, 1, 1, 1}},
      {"y,x,-z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}},
  };
  for (const auto& c : cases) {
    std::array<int32_t, 6> codes{};
    std::array<float, 6> mult{};
    B_Constraints_From_Text(c.op, codes, mult);
    EXPECT_FALSE(Symmetry_Error()) << c.op;
    EXPECT_EQ(codes, c.codes) << c.op;
    EXPECT_EQ(mult, c.multipliers) << c.op;
    B_Constraints_From_Rotation(Rot(c.op), codes, mult);
    EXPECT_EQ(codes, c.codes) << c.op;
  }
  // Equations of three or more terms are not resolved.
  std::array<int32_t, 6> codes{};
  std::array<float, 6> mult{};
  B_Constraints_From_Rotation(Rot("y+z,x+z,x+y"), codes, mult);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), "Symmetry relations in B Factors are wrong!");
  // A parse error stays reported.
  B_Constraints_From_Text("x,y", codes, mult);
  EXPECT_TRUE(Symmetry_Error());
}

// ---------------------------------------------------------------------------
// Magnetic operator texts
// ---------------------------------------------------------------------------
TEST_F(Symmetry, MagneticOperatorTexts) {
  std::string s;
  Point_Op_Text(4, 1, {0, 0, 0.5f}, s);
  EXPECT_EQ(s, "(2z|0,0,1/2)");
  Point_Op_Text(4, -1, {0, 0, 0.5f}, s);
  EXPECT_EQ(s, "(2z|0,0,1/2)'");
  Current_Hexagonal = true;
  Point_Op_Text(2, 1, {0, 0, 1.0f / 6.0f}, s);
  EXPECT_EQ(s, "(6z|0,0,1/6)");
  Current_Hexagonal = false;
  Point_Op_Text(25, 1, {-0.25f, 0, 0}, s);
  EXPECT_EQ(s, "(-1|-1/4,0,0)");

  const Int_Matrix_3x3 e = Rot("x,y,z");
  int32_t tr = 0;
  MagSym_Op_To_Text(e, e, {0, 0, 0}, s);
  EXPECT_EQ(s, "(x,y,z;u,v,w)");
  MagSym_Op_To_Text(e, e, {0, 0, 0}, s, true, tr);
  EXPECT_EQ(s, "x,y,z mx,my,mz +1");
  EXPECT_EQ(tr, 1);
  const Int_Matrix_3x3 inv = Rot("-x,-y,-z");
  MagSym_Op_To_Text(inv, e, {0, 0, 0}, s, true, tr);
  EXPECT_EQ(s, "-x,-y,-z mx,my,mz +1");
  MagSym_Op_To_Text(inv, inv, {0, 0, 0}, s, false, tr);
  EXPECT_EQ(s, "(-x,-y,-z;-u,-v,-w)");
  EXPECT_EQ(tr, -1);
  MagSym_Op_To_Text(Rot("x,-y,z"), Rot("-x,y,-z"), {0, 0, 0.5f}, s);
  EXPECT_EQ(s, "(x,-y,z+1/2;-u,v,-w)");
  MagSym_Op_To_Text(Rot("x,-y,z"), Rot("-x,y,-z"), {0, 0, 0.5f}, s, true);
  EXPECT_EQ(s, "x,-y,z+1/2 -mx,my,-mz +1");
  // Empty components are written 0.
  Int_Matrix_3x3 m = e;
  m[0] = {0, 0, 0};
  MagSym_Op_To_Text(e, m, {0, 0, 0}, s);
  EXPECT_EQ(s, "(x,y,z;0,v,w)");
  m = Int_Matrix_3x3{};
  MagSym_Op_To_Text(e, m, {0, 0, 0}, s);
  EXPECT_EQ(s, "(x,y,z;0,0,0)");

  Setting_Transform_Text(e, {0, 0, 0}, s);
  EXPECT_EQ(s, "(0,0,0; a,b,c)");
  Setting_Transform_Text(e, {0, 0, 0}, s, true);
  EXPECT_EQ(s, "(a,b,c; 0,0,0)");
  Setting_Transform_Text(Rot("x+y,-x+y,z"), {0, 0, 0.5f}, s);
  EXPECT_EQ(s, "(0,0,1/2; a+b,-a+b,c)");

  Product_Op_Texts("-x,-y,z+1/2", "-x,-y,z+1/2", s);
  EXPECT_EQ(s, "x,y,z");
  Product_Op_Texts("-x,-y,z+1/2", "-x,-y,z+1/2", s, false);
  EXPECT_EQ(s, "x,y,z+1");
  Product_Op_Texts("-y,x,z", "x+1/2,y,z", s);
  EXPECT_EQ(s, "-y,x+1/2,z");
}

TEST_F(Symmetry, OperatorNotationLines) {
  auto lines = Written_Lines([](int32_t u) { Write_Op_Notations(u, 3, Rot("-x,-y,-z"), {0, 0, 0}, -1.0f, true); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "   3 ::  -1 :: h25 :: -x,-y,-z :: {-x,-y,-z|  0   0   0 }");
  EXPECT_EQ(lines[1], "      ( 3): (-Mx,-My,-Mz) MPhas:      -1.0000");
  lines = Written_Lines([](int32_t u) { Write_Op_Notations(u, 12, Rot("-x,-y,z"), {0, 0, 0.5f}, 1.0f, false); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "  12 ::   2 ( 0, 0, z) ::  h4 :: -x,-y,z+1/2 :: {-x,-y, z|  0   0  1/2}");
  // A rotation outside the reference tables.
  lines = Written_Lines([](int32_t u) { Write_Op_Notations(u, 1, Rot("-y,x-y,z"), {0, 0, 0}, 1.0f, true); });
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(),
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m");
  Current_Hexagonal = true;
  lines = Written_Lines([](int32_t u) { Write_Op_Notations(u, 2, Rot("-y,x-y,z"), {0, 0, 0}, 1.0f, true); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "   2 ::  3+ ( 0, 0, z) ::  h3 :: -y,x-y,z :: {  -y, x-y, z|  0   0   0 }");
  EXPECT_EQ(lines[1], "      ( 2): (   -My, Mx-My, Mz) MPhas:       1.0000");
}

TEST(HermannMauguinSpellings, FindTheirSetting) {
  // A spelling, the tabulated symbol it names, its number and multiplicity.
  const std::vector<std::tuple<std::string, std::string, int32_t, int32_t>> cases = {
      {"Pm-3m", "P m -3 m", 221, 48},           {"P m -3m", "P m -3 m", 221, 48},
      {"Fd-3m", "F d -3 m", 227, 192},          {"P 63/mmc", "P 63/m m c", 194, 24},
      {"P63/mmc", "P 63/m m c", 194, 24},       {"P21/c", "P 21/c", 14, 4},
      {"Pnma", "P n m a", 62, 8},               {"I 2/b 2/a 2/m", "I b a m", 72, 16},
      {"P 2/m 2/m 2/m", "P m m m", 47, 8},      {"P 4/m 2/m 2/m", "P 4/m m m", 123, 16},
      {"P 4_2/m n m", "P 42/m n m", 136, 16},   {"P 42/m 21/n 2/m", "P 42/m n m", 136, 16},
      {"F 4/m -3 2/m", "F m -3 m", 225, 192},   {"F 41/d -3 2/m", "F d -3 m", 227, 192},
      {"P 63/m 2/m 2/c", "P 63/m m c", 194, 24}, {"P -3 2/m 1", "P -3 m 1", 164, 12},
      {"R -3 2/c", "R -3 c", 167, 36},          {"Cmce", "C m c a", 64, 16},
      {"A e m 2", "A b m 2", 39, 8},            {"p 21 21 21", "P 21 21 21", 19, 4},
      {"I41/amd", "I 41/a m d", 141, 32},       {"P 2(1)/c", "P 21/c", 14, 4},
  };
  for (const auto& [spelling, tabulated, number, multiplicity] : cases) {
    Space_Group_Type group, table;
    Set_SpaceGroup(spelling, group);
    ASSERT_FALSE(Symmetry_Error()) << spelling << Symmetry_Error_Text();
    EXPECT_EQ(group.Number, number) << spelling;
    EXPECT_EQ(group.Multiplicity, multiplicity) << spelling;
    Set_SpaceGroup(tabulated, table);
    EXPECT_TRUE(Equal_SpaceGroups(group, table)) << spelling;
    // The interpreter itself reads the spelling as the table writes it.
    Set_SpaceGroup(spelling, group, std::nullopt, std::nullopt, "HMS");
    EXPECT_TRUE(Equal_SpaceGroups(group, table)) << spelling << " (HMS)";
  }
  EXPECT_EQ(Trim_Text(Spgr_Info_Row(HM_Setting_Row("Fd-3m:1")).HM_Symbol), "F D -3 M:1");
  EXPECT_EQ(Trim_Text(Spgr_Info_Row(HM_Setting_Row("r -3 c :r")).HM_Symbol), "R -3 C:R");
  EXPECT_EQ(HM_Setting_Row("P 21/x"), -1);
  // A symbol that spells no setting and is no Hall symbol is an error naming it.
  for (const std::string symbol : {"P 21/x", "Pxyz", "P 2/m 2/k 2/m"}) {
    Space_Group_Type group;
    Set_SpaceGroup(symbol, group);
    EXPECT_TRUE(Symmetry_Error()) << symbol;
    EXPECT_EQ(Symmetry_Error_Text(), " Unknown space-group symbol: " + symbol);
    EXPECT_EQ(group.Multiplicity, 0) << symbol;
  }
  // Hall symbols that are not tabulated still reach the Hall interpreter.
  Space_Group_Type hall;
  Set_SpaceGroup("P 2yb -1ab", hall);
  EXPECT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  EXPECT_EQ(hall.Multiplicity, 4);
}

TEST(HallChangeOfBasis, BuildsTheGroupOnTheNewAxes) {
  // Operators of cctbx (sgtbx.space_group) for each symbol.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"-P 2ybc (x-z,y,z)", {"-x+1/2,y+1/2,-z+1/2", "-x,-y,-z", "x+1/2,-y+1/2,z+1/2", "x,y,z"}},
      {"P 2yb (z,x,y)", {"-x,-y,z+1/2", "x,y,z"}},
      {"-C 2yc (x,y,-x+z)",
       {"-x+1/2,-y+1/2,-z+1/2", "-x+1/2,y+1/2,-z", "-x,-y,-z", "-x,y,-z+1/2", "x+1/2,-y+1/2,z", "x+1/2,y+1/2,z+1/2",
        "x,-y,z+1/2", "x,y,z"}},
      {"I 4 (y,-x,z+1/4)",
       {"-x+1/2,-y+1/2,z+1/2", "-x,-y,z", "-y+1/2,x+1/2,z+1/2", "-y,x,z", "x+1/2,y+1/2,z+1/2", "x,y,z",
        "y+1/2,-x+1/2,z+1/2", "y,-x,z"}},
      {"-R 3 (y,x,-z)",
       {"-x+1/3,-y+2/3,-z+2/3", "-x+2/3,-y+1/3,-z+1/3", "-x+y+1/3,-x+2/3,z+2/3", "-x+y+2/3,-x+1/3,z+1/3", "-x+y,-x,z",
        "-x,-y,-z", "-y+1/3,x-y+2/3,z+2/3", "-y+2/3,x-y+1/3,z+1/3", "-y,x-y,z", "x+1/3,y+2/3,z+2/3",
        "x+2/3,y+1/3,z+1/3", "x,y,z", "x-y+1/3,x+2/3,-z+2/3", "x-y+2/3,x+1/3,-z+1/3", "x-y,x,-z",
        "y+1/3,-x+y+2/3,-z+2/3", "y+2/3,-x+y+1/3,-z+1/3", "y,-x+y,-z"}},
      // Changes to a primitive cell of a centred lattice, of a smaller volume.
      {"C 2y (x+y,-x+y,z)", {"x,y,z", "y,x,-z"}},
      {"R 3 (y-z,-x+y+z,x+z)", {"-y,z,-x", "-z,-x,y", "x,y,z"}},
  };
  auto key = [](const Int_Matrix_3x3& r, const Real_Vector_3& t) {
    std::array<int32_t, 12> k{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) k[static_cast<std::size_t>(3 * i + j)] = r[i][j];
    for (int i = 0; i < 3; ++i)
      k[static_cast<std::size_t>(9 + i)] = ((static_cast<int32_t>(std::lround(t[i] * 12.0f)) % 12) + 12) % 12;
    return k;
  };
  for (const auto& [symbol, ops] : cases) {
    Space_Group_Type group;
    Set_SpaceGroup(symbol, group);
    ASSERT_FALSE(Symmetry_Error()) << symbol << Symmetry_Error_Text();
    std::set<std::array<int32_t, 12>> ours, theirs;
    for (int32_t k = 1; k <= group.Multiplicity; ++k)
      ours.insert(key(group.Sym_Ops[Slot(k)].Rotation, group.Sym_Ops[Slot(k)].Translation));
    for (const std::string& text : ops) {
      Int_Matrix_3x3 r{};
      Real_Vector_3 t{};
      Read_Sym_Op_Text(text, 1, r, t);
      theirs.insert(key(r, t));
    }
    EXPECT_EQ(group.Multiplicity, static_cast<int32_t>(ops.size())) << symbol;
    EXPECT_EQ(ours, theirs) << symbol;
  }
  // A change of basis whose new axes are not translations of the group (half a cell of a
  // primitive lattice, which sgtbx takes for one) is refused by name, never an empty group.
  Space_Group_Type group;
  Set_SpaceGroup("P 2y (x+y,-x+y,z)", group);
  EXPECT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(),
            " The change of basis of the Hall symbol P 2Y (X+Y,-X+Y,Z) is not one of a cell of its lattice");
  EXPECT_EQ(group.Multiplicity, 0);
}

namespace orvl {
namespace {

TEST(Cell_Constraints, TheParametersEachCrystalSystemLeavesFreeAndTheValuesItFixes) {
  struct Case {
    const char* system;
    std::array<bool, 6> free;
    std::array<float, 6> fixed;  // of the cell 5 6 7 80 85 95
  };
  const Case cases[] = {
      {"Triclinic", {true, true, true, true, true, true}, {5, 6, 7, 80, 85, 95}},
      {"Monoclinic", {true, true, true, false, true, false}, {5, 6, 7, 90, 85, 90}},
      {"Orthorhombic", {true, true, true, false, false, false}, {5, 6, 7, 90, 90, 90}},
      {"Tetragonal", {true, false, true, false, false, false}, {5, 5, 7, 90, 90, 90}},
      {"Trigonal", {true, false, true, false, false, false}, {5, 5, 7, 90, 90, 120}},
      {"  Hexagonal ", {true, false, true, false, false, false}, {5, 5, 7, 90, 90, 120}},
      {"Cubic", {true, false, false, false, false, false}, {5, 5, 5, 90, 90, 90}},
      {"Rhombic", {}, {5, 6, 7, 80, 85, 95}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Free_Cell_Parameters(c.system), c.free) << c.system;
    std::array<float, 6> cell{5, 6, 7, 80, 85, 95};
    Impose_Cell_Constraints(c.system, cell);
    EXPECT_EQ(cell, c.fixed) << c.system;
  }
  // The system a group reports is one of the texts.
  Space_Group_Type group;
  Set_SpaceGroup("P 6/m", group);
  EXPECT_EQ(Crystal_System_Index(group.Crystal_System), 5);
}

/// The operators of a list of texts as sorted texts of ours, translations in 0..1.
std::vector<std::string> Canonical_Operators(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    Int_Matrix_3x3 r{};
    Real_Vector_3 v{};
    Read_Sym_Op_Text(t, 1, r, v, false);
    for (float& c : v) c -= std::floor(c + 1.0e-5f);
    std::string text;
    Sym_Op_To_Text(r, v, text);
    out.push_back(Trim_Text(text));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Operators_Of(const Space_Group_Type& g) {
  std::vector<std::string> texts;
  for (int32_t k = 0; k < g.Multiplicity; ++k) texts.push_back(Trim_Text(g.Op_Texts[static_cast<std::size_t>(k)]));
  return Canonical_Operators(texts);
}

// Symbols read as the programs that write them mean them: a full Hermann-Mauguin symbol of
// no tabulated setting ('C 1 1 2', gemmi's) is that symbol, not the Hall symbol of the same
// text; cctbx's symbols with a change of basis of groups whose symbol is also their Hall
// symbol ('P 3'), or whose Hall symbol moves its origin ('P 61 2 (0 0 -1)'), are cctbx's
// groups (operators of cctbx).
TEST_F(Symmetry, SymbolsOfOtherProgramsNameTheirGroups) {
  EXPECT_EQ(Operators_Of(Build("C 1 1 2")), Canonical_Operators({"x,y,z", "-x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,z"}));
  ASSERT_FALSE(Symmetry_Error()) << Symmetry_Error_Text();
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"P 3 (b-1/4,c-1/6,a)", {"-x+z+1/12,y,-x+5/12", "-z+5/12,y,x-z+1/3", "x,y,z"}},
      {"P 61 2 2 (-c,b,a)",
       {"-x+1/2,y,y-z", "-x+1/3,y-z,-z", "-x+1/6,-z,-y", "-x+2/3,z,y", "-x+5/6,-y+z,z", "-x,-y,-y+z", "x+1/2,-y,-z",
        "x+1/3,-z,y-z", "x+1/6,y-z,y", "x+2/3,-y+z,-y", "x+5/6,z,-y+z", "x,y,z"}},
  };
  for (const auto& [symbol, operators] : cases) {
    const Space_Group_Type g = Build(symbol);
    ASSERT_FALSE(Symmetry_Error()) << symbol << ": " << Symmetry_Error_Text();
    EXPECT_EQ(Operators_Of(g), Canonical_Operators(operators)) << symbol;
  }
  // gemmi's names of other settings that no row holds ('C -4 2 b' is C -4 2ya, 'A b a m'
  // -A 2 2ab) are refused: their words are not read by the rules of the tabulated ones.
  for (const char* symbol : {"C -4 2 b", "A b a m"}) {
    const Space_Group_Type g = Build(symbol);
    EXPECT_TRUE(Symmetry_Error()) << symbol;
    EXPECT_EQ(g.Multiplicity, 0) << symbol;
  }
  // A symbol refused is named whole, past the 20 characters of the working symbol.
  Build("F d -3 m (origin choice 1)");
  ASSERT_TRUE(Symmetry_Error());
  EXPECT_EQ(Symmetry_Error_Text(), " Unknown space-group symbol: F d -3 m (origin choice 1)");
}

// An operator text that reaches the column of its symbol is written whole, two blanks
// before "Symbol:", never run into it or written over.
TEST_F(Symmetry, LongOperatorTextsStandBeforeTheirSymbols) {
  Space_Group_Type g = Build("P 1");
  ASSERT_EQ(g.Multiplicity, 1);
  g.Op_Texts[0] = "-x-y+z+1/4,-2x+z+11/12,-3x+z+11/12";
  const auto lines = Written_Lines([&](int32_t u) { Write_SpaceGroup_Info(g, u, true); });
  const std::size_t k = Index_Of_Line(lines, " => SYMM(  1): ");
  ASSERT_LT(k, lines.size());
  EXPECT_EQ(lines[k].substr(0, 59), " => SYMM(  1): -x-y+z+1/4,-2x+z+11/12,-3x+z+11/12  Symbol: ");
}

}  // namespace
}  // namespace orvl
