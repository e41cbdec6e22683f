// Words that are no number by the rule of each reader, damaged numbers told from words of
// text, numbers beyond single precision against the limits of float itself, and the refusal
// that names such a word.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace {

using orvl::Between_Rows;
using orvl::Number_Rule;

TEST(Number_Words, NonFiniteNumbersAmongWords) {
  // The largest float, written exactly, and a value above it.
  char largest[64], beyond[64];
  std::snprintf(largest, sizeof largest, "%.17g", static_cast<double>(std::numeric_limits<float>::max()));
  std::snprintf(beyond, sizeof beyond, "%.9g", 3.41e38);
  // Plain digits: 38 of them stay below 10^38, 39 may pass the largest float.
  const std::string nines_38(38, '9'), nines_39(39, '9'), four_e38 = "4" + std::string(38, '0');
  const std::string one_e38_and_half = "1" + std::string(38, '0') + ".5", minus_four_e38 = "-" + four_e38;
  const struct {
    std::string text;
    std::string word;
  } cases[] = {
      {nines_38, ""},
      {"-" + nines_38, ""},
      {nines_39, nines_39},
      {four_e38, four_e38},
      {minus_four_e38, minus_four_e38},
      {one_e38_and_half, ""},
      {"3" + std::string(38, '0'), ""},  // 3e38: below the largest float
      {"1.0 0.5 12", ""},
      {"VARY xyz 0 1 nan 1", "nan"},
      {"a NaN b", "NaN"},
      {"-inf", "-inf"},
      {"Infinity", "Infinity"},
      {"0,1e308,2", "1e308"},
      {"1e39\t3", "1e39"},
      {"-1e39", "-1e39"},
      {largest, ""},
      {beyond, beyond},
      {"1e-50", ""},  // underflows to 0: finite
      {"nan1 inf2 1e308x Na", ""},  // not numbers: labels and words
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orvl::First_Non_Finite_Word(c.text), c.word) << c.text;
}

// The word a reader names when it stopped: the first that is not one number by that
// reader's own rule, within the words it reads, and its place among them.
TEST(Number_Words, FirstNonNumberWordByTheRuleOfItsReader) {
  constexpr std::size_t All = std::string_view::npos;
  const struct {
    const char* text;
    Number_Rule rule;
    std::size_t words;
    const char* word;
    int32_t place;
  } cases[] = {
      // GETNUM: blanks alone set words apart; no plus sign, no su.
      {"0.5 0.5x 0.5", Number_Rule::Getnum, All, "0.5x", 2},
      {"1 2 abc", Number_Rule::Getnum, All, "abc", 3},
      {" 0.6901.0 1", Number_Rule::Getnum, All, "0.6901.0", 1},
      {"-1.5e-3 7.", Number_Rule::Getnum, All, "", 0},
      {"1.5(2) 3", Number_Rule::Getnum, All, "1.5(2)", 1},
      {"1 2 ! 3x", Number_Rule::Getnum, All, "!", 3},
      {"1,2 3", Number_Rule::Getnum, All, "1,2", 1},
      {"1\t2", Number_Rule::Getnum, All, "1\t2", 1},
      {"+0.5", Number_Rule::Getnum, All, "+0.5", 1},
      {"1 2 abc", Number_Rule::Getnum, 2, "", 0},
      {"   ", Number_Rule::Getnum, All, "", 0},
      // Get_Values_With_Std: an su closes its word; the text ends at its comment.
      {"1.5(2) 3", Number_Rule::Getnum_With_Std, All, "", 0},
      {"1.5(2) 3 1.8abc", Number_Rule::Getnum_With_Std, All, "1.8abc", 3},
      {"1 2 ! 3x", Number_Rule::Getnum_With_Std, All, "", 0},
      {"1 2 # 3x", Number_Rule::Getnum_With_Std, All, "", 0},
      {"1 2#3 ! x", Number_Rule::Getnum_With_Std, All, "2#3", 2},  // a "#" before a "!" is no comment
      {"1.234(5)x 2", Number_Rule::Getnum_With_Std, All, "1.234(5)x", 1},
      {"1.2)3 2", Number_Rule::Getnum_With_Std, All, "1.2)3", 1},
      {"1.2(3 2", Number_Rule::Getnum_With_Std, All, "1.2(3", 1},
      {"(5) 2", Number_Rule::Getnum_With_Std, All, "(5)", 1},
      {"1.2(x)", Number_Rule::Getnum_With_Std, All, "1.2(x)", 1},
      {"4  10..0", Number_Rule::Getnum_With_Std, All, "10..0", 2},
      // The list-directed reader: blanks, tabs and commas; signs, "D", nulls; "/" ends it.
      {"+0.5,5.64e+00\t1.0d0 .5 5.", Number_Rule::List_Directed, All, "", 0},
      {"1,0.5x", Number_Rule::List_Directed, All, "0.5x", 2},
      {"1\tabc", Number_Rule::List_Directed, All, "abc", 2},
      {"1.0.0 2", Number_Rule::List_Directed, All, "1.0.0", 1},
      {"1 2 / abc", Number_Rule::List_Directed, All, "", 0},
      {"1 /abc", Number_Rule::List_Directed, All, "", 0},
      {"1.5 1.6 x", Number_Rule::List_Directed, 2, "", 0},
      {"1.5 1.6 x", Number_Rule::List_Directed, 3, "x", 3},
      {"1.5(2)", Number_Rule::List_Directed, All, "1.5(2)", 1},
      {"", Number_Rule::List_Directed, All, "", 0},
  };
  for (const auto& c : cases) {
    orvl::Clear_Text_Error();
    const orvl::Non_Number_Word_Type found = orvl::First_Non_Number_Word(c.text, c.rule, c.words);
    EXPECT_EQ(found.Word, c.word) << c.text;
    EXPECT_EQ(found.Place, c.place) << c.text;
    EXPECT_FALSE(orvl::Text_Error()) << c.text;
  }
  // A reader that its error state stopped keeps it while it names the word.
  std::vector<float> v, s;
  int32_t n = 0;
  orvl::Get_Values_With_Std("0.18 0.25 0.54920x", v, s, n);
  const std::string message = orvl::Text_Error_Text();
  EXPECT_EQ(orvl::First_Non_Number_Word("0.18 0.25 0.54920x", Number_Rule::Getnum_With_Std).Word, "0.54920x");
  EXPECT_TRUE(orvl::Text_Error());
  EXPECT_EQ(orvl::Text_Error_Text(), message);
}

