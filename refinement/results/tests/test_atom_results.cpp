// Tests of the atom update and listing and of the U-tensor eigen analysis.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Drives ATOM_RESULTS and U_EIGEN_LIST on a small two-atom phase and compares the updated model
// and the text they write. A test fills parameter slots with Slot, gives the shift and variance of
// a refined number with Refine, then calls Run, which rebuilds the refined set before the update.
// The text is read back from three outputs: the cycle listing (Out), the summary (Sum) and the
// record file run.rpa on unit 2. The eigen tests skip Run and call U_EIGEN_LIST directly, so they
// depend only on the cell set beforehand and the six betas passed in.
class Atom_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.R_at = 1.0f;
    run.Model.RUN_ITEMS.R_an = 1.0f;
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    run.Model.NATM(1) = 2;
    // The c axis differs from a and b on purpose: a length scaled by the wrong axis would come out
    // four times too small in the layered test.
    Set_Cell(run, 5.0f, 5.0f, 20.0f, 90.0f, 90.0f, 90.0f);
    for (int a = 1; a <= 2; ++a) {
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      run.Model.Atom_Data_Set(a).Label = a == 1 ? "Fe1" : "O2";
      // Atom 1 gets multiplicity 4 and atom 2 gets 8; the 4 is the last column of the summary line
      // expected for Fe1.
      run.Model.Atom_Data_Set(a).Items.Site_Mult = 4 * a;
      run.Model.Atom_Data_Set(a).Items.N_t = 0;
    }
    Open(2, "run.rpa");
  }
  static void Set_Cell(Run_Type& run, float a, float b, float c, float al, float be, float ga) {
    orvl::Set_Cell_Metrics({a, b, c}, {al, be, ga}, run.Model.Phase_Data_Set(1).Cell, "A");
  }
  // The argument order differs from the stored order: the slot holds value, multiplier, refined
  // number. With the defaults the number is 0, which leaves the parameter fixed, so its shift and
  // deviation are listed as zero.
  static void Slot(Run_Type& run, int atom, int s, float v, int k = 0, float m = 0.0f) {
    run.Model.ATOM_PARAMS(atom, s) = {v, m, k};
  }
  // Slots may have been given new numbers since the last call, so the refined set is rebuilt
  // before ATOM_RESULTS uses it. The flags are renewed too, otherwise a number recorded in an
  // earlier call could count as already recorded in this one.
  void Run(Run_Type& run, bool listed, bool final) {
    rec_ = New_Recorded_Flags(run.Limits);
    std::int32_t n = 0;
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    ATOM_RESULTS(run.Model, run.Lsq, run.Cycle, run.Codes, run.Results, 1, n, listed, final, rec_);
  }
  Recorded_Flags rec_;
};

// Follows two refined slots through the three outputs: x goes from 0.125 to 0.126 with shift
// 0.001, and B from 0.5 to 0.45 with shift -0.05. The last argument of Refine is a variance, so
// 0.0004 gives a deviation of 0.02, shown as 20 units of the third decimal in the summary.
TEST_F(Atom_Results, ListingLinesOfOneCycle) {
  Slot(run, 1, 1, 0.125f, 1, 1.0f);
  Slot(run, 1, 2, 0.25f);
  Slot(run, 1, 3, 0.375f);
  Slot(run, 1, 4, 0.5f, 2, 1.0f);
  Slot(run, 1, 5, 1.0f);
  Refine(run, 1, 0.001f, 0.000123f * 0.000123f);  // sigma of x: 0.000123
  Refine(run, 2, -0.05f, 0.0004f);
  // These three integers come back as the tail of the ATOM record, 0, 0 and 1.
  run.Model.Atom_Data_Set(1).Items.In = 0;
  run.Model.Atom_Data_Set(1).Items.Fin = 0;
  run.Model.Atom_Data_Set(1).Items.Spc = 1;
  Run(run, true, true);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[0], " => New parameters, shifts, and standard deviations");
  EXPECT_EQ(out[2],
            " Atom        x       dx      sx       y       dy      sy       z       dz      sz       B       dB      sB"
            "      occ.    docc.   socc.");
  EXPECT_EQ(out[4],
            " Fe1      0.12600 0.00100 0.00012  0.25000 0.00000 0.00000  0.37500 0.00000 0.00000  0.45000-0.05000"
            " 0.02000  1.00000 0.00000 0.00000");
  ASSERT_GE(sum.size(), 5u);
  EXPECT_EQ(sum[1], " ==> ATOM PARAMETERS:");
  EXPECT_EQ(sum[3], "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult");
  // The deviation of x is 12.3 units of the fifth decimal: truncated to 12.
  EXPECT_EQ(sum[4], " Fe1     0.12600(  12)  0.25000(   0)  0.37500(   0)  0.450( 20)  1.000(  0)    4");
  // One ATOM and one SIGM line for each of the two atoms.
  ASSERT_EQ(rpa.size(), 4u);
  EXPECT_EQ(rpa[0], "ATOM Fe1      0.12600   0.25000   0.37500   0.45000   1.00000  0  0    1");
  EXPECT_EQ(rpa[1], "SIGM        0.00012   0.00000   0.00000   0.02000   0.00000");
}

