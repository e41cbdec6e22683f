// Tests of the superspace group built from exact generator operators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/superspace_settings/superspace_from_operators.hpp"

namespace ks {
namespace {

// Builds superspace groups from operators already parsed out of symbols and checks them against
// the text constructor and against tabulated centre and magnetic cases. Ops turns symbols into the
// operators that Set_SSG_From_Operators closes into a group. Failures show in two shared error
// states, one of the superspace code and one of the rational groups, so both matter after a call.
// The last test covers the atom record list.
std::vector<SYMM_OPER_TYPE> Ops(const std::vector<std::string>& symbols) {
  std::vector<SYMM_OPER_TYPE> ops;
  for (const std::string& s : symbols) ops.push_back(Symm_Oper_From_Symb(s));
  return ops;
}

TEST(Superspace_From_Operators, AgreesWithTheConstructorOfTheSameGenerators) {
  const std::string gens = "x1+1/2,x2+1/2,x3,x4;-x1,x2,-x3,x4+1/2;-x1+1/2,-x2,-x3,-x4";
  SUPERSPACEGROUP_TYPE ref;
  Group_Constructor_Str(gens, ref);
  ASSERT_FALSE(Rational_Groups_Error());
  SUPERSPACEGROUP_TYPE g;
  // A stale modulation vector, put in to show below that the call empties Q_Vectors even though it
  // counts one vector from the operator size.
  g.Q_Vectors = orvl::Real_Matrix_Type(3, 1, 1.0F);
  orvl::Int_Matrix_Type table;
  Set_SSG_From_Operators(4, Ops({"x1,x2,x3,x4", "x1+1/2,x2+1/2,x3,x4", "-x1,x2,-x3,x4+1/2", "-x1+1/2,-x2,-x3,-x4"}), g,
                         std::nullopt, &table);
  ASSERT_FALSE(Superspace_Groups_Error());
  ASSERT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(g.Multip, ref.Multip);
  EXPECT_EQ(g.Op_Dim, 5);
  EXPECT_EQ(g.Num_Q_Vectors, 1);
  EXPECT_FALSE(g.Standard_Setting);
  EXPECT_TRUE(g.Q_Vectors.Elements.empty());
  EXPECT_EQ(table.Rows, g.Multip);
  // Operators are compared by membership, since the two routes may order them differently.
  for (const SYMM_OPER_TYPE& op : ref.Op)
    EXPECT_TRUE(std::any_of(g.Op.begin(), g.Op.end(), [&](const SYMM_OPER_TYPE& o) { return Equal_Symm_Oper(o, op); }));
  EXPECT_EQ(g.Op_Symb[0], "x1,x2,x3,x4,1");
  EXPECT_EQ(g.Centred, 0);
  EXPECT_EQ(orvl::Trim_Text(g.Centrosymmetry), "Centric with centre NOT at origin");
  // The inversion has the translation 1/2 along x1, so the centre lies at 1/4 and Centred is 0,
  // not 2.
  EXPECT_EQ(g.Centre_coord[0], orvl::Rational_From_Int8_Pair(1, 4));
  EXPECT_EQ(g.Num_Lat, 1);
  EXPECT_EQ(g.Lattice_Symbol[0], 'X');
  EXPECT_EQ(g.MagType, 3);  // no anti-translation and the type was not 1
}

TEST(Superspace_From_Operators, CentresAndAntiTranslationsWithTimeInversion) {
  struct Case {
    std::vector<std::string> gens;
    std::int32_t centred;
    std::string text;
    std::int32_t n_anti;
    std::int32_t magtype;
  };
  // Centred is 2 for a centre at the origin, 0 for one elsewhere and 1 for none. An operator that
  // only inverts time, with or without a translation, counts as an anti-translation and gives type
  // 4.
  const std::vector<Case> cases = {
      {{"-x,-y,-z,1"}, 2, "Centric with centre at origin", 0, 3},
      {{"-x,-y,-z,-1"}, 2, "Centre of symmetry at origin associated with time inversion", 0, 3},
      {{"-x+1/2,-y,-z,-1"}, 0, "Centre of symmetry NOT at origin associated with time inversion", 0, 3},
      {{"x,y,z,-1"}, 1, "Acentric", 1, 4},  // the pure time inversion: a zero anti-translation
      {{"x+1/2,y,z,-1", "-x,y,-z,1"}, 1, "Acentric", 1, 4},
  };
  for (const Case& c : cases) {
    SUPERSPACEGROUP_TYPE g;
    Set_SSG_From_Operators(static_cast<std::int32_t>(c.gens.size()), Ops(c.gens), g, "xyz");
    ASSERT_FALSE(Rational_Groups_Error()) << c.gens[0];
    EXPECT_EQ(g.Centred, c.centred) << c.gens[0];
    EXPECT_EQ(orvl::Trim_Text(g.Centrosymmetry), c.text) << c.gens[0];
    EXPECT_EQ(g.Num_aLat, c.n_anti) << c.gens[0];
    EXPECT_EQ(g.MagType, c.magtype) << c.gens[0];
    EXPECT_EQ(g.Num_Q_Vectors, 0);
    EXPECT_EQ(g.Op_Symb[0], "x,y,z,1");
  }
  // A type of 1 set beforehand is kept, while the same generator in a fresh record ended as type 3
  // above.
  SUPERSPACEGROUP_TYPE kept;
  kept.MagType = 1;
  Set_SSG_From_Operators(1, Ops({"-x,-y,-z,1"}), kept);
  EXPECT_EQ(kept.MagType, 1);
}

TEST(Superspace_From_Operators, FailuresLeaveTheRecordReset) {
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_Operators(0, {}, g);
  EXPECT_TRUE(Superspace_Groups_Error());
  // The two symbols give matrices of different size, 4 x 4 and 5 x 5, which cannot belong to one
  // group.
  Set_SSG_From_Operators(2, Ops({"-x,-y,-z", "x1,x2,x3,x4"}), g);
  EXPECT_TRUE(Superspace_Groups_Error());
  EXPECT_TRUE(g.Op.empty());
  // The error state outlives the record, so it is cleared for the tests that follow.
  Clear_Superspace_Groups_Error();
}

TEST(Superspace_From_Operators, AtomRecordsStartBlankWithTheirKinds) {
  orvl::Atom_Site_List_Type list;
  Allocate_Atom_Record_List(3, list);
  EXPECT_EQ(list.Atom_Count, 3);
  ASSERT_EQ(list.Atoms.size(), 3U);
  EXPECT_EQ(list.Atoms[2].Label, std::string(20, ' '));
  EXPECT_EQ(list.Atoms[2].Aniso_Kind, "beta");
  EXPECT_EQ(list.Atoms[2].Thermal_Kind, "isotr");
  EXPECT_EQ(list.Atoms[2].Occ, 0.0F);
  // A negative count is stored as given, but the list itself is emptied.
  Allocate_Atom_Record_List(-1, list);
  EXPECT_EQ(list.Atom_Count, -1);
  EXPECT_TRUE(list.Atoms.empty());
}

}  // namespace
}  // namespace ks
