// The correction of a Laue observation against a plain transcription of its formulas:
// angular factor, satellite multiplicity, extinction models 1 and 4, the three incident
// spectra and the detector efficiency, with their relative derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "laue_fixture.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/laue_corrections.hpp"

namespace {

using namespace laue_test;

// Adds nothing to Laue_Store. The derived class only gives these tests a suite name of their own,
// while the records and helpers they use come from the base class and namespace laue_test.
class Laue_Corrections : public Laue_Store {
 protected:
 private:
};

// Needed only to turn the angle beta of an observation from degrees into radians.
constexpr double Pi = 3.14159265358979323846;

/// T_1(x) - T_1(x_norm) and its higher orders, in double precision.
double Cheb(double lambda, double lmin, double lmax, double lnorm, int i) {
  // m is the centre and r the full width of the range, so 2 (lambda - m) / r runs from -1 at lmin
  // to +1 at lmax. With 0.8 to 3.2 the centre is 2.0, and lambda = 1.1 gives 2 * (-0.9) / 2.4 =
  // -0.75.
  const double m = 0.5 * (lmin + lmax), r = lmax - lmin;
  // Uses T_i(x) = cos(i acos(x)), which is defined only for x from -1 to 1, so both wavelengths
  // must lie inside the range or the result is NaN. The difference is zero at lnorm for every
  // order. For lambda = 1.1, order 1 gives -0.75 - 0 and order 2 gives 0.125 - (-1) = 1.125.
  return std::cos(i * std::acos(2.0 * (lambda - m) / r)) - std::cos(i * std::acos(2.0 * (lnorm - m) / r));
}

// The angular factor would be 4 (2 / 1.5)^2 = 7.11 here, so an expected CORR of exactly 4 and then
// 1 also shows that this factor stays out for monochromatic data.
TEST_F(Laue_Corrections, MonochromaticDataTakeOnlyTheSatelliteMultiplicityAndExtinction) {
  Observation(40, 2.0f, 1.5f, 60.0f, 1);
  auto& pi = run.Model.Phase_Data_Set(1).Items;
  pi.Nvk = 4;
  pi.Nvk_Marker = 1;
  pi.EFF_MOMENT = 1;
  // Both ends of the range at zero mark the pattern as monochromatic; Lambda_min and Lambda_max
  // have to be cleared together.
  run.Model.Pattern_Data_Set(1).Items.Lambda_min = run.Model.Pattern_Data_Set(1).Items.Lambda_max = 0.0f;
  // The argument 0.25 is sin(theta)/lambda and has to agree with the d of 2.0 given to
  // Observation, since it equals 1 / (2 d). The last argument is the entry of the correction list
  // that the call fills.
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 2.0f, 0.0f}, 0.25f, 1.5f, 100.0f, 1);
  EXPECT_FLOAT_EQ(run.Reflections.CORR(40, 1), 4.0f);
  // A value of -7 in the correction list means that the call left the entry as it was. Flux and
  // efficiency do not apply to monochromatic data, so neither is written, not even as 1.
  EXPECT_EQ(run.Laue.LCORR_FLUX(1), -7.0f);
  EXPECT_EQ(run.Laue.LCORR_EFF(1), -7.0f);
  // Without EFF_MOMENT the satellite counts once.
  pi.EFF_MOMENT = 0;
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 2.0f, 0.0f}, 0.25f, 1.5f, 100.0f, 1);
  EXPECT_FLOAT_EQ(run.Reflections.CORR(40, 1), 1.0f);
}