// In a layered phase the listing and summary show the layer coordinate multiplied by the cell
// length, while the record file keeps the fraction 0.11, so a reader of the records must not
// divide by c again.
TEST_F(Atom_Results, LayeredCoordinateIsListedInAngstroms) {
  run.Model.Phase_Data_Set(1).Items.Layer_Type = 3;  // LAYER_C, c = 20
  Slot(run, 1, 3, 0.1f, 1, 1.0f);
  Refine(run, 1, 0.01f, 0.0001f);
  Run(run, true, true);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  // z 0.11, dz 0.01, sz 0.01, each times 20.
  EXPECT_NE(out[4].find(" 2.20000 0.20000 0.20000 "), std::string::npos) << out[4];
  // A deviation of 0.2 is 20000 units of the fifth decimal, which overflows the four-character
  // field and prints as asterisks.
  EXPECT_NE(sum[4].find(" 2.20000(****)"), std::string::npos) << sum[4];
  EXPECT_NE(rpa[0].find("   0.11000"), std::string::npos) << rpa[0];
}

// A deviation of 1.7 appears as 1.00000 in the listing and the record file and as 999 in the
// summary, but SVALX must keep the full 1.7 for later use.
TEST_F(Atom_Results, LargeDeviationsAreCappedInTheListingOnly) {
  Slot(run, 1, 5, 0.5f, 3, 1.0f);
  Refine(run, 3, 0.0f, 1.7f * 1.7f);
  Run(run, true, true);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  EXPECT_NE(sum[4].find(" 0.500(999)"), std::string::npos) << sum[4];
  // The last 24 characters are three columns of eight: value, shift and deviation of the
  // occupancy.
  EXPECT_EQ(out[4].substr(out[4].size() - 24), " 0.50000 0.00000 1.00000");
  EXPECT_EQ(rpa[1], "SIGM        0.00000   0.00000   0.00000   0.00000   1.00000");
  EXPECT_FLOAT_EQ(run.Lsq.SVALX(3), 1.7f);
}

TEST_F(Atom_Results, ConstrainedAtomsRecordTheFirstPositiveCarrier) {
  struct Case {
    float m1, m2;
    float expect;
  } cases[] = {{1.0f, 0.5f, 0.3f}, {-1.0f, 0.5f, 0.25f}, {-1.0f, -1.0f, 0.0f}};
  for (const auto& c : cases) {
    Slot(run, 1, 1, 0.2f, 5, c.m1);
    Slot(run, 2, 1, 0.2f, 5, c.m2);
    Refine(run, 5, 0.1f, 0.0f);
    // Cleared before the run so that the last case can tell an untouched entry, 0, from a value
    // left by the previous case.
    run.Lsq.VALX(5) = 0.0f;
    Run(run, false, false);
    EXPECT_FLOAT_EQ(run.Lsq.VALX(5), c.expect) << c.m1 << " " << c.m2;
    EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::X).Value, 0.2f + 0.1f * c.m2);
  }
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Sum(), "");
}

