// The bond-valence module: built-in tables, the atom list and its species, the pair
// tables, and the bond-valence sums checked against pymatgen.
#include "library/bondvalence/bvs_energy_calc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "library/bondvalence/tests/bvs_test_support.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using namespace bvs_test;

// The error text has a fixed length, so its padding is trimmed before comparing. The leading blank
// of many messages survives and belongs in the expected strings.
std::string Message() { return Trim_Text(Bond_Valence_Error_Text()); }

// ============================================================================
// Ion and bond-valence-energy tables
// ============================================================================
TEST(BVS_Tables, IonTableRowsAndRefill) {
  // The table is global and may still be filled by an earlier test, so it is released first to
  // make the next call a true first fill.
  Deallocate_Ion_Table();
  Set_Ion_Table();
  ASSERT_EQ(Ion_Table.size(), static_cast<std::size_t>(Ion_Table_Size));
  const auto* storage = Ion_Table.data();
  // A value is spoiled on purpose. The second fill must write 1.26 back over the 9.0 and do so in
  // the same storage, so that pointers into a filled table stay valid.
  Ion_Table_Row(51).Eff_Radius = 9.0f;
  Set_Ion_Table();
  EXPECT_EQ(Ion_Table.data(), storage);
  const auto& fe = Ion_Table_Row(51);
  EXPECT_EQ(fe.Symbol, "FE+3");
  EXPECT_EQ(fe.Z, 26);
  EXPECT_EQ(fe.Charge, 3);
  EXPECT_EQ(fe.Common_Charge, 3);
  EXPECT_FLOAT_EQ(fe.Mass, 55.845f);
  EXPECT_EQ(fe.N_Principal, 4);
  EXPECT_EQ(fe.Group, 8);
  EXPECT_EQ(fe.Block, 2);
  EXPECT_FLOAT_EQ(fe.Eff_Radius, 1.26f);
  EXPECT_FLOAT_EQ(fe.Softness, 0.08271f);
  // Symbols are compared with their padding to four characters, as in "H+1 ". The charge of a row
  // and the common charge are separate columns: N-3 has -3 and 5. The last two rows tested carry
  // -1 in place of an atomic number.
  struct Row { int32_t row; const char* symbol; int32_t z, charge, common, n, group, block; float mass; };
  for (const Row& r : {Row{1, "H+1 ", 1, 1, 1, 1, 1, 0, 1.0079f}, Row{4, "LI+1", 3, 1, 1, 1, 1, 1, 6.941f},
                       Row{11, "N-3 ", 7, -3, 5, 2, 5, 1, 14.0067f}, Row{14, "O+6 ", 8, 6, -2, 2, 6, 1, 15.9994f},
                       Row{29, "AR-0", 18, 0, 0, 3, 8, 1, 39.948f}, Row{63, "CU+1", 29, 1, 2, 4, 1, 2, 63.546f},
                       Row{125, "LA+3", 57, 3, 3, 6, 0, 3, 138.906f}, Row{181, "U+6 ", 92, 6, 6, 7, 0, 3, 238.03f},
                       Row{182, "NH+1", -1, 1, 1, 4, 1, 0, 18.04f}, Row{183, "DU-1", -1, -1, -1, 1, 1, 0, 1.0079f}}) {
    const auto& ion = Ion_Table_Row(r.row);
    EXPECT_EQ(ion.Symbol, r.symbol) << r.row;
    EXPECT_EQ(ion.Z, r.z) << r.row;
    EXPECT_EQ(ion.Charge, r.charge) << r.row;
    EXPECT_EQ(ion.Common_Charge, r.common) << r.row;
    EXPECT_EQ(ion.N_Principal, r.n) << r.row;
    EXPECT_EQ(ion.Group, r.group) << r.row;
    EXPECT_EQ(ion.Block, r.block) << r.row;
    EXPECT_FLOAT_EQ(ion.Mass, r.mass) << r.row;
  }
  EXPECT_FLOAT_EQ(Ion_Table_Row(29).Softness, 0.99999f);
  EXPECT_FLOAT_EQ(Ion_Table_Row(183).Eff_Radius, 0.0f);
  EXPECT_EQ(Ion_Table_Row(12).Symbol, "O-2 ");
  EXPECT_EQ(Ion_Table_Row(13).Symbol, "OX-2");
  EXPECT_FLOAT_EQ(Ion_Table_Row(13).Softness, Ion_Table_Row(12).Softness);
  // P-3 is an anion of the classic table but has no row among the ions, so a lookup of its radius
  // there cannot succeed.
  EXPECT_TRUE(std::none_of(Ion_Table.begin(), Ion_Table.end(), [](const auto& r) { return Equal_Text(r.Symbol, "P-3"); }));
  Deallocate_Ion_Table();
  EXPECT_TRUE(Ion_Table.empty());
}

