// The normal equations: terms of a point from its non-zero derivatives, the sum of the
// threads' shares, and the solution, checked against numpy (fixture solve_cases.txt made
// by tools/normal_equations/solve_reference.py) and against a plain Gauss-Newton step.
#include "refinement/dims/run_record.hpp"
#include "refinement/lsq/normal_equations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/lsq/block_normal.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks {
namespace {

struct Solve_Case {
  std::string Name;
  int N = 0;
  bool Singular = false;
  std::vector<float> M, V;  // column-major n x n, n
  std::vector<double> Inv, X;
  double Cond = 0.0, Tol = 0.0;
  std::set<int> Params;
};

std::vector<double> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

/// The heading "case <name> <n> <solved|singular|resolved>" of a case of the numpy fixtures;
/// false for any other line.
bool Case_Heading(const std::string& line, std::string& name, int& n, bool& singular) {
  if (line.rfind("case ", 0) != 0) return false;
  std::istringstream head(line.substr(5));
  std::string kind;
  head >> name >> n >> kind;
  singular = kind == "singular";
  return true;
}

/// The n rows of n numbers that follow a heading, as a column-major matrix.
std::vector<float> Matrix_Rows(std::istream& in, std::size_t n) {
  std::vector<float> m(n * n);
  std::string line;
  for (std::size_t r = 0; r < n && std::getline(in, line); ++r) {
    const std::vector<double> row = Numbers(line);
    for (std::size_t j = 0; j < n; ++j) m[r + n * j] = static_cast<float>(row.at(j));
  }
  return m;
}

std::vector<Solve_Case> Load_Cases() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/solve_cases.txt");
  std::vector<Solve_Case> cases;
  std::string line;
  const auto next = [&]() {
    std::getline(in, line);
    return Numbers(line);
  };
  while (std::getline(in, line)) {
    Solve_Case c;
    if (!Case_Heading(line, c.Name, c.N, c.Singular)) continue;
    const std::size_t n = static_cast<std::size_t>(c.N);
    c.M = Matrix_Rows(in, n);
    c.Inv.resize(n * n);
    for (double x : next()) c.V.push_back(static_cast<float>(x));
    if (c.Singular) {
      for (double k : next()) c.Params.insert(static_cast<int>(k));
    } else {
      for (std::size_t r = 0; r < n; ++r) {
        const auto row = next();
        for (std::size_t j = 0; j < n; ++j) c.Inv[r + n * j] = row.at(j);
      }
      c.X = next();
      const auto ct = next();
      c.Cond = ct.at(0);
      c.Tol = ct.at(1);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(SolveNormalEquations, AgreesWithNumpyOnEveryCase) {
  Run_Type& run = test::Test_Run();
  const auto cases = Load_Cases();
  ASSERT_EQ(cases.size(), 20u);
  int solved = 0, singular = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::size_t n = static_cast<std::size_t>(c.N);
    std::vector<float> m = c.M, v = c.V;
    float cond = -1.0f;
    SOLVE_NORMAL_EQUATIONS(run.Main, m.data(), c.N, v.data(), c.N, cond);
    if (c.Singular) {
      ++singular;
      EXPECT_TRUE(run.Main.LSQ_Error);
      EXPECT_NE(run.Main.LSQ_Error_Text.find("Singular"), std::string::npos) << run.Main.LSQ_Error_Text;
      const std::set<int> named(run.Main.LSQ_Singular_Params.begin(), run.Main.LSQ_Singular_Params.end());
      EXPECT_EQ(named, c.Params);
      EXPECT_EQ(m, c.M);  // nothing is changed, no shift made of a singular matrix
      EXPECT_EQ(v, c.V);
      EXPECT_EQ(cond, -1.0f);
      continue;
    }
    ++solved;
    ASSERT_FALSE(run.Main.LSQ_Error) << run.Main.LSQ_Error_Text;
    for (std::size_t k = 0; k < n; ++k) {
      double bound = 0.0;
      for (std::size_t l = 0; l < n; ++l) {
        const double scale = std::sqrt(std::fabs(c.Inv[k + n * k] * c.Inv[l + n * l]));
        EXPECT_NEAR(m[k + n * l], c.Inv[k + n * l], c.Tol * scale) << "inverse (" << k + 1 << "," << l + 1 << ")";
        bound += std::fabs(c.Inv[k + n * l] * c.V[l]);
      }
      EXPECT_NEAR(v[k], c.X[k], c.Tol * bound) << "solution " << k + 1;
    }
    EXPECT_NEAR(cond, c.Cond, 1.0e-3 * c.Cond);
  }
  EXPECT_EQ(solved, 15);
  EXPECT_EQ(singular, 5);
}

// ----------------------------------------------------------------------------
// A matrix singular in effect
// ----------------------------------------------------------------------------

struct Singular_In_Effect_Case {
  std::string Name;
  int N = 0;
  bool Singular = false;
  std::vector<float> M;  // column-major n x n
  double Cond = 0.0, Correlation = 0.0;
  int First = 0, Second = 0;
  std::vector<std::int32_t> Params;
};

/// The cases of singular_in_effect_cases.txt (tools/normal_equations/singular_in_effect_reference.py).
std::vector<Singular_In_Effect_Case> Singular_In_Effect_Cases() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/singular_in_effect_cases.txt");
  std::vector<Singular_In_Effect_Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    Singular_In_Effect_Case c;
    if (!Case_Heading(line, c.Name, c.N, c.Singular)) continue;
    c.M = Matrix_Rows(in, static_cast<std::size_t>(c.N));
    std::getline(in, line);
    std::istringstream(line) >> c.Cond >> c.Correlation >> c.First >> c.Second;
    std::getline(in, line);
    for (double k : Numbers(line)) c.Params.push_back(static_cast<std::int32_t>(k));
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(SingularInEffect, AgreesWithNumpyOnTheConditionAtUnitDiagonalTheCorrelationsAndTheParameters) {
  // Resolved matrices, strongly correlated ones among them, stay quiet; a dependence that
  // single precision holds only up to its rounding (a column combined from two others, a
  // scale against the occupancies of its structure, the same on scales from 1e-4 to 1e3) is
  // named with the parameters of its direction and no other; a correlation of 1 - 5e-7
  // counts although its condition is resolved, one of 1 - 4e-6 does not.
  Run_Type& run = test::Test_Run();
  const std::vector<Singular_In_Effect_Case> cases = Singular_In_Effect_Cases();
  ASSERT_EQ(cases.size(), 7u);
  for (const Singular_In_Effect_Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<float> m = c.M, v(static_cast<std::size_t>(c.N), 1.0f);
    const Equilibration_Type e = Equilibration_Of(m.data(), c.N, c.N);
    float cond = 0.0f;
    SOLVE_NORMAL_EQUATIONS(run.Main, m.data(), c.N, v.data(), c.N, cond);
    ASSERT_FALSE(run.Main.LSQ_Error) << run.Main.LSQ_Error_Text;
    const Singular_In_Effect_Type s = Singular_In_Effect(e, m.data(), c.N, c.N);
    EXPECT_NEAR(s.Condition, c.Cond, 1.0e-3 * c.Cond);
    EXPECT_NEAR(s.Correlation, c.Correlation, 1.0e-6);
    if (std::fabs(c.Correlation) < 0.9999999) {
      EXPECT_EQ(s.First, c.First);
      EXPECT_EQ(s.Second, c.Second);
    }
    EXPECT_EQ(s.Params.empty(), !c.Singular);
    EXPECT_EQ(s.Params, c.Params);
  }
}

TEST(SolveNormalEquations, SingleParameter) {
  Run_Type& run = test::Test_Run();
  struct Case {
    float m, v, inv, x;
    bool error;
  };
  const Case cases[] = {{4.0f, 2.0f, 0.25f, 0.5f, false}, {-2.0f, 1.0f, -0.5f, -0.5f, false}, {0.0f, 1.0f, 0.0f, 1.0f, true}};
  for (const auto& c : cases) {
    float m = c.m, v = c.v, cond = 0.0f;
    SOLVE_NORMAL_EQUATIONS(run.Main, &m, 1, &v, 1, cond);
    EXPECT_EQ(run.Main.LSQ_Error, c.error) << c.m;
    if (c.error) {
      EXPECT_EQ(m, c.m);
      EXPECT_EQ(v, c.v);
      EXPECT_EQ(run.Main.LSQ_Singular_Params, std::vector<std::int32_t>{1});
      continue;
    }
    EXPECT_FLOAT_EQ(m, c.inv);
    EXPECT_FLOAT_EQ(v, c.x);
    EXPECT_EQ(cond, 1.0f);
    EXPECT_EQ(run.Main.COND_ESTIMATE, 1.0f);
  }
}

TEST(SolveNormalEquations, ValuesThatAreNotFiniteAreRefusedNamingTheParameter) {
  Run_Type& run = test::Test_Run();
  const float nan = std::nanf(""), inf = INFINITY;
  for (float bad : {nan, inf}) {
    std::vector<float> m = {2.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, bad};  // bad at (3, 3)
    std::vector<float> v = {1.0f, 1.0f, 1.0f};
    float cond = 0.0f;
    SOLVE_NORMAL_EQUATIONS(run.Main, m.data(), 3, v.data(), 3, cond);
    EXPECT_TRUE(run.Main.LSQ_Error);
    EXPECT_EQ(run.Main.LSQ_Singular_Params, std::vector<std::int32_t>{3});
    std::vector<float> m2 = {2.0f, 0.0f, 0.0f, 3.0f}, v2 = {1.0f, bad};
    SOLVE_NORMAL_EQUATIONS(run.Main, m2.data(), 2, v2.data(), 2, cond);
    EXPECT_TRUE(run.Main.LSQ_Error);
    EXPECT_EQ(run.Main.LSQ_Singular_Params, std::vector<std::int32_t>{2});
  }
}

TEST(SolveNormalEquations, LeadingDimensionLargerThanTheOrder) {
  Run_Type& run = test::Test_Run();
  // Order 2 in a 3 x 3 block: the third row and column are not touched.
  std::vector<float> m = {4.0f, 1.0f, 99.0f, 1.0f, 3.0f, 99.0f, 99.0f, 99.0f, 99.0f};
  std::vector<float> v = {1.0f, 2.0f, 99.0f};
  float cond = 0.0f;
  SOLVE_NORMAL_EQUATIONS(run.Main, m.data(), 3, v.data(), 2, cond);
  ASSERT_FALSE(run.Main.LSQ_Error);
  // inverse of ((4, 1), (1, 3)) = ((3, -1), (-1, 4)) / 11
  EXPECT_FLOAT_EQ(m[0], 3.0f / 11.0f);
  EXPECT_FLOAT_EQ(m[1], -1.0f / 11.0f);
  EXPECT_FLOAT_EQ(m[3], -1.0f / 11.0f);
  EXPECT_FLOAT_EQ(m[4], 4.0f / 11.0f);
  EXPECT_FLOAT_EQ(v[0], 1.0f / 11.0f);
  EXPECT_FLOAT_EQ(v[1], 7.0f / 11.0f);
  for (std::size_t i : {2u, 5u, 6u, 7u, 8u}) EXPECT_EQ(m[i], 99.0f);
  EXPECT_EQ(v[2], 99.0f);
  // |A| = 5, |inverse| = 5/11
  EXPECT_FLOAT_EQ(cond, 25.0f / 11.0f);
}

TEST(CycleSolutionSteps, DiagonalTestIsSignedWithItsThreshold) {
  struct Case {
    float d2;
    int bad;
  };
  const Case cases[] = {{1.0e-30f, 0}, {0.9e-30f, 2}, {0.0f, 2}, {-5.0f, 2}, {std::nanf(""), 2}, {1.0f, 0}};
  for (const auto& c : cases) {
    const std::vector<float> m = {1.0f, 0.0f, 0.0f, c.d2};
    EXPECT_EQ(First_Bad_Diagonal(m.data(), 2, 2), c.bad) << c.d2;
  }
  const std::vector<float> first = {0.0f, 0.0f, 0.0f, -1.0f};
  EXPECT_EQ(First_Bad_Diagonal(first.data(), 2, 2), 1);
}

TEST(CycleSolutionSteps, SymmetriseCopiesTheUpperTriangle) {
  std::vector<float> m = {1.0f, -7.0f, -7.0f, 2.0f, 3.0f, -7.0f, 4.0f, 5.0f, 6.0f};
  Symmetrise_Normal_Matrix(m.data(), 3, 3);
  EXPECT_EQ(m, (std::vector<float>{1.0f, 2.0f, 4.0f, 2.0f, 3.0f, 5.0f, 4.0f, 5.0f, 6.0f}));
}

TEST(CycleSolutionSteps, DampingOfOscillatingShifts) {
  struct Case {
    float prev, shift, out, prev_out;
  };
  const Case cases[] = {
      {1.0f, -0.8f, -0.4f, 1.0f},   // sign change, not small enough: halved, previous kept
      {1.0f, -0.7f, -0.7f, -0.7f},  // below 0.75 of the previous: accepted
      {0.0f, 0.2f, 0.2f, 0.2f},     // first cycle, positive
      {0.0f, -0.2f, -0.2f, -0.2f},  // first cycle, negative: accepted like a positive one
      {-0.3f, 0.0f, 0.0f, 0.0f},    // zero counts as positive, but is small: accepted
      {-0.3f, -0.5f, -0.5f, -0.5f}, // same sign
      {0.5f, 0.0f, 0.0f, 0.0f},     // zero against positive: same sign
  };
  std::vector<float> shifts, prev;
  for (const auto& c : cases) {
    shifts.push_back(c.shift);
    prev.push_back(c.prev);
  }
  Damp_Shifts(shifts, prev);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(shifts[k], cases[k].out) << k;
    EXPECT_EQ(prev[k], cases[k].prev_out) << k;
  }
  // A parameter refined downwards keeps its full shifts cycle after cycle; a reversal of
  // an accepted shift is still halved.
  std::vector<float> again = {-0.2f}, p0 = {0.0f};
  Damp_Shifts(again, p0);
  EXPECT_EQ(again[0], -0.2f);
  again = {-0.15f};
  Damp_Shifts(again, p0);
  EXPECT_EQ(again[0], -0.15f);
  again = {0.14f};
  Damp_Shifts(again, p0);
  EXPECT_EQ(again[0], 0.07f);
  EXPECT_EQ(p0[0], -0.15f);
}

// ----------------------------------------------------------------------------
// The cycle's solution on the store
// ----------------------------------------------------------------------------

class CycleSolution : public testing::Test {
 protected:
  void SetUp() override {
    run.Limits.MaxPARAM = 4;
    ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
    const char* names[] = {"Scale_ph1", "Zero", "Bck_0", "Biso_O1"};
    for (int k = 1; k <= 4; ++k) run.Lsq.NAMPAR(k).Set(names[k - 1]);
    const std::int32_t refined = run.Model.NPAR_REFINED;
    run.Model.NPAR_REFINED = 4;
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    run.Model.NPAR_REFINED = refined;
    listing_ = std::filesystem::temp_directory_path() /
               ("ks_solution_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".out");
    ASSERT_EQ(orvl::Open_Unit(7, listing_.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
  }
  void TearDown() override {
    orvl::Close_Unit(7);
    std::filesystem::remove(listing_);
    DEALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
    run.Cycle.RANGE_HOLDS.clear();
    run.Cycle.HELD_PARAMETERS.clear();
  }
  std::vector<std::string> Listing() {
    orvl::Close_Unit(7);
    std::vector<std::string> lines;
    EXPECT_TRUE(orvl::Read_Text_File(listing_.string(), lines));
    return lines;
  }
  std::filesystem::path listing_;
  Run_Type& run = test::Test_Run();
};

TEST_F(CycleSolution, ParametersWhoseRowAndColumnAreEmptyAreNamedInTheListing) {
  // Upper triangle of four parameters: Zero (2) has nothing in its row or column; Biso_O1 (4)
  // has a zero diagonal but a term with Scale_ph1, so it is not without derivative.
  run.Lsq.RJAC(1, 1) = 4.0f, run.Lsq.RJAC(1, 3) = 1.0f, run.Lsq.RJAC(1, 4) = 0.5f;
  run.Lsq.RJAC(3, 3) = 2.0f;
  EXPECT_EQ(Parameters_Without_Derivative(run.Lsq, 4), (std::vector<std::int32_t>{2}));
  run.Lsq.RJAC(2, 4) = -0.25f;  // Zero now acts with Biso_O1
  EXPECT_EQ(Parameters_Without_Derivative(run.Lsq, 4), (std::vector<std::int32_t>{}));
  run.Lsq.RJAC(2, 4) = 0.0f, run.Lsq.RJAC(1, 3) = 0.0f, run.Lsq.RJAC(3, 3) = 0.0f;
  const std::vector<std::int32_t> zero = Parameters_Without_Derivative(run.Lsq, 4);
  ASSERT_EQ(zero, (std::vector<std::int32_t>{2, 3}));
  Report_Zero_Derivatives(run.Messages, run.Codes, zero);
  const std::vector<std::string> lines = Listing();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " => The derivative of Zero (parameter 2) is zero at its starting value:");
  EXPECT_EQ(lines[2], " => The derivative of Bck_0 (parameter 3) is zero at its starting value:");
  EXPECT_EQ(lines[3], " => The cycles cannot shift it from there: start it at another value or fix it");
}

TEST_F(CycleSolution, SingleParameterScaledByChiSquare) {
  struct Case {
    float s, cov;
  };
  for (const Case& c : {Case{0.5f, 0.25f}, Case{1.0f, 0.25f}, Case{2.5f, 0.625f}}) {
    run.Lsq.RJAC(1, 1) = 4.0f;
    run.Lsq.VX(1) = 2.0f;
    std::vector<float> prev = {0.0f};
    EXPECT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 1, c.s, prev), Solution_Status::Solved);
    EXPECT_FLOAT_EQ(run.Lsq.RJAC(1, 1), c.cov);
    EXPECT_FLOAT_EQ(run.Lsq.VX(1), 0.5f);
    EXPECT_FLOAT_EQ(prev[0], 0.5f);
    EXPECT_EQ(run.Main.COND_ESTIMATE, 1.0f);
  }
}

TEST_F(CycleSolution, FromTheUpperTriangleToTheScaledCovarianceAndDampedShifts) {
  // Upper triangle of ((4, 1), (1, 3)); the lower element holds rubbish that must not count.
  run.Lsq.RJAC(1, 1) = 4.0f;
  run.Lsq.RJAC(1, 2) = 1.0f;
  run.Lsq.RJAC(2, 1) = 123.0f;
  run.Lsq.RJAC(2, 2) = 3.0f;
  run.Lsq.VX(1) = 1.0f;
  run.Lsq.VX(2) = -2.0f;
  std::vector<float> prev = {0.0f, 0.0f};
  ASSERT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 2, 2.0f, prev), Solution_Status::Solved);
  EXPECT_FLOAT_EQ(run.Lsq.RJAC(1, 1), 2.0f * 3.0f / 11.0f);
  EXPECT_FLOAT_EQ(run.Lsq.RJAC(2, 1), -2.0f / 11.0f);
  EXPECT_FLOAT_EQ(run.Lsq.RJAC(1, 2), -2.0f / 11.0f);
  EXPECT_FLOAT_EQ(run.Lsq.RJAC(2, 2), 2.0f * 4.0f / 11.0f);
  // shifts (5, -9)/11: both taken in full on the first cycle, whatever their sign
  EXPECT_FLOAT_EQ(run.Lsq.VX(1), 5.0f / 11.0f);
  EXPECT_FLOAT_EQ(run.Lsq.VX(2), -9.0f / 11.0f);
  EXPECT_FLOAT_EQ(prev[0], 5.0f / 11.0f);
  EXPECT_FLOAT_EQ(prev[1], -9.0f / 11.0f);
}

