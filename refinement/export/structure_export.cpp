// structure_export.cpp
// The structure exports and result files that are not built yet: each refuses.
#include "refinement/export/structure_export.hpp"

#include <string>

#include "refinement/export/result_files.hpp"
#include "refinement/main/messages.hpp"

namespace ks {
namespace {

void Refuse(std::string_view file) {
  Export_Error = true;
  Export_Error_Text = " " + std::string(file) + " is not available in this build";
  if (Export_Error_Text.size() > 150) Export_Error_Text.resize(150);
  WRITE_MESSAGE(Export_Error_Text);
}

}  // namespace

void WRITE_MCIF(std::string_view, std::int32_t, std::int32_t) { Refuse("Writing the magnetic CIF file"); }
void WRITE_MODES_STRUCTURES(std::int32_t, std::int32_t) { Refuse("Writing the structures of the symmetry modes"); }
void WRITE_DOMAIN_VTL(std::int32_t) { Refuse("Writing the viewer files of the magnetic domains"); }
void GENERATE_P1_MCIF(std::int32_t, std::int32_t, std::optional<std::array<std::int32_t, 3>>) {
  Refuse("Writing the magnetic CIF file of the P1 description");
}

}  // namespace ks
