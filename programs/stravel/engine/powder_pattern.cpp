// powder_pattern.cpp
// The powder spectrum of the faulted crystal before instrumental broadening: every rod
// of the independent wedge integrated bin by bin of the Bragg angle, corrected for the
// Lorentz-polarisation factor and the multiplicity, spread over neighbouring bins for
// layers of finite width, with the list of the reflections crossed.
#include <algorithm>
#include <cmath>
#include <utility>

#include "programs/stravel/engine/engine_internal.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {

struct Step {
  int32_t from, to;  // the transition from -> to
};

/// The closed stacking cycles of one length (1 to 4), as lists of transitions.
std::vector<std::vector<Step>> Cycles_Of_Length(const Layer_Engine_State& st, int32_t length) {
  const int32_t n = st.n_layer_types;
  auto allowed = [&](int32_t from, int32_t to) { return st.allowed_transition(to, from) != 0; };
  auto closed = [&](std::vector<int32_t> path) {
    std::vector<Step> steps;
    for (size_t s = 0; s < path.size(); ++s) {
      const int32_t a = path[s], b = path[(s + 1) % path.size()];
      if (!allowed(a, b)) return std::vector<Step>{};
      steps.push_back({a, b});
    }
    return steps;
  };
  std::vector<std::vector<Step>> cycles;
  auto add = [&](std::vector<int32_t> path) {
    auto c = closed(std::move(path));
    if (!c.empty()) cycles.push_back(std::move(c));
  };
  for (int32_t i = 1; i <= n; ++i) {
    if (length == 1) add({i});
    for (int32_t j = i + 1; j <= n; ++j) {
      if (length == 2) add({i, j});
      for (int32_t k = j + 1; k <= n; ++k) {
        if (length == 3) {
          add({i, j, k});
          add({i, k, j});
        }
        for (int32_t m = k + 1; m <= n && length == 4; ++m) {
          add({i, j, k, m});
          add({i, j, m, k});
          add({i, k, j, m});
          add({i, k, m, j});
          add({i, m, j, k});
          add({i, m, k, j});
        }
      }
    }
  }
  return cycles;
}

void Report_Zero_Cycle(Layer_Engine_State& st, const std::vector<Step>& cycle) {
  if (cycle.size() == 1) {
    Say(st, " L_STEP: Non-physical z-component of stacking vector.");
    Say_Format(st, "(1x,a,i2,a,i2,a)", "Rz(", cycle[0].from, ",", cycle[0].to, ") = 0.0");
    return;
  }
  Say(st, " L_STEP:Non-physical z-components of stacking vectors");
  std::string line = " ";
  for (size_t s = 0; s < cycle.size(); ++s)
    line += orvl::Fortran_Write("(a,i2,a,i2,a)", s == 0 ? "Rz(" : " + Rz(", cycle[s].from, ",", cycle[s].to, ")");
  Say(st, line + " = 0.0");
}

}  // namespace

double L_STEP(Layer_Engine_State& st, bool& ok) {
  bool found = false, commensurate = true;
  double t0 = 0.0, t = 0.0;
  for (int32_t length = 1; length <= 4 && !found; ++length) {
    for (const auto& cycle : Cycles_Of_Length(st, length)) {
      found = true;
      t = 0.0;
      for (const Step& s : cycle) t += st.stack_vector(s.to, s.from)[2];
      if (t == 0.0) {
        Report_Zero_Cycle(st, cycle);
        ok = false;
        st.l_periodic = false;
        return 0.0;
      }
      if (t0 == 0.0) {
        t0 = t;
        continue;
      }
      const double x = t / t0;
      if (std::abs(std::round(x) - x) > 0.001 * x) commensurate = false;
    }
  }
  st.l_periodic = found && commensurate && t != 0.0;
  return st.l_periodic ? 1.0 / t : 0.0;
}

void RECORD_REFLECTION(Layer_Engine_State& st, int32_t h, int32_t k, double l) {
  const double L = std::round(l);
  if (std::abs(L - l) >= 0.01) return;
  const int32_t Li = static_cast<int32_t>(L);
  for (const Reflection_Type& r : st.reflections)
    if (r.h == h && r.k == k && r.l == Li) return;
  const double q2 = st.s_ll * L * L + st.s_hh * h * h + st.s_kk * k * k + st.s_hk * h * k;
  st.reflections.push_back(
      {h, k, Li, static_cast<float>(2.0 * st.RAD2DEG * std::asin(st.wavelength * std::sqrt(q2) / 2.0))});
}

