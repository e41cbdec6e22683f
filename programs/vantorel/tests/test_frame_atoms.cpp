// The crystal frame, the orbits of atom objects against spglib and gemmi, and the atom
// objects with their display lists.
#include <gtest/gtest.h>

#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

using vt::Vec3;
using vt_test::Viewer_GL;

TEST_F(Viewer_GL, CubicCellGivesAScaledIdentityAndTheSceneSize) {
  vt::Set_Cell(M(), {5, 5, 5}, {90, 90, 90});
  ASSERT_TRUE(M().Frame.View_Cell);
  const vt::View_Cell_Type& c = *M().Frame.View_Cell;
  // The nine elements lie flat, so indices 0, 4 and 8, the multiples of four, are the diagonal.
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(c.M[i], i % 4 == 0 ? 5.0f : 0.0f, 1e-5) << i;
    EXPECT_NEAR(c.U[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6) << i;
  }
  EXPECT_NEAR(c.Volume, 125.0f, 1e-3);
  EXPECT_NEAR(M().Frame.Scene_Size, 6.5, 1e-5);
  EXPECT_NE(c.Cell_List, 0u);
  EXPECT_TRUE(M().Frame.Cell_Changed);
  // Non-positive values are ignored.
  vt::Set_Cell(M(), {0, 5, 5}, {90, 90, 90});
  EXPECT_EQ(M().Frame.View_Cell->a, 5.0f);
}

TEST_F(Viewer_GL, HexagonalCellPutsBInTheXyPlane) {
  vt::Set_Cell(M(), {2, 2, 3}, {90, 90, 120});
  // With a along x, b has length 2 at 120 degrees: (2 cos 120, 2 sin 120, 0) = (-1, 1.732, 0).
  const Vec3 b = vt::Frac_To_Cart(M().Frame, {0, 1, 0});
  EXPECT_NEAR(b[0], -1.0f, 1e-5);
  EXPECT_NEAR(b[1], std::sqrt(3.0f), 1e-5);
  EXPECT_NEAR(b[2], 0.0f, 1e-6);
  // The axis letter b stands at U (L e_b) with L = 2: (-1, 1.732, 0).
  const auto& u = M().Frame.View_Cell->U;
  // Elements 3 to 5 of U are the image of the b axis, so the matrix is stored column by column, as
  // OpenGL expects. Here u[3] is -0.5 and u[4] is 0.866.
  EXPECT_NEAR(2 * u[3], -1.0f, 1e-5);
  EXPECT_NEAR(2 * u[4], 1.7320508f, 1e-5);
}

TEST_F(Viewer_GL, BoxLimitsCentreAndInsideTest) {
  vt::Set_Box_Limits(M(), 0, 2, 0, 1, 0, 1);
  EXPECT_EQ(M().Frame.Box_Centre, (Vec3{1.0f, 0.5f, 0.5f}));  // no cell: fractional
  // The longest side of the box, 2 against 1 and 1, sets the size.
  EXPECT_EQ(M().Frame.Scene_Size, 2.0);
  // The limits themselves count as inside, and an excess of 0.0001 is already outside.
  EXPECT_TRUE(vt::Inside_Box(M(), {2, 1, 0}));
  EXPECT_FALSE(vt::Inside_Box(M(), {2.0001f, 1, 0}));
  vt::Set_Box_Limits(M(), 1, 0, 1, 0, 1, 0);
  // Reversed limits are neither refused nor swapped, and the negative size is how they show.
  EXPECT_LT(M().Frame.Scene_Size, 0.0);
}

