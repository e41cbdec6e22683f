// test_refinement_keywords_molecules.cpp
// Molecules, molecular crystals and magnetic atoms: clearing their refinement codes and
// carrying the refinable vector back into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/keywords/refinement_keywords.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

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
  ASSERT_FALSE(Refinement_Error);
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
  EXPECT_TRUE(Refinement_Error);
  EXPECT_EQ(Trim_Text(Refinement_Error_Message), "Number of Refinable parameters is wrong");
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
  ASSERT_FALSE(Refinement_Error);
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

}  // namespace
}  // namespace orvl
