// Error functions, e^z E1(z) and the time-of-flight kernels: values against
// independent oracles (reference values, direct numerical convolutions, unit
// area) and analytic derivatives against numerical ones.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

#include <omp.h>

#include "library/numerics/peak_functions.hpp"

using namespace orvl;

namespace {

constexpr double Pi = 3.141592653589793;

// Richardson-extrapolated central difference of a float-valued function.
double Numeric_Derivative(const std::function<float(double)>& f, double x0, double h) {
  // Differences are formed in double, so the rounding that remains is that of the two float
  // values. It is divided by 2s, which is why the callers pass fairly wide steps, such as 0.5 in
  // x.
  auto d = [&](double s) { return (static_cast<double>(f(x0 + s)) - static_cast<double>(f(x0 - s))) / (2.0 * s); };
  // The error of d(h) starts with a term in h^2. Combining the steps h/2 and h cancels it and
  // leaves one in h^4. For f = x^3 at 0, d(h) = h^2 and d(h/2) = h^2/4, so the result is (h^2 -
  // h^2)/3 = 0, the exact slope.
  return (4.0 * d(h / 2.0) - d(h)) / 3.0;
}

// Integral of f over [a, b] by the composite Simpson rule with n (even) intervals.
double Simpson(const std::function<double(double)>& f, double a, double b, int n) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  // Odd points weigh 4 and even interior points 2; with n = 4 the weights are 1, 4, 2, 4, 1. An
  // odd n would break this pattern at the last point and give a wrong integral without any error.
  for (int i = 1; i < n; ++i) s += f(a + i * h) * (i % 2 ? 4.0 : 2.0);
  return s * h / 3.0;
}

// Back-to-back exponential of unit area.
double Btb(double t, double alfa, double beta) {
  // The two sides have areas n/alfa and n/beta, so this n makes their sum 1. For alfa = 0.12 and
  // beta = 0.035 it is 0.0042/0.155 = 0.0271. Both branches equal n at t = 0: the function is
  // continuous there but has a cusp.
  const double n = alfa * beta / (alfa + beta);
  return t < 0 ? n * std::exp(alfa * t) : n * std::exp(-beta * t);
}

}  // namespace

// The range runs from erfc close to 2 down to about 4e-37 near x = 9, close to the smallest normal
// float. The tolerances on erfc are therefore relative; an absolute one would accept any tiny
// result in the tail.
TEST(PeakFunctions, ErfcMatchesLibraryWithinPublishedAccuracy) {
  for (double x = -4.0; x <= 9.0; x += 0.037) {
    const double ref = std::erfc(x);
    EXPECT_NEAR(Erfc_Approx_dp(x), ref, 1.2e-7 * ref) << x;
    // The allowance grows with x^2 because erfc falls like exp(-x^2), so a relative rounding error
    // in x^2 is multiplied by x^2 in the result. The 1e-38 floor keeps the bound meaningful where
    // float runs out of normal numbers.
    EXPECT_NEAR(Erfc_Approx_sp(static_cast<float>(x)), std::erfc(static_cast<float>(x)),
                1.5e-7 * (2.0 + x * x) * ref + 1e-38)
        << x;
    // The absolute tolerance leaves room for the shortened constant checked below, which differs
    // from 2/sqrt(pi) by about 5e-13.
    EXPECT_NEAR(Erfc_Deriv_dp(x), -2.0 / std::sqrt(Pi) * std::exp(-x * x), 1e-12);
    EXPECT_NEAR(Erfc_Deriv_sp(static_cast<float>(x)), -2.0 / std::sqrt(Pi) * std::exp(-x * x), 1e-6);
  }
  EXPECT_NEAR(Erfc_Approx_dp(0.0), 1.0, 1.2e-7);
  // Negative arguments must follow the reflection erfc(-x) = 2 - erfc(x) to within a few units in
  // the last place, which is far tighter than the accuracy of the approximation itself.
  for (double x : {0.1, 0.7, 2.5, 6.0}) EXPECT_DOUBLE_EQ(Erfc_Approx_dp(-x), 2.0 - Erfc_Approx_dp(x));
  // The derivative constant is the truncated one, not 2/sqrt(pi) in full.
  EXPECT_EQ(Erfc_Deriv_dp(0.0), -1.128379167096);
}

