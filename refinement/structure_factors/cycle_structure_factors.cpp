// cycle_structure_factors.cpp
// The structure factors of the reflection terms of a cycle. The atoms of each phase are read
// from the store once, when the cycle's pattern is loaded, rather than at every reflection.
#include "refinement/structure_factors/cycle_structure_factors.hpp"

#include <algorithm>
#include <cstdlib>

#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"
#include "refinement/structure_factors/superspace_structure_factors.hpp"

namespace ks {

// Walks phases 1..nphase and sends each down one branch: modulated, magnetic symmetry modes, or
// the general path that loads the magnetic part first and then the crystal or rigid-body part. The
// flags set here decide which routine Cycle_Structure_Factor calls later. The record keeps a
// pointer to run, so run must outlive sf.
bool Load_Cycle_Structure_Factors(Run_Type& run, std::int32_t pat, Cycle_Structure_Factors_Type& sf) {
  const Model_Type& model_record = run.Model;
  sf.Run = &run;
  sf.Pat = pat;
  // Emptied before the range check, so after a pattern number out of range the record has no
  // phases and Cycle_Structure_Factor returns 0 for every ph. Together with the resize below it
  // also resets all flags to false, so nothing of the previous cycle's phases survives.
  sf.Phases.clear();
  if (pat < 1 || pat > NPATT) {
    Set_PCR_Error(run.Read, " => The structure factors of pattern" + orvl::Fortran_Write("(i3)", pat) + " are out of range");
    return false;
  }
  const std::int32_t nphase = std::clamp(model_record.NPHASE, 0, NPHT);
  sf.Phases.resize(static_cast<std::size_t>(nphase) + 1);
  sf.One_Thread = false;
  // Number of atoms in the phases before this one: the atoms of phase ph are offset + 1 .. offset
  // + n in the store. With phases of 5 and 3 atoms it is 0, then 5, then 8. Each branch that goes
  // on to the next phase must add its n, or the later phases would read the wrong atoms.
  std::int32_t offset = 0;
  for (std::int32_t ph = 1; ph <= nphase; ++ph) {
    const std::int32_t n = model_record.NATM(ph);
    Cycle_Sf_Phase_Type& rec = sf.Phases[static_cast<std::size_t>(ph)];
    const Phase_Data_Type& pd = model_record.Phase_Data_Set(ph);
    rec.Jbt = pd.Items.Jbt;
    // A modulated phase is loaded into the run's superspace state; its record here holds only the
    // job code, which is what the reflection pass tests.
    if (Model_Of(rec.Jbt) == Phase_Kind::Modulated) {
      Load_Superspace_Phase(run.Model, run.Superspace, pat, ph);
      offset += std::max(n, 0);
      continue;
    }
    // The atom range is checked against the store's size NATS. A mode phase that does not fit is
    // not marked and goes on through the general path below.
    rec.Magnetic_Mode_Phase = rec.Jbt == Phase_Kind::Magnetic_Symmetry_Modes && n >= 0 && offset + n <= NATS;
    if (rec.Magnetic_Mode_Phase) {
      // Derivatives are prepared only when parameters are refined, the run is a least-squares one
      // and the phase is not held fixed.
      const bool derivatives = model_record.NPAR_REFINED != 0 && Is_Least_Squares(model_record.RUN_ITEMS.Cry) && pd.Items.PHASE_FIXED == 0;
      Load_Cycle_Magnetic_Mode_Phase(run.Model, run.Cycle, run.Structure_Factors, pat, ph, offset, derivatives, rec.Magnetic_Modes);
      offset += std::max(n, 0);
      continue;
    }
    // A failure here leaves the later phases at their defaults, so the record must not be used
    // after a false return.
    if (!Load_Magnetic_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Read, run.Structure_Factors, pat, ph, rec.Magnetic)) return false;
    const Magnetic_Model model = rec.Magnetic.Model;
    // The model Crystal_Magnetic is left out because its routine gives the nuclear and the
    // magnetic part in one call; only the other magnetic models need a separate crystal
    // calculation for the nuclear part.
    rec.Nuclear_And_Magnetic = Model_Of(pd.Items.Jbt) == Phase_Kind::Crystal_Magnetic && model != Magnetic_Model::None &&
                               model != Magnetic_Model::Crystal_Magnetic;
    rec.Magnetic_At_Lattice_Points = Magnetic_At_Fundamentals(pd.Items);
    rec.Mode_Phase = pd.Items.Jbt == Phase_Kind::Symmetry_Modes;
    rec.Crystal = (pd.Items.Jbt == Phase_Kind::Crystal || rec.Nuclear_And_Magnetic || rec.Mode_Phase) &&
                  n >= 0 && offset + n <= NATS;
    if (rec.Crystal) {
      const orvl::Space_Group_Type& g = pd.Space_Group;
      // With the centre away from the origin the group's list holds the reduced operators
      // followed by those times the inversion, and all of them are summed.
      const std::int32_t reduced = g.Centric_Code == 0 ? 2 * g.Num_Ops : g.Num_Ops;
      // With 4 operators, a Centric_Code of 0 gives 8 operators and a last argument of 1 below,
      // while a code of 2 gives 4 operators and a 2. The code 0 must go as 1, because the longer
      // list already contains the inverted operators. The clamp keeps the count within the list.
      const std::int32_t nsym = std::clamp<std::int32_t>(reduced, 0, static_cast<std::int32_t>(g.Sym_Ops.size()));
      rec.Phase = Store_Crystal_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, pat, ph, nsym, std::max(1, g.Centric_Code));
      rec.Phase.Full_Multipliers = true;
      const bool derivatives = model_record.NPAR_REFINED != 0 && Is_Least_Squares(model_record.RUN_ITEMS.Cry) && pd.Items.PHASE_FIXED == 0;
      Store_Atoms(run.Model, pat, offset, n, rec.Atoms, derivatives);
      // Replaces the multipliers of the refined slots by the full ones, as Full_Multipliers
      // declares. Slots with code 0 are not refined and keep what Store_Atoms gave them. Without
      // derivatives the loop does not run.
      for (std::int32_t m = 1; m <= n && derivatives; ++m)
        for (std::int32_t q = 1; q <= NAT_P; ++q) {
          auto& v = rec.Atoms[static_cast<std::size_t>(m - 1)];
          if (v.Code[static_cast<std::size_t>(q - 1)] != 0)
            v.Mult[static_cast<std::size_t>(q - 1)] = Full_Slot_Multiplier(model_record, model_record.ATOM_PARAMS(offset + m, q));
        }
      // Comes after Store_Atoms, since it works on the filled atom list.
      if (rec.Mode_Phase) Load_Cycle_Mode_Phase(run.Model, run.Cycle, run.Structure_Factors, ph, offset, derivatives, rec.Atoms, rec.Modes);
    }
    rec.Rigid = pd.Items.Jbt == Phase_Kind::Rigid_Body && n >= 0 && offset + n <= NATS;
    if (rec.Rigid) {
      const orvl::Space_Group_Type& g = pd.Space_Group;
      const std::int32_t nsym = std::clamp<std::int32_t>(g.Centric_Code == 0 ? 2 * g.Num_Ops : g.Num_Ops, 0,
                                                         static_cast<std::int32_t>(g.Sym_Ops.size()));
      Load_Rigid_Body_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Main,
                            run.Rigid_Bodies, pat, ph, nsym, std::max(1, g.Centric_Code), n, offset, true, false,
                            rec.Rigid_Body);
      // A negative first species number marks an object form factor; one such atom in any phase
      // puts the whole pattern on one thread.
      for (const Rbg_Sf_Atom_Type& at : rec.Rigid_Body.Atoms) sf.One_Thread = sf.One_Thread || at.Atom.Species[0] < 0;
    }
    offset += std::max(n, 0);
  }
  // The same test for the atoms of the crystal phases. Entry 0 has no atoms and adds nothing.
  for (const Cycle_Sf_Phase_Type& rec : sf.Phases)
    for (const Sf_Atom_Type& at : rec.Atoms) sf.One_Thread = sf.One_Thread || (rec.Crystal && at.Species[0] < 0);
  return true;
}

