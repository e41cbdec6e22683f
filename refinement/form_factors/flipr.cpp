// flipr.cpp
// Flipping ratios of the reflections of a phase from its atoms and symmetry operators.
#include "refinement/form_factors/flipr.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "library/reflections/hkl_utilities.hpp"
#include "library/text/console_io.hpp"
#include "library/text/fixed_text.hpp"

namespace ks {
namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr std::int32_t First_Model_Slot = 19;
constexpr std::size_t N_Model_Slots = static_cast<std::size_t>(NAT_P - First_Model_Slot + 1);

using Complex = std::complex<float>;

/// Per atom: the operator sums of T e^(i phi) (nuclear) and of Fop T e^(i phi) (magnetic),
/// the atom factor Fa and the derivatives of the magnetic contribution w Fa x (sum) with
/// respect to slots 19 to 68.
struct Atom_Sums_Type {
  Complex Nuc{}, Mag{};
  std::array<Complex, N_Model_Slots> dMag{};
  bool Magnetic = false;
};

bool Is_Mpol(const Model_Atom_Type& a) { return orvl::Pad_Text(a.Label, 4) == "MPOL"; }

/// Whether the atom's label names a model behind the operators ("OCTU" names none).
bool Is_Operator_Model(const Model_Atom_Type& a) { return Is_Model_Label(orvl::Pad_Text(a.Label, 4)); }

orvl::Real_Vector_3 Times(const orvl::Cell_Matrix& m, const orvl::Real_Vector_3& v) {
  orvl::Real_Vector_3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i] += m[i][j] * v[j];
  return r;
}

/// The direction of the scattering vector in the local frame of the atom seen through
/// operator R: Cr_Orth_cel (R (Orth_Cr_cel (M e))), with R taken as reals.
orvl::Harmonic_Vector Local_Direction(const orvl::Cell_Type& cell, const orvl::Cell_Matrix& M,
                                      const orvl::Int_Matrix_3x3& R, const orvl::Real_Vector_3& e) {
  const orvl::Real_Vector_3 a = Times(cell.Orth_Cr_cel, Times(M, e));
  orvl::Real_Vector_3 b{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) b[i] += static_cast<float>(R[i][j]) * a[j];
  const orvl::Real_Vector_3 u = Times(cell.Cr_Orth_cel, b);
  return {u[0], u[1], u[2]};
}

/// The sums of atom `at`, number `index` of the phase's atoms; `derivatives` asks for those
/// of the magnetic part.
Atom_Sums_Type Atom_Sums(const Model_Context_Type& context, const Flipr_Phase_Type& ph, Flipr_Atom_Type& at,
                         std::size_t index, const std::array<float, 3>& H, float s2, const orvl::Real_Vector_3& e,
                         bool nuclear, bool derivatives) {
  Atom_Sums_Type s;
  Model_Atom_Type& m = at.Model;
  s.Magnetic = at.Scatt_Index <= 0;
  const bool mpol = s.Magnetic && Is_Mpol(m);
  const bool model = s.Magnetic && !mpol && Is_Operator_Model(m);
  const bool centric = ph.Cen != 1;
  std::array<float, NAT_P> d_re{}, d_im{};
  const bool model_derivatives = model && derivatives;
  for (const orvl::Sym_Op_Type& op : ph.Ops) {
    std::array<float, 3> h{};
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t i = 0; i < 3; ++i) h[j] += H[i] * static_cast<float>(op.Rotation[i][j]);
    const float phi = TWO_PI * (h[0] * m.P(1) + h[1] * m.P(2) + h[2] * m.P(3) + H[0] * op.Translation[0] +
                                H[1] * op.Translation[1] + H[2] * op.Translation[2]);
    const float T = std::exp(-(m.P(13) * h[0] * h[0] + m.P(14) * h[1] * h[1] + m.P(15) * h[2] * h[2] +
                               2.0f * m.P(16) * h[0] * h[1] + 2.0f * m.P(17) * h[0] * h[2] +
                               2.0f * m.P(18) * h[1] * h[2]));
    const Complex t{T * std::cos(phi), centric ? 0.0f : T * std::sin(phi)};
    if (nuclear) s.Nuc += at.Shape && ph.Shape_Factor ? ph.Shape_Factor(index, s2, h) * t : t;
    if (mpol) {
      s.Mag += t;
    } else if (model) {
      float f_re = 0.0f, f_im = 0.0f;
      const orvl::Harmonic_Vector u = Local_Direction(ph.Cell, at.Local_Axes, op.Rotation, e);
      if (model_derivatives) {
        d_re.fill(0.0f);
        d_im.fill(0.0f);
        FORM_FACTOR_MODEL(context, m, s2, u, f_re, f_im, d_re, d_im);
        for (std::size_t k = 0; k < N_Model_Slots; ++k)
          s.dMag[k] += Complex{d_re[k + First_Model_Slot - 1], d_im[k + First_Model_Slot - 1]} * t;
      } else {
        FORM_FACTOR_MODEL(context, m, s2, u, f_re, f_im);
      }
      s.Mag += Complex{f_re, f_im} * t;
    }
  }
  if (!mpol) return s;
  // The spherical form factor is the same for every operator: it multiplies the sum.
  float f_re = 0.0f, f_im = 0.0f;
  if (derivatives) {
    d_re.fill(0.0f);
    d_im.fill(0.0f);
    MAG_FORM_FACTOR(context.Slots, m.Mag_Species, m, s2, f_re, f_im, d_re, d_im);
    for (std::size_t k = 0; k < N_Model_Slots; ++k)
      s.dMag[k] = Complex{d_re[k + First_Model_Slot - 1], d_im[k + First_Model_Slot - 1]} * s.Mag;
  } else {
    MAG_FORM_FACTOR(context.Slots, m.Mag_Species, m, s2, f_re, f_im);
  }
  s.Mag *= Complex{f_re, f_im};
  return s;
}