TEST(PeakFunctions, ScaledE1AgainstReferenceValues) {
  // The tolerance belongs to the point: it is looser on and near the negative real axis and near
  // the origin. On the axis the imaginary part is -pi e^z, for z = -15 about -9.61e-7, and its
  // sign fixes the side of the branch cut that the routine must take.
  struct Case { std::complex<double> z, f; double tol; };
  // e^z E1(z) from a 30-digit evaluation.
  const Case cases[] = {
      {{15, 0}, {0.062720279107409242, 0.0}, 1e-13},
      {{1, 1}, {0.41059254346912249, -0.26272868271130174}, 1e-13},
      {{5, 0.5}, {0.16912979212009158, -0.01467365177323029}, 1e-13},
      {{-15, 0}, {-0.071873540492410709, -9.6102048280460629e-7}, 1e-12},
      {{-25, 0}, {-0.04174647745066453, -4.3630262419638407e-11}, 1e-11},
      {{0.3, -2}, {0.18278365094569506, 0.36489156251398983}, 1e-13},
      {{-3, 4}, {-0.091749299387567048, -0.19403834119702349}, 1e-13},
      {{30, 7}, {0.03071643823740244, -0.0069486400660686771}, 1e-13},
      {{-12, -8}, {-0.059264758280350272, 0.043646845020384794}, 1e-12},
      {{0.01, 0.002}, {4.0590916239611407, -0.18925158590401351}, 1e-12},
  };
  for (const auto& c : cases) {
    std::complex<double> f;
    Scaled_Complex_E1(f, c.z);
    EXPECT_NEAR(f.real(), c.f.real(), c.tol) << c.z;
    EXPECT_NEAR(f.imag(), c.f.imag(), c.tol) << c.z;
  }
  std::complex<double> f;
  Scaled_Complex_E1(f, {0.0, 0.0});
  // E1 diverges logarithmically at the origin, so the routine returns a fixed huge real number
  // there; the comparison is exact.
  EXPECT_EQ(f, std::complex<double>(1.0e300, 0.0));
  // Just off the negative real axis the continued fraction runs without the
  // branch term: the real part stays continuous.
  Scaled_Complex_E1(f, {-25.0, 0.01});
  // The expected value differs from the one on the axis at -25 by about 7e-9. The tolerance of
  // 1e-9 is thus fine enough to see the small shift caused by the imaginary part 0.01.
  EXPECT_NEAR(f.real(), -0.041746470126357, 1e-9);
}

TEST(PeakFunctions, GaussKernelIsDirectConvolution) {
  const double alfa = 0.12, beta = 0.035, sigma2 = 30.0;
  const double sd = std::sqrt(sigma2);
  for (double x : {-60.0, -20.0, -3.0, 0.0, 5.0, 25.0, 80.0}) {
    // The window follows the Gaussian, not the exponentials: 12 standard deviations out, the
    // Gaussian factor is exp(-72), about 5e-32. With sd = 5.48 the step is about 0.033.
    const double ref = Simpson(
        [&](double t) {
          return Btb(t, alfa, beta) * std::exp(-(x - t) * (x - t) / (2 * sigma2)) / (sd * std::sqrt(2 * Pi));
        },
        x - 12 * sd, x + 12 * sd, 4000);
    float v;
    Prof_BackToBack_Gauss(static_cast<float>(x), alfa, beta, sigma2, v);
    EXPECT_NEAR(v, ref, 2e-6 * ref + 1e-9) << x;
  }
  // The limits are set by the slow exponentials: exp(-0.035 * 800) is about 7e-13 and exp(-0.12 *
  // 200) about 4e-11. What lies outside is negligible against the tolerance of 1e-5.
  const double area = Simpson(
      [&](double x) {
        float v;
        Prof_BackToBack_Gauss(static_cast<float>(x), alfa, beta, sigma2, v);
        return static_cast<double>(v);
      },
      -200, 800, 20000);
  EXPECT_NEAR(area, 1.0, 1e-5);
}

