// peak_shapes.cpp
// The peak shapes, their building blocks and the per-reflection chain factors.
#include "refinement/profile/peak_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/numerics/axial_divergence.hpp"
#include "library/numerics/peak_functions.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/profile/profile_listing.hpp"

namespace ks {

namespace {

// With x = (Delta/H)^2, these factors give the Gaussian and Lorentzian unit area once the caller
// divides by H. The half height lies at x = 0.25, where exp(-4 ln2 x) and 1/(1 + 4x) are both 0.5.
constexpr float K_Gauss = 0.93943727f;   // 2 sqrt(ln2/pi)
constexpr float K_4Ln2 = 2.7725887f;     // 4 ln2
constexpr float K_Lorentz = 0.63661975f; // 2/pi

// The back-to-back kernels of shapes 9, 10 and 13, in one place: the kernels take a
// switch that says whether their Lorentzian part exists, as it does when eta is not 0.
float Back_To_Back(const Model_Type& model, const Profile_Args_Type& a, Peak_Shape shape, std::int32_t pat) {
  float v = 0.0f;
  // The comparison with exactly 0 works because Time_Of_Flight_Terms stores a literal 0 when the
  // Lorentzian width is too small to count.
  const bool lorentzian = a.TofEta != 0.0f;
  if (shape == Peak_Shape::Back_To_Back_Moderator) {
    // TofPar6 carries the d-spacing and TofPar5 the kappa term, as Time_Of_Flight_Terms fills
    // them; the order here is the kernel's.
    orvl::Prof_BackToBack_Moderator(a.Delta, a.TofPar6, a.TofAlpha, a.TofBeta, a.TofFwhm, a.TofEta, a.TofPar5,
                                    model.GLOBAL_PARAMS(Global_Slot::Lambda, pat).Value, lorentzian, v);
  } else {
    orvl::Prof_BackToBack_PVoigt(a.Delta, a.TofAlpha, a.TofBeta, a.TofFwhm, a.TofEta, lorentzian, v);
  }
  return v;
}

// Interpolates linearly twice: between the two tabulated profiles that bracket the abscissa, then
// between the two grid points that bracket u = Delta/H. The table is in units of the width, so the
// result is divided by H at the end. A missing or too small table gives 0.
float Numerical_Shape(Profile_Context_Type& ctx, float abscissa) {
  Profile_Args_Type& a = ctx.Args;
  const Numerical_Profile_Type* t = ctx.Numerical;
  if (t == nullptr || t->N_Grid < 2 || t->N_Profiles < 1) return 0.0f;
  const float h = a.Fwhm;
  const float u = a.Delta / h;
  std::int32_t b = 1;
  float s = 0.0f;
  const std::int32_t np = std::min(t->N_Profiles, INPR);
  if (np >= 2) {
    const float tth = abscissa;
    // b is the 1-based number of the lower profile, so its data stand at b - 1 and those of the
    // upper one at b. With abscissae 20 and 60, a reflection at 30 gives b = 1 and s = 0.25; one
    // at 100 also gives b = 1, with s held at 1.
    b = std::max(orvl::Locate_In_Sorted(t->Abscissae, np, tth), 1);
    // At or beyond the last tabulated abscissa the last interval serves, and the weight is
    // held within it so that no profile after the last one is read.
    b = std::min(b, np - 1);
    const float span = t->Abscissae[b] - t->Abscissae[b - 1];
    // Two equal neighbouring abscissae give weight 0, so the lower profile is taken and nothing is
    // divided by zero.
    s = span != 0.0f ? (tth - t->Abscissae[b - 1]) / span : 0.0f;
    s = std::clamp(s, 0.0f, 1.0f);
  }
  const std::int32_t ng = std::min(t->N_Grid, NPR);
  // The grid is a half-open range: its last point already counts as outside, which leaves a point
  // i on the right of u for the interpolation.
  if (u < t->Grid[0] || u >= t->Grid[ng - 1]) return 0.0f;
  const std::int32_t i = orvl::Locate_In_Sorted(t->Grid, ng, u);
  if (i <= 0 || i >= ng) return 0.0f;
  const auto& yb = t->Values[b - 1];
  float y1 = yb[i - 1], y2 = yb[i];
  if (np >= 2) {
    const auto& yc = t->Values[b];
    y1 = s * yc[i - 1] + (1.0f - s) * y1;
    y2 = s * yc[i] + (1.0f - s) * y2;
  }
  const float dx = t->Grid[i] - t->Grid[i - 1];
  const float slope = dx != 0.0f ? (y2 - y1) / dx : 0.0f;
  const float value = y1 + (u - t->Grid[i - 1]) * slope;
  // DLogDx is -d ln(value)/dx with x = u^2, hence the factor 1/(2u). A slope of -0.4 at u = 0.5
  // with value 0.8 gives 0.5. Near the centre or in an empty tail the quotient is not formed and
  // DLogDx keeps the 0 that Shape_Value put there.
  if (std::fabs(u) > 1e-5f && value > 1e-5f) a.DLogDx = -0.5f * slope / u / value;
  return value / h;
}

// Sums a central pseudo-Voigt and two side lines displaced by Offset to either side. The central
// weight is what the side weights leave of 1, so the total area does not depend on them. With
// Offset and both weights 0 this is the plain pseudo-Voigt.
float Three_Line(Profile_Context_Type& ctx, float eta, float x) {
  Profile_Args_Type& a = ctx.Args;
  const float h = a.Fwhm;
  const float xp = (a.Delta + a.Offset) / h, xm = (a.Delta - a.Offset) / h;
  const float xp2 = xp * xp, xm2 = xm * xm;
  const float w0 = 1.0f - a.WPlus - a.WMinus;
  const float v = a.WPlus * PV_VALUE(eta, xp2) + w0 * PV_VALUE(eta, x) + a.WMinus * PV_VALUE(eta, xm2);
  const float d = a.WPlus * PV_NEG_DERIV_X(eta, xp2) + w0 * PV_NEG_DERIV_X(eta, x) +
                  a.WMinus * PV_NEG_DERIV_X(eta, xm2);
  a.DLogDx = v != 0.0f ? d / v : 0.0f;
  return v / h;
}

// The two halves share one peak height and differ in width and eta: Fwhm and SHAPE1 belong to the
// low side, FwhmRight and SHAPE2 to the high side. The centre itself counts as low side.
float Split_PV(Profile_Context_Type& ctx, float x) {
  Profile_Args_Type& a = ctx.Args;
  const float eta_l = ctx.Shape.SHAPE1, eta_r = ctx.Shape.SHAPE2;
  const float eta = a.Delta <= 0.0f ? eta_l : eta_r;
  // n is the area of the peak at unit height, the sum of the two half areas. With both etas 0 and
  // both widths 1 it is 0.25 * 4.2578678 = 1.064467, whose inverse is K_Gauss.
  const float n = 0.25f * ((1.0126586f * eta_l + 2.1289339f) * a.Fwhm + (1.0126586f * eta_r + 2.1289339f) * a.FwhmRight);
  const float e = Exp_Minus(K_4Ln2 * x);
  const float l = 1.0f / (1.0f + 4.0f * x);
  const float v = eta * l + (1.0f - eta) * e;
  // Far out in the tails v can be too small to divide by; DLogDx then stays as the caller left it.
  if (std::fabs(v) > 1e-6f) a.DLogDx = (4.0f * eta * l * l + (1.0f - eta) * K_4Ln2 * e) / v;
  return v / n;
}

// psi(x) for x > 0: the recurrence up to x >= 6, then the asymptotic series.
double Digamma(double x) {
  // Uses psi(x) = psi(x + 1) - 1/x until the series is accurate. From 4.5 it takes two steps, to
  // 6.5, and r holds -(1/4.5 + 1/5.5). The argument must be positive, which the lower limit on m
  // in PEARSON_VII_PARAMS ensures for both m and m - 0.5.
  double r = 0.0;
  while (x < 6.0) {
    r -= 1.0 / x;
    x += 1.0;
  }
  const double f = 1.0 / (x * x);
  return r + std::log(x) - 0.5 / x -
         f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f * (1.0 / 132)))));
}

}  // namespace

