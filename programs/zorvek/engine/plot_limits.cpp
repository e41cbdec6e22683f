// plot_limits.cpp
// The full-range rule, the rows of reflection marks, the focus and the points of an
// excluded region.
#include "programs/zorvek/engine/plot_limits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "kit/presentation.hpp"

#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

/// First and last abscissa of every profile: the plain range.
void Plain_Range(Profile_Store_Type& s, float& lo, float& hi) {
  // The limits start crossed, so the first usable profile replaces both; with no usable profile
  // they stay crossed, lo above hi.
  lo = Huge_Limit;
  hi = -Huge_Limit;
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(s, k);
    if (p.npts < 1 || p.x.size() < static_cast<std::size_t>(p.npts)) continue;
    lo = std::min(lo, p.x.front());
    // The last abscissa is taken at npts - 1 and not from the end of the vector, which may be
    // longer than npts. Taking the end points as extremes relies on ascending abscissae.
    hi = std::max(hi, p.x[static_cast<std::size_t>(p.npts) - 1]);
  }
}

/// The narrowing rule: each profile's range with the excluded regions at its sides cut.
void Narrowed_Range(Profile_Store_Type& s, float& lo_all, float& hi_all) {
  // A wholly excluded profile comes out reversed: 10..100 with a region 0..120 gives lo 120 and hi
  // 0. Alone that leaves hi_all below lo_all, which callers read as empty; beside a profile 20..80
  // it drops out of the union.
  lo_all = Huge_Limit;
  hi_all = -Huge_Limit;
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(s, k);
    const Profile_Info_Type& info = Slot_Info(s, k);
    const int32_t n = std::clamp(info.n_excluded, 0, Max_Excluded);
    float lo = p.xmin, hi = p.xmax;
    // Each region is looked at once, in stored order, for each side.
    for (int32_t j = 0; j < n; ++j)
      if (info.excl_min[j] <= 0.0f || info.excl_min[j] <= lo) lo = std::max(info.excl_max[j], lo);
    // Storage order matters because a region only counts if it reaches the edge as moved so far.
    // With a range starting at 10, regions 0..12 then 12..15 move lo to 12 and then 15; stored the
    // other way round, lo stops at 12.
    for (int32_t j = 0; j < n; ++j)
      if (hi <= info.excl_max[j]) hi = std::min(info.excl_min[j], hi);
    lo_all = std::min(lo_all, lo);
    hi_all = std::max(hi_all, hi);
  }
}

}  // namespace

// Sets the full x range and also resets the plotted x range to it, so a zoom in x is lost.
void Calc_Profiles_Range(Zorvek_Type& z) {
  Plot_Limits_Type& l = z.Limits;
  Plain_Range(z.Store, l.XminAll, l.XmaxAll);
  if (z.Plot.Prefs.Excl_IgnoreSides) {
    // Kept in locals so that the plain range in the limits survives when the narrowed one turns
    // out empty.
    float lo = 0.0f, hi = 0.0f;
    Narrowed_Range(z.Store, lo, hi);
    // Everything excluded: the plain range stays.
    if (hi > lo) {
      l.XminAll = lo;
      l.XmaxAll = hi;
    }
  }
  l.XminPlot = l.XminAll;
  l.XmaxPlot = l.XmaxAll;
}

// Narrows whatever the preference says and leaves the plot limits alone. lo and hi are written
// even when empty is true, and are then no usable range.
void Calc_Profiles_Range_Excl(Zorvek_Type& z, float& lo, float& hi, bool& empty) {
  Narrowed_Range(z.Store, lo, hi);
  empty = hi <= lo;
}

