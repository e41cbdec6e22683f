// Tests of the pattern writers, each read back through its reader.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"
#include "library/text/file_units.hpp"

using namespace orvl;
using pattern_test::Error_Text;
using pattern_test::Scratch;

namespace {

/// A constant-step pattern of n points from 10 by 0.5 with whole intensities and sigma
/// 4 (a variance, or a standard deviation when `variance` is false).
Diffraction_Pattern_Type Sample(std::int32_t n, bool variance = true) {
  Diffraction_Pattern_Type pat;
  // Must come first, since the loop below writes to the arrays by index.
  Allocate_Diffraction_Pattern(pat, n);
  pat.title = "Sample pattern";
  pat.probe_kind = "xrays_cw";
  pat.scat_var = "2theta";
  pat.instr = "lab";
  pat.step = 0.5f;
  pat.const_step = true;
  // Sigma holds 4 in either state; the flag alone decides whether that means a variance of 4 or a
  // deviation of 4, that is, a variance of 16.
  pat.sigma_is_variance = variance;
  pat.conv_const = {1.5406f, 1.5444f, 0.5f, 0.0f, 0.0f};
  pat.tsamp = 295.0f;
  pat.tset = 300.0f;
  pat.monitor = 1000.0f;
  pat.norm_monitor = 1000.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    pat.x[i] = 10.0f + 0.5f * static_cast<float>(i);
    // Whole numbers, 100, 107, 114 and so on, pass unchanged through writers that round, so the
    // round trips can compare intensities exactly.
    pat.y[i] = static_cast<float>(100 + 7 * i);
    pat.sigma[i] = 4.0f;
  }
  // Takes the ends of the filled array, so n has to be at least 1.
  pat.xmin = pat.x.front();
  pat.xmax = pat.x.back();
  Set_Pattern_Y_Limits(pat);
  return pat;
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  // A non-fatal check, because the ASSERT macros of GoogleTest cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(Read_Text_File(path, lines));
  return lines;
}

// These two give Read_With a plain function of a unit and a pattern, the form in which
// Read_Pattern_Counts_Format is handed over directly.
void Read_Free(int u, Diffraction_Pattern_Type& p) { Read_Pattern_Free(u, p); }
void Read_XY(int u, Diffraction_Pattern_Type& p) { Read_Pattern_XYSigma(u, p); }

void Expect_Same_Points(const Diffraction_Pattern_Type& a, const Diffraction_Pattern_Type& b, bool sigmas) {
  // Fatal, so that patterns of unequal length are not indexed past the shorter one. It leaves only
  // this helper; the calling test goes on.
  ASSERT_EQ(a.npts, b.npts);
  EXPECT_FLOAT_EQ(a.xmin, b.xmin);
  EXPECT_FLOAT_EQ(a.xmax, b.xmax);
  for (std::int32_t i = 0; i < a.npts; ++i) {
    EXPECT_FLOAT_EQ(a.x[i], b.x[i]) << i;
    EXPECT_EQ(a.y[i], b.y[i]) << i;
    if (sigmas) {
      EXPECT_FLOAT_EQ(a.sigma[i], b.sigma[i]) << i;
    }
  }
}

}  // namespace

TEST(Writers, FreeFormatLayoutAndRoundTrip) {
  Diffraction_Pattern_Type pat = Sample(25);
  // Halves of both signs show the rounding: 12.5 is written as 13 and -12.5 as -13, away from
  // zero, where rounding to even would give 12.
  pat.y[0] = 12.5f;
  pat.y[1] = -12.5f;
  const std::string path = Scratch("w_free.dat", "");
  Write_Pattern_Free_Format(path, pat);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  const auto lines = Lines(path);
  // One heading line, then 25 values ten to a line in columns of eight: 10, 10 and 5, so the last
  // line is 5 * 8 = 40 characters long. The heading's last angle is 10 + 24 * 0.5 = 22.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "      10.000000       0.500000      22.000000  Sample pattern");
  EXPECT_EQ(lines[1].substr(0, 16), "      13     -13");
  EXPECT_EQ(lines[3].size(), 40u);  // five values on the last line
  // The file holds the rounded values, so the original has to be set to them before the
  // comparison.
  pat.y[0] = 13.0f;
  pat.y[1] = -13.0f;
  Diffraction_Pattern_Type back;
  pattern_test::Read_With(Read_Free, path, back);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(back.title, "Sample pattern");
  Expect_Same_Points(pat, back, false);
}

