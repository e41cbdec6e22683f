// energy_profile.cpp
// Reflection terms and point profile of energy-dispersive patterns.
#include "refinement/profile/energy_profile.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/profile/broadening.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/profile_listing.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/reflection_terms.hpp"

namespace ks {

using namespace profile_internal;

namespace {

// The quantities as the energy profile reads them.
constexpr TOF_Quantity Q_HG2 = Q_Sig2, Q_HL = Q_Gam, Q_Shape = Q_Alpha;

/// The geometry of energy-dispersive patterns: the energy E = Dtt1 / d, the squared
/// Gaussian width and the Lorentzian width as series in E, the shape value rising with the
/// energy, and the derivatives of these.
struct Energy_Geometry : Dispersive_Geometry {
  // The members below are set by Place and read by Fill_Slot and Derivatives, so Place has to run
  // first for the same reflection. The slot Sd takes part of its values from Place and the rest
  // from Fill_Slot.
  static constexpr Data_Kind Kind = Data_Kind::Energy;
  // What the calls of one reflection leave for the ones after them.
  float dsp = 0.0f, d2 = 0.0f, e = 0.0f, xi = 0.0f, root = 0.0f, es_g = 0.0f, hls = 0.0f, pos = 0.0f;
  // A width clamped to its floor no longer depends on the parameters, so these two flags make
  // Derivatives leave out every term of that width. Nothing sets hl_fixed back to false: it relies
  // on a fresh geometry for each reflection.
  bool tch = false, hg_fixed = false, hl_fixed = false;

