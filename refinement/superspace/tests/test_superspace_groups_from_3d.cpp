// Superspace groups of dimension 4 from ordinary and magnetic space groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

// Converts ordinary and magnetic space groups of three dimensions into the superspace group type
// and checks that translations come out as exact fractions. Source records are either set up by
// the library or filled by hand to reach special cases, then passed to Set_SSG_From_SpaceGroup or
// Set_SSG_From_Magnetic_Group. The helpers compare fractions and rebuild each operator from its
// symbol, so the matrices and the texts of a group must agree. Several tests reuse one target
// group, so a conversion must also replace what an earlier one left there.
RATIONAL Q(std::int64_t n, std::int64_t d) { return orvl::Rational_Reduce(orvl::Rational_From_Int8_Pair(n, d)); }

void Expect_Rational(const RATIONAL& r, std::int64_t n, std::int64_t d) {
  EXPECT_TRUE(orvl::Rational_Equal(r, Q(n, d))) << orvl::Rational_To_Text(r) << " != " << n << "/" << d;
}

/// Every operator is the exact operator of its symbol, of dimension 4.
void Expect_Operators_From_Symbols(const SUPERSPACEGROUP_TYPE& g) {
  // The two lists are walked with one index, so their sizes are settled first. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(g.Op.size(), static_cast<std::size_t>(g.Multip));
  ASSERT_EQ(g.Op_Symb.size(), static_cast<std::size_t>(g.Multip));
  for (std::size_t i = 0; i < g.Op.size(); ++i) {
    ASSERT_EQ(g.Op[i].Matrix.Rows, 4) << g.Op_Symb[i];
    EXPECT_TRUE(Equal_Symm_Oper(g.Op[i], Symm_Oper_From_Symb(g.Op_Symb[i]))) << g.Op_Symb[i];
  }
}

TEST(Superspace_From_3D, APrimitiveCentricGroupKeepsItsOperatorsExactly) {
  orvl::Space_Group_Type spg;
  orvl::Set_SpaceGroup("P 21/c", spg);
  ASSERT_EQ(spg.Multiplicity, 4);
  SUPERSPACEGROUP_TYPE g;
  g.Num_Q_Vectors = 3;  // left over from an earlier use: reset on entry
  g.Q_Vectors = orvl::Real_Matrix_Type(3, 3, 1.0F);
  Set_SSG_From_SpaceGroup(spg, g);
  EXPECT_EQ(g.Space_Group_Number, 14);
  EXPECT_EQ(g.Op_Dim, 4);
  // Multip counts all operators of the group, whereas NumOps is the reduced count taken over from
  // the source.
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.NumOps, spg.Num_Ops);
  // Code 2 stands for this centric group; the tests below expect 0 for a centre away from the
  // origin and 1 for an acentric group.
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Num_Lat, 0);
  EXPECT_EQ(g.Centring_Translations.Columns, 0);
  EXPECT_EQ(g.Num_aLat, 0);
  // An ordinary space group is given type 2 even though its symbols carry no time inversion.
  EXPECT_EQ(g.MagType, 2);
  EXPECT_FALSE(g.Standard_Setting);
  EXPECT_EQ(g.Num_Q_Vectors, 0);
  EXPECT_EQ(g.Q_Vectors.Columns, 0);
  EXPECT_EQ(g.Parent_Group_Number, 0);
  EXPECT_EQ(g.Bravais_Class_Number, 0);
  EXPECT_EQ(g.Lattice_Symbol[0], 'P');
  // Text fields have fixed widths filled with blanks, so the source text must be padded before
  // comparing.
  EXPECT_EQ(g.Point_Group, orvl::Pad_Text(spg.Point_Group, 5));
  EXPECT_EQ(g.Laue_Class, orvl::Pad_Text(spg.Laue_Class, 5));
  EXPECT_EQ(g.SSG_Symbol, orvl::Pad_Text(spg.HM_Symbol, SSG_Symbol_Length));
  EXPECT_EQ(g.Bravais_Class_Symbol, orvl::Pad_Text(spg.Bravais_Text, Bravais_Class_Symbol_Length));
  EXPECT_EQ(g.Centrosymmetry, orvl::Pad_Text(spg.Centrosymmetry, Centrosymmetry_Length));
  for (const std::string* s : {&g.SSG_Number_Label, &g.Parent_Group_Symbol, &g.Transf_From_Parent, &g.Transf_To_Standard})
    EXPECT_EQ(orvl::Trim_Text(*s), "");
  // Fields without a source are blank but keep their full width; an empty string would pass the
  // trimmed check above and fail here.
  EXPECT_EQ(g.SSG_Number_Label.size(), SSG_Number_Label_Length);
  EXPECT_EQ(g.Transf_To_Standard.size(), SSG_Transformation_Length);
  Expect_Operators_From_Symbols(g);
  // The screw axis keeps its exact half translation.
  bool half = false;
  // Column 3 holds the translations, so this looks for a shift of 1/2 along y.
  for (const SYMM_OPER_TYPE& op : g.Op) half = half || orvl::Rational_Equal(op.Matrix(1, 3), Q(1, 2));
  EXPECT_TRUE(half);
}

