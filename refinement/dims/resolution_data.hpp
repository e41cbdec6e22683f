// resolution_data.hpp
// The values a pattern's instrumental resolution file (.irf) gives: widths, calibration
// constants, look-up table and presence flags, one record per pattern of the store.
#pragma once
#include "refinement/dims/kestrane_params.hpp"

namespace ks {

// Resolution_Data_Type, IRF_MAX_POINTS and the table of the run (RESOLUTION_DATA) are in
// dims_state.hpp, the table a member of the parameter store.

}  // namespace ks
