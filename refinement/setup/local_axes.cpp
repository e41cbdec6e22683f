// local_axes.cpp
// Local Cartesian frames of multipolar atoms.
#include "refinement/setup/local_axes.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

bool LOCAL_AXES_OF_ATOM(Run_Type& run, std::int32_t, std::int32_t, std::array<std::array<float, 3>, 3>&) {
  Set_PCR_Error(run.Read, " => The local axes of multipolar atoms are not available in this build");
  return false;
}

}  // namespace ks
