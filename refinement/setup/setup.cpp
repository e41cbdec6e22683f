// setup.cpp
// The run set-up.
#include "refinement/setup/setup.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void WRITE_OUT() { Set_PCR_Error(" => The run set-up is not available in this build"); }

}  // namespace ks
