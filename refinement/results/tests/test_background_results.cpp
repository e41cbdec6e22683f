// Tests of the background sections of the global-parameter block: which family each Nba
// lists, in .out, .sum and the record file, the user-given profiles and the guards of the
// transforming coefficients.
#include <algorithm>
#include <string>

#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Runs GLOBAL_RESULTS on one pattern and checks which background block is written for a given
// background code. A test sets the code with Nba, fills slots counted from Background_Point, and
// calls Run, where the listed flag governs the cycle listing and the final flag governs the
// summary and the record file. Section then cuts one block out of the text and Keys reduces the
// records to their leading words. Tests that loop over cases reopen the units they wrote, so that
// a case reads only its own output.
class Background_Results : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.RUN_ITEMS.R_gl = 1.0f;
    run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
    run.Model.CODES_SPLIT = true;
    run.Model.Pattern_Data_Set(1).Items.PATTERN_REFINED = 1;
    Open(2, "run.rpa");
  }
  static void Nba(Run_Type& run, int signed_nba) {
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    Set_Background_Code(it, signed_nba);
  }
  // The refined set is rebuilt because the tests change slot numbers between calls, and the
  // recorded flags start fresh so that one case cannot suppress the records of the next.
  void Run(Run_Type& run, bool listed, bool final) {
    auto rec = New_Recorded_Flags(run.Limits);
    std::int32_t n = 0;
    BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
    GLOBAL_RESULTS(run.Model, run.Lsq, run.Cycle, run.Messages, run.Codes, 1, n, listed, final, rec);
  }
  /// Lines of `text` from the one that holds `head` up to the next line that starts a new
  /// section (" => ") or the end.
  static std::vector<std::string> Section(const std::string& text, const std::string& head) {
    // The heading must match a whole line and is not part of the result. Blank lines are dropped,
    // so the size counts rows plus any column headings, and a missing section gives size 0, just
    // like a section without rows.
    const auto lines = Lines_Of(text);
    std::vector<std::string> v;
    auto at = std::find(lines.begin(), lines.end(), head);
    if (at == lines.end()) return v;
    for (++at; at != lines.end() && at->rfind(" => ", 0) != 0; ++at)
      if (!at->empty() && *at != " ") v.push_back(*at);
    return v;
  }
  // The first four characters tell the record kinds apart; SIGM lines follow the values they
  // belong to.
  static std::vector<std::string> Keys(const std::string& rpa) {
    std::vector<std::string> v;
    for (const auto& l : Lines_Of(rpa)) v.push_back(l.substr(0, 4));
    return v;
  }
};

