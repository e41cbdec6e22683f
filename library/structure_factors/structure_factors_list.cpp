// structure_factors_list.cpp
// Structure factors of a fixed reflection list: the work tables, the full calculation,
// the update after some atoms changed, the combination per radiation and the listing.
#include <algorithm>
#include <cmath>
#include <new>

#include "library/structure_factors/structure_factors.hpp"
#include "library/structure_factors/structure_factors_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

// The tables are stored column by column with the reflection as the column, so the values of one
// reflection lie side by side. With 5 rows, row 2 of column 3 is cell 3 * 5 + 2 = 17. Both factors
// are widened before the product, which keeps a large atoms-by-reflections table from overflowing
// 32 bits.
std::size_t Cell_Index(int32_t row, int32_t column, int32_t rows) {
  return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row);
}

/// Ajh and Bjh of the atoms at positions `atoms` (all when empty) at reflection r.
void Reflection_Symmetry_Sums(StrFactor_Work_Type& w, const Atom_Site_List_Type& Atm, int32_t r, bool centric,
                              std::span<const int32_t> atoms) {
  // HR and HTR must already be filled with this operator count as their row length, otherwise the
  // pointers land in another reflection's column.
  const int32_t na = w.Num_Atoms, nops = w.Num_Operators;
  const Hkl_Vector* hr = w.HR.data() + Cell_Index(0, r, nops);
  const float* htr = w.HTR.data() + Cell_Index(0, r, nops);
  const auto one = [&](int32_t j) {
    // The cells written belong to column r alone, which is what lets Modify_SF run different
    // reflections on different threads without locks.
    const std::size_t c = Cell_Index(j, r, na);
    SF_Atom_Sums_Type sums;
    SF_Atom_Sums<false>(hr, htr, nops, Atm.Atoms[j], centric, sums);
    w.Ajh[c] = sums.A;
    w.Bjh[c] = sums.B;
  };
  // An empty list stands for the whole atom list, so a caller with nothing to update must not call
  // this at all. Modify_SF tests for that first.
  if (atoms.empty())
    for (int32_t j = 0; j < na; ++j) one(j);
  else
    for (const int32_t j : atoms) one(j);
}

void TH_Of_Reflection(StrFactor_Work_Type& w, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm, int32_t r,
                      std::span<const int32_t> atoms) {
  const float s2 = Reflex.Ref[r].S * Reflex.Ref[r].S;
  const auto one = [&](int32_t j) {
    const Atom_Site_Type& a = Atm.Atoms[j];
    w.TH[Cell_Index(j, r, w.Num_Atoms)] = a.Occ * std::exp(-a.Biso * s2);
  };
  if (atoms.empty())
    for (int32_t j = 0; j < w.Num_Atoms; ++j) one(j);
  else
    for (const int32_t j : atoms) one(j);
}

/// TH of all atoms, in parallel over the reflections.
void Fill_TH_Parallel(StrFactor_Work_Type& w, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm) {
  // An iteration writes its own column of TH and reads shared input, so the result does not depend
  // on how the reflections are divided among the threads.
  const int32_t nr = w.Num_Reflections;
#pragma omp parallel for schedule(static) if (nr >= SF_Parallel_Minimum)
  for (int32_t r = 0; r < nr; ++r) TH_Of_Reflection(w, Reflex, Atm, r, {});
}

/// True when the work tables have the shape of these atoms, reflections and group.
bool Tables_Fit(const StrFactor_Work_Type& w, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                const Space_Group_Type& Grp) {
  // Counts and sizes are compared, not contents. New scattering species, indices, operators,
  // radiation or wavelength at unchanged counts still pass, and the fixed tables then have to be
  // rebuilt by the caller through Build_Fixed_Tables.
  const std::size_t na = static_cast<std::size_t>(SF_Atom_Total(Atm));
  const std::size_t nr = static_cast<std::size_t>(SF_Reflection_Total(Reflex));
  const std::size_t nops = static_cast<std::size_t>(StrFactor_Operator_Count(Grp));
  return w.Num_Atoms == static_cast<int32_t>(na) && w.Num_Reflections == static_cast<int32_t>(nr) &&
         w.Num_Operators == static_cast<int32_t>(nops) && w.AF0.size() == na * nr && w.AFP.size() == na &&
         w.AFPP.size() == na && w.HR.size() == nops * nr && w.HTR.size() == nops * nr && w.TH.size() == na * nr &&
         w.Ajh.size() == na * nr && w.Bjh.size() == na * nr;
}

