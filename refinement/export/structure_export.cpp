// structure_export.cpp
// The structure exports and result files that are not built yet: each refuses.
#include "refinement/export/structure_export.hpp"

#include <string>

#include "refinement/export/result_files.hpp"
#include "refinement/main/messages.hpp"

namespace ks {
namespace {

void Refuse(Run_Type& run, std::string_view file) {
  run.Export.Export_Error = true;
  run.Export.Export_Error_Text = " " + std::string(file) + " is not available in this build";
  if (run.Export.Export_Error_Text.size() > 150) run.Export.Export_Error_Text.resize(150);
  WRITE_MESSAGE(run.Messages, run.Export.Export_Error_Text);
}

}  // namespace

void WRITE_MODES_STRUCTURES(Run_Type& run, std::int32_t, std::int32_t) {
  Refuse(run, "Writing the structures of the symmetry modes");
}

}  // namespace ks
