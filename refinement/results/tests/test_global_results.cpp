// Tests of the global-parameter block of a pattern: the shifts of its slots, refined
// wavelengths, the microabsorption guards, the calibration constants by data kind, the
// background families and the Laue and single-crystal sections.
#include <algorithm>
#include <string>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Calls GLOBAL_RESULTS for pattern 1 and checks the shifted slots, the pattern fields derived from
// them, and the text in the listing, the summary and the log. A test fills the global slots,
// giving a parameter number, shift and variance to those it refines, then runs the section, which
// rebuilds the refined set first. State in the pattern and in the list of held parameters outlives
// a call, so tests with several cases set or clear what they depend on and reopen the output
// units.
class Global_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.R_gl = 1.0f;
    run.Model.RUN_ITEMS.NCY = 3;
    run.Model.CODES_SPLIT = true;
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.PATTERN_REFINED = 1;
    // Two different wavelengths, so the tests can tell which of them a refined wavelength
    // replaces.
    it.Lambda1 = 1.5406f;
    it.Lambda2 = 1.5444f;
    it.Lambda_Weight = {1.0f, 0.5f};
    Set_Background_Code(it, 0);
  }
  static Param_Slot_Type& G(Run_Type& run, int k) { return run.Model.GLOBAL_PARAMS(k, 1); }
  /// Slot k holds v, refined as parameter `number` with multiplier m, shift vx and variance var.
  static void Set(Run_Type& run, int k, float v, int number = 0, float m = 1.0f, float vx = 0.0f, float var = 0.0f) {
    // Number 0 also forces the multiplier to 0, whatever m says, so the slot is fixed.
    G(run, k) = {v, number != 0 ? m : 0.0f, number};
    if (number != 0) Refine(run, number, vx, var);
  }
  // New flags and a zero count let every call record its parameters afresh. By default the cycle
  // is listed but not final.
  void Run(Run_Type& run, bool listed = true, bool final = false) {
    rec_ = New_Recorded_Flags(run.Limits);
    n_ = 0;
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    GLOBAL_RESULTS(run.Model, run.Lsq, run.Cycle, run.Messages, run.Codes, 1, n_, listed, final, rec_);
  }
  // The search resumes one character after each hit, not after the whole match.
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t c = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++c;
    return c;
  }
  Recorded_Flags rec_;
  std::int32_t n_ = 0;
};

// One full block of a constant-wavelength pattern in its final cycle, against the lines that
// tools/cycle_listing_reference/global_block.f90 writes with gfortran.
TEST_F(Global_Results, FinalBlockOfAConstantWavelengthPattern) {
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  run.Model.Pattern_Data_Set(1).Items.MORE = 1;
  Set(run, Global_Slot::Zero, 0.0123f, 1, 1.0f, 0.001f, 1.0e-6f);
  Set(run, Global_Slot::SyCos, 0.05f, 6, 1.0f, -0.01f, 1.0e-4f);
  // The shift 0.0002 takes the wavelength to 1.5408. Both wavelengths of the pattern are then set
  // to it, although the second was 1.5444 before.
  Set(run, Global_Slot::Lambda, 1.5406f, 2, 1.0f, 0.0002f, 4.0e-8f);
  Set(run, Global_Slot::P0, 0.5f, 3, 1.0f, 0.01f, 1.0e-4f);
  Set(run, Global_Slot::Cp, 0.2f);
  Set(run, Global_Slot::Tau, 0.1f);
  Set(run, 14, 100.0f, 4, 1.0f, 1.5f, 0.25f);
  Set(run, 15, -2.5f, 5, 1.0f, 0.1f, 0.01f);
  // Left without a number, so the block also shows a fixed slot next to refined ones.
  Set(run, 16, 0.00123f);
  Run(run, true, true);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda1, 1.5408f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda2, 1.5408f);
  const std::string fixture = std::string(ORVL_TEST_DATA) + "/global_block";
  EXPECT_EQ(Out(), results_test::Read_File(fixture + ".out"));
  EXPECT_EQ(Sum(), results_test::Read_File(fixture + ".sum"));
  EXPECT_EQ(Text(2, "run.rpa"), results_test::Read_File(fixture + ".rpa"));
}

