// test_refinement_keywords_molecules.cpp
// Molecules, molecular crystals and magnetic atoms: clearing their refinement codes and
// carrying the refinable vector back into them.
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
using atoms_test::Make_Group;

/// A vector of n entries: value k, shift 0.1 k, sigma 0.01 k for entry k.
void Vector(int32_t n) {
  Refinable_Count = n;
  Allocate_Refinable_Vector(n);
  for (int32_t k = 1; k <= n; ++k) {
    Refinable_Values[Slot(k)] = static_cast<float>(k);
    Refinable_Shifts[Slot(k)] = 0.1f * static_cast<float>(k);
    Refinable_Sigmas[Slot(k)] = 0.01f * static_cast<float>(k);
  }
}

/// A molecule of n atoms with values 1..: x of atom i is 10 i, the centre 0.25, 0.5, 0.75.
Molecule_Type Molecule(int32_t n) {
  Molecule_Type m;
  Init_Molecule(m, n);
  for (int32_t i = 0; i < n; ++i) {
    m.Atom_Coords[i] = {10.0f * static_cast<float>(i + 1), 1.0f, 2.0f};
    m.Atom_Biso[i] = 0.5f;
    m.Atom_Occ[i] = 1.0f;
  }
  m.Centre = {0.25f, 0.5f, 0.75f};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m.S_Tensor[i][j] = static_cast<float>(10 * (i + 1) + j + 1);
  return m;
}

TEST(Molecule_From_Vector, EachQuantityByItsOwnCodeAndMultiplier) {
  Vector(4);
  Molecule_Type m = Molecule(2);
  m.Atom_Coord_Refs[0][0] = 1;  // x of atom 1 and, against it, x of atom 2
  m.Atom_Coord_Codes[0][0] = 1.0f;
  m.Atom_Coord_Refs[1][0] = 1;
  m.Atom_Coord_Codes[1][0] = -1.0f;
  m.Centre_Refs[2] = 2;  // zc at half the entry
  m.Centre_Codes[2] = 0.5f;
  m.S_Refs[1][0] = 3;  // S21, not S12
  m.S_Codes[1][0] = 1.0f;
  m.Orient_Refs[0] = 4;
  m.Orient_Codes[0] = 1.0f;
  const Molecule_Type before = m;

  Set_Molecule_From_Refinable_Vector(m);  // shifts when no mode is given
  ASSERT_FALSE(Refinement_Codes_Error());
  EXPECT_FLOAT_EQ(m.Atom_Coords[0][0], 10.1f);
  EXPECT_FLOAT_EQ(m.Atom_Coords[1][0], 19.9f);
  EXPECT_FLOAT_EQ(m.Centre[2], 0.85f);
  EXPECT_FLOAT_EQ(m.S_Tensor[1][0], 21.3f);
  EXPECT_EQ(m.S_Tensor[0][1], before.S_Tensor[0][1]);
  EXPECT_FLOAT_EQ(m.Orient_Angles[0], 0.4f);
  EXPECT_EQ(m.Centre[0], before.Centre[0]);

  Set_Molecule_From_Refinable_Vector(m, "V");
  EXPECT_FLOAT_EQ(m.Atom_Coords[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m.Atom_Coords[1][0], -1.0f);
  EXPECT_FLOAT_EQ(m.Centre[2], 1.0f);
  EXPECT_FLOAT_EQ(m.S_Tensor[1][0], 3.0f);
  EXPECT_FLOAT_EQ(m.Orient_Angles[0], 4.0f);

  const Molecule_Type set = m;
  Set_Molecule_From_Refinable_Vector(m, "x");  // any other mode changes nothing
  EXPECT_EQ(m, set);

  // A code beyond the vector on T11: the centre (visited before) moves, L (after) not.
  m.T_Refs[0] = 5;
  m.T_Codes[0] = 1.0f;
  m.L_Refs[0] = 1;
  m.L_Codes[0] = 1.0f;
  Set_Molecule_From_Refinable_Vector(m, "s");
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()), "Number of Refinable parameters is wrong");
  EXPECT_FLOAT_EQ(m.Centre[2], set.Centre[2] + 0.1f);
  EXPECT_EQ(m.L_Tensor[0], set.L_Tensor[0]);
  EXPECT_EQ(m.T_Tensor[0], set.T_Tensor[0]);
}

TEST(Molecule_From_Vector, BodyWithoutAtoms) {
  Vector(1);
  Molecule_Type m = Molecule(0);
  m.Centre_Refs[0] = 1;
  m.Centre_Codes[0] = 2.0f;
  Set_Molecule_From_Refinable_Vector(m, "v");
  EXPECT_FLOAT_EQ(m.Centre[0], 2.0f);
}

