// dimension_file.hpp
// The dimension file kestrane.dim of the refinement program: its four limits and the
// window fraction of the windowed build, read, shown in dialog 101 and written back into
// the lines of the file, every other line kept as it was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "programs/kestbar/toolbar_state.hpp"
#include "refinement/dims/kestrane_params.hpp"

namespace kb {

/// The values of the file; by default, and at least, the limits that the refinement
/// program takes without a file.
struct Dimension_Values_Type {
  int32_t MaxPOINT = ks::Dim_Limits_Type{}.MaxPOINT;
  int32_t MaxREFLX = ks::Dim_Limits_Type{}.MaxREFLX;
  int32_t MaxPARAM = ks::Dim_Limits_Type{}.MaxPARAM;
  int32_t MaxOVERL = ks::Dim_Limits_Type{}.MaxOVERL;
  float shorten = 0.7f;
};

/// The first limit of `values` below the refinement program's own, as a message naming
/// it and that limit; blank when there is none.
std::string Limit_Below_Standard(const Dimension_Values_Type& values);

/// The five lines of a new file.
std::vector<std::string> Dimension_Template();

/// The values of `lines` (the template and the defaults when there are fewer than four;
/// `lines` then becomes the template).
Dimension_Values_Type Read_Dimension_Lines(std::vector<std::string>& lines);

/// `lines` with `values` written into their spans; a value that does not fit its span is
/// written free-format between "=" and "!", where the refinement program's reader takes it.
std::vector<std::string> Write_Dimension_Lines(const std::vector<std::string>& lines,
                                               const Dimension_Values_Type& values);

/// The lines of `file`: empty when it does not exist; false, with `fault` naming the file
/// and the reason, when it is there but could not be read.
bool Read_Dimension_File(const std::string& file, std::vector<std::string>& lines, std::string& fault);

/// Where the dialog says the file of the settings is written: its full path, and whether
/// that is the folder of KESTRANE or, KESTRANE not set, the working folder.
std::string Dimension_File_Place(const Toolbar_Settings_Type& s);

/// Dialog 101 loaded and shown on `values` and the place of the file; false when it
/// cannot be loaded.
bool Show_Dimension_Dialog(const Toolbar_Settings_Type& s, const Dimension_Values_Type& values);

/// Dialog 101 on the settings' dimension file; OK rewrites it.
void Dimension_File_Dialog(Kestbar_Type& kb);

}  // namespace kb
