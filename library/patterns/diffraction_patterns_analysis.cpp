// diffraction_patterns_analysis.cpp
// Analysis of patterns: the width of a peak at half its height, the merging of several
// patterns on one grid, and the removal of isolated noisy points with their report.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

// The number of points that can be indexed in x, y and sigma alike: npts cut to the shortest of
// the three arrays, with a negative npts taken as 0. An npts of 100 with 80 values in sigma gives
// 80.
std::int32_t Points_Of(const Diffraction_Pattern_Type& pat) {
  const std::size_t held = std::min({pat.x.size(), pat.y.size(), pat.sigma.size()});
  return static_cast<std::int32_t>(std::min<std::size_t>(held, static_cast<std::size_t>(std::max(pat.npts, 0))));
}

/// The abscissa where the line through points a and a + 1 (from 1) reaches `level`;
/// nullopt (error state set) when the two intensities are equal.
std::optional<float> Crossing(const Diffraction_Pattern_Type& pat, std::int32_t a, float level) {
  // Point a sits at index a - 1 and its right neighbour at index a, so the caller must make sure
  // that a is at least 1 and that a + 1 is still inside the pattern.
  const float x1 = pat.x[static_cast<std::size_t>(a - 1)], x2 = pat.x[static_cast<std::size_t>(a)];
  const float y1 = pat.y[static_cast<std::size_t>(a - 1)], y2 = pat.y[static_cast<std::size_t>(a)];
  if (y2 == y1) {
    Set_Patterns_Error("The two points around the half height have the same intensity");
    return std::nullopt;
  }
  // Points (10, 40) and (11, 60) with a level of 50 give 10 + 1 * 10 / 20 = 10.5.
  return x1 + (x2 - x1) * (level - y1) / (y2 - y1);
}

}  // namespace

// Walks from the point at x0 to each side until the intensity drops below the half-height level,
// then takes the distance between the two interpolated crossings. Failures return -1 with the
// error state set.
float Estimate_Peak_FWHM(const Diffraction_Pattern_Type& pat, float x0, float h, float b, std::optional<float> r) {
  Clear_Patterns_Error();
  // Half the height is measured from the background b, not from zero: h = 110 and b = 10 give a
  // level of 60.
  const float yh = (h - b) * 0.5f + b;
  const std::int32_t npts = Points_Of(pat);
  const std::int32_t i = Locate_In_Sorted(pat.x, npts, x0);
  if (i < 1 || i > npts) {
    Set_Patterns_Error("The index for X(i1) <= x < X(i1+1) was zero!");
    return -1.0f;
  }
  if (npts < 2) {
    Set_Patterns_Error("A peak width needs a pattern of at least two points");
    return -1.0f;
  }
  const float d = pat.x[1] - pat.x[0];
  // r limits the search on each side and is turned into points with the first step of the pattern:
  // the default 0.5 with a step of 0.05 gives 10 points. Without a usable count the limit is npts,
  // which lets the search run to the ends.
  const std::int32_t n = Nint_Count(r.value_or(0.5f) / d).value_or(npts);
  const auto Y = [&](std::int32_t k) { return pat.y[static_cast<std::size_t>(k - 1)]; };
  std::int32_t j = i - 1;
  // The search stops at the first point strictly below the level, so the left crossing is
  // interpolated between j and j + 1.
  for (std::int32_t k = i; k >= std::max(i - n, 1); --k)
    if (yh > Y(k)) {
      j = k;
      break;
    }
  std::int32_t k = i;
  // In the search to the right the point found is the far end of its interval, hence the k - 1
  // passed to Crossing below.
  for (std::int32_t m = i; m <= std::min(i + n, npts); ++m)
    if (yh > Y(m)) {
      k = m;
      break;
    }
  // Both interpolation intervals must lie inside the pattern.
  if (j < 1 || j + 1 > npts || k < 2) {
    Set_Patterns_Error("The half height of the peak is not bracketed inside the pattern");
    return -1.0f;
  }
  const auto xl = Crossing(pat, j, yh);
  if (!xl) return -1.0f;
  const auto xr = Crossing(pat, k - 1, yh);
  if (!xr) return -1.0f;
  // At a level of 60, left points (10.1, 40) and (10.2, 80) cross at 10.15, right points (10.5,
  // 70) and (10.6, 50) at 10.55, and the width is 0.4.
  return *xr - *xl;
}

