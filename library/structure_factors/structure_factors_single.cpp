// structure_factors_single.cpp
// Structure factors of single reflections: |F|^2 (single-crystal or Friedel-averaged),
// F and the derivatives of |F|^2 with respect to the atom parameters, from the species
// tables, from the list tables, or from a species record for all three radiations.
#include <algorithm>
#include <cmath>

#include "library/structure_factors/structure_factors.hpp"
#include "library/structure_factors/structure_factors_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

/// h.R(k) and h.t(k) of the operators of the sums, for one reflection.
struct Reflection_Operators_Type {
  // HR and HTR run in parallel: element k - 1 of both belongs to operator k, and Single_Reflection
  // takes the number of operators from the length of HR.
  std::vector<Hkl_Vector> HR;
  std::vector<float> HTR;
};

Reflection_Operators_Type Operators_Of(const Hkl_Vector& h, const Space_Group_Type& Grp) {
  Reflection_Operators_Type o;
  const int32_t nops = StrFactor_Operator_Count(Grp);
  for (int32_t k = 1; k <= nops; ++k) {
    const Sym_Op_Type op = StrFactor_Operator(Grp, k);
    o.HR.push_back(Hkl_Times_Rot(h, op.Rotation));
    // The phase is left in cycles, with no factor 2 pi applied here: h = (1, 0, 2) and t = (0.5,
    // 0, 0.25) give 0.5 + 0 + 0.5 = 1.0.
    o.HTR.push_back(op.Translation[0] * static_cast<float>(h[0]) + op.Translation[1] * static_cast<float>(h[1]) +
                    op.Translation[2] * static_cast<float>(h[2]));
  }
  return o;
}

/// The per-atom factors of one reflection: scattering factor, anomalous part, TH and
/// exp(-Biso s^2) (the derivative of TH by the occupancy).
struct Atom_Factors_Type {
  // T already contains the occupancy, so exp(-Biso s^2) is kept beside it: T / Occ would be
  // undefined for an atom of occupancy 0, which still has a derivative.
  std::vector<float> F, Fpp, T, dT_docc;
};

/// Adds sign(multiplier) * value at refinement code `code` (from 1); false when the code
/// lies outside the derivative array.
bool Add_Derivative(std::span<float> deri, int32_t code, float multiplier, float value) {
  // Code 0 marks a parameter that is not refined; it counts as success and adds nothing.
  if (code == 0) return true;
  if (code < 0 || static_cast<std::size_t>(code) > deri.size()) return false;
  // Parameters that share a code accumulate in one element, so the caller must zero the array
  // beforehand; nothing here clears it. A multiplier of -0.5 contributes -value, not -0.5 * value.
  deri[Slot(code)] += (multiplier < 0.0f ? -1.0f : 1.0f) * value;
  return true;
}

