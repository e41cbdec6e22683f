// test_molecule_records.cpp
// The refinement program's molecule record: sizing, label split, Z-matrix <-> Cartesian ->
// fractional conversions with the connectivity, and the report; against Open Babel values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "library/atoms/structure_geometry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"

namespace ks {
namespace {

using test::Reference;

// Builds small molecules by hand and runs them through the record's functions, checking against
// worked values and a reference table. Zmatrix and Cartesian make the input records; the
// conversions change a record in place and rewrite its Coor_Type, from Z to C to F, so a test that
// needs the starting state copies the record first. Errors come back through Err_Mol and
// Err_Mess_Mol of a Rigid_Bodies_State_Type, which several calls of a test may share. Distances, a
// torsion and a signed volume compare molecules that lie in different frames. Atom numbers in Conn
// count from 1, array indices from 0.
Rbg_Vector Vec(const std::vector<double>& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Rotation and translation leave this distance unchanged, so it compares molecules without first
// bringing them into one frame.
float Dist(const Rbg_Vector& a, const Rbg_Vector& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

/// Signed volume of the tetrahedron of four points: the handedness of a torsion.
float Volume(const Rbg_Vector& a, const Rbg_Vector& b, const Rbg_Vector& c, const Rbg_Vector& d) {
  // Edges from a to the other three points; taking differences makes the result independent of
  // where the molecule sits.
  const Rbg_Vector u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]},
      w{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  // The triple product u . (v x w), without the factor 1/6: the corner (0,0,0), (1,0,0), (0,1,0),
  // (0,0,1) gives 1. A mirror image gives the same size with the opposite sign.
  return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) + u[2] * (v[0] * w[1] - v[1] * w[0]);
}

// Each row holds distance, bond angle and torsion, angles in degrees; each conn entry holds the
// atoms these are measured from, with 0 for no reference. The loop indexes conn by row, so it
// needs at least as many entries as rows.
Molecule_Desc_Type Zmatrix(std::vector<Rbg_Vector> rows, std::vector<std::array<std::int32_t, 3>> conn) {
  Molecule_Desc_Type m;
  // Must come before the loop, since it gives the arrays the length that the loop writes into.
  Init_Mol_Desc(m, static_cast<std::int32_t>(rows.size()));
  m.Coor_Type = 'Z';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    m.I_Coor[i] = rows[i];
    m.Conn[i] = conn[i];
    // The names A1, A2 and so on let a test recognise the atom that an error message names, such
    // as A4.
    m.AtName[i] = "A" + std::to_string(i + 1);
  }
  return m;
}

// With equal edges and right angles a fractional coordinate is the Cartesian one divided by a: in
// a cell of 10, 1 angstrom is 0.1.
orvl::Cell_Type Cubic(float a) {
  orvl::Cell_Type c;
  orvl::Set_Cell_Metrics({a, a, a}, {90, 90, 90}, c, "A");
  return c;
}

TEST(Molecule_Record, InitAndAllocSizeTheRecord) {
  Molecule_Desc_Type m;
  Init_Mol_Desc(m, 3);
  EXPECT_EQ(m.Natoms, 3);
  ASSERT_EQ(m.AtName.size(), 3u);
  // Fresh text fields are blanks of fixed width, six for a name and four for a symbol, not empty
  // strings.
  EXPECT_EQ(m.AtName[2], "      ");
  EXPECT_EQ(m.AtSymb[0], "    ");
  EXPECT_EQ(m.Conn[1], (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(m.Euler[0][0], 0.0f);  // the zero matrix, not the identity
  // Emptying the arrays leaves Natoms as it was, so the count and the array lengths disagree until
  // Init_Mol_Desc is called again.
  Alloc_Mol_Atoms(m, 0);
  EXPECT_TRUE(m.I_Coor.empty());
  EXPECT_EQ(m.Natoms, 3);  // only the reset sets it to zero
  Init_Mol_Desc(m, 0);
  EXPECT_EQ(m.Natoms, 0);
  EXPECT_TRUE(m.AtName.empty());
  Molecule_Desc_Type five, two;
  Init_Mol_Desc(five, 5);
  five.I_Coor[4] = {1, 2, 3};
  Init_Mol_Desc(two, 2);
  // Assigning a record of five atoms to one of two must bring the count and the array lengths
  // along; otherwise index 4 in the next line would lie outside the arrays.
  two = five;
  two.I_Coor[4][0] = 9;
  EXPECT_EQ(two.Natoms, 5);
  EXPECT_EQ(five.I_Coor[4][0], 1.0f);  // a deep copy
}

// The prefix is padded to two characters and a label without digits gets number 0, so "O" and
// "Cu0" both report 0. A label of digits alone has a blank prefix, and blanks after the number are
// accepted.
TEST(Molecule_Record, LabelSplitAtTheFirstDigit) {
  struct Case {
    const char* label;
    const char* prefix;
    std::int32_t number;
  } cases[] = {{"C12", "C ", 12}, {"O", "O ", 0}, {"12", "  ", 12}, {"OW", "OW", 0},
               {"Fe1", "Fe", 1},  {"Fe10", "Fe", 10}, {"Cu0", "Cu", 0}, {"Mo2   ", "Mo", 2}};
  for (const auto& c : cases) {
    const auto s = Split_Atom_Label(c.label);
    // Stops the test on an empty result, because the next lines read through s.
    ASSERT_TRUE(s) << c.label;
    EXPECT_EQ(s->Prefix, c.prefix) << c.label;
    EXPECT_EQ(s->Number, c.number) << c.label;
  }
  // After the first digit only digits may follow, up to trailing blanks, and the number must fit
  // 32 bits: 99999999999 is beyond 2147483647. Refusal is an empty result.
  for (const char* bad : {"Fe3a", "C1.5", "N99999999999"}) EXPECT_FALSE(Split_Atom_Label(bad)) << bad;
}

TEST(Molecule_Conversions, ThreeAtomsOfAZmatrix) {
  Rigid_Bodies_State_Type rb;
  // Atom 3 is measured from atom 1, with atom 2 on the x axis: x = 1.5 cos 120 = -0.75 and y = 1.5
  // sin 120 = 1.299038.
  auto m = Zmatrix({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 120, 0}}, {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 0, 0}}});
  Mol_Zmatrix_To_Cartesian(rb, m);
  EXPECT_FALSE(rb.Err_Mol);
  EXPECT_EQ(m.Coor_Type, 'C');
  EXPECT_NEAR(m.I_Coor[2][0], -0.75f, 1e-5f);
  EXPECT_NEAR(m.I_Coor[2][1], 1.299038f, 1e-5f);
  EXPECT_EQ(m.Conn[1], (std::array<std::int32_t, 3>{1, 0, 0}));
  // The conversion fills in the reference that the angle needs: given {1, 0, 0}, atom 3 gets atom
  // 2 as its second reference.
  EXPECT_EQ(m.Conn[2], (std::array<std::int32_t, 3>{1, 2, 0}));
  // The same numbers measured from atom 2: the angle opens from the direction back to atom 1, so x
  // = 1.5 - 1.5 cos 120 = 2.25.
  auto n = Zmatrix({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 120, 0}}, {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}});
  Mol_Zmatrix_To_Cartesian(rb, n);
  EXPECT_NEAR(n.I_Coor[2][0], 2.25f, 1e-5f);
  EXPECT_NEAR(n.I_Coor[2][1], 1.299038f, 1e-5f);
  EXPECT_EQ(n.Conn[2], (std::array<std::int32_t, 3>{2, 1, 0}));
}

