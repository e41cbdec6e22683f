// spr_file.hpp
// The profile intensities of pattern 1 read back from the profile-decomposition file (.spr)
// that an earlier profile-matching run wrote: per point the observed and calculated
// intensities, the background, the abscissa and the profile contributions of the
// reflections that reach it. A simulated-annealing run fits structures to them.
#pragma once
#include "refinement/dims/read_state.hpp"

namespace ks {

// Profile_Point_Type and Profile_Intensities_Type, the records of the file, are in
// read_state.hpp with the rest of the reader's run state.

}  // namespace ks
