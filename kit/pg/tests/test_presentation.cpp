// Presentation graphics: ticks of axes over awkward ranges, contour lines and filled
// bands against contourpy, saddle cells, missing data, and golden pictures of plots.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "kit/gfx/gfx_state.hpp"
#include "kit/gfx/tests/gfx_fixture.hpp"
#include "kit/presentation.hpp"

namespace {

using kit::pg::Grid_Type;
using kit::pg::Path_Type;

// Checks axis ticks, contour lines, filled bands and whole plots. Ticks are tested by the
// properties they must have, since awkward ranges have no single right answer. Contours are
// compared with stored lengths and areas, with sums that must fill the domain, and with a cell
// small enough to work out by hand. The picture tests draw in a window and read back pixels, its
// item list or a golden file. Analytic supplies most of the grids by name.
TEST(Presentation_Ticks, StepsAreOneTwoOrFiveTimesAPowerOfTenOverAwkwardRanges) {
  const double big = std::numeric_limits<double>::max();
  struct Case {
    double lo, hi;
  };
  for (const Case& c : {Case{0, 1}, Case{0, 1e-9}, Case{1e9, 5e12}, Case{-7.3, -2.1}, Case{5, 5}, Case{0, 0},
                        Case{-1e-300, 1e-300}, Case{-big, big}, Case{10, -10}, Case{1e15, 1e15 + 1},
                        Case{123456.7, 123456.8}, Case{-0.003, 0.0021}}) {
    SCOPED_TRACE(::testing::Message() << c.lo << " .. " << c.hi);
    const kit::pg::Ticks_Type t = kit::pg::Nice_Ticks(c.lo, c.hi, 6);
    ASSERT_GT(t.Step, 0.0);
    // The leading factor of the step, from 1 up to 10. The small addition keeps a power of ten
    // whose logarithm comes out just short, such as 2.9999999999999996 for 1000, from dropping to
    // the decade below.
    const double m = t.Step / std::pow(10.0, std::floor(std::log10(t.Step) + 1e-9));
    EXPECT_TRUE(std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 5) < 1e-6) << m;
    EXPECT_GE(t.Values.size(), 2u);
    EXPECT_LE(t.Values.size(), 16u);
    for (size_t k = 1; k < t.Values.size(); ++k) EXPECT_GT(t.Values[k], t.Values[k - 1]);
    // A width below the resolution of the numbers counts as a single value.
    if (std::fabs(c.hi - c.lo) > 1e-12 * std::max(std::fabs(c.lo), std::fabs(c.hi))) {
      // For a true range the ticks stay within its ends, whichever end is given first; the slack
      // is a tiny part of a step.
      for (double v : t.Values) {
        EXPECT_GE(v, std::min(c.lo, c.hi) - 1e-9 * t.Step);
        EXPECT_LE(v, std::max(c.lo, c.hi) + 1e-9 * t.Step);
      }
    } else {
      // Treated as one value, such as 5..5, or 1e15..1e15 + 1, where the width of 1 is below the
      // limit of 1000. The ticks must then reach round the value instead of staying inside.
      EXPECT_LE(t.Values.front(), c.lo);
      EXPECT_GE(t.Values.back(), c.lo);
    }
  }
  // A range that is not finite has no sensible step and gives no ticks.
  EXPECT_TRUE(kit::pg::Nice_Ticks(0, std::numeric_limits<double>::infinity()).Values.empty());
  EXPECT_TRUE(kit::pg::Nice_Ticks(std::nan(""), 1).Values.empty());
  // Many wanted ticks over a wide range stay bounded.
  EXPECT_LE(kit::pg::Nice_Ticks(0, 1, 1000000).Values.size(), 500u);
}