TEST(PeakFunctions, PVoigtLorentzianPartIsDirectConvolution) {
  const bool lorentz = true;
  const double alfa = 0.2, beta = 0.05, h = 12.0;
  for (double x : {-40.0, -8.0, 0.0, 3.0, 30.0}) {
    // eta = 1: the Lorentzian convolution alone; split the integral at the cusp t = 0.
    auto integrand = [&](double t) {
      const double u = x - t;
      return Btb(t, alfa, beta) * (2.0 / (Pi * h)) / (1.0 + 4.0 * u * u / (h * h));
    };
    // A Lorentzian falls too slowly to bound the window, so the exponentials do it: each side ends
    // where its exponential has dropped to exp(-300), at t = -1500 and t = 6000. Splitting at the
    // cusp keeps Simpson's rule on smooth pieces.
    const double ref = Simpson(integrand, -300.0 / alfa, 0.0, 200000) + Simpson(integrand, 0.0, 300.0 / beta, 200000);
    float v;
    Prof_BackToBack_PVoigt(static_cast<float>(x), alfa, beta, h, 1.0f, lorentz, v);
    EXPECT_NEAR(v, ref, 2e-5 * ref) << x;
  }
}

TEST(PeakFunctions, SwitchOffGivesGaussianConvolutionForAnyEta) {
  const bool lorentz = false;
  const float alfa = 0.1f, beta = 0.04f, h = 20.0f;
  // Both routines must describe the same Gaussian: one takes the width h, the other the variance.
  // For h = 20 this gives 0.18034 * 400 = 72.13.
  const float sigma2 = static_cast<float>(0.18033688011112042 * h * h);
  for (float eta : {0.0f, 0.3f, 0.9f}) {
    for (float x : {-30.0f, 0.0f, 15.0f}) {
      float v, g;
      Deriv_TOF_Type d, dg;
      Prof_BackToBack_PVoigt(x, alfa, beta, h, eta, lorentz, v, d);
      Prof_BackToBack_Gauss(x, alfa, beta, sigma2, g, dg);
      EXPECT_NEAR(v, g, 1e-6f * g);
      // With the Lorentzian part off the value does not depend on eta, so its derivative must be
      // exactly 0, also for eta = 0.9.
      EXPECT_EQ(d.Eta, 0.0f);
      EXPECT_NEAR(d.Dt, dg.Dt, 1e-4f * std::abs(dg.Dt) + 1e-9f);
      EXPECT_NEAR(d.Sigma2, dg.Sigma2, 1e-4f * std::abs(dg.Sigma2) + 1e-9f);
    }
  }
}

