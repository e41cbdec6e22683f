// Tests of the shift rule, the box limits and the out-of-limits list.
#include <cmath>
#include <vector>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/shift_limits.hpp"

#include "refinement/codes/refined_set.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

class Shift_Limits : public results_test::Store_Test {
 protected:
  /// Box limits [lo, hi] on parameter k, in the set of the refined parameters as the set-up
  /// leaves it.
  static void Limit(Run_Type& run, int k, float lo, float hi) {
    run.Lsq.NUMPAR(k) = 1;
    run.Lsq.VLIM1(k) = lo;
    run.Lsq.VLIM2(k) = hi;
    run.Model.RUN_ITEMS.Nre = 1;
    if (run.Model.NPAR_REFINED < k) run.Model.NPAR_REFINED = k;
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  }
};

TEST_F(Shift_Limits, ShiftRuleWithoutLimits) {
  Refine(run, 3, 0.2f, 0.0004f);
  std::int32_t n = 0;
  float v = 1.0f;
  const auto s = Shift_Quantity(run.Model, run.Lsq, run.Cycle, run.Codes, v, 3, -0.5f, 0.8f, n);
  EXPECT_FLOAT_EQ(s.Shift, 0.8f * -0.5f * 0.2f);
  EXPECT_FLOAT_EQ(s.Sigma, 0.5f * 0.02f);
  EXPECT_FLOAT_EQ(v, 1.0f - 0.08f);
  EXPECT_EQ(n, 0);
  float fixed = 2.0f;
  const auto z = Shift_Quantity(run.Model, run.Lsq, run.Cycle, run.Codes, fixed, 0, 1.0f, 1.0f, n);
  EXPECT_EQ(fixed, 2.0f);
  EXPECT_EQ(z.Shift, 0.0f);
  EXPECT_EQ(z.Sigma, 0.0f);
  // A negative diagonal still gives a real deviation.
  run.Lsq.RJAC(3, 3) = -0.0004f;
  EXPECT_FLOAT_EQ(Shift_Quantity(run.Model, run.Lsq, run.Cycle, run.Codes, v, 3, 1.0f, 1.0f, n).Sigma, 0.02f);
}

TEST_F(Shift_Limits, LimitsTable) {
  struct Case {
    float lo, hi, v, d;
    float expect;
    std::int32_t listed;  // JPOUT(1), 0 = nothing listed
  } cases[] = {
      {0.0f, 1.0f, 0.5f, 0.25f, 0.75f, 0},    // inside
      {0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0},      // lands on the upper limit: accepted, not listed
      {0.0f, 1.0f, 0.5f, -0.5f, 0.0f, 0},     // lands on the lower limit
      {0.0f, 1.0f, 0.5f, 0.75f, 1.0f, 5},     // above: upper limit, +k
      {0.0f, 1.0f, 0.5f, -0.75f, 0.0f, -5},   // below: lower limit, -k
      {1.0f, 0.0f, 0.5f, 0.0f, 1.0f, -5},     // reversed interval, below the first limit
      {1.0f, 0.0f, 2.0f, 0.0f, 0.0f, 5},      // reversed interval, above the second only
  };
  for (const auto& c : cases) {
    Limit(run, 5, c.lo, c.hi);
    Reset_Shift_Limits(run.Model, run.Lsq);
    run.Lsq.IANA(5) = 0;
    run.Model.NPAR_REFINED = 5;
    run.Lsq.JPOUT(1) = 0;
    std::int32_t n = 0;
    float v = c.v;
    APPLY_SHIFT(run.Model, run.Lsq, run.Cycle, run.Codes, v, c.d, 1.0f, 5, n);
    EXPECT_FLOAT_EQ(v, c.expect) << c.lo << " " << c.hi << " " << c.v << " " << c.d;
    EXPECT_EQ(n, c.listed != 0 ? 1 : 0);
    if (c.listed != 0) {
      EXPECT_EQ(run.Lsq.JPOUT(1), c.listed);
    }
    EXPECT_EQ(run.Lsq.IANA(5), 1);
  }
}

TEST_F(Shift_Limits, PartnersMoveByTheClampedShift) {
  Limit(run, 4, 0.0f, 1.0f);
  run.Model.NPAR_REFINED = 4;
  Reset_Shift_Limits(run.Model, run.Lsq);
  std::int32_t n = 0;
  float first = 0.8f, second = 0.6f;
  APPLY_SHIFT(run.Model, run.Lsq, run.Cycle, run.Codes, first, 0.5f, 1.0f, 4, n);  // clamped to 1.0: the applied shift is 0.2
  APPLY_SHIFT(run.Model, run.Lsq, run.Cycle, run.Codes, second, -0.5f, -1.0f, 4, n);
  EXPECT_FLOAT_EQ(first, 1.0f);
  EXPECT_FLOAT_EQ(second, 0.4f);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(run.Lsq.JPOUT(1), 4);
}

