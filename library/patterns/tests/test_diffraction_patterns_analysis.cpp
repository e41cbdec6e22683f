// Tests of the peak width, merging and noisy-point routines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/tests/pattern_test_support.hpp"
#include "library/text/file_units.hpp"

using namespace orvl;
using pattern_test::Error_Text;

namespace {

// Builds an evenly spaced pattern around `y`, which must not be empty because front() and back()
// are taken from x. The variances 2, 4, 6 and so on differ from point to point, so a test can tell
// which index a routine read. The intensity limits are set last, once `y` is in place.
Diffraction_Pattern_Type Pattern_Of(const std::vector<float>& y, float x0 = 0.0f, float step = 1.0f) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, static_cast<std::int32_t>(y.size()));
  pat.y = y;
  pat.step = step;
  for (std::size_t i = 0; i < y.size(); ++i) {
    pat.x[i] = x0 + step * static_cast<float>(i);
    pat.sigma[i] = 2.0f * static_cast<float>(i + 1);
  }
  pat.xmin = pat.x.front();
  pat.xmax = pat.x.back();
  Set_Pattern_Y_Limits(pat);
  return pat;
}

}  // namespace

TEST(PeakWidth, HalfHeightCrossings) {
  const auto pat = Pattern_Of({0, 0, 0, 20, 60, 100, 60, 20, 0, 0, 0});
  // Half height is 50. On the left it lies between x = 3 (20) and x = 4 (60), at 3.75; on the
  // right between x = 6 (60) and x = 7 (20), at 6.25. The width is 6.25 - 3.75 = 2.5.
  EXPECT_FLOAT_EQ(Estimate_Peak_FWHM(pat, 5.0f, 100.0f, 0.0f, 3.0f), 2.5f);
  EXPECT_FALSE(Patterns_Error());
  // Without r the window is half a unit: no side reaches half height, width 0.
  EXPECT_FLOAT_EQ(Estimate_Peak_FWHM(pat, 5.0f, 100.0f, 0.0f), 0.0f);
}

TEST(PeakWidth, Refusals) {
  Diffraction_Pattern_Type empty;
  // A refusal returns -1, which no width can be; 0 is an ordinary result when neither side reaches
  // half height.
  EXPECT_EQ(Estimate_Peak_FWHM(empty, 5.0f, 100.0f, 0.0f), -1.0f);
  EXPECT_EQ(Error_Text(), "The index for X(i1) <= x < X(i1+1) was zero!");
  // A single point forms no interval, so there is nothing to interpolate in.
  const auto one = Pattern_Of({5});
  EXPECT_EQ(Estimate_Peak_FWHM(one, 0.0f, 5.0f, 0.0f), -1.0f);
  EXPECT_TRUE(Patterns_Error());
  // A flat top wider than the window: the fallback interval has equal intensities.
  const auto flat = Pattern_Of({0, 0, 100, 100, 100, 100, 0, 0});
  EXPECT_EQ(Estimate_Peak_FWHM(flat, 3.5f, 100.0f, 0.0f), -1.0f);
  EXPECT_EQ(Error_Text(), "The two points around the half height have the same intensity");
  // A peak at the first point: the fallback interval would start before it.
  const auto edge = Pattern_Of({100, 60, 20, 0, 0});
  EXPECT_EQ(Estimate_Peak_FWHM(edge, 0.0f, 100.0f, 0.0f, 3.0f), -1.0f);
  EXPECT_EQ(Error_Text(), "The half height of the peak is not bracketed inside the pattern");
}

TEST(Merge, IdenticalPatternsAndNormalisation) {
  std::vector<float> y(21);
  // A bell of height 100 on a level of 100, centred on index 10, so the largest intensity is 200.
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = 100.0f + 100.0f * std::exp(-0.1f * std::pow(static_cast<float>(i) - 10.0f, 2.0f));
  // Both patterns share the grid 10 to 20 in steps of 0.5, so the merged curve must reproduce the
  // input at each point.
  const std::vector<Diffraction_Pattern_Type> two{Pattern_Of(y, 10.0f, 0.5f), Pattern_Of(y, 10.0f, 0.5f)};
  Diffraction_Pattern_Type merged;
  Merge_Patterns_On_Grid(two, 2, {true, true}, merged);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  ASSERT_EQ(merged.npts, 21);
  for (std::int32_t i = 0; i < 21; ++i) {
    EXPECT_NEAR(merged.y[i], y[i], 1e-3) << i;
    EXPECT_EQ(merged.n_contrib[i], 2);
  }
  // The variance at index 3 comes from index 2 of the inputs: 0.5 * 6 = 3. Reading index 3 would
  // give 0.5 * 8 = 4.
  EXPECT_FLOAT_EQ(merged.sigma[3], 0.5f * two[0].sigma[2]);  // interval index of x(4) is 3
  EXPECT_EQ(merged.monitor, 200.0f);
  EXPECT_TRUE(merged.sigma_is_variance);
  // The optional last argument is the height to which the merged maximum is scaled.
  Merge_Patterns_On_Grid(two, 2, {true, true}, merged, 1.0f);
  EXPECT_NEAR(merged.ymax, 1.0f, 1e-5);
}

