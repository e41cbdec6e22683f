// dimension_file.hpp
// The dimension file kestrane.dim of the refinement program: its four limits and the
// window fraction of the windowed build, read, shown in dialog 101 and written back into
// the lines of the file, every other line kept as it was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "programs/kestbar/toolbar_state.hpp"

namespace kb {

struct Dimension_Values_Type {
  int32_t MaxPOINT = 50000;
  int32_t MaxREFLX = 20000;
  int32_t MaxPARAM = 300;
  int32_t MaxOVERL = 2000;
  float shorten = 0.7f;
};

/// The five lines of a new file.
std::vector<std::string> Dimension_Template();

/// The values of `lines` (the template and the defaults when there are fewer than four;
/// `lines` then becomes the template).
Dimension_Values_Type Read_Dimension_Lines(std::vector<std::string>& lines);

/// `lines` with `values` written into their spans; a value that does not fit its span is
/// written free-format between "=" and "!", where the refinement program's reader takes it.
std::vector<std::string> Write_Dimension_Lines(const std::vector<std::string>& lines,
                                               const Dimension_Values_Type& values);

/// The lines of `file`: empty when it does not exist.
std::vector<std::string> Read_Dimension_File(const std::string& file);

/// Dialog 101 on the settings' dimension file; OK rewrites it.
void Dimension_File_Dialog(Kestbar_Type& kb);

}  // namespace kb
