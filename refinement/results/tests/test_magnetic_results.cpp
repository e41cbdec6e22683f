// Tests of the magnetic part of the cycle listing: the moment update and its corrections,
// the Cartesian and spherical listings and records, the domain populations, the moment
// restraints and the magnetization per cell.
#include <cmath>
#include <string>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/magnetic_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Fixture for the moment listings: one phase and one refined pattern on an orthogonal 4 x 5 x 6
// cell, with magnetic atoms of occupancy 0.5. A test writes start values through V, ties them to
// numbered parameters with Code, gives a parameter its shift and variance with Refine, and then
// runs Cycle. The results are read back from the model, from run.Results and from the text of
// Out() and Sum().
class Magnetic_Results : public results_test::Store_Test {
 protected:
  // The base SetUp runs first because the lines after it write into the run it prepares. Atoms(1)
  // comes last, so a test starts with one magnetic atom whose slots are cleared apart from the
  // occupancy.
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.NCY = 5;
    run.Model.RUN_ITEMS.R_at = 1.0f;
    run.Model.RUN_ITEMS.R_pr = 1.0f;
    run.Model.RUN_ITEMS.Nre = 0;
    auto& ph = run.Model.Phase_Data_Set(1);
    ph.Items.Jbt = Kind_Of(1);
    ph.Items.Magdom_Set = 0;
    // The cell is given twice, here as metrics of the phase and below as Pattern_Cell of pattern
    // 1. A test that changes the cell must keep the two in step.
    orvl::Set_Cell_Metrics({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, ph.Cell);
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f};
    Atoms(1);
  }
  // Makes n atoms of phase 1, Mn1 to Mn<n>, with N_t = 1. Values and codes in their slots are
  // wiped, so call it before V and Code. Atoms above n keep what they held; only the count leaves
  // them out.
  void Atoms(int n) {
    run.Model.NATM(1) = n;
    for (int a = 1; a <= n; ++a) {
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      run.Model.Atom_Data_Set(a).Label = "Mn" + std::to_string(a);
      run.Model.Atom_Data_Set(a).Items.N_t = 1;
      for (int s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{};
      run.Model.ATOM_PARAMS(a, Atom_Slot::Occ).Value = 0.5f;
    }
  }
  // Returns a reference, so the same call sets a start value and reads the updated one. In the
  // Cartesian description slots 6 to 8 hold Mx, My, Mz, slots 9 to 11 the imaginary components and
  // 12 the phase; in the spherical one 6 is the modulus and 7 and 8 are Phi and Theta.
  float& V(int a, int s) { return run.Model.ATOM_PARAMS(a, s).Value; }
  // Ties slot s of atom a to parameter k with multiplier m. With the default m = 1 the slot moves
  // by the parameter's full shift.
  void Code(int a, int s, int k, float m = 1.0f) {
    run.Model.ATOM_PARAMS(a, s).Number = k;
    run.Model.ATOM_PARAMS(a, s).Code = m;
  }
  // Rebuilds the refined set from the codes before the update, so codes set just before the call
  // take part. The counter and the record flags start afresh on each call. Tests that read Out()
  // pass listed, and those that read Sum() pass final.
  void Cycle(bool listed, bool final) {
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    std::int32_t n = 0;
    Recorded_Flags rec = New_Recorded_Flags(run.Limits);
    MAG_WRITE(run.Model, run.Lsq, run.Cycle, run.Messages, run.Codes, run.Results, 1, n, listed, final, rec);
  }
};

