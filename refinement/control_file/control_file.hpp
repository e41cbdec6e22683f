// control_file.hpp
// The control-file reader: reads one refinement control file (.pcr), opened by the run
// driver on unit 1, into the parameter store. It never ends the process: errors are left in
// the read state (read_state.hpp) for the caller.
#pragma once
#include <cstdint>
#include <optional>

#include "refinement/control_file/read_state.hpp"

namespace ks {

/// Reads the control file open on unit 1. `option` = 1 asks for the plot output of pattern 1
/// when no pattern requests it (the windowed fronts); the console driver passes nothing.
void READ_CONTROL_FILE(std::optional<std::int32_t> option = std::nullopt);

}  // namespace ks
