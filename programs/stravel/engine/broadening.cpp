// broadening.cpp
// Instrumental broadening of the powder spectrum: the entry of a powder calculation
// (the spectrum computed or reused, the cut-off angle near the origin, the kernel of
// the chosen kind), the Gaussian and Lorentzian kernels of constant width and the
// pseudo-Voigt whose widths follow the angle.
//
// The pseudo-Voigt spreads every point over the whole range with its own width. Near
// each source (within 4.5 of its widths) the profile is summed exactly; beyond, the
// Gaussian is nil and the Lorentzian tail, expanded in inverse powers of the distance,
// is summed for all sources at once by convolution. The result equals
// the full sum over every pair of points within 1e-5 of the largest broadened value.
#include <cmath>
#include <complex>

#include "library/numerics/fft.hpp"
#include "programs/stravel/engine/engine_internal.hpp"
#include "programs/stravel/profile_functions/profile_functions.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {

constexpr double Four_Ln2 = 2.7725887;
constexpr double Gauss_Norm = 0.93943727;  // sqrt(4 ln 2 / pi)
/// Half-width of the exact near field of the pseudo-Voigt, in total widths: the
/// Gaussian has fallen to exp(-56) there.
constexpr double Near_Widths = 4.5;

/// First point of the broadened range for the cut-off angle c.
int32_t First_Index(const Layer_Engine_State& st, double c) { return static_cast<int32_t>(0.5 * c / st.d_theta) + 1; }

/// The cut-off test of the kernels: an angle outside [0, th2_max) is reset to 0.
void Check_Cutoff(Layer_Engine_State& st, double& c, const char* lead) {
  if (c >= 0.0 && c < st.th2_max) return;
  Say_Format(st, "(a,a,g12.5,a)", lead, "Cut-off angle ", c, " is out of bounds. Angle reset to zero.");
  c = 0.0;
}

/// A symmetric kernel of weights w(k), k = 0..reach, applied to the spectrum beyond the
/// cut-off.
template <class Weight>
void Apply_Symmetric_Kernel(Layer_Engine_State& st, int32_t i1, int64_t reach, Weight w) {
  const int32_t n = st.n_points;
  for (int32_t i = 1; i <= n; ++i) st.broadened_spectrum(i) = 0.0;
  auto S = [&](int64_t j) { return (j > i1 && j <= n) ? st.spectrum(j) : 0.0; };
  for (int64_t k = 0; k <= reach; ++k) {
    const double wk = k == 0 ? 0.5 * w(k) : w(k);
    for (int32_t i = i1 + 1; i <= n; ++i) st.broadened_spectrum(i) += wk * (S(i - k) + S(i + k));
  }
}

/// The widths and amplitudes of one source point of the pseudo-Voigt.
struct PV_Source {
  float H = 0.0f, eta = 0.0f;
  double Gf = 0.0, Lf = 0.0, delta = 0.0, I = 0.0;
};

struct PV_Setup {
  double s = 0.0;  // 2theta step, degrees
  int32_t i1 = 1;
  bool two_lines = false;
  std::vector<PV_Source> src;  // i1..n_points; fewer when a point fails
  bool failed = false;
};

