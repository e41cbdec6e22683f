// Tests of the site-symmetry constraints of positions and displacement tensors: the
// rules on chosen sites, and every Wyckoff position of every tabulated setting against
// the free parameters that cctbx gives (tools/site_constraints, pinned in
// tests/data/site_constraints_reference.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/codes/site_constraints.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks {
namespace {

using orvl::Real_Vector_3;
using orvl::Space_Group_Type;
using Matrix = std::vector<std::vector<double>>;  // rows

// Builds the group from a symbol. Without a mode the setter is left to choose how to read it; the
// reference tests pass "HAL" because their file lists Hall symbols.
Space_Group_Type Group(const std::string& symbol, std::optional<std::string_view> mode = std::nullopt) {
  Space_Group_Type g;
  orvl::Set_SpaceGroup(symbol, g, std::nullopt, std::nullopt, mode);
  return g;
}

// Builds a group from operator strings alone: the symbol is blank, the mode is "GEN", and the
// count handed over has to match the length of the list.
Space_Group_Type Group_From(const std::vector<std::string>& generators) {
  Space_Group_Type g;
  orvl::Set_SpaceGroup(" ", g, generators, static_cast<int32_t>(generators.size()), "GEN");
  return g;
}

/// Rank of a matrix by Gaussian elimination with partial pivoting.
int Rank(Matrix m) {
  // An empty matrix gets zero columns here, so the loop is skipped and the rank is 0. A matrix
  // with rows but no columns ends the same way, which is what a fully fixed site needs.
  const std::size_t rows = m.size(), cols = rows ? m[0].size() : 0;
  int rank = 0;
  // `rank` doubles as the index of the next pivot row: rows above it already hold pivots, so the
  // search for the largest entry starts there.
  for (std::size_t c = 0; c < cols && rank < static_cast<int>(rows); ++c) {
    std::size_t best = rank;
    for (std::size_t r = rank; r < rows; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[best][c])) best = r;
    // A column with nothing above 1e-6 left depends on the columns before it. It is passed over
    // without using up a row, so the next column may still use the same pivot row.
    if (std::fabs(m[best][c]) < 1e-6) continue;
    std::swap(m[best], m[rank]);
    // Clears the column in the rows above the pivot as well as below. The factor is taken before
    // the inner loop, since the first step of that loop overwrites m[r][c].
    for (std::size_t r = 0; r < rows; ++r) {
      if (r == static_cast<std::size_t>(rank)) continue;
      const double f = m[r][c] / m[rank][c];
      for (std::size_t k = c; k < cols; ++k) m[r][k] -= f * m[rank][k];
    }
    ++rank;
  }
  return rank;
}

/// The shifts that the codes allow: one column per parameter number, the multiplier of
/// each slot that follows it in its row.
template <std::size_t N>
Matrix Code_Shifts(const std::array<float, N>& codes) {
  // Columns are numbered by first appearance of a parameter number, in a pass of their own,
  // because the width of the matrix must be known before it is filled. Codes 31, 11, 31 give
  // parameter 3 column 0 and parameter 1 column 1.
  std::map<int, std::size_t> column;
  for (float c : codes) {
    // A code is 10 times the parameter number plus the multiplier, and its sign belongs to the
    // multiplier: -31.5 is parameter 3 with multiplier -1.5. Codes below 10 in size carry no
    // number and get no column.
    const int p = static_cast<int>(std::fabs(c) / 10.0f);
    if (p >= 1 && !column.count(p)) column.emplace(p, column.size());
  }
  Matrix m(N, std::vector<double>(column.size(), 0.0));
  // Second pass: a slot without a parameter keeps a row of zeros, meaning that it cannot move.
  // Codes 10.5, 11, 31 become the rows (0.5, 0), (1, 0) and (0, 1), that is the shifts x,2x,z.
  for (std::size_t i = 0; i < N; ++i) {
    const float a = std::fabs(codes[i]);
    const int p = static_cast<int>(a / 10.0f);
    if (p >= 1) m[i][column[p]] = std::copysign(a - 10.0f * p, codes[i]);
  }
  return m;
}

