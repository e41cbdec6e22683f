// Tests of the two fit models: every analytic derivative against central differences over a
// table of parameter sets, the background polyline and the guards of the models, the
// back-to-back kernel against an independent numerical convolution (pinned by
// tools/zorvek/make_fit_references.py), and the resolution table's width inversion.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/numerics/axial_divergence.hpp"
#include "library/numerics/peak_functions.hpp"
#include "programs/zorvek/profiles/fit_models.hpp"
#include "programs/zorvek/profiles/fit_output.hpp"

namespace {

using zv::Par;

/// A constant-wavelength model of two peaks over background points at 28, 30, 33.
struct CW_Setup {
  zv::Fit_Model_Type m;
  orvl::LSQ_Parameter_Vector_Type v;
};

struct CW_Case {
  const char* name;
  float ratio, s_l, d_l, u, vv, w, zz, eta0, xx;
  bool doublet;
};

CW_Setup Make_CW(const CW_Case& c) {
  orvl::Set_Gauss_Legendre_Tables();
  CW_Setup s;
  s.m.Nbac = 3;
  s.m.Bgr_X = {28.0f, 30.0f, 33.0f};
  s.m.CW_Wave_Mode = c.doublet ? 1 : 0;
  s.m.CW_Lambda_Ratio = c.doublet ? 1.54439f / 1.54056f : 1.0f;
  s.m.Asym_On = c.s_l + c.d_l >= 1.0e-5f;
  s.m.Asym_DL_Off = c.d_l <= 1.0e-5f;
  orvl::LSQ_Parameter_Vector_Type& v = s.v;
  v.count = 3 + 4 * 2 + 9;
  const float g[9] = {c.ratio, c.s_l, c.d_l, c.u, c.vv, c.w, c.zz, c.eta0, c.xx};
  for (int k = 1; k <= 9; ++k) Par(v, k) = g[k - 1];
  Par(v, 10) = 100.0f, Par(v, 11) = 120.0f, Par(v, 12) = 90.0f;
  const float peaks[2][4] = {{29.7f, 800.0f, 0.02f, 0.05f}, {31.1f, 500.0f, -0.01f, -0.03f}};
  for (int j = 0; j < 2; ++j)
    for (int q = 0; q < 4; ++q) Par(v, 13 + 4 * j + q) = peaks[j][q];
  return s;
}

float CW_Value(CW_Setup& s, float x) {
  float y = 0.0f;
  zv::CW_Profile_Point(s.m, 1, x, y, s.v, false);
  return y;
}

TEST(CW_Model, EveryDerivativeAgreesWithCentralDifferences) {
  const CW_Case cases[] = {
      {"single line, symmetric", 0.0f, 0.0f, 0.0f, 0.02f, -0.01f, 0.01f, 0.01f, 0.3f, 0.002f, false},
      {"doublet, asymmetric", 0.5f, 0.03f, 0.02f, 0.02f, -0.01f, 0.01f, 0.01f, 0.3f, 0.002f, true},
      {"doublet, D_L off", 0.5f, 0.03f, 0.0f, 0.01f, 0.0f, 0.02f, 0.02f, 0.6f, -0.004f, true},
  };
  const float xs[] = {29.55f, 29.7f, 29.8f, 30.0f, 31.0f, 31.2f, 31.35f, 32.5f};
  for (const CW_Case& c : cases) {
    CW_Setup s = Make_CW(c);
    for (float x : xs) {
      float y = 0.0f;
      zv::CW_Profile_Point(s.m, 1, x, y, s.v, true);
      const std::vector<float> analytic(s.v.derivative.begin(), s.v.derivative.begin() + s.v.count);
      for (int k = 1; k <= s.v.count; ++k) {
        if ((k == 1 && !c.doublet) || (k == 3 && c.d_l == 0.0f)) continue;
        const float p = Par(s.v, k);
        // Steps large enough against the rounding of single precision, small against the
        // widths: per kind of parameter (globals 1-9, background heights, peak blocks).
        const float globals[9] = {1e-3f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-3f, 1e-5f};
        const float per_peak[4] = {1e-3f, 1.0f, 1e-3f, 1e-3f};
        const float floor = k <= 9 ? globals[k - 1] : k <= 12 ? 0.1f : per_peak[(k - 13) % 4];
        // A position moves by a step of its own, small against the width.
        const bool position = k >= 13 && (k - 13) % 4 == 0;
        const float h = position ? floor : std::max(1.0e-3f * std::fabs(p), floor);
        Par(s.v, k) = p + h;
        const double up = CW_Value(s, x);
        Par(s.v, k) = p - h;
        const double down = CW_Value(s, x);
        Par(s.v, k) = p;
        const double fd = (up - down) / (2.0 * h);
        const double a = analytic[static_cast<std::size_t>(k - 1)];
        EXPECT_NEAR(a, fd, 0.02 * std::fabs(fd) + 4.0 * std::fabs(y) * 1.2e-7 / h + 1e-3)
            << c.name << ", x " << x << ", parameter " << k << " " << zv::Par(s.v, k);
      }
    }
  }
}

TEST(CW_Model, SingleWavelengthBackgroundAndGuards) {
  CW_Setup s = Make_CW({"", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.2f, 0.0f, false});
  float y = 0.0f, peaks = 0.0f;
  // lambda1 = lambda2: no K-alpha2 line, ratio derivative 0; U = V = W = 0 and Z = 0 with
  // nothing to move them; a negative K-alpha1 eta is evaluated as 1e-6 (a Gaussian).
  zv::CW_Profile_Point(s.m, 1, 29.7f, y, s.v, true, &peaks);
  EXPECT_EQ(s.v.derivative[0], 0.0f);
  for (int k : {4, 5, 6, 7}) EXPECT_EQ(s.v.derivative[static_cast<std::size_t>(k - 1)], 0.0f) << k;
  EXPECT_FLOAT_EQ(s.m.CW_Peak_Cache[0].int2, 0.0f);
  const float fwhm = s.m.CW_Peak_Cache[0].fwhm1;  // the shift alone
  EXPECT_FLOAT_EQ(fwhm, 0.02f);
  const float gauss = 800.0f / (1.0f + 0.5f) * 0.93943727f / fwhm;  // the peak's top, eta 1e-6
  EXPECT_NEAR(peaks, gauss, 1e-3f * gauss);
  // A point on the inner background abscissa takes the interval ending there (F = 1).
  zv::CW_Profile_Point(s.m, 1, 30.0f, y, s.v, true, &peaks);
  EXPECT_FLOAT_EQ(y - peaks, 120.0f);
  EXPECT_FLOAT_EQ(s.v.derivative[10], 1.0f);
  EXPECT_FLOAT_EQ(s.v.derivative[11], 0.0f);
  // Abscissae out of order: a point in no interval takes the line through the first two
  // heights, stretched from the first abscissa to the last.
  s.m.Bgr_X = {28.0f, 33.0f, 30.0f};
  zv::CW_Profile_Point(s.m, 1, 34.0f, y, s.v, true, &peaks);
  EXPECT_NEAR(y - peaks, 100.0f + 20.0f * (34.0f - 28.0f) / (30.0f - 28.0f), 1e-3f);
  // Two peaks at one position both contribute, each with its own derivatives.
  Par(s.v, 17) = Par(s.v, 13);
  Par(s.v, 19) = 0.02f;
  zv::CW_Profile_Point(s.m, 1, 29.7f, y, s.v, true, &peaks);
  EXPECT_GT(s.v.derivative[13], 0.0f);
  EXPECT_GT(s.v.derivative[17], 0.0f);
}

TEST(CW_Model, FewerThanTwoBackgroundPointsGiveAFlatLine) {
  CW_Setup s = Make_CW({"", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.01f, 0.0f, 0.3f, 0.0f, false});
  s.m.Nbac = 1;
  s.m.Bgr_X = {30.0f};
  s.v.count = 1 + 4 * 2 + 9;
  float y = 0.0f, peaks = 0.0f;
  zv::CW_Profile_Point(s.m, 1, 35.0f, y, s.v, true, &peaks);
  EXPECT_TRUE(std::isfinite(y));
  EXPECT_FLOAT_EQ(y - peaks, 100.0f);
  EXPECT_FLOAT_EQ(s.v.derivative[9], 1.0f);
}

// ---------------------------------------------------------------------------
// Time of flight
// ---------------------------------------------------------------------------

struct TOF_Setup {
  zv::Fit_Model_Type m;
  orvl::LSQ_Parameter_Vector_Type v;
};

struct TOF_Case {
  const char* name;
  float eta0;
  int16_t eta_flag;
  float shift_sigma, shift_eta;
};

TOF_Setup Make_TOF(const TOF_Case& c) {
  TOF_Setup s;
  s.m.Nbac = 2;
  s.m.Bgr_X = {9000.0f, 11000.0f};
  s.m.D2TOF_Coeff = 5000.0f;
  orvl::LSQ_Parameter_Vector_Type& v = s.v;
  v.count = 6 + 2 + 6 * 2;
  const float g[6] = {0.2f, 0.05f, 1.0f, 100.0f, 10.0f, c.eta0};
  for (int k = 1; k <= 6; ++k) Par(v, k) = g[k - 1];
  v.code[5] = c.eta_flag;
  Par(v, 7) = 200.0f, Par(v, 8) = 300.0f;
  const float peaks[2][6] = {{10000.0f, 50000.0f, c.shift_sigma, 0.01f, 0.002f, c.shift_eta},
                             {10200.0f, 30000.0f, 20.0f, -0.02f, 0.001f, 0.0f}};
  for (int j = 0; j < 2; ++j)
    for (int q = 0; q < 6; ++q) Par(v, 9 + 6 * j + q) = peaks[j][q];
  return s;
}

float TOF_Value(TOF_Setup& s, float x) {
  float y = 0.0f;
  zv::TOF_Profile_Point(s.m, 1, x, y, s.v, false);
  return y;
}

TEST(TOF_Model, EveryDerivativeAgreesWithCentralDifferences) {
  const TOF_Case cases[] = {{"Gaussian convolution", 0.0f, 0, 0.0f, 0.0f},
                            {"pseudo-Voigt", 0.2f, 1, 30.0f, 0.05f},
                            {"eta refined from 0", 0.0f, 1, 0.0f, 0.0f},
                            {"negative variance sum", 0.1f, 1, -900.0f, 0.0f}};
  const float xs[] = {9950.0f, 9990.0f, 10000.0f, 10010.0f, 10060.0f, 10180.0f, 10230.0f, 10400.0f};
  for (const TOF_Case& c : cases) {
    TOF_Setup s = Make_TOF(c);
    for (float x : xs) {
      float y = 0.0f;
      zv::TOF_Profile_Point(s.m, 1, x, y, s.v, true);
      const std::vector<float> analytic(s.v.derivative.begin(), s.v.derivative.begin() + s.v.count);
      for (int k = 1; k <= s.v.count; ++k) {
        // Without the Lorentzian part eta moves nothing.
        if (!s.m.Lorentz_On && (k == 6 || k == 14 || k == 20)) continue;
        const float p = Par(s.v, k);
        const float globals[6] = {1e-4f, 1e-4f, 1e-3f, 0.1f, 0.1f, 1e-3f};
        const float per_peak[6] = {0.2f, 10.0f, 0.5f, 1e-4f, 1e-4f, 1e-3f};
        const float floor = k <= 6 ? globals[k - 1] : k <= 8 ? 0.1f : per_peak[(k - 9) % 6];
        const bool position = k >= 9 && (k - 9) % 6 == 0;
        const float h = position ? floor : std::max(1.0e-3f * std::fabs(p), floor);
        Par(s.v, k) = p + h;
        const double up = TOF_Value(s, x);
        Par(s.v, k) = p - h;
        const double down = TOF_Value(s, x);
        Par(s.v, k) = p;
        const double fd = (up - down) / (2.0 * h);
        EXPECT_NEAR(analytic[static_cast<std::size_t>(k - 1)], fd, 0.02 * std::fabs(fd) + 4.0 * std::fabs(y) * 1.2e-7 / h + 1e-4)
            << c.name << ", x " << x << ", parameter " << k;
      }
    }
  }
}

TEST(TOF_Model, LorentzianSwitchAndVarianceGuard) {
  TOF_Setup s = Make_TOF({"", 0.0f, 0, 0.0f, 0.0f});
  float y = 0.0f;
  zv::TOF_Profile_Point(s.m, 1, 10000.0f, y, s.v, true);
  EXPECT_FALSE(s.m.Lorentz_On);
  EXPECT_EQ(s.v.derivative[5], 0.0f);
  s.v.code[5] = 1;  // refining eta0 from 0 switches the Lorentzian part on
  zv::TOF_Profile_Point(s.m, 1, 10000.0f, y, s.v, true);
  EXPECT_TRUE(s.m.Lorentz_On);
  EXPECT_NE(s.v.derivative[5], 0.0f);
  // Sig-2 = Sig-1 = 0 and Sig-0 <= 1e-4: no Sig derivative, the shift still acts.
  Par(s.v, 3) = Par(s.v, 4) = 0.0f;
  Par(s.v, 5) = 5.0e-5f;
  Par(s.v, 11) = 400.0f;
  zv::TOF_Profile_Point(s.m, 1, 10010.0f, y, s.v, true);
  EXPECT_EQ(s.v.derivative[2], 0.0f);
  EXPECT_EQ(s.v.derivative[4], 0.0f);
  EXPECT_NE(s.v.derivative[10], 0.0f);
}

/// The back-to-back kernel against the numerical convolution of tools/zorvek (central
/// points, tails, and wide peaks whose exp(u) alone overflows).
TEST(TOF_Model, KernelAgreesWithTheIndependentConvolution) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/tof_kernel_values.txt");
  ASSERT_TRUE(in) << "no kernel table";
  int rows = 0, wide = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    double dt, alpha, beta, h, eta, value;
    l >> dt >> alpha >> beta >> h >> eta >> value;
    float v = -1.0f;
    orvl::Deriv_TOF_Type d;
    orvl::Prof_BackToBack_PVoigt(static_cast<float>(dt), static_cast<float>(alpha), static_cast<float>(beta),
                                 static_cast<float>(h), static_cast<float>(eta), eta > 0.0, v, d);
    ASSERT_TRUE(std::isfinite(v) && std::isfinite(d.Dt) && std::isfinite(d.Alfa) && std::isfinite(d.Sigma2)) << line;
    EXPECT_NEAR(v, value, 2e-5 * value + 1e-30) << line;
    ++rows;
    if (alpha * alpha * h * h / (8.0 * std::log(2.0)) / 2.0 > 700.0) ++wide;
  }
  EXPECT_EQ(rows, 93);
  EXPECT_GE(wide, 7);  // rows whose exp(u) alone overflows
}