/// The upper triangle of ((4, 1, 0.5), (1, 3, 1), (0.5, 1, 2)) and the vector (1, b2, 0.5):
/// with b2 = -2 the shifts are (31, -75, 48) / 73, with b2 = 2 (7, 49, -8) / 73; the
/// variance of parameter 2 is 31 / 73. Without parameter 2 the shifts are (7, 6) / 31 and
/// the inverse ((8, -2), (-2, 16)) / 31.
void Three_Parameters(float b2) {
  Run_Type& run = test::Test_Run();
  run.Lsq.RJAC(1, 1) = 4.0f, run.Lsq.RJAC(1, 2) = 1.0f, run.Lsq.RJAC(1, 3) = 0.5f;
  run.Lsq.RJAC(2, 2) = 3.0f, run.Lsq.RJAC(2, 3) = 1.0f, run.Lsq.RJAC(3, 3) = 2.0f;
  run.Lsq.VX(1) = 1.0f, run.Lsq.VX(2) = b2, run.Lsq.VX(3) = 0.5f;
}

TEST_F(CycleSolution, ParameterHeldAtItsBoundLeavesTheEquationsWhileItsShiftWouldCarryItOut) {
  constexpr float Open = std::numeric_limits<float>::max();
  struct Case {
    float b2;  // sign of the solved shift of parameter 2
    Range_Hold_Type hold;
    bool held;
  } cases[] = {
      {-2.0f, {2, 0.0001f, 1.0f, 0.0f, Open}, true},     // carried below 0: held
      {2.0f, {2, 0.0001f, 1.0f, 0.0f, Open}, false},     // points back inside: rejoins
      {-2.0f, {2, 2.0f, 1.0f, 0.0f, Open}, false},       // goes down but stays inside
      {-2.0f, {2, 0.0001f, -0.5f, 0.0f, Open}, false},   // a negative multiplier moves it up
      {2.0f, {2, 0.9f, 1.0f, 0.0f, 1.0f}, true},         // carried above its upper bound
      {2.0f, {2, 0.9f, 0.1f, 0.0f, 1.0f}, false},        // a small relaxation keeps it inside
  };
  for (const Case& c : cases) {
    Three_Parameters(c.b2);
    run.Cycle.RANGE_HOLDS = {c.hold};
    std::vector<float> prev(3, 0.0f);
    ASSERT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 3, 2.0f, prev), Solution_Status::Solved);
    SCOPED_TRACE(testing::Message() << "b2 " << c.b2 << " value " << c.hold.Value << " step " << c.hold.Step);
    EXPECT_EQ(run.Cycle.RANGE_HOLDS.size(), c.held ? 1u : 0u);
    EXPECT_FLOAT_EQ(run.Lsq.RJAC(2, 2), 2.0f * 31.0f / 73.0f);
    if (!c.held) {
      EXPECT_TRUE(run.Cycle.HELD_PARAMETERS.empty());
      EXPECT_FLOAT_EQ(run.Lsq.VX(2), (c.b2 < 0.0f ? -75.0f : 49.0f) / 73.0f);
      EXPECT_FLOAT_EQ(run.Lsq.RJAC(1, 2), 2.0f * -6.0f / 73.0f);
      continue;
    }
    // The shifts and covariance of the equations without parameter 2, which keeps the
    // variance of the whole solution and no covariance with the others.
    EXPECT_EQ(run.Cycle.HELD_PARAMETERS, std::vector<std::int32_t>{2});
    EXPECT_FLOAT_EQ(run.Lsq.VX(1), 7.0f / 31.0f);
    EXPECT_EQ(run.Lsq.VX(2), 0.0f);
    EXPECT_FLOAT_EQ(run.Lsq.VX(3), 6.0f / 31.0f);
    EXPECT_FLOAT_EQ(run.Lsq.RJAC(1, 1), 2.0f * 8.0f / 31.0f);
    EXPECT_FLOAT_EQ(run.Lsq.RJAC(1, 3), 2.0f * -2.0f / 31.0f);
    EXPECT_FLOAT_EQ(run.Lsq.RJAC(3, 1), 2.0f * -2.0f / 31.0f);
    EXPECT_FLOAT_EQ(run.Lsq.RJAC(3, 3), 2.0f * 16.0f / 31.0f);
    for (int k : {1, 3}) {
      EXPECT_EQ(run.Lsq.RJAC(2, k), 0.0f);
      EXPECT_EQ(run.Lsq.RJAC(k, 2), 0.0f);
    }
    EXPECT_EQ(prev[1], 0.0f);
  }
}

