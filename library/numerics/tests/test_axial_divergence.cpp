// Axial-divergence asymmetry: tables, peak functions, symmetric cases, the
// quadrature against a dense independent integration of the same weight
// function, and the derivatives against numerical ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "library/numerics/axial_divergence.hpp"

using namespace orvl;

namespace {

constexpr double Deg = 0.017453292519943295;

struct Profile_Result {
  float dt, dh, de, ds, dd, p;
};

Profile_Result Asym(float eta, float h, float sl, float dl, float tth, float tth0, bool asym = true,
                    bool hps = false) {
  Profile_Result r{};
  Asym_Axial_Divergence(eta, h, sl, dl, tth, tth0, r.dt, r.dh, r.de, r.ds, r.dd, r.p, asym, hps);
  return r;
}

float PV(float x, float x0, float eta, float h) {
  float a, b, c, v;
  Prof_PseudoVoigt(x, x0, eta, h, a, b, c, v);
  return v;
}

double Numeric_Derivative(const std::function<double(double)>& f, double x0, double h) {
  auto d = [&](double s) { return (f(x0 + s) - f(x0 - s)) / (2.0 * s); };
  return (4.0 * d(h / 2.0) - d(h)) / 3.0;
}

// The asymmetric profile by dense integration, in double precision, of the
// weight function W(delta) times the pseudo-Voigt, with the substitution
// delta = 2theta0 - width u^2 that removes the square-root singularity at 2theta0.
double Dense_Profile(double eta, double h, double p1, double p2, double tth, double tth0) {
  const double c0 = std::cos(tth0 * Deg);
  const double a = p1 + p2;
  const double tphi_min = std::acos(c0 * std::sqrt(a * a + 1.0)) / Deg;
  const double b = p1 - p2;
  const double t1 = c0 * std::sqrt(b * b + 1.0);
  const double tphi_infl = std::abs(b) <= 1e-6 ? tth0 : std::acos(t1) / Deg;
  const double width = tth0 - tphi_min;
  const int n = 40000;
  double sw = 0, sp = 0;
  for (int i = 0; i < n; ++i) {
    const double u = (i + 0.5) / n;
    const double delta = tth0 - width * u * u;
    const double jac = 2.0 * width * u;
    const double cd = std::cos(delta * Deg);
    // cos^2 delta - cos^2 2theta0 without cancellation near 2theta0; the weight is
    // integrated right up to its singularity.
    const double disc = -(cd + c0) * 2.0 * std::sin(0.5 * (delta + tth0) * Deg) * std::sin(0.5 * (delta - tth0) * Deg);
    const double f = disc > 0 ? std::abs(c0) / std::sqrt(disc) : 0.0;
    const double w = std::abs(delta - tphi_min) > std::abs(tphi_infl - tphi_min)
                         ? 2.0 * std::min(p1, p2) * f / std::abs(cd)
                         : std::abs((a * f - 1.0) / cd);
    const double d = tth - delta;
    const double g = std::abs(d) / h > 6 ? 0.0
                                         : 0.93943727 / h * std::exp(-std::pow(1.6651093 * d / h, 2));
    const double l = 0.63661975 * h / (h * h + 4 * d * d);
    sw += w * jac;
    sp += w * jac * (eta * l + (1 - eta) * g);
  }
  return sp / sw;
}

}  // namespace