// With beta = 60 the path through the detector grows by 1 / cos(60) = 2, and that is the whole
// efficiency factor in this set-up.
TEST_F(Laue_Corrections, AbsorptionModelChangesNothingAndObliquityDoublesAtSixtyDegrees) {
  Observation(40, 2.0f, 1.5f, 60.0f);
  run.Model.Pattern_Data_Set(1).Items.Abs_Model = 1;
  // Gives the global slots from 13 upwards a value well away from zero, so that a correction
  // reading an absorption parameter there would move CORR away from the expected product. Slots 1
  // to 12 are left out because the efficiency series is read from them.
  for (std::int32_t s = 13; s <= 40; ++s) run.Model.GLOBAL_PARAMS(s, 1).Value = 0.7f;
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 2.0f, 3.0f}, 0.25f, 1.5f, 100.0f, 2);
  // By Bragg's law sin(theta) = lambda / (2 d), so 1/sin^2(theta) = 4 (d / lambda)^2 = 7.11, and
  // CORR should come to about 14.22 with the obliquity.
  const double lp = 4.0 * (2.0 / 1.5) * (2.0 / 1.5);
  EXPECT_NEAR(run.Reflections.CORR(40, 1), lp * 2.0, 1e-4 * lp);
  // The call was given list entry 2, so its factors and indices are looked up there and not at the
  // observation row 40.
  EXPECT_FLOAT_EQ(run.Laue.LCORR_FLUX(2), 1.0f);
  EXPECT_NEAR(run.Laue.LCORR_EFF(2), 2.0f, 1e-5);
  EXPECT_EQ(run.Laue.LCORR_HKL(1, 2), 1);
  EXPECT_EQ(run.Laue.LCORR_HKL(3, 2), 3);
  EXPECT_EQ(run.Laue.LCORR_ABS(2), -7.0f);  // nothing writes the absorption factor
}

// Checks both models through CORR and through DERIV, which holds the derivative of the factor
// divided by the factor itself. For y = (1 + x o)^(-1/2) that is -0.5 o y^2, without a further
// factor y.
TEST_F(Laue_Corrections, ExtinctionModelsOneAndFourFollowTheirFormulas) {
  const float s = 0.3f, lambda = 1.7f, F2 = 420.0f;
  // d = 0.5 / s keeps the stored observation consistent with the sin(theta)/lambda passed to the
  // correction; a mismatch would make the expected angular factor and sin(2 theta) belong to
  // different reflections.
  Observation(40, 0.5f / s, lambda, 0.0f);
  run.Model.Pattern_Data_Set(1).Items.Abs_Model = 1;
  run.Model.Pattern_Data_Set(1).Items.Det_Eff = 2;  // no efficiency factor
  // s * lambda = 0.51 is sin(theta), which gives sin(2 theta) = 0.877 and lambda^3 = 4.913.
  const double sin2t = std::sin(2.0 * std::asin(double(s) * lambda)), l3 = std::pow(double(lambda), 3);
  const double lp = run.Reflections.REFS(40, Refl_Col::Inv_Sin2_Theta, 1);
  auto& pi = run.Model.Phase_Data_Set(1).Items;
  pi.Ext_Model = 1;
  // The last member is the number of the refined parameter, so the derivative for Ext1 is looked
  // up in DERIV(5).
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1, 1) = {0.8f, 1.0f, 5};
  Clear_Deriv();
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {2.0f, 1.0f, -1.0f}, s, lambda, F2, 1);
  // With these numbers o = 0.001 * 4.913 * 420 / 0.877 = 2.35, y1 = 1 / sqrt(1 + 0.8 * 2.35) =
  // 0.589, and the relative derivative is -0.5 * 2.35 * 0.347 = -0.408.
  const double o = 0.001 * l3 * F2 / sin2t, y1 = 1.0 / std::sqrt(1.0 + 0.8 * o);
  EXPECT_NEAR(run.Reflections.CORR(40, 1), lp * y1, 1e-5 * lp);
  EXPECT_NEAR(run.Laue.LCORR_EXT(1), y1, 1e-6);
  EXPECT_NEAR(run.Lsq.DERIV(5), -0.5 * o * y1 * y1, 1e-6);
  // A negative Ext1 is replaced in the store.
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1, 1).Value = -2.0f;
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {2.0f, 1.0f, -1.0f}, s, lambda, F2, 1);
  // The correction writes to the model here: the parameter itself becomes 1.0e-5, not just a local
  // copy, so later calls start from the replaced value.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1, 1).Value, 1.0e-5f);

  pi.Ext_Model = 4;
  const std::array<float, 6> e{0.3f, 0.5f, 0.2f, -0.1f, 0.05f, 0.4f};
  // The six coefficients take consecutive slots from Ext1 on and the parameter numbers 6 to 11,
  // apart from the 5 used for model 1.
  for (std::int32_t i = 0; i < 6; ++i) run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1 + i, 1) = {e[i], 1.0f, 6 + i};
  const std::array<double, 3> H{2.0, 1.0, -1.0};
  // The order h^2, k^2, l^2, hk, hl, kl must match the order of the six coefficients. For 2 1 -1
  // the terms are 4, 1, 1, 2, -2, -1 and the weighted sum Q is 1.2, so the root below stays real.
  const std::array<double, 6> q{H[0] * H[0], H[1] * H[1], H[2] * H[2], H[0] * H[1], H[0] * H[2], H[1] * H[2]};
  for (const std::int32_t jtyp : {0, 1}) {
    run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = static_cast<ks::Data_Job>(jtyp);
    // Clears the derivatives of the preceding pass, so that each job is judged by what its own
    // call writes.
    Clear_Deriv();
    LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {2.0f, 1.0f, -1.0f}, s, lambda, F2, 1);
    // The job of the pattern changes the scale of the coefficients by a factor 1000. It makes t
    // about 0.0065 for job 0 and 6.53 for job 1, so y4 is about 0.996 and 0.336.
    const double eps = jtyp == 0 ? 1e-6 : 1e-3;
    const double t = eps * l3 * F2 / (4.0 * s * s * sin2t);
    double Q = 0.0;
    for (int i = 0; i < 6; ++i) Q += e[i] * q[i];
    const double y4 = 1.0 / std::sqrt(1.0 + t * Q);
    EXPECT_NEAR(run.Reflections.CORR(40, 1), lp * y4, 1e-5 * lp) << jtyp;
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(run.Lsq.DERIV(6 + i), -0.5 * t * y4 * y4 * q[i], 1e-6) << jtyp << " " << i;
  }
}

