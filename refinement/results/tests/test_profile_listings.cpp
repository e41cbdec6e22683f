// Tests of the profile listings of a phase after a cycle: the cell from its metric
// coefficients (against a Jacobian and covariance formed here), the cell that the next
// cycle reads, propagation vectors that move once per cycle, the scale-factor and domain
// sections of integrated data, multi-axial orientation, and the broadening sections.
#include <cmath>
#include <string>
#include <vector>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_listings.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Sets up a store with one phase in one pattern, drives the profile results of a cycle over it,
// and lets the tests compare the updated store and the text written. A test fills parameter slots
// with Set and Cubic, gives a refined parameter its shift and variance with Refine, then calls
// Run. Afterwards it reads values from run and text from Out, Sum or Rpa. The flags in rec_
// outlive a Run, so successive Runs belong to one cycle until Cycle replaces the flags.
class Profile_Listings : public results_test::Store_Test {
 protected:
  // The base SetUp comes first so that the values set here win over whatever it puts in the store.
  // They give scale 1, a cubic cell of edge 4 and slots without parameter numbers, so a test that
  // adds nothing lists shifts and deviations of 0.
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.R_pr = 1.0f;
    run.Model.CODES_SPLIT = true;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(7);
    Set(run, Phase_Slot::Scale, 1.0f);
    Cubic(run, 4.0f);
    // Vectors belong to the phase and not to a pattern: the indices are phase, vector and
    // component, counted from 1. That is why the tests with two patterns must check that a vector
    // is not shifted twice.
    for (int v = 1; v <= N_EQ; ++v)
      for (int c = 1; c <= 3; ++c) run.Model.KVEC_PARAMS(1, v, c) = Param_Slot_Type{};
    run.Model.Phase_Data_Set(1).Space_Group.Lattice_Letter = "P";
  }
  // Returns a reference into the store, so a test can write a slot and later read back what the
  // run left in it. The phase is fixed at 1; slots and patterns count from 1.
  static Param_Slot_Type& S(Run_Type& run, int s, int pattern = 1) { return run.Model.PHASE_PARAMS(1, s, pattern); }
  // The argument order differs from the slot order: k is the parameter number and m its
  // multiplier, but the slot holds value, multiplier, number. With the defaults k = 0 and m = 0
  // the slot is fixed, which also frees a slot that an earlier case had refined.
  static void Set(Run_Type& run, int s, float v, int k = 0, float m = 0.0f, int pattern = 1) {
    S(run, s, pattern) = {v, m, k};
  }
  /// A cubic cell of edge a: its coefficients in slots 6 to 11 and its stored cell.
  static void Cubic(Run_Type& run, float a, int pattern = 1) {
    // For a = 4 the first three coefficients are 1/16 = 0.0625 and the three cross terms are 0.
    // Passing k = 0 also drops parameter numbers from the six slots, so a test that refines the
    // cell has to number them after this call.
    for (int i = 0; i < 6; ++i) Set(run, Phase_Slot::Cell + i, i < 3 ? 1.0f / (a * a) : 0.0f, 0, 0.0f, pattern);
    run.Model.Phase_Pattern_Data(1, pattern).Pattern_Cell = {a, a, a, 90.0f, 90.0f, 90.0f};
  }
  // Carries out the listing of phase 1 in one pattern. write_long asks for the long listing and
  // final for the closing records, which the tests read from the summary and run.rpa. It leaves
  // rec_ alone, so a test that means to start another cycle must call Cycle first.
  void Run(Run_Type& run, bool write_long = true, bool final = false, int pattern = 1) {
    n_ = 0;
    Clear_Results_Error(run.Results);
    // The refined set is rebuilt before each listing because tests change slot numbers and
    // multipliers after SetUp; the call that follows receives the set in run.Codes.
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    PROFILE_RESULTS(run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Codes, run.Results, pattern, 1, n_, write_long, final, rec_);
  }
  // Fresh flags mark the start of a cycle. The flags are what two patterns of one cycle share, so
  // replacing them between those two Runs would defeat the tests of vectors that move once.
  void Cycle() { rec_ = New_Recorded_Flags(run.Limits); }
  std::string Rpa() { return Text(2, "run.rpa"); }
  // Opens the three outputs anew between the cases of a table, so that the texts a case must lack
  // are not found in what the previous case wrote.
  void Reopen() {
    Open(7, "run.out");
    Open(8, "run.sum");
    Open(2, "run.rpa");
  }
  // The initializer reads run.Limits, which is valid here because run comes from the base class
  // and is constructed before this member.
  Recorded_Flags rec_ = New_Recorded_Flags(run.Limits);
  std::int32_t n_ = 0;
};

// ---------------------------------------------------------------------------
// The cell from its metric coefficients
// ---------------------------------------------------------------------------

/// The direct cell of six coefficients, through the reciprocal cell.
std::array<double, 6> Direct_Cell_Of(const std::array<double, 6>& g) {
  // The coefficients are a*^2, b*^2, c*^2, 2b*c*cos(alpha*), 2a*c*cos(beta*) and 2a*b*cos(gamma*).
  // The first three must be positive and the six must describe a real cell, or the square roots
  // give NaN. For a cubic cell with 1/16 on the first three, a* = 0.25, the reciprocal volume is
  // 1/64 and the returned edge is 0.0625 * 64 = 4.
  const double as = std::sqrt(g[0]), bs = std::sqrt(g[1]), cs = std::sqrt(g[2]);
  const double ca = g[3] / (2 * bs * cs), cb = g[4] / (2 * as * cs), cg = g[5] / (2 * as * bs);
  const double sa = std::sqrt(1 - ca * ca), sb = std::sqrt(1 - cb * cb), sg = std::sqrt(1 - cg * cg);
  const double vs = as * bs * cs * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const double deg = 180.0 / std::acos(-1.0);
  // Lengths come first, then angles in degrees, in the order of the slots. Working in double
  // matters to the caller, which takes differences of cells whose coefficients differ by about one
  // part in a million.
  return {bs * cs * sa / vs,
          as * cs * sb / vs,
          as * bs * sg / vs,
          std::acos((cb * cg - ca) / (sb * sg)) * deg,
          std::acos((ca * cg - cb) / (sa * sg)) * deg,
          std::acos((ca * cb - cg) / (sa * sb)) * deg};
}