TEST_F(Shift_Limits, SecondCarrierIsHeldInsideTheLimits) {
  Limit(run, 4, 0.0f, 1.0f);
  run.Model.NPAR_REFINED = 4;
  Reset_Shift_Limits(run.Model, run.Lsq);
  std::int32_t n = 0;
  float first = 0.5f, second = 0.2f;
  APPLY_SHIFT(run.Model, run.Lsq, run.Cycle, run.Codes, first, 0.3f, 1.0f, 4, n);     // inside: 0.8
  APPLY_SHIFT(run.Model, run.Lsq, run.Cycle, run.Codes, second, -0.3f, -1.0f, 4, n);  // would reach -0.1
  EXPECT_FLOAT_EQ(first, 0.8f);
  EXPECT_FLOAT_EQ(second, 0.0f);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(run.Lsq.JPOUT(1), -4);
  // A third carrier beyond the same limit does not list the number twice.
  float third = 0.1f;
  APPLY_SHIFT(run.Model, run.Lsq, run.Cycle, run.Codes, third, 0.0f, -1.0f, 4, n);
  EXPECT_FLOAT_EQ(third, 0.0f);
  EXPECT_EQ(n, 1);
}

TEST_F(Shift_Limits, NumbersBeyondTheRefinedOnesSkipTheLimits) {
  Limit(run, 6, 0.0f, 1.0f);
  run.Model.NPAR_REFINED = 5;
  Refine(run, 6, 5.0f, 1.0f);
  run.Model.NPAR_REFINED = 5;
  std::int32_t n = 0;
  float v = 0.5f;
  Shift_Quantity(run.Model, run.Lsq, run.Cycle, run.Codes, v, 6, 1.0f, 1.0f, n);
  EXPECT_FLOAT_EQ(v, 5.5f);
  EXPECT_EQ(n, 0);
}

TEST_F(Shift_Limits, ShiftsThroughTheSetOfTiedLimitedParameters) {
  // Parameter 3 drives x of two atoms (multipliers 1 and -1/2) within [0.1, 0.3];
  // parameter 4 the zero point, without limits.
  run.Model.CODES_SPLIT = true;
  run.Model.NATM(1) = 2;
  run.Model.ATOM_PARAMS(1, Atom_Slot::X) = {0.2f, 1.0f, 3};
  run.Model.ATOM_PARAMS(2, Atom_Slot::X) = {0.25f, -0.5f, 3};
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1) = {0.05f, 1.0f, 4};
  Refine(run, 3, 0.5f, 0.0001f);
  Refine(run, 4, 0.01f, 0.0004f);
  Limit(run, 3, 0.1f, 0.3f);
  ASSERT_EQ(run.Codes.REFINED_SET.Count(), 4);
  // The store's limits are read once, by the build: the cycle takes them from the set.
  run.Lsq.VLIM2(3) = 9.0f;
  Reset_Shift_Limits(run.Model, run.Lsq);
  std::int32_t n = 0;
  std::vector<Shift_Sigma_Type> moved;
  for (const Refined_Parameter_Type& p : run.Codes.REFINED_SET.Parameters())
    for (const Refined_Slot_Type& slot : p.Slots)
      moved.push_back(
          Shift_Quantity(run.Model, run.Lsq, run.Cycle, run.Codes, Refined_Value(run.Model, slot), p.Number, Refined_Multiplier(run.Model, slot), 0.8f, n));
  ASSERT_EQ(moved.size(), 3u);
  // The rule of the box limits: the first carrier stops at 0.3 (0.2 + 0.8 * 0.5 is beyond),
  // the second moves by the shift the first took, times its multiplier; the zero point
  // takes its shift as it is.
  EXPECT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::X).Value, 0.3f);
  EXPECT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::X).Value, 0.25f + (0.3f - 0.2f) * -0.5f);
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value, 0.05f + 0.8f * 1.0f * 0.01f);
  EXPECT_EQ(moved[0].Shift, 0.8f * 1.0f * 0.5f);
  EXPECT_EQ(moved[1].Shift, 0.8f * -0.5f * 0.5f);
  EXPECT_FLOAT_EQ(moved[1].Sigma, 0.5f * 0.01f);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(run.Lsq.JPOUT(1), 3);
  ASSERT_EQ(run.Cycle.RANGE_HOLDS.size(), 1u);
  EXPECT_EQ(run.Cycle.RANGE_HOLDS[0].Number, 3);
  EXPECT_EQ(run.Cycle.RANGE_HOLDS[0].High, 0.3f);
  run.Cycle.RANGE_HOLDS.clear();
  run.Model.CODES_SPLIT = false;
}

