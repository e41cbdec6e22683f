// cw_profile.cpp
// Reflection terms and point profile of constant-wavelength patterns.
#include "refinement/profile/cw_profile.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_state.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/cw_profile_internal.hpp"

#include "refinement/background/background.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/background/background.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/broadening.hpp"
#include "refinement/profile/geometric_factor.hpp"
#include "refinement/profile/profile_listing.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/reflection_terms.hpp"

namespace ks {

using namespace cw_internal;
using namespace profile_internal;

namespace {

using R = Param_Role;
// Degrees per radian, 180/pi: 2 * theta * Rad gives 2theta in degrees, and tt / (2 * Rad) goes
// back from 2theta in degrees to theta in radians.
constexpr float Rad = 57.29578f;

// Parameter numbers count from 1. A reference numbered 0 or less is not refined, and one beyond
// the map is passed over, so entry 0 keeps the role Other.
void Assign(Role_Map_Type& m, const Param_Ref_Type& ref, Param_Role role) {
  if (ref.Number > 0 && static_cast<std::size_t>(ref.Number) < m.Role.size()) m.Role[ref.Number] = role;
}

// The listing line of a width fixed to 1e-10 (the Lorentzian one when `lorentzian`), as the
// pattern's calculation mode writes it.
void Write_Width_Fix(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t r, bool lorentzian, float tth,
                     std::int32_t nph) {
  const std::int32_t mode = p.Calc_Mode;
  const bool fast = mode == 1 || mode == 5;
  const char* head = !lorentzian ? " => Square of FWHM(G) < 0 at 2theta: "
                     : fast      ? " => Lorentzian FWHM <0 at 2theta: "
                                 : " => Lorentzian FWHM < 0 at 2theta: ";
  const char* tail = fast ? (lorentzian ? "  Fixing to HL=1.0e-10" : "  Fixing to HG=1.0e-10")
                          : (lorentzian ? " -> Fixing to HL=1.0e-10" : " -> Fixing to HG=1.0e-10");
  // Modes 10 and above take the number format of modes 1 and 5 but the general wording and the
  // arrow tail, so the format is chosen by a wider test than the texts.
  Reflection_Note(p.Run->Messages, ctx, r,
                  orvl::Fortran_Write(fast || mode >= 10 ? "(a,f8.3,a,i4,a)" : "(a,f10.4,a,i3,a)", head, tth,
                                      " for phase no. ", nph, tail));
}

// The position at which the peak is observed: 2theta_k with the zero shifts and the
// displacement terms of the pattern and the phase.
float Observed_Position(const CW_Pattern_Type& p, const CW_Phase_Type& ph, float tthk) {
  const float rad_k = tthk / 57.2958f;
  // The displacement term goes as cos(2theta) for neutron-like patterns and as cos(theta)
  // otherwise: at 60 degrees, 0.5 against 0.866. Place makes the same choice for gdisp, which is
  // the derivative for SyCos, so the two must change together.
  const float g = p.S.NEUTRON_LIKE ? std::cos(rad_k) : std::cos(rad_k / 2.0f);
  // Without Own_Zero the phase's three terms count as zero here whatever their slots hold.
  // Derivatives tests the same flag before it adds their entries.
  const bool own = ph.Settings.Own_Zero;
  const float zero_ph = own ? ph.V[Phase_Slot::Zero_ph] : 0.0f, cos_ph = own ? ph.V[Phase_Slot::SyCos_ph] : 0.0f,
              sin_ph = own ? ph.V[Phase_Slot::SySin_ph] : 0.0f;
  return tthk + p.Zero + zero_ph + (p.SySin + sin_ph) * std::sin(rad_k) + (p.SyCos + cos_ph) * g;
}

/// What the point loop reads of reflection r besides its tangents and derivative row: its
/// position, width and reach, intensity and weight, widths and shape values of the store.
void Fill_Slot(const CW_Pattern_Type& p, const CW_Phase_Type& ph, std::int32_t nph, std::int32_t r, float pos,
               float tth, float hw, float intensity, Slot_Data_Type& sd) {
  const Reflections_Type& reflections = p.Run->Reflections;
  const Profile_Work_Type& profile_work = p.Run->Profile_Work;
  const std::int32_t pat = p.Pat;
  sd.Pos = pos;
  sd.H = hw;
  const Peak_Shape shape = ph.Settings.Npr;
  // The first distance test in Reflection_Shape does not know yet on which side of the peak the
  // point lies, so the split shape must reach as far as its wider side. With widths 0.1 and 0.3
  // and Wdt 10 the reach is 3; a point 2 degrees below the peak passes this test and is then
  // refused by its own side's limit, as (2/0.1)^2 = 400 exceeds 100.
  const float reach = p.S.Wdt * (shape == Peak_Shape::Split_Pseudo_Voigt ? std::max(hw, profile_work.HALFL(r, pat)) : hw);
  sd.Reach2 = reach * reach;
  sd.Tthk = tth;
  sd.Intensity = intensity;
  sd.Weight = reflections.REFS(r, Refl_Col::Geometric_Factor, pat) * ph.V[Phase_Slot::Scale];
  sd.HG = profile_work.HALFG(r, pat);
  // For the split pseudo-Voigt HL carries the high-angle width and not a Lorentzian one: Place
  // stores that width in HALFL and Reflection_Shape reads it back as Hr.
  sd.HL = profile_work.HALFL(r, pat);
  sd.Eta = profile_work.GAM(r, pat);
  sd.SL = profile_work.SL_I(r, pat) + ph.V[Phase_Slot::S_L];
  sd.DL = profile_work.DL_I(r, pat) + ph.V[Phase_Slot::D_L];
  // These derivatives depend on the widths alone, not on the point, so one call per reflection is
  // enough. Kernel_Factors takes them from the slot when slot_tch is true; Deriv_CW passes false.
  if (shape == Peak_Shape::TCH_Pseudo_Voigt)
    TCH_DERIVATIVES(sd.HG, sd.HL, hw, sd.Tch[0], sd.Tch[1], sd.Tch[2], sd.Tch[3]);
  sd.Phase = nph;
}

}  // namespace

// With Keep_Notes the text is queued under its reflection number and nothing is written until
// Write_Reflection_Notes. Otherwise a note without a flag goes to the listing, and one with a flag
// goes out as a message the first time. The atomic exchange returns the old value, so of several
// threads sharing the flag just one writes.
void Reflection_Note(const Messages_Type& messages, CW_Context_Type& ctx, std::int32_t r, std::string text, std::atomic<bool>* once) {
  if (ctx.Keep_Notes) {
    ctx.Notes.push_back({r, once, std::move(text)});
  } else if (once == nullptr) {
    Write_Listing(text);
  } else if (!once->exchange(true)) {
    WRITE_MESSAGE(messages, text);
  }
}

// Puts queued notes out in reflection order, whatever order they were gathered in. The sort is
// stable, so notes of one reflection keep their own order. Notes of reflections at or beyond
// `limit` are dropped, not kept for a later call, because the list is cleared at the end; their
// once-flags stay unset.
void Write_Reflection_Notes(const Messages_Type& messages, std::vector<Reflection_Note_Type>& notes, std::int32_t limit) {
  std::stable_sort(notes.begin(), notes.end(),
                   [](const Reflection_Note_Type& a, const Reflection_Note_Type& b) { return a.R < b.R; });
  for (const Reflection_Note_Type& n : notes) {
    // The list is sorted by R, so the first note at the limit ends the pass.
    if (n.R >= limit) break;
    if (n.Once == nullptr)
      Write_Listing(n.Text);
    else if (!n.Once->exchange(true))
      WRITE_MESSAGE(messages, n.Text);
  }
  notes.clear();
}

// Each row has one entry more than there are parameters, so that a parameter number indexes it
// directly. For 4 slots and 10 parameters that is 4 * 11 = 44 floats. At least one slot is kept
// even when none is asked for.
void Slot_Ring_Type::Size(std::int32_t slots, std::int32_t npar) {
  Slots = std::max(slots, 1);
  Width = npar + 1;
  Rows.assign(static_cast<std::size_t>(Slots) * static_cast<std::size_t>(Width), 0.0f);
  Data.assign(static_cast<std::size_t>(Slots), {});
}

// Gives each refined parameter one role for this phase, which decides by which profile factor its
// row entry is multiplied at a point. A parameter may drive several slots: if number 7 stands for
// both U and a cell constant, it is first UVW and ends as Cell. Moving one of these calls can
// therefore change derivatives.
Role_Map_Type Build_Role_Map(const CW_Pattern_Type& p, const CW_Phase_Type& ph) {
  Role_Map_Type m;
  m.Role.assign(static_cast<std::size_t>(p.NPar) + 1, R::Other);
  const auto slot = [&](int s, Param_Role role) { Assign(m, ph.R[s], role); };
  // The order of the tables: a later match replaces an earlier one.
  for (int s = 0; s < 3; ++s)
    slot(Phase_Slot::U + s, R::UVW), slot(Phase_Slot::U2 + s, R::UVW2), slot(Phase_Slot::Ur + s, R::UVWr);
  for (int s = 0; s < 15; ++s) slot(Phase_Slot::Str1 + s, R::Strain);
  slot(Phase_Slot::GauSiz, R::GauSiz);
  slot(Phase_Slot::X, R::X);
  slot(Phase_Slot::Y, R::Y);
  for (int s = 0; s < 9; ++s) slot(Phase_Slot::LorSiz + s, R::Size);
  for (int s = 0; s < 6; ++s) slot(Phase_Slot::Cell + s, R::Cell);
  for (const auto& v : ph.Kvec_Ref)
    for (const auto& c : v) Assign(m, c, R::Kvec);
  slot(Phase_Slot::Strain_Lorentzian, R::Z);
  // These four belong to the pattern and not to the phase, so they are entered in the map of each
  // phase.
  for (const auto& g : {p.Zero_Ref, p.SyCos_Ref, p.SySin_Ref, p.Lambda_Ref}) Assign(m, g, R::Global_Pos);
  for (int s : {Phase_Slot::Zero_ph, Phase_Slot::SyCos_ph, Phase_Slot::SySin_ph}) slot(s, R::Phase_Pos);
  for (int s = 0; s < 3; ++s) slot(Phase_Slot::Shift1 + s, R::Shift);
  for (int s = 0; s < 21; ++s) slot(Phase_Slot::Shift_Coefficients + s, R::Shift_Model);
  slot(Phase_Slot::S_L, R::S_L);
  slot(Phase_Slot::D_L, R::D_L);
  slot(Phase_Slot::Asy1, R::Asy1);
  slot(Phase_Slot::Asy2, R::Asy2);
  slot(Phase_Slot::Asy3, R::Asy3);
  slot(Phase_Slot::Asy4, R::Asy4);
  slot(Phase_Slot::Shape1, R::Shape1);
  slot(Phase_Slot::Etar0, R::Etar0);
  slot(Phase_Slot::Xr, R::Xr);
  return m;
}

// Has to run before the first Ycalc_CW on a context: the derivative vector and the ring rows get
// the same length, NPar + 1, which the copy at the end of Derivatives relies on. It also clears
// what an earlier pass left in them.
void Prepare_CW_Context(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t slots) {
  ctx.Shape.Deriv.assign(static_cast<std::size_t>(p.NPar) + 1, 0.0f);
  ctx.Ring.Size(slots, p.NPar);
}

// ----------------------------------------------------------------------------
// Reflection terms
// ----------------------------------------------------------------------------

namespace {

/// The geometry of constant-wavelength patterns: Bragg's law at the wavelength of the
/// reflection's component, the Caglioti widths with their axial, strain and size terms and
/// the second wavelength's own widths, the zero shift and displacement terms of the
/// observed position, and the derivatives of these.
struct CW_Geometry {
  static constexpr Data_Kind Kind = Data_Kind::Constant_Wavelength;
  const CW_Pattern_Type& P;
  CW_Context_Type& Ctx;
  std::int32_t Slot = 0;
  // Set by Clear_Slot, and Angles, Place and Fill_Slot write through it, so Clear_Slot must come
  // first. Angles then leaves the wavelength and the trigonometric values that Place needs, and
  // Place leaves the widths and positions that Fill_Slot and Derivatives read.
  Slot_Data_Type* Sd = nullptr;
  // What the calls of one reflection leave for the ones after them.
  float lambda = 0.0f, sin2 = 0.0f, cos2 = 0.0f, tn = 0.0f, cs = 0.0f, sn = 0.0f, theta = 0.0f, sin2t = 0.0f,
        cos2t = 0.0f, tn2 = 0.0f;
  // First of three consecutive slots holding the Caglioti terms in use, U or U2. Place chooses it
  // and Derivatives reuses it, so the derivatives go to the parameters that formed the width.
  int su = Phase_Slot::U;
  float dst = 0.0f, tth = 0.0f, gdisp = 0.0f, tth_d = 0.0f, hw = 0.0f, pos = 0.0f;
  bool asym = false;

