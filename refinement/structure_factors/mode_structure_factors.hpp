// mode_structure_factors.hpp
// Structure factors of phases described by symmetry modes (|Jbt| = 6): the parent structure
// of the atom list moved along polarisation vectors by the mode amplitudes. The geometry
// (positions and their derivatives by the refined amplitudes) is built once per phase and
// cycle; the structure factor is the crystal one at the built positions, and the derivatives
// of the positions pass to the amplitudes by the chain rule.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/modes_state.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

/// Phases of at least this many atoms build their geometry on all threads (each atom on
/// one, with the numbers of the serial build); smaller ones on the calling thread.
inline constexpr std::int32_t Mode_Parallel_Atoms = 32;

/// True when the two labels are the same over 6 characters, trailing blanks not counting.
bool Same_Mode_Label(const std::string& a, const std::string& b);

/// f + f' of species slot k at s2 (0 for no slot): from the slot's table when `nsc` (the
/// pattern's Nsc) is negative, k is at most |nsc| and the table has points, otherwise from
/// the analytic coefficients (by the Mott-Bethe formula for electrons, |jtyp| = 4).
float Species_Scattering_Factor(const Species_Slots_Type& sl, std::int32_t nsc, Data_Job jtyp, std::int32_t k,
                                float s2);

/// The value, parameter number and multiplier of amplitude k (from 1: structural, then
/// magnetic, then occupational) of the phase: profile slot 97 + k of pattern 1.
struct Mode_Amplitude_Type {
  float Value = 0.0f;
  std::int32_t Number = 0;
  float Mult = 0.0f;  ///< the full multiplier of its code
};
Mode_Amplitude_Type Mode_Amplitude(const Model_Type& model, std::int32_t phase, std::int32_t k);

/// Builds the positions of the `nat` atoms of the phase (after `offset` atoms of the earlier
/// phases) from the parent positions and the structural amplitudes, and with `derivatives`
/// the table of their derivatives by the refined amplitudes. A record whose label is no atom
/// of the phase, or whose amplitude does not exist, moves nothing.
void Build_Mode_Positions(const Model_Type& model, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                          bool derivatives, Mode_Geometry_Type& g);

/// A symmetry-mode phase as its structure factor sees it: the atoms at the positions of the
/// geometry with their parameter numbers replaced by local ones (1 to Global.size()), the
/// parameter number of each local one (0 for a position component fed by the amplitudes),
/// and per atom the local number of each such component (0: none).
struct Mode_Phase_Type {
  std::vector<Sf_Atom_Type> Atoms;
  std::vector<std::int32_t> Global;
  std::vector<std::array<std::int32_t, 3>> Position_Local;
  /// Parameter number and multiplier (only its sign when Full_Multipliers is false) of each
  /// structural amplitude.
  std::vector<std::int32_t> Amp_Number;
  std::vector<float> Amp_Mult;
  /// The geometry the cycle's structure factors built for the phase (not used elsewhere).
  Mode_Geometry_Type Geometry;
};

/// Prepares `mp` from `atoms` (as Store_Atoms gives them, with the full multipliers when
/// `full_multipliers`) and the geometry `g` of the phase; without `derivatives` no position
/// is passed on to the amplitudes.
void Set_Mode_Phase(const Model_Type& model, std::int32_t phase, const std::vector<Sf_Atom_Type>& atoms,
                    const Mode_Geometry_Type& g, bool derivatives, bool full_multipliers, Mode_Phase_Type& mp);

/// The mode phase of a pass of the cycle's structure factors: the geometry of the phase,
/// built afresh (and kept for the routines on the store with its MODES_READY flag set), and
/// `atoms` (with their full multipliers) in `mp`. It also records the parameter numbers of the phase's amplitudes for the listings and files.
void Load_Cycle_Mode_Phase(Model_Type& model, Cycle_State_Type& cycle, Structure_Factors_State_Type& structure_factors,
                           std::int32_t phase, std::int32_t offset, bool derivatives,
                           const std::vector<Sf_Atom_Type>& atoms, Mode_Phase_Type& mp);

/// The intensity value of reflection r (pattern p) of the mode phase at indices h, as
/// Stored_Reflection_Structure_Factor gives it for the atoms at their mode positions (cp
/// without its atoms: they are mp's, g its geometry); with a non-empty `deriv` (0-based, parameter n at
/// deriv[n - 1]) the derivatives by every refined atom slot and structural amplitude are added.
float Mode_Structure_Factor(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections,
                            std::int32_t p, std::int32_t r, const Crystal_Phase_Type& cp, const Mode_Phase_Type& mp,
                            const Mode_Geometry_Type& g, const std::array<float, 3>& h, float s2,
                            std::span<float> deriv, Crystal_Sf_Work_Type& work);

/// The atom-reflection table of the single-crystal simulation: the scattering factor f + f'
/// of every atom of the phase at every reflection first..last of pattern p (and the magnetic
/// form factor of the atoms that have a magnetic species), with (sin(theta)/lambda)^2 from
/// the quadratic form M of the reciprocal cell (M(i,i) the coefficient of v_i^2, M(i,j) with
/// i < j that of v_i v_j). A table larger than MaxPOINT entries is refused with
/// Structure_Factor_Error.
void SET_ATOM_REFL_TABLE(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections,
                         const Messages_Type& messages, Structure_Factors_State_Type& structure_factors, std::int32_t p,
                         std::int32_t phase, std::int32_t offset, std::int32_t last, std::int32_t first,
                         const std::array<std::array<float, 3>, 3>& M);

}  // namespace ks
