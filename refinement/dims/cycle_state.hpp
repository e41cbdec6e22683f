// cycle_state.hpp
// What the least-squares cycle leaves for the rest of the run: the cycle under way, the
// global chi-square, the flag of the calls after convergence, the once-per-cycle flags of
// the magnetic and symmetry-mode structure factors, and the agreement of each phase with
// each pattern as the phase R-factors of the last cycle left it. A member of the run record
// (Cycle_State_Type, dims_state.hpp).
#pragma once
#include "refinement/dims/kestrane_params.hpp"

namespace ks {

// The state itself is Cycle_State_Type (dims_state.hpp), with the records of the range
// holds and the restraint figures.

}  // namespace ks
