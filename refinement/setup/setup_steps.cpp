// setup_steps.cpp
// Steps of the run set-up whose subsystems are built later.
#include "refinement/setup/setup_steps.hpp"

#include <string>

#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/setup/setup_checks.hpp"

namespace ks {

namespace {
void Refuse(Run_Type& run, const char* feature) {
  Set_PCR_Error(run.Read, std::string(" => ") + feature + " is not available in this build");
}
}  // namespace

void GEN_REFLECTIONS_SSG(Run_Type& run, std::int32_t, std::int32_t) { Refuse(run, "The superspace reflection generation"); }

}  // namespace ks