// Starting point of the factor functions below: a parameter with role Other gets its derivative
// row unchanged, and the remaining roles contribute nothing until a factor is set.
const Role_Factors_Type Intensity_Only_Factors = [] {
  Role_Factors_Type r{};
  r[static_cast<std::size_t>(Param_Role::Other)] = 1.0f;
  return r;
}();

// Unit area for unit width: callers divide by H themselves. x is the squared distance from the
// centre in units of H.
float PV_VALUE(float eta, float x) {
  return (1.0f - eta) * K_Gauss * Exp_Minus(K_4Ln2 * x) + eta * K_Lorentz / (1.0f + 4.0f * x);
}
// The sign is reversed, so the result is positive for x >= 0 and eta between 0 and 1. The
// constants are 4 K_Lorentz and 4 ln2 K_Gauss.
float PV_NEG_DERIV_X(float eta, float x) {
  const float t = 1.0f + 4.0f * x;
  return 2.546479f * eta / (t * t) + (1.0f - eta) * 2.6046731f * Exp_Minus(K_4Ln2 * x);
}
// The pseudo-Voigt is linear in eta, so its derivative is the Lorentzian minus the Gaussian and
// needs no eta.
float PV_DERIV_ETA(float x) { return K_Lorentz / (1.0f + 4.0f * x) - K_Gauss * Exp_Minus(K_4Ln2 * x); }
// Scaled to height 1 at x = 0 for every eta, in contrast to PV_VALUE, which is scaled to area.
float PV_PEAK_VALUE(float eta, float x) { return (1.0f - eta) * Exp_Minus(K_4Ln2 * x) + eta / (1.0f + 4.0f * x); }
// Zero at the centre and again at x = 0.25, because both components have the same height and the
// same half width.
float PV_PEAK_DERIV_ETA(float x) { return 1.0f / (1.0f + 4.0f * x) - Exp_Minus(K_4Ln2 * x); }

float PROFILE_FUNCTION(const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat, Peak_Shape shape, float x) {
  const Numerical_Profile_Type* t = ctx.Numerical;
  // Without an abscissa of its own the call uses the first tabulated one, which gives
  // interpolation weight 0 and so the first profile. The other shapes ignore this argument.
  return PROFILE_FUNCTION(model, ctx, pat, shape, x, t != nullptr ? t->Abscissae[0] : 0.0f);
}

namespace {

// The value-and-derivative functions of the shapes, one per row of the table below.

float Gaussian_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) {
  // ln of the Gaussian is linear in x, so its negative slope is the same at every point.
  ctx.Args.DLogDx = K_4Ln2;
  return K_Gauss * Exp_Minus(K_4Ln2 * x) / ctx.Args.Fwhm;
}

float Lorentzian_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) {
  const float t = 1.0f + 4.0f * x;
  ctx.Args.DLogDx = 4.0f / t;
  return K_Lorentz / t / ctx.Args.Fwhm;
}

float Modified_Lorentzian_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) {
  // The factor is 4 (sqrt2 - 1): at x = 0.25 t is sqrt2 and t^2 is 2, which puts the half height
  // at half of Fwhm.
  const float t = 1.0f + 1.6568543f * x;
  ctx.Args.DLogDx = 3.3137085f / t;
  return 0.81944966f / (t * t) / ctx.Args.Fwhm;
}

float Intermediate_Lorentzian_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) {
  // The factor is 4 (2^(2/3) - 1): at x = 0.25 t^1.5 is 2. The power -1.5 is formed as the cube of
  // the reciprocal square root, which avoids a call of pow at every point.
  const float t = 1.0f + 2.3496041f * x;
  const float y = Rsqrt_Newton(t);
  ctx.Args.DLogDx = 3.5244062f / t;
  return 0.76642096f * y * y * y / ctx.Args.Fwhm;
}

float Tripled_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) {
  return Three_Line(ctx, ctx.Shape.SHAPE1, x);
}

float Pseudo_Voigt_Value_Of(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) {
  // The derivative by eta comes out with the value but is dropped here; the shape value and DLogDx
  // are what this path returns.
  float deta = 0.0f;
  return Pseudo_Voigt_Shape(ctx.Shape.SHAPE1, x, ctx.Args.DLogDx, deta) / ctx.Args.Fwhm;
}

