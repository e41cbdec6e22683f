// control_file_writer.cpp
// The writer of the updated control file.
#include "refinement/writer/control_file_writer.hpp"

#include "refinement/control_file/read_state.hpp"

namespace ks {

void WRITE_PCR() { Set_PCR_Error(" => Writing the updated control file is not available in this build"); }

}  // namespace ks
