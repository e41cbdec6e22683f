// Extinction factors: the models against plain transcriptions of the published formulas and
// SHELX-type values of cctbx, every derivative against finite differences, and the paths
// that keep the multiplier alone.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/extinction.hpp"
#include "refinement/intensities/tests/intensity_fixture.hpp"

namespace {

using namespace intensity_test;

/// Published forms in double precision. Zachariasen's isotropic correction in the SHELX
/// form, Fc^2 (1 + 0.001 x Fc^2 lambda^3 / sin 2theta)^(-1/2), and Becker-Coppens secondary
/// extinction y = (1 + 2x + A x^2 / (1 + B x))^(-1/2) with x = c0 F^2 r* sin 2theta / lambda,
/// r* = r (1 + (r / (l g))^2)^(-1/2) for a Gaussian and r / (1 + r / (l g)) for a Lorentzian
/// mosaic, l = lambda / sin 2theta, and the Gaussian spread g taken in the unit of the
/// Lorentzian one (the factor 2 sqrt(2) / 3 of the two distributions' widths).
double Zachariasen(double x, double ff, double lambda, double sin2t) {
  // With lambda = 0.84, sin 2theta = 0.488, ff = 350 and x = 5 the added term is 1.037 / 0.488 =
  // 2.13, so the factor is 1 / sqrt(3.13) = 0.566. With x = 0 it is exactly 1.
  return 1.0 / std::sqrt(1.0 + 0.001 * x * ff * lambda * lambda * lambda / sin2t);
}
// The argument w is the length l = lambda / sin 2theta of the formula above, so callers pass the
// quotient and not the two quantities.
double Becker_Coppens(double c0, double ff, double A, double B, double w, double r, double g, bool gaussian) {
  // Both branches divide by w * g, so this reference needs g > 0. For large r the effective size
  // saturates: the Lorentzian r* approaches w * g, the Gaussian one 0.943 w * g.
  const double rs = gaussian ? r / std::sqrt(1.0 + std::pow(r / (w * g * 2.0 * std::sqrt(2.0) / 3.0), 2))
                             : r / (1.0 + r / (w * g));
  // Dividing by w is the formula's multiplication by sin 2theta / lambda.
  const double x = c0 * ff * rs / w;
  return 1.0 / std::sqrt(1.0 + 2.0 * x + A * x * x / (1.0 + B * x));
}

// Each test sets up row R of the reflection store and the extinction slots of phase 1, then calls
// Corr, which runs the routine once and returns the factor. The derivatives of that call stay in
// run.Lsq.DERIV for the test to read.
class Extinction : public Intensity_Store {
 protected:
  static constexpr std::int32_t R = 3;
  // The index counts from 1, and the result is a reference into the model, so tests can both set a
  // parameter and see a value that the routine writes back.
  Param_Slot_Type& Ext(std::int32_t i) { return run.Model.PHASE_PARAMS(1, Phase_Slot::Ext1 + i - 1, 1); }
  float Corr(const std::array<float, 3>& H, float s2, float lambda, float ff) {
    // The derivatives are cleared before every call, so a nonzero DERIV afterwards comes from this
    // call. The checks for 0 further down depend on it.
    for (auto& v : run.Lsq.DERIV.Elements()) v = 0.0f;
    // The routine takes Fc^2 from the store, not as an argument, so it must be in place before the
    // call.
    run.Reflections.FF(R, 1) = ff;
    EXTINCTION_CORR(run.Model, run.Reflections, run.Lsq, run.Main, 1, R, 1, H, s2, lambda);
    return run.Reflections.CORR(R, 1);
  }
};

TEST_F(Extinction, ModelsAgreeWithThePublishedFormulas) {
  const float lambda = 0.84f, s2 = 0.09f, ff = 350.0f;
  // s2 is (sin theta / lambda)^2: 0.84 * sqrt(0.09) gives sin theta = 0.252, and from it sin
  // 2theta is about 0.488.
  const double sint = lambda * std::sqrt(double{s2}), sin2t = std::sin(2.0 * std::asin(sint));
  run.Reflections.REFS(R, Refl_Col::Extinction_Factor, 1) = 0.03f;
  run.Reflections.REFS(R, Refl_Col::Extinction_A, 1) = 0.2f;
  run.Reflections.REFS(R, Refl_Col::Extinction_B, 1) = 0.6f;
  int compared = 0;
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  for (float x : {0.0f, 0.02f, 0.7f, 5.0f}) {
    Ext(1).Value = x;
    EXPECT_NEAR(Corr({1, 2, 3}, s2, lambda, ff), Zachariasen(x, ff, lambda, sin2t), 2e-6) << x;
    ++compared;
  }
  for (std::int32_t model : {2, 3}) {
    run.Model.Phase_Data_Set(1).Items.Ext_Model = model;
    // The pair (20, 0.05) lies deep in the saturated range: l g is about 0.086, so the Lorentzian
    // r* is about 0.0857 instead of 20. With r = 0 the factor must be 1 for either mosaic.
    for (auto [r, g] : {std::pair{0.5f, 0.2f}, {3.0f, 1.5f}, {20.0f, 0.05f}, {0.0f, 0.3f}}) {
      Ext(1).Value = r;
      Ext(2).Value = g;
      const double expected = Becker_Coppens(0.03, ff, 0.2, 0.6, lambda / sin2t, r, g, model == 2);
      EXPECT_NEAR(Corr({1, 2, 3}, s2, lambda, ff), expected, 2e-6) << model << " " << r << " " << g;
      float y = 0.0f;
      // The explicit routine numbers the mosaic one lower than the model does, 1 for Gaussian and
      // 2 for Lorentzian. Its constants come in the order c0, l, A, B.
      BECKER_COPPENS_EXT(ff, {0.03f, static_cast<float>(lambda / sin2t), 0.2f, 0.6f}, r, g, model - 1, y);
      EXPECT_NEAR(y, expected, 2e-6);
      ++compared;
    }
  }
  std::printf("extinction factors agreeing with the published formulas: %d cases\n", compared);
}

TEST_F(Extinction, IsotropicModelAgreesWithCctbx) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/shelx_extinction_cctbx.txt");
  ASSERT_TRUE(in.good());
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  // The parameter number decides where the derivative lands, so the check below reads DERIV(4).
  Ext(1).Number = 4;
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    double lambda, x, s2, fc, y, grad;
    int h, k, l;
    w >> lambda >> x >> h >> k >> l >> s2 >> fc >> y >> grad;
    Ext(1).Value = static_cast<float>(x);
    const float c = Corr({float(h), float(k), float(l)}, float(s2), float(lambda), float(fc));
    EXPECT_NEAR(c, y, 5e-6 * y) << line;
    // DERIV times the stored factor is Fc^2 dy/dx.
    EXPECT_NEAR(run.Lsq.DERIV(4) * c, grad, 1e-4 * std::fabs(grad)) << line;
    ++compared;
  }
  // The exact count makes the test fail if the data file loses or gains lines, which the loop
  // alone would not notice.
  EXPECT_EQ(compared, 11);
  std::printf("SHELX extinction agreeing with cctbx: %d reflections\n", compared);
}