  const CW_Pattern_Type& Pattern() const { return P; }
  std::span<float> Deriv() { return Ctx.Shape.Deriv; }

  void Clear_Slot(std::int32_t r) {
    Slot_Ring_Type& ring = Ctx.Reflection_Ring();
    Slot = ring.Slot(r);
    Sd = &ring.Data[Slot];
    *Sd = {};
    // Infinity marks the slot as not placed until Fill_Slot stores a position. The distance test
    // of the point loop then fails for it, and Follow_Geometric_Factor leaves its weight alone.
    Sd->Pos = std::numeric_limits<float>::infinity();
  }

  bool Angles(const Reflection_Base_Type& b) {
    lambda = b.Component == 2 ? P.S.Lambda2 : P.S.Lambda1;
    // Bragg's law with Q = 1/d^2: sin^2(theta) = Q lambda^2 / 4. For d = 2 and lambda = 2, Q is
    // 0.25 and sin2 is 0.25, so theta is 30 degrees and the peak lies at 60.
    sin2 = b.Q * lambda * lambda / 4.0f;
    // Beyond 1 the wavelength cannot reach the reflection. The negated comparison refuses a NaN as
    // well.
    if (!(sin2 <= 1.0f)) return false;
    cos2 = 1.0f - sin2;
    tn = std::sqrt(sin2 / cos2);
    cs = std::sqrt(cos2);
    sn = std::sqrt(sin2);
    theta = std::atan(tn);
    sin2t = std::sin(2.0f * theta), cos2t = std::cos(2.0f * theta);
    tn2 = std::tan(2.0f * theta);
    // Fill_Slot does not write the tangents or the set numbers, so they are stored here.
    // CW_Stored_Slot, which does not pass through Angles, has to form the tangents itself.
    Sd->Tann = tn;
    Sd->Tann2 = tn2;
    Sd->Set_Numbers = b.Set_No;
    return true;
  }

  Broadening_Geometry_Type Broadening_Factors(const Reflection_Base_Type& b) const {
    return {Size_Factor(P.S.Uni, lambda, P.S.Dtt1_Fix, P.SyCos), Shift_Factor(P.S.Uni, tn, b.Q, P.S.Dtt1_Fix, P.SyCos),
            tn};
  }