// ---------------------------------------------------------------------------
// Resolution table
// ---------------------------------------------------------------------------

TEST(Resolution_Table, WidthsInvertThePseudoVoigtRelations) {
  struct Case {
    float h, eta;
  };
  for (const Case& c : {Case{0.1f, 0.5f}, Case{0.25f, 1.0f}, Case{0.08f, 0.05f}, Case{0.4f, 0.9f}}) {
    const std::string row = zv::IRF_Table_Row(30.0f, c.h, c.eta, 0.02f, 0.01f);
    ASSERT_EQ(row.size(), 1u + 12u + 1u + 48u) << row;
    std::istringstream l(row);
    double tth, hg, hl, s_l, d_l;
    l >> tth >> hg >> hl >> s_l >> d_l;
    EXPECT_DOUBLE_EQ(tth, 30.0);
    // The Thompson-Cox-Hastings relations forward: H from HG and HL, eta from HL / H.
    const double h5 = std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                      4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5);
    const double h = std::pow(h5, 0.2), q = hl / h;
    EXPECT_NEAR(h, c.h, 2e-6) << c.eta;
    EXPECT_NEAR(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, c.eta, 2e-5) << c.eta;
    EXPECT_DOUBLE_EQ(s_l, 0.02);
    EXPECT_DOUBLE_EQ(d_l, 0.01);
  }
  for (const Case& c : {Case{0.1f, -0.1f}, Case{0.1f, 1.2f}, Case{0.0f, 0.5f}})
    EXPECT_EQ(zv::IRF_Table_Row(30.0f, c.h, c.eta, 0.0f, 0.0f),
              "    30.000000     ******    ******    0.000000    0.000000");
  // Gaussian peaks (the fits of the bundled scan) give a row the refinement can read.
  for (const float eta : {0.0f, 1.0e-7f})
    EXPECT_EQ(zv::IRF_Table_Row(30.0f, 0.1f, eta, 0.0f, 0.0f),
              "    30.000000     0.100000    0.000000    0.000000    0.000000");
  EXPECT_EQ(zv::IRF_Table_Header(7)[1], "       7    <<<< Include number of points in the following list");
  bool bracketed = true;
  (void)zv::Brent_Root([](double x) { return x * x + 1.0; }, 0.0, 1.0, 1e-6, bracketed);
  EXPECT_FALSE(bracketed);
}

TEST(Fit_Output, BaseNames) {
  EXPECT_EQ(zv::Fit_Base_Name("x"), "x");
  EXPECT_EQ(zv::Fit_Base_Name("x.dat"), "x");
  EXPECT_EQ(zv::Fit_Base_Name("run.1.xys  "), "run.1");
  EXPECT_EQ(zv::Fit_Base_Name(".hidden"), ".hidden");
  EXPECT_EQ(zv::Fit_Base_Name("data.v2/scan"), "data.v2/scan");
}

}  // namespace
