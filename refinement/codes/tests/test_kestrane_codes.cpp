// Refinement codes: splitting and composing code words, automatic numbering with the gaps
// closed, the bad-code report, fixed phases, and the cell constraints by Laue class.
#include "refinement/codes/kestrane_codes.hpp"

#include <gtest/gtest.h>

#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"

namespace ks {
namespace {

/// A model of one pattern and one phase without atoms, every code 0.
class Codes_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    MaxPOINT = 10;
    MaxREFLX = 10;
    MaxOVERL = 10;
    MaxPARAM = 800;
    NPATTERNS = 1;
    ALLOCATE_WORK_ARRAYS();
    GLOBAL_PARAMS.Elements.fill({});
    PHASE_PARAMS.Elements.fill({});
    ATOM_PARAMS.Elements.fill({});
    KVEC_PARAMS.Elements.fill({});
    for (auto& p : Phase_Data_Set.Elements) p.Items = {};
    for (auto& p : Phase_Pattern_Data.Elements) p.Items = {};
    NATM.Elements.fill(0);
    NPHASE = 1;
    Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    RUN_ITEMS.Aut = true;
    NPAR_REFINED = 0;
    Clear_Read_State();
  }
  void TearDown() override { DEALLOCATE_WORK_ARRAYS(); }
  static void Codes(std::initializer_list<float> codes) {
    std::int32_t s = 1;
    for (float c : codes) {
      GLOBAL_PARAMS(s, 1) = {static_cast<float>(s) * 10.0f, c, 0};
      ++s;
    }
  }
  static std::int32_t Number(std::int32_t s) { return GLOBAL_PARAMS(s, 1).Number; }
};

TEST(Code_Words, SplitAndCompose) {
  struct Case {
    float code;
    std::int32_t n;
    float m;
  };
  for (const Case& c : {Case{0.0f, 0, 0.0f}, {21.0f, 2, 1.0f}, {-31.5f, 3, -1.5f}, {123.25f, 12, 3.25f},
                        {10.0f, 1, 0.0f}, {1.0f, 0, 1.0f}, {-1.0f, 0, -1.0f}}) {
    const Code_Split_Type s = Split_Code(c.code);
    EXPECT_EQ(s.Number, c.n) << c.code;
    EXPECT_FLOAT_EQ(s.Multiplier, c.m) << c.code;
    if (c.n != 0) {
      EXPECT_FLOAT_EQ(Compose_Code(s.Number, s.Multiplier), c.code);
    }
  }
  EXPECT_EQ(Split_Code(1.0e30f).Number, 2000000000);  // no overflow on a huge code
}

TEST_F(Codes_Test, WorkedExampleWithAutomaticNumbering) {
  Codes({1.0f, 0.0f, 21.0f, 1.0f, 51.0f});
  ASSERT_FALSE(CODES_SPLIT);
  ASSIGN_PARAMETER_NUMBERS();
  ASSERT_EQ(LINE_READ_STATUS, 0);
  EXPECT_TRUE(CODES_SPLIT);
  EXPECT_EQ(Number(1), 1);
  EXPECT_EQ(Number(2), 0);
  EXPECT_EQ(Number(3), 2);
  EXPECT_EQ(Number(4), 3);
  EXPECT_EQ(Number(5), 4);
  EXPECT_EQ(NPAR_REFINED, 4);
  EXPECT_EQ(Maximum_Lcode, 5);
  EXPECT_FLOAT_EQ(VALX(1), 10.0f);
  EXPECT_FLOAT_EQ(VALX(4), 50.0f);
  RESTORE_CODES();
  EXPECT_FALSE(CODES_SPLIT);
  const float want[] = {11.0f, 0.0f, 21.0f, 31.0f, 41.0f};
  for (std::int32_t s = 1; s <= 5; ++s) EXPECT_FLOAT_EQ(GLOBAL_PARAMS(s, 1).Code, want[s - 1]) << s;
  // Read again, the same numbers come back.
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(Number(5), 4);
  EXPECT_EQ(NPAR_REFINED, 4);
}

TEST_F(Codes_Test, WithoutAutomaticNumberingTheMultiplierOnlyCodesAreDropped) {
  RUN_ITEMS.Aut = false;
  NPAR_REFINED = 7;
  Codes({1.0f, 0.0f, 21.0f, 1.0f, 51.0f});
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(Number(1), 0);
  EXPECT_EQ(Number(5), 5);
  EXPECT_EQ(NPAR_REFINED, 7);
  RESTORE_CODES();
  const float want[] = {0.0f, 0.0f, 21.0f, 0.0f, 51.0f};
  for (std::int32_t s = 1; s <= 5; ++s) EXPECT_FLOAT_EQ(GLOBAL_PARAMS(s, 1).Code, want[s - 1]) << s;
}

