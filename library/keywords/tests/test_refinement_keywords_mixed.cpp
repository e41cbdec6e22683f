// test_refinement_keywords_mixed.cpp
// One refinement text for all five families, driven as a program drives the module:
// size the vector, allocate the restraints, clear the codes, read each family's block,
// list, carry the vector back. The vector and the listings are pinned.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/tests/keywords_test_support.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// A short local name for the shared helper: it hands the callable an output unit and returns as
// one string what was written there.
constexpr auto Capture = keywords_test::Listing;
using atoms_test::Make_Atom;
using atoms_test::Make_Group;

// Reads a whole data file byte for byte. A file that cannot be opened is reported by name without
// ending the test, because a fatal assertion cannot be used in a function that returns a value.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ORVL_SOURCE_DIR) + "/library/keywords/tests/data/" + name);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The text: its blocks are read by the family they are for (line ranges from 1).
const std::vector<std::string> Text = {
    "! non-atomic parameters",                 // 1
    "GVARY Scalef  Cell",                      // 2
    "! atoms of rutile",                       // 3
    "VARY XYZ Ti1 O1 OCC Ti1",                 // 4
    "  vary biso O1 0.1 2.0 0.05",             // 5
    "EQUAL Occ_Ti1 Occ_O1 2",                  // 6
    "DFIX 1.95 0.02 Ti1 O1",                   // 7
    "AFIX 90.0 0.5 O1 Ti1 O1_2",               // 8
    "TFIX 180 1.0 O1 Ti1 O1_2 Ti1_1.655",      // 9
    "! magnetic atoms and domains",            // 10
    "VARY Rxyz Mn1 Mn2",                       // 11
    "EQUAL Rx_Mn1 Rx_Mn2 -1",                  // 12
    "VARY MagPh_Mn2 Ixyz Mn1",                 // 13
    "VARY magd pop_d1 pop_d2",                 // 14
    "EQUAL pop_d1 pop_d2 -1",                  // 15
    "! molecular crystal",                     // 16
    "VARY ATOMS OCC O2",                       // 17
    "VARY MOL1 CENT",                          // 18
    "EQUAL Xc_entre_Mol1 Zc_entre_Mol1 0.5",   // 19
    "! one molecule",                          // 20
    "VARY XYZ C1 ORIE C1",                     // 21
    "EQUAL X_C1 X_C2 -1",                      // 22
};

// One object per container that the readers, writers and setters take. The group serves both the
// atoms and the single molecule, while the crystal carries a group of its own.
struct Model {
  NonAtomic_Parameter_List_Type parameters;
  Atom_Site_List_Type atoms;
  Space_Group_Type group;
  Magnetic_Atom_Site_List_Type magnetic;
  Magnetic_Domain_Type domains;
  MagSymm_k_Type structure;
  Molecular_Crystal_Type crystal;
  Molecule_Type molecule;
};

