// Tests of the magnetic-symmetry module: the records and the error state, groups from
// the data base (every one of its groups), setting changes, the control-file block,
// orbits and moment constraints, conversions, Shubnikov groups, the completion of a
// group from its operators and the reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/tests/magnetic_test_support.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

using namespace orvl;

namespace {

using namespace orvl::magnetic_test;

// ---------------------------------------------------------------------------
// Records and error state
// ---------------------------------------------------------------------------
TEST(MagneticSymmetry, DeclaredDefaults) {
  // A default record starts with its own magnetic cell and the u,v,w notation.
  // Init_Magnetic_Space_Group sets both flags the other way round, so a freshly declared record
  // and an initialised one are different starting states.
  Magnetic_Space_Group_Type g;
  EXPECT_TRUE(g.Mag_Cell);
  EXPECT_FALSE(g.Mcif_Notation);
  EXPECT_EQ(g.Shubnikov_Number, 0);
  EXPECT_EQ(g.Group_Kind, 0);
  EXPECT_EQ(g.N_Lattice_Vectors, 0);
  EXPECT_TRUE(g.Sym_Ops.empty() && g.MSym_Ops.empty() && g.Lattice_Vectors.empty());
  // The default magnetic operator has a zero matrix, not the identity. Used before its Rot is
  // filled, it would turn a moment into the zero vector.
  MSym_Op_Type op;
  EXPECT_EQ(op.Phase, 0.0f);
  EXPECT_EQ(op.Rot, Int_Matrix_3x3{});
}

TEST(MagneticSymmetry, InitResetsOnlyItsFields) {
  Magnetic_Space_Group_Type g;
  // The fields get values that differ from both the declared defaults and the initialised state,
  // so that a field which is reset and one which is left alone can be told apart after the call.
  g.Shubnikov_Number = 12;
  g.BNS_Number = "2.4";
  g.BNS_Symbol = "P-1'";
  g.Group_Kind = 3;
  g.Multiplicity = 2;
  g.N_Kvec = 1;
  g.Standard_Setting = true;
  g.Trn_To_Standard = "a,b,c;0,0,0";
  g.Mag_Point_Group = "-1'";
  g.Crystal_System = "Triclinic";
  g.Lattice_Type = "P";
  g.Centred = 1;
  g.N_Reduced_Ops = 2;
  g.N_Generators = 1;
  g.N_Irreps = 1;
  g.Sym_Ops.resize(2);
  g.MSym_Ops.resize(2);
  g.Kvec.resize(1);
  Init_Magnetic_Space_Group(g);
  EXPECT_EQ(g.Shubnikov_Number, 0);
  EXPECT_TRUE(g.BNS_Number.empty() && g.BNS_Symbol.empty() && g.Trn_To_Standard.empty());
  EXPECT_EQ(g.Group_Kind, 0);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_EQ(g.N_Kvec, 0);
  EXPECT_FALSE(g.Standard_Setting);
  // Initialisation does not restore the declared defaults here: it clears Mag_Cell, which is
  // declared true, and sets Mcif_Notation, which is declared false. Code that reads a magnetic
  // cell or u,v,w texts has to set these flags again after it.
  EXPECT_FALSE(g.Mag_Cell);
  EXPECT_TRUE(g.Mcif_Notation);
  // From here on come the fields that initialisation leaves alone. The multiplicity is now 0 while
  // Sym_Ops still holds two entries, so after initialisation the length of a list says nothing
  // about the number of operators in the group.
  EXPECT_EQ(g.Mag_Point_Group, "-1'");
  EXPECT_EQ(g.Crystal_System, "Triclinic");
  EXPECT_EQ(g.Lattice_Type, "P");
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.N_Reduced_Ops, 2);
  EXPECT_EQ(g.N_Generators, 1);
  EXPECT_EQ(g.N_Irreps, 1);
  EXPECT_EQ(g.Sym_Ops.size(), 2u);
  EXPECT_EQ(g.MSym_Ops.size(), 2u);
  EXPECT_EQ(g.Kvec.size(), 1u);
}

TEST(MagneticSymmetry, ErrorState) {
  // The error text holds at most 150 characters, so 200 are cut to 150. A shorter message comes
  // back at its own length, which the exact comparisons in the later tests rely on.
  Set_Magnetic_Symmetry_Error(std::string(200, 'x'));
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), std::string(150, 'x'));
  Clear_Magnetic_Symmetry_Error();
  EXPECT_FALSE(Magnetic_Symmetry_Error());
  // A cleared text is 150 blanks and not an empty string. Whether there is an error is told by the
  // flag, or by the trimmed length of the text, but not by empty().
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), std::string(150, ' '));
}

TEST(MagneticSymmetry, StructureRecordInitialisation) {
  MagSymm_k_Type s;
  s.Model_Name = "x";
  s.Lattice_Symbol = "C";
  s.N_Kvec = 3;
  // Values are put at high indices, here the third propagation vector and below
  // Basis_Functions[3][47][11][2], so a reset that covers just the start of these arrays fails the
  // test.
  s.Kvec[2] = {0.5f, 0, 0};
  s.N_Lattice_Vectors = 2;
  s.Centrosymmetry = 2;
  s.Basis_Functions[3][47][11][2] = {1.0f, 2.0f};
  s.Basis_Is_Imag[1][3] = 1;
  s.Sym_Op_Texts = {"x,y,z", "-x,y,-z"};
  s.MSym_Ops.assign(2, std::vector<MSym_Op_Type>(1));
  INIT_MAGSYMM_K_TYPE(s);
  EXPECT_EQ(s.Model_Name, "Unnamed Model");
  EXPECT_EQ(s.Moment_Frame, "Crystal_Frame");
  EXPECT_EQ(s.Lattice_Symbol, "P");
  // The lattice count goes to 1 and not to 0 because it includes the zero translation. The
  // propagation vectors and operators have no such implicit member, and their counts go to 0.
  EXPECT_EQ(s.N_Lattice_Vectors, 1);
  EXPECT_EQ(s.N_Kvec, 0);
  EXPECT_EQ(s.Kvec[2], (Real_Vector_3{0, 0, 0}));
  EXPECT_EQ(s.Centrosymmetry, 1);
  EXPECT_EQ(s.Mag_Centrosymmetry, 1);
  EXPECT_EQ(s.N_Ops, 0);
  EXPECT_EQ(s.Basis_Functions[3][47][11][2], std::complex<float>(0, 0));
  EXPECT_EQ(s.Basis_Is_Imag[1][3], 0);
  // The lists are the caller's: initialisation leaves them as they are.
  EXPECT_EQ(s.Sym_Op_Texts.size(), 2u);
  EXPECT_EQ(s.Sym_Op_Texts[1], "-x,y,-z");
  EXPECT_EQ(s.MSym_Ops.size(), 2u);
}

TEST(MagneticSymmetry, DomainRecordDefaults) {
  Magnetic_Domain_Type d;
  EXPECT_EQ(d.N_Domains, 1);
  EXPECT_EQ(d.Dom_Rot[0], I3);
  // Only the first domain is ready for use: identity matrix, population 1 in the first chirality
  // column. A further domain has a zero matrix and zero populations, so raising N_Domains requires
  // filling its slot as well.
  EXPECT_EQ(d.Dom_Rot[1], Int_Matrix_3x3{});
  EXPECT_EQ(d.Populations[0][0], 1.0f);
  EXPECT_EQ(d.Populations[0][1], 0.0f);
  EXPECT_EQ(d.Populations[1][0], 0.0f);
}

TEST(MagneticSymmetry, XyzToMomentText) {
  EXPECT_EQ(Xyz_To_Moment_Text("x,y,z", false), "u,v,w");
  EXPECT_EQ(Xyz_To_Moment_Text("x,y,z", true), "mx,my,mz");
  EXPECT_EQ(Xyz_To_Moment_Text("-x,-y,z", false), "-u,-v,w");
  // Blanks between the fields and at the end are dropped, and a sign stays in front of the
  // component it belongs to: "-y, x, z  " becomes "-my,mx,mz".
  EXPECT_EQ(Xyz_To_Moment_Text("-y, x, z  ", true), "-my,mx,mz");
  EXPECT_EQ(Xyz_To_Moment_Text("X,y,z", false), "X,v,w");  // only lower case is replaced
}

// ---------------------------------------------------------------------------
// Groups from the data base
// ---------------------------------------------------------------------------
TEST(MagneticDatabase, FirstGroupInItsStandardSetting) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  // The record enters with five leftover operators. P1 has one, so the later size check shows that
  // the builder sizes the list to the group and does not append to what it finds.
  g.Sym_Ops.resize(5);
  // The first argument is a number or a symbol and the second a setting, where empty text means
  // the standard one. After the output record come three optional arguments: the parent text, the
  // choice of mx,my,mz notation, and whether the tables stay loaded after the call.
  Set_Magnetic_Group_From_Database("1", "", g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Shubnikov_Number, 1);
  EXPECT_EQ(g.BNS_Number, "1.1");
  EXPECT_EQ(g.BNS_Symbol, "P1");
  EXPECT_EQ(g.Group_Kind, 1);
  EXPECT_EQ(g.Crystal_System, "Triclinic");
  EXPECT_TRUE(g.Standard_Setting);
  EXPECT_TRUE(g.Mag_Cell);
  EXPECT_FALSE(g.Mcif_Notation);
  EXPECT_EQ(g.Trn_To_Standard, "a,b,c;0,0,0");
  EXPECT_EQ(g.Trn_From_Standard, "a,b,c;0,0,0");
  EXPECT_EQ(g.Parent_Number, 1);
  EXPECT_EQ(g.Parent_Symbol, "P1");
  EXPECT_EQ(g.Mag_Point_Group, "1");
  EXPECT_EQ(g.Lattice_Type, "P");
  // The zero translation is counted, so a primitive lattice has 1 lattice vector and a centred one
  // such as group 1651 has 2. The multiplicity is the operator count times this number.
  EXPECT_EQ(g.N_Lattice_Vectors, 1);
  ASSERT_EQ(g.Multiplicity, 1);
  EXPECT_EQ(g.Sym_Ops.size(), 1u);
  EXPECT_EQ(g.Sym_Op_Texts[0], "x,y,z");
  EXPECT_EQ(g.MSym_Op_Texts[0], "u,v,w");
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.Centrosymmetry_Text, "Non-Centrosymmetric");
  EXPECT_EQ(g.N_Reduced_Ops, 1);
  // The data base is released after the call.
  EXPECT_FALSE(Magnetic_Data_Allocated);
}

TEST(MagneticDatabase, SymbolsAndNumbersNameTheSameGroup) {
  Use_Database();
  Magnetic_Space_Group_Type by_number, by_bns, by_og;
  // The last argument keeps the data base loaded for the next lookup. The third call leaves it
  // out, which is why the tables are released again when the test ends.
  Set_Magnetic_Group_From_Database("7", "", by_number, std::nullopt, true, true);
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  Set_Magnetic_Group_From_Database(Trim_Text(by_number.BNS_Symbol), "", by_bns, std::nullopt, true, true);
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  Set_Magnetic_Group_From_Database(Trim_Text(by_number.OG_Symbol), "", by_og, std::nullopt, true);
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  // The two symbols of group 7 differ, so the third lookup can succeed only if OG symbols are
  // searched too and not just BNS ones.
  EXPECT_NE(by_number.BNS_Symbol, by_number.OG_Symbol);
  EXPECT_EQ(by_bns.Shubnikov_Number, 7);
  EXPECT_EQ(by_og.Shubnikov_Number, 7);
  EXPECT_EQ(by_og.Sym_Ops, by_number.Sym_Ops);
  EXPECT_TRUE(by_og.Mcif_Notation);
  EXPECT_EQ(by_og.MSym_Op_Texts[0], "mx,my,mz");
  EXPECT_FALSE(Magnetic_Data_Allocated);
}

TEST(MagneticDatabase, IllegalIdentifiers) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  // Text that reads as a number is checked against the range 1 to 1651, and 0 and 1652 lie just
  // outside its two ends. Other text is looked up as a symbol. The number is written five
  // characters wide, which gives four blanks before 0 and one before 1652.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", " => The number of the Shubnikov group:    0 is illegal!"},
      {"1652", " => The number of the Shubnikov group: 1652 is illegal!"},
      {"Xyz'", " => The BNS symbol: Xyz' is illegal! "},
      {"P_2q-1", " => The BNS symbol: P_2q-1 is illegal! "},
  };
  for (const auto& [id, message] : cases) {
    // The record is filled with stale values before each call. A refused identifier must leave an
    // empty group behind, so that a caller cannot go on with operators of an earlier one.
    g.Multiplicity = 3;
    g.Sym_Ops.resize(3);
    Set_Magnetic_Group_From_Database(id, "", g);
    EXPECT_TRUE(Magnetic_Symmetry_Error()) << id;
    EXPECT_EQ(Magnetic_Symmetry_Error_Text(), message);
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_TRUE(g.Sym_Ops.empty());
  }
}