// Orbits of the pinned table: every reference position appears once, within the merge
// tolerance modulo the lattice, and the multiplicities agree.
TEST(Atom_Orbits, AgreeWithSpglibAndGemmi) {
  int cases = 0;
  // A row holds the group symbol, the starting position, the expected multiplicity and the
  // reference positions as one flat run of numbers, three to a position.
  for (const auto& row : vt_test::Reference_Rows("orbits.txt")) {
    const std::string symbol = vt_test::Trim(row[0]);
    const auto p = vt_test::Floats(row[1]);
    const int expected = std::stoi(row[2]);
    const auto ref = vt_test::Floats(row[3]);
    auto group = std::make_unique<orvl::Space_Group_Type>();
    orvl::Set_SpaceGroup(symbol, *group);
    vt::Atom_Object_Type atom;
    vt::Fill_Atom_Object("X", "C", {p[0], p[1], p[2]}, 0.5f, 1.0f, {1, 1, 1, 1}, *group, false, atom);
    EXPECT_EQ(atom.Multiplicity, expected) << symbol << " " << row[1];
    ASSERT_EQ(atom.Positions.size(), static_cast<std::size_t>(atom.Multiplicity));
    for (std::size_t k = 0; k + 2 < ref.size(); k += 3) {
      int matches = 0;
      for (const Vec3& q : atom.Positions)
        if (vt_test::Periodic_Difference(q, {ref[k], ref[k + 1], ref[k + 2]}) < 3e-4f) ++matches;
      // No match means the orbit lacks a position, and two mean that equivalent copies were not
      // merged. As the number of positions was checked above, the comparison holds both ways for
      // distinct reference positions.
      EXPECT_EQ(matches, 1) << symbol << " " << row[1] << " reference position " << k / 3;
    }
    ++cases;
  }
  // Guards against a table that yields too few rows, for which the loop would pass without testing
  // much.
  EXPECT_EQ(cases, 22);
}

TEST(Atom_Orbits, FloorsMergesAndMoleculeMode) {
  auto p1 = std::make_unique<orvl::Space_Group_Type>(), pm1 = std::make_unique<orvl::Space_Group_Type>();
  orvl::Set_SpaceGroup("P 1", *p1);
  orvl::Set_SpaceGroup("P -1", *pm1);
  vt::Atom_Object_Type a;
  vt::Fill_Atom_Object("O1", "O", {0, 0, 0}, 0.5f, 1, {}, *p1, false, a);
  // In P 1 a coordinate of zero is raised to 0.0001 in the orbit.
  EXPECT_EQ(a.Positions, (std::vector<Vec3>{{0.0001f, 0.0001f, 0.0001f}}));
  vt::Fill_Atom_Object("O1", "O", {0, 0.5f, 0.5f}, 0.5f, 1, {}, *pm1, false, a);
  // Inversion takes (0, 0.5, 0.5) to (0, -0.5, -0.5), the same point modulo the lattice, so the
  // two merge into one. The zero stays exact here, unlike in P 1.
  EXPECT_EQ(a.Multiplicity, 1);
  EXPECT_EQ(a.Positions[0], (Vec3{0, 0.5f, 0.5f}));
  vt::Fill_Atom_Object("C1", "C", {1.5f, -0.2f, 0.3f}, 0.5f, 1, {}, *pm1, true, a);
  EXPECT_EQ(a.Position, (Vec3{1.5f, -0.2f, 0.3f}));
  // With the molecule flag set, the group is not applied and nothing is brought back into the
  // cell: P -1 would otherwise give a second position, and 1.5 would become 0.5.
  EXPECT_EQ(a.Positions, (std::vector<Vec3>{{1.5f, -0.2f, 0.3f}}));
  // The stored position is not reduced by a recomputation; the orbit starts at its reduced form.
  a.Position = {1.3f, 0.2f, 0.2f};
  vt::Compute_Atom_Orbit(a, *p1, false);
  EXPECT_EQ(a.Position, (Vec3{1.3f, 0.2f, 0.2f}));
  // The orbit starts from 1.3 - 1 = 0.3, while Position above keeps its 1.3.
  EXPECT_NEAR(a.Positions[0][0], 0.3f, 1e-6);
}