TEST(PeakFunctions, GaussKernelDerivatives) {
  const double alfa = 0.12, beta = 0.035, sigma2 = 30.0;
  for (double x : {-25.0, -4.0, 0.0, 6.0, 40.0}) {
    // The wrapper narrows its arguments to float as a caller's would be, so the numerical
    // derivative is taken of the very function whose analytic derivatives are tested.
    auto val = [&](double xx, double a, double b, double s2) {
      float v;
      Prof_BackToBack_Gauss(static_cast<float>(xx), static_cast<float>(a), static_cast<float>(b),
                            static_cast<float>(s2), v);
      return v;
    };
    float v;
    Deriv_TOF_Type d;
    Prof_BackToBack_Gauss(x, alfa, beta, sigma2, v, d);
    // A derivative with respect to a parameter p has the natural size value/p. Tolerances built
    // from the value and the parameter therefore stay meaningful both at the peak and far out in
    // the tails.
    const double scale = v;
    EXPECT_NEAR(d.Dt, Numeric_Derivative([&](double t) { return val(t, alfa, beta, sigma2); }, x, 0.5), 1e-4 * scale);
    EXPECT_NEAR(d.Alfa, Numeric_Derivative([&](double t) { return val(x, t, beta, sigma2); }, alfa, 0.01),
                1e-3 * scale / alfa);
    EXPECT_NEAR(d.Beta, Numeric_Derivative([&](double t) { return val(x, alfa, t, sigma2); }, beta, 0.003),
                1e-3 * scale / beta);
    EXPECT_NEAR(d.Sigma2, Numeric_Derivative([&](double t) { return val(x, alfa, beta, t); }, sigma2, 2.0),
                1e-4 * scale / sigma2);
    // Fwhm is the derivative with respect to H = sqrt(sigma^2 / c8).
    const double c8 = 0.18033688011112042, h = std::sqrt(sigma2 / c8);
    // Varying t changes the variance as c8 t^2, so this tests the chain rule through the width.
    // The base point is h = sqrt(30/0.18034), about 12.9.
    EXPECT_NEAR(d.Fwhm, Numeric_Derivative([&](double t) { return val(x, alfa, beta, c8 * t * t); }, h, 0.2),
                1e-4 * scale / h);
  }
}

TEST(PeakFunctions, PVoigtKernelDerivatives) {
  const double alfa = 0.15, beta = 0.04, h = 14.0, eta = 0.35;
  for (bool lorentz : {true, false}) {
    for (double x : {-30.0, -5.0, 0.0, 4.0, 50.0}) {
      auto val = [&](double xx, double a, double b, double hh, double e) {
        float v;
        Prof_BackToBack_PVoigt(static_cast<float>(xx), static_cast<float>(a), static_cast<float>(b),
                               static_cast<float>(hh), static_cast<float>(e), lorentz, v);
        return v;
      };
      float v;
      Deriv_TOF_Type d;
      // A marker value: this kernel has no kappa, so the field must come back untouched.
      d.Kappa = 7.0f;
      Prof_BackToBack_PVoigt(x, alfa, beta, h, eta, lorentz, v, d);
      const double scale = v;
      SCOPED_TRACE(testing::Message() << "x=" << x << " lorentz=" << lorentz);
      EXPECT_NEAR(d.Dt, Numeric_Derivative([&](double t) { return val(t, alfa, beta, h, eta); }, x, 0.5),
                  1e-4 * scale);
      EXPECT_NEAR(d.Alfa, Numeric_Derivative([&](double t) { return val(x, t, beta, h, eta); }, alfa, 0.01),
                  1e-3 * scale / alfa);
      EXPECT_NEAR(d.Beta, Numeric_Derivative([&](double t) { return val(x, alfa, t, h, eta); }, beta, 0.003),
                  1e-3 * scale / beta);
      EXPECT_NEAR(d.Fwhm, Numeric_Derivative([&](double t) { return val(x, alfa, beta, t, eta); }, h, 0.5),
                  1e-4 * scale / h);
      // With the switch off the eta derivative is not compared here; the test of the switch above
      // already requires it to be exactly 0.
      if (lorentz) {
        EXPECT_NEAR(d.Eta, Numeric_Derivative([&](double t) { return val(x, alfa, beta, h, t); }, eta, 0.05),
                    1e-4 * scale);
      }
      const double c8 = 0.18033688011112042;
      // The two width derivatives are tied by the chain rule, dF/dH = 2 c8 H dF/dsigma^2. For h =
      // 14 the divisor is 2 * 0.18034 * 14, about 5.05.
      EXPECT_NEAR(d.Sigma2, d.Fwhm / (2 * c8 * h), 1e-6 * std::abs(d.Sigma2));
      EXPECT_EQ(d.Kappa, 7.0f);  // left as it was
    }
  }
}