void SPREAD_FINITE_WIDTH(Layer_Engine_State& st, int32_t h, int32_t k, double l_lo, double l_hi, double I,
                         int32_t bin, int32_t n) {
  const double lm = 0.5 * (l_lo + l_hi);
  auto add = [&](int32_t b, double v) {
    if (b >= 1 && b <= n) st.spectrum(b) += v;
  };
  if (h == 0 && k == 0 && I > 10.0 * st.threshold_intensity) {
    double rho = st.width_a / st.width_b;
    if (rho > 1.0) rho = 1.0 / rho;
    const double kappa =
        2.0 * lm * st.d_theta / (st.wavelength * st.cell_c * st.width_hk_scale * st.width_hk_scale);
    auto tail = [&](int32_t i) {
      double C = 1.0 / (kappa * i + 1.0);
      return C * ((1.0 - rho) * C * std::sqrt(static_cast<double>(i)) + rho);
    };
    // The tail ends at its first value below 1e-5 (included); the count is bounded so
    // that a degenerate width cannot loop without end.
    double S = 0.0;
    int32_t last = 0;
    for (int32_t i = 1; i <= 2 * Max_Spectrum; ++i) {
      const double C = tail(i);
      S += C;
      last = i;
      if (C < 1e-5) break;
    }
    for (int32_t i = 1; i <= last; ++i) add(bin + i - 1, I * tail(i) / S);
    return;
  }
  const double q = std::sqrt(Q2_At(st, h, k, lm));
  const double r = q > 0.0 ? st.W_hk / q : 0.0;
  const double s = st.width_table_step;
  const double D = (r <= 0.0 || s <= 0.0) ? 201.0 : st.d_theta / (r * s);
  auto weight = [&](int32_t w) {
    const double x = w * D;
    const int32_t qi = static_cast<int32_t>(x);
    return (1.0 - (x - qi)) * st.width_table(qi) + (x - qi) * st.width_table(qi + 1);
  };
  double S = 1.0;
  int32_t reach = 0;
  for (int32_t w = 1; static_cast<int32_t>(w * D) < 100; ++w) {
    S += 2.0 * weight(w);
    reach = w;
  }
  add(bin, I / S);
  for (int32_t w = 1; w <= reach; ++w) {
    const double P = I * weight(w) / S;
    add(bin + w, P);
    add(bin - w, P);
  }
}

