// integrated_intensities.cpp
// The error state of the integrated intensities.
#include "refinement/intensities/integrated_intensities.hpp"

namespace ks {

void Clear_Intensities_Error(Intensities_State_Type& state) {
  state.Intensities_Error = false;
  state.Intensities_Error_Text.clear();
}

}  // namespace ks