/// |F| and the phase in [0, 360) of A + iB, written into the reflection with A and B.
void Store_F(Hkl_Refl_Type& ref, float a, float b) {
  // The arctangent's negative half is moved up by a full turn: A = 0, B = -2 gives |F| = 2 and a
  // phase of -90, stored as 270.
  ref.Fc = std::sqrt(a * a + b * b);
  float phase = Atan2_Deg_sp(b, a);
  if (phase < 0.0f) phase += 360.0f;
  ref.Phase = phase;
  ref.A = a;
  ref.B = b;
}

/// The columns of reflection r of the per-atom tables.
struct Reflection_Columns_Type {
  // These pointers look into the work tables without owning them, so they hold only until a table
  // is resized. AFP and AFPP have one value per atom, not per reflection, and are therefore read
  // from the work object directly.
  const float *TH, *AF0, *Ajh, *Bjh;
};

// The column start is computed with the table's own atom count, not that of the atom list, because
// that count is the row length the tables were filled with.
Reflection_Columns_Type Columns_Of(const StrFactor_Work_Type& w, int32_t r) {
  const std::size_t c0 = Cell_Index(0, r, w.Num_Atoms);
  return {w.TH.data() + c0, w.AF0.data() + c0, w.Ajh.data() + c0, w.Bjh.data() + c0};
}

/// Atoms and reflections that the combination may read.
std::pair<int32_t, int32_t> Combination_Extent(const StrFactor_Work_Type& w, const Hkl_List_Type& Reflex,
                                               const Atom_Site_List_Type& Atm) {
  // The public combination functions can be called without a shape check, so the smaller of list
  // and table counts bounds both loops and no read passes either end.
  return {std::min(SF_Atom_Total(Atm), w.Num_Atoms), std::min(SF_Reflection_Total(Reflex), w.Num_Reflections)};
}

// Electrons share the X-ray combination, which works because Build_Fixed_Tables sets AFPP to zero
// for them. A code outside the three known ones leaves the reflections as they were.
void Combine(const StrFactor_Work_Type& w, Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
             int32_t centric_code, std::optional<std::string_view> Mode) {
  const std::string code = SF_Radiation_Code(Mode);
  if (code == "XRA" || code == "ELE")
    Combine_AB_Xray(w, Reflex, Atm, centric_code);
  else if (code == "NUC")
    Combine_AB_Neutrons(w, Reflex, Atm, centric_code);
}

}  // namespace

// ---------------------------------------------------------------------------
// Operators of the sums
// ---------------------------------------------------------------------------
int32_t StrFactor_Operator_Count(const Space_Group_Type& Grp) {
  // For code 0 the inversion centre is away from the origin, so the products with the inversion
  // are summed as operators of their own: 4 stored operators count as 8. For code 2 the count
  // stays 4 and a factor of 2 in the scattering tables accounts for the other half.
  const int32_t n = std::max(0, std::min<int32_t>(Grp.Num_Ops, static_cast<int32_t>(Grp.Sym_Ops.size())));
  return Grp.Centric_Code == 0 ? 2 * n : n;
}

