// diffraction_patterns_background.cpp
// The background of a pattern: a polynomial in (x / origin - 1), linear interpolation
// between background points, background files of either kind, and peak stripping.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>

#include "library/math/general_maths.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {
// Below this many points a parallel loop costs more than it saves.
constexpr std::int32_t Parallel_Points = 2048;
}  // namespace

// Replaces the whole background array with the polynomial; bgr need not be allocated beforehand.
void SET_BACKGROUND_POLY(Diffraction_Pattern_Type& pat, float origin, std::span<const float> coefficients,
                         std::int32_t n) {
  const std::int32_t npts = pat.npts;
  std::vector<float>(static_cast<std::size_t>(std::max(npts, 0)), 0.0f).swap(pat.bgr);
  if (npts < 1) return;
  // n is cut to the coefficients present; with none left the background is 0 everywhere.
  const std::int32_t nc = std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(coefficients.size()));
  // Points beyond the end of x keep the 0 given to them above.
  const std::int32_t nx = std::min<std::int32_t>(npts, static_cast<std::int32_t>(pat.x.size()));
  const float* c = coefficients.data();
  const float* x = pat.x.data();
  float* bgr = pat.bgr.data();
  // Every point is its own: threads write only their own bgr(i).
#pragma omp parallel for schedule(static) if (nx >= Parallel_Points)
  for (std::int32_t i = 0; i < nx; ++i) {
    // The variable is zero at x = origin, so the first coefficient is the background there. With
    // origin 50, x = 75 and coefficients 10 and 4, t is 0.5 and the result 10 + 4 * 0.5 = 12.
    const float t = x[i] / origin - 1.0f;
    float power = 1.0f, sum = 0.0f;
    for (std::int32_t k = 0; k < nc; ++k) {
      sum += c[k] * power;
      power *= t;
    }
    bgr[i] = sum;
  }
}

// v holds the background values and p their positions, which must ascend. Both belong to the
// caller and may come back changed, since an end point can be written at entry n + 1.
void Set_Background_Interpolated(Diffraction_Pattern_Type& pat, std::vector<float>& v, std::vector<float>& p,
                                 std::int32_t n) {
  n = std::min<std::int32_t>(n, static_cast<std::int32_t>(std::min(v.size(), p.size())));
  // Only the points that bgr and x both hold are set.
  const std::int32_t npts = std::min<std::int32_t>(
      pat.npts, static_cast<std::int32_t>(std::min(pat.bgr.size(), pat.x.size())));
  if (n < 1 || npts < 1) return;
  // P and V count from 1 and index the vectors anew at each call, so they remain valid after the
  // resize below.
  const auto P = [&](std::int32_t k) -> float& { return p[static_cast<std::size_t>(k - 1)]; };
  const auto V = [&](std::int32_t k) -> float& { return v[static_cast<std::size_t>(k - 1)]; };
  const auto X = [&](std::int32_t i) { return pat.x[static_cast<std::size_t>(i - 1)]; };
  std::int32_t i0 = 1;
  if (P(1) >= pat.xmin) {
    if (pat.const_step) {
      // The 1.5 is 1 for counting from 1 plus 0.5 for rounding to the nearest point. Without a
      // usable count i0 becomes npts + 1: the whole pattern then takes V(1) and the interpolation
      // loop has nothing to do.
      i0 = Int_Count((P(1) - pat.xmin) / pat.step + 1.5f).value_or(npts + 1);
    } else {
      i0 = Locate_In_Sorted(pat.x, npts, P(1));
    }
    i0 = std::max(i0, 1);
    // Ahead of the first background point the background is flat at V(1). Point i0 is visited
    // again by the interpolation below.
    for (std::int32_t i = 1; i <= std::min(i0, npts); ++i) pat.bgr[static_cast<std::size_t>(i - 1)] = V(1);
  }
  std::int32_t m = n;
  // An extra point at xmax with the last value keeps the background flat after the last given
  // point.
  if (P(n) <= pat.xmax) {
    const auto size = static_cast<std::size_t>(n + 1);
    if (p.size() < size) p.resize(size);
    if (v.size() < size) v.resize(size);
    P(n + 1) = pat.xmax;
    V(n + 1) = V(n);
    m = n + 1;
  }
  // k0 remembers where the last interval was found, so the search does not restart from the first
  // one for each point. This relies on x ascending.
  std::int32_t k0 = 2;
  for (std::int32_t i = i0; i <= npts; ++i) {
    for (std::int32_t k = std::max(k0, 2); k <= m; ++k) {
      if (!(P(k) > X(i))) continue;
      const float dp = P(k) - P(k - 1);
      // Background points closer than 1e-4 get a slope of 0 instead of a division by almost
      // nothing; this also covers an end point added on top of the last one.
      const float slope = std::fabs(dp) > 1.0e-4f ? (V(k) - V(k - 1)) / dp : 0.0f;
      // Between positions 10 and 20 with values 100 and 140 the slope is 4, so x = 12.5 gets 100 +
      // 2.5 * 4 = 110.
      pat.bgr[static_cast<std::size_t>(i - 1)] = V(k - 1) + (X(i) - P(k - 1)) * slope;
      k0 = k - 1;
      break;
    }
  }
}