TEST_F(Profile_Listings, CellDeviationsFollowTheJacobianOfTheCoefficients) {
  // A triclinic cell: a 5.1, b 6.3, c 7.2, 84, 97, 103 degrees, all six refined.
  orvl::Cell_Type cell;
  // The cell is built from direct lengths and angles, and its reciprocal metric GR supplies the
  // coefficients. The off-diagonal elements are doubled below because a cross term such as kl
  // occurs twice in the quadratic form.
  orvl::Set_Cell_Metrics({5.1f, 6.3f, 7.2f}, {84.0f, 97.0f, 103.0f}, cell, "A");
  const std::array<double, 6> g = {cell.GR[0][0],       cell.GR[1][1],       cell.GR[2][2],
                                   2.0 * cell.GR[1][2], 2.0 * cell.GR[0][2], 2.0 * cell.GR[0][1]};
  // The last multiplier is -1 so that signs are tested too: covariances between the sixth
  // coefficient and the others change sign, while its own variance, with the factor (-1)(-1), does
  // not.
  const float mult[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f};
  for (int i = 0; i < 6; ++i) Set(run, Phase_Slot::Cell + i, static_cast<float>(g[i]), i + 1, mult[i]);
  // A covariance with correlations: RJAC = L L^T scaled to the coefficients.
  double c[6][6] = {};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double s = 0.0;
      // The factors in i and j differ, so c is not symmetric as built. The average of c and its
      // transpose stored in RJAC below is, as a covariance matrix must be.
      for (int k = 0; k <= std::min(i, j); ++k) s += (1.0 + 0.3 * k) * (1.0 + 0.2 * ((i + k) % 3)) * (1.0 + 0.1 * j);
      c[i][j] = 1.0e-9 * (i == j ? s + 1.0 : 0.4 * s);
    }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) run.Lsq.RJAC(i + 1, j + 1) = static_cast<float>(0.5 * (c[i][j] + c[j][i]));
  // PARAM_COVARIANCE is called directly here, without Run and its BUILD_REFINED_SET, so the number
  // of refined parameters has to be set by hand.
  run.Model.NPAR_REFINED = 6;
  Cell_Covariance cov{};
  std::array<float, 6> out{};
  PARAM_COVARIANCE(run.Model, run.Lsq, run.Messages, 1, 1, cov, out);
  const std::array<double, 6> ref = Direct_Cell_Of(g);
  // Jacobian by central differences; covariance of the coefficients m_i m_j RJAC.
  double jac[6][6];
  for (int q = 0; q < 6; ++q) {
    auto up = g, down = g;
    // The step is a millionth of the coefficient, but its size is taken as at least 0.001. A cross
    // term of or near 0 thus still gets a step of 1e-9 and the quotient below never divides by 0.
    const double h = 1.0e-6 * std::max(std::fabs(g[q]), 1.0e-3);
    up[q] += h;
    down[q] -= h;
    const auto cu = Direct_Cell_Of(up), cd = Direct_Cell_Of(down);
    for (int p = 0; p < 6; ++p) jac[p][q] = (cu[p] - cd[p]) / (2 * h);
  }
  for (int p = 0; p < 6; ++p) {
    double var = 0.0;
    // Propagates the coefficient covariance through the Jacobian: the sum over i and j of J(p,i)
    // m(i) m(j) RJAC(i,j) J(p,j). The correlations between coefficients therefore count, and
    // leaving out the terms with i not equal to j would give another deviation.
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) var += jac[p][i] * mult[i] * mult[j] * run.Lsq.RJAC(i + 1, j + 1) * jac[p][j];
    EXPECT_NEAR(out[p], ref[p], 2.0e-4 * ref[p]) << "parameter " << p;
    // The diagonal of cov holds standard deviations of the direct cell parameters, not variances,
    // hence the square root. The off-diagonal elements are of a different kind, as the next loop
    // checks, so cov cannot be used as one uniform covariance matrix.
    EXPECT_NEAR(cov[p][p], std::sqrt(var), 1.0e-3 * std::sqrt(var)) << "parameter " << p;
  }
  // The off-diagonal elements are the covariances of the coefficients themselves.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      if (i != j) {
        EXPECT_EQ(cov[i][j], mult[i] * mult[j] * run.Lsq.RJAC(j + 1, i + 1)) << i << "," << j;
      }
}

TEST_F(Profile_Listings, OrthogonalAnglesWithoutCrossTermsHaveNoDeviation) {
  // Orthorhombic cell with a, b, c refined: angles 90 exactly, deviations 0.
  const float len[3] = {4.0f, 5.0f, 6.0f};
  // Each length has a parameter of its own, so the three deviations are independent and can be
  // compared with the closed formula for one coefficient.
  for (int i = 0; i < 3; ++i) Set(run, Phase_Slot::Cell + i, 1.0f / (len[i] * len[i]), i + 1, 1.0f);
  for (int i = 3; i < 6; ++i) Set(run, Phase_Slot::Cell + i, 0.0f);
  // The last two arguments are the shift and the variance of the parameter. A variance of 1e-10 is
  // a deviation of 1e-5 on the coefficient.
  for (int i = 1; i <= 3; ++i) Refine(run, i, 0.0f, 1.0e-10f);
  Cell_Covariance cov{};
  std::array<float, 6> cell{};
  PARAM_COVARIANCE(run.Model, run.Lsq, run.Messages, 1, 1, cov, cell);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(cell[i], len[i], 1.0e-5f);
    // sigma(a) = a^3 / 2 sigma(A).
    EXPECT_NEAR(cov[i][i], 0.5f * len[i] * len[i] * len[i] * 1.0e-5f, 1.0e-7f);
    EXPECT_EQ(cell[3 + i], 90.0f);
    EXPECT_EQ(cov[3 + i][3 + i], 0.0f);
  }
}

TEST_F(Profile_Listings, RefinedCellReachesTheCellTheNextCycleReads) {
  // The three coefficients share parameter 1, as a cubic cell demands, so one shift moves a, b and
  // c together and the cell stays cubic.
  Set(run, Phase_Slot::Cell_a, 1.0f / 16.0f, 1, 1.0f);
  Set(run, Phase_Slot::Cell_b, 1.0f / 16.0f, 1, 1.0f);
  Set(run, Phase_Slot::Cell_c, 1.0f / 16.0f, 1, 1.0f);
  run.Model.Phase_Data_Set(1).Items.Laue = Laue_Class::Cubic_High;
  // The coefficient moves to that of a = 4.01.
  const float target = 1.0f / (4.01f * 4.01f);
  // The shift is given on the coefficient, not on the length: 1/16.0801 - 1/16 is about -0.000311.
  // A longer edge means a smaller coefficient, so the signs of the two shifts are opposite.
  Refine(run, 1, target - 1.0f / 16.0f, 1.0e-10f);
  Run(run, false, false);
  const auto& cell = run.Model.Phase_Data_Set(1).Cell;
  // The new cell has to arrive in several places that must agree: the pattern's stored cell, the
  // phase's cell with its metric and volume, the volume in the cycle setup and the
  // orthogonalization matrix. If one of them kept edge 4, the next cycle would mix two cells.
  EXPECT_NEAR(run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell[0], 4.01f, 1.0e-4f);
  EXPECT_NEAR(cell.Cell_Len[0], 4.01f, 1.0e-4f);
  EXPECT_NEAR(cell.GR[0][0], S(run, Phase_Slot::Cell_a).Value, 1.0e-7f);
  EXPECT_NEAR(cell.Dir_Vol, 4.01f * 4.01f * 4.01f, 1.0e-2f);
  EXPECT_NEAR(run.Cycle_Setup.CELL_VOL(1, 1)[0], 4.01f * 4.01f * 4.01f, 1.0e-2f);
  EXPECT_NEAR(run.Cycle_Setup.PHASE_WORK_MATRICES(1).Orth_Cr[0][0], 1.0f / 4.01f, 1.0e-5f);
  // The shift is measured from the stored cell; the records hold the direct lengths.
  EXPECT_NEAR(run.Results.PROFILE_CELL.Shift[0], 0.01f, 1.0e-4f);
  // Slots count from 1 but this array starts at 0, hence the -1.
  EXPECT_NEAR(run.Results.PROFILE_SHIFT[Phase_Slot::Cell_a - 1], 0.01f, 1.0e-4f);
  // The parameter record holds the direct length although the refined quantity is the coefficient.
  // Its deviation is converted in the same way: 0.5 * 4.01^3 * 1e-5, about 0.00032.
  EXPECT_NEAR(run.Lsq.VALX(1), 4.01f, 1.0e-4f);
  EXPECT_NEAR(run.Lsq.SVALX(1), 0.5f * 4.01f * 4.01f * 4.01f * 1.0e-5f, 1.0e-6f);
  EXPECT_NEAR(cell.Cell_Len_Sig[0], run.Lsq.SVALX(1), 1.0e-7f);
  // A second cycle starts from the new cell: no shift, no further move.
  Refine(run, 1, 0.0f, 1.0e-10f);
  // The flags of the first pass are spent, so the second pass needs new ones to count as a cycle
  // of its own.
  Cycle();
  Run(run, false, false);
  EXPECT_NEAR(run.Results.PROFILE_CELL.Shift[0], 0.0f, 1.0e-6f);
  EXPECT_NEAR(run.Model.Phase_Data_Set(1).Cell.Cell_Len[0], 4.01f, 1.0e-4f);
}

