// setup_checks.cpp
// Rules and checks of the run set-up around and after the phases.
#include "refinement/setup/setup_checks.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void WRITE_PHASE_JOB_RULES(std::int32_t, std::int32_t) {
  Set_PCR_Error(" => The job rule of a phase is not available in this build");
}

void RIGID_BODY_ANGLES_TO_RADIANS(std::int32_t) {
  Set_PCR_Error(" => The rigid-body angle conversion is not available in this build");
}

}  // namespace ks