TEST(PeakFunctions, ModeratorKernelAreaAndDerivatives) {
  const double dsp = 1.5, alfa = 0.1, beta = 0.03, h = 15.0, eta = 0.3, kappa = 40.0, f = 1.1;
  {
    // The area needs the Gaussian part alone. A Lorentzian of width 15 has about 1.6 per cent of
    // its area more than 150 below its centre, so a finite window could not reach 1 within 1e-4.
    const bool lorentz = false;
    // The Ikeda-Carpenter function convolved with a unit-area Gaussian keeps unit area.
    const double area = Simpson(
        [&](double x) {
          float v;
          Prof_BackToBack_Moderator(static_cast<float>(x), dsp, alfa, beta, h, eta, kappa, f, lorentz, v);
          return static_cast<double>(v);
        },
        -150, 1200, 27000);
    EXPECT_NEAR(area, 1.0, 1e-4);
  }
  for (bool lorentz : {true, false}) {
    for (double x : {-20.0, 0.0, 10.0, 35.0, 90.0}) {
      // dsp and f are captured rather than passed, since the result structure is compared only for
      // the position, the two rates, the width, eta and kappa.
      auto val = [&](double xx, double a, double b, double hh, double e, double k) {
        float v;
        Prof_BackToBack_Moderator(static_cast<float>(xx), dsp, static_cast<float>(a), static_cast<float>(b),
                                  static_cast<float>(hh), static_cast<float>(e), static_cast<float>(k), f, lorentz, v);
        return v;
      };
      float v;
      Deriv_TOF_Type d;
      Prof_BackToBack_Moderator(x, dsp, alfa, beta, h, eta, kappa, f, lorentz, v, d);
      const double scale = v;
      SCOPED_TRACE(testing::Message() << "x=" << x << " lorentz=" << lorentz);
      EXPECT_NEAR(d.Dt, Numeric_Derivative([&](double t) { return val(t, alfa, beta, h, eta, kappa); }, x, 0.5),
                  2e-4 * scale);
      EXPECT_NEAR(d.Alfa, Numeric_Derivative([&](double t) { return val(x, t, beta, h, eta, kappa); }, alfa, 0.004),
                  2e-3 * scale / alfa);
      EXPECT_NEAR(d.Beta, Numeric_Derivative([&](double t) { return val(x, alfa, t, h, eta, kappa); }, beta, 0.002),
                  2e-3 * scale / beta);
      EXPECT_NEAR(d.Fwhm, Numeric_Derivative([&](double t) { return val(x, alfa, beta, t, eta, kappa); }, h, 0.5),
                  2e-4 * scale / h);
      EXPECT_NEAR(d.Kappa, Numeric_Derivative([&](double t) { return val(x, alfa, beta, h, eta, t); }, kappa, 2.0),
                  2e-4 * scale / kappa);
      if (lorentz) {
        EXPECT_NEAR(d.Eta, Numeric_Derivative([&](double t) { return val(x, alfa, beta, h, t, kappa); }, eta, 0.05),
                    2e-4 * scale);
      } else {
        // Without the Lorentzian part eta has no influence, and the field must be set to exactly
        // 0, not left as it was.
        EXPECT_EQ(d.Eta, 0.0f);
      }
    }
  }
}