TEST_F(Shift_Limits, FirstPositiveCarrierIsRecorded) {
  auto rec = New_Recorded_Flags(run.Limits);
  Record_Parameter(run.Lsq, rec, 2, -1.0f, 9.0f, {0.9f, 0.09f});
  EXPECT_EQ(rec[2], Record_State::None);
  Record_Parameter(run.Lsq, rec, 2, 0.5f, 3.0f, {0.3f, 0.03f});
  Record_Parameter(run.Lsq, rec, 2, 1.0f, 4.0f, {0.4f, 0.04f});
  EXPECT_EQ(rec[2], Record_State::Positive_Carrier);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(2), 3.0f);
  EXPECT_FLOAT_EQ(run.Lsq.DVX(2), 0.3f);
  EXPECT_FLOAT_EQ(run.Lsq.SVALX(2), 0.03f);
  // Numbers outside the store are ignored.
  Record_Parameter(run.Lsq, rec, run.Limits.MaxPARAM + 5, 1.0f, 1.0f, {});
}

TEST_F(Shift_Limits, TheSlotAParameterIsNamedAfterRecordsItWhateverCameBefore) {
  // Parameter 2 stands for atom 3's occupancy: a positive carrier met before it records
  // provisionally, the named slot replaces it, and no later carrier replaces the named
  // slot. A parameter that only negative multipliers carry is recorded by its named slot.
  using Table = Refined_Slot_Type::Table;
  const Refined_Slot_Type named{Table::Atom, 3, Atom_Slot::Occ, 0}, other{Table::Atom, 1, Atom_Slot::Occ, 0};
  std::vector<Refined_Parameter_Type> set(3);
  for (std::int32_t k = 1; k <= 3; ++k) set[static_cast<std::size_t>(k - 1)].Number = k;
  set[1].Named = named;
  set[2].Named = other;
  run.Codes.REFINED_SET.Assign(set);
  auto rec = New_Recorded_Flags(run.Limits);
  Record_Carrier(run.Lsq, run.Codes, rec, other, 2, 1.0f, 0.4f, {0.01f, 0.002f});
  EXPECT_EQ(rec[2], Record_State::Positive_Carrier);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(2), 0.4f);
  Record_Carrier(run.Lsq, run.Codes, rec, named, 2, 1.0f, 0.07f, {0.02f, 0.003f});
  Record_Carrier(run.Lsq, run.Codes, rec, other, 2, 1.0f, 0.5f, {0.04f, 0.005f});
  EXPECT_EQ(rec[2], Record_State::Named_Slot);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(2), 0.07f);
  EXPECT_FLOAT_EQ(run.Lsq.DVX(2), 0.02f);
  EXPECT_FLOAT_EQ(run.Lsq.SVALX(2), 0.003f);
  Record_Carrier(run.Lsq, run.Codes, rec, other, 3, -1.0f, 0.25f, {-0.01f, 0.001f});
  EXPECT_EQ(rec[3], Record_State::Named_Slot);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(3), 0.25f);
  run.Codes.REFINED_SET.Clear();
}

