// Reals read and written with a point whatever the C library's numeric locale: the helpers
// against printf and strtod in the C locale, and the library's formatter and reader under
// a German numeric locale, which writes 1,5 with printf.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "library/text/c_numbers.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace {

// The C library's numbers in a locale of a decimal comma while the record lives; the test
// fails (never skips) where the machine lacks the locale (.ci/install-deps makes it).
class Comma_Numbers {
 public:
  Comma_Numbers() { made_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr; }
  ~Comma_Numbers() { std::setlocale(LC_NUMERIC, "C"); }
  bool Made() const { return made_; }

 private:
  bool made_ = false;
};

std::string Printf(const char* format, int precision, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, precision, value);
  return text;
}

TEST(C_Numbers, WritesWhatPrintfWritesInTheCLocale) {
  const double values[] = {0.0,     -0.0,   0.5,    1.0,    -1.5,  2.5,     0.125,  1234.5678, 1e-7, -3.25e-5,
                           6.02e23, 1e300, 9.9995, 0.0005, 123456789.0, std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(), HUGE_VAL, -HUGE_VAL};
  const struct {
    char conversion;
    const char* format;
  } conversions[] = {{'f', "%.*f"}, {'e', "%.*e"}, {'E', "%.*E"}, {'g', "%.*g"}, {'G', "%.*G"}};
  for (const double v : values)
    for (const auto& c : conversions)
      for (const int precision : {0, 1, 3, 5, 9, 17})
        EXPECT_EQ(orvl::C_Real_Text(v, c.conversion, precision), Printf(c.format, precision, v))
            << v << " " << c.format << " " << precision;
}

TEST(C_Numbers, ReadsAWordWholeAsStrtodReadsItInTheCLocale) {
  for (const char* word : {"1.5", "+2", "-.5e-3", "5.", ".25", "1e39", "-1e400", "1e-400", "-1e-400", "3.4028236e38",
                           "inf", "-Infinity", "0", "-0", "1E5", "123456789012345678901234567890"}) {
    double d = 7.0;
    float f = 7.0f;
    ASSERT_TRUE(orvl::Read_C_Real(word, d)) << word;
    ASSERT_TRUE(orvl::Read_C_Real(word, f)) << word;
    EXPECT_EQ(d, std::strtod(word, nullptr)) << word;
    EXPECT_EQ(f, std::strtof(word, nullptr)) << word;
    EXPECT_EQ(std::signbit(d), std::signbit(std::strtod(word, nullptr))) << word;
  }
  for (const char* word : {"", "1,5", "1.5x", " 1", "1 ", "+", "-", "++1", "+-1", "e5", "1e", ",", "0x10"}) {
    double d = 7.0;
    float f = 7.0f;
    EXPECT_FALSE(orvl::Read_C_Real(word, d)) << word;
    EXPECT_FALSE(orvl::Read_C_Real(word, f)) << word;
    EXPECT_EQ(d, 7.0) << word;
    EXPECT_EQ(f, 7.0f) << word;
  }
}

// Under a decimal-comma locale, printf writes a comma: the helpers, the formatter and the
// reader keep to the point.
TEST(C_Numbers, TheFormatterAndTheReaderKeepThePointUnderADecimalCommaLocale) {
  const std::string f = orvl::Fortran_Write("(f10.4,e13.5,es12.3,g12.5,f6.0)", 5.52, -1234.5, 0.00071073, 1.5406f, 90.0f);
  float x = 0.0f;
  double y = 0.0;
  ASSERT_EQ(orvl::List_Read("5.52 1.5406e-1", x, y), orvl::Iostat_OK);
  const Comma_Numbers comma;
  ASSERT_TRUE(comma.Made()) << "the locale de_DE.UTF-8 is not installed on this machine (.ci/install-deps makes it)";
  ASSERT_EQ(Printf("%.*f", 1, 1.5), "1,5") << "printf follows the numeric locale";
  EXPECT_EQ(orvl::C_Real_Text(1.5, 'f', 1), "1.5");
  EXPECT_EQ(orvl::C_Real_Text(-2.5e-5, 'E', 3), "-2.500E-05");
  double d = 0.0;
  EXPECT_TRUE(orvl::Read_C_Real("1.5", d));
  EXPECT_EQ(d, 1.5);
  EXPECT_FALSE(orvl::Read_C_Real("1,5", d));
  EXPECT_EQ(orvl::Fortran_Write("(f10.4,e13.5,es12.3,g12.5,f6.0)", 5.52, -1234.5, 0.00071073, 1.5406f, 90.0f), f);
  float x2 = 0.0f;
  double y2 = 0.0;
  ASSERT_EQ(orvl::List_Read("5.52 1.5406e-1", x2, y2), orvl::Iostat_OK);
  EXPECT_EQ(x2, x);
  EXPECT_EQ(y2, y);
  float z = 0.0f;
  ASSERT_EQ(orvl::Fortran_Read("   7.0400", "(f9.4)", z), orvl::Iostat_OK);
  EXPECT_EQ(z, 7.04f);
}

// Under Turkish the C library's toupper leaves i as it is and tolower leaves I: the formatter
// still reads its descriptors ("(i6)" is I6) and the case helpers turn letters as in C.
TEST(C_Numbers, TheFormatterAndTheCaseHelpersKeepTheirLettersUnderATurkishLocale) {
  const std::string f = orvl::Fortran_Write("(a,i6,f8.3,e12.4)", "n", 42, 1.5, 2.5e-3);
  ASSERT_NE(std::setlocale(LC_CTYPE, "tr_TR.UTF-8"), nullptr)
      << "the locale tr_TR.UTF-8 is not installed on this machine (.ci/install-deps makes it)";
  const int upper_i = std::toupper('i');
  ASSERT_EQ(upper_i, int{'i'}) << "toupper follows the Turkish locale";
  EXPECT_EQ(orvl::Fortran_Write("(a,i6,f8.3,e12.4)", "n", 42, 1.5, 2.5e-3), f);
  int32_t n = 0;
  EXPECT_EQ(orvl::Fortran_Read("    42", "(i6)", n), orvl::Iostat_OK);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(orvl::Upper_Case("title, limits"), "TITLE, LIMITS");
  EXPECT_EQ(orvl::Lower_Case("TITLE, LIMITS"), "title, limits");
  EXPECT_EQ(orvl::Upper_Char('i'), 'I');
  EXPECT_EQ(orvl::Lower_Char('I'), 'i');
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