float Weight(const Model_Atom_Type& m, float s2) { return m.P(5) * std::exp(-m.P(4) * s2); }

/// Index into Flipr_Phase_Type::Scale of phase slot k of PHASE_PARAMS (1 to 5, 12), or -1.
std::int32_t Scale_Index(std::int32_t slot) {
  if (slot >= 1 && slot <= 5) return slot - 1;
  return slot == 12 ? 5 : -1;
}

/// Fou outputs of a centrosymmetric sum with |Fou| = 6: the magnetic structure factor that
/// reproduces the observed ratio. With g = FM / FN the ratio R = N / D gives
/// A g^2 + B g + C = 0; the two roots estimate |FM|, the one nearer |ASFA| is kept, and its
/// sensitivity to the observed ratio gives the standard deviation.
void Observed_Magnetic_Factor(const Flipr_Reflection_Type& r, const Flipping_Ratio_Type& fr, float ysf,
                              Flipr_Output_Type& o) {
  const float q = r.Q, Ro = r.Fobs;
  const float C = Ro * fr.A_Minus - fr.A_Plus;
  const float A = q * q * C + q * (1.0f - q) * ysf * (Ro - 1.0f);
  const float B = 2.0f * q * (Ro * fr.B_Minus - fr.B_Plus);
  const float d = B * B - 4.0f * A * C;
  const float sd = d > 0.0f ? std::sqrt(d) : 0.0f;
  float g1 = 0.0f, g2 = 0.0f;
  if (std::fabs(A) > 1.0e-6f) {
    g1 = -(B + sd) / (2.0f * A);
    g2 = (sd - B) / (2.0f * A);
  } else if (std::fabs(B) > 1.0e-6f) {
    g1 = g2 = -C / B;  // the equation is linear
  }
  const float F1 = std::fabs(g1 * o.GGI) / MAGNETIC_SCATTERING_CONSTANT;
  const float F2 = std::fabs(g2 * o.GGI) / MAGNETIC_SCATTERING_CONSTANT;
  o.Aux = true;
  o.Alfi = true;
  o.Aux_Arr = {F2, F1};
  const float target = std::fabs(o.ASFA);
  const bool first = std::fabs(F1 - target) < std::fabs(F2 - target);
  o.ALFI = first ? F1 : F2;
  const float g = first ? g1 : g2;
  o.BETI = 0.0f;
  if (sd > 1.0e-6f && std::fabs(A) > 1.0e-6f) {
    const float dA = q * q * fr.A_Minus + q * (1.0f - q) * ysf, dB = 2.0f * q * fr.B_Minus, dC = fr.A_Minus;
    const float sens = -(dA * g * g + dB * g + dC) / (2.0f * A * g + B);
    o.BETI = std::fabs(r.Sigm * o.GGI * sens) / MAGNETIC_SCATTERING_CONSTANT;
  }
}

