// Tests of the profile-parameter update: per-slot shifts, the range guards and their
// halved multipliers, and the record of shared parameter numbers.
#include <string>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

// Runs one profile-parameter update at a time on phase 1 of pattern 1 and checks what it leaves
// behind. A test writes slots with Set, gives the least-squares shift and variance of a parameter
// number with Refine, and calls Run, which rebuilds the refined set and then applies the shifts.
// Results are read from the slots, the shift and sigma arrays, the per-number records in Lsq, the
// range holds in Cycle and the listing text. Because the stores persist between calls of Run, a
// second call acts as the next cycle, and table tests have to clear what the previous case left.
class Profile_Results : public results_test::Store_Test {
 protected:
  // The base fixture goes first, since the lines after it write into its stores. A relaxation
  // factor of 1 lets a shift reach its slot scaled by the multiplier alone, and a positive scale
  // keeps the scale guard quiet in tests of other slots.
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.R_pr = 1.0f;
    Set(run, Phase_Slot::Scale, 1.0f);
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(7);
    run.Model.CODES_SPLIT = true;
  }
  // Returns a reference into the model, so tests can both set a slot and read what the update
  // wrote back.
  static Param_Slot_Type& S(Run_Type& run, int s) { return run.Model.PHASE_PARAMS(1, s, 1); }
  // The slot is filled as value, multiplier, number, while the arguments come as value, number,
  // multiplier. With the default number 0 the slot is not refined: no shift reaches it, but the
  // guards still look at its value.
  static void Set(Run_Type& run, int s, float v, int k = 0, float m = 0.0f) { S(run, s) = {v, m, k}; }
  /// Clears the slots but the scale (1) and sets the flags that the phase guards test.
  static void Phase_Guard_Case(Run_Type& run, int irf, int uni, int iabscor, int nor) {
    // Every slot is wiped, the scale too, because an earlier case may have left the scale negative
    // or carrying a number; the next statement then puts a valid scale back.
    for (int s = 1; s <= MPAR; ++s) S(run, s) = Param_Slot_Type{};
    Set(run, Phase_Slot::Scale, 1.0f);
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = static_cast<Reflection_List>(irf);
    auto& pat = run.Model.Pattern_Data_Set(1).Items;
    pat.Uni = static_cast<X_Unit>(uni);
    pat.Iabscor = iabscor;
    pat.Nor = static_cast<Orientation_Model>(nor);
  }
  // Performs one update of phase 1, pattern 1. The refined set is rebuilt on each call because
  // tests change slot numbers in between, and a set built from the old numbers would not match the
  // slots.
  void Run(Run_Type& run, bool write_long = true, bool final = false) {
    // Fresh flags make every call start with no parameter number marked as recorded, as at the
    // start of a cycle.
    rec_ = New_Recorded_Flags(run.Limits);
    n_ = 0;
    Clear_Results_Error(run.Results);
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    PROFILE_RESULTS(run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Codes, run.Results, 1, 1, n_, write_long, final, rec_);
  }
  Recorded_Flags rec_;
  std::int32_t n_ = 0;
};

TEST_F(Profile_Results, NegativeXIsFixedAndItsMultiplierHalved) {
  Set(run, Phase_Slot::X, 0.001f, 3, 1.0f);
  Refine(run, 3, -0.003f, 0.0001f);
  Run(run);
  // The shifted value is 0.001 - 0.003 = -0.002, below zero, so the guard puts 0.0001 in its
  // place.
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::X).Value, 0.0001f);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::X).Code, 0.5f);
  // The listed shift stays the one that was calculated, not the distance actually moved. The sigma
  // is overwritten with 1.0, although the variance 0.0001 would give 0.01.
  EXPECT_FLOAT_EQ(run.Results.PROFILE_SHIFT[Phase_Slot::X - 1], -0.003f);
  EXPECT_FLOAT_EQ(run.Results.PROFILE_SIGMA[Phase_Slot::X - 1], 1.0f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(3), 0.0001f);
  EXPECT_FLOAT_EQ(run.Lsq.SVALX(3), 1.0f);
  EXPECT_FLOAT_EQ(run.Lsq.DVX(3), -0.003f);
  // The halved multiplier scales the next cycle's shift and deviation.
  Refine(run, 3, 0.002f, 0.0001f);
  Run(run);
  // With the multiplier at 0.5 the shift is 0.5 x 0.002 = 0.001 and the sigma 0.5 x 0.01 = 0.005.
  // The value starts from the fixed 0.0001 and ends at 0.0011, so no guard fires this time.
  EXPECT_FLOAT_EQ(run.Results.PROFILE_SHIFT[Phase_Slot::X - 1], 0.001f);
  EXPECT_FLOAT_EQ(run.Results.PROFILE_SIGMA[Phase_Slot::X - 1], 0.005f);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::X).Value, 0.0011f);
  const std::string out = Out();
  EXPECT_NE(out.find(" WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2\n"), std::string::npos);
  EXPECT_NE(Screen().find(" =>  WARNING, parameter X < 0, fixed to 0.0001"), std::string::npos);
}