float Pearson_VII_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) {
  // Needs PVII to belong to the present SHAPE1. Pearson_VII_Values sets the two together, so
  // changing SHAPE1 alone would leave a wrong norm and width.
  const float t = 1.0f + ctx.Shape.PVII.PVII_B * x;
  ctx.Args.DLogDx = ctx.Shape.PVII.PVII_MB / t;
  return ctx.Shape.PVII.PVII_NORM / std::pow(t, ctx.Shape.SHAPE1) / ctx.Args.Fwhm;
}

float Axial_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float, float) {
  Profile_Args_Type& a = ctx.Args;
  float v = 0.0f;
  // The kernel works from the two angles and ignores x. Its result is returned without division by
  // Fwhm, and DLogDx stays 0: the chain-factor functions below take DPos, DFwhm, DEta, DSL and DDL
  // instead.
  orvl::Asym_Axial_Divergence(ctx.Shape.SHAPE1, a.Fwhm, a.SL, a.DL, a.TwoTheta, a.TwoTheta0, a.DPos, a.DFwhm, a.DEta,
                              a.DSL, a.DDL, v, a.AsymOn, a.KernelOpt);
  return v;
}

float Numerical_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float, float abscissa) {
  return Numerical_Shape(ctx, abscissa);
}

float Back_To_Back_Value(const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat, float, float) {
  return Back_To_Back(model, ctx.Args, Peak_Shape::Back_To_Back, pat);
}

float Back_To_Back_Moderator_Value(const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat, float, float) {
  return Back_To_Back(model, ctx.Args, Peak_Shape::Back_To_Back_Moderator, pat);
}

float Split_Value(const Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) { return Split_PV(ctx, x); }

// The shape-values functions, one per row of the table below. They give the values the
// cycle's profile forms: at constant wavelength those of the point loop, for time of flight
// and energy those of the dispersive profiles, which read the shape parameter alone (eta0 or
// m0; X too for the pseudo-Voigt) and place no side lines and no axial divergence. Q and s
// take the values of the angle, without the side lines of shape 4, which are placed in angle.

/// eta of the pseudo-Voigt forms at constant wavelength: X 2theta + eta0 + Z H.
float Linear_Eta_Value(const Shape_Reflection_Type& r) { return r.X * r.Position + r.Shape1 + r.Z * r.H; }

/// The terms of the back-to-back kernels; the Lorentzian part counts from a width above 0.001.
void Time_Of_Flight_Terms(const Shape_Reflection_Type& r, Profile_Context_Type& ctx, float kappa) {
  Profile_Args_Type& a = ctx.Args;
  a.TofAlpha = r.Alpha;
  a.TofBeta = r.Beta;
  a.TofFwhm = r.H;
  a.TofEta = r.HL > 0.001f ? r.Gam : 0.0f;
  a.TofPar5 = kappa;
  a.TofPar6 = r.D;
}

void Axial_Terms(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  // The instrument's share and the phase parameter add up, so a change of S_L or D_L moves the
  // kernel's argument one for one.
  ctx.Args.SL = r.SL_I + r.S_L;
  ctx.Args.DL = r.DL_I + r.D_L;
}

/// Shapes without a shape value of their own: Shape1 is kept for the listings.
void Shape1_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) { ctx.Shape.SHAPE1 = r.Shape1; }

void Tripled_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  ctx.Shape.SHAPE1 = r.Shape1;
  // In the other units the offset and both side weights stay at the zeros of Set_Shape_Values, so
  // Three_Line returns its central line alone.
  if (r.Unit != X_Unit::Two_Theta) return;
  Profile_Args_Type& a = ctx.Args;
  // 114.59155 is 2 * 57.29578: it turns 2theta in degrees into theta in radians. At 2theta = 90
  // the tangent is 1, so S_L = 0.001 gives an offset of 0.0573 degrees.
  const float tn = std::tan(r.Position / 114.59155f);
  a.Offset = r.S_L * tn * 57.29578f;
  a.WMinus = r.D_L * tn + r.Y;
  a.WPlus = r.X;
}

void Pseudo_Voigt_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  // The dispersive form leaves out the Z H term that Linear_Eta_Value adds.
  ctx.Shape.SHAPE1 = Is_Dispersive(r.Unit) ? r.X * r.Position + r.Shape1 : Linear_Eta_Value(r);
}

void Pearson_VII_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  const float t = r.Position;
  // A reflection at 0 (none is placed there) keeps m0 rather than an infinite exponent.
  ctx.Shape.SHAPE1 = Is_Dispersive(r.Unit) || t == 0.0f ? r.Shape1
                                                        : 100.0f * r.X / t + r.Shape1 + 10000.0f * r.Y / (t * t);
  // The norm and width constants depend on the exponent just set, so they are renewed for this
  // reflection. An exponent below 0.6 stops the program here.
  PEARSON_VII_PARAMS(ctx.Shape.SHAPE1, ctx.Shape.PVII);
}

void TCH_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  // Gam is taken as the mixing parameter eta. Time of flight also needs the exponential terms and
  // constant wavelength the axial ones; energy needs neither.
  ctx.Shape.SHAPE1 = r.Gam;
  if (r.Unit == X_Unit::Time_Of_Flight)
    Time_Of_Flight_Terms(r, ctx, 0.0f);
  else if (!Is_Dispersive(r.Unit))
    Axial_Terms(r, ctx);
}

void Back_To_Back_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  ctx.Shape.SHAPE1 = r.Gam;
  if (r.Unit == X_Unit::Time_Of_Flight) Time_Of_Flight_Terms(r, ctx, 0.0f);
}

void Back_To_Back_Moderator_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  ctx.Shape.SHAPE1 = r.Gam;
  // Kappa is the phase's term plus that of the instrument; the kernel without moderator terms is
  // given 0 instead.
  if (r.Unit == X_Unit::Time_Of_Flight) Time_Of_Flight_Terms(r, ctx, r.Beta1 + r.Beta1_Instrument);
}

void Split_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  // The energy profile gives both sides the one width H (FwhmRight as cleared) and the two
  // constant etas.
  if (Is_Dispersive(r.Unit)) {
    ctx.Shape.SHAPE1 = r.Shape1;
    ctx.Shape.SHAPE2 = r.Etar0;
    return;
  }
  ctx.Shape.SHAPE1 = Linear_Eta_Value(r);
  ctx.Shape.SHAPE2 = r.Xr * r.Position + r.Etar0;
  // For this shape HL holds the width of the high-angle side, not a Lorentzian width.
  ctx.Args.FwhmRight = r.HL;
}

