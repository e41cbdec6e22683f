// peak_functions.cpp
#include "library/numerics/peak_functions.hpp"

#include <cmath>

namespace orvl {

namespace {

constexpr double C8 = 0.18033688011112042;      // 1/(8 ln 2): sigma^2 = C8 H^2
constexpr double Two_C8 = 0.36067376022224085;  // d(sigma^2)/dH = 2 C8 H
constexpr double Two_Over_Pi = 0.6366197723675814;
constexpr double One_Over_Pi = 0.3183098861837907;
constexpr double Sqrt_Pi = 1.7724538509055159;
constexpr double Euler_Gamma = 0.5772156649015328;
constexpr double Pi = 3.141592653589793;
constexpr double Ikeda_K = 0.05;         // relative spread of the rise terms
constexpr double Mev_Angstrom2 = 81.799;  // neutron energy (meV) of a 1 Angstrom wavelength
constexpr float G_Threshold = 1.0e-30f;
constexpr float Moderator_Threshold = 1.0e-35f;

// The Chebyshev fit of erfc(|x|) = t exp(-x^2 + P(t)): its exponent P(t), t = 1/(1 + |x|/2).
template <typename T>
T Erfc_Exponent(T t) {
  // The coefficients have eight decimals, so the double version gains rounding headroom, not
  // double accuracy. At x = 0, t is 1 and the coefficients add up to about 3e-8, which gives
  // erfc(0) = 1 to that error.
  return -T(1.26551223) +
              t * (T(1.00002368) +
                   t * (T(0.37409196) +
                        t * (T(0.09678418) +
                             t * (T(-0.18628806) +
                                  t * (T(0.27886807) +
                                       t * (T(-1.13520398) +
                                            t * (T(1.48851587) + t * (T(-0.82215223) + t * T(0.17087277)))))))));
}

// The fit holds for |x|; negative arguments use erfc(-x) = 2 - erfc(x). For large positive x the
// result underflows to 0, so a caller that multiplies by a large exponential must combine the
// exponents first, as Exp_Times_Erfc does.
template <typename T>
T Erfc_Chebyshev(T x) {
  const T z = std::abs(x);
  const T t = T(1) / (T(1) + T(0.5) * z);
  const T r = t * std::exp(-z * z + Erfc_Exponent(t));
  return x < T(0) ? T(2) - r : r;
}

// exp(u) erfc(y). For y >= 0 through the scaled function: exp(u - y^2) t exp(P(t)), whose
// exponent u - y^2 stays moderate where exp(u) overflows and erfc(y) underflows (wide peaks,
// far tails); for y < 0 the back-to-back terms have u < 0, so exp(u) itself is finite.
double Exp_Times_Erfc(double u, double y) {
  if (y < 0.0) return std::exp(u) * Erfc_Chebyshev<double>(y);
  const double t = 1.0 / (1.0 + 0.5 * y);
  return t * std::exp(u - y * y + Erfc_Exponent(t));
}

// exp(u) erfc'(y) = -2/sqrt(pi) exp(u - y^2), in one exponent.
double Exp_Times_Erfc_Deriv(double u, double y) { return -1.128379167096 * std::exp(u - y * y); }

// exp(u) * f with the exponential split into n equal factors, so that a large
// u cannot overflow while f (an erfc value) is tiny. Each factor is about
// e^333, so once the product is 0 or no longer finite the remaining factors
// cannot change it: the loop stops there, which bounds it for any u.
double Split_Exp_Product(double u, double f) {
  // For u = 900 this gives n = 3 and factors of e^300. Below u = 500 a single factor is used,
  // which is still finite in double. The negated test also sends negative and NaN products to n =
  // 1, so u / n cannot divide by 0.
  double n = std::round(0.003 * u);  // halves away from zero
  if (!(n >= 2.0)) n = 1.0;
  const double e = std::exp(u / n);
  // The tiny f goes in first so that partial products start low: with u = 900 and f = e^-700 they
  // run e^-400, e^-100, e^200, where exp(900) alone would overflow.
  double t = e * f;
  // The counter is a double because n grows with u and need not fit an integer type.
  for (double i = 1.0; i < n && t != 0.0 && std::isfinite(t); i += 1.0) t *= e;
  return t;
}

// Gaussian term exp(u) erfc(y) and its derivative term exp(u) erfc'(y).
struct Gauss_Term {
  double T = 0.0;
  double A = 0.0;
};

Gauss_Term Make_Term(double u, double y, bool with_derivative) {
  Gauss_Term g;
  g.T = Exp_Times_Erfc(u, y);
  if (with_derivative) g.A = Exp_Times_Erfc_Deriv(u, y);
  return g;
}

// Gaussian part of the back-to-back kernels: value G and its partials with
// respect to x, alpha, beta and sigma^2.
struct Btb_Gauss {
  double N = 0.0, G = 0.0;
  double dx = 0.0, dalfa = 0.0, dbeta = 0.0, dsigma2 = 0.0;
};

// Each exponential side, convolved with the Gaussian, gives one closed term: (u, y) for the alfa
// side and (v, z) for the beta side, which is the same formula with x negated. sigma2 must be
// positive, because y and z divide by s. Both pseudo-Voigt branches and Gauss_Kernel take their
// Gaussian values and partials from here.
Btb_Gauss Btb_Gauss_Part(double x, double alfa, double beta, double sigma2, bool with_derivatives) {
  Btb_Gauss r;
  const double s = std::sqrt(2.0 * sigma2);
  // This factor gives the convolved peak unit area. For alfa = beta = 1 it is 0.25, and a very
  // narrow Gaussian at x = 0 then gives 0.25 * (1 + 1) = 0.5.
  r.N = alfa * beta / (2.0 * (alfa + beta));
  // Completing the square gives u - y^2 = v - z^2 = -x^2 / (2 sigma2), so the combined exponents
  // in Make_Term are not positive. With alfa = sigma2 = x = 1: u = 1.5, y^2 = 2, difference -0.5.
  const double u = 0.5 * alfa * (alfa * sigma2 + 2.0 * x);
  const double y = (alfa * sigma2 + x) / s;
  const double v = 0.5 * beta * (beta * sigma2 - 2.0 * x);
  const double z = (beta * sigma2 - x) / s;
  const Gauss_Term tu = Make_Term(u, y, with_derivatives);
  const Gauss_Term tv = Make_Term(v, z, with_derivatives);
  r.G = r.N * (tu.T + tv.T);
  // The negated comparison also stops on NaN. The partials then keep their initial 0, and callers
  // rely on that in the far tails.
  if (!with_derivatives || !(r.G > static_cast<double>(G_Threshold))) return r;
  const double ab2 = 2.0 * (alfa + beta) * (alfa + beta);
  const double dn_dalfa = beta * beta / ab2;
  const double dn_dbeta = alfa * alfa / ab2;
  const double s3 = s * s * s;
  // The signs follow from du/dx = alfa and dv/dx = -beta, while y and z move by +1/s and -1/s.
  r.dx = r.N * (alfa * tu.T - beta * tv.T + (tu.A - tv.A) / s);
  // Here du/dalfa = alfa * sigma2 + x = s * y and dy/dalfa = s / 2, which is why s factors out.
  // The beta line has the same form with z.
  r.dalfa = dn_dalfa * (tu.T + tv.T) + r.N * s * (y * tu.T + 0.5 * tu.A);
  r.dbeta = dn_dbeta * (tu.T + tv.T) + r.N * s * (z * tv.T + 0.5 * tv.A);
  // s depends on sigma2 as well, with ds/dsigma2 = 1/s; combining both parts of dy/dsigma2 leaves
  // (alfa * sigma2 - x) / s^3.
  r.dsigma2 = r.N * (0.5 * alfa * alfa * tu.T + 0.5 * beta * beta * tv.T + tu.A * (alfa * sigma2 - x) / s3 +
                     tv.A * (beta * sigma2 + x) / s3);
  return r;
}

// A null deriv asks for the value alone and skips the derivative work. Eta and Kappa have no
// meaning for this shape and keep whatever the caller had in them.
void Gauss_Kernel(float x, float alfa, float beta, float sigma2, float& value, Deriv_TOF_Type* deriv) {
  const Btb_Gauss g = Btb_Gauss_Part(x, alfa, beta, sigma2, deriv != nullptr);
  value = static_cast<float>(g.G);
  if (!deriv) return;
  // The test repeats the one in Btb_Gauss_Part on the rounded float. A float above the threshold
  // implies a double above it, so the partials copied below have been computed.
  if (!(value > G_Threshold)) {
    deriv->Alfa = deriv->Beta = deriv->Dt = deriv->Sigma2 = deriv->Fwhm = 0.0f;
    return;
  }
  deriv->Alfa = static_cast<float>(g.dalfa);
  deriv->Beta = static_cast<float>(g.dbeta);
  deriv->Dt = static_cast<float>(g.dx);
  deriv->Sigma2 = static_cast<float>(g.dsigma2);
  // Chain rule with H = sqrt(sigma2 / C8): dsigma2/dH = 2 C8 H = 2 sqrt(C8 sigma2).
  deriv->Fwhm = static_cast<float>(2.0 * g.dsigma2 * std::sqrt(C8 * static_cast<double>(sigma2)));
}

// Mixes the Gaussian part with a Lorentzian part of the same width fwhm and the same normalisation
// N. The Lorentzian side terms are -2/pi times the imaginary part of e^z E1(z); the real parts are
// needed by the derivatives alone. Kappa is not written.
void PVoigt_Kernel(float xf, float alfaf, float betaf, float fwhmf, float etaf, bool lorentzian, float& value,
                   Deriv_TOF_Type* deriv) {
  const double x = xf, alfa = alfaf, beta = betaf, h = fwhmf, eta = etaf;
  const double sigma2 = C8 * h * h;
  const Btb_Gauss g = Btb_Gauss_Part(x, alfa, beta, sigma2, deriv != nullptr);
  // In a tail below the threshold dsigma2 is 0, so this and the other Gaussian partials vanish
  // without a separate branch.
  const double dg_dh = Two_C8 * h * g.dsigma2;
  if (!lorentzian) {
    value = static_cast<float>(g.G);
    if (!deriv) return;
    deriv->Dt = static_cast<float>(g.dx);
    deriv->Alfa = static_cast<float>(g.dalfa);
    deriv->Beta = static_cast<float>(g.dbeta);
    deriv->Fwhm = static_cast<float>(dg_dh);
    deriv->Eta = 0.0f;
    deriv->Sigma2 = static_cast<float>(dg_dh / (Two_C8 * h));
    return;
  }
  std::complex<double> f1, f2;
  // For positive alfa, beta and h the imaginary parts are positive, which keeps both arguments off
  // the cut of E1 along the negative real axis.
  Scaled_Complex_E1(f1, {alfa * x, alfa * h / 2.0});
  Scaled_Complex_E1(f2, {-beta * x, beta * h / 2.0});
  const double l1 = -Two_Over_Pi * f1.imag(), l2 = -Two_Over_Pi * f2.imag();
  const double p1 = -Two_Over_Pi * f1.real(), p2 = -Two_Over_Pi * f2.real();
  const double l = g.N * (l1 + l2);
  value = static_cast<float>((1.0 - eta) * g.G + eta * l);
  if (!deriv) return;
  const double ab2 = 2.0 * (alfa + beta) * (alfa + beta);
  const double dn_dalfa = beta * beta / ab2;
  const double dn_dbeta = alfa * alfa / ab2;
  // The derivative of e^z E1(z) is e^z E1(z) - 1/z. The 1/z parts of the two sides cancel in the x
  // and H derivatives and are purely real in the alfa and beta ones, so none of them appears here.
  const double dl_dx = g.N * (alfa * l1 - beta * l2);
  const double dl_dalfa = dn_dalfa * (l1 + l2) + g.N * (x * l1 + 0.5 * h * p1);
  const double dl_dbeta = dn_dbeta * (l1 + l2) + g.N * (-x * l2 + 0.5 * h * p2);
  const double dl_dh = 0.5 * g.N * (alfa * p1 + beta * p2);
  deriv->Dt = static_cast<float>((1.0 - eta) * g.dx + eta * dl_dx);
  deriv->Alfa = static_cast<float>((1.0 - eta) * g.dalfa + eta * dl_dalfa);
  deriv->Beta = static_cast<float>((1.0 - eta) * g.dbeta + eta * dl_dbeta);
  const double dh = (1.0 - eta) * dg_dh + eta * dl_dh;
  deriv->Fwhm = static_cast<float>(dh);
  deriv->Eta = static_cast<float>(l - g.G);
  // The total width derivative, Lorentzian share included, is expressed per unit of sigma^2 by
  // dividing by dsigma^2/dH; h must therefore not be 0.
  deriv->Sigma2 = static_cast<float>(dh / (Two_C8 * h));
}

// Index of the four Ikeda-Carpenter terms.
enum Term { U = 0, V = 1, S = 2, R = 3 };

// The pulse shape is written as four decaying exponentials with rates a[i] and weights c[i], so
// one loop can convolve them all with the Gaussian and another with the Lorentzian. The
// derivatives then combine the changes of rates, weights and the common factor nn.
void Moderator_Kernel(float xf, float df, float alfaf, float betaf, float fwhmf, float etaf, float kappaf, float ff,
                      bool lorentzian, float& value, Deriv_TOF_Type* deriv) {
  const double x = xf, alfa = alfaf, beta = betaf, h = fwhmf, eta = etaf, kappa = kappaf;
  const double k2 = Ikeda_K * Ikeda_K;
  // Set-up: widths, wavelength and the coefficients of the four terms.
  const double sigma2 = C8 * h * h;
  const double s = std::sqrt(2.0 * sigma2);
  const double lambda = static_cast<double>(df) * static_cast<double>(ff);
  // The mixing weight rises with wavelength and lies between 0 and 1 for positive kappa. For kappa
  // = 50 and lambda = 2 it is exp(-81.799 / 200), about 0.66.
  const double rr = std::exp(-Mev_Angstrom2 / (kappa * lambda * lambda));
  const double a[4] = {(1.0 - Ikeda_K) * alfa, (1.0 + Ikeda_K) * alfa, alfa, beta};
  // With Ikeda_K = 0.05 this is 99.75 * alfa. The factor is large because the U, V and S terms
  // have close rates and weights near 1, 1, -2 and mostly cancel; that cancellation is why the
  // sums need double precision.
  const double nn = 0.25 * alfa * (1.0 - k2) / k2;
  // The weights divide by these differences, so beta must not equal 0.95, 1 or 1.05 times alfa.
  const double du = a[U] - beta, dv = a[V] - beta, ds = alfa - beta;
  const double cr_factor = 2.0 * alfa * alfa * beta * k2 / (du * ds * dv);
  // In exact algebra the four weights add up to 0 for any rr. With rr = 0 they are 1, 1, -2 and 0.
  const double c[4] = {1.0 - rr * a[U] / du, 1.0 - rr * a[V] / dv, -2.0 * (1.0 - rr * alfa / ds), rr * cr_factor};
  const bool with_derivatives = deriv != nullptr;

  // Gaussian terms T_i = exp(u_i) erfc(y_i) and A_i = exp(u_i) erfc'(y_i).
  double t[4], ad[4], y[4];
  double gs = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double ui = 0.5 * a[i] * (a[i] * sigma2 - 2.0 * x);
    y[i] = (a[i] * sigma2 - x) / s;
    // Near y = 27 erfc approaches the underflow limit of a double, so the asymptotic series takes
    // over with both exponents merged first. At y = 27, tt is 1458 and the corrections are already
    // below a thousandth. NaN takes this branch too and propagates.
    if (y[i] >= 27.0 || std::isnan(y[i])) {
      const double tt = 2.0 * y[i] * y[i];
      t[i] = std::exp(ui - y[i] * y[i]) / (Sqrt_Pi * y[i]) * (1.0 - 1.0 / tt + 3.0 / (tt * tt) - 15.0 / (tt * tt * tt));
    } else {
      t[i] = Split_Exp_Product(ui, Erfc_Approx_dp(y[i]));
    }
    ad[i] = with_derivatives ? Split_Exp_Product(ui, Erfc_Deriv_dp(y[i])) : 0.0;
    gs += c[i] * t[i];
  }

