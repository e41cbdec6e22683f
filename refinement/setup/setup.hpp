// setup.hpp
// The run set-up: called once per run after the control file has been read, it echoes the
// input to the listing, reads the measured data, generates the reflections and chooses the
// calculation modes. On failure it sets the control-file reader's error state
// (read_state.hpp) and returns; the run driver then stops the program.
#pragma once

namespace ks {

/// Prepares the run read from the control file. Not built yet: it refuses the run by
/// setting PCR_Error with a message naming the run set-up.
void WRITE_OUT();

}  // namespace ks