// The slot moves only for phase kind 0 with the pattern flagged as refined; either clearing the
// flag or choosing kind 1 or 10 leaves the value at 1.
TEST_F(Atom_Results, SlotsOfTheFirstBlockByPhaseKind) {
  struct Case {
    int jbt;
    int refined;
    bool moves;
  } cases[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}, {10, 1, false}};
  for (const auto& c : cases) {
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(c.jbt);
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = c.refined;
    // Written again for each case, since the moving case leaves 1.5 here and the comparison below
    // is against 1.
    Slot(run, 1, 7, 1.0f, 6, 1.0f);
    Refine(run, 6, 0.5f, 0.0f);
    Run(run, false, false);
    EXPECT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Moment_1 + 1).Value != 1.0f, c.moves) << c.jbt << " " << c.refined;
  }
}

// With both atoms at N_t 0 neither output may mention betas. Setting N_t to 2 on a single atom is
// enough to bring the block and the eigen analysis into the listing.
TEST_F(Atom_Results, BetaBlockOnlyForAnisotropicPhases) {
  Run(run, true, true);
  EXPECT_EQ(Out().find("B11"), std::string::npos);
  EXPECT_EQ(Sum().find("Anisotropic"), std::string::npos);
  Open(7, "run.out");
  Open(8, "run.sum");
  run.Model.Atom_Data_Set(2).Items.N_t = 2;
  for (int q = 0; q < 6; ++q) Slot(run, 2, 13 + q, q < 3 ? 0.004f : 0.0f);
  // Overwrites the first beta with a refined one: 0.004 + 0.0002 = 0.0042, deviation 0.0001. The
  // summary prints betas times 10000, hence 42.0 with 1.0 on the line below it.
  Slot(run, 2, 13, 0.004f, 7, 1.0f);
  Refine(run, 7, 0.0002f, 1.0e-8f);
  Run(run, true, true);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  const auto beta_out = std::find(out.begin(), out.end(), " O2      0.004200  0.000200  0.000100  0.004000  0.000000  "
                                                          "0.000000  0.004000  0.000000  0.000000");
  EXPECT_NE(beta_out, out.end()) << Out();
  const auto beta_sum = std::find(sum.begin(), sum.end(), " O2         42.0    40.0    40.0     0.0     0.0     0.0");
  ASSERT_NE(beta_sum, sum.end());
  EXPECT_EQ(*(beta_sum + 1), "             1.0     0.0     0.0     0.0     0.0     0.0");
  EXPECT_NE(std::find(out.begin(), out.end(), "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)"), out.end());
}

// ---------------------------------------------------------------------------
// U-tensor eigen analysis
// ---------------------------------------------------------------------------

TEST_F(Atom_Results, EigenAnalysisAgreesWithNumpy) {
  // A data line holds six cell constants, six betas, three principal values in ascending order
  // followed by Uequiv, and nine absolute direction cosines, one row of three per axis.
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/u_eigen_reference.txt");
  ASSERT_TRUE(in.good());
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::array<float, 6> cell{};
    std::array<float, 6> beta{};
    std::array<double, 4> u{};
    std::array<std::array<double, 3>, 3> cosines{};
    for (auto& x : cell) s >> x;
    for (auto& x : beta) s >> x;
    for (auto& x : u) s >> x;
    for (auto& k : cosines)
      for (auto& x : k) s >> x;
    ASSERT_TRUE(s) << line;
    Set_Cell(run, cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
    std::array<float, 6> b4{};
    // U_EIGEN_LIST takes betas multiplied by 10000, while the reference file stores them plain.
    for (int i = 0; i < 6; ++i) b4[i] = beta[i] * 10000.0f;
    U_EIGEN_LIST(run.Model, run.Results, 1, b4);
    ASSERT_TRUE(run.Results.U_EIGEN.Positive);
    // The diagonalisation promises no order, so the indices are sorted by value to line up with
    // the ascending reference; the cosines are then looked up through the same indices.
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(),
              [&](int i, int j) { return run.Results.U_EIGEN.Values[i] < run.Results.U_EIGEN.Values[j]; });
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(run.Results.U_EIGEN.Values[order[k]], u[k], 2e-5 * u[2]) << line;
      // Axes of a repeated value are any orthonormal pair: only single values fix their axis.
      const bool single = (k == 0 || u[k] - u[k - 1] > 1e-6 * u[2]) && (k == 2 || u[k + 1] - u[k] > 1e-6 * u[2]);
      if (!single) continue;
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(std::fabs(run.Results.U_EIGEN.Cosines[order[k]][j]), cosines[k][j], 2e-4) << line << " axis " << k;
    }
    EXPECT_NEAR(run.Results.U_EIGEN.Uequiv, u[3], 2e-5 * u[2]) << line;
    ++cases;
  }
  // Guards against a reference file that lost lines, which would otherwise pass with fewer
  // comparisons.
  EXPECT_EQ(cases, 6);
}

