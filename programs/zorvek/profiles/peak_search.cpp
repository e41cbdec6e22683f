// peak_search.cpp
// The peak, satellite and background search: zone, resampling on half the mean step,
// smoothed derivative, flat stretches for the background, zero crossings and shoulders for
// the peaks, then the height and K-alpha2 filters.
#include "programs/zorvek/profiles/peak_search.hpp"

#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

namespace {

constexpr const char* Too_Low =
    " The number of determined background points is too low, peak search impossible!";

/// A 1-based view of a work array.
struct Work {
  std::vector<float> a;
  explicit Work(std::size_t n) : a(n, 0.0f) {}
  float& operator()(int32_t i) { return a[static_cast<std::size_t>(i - 1)]; }
  float operator()(int32_t i) const { return a[static_cast<std::size_t>(i - 1)]; }
};

/// The arrays of one search, sized from the pattern.
struct Search_Work {
  int32_t nz = 0;          ///< points of the zone
  int32_t M = 0;           ///< derivative values: 2 nz - 2
  Work w, v;               ///< zone abscissae and intensities
  Work u, r, g, d;         ///< resampled abscissae and intensities, second derivatives, slope
  std::vector<float> bpos, bval;  ///< background points
  std::vector<float> ppos, pint, pbgr;  ///< peak candidates
  float noise = 0.0f;      ///< deviation of one zone point at the median intensity (0: no noise)
  float median = 1.0f;     ///< median zone intensity
  explicit Search_Work(std::size_t n) : w(n), v(n), u(2 * n + 1), r(2 * n + 1), g(2 * n + 1), d(2 * n + 1) {}
};

void Fail(Peak_Search_Type& s, const std::string& text) {
  s.Search_Error = true;
  // Whole: a message on a file gives its name and the reason, whatever their length.
  s.Search_Error_Text = text;
}

/// The zone i1 .. i1 + nz - 1 of the points from `xlow` to `xhigh`.
void Select_Zone(const orvl::Diffraction_Pattern_Type& pat, float xlow, float xhigh, int32_t& i1, int32_t& nz) {
  const int32_t npts = std::min<int32_t>(pat.npts, static_cast<int32_t>(std::min(pat.x.size(), pat.y.size())));
  const auto X = [&](int32_t i) { return pat.x[static_cast<std::size_t>(i - 1)]; };
  i1 = 1;
  if (npts >= 1 && xlow > X(1))
    for (int32_t i = 2; i <= npts; ++i)
      if (X(i) >= xlow) {
        i1 = i;
        break;
      }
  nz = 0;
  for (int32_t i = i1; i <= npts && X(i) <= xhigh; ++i) ++nz;
}

/// Point-to-point roughness of the zone intensities: the median absolute second
/// difference.
float Roughness(const std::vector<float>& v, int32_t nz) {
  std::vector<float> d2;
  for (int32_t i = 1; i + 1 < nz; ++i) {
    const auto at = [&](int32_t q) { return v[static_cast<std::size_t>(q)]; };
    d2.push_back(std::fabs(at(i - 1) - 2.0f * at(i) + at(i + 1)));
  }
  if (d2.empty()) return 0.0f;
  const auto mid = d2.begin() + static_cast<std::ptrdiff_t>(d2.size() / 2);
  std::nth_element(d2.begin(), mid, d2.end());
  return *mid;
}

/// Smooths counting noise out of the zone intensities before they are resampled. On a
/// pattern measured in steps much finer than its peaks (time of flight), the noise from
/// point to point outweighs the slope: the derivative changes sign at every other point,
/// no stretch of it looks flat and noise crossings pass for peaks. A smoothing pass
/// halves white noise but hardly changes a curve that is smooth on the scale of a few
/// points. A pass is kept while it takes away more than 40 % of the roughness and moves
/// no point by more than 4.5 times its noise (the noise measured from the roughness at
/// the median intensity, growing as the square root of the intensity, as counts do):
/// peaks a few points wide, which a pass would flatten, keep the data as they are, and
/// so do data without noise.
void Smooth_Noisy_Zone(Search_Work& k) {
  const int32_t nz = k.nz;
  if (nz < 6) return;
  const auto first = k.v.a.begin(), end = first + nz;
  const float range = *std::max_element(first, end) - *std::min_element(first, end);
  std::vector<float> cur(first, end);
  float rough = Roughness(cur, nz);
  if (!(rough > 1.0e-5f * range)) return;
  // Noise of one point, for white noise of deviation s: the median |second difference|
  // is 0.6745 sqrt(6) s.
  const float noise = rough / (0.6745f * std::sqrt(6.0f));
  std::vector<float> sorted = cur;
  const auto mid = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
  std::nth_element(sorted.begin(), mid, sorted.end());
  const float median = std::max(*mid, 1.0e-30f);
  k.noise = noise;
  k.median = median;
  std::vector<float> scale(cur.size());
  for (std::size_t i = 0; i < cur.size(); ++i)
    scale[i] = noise * std::max(1.0f, std::sqrt(std::max(cur[i], 0.0f) / median));
  for (int32_t pass = 0; pass < 12; ++pass) {
    std::vector<float> next = cur;
    orvl::Smooth_Curve(std::span<float>(next.data(), next.size()), nz, 1);
    const float after = Roughness(next, nz);
    float moved = 0.0f;
    for (std::size_t i = 0; i < cur.size(); ++i) moved = std::max(moved, std::fabs(next[i] - cur[i]) / scale[i]);
    if (!(after < 0.6f * rough) || !(moved <= 4.5f)) break;
    cur.swap(next);
    rough = after;
  }
  std::copy(cur.begin(), cur.end(), first);
}

/// Resampling on half the mean step, then the spline slope over one local step, smoothed.
void Resample_And_Derive(Search_Work& k, int32_t smooth) {
  const int32_t nz = k.nz, P = 2 * nz - 1, M = 2 * nz - 2;
  k.M = M;
  std::vector<float> y2;
  const std::span<const float> w(k.w.a.data(), static_cast<std::size_t>(nz));
  const std::span<const float> v(k.v.a.data(), static_cast<std::size_t>(nz));
  orvl::Spline_Derivatives_Auto(w, v, nz, y2);
  const float h = (k.w(nz) - k.w(1)) / static_cast<float>(nz - 1) * 0.5f;
  for (int32_t q = 1; q <= P - 1; ++q) {
    k.u(q) = static_cast<float>(q - 1) * h + k.w(1);
    orvl::Spline_Interpolate(w, v, y2, nz, k.u(q), k.r(q));
  }
  k.u(P) = k.w(nz);
  k.r(P) = k.v(nz);
  std::vector<float> g;
  orvl::Spline_Derivatives_Auto(std::span<const float>(k.u.a.data(), static_cast<std::size_t>(P)),
                                std::span<const float>(k.r.a.data(), static_cast<std::size_t>(P)), P, g);
  std::copy(g.begin(), g.begin() + P, k.g.a.begin());
  std::vector<float> d;
  orvl::Spline_Slopes_At_Nodes(std::span<const float>(k.u.a.data(), static_cast<std::size_t>(M)),
                               std::span<const float>(k.r.a.data(), static_cast<std::size_t>(M)), M,
                               std::span<const float>(k.g.a.data(), static_cast<std::size_t>(M)), d);
  std::copy(d.begin(), d.begin() + M, k.d.a.begin());
  orvl::Smooth_Curve(std::span<float>(k.d.a.data(), static_cast<std::size_t>(M)), M, smooth);
}

/// Background points where the derivative is flat: one candidate per segment, the lowest
/// point of the segment, kept when the spread of the slope around it is small.
void Select_Background_Points(const Peak_Search_Type& s, Search_Work& k) {
  const int32_t nz = k.nz, M = k.M;
  const int32_t nb = static_cast<int32_t>(std::sqrt(static_cast<double>(nz)));
  float D = -1.0e30f;
  if (M - 1 >= 2)
    for (int32_t i = 1; i <= M - 2; ++i) D = std::max(D, std::fabs(k.d(i) - k.d(i + 2)));
  const float T = D * s.bkg_threshold;
  int32_t j = 2, Z = 2;
  for (int32_t seg = 1; seg <= nb; ++seg) {
    const float target = static_cast<float>(seg) * (k.w(nz) - k.w(1)) / static_cast<float>(nb) + k.w(1);
    if (j <= nz - 1 && target > k.w(j)) {
      float lowest = 1.0e30f;
      for (int32_t i = j;; ++i) {
        if (k.v(i) < lowest) {
          lowest = k.v(i);
          Z = i;
        }
        if (i + 1 > nz - 1) break;
        if (k.w(i + 1) >= target) {
          j = i + 1;
          break;
        }
      }
    }
    const float a = k.d(2 * Z - 2), b = k.d(2 * Z - 1), c = k.d(2 * Z);
    const float spread = std::max({a, b, c}) - std::min({a, b, c});
    if (T > spread) {
      k.bpos.push_back(k.w(Z));
      k.bval.push_back((k.v(Z - 1) + k.v(Z) + k.v(Z + 1)) / 3.0f);
    }
  }
}

/// Main peaks at the downward zero crossings of the slope, then shoulders on either side.
void Find_Peak_Candidates(const Peak_Search_Type& s, Search_Work& k) {
  const int32_t M = k.M, E = M - 3;
  const auto add = [&k](float x, float y) {
    k.ppos.push_back(x);
    k.pint.push_back(y);
  };
  std::vector<int32_t> crossings;
  std::vector<float> swings;
  float D1 = -1.0e30f;
  for (int32_t c = 2; c <= M - 2; ++c) {
    if (!(k.d(c) > 0.0f && k.d(c + 1) < 0.0f)) continue;
    int32_t hi = c, lo = c + 1;
    while (hi - 1 >= 2 && k.d(hi - 1) > k.d(hi)) --hi;
    while (lo + 1 <= M - 1 && k.d(lo + 1) < k.d(lo)) ++lo;
    crossings.push_back(c);
    swings.push_back(k.d(hi) - k.d(lo));
    D1 = std::max(D1, swings.back());
  }
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    if (!(swings[i] > D1 * s.peak_threshold)) continue;
    const int32_t c = crossings[i];
    const float du = k.u(c + 1) - k.u(c);
    const float slope = (k.d(c + 1) - k.d(c)) / du;
    const float x0 = k.u(c) - k.d(c) / slope;
    add(x0, k.r(c) + (x0 - k.u(c)) * (k.r(c + 1) - k.r(c)) / du);
  }
  if (E < 4) return;
  float noise = 0.0f;
  for (float b : k.bpos) {
    int32_t c = E;
    for (int32_t i = 4; i <= E; ++i)
      if (k.u(i) > b) {
        c = i;
        break;
      }
    float lo = k.d(c - 3), hi = k.d(c - 3);
    for (int32_t i = c - 2; i <= c + 3; ++i) lo = std::min(lo, k.d(i)), hi = std::max(hi, k.d(i));
    noise = std::max(noise, hi - lo);
  }
  const float limit = noise * s.shoulder_threshold;
  for (int32_t c = 4; c <= E; ++c) {
    const bool peak_of_negative = k.d(c) < 0.0f && k.d(c - 3) < k.d(c - 2) && k.d(c - 2) < k.d(c - 1) &&
                                  k.d(c - 1) < k.d(c) && k.d(c) > k.d(c + 1) && k.d(c + 1) > k.d(c + 2) &&
                                  k.d(c + 2) > k.d(c + 3);
    if (!peak_of_negative) continue;
    int32_t e = E + 1;
    for (int32_t i = c; i <= E; ++i)
      if (k.d(i + 1) > k.d(i)) {
        e = i;
        break;
      }
    if (!(std::fabs(k.d(e) - k.d(c)) > limit)) continue;
    int32_t at = E + 1;
    for (int32_t i = c; i <= E; ++i)
      if (k.g(i + 1) > k.g(i)) {
        at = i;
        break;
      }
    add(k.u(at), k.r(at));
  }
  for (int32_t c = 4; c <= E; ++c) {
    const bool dip_of_positive = k.d(c) > 0.0f && k.d(c - 3) > k.d(c - 2) && k.d(c - 2) > k.d(c - 1) &&
                                 k.d(c - 1) > k.d(c) && k.d(c) < k.d(c + 1) && k.d(c + 1) < k.d(c + 2) &&
                                 k.d(c + 2) < k.d(c + 3);
    if (!dip_of_positive) continue;
    int32_t e = 3;
    for (int32_t i = c; i >= 4; --i)
      if (k.d(i) > k.d(i - 1)) {
        e = i;
        break;
      }
    if (!(std::fabs(k.d(e) - k.d(c)) > limit)) continue;
    int32_t at = 3;
    for (int32_t i = c; i >= 4; --i)
      if (k.g(i - 1) > k.g(i)) {
        at = i;
        break;
      }
    add(k.u(at), k.r(at));
  }
}

