// Refinement codes: splitting and composing code words, automatic numbering with the gaps
// closed, the bad-code report, fixed phases, the cell constraints by Laue class (checked
// against the metric relations cctbx derives for every crystal system and setting), and
// the automatic symmetry constraints of a phase.
#include "refinement/codes/kestrane_codes.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/codes/tests/code_store_fixture.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks {
namespace {

/// A model of one pattern and one phase without atoms, every code 0.
class Codes_Test : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  void SetUp() override {
    test::Allocate_Cleared_Code_Store(1);
    run.Model.NPHASE = 1;
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    run.Model.RUN_ITEMS.Aut = true;
    run.Model.NPAR_REFINED = 0;
    Clear_Read_State(run.Read);
  }
  void TearDown() override { DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }
  void Codes(std::initializer_list<float> codes) {
    std::int32_t s = 1;
    for (float c : codes) {
      run.Model.GLOBAL_PARAMS(s, 1) = {static_cast<float>(s) * 10.0f, c, 0};
      ++s;
    }
  }
  std::int32_t Number(std::int32_t s) { return run.Model.GLOBAL_PARAMS(s, 1).Number; }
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
  ASSERT_FALSE(run.Model.CODES_SPLIT);
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  EXPECT_TRUE(run.Model.CODES_SPLIT);
  EXPECT_EQ(Number(Global_Slot::Zero), 1);
  EXPECT_EQ(Number(Global_Slot::SyCos), 0);
  EXPECT_EQ(Number(Global_Slot::SySin), 2);
  EXPECT_EQ(Number(Global_Slot::Zerot), 3);
  EXPECT_EQ(Number(Global_Slot::Dtt1t), 4);
  EXPECT_EQ(run.Model.NPAR_REFINED, 4);
  EXPECT_EQ(run.Model.Maximum_Lcode, 5);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(1), 10.0f);
  EXPECT_FLOAT_EQ(run.Lsq.VALX(4), 50.0f);
  RESTORE_CODES(run.Model);
  EXPECT_FALSE(run.Model.CODES_SPLIT);
  const float want[] = {11.0f, 0.0f, 21.0f, 31.0f, 41.0f};
  for (std::int32_t s = 1; s <= 5; ++s) EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(s, 1).Code, want[s - 1]) << s;
  // Read again, the same numbers come back.
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(Number(Global_Slot::Dtt1t), 4);
  EXPECT_EQ(run.Model.NPAR_REFINED, 4);
}

TEST_F(Codes_Test, WithoutAutomaticNumberingTheMultiplierOnlyCodesAreDropped) {
  run.Model.RUN_ITEMS.Aut = false;
  run.Model.NPAR_REFINED = 7;
  Codes({1.0f, 0.0f, 21.0f, 1.0f, 51.0f});
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(Number(Global_Slot::Zero), 0);
  EXPECT_EQ(Number(Global_Slot::Dtt1t), 5);
  EXPECT_EQ(run.Model.NPAR_REFINED, 7);
  RESTORE_CODES(run.Model);
  const float want[] = {0.0f, 0.0f, 21.0f, 0.0f, 51.0f};
  for (std::int32_t s = 1; s <= 5; ++s) EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(s, 1).Code, want[s - 1]) << s;
}

TEST_F(Codes_Test, GapsCloseFromTheTop) {
  Codes({11.0f, 91.0f, 101.0f});
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(Number(Global_Slot::Zero), 1);
  EXPECT_EQ(Number(Global_Slot::SyCos), 3);
  EXPECT_EQ(Number(Global_Slot::SySin), 2);
  EXPECT_EQ(run.Model.NPAR_REFINED, 3);
  EXPECT_EQ(run.Model.Maximum_Lcode, 10);
}

TEST_F(Codes_Test, MultipliersAboveOneLoseOne) {
  Codes({1.0f, 2.0f, 1.001f, 1.002f, 0.001f});
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::SyCos, 1).Code, 1.0f);
  EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::SySin, 1).Code, 1.001f);
  EXPECT_NEAR(run.Model.GLOBAL_PARAMS(Global_Slot::Zerot, 1).Code, 0.002f, 1e-6);
  EXPECT_EQ(Number(Global_Slot::Dtt1t), 0);  // 0.001 is never numbered
  EXPECT_EQ(run.Model.NPAR_REFINED, 4);
}

