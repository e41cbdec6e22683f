// cell_setup.cpp
// The cell of each phase in the run set-up.
#include "refinement/setup/cell_setup.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void CELL_LIMITS_TO_METRIC(std::int32_t& flag) {
  flag = 0;
  Set_PCR_Error(" => The conversion of cell limits to metric form is not available in this build");
}

void LIST_MULTIPLE_CELL_MATRIX(std::int32_t) {
  Set_PCR_Error(" => The listing of the multiple-cell matrix is not available in this build");
}

}  // namespace ks