  void Place(std::int32_t r, const Reflection_Base_Type& b) {
    Reflections_Type& reflections = P.Run->Reflections;
    Profile_Work_Type& profile_work = P.Run->Profile_Work;
    const std::int32_t pat = P.Pat;
    const std::int32_t nph = b.Phase;
    const CW_Phase_Type& ph = *b.Ph;
    const Phase_Settings_Type& st = ph.Settings;
    const Peak_Shape shape = st.Npr;
    // Additions from the reflection's parameter sets, in the order set_entry uses in Derivatives:
    // to the Gaussian variance, the Lorentzian width, the position, the tan^2 term and the 1/cos
    // term. Place uses the second, fourth and fifth for the Thompson-Cox-Hastings shape alone.
    const float dhg2 = b.Set[0], dhlo = b.Set[1], shft = b.Set[2], dus1 = b.Set[3], dyg2 = b.Set[4];
    const std::array<float, 3>& hr = b.Hr;
    const float q = b.Q;
    // Axial Gaussian term.
    float g_ax = 0.0f;
    if (st.Axial_Selector >= 1 && st.Axial_Selector <= 3) {
      const int n = st.Axial_Selector - 1;
      const int o1 = (n + 1) % 3, o2 = (n + 2) % 3;
      // The term is left out when both other indices round to zero, that is for reflections along
      // the selected axis. With selector 3, n is 2 and the others are 0 and 1: 0 0 2 gets no term,
      // 1 0 2 does.
      if (!(orvl::Nint(hr[o1]) == 0 && orvl::Nint(hr[o2]) == 0)) {
        const float t = hr[n] * st.Axial_Values[n] * st.Axial_Values[n] / std::sqrt(q);
        // 114.59155 is twice the degrees in a radian, taking a change of theta in radians to one
        // of 2theta in degrees. g_ax is squared where it enters the variance, so the sign of the
        // index does not matter.
        g_ax = 114.59155f * lambda * t / cs;
      }
    }
    const float dst2 = b.Es, size = b.Size, shift = b.Shift;
    const bool own_l2 = b.Component == 2 && P.S.Lambda2_Widths;
    su = own_l2 ? Phase_Slot::U2 : Phase_Slot::U;
    const float u = ph.V[su], v = ph.V[su + 1], w = ph.V[su + 2];
    const float z = ph.V[Phase_Slot::Strain_Lorentzian];
    float x_eff = 0.0f, y_eff = 0.0f, u_eff = u + dst2;
    // The strain variance may be negative, and its root is taken of the magnitude to avoid a NaN.
    // dst2 itself keeps its sign, so in u_eff it can still narrow the peak.
    dst = std::sqrt(std::fabs(dst2));
    // This shape divides the strain between its two widths by z: z * dst joins the Lorentzian tan
    // term and (1 - z)^2 * dst2 the Gaussian tan^2 term. With dst2 = 0.04 and z = 0.25, dst is
    // 0.2, so the Lorentzian side gains 0.05 and the Gaussian side 0.0225. Other shapes put the
    // whole of dst2 into the Gaussian term.
    if (shape == Peak_Shape::TCH_Pseudo_Voigt) {
      Sd->Hss = dst;
      x_eff = z * dst + ph.V[Phase_Slot::X];
      y_eff = dyg2 + size + ph.V[Phase_Slot::Y];
      u_eff = u + dus1 + dst2 * (1.0f - z) * (1.0f - z);
    }
    // Bragg position in degrees with the reflection's own shifts. The zero and displacement terms
    // are kept out of the stored position; Observed_Position adds them to form pos.
    tth = 2.0f * theta * Rad + shift + shft;
    reflections.REFS(r, Refl_Col::Position, pat) = tth;
    reflections.REFS(r, Refl_Col::D_Spacing, pat) = 1.0f / std::sqrt(q);
    asym = tth <= P.S.AsyLim;
    const float ig = ph.V[Phase_Slot::GauSiz];
    // The Caglioti form U tan^2 + V tan + W, nested, plus the other Gaussian variances. With U =
    // 0.1, V = -0.1, W = 0.05 and tan = 0.5, (-0.1 + 0.05) * 0.5 + 0.05 = 0.025, a width of about
    // 0.158. The sum is a squared width and can turn negative when V is refined.
    float hg2 = w + profile_work.GGI(r, pat) + dhg2 + ig / cos2 + g_ax * g_ax + (v + u_eff * tn) * tn;
    gdisp = P.S.NEUTRON_LIKE ? cos2t : cs;
    tth_d = tth + P.SyCos * gdisp + P.SySin * sin2t;
    // The split shape uses S_L and D_L as 1/tan^2 terms: S_L widens the low-angle side for
    // displaced positions up to and including 90 degrees, D_L the high-angle side beyond. The
    // displaced position takes in the pattern's displacement terms but not its zero shift.
    if (shape == Peak_Shape::Split_Pseudo_Voigt && tth_d <= 90.0f) hg2 += ph.V[Phase_Slot::S_L] / (tn * tn);
    float hg = 0.0f;
    // A negative variance has no root, so the width becomes 1e-10 and the calculation goes on. The
    // note tells the user and the flag tells the caller; YCALC_CW turns the flag into -1.
    if (hg2 < 0.0f) {
      Write_Width_Fix(P, Ctx, r, false, tth, nph);
      Ctx.Negative_HG = true;
      hg = 1.0e-10f;
    } else {
      hg = std::sqrt(hg2);
    }
    profile_work.HALFG(r, pat) = hg;
    // For shapes other than Thompson-Cox-Hastings the Gaussian width is already the full width.
    // That shape replaces hw below with the width combined from hg and hl.
    hw = hg;
    if (shape == Peak_Shape::TCH_Pseudo_Voigt) {
      float hl = dhlo + profile_work.CCI(r, pat) + x_eff * tn + y_eff / cs;
      if (hl < 0.0f) {
        Write_Width_Fix(P, Ctx, r, true, tth, nph);
        Ctx.Negative_HL = true;
        hl = 1.0e-10f;
      }
      profile_work.HALFL(r, pat) = hl;
      float eta = 0.0f;
      // Sets both hw and eta from the two widths. Eta is kept in GAM, from which Fill_Slot takes
      // it for the point loop.
      TCH_FWHM_ETA(hg, hl, hw, eta);
      profile_work.GAM(r, pat) = eta;
    }
    if (shape == Peak_Shape::Split_Pseudo_Voigt) {
      // The high-angle side has its own Caglioti terms Ur, Vr and Wr and shares the strain and
      // Gaussian size terms with the low-angle side. A negative variance here becomes a width of
      // 1e-10 without a note or a flag.
      float hr2 = ig / cos2 + (ph.V[Phase_Slot::Vr] + (dst2 + ph.V[Phase_Slot::Ur]) * tn) * tn + ph.V[Phase_Slot::Wr];
      if (tth_d > 90.0f) hr2 += ph.V[Phase_Slot::D_L] / (tn * tn);
      profile_work.HALFL(r, pat) = hr2 < 0.0f ? 1.0e-10f : std::sqrt(hr2);
    }
    // Kept in the store because CW_Stored_Slot rebuilds a slot from this width and the stored
    // position.
    reflections.REFS(r, Refl_Col::Fwhm, pat) = hw;
    pos = Observed_Position(P, ph, tth);
  }

  float Structure_Factor(std::int32_t r, const Reflection_Base_Type& b, float s2, std::span<float> deriv) {
    return Reflection_Structure_Factor(P.Run->Reflections, P.Run->Messages, Ctx, P.Pat, r, b, s2, deriv, P.Run->Profile.CW_Told);
  }

  Correction_Reflection_Type Correction(const Reflection_Base_Type& b, float s2) const {
    return {b.Component, b.Q, s2, b.Hr, sin2};
  }

  void Fill_Slot(std::int32_t r, const Reflection_Base_Type& b, float f2) {
    ks::Fill_Slot(P, *b.Ph, b.Phase, r, pos, tth, hw, f2, *Sd);
  }

  std::span<float> Intensity_Derivs() { return Ctx.Shape.Deriv; }

