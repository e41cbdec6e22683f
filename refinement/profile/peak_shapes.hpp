// peak_shapes.hpp
// The normalised peak shapes of the refinement program (one per code of Peak_Shape), the
// pseudo-Voigt building blocks, the Thompson-Cox-Hastings widths, the Pearson VII
// constants, the Berar-Baldinozzi asymmetry functions and the rule that turns the
// derivative row of one reflection into its contribution to the derivative vector of a
// point. All arithmetic is single precision.
//
// The argument block of a shape evaluation and the work data of a point live in a
// Profile_Context_Type, one per thread, passed by reference: evaluations on different
// contexts may run concurrently.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"

namespace ks {

/// The argument block of one shape evaluation, fields in the order of the profile
/// arguments. Written by the caller before each call, partly by the called shape.
struct Profile_Args_Type {
  std::int32_t Phase = 0;   ///< phase whose shape values are used
  bool AsymOn = false;      ///< asymmetry applies to this reflection
  bool KernelOpt = false;   ///< second option of the axial-divergence kernel
  float Delta = 0.0f;       ///< abscissa of the point minus the peak position
  float Fwhm = 0.0f;        ///< full width at half maximum H (low-angle side for shape 11)
  float FwhmRight = 0.0f;   ///< H of the high-angle side (shape 11)
  float DLogDx = 0.0f;      ///< out: -(1/Omega) dOmega/dx of the shape just evaluated
  float WPlus = 0.0f, WMinus = 0.0f, Offset = 0.0f;  ///< three-line pseudo-Voigt
  float SL = 0.0f, DL = 0.0f;                        ///< axial-divergence parameters
  float TwoTheta = 0.0f, TwoTheta0 = 0.0f;           ///< point and peak position
  float DPos = 0.0f, DFwhm = 0.0f, DEta = 0.0f, DSL = 0.0f, DDL = 0.0f;  ///< out: kernel derivatives
  float TofAlpha = 0.0f, TofBeta = 0.0f, TofFwhm = 0.0f, TofEta = 0.0f, TofPar5 = 0.0f, TofPar6 = 0.0f;
};

/// The seven Pearson VII constants of one shape value m.
struct Pearson_VII_Type {
  float PVII_NORM = 0.0f;     ///< C
  float PVII_ROOT = 0.0f;     ///< w = sqrt(2^(1/m) - 1)
  float PVII_MB = 0.0f;       ///< 4 m w^2
  float PVII_B = 0.0f;        ///< 4 w^2
  float PVII_DLNNORM = 0.0f;  ///< d(ln C)/dm
  float PVII_DEXP = 0.0f;     ///< 2^(1/m) 4 ln2 / m
  float PVII_LN2TERM = 0.0f;  ///< 2^(1/m) ln2 / (2 w^2)
};

/// The shape values of the reflection being evaluated: eta (or m), the eta of the
/// high-angle side, and the Pearson VII constants of SHAPE1.
struct Shape_Values_Type {
  float SHAPE1 = 0.0f;
  float SHAPE2 = 0.0f;
  Pearson_VII_Type PVII;
};

/// Work data of the profile of one thread: the argument block, the shape values and the
/// derivative vector of the current point or reflection (1-based: entry 0 unused).
struct Profile_Context_Type {
  Profile_Args_Type Args;
  Shape_Values_Type Shape;
  const Numerical_Profile_Type* Numerical = nullptr;  ///< table of shape 8 (none: value 0)
  std::vector<float> Deriv;                           ///< (0..NPAR_REFINED)
};

// ----------------------------------------------------------------------------
// Shapes
// ----------------------------------------------------------------------------

/// The normalised value Omega/H of shape `npr` at x = (Delta/H)^2; sets DLogDx.
/// `abscissa` (the peak position) is read by shape 8 only; without it shape 8 takes its
/// first tabulated profile. A code that no row names ends the run with
/// " Illegal profile function request".
/// Shape 13 reads the wavelength of pattern `pat` from the model.
float PROFILE_FUNCTION(const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat, Peak_Shape shape, float x,
                       float abscissa);
float PROFILE_FUNCTION(const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat, Peak_Shape shape, float x);

/// The value-and-derivative function of a shape: Omega/H at x = (Delta/H)^2 from the argument
/// block and the shape values of `ctx`, with DLogDx set. `abscissa` is the peak position.
using Shape_Value_Function = float (*)(const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat, float x,
                                       float abscissa);

/// What the shape values of one reflection are formed from: the reflection as the store holds
/// it after a cycle and the phase's shape parameters in the pattern (Stored_Shape_Reflection).
struct Shape_Reflection_Type {
  X_Unit Unit = X_Unit::Two_Theta;  ///< abscissa of the pattern
  float Position = 0.0f;  ///< calculated position before the pattern's shifts (2theta_k, TOF or energy)
  float H = 0.0f;         ///< full width at half maximum
  float HL = 0.0f;        ///< Lorentzian width; the width of the high-angle side of shape 11
  float Gam = 0.0f;       ///< the mixing eta of the Thompson-Cox-Hastings widths
  float SL_I = 0.0f, DL_I = 0.0f;            ///< the reflection's own axial-divergence terms
  float Alpha = 0.0f, Beta = 0.0f, D = 0.0f;  ///< time of flight: rise, decay; d-spacing
  float Beta1_Instrument = 0.0f;              ///< the resolution file's beta1 (Kappa of shape 13)
  // The phase's parameters in the pattern.
  float Shape1 = 0.0f, X = 0.0f, Y = 0.0f, Z = 0.0f;  ///< eta0 or m0, X, Y and the strain mixing Z
  float Etar0 = 0.0f, Xr = 0.0f;                      ///< eta of the high-angle side of shape 11
  float S_L = 0.0f, D_L = 0.0f, Beta1 = 0.0f;
};

/// The reflection r of pattern pat and phase ph as the store holds it.
Shape_Reflection_Type Stored_Shape_Reflection(const Model_Type& model, const Reflections_Type& reflections,
                                              const Profile_Work_Type& profile_work, std::int32_t ph, std::int32_t pat,
                                              std::int32_t r);

/// The shape-values function of a shape: writes into `ctx` the shape values (SHAPE1, SHAPE2,
/// the Pearson VII constants) and the shape's own arguments (side lines, axial divergence,
/// right-hand width, time-of-flight terms) of reflection `r`, as the cycle's profile forms
/// them for the reflection's unit, so that what the outputs report and draw is the shape the
/// refinement used.
using Shape_Values_Function = void (*)(const Shape_Reflection_Type& r, Profile_Context_Type& ctx);

/// What the derivative terms of a shape are formed from: one reflection of a constant-wavelength
/// pattern as the cycle has placed it.
struct Shape_Terms_Input_Type {
  float I = 0.0f;                ///< the reflection's factor (its intensity)
  float Tan = 0.0f, Cos = 0.0f;  ///< tan(theta), cos(theta)
  float Cos2 = 0.0f;             ///< cos^2(theta)
  float Two_Theta = 0.0f;        ///< the calculated position 2theta
  float Displaced = 0.0f;        ///< 2theta with the pattern's displacement terms (which side S_L or D_L widens)
  float H = 0.0f;                ///< the full width at half maximum
  float Strain = 0.0f;           ///< the strain width (square root of its square)
  bool Asymmetry = false;        ///< the asymmetry applies to the reflection
  bool Size_Model = false;       ///< the phase has a size model (its coefficients are refined)
  std::span<const float> DStr;   ///< derivatives of the strain width by the 15 strain coefficients
  std::span<const float> DSiz;   ///< derivatives of the size width by the 9 size coefficients
};

/// One derivative term of a reflection: what the slot of the phase adds to its row.
struct Shape_Term_Type {
  std::int32_t Slot = 0;  ///< Phase_Slot
  float Value = 0.0f;
};

/// The derivative terms of a shape for one reflection, in the order they are added.
struct Shape_Terms_Type {
  std::array<Shape_Term_Type, 40> Terms;
  std::size_t Count = 0;
  void Add(std::int32_t slot, float value) { Terms.at(Count++) = {slot, value}; }
  /// The terms added, a view into this object: a temporary has none to give (it would die
  /// before a loop over its view reads it), so the terms of a call are named first.
  std::span<const Shape_Term_Type> View() const& { return {Terms.data(), Count}; }
  std::span<const Shape_Term_Type> View() const&& = delete;
};

/// The derivative terms of a shape: what its widths and shape values add to the derivative row of
/// a reflection for the slots that set them (the Gaussian size and the strains, the Lorentzian
/// strain, the shape values, the widths of a second side, the axial terms). Only the widths U, V,
/// W, which every shape has, and the terms of the position and intensity stay with the caller.
using Shape_Terms_Function = void (*)(const Shape_Terms_Input_Type& in, Shape_Terms_Type& terms);

/// What a time-of-flight point of the profile decomposition is formed from: the reflection's
/// stored kernel values and the point's distance from the peak.
struct Tof_Decomposition_Input_Type {
  float Delta = 0.0f;           ///< the point minus the observed peak position
  float Alpha = 0.0f, Beta = 0.0f, H = 0.0f, Eta = 0.0f;
  float D = 0.0f;               ///< d-spacing
  float Kappa = 0.0f;           ///< the moderator term (resolution file's beta1 plus the phase's)
  float Lambda = 0.0f;          ///< the pattern's wavelength slot
  bool Lorentzian = false;      ///< the kernel's Lorentzian part exists
};

/// The profile value of a time-of-flight shape at one point of the profile decomposition.
using Tof_Decomposition_Function = float (*)(const Tof_Decomposition_Input_Type& in);

/// What the profile needs of one shape; the rest of the shape stands in its Peak_Shape_Row.
struct Shape_Profile_Row {
  Peak_Shape Shape;
  Shape_Value_Function Value;
  Shape_Values_Function Values;
  Shape_Terms_Function Terms;                ///< its derivative terms in a constant-wavelength pattern
  Tof_Decomposition_Function Decomposition;  ///< null: no value in the decomposition of a time-of-flight pattern
};

/// The profile rows of the shapes, row for row with Peak_Shape_Rows.
extern const std::array<Shape_Profile_Row, Peak_Shape_Count> Shape_Profile_Rows;

/// The derivative terms of a reflection by the row's function.
Shape_Terms_Type Shape_Terms(const Shape_Profile_Row& row, const Shape_Terms_Input_Type& in);

/// The decomposition value of a time-of-flight point by the row's function; 0 for a shape
/// without one.
float Tof_Decomposition_Value(const Shape_Profile_Row& row, const Tof_Decomposition_Input_Type& in);

/// The profile row of `shape`, or null for a code no row names.
const Shape_Profile_Row* Find_Shape_Profile(Peak_Shape shape);

/// The value of the shape of `row` (DLogDx cleared first): what PROFILE_FUNCTION does once it
/// has found the row, open to a row of the caller's own.
float Shape_Value(const Shape_Profile_Row& row, const Model_Type& model, Profile_Context_Type& ctx, std::int32_t pat,
                  float x, float abscissa);

/// The shape values of reflection `r` by the row's function. The fields the shape functions
/// write are cleared first (the right-hand width set to H), so that none is left from another
/// reflection. A code no row names gets the cleared fields alone.
void Set_Shape_Values(const Shape_Profile_Row& row, const Shape_Reflection_Type& r, Profile_Context_Type& ctx);
void Set_Shape_Values(Peak_Shape shape, const Shape_Reflection_Type& r, Profile_Context_Type& ctx);

/// exp(-a) for a >= 0, taken as 0 where it would fall below the smallest normal float: the
/// tails of a peak reach such arguments at most points of a pattern, and the library's exp
/// takes a slow path on every underflow.
inline float Exp_Minus(float a) { return a < 87.3f ? std::exp(-a) : 0.0f; }

/// 1/sqrt(t) from the single-precision estimate refined by one Newton step.
inline float Rsqrt_Newton(float t) {
  const float y = 1.0f / std::sqrt(t);
  return -0.5f * y * (t * y * y - 3.0f);
}

/// Area-normalised pseudo-Voigt for H = 1 at x = (Delta/H)^2, and its pieces.
float PV_VALUE(float eta, float x);
float PV_NEG_DERIV_X(float eta, float x);
float PV_DERIV_ETA(float x);
/// PV_VALUE(eta, x) with the slope -(1/PV) dPV/dx in `dlogdx` and PV_DERIV_ETA(x) in
/// `deta`, all from one exponential.
/// PV_VALUE(eta, x) as Pseudo_Voigt_Shape forms it, to the last bit, without the slopes.
inline float Pseudo_Voigt_Value(float eta, float x) {
  constexpr float K_Gauss = 0.93943727f, K_Lorentz = 0.63661975f;  // 2 sqrt(ln2/pi), 2/pi
  const float e = Exp_Minus(2.7725887f * x), l = 1.0f / (1.0f + 4.0f * x);
  return (1.0f - eta) * K_Gauss * e + eta * K_Lorentz * l;
}
inline float Pseudo_Voigt_Shape(float eta, float x, float& dlogdx, float& deta) {
  constexpr float K_Gauss = 0.93943727f, K_Lorentz = 0.63661975f;  // 2 sqrt(ln2/pi), 2/pi
  const float e = Exp_Minus(2.7725887f * x), l = 1.0f / (1.0f + 4.0f * x);
  const float v = (1.0f - eta) * K_Gauss * e + eta * K_Lorentz * l;
  dlogdx = v != 0.0f ? (2.546479f * eta * l * l + (1.0f - eta) * 2.6046731f * e) / v : 0.0f;
  deta = K_Lorentz * l - K_Gauss * e;
  return v;
}
/// Pseudo-Voigt of unit peak height.
float PV_PEAK_VALUE(float eta, float x);
float PV_PEAK_DERIV_ETA(float x);

/// Thompson-Cox-Hastings total width H and mixing eta (never below 1e-6).
void TCH_FWHM_ETA(float hg, float hl, float& h, float& eta);
void TCH_DERIVATIVES(float hg, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dhg, float& deta_dhl);
/// The three TCH pieces behind one entry: mode 0 H, q and eta; mode 1 the width
/// derivatives from H; mode 2 d(eta)/dq from q; any other mode does nothing.
void TCH_FUNCTIONS(std::int32_t mode, float hg, float hl, float& h, float& q, float* eta, float* dh_dhg,
                   float* dh_dhl, float* deta_dq);

/// Gaussian and Lorentzian widths of the Voigt that matches a pseudo-Voigt (H, eta).
void PV_TO_VOIGT_WIDTHS(float h, float eta, float& hg, float& hl);

/// The Pearson VII constants of m; m below 0.6 ends the run with the two messages.
void PEARSON_VII_PARAMS(float m, Pearson_VII_Type& p);

/// Fa = 2z exp(-z^2), Fb = Fa (4z^2 - 3).
void ASYM_FUNCTIONS(float z, float& fa, float& fb);

/// Derivative of the three-line pseudo-Voigt (shape 4) by kind: 1 eta, 2 WPlus, 3 WMinus,
/// 4 Offset (not divided by H); any other kind leaves `out` unchanged.
void PV3_DERIVATIVES(const Profile_Context_Type& ctx, std::int32_t kind, float& out);

// ----------------------------------------------------------------------------
// Derivative accumulation of one reflection at one point
// ----------------------------------------------------------------------------

/// What a refined parameter acts on, as far as the per-point chain factor is concerned.
enum class Param_Role : std::uint8_t {
  Other,  // intensity parameters and everything no table names: factor 1
  UVW, UVW2, UVWr, Strain, GauSiz, X, Y, Size, Cell, Kvec, Z,
  Global_Pos, Phase_Pos, Shift, Shift_Model, S_L, D_L, Asy1, Asy2, Asy3, Asy4,
  Shape1, Etar0, Xr, Set1, Set2, Set3, Set4, Set5,
  Count
};
inline constexpr std::size_t Param_Role_Count = static_cast<std::size_t>(Param_Role::Count);

/// Chain factor of each role for one reflection at one point.
using Role_Factors_Type = std::array<float, Param_Role_Count>;

/// The factors before a shape sets its own: intensity parameters 1, profile quantities 0
/// (a quantity the shape does not use has no derivative). Copied once per reflection and
/// point: defined out of line, so that the copy stays a few vector moves.
extern const Role_Factors_Type Intensity_Only_Factors;

/// The role of every refined parameter (1..n) for one phase in one pattern, and the
/// parameter numbers of the individual reflection sets, which differ per reflection.
struct Role_Map_Type {
  std::vector<Param_Role> Role;  ///< (0..NPAR_REFINED)
};

/// Adds row(n) * c * R(role(n)) to deriv(n), n = 1..size-1; the roles of the reflection's
/// individual set (`set_numbers`, five parameter numbers, 0 = fixed) replace the map.
void Accumulate_Row(std::span<float> deriv, std::span<const float> row, float c, const Role_Map_Type& map,
                    const Role_Factors_Type& r, std::span<const std::int32_t, 5> set_numbers);

/// Inputs of the chain factors of a pseudo-Voigt reflection with axial divergence.
struct Accum_Input_Type {
  float Omega = 0.0f;     ///< shape value
  float Fa = 0.0f, Fb = 0.0f;
  float A = 1.0f;         ///< asymmetry factor
  float Asym_Q = 0.0f;    ///< (da/dz)/A of the asymmetry sum a at z = Delta/H (0 when A is held)
  float Z = 0.0f;         ///< z = Delta/H
  float HG = 0.0f, HL = 0.0f, H = 0.0f;
  float DST = 0.0f;       ///< strain width of the slot
  float TanTheta = 0.0f;
  float Mix = 0.0f;       ///< strain mixing parameter
  bool No_Size_Model = false;  ///< bit 0 of the flag word
  /// dH/dHG, dH/dHL, deta/dHG, deta/dHL taken once per reflection (none: formed here).
  const std::array<float, 4>* Tch = nullptr;
};

/// Chain factors d ln(Omega A)/dq of the profile derivatives that Accumulate_Row adds up (TCH
/// widths, shape 7), from the kernel derivatives in ctx.Args. The cell-metric and propagation-vector rows carry twice
/// the degree factor of the position, so their factor is half the position factor.
Role_Factors_Type ACCUM_PROFILE_DERIVS_Factors(const Profile_Context_Type& ctx, const Accum_Input_Type& in);

/// The same for the pseudo-Voigt of one width H (eta from Shape1, X and z: shape 12).
Role_Factors_Type ACCUM_PROFILE_DERIVS_PV_Factors(const Profile_Context_Type& ctx, const Accum_Input_Type& in);

}  // namespace ks