/// The background under each candidate, from the spline through the background points;
/// -1 at or left of the first background point.
void Background_Under_Peaks(Search_Work& k) {
  const int32_t nb = static_cast<int32_t>(k.bpos.size());
  std::vector<float> y2;
  orvl::Spline_Derivatives_Auto(k.bpos, k.bval, nb, y2);
  k.pbgr.assign(k.ppos.size(), -1.0f);
  for (std::size_t i = 0; i < k.ppos.size(); ++i)
    if (k.ppos[i] > k.bpos.front()) orvl::Spline_Interpolate(k.bpos, k.bval, y2, nb, k.ppos[i], k.pbgr[i]);
}

/// Keeps the candidates around which the resampled data stand clearly above the background.
void Filter_Peaks_By_Background(const Peak_Search_Type& s, Search_Work& k) {
  const int32_t M = k.M;
  std::vector<float> pos, in, bg;
  for (std::size_t i = 0; i < k.ppos.size(); ++i) {
    if (k.pbgr[i] < 0.0f) continue;
    int32_t c = M - 1;
    for (int32_t j = 4; j <= M - 2; ++j)
      if (k.u(j) > k.ppos[i]) {
        c = j;
        break;
      }
    const float B = k.pbgr[i] * (1.0f + s.peak_threshold);
    // On noisy data the peak must also stand three deviations of the noise at its
    // background above it: a relative margin alone keeps the bumps of the noise.
    const float sigma = k.noise * std::max(1.0f, std::sqrt(std::max(k.pbgr[i], 0.0f) / k.median));
    if (!(k.pint[i] - k.pbgr[i] > 3.0f * sigma)) continue;
    bool above = true;
    for (int32_t j = c - 3; j <= c + 1; ++j) above = above && k.r(j) > B;
    if (!above) continue;
    pos.push_back(k.ppos[i]);
    in.push_back(k.pint[i]);
    bg.push_back(k.pbgr[i]);
  }
  k.ppos.swap(pos);
  k.pint.swap(in);
  k.pbgr.swap(bg);
}