TEST(MagneticDatabase, MissingDataBaseIsReported) {
  // The environment belongs to the whole process, so the bad folder would stay in force for tests
  // that run later. The call of Use_Database at the end puts the usual one back.
  setenv("KESTRANE", "/nonexistent/folder", 1);
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Database("1", "", g);
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  EXPECT_GT(Len_Trim(Magnetic_Symmetry_Error_Text()), 0u);
  EXPECT_LE(Magnetic_Symmetry_Error_Text().size(), 150u);
  EXPECT_FALSE(Magnetic_Data_Allocated);
  Use_Database();
}

TEST(MagneticDatabase, GreyGroupHoldsEveryOperatorTwice) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Database("P-11'", "", g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Group_Kind, 2);
  EXPECT_EQ(g.Parent_Symbol, "P-1");
  EXPECT_EQ(g.Parent_Number, 2);
  EXPECT_EQ(g.Mag_Point_Group, "-11'");
  // The 1' of a grey group is not counted as an anti-translation by this builder.
  // Complete_Magnetic_Group_From_Operators does count it and calls the same group kind 4, so the
  // kinds of the two builders cannot be compared directly.
  EXPECT_EQ(g.N_Anti_Lattice_Vectors, 0);
  EXPECT_TRUE(g.Anti_Lattice_Vectors.empty());
  ASSERT_EQ(g.Multiplicity, 4);
  // The unprimed operators come first and the same rotations follow with time reversal. For P-11'
  // that is 1, -1, 1', -1', and the third entry is therefore the identity rotation with the moment
  // matrix -I, written -u,-v,-w.
  EXPECT_EQ(g.MSym_Ops[0].Phase, 1.0f);
  EXPECT_EQ(g.MSym_Ops[1].Phase, 1.0f);
  EXPECT_EQ(g.MSym_Ops[2].Phase, -1.0f);
  EXPECT_EQ(g.MSym_Ops[3].Phase, -1.0f);
  EXPECT_EQ(g.Sym_Ops[2].Rotation, I3);
  EXPECT_EQ(g.MSym_Op_Texts[2], "-u,-v,-w");
  EXPECT_EQ(g.Centred, 2);
  // With a centre at the origin one operator of each inversion pair is enough. The 4 operators on
  // 1 lattice vector reduce to 4 / 1 / 2 = 2.
  EXPECT_EQ(g.N_Reduced_Ops, 2);
  Expect_Magnetic_Group(g, "P-11'");
}

TEST(MagneticDatabase, AntiTranslationGroup) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Database("7", "", g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.BNS_Symbol, "P_S-1");
  EXPECT_EQ(g.Group_Kind, 4);
  EXPECT_EQ(g.Lattice_Type, "P_S");
  EXPECT_EQ(g.Lattice_Symbol, "P_S");
  // The anti-translation is 1' combined with (0,0,1/2). The point group drops the translation and
  // keeps a plain 1', which makes it -11', the same as for the grey group P-11' although the kinds
  // differ.
  EXPECT_EQ(g.Mag_Point_Group, "-11'");
  EXPECT_EQ(g.Parent_Symbol, "P-1");
  EXPECT_EQ(g.Parent_Number, 2);
  ASSERT_EQ(g.N_Anti_Lattice_Vectors, 1);
  EXPECT_EQ(g.Anti_Lattice_Vectors[0], (Real_Vector_3{0, 0, 0.5f}));
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Centrosymmetry_Text, "Centrosymmetric, -1@the origin ");
  EXPECT_EQ(g.N_Reduced_Ops, 2);
}

TEST(MagneticDatabase, CentredGroupRepeatsItsOperators) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Database("1651", "", g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.BNS_Symbol, "Ia'-3'd'");
  EXPECT_EQ(g.Mag_Point_Group, "m'-3'm'");
  EXPECT_EQ(g.Crystal_System, "Cubic");
  ASSERT_EQ(g.N_Lattice_Vectors, 2);
  // The operators are stored in one block per lattice vector, and the first block belongs to the
  // zero translation. 96 operators on 2 vectors give blocks of 48, and operator B + j is operator
  // j moved by the centring.
  const int32_t B = g.Multiplicity / 2;
  EXPECT_EQ(B, 48);
  for (int32_t j = 0; j < B; ++j) {
    EXPECT_EQ(g.Sym_Ops[B + j].Rotation, g.Sym_Ops[j].Rotation);
    EXPECT_EQ(g.MSym_Ops[B + j], g.MSym_Ops[j]);
    EXPECT_EQ(g.MSym_Op_Texts[B + j], g.MSym_Op_Texts[j]);
    for (int c = 0; c < 3; ++c) {
      // The expected translation is brought back into the range from 0 up to 1 in the same way as
      // the stored one: 3/4 + 1/2 = 5/4 becomes 1/4. The centring of this body-centred group adds
      // 1/2 to each of the three components.
      float t = g.Sym_Ops[j].Translation[c] + 0.5f;
      t -= std::floor(t);
      EXPECT_NEAR(g.Sym_Ops[B + j].Translation[c], t, 1e-6f);
    }
  }
  // The inversion is primed: no centre.
  EXPECT_EQ(g.Centred, 1);
  // Without a centre the reduced count is divided by the lattice vectors alone: 96 / 2 = 48.
  EXPECT_EQ(g.N_Reduced_Ops, 48);
}

TEST(MagneticDatabase, ParentGivenByTheCaller) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  // The parent text has up to three fields separated by blanks: symbol, number and transformation.
  // Extra blanks around them do not matter.
  Set_Magnetic_Group_From_Database("1", "", g, std::string_view("  Pnma   62    a,b,2c;0,0,0"));
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  EXPECT_EQ(g.Parent_Symbol, "Pnma");
  EXPECT_EQ(g.Parent_Number, 62);
  EXPECT_EQ(g.Trn_From_Parent, "a,b,2c;0,0,0");
  // With the number left out, the second field is taken as the transformation. The parent number
  // then becomes 0 and does not keep the 62 of the call before, although the same record is used.
  Set_Magnetic_Group_From_Database("1", "", g, std::string_view("Pnma a,b,2c;0,0,0"));
  EXPECT_EQ(g.Parent_Number, 0);
  EXPECT_EQ(g.Trn_From_Parent, "a,b,2c;0,0,0");
}

TEST(MagneticDatabase, KeptDataBaseServesFurtherCalls) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Database("5", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  EXPECT_TRUE(Magnetic_Data_Allocated);
  // This call does not ask to keep the tables, so it releases them even though an earlier call
  // loaded them. Keeping must be asked for in each call of a series, or Free_Magnetic_Database
  // called at its end.
  Set_Magnetic_Group_From_Database("6", "", g);
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  EXPECT_EQ(g.Shubnikov_Number, 6);
  EXPECT_FALSE(Magnetic_Data_Allocated);
}

TEST(MagneticDatabase, SettingChangeGoesThroughTheSettingRoutine) {
  Use_Database();
  Magnetic_Space_Group_Type standard, same, shifted;
  Set_Magnetic_Group_From_Database("101", "", standard);
  ASSERT_EQ(standard.BNS_Symbol, "P2'2'2");
  // Blanks around the setting are ignored, and the identity setting is recognised as the standard
  // one. This differs from calling Set_Magnetic_Space_Group with the same text, which clears
  // Standard_Setting even for the identity.
  Set_Magnetic_Group_From_Database("P2'2'2", " a,b,c;0,0,0 ", same);
  EXPECT_TRUE(same.Standard_Setting);
  EXPECT_EQ(same.Sym_Ops, standard.Sym_Ops);
  Set_Magnetic_Group_From_Database("P2'2'2", "a,b,c;1/4,0,0", shifted);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_FALSE(shifted.Standard_Setting);
  // The text given leads from the standard setting to the new one, and the record stores the way
  // back. An origin shift of 1/4 is therefore kept as -1/4, followed by the determinant of that
  // inverse transformation.
  EXPECT_EQ(shifted.Trn_To_Standard, "a,b,c;-1/4,0,0 -> det:   1.0000");
  EXPECT_EQ(shifted.Multiplicity, standard.Multiplicity);
  EXPECT_EQ(shifted.Shubnikov_Number, standard.Shubnikov_Number);
}

/// Every group of the data base builds with the operator count and time-reversal parts
/// of its entry, forms a group, and survives setting changes.
TEST(MagneticDatabase, EveryGroupBuildsFromItsEntry) {
  Use_Database();
  Magnetic_Space_Group_Type g, changed;
  int32_t failures = 0;
  for (int32_t n = 1; n <= Magnetic_Group_Count && failures < 5; ++n) {
    // The tables stay loaded over the whole loop. That saves loading them for each group, and the
    // checks below read the entry tables directly, which needs them to be still allocated after
    // the call.
    Set_Magnetic_Group_From_Database(std::to_string(n), "", g, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(Magnetic_Symmetry_Error()) << n << ": " << Magnetic_Symmetry_Error_Text();
    // Group numbers start at 1 and table entries at 0; Slot converts the one into the other.
    const std::size_t e = Slot(n);
    // The lattice count of an entry is two higher than the number of lattice vectors of the built
    // group. A primitive group such as P1 has 3 in the table and 1 in the record.
    const int32_t nl = BNS_Lattice_Count[e] - 2;
    const std::string what = std::to_string(n) + " " + Trim_Text(g.BNS_Symbol);
    EXPECT_EQ(g.Shubnikov_Number, n);
    EXPECT_EQ(g.Group_Kind, Magnetic_Type[e]) << what;
    EXPECT_EQ(g.N_Lattice_Vectors, nl) << what;
    EXPECT_EQ(g.Multiplicity, Operator_Count[e] * nl) << what;
    int32_t primed_entry = 0, primed = 0, anti = 0;
    // The comparison counts as 1 or 0, so the sum is the number of primed operators in the entry.
    // Centring copies keep their time reversal, and the built group must therefore hold this
    // number once for each lattice vector.
    for (int32_t k = 0; k < Operator_Count[e]; ++k) primed_entry += BNS_Op_Time_Inversion[e][k] < 0;
    for (std::size_t i = 0; i < g.MSym_Ops.size(); ++i) {
      primed += g.MSym_Ops[i].Phase < 0;
      // An anti-translation is an operator with the identity rotation and a negative phase,
      // whatever its translation is. In group 7 it is x,y,z+1/2 with time reversal.
      anti += g.Sym_Ops[i].Rotation == I3 && g.MSym_Ops[i].Phase < 0;
    }
    EXPECT_EQ(primed, primed_entry * nl) << what;
    EXPECT_EQ(g.N_Anti_Lattice_Vectors, g.Group_Kind == 2 ? 0 : anti) << what;
    if (g.Group_Kind == 4) {
      EXPECT_GE(g.N_Anti_Lattice_Vectors, 1) << what;
    }
    if (g.Group_Kind == 1) {
      EXPECT_EQ(primed, 0) << what;
    }
    if (g.Group_Kind == 2) {
      EXPECT_EQ(2 * primed, g.Multiplicity) << what;
    }
    Expect_Magnetic_Group(g, what);
    // An origin shift keeps the group; a doubled cell doubles it.
    Set_Magnetic_Space_Group("a,b,c;1/8,1/4,3/8", g, changed);
    EXPECT_FALSE(Magnetic_Symmetry_Error()) << what << ": " << Magnetic_Symmetry_Error_Text();
    EXPECT_EQ(changed.Multiplicity, g.Multiplicity) << what;
    Expect_Magnetic_Group(changed, what + " shifted");
    // The old c translation becomes (0,0,1/2) in the doubled cell and is a new lattice vector
    // there. Each operator appears once more with it, so the lattice count and the multiplicity
    // grow by the same factor 2.
    Set_Magnetic_Space_Group("a,b,2c;0,0,0", g, changed);
    EXPECT_FALSE(Magnetic_Symmetry_Error()) << what << ": " << Magnetic_Symmetry_Error_Text();
    EXPECT_EQ(changed.Multiplicity, 2 * g.Multiplicity) << what;
    EXPECT_EQ(changed.N_Lattice_Vectors, 2 * g.N_Lattice_Vectors) << what;
    // HasFailure looks at the whole test and not at the current group. Once one group has failed,
    // each group after it is counted as well, so the loop ends four groups after the first failure
    // and the output stays short.
    if (::testing::Test::HasFailure()) ++failures;
  }
  Free_Magnetic_Database();
}

// ---------------------------------------------------------------------------
// Setting changes
// ---------------------------------------------------------------------------
TEST(MagneticSetting, IdentitySettingKeepsTheOperators) {
  const auto ref = Database_Group("P2'2'2");
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("a,b,c;0,0,0", ref, g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Sym_Ops, ref.Sym_Ops);
  EXPECT_EQ(g.MSym_Ops, ref.MSym_Ops);
  EXPECT_EQ(g.Trn_To_Standard, "a,b,c;0,0,0 -> det:   1.0000");
  // Without the fourth argument only Trn_To_Standard is written, and the other direction is
  // emptied even though the reference had one. When the argument is given, whether true or false,
  // both texts are filled.
  EXPECT_TRUE(g.Trn_From_Standard.empty());
  // The flag is cleared after a setting change without comparing the result with the reference, so
  // here it is false although the operators are identical.
  EXPECT_FALSE(g.Standard_Setting);
  EXPECT_EQ(g.BNS_Symbol, ref.BNS_Symbol);
  EXPECT_EQ(g.Mag_Point_Group, ref.Mag_Point_Group);
  EXPECT_EQ(g.Lattice_Type, "P");
  EXPECT_TRUE(g.Trn_From_Parent.empty());
  EXPECT_TRUE(g.Mag_Cell);
}

TEST(MagneticSetting, OriginShiftMovesTheCentre) {
  const auto ref = Database_Group("P-1");
  ASSERT_EQ(ref.Centred, 2);
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("a,b,c;1/4,0,0", ref, g, false);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Multiplicity, 2);
  EXPECT_EQ(g.N_Lattice_Vectors, 1);
  // t' = t - (I - R) p = (1/2, 0, 0) for the inversion
  EXPECT_EQ(g.Sym_Ops[1].Translation, (Real_Vector_3{0.5f, 0, 0}));
  // Centred is a code and not a count: 1 means no centre, 2 a centre at the origin and 0 a centre
  // elsewhere. Testing it for being nonzero would miss the last case.
  EXPECT_EQ(g.Centred, 0);
  EXPECT_EQ(g.Centrosymmetry_Text, "Centrosymmetric, -1 not @the origin ");
  // The translation of the inversion is -2 times 1/4 = -1/2, which is 1/2 after reduction to the
  // cell. The centre lies at half of it, at 1/4.
  EXPECT_EQ(g.Centre_Coord, (Real_Vector_3{0.25f, 0, 0}));
  // A centre away from the origin does not halve the reduced set: both operators stay, while the
  // reference with its centre at the origin needs only one.
  EXPECT_EQ(g.N_Reduced_Ops, 2);
  EXPECT_EQ(g.Trn_From_Standard, "a,b,c;1/4,0,0 -> det:   1.0000");
  EXPECT_EQ(g.Trn_To_Standard, "a,b,c;-1/4,0,0 -> det:   1.0000");
}

