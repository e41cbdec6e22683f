// integrated_intensities.cpp
// The error state of the integrated intensities.
#include "refinement/intensities/integrated_intensities.hpp"

namespace ks {

void Clear_Intensities_Error(Run_Type& run) {
  run.Intensities.Intensities_Error = false;
  run.Intensities.Intensities_Error_Text.clear();
}

}  // namespace ks
