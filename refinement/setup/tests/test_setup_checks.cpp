// Tests of the rules and checks of the run set-up after the phases: job rules of a phase,
// limits and varied parameters, rigid-body angles, and the final checks.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/setup/setup_checks.hpp"

#include <array>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refinement/dims/read_state.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

namespace ks {
namespace {

using test::Caught_Output;
using test::Count_Containing;
using Lines = std::vector<std::string>;

// Puts phase 1 and pattern 1 into a known empty state. Tests with several cases call SetUp again
// for each one, and a test that touches phase 2, pattern 2 or further atoms has to clear those
// itself.
class Checks_Test : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(100, 100, 1);
    run.Model.RUN_ITEMS = {};
    run.Model.NPAR_REFINED = 0;
    // Starts as true so that a job rule that turns the stop off can be seen.
    run.Cycle_Setup.DIVERGENCE_STOP = true;
    run.Model.NATM(1) = 0;
    run.Model.Phase_Data_Set(1).Items = {};
    run.Model.Phase_Pattern_Data(1, 1).Items = {};
    // A contribution of 0 would make the hole check name this phase as one whose codes are not
    // taken, so the plain tests begin with a phase that contributes.
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    run.Reflections.NREF(1, 1) = run.Reflections.NREF_INT(1, 1) = 0;
    // The hole check looks for parameter numbers in these tables, so a number left by an earlier
    // test could fill a hole that a test expects.
    for (std::int32_t s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, 1) = {};
    for (std::int32_t s = 1; s <= MPAR; ++s) run.Model.PHASE_PARAMS(1, s, 1) = {};
    for (std::int32_t s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(1, s) = {};
  }
  // Returns a reference, so tests set the items of phase 1 in the run itself.
  Phase_Items_Type& Phase() { return run.Model.Phase_Data_Set(1).Items; }
};

// Covers the text written to the listing and the summary and the effect on the divergence stop.
// Fixed-scale matching (2) turns the stop off, while variable scale (-3) leaves it on. The sign of
// Irf counts: 3 announces a reflection list read from a file and -3 writes nothing.
TEST_F(Checks_Test, JobRulesOfAPhase) {
  const struct {
    std::int32_t jbt, irf;
    Lines listing, summary;
    bool divergence;
  } cases[] = {
      {2, 0, {" => Profile Matching (fixed scale)", " => Input data if irf=2: Integrated Intensities"},
       {" => Profile Matching (fixed scale) for phase: 1"}, false},
      {-3, 2, {" => Profile Matching (variable scale)", " => Input data if irf=2: F(H)^2"},
       {" => Profile Matching (variable scale) for phase: 1"}, true},
      {0, 3, {" => Reflection list & partial structure factors read from file"}, {}, true},
      {0, -3, {}, {}, true},
  };
  for (const auto& k : cases) {
    // The first case turns DIVERGENCE_STOP off, so it has to be set to true again before the next
    // one.
    SetUp();
    Phase().Jbt = Kind_Of(k.jbt);
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = static_cast<Reflection_List>(k.irf);
    Caught_Output c("rules");
    WRITE_PHASE_JOB_RULES(run.Model, run.Cycle_Setup, run.Messages, 1, 1);
    EXPECT_EQ(test::Listing_Of(c), k.listing) << k.jbt << " " << k.irf;
    EXPECT_EQ(test::Summary_Of(c), k.summary) << k.jbt << " " << k.irf;
    EXPECT_EQ(run.Cycle_Setup.DIVERGENCE_STOP, k.divergence) << k.jbt;
  }
}

// The size of Jbt selects the rule but Irf must be exactly 2: the pair -3 and 2 is accepted in the
// test above, while 3 and -2 stops here.
TEST_F(Checks_Test, VariableScaleProfileMatchingNeedsIntensitiesFromAFile) {
  Phase().Jbt = Kind_Of(3);
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = static_cast<Reflection_List>(-2);
  // The catcher lives only inside the lambda, so after the stop its output is read back from the
  // file by name.
  EXPECT_TRUE(test::Stops([&] {
        Caught_Output c("illegal");
        WRITE_PHASE_JOB_RULES(run.Model, run.Cycle_Setup, run.Messages, 1, 1);
      }));
  const Lines msg = Caught_Output::Read(test::Temp_Path("illegal.msg"));
  ASSERT_EQ(msg.size(), 3u);
  EXPECT_EQ(msg[0], " =>  Illegal JBT and IRF for phase:       1");
  EXPECT_EQ(msg[1], " =>   If ABS(JBT)=3 then IRF must be = 2");
  EXPECT_EQ(msg[2], " =>  Illegal JBT and IRF");
}

TEST_F(Checks_Test, LimitsSearchSetUpAndVariedParameters) {
  run.Model.RUN_ITEMS.Nre = 1;
  // Limit 1 belongs to parameter 1, and the values below give its lower bound, upper bound and
  // step, followed by the boundary condition printed at the end of the limits line.
  run.Lsq.ILI(1) = 1;
  run.Lsq.VLIM1(1) = 0.5f;
  run.Lsq.VLIM2(1) = 2.0f;
  run.Lsq.DVX(1) = 0.1f;
  run.Lsq.JPOUT(1) = 1;
  // The fields are value, code and number. A code of 11 is 10 * 1 + 1, parameter 1 with a factor
  // of 1, as in the codes built for the rigid-body limits further down.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1) = {1.25f, 11.0f, 1};
  run.Model.NPAR_REFINED = 1;
  run.Lsq.VALX(1) = 1.25f;
  const struct {
    std::int32_t cry;
    const char* name;
    long search_lines;
  } cases[] = {{0, "Scale_ph1_pat1", 0}, {2, "   Scale", 3}, {-2, "   Scale", 0}, {3, "   Scale", 10}};
  for (const auto& k : cases) {
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(k.cry);
    run.Model.RUN_ITEMS.Nscalef = 1;
    Caught_Output c("names");
    WRITE_PARAMETER_SETUP(run.Limits, run.Model, run.Cycle_Setup, run.Lsq, run.Messages, run.Read);
    const Lines out = test::Listing_Of(c);
    const Lines msg = test::Messages_Of(c);
    EXPECT_EQ(Count_Containing(out, "  -> Parameter no.:    1 Limits:     0.5000    2.0000 Step for SA & BoundaryCond:     0.1000    1"), 1);
    EXPECT_EQ(Count_Containing(out, "     --------------------------------------------------------------"), 2);
    std::string name = k.name;
    // The name fills a column of 20 characters before the value: "Scale_ph1_pat1" has 14 and gets
    // 6 blanks.
    name.resize(20, ' ');
    EXPECT_EQ(Count_Containing(out, "      ->  Parameter number    1   -> Symbolic Name: " + name + "    0.12500000E+01"), 1)
        << k.cry;
    // Lines special to a search begin in one of three ways, so their counts are added: 3 for job
    // 2, 10 for job 3, and none for 0 or -2, although -2 uses the short name as well.
    EXPECT_EQ(Count_Containing(out, "  => A number of ") + Count_Containing(out, "     The ") +
                  Count_Containing(out, "  => The "),
              k.search_lines)
        << k.cry;
    EXPECT_EQ(out.back(), "  ");
    // The messages are compared as a whole, so any further message would fail the case.
    EXPECT_EQ(msg, Lines{" => End of preliminary calculations !"});
  }
}

TEST_F(Checks_Test, HexagonalPhasesCopyOnlyAAndCIntoTheirValues) {
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {4.75f, 4.75f, 12.99f, 90.0f, 90.0f, 120.0f};
  // Cell constant c is tied to parameter c + 1, so a copied constant lands in VALX at that place:
  // c, the third constant, goes to VALX(3) as 12.99.
  for (std::int32_t c = 0; c < 6; ++c) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a + c, 1).Number = c + 1;
  run.Model.NPAR_REFINED = 6;
  for (const auto& [laue, copied] : {std::pair{"-3m1", std::vector<int>{0, 2}}, {"mmm", {0, 1, 2, 3, 4, 5}}}) {
    run.Model.Phase_Data_Set(1).Space_Group.Laue_Class = laue;
    // No cell constant is -1, so a value still at -1 was not copied. For -3m1 only parameters 1
    // and 3 change; for mmm all six do.
    for (std::int32_t p = 1; p <= 6; ++p) run.Lsq.VALX(p) = -1.0f;
    Caught_Output c("hex");
    WRITE_PARAMETER_SETUP(run.Limits, run.Model, run.Cycle_Setup, run.Lsq, run.Messages, run.Read);
    for (std::int32_t p = 1; p <= 6; ++p) {
      const bool in = std::find(copied.begin(), copied.end(), p - 1) != copied.end();
      EXPECT_EQ(run.Lsq.VALX(p),
                in ? run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell[static_cast<std::size_t>(p - 1)] : -1.0f)
          << laue << p;
    }
  }
}