TEST(Merge, GridAndRefusals) {
  // The first pattern covers 10 to 20 in steps of 0.05, the second 15 to 30 in steps of 0.02. The
  // merged grid spans both with the finer step: (30 - 10) / 0.02 + 1 = 1001 points.
  std::vector<Diffraction_Pattern_Type> p{Pattern_Of(std::vector<float>(201, 5.0f), 10.0f, 0.05f),
                                          Pattern_Of(std::vector<float>(751, 5.0f), 15.0f, 0.02f)};
  Diffraction_Pattern_Type merged;
  Merge_Patterns_On_Grid(p, 2, {true, true}, merged);
  ASSERT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(merged.npts, 1001);
  EXPECT_FLOAT_EQ(merged.step, 0.02f);
  EXPECT_FLOAT_EQ(merged.xmin, 10.0f);
  // With one pattern switched off the result is empty, yet no error is raised, so a caller has to
  // look at npts.
  Merge_Patterns_On_Grid(p, 2, {true, false}, merged);
  EXPECT_EQ(merged.npts, 0);
  EXPECT_FALSE(Patterns_Error());
  p[1].step = 0.0f;
  Merge_Patterns_On_Grid(p, 2, {true, true}, merged);
  EXPECT_EQ(Error_Text(), "Step size in the new Pattern was close to zero!");
  // The step is restored first, otherwise its own refusal would hide the one for the zero maximum.
  p[1].step = 0.02f;
  p[0].ymax = 0.0f;
  Merge_Patterns_On_Grid(p, 2, {true, true}, merged);
  EXPECT_EQ(Error_Text(), "Pattern 1 to merge has no points or a largest intensity of zero");
  EXPECT_EQ(merged.npts, 0);
  std::vector<Diffraction_Pattern_Type> none(2);
  Merge_Patterns_On_Grid(none, 2, {true, true}, merged);
  EXPECT_EQ(Error_Text(), "Number of Points in the new Pattern was zero!");
}

TEST(NoisyPoints, ReplacesOscillationsAndReports) {
  // The report goes to a fixed name in the working directory. The test therefore moves to a
  // directory of its own, named after the process so that parallel runs stay apart, and returns
  // before deleting it.
  const auto here = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("orvl_noisy_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  // The 40 at index 2 stands between two tens on either side and is the one point to be replaced.
  auto pat = Pattern_Of({10, 10, 40, 10, 10, 20, 30, 40, 50, 0, 90, 0, 5});
  pat.title = "noisy";
  std::int32_t count = -1;
  Remove_Noisy_Points(pat, count, true);
  EXPECT_FALSE(Patterns_Error()) << Error_Text();
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pat.y[2], 10.0f);
  EXPECT_EQ(pat.y[10], 90.0f);  // a window holding a 0 is never noisy
  std::vector<std::string> lines;
  ASSERT_TRUE(Read_Text_File("NoisyPoints.inf", lines));
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], " => Analysis of Noisy points of Pattern noisy");
  EXPECT_EQ(lines[21], "   Counts-left:     10    10 Counts:     40 (    10) Counts-right:     10    10");
  EXPECT_EQ(lines[23], " => Only one noisy point was found for this Pattern!");
  // Four points can't hold a window of one point with two neighbours on each side, so nothing is
  // found despite the oscillation.
  auto four = Pattern_Of({1, 50, 1, 50});
  Remove_Noisy_Points(four, count, true);
  EXPECT_EQ(count, 0);
  ASSERT_TRUE(Read_Text_File("NoisyPoints.inf", lines));
  EXPECT_EQ(lines.back(), " => No noisy points were found for this Pattern!");
  // Spikes at indices 2, 5 and 8 are three apart, so none lies in the window of another.
  auto many = Pattern_Of({10, 10, 40, 10, 10, 40, 10, 10, 40, 10, 10});
  Remove_Noisy_Points(many, count, true);
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(Read_Text_File("NoisyPoints.inf", lines));
  EXPECT_EQ(lines.back(), " => A   3 noisy points were found for this Pattern!");
  Diffraction_Pattern_Type empty;
  Remove_Noisy_Points(empty, count);
  EXPECT_EQ(Error_Text(), "No Pattern points are defined");
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
}
