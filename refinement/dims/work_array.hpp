// work_array.hpp
// Storage of the refinement program's tables: run-time sized work arrays that can
// be absent or allocated, fixed tables of the release, and fixed-length texts.
// Both kinds of table keep their elements in Fortran order (first index fastest),
// so that everything one pattern, phase or parameter owns in the last index is one
// contiguous block, and both are indexed with the numbers the program uses
// (pattern 1, parameter 0 of VALX, ...): Element_Offset is the one place where
// those numbers become positions in storage.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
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

/// Tables of fewer bytes are held in the record itself; work arrays of fewer bytes come
/// from the heap, larger ones are zero pages (Map_Zero_Pages).
inline constexpr std::size_t Inline_Table_Bytes = 64 * 1024;

/// `bytes` of fresh zero memory from the system, whole pages whose storage is taken only
/// when written; null when the system refuses it.
void* Map_Zero_Pages(std::size_t bytes) noexcept;
/// Returns memory of Map_Zero_Pages.
void Unmap_Zero_Pages(void* pages, std::size_t bytes) noexcept;
/// Sets the `bytes` of memory of Map_Zero_Pages to zero, giving back the storage of the
/// pages that were written, so that the cost is that of the pages used.
void Clear_Zero_Pages(void* pages, std::size_t bytes) noexcept;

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
      // A large array is fresh zero pages: it costs memory only where it is used.
      p = static_cast<T*>(Mapped(n) ? Map_Zero_Pages(n * sizeof(T)) : std::calloc(n, sizeof(T)));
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
    if (Mapped(size_))
      Unmap_Zero_Pages(data_, size_ * sizeof(T));
    else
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

  /// Every element back to zero bits (blanks for texts), as a new allocation has them; a
  /// large array of numbers at the cost of the pages written.
  void Clear() noexcept {
    if (size_ == 0) return;
    if constexpr (requires { T::Fill_Char; })
      std::memset(static_cast<void*>(data_), T::Fill_Char, size_ * sizeof(T));
    else if (Mapped(size_))
      Clear_Zero_Pages(data_, size_ * sizeof(T));
    else
      std::memset(static_cast<void*>(data_), 0, size_ * sizeof(T));
  }

 private:
  /// Arrays of n elements are zero pages.
  static bool Mapped(std::size_t n) noexcept { return n * sizeof(T) >= Inline_Table_Bytes; }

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

// ----------------------------------------------------------------------------
// Storage of the fixed tables. A table's extents are those of the release, but a run
// uses few of its entries: a small table lives in the record itself, a large one
// costs memory and time only for the entries the run uses.
// ----------------------------------------------------------------------------


/// The elements of a small table, in the record: a std::array.
template <class T, std::size_t N, std::size_t S>
struct Inline_Elements : std::array<T, N> {
  T* Slot_Data(std::size_t k) noexcept { return this->data() + k * S; }
  const T* Slot_Data(std::size_t k) const noexcept { return this->data() + k * S; }
  /// Every element to its initial (value-initialised) value, copied from one made once.
  void Reset() {
    const T fresh{};
    for (T& x : *this) x = fresh;
  }
  /// `f` applied to every element.
  template <class F>
  void For_Every(F&& f) {
    for (T& x : *this) f(x);
  }
};

/// The elements of a large table of plain values whose initial value is zero bits: fresh
/// zero pages, which take storage only once written. Reset gives the written pages back.
template <class T, std::size_t N, std::size_t S>
class Zero_Page_Elements {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>);
  static constexpr std::size_t Bytes = N * sizeof(T);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  Zero_Page_Elements() : data_(static_cast<T*>(Map_Zero_Pages(Bytes))) {
    if (!data_) throw std::bad_alloc();
  }
  Zero_Page_Elements(const Zero_Page_Elements& other) : Zero_Page_Elements() { *this = other; }
  Zero_Page_Elements& operator=(const Zero_Page_Elements& other) {
    if (this != &other) std::memcpy(static_cast<void*>(data_), other.data_, Bytes);
    return *this;
  }
  ~Zero_Page_Elements() { Unmap_Zero_Pages(data_, Bytes); }

  static constexpr std::size_t size() noexcept { return N; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + N; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + N; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& front() noexcept { return data_[0]; }
  T& back() noexcept { return data_[N - 1]; }
  void fill(const T& value) noexcept { std::fill_n(data_, N, value); }

  T* Slot_Data(std::size_t k) noexcept { return data_ + k * S; }
  const T* Slot_Data(std::size_t k) const noexcept { return data_ + k * S; }
  /// Every element to zero bits, at the cost of the pages written since the last reset.
  void Reset() noexcept { Clear_Zero_Pages(data_, Bytes); }
  template <class F>
  void For_Every(F&& f) {
    for (T& x : *this) f(x);
  }

 private:
  T* data_;
};

