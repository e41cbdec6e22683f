// background_setup.hpp
// The background of a powder pattern at the start of a run: the Fourier-filtering size
// check, the additional background profiles, the starting background at every point from
// the pattern's model (with the background file where the model takes one) and the
// background lines of the pattern's listing.
#pragma once
#include <cstdint>

namespace ks {

/// Stops the run when the Fourier filtering of pattern `pattern` (Nba = -2) needs more
/// than MaxPOINT points.
void CHECK_FOURIER_SIZE(std::int32_t pattern);

/// Reads the additional background profiles of pattern `pattern` and lists them.
void READ_ADDITIONAL_BACKGROUNDS(std::int32_t pattern);

/// Evaluates the background model of pattern `pattern` into BK, reading the pattern's
/// background file when `back_from_file` is set and the model takes one, then adds the
/// additional profiles.
void SET_START_BACKGROUND(std::int32_t pattern, bool back_from_file);

/// Writes the background parameters of pattern `pattern` to the listing.
void LIST_BACKGROUND_PARAMETERS(std::int32_t pattern);

}  // namespace ks