// k counts from 1. With n = 4, k = 1 to 4 are the stored operators, and k = 6 is stored operator 2
// combined with the inversion.
Sym_Op_Type StrFactor_Operator(const Space_Group_Type& Grp, int32_t k) {
  const int32_t n = std::max(0, std::min<int32_t>(Grp.Num_Ops, static_cast<int32_t>(Grp.Sym_Ops.size())));
  if (k <= n) return Table_Entry(Grp.Sym_Ops, k, "Sym_Ops");
  // The product with the inversion through the centre c: x -> -R x + 2c - t.
  const Sym_Op_Type& op = Table_Entry(Grp.Sym_Ops, k - n, "Sym_Ops");
  Sym_Op_Type inv;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) inv.Rotation[i][j] = -op.Rotation[i][j];
    // The translation is brought into [0, 1): c = 0.25 and t = 0.75 give -0.25, stored as 0.75.
    // Dropping whole cell translations changes h.t by an integer for integer indices, which leaves
    // the phase unaltered.
    const float t = 2.0f * Grp.Centre_Coord[i] - op.Translation[i];
    inv.Translation[i] = t - std::floor(t);
  }
  return inv;
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------
void Alloc_StrFactor_Arrays(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                            const Space_Group_Type& Grp, std::optional<std::string_view> Mode,
                            std::optional<float> Lambda, std::optional<int32_t> Lun) {
  // Clearing first matters for the end of this function, where the error state decides whether the
  // work object counts as initialized.
  Clear_Structure_Factors_Error();
  const int32_t na = SF_Atom_Total(Atm), nr = SF_Reflection_Total(Reflex), nops = StrFactor_Operator_Count(Grp);
  const std::size_t cells = static_cast<std::size_t>(na) * static_cast<std::size_t>(nr);
  const std::size_t op_cells = static_cast<std::size_t>(nops) * static_cast<std::size_t>(nr);
  // The old contents are given up before the new block is requested, so that the two need not
  // exist together. Running out of memory becomes a module error and a false result instead of an
  // exception.
  const auto fill = [](auto& v, std::size_t n, const char* message) {
    try {
      v.clear();
      v.shrink_to_fit();
      v.assign(n, {});
      return true;
    } catch (const std::bad_alloc&) {
      Set_Structure_Factors_Error(message);
      return false;
    }
  };
  // The chain stops at the first failure. The failed table is then short of its required size, so
  // Tables_Fit rejects the work object and the callers that test it do not read the tables.
  if (!fill(Work.AF0, cells, "Error on memory for AF0") || !fill(Work.AFP, na, "Error on memory for AFP") ||
      !fill(Work.AFPP, na, "Error on memory for AFPP") || !fill(Work.HR, op_cells, "Error on memory for HR") ||
      !fill(Work.HTR, op_cells, "Error on memory for HTR") || !fill(Work.TH, cells, "Error on memory for TH") ||
      !fill(Work.Ajh, cells, "Error in Memory for Aj(h)") || !fill(Work.Bjh, cells, "Error in Memory for Bj(h)"))
    return;
  Work.Num_Atoms = na;
  Work.Num_Reflections = nr;
  Work.Num_Operators = nops;
  Build_Fixed_Tables(Work, Reflex, Atm, Grp, Mode, Lambda, Lun);
  if (!Structure_Factors_Error()) Work.SF_Initialized = true;
}

void Build_Fixed_Tables(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                        const Space_Group_Type& Grp, std::optional<std::string_view> Mode,
                        std::optional<float> Lambda, std::optional<int32_t> Lun) {
  Work.SF_Mode = SF_Radiation_Code(Mode);
  Fill_HR_HTR(Work, Reflex, Grp);
  // For an inversion at the origin, an operator and its inverse add up to twice the cosine while
  // their sines cancel. That 2 and the lattice multiplicity are put into the scattering tables
  // once, not into the sums at each calculation. Code 2 with Num_Lattice 4 scales by 8 in total.
  const float centric = Grp.Centric_Code == 2 ? 2.0f : 1.0f;
  const float lattice = Grp.Num_Lattice >= 2 ? static_cast<float>(Grp.Num_Lattice) : 1.0f;
  const auto scale = [](std::vector<float>& v, float f) {
    if (f != 1.0f)
      for (float& x : v) x *= f;
  };
  // Scaling works in place, so the table must be freshly filled just before it; scaling old values
  // again would multiply the factors twice. AFP is left unscaled here because Combine_AB_Xray does
  // not read it.
  if (Work.SF_Mode == "XRA") {
    Create_Table_AF0_Xray(Work, Reflex, Atm, Lambda, Lun);
    scale(Work.AF0, centric);
    scale(Work.AFPP, centric);
    scale(Work.AF0, lattice);
    scale(Work.AFPP, lattice);
  } else if (Work.SF_Mode == "ELE") {
    Create_Table_AF0_Electrons(Work, Reflex, Atm, Lun);
    scale(Work.AF0, centric);
    scale(Work.AF0, lattice);
    // Electrons have no imaginary term here. Values left from an earlier X-ray set-up would
    // otherwise enter both A and B in the shared combination.
    std::fill(Work.AFPP.begin(), Work.AFPP.end(), 0.0f);
  } else if (Work.SF_Mode == "NUC") {
    // The neutron lengths do not vary with the reflection, so one value per atom in AFP is enough
    // and AF0 plays no part in Combine_AB_Neutrons.
    Create_Table_Fermi_Lengths(Work, Atm, Lun);
    scale(Work.AFP, centric);
    scale(Work.AFP, lattice);
  }
}

