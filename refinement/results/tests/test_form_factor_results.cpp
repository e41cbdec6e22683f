// Tests of the form-factor section of the cycle listing: the update of the coefficient
// slots with the guard against runaway shifts, the listings, and the moment of the model.
#include <string>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Calls FORM_FACTOR_RESULTS on atoms that carry a magnetic model and checks the updated slots, the
// recorded values and the listed lines. A test sets up an atom first, then fills its slots, then
// runs the section, in that order, because setting up an atom clears its slots. The last test goes
// through CYCLE_RESULTS instead, to see this section work together with the betas block of the
// atoms. Tests that loop over cases reopen the output units, so that each case is judged on its
// own text.
class Form_Factor_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.R_an = 1.0f;
    run.Model.CODES_SPLIT = true;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(0);
    run.Model.NATM(1) = 1;
    Atom(run, 1, "Fe1", "MULT", 2);
  }
  // All NAT_P slots are cleared, so values given to the atom before this call are lost.
  static void Atom(Run_Type& run, int a, const char* label, const char* model, int nt) {
    run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
    run.Model.Atom_Data_Set(a).Label = label;
    run.Model.Atom_Data_Set(a).Typ = model;
    run.Model.Atom_Data_Set(a).Items.N_t = nt;
    for (int s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{};
  }
  // With k = 0 the slot is fixed: multiplier 0 and no shift. Otherwise the multiplier is 1, and vx
  // and var become the shift and variance of parameter k.
  static void Set(Run_Type& run, int a, int s, float v, int k = 0, float vx = 0.0f, float var = 0.0f) {
    run.Model.ATOM_PARAMS(a, s) = {v, k != 0 ? 1.0f : 0.0f, k};
    if (k != 0) Refine(run, k, vx, var);
  }
  // Fresh flags and a zero count make each call start like a new cycle, even within a loop. The
  // refined set is rebuilt because the codes may have changed since the last call.
  void Run(Run_Type& run, bool listed, bool final) {
    rec_ = New_Recorded_Flags(run.Limits);
    n_ = 0;
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    FORM_FACTOR_RESULTS(run.Model, run.Lsq, run.Cycle, run.Messages, run.Codes, 1, n_, listed, final, rec_);
  }
  Recorded_Flags rec_;
  std::int32_t n_ = 0;
};

// One multipole atom with betas in its final cycle, against the lines that
// tools/cycle_listing_reference/form_factor_block.f90 writes with gfortran.
TEST_F(Form_Factor_Results, FinalBlockOfAMultipoleAtom) {
  Atom(run, 1, "Fe1", "MULT", 5);
  // Each slot gets a value that tells its number, such as 0.25 in slot 25, so a misplaced column
  // shows in the comparison. The refined slots are set afterwards, as this loop would overwrite
  // them.
  for (int s = 13; s <= 50; ++s) Set(run, 1, s, 0.01f * static_cast<float>(s));
  // Expected after the cycle: 2.0 + 0.1 = 2.1, with a deviation of 0.1 from the variance 0.01.
  Set(run, 1, 19, 2.0f, 1, 0.1f, 0.01f);
  Set(run, 1, 21, 0.5f, 2, 0.05f, 0.0025f);
  Set(run, 1, 13, 0.13f, 3, 0.001f, 1.0e-6f);
  Run(run, true, true);
  const std::string fixture = std::string(ORVL_TEST_DATA) + "/form_factor_block";
  // The whole text is compared, so spacing and empty lines count too.
  EXPECT_EQ(Out(), results_test::Read_File(fixture + ".out"));
  EXPECT_EQ(Sum(), results_test::Read_File(fixture + ".sum"));
  // The beta took its shift in the betas block of the atoms: it is listed, not moved again.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Beta11).Value, 0.13f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(1), 2.1f);
  EXPECT_FLOAT_EQ(run.Lsq.SVALX(2), 0.05f);
}

