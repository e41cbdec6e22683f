// fortran_format.hpp
// The one formatter and the one reader of the system's records.
//
// Listings and data files of the suite are laid out with Fortran edit
// descriptors: I, B, O, Z, F, E, EN, ES, D, G, L, A, X, T, TL, TR, '/', ':',
// quoted literals, kP scale factors, SP/SS/S and BN/BZ, with repeat counts,
// nested groups and format reversion. Values are written exactly as gfortran
// writes them (correctly rounded from the binary value, ties to even; asterisks
// when a number does not fit its field). Reading follows Fortran formatted and
// list-directed input: blanks ignored in numeric fields, implied decimals,
// a comma ending a field early, null values, repeat counts and '/' in lists.
//
//   std::string s = Fortran_Write("(a,i5,2f10.3)", "x=", 12, 1.5, 2.25f);
//   int ios = List_Read(" 1, 2.5 'abc'", n, x, word);
//
// Formats are parsed once per thread and cached.
#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvl {

// ----------------------------------------------------------------------------
// Status codes of reads (the iostat of the record readers)
// ----------------------------------------------------------------------------
inline constexpr int Iostat_OK = 0;
inline constexpr int Iostat_End = -1;        // end of file: no more records
inline constexpr int Iostat_Eor = -2;        // end of record in a non-advancing read
inline constexpr int Iostat_Format = 5006;   // malformed format specification
inline constexpr int Iostat_Bad_Value = 5010;// a field does not hold a value of its type
inline constexpr int Iostat_Open = 5002;     // a file could not be opened / unit misuse
inline constexpr int Iostat_System = 5000;   // the system failed a read of the file (EIO)

/// Text of the last failed read or write on this thread ("" after success).
const std::string& Fortran_Io_Message();
/// Sets that text (the unit layer reports its open, read and write failures here).
void Set_Fortran_Io_Message(std::string message);

// ----------------------------------------------------------------------------
// Output items
// ----------------------------------------------------------------------------
/// One value of an output list. Single and double reals are kept apart:
/// list-directed and G0 output print 9 or 17 significant digits by kind.
struct Fortran_Item {
  enum class Kind : std::uint8_t { Integer, Real_Single, Real_Double, Text, Logical };
  Kind kind = Kind::Integer;
  std::uint8_t int_bytes = 4;  // 1, 2, 4 or 8: width of list-directed integers
  std::int64_t i = 0;
  double r = 0.0;
  std::string_view s;
  bool l = false;
};

namespace fortran_detail {

template <class T>
void Append_Item(std::vector<Fortran_Item>& v, const T& x);

template <class T>
struct Is_Complex : std::false_type {};
template <class T>
struct Is_Complex<std::complex<T>> : std::true_type {};

template <class T>
inline void Append_Scalar(std::vector<Fortran_Item>& v, const T& x) {
  Fortran_Item it;
  if constexpr (std::is_same_v<T, bool>) {
    it.kind = Fortran_Item::Kind::Logical;
    it.l = x;
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) {
    it.kind = Fortran_Item::Kind::Integer;
    it.i = static_cast<std::int64_t>(x);
    it.int_bytes = static_cast<std::uint8_t>(sizeof(T) >= 8 ? 8 : (sizeof(T) >= 4 ? 4 : sizeof(T)));
  } else if constexpr (std::is_same_v<T, float>) {
    it.kind = Fortran_Item::Kind::Real_Single;
    it.r = x;
  } else if constexpr (std::is_floating_point_v<T>) {
    it.kind = Fortran_Item::Kind::Real_Double;
    it.r = static_cast<double>(x);
  } else if constexpr (Is_Complex<T>::value) {
    Append_Scalar(v, x.real());
    Append_Scalar(v, x.imag());
    return;
  } else {
    static_assert(std::is_convertible_v<const T&, std::string_view>, "unsupported output item");
    it.kind = Fortran_Item::Kind::Text;
    it.s = std::string_view(x);
  }
  v.push_back(it);
}

inline void Append_Scalar(std::vector<Fortran_Item>& v, char c) = delete;  // use a string

template <class T>
inline void Append_Item(std::vector<Fortran_Item>& v, const T& x) {
  if constexpr (std::is_convertible_v<const T&, std::string_view> || std::is_arithmetic_v<T> ||
                Is_Complex<T>::value) {
    Append_Scalar(v, x);
  } else {
    // Any range (vector, array, span) is written element by element, as an
    // array in a Fortran output list.
    for (const auto& e : x) Append_Item(v, e);
  }
}

}  // namespace fortran_detail