  // Lorentzian terms.
  double l[4] = {0, 0, 0, 0}, p[4] = {0, 0, 0, 0};
  double ls = 0.0;
  if (lorentzian) {
    for (int i = 0; i < 4; ++i) {
      std::complex<double> fi;
      Scaled_Complex_E1(fi, {-a[i] * x, a[i] * h / 2.0});
      l[i] = -Two_Over_Pi * fi.imag();
      // Unlike p1 and p2 in PVoigt_Kernel, this is the bare real part; the factor -2/pi enters
      // later through One_Over_Pi.
      p[i] = fi.real();
      ls += c[i] * l[i];
    }
    value = static_cast<float>(nn * ((1.0 - eta) * gs + eta * ls));
  } else {
    value = static_cast<float>(nn * gs);
  }
  if (!deriv) return;

  // Exact partials of the coefficients and the kappa bracket.
  const double dc_dalfa[4] = {
      (1.0 - Ikeda_K) * rr * beta / (du * du), (1.0 + Ikeda_K) * rr * beta / (dv * dv),
      -2.0 * rr * beta / (ds * ds),
      -2.0 * rr * alfa * beta * k2 * (alfa * alfa * alfa - 3.0 * alfa * beta * beta - k2 * alfa * alfa * alfa +
                                      2.0 * beta * beta * beta) /
          (du * du * ds * ds * dv * dv)};
  // The weights depend on alfa and beta through their ratio alone, so alfa dc/dalfa + beta
  // dc/dbeta = 0. The last entry uses this directly.
  const double dc_dbeta[4] = {-rr * a[U] / (du * du), -rr * a[V] / (dv * dv), 2.0 * rr * alfa / (ds * ds),
                              -(alfa / beta) * dc_dalfa[R]};
  // This is d(rr)/d(kappa). Multiplied by the bracket, which sums dc/d(rr) over the terms, it
  // gives the kappa derivative for t and l alike.
  const double kk = Mev_Angstrom2 / (kappa * kappa * lambda * lambda) * rr;
  const double dc_dr[4] = {-a[U] / du, -a[V] / dv, 2.0 * alfa / ds, cr_factor};
  auto bracket = [&](const double* xv) {
    return dc_dr[U] * xv[U] + dc_dr[V] * xv[V] + dc_dr[S] * xv[S] + dc_dr[R] * xv[R];
  };
  // The R rate is beta and does not move with alfa, hence the 0. Its own rate derivative is added
  // to the beta sums after each loop.
  const double dadalfa[4] = {1.0 - Ikeda_K, 1.0 + Ikeda_K, 1.0, 0.0};
  const double csum = c[U] + c[V] + c[S] + c[R];

