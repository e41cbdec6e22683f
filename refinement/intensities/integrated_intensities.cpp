// integrated_intensities.cpp
// Entries of the integrated intensities that are not built yet: each refuses.
#include "refinement/intensities/integrated_intensities.hpp"

#include <string_view>

#include "refinement/main/messages.hpp"

namespace ks {
namespace {

void Refuse(std::string_view feature) {
  Intensities_Error = true;
  Intensities_Error_Text = " " + std::string(feature) + " are not available in this build";
  if (Intensities_Error_Text.size() > 150) Intensities_Error_Text.resize(150);
  WRITE_MESSAGE(Intensities_Error_Text);
}

}  // namespace

void Clear_Intensities_Error() {
  Intensities_Error = false;
  Intensities_Error_Text.clear();
}

void SIM_FLIPPING_RATIOS(std::int32_t, Fixed_Table<float, NPHT>&) { Refuse("Simulated flipping ratios"); }

}  // namespace ks