/// The checks of the pseudo-Voigt and the parameters of every source point; false when
/// the parameters are refused (nothing changed).
bool PV_Prepare(Layer_Engine_State& st, double& c, PV_Setup& set) {
  auto refuse = [&](const char* why) {
    Say(st, why);
    Say(st, "  pseudo-Voigt instrumental broadening not added");
    return false;
  };
  if (st.U == 0.0 && st.V == 0.0 && st.W == 0.0) return refuse("  pseudo-Voigt parameters are zero in PV()");
  if (st.pv_gamma < 0.0f || st.pv_gamma > 1.0f) return refuse("  Illegal pseudo-Voigt gamma value in PV()");
  // Zero size terms give an infinite width.
  if (st.Dg == 0.0f || st.Dl == 0.0f) return refuse("  pseudo-Voigt size parameters Dg and Dl must not be zero in PV()");
  Check_Cutoff(st, c, "  PV: ");
  set.s = 2.0 * st.d_theta * st.RAD2DEG;
  set.i1 = First_Index(st, c);
  for (int32_t i = 1; i <= st.n_points; ++i) st.broadened_spectrum(i) = 0.0;
  const float lambda = static_cast<float>(st.wavelength);
  const float rad2deg = static_cast<float>(st.RAD2DEG), pi = static_cast<float>(st.PI);
  const float g_s = 2.7725887f * lambda * lambda * rad2deg * rad2deg / pi;
  const float l_s = 2.0f * lambda * rad2deg / pi;
  const float dlambda = static_cast<float>(std::abs(st.wavelength2 - st.wavelength));
  set.two_lines = st.wavelength2 != 0.0;
  const float theta0 = static_cast<float>(0.5 * st.th2_min);
  for (int32_t i = set.i1; i <= st.n_points; ++i) {
    const double theta = theta0 + i * st.d_theta;
    const float T = static_cast<float>(std::tan(theta)), C = static_cast<float>(std::cos(theta));
    const float radicand = static_cast<float>(st.U) * T * T + static_cast<float>(st.V) * T +
                           static_cast<float>(st.W) + g_s / (st.Dg * st.Dg * C * C);
    PV_Source p;
    const float HL = st.x * T + l_s / (st.Dl * C);
    if (radicand >= 0.0f) profiles::TCH_Width_Eta(std::sqrt(radicand), HL, p.H, p.eta);
    if (radicand < 0.0f || !(p.H > 0.0f)) {
      Say_Format(st, "(a,g12.5)", " ERROR: pseudo-Voigt spread function is complex at theta = ", i * st.d_theta);
      Say(st, "   u, v, w parameters are illegal.");
      Say(st, "   pseudo-Voigt instrumental broadening not added");
      set.failed = true;
      break;
    }
    p.Gf = (1.0 - p.eta) * Gauss_Norm * set.s / p.H;
    p.Lf = 2.0 * p.eta * set.s / (st.PI * p.H);
    p.delta = 2.0 * T * dlambda / lambda * st.RAD2DEG;
    p.I = static_cast<float>(st.spectrum(i));
    st.pv_gamma = p.eta;
    set.src.push_back(p);
  }
  return true;
}

/// The profile of one source at the offset d (degrees) of one line.
double PV_Value(const PV_Source& p, double d) {
  const double y = (d / p.H) * (d / p.H);
  return (p.Gf * std::exp(-Four_Ln2 * y) + p.Lf / (1.0 + 4.0 * y)) * p.I;
}

/// Adds source i's two lines to the targets t of [lo, hi].
void Add_Exact(Layer_Engine_State& st, const PV_Setup& set, int32_t i, int64_t lo, int64_t hi) {
  const PV_Source& p = set.src[static_cast<size_t>(i - set.i1)];
  lo = std::max<int64_t>(lo, set.i1);
  hi = std::min<int64_t>(hi, st.n_points);
  for (int64_t t = lo; t <= hi; ++t) {
    const double d = (t - i) * set.s;
    double v = PV_Value(p, d);
    if (set.two_lines) v += st.wavelength_ratio * PV_Value(p, d - p.delta);
    st.broadened_spectrum(t) += v;
  }
}

}  // namespace

void TCH_WIDTH_ETA(float HG, float HL, float& H, float& eta) { profiles::TCH_Width_Eta(HG, HL, H, eta); }

bool FIND_CUTOFF_ANGLE(Layer_Engine_State& st, double& c) {
  const int64_t m = static_cast<int64_t>((st.th2_max - st.th2_min) * 0.5 / st.d_theta) + 1;
  for (int64_t i = 3; i <= m && i <= Max_Spectrum; ++i)
    if (st.spectrum(i) > st.spectrum(i - 1)) {
      c = (i - 1) * st.d_theta;
      return true;
    }
  Say(st, " No peaks were found in spectrum.");
  return true;
}

bool GAUSSN(Layer_Engine_State& st, double& c) {
  if (st.fwhm <= 0.0) {
    Say_Format(st, "(1x,a,g12.5,a)", "Illegal FWHM ", st.fwhm, " in GAUSSN.");
    Say(st, " => Gaussian instrumental broadening not added");
    return false;
  }
  const double sigma = st.fwhm / 2.3548200450309493;
  Check_Cutoff(st, c, " GAUSSN: ");
  const double s = 2.0 * st.d_theta * st.RAD2DEG;
  const double a = s / (std::sqrt(st.TWO_PI) * sigma), b = 0.5 * std::pow(s / sigma, 2);
  const int64_t reach = std::min<int64_t>(detail::Nint(40.0 * sigma / s), st.n_points);
  Apply_Symmetric_Kernel(st, First_Index(st, c), reach, [&](int64_t k) { return a * std::exp(-b * k * k); });
  return true;
}