void Pseudo_Voigt_Axial_Values(const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  if (Is_Dispersive(r.Unit)) {
    ctx.Shape.SHAPE1 = r.Shape1;
    return;
  }
  ctx.Shape.SHAPE1 = Linear_Eta_Value(r);
  Axial_Terms(r, ctx);
}

// ----------------------------------------------------------------------------
// Derivative terms of the shapes (constant wavelength)
// ----------------------------------------------------------------------------

// The Gaussian size, the strains and the Lorentzian strain of a shape whose widths are those of
// one Gaussian: H^2 = U tan^2 + V tan + W + IG/cos^2 + strain^2 tan^2, and z H in eta.
void Gaussian_Width_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) {
  const float i = in.I, tn = in.Tan;
  t.Add(Phase_Slot::GauSiz, i / in.Cos2);
  // The strain parameters occupy 15 consecutive slots starting at Str1, in the order of DStr.
  for (std::size_t n = 0; n < 15; ++n) t.Add(Phase_Slot::Str1 + static_cast<std::int32_t>(n), i * tn * tn * in.DStr[n]);
  t.Add(Phase_Slot::Strain_Lorentzian, i * in.H);
}

// S_L and D_L of an axial-divergence kernel, where the asymmetry applies.
void Axial_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) {
  // Without asymmetry no terms are added, so S_L and D_L get no derivative from this reflection.
  if (!in.Asymmetry) return;
  t.Add(Phase_Slot::S_L, in.I);
  t.Add(Phase_Slot::D_L, in.I);
}

void Gaussian_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) { Gaussian_Width_Terms(in, t); }

void Tripled_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) {
  Gaussian_Width_Terms(in, t);
  const float i = in.I;
  t.Add(Phase_Slot::X, i);  // the weights of the side lines
  t.Add(Phase_Slot::Y, i);
  t.Add(Phase_Slot::Shape1, i);
  t.Add(Phase_Slot::S_L, i);  // the offset of the side lines, at every angle
  t.Add(Phase_Slot::D_L, i);
}

void Pseudo_Voigt_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) {
  Gaussian_Width_Terms(in, t);
  t.Add(Phase_Slot::X, in.I * in.Two_Theta);
  t.Add(Phase_Slot::Shape1, in.I);
}

void Pearson_VII_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) {
  Gaussian_Width_Terms(in, t);
  const float i = in.I, tth = in.Two_Theta;
  // These are the derivatives of the exponent formed in Pearson_VII_Values. At 2theta = 50 the
  // factors of X and Y are 2 and 4. The two places must change together.
  t.Add(Phase_Slot::X, i * 100.0f / tth);
  t.Add(Phase_Slot::Y, i * 10000.0f / (tth * tth));
  t.Add(Phase_Slot::Shape1, i);
}

// The Thompson-Cox-Hastings widths: the strain enters the Gaussian and the Lorentzian widths
// by its mixing z, X and Y and the size the Lorentzian one.
void TCH_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) {
  const float i = in.I, tn = in.Tan, cs = in.Cos;
  t.Add(Phase_Slot::GauSiz, i / in.Cos2);
  // Here the strain enters a width and not its square, so it carries tan where
  // Gaussian_Width_Terms has tan^2.
  for (std::size_t n = 0; n < 15; ++n) t.Add(Phase_Slot::Str1 + static_cast<std::int32_t>(n), i * 0.5f * tn * in.DStr[n]);
  t.Add(Phase_Slot::Strain_Lorentzian, i * tn * in.Strain);
  t.Add(Phase_Slot::X, i);
  t.Add(Phase_Slot::Y, i / cs);
  // The nine size terms follow the same 1/cos law as Y and exist only when a size model is in use.
  if (in.Size_Model)
    for (std::size_t n = 0; n < 9; ++n) t.Add(Phase_Slot::LorSiz + static_cast<std::int32_t>(n), i * in.DSiz[n] / cs);
  Axial_Terms(in, t);
}

// Each side its own widths and eta; S_L widens the low-angle side below 90 degrees, D_L the
// high-angle side above.
void Split_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) {
  const float i = in.I, tn = in.Tan, tth = in.Two_Theta;
  t.Add(Phase_Slot::Ur, i * tn * tn);
  t.Add(Phase_Slot::Vr, i * tn);
  t.Add(Phase_Slot::Wr, i);
  Gaussian_Width_Terms(in, t);
  t.Add(Phase_Slot::X, i * tth);
  t.Add(Phase_Slot::Shape1, i);
  t.Add(Phase_Slot::Etar0, i);
  t.Add(Phase_Slot::Xr, i * tth);
  // The two conditions exclude each other, so a reflection adds to S_L or to D_L but not to both;
  // exactly 90 degrees belongs to S_L.
  if (in.Displaced <= 90.0f) t.Add(Phase_Slot::S_L, i / (tn * tn));
  if (in.Displaced > 90.0f) t.Add(Phase_Slot::D_L, i / (tn * tn));
}

void Pseudo_Voigt_Axial_Terms(const Shape_Terms_Input_Type& in, Shape_Terms_Type& t) {
  Pseudo_Voigt_Terms(in, t);
  Axial_Terms(in, t);
}

// ----------------------------------------------------------------------------
// Values of the profile decomposition (time of flight)
// ----------------------------------------------------------------------------

float Back_To_Back_Decomposition(const Tof_Decomposition_Input_Type& in) {
  float v = 0.0f;
  // Takes its terms from the input structure and not from a profile context, so a decomposition
  // leaves the state of the profile calculation alone.
  orvl::Prof_BackToBack_PVoigt(in.Delta, in.Alpha, in.Beta, in.H, in.Eta, in.Lorentzian, v);
  return v;
}

float Back_To_Back_Moderator_Decomposition(const Tof_Decomposition_Input_Type& in) {
  float v = 0.0f;
  orvl::Prof_BackToBack_Moderator(in.Delta, in.D, in.Alpha, in.Beta, in.H, in.Eta, in.Kappa, in.Lambda, in.Lorentzian, v);
  return v;
}