/// Drops the K-alpha2 companion of the peak before it: the sine ratio of the doublet and
/// about half the net height. Every decision looks at the list as it came in.
void Filter_Kalpha2_Peaks(const Peak_Search_Type& s, Search_Work& k) {
  const float ratio = Lines_Of_Peak_Type(s.Peak_Type, 0.0f).doublet_ratio;
  if (s.Peak_Type == 1 || ratio == 0.0f || k.ppos.size() < 2) return;
  std::vector<bool> keep(k.ppos.size(), true);
  for (std::size_t i = 1; i < k.ppos.size(); ++i) {
    const float sines = orvl::Sin_Deg_sp(k.ppos[i] / 2.0f) / orvl::Sin_Deg_sp(k.ppos[i - 1] / 2.0f);
    const float heights = (k.pint[i] - k.pbgr[i]) / (k.pint[i - 1] - k.pbgr[i - 1]);
    if (std::fabs(sines - ratio) < 0.005f && std::fabs(heights - 0.5f) < 0.2f) keep[i] = false;
  }
  std::vector<float> pos, in, bg;
  for (std::size_t i = 0; i < keep.size(); ++i)
    if (keep[i]) pos.push_back(k.ppos[i]), in.push_back(k.pint[i]), bg.push_back(k.pbgr[i]);
  k.ppos.swap(pos);
  k.pint.swap(in);
  k.pbgr.swap(bg);
}