TEST_F(Profile_Results, BoxLimitsReplaceTheSlotGuards) {
  Set(run, Phase_Slot::X, 0.001f, 3, 1.0f);
  Set(run, Phase_Slot::Pref2, -0.3f);
  Refine(run, 3, -0.003f, 0.0001f);
  // One limit is enough to switch the slot guards off for X as well, although X carries number 3
  // and the limit belongs to number 1.
  run.Model.RUN_ITEMS.Nre = 1;  // limits on another parameter
  run.Lsq.NUMPAR(1) = 1;
  Run(run);
  // X keeps the negative result 0.001 - 0.003 and its full multiplier.
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::X).Value, -0.002f);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::X).Code, 1.0f);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::Pref2).Value, 0.0f);  // phase guards still run
}

TEST_F(Profile_Results, SlotGuardsTable) {
  // Each row holds the flags that choose a guard, the slot under test, its value and shift, and
  // the expected outcome. Rows without a guard expect the plain sum, 0.01 - 0.02 = -0.01, with
  // sigma sqrt(0.0001) = 0.01 and multiplier 1.
  struct Case {
    int npr, uni, res, iabscor, slot;
    float before, shift;
    float after, sigma, multiplier;
  } cases[] = {
      {7, 0, 0, 0, Phase_Slot::Y, 0.01f, -0.02f, 0.0001f, 1.0f, 0.5f},
      {4, 0, 0, 0, Phase_Slot::Strain_Lorentzian, 0.01f, -0.02f, 0.00001f, 1.0f, 0.5f},
      {5, 0, 0, 0, Phase_Slot::X, 0.01f, -0.02f, -0.01f, 0.01f, 1.0f},  // no guard for Npr 5
      {5, 1, 0, 4, Phase_Slot::Shp1, 0.01f, -0.02f, 0.0001f, 1.0f, 0.5f},
      {5, 1, 0, 0, Phase_Slot::Shp1, 0.01f, -0.02f, -0.01f, 0.01f, 1.0f},
      {5, 1, 0, 0, Phase_Slot::V, 0.01f, -0.02f, 0.01f, 0.0f, 0.5f},   // back to the previous value
      {5, 1, 0, 0, Phase_Slot::Vr, 0.01f, -0.02f, 0.01f, 0.0f, 0.5f},
      {5, 1, 2, 0, Phase_Slot::V, 0.01f, -0.02f, -0.01f, 0.01f, 1.0f},  // a resolution file: no guard
      {5, 0, 0, 0, Phase_Slot::V, 0.01f, -0.02f, -0.01f, 0.01f, 1.0f},
  };
  for (const auto& c : cases) {
    // Starting at 2 leaves slot 1 alone. The others are cleared because the slot of the previous
    // row still carries number 2 and would be shifted along with the new one.
    for (int s = 2; s <= MPAR; ++s) S(run, s) = Param_Slot_Type{};
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(c.npr);
    auto& pat = run.Model.Pattern_Data_Set(1).Items;
    pat.Uni = static_cast<X_Unit>(c.uni);
    pat.Res = static_cast<Resolution_Kind>(c.res);
    pat.Iabscor = c.iabscor;
    Set(run, c.slot, c.before, 2, 1.0f);
    Refine(run, 2, c.shift, 0.0001f);
    Run(run);
    EXPECT_FLOAT_EQ(S(run, c.slot).Value, c.after) << "slot " << c.slot << " npr " << c.npr << " uni " << c.uni;
    // The sigma tells the two kinds of guard apart: 1.0 where a small positive constant is put in,
    // 0.0 where the slot returns to its previous value.
    EXPECT_FLOAT_EQ(run.Results.PROFILE_SIGMA[c.slot - 1], c.sigma) << "slot " << c.slot;
    EXPECT_FLOAT_EQ(S(run, c.slot).Code, c.multiplier) << "slot " << c.slot;
    EXPECT_FLOAT_EQ(run.Results.PROFILE_SHIFT[c.slot - 1], c.shift) << "slot " << c.slot;
  }
}