TEST_F(Profile_Listings, AngleNextToNinetyIsStoredAsNinety) {
  // beta refined to 89.99999: listed and stored as 90, its shift from the stored 89.9.
  const double cb = std::cos(89.99999 * std::acos(-1.0) / 180.0);
  Set(run, Phase_Slot::Cell_a, 1.0f / 16.0f);
  Set(run, Phase_Slot::Cell_b, 1.0f / 25.0f);
  Set(run, Phase_Slot::Cell_c, 1.0f / 36.0f);
  // With the other angles at 90, cos(beta*) = -cos(beta) and the coefficient is 2 * (1/4) * (1/6)
  // * cos(beta*), which is -2 cb / 24, about -1.5e-8.
  Set(run, Phase_Slot::Cell_beta, static_cast<float>(-2.0 * cb / 24.0), 1, 1.0f);
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {4.0f, 5.0f, 6.0f, 90.0f, 89.9f, 90.0f};
  run.Model.Phase_Data_Set(1).Items.Laue = Laue_Class::Monoclinic_B;
  Refine(run, 1, 0.0f, 1.0e-14f);
  Run(run, false, false);
  EXPECT_EQ(run.Results.PROFILE_CELL.Value[4], 90.0f);
  EXPECT_EQ(run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell[4], 90.0f);
  // The parameter's own shift is 0, yet the listed shift is 90 - 89.9 = 0.1, because it is taken
  // between the new angle and the one stored with the pattern.
  EXPECT_NEAR(run.Results.PROFILE_CELL.Shift[4], 0.1f, 1.0e-5f);
  EXPECT_EQ(run.Lsq.VALX(1), 90.0f);
}

TEST_F(Profile_Listings, HexagonalCellRecordsOnlyTheLengthsAAndC) {
  orvl::Cell_Type hex;
  orvl::Set_Cell_Metrics({3.0f, 3.0f, 5.0f}, {90.0f, 90.0f, 120.0f}, hex, "A");
  // For gamma = 120 the doubled cross term equals the first coefficient: both are 4 / (3 * 9) =
  // 0.148. The slots of a, b and the cross term can therefore share one parameter with multiplier
  // 1.
  const float g[6] = {hex.GR[0][0], hex.GR[1][1], hex.GR[2][2], 0.0f, 0.0f, 2.0f * hex.GR[0][1]};
  // a, b and the cross term share parameter 1; c is parameter 2.
  const int number[6] = {1, 1, 2, 0, 0, 1};
  for (int i = 0; i < 6; ++i) Set(run, Phase_Slot::Cell + i, g[i], number[i], number[i] ? 1.0f : 0.0f);
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {3.0f, 3.0f, 5.0f, 90.0f, 90.0f, 120.0f};
  run.Model.Phase_Data_Set(1).Items.Laue = Laue_Class::Hexagonal_High;
  Refine(run, 1, 0.0f, 1.0e-10f);
  Refine(run, 2, 0.0f, 1.0e-10f);
  Run(run, false, false);
  // Three slots write to parameter 1, and the last of them in slot order belongs to gamma. The
  // record must keep the length 3 and not be overwritten with 120.
  EXPECT_NEAR(run.Lsq.VALX(1), 3.0f, 1.0e-4f);  // a, not the cross term's gamma
  EXPECT_NEAR(run.Lsq.VALX(2), 5.0f, 1.0e-4f);
  EXPECT_EQ(run.Results.PROFILE_CELL.Value[5], 120.0f);
  // The three tied coefficients scale together, which changes a but leaves gamma at 120, so its
  // deviation is 0 although its slot carries a parameter number.
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Cell.Cell_Ang_Sig[2], 0.0f);
}

// ---------------------------------------------------------------------------
// Propagation vectors
// ---------------------------------------------------------------------------

TEST_F(Profile_Listings, VectorOfAPhaseInTwoPatternsMovesOncePerCycle) {
  run.Model.NPATTERNS = 2;
  // Pattern 2 becomes a copy of pattern 1, slots and stored cell included, so that the same phase
  // is listed twice under the same conditions.
  run.Model.Pattern_Data_Set(2) = run.Model.Pattern_Data_Set(1);
  run.Model.Phase_Pattern_Data(1, 2).Items = run.Model.Phase_Pattern_Data(1, 1).Items;
  for (int s = 1; s <= MPAR; ++s) run.Model.PHASE_PARAMS(1, s, 2) = run.Model.PHASE_PARAMS(1, s, 1);
  Cubic(run, 4.0f, 2);
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 1) = {0.1f, 1.0f, 1};
  Refine(run, 1, 0.02f, 4.0e-6f);
  // No Cycle call stands between the two Runs: they share rec_ and so form one cycle.
  Run(run, true, false, 1);
  Run(run, true, false, 2);
  // One application of the shift gives 0.1 + 0.02 = 0.12; a second one, made for pattern 2, would
  // give 0.14.
  EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 1, 1).Value, 0.12f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(1), 0.12f);
  EXPECT_FLOAT_EQ(run.Lsq.DVX(1), 0.02f);
  // Both patterns list the shift of the cycle.
  const auto out = Out();
  std::size_t at = 0, count = 0;
  while ((at = out.find(" => Propagation Vector  1 [K]=  0.1200  0.0200  0.0020", at)) != std::string::npos) {
    ++count;
    // Steps past the start of the match, as find would otherwise return the same position forever.
    ++at;
  }
  EXPECT_EQ(count, 2u) << out;
}