// Puts the columns of b to the right of those of a. Both need the same number of rows, as b is
// indexed by the rows of a.
Matrix Beside(const Matrix& a, const Matrix& b) {
  Matrix m = a;
  for (std::size_t i = 0; i < m.size(); ++i) m[i].insert(m[i].end(), b[i].begin(), b[i].end());
  return m;
}

/// True when the columns of `ours` are independent and span the same space as `ref`.
bool Same_Space(const Matrix& ours, const Matrix& ref, int n) {
  const int cols = ours.empty() ? 0 : static_cast<int>(ours[0].size());
  // The first two tests say that there are n columns and that they are independent; the third says
  // that the reference adds no new direction. With n independent columns in `ref` the spans are
  // then equal. For n = 0 all three reduce to 0 == 0, so a fixed site passes when no code is left.
  return cols == n && Rank(ours) == n && Rank(Beside(ours, ref)) == n;
}

// ---------------------------------------------------------------------------
// Chosen sites
// ---------------------------------------------------------------------------

struct Position_Case {
  const char* symbol;
  // Fractional coordinates. Which constraints apply depends on them, so 0,0.2,0.2 and 0,0.2,0.8
  // need separate rows in the table.
  Real_Vector_3 x;
  std::array<float, 3> codes;
  // Highest parameter number in use before the call. New numbers continue from it: with 5, a bare
  // multiplier 1.0 becomes 61 and the count goes to 6.
  std::int32_t ical;
  std::array<float, 3> expected;
  // The count is not lowered when a constraint removes a parameter again, so it can exceed the
  // numbers still visible in the expected codes.
  std::int32_t expected_ical;
};

