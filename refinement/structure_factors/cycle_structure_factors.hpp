// cycle_structure_factors.hpp
// The structure factors of the reflection terms of a cycle: for every phase of a pattern
// whose job code has a crystal structure-factor routine, the phase's symmetry and its atoms
// (values, parameter numbers and multipliers) are gathered from the store once per cycle,
// and each reflection's |F|^2 and its derivatives with respect to the refined parameters
// are computed from that record.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/magnetic_mode_structure_factors.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"
#include "refinement/structure_factors/mode_structure_factors.hpp"
#include "refinement/structure_factors/rigid_body_structure_factors.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

/// One phase of the pattern as the cycle's structure factors see it.
struct Cycle_Sf_Phase_Type {
  Phase_Kind Jbt = Phase_Kind::Crystal;              ///< the phase's job code
  bool Crystal = false;              ///< the job code has the crystal routine
  Crystal_Phase_Type Phase;          ///< symmetry and run flags (Atoms is set at each call)
  std::vector<Sf_Atom_Type> Atoms;   ///< the phase's atoms, codes with their full multipliers
  /// The magnetic part (Model None for a phase without one). A phase with a nuclear and a
  /// magnetic part outside a magnetic space group has both Crystal and a magnetic model.
  Magnetic_Phase_Type Magnetic;
  bool Nuclear_And_Magnetic = false;  ///< |Jbt| = 10 outside a magnetic space group
  bool Magnetic_At_Lattice_Points = false;  ///< such a phase adds its magnetic part to the main reflections
  /// A symmetry-mode phase (Jbt = 6): its atoms at the positions built from the amplitudes.
  bool Mode_Phase = false;
  Mode_Phase_Type Modes;
  /// A magnetic symmetry-mode phase (Jbt = -6): nuclear and magnetic parts from the modes.
  bool Magnetic_Mode_Phase = false;
  Magnetic_Mode_Phase_Type Magnetic_Modes;
  bool Rigid = false;                  ///< a phase of rigid-body groups (Jbt = 4)
  Rigid_Body_Phase_Type Rigid_Body;    ///< its groups placed for the cycle
};

/// The structure factors of one pattern for one cycle, read-only while the reflections are
/// computed, with the work record of a caller that computes them on one thread.
struct Cycle_Structure_Factors_Type {
  /// The run the phases were gathered from: the reflections' A, B and phase angle go to its
  /// tables (Cycle_Structure_Factor reaches the run only through this record).
  Run_Type* Run = nullptr;
  std::int32_t Pat = 0;
  std::vector<Cycle_Sf_Phase_Type> Phases;  ///< phases 1..NPHASE (entry 0 unused)
  /// A phase has atoms with object form factors: they keep a table of oriented objects in
  /// the run and write to the listing, so the reflections are computed on one thread.
  bool One_Thread = false;
  Crystal_Sf_Work_Type Work;
};

/// Gathers the phases of pattern `pat` from the store for one cycle; false (with the
/// failure state set) when they cannot be gathered.
bool Load_Cycle_Structure_Factors(Run_Type& run, std::int32_t pat, Cycle_Structure_Factors_Type& sf);

/// |F|^2 of reflection r (1-based) of phase `ph` at indices h with s2 = (sin(theta)/lambda)^2,
/// as the profile multiplies it by the scale (for a magnetic phase the magnetic intensity, for a
/// phase with both parts their sum, the magnetic part kept for the output and the
/// magnetic vector in Mhv); with a non-empty `deriv` (1-based: parameter n
/// at deriv[n]) its derivatives are added for every refined structural parameter, times the
/// multiplier of its code. A, B and the phase angle go to the reflection's tables. A phase
/// without a structure-factor routine gives 0.
float Cycle_Structure_Factor(Cycle_Structure_Factors_Type& sf, std::int32_t r, std::int32_t ph,
                             const std::array<float, 3>& h, float s2, std::span<float> deriv);
/// The same with the work storage of the calling thread: several threads may compute
/// different reflections of one record at once, each with its own `work`.
float Cycle_Structure_Factor(const Cycle_Structure_Factors_Type& sf, Crystal_Sf_Work_Type& work, std::int32_t r,
                             std::int32_t ph, const std::array<float, 3>& h, float s2, std::span<float> deriv);

/// The work storage of the reflection pass's threads 0..threads-1: the run's, made the first
/// time a pass needs it and reused by every later pass of the run.
std::span<Crystal_Sf_Work_Type> Cycle_Thread_Work(Structure_Factors_State_Type& sf, int threads);

}  // namespace ks