namespace {

// True for an empty line as well; only spaces count as blank, so a line holding a tab does not.
bool Is_Blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

/// The two numbers of the background lines that count, or false (error state set).
bool Read_Background_Lines(int unit, std::vector<float>& first, std::vector<float>& second) {
  // The file is read twice: one pass counts the lines to size the arrays, then the unit is rewound
  // and the second pass reads the numbers.
  std::string line;
  std::int32_t n = 0;
  while (Next_Line(unit, line, 132))
    if (!Is_Blank(line) && line.find_first_of("!#") == std::string::npos) ++n;
  (void)Rewind_Unit(unit);
  try {
    // The one element more than n is dropped at the end, but the capacity stays, so the end point
    // that interpolation may append needs no new allocation.
    first.assign(static_cast<std::size_t>(n) + 1, 0.0f);
    second.assign(static_cast<std::size_t>(n) + 1, 0.0f);
  } catch (const std::bad_alloc&) {
    Set_Patterns_Error(" Allocation error reading background points");
    return false;
  }
  std::int32_t j = 0;
  while (Next_Line(unit, line, 132)) {
    if (Is_Blank(line) || Is_Pattern_Comment(line)) continue;
    // The arrays are sized from the first pass, which tests for comments in its own way, so this
    // limit keeps the second pass inside them.
    if (++j > n) break;
    float a = 0.0f, b = 0.0f;
    if (List_Read(line, a, b) != Iostat_OK) {
      Set_Patterns_Error(" Error reading background file!");
      return false;
    }
    first[static_cast<std::size_t>(j - 1)] = a;
    second[static_cast<std::size_t>(j - 1)] = b;
  }
  first.resize(static_cast<std::size_t>(n));
  second.resize(static_cast<std::size_t>(n));
  return true;
}

}  // namespace

void READ_BACKGROUND_FILE(const std::string& filename, std::string_view mode, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  const std::string name = Trim_Text(filename);
  std::error_code ec;
  // The overload with an error code does not throw; a path that cannot be queried is reported as
  // missing.
  if (!std::filesystem::exists(name, ec)) {
    Set_Patterns_Error(" The file " + name + " doesn't exist");
    return;
  }
  const int unit = Find_Free_Unit_Number();
  if (const int ios = Open_Unit(unit, name, Unit_Status::Old, Unit_Action::Read, Unit_Position::Rewind); ios != Iostat_OK) {
    Set_Patterns_Error(Open_Failure_Text(ios, " Error opening the file: " + name));
    return;
  }
  std::vector<float> first, second;
  // Only the first three letters of the mode count, in either case, so "pol" and "Polynomial" are
  // the same. A wrong mode is reported only after the file has been read.
  const std::string kind = Upper_Case(mode.substr(0, 3));
  if (Read_Background_Lines(unit, first, second)) {
    const auto n = static_cast<std::int32_t>(first.size());
    // For a polynomial the first column holds the coefficients in x / 50 - 1 and the second is
    // ignored. For interpolation the first column holds positions and the second values, hence the
    // swapped order in that call.
    if (kind == "POL") {
      SET_BACKGROUND_POLY(pat, 50.0f, first, n);
    } else if (kind == "INT") {
      // The points are interpolated into the pattern's background array.
      if (pat.bgr.size() < static_cast<std::size_t>(std::max(pat.npts, 0)))
        Set_Patterns_Error(" The pattern has no background array to interpolate into");
      else
        Set_Background_Interpolated(pat, second, first, n);
    } else {
      Set_Patterns_Error(" Not a valid mode");
    }
  }
  // The unit is closed after a failed read too, and an earlier error is kept rather than replaced
  // by the closing one.
  if (Close_Unit(unit) != Iostat_OK && !Patterns_Error()) Set_Patterns_Error(" Problems closing data file");
}

