// flipping_ratios.hpp
// Flipping ratios of polarised-neutron data: the simulation of the ratios of the starting
// model, which the run set-up uses to rescale parameters that are far off.
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

/// Simulates the flipping ratios of the starting model for pattern `pattern` and sets, for
/// every phase k, ratio(k) to the sum of the observed over the sum of the calculated ratios
/// of its significant reflections (0 when the calculated sum is not positive). Until the
/// flipping-ratio calculation is built it refuses: the control-file reader's error state is
/// set and `ratio` is left as it is.
void SIM_FLIPPING_RATIOS(std::int32_t pattern, Fixed_Table<float, NPHT>& ratio);

}  // namespace ks
