// Tests of the conversions between Cartesian, fractional, spherical and Z-matrix
// descriptions, the atom lists of molecules and molecular crystals and their
// chemical formulae, over a table of molecules (a ring, a chain, a tetrahedron
// and a molecule with a linear fragment) placed in a cubic and a triclinic
// cell. Reference values from tools/molecules/molecule_table_reference.py
// (cctbx fractional positions and expand_to_p1, openbabel internal
// coordinates, periodictable masses).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "library/atoms/atom_records.hpp"
#include "library/molecules/molecules.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

std::string Message() { return Trim_Text(Molecules_Error_Text); }

// One ATOM line of the reference file. `refs` numbers the reference atoms from 1, with 0 for none,
// and `zmatrix` holds distance, bond angle and torsion with openbabel's sign of the torsion.
struct Table_Atom {
  std::string label, element;
  Mol_Vector xyz{};
  Mol_Int_Vector refs{};
  Mol_Vector zmatrix{};
};
struct Table_Molecule {
  std::string name, formula;
  float weight = 0.0f;
  std::vector<Table_Atom> atoms;
};
struct Table_Placement {
  // Counted from 1, as in the file; Slot turns it into an index of Table::cells.
  int32_t cell = 0;
  std::string conv;
  Mol_Vector angles{}, centre{};
  std::map<std::string, std::vector<Mol_Vector>> frac;  // by molecule
};
struct Table_Crystal {
  int32_t cell = 0;
  std::vector<std::pair<std::string, Mol_Vector>> free;  // element, position
  std::vector<std::string> free_labels;
  std::string molecule, formula;
  float weight = 0.0f;
  // The sites of the whole cell after expansion by the space group, which the expanded atom list
  // is compared with.
  std::vector<Mol_Vector> p1;
};
struct Table {
  std::vector<Cell_Type> cells;
  std::vector<std::string> groups;
  std::vector<Table_Molecule> molecules;
  std::vector<Table_Placement> placements;
  std::vector<Table_Crystal> crystals;
  const Table_Molecule& Molecule(const std::string& name) const {
    // `name` must be in the table, since the iterator found is dereferenced directly.
    return *std::find_if(molecules.begin(), molecules.end(), [&](const auto& m) { return m.name == name; });
  }
};

Mol_Vector Read_Vec(std::istringstream& in) {
  Mol_Vector v{};
  in >> v[0] >> v[1] >> v[2];
  return v;
}

// The file is parsed once, on the first call, and the tests share the constant result. Each line
// adds to the entry opened last, so the order of lines matters: ATOM and FORMULA follow their
// MOLECULE, FRAC follows its PLACE, and FREE, MOL, P1 and CFORMULA follow their CRYSTAL.
const Table& The_Table() {
  static const Table table = [] {
    Table t;
    // A file that cannot be opened gives an empty table without an error here; the counts in
    // FixtureHoldsEveryTable reveal it.
    std::ifstream f(std::string(ORVL_TEST_DATA) + "/molecule_table_reference.txt");
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "CELL") {
        int32_t k = 0;
        std::string group;
        in >> k;
        // The two declarators are evaluated from left to right, so the lengths are taken from the
        // stream before the angles.
        const Mol_Vector lengths = Read_Vec(in), angles = Read_Vec(in);
        in >> group;
        // Extraction with >> stops at a blank, so the file writes a group such as "P -1" as
        // "P_-1", and the blank is put back here.
        std::replace(group.begin(), group.end(), '_', ' ');
        Cell_Type cell;
        Set_Cell_Metrics(lengths, angles, cell, "AB");  // cctbx's frame: a along X, c* along Z
        t.cells.push_back(cell);
        t.groups.push_back(group);
      } else if (tag == "MOLECULE") {
        t.molecules.emplace_back();
        in >> t.molecules.back().name;
      } else if (tag == "ATOM") {
        Table_Atom a;
        in >> a.label >> a.element;
        a.xyz = Read_Vec(in);
        in >> a.refs[0] >> a.refs[1] >> a.refs[2];
        a.zmatrix = Read_Vec(in);
        t.molecules.back().atoms.push_back(a);
      } else if (tag == "FORMULA") {
        in >> t.molecules.back().formula >> t.molecules.back().weight;
      } else if (tag == "PLACE") {
        Table_Placement p;
        in >> p.cell >> p.conv;
        p.angles = Read_Vec(in);
        p.centre = Read_Vec(in);
        t.placements.push_back(p);
      } else if (tag == "FRAC") {
        std::string name;
        int32_t i = 0;
        in >> name >> i;
        // The atom number `i` is read only to move past it; positions are appended as they come,
        // so the FRAC lines of a molecule must stand in the order of its atoms.
        t.placements.back().frac[name].push_back(Read_Vec(in));
      } else if (tag == "CRYSTAL") {
        t.crystals.emplace_back();
        in >> t.crystals.back().cell;
      } else if (tag == "FREE") {
        std::string label, element;
        in >> label >> element;
        t.crystals.back().free_labels.push_back(label);
        t.crystals.back().free.push_back({element, Read_Vec(in)});
      } else if (tag == "MOL") {
        in >> t.crystals.back().molecule;
      } else if (tag == "P1") {
        t.crystals.back().p1.push_back(Read_Vec(in));
      } else if (tag == "CFORMULA") {
        in >> t.crystals.back().formula >> t.crystals.back().weight;
      }
    }
    return t;
  }();
  return table;
}

/// The Cartesian molecule of a table entry; its references are searched unless
/// `openbabel_refs`, which takes openbabel's.
Molecule_Type Cartesian_Of(const Table_Molecule& r, bool openbabel_refs = false) {
  Molecule_Type m;
  Init_Molecule(m, static_cast<int32_t>(r.atoms.size()));
  m.Molecule_Name = r.name;
  m.Coordinates_Type = "C";
  for (std::size_t i = 0; i < r.atoms.size(); ++i) {
    m.Atom_Name[i] = r.atoms[i].label;
    m.Atom_Species[i] = r.atoms[i].element;
    m.Atom_Coords[i] = r.atoms[i].xyz;
    // Each atom gets its own value, 0.5, 1.5, 2.5 and so on, so that a record whose atoms are
    // exchanged differs from the original in a comparison of whole records.
    m.Atom_Biso[i] = 0.5f + static_cast<float>(i);
    m.Atom_Occ[i] = 1.0f;
    if (openbabel_refs) m.Atom_Connect[i] = r.atoms[i].refs;
  }
  // A false flag makes Cartesian_to_Zmatrix search for the reference atoms; a true one makes it
  // use those stored in Atom_Connect.
  m.Connectivity_Ok = openbabel_refs;
  return m;
}

// Works on its own copy and leaves Orient_Matrix_Set as it was, so for a molecule from
// Cartesian_Of the conversions still have to derive the matrix from the angles and the convention.
Molecule_Type Placed(Molecule_Type m, const Table_Placement& p) {
  m.In_Crystal = true;
  m.Angle_Convention = p.conv;
  m.Orient_Angles = p.angles;
  m.Centre = p.centre;
  return m;
}

