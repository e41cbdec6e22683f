// The shared error state: the three rules of storing a message, the one blank
// text of a cleared state, and an error kept across a scope.
#include <gtest/gtest.h>

#include <string>

#include "library/math/error_state.hpp"

using namespace orvl;

namespace {

struct Module {
  bool flag = false;
  std::string text;
  Error_State State(Error_Text_Rule rule) { return {flag, text, 8, rule}; }
};

TEST(ErrorState, MessagesAreStoredByTheModuleRule) {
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
  };
  for (const Case& c : cases) {
    Module m;
    const Error_State s = m.State(c.rule);
    s.Set(c.message);
    EXPECT_TRUE(m.flag);
    EXPECT_EQ(m.text, c.stored) << c.message;
  }
}

TEST(ErrorState, AClearedTextIsBlankUnderEveryRule) {
  for (Error_Text_Rule rule : {Error_Text_Rule::Pad, Error_Text_Rule::Cut, Error_Text_Rule::Trim}) {
    Module m;
    const Error_State s = m.State(rule);
    s.Set("failure");
    EXPECT_FALSE(s.Text_Is_Blank());
    s.Clear();
    EXPECT_FALSE(m.flag);
    EXPECT_EQ(m.text, std::string(8, ' '));
    EXPECT_TRUE(s.Text_Is_Blank());
    s.Set_Flag_Only();
    EXPECT_TRUE(m.flag);
    EXPECT_EQ(m.text, std::string(8, ' '));
  }
}

TEST(ErrorState, AnErrorReportedBeforeAScopeIsKept) {
  Module m;
  const Error_State s = m.State(Error_Text_Rule::Cut);
  s.Set("first");
  {
    const Error_Kept_In_Scope kept(s);
    s.Clear();
    s.Set("second");
  }
  EXPECT_TRUE(m.flag);
  EXPECT_EQ(m.text, "first");
  // Without an error on entry, what the scope reports stays.
  s.Clear();
  {
    const Error_Kept_In_Scope kept(s);
    s.Set("inner");
  }
  EXPECT_TRUE(m.flag);
  EXPECT_EQ(m.text, "inner");
}

}  // namespace