/// Writes "peak.aps" or "background.xy" (a `what`) when `may_write` lets it: two header lines
/// naming the pattern, a column heading, then the rows; the file is replaced whole. False with
/// the error state set, naming the file and the reason.
bool Write_Search_File(Peak_Search_Type& s, const orvl::Diffraction_Pattern_Type& pat, const std::string& name,
                       std::string_view what, const Search_File_Rule& may_write, const std::string& heading,
                       const std::vector<std::vector<float>>& columns) {
  std::string text = "! Data file: " + orvl::Trim_Text(pat.filename) + "\n";
  text += "! Format:    " + orvl::Trim_Text(pat.instr) + "\n" + heading + "\n";
  for (std::size_t i = 0; i < columns.front().size(); ++i)
    text += (columns.size() == 2 ? orvl::Fortran_Write("(2f15.5)", columns[0][i], columns[1][i])
                                 : orvl::Fortran_Write("(3f15.5)", columns[0][i], columns[1][i], columns[2][i])) +
            "\n";
  // A pattern read from the file that the search writes (a link) keeps its file.
  if (const std::string refused = orvl::Input_Output_Refusal({name}, {orvl::Trim_Text(pat.filename)}); !refused.empty()) {
    Fail(s, " " + refused);
    return false;
  }
  if (may_write && !may_write(name, what)) return true;
  orvl::File_Replacement_Type r;
  std::string why;
  // The message says why the file could not be written (a folder that may not be written,
  // a full disk), as the output helper gives it.
  if (!orvl::Begin_File_Replacement(name, r, why)) {
    Fail(s, " Problem opening the '" + name + "' file: " + why);
    return false;
  }
  if (!orvl::Write_Replacement(r, text, why) || !orvl::Finish_File_Replacement(r, why)) {
    orvl::Abandon_File_Replacement(r);
    Fail(s, " Problem writing in the '" + name + "' file: " + why);
    return false;
  }
  return true;
}