float Distance(const Mol_Vector& a, const Mol_Vector& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/// The fractional positions of the molecule's atoms through the atom list.
std::vector<Mol_Vector> Fractional_Positions(const Molecule_Type& m, const Cell_Type& cell) {
  Atom_Site_List_Type atoms;
  // The state is cleared first because a stale error would make a conversion inside the list
  // routine count as failed.
  Init_Err_Molecules();
  // Asking for "F" lets one helper check molecules of all four kinds: the list routine picks the
  // conversion from the kind of `m`, and lists a fractional molecule as it is.
  Molecule_to_Atom_List(m, atoms, "F", &cell);
  EXPECT_FALSE(Molecules_Error) << Message();
  std::vector<Mol_Vector> x;
  for (const auto& a : atoms.Atoms) x.push_back(a.Pos);
  return x;
}

void Expect_Positions(const std::vector<Mol_Vector>& got, const std::vector<Mol_Vector>& expected, float tolerance,
                      const std::string& what) {
  // ASSERT_EQ returns from this helper only, not from the test that called it; it keeps the loop
  // below from indexing past the shorter list.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], expected[i][k], tolerance) << what << " atom " << i + 1;
}

/// The molecule converted into `kind` (from Cartesian), in place.
Molecule_Type In_Kind(Molecule_Type m, char kind, const Cell_Type& cell) {
  // Works on a copy, and kind 'C' matches none of the branches, so a Cartesian molecule comes back
  // unchanged.
  Init_Err_Molecules();
  if (kind == 'F') Cartesian_to_Fractional(m, cell);
  if (kind == 'S') Cartesian_to_Spherical(m);
  // The cell goes along because a placed molecule whose first atom is away from the origin needs
  // it to move its centre; the null output asks for a conversion in place.
  if (kind == 'Z') Cartesian_to_Zmatrix(m, nullptr, &cell);
  EXPECT_FALSE(Molecules_Error) << Message();
  return m;
}

using Conversion = std::function<void(Molecule_Type&, Molecule_Type*)>;

/// The twelve conversions, by (from, to).
std::map<std::pair<char, char>, Conversion> Conversions(const Cell_Type& cell) {
  // The lambdas hold a copy of this pointer, so the cell passed in must outlive the returned map.
  const Cell_Type* c = &cell;
  return {
      {{'C', 'F'}, [c](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Fractional(m, *c, o); }},
      {{'C', 'S'}, [](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Spherical(m, o); }},
      {{'C', 'Z'}, [c](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Zmatrix(m, o, c); }},
      {{'F', 'C'}, [c](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Cartesian(m, *c, o); }},
      {{'F', 'S'}, [c](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Spherical(m, *c, o); }},
      {{'F', 'Z'}, [c](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Zmatrix(m, *c, o); }},
      {{'S', 'C'}, [](Molecule_Type& m, Molecule_Type* o) { Spherical_to_Cartesian(m, o); }},
      {{'S', 'F'}, [c](Molecule_Type& m, Molecule_Type* o) { Spherical_to_Fractional(m, *c, o); }},
      {{'S', 'Z'}, [c](Molecule_Type& m, Molecule_Type* o) { Spherical_to_ZMatrix(m, o, c); }},
      {{'Z', 'C'}, [](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Cartesian(m, o); }},
      {{'Z', 'F'}, [c](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Fractional(m, *c, o); }},
      {{'Z', 'S'}, [](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Spherical(m, o); }},
  };
}

// Several tests below loop over the table without counting their checks, and would pass on an
// empty one; these counts rule that out.
TEST(MoleculeTable, FixtureHoldsEveryTable) {
  const Table& t = The_Table();
  EXPECT_EQ(t.cells.size(), 2u);
  EXPECT_EQ(t.molecules.size(), 4u);
  EXPECT_EQ(t.placements.size(), 4u);
  EXPECT_EQ(t.crystals.size(), 2u);
  for (const auto& p : t.placements) EXPECT_EQ(p.frac.size(), 4u);
}

TEST(MoleculeTable, CartesianToFractionalAgreesWithCctbx) {
  const Table& t = The_Table();
  for (const auto& p : t.placements)
    for (const auto& r : t.molecules) {
      Molecule_Type m = Placed(Cartesian_Of(r), p);
      Molecule_Type out;
      Init_Err_Molecules();
      // With an output given, the matrix derived from the angles is stored in the output only, as
      // the checks of Orient_Matrix_Set on both records show.
      Cartesian_to_Fractional(m, t.cells[Slot(p.cell)], &out);
      ASSERT_FALSE(Molecules_Error) << Message();
      EXPECT_EQ(m.Coordinates_Type, "C");
      EXPECT_FALSE(m.Orient_Matrix_Set);  // the input keeps its state
      EXPECT_TRUE(out.Orient_Matrix_Set);
      std::vector<Mol_Vector> got(out.Atom_Coords.begin(), out.Atom_Coords.end());
      Expect_Positions(got, p.frac.at(r.name), 1e-5f, r.name + " in cell " + std::to_string(p.cell) + " " + p.conv);
    }
}

// Every one of the twelve conversions, from a molecule made in its kind, gives a
// molecule whose fractional positions are cctbx's, by every path of the atom list.
TEST(MoleculeTable, EveryConversionKeepsTheFractionalPositions) {
  const Table& t = The_Table();
  int checked = 0;
  for (const auto& p : t.placements) {
    const Cell_Type& cell = t.cells[Slot(p.cell)];
    const auto conversions = Conversions(cell);
    for (const auto& r : t.molecules) {
      const std::vector<Mol_Vector>& expected = p.frac.at(r.name);
      const Molecule_Type cartesian = Placed(Cartesian_Of(r), p);
      for (const auto& [pair, convert] : conversions) {
        const std::string what = r.name + " cell " + std::to_string(p.cell) + " " + p.conv + " " + pair.first +
                                 " to " + pair.second;
        // The source of each conversion is made from the Cartesian molecule first, so a pair that
        // starts from 'Z' already has its references, found while the input was made.
        Molecule_Type in = In_Kind(cartesian, pair.first, cell);
        const Molecule_Type before = in;
        // Only a direct C to Z conversion of a molecule without references writes into its input.
        // F to Z and S to Z need a search too, but run it on a working copy.
        const bool searches = pair == std::make_pair('C', 'Z') && !in.Connectivity_Ok;
        // The input is checked before it is converted, so that a fault made by In_Kind is not
        // blamed on the conversion under test.
        Expect_Positions(Fractional_Positions(in, cell), expected, 1e-4f, what + " (input)");
        Molecule_Type out;
        Init_Err_Molecules();
        convert(in, &out);
        ASSERT_FALSE(Molecules_Error) << what << ": " << Message();
        EXPECT_EQ(out.Coordinates_Type, std::string(1, pair.second)) << what;
        EXPECT_EQ(out.N_Atoms, in.N_Atoms);
        EXPECT_EQ(out.Atom_Name, in.Atom_Name) << what;
        // Only the connectivity search writes into the input: its references.
        Molecule_Type expected_in = before;
        // The references cannot be predicted here, so they are taken over from the converted
        // input; the comparison then shows that nothing else changed.
        if (searches) {
          expected_in.Connectivity_Ok = true;
          expected_in.Atom_Connect = in.Atom_Connect;
          expected_in.Atom_Name = in.Atom_Name;
        }
        // When the search has reordered the atoms, their names, coordinates and other values have
        // moved together, and a comparison by position with the old record would mean nothing.
        if (!searches || in.Atom_Name == before.Atom_Name) EXPECT_EQ(in, expected_in) << what << ": the input changed";
        Expect_Positions(Fractional_Positions(out, cell), expected, 1e-4f, what);
        // In place, the same result.
        Molecule_Type same = in;
        Init_Err_Molecules();
        // By now `in` holds its references, so the run in place does no search of its own and has
        // to give exactly the record delivered through `out`.
        convert(same, nullptr);
        ASSERT_FALSE(Molecules_Error) << what << ": " << Message();
        EXPECT_EQ(same, out) << what;
        ++checked;
      }
    }
  }
  // Four placements, four molecules and twelve conversions: 192 cases, so a loop cut short by an
  // empty table fails.
  EXPECT_EQ(checked, 4 * 4 * 12);
}

// Round trips of molecules that are not placed: the shape survives.
TEST(MoleculeTable, RoundTripsOfUnplacedMoleculesKeepEveryDistance) {
  const Table& t = The_Table();
  for (const auto& r : t.molecules) {
    const Molecule_Type c = Cartesian_Of(r);
    for (char via : {'S', 'Z'}) {
      Molecule_Type m = c;
      Init_Err_Molecules();
      if (via == 'S') {
        Cartesian_to_Spherical(m);
        Spherical_to_Cartesian(m);
      } else {
        // An unplaced molecule needs no cell. The way back starts from atom 1 at the origin, so
        // the positions may be moved and turned as a whole, and only the distances between atoms
        // can be compared.
        Cartesian_to_Zmatrix(m);
        Zmatrix_to_Cartesian(m);
      }
      ASSERT_FALSE(Molecules_Error) << r.name << " via " << via << ": " << Message();
      EXPECT_EQ(m.Coordinates_Type, "C");
      // The connectivity search may renumber: follow the atoms by label.
      std::map<std::string, Mol_Vector> at;
      for (int32_t i = 0; i < m.N_Atoms; ++i) at[m.Atom_Name[i]] = m.Atom_Coords[i];
      // Each pair of atoms is compared, which fixes the shape up to a rigid motion or a mirror
      // image.
      for (const auto& a : r.atoms)
        for (const auto& b : r.atoms)
          EXPECT_NEAR(Distance(at[a.label], at[b.label]), Distance(a.xyz, b.xyz), 1e-4f)
              << r.name << " via " << via << " " << a.label << "-" << b.label;
    }
  }
}

TEST(MoleculeTable, ZmatrixAgreesWithOpenbabelInternalCoordinates) {
  int compared = 0;
  for (const auto& r : The_Table().molecules) {
    // With openbabel's references taken over no search runs, so the atoms keep their order and
    // both Z-matrices can be compared row by row.
    Molecule_Type m = Cartesian_Of(r, true);
    Molecule_Type z;
    Init_Err_Molecules();
    Cartesian_to_Zmatrix(m, &z);
    ASSERT_FALSE(Molecules_Error) << r.name << ": " << Message();
    for (std::size_t i = 1; i < r.atoms.size(); ++i) {
      // The torsions have opposite signs, so their sum should vanish; std::remainder folds it by
      // full turns, so that 180 and 180, with a sum of 360, count as agreeing.
      const Mol_Vector& ob = r.atoms[i].zmatrix;
      EXPECT_NEAR(z.Atom_Coords[i][0], ob[0], 2e-5f) << r.name << " atom " << i + 1;
      EXPECT_NEAR(z.Atom_Coords[i][1], ob[1], 5e-3f) << r.name << " atom " << i + 1;
      // Openbabel signs torsions by the IUPAC rule, this library the other way round.
      if (i >= 3)
        EXPECT_NEAR(std::remainder(z.Atom_Coords[i][2] + ob[2], 360.0f), 0.0f, 5e-3f) << r.name << " atom " << i + 1;
      ++compared;
    }
    // The stored references of the third atom must come through unchanged; the conversion may not
    // put them in an order of its own, or the angles would refer to other atoms.
    EXPECT_EQ(z.Atom_Connect[2], r.atoms[2].refs) << r.name;

    // Openbabel's Z-matrix builds the molecule again, up to a rigid motion.
    Molecule_Type back = m;
    // `back` keeps the references of `m`; only its kind and coordinates are replaced, which makes
    // it openbabel's Z-matrix with the torsion negated to this library's sign.
    back.Coordinates_Type = "Z";
    for (std::size_t i = 0; i < r.atoms.size(); ++i) {
      const Mol_Vector& ob = r.atoms[i].zmatrix;
      back.Atom_Coords[i] = {ob[0], ob[1], -ob[2]};
    }
    Init_Err_Molecules();
    Zmatrix_to_Cartesian(back);
    ASSERT_FALSE(Molecules_Error) << r.name << ": " << Message();
    for (std::size_t i = 0; i < r.atoms.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_NEAR(Distance(back.Atom_Coords[i], back.Atom_Coords[j]), Distance(r.atoms[i].xyz, r.atoms[j].xyz),
                    1e-4f)
            << r.name << " atoms " << i + 1 << "-" << j + 1;
  }
  // One row for each atom but the first in molecules of 12, 14, 5 and 6 atoms, 33 in all.
  EXPECT_EQ(compared, 11 + 13 + 4 + 5);
}


// ---------------------------------------------------------------------------
// Direct conversions: geometry and refusals
// ---------------------------------------------------------------------------
Molecule_Type Small(const std::string& kind, const std::vector<Mol_Vector>& coords,
                    const std::vector<Mol_Int_Vector>& refs = {}) {
  // Builds a minimal unplaced molecule with atoms named A1, A2 and so on. An empty `coords` gives
  // a record of the wanted kind with no atoms, since Init_Molecule returns early for zero.
  Molecule_Type m;
  Init_Molecule(m, static_cast<int32_t>(coords.size()));
  m.Molecule_Name = "small";
  m.Coordinates_Type = kind;
  for (std::size_t i = 0; i < coords.size(); ++i) {
    m.Atom_Name[i] = "A" + std::to_string(i + 1);
    m.Atom_Species[i] = "C";
    m.Atom_Coords[i] = coords[i];
    // `refs` may be shorter than `coords`; the atoms beyond it keep zero references.
    if (i < refs.size()) m.Atom_Connect[i] = refs[i];
  }
  // Giving references at all marks the connectivity as good, even when they are wrong on purpose,
  // so that the conversion meets them instead of starting a search.
  m.Connectivity_Ok = !refs.empty();
  return m;
}

void Expect_Vec(const Mol_Vector& a, const Mol_Vector& b, float tolerance, const std::string& what) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << what << " component " << k;
}

TEST(ZmatrixToCartesian, PlacesTheWorkedExamples) {
  // Atoms 1, 2, 3 at (0,0,0), (1,0,0), (1,1,0); atom 4 from 3, 2, 1 at distance 1, angle 90.
  const std::vector<std::pair<float, Mol_Vector>> torsions = {
      {90.0f, {1, 1, -1}}, {-90.0f, {1, 1, 1}}, {0.0f, {0, 1, 0}}, {180.0f, {2, 1, 0}}, {200.0f, {2, 1, -0.0f}}};
  for (const auto& [t, expected] : torsions) {
    // Atom 4 is bound to atom 3 at (1,1,0), and its angle of 90 keeps it off the line from 3 to 2.
    // A torsion of 0 turns it to the side of atom 1, at (0,1,0), and 180 to the far side, at
    // (2,1,0).
    Molecule_Type m = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, t}},
                            {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
    Init_Err_Molecules();
    Zmatrix_to_Cartesian(m);
    ASSERT_FALSE(Molecules_Error) << Message();
    EXPECT_EQ(m.Coordinates_Type, "C");
    Expect_Vec(m.Atom_Coords[2], {1, 1, 0}, 1e-6f, "atom 3");
    // The row of 200 degrees is left out here and checked after the loop against a torsion of 160.
    if (t != 200.0f) Expect_Vec(m.Atom_Coords[3], expected, 1e-5f, "torsion " + std::to_string(t));
  }
  // A torsion of 200 degrees acts as 160: same side as +160.
  Molecule_Type a = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 200}}, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
  Molecule_Type b = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 160}}, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
  Zmatrix_to_Cartesian(a);
  Zmatrix_to_Cartesian(b);
  Expect_Vec(a.Atom_Coords[3], b.Atom_Coords[3], 1e-5f, "200 as 160");

  // Water, angle at atom 1 or at atom 2; the references of atoms 1 to 3 rewritten.
  for (int32_t n1 : {1, 2, 3}) {
    // The references 7 7 7 of atom 1 and 0 0 0 of atom 2 are no obstacle: for the first three
    // atoms the conversion writes its own. Atom 3 is bound to atom 1 when its first reference is
    // 1, and otherwise to atom 2, even when it names itself.
    Molecule_Type w = Small("Z", {{0, 0, 0}, {0.96f, 0, 0}, {0.96f, 104.5f, 0}}, {{7, 7, 7}, {0, 0, 0}, {n1, 0, 0}});
    Molecule_Type out;
    Init_Err_Molecules();
    Zmatrix_to_Cartesian(w, &out);
    ASSERT_FALSE(Molecules_Error) << Message();
    EXPECT_EQ(w.Coordinates_Type, "Z");
    EXPECT_EQ(out.Atom_Connect[0], (Mol_Int_Vector{0, 0, 0}));
    EXPECT_EQ(out.Atom_Connect[1], (Mol_Int_Vector{1, 0, 0}));
    EXPECT_EQ(out.Atom_Connect[2], n1 == 1 ? (Mol_Int_Vector{1, 2, 0}) : (Mol_Int_Vector{2, 1, 0}));
    // Bound to atom 1, x is 0.96 cos 104.5 = -0.24036; bound to atom 2 at x = 0.96, the same angle
    // opens the other way and gives 0.96 + 0.24036 = 1.20036. In both cases y is 0.96 sin 104.5 =
    // 0.92942.
    Expect_Vec(out.Atom_Coords[2], n1 == 1 ? Mol_Vector{-0.24036f, 0.92942f, 0} : Mol_Vector{1.20036f, 0.92942f, 0},
               1e-5f, "water N1 " + std::to_string(n1));
  }
}

