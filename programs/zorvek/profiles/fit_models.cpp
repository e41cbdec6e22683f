// fit_models.cpp
// Per-point profiles, derivatives and residual callbacks of the constant-wavelength and
// time-of-flight fits.
#include "programs/zorvek/profiles/fit_models.hpp"

#include <algorithm>
#include <cmath>

#include "library/numerics/axial_divergence.hpp"
#include "library/numerics/peak_functions.hpp"
#include "library/text/fortran_format.hpp"

namespace zv {

namespace {

// Calculates a whole pattern one observation at a time, with its derivatives, and turns it into
// weighted residuals or a Jacobian. Fit_Residuals merges the trial values of the free parameters
// into a working vector, then calls the point function of the chosen model for observations 1, 2,
// 3 and so on. Observation 1 refills the peak cache in Fit_Model_Type and the later ones read it,
// so a sweep has to start there after a parameter change. Parameters are numbered from 1 in a
// fixed order that the whole code relies on: globals, background heights, then one block per peak.
constexpr double Deg_Per_Rad = 57.29578;
constexpr double Two_Deg_Per_Rad = 114.59156;
constexpr double Fwhm_Per_Sigma = 2.35482;
constexpr double Ln4 = 1.3862944;
constexpr double TOF_Window = 15.0;

/// The first parameter of the background heights: value Offset + k is height k.
constexpr int32_t CW_Bgr_Offset = 9, TOF_Bgr_Offset = 6;

// Keeps the peak loops inside the fixed caches: a vector too short for its layout gives 0 instead
// of a negative count, and peaks past Max_Fit_Model_Peaks are left out of the sum.
int32_t Cache_Count(int32_t n) { return std::clamp(n, 0, Max_Fit_Model_Peaks); }

std::string Number_Text(int32_t k) { return std::to_string(k); }

/// Background at x from the polyline through the background points, with the two heights
/// it takes and their weights 1 - F and F.
struct Background_Value {
  float b = 0.0f;
  int32_t k = 1;   ///< interval from 1: heights k and k + 1
  // Fraction of the way from point k to point k + 1.
  float F = 0.0f;
  bool second = true;  ///< height k + 1 exists
};

// Takes the first interval that holds x, ends included, and interpolates between its two heights.
// With abscissae 10, 20, 40 and x = 25 it gives k = 2 and F = 5 / 20 = 0.25, so b is 0.75 of
// height 2 plus 0.25 of height 3. At x = 20 the lower interval wins with F = 1, which gives the
// same height 2.
Background_Value Background_At(const Fit_Model_Type& m, const orvl::LSQ_Parameter_Vector_Type& v, int32_t offset,
                               float x) {
  Background_Value r;
  const int32_t nbac = std::min<int32_t>(m.Nbac, static_cast<int32_t>(m.Bgr_X.size()));
  if (nbac < 1) return r;
  auto X = [&](int32_t k) { return m.Bgr_X[static_cast<std::size_t>(k - 1)]; };
  bool found = false;
  for (int32_t k = 1; k < nbac && !found; ++k)
    if (X(k) <= x && x <= X(k + 1)) {
      r.k = k;
      const float span = X(k + 1) - X(k);
      // Two points at one abscissa leave no width to divide by; F = 0 then takes height k.
      r.F = span != 0.0f ? (x - X(k)) / span : 0.0f;
      found = true;
    }
  if (!found) {
    // Abscissae out of order, or one point: the line through the first two heights over
    // the whole range (a single point, or a range of no width, is a flat line).
    r.k = 1;
    const float span = X(nbac) - X(1);
    r.F = span != 0.0f ? (x - X(1)) / span : 0.0f;
  }
  r.second = nbac >= 2;
  const float hk = Par(v, offset + r.k);
  // With one background point, parameter offset + 2 already belongs to the first peak, so the
  // height is used twice and the line is flat.
  const float hk1 = r.second ? Par(v, offset + r.k + 1) : hk;
  r.b = hk + (hk1 - hk) * r.F;
  return r;
}

// The background is linear in its heights, so the weights 1 - F and F are the derivatives
// themselves. With a single point both go to the same height and add up to 1.
void Add_Background_Derivatives(orvl::LSQ_Parameter_Vector_Type& v, int32_t offset, const Background_Value& b) {
  Der(v, offset + b.k) += 1.0f - b.F;
  if (b.second) Der(v, offset + b.k + 1) += b.F;
  else Der(v, offset + b.k) += b.F;
}

// The point functions build derivatives with += over peaks and lines, so the values left by the
// previous observation have to be zeroed first. Entries past `count` are not touched.
void Clear_Derivatives(orvl::LSQ_Parameter_Vector_Type& v) {
  const std::size_t n = static_cast<std::size_t>(std::clamp(v.count, 0, orvl::LSQ_Capacity));
  std::fill_n(v.derivative.begin(), n, 0.0f);
}

/// Caglioti width and its derivatives at Bragg angle theta (radians).
struct Width_Law {
  // The full width h in the units of 2theta, and its derivatives with respect to U, V, W and Z.
  float h = 0.0f, du = 0.0f, dv = 0.0f, dw = 0.0f, dz = 0.0f;
  float dtheta = 0.0f;  ///< dh / dtheta (radians)
};

Width_Law CW_Width(double theta, float u, float vv, float w, float zz, float shift) {
  Width_Law r;
  const double t = std::tan(theta);
  const double hc = std::sqrt((u * t + vv) * t + w);
  const double c = std::cos(theta);
  r.h = static_cast<float>(hc + zz / c + shift);
  // The derivatives divide by the root, so for a root near zero they stay 0 instead of growing
  // without bound.
  if (hc > 1.0e-4) {
    r.du = static_cast<float>(t * t / (2.0 * hc));
    r.dv = static_cast<float>(t / (2.0 * hc));
    r.dw = static_cast<float>(0.5 / hc);
  }
  if (zz > 1.0e-6f) r.dz = static_cast<float>(1.0 / c);
  // The width moves with the peak: d/dtheta of the Caglioti term and of Z / cos theta.
  const double dc = hc > 1.0e-4 ? (2.0 * u * t + vv) * (1.0 + t * t) / (2.0 * hc) : 0.0;
  r.dtheta = static_cast<float>(dc + zz * t / c);
  return r;
}

bool Doublet_On(const Fit_Model_Type& m) { return m.CW_Wave_Mode == 1 || m.CW_Wave_Mode == 3; }

/// One line of a constant-wavelength peak at x: its profile and the derivatives of it.
struct Line_Profile {
  bool inside = false;
  // The profile value, then its derivatives with respect to position, width, Lorentzian fraction,
  // S_L and D_L, all for unit intensity.
  float P = 0.0f, dp = 0.0f, dh = 0.0f, de = 0.0f, ds = 0.0f, dd = 0.0f;
};

// A line counts up to 40 widths on either side of its position, for example 4 degrees for a width
// of 0.1. The test is negated so that a NaN width or position also leaves the line out, and does
// not spread into the sum.
Line_Profile CW_Line(const Fit_Model_Type& m, float eta, float fwhm, float s_l, float d_l, float x, float pos) {
  Line_Profile r;
  if (!(std::fabs(2.0f * (x - pos) / fwhm) < 80.0f)) return r;
  r.inside = true;
  orvl::Asym_Axial_Divergence(eta, fwhm, s_l, d_l, x, pos, r.dp, r.dh, r.de, r.ds, r.dd, r.P, m.Asym_On,
                              m.Asym_DL_Off);
  return r;
}

/// The progress line of a sweep that reached the lowest chi2 so far.
void Report_Progress(Fit_Model_Type& m, orvl::LSQ_Control_Type& control, float chi2) {
  // An equal chi2 passes too, while a NaN does not. `func_calls` therefore counts the sweeps that
  // reached the lowest value, not all residual sweeps, and it advances even when no Progress
  // receiver is set.
  if (!(chi2 <= m.Lowest_Chi2)) return;
  ++control.func_calls;
  m.Lowest_Chi2 = chi2;
  if (m.Progress)
    m.Progress(orvl::Fortran_Write("(a,i6,a,f16.6)", " => Iteration number: ", control.func_calls, "  Chi2=", chi2));
}

}  // namespace

// The layout holds nbac + 9 + 4 n parameters, so the division leaves a remainder of 3 that is
// dropped: with 5 background points and 2 peaks, (22 - 5 - 6) / 4 = 11 / 4 = 2. The time-of-flight
// count works alike, from nbac + 6 + 6 n parameters: (23 - 5 - 1) / 6 = 2.
int32_t CW_Used_Peaks(const orvl::LSQ_Parameter_Vector_Type& v, int32_t nbac) { return (v.count - nbac - 6) / 4; }
int32_t TOF_Used_Peaks(const orvl::LSQ_Parameter_Vector_Type& v, int32_t nbac) { return (v.count - nbac - 1) / 6; }

void Set_CW_Parameter_Names(orvl::LSQ_Parameter_Vector_Type& v, int32_t nbac, int32_t npeaks) {
  // Clearing the names first keeps those of an earlier, longer vector from surviving behind the
  // new ones.
  std::fill(v.name.begin(), v.name.end(), std::string());
  const char* globals[9] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)", "U-Caglioti", "V-Caglioti",
                            "W-Caglioti",    "Z-parameter", "Eta0-PV",     "X-PV"};
  for (int32_t k = 0; k < 9; ++k) v.name[static_cast<std::size_t>(k)] = globals[k];
  for (int32_t i = 1; i <= nbac && 9 + i <= orvl::LSQ_Capacity; ++i)
    v.name[static_cast<std::size_t>(8 + i)] = "background_" + Number_Text(i);
  const char* peak[4] = {"Bragg_Pos_", "Intensity_", "Shf_Gamma_", "Shf_EtaPV_"};
  for (int32_t j = 1; j <= npeaks; ++j)
    for (int32_t q = 0; q < 4; ++q) {
      // Parameter number, from 1: with nbac = 5 the intensity (q = 1) of peak 2 is 5 + 10 + 4 + 1
      // = 20, stored at entry 19. Names that would fall past the capacity are dropped.
      const int32_t k = nbac + 10 + 4 * (j - 1) + q;
      if (k <= orvl::LSQ_Capacity) v.name[static_cast<std::size_t>(k - 1)] = peak[q] + Number_Text(j);
    }
}

