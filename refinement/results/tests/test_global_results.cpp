// Tests of the global-parameter block of a pattern: the shifts of its slots, refined
// wavelengths, the microabsorption guards, the calibration constants by data kind, the
// background families and the Laue and single-crystal sections.
#include <algorithm>
#include <string>

#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

class Global_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    RUN_ITEMS.R_gl = 1.0f;
    RUN_ITEMS.NCY = 3;
    CODES_SPLIT = true;
    auto& it = Pattern_Data_Set(1).Items;
    it.PATTERN_REFINED = 1;
    it.Lambda1 = 1.5406f;
    it.Lambda2 = 1.5444f;
    it.Lambda_Weight = {1.0f, 0.5f};
    it.BKG_SIGN = 1;
    it.Nba = 0;
  }
  static Param_Slot_Type& G(int k) { return GLOBAL_PARAMS(k, 1); }
  /// Slot k holds v, refined as parameter `number` with multiplier m, shift vx and variance var.
  static void Set(int k, float v, int number = 0, float m = 1.0f, float vx = 0.0f, float var = 0.0f) {
    G(k) = {v, number != 0 ? m : 0.0f, number};
    if (number != 0) Refine(number, vx, var);
  }
  void Run(bool listed = true, bool final = false) {
    rec_ = New_Recorded_Flags();
    n_ = 0;
    GLOBAL_RESULTS(1, n_, listed, final, rec_);
  }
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
  RUN_ITEMS.Rpa = 1;
  Open(2, "run.rpa");
  Pattern_Data_Set(1).Items.MORE = 1;
  Set(Global_Slot::Zero, 0.0123f, 1, 1.0f, 0.001f, 1.0e-6f);
  Set(Global_Slot::SyCos, 0.05f, 6, 1.0f, -0.01f, 1.0e-4f);
  Set(Global_Slot::Lambda, 1.5406f, 2, 1.0f, 0.0002f, 4.0e-8f);
  Set(Global_Slot::P0, 0.5f, 3, 1.0f, 0.01f, 1.0e-4f);
  Set(Global_Slot::Cp, 0.2f);
  Set(Global_Slot::Tau, 0.1f);
  Set(14, 100.0f, 4, 1.0f, 1.5f, 0.25f);
  Set(15, -2.5f, 5, 1.0f, 0.1f, 0.01f);
  Set(16, 0.00123f);
  Run(true, true);
  EXPECT_FLOAT_EQ(Pattern_Data_Set(1).Items.Lambda1, 1.5408f);
  EXPECT_FLOAT_EQ(Pattern_Data_Set(1).Items.Lambda2, 1.5408f);
  const std::string fixture = std::string(ORVL_TEST_DATA) + "/global_block";
  EXPECT_EQ(Out(), results_test::Read_File(fixture + ".out"));
  EXPECT_EQ(Sum(), results_test::Read_File(fixture + ".sum"));
  EXPECT_EQ(Text(2, "run.rpa"), results_test::Read_File(fixture + ".rpa"));
}

TEST_F(Global_Results, NegativeWavelengthIsListedButNotCopied) {
  Set(Global_Slot::Lambda, 0.1f, 2, 1.0f, -0.3f, 1.0e-4f);
  Set(Global_Slot::Ratio, 0.5f, 3, 1.0f, 0.02f, 1.0e-4f);
  Run();
  EXPECT_FLOAT_EQ(Pattern_Data_Set(1).Items.Lambda1, 1.5406f);
  EXPECT_FLOAT_EQ(Pattern_Data_Set(1).Items.Lambda2, 1.5444f);
  EXPECT_FLOAT_EQ(Pattern_Data_Set(1).Items.Lambda_Weight[1], 0.52f);
  const std::string out = Out();
  EXPECT_NE(out.find(" => Refined wavelength:  -0.200000 -0.300000  0.010000\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Refined ratio(Lamba2/Lambda1):   0.520000  0.020000  0.010000\n"), std::string::npos);
}

