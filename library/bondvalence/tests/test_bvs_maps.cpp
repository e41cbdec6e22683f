// Maps of a test ion: the bond-valence-energy pair tables (built-in, soft and user
// lines), the energy landscape of lithium in LiFePO4 against a direct numpy sum with
// its minima at the lithium sites, and the bond-valence map against the pymatgen sums
// of the cations and anions at their sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/tests/bvs_test_support.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using namespace bvs_test;

/// An atom of a hand-made structure.
Atom_Site_Type Ion(const std::string& label, const std::string& element, float charge, Atom_Vector pos) {
  Atom_Site_Type a;
  a.Label = label;
  a.Chem_Symbol = element;
  a.Scat_Symbol = element;
  a.Charge = charge;
  a.Pos = pos;
  a.Occ = 1.0f;
  return a;
}

// Setup holds the cell, space group and atoms; List is the bond-valence list made from those same
// atoms. The map calls need both halves, so they travel together.
struct Structure {
  Structure_Setup Setup;
  BVS_Atom_List_Type List;
};

// Routes a hand-made cell through Reference_Structure, so it takes the same Setup_Structure path
// as the pinned structures. With soft_radii the species list is built a second time from the atoms
// already in List, which replaces the radii BVS_List gave it.
Structure Make_Structure(const std::array<float, 6>& cell, const std::string& group,
                         const std::vector<Atom_Site_Type>& atoms, bool soft_radii = false) {
  Reference_Structure r;
  r.Cell = cell;
  r.Group = group;
  r.Atoms = atoms;
  Structure s;
  s.Setup = Setup_Structure(r);
  s.List = BVS_List(s.Setup.Atoms);
  if (soft_radii) Species_List_From_Atoms(s.List, std::nullopt, std::nullopt, true, true);
  return s;
}

// ---------------------------------------------------------------------------
// The LiFePO4 fixture
// ---------------------------------------------------------------------------
struct BVEL_Fixture {
  Structure S;
  float Cutoff = 0.0f;
  std::array<int32_t, 3> Grid{};
  // Keyed by species text such as LI+1, the form Species_Number looks up; Pqn is keyed by the text
  // the ion table is searched with.
  std::map<std::string, float> Radius;
  std::map<std::string, int32_t> Pqn;
  // The lithium-oxide Morse parameters in the order D0, Rmin, alpha.
  std::array<float, 3> Morse{};
  struct Point {
    // Node indices counted from 0, whereas the grid object is addressed from 1.
    int32_t I, J, K;
    double E;
    int32_t Count;
  };
  std::vector<Point> Points;
};

/// The iron and phosphorus pairs do not enter the map of a lithium ion (only the rows of
/// the test ion do); these user lines stand for the pairs the built-in table lacks.
const std::vector<std::string> LiFePO4_Lines{"FE+2 O-2 6.0 1.73 5.0 1.2 2.1 2.0", "P+5 O-2 4.0 1.62 5.0 2.5 1.5 2.2"};

// Reads one keyword per line into the fixture and skips keywords it does not know. The structure
// is built only after the loop, so CELL, GROUP and ATOM lines may come in any order.
BVEL_Fixture Read_LiFePO4() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/bvel_lifepo4.txt");
  EXPECT_TRUE(in.good());
  BVEL_Fixture f;
  std::array<float, 6> cell{};
  std::string group, line;
  std::vector<Atom_Site_Type> atoms;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "CELL") {
      for (float& c : cell) w >> c;
    } else if (key == "GROUP") {
      // The symbol contains blanks, as in P n m a, so a stream read would stop at the P. Six
      // characters are the keyword GROUP and the blank after it.
      group = line.substr(6);
    } else if (key == "ATOM") {
      std::string lab, el;
      float q;
      Atom_Vector x;
      w >> lab >> el >> q >> x[0] >> x[1] >> x[2];
      atoms.push_back(Ion(lab, el, q, x));
    } else if (key == "CUTOFF") {
      w >> f.Cutoff;
    } else if (key == "GRID") {
      w >> f.Grid[0] >> f.Grid[1] >> f.Grid[2];
    } else if (key == "RADIUS") {
      std::string s;
      // The left operand of >> is evaluated before the right one since C++17, so s already holds
      // the species when it is used as the map key.
      w >> s >> f.Radius[s];
    } else if (key == "PQN") {
      std::string s;
      w >> s >> f.Pqn[s];
    } else if (key == "MORSE") {
      w >> f.Morse[0] >> f.Morse[1] >> f.Morse[2];
    } else if (key == "POINT") {
      BVEL_Fixture::Point p{};
      w >> p.I >> p.J >> p.K >> p.E >> p.Count;
      f.Points.push_back(p);
    }
  }
  // The energy landscape takes the radii of the ion table (covalent and soft).
  f.S = Make_Structure(cell, group, atoms, true);
  return f;
}