  // Works out d, the energy, the Gaussian and Lorentzian widths and the total width H with its
  // chain factors, and stores them both in the run's reflection arrays and in the slot. A
  // back-to-back shape ends in Profile_Stop before anything is stored.
  void Place(std::int32_t r, const Reflection_Base_Type& b) {
    const CW_Pattern_Type& p = Tp.Base;
    Reflections_Type& reflections = p.Run->Reflections;
    Profile_Work_Type& profile_work = p.Run->Profile_Work;
    const std::int32_t pat = p.Pat;
    TOF_Slot_Type& sd = *Sd;
    const std::int32_t nph = b.Phase;
    const CW_Phase_Type& ph = *b.Ph;
    const Phase_Settings_Type& st = ph.Settings;
    const Peak_Shape shape = st.Npr;
    // The back-to-back functions need the rise and decay of a time-of-flight pattern.
    if (Is_Back_To_Back(shape))
      Profile_Stop(" Profile function" + orvl::Fortran_Write("(i3)", Code_Number(st.Npr)) + " of phase" +
                   orvl::Fortran_Write("(i3)", nph) +
                   " is a time-of-flight function: not usable for energy-dispersive data");
    const auto V = [&](int s) { return ph.V[static_cast<std::size_t>(s)]; };
    const float q = b.Q;
    // Here q is 1/d^2. With q = 0.25 and Dtt1_Fix = 30, d is 2 and the energy is 15.
    dsp = 1.0f / std::sqrt(q), d2 = dsp * dsp;
    const float dtt1 = p.S.Dtt1_Fix;
    e = dtt1 / dsp;
    const float es = b.Es, ls = b.Size, shift = b.Shift;
    tch = shape == Peak_Shape::TCH_Pseudo_Voigt;
    xi = V(Phase_Slot::Strain_Lorentzian);
    root = std::sqrt(std::fabs(es));
    // For the Thompson-Cox-Hastings shape the strain is shared by xi: the Gaussian part takes (1 -
    // xi)^2 of the squared strain, the Lorentzian part xi times its root. With xi = 0.5 and es =
    // 0.04 that is 0.01 and 0.1.
    es_g = tch ? (1.0f - xi) * (1.0f - xi) * es : es;  // Gaussian share of the strain
    hls = tch ? xi * root + V(Phase_Slot::X) : 0.0f;
    // The zero shift and the Dtt2 term are not in pos; Fill_Slot adds them to the peak centre
    // only. The stored position and the energy-dependent eta therefore use pos without them.
    pos = shift + e;
    // The geometric factor, d^2, follows d as the cell is refined.
    const float d_before = reflections.REFS(r, Refl_Col::D_Spacing, pat);
    // The old d must be read before the new one is stored below, since the factor is rescaled by
    // their ratio: d going from 2.00 to 2.02 multiplies it by 1.0201. A stored d of zero or less
    // leaves the factor as it is.
    if (d_before > 0.0f && d_before != dsp)
      reflections.REFS(r, Refl_Col::Geometric_Factor, pat) *= (dsp / d_before) * (dsp / d_before);
    reflections.REFS(r, Refl_Col::Position, pat) = pos;
    reflections.REFS(r, Refl_Col::D_Spacing, pat) = dsp;
    const float u = V(Phase_Slot::U), v = V(Phase_Slot::V), w = V(Phase_Slot::W), gausiz = V(Phase_Slot::GauSiz);
    // The squared width is a quadratic in e, not in pos, so a peak shift does not change it. With
    // V = 0.01, W = 0.02, U = 0.0001, e = 10 and the other terms 0, it is 0.02 + 0.1 + 0.01 =
    // 0.13.
    const float hg2 = profile_work.GGI(r, pat) + w + gausiz + v * e + (es_g + u) * e * e;
    hg_fixed = hg2 < 0.0f;
    if (hg_fixed) {
      Ctx.Base.Negative_HG = true;
      profile_work.HALFG(r, pat) = 1.0e-10f;
      Reflection_Note(Tp.Base.Run->Messages, Ctx.Base, r,
                      orvl::Fortran_Write("(a,f10.4,a,i3,a)", " => Square of FWHM(G) < 0 at 2theta: ", pos,
                                          " for phase no. ", nph, " -> Fixing to HG=1.0e-10"));
    } else {
      profile_work.HALFG(r, pat) = std::sqrt(hg2);
    }
    // Read back from the array so that a clamped width enters the total width as 1.0e-10.
    const float hg = profile_work.HALFG(r, pat);
    float hw = hg, eta = 0.0f, hl = 0.0f;
    sd.dH_dS = hg > 0.0f ? 0.5f / hg : 0.0f;  // dH/d(HG^2) of a single width
    sd.dEta_dS = sd.dH_dG = sd.dEta_dG = 0.0f;
    if (tch) {
      hl = hls * e + profile_work.CCI(r, pat) + ls + V(Phase_Slot::Y);
      if (hl < 0.0f) {
        profile_work.HALFL(r, pat) = 1.0e-10f;
        Ctx.Base.Negative_HL = true;
        hl = 1.0e-10f;
        hl_fixed = true;
        Reflection_Note(Tp.Base.Run->Messages, Ctx.Base, r,
                        orvl::Fortran_Write("(a,f10.4,a,i3,a)", " => Lorentzian FWHM < 0 at Energy: ", pos,
                                            " for phase no. ", nph, " -> Fixing to HL=1.0e-10"));
      } else {
        profile_work.HALFL(r, pat) = hl;
      }
      // Combines the two widths into the total width hw and eta, replacing the plain Gaussian hw
      // set above. Both inputs are already clamped here.
      TCH_FWHM_ETA(hg, hl, hw, eta);
      profile_work.GAM(r, pat) = eta;
      float dh_dhg = 0.0f, dh_dhl = 0.0f, de_dhg = 0.0f, de_dhl = 0.0f;
      TCH_DERIVATIVES(hg, hl, hw, dh_dhg, dh_dhl, de_dhg, de_dhl);
      // The Gaussian quantity refined is HG^2, so the derivatives by HG are multiplied by 1/(2
      // HG); for HG = 0.2 that is 2.5. A width of exactly zero gives 0 instead of a division by
      // zero.
      sd.dH_dS = hg > 0.0f ? dh_dhg * 0.5f / hg : 0.0f;
      sd.dEta_dS = hg > 0.0f ? de_dhg * 0.5f / hg : 0.0f;
      sd.dH_dG = dh_dhl;
      sd.dEta_dG = de_dhl;
    }
    reflections.REFS(r, Refl_Col::Fwhm, pat) = hw;
    // The split pseudo-Voigt has no width law of its own here: its high-energy side takes H
    // too, where the reflection ranges and the outputs read its right-hand width.
    if (shape == Peak_Shape::Split_Pseudo_Voigt) profile_work.HALFL(r, pat) = hw;
    sd.H = hw;
    sd.HG = hg;
    sd.Eta = eta;
  }

  /// Crystal structures, and the intensities given of profile matching.
  float Structure_Factor(std::int32_t r, const Reflection_Base_Type& b, float s2, std::span<float> deriv) {
    const Phase_Kind kind = b.Ph->Settings.Jbt;
    if (kind == Phase_Kind::Crystal || Is_Profile_Matching(kind) || kind == Phase_Kind::Rigid_Body)
      return Reflection_Structure_Factor(Tp.Base.Run->Reflections, Tp.Base.Run->Messages, Ctx.Base, Tp.Base.Pat, r, b, s2, deriv,
                                         Tp.Base.Run->Profile.TOF_Told);
    return 0.0f;
  }
  Correction_Reflection_Type Correction(const Reflection_Base_Type& b, float s2) const {
    return {1, b.Q, s2, b.Hr, 0.0f};
  }