TEST(Presentation_Ticks, AxesGetFiveToTenLabelsAndMinorTicksBetween) {
  struct Case {
    double lo, hi;
    double step;  // 0: any nice step
  };
  for (const Case& c : {Case{10, 150, 20}, Case{10, 120, 20}, Case{1000, 19500, 2000}, Case{-9000, 48000, 10000},
                        Case{5, 5.5, 0.1}, Case{-0.3, 0.3, 0.1}, Case{1e-6, 3.2e-6, 0}, Case{0, 24, 0},
                        Case{0.5, 24.5, 0}, Case{123456.7, 123456.8, 0}, Case{60, 10, 10}}) {
    SCOPED_TRACE(::testing::Message() << c.lo << " .. " << c.hi);
    const kit::pg::Ticks_Type t = kit::pg::Axis_Ticks(c.lo, c.hi);
    // An assertion rather than an expectation, because the lines below use the values and would
    // mislead without them.
    ASSERT_GE(t.Values.size(), 5u);
    ASSERT_LE(t.Values.size(), 10u);
    if (c.step > 0) {
      // For 10..150 a step of 20 gives 20 to 140, seven labels. For -9000..48000 a step of 5000
      // would give eleven, one too many, so 10000 is taken, with five.
      EXPECT_NEAR(t.Step, c.step, 1e-9 * c.step);
    }
    const double m = t.Step / std::pow(10.0, std::floor(std::log10(t.Step) + 1e-9));
    EXPECT_TRUE(std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 2.5) < 1e-6 ||
                std::fabs(m - 5) < 1e-6)
        << m;
    // Labels that differ, and minor ticks splitting every step evenly, none on a label.
    std::set<std::string> labels;
    // The set drops repeats, so a smaller size means two ticks share a label because there are too
    // few decimals.
    for (double v : t.Values) labels.insert(kit::pg::Tick_Label(v, t.Decimals));
    EXPECT_EQ(labels.size(), t.Values.size());
    const double parts = t.Step / t.Minor_Step;
    // A step of 2 is split into four and the others into five, which keeps the minor step a round
    // number: 20 gives 5, 10 gives 2 and 2.5 gives 0.5.
    EXPECT_NEAR(parts, std::fabs(m - 2) < 1e-6 ? 4.0 : 5.0, 1e-9);
    // Labels and minor ticks together must be the multiples of the minor step inside the range.
    // For 10..150 with a minor step of 5 these are numbers 2 to 30, so 29 in all: 7 labels and 22
    // minor ticks.
    EXPECT_EQ(t.Minor.size() + t.Values.size(),
              static_cast<std::size_t>(std::floor(std::max(c.lo, c.hi) / t.Minor_Step + 1e-9) -
                                       std::ceil(std::min(c.lo, c.hi) / t.Minor_Step - 1e-9) + 1))
        << "no minor tick missing";
    for (double v : t.Minor)
      for (double label : t.Values) EXPECT_GT(std::fabs(v - label), 0.5 * t.Minor_Step);
  }
  // A step of 2.5 only where 1, 2 and 5 give fewer than 5 or more than 10 labels.
  const kit::pg::Ticks_Type q = kit::pg::Axis_Ticks(0.5, 24.5);
  // Over 0.5..24.5 a step of 2 gives twelve labels and 5 gives four, both outside 5 to 10; 2.5
  // gives nine, from 2.5 to 22.5.
  EXPECT_DOUBLE_EQ(q.Step, 2.5);
  EXPECT_EQ(kit::pg::Tick_Label(q.Values.front(), q.Decimals), "2.5");
  EXPECT_TRUE(kit::pg::Axis_Ticks(0, std::nan("")).Values.empty());
  EXPECT_GE(kit::pg::Axis_Ticks(7, 7).Values.size(), 5u) << "a single value gets a range round it";
}

