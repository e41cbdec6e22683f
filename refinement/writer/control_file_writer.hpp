// control_file_writer.hpp
// The control-file writer: writes the refined model held in the parameter store back as a
// control file (.pcr) in the layout that the control-file reader reads, so that runs chain.
// With Pcr = 1 the control file itself is replaced; with any other non-zero Pcr the model
// goes to <job code>.new beside it. The file is first written whole to a temporary file in
// the same folder and then renamed over the target, so a failure never loses the file that
// was there. Failures set the reader's error flag and text (read_state.hpp).
#pragma once
#include <cstdint>

namespace ks {

/// Writes the whole control file of the current model (no arguments, no result). On a
/// failure the target file is left as it was and PCR_Error is set with the message.
void WRITE_PCR();

}  // namespace ks
