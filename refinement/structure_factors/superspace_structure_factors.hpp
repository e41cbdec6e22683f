// superspace_structure_factors.hpp
// Structure factors of modulated phases described in superspace: the nuclear intensity of
// the average structure at the main reflections, and the magnetic intensity of moments
// given by a constant part and up to four harmonics (cosine and sine amplitude vectors,
// along the cell axes or in spherical form), with the derivatives of both with respect to
// the refined parameters of the phase's atoms.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "refinement/dims/model.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/superspace_state.hpp"

namespace ks {

/// Reads phase `phase` for pattern `pat` into its record of run.Superspace: the operators
/// of its superspace group as integer blocks, its harmonics, its atoms and the moment
/// table built from the current parameters in the phase's cell of that pattern.
void Load_Superspace_Phase(Model_Type& model, Superspace_State_Type& superspace, std::int32_t pat, std::int32_t phase);

/// The two intensities of a superspace reflection.
struct Superspace_Intensity_Type {
  float Nuclear = 0.0f;
  float Magnetic = 0.0f;
};

/// Reflection r of pattern `pat` (its record IHKL(r, pat) in the phase's superspace list)
/// for the loaded phase `phase`; hkl are the real indices (h, k, l plus the modulation
/// vectors times the satellite indices), s2 = (sin(theta)/lambda)^2. Writes ASFA, BSFA and
/// the phase angle of a main reflection and Mhv of the reflection; with a non-empty `d0`
/// (parameter n at d0[n - 1]) adds the derivatives of both intensities times the
/// multipliers of the slots.
Superspace_Intensity_Type Superspace_Structure_Factor(Reflections_Type& reflections,
                                                      Structure_Factors_State_Type& structure_factors,
                                                      Superspace_State_Type& superspace, std::int32_t pat,
                                                      std::int32_t r, std::int32_t phase,
                                                      const std::array<float, 3>& hkl, float s2, std::span<float> d0);

}  // namespace ks
