// config_writer.cpp
// The kept configurations written as control-file phase blocks, one file per rank.
#include "refinement/control_file/read_state.hpp"
#include "refinement/rigid_bodies/global_search.hpp"

namespace ks {

void WRITE_CONFIGS(Run_Type& run, std::int32_t) {
  Set_PCR_Error(run.Read, " => The configuration writer is not available in this build");
}
std::vector<std::string> Config_Lines(Run_Type&, std::int32_t, std::int32_t) { return {}; }

}  // namespace ks