// Thirds of the rhombohedral centring and eighths of a centre off the origin become exact
// fractions, not the rounded single-precision values of the source.
TEST(Superspace_From_3D, CentringsAndCentreBecomeTheNearestFractions) {
  orvl::Space_Group_Type spg;
  orvl::Set_SpaceGroup("R -3 m", spg);
  ASSERT_EQ(spg.Num_Lattice, 3);
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_SpaceGroup(spg, g);
  EXPECT_EQ(g.Lattice_Symbol[0], 'R');
  // The source counts the zero vector among its 3 lattice vectors, while the superspace group
  // lists only the 2 nonzero ones.
  ASSERT_EQ(g.Num_Lat, 2);
  ASSERT_EQ(g.Centring_Translations.Rows, 3);
  ASSERT_EQ(g.Centring_Translations.Columns, 2);
  for (std::int32_t l = 0; l < 2; ++l)
    for (std::int32_t i = 0; i < 3; ++i) {
      // The l + 1 steps over the zero vector that comes first in the source.
      const float v = spg.Centring_Vectors[static_cast<std::size_t>(l + 1)][static_cast<std::size_t>(i)];
      // Adding 0.5 before the cut to an integer rounds to the nearest third: 0.6666667 gives about
      // 2.5 and so 2. This works because the components are not negative.
      const std::int64_t n = static_cast<std::int64_t>(v * 3.0F + 0.5F);
      Expect_Rational(g.Centring_Translations(i, l), n, 3);
    }
  // The 12 operators of -3m times the 3 lattice points.
  EXPECT_EQ(g.Multip, 36);
  Expect_Operators_From_Symbols(g);

  // Filled by hand to place the centre at 1/8 1/8 3/8 with a single operator; g still holds the
  // rhombohedral group and must be overwritten.
  orvl::Space_Group_Type off;
  off.Multiplicity = 1;
  off.Op_Texts = {"x,y,z"};
  off.Centric_Code = 0;
  off.Centre_Coord = {0.125F, 0.125F, 0.375F};
  off.Lattice_Letter = "P";
  off.Num_Lattice = 1;
  Set_SSG_From_SpaceGroup(off, g);
  ASSERT_EQ(g.Centre_coord.size(), 3U);
  Expect_Rational(g.Centre_coord[0], 1, 8);
  Expect_Rational(g.Centre_coord[2], 3, 8);
  EXPECT_EQ(g.Centred, 0);
}

TEST(Superspace_From_3D, AGroupWithoutOperatorsGivesEmptyLists) {
  orvl::Space_Group_Type spg;  // Multiplicity 0, no lattice
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_SpaceGroup(spg, g);
  EXPECT_EQ(g.Multip, 0);
  EXPECT_TRUE(g.Op.empty());
  EXPECT_TRUE(g.Op_Symb.empty());
  EXPECT_EQ(g.Num_Lat, 0);
  EXPECT_EQ(g.Op_Dim, 4);

  orvl::Magnetic_Space_Group_Type mg;
  // A negative count has to be treated as no operators, not turned into a huge list size.
  mg.Multiplicity = -2;
  Set_SSG_From_Magnetic_Group(mg, g);
  EXPECT_TRUE(g.Op.empty());
  EXPECT_TRUE(g.Op_Symb.empty());
  // A count larger than the operator list does not read past it.
  orvl::Space_Group_Type short_list;
  short_list.Multiplicity = 3;
  short_list.Op_Texts = {"x,y,z"};
  Set_SSG_From_SpaceGroup(short_list, g);
  // The lists follow the stated count of 3, and entries without a source text get an empty symbol.
  ASSERT_EQ(g.Op.size(), 3U);
  EXPECT_EQ(g.Op_Symb[0], "x,y,z");
  EXPECT_EQ(g.Op_Symb[2], "");
}