TEST(ZmatrixToCartesian, PlacesOnlyTheAtomsThatExistAndSkipsUnreferencedAtoms) {
  Molecule_Type one = Small("Z", {{1.5f, 20, 30}}, {{4, 5, 6}});
  Molecule_Type two = Small("Z", {{0, 0, 0}, {1.5f, 20, 30}}, {{4, 5, 6}, {0, 0, 0}});
  Init_Err_Molecules();
  Zmatrix_to_Cartesian(one);
  Zmatrix_to_Cartesian(two);
  ASSERT_FALSE(Molecules_Error) << Message();
  // A lone atom goes to the origin whatever its three values were, and the tolerance of 0 asks for
  // exact zeros.
  Expect_Vec(one.Atom_Coords[0], {0, 0, 0}, 0, "lone atom");
  EXPECT_EQ(one.Atom_Connect[0], (Mol_Int_Vector{0, 0, 0}));
  // The second atom uses only its distance, 1.5 along x; its angle of 20 and torsion of 30 are
  // dropped.
  Expect_Vec(two.Atom_Coords[1], {1.5f, 0, 0}, 0, "second atom");
  EXPECT_EQ(two.Atom_Connect[1], (Mol_Int_Vector{1, 0, 0}));

  // An atom with a zero reference keeps its values; the next one is placed.
  Molecule_Type m = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {7, 8, 9}, {1, 90, 90}},
                          {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {3, 2, 1}});
  // Atom 4 has 0 as its third reference and keeps the values 7 8 9 untouched, while the loop goes
  // on to atom 5, whose references 3, 2 and 1 are the same as in the worked example with a torsion
  // of 90.
  Zmatrix_to_Cartesian(m);
  ASSERT_FALSE(Molecules_Error) << Message();
  Expect_Vec(m.Atom_Coords[3], {7, 8, 9}, 0, "unreferenced atom");
  Expect_Vec(m.Atom_Coords[4], {1, 1, -1}, 1e-5f, "next atom");
}