TEST(AxialDivergence, GaussLegendreTables) {
  Set_Gauss_Legendre_Tables();
  ASSERT_TRUE(GL_Tables_Set);
  const float x6[] = {0.2386192f, 0.6612094f, 0.9324695f}, w6[] = {0.4679139f, 0.3607616f, 0.1713245f};
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(GL_Abscissae[j], x6[j], 1e-7f);
    EXPECT_NEAR(GL_Weights[j], w6[j], 1e-7f);
  }
  for (std::size_t i = 0; i < GL_Orders.size(); ++i) {
    const int n = GL_Orders[i], off = GL_Offsets[i];
    EXPECT_EQ(off + n / 2, i + 1 < GL_Orders.size() ? GL_Offsets[i + 1] : static_cast<int>(GL_Table_Size));
    // The rule on [-1, 1] integrates x^(2k) exactly for 2k <= 2n - 1.
    for (int k = 0; k <= std::min(n - 1, 8); ++k) {
      double s = 0;
      for (int j = 0; j < n / 2; ++j) s += 2.0 * GL_Weights[off + j] * std::pow(GL_Abscissae[off + j], 2 * k);
      EXPECT_NEAR(s, 2.0 / (2 * k + 1), 2e-6) << "order " << n << " k " << k;
    }
    for (int j = 1; j < n / 2; ++j) EXPECT_LT(GL_Abscissae[off + j - 1], GL_Abscissae[off + j]);
    EXPECT_GT(GL_Abscissae[off], 0.0f);
    EXPECT_LT(GL_Abscissae[off + n / 2 - 1], 1.0f);
  }
  // The last root of order 1000 (closest to 1).
  EXPECT_NEAR(GL_Abscissae[GL_Table_Size - 1], 0.99999713, 1e-7);
}

TEST(AxialDivergence, PeakFunctions) {
  const float h = 0.3f, x0 = 40.0f;
  double area_g = 0, area_l = 0;
  for (int i = -4000; i <= 4000; ++i) {
    const float x = x0 + i * 0.001f;
    float a, b, g, l;
    Prof_Gaussian(x, x0, h, a, b, g);
    Prof_Lorentzian(x, x0, h, a, b, l);
    area_g += g * 0.001;
    area_l += l * 0.001;
  }
  EXPECT_NEAR(area_g, 1.0, 1e-4);
  EXPECT_NEAR(area_l, 2.0 / 3.141592653589793 * std::atan(2 * 4.0 / h), 1e-4);
  float dx0, dh, g;
  Prof_Gaussian(x0 + 6.01f * h, x0, h, dx0, dh, g);
  EXPECT_EQ(g, 0.0f);
  EXPECT_EQ(dx0, 0.0f);
  for (float x : {39.7f, 39.95f, 40.0f, 40.1f, 40.4f}) {
    float dpx, dph, dpe, pv;
    const float eta = 0.4f;
    Prof_PseudoVoigt(x, x0, eta, h, dpx, dph, dpe, pv);
    EXPECT_NEAR(dpx, Numeric_Derivative([&](double t) { return PV(x, t, eta, h); }, x0, 0.004), 2e-3 * pv / h + 1e-3);
    EXPECT_NEAR(dph, Numeric_Derivative([&](double t) { return PV(x, x0, eta, t); }, h, 0.004), 2e-3 * pv / h + 1e-3);
    EXPECT_NEAR(dpe, Numeric_Derivative([&](double t) { return PV(x, x0, t, h); }, eta, 0.05), 1e-3 * pv + 1e-4);
  }
}

TEST(AxialDivergence, SymmetricCases) {
  const float eta = 0.3f, h = 0.12f;
  for (float tth0 : {89.61f, 90.0f, 90.39f}) {
    const Profile_Result r = Asym(eta, h, 0.03f, 0.02f, tth0 - 0.05f, tth0);
    EXPECT_EQ(r.p, PV(tth0 - 0.05f, tth0, eta, h));
    EXPECT_EQ(r.ds, 0.0f);
    EXPECT_EQ(r.dd, 0.0f);
  }
  const Profile_Result off = Asym(eta, h, 0.03f, 0.02f, 29.95f, 30.0f, false);
  EXPECT_EQ(off.p, PV(29.95f, 30.0f, eta, h));
  const Profile_Result asym = Asym(eta, h, 0.03f, 0.02f, 90.45f, 90.5f);
  EXPECT_NE(asym.p, PV(90.45f, 90.5f, eta, h));

  std::vector<float> tth, prof(50);
  for (int i = 0; i < 50; ++i) tth.push_back(29.5f + i * 0.02f);
  Asym_Axial_Divergence_Alt(50, tth, prof, 30.0f, eta, h, 0.0f, 0.0f);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(prof[i], PV(tth[i], 30.0f, eta, h));
  // A zero internal P2 (S_L = -D_L in the half-sum form) has no asymmetry to compute.
  const Profile_Result zero = Asym(eta, h, -0.01f, 0.01f, 29.95f, 30.0f, true, true);
  EXPECT_EQ(zero.p, PV(29.95f, 30.0f, eta, h));
}