  // Completes the slot that Deriv_Energy reads. It needs d, pos and tch from Place, and sd.H, from
  // which the reach is formed. Placed is set last, and Deriv_Energy passes over slots without it.
  void Fill_Slot(std::int32_t r, const Reflection_Base_Type& b, float f2) {
    const CW_Pattern_Type& p = Tp.Base;
    const CW_Phase_Type& ph = *b.Ph;
    const auto V = [&](int s) { return ph.V[static_cast<std::size_t>(s)]; };
    TOF_Slot_Type& sd = *Sd;
    sd.Phase = b.Phase;
    sd.Npr = ph.Settings.Npr;
    // The centre the profile uses: zero shift + shift + Dtt1/d + Dtt2/d^2. Derivatives must hold
    // one position term for each part of this sum.
    sd.T = p.Run->Model.GLOBAL_PARAMS(Global_Slot::Zero, p.Pat).Value + pos + p.S.Dtt2_Fix / d2;
    sd.D = dsp;
    sd.Lorentzian = tch;
    Energy_Slot_Shape(sd, ph, pos);
    sd.Intensity = f2;
    sd.Weight = p.Run->Reflections.REFS(r, Refl_Col::Geometric_Factor, p.Pat) * V(Phase_Slot::Scale);
    // The cutoff scales with the peak's own width: Wdt = 5 and H = 0.2 let the peak contribute up
    // to 1.0 either side of its centre.
    sd.Reach = p.S.Wdt * sd.H;
    sd.Placed = true;
  }

  std::span<float> Intensity_Derivs() { return Begin_Partials(Ctx); }

