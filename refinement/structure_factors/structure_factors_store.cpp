// structure_factors_store.cpp
// The structure-factor and scattering routines on the parameter store: the one place where
// the store's tables become the records the structure factors compute with.
#include <algorithm>
#include <cstdlib>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

// Copies atoms, phase and reflection values out of the parameter store, runs the scattering set-up
// or a structure-factor calculation on the copies, and writes the results back. SET_SCATT_FACTORS
// has to run before the STFAC routines, because Store_Atoms reads the species slots it leaves in
// the store. These routines share the scratch vector Store_Atom_View, which each call overwrites.
// Out-of-range pattern, phase or atom numbers make the entry routines return without computing.
bool Pattern_Ok(std::int32_t p) { return p >= 1 && p <= NPATT; }
bool Phase_Ok(std::int32_t phase) { return phase >= 1 && phase <= NPHT; }
// The atoms meant are offset + 1 to offset + n, so offset = NATS - 1 with n = 2 is refused, while
// n = 0 is accepted up to offset = NATS.
bool Atoms_Ok(std::int32_t offset, std::int32_t n) { return offset >= 0 && n >= 0 && offset + n <= NATS; }

/// The phase has atoms with a nuclear and a magnetic part in one list.
bool Phase_Mag_Atoms(const Phase_Items_Type& it) {
  return Has_Magnetic_Group(it.Jbt, it.Isy);
}

}  // namespace

// Short form that also loads the refinement codes.
void Store_Atoms(const Model_Type& model, std::int32_t p, std::int32_t offset, std::int32_t n,
                 std::vector<Sf_Atom_Type>& atoms) {
  Store_Atoms(model, p, offset, n, atoms, true);
}

// Fills one record for each of the n atoms after offset, with the species slots of pattern p.
// Nothing is range-checked here; the routines below call Atoms_Ok first.
void Store_Atoms(const Model_Type& model, std::int32_t p, std::int32_t offset, std::int32_t n,
                 std::vector<Sf_Atom_Type>& atoms, bool with_codes) {
  // Resizing keeps the records already in the vector, so parameters and codes past the last slot
  // loaded below may be left from an earlier call and must not be read.
  atoms.resize(static_cast<std::size_t>(n));
  for (std::int32_t m = 1; m <= n; ++m) {
    const std::int32_t a = offset + m;
    auto& v = atoms[static_cast<std::size_t>(m - 1)];
    const auto& d = model.Atom_Data_Set(a);
    v.In = d.Items.In;
    v.Fin = d.Items.Fin;
    v.N_t = d.Items.N_t;
    v.Typ = d.Typ;
    v.Label = d.Label;
    // Item 1 is the nuclear or X-ray slot and item 2 the magnetic one; the sign of the first
    // decides below how many values are loaded.
    v.Species = {model.Atom_Pattern_Items(a, 1, p).I, model.Atom_Pattern_Items(a, 2, p).I};
    v.Number = a;
    v.Spc = d.Items.Spc;
    // Slots 19 on describe object atoms only; codes count from slot 13 on only for N_t >= 2.
    const std::int32_t last_value = v.Species[0] < 0 ? NAT_P : Atom_Slot::Beta23;
    // Zero means that no code is loaded at all, which spares the work when no derivatives are
    // wanted.
    const std::int32_t last_code = !with_codes ? 0 : (v.N_t >= 2 ? NAT_P : Atom_Slot::Occ);
    // Runs to the larger limit, so any slot that gets a code gets its value too: a plain atom with
    // N_t = 2 is read up to NAT_P when codes are wanted, and up to Beta23 otherwise.
    for (std::int32_t q = 1; q <= std::max(last_value, last_code); ++q) {
      const auto& slot = model.ATOM_PARAMS(a, q);
      const auto i = static_cast<std::size_t>(q - 1);
      v.Par[i] = slot.Value;
      if (q > last_code) continue;
      // Code receives the parameter number, while the store's own Code supplies only the sign; a
      // zero there counts as positive.
      v.Code[i] = slot.Number;
      // The sign of the refinement code is the sign of its multiplier.
      v.Mult[i] = slot.Code < 0.0f ? -1.0f : 1.0f;
    }
  }
}