// Negative codes choose a series and its length: 6 rows for -1, 12 for -3, 18 for -4 and 24 for
// -5. A code of 3 or -7 lists that many interpolation points, but only when the points are
// refined, and writes no records for them. The longer series still write just two BACK and SIGM
// pairs.
TEST_F(Background_Results, FamilyOfEachNba) {
  struct Case {
    int nba;
    bool refined_points;
    const char* out_head;
    const char* sum_head;
    std::size_t rows;
    std::vector<std::string> keys;
    const char* debye;
  } cases[] = {
      {0, false, " => Background Polynomial Parameters ==>", " => Background Polynomial Parameters ==>", 6,
       {"BACK", "SIGM"}, nullptr},
      {-3, false, " => Background Polynomial Parameters ==>", " => Background Polynomial Parameters ==>", 12,
       {"BACK", "SIGM", "BACK", "SIGM"}, nullptr},
      {-1, false, " => Background Polynomial Parameters ==>", " => Background Polynomial Parameters ==>", 6,
       {"BACK", "SIGM", "BACQ", "SIGM", "BACD", "SIGM"}, " => Background Debye-Parameters ==>"},
      {-4, false, " =>  Cosine Fourier Background Parameters ==>", " => Cosine Fourier Background Parameters ==>", 18,
       {"BACK", "SIGM", "BACK", "SIGM"}, nullptr},
      {-5, false, " =>  Chebychev Polynomials Background Parameters ==>",
       " => Chebychev Polynomials Background Parameters ==>", 24, {"BACK", "SIGM", "BACK", "SIGM"}, nullptr},
      {3, true, " => Background Parameters (linear interpolation)  ==>",
       " => Background Parameters (linear interpolation)  ==>", 3, {}, nullptr},
      {-7, true, " => Background Parameters (linear interpolation)  ==>",
       " => Background Parameters (linear interpolation)  ==>", 7, {}, nullptr},
      {3, false, nullptr, nullptr, 0, {}, nullptr},
      {-2, false, nullptr, nullptr, 0, {}, nullptr},
  };
  for (const auto& c : cases) {
    Nba(run, c.nba);
    run.Model.Pattern_Data_Set(1).Items.BKG_REFINED = c.refined_points ? 1 : 0;
    Run(run, true, true);
    const std::string out = Out(), sum = Sum(), rpa = Text(2, "run.rpa");
    // The ZERO record comes first whatever the background, so a family without records still
    // leaves this one key.
    std::vector<std::string> keys{"ZERO"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    EXPECT_EQ(Keys(rpa), keys) << c.nba;
    if (c.out_head == nullptr) {
      EXPECT_EQ(out.find("Background"), std::string::npos) << c.nba << out;
      EXPECT_EQ(sum.find("Background"), std::string::npos) << c.nba;
    } else {
      // The two headings are kept apart in the table because some differ between the outputs by
      // one blank after the arrow.
      EXPECT_EQ(Section(out, c.out_head).size(), c.rows) << c.nba << "\n" << out;
      EXPECT_EQ(Section(sum, c.sum_head).size(), c.rows) << c.nba << "\n" << sum;
      // Only the interpolation points, the polynomial and the Debye block share a pattern.
      EXPECT_EQ(out.find("Debye") != std::string::npos, c.debye != nullptr) << c.nba;
      if (c.debye) {
        EXPECT_EQ(Section(out, c.debye).size(), 7u);  // column heading and six rows
        EXPECT_EQ(Section(sum, c.debye).size(), 7u);
      }
    }
    // Without fresh files the searches for a missing heading would find the text of an earlier
    // case.
    Open(7, "run.out");
    Open(8, "run.sum");
    Open(2, "run.rpa");
  }
}

// Shows how the slots are laid out for code -1: offsets 1 to 6 hold the polynomial, those from 13
// the Bc column and those from 19 the d column. Number 1 gives 50 + 1 = 51 with deviation 0.2, the
// root of 0.04; number 2 gives 2 - 0.5 = 1.5 with deviation 0.1.
TEST_F(Background_Results, RowsHoldValueShiftAndDeviation) {
  Nba(run, -1);
  run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 1, 1) = {50.0f, 1.0f, 1};
  run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 13, 1) = {2.0f, 1.0f, 2};
  run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 19, 1) = {3.5f, 0.0f, 0};
  // A value in an offset this family does not use; the polynomial section must still have six
  // rows.
  run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 7, 1) = {9.0f, 0.0f, 0};
  Refine(run, 1, 1.0f, 0.04f);
  Refine(run, 2, -0.5f, 0.01f);
  Run(run, true, true);
  const auto poly = Section(Out(), " => Background Polynomial Parameters ==>");
  ASSERT_EQ(poly.size(), 6u);
  EXPECT_EQ(poly[0], "       51.000      1.0000     0.20000    ");
  const std::string sum = Sum();
  const auto debye = Section(sum, " => Background Debye-Parameters ==>");
  ASSERT_EQ(debye.size(), 7u);
  EXPECT_EQ(debye[0], "      Bc        SBc            d       Sd");
  EXPECT_EQ(debye[1], "    1.5000    0.1000      3.5000    0.0000");
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  // ZERO, followed by a value line and a SIGM line for BACK, BACQ and BACD.
  ASSERT_EQ(rpa.size(), 7u);
  EXPECT_EQ(rpa[1], "BACK    51.00       0.000       0.000       0.000       0.000       0.000    ");
  EXPECT_EQ(rpa[3], "BACQ    1.500       0.000       0.000       0.000       0.000       0.000    ");
  EXPECT_EQ(rpa[5], "BACD    3.500       0.000       0.000       0.000       0.000       0.000    ");
}

// The second BACK line of the twelve-term form holds value and deviation in pairs, here 7 + 1 = 8
// and 0.5, and its SIGM line repeats the same text after the key. A program reading the records
// thus finds values on the SIGM line as well.
TEST_F(Background_Results, TwelveTermPolynomialRecordsPairsTwice) {
  Nba(run, -3);
  run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 7, 1) = {7.0f, 1.0f, 1};
  Refine(run, 1, 1.0f, 0.25f);
  Run(run, false, true);
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  ASSERT_EQ(rpa.size(), 5u);
  // Five characters of key and two fields of twelve.
  EXPECT_EQ(rpa[3].substr(0, 29), "BACK    8.000      0.5000    ");
  EXPECT_EQ(rpa[3].substr(5), rpa[4].substr(5));
  EXPECT_EQ(rpa[4].substr(0, 5), "SIGM ");
  EXPECT_EQ(Out(), "");  // not listed
}

// Rows appear for MORE of 2 and 3 but not for 1, and their number follows the profile count up to
// a limit of 10: asking for 25 lists 10.
TEST_F(Background_Results, UserProfilesAreListedWhenPresent) {
  struct Case {
    int more, profiles;
    std::size_t rows;
  } cases[] = {{2, 2, 2}, {3, 1, 1}, {1, 2, 0}, {2, 0, 0}, {2, 25, 10}};
  for (const auto& c : cases) {
    Nba(run, -2);
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.MORE = c.more;
    it.N_Add_Profiles = c.profiles;
    // Number 0 keeps this coefficient fixed, so its row shows 1.25 with zero shift and deviation.
    run.Model.GLOBAL_PARAMS(Global_Slot::Add_Background + 1, 1) = {1.25f, 0.0f, 0};
    Run(run, true, true);
    const char* head = " => Additional background coefficients (linear combination of user-given profiles)";
    const std::string out = Out();
    EXPECT_EQ(Section(out, head).size(), c.rows) << c.more << " " << c.profiles;
    EXPECT_EQ(Section(Sum(), head).size(), c.rows);
    if (c.rows > 0) {
      EXPECT_NE(out.find("\n            1.250000       0.000000       0.000000\n"), std::string::npos);
    }
    Open(7, "run.out");
    Open(8, "run.sum");
  }
}