TEST(AxialDivergence, AsymmetricProfileMatchesDenseIntegration) {
  struct Case { float tth0, sl, dl, h, eta; };
  const Case cases[] = {
      {10.0f, 0.03f, 0.02f, 0.08f, 0.2f},  // strong low-angle asymmetry, order 1000
      {25.0f, 0.02f, 0.02f, 0.1f, 0.5f},   // P1 = P2
      {45.0f, 0.01f, 0.03f, 0.12f, 0.0f},
      {60.0f, 0.005f, 0.004f, 0.15f, 0.3f},
      {120.0f, 0.03f, 0.02f, 0.3f, 0.3f},  // back reflection: asymmetry towards high angles
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "2theta0=" << c.tth0);
    float peak = 0;
    for (int i = -150; i <= 150; i += 3) {
      const float tth = c.tth0 + i * 0.01f;
      const float p = Asym(c.eta, c.h, c.sl, c.dl, tth, c.tth0).p;
      peak = std::max(peak, p);
      const double ref = Dense_Profile(c.eta, c.h, c.sl, c.dl, tth, c.tth0);
      EXPECT_NEAR(p, ref, 0.015 * peak + 1e-3) << tth;
    }
  }
}

struct Axial_Reference {
  float eta, h, sl, dl, tth, tth0;
  double p, dpds, dpdd;
};

// Converged integrals (tools/numeric_checks/axial_divergence.py, mpmath) from 5 to
// 150 degrees, with S_L close to D_L and apart from it.
const Axial_Reference Axial_References[] = {
#include "axial_divergence_cases.inc"
};

TEST(AxialDivergence, ProfileAndWidthDerivativesMatchConvergedIntegrals) {
  // The weight function is singular at 2theta0; cutting it there lost 19 % of the
  // peak at 8 degrees and made both width derivatives equal near S_L = D_L.
  for (const Axial_Reference& c : Axial_References) {
    SCOPED_TRACE(testing::Message() << "2theta0=" << c.tth0 << " 2theta=" << c.tth << " S_L=" << c.sl
                                    << " D_L=" << c.dl);
    const Profile_Result r = Asym(c.eta, c.h, c.sl, c.dl, c.tth, c.tth0);
    // Peak heights are 2 to 8 here, derivatives up to 160.
    EXPECT_NEAR(r.p, c.p, 2e-3 * std::max(1.0, c.p));
    EXPECT_NEAR(r.ds, c.dpds, 0.005 * std::max(10.0, std::abs(c.dpds)));
    EXPECT_NEAR(r.dd, c.dpdd, 0.005 * std::max(10.0, std::abs(c.dpdd)));
  }
}