TEST_F(Profile_Results, PhaseGuardsTable) {
  // The last column doubles as the switch for the expectation: a text means the guard must fire
  // and print it, a null pointer means that value and multiplier must stay as set.
  struct Case {
    int irf, uni, iabscor, nor, slot;
    float before, after;
    const char* screen;
  } cases[] = {
      {0, 0, 0, 0, Phase_Slot::Scale, -2.0f, 1.0e-10f, "Negative Scale factor for phase:       1"},
      {4, 0, 0, 0, 25, -2.0f, 1.0e-10f, "Negative Scale factor number:      25"},
      {4, 0, 0, 0, Phase_Slot::Pref1, -2.0f, 1.0e-10f, "Negative Scale factor number:       6"},
      {0, 1, 0, 0, Phase_Slot::Shape1, -2.0f, 0.0001f, "Negative Extinction for phase:       1"},
      {0, 1, 4, 0, Phase_Slot::Shp1, -2.0f, 0.0001f, "Absorption parameter < 0, fixed to 0.0001"},
      {0, 0, 0, 0, Phase_Slot::Pref2, -0.3f, 0.0f, "Pref. Or. parameter < 0, fixed to 0.0"},
      {0, 0, 0, 0, Phase_Slot::Pref2, 1.4f, 1.0f, "Fraction Pref. Or. parameter > 1, fixed to 1.0"},
      {0, 0, 0, 1, Phase_Slot::Pref1, -0.3f, 1.0f, "M-D Pref. Or. parameter < 0, fixed to 1.0"},
      {0, 0, 0, 0, Phase_Slot::Pref1, -0.3f, -0.3f, nullptr},  // Nor 0: no March-Dollase guard
      {-4, 0, 0, 0, 25, -2.0f, 1.0e-10f, "Negative Scale factor number:      25"},
      {2, 0, 0, 0, 25, -2.0f, -2.0f, nullptr},  // slot 25 is no scale factor otherwise
  };
  for (const auto& c : cases) {
    Phase_Guard_Case(run, c.irf, c.uni, c.iabscor, c.nor);
    // Number 0 keeps the slot out of the refinement, so the guard judges the value exactly as
    // written here. The multiplier 1 is there only to show whether it gets halved.
    Set(run, c.slot, c.before, 0, 1.0f);
    // The log starts afresh for each case; otherwise a message printed by an earlier case could
    // satisfy the search below.
    orvl::Close_Unit(34);
    Open(34, "run.log");
    Run(run);
    EXPECT_FLOAT_EQ(S(run, c.slot).Value, c.after) << "slot " << c.slot << " irf " << c.irf;
    EXPECT_FLOAT_EQ(S(run, c.slot).Code, c.screen ? 0.5f : 1.0f) << "slot " << c.slot;
    const std::string screen = Screen();
    if (c.screen) {
      EXPECT_NE(screen.find(c.screen), std::string::npos) << screen;
    }
    Open(34, "run.log");
  }
}

