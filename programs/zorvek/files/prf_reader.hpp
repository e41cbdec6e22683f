// prf_reader.hpp
// Reading a profile file of the refinement program into one slot of the profile store:
// the common first lines and the recognition of the kind of file, and the reader of the
// current layouts (observed, calculated and background curves, reflection marks with
// their labels and codes, phases, propagation vectors and excluded regions).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

/// Names of the contributions of a reflection, by index 0..2.
inline const std::array<std::string, 3> Prf_Contribution_Names{"  Nuc.   ", "   Mag.  ", "Nuc.+Mag."};

/// Reads `file_name` into `pat` and `info` (both reset first). err is true until the file
/// has been read; errmess then holds the reason ("ERROR 00: File not found" only for a
/// missing file).
void Read_PRF_File(const std::string& file_name, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info,
                   bool& err, std::string& errmess);

/// zero + c1 cos(x/2) + c2 sin(x/2) (degrees); the zero alone when `zero_only`.
float Prf_Position_Shift(float x, float zero, float c1, float c2, bool zero_only = false);

/// The packed code of a reflection mark: l, k, h (each + 128), wavelength index and the
/// phase code (p for phases 1..8, 8 - p for 9..16).
int32_t Prf_Reflection_Code(int32_t h, int32_t k, int32_t l, int32_t w, int32_t phase);

}  // namespace zv
