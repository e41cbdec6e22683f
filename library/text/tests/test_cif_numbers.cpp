// CIF values read as numbers: every legal form of a number reads as the plain number, bit for
// bit, and the plain number as GETNUM reads it; the words that are no number are refused; the
// values of a CIF line and of a single item are cut as CIF cuts them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/text/cif_numbers.hpp"
#include "library/text/tests/cif_number_forms.hpp"
#include "library/text/text_utilities.hpp"

namespace {

using namespace orvl;
using cif_number_forms_test::Damaged_Words;
using cif_number_forms_test::Number_Forms;

/// The value and the standard deviation GETNUM's value(std) reader gives a plain word.
struct Getnum_Reading {
  float value = 0.0f, sigma = 0.0f;
};
Getnum_Reading Getnum_Of(const std::string& word) {
  std::vector<float> v, s;
  int32_t n = 0;
  Get_Values_With_Std(word, v, s, n);
  EXPECT_FALSE(Text_Error()) << word;
  EXPECT_EQ(n, 1) << word;
  return n == 1 ? Getnum_Reading{v[0], s[0]} : Getnum_Reading{};
}

/// `word` read as a CIF item's value: a form in quotes is one value of the line.
CIF_Number_Type Item_Reading(const std::string& word) { return Read_CIF_Item_Number(word); }

TEST(CIF_Numbers, EveryLegalFormReadsAsThePlainNumberAndThePlainNumberAsGetnum) {
  // Plain numbers as files write them: with and without a point, a deviation, a sign, a zero.
  const std::vector<std::string> plain = {"5.6402",   "5.6402(3)", "-0.5",     "0.0",      "90",
                                          "101.52(2)", "0.5(12)",  "-0.2201(7)", "0.010(3)", "100(10)",
                                          "1",        "0.0123(4)", "2"};
  for (const std::string& p : plain) {
    const Getnum_Reading getnum = Getnum_Of(p);
    const CIF_Number_Type read = Read_CIF_Number(p);
    ASSERT_TRUE(read.Is_Number()) << p;
    EXPECT_EQ(std::bit_cast<uint32_t>(read.Value), std::bit_cast<uint32_t>(getnum.value)) << p;
    EXPECT_EQ(std::bit_cast<uint32_t>(read.Sigma), std::bit_cast<uint32_t>(getnum.sigma)) << p;
    for (const auto& form : Number_Forms()) {
      const std::string written = form.Write(p);
      SCOPED_TRACE(p + " written " + written + " (" + form.Name + ")");
      const CIF_Number_Type f = Item_Reading(written);
      ASSERT_TRUE(f.Is_Number());
      EXPECT_EQ(std::bit_cast<uint32_t>(f.Value), std::bit_cast<uint32_t>(read.Value));
      EXPECT_EQ(std::bit_cast<uint32_t>(f.Sigma), std::bit_cast<uint32_t>(read.Sigma));
    }
  }
}

TEST(CIF_Numbers, FormsOfTheIssueAndTheirDeviations) {
  // The value and deviation of each word, against the plain word of the same number.
  const struct {
    const char *word, *plain;
  } cases[] = {
      {"+5.64", "5.64"},        {"-0.5", "-0.5"},           {"+0.0", "0.0"},         {"5.64e+00", "5.64"},
      {"1.0E+00", "1.0"},       {"5.64e0", "5.64"},         {"564.0e-2", "5.64"},    {"0.564e+1(3)", "5.64(3)"},
      {"1.0e-2(3)", "0.010(3)"}, {"0.5(12)", "0.5(12)"},    {".5", "0.5"},           {"5.", "5"},
      {"12e2(3)", "1200(300)"}, {"-.5e+1", "-5"},          {"+.25(1)", "0.25(1)"},  {"0e999", "0"},
      {"0.0000e+50", "0"},      {"1E-3", "0.001"},
  };
  for (const auto& c : cases) {
    const CIF_Number_Type a = Read_CIF_Number(c.word), b = Read_CIF_Number(c.plain);
    ASSERT_TRUE(a.Is_Number()) << c.word;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.Value), std::bit_cast<uint32_t>(b.Value)) << c.word;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.Sigma), std::bit_cast<uint32_t>(b.Sigma)) << c.word;
  }
  // The deviation counts in units of the last digit of the mantissa, which the exponent moves.
  EXPECT_FLOAT_EQ(Read_CIF_Number("0.564e+1(3)").Sigma, 0.03f);
  EXPECT_FLOAT_EQ(Read_CIF_Number("1.0e-2(3)").Sigma, 0.003f);
  EXPECT_FLOAT_EQ(Read_CIF_Number("12e2(3)").Sigma, 300.0f);
  // A sign before zero is the zero of the plain word; a minus one keeps GETNUM's -0.
  EXPECT_FALSE(std::signbit(Read_CIF_Number("+0.0").Value));
  EXPECT_TRUE(std::signbit(Read_CIF_Number("-0.0").Value));
}