void Merge_Patterns_On_Grid(std::span<const Diffraction_Pattern_Type> patterns, std::int32_t n,
                            const std::vector<bool>& active, Diffraction_Pattern_Type& merged,
                            std::optional<float> norm) {
  // merged is reset before the patterns are read, so it must not be one of them.
  merged = Diffraction_Pattern_Type{};
  Clear_Patterns_Error();
  if (n <= 0) return;
  if (static_cast<std::size_t>(n) > patterns.size() || static_cast<std::size_t>(n) > active.size()) {
    Set_Patterns_Error("More patterns to merge than the patterns and the activity list hold");
    return;
  }
  // One inactive pattern among the first n ends the merge with no error set, so a clear error
  // state alone does not prove that anything was merged.
  for (std::int32_t k = 0; k < n; ++k)
    if (!active[static_cast<std::size_t>(k)]) return;
  const auto list = patterns.first(static_cast<std::size_t>(n));
  float xmin = list[0].xmin, xmax = list[0].xmax, step = list[0].step, cmax = list[0].ymax;
  std::int32_t np = list[0].npts;
  // The new grid takes the widest range and the finest step found in the list; cmax becomes the
  // common scale when no norm is given.
  for (const auto& p : list) {
    xmin = std::min(xmin, p.xmin);
    xmax = std::max(xmax, p.xmax);
    step = std::min(step, p.step);
    np = std::max(np, p.npts);
    cmax = std::max(cmax, p.ymax);
  }
  if (np <= 0) {
    Set_Patterns_Error("Number of Points in the new Pattern was zero! ");
    return;
  }
  if (std::fabs(step) <= 1.0e-5f) {
    Set_Patterns_Error("Step size in the new Pattern was close to zero! ");
    return;
  }
  // Each pattern is scaled by c / ymax and interpolated on its own points.
  for (std::int32_t k = 0; k < n; ++k) {
    if (list[static_cast<std::size_t>(k)].ymax == 0.0f || Points_Of(list[static_cast<std::size_t>(k)]) < 1) {
      Set_Patterns_Error("Pattern " + std::to_string(k + 1) + " to merge has no points or a largest intensity of zero");
      return;
    }
  }
  // This counts steps, so the grid needs one point more: 5 to 10 with a step of 0.05 gives 100
  // steps and 101 points.
  const auto m = Nint_Count((xmax - xmin) / step);
  if (!m || *m < 0) {
    Set_Patterns_Error("Number of Points in the new Pattern was zero! ");
    return;
  }
  // The spline derivatives depend only on the pattern, so they are worked out once here and reused
  // for every grid point.
  std::vector<std::vector<float>> y2(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    const auto& p = list[static_cast<std::size_t>(k)];
    Spline_Derivatives_Auto(p.x, p.y, Points_Of(p), y2[static_cast<std::size_t>(k)]);
  }
  Allocate_Diffraction_Pattern(merged, *m + 1);
  if (Patterns_Error()) return;
  const float c = norm.value_or(cmax);
  const auto count = static_cast<float>(n);
  for (std::int32_t i = 0; i < merged.npts; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Each abscissa is computed from its index rather than by adding steps up, which keeps
    // rounding errors from piling up along the grid.
    merged.x[at] = xmin + static_cast<float>(i) * step;
    for (std::int32_t k = 0; k < n; ++k) {
      const auto& p = list[static_cast<std::size_t>(k)];
      const std::int32_t pn = Points_Of(p);
      const std::int32_t j = Locate_In_Sorted(p.x, pn, merged.x[at]);
      float v = 0.0f;
      Spline_Interpolate(p.x, p.y, y2[static_cast<std::size_t>(k)], pn, merged.x[at], v);
      // The factor brings the largest intensity of each pattern to c before averaging: with c =
      // 1000 and ymax = 500, an interpolated 300 counts as 600.
      merged.y[at] += c / p.ymax * v;
      merged.sigma[at] += p.sigma[static_cast<std::size_t>(j - 1)];
    }
    merged.y[at] /= count;
    // The sum is divided by the square of the count, as for the variance of a mean: 100 and 60
    // from two patterns give 160 / 4 = 40.
    merged.sigma[at] = std::fabs(merged.sigma[at]) / (count * count);
    merged.n_contrib[at] = n;
  }
  merged.monitor = c;
  merged.xmin = xmin;
  merged.xmax = xmax;
  merged.step = step;
  Set_Pattern_Y_Limits(merged);
}

