// The formatter pinned to what gfortran prints, and the readers.
#include "library/text/fortran_format.hpp"
#include "library/text/fortran_model_write.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "library/text/text_utilities.hpp"
#include "fortran_format_cases.hpp"

namespace orvl {
namespace {

const std::vector<Write_Case>& Cases() {
  static const std::vector<Write_Case> cases = [] {
    std::vector<Write_Case> all;
    for (auto chunk : {Write_Cases_Chunk<0>, Write_Cases_Chunk<1>, Write_Cases_Chunk<2>, Write_Cases_Chunk<3>}) {
      std::vector<Write_Case> part = chunk();
      all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return all;
  }();
  return cases;
}

TEST(Fortran_Write, MatchesGfortranForEveryCase) {
  // Every source of the table contributes its chunk.
  for (auto chunk : {Write_Cases_Chunk<0>, Write_Cases_Chunk<1>, Write_Cases_Chunk<2>, Write_Cases_Chunk<3>})
    ASSERT_FALSE(chunk().empty());
  int failures = 0;
  for (const auto& c : Cases()) {
    std::vector<std::string> got =
        c.format == "*" ? std::vector<std::string>{List_Write_Items(c.items)} : Fortran_Write_Records_Items(c.format, c.items);
    if (got != c.records) {
      ++failures;
      std::string g, e;
      for (auto& r : got) g += "[" + r + "]";
      for (auto& r : c.records) e += "[" + r + "]";
      ADD_FAILURE() << "format " << c.format << ": got " << g << " expected " << e;
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(Fortran_Write, JoinsRecordsAndReportsBadFormats) {
  EXPECT_EQ(Fortran_Write("(a,/,a)", "x", "y"), "x\ny");
  EXPECT_EQ(Fortran_Write("(3f5.1)", std::vector<float>{1, 2, 3}), "  1.0  2.0  3.0");
  EXPECT_EQ(Fortran_Write("(2f5.1)", std::complex<float>(1, -2)), "  1.0 -2.0");
  EXPECT_TRUE(Fortran_Write_Records("(i5", 1).empty());
  EXPECT_NE(Fortran_Io_Message().find("Malformed format"), std::string::npos);
  EXPECT_FALSE(Fortran_Format_Valid("(f8)"));
  EXPECT_FALSE(Fortran_Format_Valid("(q5)"));
  EXPECT_TRUE(Fortran_Format_Valid(" ( 2 ( I 5 , F 8 . 3 ) ) "));
  EXPECT_EQ(Fortran_Write(" ( 2 ( I 5 , F 8 . 3 ) ) ", 1, 2.5), "    1   2.500");
  // A real given to an integer descriptor is flagged, not converted.
  EXPECT_EQ(Fortran_Write("(i4)", 1.5), "****");
  EXPECT_FALSE(Fortran_Io_Message().empty());
  // Formats without data descriptors never loop.
  EXPECT_TRUE(Fortran_Write_Records("('x')", 1).empty());
  EXPECT_EQ(Fortran_Write("(*(1x))"), "");
  // Groups nested beyond any real format are refused, not parsed until the stack runs out.
  EXPECT_TRUE(Fortran_Format_Valid(std::string(60, '(') + "i4" + std::string(60, ')')));
  EXPECT_FALSE(Fortran_Format_Valid("(" + std::string(100000, '(') + "i4"));
  EXPECT_FALSE(Fortran_Format_Valid(std::string(100, '(') + "i4" + std::string(100, ')')));
}

struct Read_Case {
  std::string format;  // "*" for list-directed
  std::string record;
  std::string kind;    // r8, r4, i4 or a4 (a text of length 4)
  bool ok;             // gfortran reads it without error
  std::string value;   // what it reads: the bits in hex for reals
};

const std::vector<Read_Case>& Read_Cases() {
  static const std::vector<Read_Case> cases = {
#include "fortran_read_cases.inc"
  };
  return cases;
}

std::string Hex_Bits(std::uint64_t bits, int digits) {
  char text[20];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(bits));
  return text;
}

/// What our reader gives for the case, in the form of the table; "error" when it refuses.
std::string Our_Reading(const Read_Case& c) {
  auto read = [&](auto& target) {
    return c.format == "*" ? List_Read(c.record, target) : Fortran_Read(c.record, c.format, target);
  };
  int ios = Iostat_OK;
  std::string value;
  if (c.kind == "r8") {
    double y = -7;
    ios = read(y);
    value = Hex_Bits(std::bit_cast<std::uint64_t>(y), 16);
  } else if (c.kind == "r4") {
    float x = -7;
    ios = read(x);
    value = Hex_Bits(std::bit_cast<std::uint32_t>(x), 8);
  } else if (c.kind == "i4") {
    std::int32_t i = -7;
    ios = read(i);
    value = std::to_string(i);
  } else {
    std::string a = "????";
    auto fixed = Fixed(a, 4);
    ios = read(fixed);
    value = a;
  }
  return ios == Iostat_OK ? value : "error";
}

// A count written after another field keeps its width while a blank stays in front, and
// takes one column more than its digits beyond: never run together, never asterisks.
TEST(Fortran_Write, AnIntegerAfterAnotherFieldStaysApart) {
  const struct {
    std::int64_t Value;
    int Width;
    const char* Descriptor;
  } cases[] = {{2751, 7, "I7"},       {999999, 7, "I7"},    {1000000, 7, "I8"}, {12345678, 7, "I9"},
               {-123456, 7, "I8"},    {-12345, 7, "I7"},    {5, 3, "I3"},       {100, 3, "I4"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Apart_Integer_Descriptor(c.Value, c.Width), c.Descriptor) << c.Value;
    const std::string written = Fortran_Write("(I3," + Apart_Integer_Descriptor(c.Value, c.Width) + ")", 1, c.Value);
    EXPECT_EQ(written[3], ' ') << written;
    EXPECT_EQ(written.find('*'), std::string::npos) << written;
  }
}

TEST(Fortran_Read, MatchesGfortranForEveryCase) {
  int failures = 0;
  for (const Read_Case& c : Read_Cases()) {
    const std::string got = Our_Reading(c);
    const std::string expected = c.ok ? c.value : "error";
    if (got != expected) {
      ++failures;
      ADD_FAILURE() << "format " << c.format << " record [" << c.record << "] as " << c.kind << ": got " << got
                    << ", gfortran " << expected;
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(Fortran_Read, WholeNumbersRefuseARealFieldOfNoDigit) {
  // gfortran reads a real field of a sign, a point or an exponent alone as 0 ("--1" as
  // -0): a reader of whole numbers refuses it, as a list value of that form is refused,
  // and reads every other field as gfortran does.
  for (const char* field : {"-", "+", ".", "-.", "--1", "-+1", "+-1", "E1", ".E5", "+e5", "-.e-2"}) {
    double plain = -7, whole = -7;
    const std::vector<Fortran_Target> p = Fortran_Targets(plain), w = Fortran_Targets(whole);
    EXPECT_EQ(Fortran_Read_Targets(field, "(f10.0)", p), Iostat_OK) << field;
    EXPECT_EQ(plain, 0.0) << field;
    EXPECT_NE(Fortran_Read_Whole_Targets(field, "(f10.0)", w), Iostat_OK) << field;
    EXPECT_NE(Fortran_Io_Message().find("Bad value during floating point read (item 1)"), std::string::npos) << field;
  }
  const std::vector<std::pair<std::string, double>> read = {
      {"", 0.0}, {"   ", 0.0}, {"1.5", 1.5}, {"-.5", -0.5}, {"1.5+3", 1500.0}, {"+1", 1.0}, {"1.e5", 1.0e5}, {"2d-1", 0.2}};
  for (const auto& [field, value] : read) {
    double x = -7;
    const std::vector<Fortran_Target> t = Fortran_Targets(x);
    EXPECT_EQ(Fortran_Read_Whole_Targets(field, "(f10.0)", t), Iostat_OK) << field;
    EXPECT_DOUBLE_EQ(x, value) << field;
  }
  // Integers are whole numbers in either read.
  int i = -7;
  float f = -7;
  const std::vector<Fortran_Target> t = Fortran_Targets(i, f);
  EXPECT_EQ(Fortran_Read_Whole_Targets("  12   --1", "(i4,f6.0)", t), Iostat_Bad_Value);
  EXPECT_EQ(i, 12);
}

TEST(Fortran_Read, NumericFields) {
  int i = -1;
  float x = -1;
  double y = -1;
  ASSERT_EQ(Fortran_Read("  12 3.5    1.25d2", "(i4,f6.0,f8.0)", i, x, y), Iostat_OK);
  EXPECT_EQ(i, 12);
  EXPECT_FLOAT_EQ(x, 3.5f);
  EXPECT_DOUBLE_EQ(y, 125.0);
  // Implied decimals when the field has no point; blanks are ignored.
  ASSERT_EQ(Fortran_Read("   12345 1 2 3", "(f8.3,bn,i6)", y, i), Iostat_OK);
  EXPECT_DOUBLE_EQ(y, 12.345);
  EXPECT_EQ(i, 123);
  ASSERT_EQ(Fortran_Read(" 1 2 ", "(bz,i5)", i), Iostat_OK);
  EXPECT_EQ(i, 1020);
  // A comma ends a numeric field early.
  ASSERT_EQ(Fortran_Read("1.5,2,7", "(f10.0,i10,i3)", y, i, i), Iostat_OK);
  EXPECT_DOUBLE_EQ(y, 1.5);
  EXPECT_EQ(i, 7);
  // Short records read as blanks (zero).
  i = 9;
  ASSERT_EQ(Fortran_Read("", "(i5)", i), Iostat_OK);
  EXPECT_EQ(i, 0);
  // Exponent forms and scale factors.
  ASSERT_EQ(Fortran_Read("1.5+3 2.0E-1", "(f6.0,f7.0)", x, y), Iostat_OK);
  EXPECT_FLOAT_EQ(x, 1500.0f);
  EXPECT_DOUBLE_EQ(y, 0.2);
  ASSERT_EQ(Fortran_Read("  15", "(1p,f4.0)", y), Iostat_OK);
  EXPECT_DOUBLE_EQ(y, 1.5);
  ASSERT_EQ(Fortran_Read("  15e1", "(1p,f6.0)", y), Iostat_OK);
  EXPECT_DOUBLE_EQ(y, 150.0);
  ASSERT_EQ(Fortran_Read("-Infinity NaN", "(f9.0,f4.0)", x, y), Iostat_OK);
  EXPECT_TRUE(std::isinf(x) && x < 0);
  EXPECT_TRUE(std::isnan(y));
  // Single reals are rounded once, from the text.
  ASSERT_EQ(Fortran_Read("0.1", "(f3.0)", x), Iostat_OK);
  EXPECT_EQ(x, 0.1f);
}

TEST(Fortran_Read, ErrorsAreReportedWithTheirItem) {
  int i = 0;
  double y = 0;
  EXPECT_EQ(Fortran_Read("  1.5", "(i5)", i), Iostat_Bad_Value);
  EXPECT_NE(Fortran_Io_Message().find("integer"), std::string::npos);
  EXPECT_EQ(Fortran_Read("1 abc", "(i2,f4.0)", i, y), Iostat_Bad_Value);
  EXPECT_NE(Fortran_Io_Message().find("item 2"), std::string::npos);
  EXPECT_EQ(Fortran_Read("99999999999", "(i11)", i), Iostat_Bad_Value);
  EXPECT_EQ(Fortran_Read("1", "(i2", i), Iostat_Format);
  EXPECT_EQ(Fortran_Read("1", "(i2,/,i2)", i, i), Iostat_End);
}

TEST(Fortran_Read, TextLogicalAndPositioning) {
  std::string a, b;
  bool t = false;
  ASSERT_EQ(Fortran_Read("abcdefgh  .TRUE.", "(a3,1x,a,t9,l8)", a, b, t), Iostat_OK);
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "efgh  .TRUE.");  // A without width takes the rest of the record
  EXPECT_TRUE(t);
  // Declared lengths: a wider field keeps its rightmost characters, a narrower one is padded.
  ASSERT_EQ(Fortran_Read("abcdefgh", "(a6,a2)", Fixed(a, 4), Fixed(b, 4)), Iostat_OK);
  EXPECT_EQ(a, "cdef");
  EXPECT_EQ(b, "gh  ");
  ASSERT_EQ(Fortran_Read("abc", "(a)", Fixed(a, 5)), Iostat_OK);
  EXPECT_EQ(a, "abc  ");
  int i = 0, j = 0;
  ASSERT_EQ(Fortran_Read("123456", "(t4,i2,tl4,i1)", i, j), Iostat_OK);
  EXPECT_EQ(i, 45);
  EXPECT_EQ(j, 2);
  EXPECT_EQ(Fortran_Read(" x", "(l2)", t), Iostat_Bad_Value);
}

TEST(Fortran_Read, FurtherRecordsFromTheSource) {
  std::vector<std::string> more = {"  3  4", "  5"};
  std::size_t k = 0;
  Record_Source src = [&](std::string& l) {
    if (k >= more.size()) return false;
    l = more[k++];
    return true;
  };
  std::vector<std::int32_t> v(5, 0);
  auto t = Fortran_Targets(v);
  ASSERT_EQ(Fortran_Read_Targets("  1  2", "(2i3)", t, src), Iostat_OK);  // reversion reads on
  EXPECT_EQ(v, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

TEST(List_Read, ValuesSeparatorsNullsAndRepeats) {
  int i = 0, j = 0;
  float x = 0;
  double y = 0;
  std::string s;
  bool b = false;
  ASSERT_EQ(List_Read(" 12, 3.5e1 'it''s' .true. 7", i, x, s, b, j), Iostat_OK);
  EXPECT_EQ(i, 12);
  EXPECT_FLOAT_EQ(x, 35.0f);
  EXPECT_EQ(s, "it's");
  EXPECT_TRUE(b);
  EXPECT_EQ(j, 7);
  // Null values leave their variables unchanged; a slash ends the list.
  i = 1, j = 2, y = 3;
  ASSERT_EQ(List_Read(",5 /", i, j, y), Iostat_OK);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 5);
  EXPECT_EQ(y, 3);
  i = 1, j = 2;
  ASSERT_EQ(List_Read("9,,", i, j), Iostat_OK);
  EXPECT_EQ(i, 9);
  EXPECT_EQ(j, 2);
  std::vector<double> v(5, -1);
  ASSERT_EQ(List_Read("3*2.5 2*", v), Iostat_OK);
  EXPECT_EQ(v, (std::vector<double>{2.5, 2.5, 2.5, -1, -1}));
  ASSERT_EQ(List_Read("abc,def ghi/jkl", s, Fixed(s, 2)), Iostat_OK);
  EXPECT_EQ(s, "de");
  ASSERT_EQ(List_Read("\t1\t2", i, j), Iostat_OK);
  EXPECT_EQ(j, 2);
  // Integers read into reals; the other way round is an error.
  ASSERT_EQ(List_Read("4", y), Iostat_OK);
  EXPECT_EQ(y, 4.0);
}

TEST(List_Read, ErrorsAndEndOfRecord) {
  int i = 0;
  double y = 0;
  EXPECT_EQ(List_Read("1.5", i), Iostat_Bad_Value);
  EXPECT_NE(Fortran_Io_Message().find("item 1"), std::string::npos);
  EXPECT_EQ(List_Read("1 x", i, y), Iostat_Bad_Value);
  EXPECT_NE(Fortran_Io_Message().find("item 2"), std::string::npos);
  EXPECT_EQ(List_Read("1", i, y), Iostat_End);
  EXPECT_EQ(List_Read("", i), Iostat_End);
  std::string open_text;
  EXPECT_EQ(List_Read("'open", Fixed(open_text, 3)), Iostat_Bad_Value);
  EXPECT_EQ(List_Read("0*1", i), Iostat_Bad_Value);
  EXPECT_EQ(List_Read("3000000000", i), Iostat_Bad_Value);
  std::vector<std::string> more = {"", " , 4"};
  std::size_t k = 0;
  Record_Source src = [&](std::string& l) {
    if (k >= more.size()) return false;
    l = more[k++];
    return true;
  };
  int a = 0, b = 0;
  auto t = Fortran_Targets(a, b);
  // A comma after a record end separates, it is not a null value.
  ASSERT_EQ(List_Read_Targets("3", t, src), Iostat_OK);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
}

// Readable writes: what a number too wide for its field, or touching the text before it,
// becomes; the rest as the plain write.
struct Readable_Case {
  std::string format;
  std::vector<Fortran_Item> items;
  std::string record;
  int unreadable = 0;
};

Fortran_Item Single(float x) { return Fortran_Items(x)[0]; }
Fortran_Item Double(double x) { return Fortran_Items(x)[0]; }
Fortran_Item Integer(std::int32_t n) { return Fortran_Items(n)[0]; }
Fortran_Item Text(const char* s) { return Fortran_Items(s)[0]; }

TEST(Fortran_Write_Readable, WidensOnlyTheNumbersThatWouldNotReadBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Readable_Case> cases = {
      // Fields that fit are written as usual.
      {"(i3,1x,2f5.2)", {Integer(20), Single(0.1f), Single(1.0f)}, " 20  0.10 1.00"},
      // At the start of a record a wider number needs no blank.
      {"(i3,1x,f5.2)", {Integer(1000), Single(0.1f)}, "1000  0.10"},
      {"(2f9.6,f9.3,f8.4)", {Single(1.5f), Single(1.5f), Single(1.0e6f), Single(20.0f)},
       " 1.500000 1.500000 1000000.000 20.0000"},
      {"(f8.4,f8.4)", {Single(1.0f), Single(1000.0f)}, "  1.0000 1000.0000"},
      // A field filled to its first column after a number, with or without a sign.
      {"(2f8.3)", {Single(1.0f), Single(1234.5f)}, "   1.000 1234.500"},
      {"(2f8.3)", {Single(1.0f), Single(-123.5f)}, "   1.000 -123.500"},
      {"(2f8.3)", {Single(1.0f), Single(-1234.5f)}, "   1.000 -1234.500"},
      {"(3i4)", {Integer(1), Integer(10000), Integer(-2000)}, "   1 10000 -2000"},
      {"(6f12.3)", {Single(1.0e8f)}, "100000000.000"},
      {"(6f12.3)", {Single(1.0f), Single(-1.0e8f)}, "       1.000 -100000000.000"},
      // Beyond 15 digits before the point, the exponent form with the digits of the kind.
      {"(f10.3)", {Single(1.0e30f)}, "1.00000002E+30"},
      {"(f10.3)", {Double(-1.0e300)}, "-1.0000000000000001E+300"},
      {"(i3,f10.3)", {Integer(1), Double(-1.0e300)}, "  1 -1.0000000000000001E+300"},
      {"(e8.3)", {Single(1.0e-30f)}, ".100E-29"},
      {"(e8.3,e6.1)", {Single(1.0e-30f), Single(1.0e-30f)}, ".100E-29 .1E-29"},
      {"(g8.2,g5.2)", {Single(-1.0e-30f), Single(2.5f)}, "-.10E-29 2.50000000"},
      // A text item that ends right before a number is separated too.
      {"(a,f6.3)", {Text("W_PAT"), Single(100.0f)}, "W_PAT 100.000"},
      // After a "!" the record is a comment.
      {"(a,i2,f4.1)", {Text("!-> Patt#:"), Integer(10), Single(100.0f)}, "!-> Patt#:10****"},
      // NaN and infinities have no readable form: written as usual, counted.
      {"(2f8.3)", {Single(nan), Single(std::numeric_limits<float>::infinity())}, "     NaN Infinity", 2},
  };
  for (const auto& c : cases) {
    int unreadable = 0;
    const auto got = Fortran_Write_Readable_Items(c.format, c.items, unreadable);
    ASSERT_EQ(got.size(), 1u) << c.format;
    EXPECT_EQ(got[0], c.record) << c.format;
    EXPECT_EQ(unreadable, c.unreadable) << c.format;
  }
}

// Model writes: an F field of a single-precision value that its decimals would cut to
// another value keeps the digits that give it back when it has at most six significant
// digits (in its field where they fit), and as many more as its field holds when the layout
// would show fewer than five; every other field is the readable write's.
TEST(Fortran_Write_Model, KeepsTheDigitsOfSmallValuesThatTheLayoutWouldChange) {
  const std::vector<Readable_Case> cases = {
      {"(f10.5)", {Single(0.020833f)}, "  0.020833"},
      {"(f10.5)", {Single(-0.020833f)}, " -0.020833"},
      {"(f10.5)", {Single(0.166667f)}, "  0.166667"},
      {"(f9.5)", {Single(0.333333f)}, " 0.333333"},
      {"(f9.5)", {Single(0.123457f)}, " 0.123457"},
      // Wider where the digits do not fit.
      {"(2f9.5)", {Single(0.5f), Single(0.0123456f)}, "  0.50000 0.0123456"},
      {"(f8.5)", {Single(-0.123456f)}, "-0.123456"},
      // A computed value that the layout shows with fewer than five digits: as many more
      // decimals as the field holds.
      {"(f10.5)", {Single(1.0f / 48.0f)}, " 0.0208333"},
      {"(i3,f10.5)", {Integer(1), Single(1.0f / 48.0f)}, "  1 0.0208333"},
      {"(f8.3)", {Single(2.0f / 3.0f)}, " 0.66667"},
      {"(f9.5)", {Single(0.0031581663f)}, " 0.003158"},
      // Seven to nine digits with five shown, or a value the layout gives back: as laid out.
      {"(f9.5)", {Single(0.18776321f)}, "  0.18776"},
      {"(f10.5)", {Single(1.0f / 6.0f)}, "   0.16667"},
      {"(f9.5)", {Single(12.345678f)}, " 12.34568"},
      {"(f9.5)", {Single(0.25f)}, "  0.25000"},
      {"(f10.5)", {Single(0.02083f)}, "   0.02083"},
      {"(f8.2)", {Single(61.0f)}, "   61.00"},
      {"(f8.4)", {Single(0.0f)}, "  0.0000"},
      {"(f9.5)", {Double(0.020833)}, "  0.02083"},
      {"(e12.4)", {Single(0.020833f)}, "  0.2083E-01"},
      {"(a,f10.5)", {Text("! Occ"), Single(0.020833f)}, "! Occ   0.02083"},
  };
  for (const auto& c : cases) {
    int unreadable = 0;
    const auto got = Fortran_Write_Model_Items(c.format, c.items, unreadable);
    ASSERT_EQ(got.size(), 1u) << c.format;
    EXPECT_EQ(got[0], c.record) << c.format;
  }
  // Values typed with up to six significant digits read back as themselves from every field.
  for (const char* text : {"0.000001", "0.0000123", "0.00123456", "0.020833", "0.0416667", "0.166667", "0.333333",
                           "0.987654", "1.23457", "12.3457", "0.0009", "0.0123456", "0.5"})
    for (const char* d : {"(2f9.5)", "(2f10.5)", "(2f8.4)", "(2f8.3)", "(2f6.2)"}) {
      const float x = std::strtof(text, nullptr);
      int unreadable = 0;
      const auto line = Fortran_Write_Model_Items(d, Fortran_Items(x, -x), unreadable);
      float a = 0.0f, b = 0.0f;
      ASSERT_EQ(List_Read(line[0], a, b), Iostat_OK) << line[0];
      EXPECT_EQ(a, x) << d << " '" << line[0] << "'";
      EXPECT_EQ(b, -x) << d << " '" << line[0] << "'";
    }
}

// Every readable record reads back with the free-format line reader, each number as the
// plain write of the number alone reads (the value itself where that one overflows), and
// writes again as the same record.
TEST(Fortran_Write_Readable, ReadsBackFieldByFieldAsTheSameValues) {
  const std::vector<std::string> descriptors = {"i4", "f8.3", "f5.2", "f12.4", "e10.3", "g14.4", "f9.6"};
  const std::vector<float> values = {0.0f, 0.001f, 999.0f, 1.0e8f, 98765432.0f, 123456789.0f, 1.0e30f, 3.0e38f,
                                     1.0e-30f, 7.25f};
  for (const auto& d : descriptors)
    for (float x : values)
      for (float y : {x, -x}) {
        const bool integer = d[0] == 'i';
        if (integer && (std::fabs(y) > 2.0e9f || y != std::trunc(y))) continue;
        const auto n = static_cast<std::int32_t>(y);
        const auto items = integer ? Fortran_Items(n, n) : Fortran_Items(y, y);
        const std::string format = "(2" + d + ")";
        int unreadable = 0;
        const auto line = Fortran_Write_Readable_Items(format, items, unreadable);
        ASSERT_EQ(line.size(), 1u);
        const std::string where = format + " of " + std::to_string(y) + ": '" + line[0] + "'";
        std::string record = line[0], fields;
        FindFMT(0, record, "ff", fields);
        ASSERT_EQ(FindFMT_Error_Code, 0) << where;
        float a = 0.0f, b = 0.0f;
        ASSERT_EQ(Fortran_Read(line[0], fields, a, b), Iostat_OK) << where;
        EXPECT_EQ(a, b) << where;
        const std::string plain = integer ? Fortran_Write("(" + d + ")", n) : Fortran_Write("(" + d + ")", y);
        float expected = y;
        if (plain.find('*') == std::string::npos) {
          ASSERT_EQ(List_Read(plain, expected), Iostat_OK) << plain;
        }
        EXPECT_EQ(b, expected) << where << " plain '" << plain << "'";
        const auto m = static_cast<std::int32_t>(b);
        EXPECT_EQ(Fortran_Write_Readable_Items(format, integer ? Fortran_Items(m, m) : Fortran_Items(b, b), unreadable),
                  line)
            << where;
        EXPECT_EQ(unreadable, 0);
      }
}

}  // namespace
}  // namespace orvl