TEST(CIF_Numbers, WordsThatAreNoNumberOrNoFiniteOne) {
  for (const char* word : {"0.5x", "abc", "0..5", "0.5.3", "1e", "1e+", "++1", "--1", "+-1", "1(3", "1(x)", "5,64",
                           "1()", "(3)", "-", "+", ".e5", "e5", "1e5.5", "1.0(3)e-2", "0.5(-3)", "0.5(0.3)", "1(3)x",
                           "'5.64'", ""}) {
    EXPECT_EQ(Read_CIF_Number(word).Kind, CIF_Number_Kind::Not_A_Number) << word;
  }
  for (const char* word : {"nan", "NaN", "inf", "-Infinity", "1e999", "-4e38", "1e39", "3.5e38", "nan(2)",
                           "1(1000000000000000000000000000000000000000)"})
    EXPECT_EQ(Read_CIF_Number(word).Kind, CIF_Number_Kind::Not_Finite) << word;
  for (const char* word : {"?", "."}) EXPECT_EQ(Read_CIF_Number(word).Kind, CIF_Number_Kind::Default) << word;
  // The damaged words of the readers' tests, as a CIF line gives them (without quotes).
  for (const auto& d : Damaged_Words()) EXPECT_FALSE(Item_Reading(d.Written).Is_Number()) << d.Written;
}

TEST(CIF_Numbers, KeywordFilesKeepGetnumsRule) {
  // The widening is the CIF readers': GETNUM still refuses a plus sign, in front as in an
  // exponent.
  for (const char* word : {"+5", "1E+3", "5.64e+00"}) {
    std::vector<float> v;
    std::vector<int32_t> iv;
    int32_t n = 0;
    GETNUM(word, v, iv, n);
    EXPECT_TRUE(Text_Error()) << word;
    EXPECT_TRUE(Read_CIF_Number(word).Is_Number()) << word;
  }
}

TEST(CIF_Numbers, WholeNumbers) {
  EXPECT_EQ(Read_CIF_Integer("62"), 62);
  EXPECT_EQ(Read_CIF_Integer("+62"), 62);
  EXPECT_EQ(Read_CIF_Integer("-2"), -2);
  EXPECT_EQ(Read_CIF_Integer("2147483647"), 2147483647);
  for (const char* word : {"62.0", "6.2e1", "62x", "", "+", "-", "2147483648", "99999999999", "62(1)", "?"})
    EXPECT_FALSE(Read_CIF_Integer(word).has_value()) << word;
}

TEST(CIF_Numbers, ValuesOfALineAndOfASingleItem) {
  // Values apart by blanks or tabs; quotes close before a blank or the end; "#" begins a
  // comment only where a value would begin.
  const std::string line = "a 'b c' \"d\" it's 'e'f' x#y\t'' 'open # end";
  std::vector<std::string> values;
  std::size_t at = 0;
  for (std::string_view v; Next_CIF_Value(line, at, v);) values.emplace_back(v);
  EXPECT_EQ(values, (std::vector<std::string>{"a", "b c", "d", "it's", "e'f", "x#y", "", "'open # end"}));
  at = 0;
  std::string_view v;
  EXPECT_FALSE(Next_CIF_Value("   # all comment", at, v));
  // A single item: one value, then at most a comment.
  for (const char* text : {"5.64", "  5.64  ", "5.64 # note", "'5.64' ! note", "\"5.64\"", "5.64\r"}) {
    ASSERT_TRUE(CIF_Item_Value(text, v)) << text;
    EXPECT_EQ(v, "5.64") << text;
    EXPECT_EQ(Read_CIF_Item_Number(text).Value, Read_CIF_Number("5.64").Value) << text;
  }
  for (const char* text : {"", "   ", "5.64 5.65", "# 5.64", "5.64 'x'"}) {
    EXPECT_FALSE(CIF_Item_Value(text, v)) << text;
    EXPECT_EQ(Read_CIF_Item_Number(text).Kind, CIF_Number_Kind::Not_A_Number) << text;
  }
  // A quote never closed is the value as written, which is no number.
  ASSERT_TRUE(CIF_Item_Value("'5.64", v));
  EXPECT_EQ(v, "'5.64");
  EXPECT_EQ(Read_CIF_Item_Number("'5.64").Kind, CIF_Number_Kind::Not_A_Number);
}

}  // namespace