struct BVEL_Run {
  Grid_3D_Type<float> E;
  std::vector<std::string> Map;
};

// Runs the energy map on the fixture's grid and returns the nodes with the lines of the map file.
// outp picks the file's form: false gives the point list, true the DENSITY_MAP block; with nullopt
// no map file is read and Map stays empty. The ion is given in lower case on purpose of the
// heading checks, which expect LI+1 in one line and li+1 in another.
BVEL_Run Run_BVEL(const BVEL_Fixture& f, std::optional<bool> outp, float* vol = nullptr, float* emin = nullptr,
                  int32_t* npix = nullptr, std::optional<float> delta = std::nullopt) {
  const std::string code = atoms_test::Temp_Path("bvel_map");
  BVEL_Run r;
  Calc_BVEL_Map(f.S.List, f.S.Setup.Group, f.S.Setup.Cell, code, f.Grid[0], f.Grid[1], f.Grid[2], "li+1", f.Cutoff,
                delta, vol, emin, npix, outp, &r.E);
  if (outp) r.Map = atoms_test::Read_Lines(code + ".map");
  EXPECT_TRUE(std::filesystem::exists(code + "_bvel.pgrid"));
  // Removing a file that does not exist is no error, so this also serves the runs without a map
  // file.
  std::filesystem::remove(code + ".map");
  std::filesystem::remove(code + "_bvel.pgrid");
  return r;
}

class BVELMap : public ::testing::Test {
 protected:
  // The error state and the pair tables are global, so both are set afresh before each test. A
  // fatal failure here keeps the test body from running on tables that were not built.
  void SetUp() override {
    f_ = Read_LiFePO4();
    Clear_Bond_Valence_Error();
    Set_Table_BVEL_Params(f_.S.List, std::span<const std::string>(LiFePO4_Lines));
    ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  }
  BVEL_Fixture f_;
};

TEST_F(BVELMap, UsesTheParametersOfTheReference) {
  const auto& a = f_.S.List;
  for (const auto& [s, r] : f_.Radius) EXPECT_NEAR(Radius_Row(a, Species_Number(a, s)), r, 1e-6f) << s;
  // Species_Number counts from 1 and the table accessors from 0, hence the subtraction. Radius_Row
  // above takes the number as it is.
  const int32_t li = Species_Number(a, "LI+1") - 1, o = Species_Number(a, "O-2") - 1;
  EXPECT_NEAR(BVEL_Table_D0(li, o), f_.Morse[0], 1e-5f);
  EXPECT_NEAR(BVEL_Table_Rmin(li, o), f_.Morse[1], 1e-5f);
  EXPECT_NEAR(BVEL_Table_Alpha(li, o), f_.Morse[2], 1e-5f);
  Set_Ion_Table();
  for (const auto& [s, n] : f_.Pqn) EXPECT_EQ(Ion_Table_Row(Ion_Table_Index_Exact(s)).N_Principal, n) << s;
}

TEST_F(BVELMap, AgreesWithADirectSum) {
  const BVEL_Run r = Run_BVEL(f_, false);
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  // A fatal check, because the loop below indexes the grid with the fixture's node numbers.
  ASSERT_EQ(r.E.Node_Count(), static_cast<std::size_t>(f_.Grid[0] * f_.Grid[1] * f_.Grid[2]));
  // The point list: "X Y Z Energy #Contr.Terms", z outermost, x innermost.
  const auto head = std::find(r.Map.begin(), r.Map.end(), "    X         Y         Z        Energy(eV)   #Contr.Terms");
  // The rows are reached by offset from this heading, so there is no point in going on without it.
  ASSERT_NE(head, r.Map.end());
  for (const auto& p : f_.Points) {
    const float e = r.E(p.I + 1, p.J + 1, p.K + 1);
    // The tolerance is relative above 1 eV and absolute below: an energy of 50 may differ by 0.01,
    // one of 0.3 by 0.0002.
    EXPECT_NEAR(e, p.E, 2e-4 * std::max(1.0, std::fabs(p.E))) << p.I << " " << p.J << " " << p.K;
    // The row of a node when x runs fastest: on the 16 x 10 x 8 grid, node (3, 2, 1) is row 3 + 16
    // * (2 + 10 * 1) = 195, counted from 0 after the heading.
    const std::size_t row = static_cast<std::size_t>(p.I + f_.Grid[0] * (p.J + f_.Grid[1] * p.K));
    std::istringstream w(*(head + 1 + static_cast<std::ptrdiff_t>(row)));
    float x, y, z, ev;
    int32_t count;
    w >> x >> y >> z >> ev >> count;
    // Coordinates are fractions of the cell, I / Nx, so the last node lies one step short of 1 and
    // the far face is not repeated.
    EXPECT_NEAR(x, static_cast<float>(p.I) / f_.Grid[0], 1e-5f);
    EXPECT_NEAR(ev, e, 1e-5f * std::max(1.0f, std::fabs(e)));
    EXPECT_EQ(count, p.Count) << p.I << " " << p.J << " " << p.K;
  }
}