/// A symmetric 3 x 3 matrix, [row][column], in double precision.
using Sym3 = std::array<std::array<double, 3>, 3>;

Sym3 Inverse(const Sym3& a) {
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  Sym3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
    }
  return r;
}

Sym3 Product(const Sym3& a, const Sym3& b) {
  Sym3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

/// The terms of two patterns and of a restraint, added to the store's matrix one after the
/// other as a cycle adds them, each share closed with its weight: w1 A1 + w2 A2 + R.
struct Joint_Terms {
  Sym3 A1{{{4.0, 1.0, 0.5}, {1.0, 3.0, 1.0}, {0.5, 1.0, 2.0}}};
  Sym3 A2{{{2.0, -0.5, 0.0}, {-0.5, 5.0, 0.25}, {0.0, 0.25, 1.0}}};
  Sym3 R{{{0.0, 0.0, 0.0}, {0.0, 1.5, -1.5}, {0.0, -1.5, 1.5}}};  // a restraint on p2 - p3
  double W1 = 0.8, W2 = 0.2;
  Sym3 H() const { return Sum(W1, W2); }
  Sym3 M() const { return Sum(W1 * W1, W2 * W2); }
  Sym3 Sum(double a, double b) const {
    Sym3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = a * A1[i][j] + b * A2[i][j] + R[i][j];
    return r;
  }
  /// Adds the three shares to the store (upper triangle, as the passes add) and closes them.
  void Add(Run_Type& run, Weighted_Shares_Type& shares) const {
    for (int k = 1; k <= 3; ++k) {
      run.Lsq.VX(k) = 0.0f;
      for (int l = 1; l <= 3; ++l) run.Lsq.RJAC(k, l) = 0.0f;
    }
    Begin_Shares(shares, 3, true);
    const auto add = [&](const Sym3& a, double w) {
      for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= l; ++k) run.Lsq.RJAC(k, l) += static_cast<float>(w * a[k - 1][l - 1]);
      Close_Share(shares, run.Lsq.RJAC.Data(), run.Lsq.RJAC.Extent(0), w);
    };
    add(A1, W1);
    add(A2, W2);
    add(R, 1.0);  // the restraints' share: weight 1, whatever the patterns' weights
    run.Lsq.VX(1) = 1.0f, run.Lsq.VX(2) = -2.0f, run.Lsq.VX(3) = 0.5f;
  }
};

