// montecarlo_search.cpp
// The Monte-Carlo (and grid) search of starting configurations.
#include "refinement/control_file/read_state.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/rigid_bodies/global_search.hpp"

namespace ks {

void MONTECARLO_SEARCH(Run_Type& run, std::int32_t) {
  Set_PCR_Error(run.Read, " => The Monte-Carlo search is not available in this build");
}

}  // namespace ks