TEST_F(Profile_Results, EveryGuardHoldsItsRefinedSlotAtTheValueItSet) {
  struct Case {
    int irf, uni, nor, slot;
    float before, shift;  // the slot's value before the cycle and its shift
    float value, high;    // where it is held, and the upper end of its range
  } cases[] = {
      {0, 0, 0, Phase_Slot::X, 0.001f, -0.003f, 0.0001f, Unbounded},
      {0, 0, 0, Phase_Slot::Y, 0.001f, -0.003f, 0.0001f, Unbounded},
      {0, 1, 0, Phase_Slot::V, 0.01f, -0.02f, 0.01f, Unbounded},  // held at its previous value
      {0, 0, 0, Phase_Slot::Scale, 0.1f, -0.3f, 1.0e-10f, Unbounded},
      {4, 0, 0, 25, 0.1f, -0.3f, 1.0e-10f, Unbounded},
      {0, 1, 0, Phase_Slot::Shape1, 0.1f, -0.3f, 0.0001f, Unbounded},  // extinction
      {0, 0, 0, Phase_Slot::Pref2, 0.1f, -0.3f, 0.0f, 1.0f},
      {0, 0, 0, Phase_Slot::Pref2, 0.9f, 0.3f, 1.0f, 1.0f},
      {0, 0, 1, Phase_Slot::Pref1, 0.1f, -0.3f, 1.0f, Unbounded},
  };
  // A relaxation factor other than 1 shows that it enters the step of a hold.
  run.Model.RUN_ITEMS.R_pr = 0.8f;
  for (const auto& c : cases) {
    Phase_Guard_Case(run, c.irf, c.uni, 0, c.nor);
    Set(run, c.slot, c.before, 2, 1.0f);
    // Dividing by 0.8 cancels the relaxation, so the slot moves by exactly the tabulated shift:
    // for X, 0.8 x (-0.003 / 0.8) = -0.003.
    Refine(run, 2, c.shift / 0.8f, 0.0001f);
    // Emptied before each run so that the single hold expected below can only come from this case.
    run.Cycle.RANGE_HOLDS.clear();
    Run(run);
    // An assertion rather than an expectation, because the first element is read right after it.
    ASSERT_EQ(run.Cycle.RANGE_HOLDS.size(), 1u) << "slot " << c.slot;
    const Range_Hold_Type& h = run.Cycle.RANGE_HOLDS[0];
    EXPECT_EQ(h.Number, 2);
    EXPECT_FLOAT_EQ(h.Value, c.value) << "slot " << c.slot;
    EXPECT_FLOAT_EQ(h.Step, 0.8f * 0.5f) << "slot " << c.slot;  // the halved multiplier
    EXPECT_EQ(h.Low, 0.0f);
    EXPECT_EQ(h.High, c.high) << "slot " << c.slot;
    EXPECT_FALSE(h.Limit);
  }
  // A slot that is not refined is fixed but not held.
  Phase_Guard_Case(run, 0, 0, 0, 0);
  Set(run, Phase_Slot::Scale, -1.0f, 0, 1.0f);
  run.Cycle.RANGE_HOLDS.clear();
  Run(run);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::Scale).Value, 1.0e-10f);
  EXPECT_TRUE(run.Cycle.RANGE_HOLDS.empty());
}

TEST_F(Profile_Results, SharedNumberIsRecordedFromThePositiveCarrier) {
  // Both slots follow number 4 in opposite directions: U goes to 0.02 - 0.001 = 0.019 and W to
  // 0.03 + 0.001 = 0.031. The record takes W; from U it would hold 0.019 and a shift of -0.001.
  Set(run, Phase_Slot::U, 0.02f, 4, -1.0f);
  Set(run, Phase_Slot::W, 0.03f, 4, 1.0f);
  Refine(run, 4, 0.001f, 0.0004f);
  Run(run);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::U).Value, 0.019f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(4), 0.031f);
  EXPECT_FLOAT_EQ(run.Lsq.DVX(4), 0.001f);
  EXPECT_FLOAT_EQ(run.Lsq.SVALX(4), 0.02f);
}