TEST_F(Codes_Test, CodeBeyondTheParameterLimitIsReported) {
  Codes({8011.0f});
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  ASSERT_EQ(run.Read.LINE_READ_MESSAGES.Nlines, 2);
  EXPECT_EQ(run.Read.LINE_READ_MESSAGES.Line[0], "                        Error in a code:      8011.00");
  EXPECT_EQ(run.Read.LINE_READ_MESSAGES.Line[1], "    The maximum number of parameters is:  800");
  EXPECT_TRUE(run.Model.CODES_SPLIT);
  Clear_Read_State(run.Read);
  Codes({8001.0f});  // number 800 is allowed
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0);
}

TEST_F(Codes_Test, AutomaticNumberingStopsAtTheParameterLimit) {
  run.Limits.MaxPARAM = 3;
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  Codes({21.0f, 1.0f, 1.0f, 1.0f, 1.0f});  // number 2 in use, four more wanted, room for 3
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  ASSERT_EQ(run.Read.LINE_READ_MESSAGES.Line.size(), 2u);
  EXPECT_EQ(run.Read.LINE_READ_MESSAGES.Line[0], " Too many refined parameters for the automatic numbering");
  EXPECT_EQ(run.Read.LINE_READ_MESSAGES.Line[1], "    The maximum number of parameters is:    3");
  for (std::int32_t s = 1; s <= 5; ++s) EXPECT_LE(Number(s), 3) << s;
  EXPECT_EQ(Number(Global_Slot::SyCos), 1);  // the hole below the number in use first
  EXPECT_EQ(Number(Global_Slot::SySin), 3);
  EXPECT_EQ(Number(Global_Slot::Dtt1t), 0);  // no number left for it
  Clear_Read_State(run.Read);
  run.Model.GLOBAL_PARAMS.Elements.fill({});
  Codes({21.0f, 1.0f, 1.0f});  // exactly as many as the limit allows
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0);
  EXPECT_EQ(run.Model.NPAR_REFINED, 3);
}

TEST_F(Codes_Test, ExcludedPatternAndIdlePhaseLoseTheirCodes) {
  run.Model.NATM(1) = 1;
  run.Model.ATOM_PARAMS(1, Atom_Slot::X) = {0.25f, 31.0f, 0};
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1) = {2.0f, 11.0f, 0};
  Codes({0.0f, 21.0f});
  run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 0;
  run.Model.RUN_ITEMS.Aut = false;
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_TRUE(run.Model.Phase_Data_Set(1).Items.PHASE_IDLE);
  EXPECT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::X).Number, 0);
  EXPECT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Number, 0);
  EXPECT_EQ(Number(Global_Slot::SyCos), 0);
  CHECK_FIXED_PHASES(run.Model);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.PHASE_FIXED, 1);
}

TEST_F(Codes_Test, ExcludedPatternNumbersAndClosesGapsButKeepsTheSwitchesOff) {
  run.Model.NPATTERNS = 2;
  run.Model.Pattern_Data_Set(2).Items.PATTERN_REFINED = 0;
  run.Model.RUN_ITEMS.Aut = false;
  run.Model.NPAR_REFINED = 0;
  Codes({11.0f, 0.0f, 31.0f});
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 2) = {1.0f, 21.0f, 0};  // number 2 only in the excluded pattern
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(Number(Global_Slot::SySin), 2);  // the gap left by the excluded pattern is closed
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 2).Number, 0);
  EXPECT_EQ(run.Model.NPAR_REFINED, 0);
  EXPECT_FALSE(run.Model.RUN_ITEMS.Aut);
  run.Model.NPATTERNS = 1;
}

TEST_F(Codes_Test, AtomLineLevelAndCodeMaximum) {
  run.Model.NATM(1) = 2;
  run.Model.Atom_Data_Set(1).Items.N_t = 2;
  run.Model.ATOM_PARAMS(2, Atom_Slot::Moment_2).Value = 0.5f;
  run.Model.ATOM_PARAMS(2, Atom_Slot::Z).Code = 141.0f;
  EXPECT_EQ(GET_CODE_MAX(run.Model), 14);
  ASSIGN_PARAMETER_NUMBERS(run.Limits, run.Model, run.Lsq, run.Read, run.Codes);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.ATOM_LINE_LEVEL, 2);
  CHECK_FIXED_PHASES(run.Model);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.PHASE_FIXED, 0);
}

