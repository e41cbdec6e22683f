// jacobian_block.hpp
// What the per-point pass forms for one block of consecutive points before it turns them
// into normal equations: the dense block of the Jacobian (the points x the parameters that
// act on them), the points' weights and residuals, and the profile value of every
// point-reflection pair of the block, from which the phase R-factors are gathered once the
// points' calculated counts are complete.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "library/math/overwrite_vector.hpp"

namespace ks {

/// Points of one block of the per-point pass: a block is formed, turned into normal
/// equations and cleared as a whole. Fixed, so that the sums come out the same whatever
/// the number of threads.
inline constexpr std::int32_t Block_Points = 128;

/// Storage on whole cache lines: a column of a block starts on a line of its own, so that
/// the vector loads and stores of a kernel never straddle two lines.
template <class T>
struct Cache_Line_Allocator {
  using value_type = T;
  static constexpr std::align_val_t Line{64};
  Cache_Line_Allocator() = default;
  template <class U>
  constexpr Cache_Line_Allocator(const Cache_Line_Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), Line)); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, Line); }
  friend bool operator==(const Cache_Line_Allocator&, const Cache_Line_Allocator&) { return true; }
};

/// One point of a block: its number, abscissa and reflection range (first 0: none).
struct Point_Job_Type {
  std::int32_t I = 0;
  float X = 0.0f;
  std::int32_t First = 0, Last = 0;
};

/// The Jacobian of one block of points: row j is the j-th point of the block, column k the
/// refined parameter k (1..N). Only the columns in Used hold entries; all others are zero.
struct Jacobian_Block_Type {
  std::int32_t N = 0;     ///< refined parameters
  std::int32_t Rows = 0;  ///< points of the block so far
  /// Column k at J[(k - 1) * Block_Points + row], Block_Points rows per column.
  std::vector<float, Cache_Line_Allocator<float>> J;
  std::array<float, Block_Points> Weight{}, Residual{};
  std::vector<std::int32_t> Used;    ///< columns that hold entries, in the order first touched
  std::vector<std::uint8_t> Marked;  ///< per column 1..N (entry 0 unused): in Used

  /// Sizes the block for n parameters, every column zero.
  void Size(std::int32_t n) {
    N = std::max(n, 0);
    Rows = 0;
    J.assign(static_cast<std::size_t>(N) * Block_Points, 0.0f);
    Used.clear();
    Marked.assign(static_cast<std::size_t>(N) + 1, 0);
  }
  /// Column k (1..N), marked as holding entries. The kernels ask for a column of every batch
  /// of reflections: the test stays inline, the marking (once a block) does not.
  float* Column(std::int32_t k) {
    if (Marked[static_cast<std::size_t>(k)] == 0) [[unlikely]]
      Mark(k);
    return J.data() + static_cast<std::size_t>(k - 1) * Block_Points;
  }
  [[gnu::noinline]] void Mark(std::int32_t k) {
    Marked[static_cast<std::size_t>(k)] = 1;
    Used.push_back(k);
  }
  /// Zeroes the used columns and empties the block.
  void Clear() {
    for (const std::int32_t k : Used) {
      float* c = J.data() + static_cast<std::size_t>(k - 1) * Block_Points;
      std::fill(c, c + Block_Points, 0.0f);
    }
    Forget_Zero_Columns();
  }
  /// Empties a block whose used columns are zero already.
  void Forget_Zero_Columns() {
    for (const std::int32_t k : Used) Marked[static_cast<std::size_t>(k)] = 0;
    Used.clear();
    Rows = 0;
  }
};

/// The profile values of the point-reflection pairs of one block: each segment is reflection
/// R at rows Row .. Row + Count - 1 of the block, its values at Values[Offset ..]. A value
/// is the reflection's normalised profile at the point times its asymmetry factor (what
/// CW_Reflection_Profile gives), the pairs being those the point pass summed. Aligned apart:
/// the records of the threads of a pass lie side by side, each written by its own thread.
struct alignas(128) Pair_Values_Type {
  struct Segment_Type {
    std::int32_t R = 0, Row = 0, Count = 0;
    std::int64_t Offset = 0;
  };
  std::vector<Segment_Type> Segments;
  /// On whole cache lines, and grown without a pass of zeros: a kernel writes a reflection's
  /// values in place (Room), and only the segments' values are read.
  std::vector<float, orvl::Default_Init_Allocator<float, Cache_Line_Allocator<float>>> Values;
  /// Points that a point routine has recorded so far, one at a time: the row of the next.
  std::int32_t Rows = 0;

  void Clear() {
    Segments.clear();
    Values.clear();
    Rows = 0;
  }
  /// Room for `count` values after those of the last segment, starting on a 32-byte boundary,
  /// for a kernel to write in place; its contents unset. Valid until the record next grows;
  /// the values the kernel made become a segment with Place. Values grows by doubling, so
  /// that it is resized a few times per block and not for every reflection: past the last
  /// segment it holds nothing.
  float* Room(std::int32_t count) {
    const std::size_t end =
        Segments.empty() ? 0 : static_cast<std::size_t>(Segments.back().Offset + Segments.back().Count);
    const std::size_t at = (end + 7) & ~std::size_t{7};
    const std::size_t need = at + static_cast<std::size_t>(std::max(count, 0));
    if (Values.size() < need) [[unlikely]]
      Values.resize(std::max(need, 2 * Values.size()));
    return Values.data() + at;
  }
  /// The values at v[0 .. count-1] (in the last Room) of reflection r at `count` rows from
  /// `row` (count 0: none).
  void Place(std::int32_t r, std::int32_t row, const float* v, std::int32_t count) {
    if (count > 0) Segments.push_back({r, row, count, v - Values.data()});
  }
  /// Room for the values of reflection r at `count` rows from `row`.
  float* Add(std::int32_t r, std::int32_t row, std::int32_t count) {
    const std::int64_t offset = static_cast<std::int64_t>(Values.size());
    Segments.push_back({r, row, count, offset});
    Values.resize(Values.size() + static_cast<std::size_t>(count), 0.0f);
    return Values.data() + offset;
  }
};

}  // namespace ks
