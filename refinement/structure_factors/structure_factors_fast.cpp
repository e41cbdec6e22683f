// structure_factors_fast.cpp
// The fast crystal structure factor of the optimised calculation modes.
#include "refinement/control_file/read_state.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

void STFAC_CRYST_FAST(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const std::array<float, 3>&, float, float& result) {
  result = 0.0f;
  Set_PCR_Error(" => The fast crystal structure factor is not available in this build");
}

}  // namespace ks
