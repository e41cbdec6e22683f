// flipping_ratios.cpp
// Flipping ratios of polarised-neutron data.
#include "refinement/intensities/flipping_ratios.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void SIM_FLIPPING_RATIOS(std::int32_t, Fixed_Table<float, NPHT>&) {
  Set_PCR_Error(" => The flipping-ratio simulation is not available in this build");
}

}  // namespace ks