void Set_TOF_Parameter_Names(orvl::LSQ_Parameter_Vector_Type& v, int32_t nbac, int32_t npeaks) {
  std::fill(v.name.begin(), v.name.end(), std::string());
  const char* globals[6] = {"Global-alpha", "Global-beta", "Global-Sig-2", "Global-Sig-1", "Global-Sig-0",
                            "Global-eta"};
  for (int32_t k = 0; k < 6; ++k) v.name[static_cast<std::size_t>(k)] = globals[k];
  for (int32_t i = 1; i <= nbac && 6 + i <= orvl::LSQ_Capacity; ++i)
    v.name[static_cast<std::size_t>(5 + i)] = "background_" + Number_Text(i);
  const char* peak[6] = {"TOF___Pos_", "Intensity_", "Shf_Sigma_", "Shf_Alpha_", "Shf__Beta_", "Shf___Eta_"};
  for (int32_t k = 1; k <= npeaks; ++k)
    for (int32_t q = 0; q < 6; ++q) {
      // Here the blocks start after six globals and are six long: with nbac = 5 the intensity of
      // peak 2 is parameter 5 + 7 + 6 + 1 = 19.
      const int32_t p = nbac + 7 + 6 * (k - 1) + q;
      if (p <= orvl::LSQ_Capacity) v.name[static_cast<std::size_t>(p - 1)] = peak[q] + Number_Text(k);
    }
}