TEST(MagneticSetting, DoubledCellAndItsInverse) {
  const auto ref = Database_Group("P2'2'2");
  Magnetic_Space_Group_Type doubled, back;
  Set_Magnetic_Space_Group("2a,b,c;0,0,0", ref, doubled);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  ASSERT_EQ(doubled.N_Lattice_Vectors, 2);
  // The old a axis is half of the new one, so the old unit translation turns into the lattice
  // vector (1/2,0,0) of the doubled cell.
  EXPECT_EQ(doubled.Lattice_Vectors[1], (Real_Vector_3{0.5f, 0, 0}));
  ASSERT_EQ(doubled.Multiplicity, 2 * ref.Multiplicity);
  for (int32_t i = 0; i < ref.Multiplicity; ++i) {
    const auto& a = doubled.Sym_Ops[i];
    const auto& b = doubled.Sym_Ops[ref.Multiplicity + i];
    EXPECT_EQ(a.Rotation, b.Rotation);
    // The second block repeats the first with half a cell added along a. Translations lie between
    // 0 and 1, so fmod is enough to wrap the sum: 1/2 + 1/2 gives 0.
    EXPECT_NEAR(std::fmod(a.Translation[0] + 0.5f, 1.0f), b.Translation[0], 1e-6f);
    EXPECT_EQ(doubled.MSym_Ops[i], doubled.MSym_Ops[ref.Multiplicity + i]);
  }
  // The stored direction is the inverse of 2a,b,c, so the text reads a/2 and the determinant is
  // 1/2 and not 2.
  EXPECT_EQ(doubled.Trn_To_Standard, "a/2,b,c;0,0,0 -> det:   0.5000");
  // The same text given as the change back to the reference halves the doubled group.
  Set_Magnetic_Space_Group("2a,b,c;0,0,0", doubled, back, true);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(back.Multiplicity, ref.Multiplicity);
  EXPECT_EQ(back.Trn_To_Standard, "2a,b,c;0,0,0 -> det:   2.0000");
  EXPECT_EQ(back.Trn_From_Standard, "a/2,b,c;0,0,0 -> det:   0.5000");
  // A group without such pairs cannot be halved.
  Set_Magnetic_Space_Group("2a,b,c;0,0,0", ref, back, true);
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " => Error! The total multiplicity has not been recovered");
  // This refusal comes late. The expected multiplicity 4 / 2 = 2 and the transformation are
  // already in the record, but the operator list is empty. A caller has to look at the error
  // state, because a nonzero multiplicity does not mean success.
  EXPECT_EQ(back.Multiplicity, 2);
  EXPECT_TRUE(back.Sym_Ops.empty());
  EXPECT_EQ(back.Trn_To_Standard, "2a,b,c;0,0,0 -> det:   2.0000");
}

