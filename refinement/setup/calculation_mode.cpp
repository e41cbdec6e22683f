// calculation_mode.cpp
// The calculation mode of each pattern.
#include "refinement/setup/calculation_mode.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void SET_CALCULATION_MODES() { Set_PCR_Error(" => The calculation modes are not available in this build"); }

}  // namespace ks
