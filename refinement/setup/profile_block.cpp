// profile_block.cpp
// The profile-parameter block of the run set-up.
#include "refinement/setup/profile_block.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void PROFILE_BLOCK(std::int32_t) { Set_PCR_Error(" => The profile-parameter block is not available in this build"); }

void SET_UVW_LAMBDA(std::int32_t, std::int32_t) {
  Set_PCR_Error(" => The half-widths of the two wavelengths are not available in this build");
}

void LIST_PROFILE_CODES(std::int32_t, std::int32_t) {}
void PROFILE_SIZE_LISTING(std::int32_t, std::int32_t) {}
void PROFILE_STRAIN_LISTING(std::int32_t, std::int32_t) {}
void PROFILE_SHIFT_LISTING(std::int32_t, std::int32_t) {}
void PROFILE_CELL_LISTING(std::int32_t, std::int32_t, bool) {}

}  // namespace ks
