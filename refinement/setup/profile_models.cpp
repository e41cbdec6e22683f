// profile_models.cpp
// The catalogues of the size, strain and shift models of the listing.
#include "refinement/setup/profile_models.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void LIST_SIZE_MODEL(std::int32_t) {
  Set_PCR_Error(" => The description of size models is not available in this build");
}

void LIST_STRAIN_MODEL(std::int32_t) {
  Set_PCR_Error(" => The description of strain models is not available in this build");
}

void LIST_SHIFT_MODEL(std::int32_t) {
  Set_PCR_Error(" => The description of shift models is not available in this build");
}

}  // namespace ks