void Set_Result(Pattern_Search_Result& result, const std::vector<float>& pos, const std::vector<float>& val,
                const std::vector<float>* bgr) {
  result.n = static_cast<int32_t>(pos.size());
  result.positions = pos;
  result.values = val;
  if (bgr) result.backgrounds = *bgr;
}

}  // namespace

Peak_Type_Lines Lines_Of_Peak_Type(int32_t peak_type, float lambda) {
  switch (peak_type) {
    case 1: return {lambda, lambda, 1.0f, 0.0f};
    case 2: return {1.540599f, 1.54439f, 0.5f, 1.0025f};
    case 3: return {0.70926f, 0.71354f, 0.5f, 1.006f};
    case 4: return {1.78892f, 1.79285f, 0.5f, 1.0022f};
    default: return {1.540599f, 1.540599f, 1.0f, 0.0f};
  }
}

void Search_Pattern_Peaks(Peak_Search_Type& s, const orvl::Diffraction_Pattern_Type& pat, float xlow, float xhigh,
                          const std::string& mode_text, Pattern_Search_Result& result,
                          const Search_File_Rule& may_write) {
  s.Search_Error = false;
  s.Search_Error_Text.clear();
  const std::string mode = orvl::Trim_Text(mode_text);
  int32_t i1 = 1, nz = 0;
  Select_Zone(pat, xlow, xhigh, i1, nz);
  if (nz < 4) return Fail(s, Too_Low);
  const bool satellites = mode == "satellites";
  const std::size_t last = static_cast<std::size_t>(i1 + nz - 1);
  // Satellites are what the calculated profile leaves over the background: a pattern
  // without those curves has nothing to compare with.
  if (satellites && (pat.ycalc.size() < last || pat.bgr.size() < last))
    return Fail(s, " The satellite search needs a pattern with calculated and background profiles!");
  Search_Work k(std::max(pat.x.size(), static_cast<std::size_t>(nz)));
  k.nz = nz;
  for (int32_t j = 1; j <= nz; ++j) {
    const std::size_t i = static_cast<std::size_t>(i1 + j - 2);
    k.w(j) = pat.x[i];
    k.v(j) = satellites ? pat.y[i] - pat.ycalc[i] + pat.bgr[i] : pat.y[i];
    if (satellites && k.v(j) < 0.0f) k.v(j) = 0.0f;
  }
  Smooth_Noisy_Zone(k);
  Resample_And_Derive(k, s.Smooth_Iterations);
  Select_Background_Points(s, k);
  if (k.bpos.size() < 2) return Fail(s, Too_Low);
  if (mode == "background") {
    if (!Write_Search_File(s, pat, "background.xy", "list of background points", may_write,
                           "! position      background_value", {k.bpos, k.bval}))
      return;
    return Set_Result(result, k.bpos, k.bval, nullptr);
  }
  orvl::Smooth_Curve(std::span<float>(k.g.a.data(), static_cast<std::size_t>(k.M)), k.M, s.Smooth_Iterations);
  Find_Peak_Candidates(s, k);
  Sort_Points_With_Index(Strided<float>{k.ppos.data(), 1}, Strided<float>{k.pint.data(), 1},
                         static_cast<int32_t>(k.ppos.size()));
  if (k.ppos.empty()) return Fail(s, " ! No peak detected ! ");
  Background_Under_Peaks(k);
  Filter_Peaks_By_Background(s, k);
  Filter_Kalpha2_Peaks(s, k);
  if (k.ppos.empty()) return;
  if (!Write_Search_File(s, pat, "peak.aps", "peak list", may_write, "! peak_position   peak_intensity   background",
                         {k.ppos, k.pint, k.pbgr}))
    return;
  Set_Result(result, k.ppos, k.pint, &k.pbgr);
}

}  // namespace zv
