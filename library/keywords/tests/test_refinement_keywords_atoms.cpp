// test_refinement_keywords_atoms.cpp
// VARY, FIX and EQUAL lines of atom lists, driven as the optimisation programs drive
// them: size the vector, allocate the restraints, clear the codes, read the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/tests/keywords_test_support.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using keywords_test::Lines;
using keywords_test::Names;
using atoms_test::Make_Atom;
using atoms_test::Make_Group;
using atoms_test::Make_List;

/// The caller's sequence up to the reading of the lines.
class Atom_Lines : public ::testing::Test {
 protected:
  Space_Group_Type group = Make_Group("P m -3 m");
  Atom_Site_List_Type atoms = Make_List({Make_Atom("Fe1", {0, 0, 0}), Make_Atom("O1", {0.2f, 0.2f, 0.2f}),
                                         Make_Atom("C1", {0.1f, 0.2f, 0.3f}), Make_Atom("N1", {0, 0.2f, 0.8f})});
  // Can be called repeatedly within a test, because the counts, the vector and the atom codes are
  // all reset before the lines are read. Changes to group or atoms must come before the call,
  // since the codes are worked out from both.
  void Read(const std::vector<std::string>& text) {
    const File_Lines_Type lines = Lines(text);
    Refinable_Count = 0;
    Constraint_Count = 0;
    // Eleven is the most one atom can use: three coordinates, occupancy, Biso and six anisotropic
    // terms. Four atoms give 44 entries.
    Allocate_Refinable_Vector(11 * atoms.Atom_Count);
    Allocate_Module_Restraints(lines);
    for (Atom_Site_Type& a : atoms.Atoms) a.Biso = 0.5f;
    // Codes are entry numbers in the vector. Any left from an earlier read would point at entries
    // that no longer exist once the count is back to 0.
    Clear_Refinement_Codes(atoms);
    Read_Refinement_Codes_Atoms(lines, 1, lines.Line_Count, atoms, group);
  }
  // Atoms are numbered from 1, as in the owners and restraints; Slot turns the number into an
  // index.
  Atom_Site_Type& Atom(int32_t k) { return atoms.Atoms[Slot(k)]; }
};

