// cycle_structure_factors.cpp
// The structure factors of the reflection terms of a cycle.
#include "refinement/structure_factors/cycle_structure_factors.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

bool Load_Cycle_Structure_Factors(std::int32_t pat, Cycle_Structure_Factors_Type& sf) {
  sf = {};
  sf.Pat = pat;
  Set_PCR_Error(" => The structure factors of the cycle are not available in this build");
  return false;
}

float Cycle_Structure_Factor(Cycle_Structure_Factors_Type&, std::int32_t, std::int32_t, const std::array<float, 3>&,
                             float, std::span<float>) {
  Set_PCR_Error(" => The structure factors of the cycle are not available in this build");
  return 0.0f;
}

}  // namespace ks
