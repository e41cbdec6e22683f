// structure_factors_crystal.cpp
// The crystal structure factor of a phase and its derivatives.
//
// The phase of each term is reduced to a fraction of a turn in [-1/2, 1/2] before the
// cosine and sine are taken, so that large indices lose no precision, and the cosine and
// sine come from one polynomial that the compiler vectorises. Atoms without refined slots
// and without an object form factor are summed operator by operator over all such atoms at
// once; every atom still sums its own operators in increasing order, as a single atom would.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/structure_factors.hpp"
#include "refinement/structure_factors/structure_factors_phases.hpp"

namespace ks {
namespace {

using namespace sf_detail;

/// Scattering factor f and f'' of slot k at s2 (s = sqrt(s2)).
void Species_Factor(const Crystal_Phase_Type& ph, std::int32_t k, float s2, float s, bool no_anomalous, float& f,
                    float& fpp) {
  f = 1.0f;
  const Species_Slots_Type& sl = *ph.Slots;
  if (ph.Nsc < 0 && k <= -ph.Nsc && sl.Tab_N(k) > 0) {
    float v = 1.0f;
    Interp_FF_Table(sl, 2000.0f * s, k, v);
    f = v + sl.Fp(k);
  } else {
    f = Analytic_Factor(sl, k, s2, ph.Jtyp);
  }
  fpp = no_anomalous ? 0.0f : sl.Fpp(k);
}

/// Scattering factor f and f'' of an atom, each slot's value computed once per reflection.
void Scattering_Factor(const Crystal_Phase_Type& ph, const Sf_Atom_Type& at, float s2, float s, bool no_anomalous,
                       Crystal_Sf_Work_Type& work, float& f, float& fpp) {
  const std::int32_t k = at.Species[0];
  f = 1.0f;
  fpp = 0.0f;
  if (k < 1 || k > N_SPE || ph.Slots == nullptr) return;
  const auto i = static_cast<std::size_t>(k - 1);
  if (!work.Species_Done[i]) {
    Species_Factor(ph, k, s2, s, no_anomalous, work.Species_F[i], work.Species_Fpp[i]);
    work.Species_Done[i] = true;
  }
  f = work.Species_F[i];
  fpp = work.Species_Fpp[i];
}

/// The operator range (positions in the reduced list) of an atom; In and Fin outside 1 to
/// NSYM are taken back into it.
void Operator_Range(const Sf_Atom_Type& at, std::int32_t nsym, std::int32_t& lo, std::int32_t& hi) {
  if (at.In == 0 || at.Fin == 0) {
    lo = 0;
    hi = nsym;
    return;
  }
  lo = std::max(at.In, 1) - 1;
  hi = std::min(at.Fin, nsym);
}

bool Has_Betas(const Sf_Atom_Type& at) {
  for (std::int32_t q = Atom_Slot::Beta11; q <= Atom_Slot::Beta23; ++q)
    if (at.P(q) != 0.0f) return true;
  return false;
}

float Beta_Exponent(const Sf_Atom_Type& at, const std::array<float, 6>& p) {
  using namespace Atom_Slot;
  return at.P(Beta11) * p[0] + at.P(Beta22) * p[1] + at.P(Beta33) * p[2] + at.P(Beta12) * p[3] + at.P(Beta13) * p[4] +
         at.P(Beta23) * p[5];
}

bool Slot_Refined(const Sf_Atom_Type& at, std::int32_t q) {
  if (q >= Atom_Slot::Moment_1 && q <= Atom_Slot::MagPh) return false;
  if (q >= Atom_Slot::Beta11 && at.N_t < 2) return false;
  return at.Code[static_cast<std::size_t>(q - 1)] != 0;
}

/// Appends a zero derivative sum and the slot number for every refined slot of the atom.
/// The object slots (from Form_Factor + 1 on) are seldom refined: they are looked at one by one only when
/// one of their codes is not 0.
void Add_Refined_Slots(const Sf_Atom_Type& at, Crystal_Sf_Work_Type& work) {
  const auto add = [&](std::int32_t q) {
    if (!Slot_Refined(at, q)) return;
    work.W.push_back({0.0f, 0.0f, 0.0f, 0.0f});
    work.W_Slot.push_back(q);
  };
  for (std::int32_t q = Atom_Slot::X; q <= Atom_Slot::Occ; ++q) add(q);
  if (at.N_t < 2) return;
  for (std::int32_t q = Atom_Slot::Beta11; q <= Atom_Slot::Beta23; ++q) add(q);
  std::int32_t any = 0;
  for (std::int32_t q = Atom_Slot::Form_Factor + 1; q <= NAT_P; ++q) any |= at.Code[static_cast<std::size_t>(q - 1)];
  if (any != 0)
    for (std::int32_t q = Atom_Slot::Form_Factor + 1; q <= NAT_P; ++q) add(q);
}

/// The operator sums of one atom: Ac, As, Ac2, As2, and in derivative mode the derivative
/// sums W of its refined slots (entries from `w0` on, one per refined slot in slot order).
void Sum_Atom_Operators(const Crystal_Phase_Type& ph, const Sf_Atom_Type& at, float s2, bool acentric,
                        bool deriv_mode, std::size_t w0, Crystal_Sf_Work_Type& work, std::array<float, 4>& acs) {
  std::int32_t lo, hi;
  Operator_Range(at, ph.NSYM, lo, hi);
  const bool object = at.Species[0] < 0;
  const bool betas = Has_Betas(at);
  const Split_Position x = Split_Of(at);
  const std::size_t n_refined = deriv_mode ? work.W.size() - w0 : 0;
  const std::int32_t* refined = work.W_Slot.data() + w0;
  float Ac = 0.0f, As = 0.0f, Ac2 = 0.0f, As2 = 0.0f;
  for (std::int32_t j = lo; j < hi; ++j) {
    const auto& op = work.Op[static_cast<std::size_t>(j)];
    work.CUR_SYMOP = op.H;
    const float T = betas ? std::exp(-Beta_Exponent(at, op.P)) : 1.0f;
    float F1 = 1.0f, F2 = 0.0f;
    if (object) {
      if (orvl::Pad_Text(at.Typ, 4) == "SASH")
        OBJECT_FORM_FACTOR(ph, at, s2, op.H, F1, F2, work.DFF_RE, work.DFF_IM);
      else
        SHAPE_FORM_FACTOR(ph, at, s2, op.H, F1, F2, work.DFF_RE, work.DFF_IM);
    }
    float c, s;
    Cos_Sin_Turns(Phase_Turns(op.H[0], op.H[1], op.H[2], static_cast<float>(op.HT), x.Hi[0], x.Hi[1], x.Hi[2],
                              x.Lo[0], x.Lo[1], x.Lo[2]),
                  c, s);
    Ac += T * F1 * c;
    Ac2 += T * F2 * c;
    if (acentric) {
      As += T * F1 * s;
      As2 += T * F2 * s;
    }
    if (!deriv_mode) continue;
    std::size_t w = w0;
    for (std::size_t r = 0; r < n_refined; ++r) {
      const std::int32_t q = refined[r];
      auto& W = work.W[w++];
      if (q <= Atom_Slot::Z) {
        const float g = Two_Pi * op.H[static_cast<std::size_t>(q - Atom_Slot::X)] * T;
        W[0] -= g * F1 * s;
        W[2] -= g * F2 * s;
        if (acentric) {
          W[1] += g * F1 * c;
          W[3] += g * F2 * c;
        }
      } else if (q >= Atom_Slot::Beta11 && q <= Atom_Slot::Beta23) {
        const float g = -op.P[static_cast<std::size_t>(q - Atom_Slot::Beta11)] * T;
        W[0] += g * F1 * c;
        W[2] += g * F2 * c;
        if (acentric) {
          W[1] += g * F1 * s;
          W[3] += g * F2 * s;
        }
      } else if (q > Atom_Slot::Form_Factor && object) {
        const float d1 = work.DFF_RE[static_cast<std::size_t>(q - 1)], d2 = work.DFF_IM[static_cast<std::size_t>(q - 1)];
        if (std::fabs(F1) > Tiny_Form_Factor) {
          W[0] += T * d1 * c;
          if (acentric) W[1] += T * d1 * s;
        }
        if (std::fabs(F2) > Tiny_Form_Factor) {
          W[2] += T * d2 * c;
          if (acentric) W[3] += T * d2 * s;
        }
      }
    }
  }
  acs = {Ac, As, Ac2, As2};
}

/// The eight phase-sum terms of an atom with amplitudes f and u.
std::array<float, 8> Atom_Terms(float f, float u, const std::array<float, 4>& a) {
  const float Ac = a[0], As = a[1], Ac2 = a[2], As2 = a[3];
  return {f * Ac, u * Ac2, u * Ac, f * Ac2, f * As2, u * As, u * As2, f * As};
}

/// Operator sums of all plain atoms (no derivatives wanted, no object form factor), operator
/// by operator over the atoms.
void Sum_Plain_Atoms(const Crystal_Phase_Type& ph, bool acentric, Crystal_Sf_Work_Type& work) {
  const auto& plain = work.Plain;
  auto& acs = work.Acs;
  const std::size_t n = plain.size();
  work.Buffer.assign(13 * n, 0.0f);
  float* px = work.Buffer.data();
  float* py = px + n;
  float* pz = py + n;
  float* qx = pz + n;
  float* qy = qx + n;
  float* qz = qy + n;
  float* lo = qz + n;
  float* hi = lo + n;
  float* tw = hi + n;
  auto& aniso = work.Aniso;
  aniso.clear();
  bool ranges = false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& at = ph.Atoms[static_cast<std::size_t>(plain[i])];
    const Split_Position x = Split_Of(at);
    px[i] = x.Hi[0];
    py[i] = x.Hi[1];
    pz[i] = x.Hi[2];
    qx[i] = x.Lo[0];
    qy[i] = x.Lo[1];
    qz[i] = x.Lo[2];
    std::int32_t l, h;
    Operator_Range(at, ph.NSYM, l, h);
    lo[i] = static_cast<float>(l);
    hi[i] = static_cast<float>(h);
    tw[i] = 1.0f;
    if (l != 0 || h != ph.NSYM) ranges = true;
    if (Has_Betas(at)) aniso.push_back(static_cast<std::int32_t>(i));
  }
  float* c = tw + n;
  float* s = c + n;
  float* ac = s + n;
  float* as = ac + n;
  for (std::int32_t j = 0; j < ph.NSYM; ++j) {
    const auto& op = work.Op[static_cast<std::size_t>(j)];
    const float h1 = op.H[0], h2 = op.H[1], h3 = op.H[2], ht = static_cast<float>(op.HT), fj = static_cast<float>(j);
    if (ranges)
      for (std::size_t i = 0; i < n; ++i) tw[i] = ((fj >= lo[i]) & (fj < hi[i])) ? 1.0f : 0.0f;
    else if (!aniso.empty())
      for (std::size_t i = 0; i < n; ++i) tw[i] = 1.0f;
    for (std::int32_t i : aniso)
      tw[i] *= std::exp(-Beta_Exponent(ph.Atoms[static_cast<std::size_t>(plain[static_cast<std::size_t>(i)])], op.P));
    if (acentric) {
      for (std::size_t i = 0; i < n; ++i) Cos_Sin_Turns(Phase_Turns(h1, h2, h3, ht, px[i], py[i], pz[i], qx[i], qy[i], qz[i]), c[i], s[i]);
      for (std::size_t i = 0; i < n; ++i) {
        ac[i] += tw[i] * c[i];
        as[i] += tw[i] * s[i];
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) ac[i] += tw[i] * Cos_Turns(Phase_Turns(h1, h2, h3, ht, px[i], py[i], pz[i], qx[i], qy[i], qz[i]));
    }
  }
  for (std::size_t i = 0; i < n; ++i) acs[static_cast<std::size_t>(plain[i])] = {ac[i], as[i], 0.0f, 0.0f};
}

/// The operator sums of every atom (work.Acs) and, in derivative mode, the derivative sums
/// of their refined slots (work.W, one entry per refined slot, atom by atom).
void Sum_Operators(const Crystal_Phase_Type& ph, float s2, bool deriv_mode, Crystal_Sf_Work_Type& work) {
  const bool acentric = ph.Centric != 2;
  const std::size_t natoms = ph.Atoms.size();
  work.Acs.assign(natoms, {0.0f, 0.0f, 0.0f, 0.0f});
  work.W_First.assign(natoms + 1, 0);
  work.W.clear();
  work.W_Slot.clear();
  work.Plain.clear();
  for (std::size_t m = 0; m < natoms; ++m) {
    const auto& at = ph.Atoms[m];
    work.W_First[m] = work.W.size();
    if (deriv_mode) Add_Refined_Slots(at, work);
    // An atom without refined slots and without an object form factor is summed with the others.
    if (work.W.size() == work.W_First[m] && at.Species[0] >= 0) {
      work.Plain.push_back(static_cast<std::int32_t>(m));
      continue;
    }
    Sum_Atom_Operators(ph, at, s2, acentric, deriv_mode, work.W_First[m], work, work.Acs[m]);
  }
  work.W_First[natoms] = work.W.size();
  if (!work.Plain.empty()) Sum_Plain_Atoms(ph, acentric, work);
}

/// The phase sums S1 to S8 (products in single precision, sums in double precision), with the
/// terms of each atom kept for the derivatives (`keep_terms`), with and without its occupancy.
std::array<double, 8> Phase_Sums(const Crystal_Phase_Type& ph, float s2, bool no_anomalous, bool keep_terms,
                                 Crystal_Sf_Work_Type& work) {
  const float s = std::sqrt(s2);
  const std::size_t natoms = ph.Atoms.size();
  std::array<double, 8> S{};
  work.Terms.resize(natoms);
  work.Terms0.resize(natoms);
  work.Fa.resize(natoms);
  work.Ua.resize(natoms);
  for (std::size_t m = 0; m < natoms; ++m) {
    const auto& at = ph.Atoms[m];
    float f, fpp;
    Scattering_Factor(ph, at, s2, s, no_anomalous, work, f, fpp);
    const float tiso = std::exp(-at.P(Atom_Slot::Biso) * s2);
    const float occ = at.P(Atom_Slot::Occ);
    const auto t = Atom_Terms(f * occ * tiso, fpp * occ * tiso, work.Acs[m]);
    for (std::size_t i = 0; i < 8; ++i) S[i] += t[i];
    if (!keep_terms) continue;
    work.Terms[m] = t;
    work.Terms0[m] = Atom_Terms(f * tiso, fpp * tiso, work.Acs[m]);
    work.Fa[m] = f * tiso;
    work.Ua[m] = fpp * tiso;
  }
  return S;
}

/// Adds the derivative of the intensity value with respect to every refined atom slot to
/// deriv: from the phase sums S (the Friedel average), or from A and B of the full F when
/// `single_crystal` holds them.
void Add_Derivatives(const Crystal_Phase_Type& ph, float s2, const std::array<double, 8>& S,
                     std::optional<std::pair<double, double>> single_crystal, std::span<float> deriv,
                     Crystal_Sf_Work_Type& work) {
  const double scale = 2.0 * ph.SF_FAC2;
  for (std::size_t m = 0; m < ph.Atoms.size(); ++m) {
    const auto& at = ph.Atoms[m];
    const auto& t0 = work.Terms0[m];
    const float occ = at.P(Atom_Slot::Occ);
    for (std::size_t w = work.W_First[m]; w < work.W_First[m + 1]; ++w) {
      const std::int32_t q = work.W_Slot[w];
      const auto& W = work.W[w];
      std::array<float, 8> dS;
      if (q == Atom_Slot::Biso) {
        for (std::size_t i = 0; i < 8; ++i) dS[i] = -s2 * work.Terms[m][i];
      } else if (q == Atom_Slot::Occ) {
        dS = t0;  // the atom's terms without its occupancy: finite at Occ = 0
      } else {
        const float fa = work.Fa[m] * occ, ua = work.Ua[m] * occ;
        dS = {fa * W[0], ua * W[2], ua * W[0], fa * W[2], fa * W[3], ua * W[1], ua * W[3], fa * W[1]};
      }
      double g = 0.0;
      if (single_crystal) {
        const double dA = static_cast<double>(dS[0]) - dS[4] - dS[5] - dS[1];
        const double dB = static_cast<double>(dS[2]) - dS[6] + dS[7] + dS[3];
        g = single_crystal->first * dA + single_crystal->second * dB;
      } else {
        for (std::size_t i = 0; i < 8; ++i) g += S[i] * dS[i];
      }
      const std::int32_t n = at.Code[static_cast<std::size_t>(q - 1)];
      const float mult = at.Mult[static_cast<std::size_t>(q - 1)];
      const float sigma = ph.Full_Multipliers ? mult : (mult < 0.0f ? -1.0f : 1.0f);
      if (n >= 1 && static_cast<std::size_t>(n) <= deriv.size())
        deriv[static_cast<std::size_t>(n - 1)] += sigma * static_cast<float>(scale * g);
    }
  }
}

}  // namespace