// The profile rows as written: the table takes its size from them, so that a row left out
// stops the build at the checks below instead of standing as a row of null functions.
constexpr auto Written_Profile_Rows = std::to_array<Shape_Profile_Row>({
    {Peak_Shape::Gaussian, &Gaussian_Value, &Shape1_Values, &Gaussian_Terms, nullptr},
    {Peak_Shape::Lorentzian, &Lorentzian_Value, &Shape1_Values, &Gaussian_Terms, nullptr},
    {Peak_Shape::Modified_Lorentzian, &Modified_Lorentzian_Value, &Shape1_Values, &Gaussian_Terms, nullptr},
    {Peak_Shape::Intermediate_Lorentzian, &Intermediate_Lorentzian_Value, &Shape1_Values, &Gaussian_Terms, nullptr},
    {Peak_Shape::Tripled_Pseudo_Voigt, &Tripled_Value, &Tripled_Values, &Tripled_Terms, nullptr},
    {Peak_Shape::Pseudo_Voigt, &Pseudo_Voigt_Value_Of, &Pseudo_Voigt_Values, &Pseudo_Voigt_Terms, nullptr},
    {Peak_Shape::Pearson_VII, &Pearson_VII_Value, &Pearson_VII_Values, &Pearson_VII_Terms, nullptr},
    {Peak_Shape::TCH_Pseudo_Voigt, &Axial_Value, &TCH_Values, &TCH_Terms, nullptr},
    {Peak_Shape::Numerical, &Numerical_Value, &Shape1_Values, &Gaussian_Terms, nullptr},
    {Peak_Shape::Back_To_Back, &Back_To_Back_Value, &Back_To_Back_Values, &Gaussian_Terms, &Back_To_Back_Decomposition},
    {Peak_Shape::Back_To_Back_Crossover, &Back_To_Back_Value, &Back_To_Back_Values, &Gaussian_Terms,
     &Back_To_Back_Decomposition},
    {Peak_Shape::Split_Pseudo_Voigt, &Split_Value, &Split_Values, &Split_Terms, nullptr},
    {Peak_Shape::Pseudo_Voigt_Axial, &Axial_Value, &Pseudo_Voigt_Axial_Values, &Pseudo_Voigt_Axial_Terms, nullptr},
    {Peak_Shape::Back_To_Back_Moderator, &Back_To_Back_Moderator_Value, &Back_To_Back_Moderator_Values, &Gaussian_Terms,
     &Back_To_Back_Moderator_Decomposition},
});
static_assert(Written_Profile_Rows.size() == Peak_Shape_Rows.size(),
              "every shape of the code table has its profile row");

/// The profile row of each code stands at the code's place. That each has the functions every
/// shape has is a test's: a build that keeps null-pointer checks (the sanitizers') cannot fold
/// the comparison of a function's address with null.
constexpr bool Profile_Rows_In_Code_Order() {
  for (std::size_t i = 0; i < Written_Profile_Rows.size(); ++i)
    if (Written_Profile_Rows[i].Shape != Peak_Shape_Rows[i].Shape) return false;
  return true;
}
// Find_Shape_Profile uses the shape code as an index, so a row written out of order would make its
// shape unknown at run time; this stops the build instead.
static_assert(Profile_Rows_In_Code_Order(), "Shape_Profile_Rows holds the row of code i at position i");

}  // namespace

const std::array<Shape_Profile_Row, Peak_Shape_Count> Shape_Profile_Rows = Written_Profile_Rows;

// Turns a shape code into its row, or null for a code outside the table. The wide signed type lets
// a negative code fail the range test instead of wrapping into a large index. The pointer refers
// to the constant table and stays valid for the whole run.
const Shape_Profile_Row* Find_Shape_Profile(Peak_Shape shape) {
  const auto i = static_cast<std::int64_t>(shape);
  if (i >= 0 && i < static_cast<std::int64_t>(Shape_Profile_Rows.size()) &&
      Shape_Profile_Rows[static_cast<std::size_t>(i)].Shape == shape)
    return &Shape_Profile_Rows[static_cast<std::size_t>(i)];
  return nullptr;
}

Shape_Terms_Type Shape_Terms(const Shape_Profile_Row& row, const Shape_Terms_Input_Type& in) {
  Shape_Terms_Type t;
  row.Terms(in, t);
  return t;
}

float Tof_Decomposition_Value(const Shape_Profile_Row& row, const Tof_Decomposition_Input_Type& in) {
  // Only the back-to-back shapes have a decomposition function; the others give 0.
  return row.Decomposition != nullptr ? row.Decomposition(in) : 0.0f;
}

float Shape_Value(const Shape_Profile_Row& row, const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat,
                  float x, float abscissa) {
  // Must come before the call: the axial and back-to-back functions do not set DLogDx, and the
  // numerical and split ones set it only when their value is large enough. Without the reset the
  // slope of an earlier point would remain.
  ctx.Args.DLogDx = 0.0f;
  return row.Value(model, ctx, pat, x, abscissa);
}

// Gathers what the Values functions read: widths, eta and position from the stored results of the
// reflection, the rest from the phase's parameters for this pattern. Those results must therefore
// be up to date for the reflection before the call.
Shape_Reflection_Type Stored_Shape_Reflection(const Model_Type& model, const Reflections_Type& reflections,
                                              const Profile_Work_Type& profile_work, std::int32_t ph, std::int32_t pat,
                                              std::int32_t r) {
  Shape_Reflection_Type s;
  s.Unit = model.Pattern_Data_Set(pat).Items.Uni;
  s.Position = reflections.REFS(r, Refl_Col::Position, pat);
  s.H = reflections.REFS(r, Refl_Col::Fwhm, pat);
  s.HL = profile_work.HALFL(r, pat);
  s.Gam = profile_work.GAM(r, pat);
  s.SL_I = profile_work.SL_I(r, pat);
  s.DL_I = profile_work.DL_I(r, pat);
  s.Alpha = reflections.REFS(r, Refl_Col::Tof_Alpha, pat);
  s.Beta = reflections.REFS(r, Refl_Col::Tof_Beta, pat);
  s.D = reflections.REFS(r, Refl_Col::D_Spacing, pat);
  s.Beta1_Instrument = profile_work.RESOLUTION_DATA(pat).Beta1_i;
  const auto v = [&](std::int32_t slot) { return model.PHASE_PARAMS(ph, slot, pat).Value; };
  s.Shape1 = v(Phase_Slot::Shape1);
  s.X = v(Phase_Slot::X);
  s.Y = v(Phase_Slot::Y);
  s.Z = v(Phase_Slot::Strain_Lorentzian);
  s.Etar0 = v(Phase_Slot::Etar0);
  s.Xr = v(Phase_Slot::Xr);
  s.S_L = v(Phase_Slot::S_L);
  s.D_L = v(Phase_Slot::D_L);
  s.Beta1 = v(Phase_Slot::Beta1);
  return s;
}