// Uses the work record inside sf, so it is for a caller on one thread; concurrent callers need the
// overload that takes their own work.
float Cycle_Structure_Factor(Cycle_Structure_Factors_Type& sf, std::int32_t r, std::int32_t ph,
                             const std::array<float, 3>& h, float s2, std::span<float> deriv) {
  return Cycle_Structure_Factor(sf, sf.Work, r, ph, h, s2, deriv);
}

namespace {

/// The magnetic structure factor of reflection r of the phase: its Mhv, and for a phase with
/// a magnetic space group the nuclear A, B and phase angle, written to the run's tables.
Magnetic_Result_Type Cycle_Magnetic(const Cycle_Structure_Factors_Type& sf, const Cycle_Sf_Phase_Type& rec,
                                    Crystal_Sf_Work_Type& work, std::int32_t r, const std::array<float, 3>& h,
                                    float s2, std::span<float> d0) {
  Reflections_Type& reflections = sf.Run->Reflections;
  const std::int32_t pat = sf.Pat;
  // Without a table entry for r the calculation uses only h and s2, and nothing is written to the
  // run's tables.
  const bool in_table = reflections.IREFS.Allocated() && r >= 1 && r <= reflections.IREFS.Upper(0) && pat <= reflections.IREFS.Upper(1);
  Magnetic_Reflection_Type x;
  x.H = h;
  x.S2 = s2;
  if (in_table) {
    const Reflection_Code_Type code = Decode_Reflection(reflections.IREFS(r, pat));
    x.Hkl = {code.H, code.K, code.L};
    x.N = reflections.IHKL(r, pat);
  }
  const Magnetic_Result_Type res = Magnetic_Structure_Factor(rec.Magnetic, x, Magnetic_Domain_Call_Type{}, d0, work);
  if (!in_table) return res;
  // A result without a magnetic part stores zeros, so that no vector of an earlier cycle remains
  // for this reflection.
  if (reflections.Mhv.Allocated() && r <= reflections.Mhv.Upper(1) && pat <= reflections.Mhv.Upper(2))
    for (std::int32_t i = 1; i <= 3; ++i)
      reflections.Mhv(i, r, pat) = res.Magnetic ? res.Mhv[static_cast<std::size_t>(i - 1)] : std::complex<float>{};
  // A, B and the phase angle are replaced only when this call computed a nuclear part; otherwise
  // the values already in the tables stay.
  if (res.Nuclear_Done && reflections.ASFA.Allocated() && r <= reflections.ASFA.Upper(0)) {
    reflections.ASFA(r, pat) = res.Nuclear_Refl.ASFA;
    reflections.BSFA(r, pat) = res.Nuclear_Refl.BSFA;
    if (reflections.FHASEN.Allocated()) reflections.FHASEN(r, pat) = res.Nuclear_Refl.FHASEN;
  }
  return res;
}

/// Keeps the magnetic part of reflection r of a phase with a nuclear and a magnetic part,
/// after the backgrounds of the points, for the phase R-factors and the output.
void Keep_Magnetic_Part(const Limits_Type& limits, Patterns_Type& patterns, std::int32_t pat, std::int32_t r, float im) {
  // The magnetic parts take the last MaxREFLX places of BK. With MaxPOINT 1000 and MaxREFLX 200,
  // reflection 1 goes to 801 and reflection 200 to 1000, so the backgrounds of the points must end
  // before 801.
  const std::int64_t q = static_cast<std::int64_t>(limits.MaxPOINT) - limits.MaxREFLX + r;
  // A place outside the table is skipped without a message.
  if (patterns.BK.Allocated() && q >= patterns.BK.Lower(0) && q <= patterns.BK.Upper(0) && pat <= patterns.BK.Upper(1))
    patterns.BK(q, pat) = im;
}

/// Both parts of reflection r of a magnetic symmetry-mode phase: A, B, the phase angle and
/// Mhv go to the run's tables and the magnetic part is kept for the output.
float Cycle_Magnetic_Modes(const Cycle_Structure_Factors_Type& sf, const Cycle_Sf_Phase_Type& rec, std::int32_t r,
                           const std::array<float, 3>& h, float s2, std::span<float> d0) {
  Limits_Type& limits = sf.Run->Limits;
  Patterns_Type& patterns = sf.Run->Patterns;
  Reflections_Type& reflections = sf.Run->Reflections;
  const std::int32_t pat = sf.Pat;
  const Magnetic_Mode_Result_Type res = Magnetic_Mode_Structure_Factor(
      rec.Magnetic_Modes, Magnetic_Mode_Reflection(reflections, pat, r, h, s2), Magnetic_Domain_Call_Type{}, d0);
  Keep_Magnetic_Mode_Reflection(reflections, pat, r, res);
  Keep_Magnetic_Part(limits, patterns, pat, r, res.Magnetic);
  return res.Nuclear + res.Magnetic;
}

}  // namespace

