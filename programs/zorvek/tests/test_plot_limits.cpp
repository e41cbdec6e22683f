// Tests of the plot limits: the full-range rule with and without the excluded regions at
// the sides, the rows of reflection marks, the focus and the points of a region.
#include <gtest/gtest.h>

#include <memory>

#include "programs/zorvek/engine/plot_limits.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace {

/// A profile in slot k: `n` points evenly from x1 to x2, intensities from y1 to y2.
void Put_Profile(zv::Zorvek_Type& z, int32_t k, float x1, float x2, float y1, float y2, int32_t n = 11) {
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, k);
  p.npts = n;
  p.x.resize(n);
  p.y.resize(n);
  for (int32_t i = 0; i < n; ++i) {
    // The float factor comes first, so the division is not an integer one, and n must be at least
    // 2. With x from 0 to 100 and n = 101 the points are 0, 1, ..., 100.
    p.x[i] = x1 + (x2 - x1) * i / (n - 1);
    p.y[i] = y1 + (y2 - y1) * i / (n - 1);
  }
  p.xmin = x1;
  p.xmax = x2;
  p.ymin = std::min(y1, y2);
  p.ymax = std::max(y1, y2);
  // The count only rises here, so refilling a low slot does not drop the profiles above it.
  z.Store.N_Profiles = std::max(z.Store.N_Profiles, k);
}

// Replaces the regions of slot k, in the order given. Entries left from a longer earlier list stay
// in the arrays but lie past n_excluded. The list must fit excl_min and excl_max, as nothing is
// checked here.
void Exclude(zv::Zorvek_Type& z, int32_t k, std::vector<std::pair<float, float>> regions) {
  zv::Profile_Info_Type& info = zv::Slot_Info(z.Store, k);
  info.n_excluded = static_cast<int32_t>(regions.size());
  for (std::size_t j = 0; j < regions.size(); ++j) {
    info.excl_min[j] = regions[j].first;
    info.excl_max[j] = regions[j].second;
  }
}

class Plot_Limits : public ::testing::Test {
 protected:
  // Must stay declared before z: members are initialised in declaration order, and z binds to the
  // object held here.
  std::unique_ptr<zv::Zorvek_Type> owner_ = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner_;
};

// The data span 0 to 1000 in y. The plot gets 5 % on each side (50), the base of the marks lies 14
// % below the data minimum (-140) and the lower limit with a profile file 20 % below it (-200).
TEST_F(Plot_Limits, PlainRangeSpansEveryProfile) {
  Put_Profile(z, 1, 10, 80, 0, 500);
  Put_Profile(z, 2, 20, 100, 0, 1000);
  zv::Full_Range_Rule(z);
  EXPECT_EQ(z.Limits.XminAll, 10.0f);
  EXPECT_EQ(z.Limits.XmaxAll, 100.0f);
  EXPECT_EQ(z.Limits.XminPlot, 10.0f);
  EXPECT_EQ(z.Limits.XmaxPlot, 100.0f);
  EXPECT_FLOAT_EQ(z.Limits.YminPlot, -50.0f);
  EXPECT_FLOAT_EQ(z.Limits.YmaxPlot, 1050.0f);
  EXPECT_FLOAT_EQ(z.Limits.YbaseRefl, -140.0f);
  EXPECT_FLOAT_EQ(z.Limits.YminPRF, -200.0f);
  EXPECT_FLOAT_EQ(z.Limits.HeightRefl, 140.0f);
  EXPECT_EQ(z.Limits.ContourPattFirst, 1);
  EXPECT_EQ(z.Limits.ContourPattLast, 2);
}

