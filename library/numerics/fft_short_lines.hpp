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

}  // namespace orvl::fft_detail