/// Sets the phase's Laue class and setting, a cell and the six codes 11 to 61, and applies
/// the constraints.
void Constrain(std::int32_t laue, const char* setting, std::array<float, 3> len, std::array<float, 3> ang) {
  Run_Type& run = test::Test_Run();
  run.Model.Phase_Data_Set(1).Items.Laue = static_cast<Laue_Class>(laue);
  run.Model.Phase_Data_Set(1).Space_Group.Setting_Choice = setting;
  run.Model.Phase_Data_Set(1).Flag = false;
  for (std::int32_t k = 0; k < 6; ++k)
    run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + k, 1).Code = 10.0f * static_cast<float>(k + 1) + 1.0f;
  run.Codes.Working_Cell.Length = len;
  run.Codes.Working_Cell.Angle = ang;
  SET_CELL_CODES(run.Model, run.Messages, run.Codes, 1, 1);
}

std::array<float, 6> Cell_Codes() {
  Run_Type& run = test::Test_Run();
  std::array<float, 6> c{};
  for (std::int32_t k = 0; k < 6; ++k)
    c[static_cast<std::size_t>(k)] = run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + k, 1).Code;
  return c;
}

TEST(Cell_Constraints, ByLaueClass) {
  Run_Type& run = test::Test_Run();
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
      EXPECT_EQ(run.Codes.Working_Cell.Angle[0] == 90.0f, c.ang[0] == 90.0f);
      if (c.laue >= 4) {
        EXPECT_FLOAT_EQ(run.Codes.Working_Cell.Length[1], 3.0f);
      }
    }
    if (c.laue == 12) {
      EXPECT_FLOAT_EQ(run.Codes.Working_Cell.Angle[2], 120.0f);
      // In hexagonal axes F = 2 a* b* cos(gamma*) equals A.
      EXPECT_NEAR(run.Codes.Working_Cell.Coefficient[5], run.Codes.Working_Cell.Coefficient[0], 1e-6);
    }
  }
  // A second pattern does not replace the stored cell.
  Constrain(3, "", {3.0f, 4.0f, 5.0f}, {90, 90, 90});
  run.Codes.Working_Cell.Length = {6.0f, 7.0f, 8.0f};
  SET_CELL_CODES(run.Model, run.Messages, run.Codes, 1, 2);
  EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(1).Cell.Cell_Len[0], 3.0f);
  EXPECT_NEAR(run.Codes.Working_Cell.Coefficient[0], 1.0f / 36.0f, 1e-6);
}

/// The group of a Hermann-Mauguin symbol; a setting after ":" (rhombohedral or hexagonal
/// axes, origin choice) is read in the symbol mode.
void Build_Group(const std::string& symbol, orvl::Space_Group_Type& g) {
  if (symbol.find(':') != std::string::npos)
    orvl::Set_SpaceGroup(symbol, g, std::nullopt, std::nullopt, "HMS");
  else
    orvl::Set_SpaceGroup(symbol, g);
}

/// One line of the cctbx table: a group, its independent metric components and the
/// coefficients of G11, G22, G33, G12, G13, G23 on them.
struct Metric_Relations {
  std::string symbol;
  std::int32_t n = 0;
  std::array<std::vector<double>, 6> rows;
};

std::vector<Metric_Relations> Read_Metric_Relations() {
  std::ifstream f(std::string(ORVL_TEST_DATA) + "/cell_constraints_reference.txt");
  std::vector<Metric_Relations> out;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    Metric_Relations r;
    const std::size_t close = line.find('"', 1);
    r.symbol = line.substr(1, close - 1);
    std::istringstream in(line.substr(close + 1));
    in >> r.n;
    for (std::int32_t j = 0; j < r.n; ++j) {
      int index = 0;
      in >> index;
    }
    for (auto& row : r.rows) {
      row.resize(static_cast<std::size_t>(r.n));
      for (double& v : row) in >> v;
    }
    out.push_back(r);
  }
  return out;
}

