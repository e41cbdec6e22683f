// phase_rfactors.cpp
// The phase R-factors of a cycle.
#include "refinement/main/phase_rfactors.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void PHASE_RFACTORS(std::int32_t, std::int32_t) {
  Set_PCR_Error(" => The phase R-factors are not available in this build");
}

}  // namespace ks