TEST(Presentation_Ticks, LabelsTakeTheDecimalsOfTheStepAndNoNegativeZero) {
  const kit::pg::Ticks_Type t = kit::pg::Nice_Ticks(-0.3, 0.3, 6);
  EXPECT_DOUBLE_EQ(t.Step, 0.1);
  EXPECT_EQ(t.Decimals, 1);
  std::vector<std::string> labels;
  for (double v : t.Values) labels.push_back(kit::pg::Tick_Label(v, t.Decimals));
  // The middle tick may come out as a tiny number on either side of zero, and must still read 0.0
  // without a sign.
  EXPECT_EQ(labels, (std::vector<std::string>{"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}));
  EXPECT_EQ(kit::pg::Tick_Label(-0.0, 0), "0");
  // In the default format very large and very small values switch to an exponent, while 1500 below
  // shows the two formats that force one form or the other.
  EXPECT_EQ(kit::pg::Tick_Label(2.5e7, 0), "2.5e+07");
  EXPECT_EQ(kit::pg::Tick_Label(2e-6, 6), "2.00e-06");
  EXPECT_EQ(kit::pg::Tick_Label(1500, 0, kit::pg::Number_Format::Fixed), "1500");
  EXPECT_EQ(kit::pg::Tick_Label(1500, 0, kit::pg::Number_Format::Exponential), "1.5e+03");
}

// The analytic grids of tools/pg/contour_oracle.py.
Grid_Type Analytic(const std::string& name) {
  Grid_Type g;
  std::function<double(double, double)> f;
  if (name == "gauss") {
    // The fields are the counts along x and y, the limits of x and y, the values, and the number
    // that stands for missing data.
    g = {61, 41, -3, 3, -2, 2, {}, -1e30};
    f = [](double x, double y) { return std::exp(-(x * x + y * y) / 1.5); };
  } else if (name == "saddle") {
    g = {40, 40, -1, 1, -1, 1, {}, -1e30};
    f = [](double x, double y) { return x * y; };
  } else if (name == "plane") {
    g = {21, 11, 0, 4, 0, 2, {}, -1e30};
    f = [](double x, double y) { return 0.5 * x + y; };
  } else {
    // Any other name lands here, "plateau" included: a hill cut off flat at 0.5, so that a level
    // of 0.5 meets whole cells lying exactly on it.
    g = {31, 31, 0, 1, 0, 1, {}, -1e30};
    f = [](double x, double y) { return std::min(std::sin(M_PI * x) * std::sin(M_PI * y), 0.5); };
  }
  // The values go in along x first, so node (i, j) is at j * Nx + i.
  for (int32_t j = 0; j < g.Ny; ++j) {
    for (int32_t i = 0; i < g.Nx; ++i) {
      g.Z.push_back(f(g.X1 + i * (g.X2 - g.X1) / (g.Nx - 1), g.Y1 + j * (g.Y2 - g.Y1) / (g.Ny - 1)));
    }
  }
  return g;
}

double Total_Length(const std::vector<Path_Type>& paths) {
  double s = 0;
  for (const auto& p : paths) s += kit::pg::Path_Length(p);
  return s;
}
double Total_Area(const std::vector<Path_Type>& paths) {
  double s = 0;
  for (const auto& p : paths) s += kit::pg::Polygon_Area(p);
  return s;
}

TEST(Presentation_Contours, LineLengthsAndAreasAgreeWithContourpy) {
  std::ifstream in(std::string(KIT_PG_FIXTURES) + "/contours.txt");
  ASSERT_TRUE(in);
  std::string line;
  int32_t checked = 0;
  const double inf = std::numeric_limits<double>::infinity();
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    double level, length, area;
    s >> name >> level >> length >> area;
    SCOPED_TRACE(line);
    const Grid_Type g = Analytic(name);
    // One percent is allowed, since straight pieces across a cell only approximate the curve. The
    // area is that of everything above the level; it has a small absolute allowance too, for
    // levels with no area above them.
    EXPECT_NEAR(Total_Length(kit::pg::Contour_Lines(g, level)), length, 0.01 * length);
    EXPECT_NEAR(Total_Area(kit::pg::Filled_Band(g, level, inf)), area, 0.01 * area + 1e-9);
    ++checked;
  }
  // Guards against a shortened fixture, with which the loop would check too little and still pass.
  EXPECT_EQ(checked, 13);
}

// All bands from one pass over the cells are the bands taken one at a time between the same
// two levels, polygon for polygon, saddles included.
TEST(Presentation_Contours, OnePassBandsAreTheBandsTakenOneByOne) {
  const double inf = std::numeric_limits<double>::infinity();
  // The outer levels lie beyond the values of some grids, so bands with nothing in them are
  // compared as well.
  const std::vector<double> levels = {-0.4, 0.05, 0.2, 0.5, 0.9, 1.7};
  for (const std::string name : {"gauss", "saddle", "plane", "plateau"}) {
    SCOPED_TRACE(name);
    const Grid_Type g = Analytic(name);
    const auto bands = kit::pg::Filled_Bands(g, levels);
    // One band more than there are levels: the first is open downwards and the last upwards.
    ASSERT_EQ(bands.size(), levels.size() + 1);
    double sum = 0;
    for (size_t k = 0; k <= levels.size(); ++k) {
      // Band k lies between levels k - 1 and k, with infinity standing in for the missing level at
      // either end.
      const auto one = kit::pg::Filled_Band(g, k == 0 ? -inf : levels[k - 1], k == levels.size() ? inf : levels[k]);
      EXPECT_EQ(bands[k].size(), one.size()) << "band " << k;
      EXPECT_NEAR(Total_Area(bands[k]), Total_Area(one), 1e-12) << "band " << k;
      sum += Total_Area(bands[k]);
    }
    // Bands that neither overlap nor leave gaps add up to the rectangle of the grid, 6 by 4 = 24
    // for gauss.
    EXPECT_NEAR(sum, (g.X2 - g.X1) * (g.Y2 - g.Y1), 1e-9);
  }
  // Levels that do not increase give no polygons.
  for (const auto& b : kit::pg::Filled_Bands(Analytic("gauss"), {0.5, 0.2})) EXPECT_TRUE(b.empty());
}

TEST(Presentation_Contours, BandsOfAPlotAddUpToTheFrameAndLinesOfABumpClose) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const std::string name : {"gauss", "saddle", "plane", "plateau"}) {
    SCOPED_TRACE(name);
    const Grid_Type g = Analytic(name);
    // The infinite ends make the bands cover every value, which the sum below depends on.
    const std::vector<double> cuts = {-inf, -0.4, 0.05, 0.2, 0.5, 0.9, 1.7, inf};
    double sum = 0;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) sum += Total_Area(kit::pg::Filled_Band(g, cuts[k], cuts[k + 1]));
    EXPECT_NEAR(sum, (g.X2 - g.X1) * (g.Y2 - g.Y1), 1e-9);
  }
  // The level is a circle of radius about 1.02, well inside the grid, so it must come back as one
  // path whose ends meet.
  const auto rings = kit::pg::Contour_Lines(Analytic("gauss"), 0.5);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_NEAR(rings[0].front().X, rings[0].back().X, 1e-12);
  EXPECT_NEAR(rings[0].front().Y, rings[0].back().Y, 1e-12);
}