// s * lambda = 1.25 would be sin(theta), which no angle satisfies, so sin(2 theta) cannot be
// formed. The case must end in a warning and a factor of 1 instead of a NaN in CORR.
TEST_F(Laue_Corrections, BeyondTheLimitingSphereExtinctionIsOneAndTheWarningIsLeft) {
  Observation(40, 0.4f, 1.0f, 0.0f);
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1, 1) = {0.8f, 1.0f, 5};
  run.Model.Pattern_Data_Set(1).Items.Abs_Model = 1;
  Clear_Deriv();
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {3.0f, 0.0f, 0.0f}, 1.25f, 1.0f, 100.0f, 1);
  EXPECT_TRUE(run.Main.EXTINCTION_WARNING);
  EXPECT_NE(run.Main.EXTINCTION_WARNING_TEXT.find("Extinction correction fixed to 1.0"), std::string::npos);
  // With extinction held at 1 the refined Ext1 has no influence on this observation, so its
  // derivative has to stay zero.
  EXPECT_EQ(run.Lsq.DERIV(5), 0.0f);
  EXPECT_EQ(run.Laue.LCORR_EXT(1), -7.0f);
  EXPECT_NEAR(run.Reflections.CORR(40, 1), run.Reflections.REFS(40, Refl_Col::Inv_Sin2_Theta, 1), 1e-4);
  EXPECT_FLOAT_EQ(run.Laue.LCORR_FLUX(1), 1.0f);  // the later factors still apply
}