TEST(SiteConstraints, PositionCodesOfChosenSites) {
  // In each row the codes before the call stand ahead of the count, and the expected codes and
  // count follow. A tied slot takes the parameter number of the slot that it follows, with the
  // multiplier scaled by the relation: on x,2x,z a first code of 10.5 turns the second into 11.0,
  // twice the multiplier 0.5.
  const Position_Case cases[] = {
      // general position: parameters and multipliers kept, bare multipliers numbered x, y, z
      {"P 1", {0.1f, 0.2f, 0.3f}, {21.0f, -31.5f, 1.0f}, 5, {21.0f, -31.5f, 61.0f}, 6},
      {"P 1", {0.1f, 0.2f, 0.3f}, {1.0f, 0.5f, -1.0f}, 0, {11.0f, 20.5f, -31.0f}, 3},
      {"P 1", {0.1f, 0.2f, 0.3f}, {21.0f, 21.0f, -20.5f}, 3, {21.0f, 21.0f, -20.5f}, 3},  // the user's own ties
      {"P 4", {0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.0f}, 3, {0.0f, 0.0f, 0.0f}, 3},        // nothing refined
      {"P 4", {0.0f, 0.0f, 0.3f}, {11.0f, 21.0f, 31.0f}, 3, {0.0f, 0.0f, 31.0f}, 3},  // 0,0,z
      {"P -4", {0.0f, 0.0f, 0.0f}, {11.0f, 21.0f, 31.0f}, 3, {0.0f, 0.0f, 0.0f}, 3},  // inversion point of -4
      {"P -1", {0.0f, 0.0f, 0.0f}, {11.0f, 21.0f, 31.0f}, 3, {0.0f, 0.0f, 0.0f}, 3},  // inversion centre
      // mirror x,y,0: z's new number is handed out, its code becomes 0
      {"P 1 1 m", {0.1f, 0.2f, 0.0f}, {1.0f, 1.0f, 1.0f}, 0, {11.0f, 21.0f, 0.0f}, 3},
      {"P 6/m m m", {0.1f, 0.2f, 0.3f}, {10.5f, 21.0f, 31.0f}, 3, {10.5f, 11.0f, 31.0f}, 3},  // x,2x,z
      {"P 6/m m m", {0.2f, 0.1f, 0.3f}, {11.0f, 21.0f, 31.0f}, 3, {11.0f, 10.5f, 31.0f}, 3},  // 2x,x,z
      {"P -6 m 2", {0.1f, 0.9f, 0.3f}, {11.0f, 21.0f, 31.0f}, 3, {11.0f, -11.0f, 31.0f}, 3},  // x,-x,z
      {"P m -3 m", {0.0f, 0.2f, 0.2f}, {11.0f, 21.0f, 31.0f}, 3, {0.0f, 21.0f, 21.0f}, 3},   // 0,y,y
      {"P m -3 m", {0.0f, 0.2f, 0.8f}, {11.0f, 21.0f, 31.0f}, 3, {0.0f, 21.0f, -21.0f}, 3},  // 0,y,-y
      {"P m -3 m", {0.2f, 0.2f, 0.2f}, {11.0f, 21.0f, 31.0f}, 3, {11.0f, 11.0f, 11.0f}, 3},  // x,x,x
      {"F m -3 m", {0.1f, 0.25f, 0.25f}, {11.0f, 21.0f, 31.0f}, 3, {11.0f, 0.0f, 0.0f}, 3},  // x,1/4,1/4
      {"F m -3 m", {0.25f, 0.25f, 0.25f}, {11.0f, 21.0f, 31.0f}, 3, {0.0f, 0.0f, 0.0f}, 3},
      // ties the element symbols alone miss: z follows y on x,y,y; y follows x on the
      // axis x,-x,0 listed after the mirror x,y,0, with the user's multiplier of x
      {"P m -3 m", {0.1f, 0.2f, 0.2f}, {11.0f, 21.0f, 31.0f}, 3, {11.0f, 21.0f, 21.0f}, 3},
      {"P 42/m n m", {0.9359f, 0.0641f, 0.0f}, {10.5f, 21.0f, 31.0f}, 3, {10.5f, -10.5f, 0.0f}, 3},
      {"P -4 3 m", {0.2409f, 0.7591f, 0.7591f}, {11.0f, 21.0f, 31.0f}, 3, {11.0f, -11.0f, -11.0f}, 3},
  };
  for (const Position_Case& c : cases) {
    const Space_Group_Type g = Group(c.symbol);
    ASSERT_GT(g.Multiplicity, 0) << c.symbol;
    // The call rewrites codes and count in place, so it works on copies and the table stays
    // constant.
    std::array<float, 3> codes = c.codes;
    std::int32_t ical = c.ical;
    Get_atompos_ctr(c.x, g, ical, codes);
    // Exact comparison is possible because the expected codes are whole or half numbers, which a
    // float holds without rounding.
    EXPECT_EQ(codes, c.expected) << c.symbol << " at " << c.x[0] << " " << c.x[1] << " " << c.x[2];
    EXPECT_EQ(ical, c.expected_ical) << c.symbol;
  }
}

struct Beta_Case {
  const char* symbol;
  Real_Vector_3 x;
  // The six slots are in the order 11, 22, 33, 12, 13, 23, so the fourth code belongs to beta12.
  std::array<float, 6> codes;
  std::int32_t ical;
  std::array<float, 6> expected;
  std::int32_t expected_ical;
  // Unlike the position call, this one also changes the values: a tied component takes the value
  // that the relation gives, and a forbidden one becomes 0.
  std::array<float, 6> expected_betas;
};