TEST_F(BVELMap, LithiumSitesAreTheMinima) {
  const BVEL_Run r = Run_BVEL(f_, std::nullopt);
  const auto& e = r.E;
  const auto at = [&](int32_t i, int32_t j, int32_t k) {
    // Wraps an index periodically and shifts it to the grid's count from 1. The inner + n is
    // needed because the C++ remainder keeps the sign: for n = 16, q = -1 gives 15 and then node
    // 16, while q = 16 gives node 1.
    const auto w = [](int32_t q, int32_t n) { return (q % n + n) % n + 1; };
    return e(w(i, e.Nx), w(j, e.Ny), w(k, e.Nz));
  };
  const float lowest = *std::min_element(e.Values.begin(), e.Values.end());
  // The four lithium sites of P n m a 4a on the 16 x 10 x 8 grid.
  for (auto [i, j, k] : std::vector<std::array<int32_t, 3>>{{0, 0, 0}, {8, 0, 4}, {0, 5, 0}, {8, 5, 4}}) {
    // The indices are the fractions 0 and 1/2 times the node counts, so (8, 5, 4) is the cell
    // centre.
    const float v = at(i, j, k);
    EXPECT_NEAR(v, lowest, 1e-4f * std::fabs(lowest)) << i << " " << j << " " << k;
    // Visits the 26 neighbours of the site, diagonals included. Sites at index 0 have neighbours
    // at -1, which the wrap in at() takes to the opposite face.
    for (int di = -1; di <= 1; ++di)
      for (int dj = -1; dj <= 1; ++dj)
        for (int dk = -1; dk <= 1; ++dk)
          if (di || dj || dk) {
            // Strictly lower, so a flat stretch around the site would fail as well.
            EXPECT_LT(v, at(i + di, j + dj, k + dk)) << i << " " << j << " " << k;
          }
  }
}

TEST_F(BVELMap, WindowAnalysisAndTheMapFile) {
  float vol = 0, emin = 0;
  int32_t npix = 0;
  // The window is 0.5 eV above the lowest energy; passing true gives the map file with the
  // DENSITY_MAP block checked below.
  const BVEL_Run r = Run_BVEL(f_, true, &vol, &emin, &npix, 0.5f);
  const auto& v = r.E.Values;
  // Exact equality, since the minimum must be one of the grid's own values and not a recomputed or
  // rounded one.
  EXPECT_EQ(emin, *std::min_element(v.begin(), v.end()));
  // The upper edge of the window belongs to it, hence <= rather than <.
  EXPECT_EQ(npix, std::count_if(v.begin(), v.end(), [&](float x) { return x <= emin + 0.5f; }));
  EXPECT_GE(npix, 4);
  // Each node stands for an equal share of the cell: about 291.35 cubic angstrom over 1280 nodes,
  // or 0.228 per accepted node.
  EXPECT_NEAR(vol, npix * f_.S.Setup.Cell.Dir_Vol / static_cast<float>(v.size()), 1e-3f * vol);
  const auto& m = r.Map;
  ASSERT_GT(m.size(), 20u);
  EXPECT_EQ(m[0], "BVEL Map Calculations using Valdrin Program");
  EXPECT_EQ(m[1], "BVEL Map for species LI+1");
  EXPECT_EQ(m[2], "CELL      10.3320      6.0100      4.6920     90.000  90.000  90.000");
  EXPECT_EQ(m[3], "SPGR  P n m a");
  EXPECT_EQ(m[4], " => Global distance cutoff:    6.0000 angstroms");
  // Whole lines are compared, so spacing and trailing blanks count.
  const auto has = [&](const std::string& s) { return std::find(m.begin(), m.end(), s) != m.end(); };
  EXPECT_TRUE(has("   Principal Quantum Number (test ion):   1 for species: li+1"));
  EXPECT_TRUE(has("   Principal Quantum Number:   4 for species: FE+2"));
  EXPECT_TRUE(has("   Type  2: LI+1 with type  4: O-2 "));
  // The node counts of the three axes, then the first and last index of each, counted from 0: 0 to
  // 15, 0 to 9 and 0 to 7.
  EXPECT_TRUE(has("GRID     16    10     8     0    15     0     9     0     7"));
  const auto block = std::find(m.begin(), m.end(), "DENSITY_MAP");
  ASSERT_NE(block, m.end());
  // Counting to the end of the file also shows that nothing follows the block.
  EXPECT_EQ(m.end() - block - 1, 128);  // 1280 values, ten a line
  // Ten fields of 14 characters each.
  EXPECT_EQ((block + 1)->size(), 140u);
  // The framework atoms: 4 Fe, 4 P and 16 O of the conventional cell, no lithium.
  const auto expanded = std::find(m.begin(), m.end(), " Expanded List of atoms  ");
  ASSERT_NE(expanded, m.end());
  // From the line after the heading, 24 atom lines and two further lines lead to the delta line.
  // One atom too many or too few, such as a lithium or a doubled image, would shift it.
  EXPECT_EQ((expanded + 1 + 24 + 2)->substr(0, 22), "Value of delta for vol");
}