/// Builds the item list of a write statement from C++ values. Ranges are
/// written element by element; a std::complex is two reals.
template <class... A>
std::vector<Fortran_Item> Fortran_Items(const A&... args) {
  std::vector<Fortran_Item> v;
  v.reserve(sizeof...(A));
  (fortran_detail::Append_Item(v, args), ...);
  return v;
}

/// Writes `items` with `format` ("(i5,f8.3)", the parentheses included);
/// returns one text per record. A malformed format sets Fortran_Io_Message and
/// returns the records written before the fault.
std::vector<std::string> Fortran_Write_Records_Items(std::string_view format,
                                                     std::span<const Fortran_Item> items);

/// Writes `items` with `format` for a file that is read back field by field, the fields
/// separated by blanks: a number too wide for its field is written in its narrowest form
/// that reads back as the same value (an F field keeps its decimals) instead of asterisks,
/// and a number that would touch the text before it gets a blank in front; the rest of the
/// line grows by as much. Nothing changes after a "!" in a record (a comment) nor where
/// every number fits. NaN and infinities, which no such reader takes as numbers, are
/// written as usual and counted in `unreadable`.
std::vector<std::string> Fortran_Write_Readable_Items(std::string_view format, std::span<const Fortran_Item> items,
                                                      int& unreadable);

/// List-directed output ("write(*,*)"): one record laid out as gfortran lays it.
std::string List_Write_Items(std::span<const Fortran_Item> items);

/// The edit descriptor of an integer `value` written right after another field: "I<width>"
/// while its digits (and sign) leave a blank in front in that width, else one column more
/// than they take ("I8" for 1000000 with a width of 7), so that the value stays apart from
/// the field before it and never turns to asterisks.
std::string Apart_Integer_Descriptor(std::int64_t value, int width);

template <class... A>
std::vector<std::string> Fortran_Write_Records(std::string_view format, const A&... args) {
  auto v = Fortran_Items(args...);
  return Fortran_Write_Records_Items(format, v);
}

template <class... A>
std::vector<std::string> Fortran_Write_Readable(std::string_view format, int& unreadable, const A&... args) {
  auto v = Fortran_Items(args...);
  return Fortran_Write_Readable_Items(format, v, unreadable);
}

/// Writes the values with the format; the records are joined by '\n' (no final newline).
template <class... A>
std::string Fortran_Write(std::string_view format, const A&... args) {
  auto recs = Fortran_Write_Records(format, args...);
  std::string out;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (i) out += '\n';
    out += recs[i];
  }
  return out;
}

template <class... A>
std::string List_Write(const A&... args) {
  auto v = Fortran_Items(args...);
  return List_Write_Items(v);
}

// ----------------------------------------------------------------------------
// Input targets
// ----------------------------------------------------------------------------
/// A character variable of declared length: reads cut or blank-pad to `len`.
struct Fixed_Text_Ref {
  std::string* text;
  std::size_t len;
};
inline Fixed_Text_Ref Fixed(std::string& s, std::size_t len) { return {&s, len}; }

/// One variable of an input list.
struct Fortran_Target {
  enum class Kind : std::uint8_t { Int32, Int64, Real_Single, Real_Double, Text, Fixed_Text, Logical };
  Kind kind;
  void* p;
  std::size_t len = 0;  // declared length of a Fixed_Text target
};

