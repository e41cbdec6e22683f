// setup.hpp
// The run set-up: called once per run after the control file has been read, it fills the
// scattering tables, numbers the refined parameters, lists the run, reads and prepares the
// measured data, builds the reflection lists of every phase in every pattern, names the
// refined parameters and chooses the calculation modes. A step that is not built, or that
// fails without stopping, leaves the control-file reader's error state (read_state.hpp) and
// the set-up returns; the run driver then stops the program. Fatal input errors stop the
// program from inside the steps.
#pragma once
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace ks {

/// Prepares the run read from the control file, in the order of its steps.
void WRITE_OUT(Run_Type& run);

/// True when the set-up ends after naming the parameters: some pattern is a pattern
/// calculation (|Job| 2 or 3), so there are no final checks and no calculation modes.
bool Setup_Ends_Early(const Model_Type& model);

}  // namespace ks
