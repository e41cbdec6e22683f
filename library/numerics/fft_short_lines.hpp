// fft_short_lines.hpp
// Kernels for single contiguous lines of short lengths, each compiled for
// its own length and direction with its rotation factors as constants, in
// registers and without a plan. Not part of the library's interface.
#pragma once
#include <array>
#include <complex>
#include <cstddef>

namespace orvl::fft_detail {

/// The longest line that may have a kernel of its own.
inline constexpr std::size_t Short_Kernel_Max = 140;

/// Transforms a line in place, every value multiplied by `scale` first.
using Short_Line_Kernel = void (*)(std::complex<float>* data, float scale);

/// The kernels by length, of exponent sign -1 ([0]) and +1 ([1]); null for
/// lengths without one (n < 2, or a prime factor the kernels do not take).
extern const std::array<Short_Line_Kernel, Short_Kernel_Max + 1> Short_Kernels[2];

/// The kernel of a single contiguous line of n values and exponent sign
/// `sign` (-1 or +1); null where n has none.
inline Short_Line_Kernel Short_Kernel(std::size_t n, int sign) {
  return n > Short_Kernel_Max ? nullptr : Short_Kernels[sign > 0][n];
}

/// The grids of two or three dimensions with a kernel of their own, which
/// transforms them along all their dimensions in place, have sides of at
/// most Short_Grid_Side.
inline constexpr std::size_t Short_Grid_Side = 16;
inline constexpr std::size_t Short_Grid_Entries = (Short_Grid_Side + 1) * (Short_Grid_Side + 1) * (Short_Grid_Side + 1);

/// The grid kernels by sides, n1 + (S + 1) (n2 + (S + 1) n3) with S =
/// Short_Grid_Side, of exponent sign -1 ([0]) and +1 ([1]); null for grids
/// without one.
extern const std::array<Short_Line_Kernel, Short_Grid_Entries> Short_Grid_Kernels[2];

/// The kernel of a grid n1 x n2 x n3 (first fastest; n3 = 1 for a plane,
/// n1, n2 >= 2) of exponent sign `sign`; null where it has none.
inline Short_Line_Kernel Short_Grid_Kernel(std::size_t n1, std::size_t n2, std::size_t n3, int sign) {
  constexpr std::size_t side = Short_Grid_Side + 1;
  if (n1 > Short_Grid_Side || n2 > Short_Grid_Side || n3 > Short_Grid_Side) return nullptr;
  return Short_Grid_Kernels[sign > 0][n1 + side * (n2 + side * n3)];
}

}  // namespace orvl::fft_detail