// ---------------------------------------------------------------------------
// Constant wavelength
// ---------------------------------------------------------------------------

void CW_Refresh_Cache(Fit_Model_Type& m, const orvl::LSQ_Parameter_Vector_Type& v) {
  const float rho = Par(v, 1);
  const float u = Par(v, 4), vv = Par(v, 5), w = Par(v, 6), zz = Par(v, 7), eta0 = Par(v, 8), xx = Par(v, 9);
  // The intensity parameter is the total of both lines. With a ratio of 0.5 the first line gets 1
  // / 1.5 of it, so an intensity of 300 splits into int1 = 200 and int2 = 100.
  m.CW_c1 = 1.0f / (1.0f + rho);
  const int32_t n = Cache_Count(CW_Used_Peaks(v, m.Nbac));
  for (int32_t j = 1; j <= n; ++j) {
    CW_Peak_Cache_Type& c = m.CW_Peak_Cache[static_cast<std::size_t>(j - 1)];
    const int32_t at = m.Nbac + 10 + 4 * (j - 1);
    const float p = Par(v, at), intensity = Par(v, at + 1), dh = Par(v, at + 2), deta = Par(v, at + 3);
    c.int1 = intensity * m.CW_c1;
    const double theta = 0.5 * p / Deg_Per_Rad;
    const Width_Law w1 = CW_Width(theta, u, vv, w, zz, dh);
    c.fwhm1 = w1.h;
    c.eta1 = eta0 + xx * p + deta;
    c.deta1_dx = p;
    c.dh1_du = w1.du, c.dh1_dv = w1.dv, c.dh1_dw = w1.dw, c.dh1_dz = w1.dz;
    // `dtheta` is per radian of theta while the parameter is 2theta in degrees, hence the half and
    // the conversion.
    c.dh1_dp = static_cast<float>(w1.dtheta * 0.5 / Deg_Per_Rad);
    if (Doublet_On(m)) {
      // Both lines come from the same d spacing, so Bragg's law gives sin theta2 = sin theta1 *
      // lambda2 / lambda1. If that passes 1, asin returns NaN and CW_Line leaves the second line
      // out.
      const double s2 = std::sin(theta) * m.CW_Lambda_Ratio;
      const double theta2 = std::asin(s2);
      c.pos2 = static_cast<float>(Two_Deg_Per_Rad * theta2);
      // From differentiating the same relation: cos theta1 * ratio / cos theta2.
      c.dpos2_dpos1 = static_cast<float>(std::cos(theta) * m.CW_Lambda_Ratio / std::sqrt(1.0 - s2 * s2));
      c.int2 = c.int1 * rho;
      const Width_Law w2 = CW_Width(theta2, u, vv, w, zz, dh);
      c.fwhm2 = w2.h;
      c.eta2 = eta0 + xx * c.pos2 + deta;
      c.deta2_dx = c.pos2;
      c.dh2_du = w2.du, c.dh2_dv = w2.dv, c.dh2_dw = w2.dw, c.dh2_dz = w2.dz;
      // Chain rule through the second line: width per radian of theta2, times theta2 per degree of
      // the first line's position.
      c.dh2_dp = static_cast<float>(w2.dtheta * c.dpos2_dpos1 / Two_Deg_Per_Rad);
    } else {
      c.pos2 = p;
      c.int2 = 0.0f;
      c.dpos2_dpos1 = 1.0f;
      c.fwhm2 = 0.0f;
      c.eta2 = 0.0f;
      c.deta2_dx = 0.0f;
      c.dh2_du = c.dh2_dv = c.dh2_dw = c.dh2_dz = c.dh2_dp = 0.0f;
    }
  }
}