  // Collects, for each profile quantity (intensity, position, HG^2, HL, shape), its derivatives by
  // the refined parameters. Deriv_Energy later multiplies them by the point's derivative by that
  // quantity, so the two sides must agree on what each quantity means.
  void Derivatives(std::int32_t, const Reflection_Base_Type& b, float f2) {
    const CW_Pattern_Type& p = Tp.Base;
    const CW_Phase_Type& ph = *b.Ph;
    const Peak_Shape shape = ph.Settings.Npr;
    const auto V = [&](int s) { return ph.V[static_cast<std::size_t>(s)]; };
    const auto ref = [&](int s) -> const Param_Ref_Type& { return ph.R[static_cast<std::size_t>(s)]; };
    const float dtt1 = p.S.Dtt1_Fix, dtt2 = p.S.Dtt2_Fix;
    const float es = b.Es;
    const Model_Derivs_Type &dstr = b.DStr, &dsiz = b.DSiz;
    const float u = V(Phase_Slot::U), v = V(Phase_Slot::V);
    // The partial derivatives, begun by Intensity_Derivs.
    auto& J = Ctx.Scratch;
    const auto add = [&](TOF_Quantity k_, const Param_Ref_Type& rf, float val) { Add_Derivative(J[k_], rf, val); };
    // What moves the energy E of the reflection moves its position, its widths and, for the
    // pseudo-Voigt, its eta.
    const float dhg2_de = hg_fixed ? 0.0f : v + 2.0f * (es_g + u) * e;
    const float dhl_de = tch && !hl_fixed ? hls : 0.0f;
    const auto through_e = [&](const Param_Ref_Type& rf, float de) {
      add(Q_Pos, rf, de);
      add(Q_HG2, rf, dhg2_de * de);
      add(Q_HL, rf, dhl_de * de);
      if (shape == Peak_Shape::Pseudo_Voigt) add(Q_Shape, rf, V(Phase_Slot::X) * de);
    };
    // Position.
    Shift_Model_Terms(ph, b.DShf, [&](const Param_Ref_Type& rf, float ds) {
      // A shift moves pos but not e, so it reaches the position and the pseudo-Voigt's eta but
      // neither width.
      add(Q_Pos, rf, ds);
      if (shape == Peak_Shape::Pseudo_Voigt) add(Q_Shape, rf, V(Phase_Slot::X) * ds);
    });
    add(Q_Pos, p.Global_Ref[Global_Slot::Zero], 1.0f);
    through_e(p.Global_Ref[Global_Slot::Dtt1], 1.0f / dsp);
    add(Q_Pos, p.Global_Ref[Global_Slot::Dtt2], 1.0f / d2);
    // The cell and the propagation vector act through d.
    const float de_dd = -dtt1 / d2, dt2_dd = -2.0f * dtt2 / (d2 * dsp);
    // From d = q^(-1/2), dd/dq = -d^3/2; for d = 2 it is -4.
    const float dd_dq = -0.5f * d2 * dsp;
    Metric_Terms(ph, b, [&](const Param_Ref_Type& rf, float sign, float g) {
      const float dd = sign * dd_dq * g;
      // The geometric factor goes as d^2, so the intensity changes by 2 dd/d of itself. The weight
      // is left out here because Deriv_Energy puts it into its intensity factor.
      add(Q_Int, rf, 2.0f * f2 / dsp * dd);
      through_e(rf, de_dd * dd);
      // The Dtt2 part of the centre is added apart from through_e, because the widths and eta do
      // not depend on it.
      add(Q_Pos, rf, dt2_dd * dd);
    });
    // Widths.
    if (!hg_fixed) {
      add(Q_HG2, ref(Phase_Slot::U), e * e);
      add(Q_HG2, ref(Phase_Slot::V), e);
      add(Q_HG2, ref(Phase_Slot::W), 1.0f);
      add(Q_HG2, ref(Phase_Slot::GauSiz), 1.0f);
      const float g = tch ? (1.0f - xi) * (1.0f - xi) : 1.0f;
      for (int n = 0; n < 15; ++n) add(Q_HG2, ref(Phase_Slot::Str1 + n), g * e * e * dstr[n]);
      if (tch) add(Q_HG2, ref(Phase_Slot::Strain_Lorentzian), -2.0f * (1.0f - xi) * es * e * e);
    }
    if (tch && !hl_fixed) {
      add(Q_HL, ref(Phase_Slot::X), e);
      add(Q_HL, ref(Phase_Slot::Y), 1.0f);
      add(Q_HL, ref(Phase_Slot::Strain_Lorentzian), root * e);
      for (int n = 0; n < 9; ++n) add(Q_HL, ref(Phase_Slot::LorSiz + n), dsiz[n]);
      // The derivative of sqrt(|es|) divides by the root, so a vanishing strain is skipped. The
      // sign follows the absolute value: xi = 0.5, e = 10 and es = 0.04 give f = 12.5, es = -0.04
      // gives -12.5.
      if (root > 1.0e-10f) {
        const float f = xi * e / (2.0f * root) * (es < 0.0f ? -1.0f : 1.0f);
        for (int n = 0; n < 15; ++n) add(Q_HL, ref(Phase_Slot::Str1 + n), f * dstr[n]);
      }
    }
    // Shape value: eta rises with the energy for the pseudo-Voigt.
    if (shape == Peak_Shape::Pseudo_Voigt || shape == Peak_Shape::Pearson_VII)
      add(Q_Shape, ref(Phase_Slot::Shape1), 1.0f);
    // The X slot has two uses: here it is the slope of eta with pos, while for the
    // Thompson-Cox-Hastings shape it is the Lorentzian width's slope with energy, added above.
    if (shape == Peak_Shape::Pseudo_Voigt) add(Q_Shape, ref(Phase_Slot::X), pos);
    Store_Partials(Ctx, *Sd, p.NPar);
  }
};

}  // namespace

void Energy_Slot_Shape(TOF_Slot_Type& sd, const CW_Phase_Type& ph, float pos) {
  const auto V = [&](int s) { return ph.V[static_cast<std::size_t>(s)]; };
  const Peak_Shape shape = ph.Settings.Npr;
  sd.Shape_X = V(Phase_Slot::X);
  // With X = 0.01, pos = 20 and Shape1 = 0.3, the pseudo-Voigt's eta is 0.5. It is not limited to
  // 0 .. 1 here.
  sd.Shape_0 = shape == Peak_Shape::Pseudo_Voigt ? V(Phase_Slot::X) * pos + V(Phase_Slot::Shape1) : V(Phase_Slot::Shape1);
  sd.Eta_Right = shape == Peak_Shape::Split_Pseudo_Voigt ? V(Phase_Slot::Etar0) : 0.0f;
}

// Loads the shape values of one slot into the context, so it has to run before PROFILE_FUNCTION
// for each reflection. The Thompson-Cox-Hastings shape takes the eta found in Place, the others
// the slot's shape value.
void Energy_Shape_Values(const TOF_Slot_Type& sd, Profile_Context_Type& pc) {
  const Peak_Shape shape = sd.Npr;
  pc.Shape.SHAPE1 = shape == Peak_Shape::TCH_Pseudo_Voigt ? sd.Eta : sd.Shape_0;
  if (shape == Peak_Shape::Pearson_VII) PEARSON_VII_PARAMS(pc.Shape.SHAPE1, pc.Shape.PVII);
  if (shape == Peak_Shape::Split_Pseudo_Voigt) {
    pc.Shape.SHAPE2 = sd.Eta_Right;
    pc.Args.FwhmRight = sd.H;
  }
}

void Ycalc_Energy(const TOF_Pattern_Type& tp, TOF_Context_Type& ctx, std::int32_t r) {
  // A new geometry for each reflection, so that no flag or width carries over from the one before.
  Energy_Geometry g{{tp, ctx}};
  Reflection_Terms(g, r);
}

// Sums the peaks first .. last that reach the energy ep and, when refining, accumulates their
// derivatives in pc.Deriv. The slots must already be filled for these reflections.
float Deriv_Energy(const TOF_Pattern_Type& tp, TOF_Context_Type& ctx, std::int32_t i, float ep, std::int32_t first,
                   std::int32_t last) {
  const CW_Pattern_Type& p = tp.Base;
  Profile_Context_Type& pc = ctx.Base.Shape;
  Profile_Args_Type& a = pc.Args;
  std::span<float> deriv(pc.Deriv);
  const bool refine = Is_Measured(p.S.Job) && p.NPar > 0;
  std::fill(deriv.begin(), deriv.end(), 0.0f);
  const std::vector<TOF_Slot_Type>& slots = ctx.Shared_Slots != nullptr ? *ctx.Shared_Slots : ctx.Slots;
  const std::int32_t ns = static_cast<std::int32_t>(slots.size());
  // Energy-dispersive peaks carry no axial-divergence asymmetry: the fields are set here,
  // never left from an earlier pattern.
  a = Profile_Args_Type{};
  a.TwoTheta = ep;
  float yc = 0.0f;
  const Point_Pair_Recorder pairs(ctx.Base.Pairs, first, last);
  for (std::int32_t r = first; first > 0 && r <= last; ++r) {
    // The slots form a ring: reflections ns apart share one, so the range first .. last must not
    // span more than ns reflections.
    const TOF_Slot_Type& sd = slots[static_cast<std::size_t>(r % ns)];
    if (!sd.Placed) continue;
    const Peak_Shape shape = sd.Npr;
    const float delta = ep - sd.T;
    const float h = sd.H;
    // Written as negated comparisons so that a NaN in the distance or the width also skips the
    // reflection.
    if (!(std::fabs(delta) <= sd.Reach) || !(h > 0.0f)) continue;
    const float x = (delta / h) * (delta / h);
    a.Phase = sd.Phase;
    a.Delta = delta;
    a.Fwhm = h;
    a.TwoTheta0 = sd.T;
    Energy_Shape_Values(sd, pc);
    const float omega = PROFILE_FUNCTION(p.Run->Model, pc, p.Pat, sd.Npr, x);
    yc += sd.Intensity * sd.Weight * omega;
    pairs.Set(r, omega);
    if (!refine) continue;
    const float c = sd.Intensity * sd.Weight;
    std::array<float, TOF_Quantities> k{};
    k[Q_Int] = sd.Weight * omega;
    if (shape == Peak_Shape::TCH_Pseudo_Voigt) {
      k[Q_Pos] = c * a.DPos;
      k[Q_HG2] = c * (a.DFwhm * sd.dH_dS + a.DEta * sd.dEta_dS);
      k[Q_HL] = c * (a.DFwhm * sd.dH_dG + a.DEta * sd.dEta_dG);
    } else {
      const float g = a.DLogDx;
      // DLogDx enters as minus the logarithmic slope of the profile in x = (delta/h)^2, which
      // makes this derivative by the centre positive on the high-energy side of a falling peak.
      k[Q_Pos] = c * omega * 2.0f * delta * g / (h * h);
      // The -1 comes from the 1/H in the normalisation, and 1/(2 h^2) joins 1/H with dH/d(HG^2) =
      // 1/(2H). This holds because H equals HG for these shapes; their HL entry stays 0.
      k[Q_HG2] = c * omega * (2.0f * x * g - 1.0f) / (2.0f * h * h);
      if (shape == Peak_Shape::Pseudo_Voigt) {
        k[Q_Shape] = c * PV_DERIV_ETA(x) / h;
      } else if (shape == Peak_Shape::Pearson_VII) {
        const auto& pv = pc.Shape.PVII;
        const float t = 1.0f + pv.PVII_B * x;
        k[Q_Shape] = c * omega * (x * pv.PVII_DEXP / t + pv.PVII_DLNNORM - std::log(t));
      }
    }
    Accumulate_Partials(deriv, sd, k);
  }
  const float counts = Finish_Point(tp, ctx, i, ep, yc, refine);
  pairs.Finish();
  return counts;
}

}  // namespace ks
