// geometry_3d_internal.hpp
// Shared by the sources of the 3-D geometry module.
#pragma once
#include <cstdint>
#include <string_view>

#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl::geometry_detail {

// A 4-byte integer whose sums and products wrap round (two's complement)
// instead of overflowing: the integer products and determinants do not check
// for overflow, and wrapping keeps their behaviour defined.
struct Wrapping_Int {
  uint32_t bits = 0;
  constexpr Wrapping_Int(int32_t x = 0) : bits(static_cast<uint32_t>(x)) {}
  constexpr int32_t Value() const { return static_cast<int32_t>(bits); }
  friend constexpr Wrapping_Int operator+(Wrapping_Int a, Wrapping_Int b) { return From_Bits(a.bits + b.bits); }
  friend constexpr Wrapping_Int operator-(Wrapping_Int a, Wrapping_Int b) { return From_Bits(a.bits - b.bits); }
  friend constexpr Wrapping_Int operator*(Wrapping_Int a, Wrapping_Int b) { return From_Bits(a.bits * b.bits); }
  friend constexpr Wrapping_Int operator-(Wrapping_Int a) { return From_Bits(0u - a.bits); }
  static constexpr Wrapping_Int From_Bits(uint32_t b) {
    Wrapping_Int w;
    w.bits = b;
    return w;
  }
};

}  // namespace orvl::geometry_detail