  // Completes the reflection's row by the chain rule. The width and position entries hold the
  // intensity times the derivative of the squared width, width or position with respect to the
  // parameter; the point loop supplies the remaining factor, the derivative of the logarithm of
  // the profile, by role. Place must have run first, as tth, hw, dst, su and asym come from it.
  void Derivatives(std::int32_t, const Reflection_Base_Type& b, float f2) {
    const std::span<float> d(Ctx.Shape.Deriv);
    const CW_Phase_Type& ph = *b.Ph;
    const Phase_Settings_Type& st = ph.Settings;
    const Peak_Shape shape = st.Npr;
    const Model_Derivs_Type &dstr = b.DStr, &dsiz = b.DSiz;
    const std::array<std::int32_t, 5>& set_no = b.Set_No;
    const float i = f2;
    const auto ref = [&](int s) -> const Param_Ref_Type& { return ph.R[s]; };
    Shift_Model_Terms(ph, b.DShf, [&](const Param_Ref_Type& rf, float ds) { Add_Derivative(d, rf, i * ds); });
    const float f = (lambda * lambda / 4.0f) * 114.59155f / (sn * cs);
    Metric_Terms(ph, b, [&](const Param_Ref_Type& rf, float sign, float g) { Add_Derivative(d, rf, sign * i * f * g); });
    // The derivatives of the nested sum in Place: tan^2, tan and 1. They are derivatives of the
    // squared width, so the matching point factor is taken with respect to H^2 and not H.
    Add_Derivative(d, ref(su), i * tn * tn);
    Add_Derivative(d, ref(su + 1), i * tn);
    Add_Derivative(d, ref(su + 2), i);
    // The terms of the shape's own widths and shape values come from its row.
    Shape_Terms_Input_Type in;
    in.I = i;
    in.Tan = tn;
    in.Cos = cs;
    in.Cos2 = cos2;
    in.Two_Theta = tth;
    in.Displaced = tth_d;
    in.H = hw;
    in.Strain = dst;
    in.Asymmetry = asym;
    in.Size_Model = st.Size_Model != Size_Broadening::None;
    in.DStr = dstr;
    in.DSiz = dsiz;
    // A code that no row names has none: the profile refuses it at its first point.
    if (const Shape_Profile_Row* row = Find_Shape_Profile(shape)) {
      const Shape_Terms_Type terms = Shape_Terms(*row, in);
      for (const Shape_Term_Type& t : terms.View()) Add_Derivative(d, ref(t.Slot), t.Value);
    }
    // In the order of b.Set: Gaussian variance, Lorentzian width and position enter directly, the
    // fourth through tan^2 and the fifth through 1/cos.
    const std::array<float, 5> set_entry = {i, i, i, i * tn * tn, i / cs};
    for (int n = 0; n < 5; ++n) Add_Derivative(d, {set_no[n], 1.0f}, set_entry[n]);
    Add_Derivative(d, P.Zero_Ref, i);
    Add_Derivative(d, P.SyCos_Ref, i * gdisp);
    Add_Derivative(d, P.SySin_Ref, i * sin2t);
    // From lambda = 2 d sin(theta), d(2theta)/d(lambda) = 2 tan(theta) / lambda, times 57.29578
    // for degrees. At 2theta = 60 and lambda = 1.54 that is 114.59155 * 0.57735 / 1.54, about 43
    // degrees per unit. Dividing by Lambda1 for the second wavelength too corresponds to both
    // changing in proportion.
    Add_Derivative(d, P.Lambda_Ref, i * 114.59155f * tn / P.S.Lambda1);
    if (st.Own_Zero) {
      Add_Derivative(d, ref(Phase_Slot::Zero_ph), i);
      Add_Derivative(d, ref(Phase_Slot::SyCos_ph), i * gdisp);
      Add_Derivative(d, ref(Phase_Slot::SySin_ph), i * sin2t);
    }
    // asym uses the same position and limit as AsymOn in Reflection_Shape, so the entries exist
    // exactly for reflections whose profile is made asymmetric there.
    if (asym) {
      Add_Derivative(d, ref(Phase_Slot::Asy1), -i / tn);
      Add_Derivative(d, ref(Phase_Slot::Asy2), -i / tn);
      Add_Derivative(d, ref(Phase_Slot::Asy3), -i / tn2);
      Add_Derivative(d, ref(Phase_Slot::Asy4), -i / tn2);
    }
    // The derivative vector is working space for one reflection after another and for the points,
    // so the finished row is copied into the ring.
    std::copy(d.begin(), d.end(), Ctx.Reflection_Ring().Row(Slot).begin());
  }
};

}  // namespace

// The geometry object is new for each reflection, so no angle or width carries over from the last
// one. Results stay in the store and in the context's ring.
void Ycalc_CW(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t r) {
  CW_Geometry g{p, ctx};
  Reflection_Terms(g, r);
}

// Corrects the geometric factor of a reflection that has been moved, without repeating its terms:
// the stored factor is multiplied by the ratio of the factor at the new position to that at
// old_tth. The new position must already be in REFS. Where the ratio cannot be formed, the stored
// factor stays as it is.
void Follow_Geometric_Factor(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t r, float old_tth) {
  Model_Type& model = p.Run->Model;
  Reflections_Type& reflections = p.Run->Reflections;
  const float new_tth = reflections.REFS(r, Refl_Col::Position, p.Pat);
  if (p.S.Uni != X_Unit::Two_Theta || !(old_tth > 0.0f && old_tth < 180.0f) || !(new_tth > 0.0f && new_tth < 180.0f) ||
      old_tth == new_tth)
    return;
  const std::int32_t nph = Refl_Phase(reflections.IREFS(r, p.Pat));
  if (nph < 1 || nph >= static_cast<std::int32_t>(p.Phases.size())) return;
  std::array<float, NPHT + 1> rmua{};
  const std::size_t n = static_cast<std::size_t>(nph);
  // p.Phases counts from 1 and the span from 0. Just the phases up to the reflection's own are
  // passed, which the check of nph above keeps within the list.
  for (std::size_t k = 1; k <= n; ++k) rmua[k - 1] = p.Phases[k].Settings.RMua;
  const std::span<const float> phases(rmua.data(), n);
  const std::int32_t component = Refl_Indices(reflections.IREFS(r, p.Pat)).Component;
  const float lambda = component == 2 ? p.S.Lambda2 : p.S.Lambda1;
  const auto factor = [&](float tt) {
    const float sn = std::sin(tt / (2.0f * Rad)), cs = std::cos(tt / (2.0f * Rad));
    return Geom_Factor(p.S, phases, model.GLOBAL_PARAMS(Global_Slot::Lambda, p.Pat).Value, lambda / (2.0f * sn), sn, cs, tt,
                       component);
  };
  const float before = factor(old_tth);
  // It becomes the divisor, so zero, negative, NaN and infinite values are all refused.
  if (!(before > 0.0f) || !std::isfinite(before)) return;
  const float ratio = factor(new_tth) / before;
  if (!std::isfinite(ratio)) return;
  reflections.REFS(r, Refl_Col::Geometric_Factor, p.Pat) *= ratio;
  Slot_Ring_Type& ring = ctx.Reflection_Ring();
  Slot_Data_Type& sd = ring.Data[ring.Slot(r)];
  // The slot's weight is the geometric factor times the scale, so the same ratio keeps it in step
  // with the store. If the factor goes from 2.0 to 1.5, both are multiplied by 0.75.
  if (sd.Pos != std::numeric_limits<float>::infinity()) sd.Weight *= ratio;
}

// ----------------------------------------------------------------------------
// Profile at a point
// ----------------------------------------------------------------------------

namespace {

// Exact log-derivatives of the three-line pseudo-Voigt with respect to the peak position
// and to H: each line at its own argument.
void Three_Line_Log_Derivs(const Profile_Context_Type& ctx, float& dpos, float& dh) {
  const Profile_Args_Type& a = ctx.Args;
  const float h = a.Fwhm, eta = ctx.Shape.SHAPE1;
  // The three lines lie at the peak position less the offset, at it and above it by the offset.
  // With Delta = 0.05 and Offset = 0.1 their arguments are 0.15, 0.05 and -0.05. The middle line
  // takes what the outer two weights leave of 1.
  const float dl[3] = {a.Delta + a.Offset, a.Delta, a.Delta - a.Offset};
  const float wt[3] = {a.WPlus, 1.0f - a.WPlus - a.WMinus, a.WMinus};
  float v = 0.0f, sp = 0.0f, sh = 0.0f;
  for (int n = 0; n < 3; ++n) {
    const float xx = (dl[n] / h) * (dl[n] / h);
    const float neg = PV_NEG_DERIV_X(eta, xx);
    v += wt[n] * PV_VALUE(eta, xx);
    sp += wt[n] * neg * 2.0f * dl[n] / (h * h);
    sh += wt[n] * neg * 2.0f * xx / h;
  }
  dpos = v != 0.0f ? sp / v : 0.0f;
  // The -1/h comes from the 1/H normalisation that the three values share. A sum of zero has no
  // logarithm, so both derivatives are then given as 0.
  dh = v != 0.0f ? sh / v - 1.0f / h : 0.0f;
}

}  // namespace

// Gives, for each role, the factor by which a row entry is multiplied at this point: the
// derivative of the logarithm of profile times asymmetry with respect to the quantity that role
// acts on. Roles not set here keep the value in Intensity_Only_Factors. The plain pseudo-Voigt is
// handed on to its own routine.
Role_Factors_Type cw_internal::General_Factors(const CW_Context_Type& ctx, Peak_Shape shape, float omega, float xr,
                                               float hl, float hr, float n11, float tn, const Asym_Type& as, float z, float mix) {
  const Profile_Context_Type& pc = ctx.Shape;
  const Profile_Args_Type& a = pc.Args;
  if (shape == Peak_Shape::Pseudo_Voigt) return Pseudo_Voigt_Factors(a, omega, xr, PV_DERIV_ETA(xr), as, z, mix);
  Role_Factors_Type r = Intensity_Only_Factors;
  // The factors below are logarithmic derivatives, which do not exist where the profile is zero;
  // such a point keeps the intensity factors alone.
  if (omega <= 0.0f) return r;
  const auto set = [&](Param_Role k, float v) { r[static_cast<std::size_t>(k)] = v; };
  const float delta = a.Delta, h = a.Fwhm;
  const bool right = shape == Peak_Shape::Split_Pseudo_Voigt && delta > 0.0f;
  const float hs = right ? hr : hl;
  const float dd = a.DLogDx;
  // d ln A/d(position) and d ln A/dH (through z = Delta/H, H the low-angle width).
  const float asym_pos = a.AsymOn && !as.Held ? as.Q / h : 0.0f;
  const float asym_h = a.AsymOn && !as.Held ? as.Q * z / h : 0.0f;
  float pos = 2.0f * delta * dd / (hs * hs) + asym_pos;
  // dd is the rate at which ln(omega) falls with xr, so d ln(omega)/dH = (2 xr dd - 1) / H, and
  // dividing by 2H turns it into a derivative for H^2. For a Gaussian dd is 4 ln 2 = 2.773; at
  // half height xr = 0.25 and 2 xr dd - 1 = 0.386, so widening raises the profile there, while at
  // the centre it is -1.
  float wg = (2.0f * xr * dd - 1.0f) / (2.0f * h * h) + asym_h / (2.0f * h);
  // One slope cannot describe three lines with different arguments, so position and width factors
  // are replaced by the sums over the lines.
  if (shape == Peak_Shape::Tripled_Pseudo_Voigt) {
    float dpos = 0.0f, dh = 0.0f;
    Three_Line_Log_Derivs(pc, dpos, dh);
    pos = dpos + asym_pos;
    wg = (dh + asym_h) / (2.0f * h);
  }
  float w_left = wg, w_right = 0.0f;
  if (shape == Peak_Shape::Split_Pseudo_Voigt) {
    const float el = pc.Shape.SHAPE1, er = pc.Shape.SHAPE2;
    // The area of each half of the peak per unit of its width; N11 in Reflection_Shape is nl * hl
    // + nr * hr. That is why a change of one side's width or eta also alters the height on the
    // other side, through n11.
    const float nl = 0.25f * (1.0126586f * el + 2.128934f), nr = 0.25f * (1.0126586f * er + 2.128934f);
    // Each side's width enters its own shape and, through the normaliser, both sides.
    const float own = (2.0f * xr * dd - hs * (right ? nr : nl) / n11) / (2.0f * hs * hs);
    if (right) {
      w_right = own;
      w_left = -nl / n11 / (2.0f * hl) + asym_h / (2.0f * h);
    } else {
      w_left = own + asym_h / (2.0f * h);
      w_right = -nr / n11 / (2.0f * hr);
    }
    // 0.2531646 is 0.25 * 1.0126586, the derivative of nl or nr with respect to its eta; times the
    // width it is the change of n11. The side the point lies on adds the change of its own shape,
    // the other side acts through n11 alone.
    const float de_own = (PV_PEAK_DERIV_ETA(xr) / omega - 0.2531646f * hs) / n11;
    const float de_left = right ? -0.2531646f * hl / n11 : de_own;
    const float de_right = right ? de_own : -0.2531646f * hr / n11;
    w_left += mix * de_left / (2.0f * hl);  // eta of the low-angle side holds z H
    set(R::Shape1, de_left);
    set(R::X, de_left);
    set(R::Z, de_left);
    set(R::Etar0, de_right);
    set(R::Xr, de_right);
    set(R::UVWr, w_right);
    set(R::Strain, w_left + w_right);
    set(R::GauSiz, w_left + w_right);
    set(R::S_L, w_left);
    set(R::D_L, w_right);
  } else {
    w_left = wg;
    set(R::Strain, wg);
    set(R::GauSiz, wg);
  }
  Set_Common_Factors(r, a, w_left, pos, as);
  switch (shape) {
    case Peak_Shape::Pearson_VII: {
      const auto& pv = pc.Shape.PVII;
      const float t = 1.0f + pv.PVII_B * xr;
      // Shape1, X and Y all enter the exponent linearly and share this one derivative. Their
      // factors 100/2theta and 10000/2theta^2 are not applied here.
      const float e = xr * pv.PVII_DEXP / t + pv.PVII_DLNNORM - std::log(t);
      set(R::Shape1, e), set(R::X, e), set(R::Y, e);
      break;
    }
    case Peak_Shape::Tripled_Pseudo_Voigt: {
      // S_L and D_L repeat the chain of Reflection_Shape: Offset is S_L * tan in degrees, hence
      // Rad * tn, and WMinus is D_L * tan + Y, so D_L and Y share p3 and differ by tn.
      const float v = omega * h;
      float p1 = 0, p2 = 0, p3 = 0, p4 = 0;
      PV3_DERIVATIVES(pc, 1, p1);
      PV3_DERIVATIVES(pc, 2, p2);
      PV3_DERIVATIVES(pc, 3, p3);
      PV3_DERIVATIVES(pc, 4, p4);
      set(R::Shape1, p1 / v), set(R::X, p2 / v), set(R::Y, p3 / v);
      set(R::S_L, p4 * Rad * tn / v), set(R::D_L, p3 * tn / v);
      break;
    }
    // These shapes need nothing beyond what is set before the switch or, for the split one, in its
    // own branch above.
    case Peak_Shape::Gaussian:
    case Peak_Shape::Lorentzian:
    case Peak_Shape::Modified_Lorentzian:
    case Peak_Shape::Intermediate_Lorentzian:
    case Peak_Shape::Pseudo_Voigt:
    case Peak_Shape::TCH_Pseudo_Voigt:
    case Peak_Shape::Numerical:
    case Peak_Shape::Back_To_Back:
    case Peak_Shape::Back_To_Back_Crossover:
    case Peak_Shape::Split_Pseudo_Voigt:
    case Peak_Shape::Pseudo_Voigt_Axial:
    case Peak_Shape::Back_To_Back_Moderator:
    case Peak_Shape::Count:
      break;
  }
  return r;
}

namespace {

/// The shape of one reflection at abscissa x as the point loop computes it: the shape values
/// it sets in the profile context, the normalised profile value and the asymmetry factor.
struct Reflection_Shape_Type {
  bool Reached = false;  ///< the point lies within Wdt widths of the reflection
  float Omega = 0.0f, Xr = 0.0f, Hr = 0.0f, N11 = 0.0f, Z = 0.0f;
  float Deta = 0.0f;  ///< shape 5: PV_DERIV_ETA at Xr, from the exponential of the value
  Asym_Type As;
};

/// Without `Slopes` only the value is formed (the shape's slopes and DLogDx are left as they were).
template <bool Slopes = true>
[[gnu::always_inline]] inline Reflection_Shape_Type Reflection_Shape(const CW_Pattern_Type& p, Profile_Context_Type& pc,
                                                                     const Slot_Data_Type& sd, float x) {
  Reflection_Shape_Type out;
  Profile_Args_Type& a = pc.Args;
  const float h = sd.H;
  a.Delta = x - sd.Pos;
  // A reflection farther than Wdt widths from the point adds nothing: skipped before any
  // shape (a slot whose reflection was not placed has an infinite position).
  if (!(a.Delta * a.Delta <= sd.Reach2)) return out;
  const std::int32_t nph = sd.Phase;
  const CW_Phase_Type& ph = p.Phases[nph];
  const Peak_Shape shape = ph.Settings.Npr;
  a.Phase = nph;
  const float tthk = sd.Tthk;
  if (Linear_Eta(shape)) pc.Shape.SHAPE1 = ph.V[Phase_Slot::X] * tthk + ph.V[Phase_Slot::Shape1] + ph.V[Phase_Slot::Strain_Lorentzian] * h;
  if (shape == Peak_Shape::Split_Pseudo_Voigt) pc.Shape.SHAPE2 = ph.V[Phase_Slot::Xr] * tthk + ph.V[Phase_Slot::Etar0];
  if (shape == Peak_Shape::Pearson_VII) {
    // The exponent varies with angle: at 2theta = 50 it is Shape1 + 2 X + 4 Y. The parameters
    // derived from it are refreshed at once, because the profile function and General_Factors read
    // them from the context.
    pc.Shape.SHAPE1 = 100.0f * ph.V[Phase_Slot::X] / tthk + ph.V[Phase_Slot::Shape1] + 10000.0f * ph.V[Phase_Slot::Y] / (tthk * tthk);
    PEARSON_VII_PARAMS(pc.Shape.SHAPE1, pc.Shape.PVII);
  }
  a.AsymOn = tthk <= p.S.AsyLim;
  a.Fwhm = h;
  a.TwoTheta0 = sd.Pos;
  float hs = h;
  if (shape == Peak_Shape::TCH_Pseudo_Voigt) {
    pc.Shape.SHAPE1 = sd.Eta;
    a.SL = sd.SL;
    a.DL = sd.DL;
  } else if (shape == Peak_Shape::Pseudo_Voigt_Axial) {
    a.SL = sd.SL;
    a.DL = sd.DL;
  } else if (shape == Peak_Shape::Split_Pseudo_Voigt) {
    out.Hr = sd.HL;
    a.FwhmRight = out.Hr;
    // Normaliser of the split shape, each width weighted by the area of its half peak. With both
    // etas 0 and widths 0.1 and 0.3 it is 0.25 * 2.128934 * 0.4, about 0.213.
    out.N11 = 0.25f * ((1.0126586f * pc.Shape.SHAPE1 + 2.128934f) * h + (1.0126586f * pc.Shape.SHAPE2 + 2.128934f) * out.Hr);
    if (a.Delta > 0.0f) hs = out.Hr;
  }
  // 1/H once: the profile argument, z and the normalisation take it.
  const float ih = 1.0f / h;
  out.Xr = (a.Delta / hs) * (a.Delta / hs);
  // A second limit, in widths of the side the point lies on. For the split shape it can be tighter
  // than Reach2, which was formed from the wider side.
  if (out.Xr > p.S.Wdt * p.S.Wdt) return out;
  const float tn = sd.Tann, tn2 = sd.Tann2;
  if (shape == Peak_Shape::Tripled_Pseudo_Voigt) {
    a.Offset = ph.V[Phase_Slot::S_L] * tn * 57.29578f;
    a.WMinus = ph.V[Phase_Slot::D_L] * tn + ph.V[Phase_Slot::Y];
    pc.Shape.SHAPE1 = ph.V[Phase_Slot::Shape1];
    a.WPlus = ph.V[Phase_Slot::X];
  }
  // z is measured in the low-angle width h even on the high-angle side. General_Factors counts on
  // this when it assigns the width derivative of the asymmetry to h.
  out.Z = a.Delta / h;
  if (a.AsymOn) out.As = Asymmetry(ph, out.Z, tn, tn2);
  // The pseudo-Voigt gives its value, slope and eta derivative from one exponential.
  if (shape != Peak_Shape::Pseudo_Voigt)
    out.Omega = PROFILE_FUNCTION(p.Run->Model, pc, p.Pat, ph.Settings.Npr, out.Xr, sd.Pos);
  else if constexpr (Slopes)
    out.Omega = Pseudo_Voigt_Shape(pc.Shape.SHAPE1, out.Xr, a.DLogDx, out.Deta) * ih;
  else
    out.Omega = Pseudo_Voigt_Value(pc.Shape.SHAPE1, out.Xr) * ih;
  out.Reached = true;
  return out;
}

// The background derivatives of point i at abscissa x: add_ref(ref, v) for each term v of the
// global parameter `ref`, in the order they are summed; `cursor` is the background interval
// the last point was in.
template <class Add_Ref>
void Background_Terms_To(const CW_Pattern_Type& p, std::int32_t& cursor, std::int32_t i, float x, Add_Ref&& add_ref) {
  const Pattern_Settings_Type& s = p.S;
  const auto add = [&](std::int32_t slot, float v) {
    // Slots outside the table of global references are dropped, so the loops below may run past
    // the parameters that the pattern has.
    if (slot >= 1 && slot < static_cast<std::int32_t>(p.Global_Ref.size())) add_ref(p.Global_Ref[slot], v);
  };
  const std::int32_t first = 14;  // the background slots of the global parameters: 14 to 37
  const Model_Type& model = p.Run->Model;
  const Patterns_Type& patterns = p.Run->Patterns;
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p.Pat).Items;
  // Additional background profiles: the scale of profile j acts through its value at the point.
  if ((it.MORE == 2 || it.MORE == 3) && patterns.ADD_BACKGROUND_PROFILES.Allocated() && i >= 1 &&
      i <= patterns.ADD_BACKGROUND_PROFILES.Extent(0) && p.Pat <= patterns.ADD_BACKGROUND_PROFILES.Extent(2)) {
    const std::int32_t n = std::min<std::int32_t>(it.N_Add_Profiles, static_cast<std::int32_t>(patterns.ADD_BACKGROUND_PROFILES.Extent(1)));
    // The count is capped by the size of the stored array. These terms come in addition to those
    // of the main background model.
    for (std::int32_t j = 1; j <= n; ++j) add(Global_Slot::Add_Background + j, patterns.ADD_BACKGROUND_PROFILES(i, j, p.Pat));
  }
  // A background profile read from a file, scaled and shifted by b1 .. b4.
  if (s.Bkg_Model == Background_Model::File) {
    const Point_Background_Type t = Point_Background_Terms(p.Run->Model, p.Run->Patterns, i, p.Pat);
    add(first, t.D_Scale);
    add(first + 1, t.D_Offset);
    add(first + 2, t.D_Stretch);
    add(first + 3, t.D_Shift);
    return;
  }
  if (!s.Background_Derivatives) return;
  if (s.Background_Points && s.Background_X.size() >= 2) {
    const auto& bx = s.Background_X;
    const std::int32_t nb = static_cast<std::int32_t>(bx.size());
    std::int32_t& kc = cursor;
    // The interval of the point, found from the last one: a pass may start at any point.
    if (kc < 1 || kc >= nb || bx[kc - 1] > x) kc = std::max(orvl::Locate_In_Sorted(bx, nb, x), 1);
    while (kc + 1 < nb && bx[kc] < x) ++kc;
    // The cursor stays on an interval with a right end, so a point beyond the last background
    // point is extrapolated from the last interval.
    kc = std::min(kc, nb - 1);
    // Linear interpolation: each end point's derivative is its weight. For points at 10 and 20 and
    // x = 12.5, u is 0.25; with kc = 1, slot 14 gets 0.75 and slot 15 gets 0.25.
    const float u = (x - bx[kc - 1]) / (bx[kc] - bx[kc - 1]);
    add(13 + kc, 1.0f - u);
    add(14 + kc, u);
    return;
  }
  // The models from here on start with a constant, whose derivative is 1 at every point.
  add(first, 1.0f);
  if (s.Bkg_Model == Background_Model::Cosine_Series) {
    // For time of flight the abscissa is scaled so that Thmax corresponds to 180 degrees: with
    // Thmax = 20000, x = 5000 gives 45 degrees for n = 1. Other abscissae are used as degrees
    // directly.
    const float f = s.Uni == X_Unit::Time_Of_Flight && s.Thmax != 0.0f ? 180.0f / s.Thmax : 1.0f;
    for (int n = 1; n <= 17; ++n) add(first + n, orvl::Cos_Deg_sp(static_cast<float>(n) * f * x));
    return;
  }
  if (s.Bkg_Model == Background_Model::Chebychev) {
    const float span = s.Thmax - s.Thmin;
    float t = span != 0.0f ? 2.0f * (x - (s.Thmin + s.Thmax) / 2.0f) / span : 0.0f;
    // Rounding or a point outside the range could take t beyond 1, where acos is NaN. The terms
    // are T_n = cos(n acos t): for a range of 10 to 110 and x = 35, t = -0.5, its arc is 120
    // degrees and T_2 = cos(240) = -0.5, equal to 2 t^2 - 1.
    t = std::clamp(t, -1.0f, 1.0f);
    const float ac = std::acos(t);
    for (int n = 1; n <= 23; ++n) add(first + n, std::cos(static_cast<float>(n) * ac));
    return;
  }
  // The cycle's background takes abscissae below 0.1 as 0.1 in the polynomial.
  const float xp = std::max(0.1f, x);
  const float y = s.Bkpos != 0.0f ? xp / s.Bkpos - 1.0f : 0.0f;
  float yp = 1.0f;
  for (int n = 1; n <= 8; ++n) {
    yp *= y;
    add(first + n, yp);
  }
  // The lower limit of 0.1 on xp keeps these three terms at or below 10, 100 and 1000.
  add(first + 9, 1.0f / xp);
  add(first + 10, 1.0f / (xp * xp));
  add(first + 11, 1.0f / (xp * xp * xp));
  if (s.Bkg_Model == Background_Model::Debye_Polynomial) {
    // Six scattering terms: amplitude A_j and distance r_j in the slots after the polynomial.
    const float qv = s.Uni == X_Unit::Time_Of_Flight   ? (x != 0.0f ? 6.2831855f * s.Dtt1_Fix / x : 0.0f)
                     : s.Uni == X_Unit::Energy ? (s.Dtt1_Fix != 0.0f ? 6.2831855f * x / s.Dtt1_Fix : 0.0f)
                                  : 12.566371f * std::sin(x / 114.59156f) / s.Lambda1;
    for (int j = 0; j < 6; ++j) {
      // Amplitudes b13 .. b18, distances b19 .. b24.
      const std::int32_t sa = first + 12 + j, sr = first + 18 + j;
      const float rj = model.GLOBAL_PARAMS(sr, p.Pat).Value, aj = model.GLOBAL_PARAMS(sa, p.Pat).Value;
      const float qr = qv * rj;
      // Without a positive scattering vector the term adds nothing to either derivative.
      if (!(qv > 0.0f)) continue;
      if (qr == 0.0f) {  // a term of distance 0 is its whole amplitude
        add(sa, 1.0f);
        continue;
      }
      add(sa, std::sin(qr) / qr);
      // Derivative of A sin(qr)/(qr) with respect to r: A (qr cos(qr) - sin(qr)) / (qr * r). Both
      // divisions are allowed because the case qr = 0 has been dealt with above.
      add(sr, aj * (qr * std::cos(qr) - std::sin(qr)) / qr / rj);
    }
  }
}

// Adds to the derivative vector and does not clear it, so the vector must hold zeros or the
// profile derivatives of this same point.
void Background_Terms(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x) {
  const std::span<float> d(ctx.Shape.Deriv);
  Background_Terms_To(p, ctx.Background_Cursor, i, x,
                      [d](const Param_Ref_Type& ref, float v) { Add_Derivative(d, ref, v); });
}

float Weight(Patterns_Type& patterns, const Pattern_Settings_Type& s, std::int32_t i, std::int32_t pat, float yc, float b) {
  const float var = patterns.VAR(i, pat);
  switch (s.Iwg) {
    case Weight_Scheme::Variance:
      return 1.0f / var;
    // This scheme also replaces the stored variance of the point. A count of 0 in IWW is read as
    // 1. With yc + b = 400, a count of 4 and Scale_K = 1, the variance becomes 100 and the weight
    // 0.01.
    case Weight_Scheme::Calculated: {
      const std::int32_t iw = patterns.IWW(i, pat) != 0 ? patterns.IWW(i, pat) : 1;
      const float v = std::fabs((yc + b) / static_cast<float>(iw)) * s.Scale_K;
      patterns.VAR(i, pat) = v;
      return 1.0f / v;
    }
    case Weight_Scheme::Unit: {
      // A fifth of the mean of two parts calculated and one part observed intensity. For 100
      // calculated and 130 observed, the mean is 110 and mm is 22, so 484 is added to the
      // variance.
      const float mm = (2.0f * (yc + b) + patterns.Y(i, pat)) * 0.2f / 3.0f;
      return 1.0f / (mm * mm + var);
    }
    case Weight_Scheme::Function: {
      const auto& c = patterns.WGHT(pat).Coefficients;
      const float a = c[0], bb = c[1], dd = c[3], f = c[5];
      // f shares the intensity between observed and calculated: 1 uses the observation alone, 0
      // the calculation alone.
      const float mm = f * patterns.Y(i, pat) + (1.0f - f) * (yc + b);
      return 1.0f / ((a * mm) * (a * mm) + var + bb * mm + dd);
    }
  }
  return 1.0f / var;
}

}  // namespace