void Set_Shape_Values(const Shape_Profile_Row& row, const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  // Everything a shape may leave unset is cleared first, so nothing carries over from the previous
  // reflection or shape. Fwhm, Delta and the angles are not touched and remain the caller's to
  // set.
  ctx.Shape = Shape_Values_Type{};
  Profile_Args_Type& a = ctx.Args;
  // One width for both sides is the default; the split shape replaces it at constant wavelength
  // and relies on it in the dispersive units.
  a.FwhmRight = r.H;
  a.SL = a.DL = 0.0f;
  a.WPlus = a.WMinus = a.Offset = 0.0f;
  a.TofAlpha = a.TofBeta = a.TofFwhm = a.TofEta = a.TofPar5 = a.TofPar6 = 0.0f;
  row.Values(r, ctx);
}

void Set_Shape_Values(Peak_Shape shape, const Shape_Reflection_Type& r, Profile_Context_Type& ctx) {
  // An unknown code gets a row that does nothing, so the values are still cleared and the program
  // goes on. The row has no Value function and serves only this call.
  static constexpr Shape_Profile_Row Unknown{Peak_Shape{}, nullptr, [](const Shape_Reflection_Type&, Profile_Context_Type&) {},
                                             nullptr, nullptr};
  const Shape_Profile_Row* row = Find_Shape_Profile(shape);
  Set_Shape_Values(row != nullptr ? *row : Unknown, r, ctx);
}

float PROFILE_FUNCTION(const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat, Peak_Shape shape, float x,
                       float abscissa) {
  const Shape_Profile_Row* row = Find_Shape_Profile(shape);
  // Unlike Set_Shape_Values, a request for a value stops on an unknown code. The dereference below
  // relies on the stop not returning.
  if (row == nullptr) Profile_Stop(" Illegal profile function request");
  return Shape_Value(*row, model, ctx, pat, x, abscissa);
}

void TCH_FWHM_ETA(float hg, float hl, float& h, float& eta) {
  float q = 0.0f;
  TCH_FUNCTIONS(0, hg, hl, h, q, &eta, nullptr, nullptr, nullptr);
}

void TCH_DERIVATIVES(float hg, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dhg, float& deta_dhl) {
  // Here q is HL/H, so h must be the width that TCH_FWHM_ETA gives for the same hg and hl. The
  // local hh is needed because TCH_FUNCTIONS takes its width by a non-const reference.
  float q = h != 0.0f ? hl / h : 0.0f;
  float hh = h;
  TCH_FUNCTIONS(1, hg, hl, hh, q, nullptr, &dh_dhg, &dh_dhl, nullptr);
  float dq = 0.0f;
  TCH_FUNCTIONS(2, hg, hl, hh, q, nullptr, nullptr, nullptr, &dq);
  // Chain rule through q = HL/H, where H itself depends on both widths: dq/dHL = (1 - q dH/dHL)/H
  // and dq/dHG = -q dH/dHG / H. A zero width gives zero derivatives.
  deta_dhl = h != 0.0f ? (1.0f - q * dh_dhl) * dq / h : 0.0f;
  deta_dhg = h != 0.0f ? -dq * q * dh_dhg / h : 0.0f;
}

