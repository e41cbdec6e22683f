// reflection_lists.hpp
// The reflection lists of the run set-up: for each phase, in every pattern to which it
// contributes, the working values of the pattern are loaded from the phase, the list is
// built by the source that the job mode and the phase's reflection switch choose, the
// plotting range is clamped to the data, the scattering factors are set, the list is
// written to the listing when asked, and the L-factors take the multiplicities.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace ks {

// The metric of the phase in hand, the working Lorentzian terms of each pattern and the
// pattern whose list is being built are members of the run record (Setup_State_Type,
// setup_state.hpp).
/// Builds the reflection list of phase `phase` in every pattern to which it contributes.
void SET_PHASE_REFLECTIONS(Run_Type& run, std::int32_t phase);

/// Steps of one contributing pattern once the working values are loaded: the list built by
/// the chosen source, the plotting range, the scattering factors, the table and the L-factor
/// product over the phase's segment.
void BUILD_PATTERN_REFLECTIONS(Run_Type& run, std::int32_t k, std::int32_t p);

/// Clamps the plotting range of pattern p to its data range less the excluded regions at
/// either end.
void CLAMP_PLOT_RANGE(Model_Type& model, std::int32_t p);

/// Radiation index of phase k in pattern p for its scattering factors.
std::int32_t Phase_Radiation_Index(const Model_Type& model, std::int32_t k, std::int32_t p);

/// Writes the reflection-list table of phase k in pattern p, entries first..last.
void WRITE_REFLECTION_TABLE(const Model_Type& model, const Reflections_Type& reflections,
                            const Profile_Work_Type& profile_work, std::int32_t k, std::int32_t p, std::int32_t first,
                            std::int32_t last);

}  // namespace ks
