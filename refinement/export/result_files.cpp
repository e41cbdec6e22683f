// result_files.cpp
// The error state of the structure-file writers.
#include "refinement/export/result_files.hpp"

namespace ks {

void Clear_Export_Error(Run_Type& run) {
  run.Export.Export_Error = false;
  run.Export.Export_Error_Text.clear();
}

}  // namespace ks