  double gx = 0, galfa = 0, gbeta = 0, gh = 0, gkappa = 0;
  // The test is on the sum before nn is applied. When it fails the Gaussian partials stay 0, while
  // the Lorentzian ones are still computed.
  if (gs > static_cast<double>(Moderator_Threshold)) {
    double sum_cat = 0, sum_ca = 0, sum_ca2t = 0, sum_cya = 0;
    for (int i = 0; i < 4; ++i) {
      sum_cat += c[i] * a[i] * t[i];
      sum_ca += c[i] * ad[i];
      sum_ca2t += c[i] * a[i] * a[i] * t[i];
      sum_cya += c[i] * (a[i] * sigma2 + x) * ad[i];
      galfa += dc_dalfa[i] * t[i] + s * dadalfa[i] * c[i] * (y[i] * t[i] + 0.5 * ad[i]);
      gbeta += dc_dbeta[i] * t[i];
    }
    gbeta += s * c[R] * (y[R] * t[R] + 0.5 * ad[R]);
    gx = -sum_cat - sum_ca / s;
    gh = C8 * h * sum_ca2t + 2.0 * C8 * h / (s * s * s) * sum_cya;
    gkappa = kk * bracket(t);
  }
  const double fw = eta;  // weight of the Lorentzian part
  double dt, dalfa, dbeta, dh, dkappa, deta;
  if (lorentzian) {
    const double q = x * x + h * h / 4.0;
    // The csum terms collect the -1/z part of the derivative of e^z E1(z), which is the same for
    // the four terms apart from the weight. lh is scaled by 1/pi after the loop, so its start
    // value omits that factor.
    double lx = csum * (h * One_Over_Pi) / q, lalfa = 0, lbeta = 0, lh = -csum * x / q;
    for (int i = 0; i < 4; ++i) {
      lx -= c[i] * a[i] * l[i];
      lalfa += dc_dalfa[i] * l[i] + dadalfa[i] * c[i] * (-x * l[i] - h * One_Over_Pi * p[i]);
      lbeta += dc_dbeta[i] * l[i];
      lh -= c[i] * a[i] * p[i];
    }
    lbeta += c[R] * (-x * l[R] - h * One_Over_Pi * p[R]);
    lh *= One_Over_Pi;
    const double lkappa = kk * bracket(l);
    dt = nn * ((1.0 - fw) * gx + fw * lx);
    dalfa = nn * ((1.0 - fw) * galfa + fw * lalfa);
    dbeta = nn * ((1.0 - fw) * gbeta + fw * lbeta);
    dh = nn * ((1.0 - fw) * gh + fw * lh);
    dkappa = nn * ((1.0 - fw) * gkappa + fw * lkappa);
    deta = nn * (ls - gs);
  } else {
    dt = nn * gx;
    dalfa = nn * galfa;
    dbeta = nn * gbeta;
    dh = nn * gh;
    dkappa = nn * gkappa;
    deta = 0.0;
  }
  // The normalisation is proportional to alpha: its share of the alpha derivative is value/alpha.
  deriv->Dt = static_cast<float>(dt);
  deriv->Alfa = static_cast<float>(static_cast<double>(value) / alfa + dalfa);
  deriv->Beta = static_cast<float>(dbeta);
  deriv->Fwhm = static_cast<float>(dh);
  deriv->Kappa = static_cast<float>(dkappa);
  deriv->Eta = static_cast<float>(deta);
  deriv->Sigma2 = static_cast<float>(dh / (Two_C8 * h));
}

}  // namespace