TEST_F(CycleSolution, JointRefinementTakesTheCovarianceOfItsShares) {
  const Joint_Terms terms;
  Weighted_Shares_Type shares;
  terms.Add(run, shares);
  // The second matrix as the shares formed it: w1^2 A1 + w2^2 A2 + R.
  const Sym3 m = terms.M();
  for (int l = 1; l <= 3; ++l)
    for (int k = 1; k <= l; ++k) EXPECT_NEAR(shares.M[static_cast<std::size_t>(k - 1 + 3 * (l - 1))], m[k - 1][l - 1], 1e-6);
  std::vector<float> prev(3, 0.0f);
  const float s = 1.7f;
  ASSERT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 3, s, prev, &shares),
            Solution_Status::Solved);
  const Sym3 x = Inverse(terms.H());
  const Sym3 c = Product(Product(x, m), x);
  for (int k = 1; k <= 3; ++k) {
    // The shifts are those of the normal equations as built; only the covariance changes.
    const double shift = x[k - 1][0] * 1.0 + x[k - 1][1] * -2.0 + x[k - 1][2] * 0.5;
    EXPECT_NEAR(run.Lsq.VX(k), shift, 1e-6 * std::fabs(shift) + 1e-7) << k;
    for (int l = 1; l <= 3; ++l) {
      EXPECT_NEAR(run.Lsq.RJAC(k, l), s * c[k - 1][l - 1], 2e-6 * std::fabs(s * c[k - 1][l - 1]) + 1e-8) << k << " " << l;
      EXPECT_EQ(run.Lsq.RJAC(k, l), run.Lsq.RJAC(l, k));
    }
  }
}

TEST_F(CycleSolution, SharesOfOnePatternLeaveTheSolutionAsItIsBitForBit) {
  // The covariance without shares, and with shares a single pattern does not need.
  Three_Parameters(-2.0f);
  std::vector<float> prev(3, 0.0f);
  ASSERT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 3, 1.3f, prev), Solution_Status::Solved);
  std::vector<float> alone;
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) alone.push_back(run.Lsq.RJAC(k, l));
  for (int k = 1; k <= 3; ++k) alone.push_back(run.Lsq.VX(k));
  Three_Parameters(-2.0f);
  Weighted_Shares_Type shares;
  Begin_Shares(shares, 3, false);
  Close_Share(shares, run.Lsq.RJAC.Data(), run.Lsq.RJAC.Extent(0), 1.0);
  std::fill(prev.begin(), prev.end(), 0.0f);
  ASSERT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 3, 1.3f, prev, &shares),
            Solution_Status::Solved);
  std::vector<float> with;
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) with.push_back(run.Lsq.RJAC(k, l));
  for (int k = 1; k <= 3; ++k) with.push_back(run.Lsq.VX(k));
  EXPECT_EQ(std::memcmp(alone.data(), with.data(), alone.size() * sizeof(float)), 0);
}

