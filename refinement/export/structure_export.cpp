// structure_export.cpp
// The structure exports and result files that are not built yet: each refuses.
#include "refinement/export/structure_export.hpp"

#include <string>

#include "refinement/export/result_files.hpp"
#include "refinement/main/messages.hpp"

namespace ks {
namespace {

// Each writer here ends in one shared refusal that raises the export error flag of the run record,
// stores a sentence built from the writer's phrase, cut to 150 characters, and sends that same
// text to the message output. The other arguments are ignored and no file is opened.
void Refuse(Run_Type& run, std::string_view file) {
  run.Export.Export_Error = true;
  run.Export.Export_Error_Text = " " + std::string(file) + " is not available in this build";
  if (run.Export.Export_Error_Text.size() > 150) run.Export.Export_Error_Text.resize(150);
  WRITE_MESSAGE(run.Messages, run.Export.Export_Error_Text);
}

}  // namespace

void WRITE_MCIF(Run_Type& run, std::string_view, std::int32_t, std::int32_t) {
  Refuse(run, "Writing the magnetic CIF file");
}
void WRITE_DOMAIN_VTL(Run_Type& run, std::int32_t) { Refuse(run, "Writing the viewer files of the magnetic domains"); }
void GENERATE_P1_MCIF(Run_Type& run, std::int32_t, std::int32_t, std::optional<std::array<std::int32_t, 3>>) {
  Refuse(run, "Writing the magnetic CIF file of the P1 description");
}

}  // namespace ks