TEST_F(Extinction, DerivativesAgreeWithFiniteDifferences) {
  run.Reflections.REFS(R, Refl_Col::Extinction_Factor, 1) = 0.05f;
  run.Reflections.REFS(R, Refl_Col::Extinction_A, 1) = 0.3f;
  run.Reflections.REFS(R, Refl_Col::Extinction_B, 1) = 0.8f;
  struct Case {
    std::int32_t Model, Jtyp;
    std::array<float, 6> Ext;
  };
  const std::array<float, 3> H{2.0f, -1.0f, 3.0f};
  for (const Case& c : {Case{1, 1, {0.4f}}, Case{2, 1, {2.0f, 0.4f}}, Case{3, 1, {2.0f, 0.4f}}, Case{2, -1, {1.2f, 0.9f}},
                        Case{3, -1, {1.2f, 0.9f}}, Case{4, 0, {0.5f, 0.3f, 0.2f, -0.1f, 0.05f, 0.02f}},
                        Case{4, 3, {0.5f, 0.3f, 0.2f, -0.1f, 0.05f, 0.02f}}}) {
    run.Model.Phase_Data_Set(1).Items.Ext_Model = c.Model;
    run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = static_cast<ks::Data_Job>(c.Jtyp);
    // The models use one parameter (1), two (2 and 3) or six (4). Slots past n get number 0 below,
    // which marks them as not refined.
    const std::int32_t n = c.Model == 4 ? 6 : c.Model == 1 ? 1 : 2;
    for (std::int32_t i = 1; i <= 6; ++i) Ext(i) = {c.Ext[static_cast<std::size_t>(i - 1)], 1.0f, i <= n ? i : 0};
    // Jtyp 0 goes with an anisotropic constant of 1e-6, which at Fc^2 = 900 would leave y close to
    // 1. The larger Fc^2 gives a strong correction, so the difference quotient stands clear of
    // float rounding.
    const float ff = c.Model == 4 && c.Jtyp == 0 ? 9.0e5f : 900.0f, s2 = 0.12f, lambda = 1.1f;
    const float y = Corr(H, s2, lambda, ff);
    // A factor of almost 1 would make the comparison of derivatives meaningless, so each case must
    // show real extinction first.
    ASSERT_LT(y, 0.999f) << c.Model;
    std::array<float, 6> d{};
    // The derivatives are copied before any parameter is shifted, because each further Corr call
    // clears DERIV.
    for (std::int32_t i = 1; i <= n; ++i) d[static_cast<std::size_t>(i - 1)] = run.Lsq.DERIV(i);
    for (std::int32_t i = 1; i <= n; ++i) {
      // The step is 1% of the value but at least 0.001: 2.0 is shifted by 0.02, while 0.02 is
      // shifted by 0.001 and not by 0.0002.
      const float v = Ext(i).Value, h = 1e-2f * std::max(std::fabs(v), 0.1f);
      Ext(i).Value = v + h;
      const double up = Corr(H, s2, lambda, ff);
      Ext(i).Value = v - h;
      const double down = Corr(H, s2, lambda, ff);
      Ext(i).Value = v;
      // DERIV holds Fc^2 (dy/dp) / y, relative to the stored factor, hence the division by the
      // unshifted y.
      const double fd = ff * (up - down) / (2.0 * h) / y;
      EXPECT_NEAR(d[static_cast<std::size_t>(i - 1)], fd, 2e-3 * std::fabs(fd) + 1e-3) << c.Model << " " << c.Jtyp << " " << i;
    }
  }
  // The explicit routine gives the same derivatives as the model.
  float y = 0.0f, dr = 0.0f, dg = 0.0f;
  // Unlike DERIV, these outputs are the plain dy/dr and dy/dg, without Fc^2 and without division
  // by y.
  BECKER_COPPENS_EXT(900.0f, {0.05f, 3.0f, 0.3f, 0.8f}, 2.0f, 0.4f, 1, y, &dr, &dg);
  float yr = 0.0f, yl = 0.0f;
  BECKER_COPPENS_EXT(900.0f, {0.05f, 3.0f, 0.3f, 0.8f}, 2.001f, 0.4f, 1, yr);
  BECKER_COPPENS_EXT(900.0f, {0.05f, 3.0f, 0.3f, 0.8f}, 1.999f, 0.4f, 1, yl);
  EXPECT_NEAR(dr, (yr - yl) / 0.002f, 2e-3 * std::fabs(dr));
  float dg_only = 0.0f;
  // Either derivative can be asked for alone: a null pointer for dr must not change dg.
  BECKER_COPPENS_EXT(900.0f, {0.05f, 3.0f, 0.3f, 0.8f}, 2.0f, 0.4f, 1, y, nullptr, &dg_only);
  EXPECT_EQ(dg_only, dg);
  // A mosaic kind outside 1 and 2 gives no correction, y = 1.
  BECKER_COPPENS_EXT(900.0f, {0.05f, 3.0f, 0.3f, 0.8f}, 2.0f, 0.4f, 5, y, &dr);
  EXPECT_EQ(y, 1.0f);
}

