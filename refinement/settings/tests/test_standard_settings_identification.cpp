// Tests of the chain of settings and of the matching against the standard space groups and
// Shubnikov groups: quasi-standard and standard bases, alternative settings, generators in
// standard order, origin shifts, the identification drivers, their refusals and their
// progress listing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/magnetic_group_data.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/tests/standard_settings_test_support.hpp"
#include "refinement/superspace/tests/magnetic_data_base_groups.hpp"

namespace ks {
namespace {

Rational_Matrix_Type Rows_Q(const std::vector<std::vector<RATIONAL>>& rows) {
  Rational_Matrix_Type m(3, 3);
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) m(i, j) = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  return m;
}

std::string Symbols(const std::vector<SYMM_OPER_TYPE>& gen, std::int32_t n) {
  std::string s;
  for (std::int32_t k = 0; k < n; ++k) s += (k ? ";" : "") + Get_Symb_From_Rational_Mat(gen[static_cast<std::size_t>(k)].Matrix);
  return s;
}

/// KESTRANE set to a folder for the life of the object, and the data base released.
class Kestrane_Folder {
 public:
  explicit Kestrane_Folder(const std::string& folder) {
    if (const char* old = std::getenv("KESTRANE")) saved_ = old;
    setenv("KESTRANE", folder.c_str(), 1);
    orvl::Free_Magnetic_Database();
  }
  ~Kestrane_Folder() {
    if (saved_)
      setenv("KESTRANE", saved_->c_str(), 1);
    else
      unsetenv("KESTRANE");
    orvl::Free_Magnetic_Database();
  }

 private:
  std::optional<std::string> saved_;
};

class Identification : public Standard_Settings {};

// ---------------------------------------------------------------------------
// Quasi-standard and standard settings
// ---------------------------------------------------------------------------
TEST_F(Identification, QuasiStandardBasisFollowsTheAxesOfTheLaueClass) {
  // Triclinic: the unit matrix.
  SPG_TYPE g = Build("-x,-y,-z");
  g.Laue_Class = "-1";
  Rational_Matrix_Type mp;
  Get_Mp_Matrix(g, orvl::Rational_Unit_Matrix(3), mp);
  EXPECT_FALSE(Standard_Settings_Error());
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(mp, orvl::Rational_Unit_Matrix(3)));

  // Monoclinic with the twofold axis along c of the primitive basis: c stays third.
  g = Build("-x,-y,z");
  g.Laue_Class = "2/m";
  Get_Mp_Matrix(g, orvl::Rational_Unit_Matrix(3), mp);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_TRUE(Same_Vector(mp.Column(2), {Q(0), Q(0), Q(1)}));
  EXPECT_EQ(orvl::Rational_Determinant(mp), Q(1));

  // Orthorhombic: the three twofold axes, right-handed.
  g = Build("-y,-x,z;y,x,z;-x,-y,-z");
  g.Laue_Class = "mmm";
  Get_Mp_Matrix(g, orvl::Rational_Unit_Matrix(3), mp);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_GT(orvl::Rational_Determinant(mp), Q(0));
  // A hexagonal group: c along the sixfold axis, b = 3 a.
  g = Build("x-y,x,z;-y,-x,z");
  g.Laue_Class = "6/mmm";
  Get_Mp_Matrix(g, orvl::Rational_Unit_Matrix(3), mp);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_TRUE(Same_Vector(mp.Column(2), {Q(0), Q(0), Q(1)}));
  EXPECT_EQ(orvl::Rational_Determinant(mp), Q(1));
}