TEST_F(CycleSolution, HeldParameterOfAJointRefinementKeepsItsJointVariance) {
  constexpr float Open = std::numeric_limits<float>::max();
  const Joint_Terms terms;
  Weighted_Shares_Type shares;
  terms.Add(run, shares);
  // Parameter 2 at the lower edge of its range, its shift carrying it below.
  run.Cycle.RANGE_HOLDS = {{2, 0.0f, 1.0f, 0.0f, Open}};
  std::vector<float> prev(3, 0.0f);
  ASSERT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 3, 1.0f, prev, &shares),
            Solution_Status::Solved);
  ASSERT_EQ(run.Cycle.HELD_PARAMETERS, std::vector<std::int32_t>{2});
  // Its variance is the joint one of the whole solution, with no covariance to the others.
  const Sym3 x = Inverse(terms.H());
  const Sym3 c = Product(Product(x, terms.M()), x);
  EXPECT_NEAR(run.Lsq.RJAC(2, 2), c[1][1], 2e-6 * c[1][1]);
  for (int k : {1, 3}) {
    EXPECT_EQ(run.Lsq.RJAC(2, k), 0.0f);
    EXPECT_EQ(run.Lsq.RJAC(k, 2), 0.0f);
  }
  // The others: the joint covariance of the equations without parameter 2.
  Sym3 h = terms.H(), m = terms.M();
  for (int i = 0; i < 3; ++i)
    if (i != 1) h[1][i] = h[i][1] = m[1][i] = m[i][1] = 0.0;
  const Sym3 x2 = Inverse(h);
  const Sym3 c2 = Product(Product(x2, m), x2);
  for (int k : {1, 3})
    for (int l : {1, 3}) EXPECT_NEAR(run.Lsq.RJAC(k, l), c2[k - 1][l - 1], 2e-6 * std::fabs(c2[k - 1][l - 1]) + 1e-8);
}

TEST_F(CycleSolution, WithoutHoldsTheSolutionIsLeftAsItIs) {
  Three_Parameters(-2.0f);
  std::vector<float> prev(3, 0.0f);
  run.Cycle.HELD_PARAMETERS = {2};  // from an earlier cycle
  ASSERT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 3, 1.0f, prev), Solution_Status::Solved);
  EXPECT_TRUE(run.Cycle.HELD_PARAMETERS.empty());
  EXPECT_FLOAT_EQ(run.Lsq.VX(1), 31.0f / 73.0f);
  EXPECT_FLOAT_EQ(run.Lsq.VX(2), -75.0f / 73.0f);
  EXPECT_FLOAT_EQ(run.Lsq.VX(3), 48.0f / 73.0f);
}

TEST(CycleSolutionSteps, ParametersStayHeldWhileAnyOfTheirQuantitiesWouldLeaveItsRange) {
  Run_Type& run = test::Test_Run();
  constexpr float Open = std::numeric_limits<float>::max();
  // Parameter 1 has two quantities, the second carried below 0; parameter 3 stays inside;
  // parameter 7 lies beyond the shifts and is not held.
  run.Cycle.RANGE_HOLDS = {{1, 0.5f, 1.0f, 0.0f, Open},
                 {3, 0.0001f, 1.0f, 0.0f, Open},
                 {1, 0.0001f, 1.0f, 0.0f, Open},
                 {7, 0.0f, 1.0f, 0.0f, 1.0f}};
  const std::vector<float> shifts = {-0.2f, 5.0f, 0.1f};
  EXPECT_EQ(Parameters_Kept_At_Bound(run.Cycle, shifts), std::vector<std::int32_t>{1});
  ASSERT_EQ(run.Cycle.RANGE_HOLDS.size(), 2u);
  EXPECT_EQ(run.Cycle.RANGE_HOLDS[0].Number, 1);
  EXPECT_EQ(run.Cycle.RANGE_HOLDS[1].Number, 1);
  run.Cycle.RANGE_HOLDS.clear();
}

TEST(CycleSolutionSteps, TakingParametersOutClearsTheirRowsAndColumnsButTheDiagonal) {
  std::vector<float> m = {4, 1, 2, 1, 3, 5, 2, 5, 6, 9};  // 3 x 3, leading dimension 3, and one more
  std::vector<float> v = {1, 2, 3};
  const std::vector<std::int32_t> held = {2, 4};  // 4 lies beyond the order
  Take_Out_Of_Equations(m.data(), 3, v.data(), 3, held);
  EXPECT_EQ(m, (std::vector<float>{4, 0, 2, 0, 3, 0, 2, 0, 6, 9}));
  EXPECT_EQ(v, (std::vector<float>{1, 0, 3}));
}

TEST_F(CycleSolution, BadDiagonalEndsTheCycleNamingTheParameter) {
  run.Lsq.RJAC(1, 1) = 4.0f;
  run.Lsq.RJAC(2, 2) = 2.0f;
  run.Lsq.RJAC(3, 3) = 0.0f;
  run.Lsq.VX(1) = run.Lsq.VX(2) = run.Lsq.VX(3) = 1.0f;
  std::vector<float> prev(3, 0.0f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 3, 1.0f, prev), Solution_Status::Bad_Diagonal);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Singular matrix!!, problem with Bck_0 no.:"), std::string::npos) << out;
  EXPECT_NE(out.find("Singular Matrix!!"), std::string::npos) << out;
  EXPECT_EQ(run.Lsq.VX(1), 1.0f);  // no shift was made
  EXPECT_EQ(Listing(), std::vector<std::string>{
                           " ==> Singular matrix!!, problem with parameter no.:    3 ->Bck_0               "});
}

TEST_F(CycleSolution, SingularPivotIsReportedWithTheParametersThatCauseIt) {
  // ((1, 1), (1, 1)) passes the diagonal test; column 2 has no pivot.
  run.Lsq.RJAC(1, 1) = run.Lsq.RJAC(1, 2) = run.Lsq.RJAC(2, 2) = 1.0f;
  run.Lsq.VX(1) = 1.0f;
  run.Lsq.VX(2) = 3.0f;
  std::vector<float> prev(2, 0.0f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 2, 1.0f, prev), Solution_Status::Singular);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Singular matrix!!, fix some parameters!"), std::string::npos) << out;
  EXPECT_NE(out.find("Parameters involved: Zero (2), Scale_ph1 (1)"), std::string::npos) << out;
  EXPECT_EQ(run.Lsq.VX(1), 1.0f);
  EXPECT_EQ(run.Lsq.VX(2), 3.0f);
  EXPECT_FALSE(std::isnan(run.Lsq.RJAC(1, 1)));
  EXPECT_EQ(Listing(), (std::vector<std::string>{" ==> Singular matrix!!, fix some parameters!",
                                                 " ==> Parameters involved: Zero (2), Scale_ph1 (1)"}));
}