TEST(Writers, CountsRoundTripInBothSigmaStates) {
  for (const bool variance : {true, false}) {
    Diffraction_Pattern_Type pat = Sample(30, variance);
    const std::string path = Scratch("w_counts.dat", "");
    // The final true asks for the sigma block and puts the 1 in the fourth line; left out, as
    // further down, the field holds 0 and only intensities are written.
    Write_Pattern_Counts_Format(path, pat, nullptr, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    const auto lines = Lines(path);
    EXPECT_EQ(lines[1], "xrays_cw 2theta, Wavelength (angstroms):    1.54060");
    EXPECT_EQ(lines[3], "    30    295.000   300.000    1            1000.0            1000.0");
    Diffraction_Pattern_Type back;
    pattern_test::Read_With(Read_Pattern_Counts_Format, path, back);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    // Sigmas are left out here because the reader gives back variances: a deviation of 4 returns
    // as 16, which the next line checks by state.
    Expect_Same_Points(pat, back, false);
    for (std::int32_t i = 0; i < back.npts; ++i) EXPECT_FLOAT_EQ(back.sigma[i], variance ? 4.0f : 16.0f);
    EXPECT_EQ(back.tsamp, 295.0f);
    EXPECT_EQ(back.monitor, 1000.0f);
  }
  Diffraction_Pattern_Type pat = Sample(30);
  const std::string path = Scratch("w_counts0.dat", "");
  Write_Pattern_Counts_Format(path, pat);
  EXPECT_EQ(Lines(path)[3].substr(27, 5), "    0");
  EXPECT_EQ(Lines(path).size(), 5u + 4u);  // 30 values eight a line, no sigma block
}

TEST(Writers, CountsWarnsOfTooHighCounts) {
  Diffraction_Pattern_Type pat = Sample(12);
  pat.y[3] = 2.0e12f;
  // Sample took the limits from the old intensities, so they are worked out again after the fourth
  // one is raised.
  Set_Pattern_Y_Limits(pat);
  const std::string path = Scratch("w_counts_high.dat", "");
  Write_Pattern_Counts_Format(path, pat);
  EXPECT_EQ(Error_Text(), " Too high counts ... format error in the file: " + path + " at writing!");
  const auto lines = Lines(path);
  // The number is the float nearest to 2e12. The warning is an extra line, which moves everything
  // after it down by one.
  EXPECT_EQ(lines[3], "!  Warning! Maximum number of counts above the allowed format  1999999991808.0");
  // Columns are 14 wide, so the fourth value begins at 3 * 14 = 42. Its 15 characters do not fit
  // and the field is filled with stars; the file is still written.
  EXPECT_EQ(lines[6].substr(42, 14), "**************");
}

TEST(Writers, XydataRoundTripInBothSigmaStates) {
  for (const bool variance : {true, false}) {
    Diffraction_Pattern_Type pat = Sample(30, variance);
    const std::string path = Scratch("w_xy.dat", "");
    Write_Pattern_XYDATA(path, pat);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    const auto lines = Lines(path);
    EXPECT_EQ(lines[3], "FILE: " + path + "   Wavelengths:   1.54060  1.54440  0.50000");
    EXPECT_EQ(lines[4], "TEMP   295.000   300.000");
    EXPECT_EQ(lines[5], "INTER   1.0000  1.0000  2 0.50000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
    EXPECT_EQ(lines[6], "! MONITOR & N POINTS      1000.00      30");
    EXPECT_EQ(lines[8], "!     2theta            Y          Sigma ");
    // This file stores standard deviations: a variance of 4 is written as its root, 2, and a
    // deviation of 4 as it is.
    EXPECT_EQ(lines[9], "      10.00000     100.00000       " + std::string(variance ? "2.00000" : "4.00000"));
    Diffraction_Pattern_Type back;
    pattern_test::Read_With(Read_XY, path, back);
    ASSERT_FALSE(Patterns_Error()) << Error_Text();
    EXPECT_EQ(back.title, "Sample pattern");
    EXPECT_TRUE(back.const_step);
    EXPECT_FLOAT_EQ(back.step, 0.5f);
    EXPECT_EQ(back.tsamp, 295.0f);
    // The reader squares what it finds, so 2 comes back as the original 4, while the deviation 4
    // comes back as 16. Sigmas therefore match the original only in the variance state.
    Expect_Same_Points(pat, back, variance);
    if (!variance) {
      EXPECT_FLOAT_EQ(back.sigma[0], 16.0f);
    }
  }
}

TEST(Writers, XydataFileLineByScatteringVariable) {
  Diffraction_Pattern_Type pat = Sample(12);
  const std::string path = Scratch("w_xy_var.dat", "");
  pat.scat_var = "TOF";
  pat.const_step = false;
  Write_Pattern_XYDATA(path, pat);
  EXPECT_EQ(Lines(path)[3], "FILE: " + path + "   TOF Dtt1, Dtt2:   1.54060  1.54440");
  // Without a constant step both the interpolation code and the step are written as 0, against 2
  // and 0.50000 for a constant one.
  EXPECT_EQ(Lines(path)[5], "INTER   1.0000  1.0000  0 0.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
  pat.scat_var = "Distance";
  Write_Pattern_XYDATA(path, pat);
  // A scattering variable with no known meaning for the constants gets the bare file name.
  EXPECT_EQ(Lines(path)[3], "FILE: " + path);
}

TEST(Writers, ExcludedPoints) {
  std::vector<bool> mask(20, false);
  mask[4] = mask[5] = true;  // points 5 and 6
  mask[0] = true;            // the first selected point keeps its own intensity
  Diffraction_Pattern_Type pat = Sample(20);
  // Both values are taken before writing, because the free and counts writers change the pattern
  // they are given. Here points 4 and 7 hold 121 and 142, so the excluded pair between them
  // becomes 131.5.
  const float mean = 0.5f * (pat.y[3] + pat.y[6]);
  const float first = pat.y[0];
  Write_Pattern_Free_Format(Scratch("w_free_mask.dat", ""), pat, &mask);
  EXPECT_EQ(pat.y[4], mean);
  EXPECT_EQ(pat.y[5], mean);
  EXPECT_EQ(pat.y[0], first);
  pat = Sample(20);
  Write_Pattern_Counts_Format(Scratch("w_counts_mask.dat", ""), pat, &mask);
  EXPECT_EQ(pat.y[5], mean);

  pat = Sample(20);
  const std::string path = Scratch("w_xy_mask.dat", "");
  Write_Pattern_XYDATA(path, pat, &mask);
  // This writer leaves excluded points out of the file and does not replace them, so the pattern
  // keeps its 128.
  EXPECT_EQ(pat.y[4], 104.0f + 24.0f);  // untouched
  const auto lines = Lines(path);
  EXPECT_EQ(lines[6], "! MONITOR & N POINTS      1000.00      17");
  EXPECT_EQ(lines[8], "! Excluded points (absent in the file):     1     5     6");
  // The list of excluded points adds a tenth heading line, and 20 - 3 = 17 points follow. The list
  // counts points from 1, so mask index 4 appears as 5.
  EXPECT_EQ(lines.size(), 10u + 17u);
  std::vector<bool> none(20, false);
  Write_Pattern_XYDATA(path, pat, &none);
  // A mask that excludes nothing still produces the line, with no numbers; only a null mask leaves
  // it out.
  EXPECT_EQ(Lines(path)[8], "! Excluded points (absent in the file):");
  // A run of excluded points at the start of the range takes its one kept neighbour.
  std::vector<bool> head(20, false);
  head[0] = head[1] = head[2] = true;
  pat = Sample(20);
  Write_Pattern_Free_Format(Scratch("w_free_head.dat", ""), pat, &head);
  EXPECT_EQ(pat.y[1], pat.y[3]);
  // A mask shorter than the pattern is refused.
  std::vector<bool> short_mask(5, false);
  Write_Pattern_XYDATA(path, pat, &short_mask);
  EXPECT_TRUE(Patterns_Error());
}

TEST(Writers, RangeSelection) {
  Diffraction_Pattern_Type pat = Sample(20);  // 10 to 19.5
  const std::string path = Scratch("w_range.dat", "");
  // These limits lie beyond the two ends of the pattern, and the full range is written. The limits
  // 12.1 and 12.2 below fall inside it, in the gap between 12.0 and 12.5, and are refused.
  Write_Pattern_XYDATA(path, pat, nullptr, 100.0f, 5.0f);  // no point qualifies: all points
  EXPECT_EQ(Lines(path).size(), 9u + 20u);
  Write_Pattern_XYDATA(path, pat, nullptr, 11.2f, 12.5f);  // 11.5, 12.0, 12.5
  auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 9u + 3u);
  EXPECT_EQ(lines[9].substr(0, 14), "      11.50000");
  // The upper limit belongs to the range: the point at exactly 12.5 is written.
  EXPECT_EQ(lines[11].substr(0, 14), "      12.50000");
  // An empty selection is refused and writes nothing.
  const std::string none = Scratch("w_empty_range.dat", "");
  // Scratch has already made this file, so it is removed first; otherwise the check that it does
  // not exist could not show that the writers created nothing.
  std::filesystem::remove(none);
  for (int w = 0; w < 3; ++w) {
    if (w == 0) Write_Pattern_XYDATA(none, pat, nullptr, 12.1f, 12.2f);
    if (w == 1) Write_Pattern_Free_Format(none, pat, nullptr, 12.1f, 12.2f);
    if (w == 2) Write_Pattern_Counts_Format(none, pat, nullptr, 12.1f, 12.2f);
    EXPECT_EQ(Error_Text(), " No point lies between the limits: the file " + none + " was not written!");
    EXPECT_FALSE(std::filesystem::exists(none));
  }
  Write_Pattern_XYDATA("/nonexistent/dir/x.dat", pat);
  EXPECT_EQ(Error_Text(), " Error opening the file: /nonexistent/dir/x.dat for writing!");
}