float Erfc_Approx_sp(float x) { return Erfc_Chebyshev<float>(x); }
double Erfc_Approx_dp(double x) { return Erfc_Chebyshev<double>(x); }
float Erfc_Deriv_sp(float x) { return -1.1283792f * std::exp(-x * x); }
double Erfc_Deriv_dp(double x) { return -1.128379167096 * std::exp(-x * x); }

// An integer argument converts equally well to either overload and is ambiguous, so callers must
// pass a float or a double.
float Erfc_Approx(float x) { return Erfc_Approx_sp(x); }
double Erfc_Approx(double x) { return Erfc_Approx_dp(x); }
float Erfc_Deriv(float x) { return Erfc_Deriv_sp(x); }
double Erfc_Deriv(double x) { return Erfc_Deriv_dp(x); }

// Small arguments use the power series, as do moderate ones in the left half-plane, where the
// continued fraction converges slowly near the negative real axis. The rest use the fraction,
// which yields the scaled value without forming e^z.
void Scaled_Complex_E1(std::complex<double>& result, std::complex<double> z) {
  const double a = std::abs(z);
  // The negated test also catches NaN. The imaginary part is 0, so the Lorentzian term built from
  // it is 0 as well.
  if (!(a > 0.0)) {
    result = {1.0e300, 0.0};
    return;
  }
  if (a <= 10.0 || (z.real() <= 0.0 && a < 20.0)) {
    // Power series of E1.
    std::complex<double> s = 1.0, c = 1.0;
    for (int m = 1; m <= 150; ++m) {
      // The recurrence yields 1, -z/4, z^2/18, ...; multiplied by z below they are the terms z -
      // z^2/4 + z^3/18 of the E1 series.
      c = -c * (static_cast<double>(m) * z) / static_cast<double>((m + 1) * (m + 1));
      s += c;
      if (std::abs(s) * 1.0e-15 >= std::abs(c)) break;
    }
    const std::complex<double> e1 = -Euler_Gamma - std::log(z) + z * s;
    result = std::exp(z) * e1;
    return;
  }
  // Continued fraction of e^z E1(z).
  std::complex<double> w = 0.0;
  // Evaluated from the innermost level outwards with a fixed depth of 120, so no convergence test
  // is needed.
  for (int m = 120; m >= 1; --m) {
    const double dm = m;
    w = dm / (1.0 + dm / (z + w));
  }
  result = 1.0 / (z + w);
  // For a real z the fraction stays real and misses the imaginary jump across the cut; this adds
  // the value of the upper side, -i pi e^z.
  if (z.real() <= 0.0 && std::abs(z.imag()) <= 1.0e-9) result -= std::complex<double>(0.0, Pi) * std::exp(z);
}