TEST_F(CycleSolution, AMatrixSingularInEffectIsSolvedAndSaidNamingItsParameters) {
  // The scale and two occupancies of the numpy cases beside a width: the cycle solves and
  // shifts as before, and the report names the three, in the listing as on the screen. A
  // strongly correlated but resolved matrix is said nothing of.
  std::map<std::string, Singular_In_Effect_Case> cases;
  for (Singular_In_Effect_Case& c : Singular_In_Effect_Cases()) cases[c.Name] = c;
  for (const std::string name : {"scale_and_occupancies", "correlated_resolved"}) {
    SCOPED_TRACE(name);
    const Singular_In_Effect_Case& c = cases.at(name);
    ASSERT_EQ(c.N, 4);
    for (std::int32_t l = 1; l <= 4; ++l) {
      run.Lsq.VX(l) = 1.0f;
      for (std::int32_t k = 1; k <= l; ++k) run.Lsq.RJAC(k, l) = c.M[static_cast<std::size_t>(k - 1 + 4 * (l - 1))];
    }
    std::vector<float> prev(4, 0.0f);
    testing::internal::CaptureStdout();
    ASSERT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 4, 1.0f, prev),
              Solution_Status::Solved);
    Report_Singular_In_Effect(run.Messages, run.Codes, run.Main.LSQ_Singular_In_Effect);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.Main.LSQ_Singular_In_Effect.Params, c.Params);
    const std::vector<std::string> listing = Listing();
    if (!c.Singular) {
      EXPECT_EQ(listing, std::vector<std::string>{});
      EXPECT_EQ(out.find("singular in effect"), std::string::npos) << out;
      continue;
    }
    ASSERT_EQ(listing.size(), 5u);
    EXPECT_EQ(listing[0], " => WARNING: the normal matrix is singular in effect: the data cannot decide these parameters");
    EXPECT_EQ(listing[1], " ==> Parameters involved: Scale_ph1 (1), Zero (2), Bck_0 (3)");
    EXPECT_EQ(listing[2].rfind(" ==> Condition estimate at unit diagonal: 7.4", 0), 0u) << listing[2];
    EXPECT_NE(listing[2].find("E+07 (single precision resolves 8.39E+06)"), std::string::npos) << listing[2];
    EXPECT_EQ(listing[3].rfind(" ==> Largest correlation: -1.0000", 0), 0u) << listing[3];
    EXPECT_NE(listing[3].find(" (Zero, Bck_0)"), std::string::npos) << listing[3];
    EXPECT_EQ(listing[4], " ==> Their values and standard deviations are not decided by the data: fix some of them");
    for (const std::string& line : listing) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Reopened for the next case.
    ASSERT_EQ(orvl::Open_Unit(7, listing_.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
  }
}

TEST_F(CycleSolution, OrderBeyondTheWorkArraysIsRefused) {
  std::vector<float> prev(5, 0.0f);
  EXPECT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 5, 1.0f, prev), Solution_Status::Singular);
  EXPECT_TRUE(run.Main.LSQ_Error);
  std::vector<float> short_prev(1, 0.0f);
  run.Lsq.RJAC(1, 1) = run.Lsq.RJAC(2, 2) = 1.0f;
  EXPECT_EQ(Solve_Cycle_Equations(run.Lsq, run.Cycle, run.Messages, run.Codes, run.Main, 2, 1.0f, short_prev), Solution_Status::Singular);
}

// ----------------------------------------------------------------------------
// Accumulation
// ----------------------------------------------------------------------------

TEST(NormalEquationsAccumulation, SparseTermsEqualTheDenseFormula) {
  const int n = 7;
  // Derivative vectors (entry 0 unused) with zeros in different places, weights, residuals.
  const std::vector<std::vector<float>> derivs = {
      {0, 1.5f, 0, 0, -2.0f, 0, 0, 0.25f},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 3.0f, 1.0f, -1.0f, 0.5f, 2.0f, -0.75f, 4.0f},
      {0, 0, 0, 0, 0, 0, 0, 1.0f},
  };
  const float w[] = {0.5f, 2.0f, 0.125f, 1.0f}, r[] = {3.0f, -1.0f, 0.5f, -4.0f};
  Normal_Equations_Type e;
  Size_Normal_Equations(e, n);
  Point_Derivs_Type nz;
  std::vector<double> dense_m(n * n, 0.0), dense_v(n, 0.0);
  for (std::size_t p = 0; p < derivs.size(); ++p) {
    Gather_Nonzero(derivs[p], n, nz);
    for (std::size_t a = 1; a < nz.Number.size(); ++a) EXPECT_LT(nz.Number[a - 1], nz.Number[a]);
    Add_Point_Terms(nz, w[p], r[p], e.Vx.data(), e.Rjac.data(), e.Ld);
    for (int k = 1; k <= n; ++k) {
      dense_v[k - 1] += w[p] * derivs[p][k] * r[p];
      for (int l = k; l <= n; ++l) dense_m[(k - 1) + n * (l - 1)] += w[p] * derivs[p][k] * derivs[p][l];
    }
  }
  for (int k = 0; k < n; ++k) {
    EXPECT_FLOAT_EQ(e.Vx[k], dense_v[k]);
    for (int l = 0; l < n; ++l) {
      if (k <= l) EXPECT_FLOAT_EQ(e.Rjac[k + n * l], dense_m[k + n * l]) << k << "," << l;
      else EXPECT_EQ(e.Rjac[k + n * l], 0.0f) << "lower triangle untouched";
    }
  }
  // Gathering stops at n and at the end of the vector.
  Gather_Nonzero(derivs[2], 3, nz);
  EXPECT_EQ(nz.Number, (std::vector<std::int32_t>{1, 2, 3}));
  Gather_Nonzero(std::vector<float>{0, 1, 2}, 7, nz);
  EXPECT_EQ(nz.Number, (std::vector<std::int32_t>{1, 2}));
}

TEST(NormalEquationsAccumulation, GatherFindsEveryNonZeroEntryWhereverItLies) {
  // Vectors longer than the blocks the gathering tests at once: entries at the edges of
  // the blocks, in the tail, alone in a block; a negative zero counts as zero, a value
  // that is not a number is kept (the solution then refuses it).
  struct Case {
    int n;
    std::vector<int> at;
  };
  const Case cases[] = {{50, {1, 16, 17, 32, 33, 48, 49, 50}}, {50, {}}, {64, {64}}, {17, {17}},
                        {800, {3, 400, 401, 799}}, {33, {2, 31}}};
  for (const auto& c : cases) {
    std::vector<float> d(static_cast<std::size_t>(c.n) + 1, 0.0f);
    for (int k : c.at) d[static_cast<std::size_t>(k)] = 0.5f * static_cast<float>(k);
    if (c.n > 20) d[20] = -0.0f;
    d[0] = 99.0f;  // entry 0 is not a parameter
    Point_Derivs_Type nz;
    Gather_Nonzero(d, c.n, nz);
    EXPECT_EQ(nz.Number, std::vector<std::int32_t>(c.at.begin(), c.at.end())) << c.n;
    for (std::size_t a = 0; a < nz.Value.size(); ++a) EXPECT_EQ(nz.Value[a], 0.5f * static_cast<float>(c.at[a]));
  }
  std::vector<float> d(40, 0.0f);
  d[5] = std::nanf("");
  Point_Derivs_Type nz;
  Gather_Nonzero(d, 39, nz);
  EXPECT_EQ(nz.Number, std::vector<std::int32_t>{5});
}

