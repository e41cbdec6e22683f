// tof_profile.cpp
// Reflection terms and point profile of time-of-flight patterns.
#include "refinement/profile/tof_profile.hpp"

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_state.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/energy_profile.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/numerics/axial_divergence.hpp"
#include "library/numerics/peak_functions.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/background/background.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/pair_partition/pair_partition.hpp"
#include "refinement/lsq/normal_equations.hpp"
#include "refinement/profile/broadening.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/profile_listing.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/reflection_terms.hpp"

namespace ks {

using namespace profile_internal;

namespace {

constexpr float Fwhm_Per_Sigma = 2.35482f;  // sqrt(8 ln 2)
// Square of Fwhm_Per_Sigma, so a squared full width divided by it gives a variance, and a variance
// multiplied by it gives a squared full width.
constexpr float Eight_Ln2 = 5.5451775f;

}  // namespace

// Builds on the constant-wavelength pattern and adds what flight times need. The zero points and
// cross-over values are sums of the model's global parameter and the instrument's contribution
// from RESOLUTION_DATA, so the functions below use them without adding the instrument part again.
TOF_Pattern_Type Load_TOF_Pattern(Run_Type& run, std::int32_t pat) {
  const Model_Type& model = run.Model;
  const Profile_Work_Type& profile_work = run.Profile_Work;
  TOF_Pattern_Type t;
  t.Base = Load_CW_Pattern(run, pat);
  t.Irf = profile_work.RESOLUTION_DATA(pat);
  const auto g = [&](int s) { return model.GLOBAL_PARAMS(s, pat).Value; };
  t.Zero = g(Global_Slot::Zero) + t.Irf.Zero_i;
  t.Zerot = g(Global_Slot::Zerot) + t.Irf.Zerot_i;
  t.Xcross = g(Global_Slot::X_Cross) + t.Irf.xcross_i;
  t.Wcross = g(Global_Slot::Width) + t.Irf.wcross_i;
  const Pattern_Items_Type& it = model.Pattern_Data_Set(pat).Items;
  t.Dtt1t_Fix = it.Dtt1t_Total;
  t.Dtt2t_Fix = it.Dtt2t_Total;
  // The Lambda slot serves here as a factor: Place multiplies it by d to get the wavelength of the
  // moderator function.
  t.Bank = g(Global_Slot::Lambda);
  // The layer broadening: the stacking axis of the phase and its cell lengths.
  for (std::size_t n = 1; n < t.Base.Phases.size(); ++n) {
    // Phases are numbered from 1, so element 0 is passed over. The settings are changed in this
    // pattern's own copy, and Place reads the axis and cell lengths from there.
    Phase_Settings_Type& st = t.Base.Phases[n].Settings;
    const Phase_Data_Type& d = model.Phase_Data_Set(static_cast<std::int32_t>(n));
    st.Axial_Selector = d.Items.Layer_Type;
    for (int c = 0; c < 3; ++c) st.Axial_Values[static_cast<std::size_t>(c)] = d.Cell.Cell_Len[static_cast<std::size_t>(c)];
  }
  return t;
}

// Sizes the working storage for one pattern. At least one slot is made because Deriv_TOF takes the
// reflection number modulo the slot count, which must not be zero. Each scratch row has NPar + 1
// elements, as parameters are numbered from 1.
void Prepare_TOF_Context(const TOF_Pattern_Type& p, TOF_Context_Type& ctx, std::int32_t slots) {
  Prepare_CW_Context(p.Base, ctx.Base, 1);
  ctx.Slots.assign(static_cast<std::size_t>(std::max(slots, 1)), {});
  for (auto& v : ctx.Scratch) v.assign(static_cast<std::size_t>(p.Base.NPar) + 1, 0.0f);
}

// Differentiates the Thompson-Cox-Hastings width and mixing, where H^5 is a fifth-degree
// polynomial in the Gaussian and Lorentzian widths and eta a cubic in hl / h. The caller must pass
// the h that belongs to sigma2 and hl, since it is not recomputed here. deta_dsigma2 and deta_dhl
// are total derivatives that include the change of h; deta_dh holds hl fixed.
void TCH_SIGMA_DERIVATIVES(float sigma2, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dsigma2,
                           float& deta_dhl, float& deta_dh) {
  constexpr float a1 = 2.69269f, a2 = 2.42843f, a3 = 4.47163f, a4 = 0.07842f;
  const float hg = std::sqrt(Eight_Ln2 * std::max(sigma2, 0.0f));
  // All results are zero when h is not positive, which also covers a NaN width and avoids dividing
  // by h below.
  dh_dhg = dh_dhl = deta_dsigma2 = deta_dhl = deta_dh = 0.0f;
  if (!(h > 0.0f)) return;
  const float r = hl / h;
  // h4 is 5 H^4, the derivative of H^5 with respect to H, by which the derivative of the
  // polynomial is divided. With hl = 0 and h = hg, dh_dhg comes out as 1 and dh_dhl as a1 / 5 =
  // 0.5385.
  const float g2 = hg * hg, l2 = hl * hl, h4 = 5.0f * h * h * h * h;
  dh_dhg = (5.0f * g2 * g2 + 4.0f * a1 * g2 * hg * hl + 3.0f * a2 * g2 * l2 + 2.0f * a3 * hg * l2 * hl + a4 * l2 * l2) / h4;
  dh_dhl = (a1 * g2 * g2 + 2.0f * a2 * g2 * hg * hl + 3.0f * a3 * g2 * l2 + 4.0f * a4 * hg * l2 * hl + 5.0f * l2 * l2) / h4;
  // Slope of eta with respect to r = hl / h; the three lines after it apply the chain rule to r.
  const float e = 1.36603f - 2.0f * 0.47719f * r + 3.0f * 0.11116f * r * r;
  deta_dh = -e * r / h;
  // 2.7725887 is 4 ln 2: hg squared is 8 ln 2 times sigma2, so dhg/dsigma2 = 4 ln 2 / hg. A zero
  // Gaussian width would divide by zero and gives 0 instead.
  deta_dsigma2 = hg > 0.0f ? -e * r * 2.7725887f * dh_dhg / (h * hg) : 0.0f;
  deta_dhl = e * (1.0f - r * dh_dhl) / h;
}

// ----------------------------------------------------------------------------
// Shared pieces of the time-of-flight and energy profiles
// ----------------------------------------------------------------------------

void Store_Partials(TOF_Context_Type& ctx, TOF_Slot_Type& sd, std::int32_t npar) {
  sd.Params.clear();
  sd.Partials.clear();
  for (std::int32_t n = 1; n <= npar; ++n) {
    std::array<float, TOF_Quantities> v{};
    bool any = false;
    for (int q = 0; q < TOF_Quantities; ++q) {
      v[q] = ctx.Scratch[q][n];
      any = any || v[q] != 0.0f;
    }
    if (!any) continue;
    sd.Params.push_back(n);
    sd.Partials.push_back(v);
  }
}

// Chain rule at one point: k holds the derivative of the calculated intensity with respect to each
// quantity, and each stored row those quantities' derivatives with respect to one parameter. Their
// product sum is added to deriv, so overlapping reflections accumulate. Numbers beyond the end of
// deriv are skipped.
void Accumulate_Partials(std::span<float> deriv, const TOF_Slot_Type& sd, const std::array<float, TOF_Quantities>& k) {
  for (std::size_t j = 0; j < sd.Params.size(); ++j) {
    const auto& v = sd.Partials[j];
    float s = 0.0f;
    for (int q = 0; q < TOF_Quantities; ++q) s += v[q] * k[q];
    const std::size_t n = static_cast<std::size_t>(sd.Params[j]);
    if (n < deriv.size()) deriv[n] += s;
  }
}

// Ends a point for the profile functions. yc is the sum over reflections without the background,
// and it is stored and returned that way; the background enters only the residual and the weight.
// Without refinement only YC is written.
float Finish_Point(const TOF_Pattern_Type& tp, TOF_Context_Type& ctx, std::int32_t i, float x, float yc, bool refine) {
  const CW_Pattern_Type& p = tp.Base;
  Patterns_Type& patterns = p.Run->Patterns;
  // The background derivatives go into the context before Point_Least_Squares_Terms forms its sums
  // from that context.
  if (refine) Point_Background_Derivatives(p, ctx.Base, i, x);
  patterns.YC(i, p.Pat) = yc;
  if (!refine) return yc;
  const float b = POINT_BACKGROUND(p.Run->Model, p.Run->Patterns, i, p.Pat);
  // Observed minus calculated minus background. An observed 120 with yc = 90 and b = 25 leaves a
  // residual of 5.
  const float rho = patterns.Y(i, p.Pat) - yc - b;
  const float w = Point_Weight(p.Run->Patterns, p.S, i, p.Pat, yc, b) * p.S.Pattern_Weight;
  Point_Least_Squares_Terms(ctx.Base, p.NPar, w, rho);
  return yc;
}

// ----------------------------------------------------------------------------
// Reflection terms
// ----------------------------------------------------------------------------

namespace {

/// The geometry of time-of-flight patterns: the position from d by the diffractometer
/// constants (for profile 10 the epithermal and thermal parts joined by the cross-over),
/// the rise and decay of the back-to-back exponentials, the Gaussian variance and the
/// Lorentzian width as series in d, and the derivatives of these seven quantities.
struct TOF_Geometry : Dispersive_Geometry {
  static constexpr Data_Kind Kind = Data_Kind::Time_Of_Flight;
  // What the calls of one reflection leave for the ones after them.
  float dsp = 0.0f, d2 = 0.0f, size_var = 0.0f;
  // t_full is the complete flight time, whereas the position put in the reflection store may lack
  // the zero point and the Dtt2 term. The d* values below are derivatives with respect to d, which
  // carry the cell parameters into the profile.
  float t_full = 0.0f, alpha = 0.0f, beta = 0.0f, kappa = 0.0f;
  float dt_dd = 0.0f, da_dd = 0.0f, db_dd = 0.0f;
  // Used by the cross-over function only: n_th is the weight of the branch built from Zero and
  // Dtt1, and g_n is the slope of that weight.
  float n_th = 1.0f, g_n = 0.0f, dt_dn = 0.0f, da_dn = 0.0f, db_dn = 0.0f;
  float a_mod = 0.0f, b_mod = 0.0f, lambda = 0.0f;
  float xi = 0.0f, sig2p = 0.0f, sig1p = 0.0f, gam2p = 0.0f, gam1p = 0.0f, z1 = 0.0f, lstr = 0.0f, hss = 0.0f;
  // Set when the variance came out negative and was replaced by a constant; Derivatives then
  // leaves out every variance term, as the constant does not depend on the parameters.
  bool sig_fixed = false;

