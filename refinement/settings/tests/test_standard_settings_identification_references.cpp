// Identification of groups given in any setting against independent values
// (tools/settings/make_identification_fixtures.py, pinned in tests/data): the 230 space
// groups in their standard setting and five random settings each, and non-conventional
// centred cells, against cctbx and spglib; the 1651 magnetic groups of spglib's data base in
// a random setting against the BNS numbers spglib finds for them. Transformations are compared as operations
// on the group: each must carry the group onto the operators of the standard group.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/tests/standard_settings_test_support.hpp"
#include "refinement/superspace/tests/magnetic_data_base_groups.hpp"

namespace ks {
namespace {

using test_support::Fixture;

/// An operator as a comparable key: rotation, translation brought into [0, 1), time inversion.
using Key = std::vector<std::int64_t>;

Key Key_Of(const Rational_Matrix_Type& m, std::int32_t time) {
  Key k;
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t j = 0; j < 3; ++j) {
      const RATIONAL x = orvl::Rational_Reduce(m(i, j));
      k.push_back(x.Numerator);
      k.push_back(x.Denominator);
    }
    RATIONAL t = orvl::Rational_Reduce(m(i, m.Columns - 1));
    orvl::Rational_Reduce_Mod_One(t);
    t = orvl::Rational_Reduce(t);
    k.push_back(t.Numerator);
    k.push_back(t.Denominator);
  }
  k.push_back(time);
  return k;
}

/// The 4 x 4 matrix (B, o) of a change of basis "a',b',c';o1,o2,o3": columns of B the new
/// basis vectors, o the new origin, both in the old basis.
std::optional<Rational_Matrix_Type> Setting_Matrix(const std::string& symbol) {
  Rational_Matrix_Type m(4, 4);
  Get_Mat_From_Symb_Op(symbol, m);
  if (Rational_Groups_Error()) return std::nullopt;
  Rational_Matrix_Type t = orvl::Rational_Unit_Matrix(4);
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t j = 0; j < 3; ++j) t(i, j) = m(j, i);
    t(i, 3) = m(i, 3);
  }
  return t;
}

/// The operators of a standard group as keys, and its lattice translations (with their time
/// inversion) as matrices.
struct Target_Type {
  std::set<Key> Keys;
  std::vector<SYMM_OPER_TYPE> Translations;
};

void Add_Operator(Target_Type& t, const Rational_Matrix_Type& m, std::int32_t time) {
  t.Keys.insert(Key_Of(m, time));
  bool unit = true;
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) unit = unit && m(i, j) == Q(i == j ? 1 : 0);
  if (unit) t.Translations.push_back({time, 1, m});
}

/// Whether the operators of g, carried into the setting of the symbol and completed by the
/// lattice translations of the target (a primitive cell of a centred one holds only some of
/// them), are exactly the operators of the target.
bool Maps_Onto(const SPG_TYPE& g, const std::string& setting, const Target_Type& target) {
  const std::optional<Rational_Matrix_Type> t = Setting_Matrix(setting);
  if (!t) return false;
  Rational_Matrix_Type tinv;
  orvl::Rational_Gauss_Jordan_Inverse(*t, tinv);
  std::set<Key> keys;
  for (const SYMM_OPER_TYPE& op : g.Op) {
    const Rational_Matrix_Type x = orvl::Rational_Matrix_Product(tinv, orvl::Rational_Matrix_Product(op.Matrix, *t));
    for (const SYMM_OPER_TYPE& l : target.Translations)
      keys.insert(Key_Of(orvl::Rational_Matrix_Product(l.Matrix, x), op.Time_Inv * l.Time_Inv));
  }
  return keys == target.Keys;
}

/// The operators of the standard setting of a space-group number.
Target_Type Standard_Operators(std::int32_t number) {
  std::string symbol;
  Get_HM_Standard(number, symbol);
  orvl::Space_Group_Type spg;
  orvl::Set_SpaceGroup(symbol, spg);
  Target_Type target;
  for (const orvl::Sym_Op_Type& op : spg.Sym_Ops) {
    Rational_Matrix_Type m = orvl::Rational_Unit_Matrix(4);
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) m(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)) = Q(op.Rotation[i][j]);
      m(static_cast<std::int32_t>(i), 3) = orvl::Rational_From_Real(op.Translation[i]);
    }
    Add_Operator(target, m, 1);
  }
  return target;
}

class Identification_References : public Standard_Settings {};