TEST(NormalEquationsAccumulation, SharesAreSummedIntoTheUpperTriangle) {
  std::vector<Normal_Equations_Type> parts(3);
  for (std::size_t t = 0; t < parts.size(); ++t) {
    Size_Normal_Equations(parts[t], 3);
    for (int l = 0; l < 3; ++l) {
      parts[t].Vx[l] = static_cast<float>(t + 1);
      for (int k = 0; k <= l; ++k) parts[t].Rjac[k + 3 * l] = static_cast<float>((t + 1) * (k + 1) * (l + 1));
    }
  }
  std::vector<float> rjac(16, 0.0f), vx(4, 0.0f);  // leading dimension 4
  rjac[1] = 5.0f;                                   // (2, 1): below the diagonal
  Sum_Normal_Equations(parts, 3, rjac.data(), 4, vx.data());
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(vx[l], 6.0f);
    for (int k = 0; k <= l; ++k) EXPECT_EQ(rjac[k + 4 * l], 6.0f * (k + 1) * (l + 1));
  }
  EXPECT_EQ(rjac[1], 5.0f);
  EXPECT_EQ(vx[3], 0.0f);
}

// A block of the Jacobian gives, in double precision, the normal equations of its rows written
// out densely: columns touched in any order and more than once, every tile edge of the
// vector update (1 to 10 columns), blocks of one row, of rows not a multiple of four, and full;
// the vector bit for bit, its sums taken row after row.
TEST(NormalEquationsAccumulation, BlockTermsEqualTheDenseFormula) {
  struct Case {
    int n, rows;
    std::vector<int> columns;  // in the order the rows first touch them
  };
  const Case cases[] = {{5, 1, {3}},
                        {9, 5, {9, 2, 5, 1}},
                        {12, 64, {4, 12, 1, 7, 2, 9, 3}},
                        {40, 63, {40, 1, 17, 2, 33, 5, 6, 30, 8, 11}},
                        {3, 6, {1, 2, 3}}};
  for (const Case& c : cases) {
    Jacobian_Block_Type block;
    block.Size(c.n);
    std::vector<double> dm(static_cast<std::size_t>(c.n * c.n), 0.0), dv(static_cast<std::size_t>(c.n), 0.0);
    Point_Derivs_Type nz;
    for (int r = 0; r < c.rows; ++r) {
      std::vector<float> deriv(static_cast<std::size_t>(c.n) + 1, 0.0f);
      for (std::size_t a = 0; a < c.columns.size(); ++a)
        if ((r + static_cast<int>(a)) % 3 != 0 || a == 0)
          deriv[static_cast<std::size_t>(c.columns[a])] =
              std::sin(0.7f * static_cast<float>(r + 1) + static_cast<float>(a));
      // A block kernel's part of the row, which the point's own derivatives add to.
      if (r % 2 == 0) block.Column(c.columns[0])[r] = 0.25f;
      const float w = 1.0f / (1.0f + static_cast<float>(r % 5)), res = 0.5f - static_cast<float>(r % 7);
      Add_Block_Row(block, deriv, w, res, nz);
      std::vector<double> row(static_cast<std::size_t>(c.n) + 1, 0.0);
      for (int k = 1; k <= c.n; ++k) row[static_cast<std::size_t>(k)] = deriv[static_cast<std::size_t>(k)];
      if (r % 2 == 0)
        row[static_cast<std::size_t>(c.columns[0])] =
            static_cast<double>(deriv[static_cast<std::size_t>(c.columns[0])] + 0.25f);
      for (int k = 1; k <= c.n; ++k) {
        dv[static_cast<std::size_t>(k - 1)] += static_cast<double>(w) * row[static_cast<std::size_t>(k)] * res;
        for (int l = k; l <= c.n; ++l)
          dm[static_cast<std::size_t>((k - 1) + c.n * (l - 1))] +=
              static_cast<double>(w) * row[static_cast<std::size_t>(k)] * row[static_cast<std::size_t>(l)];
      }
    }
    EXPECT_EQ(block.Rows, c.rows);
    Normal_Equations_Type e;  // sized by its first block
    Add_Block_Terms(block, e);
    ASSERT_EQ(e.N, c.n);
    for (int k = 0; k < c.n; ++k) {
      // The vector is each column's sum over the rows in their order: the same bits.
      EXPECT_EQ(e.Vx[k], dv[k]) << c.rows << " rows, parameter " << k + 1;
      for (int l = 0; l < c.n; ++l) {
        const double want = k <= l ? dm[k + c.n * l] : 0.0;
        EXPECT_NEAR(e.Rjac[k + c.n * l], want, 1e-12 * (1.0 + std::fabs(want))) << c.rows << " rows, " << k << "," << l;
      }
    }
    // The block is empty again, every column zero.
    EXPECT_EQ(block.Rows, 0);
    EXPECT_TRUE(block.Used.empty());
    EXPECT_TRUE(std::all_of(block.J.begin(), block.J.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(block.Marked.begin(), block.Marked.end(), [](std::uint8_t v) { return v == 0; }));
  }
}

// The vector update and the generic one give the same sums but for the roundings of the
// fused multiply-add; each gives the same bits every time.
TEST(NormalEquationsAccumulation, VectorAndGenericBlockUpdatesAgree) {
  if (!block_normal::Rank_K_Avx2_Built() || !__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    GTEST_SKIP() << "no AVX2 with FMA here";
  const int u = 11, rows = 64, n = 20;
  std::vector<double> x(static_cast<std::size_t>(u * Block_Points)), y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    y[i] = std::cos(0.37 * static_cast<double>(i));
    x[i] = y[i] * (1.0 + 0.01 * static_cast<double>(i % 13));
  }
  const std::vector<std::int32_t> number = {1, 2, 4, 5, 8, 9, 11, 12, 15, 19, 20};
  std::vector<double> generic(static_cast<std::size_t>(n * n), 0.0), vector = generic, again = generic;
  block_normal::Rank_K_Generic(x.data(), y.data(), rows, u, Block_Points, number.data(), generic.data(), n);
  block_normal::Rank_K_Avx2(x.data(), y.data(), rows, u, Block_Points, number.data(), vector.data(), n);
  block_normal::Rank_K_Avx2(x.data(), y.data(), rows, u, Block_Points, number.data(), again.data(), n);
  EXPECT_EQ(vector, again);
  for (std::size_t i = 0; i < generic.size(); ++i)
    EXPECT_NEAR(vector[i], generic[i], 1e-13 * (1.0 + std::fabs(generic[i]))) << i;
  EXPECT_NE(generic[0], 0.0);
  EXPECT_EQ(generic[1], 0.0);  // (2, 1): below the diagonal
}

// A row formed from the entries a point touched, listed as it touched them (twice, out of
// range), is the row formed from the whole vector, and leaves the vector zero.
TEST(NormalEquationsAccumulation, ListedEntriesMakeTheRowOfTheWholeVector) {
  const int n = 21;
  Jacobian_Block_Type whole, listed;
  whole.Size(n);
  listed.Size(n);
  Point_Derivs_Type nz;
  std::vector<float> deriv(static_cast<std::size_t>(n) + 1, 0.0f);
  for (int r = 0; r < 40; ++r) {
    std::vector<std::int32_t> numbers;
    for (int k : {3 + r % 4, 17, 3 + r % 4, 21, 0, n + 1}) {
      if (k >= 1 && k <= n) deriv[static_cast<std::size_t>(k)] += 0.3f * std::cos(static_cast<float>(r * k));
      numbers.push_back(k);
    }
    if (r % 5 == 0) deriv[17] = 0.0f;  // a listed entry that stays 0 adds no column
    const float w = 1.0f + static_cast<float>(r), res = 0.25f * static_cast<float>(r % 3);
    Add_Block_Row(whole, deriv, w, res, nz);
    Add_Block_Row_Entries(listed, deriv, numbers, w, res);
    ASSERT_TRUE(std::all_of(deriv.begin(), deriv.end(), [](float v) { return v == 0.0f; })) << "row " << r;
  }
  EXPECT_EQ(listed.Rows, whole.Rows);
  EXPECT_EQ(listed.J, whole.J);
  EXPECT_EQ(listed.Weight, whole.Weight);
  EXPECT_EQ(listed.Residual, whole.Residual);
  std::sort(whole.Used.begin(), whole.Used.end());
  std::sort(listed.Used.begin(), listed.Used.end());
  EXPECT_EQ(listed.Used, whole.Used);
  EXPECT_EQ(listed.Marked, whole.Marked);
}

// A block of fewer rows than the last one takes nothing of what that one left past its rows
// (weights that are not finite, here).
TEST(NormalEquationsAccumulation, AShorterBlockTakesNothingOfTheLongerOneBefore) {
  Jacobian_Block_Type block;
  block.Size(3);
  Point_Derivs_Type nz;
  const std::vector<float> deriv = {0.0f, 1.0f, 0.5f, 2.0f};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int r = 0; r < Block_Points; ++r) Add_Block_Row(block, deriv, nan, nan, nz);
  Normal_Equations_Type first;
  Add_Block_Terms(block, first);
  for (int r = 0; r < 5; ++r) Add_Block_Row(block, deriv, 2.0f, 1.0f, nz);
  Normal_Equations_Type e;
  Add_Block_Terms(block, e);
  ASSERT_EQ(e.N, 3);
  EXPECT_EQ(e.Vx[0], 10.0);  // 5 rows of 2 x 1 x 1
  EXPECT_EQ(e.Vx[2], 20.0);
  EXPECT_EQ(e.Rjac[0], 10.0);
  EXPECT_EQ(e.Rjac[2 + 3 * 2], 40.0);
  EXPECT_EQ(e.Rjac[0 + 3 * 1], 5.0);
}