// Mode 0 forms h, q and eta from the two widths, mode 1 the derivatives of h, mode 2 the
// derivative of eta by q. Modes 1 and 2 read h or q as input, so these must come from mode 0 or an
// equal calculation. Other modes leave the outputs unchanged.
void TCH_FUNCTIONS(std::int32_t mode, float hg, float hl, float& h, float& q, float* eta, float* dh_dhg,
                   float* dh_dhl, float* deta_dq) {
  switch (mode) {
    case 0: {
      const float g2 = hg * hg, l2 = hl * hl;
      // p is H^5 as a polynomial in the two widths. A pure Gaussian with HG = 1 gives H = 1 and q
      // = 0; a pure Lorentzian with HL = 1 gives H = 1 and q = 1.
      const float p = g2 * g2 * hg + 2.69269f * g2 * g2 * hl + 2.42843f * g2 * hg * l2 + 4.47163f * g2 * l2 * hl +
                      0.07842f * hg * l2 * l2 + l2 * l2 * hl;
      h = std::pow(std::fabs(p), 0.2f);
      q = h != 0.0f ? hl / h : 0.0f;
      // The coefficients add up to 1, so q = 1 gives eta = 1. At q = 0 the lower bound applies and
      // eta is 1e-6 instead of 0; the derivative of mode 2 does not take this bound into account.
      if (eta != nullptr) *eta = std::max(1e-6f, 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
      return;
    }
    case 1: {
      if (dh_dhg == nullptr || dh_dhl == nullptr) return;
      const float h2 = h * h;
      // H is the fifth root of p, so dH/dp = 1/(5 H^4); the polynomials below are dp/dHG and
      // dp/dHL.
      const float f = h2 != 0.0f ? 0.2f / (h2 * h2) : 0.0f;
      const float g2 = hg * hg, l2 = hl * hl;
      *dh_dhg = f * (5.0f * g2 * g2 + 10.77076f * g2 * hg * hl + 7.2852902f * g2 * l2 + 8.94326f * hg * l2 * hl +
                     0.07842f * l2 * l2);
      *dh_dhl = f * (2.69269f * g2 * g2 + 4.85686f * g2 * hg * hl + 13.41489f * g2 * l2 + 0.31368f * hg * l2 * hl +
                     5.0f * l2 * l2);
      return;
    }
    case 2:
      if (deta_dq != nullptr) *deta_dq = 1.36603f - 0.95438f * q + 0.33348f * q * q;
      return;
    default:
      return;
  }
}

void PV_TO_VOIGT_WIDTHS(float h, float eta, float& hg, float& hl) {
  // phi is the ratio of the width to the integral breadth: 2/pi = 0.6366 for eta = 1 and 0.9394
  // for eta = 0. beta is then the integral breadth.
  const float phi = 2.0f * (eta / 3.1415927f + (1.0f - eta) / 2.1289341f);
  const float beta = h / phi;
  if (phi < 0.6366197f) {
    hg = 2.0f * beta / 2.1289341f;
    hl = 0.0f;
    return;
  }
  // The square root needs phi >= 2/pi, which the branch above ensures. For eta = 0 the polynomials
  // give about 1.003 beta and 0.002 beta, so a pure Gaussian comes back almost unchanged.
  const float bg = beta * (0.642f + 1.4187f * std::sqrt(phi - 0.6366197f) - 2.2043f * phi + 1.8706f * phi * phi);
  const float bl = beta * (2.0207f - 0.4803f * phi - 1.7756f * phi * phi);
  // Turns the breadths back into full widths at half maximum: the factor is 2 sqrt(ln2/pi) for the
  // Gaussian and 2/pi for the Lorentzian.
  hg = 2.0f * bg / 2.1289341f;
  hl = bl * 0.6366197f;
}

void PEARSON_VII_PARAMS(float m, Pearson_VII_Type& p) {
  // Written as a negation so that a NaN is refused too. The limit keeps m - 0.5 positive, as the
  // gamma functions below and a finite peak area require.
  if (!(m >= 0.6f)) {
    Write_Listing(" => Unacceptable M value in calculating Pearson VII function" + orvl::Fortran_Write("(f12.5)", m));
    Profile_Stop(" Pearson VII M-value unacceptable!");
  }
  // Gamma(m)/Gamma(m - 1/2) and its logarithmic derivative, from lgamma and digamma.
  const double md = m;
  // The difference of logarithms keeps the ratio finite for large m, where each gamma function
  // alone would overflow.
  const float g = static_cast<float>(std::exp(std::lgamma(md) - std::lgamma(md - 0.5)));
  const float dlng = static_cast<float>(Digamma(md) - Digamma(md - 0.5));
  // pw = 2^(1/m) makes (1 + B x)^-m equal 0.5 at x = 0.25. For m = 1: pw = 2, w = 1, B = 4 and the
  // norm is 2/pi, which is the Lorentzian.
  const float pw = std::exp2(1.0f / m);
  const float w = std::sqrt(pw - 1.0f);
  const float u = 0.6931472f * pw / (2.0f * w * w);
  p.PVII_DEXP = pw * K_4Ln2 / m;
  p.PVII_LN2TERM = u;
  p.PVII_NORM = 2.0f * g * w / 1.7724538f;
  p.PVII_ROOT = w;
  p.PVII_MB = 4.0f * m * w * w;
  // Derivative of ln(norm) by m: the gamma ratio gives dlng, and w gives -u/m^2 because 2^(1/m)
  // falls as m grows.
  p.PVII_DLNNORM = dlng - u / (m * m);
  p.PVII_B = 4.0f * w * w;
}

void ASYM_FUNCTIONS(float z, float& fa, float& fb) {
  // Both functions are odd in z, so they change sign across the peak and vanish at its centre. fb
  // also vanishes where z^2 = 0.75.
  fa = 2.0f * z * Exp_Minus(z * z);
  fb = fa * (4.0f * z * z - 3.0f);
}

// Derivatives of the sum in Three_Line before its division by h: kind 1 by eta, 2 by WPlus, 3 by
// WMinus, 4 by Offset. Another kind leaves out as it was.
void PV3_DERIVATIVES(const Profile_Context_Type& ctx, std::int32_t kind, float& out) {
  const Profile_Args_Type& a = ctx.Args;
  const float h = a.Fwhm;
  const float u = a.Delta / h, up = u + a.Offset / h, um = u - a.Offset / h;
  const float eta = ctx.Shape.SHAPE1, wp = a.WPlus, wm = a.WMinus;
  switch (kind) {
    case 1:
      out = wp * PV_DERIV_ETA(up * up) + (1.0f - wp - wm) * PV_DERIV_ETA(u * u) + wm * PV_DERIV_ETA(um * um);
      return;
    case 2:
      // Raising a side weight lowers the central weight by the same amount, so the central line is
      // subtracted.
      out = PV_VALUE(eta, up * up) - PV_VALUE(eta, u * u);
      return;
    case 3:
      out = PV_VALUE(eta, um * um) - PV_VALUE(eta, u * u);
      return;
    case 4:
      // The side lines move in opposite directions as Offset grows, hence the opposite signs; 2
      // u/h is the inner derivative of the squared distance.
      out = 2.0f * (-wp * up * PV_NEG_DERIV_X(eta, up * up) + wm * um * PV_NEG_DERIV_X(eta, um * um)) / h;
      return;
    default:
      return;
  }
}

void Accumulate_Row(std::span<float> deriv, std::span<const float> row, float c, const Role_Map_Type& map,
                    const Role_Factors_Type& r, std::span<const std::int32_t, 5> set_numbers) {
  // The shortest of the three lengths bounds the loop, so no index runs past any of them. Element
  // 0 is skipped, as parameter numbers start at 1.
  const std::size_t n = std::min({deriv.size(), row.size(), map.Role.size()});
  const Param_Role* role = map.Role.data();
  float* __restrict d = deriv.data();
  const float* __restrict w = row.data();
  const float* __restrict f = r.data();
#pragma omp simd
  for (std::size_t i = 1; i < n; ++i) d[i] += w[i] * c * f[static_cast<std::size_t>(role[i])];
  // The individual set of the reflection replaces what the map says of its parameters.
  if ((set_numbers[0] | set_numbers[1] | set_numbers[2] | set_numbers[3] | set_numbers[4]) == 0) return;
  constexpr std::array<Param_Role, 5> set_roles = {Param_Role::Set1, Param_Role::Set2, Param_Role::Set3,
                                                   Param_Role::Set4, Param_Role::Set5};
  for (std::size_t k = 0; k < 5; ++k) {
    const std::int32_t p = set_numbers[k];
    if (p <= 0 || static_cast<std::size_t>(p) >= n) continue;
    const float old = r[static_cast<std::size_t>(role[p])];
    // The loop above has already added the term with the mapped role's factor, so the difference
    // is added. With row * c = 2, an old factor 0 and a set factor 0.5, this adds 1 and leaves the
    // set's term alone.
    deriv[p] += row[p] * c * (r[static_cast<std::size_t>(set_roles[k])] - old);
  }
}

namespace {

void Set(Role_Factors_Type& r, Param_Role role, float v) { r[static_cast<std::size_t>(role)] = v; }

// Below the threshold of Omega A every factor is 0.
bool Chain_Factors_Apply(const Accum_Input_Type& in, float threshold, Role_Factors_Type& r) {
  // The product alone is not enough: two negative values would pass it, and the callers divide by
  // Omega and by A. On failure the fill also clears the 1 of role Other.
  if (in.Omega * in.A > threshold && in.Omega > 0.0f) return true;
  r.fill(0.0f);
  return false;
}

void Set_Position(Role_Factors_Type& r, float p, float ka, float kb, bool asym) {
  using R = Param_Role;
  for (R k : {R::Global_Pos, R::Phase_Pos, R::Shift, R::Shift_Model, R::Set3}) Set(r, k, p);
  // The cell and propagation-vector factors carry half the position factor, so their derivative
  // rows must hold the matching other part.
  Set(r, R::Cell, 0.5f * p);
  Set(r, R::Kvec, 0.5f * p);
  if (asym) {
    Set(r, R::Asy1, ka);
    Set(r, R::Asy2, kb);
    Set(r, R::Asy3, ka);
    Set(r, R::Asy4, kb);
  }
}

}  // namespace

Role_Factors_Type ACCUM_PROFILE_DERIVS_Factors(const Profile_Context_Type& ctx, const Accum_Input_Type& in) {
  const Profile_Args_Type& a = ctx.Args;
  Role_Factors_Type r = Intensity_Only_Factors;
  if (!Chain_Factors_Apply(in, 1e-6f, r)) return r;
  const float w = 1.0f / in.Omega;
  float dh_dhg = 0.0f, dh_dhl = 0.0f, de_dhg = 0.0f, de_dhl = 0.0f;
  // Uses the four width derivatives handed in, in the order dH/dHG, dH/dHL, deta/dHG, deta/dHL, or
  // forms them here when there are none.
  if (in.Tch != nullptr) {
    dh_dhg = (*in.Tch)[0], dh_dhl = (*in.Tch)[1], de_dhg = (*in.Tch)[2], de_dhl = (*in.Tch)[3];
  } else {
    TCH_DERIVATIVES(in.HG, in.HL, in.H, dh_dhg, dh_dhl, de_dhg, de_dhl);
  }
  // d ln A/dH through z = Delta/H.
  const float asym_h = in.H != 0.0f ? in.Asym_Q * in.Z / in.H : 0.0f;
  // og and ol are the logarithmic derivatives of the profile by HG and HL, through eta, the total
  // width and the asymmetry. Dividing by Omega makes them relative to the profile value.
  const float og = (a.DEta * de_dhg + a.DFwhm * dh_dhg) * w + asym_h * dh_dhg;
  const float ol = (a.DEta * de_dhl + a.DFwhm * dh_dhl) * w + asym_h * dh_dhl;
  const float l = ol;
  const float p = a.DPos * w + (in.H != 0.0f ? in.Asym_Q / in.H : 0.0f);
  // U, V and W act on HG^2, and dHG/d(HG^2) = 1/(2 HG): g takes the 1/HG and the roles below the
  // half. With og = 3 and HG = 0.1, g is 30 and the UVW factor 15. A zero width gives 0.
  const float g = in.HG > 0.0f ? og / in.HG : 0.0f;
  const float s = in.DST > 0.0f ? ol / in.DST : 0.0f;
  const float tn = in.TanTheta, z = in.Mix;
  using R = Param_Role;
  Set(r, R::UVW, g / 2.0f);
  Set(r, R::Strain, z * s + g * tn * (1.0f - z) * (1.0f - z));
  Set(r, R::X, l * tn);
  Set(r, R::UVW2, g / 2.0f);
  Set(r, R::GauSiz, g / 2.0f);
  Set(r, R::Y, l);
  // Without a size model the Size factor stays at its initial 0.
  if (!in.No_Size_Model) Set(r, R::Size, l);
  Set(r, R::Z, (z - 1.0f) * in.DST * g * tn + l);
  Set(r, R::Set1, g / 2.0f);
  Set(r, R::Set2, l);
  Set(r, R::Set4, g / 2.0f);
  Set(r, R::Set5, l);
  Set_Position(r, p, in.Fa / in.A, in.Fb / in.A, a.AsymOn);
  // The kernel's derivatives by S_L and D_L are used only when the asymmetry is on; otherwise both
  // factors stay 0.
  if (a.AsymOn) {
    Set(r, R::S_L, a.DSL * w);
    Set(r, R::D_L, a.DDL * w);
  }
  return r;
}

// Counterpart of the function above for shapes with a single width H and a linear eta, so no split
// into Gaussian and Lorentzian widths is needed. Its threshold is much lower, 1e-10 against 1e-6,
// so weaker points still contribute.
Role_Factors_Type ACCUM_PROFILE_DERIVS_PV_Factors(const Profile_Context_Type& ctx, const Accum_Input_Type& in) {
  const Profile_Args_Type& a = ctx.Args;
  Role_Factors_Type r = Intensity_Only_Factors;
  if (!Chain_Factors_Apply(in, 1e-10f, r)) return r;
  using R = Param_Role;
  const float w = 1.0f / in.Omega;
  const float asym_h = in.H != 0.0f ? in.Asym_Q * in.Z / in.H : 0.0f;
  const float eta = a.DEta * w;
  // eta = X 2theta + Shape1 + z H: the width moves eta too.
  const float width = in.H != 0.0f ? (a.DFwhm * w + asym_h + in.Mix * eta) * 0.5f / in.H : 0.0f;
  const float p = a.DPos * w + (in.H != 0.0f ? in.Asym_Q / in.H : 0.0f);
  for (R k : {R::UVW, R::Strain, R::GauSiz, R::UVW2, R::Set1}) Set(r, k, width);
  // These roles share one factor; what distinguishes them, such as 2theta for X and H for z, is in
  // the derivative rows built by the Terms functions.
  for (R k : {R::Shape1, R::X, R::Z}) Set(r, k, eta);
  Set_Position(r, p, in.Fa / in.A, in.Fb / in.A, a.AsymOn);
  if (a.AsymOn) {
    Set(r, R::S_L, a.DSL * w);
    Set(r, R::D_L, a.DDL * w);
  }
  return r;
}

}  // namespace ks
