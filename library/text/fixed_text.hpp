// fixed_text.hpp
// The fixed-length texts of the system's files and records on ordinary strings:
// trimmed length, cutting and padding at a field boundary, left adjustment.
// Only the blank (code 32) counts as a blank.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

/// `text` in at most `most` characters, its start and its end kept and its middle (of a long
/// path) lost for "...": a text that ends with a file's name still names it.
inline std::string Start_And_End_Within(std::string_view text, std::size_t most) {
  constexpr std::string_view gap = "...";
  if (text.size() <= most) return std::string(text);
  if (most <= 2 * gap.size()) return std::string(text.substr(0, most));
  const std::size_t room = most - gap.size(), tail = room / 2, head = room - tail;
  return std::string(text.substr(0, head)) + std::string(gap) + std::string(text.substr(text.size() - tail));
}

/// `text` in at most `most` characters (an error text of a fixed length, a line of a listing
/// or of a box): a longer text that ends with its reason in parentheses keeps that reason
/// whole (or, when it would take more than half the room, its start and its end), the start
/// of its words and the end of what comes before the reason (the file's name), and loses the
/// middle (of a long path) for "...", so that the message still says which file failed and
/// why; a longer text without a reason at its end is cut at `most`.
inline std::string Message_Within(std::string_view text, std::size_t most) {
  constexpr std::string_view gap = "...";
  if (text.size() <= most) return std::string(text);
  const std::size_t open = text.rfind(" (");
  const std::size_t reason = open == std::string_view::npos || text.back() != ')' ? 0 : text.size() - open;
  if (reason == 0) return std::string(text.substr(0, most));
  // A reason that would take more than half the room loses its own middle first.
  if (reason > most / 2 && most / 2 > 3 + 2 * gap.size())
    return Message_Within(std::string(text.substr(0, open)) + " (" +
                              Start_And_End_Within(text.substr(open + 2, reason - 3), most / 2 - 3) + ")",
                          most);
  if (reason + 2 * gap.size() >= most) return std::string(text.substr(0, most));
  return Start_And_End_Within(text.substr(0, open), most - reason) + std::string(text.substr(open));
}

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