TEST(BVS_Tables, BVELTableGivenRows) {
  Set_BVEL_Table();
  // Filling twice must leave one set of rows, not append a second.
  Set_BVEL_Table();
  ASSERT_EQ(BVEL_Table.size(), static_cast<std::size_t>(BVEL_Table_Size));
  const auto& nh4 = BVEL_Table_Row(9);
  EXPECT_EQ(nh4.Symbol, "NH4+1");
  EXPECT_FLOAT_EQ(nh4.R0, 2.0338f);
  EXPECT_FLOAT_EQ(nh4.Cutoff, 6.0f);
  const auto& fe = BVEL_Table_Row(40);
  // Symbols of this table are padded to five characters, one more than in the ion table, which
  // makes room for "NH4+1".
  EXPECT_EQ(fe.Symbol, "FE+3 ");
  EXPECT_FLOAT_EQ(fe.Nc, 5.733f);
  EXPECT_FLOAT_EQ(fe.D0, 1.66681f);
  EXPECT_FLOAT_EQ(fe.Alpha, 2.380952f);
  EXPECT_EQ(fe.Ref, 33);
  EXPECT_EQ(BVEL_Table_Row(111).Symbol, "CS+1 ");
  EXPECT_FLOAT_EQ(BVEL_Table_Row(111).Rmin, 3.13121f);
  EXPECT_EQ(BVEL_Table_Row(132).Symbol, "W+6  ");
  // No 4-character species symbol is the ammonium row.
  EXPECT_TRUE(std::none_of(BVEL_Table.begin(), BVEL_Table.end(),
                           [](const auto& r) { return Equal_Text(r.Symbol, "NH+1"); }));
  Deallocate_BVEL_Table();
}

// ============================================================================
// Classic and soft bond-valence tables, references
// ============================================================================
/// The rows of classic_known_rows.txt: key -> anion -> (d0, B0, Ref).
std::map<std::string, std::map<std::string, std::tuple<float, float, int32_t>>> Known_Rows() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/classic_known_rows.txt");
  EXPECT_TRUE(in.good());
  std::map<std::string, std::map<std::string, std::tuple<float, float, int32_t>>> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with a hash carry no data.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key, anion, cell;
    w >> key;
    // The key is entered before its cells are read, so a cation listed without any anion still
    // counts as a row and has all its cells checked against the defaults.
    auto& row = rows[key];
    while (w >> anion >> cell) {
      float d0 = 0, b0 = 0;
      int32_t ref = 0;
      char slash = 0;
      std::istringstream c(cell);
      // A cell such as 1.759/0.37/1 is split into d0, B0 and the reference number; the char
      // between them only swallows the slashes.
      c >> d0 >> slash >> b0 >> slash >> ref;
      row[anion] = {d0, b0, ref};
    }
  }
  return rows;
}

TEST(BVS_Tables, ClassicTableKeysAndKnownRows) {
  Set_BVS_Table();
  ASSERT_EQ(BVS_Table.size(), static_cast<std::size_t>(BVS_Table_Size));
  // Strictly rising symbols show both that the table is sorted and that no key occurs twice.
  for (std::size_t k = 1; k < BVS_Table.size(); ++k) EXPECT_LT(BVS_Table[k - 1].Symbol, BVS_Table[k].Symbol);
  const auto known = Known_Rows();
  ASSERT_EQ(known.size(), 18u);
  for (const auto& [key, cells] : known) {
    const int32_t row = BVS_Table_Index(key);
    ASSERT_GT(row, 0) << key;
    for (std::size_t m = 0; m < Default_Anions.size(); ++m) {
      const std::string anion = Trim_Text(Default_Anions[m]);
      const auto it = cells.find(anion);
      // An anion the file does not name for this cation must be empty in the table, that is d0 0,
      // B0 0.37 and reference 0. A parameter added to one of these rows therefore has to be added
      // to the file as well.
      const auto [d0, b0, ref] = it == cells.end() ? std::tuple<float, float, int32_t>{0.0f, 0.37f, 0} : it->second;
      EXPECT_FLOAT_EQ(BVS_Table_Row(row).d0[m], d0) << key << " " << anion;
      EXPECT_FLOAT_EQ(BVS_Table_Row(row).B0[m], b0) << key << " " << anion;
      EXPECT_EQ(BVS_Table_Row(row).Ref[m], ref) << key << " " << anion;
    }
  }
  // Rows count from one, and 0 means that the key is absent. A key is found with or without its
  // trailing blank.
  EXPECT_EQ(BVS_Table_Index("FE+5"), 0);
  EXPECT_EQ(BVS_Table_Index("B+3 "), 18);
  EXPECT_EQ(Trim_Text(BV_References(0)), "Unknown  (provided by the user)");
  for (int32_t k = 0; k < BV_References_Size; ++k) EXPECT_EQ(BV_References(k).size(), 80u);
  Deallocate_BVS_Table();
  // After the release a lookup must answer 0, even for a key the filled table holds.
  EXPECT_EQ(BVS_Table_Index("SI+4"), 0);
}