TEST_F(Extinction, ZeroMosaicSpreadAndZeroDomainSizeStayFinite) {
  run.Reflections.REFS(R, Refl_Col::Extinction_Factor, 1) = 0.05f;
  for (std::int32_t model : {2, 3}) {
    run.Model.Phase_Data_Set(1).Items.Ext_Model = model;
    Ext(1) = {2.0f, 1.0f, 1};
    // With a spread of 0 the effective size r* goes to 0, so the factor must tend to 1 although r
    // is 2, and r / (l g) must not produce an infinity or NaN.
    Ext(2) = {0.0f, 1.0f, 2};
    const float y = Corr({1, 1, 1}, 0.05f, 1.0f, 500.0f);
    EXPECT_TRUE(std::isfinite(y) && y > 0.99f && y <= 1.0f) << model << " " << y;
    EXPECT_TRUE(std::isfinite(run.Lsq.DERIV(1)) && std::isfinite(run.Lsq.DERIV(2))) << model;
    Ext(1).Value = 0.0f;
    Ext(2).Value = 0.4f;
    EXPECT_EQ(Corr({1, 1, 1}, 0.05f, 1.0f, 500.0f), 1.0f);
    // At r = 0 the factor is 1 but its slope is not 0. The negative derivative lets a refinement
    // move the domain size away from 0.
    EXPECT_TRUE(std::isfinite(run.Lsq.DERIV(1)) && run.Lsq.DERIV(1) < 0.0f) << model;
  }
}