TEST_F(Magnetic_Results, CartesianLinesArePinned) {
  V(1, 6) = 2.0f;
  V(1, 8) = 1.0f;
  Code(1, 6, 2);
  // The last argument is a variance: 0.04 gives the deviation 0.200 in the listing.
  Refine(run, 2, 0.5f, 0.04f);
  Cycle(true, true);
  EXPECT_FLOAT_EQ(V(1, 6), 2.5f);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[2], " => Magnetic moment parameters, shifts, and standard deviations");
  EXPECT_EQ(out[4], " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM"
                    "   MPhas dMPhas sMPhas");
  // M = sqrt(2.5^2 + 1^2) = 2.6926 and sM = 0.2 x 2.5 / 2.6926 = 0.185695, rounded here to 0.1857.
  EXPECT_EQ(out[5], " Mn1       2.500  0.500  0.200   0.000  0.000  0.000   1.000  0.000  0.000   2.6926   0.1857 "
                    " 0.0000 0.0000 0.0000");
  EXPECT_EQ(out[6], "           0.000  0.000  0.000   0.000  0.000  0.000   0.000  0.000  0.000   0.0000   0.0000 "
                    " 0.0000 0.0000 0.0000-> Imaginary components");
  ASSERT_EQ(sum.size(), 7u);
  EXPECT_EQ(sum[1], " ==> MAGNETIC MOMENT PARAMETERS:");
  // The summary gives deviations in units of the last digit and cuts them off: 0.185695 becomes
  // 1856, not 1857.
  EXPECT_EQ(sum[5], " Mn1      2.500(200)   0.000(  0)   1.000(  0)    2.6926(1856)    0.0000(   0)");
  // The moment along the axes stays for the magnetization and the structure files.
  ASSERT_EQ(run.Results.MOM_AXES[0].size(), 1u);
  EXPECT_FLOAT_EQ(run.Results.MOM_AXES[0][0][0], 2.5f);
  EXPECT_FLOAT_EQ(run.Results.SMOM_AXES[0][0][0], 0.2f);
  EXPECT_FLOAT_EQ(run.Results.MOM_OCC[0][0], 0.5f);
}

// The modulus is 1 and lies along Mx, so its deviation would be 2, which has no room in four
// digits after the point. It is held at 0.9999, while the deviation of Mx itself stays 2.00000 in
// the SIGM record.
TEST_F(Magnetic_Results, LargeModulusDeviationIsCappedAndPhaseFolded) {
  V(1, 6) = 1.0f;
  V(1, 12) = 2.5f;
  Code(1, 6, 2);
  Code(1, 12, 3);
  Refine(run, 2, 0.0f, 4.0f);   // sigma 2
  Refine(run, 3, 0.25f, 0.0f);  // 2.75 folds to 0.75
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  Cycle(false, true);
  EXPECT_FLOAT_EQ(V(1, 12), 0.75f);
  EXPECT_NE(Sum().find("1.0000(9999)"), std::string::npos);
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  ASSERT_EQ(rpa.size(), 4u);  // MOMR, SIGM, MOMI, SIGM
  EXPECT_EQ(rpa[0], "MOMR Mn1      1.00000   0.00000   0.00000   1.00000   0.75000");
  EXPECT_EQ(rpa[1], "SIGM        2.00000   0.00000   0.00000   0.99990   0.00000");
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(0);
}

// The shift takes the moment from 0.0004 to -0.0004, and the update replaces it by 0.001. The
// angles lose whole turns but keep their sign: 370 becomes 10 and -370 becomes -10, not 350.
TEST_F(Magnetic_Results, SphericalAnglesWrapAndMomentStaysAwayFromZero) {
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(-1);
  V(1, 6) = 0.0004f;
  V(1, 7) = 360.0f;
  V(1, 8) = -360.0f;
  Code(1, 6, 2);
  Code(1, 7, 3);
  Code(1, 8, 4);
  Refine(run, 2, -0.0008f, 0.0f);
  Refine(run, 3, 10.0f, 0.0f);
  Refine(run, 4, -10.0f, 0.0f);
  Cycle(false, false);
  EXPECT_FLOAT_EQ(V(1, 6), 0.001f);
  EXPECT_FLOAT_EQ(V(1, 7), 10.0f);
  EXPECT_FLOAT_EQ(V(1, 8), -10.0f);
}

TEST_F(Magnetic_Results, SphericalMomentGivesAxesWithPropagatedDeviations) {
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(-1);
  V(1, 6) = 3.0f;  // along b: Phi 90, Theta 90
  V(1, 7) = 90.0f;
  V(1, 8) = 90.0f;
  Code(1, 6, 2);
  Refine(run, 2, 0.0f, 0.01f);
  Cycle(false, true);
  ASSERT_EQ(run.Results.MOM_AXES[0].size(), 1u);
  EXPECT_NEAR(run.Results.MOM_AXES[0][0][1], 3.0f, 1e-5f);
  EXPECT_NEAR(run.Results.MOM_AXES[0][0][0], 0.0f, 1e-5f);
  EXPECT_NEAR(run.Results.SMOM_AXES[0][0][1], 0.1f, 1e-5f);
  // The minus sign of the c component is part of the expected text. Cos 90 is not exactly 0 in
  // floating point, so a tiny negative value prints as -0.000, and a change in the arithmetic may
  // alter this string.
  EXPECT_NE(Sum().find("0.000( 0.000)    3.000( 0.100)   -0.000( 0.000)"), std::string::npos) << Sum();
}

