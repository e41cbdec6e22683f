// modes_state.hpp
// The run state of the structure factors of symmetry-mode phases (|Jbt| = 6) as plain data,
// part of the run state of the structure factors: the geometry each routine builds from the
// amplitudes (positions, occupancies and moments with their derivatives by the refined
// amplitudes) and the atom-reflection table of the single-crystal simulation. Each table
// has its own once-per-cycle flag, so that none is read after another was rebuilt.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "refinement/dims/release_limits.hpp"

namespace ks {

/// The geometry of one symmetry-mode phase built from its amplitudes. Atom m (from 0) of
/// the phase is at XYZ[m]; DPOS[(3 m + w) N + J - 1] is the derivative of its component w
/// (from 0) by structural amplitude J (1 to N = N_Amplitudes), 0 for an amplitude that is not
/// refined. The magnetic-mode phases also keep occupancies and moments (along a, b, c in
/// Bohr magnetons per unit cell edge) with their derivatives by the occupational and
/// magnetic amplitudes, laid out in the same way.
struct Mode_Geometry_Type {
  std::int32_t N_Amplitudes = 0;
  std::vector<std::array<float, 3>> XYZ;
  std::vector<float> DPOS;
  std::int32_t N_Occ_Amplitudes = 0;
  std::vector<float> OCC;
  std::vector<float> DOCC;  ///< [m N_Occ + J - 1]
  std::int32_t N_Mag_Amplitudes = 0;
  std::vector<std::array<float, 3>> MOM;
  std::vector<float> DMOM;  ///< [(3 m + w) N_Mag + J - 1]
  /// Spherical moments: the derivatives of the Cartesian moment by its two angles.
  std::vector<std::array<float, 3>> DMOM_DPHI, DMOM_DTHETA;
};

/// The scattering factor f + f' of each atom of a phase at each reflection of a block, and
/// its magnetic form factor, as the single-crystal simulation computes them once for the
/// block: entry (Last - r) Nat + m (m from 1) for reflection r of First..Last.
struct Atom_Refl_Table_Type {
  std::int32_t Pattern = 0, Phase = 0, First = 0, Last = -1, Nat = 0;
  std::vector<float> F;
  std::vector<float> Fm;
};

struct Modes_State_Type {
  /// Per phase (1 to NPHT; entry 0 unused): the geometry of the routine with derivatives
  /// (valid while the cycle's MODES_READY flag of the phase is 1) and of the one without
  /// derivatives (valid while MODES_ND_READY is 1).
  std::array<Mode_Geometry_Type, NPHT + 1> Geometry;
  std::array<Mode_Geometry_Type, NPHT + 1> Geometry_ND;
  Atom_Refl_Table_Type Atom_Refl;
};

}  // namespace ks