// Bequiv is 8 pi^2 U = 0.4, and the displacement is the square root of U, 0.07118. The first call
// uses the cell from SetUp, where c = 20 makes the third value 0.0811 instead, so the second block
// also shows that the metric is read afresh on a call.
TEST_F(Atom_Results, EigenListingOfAnIsotropicAtom) {
  // b = 0.004 in a cubic cell of 5 A: U = b / (2 pi^2 a*^2) = 0.0050661 A**2.
  U_EIGEN_LIST(run.Model, run.Results, 1, {40.0f, 40.0f, 40.0f, 0.0f, 0.0f, 0.0f});
  Set_Cell(run, 5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  U_EIGEN_LIST(run.Model, run.Results, 1, {40.0f, 40.0f, 40.0f, 0.0f, 0.0f, 0.0f});
  const auto out = Lines_Of(Out());
  ASSERT_EQ(out.size(), 2 * 14u);
  const std::vector<std::string> tail(out.begin() + 14, out.end());
  // The axes of a threefold value are whatever orthonormal triple the diagonalisation
  // returns: the lines are checked up to the vector components and the angles.
  const std::vector<std::string> expect = {
      "",
      "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)",
      "        0.00507          ----",
      "        0.00507          ----",
      "        0.00507          ----",
      "",
      "    Isotropic temperature factor Uequiv(A**2):   0.0051",
      "    Isotropic temperature factor Bequiv(A**2):   0.4000",
      "",
      "     R.M.S. in ANGSTROMS ------       Angles with A, B, C",
      "        0.07118          ----",
      "        0.07118          ----",
      "        0.07118          ----",
      " ",
  };
  for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_EQ(tail[i].substr(0, expect[i].size()), expect[i]) << i;
  for (std::size_t i : {2u, 3u, 4u, 10u, 11u, 12u}) EXPECT_EQ(tail[i].size(), 62u) << tail[i];
}

// The third beta of -0.002 gives U = -0.0025330, which has no real root; the warning therefore
// replaces the table of displacements, while the equivalent factor is still computed and printed.
TEST_F(Atom_Results, NonPositiveTensorSkipsTheDisplacementTable) {
  Set_Cell(run, 5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  U_EIGEN_LIST(run.Model, run.Results, 1, {40.0f, 40.0f, -20.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(run.Results.U_EIGEN.Positive);
  const std::string out = Out();
  EXPECT_EQ(std::count(out.begin(), out.end(), '!'), 1);
  EXPECT_NE(out.find("\n   -> Matrix U non-positive definite! \n"), std::string::npos);
  EXPECT_EQ(out.find("R.M.S."), std::string::npos);
  // Uequiv keeps the negative principal value: (2 x 0.0050661 - 0.0025330) / 3.
  EXPECT_NEAR(run.Results.U_EIGEN.Uequiv, (2 * 0.0050661 - 0.0025330) / 3, 1e-6);
  EXPECT_NE(out.find("Uequiv(A**2):   0.0025\n"), std::string::npos) << out;
}

// Zero counts as positive here: only a negative principal value triggers the warning, so an atom
// without displacement still gets a full analysis.
TEST_F(Atom_Results, ZeroBetasGiveZeroDisplacements) {
  Set_Cell(run, 5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  U_EIGEN_LIST(run.Model, run.Results, 1, {});
  EXPECT_TRUE(run.Results.U_EIGEN.Positive);
  EXPECT_EQ(run.Results.U_EIGEN.Uequiv, 0.0f);
  const std::string out = Out();
  EXPECT_NE(out.find("Bequiv(A**2):   0.0000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("        0.00000          ----"), std::string::npos);
}

}  // namespace
}  // namespace ks