// The regions are walked once. In the third case {15, 20} does not hold the low end 10 and is
// passed over; {5, 15} then moves it to 15, and the first region is not tried again, so the result
// is 15 and not 20.
TEST_F(Plot_Limits, SidesIgnoredNarrowTheRangeInStoredOrder) {
  struct Case {
    const char* what;
    float x1, x2;
    std::vector<std::pair<float, float>> regions;
    float lo, hi;
  } cases[] = {
      {"both sides", 10, 80, {{0, 12}, {75, 90}}, 12, 75},
      {"a lower limit of 0 or below trims the low side", -20, 80, {{-5, 30}}, 30, 80},
      {"each region once, in stored order", 10, 80, {{15, 20}, {5, 15}}, 15, 80},
      {"everything excluded falls back to the data", 10, 80, {{0, 90}}, 10, 80},
  };
  z.Plot.Prefs.Excl_IgnoreSides = true;
  for (const Case& c : cases) {
    z.Store.N_Profiles = 0;
    Put_Profile(z, 1, c.x1, c.x2, 0, 10);
    Exclude(z, 1, c.regions);
    zv::Calc_Profiles_Range(z);
    EXPECT_EQ(z.Limits.XminAll, c.lo) << c.what;
    EXPECT_EQ(z.Limits.XmaxAll, c.hi) << c.what;
    EXPECT_EQ(z.Limits.XminPlot, c.lo) << c.what;
  }
  // Without the preference the regions do not count.
  z.Plot.Prefs.Excl_IgnoreSides = false;
  // Slot 1 still holds the data of the last case, 10 to 80, so these regions would give 12 and 75
  // if they counted.
  Exclude(z, 1, {{0, 12}, {75, 90}});
  zv::Calc_Profiles_Range(z);
  EXPECT_EQ(z.Limits.XminAll, 10.0f);
  float lo = 0, hi = 0;
  bool empty = true;
  // Called directly, the narrowing works although the preference is off: the preference is looked
  // at by the caller.
  zv::Calc_Profiles_Range_Excl(z, lo, hi, empty);
  EXPECT_EQ(lo, 12.0f);
  EXPECT_EQ(hi, 75.0f);
  EXPECT_FALSE(empty);
  // With no profile the limits come back inverted, low end huge and high end minus huge, so the
  // flag must be read before they are used as a range.
  z.Store.N_Profiles = 0;
  zv::Calc_Profiles_Range_Excl(z, lo, hi, empty);
  EXPECT_EQ(lo, zv::Huge_Limit);
  EXPECT_EQ(hi, -zv::Huge_Limit);
  EXPECT_TRUE(empty);
}

// The expected values follow a step of height / (8 n + 20): 36 parts for two phases, 148 for
// sixteen. Row k runs from 10 + 8 k to 17 + 8 k steps below the top, which leaves 11 steps under
// the last row.
TEST_F(Plot_Limits, RowsOfMarksAreSevenStepsLongOneApart) {
  z.Limits.NphasePRF = 2;
  zv::Layout_Reflection_Rows(z.Limits, 140.0f);
  const float s = 140.0f / 36.0f;
  EXPECT_FLOAT_EQ(z.Limits.StepRefl, s);
  EXPECT_FLOAT_EQ(z.Limits.ReflMarkTop[0], 140.0f - 10 * s);
  EXPECT_FLOAT_EQ(z.Limits.ReflMarkBottom[0], 140.0f - 17 * s);
  EXPECT_FLOAT_EQ(z.Limits.ReflMarkTop[1], 140.0f - 18 * s);
  EXPECT_FLOAT_EQ(z.Limits.ReflMarkBottom[1], 140.0f - 25 * s);
  // No phase leaves the tables; more than the tables hold are laid out as their 16.
  z.Limits.NphasePRF = 0;
  // A different height is passed on purpose: had the rows been laid out again, the step would no
  // longer be s.
  zv::Layout_Reflection_Rows(z.Limits, 1.0f);
  EXPECT_FLOAT_EQ(z.Limits.StepRefl, s);
  z.Limits.NphasePRF = 40;
  zv::Layout_Reflection_Rows(z.Limits, 148.0f);
  EXPECT_FLOAT_EQ(z.Limits.StepRefl, 1.0f);
  EXPECT_FLOAT_EQ(z.Limits.ReflMarkBottom[15], 148.0f - 137.0f);
}

TEST_F(Plot_Limits, FocusFitsTheVisiblePoints) {
  Put_Profile(z, 1, 0, 100, 0, 1000, 101);  // y = 10 x
  zv::Full_Range_Rule(z);
  z.Limits.XminPlot = 20;
  z.Limits.XmaxPlot = 40;
  // Only the y limits are fitted; the x window set above is input and stays. The margin is 5 % of
  // the visible span, 0.05 * 180 = 9.
  zv::Focus_All_Profiles(z);
  // Points strictly inside: 21..39, intensities 210..390, margins of 9.
  EXPECT_FLOAT_EQ(z.Limits.YminPlot, 201.0f);
  EXPECT_FLOAT_EQ(z.Limits.YmaxPlot, 399.0f);
  EXPECT_EQ(z.Limits.XminPlot, 20.0f);
  // A window holding no point changes nothing.
  z.Limits.XminPlot = 20.2f;
  z.Limits.XmaxPlot = 20.8f;
  zv::Focus_All_Profiles(z);
  EXPECT_FLOAT_EQ(z.Limits.YminPlot, 201.0f);
  EXPECT_FLOAT_EQ(z.Limits.YmaxPlot, 399.0f);
}