TEST(NormalEquationsAccumulation, AFullBlockTakesNoMoreRows) {
  Jacobian_Block_Type block;
  block.Size(2);
  Point_Derivs_Type nz;
  const std::vector<float> deriv = {0.0f, 1.0f, 2.0f};
  for (int r = 0; r < Block_Points; ++r) Add_Block_Row(block, deriv, 1.0f, 1.0f, nz);
  EXPECT_THROW(Add_Block_Row(block, deriv, 1.0f, 1.0f, nz), std::length_error);
  EXPECT_EQ(block.Rows, Block_Points);
}

// Shares that had no work are left out; a matrix large enough to be summed on several
// threads comes out the same bit for bit as on one.
TEST(NormalEquationsAccumulation, LargeSharesSumTheSameOnAnyNumberOfThreads) {
  const int n = 300;
  std::vector<Normal_Equations_Type> parts(15);
  for (std::size_t t = 0; t < parts.size(); ++t) {
    if (t == 3) continue;  // no work: never sized
    Size_Normal_Equations(parts[t], n);
    for (std::size_t i = 0; i < parts[t].Rjac.size(); ++i)
      parts[t].Rjac[i] = std::sin(static_cast<double>(i + 7 * t)) * 1e3;
    for (std::size_t i = 0; i < parts[t].Vx.size(); ++i) parts[t].Vx[i] = 1.0 / static_cast<double>(i + t + 1);
  }
  std::vector<float> one(static_cast<std::size_t>(n * n), 1.0f), many = one, vx1(n, 0.5f), vxm = vx1;
  Sum_Normal_Equations(parts, n, one.data(), n, vx1.data(), 1);
  Sum_Normal_Equations(parts, n, many.data(), n, vxm.data(), 8);
  EXPECT_EQ(one, many);
  EXPECT_EQ(vx1, vxm);
  double want = 1.0;
  for (std::size_t t = 0; t < parts.size(); ++t)
    if (t != 3) want += parts[t].Rjac[static_cast<std::size_t>(5 + n * 9)];
  EXPECT_EQ(one[static_cast<std::size_t>(5 + n * 9)], static_cast<float>(want));
  EXPECT_EQ(one[static_cast<std::size_t>(9 + n * 5)], 1.0f);  // lower triangle untouched
}

// One step of the cycle's numerics equals a Gauss-Newton step written out plainly: the
// model y = a exp(-b x) + c x from a perturbed start, all in double precision in the test.
TEST(NormalEquationsAccumulation, OneStepIsAGaussNewtonStep) {
  Run_Type& run = test::Test_Run();
  const double a0 = 10.0, b0 = 0.3, c0 = 0.5;  // true values
  const double a = 8.5, b = 0.36, c = 0.45;    // start
  const int npts = 60, n = 3;
  std::vector<double> jac(npts * n), res(npts), wt(npts);
  // The store's single-precision arrays, as the cycle solves them.
  struct {
    std::int64_t Ld = n;
    std::vector<float> Rjac = std::vector<float>(n * n, 0.0f), Vx = std::vector<float>(n, 0.0f);
  } e;
  Point_Derivs_Type nz;
  for (int i = 0; i < npts; ++i) {
    const double x = 0.2 * i;
    const double y = a0 * std::exp(-b0 * x) + c0 * x + 0.01 * std::sin(7.0 * i);
    const double f = a * std::exp(-b * x) + c * x;
    const double d[3] = {std::exp(-b * x), -a * x * std::exp(-b * x), x};
    wt[i] = 1.0 / (1.0 + 0.1 * i);
    res[i] = y - f;
    const std::vector<float> deriv = {0.0f, static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
    for (int k = 0; k < n; ++k) jac[i * n + k] = deriv[k + 1];
    Gather_Nonzero(deriv, n, nz);
    Add_Point_Terms(nz, static_cast<float>(wt[i]), static_cast<float>(res[i]), e.Vx.data(), e.Rjac.data(), e.Ld);
  }
  // Dense formula: (J^T W J) delta = J^T W r, by Cramer's rule.
  double m[3][3] = {}, v[3] = {};
  for (int i = 0; i < npts; ++i)
    for (int k = 0; k < n; ++k) {
      v[k] += jac[i * n + k] * wt[i] * res[i];
      for (int l = 0; l < n; ++l) m[k][l] += jac[i * n + k] * wt[i] * jac[i * n + l];
    }
  const auto det3 = [](const double q[3][3]) {
    return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
  };
  const double dm = det3(m);
  double step[3];
  for (int k = 0; k < n; ++k) {
    double q[3][3];
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) q[r][s] = s == k ? v[r] : m[r][s];
    step[k] = det3(q) / dm;
  }
  Symmetrise_Normal_Matrix(e.Rjac.data(), e.Ld, n);
  float cond = 0.0f;
  SOLVE_NORMAL_EQUATIONS(run.Main, e.Rjac.data(), e.Ld, e.Vx.data(), n, cond);
  ASSERT_FALSE(run.Main.LSQ_Error);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(e.Vx[k], step[k], 2.0e-4 * std::fabs(step[k]) + 1e-6) << k;
  // The step moves every parameter toward its true value.
  EXPECT_LT(std::fabs(a + e.Vx[0] - a0), std::fabs(a - a0));
  EXPECT_LT(std::fabs(b + e.Vx[1] - b0), std::fabs(b - b0));
  EXPECT_LT(std::fabs(c + e.Vx[2] - c0), std::fabs(c - c0));
}

}  // namespace
}  // namespace ks