TEST(AxialDivergence, BackReflectionIsTheMirrorImage) {
  // P(2theta; 2theta0) = P(180 - 2theta; 180 - 2theta0), derivatives included
  // (the position derivative changes sign with the direction of the axis).
  for (float tth0 : {30.0f, 60.0f, 80.0f}) {
    for (int i = -20; i <= 20; i += 5) {
      const float d = i * 0.01f;
      const Profile_Result lo = Asym(0.3f, 0.2f, 0.03f, 0.02f, tth0 + d, tth0);
      const Profile_Result hi = Asym(0.3f, 0.2f, 0.03f, 0.02f, 180.0f - tth0 - d, 180.0f - tth0);
      const float tol = 2e-3f * std::max(1.0f, std::abs(lo.p));
      EXPECT_NEAR(hi.p, lo.p, tol) << tth0 << " " << d;
      // Single-precision angles near 2theta0 are coarser above 90 degrees: the
      // derivatives agree to a few per cent.
      EXPECT_NEAR(hi.ds, lo.ds, 0.05f * std::max(1.0f, std::abs(lo.ds))) << tth0 << " " << d;
      EXPECT_NEAR(hi.dd, lo.dd, 0.05f * std::max(1.0f, std::abs(lo.dd))) << tth0 << " " << d;
      EXPECT_NEAR(hi.dt, -lo.dt, 0.01f * std::max(1.0f, std::abs(lo.dt))) << tth0 << " " << d;
    }
  }
}

TEST(AxialDivergence, LowAngleAsymmetryShiftsTheProfileDown) {
  // The centroid of a low-angle peak moves below 2theta0, of a back-reflection peak above.
  for (float tth0 : {8.0f, 30.0f, 150.0f}) {
    double s = 0, sx = 0;
    for (int i = -300; i <= 300; ++i) {
      const float tth = tth0 + i * 0.005f;
      const float p = Asym(0.0f, 0.1f, 0.03f, 0.02f, tth, tth0).p;
      s += p;
      sx += p * (tth - tth0);
    }
    if (tth0 < 90)
      EXPECT_LT(sx / s, -0.005) << tth0;
    else
      EXPECT_GT(sx / s, 0.001) << tth0;
  }
}

TEST(AxialDivergence, AltMatchesPointwiseRoutine) {
  std::vector<float> tth, prof(120);
  for (int i = 0; i < 120; ++i) tth.push_back(14.4f + i * 0.01f);
  for (float dl : {0.02f, 0.0f}) {
    Asym_Axial_Divergence_Alt(120, tth, prof, 15.0f, 0.4f, 0.1f, 0.03f, dl);
    for (int i = 0; i < 120; ++i) EXPECT_FLOAT_EQ(prof[i], Asym(0.4f, 0.1f, 0.03f, dl, tth[i], 15.0f).p);
  }
  // The count limits the points written.
  std::vector<float> few(120, -1.0f);
  Asym_Axial_Divergence_Alt(10, tth, few, 15.0f, 0.4f, 0.1f, 0.03f, 0.02f);
  EXPECT_GT(few[9], -1.0f);
  EXPECT_EQ(few[10], -1.0f);
}