TEST_F(Form_Factor_Results, ShiftsBeyondTenAreRefused) {
  // The bound of 10 is inclusive on both sides: 10.0 moves the value from 1 to 11, while 10.0001
  // leaves it at 1. An accepted shift records the deviation 0.2, the root of 0.04, and a refused
  // one records 0.
  struct Case {
    float vx;
    bool listed;
    float after, sigma;
    bool warned;
  } cases[] = {{10.0f, true, 11.0f, 0.2f, false}, {10.0001f, true, 1.0f, 0.0f, true},
               {-10.5f, false, 1.0f, 0.0f, true}, {-10.0f, false, -9.0f, 0.2f, false}};
  for (const auto& c : cases) {
    // The run before may have moved the slot, so each case starts from 1.0 again.
    Set(run, 1, 20, 1.0f, 1, c.vx, 0.04f);
    run.Cycle.RANGE_HOLDS.clear();
    Run(run, c.listed, false);
    EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Form_Factor + 2).Value, c.after) << c.vx;
    EXPECT_FLOAT_EQ(run.Lsq.SVALX(1), c.sigma) << c.vx;
    // A refused shift keeps the parameter where it is while its solved shift stays that large.
    ASSERT_EQ(run.Cycle.RANGE_HOLDS.size(), c.warned ? 1u : 0u) << c.vx;
    if (c.warned) {
      EXPECT_EQ(run.Cycle.RANGE_HOLDS[0].Number, 1);
      EXPECT_FLOAT_EQ(run.Cycle.RANGE_HOLDS[0].Value, 1.0f);
      // The range held is the old value plus or minus 10, here 1 - 10 and 1 + 10.
      EXPECT_FLOAT_EQ(run.Cycle.RANGE_HOLDS[0].Low, -9.0f);
      EXPECT_FLOAT_EQ(run.Cycle.RANGE_HOLDS[0].High, 11.0f);
    }
    const std::string out = Out(), screen = Screen();
    // The warning does not depend on the listing: the shift -10.5 is refused in an unlisted cycle
    // and still has to be reported.
    EXPECT_EQ(out.find(" ----> Warning! Some form-factor parameter is undergoing a crazy variation!\n"
                       "       Program is fixing such parameter to its previous value (s.d. unreliable)\n") !=
                  std::string::npos,
              c.warned)
        << c.vx << "\n" << out;
    EXPECT_EQ(screen.find(" Warning! A form-factor parameter is undergoing a crazy variation!") != std::string::npos,
              c.warned);
    if (c.listed) {
      // A refused parameter is listed with its old value and with 0 for both shift and deviation.
      EXPECT_NE(out.find(orvl::Fortran_Write("(3F12.6)", c.after, c.warned ? 0.0f : c.vx, c.sigma)),
                std::string::npos);
    }
    Open(7, "run.out");
    Open(34, "run.log");
  }
}

TEST_F(Form_Factor_Results, MomentOfEachModel) {
  // "MULT" adds slots 19 and 21: 2.0 + 0.5 = 2.5, and the deviations add linearly, 0.1 + 0.05 =
  // 0.15, not as a root of squares. The other models with a moment line take slot 19 alone, which
  // gives 2.0 and 0.1.
  struct Case {
    const char* model;
    const char* line;  // nullptr: no moment line
  } cases[] = {
      {"MULT", "        Magnetic Moment:     2.5000 (+/-     0.1500) Bohr magnetons"},
      {"DIPO", "        Magnetic Moment:     2.0000 (+/-     0.1000) Bohr magnetons"},
      {"DISP", "        Magnetic Moment:     2.0000 (+/-     0.1000) Bohr magnetons"},
      {"QUAD", "        Magnetic Moment:     2.0000 (+/-     0.1000) Bohr magnetons"},
      {"HXAP", "        Magnetic Moment:     2.0000 (+/-     0.1000) Bohr magnetons"},
      {"OCTU", nullptr},
      {"Fe", nullptr},
  };
  for (const auto& c : cases) {
    Atom(run, 1, "Fe1", c.model, 2);
    // The shifts are zero, so the moment follows directly from the values set here.
    Set(run, 1, 19, 2.0f, 1, 0.0f, 0.01f);
    Set(run, 1, 21, 0.5f, 2, 0.0f, 0.0025f);
    Run(run, true, true);
    const auto out = Lines_Of(Out()), sum = Lines_Of(Sum());
    // A string must not be compared with a null pointer, so an empty text stands in for it. The
    // listing may contain empty lines, hence the final test of c.line, which turns such a match
    // into false.
    const bool in_out = std::find(out.begin(), out.end(), c.line ? c.line : "") != out.end() && c.line;
    const bool in_sum = std::find(sum.begin(), sum.end(), c.line ? c.line : "") != sum.end() && c.line;
    EXPECT_EQ(in_out, c.line != nullptr) << c.model;
    EXPECT_EQ(in_sum, c.line != nullptr) << c.model;
    // Headings and the coefficient lines (23), the moment line and its empty line, and the
    // multipole coefficients 33 to 50 (ten lines) for "MULT" only.
    const std::size_t lines = std::string(c.model) == "MULT" ? 35u : c.line ? 25u : 23u;
    EXPECT_EQ(out.size(), lines) << c.model;
    Open(7, "run.out");
    Open(8, "run.sum");
  }
}