TEST_F(Identification, QuasiStandardBasisRefusesOperatorsThatLackTheirLaueClass) {
  // A Laue class whose principal rotation is missing from the operators.
  SPG_TYPE g = Build("-x,-y,-z");
  const Rational_Matrix_Type before = M3({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
  Rational_Matrix_Type mp = before;
  for (const char* laue : {"2/m", "4/m", "4/mmm", "-3m", "6/mmm", "mmm", "m-3m"}) {
    g.Laue_Class = laue;
    Clear_Standard_Settings_Error();
    Get_Mp_Matrix(g, orvl::Rational_Unit_Matrix(3), mp);
    EXPECT_TRUE(Standard_Settings_Error()) << laue;
    EXPECT_NE(Standard_Settings_Error_Text().find("Get_Mp_Matrix"), std::string::npos)
        << laue << ": " << Standard_Settings_Error_Text();
    EXPECT_TRUE(orvl::Rational_Matrices_Equal(mp, before)) << laue;
  }
  // A cubic class with a single threefold axis.
  g = Build("z,x,y");
  g.Laue_Class = "m-3";
  Clear_Standard_Settings_Error();
  Get_Mp_Matrix(g, orvl::Rational_Unit_Matrix(3), mp);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Get_Mp_Matrix. The group has not the four threefold axes of a cubic group");
  // Twofold axes all along the principal one.
  g = Build("-y,x,z");
  g.Laue_Class = "4/mmm";
  Clear_Standard_Settings_Error();
  Get_Mp_Matrix(g, orvl::Rational_Unit_Matrix(3), mp);
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Get_Mprime_Matrix. Unable to find a second rotation axis linearly independent from the first");
  // An unknown class leaves mp as passed, made right-handed.
  g.Laue_Class = "xyz";
  Clear_Standard_Settings_Error();
  mp = before;
  Get_Mp_Matrix(g, orvl::Rational_Unit_Matrix(3), mp);
  EXPECT_FALSE(Standard_Settings_Error());
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(mp, orvl::Rational_Unit_Matrix(3)));
}

TEST_F(Identification, CompleteBasisAroundAnAxis) {
  std::vector<RATIONAL> a = {Q(9), Q(9), Q(9)}, b = a;
  const std::vector<RATIONAL> c = {Q(0), Q(0), Q(1)};
  Rational_Matrix_Type v;
  // A fourfold rotation: a = v_j and b = w v_j span the square cell.
  const Rational_Matrix_Type four = M3({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
  Get_Vectors_Perpendicular_To_Rotation_Axis(four, v);
  Build_Complete_Basis(four, v, c, a, b);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  Rational_Matrix_Type m = Columns({a, b, c});
  EXPECT_EQ(orvl::Rational_Abs(orvl::Rational_Determinant(m)), Q(1));
  // Determinant not +-1: a and b unchanged.
  a = b = {Q(9), Q(9), Q(9)};
  Build_Complete_Basis(M3({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), v, c, a, b);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(Standard_Settings_Error_Text(),
            "Error in Get_Vectors_Perpendicular_To_Rotation_Axis subroutine. Determinant is not +-1");
  EXPECT_TRUE(Same_Vector(a, {Q(9), Q(9), Q(9)}));
  // Order 1: nothing to do.
  Build_Complete_Basis(orvl::Rational_Unit_Matrix(3), v, c, a, b);
  EXPECT_FALSE(Standard_Settings_Error());
  EXPECT_TRUE(Same_Vector(b, {Q(9), Q(9), Q(9)}));
  // A twofold rotation in a basis whose four candidate vectors span a cell of volume 2 only:
  // the perpendicular plane of the axis (0,1,0) is spanned by (1,0,0) and (2,-1,... ) here
  // given by w = the twofold rotation about b in the basis a, b, a+2c.
  const Rational_Matrix_Type p = M3({{1, 0, 1}, {0, 1, 0}, {0, 0, 2}});
  Rational_Matrix_Type pinv;
  orvl::Rational_Gauss_Jordan_Inverse(p, pinv);
  const Rational_Matrix_Type two =
      orvl::Rational_Matrix_Product(pinv, orvl::Rational_Matrix_Product(M3({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), p));
  std::vector<RATIONAL> axis;
  Get_Rotation_Axis(two, axis);
  Get_Vectors_Perpendicular_To_Rotation_Axis(two, v);
  Build_Complete_Basis(two, v, axis, a, b);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  // Every lattice vector is an integral combination of a, b and the axis.
  EXPECT_EQ(orvl::Rational_Abs(orvl::Rational_Determinant(Columns({a, b, axis}))), Q(1));
}

TEST_F(Identification, StandardBasisCorrections) {
  Rational_Matrix_Type mc;
  const Rational_Matrix_Type unit = orvl::Rational_Unit_Matrix(3);
  Get_Mc_Matrix("2/m   ", M3({{5, 0, 0}, {0, 7, 0}, {0, 0, 1}}), mc);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(mc, M3({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}})));
  // A C-centred and an F-centred quasi-standard tetragonal cell.
  Get_Mc_Matrix("4/mmm", M3({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), mc);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(
      mc, Rows_Q({{Q(1, 2), Q(1, 2), Q(0)}, {Q(1, 2), Q(-1, 2), Q(0)}, {Q(0), Q(0), Q(-1)}})));
  Get_Mc_Matrix("4/m", M3({{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}), mc);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(
      mc, Rows_Q({{Q(1, 2), Q(-1, 2), Q(0)}, {Q(1, 2), Q(1, 2), Q(0)}, {Q(0), Q(0), Q(1)}})));
  // Primitive and body-centred cells, and the classes that ask for no letter.
  for (const char* laue : {"4/mmm", "-3", "-3 R", "6/mmm", "6/m", "m-3m", "mmm", "-1", " 2/m"}) {
    Get_Mc_Matrix(laue, unit, mc);
    EXPECT_FALSE(Standard_Settings_Error()) << laue;
    EXPECT_TRUE(orvl::Rational_Matrices_Equal(mc, unit)) << laue;
  }
  // A letter that cannot be found leaves mc as it was.
  mc = M3({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  Get_Mc_Matrix("4/mmm", Rational_Matrix_Type(3, 3), mc);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(mc, M3({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}})));
  // "6/m" asks for no letter, so a singular cell does not stop it.
  Clear_Standard_Settings_Error();
  Get_Mc_Matrix("6/m", Rational_Matrix_Type(3, 3), mc);
  EXPECT_FALSE(Standard_Settings_Error());
}

TEST_F(Identification, RightHandedBasis) {
  Rational_Matrix_Type a = M3({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
  Set_Right_Handed_Basis(a);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(a, orvl::Rational_Unit_Matrix(3)));
  Set_Right_Handed_Basis(a);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(a, orvl::Rational_Unit_Matrix(3)));
  const Rational_Matrix_Type singular = M3({{1, 2, 0}, {1, 2, 0}, {0, 0, 1}});
  a = singular;
  Set_Right_Handed_Basis(a);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(a, singular));
}

TEST_F(Identification, AlternativeSettingsOfTheLaueClasses) {
  struct Case {
    const char* Laue;
    std::int32_t Space, Magnetic;
  };
  for (const Case& c : {Case{"2/m", 6, 6}, Case{"2/m  ", 6, 6}, Case{" 2/m", 1, 1}, Case{"mmm", 6, 6},
                        Case{"m-3", 2, 2}, Case{"-3m", 1, 2}, Case{"-3", 1, 2}, Case{"m-3m", 1, 1},
                        Case{"4/mmm", 1, 1}, Case{"-1", 1, 1}}) {
    std::vector<Rational_Matrix_Type> list(8, M3({{7, 0, 0}, {0, 7, 0}, {0, 0, 7}}));
    std::int32_t n = 0;
    Get_Alternative_Settings(c.Laue, list, n);
    EXPECT_EQ(n, c.Space) << c.Laue;
    for (std::int32_t k = 0; k < 8; ++k)
      EXPECT_EQ(orvl::Rational_Determinant(list[static_cast<std::size_t>(k)]), Q(k < n ? 1 : 343)) << c.Laue << " " << k;
    EXPECT_TRUE(orvl::Rational_Matrices_Equal(list[0], orvl::Rational_Unit_Matrix(3)));
    Get_Setting_Matrices(c.Laue, list, n);
    EXPECT_EQ(n, c.Magnetic) << c.Laue;
    for (std::int32_t k = 0; k < n; ++k) EXPECT_EQ(orvl::Rational_Determinant(list[static_cast<std::size_t>(k)]), Q(1));
  }
  std::vector<Rational_Matrix_Type> list;
  std::int32_t n = 0;
  Get_Alternative_Settings("2/m", list, n);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(list[1], M3({{0, 0, -1}, {0, 1, 0}, {1, 0, -1}})));
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(list[5], M3({{1, 0, -1}, {0, -1, 0}, {0, 0, -1}})));
  Get_Alternative_Settings("mmm", list, n);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(list[3], M3({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}})));
  Get_Setting_Matrices("mmm", list, n);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(list[1], M3({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}})));
  Get_Setting_Matrices("-3m", list, n);
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(list[1], M3({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}})));
}