TEST_F(Viewer_GL, AtomsTakeSpeciesColoursAndAreLookedUp) {
  vt::Set_Group_From_Symbol(M(), "P -1");
  vt::Add_Atom(M(), "Fe1", "Fe", {0.1f, 0.2f, 0.3f}, 0.5f, 0.75f, false, std::nullopt);
  vt::Add_Atom(M(), "H1", "H", {0.3f, 0.2f, 0.1f}, 0.5f, 0.37f, false, vt::Rgba{1, 0, 0, 1});
  vt::Add_Atom(M(), "D1", "D", {0.3f, 0.3f, 0.1f}, 0.5f, 0.37f, false, std::nullopt);
  vt::Add_Atom(M(), "h2", "h", {0.4f, 0.3f, 0.1f}, 0.5f, 0.37f, false, std::nullopt);
  ASSERT_EQ(M().Atoms.Objects.size(), 4u);
  const auto& fe = M().Atoms.Objects[0];
  EXPECT_TRUE(fe.Colour_From_Species);
  EXPECT_EQ(fe.Colour, vt::Species_Colour("Fe"));
  // A general position in P -1 has two copies, itself and its inverse.
  EXPECT_EQ(fe.Multiplicity, 2);
  EXPECT_FALSE(M().Atoms.Objects[1].Colour_From_Species);
  EXPECT_NE(fe.List, 0u);
  EXPECT_NE(M().Atoms.Master, 0u);
  // Each entry is species, blank and label, padded to a common width, and the placeholder comes
  // last.
  EXPECT_EQ(vt::Atom_Names(M()), (std::vector<std::string>{"Fe Fe1       ", "H H1         ", "D D1         ",
                                                          "h h2         ", "-New atom-   "}));
  std::vector<vt::Atom_Object_Type> copies;
  EXPECT_TRUE(vt::Atoms_Of_Label(M(), "Fe1", copies));
  EXPECT_EQ(copies.size(), 1u);
  EXPECT_FALSE(vt::Atoms_Of_Label(M(), "Fe2", copies));
  // A failed lookup also empties the vector, so the copy found for "Fe1" does not linger.
  EXPECT_TRUE(copies.empty());
  EXPECT_TRUE(vt::Atoms_Of_Species(M(), "H", copies));
  // The species must match in case: "h" is in the model too but is not counted.
  EXPECT_EQ(copies.size(), 1u);
  vt::Set_Hydrogens_Hidden(M(), true);
  // Deuterium is hidden along with hydrogen, although its species is "D".
  EXPECT_TRUE(M().Atoms.Objects[1].Hidden);
  EXPECT_TRUE(M().Atoms.Objects[2].Hidden);
  EXPECT_FALSE(M().Atoms.Objects[3].Hidden);  // lower-case h is no hydrogen here
  EXPECT_FALSE(M().Atoms.Objects[0].Hidden);
  // Set_Atom: an own colour clears the species flag, a species colour brings it back.
  vt::Atom_Changes_Type c;
  c.Colour = vt::Rgba{0, 1, 0, 1};
  vt::Set_Atom(M(), 1, c);
  EXPECT_FALSE(M().Atoms.Objects[0].Colour_From_Species);
  // The green from the first change is still in c, so this call asks for both colours, and the
  // species colour wins.
  c.Species_Colour = true;
  vt::Set_Atom(M(), 1, c);
  EXPECT_TRUE(M().Atoms.Objects[0].Colour_From_Species);
  EXPECT_EQ(M().Atoms.Objects[0].Colour, vt::Species_Colour("Fe"));
  // Atoms are numbered from one, so 0 names none. Such a number gives a filler record, not an
  // error, and 9 with four atoms does the same.
  const vt::Atom_Fields_Type none = vt::Get_Atom(M(), 0);
  EXPECT_EQ(none.Label, "???       ");
  EXPECT_EQ(none.Radius, 1.0f);
  EXPECT_TRUE(none.Colour_From_Species);
  EXPECT_EQ(vt::Get_Atom(M(), 9).Multiplicity, 0);
}

TEST_F(Viewer_GL, DeletingAnAtomRebuildsTheMasterList) {
  vt::Add_Atom(M(), "A", "C", {0.1f, 0.1f, 0.1f}, 0.5f, 1, false, std::nullopt);
  vt::Add_Atom(M(), "B", "O", {0.5f, 0.5f, 0.5f}, 0.5f, 1, false, std::nullopt);
  // The list name is saved first, because the object holding it is gone after the deletion.
  const GLuint freed = M().Atoms.Objects[0].List;
  vt::Delete_Atom(M(), 1);
  ASSERT_EQ(M().Atoms.Objects.size(), 1u);
  EXPECT_FALSE(glIsList(freed));
  // A new list may get the freed name; the master list must call only the objects there are.
  vt::Add_Atom(M(), "C", "N", {0.2f, 0.5f, 0.5f}, 0.5f, 1, true, std::nullopt);
  vt::Delete_Atom(M(), 5);  // no such atom: nothing happens
  EXPECT_EQ(M().Atoms.Objects.size(), 2u);
  vt::Delete_All_Atoms(M());
  EXPECT_TRUE(M().Atoms.Objects.empty());
  // Zero is never a valid display list name, so it serves as "no master list".
  EXPECT_EQ(M().Atoms.Master, 0u);
}

}  // namespace