TEST_F(Form_Factor_Results, RigidBodyPhasesTakeOnlyAtomsOfTypeFourAndAbove) {
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(4);
  run.Model.NATM(1) = 4;
  for (int a = 1; a <= 4; ++a) {
    // The types run from 2 to 5, so atoms 1 and 2 fall below the bound and atoms 3 and 4 reach it.
    // Each atom has its own parameter number, which keeps their results apart.
    Atom(run, a, ("A" + std::to_string(a)).c_str(), "DIPO", a + 1);  // N_t 2 .. 5
    Set(run, a, 25, 1.0f, a, 0.5f, 0.01f);
  }
  Run(run, true, false);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Form_Factor + 7).Value, 1.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Form_Factor + 7).Value, 1.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(3, Atom_Slot::Form_Factor + 7).Value, 1.5f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(4, Atom_Slot::Form_Factor + 7).Value, 1.5f);
  const std::string out = Out();
  // Skipped atoms must not appear in the listing either; the blanks around the label make it match
  // as a whole word.
  EXPECT_EQ(out.find(" A1 "), std::string::npos);
  EXPECT_EQ(out.find(" A2 "), std::string::npos);
  EXPECT_NE(out.find(" A3 "), std::string::npos);
}

TEST_F(Form_Factor_Results, SlotsBeyondTheListedOnesAreUpdated) {
  // The last slot and one eight places before it stand for the slots that are updated without
  // being listed.
  Set(run, 1, NAT_P - 8, 1.0f, 1, 0.25f, 0.01f);
  Set(run, 1, NAT_P, 2.0f, 2, -0.25f, 0.01f);
  Run(run, false, false);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, NAT_P - 8).Value, 1.25f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, NAT_P).Value, 1.75f);
  // The recorded shift keeps its sign.
  EXPECT_FLOAT_EQ(run.Lsq.DVX(2), -0.25f);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Sum(), "");
}

// Through the whole cycle: the betas block of the atoms and this section both see slots
// 13 to 18 of a form-factor atom, and a beta still takes its shift once.
TEST_F(Form_Factor_Results, CycleShiftsTheBetasOfFormFactorAtomsOnce) {
  run.Model.RUN_ITEMS.NCY = 2;
  run.Model.RUN_ITEMS.R_at = 1.0f;
  run.Model.RUN_ITEMS.R_pr = 1.0f;
  run.Model.RUN_ITEMS.R_gl = 1.0f;
  run.Model.Phase_Data_Set(1).Name = "Ferrite";
  run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
  Atom(run, 1, "Fe1", "DIPO", 5);  // betas and form-factor coefficients: extra-parameter code 4
  // One shift gives 0.0025; a second one from this section would give 0.0030.
  Set(run, 1, Atom_Slot::Beta11, 0.002f, 1, 0.0005f, 1.0e-8f);
  Set(run, 1, Atom_Slot::Form_Factor + 1, 1.5f, 2, 0.25f, 0.01f);
  // Without this code the two sections would not overlap on this atom and the checks below would
  // prove nothing.
  ASSERT_EQ(Extra_Parameter_Code(run.Model, 1), 4);
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  CYCLE_RESULTS(run, 1, 0);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Beta11).Value, 0.0025f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Form_Factor + 1).Value, 1.75f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(1), 0.0025f);
  // The recorded shift has to survive the form-factor section too, and not only the value.
  EXPECT_FLOAT_EQ(run.Lsq.DVX(1), 0.0005f);
}

}  // namespace
}  // namespace ks