/// Steps 2 to 5 of the single-reflection calculation, shared by both routines.
void Single_Reflection(char Mode, const Reflection_Operators_Type& ops, bool centric, const Atom_Factors_Type& fac,
                       const Atom_Site_List_Type& Atm, float S2, float& Sf2, std::span<float> Deri,
                       std::complex<float>* Fc) {
  const int32_t na = SF_Atom_Total(Atm);
  const int32_t nops = static_cast<int32_t>(ops.HR.size());
  const bool powder = orvl::Upper_Char(Mode) == 'P';
  std::vector<SF_Atom_Sums_Type> sums(static_cast<std::size_t>(na));
  // The totals are summed in double to limit rounding over many atoms and are narrowed to float
  // once, after the loop.
  double sum_a1 = 0, sum_b1 = 0, sum_a2 = 0, sum_b2 = 0;
  for (int32_t j = 0; j < na; ++j) {
    SF_Atom_Sums<true>(ops.HR.data(), ops.HTR.data(), nops, Atm.Atoms[j], centric, sums[j]);
    const float tf = fac.T[j] * fac.F[j], tfpp = fac.T[j] * fac.Fpp[j];
    sum_a1 += tf * sums[j].A;
    sum_b1 += tf * sums[j].B;
    // The anomalous part is i f'' (A + iB) = -f'' B + i f'' A, which is why B feeds the real total
    // a2 and A the imaginary total b2, and why a2 is subtracted below.
    sum_a2 += tfpp * sums[j].B;
    sum_b2 += tfpp * sums[j].A;
  }
  const float a1 = static_cast<float>(sum_a1), b1 = static_cast<float>(sum_b1), a2 = static_cast<float>(sum_a2),
              b2 = static_cast<float>(sum_b2);
  const float a = a1 - a2, b = b1 + b2;
  // For the Friedel mate B changes sign, so the cross terms cancel in the mean of the two
  // intensities. With a1 = 3, b1 = 1, a2 = 0.5, b2 = 0.2 the reflection gives 2.5^2 + 1.2^2 =
  // 7.69, its mate 3.5^2 + 0.8^2 = 12.89, and the powder value is their mean, 10.29.
  Sf2 = powder ? a1 * a1 + b1 * b1 + a2 * a2 + b2 * b2 : a * a + b * b;
  // Fc receives F of the reflection itself in both modes, so in powder mode |Fc|^2 differs from
  // Sf2 as soon as the cross terms do not vanish.
  if (Fc) *Fc = {a, b};
  if (Deri.empty()) return;
  // d|F|^2 from the changes of the four partial sums.
  const auto d_sf2 = [&](float da1, float db1, float da2, float db2) {
    return powder ? 2.0f * (a1 * da1 + b1 * db1 + a2 * da2 + b2 * db2) : 2.0f * (a * (da1 - da2) + b * (db1 + db2));
  };
  // A code out of range does not stop the loop: &= still evaluates its right side, so the valid
  // derivatives are all added and the error is set once at the end.
  bool inside = true;
  for (int32_t j = 0; j < na; ++j) {
    const Atom_Site_Type& atom = Atm.Atoms[j];
    const SF_Atom_Sums_Type& s = sums[j];
    const float tf = fac.T[j] * fac.F[j], tfpp = fac.T[j] * fac.Fpp[j];
    // Positions and anisotropic parameters act through A and B while T stays fixed; db and da swap
    // places in the last two arguments because a2 is built from B and b2 from A.
    const auto by_sums = [&](float da, float db) { return d_sf2(tf * da, tf * db, tfpp * db, tfpp * da); };
    // Occupancy and Biso act through T alone, so the geometric sums stay fixed and dt replaces T
    // in the four partial sums.
    const auto by_t = [&](float dt) {
      return d_sf2(dt * fac.F[j] * s.A, dt * fac.F[j] * s.B, dt * fac.Fpp[j] * s.B, dt * fac.Fpp[j] * s.A);
    };
    for (std::size_t i = 0; i < 3; ++i)
      inside &= Add_Derivative(Deri, atom.Pos_Code[i], atom.Pos_Multiplier[i], by_sums(s.dA_dx[i], s.dB_dx[i]));
    inside &= Add_Derivative(Deri, atom.Occ_Code, atom.Occ_Multiplier, by_t(fac.dT_docc[j]));
    // dT/dBiso = -s^2 T: Occ = 0.5, Biso = 1 and S2 = 0.25 give T = 0.389 and a derivative of
    // -0.097.
    inside &= Add_Derivative(Deri, atom.Biso_Code, atom.Biso_Multiplier, by_t(-S2 * fac.T[j]));
    for (std::size_t m = 0; m < 6; ++m)
      inside &= Add_Derivative(Deri, atom.Aniso_Code[m], atom.Aniso_Multiplier[m], by_sums(s.dA_db[m], s.dB_db[m]));
  }
  if (!inside) Set_Structure_Factors_Error("A refinement code lies outside the derivative array");
}

float Centring_Factor(const Space_Group_Type& Grp) {
  // The sums run over a reduced set of operators, and this factor restores the rest: Centric_Code
  // 2 with four lattice points gives 2 * 4 = 8. A Num_Lattice of 0 or 1 counts as 1, so an unset
  // value does not wipe out F.
  const float c = Grp.Centric_Code == 2 ? 2.0f : 1.0f;
  return c * (Grp.Num_Lattice >= 2 ? static_cast<float>(Grp.Num_Lattice) : 1.0f);
}

/// Clears the error state and the results of a single-reflection routine.
void Start_Single(float& Sf2, std::complex<float>* Fc) {
  Clear_Structure_Factors_Error();
  // Results are zeroed before any check, so a caller that meets an error return reads zeros
  // instead of the values of an earlier reflection.
  Sf2 = 0.0f;
  if (Fc) *Fc = {};
}

}  // namespace

