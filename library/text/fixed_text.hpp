// fixed_text.hpp
// The fixed-length texts of the system's files and records on ordinary strings:
// trimmed length, cutting and padding at a field boundary, left adjustment.
// Only the blank (code 32) counts as a blank.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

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

/// `text` in at most `most` characters (an error text of a fixed length, a line of a listing
/// or of a box): a longer text that ends with its reason in parentheses keeps that reason
/// whole, the start of its words and the end of what comes before the reason (the file's
/// name), and loses the middle (of a long path) for "...", so that the message still says
/// which file failed and why; a longer text without a reason at its end is cut at `most`.
inline std::string Message_Within(std::string_view text, std::size_t most) {
  constexpr std::string_view gap = "...";
  if (text.size() <= most) return std::string(text);
  const std::size_t open = text.rfind(" (");
  const std::size_t reason = open == std::string_view::npos ? 0 : text.size() - open;
  if (reason == 0 || text.back() != ')' || reason + 2 * gap.size() >= most) return std::string(text.substr(0, most));
  // The words of the message and the end of the path (the file's name) stay; the middle goes.
  const std::size_t room = most - reason - gap.size(), tail = room / 2, head = room - tail;
  return std::string(text.substr(0, head)) + std::string(gap) + std::string(text.substr(open - tail));
}

/// Fixed-field equality: `a` and `b` compare equal when they differ only by trailing blanks.
inline bool Equal_Text(std::string_view a, std::string_view b) {
  return a.substr(0, Len_Trim(a)) == b.substr(0, Len_Trim(b));
}

}  // namespace orvl
