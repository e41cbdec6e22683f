// laue_lists.hpp
// The tables of Laue patterns that the run set-up builds and the cycles fill: the unique
// reflections generated for each phase that contributes to a Laue pattern (one column per
// such phase), and the correction list, one entry per observation computed in the last pass
// with its wavelength and its flux, absorption, efficiency and extinction factors.
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

// The tables themselves (the unique lists and the correction list) are the members of the
// Laue lists of the run (Laue_Lists_Type, dims_state.hpp).

}  // namespace ks