TEST_F(Profile_Results, ModeAmplitudesAreKeptWithinTheirLimitAndListedWithAHint) {
  Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
  d.Items.Jbt = Kind_Of(6);
  d.Items.Furth = 3;
  d.Items.N_Modes = 2;  // the third amplitude is occupational
  d.Items.Modes_Limited = 1;
  d.Items.Max_Amplitude = 2.0f;
  // Names are indexed one below their slots: the name stored at Further belongs to the amplitude
  // in slot Further + 1, as the listing lines below confirm.
  d.Further_Names[Phase_Slot::Further] = "GM1_A1";
  d.Further_Names[Phase_Slot::Further + 1] = "GM2_A2";
  d.Further_Names[Phase_Slot::Further + 2] = "OCC_A3";
  // With the shift of 0.4 this amplitude reaches 2.3, beyond the limit of 2.0.
  Set(run, Phase_Slot::Further + 1, 1.9f, 3, 1.0f);
  Set(run, Phase_Slot::Further + 2, 0.05f, 4, 1.0f);
  Set(run, Phase_Slot::Further + 3, 0.05f, 5, 1.0f);
  Refine(run, 3, 0.4f, 1.0e-4f);
  Refine(run, 4, 0.0f, 9.0e-4f);   // sigma 0.03: 2 sigma / 0.05 = 1.2
  Refine(run, 5, 0.0f, 4.0e-4f);   // sigma 0.02: 0.8
  // Both flags are raised first, so finding them at 0 afterwards proves that the update lowered
  // them.
  run.Cycle.MODES_READY(1) = run.Cycle.MODES_ND_READY(1) = 1;
  Run(run, true, true);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::Further + 1).Value, 2.0f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(3), 2.3f);  // the cycle's own value stays recorded
  // The geometry built from the amplitudes is rebuilt at the next call.
  EXPECT_EQ(run.Cycle.MODES_READY(1), 0);
  EXPECT_EQ(run.Cycle.MODES_ND_READY(1), 0);
  const std::string out = Out(), sum = Sum();
  EXPECT_NE(out.find(" => Amplitudes of symmetry modes ==>\n        Name             Value         Shift         Sigma\n"
                     "    GM1_A1              2.000000      0.400000      0.010000\n"),
            std::string::npos)
      << out;
  // The hint appears when twice the sigma exceeds the amplitude. GM2_A2 has a ratio of 1.2 and
  // gets it; OCC_A3 has 0.8 and its line ends after the sigma.
  EXPECT_NE(sum.find("     GM2_A2              0.050000      0.030000 => Amplitude candidate to be nullified\n"),
            std::string::npos)
      << sum;
  EXPECT_NE(sum.find("     OCC_A3              0.050000      0.020000\n"), std::string::npos) << sum;
  // A rigid-body phase lists its TLS parameters under their own heading, unclamped.
  Open(7, "run.out");
  d.Items.Jbt = Kind_Of(4);
  // The amplitude limit of 2.0 is still set and the shift for number 3 is still 0.4, so the result
  // 2.3 shows that only the phase kind decides whether the limit applies.
  Set(run, Phase_Slot::Further + 1, 1.9f, 3, 1.0f);
  Run(run, true, false);
  EXPECT_FLOAT_EQ(S(run, Phase_Slot::Further + 1).Value, 2.3f);
  EXPECT_NE(Out().find(" => TLS parameters ==>\n     Name            Value         Shift         Sigma\n"), std::string::npos)
      << Out();
}

TEST_F(Profile_Results, HeadingFollowsTheListingFlags) {
  struct Case {
    int irf;
    bool write_long, final;
    const char* head;
  } cases[] = {{0, true, false, " ==> PROFILE PARAMETERS FOR PATTERN#  1"},
               {4, false, true, " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1"},
               {-4, true, true, " ==> PROFILE PARAMETERS FOR PATTERN#  1"}};
  // The heading goes to the .out text when write_long is set and to the .sum text when final is
  // set, each independently. Irf 4 selects the shorter heading, while -4 keeps the profile one.
  for (const auto& c : cases) {
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = static_cast<Reflection_List>(c.irf);
    Run(run, c.write_long, c.final);
    const std::string out = Out(), sum = Sum();
    EXPECT_EQ(out.find(c.head) != std::string::npos, c.write_long) << out;
    EXPECT_EQ(sum.find(c.head) != std::string::npos, c.final) << sum;
    // Both listings are reopened so that a heading from this case cannot be found in the next.
    Open(7, "run.out");
    Open(8, "run.sum");
  }
}

}  // namespace
}  // namespace ks