TEST(ZmatrixToCartesian, RefusesReferencesOutsideTheMoleculeAndDegenerateFrames) {
  const std::vector<std::pair<Mol_Int_Vector, std::string>> cases = {
      {{3, 2, 9}, "the reference atoms of atom 4 (A4) are not in the molecule"},
      {{-1, 2, 1}, "the reference atoms of atom 4 (A4) are not in the molecule"},
      {{3, 3, 1}, "the reference atoms of atom 4 (A4) coincide or lie on one line"},
      {{2, 1, 2}, "the reference atoms of atom 4 (A4) coincide or lie on one line"},
  };
  for (const auto& [refs, message] : cases) {
    Molecule_Type m = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 90}}, {{}, {1, 0, 0}, {2, 1, 0}, refs});
    const Molecule_Type before = m;
    // The output starts as a filled record, so the comparison with an empty one below proves that
    // a refusal clears it.
    Molecule_Type out = before;
    Init_Err_Molecules();
    Zmatrix_to_Cartesian(m, &out);
    EXPECT_TRUE(Molecules_Error);
    EXPECT_EQ(Message(), "Error in Zmatrix_to_Cartesian: " + message);
    // The reference atoms are judged after atoms 1 to 3 could be placed, yet the input must still
    // be exactly as it was.
    EXPECT_EQ(m, before);
    EXPECT_EQ(out, Molecule_Type{});
  }
  // Atoms 1, 2, 3 on one line cannot frame atom 4.
  Molecule_Type line = Small("Z", {{0, 0, 0}, {1, 0, 0}, {1, 180, 0}, {1, 90, 90}}, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
  Init_Err_Molecules();
  // The angle of 180 puts atom 3 at (2,0,0), in line with atoms 1 and 2, so the plane from which
  // the torsion of atom 4 is measured does not exist.
  Zmatrix_to_Cartesian(line);
  EXPECT_EQ(Message(), "Error in Zmatrix_to_Cartesian: the reference atoms of atom 4 (A4) coincide or lie on one line");
}

TEST(CartesianToSpherical, AnglesOnAndOffTheAxes) {
  // Each pair is a Cartesian point and its radius, angle from +z and angle from +x in the xy
  // plane. For (1,1,0) these are 1.41421, 90 and 45. The origin and the points on z, where the
  // last angle is undefined, are expected to give 0 for it.
  const std::vector<std::pair<Mol_Vector, Mol_Vector>> cases = {
      {{0, 0, 0}, {0, 0, 0}},     {{0, 0, 2}, {2, 0, 0}},        {{0, 0, -1}, {1, 180, 0}},
      {{1, 1, 0}, {1.41421f, 90, 45}}, {{-1, 0, 0}, {1, 90, 180}}, {{0, -1, 0}, {1, 90, -90}}};
  std::vector<Mol_Vector> coords;
  for (const auto& c : cases) coords.push_back(c.first);
  Molecule_Type m = Small("C", coords, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 3}});
  const auto refs = m.Atom_Connect;
  Init_Err_Molecules();
  Cartesian_to_Spherical(m);
  ASSERT_FALSE(Molecules_Error) << Message();
  EXPECT_EQ(m.Coordinates_Type, "S");
  for (std::size_t i = 0; i < cases.size(); ++i) Expect_Vec(m.Atom_Coords[i], cases[i].second, 1e-4f, "case");
  // Spherical coordinates do not use the references, so a molecule carries them through unchanged.
  EXPECT_EQ(m.Atom_Connect, refs);
}

TEST(CartesianToFractional, PlacesByTheHeldMatrixAndTheCentre) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  Molecule_Type m = Small("C", {{1, 0, 0}});
  m.In_Crystal = true;
  m.Centre = {0.5f, 0.5f, 0.5f};
  m.Orient_Angles = {30, 40, 50};  // not the matrix held: the matrix counts
  m.Orient_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  m.Orient_Matrix_Set = true;
  Init_Err_Molecules();
  Cartesian_to_Fractional(m, cell);
  ASSERT_FALSE(Molecules_Error) << Message();
  // The matrix held is the identity, so x is the centre 0.5 plus 1 over the cell edge of 10, which
  // makes 0.6. The angles 30, 40 and 50 would have turned the atom off the x axis.
  Expect_Vec(m.Atom_Coords[0], {0.6f, 0.5f, 0.5f}, 1e-6f, "placed atom");
  EXPECT_EQ(m.Coordinates_Type, "F");
  EXPECT_EQ(m.Orient_Angles, (Mol_Vector{30, 40, 50}));

  // Without a matrix held, the angles give it, and it is kept.
  Molecule_Type n = Small("C", {{1, 0, 0}});
  n.In_Crystal = true;
  n.Angle_Convention = "P";
  n.Orient_Angles = {30, 40, 50};
  Cartesian_to_Fractional(n, cell);
  Mol_Matrix e{};
  Set_Euler_Matrix("P", 30, 40, 50, e);
  EXPECT_TRUE(n.Orient_Matrix_Set);
  // Exact equality holds because the conversion is expected to get its matrix from the same
  // routine with the same convention and angles.
  EXPECT_EQ(n.Orient_Matrix, e);
}

// One conversion expected to fail: the molecule it gets and the full text it has to leave.
struct Refusal {
  std::string what;
  std::function<void(Molecule_Type&, Molecule_Type*)> convert;
  Molecule_Type molecule;
  std::string message;
};

