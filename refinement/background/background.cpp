// background.cpp
// The background of the profile patterns: flags, the background of each cycle, the
// background at a point and the Fourier-filtered background.
#include "refinement/background/background.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/math/parallel_team.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {
namespace {

/// Background coefficient b(k) of pattern pat (global slot 13 + k).
float B(Model_Type& model, std::int32_t k, std::int32_t pat) { return model.GLOBAL_PARAMS(Global_Slot::Background_Point + k, pat).Value; }

const Pattern_Items_Type& Items(Model_Type& model, std::int32_t pat) { return model.Pattern_Data_Set(pat).Items; }

std::span<const float> Abscissae(Patterns_Type& patterns, std::int32_t pat, std::int32_t n) {
  return {&patterns.TXV(1, pat), static_cast<std::size_t>(std::max(n, 0))};
}

/// First point of a value x of the abscissa: int((x - Thmin)/Step + 1.5) on equal steps,
/// otherwise its place in the sorted abscissae.
std::int32_t Point_Of(Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat, float x) {
  if (it.CONST_STEP == 1 && it.Step != 0.0f) {
    const double v = std::floor(static_cast<double>((x - it.Thmin) / it.Step) + 1.5);
    return static_cast<std::int32_t>(std::clamp(v, -1.0e9, 1.0e9));
  }
  return orvl::Locate_In_Sorted(Abscissae(patterns, pat, it.NPTS), it.NPTS, x);
}

void Interpolated(Model_Type& model, Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat) {
  const std::int32_t n = it.Nba, npts = it.NPTS;
  const auto& pos = model.Pattern_Data_Set(pat).Background_Position;
  // The list with its end point at Thmax, kept here: the store has no room behind point 377
  // (the next coefficient slots are the scales of the additional profiles).
  std::vector<float> p(static_cast<std::size_t>(n) + 2), h(static_cast<std::size_t>(n) + 2);
  for (std::int32_t k = 1; k <= n; ++k) p[k] = pos[static_cast<std::size_t>(k)], h[k] = B(model, k, pat);
  std::int32_t nn = n;
  if (p[n] <= it.Thmax) {
    ++nn;
    p[nn] = it.Thmax, h[nn] = h[n];
  }
  std::int32_t first = 1;
  if (p[1] >= it.Thmin) {
    first = std::clamp(Point_Of(patterns, it, pat, p[1]), 1, std::max(npts, 1));
    for (std::int32_t i = 1; i <= std::min(first, npts); ++i) patterns.BK(i, pat) = h[1];
  }
  std::int32_t start = 2;
  for (std::int32_t i = first; i <= npts; ++i) {
    const float x = patterns.TXV(i, pat);
    for (std::int32_t k = start; k <= nn; ++k) {
      if (!(p[k] - x > 0.0f)) continue;
      const float d = p[k] - p[k - 1];
      const float slope = std::fabs(d) > 1.0e-4f ? (h[k] - h[k - 1]) / d : 0.0f;
      patterns.BK(i, pat) = h[k - 1] + (x - p[k - 1]) * slope;
      start = std::max(2, k - 1);
      break;
    }
  }
}

/// Sets the background of each point 1..NPTS of pattern `pat` to `value(x)` of its abscissa
/// x, the points in contiguous blocks on `team` threads (1: the calling thread): each point
/// is independent and comes out the same on any thread.
template <class Value>
void Each_Point(Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat, int team, Value&& value) {
  const std::int32_t npts = it.NPTS;
  if (npts <= 0) return;
  float* bk = &patterns.BK(1, pat);
  const float* tx = &patterns.TXV(1, pat);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (std::int32_t i = 0; i < npts; ++i) bk[i] = value(tx[i]);
}

void Polynomial(Model_Type& model, Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat) {
  float b[13];
  for (std::int32_t k = 1; k <= 12; ++k) b[k] = B(model, k, pat);
  // A point costs some 9 ns: a long pattern's go on several threads.
  constexpr double Point_Ns = 9.0;
  const int team = orvl::Team_For_Short_Loop(static_cast<double>(it.NPTS) * Point_Ns, omp_get_max_threads());
  Each_Point(patterns, it, pat, team, [&](float abscissa) {
    const float x = std::max(0.1f, abscissa);
    const float t = it.Bkpos != 0.0f ? x / it.Bkpos - 1.0f : 0.0f;
    float v = b[1], tp = 1.0f;
    for (std::int32_t k = 2; k <= 9; ++k) {
      tp *= t;
      v += b[k] * tp;
    }
    return v + b[10] / x + b[11] / (x * x) + b[12] / (x * x * x);
  });
}

/// Scattering vector of abscissa x by the unit of the pattern; 0 where it is not defined.
float Scattering_Vector(const Pattern_Items_Type& it, float x) {
  switch (it.Uni) {
    case X_Unit::Two_Theta: return it.Lambda1 != 0.0f ? std::sin(x / 114.59156f) * 12.566371f / it.Lambda1 : 0.0f;
    case X_Unit::Time_Of_Flight: return x != 0.0f ? 6.2831855f * it.Dtt1_Total / x : 0.0f;
    case X_Unit::Energy: return it.Dtt1_Total != 0.0f ? 6.2831855f * x / it.Dtt1_Total : 0.0f;
    case X_Unit::Q_Value: return x;
    case X_Unit::S_Value: return x / 12.566371f;
    case X_Unit::Laue: break;
  }
  return 0.0f;
}

void Debye_Terms(Model_Type& model, Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat) {
  float a[7], r[7];
  for (std::int32_t m = 1; m <= 6; ++m) a[m] = B(model, 12 + m, pat), r[m] = B(model, 18 + m, pat);
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    const float q = Scattering_Vector(it, patterns.TXV(i, pat));
    if (!(q > 0.0f)) continue;
    float add = 0.0f;
    for (std::int32_t m = 1; m <= 6; ++m) {
      const float qr = q * r[m];
      add += qr == 0.0f ? a[m] : a[m] * std::sin(qr) / qr;
    }
    patterns.BK(i, pat) += add;
  }
}