TEST(Molecule_Conversions, FourthAtomPlacedByItsTorsionOrLeftWithoutReferences) {
  Rigid_Bodies_State_Type rb;
  // A chain in which each atom is bonded to the one before it, so atom 4 has all three references
  // and its torsion counts.
  const std::vector<std::array<std::int32_t, 3>> conn{{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}};
  auto plus = Zmatrix({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 110, 0}, {1.2f, 100, 90}}, conn);
  auto minus = Zmatrix({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 110, 0}, {1.2f, 100, -90}}, conn);
  auto flat = Zmatrix({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 110, 0}, {1.2f, 100, 0}}, conn);
  for (auto* m : {&plus, &minus, &flat}) Mol_Zmatrix_To_Cartesian(rb, *m);
  // Atoms 1 to 3 lie in the plane z = 0, so changing the sign of the torsion mirrors atom 4
  // through that plane.
  EXPECT_NEAR(plus.I_Coor[3][2], -minus.I_Coor[3][2], 1e-5f);
  // At a torsion of 90 the height is 1.2 sin 100 = 1.18.
  EXPECT_GT(std::fabs(plus.I_Coor[3][2]), 1.0f);
  EXPECT_NEAR(flat.I_Coor[3][2], 0.0f, 1e-6f);
  EXPECT_GT(flat.I_Coor[3][1], 0.0f);  // in the plane, on the side of atom 1
  // Atom 4 lacks its second reference. Its row is left as given while the record still becomes
  // type C without an error, so the type alone does not prove that each row was converted.
  auto open = Zmatrix({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 110, 0}, {1.2f, 100, 30}},
                      {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 0, 1}}});
  Mol_Zmatrix_To_Cartesian(rb, open);
  EXPECT_EQ(open.Coor_Type, 'C');
  EXPECT_EQ(open.I_Coor[3], (Rbg_Vector{1.2f, 100, 30}));
  EXPECT_FALSE(rb.Err_Mol);
}

