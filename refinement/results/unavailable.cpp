// unavailable.cpp
// The error state of the cycle listing and the pattern files: an entry whose parameter
// family or layout is not built sets Results_Error with a message naming what is missing.
#include "refinement/dims/results_state.hpp"
#include "refinement/results/cycle_results.hpp"

namespace ks {

void Clear_Results_Error(Results_State_Type& state) {
  state.Results_Error = false;
  state.Results_Error_Text.clear();
}

}  // namespace ks