TEST(Presentation_Contours, SaddleCellsJoinTheCornersOnTheSideOfTheMean) {
  // One cell: corners bottom left and top right high, the other two low; mean 0.5.
  const Grid_Type g{2, 2, 0, 1, 0, 1, {1, 0, 0, 1}, -1e30};
  const double inf = std::numeric_limits<double>::infinity();
  // Names the corner a piece of line cuts off, from the middle between its ends: L or R, then B or
  // T. At level 0.4 one piece runs from (0.6, 0) to (1, 0.4), with its middle at (0.8, 0.2), so
  // RB.
  auto nearest_corner = [](const Path_Type& p) {
    const double cx = 0.5 * (p.front().X + p.back().X), cy = 0.5 * (p.front().Y + p.back().Y);
    return std::string(cx < 0.5 ? "L" : "R") + (cy < 0.5 ? "B" : "T");
  };
  // Level 0.4 is below the mean: the high corners are joined, the low ones cut off.
  auto low = kit::pg::Contour_Lines(g, 0.4);
  ASSERT_EQ(low.size(), 2u);
  // A set, as the order in which the two pieces come back does not matter.
  std::set<std::string> cut = {nearest_corner(low[0]), nearest_corner(low[1])};
  EXPECT_EQ(cut, (std::set<std::string>{"RB", "LT"}));
  auto high = kit::pg::Contour_Lines(g, 0.6);
  ASSERT_EQ(high.size(), 2u);
  cut = {nearest_corner(high[0]), nearest_corner(high[1])};
  EXPECT_EQ(cut, (std::set<std::string>{"LB", "RT"}));
  // The bands follow the lines: above 0.4 the cell less the two low corners cut off
  // (triangles of legs 0.4), above 0.6 the two high corners alone.
  EXPECT_NEAR(Total_Area(kit::pg::Filled_Band(g, 0.4, inf)), 1 - 2 * 0.08, 1e-12);
  EXPECT_NEAR(Total_Area(kit::pg::Filled_Band(g, 0.6, inf)), 2 * 0.08, 1e-12);
  // What is left between the levels is the cell less four corner triangles of 0.08 each, so 0.68.
  // It ties the two bands above together: 0.84 - 0.16.
  EXPECT_NEAR(Total_Area(kit::pg::Filled_Band(g, 0.4, 0.6)), 1 - 4 * 0.08, 1e-12);
}