TEST(Molecule_Conversions, FewAtomsAndDegenerateReferences) {
  Rigid_Bodies_State_Type rb;
  // The second atom goes on the x axis at its distance; the angles 50 and 60 have no meaning for
  // it and are ignored.
  auto two = Zmatrix({{0, 0, 0}, {1.1f, 50, 60}}, {{{0, 0, 0}}, {{1, 0, 0}}});
  Mol_Zmatrix_To_Cartesian(rb, two);
  EXPECT_FALSE(rb.Err_Mol);
  EXPECT_EQ(two.I_Coor[1], (Rbg_Vector{1.1f, 0, 0}));
  // Atoms 1, 2, 3 on one line give the fourth atom no plane for its torsion.
  auto line = Zmatrix({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 0}, {1.2f, 100, 30}},
                      {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}});
  // A refused conversion must leave the whole record unchanged, not half converted; the copy
  // allows that comparison.
  const auto before = line;
  Mol_Zmatrix_To_Cartesian(rb, line);
  EXPECT_TRUE(rb.Err_Mol);
  EXPECT_NE(rb.Err_Mess_Mol.find("atom A4 coincide or lie on one line"), std::string::npos) << rb.Err_Mess_Mol;
  EXPECT_EQ(line, before);
  // A fresh state, because rb still holds the error of the case above and could not show which
  // molecule raised it.
  Rigid_Bodies_State_Type rb2;
  // Atom 4 refers to atom 7 in a molecule of four, which must be caught before the number is used
  // as an index.
  auto far = Zmatrix({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 110, 0}, {1.2f, 100, 30}},
                     {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{7, 2, 1}}});
  Mol_Zmatrix_To_Cartesian(rb2, far);
  EXPECT_NE(rb2.Err_Mess_Mol.find("are not atoms of the molecule"), std::string::npos) << rb2.Err_Mess_Mol;
  Rbg_Vector zm{};
  // The first two points coincide, so there is no bond direction to measure an angle from; the
  // function says so by returning false.
  EXPECT_FALSE(Cartesian_Atom_To_Zmatrix(zm, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}));
}