void Fourier_Series(Model_Type& model, Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat) {
  float b[19];
  for (std::int32_t k = 1; k <= 18; ++k) b[k] = B(model, k, pat);
  const float f = it.Uni == X_Unit::Time_Of_Flight && it.Thmax != 0.0f ? 180.0f / it.Thmax : 1.0f;
  for (std::int32_t i = 1; i <= it.NPTS; ++i) {
    const float x = patterns.TXV(i, pat);
    float v = b[1];
    for (std::int32_t n = 1; n <= 17; ++n) v += b[n + 1] * orvl::Cos_Deg_sp(static_cast<float>(n) * f * x);
    patterns.BK(i, pat) = v;
  }
}

void Chebyshev_Series(Model_Type& model, Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat) {
  float b[25];
  for (std::int32_t k = 1; k <= 24; ++k) b[k] = B(model, k, pat);
  const float c = (it.Thmin + it.Thmax) * 0.5f, w = it.Thmax - it.Thmin;
  // On several threads when there are enough points to pay for them (a point costs some 25 ns).
  constexpr double Point_Ns = 25.0;
  const int team = orvl::Team_For_Work(static_cast<double>(it.NPTS) * Point_Ns, omp_get_max_threads());
  Each_Point(patterns, it, pat, team, [&](float x) {
    const float t = w != 0.0f ? std::clamp(2.0f * (x - c) / w, -1.0f, 1.0f) : 0.0f;
    // b1 + sum b(n+1) cos(n arccos t) = sum b(n+1) T_n(t), summed by Clenshaw's recurrence.
    float u1 = 0.0f, u2 = 0.0f;
    for (std::int32_t n = 23; n >= 1; --n) {
      const float u0 = b[n + 1] + 2.0f * t * u1 - u2;
      u2 = u1, u1 = u0;
    }
    return b[1] + t * u1 - u2;
  });
}