float Deriv_CW(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, std::int32_t first,
               std::int32_t last) {
  Profile_Context_Type& pc = ctx.Shape;
  return Sum_Point(p, ctx, i, x, first, last, [&](const Slot_Ring_Type& ring, std::int32_t slot, bool refine) {
    const Slot_Data_Type& sd = ring.Data[slot];
    const Reflection_Shape_Type sh = Reflection_Shape(p, pc, sd, x);
    if (!sh.Reached) return Pair_Term_Type{};
    const CW_Phase_Type& ph = p.Phases[sd.Phase];
    const Peak_Shape shape = ph.Settings.Npr;
    const Asym_Type& as = sh.As;
    const float omega = sh.Omega;
    // The intensity is left out of c because the row already contains it; the returned term
    // multiplies it in. The second returned value is the bare profile, without weight or
    // intensity.
    const float c = omega * sd.Weight * as.A;
    if (refine) {
      const Role_Factors_Type rf =
          Has_Axial_Divergence(shape) ? Kernel_Factors(pc, shape, sd, ph, omega, as, sh.Z, false)
          : shape == Peak_Shape::Pseudo_Voigt
              ? Pseudo_Voigt_Factors(pc.Args, omega, sh.Xr, sh.Deta, as, sh.Z, ph.V[Phase_Slot::Strain_Lorentzian])
              : General_Factors(ctx, shape, omega, sh.Xr, sd.H, sh.Hr, sh.N11, sd.Tann, as, sh.Z, ph.V[Phase_Slot::Strain_Lorentzian]);
      Accumulate_Row(pc.Deriv, ring.Row(slot), c, ph.Roles, rf, sd.Set_Numbers);
    }
    return Pair_Term_Type{sd.Intensity * c, omega * as.A};
  });
}

