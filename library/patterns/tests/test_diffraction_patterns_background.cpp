// Tests of the background routines.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"

using namespace orvl;
using pattern_test::Data;
using pattern_test::Error_Text;
using pattern_test::Scratch;

namespace {

// The abscissae are evenly spaced whatever `const_step` says; the flag lets a test send the same
// grid down the route for uneven steps. Each x is computed from its index, not by adding up steps,
// so rounding errors don't accumulate. The intensities and the background stay at zero.
Diffraction_Pattern_Type Grid_Pattern(float x0, float step, std::int32_t n, bool const_step = true) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, n);
  pat.step = step;
  pat.xmin = x0;
  pat.xmax = x0 + static_cast<float>(n - 1) * step;
  pat.const_step = const_step;
  for (std::int32_t i = 0; i < n; ++i) pat.x[i] = x0 + static_cast<float>(i) * step;
  return pat;
}

}  // namespace

TEST(Background, Polynomial) {
  Diffraction_Pattern_Type pat = Grid_Pattern(40.0f, 40.0f, 2);
  const std::vector<float> c{1.0f, 2.0f, 3.0f};
  // The variable is x / 40 - 1, which is 0 at x = 40 and 1 at x = 80. The values are therefore 1
  // and 1 + 2 + 3 = 6.
  SET_BACKGROUND_POLY(pat, 40.0f, c, 3);
  EXPECT_EQ(pat.bgr, std::vector<float>({1.0f, 6.0f}));
  // With no coefficients the background is set to zero, overwriting the values of the previous
  // call.
  SET_BACKGROUND_POLY(pat, 40.0f, c, 0);
  EXPECT_EQ(pat.bgr, std::vector<float>({0.0f, 0.0f}));
}

TEST(Background, PolynomialParallelAndSerialAgree) {
  Diffraction_Pattern_Type pat = Grid_Pattern(5.0f, 0.001f, 100000);
  const std::vector<float> c{120.0f, -35.5f, 12.25f, -3.0f, 0.75f, 0.125f};
  SET_BACKGROUND_POLY(pat, 50.0f, c, 6);
  const std::vector<float> parallel = pat.bgr;
  // The thread count is kept and put back afterwards, because the setting would otherwise carry
  // over into the tests that follow.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  SET_BACKGROUND_POLY(pat, 50.0f, c, 6);
  omp_set_num_threads(threads);
  // The comparison is exact: a point's value must not depend on how the loop is divided among
  // threads.
  EXPECT_EQ(parallel, pat.bgr);
}