void Set_Phase_Symmetry(Crystal_Phase_Type& phase, const orvl::Space_Group_Type& group) {
  // With the centre away from the origin the operators times the inversion, which follow the
  // reduced set in the group's list, are summed too.
  const std::int32_t reduced = group.Centric_Code == 0 ? 2 * group.Num_Ops : group.Num_Ops;
  const auto nops = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(reduced, 0)), 0, group.Sym_Ops.size());
  phase.Ops = std::span<const orvl::Sym_Op_Type>(group.Sym_Ops.data(), nops);
  phase.NSYM = static_cast<std::int32_t>(nops);
  phase.Centric = std::max(1, group.Centric_Code);
  phase.SF_FAC = static_cast<float>(phase.Centric * group.Num_Lattice);
  phase.SF_FAC2 = static_cast<std::int32_t>(phase.SF_FAC * phase.SF_FAC);
}

float Crystal_Structure_Factor(const Crystal_Phase_Type& ph_in, const std::array<float, 3>& h, float s2,
                               bool no_anomalous, Sf_Reflection_Type& refl, std::span<float> deriv,
                               Crystal_Sf_Work_Type& work) {
  Crystal_Phase_Type ph = ph_in;
  ph.NSYM = std::clamp<std::int32_t>(ph.NSYM, 0, static_cast<std::int32_t>(ph.Ops.size()));
  const bool deriv_mode = ph.N_REFINED != 0 && Is_Least_Squares(ph.Cry) && !ph.PHASE_FIXED && !no_anomalous;
  work.Species_Done.fill(false);
  work.DFF_RE.fill(0.0f);
  work.DFF_IM.fill(0.0f);
  Prepare_Operators(ph, h, work.Op);
  Sum_Operators(ph, s2, deriv_mode, work);
  std::array<double, 8> S = Phase_Sums(ph, s2, no_anomalous, deriv_mode, work);

  double A = S[0] - S[4] - S[5] - S[1];
  double B = S[2] - S[6] + S[7] + S[3];
  if (ph.Irf == Reflection_List::File_Structure_Factors || ph.Irf == Reflection_List::Integrated_Partial) {
    // The stored A and B are a structure factor without anomalous scattering: F(-h) is
    // their conjugate, so they join the sums of f Ac (S1) and f As (S8), not the f'' sums.
    const double a = refl.ASFA / ph.SF_FAC, b = refl.BSFA / ph.SF_FAC;
    A += a;
    S[0] += a;
    B += b;
    S[7] += b;
  } else {
    refl.ASFA = static_cast<float>(A * ph.SF_FAC);
    refl.BSFA = static_cast<float>(B * ph.SF_FAC);
  }
  double sum_sq = 0.0;
  for (double v : S) sum_sq += v * v;
  double Q = static_cast<float>(sum_sq) + 2.0 * (S[4] * S[5] - S[6] * S[7] - S[0] * S[1] + S[2] * S[3]);
  const bool single_crystal = Is_Integrated_List(ph.Irf) && Is_Separate_Reflections(ph.INT_DATA_TYPE);
  if (single_crystal) Q = A * A + B * B;
  if (Writes_Fourier_File(ph.Fou) || Writes_Structure_Files(ph.Rpa)) {
    double phi = std::atan2(B, A);
    if (phi < 0.0) phi += 2.0 * M_PI;
    refl.FHASEN = static_cast<float>(phi);
  }
  if (deriv_mode) Add_Derivatives(ph, s2, S, single_crystal ? std::optional(std::pair(A, B)) : std::nullopt, deriv, work);
  return static_cast<float>(Q * ph.SF_FAC2);
}

}  // namespace ks