// Resets the plot to everything. The y extremes come from each pattern's stored ymin and ymax, so
// points in excluded regions count too.
void Full_Range_Rule(Zorvek_Type& z) {
  Calc_Profiles_Range(z);
  Plot_Limits_Type& l = z.Limits;
  Profile_Store_Type& s = z.Store;
  l.YminAll = Huge_Limit;
  l.YmaxAll = -Huge_Limit;
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    l.YminAll = std::min(l.YminAll, Slot_Pattern(s, k).ymin);
    l.YmaxAll = std::max(l.YmaxAll, Slot_Pattern(s, k).ymax);
  }
  // For y from 0 to 1000 the plot spans -50..1050, the reflection band is 140 high with its base
  // at -140, and the profile's lower limit is -200.
  const float dy = l.YmaxAll - l.YminAll;
  l.YminPlot = l.YminAll - 0.05f * dy;
  l.YmaxPlot = l.YmaxAll + 0.05f * dy;
  l.HeightRefl = 0.14f * dy;
  l.YbaseRefl = l.YminAll - 0.14f * dy;
  l.YminPRF = l.YminAll - 0.2f * dy;
  l.ContourPattFirst = 1;
  l.ContourPattLast = s.N_Profiles;
}

// Splits the band into 8m + 20 steps, each row taking a mark of 7 steps and a gap of 1. With two
// phases and height 36 a step is 1: row 1 runs from 26 down to 19, row 2 from 18 to 11. The values
// are offsets from YbaseRefl, and with no phases the old ones stay.
void Layout_Reflection_Rows(Plot_Limits_Type& l, float height) {
  const int32_t m = std::clamp(l.NphasePRF, 0, Max_Phases);
  if (m == 0) return;
  l.StepRefl = height / static_cast<float>(8 * m + 20);
  for (int32_t k = 1; k <= m; ++k) {
    l.ReflMarkTop[static_cast<std::size_t>(k - 1)] = height - static_cast<float>(8 * k + 2) * l.StepRefl;
    l.ReflMarkBottom[static_cast<std::size_t>(k - 1)] = height - static_cast<float>(8 * k + 9) * l.StepRefl;
  }
}

bool Axis_Range_Drawable(double lo, double hi) {
  constexpr double largest = std::numeric_limits<float>::max();
  // Tested before the casts below, since converting a double beyond the float range is undefined.
  if (!std::isfinite(lo) || !std::isfinite(hi) || std::fabs(lo) > largest || std::fabs(hi) > largest) return false;
  // The plot keeps its limits and points in single precision: the width must be finite
  // there and span enough steps of it for the points to stand where they belong.
  const auto flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
  // Two finite limits can still overflow here, as -3e38 and 3e38 do, hence the isfinite test on
  // the width.
  const float width = fhi - flo;
  const float magnitude = std::max(std::fabs(flo), std::fabs(fhi));
  // Spacing of floats at the larger limit. Near 1000 it is about 0.00006, so 1000..1000.005 falls
  // short of 100 steps and is refused.
  const float resolution = std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude;
  if (!(width > 0.0f) || !std::isfinite(width) || width < 100.0f * resolution) return false;
  // The labels the axis writes: two or more, each its own.
  const kit::pg::Ticks_Type ticks = kit::pg::Axis_Ticks(flo, fhi, kit::pg::Frame_Type{}.Wanted_Ticks);
  if (ticks.Values.size() < 2) return false;
  std::string previous;
  for (const double v : ticks.Values) {
    std::string label = kit::pg::Tick_Label(v, ticks.Decimals);
    if (label.empty() || label == previous) return false;
    previous = std::move(label);
  }
  return true;
}

// Fits y to the points inside the current x range, so the plotted x limits and the overall y
// limits must be set beforehand.
void Focus_All_Profiles(Zorvek_Type& z) {
  Plot_Limits_Type& l = z.Limits;
  Profile_Store_Type& s = z.Store;
  // Starts crossed from the overall limits, so any point inside can only tighten them.
  float lowest = l.YmaxAll, highest = l.YminAll;
  const double x1 = l.XminPlot, x2 = l.XmaxPlot;
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(s, k);
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(p.npts, 0)), p.x.size(), p.y.size()});
    for (std::size_t i = 0; i < n; ++i) {
      const double x = p.x[i];
      // Points exactly on either border do not count.
      if (x <= x1 || x >= x2) continue;
      lowest = std::min(lowest, p.y[i]);
      highest = std::max(highest, p.y[i]);
    }
  }
  // With no point inside, or all at one height, the y limits stay as they were.
  if (!(lowest < highest)) return;
  const float margin = 0.05f * (highest - lowest);
  l.YmaxPlot = highest + margin;
  const float a = lowest - margin;
  if (!s.PRF_In_Main) {
    l.YminPlot = a;
    return;
  }
  // For points from 0 to 100, a is -5 and r is 110, which puts the reflection base at -20.4 and
  // YminPRF at -27.
  const float r = l.YmaxPlot - a;
  l.YbaseRefl = a - 0.14f * r;
  l.YminPRF = a - 0.2f * r;
  Layout_Reflection_Rows(l, 0.14f * r);
  const int32_t m = std::clamp(l.NphasePRF, 0, Max_Phases);
  // The lower limit goes only as deep as what is shown: the difference curve needs the full depth,
  // otherwise the last reflection row decides. In the example above with one phase, that row ends
  // 6.05 above the base, at -14.35.
  if (z.Plot.ShowYdiff)
    l.YminPlot = l.YminPRF;
  else if (z.Plot.ShowRefl && m > 0)
    l.YminPlot = l.YbaseRefl + l.ReflMarkBottom[static_cast<std::size_t>(m - 1)];
  else
    l.YminPlot = a;
}