void SET_SCATT_FACTORS(Model_Type& model, const Messages_Type& messages,
                       Structure_Factors_State_Type& structure_factors, std::int32_t pat, std::int32_t phase,
                       std::int32_t nat, std::int32_t nsc_abs, std::int32_t column, std::int32_t jtyp_abs) {
  if (!Pattern_Ok(pat) || !Phase_Ok(phase)) return;
  // Atoms of all phases lie one after another: with 4 and 6 atoms in the first two phases, phase 3
  // has offset 10 and starts at atom 11.
  std::int32_t offset = 0;
  for (std::int32_t i = 1; i < phase; ++i) offset += model.NATM(i);
  if (!Atoms_Ok(offset, nat)) return;
  // The present species indices are loaded as well, so an atom whose Species[1] the magnetic pass
  // leaves alone gets its old value back below.
  Store_Atoms(model, pat, offset, nat, structure_factors.Store_Atom_View);
  const auto& items = model.Phase_Data_Set(phase).Items;
  Set_Scatt_Factors(messages, structure_factors.SPECIES_SLOTS(pat), structure_factors.Store_Atom_View, items.Jbt,
                    Phase_Mag_Atoms(items), nsc_abs, column, jtyp_abs);
  for (std::int32_t m = 1; m <= nat; ++m) {
    const auto& v = structure_factors.Store_Atom_View[static_cast<std::size_t>(m - 1)];
    // The indices go back with their sign and for this pattern only, as the same atom may use
    // other slots in another pattern.
    model.Atom_Pattern_Items(offset + m, 1, pat).I = v.Species[0];
    model.Atom_Pattern_Items(offset + m, 2, pat).I = v.Species[1];
  }
}

void FIND_SCATT_COEFF(const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t k, std::int32_t pat) {
  if (Pattern_Ok(pat)) Find_Scatt_Coeff(messages, structure_factors.SPECIES_SLOTS(pat), k);
}

// F keeps the caller's value when the pattern number is out of range.
void INTERP_FF_TABLE(const Structure_Factors_State_Type& sf, std::int32_t p, float x, std::int32_t k, float& F) {
  if (Pattern_Ok(p)) Interp_FF_Table(sf.SPECIES_SLOTS(p), x, k, F);
}

// Builds the phase record for a calculation. It holds pointers to the cycle, messages, slots and
// state objects, which must outlive it. The atoms are not set here: the caller assigns them
// afterwards.
Crystal_Phase_Type Store_Crystal_Phase(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Cycle_State_Type& cycle,
                                       const Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                                       std::int32_t p, std::int32_t phase, std::int32_t nsym, std::int32_t c) {
  Crystal_Phase_Type cp;
  cp.Cycle = &cycle;
  cp.Messages = &messages;
  cp.Objects = &structure_factors;
  // The record returned here has only the three pointers above filled in, so callers test the
  // numbers beforehand.
  if (!Pattern_Ok(p) || !Phase_Ok(phase)) return cp;
  const auto& ph = model.Phase_Data_Set(phase);
  const auto& pp = model.Phase_Pattern_Data(phase, p).Items;
  const auto& pat = model.Pattern_Data_Set(p).Items;
  cp.Ops = ph.Space_Group.Sym_Ops;
  // The number of operators comes from the caller, and Prepare_Operators reads that many entries
  // of Ops.
  cp.NSYM = nsym;
  cp.Centric = c;
  cp.SF_FAC = ph.Items.Multiplicity_2;
  cp.SF_FAC2 = ph.Items.Multiplicity_3;
  cp.PHASE_FIXED = ph.Items.PHASE_FIXED != 0;
  cp.Jtyp = pp.Jtyp;
  cp.Irf = pp.Irf;
  cp.INT_DATA_TYPE = pp.INT_DATA_TYPE;
  cp.Nsc = pat.Nsc;
  cp.Fou = pat.Fou;
  cp.N_REFINED = model.NPAR_REFINED;
  cp.Cry = model.RUN_ITEMS.Cry;
  cp.Rpa = model.RUN_ITEMS.Rpa;
  cp.Slots = &structure_factors.SPECIES_SLOTS(p);
  const auto& m = cycle_setup.PHASE_WORK_MATRICES(phase).Orth_Cr_T;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) cp.Cart_Matrix[i][j] = static_cast<float>(m[i][j]);
  // A view of the model's own records, not a copy. A negative count gives an empty view, and one
  // above N_SHAPE_RECORDS is cut to that limit.
  cp.Shapes = std::span<const Shape_Record_Type>(model.RUN_ITEMS.Shapes.data(),
                                                 static_cast<std::size_t>(std::clamp(model.RUN_ITEMS.N_Shapes, 0, N_SHAPE_RECORDS)));
  return cp;
}