TEST(PeakFunctions, ThresholdsZeroTheDerivatives) {
  const bool lorentz = false;
  float v;
  Deriv_TOF_Type d;
  // Markers for the two fields that the Gaussian kernel does not own; they must survive the call
  // even though the other derivatives are zeroed.
  d.Eta = 3.0f;
  d.Kappa = 4.0f;
  // This far out on the rising side the exponential is about exp(0.1 * -2000) = exp(-200), near
  // 1e-87 and below the range of float.
  Prof_BackToBack_Gauss(-2000.0f, 0.1f, 0.03f, 30.0f, v, d);
  EXPECT_LE(v, 1e-30f);
  EXPECT_EQ(d.Alfa, 0.0f);
  EXPECT_EQ(d.Beta, 0.0f);
  EXPECT_EQ(d.Dt, 0.0f);
  EXPECT_EQ(d.Sigma2, 0.0f);
  EXPECT_EQ(d.Fwhm, 0.0f);
  EXPECT_EQ(d.Eta, 3.0f);
  EXPECT_EQ(d.Kappa, 4.0f);

  const float alfa = 0.1f;
  // The same structure is passed on with its markers 3 and 4. Unlike the Gaussian kernel, this one
  // owns Eta and Kappa and must overwrite them with 0.
  Prof_BackToBack_Moderator(-400.0f, 1.5f, alfa, 0.03f, 15.0f, 0.2f, 40.0f, 1.1f, lorentz, v, d);
  EXPECT_EQ(d.Dt, 0.0f);
  EXPECT_EQ(d.Beta, 0.0f);
  EXPECT_EQ(d.Fwhm, 0.0f);
  EXPECT_EQ(d.Kappa, 0.0f);
  EXPECT_EQ(d.Eta, 0.0f);
  // The rate derivative is the exception to the zeroing: it keeps the contribution of a factor
  // proportional to alfa, which is v/alfa.
  EXPECT_FLOAT_EQ(d.Alfa, v / alfa);
}

TEST(PeakFunctions, LargeExponentsStayFinite) {
  // alpha^2 sigma^2 / 2 = 2000: exp(u) alone overflows, erfc(y) underflows.
  for (bool lorentz : {false, true}) {
    float v;
    Deriv_TOF_Type d;
    // The width 2.3548 corresponds to sigma = 1, so the exponent is 63.25^2/2, about 2000. Even
    // double overflows beyond exp(709), so the factors have to be combined before either leaves
    // the range.
    Prof_BackToBack_PVoigt(0.0f, 63.25f, 0.05f, 2.3548f, 0.5f, lorentz, v, d);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(d.Dt) && std::isfinite(d.Alfa) && std::isfinite(d.Fwhm));
    Prof_BackToBack_Moderator(-5.0f, 1.0f, 80.0f, 0.05f, 2.3548f, 0.5f, 30.0f, 1.0f, lorentz, v, d);
    EXPECT_TRUE(std::isfinite(v)) << lorentz;
    EXPECT_TRUE(std::isfinite(d.Dt) && std::isfinite(d.Alfa) && std::isfinite(d.Kappa));
  }
  // The moderator's asymptotic form joins the split exponential smoothly near y = 27.
  float a, b;
  const bool lorentz = false;
  const float alfa = 20.0f, h = 2.3548f;  // sigma = 1, s = sqrt 2; y_s = (20 - x)/sqrt 2
  // A step of 0.01 in x is about 0.007 in y_s, so the two calls lie at 26.993 and 27.007, one on
  // each side of the change of form.
  Prof_BackToBack_Moderator(20.0f - 27.0f * std::sqrt(2.0f) + 0.01f, 1.0f, alfa, 0.05f, h, 0.0f, 30.0f, 1.0f, lorentz, a);
  Prof_BackToBack_Moderator(20.0f - 27.0f * std::sqrt(2.0f) - 0.01f, 1.0f, alfa, 0.05f, h, 0.0f, 30.0f, 1.0f, lorentz, b);
  EXPECT_NEAR(a, b, 0.02f * std::abs(a) + 1e-30f);
}

