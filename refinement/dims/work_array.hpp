// work_array.hpp
// Storage of the refinement program's tables: run-time sized work arrays that can
// be absent or allocated, fixed tables of the release, and fixed-length texts.
// Both kinds of table keep their elements in Fortran order (first index fastest),
// so that everything one pattern, phase or parameter owns in the last index is one
// contiguous block, and both are indexed with the numbers the program uses
// (pattern 1, parameter 0 of VALX, ...): Element_Offset is the one place where
// those numbers become positions in storage.
#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace ks {

/// Position of the element with index values `index` in a column-major block with the
/// given lower bounds and extents.
template <std::size_t Rank>
constexpr std::size_t Element_Offset(const std::array<std::int64_t, Rank>& index,
                                     const std::array<std::int64_t, Rank>& lower,
                                     const std::array<std::int64_t, Rank>& extent) {
  std::size_t offset = 0;
  std::size_t stride = 1;
  for (std::size_t d = 0; d < Rank; ++d) {
    const std::int64_t i = index[d] - lower[d];
    assert(i >= 0 && i < extent[d] && "index outside the table");
    offset += static_cast<std::size_t>(i) * stride;
    stride *= static_cast<std::size_t>(extent[d]);
  }
  return offset;
}

/// A text of exactly L characters, blank-padded, as a fixed-length text field holds it.
template <std::size_t L>
struct Fixed_Text {
  static constexpr char Fill_Char = ' ';  ///< every character of a new text
  std::array<char, L> Chars = Blanks();

  static constexpr std::array<char, L> Blanks() {
    std::array<char, L> b{};
    b.fill(' ');
    return b;
  }
  /// All L characters, trailing blanks included.
  std::string_view View() const { return {Chars.data(), L}; }
  /// The text without its trailing blanks.
  std::string Text() const {
    std::size_t n = L;
    while (n > 0 && Chars[n - 1] == ' ') --n;
    return std::string(Chars.data(), n);
  }
  /// Stores `s`, cut or blank-padded to L characters.
  void Set(std::string_view s) {
    Chars = Blanks();
    s.copy(Chars.data(), s.size() < L ? s.size() : L);
  }
  bool operator==(const Fixed_Text&) const = default;
};
static_assert(sizeof(Fixed_Text<60>) == 60, "a fixed text is its characters only");