TEST(DirectConversions, RefuseInTheirOrderAndLeaveTheRecords) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  Molecule_Type empty_c = Small("C", {});
  empty_c.Coordinates_Type = "C";
  Molecule_Type empty_z = empty_c;
  empty_z.Coordinates_Type = "Z";
  const Molecule_Type free_c = Small("C", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const auto to_z = [&](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Zmatrix(m, o); };
  const auto to_f = [&](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Fractional(m, cell, o); };
  const auto to_s = [&](Molecule_Type& m, Molecule_Type* o) { Cartesian_to_Spherical(m, o); };
  const auto z_to_c = [&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Cartesian(m, o); };
  // The cases fix the order of the tests as well as the texts: the kind comes before the number of
  // atoms, since a molecule of kind "c" with no atoms is refused for its kind, and the number of
  // atoms comes before the placement. Kinds are compared in upper case only, so "z" and "c" are
  // wrong kinds.
  const std::vector<Refusal> cases = {
      {"Z to C of a Cartesian molecule", z_to_c, free_c, "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"},
      {"Z to C of lower-case z", z_to_c, Small("z", {{0, 0, 0}}), "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"},
      {"Z to C without atoms", z_to_c, empty_z, "Error in Zmatrix_to_Cartesian: Not atoms are defined"},
      {"C to F of lower-case c", to_f, Small("c", {{0, 0, 0}}), "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates"},
      {"C to F without atoms", to_f, empty_c, "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
      {"C to F unplaced", to_f, free_c, "Error in Cartesian_to_Fractional: the input molecule haven't crystal information"},
      {"C to S of a Z-matrix", to_s, Small("Z", {{0, 0, 0}}), "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates"},
      {"C to S without atoms", to_s, empty_c, "Error in Cartesian_to_Spherical: No atoms are defined"},
      {"C to Z of lower-case c", to_z, Small("c", {}), "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates"},
      {"C to Z without atoms", to_z, empty_c, "Error in Cartesian_to_Zmatrix: Not atoms are defined"},
      {"C to Z of two atoms", to_z, Small("C", {{0, 0, 0}, {1, 0, 0}}), "Error in Cartesian_to_Zmatrix: You need at least three atoms"},
      {"C to Z of a lone atom", to_z, Small("C", {{0, 0, 0}, {1, 0, 0}, {9, 9, 9}}), "Error in Cartesian_to_Zmatrix: the connectivity is wrong"},
      {"C to Z, coincident atoms 1 and 2", to_z, Small("C", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{}, {1, 0, 0}, {1, 2, 0}}),
       "Error in Cartesian_to_Zmatrix: The atoms 1 (A1) and 2 (A2) coincide"},
      {"C to Z, zero reference", to_z,
       Small("C", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, {{}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {1, 2, 0}}),
       "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: A5"},
      {"C to Z, reference outside", to_z,
       Small("C", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{}, {1, 0, 0}, {1, 2, 0}, {1, 2, 8}}),
       "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: A4"},
      {"C to Z, references on one line", to_z,
       Small("C", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}}, {{}, {1, 0, 0}, {2, 1, 0}, {1, 2, 3}}),
       "Error in Cartesian_to_Zmatrix: the reference atoms of atom 4 (A4) coincide or lie on one line"},
  };
  for (const auto& c : cases) {
    Molecule_Type m = c.molecule;
    Molecule_Type out = free_c;
    Init_Err_Molecules();
    c.convert(m, &out);
    EXPECT_TRUE(Molecules_Error) << c.what;
    EXPECT_EQ(Message(), c.message) << c.what;
    // `out` was filled before the call, so this shows that a refusal empties the output.
    EXPECT_EQ(out, Molecule_Type{}) << c.what;
    // After a connectivity message the input is not compared, because the search for references
    // may already have written into it.
    if (c.message.find("connectivity is wrong") == std::string::npos) EXPECT_EQ(m, c.molecule) << c.what;
  }
}

TEST(CartesianToZmatrix, AConnectivityFoundStaysWhenALaterStepFails) {
  // Placed, atom 1 away from the origin and no cell: refused after the search.
  Molecule_Type m = Small("C", {{1, 0, 0}, {2.5f, 0, 0}, {2.5f, 1.5f, 0}, {2.5f, 1.5f, 1.5f}});
  m.In_Crystal = true;
  Init_Err_Molecules();
  Cartesian_to_Zmatrix(m);
  EXPECT_EQ(Message(), "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
  // The search succeeded before the missing cell was noticed, and its references stay in the input
  // although the kind is still "C".
  EXPECT_TRUE(m.Connectivity_Ok);
  EXPECT_EQ(m.Coordinates_Type, "C");
  // The atoms form a chain with steps of 1.5, so atom 4 is bound to atom 3, its nearest, followed
  // by 2 and 1.
  EXPECT_EQ(m.Atom_Connect[3], (Mol_Int_Vector{3, 2, 1}));
  // Within 1e-5 squared angstrom of the origin the centre stays.
  for (const auto& [x, fails] : std::vector<std::pair<float, bool>>{{0.003f, false}, {0.004f, true}}) {
    // The limit lies between the two values: 0.003 squared is 0.000009, below 0.00001, and passes
    // as the origin, while 0.004 squared is 0.000016 and asks for the cell that is not given.
    Molecule_Type p = Small("C", {{x, 0, 0}, {1.5f, 0, 0}, {1.5f, 1.5f, 0}}, {{}, {1, 0, 0}, {1, 2, 0}});
    p.In_Crystal = true;
    p.Centre = {0.1f, 0.2f, 0.3f};
    Init_Err_Molecules();
    Cartesian_to_Zmatrix(p);
    EXPECT_EQ(Molecules_Error, fails) << x;
    EXPECT_EQ(p.Centre, (Mol_Vector{0.1f, 0.2f, 0.3f}));
  }
  // A stale error after a search reads as a failed search.
  Molecule_Type s = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 1.5f, 0}});
  Init_Err_Molecules();
  Molecules_Error = true;
  Cartesian_to_Zmatrix(s);
  EXPECT_EQ(Message(), "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
  EXPECT_TRUE(s.Connectivity_Ok == false);
}

TEST(CartesianToZmatrix, PlacedMoleculeTakesTheFrameOfItsFirstAtoms) {
  Cell_Type cell;
  Set_Cell_Metrics({6.1f, 7.3f, 8.9f}, {81.5f, 97.2f, 112.8f}, cell, "AB");
  const std::vector<Mol_Vector> atoms = {{0.3f, -0.2f, 0.5f}, {1.7f, 0.1f, 0.4f}, {1.9f, 1.4f, -0.3f}, {3.0f, 1.6f, 0.8f}};
  for (const std::string conv : {"P", "E"}) {
    Molecule_Type m = Small("C", atoms, {{}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}});
    m.In_Crystal = true;
    m.Angle_Convention = conv;
    m.Orient_Angles = {25, 70, -40};
    m.Centre = {0.2f, 0.4f, 0.6f};
    // `f` is copied before any conversion and turned into fractional positions, which serve as the
    // reference for the Z-matrix at the end of the loop.
    Molecule_Type f = m;
    Init_Err_Molecules();
    Cartesian_to_Fractional(f, cell);
    Molecule_Type z;
    // Atom 1 is away from the origin, so the centre has to move with it, which is what the cell is
    // passed for. The fractional conversion above shares the error flag, so the assertion below
    // covers both calls.
    Cartesian_to_Zmatrix(m, &z, &cell);
    ASSERT_FALSE(Molecules_Error) << Message();
    EXPECT_TRUE(z.Orient_Matrix_Set);
    EXPECT_EQ(z.Angle_Convention, conv);
    // The new angles in the molecule's own convention give the new matrix.
    Mol_Matrix e{};
    // Set_Euler_Matrix shifts the first and third angle by +90 and -90 for "E" only. Rebuilding
    // the matrix with `conv` therefore fails if the new angles were stored in the other
    // convention.
    Set_Euler_Matrix(conv, z.Orient_Angles[0], z.Orient_Angles[1], z.Orient_Angles[2], e);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(e[i][j], z.Orient_Matrix[i][j], 2e-5f) << conv;
    // And the Z-matrix in the new frame places the atoms where they were.
    Init_Err_Molecules();
    Zmatrix_to_Fractional(z, cell);
    ASSERT_FALSE(Molecules_Error) << Message();
    for (std::size_t i = 0; i < atoms.size(); ++i) Expect_Vec(z.Atom_Coords[i], f.Atom_Coords[i], 1e-5f, conv);
  }
  // Atoms already in the frame: the matrix stays E.
  Molecule_Type framed = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1.2f, 0}}, {{}, {1, 0, 0}, {1, 2, 0}});
  framed.In_Crystal = true;
  framed.Orient_Angles = {25, 70, -40};
  Mol_Matrix e{};
  // An empty convention takes the branch without a shift, as "P" does, which matches a molecule
  // whose Angle_Convention was not set.
  Set_Euler_Matrix("", 25, 70, -40, e);
  Init_Err_Molecules();
  // Atom 1 is at the origin, so no cell is needed even though the molecule is placed.
  Cartesian_to_Zmatrix(framed);
  ASSERT_FALSE(Molecules_Error) << Message();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(framed.Orient_Matrix[i][j], e[i][j], 1e-6f);
  // Atoms 1, 2, 3 of a placed molecule on one line give no frame.
  Molecule_Type line = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {3.0f, 0, 0}}, {{}, {1, 0, 0}, {2, 1, 0}});
  line.In_Crystal = true;
  Init_Err_Molecules();
  // A placed molecule takes its new frame from atoms 1 to 3, and three atoms on one line leave the
  // rotation about that line open, so it is refused even with a cell.
  Cartesian_to_Zmatrix(line, nullptr, &cell);
  EXPECT_EQ(Message(), "Error in Cartesian_to_Zmatrix: The atoms 1 (A1), 2 (A2) and 3 (A3) defining the frame lie on one line");
  // Not placed, the same line converts: a linear molecule is a Z-matrix.
  line.In_Crystal = false;
  Init_Err_Molecules();
  Cartesian_to_Zmatrix(line);
  ASSERT_FALSE(Molecules_Error) << Message();
  // Atom 3 lies 1.5 beyond atom 2, opposite to atom 1, which gives a distance of 1.5 and an angle
  // of 180.
  Expect_Vec(line.Atom_Coords[2], {1.5f, 180, 0}, 1e-4f, "linear");
}