TEST_F(Profile_Listings, VectorsEquivalentToMinusKAreListedOnceInTheLongForm) {
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  run.Model.Phase_Data_Set(1).Space_Group.Lattice_Letter = "P";
  run.Model.Phase_Data_Set(1).Items.Nvk = 2;
  run.Model.KVEC_PARAMS(1, 1, 1) = {0.1f, -1.0f, 1};  // tied with multiplier -1: the deviation of the parameter
  // For (0, 0, 1/2) the difference between K and -K is (0, 0, 1), a reciprocal lattice vector of a
  // P lattice, so the two are equivalent. The lattice letter set above matters for this. The
  // component has no parameter number and stays fixed.
  run.Model.KVEC_PARAMS(1, 2, 3) = {0.5f, 0.0f, 0};
  Refine(run, 1, 0.01f, 1.0e-4f);
  Run(run, true, true);
  const auto out = Out(), sum = Sum(), rpa = Rpa();
  EXPECT_NE(out.find("                                   Kx     dKx     sKx       Ky     dKy     sKy       Kz"),
            std::string::npos);
  // With multiplier -1 the shift of 0.01 is subtracted: 0.1 - 0.01 = 0.09, listed with shift
  // -0.0100. The deviation sqrt(1e-4) = 0.0100 stays positive.
  EXPECT_NE(out.find(" => Propagation Vector  1 [K]=  0.0900 -0.0100  0.0100   0.0000  0.0000  0.0000   0.0000  "
                     "0.0000  0.0000  -> K non-equivalent to -K (1/2 * Fourier_C)    "),
            std::string::npos)
      << out;
  // The long listing has no line for the second vector, whereas the summary and run.rpa below
  // carry both, so a reader of all the vectors must not rely on the long listing.
  EXPECT_EQ(out.find(" => Propagation Vector  2"), std::string::npos);
  EXPECT_NE(sum.find(" => Propagation vectors [K]:\n\n"
                     "    1   0.09000   0.00000   0.00000 ->K non-equivalent to -K (1/2 * Fourier_C)          \n"
                     "        0.01000   0.00000   0.00000\n"
                     "    2   0.00000   0.00000   0.50000 -> K equivalent to -K                               \n"
                     "        0.00000   0.00000   0.00000\n \n"),
            std::string::npos)
      << sum;
  EXPECT_NE(rpa.find("NNVK     2\nVECK 1   0.09000   0.00000   0.00000\nSIGM    0.01000   0.00000   0.00000\nVECK 2"),
            std::string::npos)
      << rpa;
}

TEST_F(Profile_Listings, EachVectorComponentListsItsMultipliersShareOfTheDeviation) {
  // k = (x, x/2, -x): one parameter carries the three components with multipliers 1, 0.5 and
  // -1. Each component moves by its multiplier times the shift and lists |multiplier| times
  // the parameter's deviation sqrt(RJAC) = 0.01.
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 1) = {0.1f, 1.0f, 1};
  run.Model.KVEC_PARAMS(1, 1, 2) = {0.05f, 0.5f, 1};
  run.Model.KVEC_PARAMS(1, 1, 3) = {-0.1f, -1.0f, 1};
  Refine(run, 1, 0.02f, 1.0e-4f);
  Run(run, true, false);
  const auto out = Out();
  // The values follow from the shift of 0.02: 0.1 + 0.02, 0.05 + 0.5 * 0.02 and -0.1 - 0.02. The
  // second deviation is 0.5 * 0.01 = 0.005, and the third is positive despite its multiplier of
  // -1.
  EXPECT_NE(out.find(" => Propagation Vector  1 [K]=  0.1200  0.0200  0.0100   0.0600  0.0100  0.0050  -0.1200 -0.0200  0.0100"),
            std::string::npos)
      << out;
}

TEST_F(Profile_Listings, RecordsWithoutVectorsCountNone) {
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  // write_long is off and final is on, which shows that the records in run.rpa do not depend on
  // the long listing. The vector count is written even when it is 0, directly followed by the
  // scale record.
  Run(run, false, true);
  const auto rpa = Rpa();
  EXPECT_NE(rpa.find("CELL    4.00000   4.00000   4.00000  90.00000  90.00000  90.00000\n"
                     "SIGM    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\nNNVK     0\nSCAL "),
            std::string::npos)
      << rpa;
  EXPECT_EQ(rpa.find("VECK"), std::string::npos);
}


// ---------------------------------------------------------------------------
// Scale factors, domain fractions and extinction of integrated data
// ---------------------------------------------------------------------------

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Profile_Listings, DomainAndScaleFactorSectionsTable) {
  struct Case {
    int domains, num_scale, uni;
    std::vector<std::string> out_has, out_lacks, sum_has;
  } cases[] = {
      {3, 0, 0,
       {" => Scale factor :         1.000000        0.000000        0.000000\n\n\n => Domain Fractions ( 1: 5): \n"
        "             0.500000        0.000000        0.030000\n             0.300000        0.000000        0.040000\n"
        "             0.000000        0.000000        0.000000\n",
        " => Domain Fraction  (  3):         0.200000        0.050000\n", " => Lambda/2 param: \n      "},
       {"( 6:11)"},
       {" => Domain fraction (  1):          0.500000        0.030000\n"
        " => Domain fraction (  2):          0.300000        0.040000\n"
        " => Domain fraction (  3):          0.200000        0.050000\n"}},
      {1, 0, 0, {" => Domain Fraction  (  1):         1.000000        0.000000\n"}, {}, {" => Domain fraction (  1):          1.000000        0.000000\n"}},
      {7, 0, 10, {" => Domain Fractions ( 6:11): ", " => Domain Fraction  (  7): "}, {"(12:17)", "Lambda/2"}, {}},
      {0, 13, 0,
       {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ", " => Scale factors (13:18): ",
        " => Extinction Parameters: "},
       {"(19:24)"},
       {" ==> OVERALL PARAMETERS:\n\n\n\n => Scale factors ( 1: 6): \n             1.000000        0.000000\n",
        " => Scale factors (13:18): ", " => Extinction parameters: "}},
  };
  for (const auto& c : cases) {
    // Clears values and parameter numbers left by the previous case. The loop starts at 2, so the
    // scale keeps the 1.0 from SetUp that the expected texts contain.
    for (int s = 2; s <= 40; ++s) Set(run, s, 0.0f);
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
    run.Model.Phase_Pattern_Data(1, 1).Items.Num_ScaleFact = c.num_scale;
    run.Model.Phase_Data_Set(1).Items.N_Domains = c.domains;
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    if (c.domains > 1) {
      // For integrated data with several domains these slots hold the first two domain fractions
      // and not the thermal and width parameters that their names suggest.
      Set(run, Phase_Slot::Bov, 0.5f, 1, 1.0f);
      Set(run, Phase_Slot::U, 0.3f, 2, 1.0f);
      Refine(run, 1, 0.0f, 0.0009f);
      Refine(run, 2, 0.0f, 0.0016f);
    }
    Cycle();
    Run(run, true, true);
    const std::string out = Out(), sum = Sum();
    for (const auto& t : c.out_has) EXPECT_TRUE(Has(out, t)) << c.domains << " " << t << "\n" << out;
    for (const auto& t : c.out_lacks) EXPECT_FALSE(Has(out, t)) << c.domains << " " << t;
    for (const auto& t : c.sum_has) EXPECT_TRUE(Has(sum, t)) << c.domains << " " << t << "\n" << sum;
    // Integrated data have no cell, vector or profile records in the summary.
    EXPECT_FALSE(Has(sum, "Cell parameters"));
    Reopen();
  }
}