TEST(MagneticSetting, CentredCellToPrimitiveAndToLargerCells) {
  const auto ref = Database_Group("Cc");
  ASSERT_EQ(ref.N_Lattice_Vectors, 2);
  Magnetic_Space_Group_Type g;
  // The determinant is 1/4 + 1/4 = 1/2, so the new cell has half the volume and holds one lattice
  // point. The C centring (1/2,1/2,0) is now the new a axis, a full translation, and the operator
  // pairs it produced merge.
  Set_Magnetic_Space_Group("a/2+b/2,-a/2+b/2,c;0,0,0", ref, g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.N_Lattice_Vectors, 1);
  EXPECT_EQ(g.Lattice_Type, "P");
  EXPECT_EQ(g.Multiplicity, ref.Multiplicity / 2);
  // a+b,-a+b,c doubles the C cell: four lattice points, each listed once.
  Set_Magnetic_Space_Group("a+b,-a+b,c;0,0,0", ref, g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  ASSERT_EQ(g.N_Lattice_Vectors, 4);
  // The coordinates are doubled and rounded to integers so that they compare exactly, and the set
  // drops repeated points. A point listed twice would leave fewer than four members.
  std::set<std::array<int32_t, 3>> points;
  for (const auto& v : g.Lattice_Vectors)
    points.insert({static_cast<int32_t>(std::lround(v[0] * 2)), static_cast<int32_t>(std::lround(v[1] * 2)),
                   static_cast<int32_t>(std::lround(v[2] * 2))});
  // The points follow from the old translations: (a+b)/2 is half of the new a axis and gives
  // (1/2,0,0), and the old a is half the difference of the new axes, which reduces to (1/2,1/2,0).
  // Two C points times a doubled cell make four.
  EXPECT_EQ(points, (std::set<std::array<int32_t, 3>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
  EXPECT_EQ(g.Multiplicity, 2 * ref.Multiplicity);
  Expect_Magnetic_Group(g, "Cc in a+b,-a+b,c");
}

TEST(MagneticSetting, RefusedSettings) {
  const auto ref = Database_Group("P2'2'2");
  Magnetic_Space_Group_Type g;
  // The cases differ in their determinant: -1 for -a,b,c, which would change the hand of the axes;
  // 0 for a,a,c, which is reported as a failed inversion and not as a wrong sign; and 200, which
  // is above the limit of 192.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", " => The string containing the setting change is empty!"},
      {"   ", " => The string containing the setting change is empty!"},
      {"-a,b,c;0,0,0", " => The transformation matrix should have a positive determinant!"},
      {"a,a,c;0,0,0", " => Wrong setting! Inversion Matrix Failed in Set_Magnetic_Space_Group!"},
      {"200a,b,c;0,0,0",
       " => The setting change makes a cell more than 192 times larger than the reference cell!"},
  };
  for (const auto& [text, message] : cases) {
    // The output starts as a complete group, so the checks below show that a refused setting
    // clears it and does not leave the old operators in place.
    g = ref;
    Set_Magnetic_Space_Group(text, ref, g);
    EXPECT_TRUE(Magnetic_Symmetry_Error()) << text;
    EXPECT_EQ(Magnetic_Symmetry_Error_Text(), message);
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_TRUE(g.Sym_Ops.empty());
    // The oversized cell is the one case that starts with 2, and its transformation text is not
    // checked. The other settings are refused before a transformation is stored. Reading text[0]
    // is defined for the empty string too, where it gives the null character.
    if (text[0] != '2') {
      EXPECT_TRUE(g.Trn_To_Standard.empty());
    }
  }
}

TEST(MagneticSetting, OperatorsThatDoNotCloseOnTheNewLattice) {
  auto ref = Database_Group("P2'2'2");
  // A screw translation that does not fit the halved cell.
  ref.Sym_Ops[1].Translation = {0.25f, 0, 0};
  Magnetic_Space_Group_Type g;
  // Halving the cell calls for 4 / 2 = 2 operators, but the four have different rotations and none
  // falls onto another. The shift of 1/4 becomes 1/2 in the halved cell and is still no lattice
  // translation.
  Set_Magnetic_Space_Group("a/2,b,c;0,0,0", ref, g);
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " => Error! The total multiplicity has not been recovered");
}

TEST(MagneticSetting, TextsFollowTheNotationOfTheReference) {
  Use_Database();
  Magnetic_Space_Group_Type ref, g;
  Set_Magnetic_Group_From_Database("P2'2'2", "", ref, std::nullopt, true);
  // The cyclic exchange b,c,a has determinant +1 and is accepted. Exchanging just two axes would
  // have determinant -1 and be refused.
  Set_Magnetic_Space_Group("b,c,a;0,0,0", ref, g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_TRUE(g.Mcif_Notation);
  // A moment text in this notation contains the letter m and a position text does not, so the two
  // checks together also catch the two lists being exchanged.
  for (std::size_t i = 0; i < g.MSym_Op_Texts.size(); ++i) {
    EXPECT_NE(g.MSym_Op_Texts[i].find('m'), std::string::npos) << g.MSym_Op_Texts[i];
    EXPECT_EQ(g.Sym_Op_Texts[i].find('m'), std::string::npos) << g.Sym_Op_Texts[i];
  }
  // The same record as reference and output.
  Set_Magnetic_Space_Group("a,b,c;1/2,0,0", g, g);
  // The call above reads and writes the same record, so the routine must have taken what it needs
  // from the reference before it clears or overwrites the output.
  EXPECT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Multiplicity, ref.Multiplicity);
}


// ---------------------------------------------------------------------------
// Magnetic group from the control-file block or a data-base reference
// ---------------------------------------------------------------------------
std::vector<std::string> Pcr_Block(const std::string& counts, const std::vector<std::string>& ops,
                                   const std::vector<std::string>& translations = {}) {
  // The block has four labelled header lines, a comment line and the counts. The counts are, in
  // order, the listed operators, the centre code, the centring vectors and the anti-centring
  // vectors.
  std::vector<std::string> lines = {
      "  P_Cc  number:  9.41   <--Magnetic Space Group (BNS symbol and number)",
      "Transform to standard:  a,b,c;0,0,0    <--Basis transformation from current to standard BNS",
      "Parent Space Group: C 1 c 1  IT_number:    9  <--Parent space group",
      "Transform from Parent:  a,b,c;0,0,0   <--Basis transformation from parent to current setting",
      "!  Nsym   Cen  N_Clat  N_Ant",
      counts};
  // The translation lines stand between the counts and the operators. Without any, the operators
  // follow the counts directly, and a count that promises translations then leads to an error.
  lines.insert(lines.end(), translations.begin(), translations.end());
  lines.push_back("! Symmetry operators");
  lines.insert(lines.end(), ops.begin(), ops.end());
  return lines;
}

TEST(MagneticSource, ControlFileBlockWithTimeInversions) {
  const auto lines = Pcr_Block("  4  1  0  0",
                               {"SYMM_1  x,y,z,+1", "SYMM_2  -x,y,-z,-1  ! a comment", "SYMM_3  -x,-y,-z,+1",
                                "SYMM_4  x,-y,z,-1", "SYMM_5  x,y,-z,+1"});
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Source(lines, 1, static_cast<int32_t>(lines.size()), g, "PCR");
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.BNS_Symbol, "P_Cc");
  EXPECT_EQ(g.BNS_Number, "9.41");
  // The text after the label is kept whole, with the note behind the arrow. In this mode the
  // transformation is just stored and not applied to the operators.
  EXPECT_EQ(g.Trn_To_Standard, "a,b,c;0,0,0    <--Basis transformation from current to standard BNS");
  EXPECT_EQ(g.Parent_Symbol, "C 1 c 1");
  EXPECT_EQ(g.Parent_Number, 9);
  // Reading a control-file block leaves Mag_Cell false. Set_MagSymm_k_From_Magnetic_Group depends
  // on this flag and refuses its mode MC for such a group.
  EXPECT_FALSE(g.Mag_Cell);
  // The count in the block decides and not the number of lines: SYMM_5 lies beyond the 4 announced
  // operators and is not read.
  ASSERT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.N_Reduced_Ops, 4);
  // Centred repeats the centre code of the block. The inversion listed as SYMM_3 does not change
  // it, so the group counts as having no centre here and the reduced set keeps its 4 operators.
  EXPECT_EQ(g.Centred, 1);
  // -x,y,-z,-1: the moment rotation is -det(R) R.
  EXPECT_EQ(g.MSym_Ops[1].Phase, -1.0f);
  EXPECT_EQ(g.MSym_Ops[1].Rot, (Int_Matrix_3x3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(g.Sym_Op_Texts[1], "-x,y,-z");
  EXPECT_EQ(g.MSym_Op_Texts[1], "u,-v,w");
  EXPECT_FALSE(g.Mcif_Notation);
  Expect_Magnetic_Group(g, "P2'/m'");
}

TEST(MagneticSource, ControlFileBlockExpandedWithInversionAndTranslations) {
  // 4 operators, their inversion images, the centred copies and the anti-centred copies.
  const auto lines = Pcr_Block(
      "4 2 1 2",
      {"SYMM_1 x,y,z mx,my,mz +1", "SYMM_2 -x,-y,z -mx,-my,mz +1", "SYMM_3 -x,y,-z mx,-my,mz -1",
       "SYMM_4 x,-y,-z -mx,my,mz -1"},
      {"Centring vectors", " 0.5 0.5 0.0", "Anti-Centring vectors", "0.0 0.0 0.5", "0.5 0.5 0.5"});
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Source(lines, 1, static_cast<int32_t>(lines.size()), g, "pcr");
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  // The anti-translations are given in full (the block lists every one of them).
  ASSERT_EQ(g.Multiplicity, 8 * (1 + 1 + 2));
  EXPECT_EQ(g.Group_Kind, 4);
  // The block announces one centring vector, but the record counts two because it adds the zero
  // translation in front. The anti-centring count has no such extra member and stays at 2.
  EXPECT_EQ(g.N_Lattice_Vectors, 2);
  EXPECT_EQ(g.Lattice_Vectors[1], (Real_Vector_3{0.5f, 0.5f, 0}));
  EXPECT_EQ(g.N_Anti_Lattice_Vectors, 2);
  EXPECT_TRUE(g.Mcif_Notation);
  EXPECT_EQ(g.MSym_Op_Texts[2], "mx,-my,mz");
  // Inversion images keep the moment part; centred copies follow, then anti-centred ones.
  EXPECT_EQ(g.Sym_Ops[4].Rotation, (Int_Matrix_3x3{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}));
  // The layout is 0 to 3 the listed operators, 4 to 7 their inversion images, 8 to 15 the centred
  // copies, 16 to 23 and 24 to 31 the two anti-centred sets. A moment is an axial vector, which
  // the inversion leaves unchanged.
  EXPECT_EQ(g.MSym_Ops[4], g.MSym_Ops[0]);
  EXPECT_EQ(g.Sym_Ops[8].Translation, (Real_Vector_3{0.5f, 0.5f, 0}));
  EXPECT_EQ(g.Sym_Ops[16].Translation, (Real_Vector_3{0, 0, 0.5f}));
  // An anti-centred copy reverses the phase and the moment matrix together. The identity with
  // (0,0,1/2) therefore gets -1 and -I, and the two must stay consistent.
  EXPECT_EQ(g.MSym_Ops[16].Phase, -1.0f);
  EXPECT_EQ(g.MSym_Ops[16].Rot, Scaled(I3, -1));
  EXPECT_EQ(g.Sym_Op_Texts[16], "x,y,z+1/2");
  EXPECT_EQ(g.MSym_Op_Texts[16], "-mx,-my,-mz");
  Expect_Magnetic_Group(g, "block 4 2 1 2");
  // The same block read for the refinement program keeps the u,v,w notation.
  Set_Magnetic_Group_From_Source(lines, 1, static_cast<int32_t>(lines.size()), g, "pcr", true);
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  EXPECT_FALSE(g.Mcif_Notation);
  EXPECT_EQ(g.MSym_Op_Texts[2], "u,-v,w");
  EXPECT_EQ(g.MSym_Op_Texts[16], "-u,-v,-w");
}

TEST(MagneticSource, UvwNotationFromTheLabelAndExtraLinesIgnored) {
  const auto lines = Pcr_Block("2 1 0 0", {"SYMU_1 x,y,z u,v,w", "SYMU_2 -x,-y,z u,v,-w", "SYMU_3 x,y,-z u,v,w"});
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Source(lines, 1, static_cast<int32_t>(lines.size()), g, "pcr");
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  ASSERT_EQ(g.Multiplicity, 2);
  // No time inversion is given in these lines, so it is worked out from the two texts. The
  // rotation -x,-y,z has determinant +1 and would give the moment -u,-v,w; the text u,v,-w is its
  // negative, so the phase is -1.
  EXPECT_EQ(g.MSym_Ops[1].Phase, -1.0f);
  EXPECT_EQ(g.MSym_Op_Texts[1], "u,v,-w");
}

TEST(MagneticSource, ControlFileBlockErrors) {
  Magnetic_Space_Group_Type g;
  // The error is cleared before each block so that a message belongs to its own case and not to
  // the one before. The line range passed is inclusive and counts from 1.
  auto run = [&](const std::vector<std::string>& lines) {
    Clear_Magnetic_Symmetry_Error();
    Set_Magnetic_Group_From_Source(lines, 1, static_cast<int32_t>(lines.size()), g, "pcr");
    return Magnetic_Symmetry_Error_Text();
  };
  EXPECT_EQ(run({"P1 number: 1.1", "x"}), " The Magnetic Space Group symbol is not provided in the PCR file! ");
  EXPECT_EQ(run({"P1 number: 1.1 <--Magnetic Space Group", "no counts"}),
            " The number of symmetry operators is not provided in the PCR file! ");
  // A count of zero operators gets the same message as a missing count, since a group holds at
  // least the identity.
  EXPECT_EQ(run(Pcr_Block("0 1 0 0", {"S x,y,z,+1"})),
            " The number of symmetry operators is not provided in the PCR file! ");
  // The counts and the translation lines must agree: one announced centring vector without its
  // heading line is an error and not an empty list.
  EXPECT_EQ(run(Pcr_Block("1 1 1 0", {"S x,y,z,+1"})), " 'Centring vectors' line is not provided in the PCR file! ");
  EXPECT_EQ(run(Pcr_Block("1 1 0 1", {"S x,y,z,+1"})),
            " 'Anti-Centring vectors' line is not provided in the PCR file! ");
  EXPECT_EQ(run(Pcr_Block("1 1 0 0", {"S x,y,z mx,my,mz +1 extra"})),
            " Error in Shubnikov operator: S x,y,z mx,my,mz +1 extra");
  EXPECT_EQ(run(Pcr_Block("2 1 0 0", {"S x,y,z,+1", "S2 -x,-y,z,one"})),
            " Error reading the time inversion in line: S2 -x,-y,z,one");
  // The operator is read once, whole, and the field that does not read is named: a damaged
  // term that would read as another operator is refused too.
  EXPECT_EQ(run(Pcr_Block("2 1 0 0", {"S x,y,z,+1", "S2 -x,-q,z,1"})),
            " Error in Shubnikov operator: S2 -x,-q,z,1: the operator field -q cannot be read");
  EXPECT_EQ(run(Pcr_Block("2 1 0 0", {"S x,y,z,+1", "S2 -x,y+3/--1,z,1"})),
            " Error in Shubnikov operator: S2 -x,y+3/--1,z,1: the operator field y+3/--1 cannot be read");
  // A comment line does not count as an operator. One of three announced operators is found before
  // the lines run out, and the message gives both numbers.
  EXPECT_EQ(run(Pcr_Block("3 1 0 0", {"S x,y,z,+1", "! only comments follow"})),
            " Only 1 of the 3 symmetry operators are given in the PCR file! ");
  // Only the beginning of the message is compared, here and in the next check. The next case is
  // refused for its centre code 3.
  EXPECT_EQ(run(Pcr_Block("x y", {"S x,y,z,+1"})).substr(0, 50),
            " Error reading the numbers of operators and transl");
  EXPECT_EQ(run(Pcr_Block("1 3 0 0", {"S x,y,z,+1"})).substr(0, 45), " Wrong numbers of operators and translations:");
}

TEST(MagneticSource, ModesAndDataBaseReferences) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  const std::vector<std::string> db = {
      "P2'2'2   number:   <--Magnetic Space Group",
      "Transform to standard:  a,b,c;0,0,0    <--",
      "Parent Space Group:       IT_number:   <--",
      "Transform from Parent:  a,b,c;0,0,0    <--"};
  // Four header lines are enough in this mode, because the operators come from the data base. The
  // number field is empty, so the group is found by its symbol alone.
  Set_Magnetic_Group_From_Source(db, 1, 4, g, "database");
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Shubnikov_Number, 101);
  EXPECT_TRUE(g.Standard_Setting);
  EXPECT_FALSE(g.Mcif_Notation);
  // A block marked as a data-base reference is read so whatever mode is asked for.
  std::vector<std::string> marked = db;
  marked[1] = "Transform to standard:  a,b,c;1/4,0,0  <--NonMagnetic reference";
  Set_Magnetic_Group_From_Source(marked, 1, 4, g, "PCR");
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Shubnikov_Number, 101);
  EXPECT_FALSE(g.Standard_Setting);
  // The text in the block leads to the standard setting, so it is stored as given and its inverse
  // is the way from the standard. The setting argument of Set_Magnetic_Group_From_Database has the
  // opposite sense: there 1/4 is stored as -1/4 in this field.
  EXPECT_EQ(g.Trn_To_Standard, "a,b,c;1/4,0,0 -> det:   1.0000");
  EXPECT_EQ(g.Trn_From_Standard, "a,b,c;-1/4,0,0 -> det:   1.0000");
  std::vector<std::string> bad = db;
  bad[1] = "Setting:  a,b,c;0,0,0";
  Set_Magnetic_Group_From_Source(bad, 1, 4, g, "database");
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " The transformation to standard is needed even if it is: a,b,c;0,0,0 ");
  // Both lines are now unusable, and the message is the one for the symbol: the first line is
  // checked before the transformation.
  bad[0] = "P2'2'2";
  Set_Magnetic_Group_From_Source(bad, 1, 4, g, "database");
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " The Magnetic Space Group symbol is not provided in the PCR file! ");
  // Only the first eight characters of the mode count; an unknown mode does nothing.
  Clear_Magnetic_Symmetry_Error();
  Set_Magnetic_Group_From_Source(db, 1, 4, g, "DataBase-of-groups");
  EXPECT_EQ(g.Shubnikov_Number, 101);
  g.Multiplicity = 5;
  // An unknown mode raises no error and still initialises the record, so the multiplicity goes
  // from 5 to 0. Besides the error state, a caller has to check that there are operators.
  Set_Magnetic_Group_From_Source(db, 1, 4, g, "other");
  EXPECT_FALSE(Magnetic_Symmetry_Error());
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_TRUE(g.Mcif_Notation);
  // The parent line and the transformation from the parent reach the group.
  std::vector<std::string> parent = db;
  // The label is written with small letters here and is still recognised, so the case of the
  // labels does not matter.
  parent[2] = "Parent space group: P222  IT_number:  16 <--";
  parent[3] = "Transform from Parent:  a,b,2c;0,0,0 <--";
  Set_Magnetic_Group_From_Source(parent, 1, 4, g, "database");
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Parent_Symbol, "P222");
  EXPECT_EQ(g.Parent_Number, 16);
  EXPECT_EQ(g.Trn_From_Parent, "a,b,2c;0,0,0");
}