// Builds the starting values. The counts beside the vectors (N_Params, Atom_Count, N_Free, N_Mol)
// are set by hand and must match the vector sizes.
Model Make_Model() {
  Model m;
  for (const char* name : {"Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma"})
    m.parameters.Params.push_back({1.0f, 0.0f, 0, 0.0f, Pad_Text(name, 20)});
  // Index 0 is the scale, 1 to 3 the cell lengths and 4 to 6 the angles. With a = b = 4.59, c =
  // 2.96 and right angles, the cell agrees with the "Tetragonal" given to the reader.
  m.parameters.Params[1].Value = m.parameters.Params[2].Value = 4.59f;
  m.parameters.Params[3].Value = 2.96f;
  for (std::size_t k = 4; k < 7; ++k) m.parameters.Params[k].Value = 90.0f;
  m.parameters.N_Params = 7;

  m.group = Make_Group("P 42/m n m");
  // O1 lies on x, x, 0, a special position of this group, so freeing its coordinates must give y
  // the code of x.
  m.atoms.Atoms = {Make_Atom("Ti1", {0, 0, 0}), Make_Atom("O1", {0.305f, 0.305f, 0})};
  m.atoms.Atom_Count = 2;
  m.atoms.Atoms[0].Biso = 0.4f;
  m.atoms.Atoms[1].Biso = 0.6f;

  Allocate_Magnetic_Atom_List(2, m.magnetic);
  m.magnetic.Atoms[0].Label = Pad_Text("Mn1", 10);
  m.magnetic.Atoms[0].Coef_Re[0] = {1.5f, 0.0f, 2.5f};
  m.magnetic.Atoms[1].Label = Pad_Text("Mn2", 10);
  // Mn2 uses the second propagation vector, so its coefficients are in row 1 (Slot(2)), while
  // those of Mn1 are in row 0. The phase below is set in that row for the same reason.
  m.magnetic.Atoms[1].Propagation_Index = 2;
  m.magnetic.Atoms[1].Coef_Phase[1] = 0.25f;
  m.domains.N_Domains = 2;
  m.domains.Dom_Labels[0][0] = Pad_Text("pop_d1", 10);
  m.domains.Dom_Labels[1][0] = Pad_Text("pop_d2", 10);
  m.domains.Populations[0][0] = 0.6f;
  m.domains.Populations[1][0] = 0.4f;

  Molecular_Crystal_Type& c = m.crystal;
  c.SpG = Make_Group("P 1");
  Set_Cell_Metrics({8, 9, 10}, {90, 90, 90}, c.Cell);
  c.Free_Atoms = {Make_Atom("O2", {0.1f, 0.2f, 0.3f})};
  c.N_Free = 1;
  // The molecule must exist in the vector before Init_Molecule can size its arrays for two atoms.
  c.Mol.resize(1);
  Init_Molecule(c.Mol[0], 2);
  c.Mol[0].Coordinates_Type = "F";
  c.Mol[0].Atom_Name = {Pad_Text("N1", 20), Pad_Text("N2", 20)};
  c.Mol[0].Centre = {0.25f, 0.5f, 0.75f};
  c.N_Mol = 1;

  Init_Molecule(m.molecule, 2);
  m.molecule.Coordinates_Type = "F";
  m.molecule.Atom_Name = {Pad_Text("C1", 20), Pad_Text("C2", 20)};
  // Unequal x and y and a nonzero z keep both atoms off the mirror planes of the group this
  // molecule is read with, so symmetry ties none of their coordinates.
  m.molecule.Atom_Coords = {{0.11f, 0.12f, 0.13f}, {0.21f, 0.22f, 0.23f}};
  m.molecule.Orient_Angles = {10.0f, 20.0f, 30.0f};
  return m;
}

// Pads each string to 256 characters and keeps the order, so that entry k of Text is line k in the
// ranges given to the readers.
File_Lines_Type Lines() {
  File_Lines_Type f;
  f.Line_Count = static_cast<int32_t>(Text.size());
  for (const std::string& l : Text) f.Text_Lines.push_back(Pad_Text(l, 256));
  return f;
}

/// Checks quantity = multiplier x value (and sigma = multiplier x sigma) of a coded quantity.
void Expect_Carried(float value, int32_t code, float multiplier, const float* sigma, const std::string& what) {
  // Code 0 means that the quantity is not refined and has no vector entry to compare with.
  if (code == 0) return;
  // These bounds protect the indexing below. A failure leaves only this helper, and the test goes
  // on to the next quantity.
  ASSERT_GE(code, 1) << what;
  ASSERT_LE(code, Refinable_Count) << what;
  // With code 3 and multiplier 0.5, for example, entry 3 holds 1.25 and the quantity must be
  // 0.625.
  EXPECT_FLOAT_EQ(value, multiplier * Refinable_Values[Slot(code)]) << what;
  if (sigma) {
    EXPECT_FLOAT_EQ(*sigma, multiplier * Refinable_Sigmas[Slot(code)]) << what;
  }
}