TEST(BVS_Tables, ClassicTableCounts) {
  Set_BVS_Table();
  std::map<std::string, int32_t> per_anion;
  std::map<int32_t, int32_t> per_ref;
  std::set<float> other_b0;
  int32_t cells = 0, not_037 = 0;
  for (const auto& row : BVS_Table)
    for (std::size_t m = 0; m < Default_Anions.size(); ++m) {
      // A d0 of exactly zero is the mark of an empty cell, which is why B0 cannot be used for this
      // test: it is 0.37 there too.
      if (row.d0[m] == 0.0f) {
        // A cell without a parameter has the defaults of the table.
        EXPECT_EQ(row.Ref[m], 0) << row.Symbol << m;
        EXPECT_FLOAT_EQ(row.B0[m], 0.37f) << row.Symbol << m;
        continue;
      }
      ++cells;
      ++per_anion[Trim_Text(Default_Anions[m])];
      ++per_ref[row.Ref[m]];
      // Exact comparison of floats works here because the expected values are written as the same
      // float literals, with no arithmetic in between.
      if (row.B0[m] != 0.37f) {
        ++not_037;
        other_b0.insert(row.B0[m]);
      }
    }
  // The counts per anion and per reference each add up to these 1311 cells, so adding or removing
  // one parameter changes this number and one entry in both maps below.
  EXPECT_EQ(cells, 1311);
  EXPECT_EQ(per_anion, (std::map<std::string, int32_t>{{"O-2", 182}, {"F-1", 169}, {"CL-1", 142}, {"S-2", 128},
                                                       {"BR-1", 125}, {"N-3", 109}, {"I-1", 99}, {"SE-2", 78},
                                                       {"TE-2", 70}, {"P-3", 68}, {"AS-3", 68}, {"H-1", 68},
                                                       {"SE-1", 4}, {"O-1", 1}}));
  EXPECT_EQ(per_ref, (std::map<int32_t, int32_t>{{2, 794}, {5, 267}, {1, 131}, {16, 68}, {10, 19}, {12, 7},
                                                 {15, 6}, {19, 3}, {4, 2}, {11, 2}, {27, 2}, {7, 1}, {9, 1},
                                                 {13, 1}, {17, 1}, {18, 1}, {20, 1}, {23, 1}, {26, 1}, {32, 1},
                                                 {34, 1}}));
  EXPECT_EQ(not_037, 131);
  EXPECT_EQ(other_b0, (std::set<float>{0.30f, 0.34f, 0.35f, 0.38f, 0.40f, 0.42f, 0.49f, 0.519f, 0.558f, 0.94f}));
  // Keys whose digit is 9 are keys like any other.
  int32_t nines = 0;
  // The character after the plus sign is the charge digit, and each true comparison adds one to
  // the count.
  for (const auto& row : BVS_Table) nines += row.Symbol[row.Symbol.find_first_of("+") + 1] == '9';
  EXPECT_EQ(nines, 41);
  Deallocate_BVS_Table();
}

TEST(BVS_Tables, ClassicTableCellsOfCommonPairs) {
  // Cells the common oxides, sulfides and halides need, as the compilation gives them.
  Set_BVS_Table();
  // The last two entries expect empty cells: both the cation and the anion are known to the table,
  // yet the pair has no parameter. This differs from a missing key, which gives row 0.
  struct Cell { const char* cation; const char* anion; float d0, b0; int32_t ref; };
  for (const Cell& c : {Cell{"S+6", "O-2", 1.624f, 0.37f, 1}, Cell{"P+5", "O-2", 1.617f, 0.37f, 1},
                        Cell{"C+4", "O-2", 1.39f, 0.37f, 1}, Cell{"BA+2", "O-2", 2.285f, 0.37f, 1},
                        Cell{"SR+2", "O-2", 2.118f, 0.37f, 1}, Cell{"FE+2", "O-2", 1.734f, 0.37f, 1},
                        Cell{"MN+3", "O-2", 1.76f, 0.37f, 1}, Cell{"CO+3", "O-2", 1.637f, 0.37f, 9},
                        Cell{"CU+2", "S-2", 2.054f, 0.37f, 1}, Cell{"ZN+2", "S-2", 2.09f, 0.37f, 2},
                        Cell{"V+5", "O-2", 1.803f, 0.37f, 1}, Cell{"IN+3", "O-2", 1.902f, 0.37f, 1},
                        Cell{"AG+1", "O-2", 1.842f, 0.37f, 1}, Cell{"FE+9", "O-2", 1.74f, 0.38f, 15},
                        Cell{"SB+3", "O-2", 1.973f, 0.37f, 1}, Cell{"N+3", "N-3", 1.44f, 0.35f, 5},
                        Cell{"U+2", "O-1", 2.08f, 0.37f, 5}, Cell{"GA+3", "N-3", 0.0f, 0.37f, 0},
                        Cell{"FE+3", "SE-2", 0.0f, 0.37f, 0}}) {
    const int32_t row = BVS_Table_Index(c.cation);
    ASSERT_GT(row, 0) << c.cation;
    // The anion index counts from one, while the arrays in a row count from zero.
    const auto col = static_cast<std::size_t>(Default_Anion_Index(c.anion) - 1);
    EXPECT_FLOAT_EQ(BVS_Table_Row(row).d0[col], c.d0) << c.cation << c.anion;
    EXPECT_FLOAT_EQ(BVS_Table_Row(row).B0[col], c.b0) << c.cation << c.anion;
    EXPECT_EQ(BVS_Table_Row(row).Ref[col], c.ref) << c.cation << c.anion;
  }
  Deallocate_BVS_Table();
}