TEST(MagneticSource, QkdModeOnlyWritesAMessage) {
  Magnetic_Space_Group_Type g;
  g.Multiplicity = 4;
  testing::internal::CaptureStdout();
  // The message goes to standard output, which is why the test captures it. The group is left in
  // its initialised state, without operators.
  Set_Magnetic_Group_From_Source({"anything"}, 1, 1, g, "qkd");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " => QKD file not yet implemented!\n");
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_FALSE(g.Mag_Cell);
}

// ---------------------------------------------------------------------------
// Orbits, stabilizers and moment codes
// ---------------------------------------------------------------------------
/// A group of the given operators ("x,y,z" texts with their time inversion), moments
/// axial.
Magnetic_Space_Group_Type Group_Of(const std::vector<std::pair<std::string, int32_t>>& ops) {
  Magnetic_Space_Group_Type g;
  // The operators are taken as listed, without checking that they close, start with the identity
  // or are free of repeats. The completion tests need this, since they pass incomplete and
  // shuffled lists on purpose.
  for (const auto& [text, sign] : ops) {
    Sym_Op_Type op;
    Read_Sym_Op_Text(text, 1, op.Rotation, op.Translation);
    g.Sym_Ops.push_back(op);
    // A moment is an axial vector that also changes sign under time reversal, so its matrix is
    // sign * det(R) * R. For -x,-y,-z with sign 1 this is 1 * -1 * -I = I, and for the same
    // operator primed it is -I.
    g.MSym_Ops.push_back({Scaled(op.Rotation, sign * Det(op.Rotation)), static_cast<float>(sign)});
    g.Sym_Op_Texts.push_back(text);
    // The text is a filler that is not derived from the matrix. It appears as a bare m in the
    // trace of the moment codes, and the completion routine replaces it by a proper text.
    g.MSym_Op_Texts.push_back("m");
  }
  g.Multiplicity = static_cast<int32_t>(ops.size());
  return g;
}