TEST(BVELMapCount, MoreImagesThanTwoBytesHold) {
  // A 2-angstrom cubic cell: 33401 images of its oxide ion within 40.025 angstrom of
  // the origin (every lattice vector of length 2 sqrt(N) with N <= 400).
  Structure s = Make_Structure({2, 2, 2, 90, 90, 90}, "P 1",
                               {Ion("Li", "Li", 1, {0.5f, 0.5f, 0.5f}), Ion("O", "O", -2, {0, 0, 0})});
  Clear_Bond_Valence_Error();
  Set_Table_BVEL_Params(s.List);
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  int32_t expected = 0;
  // Each comparison adds 0 or 1. The bounds suffice because 20 squared is already 400, so no
  // larger index can qualify; the origin itself counts too.
  for (int a = -20; a <= 20; ++a)
    for (int b = -20; b <= 20; ++b)
      for (int c = -20; c <= 20; ++c) expected += a * a + b * b + c * c <= 400;
  // 32767 is the largest signed 16-bit value. Without this the test could pass with a counter too
  // narrow for the job.
  ASSERT_GT(expected, 32767);
  const std::string code = atoms_test::Temp_Path("bvel_count");
  // A 1 x 1 x 1 grid has its single node at the origin, on the oxide ion. The cutoff of 40.025
  // lies between the shell at 2 sqrt(400) = 40 and the next at 2 sqrt(401) = 40.05, so rounding
  // cannot move an image across it.
  Calc_BVEL_Map(s.List, s.Setup.Group, s.Setup.Cell, code, 1, 1, 1, "LI+1", 40.025f, std::nullopt, nullptr, nullptr,
                nullptr, false);
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  const auto lines = atoms_test::Read_Lines(code + ".map");
  std::filesystem::remove(code + ".map");
  std::filesystem::remove(code + "_bvel.pgrid");
  // In the point-list form the last line is the last node, here the only one, and its fifth number
  // is the count of terms.
  std::istringstream w(lines.back());
  float x, y, z, e;
  int32_t count = 0;
  w >> x >> y >> z >> e >> count;
  EXPECT_EQ(count, expected);
}

TEST(BVELMapErrors, RefusalsNameTheSpeciesOrTheAtom) {
  Structure s = Make_Structure({5, 5, 5, 90, 90, 90}, "P 1",
                               {Ion("Li", "Li", 1, {0.5f, 0.5f, 0.5f}), Ion("Ga", "Ga", 2, {0.0f, 0.5f, 0.5f}),
                                Ion("O", "O", -2, {0, 0, 0})});
  // With this line the pair tables build without error, so the refusal expected below comes from
  // the map calculation and not from the tables.
  const std::vector<std::string> ga{"GA+2 O-2 6.0 1.73 5.0 1.2 2.1 2.0"};
  Clear_Bond_Valence_Error();
  Set_Table_BVEL_Params(s.List, std::span<const std::string>(ga));
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  const std::string code = atoms_test::Temp_Path("bvel_errors");
  // Starts with eight nodes, so that the later check for zero nodes shows that a refusal empties
  // the caller's grid and does not merely leave it alone.
  Grid_3D_Type<float> e(2, 2, 2);
  // Clears the error first, so the text returned belongs to this call alone; an empty text means
  // success.
  const auto run = [&](const BVS_Atom_List_Type& a, const std::string& ion) {
    Clear_Bond_Valence_Error();
    Calc_BVEL_Map(a, s.Setup.Group, s.Setup.Cell, code, 4, 4, 4, ion, 5.0f, std::nullopt, nullptr, nullptr, nullptr,
                  true, &e);
    return Trim_Text(Bond_Valence_Error_Text());
  };
  // GA+2 is not an ion of the ion table: its Coulomb factor with a lithium ion is undefined.
  EXPECT_EQ(run(s.List, "LI+1"), "The species GA+2 has no principal quantum number in the ion table");
  EXPECT_EQ(run(s.List, "NA+1"), "The point atom NA+1 is not in the Species Table");
  // A copy is spoiled, because the intact list is still needed for the oxide run. Species are
  // counted from 1, so index 0 means an atom without species.
  BVS_Atom_List_Type lost = s.List;
  Species_Index(lost.Atom[2]) = 0;
  EXPECT_EQ(run(lost, "LI+1"), "The atom O is not in the Species Table");
  // Holds after all three refusals: none of them leaves a map file behind.
  EXPECT_FALSE(std::filesystem::exists(code + ".map"));
  EXPECT_EQ(e.Node_Count(), 0u);
  // The oxide ion as the test ion needs no Coulomb factor of gallium.
  EXPECT_EQ(run(s.List, "O-2"), "");
  EXPECT_EQ(e.Node_Count(), 64u);
  // The files of the successful run must go before the empty-grid case, which checks that no map
  // file exists under the same name.
  std::filesystem::remove(code + ".map");
  std::filesystem::remove(code + "_bvel.pgrid");
  // Nothing for an empty grid.
  Clear_Bond_Valence_Error();
  // Zero nodes along one axis is enough to make the grid empty; the call then returns without an
  // error and without a file.
  Calc_BVEL_Map(s.List, s.Setup.Group, s.Setup.Cell, code, 0, 4, 4, "LI+1", 5.0f, std::nullopt, nullptr, nullptr,
                nullptr, true, &e);
  EXPECT_FALSE(Bond_Valence_Error());
  EXPECT_FALSE(std::filesystem::exists(code + ".map"));
}

