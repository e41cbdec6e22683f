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

/// The longest line of the short lengths, those of the strided lines of
/// the shorter lengths and of the narrow grids (below); the kernels of
/// longer lines go on to Longer_Kernel_Max (strided lines too), and those of
/// the longest to Longest_Kernel_Max.
inline constexpr std::size_t Short_Kernel_Max = 140;
inline constexpr std::size_t Longer_Kernel_Max = 300;
inline constexpr std::size_t Longest_Kernel_Max = 1024;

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

/// A table of Entry_Count kernels of type Kernel_Type, for each exponent
/// sign, in Part_Count parts that compile side by side (the file of the table is
/// compiled once for each part): entry i = j Parts + r is in part
/// Part_Of(i) = (r + j) % Parts, at j, so that the lengths that take the
/// compiler longest, the longer ones and the multiples of large powers of
/// two, are shared out among the parts. Each part holds the kernels of sign
/// -1 ([0]) and +1 ([1]), null for the entries without one.
template <class Kernel_Type, std::size_t Entry_Count, std::size_t Part_Count>
struct Split_Kernel_Table {
  using Kernel = Kernel_Type;
  static constexpr std::size_t Entries = Entry_Count, Parts = Part_Count, Part_Entries = (Entries + Parts - 1) / Parts;
  using Part = std::array<Kernel, Part_Entries>;
  const Part* parts[Parts];  // each to its two signs' kernels
  static constexpr std::size_t Part_Of(std::size_t i) { return (i % Parts + i / Parts) % Parts; }
  Kernel operator()(std::size_t i, int sign) const { return parts[Part_Of(i)][sign > 0][i / Parts]; }
};

/// Every kernel: the baseline ones, and the same compiled for AVX2 with fused
/// multiply-add (vectors of eight where they take less).
struct Kernel_Tables {
  /// Contiguous lines by length, to Longest_Kernel_Max.
  using Lines = Split_Kernel_Table<Short_Line_Kernel, Longest_Kernel_Max + 1, 16>;
  /// Strided lines by length, to Longer_Kernel_Max, where a contiguous line
  /// has a kernel (the longest strided lines are copied for theirs).
  using Strided_Lines = Split_Kernel_Table<Strided_Line_Kernel, Longer_Kernel_Max + 1, 8>;
  /// Grids by sides, n1 + (S + 1) (n2 + (S + 1) n3) with S = Short_Grid_Side.
  using Grids = Split_Kernel_Table<Short_Line_Kernel, Short_Grid_Entries, 8>;
  /// Narrow grids of c = 2 to Narrow_Grid_Lines lines of n values, by
  /// (c - 2) (Short_Kernel_Max + 1) + n.
  using Narrow_Grids =
      Split_Kernel_Table<Short_Line_Kernel, (Narrow_Grid_Lines - 1) * (Short_Kernel_Max + 1), 16>;
  /// The lines of Power_Kernel_Lengths, in its order, of sign -1 ([0]) and +1 ([1]).
  using Power_Lines = std::array<Short_Line_Kernel, Power_Kernel_Lengths.size()>;
  Lines lines;
  Strided_Lines strided_lines;
  Grids grids;
  Narrow_Grids narrow_grids;
  const Power_Lines* power_lines;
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
  if (n <= Longest_Kernel_Max) return k.lines(n, sign);
  for (std::size_t i = 0; i < Power_Kernel_Lengths.size(); ++i)
    if (n == Power_Kernel_Lengths[i]) return k.power_lines[sign > 0][i];
  return nullptr;
}

/// The kernel of a single strided line of n values and exponent sign `sign`
/// (-1 or +1); null where n has none.
inline Strided_Line_Kernel Strided_Kernel(std::size_t n, int sign) {
  return n > Longer_Kernel_Max ? nullptr : Kernels().strided_lines(n, sign);
}

/// The kernel of a grid n1 x n2 x n3 (first fastest; n3 = 1 for a plane,
/// n1, n2 >= 2) of exponent sign `sign`; null where it has none.
inline Short_Line_Kernel Short_Grid_Kernel(std::size_t n1, std::size_t n2, std::size_t n3, int sign) {
  constexpr std::size_t side = Short_Grid_Side + 1;
  const Kernel_Tables& k = Kernels();
  if (n1 <= Short_Grid_Side && n2 <= Short_Grid_Side && n3 <= Short_Grid_Side)
    return k.grids(n1 + side * (n2 + side * n3), sign);
  if (n3 != 1 || n2 > Short_Kernel_Max || n2 <= Short_Grid_Side || n1 < 2 || n1 > Narrow_Grid_Lines) return nullptr;
  return k.narrow_grids((n1 - 2) * (Short_Kernel_Max + 1) + n2, sign);
}

}  // namespace orvl::fft_detail
