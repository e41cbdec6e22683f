// Tests of the identification against independent values (tools/settings, pinned in
// tests/data): point group, Laue class, lattice letter and primitive basis of the 230
// groups in six settings each against cctbx (and spglib in the standard setting), the
// order, axis and sense of every rotation of the 230 groups against cctbx, and the BNS
// lattice type of the 1651 magnetic groups of the data base against the data base's own
// symbols and spglib's magnetic data base.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/tests/standard_settings_test_support.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"
#include "refinement/superspace/tests/magnetic_data_base_groups.hpp"

namespace ks {
namespace {

using test_support::Fixture;
using test_support::Split;

RATIONAL Fraction(const std::string& s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string::npos) return Q(std::stoll(s));
  return Q(std::stoll(s.substr(0, slash)), std::stoll(s.substr(slash + 1)));
}

std::vector<RATIONAL> Vector_Of(const std::string& s) {
  std::vector<RATIONAL> v;
  for (const std::string& x : Split(s, ",")) v.push_back(Fraction(x));
  return v;
}

/// Columns "x,y,z;x,y,z;..." of exact vectors.
Rational_Matrix_Type Columns_Of(const std::string& s) {
  std::vector<std::vector<RATIONAL>> cols;
  for (const std::string& c : Split(s, ";")) cols.push_back(Vector_Of(c));
  return Columns(cols);
}

bool Is_Unimodular(const Rational_Matrix_Type& m) {
  const RATIONAL d = orvl::Rational_Determinant(m);
  return orvl::Rational_Is_Integer_Matrix(m) && (d == 1 || d == -1);
}

class Standard_Settings_References : public Standard_Settings {};

// Point group, Laue class, lattice letter and primitive basis of the 230 groups in their
// standard setting and five others, among them non-conventional centrings.
TEST_F(Standard_Settings_References, TheGroupsInSixSettingsAgreeWithCctbx) {
  const auto rows = Fixture("settings_groups.txt");
  ASSERT_EQ(rows.size(), 230u * 6u);
  std::int32_t lettered = 0, spglib = 0;
  for (const auto& r : rows) {
    const std::string where = r[0] + " setting " + r[1] + " (" + r[2] + ")";
    SPG_TYPE g;
    Group_Constructor_Str(r[3].empty() ? "x,y,z" : r[3], g);
    ASSERT_FALSE(Rational_Groups_Error()) << where << ": " << Rational_Groups_Error_Text();
    ASSERT_EQ(g.Multip, std::stoi(r[4])) << where;
    ASSERT_EQ(g.Num_Lat + 1, std::stoi(r[5])) << where;

    Identify_Crystallographic_Point_Group(g);
    ASSERT_FALSE(Standard_Settings_Error()) << where << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(g.Point_Group, r[6]) << where;
    if (r[8] != "-") {
      EXPECT_EQ(g.Point_Group, r[8]) << where << " (spglib)";
      ++spglib;
    }
    Identify_Laue_Class(g);
    ASSERT_FALSE(Standard_Settings_Error()) << where << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(g.Laue_Class, r[7]) << where;

    // cctbx names the reverse rhombohedral centring Q; here it is S. Other centrings
    // that cctbx does not call conventional are refused with Z.
    std::string letter = "?";
    Clear_Standard_Settings_Error();
    Get_Lattice_Type(g.Num_Lat, g.Centring_Translations, letter);
    const std::string expected = r[9] == "Q" ? "S" : r[9];
    EXPECT_EQ(letter, expected) << where;
    EXPECT_EQ(Standard_Settings_Error(), expected == "Z") << where;
    if (expected != "Z") ++lettered;

    Rational_Matrix_Type p;
    Get_P_Matrix(g, p);
    ASSERT_FALSE(Standard_Settings_Error()) << where << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(orvl::Rational_Determinant(p), Q(1, g.Num_Lat + 1)) << where;
    Rational_Matrix_Type pinv;
    orvl::Rational_Gauss_Jordan_Inverse(p, pinv);
    for (const SYMM_OPER_TYPE& op : g.Op) {
      Rational_Matrix_Type w(3, 3);
      for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t j = 0; j < 3; ++j) w(i, j) = op.Matrix(i, j);
      EXPECT_TRUE(orvl::Rational_Is_Integer_Matrix(orvl::Rational_Matrix_Product(pinv, orvl::Rational_Matrix_Product(w, p))))
          << where;
    }
    // The same lattice as cctbx's primitive setting: each basis is an integral,
    // unimodular combination of the other.
    EXPECT_TRUE(Is_Unimodular(orvl::Rational_Matrix_Product(pinv, Columns_Of(r[10])))) << where;
    // The letter of the given basis read from its change from the primitive one.
    if (g.Num_Lat > 0 && expected != "Z") {
      std::string from_m = "?";
      Get_Lattice_Type_from_M(pinv, from_m);
      EXPECT_FALSE(Standard_Settings_Error()) << where << ": " << Standard_Settings_Error_Text();
      EXPECT_EQ(from_m, expected) << where;
    }
  }
  EXPECT_EQ(spglib, 230);
  EXPECT_GT(lettered, 900);
}