// 1380 groups in random settings and the centred cells: the number of cctbx and spglib,
// and changes of basis that all carry the group onto the standard operators.
TEST_F(Identification_References, SpaceGroupsInAnySettingAgreeWithCctbxAndSpglib) {
  const auto rows = Fixture("identify_space_groups.txt");
  ASSERT_EQ(rows.size(), 1380u + 23u);
  std::vector<Target_Type> standard(231);
  std::int32_t identified = 0;
  for (const auto& r : rows) {
    const std::string where = r[0] + " setting " + r[1] + " (" + r[2] + ")";
    SPG_TYPE g;
    Group_Constructor_Str(r[3], g);
    ASSERT_FALSE(Rational_Groups_Error()) << where << ": " << Rational_Groups_Error_Text();
    Identify_Crystallographic_Point_Group(g);
    Identify_Laue_Class(g);
    ASSERT_FALSE(Standard_Settings_Error()) << where << ": " << Standard_Settings_Error_Text();
    Identify_Space_Group(g);
    EXPECT_FALSE(Standard_Settings_Error()) << where << ": " << Standard_Settings_Error_Text();
    if (Standard_Settings_Error()) continue;
    const std::int32_t number = std::stoi(r[4]);
    EXPECT_EQ(g.Space_Group_Number, number) << where;
    EXPECT_EQ(std::stoi(r[6]), number) << where << " (spglib)";
    if (g.Space_Group_Number != number) continue;
    Target_Type& target = standard[static_cast<std::size_t>(number)];
    if (target.Keys.empty()) target = Standard_Operators(number);
    EXPECT_TRUE(Maps_Onto(g, r[5], target)) << where << ": cctbx " << r[5];
    EXPECT_TRUE(Maps_Onto(g, r[8], target)) << where << ": spglib " << r[8];
    const bool same = Maps_Onto(g, g.To_Standard_Space_Group, target);
    EXPECT_TRUE(same) << where << ": " << g.To_Standard_Space_Group;
    identified += same ? 1 : 0;
  }
  EXPECT_EQ(identified, 1380 + 23);
}

// The 1651 magnetic groups in random settings: spglib's BNS number, the data base's symbol,
// and a change of basis that carries the group onto the data base's standard operators.
TEST_F(Identification_References, MagneticGroupsInAnySettingAgreeWithSpglib) {
  test_support::Read_Data_Base();
  ASSERT_FALSE(orvl::Magnetic_Data_Error()) << orvl::Magnetic_Data_Error_Text();
  const auto rows = Fixture("identify_magnetic_groups.txt");
  ASSERT_EQ(rows.size(), 1651u);
  std::int32_t identified = 0;
  for (const auto& r : rows) {
    const std::string where = r[0] + " BNS " + r[2] + " (" + r[3] + ")";
    SPG_TYPE g;
    Group_Constructor_Str(r.size() > 4 && !r[4].empty() ? r[4] : "x,y,z,1", g);
    ASSERT_FALSE(Rational_Groups_Error()) << where << ": " << Rational_Groups_Error_Text();
    Identify_Group(g);
    EXPECT_FALSE(Standard_Settings_Error()) << where << ": " << Standard_Settings_Error_Text();
    if (Standard_Settings_Error()) continue;
    const auto c = static_cast<std::size_t>(g.Shubnikov_Group_Number - 1);
    ASSERT_LT(c, orvl::BNS_Number_Text.size()) << where;
    EXPECT_EQ(orvl::Trim_Text(orvl::BNS_Number_Text[c]), r[2]) << where;
    EXPECT_EQ(g.Shubnikov_Group_Symbol, orvl::BNS_Symbol[c]) << where;
    SPG_TYPE standard;
    Group_Constructor_Gen(test_support::Data_Base_Generators(c), standard);
    ASSERT_FALSE(Rational_Groups_Error()) << where;
    Target_Type target;
    for (const SYMM_OPER_TYPE& op : standard.Op) Add_Operator(target, op.Matrix, op.Time_Inv);
    const bool same = Maps_Onto(g, g.To_Standard_Shubnikov_Group, target);
    EXPECT_TRUE(same) << where << ": " << g.To_Standard_Shubnikov_Group;
    identified += same && orvl::Trim_Text(orvl::BNS_Number_Text[c]) == r[2] ? 1 : 0;
  }
  EXPECT_EQ(identified, 1651);
}

}  // namespace
}  // namespace ks