// ---------------------------------------------------------------------------
// Generators and origin shift
// ---------------------------------------------------------------------------
TEST_F(Identification, GeneratorsInTheStandardOrderOfTheLaueClass) {
  struct Case {
    const char* Laue;
    const char* Group;
    const char* Generators;
  };
  for (const Case& c : {
           Case{"-1", "-x+1/2,-y,-z", "-x+1/2,-y,-z"},
           Case{"-1", "x,y,z", "x,y,z"},
           Case{"2/m", "x,-y,z+1/2;-x,-y,-z", "-x,y,-z+1/2;-x,-y,-z"},
           Case{"mmm", "-x,-y,z;-x,y,-z;-x,-y,-z", "-x,-y,z;-x,y,-z;-x,-y,-z"},
           Case{"4/mmm  ", "-y,x,z;x,-y,-z;-x,-y,-z", "-y,x,z;x,-y,-z;-x,-y,-z"},
           Case{"4/m", "-y,x,z+1/4;-x,-y,-z", "-y,x,z+1/4;-x,-y,-z"},
           Case{"-3m", "-y,x-y,z;-y,-x,-z", "-y,x-y,z;-y,-x,-z"},
           Case{"6/mmm", "x-y,x,z;-y,-x,z", "x-y,x,z;y,x,z"},
           Case{"m-3", "-x,-y,z;z,x,y;-x,-y,-z", "-x,-y,z;z,x,y;-x,-y,-z"},
           Case{"m-3m", "-y,x,z;z,x,y", "-y,x,z;z,x,y"},
       }) {
    const SPG_TYPE g = Build(c.Group);
    std::vector<SYMM_OPER_TYPE> gen;
    std::int32_t n = -1;
    Get_Generators(c.Laue, g.Op, g.Multip, gen, n);
    EXPECT_FALSE(Standard_Settings_Error()) << c.Laue << ": " << Standard_Settings_Error_Text();
    ASSERT_EQ(gen.size(), 3u);
    std::vector<std::string> want;
    for (const std::string& s : test_support::Split(c.Generators, ";")) want.push_back(s);
    ASSERT_EQ(n, static_cast<std::int32_t>(want.size())) << c.Laue << ": " << Symbols(gen, n);
    for (std::int32_t k = 0; k < n; ++k)
      EXPECT_TRUE(Equal_Symm_Oper(gen[static_cast<std::size_t>(k)], Symm_Oper_From_Symb(want[static_cast<std::size_t>(k)])))
          << c.Laue << " " << k << ": " << Symbols(gen, n);
  }
}