bool GETSPC(Layer_Engine_State& st, L_Integrator FN, const std::string& /*infile*/) {
  const double theta_min = 0.5 * st.th2_min, theta_max = 0.5 * st.th2_max;
  if (!(st.d_theta > 0.0 && theta_max >= theta_min && std::isfinite(theta_max - theta_min))) {
    Say(st, " ERROR: Illegal angular range in GETSPC.");
    return false;
  }
  int64_t n = static_cast<int64_t>((theta_max - theta_min) / st.d_theta + 1.0);
  if (n > Max_Spectrum) {
    st.d_theta = (theta_max - theta_min) / (Max_Spectrum - 1);
    n = static_cast<int64_t>((theta_max - theta_min) / st.d_theta + 1.0);
    n = std::min<int64_t>(n, Max_Spectrum);
    Say(st, " ");
    Say_Format(st, "(a,g12.5)", " d_theta is too small and has been adjusted to ", 2.0 * st.d_theta * st.RAD2DEG);
  }
  st.spectrum.Fill(0.0);
  bool ok = true;
  L_STEP(st, ok);
  if (!ok) return false;
  const double lambda = st.wavelength;
  auto Q = [&](double theta) { return 2.0 * std::sin(theta) / lambda; };
  // Point i stands for theta_min + (i - 1) d_theta, and its value is the intensity of the
  // bin centred there: the range integrated reaches half a step beyond both ends.
  const double edge_lo = std::max(0.0, theta_min - 0.5 * st.d_theta);
  const double edge_hi = std::min(0.5 * st.PI, theta_max + 0.5 * st.d_theta);
  auto upper_edge = [&](int64_t bin) { return theta_min + (static_cast<double>(bin) - 0.5) * st.d_theta; };
  const double Q_max = Q(edge_hi), Q_min = Q(edge_lo);
  const double det = 4.0 * st.s_hh * st.s_kk - st.s_hk * st.s_hk;
  if (det <= 0.0) {
    Say(st, " Illegal cell parameters in GETSPC.");
    Say_Format(st, "(a,g12.5)", " 4*a0*b0-d0*d0 = ", det);
    return false;
  }
  const double r = 2.0 * Q_max * std::sqrt(1.0 / det);
  const int32_t h_lim = static_cast<int32_t>(std::sqrt(st.s_kk) * r);
  const int32_t k_lim = static_cast<int32_t>(std::sqrt(st.s_hh) * r);
  st.reflections.clear();
  st.reflections.reserve(static_cast<size_t>(80 * (2 * h_lim + 1) * (2 * k_lim + 1)));
  const double S_polar = std::sqrt(st.s_hh * st.s_kk - st.s_hk * st.s_hk / 4.0);
  const int32_t bins = static_cast<int32_t>(n);

  for (int32_t h = -h_lim; h <= h_lim; ++h)
    for (int32_t k = -k_lim; k <= k_lim; ++k) {
      const double Qhk2 = st.s_hh * h * h + st.s_kk * k * k + st.s_hk * h * k;
      if (Qhk2 > Q_max * Q_max) continue;
      const bool rod00 = h == 0 && k == 0;
      const double phi = rod00 ? st.wedge_theta1 : std::atan2(S_polar * k, st.s_hh * h + st.s_hk * k / 2.0);
      const double dlo = st.wedge_theta1 - phi, dhi = st.wedge_theta2 - phi;
      bool integrate;
      if (dlo * dhi > 0.001) integrate = st.symmetry_code == 1;
      else if (st.no_vertical_mirror && dhi <= 0.001) integrate = st.symmetry_code == 1;
      else integrate = st.symmetry_code != 11 || rod00;
      if (!integrate) continue;
      const bool edge = std::abs(dlo) <= 0.001 || std::abs(dhi) <= 0.001;

      PREPARE_HK_TERMS(st, h, k);
      if (st.finite_width) {
        const double g = st.PI - st.cell_gamma;
        st.W_hk = lambda / 4.0 *
                  std::sqrt(st.s_kk * std::pow(k / st.width_b, 2) +
                            st.s_hh * std::pow((h + k * std::cos(g)) / (st.width_a * std::sin(g)), 2));
      }
      double theta_s, l_s;
      if (rod00) {
        // The origin is never integrated: the rod starts one step away from it.
        theta_s = std::max(edge_lo, std::min(st.d_theta, theta_max));
        l_s = std::sqrt(std::max(0.0, (std::pow(Q(theta_s), 2) - Qhk2) / st.s_ll));
      } else {
        const double theta_hk = std::asin(std::min(1.0, lambda * std::sqrt(Qhk2) / 2.0));
        if (edge_lo <= theta_hk) {
          theta_s = theta_hk;
          l_s = 0.0;
        } else {
          l_s = std::sqrt(std::max(0.0, (Q_min * Q_min - Qhk2) / st.s_ll));
          theta_s = edge_lo;
        }
      }
      RECORD_REFLECTION(st, h, k, l_s);
      // The rod is integrated bin by bin from its start: a first piece up to the upper edge
      // of the bin it starts in, then whole bins to the end of the range.
      const int64_t i0 = static_cast<int64_t>(std::floor((theta_s - theta_min) / st.d_theta + 0.5)) + 1;
      double l_hi = l_s, theta_hi = theta_s;
      for (int64_t bin = i0; bin <= bins && theta_hi < edge_hi; ++bin) {
        const double theta_lo = theta_hi;
        theta_hi = std::min(upper_edge(bin), edge_hi);
        if (theta_hi <= theta_lo) continue;
        const double l_lo = l_hi;
        l_hi = std::sqrt(std::max(0.0, (std::pow(Q(theta_hi), 2) - Qhk2) / st.s_ll));
        bool fine = true;
        st.l_moment = 0.0;
        double I = st.l_periodic ? AGLQ16(st, h, k, l_lo, l_hi, fine) : FN(st, h, k, l_lo, l_hi, fine);
        if (!fine) {
          Say(st, " GLQ16 returned error in GETSPC.");
          return false;
        }
        // Where the intensity lies within the bin, from its first moment in l: a sharp
        // Bragg peak is shared between the two points around it so that it keeps its
        // position, not that of the point it falls next to.
        double place = static_cast<double>(bin);
        if (I > 0.0 && l_hi > l_lo) {
          const double l_c = std::clamp(st.l_moment / I, l_lo, l_hi);
          const double theta_c = std::asin(std::min(1.0, lambda * std::sqrt(Qhk2 + st.s_ll * l_c * l_c) / 2.0));
          place = (theta_c - theta_min) / st.d_theta + 1.0;
        }
        const double tc = 0.5 * (theta_lo + theta_hi);
        const double lorentz = 2.0 / (std::sin(tc) * std::sin(2.0 * tc));
        switch (st.radiation) {
          case X_RAY: I *= lorentz * (1.0 + std::pow(std::cos(2.0 * tc), 2)); break;
          case NEUTRON:
          case ELECTRON: I *= lorentz; break;
          default: Say(st, " ERROR: Radiation type is undefined in GETSPC"); return false;
        }
        if (!rod00) {
          I *= st.wedge_multiplicity;
          if (edge) I *= st.wedge_l_factor;
        }
        RECORD_REFLECTION(st, h, k, l_hi);
        // The two points around the place, the nearer one with the larger share; a point
        // beyond the range leaves its share to the other.
        int64_t below = static_cast<int64_t>(std::floor(place));
        double upper_share = place - static_cast<double>(below);
        if (below < 1) below = 1, upper_share = 0.0;
        if (below >= bins) below = bins, upper_share = 0.0;
        const std::pair<int64_t, double> shares[2] = {{below, I * (1.0 - upper_share)}, {below + 1, I * upper_share}};
        for (const auto& [point, part] : shares) {
          if (part == 0.0) continue;
          if (!st.finite_width) {
            st.spectrum(static_cast<int32_t>(point)) += part;
          } else {
            SPREAD_FINITE_WIDTH(st, h, k, l_lo, l_hi, part, static_cast<int32_t>(point), bins);
          }
        }
      }
    }
  return true;
}

}  // namespace stravel
