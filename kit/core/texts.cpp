// kit/core/texts.cpp
// The forms a text is shown in: UTF-8 where its bytes are UTF-8, Latin-1 elsewhere, and a
// name escaped byte for byte.
#include "kit/texts.hpp"

#include <cstdint>

namespace kit {

namespace {

// Turns byte strings into forms that can be shown, all resting on Utf8_Length_At, which gives the
// length of the well-formed UTF-8 character at a position, or 0. The callers walk a text by that
// length. Where it is 0, Is_Utf8 stops, while the others go on by a single byte, shown as its
// Latin-1 character or escaped in hex. Code_Point tests nothing itself and relies on that length.
bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

/// The code point of the UTF-8 character of `length` bytes at `at` (Utf8_Length_At).
char32_t Code_Point(std::string_view text, std::size_t at, std::size_t length) {
  // Plain char may be signed; without the cast a byte from 80 up would widen to a negative value.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  switch (length) {
    case 1: return byte(0);
    // The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9.
    case 2: return (char32_t{byte(0) & 0x1Fu} << 6) | (byte(1) & 0x3Fu);
    case 3: return (char32_t{byte(0) & 0x0Fu} << 12) | (char32_t{byte(1) & 0x3Fu} << 6) | (byte(2) & 0x3Fu);
    default:
      return (char32_t{byte(0) & 0x07u} << 18) | (char32_t{byte(1) & 0x3Fu} << 12) | (char32_t{byte(2) & 0x3Fu} << 6) |
             (byte(3) & 0x3Fu);
  }
}

void Append_Utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+4E2D gives E4 here, then B8 and AD from its lower two groups of six bits.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::size_t Utf8_Length_At(std::string_view text, std::size_t at) {
  // The end of the text gives 0 as a bad byte does, so a caller tests the position itself.
  if (at >= text.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return 1;
  // The second byte's range rules out overlong forms (C0, C1, E0 80-9F, F0 80-8F), the
  // surrogates (ED A0-BF) and what lies beyond U+10FFFF (F4 90-BF, F5-FF).
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A character cut off by the end is refused whole. The test above keeps this difference from
  // wrapping below zero.
  if (text.size() - at < length) return 0;
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!Continuation(static_cast<unsigned char>(text[at + i]))) return 0;
  return length;
}

bool Is_Utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8_Length_At(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::u32string Shown_Characters(std::string_view text) {
  std::u32string characters;
  // A character takes at least one byte, so the byte count is enough room.
  characters.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8_Length_At(text, at);
    characters += length == 0 ? char32_t{static_cast<unsigned char>(text[at])} : Code_Point(text, at, length);
    // After a refused byte the next one is tried afresh: E9 E4 B8 AD gives U+00E9, then U+4E2D.
    at += length == 0 ? 1 : length;
  }
  return characters;
}

void Append_Utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give D83D and its lower ten, 0x200,
    // give DE00.
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

std::string Shown_Text(std::string_view text) {
  if (Is_Utf8(text)) return std::string(text);
  std::string out;
  // Room for some growth, since a Latin-1 byte from 80 up becomes two bytes.
  out.reserve(text.size() + text.size() / 4);
  for (const char32_t c : Shown_Characters(text)) Append_Utf8(out, c);
  return out;
}

std::string Escaped_Name(std::string_view name) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = Utf8_Length_At(name, at);
    const unsigned char c = static_cast<unsigned char>(name[at]);
    // Doubling the backslash keeps a name that spells out an escape apart from a name that holds
    // the byte itself.
    if (c == '\\') {
      out += "\\\\";
    } else if (length == 0 || c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out.append(name.substr(at, length));
      at += length;
      continue;
    }
    ++at;
  }
  return out;
}

}  // namespace kit