namespace fortran_detail {

template <class T>
inline void Append_Target(std::vector<Fortran_Target>& v, T& x) {
  using K = Fortran_Target::Kind;
  if constexpr (std::is_same_v<T, std::int32_t>) {
    v.push_back({K::Int32, &x});
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    v.push_back({K::Int64, &x});
  } else if constexpr (std::is_same_v<T, float>) {
    v.push_back({K::Real_Single, &x});
  } else if constexpr (std::is_same_v<T, double>) {
    v.push_back({K::Real_Double, &x});
  } else if constexpr (std::is_same_v<T, std::string>) {
    v.push_back({K::Text, &x});
  } else if constexpr (std::is_same_v<T, bool>) {
    v.push_back({K::Logical, &x});
  } else if constexpr (Is_Complex<T>::value) {
    static_assert(std::is_floating_point_v<typename T::value_type>);
    auto* parts = reinterpret_cast<typename T::value_type*>(&x);
    Append_Target(v, parts[0]);
    Append_Target(v, parts[1]);
  } else {
    for (auto& e : x) Append_Target(v, e);  // vector, array, span: element by element
  }
}

template <class T>
inline void Add(std::vector<Fortran_Target>& v, T&& x) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Fixed_Text_Ref>) {
    v.push_back({Fortran_Target::Kind::Fixed_Text, x.text, x.len});
  } else {
    Append_Target(v, x);
  }
}

}  // namespace fortran_detail

/// Builds the variable list of a read statement; Fixed(s, n) gives a text its declared length.
template <class... A>
std::vector<Fortran_Target> Fortran_Targets(A&&... args) {
  std::vector<Fortran_Target> v;
  v.reserve(sizeof...(A));
  (fortran_detail::Add(v, std::forward<A>(args)), ...);
  return v;
}

/// Supplies the next record of a file to a read that needs more than one
/// (a '/' in the format, a list that goes on to the next line). Returns false
/// at the end of the file.
using Record_Source = std::function<bool(std::string&)>;

/// Formatted read of `targets` from `record` (and further records from `more`).
/// Returns Iostat_OK, Iostat_End, or a positive code with Fortran_Io_Message set.
int Fortran_Read_Targets(std::string_view record, std::string_view format,
                         std::span<const Fortran_Target> targets, const Record_Source& more = {});

/// Fortran_Read_Targets for a reader that takes each number as one whole number: a real
/// field that is not blank but holds no digit before its exponent ("-", "--1", ".", "+E5"),
/// which a formatted read takes for 0, is an error, as a list value of that form is.
int Fortran_Read_Whole_Targets(std::string_view record, std::string_view format,
                               std::span<const Fortran_Target> targets, const Record_Source& more = {});

/// List-directed read ("read(line,*)") of `targets` from `record` (and further records from `more`).
/// Variables met by a null value or behind a '/' keep their values.
int List_Read_Targets(std::string_view record, std::span<const Fortran_Target> targets,
                      const Record_Source& more = {});

template <class... A>
int Fortran_Read(std::string_view record, std::string_view format, A&&... targets) {
  auto t = Fortran_Targets(std::forward<A>(targets)...);
  return Fortran_Read_Targets(record, format, t);
}

template <class... A>
int Fortran_Read_Whole(std::string_view record, std::string_view format, A&&... targets) {
  auto t = Fortran_Targets(std::forward<A>(targets)...);
  return Fortran_Read_Whole_Targets(record, format, t);
}

template <class... A>
int List_Read(std::string_view record, A&&... targets) {
  auto t = Fortran_Targets(std::forward<A>(targets)...);
  return List_Read_Targets(record, t);
}

/// True when `format` is a well-formed format specification.
bool Fortran_Format_Valid(std::string_view format);

}  // namespace orvl