void CW_Profile_Point(Fit_Model_Type& m, int32_t i, float x, float& y, orvl::LSQ_Parameter_Vector_Type& v,
                      bool with_derivatives, float* peak_sum) {
  // The cache is tied to the parameters of the sweep, not to x. Calling a later observation with
  // changed parameters and without observation 1 would mix old widths with new positions.
  if (i == 1) CW_Refresh_Cache(m, v);
  Clear_Derivatives(v);
  const Background_Value b = Background_At(m, v, CW_Bgr_Offset, x);
  // A background that does not fit the caller's array is not recorded; the calculated intensity is
  // unaffected.
  if (i >= 1 && static_cast<std::size_t>(i) <= m.CW_Point_Background.size())
    m.CW_Point_Background[static_cast<std::size_t>(i - 1)] = b.b;
  if (with_derivatives) Add_Background_Derivatives(v, CW_Bgr_Offset, b);
  const float rho = Par(v, 1), s_l = Par(v, 2), d_l = Par(v, 3);
  const bool doublet = Doublet_On(m);
  const int32_t n = Cache_Count(CW_Used_Peaks(v, m.Nbac));
  double sum = 0.0, ratio_weighted2 = 0.0;
  for (int32_t j = 1; j <= n; ++j) {
    const CW_Peak_Cache_Type& c = m.CW_Peak_Cache[static_cast<std::size_t>(j - 1)];
    const int32_t at = m.Nbac + 10 + 4 * (j - 1);
    const float p = Par(v, at), intensity = Par(v, at + 1);
    for (int32_t line = 1; line <= (doublet ? 2 : 1); ++line) {
      const bool first = line == 1;
      const float eta = first ? std::max(c.eta1, 1.0e-6f) : c.eta2;
      const float fwhm = first ? c.fwhm1 : c.fwhm2;
      const float pos = first ? p : c.pos2;
      const Line_Profile l = CW_Line(m, eta, fwhm, s_l, d_l, x, pos);
      if (!l.inside) continue;
      const float share = first ? c.int1 : c.int2;
      const double contribution = static_cast<double>(share) * l.P;
      sum += contribution;
      // The K-alpha2 contribution divided by the ratio, without dividing by it.
      if (!first) ratio_weighted2 += static_cast<double>(intensity) * m.CW_c1 * l.P;
      if (!with_derivatives) continue;
      // The share of a line in the peak's intensity: c1 for K-alpha1, c1 ratio for K-alpha2.
      const float share_per_intensity = first ? m.CW_c1 : m.CW_c1 * rho;
      // The position moves the line, its width and its Lorentzian fraction.
      const float dpos = first ? 1.0f : c.dpos2_dpos1;
      // The position acts three ways: it shifts the line, it changes the width through tan theta,
      // and it changes the Lorentzian fraction through X (parameter 9).
      Der(v, at) += share * (l.dp * dpos + l.dh * (first ? c.dh1_dp : c.dh2_dp) + l.de * Par(v, 9) * dpos);
      Der(v, at + 1) += share_per_intensity * l.P;
      Der(v, at + 2) += share * l.dh;
      Der(v, at + 3) += share * l.de;
      Der(v, 2) += share * l.ds;
      Der(v, 3) += share * l.dd;
      // Eta0 and the peak's own eta shift enter the fraction as plain addends, so they share one
      // derivative; the global one collects it from all lines and peaks.
      Der(v, 8) += share * l.de;
      Der(v, 9) += share * l.de * (first ? c.deta1_dx : c.deta2_dx);
      Der(v, 4) += share * l.dh * (first ? c.dh1_du : c.dh2_du);
      Der(v, 5) += share * l.dh * (first ? c.dh1_dv : c.dh2_dv);
      Der(v, 6) += share * l.dh * (first ? c.dh1_dw : c.dh2_dw);
      Der(v, 7) += share * l.dh * (first ? c.dh1_dz : c.dh2_dz);
    }
  }
  if (with_derivatives) Der(v, 1) = doublet ? static_cast<float>(ratio_weighted2 - sum * m.CW_c1) : 0.0f;
  y = static_cast<float>(b.b + sum);
  if (peak_sum) *peak_sum = static_cast<float>(sum);
}

