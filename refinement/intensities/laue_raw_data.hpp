// laue_raw_data.hpp
// The reader of the raw intensity files of a Laue (or monochromatic multiphasic
// single-crystal) pattern: one file per set, each reflection with its wavelength, stored
// from the top of the pattern's reflection arrays down, with the statistics of the
// observations and a summary on the listing.
#pragma once
#include <cstdint>

#include "refinement/dims/run_fwd.hpp"

namespace ks {

/// Reads the raw intensity files of Laue pattern `pattern` (Uni = 10) for phase `phase`
/// (Irf = 4 or -4). The files of a pattern are read once: a later call for the same
/// pattern (the next phase of a multiphase pattern) stores nothing for its phase. A bad
/// record, a block that does not fit the arrays or a set with no reflection at all ends
/// the run with a message naming the file and its line.
void READ_LAUE_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t phase);

}  // namespace ks