void Extra_Outputs(const Flipr_Phase_Type& ph, const Flipr_Reflection_Type& r, const Flipping_Ratio_Type& fr,
                   float ysf, Flipr_Output_Type& o) {
  o.Extra = true;
  const bool six = Form_Of(ph.Fou) == Fourier_Form::Maximum_Entropy;
  o.FHASEN = Magnetic_Phase(o.FM.real(), o.FM.imag(), ph.Cen != 1);
  if (ph.Cen != 1 && six) {
    if (Is_Single_Crystal_Simulation(ph.Cry)) {
      o.ALFI = o.ASFA;
      o.Alfi = true;
      o.Aux = true;
      o.Aux_Arr = {o.ASFA, o.ASFA};
      o.BETI = 0.0f;
    } else {
      Observed_Magnetic_Factor(r, fr, ysf, o);
    }
  } else if (!six) {
    o.Alfi = true;
    o.ALFI = o.ASFA;
    o.BETI = 0.0f;
  }
}

}  // namespace

float Phase_Sf_Norm(const std::vector<Flipr_Atom_Type>& atoms, const orvl::Space_Group_Type& group) {
  if (atoms.empty()) return 1.0f;
  const Model_Atom_Type& a = atoms[0].Model;
  float occ = a.P(5);
  if (atoms.size() > 1) {
    const Model_Atom_Type& b = atoms[1].Model;
    if (std::fabs(a.P(1) - b.P(1)) < 1.0e-4f && std::fabs(a.P(2) - b.P(2)) < 1.0e-4f &&
        std::fabs(a.P(3) - b.P(3)) < 1.0e-4f)
      occ += b.P(5);
  }
  const std::int32_t site = orvl::Site_Multiplicity({a.P(1), a.P(2), a.P(3)}, group);
  if (site <= 0 || group.Multiplicity <= 0) return 1.0f;
  const float norm = occ * static_cast<float>(group.Multiplicity) / static_cast<float>(site);
  // A zero or unset occupancy would divide the structure factors by zero.
  return norm > 1.0e-6f && std::isfinite(norm) ? norm : 1.0f;
}