bool LORNZN(Layer_Engine_State& st, double& c) {
  if (st.fwhm <= 0.0) {
    Say_Format(st, "(1x,a,g12.5,a)", "Illegal FWHM ", st.fwhm, " in LORNZN()");
    Say(st, " Lorentzian instrumental broadening not added");
    return false;
  }
  Check_Cutoff(st, c, " LORNZN: ");
  const double s = 2.0 * st.d_theta * st.RAD2DEG;
  const double A = 2.0 * s / (st.PI * st.fwhm), B = std::pow(2.0 * s / st.fwhm, 2);
  Apply_Symmetric_Kernel(st, First_Index(st, c), st.n_points, [&](int64_t k) { return A / (1.0 + B * k * k); });
  return true;
}

bool PV_Direct_Sum(Layer_Engine_State& st, double& c) {
  PV_Setup set;
  if (!PV_Prepare(st, c, set)) return false;
  for (size_t m = 0; m < set.src.size(); ++m) Add_Exact(st, set, set.i1 + static_cast<int32_t>(m), set.i1, st.n_points);
  return !set.failed;
}

namespace {

/// The far-field coefficients of one line of one source: the Lorentzian tail
/// sum_p c[p] / e^p, p = 2..6, at the grid offset e (degrees) from the line's grid centre.
struct Tail {
  std::array<double, 7> c{};
  double Value(double e) const {
    const double x = 1.0 / e;
    double v = 0.0, power = x * x;
    for (int p = 2; p <= 6; ++p, power *= x) v += c[static_cast<size_t>(p)] * power;
    return v;
  }
};

/// The tail of the first line: L (u/e^2 - u^2/e^4 + u^3/e^6), u = H^2/4.
Tail First_Line_Tail(double L, double u) {
  Tail t;
  t.c[2] = L * u;
  t.c[4] = -L * u * u;
  t.c[6] = L * u * u * u;
  return t;
}

/// The tail of the second line, whose centre lies eps beyond its grid centre, expanded
/// in eps: L (u/(e - eps)^2 - u^2/(e - eps)^4 + u^3/(e - eps)^6).
Tail Second_Line_Tail(double L, double u, double eps) {
  Tail t;
  const double e2 = eps * eps;
  t.c[2] = L * u;
  t.c[3] = L * 2.0 * u * eps;
  t.c[4] = L * (3.0 * u * e2 - u * u);
  t.c[5] = L * (4.0 * u * e2 * eps - 4.0 * u * u * eps);
  t.c[6] = L * (5.0 * u * e2 * e2 - 10.0 * u * u * e2 + u * u * u);
  return t;
}

}  // namespace