TEST_F(Checks_Test, AnnealingLimitsOfRigidBodyAnglesBecomeRadiansOnce) {
  // Atom 1 opens a group with cylindrical internal coordinates (rho, phi, zeta), atom 2 is
  // a group member of spherical ones, atom 3 opens a group under a three-letter label,
  // atom 4 has its angles in radians (DEG 0) and atom 5 is a free atom.
  const struct {
    const char* label;
    std::int32_t deg, kind;
  } atoms[] = {{"C1", 1, 2}, {"C2", 1, 0}, {"Hyd1", 1, 0}, {"N1", 0, 0}, {"O", 1, 0}};
  const std::int32_t nat = 5;
  run.Model.NATM(1) = nat;
  Phase().Jbt = Kind_Of(4);
  run.Model.RUN_ITEMS.Cry = Run_Job::Annealing;
  for (std::int32_t a = 1; a <= nat; ++a) {
    Atom_Data_Type& d = run.Model.Atom_Data_Set(a);
    d.Label = atoms[a - 1].label;
    d.Items.Vek = atoms[a - 1].deg;
    d.Items.Mag = atoms[a - 1].kind;
    // SetUp clears the slots of atom 1 only, so all five atoms are cleared here before their
    // values are set.
    for (std::int32_t s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = {};
    // Every slot in this range gets 90 so that the check after the calls can show that the
    // conversion touches limits and steps but not the values.
    for (std::int32_t s = Atom_Slot::X; s <= Atom_Slot::Rgb_Indicator; ++s) run.Model.ATOM_PARAMS(a, s).Value = 90.0f;
  }
  // One limit per refined slot, from 0 to 180 in steps of 18; `angle` tells whether the slot
  // holds an angle in degrees in the control file.
  const struct {
    std::int32_t atom, slot;
    bool angle;
  } limits[] = {{1, Atom_Slot::Theta_RGB, true},         {1, Atom_Slot::Rgb_Internal + 1, true},
                {1, Atom_Slot::Rgb_Internal + 2, false},  // zeta is a length
                {1, Atom_Slot::Rgb_Internal, false},      {2, Atom_Slot::Rgb_Internal + 2, true},
                {2, Atom_Slot::Theta_RGB, false},         // a member has no orientation of its own
                {3, Atom_Slot::Chi_RGB, true},           {4, Atom_Slot::Phi_RGB, false},
                {5, Atom_Slot::Rgb_Internal + 1, false}};
  const std::int32_t n = static_cast<std::int32_t>(std::size(limits));
  run.Model.RUN_ITEMS.Nre = n;
  run.Model.NPAR_REFINED = n;
  // Limit i, parameter i and the slot in row i are tied together through Number and ILI, so a
  // result at i can be judged by the `angle` of the same row. VL_Ch starts false, meaning not yet
  // turned.
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto& l = limits[i - 1];
    run.Model.ATOM_PARAMS(l.atom, l.slot).Number = i;
    run.Model.ATOM_PARAMS(l.atom, l.slot).Code = 10.0f * i + 1.0f;
    run.Lsq.ILI(i) = i;
    run.Lsq.VLIM1(i) = 0.0f;
    run.Lsq.VLIM2(i) = 180.0f;
    run.Lsq.DVX(i) = 18.0f;
    run.Lsq.VL_Ch(i) = false;
  }
  Caught_Output c("rgb");
  Rigid_Body_Limits_To_Radians(run.Limits, run.Model, run.Lsq, 0, nat);
  Rigid_Body_Limits_To_Radians(run.Limits, run.Model, run.Lsq, 0, nat);  // a second phase pass: each limit is turned once
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto& l = limits[i - 1];
    // 180 degrees become 3.1415927 and the step of 18 becomes 0.31415927. Had the second call
    // converted again, the upper limit would be about 0.0548.
    EXPECT_NEAR(run.Lsq.VLIM2(i), l.angle ? 3.1415927f : 180.0f, 1e-5f) << i;
    EXPECT_NEAR(run.Lsq.DVX(i), l.angle ? 0.31415927f : 18.0f, 1e-5f) << i;
    // VL_Ch is the mark that keeps a limit from being turned a second time, so it must be set for
    // the converted limits and for no others.
    EXPECT_EQ(run.Lsq.VL_Ch(i), l.angle) << i;
  }
  // The angles themselves stay as the reader left them.
  for (std::int32_t a = 1; a <= nat; ++a) EXPECT_EQ(run.Model.ATOM_PARAMS(a, Atom_Slot::Theta_RGB).Value, 90.0f);
  // Four rows hold angles: two of atom 1 and one each of atoms 2 and 3. The count is also 4 after
  // two calls, so the second call gives no warning.
  EXPECT_EQ(Count_Containing(test::Listing_Of(c), "WARNING! (Angular parameters changed internally to radians: "), 4);

  // Outside a simulated annealing nothing is turned.
  run.Model.RUN_ITEMS.Cry = Run_Job::Montecarlo;
  // The mark and the limit are put back first. With the mark still set, the limit would stay as it
  // is whatever the job, and the check would say nothing about Montecarlo.
  run.Lsq.VL_Ch(1) = false;
  run.Lsq.VLIM2(1) = 180.0f;
  Rigid_Body_Limits_To_Radians(run.Limits, run.Model, run.Lsq, 0, nat);
  EXPECT_EQ(run.Lsq.VLIM2(1), 180.0f);
}

