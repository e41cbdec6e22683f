// test_refinement_keywords_listing.cpp
// Listings of refinable parameters, constraint relations and the vector, pinned
// character for character (the row formats checked with gfortran).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/tests/keywords_test_support.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

constexpr auto Capture = keywords_test::Listing;
using atoms_test::Make_Atom;
using atoms_test::Make_Group;

/// A vector of the given entries (name, value, lower, upper, step, condition, owner).
struct Entry {
  std::string name;
  float value;
  std::array<float, 3> bounds;
  int32_t condition, owner;
};

void Vector(const std::vector<Entry>& entries, int32_t constraints) {
  Refinable_Count = 0;
  Constraint_Count = constraints;
  Allocate_Refinable_Vector(20);
  Allocate_Module_Restraints(File_Lines_Type{});
  for (const Entry& e : entries) Add_Refinable_Parameter(e.value, e.name, e.bounds, e.condition, e.owner);
}

const std::string Header = "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier    N.Atom\n";
const std::string Header_NonAtomic = "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier   Order in Model\n";

TEST(Refinable_Listing, AtomsWithTiesLongNamesAndAnInvalidCode) {
  Vector({{"X_O1", 0.125f, {0.0f, 1.0f, 0.01f}, 2, 1}, {"Occ_O1", 1234.5f, {-100.5f, 99.99999f, 0.0f}, 0, 1}}, 2);
  Atom_Site_List_Type atoms;
  atoms.Atom_Count = 2;
  atoms.Atoms = {Make_Atom("O1", {0.125f, 0.25f, 0.5f}), Make_Atom("Fe2LongLabelXYZW", {0, 0, 0})};
  atoms.Atoms[0].Pos_Code = {1, 1, 0};
  atoms.Atoms[0].Pos_Multiplier = {1.0f, -1.0f, 0.0f};
  atoms.Atoms[0].Occ_Code = 2;
  atoms.Atoms[0].Occ_Multiplier = 1.0f;
  atoms.Atoms[1].Pos_Code[0] = 1;
  atoms.Atoms[1].Pos_Multiplier[0] = 0.5f;
  atoms.Atoms[1].Aniso_Code[0] = 7;  // beyond the vector: listed, never read
  atoms.Atoms[1].Aniso_Multiplier[0] = 1.0f;
  const std::string expected =
      std::string(" \n"
                  " => Refinable Parameters:     2\n"
                  " \n") +
      Header + " " + std::string(123, '=') + "\n" +
      "    X_O1         1        X_O1          0.1250        0.0000        1.0000        0.0100         2         1.000        1\n"
      "    Y_O1         1        X_O1          0.1250        0.0000        1.0000        0.0100         2        -1.000        1\n"
      "    Occ_O1       2        Occ_O1      ********      ********      100.0000        0.0000         0         1.000        1\n"
      "    X_Fe2LongLa  1XYZW    X_O1          0.1250        0.0000        1.0000        0.0100         2         0.500        1\n"
      "    B11_Fe2Long  7elXYZW  Invalid code: no such refinable parameter                                        1.000\n" +
      " \n"
      " => Constraints relations:     2\n"
      " \n"
      "       N.Constr     Name      Father    Factor\n"
      "    " + std::string(45, '=') + "\n" +
      "           1        Y_O1      X_O1     -1.0000\n"
      "           2        X_Fe2LongLX_O1XYZW  0.5000\n";
  EXPECT_EQ(Capture([&](int32_t u) { Write_Refinable_Params_Atoms(atoms, Make_Group("P 1"), u); }), expected);

  // An empty vector: no heading and no rows, the constraint heading still.
  Vector({}, 1);
  EXPECT_EQ(Capture([&](int32_t u) { Write_Refinable_Params_Atoms(atoms, Make_Group("P 1"), u); }),
            std::string(" \n"
      " => Constraints relations:     1\n"
      " \n"
      "       N.Constr     Name      Father    Factor\n"
      "    " + std::string(45, '=') + "\n"));
}

TEST(Refinable_Listing, MagneticAtomsInTheirFrameAndChiralDomains) {
  Vector({{"Rm_Mn1", 2.5f, {0.0f, 5.0f, 0.1f}, 0, 1},
          {"MagPh_Mn1", 0.25f, {0.0f, 0.0f, 0.0f}, 0, 1},
          {"C3_Mn1", -0.75f, {-1.0f, 1.0f, 0.0f}, 0, 1},
          {"dB", 0.5f, {0.0f, 1.0f, 0.01f}, 1, 0}},
         0);
  Magnetic_Atom_Site_List_Type atoms;
  Allocate_Magnetic_Atom_List(2, atoms);
  atoms.Atoms[0].Label = Pad_Text("Mn1", 10);
  atoms.Atoms[0].Propagation_Index = 2;
  atoms.Atoms[0].Coef_Re_Code[1][0] = 1;
  atoms.Atoms[0].Coef_Re_Multiplier[1][0] = 1.0f;
  atoms.Atoms[0].Coef_Re_Code[0][1] = 1;  // another set: not listed
  atoms.Atoms[0].Coef_Phase_Code[1] = 2;
  atoms.Atoms[0].Coef_Phase_Multiplier[1] = 1.0f;
  atoms.Atoms[0].Basis_Coef_Code[1][2] = 3;
  atoms.Atoms[0].Basis_Coef_Multiplier[1][2] = 1.0f;
  atoms.Atoms[1].Label = Pad_Text("Mn2", 10);
  atoms.Atoms[1].Propagation_Index = 13;  // outside the sets: no rows
  atoms.Atoms[1].Coef_Phase_Code[0] = 2;
  Magnetic_Domain_Type d;
  d.N_Domains = 1;
  d.Chiral = true;
  d.Dom_Labels[0] = {Pad_Text("dA", 10), Pad_Text("dB", 10)};
  d.Population_Codes[0] = {0, 4};
  d.Population_Multipliers[0] = {0.0f, 0.5f};
  MagSymm_k_Type structure;
  structure.Moment_Frame = "Spherical_Frame";
  const std::string expected =
      std::string(" \n"
                  " => Refinable Parameters:     4\n"
                  " \n") +
      Header + " " + std::string(123, '=') + "\n" +
      "    Rm_Mn1       1        Rm_Mn1        2.5000        0.0000        5.0000        0.1000         0         1.000        1\n"
      "    MagPh_Mn1    2        MagPh_Mn1     0.2500        0.0000        0.0000        0.0000         0         1.000        1\n"
      "    C3_Mn1       3        C3_Mn1       -0.7500       -1.0000        1.0000        0.0000         0         1.000        1\n"
      "    dB           4        dB            0.5000        0.0000        1.0000        0.0100         1         0.500        0\n";
  EXPECT_EQ(Capture([&](int32_t u) { Write_Refinable_Params_Magnetic(atoms, d, structure, u); }), expected);
}