TEST_F(Magnetic_Results, MomentsAreSizedToThePhase) {
  Atoms(60);  // more magnetic atoms than a fixed table of 48 would hold
  V(60, 7) = 1.5f;
  Cycle(false, false);
  ASSERT_EQ(run.Results.MOM_AXES[0].size(), 60u);
  EXPECT_FLOAT_EQ(run.Results.MOM_AXES[0][59][1], 1.5f);
  Atoms(1);
}

TEST_F(Magnetic_Results, PhaseInNoPatternSaysSoAndSkipsTheModulus) {
  run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 0;
  V(1, 6) = 2.0f;
  Code(1, 6, 2);
  Refine(run, 2, 0.5f, 0.04f);
  Cycle(true, false);
  EXPECT_FLOAT_EQ(V(1, 6), 2.5f);  // updated all the same
  const std::string out = Out();
  EXPECT_NE(out.find(" Phase 1 is in no pattern: its magnetic moments are updated but not listed"), std::string::npos);
  EXPECT_EQ(out.find(" Mn1 "), std::string::npos);
}

// The imaginary part is kept perpendicular to the real one by solving Mx Ix + My Iy + Mz Iz = 0
// for Iz. With Mz = 0 there is nothing to divide by and Iz keeps its 0.7. The second cycle has Mx
// = Ix = Mz = 1 and gives Iz = -1.
TEST_F(Magnetic_Results, PerpendicularImaginaryPartWithZeroDenominatorIsLeft) {
  run.Model.Phase_Data_Set(1).Items.Hel = Helix_Model::Perpendicular;
  V(1, 9) = 1.0f;
  V(1, 11) = 0.7f;
  Code(1, 8, 2);
  Refine(run, 2, 0.0f, 0.0f);  // Mz refined, all real components 0
  Cycle(false, false);
  EXPECT_FLOAT_EQ(V(1, 11), 0.7f);
  V(1, 6) = 1.0f;
  V(1, 8) = 1.0f;
  V(1, 10) = 0.0f;
  Cycle(false, false);
  // Orthogonal axes: Iz = -(Mx Ix) / Mz.
  EXPECT_FLOAT_EQ(V(1, 11), -1.0f);
}

// One set of populations and the entry to check after a cycle: l is the row and k the domain
// within it, both counted from 0. The second row of pop is filled only for the chiral case.
struct Domain_Case {
  int nd;
  bool chiral;
  std::array<std::array<float, 24>, 2> pop;
  int l, k;
  float expected;
};

TEST_F(Magnetic_Results, DomainPopulationsSumToOne) {
  const Domain_Case cases[] = {
      {3, false, {{{0.5f, 0.3f, 0.3f}, {}}}, 0, 2, 0.2f},
      {2, true, {{{0.4f, 0.3f}, {0.1f, 0.9f}}}, 1, 1, 0.2f},
      {1, false, {{{0.3f}, {}}}, 0, 0, 1.0f},
  };
  run.Model.Phase_Data_Set(1).Items.Magdom_Set = 1;
  for (const Domain_Case& c : cases) {
    Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(1);
    d = {};
    d.N_Domains = c.nd;
    d.Chiral = c.chiral;
    d.Population = c.pop;
    Cycle(false, false);
    EXPECT_NEAR(d.Population[static_cast<std::size_t>(c.l)][static_cast<std::size_t>(c.k)], c.expected, 1e-6f);
  }
  run.Model.MAGDOM_PARAMS(1) = {};
}