TEST_F(Atom_Lines, WholeRefinementText) {
  Read({"! refinement of the test structure", "  VARY xyz 0 1 0.01 occ Fe1 biso  ! all atoms",
        "EQUAL B_Fe1 B_O1 0.5 B_C1", "DFIX 1.9 0.01 Fe1 O1 Fe1 C1_2.555", "AFIX 109.5 O1 Fe1 C1",
        "TFIX 60 O1 Fe1 C1 N1", "FLAT O1 Fe1 C1 N1"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  // VARY first numbers X_O1 1, C1 2 to 4, Y_N1 5, Occ_Fe1 6 and the four Biso 7 to 10. EQUAL then
  // drops 8 and 9 (O1 and C1), so B_N1 moves from 10 to 8.
  EXPECT_EQ(Names(), (std::vector<std::string>{"X_O1", "X_C1", "Y_C1", "Z_C1", "Y_N1", "Occ_Fe1", "B_Fe1", "B_N1"}));
  EXPECT_EQ(Refinable_Bounds[0], (std::array<float, 3>{0.0f, 1.0f, 0.01f}));
  // The three numbers follow xyz and bind to that option alone; Occ_Fe1 keeps zero bounds.
  EXPECT_EQ(Refinable_Bounds[5], (std::array<float, 3>{}));
  // Each used entry holds the number of its atom; the unused rest of the 44 entries stays 0.
  EXPECT_EQ(Refinable_Owners, (std::vector<int32_t>{2, 3, 3, 3, 4, 1, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0}));
  EXPECT_FLOAT_EQ(Refinable_Values[0], 0.2f);
  EXPECT_FLOAT_EQ(Refinable_Values[4], 0.2f);
  // Site symmetry: Fe1 fixed, O1 on x,x,x, N1 on 0,y,-y.
  EXPECT_EQ(Atom(1).Pos_Code, (Atom_Code_Vector{0, 0, 0}));
  EXPECT_EQ(Atom(2).Pos_Code, (Atom_Code_Vector{1, 1, 1}));
  EXPECT_EQ(Atom(4).Pos_Code, (Atom_Code_Vector{0, 5, 5}));
  // z follows y with the opposite sign, so both share code 5 and only the multiplier differs.
  EXPECT_EQ(Atom(4).Pos_Multiplier, (Atom_Vector{0, 1, -1}));
  // EQUAL: O1 and C1 follow Fe1's Biso, their own entries removed.
  EXPECT_EQ(Atom(1).Biso_Code, 7);
  EXPECT_EQ(Atom(2).Biso_Code, 7);
  EXPECT_EQ(Atom(2).Biso_Multiplier, 0.5f);
  EXPECT_EQ(Atom(3).Biso_Code, 7);
  // B_C1 has no number after it in the EQUAL line, so its factor is 1.
  EXPECT_EQ(Atom(3).Biso_Multiplier, 1.0f);
  EXPECT_EQ(Atom(4).Biso_Code, 8);
  EXPECT_EQ(Constraint_Count, 2);
  // Restraints reached their readers.
  ASSERT_EQ(N_Distance_Restraints, 2);
  EXPECT_EQ(Distance_Restraints[1].Atoms, (std::array<int32_t, 2>{1, 3}));
  // The symmetry suffix is split from the label C1 and padded with blanks to eight characters.
  EXPECT_EQ(Distance_Restraints[1].Sym_Code, "_2.555  ");
  EXPECT_EQ(N_Angle_Restraints, 1);
  EXPECT_EQ(N_Torsion_Restraints, 1);
}

TEST_F(Atom_Lines, EqualOnTheFathersOwnCodeKeepsTheFathersEntry) {
  // y of O1 already follows x of O1 (site x,x,x): tying it again must not remove entry 1.
  Read({"VARY xyz O1 C1", "EQUAL X_O1 Y_O1 1.0 Z_O1"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  EXPECT_EQ(Names(), (std::vector<std::string>{"X_O1", "X_C1", "Y_C1", "Z_C1"}));
  EXPECT_EQ(Atom(2).Pos_Code, (Atom_Code_Vector{1, 1, 1}));
  EXPECT_EQ(Atom(2).Pos_Multiplier, (Atom_Vector{1, 1, 1}));
  // Both ties are counted although neither of them removed an entry.
  EXPECT_EQ(Constraint_Count, 2);
}

TEST_F(Atom_Lines, FixRemovesSharedCodesOnceAndRenumbers) {
  // Trace: VARY xyz gives X_O1 1, C1 2 to 4 and Y_N1 5. Fixing O1 removes entry 1 once, though
  // three coordinates carry it, leaving C1 1 to 3 and Y_N1 4. Occ_C1 becomes 5. Removing Y_C1 (2)
  // then moves Z_C1 to 2, Y_N1 to 3 and Occ_C1 to 4. "Fixed" works as FIX does.
  Read({"VARY xyz", "FIX xyz O1", "VARY Occ_C1", "Fixed Y_C1"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  EXPECT_EQ(Names(), (std::vector<std::string>{"X_C1", "Z_C1", "Y_N1", "Occ_C1"}));
  EXPECT_EQ(Atom(2).Pos_Code, (Atom_Code_Vector{0, 0, 0}));
  EXPECT_EQ(Atom(2).Pos_Multiplier, (Atom_Vector{0, 0, 0}));
  EXPECT_EQ(Atom(3).Pos_Code, (Atom_Code_Vector{1, 0, 2}));
  EXPECT_EQ(Atom(4).Pos_Code, (Atom_Code_Vector{0, 3, 3}));
  EXPECT_EQ(Atom(3).Occ_Code, 4);
}

TEST_F(Atom_Lines, DisplacementTermsFollowTheirTiedTerms) {
  // On the site x,x,0 of this group B22 equals B11 and B23 equals -B13, so six terms need four
  // entries.
  group = Make_Group("P 4 2 2");
  atoms = Make_List({Make_Atom("Fe1", {0.2f, 0.2f, 0.0f})});
  atoms.Atoms[0].Aniso = {0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
  Read({"VARY occ bani Fe1"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Occ_Fe1", "B11_Fe1", "B33_Fe1", "B12_Fe1", "B13_Fe1"}));
  EXPECT_EQ(Atom(1).Aniso_Code, (std::array<int32_t, 6>{2, 2, 3, 4, 5, 5}));
  EXPECT_EQ(Atom(1).Aniso_Multiplier, (std::array<float, 6>{1, 1, 1, 1, 1, -1}));
  // The input 0.005 breaks the relation B23 = -B13, and reading the codes replaces it with minus
  // the B13 value, 0.003.
  EXPECT_FLOAT_EQ(Atom(1).Aniso[5], -0.003f);
}

TEST_F(Atom_Lines, ErrorsAndEndsOfReading) {
  struct Case {
    std::vector<std::string> text;
    std::string message;
    // Entries present after the reading stops. Those of earlier lines stay, so "VARY occ" before a
    // failing EQUAL leaves 4, one per atom.
    int32_t count;
  };
  // Lines after the stopping one are not read: the second case ends at "cent" without an error,
  // and its count stays 1 because O1 is never reached.
  const std::vector<Case> cases = {
      {{"VARY", "VARY occ"}, "Option not defined", 0},
      {{"VARY occ Fe1", "VARY cent Fe1", "VARY occ O1"}, "", 1},
      {{"VARY occ Zz9"}, " Atom label not found for Zz9", 0},
      {{"VARY Q_Fe1"}, "Code-name not found for Q_Fe1", 0},
      {{"VARY Xc_Fe1", "VARY occ O1"}, "Option Not defined by this type of variables", 0},
      {{"FIX Xc_Fe1"}, "Option not defined for this type of variable", 0},
      {{"FIX Th_L_Fe1"}, "Code-name not found for Th_L_Fe1", 0},
      {{"VARY occ 1 2 3 4 5"}, "Only numbers in 1 2 3 4 5", 0},
      {{"VARY occ", "EQUAL Occ_Fe1"}, "EQUAL keyword needs two labels: Occ_Fe1", 4},
      {{"VARY occ", "EQUAL Fe1 Occ_O1"}, "The name Fe1 does not fit any known code-name of Oranvel", 4},
      {{"EQUAL B_Fe1 B_O1"}, "No refinable parameter was selected for B_Fe1", 0},
      {{"VARY occ", "EQUAL Occ_Fe1 O1"}, "No Oranvel code-name was found for O1", 4},
      {{"VARY occ", "EQUAL Occ_Fe1 Theta_O1"}, "Incompatible Code-name for parameter name: Theta_O1", 4},
      {{"VARY O1 xyz C1 occ O1 biso N1 bani Fe1 all O1"},
       "More than 5 option groups in the refinement line: O1 xyz C1 occ O1 biso N1 bani Fe1 all O1", 0},
  };
  for (const Case& c : cases) {
    Read(c.text);
    EXPECT_EQ(Refinement_Codes_Error(), !c.message.empty()) << c.text[0];
    EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()), c.message) << c.text[0];
    EXPECT_EQ(Refinable_Count, c.count) << c.text[0];
  }
}

TEST_F(Atom_Lines, VectorCapacityIsNeverExceeded) {
  // The steps are written out because Read would size the vector for 44 entries. Here three
  // occupancies fill it and the fourth, Occ_N1, is refused.
  const File_Lines_Type lines = Lines({"VARY occ biso"});
  Refinable_Count = 0;
  Allocate_Refinable_Vector(3);
  Clear_Refinement_Codes(atoms);
  Read_Refinement_Codes_Atoms(lines, 1, 1, atoms, group);
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()),
            "No room left in the refinable vector (capacity 3) for the parameter Occ_N1");
  EXPECT_EQ(Refinable_Count, 3);
  // The refused parameter keeps code 0 and does not point past the end of the vector.
  EXPECT_EQ(Atom(4).Occ_Code, 0);
}


TEST_F(Atom_Lines, ValuesShiftsAndSigmasFlowBackThroughEveryTie) {
  Read({"VARY xyz biso", "EQUAL B_Fe1 B_O1 0.5 B_C1 -2"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  // Values differ from entry to entry, so a quantity that used the wrong code would show up.
  for (int32_t k = 1; k <= Refinable_Count; ++k) {
    Refinable_Values[Slot(k)] = 0.1f * static_cast<float>(k);
    Refinable_Shifts[Slot(k)] = 0.01f * static_cast<float>(k);
    Refinable_Sigmas[Slot(k)] = 0.001f * static_cast<float>(k);
  }
  // The atoms are updated in place, so the shifts need a copy of the starting values to be checked
  // against.
  const Atom_Site_List_Type before = atoms;
  Set_Atoms_From_Refinable_Vector(atoms);  // shifts when no mode is given
  ASSERT_FALSE(Refinement_Codes_Error());
  for (std::size_t i = 0; i < atoms.Atoms.size(); ++i) {
    const Atom_Site_Type& a = atoms.Atoms[i];
    const Atom_Site_Type& b = before.Atoms[i];
    for (std::size_t k = 0; k < 3; ++k) {
      const int32_t c = a.Pos_Code[k];
      const float m = a.Pos_Multiplier[k];
      EXPECT_FLOAT_EQ(a.Pos[k], b.Pos[k] + (c ? m * Refinable_Shifts[Slot(c)] : 0.0f));
      EXPECT_FLOAT_EQ(a.Pos_Sigma[k], c ? m * Refinable_Sigmas[Slot(c)] : 0.0f);
    }
    const int32_t c = a.Biso_Code;
    ASSERT_GT(c, 0);
    EXPECT_FLOAT_EQ(a.Biso, b.Biso + a.Biso_Multiplier * Refinable_Shifts[Slot(c)]);
    // Sigmas carry the sign of the multiplier: B_C1, with factor -2 on entry 6, gets -2 * 0.006 =
    // -0.012.
    EXPECT_FLOAT_EQ(a.Biso_Sigma, a.Biso_Multiplier * Refinable_Sigmas[Slot(c)]);
  }
  EXPECT_EQ(Atom(3).Biso_Multiplier, -2.0f);
  Set_Atoms_From_Refinable_Vector(atoms, "Values");
  EXPECT_FLOAT_EQ(Atom(4).Pos[1], Refinable_Values[Slot(Atom(4).Pos_Code[1])]);
  // The stored value replaces the coordinate and is not brought back into the cell: entry 5 holds
  // 0.5, so z becomes -0.5.
  EXPECT_FLOAT_EQ(Atom(4).Pos[2], -Refinable_Values[Slot(Atom(4).Pos_Code[1])]);
  EXPECT_FLOAT_EQ(Atom(4).Pos_Sigma[2], -Refinable_Sigmas[Slot(Atom(4).Pos_Code[1])]);
  EXPECT_FLOAT_EQ(Atom(3).Biso, -2.0f * Refinable_Values[Slot(Atom(1).Biso_Code)]);
  // Any other mode: values stay, sigmas are written.
  const Atom_Site_List_Type set = atoms;
  Refinable_Sigmas[0] = 0.5f;
  Set_Atoms_From_Refinable_Vector(atoms, "x");
  EXPECT_EQ(atoms.Atoms[1].Pos, set.Atoms[1].Pos);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Pos_Sigma[2], 0.5f);
  // A code beyond the vector stops the walk at that quantity.
  atoms.Atoms[1].Occ_Code = Refinable_Count + 1;
  atoms.Atoms[1].Occ_Multiplier = 1.0f;
  const float biso_c1 = Atom(3).Biso;
  Set_Atoms_From_Refinable_Vector(atoms, "s");
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()), "Number of Refinable parameters is wrong");
  EXPECT_NE(Atom(2).Biso, set.Atoms[1].Biso);  // visited before the occupancy
  EXPECT_EQ(Atom(3).Biso, biso_c1);           // after it: untouched
}

TEST(NonAtomic_From_Vector, ValuesAndSigmas) {
  NonAtomic_Parameter_List_Type list;
  // The first two parameters share entry 1 with factors 1 and 0.5; the third has code 0 and must
  // not change. A shift of 0.2 gives 1 + 0.2 = 1.2 and 2 + 0.5 * 0.2 = 2.1.
  list.Params = {{1.0f, 0, 1, 1.0f, "Scalef"}, {2.0f, 0, 1, 0.5f, "Tied"}, {3.0f, 0, 0, 0.0f, "Fixed"}};
  list.N_Params = 3;
  Refinable_Count = 1;
  Allocate_Refinable_Vector(1);
  Refinable_Values[0] = 4.0f;
  Refinable_Shifts[0] = 0.2f;
  Refinable_Sigmas[0] = 0.02f;
  Set_NonAtomic_From_Refinable_Vector(list, "s");
  EXPECT_FLOAT_EQ(list.Params[0].Value, 1.2f);
  EXPECT_FLOAT_EQ(list.Params[1].Value, 2.1f);
  EXPECT_FLOAT_EQ(list.Params[1].Sigma, 0.01f);
  EXPECT_EQ(list.Params[2].Value, 3.0f);
  Set_NonAtomic_From_Refinable_Vector(list, "V");
  // In this mode the earlier 2.1 is discarded: 0.5 * 4 = 2.
  EXPECT_FLOAT_EQ(list.Params[1].Value, 2.0f);
}

}  // namespace
}  // namespace orvl