TEST(MagneticSite, TrivialGroup) {
  const auto g = Group_Of({{"x,y,z", 1}});
  int32_t mult = 0, order = 0, npar = 3;
  std::vector<Real_Vector_3> orbit, trans;
  std::vector<int32_t> ptr;
  Magnetic_Site_Orbit({0.1f, 0.2f, 0.3f}, g, mult, orbit, ptr);
  EXPECT_EQ(mult, 1);
  // Operator pointers count from 1, so the identity at index 0 of the list is number 1.
  EXPECT_EQ(ptr[0], 1);
  Get_Magnetic_Stabilizer({0.1f, 0.2f, 0.3f}, g, order, ptr, trans);
  EXPECT_EQ(order, 1);
  Real_Vector_3 m{1.0f, 2.0f, 3.0f};
  // A code is ten times the parameter number plus a multiplier: 11 is parameter 1 with multiplier
  // 1, 21 parameter 2 and 31 parameter 3. A general position restricts nothing, so the codes and
  // the parameter count come back unchanged.
  std::array<float, 3> codes{11.0f, 21.0f, 31.0f};
  Get_Magnetic_Moment_Codes({0.1f, 0.2f, 0.3f}, m, g, npar, codes);
  EXPECT_EQ(codes, (std::array<float, 3>{11.0f, 21.0f, 31.0f}));
  EXPECT_EQ(m, (Real_Vector_3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(npar, 3);
}

TEST(MagneticSite, MomentCodesOnSpecialSites) {
  struct Case {
    std::string op;
    std::array<float, 3> codes;
    Real_Vector_3 moment;
  };
  const std::vector<Case> cases = {
      // twofold along c: only the z component survives
      {"-x,-y,z", {0, 0, 31}, {0, 0, 3}},
      // twofold along [110]: my = mx, mz = 0
      {"y,x,-z", {11, 11, 0}, {1, 1, 0}},
      // mirror normal to [1-10]: mx = -my, mz = 0
      {"y,x,z", {-21, 21, 0}, {-2, 2, 0}},
  };
  for (const auto& c : cases) {
    const auto g = Group_Of({{"x,y,z", 1}, {c.op, 1}});
    Real_Vector_3 m{1.0f, 2.0f, 3.0f};
    std::array<float, 3> codes{11, 21, 31};
    int32_t npar = 3;
    // The moment matrix of y,x,z is -R because the determinant is -1, so m must equal
    // (-my,-mx,-mz). This gives mx = -my and mz = 0, and the y component is the one kept: code 21
    // and -21, moment (-2,2,0). For y,x,-z it is the x component that is kept.
    Get_Magnetic_Moment_Codes({0, 0, 0}, m, g, npar, codes);
    EXPECT_EQ(codes, c.codes) << c.op;
    EXPECT_EQ(m, c.moment) << c.op;
    // The parameter count stays at 3 even when a site removes or joins parameters. The numbers are
    // not packed again here.
    EXPECT_EQ(npar, 3);
  }
  // With time inversion the twofold along c keeps the x and y components instead.
  const auto primed = Group_Of({{"x,y,z", 1}, {"-x,-y,z", -1}});
  Real_Vector_3 m{1, 2, 3};
  std::array<float, 3> codes{11, 21, 31};
  int32_t npar = 3;
  Get_Magnetic_Moment_Codes({0, 0, 0.4f}, m, primed, npar, codes);
  EXPECT_EQ(codes, (std::array<float, 3>{11, 21, 0}));
  EXPECT_EQ(m, (Real_Vector_3{1, 2, 0}));
}

TEST(MagneticSite, CodeDecoding) {
  const auto g = Group_Of({{"x,y,z", 1}, {"-x,-y,z", 1}});
  Real_Vector_3 m{1, 2, 3};
  // All codes zero: nothing changes.
  std::array<float, 3> codes{0, 0, 0};
  int32_t npar = 7;
  Get_Magnetic_Moment_Codes({0, 0, 0}, m, g, npar, codes);
  // Codes that are all zero mean that nothing is refined, and the routine returns before it
  // applies the site symmetry. The moment keeps its x and y components although the twofold axis
  // would remove them.
  EXPECT_EQ(m, (Real_Vector_3{1, 2, 3}));
  EXPECT_EQ(npar, 7);
  // A multiplier without parameter gets a new parameter, even when the site fixes it.
  codes = {0.5f, 0, -21.0f};
  Get_Magnetic_Moment_Codes({0, 0, 0}, m, g, npar, codes);
  // The multiplier 0.5 has no parameter number and gets the next one, 8. The twofold axis then
  // fixes this component and its code becomes 0, but the count stays at 8. The code -21 on the
  // free z component keeps its parameter and its sign.
  EXPECT_EQ(npar, 8);
  EXPECT_EQ(codes, (std::array<float, 3>{0, 0, -21.0f}));
  // 21.5: parameter 2, only the sign of the multiplier counts.
  const auto p1 = Group_Of({{"x,y,z", 1}});
  codes = {21.5f, 0, 0};
  Get_Magnetic_Moment_Codes({0, 0, 0}, m, p1, npar, codes);
  EXPECT_EQ(codes[0], 21.0f);
}

TEST(MagneticSite, StabilizerBufferFromTheCaller) {
  const auto g = Group_Of({{"x,y,z", 1}, {"-x,-y,z", 1}});
  Real_Vector_3 m{1, 2, 3};
  std::array<float, 3> codes{11, 21, 31};
  int32_t npar = 3;
  // A given stabilizer of the identity alone leaves the moment free.
  const std::vector<int32_t> ptr{1};
  const std::vector<Real_Vector_3> trans{{0, 0, 0}};
  // The stabilizer passed in is used as it is, so the twofold axis of the group is not seen at
  // this site. Were it worked out from the group, it would remove the x and y components, as the
  // trace below shows.
  Get_Magnetic_Moment_Codes({0, 0, 0}, m, g, npar, codes, 1, ptr, trans);
  EXPECT_EQ(codes, (std::array<float, 3>{11, 21, 31}));
  // A trace goes to the unit.
  const auto lines = Written([&](int32_t u) {
    Real_Vector_3 mm{1, 2, 3};
    std::array<float, 3> cc{11, 21, 31};
    Get_Magnetic_Moment_Codes({0, 0, 0}, mm, g, npar, cc, std::nullopt, std::nullopt, std::nullopt, u);
  });
  ASSERT_EQ(lines.size(), 5u);
  // The order includes the identity, which the heading says is left out of the list: order 2 gives
  // one operator line.
  EXPECT_EQ(lines[0], " => Magnetic stabilizer without identity, order:  2");
  // The constraints are found with a trial moment and not with that of the atom. The twofold axis
  // turns (17,7,5) into (-17,-7,5), and averaging over the two operators gives the total (0,0,5)
  // of the last line: x and y vanish, z is free.
  EXPECT_EQ(lines[1], Pad_Text("     Operator  2:  -x,-y,z", 54) + "m   -17.0    -7.0     5.0");
  EXPECT_EQ(lines[2], "     Codes on Moments     :     0.0000    0.0000   31.0000");
  EXPECT_EQ(lines[3], "     Codes and multipliers: 0    0    c      0.000  0.000  1.000");
  EXPECT_EQ(lines[4], "     Moment_TOT vector    :       0.0000      0.0000      5.0000");
}

TEST(MagneticSite, OrbitsWithCentringAndStabilizerTranslations) {
  const auto c = Group_Of({{"x,y,z", 1}, {"-x,-y,z", -1}, {"x+1/2,y+1/2,z", 1}, {"-x+1/2,-y+1/2,z", -1}});
  int32_t mult = 0;
  std::vector<Real_Vector_3> orbit, morbit;
  std::vector<int32_t> ptr;
  // Operators 1 and 2 leave the origin in place, and 3 and 4 both send it to (1/2,1/2,0). Each
  // position is kept once with the first operator that reaches it, which is why the second pointer
  // is 3 and not 4.
  Magnetic_Atom_Orbit({0, 0, 0}, {1, 0, 2}, c, mult, orbit, morbit, ptr);
  ASSERT_EQ(mult, 2);
  EXPECT_EQ(orbit[1], (Real_Vector_3{0.5f, 0.5f, 0}));
  EXPECT_EQ(ptr[1], 3);
  // Operator 3 is a pure translation and copies the moment unchanged. The orbit does not apply the
  // site symmetry: the primed twofold at the origin would allow no z component, and the 2 is still
  // returned.
  EXPECT_EQ(morbit[1], (Real_Vector_3{1, 0, 2}));
  Magnetic_Atom_Orbit({0.1f, 0.2f, 0.3f}, {1, 0, 2}, c, mult, orbit, morbit);
  ASSERT_EQ(mult, 4);
  EXPECT_EQ(morbit[1], (Real_Vector_3{1, 0, -2}));  // the primed twofold
  const auto inv = Group_Of({{"x,y,z", 1}, {"-x,-y,-z", 1}});
  int32_t order = 0;
  std::vector<Real_Vector_3> trans;
  Get_Magnetic_Stabilizer({0.5f, 0, 0}, inv, order, ptr, trans);
  ASSERT_EQ(order, 2);
  EXPECT_EQ(ptr[1], 2);
  // The inversion sends (1/2,0,0) to (-1/2,0,0), and the stored translation (1,0,0) brings it back
  // onto the site. At the origin no such translation is needed.
  EXPECT_EQ(trans[1], (Real_Vector_3{1, 0, 0}));
  Get_Magnetic_Stabilizer({0, 0, 0}, inv, order, ptr, trans);
  ASSERT_EQ(order, 2);
  EXPECT_EQ(trans[1], (Real_Vector_3{0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Conversions, induced moments, form-factor labels
// ---------------------------------------------------------------------------
TEST(MagneticConversions, StructureFromAGroup) {
  const auto pcr = Pcr_Block("2 1 0 0", {"S1 x,y,z mx,my,mz +1", "S2 -x,y,-z mx,-my,mz -1"});
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Group_From_Source(pcr, 1, static_cast<int32_t>(pcr.size()), g, "pcr");
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  MagSymm_k_Type s;
  // The group was read from a control-file block and has no magnetic cell, so mode MC is refused.
  // Mode CC works on the crystal cell and needs a readable transformation from the parent instead.
  Set_MagSymm_k_From_Magnetic_Group(g, "mc", s);
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(),
            " The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
  Clear_Magnetic_Symmetry_Error();
  g.Trn_From_Parent = "nonsense";
  Set_MagSymm_k_From_Magnetic_Group(g, "CC", s);
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  Clear_Magnetic_Symmetry_Error();
  g.Trn_From_Parent = "a,b,c;0,0,0";
  // Just the first two letters of the mode count and their case does not matter, so ccx is read as
  // CC.
  Set_MagSymm_k_From_Magnetic_Group(g, "ccx", s);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  // The model name is cut to the width of its field, here in the middle of a word.
  EXPECT_EQ(s.Model_Name, "Using the crystal cell and k-ve");
  EXPECT_EQ(s.Lattice_Symbol, "C");
  ASSERT_EQ(s.N_Ops, 2);
  EXPECT_EQ(s.N_MSym, 1);
  EXPECT_EQ(s.N_Kvec, 1);
  // In this mode the moment text is rewritten from mx,-my,mz to u,-v,w and gets a phase of 0.0
  // appended. The Phase of the operator itself still holds the time inversion, -1. Mode MC copies
  // the texts without such an addition.
  EXPECT_EQ(s.MSym_Op_Texts[1][0], "u,-v,w, 0.0");
  EXPECT_EQ(s.MSym_Ops[1][0].Phase, -1.0f);
  EXPECT_EQ(s.Sym_Op_Texts[1], "-x,y,-z");
  EXPECT_EQ(s.BNS_Symbol, "P_Cc");
  g.Trn_From_Parent.clear();
  Set_MagSymm_k_From_Magnetic_Group(g, "cc", s);
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(),
            " This option is available only if the parent group and the transformation has ben provided! Use mode MC!");
  // The structure record is initialised before the request is refused, so the content of the
  // successful call before it is gone. An unknown mode does the same without raising an error.
  EXPECT_EQ(s.Model_Name, "Unnamed Model");
  Clear_Magnetic_Symmetry_Error();
  Set_MagSymm_k_From_Magnetic_Group(g, "xx", s);
  EXPECT_FALSE(Magnetic_Symmetry_Error());
  EXPECT_EQ(s.N_Ops, 0);
  // A group from the data base has its magnetic cell; u,v,w texts are copied as they are.
  const auto db = Database_Group("P2'2'2");
  Set_MagSymm_k_From_Magnetic_Group(db, "MC", s);
  ASSERT_FALSE(Magnetic_Symmetry_Error());
  EXPECT_EQ(s.Model_Name, "Using the magnetic cell");
  EXPECT_EQ(s.Multiplicity, 4);
  EXPECT_EQ(s.MSym_Op_Texts[1][0], db.MSym_Op_Texts[1]);
}

TEST(MagneticConversions, ComplexOperator) {
  const Complex_Vector_3 v{{{1.0f, 0.0f}, {0.0f, 2.0f}, {3.0f, -1.0f}}};
  // The phase of a magnetic operator is used here as a fraction of a full turn: 0.5 gives the
  // factor exp(i pi) = -1. This is a different use from the +1 or -1 that the group records keep
  // in the same field.
  MSym_Op_Type half{I3, 0.5f};
  const auto w = Apply_MSym_Op_Complex(half, v);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(w[i].real(), -v[i].real(), 1e-6f);
    EXPECT_NEAR(w[i].imag(), -v[i].imag(), 1e-6f);
  }
  MSym_Op_Type quarter{Scaled(I3, -1), 0.25f};
  const auto q = Apply_MSym_Op_Complex(quarter, v);
  // -v times i
  EXPECT_NEAR(q[0].real(), 0.0f, 1e-6f);
  EXPECT_NEAR(q[0].imag(), -1.0f, 1e-6f);
  // The second component is 2i: its negative times i is -2i * i = 2. The third is 3 - i, which
  // becomes -1 - 3i, hence the imaginary part -3 below.
  EXPECT_NEAR(q[1].real(), 2.0f, 1e-6f);
  EXPECT_NEAR(q[2].imag(), -3.0f, 1e-6f);
  Magnetic_Space_Group_Type g;
  g.Multiplicity = 3;
  Space_Group_Type sg;
  Set_SpaceGroup("P 21/c", sg);
  Set_Magnetic_Group_From_SpaceGroup(sg, g);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_FALSE(g.Mag_Cell);
}

TEST(MagneticConversions, FormFactorLabels) {
  // Iron, manganese and cobalt get the prefix M and the rare earths J. Without a charge the label
  // takes 2 for Fe and Co and 3 for Dy. The case of the input does not matter, and the result is
  // padded to six characters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Fe3+", "MFE3  "}, {"Fe", "MFE2  "}, {"Mn2+", "MMN2  "}, {"Ce3+", "JCE3  "},
      {"Dy", "JDY3  "},   {"nd2+", "JND2  "}, {"Co", "MCO2  "}};
  for (const auto& [species, label] : cases) EXPECT_EQ(Magnetic_Form_Label(species), label) << species;
}

TEST(MagneticConversions, InducedMoments) {
  Cell_Type cell;
  Set_Cell_Metrics({5, 5, 10}, {90, 90, 90}, cell);
  Space_Group_Type sg;
  Set_SpaceGroup("P 1", sg);
  Magnetic_Atom_Site_List_Type atoms;
  Allocate_Magnetic_Atom_List(2, atoms);
  atoms.Atoms[0].Label = "Fe1";
  // The six values are chi11, chi22, chi33, chi12, chi13 and chi23. The first atom has an
  // isotropic tensor, and the second only chi13.
  atoms.Atoms[0].Chi = {2, 2, 2, 0, 0, 0};
  atoms.Atoms[1].Label = "Fe2";
  atoms.Atoms[1].Chi = {0, 0, 0, 0, 1, 0};
  const auto lines = Written([&](int32_t u) { Set_Induced_Moments(cell, sg, 3.0f, {0, 0, 1}, atoms, u); });
  // H = (0, 0, 3/10) in cell components.
  EXPECT_NEAR(atoms.Atoms[0].Coef_Re[0][2], 0.6f, 1e-6f);
  EXPECT_EQ(atoms.Atoms[0].Coef_Re[0][0], 0.0f);
  // The moment is the tensor times the field: for the second atom the x component is chi13 * Hz =
  // 1 * 0.3, so a field along c induces a moment along a. For the first atom the z component is 2
  // * 0.3 = 0.6.
  EXPECT_NEAR(atoms.Atoms[1].Coef_Re[0][0], 0.3f, 1e-6f);
  EXPECT_EQ(atoms.Atoms[1].Coef_Re[0][2], 0.0f);
  // One line for the field and three for each of the two atoms. With an empty atom list the field
  // line is still written.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], " => Applied Magnetic Field:   0.0000  0.0000  0.3000");
  EXPECT_EQ(lines[1], " Atom #   1 Chi      values:   2.0000  2.0000  2.0000  0.0000  0.0000  0.0000");
  EXPECT_EQ(lines[3], "            Induced  Moment:   0.0000  0.0000  0.6000");
  Magnetic_Atom_Site_List_Type none;
  const auto only_field = Written([&](int32_t u) { Set_Induced_Moments(cell, sg, 3.0f, {0, 0, 1}, none, u); });
  EXPECT_EQ(only_field.size(), 1u);
}

// ---------------------------------------------------------------------------
// Shubnikov groups
// ---------------------------------------------------------------------------
std::vector<int32_t> Primed_Operators(const Shubnikov_Group_Type& g) {
  // The operator numbers returned count from 1, as in the space-group tables and the reports, so
  // Slot is needed to use them as indices.
  std::vector<int32_t> p;
  for (int32_t i = 1; i <= g.Space_Group.Multiplicity; ++i)
    if (g.Time_Inversion[Slot(i)] < 0) p.push_back(i);
  return p;
}

TEST(MagneticShubnikov, PrimedElementsMarkTheirOperators) {
  Shubnikov_Group_Type g;
  MagSymm_k_Type s;
  // The structure record is filled with other values first, because the call also resets it: the
  // model name and the lattice symbol below are those of an initialised record and not those of
  // the group.
  s.Model_Name = "kept?";
  s.Lattice_Symbol = "C";
  Set_Shubnikov_Group("P n' m a'", g, s);
  EXPECT_EQ(g.Shubnikov_Symbol, "P n' m a'");
  EXPECT_EQ(g.Space_Group.Number, 62);
  ASSERT_EQ(g.Space_Group.Multiplicity, 8);
  // Each marked operator is turned into its geometric symbol and must be a glide n or a, the two
  // primed elements. A mark on the unprimed mirror or on a screw axis would fail here.
  for (int32_t t : Primed_Operators(g)) {
    std::string symbol;
    Symmetry_Symbol_From_Text(g.Space_Group.Op_Texts[Slot(t)], symbol);
    EXPECT_TRUE(symbol.rfind("n ", 0) == 0 || symbol.rfind("a ", 0) == 0) << symbol;
  }
  EXPECT_EQ(Primed_Operators(g).size(), 2u);
  EXPECT_EQ(s.Model_Name, "Unnamed Model");
  EXPECT_EQ(s.Lattice_Symbol, "P");

  Set_Shubnikov_Group("P 4'/M M' M", g, s);
  // The symbol is brought to small letters after the lattice letter, and the primes stay with
  // their elements.
  EXPECT_EQ(g.Shubnikov_Symbol, "P 4'/m m' m");
  const auto p = Primed_Operators(g);
  ASSERT_EQ(p.size(), 2u);
  std::string first, second;
  Symmetry_Symbol_From_Text(g.Space_Group.Op_Texts[Slot(p[0])], first);
  Symmetry_Symbol_From_Text(g.Space_Group.Op_Texts[Slot(p[1])], second);
  EXPECT_EQ(first.substr(0, 2), "4+");
  EXPECT_EQ(second.substr(0, 2), "m ");
  // The location of the second operator contains no x, which leaves the mirror 0,y,z. This
  // excludes x,y,0 of the unprimed 4/m part as well as the diagonal mirrors of the last, unprimed
  // element.
  EXPECT_EQ(second.find('x'), std::string::npos);

  Set_Shubnikov_Group("P 21/c", g, s);
  EXPECT_TRUE(Primed_Operators(g).empty());
  Set_Shubnikov_Group("P -1'", g, s);
  EXPECT_EQ(Primed_Operators(g), (std::vector<int32_t>{2}));
  // Trigonal groups: the space-group module names their system "Trigonal".
  Set_Shubnikov_Group("P 3' 1 m", g, s);
  ASSERT_EQ(Primed_Operators(g).size(), 1u);
  EXPECT_EQ(g.Space_Group.Op_Texts[Slot(Primed_Operators(g)[0])], "-y,x-y,z");
}

TEST(MagneticShubnikov, Report) {
  Shubnikov_Group_Type g;
  MagSymm_k_Type s;
  Set_Shubnikov_Group("I m' m a", g, s);
  testing::internal::CaptureStdout();
  // Without a unit the report goes to standard output and has to be captured. The later calls pass
  // a unit and are read back by Written.
  Write_Shubnikov_Group_Info(g);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 30u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[2], "        Information on Space Group: ");
  EXPECT_EQ(lines[5], " =>       Shubnikov Symbol: " + Pad_Text("I m' m a", 50));
  // The label takes 28 characters and the symbol is padded to 50, so the line has 78 characters
  // with trailing blanks.
  EXPECT_EQ(lines[5].size(), 78u);
  EXPECT_EQ(lines[6], " =>  Number of Space group:  74");
  EXPECT_EQ(lines[14], " =>        Bravais Lattice: I");
  EXPECT_EQ(lines[16], " => Reduced Number of S.O.:   4");
  // The general multiplicity is the 4 reduced operators times 2 for the centre at the origin and
  // times 2 for the body centring.
  EXPECT_EQ(lines[17], " =>   General multiplicity:  16");
  EXPECT_EQ(lines[20].substr(0, 42), " =>        Asymmetric unit:  0.000 <= x <=");
  EXPECT_EQ(lines[21].substr(0, 43), std::string(28, ' ') + " 0.000 <= y <= ");
  // Find_Line returns the number of lines when nothing matches. A centre at the origin is not
  // reported with coordinates, so this line must be absent.
  EXPECT_EQ(Find_Line(lines, " =>              Centre at:"), lines.size());
  const std::size_t c = Find_Line(lines, " => Centring vectors:");
  ASSERT_LT(c, lines.size());
  EXPECT_EQ(lines[c], " => Centring vectors:  1");
  EXPECT_EQ(lines[c + 1], Pad_Text(" => Latt( 1): (1/2,1/2,1/2)", 100));
  EXPECT_EQ(lines[c + 2], "");
  EXPECT_EQ(lines[c + 3], " => List of all Symmetry Operators and Symmetry Symbols");
  EXPECT_EQ(lines[c + 5], " => SYMM(  1): x,y,z" + std::string(29, ' ') + "Symbol: 1");
  EXPECT_EQ(lines.size(), c + 5 + 16);
  // A face-centred group: three translations on two lines; a primitive one: a blank line.
  Set_Shubnikov_Group("F m -3' m'", g, s);
  const auto f = Written([&](int32_t u) { Write_Shubnikov_Group_Info(g, u); });
  const std::size_t fc = Find_Line(f, " => Centring vectors:");
  EXPECT_EQ(f[fc], " => Centring vectors:  3");
  // The second translation starts at column 50 of the first line, and the third is alone on the
  // next one, whose right half stays blank.
  EXPECT_EQ(f[fc + 1].substr(50, 9), " => Latt(");
  EXPECT_EQ(f[fc + 2], Pad_Text(f[fc + 2].substr(0, 50), 100));
  EXPECT_EQ(f[fc + 3], "");
  Set_Shubnikov_Group("P b' c a", g, s);
  const auto pl = Written([&](int32_t u) { Write_Shubnikov_Group_Info(g, u); });
  const std::size_t pc = Find_Line(pl, " => Centring vectors:");
  EXPECT_EQ(pl[pc], " => Centring vectors:  0");
  EXPECT_EQ(pl[pc + 1], std::string(100, ' '));
  EXPECT_EQ(Find_Line(pl, " =>              Centre at:"), pl.size());
  // A centre away from the origin is written.
  g.Space_Group.Centric_Code = 0;
  g.Space_Group.Centre_Coord = {0.25f, 0.25f, 0.25f};
  const auto off = Written([&](int32_t u) { Write_Shubnikov_Group_Info(g, u); });
  EXPECT_LT(Find_Line(off, " =>              Centre at: (1/4,1/4,1/4)"), off.size());
}

// ---------------------------------------------------------------------------
// Completing a group from its operators
// ---------------------------------------------------------------------------
TEST(MagneticComplete, TranslationInList) {
  const std::vector<Real_Vector_3> list{{0.5f, 0.5f, 0}, {0, 0, 0.5f}};
  int32_t index = -1;
  // Vectors that differ by whole cells count as equal. (1,0,-2) is a plain lattice translation and
  // is found without matching an entry, which the index 0 tells.
  EXPECT_TRUE(Is_Translation_In_List({1, 0, -2}, list, 2, index));
  EXPECT_EQ(index, 0);
  // (0,1,3/2) reduces to (0,0,1/2), the second entry. The index counts from 1, so 0 stays free for
  // the zero translation.
  EXPECT_TRUE(Is_Translation_In_List({0, 1, 1.5f}, list, 2, index));
  EXPECT_EQ(index, 2);
  // Only the given number of entries is searched and not the whole list, so with a count of 1 the
  // second one is not seen. The index is 0 here too, as for the zero translation, and the returned
  // flag is needed to tell the two apart.
  EXPECT_FALSE(Is_Translation_In_List({0, 1, 1.5f}, list, 1, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(Is_Translation_In_List({0.5f, 0, 0}, list, 0, index));
}

TEST(MagneticComplete, IdentityMustBeGiven) {
  // The identity must have a zero translation as written. x+1,y,z is the same operator modulo the
  // lattice but is not accepted in its place.
  auto g = Group_Of({{"x+1,y,z", 1}, {"-x,-y,-z", 1}});
  Complete_Magnetic_Group_From_Operators(g);
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), "The identity operator is not provided in the mCIF file");
  Clear_Magnetic_Symmetry_Error();
  // Given after another operator with a zero translation, it is moved to the front.
  g = Group_Of({{"-x,-y,-z", 1}, {"x,y,z", 1}});
  Complete_Magnetic_Group_From_Operators(g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.Sym_Ops[0].Rotation, I3);
  EXPECT_EQ(g.Sym_Op_Texts[0], "x,y,z");
  // The texts are written anew from the matrices in the mx,my,mz notation, which replaces the
  // filler text that Group_Of put there.
  EXPECT_EQ(g.MSym_Op_Texts[0], "mx,my,mz");
  // The inversion at the origin is covered by the centre code, so one operator of the pair remains
  // in the reduced set. The wording for the centre differs from that of the data-base builder, and
  // code should compare Centred and not the text.
  EXPECT_EQ(g.N_Reduced_Ops, 1);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Centrosymmetry_Text, "Centric (-1 at origin)");
  EXPECT_EQ(g.Group_Kind, 1);
  // The time-reversed identity is not the identity.
  g = Group_Of({{"x,y,z", -1}, {"x,y,z", 1}});
  Complete_Magnetic_Group_From_Operators(g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.MSym_Ops[0].Phase, 1.0f);
  // A primed identity counts as an anti-translation even when its translation is zero. This
  // routine therefore makes a grey group kind 4.
  EXPECT_EQ(g.Group_Kind, 4);
  EXPECT_EQ(g.N_Anti_Lattice_Vectors, 1);
  EXPECT_EQ(g.MSym_Op_Texts[1], "-mx,-my,-mz");
}

TEST(MagneticComplete, KindsCentringsAndReducedSets) {
  auto g = Group_Of({{"x,y,z", 1}, {"x+1/2,y+1/2,z", 1}});
  Complete_Magnetic_Group_From_Operators(g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  ASSERT_EQ(g.N_Lattice_Vectors, 2);
  EXPECT_EQ(g.Lattice_Vectors[1], (Real_Vector_3{0.5f, 0.5f, 0}));
  EXPECT_EQ(g.Group_Kind, 1);
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.Centrosymmetry_Text, "Acentric");

  g = Group_Of({{"x,y,z", 1}, {"-x,-y,z", -1}});
  Complete_Magnetic_Group_From_Operators(g);
  // The kind follows from the primed operators: without any it is 1, with some but none having the
  // identity rotation it is 3, and with a primed identity rotation it is 4.
  EXPECT_EQ(g.Group_Kind, 3);

  // -1' without -1: the inversion stays in the reduced set.
  g = Group_Of({{"-x,-y,-z", -1}, {"x,y,z", 1}});
  Complete_Magnetic_Group_From_Operators(g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.N_Reduced_Ops, 2);
  EXPECT_EQ(g.Group_Kind, 3);
  EXPECT_EQ(g.Sym_Op_Texts[1], "-x,-y,-z");
  EXPECT_EQ(g.MSym_Op_Texts[1], "-mx,-my,-mz");

  // Eight operators, the last four the first shifted by (1/2,1/2,0), given shuffled.
  g = Group_Of({{"-x+1/2,-y+1/2,z", 1},
                {"x,y,z", 1},
                {"x+1/2,-y+1/2,-z", -1},
                {"-x,-y,z", 1},
                {"-x+1/2,y+1/2,-z", -1},
                {"x,-y,-z", -1},
                {"x+1/2,y+1/2,z", 1},
                {"-x,y,-z", -1}});
  Complete_Magnetic_Group_From_Operators(g);
  ASSERT_FALSE(Magnetic_Symmetry_Error()) << Magnetic_Symmetry_Error_Text();
  EXPECT_EQ(g.N_Reduced_Ops, 4);
  EXPECT_EQ(g.N_Lattice_Vectors, 2);
  EXPECT_EQ(g.Group_Kind, 3);
  // The given order does not survive. The routine puts the reduced set first and writes its copies
  // for the centring behind it in the same order, so operator 4 + i belongs to operator i.
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g.Sym_Ops[4 + i].Rotation, g.Sym_Ops[i].Rotation);
    EXPECT_EQ(g.MSym_Ops[4 + i], g.MSym_Ops[i]);
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(g.Sym_Ops[4 + i].Translation[c], 0.0f);
      EXPECT_LT(g.Sym_Ops[4 + i].Translation[c], 1.0f);
    }
  }
  Expect_Magnetic_Group(g, "C2'2'2");

  // Seven of them are inconsistent.
  g.Multiplicity = 7;
  g.Sym_Ops.resize(7);
  g.MSym_Ops.resize(7);
  g.Sym_Op_Texts.resize(7);
  g.MSym_Op_Texts.resize(7);
  // The four operator lists and the multiplicity have to be shortened together, since they are
  // read side by side. The seven operators still generate 4 reduced ones and 2 lattice vectors, so
  // the calculated number is 8 and the mismatch is reported.
  Complete_Magnetic_Group_From_Operators(g);
  EXPECT_TRUE(Magnetic_Symmetry_Error());
  EXPECT_EQ(Magnetic_Symmetry_Error_Text(), " Warning! Multip=   7 Calculated Multip:    8");
}

