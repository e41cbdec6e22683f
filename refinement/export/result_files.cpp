// result_files.cpp
// Entries of the structure-file writers that are not built yet: each refuses.
#include "refinement/export/result_files.hpp"

#include "refinement/main/messages.hpp"

namespace ks {

void Clear_Export_Error() {
  Export_Error = false;
  Export_Error_Text.clear();
}

void WRITE_VTL(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  Export_Error = true;
  Export_Error_Text = " The structure-viewer files are not available in this build";
  WRITE_MESSAGE(Export_Error_Text);
}

}  // namespace ks