  // Computes position, exponentials and widths of reflection r, writes them to the store for
  // TOF_Stored_Slot, and puts width and mixing in the slot. It must run before Fill_Slot and
  // Derivatives, which read the members it sets.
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
    if (!Has_Time_Of_Flight_Form(shape))
      Profile_Stop(" Profile function" + orvl::Fortran_Write("(i3)", Code_Number(st.Npr)) + " of phase" +
                   orvl::Fortran_Write("(i3)", nph) + " has no time-of-flight form: use 7, 9, 10 or 13");
    const auto V = [&](int s) { return ph.V[static_cast<std::size_t>(s)]; };
    const auto& set = b.Set;
    const float dhg2 = set[0], dhlo = set[1], shft = set[2], dus1 = set[3], dyg2 = set[4];
    const std::array<float, 3>& hr = b.Hr;
    const float q = b.Q;
    // Q is 1 / d^2: a Q of 0.25 gives d = 2 and d2 = 4.
    dsp = 1.0f / std::sqrt(q), d2 = dsp * dsp;
    const float dtt1 = p.S.Dtt1_Fix, dtt2 = p.S.Dtt2_Fix;
    // Layer broadening along the stacking axis.
    float layer = 0.0f;
    if (st.Axial_Selector >= 1 && st.Axial_Selector <= 3) {
      // Only reflections along the stacking axis are broadened: the other two indices must round
      // to zero. For selector 3, n is 2 and the indices tested are 0 and 1, so (0 0 4) gets the
      // term and (1 0 4) does not.
      const int n = st.Axial_Selector - 1;
      if (!(orvl::Nint(hr[(n + 1) % 3]) == 0 && orvl::Nint(hr[(n + 2) % 3]) == 0))
        layer = hr[n] * st.Axial_Values[n] * st.Axial_Values[n] * dsp;
    }
    // A width in time that grows as d^3, since layer itself contains d. Its square over 8 ln 2 is
    // a variance that grows as d^6, hence the factor 6 in ds_dd.
    const float lay = dtt1 * d2 * layer;
    size_var = lay * lay / Eight_Ln2;
    const float es = b.Es, ls2 = b.Size, shift = b.Shift;
    const Resolution_Data_Type& irf = Tp.Irf;
    const float sl_i = profile_work.SL_I(r, pat);
    // Position, rise and decay by the profile function.
    float pos = 0.0f;
    // Phase parameter and instrument contribution are added before use, so a derivative with
    // respect to the phase parameter is that of the sum.
    const float a0 = V(Phase_Slot::Alph0) + irf.Alpha0_i, a1 = V(Phase_Slot::Alph1) + irf.Alpha1_i;
    const float b0 = V(Phase_Slot::Beta0) + irf.Beta0_i, b1 = V(Phase_Slot::Beta1) + irf.Beta1_i;
    if (shape == Peak_Shape::Back_To_Back_Crossover) {
      const float a0t = V(Phase_Slot::Alph0t) + irf.Alpha0t_i, a1t = V(Phase_Slot::Alph1t) + irf.Alpha1t_i;
      const float b0t = V(Phase_Slot::Beta0t) + irf.Beta0t_i, b1t = V(Phase_Slot::Beta1t) + irf.Beta1t_i;
      // At 1/d = Xcross, u is 0 and n_th is 0.5, so both branches count equally. With a positive
      // Wcross, n_th tends to 1 at short d and to 0 at long d.
      const float u = Tp.Wcross * (Tp.Xcross - 1.0f / dsp);
      n_th = 0.5f * orvl::Erfc_Approx(u);
      g_n = 0.5f * orvl::Erfc_Deriv(u);  // dn/du
      const float tt = Tp.Zero + dtt1 * dsp;
      const float te = Tp.Zerot + Tp.Dtt1t_Fix * dsp - Tp.Dtt2t_Fix / dsp;
      // The peak shift and the file's shift move the position as for the other functions.
      pos = shft + shift + sl_i + n_th * tt + (1.0f - n_th) * te;
      // Here pos already holds both zero points and all diffractometer terms, unlike in the other
      // branch. TOF_Stored_Slot relies on this difference when it rebuilds the time.
      t_full = pos;
      dt_dn = tt - te;
      // Only the -1/d in u depends on d, and its derivative is 1 / d^2. Each derivative with
      // respect to d below has a direct part and a part through n_th that uses du_dd.
      const float du_dd = Tp.Wcross / d2;
      dt_dd = n_th * dtt1 + (1.0f - n_th) * (Tp.Dtt1t_Fix + Tp.Dtt2t_Fix / d2) + dt_dn * g_n * du_dd;
      // The blend is taken on the reciprocals of rise and decay and inverted afterwards, which is
      // where the factors -alpha^2 and -beta^2 in the derivatives come from.
      const float at = a0t - a1t / dsp, ath = a0 + a1 * dsp, bt = b0t - b1t / dsp, bth = b0 + b1 * dsp;
      const float aa = (1.0f - n_th) * at + n_th * ath, bb = (1.0f - n_th) * bt + n_th * bth;
      alpha = 1.0f / aa;
      beta = 1.0f / bb;
      da_dn = -alpha * alpha * (ath - at);
      db_dn = -beta * beta * (bth - bt);
      da_dd = -alpha * alpha * ((1.0f - n_th) * a1t / d2 + n_th * a1) + da_dn * g_n * du_dd;
      db_dd = -beta * beta * ((1.0f - n_th) * b1t / d2 + n_th * b1) + db_dn * g_n * du_dd;
    } else {
      // The stored position leaves out Zero and the Dtt2 term, and t_full adds them. Whoever reads
      // Position back must add them too.
      pos = shift + sl_i + shft + dtt1 * dsp;
      t_full = Tp.Zero + pos + dtt2 * d2;
      dt_dd = dtt1 + 2.0f * dtt2 * dsp;
      if (shape == Peak_Shape::Back_To_Back) {
        // ALFI and BETI are per-reflection additions that do not depend on d, so they are missing
        // from the derivatives. The decay varies as 1 / d^4, which gives -4 b1 / d^5.
        alpha = a0 + a1 / dsp + profile_work.ALFI(r, pat);
        beta = b0 + b1 / (d2 * d2) + profile_work.BETI(r, pat);
        da_dd = -a1 / d2;
        db_dd = -4.0f * b1 / (d2 * d2 * dsp);
      } else if (shape == Peak_Shape::Back_To_Back_Moderator) {
        lambda = dsp * Tp.Bank;
        // The reciprocals are kept apart from alpha and beta because the per-reflection additions
        // come after the inversion; derivatives need the square of a_mod or b_mod, not of the sum.
        // The decay does not depend on d here, so db_dd stays 0, and Beta1 acts as kappa.
        a_mod = 1.0f / (a0 + a1 * lambda);
        b_mod = 1.0f / b0;
        alpha = a_mod + profile_work.ALFI(r, pat);
        beta = b_mod + profile_work.BETI(r, pat);
        kappa = b1;
        da_dd = -a_mod * a_mod * a1 * Tp.Bank;
      }
    }
    // The geometric factor, 2 sin(theta) d^4 / 2, follows d as the cell is refined.
    const float d_before = reflections.REFS(r, Refl_Col::D_Spacing, pat);
    if (p.S.Cor == Correction_File::None && d_before > 0.0f && d_before != dsp) {
      // The factor follows the fourth power of the change: d going from 2.00 to 2.02 gives a ratio
      // of 1.01 and raises it by about 4.06 percent. With a correction file the factor is left
      // alone, and Derivatives drops the matching term under the same condition.
      const float ratio = dsp / d_before;
      reflections.REFS(r, Refl_Col::Geometric_Factor, pat) *= ratio * ratio * ratio * ratio;
    }
    reflections.REFS(r, Refl_Col::Position, pat) = pos;
    reflections.REFS(r, Refl_Col::D_Spacing, pat) = dsp;
    reflections.REFS(r, Refl_Col::Tof_Alpha, pat) = alpha;
    reflections.REFS(r, Refl_Col::Tof_Beta, pat) = beta;
    // Widths.
    xi = V(Phase_Slot::Strain_Lorentzian);
    sig2p = V(Phase_Slot::Sig2) + irf.Sig2_i, sig1p = V(Phase_Slot::Sig1) + irf.Sig1_i;
    const float sig0p = V(Phase_Slot::Sig0) + irf.Sig0_i;
    gam2p = V(Phase_Slot::Gam2) + irf.Gamma2_i, gam1p = V(Phase_Slot::Gam1) + irf.Gamma1_i;
    const float gam0p = V(Phase_Slot::Gam0) + irf.Gamma0_i;
    z1 = V(Phase_Slot::Z1), lstr = V(Phase_Slot::LStr);
    // Turns the strain variance into a full width. The absolute value keeps the root defined when
    // the strain model gives a negative es; Derivatives restores the sign.
    hss = Fwhm_Per_Sigma * std::sqrt(std::fabs(es));
    // The Lorentzian width is a series in d: constant terms, then strain with d, then size with
    // d^2. CCI adds an amount for this reflection alone.
    const float gam = dhlo + gam0p + (dyg2 + ls2 + gam2p) * d2 + (gam1p + lstr + xi * hss) * dsp + profile_work.CCI(r, pat);
    // A variance, not a width, with terms in d^0, d^2 and d^4 besides the layer part. It can turn
    // negative while parameters are refined, which the next lines catch before the square root is
    // taken.
    const float sig2 = dhg2 + profile_work.GGI(r, pat) + sig0p + size_var +
                       (dus1 + sig1p + (sig2p + z1) * d2 + (1.0f - xi) * (1.0f - xi) * es) * d2;
    sig_fixed = sig2 < 0.0f;
    if (sig_fixed) {
      Reflection_Note(Tp.Base.Run->Messages, Ctx.Base, r,
                      orvl::List_Write(" => Square of Gaussian-FWHM <0 :", sig2, " for phase no. ", nph, " at TOF:", pos,
                                       " Fixing to HG=1.0e-10"));
      Ctx.Base.Negative_HG = true;
      // HALFG holds the variance for these patterns, so the small value is a sigma squared. Being
      // positive, it keeps the root and the divisions by hg defined.
      profile_work.HALFG(r, pat) = 1.0e-10f;
    } else {
      profile_work.HALFG(r, pat) = sig2;
    }
    if (gam < 0.0f) {
      Reflection_Note(Tp.Base.Run->Messages, Ctx.Base, r,
                      orvl::List_Write(" => Lorentzian-FWHM <0 :", gam, " for phase no. ", nph, " at TOF:", pos,
                                       " Fixing to HL=1.0e-10"));
      Ctx.Base.Negative_HL = true;
      profile_work.HALFL(r, pat) = 1.0e-10f;
    } else {
      profile_work.HALFL(r, pat) = gam;
    }
    const float var = profile_work.HALFG(r, pat);
    const float hg = Fwhm_Per_Sigma * std::sqrt(var);
    float hw = hg, eta = 0.0f;
    // A Lorentzian width of 0.001 or less, negative ones included, is dropped: the peak is pure
    // Gaussian with eta = 0 and H = HG. TOF_Stored_Slot applies the same limit to HALFL, so the
    // two must change together.
    sd.Lorentzian = gam > 0.001f;
    if (sd.Lorentzian) {
      TCH_FWHM_ETA(hg, gam, hw, eta);
      float dh_dhg = 0.0f, dh_dhl = 0.0f, de_ds = 0.0f, de_dl = 0.0f, de_dh = 0.0f;
      TCH_SIGMA_DERIVATIVES(var, gam, hw, dh_dhg, dh_dhl, de_ds, de_dl, de_dh);
      // The slot keeps derivatives with respect to the variance and the Lorentzian width, because
      // these are the quantities the parameters act on. The factor 2.7725887 / hg converts from
      // the Gaussian width to the variance.
      sd.dH_dS = hg > 0.0f ? dh_dhg * 2.7725887f / hg : 0.0f;
      sd.dEta_dS = de_ds;
      sd.dH_dG = dh_dhl;
      sd.dEta_dG = de_dl;
    } else {
      sd.dH_dS = hg > 0.0f ? 2.7725887f / hg : 0.0f;
      sd.dEta_dS = sd.dH_dG = sd.dEta_dG = 0.0f;
    }
    profile_work.GAM(r, pat) = eta;
    reflections.REFS(r, Refl_Col::Fwhm, pat) = hw;
    sd.H = hw;
    sd.HG = hg;
    sd.Eta = eta;
  }