// ---------------------------------------------------------------------------
// Time of flight
// ---------------------------------------------------------------------------

void TOF_Refresh_Cache(Fit_Model_Type& m, const orvl::LSQ_Parameter_Vector_Type& v, bool with_derivatives) {
  const float sig2 = Par(v, 3), sig1 = Par(v, 4), sig0 = Par(v, 5);
  m.TOF_First_Peak = m.Nbac + 7;
  const int32_t n = Cache_Count(TOF_Used_Peaks(v, m.Nbac));
  // A fraction of zero still needs the Lorentzian part when it is being refined, since its
  // derivative comes from there. One peak with such a shift switches it on for the whole pattern.
  bool lorentz = std::fabs(Par(v, 6)) > 1.0e-5f || v.code[5] == 1;
  for (int32_t k = 1; k <= n; ++k) {
    TOF_Peak_Cache_Type& c = m.TOF_Peak_Cache[static_cast<std::size_t>(k - 1)];
    const int32_t at = m.TOF_First_Peak + 6 * (k - 1);
    // D2TOF_Coeff has to be set before a sweep, because its default of 0 would divide here.
    const double d = static_cast<double>(Par(v, at)) / m.D2TOF_Coeff;
    const double d2 = d * d;
    // Sig-2 d^4 + Sig-1 d^2 + Sig-0, nested: for d = 2 and values 1, 3 and 5 it is (4 + 3) * 4 + 5
    // = 33.
    c.sigma2 = static_cast<float>((sig2 * d2 + sig1) * d2 + sig0);
    c.intensity = Par(v, at + 1);
    if (with_derivatives) {
      // For a variance near zero the three factors are 0, which holds the global variance terms
      // still for this peak.
      const bool moves = c.sigma2 > 1.0e-4f;
      c.d4 = moves ? static_cast<float>(d2 * d2) : 0.0f;
      c.d2 = moves ? static_cast<float>(d2) : 0.0f;
      c.one = moves ? 1.0f : 0.0f;
    }
    if (std::fabs(Par(v, at + 5)) > 1.0e-5f || v.code[static_cast<std::size_t>(at + 4)] == 1) lorentz = true;
  }
  m.Lorentz_On = lorentz;
}

