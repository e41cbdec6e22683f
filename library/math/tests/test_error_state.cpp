// The error record every area keeps: the four rules of storing a message, the one blank
// text of a cleared record, and an error kept across a scope; the checked entry of a
// table; and the exception of a parallel loop carried out of it, the same for any
// number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/math/error_state.hpp"

using namespace orvl;

namespace {

TEST(ErrorRecord, MessagesAreStoredByTheAreasRule) {
  struct Case {
    Error_Text_Rule rule;
    const char* message;
    const char* stored;
  };
  const Case cases[] = {
      {Error_Text_Rule::Pad, " bad", " bad    "},       {Error_Text_Rule::Pad, "much too long", "much too"},
      {Error_Text_Rule::Cut, " bad  ", " bad  "},       {Error_Text_Rule::Cut, "much too long", "much too"},
      {Error_Text_Rule::Trim, " bad  ", " bad"},        {Error_Text_Rule::Trim, "cut at a blank", "cut at a"},
      {Error_Text_Rule::Trim, "cut at  blank", "cut at"}, {Error_Text_Rule::Trim, "   ", ""},
      {Error_Text_Rule::Whole, " bad  ", " bad  "},     {Error_Text_Rule::Whole, "much too long", "much too long"},
  };
  for (const Case& c : cases) {
    Error_Record_Type r(8, c.rule);
    r.Set(c.message);
    EXPECT_TRUE(r.Flag);
    EXPECT_EQ(r.Text, c.stored) << c.message;
    EXPECT_EQ(Stored_Error_Text(c.message, 8, c.rule), c.stored) << c.message;
  }
}

// A message too long for the text, that ends with its reason, keeps the reason and the end of
// the file's name under every rule that fits it, losing the middle of the path.
TEST(ErrorRecord, AMessageFittedToItsLengthKeepsTheFileAndTheReason) {
  const std::string message = " Error opening the file /home/u/" + std::string(150, 'd') + "/x.hkl (No such file or directory)";
  for (Error_Text_Rule rule : {Error_Text_Rule::Pad, Error_Text_Rule::Cut, Error_Text_Rule::Trim}) {
    Error_Record_Type r(100, rule);
    r.Set(message);
    EXPECT_EQ(r.Text.size(), 100u);
    EXPECT_TRUE(r.Text.starts_with(" Error opening the file /home/u/")) << r.Text;
    EXPECT_TRUE(r.Text.ends_with("/x.hkl (No such file or directory)")) << r.Text;
    EXPECT_NE(r.Text.find("..."), std::string::npos) << r.Text;
  }
  Error_Record_Type whole(0, Error_Text_Rule::Whole);
  whole.Set(message);
  EXPECT_EQ(whole.Text, message);
}

TEST(ErrorRecord, AClearedTextIsBlankUnderEveryRule) {
  for (Error_Text_Rule rule :
       {Error_Text_Rule::Pad, Error_Text_Rule::Cut, Error_Text_Rule::Trim, Error_Text_Rule::Whole}) {
    Error_Record_Type r(8, rule);
    EXPECT_FALSE(r.Flag);
    EXPECT_EQ(r.Text, std::string(8, ' '));
    r.Set("failure");
    EXPECT_FALSE(r.Text_Is_Blank());
    r.Clear();
    EXPECT_FALSE(r.Flag);
    EXPECT_EQ(r.Text, std::string(8, ' '));
    EXPECT_TRUE(r.Text_Is_Blank());
    r.Set_Flag_Only();
    EXPECT_TRUE(r.Flag);
    EXPECT_EQ(r.Text, std::string(8, ' '));
  }
  // A text of no length is kept whole and cleared to nothing.
  Error_Record_Type whole(0, Error_Text_Rule::Whole);
  whole.Set("a warning of any length");
  EXPECT_EQ(whole.Text, "a warning of any length");
  whole.Clear();
  EXPECT_EQ(whole.Text, "");
}

TEST(ErrorRecord, AnErrorReportedBeforeAScopeIsKept) {
  Error_Record_Type r(8, Error_Text_Rule::Cut);
  r.Set("first");
  {
    const Error_Kept_In_Scope kept(r);
    r.Clear();
    r.Set("second");
  }
  EXPECT_TRUE(r.Flag);
  EXPECT_EQ(r.Text, "first");
  // Without an error on entry, what the scope reports stays.
  r.Clear();
  {
    const Error_Kept_In_Scope kept(r);
    r.Set("inner");
  }
  EXPECT_TRUE(r.Flag);
  EXPECT_EQ(r.Text, "inner");
}

TEST(TableEntry, EntriesCountFromOneAndOutsideIsAFatalErrorNamingTheTable) {
  std::vector<int> table = {10, 20, 30};
  EXPECT_EQ(Table_Entry(table, 1, "T"), 10);
  Table_Entry(table, 3, "T") = 31;
  EXPECT_EQ(table[2], 31);
  constexpr std::array<int, 2> fixed = {5, 6};
  static_assert(Table_Entry(fixed, 2, "F") == 6);
  for (const long long n : {0LL, 4LL, -1LL}) {
    testing::internal::CaptureStderr();
    try {
      (void)Table_Entry(table, n, "Some_Table");
      ADD_FAILURE() << n;
    } catch (const Fatal_Library_Error& e) {
      EXPECT_EQ(e.Status, 1);
      EXPECT_EQ(std::string(e.what()),
                " => Entry " + std::to_string(n) + " outside the table Some_Table (entries 1 to 3)");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " => Entry " + std::to_string(n) + " outside the table Some_Table (entries 1 to 3)\n");
  }
}

// Iterations 300, 301, 700 and 999 of a loop of 1000 throw: the error of 300 comes out
// after the loop, on any number of threads, and every iteration before it has run.
TEST(ParallelLoopErrors, TheErrorOfTheLowestIterationLeavesTheLoop) {
  for (const int threads : {1, 2, 3, 8}) {
    Parallel_Loop_Errors errors;
    std::vector<std::atomic<int>> ran(1000);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < 1000; ++i)
      errors.Run(i, [&] {
        ++ran[static_cast<std::size_t>(i)];
        if (i == 300 || i == 301 || i == 700 || i == 999) throw std::runtime_error("iteration " + std::to_string(i));
      });
    EXPECT_TRUE(errors.Failed());
    try {
      errors.Rethrow();
      ADD_FAILURE() << threads;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "iteration 300") << threads;
    }
    for (int i = 0; i <= 300; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], 1) << i;
    for (std::size_t i = 0; i < ran.size(); ++i) EXPECT_LE(ran[i], 1) << i;
  }
  Parallel_Loop_Errors none;
#pragma omp parallel for schedule(static) num_threads(4)
  for (int i = 0; i < 100; ++i) none.Run(i, [] {});
  EXPECT_FALSE(none.Failed());
  EXPECT_NO_THROW(none.Rethrow());
}

}  // namespace
