// test_refinement_keywords_crystal.cpp
// VARY, FIX and EQUAL lines of molecular crystals: free atoms, the atoms of molecules and
// the molecule bodies, with atoms numbered across the crystal.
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
using keywords_test::Message;
using atoms_test::Make_Atom;
using atoms_test::Make_Group;

std::vector<int32_t> Owners() {
  return std::vector<int32_t>(Refinable_Owners.begin(), Refinable_Owners.begin() + Refinable_Count);
}

/// Free atoms O1 (1) and O2 (2); molecules 1 and 3 of atoms C1..C5, molecule 2 of atoms
/// N1..N5 (crystal atoms 3-7, 8-12, 13-17), fractional, in P 1.
Molecular_Crystal_Type Crystal(const std::string& group = "P 1") {
  Refinable_Count = 0;
  Constraint_Count = 0;
  Allocate_Refinable_Vector(200);
  Molecular_Crystal_Type c;
  c.N_Free = 2;
  c.Free_Atoms = {Make_Atom("O1", {0.1f, 0.2f, 0.3f}), Make_Atom("O2", {0.4f, 0.5f, 0.6f})};
  c.SpG = Make_Group(group);
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, c.Cell);
  c.N_Mol = 3;
  c.Mol.resize(3);
  for (int32_t k = 0; k < 3; ++k) {
    Molecule_Type& m = c.Mol[static_cast<std::size_t>(k)];
    Init_Molecule(m, 5);
    m.Coordinates_Type = "F";
    for (int32_t j = 0; j < 5; ++j) {
      m.Atom_Name[static_cast<std::size_t>(j)] = Pad_Text((k == 1 ? "N" : "C") + std::to_string(j + 1), 20);
      m.Atom_Coords[static_cast<std::size_t>(j)] = {0.05f * static_cast<float>(j + 1), 0.2f, 0.3f};
      m.Atom_Occ[static_cast<std::size_t>(j)] = 1.0f;
    }
    m.Centre = {0.1f * static_cast<float>(k + 1), 0.5f, 0.5f};
    m.Orient_Angles = {10.0f * static_cast<float>(k + 1), 20.0f, 30.0f};
  }
  Clear_Refinement_Codes(c);
  Clear_Refinement_Codes_Error();
  return c;
}

void Read(const std::vector<std::string>& lines, Molecular_Crystal_Type& c) {
  const File_Lines_Type f = Lines(lines);
  Read_Refinement_Codes_Molecular_Crystal(f, 1, f.Line_Count, c);
}