void TOF_Profile_Point(Fit_Model_Type& m, int32_t i, float x, float& y, orvl::LSQ_Parameter_Vector_Type& v,
                       bool with_derivatives) {
  // The derivative factors are filled just when this flag is set, so a sweep needs the same flag
  // from its first observation to its last.
  if (i == 1) TOF_Refresh_Cache(m, v, with_derivatives);
  if (with_derivatives) Clear_Derivatives(v);
  const Background_Value b = Background_At(m, v, TOF_Bgr_Offset, x);
  if (with_derivatives) Add_Background_Derivatives(v, TOF_Bgr_Offset, b);
  const float alpha0 = Par(v, 1), beta0 = Par(v, 2), eta0 = Par(v, 6);
  const int32_t n = Cache_Count(TOF_Used_Peaks(v, m.Nbac));
  double sum = 0.0;
  for (int32_t k = 1; k <= n; ++k) {
    const TOF_Peak_Cache_Type& c = m.TOF_Peak_Cache[static_cast<std::size_t>(k - 1)];
    const int32_t at = m.TOF_First_Peak + 6 * (k - 1);
    const double delta = static_cast<double>(x) - Par(v, at);
    const double variance = static_cast<double>(Par(v, at + 2)) + c.sigma2;
    const double h = Fwhm_Per_Sigma * std::sqrt(std::fabs(variance));
    // The width follows |variance|: where the shift makes the sum negative, the variance
    // terms move the width the other way.
    const float sign = variance < 0.0 ? -1.0f : 1.0f;
    const double alpha = static_cast<double>(alpha0) + Par(v, at + 3);
    const double beta = static_cast<double>(beta0) + Par(v, at + 4);
    // The tails differ: the rising side decays with alpha, the falling side with beta, and the
    // window follows. For h = 10, alpha = 0.1 and beta = 0.05 it reaches 15 * (10 + 13.9), about
    // 358, before the peak and 15 * (10 + 27.7), about 566, after it.
    const double reach = TOF_Window * (h + Ln4 / (delta <= 0.0 ? alpha : beta));
    if (!(std::fabs(delta) <= reach)) continue;
    const float eta = eta0 + Par(v, at + 5);
    float omega = 0.0f;
    if (!with_derivatives) {
      orvl::Prof_BackToBack_PVoigt(static_cast<float>(delta), static_cast<float>(alpha), static_cast<float>(beta),
                                   static_cast<float>(h), eta, m.Lorentz_On, omega);
      sum += static_cast<double>(c.intensity) * omega;
      continue;
    }
    orvl::Deriv_TOF_Type d;
    orvl::Prof_BackToBack_PVoigt(static_cast<float>(delta), static_cast<float>(alpha), static_cast<float>(beta),
                                 static_cast<float>(h), eta, m.Lorentz_On, omega, d);
    sum += static_cast<double>(c.intensity) * omega;
    const float I = c.intensity;
    // Negative because delta = x - position falls as the position grows.
    Der(v, at) += -I * d.Dt;
    Der(v, at + 1) += omega;
    const float dsigma2 = sign * d.Sigma2;
    // The variance follows d = T / D2TOF: the position moves the width as well.
    const double dk = static_cast<double>(Par(v, at)) / m.D2TOF_Coeff;
    // Derivative of Sig-2 d^4 + Sig-1 d^2 by the position, with d = position / D2TOF_Coeff.
    const double dvar_dt = (4.0 * Par(v, 3) * dk * dk * dk + 2.0 * Par(v, 4) * dk) / m.D2TOF_Coeff;
    Der(v, at) += static_cast<float>(I * dsigma2 * dvar_dt);
    Der(v, at + 2) += I * dsigma2;
    Der(v, at + 3) += I * d.Alfa;
    Der(v, 1) += I * d.Alfa;
    Der(v, at + 4) += I * d.Beta;
    Der(v, 2) += I * d.Beta;
    Der(v, at + 5) += I * d.Eta;
    Der(v, 6) += I * d.Eta;
    Der(v, 3) += I * dsigma2 * c.d4;
    Der(v, 4) += I * dsigma2 * c.d2;
    Der(v, 5) += I * dsigma2 * c.one;
  }
  y = static_cast<float>(b.b + sum);
}

