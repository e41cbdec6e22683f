// streaks.cpp
// Intensity profiles along reciprocal-space streaks: each streak integrated over
// successive l steps with the 2-theta of every step, then broadened on its own with
// the angle-dependent pseudo-Voigt widths of the powder spectrum.
#include <cmath>

#include "programs/stravel/engine/engine_internal.hpp"
#include "programs/stravel/profile_functions/profile_functions.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {

/// The number of steps of a streak of bounds l0, l1 and step dl.
int64_t Step_Count(double l0, double l1, double dl) { return detail::Nint((l1 - l0) / dl + 1.0); }

/// The index list p(1..n+1) of the streaks: the front end's when it has one of the
/// right length, else built from the step counts of the streaks.
std::vector<int32_t> Streak_Start(const Layer_Engine_State& st) {
  const auto& streaks = st.front.streaks;
  if (st.front.streak_start.size() == streaks.size() + 1) return st.front.streak_start;
  std::vector<int32_t> p(streaks.size() + 1, 1);
  for (size_t g = 0; g < streaks.size(); ++g) {
    const Streak_Type& s = streaks[g];
    double dl = s.dl_streak;
    if (dl == 0.0) dl = (double(s.l1_streak) - s.l0_streak) / 500.0;
    if ((s.l1_streak > s.l0_streak) != (dl > 0.0)) dl = -dl;
    const int32_t c = s.l1_streak == s.l0_streak ? 0 : static_cast<int32_t>(Step_Count(s.l0_streak, s.l1_streak, dl));
    p[g + 1] = p[g] + c - (g + 1 == streaks.size() ? 1 : 0);
  }
  return p;
}

/// Broadens the points first..last of one streak into dst.
void Broaden_Range(Layer_Engine_State& st, Table1<double>& dst, const Table1<double>& src,
                   const Table1<float>& angle, const std::array<double, 6>& par, int32_t first, int32_t last) {
  const float lambda = static_cast<float>(st.wavelength);
  const float rad2deg = static_cast<float>(st.RAD2DEG), pi = static_cast<float>(st.PI);
  const float Dg = static_cast<float>(par[4]), Dl = static_cast<float>(par[5]);
  const float g_s = 2.7725887f * lambda * lambda * rad2deg * rad2deg / (pi * Dg * Dg);
  const float l_s = 2.0f * lambda * rad2deg / (pi * Dl);
  for (int32_t k = first; k <= last; ++k) {
    const double theta = angle(k) * st.DEG2RAD / 2.0;
    const float C = static_cast<float>(std::cos(theta)), T = static_cast<float>(std::tan(theta));
    const float HG = std::sqrt((static_cast<float>(par[0]) * T + static_cast<float>(par[1])) * T +
                               static_cast<float>(par[2]) + g_s / (C * C));
    const float HL = static_cast<float>(par[3]) * T + l_s / C;
    std::array<float, 2> pv{};
    profiles::TCH_Width_Eta(HG, HL, pv[0], pv[1]);
    for (int32_t t = first; t <= last; ++t)
      dst(t) += profiles::PseudoVoigt_Profile(angle(t) - angle(k), pv) * src(k);
  }
}

}  // namespace

