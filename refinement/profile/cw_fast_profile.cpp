// cw_fast_profile.cpp
// Point routines of the optimised constant-wavelength calculation modes.
#include "refinement/profile/cw_fast_profile.hpp"

#include "library/numerics/axial_divergence.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/profile/cw_profile_internal.hpp"
#include "refinement/profile/profile_listing.hpp"

namespace ks {

using namespace cw_internal;

namespace {

/// Below this effective D_L the pseudo-Voigt modes take D_L as 0 and the kernel's
/// second option.
constexpr float Small_DL = 1.0e-5f;

// Selects which peak shapes Point accepts: Pseudo_Voigt takes TCH_Pseudo_Voigt alone, Fast takes
// Pseudo_Voigt and the shapes with axial divergence. Another shape within range of the point ends
// in Profile_Stop.
enum class Mode_Kind { Fast, Pseudo_Voigt };

/// The kernel of the axial divergence at the point for the argument block as set.
float Kernel(Profile_Context_Type& pc, float eta) {
  // Point fills in width, centre, SL and DL but not TwoTheta, which must already be in the block.
  // The derivatives land in the same block, so they hold only until the next reflection's call.
  Profile_Args_Type& a = pc.Args;
  float v = 0.0f;
  orvl::Asym_Axial_Divergence(eta, a.Fwhm, a.SL, a.DL, a.TwoTheta, a.TwoTheta0, a.DPos, a.DFwhm, a.DEta, a.DSL, a.DDL,
                              v, a.AsymOn, a.KernelOpt);
  return v;
}

template <Mode_Kind K>
float Point(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, std::int32_t first,
            std::int32_t last) {
  Profile_Context_Type& pc = ctx.Shape;
  Profile_Args_Type& a = pc.Args;
  const float wdt2 = p.S.Wdt * p.S.Wdt;
  return Sum_Point(p, ctx, i, x, first, last, [&](const Slot_Ring_Type& ring, std::int32_t slot, bool refine) {
    const Slot_Data_Type& sd = ring.Data[slot];
    a.Delta = x - sd.Pos;
    // Farther than Wdt widths (or not placed: an infinite position): nothing at this point.
    if (!(a.Delta * a.Delta <= sd.Reach2)) return Pair_Term_Type{};
    const float h = sd.H;
    const float z = a.Delta / h;
    // The same cut in units of the current width: with Wdt = 8 and h = 0.1, a reflection more than
    // 0.8 from x adds nothing.
    if (z * z > wdt2) return Pair_Term_Type{};
    const CW_Phase_Type& ph = p.Phases[sd.Phase];
    const Peak_Shape shape = ph.Settings.Npr;
    if (K == Mode_Kind::Pseudo_Voigt ? shape != Peak_Shape::TCH_Pseudo_Voigt
                                     : shape != Peak_Shape::Pseudo_Voigt && !Has_Axial_Divergence(shape))
      Profile_Stop(" Illegal profile function request");
    a.Phase = sd.Phase;
    a.AsymOn = sd.Tthk <= p.S.AsyLim;
    a.Fwhm = h;
    a.TwoTheta0 = sd.Pos;
    const Asym_Type as = a.AsymOn ? Asymmetry(ph, z, sd.Tann, sd.Tann2) : Asym_Type{};
    float omega = 0.0f, deta = 0.0f;
    if (shape == Peak_Shape::Pseudo_Voigt) {
      pc.Shape.SHAPE1 = ph.V[Phase_Slot::X] * sd.Tthk + ph.V[Phase_Slot::Shape1] + ph.V[Phase_Slot::Strain_Lorentzian] * h;
      // Dividing by h turns a shape in z into one in x, so the area stays the same: at equal z,
      // half the width gives twice the height.
      omega = Pseudo_Voigt_Shape(pc.Shape.SHAPE1, z * z, a.DLogDx, deta) / h;
    } else {
      // TCH_Pseudo_Voigt uses the mixing stored in the slot; the others are linear in angle and
      // width: X = 0.001, Tthk = 40, Shape1 = 0.2, Strain_Lorentzian = 0.5 and h = 0.1 give 0.04 +
      // 0.2 + 0.05 = 0.29.
      const float eta =
          shape == Peak_Shape::TCH_Pseudo_Voigt
              ? sd.Eta
              : ph.V[Phase_Slot::X] * sd.Tthk + ph.V[Phase_Slot::Shape1] + ph.V[Phase_Slot::Strain_Lorentzian] * h;
      pc.Shape.SHAPE1 = eta;
      a.SL = sd.SL;
      a.DL = sd.DL;
      if constexpr (K == Mode_Kind::Pseudo_Voigt) {
        // The second option holds for this reflection only.
        a.KernelOpt = sd.DL < Small_DL;
        if (a.KernelOpt) a.DL = 0.0f;
      }
      // The block is shared by successive reflections, so a value left by the Pseudo_Voigt branch
      // must be cleared here.
      a.DLogDx = 0.0f;
      omega = Kernel(pc, eta);
    }
    // Intensity stays out of c, because the derivative row takes c without it; it enters only in
    // the returned term.
    const float c = omega * sd.Weight * as.A;
    if (refine) {
      const Role_Factors_Type rf =
          shape == Peak_Shape::Pseudo_Voigt ? Pseudo_Voigt_Factors(a, omega, z * z, deta, as, z, ph.V[Phase_Slot::Strain_Lorentzian])
                                            : Kernel_Factors(pc, shape, sd, ph, omega, as, z, true);
      Accumulate_Row(pc.Deriv, ring.Row(slot), c, ph.Roles, rf, sd.Set_Numbers);
    }
    return Pair_Term_Type{sd.Intensity * c, omega * as.A};
  });
}

}  // namespace

float Deriv_CW_Fast(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, std::int32_t first,
                    std::int32_t last) {
  return Point<Mode_Kind::Fast>(p, ctx, i, x, first, last);
}

float Deriv_CW_PV(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, std::int32_t first,
                  std::int32_t last) {
  return Point<Mode_Kind::Pseudo_Voigt>(p, ctx, i, x, first, last);
}

// Modes 1 and 5 take the fast routine and 10 upwards the pseudo-Voigt one; the rest, such as 0, 4
// or 9, fall back to Deriv_CW.
CW_Point_Routine_Type CW_Point_Routine(std::int32_t calc_mode) {
  if (calc_mode == 1 || calc_mode == 5) return &Deriv_CW_Fast;
  if (calc_mode >= 10) return &Deriv_CW_PV;
  return &Deriv_CW;
}

}  // namespace ks
