// fixed_text.hpp
// The fixed-length texts of the system's files and records on ordinary strings:
// trimmed length, cutting and padding at a field boundary, left adjustment.
// Only the blank (code 32) counts as a blank.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/message_fit.hpp"

namespace orvl {

/// Length of `s` without its trailing blanks.
inline std::size_t Len_Trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

/// `s` without its trailing blanks.
inline std::string Trim_Text(std::string_view s) { return std::string(s.substr(0, Len_Trim(s))); }

/// `s` cut or blank-padded to exactly `n` characters, as a fixed field of length n holds it.
inline std::string Pad_Text(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

/// `s` blank-padded to at least `n` characters, as a fixed field of length n lays it out,
/// and never cut: a file's name longer than the field is kept whole.
inline std::string Pad_Whole(std::string_view s, std::size_t n) { return Pad_Text(s, std::max(n, s.size())); }

/// `s` with its leading blanks moved to the end (same length).
inline std::string Adjust_Left(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string r(s.substr(i));
  r.resize(s.size(), ' ');
  return r;
}

/// `s` with its trailing blanks moved to the front (same length).
inline std::string Adjust_Right(std::string_view s) {
  std::size_t n = Len_Trim(s);
  return std::string(s.size() - n, ' ') + std::string(s.substr(0, n));
}

/// `s` without leading and trailing blanks.
inline std::string Strip_Text(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i, Len_Trim(s) > i ? Len_Trim(s) - i : 0));
}

/// `s` blank-padded so that what follows begins at `column` (from 1), as a tab of a listing
/// places it; a text that reaches that column is kept whole, two blanks after it.
inline std::string Pad_To_Column(std::string_view s, std::size_t column) {
  const std::size_t width = column > 0 ? column - 1 : 0;
  return s.size() < width ? Pad_Text(s, width) : std::string(s) + "  ";
}

// Start_And_End_Within and Message_Within, which fit a message into a fixed length keeping
// the file's name and the reason, come with library/math/message_fit.hpp: the error records
// of every area store their texts by them.

/// `text` on lines of at most `most` characters (the lines of a listing's message): one line
/// when it fits; else its reason in parentheses, where it ends with one, on a line of its own
/// after it, indented, the line before keeping its end (the file's name); a longer text
/// without a reason at its end is cut at `most`.
inline std::vector<std::string> Message_Lines(std::string_view text, std::size_t most) {
  if (text.size() <= most) return {std::string(text)};
  const std::size_t open = text.rfind(" (");
  if (open == std::string_view::npos || open == 0 || text.back() != ')') return {Message_Within(text, most)};
  return {Start_And_End_Within(text.substr(0, open), most),
          Start_And_End_Within("   " + std::string(text.substr(open + 1)), most)};
}

/// Fixed-field equality: `a` and `b` compare equal when they differ only by trailing blanks.
inline bool Equal_Text(std::string_view a, std::string_view b) {
  return a.substr(0, Len_Trim(a)) == b.substr(0, Len_Trim(b));
}

}  // namespace orvl