Flipr_Output_Type FLIPR_PHASE(const Model_Context_Type& context, Flipr_Phase_Type& ph, const Flipr_Reflection_Type& r) {
  Flipr_Output_Type o;
  const orvl::HklR_Vector e = orvl::HklR_Unit_Cart_Vector({r.H[0], r.H[1], r.H[2]}, ph.Cell);
  const bool nuclear = !ph.Nuclear_Given;
  const bool derivatives = ph.Derivatives;
  Complex FN{}, FM{};
  std::vector<Atom_Sums_Type> sums(ph.Atoms.size());
  for (std::size_t i = 0; i < ph.Atoms.size(); ++i) {
    Flipr_Atom_Type& at = ph.Atoms[i];
    sums[i] = Atom_Sums(context, ph, at, i, r.H, r.S2, e, nuclear, derivatives && at.N_t >= 4);
    const float w = Weight(at.Model, r.S2);
    // A shaped object's amplitude holds the scattering length of its species already.
    if (nuclear) FN += w * (at.Shape ? Complex{1.0f, 0.0f} : at.B) * sums[i].Nuc;
    if (sums[i].Magnetic) FM += w * sums[i].Mag;
  }
  if (!nuclear) FN = {r.Refs[4], r.Refs[5]};
  // The magnetic scale selected by the reflection.
  const std::int32_t k = Scale_Index(Magnetic_Scale_Slot(r.Icod));
  float scale = 0.0f;
  if (k < 0) o.Scale_Warning = true;
  else scale = ph.Scale[static_cast<std::size_t>(k)].Value;
  FM *= scale;
  o.FN = FN;
  o.FM = FM;
  const float fO = static_cast<float>(ph.Cen) / ph.Sf_Norm;
  o.GGI = fO * FN.real();
  o.CCI = fO * FN.imag();
  o.ASFA = fO * FM.real() / MAGNETIC_SCATTERING_CONSTANT;
  o.BSFA = fO * FM.imag() / MAGNETIC_SCATTERING_CONSTANT;
  o.BK = fO * fO * std::norm(FM);
  Flipr_Extinction_Type ext;
  const bool extinct = ph.Extinction.Model != 0;
  if (extinct) {
    Flipr_Extinction_Input_Type in = ph.Extinction;
    in.Q = r.Q;
    in.Refs = {r.Refs[0], r.Refs[1], r.Refs[2]};
    ext = FLIPR_EXTINCTION(in, r.H, r.S2, FN.real(), FN.imag(), FM.real(), FM.imag());
    o.Extinction = true;
    o.HALFL = ext.Y_Plus;
    o.HALFG = ext.Y_Minus;
    o.CORR = ext.Y_Sf;
  }
  const Flipping_Ratio_Type fr =
      FLIPPING_RATIO(FN.real(), FN.imag(), FM.real(), FM.imag(), r.Q, ph.Polarp, ph.Polarm, extinct ? &ext : nullptr);
  o.R = fr.R;
  if (Writes_Fourier_File(ph.Fou)) Extra_Outputs(ph, r, fr, extinct ? ext.Y_Sf : 1.0f, o);
  if (!derivatives) return o;
  // The magnetic scale.
  if (k >= 0) {
    const Flipr_Parameter_Type& sp = ph.Scale[static_cast<std::size_t>(k)];
    if (sp.Number != 0 && sp.Value > 1.0e-4f)
      o.Deriv.emplace_back(sp.Number,
                           sp.Sign * (FM.real() * fr.dR_dFM_re + FM.imag() * fr.dR_dFM_im) / sp.Value);
  }
  // The extinction parameters.
  if (extinct)
    for (std::size_t i = 0; i < 6; ++i) {
      const Flipr_Parameter_Type& p = ph.Ext_Par[i];
      if (p.Number == 0) continue;
      o.Deriv.emplace_back(p.Number, p.Sign * (fr.dR_dY_Plus * ext.D_Plus[i] + fr.dR_dY_Minus * ext.D_Minus[i] +
                                               fr.dR_dY_Sf * ext.D_Sf[i]));
    }
  // The form-factor parameters of the magnetic atoms.
  for (std::size_t i = 0; i < ph.Atoms.size(); ++i) {
    const Flipr_Atom_Type& at = ph.Atoms[i];
    if (at.N_t < 4 || !sums[i].Magnetic) continue;
    const float w = Weight(at.Model, r.S2) * scale;
    for (std::size_t s = 0; s < N_Model_Slots; ++s) {
      const std::int32_t code = at.Model.Code[s + First_Model_Slot - 1];
      if (code == 0) continue;
      const Complex dFM = w * sums[i].dMag[s];
      o.Deriv.emplace_back(code, at.Sign[s + First_Model_Slot - 1] *
                                     (fr.dR_dFM_re * dFM.real() + fr.dR_dFM_im * dFM.imag()));
    }
  }
  return o;
}

std::complex<float> Magnetic_Structure_Factor(const Model_Context_Type& context, Flipr_Phase_Type& ph,
                                              const std::array<float, 3>& H, float s2) {
  const orvl::HklR_Vector e = orvl::HklR_Unit_Cart_Vector({H[0], H[1], H[2]}, ph.Cell);
  Complex FM{};
  for (std::size_t i = 0; i < ph.Atoms.size(); ++i) {
    Flipr_Atom_Type& at = ph.Atoms[i];
    if (at.Scatt_Index >= 1) continue;
    const Atom_Sums_Type s = Atom_Sums(context, ph, at, i, H, s2, e, false, false);
    FM += Weight(at.Model, s2) * s.Mag;
  }
  return FM * (static_cast<float>(ph.Cen) / ph.Sf_Norm / MAGNETIC_SCATTERING_CONSTANT);
}

}  // namespace ks