TEST_F(Profile_Listings, CycleOfAPhaseInTwoPatternsShiftsItsVectorOnce) {
  run.Model.NPATTERNS = 2;
  run.Model.RUN_ITEMS.NCY = 3;
  run.Model.RUN_ITEMS.Sho = 0;
  // For p = 1 the copies assign the pattern to itself and change nothing; for p = 2 they make it a
  // twin of pattern 1. Cubic has to come before the numbering of the cell slots, since it resets
  // their parameter numbers.
  for (int p = 1; p <= 2; ++p) {
    if (p == 2) run.Model.Pattern_Data_Set(2) = run.Model.Pattern_Data_Set(1);
    run.Model.Pattern_Data_Set(p).Items.PATTERN_REFINED = 1;
    run.Model.INTEGRATED_DATA(p) = false;
    run.Model.Phase_Pattern_Data(1, p).Items = run.Model.Phase_Pattern_Data(1, 1).Items;
    for (int s = 1; s <= MPAR; ++s) run.Model.PHASE_PARAMS(1, s, p) = run.Model.PHASE_PARAMS(1, s, 1);
    Cubic(run, 4.0f, p);
    // The cell is refined in both patterns with one parameter.
    for (int i = 0; i < 3; ++i) Set(run, Phase_Slot::Cell + i, 1.0f / 16.0f, 2, 1.0f, p);
  }
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(2);
  run.Model.Phase_Data_Set(1).Items.Laue = Laue_Class::Cubic_High;
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 3) = {0.25f, 1.0f, 1};
  Refine(run, 1, 0.01f, 1.0e-6f);
  // The coefficient moves by 1/16.1604 - 1/16, about -0.00062. The cell has slots per pattern, so
  // unlike the vector it must move in both patterns, to 4.02 in each.
  Refine(run, 2, 1.0f / (4.02f * 4.02f) - 1.0f / 16.0f, 1.0e-12f);
  // CYCLE_RESULTS goes through the patterns itself and is called here without Run, so the test
  // builds the refined set on its own before each cycle.
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 1, 0);
  EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 1, 3).Value, 0.26f);
  for (int p = 1; p <= 2; ++p) EXPECT_NEAR(run.Model.Phase_Pattern_Data(1, p).Pattern_Cell[0], 4.02f, 1.0e-4f);
  EXPECT_NEAR(run.Model.Phase_Data_Set(1).Cell.Cell_Len[2], 4.02f, 1.0e-4f);
  EXPECT_NEAR(run.Lsq.VALX(2), 4.02f, 1.0e-4f);
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 2, 0);
  // The shift of parameter 1 is still 0.01, and the new cycle applies it once more: 0.25, 0.26,
  // 0.27. A flag surviving from the first cycle would leave the value at 0.26.
  EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 1, 3).Value, 0.27f);
  const std::string out = Out();
  EXPECT_TRUE(Has(out, " ==> PROFILE PARAMETERS FOR PATTERN#  2")) << out;
}

TEST_F(Profile_Listings, LabelsAndSectionsOfTheProfileVariants) {
  struct Case {
    int uni, str, npr, ratio_sign;
    std::vector<std::string> out_has, out_lacks, sum_has;
  } cases[] = {
      {1, 0, 9, 0,
       {" => T.O.F. extinct. parameter :     0.000000    0.000000    0.000000\n",
        " => T.O.F. FWHM: sig2,sig1,sig0: \n", " => Strain parameters s2,s1,s0: \n",
        "\n => T.O.F. FWHM: GAM2,GAM1,GAM0: \n", " => STRAIN PARAMETER  LSTR : \n", " => Absorption parameters: \n"},
       {"SPLIT PV"},
       {" => T.O.F. extinction    :", " => Strain par. s2,s1,s0 :", "\n => T.O.F. FWHM gam-2,1,0: ",
        " => Strain parameter LSTR: ", "\n => Absorption parameters: \n"}},
      {0, 1, 11, 0,
       {" => Eta(p-Voigt) or m(Pearson VII):     0.000000"},
       {"SPLIT PV", "Strain parameters"},
       {}},
      {0, 0, 11, 1,
       {" => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): \n     ", " => U,V,W for Lambda(2): \n      0.00000 0.00000 0.00000\n",
        " => Further shape parameters : \n"},
       {},
       {" => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): \n", " => U,V,W for Lambda(2)  : \n",
        " => Add. shape parameters: "}},
      {0, 0, 5, 0, {" => Strain parameters: \n"}, {"Further shape", "SPLIT PV"}, {}},
  };
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    run.Model.Pattern_Data_Set(1).Items.Ratio_Sign = c.ratio_sign;
    run.Model.Phase_Data_Set(1).Items.Str = static_cast<Size_Strain>(c.str);
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(c.npr);
    // Cycle is not called between the cases because no slot is refined here and the flags have
    // nothing to hold back.
    Run(run, true, true);
    const std::string out = Out(), sum = Sum();
    for (const auto& t : c.out_has) EXPECT_TRUE(Has(out, t)) << c.uni << c.str << c.npr << ": " << t << "\n" << out;
    for (const auto& t : c.out_lacks) EXPECT_FALSE(Has(out, t)) << c.uni << c.str << c.npr << ": " << t;
    for (const auto& t : c.sum_has) EXPECT_TRUE(Has(sum, t)) << c.uni << c.str << c.npr << ": " << t << "\n" << sum;
    Reopen();
  }
}

TEST_F(Profile_Listings, PhaseShiftsAndOverwideValues) {
  run.Model.Phase_Pattern_Data(1, 1).Items.Ph_Shift = 1;
  Set(run, Phase_Slot::Zero_ph, 0.012f);
  // The field is 16 characters wide with nine decimals. 10000000.000000000 needs 18 characters, so
  // the field is filled with asterisks instead of pushing the columns after it to the right.
  Set(run, Phase_Slot::Scale, 1.0e7f);
  Run(run, true, true);
  const std::string out = Out(), sum = Sum();
  EXPECT_TRUE(Has(out, "\n\n =>  Phase-dependent shift parameters \n       Zero_Ph:       0.012000      0.000000      0.000000\n"
                       "      SyCos_Ph: "))
      << out;
  // The summary leaves out the shift: the long listing has value, shift and deviation, the summary
  // value and deviation.
  EXPECT_TRUE(Has(sum, "\n\n =>  Phase-dependent shift parameters \n       Zero_Ph:       0.012000      0.000000\n")) << sum;
  EXPECT_TRUE(Has(out, " => Overall scale factor: ****************")) << out;
}

