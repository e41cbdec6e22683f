// test_refinement_keywords_site.cpp
// Site-symmetry constraints of coordinates and displacement terms: chosen sites with
// their listing, and every Wyckoff position of the settings table against the free
// parameters cctbx gives (pinned by tools/site_constraints).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/keywords/tests/keywords_test_support.hpp"

namespace orvl {
namespace {

using atoms_test::Capture;
using atoms_test::Make_Group;
using Matrix = std::vector<std::vector<double>>;  // rows

/// Rank by Gaussian elimination with partial pivoting.
int Rank(Matrix m) {
  // The matrix must be rectangular: the width is taken from the first row alone. With no rows, or
  // rows of no columns, the loop never runs and the rank is 0.
  const std::size_t rows = m.size(), cols = rows ? m[0].size() : 0;
  std::size_t rank = 0;
  for (std::size_t c = 0; c < cols && rank < rows; ++c) {
    // The search starts at row rank, since the rows above it are already pivots of earlier columns
    // and must not be chosen again.
    std::size_t best = rank;
    for (std::size_t r = rank; r < rows; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[best][c])) best = r;
    // A column whose largest remaining entry is below 1e-6 counts as zero and uses up no row, so
    // the float rounding of multipliers and betas does not raise the rank.
    if (std::fabs(m[best][c]) < 1e-6) continue;
    std::swap(m[best], m[rank]);
    // The column is cleared above the pivot as well as below. Starting at column c is enough,
    // because what the pivot row holds to the left of it is zero or was under the threshold.
    for (std::size_t r = 0; r < rows; ++r) {
      if (r == rank) continue;
      // The factor is taken before the inner loop, whose first step overwrites m[r][c].
      const double f = m[r][c] / m[rank][c];
      for (std::size_t k = c; k < cols; ++k) m[r][k] -= f * m[rank][k];
    }
    ++rank;
  }
  return static_cast<int>(rank);
}

/// The shifts that codes and multipliers allow: one column per code number.
template <std::size_t N>
Matrix Code_Shifts(const std::array<int32_t, N>& codes, const std::array<float, N>& multipliers) {
  // Code numbers may have gaps, so the map gives each distinct number the next free column: codes
  // 1, 1, 3 use column 0 for 1 and column 1 for 3.
  std::map<int32_t, std::size_t> column;
  for (int32_t c : codes)
    if (c >= 1 && !column.count(c)) column.emplace(c, column.size());
  // A row for each coordinate or term, left at zero where the code is 0, that is, fixed. Codes 1,
  // 1, 3 with multipliers 1, 0.5, 1 give the rows (1, 0), (0.5, 0), (0, 1): the second moves half
  // as far as the first.
  Matrix m(N, std::vector<double>(column.size(), 0.0));
  for (std::size_t i = 0; i < N; ++i)
    if (codes[i] >= 1) m[i][column[codes[i]]] = multipliers[i];
  return m;
}

// Joins the columns of two matrices. Both need the same number of rows; b is indexed by the rows
// of a without a check.
Matrix Beside(const Matrix& a, const Matrix& b) {
  Matrix m = a;
  for (std::size_t i = 0; i < m.size(); ++i) m[i].insert(m[i].end(), b[i].begin(), b[i].end());
  return m;
}

/// The columns of `ours` are n independent vectors spanning the space of `ref`.
bool Same_Space(const Matrix& ours, const Matrix& ref, int n) {
  // If adding the columns of ref leaves the rank at n, ref lies within the space of ours. That the
  // two are equal then rests on ref bringing n independent columns, which is not tested here. For
  // a fully fixed site n is 0 and both matrices have no columns, so all three ranks and counts are
  // 0.
  const int cols = ours.empty() ? 0 : static_cast<int>(ours[0].size());
  return cols == n && Rank(ours) == n && Rank(Beside(ours, ref)) == n;
}

// The free parameters of one site: n for the coordinates with their basis in A, m for the
// displacement terms with theirs in B. The whole line is kept to name the site in a failure
// message.
struct Reference_Position {
  std::string letter, hall, line;
  Real_Vector_3 x{};
  int n = 0, m = 0;
  Matrix A, B;  // 3 x n and 6 x m
};

// A file that does not open gives an empty list and no error, so the caller has to check the
// count.
std::vector<Reference_Position> Read_Reference() {
  std::vector<Reference_Position> out;
  std::ifstream f(std::string(ORVL_SOURCE_DIR) + "/refinement/codes/tests/data/site_constraints_reference.txt");
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The Hall symbol contains blanks, so it is split off at the separator before the stream reads
    // the rest word by word.
    const std::size_t semicolon = line.find(" ; ");
    Reference_Position p;
    p.line = line;
    p.hall = line.substr(semicolon + 3);
    std::istringstream in(line.substr(0, semicolon));
    int row = 0, multiplicity = 0, index = 0;
    in >> row >> p.letter >> multiplicity >> p.x[0] >> p.x[1] >> p.x[2] >> p.n;
    // The n indices ahead of the matrix are read only to move the stream past them; the m indices
    // before B are treated the same way.
    for (int k = 0; k < p.n; ++k) in >> index;
    p.A.assign(3, std::vector<double>(static_cast<std::size_t>(p.n)));
    for (auto& r : p.A)
      for (auto& v : r) in >> v;
    in >> p.m;
    for (int k = 0; k < p.m; ++k) in >> index;
    p.B.assign(6, std::vector<double>(static_cast<std::size_t>(p.m)));
    for (auto& r : p.B)
      for (auto& v : r) in >> v;
    // A line with a missing or unreadable number is dropped here and shows up as a wrong count in
    // the test. Reaching the end of the line on the last number is no failure of the stream.
    if (in) out.push_back(std::move(p));
  }
  return out;
}