namespace {

/// The reflection's stored A, B and phase angle: none when the tables are not there or r is
/// outside them.
bool Reflection_Stored(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections, std::int32_t p, std::int32_t r) {
  // All three tables must be allocated, since they are read and written together. The lower bound
  // of p is left to the callers.
  return reflections.ASFA.Allocated() && reflections.BSFA.Allocated() && reflections.FHASEN.Allocated() && r >= 1 &&
         r <= limits.MaxREFLX && p <= model.NPATTERNS;
}

/// Runs `compute` on the reflection's A, B and phase angle read from the tables and writes
/// them back.
template <class Compute>
float With_Stored_Reflection(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections,
                             std::int32_t p, std::int32_t r, Compute compute) {
  // Decided once, before the calculation, so that reading and writing back go together. Without
  // storage the calculation still runs and its result is returned, but the A, B and phase angle
  // are dropped.
  const bool stored = Reflection_Stored(limits, model, reflections, p, r);
  Sf_Reflection_Type refl;
  if (stored) refl = {reflections.ASFA(r, p), reflections.BSFA(r, p), reflections.FHASEN(r, p)};
  const float result = compute(refl);
  if (stored) {
    reflections.ASFA(r, p) = refl.ASFA;
    reflections.BSFA(r, p) = refl.BSFA;
    reflections.FHASEN(r, p) = refl.FHASEN;
  }
  return result;
}

}  // namespace

// Computes one reflection from a phase record that is already complete, atoms included;
// STFAC_CRYST shows the order of preparation.
float Stored_Reflection_Structure_Factor(const Limits_Type& limits, const Model_Type& model,
                                         Reflections_Type& reflections, std::int32_t p, std::int32_t r,
                                         const Crystal_Phase_Type& cp, const std::array<float, 3>& h, float s2,
                                         bool no_anomalous, std::span<float> deriv, Crystal_Sf_Work_Type& work) {
  return With_Stored_Reflection(limits, model, reflections, p, r, [&](Sf_Reflection_Type& refl) {
    return Crystal_Structure_Factor(cp, h, s2, no_anomalous, refl, deriv, work);
  });
}

void STFAC_CRYST(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                 const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, const Cycle_State_Type& cycle,
                 const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t p,
                 std::int32_t r, std::int32_t phase, std::int32_t nsym, std::int32_t n, std::int32_t offset,
                 std::int32_t c, const std::array<float, 3>& h, float s2, float& result, bool no_anomalous) {
  // Set before the checks, so that a refused call gives zero and not an old value.
  result = 0.0f;
  if (!Pattern_Ok(p) || !Phase_Ok(phase) || !Atoms_Ok(offset, n)) return;
  const auto& ph = model.Phase_Data_Set(phase);
  // This flag only decides whether Store_Atoms loads codes and multipliers. It is not passed on to
  // the calculation, so it has to cover each case in which codes are read.
  const bool derivatives = model.NPAR_REFINED != 0 && Is_Least_Squares(model.RUN_ITEMS.Cry) && ph.Items.PHASE_FIXED == 0 && !no_anomalous;
  Store_Atoms(model, p, offset, n, structure_factors.Store_Atom_View, derivatives);
  Crystal_Phase_Type cp = Store_Crystal_Phase(model, cycle_setup, cycle, messages, structure_factors, p, phase, nsym, c);
  // The vector must be filled before it is attached, as Store_Atoms may resize it.
  cp.Atoms = structure_factors.Store_Atom_View;
  // An empty span stands for derivatives that have no storage.
  const std::span<float> deriv = lsq.DERIV.Allocated() ? lsq.DERIV.Elements() : std::span<float>();
  result = Stored_Reflection_Structure_Factor(limits, model, reflections, p, r, cp, h, s2, no_anomalous, deriv, structure_factors.Store_Work);
}

// Same path as STFAC_CRYST, with the fast calculation and its separate work area.
void STFAC_CRYST_FAST(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                      const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, const Cycle_State_Type& cycle,
                      const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t p,
                      std::int32_t r, std::int32_t phase, std::int32_t nsym, std::int32_t n, std::int32_t offset,
                      std::int32_t c, const std::array<float, 3>& h, float s2, float& result) {
  result = 0.0f;
  if (!Pattern_Ok(p) || !Phase_Ok(phase) || !Atoms_Ok(offset, n)) return;
  // A wider condition than in STFAC_CRYST: any job but Monte Carlo loads the codes, and a fixed
  // phase is not excluded here.
  const bool derivatives = model.NPAR_REFINED != 0 && !Is_Montecarlo(model.RUN_ITEMS.Cry) && n >= 1;
  Store_Atoms(model, p, offset, n, structure_factors.Store_Atom_View, derivatives);
  Crystal_Phase_Type cp = Store_Crystal_Phase(model, cycle_setup, cycle, messages, structure_factors, p, phase, nsym, c);
  cp.Atoms = structure_factors.Store_Atom_View;
  const std::span<float> deriv = lsq.DERIV.Allocated() ? lsq.DERIV.Elements() : std::span<float>();
  result = With_Stored_Reflection(limits, model, reflections, p, r, [&](Sf_Reflection_Type& refl) {
    return Fast_Crystal_Structure_Factor(cp, h, s2, refl, deriv, structure_factors.Store_Fast_Work);
  });
}

}  // namespace ks
