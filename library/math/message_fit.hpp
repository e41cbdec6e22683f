// message_fit.hpp
// A message fitted into a fixed length (an error text of 150 characters, a line of a listing
// or of a box) so that it still says which file failed and why: its start and its end kept,
// the middle of a long path lost for "...". The error records of the areas store their texts
// by it (error_state.hpp); library/text/fixed_text.hpp hands it on to every other caller.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orvl {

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

}  // namespace orvl