void Additional_Profiles(const Model_Type& model, Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat) {
  const auto& a = patterns.ADD_BACKGROUND_PROFILES;
  if (!a.Allocated() || pat > a.Extent(2)) return;
  const std::int32_t n = std::min<std::int32_t>(it.N_Add_Profiles, static_cast<std::int32_t>(a.Extent(1)));
  const std::int32_t npts = std::min<std::int32_t>(it.NPTS, static_cast<std::int32_t>(a.Extent(0)));
  for (std::int32_t k = 1; k <= n; ++k) {
    const float s = model.GLOBAL_PARAMS(Global_Slot::Add_Background + k, pat).Value;
    for (std::int32_t i = 1; i <= npts; ++i) patterns.BK(i, pat) += s * a(i, k, pat);
  }
}

/// The file part of a polynomial background (Nba = -3), kept by the run set-up: the
/// polynomial rebuilt each cycle is added to it, as at the start.
void File_Part(Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat) {
  const auto& f = patterns.BACKGROUND_FILE_VALUES;
  if (!f.Allocated() || pat > f.Extent(1)) return;
  const std::int32_t npts = std::min<std::int32_t>(it.NPTS, static_cast<std::int32_t>(f.Extent(0)));
  for (std::int32_t i = 1; i <= npts; ++i) patterns.BK(i, pat) += f(i, pat);
}

/// A refinement pattern's background never goes below 0 nor above the largest observed
/// intensity: such values become 0, over every allocated point.
void Clip(Patterns_Type& patterns, const Pattern_Items_Type& it, std::int32_t pat) {
  const std::int64_t m = patterns.BK.Extent(0);
  for (std::int64_t i = 1; i <= m; ++i) {
    float& v = patterns.BK(i, pat);
    if (v < 0.0f || v > it.YMAX) v = 0.0f;
  }
}

}  // namespace

bool BKG_POINTS(Model_Type& model, std::int32_t pat) {
  const Pattern_Items_Type& it = Items(model, pat);
  return it.Bkg_Model == Background_Model::Linear_Points;
}

void Set_Background_Flags(Model_Type& model, Main_State_Type& main_state, std::int32_t pat) {
  const Pattern_Items_Type& it = Items(model, pat);
  main_state.BKG_EACH_CYCLE(pat) = Is_Polynomial_Background(it.Bkg_Model) || BKG_POINTS(model, pat);
  main_state.NBA_ONE_POSITIVE(pat) = it.Bkg_Model == Background_Model::File;
}

void Cycle_Background(Model_Type& model, Patterns_Type& patterns, const Main_State_Type& main_state, std::int32_t pat) {
  if (!main_state.BKG_EACH_CYCLE(pat) || !patterns.BK.Allocated() || !patterns.TXV.Allocated()) return;
  const Pattern_Items_Type& it = Items(model, pat);
  if (it.NPTS > patterns.BK.Extent(0)) return;
  switch (it.Bkg_Model) {
    case Background_Model::Linear_Points: Interpolated(model, patterns, it, pat); break;
    case Background_Model::Chebychev: Chebyshev_Series(model, patterns, it, pat); break;
    case Background_Model::Cosine_Series: Fourier_Series(model, patterns, it, pat); break;
    case Background_Model::Debye_Polynomial:
      Polynomial(model, patterns, it, pat);
      Debye_Terms(model, patterns, it, pat);  // after the polynomial only
      break;
    case Background_Model::Polynomial_12:
      Polynomial(model, patterns, it, pat);
      File_Part(patterns, it, pat);
      break;
    case Background_Model::Polynomial:
    case Background_Model::File:
    case Background_Model::Fourier_Filtering:
    case Background_Model::Spline_Points: Polynomial(model, patterns, it, pat); break;
  }
  if (it.MORE == 2 || it.MORE == 3) Additional_Profiles(model, patterns, it, pat);
  if (Is_Measured(it.Job)) Clip(patterns, it, pat);
}

