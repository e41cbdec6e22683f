// two_atom_crystal.hpp
// The crystal the intensity tests and benchmarks calculate: phase 1 in P 21 21 21 with two
// atoms of two neutron species (scattering lengths 0.58 and -0.37), seen by pattern 1.
#pragma once
#include <array>
#include <cstdint>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

/// The group P 21 21 21 in `ph`, with the centric flag and structure-factor multipliers.
inline void Set_P212121_Symmetry(Phase_Data_Type& ph) {
  orvl::Set_SpaceGroup("P 21 21 21", ph.Space_Group);
  Crystal_Phase_Type cp;
  Set_Phase_Symmetry(cp, ph.Space_Group);
  ph.Items.Multiplicity_1 = cp.Centric;
  ph.Items.Multiplicity_2 = cp.SF_FAC;
  ph.Items.Multiplicity_3 = cp.SF_FAC2;
}

/// The two species and the two atoms of phase 1 (x, y, z, B, occupancy), none refined.
inline void Set_Two_Atoms(Run_Type& run) {
  Species_Slots_Type sl;
  sl.NUM_SPECIES = 2;
  sl.Fp(1) = 0.58f;
  sl.Fp(2) = -0.37f;
  run.Structure_Factors.SPECIES_SLOTS(1) = sl;
  run.Model.NATM(1) = 2;
  const std::array<std::array<float, 5>, 2> atoms{{{0.11f, 0.23f, 0.37f, 0.6f, 1.0f}, {0.41f, 0.07f, 0.19f, 0.9f, 1.0f}}};
  for (std::int32_t a = 1; a <= 2; ++a) {
    run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
    for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(a, q) = {0.0f, 1.0f, 0};
    for (std::int32_t q = 1; q <= 5; ++q)
      run.Model.ATOM_PARAMS(a, q).Value = atoms[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(q - 1)];
    run.Model.Atom_Pattern_Items(a, 1, 1).I = a;
  }
}

}  // namespace ks