void Prof_BackToBack_Gauss(float x, float alfa, float beta, float sigma2, float& value) {
  Gauss_Kernel(x, alfa, beta, sigma2, value, nullptr);
}
void Prof_BackToBack_Gauss(float x, float alfa, float beta, float sigma2, float& value, Deriv_TOF_Type& deriv) {
  Gauss_Kernel(x, alfa, beta, sigma2, value, &deriv);
}

void Prof_BackToBack_PVoigt(float x, float alfa, float beta, float fwhm, float eta, bool Lorentzian_Component,
                            float& value) {
  PVoigt_Kernel(x, alfa, beta, fwhm, eta, Lorentzian_Component, value, nullptr);
}
void Prof_BackToBack_PVoigt(float x, float alfa, float beta, float fwhm, float eta, bool Lorentzian_Component,
                            float& value, Deriv_TOF_Type& deriv) {
  PVoigt_Kernel(x, alfa, beta, fwhm, eta, Lorentzian_Component, value, &deriv);
}

void Prof_BackToBack_Moderator(float x, float d, float alfa, float beta, float fwhm, float eta, float kappa, float f,
                               bool Lorentzian_Component, float& value) {
  Moderator_Kernel(x, d, alfa, beta, fwhm, eta, kappa, f, Lorentzian_Component, value, nullptr);
}
void Prof_BackToBack_Moderator(float x, float d, float alfa, float beta, float fwhm, float eta, float kappa, float f,
                               bool Lorentzian_Component, float& value, Deriv_TOF_Type& deriv) {
  Moderator_Kernel(x, d, alfa, beta, fwhm, eta, kappa, f, Lorentzian_Component, value, &deriv);
}

}  // namespace orvl