TEST(AxialDivergence, DerivativesAgreeWithNumericalOnes) {
  struct Case { float tth0, sl, dl; bool hps; };
  const Case cases[] = {{20.0f, 0.03f, 0.02f, false}, {35.0f, 0.03f, 0.01f, true}, {60.0f, 0.015f, 0.025f, false},
                        {140.0f, 0.02f, 0.015f, false}};
  const float eta = 0.35f, h = 0.15f;
  for (const auto& c : cases) {
    float peak = 0;
    for (int i = -40; i <= 40; ++i) peak = std::max(peak, Asym(eta, h, c.sl, c.dl, c.tth0 + i * 0.01f, c.tth0).p);
    // The exact profile as a function of S_L and D_L, for the parameter derivatives.
    auto exact = [&](double sl, double dl, double tth) {
      return c.hps ? Dense_Profile(eta, h, 0.5 * (sl - dl), 0.5 * (sl + dl), tth, c.tth0)
                   : Dense_Profile(eta, h, sl, dl, tth, c.tth0);
    };
    for (int i = -30; i <= 10; i += 4) {
      const float tth = c.tth0 + i * 0.01f;
      SCOPED_TRACE(testing::Message() << "2theta0=" << c.tth0 << " 2theta=" << tth);
      const Profile_Result r = Asym(eta, h, c.sl, c.dl, tth, c.tth0, true, c.hps);
      auto p = [&](float e, float hh, float sl, float dl, float t) { return Asym(e, hh, sl, dl, t, c.tth0, true, c.hps).p; };
      // The profile moves with its peak: d/d2theta0 = -d/d2theta.
      EXPECT_NEAR(r.dt, -Numeric_Derivative([&](double t) { return p(eta, h, c.sl, c.dl, t); }, tth, 0.002),
                  0.02 * peak / h);
      EXPECT_NEAR(r.dh, Numeric_Derivative([&](double t) { return p(eta, t, c.sl, c.dl, tth); }, h, 0.004),
                  0.005 * peak / h);
      EXPECT_NEAR(r.de, Numeric_Derivative([&](double t) { return p(t, h, c.sl, c.dl, tth); }, eta, 0.05),
                  0.002 * peak);
      // S_L and D_L: against the derivatives of the exact profile, and more loosely
      // against those of the quadrature itself, whose nodes move with the parameters.
      const double eds = Numeric_Derivative([&](double t) { return exact(t, c.dl, tth); }, c.sl, 0.002);
      const double edd = Numeric_Derivative([&](double t) { return exact(c.sl, t, tth); }, c.dl, 0.002);
      EXPECT_NEAR(r.ds, eds, 0.02 * peak / c.sl) << eds;
      EXPECT_NEAR(r.dd, edd, 0.02 * peak / c.sl) << edd;
      const double nds = Numeric_Derivative([&](double t) { return p(eta, h, t, c.dl, tth); }, c.sl, 0.002);
      const double ndd = Numeric_Derivative([&](double t) { return p(eta, h, c.sl, t, tth); }, c.dl, 0.002);
      EXPECT_NEAR(r.ds, nds, 0.06 * peak / c.sl) << nds;
      EXPECT_NEAR(r.dd, ndd, 0.06 * peak / c.sl) << ndd;
    }
  }
}

TEST(AxialDivergence, NormAngleAndLog) {
  EXPECT_FLOAT_EQ(Axial_Norm_Angle(0.7f, 0.7f), 1.5707964f);
  EXPECT_NEAR(Axial_Norm_Log(0.5f), 0.25 * (std::log(1 + std::sin(0.5)) - std::log(1 - std::sin(0.5))), 1e-6);
}

TEST(AxialDivergence, SetUpCacheIsPerThread) {
  // Two threads alternate between two peaks; each must see its own set-up.
  const float ref_a = Asym(0.3f, 0.1f, 0.03f, 0.02f, 19.9f, 20.0f).p;
  const float ref_b = Asym(0.3f, 0.1f, 0.02f, 0.01f, 49.9f, 50.0f).p;
  bool ok_a = true, ok_b = true;
  std::thread ta([&] {
    for (int i = 0; i < 2000; ++i) ok_a = ok_a && Asym(0.3f, 0.1f, 0.03f, 0.02f, 19.9f, 20.0f).p == ref_a;
  });
  std::thread tb([&] {
    for (int i = 0; i < 2000; ++i) ok_b = ok_b && Asym(0.3f, 0.1f, 0.02f, 0.01f, 49.9f, 50.0f).p == ref_b;
  });
  ta.join();
  tb.join();
  EXPECT_TRUE(ok_a);
  EXPECT_TRUE(ok_b);
}

TEST(AxialDivergence, NonFinitePeakPositionGivesNoNumber) {
  // The width that chooses the quadrature order is not a number here; the
  // largest order is taken and the profile comes out as NaN, not as a crash.
  const float nan = std::nanf("");
  const Profile_Result r = Asym(0.3f, 0.1f, 0.03f, 0.02f, 20.0f, nan);
  EXPECT_TRUE(std::isnan(r.p));
  std::vector<float> tth = {19.9f, 20.0f}, prof(2, 1.0f);
  Asym_Axial_Divergence_Alt(2, tth, prof, std::numeric_limits<float>::infinity(), 0.3f, 0.1f, 0.03f, 0.02f);
  EXPECT_FALSE(prof[0] > 0.0f);
}