// ---------------------------------------------------------------------------
// Multi-axial March-Dollase
// ---------------------------------------------------------------------------

TEST_F(Profile_Listings, DivergingDirectionsGoBackAndFractionsCloseTheirSum) {
  run.Model.Pattern_Data_Set(1).Items.Nor = Orientation_Model::Multi_Axial;
  run.Model.Phase_Pattern_Data(1, 1).Items.naxes = 3;
  run.Model.Phase_Pattern_Data(1, 1).PO_Axis[1] = {1.0f, 1.0f, 0.0f, 0.0f};
  // Direction i has its r at MD_r + 2i and its fraction at Fraction + 2i, so the offsets 2, 4 and
  // 6 are directions 1 to 3. PO_Axis counts from 0, so PO_Axis[1] above is direction 2.
  Set(run, Phase_Slot::MD_r + 2, 1.0f);
  Set(run, Phase_Slot::MD_r + 4, 3.0f, 1, 1.0f);  // r(2) moves to 3.4
  Set(run, Phase_Slot::MD_r + 6, 1.0f);
  // The last fraction is computed from the others, so the stored 0.2 is ignored: 1 - 0.7 - 0.6 =
  // -0.3. A negative fraction is inconsistent, and all three are then reset to 1/3.
  Set(run, Phase_Slot::Fraction + 2, 0.7f);
  Set(run, Phase_Slot::Fraction + 4, 0.6f);
  Set(run, Phase_Slot::Fraction + 6, 0.2f);
  Refine(run, 1, 0.4f, 0.0004f);
  Run(run, true, true);
  // 3.0 + 0.4 = 3.4 exceeds the upper bound 3, so the previous value returns and the multiplier is
  // halved from 1 to 0.5, which makes the next step of this slot smaller. Code is the member that
  // holds the multiplier.
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::MD_r + 4).Value, 3.0f);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::MD_r + 4).Code, 0.5f);
  // r(2) is held at its previous value, within [0, 3].
  ASSERT_EQ(run.Cycle.RANGE_HOLDS.size(), 1u);
  EXPECT_EQ(run.Cycle.RANGE_HOLDS[0].Number, 1);
  EXPECT_FLOAT_EQ(run.Cycle.RANGE_HOLDS[0].Value, 3.0f);
  EXPECT_FLOAT_EQ(run.Cycle.RANGE_HOLDS[0].High, 3.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(S(run, Phase_Slot::Fraction + 2 * i).Value, 1.0f / 3.0f);
  const std::string out = Out(), sum = Sum();
  // The table shows the values before they are corrected: r(2) is 3.4 and the third fraction -0.3,
  // while the store already holds 3.0 and 1/3. The deviation 0.02 is sqrt(0.0004).
  const std::string listing =
      "\n\n =>  March-Dollase multi-axial model for preferred orientation \n"
      "     Number of Preferred Orientation Directions:     3\n"
      "     Pref-hkl         March-Dollase(r)          Fraction  \n"
      "  0.00  0.00  0.00      1.0000   0.0000      0.7000   0.0000\n"
      "  1.00  1.00  0.00      3.4000   0.0200      0.6000   0.0000\n"
      "  0.00  0.00  0.00      1.0000   0.0000     -0.3000   0.0000\n";
  EXPECT_TRUE(Has(out, listing)) << out;
  EXPECT_TRUE(Has(sum, listing)) << sum;
  EXPECT_TRUE(Has(out, " WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2\n"
                       " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes\n"))
      << out;
  EXPECT_TRUE(Has(Screen(), " =>  WARNING, Inconsistent Multi-axial MD fraction parameters"));
}

TEST_F(Profile_Listings, OneDirectionHoldsTheWholeFraction) {
  run.Model.Pattern_Data_Set(1).Items.Nor = Orientation_Model::Multi_Axial_Wright;
  run.Model.Phase_Pattern_Data(1, 1).Items.naxes = 1;
  run.Model.Phase_Pattern_Data(1, 1).Items.N_Int_steps = 20;
  Set(run, Phase_Slot::MD_r + 2, 1.2f);
  Set(run, Phase_Slot::Fraction + 2, 0.4f);
  Run(run, true, false);
  // With a single direction there are no other fractions to subtract from 1, so the stored 0.4 is
  // replaced by 1.
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::Fraction + 2).Value, 1.0f);
  const std::string out = Out();
  EXPECT_TRUE(Has(out, "     Number of Steps for Integration of cones around (hkl):    20\n")) << out;
  EXPECT_TRUE(Has(out, "      1.2000   0.0000      1.0000   0.0000\n")) << out;
}

// ---------------------------------------------------------------------------
// Additional shifts, size and strain
// ---------------------------------------------------------------------------