TEST(Site_Constraints, EveryWyckoffPositionHasTheFreeParametersOfCctbx) {
  const std::vector<Reference_Position> reference = Read_Reference();
  // Without this check a missing file would pass, with 0 positions agreeing out of 0.
  ASSERT_EQ(reference.size(), 3602u);
  // Positions of the same group share one entry, so each Hall symbol is set up once.
  std::map<std::string, Space_Group_Type> groups;
  int position_agree = 0, beta_agree = 0, reported = 0;
  for (const Reference_Position& p : reference) {
    auto it = groups.find(p.hall);
    if (it == groups.end()) {
      Space_Group_Type g;
      Set_SpaceGroup(p.hall, g, std::nullopt, std::nullopt, "HAL");
      it = groups.emplace(p.hall, g).first;
    }
    const Space_Group_Type& g = it->second;
    // N is the last code number given out, so numbering starts at 1. A multiplier of 1 asks for
    // that coordinate to be freed; the call replaces codes and multipliers by the constrained
    // ones.
    int32_t N = 0;
    Atom_Code_Vector codes{};
    Atom_Vector mult{1, 1, 1};
    Get_Position_Codes_From_Stabilizer(p.x, g, N, codes, mult);
    // Spaces are compared, not codes, because the same freedom can be written in several ways: (1,
    // -1, 0) and (-1, 1, 0) are one free parameter.
    const bool pos_ok = Same_Space(Code_Shifts(codes, mult), p.A, p.n);
    position_agree += pos_ok;

    std::array<int32_t, 6> bcodes{};
    std::array<float, 6> bmult{1, 1, 1, 1, 1, 1};
    // Six different values, so that a term left untied by mistake does not satisfy the constraint
    // by chance.
    std::array<float, 6> betas{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
    N = 0;
    Get_Beta_Codes_From_Stabilizer(p.x, betas, g, N, bcodes, bmult);
    Matrix value(6, std::vector<double>(1));
    for (std::size_t i = 0; i < 6; ++i) value[i][0] = betas[i];
    // The call also rewrites the betas to obey the symmetry. Their values must then be a
    // combination of the columns of B, so adding them as one more column may not raise the rank
    // above m.
    const bool beta_ok = Same_Space(Code_Shifts(bcodes, bmult), p.B, p.m) && Rank(Beside(p.B, value)) == p.m;
    beta_agree += beta_ok;
    // The counter moves only for a failing position, and only the first 30 are described; the
    // totals at the end still catch the others.
    if ((!pos_ok || !beta_ok) && reported++ < 30) {
      ADD_FAILURE() << p.line << "\n  position codes " << codes[0] << " " << codes[1] << " " << codes[2] << " mult "
                    << mult[0] << " " << mult[1] << " " << mult[2] << "\n  beta codes " << bcodes[0] << " "
                    << bcodes[1] << " " << bcodes[2] << " " << bcodes[3] << " " << bcodes[4] << " " << bcodes[5];
    }
  }
  std::cout << "positions " << reference.size() << ", coordinates agreeing " << position_agree
            << ", betas agreeing " << beta_agree << "\n";
  EXPECT_EQ(position_agree, static_cast<int>(reference.size()));
  EXPECT_EQ(beta_agree, static_cast<int>(reference.size()));
}


TEST(Site_Constraints, ChosenSitesOfCoordinates) {
  struct Case {
    const char* group;
    Real_Vector_3 x;
    Atom_Code_Vector codes;
    Atom_Vector multipliers;
  };
  const std::vector<Case> cases = {
      {"P 1", {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {1, 1, 1}},
      {"P -1", {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}},
      {"P -4", {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}},   // the inversion point of -4
      {"P -4", {0.0f, 0.0f, 0.3f}, {0, 0, 3}, {0, 0, 1}},   // elsewhere on the axis
      {"P m -3 m", {0.2f, 0.2f, 0.2f}, {1, 1, 1}, {1, 1, 1}},
      {"P m -3 m", {0.0f, 0.2f, 0.8f}, {0, 2, 2}, {0, 1, -1}},
      {"P 6/m m m", {0.2f, 0.1f, 0.3f}, {1, 1, 3}, {1, 0.5f, 1}},
      {"P -6 2", {0.9359f, 0.0641f, 0.0f}, {1, 1, 0}, {1, -1, 0}},  // mirror before the axis
  };
  // In each case N must end at 3, even when all coordinates are fixed. Numbers of tied or fixed
  // coordinates are left unused, which is why z on the axis of P -4 has code 3 and not 1.
  for (const Case& c : cases) {
    const Space_Group_Type g = Make_Group(c.group);
    int32_t N = 0;
    Atom_Code_Vector codes{};
    Atom_Vector mult{1, 1, 1};
    Get_Position_Codes_From_Stabilizer(c.x, g, N, codes, mult);
    EXPECT_EQ(codes, c.codes) << c.group << " " << c.x[0] << " " << c.x[1] << " " << c.x[2];
    EXPECT_EQ(mult, c.multipliers) << c.group << " " << c.x[0] << " " << c.x[1] << " " << c.x[2];
    EXPECT_EQ(N, 3);
  }
  // A coordinate without multiplier and not tied gets no number.
  const Space_Group_Type p1 = Make_Group("P 1");
  // Numbering goes on from the N passed in: x takes 4 + 1 = 5, while y and z, with multiplier 0,
  // stay at 0 and do not advance N.
  int32_t N = 4;
  Atom_Code_Vector codes{0, 0, 0};
  Atom_Vector mult{1, 0, 0};
  Get_Position_Codes_From_Stabilizer({0.1f, 0.2f, 0.3f}, p1, N, codes, mult);
  EXPECT_EQ(codes, (Atom_Code_Vector{5, 0, 0}));
  EXPECT_EQ(N, 5);
}

TEST(Site_Constraints, ChosenSitesOfDisplacementTerms) {
  struct Case {
    const char* group;
    Real_Vector_3 x;
    std::array<int32_t, 6> codes;
    std::array<float, 6> multipliers;
    std::array<float, 6> betas;
  };
  const std::array<float, 6> start{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
  const std::vector<Case> cases = {
      {"P 1", {0.1f, 0.2f, 0.3f}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, start},
      {"P m -3 m", {0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {0.011f, 0.011f, 0.011f, 0, 0, 0}},
      {"P 6/m m m", {0, 0, 0}, {1, 1, 3, 1, 0, 0}, {1, 1, 1, 0.5f, 0, 0}, {0.011f, 0.011f, 0.017f, 0.0055f, 0, 0}},
      {"P m -3 m", {0.2f, 0.2f, 0.2f}, {1, 1, 1, 4, 4, 4}, {1, 1, 1, 1, 1, 1},
       {0.011f, 0.011f, 0.011f, 0.002f, 0.002f, 0.002f}},
      {"P 4 2 2", {0.2f, 0.2f, 0.0f}, {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1},
       {0.011f, 0.011f, 0.017f, 0.002f, 0.003f, -0.003f}},
  };
  // A tied term takes its value from the term whose code it shares, times its multiplier. In P 6/m
  // m m the fourth becomes 0.5 x 0.011 = 0.0055, and in P 4 2 2 the sixth becomes -0.003 in place
  // of its starting 0.005.
  for (const Case& c : cases) {
    const Space_Group_Type g = Make_Group(c.group);
    int32_t N = 0;
    std::array<int32_t, 6> codes{};
    std::array<float, 6> mult{1, 1, 1, 1, 1, 1};
    // A fresh copy for each case, since the call overwrites the betas.
    std::array<float, 6> betas = start;
    Get_Beta_Codes_From_Stabilizer(c.x, betas, g, N, codes, mult);
    EXPECT_EQ(codes, c.codes) << c.group;
    EXPECT_EQ(mult, c.multipliers) << c.group;
    for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(betas[i], c.betas[i]) << c.group << " term " << i;
  }
}

TEST(Site_Constraints, Listings) {
  const Space_Group_Type g = Make_Group("P -6 2");
  int32_t N = 0;
  Atom_Code_Vector codes{};
  Atom_Vector mult{1, 1, 1};
  // (The capture drops trailing blanks: each string of an operator line ends in two.)
  const std::vector<std::string> position = {
      "",
      " => Atom Position:   0.93590   0.06410   0.00000",
      " => List of symmetry element of the stabilizer without identity:",
      "     Operator  2:  x,y,-z                             m x,y,0                              Ssymb:  a    b    0",
      "     Operator  3:  -y+1,-x+1,-z                       2 x,-x+1,0                           Ssymb:  a   -a    0",
      "     Operator  4:  -y+1,-x+1,z                        m x,-x+1,z                           Ssymb:  a   -a    0",
      "     Codes positions:     1    1    0",
      "     Multipliers    :   1.0 -1.0  0.0",
      "     Codes   string : (   a -a  0 )",
  };
  EXPECT_EQ(Capture([&](int32_t u) {
              Get_Position_Codes_From_Stabilizer({0.9359f, 0.0641f, 0.0f}, g, N, codes, mult, u);
            }),
            position);
  const Space_Group_Type hex = Make_Group("P 6/m m m");
  std::array<int32_t, 6> bcodes{};
  std::array<float, 6> bmult{1, 1, 1, 1, 1, 1};
  std::array<float, 6> betas{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
  // The call above has raised N; without the reset the beta codes would not start at 1.
  N = 0;
  const auto beta = Capture([&](int32_t u) {
    Get_Beta_Codes_From_Stabilizer({0, 0, 0}, betas, hex, N, bcodes, bmult, u);
  });
  // The letters follow the code numbers, so 1 1 3 1 0 0 is listed as a a c a 0 0.
  const std::vector<std::string> expected_beta = {
      "     Codes on Betas       :      1    1    3    1    0    0",
      "     Codes and multipliers:  a a c a 0 0   1.000  1.000  1.000  0.500  0.000  0.000",
      "     Beta_TOT matrix:  ",
      "                          368.0000    184.0000      0.0000",
      "                          184.0000    368.0000      0.0000",
      "                            0.0000      0.0000    264.0000",
  };
  EXPECT_EQ(beta, expected_beta);
}

/// Molecule atoms on the special positions of a few groups with orthogonal axes, stored
/// as Cartesian and as spherical coordinates of a molecule of a crystal: freeing their
/// coordinates gives the free parameters of cctbx's site_constraints() at the fractional
/// site (tools/keywords/make_molecule_site_reference.py).
TEST(Site_Constraints, MoleculeAtomsOfEveryKindHaveTheFreeParametersOfCctbx) {
  std::ifstream f(std::string(ORVL_SOURCE_DIR) + "/library/keywords/tests/data/molecule_site_constraints.txt");
  std::string line;
  int positions = 0;
  std::map<std::string, Space_Group_Type> groups;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Three parts to a line: the Hall symbol, the three cell lengths, then the site with its n and
    // matrix A. The second search starts beyond the first separator.
    const std::size_t s1 = line.find(" ; "), s2 = line.find(" ; ", s1 + 3);
    const std::string hall = line.substr(0, s1);
    std::istringstream cell_in(line.substr(s1 + 3, s2 - s1 - 3)), in(line.substr(s2 + 3));
    float a = 0, b = 0, c = 0;
    cell_in >> a >> b >> c;
    std::string letter;
    Real_Vector_3 x{};
    int n = 0;
    in >> letter >> x[0] >> x[1] >> x[2] >> n;
    Matrix A(3, std::vector<double>(static_cast<std::size_t>(n)));
    for (auto& r : A)
      for (auto& v : r) in >> v;
    // A damaged line stops the test here instead of being left out.
    ASSERT_TRUE(static_cast<bool>(in)) << line;
    auto it = groups.find(hall);
    if (it == groups.end()) {
      Space_Group_Type g;
      Set_SpaceGroup(hall, g, std::nullopt, std::nullopt, "HAL");
      it = groups.emplace(hall, g).first;
    }
    Molecule_Type cartesian;
    Init_Molecule(cartesian, 1);
    cartesian.Coordinates_Type = "C";
    cartesian.In_Crystal = true;
    cartesian.Atom_Name[0] = Pad_Text("C1", 20);
    // Multiplying each fraction by its cell length is the whole conversion only because the angles
    // are all 90 degrees.
    cartesian.Atom_Coords[0] = {a * x[0], b * x[1], c * x[2]};
    Molecule_Type spherical;
    Cartesian_to_Spherical(cartesian, &spherical);
    for (const Molecule_Type* kind : {&cartesian, &spherical}) {
      Molecular_Crystal_Type crystal;
      crystal.SpG = it->second;
      Set_Cell_Metrics({a, b, c}, {90, 90, 90}, crystal.Cell);
      crystal.Mol = {*kind};
      crystal.N_Mol = 1;
      Clear_Refinement_Codes(crystal);
      // The count and the refinable vector are shared state outside the crystal. They are reset
      // for each kind, or the parameters of the previous run would be counted too.
      Refinable_Count = 0;
      Allocate_Refinable_Vector(3);
      const File_Lines_Type lines = keywords_test::Lines({"VARY MOL1 XYZ C1"});
      Read_Refinement_Codes_Molecular_Crystal(lines, 1, 1, crystal);
      ASSERT_FALSE(Refinement_Codes_Error()) << line << ": " << Trim_Text(Refinement_Codes_Error_Text());
      EXPECT_EQ(Refinable_Count, n) << kind->Coordinates_Type << " " << line;
      // The Refs array supplies the code numbers and the Codes array the multipliers. Both storage
      // kinds are held to the same A, so the codes must describe shifts of the fractional
      // coordinates however the molecule is stored.
      EXPECT_TRUE(Same_Space(Code_Shifts(crystal.Mol[0].Atom_Coord_Refs[0], crystal.Mol[0].Atom_Coord_Codes[0]), A, n))
          << kind->Coordinates_Type << " " << line;
    }
    ++positions;
  }
  // Guards against a missing or shortened file, for which the loop would check little or nothing.
  EXPECT_EQ(positions, 96);
}

}  // namespace
}  // namespace orvl