TEST_F(Extinction, MultiplierAndThePathsWithoutAModel) {
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  Ext(1) = {0.5f, 1.0f, 1};
  // The reflection 000 keeps the multiplier, whatever the model.
  EXPECT_EQ(Corr({0, 0, 0}, 0.0f, 1.0f, 100.0f), 1.0f);
  // A satellite of an EFF_MOMENT phase with +k/-k pairs: the expanded number of vectors.
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 0;
  // Four vectors alone leave the multiplier at 1; it becomes 4 once EFF_MOMENT is set as well.
  run.Model.Phase_Data_Set(1).Items.Nvk = 4;
  run.Model.Phase_Data_Set(1).Items.Nvk_Marker = 1;
  run.Reflections.IHKL(R, 1) = 2;
  EXPECT_EQ(Corr({1, 0, 0}, 0.01f, 1.0f, 100.0f), 1.0f);
  run.Model.Phase_Data_Set(1).Items.EFF_MOMENT = 1;
  EXPECT_EQ(Corr({1, 0, 0}, 0.01f, 1.0f, 100.0f), 4.0f);
  // Time of flight: the reflection's own factor when positive.
  run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::Neutrons_Tof;
  run.Reflections.REFS(R, Refl_Col::Tof_Factor, 1) = 0.5f;
  // The two multiply: 4 from the vectors times 0.5 gives 2. The negative factor below is ignored,
  // which brings back 4.
  EXPECT_EQ(Corr({1, 0, 0}, 0.01f, 1.0f, 100.0f), 2.0f);
  run.Reflections.REFS(R, Refl_Col::Tof_Factor, 1) = -0.5f;
  EXPECT_EQ(Corr({1, 0, 0}, 0.01f, 1.0f, 100.0f), 4.0f);
  EXPECT_EQ(run.Lsq.DERIV(1), 0.0f);  // model 0 leaves DERIV alone
  // Intensities from powder data take their stored correction, without the multiplier.
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  run.Model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = ks::Integrated_Data::Powder_Clusters_Tof;
  // Model 1 is on and the multiplier of 4 is still set, yet the stored 0.37 must come back
  // unchanged and without a derivative.
  run.Reflections.REFS(R, Refl_Col::Intensity_Factor, 1) = 0.37f;
  EXPECT_EQ(Corr({1, 0, 0}, 0.01f, 1.0f, 100.0f), 0.37f);
  EXPECT_EQ(run.Lsq.DERIV(1), 0.0f);
}