  float Structure_Factor(std::int32_t r, const Reflection_Base_Type& b, float s2, std::span<float> deriv) {
    return Reflection_Structure_Factor(Tp.Base.Run->Reflections, Tp.Base.Run->Messages, Ctx.Base, Tp.Base.Pat, r, b, s2, deriv, Tp.Base.Run->Profile.TOF_Told);
  }
  Correction_Reflection_Type Correction(const Reflection_Base_Type& b, float s2) const {
    return {1, b.Q, s2, b.Hr, 0.0f};
  }

  // Completes the slot from the members left by Place; the widths, mixing and Lorentzian flag were
  // already written there. Weight must be taken after Place, which may have rescaled the geometric
  // factor.
  void Fill_Slot(std::int32_t r, const Reflection_Base_Type& b, float f2) {
    TOF_Slot_Type& sd = *Sd;
    sd.Phase = b.Phase;
    sd.Npr = b.Ph->Settings.Npr;
    sd.T = t_full;
    sd.D = dsp;
    sd.Alpha = alpha;
    sd.Beta = beta;
    sd.Kappa = kappa;
    sd.Intensity = f2;
    sd.Weight = Tp.Base.Run->Reflections.REFS(r, Refl_Col::Geometric_Factor, Tp.Base.Pat) * b.Ph->V[Phase_Slot::Scale];
    // Deriv_TOF skips slots without this mark.
    sd.Placed = true;
  }