/// A run-time sized array of rank `Rank`: absent, or allocated with the extents and
/// lower bounds of its last allocation. Elements of trivially constructible types
/// start as zero bits; other types start with their default values.
template <class T, std::size_t Rank>
class Work_Array {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "work arrays hold plain values");

 public:
  using Shape = std::array<std::int64_t, Rank>;
  using Value_Type = T;
  static constexpr std::size_t Array_Rank = Rank;

  static constexpr Shape Ones() {
    Shape s{};
    s.fill(1);
    return s;
  }

  constexpr Work_Array() = default;
  Work_Array(const Work_Array&) = delete;
  Work_Array& operator=(const Work_Array&) = delete;
  ~Work_Array() { Release(); }

  bool Allocated() const noexcept { return allocated_; }

  /// Bytes that an array of these extents takes (negative extents count as 0);
  /// nothing when the size does not fit in the address space.
  static std::optional<std::size_t> Bytes_For(const Shape& extents) {
    std::size_t n = sizeof(T);
    for (std::int64_t e : extents) {
      const std::size_t u = e > 0 ? static_cast<std::size_t>(e) : 0;
      if (u != 0 && n > std::numeric_limits<std::size_t>::max() / u) return std::nullopt;
      n *= u;
    }
    if (n > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max())) return std::nullopt;
    return n;
  }

  /// Creates the array with `extents` (a negative extent is taken as 0) and the lower
  /// bounds `lower`, releasing what it held. Returns false, leaving the array absent,
  /// when the storage cannot be obtained.
  bool Allocate(const Shape& extents, const Shape& lower = Ones()) {
    Release();
    const auto bytes = Bytes_For(extents);
    if (!bytes) return false;
    Shape e{};
    for (std::size_t d = 0; d < Rank; ++d) e[d] = extents[d] > 0 ? extents[d] : 0;
    const std::size_t n = *bytes / sizeof(T);
    T* p = nullptr;
    if (n > 0) {
      // calloc hands out large blocks as fresh zero pages: an array costs memory
      // only where it is used.
      p = static_cast<T*>(std::calloc(n, sizeof(T)));
      if (!p) return false;
      if constexpr (requires { T::Fill_Char; }) {
        std::memset(static_cast<void*>(p), T::Fill_Char, n * sizeof(T));  // texts: all blanks
      } else if constexpr (!std::is_trivially_default_constructible_v<T>) {
        std::uninitialized_default_construct_n(p, n);
      }
    }
    data_ = p;
    extent_ = e;
    lower_ = lower;
    size_ = n;
    allocated_ = true;
    return true;
  }

  /// Makes the array absent.
  void Release() noexcept {
    std::free(data_);
    data_ = nullptr;
    extent_ = Shape{};
    lower_ = Ones();
    size_ = 0;
    allocated_ = false;
  }

  void Swap(Work_Array& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(extent_, other.extent_);
    std::swap(lower_, other.lower_);
    std::swap(size_, other.size_);
    std::swap(allocated_, other.allocated_);
  }

  const Shape& Extents() const noexcept { return extent_; }
  std::int64_t Extent(std::size_t d) const noexcept { return extent_[d]; }
  std::int64_t Lower(std::size_t d) const noexcept { return lower_[d]; }
  std::int64_t Upper(std::size_t d) const noexcept { return lower_[d] + extent_[d] - 1; }
  std::size_t Size() const noexcept { return size_; }
  std::size_t Bytes() const noexcept { return size_ * sizeof(T); }

  T* Data() noexcept { return data_; }
  const T* Data() const noexcept { return data_; }
  std::span<T> Elements() noexcept { return {data_, size_}; }
  std::span<const T> Elements() const noexcept { return {data_, size_}; }

  template <class... I>
  T& operator()(I... index) noexcept {
    static_assert(sizeof...(I) == Rank, "one index per dimension");
    return data_[Element_Offset<Rank>({static_cast<std::int64_t>(index)...}, lower_, extent_)];
  }
  template <class... I>
  const T& operator()(I... index) const noexcept {
    static_assert(sizeof...(I) == Rank, "one index per dimension");
    return data_[Element_Offset<Rank>({static_cast<std::int64_t>(index)...}, lower_, extent_)];
  }

  /// Extent of the last index: the number of slots.
  std::int64_t Slot_Count() const noexcept { return extent_[Rank - 1]; }
  /// Number of elements that share one value of the last index.
  std::size_t Slot_Size() const noexcept {
    if (Rank == 0 || extent_[Rank - 1] == 0) return 0;
    return size_ / static_cast<std::size_t>(extent_[Rank - 1]);
  }
  /// The elements whose last index is `k`: one contiguous block.
  std::span<T> Slot(std::int64_t k) noexcept {
    const std::int64_t i = k - lower_[Rank - 1];
    assert(i >= 0 && i < extent_[Rank - 1] && "slot outside the array");
    return {data_ + static_cast<std::size_t>(i) * Slot_Size(), Slot_Size()};
  }
  std::span<const T> Slot(std::int64_t k) const noexcept {
    const std::int64_t i = k - lower_[Rank - 1];
    assert(i >= 0 && i < extent_[Rank - 1] && "slot outside the array");
    return {data_ + static_cast<std::size_t>(i) * Slot_Size(), Slot_Size()};
  }

  void Fill(const T& value) noexcept {
    for (std::size_t i = 0; i < size_; ++i) data_[i] = value;
  }

 private:
  T* data_ = nullptr;
  Shape extent_{};
  Shape lower_ = Ones();
  std::size_t size_ = 0;
  bool allocated_ = false;
};

/// A table of the release with fixed extents `E...` and lower bounds 1.
template <class T, std::int64_t... E>
struct Fixed_Table {
  static constexpr std::size_t Rank = sizeof...(E);
  static constexpr std::array<std::int64_t, Rank> Extents{E...};
  static constexpr std::size_t Slot_Size = (static_cast<std::size_t>(E) * ...) /
                                           static_cast<std::size_t>(Extents[Rank - 1]);

  std::array<T, (static_cast<std::size_t>(E) * ...)> Elements{};

  template <class... I>
  T& operator()(I... index) noexcept {
    static_assert(sizeof...(I) == Rank, "one index per dimension");
    return Elements[Element_Offset<Rank>({static_cast<std::int64_t>(index)...}, Ones(), Extents)];
  }
  template <class... I>
  const T& operator()(I... index) const noexcept {
    static_assert(sizeof...(I) == Rank, "one index per dimension");
    return Elements[Element_Offset<Rank>({static_cast<std::int64_t>(index)...}, Ones(), Extents)];
  }
  /// The elements whose last index is `k`: one contiguous block.
  std::span<T, Slot_Size> Slot(std::int64_t k) noexcept {
    return std::span<T, Slot_Size>(&Elements[Element_Offset<1>({k}, {1}, {Extents[Rank - 1]}) * Slot_Size],
                                   Slot_Size);
  }

 private:
  static constexpr std::array<std::int64_t, Rank> Ones() {
    std::array<std::int64_t, Rank> s{};
    s.fill(1);
    return s;
  }
};

}  // namespace ks