// Gathers what the axial-divergence kernels need and picks the Thompson-Cox-Hastings or the plain
// pseudo-Voigt form. Where the asymmetry is held, its slope goes in as 0 and the four asymmetry
// roles are set to 0 afterwards, so neither widths, position nor Asy parameters see a change that
// the profile does not make.
Role_Factors_Type cw_internal::Kernel_Factors(const Profile_Context_Type& pc, Peak_Shape shape, const Slot_Data_Type& sd,
                                              const CW_Phase_Type& ph, float omega, const Asym_Type& as, float z,
                                              bool slot_tch) {
  Accum_Input_Type in;
  if (slot_tch) in.Tch = &sd.Tch;
  in.Omega = omega;
  in.Fa = as.Fa, in.Fb = as.Fb, in.A = as.A;
  in.Asym_Q = pc.Args.AsymOn && !as.Held ? as.Q : 0.0f;
  in.Z = z;
  in.HG = sd.HG, in.HL = sd.HL, in.H = sd.H;
  in.DST = sd.Hss;
  in.TanTheta = sd.Tann;
  in.Mix = ph.V[Phase_Slot::Strain_Lorentzian];
  in.No_Size_Model = ph.Settings.Size_Model == Size_Broadening::None;
  Role_Factors_Type rf = shape == Peak_Shape::TCH_Pseudo_Voigt ? ACCUM_PROFILE_DERIVS_Factors(pc, in)
                                                               : ACCUM_PROFILE_DERIVS_PV_Factors(pc, in);
  if (as.Held)
    for (Param_Role k : {R::Asy1, R::Asy2, R::Asy3, R::Asy4}) rf[static_cast<std::size_t>(k)] = 0.0f;
  return rf;
}