TEST(Background, FilePolynomialInAnyModeCase) {
  for (const char* mode : {"POL", "pol", "Polynomial"}) {
    Diffraction_Pattern_Type pat = Grid_Pattern(50.0f, 50.0f, 2);
    READ_BACKGROUND_FILE(Data("background_pol.bgr"), mode, pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(pat.bgr, std::vector<float>({100.0f, 110.0f})) << mode;
  }
}

TEST(Background, FileInterpolated) {
  Diffraction_Pattern_Type pat = Grid_Pattern(5.0f, 1.0f, 26);
  // The marker shows whether the last point is written; a zero could not be told from the initial
  // fill.
  pat.bgr[25] = -7.0f;
  READ_BACKGROUND_FILE(Data("background_int_crlf.bgr"), "INT", pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // Points before the first position take its value, the next ones rise by 1 per step from (10, 5)
  // to (20, 15), and those behind stay at 15.
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(pat.bgr[i], 5.0f) << i;       // x = 5 to 10
  for (int i = 6; i <= 14; ++i) EXPECT_EQ(pat.bgr[i], 5.0f + static_cast<float>(i - 5));  // 11 to 19
  for (int i = 15; i <= 24; ++i) EXPECT_EQ(pat.bgr[i], 15.0f) << i;    // 20 to 29
  EXPECT_EQ(pat.bgr[25], -7.0f);  // x = 30 gets no value
  // A line with a comment after its numbers is read but not counted: the last line drops.
  pat = Grid_Pattern(5.0f, 1.0f, 26);
  READ_BACKGROUND_FILE(Data("background_int_comment.bgr"), "int", pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.bgr[20], 15.0f);  // x = 25: flat after (20, 15), not 20 from (30, 25)
}

TEST(Background, InterpolatedEdges) {
  Diffraction_Pattern_Type pat = Grid_Pattern(5.0f, 1.0f, 26, false);
  std::vector<float> p{2.0f, 12.0f}, v{0.0f, 10.0f};
  // The values come before the positions in the argument list. At x = 5 the line gives 0 + 10 * (5
  // - 2) / (12 - 2) = 3.
  Set_Background_Interpolated(pat, v, p, 2);
  EXPECT_FLOAT_EQ(pat.bgr[0], 3.0f);  // between (2, 0) and (12, 10)
  // The routine extends the caller's own vector, so its size is no longer the count that was
  // passed in.
  ASSERT_EQ(p.size(), 3u);            // the point (xmax, 10) appended
  EXPECT_EQ(p[2], 30.0f);
  // Points closer than 1e-4 give a flat segment.
  pat = Grid_Pattern(5.0f, 1.0f, 26, false);
  p = {5.0f, 8.0f, 8.00001f, 40.0f};
  v = {1.0f, 2.0f, 9.0f, 9.0f};
  Set_Background_Interpolated(pat, v, p, 4);
  // Index 3 is x = 8, where the two close positions meet; it takes the value 2 of the first of
  // them, and no slope is formed over the tiny distance.
  EXPECT_FLOAT_EQ(pat.bgr[3], 2.0f);
  // A first point beyond the pattern, and a pattern without bgr, set nothing.
  pat = Grid_Pattern(5.0f, 1.0f, 26);
  p = {1000.0f, 2000.0f};
  v = {1.0f, 2.0f};
  Set_Background_Interpolated(pat, v, p, 2);
  // The last point, x = 30, lies before the first position at 1000 and carries the first value, 1.
  EXPECT_EQ(pat.bgr[25], 1.0f);
  // This mode drops the background array. The direct call then returns quietly, while the file
  // reader reports the missing array.
  Release_Pattern_Arrays(pat, "GRAPH");
  Set_Background_Interpolated(pat, v, p, 2);
  EXPECT_TRUE(pat.bgr.empty());
  READ_BACKGROUND_FILE(Data("background_int_crlf.bgr"), "INT", pat);
  EXPECT_EQ(Error_Text(), " The pattern has no background array to interpolate into");
}

TEST(Background, FileFailures) {
  Diffraction_Pattern_Type pat = Grid_Pattern(5.0f, 1.0f, 26);
  // The trailing blanks of the name are trimmed before it is used in the message.
  READ_BACKGROUND_FILE("/nonexistent/b.bgr  ", "POL", pat);
  EXPECT_EQ(Error_Text(), " The file /nonexistent/b.bgr doesn't exist");
  READ_BACKGROUND_FILE(Scratch("bad.bgr", "10 5\nabc\n"), "POL", pat);
  EXPECT_EQ(Error_Text(), " Error reading background file!");
  // The bad second line is met before any value is stored, so the background keeps its zeros.
  EXPECT_EQ(pat.bgr[0], 0.0f);
  // The file is the one read successfully in the polynomial test, so the refusal can come from the
  // mode alone.
  READ_BACKGROUND_FILE(Data("background_pol.bgr"), "SPL", pat);
  EXPECT_EQ(Error_Text(), " Not a valid mode");
  EXPECT_EQ(pat.bgr[0], 0.0f);
}

TEST(Background, PeakStripping) {
  Diffraction_Pattern_Type pat = Grid_Pattern(0.0f, 1.0f, 40);
  for (auto& y : pat.y) y = 10.0f;
  pat.y[20] = 100.0f;
  pat.y[21] = 60.0f;
  Estimate_Background_In_Range(pat, 0, 3);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  // Without iterations the result is the intensity capped at a limit: the mean is (380 + 160) / 40
  // = 13.5, the limit 13.5 + 2 * 3.5 = 20.5, and the peak of 100 is cut to 20.5.
  const float mean = (38 * 10.0f + 160.0f) / 40.0f, limit = mean + 2.0f * (mean - 10.0f);
  EXPECT_FLOAT_EQ(pat.bgr[20], std::min(100.0f, limit));
  std::vector<float> before = pat.bgr;
  Estimate_Background_In_Range(pat, 1, 3);
  EXPECT_LT(pat.bgr[20], before[20]);
  Estimate_Background_In_Range(pat, 20, 3);
  for (std::int32_t i = 0; i < 40; ++i) {
    // The peak covers indices 20 and 21, and a half-width of 3 lets it influence 17 to 24. Outside
    // that span averaging equal values must change nothing.
    if (i < 17 || i > 24) {
      EXPECT_EQ(pat.bgr[i], 10.0f) << i;  // the flat part keeps its level
    }
  }
  EXPECT_NEAR(pat.bgr[20], 10.0f, 1.0f);
}

TEST(Background, StrippingParallelAndSerialAgree) {
  Diffraction_Pattern_Type pat = Grid_Pattern(5.0f, 0.001f, 100000);
  // The spikes every 997 points fall at irregular places relative to any even division of the
  // loop, so the neighbours needed at the borders are put to the test.
  for (std::int32_t i = 0; i < pat.npts; ++i)
    pat.y[i] = 100.0f + 50.0f * std::sin(0.01f * static_cast<float>(i)) + ((i % 997) == 0 ? 5000.0f : 0.0f);
  Estimate_Background_In_Range(pat, 5, 8);
  const std::vector<float> parallel = pat.bgr;
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  Estimate_Background_In_Range(pat, 5, 8);
  omp_set_num_threads(threads);
  EXPECT_EQ(parallel, pat.bgr);
}

TEST(Background, StrippingRangesAndRefusals) {
  Diffraction_Pattern_Type pat = Grid_Pattern(0.0f, 1.0f, 40);
  for (auto& y : pat.y) y = 10.0f;
  // From the first point to the last one below an upper limit between two points.
  Estimate_Background_In_Range(pat, 2, 2, std::nullopt, 20.5f);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(pat.bgr[0], 10.0f);
  // The limit 20.5 falls between two points, and x = 20 is the last one inside it.
  EXPECT_EQ(pat.bgr[20], 10.0f);
  EXPECT_EQ(pat.bgr[21], 0.0f);  // outside the range
  struct Case {
    std::optional<float> a, b;
    std::int32_t w;
    const char* error;
  };
  // The pattern runs from 0 to 39, so 100 to 200 misses it altogether. Between 5.2 and 5.5 there
  // is no grid point, and 5 to 5 shrinks to a single index.
  for (const Case& c : {Case{10.5f, std::nullopt, 2, "Error in total numbers of points into the defined range"},
                        Case{std::nullopt, 20.0f, 2, "Error in total numbers of points into the defined range"},
                        Case{100.0f, 200.0f, 2, "No background points was determined into the range"},
                        Case{5.2f, 5.5f, 2, "No background points was determined into the range"},
                        Case{5.0f, 5.0f, 2, "Lower and Upper index for Xmin and Xmax are the same"},
                        Case{std::nullopt, std::nullopt, 0, "The half-width of the averaging window must be at least one point"}}) {
    // Refilling with -1 before each case shows that a refused call leaves the background alone.
    pat.bgr.assign(40, -1.0f);
    Estimate_Background_In_Range(pat, 2, c.w, c.a, c.b);
    EXPECT_EQ(Error_Text(), c.error);
    EXPECT_EQ(pat.bgr[0], -1.0f);
  }
  Release_Pattern_Arrays(pat, "GRAPH");
  Estimate_Background_In_Range(pat, 2, 2);
  EXPECT_EQ(Error_Text(), "The pattern has no background array");
  // A default pattern lacks both points and background, so the message also proves that the points
  // are checked first.
  Diffraction_Pattern_Type empty;
  Estimate_Background_In_Range(empty, 2, 2);
  EXPECT_EQ(Error_Text(), "No Pattern points are defined");
}