// The families share one vector, so entries pile up from block to block and a code in any
// container points into the same arrays. This shows numbering errors between families that
// separate tests would miss.
TEST(Mixed_Text, FiveFamiliesGiveThePinnedVectorAndListings) {
  Model m = Make_Model();
  const File_Lines_Type lines = Lines();
  // The caller's order: size, restraints, clear, read, list.
  Refinable_Count = 0;
  // The counters are globals that an earlier test in the same program may have left nonzero.
  Constraint_Count = 0;
  Allocate_Refinable_Vector(60);
  // Takes the whole text, not one block, though the restraint lines all stand in the atoms' block.
  Allocate_Module_Restraints(lines);
  Clear_Refinement_Codes(m.parameters);
  Clear_Refinement_Codes(m.atoms);
  Clear_Refinement_Codes(m.magnetic);
  Clear_Refinement_Codes(m.domains);
  Clear_Refinement_Codes(m.crystal);
  Clear_Refinement_Codes(m.molecule);
  // Ranges are inclusive and count from 1; together the five calls cover all 22 lines once. The
  // error is checked after each call, so a failure points to the block that caused it.
  Read_Refinement_Codes_NonAtomic(lines, 1, 2, m.parameters, "Tetragonal");
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  Read_Refinement_Codes_Atoms(lines, 3, 9, m.atoms, m.group);
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  Read_Refinement_Codes_Magnetic(lines, 10, 15, m.magnetic, m.domains);
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  Read_Refinement_Codes_Molecular_Crystal(lines, 16, 19, m.crystal);
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());
  Read_Refinement_Codes_Molecule(lines, 20, 22, m.molecule, m.group);
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());

  // Captured before the vector is overwritten below, so the listing shows the model's starting
  // values.
  const std::string listing = Capture([&](int32_t u) {
    Write_Refinable_Vector(u);
    Write_Refinable_Params_NonAtomic(m.parameters, u);
    Write_Refinable_Params_Atoms(m.atoms, m.group, u);
    Write_Refinable_Params_Magnetic(m.magnetic, m.domains, m.structure, u);
    Write_Refinable_Params_Molecular_Crystal(m.crystal, u);
    Write_Refinable_Params_Molecule(m.molecule, u);
  });
  EXPECT_EQ(listing, Fixture("mixed_listing.txt"));

  // The optimiser's turn: new values, sigmas; then the carry-back in value mode.
  for (int32_t k = 1; k <= Refinable_Count; ++k) {
    // Each entry gets a different value (0.75, 1.0, 1.25 and so on), so a quantity carried from
    // the wrong entry is noticed. The steps are exact in binary.
    Refinable_Values[Slot(k)] = 0.5f + 0.25f * static_cast<float>(k);
    Refinable_Sigmas[Slot(k)] = 0.001f * static_cast<float>(k);
  }
  // Mode "V" replaces each coded quantity by multiplier times entry, where shift mode would add to
  // the old value.
  Set_NonAtomic_From_Refinable_Vector(m.parameters, "V");
  Set_Atoms_From_Refinable_Vector(m.atoms, "V");
  Set_Magnetic_From_Refinable_Vector(m.magnetic, m.structure, m.domains, "V");
  Set_Molecular_Crystal_From_Refinable_Vector(m.crystal, "V");
  Set_Molecule_From_Refinable_Vector(m.molecule, "V");
  ASSERT_FALSE(Refinement_Codes_Error()) << Trim_Text(Refinement_Codes_Error_Text());

  for (const NonAtomic_Parameter_Type& p : m.parameters.Params)
    Expect_Carried(p.Value, p.Code, p.Multiplier, &p.Sigma, Trim_Text(p.Name));
  for (const Atom_Site_Type& a : m.atoms.Atoms) {
    for (std::size_t k = 0; k < 3; ++k)
      Expect_Carried(a.Pos[k], a.Pos_Code[k], a.Pos_Multiplier[k], &a.Pos_Sigma[k], a.Label);
    Expect_Carried(a.Occ, a.Occ_Code, a.Occ_Multiplier, &a.Occ_Sigma, a.Label);
    Expect_Carried(a.Biso, a.Biso_Code, a.Biso_Multiplier, &a.Biso_Sigma, a.Label);
  }
  for (const Magnetic_Atom_Site_Type& a : m.magnetic.Atoms) {
    // The coefficients are compared in the row of the atom's own propagation vector: row 1 for
    // Mn2.
    const std::size_t s = Slot(a.Propagation_Index);
    for (std::size_t k = 0; k < 3; ++k)
      Expect_Carried(a.Coef_Re[s][k], a.Coef_Re_Code[s][k], a.Coef_Re_Multiplier[s][k], &a.Coef_Re_Sigma[s][k],
                     a.Label);
    Expect_Carried(a.Coef_Phase[s], a.Coef_Phase_Code[s], a.Coef_Phase_Multiplier[s], &a.Coef_Phase_Sigma[s],
                   a.Label);
  }
  for (std::size_t d = 0; d < 2; ++d)
    Expect_Carried(m.domains.Populations[d][0], m.domains.Population_Codes[d][0],
                   m.domains.Population_Multipliers[d][0], &m.domains.Population_Sigmas[d][0], "domain");
  for (std::size_t k = 0; k < 3; ++k) {
    const Molecule_Type& c = m.crystal.Mol[0];
    // In molecules the Refs arrays hold the integer codes and the Codes arrays the multipliers,
    // unlike Code and Multiplier in atoms. No sigma is compared here, hence the null pointer.
    Expect_Carried(c.Centre[k], c.Centre_Refs[k], c.Centre_Codes[k], nullptr, "centre");
    Expect_Carried(m.molecule.Atom_Coords[0][k], m.molecule.Atom_Coord_Refs[0][k], m.molecule.Atom_Coord_Codes[0][k],
                   nullptr, "C1");
    Expect_Carried(m.molecule.Atom_Coords[1][k], m.molecule.Atom_Coord_Refs[1][k], m.molecule.Atom_Coord_Codes[1][k],
                   nullptr, "C2");
    Expect_Carried(m.molecule.Orient_Angles[k], m.molecule.Orient_Refs[k], m.molecule.Orient_Codes[k], nullptr,
                   "angle");
  }
  // The ties hold in the model: y of O1 follows x, Occ of O1 is twice Ti1's, Mn2's x is
  // minus Mn1's, the second population minus the first, zc half of xc, x of C2 minus C1's.
  EXPECT_FLOAT_EQ(m.atoms.Atoms[1].Pos[1], m.atoms.Atoms[1].Pos[0]);
  // In an EQUAL line the factor belongs to the second name: if Ti1 receives 1.5, O1 must receive
  // 3.
  EXPECT_FLOAT_EQ(m.atoms.Atoms[1].Occ, 2.0f * m.atoms.Atoms[0].Occ);
  EXPECT_FLOAT_EQ(m.magnetic.Atoms[1].Coef_Re[1][0], -m.magnetic.Atoms[0].Coef_Re[0][0]);
  // The tie is a factor, not a fixed sum: populations that began as 0.6 and 0.4 end with opposite
  // signs.
  EXPECT_FLOAT_EQ(m.domains.Populations[1][0], -m.domains.Populations[0][0]);
  EXPECT_FLOAT_EQ(m.crystal.Mol[0].Centre[2], 0.5f * m.crystal.Mol[0].Centre[0]);
  EXPECT_FLOAT_EQ(m.molecule.Atom_Coords[1][0], -m.molecule.Atom_Coords[0][0]);
  // The text has one DFIX, one AFIX and one TFIX line, and each must be counted under its own
  // kind.
  EXPECT_EQ(N_Distance_Restraints, 1);
  EXPECT_EQ(N_Angle_Restraints, 1);
  EXPECT_EQ(N_Torsion_Restraints, 1);
}

}  // namespace
}  // namespace orvl