// Works for a reflection outside the tabulated list: form factors and temperature factors are
// computed here from S2, and from Work it needs just the per-atom and per-species tables, built
// for the radiation named by Rad.
void Single_hkl_StrFactor(const StrFactor_Work_Type& Work, char Mode, char Rad, const Hkl_Vector& H, float S2,
                          const Atom_Site_List_Type& Atm, const Space_Group_Type& Grp, float& Sf2,
                          std::span<float> Deri, std::complex<float>* Fc) {
  Start_Single(Sf2, Fc);
  const int32_t na = SF_Atom_Total(Atm);
  const std::size_t n = static_cast<std::size_t>(na);
  // The size test must stay first: it short-circuits, so begin() + na is formed only when the
  // index holds that many elements.
  const bool species_ok = Work.Species_Index.size() >= n &&
                          std::all_of(Work.Species_Index.begin(), Work.Species_Index.begin() + na, [&](int32_t i) {
                            return i >= 1 && i <= Work.Num_Xray_Species &&
                                   static_cast<std::size_t>(i) <= Work.Species_A.size();
                          });
  // Neutrons take their lengths straight from AFP, hence the species index is demanded for X-rays
  // and electrons alone.
  if (Work.AFP.size() < n || Work.AFPP.size() < n || ((Rad == 'X' || Rad == 'E') && !species_ok)) {
    Set_Structure_Factors_Error("The scattering tables have not been built for this atom list");
    return;
  }
  // The factor goes into both F and Fpp, so Sf2 and its derivatives carry its square without
  // further scaling.
  const float cl = Centring_Factor(Grp);
  Atom_Factors_Type fac;
  fac.F.assign(n, 0.0f);
  fac.Fpp.assign(n, 0.0f);
  if (Rad == 'N' || Rad == 'X' || Rad == 'E') {
    // The factor of every species at this s first, then the atoms.
    std::vector<float> species(static_cast<std::size_t>(Work.Num_Xray_Species), 0.0f);
    if (Rad != 'N')
      for (int32_t i = 0; i < Work.Num_Xray_Species && static_cast<std::size_t>(i) < Work.Species_A.size(); ++i) {
        Xray_Coeff_Type x;
        x.a = Work.Species_A[i];
        x.b = Work.Species_B[i];
        x.c = Work.Species_C[i];
        x.Z = Work.Species_Z[i];
        if (Rad == 'X') {
          species[i] = Form_Factor_Value(std::sqrt(std::max(S2, 0.0f)), x.a, x.b, x.c);
        } else if (!SF_Electron_Factor(x, S2, species[i])) {
          Set_Structure_Factors_Error("The electron scattering factor of an ion has no limit at s = 0");
          return;
        }
      }
    for (std::size_t j = 0; j < n; ++j) {
      if (Rad == 'N')
        fac.F[j] = cl * Work.AFP[j];
      else if (Rad == 'X')
        fac.F[j] = cl * (species[Slot(Work.Species_Index[j])] + Work.AFP[j]);
      else
        fac.F[j] = cl * species[Slot(Work.Species_Index[j])];
      fac.Fpp[j] = cl * Work.AFPP[j];
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    const float e = std::exp(-Atm.Atoms[j].Biso * S2);
    fac.dT_docc.push_back(e);
    fac.T.push_back(Atm.Atoms[j].Occ * e);
  }
  Single_Reflection(Mode, Operators_Of(H, Grp), Grp.Centric_Code == 2, fac, Atm, S2, Sf2, Deri, Fc);
}

void Table_hkl_StrFactor(const StrFactor_Work_Type& Work, char Mode, char Rad, int32_t N, float S2,
                         const Atom_Site_List_Type& Atm, const Space_Group_Type& Grp, float& Sf2,
                         std::span<float> Deri, std::complex<float>* Fc) {
  Start_Single(Sf2, Fc);
  const int32_t na = SF_Atom_Total(Atm);
  // The sizes are compared with the present atoms and group because every offset below is computed
  // from them; a changed atom list calls for new tables.
  if (na != Work.Num_Atoms || Work.Num_Operators != StrFactor_Operator_Count(Grp) ||
      Work.TH.size() != static_cast<std::size_t>(na) * static_cast<std::size_t>(Work.Num_Reflections) ||
      Work.AF0.size() != Work.TH.size() || Work.AFP.size() != static_cast<std::size_t>(na) ||
      Work.AFPP.size() != static_cast<std::size_t>(na)) {
    Set_Structure_Factors_Error("The structure-factor tables do not belong to these atoms and group");
    return;
  }
  if (N < 1 || N > Work.Num_Reflections) {
    Set_Structure_Factors_Error("Reflection " + std::to_string(N) + " is not in the tabulated list");
    return;
  }
  // The tables store all atoms of one reflection together: with 5 atoms, reflection 3 and the
  // second atom (j = 1) lie at 2 * 5 + 1 = 11.
  const std::size_t r = Slot(N), n = static_cast<std::size_t>(na), nops = static_cast<std::size_t>(Work.Num_Operators);
  Atom_Factors_Type fac;
  for (std::size_t j = 0; j < n; ++j) {
    // The X-ray AF0 already includes f' from Create_Table_AF0_Xray, so AFP must not be added again
    // here.
    fac.F.push_back(Rad == 'N' ? Work.AFP[j] : Work.AF0[r * n + j]);
    fac.Fpp.push_back(Work.AFPP[j]);
    fac.T.push_back(Work.TH[r * n + j]);
    // S2 enters just the occupancy and Biso derivatives in this routine, since TH is tabulated; it
    // must be the s^2 of reflection N.
    fac.dT_docc.push_back(std::exp(-Atm.Atoms[j].Biso * S2));
  }
  Reflection_Operators_Type ops;
  ops.HR.assign(Work.HR.begin() + static_cast<std::ptrdiff_t>(r * nops),
                Work.HR.begin() + static_cast<std::ptrdiff_t>((r + 1) * nops));
  ops.HTR.assign(Work.HTR.begin() + static_cast<std::ptrdiff_t>(r * nops),
                 Work.HTR.begin() + static_cast<std::ptrdiff_t>((r + 1) * nops));
  Single_Reflection(Mode, ops, Grp.Centric_Code == 2, fac, Atm, S2, Sf2, Deri, Fc);
}

void Species_hkl_StrFactors(const HklR_Vector& H, float S2, const Atom_Site_List_Type& Atm,
                            const Space_Group_Type& Grp, const Species_Factors_Type& Species,
                            std::complex<float>& Fn, std::complex<float>& Fx, std::complex<float>& Fe) {
  Clear_Structure_Factors_Error();
  Fn = Fx = Fe = {};
  const int32_t na = SF_Atom_Total(Atm);
  const bool centric = Grp.Centric_Code == 2;
  const int32_t nops = StrFactor_Operator_Count(Grp);
  std::vector<HklR_Vector> hr;
  std::vector<float> htr;
  for (int32_t k = 1; k <= nops; ++k) {
    const Sym_Op_Type op = StrFactor_Operator(Grp, k);
    hr.push_back(HklR_Times_Mat(H, op.Rotation));
    htr.push_back(H[0] * op.Translation[0] + H[1] * op.Translation[1] + H[2] * op.Translation[2]);
  }
  const float s = std::sqrt(std::max(S2, 0.0f));
  for (int32_t j = 0; j < na; ++j) {
    const Atom_Site_Type& atom = Atm.Atoms[j];
    const int32_t i = atom.Link_Index[Species_Link];
    // Species numbers come from Set_Species_Form_Factors, which must have run on this atom list
    // with this record.
    if (i < 1 || i > Species.Species_Count || static_cast<std::size_t>(i) > Species.Xray_Coeffs.size()) {
      Set_Structure_Factors_Error("Atom " + std::to_string(j + 1) + " has no species of the species record");
      // The atoms before the failing one have already been added, so the partial sums are
      // discarded.
      Fn = Fx = Fe = {};
      return;
    }
    SF_Atom_Sums_Type sums;
    SF_Atom_Sums<false>(hr.data(), htr.data(), nops, atom, centric, sums);
    const float aj = sums.A, bj = sums.B;
    const std::size_t p = Slot(i);
    const Xray_Coeff_Type& x = Species.Xray_Coeffs[p];
    const float tj = atom.Occ * std::exp(-atom.Biso * S2);
    const float f0 = Form_Factor_Value(s, x.a, x.b, x.c);
    // g holds the geometry, occupancy and isotropic factor shared by the three radiations; the
    // complex product with b' + ib'' or f' + if'' then yields the same terms as a1 - a2 and b1 +
    // b2 above.
    const std::complex<float> g(tj * aj, tj * bj);
    Fn += std::complex<float>(Species.Br[p], Species.Bi[p]) * g;
    Fx += std::complex<float>(f0 + Species.Dfp[p], Species.Dfpp[p]) * g;
    // Fe sums Z - f0 without the factor C / s^2 of Electron_Factor, so an ion at s = 0 gives a
    // finite term and raises no error here.
    Fe += (static_cast<float>(x.Z) - f0) * g;
  }
  const float cl = Centring_Factor(Grp);
  Fn *= cl;
  Fx *= cl;
  Fe *= cl;
}

}  // namespace orvl