// ---------------------------------------------------------------------------
// Residuals
// ---------------------------------------------------------------------------

void Fit_Residuals(Fit_Model_Kind kind, Fit_Model_Type& m, const orvl::LSQ_Parameter_Vector_Type& vector,
                   orvl::LSQ_Observations_Type& obs, orvl::LSQ_Control_Type& control, int32_t mm, int32_t n,
                   std::span<const float> free, std::span<float> residuals, orvl::Real_Matrix_Type& jacobian,
                   int32_t mode) {
  if (mode != 1 && mode != 2) return;
  // Trial values go into this copy, so the caller's vector stays as it was.
  orvl::LSQ_Parameter_Vector_Type& w = m.Work;
  const std::size_t np = static_cast<std::size_t>(std::clamp(vector.count, 0, orvl::LSQ_Capacity));
  w.count = vector.count;
  std::copy_n(vector.value.begin(), np, w.value.begin());
  std::copy_n(vector.code.begin(), np, w.code.begin());
  // The free parameters of the flags, in index order.
  std::vector<int32_t> free_index;
  // Trial values are dealt out in parameter order to the non-zero codes: with codes 1, 0, 1 the
  // first goes to parameter 1 and the second to parameter 3. `free_index` remembers this, and
  // column c of the Jacobian must belong to the same parameter as free[c].
  for (std::size_t k = 0; k < np && static_cast<int32_t>(free_index.size()) < n; ++k)
    if (w.code[k] != 0) {
      w.value[k] = free[free_index.size()];
      free_index.push_back(static_cast<int32_t>(k));
    }
  // Stops at the shortest of the three counts, so no observation without a standard deviation is
  // divided.
  const int32_t count = std::min<int32_t>({mm, obs.nobs, static_cast<int32_t>(m.Sigma.size())});
  const bool derivatives = mode == 2;
  double chi2 = 0.0;
  for (int32_t i = 1; i <= count; ++i) {
    const std::size_t e = static_cast<std::size_t>(i - 1);
    float& yc = obs.y_calc[e];
    if (kind == Fit_Model_Kind::Constant_Wavelength) CW_Profile_Point(m, i, obs.x[e], yc, w, derivatives);
    else TOF_Profile_Point(m, i, obs.x[e], yc, w, derivatives);
    const float sigma = m.Sigma[e];
    if (derivatives) {
      for (std::size_t c = 0; c < free_index.size(); ++c)
        jacobian(i - 1, static_cast<int32_t>(c)) = -w.derivative[static_cast<std::size_t>(free_index[c])] / sigma;
    } else {
      const float r = (obs.y_obs[e] - yc) / sigma;
      residuals[e] = r;
      chi2 += static_cast<double>(r) * r;
    }
  }
  if (derivatives) {
    ++control.jac_calls;
    return;
  }
  // Chi2 per degree of freedom, mm - n, held at 1 or more so that a fit with as many parameters as
  // points still divides.
  Report_Progress(m, control, static_cast<float>(chi2 / std::max(1, mm - n)));
}

}  // namespace zv
