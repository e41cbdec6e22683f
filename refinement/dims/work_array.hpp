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

/// The fatal stop on an index outside its table (a fault of the program, never of its
/// input): names the table, the indices and the dimension whose index is outside, then
/// ends the run on a fatal error, which the run driver writes (Write_Fatal_Error): no
/// messages record is at hand here. `index`, `lower` and `extent` hold `rank` values; with
/// `slot` only the last index was given (a slot of the table).
[[noreturn]] void Stop_Outside_Table(const char* table, const std::int64_t* index, const std::int64_t* lower,
                                     const std::int64_t* extent, std::size_t rank, std::size_t dimension,
                                     bool slot = false);

/// Position of the element with index values `index` in a column-major block with the
/// given lower bounds and extents. An index outside its dimension stops the run, naming
/// the table `table` (in every build: no element outside a table is ever reached).
template <std::size_t Rank>
constexpr std::size_t Element_Offset(const char* table, const std::array<std::int64_t, Rank>& index,
                                     const std::array<std::int64_t, Rank>& lower,
                                     const std::array<std::int64_t, Rank>& extent) {
  std::size_t offset = 0;
  std::size_t stride = 1;
  for (std::size_t d = 0; d < Rank; ++d) {
    const std::int64_t i = index[d] - lower[d];
    // One unsigned comparison: below the lower bound wraps to a huge value.
    if (static_cast<std::uint64_t>(i) >= static_cast<std::uint64_t>(extent[d])) [[unlikely]]
      Stop_Outside_Table(table, index.data(), lower.data(), extent.data(), Rank, d);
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
  /// An absent array named `name` (a text that lives as long as the array), the name a
  /// fatal error on an index outside it gives.
  constexpr explicit Work_Array(const char* name) : name_(name) {}
  Work_Array(const Work_Array&) = delete;
  Work_Array& operator=(const Work_Array&) = delete;
  ~Work_Array() { Release(); }

  bool Allocated() const noexcept { return allocated_; }
  /// The name of the array (kept by Swap and Allocate).
  const char* Name() const noexcept { return name_; }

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

  /// The element of these index values; an index outside the array (or any index of an
  /// absent array) is a fatal error naming the array.
  template <class... I>
  T& operator()(I... index) {
    static_assert(sizeof...(I) == Rank, "one index per dimension");
    return data_[Element_Offset<Rank>(name_, {static_cast<std::int64_t>(index)...}, lower_, extent_)];
  }
  template <class... I>
  const T& operator()(I... index) const {
    static_assert(sizeof...(I) == Rank, "one index per dimension");
    return data_[Element_Offset<Rank>(name_, {static_cast<std::int64_t>(index)...}, lower_, extent_)];
  }

  /// Extent of the last index: the number of slots.
  std::int64_t Slot_Count() const noexcept { return extent_[Rank - 1]; }
  /// Number of elements that share one value of the last index.
  std::size_t Slot_Size() const noexcept {
    if (Rank == 0 || extent_[Rank - 1] == 0) return 0;
    return size_ / static_cast<std::size_t>(extent_[Rank - 1]);
  }
  /// The elements whose last index is `k`: one contiguous block (a `k` outside the array
  /// is a fatal error, as for an element).
  std::span<T> Slot(std::int64_t k) { return {data_ + Slot_Offset(k), Slot_Size()}; }
  std::span<const T> Slot(std::int64_t k) const { return {data_ + Slot_Offset(k), Slot_Size()}; }

  void Fill(const T& value) noexcept {
    for (std::size_t i = 0; i < size_; ++i) data_[i] = value;
  }

 private:
  std::size_t Slot_Offset(std::int64_t k) const {
    const std::int64_t i = k - lower_[Rank - 1];
    if (static_cast<std::uint64_t>(i) >= static_cast<std::uint64_t>(extent_[Rank - 1])) [[unlikely]] {
      Shape index{};
      index[Rank - 1] = k;
      Stop_Outside_Table(name_, index.data(), lower_.data(), extent_.data(), Rank, Rank - 1, true);
    }
    return static_cast<std::size_t>(i) * Slot_Size();
  }

  const char* name_ = "a work array";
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

  constexpr Fixed_Table() = default;
  /// A table named `name` (a text that lives as long as the table), the name a fatal
  /// error on an index outside it gives.
  constexpr explicit Fixed_Table(const char* name) : name_(name) {}
  Fixed_Table(const Fixed_Table&) = default;
  /// Copies the elements; the table keeps its name.
  Fixed_Table& operator=(const Fixed_Table& other) {
    Elements = other.Elements;
    return *this;
  }

  const char* Name() const noexcept { return name_; }

  /// The element of these index values; an index outside the table is a fatal error
  /// naming the table.
  template <class... I>
  T& operator()(I... index) {
    static_assert(sizeof...(I) == Rank, "one index per dimension");
    return Elements[Element_Offset<Rank>(name_, {static_cast<std::int64_t>(index)...}, Ones(), Extents)];
  }
  template <class... I>
  const T& operator()(I... index) const {
    static_assert(sizeof...(I) == Rank, "one index per dimension");
    return Elements[Element_Offset<Rank>(name_, {static_cast<std::int64_t>(index)...}, Ones(), Extents)];
  }
  /// The elements whose last index is `k`: one contiguous block (a `k` outside the table
  /// is a fatal error, as for an element).
  std::span<T, Slot_Size> Slot(std::int64_t k) {
    if (k < 1 || k > Extents[Rank - 1]) [[unlikely]] {
      std::array<std::int64_t, Rank> index{};
      index[Rank - 1] = k;
      Stop_Outside_Table(name_, index.data(), Ones().data(), Extents.data(), Rank, Rank - 1, true);
    }
    return std::span<T, Slot_Size>(&Elements[static_cast<std::size_t>(k - 1) * Slot_Size], Slot_Size);
  }

 private:
  static constexpr std::array<std::int64_t, Rank> Ones() {
    std::array<std::int64_t, Rank> s{};
    s.fill(1);
    return s;
  }
  const char* name_ = "a table";
};

}  // namespace ks
