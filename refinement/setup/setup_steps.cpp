// setup_steps.cpp
// Steps of the run set-up whose subsystems are built later.
#include "refinement/setup/setup_steps.hpp"

#include <string>

#include "refinement/control_file/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/setup/setup_checks.hpp"

namespace ks {

namespace {
void Refuse(const char* feature) { Set_PCR_Error(std::string(" => ") + feature + " is not available in this build"); }
}  // namespace


void WRITE_PHASE_CONSTRAINTS(std::int32_t) {}
void WRITE_MAGNETIC_FORM_TABLE(std::int32_t, std::int32_t) {}

void GEN_REFLECTIONS_LAUE(std::int32_t, std::int32_t, const std::optional<std::array<std::array<float, 3>, 3>>&) {
  Refuse("The reflection generation by Laue symmetry");
}
void GEN_REFLECTIONS_SSG(std::int32_t, std::int32_t) { Refuse("The superspace reflection generation"); }
void READ_REFLECTIONS(std::int32_t, std::int32_t, std::int32_t) { Refuse("Reading reflections from a file"); }
void READ_INTEGRATED_INTENSITIES(std::int32_t, std::int32_t) { Refuse("The integrated-intensity reader"); }
void LAUE_WAVELENGTH_HISTOGRAM() { Refuse("The Laue wavelength histogram"); }

}  // namespace ks
