// The restraints in the normal equations: a distance restraint against the dense
// least-squares problem formed here with the restraint as an extra row, angle derivatives
// (in degrees) against differences of an angle computed here, an atom restrained to its own
// image, collinear angles, restraints that are skipped, moments, linear restraints, and the
// rotation table of the symmetry codes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/main/lsq_cycle.hpp"
#include "refinement/main/restraints.hpp"

namespace ks {
namespace {

// This also sizes the allocated equations, so no test may number a parameter above 8. The angle
// test uses all eight, and the linear test lowers NPAR_REFINED to 6 to get numbers beyond the
// refined ones.
constexpr int NPar = 8;

// Fixture of one phase with three atoms on the shared run record. A test places atoms and
// restraints, clears the equations, calls the restraint routine and compares VX (right-hand side),
// RJAC (upper triangle of the matrix) and the figures in run.Cycle with values worked out in the
// test itself.
class Restraints : public testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  void SetUp() override {
    // The limits come first because ALLOCATE_WORK_ARRAYS takes them.
    run.Limits.MaxPARAM = NPar;
    run.Limits.MaxPOINT = 10;
    run.Limits.MaxREFLX = 10;
    run.Limits.MaxOVERL = 4;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.NPAR_REFINED = NPar;
    run.Model.CODES_SPLIT = true;
    run.Model.RUN_ITEMS = {};
    run.Model.Phase_Data_Set(1).Items = {};
    run.Model.NATM(1) = 3;
    // Each slot holds value, multiplier and parameter number. Number 0 means the slot is not
    // refined, so an atom adds no terms until a test gives it codes.
    for (int a = 1; a <= 3; ++a) {
      run.Model.Atom_Data_Set(a) = {};
      for (int s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = {0.0f, 0.0f, 0};
    }
    run.Model.Atom_Data_Set(1).Label = "O1";
    run.Model.Atom_Data_Set(2).Label = "Si";
    run.Model.Atom_Data_Set(3).Label = "O2";
    // A triclinic cell has no angle of 90 degrees, so an error in an off-diagonal term of the
    // metric changes every general distance. Tests that want round numbers replace it.
    Cell(5.1f, 6.3f, 7.2f, 84.0f, 97.0f, 103.0f);
    // Element 0 is cleared too: the linear test has a term on parameter 0 and expects it to add
    // nothing.
    for (int k = 0; k <= NPar; ++k) run.Lsq.VALX(k) = 0.0f;
  }
  // The record is shared between tests, so the arrays are released and the counts, flags and phase
  // items that SetUp filled go back to their empty state.
  void TearDown() override {
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.NPAR_REFINED = 0;
    run.Model.CODES_SPLIT = false;
    run.Model.RUN_ITEMS = {};
    run.Model.Phase_Data_Set(1).Items = {};
  }
  void Cell(float a, float b, float c, float al, float be, float ga) {
    orvl::Set_Cell_Metrics({a, b, c}, {al, be, ga}, run.Model.Phase_Data_Set(1).Cell, "A");
  }
  /// Atom `a` at x with the codes (number, multiplier) of its three coordinates.
  void Atom(int a, std::array<float, 3> x, std::array<std::pair<int, float>, 3> codes = {}) {
    // The codes come as (number, multiplier) but the slot stores (value, multiplier, number),
    // hence second before first. Without codes the three coordinates stay fixed.
    for (int c = 0; c < 3; ++c)
      run.Model.ATOM_PARAMS(a, ks::Atom_Slot::X + c) = {x[static_cast<std::size_t>(c)], codes[static_cast<std::size_t>(c)].second,
                                              codes[static_cast<std::size_t>(c)].first};
  }
  // The restraint routines add to what the equations already hold, so they must start from zero.
  // Both triangles are cleared, which gives meaning to the later check that nothing was written
  // below the diagonal.
  void Clear_Equations() {
    for (int k = 1; k <= NPar; ++k) {
      run.Lsq.VX(k) = 0.0f;
      for (int l = 1; l <= NPar; ++l) run.Lsq.RJAC(k, l) = 0.0f;
    }
  }
  /// Metric tensor of the cell in double precision.
  std::array<std::array<double, 3>, 3> Metric() {
    // Element (i, j) is the dot product of axes i and j. It is rebuilt from the lengths and angles
    // alone, so the expected distances do not depend on the metric that the tested code uses.
    const auto& c = run.Model.Phase_Data_Set(1).Cell;
    const double a = c.Cell_Len[0], b = c.Cell_Len[1], cc = c.Cell_Len[2];
    const double ca = std::cos(c.Cell_Ang[0] * M_PI / 180), cb = std::cos(c.Cell_Ang[1] * M_PI / 180),
                 cg = std::cos(c.Cell_Ang[2] * M_PI / 180);
    return {{{a * a, a * b * cg, a * cc * cb}, {a * b * cg, b * b, b * cc * ca}, {a * cc * cb, b * cc * ca, cc * cc}}};
  }
  // Length of a vector given in fractional coordinates: the square root of e * g * e.
  double Norm(const std::array<double, 3>& e) {
    const auto g = Metric();
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += e[i] * g[i][j] * e[j];
    return std::sqrt(s);
  }
};

/// The parameters of the test's atoms: each moves the coordinates by its multipliers.
struct Parameter_Map {
  // (atom, coordinate 0-2, multiplier) for each parameter 1..NPar.
  std::vector<std::vector<std::array<double, 3>>> uses = std::vector<std::vector<std::array<double, 3>>>(NPar + 1);
};

// A restraint acts like one more observation: with weight w, residual res and derivative row r it
// adds w * res * r to the right-hand side and w * r * r' to the matrix. The test fills the
// equations from made-up data first, so it also shows that the restraint is added and does not
// overwrite.
TEST_F(Restraints, DistanceRestraintIsARowOfTheDenseLeastSquares) {
  // Atom 1 refined in x, y, z (1, 2, 3); atom 2 in x (4, multiplier -1), y (5) and z sharing
  // parameter 1 with atom 1's x (multiplier 0.5). The second end is the image of code -8:
  // -(-z, x, -y) + (0, 1, 0).
  Atom(1, {0.12f, 0.31f, 0.27f}, {{{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}});
  // Parameter 1 now moves both ends, so its derivative must gather a part from each. The image of
  // atom 2 starts at (0.18, 0.95, -0.42).
  Atom(2, {0.05f, -0.42f, 0.18f}, {{{4, -1.0f}, {5, 1.0f}, {1, 0.5f}}});
  auto& r = run.Model.Phase_Data_Set(1).Soft_Distance[0];
  r = {};
  r.Atom = {1, 2};
  // The negative code inverts the rotated atom, and the translation is added after the inversion,
  // so it keeps its sign.
  r.ITnum = -8;
  r.Translation = {0.0f, 1.0f, 0.0f};
  r.Distance = 2.2f;
  r.Sigma = 0.02f;
  run.Model.Phase_Data_Set(1).Items.Dis = 1;
  const float chi2 = 1.7f;

  // Observations: a dense design matrix A (6 rows) with right-hand sides b.
  const int rows = 6;
  std::vector<std::array<double, NPar>> A(rows);
  std::vector<double> b(rows);
  for (int i = 0; i < rows; ++i) {
    // Any fixed numbers without a pattern would do. Six rows cannot determine eight parameters,
    // but that does no harm here: the equations are compared term by term and never solved.
    for (int k = 0; k < NPar; ++k) A[i][k] = std::sin(1.0 + 3.0 * i + 7.0 * k) * (k == i ? 3.0 : 1.0);
    b[i] = std::cos(2.0 * i + 1.0);
  }
  Clear_Equations();
  for (int k = 1; k <= NPar; ++k) {
    for (int i = 0; i < rows; ++i) run.Lsq.VX(k) += static_cast<float>(A[i][k - 1] * b[i]);
    // Only l >= k is filled, as the data part of the equations is expected to be; the lower
    // triangle stays zero.
    for (int l = k; l <= NPar; ++l)
      for (int i = 0; i < rows; ++i) run.Lsq.RJAC(k, l) += static_cast<float>(A[i][k - 1] * A[i][l - 1]);
  }

  // The restraint row: the distance as a function of the parameters, by central differences.
  const auto distance = [&](const std::array<double, NPar>& p) {
    // The same parameter assignments as in the two Atom calls, written out by hand: p[0] appears
    // in x1 and, halved, in x2[2], and p[3] enters with a minus sign.
    const double x1[3] = {0.12 + p[0], 0.31 + p[1], 0.27 + p[2]};
    const double x2[3] = {0.05 - p[3], -0.42 + p[4], 0.18 + 0.5 * p[0]};
    const std::array<double, 3> image = {x2[2], -x2[0] + 1.0, x2[1]};  // -(-z, x, -y) + (0, 1, 0)
    return Norm({x1[0] - image[0], x1[1] - image[1], x1[2] - image[2]});
  };
  std::array<double, NPar> zero{}, row{};
  for (int k = 0; k < NPar; ++k) {
    auto up = zero, down = zero;
    // Double precision makes so small a step usable; in single precision the change in distance
    // would be close to rounding.
    up[k] += 1e-6;
    down[k] -= 1e-6;
    row[k] = (distance(up) - distance(down)) / 2e-6;
  }
  const double d = distance(zero);
  // The variance is scaled by chi2: 1.7 / 0.0004 = 4250.
  const double w = chi2 / (0.02 * 0.02);
  // Target minus calculated, so a distance that is too short asks for a positive change along its
  // derivative.
  const double res = 2.2 - d;

  PHASE_RESTRAINTS(run, chi2);
  EXPECT_NEAR(run.Cycle.DISTANCE_CALC(1, 1), d, 2e-6 * d);
  EXPECT_EQ(run.Cycle.DISTANCE_FIGURES(1).Count, 1);
  EXPECT_NEAR(run.Cycle.DISTANCE_FIGURES(1).Weighted, w * res * res, 1e-4 * w * res * res);
  // With a single restraint the root mean square is just the size of its residual.
  EXPECT_NEAR(run.Cycle.DISTANCE_FIGURES(1).Rms, std::fabs(res), 1e-5);
  for (int k = 1; k <= NPar; ++k) {
    // Expected value: the restraint's share first, then the data's share that was put in before
    // the call.
    double v = w * res * row[k - 1];
    for (int i = 0; i < rows; ++i) v += A[i][k - 1] * b[i];
    // The tolerance grows with the weight because the sums under test are in single precision, and
    // the restraint terms dominate them.
    EXPECT_NEAR(run.Lsq.VX(k), v, 1e-4 * std::fabs(w * res) + 1e-5) << k;
    for (int l = k; l <= NPar; ++l) {
      double m = w * row[k - 1] * row[l - 1];
      for (int i = 0; i < rows; ++i) m += A[i][k - 1] * A[i][l - 1];
      EXPECT_NEAR(run.Lsq.RJAC(k, l), m, 1e-4 * w + 1e-5) << k << "," << l;
    }
  }
  // Nothing below the diagonal: the solution mirrors the upper triangle.
  EXPECT_EQ(run.Lsq.RJAC(2, 1), 0.0f);
}

TEST_F(Restraints, AtomRestrainedToItsOwnImageTakesTheWholeStep) {
  // An atom and its inverted image in a cubic cell of 5 A: d = 10 x; the Gauss-Newton step of
  // the restraint alone brings d to the target in one step.
  Cell(5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  // Both ends move with x: d = 2 * 0.1 * 5 = 1.0 and its derivative is 10. The residual is 0.2, so
  // the step is 0.2 / 10 = 0.02, and x = 0.12 gives d = 1.2. If only one end were counted, the
  // derivative would be 5 and the step twice too long.
  Atom(1, {0.1f, 0.0f, 0.0f}, {{{1, 1.0f}, {0, 0.0f}, {0, 0.0f}}});
  auto& r = run.Model.Phase_Data_Set(1).Soft_Distance[0];
  r = {};
  r.Atom = {1, 1};
  r.ITnum = -1;
  r.Distance = 1.2f;
  r.Sigma = 0.01f;
  run.Model.Phase_Data_Set(1).Items.Dis = 1;
  Clear_Equations();
  PHASE_RESTRAINTS(run, 1.0f);
  EXPECT_NEAR(run.Cycle.DISTANCE_CALC(1, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(run.Lsq.VX(1) / run.Lsq.RJAC(1, 1), 0.02f, 1e-6f);
  // With code 1 (no inversion) the atom and its image coincide: no direction, no terms.
  r.ITnum = 1;
  Clear_Equations();
  // At distance zero the derivative would divide by zero, so the terms must be left out.
  PHASE_RESTRAINTS(run, 1.0f);
  EXPECT_EQ(run.Cycle.DISTANCE_CALC(1, 1), 0.0f);
  EXPECT_EQ(run.Lsq.VX(1), 0.0f);
  // The restraint still counts in the figures although it adds nothing to the equations.
  EXPECT_EQ(run.Cycle.DISTANCE_FIGURES(1).Count, 1);
}

// The angle is at the second atom, between the directions to the first and the third. Target,
// sigma and derivatives are all in degrees, so the factor 180 / pi must be in the derivatives as
// well.
TEST_F(Restraints, AngleRestraintInDegreesWithItsDerivatives) {
  Atom(1, {0.30f, 0.10f, 0.05f}, {{{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}});
  // The multipliers -1 here and 2 on atom 3 check that derivatives are scaled and signed by the
  // codes; z of this atom has number 0 and must add nothing.
  Atom(2, {0.10f, 0.12f, 0.02f}, {{{4, 1.0f}, {5, -1.0f}, {0, 0.0f}}});
  Atom(3, {0.15f, 0.30f, 0.20f}, {{{6, 1.0f}, {7, 1.0f}, {8, 2.0f}}});
  auto& r = run.Model.Phase_Data_Set(1).Soft_Angle[0];
  r = {};
  r.Atom = {1, 2, 3};
  r.ITnum = {1, 2};  // the third atom taken at -x, -y, z + (0, 0, 1)
  r.Translation = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  r.Angle = 150.0f;
  r.Sigma = 2.0f;
  run.Model.Phase_Data_Set(1).Items.Ang = 1;
  const auto angle = [&](const std::array<double, NPar>& p) {
    // Code 1 without translation leaves the first atom where it is, and the vertex x2 has no
    // symmetry code of its own.
    const std::array<double, 3> x1 = {0.30 + p[0], 0.10 + p[1], 0.05 + p[2]};
    const std::array<double, 3> x2 = {0.10 + p[3], 0.12 - p[4], 0.02};
    const std::array<double, 3> x3 = {-(0.15 + p[5]), -(0.30 + p[6]), 0.20 + 2.0 * p[7] + 1.0};
    const std::array<double, 3> e1 = {x1[0] - x2[0], x1[1] - x2[1], x1[2] - x2[2]};
    const std::array<double, 3> e3 = {x3[0] - x2[0], x3[1] - x2[1], x3[2] - x2[2]};
    const auto g = Metric();
    double dot = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) dot += e1[i] * g[i][j] * e3[j];
    return std::acos(dot / (Norm(e1) * Norm(e3))) * 180.0 / M_PI;
  };
  const std::array<double, NPar> zero{};
  const double theta = angle(zero);
  Clear_Equations();
  const float chi2 = 2.5f;
  PHASE_RESTRAINTS(run, chi2);
  EXPECT_NEAR(run.Cycle.ANGLE_CALC(1, 1), theta, 1e-3);
  // The weight is 2.5 / 2^2 = 0.625 per square degree.
  const double w = chi2 / 4.0, res = 150.0 - theta;
  EXPECT_NEAR(run.Cycle.ANGLE_FIGURES(1).Weighted, w * res * res, 1e-3 * w * res * res);
  for (int k = 1; k <= NPar; ++k) {
    auto up = zero, down = zero;
    up[k - 1] += 1e-6;
    down[k - 1] -= 1e-6;
    const double dk = (angle(up) - angle(down)) / 2e-6;  // degrees per fraction
    // The added 1e-3 keeps the tolerance above zero for a parameter whose derivative is nearly
    // zero.
    EXPECT_NEAR(run.Lsq.VX(k), w * res * dk, 2e-3 * std::fabs(w * res * dk) + 1e-3) << k;
    EXPECT_NEAR(run.Lsq.RJAC(k, k), w * dk * dk, 2e-3 * w * dk * dk + 1e-3) << k;
  }
}

// At 180 degrees the sine is zero and the derivative of the arc cosine has no finite value. The
// atoms are given refined coordinates, so the missing terms come from the collinear geometry and
// not from missing codes.
TEST_F(Restraints, CollinearAngleIsCountedButAddsNoTerms) {
  Cell(5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  Atom(1, {0.0f, 0.0f, 0.0f}, {{{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}});
  Atom(2, {0.2f, 0.0f, 0.0f}, {{{4, 1.0f}, {0, 0.0f}, {0, 0.0f}}});
  Atom(3, {0.4f, 0.0f, 0.0f}, {{{5, 1.0f}, {6, 1.0f}, {0, 0.0f}}});
  auto& r = run.Model.Phase_Data_Set(1).Soft_Angle[0];
  r = {};
  r.Atom = {1, 2, 3};
  r.ITnum = {1, 1};
  r.Angle = 120.0f;
  r.Sigma = 1.0f;
  run.Model.Phase_Data_Set(1).Items.Ang = 1;
  Clear_Equations();
  PHASE_RESTRAINTS(run, 1.0f);
  EXPECT_EQ(run.Cycle.ANGLE_CALC(1, 1), 180.0f);
  EXPECT_EQ(run.Cycle.ANGLE_FIGURES(1).Count, 1);
  // The residual is 120 - 180 = -60 degrees.
  EXPECT_NEAR(run.Cycle.ANGLE_FIGURES(1).Rms, 60.0f, 1e-4f);
  for (int k = 1; k <= NPar; ++k) {
    EXPECT_EQ(run.Lsq.VX(k), 0.0f) << k;
    EXPECT_EQ(run.Lsq.RJAC(k, k), 0.0f) << k;
  }
}

// SetUp does not clear run.Cycle, so the zeros expected here must not depend on figures that an
// earlier test left there.
TEST_F(Restraints, SkippedRestraintsLeaveZeroFigures) {
  auto& d = run.Model.Phase_Data_Set(1);
  d.Soft_Distance[0] = {};
  d.Soft_Distance[0].Atom = {1, 0};  // a label that was not found
  d.Soft_Distance[0].ITnum = 1;
  d.Soft_Distance[0].Sigma = 0.1f;
  d.Soft_Angle[0] = {};
  d.Soft_Angle[0].Atom = {0, 2, 3};
  d.Soft_Angle[0].ITnum = {1, 1};
  d.Soft_Angle[0].Sigma = 1.0f;
  d.Items.Dis = 1;
  d.Items.Ang = 1;
  Clear_Equations();
  // The warnings go to standard output, so it is captured around the call.
  testing::internal::CaptureStdout();
  PHASE_RESTRAINTS(run, 1.0f);
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_NE(screen.find(" => Warning distance constraint:   1 not applied!"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Warning angle constraint:   1 not applied!"), std::string::npos) << screen;
  for (const auto* f : {&run.Cycle.DISTANCE_FIGURES(1), &run.Cycle.ANGLE_FIGURES(1)}) {
    EXPECT_EQ(f->Count, 0);
    EXPECT_EQ(f->Weighted, 0.0f);
    EXPECT_EQ(f->Rms, 0.0f);
  }
}

// One moment restraint applies to each magnetic atom that bears its label. Three atoms are called
// Fe, but the third is not magnetic, so the count is 2.
TEST_F(Restraints, MomentRestraintsOfEveryAtomWithTheLabel) {
  auto& d = run.Model.Phase_Data_Set(1);
  d.Items.Jbt = Kind_Of(1);
  d.Items.Mom = 1;
  // Label, target moment 5 and sigma 0.5.
  d.Soft_Moment[0] = {"Fe", 5.0f, 0.5f};
  Cell(5.0f, 5.0f, 7.0f, 90.0f, 90.0f, 120.0f);
  for (int a : {1, 2}) {
    run.Model.Atom_Data_Set(a).Label = "Fe";
    run.Model.Atom_Data_Set(a).Items.N_t = 1;
  }
  run.Model.Atom_Data_Set(3).Label = "Fe";  // N_t 0: not a magnetic atom
  // Atom 1: moment (3, 3, 1) along the hexagonal axes, components refined as 1, 2, 3.
  run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1) = {3.0f, 1.0f, 1};
  run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 1) = {3.0f, 1.0f, 2};
  run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 2) = {1.0f, 1.0f, 3};
  // This atom has a moment of 4 and so a residual of 1. Its components have number 0: it enters
  // the figures but not the equations.
  run.Model.ATOM_PARAMS(2, Atom_Slot::Moment_1) = {4.0f, 0.0f, 0};
  Clear_Equations();
  PHASE_RESTRAINTS(run, 2.0f);
  // |M|^2 = 9 + 9 + 1 + 2 * 9 * cos 120 = 10.
  const float m = std::sqrt(10.0f);
  // 2 / 0.25 = 8.
  const float w = 2.0f / 0.25f;
  EXPECT_EQ(run.Cycle.MOMENT_FIGURES(1).Count, 2);
  // The figure is the mean over the two atoms: 8 * (1.838^2 + 1) / 2, about 17.5. The equations
  // below take the full weight for each atom, without the division by 2.
  EXPECT_NEAR(run.Cycle.MOMENT_FIGURES(1).Weighted, w * ((5 - m) * (5 - m) + 1.0f) / 2.0f, 1e-3f);
  // d|M|/dM = (g M) / |M|: (3 - 1.5, 3 - 1.5, 1) / |M|.
  EXPECT_NEAR(run.Lsq.VX(1), w * (5 - m) * 1.5f / m, 1e-4f);
  EXPECT_NEAR(run.Lsq.VX(3), w * (5 - m) * 1.0f / m, 1e-4f);
  // The cross term of two components: 8 * 1.5 * 1.5 / 10 = 1.8.
  EXPECT_NEAR(run.Lsq.RJAC(1, 2), w * 1.5f * 1.5f / 10.0f, 1e-4f);
}

TEST_F(Restraints, LinearRestraints) {
  // Parameter 7 now lies beyond the refined ones, while its value can still be read.
  run.Model.NPAR_REFINED = 6;
  // These values fix the results below: the tie compares VALX(2) = 1.0 with VALX(5) = 2.5.
  for (int k = 1; k <= NPar; ++k) run.Lsq.VALX(k) = 0.5f * static_cast<float>(k);  // 0.5, 1.0, ..., 4.0
  auto& lr = run.Model.RUN_ITEMS.Linear_Restraints;
  run.Model.RUN_ITEMS.NLI = 4;
  // 1: parameter 2 tied to the current value of parameter 5 (target 1000005).
  lr[0] = {"tie", 1, 1000005.0f, 0.1f, {1.0f}, {2}};
  // 2: a term on parameter 0 and one beyond the refined ones (7) add to the value only.
  lr[1] = {"outside", 3, 1.0f, 0.5f, {1.0f, 2.0f, 1.0f}, {1, 0, 7}};
  // 3: two terms on parameter 3: (1 + 2) * VALX(3) against 6.
  lr[2] = {"twice", 2, 6.0f, 1.0f, {1.0f, 2.0f}, {3, 3}};
  // 4: no terms: its target counts in the sum.
  lr[3] = {"empty", 0, 0.3f, 0.1f, {}, {}};
  Clear_Equations();
  const float chi2 = 2.0f;
  LINEAR_RESTRAINTS(run, chi2);
  EXPECT_FLOAT_EQ(run.Cycle.LINEAR_CALC(1), 1.0f);
  // 1 * 0.5 + 2 * 0 + 1 * 3.5: the value of parameter 7 counts although it gets no derivative.
  EXPECT_FLOAT_EQ(run.Cycle.LINEAR_CALC(2), 0.5f + 3.5f);
  EXPECT_FLOAT_EQ(run.Cycle.LINEAR_CALC(3), 4.5f);
  EXPECT_FLOAT_EQ(run.Cycle.LINEAR_CALC(4), 0.0f);
  // The weights are 200, 8, 2 and 200.
  const float w1 = chi2 / 0.01f, w2 = chi2 / 0.25f, w3 = chi2, w4 = chi2 / 0.01f;
  // The target is the current value of parameter 5, so the residual is 2.5 - 1.0 = 1.5. Parameter
  // 5 itself is treated as a constant in this step.
  EXPECT_NEAR(run.Lsq.VX(2), w1 * (2.5f - 1.0f), 1e-3f);
  EXPECT_NEAR(run.Lsq.RJAC(2, 2), w1, 1e-3f);
  EXPECT_NEAR(run.Lsq.VX(1), w2 * (1.0f - 4.0f), 1e-4f);
  EXPECT_NEAR(run.Lsq.RJAC(1, 1), w2, 1e-4f);
  // The coefficients of a repeated parameter add up before they are squared: the derivative is 1 +
  // 2 = 3, so the diagonal gets 9 * w3. Entering the terms one by one without their cross products
  // would give only 1 + 4 = 5.
  EXPECT_NEAR(run.Lsq.VX(3), w3 * 3.0f * (6.0f - 4.5f), 1e-4f);
  EXPECT_NEAR(run.Lsq.RJAC(3, 3), w3 * 9.0f, 1e-4f);
  EXPECT_EQ(run.Lsq.RJAC(1, 6), 0.0f);
  EXPECT_EQ(run.Lsq.VX(6), 0.0f);
  // 450 + 72 + 4.5 + 18 = 544.5; the last part comes from the restraint without terms, whose value
  // 0 misses its target by 0.3.
  const float sum = w1 * 1.5f * 1.5f + w2 * 9.0f + w3 * 1.5f * 1.5f + w4 * 0.09f;
  EXPECT_NEAR(run.Cycle.LINEAR_RESTRAINT_SUM, sum, 1e-4f * sum);
}

// The size of the code picks the rotation, a minus sign inverts the rotated point, and the
// translation is added last. Code 5 takes (0.1, 0.2, 0.3) to (0.3, 0.1, 0.2), and adding t gives
// (1.3, 0.1, -0.8). Code -1 gives t - x.
TEST(RotationTable, ImagesOfTheCodes) {
  const std::array<float, 3> x = {0.1f, 0.2f, 0.3f}, t = {1.0f, 0.0f, -1.0f};
  struct Case {
    std::int32_t code;
    std::array<float, 3> image;
  } cases[] = {{1, {1.1f, 0.2f, -0.7f}},   {-1, {0.9f, -0.2f, -1.3f}}, {5, {1.3f, 0.1f, -0.8f}},
               {-14, {1.2f, 0.1f, -0.7f}}, {26, {0.8f, -0.1f, -0.7f}}, {36, {1.1f, -0.1f, -1.3f}}};
  for (const Case& c : cases) {
    const auto y = Restraint_Image(c.code, t, x);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[i], c.image[i], 1e-6f) << c.code << " " << i;
  }
}

// A finite set of invertible matrices that is closed under multiplication is a group, so checking
// the products is enough: the identity and the inverses follow.
TEST(RotationTable, CubicAndHexagonalRotationsFormGroups) {
  using M = Rotation_Type;
  const auto product = [](const M& a, const M& b) {
    M c{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        int s = 0;
        for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
        c[i][j] = static_cast<std::int8_t>(s);
      }
    return c;
  };
  const auto det = [](const M& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  // Half-open index ranges: codes 1 to 24 are the cubic rotations and 25 to 36 the hexagonal ones,
  // each code standing one above its index. The two sets are checked apart, because a product
  // across them need not be in the table.
  for (const auto& [first, last] : {std::pair{0, 24}, std::pair{24, 36}}) {
    for (int i = first; i < last; ++i) {
      // Determinant 1 means a proper rotation, so an inversion can enter only through the sign of
      // a code.
      EXPECT_EQ(det(ROTATION_TABLE[i]), 1) << i + 1;
      // Without this check a repeated entry could go unnoticed, since a table with duplicates can
      // still be closed.
      for (int j = first; j < i; ++j) EXPECT_NE(ROTATION_TABLE[i], ROTATION_TABLE[j]) << i + 1 << " " << j + 1;
      for (int j = first; j < last; ++j) {
        const M p = product(ROTATION_TABLE[i], ROTATION_TABLE[j]);
        bool found = false;
        for (int k = first; k < last; ++k) found = found || p == ROTATION_TABLE[k];
        EXPECT_TRUE(found) << i + 1 << " * " << j + 1;
      }
    }
  }
}

}  // namespace
}  // namespace ks