TEST_F(Shift_Limits, ClampedParameterIsHeldAtItsLimitAndListedWhileHeld) {
  struct Case {
    float v, d, vx, m;
    bool clamped;
    float at;
  } cases[] = {
      {0.5f, 0.75f, 1.5f, 0.5f, true, 1.0f},    // above: held at the upper limit, d / VX per unit
      {0.5f, -0.75f, 1.5f, -0.5f, true, 0.0f},  // below, with a negative multiplier
      {0.5f, 0.25f, 0.5f, 0.5f, false, 0.0f},   // inside: nothing held
      {-0.5f, 0.0f, 0.0f, -0.5f, true, 0.0f},   // outside without a shift: the multiplier gives the direction
  };
  for (const auto& c : cases) {
    run.Cycle.RANGE_HOLDS.clear();
    Limit(run, 5, 0.0f, 1.0f);
    run.Model.NPAR_REFINED = 5;
    Reset_Shift_Limits(run.Model, run.Lsq);
    run.Lsq.VX(5) = c.vx;
    std::int32_t n = 0;
    float v = c.v;
    APPLY_SHIFT(run.Model, run.Lsq, run.Cycle, run.Codes, v, c.d, c.m, 5, n);
    ASSERT_EQ(run.Cycle.RANGE_HOLDS.size(), c.clamped ? 1u : 0u) << c.d;
    if (!c.clamped) continue;
    const Range_Hold_Type& h = run.Cycle.RANGE_HOLDS[0];
    EXPECT_EQ(h.Number, 5);
    EXPECT_TRUE(h.Limit);
    EXPECT_FLOAT_EQ(h.Value, c.at);
    EXPECT_FLOAT_EQ(h.Step, c.vx != 0.0f ? c.d / c.vx : c.m);
    EXPECT_EQ(h.Low, 0.0f);
    EXPECT_EQ(h.High, 1.0f);
    // While the next cycles hold it, it stands in their out-of-limits lists at that limit.
    run.Cycle.HELD_PARAMETERS = {5};
    n = 0;
    run.Lsq.JPOUT(1) = 0;
    List_Held_Limits(run.Model, run.Lsq, run.Cycle, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(run.Lsq.JPOUT(1), c.at == 1.0f ? 5 : -5);
    run.Cycle.HELD_PARAMETERS.clear();
  }
  // A reversed interval holds nothing: every value would be outside it.
  run.Cycle.RANGE_HOLDS.clear();
  Limit(run, 5, 1.0f, 0.0f);
  Reset_Shift_Limits(run.Model, run.Lsq);
  std::int32_t n = 0;
  float v = 0.5f;
  APPLY_SHIFT(run.Model, run.Lsq, run.Cycle, run.Codes, v, 0.0f, 1.0f, 5, n);
  EXPECT_TRUE(run.Cycle.RANGE_HOLDS.empty());
}

TEST_F(Shift_Limits, HeldParametersAreListedWithTheValueTheyAreHeldAt) {
  run.Model.NPAR_REFINED = 12;
  run.Lsq.NAMPAR(3).Set("X-tan_ph1_pat1");
  run.Lsq.NAMPAR(12).Set("Scale_ph2_pat1");
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  Hold_At_Bound(run.Model, run.Cycle, 3, 0.0001f, 0.5f, 0.0f, Unbounded);
  Hold_At_Bound(run.Model, run.Cycle, 12, 1.0e-10f, 1.0f, 0.0f, Unbounded);
  Hold_At_Bound(run.Model, run.Cycle, 0, 1.0f, 1.0f, 0.0f, 1.0f);   // not refined: no hold
  Hold_At_Bound(run.Model, run.Cycle, 13, 1.0f, 1.0f, 0.0f, 1.0f);  // beyond the refined parameters
  ASSERT_EQ(run.Cycle.RANGE_HOLDS.size(), 2u);
  HELD_PARAMETERS_LIST(run.Cycle, run.Codes, true, true);  // nothing held in this cycle yet
  run.Cycle.HELD_PARAMETERS = {3, 12};
  HELD_PARAMETERS_LIST(run.Cycle, run.Codes, true, false);
  const std::vector<std::string> expect = {
      "", " => Parameters held at the bound of their range, out of the normal equations:", "",
      "  -> Parameter no.:   3 X-tan_ph1_pat1 held at:  0.100000E-03",
      "  -> Parameter no.:  12 Scale_ph2_pat1 held at:  0.100000E-09", " "};
  EXPECT_EQ(Lines_Of(Out()), expect);
  EXPECT_EQ(Sum(), "");
  Open(7, "run.out");
  Open(8, "run.sum");
  HELD_PARAMETERS_LIST(run.Cycle, run.Codes, false, true);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Lines_Of(Sum()), expect);
}

TEST_F(Shift_Limits, OutOfLimitsListLayout) {
  Limit(run, 7, -1.0f, 2.5f);
  Limit(run, 12, 0.0f, 1.0f);
  run.Lsq.JPOUT(1) = 7;
  run.Lsq.JPOUT(2) = -12;
  OUT_OF_LIMITS_LIST(run.Lsq, run.Codes, 2, true);
  const auto out = Lines_Of(Out());
  const auto sum = Lines_Of(Sum());
  const std::vector<std::string> expect = {"",
                                           " => WARNING!! the following parameters have gone out of limits!",
                                           "",
                                           "  -> Parameter no.:   7 Fixed to:     2.5000",
                                           "  -> Parameter no.:  12 Fixed to:     0.0000",
                                           " "};
  EXPECT_EQ(out, expect);
  EXPECT_EQ(sum, expect);
}

TEST_F(Shift_Limits, FourDigitParameterNumbersAreWrittenInFull) {
  orvl::Close_Unit(7);
  DEALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  run.Limits.MaxPARAM = 1200;
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Open(7, "run.out");
  run.Lsq.NUMPAR(1005) = 1;
  run.Lsq.VLIM1(1005) = 0.0f;
  run.Lsq.VLIM2(1005) = 3.0f;
  run.Model.NPAR_REFINED = 1005;
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  run.Lsq.JPOUT(1) = 1005;
  OUT_OF_LIMITS_LIST(run.Lsq, run.Codes, 1, false);
  const auto out = Lines_Of(Out());
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[3], "  -> Parameter no.: 1005 Fixed to:     3.0000");
  EXPECT_EQ(Sum(), "");
}

}  // namespace
}  // namespace ks
