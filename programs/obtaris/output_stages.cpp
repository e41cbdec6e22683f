// output_stages.cpp
// The output stages of obtaris: grouping and adding of the numors read, the pattern and buffer
// files, the single-crystal reciprocal volume and the high-resolution powder image with its
// vertical integration. Until they are built each entry refuses: this file is replaced by the
// sources that build them.
#include "library/instrument/instrument.hpp"
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

void Group_Numors(Obtaris_Run_Type& run) {
  Error_Message(run, "Adding numors and writing output files is not available in this build");
  Finish_Program(run, true);
}

void Write_Group_Files(Obtaris_Run_Type& run) {
  Error_Message(run, "Adding numors and writing output files is not available in this build");
  Finish_Program(run, true);
}

void Construct_HKL_Volume(Obtaris_Run_Type&, std::vector<orvl::SXTAL_Numor_Type>&, int32_t) {
  orvl::Set_Err_Instrm_Data("The reciprocal-space volume is not available in this build");
}

void Cadro_Vertical_Integration(Obtaris_Run_Type&, const std::vector<orvl::Powder_Numor_Type>&, int32_t,
                                const std::vector<bool>&, const std::vector<bool>&, orvl::Diffraction_Pattern_Type&,
                                std::optional<float>, std::optional<float>, const orvl::Detector_Calibration_Type*) {
  orvl::Set_Err_Instrm_Data("The vertical integration of the high-resolution image is not available in this build");
}

}  // namespace obtaris