// Each of the three parameters is found in a different table: 1 in an atom, 2 in the phase scale
// and 3 in a domain population. No hole is left, and only parameter 1 counts as an atom parameter.
TEST_F(Checks_Test, HoleCheckFindsDomainPopulationsAndCountsAtomParameters) {
  run.Model.NATM(1) = 1;
  run.Model.ATOM_PARAMS(1, Atom_Slot::X).Number = 1;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Number = 2;
  run.Model.ATOM_PARAMS(1, Atom_Slot::Y).Number = 2;  // found first in the phase table: not an atom parameter
  Phase().Magdom_Set = 1;
  run.Model.MAGDOM_PARAMS(1) = {};
  run.Model.MAGDOM_PARAMS(1).N_Domains = 2;
  // Domain numbers are stored as reals, so 3.0 stands for parameter 3. Without it, element 3 would
  // be missing.
  run.Model.MAGDOM_PARAMS(1).Number[0][1] = 3.0f;
  run.Model.NPAR_REFINED = 3;
  run.Model.Pattern_Data_Set(1).Items.NPTS = 10;
  Caught_Output c("holes_ok");
  FINAL_SETUP_CHECKS(run);
  EXPECT_EQ(run.Cycle_Setup.NPAR_ATOMS(1), 1);
  EXPECT_TRUE(test::Messages_Of(c).empty());
}