// Chooses the routine from the flags of the phase record. The order of the tests matters:
// rigid-body, magnetic-mode and modulated phases are taken before the tests on the magnetic model,
// which would not lead to their routines.
float Cycle_Structure_Factor(const Cycle_Structure_Factors_Type& sf, Crystal_Sf_Work_Type& work, std::int32_t r,
                             std::int32_t ph, const std::array<float, 3>& h, float s2, std::span<float> deriv) {
  if (ph < 1 || ph >= static_cast<std::int32_t>(sf.Phases.size())) return 0.0f;
  const Cycle_Sf_Phase_Type& rec = sf.Phases[static_cast<std::size_t>(ph)];
  // The routines below count parameters from 0, so parameter n at deriv[n] becomes d0[n - 1]. An
  // empty span is passed on as it is, because subspan(1) of an empty span is undefined.
  const std::span<float> d0 = deriv.empty() ? deriv : deriv.subspan(1);
  const Magnetic_Model model = rec.Magnetic.Model;
  Limits_Type& limits = sf.Run->Limits;
  Patterns_Type& patterns = sf.Run->Patterns;
  Reflections_Type& reflections = sf.Run->Reflections;
  if (rec.Rigid) return Stored_Rigid_Body_Structure_Factor(sf.Run->Limits, sf.Run->Model, sf.Run->Reflections, sf.Pat, r, rec.Rigid_Body, h, s2, d0, work);
  if (rec.Magnetic_Mode_Phase) return Cycle_Magnetic_Modes(sf, rec, r, h, s2, d0);
  // Works on a copy of the phase record, since sf is const and may be shared by several threads.
  const auto crystal = [&] {
    Crystal_Phase_Type cp = rec.Phase;
    cp.Atoms = rec.Atoms;
    if (deriv.empty()) cp.N_REFINED = 0;  // no derivative sums when nobody reads them
    if (rec.Mode_Phase)
      return Mode_Structure_Factor((*sf.Run).Limits, (*sf.Run).Model, (*sf.Run).Reflections, sf.Pat, r, cp, rec.Modes, rec.Modes.Geometry, h, s2, d0, work);
    return Stored_Reflection_Structure_Factor((*sf.Run).Limits, (*sf.Run).Model, (*sf.Run).Reflections, sf.Pat, r, cp, h, s2, false, d0, work);
  };
  if (Model_Of(rec.Jbt) == Phase_Kind::Modulated) {
    const Superspace_Intensity_Type i = Superspace_Structure_Factor(sf.Run->Reflections, sf.Run->Structure_Factors,
                                                                    sf.Run->Superspace, sf.Pat, r, ph, h, s2, d0);
    Keep_Magnetic_Part(limits, patterns, sf.Pat, r, i.Magnetic);
    return i.Nuclear + i.Magnetic;
  }
  if (model == Magnetic_Model::None) return rec.Crystal ? crystal() : 0.0f;
  if (model == Magnetic_Model::Crystal_Magnetic) {
    const Magnetic_Result_Type m = Cycle_Magnetic(sf, rec, work, r, h, s2, d0);
    Keep_Magnetic_Part(limits, patterns, sf.Pat, r, m.Intensity);
    return m.Nuclear + m.Intensity;
  }
  // A purely magnetic phase: its intensity is the whole result, so no separate magnetic part is
  // kept.
  if (!rec.Nuclear_And_Magnetic) return Cycle_Magnetic(sf, rec, work, r, h, s2, d0).Intensity;
  // A nuclear and a magnetic part: the main reflections are nuclear (with the magnetic part
  // when the phase puts one there), the satellites purely magnetic.
  const bool satellite = reflections.IHKL.Allocated() && r >= 1 && r <= reflections.IHKL.Upper(0) && reflections.IHKL(r, sf.Pat) != 0;
  float nuclear = 0.0f, magnetic = 0.0f;
  if (!satellite && rec.Crystal) nuclear = crystal();
  if (satellite || rec.Magnetic_At_Lattice_Points) magnetic = Cycle_Magnetic(sf, rec, work, r, h, s2, d0).Intensity;
  // Kept even when it is 0, so that a main reflection without a magnetic part does not show the
  // value of an earlier cycle.
  Keep_Magnetic_Part(limits, patterns, sf.Pat, r, magnetic);
  return nuclear + magnetic;
}

// The storage grows and never shrinks, and a count below 1 gives one record. Growing may move the
// records, which invalidates spans returned earlier, so the span must be taken before the threads
// start.
std::span<Crystal_Sf_Work_Type> Cycle_Thread_Work(Structure_Factors_State_Type& sf, int threads) {
  std::vector<Crystal_Sf_Work_Type>& work = sf.Cycle_Thread_Work;
  const std::size_t n = static_cast<std::size_t>(std::max(threads, 1));
  if (work.size() < n) work.resize(n);
  return std::span<Crystal_Sf_Work_Type>(work.data(), n);
}

}  // namespace ks
