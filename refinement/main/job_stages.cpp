// job_stages.cpp
// The stages of a run that are not built yet: each refuses the run. The Monte-Carlo search
// is in refinement/rigid_bodies/global_search.
#include "refinement/main/job_stages.hpp"

#include <string>

#include "refinement/control_file/read_state.hpp"

namespace ks {
namespace {

void Refuse(Run_Type& run, std::string_view feature) {
  Set_PCR_Error(run.Read, " => " + std::string(feature) + " is not available in this build");
}

}  // namespace

void SIMULATED_ANNEALING(Run_Type& run, std::int32_t, std::int32_t) { Refuse(run, "The simulated annealing"); }

}  // namespace ks
