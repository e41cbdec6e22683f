// line_faults.cpp
// Lines that no reader takes: NUL bytes, numbers with a decimal comma, lines longer than
// their reader keeps.
#include "library/text/line_faults.hpp"

#include <algorithm>

#include "library/text/byte_order_mark.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_lines.hpp"

namespace orvl {

namespace {

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

/// The characters of `text` from `at` that are digits.
std::size_t Digits_From(std::string_view text, std::size_t at) {
  std::size_t n = 0;
  while (at + n < text.size() && Is_Digit(text[at + n])) ++n;
  return n;
}

/// The part of `line` that is not a comment: up to its first '!' or '#'.
std::string_view Without_Comment(std::string_view line) { return line.substr(0, line.find_first_of("!#")); }

}  // namespace

bool Decimal_Comma_Word(std::string_view word) {
  std::size_t at = word.starts_with('+') || word.starts_with('-') ? 1 : 0;
  std::size_t n = Digits_From(word, at);
  if (n == 0 || at + n >= word.size() || word[at + n] != ',') return false;
  at += n + 1;
  n = Digits_From(word, at);
  if (n == 0) return false;
  at += n;
  if (at < word.size() && std::string_view("eEdD").find(word[at]) != std::string_view::npos) {
    ++at;
    if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
    n = Digits_From(word, at);
    if (n == 0) return false;
    at += n;
  }
  if (at < word.size() && word[at] == '(') {
    n = Digits_From(word, at + 1);
    if (n == 0 || at + 1 + n >= word.size() || word[at + 1 + n] != ')') return false;
    at += n + 2;
  }
  return at == word.size();
}

std::string Line_Past_Length_Problem(std::size_t length) {
  return "it holds more than the " + std::to_string(length) + " characters a line of this file may hold";
}

std::string Text_Line_Problem(std::string_view line, std::size_t length, bool numbers) {
  if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos)
    return "it holds a NUL byte at column " + std::to_string(nul + 1) + ", which no text holds";
  // A line no longer than the limit holds no more characters than it may, and only a line
  // with a comma can hold a decimal comma: most lines are told without a look at their words.
  const bool longer = length > 0 && line.size() > length;
  if (!longer && (!numbers || line.find(',') == std::string_view::npos)) return {};
  const std::string_view data = Without_Comment(line);
  if (longer && Len_Trim(data) > length)
    return "it holds " + std::to_string(Len_Trim(data)) + " characters, more than the " + std::to_string(length) +
           " a line of this file may hold";
  if (!numbers) return {};
  constexpr std::string_view Blanks = " \t";
  for (std::size_t start = data.find_first_not_of(Blanks); start != std::string_view::npos;) {
    const std::size_t end = std::min(data.find_first_of(Blanks, start), data.size());
    const std::string_view word = data.substr(start, end - start);
    if (Decimal_Comma_Word(word))
      return "the number " + std::string(word) + " at column " + std::to_string(start + 1) +
             " is written with a decimal comma: numbers take a decimal point";
    start = data.find_first_not_of(Blanks, end);
  }
  return {};
}

namespace {

/// "Line <number> of <name> cannot be read: <the NUL byte's problem>" when `line` holds one;
/// "" when it holds none.
std::string Nul_Byte_Line_Refusal(std::size_t number, std::string_view line, std::string_view name) {
  if (line.find('\0') == std::string_view::npos) return {};
  return "Line " + std::to_string(number) + " of " + std::string(name) +
         " cannot be read: " + Text_Line_Problem(line, 0, false);
}

}  // namespace

std::string Nul_Byte_Refusal(const std::vector<std::string>& lines, std::string_view name) {
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (std::string refused = Nul_Byte_Line_Refusal(n + 1, lines[n], name); !refused.empty()) return refused;
  return {};
}

std::string Nul_Byte_Text_Refusal(std::string_view text, std::string_view name) {
  if (text.find('\0') == std::string_view::npos) return {};
  // The lines are counted as the readers cut them, whatever ends them.
  std::string_view rest = Without_Byte_Order_Mark(text);
  for (std::size_t n = 1; !rest.empty(); ++n)
    if (std::string refused = Nul_Byte_Line_Refusal(n, Cut_Text_Line(rest), name); !refused.empty()) return refused;
  return {};
}

std::string Nul_Byte_File_Refusal(const std::string& path, std::string_view name) {
  std::string bytes;
  if (Read_Whole_File(path, bytes)) return Nul_Byte_Text_Refusal(bytes, name);
  // A file that is there and could not be opened or read whole is refused with the reason of
  // this read: a reader after it may well succeed, and would take the file as good. Where no
  // regular file is, its reader's own words say so.
  return Unread_File_Text(path, std::string());
}

}  // namespace orvl