TEST(Presentation_Contours, CellsWithMissingCornersAreLeftOutAndBadGridsGiveNothing) {
  Grid_Type g = Analytic("plane");
  // Node (7, 5) is inside the grid, so it belongs to four cells; node 0 is a corner and belongs to
  // one.
  g.Z[5 * g.Nx + 7] = g.No_Data;                            // four cells around it
  g.Z[0] = std::numeric_limits<double>::quiet_NaN();         // one corner cell
  const double inf = std::numeric_limits<double>::infinity();
  const double cell = 0.2 * 0.2;
  // The full 4 by 2 rectangle less five cells of 0.04 gives 7.8.
  EXPECT_NEAR(Total_Area(kit::pg::Filled_Band(g, -inf, inf)), 8.0 - 5 * cell, 1e-9);
  for (const auto& p : kit::pg::Contour_Lines(g, 1.5)) {
    for (const auto& q : p) EXPECT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y));
  }
  // Two values where a 3 by 3 grid needs nine, so reading it like a full grid would run past the
  // end.
  Grid_Type bad{3, 3, 0, 1, 0, 1, {1, 2}, -1e30};
  EXPECT_TRUE(kit::pg::Contour_Lines(bad, 1.5).empty());
  EXPECT_TRUE(kit::pg::Filled_Band(bad, 0, 3).empty());
  // A band whose lower level is above its upper one holds nothing.
  EXPECT_TRUE(kit::pg::Filled_Band(Analytic("plane"), 2, 1).empty());
}

// ---- Pictures ----

class Presentation_Picture : public gfx_test::Gfx_Test {
 protected:
  /// Compares the window with the golden picture `name` (written instead when
  /// KIT_PG_WRITE_GOLDEN is set).
  void Expect_Golden(const std::string& name) {
    const std::string golden = std::string(KIT_PG_FIXTURES) + "/" + name;
    // After writing, the comparison goes on with the new file, which also proves that it can be
    // read back.
    if (std::getenv("KIT_PG_WRITE_GOLDEN")) {
      ASSERT_TRUE(kit::Save_Window_Png(kit::Main_Window, golden));
    }
    const kit::Image_Type expected = gfx_test::Read_Png(golden);
    // A missing or unreadable golden file is reported by name. A failed ASSERT leaves this helper
    // but not the test that called it, which is why the calls stand at the end of their tests.
    ASSERT_FALSE(expected.Pixels.empty()) << golden;
    ASSERT_TRUE(kit::Save_Window_Png(kit::Main_Window, File(name)));
    // The picture goes through a PNG file of its own, so both sides of the comparison have been
    // saved and read in the same way.
    EXPECT_LT(gfx_test::Mean_Difference(gfx_test::Read_Png(File(name)), expected), 1.0);
  }
};

// The y range reaches below zero and above the peak of 1000, leaving room round the curve and its
// error bars.
kit::pg::Frame_Type Profile_Frame() {
  kit::pg::Frame_Type f;
  f.Xmin = 10;
  f.Xmax = 60;
  f.Ymin = -200;
  f.Ymax = 1200;
  f.Title = "Profile";
  f.X_Legend = "2theta";
  f.Y_Legend = "Counts";
  f.Title_Style.Height = 0.04;
  return f;
}