TEST(BVS_Tables, SoftTableEntriesAndSlots) {
  Deallocate_SoftBVS_Table();
  Set_SoftBVS_Table();
  const auto* storage = SoftBVS_Table.data();
  Set_SoftBVS_Table();
  // A second fill keeps the storage, as for the ion table.
  EXPECT_EQ(SoftBVS_Table.data(), storage);
  ASSERT_EQ(SoftBVS_Table.size(), static_cast<std::size_t>(SoftBVS_Table_Size));
  EXPECT_EQ(SoftBVS_Table_Index("B+3"), 9);
  // The lookup is case-sensitive: callers must pass the symbol in capitals, the form in which the
  // species list stores it.
  EXPECT_EQ(SoftBVS_Table_Index("b+3"), 0);
  const auto& ag = SoftBVS_Table_Row(1);
  EXPECT_EQ(ag.Symbol, "AG+1");
  // These are the numbers that the soft pair table must later show for AG+1 with SE-2, so slot 6
  // belongs to that anion.
  EXPECT_FLOAT_EQ(ag.R0[6], 2.17409f);
  EXPECT_FLOAT_EQ(ag.B0[6], 0.385f);
  EXPECT_FLOAT_EQ(ag.Nc[6], 0.0f);
  EXPECT_FLOAT_EQ(ag.Cutoff[6], 5.0f);
  EXPECT_EQ(ag.Ref[6], 34);
  EXPECT_FLOAT_EQ(SoftBVS_Table_Row(7).Cutoff[6], 4.0f);
  const auto& h = SoftBVS_Table_Row(50);
  EXPECT_EQ(h.Symbol, "H+1 ");
  EXPECT_FLOAT_EQ(h.R0[1], 0.70779f);
  // The same d0 appears for H+1 with F-1 in the classic table, but under reference 34. The
  // reference is thus what tells which of the two tables a pair was taken from.
  EXPECT_EQ(h.Ref[1], 35);
  const auto& xe = SoftBVS_Table_Row(159);
  EXPECT_EQ(xe.Symbol, "XE+2");
  // Reference 0 marks a slot without parameters. Its R0 and B0 are both zero, unlike an empty
  // classic cell, where B0 is 0.37.
  EXPECT_EQ(xe.Ref[0], 0);
  EXPECT_FLOAT_EQ(xe.R0[0] + xe.B0[0], 0.0f);
  EXPECT_FLOAT_EQ(xe.R0[1], 1.77407f);
  EXPECT_EQ(SoftBVS_Table_Row(149).Symbol, "U+6 ");
  // No row has a reference from slot 9 on, so for those anions the soft table has nothing to
  // offer.
  for (const auto& row : SoftBVS_Table)
    for (std::size_t slot = 9; slot < 14; ++slot) EXPECT_EQ(row.Ref[slot], 0) << row.Symbol;
  Deallocate_SoftBVS_Table();
  Set_SoftBVS_Table();
  EXPECT_EQ(SoftBVS_Table.size(), static_cast<std::size_t>(SoftBVS_Table_Size));
}