/// The elements of a large table of records: each slot (the S elements of one value of the
/// last index) is created on its first use, as a copy of the value every element not yet
/// used holds (the prototype; value-initialised when there is none). Reset and For_Every
/// cost only the slots in use. A slot once created keeps its place until Reset or
/// Release_Slots, so a reference to an element stays valid as for an array; creation is safe
/// from several threads at once (the first one's slot is kept). The records of the slots that
/// Release_Slots gives up are kept as spares: a slot created later takes one and is given the
/// prototype's value, so a table set back for every file read costs no allocation.
template <class T, std::size_t N, std::size_t S>
class Lazy_Elements {
  static constexpr std::size_t Slots = N / S;

  /// Random access over all N elements; reaching an element creates its slot.
  template <class Owner, class Ref>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::remove_reference_t<Ref>*;
    using reference = Ref;
    Iterator() = default;
    Iterator(Owner* owner, std::size_t i) : owner_(owner), i_(static_cast<difference_type>(i)) {}
    reference operator*() const { return (*owner_)[static_cast<std::size_t>(i_)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type d) const { return *(*this + d); }
    Iterator& operator++() { ++i_; return *this; }
    Iterator operator++(int) { Iterator t = *this; ++i_; return t; }
    Iterator& operator--() { --i_; return *this; }
    Iterator operator--(int) { Iterator t = *this; --i_; return t; }
    Iterator& operator+=(difference_type d) { i_ += d; return *this; }
    Iterator& operator-=(difference_type d) { i_ -= d; return *this; }
    friend Iterator operator+(Iterator a, difference_type d) { return a += d; }
    friend Iterator operator+(difference_type d, Iterator a) { return a += d; }
    friend Iterator operator-(Iterator a, difference_type d) { return a -= d; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.i_ - b.i_; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.i_ <=> b.i_; }

   private:
    Owner* owner_ = nullptr;
    difference_type i_ = 0;
  };

 public:
  using value_type = T;
  using iterator = Iterator<Lazy_Elements, T&>;
  using const_iterator = Iterator<const Lazy_Elements, const T&>;

  Lazy_Elements() = default;
  Lazy_Elements(const Lazy_Elements& other) { *this = other; }
  Lazy_Elements& operator=(const Lazy_Elements& other) {
    if (this == &other) return *this;
    Drop_Slots();
    prototype_ = other.prototype_ ? std::make_unique<T>(*other.prototype_) : nullptr;
    for (std::size_t k = 0; k < Slots; ++k)
      if (const T* from = other.slots_[k].load(std::memory_order_acquire)) {
        T* p = Alloc().allocate(S);
        std::uninitialized_copy_n(from, S, p);
        slots_[k].store(p, std::memory_order_release);
      }
    return *this;
  }
  ~Lazy_Elements() {
    Drop_Slots();
    Drop_Spares();
  }