TEST_F(Identification, GeneratorsRefuseUnknownClassesAndMissingRotations) {
  const SPG_TYPE g = Build("-x,-y,-z");
  std::vector<SYMM_OPER_TYPE> gen;
  std::int32_t n = -1;
  for (const char* laue : {" 4/mmm", "", "4mm"}) {
    Get_Generators(laue, g.Op, g.Multip, gen, n);
    EXPECT_TRUE(Standard_Settings_Error()) << laue;
    EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Match_Shubnikov_Group. Unknown Laue class");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(gen.size(), 3u);
  }
  // No operator along the principal axis: refused rather than an unset first slot.
  for (const char* laue : {"2/m", "mmm", "4/mmm", "-3", "6/m", "m-3m"}) {
    Get_Generators(laue, g.Op, g.Multip, gen, n);
    EXPECT_TRUE(Standard_Settings_Error()) << laue;
    EXPECT_EQ(n, 0) << laue;
  }
  // An empty list.
  Get_Generators("-1", {}, 0, gen, n);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(n, 0);
}

TEST_F(Identification, OriginShiftBetweenTwoListsOfGenerators) {
  const auto ops = [](std::initializer_list<const char*> symbols) {
    std::vector<SYMM_OPER_TYPE> v;
    for (const char* s : symbols) v.push_back(Symm_Oper_From_Symb(s));
    return v;
  };
  const Rational_Matrix_Type unit = orvl::Rational_Unit_Matrix(3);
  std::vector<RATIONAL> shift = {Q(9), Q(9), Q(9)};
  bool found = false;
  // Equal lists.
  Get_Origin_Shift(ops({"-y,x,z", "-x,-y,-z"}), ops({"-y,x,z", "-x,-y,-z"}), 2, unit, shift, found);
  EXPECT_TRUE(found);
  EXPECT_TRUE(Same_Vector(shift, {Q(0), Q(0), Q(0)}));
  // Translations that differ by a centring vector of the primitive basis of a C cell.
  const Rational_Matrix_Type c_cell = Columns({{Q(1, 2), Q(1, 2), Q(0)}, {Q(-1, 2), Q(1, 2), Q(0)}, {Q(0), Q(0), Q(1)}});
  Get_Origin_Shift(ops({"x+1/2,y+1/2,z"}), ops({"x,y,z"}), 1, c_cell, shift, found);
  EXPECT_TRUE(found);
  EXPECT_TRUE(Same_Vector(shift, {Q(0), Q(0), Q(0)}));
  // An inversion at (1/4,0,0) against one at the origin: the shift of the origin.
  Get_Origin_Shift(ops({"-x+1/2,-y,-z"}), ops({"-x,-y,-z"}), 1, unit, shift, found);
  ASSERT_TRUE(found);
  EXPECT_TRUE(Same_Vector(shift, {Q(1, 4), Q(0), Q(0)}));
  // A fourfold rotation and an inversion, both moved by (1/8, 3/8, 1/4).
  Get_Origin_Shift(ops({"-y+1/2,x+1/4,z", "-x+1/4,-y+3/4,-z+1/2"}), ops({"-y,x,z", "-x,-y,-z"}), 2, unit, shift, found);
  ASSERT_TRUE(found);
  SYMM_OPER_TYPE moved = Symm_Oper_From_Symb("-y+1/2,x+1/4,z");
  // The shift carries the moved fourfold rotation onto the one at the origin.
  const std::vector<RATIONAL> ws = orvl::Rational_Matrix_Vector_Product(M3({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}), shift);
  for (std::int32_t i = 0; i < 3; ++i) {
    const RATIONAL t = moved.Matrix(i, 3) + ws[static_cast<std::size_t>(i)] - shift[static_cast<std::size_t>(i)];
    EXPECT_EQ(orvl::Rational_Reduce(t).Denominator, 1) << i;
  }
  // A twofold rotation against a screw rotation: no shift, shift unchanged.
  shift = {Q(9), Q(9), Q(9)};
  Get_Origin_Shift(ops({"-x,-y,z"}), ops({"-x,-y,z+1/2"}), 1, unit, shift, found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(Same_Vector(shift, {Q(9), Q(9), Q(9)}));
  // No generators.
  found = true;
  Get_Origin_Shift({}, {}, 0, unit, shift, found);
  EXPECT_FALSE(found);
}

// ---------------------------------------------------------------------------
// Matching and drivers
// ---------------------------------------------------------------------------
TEST_F(Identification, SpaceGroupInAnotherSettingIsIdentified) {
  // P 1 21/c 1 given as P 1 21/n 1 with its origin moved.
  SPG_TYPE g = Build("-x+1/2,y+1/2,-z+1/2;-x+1/4,-y+1/4,-z+1/4");
  Identify_Crystallographic_Point_Group(g);
  Identify_Laue_Class(g);
  Identify_Space_Group(g);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_EQ(g.Space_Group_Number, 14);
  EXPECT_EQ(g.Space_Group_Symbol.size(), 20u);
  EXPECT_EQ(g.Space_Group_Symbol.substr(0, 8), "P 1 21/c");
  EXPECT_FALSE(g.To_Standard_Space_Group.empty());
  // The matrices of the chain stay for the caller.
  EXPECT_TRUE(orvl::Rational_Matrices_Equal(Last_Standard_Setting.M,
                                            orvl::Rational_Matrix_Product(Last_Standard_Setting.Mp, Last_Standard_Setting.Mc)));
  EXPECT_EQ(Last_Standard_Setting.Lattice_Letter, "P");
}

TEST_F(Identification, SpaceGroupOfAMagneticGroupCountsItsAntiTranslations) {
  // P_S-1 with the anti-translation a/2: the space group of its operators without time
  // inversion has the cell halved along a.
  SPG_TYPE g = Build("x+1/2,y,z,-1;-x,-y,-z,1");
  Identify_Crystallographic_Point_Group(g);
  Identify_Laue_Class(g);
  Identify_Space_Group(g);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_EQ(g.Space_Group_Number, 2);
  EXPECT_EQ(g.To_Standard_Space_Group, "a/2,b,c;0,0,0");
  // As a magnetic group, in a basis that puts its anti-translation where the data base has it.
  Kestrane_Folder folder(ORVL_SOURCE_DIR);
  SPG_TYPE m = Build("x+1/2,y,z,-1;-x,-y,-z,1");
  Identify_Group(m);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_EQ(orvl::Trim_Text(m.Shubnikov_Group_Symbol), "P_S-1");
  EXPECT_EQ(m.Shubnikov_Group_Number, 7);
}

TEST_F(Identification, MatchingRefusesAnUnknownLaueClass) {
  SPG_TYPE g = Build("-x,-y,-z");
  g.Laue_Class = "5/m";
  std::vector<Rational_Matrix_Type> a = {orvl::Rational_Unit_Matrix(3)};
  Match_Space_Group(g, orvl::Rational_Unit_Matrix(3), orvl::Rational_Unit_Matrix(3), a, 1);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(Standard_Settings_Error_Text(), "Unable to indentify the space group");
  EXPECT_EQ(g.Space_Group_Number, 0);
  g.Op_Dim = 4;
  Clear_Standard_Settings_Error();
  Match_Shubnikov_Group(g, orvl::Rational_Unit_Matrix(3), orvl::Rational_Unit_Matrix(3));
  // With the data base at hand the class is refused; without it, the data base's message.
  EXPECT_TRUE(Standard_Settings_Error());
}

TEST_F(Identification, DriversRefuseOtherDimensions) {
  SPG_TYPE g = Build("-x,-y,-z");
  g.Op_Dim = 3;
  Identify_Group(g);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Identify_Group. Group dimension < 4.");
  SPG_TYPE s = Build("-x1,-x2,-x3,-x4");
  ASSERT_EQ(s.Op_Dim, 5);
  Clear_Standard_Settings_Error();
  Identify_Group(s);
  EXPECT_TRUE(Standard_Settings_Error());
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Identify_Group. Superspace groups not implemented yet");
  EXPECT_EQ(s.Laue_Class, Build("-x1,-x2,-x3,-x4").Laue_Class);
  Clear_Standard_Settings_Error();
  Match_Shubnikov_Group(s, orvl::Rational_Unit_Matrix(3), orvl::Rational_Unit_Matrix(3));
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Match_Shubnikov_Group. Group dimension different from 4.");
}

TEST_F(Identification, UnreadableDataBaseSetsTheErrorFlag) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("identify_no_data_base_" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  {
    Kestrane_Folder folder(empty.string());
    SPG_TYPE g = Build("-x,-y,-z,-1");
    const std::string point_group = g.Point_Group;
    testing::internal::CaptureStdout();
    Identify_Group(g);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Standard_Settings_Error());
    EXPECT_NE(Standard_Settings_Error_Text().find("magnetic_data.txt"), std::string::npos)
        << Standard_Settings_Error_Text();
    EXPECT_EQ(out, "");
    EXPECT_EQ(g.Point_Group, point_group);
    EXPECT_EQ(g.Shubnikov_Group_Number, 0);
    // A second call tries the read again.
    Clear_Standard_Settings_Error();
    Identify_Group_Unchecked(g);
    EXPECT_TRUE(Standard_Settings_Error());
    Clear_Standard_Settings_Error();
    Match_Shubnikov_Group(g, orvl::Rational_Unit_Matrix(3), orvl::Rational_Unit_Matrix(3));
    EXPECT_TRUE(Standard_Settings_Error());
    EXPECT_NE(Standard_Settings_Error_Text().find("magnetic_data.txt"), std::string::npos)
        << Standard_Settings_Error_Text();
  }
  std::filesystem::remove_all(empty);
}