// ---------------------------------------------------------------------------
// Pair tables
// ---------------------------------------------------------------------------
TEST(BVELPairs, TableModeCopiesTheOxideRows) {
  Structure s = Make_Structure({5, 5, 5, 90, 90, 90}, "P 1",
                               {Ion("Li", "Li", 1, {0.5f, 0.5f, 0.5f}), Ion("Na", "Na", 1, {0.0f, 0.5f, 0.5f}),
                                Ion("O", "O", -2, {0, 0, 0})});
  Clear_Bond_Valence_Error();
  Set_Table_BVEL_Params(s.List);
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  const int32_t li = Species_Number(s.List, "LI+1") - 1, na = Species_Number(s.List, "NA+1") - 1,
                o = Species_Number(s.List, "O-2") - 1;
  // The reads below mix both index orders, which shows that a pair is stored symmetrically.
  EXPECT_EQ(BVEL_Table_Nc(li, o), 5.021f);
  EXPECT_EQ(BVEL_Table_R0(o, li), 1.17096f);
  EXPECT_EQ(BVEL_Table_Cutoff(na, o), 6.0f);
  EXPECT_EQ(BVEL_Table_D0(o, na), 0.57523f);
  EXPECT_EQ(BVEL_Table_Rmin(na, o), 2.37433f);
  EXPECT_EQ(BVEL_Table_Alpha(li, o), 1.937984f);
  EXPECT_EQ(Table_Ref(li, o), 33);
  // Two cations form no pair, so their entry stays at zero.
  EXPECT_EQ(BVEL_Table_D0(li, na), 0.0f);
  EXPECT_TRUE(BVEL_Table.empty());  // released after the build
}

