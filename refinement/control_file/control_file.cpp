// control_file.cpp
// The control-file reader.
#include "refinement/control_file/control_file.hpp"

namespace ks {

void READ_CONTROL_FILE(std::optional<std::int32_t>) {
  Clear_Read_State();
  Set_Read_Error(100, " The control-file reader is not available in this build");
}

}  // namespace ks