TEST_F(Global_Results, MicroabsorptionGuards) {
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
    Pattern_Data_Set(1).Items.MORE = 3;
    Set(Global_Slot::P0, c.p0 - 0.1f, 1, 1.0f, 0.1f, 1.0e-4f);
    Set(Global_Slot::Cp, c.cp - 0.1f, 2, 1.0f, 0.1f, 1.0e-4f);
    Set(Global_Slot::Tau, c.tau - 0.1f, 3, 1.0f, 0.1f, 1.0e-4f);
    RANGE_HOLDS.clear();
    Run(c.listed, false);
    // Every slot put back is held there, P0 within [0, 1], the others above 0.
    EXPECT_EQ(RANGE_HOLDS.size(), static_cast<std::size_t>((c.m0 < 1.0f) + (c.m1 < 1.0f) + (c.m2 < 1.0f)));
    for (const Range_Hold_Type& h : RANGE_HOLDS) {
      EXPECT_FLOAT_EQ(h.Value, G(h.Number == 1 ? Global_Slot::P0 : Global_Slot::Cp).Value) << h.Number;
      EXPECT_FLOAT_EQ(h.Step, 0.5f);
      EXPECT_EQ(h.Low, 0.0f);
      EXPECT_EQ(h.High == 1.0f, h.Number == 1) << h.Number;
    }
    EXPECT_NEAR(G(Global_Slot::P0).Value, c.p0_after, 1e-6f) << c.p0;
    EXPECT_NEAR(G(Global_Slot::Cp).Value, c.cp_after, 1e-6f) << c.p0;
    EXPECT_NEAR(G(Global_Slot::Tau).Value, c.tau_after, 1e-6f) << c.p0;
    EXPECT_FLOAT_EQ(G(Global_Slot::P0).Code, c.m0);
    EXPECT_FLOAT_EQ(G(Global_Slot::Cp).Code, c.m1);
    EXPECT_FLOAT_EQ(G(Global_Slot::Tau).Code, c.m2);
    const std::string out = Out();
    EXPECT_EQ(Count(out, " ----> Warning! Microabsorption parameter P0 >1 !\n"), static_cast<std::size_t>(c.big));
    EXPECT_EQ(Count(out, " ----> Warning! Some microabsorption parameter is negative!\n"),
              static_cast<std::size_t>(c.negative));
    // Not listed: the warnings are all that reaches .out.
    EXPECT_EQ(out.find("GLOBAL PARAMETERS") == std::string::npos, !c.listed) << out;
    EXPECT_EQ(out.find("Microabsorption parameters ==>") == std::string::npos, !c.listed);
    const std::string screen = Screen();
    EXPECT_EQ(Count(screen, "Microabsorption parameter P0 > 1, fixed to previous value !"),
              static_cast<std::size_t>(c.big));
    EXPECT_EQ(Count(screen, "Some microabsorption parameter < 0"), static_cast<std::size_t>(c.negative));
    Open(7, "run.out");
    Open(34, "run.log");
  }
}

TEST_F(Global_Results, FirstSlotWithAPositiveMultiplierIsRecorded) {
  Set(Global_Slot::Zero, 0.0f, 1, -1.0f, 0.5f, 0.04f);
  Set(Global_Slot::SyCos, 1.0f, 1, 2.0f, 0.5f, 0.04f);
  Set(Global_Slot::SySin, 3.0f, 1, 1.0f, 0.5f, 0.04f);
  Run(false, false);
  EXPECT_FLOAT_EQ(G(Global_Slot::Zero).Value, -0.5f);
  EXPECT_FLOAT_EQ(G(Global_Slot::SyCos).Value, 2.0f);
  EXPECT_FLOAT_EQ(G(Global_Slot::SySin).Value, 3.5f);
  EXPECT_FLOAT_EQ(VALX(1), 2.0f);
  EXPECT_FLOAT_EQ(SVALX(1), 0.4f);
  EXPECT_FLOAT_EQ(DVX(1), 1.0f);
  EXPECT_EQ(Out(), "");
}

TEST_F(Global_Results, TimeOfFlightAndEnergyConstants) {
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
    auto& it = Pattern_Data_Set(1).Items;
    it.Uni = c.uni;
    it.Npr = c.npr;
    it.IRF_Dtt2 = 0.5f;
    it.IRF_Dtt1t = 500.0f;
    it.Dtt1t_Total = 0.0f;
    Set(Global_Slot::Dtt1, 7000.0f, 1, 1.0f, 10.0f, 1.0f);
    Set(Global_Slot::Dtt2, 20.0f);
    for (int k = 4; k <= 8; ++k) Set(k, static_cast<float>(k - 3));
    Run(true, true);
    EXPECT_FLOAT_EQ(it.Dtt1_Total, c.dtt1) << c.uni;
    EXPECT_FLOAT_EQ(it.Dtt2_Total, c.dtt2) << c.uni;
    EXPECT_FLOAT_EQ(it.Dtt1t_Total, c.dtt1t) << c.uni;
    const std::string out = Out(), sum = Sum();
    EXPECT_NE(out.find(std::string("\n") + c.line + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(" => T.O.F.- Width of cross-over in  dsp :    5.0000    0.0000    0.0000\n") != std::string::npos,
              c.thermal);
    EXPECT_EQ(sum.find(" => T.O.F.- Zero-Thermal component      :    1.0000    0.0000\n") != std::string::npos,
              c.thermal);
    EXPECT_EQ(out.find("shift parameter"), std::string::npos);
    Open(7, "run.out");
    Open(8, "run.sum");
  }
}

TEST_F(Global_Results, DisplacementLabelFollowsTheRadiation) {
  struct Label_Case {
    int job, ilo;
    const char* text;
  } labels[] = {{1, 0, " => Cos(2theta)-shift parameter : "}, {3, 0, " => Cos(2theta)-shift parameter : "},
                {0, 3, " => Cos(2theta)-shift parameter : "}, {0, -2, " => Cos(2theta)-shift parameter : "},
                {0, 0, " => Cos( theta)-shift parameter : "}, {2, 1, " => Cos( theta)-shift parameter : "}};
  for (const auto& c : labels) {
    auto& it = Pattern_Data_Set(1).Items;
    it.Job = c.job;
    it.Ilo = c.ilo;
    Run(true, true);
    EXPECT_NE(Out().find(std::string("\n") + c.text), std::string::npos) << c.job << " " << c.ilo;
    EXPECT_NE(Sum().find(std::string("\n") + c.text), std::string::npos) << c.job << " " << c.ilo;
    Open(7, "run.out");
    Open(8, "run.sum");
  }
}

}  // namespace
}  // namespace ks