TEST(BVELPairs, MissingIonsAndUserLines) {
  Structure s = Make_Structure({5, 5, 5, 90, 90, 90}, "P 1",
                               {Ion("Fe", "Fe", 3, {0.5f, 0.5f, 0.5f}), Ion("O", "O", -2, {0, 0, 0}),
                                Ion("S", "S", -2, {0.5f, 0, 0})});
  const int32_t fe = Species_Number(s.List, "FE+3") - 1, o = Species_Number(s.List, "O-2") - 1,
                f = Species_Number(s.List, "S-2") - 1;
  // The oxide must come before the sulfide in the species order; only then is the iron-oxide pair
  // already written when the sulfide stops the build.
  ASSERT_LT(o, f);
  Clear_Bond_Valence_Error();
  Set_Table_BVEL_Params(s.List);
  EXPECT_TRUE(Bond_Valence_Error());
  // The leading blank is part of the message; Trim_Text leaves it in place.
  EXPECT_EQ(Trim_Text(Bond_Valence_Error_Text()), " Anion not found on the internal list: S-2");
  // The iron-oxide pair written before the failure stays.
  EXPECT_EQ(BVEL_Table_D0(fe, o), 1.66681f);
  // Lower case, anion first: the line is the pair's, with reference 0.
  const std::vector<std::string> lines{"s-2 fe+3 5.5 1.6 5.0 1.1 1.9 2.3 extra words"};
  Clear_Bond_Valence_Error();
  Set_Table_BVEL_Params(s.List, std::span<const std::string>(lines));
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  EXPECT_EQ(BVEL_Table_Nc(fe, f), 5.5f);
  EXPECT_EQ(BVEL_Table_Alpha(f, fe), 2.3f);
  EXPECT_EQ(Table_Ref(fe, f), 0);
  // A user line replaces only its own pair; iron with oxide still carries the reference of the
  // built-in table.
  EXPECT_EQ(Table_Ref(fe, o), 33);
  struct Case {
    std::string line, message;
  };
  // The four refusals in turn: too few numbers, a species the atom list lacks, a pair of two
  // anions, and a field that is not a number.
  for (const Case& c : {Case{"FE+3 S-2 5.5 1.6 5.0", "Cation-Anion {Nc,R0,Cutoff,D0,Rmin,alpha} parameters must be provided"},
                        Case{"CO+3 S-2 1 2 3 4 5 6", "The given Cation or Anion cannot be found in the atom list"},
                        Case{"O-2 S-2 1 2 3 4 5 6", "One of the given cations is not found in the atom list"},
                        Case{"FE+3 S-2 1 2 x 4 5 6", "The Cation-Anion parameters of the line are not numbers: FE+3 S-2 1 2 x 4 5 6"}}) {
    Clear_Bond_Valence_Error();
    // Called directly, without the table build, so the message can only come from reading the
    // line.
    Set_User_BVEL_Pairs(s.List, std::vector<std::string>{c.line});
    EXPECT_EQ(Trim_Text(Bond_Valence_Error_Text()), c.message) << c.line;
  }
  // A cation the compiled table lacks (FE+2 has no parameters here) is an error too.
  Structure s2 = Make_Structure({5, 5, 5, 90, 90, 90}, "P 1",
                                {Ion("Fe", "Fe", 2, {0.5f, 0.5f, 0.5f}), Ion("O", "O", -2, {0, 0, 0})});
  Clear_Bond_Valence_Error();
  Set_Table_BVEL_Params(s2.List);
  EXPECT_EQ(Trim_Text(Bond_Valence_Error_Text()),
            " Cation not found on the internal list: FE+2 (the bond-valence-energy table holds no parameters for it in "
            "this build)");
  // A default list has no species, which is refused before any table is set.
  BVS_Atom_List_Type empty;
  Clear_Bond_Valence_Error();
  Set_Table_BVEL_Params(empty);
  EXPECT_EQ(Trim_Text(Bond_Valence_Error_Text()), " The number of different species is zero, tables cannot be set");
}

TEST(BVELPairs, SoftModeNamesThePairsThisBuildLacks) {
  // FE+3-O-2 and AL+3-F-1 are slots of the published soft compilation whose values this
  // build does not hold; XE+2-O-2 is no slot of it.
  struct Case {
    std::string cation, anion;
    float charge, anion_charge;
    std::string message;
  };
  // Starts with a blank, and the messages below end in one before it is appended, so two blanks
  // stand between pair and reason.
  const std::string reason = " (the soft bond-valence table holds no parameters for it in this build)";
  for (const Case& c : {Case{"Fe", "O", 3, -2, " Bond-Valence parameters not found for pair: FE+3-O-2 " + reason},
                        Case{"Al", "F", 3, -1, " Bond-Valence parameters not found for pair: AL+3-F-1 " + reason},
                        Case{"Xe", "O", 2, -2, " Bond-Valence parameters not found for pair: XE+2-O-2"}}) {
    Structure s = Make_Structure({5, 5, 5, 90, 90, 90}, "P 1",
                                 {Ion(c.cation, c.cation, c.charge, {0.5f, 0.5f, 0.5f}),
                                  Ion(c.anion, c.anion, c.anion_charge, {0, 0, 0})});
    Clear_Bond_Valence_Error();
    Set_Table_BVEL_Params(s.List, std::nullopt, true);
    ASSERT_TRUE(Bond_Valence_Error()) << c.cation;
    EXPECT_EQ(Trim_Text(Bond_Valence_Error_Text()), c.message);
  }
  // These tables are global; releasing them keeps a failed build from carrying over into other
  // tests.
  Deallocate_SoftBVS_Table();
  Deallocate_Ion_Table();
}

