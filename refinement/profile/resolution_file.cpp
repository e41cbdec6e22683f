// resolution_file.cpp
// The reader of the instrumental resolution file.
#include "refinement/profile/resolution_file.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void READ_IRF(std::int32_t) {
  Set_PCR_Error("The instrumental resolution file is not available in this build");
}

}  // namespace ks