TEST(SiteConstraints, BetaCodesAndValuesOfChosenSites) {
  // Six different values, so a tie shows up as a changed number: on the fourfold axis beta22 goes
  // from 0.02 to the 0.01 of beta11.
  const std::array<float, 6> b{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  const Beta_Case cases[] = {
      // general position: unconstrained, the user's multipliers become 1
      {"P 1", {0.1f, 0.2f, 0.3f}, {12.0f, 21.5f, -32.0f, 1.0f, 0.5f, 0.0f}, 6, {11.0f, 21.0f, 31.0f, 71.0f, 81.0f, 0.0f}, 8, b},
      // codes all below 0.01: nothing changes
      {"P 4", {0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.005f}, 6, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.005f}, 6, b},
      // fourfold axis: aac000, beta22 refined only when its own code is not 0
      {"P 4", {0.0f, 0.0f, 0.3f}, {11.0f, 0.0f, 31.0f, 41.0f, 51.0f, 61.0f}, 6, {11.0f, 0.0f, 31.0f, 0.0f, 0.0f, 0.0f}, 6,
       {0.01f, 0.01f, 0.03f, 0.0f, 0.0f, 0.0f}},
      {"P 4", {0.0f, 0.0f, 0.3f}, {11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f}, 6, {11.0f, 11.0f, 31.0f, 0.0f, 0.0f, 0.0f}, 6,
       {0.01f, 0.01f, 0.03f, 0.0f, 0.0f, 0.0f}},
      // sixfold axis: aaca00, beta12 = beta11 / 2
      {"P 6", {0.0f, 0.0f, 0.3f}, {11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f}, 6, {11.0f, 11.0f, 31.0f, 10.5f, 0.0f, 0.0f}, 6,
       {0.01f, 0.01f, 0.03f, 0.005f, 0.0f, 0.0f}},
      // inversion centre: free
      {"P -1", {0.0f, 0.0f, 0.0f}, {11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f}, 6, {11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f}, 6, b},
      // bare multipliers numbered in order before the ties
      {"P m -3 m", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 0, {11.0f, 11.0f, 11.0f, 0.0f, 0.0f, 0.0f}, 6,
       {0.01f, 0.01f, 0.01f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Beta_Case& c : cases) {
    const Space_Group_Type g = Group(c.symbol);
    // Each case starts again from the same betas, since the previous call may have overwritten its
    // own copy.
    std::array<float, 6> codes = c.codes, betas = b;
    std::int32_t ical = c.ical;
    Get_atombet_ctr(c.x, betas, g, ical, codes);
    EXPECT_EQ(codes, c.expected) << c.symbol;
    EXPECT_EQ(ical, c.expected_ical) << c.symbol;
    // Exact equality holds for the sixfold case too: halving a binary float loses nothing, so
    // 0.01f / 2 is the same number as 0.005f.
    EXPECT_EQ(betas, c.expected_betas) << c.symbol;
  }
}

// The classification for stabilizers generated by one or two rotations at the origin.
TEST(SiteConstraints, BetaLettersOfCommonStabilizers) {
  struct Case {
    std::vector<std::string> generators;
    // One letter for each slot. Equal letters share a parameter, the letter itself names the slot
    // that supplies the number (a is the first, f the sixth), and 0 marks a component that must
    // vanish.
    const char* letters;
    // Signed multiplier of each slot. With the letters "abbddf" and -1 in fifth place, beta13 is
    // the negative of beta12.
    std::array<float, 6> f;
  };
  const Case cases[] = {
      {{"-x,-y,-z"}, "abcdef", {1, 1, 1, 1, 1, 1}},
      {{"x,y,-z"}, "abcd00", {1, 1, 1, 1, 0, 0}},
      {{"-x,-y,z"}, "abcd00", {1, 1, 1, 1, 0, 0}},
      {{"-x,y,z"}, "abc00f", {1, 1, 1, 0, 0, 1}},
      {{"x,-y,-z"}, "abc00f", {1, 1, 1, 0, 0, 1}},
      {{"x,-y,z"}, "abc0e0", {1, 1, 1, 0, 1, 0}},
      {{"-x,y,-z"}, "abc0e0", {1, 1, 1, 0, 1, 0}},
      {{"-x,y,z", "x,-y,z"}, "abc000", {1, 1, 1, 0, 0, 0}},
      {{"-x,-y,z", "-x,y,-z"}, "abc000", {1, 1, 1, 0, 0, 0}},
      {{"-y,x,z"}, "aac000", {1, 1, 1, 0, 0, 0}},
      {{"y,-x,-z"}, "aac000", {1, 1, 1, 0, 0, 0}},
      {{"y,x,z"}, "aacdee", {1, 1, 1, 1, 1, 1}},
      {{"y,x,-z"}, "aacdee", {1, 1, 1, 1, 1, -1}},
      {{"-y,-x,z"}, "aacdee", {1, 1, 1, 1, 1, -1}},
      {{"-x,-y,z", "y,x,z"}, "aacd00", {1, 1, 1, 1, 0, 0}},
      {{"-y,x-y,z"}, "aaca00", {1, 1, 1, 0.5f, 0, 0}},
      {{"x-y,x,z"}, "aaca00", {1, 1, 1, 0.5f, 0, 0}},
      {{"x-y,-y,-z"}, "abcbff", {1, 1, 1, 0.5f, 0.5f, 1}},
      {{"-x+y,y,z"}, "abcbff", {1, 1, 1, 0.5f, 0.5f, 1}},
      {{"-x,-x+y,-z"}, "abcaee", {1, 1, 1, 0.5f, 1, 0.5f}},
      {{"x,x-y,z"}, "abcaee", {1, 1, 1, 0.5f, 1, 0.5f}},
      {{"x-y,-y,z"}, "abcbe0", {1, 1, 1, 0.5f, 1, 0}},
      {{"x,x-y,-z"}, "abca0f", {1, 1, 1, 0.5f, 0, 1}},
      {{"z,x,y"}, "aaaddd", {1, 1, 1, 1, 1, 1}},
      {{"y,-z,-x"}, "aaaddd", {1, 1, 1, 1, -1, -1}},
      {{"-y,z,-x"}, "aaaddd", {1, 1, 1, 1, 1, -1}},
      {{"-y,-z,x"}, "aaaddd", {1, 1, 1, 1, -1, 1}},
      {{"-x,z,y"}, "abbddf", {1, 1, 1, 1, -1, 1}},
      {{"z,-y,x"}, "abaded", {1, 1, 1, 1, 1, -1}},
      {{"z,x,y", "-x,-y,z"}, "aaa000", {1, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Space_Group_Type g = Group_From(c.generators);
    // More than the identity has to be present, otherwise the generators had no effect and the
    // origin would count as a general position.
    ASSERT_GT(g.Multiplicity, 1) << c.generators[0];
    // Slot i starts with parameter number i + 1 and multiplier 1, which makes the letters map
    // directly to numbers. The betas are all zero because this test looks at codes alone.
    std::array<float, 6> codes{11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f}, betas{};
    std::int32_t ical = 6;
    // The generators carry no translation, so the origin is fixed by the whole group and the
    // stabilizer is exactly what the generators produce.
    Get_atombet_ctr({0.0f, 0.0f, 0.0f}, betas, g, ical, codes);
    std::array<float, 6> expected{};
    for (int i = 0; i < 6; ++i)
      if (c.letters[i] != '0')
        expected[i] = std::copysign(10.0f * static_cast<float>(c.letters[i] - 'a' + 1) + std::fabs(c.f[i]), c.f[i]);
    EXPECT_EQ(codes, expected) << c.generators[0] << " expected " << c.letters;
  }
}

TEST(SiteConstraints, StabilizerEntriesThatDoNotExistAreSkipped) {
  const Space_Group_Type g = Group("P 4");
  Site_Stabilizer_Type st = Get_Site_Stabilizer({0.0f, 0.0f, 0.3f}, g);
  // An operator number far outside the four operators of P 4. It gets a translation as well, so
  // that the two lists keep the same length.
  st.Ops.push_back(999);
  st.Trans.push_back({0.0f, 0.0f, 0.0f});
  // The order now claims 9 entries where the lists hold 5. The codes checked below must still be
  // those of the plain fourfold axis.
  st.Order += 5;  // beyond the lists
  std::array<float, 3> codes{11.0f, 21.0f, 31.0f};
  std::int32_t ical = 3;
  Get_atompos_ctr({0.0f, 0.0f, 0.3f}, g, ical, codes, st);
  EXPECT_EQ(codes, (std::array<float, 3>{0.0f, 0.0f, 31.0f}));
  std::array<float, 6> bcodes{11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f}, betas{};
  Get_atombet_ctr({0.0f, 0.0f, 0.3f}, betas, g, ical, bcodes, st);
  EXPECT_EQ(bcodes, (std::array<float, 6>{11.0f, 11.0f, 31.0f, 0.0f, 0.0f, 0.0f}));
  // An empty stabilizer is a general position.
  codes = {11.0f, 21.0f, 31.0f};
  // The same point has x and y fixed when its true stabilizer is used. Here the codes must survive
  // untouched, which shows that the list handed over decides and is not worked out again from the
  // coordinates.
  Get_atompos_ctr({0.0f, 0.0f, 0.3f}, g, ical, codes, Site_Stabilizer_Type{});
  EXPECT_EQ(codes, (std::array<float, 3>{11.0f, 21.0f, 31.0f}));
}

TEST(SiteConstraints, AppliesToAnAtomOfTheParameterStore) {
  Run_Type& run = test::Test_Run();
  const Space_Group_Type g = Group("P 4");
  const std::int32_t atom = 3;
  // Slots 1 to 3 hold x, y, z and slots 13 to 18 the six betas, the same values as in the chosen
  // sites; the slots between stay 0.
  const float values[18] = {0.0f, 0.0f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  const auto fill = [&] {
    // Slots count from 1 while the array counts from 0. The code of slot s is 10 s + 1, so beta11
    // in slot 13 gets 131 and beta22 in slot 14 gets 141.
    for (int s = 1; s <= 18; ++s) run.Model.ATOM_PARAMS(atom, s) = {values[s - 1], 10.0f * s + 1.0f, 0};
  };
  fill();
  // Numbers 1 to 18 are taken by the codes just filled in, so no new one should be handed out in
  // this test.
  std::int32_t ical = 18;
  const Site_Stabilizer_Type st = Get_Site_Stabilizer({0.0f, 0.0f, 0.3f}, g);
  Apply_Site_Constraints(run.Model, atom, g, ical, true, st);
  EXPECT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::X).Code, 0.0f);
  EXPECT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::Z).Code, 31.0f);
  // 141 has become 131: beta22 now follows the parameter of beta11, and its value follows from
  // 0.02 to 0.01.
  EXPECT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::Beta22).Code, 131.0f);
  EXPECT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::Beta22).Value, 0.01f);
  EXPECT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::Beta12).Code, 0.0f);
  // The first call has changed codes and values, so the atom is filled again before the run with
  // the betas switched off.
  fill();
  Apply_Site_Constraints(run.Model, atom, g, ical, false, st);
  EXPECT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::Y).Code, 0.0f);
  EXPECT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::Beta22).Code, 141.0f);  // betas left alone
  EXPECT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::Beta22).Value, 0.02f);
  // Atom numbers run from 1 to NATS. The two numbers just outside that range must be tolerated,
  // leaving the parameter count at 18.
  Apply_Site_Constraints(run.Model, 0, g, ical, true, st);
  Apply_Site_Constraints(run.Model, NATS + 1, g, ical, true, st);
  EXPECT_EQ(ical, 18);
  // The run is held by reference and outlives this test, so the slots used here are emptied again.
  for (int s = 1; s <= 18; ++s) run.Model.ATOM_PARAMS(atom, s) = {};
}

