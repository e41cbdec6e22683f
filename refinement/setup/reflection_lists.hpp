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

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

/// The six metric coefficients of the phase being handled in the pattern being handled:
/// (1,1), (2,2), (3,3), (2,3), (1,3), (1,2) from profile slots 6 to 11; only the diagonal
/// and the upper triangle are written. Read by the strain, size, shift and preferred-
/// orientation routines that the reflection generators call.
inline std::array<std::array<float, 3>, 3> WORK_METRIC{};

/// The working Lorentzian terms X and Y of each pattern, loaded from the phase being handled
/// when its profile in the pattern is 7 (Thompson-Cox-Hastings); left as they were otherwise.
inline Fixed_Table<std::array<float, 2>, NPATT> PATTERN_WORK_XY{"PATTERN_WORK_XY"};

/// The pattern whose list is being built: the pattern whose list the Laue-symmetry generator
/// builds.
inline std::int32_t SETUP_PATTERN = 1;

/// Builds the reflection list of phase `phase` in every pattern to which it contributes.
void SET_PHASE_REFLECTIONS(std::int32_t phase);

/// Steps of one contributing pattern once the working values are loaded: the list built by
/// the chosen source, the plotting range, the scattering factors, the table and the L-factor
/// product over the phase's segment.
void BUILD_PATTERN_REFLECTIONS(std::int32_t k, std::int32_t p);

/// Clamps the plotting range of pattern p to its data range less the excluded regions at
/// either end.
void CLAMP_PLOT_RANGE(std::int32_t p);

/// Radiation index of phase k in pattern p for its scattering factors.
std::int32_t Phase_Radiation_Index(std::int32_t k, std::int32_t p);

/// Writes the reflection-list table of phase k in pattern p, entries first..last.
void WRITE_REFLECTION_TABLE(std::int32_t k, std::int32_t p, std::int32_t first, std::int32_t last);

}  // namespace ks