TEST_F(Checks_Test, ManyHolesAreNamedUpToTwentyAndCountedBeyond) {
  run.Model.ATOM_PARAMS(1, Atom_Slot::X).Number = 1;
  run.Model.NATM(1) = 1;
  // A count beyond the limit is checked within it: MaxPARAM holes, not a billion.
  const std::int32_t limit = run.Limits.MaxPARAM;
  // A small limit keeps the expected counts easy to follow. Since the old value is saved and the
  // messages below are built from the current one, it is put back only at the end.
  run.Limits.MaxPARAM = 100;
  run.Model.NPAR_REFINED = 2000000000;
  EXPECT_TRUE(test::Stops([&] {
        Caught_Output c("many_holes");
        FINAL_SETUP_CHECKS(run);
      }));
  const Lines msg = Caught_Output::Read(test::Temp_Path("many_holes.msg"));
  const Lines out = Caught_Output::Read(test::Temp_Path("many_holes.out"));
  EXPECT_EQ(Count_Containing(msg, "Hole in the matrix!, missing element:"), 20);
  EXPECT_EQ(Count_Containing(out, "in the Normal matrix is missing"), 20);
  // Of the 100 parameters checked, number 1 has a code and 20 holes are named, which leaves 100 -
  // 21 = 79 more, the last of them 100.
  const std::string rest = " => ... and " + std::to_string(run.Limits.MaxPARAM - 21) +
                           " more missing elements, the last: " + std::to_string(run.Limits.MaxPARAM);
  EXPECT_EQ(Count_Containing(msg, rest), 1) << rest;
  EXPECT_EQ(Count_Containing(out, rest), 1) << rest;
  EXPECT_EQ(msg.back().rfind(" =>  Hole(s) in the Normal Matrix: no code of ", 0), 0u) << msg.back();
  // 20 named holes, one line for the rest and the final stop message make 22.
  EXPECT_EQ(msg.size(), 22u);
  run.Limits.MaxPARAM = limit;
}