  std::span<float> Intensity_Derivs() { return Begin_Partials(Ctx); }

  // Fills the scratch rows with the derivative of each quantity with respect to each refined
  // parameter, then packs them into the slot. The formulas mirror those in Place term by term, so
  // a change to a width or position there needs the same change here.
  void Derivatives(std::int32_t, const Reflection_Base_Type& b, float f2) {
    const CW_Pattern_Type& p = Tp.Base;
    const CW_Phase_Type& ph = *b.Ph;
    const Peak_Shape shape = ph.Settings.Npr;
    const auto ref = [&](int s) -> const Param_Ref_Type& { return ph.R[static_cast<std::size_t>(s)]; };
    const auto& set = b.Set;
    const auto& set_no = b.Set_No;
    const float dus1 = set[3], dyg2 = set[4];
    const float dtt1 = p.S.Dtt1_Fix;
    const float es = b.Es, ls2 = b.Size;
    const Model_Derivs_Type &dstr = b.DStr, &dsiz = b.DSiz;
    // Partial derivatives of the quantities of the reflection, begun by Intensity_Derivs.
    auto& J = Ctx.Scratch;
    const auto add = [&](TOF_Quantity k_, const Param_Ref_Type& rf, float v) { Add_Derivative(J[k_], rf, v); };
    const float i = f2;
    const Param_Ref_Type& zero = p.Global_Ref[Global_Slot::Zero];
    const Param_Ref_Type& d1 = p.Global_Ref[Global_Slot::Dtt1];
    // Peak-shift model and the individual shift: the position.
    Shift_Model_Terms(ph, b.DShf, [&](const Param_Ref_Type& rf, float ds) { add(Q_Pos, rf, ds); });
    // The individual values of a reflection have their own parameter numbers in Set_No, in the
    // order of Set: variance, Lorentzian width, shift, variance with d^2, Lorentzian width with
    // d^2.
    add(Q_Pos, {set_no[2], 1.0f}, 1.0f);
    if (shape == Peak_Shape::Back_To_Back_Crossover) {
      const float nt = n_th, ne = 1.0f - n_th;
      add(Q_Pos, zero, nt);
      add(Q_Pos, d1, nt * dsp);
      add(Q_Pos, p.Global_Ref[Global_Slot::Zerot], ne);
      add(Q_Pos, p.Global_Ref[Global_Slot::Dtt1t], ne * dsp);
      add(Q_Pos, p.Global_Ref[Global_Slot::Dtt2t], -ne / dsp);
      // The cross-over moves the position, the rise and the decay through n.
      const float du[2] = {Tp.Wcross, Tp.Xcross - 1.0f / dsp};
      const Param_Ref_Type* cross[2] = {&p.Global_Ref[Global_Slot::X_Cross], &p.Global_Ref[Global_Slot::Width]};
      for (int c = 0; c < 2; ++c) {
        add(Q_Pos, *cross[c], dt_dn * g_n * du[c]);
        add(Q_Alpha, *cross[c], da_dn * g_n * du[c]);
        add(Q_Beta, *cross[c], db_dn * g_n * du[c]);
      }
      const float a2 = alpha * alpha, b2 = beta * beta;
      add(Q_Alpha, ref(Phase_Slot::Alph0), -a2 * nt);
      add(Q_Alpha, ref(Phase_Slot::Alph1), -a2 * nt * dsp);
      add(Q_Beta, ref(Phase_Slot::Beta0), -b2 * nt);
      add(Q_Beta, ref(Phase_Slot::Beta1), -b2 * nt * dsp);
      add(Q_Alpha, ref(Phase_Slot::Alph0t), -a2 * ne);
      // The sign is positive because a1t enters the reciprocal as -a1t / d, and inverting brings a
      // second minus.
      add(Q_Alpha, ref(Phase_Slot::Alph1t), a2 * ne / dsp);
      add(Q_Beta, ref(Phase_Slot::Beta0t), -b2 * ne);
      add(Q_Beta, ref(Phase_Slot::Beta1t), b2 * ne / dsp);
    } else {
      add(Q_Pos, zero, 1.0f);
      add(Q_Pos, d1, dsp);
      add(Q_Pos, p.Global_Ref[Global_Slot::Dtt2], d2);
      if (shape == Peak_Shape::Back_To_Back) {
        add(Q_Alpha, ref(Phase_Slot::Alph0), 1.0f);
        add(Q_Alpha, ref(Phase_Slot::Alph1), 1.0f / dsp);
        add(Q_Beta, ref(Phase_Slot::Beta0), 1.0f);
        add(Q_Beta, ref(Phase_Slot::Beta1), 1.0f / (d2 * d2));
      } else if (shape == Peak_Shape::Back_To_Back_Moderator) {
        add(Q_Alpha, ref(Phase_Slot::Alph0), -a_mod * a_mod);
        add(Q_Alpha, ref(Phase_Slot::Alph1), -a_mod * a_mod * lambda);
        add(Q_Beta, ref(Phase_Slot::Beta0), -b_mod * b_mod);
        // Beta1 is kappa itself in this function, so its derivative goes to Q_Kappa instead of
        // Q_Beta.
        add(Q_Kappa, ref(Phase_Slot::Beta1), 1.0f);
      }
    }
    // Variance.
    float ds_dd = 0.0f;
    if (!sig_fixed) {
      add(Q_Sig2, ref(Phase_Slot::Sig2), d2 * d2);
      add(Q_Sig2, ref(Phase_Slot::Sig1), d2);
      add(Q_Sig2, ref(Phase_Slot::Sig0), 1.0f);
      add(Q_Sig2, ref(Phase_Slot::Z1), d2 * d2);
      add(Q_Sig2, {set_no[0], 1.0f}, 1.0f);
      add(Q_Sig2, {set_no[3], 1.0f}, d2);
      for (int n = 0; n < 15; ++n) add(Q_Sig2, ref(Phase_Slot::Str1 + n), (1.0f - xi) * (1.0f - xi) * d2 * dstr[n]);
      // Derivative of (1 - xi)^2 es d^2 with respect to xi; the matching Lorentzian term is hss d
      // below.
      add(Q_Sig2, ref(Phase_Slot::Strain_Lorentzian), -2.0f * (1.0f - xi) * es * d2);
      ds_dd = 2.0f * (dus1 + sig1p) * dsp + 4.0f * (sig2p + z1) * d2 * dsp +
              2.0f * (1.0f - xi) * (1.0f - xi) * es * dsp + 6.0f * size_var / dsp;
    }
    // Lorentzian width.
    float dg_dd = 0.0f;
    // The flag set by Place decides: a dropped Lorentzian part must have no derivatives, or
    // parameters without effect on the profile would get shifts.
    if (Sd->Lorentzian) {
      add(Q_Gam, ref(Phase_Slot::Gam2), d2);
      add(Q_Gam, ref(Phase_Slot::Gam1), dsp);
      add(Q_Gam, ref(Phase_Slot::Gam0), 1.0f);
      add(Q_Gam, ref(Phase_Slot::LStr), dsp);
      add(Q_Gam, ref(Phase_Slot::Strain_Lorentzian), hss * dsp);
      add(Q_Gam, {set_no[1], 1.0f}, 1.0f);
      add(Q_Gam, {set_no[4], 1.0f}, d2);
      for (int n = 0; n < 9; ++n) add(Q_Gam, ref(Phase_Slot::LorSiz + n), dsiz[n] * d2);
      // f divides by hss, so the strain terms are left out where the strain vanishes.
      if (hss > 1.0e-10f) {
        // d sqrt|Es| / dEs = sign(Es) / (2 sqrt|Es|)
        const float f = xi * dsp * Fwhm_Per_Sigma * Fwhm_Per_Sigma / (2.0f * hss) * (es < 0.0f ? -1.0f : 1.0f);
        for (int n = 0; n < 15; ++n) add(Q_Gam, ref(Phase_Slot::Str1 + n), f * dstr[n]);
      }
      dg_dd = 2.0f * (dyg2 + ls2 + gam2p) * dsp + (gam1p + lstr + xi * hss);
    }
    // Dtt1 also scales the strain (as its square), the size and the layer terms.
    if (dtt1 != 0.0f) {
      // A term proportional to Dtt1^m has the derivative m times the term over Dtt1. The strain
      // and layer variances go with m = 2, the size and strain widths in the Lorentzian part with
      // m = 1, and a zero Dtt1 is excluded above.
      if (!sig_fixed) add(Q_Sig2, d1, (2.0f * (1.0f - xi) * (1.0f - xi) * es * d2 + 2.0f * size_var) / dtt1);
      if (Sd->Lorentzian) add(Q_Gam, d1, (ls2 * d2 + xi * hss * dsp) / dtt1);
    }
    // The cell and the propagation vector act through d.
    const float di_dd = p.S.Cor == Correction_File::None ? 4.0f * i / dsp : 0.0f;  // the geometric factor's d^4
    // The moderator function reads d through kappa lambda^2 alone: d moves it as a kappa of
    // 2 kappa / d would.
    const float dk_dd = shape == Peak_Shape::Back_To_Back_Moderator ? 2.0f * kappa / dsp : 0.0f;
    // From d = Q^(-1/2) follows dd/dQ = -d^3 / 2; for d = 2 this is -4.
    const float dd_dq = -0.5f * d2 * dsp;
    Metric_Terms(ph, b, [&](const Param_Ref_Type& rf, float sign, float g) {
      // sign times g is the change of Q with the parameter, and multiplying by dd_dq turns it into
      // a change of d. Each quantity then follows through its own derivative with respect to d.
      const float dd_dp = sign * dd_dq * g;
      add(Q_Int, rf, di_dd * dd_dp);
      add(Q_Kappa, rf, dk_dd * dd_dp);
      add(Q_Pos, rf, dt_dd * dd_dp);
      add(Q_Sig2, rf, ds_dd * dd_dp);
      add(Q_Gam, rf, dg_dd * dd_dp);
      add(Q_Alpha, rf, da_dd * dd_dp);
      add(Q_Beta, rf, db_dd * dd_dp);
    });
    // The quantities other than the intensity are scaled by it at the point.
    Store_Partials(Ctx, *Sd, p.NPar);
  }
};

}  // namespace