// Indices 0 0 0 end the correction early. Beta = 60 would otherwise double CORR and the extinction
// model would lower it, so equality with the stored 1/sin^2(theta) shows that both are passed
// over.
TEST_F(Laue_Corrections, ReflectionZeroGetsTheAngularFactorAlone) {
  Observation(40, 2.0f, 1.5f, 60.0f);
  run.Model.Pattern_Data_Set(1).Items.Abs_Model = 1;
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {0.0f, 0.0f, 0.0f}, 0.25f, 1.5f, 100.0f, 1);
  EXPECT_FLOAT_EQ(run.Reflections.CORR(40, 1), run.Reflections.REFS(40, Refl_Col::Inv_Sin2_Theta, 1));
  EXPECT_EQ(run.Laue.LCORR_EXT(1), -7.0f);
  EXPECT_EQ(run.Laue.LCORR_EFF(1), -7.0f);
}

TEST_F(Laue_Corrections, ChebyshevSpectrumCountsLeadingCoefficientsAndIsOneAtTheNormalisingWavelength) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Inc_Spect = 1;
  it.Det_Eff = 2;
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Laue_Spectrum + 1, 1) = {0.5f, 1.0f, 3};
  // The zero in second place ends the series: coefficients are counted up to the first zero, so
  // only 0.5 takes part and the 0.3 behind it is ignored.
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Laue_Spectrum + 2, 1) = {0.0f, 0.0f, 0};
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Laue_Spectrum + 3, 1) = {0.3f, 1.0f, 4};
  const float lambda = 1.1f;
  Observation(40, 1.0f, lambda, 0.0f);
  Clear_Deriv();
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 1.0f, 1.0f}, 0.5f, lambda, 50.0f, 1);
  // Here x = -0.75 and the normalising wavelength sits at x = 0, so T1 = -0.75 and the flux is
  // exp(0.375) = 1.455.
  const double T1 = Cheb(lambda, 0.8, 3.2, 2.0, 1);
  EXPECT_NEAR(run.Laue.LCORR_FLUX(1), std::exp(-0.5 * T1), 1e-6);
  EXPECT_NEAR(run.Reflections.CORR(40, 1), run.Reflections.REFS(40, Refl_Col::Inv_Sin2_Theta, 1) * std::exp(-0.5 * T1), 1e-4);
  // The flux is exp(-c T1), so its derivative by c divided by the flux is just -T1 = 0.75.
  EXPECT_NEAR(run.Lsq.DERIV(3), -T1, 1e-6);
  EXPECT_EQ(run.Lsq.DERIV(4), 0.0f);  // c3 lies behind a zero coefficient
  // Only the wavelength argument changes; the stored observation still has 1.1. The flux must
  // follow the argument, which is now the normalising wavelength.
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 1.0f, 1.0f}, 0.5f, 2.0f, 50.0f, 1);
  EXPECT_NEAR(run.Laue.LCORR_FLUX(1), 1.0f, 1e-6);
}

TEST_F(Laue_Corrections, ChebyshevArgumentsOutsideTheRangeStayFinite) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Lambda_norm = 5.0f;  // outside Lambda_min .. Lambda_max
  const std::vector<float> c{0.4f, 0.2f};
  std::vector<float> g(2);
  float S = 0.0f, flux = 0.0f;
  // Called directly to reach the sum and its terms before the exponential. Lambda = 0.1 lies below
  // the range while Lambda_norm = 5.0 lies above it; without holding x to -1 and +1 the arc cosine
  // would return NaN.
  Chebyshev_Lambda_Sum(run.Model, 1, 0.1f, 2, c, S, g);
  EXPECT_TRUE(std::isfinite(S));
  // Both ends are held at x = -1 and x_norm = +1: T1 = -2, T2 = 0.
  EXPECT_NEAR(g[0], -2.0f, 1e-6);
  EXPECT_NEAR(g[1], 0.0f, 1e-6);
  // A range of zero width would divide by zero when the wavelength is scaled; the flux is then
  // expected to be 1.
  it.Lambda_min = it.Lambda_max = 1.0f;
  Incident_Spectrum_Chebyshev(run.Model, 1, 1.0f, 2, c, flux, g);
  EXPECT_FLOAT_EQ(flux, 1.0f);
}