TEST(Superspace_From_3D, MagneticGroupOfTheDataBaseCarriesItsTimeInversion) {
  const Kestrane_Scope kestrane(ORVL_SOURCE_DIR);
  orvl::Magnetic_Space_Group_Type mg;
  const std::vector<std::string> lines = {"P2'2'2   number:   <--Magnetic Space Group",
                                          "Transform to standard:  a,b,c;0,0,0    <--",
                                          "Parent Space Group:       IT_number:   <--",
                                          "Transform from Parent:  a,b,c;0,0,0    <--"};
  orvl::Set_Magnetic_Group_From_Source(lines, 1, 4, mg, "database");
  ASSERT_FALSE(orvl::Magnetic_Symmetry_Error()) << orvl::Magnetic_Symmetry_Error_Text();
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_Magnetic_Group(mg, g);
  EXPECT_EQ(g.Space_Group_Number, mg.Shubnikov_Number);
  EXPECT_EQ(g.SSG_Symbol, orvl::Pad_Text(mg.BNS_Symbol, SSG_Symbol_Length));
  EXPECT_EQ(g.Point_Group, orvl::Pad_Text(mg.Mag_Point_Group, 34));
  // The Laue class is a single blank here, not padded like the neighbouring fields.
  EXPECT_EQ(g.Laue_Class, " ");
  EXPECT_EQ(g.Lattice_Symbol[0], 'P');
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Op_Dim, 4);
  EXPECT_EQ(g.MagType, 3);  // time-inverted operators, not a grey group
  EXPECT_EQ(g.Centred, 1);  // acentric, whatever code the magnetic record uses
  EXPECT_FALSE(g.Standard_Setting);
  Expect_Operators_From_Symbols(g);
  int inverted = 0;
  for (std::size_t i = 0; i < g.Op.size(); ++i) {
    // A negative phase marks a time-inverted operator. The symbol then ends in ",-1", and the
    // others get an explicit ",1", unlike the plain "x,y,z" of an ordinary group.
    const bool minus = mg.MSym_Ops[i].Phase < 0.0F;
    const std::string tail = minus ? ",-1" : ",1";
    EXPECT_EQ(g.Op_Symb[i], orvl::Trim_Text(mg.Sym_Op_Texts[i]) + tail);
    EXPECT_EQ(g.Op[i].Time_Inv, minus ? -1 : 1) << g.Op_Symb[i];
    inverted += minus ? 1 : 0;
  }
  EXPECT_EQ(inverted, 2);  // 2'x and 2'y
}

// The anti-translation list of the magnetic record holds only the anti-translations: every
// one of them is taken, none is skipped.
TEST(Superspace_From_3D, MagneticCentringsAndAntiTranslationsAreAllTaken) {
  orvl::Magnetic_Space_Group_Type mg;
  mg.Shubnikov_Number = 7;
  mg.BNS_Symbol = "C_a2";
  mg.Lattice_Type = "C_a";
  mg.Lattice_Symbol = "mC";
  mg.Centrosymmetry_Text = "Acentric";
  mg.Centred = 1;
  mg.N_Reduced_Ops = 2;
  mg.Multiplicity = 2;
  mg.N_Lattice_Vectors = 2;
  // The zero vector is listed first and counted, so the two entries must give one centring
  // translation.
  mg.Lattice_Vectors = {{0.0F, 0.0F, 0.0F}, {0.5F, 0.5F, 0.0F}};
  mg.N_Anti_Lattice_Vectors = 2;
  mg.Anti_Lattice_Vectors = {{0.5F, 0.0F, 0.0F}, {0.0F, 0.5F, 0.0F}};
  mg.Sym_Op_Texts = {"x,y,z", "-x,y,-z"};
  mg.MSym_Ops.resize(2);
  mg.MSym_Ops[0].Phase = 1.0F;
  mg.MSym_Ops[1].Phase = -1.0F;
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_Magnetic_Group(mg, g);
  EXPECT_EQ(g.Lattice_Symbol[0], 'C');
  // The lattice letter is C although this symbol starts with m: "mC" goes whole into the Bravais
  // class text.
  EXPECT_EQ(g.Bravais_Class_Symbol, orvl::Pad_Text("mC", Bravais_Class_Symbol_Length));
  ASSERT_EQ(g.Num_Lat, 1);
  Expect_Rational(g.Centring_Translations(0, 0), 1, 2);
  Expect_Rational(g.Centring_Translations(1, 0), 1, 2);
  ASSERT_EQ(g.Num_aLat, 2);
  ASSERT_EQ(g.Anti_Translations.Columns, 2);
  // Each column is one anti-translation. If the first were skipped like the zero lattice vector,
  // column 0 would hold 0 1/2 0 and this check would fail.
  Expect_Rational(g.Anti_Translations(0, 0), 1, 2);
  Expect_Rational(g.Anti_Translations(1, 0), 0, 1);
  Expect_Rational(g.Anti_Translations(1, 1), 1, 2);
  EXPECT_EQ(g.Op_Symb[0], "x,y,z,1");
  EXPECT_EQ(g.Op_Symb[1], "-x,y,-z,-1");
  EXPECT_EQ(g.Op[1].Time_Inv, -1);
  // Type 4 goes with the anti-translations; a time-inverted operator alone would not tell it from
  // the type 3 group above.
  EXPECT_EQ(g.MagType, 4);
  EXPECT_EQ(g.Centrosymmetry, orvl::Pad_Text("Acentric", Centrosymmetry_Length));
}

}  // namespace
}  // namespace ks