TEST_F(Identification, MagneticGroupInAnotherSettingIsIdentified) {
  Kestrane_Folder folder(ORVL_SOURCE_DIR);
  // P2_1'/c' given with the twofold screw axis along c and the origin moved.
  SPG_TYPE g = Build("-x+1/2,-y,z+1/2,-1;-x+1/2,-y+1/2,-z+1/2,-1");
  Identify_Group(g);
  ASSERT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_EQ(g.Point_Group, "2/m");
  ASSERT_GE(g.Shubnikov_Group_Number, 1);
  EXPECT_EQ(orvl::Trim_Text(orvl::BNS_Number_Text[static_cast<std::size_t>(g.Shubnikov_Group_Number - 1)]), "14.77");
  EXPECT_EQ(g.Shubnikov_Group_Symbol.size(), orvl::Magnetic_Symbol_Length);
  EXPECT_FALSE(g.To_Standard_Shubnikov_Group.empty());
  // Without the test of the dimension: the same results.
  SPG_TYPE h = Build("-x+1/2,-y,z+1/2,-1;-x+1/2,-y+1/2,-z+1/2,-1");
  Identify_Group_Unchecked(h);
  EXPECT_FALSE(Standard_Settings_Error()) << Standard_Settings_Error_Text();
  EXPECT_EQ(h.Shubnikov_Group_Number, g.Shubnikov_Group_Number);
  EXPECT_EQ(h.To_Standard_Shubnikov_Group, g.To_Standard_Shubnikov_Group);
  // A superspace group goes through the chain on its 3 x 3 blocks and is refused by the
  // matcher.
  SPG_TYPE s = Build("-x1,-x2,-x3,-x4");
  Identify_Group_Unchecked(s);
  EXPECT_EQ(s.Point_Group, "-1");
  EXPECT_EQ(Standard_Settings_Error_Text(), "Error in Match_Shubnikov_Group. Group dimension different from 4.");
}