TEST(Molecular_Crystal_From_Vector, FreeAtomsThenEachMoleculeOnce) {
  Vector(8);
  Molecular_Crystal_Type crystal;
  crystal.N_Free = 1;
  crystal.Free_Atoms.resize(1);
  Init_Atom(crystal.Free_Atoms[0]);
  Atom_Site_Type& free = crystal.Free_Atoms[0];
  free.Aniso = {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  free.Aniso_Code = {7, 8, 0, 0, 0, 0};
  free.Aniso_Multiplier = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  crystal.N_Mol = 2;
  crystal.Mol = {Molecule(5), Molecule(5)};
  for (int32_t i = 0; i < 2; ++i) {
    crystal.Mol[i].Centre_Refs[0] = i + 1;
    crystal.Mol[i].Centre_Codes[0] = static_cast<float>(i + 1);
  }
  Set_Molecular_Crystal_From_Refinable_Vector(crystal, "s");
  ASSERT_FALSE(Refinement_Codes_Error());
  EXPECT_FLOAT_EQ(crystal.Mol[0].Centre[0], 0.25f + 0.1f);       // once, by its own code
  EXPECT_FLOAT_EQ(crystal.Mol[1].Centre[0], 0.25f + 2 * 0.2f);   // multiplier 2, entry 2
  Set_Molecular_Crystal_From_Refinable_Vector(crystal, "V");
  EXPECT_FLOAT_EQ(free.Aniso[0], 7.0f);
  EXPECT_FLOAT_EQ(free.Aniso[1], 8.0f);
  EXPECT_FLOAT_EQ(free.Aniso[2], 0.03f);
  EXPECT_FLOAT_EQ(free.Aniso[5], 0.006f);
  EXPECT_EQ(free.Aniso_Sigma[0], 0.0f);  // a molecular crystal keeps no sigmas
  EXPECT_FLOAT_EQ(crystal.Mol[1].Centre[0], 4.0f);
}

TEST(Clear_Codes, MoleculesCrystalsAndMagneticAtoms) {
  Vector(0);
  Molecule_Type m = Molecule(3);
  m.Atom_Coord_Refs[2] = {1, 2, 3};
  m.Atom_Coord_Codes[2] = {1.0f, 1.0f, 1.0f};
  m.Atom_Occ_Ref[1] = 4;
  m.Atom_Occ_Code[1] = 1.0f;
  m.S_Refs[2][2] = 5;
  m.S_Codes[2][2] = 0.5f;
  m.T_Refs[5] = 6;
  m.T_Codes[5] = 1.0f;
  Molecular_Crystal_Type crystal;
  crystal.N_Free = 1;
  crystal.Free_Atoms.resize(1);
  crystal.Free_Atoms[0].Biso_Code = 7;
  crystal.Free_Atoms[0].Biso_Multiplier = 1.0f;
  crystal.N_Mol = 1;
  crystal.Mol = {m};
  Clear_Refinement_Codes(m);
  EXPECT_EQ(m.Atom_Coord_Refs[2], (Mol_Int_Vector{0, 0, 0}));
  EXPECT_EQ(m.Atom_Coord_Codes[2], (Mol_Vector{0, 0, 0}));
  EXPECT_EQ(m.Atom_Occ_Ref[1], 0);
  EXPECT_EQ(m.S_Refs[2][2], 0);
  EXPECT_EQ(m.S_Codes[2][2], 0.0f);
  EXPECT_EQ(m.T_Refs[5], 0);
  Clear_Refinement_Codes(crystal);
  EXPECT_EQ(crystal.Free_Atoms[0].Biso_Code, 0);
  EXPECT_EQ(crystal.Free_Atoms[0].Biso_Multiplier, 0.0f);
  EXPECT_EQ(crystal.Mol[0], m);

  Magnetic_Atom_Site_List_Type magnetic;
  Allocate_Magnetic_Atom_List(1, magnetic);
  Magnetic_Atom_Site_Type& a = magnetic.Atoms[0];
  a.Pos_Code = {1, 2, 3};
  a.Coef_Re_Code[11] = {4, 5, 6};
  a.Coef_Re_Multiplier[11] = {1, 1, 1};
  a.Coef_Im_Code[0][1] = 7;
  a.Coef_Phase_Code[5] = 8;
  a.Coef_Phase_Multiplier[5] = -1.0f;
  a.Basis_Coef_Code[11][11] = 9;
  Clear_Refinement_Codes(magnetic);
  EXPECT_EQ(a.Coef_Re_Code[11], (Atom_Code_Vector{0, 0, 0}));
  EXPECT_EQ(a.Coef_Re_Multiplier[11], (Atom_Vector{0, 0, 0}));
  EXPECT_EQ(a.Coef_Im_Code[0][1], 0);
  EXPECT_EQ(a.Coef_Phase_Code[5], 0);
  EXPECT_EQ(a.Coef_Phase_Multiplier[5], 0.0f);
  EXPECT_EQ(a.Basis_Coef_Code[11][11], 0);
  EXPECT_EQ(a.Pos_Code, (Atom_Code_Vector{1, 2, 3}));  // positions of magnetic atoms stay
}

/// A fractional molecule of atoms C1, C2, C3 in general positions of P1, read afresh.
class Molecule_Lines : public ::testing::Test {
 protected:
  Space_Group_Type group = Make_Group("P 1");
  Molecule_Type m = Molecule(3);
  void SetUp() override {
    m.Coordinates_Type = "F";
    for (int32_t i = 0; i < 3; ++i) {
      m.Atom_Name[i] = Pad_Text("C" + std::to_string(i + 1), 20);
      m.Atom_Coords[i] = {0.11f * static_cast<float>(i + 1), 0.23f, 0.37f};
    }
  }
  void Read(const std::vector<std::string>& text, int32_t capacity = 40) {
    Refinable_Count = 0;
    Constraint_Count = 0;
    Allocate_Refinable_Vector(capacity);
    Clear_Refinement_Codes(m);
    const File_Lines_Type lines = Lines(text);
    Read_Refinement_Codes_Molecule(lines, 1, lines.Line_Count, m, group);
  }
  std::string Error() const { return Trim_Text(Refinement_Codes_Error_Text()); }
};

TEST_F(Molecule_Lines, AllThenAnotherAtom) {
  Read({"vary all C1 0 1 0.01 2", "vary all C2"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Error();
  EXPECT_EQ(Names(), (std::vector<std::string>{"X_C1", "Y_C1", "Z_C1", "Occ_C1", "B_C1", "Xc_entre_Mol",
                                               "Yc_entre_Mol", "Zc_entre_Mol", "Theta_Orient_Mol", "Phi_Orient_Mol",
                                               "Chi_Orient_Mol", "X_C2", "Y_C2", "Z_C2", "Occ_C2", "B_C2"}));
  EXPECT_EQ(Refinable_Owners[0], 1);
  EXPECT_EQ(Refinable_Owners[5], 0);
  EXPECT_EQ(Refinable_Conditions[5], 2);  // centre: the group's condition
  EXPECT_EQ(Refinable_Conditions[8], 0);  // orientation under "all": none
  EXPECT_FLOAT_EQ(Refinable_Bounds[0][1], 1.0f);
  EXPECT_FLOAT_EQ(Refinable_Values[0], 0.11f);
  EXPECT_EQ(m.Atom_Occ_Ref[0], 4);
  EXPECT_EQ(m.Centre_Refs[2], 8);
  EXPECT_EQ(m.Atom_Coord_Refs[1], (Mol_Int_Vector{12, 13, 14}));
}

TEST_F(Molecule_Lines, OptionsWordsAndEndings) {
  Read({"vary cent C1 orie C1 0 360 1 3", "vary Theta_C1 Xc_C2", "vary ther C1", "fix ther C1"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Error();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Xc_Mol", "Yc_Mol", "Zc_Mol", "Theta_Mol", "Phi_Mol", "Chi_Mol"}));
  EXPECT_EQ(Refinable_Conditions[3], 3);
  Read({"vary xyz", "vary bani C1", "vary occ C1"});  // bani ends the reading, no error
  EXPECT_FALSE(Refinement_Codes_Error());
  EXPECT_EQ(Refinable_Count, 9);
  Read({"vary B11_C1"});
  EXPECT_EQ(Error(), "Option not defined");
  Read({"vary Xc_M"});
  EXPECT_EQ(Error(), " Atom label not found for Xc_M");
  Read({"vary"});
  EXPECT_EQ(Error(), "Option not defined");
  Read({"vary xyz 1 2 3 4 5"});
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Refinable_Count, 0);
  Read({"vary occ C1 xyz C1 biso C1 cent C1 orie C1 ther C1"});  // six groups
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Refinable_Count, 0);
  Read({"vary xyz"}, 4);  // no room: refused with a message, the vector full
  EXPECT_EQ(Error(), "No room left in the refinable vector (capacity 4) for the parameter X_C3");
  EXPECT_EQ(Refinable_Count, 4);
  EXPECT_EQ(m.Atom_Coord_Refs[1], (Mol_Int_Vector{4, 0, 0}));
  EXPECT_EQ(m.Atom_Coord_Codes[1][1], 0.0f);
}

TEST_F(Molecule_Lines, FixRenumbers) {
  Read({"vary xyz C1 C2", "equal X_C2 Y_C1", "fix X_C2"});
  // Y_C1 (entry 2) followed X_C2 (entry 4, then 3): fixing X_C2 frees both.
  ASSERT_FALSE(Refinement_Codes_Error()) << Error();
  EXPECT_EQ(Names(), (std::vector<std::string>{"X_C1", "Z_C1", "Y_C2", "Z_C2"}));
  EXPECT_EQ(m.Atom_Coord_Refs[0], (Mol_Int_Vector{1, 0, 2}));
  EXPECT_EQ(m.Atom_Coord_Codes[0][1], 0.0f);
  EXPECT_EQ(m.Atom_Coord_Refs[1], (Mol_Int_Vector{0, 3, 4}));
}

TEST_F(Molecule_Lines, EqualRelations) {
  Read({"vary xyz C1 C2", "equal X_C1 X_C2 0.5"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Error();
  EXPECT_EQ(Refinable_Count, 5);
  EXPECT_EQ(m.Atom_Coord_Refs[1], (Mol_Int_Vector{1, 4, 5}));
  EXPECT_EQ(m.Atom_Coord_Codes[1][0], 0.5f);
  EXPECT_EQ(Constraint_Count, 1);
  Read({"vary xyz C1 C2", "equal X_C2 X_C1"});  // X_C1's entry lies below the father's
  EXPECT_EQ(m.Atom_Coord_Refs[0][0], 3);
  EXPECT_EQ(m.Atom_Coord_Refs[1][0], 3);
  EXPECT_EQ(Trim_Text(Refinable_Names[2]), "X_C2");
  Read({"vary xyz C1", "equal X_C1 Y_C3 Xc_C1 -1"});  // related quantities without codes
  EXPECT_EQ(m.Atom_Coord_Refs[2][1], 1);
  EXPECT_EQ(m.Atom_Coord_Codes[2][1], 1.0f);
  EXPECT_EQ(m.Centre_Refs[0], 1);
  EXPECT_EQ(m.Centre_Codes[0], -1.0f);
  EXPECT_EQ(Refinable_Count, 3);
}

// A related quantity that already follows the father keeps that code and takes the new
// factor; the father's entry stays.
TEST_F(Molecule_Lines, EqualOnTheFathersOwnCodeKeepsTheFather) {
  Read({"vary xyz C1 cent C1", "equal X_C1 X_C2 0.5", "equal X_C1 X_C2 2", "equal Xc_C1 Yc_C1", "equal Xc_C1 Yc_C1 3"});
  ASSERT_FALSE(Refinement_Codes_Error()) << Error();
  EXPECT_EQ(Refinable_Count, 5);
  EXPECT_EQ(m.Atom_Coord_Refs[0][0], 1);
  EXPECT_EQ(m.Atom_Coord_Codes[0][0], 1.0f);
  EXPECT_EQ(m.Atom_Coord_Refs[1][0], 1);
  EXPECT_EQ(m.Atom_Coord_Codes[1][0], 2.0f);
  EXPECT_EQ(m.Centre_Refs[0], 4);
  EXPECT_EQ(m.Centre_Refs[1], 4);
  EXPECT_EQ(m.Centre_Codes[1], 3.0f);
  EXPECT_EQ(Trim_Text(Refinable_Names[0]), "X_C1");
}

TEST_F(Molecule_Lines, EqualFailures) {
  struct Case {
    std::string line, message;
  };
  for (const Case& c : std::vector<Case>{
           {"equal X_C1", "EQUAL keyword needs two labels: X_C1"},
           {"equal XC1 X_C2", "The name XC1 does not fit any known code-name of Oranvel"},
           {"equal Th_L_C1 X_C2", "Code-name not found for parameter name: Th_L_C1"},
           {"equal X_C9 X_C2", "Incompatible relation: X_C9"},
           {"equal B11_C1 X_C2", "Incompatible Code-name for parameter name: B11_C1"},
           {"equal Y_C1 X_C2", "No refinable parameter was selected for Y_C1"},
           {"equal X_C1 XC2", "No Oranvel code-name was found for XC2"},
           {"equal X_C1 Q_C2", "Code-name not found for Q_C2"},
           {"equal X_C1 Z_C9", "Incompatible relation: Z_C9"},
           {"equal X_C1 B22_C2", "Incompatible Code-name for B22_C2"},
       }) {
    Read({"vary x_C1", c.line});
    EXPECT_TRUE(Refinement_Codes_Error()) << c.line;
    EXPECT_EQ(Error(), c.message) << c.line;
  }
  // More than thirty words have no room: refused, nothing tied (lines are cut at 132
  // characters, so the routine gets the text directly).
  std::string text = "X_C1";
  for (int i = 0; i < 30; ++i) text += " X_C2";
  Read_Equal_Relation_Molecule(text, m);
  EXPECT_EQ(Error(), ("More than 30 words in the EQUAL line: " + text).substr(0, 150));
  EXPECT_EQ(m.Atom_Coord_Refs[1][0], 0);
}

/// An atom on the site x, x, 0 of P 4/m m m (a = b = 10, c = 5) in each coordinate kind:
/// x free, y following x, z fixed, as an atom at those fractional coordinates.
TEST(Molecule_Site_Symmetry, FractionalCoordinatesOfEveryKind) {
  const Space_Group_Type group = Make_Group("P 4/m m m");
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 5}, {90, 90, 90}, cell);
  Atom_Code_Vector expected{};
  Atom_Vector expected_multipliers{1, 1, 1};
  int32_t n = 0;
  Get_Position_Codes_From_Stabilizer({0.1f, 0.1f, 0.0f}, group, n, expected, expected_multipliers);
  ASSERT_EQ(expected, (Atom_Code_Vector{1, 1, 0}));

  // Cartesian and spherical: one atom at (1, 1, 0) of a molecule centred at the origin
  // with unit orientation; Z-matrix: atom 1 at the molecule's origin, centred at the site.
  Molecule_Type cartesian = Molecule(1);
  cartesian.Coordinates_Type = "C";
  cartesian.In_Crystal = true;
  cartesian.Centre = {0, 0, 0};
  cartesian.Atom_Name[0] = Pad_Text("C1", 20);
  cartesian.Atom_Coords[0] = {1, 1, 0};
  Molecule_Type spherical;
  Cartesian_to_Spherical(cartesian, &spherical);
  ASSERT_FALSE(Molecules_Error()) << Trim_Text(Molecules_Error_Text());
  Molecule_Type zmatrix = Molecule(3);
  zmatrix.Coordinates_Type = "Z";
  zmatrix.In_Crystal = true;
  zmatrix.Centre = {0.1f, 0.1f, 0.0f};
  for (int32_t i = 0; i < 3; ++i) zmatrix.Atom_Name[i] = Pad_Text("C" + std::to_string(i + 1), 20);
  zmatrix.Atom_Coords = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 109.5f, 0}};
  zmatrix.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
  Molecule_Type fractional = Molecule(1);
  fractional.Coordinates_Type = "F";
  fractional.Atom_Name[0] = Pad_Text("C1", 20);
  fractional.Atom_Coords[0] = {0.1f, 0.1f, 0.0f};

  for (Molecule_Type* m : {&fractional, &cartesian, &spherical, &zmatrix}) {
    Refinable_Count = 0;
    Allocate_Refinable_Vector(10);
    Clear_Refinement_Codes(*m);
    const File_Lines_Type lines = Lines({"vary xyz C1"});
    Read_Refinement_Codes_Molecule(lines, 1, 1, *m, group, &cell);
    ASSERT_FALSE(Refinement_Codes_Error()) << m->Coordinates_Type << ": " << Trim_Text(Refinement_Codes_Error_Text());
    EXPECT_EQ(m->Atom_Coord_Refs[0], expected) << m->Coordinates_Type;
    EXPECT_EQ(m->Atom_Coord_Codes[0], expected_multipliers) << m->Coordinates_Type;
    EXPECT_EQ(Names(), (std::vector<std::string>{"X_C1"})) << m->Coordinates_Type;
  }
  // Without the cell a Cartesian molecule's coordinates cannot be freed.
  Refinable_Count = 0;
  Clear_Refinement_Codes(cartesian);
  const File_Lines_Type lines = Lines({"vary xyz C1"});
  Read_Refinement_Codes_Molecule(lines, 1, 1, cartesian, group);
  EXPECT_TRUE(Refinement_Codes_Error());
  EXPECT_EQ(Trim_Text(Refinement_Codes_Error_Text()), "The cell is needed for the fractional coordinates of atom C1");
  EXPECT_EQ(Refinable_Count, 0);
}

}  // namespace
}  // namespace orvl