TEST_F(Codes_Test, GapsCloseFromTheTop) {
  Codes({11.0f, 91.0f, 101.0f});
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(Number(1), 1);
  EXPECT_EQ(Number(2), 3);
  EXPECT_EQ(Number(3), 2);
  EXPECT_EQ(NPAR_REFINED, 3);
  EXPECT_EQ(Maximum_Lcode, 10);
}

TEST_F(Codes_Test, MultipliersAboveOneLoseOne) {
  Codes({1.0f, 2.0f, 1.001f, 1.002f, 0.001f});
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_FLOAT_EQ(GLOBAL_PARAMS(2, 1).Code, 1.0f);
  EXPECT_FLOAT_EQ(GLOBAL_PARAMS(3, 1).Code, 1.001f);
  EXPECT_NEAR(GLOBAL_PARAMS(4, 1).Code, 0.002f, 1e-6);
  EXPECT_EQ(Number(5), 0);  // 0.001 is never numbered
  EXPECT_EQ(NPAR_REFINED, 4);
}

TEST_F(Codes_Test, CodeBeyondTheParameterLimitIsReported) {
  Codes({8011.0f});
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(LINE_READ_STATUS, 100);
  ASSERT_EQ(LINE_READ_MESSAGES.Nlines, 2);
  EXPECT_EQ(LINE_READ_MESSAGES.Line[0], "                        Error in a code:      8011.00");
  EXPECT_EQ(LINE_READ_MESSAGES.Line[1], "    The maximum number of parameters is:  800");
  EXPECT_TRUE(CODES_SPLIT);
  Clear_Read_State();
  Codes({8001.0f});  // number 800 is allowed
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(LINE_READ_STATUS, 0);
}

TEST_F(Codes_Test, AutomaticNumberingStopsAtTheParameterLimit) {
  MaxPARAM = 3;
  DEALLOCATE_WORK_ARRAYS();
  ALLOCATE_WORK_ARRAYS();
  Codes({21.0f, 1.0f, 1.0f, 1.0f, 1.0f});  // number 2 in use, four more wanted, room for 3
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(LINE_READ_STATUS, 100);
  ASSERT_EQ(LINE_READ_MESSAGES.Line.size(), 2u);
  EXPECT_EQ(LINE_READ_MESSAGES.Line[0], " Too many refined parameters for the automatic numbering");
  EXPECT_EQ(LINE_READ_MESSAGES.Line[1], "    The maximum number of parameters is:    3");
  for (std::int32_t s = 1; s <= 5; ++s) EXPECT_LE(Number(s), 3) << s;
  EXPECT_EQ(Number(2), 1);  // the hole below the number in use first
  EXPECT_EQ(Number(3), 3);
  EXPECT_EQ(Number(5), 0);  // no number left for it
  Clear_Read_State();
  GLOBAL_PARAMS.Elements.fill({});
  Codes({21.0f, 1.0f, 1.0f});  // exactly as many as the limit allows
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(LINE_READ_STATUS, 0);
  EXPECT_EQ(NPAR_REFINED, 3);
}

TEST_F(Codes_Test, ExcludedPatternAndIdlePhaseLoseTheirCodes) {
  NATM(1) = 1;
  ATOM_PARAMS(1, 1) = {0.25f, 31.0f, 0};
  PHASE_PARAMS(1, 1, 1) = {2.0f, 11.0f, 0};
  Codes({0.0f, 21.0f});
  Pattern_Data_Set(1).Items.PATTERN_REFINED = 0;
  RUN_ITEMS.Aut = false;
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_TRUE(Phase_Data_Set(1).Items.PHASE_IDLE);
  EXPECT_EQ(ATOM_PARAMS(1, 1).Number, 0);
  EXPECT_EQ(PHASE_PARAMS(1, 1, 1).Number, 0);
  EXPECT_EQ(Number(2), 0);
  CHECK_FIXED_PHASES();
  EXPECT_EQ(Phase_Data_Set(1).Items.PHASE_FIXED, 1);
}

TEST_F(Codes_Test, ExcludedPatternNumbersAndClosesGapsButKeepsTheSwitchesOff) {
  NPATTERNS = 2;
  Pattern_Data_Set(2).Items.PATTERN_REFINED = 0;
  RUN_ITEMS.Aut = false;
  NPAR_REFINED = 0;
  Codes({11.0f, 0.0f, 31.0f});
  GLOBAL_PARAMS(1, 2) = {1.0f, 21.0f, 0};  // number 2 only in the excluded pattern
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(Number(3), 2);  // the gap left by the excluded pattern is closed
  EXPECT_EQ(GLOBAL_PARAMS(1, 2).Number, 0);
  EXPECT_EQ(NPAR_REFINED, 0);
  EXPECT_FALSE(RUN_ITEMS.Aut);
  NPATTERNS = 1;
}

