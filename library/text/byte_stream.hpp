// byte_stream.hpp
// Little-endian, fixed-width fields of the library's binary files (cells,
// space groups, atom lists, magnetic data, exported grids), written and read
// one field at a time on standard byte streams (never by dumping structs):
// 4-byte integers, single and double reals, logicals as 4-byte words (true
// written with all bits set) and blank-padded texts; with a writer and a
// reader of field sequences for the record layouts built of them.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "library/text/fixed_text.hpp"

namespace orvl::byte_stream {

inline void Put_Int32(std::ostream& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
  out.write(b, 4);
}

inline void Put_Float(std::ostream& out, float v) { Put_Int32(out, std::bit_cast<int32_t>(v)); }

inline void Put_Double(std::ostream& out, double v) {
  const auto u = std::bit_cast<uint64_t>(v);
  char b[8];
  for (int k = 0; k < 8; ++k) b[k] = static_cast<char>((u >> (8 * k)) & 0xFF);
  out.write(b, 8);
}

/// Reals one after another as Put_Float or Put_Double writes each, gathered into blocks of
/// 64 KB that go to the stream whole: a write a value costs far more than the value.
template <class Real>
inline void Put_Reals(std::ostream& out, std::span<const Real> v) {
  using Word = std::conditional_t<sizeof(Real) == 4, uint32_t, uint64_t>;
  constexpr std::size_t Bytes = sizeof(Real), Block = 65536 / Bytes;
  char b[Bytes * Block];
  for (std::size_t first = 0; first < v.size(); first += Block) {
    const std::size_t n = std::min(Block, v.size() - first);
    for (std::size_t i = 0; i < n; ++i) {
      const auto u = std::bit_cast<Word>(v[first + i]);
      for (std::size_t k = 0; k < Bytes; ++k) b[Bytes * i + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
    }
    out.write(b, static_cast<std::streamsize>(Bytes * n));
  }
}
inline void Put_Floats(std::ostream& out, std::span<const float> v) { Put_Reals(out, v); }
inline void Put_Doubles(std::ostream& out, std::span<const double> v) { Put_Reals(out, v); }

/// A logical as a 4-byte word: -1 (all bits set) for true, 0 for false.
inline void Put_Logical(std::ostream& out, bool v) { Put_Int32(out, v ? -1 : 0); }

/// A text field of exactly `n` bytes: cut, or padded with blanks.
inline void Put_Text(std::ostream& out, std::string_view s, std::size_t n) {
  std::string f(s.substr(0, n));
  f.resize(n, ' ');
  out.write(f.data(), static_cast<std::streamsize>(n));
}

/// False when fewer than four bytes remain; `v` is then unchanged.
inline bool Get_Int32(std::istream& in, int32_t& v) {
  unsigned char b[4];
  if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
  v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

inline bool Get_Float(std::istream& in, float& v) {
  int32_t i = 0;
  if (!Get_Int32(in, i)) return false;
  v = std::bit_cast<float>(i);
  return true;
}

/// Reads a text field of exactly `n` bytes into `s` (all of it, blanks included).
inline bool Get_Text(std::istream& in, std::string& s, std::size_t n) {
  std::string f(n, ' ');
  if (n > 0 && !in.read(f.data(), static_cast<std::streamsize>(n))) return false;
  s = std::move(f);
  return true;
}

/// What a 4-byte logical word read means: each file kind keeps the rule of the
/// programs that write it.
enum class Logical_Rule {
  Non_Zero,    // any bit set is true
  Lowest_Bit,  // the lowest bit decides
};

inline bool Get_Logical(std::istream& in, bool& v, Logical_Rule rule) {
  int32_t i = 0;
  if (!Get_Int32(in, i)) return false;
  v = rule == Logical_Rule::Non_Zero ? i != 0 : (i & 1) != 0;
  return true;
}

/// Appends fields to a stream one after another.
class Field_Writer {
 public:
  explicit Field_Writer(std::ostream& out) : out_(out) {}
  void Int(int32_t v) { Put_Int32(out_, v); }
  void Real(float v) { Put_Float(out_, v); }
  void Logical(bool v) { Put_Logical(out_, v); }
  /// A text cut or blank-padded to exactly `n` bytes.
  void Text(std::string_view s, std::size_t n) { Put_Text(out_, s, n); }
  template <std::size_t N>
  void Reals(const std::array<float, N>& v) {
    for (float x : v) Real(x);
  }
  /// Many reals, written in blocks.
  void Reals(std::span<const float> v) { Put_Floats(out_, v); }
  template <std::size_t N>
  void Ints(const std::array<int32_t, N>& v) {
    for (int32_t x : v) Int(x);
  }

 private:
  std::ostream& out_;
};

/// Takes fields from a stream one after another; after the first short read
/// every further read fails and leaves its target unchanged.
class Field_Reader {
 public:
  Field_Reader(std::istream& in, Logical_Rule rule) : in_(in), rule_(rule) {}
  bool Good() const { return good_; }
  /// Marks the stream as damaged (a count out of range, ...): nothing more is read.
  void Fail() { good_ = false; }
  void Int(int32_t& v) {
    if (good_) good_ = Get_Int32(in_, v);
  }
  void Real(float& v) {
    if (good_) good_ = Get_Float(in_, v);
  }
  void Logical(bool& v) {
    if (good_) good_ = Get_Logical(in_, v, rule_);
  }
  /// A text field of `n` bytes, stored without its trailing blanks.
  void Text(std::string& s, std::size_t n) {
    std::string t;
    if (good_ && (good_ = Get_Text(in_, t, n))) s = Trim_Text(t);
  }
  template <std::size_t N>
  void Reals(std::array<float, N>& v) {
    for (float& x : v) Real(x);
  }
  template <std::size_t N>
  void Ints(std::array<int32_t, N>& v) {
    for (int32_t& x : v) Int(x);
  }

 private:
  std::istream& in_;
  Logical_Rule rule_;
  bool good_ = true;
};

}  // namespace orvl::byte_stream