TEST_F(Laue_Corrections, EfficiencySeriesFollowsItsFormula) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Det_Eff = 1;
  it.Abs_Model = 1;
  for (std::int32_t i = 1; i <= 12; ++i) run.Model.GLOBAL_PARAMS(i, 1) = {0.02f * static_cast<float>(i), 0.0f, 0};
  // Only the second coefficient gets a parameter number, so the derivative of its term is the one
  // looked up in DERIV(7).
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Laue_Efficiency + 2, 1).Number = 7;
  const float lambda = 2.6f, beta = 30.0f;
  Observation(40, 1.0f, lambda, beta);
  Clear_Deriv();
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 0.0f, 0.0f}, 0.5f, lambda, 10.0f, 1);
  double S = 0.0;
  for (int i = 1; i <= 12; ++i) S += 0.02 * i * Cheb(lambda, 0.8, 3.2, 2.0, i);
  // The series is divided by cos(beta) before 1 is added, so the obliquity acts on the
  // wavelength-dependent part alone.
  const double cb = std::cos(beta * Pi / 180.0), eff = 1.0 + S / cb;
  EXPECT_NEAR(run.Laue.LCORR_EFF(1), eff, 1e-5);
  EXPECT_NEAR(run.Reflections.CORR(40, 1), run.Reflections.REFS(40, Refl_Col::Inv_Sin2_Theta, 1) * eff, 1e-4);
  // At lambda = 2.6 the scaled wavelength is 0.5, and the second order gives -0.5 - (-1) = 0.5,
  // which is then divided by cos(beta) and by the efficiency to make it relative.
  EXPECT_NEAR(run.Lsq.DERIV(7), Cheb(lambda, 0.8, 3.2, 2.0, 2) / cb / eff, 1e-5);
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 0.0f, 0.0f}, 0.5f, 2.0f, 10.0f, 1);
  // At the normalising wavelength each term of the series vanishes, so the efficiency is 1
  // although beta is still 30 degrees.
  EXPECT_NEAR(run.Laue.LCORR_EFF(1), 1.0f, 1e-6);
}

