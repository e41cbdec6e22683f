// Words that hold numbers beyond single precision, against the limits of float itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "library/text/number_words.hpp"

namespace {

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

// A row of numbers with one damaged is told from a line of words: by the damaged word's
// beginning, or by the row of numbers before it.
TEST(Number_Words, DamagedNumberOfARow) {
  const struct {
    std::string line, row, word;
  } cases[] = {
      {"10 0.1x 0.2", "", "0.1x"},
      {"10 0.9.1 0.2", "", "0.9.1"},
      {"-.5e 1", "", "-.5e"},
      {"+1.2.3", "", "+1.2.3"},
      {"10 abc 0.2", "20 0.1 0.2", "abc"},
      {"10 abc 0.2", "", ""},                // a key and its values, or a word among numbers
      {"10 abc 0.2", "20 0.1", ""},          // a row of another length
      {"ZD2TOF 9 8 7", "1 2 3 4", ""},       // a key, as long as the row before
      {"abc 0.1 0.2", "20 0.1 0.2", ""},
      {"END", "", ""},
      {"10 0.1 0.2", "20 0.1 0.2", ""},      // a row of numbers
      {"0.1x 0.2y", "1 2", ""},              // two words that are no numbers: a line of words
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orvl::Damaged_Number_Word(c.line, c.row), c.word) << c.line << " | " << c.row;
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
      {"1.5 1.6", 3, ""},                    {"1 2 / x", 4, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orvl::First_Damaged_Value_Word(c.text, c.words), c.word) << c.text;
}

}  // namespace
