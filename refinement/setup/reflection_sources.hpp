// reflection_sources.hpp
// The sources of a phase's reflection list other than its generation from the space group:
// the Laue and superspace generators, a reflection file and a file of integrated
// intensities. A step without which the run cannot go on refuses the run: it sets the
// control-file reader's error state with a message naming the feature, and the set-up
// returns so that the run driver stops.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "refinement/dims/run_fwd.hpp"

namespace ks {

void GEN_REFLECTIONS_LAUE(Run_Type& run, std::int32_t capacity, std::int32_t phase,
                          const std::optional<std::array<std::array<float, 3>, 3>>& orientation);
void GEN_REFLECTIONS_SSG(Run_Type& run, std::int32_t pattern, std::int32_t phase);
void READ_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase);
void READ_INTEGRATED_INTENSITIES(Run_Type& run, std::int32_t pattern, std::int32_t phase);

}  // namespace ks