void Init_Calc_StrFactors(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                          const Space_Group_Type& Grp, std::optional<std::string_view> Mode,
                          std::optional<float> Lambda, std::optional<int32_t> Lun) {
  Alloc_StrFactor_Arrays(Work, Reflex, Atm, Grp, Mode, Lambda, Lun);
  // The allocation reports failure through the error state, not a return value, so the shape is
  // tested before TH is written. Ajh and Bjh are still zero after this call: Structure_Factors or
  // Fill_Ajh_Bjh must run before Modify_SF updates part of the atoms.
  if (Tables_Fit(Work, Reflex, Atm, Grp)) Fill_TH_Parallel(Work, Reflex, Atm);
}

// ---------------------------------------------------------------------------
// Table fillers
// ---------------------------------------------------------------------------
void Fill_HR_HTR(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Space_Group_Type& Grp) {
  const int32_t nr = SF_Reflection_Total(Reflex), nops = StrFactor_Operator_Count(Grp);
  const std::size_t cells = static_cast<std::size_t>(nops) * static_cast<std::size_t>(nr);
  Work.HR.resize(cells);
  Work.HTR.resize(cells);
  Work.Num_Operators = nops;
  std::vector<Sym_Op_Type> ops;
  // The operators are built once, before the reflection loop, since the inverted ones take some
  // work. StrFactor_Operator counts from 1, while `ops` is indexed from 0.
  for (int32_t k = 1; k <= nops; ++k) ops.push_back(StrFactor_Operator(Grp, k));
  for (int32_t r = 0; r < nr; ++r) {
    const Hkl_Vector& h = Reflex.Ref[r].H;
    for (int32_t k = 0; k < nops; ++k) {
      const Sym_Op_Type& op = ops[k];
      // This rests on h.(R x + t) = (h R).x + h.t. Neither part contains the atom position, so
      // both tables stay valid while atoms move. For h = (1, 0, 2) and t = (0.5, 0, 0.5) the
      // stored h.t is 1.5; whole cycles are left in and removed when the sine and cosine are
      // formed.
      Work.HR[Cell_Index(k, r, nops)] = Hkl_Times_Rot(h, op.Rotation);
      Work.HTR[Cell_Index(k, r, nops)] = op.Translation[0] * static_cast<float>(h[0]) +
                                         op.Translation[1] * static_cast<float>(h[1]) +
                                         op.Translation[2] * static_cast<float>(h[2]);
    }
  }
}

void Fill_TH(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm) {
  const int32_t na = SF_Atom_Total(Atm), nr = SF_Reflection_Total(Reflex);
  Work.TH.resize(static_cast<std::size_t>(na) * static_cast<std::size_t>(nr));
  // The atom count must be set before the loop, because TH_Of_Reflection uses it both as the row
  // length and as the loop bound.
  Work.Num_Atoms = na;
  Work.Num_Reflections = nr;
  for (int32_t r = 0; r < nr; ++r) TH_Of_Reflection(Work, Reflex, Atm, r, {});
}

void Fill_Ajh_Bjh(StrFactor_Work_Type& Work, const Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                  const Space_Group_Type& Grp) {
  const int32_t na = SF_Atom_Total(Atm), nr = SF_Reflection_Total(Reflex);
  // HR and HTR are refilled only when the counts disagree. After changing indices or operators at
  // equal counts, Fill_HR_HTR has to be called first.
  if (Work.Num_Operators != StrFactor_Operator_Count(Grp) ||
      Work.HR.size() != static_cast<std::size_t>(Work.Num_Operators) * static_cast<std::size_t>(nr))
    Fill_HR_HTR(Work, Reflex, Grp);
  const std::size_t cells = static_cast<std::size_t>(na) * static_cast<std::size_t>(nr);
  Work.Ajh.assign(cells, 0.0f);
  Work.Bjh.assign(cells, 0.0f);
  Work.Num_Atoms = na;
  Work.Num_Reflections = nr;
  // Only code 2 drops the sine sums. With code 0 the centre is off the origin, so the sines do not
  // cancel even though the inverted operators are in the sum.
  const bool centric = Grp.Centric_Code == 2;
  for (int32_t r = 0; r < nr; ++r) Reflection_Symmetry_Sums(Work, Atm, r, centric, {});
}

