// fft_short_lines.hpp
// Kernels for single lines of short lengths, contiguous or strided, and for
// short grids, each compiled for its own length and direction with its
// rotation factors as constants, in registers and without a plan. Not part
// of the library's interface.
#pragma once
#include <array>
#include <atomic>
#include <complex>
#include <cstddef>

namespace orvl::fft_detail {

/// The longest line of the tables of short lines, strided lines and narrow
/// grids below; the tables of longer lines go on to Longer_Kernel_Max, and
/// those of the longest to Longest_Kernel_Max.
inline constexpr std::size_t Short_Kernel_Max = 140;
inline constexpr std::size_t Longer_Kernel_Max = 300;
inline constexpr std::size_t Longest_Kernel_Max = 1024;

/// The table of the longest lines comes in Longest_Kernel_Parts parts of
/// Longest_Part_Lengths lengths each (those of the last part past
/// Longest_Kernel_Max without a kernel), which compile side by side.
inline constexpr std::size_t Longest_Kernel_Parts = 8;
inline constexpr std::size_t Longest_Part_Lengths =
    (Longest_Kernel_Max - Longer_Kernel_Max + Longest_Kernel_Parts - 1) / Longest_Kernel_Parts;

/// Beyond Longest_Kernel_Max, lines of these lengths have kernels too, in
/// vectors of eight only (Power_Kernel).
inline constexpr std::array<std::size_t, 2> Power_Kernel_Lengths = {2048, 4096};

/// Transforms a line in place, every value multiplied by `scale` first.
using Short_Line_Kernel = void (*)(std::complex<float>* data, float scale);

/// Transforms a line in place whose element j is data[j stride], every
/// value multiplied by `scale` first.
using Strided_Line_Kernel = void (*)(std::complex<float>* data, std::size_t stride, float scale);

/// The grids of two or three dimensions with a kernel of their own, which
/// transforms them along all their dimensions in place, have sides of at
/// most Short_Grid_Side.
inline constexpr std::size_t Short_Grid_Side = 16;
inline constexpr std::size_t Short_Grid_Entries = (Short_Grid_Side + 1) * (Short_Grid_Side + 1) * (Short_Grid_Side + 1);

/// Narrow grids, of 2 to Narrow_Grid_Lines lines side by side (the first
/// side) of a length from Short_Grid_Side + 1 to Short_Kernel_Max, also
/// have kernels of their own.
inline constexpr std::size_t Narrow_Grid_Lines = 4;

/// The most values of a grid with a kernel of their own.
inline constexpr std::size_t Short_Grid_Max_Values = Narrow_Grid_Lines * Short_Kernel_Max;

/// Every kernel, in tables of exponent sign -1 ([0]) and +1 ([1]) each,
/// null for the sizes without one; the baseline ones, and the same compiled
/// for AVX2 with fused multiply-add (vectors of eight where they take less).
struct Kernel_Tables {
  using Lines = std::array<Short_Line_Kernel, Short_Kernel_Max + 1>;
  using Longer_Lines = std::array<Short_Line_Kernel, Longer_Kernel_Max - Short_Kernel_Max>;
  using Strided_Lines = std::array<Strided_Line_Kernel, Short_Kernel_Max + 1>;
  using Longer_Strided_Lines = std::array<Strided_Line_Kernel, Longer_Kernel_Max - Short_Kernel_Max>;
  using Longest_Lines = std::array<Short_Line_Kernel, Longest_Part_Lengths>;
  using Power_Lines = std::array<Short_Line_Kernel, Power_Kernel_Lengths.size()>;
  using Grids = std::array<Short_Line_Kernel, Short_Grid_Entries>;
  using Narrow_Grids = std::array<Short_Line_Kernel, Short_Kernel_Max + 1>;
  /// Contiguous lines by length: to Short_Kernel_Max, the longer ones from
  /// Short_Kernel_Max + 1 on, the longest from Longer_Kernel_Max + 1 on (in
  /// parts), and those of Power_Kernel_Lengths in its order.
  const Lines* lines;
  const Longer_Lines* longer_lines;
  const Longest_Lines* longest_lines[Longest_Kernel_Parts];
  const Power_Lines* power_lines;
  /// Strided lines, of the lengths to Longer_Kernel_Max with a kernel of a
  /// contiguous line (the longest strided lines are copied for theirs).
  const Strided_Lines* strided_lines;
  const Longer_Strided_Lines* longer_strided_lines;
  /// Grids by sides, n1 + (S + 1) (n2 + (S + 1) n3) with S = Short_Grid_Side.
  const Grids* grids;
  /// Narrow grids of 2, 3 and 4 lines, by the lines' length.
  const Narrow_Grids* narrow_grids[Narrow_Grid_Lines - 1];
  /// Whether these were compiled for AVX2 with fused multiply-add.
  bool avx2;
};

namespace baseline_passes {
extern const Kernel_Tables Kernels;
}
namespace avx2_kernels {
extern const Kernel_Tables Kernels;
}

/// The kernels the engine uses (Select_Passes).
extern std::atomic<const Kernel_Tables*> Selected_Kernels;
inline const Kernel_Tables& Kernels() { return *Selected_Kernels.load(std::memory_order_relaxed); }

/// The kernel of a single contiguous line of n values and exponent sign
/// `sign` (-1 or +1); null where n has none.
inline Short_Line_Kernel Short_Kernel(std::size_t n, int sign) {
  const Kernel_Tables& k = Kernels();
  if (n <= Short_Kernel_Max) return k.lines[sign > 0][n];
  if (n <= Longer_Kernel_Max) return k.longer_lines[sign > 0][n - Short_Kernel_Max - 1];
  if (n <= Longest_Kernel_Max) {
    const std::size_t i = n - Longer_Kernel_Max - 1;
    return k.longest_lines[i / Longest_Part_Lengths][sign > 0][i % Longest_Part_Lengths];
  }
  for (std::size_t i = 0; i < Power_Kernel_Lengths.size(); ++i)
    if (n == Power_Kernel_Lengths[i]) return k.power_lines[sign > 0][i];
  return nullptr;
}

/// The kernel of a single strided line of n values and exponent sign `sign`
/// (-1 or +1); null where n has none.
inline Strided_Line_Kernel Strided_Kernel(std::size_t n, int sign) {
  const Kernel_Tables& k = Kernels();
  if (n <= Short_Kernel_Max) return k.strided_lines[sign > 0][n];
  return n > Longer_Kernel_Max ? nullptr : k.longer_strided_lines[sign > 0][n - Short_Kernel_Max - 1];
}

/// The kernel of a grid n1 x n2 x n3 (first fastest; n3 = 1 for a plane,
/// n1, n2 >= 2) of exponent sign `sign`; null where it has none.
inline Short_Line_Kernel Short_Grid_Kernel(std::size_t n1, std::size_t n2, std::size_t n3, int sign) {
  constexpr std::size_t side = Short_Grid_Side + 1;
  const Kernel_Tables& k = Kernels();
  if (n1 <= Short_Grid_Side && n2 <= Short_Grid_Side && n3 <= Short_Grid_Side)
    return k.grids[sign > 0][n1 + side * (n2 + side * n3)];
  if (n3 != 1 || n2 > Short_Kernel_Max || n2 <= Short_Grid_Side || n1 < 2 || n1 > Narrow_Grid_Lines) return nullptr;
  return k.narrow_grids[n1 - 2][sign > 0][n2];
}

}  // namespace orvl::fft_detail