namespace {

/// The working profile of peak stripping: y(lo..hi) with w copies of each end point, each
/// value held at or below mean + 2 (mean - lowest).
std::vector<float> Clipped_Profile(const Diffraction_Pattern_Type& pat, std::int32_t lo, std::int32_t hi,
                                   std::int32_t w) {
  const std::int32_t u = hi - lo + 1;
  std::vector<float> e(static_cast<std::size_t>(u) + 2 * static_cast<std::size_t>(w));
  float sum = 0.0f, low = pat.y[static_cast<std::size_t>(lo - 1)];
  for (std::int32_t i = lo; i <= hi; ++i) {
    sum += pat.y[static_cast<std::size_t>(i - 1)];
    low = std::min(low, pat.y[static_cast<std::size_t>(i - 1)]);
  }
  const float mean = sum / static_cast<float>(u);
  // The limit cuts strong peaks before the averaging starts: with a mean of 100 and a lowest value
  // of 80 it is 140, so a peak of 1000 enters as 140.
  const float limit = mean + 2.0f * (mean - low);
  for (std::size_t k = 0; k < e.size(); ++k) {
    // Element k stands for point lo + k - w, held inside the range: with lo = 5 and w = 3,
    // elements 0 to 3 all take point 5 and element 4 takes point 6. The 64-bit sum avoids overflow
    // for a wide window.
    const std::int64_t i = std::clamp<std::int64_t>(lo + static_cast<std::int64_t>(k) - w, lo, hi);
    e[k] = std::min(pat.y[static_cast<std::size_t>(i - 1)], limit);
  }
  return e;
}

/// One stripping pass: every point of the range becomes the mean of its 2w neighbours
/// when that is below its intensity; the ends are extended again.
void Strip_Once(const Diffraction_Pattern_Type& pat, std::int32_t lo, std::int32_t u, std::int32_t w,
                const std::vector<float>& e, std::vector<float>& s) {
  // y[k] is the measured intensity of the point whose working value is e[w + k].
  const float* y = pat.y.data() + (lo - 1);
  const float width = static_cast<float>(2 * static_cast<std::int64_t>(w));
  // Each point reads e and writes only its own s(w + k).
#pragma omp parallel for schedule(static) if (u >= Parallel_Points)
  for (std::int32_t k = 0; k < u; ++k) {
    float sum = 0.0f;
    for (std::int32_t j = 0; j <= 2 * w; ++j)
      if (j != w) sum += e[static_cast<std::size_t>(k) + static_cast<std::size_t>(j)];
    // The mean is compared with the measured intensity, not with the last working value, so no
    // pass can lift the background above the data.
    s[static_cast<std::size_t>(w + k)] = std::min(y[k], sum / width);
  }
  // The copies at both ends must be renewed after all points are done, since the next pass
  // averages over them.
  for (std::int32_t k = 0; k < w; ++k) {
    s[static_cast<std::size_t>(k)] = s[static_cast<std::size_t>(w)];
    s[static_cast<std::size_t>(w + u + k)] = s[static_cast<std::size_t>(w + u - 1)];
  }
}

}  // namespace

// Strips peaks by repeated averaging between lower and upper, by default the whole pattern, and
// writes the result to bgr, which must already hold npts values. With zero iterations the clipped
// profile itself is the result.
void Estimate_Background_In_Range(Diffraction_Pattern_Type& pat, std::int32_t iterations, std::int32_t half_width,
                                  std::optional<float> lower, std::optional<float> upper) {
  Clear_Patterns_Error();
  const std::int32_t npts = pat.npts;
  if (npts < 1 || pat.x.size() < static_cast<std::size_t>(npts) || pat.y.size() < static_cast<std::size_t>(npts)) {
    Set_Patterns_Error("No Pattern points are defined");
    return;
  }
  if (half_width < 1) {
    Set_Patterns_Error("The half-width of the averaging window must be at least one point");
    return;
  }
  if (pat.bgr.size() < static_cast<std::size_t>(npts)) {
    Set_Patterns_Error("The pattern has no background array");
    return;
  }
  const float a = lower.value_or(pat.xmin), b = upper.value_or(pat.xmax);
  std::int32_t u = 0;
  for (std::int32_t i = 0; i < npts; ++i)
    if (a <= pat.x[static_cast<std::size_t>(i)] && pat.x[static_cast<std::size_t>(i)] <= b) ++u;
  if (u < 1) {
    Set_Patterns_Error("No background points was determined into the range");
    return;
  }
  // A limit within 1e-4 of the end of the pattern takes the index of that end directly, so
  // rounding cannot move it to a neighbouring point.
  const auto index = [&](float v, float end, std::int32_t at_end) {
    if (std::fabs(v - end) <= 1.0e-4f) return at_end;
    return std::clamp(Locate_In_Sorted(pat.x, npts, v), 1, npts);
  };
  const std::int32_t i1 = index(a, pat.xmin, 1), i2 = index(b, pat.xmax, npts);
  if (i1 == i2) {
    Set_Patterns_Error("Lower and Upper index for Xmin and Xmax are the same");
    return;
  }
  const std::int32_t lo = std::min(i1, i2), hi = std::max(i1, i2), n = hi - lo + 1;
  // The points counted by value must equal those spanned by the indices. After this check u and n
  // are the same number, which the stripping and the final copy rely on.
  if (u != n) {
    Set_Patterns_Error("Error in total numbers of points into the defined range");
    return;
  }
  std::vector<float> e, s;
  try {
    e = Clipped_Profile(pat, lo, hi, half_width);
    s.assign(e.size(), 0.0f);
  } catch (const std::bad_alloc&) {
    Set_Patterns_Error("Not enough memory for the averaging window of the background");
    return;
  }
  for (std::int32_t it = 0; it < iterations; ++it) {
    Strip_Once(pat, lo, u, half_width, e, s);
    // The swap makes the newest pass the input of the next one without copying, and leaves the
    // final result in e.
    e.swap(s);
  }
  // Clearing the whole array first gives points outside the range a background of 0 instead of an
  // earlier value.
  std::fill(pat.bgr.begin(), pat.bgr.end(), 0.0f);
  for (std::int32_t k = 0; k < n; ++k)
    pat.bgr[static_cast<std::size_t>(lo - 1 + k)] = e[static_cast<std::size_t>(half_width + k)];
}

}  // namespace orvl