TEST(Molecule_Conversions, ZmatrixAgreesWithOpenBabel) {
  const auto ref = Reference();
  Rigid_Bodies_State_Type rb;
  // Torsions of a Z-matrix carry the sign of the library's Torsion_Angle, the opposite of the
  // IUPAC sign of Open Babel: the torsion +60 here builds Open Babel's molecule of -60.
  auto m = Zmatrix({{0, 0, 0}, {1.54f, 0, 0}, {1.43f, 109.5f, 0}, {0.96f, 108.0f, 60.0f}},
                   {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}});
  Mol_Zmatrix_To_Cartesian(rb, m);
  ASSERT_FALSE(rb.Err_Mol);
  std::vector<Rbg_Vector> ob;
  for (int i = 1; i <= 4; ++i) ob.push_back(Vec(ref.at("zmat_xyz_" + std::to_string(i))));
  // The six distances fix the shape whatever the frame, but a molecule and its mirror image share
  // them, so the torsion and volume below are needed too.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = i + 1; j < 4; ++j) EXPECT_NEAR(Dist(m.I_Coor[i], m.I_Coor[j]), Dist(ob[i], ob[j]), 2e-5f);
  // The minus sign allows for the opposite sign conventions of the two torsions.
  EXPECT_NEAR(orvl::Torsion_Angle(m.I_Coor[3], m.I_Coor[2], m.I_Coor[1], m.I_Coor[0]),
              -ref.at("zmat_torsion_4321")[0], 1e-3);
  // Compares handedness without any torsion convention, so a wrong sign in both the placement and
  // Torsion_Angle would still show here.
  EXPECT_NEAR(Volume(m.I_Coor[0], m.I_Coor[1], m.I_Coor[2], m.I_Coor[3]), Volume(ob[0], ob[1], ob[2], ob[3]), 1e-4f);
}

TEST(Molecule_Conversions, CartesianToFractional) {
  Molecule_Desc_Type m;
  Init_Mol_Desc(m, 1);
  m.I_Coor[0] = {1, 0, 0};
  // Init_Mol_Desc leaves a zero matrix, which would put each atom on the centre, so the identity
  // is set before converting. Then x = 0.5 + 1/10 = 0.6.
  m.Euler = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  m.XCentre = {0.5f, 0.5f, 0.5f};
  Mol_Cartesian_To_Fractional(m, Cubic(10));
  EXPECT_NEAR(m.I_Coor[0][0], 0.6f, 1e-6f);
  EXPECT_NEAR(m.I_Coor[0][1], 0.5f, 1e-6f);
  EXPECT_EQ(m.Coor_Type, 'F');
  EXPECT_TRUE(m.In_Xtal);
  // Without atoms there is nothing to convert, but the type still changes, so later code sees a
  // consistent record.
  Molecule_Desc_Type empty;
  Init_Mol_Desc(empty, 0);
  Mol_Cartesian_To_Fractional(empty, Cubic(10));
  EXPECT_EQ(empty.Coor_Type, 'F');
}

Molecule_Desc_Type Cartesian(const std::vector<Rbg_Vector>& xyz, const std::vector<std::string>& names = {}) {
  Molecule_Desc_Type m;
  Init_Mol_Desc(m, static_cast<std::int32_t>(xyz.size()));
  m.Coor_Type = 'C';
  for (std::size_t i = 0; i < xyz.size(); ++i) {
    m.I_Coor[i] = xyz[i];
    // Atoms beyond the end of names become C1, C2 and so on. The label matters, since Connectivity
    // treats hydrogen and carbon differently.
    m.AtName[i] = i < names.size() ? names[i] : "C" + std::to_string(i + 1);
  }
  return m;
}