TEST_F(Magnetic_Results, NegativeDomainMultiplierGivesNegativeSigmaAndNoRecord) {
  run.Model.Phase_Data_Set(1).Items.Magdom_Set = 1;
  Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(1);
  d = {};
  d.N_Domains = 12;
  d.Population[0][0] = 0.5f;
  d.Number[0][0] = 5.0f;
  d.Code[0][0] = -1.0f;
  Refine(run, 5, 0.1f, 0.0004f);
  // Zeroed after Refine, so that a value written by the cycle would show in the check below.
  run.Lsq.VALX(5) = 0.0f;
  Cycle(true, true);
  EXPECT_FLOAT_EQ(d.Population[0][0], 0.4f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(5), 0.0f);
  const auto out = Lines_Of(Out());
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[2], " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): ");
  // The multiplier -1 turns the shift 0.1 into -0.1, giving 0.5 - 0.1 = 0.4. The deviation
  // sqrt(0.0004) = 0.02 takes the same sign and is listed as -0.02.
  EXPECT_EQ(out[4], "      Domain # 1 Pop:     0.40000    -0.10000    -0.02000");
  EXPECT_NE(Sum().find("      Domain #12 Pop:"), std::string::npos);
  d = {};
}

TEST(Magnetization, SumsOverAtomsAndOperators) {
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, cell);
  const orvl::Int_Matrix_3x3 e{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // The arguments after the operators are moments, their deviations and occupancies, one entry per
  // atom. With the identity alone, 2 x 0.5 gives 1 along a.
  Magnetization_Type m = Cell_Magnetization(cell, {e}, {{2.0f, 0.0f, 0.0f}}, {{0.1f, 0.0f, 0.0f}}, {0.5f});
  EXPECT_NEAR(m.M[0], 1.0f, 1e-6f);
  EXPECT_NEAR(m.Sigma[0], std::sqrt(3.0f * 0.05f * 0.05f), 1e-6f);
  EXPECT_NEAR(m.Modulus, 1.0f, 1e-6f);
  EXPECT_NEAR(m.Modulus_Sigma, 0.0866f, 1e-4f);
  // An empty operator list adds up nothing, so the modulus is exactly 0.
  m = Cell_Magnetization(cell, {}, {{2.0f, 0.0f, 0.0f}}, {{0.1f, 0.0f, 0.0f}}, {0.5f});
  EXPECT_EQ(m.Modulus, 0.0f);
  // Monoclinic: a moment along c counts through the c column of the Cartesian matrix.
  orvl::Set_Cell_Metrics({4.0f, 5.0f, 6.0f}, {90.0f, 120.0f, 90.0f}, cell);
  const orvl::Int_Matrix_3x3 two{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  m = Cell_Magnetization(cell, {e, two}, {{1.0f, 0.0f, 1.0f}}, {{0.0f, 0.0f, 0.0f}}, {1.0f});
  EXPECT_EQ(m.Modulus, 0.0f);  // a moment in the ac plane cancels under 2_y (without time reversal)
  m = Cell_Magnetization(cell, {e}, {{1.0f, 0.0f, 1.0f}}, {{0.0f, 0.0f, 0.0f}}, {1.0f});
  // sqrt(1 + 1 + 2 cos 120) = 1; a sum that took the axes as orthogonal would give 1.414.
  EXPECT_NEAR(m.Modulus, 1.0f, 1e-5f);  // unit vectors along a and c at 120 degrees
}

TEST_F(Magnetic_Results, RestraintsAndMagnetizationAreListed) {
  auto& it = run.Model.Phase_Data_Set(1).Items;
  it.Mom = 1;
  it.Magnetic_Group = -1;
  // The figures reach the listing as they stand: 120 is printed as SM without a further factor of
  // GLOBAL_CHI2, and SM/S2 is 120 / 100 = 1.2.
  run.Cycle.MOMENT_FIGURES(1) = {120, 0.5f, 0.25f};
  run.Cycle.GLOBAL_CHI2 = 2.0f;
  run.Cycle.CHI2_POWDER_SUM = 100.0f;
  V(1, 6) = 2.0f;
  Cycle(true, true);
  const std::string sum = Sum();
  EXPECT_NE(sum.find(" => Restraints(mag):\n         Sum{W(Mobs-Mcal)**2}/** =   0.500         SM/S2 =     1.20000\n"
                     "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =    120.    \n"),
            std::string::npos)
      << sum;
  EXPECT_NE(sum.find("   Rms=Sqrt{Sum[Mobs-Mcal]**2/**}=    0.2500"), std::string::npos);
  EXPECT_NE(sum.find(" => Magnetization Vector per unit cell:"), std::string::npos);
  // The listing has two spaces before "per" and the summary one, so the two searches cannot share
  // a string.
  EXPECT_NE(Out().find(" => Magnetization Vector  per unit cell:"), std::string::npos);
  it.Mom = 0;
  it.Magnetic_Group = 0;
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// Reuses the fixture unchanged under its own suite name, for the basis-vector, conical and helical
// descriptions.
class Moment_Descriptions : public Magnetic_Results {};

TEST_F(Moment_Descriptions, BasisCoefficientsRoundTheirDeviations) {
  auto& ph = run.Model.Phase_Data_Set(1);
  ph.Items.Isy = Symmetry_Input::Basis_Functions;
  ph.Items.N_Bas = 11;
  ph.Basis_Imaginary = {};
  ph.Basis_Imaginary[1] = 1;
  V(1, 6) = 0.5f;
  V(1, 7) = 1.25f;
  Code(1, 6, 2);
  Code(1, 7, 3);
  Code(1, 8, 4);
  // Deviations are rounded here to units of the fourth decimal: 0.00026 gives 3 and 0.00004 gives
  // 0. The 1.5 below would need 15000, too wide for four places, and prints as asterisks.
  Refine(run, 2, 0.0f, 0.00026f * 0.00026f);
  Refine(run, 3, 0.0f, 0.00004f * 0.00004f);
  Refine(run, 4, 0.0f, 1.5f * 1.5f);
  Cycle(true, true);
  const auto sum = Lines_Of(Sum());
  ASSERT_GE(sum.size(), 12u);
  EXPECT_EQ(sum[2], " ==>  COEFFICIENTS OF BASIS VECTORS: ");
  EXPECT_EQ(sum[5], "        C1:0    C2:1    C3:0    C4:0    C5:0    C6:0    C7:0    C8:0    C9:0  ");
  // Basis_Imaginary counts from 0, so entry 1 appears as C2:1. Nine flags fill this line, and the
  // tenth and eleventh follow on the next with C* for their two-digit numbers.
  EXPECT_EQ(sum[6], "  C*:0    C*:0  ");
  EXPECT_EQ(sum[8], "   Mn1    C1=   0.5000(   3) C2=   1.2500(   0) C3=   0.0000(****)");
  EXPECT_EQ(sum[11], "          Phase/2pi=   0.0000(   0)");
}

TEST_F(Moment_Descriptions, ConeAxisIsListedOnceOnTheFirstAtom) {
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(5);
  Atoms(2);
  V(1, 6) = 3.0f;
  V(1, 9) = 370.0f;
  Code(1, 9, 2);
  // The shift is zero, so the change of the angle from 370 to 10 comes from the folding alone.
  Refine(run, 2, 0.0f, 0.0f);
  V(2, 6) = 2.0f;
  Cycle(true, true);
  EXPECT_FLOAT_EQ(V(1, 9), 10.0f);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[5], " Mn1       3.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000");
  EXPECT_EQ(out[6], "          10.000000  0.000000  0.000000  0.000000  0.000000  0.000000");
  EXPECT_EQ(out[7], " Mn2       2.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000");
  ASSERT_EQ(sum.size(), 10u);
  EXPECT_EQ(sum[6], " Mn1         3.0000    0.0000    0.0000   10.0000    0.0000");
  // The second atom's row stops after three values, because the two cone-axis columns stand on the
  // first atom.
  EXPECT_EQ(sum[8], " Mn2         2.0000    0.0000    0.0000");
}

// Both magnitudes start at 0, slot 7 through the reset in Atoms, and are raised to 0.0001. This
// floor differs from the 0.001 of the plain spherical description.
TEST_F(Moment_Descriptions, HelixKeepsMagnitudesAwayFromZero) {
  auto& it = run.Model.Phase_Data_Set(1).Items;
  it.Jbt = Kind_Of(-1);
  it.Hel = Helix_Model::Multi_Helix;
  V(1, 6) = 0.0f;
  V(1, 8) = -370.0f;
  Code(1, 8, 2);
  Refine(run, 2, 0.0f, 0.0f);
  Cycle(true, true);
  EXPECT_FLOAT_EQ(V(1, 6), 1.0e-4f);
  EXPECT_FLOAT_EQ(V(1, 7), 1.0e-4f);
  EXPECT_FLOAT_EQ(V(1, 8), -10.0f);
  const auto sum = Lines_Of(Sum());
  ASSERT_GE(sum.size(), 7u);
  EXPECT_EQ(sum[5], " Mn1       0.0001    0.0001  -10.0000    0.0000    0.0000    0.0000");
}

}  // namespace
}  // namespace ks
