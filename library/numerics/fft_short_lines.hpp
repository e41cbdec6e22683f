// fft_short_lines.hpp
// Kernels for single contiguous lines of short lengths, each compiled for
// its own length and direction with its rotation factors as constants, in
// registers and without a plan. Not part of the library's interface.
#pragma once
#include <complex>
#include <cstddef>

namespace orvl::fft_detail {

/// The longest line that may have a kernel of its own.
inline constexpr std::size_t Short_Kernel_Max = 140;

/// Transforms a line in place, every value multiplied by `scale` first.
using Short_Line_Kernel = void (*)(std::complex<float>* data, float scale);

/// The kernel of a single contiguous line of n values and exponent sign
/// `sign` (-1 or +1); null where n has none (n < 2, n > Short_Kernel_Max,
/// or a prime factor the kernels do not take).
Short_Line_Kernel Short_Kernel(std::size_t n, int sign);

}  // namespace orvl::fft_detail