// A row of numbers with one damaged is told from a line of words: by the row of numbers
// before it, and, where key lines stand between the rows, by the damaged word's beginning
// and its place after the key's.
TEST(Number_Words, DamagedWordOfARow) {
  const struct {
    std::string line, row;
    std::string between_text, between_keys;  // the word found between lines of text, of keys
  } cases[] = {
      {"10 0.1x 0.2", "", "", "0.1x"},
      {"10 0.1x 0.2", "1 2 3", "0.1x", "0.1x"},
      {"10 0.9.1 0.2", "", "", "0.9.1"},
      {"-.5e 1", "", "", "-.5e"},
      {"+1.2.3", "", "", "+1.2.3"},
      {"10 abc 0.2", "20 0.1 0.2", "abc", "abc"},
      {"10,abc\t0.2", "20 0.1 0.2", "abc", "abc"},     // words apart by commas and tabs
      {"10 abc 0.2", "", "", ""},                      // a key and its values, or a word among numbers
      {"10 abc 0.2", "20 0.1", "", ""},                // a row of another length
      {"ZD2TOF 9 8 7", "1 2 3 4", "ZD2TOF", ""},       // a key, as long as the row before
      {"abc 0.1 0.2", "20 0.1 0.2", "abc", ""},
      {"END", "", "", ""},
      {"END", "1", "END", ""},
      {"10 0.1 0.2", "20 0.1 0.2", "", ""},            // a row of numbers
      {"0.1x 0.2y", "1 2", "", ""},                    // two words that are no numbers: a line of words
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orvl::Damaged_Row_Word(c.line, c.row, Between_Rows::Text), c.between_text) << c.line << " | " << c.row;
    EXPECT_EQ(orvl::Damaged_Row_Word(c.line, c.row, Between_Rows::Key_Lines), c.between_keys)
        << c.line << " | " << c.row;
  }
}

// The values of a key damaged are told from a word in their place.
TEST(Number_Words, DamagedValueOfAKey) {
  const struct {
    std::string text;
    std::size_t words;
    std::string word;
  } cases[] = {
      {"1.5406x 1.5444 0.5", 3, "1.5406x"}, {"1.5 abc 0.5", 3, "abc"}, {"1.5 1.6 0.9.5", 3, "0.9.5"},
      {"ETA 90.0", 1, ""},                   {"abc", 1, ""},          {"1.5 1.6 x", 2, ""},
      {"1.5 1.6", 3, ""},                    {"1 2 / x", 4, ""},      {"-.5e", 1, "-.5e"},
      {"4x", 1, "4x"},                       {"+.5.5 1", 1, "+.5.5"}, {"-abc", 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orvl::First_Damaged_Value_Word(c.text, c.words), c.word) << c.text;
}

// One wording names the item, the word, the line and the file, or as much of them as the
// caller gives.
TEST(Number_Words, RefusalOfAWordThatIsNoNumber) {
  const struct {
    std::string item, word;
    int64_t line;
    std::string file, text;
  } cases[] = {
      {"The cell parameter", "5.4x", 3, "nacl.qkd", "The cell parameter 5.4x is not a number at line 3 of nacl.qkd"},
      {"", "abc", 12, "pbso4.dat", "abc is not a number at line 12 of pbso4.dat"},
      {"LAMBDA", "1.54.06", 0, "", "LAMBDA 1.54.06 is not a number"},
      {"The angle", "9x", 7, "", "The angle 9x is not a number at line 7"},
      {"The angle", "9x", 0, "run.dat", "The angle 9x is not a number in run.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(orvl::Not_A_Number_Text(c.item, c.word, c.line, c.file), c.text);
}

}  // namespace