// ---------------------------------------------------------------------------
// Full and partial calculation
// ---------------------------------------------------------------------------
void Structure_Factors(StrFactor_Work_Type& Work, const Atom_Site_List_Type& Atm, const Space_Group_Type& Grp,
                       Hkl_List_Type& Reflex, std::optional<std::string_view> Mode, std::optional<float> Lambda) {
  // The scattering tables are kept between calls as long as the shape fits, so repeated calls with
  // moving atoms recompute just TH and the symmetry sums. Lambda has an effect only when this
  // branch rebuilds the tables.
  if (!Work.SF_Initialized || !Tables_Fit(Work, Reflex, Atm, Grp)) {
    Alloc_StrFactor_Arrays(Work, Reflex, Atm, Grp, Mode, Lambda);
    // A second test after the allocation catches a failed one; the reflections then keep their
    // previous values.
    if (!Tables_Fit(Work, Reflex, Atm, Grp)) return;
  }
  Fill_TH_Parallel(Work, Reflex, Atm);
  std::fill(Work.Ajh.begin(), Work.Ajh.end(), 0.0f);
  std::fill(Work.Bjh.begin(), Work.Bjh.end(), 0.0f);
  const bool centric = Grp.Centric_Code == 2;
  for (int32_t r = 0; r < Work.Num_Reflections; ++r) Reflection_Symmetry_Sums(Work, Atm, r, centric, {});
  Combine(Work, Reflex, Atm, Grp.Centric_Code, Mode);
}

void Modify_SF(StrFactor_Work_Type& Work, Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
               const Space_Group_Type& Grp, std::span<const int32_t> List, int32_t NList,
               std::optional<std::string_view> Kind, std::optional<std::string_view> Mode) {
  Clear_Structure_Factors_Error();
  // A misfit is refused here, not repaired by a rebuild, because a partial update relies on the
  // stored columns of the atoms that did not change.
  if (!Tables_Fit(Work, Reflex, Atm, Grp)) {
    Set_Structure_Factors_Error("The structure-factor tables do not belong to these atoms, reflections and group");
    return;
  }
  // A negative NList counts as 0, and one beyond the span is cut to it: NList 5 with 3 entries
  // uses 3.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(NList, 0)), List.size());
  std::vector<int32_t> atoms;
  atoms.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The whole list is checked before any table is touched, so one bad number leaves both tables
    // and reflections unchanged. Atom numbers count from 1.
    if (List[i] < 1 || List[i] > Work.Num_Atoms) {
      Set_Structure_Factors_Error("Atom number " + std::to_string(List[i]) + " is not in the atom list");
      return;
    }
    atoms.push_back(static_cast<int32_t>(Slot(List[i])));
  }
  // Two characters decide, regardless of case, and an absent Kind means "CO". Any other kind
  // updates no table and goes straight to the combination.
  const std::string kind = Kind ? Upper_Case(Pad_Text(Kind->substr(0, std::min<std::size_t>(Kind->size(), 2)), 2)) : "CO";
  const int32_t nr = Work.Num_Reflections;
  // "CO" renews the symmetry sums, which depend on positions and also on the anisotropic betas;
  // "TH" renews occupancy and Biso. Changed betas therefore need "CO". The test for an empty list
  // is essential, since the helpers would take it as the whole atom list.
  if (!atoms.empty() && kind == "CO") {
    const bool centric = Grp.Centric_Code == 2;
#pragma omp parallel for schedule(static) if (nr >= SF_Parallel_Minimum)
    for (int32_t r = 0; r < nr; ++r) Reflection_Symmetry_Sums(Work, Atm, r, centric, atoms);
  } else if (!atoms.empty() && kind == "TH") {
#pragma omp parallel for schedule(static) if (nr >= SF_Parallel_Minimum)
    for (int32_t r = 0; r < nr; ++r) TH_Of_Reflection(Work, Reflex, Atm, r, atoms);
  }
  // The combination adds up the whole atom list again, not a difference for the changed atoms, so
  // rounding errors do not pile up over many updates.
  Combine(Work, Reflex, Atm, Grp.Centric_Code, Mode);
}

