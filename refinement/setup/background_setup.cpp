// background_setup.cpp
// The background of a powder pattern at the start of a run.
#include "refinement/setup/background_setup.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

namespace {
void Refuse() { Set_PCR_Error(" => The background set-up is not available in this build"); }
}  // namespace

void CHECK_FOURIER_SIZE(std::int32_t) { Refuse(); }
void READ_ADDITIONAL_BACKGROUNDS(std::int32_t) { Refuse(); }
void SET_START_BACKGROUND(std::int32_t, bool) { Refuse(); }
void LIST_BACKGROUND_PARAMETERS(std::int32_t) { Refuse(); }

}  // namespace ks