TEST(BVELPairs, SoftModeTakesTheAnionAsPartner) {
  // AL+3 has soft parameters with O-2: the Morse minimum and depth come from them with
  // the ion data of aluminium and of the oxide ion (its charge as a magnitude).
  Structure s = Make_Structure({5, 5, 5, 90, 90, 90}, "P 1",
                               {Ion("Al", "Al", 3, {0.5f, 0.5f, 0.5f}), Ion("O", "O", -2, {0, 0, 0})});
  Clear_Bond_Valence_Error();
  Set_Table_BVEL_Params(s.List, std::nullopt, true);
  ASSERT_FALSE(Bond_Valence_Error()) << Bond_Valence_Error_Text();
  // A successful build frees both source tables, so they must be filled again below to work out
  // the expected values.
  EXPECT_TRUE(Ion_Table.empty());
  EXPECT_TRUE(SoftBVS_Table.empty());
  Set_SoftBVS_Table();
  Set_Ion_Table();
  const auto& soft = SoftBVS_Table_Row(SoftBVS_Table_Index("AL+3"));
  const auto& al = Ion_Table_Row(Ion_Table_Index("AL+3"));
  const auto& ox = Ion_Table_Row(Ion_Table_Index("O-2"));
  // A coordination number below 0.1 counts as not given and is replaced by 6.
  const float r0 = soft.R0[0], b = soft.B0[0], nc = soft.Nc[0] < 0.1f ? 6.0f : soft.Nc[0];
  ASSERT_GT(r0, 0.0f);
  // The logarithm takes the cation charge 3 over the coordination number. With nc = 6 it is ln 0.5
  // = -0.693, so the minimum moves outwards by 0.693 b.
  const float rmin = r0 * (0.9185f + 0.2285f * std::fabs(al.Softness - ox.Softness)) - b * std::log(3.0f / nc);
  // Block 1: 14.4 b^2 Vc |Va| / (2 Rmin sqrt(nc na)), with Al (3, n = 3) and O (2, n = 2).
  const float d0 = 14.4f * b * b * 6.0f / (2.0f * rmin * std::sqrt(6.0f));
  const int32_t i = Species_Number(s.List, "AL+3") - 1, j = Species_Number(s.List, "O-2") - 1;
  EXPECT_NEAR(BVEL_Table_Rmin(i, j), rmin, 1e-5f);
  EXPECT_NEAR(BVEL_Table_D0(i, j), d0, 1e-5f);
  // Using the oxide charge with its sign, -2, would turn the depth negative.
  EXPECT_GT(BVEL_Table_D0(i, j), 0.0f);
  EXPECT_NEAR(BVEL_Table_Alpha(j, i), 1.0f / b, 1e-5f);
  // The tabulated cutoff is raised to 4.5 angstrom where it is shorter.
  EXPECT_EQ(BVEL_Table_Cutoff(i, j), std::max(soft.Cutoff[0], 4.5f));
  Deallocate_SoftBVS_Table();
  Deallocate_Ion_Table();
}

// ---------------------------------------------------------------------------
// Bond-valence map
// ---------------------------------------------------------------------------
/// The values of the DENSITY_MAP block of a map file.
std::vector<float> Density_Values(const std::vector<std::string>& lines) {
  std::vector<float> v;
  auto it = std::find(lines.begin(), lines.end(), "DENSITY_MAP");
  // Without the block the result is empty, which the callers catch by checking for 512 values.
  if (it == lines.end()) return v;
  // Reads to the end of the file, and on each line up to the first word that is not a number.
  for (++it; it != lines.end(); ++it) {
    std::istringstream w(*it);
    float x;
    while (w >> x) v.push_back(x);
  }
  return v;
}