namespace {

/// Writes YC(i) = yc and gives the residual and weight of point i against its background.
struct Point_Fit_Type {
  float Rho = 0.0f, W = 0.0f;
};
// Not a pure calculation: it stores YC, and under the calculated weighting scheme Weight rewrites
// VAR. The residual is observed minus profile minus background, and the weight includes the
// pattern's own weight.
Point_Fit_Type Fit_Point(const CW_Pattern_Type& p, std::int32_t i, float yc) {
  Model_Type& model = p.Run->Model;
  Patterns_Type& patterns = p.Run->Patterns;
  const std::int32_t pat = p.Pat;
  patterns.YC(i, pat) = yc;
  // The background of the point: BK itself but for a scaled background profile.
  const float b = p.S.Bkg_Model == Background_Model::File ? POINT_BACKGROUND(model, patterns, i, pat) : patterns.BK(i, pat);
  return {patterns.Y(i, pat) - yc - b, Weight(patterns, p.S, i, pat, yc, b) * p.S.Pattern_Weight};
}

}  // namespace

// Without refinement just the calculated value is stored. With it, the background derivatives must
// be added before the least-squares sums, because these pair the complete derivative vector of the
// point.
void cw_internal::Point_Tail(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, float yc,
                             bool refine) {
  if (!refine) {
    p.Run->Patterns.YC(i, p.Pat) = yc;
    return;
  }
  Background_Terms(p, ctx, i, x);
  const Point_Fit_Type f = Fit_Point(p, i, yc);
  Point_Least_Squares_Terms(ctx, p.NPar, f.W, f.Rho);
}

// Ends a point whose profile sum yc was formed elsewhere. Without a block the derivative vector is
// cleared first, so that the least-squares sums receive the background terms alone; with one, the
// short path below relies on the vector being zero on entry and leaves it so.
void Finish_CW_Point(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, float yc) {
  const bool refine = Forms_Derivatives(p);
  if (!refine || ctx.Block == nullptr) {
    if (refine) std::fill(ctx.Shape.Deriv.begin(), ctx.Shape.Deriv.end(), 0.0f);
    Point_Tail(p, ctx, i, x, yc, refine);
    return;
  }
  // The block kernel has put the point's profile derivatives in the block: its own row adds
  // only the background's. They are summed in the derivative vector, which is zero between
  // points, at the entries listed as they are touched; the row takes those entries and
  // zeroes them again, so that no pass over the whole vector is needed.
  const std::span<float> d(ctx.Shape.Deriv);
  constexpr std::size_t Room = 64;  // more than the background's terms at one point
  std::array<std::int32_t, Room> touched;
  std::size_t count = 0;
  bool listed = true;
  Background_Terms_To(p, ctx.Background_Cursor, i, x, [&](const Param_Ref_Type& ref, float v) {
    if (ref.Number <= 0) return;  // not refined
    Add_Derivative(d, ref, v);
    if (count < Room) touched[count++] = ref.Number;
    else listed = false;
  });
  const Point_Fit_Type f = Fit_Point(p, i, yc);
  // If more terms came than the list has room for, some touched entries are unknown. The whole
  // vector is then paired and cleared instead, which costs more but restores the zero state for
  // the next point.
  if (listed) {
    Add_Block_Row_Entries(*ctx.Block, d, std::span<const std::int32_t>(touched.data(), count), f.W, f.Rho);
    return;
  }
  Point_Least_Squares_Terms(ctx, p.NPar, f.W, f.Rho);
  std::fill(d.begin(), d.end(), 0.0f);
}