/// The progress listing of one identification, as written on standard output.
std::string Listing(const std::string& gens, bool magnetic) {
  SPG_TYPE g = Build(gens);
  testing::internal::CaptureStdout();
  if (magnetic) {
    Identify_Group(g, true);
  } else {
    Identify_Crystallographic_Point_Group(g);
    Identify_Laue_Class(g);
    Identify_Space_Group(g, true);
  }
  EXPECT_FALSE(Standard_Settings_Error()) << gens << ": " << Standard_Settings_Error_Text();
  return testing::internal::GetCapturedStdout();
}

// One verbose identification per crystal system and one of a magnetic group, pinned.
TEST_F(Identification, ProgressListingPerCrystalSystem) {
  Kestrane_Folder folder(ORVL_SOURCE_DIR);
  const std::vector<std::pair<std::string, bool>> runs = {
      {"-x+1/4,-y+1/2,-z+3/4", false},                                  // triclinic
      {"x+1/2,-y,z+1/2;-x,-y,-z", false},                               // monoclinic, c unique
      {"-x+1/2,-y,z+1/2;-x,y,-z;x+1/2,y+1/2,z", false},                 // orthorhombic
      {"-y,x+1/2,z+1/4;x,-y,-z;x+1/2,y+1/2,z+1/2", false},              // tetragonal
      {"-y,x-y,z+1/3;x-y,-y,-z", false},                                // trigonal
      {"x-y,x,z+1/2;-x,-y,-z", false},                                  // hexagonal
      {"z,x,y;-y,x,z+1/4;x+1/2,y+1/2,z", false},                        // cubic
      {"-x,y+1/2,-z,-1;-x,-y,-z,1", true},                              // magnetic
  };
  std::string all;
  for (const auto& [gens, magnetic] : runs) all += "### " + gens + "\n" + Listing(gens, magnetic);
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/identify_progress.txt");
  ASSERT_TRUE(in);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(all, expected.str());
}

}  // namespace
}  // namespace ks