TEST_F(Global_Results, NegativeWavelengthIsListedButNotCopied) {
  // 0.1 - 0.3 gives -0.2, which stays in the listing, while the pattern keeps the wavelengths it
  // had.
  Set(run, Global_Slot::Lambda, 0.1f, 2, 1.0f, -0.3f, 1.0e-4f);
  // The ratio is treated apart from the wavelength: 0.5 + 0.02 = 0.52 still reaches
  // Lambda_Weight[1].
  Set(run, Global_Slot::Ratio, 0.5f, 3, 1.0f, 0.02f, 1.0e-4f);
  Run(run);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda1, 1.5406f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda2, 1.5444f);
  EXPECT_FLOAT_EQ(run.Model.Pattern_Data_Set(1).Items.Lambda_Weight[1], 0.52f);
  const std::string out = Out();
  EXPECT_NE(out.find(" => Refined wavelength:  -0.200000 -0.300000  0.010000\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Refined ratio(Lamba2/Lambda1):   0.520000  0.020000  0.010000\n"), std::string::npos);
}

TEST_F(Global_Results, MicroabsorptionGuards) {
  // In the first case P0 goes from 1.1 to 1.2, above 1, and is put back to 1.1 with its multiplier
  // halved. Cp goes from -0.2 to -0.1, still negative, and returns to -0.2 in the same way. In the
  // third case Cp and Tau are both negative, but Cp alone is put back; Tau keeps its shifted value
  // and its multiplier.
  struct Case {
    float p0, cp, tau;      // values after the shift of 0.1 each
    bool listed;
    float p0_after, cp_after, tau_after;
    float m0, m1, m2;       // multipliers after the guards
    int big, negative;      // warning blocks in .out
  } cases[] = {
      {1.2f, -0.1f, 0.3f, true, 1.1f, -0.2f, 0.3f, 0.5f, 0.5f, 1.0f, 1, 1},
      {1.2f, 0.1f, 0.3f, true, 1.1f, 0.1f, 0.3f, 0.5f, 1.0f, 1.0f, 1, 0},
      {0.5f, -0.1f, -0.2f, false, 0.5f, -0.2f, -0.2f, 1.0f, 0.5f, 1.0f, 0, 1},  // only the first negative one
      {0.5f, 0.1f, 0.2f, true, 0.5f, 0.1f, 0.2f, 1.0f, 1.0f, 1.0f, 0, 0},
  };
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.MORE = 3;
    // The table gives values after the shift, so the slots start 0.1 lower.
    Set(run, Global_Slot::P0, c.p0 - 0.1f, 1, 1.0f, 0.1f, 1.0e-4f);
    Set(run, Global_Slot::Cp, c.cp - 0.1f, 2, 1.0f, 0.1f, 1.0e-4f);
    Set(run, Global_Slot::Tau, c.tau - 0.1f, 3, 1.0f, 0.1f, 1.0e-4f);
    // The holds are kept in the run, so those of the case before have to go before they are
    // counted.
    run.Cycle.RANGE_HOLDS.clear();
    Run(run, c.listed, false);
    // Every slot put back is held there, P0 within [0, 1], the others above 0.
    EXPECT_EQ(run.Cycle.RANGE_HOLDS.size(), static_cast<std::size_t>((c.m0 < 1.0f) + (c.m1 < 1.0f) + (c.m2 < 1.0f)));
    for (const Range_Hold_Type& h : run.Cycle.RANGE_HOLDS) {
      // Numbers 1 and 2 belong to P0 and Cp. Tau is put back in none of these cases, so two
      // choices are enough.
      EXPECT_FLOAT_EQ(h.Value, G(run, h.Number == 1 ? Global_Slot::P0 : Global_Slot::Cp).Value) << h.Number;
      EXPECT_FLOAT_EQ(h.Step, 0.5f);
      EXPECT_EQ(h.Low, 0.0f);
      // The upper bound of 1 has to be there for P0 and must not be there for Cp.
      EXPECT_EQ(h.High == 1.0f, h.Number == 1) << h.Number;
    }
    // Subtracting 0.1 and adding it again may round, so these values are compared with a
    // tolerance.
    EXPECT_NEAR(G(run, Global_Slot::P0).Value, c.p0_after, 1e-6f) << c.p0;
    EXPECT_NEAR(G(run, Global_Slot::Cp).Value, c.cp_after, 1e-6f) << c.p0;
    EXPECT_NEAR(G(run, Global_Slot::Tau).Value, c.tau_after, 1e-6f) << c.p0;
    EXPECT_FLOAT_EQ(G(run, Global_Slot::P0).Code, c.m0);
    EXPECT_FLOAT_EQ(G(run, Global_Slot::Cp).Code, c.m1);
    EXPECT_FLOAT_EQ(G(run, Global_Slot::Tau).Code, c.m2);
    const std::string out = Out();
    EXPECT_EQ(Count(out, " ----> Warning! Microabsorption parameter P0 >1 !\n"), static_cast<std::size_t>(c.big));
    EXPECT_EQ(Count(out, " ----> Warning! Some microabsorption parameter is negative!\n"),
              static_cast<std::size_t>(c.negative));
    // Not listed: the warnings are all that reaches .out.
    EXPECT_EQ(out.find("GLOBAL PARAMETERS") == std::string::npos, !c.listed) << out;
    EXPECT_EQ(out.find("Microabsorption parameters ==>") == std::string::npos, !c.listed);
    const std::string screen = Screen();
    // The screen text writes "P0 > 1" where the listing has "P0 >1", so each needs its own search
    // string.
    EXPECT_EQ(Count(screen, "Microabsorption parameter P0 > 1, fixed to previous value !"),
              static_cast<std::size_t>(c.big));
    EXPECT_EQ(Count(screen, "Some microabsorption parameter < 0"), static_cast<std::size_t>(c.negative));
    Open(7, "run.out");
    Open(34, "run.log");
  }
}