TEST_F(Profile_Listings, BroadeningSectionsTable) {
  struct Case {
    const char* what;
    int sol, mods, size_model, str, strain_model, npr;
    std::vector<std::string> out_has, out_lacks, sum_has, sum_lacks, rpa_has;
  } cases[] = {
      {"m3 shifts", 1, 113, 0, 0, 0, 5,
       {"\n\n => Additional Shift Parameters\n\n =>        D2_200\n   0.0100  0.0000  0.0000\n"
        " =>        D4_400                   D4_220\n   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000\n\n\n\n"},
       {"Mixing"}, {"\n => Additional Shift Parameters\n\n"}, {"D2_200"}, {}},
      {"shift conditions", 1, -3, 0, 0, 0, 5,
       {"     1H +   0K +   0L =   2n +/-   0   Shift-param:     0.01000     0.00000     0.00000\n"},
       {},
       {"     1H +   0K +   0L =   2n +/-   0   Shift-param:     0.01000     0.00000\n"},
       {},
       {}},
      {"no shifts without Sol", 0, 113, 0, 0, 0, 5, {}, {"Additional Shift"}, {}, {"Additional Shift"}, {}},
      {"size conditions", 0, 0, -4, 0, 0, 5,
       {"\n => Size-broadening parameters + hkl-conditions:\n"
        "     0.00 H +   0.00 K +   1.00 L =   2.00 n +/-   0.00   Size-param:     0.20000     0.00000     0.00000\n"},
       {},
       {"   0.00 H +   0.00 K +   1.00 L =   2.00 n +/-   0.00   Size-param:     0.20000     0.00000\n"},
       {},
       {}},
      {"quadratic size", 0, 0, 30, 0, 0, 5,
       {" => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl\n\n"
        "       0.200000      0.000000      0.000000       0.000000      0.000000      0.000000"},
       {},
       {" => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl\n\n     0.20000    0.00000"},
       {},
       {}},
      {"S_hkl of m3", 0, 0, 0, 1, 13, 7,
       {"\n => Generalized S_HKL strain parameters:\n\n =>             S_400                        S_220\n"
        "     0.500000    0.000000    0.000000     0.000000    0.000000    0.000000\n",
        " =>   Lorentzian-Anisotropic-Strain Mixing Parameter\n"},
       {},
       {" =>    S_400       S_220\n    0.500000    0.000000\n    0.000000    0.000000\n"},
       {},
       {"GSTR     0.500000    0.000000\nSIGM     0.000000    0.000000\n"}},
      {"generalized strain and size", 0, 0, 0, 3, 0, 7,
       {" => Generalized strain parameters:", " => Generalized size parameters ==>"},
       {"Mixing"},
       {" => Generalized strain parameters ==>", "\n => Generalized size parameters ==>\n\n"
                                                 "    0.200000    0.000000    0.000000    0.000000    0.000000    0.000000\n"
                                                 "    0.000000    0.000000    0.000000    0.000000    0.000000    0.000000\n \n"},
       {},
       {"GSTR    0.50000   0.00000   0.00000   0.00000   0.00000\nSIGM ", "GSTR    0.00000"}},
      {"additional strain", 0, 0, 0, 0, 9, 7,
       {"\n\n => Additional strain parameters:\n\n", " =>   Lorentzian-Anisotropic-Strain Mixing Parameter\n"},
       {},
       {"\n => Additional strain parameters ==>\n\n"},
       {},
       {}},
  };
  for (const auto& c : cases) {
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
    Open(2, "run.rpa");
    auto& it = run.Model.Phase_Data_Set(1).Items;
    it.Sol = c.sol;
    it.ModS = static_cast<ks::Shift_Model>(c.mods);
    it.Size_Model = static_cast<ks::Size_Broadening>(c.size_model);
    it.Str = static_cast<Size_Strain>(c.str);
    ks::Set_Strain_Model(it, c.strain_model);
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(c.npr);
    run.Model.Phase_Data_Set(1).Shift_Cond[0] = {1, 0, 0, 2, 0};
    run.Model.Phase_Data_Set(1).Size_Cond[0].N = {0.0f, 0.0f, 1.0f, 2.0f, 0.0f};
    // The first slot of each family gets its own value, so a text shows where a section reads
    // from: 0.01 for shifts, 0.5 for strain and 0.2 for size. The size conditions, the quadratic
    // form and the generalized size thus all start at the LorSiz slot.
    Set(run, Phase_Slot::Shift_Coefficients, 0.01f);
    Set(run, Phase_Slot::Str1, 0.5f);
    Set(run, Phase_Slot::LorSiz, 0.2f);
    Run(run, true, true);
    const std::string out = Out(), sum = Sum(), rpa = Rpa();
    for (const auto& t : c.out_has) EXPECT_TRUE(Has(out, t)) << c.what << ": " << t << "\n" << out;
    for (const auto& t : c.out_lacks) EXPECT_FALSE(Has(out, t)) << c.what << ": " << t;
    for (const auto& t : c.sum_has) EXPECT_TRUE(Has(sum, t)) << c.what << ": " << t << "\n" << sum;
    for (const auto& t : c.sum_lacks) EXPECT_FALSE(Has(sum, t)) << c.what << ": " << t;
    for (const auto& t : c.rpa_has) EXPECT_TRUE(Has(rpa, t)) << c.what << ": " << t << "\n" << rpa;
    Reopen();
  }
}

TEST_F(Profile_Listings, GeneralizedSizeIsSummarizedOnce) {
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  run.Model.Phase_Data_Set(1).Items.Str = Size_Strain::Quadratic_Size;
  Run(run, false, true);
  const std::string sum = Sum();
  const std::string title = " => Generalized size parameters ==>";
  ASSERT_TRUE(Has(sum, title));
  // Equal first and last positions mean that the title occurs exactly once; the assertion before
  // it rules out that both are npos.
  EXPECT_EQ(sum.find(title), sum.rfind(title));
  EXPECT_EQ(Lines_Of(sum).back(), " ");
  // With Str not 0 the profile records end on a bare strain key.
  const auto rpa = Lines_Of(Rpa());
  EXPECT_EQ(rpa.back(), "STRA ");
}

// ---------------------------------------------------------------------------
// Special reflections
// ---------------------------------------------------------------------------

TEST_F(Profile_Listings, SpecialReflectionsOfTwoPhasesTakeConsecutiveBlocks) {
  run.Model.NPHASE = 2;
  // The dimensions are the four indices h, k, l and nvk, then ten reflections, two phases and the
  // patterns. The array is released at the end of the test.
  ASSERT_TRUE(run.Reflections.Special_Refl.Allocate({4, 10, 2, NPATT}));
  for (int g = 1; g <= 2; ++g) {
    run.Model.Phase_Pattern_Data(g, 1).Items.Nsp_Ref = 2;
    run.Model.Phase_Pattern_Data(g, 1).Items.Contribution = 1;
    // Both phases have the same last slot, 97, yet their blocks must not overlap. A reflection
    // takes five slots: phase 1 uses 98 to 102 and 103 to 107, phase 2 uses 108 to 112 and 113 to
    // 117.
    run.Model.Phase_Data_Set(g).Items.Last_Slot = 97;
    for (int m = 1; m <= 2; ++m) {
      run.Reflections.Special_Refl(1, m, g, 1) = g;
      run.Reflections.Special_Refl(2, m, g, 1) = m;
      run.Reflections.Special_Refl(3, m, g, 1) = 0;
      run.Reflections.Special_Refl(4, m, g, 1) = 0;
    }
  }
  for (int s = 98; s <= 117; ++s) {
    // The value is the slot number divided by 1000, so a listed value tells which slot was read:
    // 0.113 in the row of reflection 2 2 0 comes from slot 113, the first of the second block of
    // phase 2.
    run.Model.PHASE_PARAMS(1, s, 1) = {static_cast<float>(s) / 1000.0f, 0.0f, 0};
    run.Model.PHASE_PARAMS(2, s, 1) = {static_cast<float>(s) / 1000.0f, 0.0f, 0};
  }
  struct Case {
    int phase, uni;
    const char* row;
  } cases[] = {
      {1, 0, "   1   1   0    0     0.09800     0.00000     0.09900     0.00000     0.10000     0.00000     0.10100"},
      {2, 0, "   2   2   0    0     0.11300     0.00000     0.11400     0.00000     0.11500     0.00000     0.11600"},
      {2, 1, "   2   1   0    0       0.108       0.000     0.10900     0.00000"},
  };
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    n_ = 0;
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    // Run is not used because it fixes the phase at 1. Its steps are repeated here with the phase
    // of the case.
    PROFILE_RESULTS(run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Codes, run.Results, 1, c.phase, n_, true, false, rec_);
    const std::string out = Out();
    EXPECT_TRUE(Has(out, "\n\n => Parameters of special reflections selected by the user:\n"
                         "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma"
                         "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma\n"))
        << out;
    EXPECT_TRUE(Has(out, c.row)) << c.phase << "\n" << out;
    Reopen();
  }
  run.Reflections.Special_Refl.Release();
}