TEST_F(Codes_Test, AtomLineLevelAndCodeMaximum) {
  NATM(1) = 2;
  Atom_Data_Set(1).Items.N_t = 2;
  ATOM_PARAMS(2, 9).Value = 0.5f;
  ATOM_PARAMS(2, 3).Code = 141.0f;
  EXPECT_EQ(GET_CODE_MAX(), 14);
  ASSIGN_PARAMETER_NUMBERS();
  EXPECT_EQ(Phase_Data_Set(1).Items.ATOM_LINE_LEVEL, 2);
  CHECK_FIXED_PHASES();
  EXPECT_EQ(Phase_Data_Set(1).Items.PHASE_FIXED, 0);
}

/// Sets the phase's Laue class and setting, a cell and the six codes 11 to 61, and applies
/// the constraints.
void Constrain(std::int32_t laue, const char* setting, std::array<float, 3> len, std::array<float, 3> ang) {
  Phase_Data_Set(1).Items.Laue = laue;
  Phase_Data_Set(1).Space_Group.Setting_Choice = setting;
  Phase_Data_Set(1).Flag = false;
  for (std::int32_t k = 0; k < 6; ++k) PHASE_PARAMS(1, 6 + k, 1).Code = 10.0f * static_cast<float>(k + 1) + 1.0f;
  Working_Cell.Length = len;
  Working_Cell.Angle = ang;
  SET_CELL_CODES(1, 1);
}

std::array<float, 6> Cell_Codes() {
  std::array<float, 6> c{};
  for (std::int32_t k = 0; k < 6; ++k) c[static_cast<std::size_t>(k)] = PHASE_PARAMS(1, 6 + k, 1).Code;
  return c;
}

TEST(Cell_Constraints, ByLaueClass) {
  struct Case {
    std::int32_t laue;
    const char* setting;
    std::array<float, 3> len, ang;
    std::array<float, 6> codes;
  };
  const Case cases[] = {
      {1, "", {3, 4, 5}, {80, 85, 95}, {11, 21, 31, 41, 51, 61}, },
      {2, "-b1", {3, 4, 5}, {90, 95, 90}, {11, 21, 31, 0, 51, 0}},
      {2, "c1", {3, 4, 5}, {90, 90, 95}, {11, 21, 31, 0, 0, 61}},
      {3, "", {3, 4, 5}, {90, 90, 90}, {11, 21, 31, 0, 0, 0}},
      {5, "", {3, 3, 5}, {90, 90, 90}, {11, 11, 31, 0, 0, 0}},
      {7, "", {3, 3, 3}, {80, 80, 80}, {11, 11, 11, 41, 41, 41}},
      {12, "", {3, 3, 5}, {90, 90, 120}, {11, 11, 31, 0, 0, 11}},
      {14, "", {3, 3, 3}, {90, 90, 90}, {11, 11, 11, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.laue);
    Constrain(c.laue, c.setting, {3.0f, 3.5f, 5.0f}, {80.0f, 95.0f, 100.0f});
    if (c.laue == 7) Constrain(c.laue, c.setting, {3.0f, 3.5f, 5.0f}, {80.0f, 95.0f, 100.0f});
    EXPECT_EQ(Cell_Codes(), c.codes);
    if (c.laue != 1) {
      EXPECT_EQ(Working_Cell.Angle[0] == 90.0f, c.ang[0] == 90.0f);
      if (c.laue >= 4) {
        EXPECT_FLOAT_EQ(Working_Cell.Length[1], 3.0f);
      }
    }
    if (c.laue == 12) {
      EXPECT_FLOAT_EQ(Working_Cell.Angle[2], 120.0f);
      // In hexagonal axes F = 2 a* b* cos(gamma*) equals A.
      EXPECT_NEAR(Working_Cell.Coefficient[5], Working_Cell.Coefficient[0], 1e-6);
    }
  }
  // A second pattern does not replace the stored cell.
  Constrain(3, "", {3.0f, 4.0f, 5.0f}, {90, 90, 90});
  Working_Cell.Length = {6.0f, 7.0f, 8.0f};
  SET_CELL_CODES(1, 2);
  EXPECT_FLOAT_EQ(Phase_Data_Set(1).Cell.Cell_Len[0], 3.0f);
  EXPECT_NEAR(Working_Cell.Coefficient[0], 1.0f / 36.0f, 1e-6);
}

}  // namespace
}  // namespace ks