TEST(BVS_Tables, ValencesAndElectronegativity) {
  Set_Usual_Valences();
  Set_Reported_Valences();
  Set_Pauling_Electronegativity();
  // The repeated call must leave the lists as they were, with no state added twice.
  Set_Usual_Valences();
  // The first index is the place in the list and the second the element, counted from zero, hence
  // z - 1. Unused places hold zero.
  const auto usual = [](int32_t z) {
    std::vector<int32_t> v;
    for (int32_t s = 0; s < 8; ++s) v.push_back(Usual_Valences(s, z - 1));
    return v;
  };
  const auto reported = [](int32_t z) {
    std::vector<int32_t> v;
    for (int32_t s = 0; s < 11; ++s) v.push_back(Reported_Valences(s, z - 1));
    return v;
  };
  EXPECT_EQ(usual(6), (std::vector<int32_t>{-4, -3, -2, -1, 1, 2, 3, 4}));
  EXPECT_EQ(usual(7), (std::vector<int32_t>{-3, 3, 5, 0, 0, 0, 0, 0}));
  EXPECT_EQ(usual(8), (std::vector<int32_t>{-2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(reported(8), (std::vector<int32_t>{-2, -1, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(reported(26), (std::vector<int32_t>{-4, -2, -1, 1, 2, 3, 4, 5, 6, 0, 0}));
  EXPECT_EQ(usual(26), (std::vector<int32_t>{2, 3, 6, 0, 0, 0, 0, 0}));
  EXPECT_EQ(usual(2), std::vector<int32_t>(8, 0));
  EXPECT_EQ(reported(2), std::vector<int32_t>(11, 0));
  EXPECT_EQ(usual(54), std::vector<int32_t>(8, 0));
  // All eleven places are in use here, so no zero ends the list. Code that walks it has to stop at
  // the size as well as at a zero.
  EXPECT_EQ(reported(77), (std::vector<int32_t>{-3, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_NE(reported(76)[10], 0);
  // The usual states are not sorted by value, which is why the ordering check further down looks
  // at the reported ones only.
  EXPECT_EQ(usual(4), (std::vector<int32_t>{2, 1, 0, 0, 0, 0, 0, 0}));
  // These elements hold their group number as first state, for example 4 for element 104, and an
  // electronegativity of zero, which stands for no value.
  for (int32_t z = 104; z <= 108; ++z) {
    EXPECT_EQ(usual(z)[0], z - 100);
    EXPECT_EQ(reported(z)[0], z - 100);
    EXPECT_EQ(Pauling_Electronegativity[static_cast<std::size_t>(z - 1)], 0.0);
  }
  // The table holds doubles made from float values. 2.20f widened to double is not equal to the
  // double 2.20, so the expected value needs the same conversion.
  EXPECT_EQ(Pauling_Electronegativity[0], static_cast<double>(2.20f));
  EXPECT_EQ(Pauling_Electronegativity[7], static_cast<double>(3.44f));
  EXPECT_EQ(Pauling_Electronegativity[8], static_cast<double>(3.98f));
  EXPECT_EQ(Pauling_Electronegativity[1], 0.0);
  // Every usual state is a reported one, and zeros only end a list.
  for (int32_t z = 1; z <= N_Valence_Elements; ++z) {
    const auto u = usual(z), r = reported(z);
    for (int32_t v : u) {
      if (v != 0) {
        EXPECT_NE(std::find(r.begin(), r.end(), v), r.end()) << z << " " << v;
      }
    }
    // Each nonzero state must exceed the entry before it, so a repeated or misplaced state fails.
    for (std::size_t s = 1; s < r.size(); ++s) {
      if (r[s] != 0) {
        EXPECT_LT(r[s - 1], r[s]) << z;
      }
    }
  }
}

// ============================================================================
// Atom list and species
// ============================================================================
Atom_Site_Type Ion(const std::string& label, const std::string& symbol, float charge, float occ = 1.0f,
                   int32_t mult = 1) {
  Atom_Site_Type a;
  a.Label = label;
  a.Chem_Symbol = symbol;
  a.Charge = charge;
  a.Occ = occ;
  a.Mult = mult;
  return a;
}

BVS_Atom_List_Type List_Of(const std::vector<Atom_Site_Type>& atoms) {
  BVS_Atom_List_Type a;
  // The allocation sets the size and the atom count; the copy then fills the atoms in place. The
  // species fields stay empty until Species_List_From_Atoms is called.
  Allocate_BVS_Atom_List(static_cast<int32_t>(atoms.size()), a);
  std::copy(atoms.begin(), atoms.end(), a.Atom.begin());
  return a;
}

TEST(BVS_Species, SortedCationsThenAnionsWithIndices) {
  Clear_Bond_Valence_Error();
  // The input mixes cations and anions and writes one oxygen in lower case. Cations come out first
  // and anions after them, each group in alphabetical order, and both oxygens share one species.
  auto a = List_Of({Ion("Fe1", "Fe", 3.0f), Ion("O1", "O", -2.0f), Ion("Li1", "Li", 1.0f), Ion("O2", "o", -2.0f)});
  Species_List_From_Atoms(a);
  ASSERT_FALSE(Bond_Valence_Error()) << Message();
  EXPECT_EQ(a.Species, (std::vector<std::string>{"FE+3", "LI+1", "O-2 "}));
  EXPECT_EQ(a.N_Cations, 2);
  EXPECT_EQ(a.N_Anions, 1);
  EXPECT_EQ(a.N_Spec, 3);
  // Species indices count from one and follow the sorted list, not the order of the atoms: Li is
  // the third atom but species 2.
  EXPECT_EQ(Species_Index(a.Atom[0]), 1);
  EXPECT_EQ(Species_Index(a.Atom[1]), 3);
  EXPECT_EQ(Species_Index(a.Atom[2]), 2);
  EXPECT_EQ(Species_Index(a.Atom[3]), 3);
  EXPECT_FLOAT_EQ(a.Radius[2], 1.40f);
  EXPECT_FLOAT_EQ(a.Totatoms, 4.0f);
  EXPECT_FLOAT_EQ(a.Tol, 20.0f);
}

TEST(BVS_Species, ChargesRoundHalfAwayAndZeroOrWideChargesFail) {
  Clear_Bond_Valence_Error();
  // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. Rounding to even would give 2 and
  // -2 and so other species.
  auto a = List_Of({Ion("Fe1", "Fe", 2.5f), Ion("S1", "S", -2.5f)});
  Species_List_From_Atoms(a);
  ASSERT_FALSE(Bond_Valence_Error());
  EXPECT_EQ(a.Species, (std::vector<std::string>{"FE+3", "S-3 "}));

  // A charge of 0.4 rounds to zero, which is neither cation nor anion. The whole list is refused,
  // including the valid iron atom.
  auto b = List_Of({Ion("Fe1", "Fe", 3.0f), Ion("X1", "O", 0.4f)});
  Species_List_From_Atoms(b);
  ASSERT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(Bond_Valence_Error_Text().size(), Bond_Valence_Error_Text_Length);
  EXPECT_EQ(Message(), " The Atom X1                  has not charge");
  EXPECT_EQ(b.N_Spec, 0);
  EXPECT_TRUE(b.Species.empty());
  // The builders never clear the flag.
  auto c = List_Of({Ion("Fe1", "Fe", 3.0f), Ion("O1", "O", -2.0f)});
  // A valid list is still built while an old error stands. Callers therefore have to clear the
  // flag before a call if they want to read its result afterwards.
  Species_List_From_Atoms(c);
  EXPECT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(c.N_Spec, 2);

  Clear_Bond_Valence_Error();
  // A charge of ten needs two digits, and OS+10 does not fit into a symbol of four characters.
  auto d = List_Of({Ion("Os1", "Os", 10.0f), Ion("O1", "O", -2.0f)});
  Species_List_From_Atoms(d);
  ASSERT_TRUE(Bond_Valence_Error());
  EXPECT_NE(Message().find("Os1"), std::string::npos) << Message();
  EXPECT_EQ(d.N_Spec, 0);
}

TEST(BVS_Species, RadiiOccupanciesAndTolerance) {
  Clear_Bond_Valence_Error();
  // Ionic radius of Fe3+ from the element table; an unknown state gets 0.8.
  auto a = List_Of({Ion("Fe1", "Fe", 3.0f, 0.5f, 4), Ion("Ca1", "Ca", 7.0f, 0.25f, 2), Ion("O1", "O", -2.0f)});
  Species_List_From_Atoms(a, 8, 5.0f);
  ASSERT_FALSE(Bond_Valence_Error()) << Message();
  EXPECT_FLOAT_EQ(a.Tol, 5.0f);
  EXPECT_EQ(a.Species[0], "CA+7");
  EXPECT_FLOAT_EQ(a.Radius[0], 0.8f);
  float fe = 0;
  Get_Ionic_Radius("Fe", 3, fe);
  // A radius below 0.01 counts as not tabulated and is replaced by 0.8.
  EXPECT_FLOAT_EQ(a.Radius[1], fe < 0.01f ? 0.8f : fe);
  EXPECT_FLOAT_EQ(a.Atom[0].Extra[0], 1.0f);
  EXPECT_FLOAT_EQ(a.Atom[1].Extra[0], 1.0f);
  EXPECT_FLOAT_EQ(a.Totatoms, 4.0f + 2.0f + a.Atom[2].Extra[0] * 1.0f);

  // Covalent radii; with the soft switch those of the ion table.
  Species_List_From_Atoms(a, std::nullopt, std::nullopt, true);
  float cov = 0;
  Get_Covalent_Radius("O", cov);
  EXPECT_FLOAT_EQ(a.Radius[2], cov);
  // The soft switch off: covalent cations, but the anions already from the ion table.
  Species_List_From_Atoms(a, std::nullopt, std::nullopt, true, false);
  Get_Covalent_Radius("FE", cov);
  EXPECT_FLOAT_EQ(a.Radius[1], cov);
  EXPECT_FLOAT_EQ(a.Radius[2], 1.33f);
  Species_List_From_Atoms(a, std::nullopt, std::nullopt, true, true);
  EXPECT_FLOAT_EQ(a.Radius[1], 1.26f);
  float eff = 0;
  Get_Effective_Radius("FE+3", eff);
  EXPECT_FLOAT_EQ(eff, 1.26f);
  // For this ion the effective radius is the covalent one of the element.
  Get_Effective_Radius("AR-0", eff);
  Get_Covalent_Radius("AR", cov);
  EXPECT_FLOAT_EQ(eff, cov);

  // Atom 1 without occupancy leaves the chemical occupancies undefined.
  auto z = List_Of({Ion("Fe1", "Fe", 3.0f, 0.0f, 4), Ion("O1", "O", -2.0f)});
  Species_List_From_Atoms(z, 8);
  ASSERT_TRUE(Bond_Valence_Error());
  EXPECT_NE(Message().find("Fe1"), std::string::npos);
  EXPECT_EQ(z.N_Spec, 0);
}

TEST(BVS_Species, AllocationAndRelease) {
  BVS_Atom_List_Type a;
  Allocate_BVS_Atom_List(2, a);
  a.Atom[0].Label = "X";
  Deallocate_BVS_Atom_List(a);
  EXPECT_TRUE(a.Atom.empty());
  EXPECT_EQ(a.Natoms, 0);
  // A new allocation must start from default atoms, so the label set before the release may not
  // reappear.
  Allocate_BVS_Atom_List(5, a);
  ASSERT_EQ(a.Atom.size(), 5u);
  EXPECT_EQ(a.Atom[0], Atom_Site_Type{});
  Species_List_From_Atoms(a = BVS_Atom_List_Type{});  // no atoms: nothing happens
  EXPECT_EQ(a.N_Spec, 0);
}

// ============================================================================
// Pair tables
// ============================================================================
TEST(BVS_Pairs, ClassicSoftAndMissingCations) {
  Clear_Bond_Valence_Error();
  auto a = List_Of({Ion("Fe1", "Fe", 3.0f), Ion("O1", "O", -2.0f)});
  Species_List_From_Atoms(a);
  Set_Table_d0_b(a);
  ASSERT_FALSE(Bond_Valence_Error()) << Message();
  EXPECT_FLOAT_EQ(Table_d0(0, 1), 1.759f);
  // Both orders of a pair hold the same parameters, so callers need not know which index is the
  // cation.
  EXPECT_FLOAT_EQ(Table_d0(1, 0), 1.759f);
  EXPECT_FLOAT_EQ(Table_B0(0, 1), 0.37f);
  EXPECT_EQ(Table_Ref(0, 1), 1);
  EXPECT_FLOAT_EQ(Table_d0(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(Table_B0(0, 0), 0.37f);
  // The classic table is loaded for the call and released again. Code that needs its rows
  // afterwards has to fill it itself.
  EXPECT_TRUE(BVS_Table.empty());

  auto h = List_Of({Ion("H1", "H", 1.0f), Ion("F1", "F", -1.0f)});
  Species_List_From_Atoms(h);
  Set_Table_d0_b(h);
  EXPECT_FLOAT_EQ(Table_d0(0, 1), 0.70779f);
  EXPECT_FLOAT_EQ(Table_B0(0, 1), 0.558f);
  EXPECT_EQ(Table_Ref(0, 1), 34);
  // Soft: a slot the soft row lacks takes the classic cell, here one without a parameter
  // (d0 0, B0 0.37), as AG+1 has no N-3 parameters in either table.
  auto ag = List_Of({Ion("Ag1", "Ag", 1.0f), Ion("Se1", "Se", -2.0f), Ion("N1", "N", -3.0f)});
  // Sorting puts N-3 before SE-2 although selenium comes first in the atoms, so column 1 is
  // nitrogen and column 2 selenium.
  Species_List_From_Atoms(ag);
  Set_Table_d0_b(ag, std::nullopt, true);
  ASSERT_FALSE(Bond_Valence_Error()) << Message();
  EXPECT_FLOAT_EQ(Table_d0(0, 2), 2.17409f);
  EXPECT_FLOAT_EQ(Table_B0(0, 2), 0.385f);
  EXPECT_EQ(Table_Ref(0, 2), 34);
  EXPECT_FLOAT_EQ(Table_d0(0, 1), 0.0f);
  EXPECT_FLOAT_EQ(Table_B0(0, 1), 0.37f);
  EXPECT_TRUE(SoftBVS_Table.empty());

  auto fe5 = List_Of({Ion("Fe1", "Fe", 5.0f), Ion("O1", "O", -2.0f)});
  Species_List_From_Atoms(fe5);
  Set_Table_d0_b(fe5);
  ASSERT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(Message(), " Cation not found on the internal list: FE+5");
  Clear_Bond_Valence_Error();
  const std::vector<std::string> unrelated{"FE+3 O-2 1.7"};
  Species_List_From_Atoms(fe5);
  Set_Table_d0_b(fe5, std::span<const std::string>(unrelated));
  EXPECT_TRUE(Bond_Valence_Error());  // FE+3 is not a species of this list
  Clear_Bond_Valence_Error();
  // Once user lines are passed, even a blank one, a cation missing from the table is no longer an
  // error. The pair simply keeps d0 0, so success alone does not prove that a pair has parameters.
  const std::vector<std::string> blank{"   "};
  Set_Table_d0_b(fe5, std::span<const std::string>(blank));
  EXPECT_FALSE(Bond_Valence_Error());
  EXPECT_FLOAT_EQ(Table_d0(0, 1), 0.0f);

  // An anion outside the default list fails once a cation has been found.
  auto odd = List_Of({Ion("Fe1", "Fe", 3.0f), Ion("C1", "C", -4.0f)});
  Species_List_From_Atoms(odd);
  Set_Table_d0_b(odd);
  ASSERT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(Message(), " Anion not found on the internal list: C-4");
  Clear_Bond_Valence_Error();
  // Anions are looked up only for a cation that has a row. Without cations, C-4 goes unnoticed and
  // the tables are still sized for the two species.
  auto anions = List_Of({Ion("C1", "C", -4.0f), Ion("O1", "O", -2.0f)});
  Species_List_From_Atoms(anions);
  Set_Table_d0_b(anions);
  EXPECT_FALSE(Bond_Valence_Error());
  EXPECT_EQ(Table_d0.Rows, 2);

  BVS_Atom_List_Type none;
  Set_Table_d0_b(none);
  ASSERT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(Message(), " The number of different species is zero, tables cannot be set");
}

TEST(BVS_Pairs, SoftModeTakesTheClassicParametersOfPairsTheSoftTableLacks) {
  // The classic values are the accumulated table of I. D. Brown (bvparm2009.cif: Pb 2 O -2
  // 1.963 0.49 q, S 6 O -2 1.624 0.37 a, Al 3 F -1 1.545 0.37 a, Au 1 Cl -1 2.02 0.37 e);
  // the soft ones those the soft table holds (Al-O, Au-S). PB+2 and S+6 are soft keys
  // without parameters here, AL+3 lacks its F-1 values here, AU+1 has no CL-1 slot at all.
  struct Pair {
    std::string cation, anion;
    float d0, b0;
    int32_t ref;
  };
  struct Case {
    std::vector<Atom_Site_Type> atoms;
    std::vector<Pair> pairs;
  };
  const std::vector<Case> cases{
      {{Ion("Pb1", "Pb", 2.0f), Ion("S1", "S", 6.0f), Ion("O1", "O", -2.0f), Ion("O2", "O", -2.0f)},
       {{"PB+2", "O-2", 1.963f, 0.49f, 17}, {"S+6", "O-2", 1.624f, 0.37f, 1}}},
      {{Ion("Al1", "Al", 3.0f), Ion("O1", "O", -2.0f), Ion("F1", "F", -1.0f)},
       {{"AL+3", "O-2", 1.59901f, 0.424f, 33}, {"AL+3", "F-1", 1.545f, 0.37f, 1}}},
      {{Ion("Au1", "Au", 1.0f), Ion("S1", "S", -2.0f), Ion("Cl1", "Cl", -1.0f)},
       {{"AU+1", "S-2", 2.06404f, 0.342f, 34}, {"AU+1", "CL-1", 2.02f, 0.37f, 5}}},
  };
  for (const Case& c : cases) {
    auto a = List_Of(c.atoms);
    Species_List_From_Atoms(a);
    Clear_Bond_Valence_Error();
    Set_Table_d0_b(a, std::nullopt, true);
    ASSERT_FALSE(Bond_Valence_Error()) << Message();
    for (const Pair& p : c.pairs) {
      // Species_Number counts from one and the tables from zero. The two checks below stop the
      // test before a negative index could be used if a species is not in the list.
      const int32_t i = Species_Number(a, p.cation) - 1, j = Species_Number(a, p.anion) - 1;
      ASSERT_GE(i, 0);
      ASSERT_GE(j, 0);
      EXPECT_FLOAT_EQ(Table_d0(i, j), p.d0) << p.cation << "-" << p.anion;
      // B0 is read with the indices swapped, so this also checks that the table is symmetric.
      EXPECT_FLOAT_EQ(Table_B0(j, i), p.b0) << p.cation << "-" << p.anion;
      EXPECT_EQ(Table_Ref(i, j), p.ref) << p.cation << "-" << p.anion;
    }
  }
}

TEST(BVS_Pairs, SoftKeyWithoutParametersIsAMissingCationThatSaysWhy) {
  // W+4 is a key of the soft table only, and its row holds no parameters here.
  auto w = List_Of({Ion("W1", "W", 4.0f), Ion("O1", "O", -2.0f)});
  Species_List_From_Atoms(w);
  Clear_Bond_Valence_Error();
  Set_Table_d0_b(w, std::nullopt, true);
  ASSERT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(Message(), " Cation not found on the internal list: W+4  (the soft bond-valence table holds no "
                       "parameters for it in this build)");
  // Without the soft switch the classic table alone is asked, which has no such key.
  Clear_Bond_Valence_Error();
  Set_Table_d0_b(w);
  ASSERT_TRUE(Bond_Valence_Error());
  EXPECT_EQ(Message(), " Cation not found on the internal list: W+4");
  // With user lines the cation takes what they give.
  Clear_Bond_Valence_Error();
  const std::vector<std::string> lines{"W+4 O-2 1.91 0.40"};
  // The user line supplies the pair although neither table can, and reference 0 marks it as given
  // by the user.
  Set_Table_d0_b(w, std::span<const std::string>(lines), true);
  ASSERT_FALSE(Bond_Valence_Error()) << Message();
  EXPECT_FLOAT_EQ(Table_d0(0, 1), 1.91f);
  EXPECT_FLOAT_EQ(Table_B0(1, 0), 0.40f);
  EXPECT_EQ(Table_Ref(0, 1), 0);
}

TEST(BVS_Pairs, UserLines) {
  auto a = List_Of({Ion("Fe1", "Fe", 3.0f), Ion("Ca1", "Ca", 2.0f), Ion("O1", "O", -2.0f), Ion("F1", "F", -1.0f)});
  Clear_Bond_Valence_Error();
  Species_List_From_Atoms(a);
  Set_Table_d0_b(a);
  ASSERT_FALSE(Bond_Valence_Error());
  // The lines are applied one after another to the same pair tables, so the values checked after
  // the loop are the sum of the accepted lines. Lower case, the anion first, a missing B0 and two
  // cations are accepted; two anions are refused.
  struct Case { std::string line; std::string message; };
  for (const Case& c : {Case{"", ""}, Case{"fe+3 o-2 1.70 0.35", ""}, Case{"O-2 CA+2 1.9", ""},
                        Case{"Fe+3 O-2", "Cation-Anion D0,b parameters must be provided"},
                        Case{"FE+3 CL-1 2.0", "The given Cation or Anion cannot be found in the atom list"},
                        Case{"O-2 F-1 2.0", "One of the given cations is not found in the atom list"},
                        Case{"FE+3 CA+2 3.0 0.4", ""},
                        Case{"FE+3 F-1 1.6x", "The d0 of the bond-valence line 1.6x is not a number: FE+3 F-1 1.6x"},
                        Case{"FE+3 F-1 1.6 abc", "The B0 of the bond-valence line abc is not a number: FE+3 F-1 1.6 abc"}}) {
    // The flag has to be cleared for each line, or the first refused line would make the later
    // accepted ones look like failures.
    Clear_Bond_Valence_Error();
    Set_User_d0_b_Pairs(a, std::vector<std::string>{c.line});
    EXPECT_EQ(Bond_Valence_Error(), !c.message.empty()) << c.line;
    EXPECT_EQ(Message(), c.message) << c.line;
  }
  // Species order: CA+2, FE+3, F-1, O-2.
  EXPECT_FLOAT_EQ(Table_d0(1, 3), 1.70f);
  EXPECT_FLOAT_EQ(Table_B0(3, 1), 0.35f);
  EXPECT_EQ(Table_Ref(1, 3), 0);
  EXPECT_FLOAT_EQ(Table_d0(3, 0), 1.9f);
  // The line for this pair gave no B0, so the usual 0.37 is used.
  EXPECT_FLOAT_EQ(Table_B0(0, 3), 0.37f);
  EXPECT_FLOAT_EQ(Table_d0(0, 1), 3.0f);
  EXPECT_FLOAT_EQ(Table_d0(1, 2), 1.679f);  // the refused lines changed nothing

  float s = 0, ss = 0;
  // The valence is exp(-0.241 / 0.37) = 0.521. Its deviation follows from the derivative with
  // respect to the distance: 0.521 x 0.01 / 0.37 = 0.0141.
  Bond_Valence_From_Distance(1.759f, 0.37f, 2.0f, 0.01f, s, ss);
  EXPECT_FLOAT_EQ(s, std::exp((1.759f - 2.0f) / 0.37f));
  EXPECT_FLOAT_EQ(ss, s * 0.01f / 0.37f);
}

}  // namespace
}  // namespace orvl
