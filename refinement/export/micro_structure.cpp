// micro_structure.cpp
// The line-broadening analysis of each reflection and the header of the micro-structural
// analysis file (.mic). The refined widths of a reflection less the instrumental widths of
// the resolution function give the sample's broadening; its size and strain parts, combined
// by the Thompson-Cox-Hastings rule, give integral breadths in reciprocal-lattice units,
// the apparent size (Scherrer form, 1/beta) and the maximum strain (beta d / 2).
#include "refinement/export/micro_structure.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/profile/broadening.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace ks {

namespace {

constexpr float Pi = 3.14159265f;
constexpr float Rad = Pi / 180.0f;
constexpr float Sqrt_Pi_Ln2 = 2.1289341f;  // sqrt(pi / ln 2)

float Slot(Model_Type& model, std::int32_t ph, std::int32_t s, std::int32_t p) {
  return model.PHASE_PARAMS(ph, s, p).Value;
}

/// The six metric coefficients A..F of the phase in the pattern as the quadratic form of
/// the broadening models: A, B, C on the diagonal, D at (2,3), E at (1,3), F at (1,2).
std::array<std::array<float, 3>, 3> Metric_Form(Model_Type& model, std::int32_t ph, std::int32_t p) {
  std::array<std::array<float, 3>, 3> m{};
  m[0][0] = Slot(model, ph, Phase_Slot::Cell, p);
  m[1][1] = Slot(model, ph, Phase_Slot::Cell + 1, p);
  m[2][2] = Slot(model, ph, Phase_Slot::Cell + 2, p);
  m[1][2] = Slot(model, ph, Phase_Slot::Cell + 3, p);
  m[0][2] = Slot(model, ph, Phase_Slot::Cell + 4, p);
  m[0][1] = Slot(model, ph, Phase_Slot::Cell + 5, p);
  return m;
}

/// Full width and mixing of the Thompson-Cox-Hastings combination; both 0 when the two
/// widths together are below `floor` (no broadening: the mixing would be 0/0).
void Combined_Width(float hg, float hl, float floor, float& h, float& eta) {
  h = eta = 0.0f;
  if (std::fabs(hg) + std::fabs(hl) < floor) return;
  TCH_FWHM_ETA(hg, hl, h, eta);
  if (!std::isfinite(eta)) eta = 0.0f;
}

}  // namespace

float Pseudo_Voigt_Breadth(float h, float eta) { return 0.5f * h / (eta / Pi + (1.0f - eta) / Sqrt_Pi_Ln2); }

