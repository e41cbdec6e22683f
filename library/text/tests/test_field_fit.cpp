// Fields that values fit or overflow, at the edges gfortran shows for F and I descriptors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "library/text/field_fit.hpp"
#include "library/text/fortran_format.hpp"

namespace {

TEST(Field_Fit, ValuesAtTheEdgesOfTheirFields) {
  // What gfortran writes decides: a field of asterisks does not fit.
  const struct {
    double value;
    orvl::Field_Type field;
    bool fits;
  } cases[] = {
      {99999.9999, {10, 4}, true},
      {99999.99995, {10, 4}, true},  // just below the half in binary: "99999.9999"
      {-9999.9999, {10, 4}, true},
      {-99999.0, {10, 4}, false},
      {999.4, {4, 0}, true},
      {999.5, {4, 0}, false},  // rounds to 1000.
      {-0.5, {7, 5}, true},    // "-.50000": the leading zero is dropped
      {-0.5, {6, 5}, false},
      {2.0e9, {14, 4}, false},
      {2.0e8, {14, 4}, true},
      {std::numeric_limits<double>::quiet_NaN(), {14, 4}, false},
      {std::numeric_limits<double>::infinity(), {14, 4}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in f" + std::to_string(c.field.Width) + "." +
                 std::to_string(c.field.Decimals));
    EXPECT_EQ(orvl::Fits_Field(c.value, c.field), c.fits);
    EXPECT_EQ(orvl::Field_Overflow_Text("x", c.value, c.field).empty(), c.fits);
  }
  const struct {
    long long value;
    int width;
    bool fits;
  } integers[] = {{-999, 4, true}, {9999, 4, true}, {-1000, 4, false}, {10000, 4, false}, {2000000000, 10, true},
                  {-2000000000, 10, false}};
  for (const auto& c : integers) EXPECT_EQ(orvl::Fits_Integer_Field(c.value, c.width), c.fits) << c.value;
}

// Whatever the value, the check says what the formatter writes: no asterisks in Fw.d.
TEST(Field_Fit, AgreesWithTheWrittenFieldAroundEveryEdge) {
  const orvl::Field_Type fields[] = {{14, 5}, {10, 4}, {12, 3}, {8, 4}, {10, 3}, {7, 5}, {6, 5}, {5, 2}, {4, 0},
                                     {3, 0}, {2, 0}, {6, 0}, {9, 1}, {30, 4}};
  for (const orvl::Field_Type f : fields) {
    const std::string format = "(f" + std::to_string(f.Width) + "." + std::to_string(f.Decimals) + ")";
    const auto written_fits = [&](double v) { return orvl::Fortran_Write(format, v).find('*') == std::string::npos; };
    std::vector<double> values{0.0, -0.0, 0.4, -0.4, 0.5, -0.5, 0.99999, -0.99999, 1.0, -1.0};
    // Around each power of ten, just inside and outside the field once rounded.
    for (int e = -6; e <= 26; ++e) {
      const double p = std::pow(10.0, e);
      for (const double d : {0.0, 0.5, 1.0, 5.0})
        for (const int k : {-1, 0, 1}) {
          const double unit = std::pow(10.0, -f.Decimals);
          const double v = p - d * unit + k * 1.0e-3 * unit;
          values.push_back(v);
          values.push_back(-v);
          values.push_back(std::nextafter(v, 0.0));
          values.push_back(std::nextafter(v, INFINITY));
        }
    }
    for (const double v : values) EXPECT_EQ(orvl::Fits_Field(v, f), written_fits(v)) << v << " in " << format;
  }
}

// Iw takes a value whose decimal text, sign included, has at most w characters.
TEST(Field_Fit, IntegersFitWhenTheirTextDoes) {
  std::vector<long long> values{0, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(),
                                std::numeric_limits<long long>::min() + 1};
  // Every power of ten up to 10^18, the largest a long long holds: the next would overflow.
  long long p = 1;
  for (int e = 0; e <= 18; ++e) {
    for (const long long v : {p - 1, p, p + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
    if (e < 18) p *= 10;
  }
  for (const long long v : values)
    for (int w = -1; w <= 21; ++w)
      EXPECT_EQ(orvl::Fits_Integer_Field(v, w), static_cast<int>(std::to_string(v).size()) <= w) << v << " in i" << w;
}

TEST(Field_Fit, MessagesNameTheValueAndTheField) {
  EXPECT_EQ(orvl::Field_Overflow_Text("intensity", 2.0e9, {14, 4}),
            "the intensity 2e+09 cannot be written in its field of 14 columns with 4 decimals");
  EXPECT_EQ(orvl::Field_Overflow_Text("Biso", std::nan(""), {10, 4}),
            "the Biso nan cannot be written in its field of 10 columns with 4 decimals");
  EXPECT_EQ(orvl::Integer_Field_Overflow_Text("index", -2000000000, 4),
            "the index -2000000000 cannot be written in its field of 4 columns");
  EXPECT_EQ(orvl::Short_Number_Text(123.5f), "123.5");
}

}  // namespace