// Only parameter 2 of three has a code, so 1 and 3 are both missing. The check must go on past the
// first hole, and the message that stops the run comes after both.
TEST_F(Checks_Test, EveryHoleIsReportedBeforeTheStop) {
  run.Model.ATOM_PARAMS(1, Atom_Slot::X).Number = 2;
  run.Model.NATM(1) = 1;
  run.Model.NPAR_REFINED = 3;
  EXPECT_TRUE(test::Stops([&] {
        Caught_Output c("holes");
        FINAL_SETUP_CHECKS(run);
      }));
  const Lines msg = Caught_Output::Read(test::Temp_Path("holes.msg"));
  const Lines out = Caught_Output::Read(test::Temp_Path("holes.out"));
  const Lines expected_out{" => Hole in the matrix!, element   1in the Normal matrix is missing",
                           " => Hole in the matrix!, element   3in the Normal matrix is missing"};
  EXPECT_EQ(out, expected_out);
  ASSERT_EQ(msg.size(), 3u);
  EXPECT_EQ(Count_Containing(msg, "Hole in the matrix!, missing element:"), 2);
  EXPECT_NE(msg[2].find("Hole(s) in the Normal Matrix: no code of "), std::string::npos) << msg[2];
  EXPECT_NE(msg[2].find("is a code repeated where the next number was meant?"), std::string::npos) << msg[2];
  // A search job makes no hole check.
  run.Model.RUN_ITEMS.Cry = Run_Job::Montecarlo;
  // The codes are unchanged, so 1 and 3 still have none; that no error arises now is due to the
  // job alone.
  FINAL_SETUP_CHECKS(run);
  EXPECT_FALSE(run.Read.PCR_Error);
}