TEST_F(Extinction, IsotropicAndAnisotropicEdgeValues) {
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  Ext(1) = {0.0f, 1.0f, 1};
  const float lambda = 1.0f, s2 = 0.04f, ff = 200.0f;
  const float sin2t = std::sin(2.0f * std::asin(lambda * std::sqrt(s2)));
  EXPECT_EQ(Corr({1, 0, 0}, s2, lambda, ff), 1.0f);
  // At x = 0 the slope is -0.5 * 0.001 Fc^2 / sin 2theta for lambda = 1; times Fc^2 = 200 this is
  // about -51. The factor is 1 here, but its derivative must still be delivered.
  EXPECT_NEAR(run.Lsq.DERIV(1), -0.5f * 0.001f * ff / sin2t * ff, 1e-4f);
  // A negative parameter is replaced in the store.
  Ext(1).Value = -0.3f;
  Corr({1, 0, 0}, s2, lambda, ff);
  EXPECT_EQ(Ext(1).Value, 1.0e-5f);
  // Anisotropic: all parameters 0 give 1; the small constant follows Jtyp.
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 4;
  for (std::int32_t i = 1; i <= 6; ++i) Ext(i) = {0.0f, 0.0f, 0};
  EXPECT_EQ(Corr({1, 2, 0}, s2, lambda, ff), 1.0f);
  Ext(1).Value = 2.0f;
  for (auto [jtyp, eps] : {std::pair{0, 1e-6}, {2, 1e-6}, {1, 1e-3}, {-1, 1e-3}}) {
    run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = static_cast<ks::Data_Job>(jtyp);
    // With H = (1, 2, 0) and only the first parameter set, the quadratic form is h^2 * 2 = 2. For
    // eps = 1e-3, t is about 3.19 and the factor 0.368; for 1e-6 it is about 0.997.
    const double t = eps * ff / (4.0 * s2 * sin2t);
    EXPECT_NEAR(Corr({1, 2, 0}, s2, lambda, ff), 1.0 / std::sqrt(1.0 + t * 2.0), 1e-6) << jtyp;
  }
}

TEST_F(Extinction, ReflectionBeyondTheLimitingSphereWarns) {
  for (std::int32_t model : {1, 2, 3, 4}) {
    run.Model.Phase_Data_Set(1).Items.Ext_Model = model;
    // The flag is cleared for each model, otherwise the warning of one model would satisfy the
    // check of the next.
    run.Main.EXTINCTION_WARNING = false;
    Ext(1) = {0.5f, 1.0f, 1};
    // Here sin theta would be 1.5 * sqrt(1.0) = 1.5, so no Bragg angle exists. Every model must
    // fall back to 1 with a zero derivative.
    EXPECT_EQ(Corr({9, 9, 9}, 1.0f, 1.5f, 100.0f), 1.0f);
    EXPECT_EQ(run.Lsq.DERIV(1), 0.0f);
    EXPECT_TRUE(run.Main.EXTINCTION_WARNING);
    EXPECT_EQ(run.Main.EXTINCTION_WARNING_TEXT,
              " ----> WARNING!: Extinction correction fixed to 1.0 for reflection:     9.00    9.00    9.00  Check "
              "cell parameters !!!");
  }
}

}  // namespace