Point_Background_Type Point_Background_Terms(Model_Type& model, const Patterns_Type& patterns, std::int32_t i, std::int32_t pat) {
  const Pattern_Items_Type& it = Items(model, pat);
  Point_Background_Type r;
  if (it.Bkg_Model != Background_Model::File) {
    r.Value = patterns.BK(i, pat);
    return r;
  }
  const float b1 = B(model, 1, pat), b2 = B(model, 2, pat), b3 = B(model, 3, pat), b4 = B(model, 4, pat);
  const std::int32_t n = it.NPTS;
  const float xi = patterns.TXV(i, pat);
  const float x = (1.0f + b3) * xi + b4;
  // h: fractional index of x in the stored profile; dh: its change with x.
  float h = 1.0f, dh = 0.0f;
  if (it.CONST_STEP == 1) {
    if (it.Step != 0.0f) h = 1.0f + (x - it.Thmin) / it.Step, dh = 1.0f / it.Step;
  } else if (i >= 2) {
    const float span = xi - it.Thmin;
    if (span != 0.0f) {
      dh = static_cast<float>(i - 1) / span;
      h = 1.0f + (x - it.Thmin) * dh;
    }
  }
  float v = patterns.BK(i, pat), slope = 0.0f;
  if (n >= 2) {
    std::int32_t t = static_cast<std::int32_t>(std::clamp(h, -1.0e9f, 1.0e9f));
    t = std::min(t, n - 1);
    if (t <= 0) t = 1;
    const float d = patterns.BK(t + 1, pat) - patterns.BK(t, pat);
    v = d * (h - static_cast<float>(t)) + patterns.BK(t, pat);
    slope = d * dh;
  }
  r.Value = v * b1 + b2;
  r.D_Scale = v;
  r.D_Offset = 1.0f;
  r.D_Stretch = b1 * slope * xi;
  r.D_Shift = b1 * slope;
  return r;
}

float POINT_BACKGROUND(Model_Type& model, const Patterns_Type& patterns, std::int32_t i, std::int32_t pat) {
  return Point_Background_Terms(model, patterns, i, pat).Value;
}

void FOURIER_FILTER_BACKGROUND(const Model_Type& model, Patterns_Type& patterns, std::int32_t pat, std::int32_t m) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(pat);
  const Pattern_Items_Type& it = d.Items;
  const std::int32_t npts = it.NPTS;
  if (npts <= 0) return;
  std::vector<float> w(static_cast<std::size_t>(std::max<std::int64_t>(m, 2 * std::int64_t{npts})), 0.0f);
  for (std::int32_t i = 1; i <= npts; ++i) w[static_cast<std::size_t>(i - 1)] = patterns.Y(i, pat) - patterns.YC(i, pat) - patterns.BK(i, pat);
  for (std::int32_t r = 0; r < std::min(it.Nex, IEXCL); ++r) {
    const float lo = d.Excluded_Low[static_cast<std::size_t>(r)], hi = d.Excluded_High[static_cast<std::size_t>(r)];
    if (!(hi > it.Thmin)) continue;
    const std::int32_t a = std::max(Point_Of(patterns, it, pat, lo), 1), b = std::min(Point_Of(patterns, it, pat, hi), npts);
    for (std::int32_t i = a; i <= b; ++i) w[static_cast<std::size_t>(i - 1)] = 0.0f;
    if (b == npts) break;
  }
  FOURIER_FILTER(w, 2 * npts, it.Fourier_Window, m);
  for (std::int32_t i = 1; i <= npts; ++i) patterns.BK(i, pat) += 2.0f * w[static_cast<std::size_t>(i - 1)];
}

}  // namespace ks