/// The operators of every group of the data base, given in reverse order, are put back
/// into a complete group of the same size and kind.
TEST(MagneticComplete, EveryGroupOfTheDataBase) {
  Use_Database();
  Magnetic_Space_Group_Type g;
  int32_t failures = 0;
  for (int32_t n = 1; n <= Magnetic_Group_Count && failures < 5; ++n) {
    Set_Magnetic_Group_From_Database(std::to_string(n), "", g, std::nullopt, true, true);
    ASSERT_FALSE(Magnetic_Symmetry_Error());
    Magnetic_Space_Group_Type r = g;
    // The four lists describe the same operators entry by entry, so all have to be reversed to
    // keep each matrix with its phase and texts. The identity usually ends up last and has to be
    // found and moved to the front.
    std::reverse(r.Sym_Ops.begin(), r.Sym_Ops.end());
    std::reverse(r.MSym_Ops.begin(), r.MSym_Ops.end());
    std::reverse(r.Sym_Op_Texts.begin(), r.Sym_Op_Texts.end());
    std::reverse(r.MSym_Op_Texts.begin(), r.MSym_Op_Texts.end());
    Complete_Magnetic_Group_From_Operators(r);
    const std::string what = std::to_string(n) + " " + g.BNS_Symbol;
    EXPECT_FALSE(Magnetic_Symmetry_Error()) << what << ": " << Magnetic_Symmetry_Error_Text();
    EXPECT_EQ(r.Multiplicity, g.Multiplicity) << what;
    // A grey group's 1' is an anti-translation here.
    EXPECT_EQ(r.Group_Kind, g.Group_Kind == 2 ? 4 : g.Group_Kind) << what;
    EXPECT_EQ(r.N_Lattice_Vectors, g.N_Lattice_Vectors) << what;
    // One code of the centre for both builders: 1 none, 2 at the origin, 0 elsewhere. (The
    // data base builder looks at the listed operators only: an inversion that their
    // centring copies put at the origin leaves it at 0.)
    EXPECT_EQ(r.Centred == 1, g.Centred == 1) << what;
    // The check goes one way only: a centre that the data-base builder found at the origin must be
    // found there again, while its code 0 may become 2 when a centring copy of the inversion lies
    // at the origin.
    if (g.Centred == 2) {
      EXPECT_EQ(r.Centred, 2) << what;
    }
    Expect_Magnetic_Group(r, what + " completed");
    if (::testing::Test::HasFailure()) ++failures;
  }
  Free_Magnetic_Database();
}

// ---------------------------------------------------------------------------
// Magnetic structure report
// ---------------------------------------------------------------------------
/// A structure with the given operators, one magnetic operator each.
MagSymm_k_Type Structure_Of(const std::vector<std::pair<std::string, std::string>>& ops) {
  MagSymm_k_Type s;
  INIT_MAGSYMM_K_TYPE(s);
  for (const auto& [text, mtext] : ops) {
    Sym_Op_Type op;
    Read_Sym_Op_Text(text, 1, op.Rotation, op.Translation);
    s.Sym_Ops.push_back(op);
    s.Sym_Op_Texts.push_back(text);
    MSym_Op_Type m;
    int32_t number = 0;
    // The reader expects a phase as the fourth field, so one of 0 is appended. Only the matrix is
    // taken over: Phase keeps its default of 0 until a test sets it.
    Read_MSym_Op_Text(mtext + ",0", m.Rot, number);
    // Each operator gets a list of its own with a single magnetic operator. The first index is the
    // crystallographic operator and the second the magnetic one, which matches N_MSym = 1.
    s.MSym_Ops.push_back({m});
    s.MSym_Op_Texts.push_back({mtext});
  }
  s.N_Ops = static_cast<int32_t>(ops.size());
  s.N_MSym = 1;
  s.Multiplicity = s.N_Ops;
  return s;
}