// ---------------------------------------------------------------------------
// Every Wyckoff position against cctbx
// ---------------------------------------------------------------------------

struct Reference_Position {
  int row = 0;
  // The Hall symbol identifies the setting and is the key under which the tests keep its group.
  std::string letter, hall;
  int multiplicity = 0;
  Real_Vector_3 x{};
  // Numbers of free parameters: n for the coordinates, m for the displacement tensor. They are
  // also the column counts of A and B.
  int n = 0, m = 0;
  Matrix A, B;  // 3 x n and 6 x m
  // The untouched text of the line, printed when a position disagrees.
  std::string line;
};

std::vector<Reference_Position> Read_Reference() {
  std::vector<Reference_Position> out;
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/site_constraints_reference.txt");
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The Hall symbol contains blanks, so it is cut off at the separator before the rest is read
    // as blank-separated fields.
    const std::size_t semicolon = line.find(" ; ");
    Reference_Position p;
    p.line = line;
    p.hall = line.substr(semicolon + 3);
    std::istringstream in(line.substr(0, semicolon));
    in >> p.row >> p.letter >> p.multiplicity >> p.x[0] >> p.x[1] >> p.x[2] >> p.n;
    // The indices of the free parameters are read just to move past them; the comparison needs the
    // matrices, not the labels.
    int index = 0;
    for (int k = 0; k < p.n; ++k) in >> index;
    // The size comes from the n just read, and the numbers follow row by row. With n = 0 the three
    // rows are empty and nothing is read for them.
    p.A.assign(3, std::vector<double>(p.n));
    for (auto& r : p.A)
      for (auto& v : r) in >> v;
    in >> p.m;
    for (int k = 0; k < p.m; ++k) in >> index;
    p.B.assign(6, std::vector<double>(p.m));
    for (auto& r : p.B)
      for (auto& v : r) in >> v;
    // A line with missing or unreadable numbers leaves the stream failed and is dropped. The count
    // at the start of the first reference test then shows the loss.
    if (in) out.push_back(std::move(p));
  }
  return out;
}