TEST(PeakFunctions, LorentzianSwitchHoldsInEveryThreadOfAParallelLoop) {
  // The switch is an argument: workers of a parallel loop compute with the
  // caller's setting, not with a default of their own.
  const float alfa = 0.15f, beta = 0.04f, h = 14.0f, eta = 0.35f;
  const float xs[4] = {-30.0f, -5.0f, 4.0f, 50.0f};
  for (bool lorentz : {true, false}) {
    // Reference results from a single thread, computed before the parallel loop with the same
    // arguments.
    float serial[4], serial_mod[4];
    for (int i = 0; i < 4; ++i) {
      Prof_BackToBack_PVoigt(xs[i], alfa, beta, h, eta, lorentz, serial[i]);
      Prof_BackToBack_Moderator(xs[i], 1.5f, alfa, beta, h, eta, 40.0f, 1.1f, lorentz, serial_mod[i]);
    }
    float parallel[4] = {}, parallel_mod[4] = {};
    // Static scheduling of four iterations over four threads gives each thread one point. The
    // reduction gives every thread a private copy and keeps the largest team size; plain writes to
    // a shared variable would be a data race.
    int threads_seen = 0;
#pragma omp parallel for schedule(static) num_threads(4) reduction(max : threads_seen)
    for (int i = 0; i < 4; ++i) {
      Prof_BackToBack_PVoigt(xs[i], alfa, beta, h, eta, lorentz, parallel[i]);
      Prof_BackToBack_Moderator(xs[i], 1.5f, alfa, beta, h, eta, 40.0f, 1.1f, lorentz, parallel_mod[i]);
      threads_seen = omp_get_num_threads();
    }
    // Fails if the runtime grants fewer threads, because the comparison below would then not
    // exercise four workers.
    EXPECT_EQ(threads_seen, 4);
    for (int i = 0; i < 4; ++i) {
      // Exact equality is intended: the same arguments must give the same bits whichever thread
      // runs the call.
      EXPECT_EQ(parallel[i], serial[i]) << i << " lorentz=" << lorentz;
      EXPECT_EQ(parallel_mod[i], serial_mod[i]) << i << " lorentz=" << lorentz;
    }
  }
  // The mixture and the Gaussian part differ at these points, so a worker that
  // fell back to the Gaussian alone would be seen above.
  float with, without;
  Prof_BackToBack_PVoigt(50.0f, alfa, beta, h, eta, true, with);
  Prof_BackToBack_PVoigt(50.0f, alfa, beta, h, eta, false, without);
  EXPECT_GT(std::abs(with - without), 1e-3f * without);
}

TEST(PeakFunctions, GenericErfcNamesFollowThePrecisionOfTheArgument) {
  for (double x : {-2.5, -0.3, 0.0, 0.8, 4.0}) {
    EXPECT_EQ(Erfc_Approx(x), Erfc_Approx_dp(x));
    EXPECT_EQ(Erfc_Deriv(x), Erfc_Deriv_dp(x));
    // Values such as -0.3 and 0.8 have no exact binary form, so the float and double versions get
    // different arguments. A generic name bound to the wrong precision would then show up in the
    // exact comparison.
    const auto xf = static_cast<float>(x);
    EXPECT_EQ(Erfc_Approx(xf), Erfc_Approx_sp(xf));
    EXPECT_EQ(Erfc_Deriv(xf), Erfc_Deriv_sp(xf));
  }
}

TEST(PeakFunctions, HugeExponentsEndQuickly) {
  // u = alpha (alpha sigma^2 + 2x)/2 of order 1e14-1e15 would be split into some
  // 1e12 factors; erfc(y) is 0 there, and once the product is 0 no further
  // factor can change it.
  for (bool lorentz : {false, true}) {
    // A negative start value cannot be mistaken for a result: the 0 expected below must have been
    // written by the kernel.
    float v = -1.0f;
    Deriv_TOF_Type d;
    // Here u = 1e7 * (1e7 * 2 + 2 * 5e7)/2 = 6e14.
    Prof_BackToBack_Gauss(5.0e7f, 1.0e7f, 0.05f, 2.0f, v, d);
    EXPECT_EQ(v, 0.0f);
    Prof_BackToBack_PVoigt(5.0e7f, 1.0e7f, 0.05f, 2.0f, 0.5f, lorentz, v, d);
    // An overflowed factor times a vanished one gives infinity times 0, which is not a number; the
    // derivatives must not pick that up.
    EXPECT_FALSE(std::isnan(d.Beta));
    Prof_BackToBack_Moderator(-5.0e7f, 1.0f, 1.0e7f, 0.05f, 2.0f, 0.5f, 30.0f, 1.0f, lorentz, v, d);
    EXPECT_FALSE(std::isnan(d.Dt));
  }
}