// A new geometry is made for each reflection, so members that a profile function does not set,
// such as alpha for the pseudo-Voigt, hold their defaults and not the values of the previous
// reflection.
void Ycalc_TOF(const TOF_Pattern_Type& tp, TOF_Context_Type& ctx, std::int32_t r) {
  TOF_Geometry g{{tp, ctx}};
  Reflection_Terms(g, r);
}
// ----------------------------------------------------------------------------
// Profile at a point
// ----------------------------------------------------------------------------

float Deriv_TOF(const TOF_Pattern_Type& tp, TOF_Context_Type& ctx, std::int32_t i, float t, std::int32_t first,
                std::int32_t last) {
  const CW_Pattern_Type& p = tp.Base;
  std::span<float> deriv(ctx.Base.Shape.Deriv);
  // Derivatives are needed only for measured data with at least one refined parameter; otherwise
  // the cheaper calls without kd are used.
  const bool refine = Is_Measured(p.S.Job) && p.NPar > 0;
  std::fill(deriv.begin(), deriv.end(), 0.0f);
  // A context may read slots that belong to another one; without them it uses its own.
  const std::vector<TOF_Slot_Type>& slots = ctx.Shared_Slots != nullptr ? *ctx.Shared_Slots : ctx.Slots;
  const std::int32_t ns = static_cast<std::int32_t>(slots.size());
  float yc = 0.0f;
  const Point_Pair_Recorder pairs(ctx.Base.Pairs, first, last);
  // A first of 0 or less means that no reflection reaches this point. The loop is then skipped,
  // but Finish_Point still records the zero intensity and the residual.
  for (std::int32_t r = first; first > 0 && r <= last; ++r) {
    // The slots form a ring: with 100 of them, reflection 205 lies in slot 5. The range first to
    // last must therefore not exceed the slot count, or two reflections would read the same slot.
    const TOF_Slot_Type& sd = slots[static_cast<std::size_t>(r % ns)];
    if (!sd.Placed) continue;
    const float delta = t - sd.T;
    float omega = 0.0f, dpos = 0.0f, dh = 0.0f, deta = 0.0f;
    orvl::Deriv_TOF_Type kd;
    if (sd.Npr == Peak_Shape::TCH_Pseudo_Voigt) {
      float ds = 0.0f, dd = 0.0f;
      // The pseudo-Voigt is used in its symmetric form, with both asymmetry values zero and both
      // switches off. It returns its derivative with respect to the position directly.
      orvl::Asym_Axial_Divergence(sd.Eta, sd.H, 0.0f, 0.0f, t, sd.T, dpos, dh, deta, ds, dd, omega, false, false);
    } else if (sd.Npr == Peak_Shape::Back_To_Back_Moderator) {
      if (refine)
        orvl::Prof_BackToBack_Moderator(delta, sd.D, sd.Alpha, sd.Beta, sd.H, sd.Eta, sd.Kappa, tp.Bank, sd.Lorentzian,
                                        omega, kd);
      else
        orvl::Prof_BackToBack_Moderator(delta, sd.D, sd.Alpha, sd.Beta, sd.H, sd.Eta, sd.Kappa, tp.Bank, sd.Lorentzian,
                                        omega);
    } else {
      if (refine)
        orvl::Prof_BackToBack_PVoigt(delta, sd.Alpha, sd.Beta, sd.H, sd.Eta, sd.Lorentzian, omega, kd);
      else
        orvl::Prof_BackToBack_PVoigt(delta, sd.Alpha, sd.Beta, sd.H, sd.Eta, sd.Lorentzian, omega);
    }
    if (sd.Npr != Peak_Shape::TCH_Pseudo_Voigt) {
      // The back-to-back functions differentiate with respect to delta = t - T, so the derivative
      // with respect to the position T has the opposite sign.
      dpos = -kd.Dt;
      dh = kd.Fwhm;
      deta = kd.Eta;
    }
    yc += sd.Intensity * sd.Weight * omega;
    pairs.Set(r, omega);
    if (!refine) continue;
    const float c = sd.Intensity * sd.Weight;
    std::array<float, TOF_Quantities> k{};
    // The intensity is the variable here, so it is not a factor; the other quantities carry it in
    // c.
    k[Q_Int] = sd.Weight * omega;
    k[Q_Pos] = c * dpos;
    // Variance and Lorentzian width act on the profile through both H and eta, hence two products
    // each.
    k[Q_Sig2] = c * (dh * sd.dH_dS + deta * sd.dEta_dS);
    k[Q_Gam] = c * (dh * sd.dH_dG + deta * sd.dEta_dG);
    k[Q_Alpha] = c * kd.Alfa;
    k[Q_Beta] = c * kd.Beta;
    k[Q_Kappa] = c * kd.Kappa;
    Accumulate_Partials(deriv, sd, k);
  }
  const float counts = Finish_Point(tp, ctx, i, t, yc, refine);
  pairs.Finish();
  return counts;
}