TEST(Molecule_Connectivity, BondsByDistanceAndLabel) {
  Rigid_Bodies_State_Type rb;
  auto ch = Cartesian({{0, 0, 0}, {1.5f, 0, 0}}, {"C1", "H1"});
  Connectivity(rb, ch);
  EXPECT_EQ(ch.Conn[1][0], 1);
  // Atom 3 lies 1.0 from the carbon and 1.80 from the other hydrogen.
  auto hh = Cartesian({{0, 0, 0}, {1.5f, 0, 0}, {0, 1.0f, 0}}, {"C1", "H", "H"});
  Connectivity(rb, hh);
  EXPECT_EQ(hh.Conn[2][0], 1);  // atom 3 is bonded to atom 1, not to the other H
  // Neighbours lie 1.50, 1.49 and 1.58 apart and the closest other pair 2.44, so a limit of 1.7
  // bonds only consecutive atoms and the references run back along the chain.
  auto chain = Cartesian({{0, 0, 0}, {1.5f, 0, 0}, {2.0f, 1.4f, 0}, {3.5f, 1.5f, 0.5f}});
  Connectivity(rb, chain, 0.6f, 1.7f);
  EXPECT_EQ(chain.Conn[1], (std::array<std::int32_t, 3>{1, 0, 0}));
  EXPECT_EQ(chain.Conn[2], (std::array<std::int32_t, 3>{2, 1, 0}));
  EXPECT_EQ(chain.Conn[3], (std::array<std::int32_t, 3>{3, 2, 1}));
  auto one = Cartesian({{1, 2, 3}});
  Connectivity(rb, one);
  EXPECT_EQ(one.Conn[0], (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_FALSE(rb.Err_Mol);
}

TEST(Molecule_Connectivity, DistanceLimits) {
  Rigid_Bodies_State_Type rb;
  // One distance lies below the default bond range and one above it; the explicit limits 0.4 and
  // 3.5 take in both.
  for (float d : {0.5f, 3.2f}) {
    auto m = Cartesian({{0, 0, 0}, {5, 5, 5}, {d, 0, 0}});
    Connectivity(rb, m);
    EXPECT_EQ(m.Conn[2][0], 1) << "no bond: the default first reference";
    Connectivity(rb, m, 0.4f, 3.5f);
    EXPECT_EQ(m.Conn[2][0], 1);
    // With the near atom in second place, a bond gives reference 2 and no bond gives the default
    // 1. In the first arrangement both answers are 1, which cannot tell them apart. The atom at
    // (5, 5, 5) is over 7 away and never bonds.
    auto n = Cartesian({{5, 5, 5}, {0, 0, 0}, {d, 0, 0}});
    Connectivity(rb, n);
    EXPECT_EQ(n.Conn[2][0], 1) << d;
    Connectivity(rb, n, 0.4f, 3.5f);
    EXPECT_EQ(n.Conn[2][0], 2) << d;
  }
}

TEST(Molecule_Conversions, CartesianToZmatrixAgreesWithOpenBabelAndKeepsTheMolecule) {
  const auto ref = Reference();
  std::vector<Rbg_Vector> xyz;
  for (int i = 1; i <= 5; ++i) xyz.push_back(Vec(ref.at("chain_xyz_" + std::to_string(i))));
  // A cell with three oblique angles, so that a mistake in the axes or in the order of the matrix
  // shows up.
  const orvl::Cell_Type cell = [] {
    orvl::Cell_Type c;
    orvl::Set_Cell_Metrics({8.0f, 9.0f, 10.0f}, {80.0f, 95.0f, 100.0f}, c, "A");
    return c;
  }();
  Molecule_Desc_Type m = Cartesian(xyz);
  m.XCentre = {0.1f, 0.2f, 0.3f};
  m.Euler = orvl::Euler_Rotation_Matrix(0.3f, 1.1f, -0.4f);
  // Where the atoms belong in the crystal, taken from the untouched molecule before m is changed.
  Molecule_Desc_Type placed = m;
  Mol_Cartesian_To_Fractional(placed, cell);
  Rigid_Bodies_State_Type rb;
  // Bonds up to 1.7 angstroms: the references of each atom are the three atoms before it.
  Cartesian_to_Zmatrix(rb, m, cell, 0.6f, 1.7f);
  ASSERT_FALSE(rb.Err_Mol) << rb.Err_Mess_Mol;
  EXPECT_EQ(m.Coor_Type, 'Z');
  EXPECT_TRUE(m.Conn_Known);
  // The loop starts at atom 2, which has only a distance; the angle begins to count at atom 3 and
  // the torsion at atom 4.
  for (int i = 2; i <= 5; ++i) {
    const auto& z = ref.at("chain_zmat_" + std::to_string(i));
    const auto& c = m.I_Coor[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(c[0], z[0], 1e-5) << i;
    if (i >= 3) {
      EXPECT_NEAR(c[1], z[1], 2e-3) << i;
    }
    if (i >= 4) {
      EXPECT_NEAR(c[2], -z[2], 2e-3) << i;  // the library's torsion sign
    }
  }
  // Back to Cartesian and into the crystal: every atom where it was.
  Mol_Zmatrix_To_Cartesian(rb, m);
  // The rebuilt molecule is in the Z-matrix frame: atom 2 on the x axis, atom 3 on the side of
  // positive y.
  EXPECT_GE(m.I_Coor[2][1], 0.0f);
  EXPECT_NEAR(m.I_Coor[1][1], 0.0f, 1e-6f);
  // The atoms return to their places only if Cartesian_to_Zmatrix also carried XCentre and Euler
  // over to the new frame, since the coordinates themselves have changed.
  Mol_Cartesian_To_Fractional(m, cell);
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(m.I_Coor[i][k], placed.I_Coor[i][k], 2e-5f) << i << " " << k;
}

TEST(Molecule_Conversions, CartesianToZmatrixRefusals) {
  const orvl::Cell_Type cell = Cubic(10);
  {
    Rigid_Bodies_State_Type rb;
    auto m = Cartesian({{0, 0, 0}, {1.5f, 0, 0}, {2.0f, 1.4f, 0}, {3.5f, 1.5f, 0.5f}});
    // With Conn_Known set the given table is used as it stands, so the zero in the row of atom 4
    // is an error and is not repaired from the distances.
    m.Conn_Known = true;
    m.Conn = {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 0, 1}}};
    const auto before = m;
    Cartesian_to_Zmatrix(rb, m, cell);
    EXPECT_EQ(rb.Err_Mess_Mol, "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: C4    ");
    EXPECT_EQ(m, before);
  }
  {
    Rigid_Bodies_State_Type rb;
    // Atoms 1 to 3 at x = 0, 1.5 and 3.0 span no plane for the torsion of atom 4.
    auto m = Cartesian({{0, 0, 0}, {1.5f, 0, 0}, {3.0f, 0, 0}, {3.5f, 1.5f, 0.5f}});
    Cartesian_to_Zmatrix(rb, m, cell);
    EXPECT_NE(rb.Err_Mess_Mol.find("lie on one line"), std::string::npos) << rb.Err_Mess_Mol;
    EXPECT_EQ(m.Coor_Type, 'C');
  }
  {
    Rigid_Bodies_State_Type rb;
    auto m = Cartesian({{1, 1, 1}, {1.5f, 1, 1}});
    // The shift of the centre goes through this matrix, so the zero matrix left by Init_Mol_Desc
    // would lose it. Atom 1 at x = 1 then moves the centre by 1/10.
    m.Euler = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Cartesian_to_Zmatrix(rb, m, cell);
    EXPECT_FALSE(rb.Err_Mol) << rb.Err_Mess_Mol;
    EXPECT_NEAR(m.I_Coor[1][0], 0.5f, 1e-6f);
    EXPECT_NEAR(m.XCentre[0], 0.1f, 1e-6f);  // atom 1 is the new centre
  }
}

TEST(Molecule_Listing, ReportOfAFractionalMolecule) {
  Molecule_Desc_Type m;
  Init_Mol_Desc(m, 3);
  // The trailing blank is dropped where the report prints the name.
  m.Name_Mol = "RGB_C ";
  m.Coor_Type = 'F';
  m.Therm_Type = "ISO";
  // In degrees; the report prints radians beside them, 90 as 1.57080 and 45 as 0.78540.
  m.Orient = {90, 0, 45};
  m.Euler = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const char* types[] = {"C", "C", "ZE"};
  const Rbg_Vector xyz[] = {{0.1f, 0, 0}, {0.3f, 0, 0}, {0.9f, 0.9f, 0.9f}};
  for (std::size_t i = 0; i < 3; ++i) {
    m.AtName[i] = "C" + std::to_string(i + 1);
    m.AtSymb[i] = types[i];
    m.I_Coor[i] = xyz[i];
    m.Occ[i] = 1;
  }
  const std::vector<std::string> expected = {
      "",
      "",
      " =>  MOLECULE of name :  RGB_C",
      "            Type of Molecular description: FRACTIONAL COORDINATES",
      "                          Number of atoms:   3",
      "         Fractional coordinates of centre:     0.00000    0.00000    0.00000",
      "   Orientation POLAR angles (PHI,THE,CHI):    90.00000    0.00000   45.00000 (radians:  1.57080  0.00000  0.78540)",
      "                            Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ",
      "                            C1      C        0.10000     0.00000     0.00000   0   0   0     0.00000     1.00000",
      "                            C2      C        0.30000     0.00000     0.00000   0   0   0     0.00000     1.00000",
      "                            C3      ZE       0.90000     0.90000     0.90000   0   0   0     0.00000     1.00000",
      "",
      "",
      "  => Geometrical centre of molecule ( RGB_C ):   0.13333   0.00000   0.00000",
      "",
      "  => Euler Matrix of molecule ( RGB_C ):",
      "                               1.00000   0.00000   0.00000",
      "                               0.00000   1.00000   0.00000",
      "                               0.00000   0.00000   1.00000"};
  // Compares whole lines, so a change of column width, blank or decimal place fails the test.
  EXPECT_EQ(Mol_Desc_Lines(m), expected);
}

TEST(Molecule_Listing, TensorLinesKindsAndEmptyMolecules) {
  const auto count = [](const std::vector<std::string>& lines, const char* text) {
    std::size_t n = 0;
    // Counts lines, not occurrences: a line that contains the text twice adds one.
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  };
  Molecule_Desc_Type m;
  Init_Mol_Desc(m, 1);
  // The full TLS description takes five lines; without T one fewer is printed, and an isotropic
  // molecule prints none.
  for (auto [therm, tensors] : {std::pair{"ISO", 0u}, std::pair{"TLS", 5u}, std::pair{" LS", 4u}}) {
    m.Therm_Type = therm;
    const auto lines = Mol_Desc_Lines(m);
    EXPECT_EQ(count(lines, "-tensor") + count(lines, "(S21,S22,S23)") + count(lines, "(S31,S32,S33)"), tensors) << therm;
  }
  // The type letter is accepted in lower case as well.
  m.Coor_Type = 'z';
  auto lines = Mol_Desc_Lines(m);
  EXPECT_EQ(count(lines, "Z-MATRIX"), 1u);
  EXPECT_EQ(count(lines, "Bond-Angle Torsion-Ang"), 1u);
  // The rows are distances and angles here, so their mean would not be a position.
  EXPECT_EQ(count(lines, "Geometrical centre"), 0u);
  Molecule_Desc_Type empty;
  Init_Mol_Desc(empty, 0);
  empty.Coor_Type = 'C';
  lines = Mol_Desc_Lines(empty);
  EXPECT_EQ(count(lines, "Geometrical centre"), 0u);  // no atoms: no centre
  EXPECT_EQ(count(lines, "Euler Matrix"), 1u);
  Molecule_Desc_Type big;
  // Four digits do not fit the three-column field, which is then filled with stars.
  Init_Mol_Desc(big, 1000);
  big.Coor_Type = '?';
  lines = Mol_Desc_Lines(big);
  EXPECT_EQ(lines[4], "                          Number of atoms: ***");
  EXPECT_EQ(lines[3], "            Type of Molecular description: UNKNOWN ");
}

}  // namespace
}  // namespace ks