TEST(Cell_Constraints, EveryCrystalSystemAndSettingAgreesWithCctbx) {
  Run_Type& run = test::Test_Run();
  const std::vector<Metric_Relations> table = Read_Metric_Relations();
  ASSERT_EQ(table.size(), 35u);
  std::int32_t agreed = 0;
  for (const Metric_Relations& r : table) {
    SCOPED_TRACE(r.symbol);
    orvl::Space_Group_Type g;
    Build_Group(r.symbol, g);
    ASSERT_FALSE(orvl::Symmetry_Error()) << orvl::Symmetry_Error_Text();
    run.Model.Phase_Data_Set(1).Space_Group = g;
    Constrain(orvl::Laue_Class_Number(g.Laue_Class), g.Setting_Choice.c_str(), {3.0f, 3.5f, 5.0f},
              {80.0f, 95.0f, 100.0f});
    // The relation of A, B, C, D = 2 G23, E = 2 G13, F = 2 G12 to the independent components.
    std::array<std::vector<double>, 6> rel{r.rows[0], r.rows[1], r.rows[2], r.rows[5], r.rows[4], r.rows[3]};
    for (std::size_t k = 3; k < 6; ++k)
      for (double& v : rel[k]) v *= 2.0;
    const auto zero = [](const std::vector<double>& v) {
      return std::all_of(v.begin(), v.end(), [](double x) { return std::fabs(x) < 1e-6; });
    };
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
      for (std::size_t j = 0; j < a.size(); ++j)
        if (std::fabs(a[j] - b[j]) > 1e-6) return false;
      return true;
    };
    const std::array<float, 6> codes = Cell_Codes();
    const auto& coef = run.Codes.Working_Cell.Coefficient;
    bool ok = true;
    for (std::size_t k = 0; k < 6; ++k) {
      ok &= (codes[k] == 0.0f) == zero(rel[k]);
      EXPECT_EQ(codes[k] == 0.0f, zero(rel[k])) << "coefficient " << k;
      if (zero(rel[k])) {
        EXPECT_NEAR(coef[k], 0.0f, 1e-6f) << "coefficient " << k;
        continue;
      }
      for (std::size_t l = 0; l < k; ++l) {
        if (zero(rel[l])) continue;
        ok &= (codes[k] == codes[l]) == same(rel[k], rel[l]);
        EXPECT_EQ(codes[k] == codes[l], same(rel[k], rel[l])) << "coefficients " << l << " and " << k;
        if (same(rel[k], rel[l])) {
          EXPECT_NEAR(coef[k], coef[l], 1e-6f) << "coefficients " << l << " and " << k;
        }
      }
    }
    // As many refined coefficients as cctbx counts independent components.
    std::vector<float> distinct;
    for (float c : codes)
      if (c != 0.0f && std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    EXPECT_EQ(static_cast<std::int32_t>(distinct.size()), r.n);
    if (ok && static_cast<std::int32_t>(distinct.size()) == r.n) ++agreed;
  }
  EXPECT_EQ(agreed, 35);
}

// ---------------------------------------------------------------------------
// Automatic symmetry constraints
// ---------------------------------------------------------------------------