TEST(MagneticStructureReport, SymmetryOnly) {
  auto s = Structure_Of({{"x,y,z", "u,v,w"}, {"-x,-y,z", "-u,-v,w"}});
  s.Model_Name = "Test model";
  s.Lattice_Symbol = "I";
  // The count includes the zero translation at index 0, which is why the one real centring vector
  // goes to index 1 and the report prints 1.
  s.N_Lattice_Vectors = 2;
  s.Lattice_Vectors[1] = {0.5f, 0.5f, 0.5f};
  s.N_Kvec = 1;
  s.Kvec[0] = {0.5f, 0, 0};
  Magnetic_Atom_Site_List_Type atoms;
  Magnetic_Domain_Type d;
  d.N_Domains = 2;
  d.Chiral = true;
  // Each row belongs to one domain and its two columns to the chirality domains. The second column
  // is meaningful here because Chiral is set, and the four populations add up to 2.
  d.Populations[0] = {0.6f, 0.4f};
  d.Populations[1] = {0.3f, 0.7f};
  d.Dom_Rot[1] = Scaled(I3, -1);
  const auto lines = Written([&](int32_t u) { Write_Magnetic_Structure(u, s, atoms, &d); });
  const std::vector<std::string> expected = {
      "",
      std::string(35, '='),
      "== Magnetic Symmetry Information ==",
      std::string(35, '='),
      "",
      " => Magnetic  model name: Test model",
      " => Crystal lattice type: I",
      " => Number of Magnetic operators/Crystallographic operator:  1",
      " => Number of propagation vectors:  1",
      " => Propagation vectors # 1 = (  0.5000  0.0000  0.0000 )",
      " => Centring vectors:  1",
      Pad_Text(" => Latt( 1): (1/2,1/2,1/2)", 100),
      "",
      " => List of all Symmetry Operators and Symmetry Symbols",
      "",
      " => SYMM(  1): x,y,z" + std::string(29, ' ') + "Symbol: 1",
      "    MSYMM( 1, 1): u,v,w",
      Pad_Text(" => SYMM(  2): -x,-y,z", 49) + "Symbol: 2 0,0,z",
      "    MSYMM( 2, 1): -u,-v,w",
      " => Magnetic S-Domains are present",
      "    Chirality domains are also present                     Chir-1      Chir-2",
      "      Matrix of Magnetic Domain #: 1 -> Populations:       0.6000      0.4000",
      "                       1   0   0",
      "                       0   1   0",
      "                       0   0   1",
      "      Matrix of Magnetic Domain #: 2 -> Populations:       0.3000      0.7000",
      "                      -1   0   0",
  };
  // The length is checked first and stops the test, because the loop indexes the lines directly.
  // The last two rows of the second domain matrix are covered only by the final count.
  ASSERT_GE(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  EXPECT_EQ(lines.size(), expected.size() + 2);
}

TEST(MagneticStructureReport, FourierCoefficientsFromMagneticOperators) {
  auto s = Structure_Of({{"x,y,z", "u,v,w"}, {"-x,-y,z", "-u,-v,w"}, {"x+1/2,y+1/2,z", "u,v,w"}});
  s.Lattice_Symbol = "C";
  s.N_Lattice_Vectors = 2;
  s.Lattice_Vectors[1] = {0.5f, 0.5f, 0};
  s.N_Kvec = 2;
  s.Kvec[0] = {0.5f, 0.5f, 0};
  // Two wave vectors are equivalent when they differ by a reciprocal-lattice vector, which in a C
  // lattice needs h + k even. For (1/2,1/2,0) twice the vector is (1,1,0), which is allowed; for
  // (1/2,0,0) it is (1,0,0), which is not.
  s.Kvec[1] = {0.5f, 0, 0};
  s.MSym_Ops[1][0].Phase = 0.25f;
  Magnetic_Atom_Site_List_Type atoms;
  Allocate_Magnetic_Atom_List(1, atoms);
  auto& a = atoms.Atoms[0];
  a.Label = "Fe1";
  a.Scat_Symbol = "MFE3";
  a.Pos = {0.1f, 0.2f, 0.3f};
  a.Biso = 0.5f;
  a.Occ = 1.0f;
  a.Coef_Count = 2;
  a.Coef_Tag = {1, 1};
  a.Coef_Re[0] = {1, 0, 0};
  a.Coef_Re[1] = {0, 2, 0};
  a.Coef_Im[1] = {0, 0, 1};
  a.Coef_Phase[1] = 0.25f;
  const auto lines = Written([&](int32_t u) { Write_Magnetic_Structure(u, s, atoms); });
  EXPECT_LT(Find_Line(lines, " => The crystallographic structure is acentric  "), lines.size());
  EXPECT_LT(Find_Line(lines, " => The magnetic structure is acentric  "), lines.size());
  const std::size_t atom = Find_Line(lines, "   Atom Fe1       MFE3");
  ASSERT_LT(atom, lines.size());
  EXPECT_EQ(lines[atom], "   Atom Fe1       MFE3   0.10000   0.20000   0.30000   0.50000   1.00000");
  // k = (1/2,1/2,0) is equivalent to -k in the C lattice: the short form; k = (1/2,0,0) is
  // not, the full form.
  EXPECT_EQ(lines[atom + 1], "     Sk( 1) =  (    1.00000    0.00000    0.00000)  -> MagMatrix #   1");
  EXPECT_EQ(lines[atom + 2], "     Sk( 2) = 1/2 {(    0.00000    2.00000    0.00000) + i (    0.00000    0.00000    "
                             "1.00000)}  exp { -2pi i   0.25000}  -> MagMatrix #   1");
  // Primitive cell: operator 3 gives an image equivalent to that of operator 1 by the
  // C centring, so only 1 and 2 are listed.
  const std::size_t p1 = Find_Line(lines, " =>  Atom Fe1       ( 1) :");
  ASSERT_LT(p1, lines.size());
  EXPECT_EQ(lines[p1], " =>  Atom Fe1       ( 1) : 0.10000 0.20000 0.30000");
  // The list of atom images uses the full form with both parts even for the first wave vector,
  // whose coefficient was written in the short form above.
  EXPECT_EQ(lines[p1 + 1], "     Sk( 1) = 1/2 {(   1.00000   0.00000   0.00000) + i (   0.00000   0.00000   0.00000)}");
  // S = (0,2,i), times exp(-2 pi i 0.25) = -i: (0,-2i,1); the rounding of cos(pi/2) shows
  // as negative zeros.
  EXPECT_EQ(lines[p1 + 2], "     Sk( 2) = 1/2 {(   0.00000  -0.00000   1.00000) + i (  -0.00000  -2.00000  -0.00000)}");
  // The image position is not moved back into the cell: -0.1 stays -0.1. The columns are eight
  // characters wide, so a minus sign leaves no blank between two numbers.
  EXPECT_EQ(lines[p1 + 3], " =>  Atom Fe1       ( 2) :-0.10000-0.20000 0.30000");
  // Operator 2 has the phase 1/4: (-1,0,0) times i.
  EXPECT_EQ(lines[p1 + 4], "     Sk( 1) = 1/2 {(  -0.00000   0.00000   0.00000) + i (  -1.00000   0.00000   0.00000)}");
  EXPECT_EQ(lines[p1 + 6], "  ");
  EXPECT_EQ(Find_Line(lines, " =>  Atom Fe1       ( 3)"), lines.size());
}

TEST(MagneticStructureReport, BasisFunctionsAndInducedMoments) {
  auto s = Structure_Of({{"x,y,z", "u,v,w"}, {"-x,-y,z", "-u,-v,w"}});
  s.N_Irreps = 1;
  // The size of the number gives two basis functions. The negative sign goes with the indicators
  // that say for each function whether its coefficient is real or imaginary, and the report writes
  // the number with its sign.
  s.N_Basis[0] = -2;
  s.Basis_Is_Imag[0] = {0, 1};
  // The indices are the representation, the symmetry operator, the basis function and the
  // component. The second operator, -x,-y,z, gets the same two functions with reversed sign.
  s.Basis_Functions[0][0][0] = {{{1, 0}, {0, 0}, {0, 0}}};
  s.Basis_Functions[0][0][1] = {{{0, 0}, {0, 1}, {0, 0}}};
  s.Basis_Functions[0][1][0] = {{{-1, 0}, {0, 0}, {0, 0}}};
  s.Basis_Functions[0][1][1] = {{{0, 0}, {0, -1}, {0, 0}}};
  Magnetic_Atom_Site_List_Type atoms;
  Allocate_Magnetic_Atom_List(1, atoms);
  auto& a = atoms.Atoms[0];
  a.Label = "Ho";
  a.Pos = {0.1f, 0.1f, 0};
  a.Coef_Count = 1;
  a.Coef_Tag[0] = 1;
  // The first index is the wave vector and the second the basis function. The second coefficient
  // is marked as imaginary, so 3 is used as 3i.
  a.Basis_Coef[0][0] = 2.0f;
  a.Basis_Coef[0][1] = 3.0f;
  const auto lines = Written([&](int32_t u) { Write_Magnetic_Structure(u, s, atoms); });
  EXPECT_LT(Find_Line(lines, " => Number of Irreducible Representations:  1"), lines.size());
  EXPECT_LT(Find_Line(lines, " => Number of basis functions of Irreducible Representation #  1 : -2  Indicators for "
                             "real(0)/imaginary(1):  0 1"),
            lines.size());
  const std::size_t basr = Find_Line(lines, "    BASR( 1, 1): ");
  ASSERT_LT(basr, lines.size());
  EXPECT_EQ(lines[basr], "    BASR( 1, 1):    1.0000   0.0000   0.0000     0.0000   0.0000   0.0000");
  EXPECT_EQ(lines[basr + 1], "    BASI( 1, 1):    0.0000   0.0000   0.0000     0.0000   1.0000   0.0000");
  EXPECT_LT(Find_Line(lines, "  Coef_BasF( 1) = 1/2 {(    2.00000    3.00000)}  exp { -2pi i   0.00000}  -> Irrep #   1"),
            lines.size());
  // S = 2 (1,0,0) + 3i (0,i,0) = (2,-3,0)
  const std::size_t p = Find_Line(lines, " =>  Atom Ho        ( 1) :");
  ASSERT_LT(p, lines.size());
  EXPECT_EQ(lines[p + 1], "     Sk( 1) = 1/2 {(    2.00000   -3.00000    0.00000) + i (    0.00000    0.00000    0.00000)}");

  // A field-induced structure with a cell: induced moments and rotated tensors.
  auto f = Structure_Of({{"x,y,z", "u,v,w"}, {"y,x,z", "u,v,w"}});
  Magnetic_Atom_Site_List_Type induced;
  // The field of 2 along the third axis is given when the list is allocated, and this is what
  // makes the structure a field-induced one for the report. The cell is needed as well, to express
  // the field in cell components.
  Allocate_Magnetic_Atom_List(1, induced, 2.0f, Atom_Vector{0, 0, 1});
  auto& b = induced.Atoms[0];
  b.Label = "Er1";
  b.Pos = {0.25f, 0, 0};
  b.Chi = {1, 1, 1, 0, 0.5f, 0};
  Cell_Type cell;
  Set_Cell_Metrics({4, 4, 4}, {90, 90, 90}, cell);
  const auto fl = Written([&](int32_t u) { Write_Magnetic_Structure(u, f, induced, nullptr, &cell); });
  EXPECT_LT(Find_Line(fl, "  The magnetic structure is induced by an applied magnetic field of    2.000 Tesla"), fl.size());
  EXPECT_LT(Find_Line(fl, "     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (   1.00000   1.00000   1.00000   "
                          "0.00000   0.50000   0.00000)"),
            fl.size());
  // The first atom gets chi * H = (0.5 * 0.5, 0, 1 * 0.5) = (0.25,0,0.5). The operator y,x,z
  // exchanges x and y both in the position (1/4,0,0) and in the tensor, so the image at (0,1/4,0)
  // has the moment (0,0.25,0.5).
  const std::size_t q = Find_Line(fl, " =>  Atom Er1       ( 2) :");
  ASSERT_LT(q, fl.size());
  // H = (0,0,0.5); the swap of x and y moves chi13 to chi23.
  EXPECT_EQ(fl[q], " =>  Atom Er1       ( 2) :    0.00000    0.25000    0.00000   Induced moment: [    0.00000    "
                   "0.25000    0.50000 ]");
  EXPECT_EQ(fl[q + 1], "             Local Susceptibility Tensor: ");
  // This is the second row of the rotated tensor. Its last element is 0.5 because chi13 of the
  // first atom has become chi23 of the image.
  EXPECT_EQ(fl[q + 3], std::string(28, ' ') + "       0.00000       1.00000       0.50000");
}

}  // namespace