// ----------------------------------------------------------------------------
// Reflections as the store holds them
// ----------------------------------------------------------------------------

TOF_Slot_Type TOF_Stored_Slot(const TOF_Pattern_Type& tp, std::int32_t r) {
  const CW_Pattern_Type& p = tp.Base;
  const Model_Type& model = p.Run->Model;
  const Reflections_Type& reflections = p.Run->Reflections;
  const Profile_Work_Type& profile_work = p.Run->Profile_Work;
  const std::int32_t pat = p.Pat;
  TOF_Slot_Type sd;
  const std::int32_t nph = Refl_Phase(reflections.IREFS(r, pat));
  if (nph < 1 || nph >= static_cast<std::int32_t>(p.Phases.size())) return sd;
  const CW_Phase_Type& ph = p.Phases[nph];
  if (!ph.Settings.Contributes) return sd;
  const bool energy = p.S.Uni == X_Unit::Energy;
  const Peak_Shape shape = ph.Settings.Npr;
  const float d = reflections.REFS(r, Refl_Col::D_Spacing, pat);
  // Written as a negated comparison so that a NaN spacing is rejected as well.
  if (!(d > 0.0f) || (!energy && !Has_Time_Of_Flight_Form(shape))) return sd;
  sd.Phase = nph;
  sd.Npr = ph.Settings.Npr;
  sd.D = d;
  sd.H = reflections.REFS(r, Refl_Col::Fwhm, pat);
  sd.Alpha = reflections.REFS(r, Refl_Col::Tof_Alpha, pat);
  sd.Beta = reflections.REFS(r, Refl_Col::Tof_Beta, pat);
  // Kappa is not kept in the store and is formed again from the same sum as in Place.
  sd.Kappa = shape == Peak_Shape::Back_To_Back_Moderator ? ph.V[Phase_Slot::Beta1] + tp.Irf.Beta1_i : 0.0f;
  sd.Eta = profile_work.GAM(r, pat);
  sd.Lorentzian = energy ? shape == Peak_Shape::TCH_Pseudo_Voigt : profile_work.HALFL(r, pat) > 0.001f;
  const float pos = reflections.REFS(r, Refl_Col::Position, pat);
  if (energy)
    sd.T = model.GLOBAL_PARAMS(Global_Slot::Zero, pat).Value + pos + p.S.Dtt2_Fix / (d * d);
  else
    sd.T = shape == Peak_Shape::Back_To_Back_Crossover ? pos : tp.Zero + pos + p.S.Dtt2_Fix * d * d;
  Energy_Slot_Shape(sd, ph, pos);
  sd.Intensity = reflections.FF(r, pat) * reflections.CORR(r, pat);
  sd.Weight = reflections.REFS(r, Refl_Col::Geometric_Factor, pat) * ph.V[Phase_Slot::Scale];
  sd.Reach = p.S.Wdt * sd.H;
  // A usable slot needs a finite position and a positive width, because TOF_Reflection_Profile
  // divides by H.
  sd.Placed = std::isfinite(sd.T) && sd.H > 0.0f;
  return sd;
}