// ---------------------------------------------------------------------------
// Combination
// ---------------------------------------------------------------------------
void Combine_AB_Xray(const StrFactor_Work_Type& Work, Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                     int32_t Centric_Code) {
  const auto [na, nr] = Combination_Extent(Work, Reflex, Atm);
  for (int32_t r = 0; r < nr; ++r) {
    const auto [th, af0, aj, bj] = Columns_Of(Work, r);
    // Single-precision terms are added in double precision, which keeps rounding small when many
    // atoms of opposite sign nearly cancel.
    double a = 0.0, b = 0.0;
    // With the inversion at the origin Bjh is zero, so the terms in bj drop out. B can still
    // differ from zero through AFPP.
    if (Centric_Code == 2) {
      for (int32_t j = 0; j < na; ++j) a += th[j] * af0[j] * aj[j];
      for (int32_t j = 0; j < na; ++j) b += th[j] * Work.AFPP[j] * aj[j];
    } else {
      // These two loops are the real and imaginary parts of th * (af0 + i AFPP) * (aj + i bj).
      // With th = 1, af0 = 10, AFPP = 2, aj = 0.6 and bj = 0.8, A is 6 - 1.6 = 4.4 and B is 8 +
      // 1.2 = 9.2.
      for (int32_t j = 0; j < na; ++j) a += th[j] * (af0[j] * aj[j] - Work.AFPP[j] * bj[j]);
      for (int32_t j = 0; j < na; ++j) b += th[j] * (af0[j] * bj[j] + Work.AFPP[j] * aj[j]);
    }
    Store_F(Reflex.Ref[r], static_cast<float>(a), static_cast<float>(b));
  }
}

void Combine_AB_Neutrons(const StrFactor_Work_Type& Work, Hkl_List_Type& Reflex, const Atom_Site_List_Type& Atm,
                         int32_t Centric_Code) {
  const auto [na, nr] = Combination_Extent(Work, Reflex, Atm);
  for (int32_t r = 0; r < nr; ++r) {
    const auto [th, af0, aj, bj] = Columns_Of(Work, r);
    double sum_a = 0.0, sum_b = 0.0;
    for (int32_t j = 0; j < na; ++j) sum_a += th[j] * Work.AFP[j] * aj[j];
    Hkl_Refl_Type& ref = Reflex.Ref[r];
    const float a = static_cast<float>(sum_a);
    // The lengths are real and the sine sums vanish, so F is real and its phase follows from the
    // sign: -3.2 is stored as |F| = 3.2 with phase 180, and zero gets phase 0. No arctangent or
    // second sum is needed.
    if (Centric_Code == 2) {
      ref.Fc = std::fabs(a);
      ref.Phase = a >= 0.0f ? 0.0f : 180.0f;
      ref.A = a;
      ref.B = 0.0f;
      continue;
    }
    for (int32_t j = 0; j < na; ++j) sum_b += th[j] * Work.AFP[j] * bj[j];
    Store_F(ref, a, static_cast<float>(sum_b));
  }
}

// ---------------------------------------------------------------------------
// Listing
// ---------------------------------------------------------------------------
void Write_StrFactor_List(int32_t Lun, const Hkl_List_Type& Reflex, std::optional<std::string_view> Mode) {
  // Mode selects just the heading; the columns are the same for all radiations and show what the
  // last combination stored in the list. Text that matches neither neutron nor electron codes gets
  // the X-ray heading.
  const std::string code = Mode ? Pad_Text(Mode->substr(0, std::min<std::size_t>(Mode->size(), 3)), 3) : "XRA";
  if (code == "NUC" || code == "nuc") {
    Unit_Write(Lun, "(/,/,a)", "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
    Unit_Write(Lun, "(a)", "    ===================================================");
  } else if (code == "ELE" || code == "ele") {
    Unit_Write(Lun, "(/,/,a)", "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)");
    Unit_Write(Lun, "(a)", "    ====================================================");
  } else {
    Unit_Write(Lun, "(/,/,a)", "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    Unit_Write(Lun, "(a)", "    =================================================");
  }
  Unit_Write(Lun, "(/,a,/)",
             "   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        F-Imag  "
             "     |Fc|^2      Num");
  const int32_t nr = SF_Reflection_Total(Reflex);
  for (int32_t r = 0; r < nr; ++r) {
    const Hkl_Refl_Type& ref = Reflex.Ref[r];
    // The spacing follows from Bragg's law, d = 1 / (2 S) with S = sin(theta)/lambda, so S = 0.25
    // prints as 2.0. The last column numbers the reflections from 1.
    Unit_Write(Lun, "(3i4,i5,6f14.5,f14.3,i8)", ref.H[0], ref.H[1], ref.H[2], ref.Mult, ref.S, 0.5f / ref.S, ref.Fc,
               ref.Phase, ref.A, ref.B, ref.Fc * ref.Fc, r + 1);
  }
}

}  // namespace orvl