void SIZE_STRAIN_ANALYSIS(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                          const Profile_Work_Type& profile_work, std::int32_t ipatt, std::int32_t iref, float icalc,
                          float iobs, float& sum_size, float& sum_strain, float& sum_size2, float& sum_strain2,
                          std::int32_t& size_limited, std::int32_t& strain_limited) {
  size_limited = strain_limited = 0;
  const std::int32_t p = ipatt, k = iref;
  if (p < 1 || p > NPATT || k < 1 || !reflections.IREFS.Allocated() ||
      k > static_cast<std::int32_t>(reflections.IREFS.Extent(0)) ||
      p > static_cast<std::int32_t>(reflections.IREFS.Extent(1)))
    return;
  const auto& it = model.Pattern_Data_Set(p).Items;
  const std::int32_t code = reflections.IREFS(k, p);
  const std::int32_t ph = Refl_Phase(code);
  if (ph < 1 || ph > NPHT) return;
  const Refl_Indices_Type hkl = Refl_Indices(code);
  const std::int32_t ivk = reflections.IHKL(k, p);
  const std::int32_t nvk = std::clamp(model.Phase_Data_Set(ph).Items.Nvk, 0, N_EQ);
  const bool satellite = nvk != 0 && ivk != 0;
  std::array<float, 3> hr = {static_cast<float>(hkl.H), static_cast<float>(hkl.K), static_cast<float>(hkl.L)};
  if (satellite && ivk >= 1 && ivk <= nvk)
    for (int c = 0; c < 3; ++c) hr[static_cast<std::size_t>(c)] += model.KVEC_PARAMS(ph, ivk, c + 1).Value;
  const auto m = Metric_Form(model, ph, p);

  const float hpvo = reflections.REFS(k, Refl_Col::Fwhm, p), tth = reflections.REFS(k, Refl_Col::Position, p),
              d = reflections.REFS(k, Refl_Col::D_Spacing, p), eta = profile_work.GAM(k, p);
  float hgo = profile_work.HALFG(k, p);
  const float hlo = profile_work.HALFL(k, p);
  const float s = d != 0.0f ? 1.0f / d : 0.0f, s2 = s * s;
  const float beta_vo_deg = Pseudo_Voigt_Breadth(hpvo, eta);
  float hgi = 0.0f, hli = 0.0f;
  if (it.Uni == X_Unit::Two_Theta) {
    hgi = std::sqrt(std::fabs(profile_work.GGI(k, p)));
    hli = profile_work.CCI(k, p);
  } else if (it.Uni == X_Unit::Time_Of_Flight) {
    const auto& rd = profile_work.RESOLUTION_DATA(p);
    hgo = 2.35482f * std::sqrt(std::fabs(profile_work.HALFG(k, p)));
    hgi = 2.35482f * std::sqrt(std::fabs(rd.Sig0_i + rd.Sig1_i * d * d + rd.Sig2_i * d * d * d * d));
    hli = rd.Gamma0_i + rd.Gamma1_i * d + rd.Gamma2_i * d * d;
  }
  const float hg2 = hgo * hgo - hgi * hgi, hl = hlo - hli;
  float h_tch = 0.0f, eta_tch = 0.0f;
  Combined_Width(std::sqrt(std::fabs(hg2)), hl, 1.0e-30f, h_tch, eta_tch);
  const float beta_tch_deg = Pseudo_Voigt_Breadth(h_tch, eta_tch);
  const int u = Micro_File_Unit;
  if (hg2 < 0.0f || hl < 0.0f) {
    (void)orvl::Unit_Write(u, "(7F8.4,3I6,I6,A)", s, hgo, hgi, hlo, hli, hg2, hl, hkl.H, hkl.K, hkl.L, ivk,
                           " <- Resolution limited");
    size_limited = strain_limited = 1;
    return;
  }
  if (it.Uni != X_Unit::Two_Theta) return;

  float dst2 = 0.0f, fsz = 0.0f;
  STRAIN(limits, model, p, k, hr[0], hr[1], hr[2], ph, dst2, s2, m);
  SIZE_BROADENING(limits, model, reflections, p, k, 1, hr[0], hr[1], hr[2], ph, fsz, s2, m);
  float gs = 0.0f, ls = 0.0f;
  if (reflections.SPEC_REF.Allocated() && reflections.SPEC_REF(k, p)) {
    const std::int32_t e = reflections.ICOD(k, p);
    if (e >= 1 && e + 1 <= MPAR) gs = Slot(model, ph, e, p), ls = Slot(model, ph, e + 1, p);
  }
  const float theta = tth / 2.0f;
  const float c = orvl::Cos_Deg_sp(theta), t = orvl::Tan_Deg_sp(theta);
  const float z = Slot(model, ph, Phase_Slot::Strain_Lorentzian, p);
  const float hgs = t * std::sqrt(std::fabs(gs + dst2 * (1.0f - z) * (1.0f - z) + Slot(model, ph, Phase_Slot::U, p)));
  const float hls = (std::sqrt(std::fabs(dst2)) * z + Slot(model, ph, Phase_Slot::X, p)) * t;
  const float hgz = std::sqrt(std::fabs(Slot(model, ph, Phase_Slot::GauSiz, p))) / c;
  const float hlz = (ls + fsz + Slot(model, ph, Phase_Slot::Y, p)) / c;
  float hs = 0.0f, eta_s = 0.0f, hz = 0.0f, eta_z = 0.0f;
  Combined_Width(hgs, hls, 1.0e-6f, hs, eta_s);
  Combined_Width(hgz, hlz, 1.0e-6f, hz, eta_z);

  const float f = c / it.Lambda1;
  float beta_l = hl * 0.027415568f * f;
  float beta_g = std::sqrt(std::fabs((0.018578455f * hgo) * (0.018578455f * hgo) -
                                     (0.018578455f * hgi) * (0.018578455f * hgi))) * f;
  float beta = beta_l;
  if (beta_g > 1.0e-8f) {
    const float kappa = std::fabs(beta_l / (1.7724539f * beta_g));
    beta = beta_g / ((-0.88622695f - 0.234f * std::exp(-2.176f * kappa)) * kappa +
                     0.5f * std::sqrt(Pi * kappa * kappa + 4.0f));
  }
  float beta_vo = beta_vo_deg * Rad * f, beta_tch = beta_tch_deg * Rad * f;
  const float beta_s = Pseudo_Voigt_Breadth(hs, eta_s) * Rad * f, beta_z = Pseudo_Voigt_Breadth(hz, eta_z) * Rad * f;
  float size = 99999.0f, strain = 0.0f;
  if (beta_z < 1.0e-5f) {
    size_limited = 1;
  } else {
    size = 1.0f / beta_z;
    sum_size += size;
    sum_size2 += size * size;
  }
  if (beta_s < 1.0e-5f) {
    strain_limited = 1;
  } else {
    strain = 0.5f * beta_s / s * 1.0e4f;
    sum_strain += strain;
    sum_strain2 += strain * strain;
  }
  beta_g *= 1000.0f, beta_l *= 1000.0f, beta *= 1000.0f, beta_vo *= 1000.0f, beta_tch *= 1000.0f;
  if (satellite)
    (void)orvl::Unit_Write(u, "(9F10.4,F10.2,F10.4,3F6.2,2X,3F8.4,2F10.2,F10.4)", s, hgo, hgi, hlo, hli, beta_g, beta_l,
                           beta, beta_vo, size, strain, hr[0], hr[1], hr[2], tth, hpvo, eta, icalc, iobs, beta_tch);
  else
    (void)orvl::Unit_Write(u, "(9F10.4,F10.2,F10.4,3I6,2X,3F8.4,2F10.2,F10.4)", s, hgo, hgi, hlo, hli, beta_g, beta_l,
                           beta, beta_vo, size, strain, hkl.H, hkl.K, hkl.L, tth, hpvo, eta, icalc, iobs, beta_tch);
}