// ---------------------------------------------------------------------------
// One phase's profile section of one cycle, character for character
// ---------------------------------------------------------------------------

class Profile_Block : public Profile_Listings {
 protected:
  void SetUp() override {
    Profile_Listings::SetUp();
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
    Open(2, "run.rpa");
    // Slot numbers are kept as floats beside the values; they are small integers, which a float
    // holds exactly, so the cast back to int is lossless.
    const float values[][2] = {{Phase_Slot::Scale, 0.0123456f}, {Phase_Slot::Shape1, 0.35f}, {Phase_Slot::Bov, 0.12f},
                               {Phase_Slot::U, 0.0152f},        {Phase_Slot::V, -0.0211f},  {Phase_Slot::W, 0.0134f},
                               {Phase_Slot::Pref1, 1.05f},      {Phase_Slot::Asy1, 0.044f}, {Phase_Slot::X, 0.0021f},
                               {Phase_Slot::Str1, 0.5f},        {Phase_Slot::GauSiz, 0.01f}, {Phase_Slot::LorSiz, 0.2f},
                               {Phase_Slot::S_L, 0.021f},       {Phase_Slot::D_L, 0.011f}};
    for (const auto& v : values) Set(run, static_cast<int>(v[0]), v[1]);
    // Scale and U are set a second time, now with parameter numbers, because the loop has just
    // written them as fixed slots.
    Set(run, Phase_Slot::Scale, 0.0123456f, 1, 1.0f);
    Set(run, Phase_Slot::U, 0.0152f, 2, 1.0f);
    Set(run, Phase_Slot::Cell_a, 1.0f / 16.0f, 3, 1.0f);
    Set(run, Phase_Slot::Cell_b, 1.0f / 16.0f, 3, 1.0f);
    Set(run, Phase_Slot::Cell_c, 1.0f / 16.0f, 3, 1.0f);
    run.Model.Phase_Data_Set(1).Items.Laue = Laue_Class::Cubic_High;
    Refine(run, 1, 0.0001f, 1.0e-10f);
    Refine(run, 2, -0.0010f, 4.0e-8f);
    // The shift is 0, so the cell stays at 4, but the deviation is not: 4^3 / 2 * 1e-6 = 0.000032.
    Refine(run, 3, 0.0f, 1.0e-12f);
  }
};

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST_F(Profile_Block, OneCycleOfAPhaseIsPinned) {
  Run(run, true, true);
  // Blanks at line ends, as after the section titles, and the empty first line belong to the
  // expected text; an editor that trims them breaks the comparison. The refined rows follow from
  // SetUp: the scale is 0.0123456 + 0.0001 and U is 0.0152 - 0.001 = 0.0142 with deviation
  // sqrt(4e-8) = 0.0002.
  EXPECT_EQ(Out(), R"(
 ==> PROFILE PARAMETERS FOR PATTERN#  1

 => Overall scale factor:      0.012445600     0.000100000     0.000010000
 => Eta(p-Voigt) or m(Pearson VII):   0.350000  0.000000  0.000000
 => Overall tem. factor:     0.120000    0.000000    0.000000
 => Halfwidth parameters: 
         0.014200   -0.001000    0.000200
        -0.021100    0.000000    0.000000
         0.013400    0.000000    0.000000
 => Cell parameters: 
        4.000000    0.000000    0.000032
        4.000000    0.000000    0.000032
        4.000000    0.000000    0.000032
       90.000000    0.000000    0.000000
       90.000000    0.000000    0.000000
       90.000000    0.000000    0.000000
 => Preferred orientation: 
         1.050000    0.000000    0.000000
         0.000000    0.000000    0.000000
 => Asymmetry parameters: 
         0.044000    0.000000    0.000000
         0.000000    0.000000    0.000000
         0.000000    0.000000    0.000000
         0.000000    0.000000    0.000000
 => X and Y parameters: 
         0.002100    0.000000    0.000000
         0.000000    0.000000    0.000000
 => Strain parameters: 
         0.500000    0.000000    0.000000
         0.000000    0.000000    0.000000
         0.000000    0.000000    0.000000
 => Size   parameters (G,L): 
         0.010000    0.000000    0.000000
         0.200000    0.000000    0.000000
 => Further shape parameters (S_L and D_L): 
       0.021000  0.000000  0.000000
       0.011000  0.000000  0.000000
)");
  // Here the cell comes before the scale, and the shifts are left out. With five decimals the cell
  // deviation 0.000032 appears as 0.00003.
  EXPECT_EQ(Sum(), R"(
 ==> PROFILE PARAMETERS FOR PATTERN#  1

 => Cell parameters      :
                              4.00000   0.00003
                              4.00000   0.00003
                              4.00000   0.00003
                             90.00000   0.00000
                             90.00000   0.00000
                             90.00000   0.00000
 
 => overall scale factor :      0.012445600     0.000010000
 => Eta(p-v) or m(p-vii) :    0.35000   0.00000
 => Overall tem. factor  :    0.12000   0.00000
 => Halfwidth parameters :    0.01420   0.00020
                             -0.02110   0.00000
                              0.01340   0.00000
 => Preferred orientation:    1.05000   0.00000
                              0.00000   0.00000
 => Asymmetry parameters :    0.04400   0.00000
                              0.00000   0.00000
                              0.00000   0.00000
                              0.00000   0.00000
 => X and y parameters   :    0.00210   0.00000
                              0.00000   0.00000
 => Strain parameters    :    0.50000   0.00000
                              0.00000   0.00000
                              0.00000   0.00000
 => Size parameters (G,L):    0.01000   0.00000
                              0.20000   0.00000

 => Add. shape parameters: 
                              0.02100   0.00000
                              0.01100   0.00000


)");
  // The cell has its deviations in a SIGM record of its own, while the later records alternate
  // value and deviation: HUVW holds U, its deviation, V, its deviation, W, its deviation. The S_L
  // and D_L values of the listing have no record here.
  EXPECT_EQ(Rpa(), R"(CELL    4.00000   4.00000   4.00000  90.00000  90.00000  90.00000
SIGM    0.00003   0.00003   0.00003   0.00000   0.00000   0.00000
NNVK     0
SCAL    0.012445600   0.000010000
SHAP   0.35000  0.00000
BOVE    0.1200   0.0000
HUVW    0.0142   0.0002  -0.0211   0.0000   0.0134   0.0000
PREF    1.0500   0.0000   0.0000   0.0000
ASYM    0.0440   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000
XYPA    0.0021   0.0000   0.0000   0.0000
STRA    0.5000   0.0000   0.0000   0.0000   0.0000   0.0000
SIZE    0.0100   0.0000   0.2000   0.0000
)");
}

}  // namespace
}  // namespace ks
