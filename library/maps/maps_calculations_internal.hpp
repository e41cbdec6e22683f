// maps_calculations_internal.hpp
// What the sources of the maps module share and its users do not see.
#pragma once
#include <cmath>
#include <cstdint>

#include "library/maps/maps_calculations.hpp"
#include "library/math/error_state.hpp"

namespace orvl::maps_detail {

/// (v + 10) - floor(v + 10) in single precision: a coordinate brought into [0, 1).
inline float Frac(float v) {
  const float w = v + 10.0f;
  return w - std::floor(w);
}

/// Index q brought periodically into 1..n (one addition or subtraction of n for the
/// indices next to the grid; further ones for any other).
inline int32_t Wrap_Once(int32_t q, int32_t n) {
  const int32_t r = (q - 1) % n;
  return (r < 0 ? r + n : r) + 1;
}

/// True when the grid fits the map's array and every dimension is at least 1; sets the
/// error state naming `routine` otherwise.
bool Grid_Fits(const Map_Array_Type& rho, const Map_Grid& grid, const char* routine);

}  // namespace orvl::maps_detail