// Gives the profile value of one reflection at x, not multiplied by the slot's Intensity or
// Weight. The arguments are reset first so that nothing from the previous reflection remains in
// the shared context.
float TOF_Reflection_Profile(const TOF_Pattern_Type& tp, Profile_Context_Type& pc, const TOF_Slot_Type& sd, float x) {
  if (!sd.Placed) return 0.0f;
  Profile_Args_Type& a = pc.Args;
  a = Profile_Args_Type{};
  a.Phase = sd.Phase;
  a.Delta = x - sd.T;
  a.Fwhm = sd.H;
  a.TwoTheta = x;
  a.TwoTheta0 = sd.T;
  pc.Shape.SHAPE1 = sd.Npr == Peak_Shape::TCH_Pseudo_Voigt ? sd.Eta : sd.Shape_0;
  const float u = a.Delta / sd.H;
  if (tp.Base.S.Uni == X_Unit::Energy) {
    // Beyond the reach the value is zero; the negated test also returns zero for a NaN distance.
    if (!(std::fabs(a.Delta) <= sd.Reach)) return 0.0f;
    Energy_Shape_Values(sd, pc);
    return PROFILE_FUNCTION(tp.Base.Run->Model, pc, tp.Base.Pat, sd.Npr, u * u);
  }
  a.TofAlpha = sd.Alpha;
  a.TofBeta = sd.Beta;
  a.TofFwhm = sd.H;
  // Below the Lorentzian limit the mixing is passed as zero, giving the Gaussian form as in
  // Deriv_TOF.
  a.TofEta = sd.Lorentzian ? sd.Eta : 0.0f;
  a.TofPar5 = sd.Kappa;
  a.TofPar6 = sd.D;
  return PROFILE_FUNCTION(tp.Base.Run->Model, pc, tp.Base.Pat, sd.Npr, u * u);
}

// Range of times over which a reflection is counted. The rise widens the early side and the decay
// the late side. For Wdt = 5, H = 10, Alpha = 0.1 and Beta = 0.02, lo is 5 (10 + 13.9) = 119 and
// hi is 5 (10 + 69.3) = 397.
std::array<float, 2> TOF_Reach(const TOF_Pattern_Type& tp, const TOF_Slot_Type& sd) {
  const float w = tp.Base.S.Wdt;
  float lo = w * sd.H, hi = lo;
  if (tp.Base.S.Uni == X_Unit::Time_Of_Flight && sd.Npr != Peak_Shape::TCH_Pseudo_Voigt) {
    // 1.3862944 = ln 4: the exponential's fall to a quarter.
    if (sd.Alpha > 0.0f) lo = w * (sd.H + 1.3862944f / sd.Alpha);
    if (sd.Beta > 0.0f) hi = w * (sd.H + 1.3862944f / sd.Beta);
  }
  return {sd.T - lo, sd.T + hi};
}

