// byte_stream.hpp
// Little-endian, fixed-width fields of the area's binary files, written and
// read one field at a time on standard byte streams (never by dumping structs).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace orvl::byte_stream {

inline void Put_Int32(std::ostream& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
  out.write(b, 4);
}

inline void Put_Float(std::ostream& out, float v) { Put_Int32(out, std::bit_cast<int32_t>(v)); }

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

}  // namespace orvl::byte_stream