/// Codes_Test with phase 1 in `symbol`, its cell stored for `patterns` patterns, and atoms.
class Symmetry_Constraints_Test : public Codes_Test {
 protected:
  struct Atom {
    const char* label;
    const char* type;
    std::array<float, 3> x;
    std::int32_t n_t = 0;
    std::array<float, 3> codes{};
    float b = 0.5f, b_code = 0.0f;
  };
  void Phase(const char* symbol, std::array<float, 3> len, std::array<float, 3> ang, std::initializer_list<Atom> atoms,
             std::int32_t patterns = 1) {
    Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    d.Name.clear();
    d.Items.N_Commands = 0;
    Build_Group(symbol, d.Space_Group);
    ASSERT_FALSE(orvl::Symmetry_Error()) << orvl::Symmetry_Error_Text();
    d.Items.Laue = static_cast<Laue_Class>(orvl::Laue_Class_Number(d.Space_Group.Laue_Class));
    d.Flag = false;
    run.Model.NPATTERNS = patterns;
    for (std::int32_t k = 1; k <= patterns; ++k) {
      run.Model.Pattern_Data_Set(k).Items.PATTERN_REFINED = 1;
      run.Codes.Working_Cell.Length = len;
      run.Codes.Working_Cell.Angle = ang;
      SET_CELL_CODES(run.Model, run.Messages, run.Codes, 1, k);
      for (std::size_t i = 0; i < 3; ++i) {
        run.Model.Phase_Pattern_Data(1, k).Pattern_Cell[i] = run.Codes.Working_Cell.Length[i];
        run.Model.Phase_Pattern_Data(1, k).Pattern_Cell[3 + i] = run.Codes.Working_Cell.Angle[i];
      }
    }
    run.Model.NATM(1) = static_cast<std::int32_t>(atoms.size());
    std::int32_t a = 1;
    for (const Atom& at : atoms) {
      run.Model.Atom_Data_Set(a).Label = at.label;
      run.Model.Atom_Data_Set(a).Typ = at.type;
      run.Model.Atom_Data_Set(a).Items.N_t = at.n_t;
      for (std::int32_t i = 0; i < 3; ++i)
        run.Model.ATOM_PARAMS(a, Atom_Slot::X + i) = {at.x[static_cast<std::size_t>(i)],
                                                      at.codes[static_cast<std::size_t>(i)], 0};
      run.Model.ATOM_PARAMS(a, Atom_Slot::Biso) = {at.b, at.b_code, 0};
      ++a;
    }
  }
  void Commands(std::initializer_list<const char*> lines) {
    Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    d.Items.N_Commands = 0;
    for (const char* l : lines) d.Commands[static_cast<std::size_t>(d.Items.N_Commands++)] = l;
  }
  float Code(std::int32_t atom, std::int32_t slot) { return run.Model.ATOM_PARAMS(atom, slot).Code; }
  std::array<float, 3> Xyz_Codes(std::int32_t atom) {
    return {Code(atom, Atom_Slot::X), Code(atom, Atom_Slot::Y), Code(atom, Atom_Slot::Z)};
  }
  std::array<float, 6> Beta_Codes(std::int32_t atom) {
    std::array<float, 6> c{};
    for (std::int32_t i = 0; i < 6; ++i) c[static_cast<std::size_t>(i)] = Code(atom, Atom_Slot::Beta11 + i);
    return c;
  }
  std::array<float, 6> Cell_Codes_Of(std::int32_t pattern) {
    std::array<float, 6> c{};
    for (std::int32_t k = 0; k < 6; ++k)
      c[static_cast<std::size_t>(k)] = run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + k, pattern).Code;
    return c;
  }
};

TEST_F(Symmetry_Constraints_Test, NameLineVaryXyzAndBFixCell) {
  // Pb on the mirror x,1/4,z of Pnma, O anisotropic on a general position.
  Phase("P n m a", {8.48f, 5.398f, 6.958f}, {90, 90, 90},
        {{"Pb", "PB", {0.1875f, 0.25f, 0.1671f}}, {"O1", "O", {0.09f, 0.04f, 0.8f}, 2}}, 2);
  for (std::int32_t k = 1; k <= 2; ++k)
    for (std::int32_t s = 6; s <= 8; ++s) run.Model.PHASE_PARAMS(1, s, k).Code = 1.0f;
  run.Model.Phase_Data_Set(1).Name = "PbSO4 VARY xyz b 0.5 FIX cell";
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  // B of Pb and the betas of O are numbered at once; the coordinates become multipliers 1.0
  // that the site constraints number, the y of Pb fixed by the mirror.
  EXPECT_FLOAT_EQ(Code(1, Atom_Slot::Biso), 11.0f);
  EXPECT_EQ(Xyz_Codes(1), (std::array<float, 3>{21.0f, 0.0f, 41.0f}));
  EXPECT_EQ(Beta_Codes(2), (std::array<float, 6>{51.0f, 61.0f, 71.0f, 81.0f, 91.0f, 101.0f}));
  EXPECT_FLOAT_EQ(Code(2, Atom_Slot::Biso), 0.0f);
  EXPECT_EQ(Xyz_Codes(2), (std::array<float, 3>{111.0f, 121.0f, 131.0f}));
  EXPECT_EQ(run.Model.Maximum_Lcode, 13);
  for (std::int32_t k = 1; k <= 2; ++k) EXPECT_EQ(Cell_Codes_Of(k), (std::array<float, 6>{}));
  EXPECT_FLOAT_EQ(orvl::Get_Tolerance_sp(), 1.0e-5f);
}

