// hkl_volume.hpp
// What the reciprocal-volume stage of the single-crystal instruments offers besides its entry
// Construct_HKL_Volume (obtaris.hpp): the detector it walks and the name of its file.
#pragma once
#include <cstdint>
#include <string>

#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

/// The pixel counts of the detector set by Set_PSD_Geometry.
struct Detector_Pixels_Type {
  int32_t horizontal = 0;
  int32_t vertical = 0;
};
Detector_Pixels_Type Detector_Pixels();

/// "Z_hkl_" + the first and the last numor in six digits with leading zeros + ".bin".
std::string Hkl_Volume_File_Name(int32_t first, int32_t last);

}  // namespace obtaris