// A refined c beyond 0.1 or d beyond 3 in magnitude is set back to 0 and its deviation reported as
// 0.9999. The limit itself is still allowed: 0.1 and 3.0 in the last case stay. In the second case
// both leave their range and both restart.
TEST_F(Background_Results, TransformingCoefficientsThatRunAwayStartAgainFromZero) {
  struct Case {
    float c, d;
    bool c_refined;
    float c_after, d_after, sc, sd;
  } cases[] = {
      {0.15f, 2.0f, true, 0.0f, 2.0f, 0.9999f, 0.1f},
      {-0.15f, -3.5f, true, 0.0f, 0.0f, 0.9999f, 0.9999f},
      {0.15f, 2.0f, false, 0.15f, 2.0f, 0.0f, 0.1f},  // a fixed c is left as it is
      {0.1f, 3.0f, true, 0.1f, 3.0f, 0.1f, 0.1f},
  };
  for (const auto& c : cases) {
    Nba(run, 1);
    run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 3, 1) = {c.c, c.c_refined ? 1.0f : 0.0f,
                                                                     c.c_refined ? 1 : 0};
    run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 4, 1) = {c.d, 1.0f, 2};
    // The shift is zero, so the value written into the slot is the one held against the limit; the
    // variance 0.01 gives the ordinary deviation of 0.1.
    Refine(run, 1, 0.0f, 0.01f);
    Refine(run, 2, 0.0f, 0.01f);
    // Holds live in the cycle state and would pile up over the cases, spoiling the count below.
    run.Cycle.RANGE_HOLDS.clear();
    Run(run, false, true);
    // A coefficient started again from 0 is held there within its bound.
    const std::size_t restarted = (c.c_refined && c.c_after == 0.0f && c.c != 0.0f) + (c.d_after == 0.0f);
    ASSERT_EQ(run.Cycle.RANGE_HOLDS.size(), restarted) << c.c;
    for (const Range_Hold_Type& h : run.Cycle.RANGE_HOLDS) {
      EXPECT_EQ(h.Value, 0.0f);
      // Number 1 belongs to c and number 2 to d, so the hold carries the symmetric range of its
      // own coefficient.
      EXPECT_FLOAT_EQ(h.High, h.Number == 1 ? 0.1f : 3.0f);
      EXPECT_FLOAT_EQ(h.Low, -h.High);
    }
    EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 3, 1).Value, c.c_after) << c.c;
    EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 4, 1).Value, c.d_after) << c.d;
    const auto sum = Lines_Of(Sum());
    auto at = std::find(sum.begin(), sum.end(), "         a/Sa          b/Sb          c/Sc          d/Sd ");
    ASSERT_NE(at, sum.end());
    // Makes sure the fourth line from the heading exists before it is read; that line holds the
    // deviations, with zeros for the unset a and b.
    ASSERT_GE(sum.end() - at, 4);
    EXPECT_EQ(at[3], orvl::Fortran_Write("(4F14.5)", 0.0f, 0.0f, c.sc, c.sd));
    const auto rpa = Lines_Of(Text(2, "run.rpa"));
    ASSERT_EQ(rpa.size(), 3u);
    EXPECT_EQ(rpa[1].substr(0, 5), "BACT ");
    EXPECT_EQ(rpa[2], orvl::Fortran_Write("(A,4G12.4)", "SIGM ", 0.0f, 0.0f, c.sc, c.sd));
    // Unit 7 needs no reopening here, since these runs are not listed and write nothing to it.
    Open(8, "run.sum");
    Open(2, "run.rpa");
  }
  // Listed with ten blanks before each row.
  Run(run, true, false);
  EXPECT_NE(Out().find(" => Background transforming coefficients ==>\n          "), std::string::npos);
}

// Complements the unlisted final runs above: a listed cycle that is not the last fills the listing
// alone, so intermediate values never reach the summary or the records.
TEST_F(Background_Results, SummaryAndRecordsOnlyInTheFinalCycle) {
  Nba(run, 0);
  Run(run, true, false);
  EXPECT_NE(Out().find(" => Background Polynomial Parameters ==>"), std::string::npos);
  EXPECT_EQ(Sum(), "");
  EXPECT_EQ(Text(2, "run.rpa"), "");
}

}  // namespace
}  // namespace ks