TEST_F(Symmetry_Constraints_Test, NameLineClauses) {
  struct Case {
    const char* name;
    std::array<float, 3> xyz;  ///< codes of the general-position atom afterwards
    float b;                   ///< its B code afterwards
  };
  const Case cases[] = {
      // FIX before VARY: the VARY clause is empty and FIX catches the words after VARY.
      {"Ph FIX b VARY xyz", {0, 0, 0}, 0.0f},
      {"Ph VARY xyz 0.5", {10.5f, 20.5f, 30.5f}, 0.0f},
      {"Ph VARY b", {0, 0, 0}, 11.0f},
      {"Ph VARY xyz b FIX xyz", {0, 0, 0}, 11.0f},
      {"Ph without commands", {0, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Phase("P -1", {5, 6, 7}, {80, 85, 95}, {{"Si", "SI", {0.1f, 0.2f, 0.3f}}});
    run.Model.Phase_Data_Set(1).Name = c.name;
    SymmetryConstraints(run.Model, run.Messages, run.Read);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
    // The bare multipliers of a general position are numbered by the site constraints in order.
    std::array<float, 3> got = Xyz_Codes(1);
    EXPECT_EQ(got, c.xyz);
    EXPECT_FLOAT_EQ(Code(1, Atom_Slot::Biso), c.b);
  }
}

TEST_F(Symmetry_Constraints_Test, CommandLinesListsSameAndFixTypes) {
  Phase("P -1", {5, 6, 7}, {80, 85, 95},
        {{"Pb", "PB", {0.1f, 0.2f, 0.3f}, 0, {0, 0, 0}, 1.2f},
         {"O1", "O", {0.4f, 0.1f, 0.2f}},
         {"O2", "O", {0.6f, 0.7f, 0.8f}, 0, {0, 0, 0}, 0.9f},
         {"S", "S", {0.3f, 0.3f, 0.1f}, 0, {31.0f, 41.0f, 51.0f}, 0.4f, 61.0f}});
  Commands({"VARY xyz_O1 xyz b_Pb", "SAME_BISO O -0.7 PB 1.2", "FIX z_O1", "FIX_ALL S"});
  run.Model.Maximum_Lcode = 0;
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  // GET_CODE_MAX gives 6; SAME reserves 7 (O) and 8 (PB).
  // Only O1 is refined ("xyz" is followed by "_"), with its z fixed.
  EXPECT_EQ(Xyz_Codes(1), (std::array<float, 3>{}));
  EXPECT_EQ(Xyz_Codes(2), (std::array<float, 3>{101.0f, 111.0f, 0.0f}));
  EXPECT_EQ(Xyz_Codes(3), (std::array<float, 3>{}));
  // Pb's B is numbered (9) by b_Pb, then tied to the PB pair; the O atoms share the O pair
  // and take |-0.7|; a positive SAME value ties without setting.
  EXPECT_FLOAT_EQ(Code(1, Atom_Slot::Biso), 81.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Biso).Value, 1.2f);
  EXPECT_FLOAT_EQ(Code(2, Atom_Slot::Biso), 71.0f);
  EXPECT_FLOAT_EQ(Code(3, Atom_Slot::Biso), 71.0f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::Biso).Value, 0.7f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(3, Atom_Slot::Biso).Value, 0.7f);
  // FIX_ALL S clears every code of the S atom.
  for (std::int32_t s = 1; s <= NAT_P; ++s) EXPECT_FLOAT_EQ(Code(4, s), 0.0f) << s;
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Commands[1], "SAME_BISO O  0.7 PB 1.2");
  EXPECT_EQ(run.Model.Maximum_Lcode, 11);
  // A label of the commands is cut to 6 characters.
  Phase("P -1", {5, 6, 7}, {80, 85, 95}, {{"Mn1abc", "MN", {0.1f, 0.2f, 0.3f}}, {"Mn1abd", "MN", {0.3f, 0.2f, 0.1f}}});
  Commands({"VARY y_Mn1abcdef"});
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  EXPECT_FLOAT_EQ(Code(1, Atom_Slot::X), 0.0f);
  EXPECT_GT(Code(1, Atom_Slot::Y), 10.0f);
  EXPECT_EQ(Xyz_Codes(2), (std::array<float, 3>{}));
  // The FIX_ list holds ten types: an eleventh is dropped, not stored beyond the list.
  Phase("P -1", {5, 6, 7}, {80, 85, 95},
        {{"A", "A", {0.1f, 0.2f, 0.3f}, 0, {11.0f, 0, 0}}, {"S", "S", {0.3f, 0.2f, 0.1f}, 0, {21.0f, 0, 0}}});
  Commands({"FIX_ALL A B C D E F G H I J S"});
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  EXPECT_FLOAT_EQ(Code(1, Atom_Slot::X), 0.0f);
  EXPECT_FLOAT_EQ(Code(2, Atom_Slot::X), 21.0f);
}