// Adds the point to the block if there is one, otherwise to the vector Vx and the matrix Rjac.
// When these are absent or smaller than n, nothing is added, so a context without least-squares
// storage can still be used for values.
void Point_Least_Squares_Terms(CW_Context_Type& ctx, std::int32_t n, float w, float rho) {
  // Most parameters do not act at a point: only its non-zero derivatives are paired.
  const std::span<const float> deriv(ctx.Shape.Deriv);
  if (ctx.Block != nullptr) {
    Add_Block_Row(*ctx.Block, deriv, w, rho, ctx.Nonzero);
  } else if (ctx.Vx.size() >= static_cast<std::size_t>(n) && ctx.Rjac != nullptr && ctx.Rjac_Ld >= n) {
    Gather_Nonzero(deriv, n, ctx.Nonzero);
    Add_Point_Terms(ctx.Nonzero, w, rho, ctx.Vx.data(), ctx.Rjac, ctx.Rjac_Ld);
  }
}

void Point_Background_Derivatives(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x) {
  Background_Terms(p, ctx, i, x);
}

float Point_Weight(Patterns_Type& patterns, const Pattern_Settings_Type& s, std::int32_t i, std::int32_t pat, float yc, float b) {
  return Weight(patterns, s, i, pat, yc, b);
}

namespace {

/// The phase number of stored reflection r when its phase contributes, else 0.
std::int32_t Contributing_Phase(const CW_Pattern_Type& p, std::int32_t r) {
  const std::int32_t nph = Refl_Phase(p.Run->Reflections.IREFS(r, p.Pat));
  if (nph < 1 || nph >= static_cast<std::int32_t>(p.Phases.size())) return 0;
  return p.Phases[nph].Settings.Contributes ? nph : 0;
}

}  // namespace

// Reads position, weight and intensity back from the store, so the reflection's terms must have
// been formed before. A reflection that does not contribute gets an infinite position and zeros,
// which keeps it out of reach of any point.
Stored_Reflection_Type CW_Stored_Reflection(const CW_Pattern_Type& p, std::int32_t r) {
  const std::int32_t nph = Contributing_Phase(p, r);
  if (nph == 0) return {std::numeric_limits<float>::infinity(), 0.0f, 0.0f};
  // As Fill_Slot forms them.
  const Reflections_Type& reflections = p.Run->Reflections;
  const CW_Phase_Type& ph = p.Phases[nph];
  return {Observed_Position(p, ph, reflections.REFS(r, Refl_Col::Position, p.Pat)),
          reflections.REFS(r, Refl_Col::Geometric_Factor, p.Pat) * ph.V[Phase_Slot::Scale],
          reflections.FF(r, p.Pat) * reflections.CORR(r, p.Pat)};
}

// Builds a slot from the store for a reflection without running its terms again. Hss and the set
// numbers are not recovered and keep their defaults. The infinite position is set first, so a
// reflection whose phase does not contribute comes back as not placed.
Slot_Data_Type CW_Stored_Slot(const CW_Pattern_Type& p, std::int32_t r) {
  const Reflections_Type& reflections = p.Run->Reflections;
  const std::int32_t pat = p.Pat;
  Slot_Data_Type sd;
  sd.Pos = std::numeric_limits<float>::infinity();
  const std::int32_t nph = Contributing_Phase(p, r);
  if (nph == 0) return sd;
  const CW_Phase_Type& ph = p.Phases[nph];
  const float tth = reflections.REFS(r, Refl_Col::Position, pat), hw = reflections.REFS(r, Refl_Col::Fwhm, pat);
  // Half the stored 2theta in radians. The stored position includes the shifts added in Place but
  // not the zero shift.
  const float theta = tth / 114.59155f;
  sd.Tann = std::tan(theta);
  sd.Tann2 = std::tan(2.0f * theta);
  Fill_Slot(p, ph, nph, r, Observed_Position(p, ph, tth), tth, hw, reflections.FF(r, pat) * reflections.CORR(r, pat), sd);
  return sd;
}

// Value of one reflection at x, normalised and with its asymmetry but without intensity or weight;
// 0 out of reach. The context's arguments and shape values are overwritten, so concurrent callers
// need a context each.
float CW_Reflection_Profile(const CW_Pattern_Type& p, Profile_Context_Type& pc, const Slot_Data_Type& sd, float x) {
  pc.Args.TwoTheta = x;
  const Reflection_Shape_Type sh = Reflection_Shape<false>(p, pc, sd, x);
  return sh.Reached ? sh.Omega * sh.As.A : 0.0f;
}

// ----------------------------------------------------------------------------
// Entries on the store
// ----------------------------------------------------------------------------

/// The one context of the store entries (a member of the run record, profile_state.hpp).
struct CW_Cycle_State {
  std::int32_t Pat = 0;
  // Highest reflection number handled in the running pass; YCALC_CW uses it to recognise the start
  // of a new one.
  std::int32_t Last_Reflection = 0;
  CW_Pattern_Type Pattern;
  CW_Context_Type Context;
  std::vector<float> Vx;  // 1-based view of the store's VX
};

namespace {

using Cycle_State = CW_Cycle_State;

Cycle_State& Cycle(Profile_State_Type& profile) { return profile.CW_Cycle.Get(); }

}  // namespace

// Reloads the pattern and empties the ring, so rows of reflections already calculated are lost.
// The context keeps plain views of VX and RJAC: if those arrays are reallocated, this has to run
// again before the next point. Unallocated arrays give empty views, and then no least-squares
// terms are summed.
void Start_CW_Cycle(Run_Type& run, std::int32_t pat) {
  Limits_Type& limits = run.Limits;
  Profile_Work_Type& profile_work = run.Profile_Work;
  Lsq_Work_Type& lsq = run.Lsq;
  Cycle_State& c = Cycle(run.Profile);
  c.Pat = pat;
  c.Pattern = Load_CW_Pattern(run, pat);
  Prepare_CW_Context(c.Pattern, c.Context, limits.MaxOVERL);
  c.Context.Shape.Numerical = &profile_work.NUMERICAL_PROFILE;
  c.Last_Reflection = 0;
  c.Context.Vx = lsq.VX.Allocated() ? std::span<float>(lsq.VX.Data(), lsq.VX.Size()) : std::span<float>();
  c.Context.Rjac = lsq.RJAC.Allocated() ? lsq.RJAC.Data() : nullptr;
  c.Context.Rjac_Ld = lsq.RJAC.Allocated() ? lsq.RJAC.Extent(0) : 0;
}

void YCALC_CW(Run_Type& run, std::int32_t r, std::int32_t pat, std::int32_t& negative_hg, std::int32_t& negative_hl) {
  Cycle_State& c = Cycle(run.Profile);
  // Reflections are expected in rising order within a pass. After 1, 2, 3 a call for 1, or a
  // repeat of 3, is taken as a new pass and reloads the pattern, picking up changed parameters.
  if (c.Pat != pat || r <= c.Last_Reflection) Start_CW_Cycle(run, pat);
  c.Last_Reflection = r;
  c.Context.Negative_HG = c.Context.Negative_HL = false;
  Ycalc_CW(c.Pattern, c.Context, r);
  // The arguments are set to -1 and otherwise left alone, so a caller can collect them over many
  // reflections but must initialise them.
  if (c.Context.Negative_HG) negative_hg = -1;
  if (c.Context.Negative_HL) negative_hl = -1;
}

void DERIV_CW(Run_Type& run, std::int32_t i, std::int32_t pat, float x, std::int32_t first, std::int32_t last) {
  Lsq_Work_Type& lsq = run.Lsq;
  Cycle_State& c = Cycle(run.Profile);
  // Just a change of pattern starts a new cycle here. Restarting for each point would clear the
  // ring rows that YCALC_CW has filled for the sum.
  if (c.Pat != pat) Start_CW_Cycle(run, pat);
  Deriv_CW(c.Pattern, c.Context, i, x, first, last);
  // Copies the point's derivatives to the store, entry for entry from 1, as far as both the
  // parameter count and the size of DERIV allow.
  if (lsq.DERIV.Allocated())
    for (std::int32_t n = 1; n <= std::min<std::int32_t>(c.Pattern.NPar, static_cast<std::int32_t>(lsq.DERIV.Size())); ++n)
      lsq.DERIV(n) = c.Context.Shape.Deriv[n];
}

}  // namespace ks
