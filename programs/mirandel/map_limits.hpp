// map_limits.hpp
// The box of the map that the sections show, and the sums of layers between two
// coordinates along the section normal.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// The intervals of a layer sum from "From" and "To" (fractional along the normal), or the
/// error that refuses them.
struct Sum_Intervals {
  int32_t count = 0;
  std::array<float, 2> from{}, to{};
  std::string error;
};
Sum_Intervals Layer_Sum_Intervals(float f, float t);

/// "Limits of the Fourier Map": dialog 110, the box rebuilt, a redraw.
void Limits_Dialog(Mirandel_Type& m);
/// "Adding layers to one": dialog 108, the sum set, a redraw.
void Add_Layers_Dialog(Mirandel_Type& m);

}  // namespace mv
