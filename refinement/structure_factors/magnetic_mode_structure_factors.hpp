// magnetic_mode_structure_factors.hpp
// Structure factors of phases whose crystal and magnetic structures are both given by
// symmetry modes (Jbt = -6): positions are the parent positions plus displacive modes,
// occupancies plus occupational modes, and moments the moments of the atom lines plus
// magnetic modes, each mode a list of per-atom vectors (or scalars) times one amplitude.
//
// The geometry (positions, occupancies and moments with their derivatives by the refined
// amplitudes) is built once per phase and cycle; a phase in one pattern is then gathered
// into a Magnetic_Mode_Phase_Type (operators of its magnetic space group, cell, atoms at
// their built positions) from which every reflection's nuclear and magnetic intensities
// and their derivatives are computed. The computation reads only the record and writes
// only its result, so several threads may compute different reflections of one record.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/modes_state.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/magnetic_structure_factors.hpp"

namespace ks {

/// Builds the geometry of the magnetic-mode phase: the positions of Build_Mode_Positions,
/// the occupancies from the occupational modes and the moment contributions of the magnetic
/// modes in cell-length units (Σ A Coeff (Mx, My, Mz)); with `derivatives` also their
/// derivatives by every refined amplitude (0 for the others). Records whose label is no
/// atom of the phase, or whose amplitude does not exist, change nothing.
void Build_Magnetic_Mode_Geometry(const Model_Type& model, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                                  bool derivatives, Mode_Geometry_Type& g);

/// Atom slots that the magnetic-mode structure factors read: positions to betas.
inline constexpr std::int32_t Mode_Mag_Slots = 18;

/// One atom of a magnetic-mode phase in one pattern.
struct Magnetic_Mode_Atom_Type {
  std::array<float, 3> X{};     ///< position from the displacive modes
  float Occ = 0.0f;             ///< occupancy from the occupational modes
  float Biso = 0.0f;
  std::array<float, 6> Beta{};  ///< beta11, 22, 33, 12, 13, 23
  bool Anisotropic = false;     ///< N_t 2 or 3
  bool Magnetic = false;        ///< N_t 1 or 3: the atom carries a moment
  std::int32_t Species = 0;     ///< nuclear (or X-ray) species slot of the pattern
  std::int32_t Mag_Species = 0; ///< magnetic form-factor slot
  float Fpp = 0.0f;             ///< f'' of its species
  bool Spherical = false;       ///< the moment is given by modulus, phi and theta (MagPh above 1)
  /// Moment along the unit vectors of a, b, c in Bohr magnetons.
  std::array<float, 3> Mom{};
  /// Derivatives of Mom by moment slots 6, 7, 8 (index 0..2): unit vectors for components,
  /// the unit direction and the two angle derivatives for a moment given in spherical form.
  std::array<std::array<float, 3>, 3> DMom{};
  /// Parameter number of each slot 1..18 (0 when not refined), and the multipliers that the
  /// derivatives of the nuclear and of the magnetic intensity take.
  std::array<std::int32_t, Mode_Mag_Slots> Code{};
  std::array<float, Mode_Mag_Slots> Nuc_Mult{}, Mag_Mult{};
};

/// A magnetic-mode phase in one pattern as its structure factors compute with it.
struct Magnetic_Mode_Phase_Type {
  std::int32_t Nsym = 0;  ///< reduced operators of the magnetic group
  std::int32_t Cen = 1;   ///< 1: sine sums are formed
  std::vector<std::array<std::array<float, 3>, 3>> Rot, Q;  ///< rotations and magnetic rotations
  std::vector<std::array<float, 3>> Trans;
  std::array<float, 3> L{1.0f, 1.0f, 1.0f};  ///< cell lengths of the pattern
  std::array<float, 3> Cos{};                ///< cos alpha, beta, gamma
  float SF_FACTOR = 1.0f;
  /// The centring of the group squared: the reduced operators give a cell's intensities
  /// divided by it, as in every other description of a phase.
  std::int32_t INT_FACTOR = 1;
  bool Mag_Only = false;
  bool Single_Crystal = false;  ///< |F(h)|^2 rather than the Friedel average
  bool Phase_Angle = false;     ///< the phase angle of the nuclear part is wanted
  bool Derivatives = false;
  std::int32_t Nsc = 0;
  Data_Job Jtyp = Data_Job::X_Rays;
  const Species_Slots_Type* Slots = nullptr;
  std::vector<Magnetic_Mode_Atom_Type> Atoms;
  /// The geometry of the phase (positions, occupancies, moment contributions and the tables
  /// of their derivatives by the amplitudes), and per amplitude class the parameter number
  /// and the multiplier of each amplitude (index J - 1 for amplitude J of the class).
  Mode_Geometry_Type Geometry;
  std::vector<std::int32_t> Disp_Number, Mag_Number, Occ_Number;
  std::vector<float> Disp_Mult, Mag_Mult, Occ_Mult;
};

/// Gathers the magnetic-mode phase `ph` (its `nat` atoms after `offset`) in pattern `pat`
/// from the store and the geometry `g` (built by Build_Magnetic_Mode_Geometry). With
/// `full_multipliers` every derivative takes the whole multiplier of its code; otherwise
/// the nuclear ones and the amplitudes take only its sign and the magnetic slots the whole.
void Set_Magnetic_Mode_Phase(const Model_Type& model, const Structure_Factors_State_Type& structure_factors,
                             std::int32_t pat, std::int32_t ph, std::int32_t offset, std::int32_t nat,
                             const Mode_Geometry_Type& g, bool derivatives, bool full_multipliers,
                             Magnetic_Mode_Phase_Type& mp);

/// What a reflection of a magnetic-mode phase gives besides the derivatives.
struct Magnetic_Mode_Result_Type {
  float Nuclear = 0.0f;
  float Magnetic = 0.0f;
  std::array<std::complex<float>, 3> Mhv{};  ///< SF_FACTOR (Mc + i Ms); zero without a magnetic part
  bool Nuclear_Done = false;    ///< the nuclear part was computed: A, B (and the phase angle) are set
  float A = 0.0f, B = 0.0f;
  bool Phase_Done = false;
  float Phase = 0.0f;           ///< phase angle of A + iB in [0, 2 pi)
};

/// The nuclear and magnetic intensities of reflection `x` (its N the reflection's kind: 0
/// nuclear, 1 magnetic, 2 both) of the phase, per cell (INT_FACTOR times the sums over the
/// reduced operators), in the domain `d` (a rotation with mode 'T'
/// transforms the indices, otherwise the magnetic rotations and, with a translation, the
/// positions). With a non-empty `deriv` (parameter n at deriv[n - 1]) and the phase's
/// derivatives on, the derivatives of the sum of both intensities are added.
Magnetic_Mode_Result_Type Magnetic_Mode_Structure_Factor(const Magnetic_Mode_Phase_Type& mp,
                                                         const Magnetic_Reflection_Type& x,
                                                         const Magnetic_Domain_Call_Type& d, std::span<float> deriv);

/// Reflection r of pattern `pat` at indices h (s2 = (sin(theta)/lambda)^2) with its kind
/// from IHKL (0 outside the table).
Magnetic_Reflection_Type Magnetic_Mode_Reflection(const Reflections_Type& reflections, std::int32_t pat, std::int32_t r,
                                                  const std::array<float, 3>& h, float s2);
/// Keeps what reflection r of pattern `pat` gave in the run's tables: Mhv, and with the
/// nuclear part A, B and (when formed) the phase angle. Outside the tables nothing.
void Keep_Magnetic_Mode_Reflection(Reflections_Type& reflections, std::int32_t pat, std::int32_t r,
                                   const Magnetic_Mode_Result_Type& res);

/// Gathers the magnetic-mode phase of a pass of the cycle's structure factors: its geometry
/// built afresh (kept for the routines on the store with the phase's MODES_READY flag set)
/// and the record of pattern `pat` with the full multipliers.
void Load_Cycle_Magnetic_Mode_Phase(const Model_Type& model, Cycle_State_Type& cycle,
                                    Structure_Factors_State_Type& structure_factors, std::int32_t pat, std::int32_t ph,
                                    std::int32_t offset, bool derivatives, Magnetic_Mode_Phase_Type& mp);

}  // namespace ks
