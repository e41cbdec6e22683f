// layered_phase.hpp
// The coordinate along the stacking axis of a layered phase (LAYER_A, LAYER_B, LAYER_C):
// given in angstroms in the control file and in the listings, held as a fraction of the
// cell edge from the run set-up on. The set-up divides by these factors, the writer of the
// control file and the listings multiply by them, so that a rewritten control file keeps
// every coordinate.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>

#include "refinement/dims/model.hpp"

namespace ks {

/// Factors of x, y, z, B and occupancy of the atoms of a phase: the cell length along the
/// stacking axis of a layered phase, 1 elsewhere (and 1 for every value of a phase that is
/// not layered or whose cell has no usable length along the axis).
inline std::array<float, 5> Layer_Coordinate_Factors(const Phase_Data_Type& d) {
  std::array<float, 5> f{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  const std::int32_t axis = d.Items.Layer_Type;
  if (axis < 1 || axis > 3) return f;
  const auto a = static_cast<std::size_t>(axis - 1);
  const float length = d.Cell.Cell_Len[a];
  if (std::isfinite(length) && length > 0.0f) f[a] = length;
  return f;
}

}  // namespace ks
