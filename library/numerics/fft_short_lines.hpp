// fft_short_lines.hpp
// Kernels for single lines of short lengths, contiguous or strided, and for
// short grids, each compiled for its own length and direction with its
// rotation factors as constants, in registers and without a plan. Not part
// of the library's interface.
#pragma once
#include <array>
#include <complex>
#include <cstddef>

namespace orvl::fft_detail {

/// The longest line of the tables of short lines, strided lines and narrow
/// grids below; contiguous lines have kernels to Longer_Kernel_Max.
inline constexpr std::size_t Short_Kernel_Max = 140;
inline constexpr std::size_t Longer_Kernel_Max = 300;

/// Transforms a line in place, every value multiplied by `scale` first.
using Short_Line_Kernel = void (*)(std::complex<float>* data, float scale);

/// The kernels by length, of exponent sign -1 ([0]) and +1 ([1]); null for
/// lengths without one (n < 2, or a prime factor the kernels do not take):
/// to Short_Kernel_Max, and of the longer lines from Short_Kernel_Max + 1 on.
extern const std::array<Short_Line_Kernel, Short_Kernel_Max + 1> Short_Kernels[2];
extern const std::array<Short_Line_Kernel, Longer_Kernel_Max - Short_Kernel_Max> Longer_Kernels[2];

/// The kernel of a single contiguous line of n values and exponent sign
/// `sign` (-1 or +1); null where n has none.
inline Short_Line_Kernel Short_Kernel(std::size_t n, int sign) {
  if (n <= Short_Kernel_Max) return Short_Kernels[sign > 0][n];
  return n > Longer_Kernel_Max ? nullptr : Longer_Kernels[sign > 0][n - Short_Kernel_Max - 1];
}

/// Transforms a line in place whose element j is data[j stride], every
/// value multiplied by `scale` first.
using Strided_Line_Kernel = void (*)(std::complex<float>* data, std::size_t stride, float scale);

/// The kernels of strided lines by length, as Short_Kernels and
/// Longer_Kernels; a length has one where it has a kernel of a contiguous
/// line.
extern const std::array<Strided_Line_Kernel, Short_Kernel_Max + 1> Strided_Kernels[2];
extern const std::array<Strided_Line_Kernel, Longer_Kernel_Max - Short_Kernel_Max> Longer_Strided_Kernels[2];

/// The kernel of a single strided line of n values and exponent sign `sign`
/// (-1 or +1); null where n has none.
inline Strided_Line_Kernel Strided_Kernel(std::size_t n, int sign) {
  if (n <= Short_Kernel_Max) return Strided_Kernels[sign > 0][n];
  return n > Longer_Kernel_Max ? nullptr : Longer_Strided_Kernels[sign > 0][n - Short_Kernel_Max - 1];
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

/// Narrow grids, of 2 to Narrow_Grid_Lines lines side by side (the first
/// side) of a length from Short_Grid_Side + 1 to Short_Kernel_Max, also
/// have kernels of their own: by the length, of exponent sign -1 ([0]) and
/// +1 ([1]), a table for each number of lines; null for lengths without one.
inline constexpr std::size_t Narrow_Grid_Lines = 4;
using Narrow_Grid_Table = std::array<Short_Line_Kernel, Short_Kernel_Max + 1>;
extern const Narrow_Grid_Table Narrow_Grids_Of_2[2], Narrow_Grids_Of_3[2], Narrow_Grids_Of_4[2];

/// The most values of a grid with a kernel of its own.
inline constexpr std::size_t Short_Grid_Max_Values = Narrow_Grid_Lines * Short_Kernel_Max;

/// The kernel of a grid n1 x n2 x n3 (first fastest; n3 = 1 for a plane,
/// n1, n2 >= 2) of exponent sign `sign`; null where it has none.
inline Short_Line_Kernel Short_Grid_Kernel(std::size_t n1, std::size_t n2, std::size_t n3, int sign) {
  constexpr std::size_t side = Short_Grid_Side + 1;
  if (n1 <= Short_Grid_Side && n2 <= Short_Grid_Side && n3 <= Short_Grid_Side)
    return Short_Grid_Kernels[sign > 0][n1 + side * (n2 + side * n3)];
  if (n3 != 1 || n2 > Short_Kernel_Max || n2 <= Short_Grid_Side) return nullptr;
  switch (n1) {
    case 2: return Narrow_Grids_Of_2[sign > 0][n2];
    case 3: return Narrow_Grids_Of_3[sign > 0][n2];
    case 4: return Narrow_Grids_Of_4[sign > 0][n2];
    default: return nullptr;
  }
}

}  // namespace orvl::fft_detail