namespace {

constexpr const char* Noisy_Head[] = {
    "",
    "",
    " => A Noisy point means the following:",
    "",
    "        NoMono .and. Iosci = .true. ",
    "",
    " where:",
    "",
    "     ci2 : counts at          left-left position",
    "     ci1 : counts at               left position",
    "     cc  : counts at            current position",
    "     cd1 : counts at              right position",
    "     cd2 : counts at              right position",
    "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)",
    "     dif1: cc -2.0*ci1+ci2",
    "     dif2: cc -2.0*cd1+cd2",
    "    Iosci: .not.(dif1 < sc .or. dif2 < sc)",
    "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2",
    "  cc(new): 0.5*(ci1+cd1)",
    "",
};

// Tests the middle one of five consecutive counts, c[2], against its two neighbours on each side;
// c must point to five readable values.
bool Noisy(const float* c) {
  // Written as a negated comparison so that a NaN is turned down along with zero and negative
  // counts.
  for (int k = 0; k < 5; ++k)
    if (!(c[k] > 0.0f)) return false;
  // Both tests are strict, so two equal neighbours already make the five points non-monotonic.
  bool up = true, down = true;
  for (int k = 0; k < 4; ++k) {
    up = up && c[k] < c[k + 1];
    down = down && c[k] > c[k + 1];
  }
  if (up || down) return false;
  // With all four neighbours at 100, sc is 8 * 10 = 80 and both differences are c[2] - 100, so the
  // middle point is noisy from 180 upwards.
  const float sc = 8.0f * std::sqrt((c[1] + c[0] + c[3] + c[4]) / 4.0f);
  // 2 c[1] - c[0] is the line through the two left points extended to the middle, so dif1 is the
  // excess over it; dif2 does the same from the right.
  const float dif1 = c[2] - 2.0f * c[1] + c[0], dif2 = c[2] - 2.0f * c[3] + c[4];
  return dif1 >= sc && dif2 >= sc;
}

}  // namespace

void Remove_Noisy_Points(Diffraction_Pattern_Type& pat, std::int32_t& count, bool report) {
  Clear_Patterns_Error();
  count = 0;
  const std::int32_t npts = std::min<std::int32_t>(pat.npts, static_cast<std::int32_t>(pat.y.size()));
  if (npts < 1) {
    Set_Patterns_Error("No Pattern points are defined");
    return;
  }
  int unit = -1;
  if (report) {
    unit = Find_Free_Unit_Number();
    // A report that cannot be opened ends the call before any intensity is changed.
    if (unit < 0 || Open_Unit(unit, "NoisyPoints.inf", Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) {
      Set_Patterns_Error(" Error opening the file: NoisyPoints.inf for writing!");
      return;
    }
    (void)Write_Record(unit, " => Analysis of Noisy points of Pattern " + Trim_Text(pat.title));
    for (const char* line : Noisy_Head) (void)Write_Record(unit, line);
  }
  // Corrections go into this copy, and pat.y is overwritten only at the end. Fewer than five
  // points leave the loop below without a pass.
  std::vector<float> w(pat.y.begin(), pat.y.begin() + npts);
  for (std::int32_t i = 3; i <= npts - 2; ++i) {
    // i counts from 1 and is the middle of the window, so c[2] is w[i - 1].
    const float* c = &w[static_cast<std::size_t>(i - 3)];
    if (!Noisy(c)) continue;
    if (unit >= 0)
      (void)Unit_Write(unit, "(a,2i6,a,i6,a,i6,a,a,2i6)", "   Counts-left: ", Nint(c[0]), Nint(c[1]), " Counts: ",
                       Nint(c[2]), " (", Nint(0.5f * (c[1] + c[3])), ")", " Counts-right: ", Nint(c[3]), Nint(c[4]));
    ++count;
    // This comes after the report line, which still needs the old count. The new value is seen by
    // the following windows, so a spike does not count against its right neighbours.
    w[static_cast<std::size_t>(i - 1)] = 0.5f * (c[1] + c[3]);
  }
  if (unit >= 0) {
    (void)Write_Record(unit, "");
    if (count == 0)
      (void)Write_Record(unit, " => No noisy points were found for this Pattern!");
    else if (count == 1)
      (void)Write_Record(unit, " => Only one noisy point was found for this Pattern!");
    else
      (void)Unit_Write(unit, "(a,i3,a)", " => A ", count, " noisy points were found for this Pattern!");
    // A failed close sets the error state, yet the corrected intensities are still copied back.
    if (Close_Unit(unit) != Iostat_OK) Set_Patterns_Error(" Error writing the file: NoisyPoints.inf!");
  }
  std::copy(w.begin(), w.end(), pat.y.begin());
}

}  // namespace orvl