TEST_F(Checks_Test, AHoleNamesThePhasesAndPatternsWhoseCodesTheRunDoesNotTake) {
  // Two patterns and two phases, parameter 2 missing. Where a phase does not contribute to
  // a pattern, its block for that pattern is not read, and a phase that contributes to no
  // refined pattern keeps no code of its atoms: the stop names them. Where every phase
  // contributes to every pattern, or in the single-pattern layout, the hole is the guess of
  // a repeated code.
  struct Case {
    const char* Name;
    bool Single;
    std::array<std::int32_t, 4> Contribution;  // phase 1 in patterns 1, 2; phase 2 in patterns 1, 2
    bool Idle;                                 // phase 2 contributes to no refined pattern
    std::string Cause;
  };
  // The two possible endings of the stop message: a guess at a repeated code, or the list of phase
  // and pattern pairs whose codes are not taken.
  const std::string repeated = "numbers the parameters above (is a code repeated where the next number was meant?)";
  const std::string untaken = "that the run takes numbers the parameters above. It takes no code of a phase in a pattern "
                              "the phase does not contribute to: ";
  const Case cases[] = {
      {"phase 1 not in pattern 2", false, {1, 0, 1, 1}, false, untaken + "phase 1 in pattern 2"},
      {"two phases not in one pattern each", false, {0, 1, 1, 0}, false,
       untaken + "phase 1 in pattern 1; phase 2 in pattern 2"},
      {"phase 2 in no pattern", false, {1, 1, 0, 0}, true,
       untaken + "phase 2 in patterns 1 and 2, and its atoms (it contributes to no refined pattern)"},
      {"every phase in every pattern", false, {1, 1, 1, 1}, false, repeated},
      {"the single-pattern layout", true, {1, 1, 1, 1}, false, repeated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    run.Model.NPATTERNS = 2;
    run.Model.NPHASE = 2;
    run.Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT = c.Single;
    // The four contributions run by phase and then by pattern: phase 2 in pattern 1 is at 2 * (2 -
    // 1) + 1 - 1 = 2.
    for (std::int32_t k = 1; k <= 2; ++k)
      for (std::int32_t p = 1; p <= 2; ++p)
        run.Model.Phase_Pattern_Data(k, p).Items.Contribution = c.Contribution[static_cast<std::size_t>(2 * (k - 1) + p - 1)];
    // The test sets the idle mark itself, and the check uses it to add the atoms of phase 2 to the
    // message.
    run.Model.Phase_Data_Set(2).Items.PHASE_IDLE = c.Idle ? 1 : 0;
    // Parameters 1 and 3 sit in the zero shifts of the two patterns, outside any phase, so 2 is
    // the one hole in every case and only the contributions and the layout change the message.
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Number = 1;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 2).Number = 3;
    run.Model.NPAR_REFINED = 3;
    EXPECT_TRUE(test::Stops([&] {
          Caught_Output out("untaken");
          FINAL_SETUP_CHECKS(run);
        }));
    const Lines msg = Caught_Output::Read(test::Temp_Path("untaken.msg"));
    // The last message is read next, and calling back() on an empty vector is undefined.
    ASSERT_FALSE(msg.empty());
    EXPECT_EQ(msg.back(), " =>  Hole(s) in the Normal Matrix: no code of " + (dir / "run.pcr").string() + " " + c.Cause);
    // SetUp clears the global slots of pattern 1 only, so number 3 in pattern 2 would otherwise
    // stay behind.
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1) = run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 2) = {};
  }
  // The counts and the items of phase 2 are put back by hand, since this class clears the items of
  // phase 1 only.
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  run.Model.Phase_Data_Set(2).Items = {};
}

// A variance of 1.0e-6 or 0 counts as a zero count while 1.1e-6 is kept, which places the limit
// between the first two values. Points 1 and 3 are therefore replaced and point 2 stays. With Cry
// at 1 nothing is changed or listed.
TEST_F(Checks_Test, ZeroCountsAreReplacedInProfileRunsOnly) {
  run.Model.Pattern_Data_Set(1).Items.NPTS = 3;
  const float vars[] = {1.0e-6f, 1.1e-6f, 0.0f};
  for (std::int32_t cry : {0, 1}) {
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(cry);
    // The first pass overwrites points 1 and 3, so all three are filled again for the second job.
    for (std::int32_t i = 1; i <= 3; ++i) {
      run.Patterns.VAR(i, 1) = vars[i - 1];
      run.Patterns.Y(i, 1) = 0.0f;
      run.Patterns.TXV(i, 1) = 10.0f + static_cast<float>(i);
    }
    Caught_Output c("zero");
    FINAL_SETUP_CHECKS(run);
    const Lines out = test::Listing_Of(c);
    if (cry == 1) {
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(run.Patterns.VAR(1, 1), 1.0e-6f);
      continue;
    }
    const Lines expected{
        " => Zero counts at step no.      1 at 2theta/TOF/E(KeV):        11.0000  Intensity fixed to 1.0 and variance to 1E6",
        " => Zero counts at step no.      3 at 2theta/TOF/E(KeV):        13.0000  Intensity fixed to 1.0 and variance to 1E6"};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(run.Patterns.Y(1, 1), 1.0f);
    EXPECT_EQ(run.Patterns.VAR(1, 1), 1.0e6f);
    EXPECT_EQ(run.Patterns.VAR(2, 1), 1.1e-6f);
  }
}