// ---------------------------------------------------------------------------
// Chained conversions: the working copy and the intermediate failures
// ---------------------------------------------------------------------------
struct Chain_Case {
  std::string routine;  // as the messages name it
  char from;
  std::function<void(Molecule_Type&, Molecule_Type*)> convert;
};

TEST(ChainedConversions, AFailingStepReplacesTheTextAndLeavesTheRecords) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  // Each chain goes through Cartesian coordinates in two steps. The message tells which step
  // failed, (I) or (II), and takes the place of the text that the step itself had set.
  const std::vector<Chain_Case> chains = {
      {"Zmatrix_to_Fractional", 'Z', [&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Fractional(m, cell, o); }},
      {"Spherical_to_Fractional", 'S', [&](Molecule_Type& m, Molecule_Type* o) { Spherical_to_Fractional(m, cell, o); }},
      {"Zmatrix_to_Spherical", 'Z', [&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Spherical(m, o); }},
      {"Fractional_to_Spherical", 'F', [&](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Spherical(m, cell, o); }},
      {"Fractional_to_Zmatrix", 'F', [&](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Zmatrix(m, cell, o); }},
      {"Spherical_to_Zmatrix", 'S', [&](Molecule_Type& m, Molecule_Type* o) { Spherical_to_ZMatrix(m, o, &cell); }},
  };
  // A good placed molecule of each kind, and one whose first step fails (an
  // earlier error left set) and, where a second step can fail, one for that.
  const Molecule_Type placed_c = [] {
    Molecule_Type m = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1.2f, 0}, {0.7f, 1.0f, 1.1f}},
                            {{}, {1, 0, 0}, {1, 2, 0}, {3, 1, 2}});
    m.In_Crystal = true;
    m.Orient_Angles = {10, 20, 30};
    m.Centre = {0.3f, 0.3f, 0.3f};
    return m;
  }();
  const auto in_kind = [&](Molecule_Type m, char kind) { return In_Kind(std::move(m), kind, cell); };
  const auto unplaced = [](Molecule_Type m) {
    m.In_Crystal = false;
    return m;
  };
  // Two atoms are enough for fractional and spherical coordinates, so the molecule can be made and
  // the first step passes; the step to a Z-matrix then fails, as it needs three atoms.
  const auto two_atoms = [&](char kind) {
    Molecule_Type m = Small("C", {{0, 0, 0}, {1.5f, 0, 0}});
    m.In_Crystal = true;
    return in_kind(m, kind);
  };
  // An unplaced molecule makes the step from Cartesian to fractional fail, and a molecule of two
  // atoms the step to a Z-matrix. The two chains that end in spherical coordinates have no entry
  // and skip that part of the test.
  std::map<std::string, Molecule_Type> second_fails = {
      {"Zmatrix_to_Fractional", unplaced(in_kind(placed_c, 'Z'))},
      {"Spherical_to_Fractional", unplaced(in_kind(placed_c, 'S'))},
      {"Fractional_to_Zmatrix", two_atoms('F')},
      {"Spherical_to_Zmatrix", two_atoms('S')},
  };
  for (const auto& c : chains) {
    const Molecule_Type good = in_kind(placed_c, c.from);
    // The name comes from the table because the message for the function Spherical_to_ZMatrix
    // spells it Spherical_to_Zmatrix here, unlike its messages about a wrong kind or missing
    // atoms.
    const std::string prefix = "Error in " + c.routine + ": Intermediate procedure fail ";
    // Success with an output: the input unchanged.
    {
      Molecule_Type m = good, out;
      Init_Err_Molecules();
      c.convert(m, &out);
      EXPECT_FALSE(Molecules_Error) << c.routine << ": " << Message();
      EXPECT_EQ(m, good) << c.routine;
      EXPECT_EQ(out.N_Atoms, good.N_Atoms);
    }
    // A stale error is a failing first step.
    {
      Molecule_Type m = good, out = good;
      Init_Err_Molecules();
      // Only the flag is set, with no text: a chain reads the shared flag after its first step, so
      // an error left from before counts as a failure of that step.
      Molecules_Error = true;
      c.convert(m, &out);
      EXPECT_EQ(Message(), prefix + "(I)!") << c.routine;
      EXPECT_EQ(m, good) << c.routine;
      EXPECT_EQ(out, Molecule_Type{}) << c.routine;
    }
    if (const auto it = second_fails.find(c.routine); it != second_fails.end()) {
      Molecule_Type m = it->second, out = good;
      Init_Err_Molecules();
      c.convert(m, &out);
      EXPECT_EQ(Message(), prefix + "(II)!") << c.routine;
      EXPECT_EQ(m, it->second) << c.routine;
      EXPECT_EQ(out, Molecule_Type{}) << c.routine;
      Molecule_Type in_place = it->second;
      Init_Err_Molecules();
      // In place, the first step has already succeeded when the second one fails; the record is
      // unchanged because the chain works on a copy and delivers it only at the end.
      c.convert(in_place, nullptr);
      EXPECT_EQ(in_place, it->second) << c.routine << ": a failed step delivered";
    }
  }
  // A Z-matrix step that fails: references outside the molecule.
  Molecule_Type bad = in_kind(placed_c, 'Z');
  // The molecule has four atoms, so reference 9 makes the step from Z-matrix to Cartesian fail,
  // this time without a stale flag.
  bad.Atom_Connect[3] = {3, 1, 9};
  Molecule_Type out;
  Init_Err_Molecules();
  Zmatrix_to_Spherical(bad, &out);
  EXPECT_EQ(Message(), "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!");
  // An unplaced fractional molecule is framed first, which clears the state.
  Molecule_Type f = unplaced(in_kind(placed_c, 'F'));
  Init_Err_Molecules();
  // The stale flag that fails a placed molecule above does no harm here, because framing the
  // unplaced molecule clears it before the first step is judged.
  Molecules_Error = true;
  Fractional_to_Spherical(f, cell);
  EXPECT_FALSE(Molecules_Error) << Message();
  EXPECT_EQ(f.Coordinates_Type, "S");
}

TEST(ChainedConversions, RefuseTheWrongKindBeforeTheMissingAtoms) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  struct Case {
    std::function<void(Molecule_Type&, Molecule_Type*)> convert;
    std::string kind, kind_message, atoms_message;
  };
  const std::vector<Case> cases = {
      {[&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Fractional(m, cell, o); }, "Z",
       "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Fractional: No atoms found"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Spherical_to_Fractional(m, cell, o); }, "S",
       "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_Fractional: No atoms are defined"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Zmatrix_to_Spherical(m, o); }, "Z",
       "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Spherical: No atoms are defined"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Spherical(m, cell, o); }, "F",
       "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Spherical: No atoms are defined"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Fractional_to_Zmatrix(m, cell, o); }, "F",
       "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Zmatrix: No atoms are defined"},
      {[&](Molecule_Type& m, Molecule_Type* o) { Spherical_to_ZMatrix(m, o, &cell); }, "S",
       "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_ZMatrix: No atoms are defined"},
  };
  for (const auto& c : cases) {
    const std::string lower(1, static_cast<char>(c.kind[0] - 'A' + 'a'));
    // `wrong` has both faults, a lower-case kind and no atoms, so the message it gets shows which
    // test comes first; `none` has the right kind and lacks only the atoms.
    Molecule_Type wrong = Small(lower, {}), none = Small(c.kind, {}), out = Small("C", {{0, 0, 0}});
    Init_Err_Molecules();
    c.convert(wrong, &out);
    EXPECT_EQ(Message(), c.kind_message);
    EXPECT_EQ(out, Molecule_Type{});
    Init_Err_Molecules();
    // The second refusal runs without an output, which covers the null pointer on the failing
    // path.
    c.convert(none, nullptr);
    EXPECT_EQ(Message(), c.atoms_message);
  }
}