TEST_F(Global_Results, FirstSlotWithAPositiveMultiplierIsRecorded) {
  // Three slots share parameter 1 with the shift 0.5 and multipliers -1, 2 and 1, which moves them
  // by -0.5, 1.0 and 0.5. The slot with -1 is passed over for the record, so the one with 2 is
  // recorded: value 2.0, shift 1.0 and deviation 2 * 0.2 = 0.4. The later slot does not replace
  // it.
  Set(run, Global_Slot::Zero, 0.0f, 1, -1.0f, 0.5f, 0.04f);
  Set(run, Global_Slot::SyCos, 1.0f, 1, 2.0f, 0.5f, 0.04f);
  Set(run, Global_Slot::SySin, 3.0f, 1, 1.0f, 0.5f, 0.04f);
  Run(run, false, false);
  EXPECT_FLOAT_EQ(G(run, Global_Slot::Zero).Value, -0.5f);
  EXPECT_FLOAT_EQ(G(run, Global_Slot::SyCos).Value, 2.0f);
  EXPECT_FLOAT_EQ(G(run, Global_Slot::SySin).Value, 3.5f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(1), 2.0f);
  EXPECT_FLOAT_EQ(run.Lsq.SVALX(1), 0.4f);
  EXPECT_FLOAT_EQ(run.Lsq.DVX(1), 1.0f);
  EXPECT_EQ(Out(), "");
}