TEST(BVSMap, SumsAtTheSitesAgreeWithPymatgen) {
  // Structures whose sites lie on the grid; the test ion of each is the site's species.
  const std::map<std::string, std::vector<std::string>> sites{{"MgO", {"Mg", "O"}},  {"NaCl", {"Na", "Cl"}},
                                                              {"LiF", {"Li", "F"}},  {"CaF2", {"Ca", "F"}},
                                                              {"TiO2", {"Ti"}},      {"MnO2", {"Mn"}}};
  // Guards against a loop that compares nothing: four structures with two sites and two with one
  // make 10, so a missing or renamed reference shows up.
  int checked = 0;
  for (const Reference_Structure& ref : Read_References()) {
    if (!sites.count(ref.Name)) continue;
    Structure_Setup setup = Setup_Structure(ref);
    BVS_Atom_List_Type a = BVS_List(setup.Atoms);
    Clear_Bond_Valence_Error();
    Set_Table_d0_b(a);
    // Must follow the built-in table, so that the given pairs override its values.
    Set_User_d0_b_Pairs(a, ref.Pairs);  // pymatgen's d0 and B0
    ASSERT_FALSE(Bond_Valence_Error()) << ref.Name << Bond_Valence_Error_Text();
    for (const std::string& label : sites.at(ref.Name)) {
      const auto atom = std::find_if(a.Atom.begin(), a.Atom.end(), [&](const auto& x) { return x.Label == label; });
      const auto sum = std::find_if(ref.Sums.begin(), ref.Sums.end(), [&](const auto& x) { return x.Label == label; });
      ASSERT_NE(sum, ref.Sums.end());
      const std::string code = atoms_test::Temp_Path("bvs_map");
      Calc_BVS_Map(a, setup.Group, setup.Cell, code, 8, 8, 8, Species_Row(a, Species_Index(*atom)), ref.Cutoff);
      ASSERT_FALSE(Bond_Valence_Error()) << ref.Name << Bond_Valence_Error_Text();
      const std::vector<float> v = Density_Values(atoms_test::Read_Lines(code + ".map"));
      EXPECT_TRUE(std::filesystem::exists(code + "_bvs.pgrid"));
      std::filesystem::remove(code + ".map");
      std::filesystem::remove(code + "_bvs.pgrid");
      ASSERT_EQ(v.size(), 512u);
      // Turns a fraction into a node from 0 to 7. Rounding absorbs float error such as 1.9999 for
      // 0.25, and the remainder folds 1.0 back to node 0. A negative fraction works too: -0.25
      // gives -2, which becomes 6 because 8 divides the range of size_t.
      const auto index = [](float x) { return static_cast<std::size_t>(std::lround(x * 8.0f)) % 8; };
      // The values run with x fastest and z slowest, 8 nodes to a row and 64 to a layer.
      const float got = v[index(atom->Pos[0]) + 8 * (index(atom->Pos[1]) + 8 * index(atom->Pos[2]))];
      EXPECT_NEAR(got, sum->Sum, 2e-3f) << ref.Name << " " << label;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 10);
}

TEST(BVSMap, FavourablePositionsAndTheWindow) {
  const auto refs = Read_References();
  const auto mgo = std::find_if(refs.begin(), refs.end(), [](const auto& r) { return r.Name == "MgO"; });
  Structure_Setup setup = Setup_Structure(*mgo);
  BVS_Atom_List_Type a = BVS_List(setup.Atoms);
  Clear_Bond_Valence_Error();
  Set_Table_d0_b(a);
  Set_User_d0_b_Pairs(a, mgo->Pairs);
  const std::string code = atoms_test::Temp_Path("bvs_window");
  // No window is given here, so the file lists the favourable positions; the second call below
  // adds one.
  Calc_BVS_Map(a, setup.Group, setup.Cell, code, 8, 8, 8, "MG+2", 3.5f);
  auto lines = atoms_test::Read_Lines(code + ".map");
  EXPECT_EQ(lines[0], "BVS Map Calculations using Valdrin Program");
  EXPECT_EQ(lines[1], "BVS Map for species MG+2");
  const auto list = std::find(lines.begin(), lines.end(), "! List ot favourable positions for inserting the species MG+2");
  ASSERT_NE(list, lines.end());
  // The magnesium sites (deviation 0.14) lead the list, at most ndimx = 8 entries.
  EXPECT_EQ((list + 1)->substr(0, 20), "#   1  Position: (  ");
  int entries = 0;
  // An empty line also ends the count, since element 0 of an empty std::string is the null
  // character.
  for (auto it = list + 1; it != lines.end() && (*it)[0] == '#'; ++it) ++entries;
  EXPECT_GE(entries, 1);
  EXPECT_LE(entries, 8);
  // With a window, only the accepted points keep their sums.
  float vol = -1;
  // The window of 0.2 is wide enough for the magnesium sites, whose sum of 1.861 lies 0.139 from
  // the valence 2. Reusing the scratch code overwrites the first map.
  Calc_BVS_Map(a, setup.Group, setup.Cell, code, 8, 8, 8, "MG+2", 3.5f, 0.2f, &vol);
  lines = atoms_test::Read_Lines(code + ".map");
  const std::vector<float> v = Density_Values(lines);
  ASSERT_EQ(v.size(), 512u);
  // Rejected nodes are written as zero, so the non-zero values are the accepted ones, and their
  // share of the 512 nodes must give the volume.
  const auto accepted = std::count_if(v.begin(), v.end(), [](float x) { return x != 0.0f; });
  EXPECT_GE(accepted, 4);
  EXPECT_NEAR(vol, accepted * setup.Cell.Dir_Vol / 512.0f, 1e-3f * vol);
  // Node 0 is the origin, a magnesium site, so its sum survives the window.
  EXPECT_EQ(std::fabs(v[0] - 1.86102f) < 2e-3f, true);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& s) { return s.rfind("Available volume for ion mobility", 0) == 0; }),
            lines.end());
  std::filesystem::remove(code + ".map");
  std::filesystem::remove(code + "_bvs.pgrid");
}

}  // namespace
}  // namespace orvl
