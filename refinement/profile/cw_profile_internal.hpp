// cw_profile_internal.hpp
// What the point routines of the constant-wavelength calculation modes share inside the
// profile area: the asymmetry factor, the chain factors of the shapes without a kernel of
// their own and the tail of a point (background derivatives, YC, weight and least-squares
// sums).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/profile/cw_profile.hpp"

namespace ks::cw_internal {

// Fa, Fb and the derivative with respect to z of the asymmetry sum at z.
struct Asym_Type {
  float A = 1.0f, Fa = 0.0f, Fb = 0.0f, Q = 0.0f;
  bool Held = false;  ///< A was not positive and is held at 1e-4
};

inline Asym_Type Asymmetry(const CW_Phase_Type& ph, float z, float tn, float tn2) {
  Asym_Type s;
  ASYM_FUNCTIONS(z, s.Fa, s.Fb);
  const float a1 = ph.V[Phase_Slot::Asy1], a2 = ph.V[Phase_Slot::Asy2], a3 = ph.V[Phase_Slot::Asy3],
              a4 = ph.V[Phase_Slot::Asy4];
  const float a = (a1 * s.Fa + a2 * s.Fb) / tn + (a3 * s.Fa + a4 * s.Fb) / tn2;
  const float fa1 = 2.0f * Exp_Minus(z * z) * (1.0f - 2.0f * z * z);
  const float fb1 = fa1 * (4.0f * z * z - 3.0f) + 8.0f * z * s.Fa;
  const float da = (a1 * fa1 + a2 * fb1) / tn + (a3 * fa1 + a4 * fb1) / tn2;
  s.A = 1.0f - a;
  if (s.A <= 0.0f) {
    s.A = 1.0e-4f;
    s.Held = true;
    return s;
  }
  s.Q = da / s.A;
  return s;
}


/// The chain factors of the shapes 0 to 6, 8 and 11 at a point (the shape just evaluated
/// in ctx.Shape): the per-point factor of every parameter role.
Role_Factors_Type General_Factors(const CW_Context_Type& ctx, Peak_Shape shape, float omega, float xr, float hl,
                                  float hr, float n11, float tn, const Asym_Type& as, float z, float mix);
/// The factors of the widths of the low-angle side, of the position and of the asymmetry
/// terms, common to the shapes without a kernel.
inline void Set_Common_Factors(Role_Factors_Type& r, const Profile_Args_Type& a, float width, float pos,
                               const Asym_Type& as) {
  const auto set = [&](Param_Role k, float v) { r[static_cast<std::size_t>(k)] = v; };
  set(Param_Role::UVW, width);
  set(Param_Role::UVW2, width);
  set(Param_Role::Set1, width);
  for (Param_Role k :
       {Param_Role::Global_Pos, Param_Role::Phase_Pos, Param_Role::Shift, Param_Role::Shift_Model, Param_Role::Set3})
    set(k, pos);
  set(Param_Role::Cell, 0.5f * pos);
  set(Param_Role::Kvec, 0.5f * pos);
  if (a.AsymOn && !as.Held) {
    set(Param_Role::Asy1, as.Fa / as.A);
    set(Param_Role::Asy3, as.Fa / as.A);
    set(Param_Role::Asy2, as.Fb / as.A);
    set(Param_Role::Asy4, as.Fb / as.A);
  }
}

/// The chain factors of the pseudo-Voigt (shape 5) at a point, from the argument block of
/// its evaluation and deta = PV_DERIV_ETA at xr.
inline Role_Factors_Type Pseudo_Voigt_Factors(const Profile_Args_Type& a, float omega, float xr, float deta,
                                              const Asym_Type& as, float z, float mix) {
  Role_Factors_Type r = Intensity_Only_Factors;
  if (omega <= 0.0f) return r;
  const auto set = [&](Param_Role k, float v) { r[static_cast<std::size_t>(k)] = v; };
  const float h = a.Fwhm, dd = a.DLogDx;
  // Two divisions: 1/H and the eta factor; the rest are products.
  const float ih = 1.0f / h;
  const float e = deta / (h * omega);
  // d ln A/d(position) and d ln A/dH through z = Delta/H (the latter times H).
  const bool asym = a.AsymOn && !as.Held;
  const float asym_pos = asym ? as.Q * ih : 0.0f;
  const float asym_h = asym ? as.Q * z * ih : 0.0f;
  const float pos = 2.0f * a.Delta * dd * ih * ih + asym_pos;
  // eta = X 2theta + Shape1 + z H: the width moves eta too.
  const float wg = ((2.0f * xr * dd - 1.0f) * ih + asym_h + mix * e) * (0.5f * ih);
  set(Param_Role::Strain, wg);
  set(Param_Role::GauSiz, wg);
  Set_Common_Factors(r, a, wg, pos, as);
  set(Param_Role::Shape1, e), set(Param_Role::X, e), set(Param_Role::Z, e);
  return r;
}

/// The chain factors of a shape of the axial-divergence kernel (7: Thompson-Cox-Hastings
/// widths, 12: one width) from the kernel derivatives of the shape just evaluated; with
/// `slot_tch` the width derivatives of shape 7 are those the slot holds.
Role_Factors_Type Kernel_Factors(const Profile_Context_Type& pc, Peak_Shape shape, const Slot_Data_Type& sd,
                                 const CW_Phase_Type& ph, float omega, const Asym_Type& as, float z, bool slot_tch);

/// Whether the points of the pattern form derivatives: a refinement job with refined
/// parameters.
inline bool Forms_Derivatives(const CW_Pattern_Type& p) { return Is_Measured(p.S.Job) && p.NPar > 0; }

/// The tail of point i at abscissa x once its reflections are summed into yc: the
/// background derivatives, YC(i, pat) = yc and, when `refine`, the point's weight and its
/// terms of the least-squares sums.
void Point_Tail(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, float yc, bool refine);

/// What one reflection gives a point: its counts there, and its profile value (the
/// normalised profile times the asymmetry factor, 0 where it does not reach the point),
/// which the Rietveld partition of the pass takes.
struct Pair_Term_Type {
  float Counts = 0.0f, Value = 0.0f;
};

/// The frame of every point routine: clears the derivative vector, calls
/// each(ring, slot, refine) for the reflections first..last (0: none) in the order of their
/// slots, which returns the reflection's Pair_Term_Type at the point and adds its
/// derivatives, records the pairs' values in ctx.Pairs (when set) and ends the point by
/// Point_Tail. Returns yc.
template <class Each>
float Sum_Point(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, std::int32_t first,
                std::int32_t last, Each&& each) {
  std::vector<float>& deriv = ctx.Shape.Deriv;
  const bool refine = Forms_Derivatives(p);
  std::fill(deriv.begin(), deriv.end(), 0.0f);
  ctx.Shape.Args.TwoTheta = x;
  float yc = 0.0f;
  const Slot_Ring_Type& ring = ctx.Shared_Ring != nullptr ? *ctx.Shared_Ring : ctx.Ring;
  const Point_Pair_Recorder pairs(ctx.Pairs, first, last);
  // The slots of consecutive reflections follow each other round the ring.
  std::int32_t next_slot = first > 0 ? ring.Slot(first) : 0;
  for (std::int32_t r = first; first > 0 && r <= last; ++r) {
    const std::int32_t slot = next_slot;
    if (++next_slot == ring.Slots) next_slot = 0;
    const Pair_Term_Type t = each(ring, slot, refine);
    yc += t.Counts;
    pairs.Set(r, t.Value);
  }
  Point_Tail(p, ctx, i, x, yc, refine);
  pairs.Finish();
  return yc;
}

}  // namespace ks::cw_internal