TEST_F(Global_Results, TimeOfFlightAndEnergyConstants) {
  // The totals add the constants of the pattern to the refined slots: 20 + 0.5 = 20.5 for Dtt2
  // and, in the thermal case alone, 500 + 2 = 502 for Dtt1t. Dtt1 is 7000 plus its shift of 10.
  struct Case {
    int uni, npr;
    const char* line;
    bool thermal;
    float dtt1, dtt2, dtt1t;
  } cases[] = {
      {1, 9, " => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):   7010.00     10.00      1.00", false, 7010.0f, 20.5f, 0.0f},
      {1, 10, " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):     20.00      0.00      0.00", true, 7010.0f, 20.5f, 502.0f},
      {2, 0, " => Energy-StE1 (       Eo=StE1*s       ):  7010.00000    10.00000     1.00000", false, 7010.0f, 20.5f,
       0.0f},
  };
  for (const auto& c : cases) {
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Uni = static_cast<X_Unit>(c.uni);
    it.Npr = Shape_Of(c.npr);
    it.IRF_Dtt2 = 0.5f;
    it.IRF_Dtt1t = 500.0f;
    // The total stays in the pattern between cases. Without this reset the last case would find
    // the 502 of the thermal one instead of 0.
    it.Dtt1t_Total = 0.0f;
    Set(run, Global_Slot::Dtt1, 7000.0f, 1, 1.0f, 10.0f, 1.0f);
    Set(run, Global_Slot::Dtt2, 20.0f);
    // Slots 4 to 8 hold 1 to 5, so a listed number shows its slot: the zero of the thermal part is
    // 1.0 and the width of the cross-over 5.0.
    for (int k = 4; k <= 8; ++k) Set(run, k, static_cast<float>(k - 3));
    Run(run, true, true);
    EXPECT_FLOAT_EQ(it.Dtt1_Total, c.dtt1) << c.uni;
    EXPECT_FLOAT_EQ(it.Dtt2_Total, c.dtt2) << c.uni;
    EXPECT_FLOAT_EQ(it.Dtt1t_Total, c.dtt1t) << c.uni;
    const std::string out = Out(), sum = Sum();
    // The line breaks on both sides demand the complete line, with nothing before or after it.
    EXPECT_NE(out.find(std::string("\n") + c.line + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(" => T.O.F.- Width of cross-over in  dsp :    5.0000    0.0000    0.0000\n") != std::string::npos,
              c.thermal);
    EXPECT_EQ(sum.find(" => T.O.F.- Zero-Thermal component      :    1.0000    0.0000\n") != std::string::npos,
              c.thermal);
    // The angular shift labels have no place in a listing by time of flight or energy.
    EXPECT_EQ(out.find("shift parameter"), std::string::npos);
    Open(7, "run.out");
    Open(8, "run.sum");
  }
}

TEST_F(Global_Results, DisplacementLabelFollowsTheRadiation) {
  // Jobs 1 and 3 give the label with 2theta whatever the other field is here, and so do the
  // geometries 3 and -2 with job 0. The remaining pairs, 0 with 0 and 2 with 1, give the label
  // with theta.
  struct Label_Case {
    int job, ilo;
    const char* text;
  } labels[] = {{1, 0, " => Cos(2theta)-shift parameter : "}, {3, 0, " => Cos(2theta)-shift parameter : "},
                {0, 3, " => Cos(2theta)-shift parameter : "}, {0, -2, " => Cos(2theta)-shift parameter : "},
                {0, 0, " => Cos( theta)-shift parameter : "}, {2, 1, " => Cos( theta)-shift parameter : "}};
  for (const auto& c : labels) {
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Job = static_cast<Data_Job>(c.job);
    it.Ilo = static_cast<ks::Pattern_Geometry>(c.ilo);
    // The flag is derived from the two fields just set, so it has to be computed again for each
    // pair before the section runs.
    run.Model.NEUTRON_LIKE(1) = ks::Neutron_Like_Rule(it);
    Run(run, true, true);
    EXPECT_NE(Out().find(std::string("\n") + c.text), std::string::npos) << c.job << " " << c.ilo;
    // The summary has to carry the same label as the listing, which is why the cycle is run as
    // final.
    EXPECT_NE(Sum().find(std::string("\n") + c.text), std::string::npos) << c.job << " " << c.ilo;
    Open(7, "run.out");
    Open(8, "run.sum");
  }
}

}  // namespace
}  // namespace ks