// Points and reflections share one limit and must stay below it: 10 + 5 + 5 = 20 reaches the limit
// of 20 and stops, while 10 + 5 + 4 = 19 passes. The reflections come from two phases and two
// counters, so both counters enter the sum.
TEST_F(Checks_Test, PointsAndReflectionsMustLeaveRoom) {
  run.Model.NPHASE = 2;
  run.Model.Phase_Data_Set(2).Items = {};
  run.Limits.MaxPOINT = 20;
  run.Model.Pattern_Data_Set(1).Items.NPTS = 10;
  run.Reflections.NREF(1, 1) = 5;
  run.Reflections.NREF_INT(2, 1) = 5;
  // A variance of 1 keeps these points from being treated as zero counts, which would change them
  // and write to the listing.
  for (std::int32_t i = 1; i <= 10; ++i) run.Patterns.VAR(i, 1) = 1.0f;
  EXPECT_TRUE(test::Stops([&] {
        Caught_Output c("capacity");
        FINAL_SETUP_CHECKS(run);
      }));
  run.Reflections.NREF_INT(2, 1) = 4;
  FINAL_SETUP_CHECKS(run);
  EXPECT_FALSE(run.Read.PCR_Error);
  // SetUp resets the reflection counts of phase 1 only, so the count of phase 2 is cleared here.
  run.Reflections.NREF_INT(2, 1) = 0;
}

// The final check does not reject a generated list for this job but changes Irf to 2 itself. The
// negative Jbt shows that the sign makes no difference.
TEST_F(Checks_Test, FixedScaleProfileMatchingTakesItsIntensitiesFromAFile) {
  Phase().Jbt = Kind_Of(-2);
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Generated;
  FINAL_SETUP_CHECKS(run);
  EXPECT_EQ(Code_Number(run.Model.Phase_Pattern_Data(1, 1).Items.Irf), 2);
}

// The same run is checked four times with one deciding condition changed each time: the data type,
// the domains, then the job. Each call must end without an error, including the third, where the
// simulation has no reflections to work on.
TEST_F(Checks_Test, FlippingRatiosAreSimulatedOnlyForOnePatternWithoutDomains) {
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
  run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
  run.Model.INTEGRATED_DATA(1) = true;
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 0;
  FINAL_SETUP_CHECKS(run);
  EXPECT_FALSE(run.Read.PCR_Error);  // F^2 data: no flipping ratios to simulate
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  Phase().N_Domains = 1;
  FINAL_SETUP_CHECKS(run);
  EXPECT_FALSE(run.Read.PCR_Error);  // domains: no simulation
  Phase().N_Domains = 0;
  FINAL_SETUP_CHECKS(run);
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;  // simulated: no reflections, nothing rescaled
  Clear_Read_State(ks::test::Test_Run().Read);
  run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;  // a Laue job holds no flipping ratios
  FINAL_SETUP_CHECKS(run);
  EXPECT_FALSE(run.Read.PCR_Error);
  // These two fields are not reset in SetUp of this class, so they are returned to their plain
  // values for later tests.
  run.Model.INTEGRATED_DATA(1) = false;
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 0;
}

}  // namespace
}  // namespace ks