// ----------------------------------------------------------------------------
// Entries on the store
// ----------------------------------------------------------------------------

/// The one context of the store entries, for time-of-flight or energy patterns (a member of
/// the run record, profile_state.hpp).
struct TOF_Cycle_State {
  // Pattern and reflection last worked on. Store_Ycalc compares both with its arguments to decide
  // whether the pattern must be loaded again.
  std::int32_t Pat = 0;
  std::int32_t Last_Reflection = 0;
  TOF_Pattern_Type Pattern;
  TOF_Context_Type Context;
};

namespace {

using Cycle_State = TOF_Cycle_State;

Cycle_State& Cycle(Profile_State_Type& profile) { return profile.TOF_Cycle.Get(); }

// Loads the pattern with the current parameter values and empties the slots, so reflections placed
// before this call must be computed again.
void Start_Cycle(Run_Type& run, std::int32_t pat) {
  Limits_Type& limits = run.Limits;
  Lsq_Work_Type& lsq = run.Lsq;
  Cycle_State& c = Cycle(run.Profile);
  c.Pat = pat;
  c.Pattern = Load_TOF_Pattern(run, pat);
  Prepare_TOF_Context(c.Pattern, c.Context, limits.MaxOVERL);
  c.Last_Reflection = 0;
  CW_Context_Type& b = c.Context.Base;
  // These are views into the arrays of the least-squares work, not copies, and must not outlive
  // their allocation. Arrays that are not allocated give an empty span or a null pointer.
  b.Vx = lsq.VX.Allocated() ? std::span<float>(lsq.VX.Data(), lsq.VX.Size()) : std::span<float>();
  b.Rjac = lsq.RJAC.Allocated() ? lsq.RJAC.Data() : nullptr;
  b.Rjac_Ld = lsq.RJAC.Allocated() ? lsq.RJAC.Extent(0) : 0;
}

void Store_Ycalc(Run_Type& run, void (*ycalc)(const TOF_Pattern_Type&, TOF_Context_Type&, std::int32_t),
                 std::int32_t r, std::int32_t pat, std::int32_t& negative_hg, std::int32_t& negative_hl) {
  Cycle_State& c = Cycle(run.Profile);
  // A reflection number that does not increase marks a new cycle: after 1 to 200, a call with 1
  // reloads the pattern and so picks up changed parameters. Calls within a cycle must go in
  // ascending order, otherwise every step back discards the slots.
  if (c.Pat != pat || r <= c.Last_Reflection) Start_Cycle(run, pat);
  c.Last_Reflection = r;
  c.Context.Base.Negative_HG = c.Context.Base.Negative_HL = false;
  ycalc(c.Pattern, c.Context, r);
  // The caller's flags are only ever set to -1 here; clearing them before a cycle is up to the
  // caller.
  if (c.Context.Base.Negative_HG) negative_hg = -1;
  if (c.Context.Base.Negative_HL) negative_hl = -1;
}

void Store_Deriv(Run_Type& run,
                 float (*deriv)(const TOF_Pattern_Type&, TOF_Context_Type&, std::int32_t, float, std::int32_t,
                                std::int32_t),
                 std::int32_t i, std::int32_t pat, float x, std::int32_t first, std::int32_t last) {
  Lsq_Work_Type& lsq = run.Lsq;
  Cycle_State& c = Cycle(run.Profile);
  // Reloads only on a change of pattern, and the slots are then empty. The reflections of the
  // pattern must therefore have gone through Store_Ycalc first for their peaks to count.
  if (c.Pat != pat) Start_Cycle(run, pat);
  deriv(c.Pattern, c.Context, i, x, first, last);
  // Copies the point's derivatives out for readers of the run record, up to the shorter of the two
  // lengths.
  if (lsq.DERIV.Allocated())
    for (std::int32_t n = 1; n <= std::min<std::int32_t>(c.Pattern.Base.NPar, static_cast<std::int32_t>(lsq.DERIV.Size()));
         ++n)
      lsq.DERIV(n) = c.Context.Base.Shape.Deriv[n];
}

}  // namespace

void YCALC_TOF(Run_Type& run, std::int32_t r, std::int32_t pat, std::int32_t& negative_hg, std::int32_t& negative_hl) {
  Store_Ycalc(run, &Ycalc_TOF, r, pat, negative_hg, negative_hl);
}
void DERIV_TOF(Run_Type& run, std::int32_t i, std::int32_t pat, float t, std::int32_t first, std::int32_t last) {
  Store_Deriv(run, &Deriv_TOF, i, pat, t, first, last);
}
// Energy patterns share the single cycle state with time-of-flight ones, which works because a
// different pattern number causes a reload.
void YCALC_ENERGY(Run_Type& run, std::int32_t r, std::int32_t pat, std::int32_t& negative_hg,
                  std::int32_t& negative_hl) {
  Store_Ycalc(run, &Ycalc_Energy, r, pat, negative_hg, negative_hl);
}
void DERIV_ENERGY(Run_Type& run, std::int32_t i, std::int32_t pat, float e, std::int32_t first, std::int32_t last) {
  Store_Deriv(run, &Deriv_Energy, i, pat, e, first, last);
}

// Fills in positions and widths for reflections that have none yet, using a local context so that
// the cycle state in the run record stays as it is.
void Place_Dispersive_Reflections(Run_Type& run, std::int32_t pat, std::int32_t nref) {
  const Reflections_Type& reflections = run.Reflections;
  TOF_Pattern_Type p = Load_TOF_Pattern(run, pat);
  // Set before the context is prepared, so no room is made for parameters and no partial
  // derivatives are collected.
  p.Base.NPar = 0;
  TOF_Context_Type ctx;
  // One slot is enough, since the results wanted are those written to the reflection store and
  // each reflection may overwrite the slot of the one before.
  Prepare_TOF_Context(p, ctx, 1);
  const bool energy = p.Base.S.Uni == X_Unit::Energy;
  for (std::int32_t r = 1; r <= nref; ++r)
    if (!(reflections.REFS(r, Refl_Col::Fwhm, pat) > 0.0f)) energy ? Ycalc_Energy(p, ctx, r) : Ycalc_TOF(p, ctx, r);
}

}  // namespace ks