bool PV(Layer_Engine_State& st, double& c) {
  PV_Setup set;
  if (!PV_Prepare(st, c, set)) return false;
  const int32_t n_src = static_cast<int32_t>(set.src.size());
  if (n_src == 0) return !set.failed;
  // Each source's near field reaches Near_Widths of its own width; beyond the common
  // cut-off W0 its tail is summed by the convolution, and between W0 and its own reach
  // the tail that the convolution adds is taken off again.
  std::vector<int64_t> reach(static_cast<size_t>(n_src)), grid_shift(static_cast<size_t>(n_src), 0);
  int64_t W_min = INT64_MAX, W_max = 0, q_max = 0;
  for (int32_t m = 0; m < n_src; ++m) {
    const PV_Source& p = set.src[static_cast<size_t>(m)];
    const int64_t W = static_cast<int64_t>(std::ceil(Near_Widths * p.H / set.s)) + 1;
    reach[static_cast<size_t>(m)] = W;
    W_min = std::min(W_min, W);
    W_max = std::max(W_max, W);
    if (set.two_lines) grid_shift[static_cast<size_t>(m)] = detail::Nint(p.delta / set.s);
    q_max = std::max(q_max, grid_shift[static_cast<size_t>(m)]);
  }
  const int64_t n_t = st.n_points - set.i1 + 1;
  if (2 * W_max >= n_t || q_max >= n_t) {
    // Every pair lies within the near field (or the second line beyond the range).
    for (int32_t m = 0; m < n_src; ++m) Add_Exact(st, set, set.i1 + m, set.i1, st.n_points);
    return !set.failed;
  }
  // A cut-off of at least a quarter of the widest reach keeps the tail series of every
  // source convergent (and its terms of one size) at the cut-off.
  const int64_t W0 = std::max(W_min, (W_max + 3) / 4);
  const int64_t n_s = n_t + q_max;
  int64_t N = 2;
  while (N < n_s + n_t) N *= 2;
  const double W0s = W0 * set.s;
  std::array<std::vector<std::complex<float>>, 5> coeff;
  for (auto& v : coeff) v.assign(static_cast<size_t>(N), 0.0f);
  auto place = [&](int64_t j, const Tail& t) {
    for (int p = 2; p <= 6; ++p)
      coeff[static_cast<size_t>(p - 2)][static_cast<size_t>(j)] += static_cast<float>(t.c[static_cast<size_t>(p)] / std::pow(W0s, p));
  };
  auto near = [&](const PV_Source& p, int32_t i, bool second, int64_t centre, int64_t W, const Tail& tail) {
    const double shift = second ? p.delta : 0.0, weight = second ? st.wavelength_ratio : 1.0;
    const int64_t lo = std::max<int64_t>(centre - W, set.i1), hi = std::min<int64_t>(centre + W, st.n_points);
    for (int64_t t = lo; t <= hi; ++t) {
      double v = weight * PV_Value(p, (t - i) * set.s - shift);
      const int64_t m = t - centre;
      if (m > W0 || m < -W0) v -= tail.Value(m * set.s);
      st.broadened_spectrum(t) += v;
    }
  };
  for (int32_t m = 0; m < n_src; ++m) {
    const PV_Source& p = set.src[static_cast<size_t>(m)];
    const int32_t i = set.i1 + m;
    const double L = p.Lf * p.I, u = 0.25 * double(p.H) * p.H;
    // Up to the cut-off every source is summed exactly, whatever its own reach.
    const int64_t W = std::max(reach[static_cast<size_t>(m)], W0);
    const Tail first = First_Line_Tail(L, u);
    place(m, first);
    near(p, i, false, i, W, first);
    if (!set.two_lines) continue;
    const int64_t q = grid_shift[static_cast<size_t>(m)];
    const Tail second = Second_Line_Tail(st.wavelength_ratio * L, u, p.delta - q * set.s);
    place(m + q, second);
    near(p, i, true, i + q, W, second);
  }
  std::vector<std::complex<float>> total(static_cast<size_t>(N), 0.0f), kernel(static_cast<size_t>(N));
  for (int p = 2; p <= 6; ++p) {
    std::fill(kernel.begin(), kernel.end(), 0.0f);
    for (int64_t m = W0 + 1; m <= std::max(n_t, n_s); ++m) {
      const float v = static_cast<float>(std::pow(double(W0) / m, p));
      if (m < n_t) kernel[static_cast<size_t>(m)] = v;
      if (m < n_s) kernel[static_cast<size_t>(N - m)] = (p % 2 == 0) ? v : -v;
    }
    auto& a = coeff[static_cast<size_t>(p - 2)];
    orvl::Fft_Core(a);
    orvl::Fft_Core(kernel);
    for (int64_t f = 0; f < N; ++f) total[static_cast<size_t>(f)] += a[static_cast<size_t>(f)] * kernel[static_cast<size_t>(f)];
  }
  orvl::Fft_Core(total, "INV");
  for (int64_t t = 0; t < n_t; ++t) st.broadened_spectrum(set.i1 + t) += total[static_cast<size_t>(t)].real();
  return !set.failed;
}

void GOSPEC(Layer_Engine_State& st, const std::string& infile, const std::string& /*outfile*/, bool& ok) {
  if (st.front.recompute_spectrum || st.front.evaluation_count == 0) ok = GETSPC(st, AGLQ16, infile);
  if (!ok) return;
  double c = 0.0;
  if (st.th2_min == 0.0 && st.trim_origin) FIND_CUTOFF_ANGLE(st, c);
  // A kernel that refuses its parameters fails this calculation; the broadening kind
  // stays as chosen, so that a refinement is not carried on without it.
  switch (st.broadening) {
    case GAUSSIAN_FWHM: ok = GAUSSN(st, c); break;
    case LORENTZIAN_FWHM: ok = LORNZN(st, c); break;
    case PSEUDO_VOIGT:
    case GAUSSIAN_UVW:
    case LORENTZIAN_UVW: ok = PV(st, c); break;
    case NO_BROADENING: break;
    default: {
      const std::string line = " Instrumental broadening type is undefined in GOSPEC.";
      Say(st, line);
      ok = false;
      throw Engine_Stop_Of(line, true);
    }
  }
}

}  // namespace stravel
