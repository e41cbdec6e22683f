// The cost terms against numpy transcriptions of their formulas (tools/tavrin/
// cost_terms_oracle.py), the weighted sum, and the incremental path against the full one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "library/keywords/refinement_keywords.hpp"
#include "programs/tavrin/tavrin.hpp"
#include "programs/tavrin/tests/tavrin_test_support.hpp"

namespace {

using namespace tavrin;
using tavrin_test::Run_Folder;

// Each test works in its own copy of the fixture folder, so plain file names such as "terms"
// resolve there. The restraints and the refinable parameters are globals of orvl, not members of
// run_, so a test that alters them affects more than its own run record.
class CostTerms : public Run_Folder {};

// The tolerance scales with the expected value: tol 1e-4 on a want of 50 allows 0.005 either way.
// A want of zero leaves no tolerance at all, so only exact equality would pass.
void Expect_Relative(double got, double want, double tol, const char* what) {
  EXPECT_NEAR(got, want, tol * std::fabs(want)) << what;
}

TEST_F(CostTerms, EachTermEqualsItsIndependentFormula) {
  Set_Up("terms");
  // Pins the fixture: the oracle values hold for this set of parameters, so a changed VARY line
  // shows up here first.
  ASSERT_EQ(orvl::Refinable_Count, 13);
  const auto want = tavrin_test::Expected_Terms();
  const std::vector<float> v = Values();
  float cost = 0.0f;
  General_Cost_Function(run_, v, cost);
  // Term_Cost holds the terms before weighting, which is why they compare directly with the oracle
  // and the weights enter only in the total below.
  const auto& tc = run_.CostFunctPars.Term_Cost;
  Expect_Relative(tc[C_F2obs_F2cal], want.at("C0"), 2e-4, "C0");
  Expect_Relative(tc[C_Dis_Restr], want.at("C2"), 1e-4, "C2");
  Expect_Relative(tc[C_Ang_Restr], want.at("C3"), 1e-4, "C3");
  Expect_Relative(tc[C_Tor_Restr], want.at("C4"), 1e-4, "C4");
  Expect_Relative(tc[C_Anti_Bump], want.at("C9"), 1e-4, "C9");
  // The weights 1, 2, 0.5, 0.25 and 3, normalised by their sum.
  const double sum = (1.0 * want.at("C0") + 2.0 * want.at("C2") + 0.5 * want.at("C3") + 0.25 * want.at("C4") +
                      3.0 * want.at("C9")) /
                     6.75;
  Expect_Relative(cost, sum, 1e-4, "total");
  // The same observations taken as moduli.
  float c1 = 0.0f;
  // C1 is not part of the fixture's weighted sum, so it is called directly. It relies on the
  // structure factors that General_Cost_Function has just left in run_.SF_Work.
  Cost_Fobs_Fcal(run_, c1);
  Expect_Relative(c1, want.at("C1"), 2e-4, "C1");
}

TEST_F(CostTerms, PowderGroupsAndProfileTerms) {
  Set_Up("terms");
  const auto want = tavrin_test::Expected_Terms();
  // Replaces the observations that Set_Up read, so everything sized or computed from the former
  // reflection list is stale from here on.
  Read_Int_Groups(run_, "terms_groups.hkl", true);
  ASSERT_FALSE(run_.Obs_Error) << run_.Obs_Error_Mess;
  ASSERT_EQ(run_.Obs_Groups.N_Groups, 4);
  ASSERT_EQ(run_.Obs_Reflections.NRef, 10);
  // The work arrays follow the reflection list and must be allocated anew, then filled, before the
  // term is evaluated. This test calls the terms directly, so no General_Cost_Function call does
  // it.
  Alloc_StrFactor_Arrays(run_.SF_Work, run_.Obs_Reflections, run_.Atm, run_.SpG, "NUC");
  Structure_Factors(run_.SF_Work, run_.Atm, run_.SpG, run_.Obs_Reflections, "NUC");
  float c7 = 0.0f;
  Cost_FoFc_Powder(run_, c7);
  Expect_Relative(c7, want.at("C7"), 2e-4, "C7");

  // Clears the limit left by the set-up. The profile reader has to establish it itself, and the
  // check below expects 10, the number of reflections in the list.
  run_.Max_Refl_Index = 0;
  Read_Profile_Obs(run_, "terms");  // no extension: ".spr" is added
  ASSERT_FALSE(run_.Obs_Error) << run_.Obs_Error_Mess;
  ASSERT_EQ(run_.Profile_Points.N_Points, 20);
  EXPECT_EQ(run_.Max_Refl_Index, 10);
  float c10 = 0.0f, c11 = 0.0f, c11_mean = 0.0f;
  Cost_Powder_Profile(run_, c10);
  Expect_Relative(c10, want.at("C10"), 2e-4, "C10");
  // The same function serves both profile terms: this flag switches it from C10 to C11, and
  // Variance_Mode 1 then replaces the variance of each point by the mean one.
  run_.Weighted_Profile = true;
  Cost_Powder_Profile(run_, c11);
  Expect_Relative(c11, want.at("C11"), 5e-4, "C11");
  run_.Variance_Mode = 1;
  Cost_Powder_Profile(run_, c11_mean);
  Expect_Relative(c11_mean, want.at("C11_mean"), 5e-4, "C11 with the mean variance");
}

// General_Cost_Function takes the incremental path when a parameter has changed since its last
// call, and the full path when the vector is the same. Calling it twice per move therefore yields
// both results for one structure.
TEST_F(CostTerms, IncrementalPathEqualsTheFullPathAfterEveryMove) {
  Set_Up("terms");
  std::vector<float> v = Values();
  float cost = 0.0f;
  // Brings the stored state in line with v, so that the first move is a change of one parameter
  // against a fully computed structure.
  General_Cost_Function(run_, v, cost);
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> pick(0, orvl::Refinable_Count - 1);
  std::uniform_real_distribution<float> step(-0.03f, 0.03f);
  for (int move = 0; move < 60; ++move) {
    const int k = pick(gen);
    // One draw gives the step and the other only the sign of an extra 0.001, so a move stays
    // within about 0.031: draws of 0.02 and -0.01 give 0.019. The moves accumulate in v, so the
    // test walks away from the starting structure.
    v[static_cast<std::size_t>(k)] += step(gen) + (step(gen) > 0 ? 0.001f : -0.001f);
    float incremental = 0.0f, full = 0.0f;
    General_Cost_Function(run_, v, incremental);
    // A copy, not a reference: the next call overwrites Term_Cost with the values of the full
    // path.
    const auto terms = run_.CostFunctPars.Term_Cost;
    General_Cost_Function(run_, v, full);  // the same vector again: the full path
    // The absolute 1e-4 lets costs at or near zero pass despite rounding; for a full cost of 50
    // the allowance is 0.01 + 0.0001.
    EXPECT_NEAR(incremental, full, 2e-4f * std::fabs(full) + 1e-4f) << "move " << move << " parameter " << k + 1;
    // Terms are compared one by one because errors of opposite sign could cancel in the weighted
    // total.
    for (int t = 0; t < N_Cost_Terms; ++t)
      EXPECT_NEAR(terms[static_cast<std::size_t>(t)], run_.CostFunctPars.Term_Cost[static_cast<std::size_t>(t)],
                  2e-4f * std::fabs(run_.CostFunctPars.Term_Cost[static_cast<std::size_t>(t)]) + 1e-4f)
          << "move " << move << " term " << t;
  }
}

// The line "bond-valence 1 bvs_coulomb 1 3" names the bond-valence weight twice. It must enter the
// sum once: 1 + 3 = 4 gives 0.25 and 0.75, whereas counting it twice would divide by 5.
TEST_F(CostTerms, BondValenceIsCountedOnceWithTheCoulombTerm) {
  tavrin_test::Write_File("bvs.qkd", "CELL  5.10  6.20  7.30  80.0  95.0  100.0\nSPGR  P -1\n"
                                     "ATOM  Si1  Si4+  0.10  0.20  0.30  0.5  1.0\n"
                                     "ATOM  O1   O2-   0.30  0.25  0.35  0.8  1.0\n"
                                     "ATOM  O2   O2-   0.05  0.45  0.20  0.8  1.0\n"
                                     "OPTI bond-valence 1 bvs_coulomb 1 3\nVARY xyz 0 1 0.05 1\n"
                                     "SIM_ANN\nTEMPARM 1 0.9 2\nALGOR_T 0 1 4 0 0.1\n");
  Set_Up("bvs");
  float cost = 0.0f;
  General_Cost_Function(run_, Values(), cost);
  const auto& cf = run_.CostFunctPars;
  EXPECT_FLOAT_EQ(cf.Weight[C_Bond_Valence], 0.25f);
  EXPECT_FLOAT_EQ(cf.Weight[C_Coulomb], 0.75f);
  EXPECT_NEAR(cost, 0.25f * cf.Term_Cost[C_Bond_Valence] + 0.75f * cf.Term_Cost[C_Coulomb], 1e-4f * std::fabs(cost));
  // Guards the check above, which a bond-valence term stuck at zero could also satisfy.
  EXPECT_GT(cf.Term_Cost[C_Bond_Valence], 0.0f);
  // The selection listing names C5 once.
  orvl::Flush_Unit(run_.Listing);
  // The listing is still open in the run, hence the flush before it is read back by name.
  const std::string out = tavrin_test::Read_File("bvs.out");
  std::size_t n = 0;
  for (std::size_t p = out.find("Optimization of C5"); p != std::string::npos; p = out.find("Optimization of C5", p + 1))
    ++n;
  EXPECT_EQ(n, 1u);
}

TEST_F(CostTerms, CostsThatCannotBeFiniteAreRefusedAtSetUp) {
  Set_Up("terms");
  struct Case {
    const char* what;
    std::function<void(Tavrin_Run_Type&)> spoil;
    const char* message;
  };
  // Each case breaks one precondition of a finite cost and gives a fragment that the refusal must
  // contain, so a refusal for another reason does not count.
  const Case cases[] = {
      {"zero Sum_Obs", [](Tavrin_Run_Type& r) { r.Sum_Obs = 0.0f; }, "Sum_Obs"},
      {"zero distance sigma", [](Tavrin_Run_Type&) { orvl::Distance_Restraints[1].Sigma = 0.0f; }, "Zero Sigma"},
      {"zero torsion sigma", [](Tavrin_Run_Type&) { orvl::Torsion_Restraints[0].Sigma = 0.0f; }, "Zero Sigma"},
      {"zero profile sum",
       [](Tavrin_Run_Type& r) {
         r.CostFunctPars.Active[C_Powder_Profile] = 1;
         r.Profile_Yobs_Sum = 0.0f;
       },
       "Profile_Yobs_Sum"},
      {"too few profile points",
       [](Tavrin_Run_Type& r) {
         r.CostFunctPars.Active[C_Powder_WProfile] = 1;
         r.Weighted_Profile = true;
         r.Profile_Yobs_Sum = 10.0f;
         // As many points as parameters (13 and 13) leaves no degree of freedom for the weighted
         // profile term; the count must be larger.
         r.Profile_Points.N_Points = orvl::Refinable_Count;
       },
       "N_Points"},
      {"profile beyond the reflections",
       [](Tavrin_Run_Type& r) {
         r.CostFunctPars.Active[C_Powder_Profile] = 1;
         r.Profile_Yobs_Sum = 10.0f;
         r.Profile_Points.N_Points = 1;
         r.Profile_Points.Points.assign(1, Profile_Point_Type{});
         // Reflections 9 to 11 are three contributions, but the fixture has only 10 reflections,
         // so the last index would read past the list.
         r.Profile_Points.Points[0].Ref1 = 9;
         r.Profile_Points.Points[0].Ref2 = 11;
         r.Profile_Points.Points[0].NContrib = 3;
       },
       "refers to reflections 9 to 11 of 10"},
      {"no term left", [](Tavrin_Run_Type& r) { r.CostFunctPars.Active.fill(0); }, "No cost function term"},
      {"operator beyond the group",
       [](Tavrin_Run_Type&) { orvl::Distance_Restraints[2].Sym_Code = "_3.555"; }, "symmetry operator"},
      {"atom beyond the list", [](Tavrin_Run_Type&) { orvl::Angle_Restraints[0].Atoms[2] = 9; }, "names an atom"},
  };
  for (const Case& c : cases) {
    // The copy shields run_ from the spoiled fields, but the restraint lists are globals and have
    // to be saved and restored by hand.
    Tavrin_Run_Type copy = run_;
    const auto saved_d = orvl::Distance_Restraints;
    const auto saved_t = orvl::Torsion_Restraints;
    const auto saved_a = orvl::Angle_Restraints;
    c.spoil(copy);
    Check_Cost_Normalisers(copy);
    // EXPECT rather than ASSERT, since an early return would skip the restoring lines below and
    // leave the globals spoiled.
    EXPECT_TRUE(copy.Cost_Error) << c.what;
    EXPECT_NE(copy.Cost_Error_Mess.find(c.message), std::string::npos) << c.what << ": " << copy.Cost_Error_Mess;
    orvl::Distance_Restraints = saved_d;
    orvl::Torsion_Restraints = saved_t;
    orvl::Angle_Restraints = saved_a;
  }
  // The untouched run must still pass, which shows both that the globals were restored and that
  // the check accepts a sound selection.
  Check_Cost_Normalisers(run_);
  EXPECT_FALSE(run_.Cost_Error) << run_.Cost_Error_Mess;
}

// Observed 179 and calculated -179 differ by 358 degrees in the cost, not by the 2 degrees that
// separate them on the circle.
TEST_F(CostTerms, TorsionDifferenceIsNotReducedToAPeriod) {
  Set_Up("terms");
  float c = 0.0f;
  General_Cost_Function(run_, Values(), c);
  orvl::Torsion_Restraint_Type& t = orvl::Torsion_Restraints[0];
  t.Ang_Obs = 179.0f;
  t.Ang_Calc = -179.0f;
  float cost = 0.0f;
  Cost_Tor_Restr(run_, cost);
  // Read after the call because Cost_Tor_Restr recalculates the angle from the atoms and
  // overwrites the -179 set above; the expected cost must use that new value.
  const float calc = t.Ang_Calc;
  EXPECT_NEAR(cost, (179.0f - calc) * (179.0f - calc) / (t.Sigma * t.Sigma), 1e-2f);
  t.Ang_Calc = -179.0f;
  float value = 0.0f;
  // The update for an atom outside the restraint keeps its stored Calc.
  Cost_Tor_Restr_Atom(run_, 99, value);
  EXPECT_FLOAT_EQ(value, 358.0f * 358.0f / (t.Sigma * t.Sigma));
}

}  // namespace