void WRITE_MIC_HEADER(Model_Type& model, Messages_Type& messages, std::int32_t iph, std::int32_t ipatt) {
  const int u = Micro_File_Unit;
  if (ipatt < 1 || ipatt > NPATT) return;
  const X_Unit uni = model.Pattern_Data_Set(ipatt).Items.Uni;
  if (uni == X_Unit::Time_Of_Flight) {
    (void)orvl::Write_Record(u, "!   Microstructural analysis not available at present for T.O.F.");
    return;
  }
  if (uni != X_Unit::Two_Theta) return;
  const std::string name = iph >= 1 && iph <= NPHT ? model.Phase_Data_Set(iph).Name : std::string();
  const auto line = [u](const std::string& text) { (void)orvl::Write_Record(u, text); };
  line("!  MICRO-STRUCTURAL ANALYSIS FROM KESTRANE (still under development!)");
  line("!  ==================================================================");
  (void)orvl::Unit_Write(u, "(2(A,I3),1X,A30)", "!  Pattern No:", ipatt, " Phase No.: ", iph, orvl::Pad_Text(name, 164));
  line("!  Code of PCR-file: " + orvl::Pad_Text(model.JOB_CODE, 512));
  line("!  Date and Time   : " + orvl::Pad_Text(messages.DATE_TIME_STAMP, 70));
  static const char* const text[] = {
      "!  Micro-structural analysis based in the parameters used in the input control file PCR",
      "!  The values are given for each individual reflection in order to take into account"
      " eventual anisotropic broadening",
      "!  In some cases the comment \"<- Resolution limited\" appears, this means that the "
      "reflection is not broadened",
      "!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk",
      "!  If negative values for HG^2 or HL are calculated, the resolution may be wrong",
      "!   ",
      "!  A summary of Micro-structural model is given at the end of the file.",
      "!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable",
      "!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000",
      "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
      "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)",
      "!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson",
      "!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the ",
      "!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e ",
      "!",
      "!  An apparent size equal to 99999 means no size broadening",
      "!  The following items are output:",
      "!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    ",
      "!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    ",
      "!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ",
      "!      ",
      "!     \"beta\" is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, 308-31)  ",
      "!     For internal calculations we use beta_TCH  (see below)  ",
      "!      ",
      "!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed"
      " pseudo-Voigt profile ",
      "!      ",
      "!     The apparent sizes/strains are calculated for each reflection using the formula:  ",
      "!      ",
      "!      App-size (Angstroms) =  1/(Beta-size)",
      "!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)",
      "!      ",
      "!      (Beta-size) is obtained from the size parameters contributing to the FWHM:",
      "!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)",
      "!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ",
      "!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ",
      "!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ",
      "!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ",
      "!      ",
      "!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated",
      "!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))",
      "!      ",
      "!      The standard deviations appearing in the global average apparent size and strain is",
      "!      calculated using the different reciprocal lattice directions. ",
      "!      It is a measure of the degree of anisotropy, not of the estimated error!",
      "!      ",
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo"
      "  App-size Max-strain    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH",
  };
  for (const char* t : text) line(t);
}

}  // namespace ks