TEST_F(Presentation_Picture, ProfileWithErrorBarsAndKey) {
  gfx_test::Start(640, 480);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  const kit::pg::Frame_Type f = Profile_Frame();
  kit::pg::Draw_Frame(f);
  kit::pg::Data_Set_Type obs, calc;
  // The curve has 101 points from x = 10 to 60. Every fourth one also becomes an observed point,
  // shifted by up to 30 with an error of 2 sqrt(y), 26 in all. The sine in place of random noise
  // keeps the golden picture the same on each run.
  for (int i = 0; i <= 100; ++i) {
    const double x = 10 + 0.5 * i;
    const double y = 100 + 900 * std::exp(-(x - 30) * (x - 30) / 4) + 400 * std::exp(-(x - 45) * (x - 45) / 2);
    calc.X.push_back(x);
    calc.Y.push_back(y);
    if (i % 4 == 0) {
      obs.X.push_back(x);
      obs.Y.push_back(y + 30 * std::sin(i));
      obs.Error.push_back(std::sqrt(y) * 2);
    }
  }
  obs.Lines = false;
  obs.Markers = true;
  obs.Marker = kit::Marker_Kind::Circle;
  obs.Colour = kit::Rgb(220, 0, 0);
  obs.Name = "Yobs";
  calc.Colour = kit::Rgb(0, 0, 200);
  calc.Width = 2;
  calc.Name = "Ycalc";
  // The curve is last in the list, so it is drawn over the observed points.
  kit::pg::Draw_Data_Sets({obs, calc});
  kit::pg::Draw_Key(f, {obs, calc});
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  // The curve's peak (x 30, y 1000) is blue, the frame's bottom left corner black.
  const kit::Point_Type peak = kit::User_To_Pixels(30, 1000);
  EXPECT_GT(gfx_test::Painted(image, int(peak.X) - 3, int(peak.Y) - 3, int(peak.X) + 4, int(peak.Y) + 4), 0);
  // The corner of the window lies outside the plot and must keep the white it was cleared to.
  EXPECT_EQ(gfx_test::Pixel(image, 0, 0), 0xFFFFFFu);
  Expect_Golden("profile.png");
}

TEST_F(Presentation_Picture, FilledContourWithKey) {
  gfx_test::Start(640, 480);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  const Grid_Type g = Analytic("gauss");
  kit::pg::Frame_Type f;
  // The frame ends at 0.78 of the width and leaves the right side free for the key.
  f.X1 = 0.12;
  f.X2 = 0.78;
  f.Xmin = g.X1;
  f.Xmax = g.X2;
  f.Ymin = g.Y1;
  f.Ymax = g.Y2;
  f.Title = "Bump";
  kit::pg::Contour_Style_Type s;
  s.Levels = {0.1, 0.3, 0.5, 0.7, 0.9};
  // Five levels make six bands, so six colours.
  for (int k = 0; k <= 5; ++k) s.Colours.push_back(kit::Rgb(40 * k + 40, 40 * k + 40, 255 - 40 * k));
  s.Filled = true;
  kit::pg::Draw_Frame(f);
  kit::pg::Draw_Contours(g, s);
  // The frame is drawn again because the filled bands have covered the parts of it that lie
  // inside.
  kit::pg::Draw_Frame(f);
  kit::pg::Draw_Contour_Key(f, s);
  // The centre of the bump takes the top band's colour.
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  const kit::Point_Type c = kit::User_To_Pixels(0, 0);
  // The value at the centre is 1, above the last level of 0.9, so it takes colour 5: 240, 240, 55.
  EXPECT_EQ(gfx_test::Pixel(image, int(c.X), int(c.Y)), static_cast<uint32_t>(0xF0F037u));
  Expect_Golden("contour.png");
}

