// integrated_intensities.cpp
// Entries of the integrated intensities that are not built yet: each refuses.
#include "refinement/intensities/integrated_intensities.hpp"

#include <string_view>

#include "refinement/main/messages.hpp"

namespace ks {
namespace {

void Refuse(Run_Type& run, std::string_view feature) {
  run.Intensities.Intensities_Error = true;
  run.Intensities.Intensities_Error_Text = " " + std::string(feature) + " are not available in this build";
  if (run.Intensities.Intensities_Error_Text.size() > 150) run.Intensities.Intensities_Error_Text.resize(150);
  WRITE_MESSAGE(run.Messages, run.Intensities.Intensities_Error_Text);
}

}  // namespace

void Clear_Intensities_Error(Run_Type& run) {
  run.Intensities.Intensities_Error = false;
  run.Intensities.Intensities_Error_Text.clear();
}

void SIM_FLIPPING_RATIOS(Run_Type& run, std::int32_t, Fixed_Table<float, NPHT>&) {
  Refuse(run, "Simulated flipping ratios");
}

}  // namespace ks