TEST(Crystal_Lines, SelectorWordChoosesFreeAtomsOrMolecules) {
  Molecular_Crystal_Type c = Crystal();
  Read({"VARY MOL2 XYZ"}, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  ASSERT_EQ(Refinable_Count, 15);
  EXPECT_EQ(Names()[0], "X_N1");
  EXPECT_EQ(Names()[14], "Z_N5");
  EXPECT_EQ(Refinable_Owners[0], 8);
  EXPECT_EQ(Refinable_Owners[14], 12);
  EXPECT_EQ(Refinable_Bounds[0], (std::array<float, 3>{0.0f, 0.0f, 0.0f}));

  c = Crystal();
  Read({"  vary mol xyz 0.0 1.0 0.01 ! every atom of every molecule"}, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  ASSERT_EQ(Refinable_Count, 45);
  EXPECT_FLOAT_EQ(Refinable_Bounds[44][1], 1.0f);
  EXPECT_FLOAT_EQ(Refinable_Bounds[44][2], 0.01f);
  EXPECT_EQ(Refinable_Owners[44], 17);

  c = Crystal();
  Read({"VARY ATOMS XYZ O1 0.1 0.2 0.005 2 O2", "VARY ATOMS OCC O1 O2", "FIX ATOMS OCC O1 O2"}, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"X_O1", "Y_O1", "Z_O1", "X_O2", "Y_O2", "Z_O2"}));
  EXPECT_FLOAT_EQ(Refinable_Bounds[0][0], 0.1f);
  EXPECT_FLOAT_EQ(Refinable_Bounds[0][1], 0.2f);
  EXPECT_FLOAT_EQ(Refinable_Bounds[0][2], 0.005f);
  EXPECT_EQ(Refinable_Conditions[0], 2);
  EXPECT_EQ(Refinable_Bounds[3], (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(c.Free_Atoms[1].Occ_Code, 0);

  // With all molecules selected the last molecule holding the label wins.
  c = Crystal();
  Read({"VARY MOLECULES OCC C1"}, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Owners(), (std::vector<int32_t>{13}));
  EXPECT_EQ(c.Mol[2].Atom_Occ_Ref[0], 1);
  EXPECT_EQ(c.Mol[0].Atom_Occ_Ref[0], 0);
}

TEST(Crystal_Lines, BodiesAndTheirNames) {
  Molecular_Crystal_Type c = Crystal();
  Read({"VARY MOL1 CENT", "VARY MOL2 ORIE C1"}, c);  // C1 is no atom of molecule 2
  EXPECT_EQ(Message(), " Atom label not found for C1");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Xc_entre_Mol1", "Yc_entre_Mol1", "Zc_entre_Mol1"}));
  EXPECT_EQ(Owners(), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_FLOAT_EQ(Refinable_Values[0], 0.1f);

  // A code name over all molecules is named "Mol", over one molecule "entre_Mol".
  c = Crystal();
  Read({"VARY MOL Yc_C1", "VARY MOL2 Yc_N3 Theta_N1"}, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Yc_Mol1", "Yc_Mol2", "Yc_Mol3", "Theta_Orient_Mol2"}));
  EXPECT_EQ(Owners(), (std::vector<int32_t>{-1, -2, -3, -2}));

  // "all" on a free atom with every molecule selected: the atom, then all centres, then
  // all orientations; with the free atoms selected the atom, then the refusal.
  c = Crystal();
  Set_Codes_Option_Molecular_Crystal(5, "var", 1, 0, {0, 0, 0}, 0, c, 0);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  ASSERT_EQ(Refinable_Count, 11 + 9 + 9);
  EXPECT_EQ(Names()[10], "B23_O1");
  EXPECT_EQ(Names()[11], "Xc_entre_Mol1");
  EXPECT_EQ(Names()[14], "Xc_entre_Mol2");
  EXPECT_EQ(Names()[20], "Theta_Orient_Mol1");
  c = Crystal();
  Set_Codes_Option_Molecular_Crystal(5, "var", 2, 0, {0, 0, 0}, 0, c, -1);
  EXPECT_EQ(Message(), "Option Not defined");
  EXPECT_EQ(Refinable_Count, 11);

  // Molecule atoms: 5 atoms of molecule 1, so crystal atom 2 + 3 is its atom 3.
  c = Crystal();
  Set_Codes_Option_Molecular_Crystal(2, "var", 5, 0, {0, 0, 0}, 0, c, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Occ_C3"}));
  EXPECT_EQ(Owners(), (std::vector<int32_t>{5}));
  EXPECT_EQ(c.Mol[2].Atom_Occ_Ref[2], 0);
}

TEST(Crystal_Lines, Refusals) {
  struct Case {
    std::string line, message;
  };
  for (const Case& k : std::vector<Case>{
           {"FIX OCC O1", "Option Not defined"},  // OCC taken as the selector word
           {"VARY ATOMS CENT", "Option Not defined"},
           {"VARY MOL1 bani C1", "Option Not defined"},
           {"VARY MOL1 B11_C1", "Option Not defined"},
           {"VARY MOL1 Th_L_C1", "Code-name not found for Th_L_C1"},
           {"VARY ATOMS XYZ OCaFe1", " Atom label not found for OCaFe1"},
           {"VARY MOL2a XYZ", "No molecule number after MOL in MOL2a"},
           {"VARY MOL1.5 XYZ", "No molecule number after MOL in MOL1.5"},
           {"VARY MOL4 XYZ", "No molecule 4 in the crystal for MOL4"},
           {"VARY ATOMS XYZ O1 OCC O1 BISO O1 ALL O2 CENT ORIE",
            "More than 5 option groups in the refinement line: XYZ O1 OCC O1 BISO O1 ALL O2 CENT ORIE"},
           {"VARY ATOMS 1 2 3 4 5", "Only numbers in 1 2 3 4 5"}}) {
    Molecular_Crystal_Type c = Crystal();
    Read({k.line, "VARY ATOMS XYZ O2"}, c);
    EXPECT_TRUE(Refinement_Codes_Error()) << k.line;
    EXPECT_EQ(Message(), k.message) << k.line;
    EXPECT_EQ(Refinable_Count, 0) << k.line;  // the reading stops at the failing line
  }
  // Key 8 and the tensor names change nothing and report nothing.
  Molecular_Crystal_Type c = Crystal();
  Set_Codes_Option_Molecular_Crystal(8, "var", 3, 0, {0, 0, 0}, 0, c, 1);
  Set_Codes_Option_Molecular_Crystal(0, "var", 3, 19, {0, 0, 0}, 0, c, 1);
  EXPECT_FALSE(Refinement_Codes_Error());
  Set_Codes_Option_Molecular_Crystal(1, "var", 18, 0, {0, 0, 0}, 0, c, 1);
  EXPECT_EQ(Message(), "Number of atom no defined");
  EXPECT_EQ(Refinable_Count, 0);
}

TEST(Crystal_Lines, FixRenumbersTheWholeCrystal) {
  Molecular_Crystal_Type c = Crystal();
  Read({"VARY ATOMS OCC O1 O2", "VARY MOL1 OCC C1", "VARY MOL3 CENT"}, c);
  ASSERT_EQ(Refinable_Count, 6);
  Read({"FIX MOL1 Xc_C1"}, c);  // nothing: molecule 1's centre is not refined
  ASSERT_EQ(Refinable_Count, 6);
  Read({"FIX MOL3 Xc_C2"}, c);  // code 4
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Occ_O1", "Occ_O2", "Occ_C1", "Yc_entre_Mol3", "Zc_entre_Mol3"}));
  EXPECT_EQ(c.Mol[2].Centre_Refs, (Mol_Int_Vector{0, 4, 5}));
  EXPECT_EQ(c.Mol[2].Centre_Codes[0], 0.0f);
  EXPECT_EQ(c.Mol[0].Atom_Occ_Ref[0], 3);
}

TEST(Crystal_Equal, RelationsOfAtomsAndBodies) {
  Molecular_Crystal_Type c = Crystal();
  Read({"VARY MOL2 X_N2", "VARY ATOMS X_O1 Y_O2", "EQUAL X_O1 X_N2 -1.0 Y_O1"}, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  // X_N2 (code 1, below X_O1's 2) lost its entry; X_O1 now 1 drives X_N2 and Y_O1.
  EXPECT_EQ(Names(), (std::vector<std::string>{"X_O1", "Y_O2"}));
  EXPECT_EQ(c.Mol[1].Atom_Coord_Refs[1][0], 1);
  EXPECT_FLOAT_EQ(c.Mol[1].Atom_Coord_Codes[1][0], -1.0f);
  EXPECT_EQ(c.Free_Atoms[0].Pos_Code[1], 1);
  EXPECT_FLOAT_EQ(c.Free_Atoms[0].Pos_Multiplier[1], 1.0f);
  EXPECT_EQ(Constraint_Count, 2);

  // Bodies: one molecule by number, all of them by Mol alone.
  c = Crystal();
  Read({"VARY MOL1 CENT", "VARY MOL2 ORIE", "EQUAL Xc_entre_Mol1 Xc_entre_Mol2 Xc_entre_Mol3",
        "EQUAL Theta_Orient_Mol2 Theta_Orient_Mol3 0.5"},
       c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Constraint_Count, 3);
  EXPECT_EQ(c.Mol[1].Centre_Refs[0], 1);
  EXPECT_EQ(c.Mol[2].Centre_Refs[0], 1);
  EXPECT_EQ(c.Mol[2].Orient_Refs[0], 4);
  EXPECT_FLOAT_EQ(c.Mol[2].Orient_Codes[0], 0.5f);

  // A relation over every molecule that reaches the father's own molecule keeps the
  // father's entry: its parameter only takes the factor.
  c = Crystal();
  Read({"VARY MOL1 Yc_C1", "VARY MOL2 Yc_N1", "EQUAL Yc_entre_Mol1 Yc_Mol 2"}, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Yc_entre_Mol1"}));
  for (std::size_t m = 0; m < 3; ++m) {
    EXPECT_EQ(c.Mol[m].Centre_Refs[1], 1) << m;
    EXPECT_FLOAT_EQ(c.Mol[m].Centre_Codes[1], 2.0f) << m;
  }
  EXPECT_EQ(Constraint_Count, 3);

  // Bns_ ties the six terms to those of the father's free atom.
  c = Crystal();
  Read({"VARY ATOMS BANI O1", "EQUAL B11_O1 Bns_O2 0.5"}, c);
  ASSERT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(c.Free_Atoms[1].Aniso_Code, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Constraint_Count, 6);
}

TEST(Crystal_Equal, Refusals) {
  struct Case {
    std::string text, message;
  };
  Molecular_Crystal_Type c = Crystal();
  Read({"VARY ATOMS X_O1", "VARY MOL1 Xc_C1"}, c);
  ASSERT_EQ(Refinable_Count, 2);
  for (const Case& k : std::vector<Case>{
           {"X_O1", "EQUAL keyword needs two labels: X_O1"},
           {"O1 X_O2", "The name O1 does not fit any known code-name of Oranvel"},
           {"Q_O1 X_O2", "Code-name not found for parameter name: Q_O1"},
           {"X_Fe1 X_O2", "Incompatible option for parameter name: X_Fe1"},
           {"Bns_O1 X_C1", "No refinable parameter was selected for Bns_O1"},
           {"X_O1 O2", "No Oranvel code-name was found for O2"},
           {"X_O1 Th_L_x", "Code-name not found for Th_L_x"},
           {"X_O1 B11_C1", "Option no valid"},
           {"X_O1 Xc_C1", "Option no valid"},  // a body name without MOL
           {"Xc_entre_Mol1 Xc_Molx", "No molecule number after MOL in Xc_Molx"},
           {"Xc_entre_Mol1 Xc_entre_Mol7", "No molecule 7 in the crystal for Xc_entre_Mol7"},
           {"Xc_entre_Mol1 Bns_O2", "Option no valid"}}) {
    Read_Equal_Relation_Molecular_Crystal(k.text, c);
    EXPECT_TRUE(Refinement_Codes_Error()) << k.text;
    EXPECT_EQ(Message(), k.message) << k.text;
  }
  EXPECT_EQ(Refinable_Count, 2);
  // An atom label holding "MOL" is read as a label.
  c.Free_Atoms[1].Label = Pad_Text("MOLa", 20);
  Read_Equal_Relation_Molecular_Crystal("X_O1 X_MOLa", c);
  EXPECT_FALSE(Refinement_Codes_Error()) << Message();
  EXPECT_EQ(c.Free_Atoms[1].Pos_Code[0], 1);
}

/// A molecule atom on the site x, x, 0 of P 4/m m m (a 10 A cell): its coordinates follow
/// the site symmetry of its fractional position whatever the molecule's coordinate kind.
TEST(Crystal_Lines, MoleculeAtomsOnSpecialPositions) {
  Molecule_Type fractional;
  Init_Molecule(fractional, 1);
  fractional.Coordinates_Type = "F";
  fractional.Atom_Name[0] = Pad_Text("C1", 20);
  fractional.Atom_Coords[0] = {0.1f, 0.1f, 0};
  // Cartesian and spherical: the atom at (1, 1, 0) of a molecule at the origin.
  Molecule_Type cartesian = fractional;
  cartesian.Coordinates_Type = "C";
  cartesian.In_Crystal = true;
  cartesian.Atom_Coords[0] = {1, 1, 0};
  Molecule_Type spherical;
  Cartesian_to_Spherical(cartesian, &spherical);
  ASSERT_FALSE(Molecules_Error()) << Trim_Text(Molecules_Error_Text());
  // Z-matrix: atom 1 at the molecule's origin, the molecule centred on the site.
  Molecule_Type zmatrix;
  Init_Molecule(zmatrix, 3);
  zmatrix.Coordinates_Type = "Z";
  zmatrix.In_Crystal = true;
  zmatrix.Centre = {0.1f, 0.1f, 0.0f};
  for (int32_t i = 0; i < 3; ++i) zmatrix.Atom_Name[static_cast<std::size_t>(i)] = Pad_Text("C" + std::to_string(i + 1), 20);
  zmatrix.Atom_Coords = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 109.5f, 0}};
  zmatrix.Atom_Connect = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
  for (const Molecule_Type* kind : {&fractional, &cartesian, &spherical, &zmatrix}) {
    Molecular_Crystal_Type c = Crystal("P 4/m m m");
    c.Mol[0] = *kind;
    Clear_Refinement_Codes(c);
    Read({"VARY MOL1 XYZ C1"}, c);
    ASSERT_FALSE(Refinement_Codes_Error()) << kind->Coordinates_Type << ": " << Message();
    EXPECT_EQ(c.Mol[0].Atom_Coord_Refs[0], (Mol_Int_Vector{1, 1, 0})) << kind->Coordinates_Type;
    EXPECT_EQ(Names(), (std::vector<std::string>{"X_C1"})) << kind->Coordinates_Type;
  }
}

}  // namespace
}  // namespace orvl