// Returns the first and last point inside the region, counted from 1 and both included. The view
// only decides whether there is anything to show; points beyond it stay in the range.
std::optional<std::pair<int32_t, int32_t>> Excluded_Point_Range(const orvl::Diffraction_Pattern_Type& p, float lo,
                                                                float hi, float lo_view, float hi_view) {
  const int32_t n =
      static_cast<int32_t>(std::min({static_cast<std::size_t>(std::max(p.npts, 0)), p.x.size(), p.y.size()}));
  // A region that merely touches the edge of the view counts as outside it.
  if (n < 1 || lo > hi || hi_view <= lo || hi <= lo_view) return std::nullopt;
  if (p.x[static_cast<std::size_t>(n - 1)] < lo || hi < p.x[0]) return std::nullopt;
  int32_t i1 = 0, i2 = 0;
  for (int32_t i = 1; i <= n && i1 == 0; ++i)
    if (lo <= p.x[static_cast<std::size_t>(i - 1)] && p.x[static_cast<std::size_t>(i - 1)] <= hi) i1 = i;
  for (int32_t i = n; i >= 1 && i2 == 0; --i)
    if (lo <= p.x[static_cast<std::size_t>(i - 1)] && p.x[static_cast<std::size_t>(i - 1)] <= hi) i2 = i;
  // A region may fall between two neighbouring points, or hold just one; fewer than two points
  // give no range. For x = 10, 11, 12, 13 the region 10.5..12.5 gives 2 and 3.
  if (i1 == 0 || i2 - i1 + 1 < 2) return std::nullopt;
  return std::make_pair(i1, i2);
}

// When nothing comes back true, ExclPtsX and ExclPtsY still hold their earlier contents, so test
// it before using them.
void Extract_Excluded_Points(const orvl::Diffraction_Pattern_Type& p, const Profile_Info_Type& info, int32_t j,
                             float lo_view, float hi_view, bool& nothing, Plot_Limits_Type& l) {
  if (j < 1 || j > Max_Excluded)
    throw Zorvek_Fault("Fault: /vkz_graphics/Extract_Excluded_Points/01 excluded region " + std::to_string(j) +
                       " outside 1.." + std::to_string(Max_Excluded));
  nothing = true;
  const auto range = Excluded_Point_Range(p, info.excl_min[static_cast<std::size_t>(j - 1)],
                                          info.excl_max[static_cast<std::size_t>(j - 1)], lo_view, hi_view);
  if (!range) return;
  nothing = false;
  // Turns the inclusive pair counted from 1 into a half-open range from 0: 2 and 3 become 1 and 3,
  // copying indices 1 and 2.
  const std::size_t a = static_cast<std::size_t>(range->first - 1), b = static_cast<std::size_t>(range->second);
  l.ExclPtsX.assign(p.x.begin() + static_cast<std::ptrdiff_t>(a), p.x.begin() + static_cast<std::ptrdiff_t>(b));
  l.ExclPtsY.assign(p.y.begin() + static_cast<std::ptrdiff_t>(a), p.y.begin() + static_cast<std::ptrdiff_t>(b));
}

}  // namespace zv
