// flipping_ratios.cpp
// Flipping ratios of one reflection and their extinction.
#include "refinement/form_factors/flipping_ratios.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "refinement/extinction/becker_coppens.hpp"

namespace ks {
namespace {

/// The three intensities whose extinction is wanted: I+, I-, Isf, and the derivatives of
/// each with respect to FM_re and FM_im.
struct Intensities {
  std::array<float, 3> I{};
  // First index as in I; second index 0 for FM_re and 1 for FM_im.
  std::array<std::array<float, 2>, 3> dI{};
};

// x is the real part of FN times the conjugate of FM, the interference term that changes sign with
// the spin state. With FN = 2, FM = 1 and q = 1 the intensities are 9, 1 and 0; the spin-flip part
// vanishes at q = 0 and q = 1.
Intensities Flipr_Intensities(float q, float FN_re, float FN_im, float FM_re, float FM_im) {
  const float fn2 = FN_re * FN_re + FN_im * FN_im, fm2 = FM_re * FM_re + FM_im * FM_im;
  const float x = FN_re * FM_re + FN_im * FM_im;
  Intensities t;
  t.I = {fn2 + q * (fm2 + 2.0f * x), fn2 + q * (fm2 - 2.0f * x), q * (1.0f - q) * fm2};
  t.dI[0] = {2.0f * q * (FM_re + FN_re), 2.0f * q * (FM_im + FN_im)};
  t.dI[1] = {2.0f * q * (FM_re - FN_re), 2.0f * q * (FM_im - FN_im)};
  t.dI[2] = {2.0f * q * (1.0f - q) * FM_re, 2.0f * q * (1.0f - q) * FM_im};
  return t;
}

// Returns a reference, so the loops over k (0 plus, 1 minus, 2 spin-flip) write straight into the
// result.
std::array<float, 6>& Vector_Of(Flipr_Extinction_Type& e, std::size_t k) {
  return k == 0 ? e.D_Plus : k == 1 ? e.D_Minus : e.D_Sf;
}
float& Factor_Of(Flipr_Extinction_Type& e, std::size_t k) { return k == 0 ? e.Y_Plus : k == 1 ? e.Y_Minus : e.Y_Sf; }

/// No intensity in the minus state (a reflection without any structure factor): the ratio
/// is taken as 1, without derivatives, rather than 0/0.
Flipping_Ratio_Type Unmeasurable(Flipping_Ratio_Type& r) {
  r.R = 1.0f;
  return r;
}

}  // namespace

// Computes the three intensities once, then applies the formula of the chosen model to each of
// them separately. FLIPPING_RATIO later combines the factors and their derivatives.
Flipr_Extinction_Type FLIPR_EXTINCTION(const Flipr_Extinction_Input_Type& in, const std::array<float, 3>& hkl, float s2,
                                       float FN_re, float FN_im, float FM_re, float FM_im) {
  Flipr_Extinction_Type e;
  const float sum = std::fabs(hkl[0]) + std::fabs(hkl[1]) + std::fabs(hkl[2]);
  // The early return hands back the defaults, factors 1 and derivatives 0. An index sum below 0.5
  // rounds to zero and counts as (0 0 0).
  if (std::lround(sum) == 0 || !Is_Separate_Reflections(in.IPow) || in.Model < 1 || in.Model > 4) return e;
  const float lambda = in.Lambda, q = in.Q;
  const Intensities t = Flipr_Intensities(q, FN_re, FN_im, FM_re, FM_im);
  const float c = 0.001f * lambda * lambda * lambda;
  const float sl = s2 * lambda * lambda;
  if (in.Model == 1) {
    // sl is sin²θ, so this is 2 sinθ cosθ = sin 2θ. With s2 = 0.0625 and lambda = 2, sl is 0.25
    // and sin 2θ is 0.866, that is 2θ = 60°.
    const float sin2t = 2.0f * std::sqrt(sl * (1.0f - sl));
    const float G = in.Par[0];
    for (std::size_t k = 0; k < 3; ++k) {
      const float v = c * t.I[k] / sin2t;
      const float y = 1.0f / std::sqrt(1.0f + G * v);
      Factor_Of(e, k) = y;
      // Derivative of y = (1 + G v)^(-1/2) with respect to G.
      Vector_Of(e, k)[0] = -v * y * y * y / 2.0f;
      // dy/dI = (y³ - y) / (2 I), taken only where the intensity does not vanish.
      if (std::fabs(t.I[k]) > 0.001f) {
        const float dy_dI = (y * y * y - y) / (2.0f * t.I[k]);
        e.D_F[2 * k] = dy_dI * t.dI[k][0];
        e.D_F[2 * k + 1] = dy_dI * t.dI[k][1];
      }
    }
  } else if (in.Model == 4) {
    const float sin2t = std::sin(2.0f * std::asin(lambda * std::sqrt(s2)));
    const float h = hkl[0], k2 = hkl[1], l = hkl[2];
    // The order of these products fixes which parameter belongs to which term: squares first, then
    // hk, hl, kl. The same m[i] serves as the derivative of qa with respect to Par[i].
    const std::array<float, 6> m{h * h, k2 * k2, l * l, h * k2, h * l, k2 * l};
    float qa = 0.0f;
    for (std::size_t i = 0; i < 6; ++i) qa += in.Par[i] * m[i];
    for (std::size_t k = 0; k < 3; ++k) {
      const float w = c / sin2t * 0.25f / s2;
      const float v = w * t.I[k];
      const float y = 1.0f / std::sqrt(1.0f + qa * v);
      Factor_Of(e, k) = y;
      for (std::size_t i = 0; i < 6; ++i) Vector_Of(e, k)[i] = -v * y * y * y / 2.0f * m[i];
      if (t.I[k] >= 1.0e-5f) {
        // Here w is v per unit intensity, so dy/dI needs no division by the intensity.
        const float dy_dI = -qa * w * y * y * y / 2.0f;
        e.D_F[2 * k] = dy_dI * t.dI[k][0];
        e.D_F[2 * k + 1] = dy_dI * t.dI[k][1];
      }
    }
  } else {
    const float sin2t = 2.0f * std::sqrt(sl * (1.0f - sl));
    const std::array<float, 4> record{in.Refs[0], lambda / sin2t, in.Refs[1], in.Refs[2]};
    for (std::size_t k = 0; k < 3; ++k) {
      float y = 1.0f, dr = 0.0f, dg = 0.0f;
      if (in.Refined[0] || in.Refined[1]) {
        // Models 2 and 3 become 1 and 2 for the called routine. If either parameter is refined,
        // both derivatives are requested and stored in entries 0 and 1.
        BECKER_COPPENS_EXT(t.I[k], record, in.Par[0], in.Par[1], in.Model - 1, y, &dr, &dg);
        Vector_Of(e, k)[0] = dr;
        Vector_Of(e, k)[1] = dg;
      } else {
        BECKER_COPPENS_EXT(t.I[k], record, in.Par[0], in.Par[1], in.Model - 1, y);
      }
      Factor_Of(e, k) = y;
    }
  }
  return e;
}

// Without extinction the ratio comes from the plain polarised intensities. With it, each beam
// state is a mixture of the two pure spin states, weighted by the polarisation and each reduced by
// its own factor. With all factors 1 both paths give the same N and D.
Flipping_Ratio_Type FLIPPING_RATIO(float FN_re, float FN_im, float FM_re, float FM_im, float q, float polarp,
                                   float polarm, const Flipr_Extinction_Type* ext) {
  Flipping_Ratio_Type r;
  const float fn2 = FN_re * FN_re + FN_im * FN_im, fm2 = FM_re * FM_re + FM_im * FM_im;
  const float x = FN_re * FM_re + FN_im * FM_im;
  const std::array<float, 2> fm{FM_re, FM_im}, fn{FN_re, FN_im};
  std::array<float, 2> dN{}, dD{};
  if (ext == nullptr) {
    r.N = fn2 + q * fm2 + 2.0f * polarp * q * x;
    r.D = fn2 + q * fm2 - 2.0f * polarm * q * x;
    // A_Plus and A_Minus keep their default 1, so these four values have the same meaning as in
    // the extinction path and Observed_Magnetic_Factor can use either.
    r.B_Plus = polarp;
    r.B_Minus = -polarm;
    for (std::size_t i = 0; i < 2; ++i) {
      dN[i] = 2.0f * q * fm[i] + 2.0f * polarp * q * fn[i];
      dD[i] = 2.0f * q * fm[i] - 2.0f * polarm * q * fn[i];
    }
    if (r.D == 0.0f) return Unmeasurable(r);
    r.R = r.N / r.D;
    r.dR_dFM_re = (dN[0] - r.R * dD[0]) / r.D;
    r.dR_dFM_im = (dN[1] - r.R * dD[1]) / r.D;
    return r;
  }
  const float yp = ext->Y_Plus, ym = ext->Y_Minus, ysf = ext->Y_Sf;
  const float P = polarp, Pm = polarm;
  // A is the half sum and B the half difference of the weighted factors. With both factors 1 and P
  // = 0.9, A_Plus = (1.9 + 0.1) / 2 = 1 and B_Plus = 0.9.
  r.A_Plus = (yp * (1.0f + P) + ym * (1.0f - P)) / 2.0f;
  r.B_Plus = (yp * (1.0f + P) - ym * (1.0f - P)) / 2.0f;
  r.A_Minus = (yp * (1.0f - Pm) + ym * (1.0f + Pm)) / 2.0f;
  r.B_Minus = (yp * (1.0f - Pm) - ym * (1.0f + Pm)) / 2.0f;
  const float S = fn2 + q * q * fm2;
  const float F = ysf * q * (1.0f - q) * fm2;
  r.N = S * r.A_Plus + 2.0f * q * r.B_Plus * x + F;
  r.D = S * r.A_Minus + 2.0f * q * r.B_Minus * x + F;
  if (r.D == 0.0f) return Unmeasurable(r);
  r.R = r.N / r.D;
  // Quotient rule for R = N / D, given the derivatives n of N and d of D.
  auto ratio = [&](float n, float d) { return (n - r.R * d) / r.D; };
  // The factors: dN/dy and dD/dy.
  r.dR_dY_Plus = ratio((S + 2.0f * q * x) * (1.0f + P) / 2.0f, (S + 2.0f * q * x) * (1.0f - Pm) / 2.0f);
  r.dR_dY_Minus = ratio((S - 2.0f * q * x) * (1.0f - P) / 2.0f, (S - 2.0f * q * x) * (1.0f + Pm) / 2.0f);
  // The spin-flip part enters N and D equally, so this derivative is zero when R is 1.
  r.dR_dY_Sf = ratio(q * (1.0f - q) * fm2, q * (1.0f - q) * fm2);
  // FM: directly, and through the factors, which depend on the intensities.
  for (std::size_t i = 0; i < 2; ++i) {
    // Derivatives of S and F at fixed extinction factors; the change of the factors with FM is
    // added afterwards through D_F, whose even entries belong to FM_re and odd ones to FM_im.
    const float common = 2.0f * q * q * fm[i], flip = 2.0f * ysf * q * (1.0f - q) * fm[i];
    dN[i] = r.A_Plus * common + 2.0f * q * r.B_Plus * fn[i] + flip;
    dD[i] = r.A_Minus * common + 2.0f * q * r.B_Minus * fn[i] + flip;
  }
  r.dR_dFM_re = ratio(dN[0], dD[0]) + r.dR_dY_Plus * ext->D_F[0] + r.dR_dY_Minus * ext->D_F[2] + r.dR_dY_Sf * ext->D_F[4];
  r.dR_dFM_im = ratio(dN[1], dD[1]) + r.dR_dY_Plus * ext->D_F[1] + r.dR_dY_Minus * ext->D_F[3] + r.dR_dY_Sf * ext->D_F[5];
  return r;
}

// The sign of icod is dropped, so -6 also gives 12. For a result of 0, FLIPR_PHASE sets its scale
// warning and uses a scale of zero.
std::int32_t Magnetic_Scale_Slot(std::int32_t icod) {
  const std::int32_t c = std::abs(icod);
  if (c >= 1 && c <= 5) return c;
  return c == 6 ? 12 : 0;
}

float Magnetic_Phase(float FM_re, float FM_im, bool centric) {
  if (centric) return FM_re < 0.0f ? 3.1415927f : 0.0f;
  const float f2 = FM_re * FM_re + FM_im * FM_im;
  // The sine of the phase, clamped because rounding could push it just past 1, where asin returns
  // NaN.
  const float g = f2 < 1.0e-5f ? 0.0f : std::clamp(FM_im / std::sqrt(f2), -1.0f, 1.0f);
  float a = f2 >= 1.0e-6f ? std::asin(g) : 0.0f;
  // asin covers only -π/2 to π/2, so a negative real part is mirrored: FM = (-1, -1) gives -0.785,
  // then 3.927.
  if (FM_re < 0.0f) a = 3.1415927f - a;
  // Moves the fourth quadrant into the positive range: FM = (1, -1) gives -0.785, then 5.498.
  if (a < 0.0f) a += 6.2831855f;
  return a;
}

}  // namespace ks