TEST(Refinable_Listing, MoleculeAtomsAndBodyWithTheirConstraints) {
  Vector({{"X_C1", 0.1f, {0, 0, 0}, 0, 1}, {"Yc_Mol", 0.5f, {0, 0, 0}, 0, 0}, {"Th_L_x", 0.01f, {0, 0, 0}, 0, 0}}, 2);
  Molecule_Type m;
  Init_Molecule(m, 2);
  m.Atom_Name = {Pad_Text("C1", 20), Pad_Text("C2", 20)};
  m.Atom_Coord_Refs[0][0] = 1;
  m.Atom_Coord_Codes[0][0] = 1.0f;
  m.Atom_Coord_Refs[1][0] = 1;
  m.Atom_Coord_Codes[1][0] = -1.0f;
  m.Centre_Refs = {0, 2, 2};
  m.Centre_Codes = {0.0f, 1.0f, 0.5f};
  m.T_Refs[0] = 3;
  m.T_Codes[0] = 1.0f;
  const std::string expected =
      std::string(" \n"
                  " => Refinable Parameters:     3\n"
                  " \n"
                  " \n") +
      Header + " " + std::string(123, '=') + "\n" +
      "    X_C1         1        X_C1          0.1000        0.0000        0.0000        0.0000         0         1.000        1\n"
      "    X_C2         1        X_C1          0.1000        0.0000        0.0000        0.0000         0        -1.000        1\n" +
      " \n" +
      "    Yc_entre     2        Yc_Mol        0.5000        0.0000        0.0000        0.0000         0         1.000        0\n"
      "    Zc_entre     2        Yc_Mol        0.5000        0.0000        0.0000        0.0000         0         0.500        0\n"
      "    Th_L_        3        Th_L_x        0.0100        0.0000        0.0000        0.0000         0         1.000        0\n" +
      " \n"
      " => Constraints relations:     2\n"
      " \n"
      "       N.Constr     Name      Father    Factor\n"
      "    " + std::string(45, '=') + "\n" +
      "           1        X_C2      X_C1     -1.0000\n"
      "           2        Yc_entre  Yc_Mol    1.0000\n"
      "           3        Zc_entre  Yc_Mol    0.5000\n";
  EXPECT_EQ(Capture([&](int32_t u) { Write_Refinable_Params_Molecule(m, u); }), expected);
}

TEST(Refinable_Listing, NonAtomicParametersAndTheVector) {
  Vector({{"X_O1", 0.125f, {0.0f, 1.0f, 0.01f}, 2, 1}, {"Occ_O1", 1234.5f, {-100.5f, 99.99999f, 0.0f}, 0, 1}}, 0);
  NonAtomic_Parameter_List_Type list;
  list.N_Params = 3;
  list.Params.resize(3);
  list.Params[0] = {1.5f, 0.0f, 0, 0.0f, Pad_Text("Cell-a", 20)};
  list.Params[1] = {1.5f, 0.0f, 1, 1.0f, Pad_Text("Scalef", 20)};
  list.Params[2] = {1.5f, 0.0f, 0, 0.0f, Pad_Text("Zero", 20)};
  Refinable_Names[0] = Pad_Text("Scalef", 20);
  Refinable_Values[0] = 1.5f;
  Refinable_Bounds[0] = {0.0f, 10.0f, 0.1f};
  Refinable_Conditions[0] = 0;
  EXPECT_EQ(Capture([&](int32_t u) { Write_Refinable_Params_NonAtomic(list, u); }),
            std::string(" \n"
                        " => Non-atomic refinable Parameters:     3\n"
                        " \n") +
                Header_NonAtomic + " " + std::string(125, '=') + "\n" +
      "    Scalef       1        Scalef        1.5000        0.0000       10.0000        0.1000         0         1.000        1\n");
  Vector({{"X_O1", 0.125f, {0.0f, 1.0f, 0.01f}, 2, 1}, {"Occ_O1", 1234.5f, {-100.5f, 99.99999f, 0.0f}, 0, 1}}, 0);
  EXPECT_EQ(Capture([](int32_t u) { Write_Refinable_Vector(u); }),
            std::string(" \n"
                        " => Number of Refinable Parameters:     2\n"
                        " \n"
      "     1     X_O1                       0.12500       0.00000       1.00000       0.01000   2     1\n"
      "     2     Occ_O1                  1234.50000    -100.50000      99.99999       0.00000   0     1\n"));
}

}  // namespace
}  // namespace orvl