// ---------------------------------------------------------------------------
// Atom lists
// ---------------------------------------------------------------------------
TEST(MoleculeToAtomList, FillsEachRecordFromItsAtom) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  Molecule_Type m = Small("F", {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}});
  m.Atom_Species = {"Fe3+", "o2-"};
  m.Atom_Z = {26, 8};
  m.Atom_Coord_Codes[1] = {1, 2, 3};
  m.Atom_Coord_Refs[1] = {4, 5, 6};
  m.Atom_Biso = {0.7f, 0.8f};
  m.Atom_Biso_Code = {11, 12};
  m.Atom_Biso_Ref = {13, 14};
  m.Atom_Occ = {0.9f, 1.0f};
  m.Atom_Occ_Code = {21, 22};
  m.Atom_Occ_Ref = {23, 24};
  const Molecule_Type before = m;
  Atom_Site_List_Type atoms;
  Init_Err_Molecules();
  // The molecule is already fractional, so the coordinates go into the list without a conversion
  // and can be compared exactly.
  Molecule_to_Atom_List(m, atoms, std::nullopt, &cell);  // fractional by default, no conversion
  ASSERT_FALSE(Molecules_Error) << Message();
  EXPECT_EQ(m, before);
  ASSERT_EQ(atoms.Atom_Count, 2);
  Atom_Site_Type expected;
  Init_Atom(expected);
  expected.Label = "A2";
  // The scattering symbol keeps the species as written, charge included, while the chemical symbol
  // is the bare element with its first letter in upper case: "o2-" gives "O" and "Fe3+" gives
  // "Fe".
  expected.Scat_Symbol = "o2-";
  expected.Chem_Symbol = "O";
  expected.Atomic_Z = 8;
  expected.Mult = 1;
  expected.Pos = {0.4f, 0.5f, 0.6f};
  // The names cross over: the codes of the molecule become multipliers of the atom, and its
  // references become the codes. The same holds for Biso and the occupation below, and the numbers
  // all differ so that a swap shows.
  expected.Pos_Multiplier = {1, 2, 3};
  expected.Pos_Code = {4, 5, 6};
  expected.Biso = 0.8f;
  expected.Biso_Multiplier = 12;
  expected.Biso_Code = 14;
  expected.Occ = 1.0f;
  expected.Occ_Multiplier = 22;
  expected.Occ_Code = 24;
  EXPECT_EQ(atoms.Atoms[1], expected);
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Fe");
}

TEST(MoleculeToAtomList, ChoosesTheConversionFromTheKinds) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  Molecule_Type c = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1.2f, 0}});
  Atom_Site_List_Type atoms;
  // A cell needed and not given; the list stays empty.
  for (const char* kind : {"F", " F"}) {
    Init_Err_Molecules();
    // A count left from an earlier use must be reset when the call is refused, or a caller would
    // loop over records that are not there.
    atoms.Atom_Count = 5;
    // A blank before the kind is ignored, so " F" asks for fractional coordinates as "F" does and
    // needs the cell too.
    Molecule_to_Atom_List(c, atoms, kind);
    EXPECT_EQ(Message(), "You need the Cell_Type on this routine");
    EXPECT_EQ(atoms.Atom_Count, 0);
    EXPECT_TRUE(atoms.Atoms.empty());
  }
  // Unplaced: the fractional conversion refuses with its own message.
  Init_Err_Molecules();
  Molecule_to_Atom_List(c, atoms, std::nullopt, &cell);
  EXPECT_EQ(Message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(atoms.Atom_Count, 0);
  // A lower-case or unknown kind, or a molecule of unknown kind: the coordinates as they are.
  Molecule_Type unknown = c;
  unknown.Coordinates_Type = "";
  for (const auto& [m, kind] : std::vector<std::pair<Molecule_Type, std::string>>{{c, "  s"}, {c, "Q"}, {unknown, "Z"}}) {
    Init_Err_Molecules();
    Molecule_to_Atom_List(m, atoms, kind);
    ASSERT_FALSE(Molecules_Error) << Message();
    ASSERT_EQ(atoms.Atom_Count, 3);
    EXPECT_EQ(atoms.Atoms[1].Pos, (Atom_Vector{1.5f, 0, 0}));
  }
  // The same kind lists even with an earlier error left set; a conversion does not.
  Init_Err_Molecules();
  Molecules_Error = true;
  // No conversion is needed from "C" to "C", so the stale flag is not looked at and the three
  // atoms are listed; the request for "S" has to convert, sees the flag and leaves the list empty.
  Molecule_to_Atom_List(c, atoms, "C");
  EXPECT_EQ(atoms.Atom_Count, 3);
  Molecule_to_Atom_List(c, atoms, "S");
  EXPECT_EQ(atoms.Atom_Count, 0);
  // Z of a Cartesian molecule needs no cell; spherical comes out about the origin.
  Init_Err_Molecules();
  Molecule_to_Atom_List(c, atoms, "Z");
  ASSERT_FALSE(Molecules_Error) << Message();
  // Atom 3 at (0.5, 1.2) is 1.3 from atom 1 and about 1.56 from atom 2, so 1.3 shows that the
  // search bound it to atom 1.
  EXPECT_NEAR(atoms.Atoms[2].Pos[0], 1.3f, 1e-5f);
  Molecule_to_Atom_List(c, atoms, "S");
  // Atom 2 lies on the x axis, at 90 degrees from z.
  EXPECT_NEAR(atoms.Atoms[1].Pos[1], 90.0f, 1e-5f);
  // No atoms: an empty list and no error.
  Molecule_to_Atom_List(Small("C", {}), atoms, "Q");
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(atoms.Atom_Count, 0);
}

// Builds the crystal of a table entry: its free atoms, and one molecule in the first placement
// listed for the same cell. That placement must exist, since the search result is dereferenced
// directly.
Molecular_Crystal_Type Table_Crystal_Of(const Table& t, const Table_Crystal& c) {
  Molecular_Crystal_Type x;
  x.Cell = t.cells[Slot(c.cell)];
  // Cells and groups are filled from the same CELL lines, so one number picks the matching pair.
  Set_SpaceGroup(t.groups[Slot(c.cell)], x.SpG);
  x.N_Free = static_cast<int32_t>(c.free.size());
  for (std::size_t i = 0; i < c.free.size(); ++i) {
    Atom_Site_Type a;
    Init_Atom(a);
    a.Label = c.free_labels[i];
    a.Chem_Symbol = c.free[i].first;
    a.Scat_Symbol = c.free[i].first;
    a.Pos = c.free[i].second;
    a.Occ = 1.0f;
    a.Mult = 1;
    x.Free_Atoms.push_back(a);
  }
  const Table_Placement& p =
      *std::find_if(t.placements.begin(), t.placements.end(), [&](const auto& q) { return q.cell == c.cell; });
  x.Mol.push_back(Placed(Cartesian_Of(t.Molecule(c.molecule)), p));
  x.N_Mol = 1;
  return x;
}

// Moves each coordinate into the cell by whole lattice steps, so that -0.25 becomes 0.75.
Mol_Vector Reduced(const Mol_Vector& v) {
  Mol_Vector r{};
  for (std::size_t k = 0; k < 3; ++k) r[k] = v[k] - std::floor(v[k]);
  return r;
}