// Order, axis and sense of every rotation part of the 230 standard groups.
TEST_F(Standard_Settings_References, RotationsAgreeWithCctbx) {
  const auto rows = Fixture("settings_rotations.txt");
  ASSERT_GT(rows.size(), 2000u);
  for (const auto& r : rows) {
    const std::string where = r[0] + ": " + r[1];
    Rational_Matrix_Type m(4, 4);
    Get_Mat_From_Symb_Op(r[1], m);
    ASSERT_FALSE(Rational_Groups_Error()) << where;
    Rational_Matrix_Type w(3, 3);
    for (std::int32_t i = 0; i < 3; ++i)
      for (std::int32_t j = 0; j < 3; ++j) w(i, j) = m(i, j);
    const std::int32_t type = std::stoi(r[2]);
    const RATIONAL det = orvl::Rational_Determinant(w);
    EXPECT_EQ(det, Q(type > 0 ? 1 : -1)) << where;
    Rational_Matrix_Type proper = w;
    if (det < 0)
      for (RATIONAL& x : proper.Elements) x = orvl::Rational_Negate(x);
    std::int32_t order = 0;
    Get_Rotation_Order(proper, order);
    ASSERT_FALSE(Standard_Settings_Error()) << where;
    EXPECT_EQ(order, std::abs(type)) << where;
    if (std::abs(type) == 1) continue;

    std::vector<RATIONAL> axis;
    Get_Rotation_Axis(w, axis);
    ASSERT_FALSE(Standard_Settings_Error()) << where << ": " << Standard_Settings_Error_Text();
    const std::vector<RATIONAL> ev = Vector_Of(r[3]);
    std::vector<RATIONAL> minus_ev;
    for (const RATIONAL& x : ev) minus_ev.push_back(orvl::Rational_Negate(x));
    const bool same = orvl::Rational_Vectors_Equal(axis, ev);
    EXPECT_TRUE(same || orvl::Rational_Vectors_Equal(axis, minus_ev)) << where;
    const std::int32_t sense = std::stoi(r[4]);
    if (sense != 0) {
      EXPECT_EQ(Has_Positive_Rotation_Sense(w, axis), (same ? sense : -sense) > 0) << where;
    }
  }
}

/// The lattice part of a BNS symbol: its letter and the subscript after "_", if any.
std::string BNS_Lattice(const std::string& symbol) {
  std::string s(2, ' ');
  s[0] = symbol[0];
  if (symbol.size() > 2 && symbol[1] == '_') s[1] = symbol[2];
  return s;
}

/// A group of the data base built from its operators and centring translations.
SPG_TYPE Data_Base_Group(std::size_t g) {
  const std::vector<std::string> gens = test_support::Data_Base_Generators(g);
  SPG_TYPE group;
  Group_Constructor_Gen(gens, group);
  return group;
}

// The BNS lattice type of all 1651 magnetic groups, from the operators of the data base
// and with the translations of spglib's data base, against the symbols of the data base.
TEST_F(Standard_Settings_References, MagneticLatticeTypesAgreeWithTheDataBaseAndSpglib) {
  test_support::Read_Data_Base();
  ASSERT_FALSE(orvl::Magnetic_Data_Error()) << orvl::Magnetic_Data_Error_Text();
  ASSERT_EQ(orvl::BNS_Symbol.size(), 1651u);
  std::map<std::string, std::string> lattice_of;
  std::map<std::string, SPG_TYPE> group_of;
  for (std::size_t g = 0; g < orvl::BNS_Symbol.size(); ++g) {
    const std::string bns = orvl::Trim_Text(orvl::BNS_Number_Text[g]);
    const std::string expected = BNS_Lattice(orvl::Trim_Text(orvl::BNS_Symbol[g]));
    lattice_of[bns] = expected;
    SPG_TYPE group = Data_Base_Group(g);
    ASSERT_FALSE(Rational_Groups_Error()) << bns << ": " << Rational_Groups_Error_Text();
    Get_Magnetic_Lattice_Type(group);
    const std::string& type = group.Magnetic_Lattice_Type;
    EXPECT_FALSE(Standard_Settings_Error())
        << bns << " " << orvl::BNS_Symbol[g] << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(type, expected) << bns << " " << orvl::BNS_Symbol[g];
    group_of[bns] = group;
  }

  const auto rows = Fixture("magnetic_lattices.txt");
  ASSERT_EQ(rows.size(), 1651u);
  for (const auto& r : rows) {
    ASSERT_TRUE(lattice_of.count(r[1])) << r[1];
    // The operators of the group of the data base, its translations those of spglib.
    SPG_TYPE group = group_of[r[1]];
    group.Num_Lat = group.Num_aLat = 0;
    if (r[3] != "-") {
      group.Centring_Translations = Columns_Of(r[3]);
      group.Num_Lat = group.Centring_Translations.Columns;
    }
    if (r[4] != "-") {
      group.Anti_Translations = Columns_Of(r[4]);
      group.Num_aLat = group.Anti_Translations.Columns;
    }
    Get_Magnetic_Lattice_Type(group);
    const std::string& type = group.Magnetic_Lattice_Type;
    EXPECT_FALSE(Standard_Settings_Error()) << r[1] << ": " << Standard_Settings_Error_Text();
    EXPECT_EQ(type, lattice_of[r[1]]) << r[1] << " (spglib)";
  }
}

}  // namespace
}  // namespace ks