void INTEGRATE_STREAKS(Layer_Engine_State& st, L_Integrator FN, const std::string& /*name*/, bool& ok) {
  const std::vector<int32_t> p = Streak_Start(st);
  const double lambda = st.wavelength;
  for (size_t g = 0; g < st.front.streaks.size(); ++g) {
    const Streak_Type& s = st.front.streaks[g];
    const int32_t h = s.h_streak, k = s.k_streak;
    const double l0 = s.l0_streak, l1 = s.l1_streak;
    if (l1 == l0) {
      Say(st, " => Illegal input: l0 equals l1");
      Say_Format(st, "(a,f10.5)", " => ERROR encountered in streak integration at l = ", l0);
      ok = false;
      return;
    }
    double dl = s.dl_streak;
    if (dl != 0.0) {
      if (l1 > l0 && dl < 0.0) {
        Say(st, " => l1 is greater than l0. +ve dl assumed");
        dl = -dl;
      } else if (l1 < l0 && dl > 0.0) {
        Say(st, " => l0 is greater than l1. -ve dl assumed");
        dl = -dl;
      }
    } else {
      Say(st, " => Illegal zero value of dl entered");
      dl = (l1 - l0) / 500.0;
      Say_Format(st, "(a,f10.5,a)", " => A value of ", dl, " is assumed");
    }
    const bool electron_origin = st.radiation == ELECTRON && h == 0 && k == 0 && l0 * l1 <= 0.0;
    if (electron_origin) {
      Say(st, " => Cannot scan the origin with electron radiation");
      Say(st, " => Origin will be skipped.");
    }
    const double limit = 4.0 / (lambda * lambda);
    for (double l : {l0, l1})
      if (Q2_At(st, h, k, l) > limit) Say_Format(st, "(1x,i3,i3,f10.5,a)", h, k, l, " exceeds 180 degree scattering angle!");
    PREPARE_HK_TERMS(st, h, k);
    const int64_t n = Step_Count(l0, l1, dl);
    for (int64_t j = 1; j <= n; ++j) {
      const double a = l0 + (j - 1) * dl, b = a + dl;
      const double mid = a + dl / 2.0;
      const int64_t index = p[g] + j - 1;
      double v = 0.0;
      float two_theta = 180.0f;
      const double q2 = Q2_At(st, h, k, mid);
      // Steps beyond the limiting sphere have no angle and no intensity; the step of the
      // 00l rod through the origin is skipped with electrons, where the form factor has
      // no finite value.
      if (q2 <= limit) {
        const double theta = std::asin(lambda / 2.0 * std::sqrt(q2));
        two_theta = static_cast<float>(2.0 * theta * st.RAD2DEG);
        if (!(electron_origin && a * b <= 0.0)) {
          v = FN(st, h, k, std::min(a, b), std::max(a, b), ok);
          if (!ok) {
            Say_Format(st, "(a,f10.5)", " => ERROR encountered in streak integration at l = ", a);
            return;
          }
          if (st.radiation == X_RAY) v *= detail::Polarisation(theta);
        }
      }
      st.spectrum(index) = v;
      st.streak_angle(index) = two_theta;
    }
  }
}

void BROADEN_STREAKS(Layer_Engine_State& st, Table1<double>& dst, const Table1<double>& src,
                     const Table1<float>& angle, bool unbroaden, const std::array<double, 6>& par,
                     const std::vector<int32_t>& ranges, int32_t n) {
  if (unbroaden) {
    for (int32_t i = 1; i <= Max_Spectrum; ++i) dst(i) = src(i);
    return;
  }
  for (int32_t i = 1; i <= st.n_points; ++i) dst(i) = 0.0;
  // Each range ends at its streak's own last point: p(g + 1) is the first point of the
  // next streak, except for the last streak, whose p(n + 1) is its own last point.
  for (int32_t g = 1; g <= n; ++g) {
    const int32_t first = ranges[static_cast<size_t>(g - 1)];
    const int32_t last = g < n ? ranges[static_cast<size_t>(g)] - 1 : ranges[static_cast<size_t>(g)];
    Broaden_Range(st, dst, src, angle, par, first, last);
  }
}

void CALC_STREAK_PROFILE(Layer_Engine_State& st, const std::string& infile, const std::string& /*outfile*/, bool& ok) {
  Say(st, " ");
  INTEGRATE_STREAKS(st, st.front.adapt_quad == 1 ? AGLQ16 : GLQ16, infile, ok);
  const std::array<double, 6> par = {st.U, st.V, st.W, st.x, st.Dg, st.Dl};
  BROADEN_STREAKS(st, st.broadened_spectrum, st.spectrum, st.streak_angle, st.front.unbroaden, par, Streak_Start(st),
                  static_cast<int32_t>(st.front.streaks.size()));
}

}  // namespace stravel
