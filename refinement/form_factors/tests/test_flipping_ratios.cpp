// Flipping ratios of one reflection against their closed forms, their derivatives and those
// of the extinction factors against central differences, and the limits of the factors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/form_factors/flipping_ratios.hpp"

namespace ks {
namespace {

// Checks the flipping ratio and the extinction factors of a single reflection as plain functions
// of numbers, with no atoms or phase behind them. The usual path is to fill an extinction input,
// get the factors from FLIPR_EXTINCTION for given FN and FM, and hand them to FLIPPING_RATIO,
// where a null pointer stands for no extinction. The factors depend on FM themselves, so they must
// be computed again whenever FM or a parameter is shifted. Closed forms come first, then central
// differences, then limits in which a factor is exactly 1.
Flipr_Extinction_Input_Type Isotropic(float G, float q) {
  Flipr_Extinction_Input_Type in;
  in.Model = 1;
  in.Par[0] = G;
  in.Lambda = 0.84f;
  in.Q = q;
  return in;
}

TEST(FlippingRatios, ClosedFormsWithoutExtinction) {
  // Full polarisation, q = 1, real structure factors: ((FN + FM) / (FN - FM))².
  const Flipping_Ratio_Type a = FLIPPING_RATIO(2.0f, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, nullptr);
  // The expected value is 6.25 / 2.25 = 2.778.
  EXPECT_NEAR(a.R, (2.5f * 2.5f) / (1.5f * 1.5f), 1e-6f);
  // A centrosymmetric collinear case with polarisation P+ and flipper efficiency: gamma = FM/FN.
  const float P = 0.95f, Pm = 0.91f, q = 0.7f, g = 0.3f;
  // FN = 1 makes gamma equal to g, so the closed form needs no division by FN.
  const Flipping_Ratio_Type b = FLIPPING_RATIO(1.0f, 0.0f, g, 0.0f, q, P, Pm, nullptr);
  EXPECT_NEAR(b.R, (1 + q * g * g + 2 * P * q * g) / (1 + q * g * g - 2 * Pm * q * g), 1e-6f);
  EXPECT_EQ(FLIPPING_RATIO(1.3f, 0.2f, 0.4f, -0.1f, 0.0f, P, Pm, nullptr).R, 1.0f);   // q = 0
  EXPECT_EQ(FLIPPING_RATIO(1.3f, 0.2f, 0.0f, 0.0f, 0.8f, P, Pm, nullptr).R, 1.0f);   // no magnetic part
  const Flipr_Extinction_Type e = FLIPR_EXTINCTION(Isotropic(0.3f, 0.8f), {1, 1, 0}, 0.1f, 1.3f, 0.2f, 0.0f, 0.0f);
  // Without a magnetic part both beam polarisations see the same intensity, so the two factors are
  // equal and cancel in the ratio.
  EXPECT_EQ(e.Y_Plus, e.Y_Minus);
  EXPECT_EQ(e.Y_Sf, 1.0f);
  EXPECT_FLOAT_EQ(FLIPPING_RATIO(1.3f, 0.2f, 0.0f, 0.0f, 0.8f, P, Pm, &e).R, 1.0f);
}

/// R of FM by the full path: the factors recomputed for each FM.
float Ratio_Of(const Flipr_Extinction_Input_Type* in, float fnr, float fni, float fmr, float fmi) {
  const std::array<float, 3> hkl{1, -2, 3};
  if (in == nullptr) return FLIPPING_RATIO(fnr, fni, fmr, fmi, 0.8f, 0.93f, 0.88f, nullptr).R;
  // The factors follow the shifted FM here, so a difference of two calls holds the direct change
  // of R and the change through the factors. The analytic dR_dFM must contain both.
  const Flipr_Extinction_Type e = FLIPR_EXTINCTION(*in, hkl, 0.12f, fnr, fni, fmr, fmi);
  return FLIPPING_RATIO(fnr, fni, fmr, fmi, in->Q, 0.93f, 0.88f, &e).R;
}

TEST(FlippingRatios, DerivativesMatchCentralDifferences) {
  Flipr_Extinction_Input_Type iso = Isotropic(40.0f, 0.8f);
  Flipr_Extinction_Input_Type aniso = iso;
  aniso.Model = 4;
  aniso.Par = {0.5f, 0.7f, 0.3f, 0.05f, -0.04f, 0.02f};
  const float fnr = 3.1f, fni = -0.8f, fmr = 0.9f, fmi = 0.35f, h = 1e-3f;
  // The null entry runs the same checks without extinction; it has to be tested before Q or Model
  // is read.
  const std::array<const Flipr_Extinction_Input_Type*, 3> paths{nullptr, &iso, &aniso};
  for (const Flipr_Extinction_Input_Type* in : paths) {
    Flipping_Ratio_Type r;
    if (in == nullptr) {
      r = FLIPPING_RATIO(fnr, fni, fmr, fmi, 0.8f, 0.93f, 0.88f, nullptr);
    } else {
      const Flipr_Extinction_Type e = FLIPR_EXTINCTION(*in, {1, -2, 3}, 0.12f, fnr, fni, fmr, fmi);
      r = FLIPPING_RATIO(fnr, fni, fmr, fmi, in->Q, 0.93f, 0.88f, &e);
      // A factor below 1 shows that extinction really acts, so the comparison below is not that of
      // the null path again.
      EXPECT_LT(e.Y_Plus, 1.0f);
    }
    const float dre = (Ratio_Of(in, fnr, fni, fmr + h, fmi) - Ratio_Of(in, fnr, fni, fmr - h, fmi)) / (2 * h);
    const float dim = (Ratio_Of(in, fnr, fni, fmr, fmi + h) - Ratio_Of(in, fnr, fni, fmr, fmi - h)) / (2 * h);
    EXPECT_NEAR(r.dR_dFM_re, dre, 2e-3f * (1 + std::fabs(dre))) << (in ? in->Model : 0);
    EXPECT_NEAR(r.dR_dFM_im, dim, 2e-3f * (1 + std::fabs(dim))) << (in ? in->Model : 0);
  }
  // The extinction parameters: dR/dy times dy/dp against R of shifted parameters.
  for (Flipr_Extinction_Input_Type in : {iso, aniso}) {
    const Flipr_Extinction_Type e = FLIPR_EXTINCTION(in, {1, -2, 3}, 0.12f, fnr, fni, fmr, fmi);
    const Flipping_Ratio_Type r = FLIPPING_RATIO(fnr, fni, fmr, fmi, in.Q, 0.93f, 0.88f, &e);
    const int used = in.Model == 1 ? 1 : 6;
    for (int p = 0; p < used; ++p) {
      // The step is one percent of the parameter with a floor of 1e-3: G = 40 moves by 0.4, while
      // 0.02 moves by 1e-3 and not by 2e-4, which would drown in float rounding.
      const float step = 1e-2f * std::max(0.1f, std::fabs(in.Par[p]));
      Flipr_Extinction_Input_Type a = in, b = in;
      a.Par[p] += step;
      b.Par[p] -= step;
      const float num = (Ratio_Of(&a, fnr, fni, fmr, fmi) - Ratio_Of(&b, fnr, fni, fmr, fmi)) / (2 * step);
      // FN and FM stay fixed, so a parameter reaches R only through the three factors, and the
      // chain rule has three terms.
      const float an = r.dR_dY_Plus * e.D_Plus[p] + r.dR_dY_Minus * e.D_Minus[p] + r.dR_dY_Sf * e.D_Sf[p];
      EXPECT_NEAR(an, num, 2e-3f * (1 + std::fabs(num))) << in.Model << " " << p;
    }
  }
}

TEST(FlippingRatios, ExtinctionFactorsAndTheirLimits) {
  const float s2 = 0.09f;
  // G = 0: factors 1, d+ = -v/2.
  Flipr_Extinction_Input_Type in = Isotropic(0.0f, 0.6f);
  Flipr_Extinction_Type e = FLIPR_EXTINCTION(in, {1, 0, 2}, s2, 2.0f, 0.0f, 0.5f, 0.0f);
  EXPECT_EQ(e.Y_Plus, 1.0f);
  // s2 is (sin θ / λ)², so sl is sin² θ = 0.0635 and sin 2θ comes out as 0.488.
  const float sl = s2 * in.Lambda * in.Lambda, sin2t = 2 * std::sqrt(sl * (1 - sl));
  // The intensity of the plus beam is FN² + q (FM² + 2 FN FM) = 4 + 0.6 * 2.25 = 5.35.
  const float iplus = 4.0f + 0.6f * (0.25f + 2.0f * 1.0f);
  // The slope at G = 0 is about -0.00325; it has to be finite and not zero, or a refinement
  // started at G = 0 could not move.
  EXPECT_NEAR(e.D_Plus[0], -0.001f * std::pow(in.Lambda, 3.0f) * iplus / sin2t / 2, 1e-8f);
  // q = 1: no spin-flip part.
  in = Isotropic(20.0f, 1.0f);
  e = FLIPR_EXTINCTION(in, {1, 0, 2}, s2, 2.0f, 0.0f, 0.5f, 0.0f);
  EXPECT_EQ(e.Y_Sf, 1.0f);
  EXPECT_EQ(e.D_F[4], 0.0f);
  // FN and FM have the same sign, so the plus beam is the stronger one and loses more to
  // extinction.
  EXPECT_LT(e.Y_Plus, e.Y_Minus);
  // The anisotropic model with p1 = p2 = p3 = p on a cubic cell of edge a is the isotropic one
  // with G = p a².
  const float a = 5.0f, p = 0.8f;
  const std::array<float, 3> hkl{1, 2, 2};
  // This is 1 / (4 d²) for the cubic cell, 9 / 100 = 0.09; it must belong to hkl and a for the two
  // models to agree.
  const float s2c = (1 + 4 + 4) / (4 * a * a);
  Flipr_Extinction_Input_Type an = Isotropic(0.0f, 0.7f);
  an.Model = 4;
  an.Par = {p, p, p, 0, 0, 0};
  const Flipr_Extinction_Type ea = FLIPR_EXTINCTION(an, hkl, s2c, 1.5f, 0.3f, 0.4f, 0.1f);
  // Here G = 0.8 * 25 = 20.
  const Flipr_Extinction_Type ei = FLIPR_EXTINCTION(Isotropic(p * a * a, 0.7f), hkl, s2c, 1.5f, 0.3f, 0.4f, 0.1f);
  EXPECT_NEAR(ea.Y_Plus, ei.Y_Plus, 1e-5f);
  EXPECT_NEAR(ea.Y_Minus, ei.Y_Minus, 1e-5f);
  EXPECT_NEAR(ea.Y_Sf, ei.Y_Sf, 1e-5f);
  // Factors of 1: model 5, |iPow| > 1, reflection (0 0 0).
  Flipr_Extinction_Input_Type off = Isotropic(20.0f, 0.7f);
  off.Model = 5;
  EXPECT_EQ(FLIPR_EXTINCTION(off, hkl, s2c, 1.5f, 0.3f, 0.4f, 0.1f).Y_Plus, 1.0f);
  off = Isotropic(20.0f, 0.7f);
  off.IPow = Integrated_Data::Powder_Clusters;
  EXPECT_EQ(FLIPR_EXTINCTION(off, hkl, s2c, 1.5f, 0.3f, 0.4f, 0.1f).Y_Minus, 1.0f);
  // s2c keeps its value of 0.09, so the factor of 1 follows from the indices and not from a zero
  // angle.
  EXPECT_EQ(FLIPR_EXTINCTION(Isotropic(20.0f, 0.7f), {0, 0, 0}, s2c, 1.5f, 0.3f, 0.4f, 0.1f).Y_Plus, 1.0f);
  // Becker-Coppens: the factors of the shared routine, derivatives only when refined.
  Flipr_Extinction_Input_Type bc = Isotropic(0.0f, 0.7f);
  bc.Model = 2;
  bc.Par = {0.5f, 0.2f};
  bc.Refs = {0.01f, 0.1f, 0.05f};
  const Flipr_Extinction_Type eb = FLIPR_EXTINCTION(bc, hkl, s2c, 1.5f, 0.3f, 0.4f, 0.1f);
  EXPECT_LT(eb.Y_Plus, 1.0f);
  // Refined is not set yet, so the derivative stays zero although the factor itself is below 1.
  EXPECT_EQ(eb.D_Plus[0], 0.0f);
  bc.Refined = {true, false};
  const Flipr_Extinction_Type ed = FLIPR_EXTINCTION(bc, hkl, s2c, 1.5f, 0.3f, 0.4f, 0.1f);
  // Exact equality: asking for derivatives must not change the factor.
  EXPECT_EQ(ed.Y_Plus, eb.Y_Plus);
  EXPECT_NE(ed.D_Plus[0], 0.0f);
}

TEST(FlippingRatios, ScaleSlotsAndPhases) {
  EXPECT_EQ(Magnetic_Scale_Slot(6), 12);
  EXPECT_EQ(Magnetic_Scale_Slot(-3), 3);
  // Slot 0 means that the code has no magnetic scale.
  EXPECT_EQ(Magnetic_Scale_Slot(0), 0);
  EXPECT_EQ(Magnetic_Scale_Slot(7), 0);
  EXPECT_FLOAT_EQ(Magnetic_Phase(-1.0f, 0.0f, false), 3.1415927f);
  // Phases run from 0 to 2π, so -π/2 is returned as 3π/2.
  EXPECT_FLOAT_EQ(Magnetic_Phase(0.0f, -1.0f, false), 6.2831855f - 1.5707964f);
  EXPECT_EQ(Magnetic_Phase(2.0f, 1.0f, true), 0.0f);
  // With the flag set only the sign of the real part counts: the imaginary part of 1 is ignored
  // and the phase is 0 or π.
  EXPECT_FLOAT_EQ(Magnetic_Phase(-2.0f, 1.0f, true), 3.1415927f);
}

}  // namespace
}  // namespace ks