TEST(SiteConstraints, EveryWyckoffPositionAgreesWithCctbx) {
  const std::vector<Reference_Position> reference = Read_Reference();
  // Without this check an absent file would give an empty list, and the comparison would pass with
  // nothing compared.
  ASSERT_EQ(reference.size(), 3602u);
  // Many positions belong to one setting, so each group is built once and found again by its Hall
  // symbol.
  std::map<std::string, Space_Group_Type> groups;
  int position_agree = 0, beta_agree = 0, reported = 0;
  for (const Reference_Position& p : reference) {
    auto it = groups.find(p.hall);
    if (it == groups.end()) it = groups.emplace(p.hall, Group(p.hall, "HAL")).first;
    const Space_Group_Type& g = it->second;
    const Site_Stabilizer_Type st = Get_Site_Stabilizer(p.x, g);
    // The number of equivalent points times the order of the stabilizer is the number of
    // operators: on the axis of P 4, 4 / 4 = 1.
    EXPECT_EQ(g.Multiplicity / st.Order, p.multiplicity) << p.line;

    // Every slot starts with a number of its own and multiplier 1, so any tie found afterwards
    // comes from the call.
    std::array<float, 3> codes{11.0f, 21.0f, 31.0f};
    std::int32_t ical = 3;
    Get_atompos_ctr(p.x, g, ical, codes, st);
    const bool pos_ok = Same_Space(Code_Shifts(codes), p.A, p.n);
    position_agree += pos_ok;

    std::array<float, 6> bcodes{11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f};
    // Six unequal values without an evident relation, so that they generally break the site
    // symmetry until the call adjusts them.
    std::array<float, 6> betas{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
    ical = 6;
    Get_atombet_ctr(p.x, betas, g, ical, bcodes, st);
    Matrix value(6, std::vector<double>(1));
    for (int i = 0; i < 6; ++i) value[i][0] = betas[i];
    // Two conditions: the codes must span the reference space, and the adjusted values must lie in
    // it. The second holds when adding the values as one more column leaves the rank at m.
    const bool beta_ok = Same_Space(Code_Shifts(bcodes), p.B, p.m) && Rank(Beside(p.B, value)) == p.m;
    beta_agree += beta_ok;

    // The counter advances for disagreements alone, and details are printed for the first 40. The
    // totals below still fail the test for any beyond that.
    if ((!pos_ok || !beta_ok) && reported++ < 40) {
      ADD_FAILURE() << p.line << "\n  position codes " << codes[0] << " " << codes[1] << " " << codes[2]
                    << "\n  beta codes " << bcodes[0] << " " << bcodes[1] << " " << bcodes[2] << " " << bcodes[3]
                    << " " << bcodes[4] << " " << bcodes[5];
    }
  }
  std::cout << "positions " << reference.size() << ", coordinates agreeing " << position_agree
            << ", betas agreeing " << beta_agree << "\n";
  EXPECT_EQ(position_agree, static_cast<int>(reference.size()));
  EXPECT_EQ(beta_agree, static_cast<int>(reference.size()));
}

/// The columns of `shifts` (3 x n) carried by the rotation R.
Matrix Rotated_Positions(const orvl::Int_Matrix_3x3& R, const Matrix& shifts) {
  // A shift is a difference of two positions, so the translation of the operator cancels and the
  // rotation alone acts on it.
  Matrix out(3, std::vector<double>(shifts[0].size(), 0.0));
  for (std::size_t c = 0; c < shifts[0].size(); ++c)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[i][c] += R[i][j] * shifts[j][c];
  return out;
}

/// The columns of `shifts` (6 x m, tensor components 11 22 33 12 13 23) as R T R^T.
Matrix Rotated_Tensors(const orvl::Int_Matrix_3x3& R, const Matrix& shifts) {
  static constexpr int I[6] = {0, 1, 2, 0, 0, 1}, J[6] = {0, 1, 2, 1, 2, 2};
  Matrix out(6, std::vector<double>(shifts[0].size(), 0.0));
  for (std::size_t c = 0; c < shifts[0].size(); ++c) {
    double t[3][3];
    // Expands the six components into the full symmetric matrix, writing each off-diagonal one to
    // both halves.
    for (int k = 0; k < 6; ++k) t[I[k]][J[k]] = t[J[k]][I[k]] = shifts[k][c];
    // Sums R[i][a] T[a][b] R[j][b] for the six stored pairs i, j; the other half follows by
    // symmetry. For -y,x,z a pure 11 component turns into 22, and a pure 12 component changes
    // sign.
    for (int k = 0; k < 6; ++k)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) out[k][c] += R[I[k]][a] * t[a][b] * R[J[k]][b];
  }
  return out;
}

