// resolution_file.hpp
// The reader of the instrumental resolution file (.irf) of a pattern.
#pragma once
#include <cstdint>

namespace ks {

/// Reads the section of pattern `pat` of the resolution file the pattern names into the
/// parameter store. Failures set the control-file reader's error flag and text.
void READ_IRF(std::int32_t pat);

}  // namespace ks