TEST_F(Symmetry_Constraints_Test, SharedSitesBetasFromBAndSiteSymmetry) {
  // Pm-3m: an atom at the origin (m-3m) started from B, a second one on the same site, a
  // third on that site with another N_t, and one on the fourfold axis 0,0,z.
  const float a = 4.0f;
  Phase("P m -3 m", {a, a, a}, {90, 90, 90},
        {{"Ti", "TI", {0, 0, 0}, -2, {0, 0, 0}, 0.8f, 31.0f},
         {"Ti2", "TI", {0.0004f, 0, 0}, 2},
         {"Zr", "ZR", {0, 0, 0}, 0, {0, 0, 0}, 0.6f},
         {"O", "O", {0, 0, 0.3f}, 0, {11.0f, 21.0f, 41.0f}}});
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  EXPECT_EQ(run.Model.Atom_Data_Set(1).Items.N_t, 2);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Biso).Value, 0.0f);
  EXPECT_FLOAT_EQ(Code(1, Atom_Slot::Biso), 0.0f);
  // beta11 = B a*^2 / 4, the site ties beta22 and beta33 to it and clears the rest.
  const float beta = 0.8f / (a * a) / 4.0f;
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, Atom_Slot::Beta11 + i).Value, beta);
  EXPECT_EQ(Beta_Codes(1), (std::array<float, 6>{31.0f, 31.0f, 31.0f, 0, 0, 0}));
  EXPECT_EQ(Xyz_Codes(1), (std::array<float, 3>{}));
  // The second atom agrees within 0.001 and takes the first one's place and codes.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, Atom_Slot::X).Value, 0.0f);
  EXPECT_EQ(Beta_Codes(2), Beta_Codes(1));
  // Zr keeps its own isotropic B; O on 0,0,z keeps only z.
  EXPECT_FLOAT_EQ(Code(3, Atom_Slot::Biso), 0.0f);
  EXPECT_EQ(Xyz_Codes(4), (std::array<float, 3>{0.0f, 0.0f, 41.0f}));
}

TEST_F(Symmetry_Constraints_Test, CellCodesByLaueClassInEveryPattern) {
  struct Case {
    const char* symbol;
    std::array<float, 3> len, ang;
    const char* name;
    std::array<float, 6> codes;  ///< of A..F afterwards, in both patterns
  };
  // Codes before: A..F all 0; the first free number is 1.
  const Case cases[] = {
      // Hexagonal: A numbered, B and F take its code, D and E zero, C stays a bare multiplier.
      {"P 63/m m c", {3, 3, 5}, {90, 90, 120}, "Ph VARY cell", {11, 11, 1, 0, 0, 11}},
      // Rhombohedral axes: A and D numbered, B and C take A's code, E and F D's code.
      {"R -3 m:R", {5, 5, 5}, {55, 55, 55}, "Ph VARY cell", {11, 11, 11, 21, 21, 21}},
      {"P 1 2/m 1", {5, 6, 7}, {90, 100, 90}, "Ph VARY cell", {11, 1, 1, 0, 1, 0}},
      {"F m -3 m", {5, 5, 5}, {90, 90, 90}, "Ph VARY cell FIX cell", {0, 0, 0, 0, 0, 0}},
      {"P m m m", {5, 6, 7}, {90, 90, 90}, "Ph", {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Phase(c.symbol, c.len, c.ang, {}, 2);
    for (std::int32_t k = 1; k <= 2; ++k)
      for (std::int32_t s = 6; s <= 11; ++s) run.Model.PHASE_PARAMS(1, s, k).Code = 0.0f;
    run.Model.Phase_Data_Set(1).Name = c.name;
    SymmetryConstraints(run.Model, run.Messages, run.Read);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
    std::array<float, 6> first = c.codes;
    EXPECT_EQ(Cell_Codes_Of(1), first);
    // The second pattern numbers its own coefficients.
    std::array<float, 6> second = c.codes;
    const float shift = c.codes[3] == 21.0f ? 20.0f : (c.codes[0] == 11.0f ? 10.0f : 0.0f);
    for (float& v : second)
      if (v > 10.0f) v += shift;
    EXPECT_EQ(Cell_Codes_Of(2), second);
  }
}

TEST_F(Symmetry_Constraints_Test, DLimitsOfTheNameLineAndTheCommands) {
  Phase("P -1", {5, 6, 7}, {80, 85, 95}, {}, 2);
  run.Model.RUN_ITEMS.Aut = false;
  run.Model.Phase_Data_Set(1).Name = "Ph DLIM 2 0.85 DLIM 1 1.25 DLIM 3 0.5 DLIM x";
  Commands({"DLIM 1 0.95", "MDLI 2 1.5 MDLI 9 2.0"});
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  // The name line counts whatever Aut; the commands only with Aut. Pattern 3 does not exist.
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Dmin_Nuc, 1.25f);
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 2).Items.Dmin_Nuc, 0.85f);
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 3).Items.Dmin_Nuc, 0.0f);
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 2).Items.Dmin_Mag, 0.0f);
  run.Model.RUN_ITEMS.Aut = true;
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 1).Items.Dmin_Nuc, 0.95f);
  EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(1, 2).Items.Dmin_Mag, 1.5f);
}

