// stravel_outputs_pending.cpp
// The writers of stravel_outputs.hpp until their own sources are built: each refuses
// through the writers' error state, naming the feature, so that no run writes a made-up
// file.
#include "programs/stravel/stravel_outputs.hpp"

namespace stravel {

namespace {
void Refuse(const std::string& feature) {
  Output_Error = true;
  Output_Error_Text = " => " + feature + " is not available in this build";
}
}  // namespace

void WRITE_SVL_FILE(Stravel_Run_Type&, int) { Refuse("Writing the .svl file"); }
void WRITE_SEQUENCE_VTL(Stravel_Run_Type&, int) { Refuse("Writing the structure files of the layer sequence"); }
void WRITE_STACKING_PRF(Stravel_Run_Type&, const orvl::Diffraction_Pattern_Type&, int) {
  Refuse("Writing the profile file");
}
void BUILD_TEMPLATE_FROM_CIF(Stravel_Run_Type&, const std::string&, int32_t, float) {
  Refuse("Building an .svl template from a CIF file");
}

}  // namespace stravel