TEST(MolecularCrystalToAtomList, ExpandsLikeCctbx) {
  const Table& t = The_Table();
  for (const auto& c : t.crystals) {
    const Molecular_Crystal_Type x = Table_Crystal_Of(t, c);
    Atom_Site_List_Type atoms;
    Init_Err_Molecules();
    Molecular_Crystal_to_Atom_List(x, atoms);
    ASSERT_FALSE(Molecules_Error) << Message();
    // Two free atoms and the five of the molecule. The free atoms come first, which is why index 2
    // below is the first atom of the molecule.
    ASSERT_EQ(atoms.Atom_Count, 2 + 5);
    EXPECT_EQ(atoms.Atoms[0], x.Free_Atoms[0]);
    EXPECT_EQ(atoms.Atoms[2].Label, "O1");
    Atom_Site_List_Type cell_atoms;
    Expand_Atom_List_To_Cell(x.SpG, atoms, cell_atoms, true);
    // The equal count, together with the search for each site below, shows that the expansion
    // neither misses a site nor adds one.
    ASSERT_EQ(cell_atoms.Atom_Count, static_cast<int32_t>(c.p1.size())) << t.groups[Slot(c.cell)];
    // Every site of cctbx's expansion is one of the list, modulo the lattice.
    for (const auto& site : c.p1) {
      const auto near = [&](const Atom_Site_Type& a) {
        const Mol_Vector r = Reduced(a.Pos);
        for (std::size_t k = 0; k < 3; ++k) {
          // The shorter way round the cell is used: 0.99995 and 0.00002 differ by 0.99993, but are
          // only 0.00007 apart across the cell border.
          const float d = std::fabs(r[k] - site[k]);
          if (std::min(d, 1.0f - d) > 1e-4f) return false;
        }
        return true;
      };
      EXPECT_TRUE(std::any_of(cell_atoms.Atoms.begin(), cell_atoms.Atoms.end(), near))
          << t.groups[Slot(c.cell)] << " site " << site[0] << " " << site[1] << " " << site[2];
    }
  }
}

TEST(MolecularCrystalToAtomList, ReservesTheRecordsOfUnplacedMoleculesAndStopsAtAFailure) {
  Cell_Type cell;
  Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, cell, "AB");
  Molecular_Crystal_Type x;
  Reset_Molecular_Crystal(x, 2, 2);
  x.Cell = cell;
  x.Free_Atoms[0].Label = "Na1";
  x.Free_Atoms[1].Label = "Cl1";
  x.Mol[0] = Small("C", {{0, 0, 0}, {1.5f, 0, 0}, {0.5f, 1.2f, 0}});
  x.Mol[0].In_Crystal = true;
  x.Mol[0].Centre = {0.5f, 0.5f, 0.5f};
  // This molecule has four atoms and is not placed, so its records are reserved in the list but
  // stay blank, although its coordinates are fractional already.
  x.Mol[1] = Small("F", {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}});
  Atom_Site_List_Type atoms;
  Init_Err_Molecules();
  Molecular_Crystal_to_Atom_List(x, atoms);
  ASSERT_FALSE(Molecules_Error) << Message();
  // Two free atoms, three of the placed molecule and four reserved records.
  ASSERT_EQ(atoms.Atom_Count, 9);
  EXPECT_EQ(atoms.Atoms[1].Label, "Cl1");
  EXPECT_EQ(atoms.Atoms[2].Label, "A1");
  // Index 3 is the second atom of the placed molecule: its centre 0.5 plus 1.5 over the cell edge
  // of 10.
  EXPECT_NEAR(atoms.Atoms[3].Pos[0], 0.65f, 1e-6f);
  Atom_Site_Type blank;
  Init_Atom(blank);
  for (std::size_t i = 5; i < 9; ++i) EXPECT_EQ(atoms.Atoms[i], blank) << i;

  // An earlier error stops the filling at the first placed molecule.
  Init_Err_Molecules();
  Molecules_Error = true;
  Molecular_Crystal_to_Atom_List(x, atoms);
  // The list keeps its full length after the failure: the free atoms are filled in, and the
  // records of the molecule stay blank.
  ASSERT_EQ(atoms.Atom_Count, 9);
  EXPECT_EQ(atoms.Atoms[1].Label, "Cl1");
  EXPECT_EQ(atoms.Atoms[2], blank);

  // Counts beyond the lists are refused; nothing at all gives an empty list.
  x.N_Free = 3;
  Init_Err_Molecules();
  Molecular_Crystal_to_Atom_List(x, atoms);
  EXPECT_EQ(Message(), "Error in Molecular_Crystal_to_Atom_List: the crystal holds 2 free atoms and 2 molecules, not 3 and 2");
  EXPECT_EQ(atoms.Atom_Count, 0);
  Init_Err_Molecules();
  Molecular_Crystal_to_Atom_List(Molecular_Crystal_Type{}, atoms);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(atoms.Atom_Count, 0);
}

// ---------------------------------------------------------------------------
// Chemical formula
// ---------------------------------------------------------------------------
TEST(GetChemicalFormula, AgreesWithPeriodictableMasses) {
  const Table& t = The_Table();
  for (const auto& r : t.molecules) {
    // The old text and the weight of -1 must both be replaced by the call.
    std::string formula = "stale";
    float weight = -1;
    Get_Chemical_Formula(Cartesian_Of(r), formula, &weight);
    EXPECT_EQ(formula, r.formula);
    // The tolerance is relative, 0.02 percent of the weight, because the two tables of masses need
    // not agree to the last digit.
    EXPECT_NEAR(weight, r.weight, 2e-4f * r.weight) << r.name;
    // The element table is empty again after the call, so code that needs it afterwards has to
    // load it itself.
    EXPECT_TRUE(Element_Table.empty());
  }
  for (const auto& c : t.crystals) {
    const Molecular_Crystal_Type x = Table_Crystal_Of(t, c);
    std::string formula;
    float weight = 0;
    Get_Chemical_Formula(x, formula, &weight);
    EXPECT_EQ(formula, c.formula);
    EXPECT_NEAR(weight, c.weight, 2e-4f * c.weight);
    // The crystal's atom list counts the same atoms.
    Atom_Site_List_Type atoms;
    Init_Err_Molecules();
    Molecular_Crystal_to_Atom_List(x, atoms);
    // The third form of the call works on the atom list and must give the formula obtained from
    // the crystal directly.
    Get_Chemical_Formula(atoms, formula, &weight);
    EXPECT_EQ(formula, c.formula);
  }
}

TEST(GetChemicalFormula, SymbolsByFormAndEdgeCases) {
  std::string formula;
  float weight = -1;
  Atom_Site_List_Type none;
  Get_Chemical_Formula(none, formula, &weight);
  EXPECT_EQ(formula, "");
  EXPECT_EQ(weight, 0.0f);

  Molecule_Type m = Small("C", {{}, {}, {}, {}, {}, {}});
  // For a molecule, charges, digits, blanks and case are dropped: " H" and "H1" add up to H2,
  // "O2-" gives O1 and "fe" gives Fe1.
  m.Atom_Species = {"O2-", "fe", " H", "D", "H1", "DU"};
  Get_Chemical_Formula(m, formula, &weight);
  EXPECT_EQ(formula, "H2O1Fe1D1");  // deuterium last, the dummy atom not counted
  // The last argument limits the length of the text: "H2O1Fe1D1" is cut after five characters,
  // even in the middle of a symbol.
  Get_Chemical_Formula(m, formula, nullptr, 5);
  EXPECT_EQ(formula, "H2O1F");

  // In a crystal the molecule's species counts by its first two characters:
  // "O2" and " H" are no element, "H1" is none either.
  Molecular_Crystal_Type x;
  x.N_Mol = 1;
  x.Mol = {m};
  // The same species give a shorter formula here than for the molecule alone, so the two forms are
  // not interchangeable; only "fe" and "D" are recognised.
  Get_Chemical_Formula(x, formula, &weight);
  EXPECT_EQ(formula, "Fe1D1");

  Molecule_Type dummies = Small("C", {{}, {}});
  dummies.Atom_Species = {"DU", "XX"};
  Get_Chemical_Formula(dummies, formula, &weight);
  // Species that are no elements leave an empty formula and a weight of 0, with nothing left from
  // the call before.
  EXPECT_EQ(formula, "");
  EXPECT_EQ(weight, 0.0f);

  Atom_Site_List_Type water;
  Allocate_Atom_List(3, water);
  water.Atoms[0].Chem_Symbol = "O";
  water.Atoms[1].Chem_Symbol = "H ";
  water.Atoms[2].Chem_Symbol = "h";
  Get_Chemical_Formula(water, formula, &weight);
  // "H " and "h" count as the same element, and hydrogen is written before oxygen although the
  // oxygen atom comes first in the list.
  EXPECT_EQ(formula, "H2O1");
  EXPECT_NEAR(weight, 18.015f, 2e-3f);
  // A count that says more than the list holds counts what is there.
  water.Atom_Count = 9;
  Get_Chemical_Formula(water, formula, &weight);
  EXPECT_EQ(formula, "H2O1");
}

}  // namespace
}  // namespace orvl