TEST_F(Laue_Corrections, HistogramInterpolatesBetweenItsPointsAndRefusesOutside) {
  auto& d = run.Model.Pattern_Data_Set(1);
  d.Items.Inc_Spect = 3;
  const std::array<float, 3> l{1.0f, 2.0f, 4.0f}, F{10.0f, 20.0f, 5.0f};
  for (std::int32_t i = 1; i <= 3; ++i) {
    // The wavelengths of the points are kept in Background_Position from index 1 on, and the flux
    // at each point is a global parameter that can be refined, numbered 11 to 13 here.
    d.Background_Position[static_cast<std::size_t>(i)] = l[i - 1];
    run.Model.GLOBAL_PARAMS(ks::Global_Slot::Laue_Spectrum + i, 1) = {F[i - 1], 1.0f, 10 + i};
  }
  struct Case {
    float Lambda, Flux;
    std::int32_t C1;
    float W1;
    std::int32_t C2;
    float W2;
    bool Ok;
  };
  // The middle cases are linear: 3.0 lies halfway between 2.0 and 4.0, so the flux is 0.5 * 20 +
  // 0.5 * 5 = 12.5. Both end points belong to the range, and 4.0 uses the last interval with
  // weights 0 and 1. Outside the range the flux is 1, with zero numbers and weights.
  const Case cases[] = {{1.0f, 10.0f, 11, 1.0f, 12, 0.0f, true},  {1.5f, 15.0f, 11, 0.5f, 12, 0.5f, true},
                        {3.0f, 12.5f, 12, 0.5f, 13, 0.5f, true},  {4.0f, 5.0f, 12, 0.0f, 13, 1.0f, true},
                        {0.99f, 1.0f, 0, 0.0f, 0, 0.0f, false}, {4.01f, 1.0f, 0, 0.0f, 0, 0.0f, false}};
  for (const Case& c : cases) {
    float flux, w1, w2;
    std::int32_t c1, c2;
    bool ok;
    Incident_Spectrum_Interpolate(run.Model, 1, c.Lambda, flux, c1, w1, c2, w2, ok);
    EXPECT_EQ(ok, c.Ok) << c.Lambda;
    EXPECT_NEAR(flux, c.Flux, 1e-5) << c.Lambda;
    EXPECT_EQ(c1, c.C1) << c.Lambda;
    EXPECT_NEAR(w1, c.W1, 1e-6) << c.Lambda;
    EXPECT_EQ(c2, c.C2) << c.Lambda;
    EXPECT_NEAR(w2, c.W2, 1e-6) << c.Lambda;
  }
  // In the correction: DERIV of the two fluxes is their weight over the flux.
  d.Items.Det_Eff = 2;
  Observation(40, 1.0f, 1.5f, 0.0f);
  Clear_Deriv();
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 0.0f, 0.0f}, 0.5f, 1.5f, 10.0f, 1);
  // The flux is w1 F1 + w2 F2, so the relative derivative by F1 is w1 / flux = 0.5 / 15 = 0.033.
  EXPECT_NEAR(run.Lsq.DERIV(11), 0.5f / 15.0f, 1e-6);
  EXPECT_NEAR(run.Lsq.DERIV(12), 0.5f / 15.0f, 1e-6);
  EXPECT_NEAR(run.Reflections.CORR(40, 1), run.Reflections.REFS(40, Refl_Col::Inv_Sin2_Theta, 1) * 15.0f, 1e-3);
  // A histogram without points gives flux 1.
  d.Items.Inc_Spect = -2;
  LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 0.0f, 0.0f}, 0.5f, 1.5f, 10.0f, 1);
  EXPECT_FLOAT_EQ(run.Laue.LCORR_FLUX(1), 1.0f);
}

TEST_F(Laue_Corrections, FixedTableStaysInsideItsPoints) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Inc_Spect = 2;
  it.Det_Eff = 2;
  // The table gets room for exactly the three points in use, so there is no spare wavelength
  // behind the last one.
  run.Patterns.LAUE_SPECTRUM_LAMBDA.Allocate({3, 1});
  const std::array<float, 3> l{1.0f, 2.0f, 3.0f}, F{4.0f, 8.0f, 6.0f};
  for (std::int32_t i = 1; i <= 3; ++i) {
    run.Patterns.LAUE_SPECTRUM_LAMBDA(i, 1) = l[i - 1];
    run.Patterns.BK(i, 1) = F[i - 1];
  }
  run.Patterns.BK(4, 1) = 1.0e6f;  // beyond the table: never read
  run.Patterns.LAUE_SPECTRUM_POINTS(1) = 3;
  Observation(40, 1.0f, 1.5f, 0.0f);
  // Outside its points the table continues the nearest end segment in a straight line, unlike the
  // histogram. At 3.5 the last slope of -2 gives 6 - 1 = 5; at 0.5 the first slope of 4 gives 4 -
  // 2 = 2.
  const std::array<std::array<float, 2>, 6> cases{{{1.5f, 6.0f}, {3.0f, 6.0f}, {2.5f, 7.0f}, {3.5f, 5.0f},
                                                   {0.5f, 2.0f}, {1.0f, 4.0f}}};
  for (const auto& c : cases) {
    // The wavelength of each case is passed as an argument, while the stored observation keeps
    // 1.5.
    LAUE_CORRECTIONS(run.Model, run.Patterns, run.Reflections, run.Laue, run.Profile_Work, run.Lsq, run.Main, 1, 40, 1, {1.0f, 0.0f, 0.0f}, 0.5f, c[0], 10.0f, 1);
    EXPECT_NEAR(run.Laue.LCORR_FLUX(1), c[1], 1e-5) << c[0];
  }
}

}  // namespace
