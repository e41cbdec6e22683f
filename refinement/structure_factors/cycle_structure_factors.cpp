// cycle_structure_factors.cpp
// The structure factors of the reflection terms of a cycle. The atoms of each phase are read
// from the store once, when the cycle's pattern is loaded, rather than at every reflection.
#include "refinement/structure_factors/cycle_structure_factors.hpp"

#include <algorithm>
#include <cstdlib>

#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "library/text/fortran_format.hpp"

namespace ks {
namespace {

/// The multiplier of an atom slot: the code itself once the tables are split, otherwise the
/// code word less ten times the parameter number, with the code's sign.
float Slot_Multiplier(const Store_Type& store, const Param_Slot_Type& s) {
  if (store.CODES_SPLIT) return s.Code;
  const float a = std::abs(s.Code) - 10.0f * static_cast<float>(s.Number);
  return s.Code < 0.0f ? -a : a;
}

}  // namespace

bool Load_Cycle_Structure_Factors(Run_Type& run, std::int32_t pat, Cycle_Structure_Factors_Type& sf) {
  const Store_Type& store = run.Store;
  sf.Run = &run;
  sf.Pat = pat;
  sf.Phases.clear();
  if (pat < 1 || pat > NPATT) {
    Set_PCR_Error(run.Read, " => The structure factors of pattern" + orvl::Fortran_Write("(i3)", pat) + " are out of range");
    return false;
  }
  const std::int32_t nphase = std::clamp(store.NPHASE, 0, NPHT);
  sf.Phases.resize(static_cast<std::size_t>(nphase) + 1);
  std::int32_t offset = 0;
  for (std::int32_t ph = 1; ph <= nphase; ++ph) {
    const std::int32_t n = store.NATM(ph);
    Cycle_Sf_Phase_Type& rec = sf.Phases[static_cast<std::size_t>(ph)];
    const Phase_Data_Type& pd = store.Phase_Data_Set(ph);
    rec.Jbt = pd.Items.Jbt;
    rec.Crystal = Kind_Of(pd.Items.Jbt) == Phase_Kind::Crystal && n >= 0 && offset + n <= NATS;
    if (rec.Crystal) {
      const orvl::Space_Group_Type& g = pd.Space_Group;
      // With the centre away from the origin the group's list holds the reduced operators
      // followed by those times the inversion, and all of them are summed.
      const std::int32_t reduced = g.Centric_Code == 0 ? 2 * g.Num_Ops : g.Num_Ops;
      const std::int32_t nsym = std::clamp<std::int32_t>(reduced, 0, static_cast<std::int32_t>(g.Sym_Ops.size()));
      rec.Phase = Store_Crystal_Phase(run, pat, ph, nsym, std::max(1, g.Centric_Code));
      rec.Phase.Full_Multipliers = true;
      const bool derivatives = store.NPAR_REFINED != 0 && std::abs(store.RUN_ITEMS.Cry) < 2 && pd.Items.PHASE_FIXED == 0;
      Store_Atoms(run, pat, offset, n, rec.Atoms, derivatives);
      for (std::int32_t m = 1; m <= n && derivatives; ++m)
        for (std::int32_t q = 1; q <= NAT_P; ++q) {
          auto& v = rec.Atoms[static_cast<std::size_t>(m - 1)];
          if (v.Code[static_cast<std::size_t>(q - 1)] != 0)
            v.Mult[static_cast<std::size_t>(q - 1)] = Slot_Multiplier(store, store.ATOM_PARAMS(offset + m, q));
        }
    }
    offset += std::max(n, 0);
  }
  sf.One_Thread = false;
  for (const Cycle_Sf_Phase_Type& rec : sf.Phases)
    for (const Sf_Atom_Type& at : rec.Atoms) sf.One_Thread = sf.One_Thread || (rec.Crystal && at.Species[0] < 0);
  return true;
}

float Cycle_Structure_Factor(Cycle_Structure_Factors_Type& sf, std::int32_t r, std::int32_t ph,
                             const std::array<float, 3>& h, float s2, std::span<float> deriv) {
  return Cycle_Structure_Factor(sf, sf.Work, r, ph, h, s2, deriv);
}

float Cycle_Structure_Factor(const Cycle_Structure_Factors_Type& sf, Crystal_Sf_Work_Type& work, std::int32_t r,
                             std::int32_t ph, const std::array<float, 3>& h, float s2, std::span<float> deriv) {
  if (ph < 1 || ph >= static_cast<std::int32_t>(sf.Phases.size())) return 0.0f;
  const Cycle_Sf_Phase_Type& rec = sf.Phases[static_cast<std::size_t>(ph)];
  if (!rec.Crystal) return 0.0f;
  Crystal_Phase_Type cp = rec.Phase;
  cp.Atoms = rec.Atoms;
  if (deriv.empty()) cp.N_REFINED = 0;  // no derivative sums when nobody reads them
  const std::span<float> d0 = deriv.empty() ? deriv : deriv.subspan(1);
  return Stored_Reflection_Structure_Factor(*sf.Run, sf.Pat, r, cp, h, s2, false, d0, work);
}

std::span<Crystal_Sf_Work_Type> Cycle_Thread_Work(Run_Type& run, int threads) {
  std::vector<Crystal_Sf_Work_Type>& work = run.Structure_Factors.Cycle_Thread_Work;
  const std::size_t n = static_cast<std::size_t>(std::max(threads, 1));
  if (work.size() < n) work.resize(n);
  return std::span<Crystal_Sf_Work_Type>(work.data(), n);
}

}  // namespace ks