TEST_F(Presentation_Picture, NamedKeyBoxesAndPolarMarkersWithRingNumbers) {
  gfx_test::Start(640, 480);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::pg::Frame_Type f;
  f.X2 = 0.7;
  kit::pg::Contour_Style_Type s;
  s.Levels = {0.25, 0.5, 0.75};
  s.Colours = {kit::Rgb(0, 0, 255), kit::Rgb(0, 255, 0), kit::Rgb(255, 255, 0), kit::Rgb(255, 0, 0)};
  s.Filled = true;
  // Four names for the four bands between and beyond three levels.
  s.Key_Labels = {"1 Min", "2", "3", "4 Max"};
  // Area and units are set by hand; Draw_Frame would add texts of its own to the list that is
  // compared below.
  kit::Set_Area(f.X1, f.Y1, f.X2, f.Y2);
  kit::Set_Units(f.Xmin, f.Ymin, f.Xmax, f.Ymax);
  kit::pg::Draw_Contour_Key(f, s);
  std::vector<std::string> texts;
  for (const auto& i : kit::gfx::Window_Picture(kit::Main_Window)->List)
    if (i.Kind == kit::gfx::Item_Kind::Text) texts.push_back(i.Text);
  // The labels stand in place of the level values, one per box.
  EXPECT_EQ(texts, s.Key_Labels);
  // Polar markers at (angle, radius) and the numbers of the rings along the 0 degree spoke.
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Set_Area(0.1, 0.1, 0.8, 0.8);
  // No data, so only the polar grid out to radius 2 is drawn, which sets the units for what
  // follows.
  kit::pg::Draw_Polar({}, {}, 2.0, 0);
  kit::pg::Draw_Polar_Numbers(2.0);
  // Counted after the grid and the numbers, so that the difference below comes from the markers
  // alone.
  const std::size_t before = kit::gfx::Window_Picture(kit::Main_Window)->List.size();
  kit::pg::Draw_Polar_Markers({0.0, 90.0, NAN}, {1.0, 2.0, 1.0}, kit::Marker_Kind::Filled_Square, 0.02,
                              kit::Rgb(255, 0, 0));
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  // Angle 0 with radius 1 is the point (1, 0), and angle 90 with radius 2 is (0, 2): angles turn
  // from the x axis towards the y axis.
  for (const auto& [x, y] : {std::pair{1.0, 0.0}, std::pair{0.0, 2.0}}) {
    const kit::Point_Type p = kit::User_To_Pixels(x, y);
    EXPECT_EQ(gfx_test::Pixel(image, int(p.X), int(p.Y)), 0xFF0000u) << x << " " << y;
  }
  EXPECT_EQ(kit::gfx::Window_Picture(kit::Main_Window)->List.size(), before + 2);  // the point without an angle is left out
  texts.clear();
  for (const auto& i : kit::gfx::Window_Picture(kit::Main_Window)->List)
    if (i.Kind == kit::gfx::Item_Kind::Text) texts.push_back(i.Text);
  // The numbers run out to the outer ring, and the rings are half a unit apart or closer.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "2.0"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "0.5"), texts.end());
}

}  // namespace

namespace {

// The key's heading is written above the key and nowhere else.
TEST_F(Presentation_Picture, KeyTitleIsWrittenAboveTheKey) {
  gfx_test::Start(640, 480);
  const Grid_Type g = Analytic("gauss");
  kit::pg::Frame_Type f;
  f.X1 = 0.12;
  f.X2 = 0.78;
  f.Y1 = 0.1;
  f.Y2 = 0.8;
  f.Xmin = g.X1;
  f.Xmax = g.X2;
  f.Ymin = g.Y1;
  f.Ymax = g.Y2;
  kit::pg::Contour_Style_Type s;
  s.Levels = {0.1, 0.5, 0.9};
  s.Filled = true;
  // Draws the key afresh on a cleared window, with the same area and units each time, so that two
  // images can differ only through the title.
  const auto key = [&](const std::string& title) {
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    kit::Set_Area(f.X1, f.Y1, f.X2, f.Y2);
    kit::Set_Units(f.Xmin, f.Ymin, f.Xmax, f.Ymax);
    s.Key_Title = title;
    kit::pg::Draw_Contour_Key(f, s);
    return kit::Window_Image(kit::Main_Window);
  };
  const kit::Image_Type plain = key(""), titled = key("Pyrite Fo map");
  // Pixel rows count downwards, so rows smaller than that of the frame's upper edge lie above the
  // key. The conversion uses the area and units set by the last call of key.
  const int top = static_cast<int>(kit::User_To_Pixels(f.Xmax, f.Ymax).Y);
  int above = 0, elsewhere = 0;
  for (int y = 0; y < plain.Height; ++y)
    for (int x = 0; x < plain.Width; ++x)
      if (gfx_test::Pixel(plain, x, y) != gfx_test::Pixel(titled, x, y)) ++(y < top ? above : elsewhere);
  // Both halves are needed: enough changed pixels above show that the title was written, and none
  // elsewhere shows that it did not move the key.
  EXPECT_GT(above, 20);
  EXPECT_EQ(elsewhere, 0);
}

}  // namespace