TEST_F(Plot_Limits, FocusWithAProfileFileLeavesRoomForMarksOrDifference) {
  Put_Profile(z, 1, 0, 100, 0, 1000, 101);
  zv::Full_Range_Rule(z);
  z.Store.PRF_In_Main = true;
  z.Limits.NphasePRF = 1;
  z.Limits.XminPlot = 20;
  z.Limits.XmaxPlot = 40;
  // The limits the focus gives without a profile file: a = 201 and r = 198. Each later call starts
  // again from the points, so the room made for one display does not add to that of the next.
  const float a = 201.0f, r = 399.0f - a;
  z.Plot.ShowYdiff = true;
  zv::Focus_All_Profiles(z);
  EXPECT_FLOAT_EQ(z.Limits.YbaseRefl, a - 0.14f * r);
  EXPECT_FLOAT_EQ(z.Limits.YminPlot, a - 0.2f * r);
  z.Plot.ShowYdiff = false;
  z.Plot.ShowRefl = true;
  zv::Focus_All_Profiles(z);
  const float h = 0.14f * r;
  // The lower limit is the bottom of the single row of marks, 17 of 28 steps below the top. With h
  // = 27.72 that is 201 - 16.83 = 184.17.
  EXPECT_FLOAT_EQ(z.Limits.YminPlot, z.Limits.YbaseRefl + h - 17.0f * h / 28.0f);
  z.Plot.ShowRefl = false;
  zv::Focus_All_Profiles(z);
  EXPECT_FLOAT_EQ(z.Limits.YminPlot, a);
}

// Region limits are inclusive: 2.5 to 5.0 takes the points 3, 4 and 5. A region that only touches
// an edge of the view counts as outside it, and at least two points are needed, so 3.5 to 4.5 with
// the lone point 4 gives nothing.
TEST_F(Plot_Limits, PointsOfAnExcludedRegion) {
  Put_Profile(z, 1, 0, 10, 0, 100);  // x = 0, 1, ..., 10
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, 1);
  struct Case {
    const char* what;
    float lo, hi, view_lo, view_hi;
    bool nothing;
    std::size_t count;
  } cases[] = {
      {"inside", 2.5f, 5.0f, 0, 10, false, 3},
      {"inverted", 5.0f, 2.0f, 0, 10, true, 0},
      {"right of the view", 6.0f, 8.0f, 0, 6, true, 0},
      {"left of the view", 1.0f, 3.0f, 3, 10, true, 0},
      {"past the data", 11.0f, 12.0f, 0, 20, true, 0},
      {"a single point", 3.5f, 4.5f, 0, 10, true, 0},
      {"no point at all", 3.2f, 3.8f, 0, 10, true, 0},
  };
  for (const Case& c : cases) {
    Exclude(z, 1, {{c.lo, c.hi}});
    // Preset to the opposite of the expected answer, so a call that leaves the flag alone fails.
    bool nothing = !c.nothing;
    z.Limits.ExclPtsX = {-1};
    zv::Extract_Excluded_Points(p, zv::Slot_Info(z.Store, 1), 1, c.view_lo, c.view_hi, nothing, z.Limits);
    EXPECT_EQ(nothing, c.nothing) << c.what;
    if (!c.nothing) {
      // Fatal on purpose: front() and back() below are undefined on an empty vector.
      ASSERT_EQ(z.Limits.ExclPtsX.size(), c.count) << c.what;
      EXPECT_EQ(z.Limits.ExclPtsX.front(), 3.0f);
      EXPECT_EQ(z.Limits.ExclPtsY.back(), 50.0f);
    } else {
      EXPECT_EQ(z.Limits.ExclPtsX, std::vector<float>{-1}) << c.what << ": the arrays are not touched";
    }
  }
  bool nothing = false;
  // A region number out of range is an internal fault and throws, unlike an empty region, which
  // only sets the flag.
  EXPECT_THROW(zv::Extract_Excluded_Points(p, zv::Slot_Info(z.Store, 1), 101, 0, 10, nothing, z.Limits),
               zv::Zorvek_Fault);
}

}  // namespace
