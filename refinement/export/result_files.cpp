// result_files.cpp
// The error state of the structure-file writers.
#include "refinement/export/result_files.hpp"

namespace ks {

void Clear_Export_Error(Export_State_Type& state) {
  state.Export_Error = false;
  state.Export_Error_Text.clear();
}

}  // namespace ks