// The user may place an atom at any point of its orbit: at the image R x + t of the
// reference site the free shifts are R A and the free tensors R T R^T.
TEST(SiteConstraints, EveryPointOfEveryOrbitAgreesWithCctbx) {
  const std::vector<Reference_Position> reference = Read_Reference();
  std::map<std::string, Space_Group_Type> groups;
  int points = 0, position_agree = 0, beta_agree = 0, reported = 0;
  for (const Reference_Position& p : reference) {
    auto it = groups.find(p.hall);
    if (it == groups.end()) it = groups.emplace(p.hall, Group(p.hall, "HAL")).first;
    const Space_Group_Type& g = it->second;
    // On a special position several operators lead to the same point. Their rotations differ by
    // one that fixes the site and maps the free space onto itself, so each must give the same
    // answer.
    for (const orvl::Sym_Op_Type& op : g.Sym_Ops) {
      Real_Vector_3 y{};
      for (int i = 0; i < 3; ++i)
        y[i] = op.Translation[i] + op.Rotation[i][0] * p.x[0] + op.Rotation[i][1] * p.x[1] + op.Rotation[i][2] * p.x[2];
      // Whole lattice translations do not change the site symmetry, so the image can be brought
      // back into one cell.
      y = orvl::Reduce_Mod_One(y);
      ++points;
      std::array<float, 3> codes{11.0f, 21.0f, 31.0f};
      std::int32_t ical = 3;
      // No stabilizer is passed here: it has to be found from the rounded image coordinates, which
      // also tests the tolerance of that search.
      Get_atompos_ctr(y, g, ical, codes);
      const bool pos_ok = p.n == 0 || Same_Space(Code_Shifts(codes), Rotated_Positions(op.Rotation, p.A), p.n);
      position_agree += pos_ok;
      std::array<float, 6> bcodes{11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f};
      std::array<float, 6> betas{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
      ical = 6;
      Get_atombet_ctr(y, betas, g, ical, bcodes);
      const bool beta_ok = Same_Space(Code_Shifts(bcodes), Rotated_Tensors(op.Rotation, p.B), p.m);
      beta_agree += beta_ok;
      if ((!pos_ok || !beta_ok) && reported++ < 40)
        ADD_FAILURE() << p.line << "\n  at " << y[0] << " " << y[1] << " " << y[2] << " position codes " << codes[0]
                      << " " << codes[1] << " " << codes[2] << " beta codes " << bcodes[0] << " " << bcodes[1] << " "
                      << bcodes[2] << " " << bcodes[3] << " " << bcodes[4] << " " << bcodes[5];
    }
  }
  std::cout << "orbit points " << points << ", coordinates agreeing " << position_agree << ", betas agreeing "
            << beta_agree << "\n";
  EXPECT_EQ(position_agree, points);
  EXPECT_EQ(beta_agree, points);
}

}  // namespace
}  // namespace ks