  static constexpr std::size_t size() noexcept { return N; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, N}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, N}; }
  T& operator[](std::size_t i) { return Slot_Data(i / S)[i % S]; }
  const T& operator[](std::size_t i) const { return Slot_Data(i / S)[i % S]; }
  T& front() { return (*this)[0]; }
  T& back() { return (*this)[N - 1]; }
  /// Every element to `value`.
  void fill(const T& value) {
    Drop_Slots();
    prototype_ = std::make_unique<T>(value);
  }

  T* Slot_Data(std::size_t k) const {
    T* p = slots_[k].load(std::memory_order_acquire);
    return p ? p : Create_Slot(k);
  }
  /// Slots created since the last Reset.
  std::size_t Slots_In_Use() const noexcept {
    std::size_t n = 0;
    for (const auto& slot : slots_) n += slot.load(std::memory_order_acquire) != nullptr;
    return n;
  }
  /// Every element to its initial (value-initialised) value; the slots in use are released.
  void Reset() noexcept {
    Drop_Slots();
    Drop_Spares();
    prototype_.reset();
  }
  /// The value of every element whose slot is not in use (made value-initialised when there
  /// is none): what it is given, every such element holds.
  T& Prototype() {
    if (!prototype_) prototype_ = std::make_unique<T>();
    return *prototype_;
  }
  /// Gives up each slot in use for which `release(elements)` (a pointer to its S elements)
  /// returns true: its elements hold the prototype's value again. The records are kept as
  /// spares for the slots created next.
  template <class F>
  void Release_Slots(F&& release) {
    Prototype();
    for (auto& slot : slots_)
      if (T* p = slot.load(std::memory_order_acquire); p && release(p)) {
        slot.store(nullptr, std::memory_order_release);
        Keep_Spare(p);
      }
  }
  /// `f` applied to every element: to the slots in use and to the prototype.
  template <class F>
  void For_Every(F&& f) {
    if (!prototype_) prototype_ = std::make_unique<T>();
    f(*prototype_);
    for (auto& slot : slots_)
      if (T* p = slot.load(std::memory_order_acquire))
        for (std::size_t i = 0; i < S; ++i) f(p[i]);
  }

 private:
  static std::allocator<T> Alloc() { return {}; }

  T* Create_Slot(std::size_t k) const {
    T* p = prototype_ ? Take_Spare() : nullptr;
    if (p) {
      try {
        std::fill_n(p, S, *prototype_);
      } catch (...) {
        Keep_Spare(p);
        throw;
      }
    } else {
      p = Alloc().allocate(S);
      try {
        if (prototype_)
          std::uninitialized_fill_n(p, S, *prototype_);
        else
          std::uninitialized_value_construct_n(p, S);
      } catch (...) {
        Alloc().deallocate(p, S);
        throw;
      }
    }
    T* expected = nullptr;
    if (slots_[k].compare_exchange_strong(expected, p, std::memory_order_acq_rel, std::memory_order_acquire))
      return p;
    Keep_Spare(p);  // another thread created the slot first
    return expected;
  }
  /// A spare record, or null.
  T* Take_Spare() const noexcept {
    for (auto& spare : spares_)
      if (spare.load(std::memory_order_relaxed))
        if (T* p = spare.exchange(nullptr, std::memory_order_acq_rel)) return p;
    return nullptr;
  }
  /// Keeps the records `p` as a spare (there is room for one a slot).
  void Keep_Spare(T* p) const noexcept {
    for (auto& spare : spares_) {
      T* expected = nullptr;
      if (spare.compare_exchange_strong(expected, p, std::memory_order_acq_rel, std::memory_order_relaxed)) return;
    }
    Free_Slot(p);
  }
  static void Free_Slot(T* p) noexcept {
    std::destroy_n(p, S);
    Alloc().deallocate(p, S);
  }
  void Drop_Slots() noexcept {
    for (auto& slot : slots_)
      if (T* p = slot.exchange(nullptr, std::memory_order_acq_rel)) Free_Slot(p);
  }
  void Drop_Spares() noexcept {
    for (auto& spare : spares_)
      if (T* p = spare.exchange(nullptr, std::memory_order_acq_rel)) Free_Slot(p);
  }

  mutable std::array<std::atomic<T*>, Slots> slots_{};
  mutable std::array<std::atomic<T*>, Slots> spares_{};  ///< records of released slots
  std::unique_ptr<T> prototype_;
};

/// Records of a large table are created a slot at a time when a slot takes at least this;
/// tables of smaller records stay in the record, as one array (code may step through it).
inline constexpr std::size_t Lazy_Slot_Bytes = 4096;

/// The storage of a table of N elements in slots of S: in the record below
/// Inline_Table_Bytes, else zero pages for plain values and slots created on use for records.
template <class T, std::size_t N, std::size_t S>
using Table_Elements = std::conditional_t<
    (N * sizeof(T) < Inline_Table_Bytes), Inline_Elements<T, N, S>,
    std::conditional_t<std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>,
                       Zero_Page_Elements<T, N, S>,
                       std::conditional_t<(S * sizeof(T) < Lazy_Slot_Bytes), Inline_Elements<T, N, S>,
                                          Lazy_Elements<T, N, S>>>>;

/// A table of the release with fixed extents `E...` and lower bounds 1. Every element
/// starts value-initialised. `Elements` offers the elements in storage order (begin, end,
/// size, fill, [], as an array does), Reset() sets them all back to their initial value and
/// For_Every(f) applies f to each; on a large table both cost only the entries in use.
template <class T, std::int64_t... E>
struct Fixed_Table {
  static constexpr std::size_t Rank = sizeof...(E);
  static constexpr std::array<std::int64_t, Rank> Extents{E...};
  static constexpr std::size_t Size = (static_cast<std::size_t>(E) * ...);
  static constexpr std::size_t Slot_Size = Size / static_cast<std::size_t>(Extents[Rank - 1]);

  Table_Elements<T, Size, Slot_Size> Elements{};

  Fixed_Table() = default;
  /// A table named `name` (a text that lives as long as the table), the name a fatal
  /// error on an index outside it gives.
  explicit Fixed_Table(const char* name) : name_(name) {}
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
    return std::span<T, Slot_Size>(Elements.Slot_Data(static_cast<std::size_t>(k - 1)), Slot_Size);
  }

  /// Every element back to its initial value.
  void Reset() { Elements.Reset(); }
  /// `f` applied to every element (f must not depend on where the element is).
  template <class F>
  void For_Every(F&& f) {
    Elements.For_Every(f);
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