TEST_F(Symmetry_Constraints_Test, MinusKVectors) {
  for (bool aut : {false, true}) {
    SCOPED_TRACE(aut);
    Phase("P -1", {5, 6, 7}, {80, 85, 95}, {});
    run.Model.RUN_ITEMS.Aut = aut;
    Phase_Items_Type& it = run.Model.Phase_Data_Set(1).Items;
    it.Nvk = 1;
    it.Nvk_Marker = 1;
    run.Model.KVEC_PARAMS(1, 1, 1) = {0.5f, 1.0f, 0};
    run.Model.KVEC_PARAMS(1, 1, 2) = {0.0f, 0.0f, 0};
    run.Model.KVEC_PARAMS(1, 1, 3) = {0.25f, 21.0f, 0};
    SymmetryConstraints(run.Model, run.Messages, run.Read);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
    EXPECT_EQ(it.Nvk, 2);
    EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 2, 1).Value, -0.5f);
    EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 2, 3).Value, -0.25f);
    // With Aut the bare multiplier gets the next number (3, after 21's 2) before it is copied.
    EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 1, 1).Code, aut ? 31.0f : 1.0f);
    EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 2, 1).Code, aut ? -31.0f : -1.0f);
    EXPECT_FLOAT_EQ(run.Model.KVEC_PARAMS(1, 2, 3).Code, -21.0f);
  }
  // Vectors whose opposites do not fit are refused.
  Phase("P -1", {5, 6, 7}, {80, 85, 95}, {});
  run.Model.Phase_Data_Set(1).Items.Nvk = 193;
  run.Model.Phase_Data_Set(1).Items.Nvk_Marker = 1;
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_EQ(run.Model.Phase_Data_Set(1).Items.Nvk, 193);
}

TEST_F(Symmetry_Constraints_Test, RefusalsAreMessagesNotOverruns) {
  // 48 labels of one form fit; the 49th is refused with the command line.
  std::string line = "VARY";
  for (int i = 1; i <= 48; ++i) line += " x_A" + std::to_string(i);
  Phase("P -1", {5, 6, 7}, {80, 85, 95}, {{"A48", "C", {0.1f, 0.2f, 0.3f}}});
  Commands({line.c_str()});
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
  EXPECT_FLOAT_EQ(Code(1, Atom_Slot::X), 11.0f);
  const std::string more = line + " x_A49";
  Commands({more.c_str()});
  Clear_Read_State(run.Read);
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  ASSERT_GE(run.Read.LINE_READ_MESSAGES.Nlines, 2);
  EXPECT_NE(run.Read.LINE_READ_MESSAGES.Line[0].find(
                "More than 48 atom labels of the form x_ in the VARY commands of phase  1"),
            std::string::npos)
      << run.Read.LINE_READ_MESSAGES.Line[0];
  EXPECT_NE(run.Read.LINE_READ_MESSAGES.Line[1].find("'VARY x_A1"), std::string::npos);
  EXPECT_FLOAT_EQ(orvl::Get_Tolerance_sp(), 1.0e-5f);
  // Superspace phases find their site stabilizers in their superspace group.
  Clear_Read_State(run.Read);
  Phase("P -1", {5, 6, 7}, {80, 85, 95}, {{"A", "C", {0.1f, 0.2f, 0.3f}}});
  run.Model.Phase_Data_Set(1).Items.Superspace = 1;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(7);
  SymmetryConstraints(run.Model, run.Messages, run.Read);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0);
  run.Model.Phase_Data_Set(1).Items.Superspace = 0;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(0);
}

}  // namespace
}  // namespace ks
