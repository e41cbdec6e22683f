// text_utilities.cpp
// Case, blanks, words, positions and substrings, sets of texts, free units and the
// module's error state.
#include "library/text/text_utilities.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "library/math/error_state.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities_internal.hpp"

namespace orvl {

namespace text_internal {

// A free-format read that meets a null value (",", "3*") leaves its variable alone and
// still succeeds; the sentinels tell such a read from one that delivered a number.
bool Read_One_Real(std::string_view text, float& value) {
  constexpr float sentinel = -std::numeric_limits<float>::max();
  float v = sentinel;
  if (List_Read(text, v) != Iostat_OK || v == sentinel) return false;
  value = v;
  return true;
}

bool Read_One_Integer(std::string_view text, int32_t& value) {
  constexpr int32_t sentinel = std::numeric_limits<int32_t>::min();
  int32_t v = sentinel;
  if (List_Read(text, v) != Iostat_OK || v == sentinel) return false;
  value = v;
  return true;
}

}  // namespace text_internal

using text_internal::Index;
using text_internal::Index_Back;

// ----------------------------------------------------------------------------
// Case and blanks
// ----------------------------------------------------------------------------
void Upper_Case_In_Place(std::string& text) {
  for (char& c : text) c = Upper_Char(c);
}

void Lower_Case_In_Place(std::string& text) {
  for (char& c : text) c = Lower_Char(c);
}

std::string Upper_Case(std::string_view text) {
  std::string s(text);
  Upper_Case_In_Place(s);
  return s;
}

std::string Lower_Case(std::string_view text) {
  std::string s(text);
  Lower_Case_In_Place(s);
  return s;
}

std::string Remove_Blanks(std::string_view text) {
  std::size_t n = Len_Trim(text);
  std::string r;
  r.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] != ' ') r += text[i];
  r.resize(n, ' ');
  return r;
}

// ----------------------------------------------------------------------------
// Words
// ----------------------------------------------------------------------------
namespace {

struct Cut_Result {
  int32_t remaining = 0;
  std::string word;
  int32_t word_length = 0;
};

// The line keeps its length: the word is cut off the left-adjusted line and what is
// left is shifted to the left and padded with blanks.
Cut_Result Cut_Word(std::string& line) {
  Cut_Result r;
  const std::size_t n = line.size();
  line = Adjust_Left(line);
  if (Len_Trim(line) == 0) return r;
  std::size_t blank = line.find(' ');
  if (n == 1 || blank == std::string::npos) {
    r.word = Trim_Text(line);
    r.word_length = static_cast<int32_t>(r.word.size());
    line.assign(n, ' ');
  } else {
    r.word = line.substr(0, blank);
    r.word_length = static_cast<int32_t>(blank);
    line = Pad_Text(std::string_view(line).substr(blank), n);
  }
  line = Adjust_Left(line);
  r.remaining = static_cast<int32_t>(Len_Trim(line));
  return r;
}

}  // namespace

void Cut_First_Word(std::string& line) { Cut_Word(line); }

void Cut_First_Word(std::string& line, int32_t& remaining) { remaining = Cut_Word(line).remaining; }

void Cut_First_Word(std::string& line, int32_t& remaining, std::string& word) {
  Cut_Result r = Cut_Word(line);
  remaining = r.remaining;
  word = std::move(r.word);
}

void Cut_First_Word(std::string& line, int32_t& remaining, std::string& word, int32_t& word_length) {
  Cut_Result r = Cut_Word(line);
  remaining = r.remaining;
  word = std::move(r.word);
  word_length = r.word_length;
}

void Split_Words(std::string_view line, std::vector<std::string>& DIRE, int32_t& count,
                 std::size_t word_length) {
  Clear_Text_Error();
  count = 0;
  const std::size_t capacity = DIRE.size();
  std::string work(line);
  for (;;) {
    work = Adjust_Left(work);
    std::string word;
    if (!work.empty() && work[0] == '"') {
      std::size_t close = work.find('"', 1);
      if (close == std::string::npos) {
        Set_Text_Error("Non balanced quotes!");
        return;
      }
      word = Trim_Text(std::string_view(work).substr(1, close - 1));
      work = Pad_Text(std::string_view(work).substr(close + 1), line.size());
    } else {
      int32_t remaining = 0;
      Cut_First_Word(work, remaining, word);
    }
    if (Len_Trim(word) == 0) return;
    ++count;
    if (static_cast<std::size_t>(count) > capacity) {
      Set_Text_Error("Dimension of DIRE exceeded");
      return;
    }
    DIRE[text_internal::Index_Of_Number(count)] = word_length > 0 ? Pad_Text(word, word_length) : word;
  }
}

// ----------------------------------------------------------------------------
// Positions and substrings
// ----------------------------------------------------------------------------
void Get_Char_Positions(std::string_view text, char c, std::vector<int32_t>& positions, int32_t& count) {
  positions.clear();
  count = 0;
  const std::size_t n = Len_Trim(text);
  bool quoted = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (quoted) {
      // The closing quote is compared like any other character.
      if (text[i] != '"') continue;
      quoted = false;
    } else if (text[i] == '"') {
      quoted = true;
      continue;
    }
    if (text[i] == c) {
      positions.push_back(static_cast<int32_t>(i + 1));
      ++count;
    }
  }
}

void Get_Substring_Positions(std::string_view text, std::string_view substring,
                             std::vector<int32_t>& positions, int32_t& count) {
  positions.clear();
  count = 0;
  const std::size_t n = Len_Trim(text);
  const std::string_view sub = substring.substr(0, Len_Trim(substring));
  for (std::size_t i = 0; i < n; ++i) {
    if (sub.empty() || (i + sub.size() <= text.size() && text.substr(i, sub.size()) == sub)) {
      positions.push_back(static_cast<int32_t>(i + 1));
      ++count;
    }
  }
}

namespace {

// Start positions (from 0) of the non-overlapping occurrences of the trimmed substring in
// the trimmed text, found from left to right.
std::vector<std::size_t> Occurrences_Without_Overlap(std::string_view text, std::string_view substring) {
  std::vector<std::size_t> at;
  const std::string_view t = text.substr(0, Len_Trim(text));
  const std::string_view sub = substring.substr(0, Len_Trim(substring));
  if (sub.empty()) return at;
  for (std::size_t p = t.find(sub); p != std::string_view::npos; p = t.find(sub, p + sub.size()))
    at.push_back(p);
  return at;
}

}  // namespace

int32_t Count_Substring(std::string_view text, std::string_view substring) {
  return static_cast<int32_t>(Occurrences_Without_Overlap(text, substring).size());
}

std::string Text_Before_Last(std::string_view text, std::string_view substring) {
  const std::string_view t = text.substr(0, Len_Trim(text));
  const std::string_view sub = substring.substr(0, Len_Trim(substring));
  int32_t p = sub.empty() ? 0 : Index_Back(t, sub);
  if (p == 0) return std::string(t);
  return Pad_Text(t.substr(0, static_cast<std::size_t>(p - 1)), t.size());
}

namespace {

constexpr std::size_t Max_Piece_Length = 1024;

// Replacement while the new text does not hold the old one: each pass replaces the first
// occurrence and searches the updated text again from its start.
void Replace_Repeatedly(std::string& text, std::string_view old_text, std::string_view new_text) {
  const std::size_t n = text.size();
  // A pass that gives back the text it was given (such as two blanks replaced by one
  // inside the blank padding) would repeat for ever; so would an endless chain of passes,
  // which the bound stops.
  const std::size_t max_passes = 4 * (n + 1) * (old_text.size() + 1) + 64;
  for (std::size_t pass = 0; pass < max_passes; ++pass) {
    std::size_t d = text.find(old_text);
    if (d == std::string::npos) return;
    std::string rest = Trim_Text(std::string_view(text).substr(d + old_text.size()));
    std::string next = Pad_Text(text.substr(0, d) + std::string(new_text) + rest, n);
    if (next == text) return;
    text = std::move(next);
  }
}

// Replacement when the new text holds the old one: the text is cut into the pieces around
// the occurrences, which are joined again with the new text between them.
void Replace_By_Pieces(std::string& text, std::string_view old_text, std::string_view new_text,
                       std::string& warning) {
  const std::size_t n = text.size();
  const std::vector<std::size_t> at = Occurrences_Without_Overlap(text, old_text);
  // Nothing to replace: the text stays whole (as one piece it would be cut to the piece length).
  if (at.empty()) return;
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= at.size(); ++k) {
    std::size_t to = k < at.size() ? at[k] : n;
    std::string piece = from < to ? text.substr(from, to - from) : std::string();
    if (k > 0 && k < at.size() && at[k] - at[k - 1] > Max_Piece_Length)
      warning = " => Warning! ... string too long to be fetch into the splitted_string";
    if (piece.size() > Max_Piece_Length) piece.resize(Max_Piece_Length);
    pieces.push_back(std::move(piece));
    if (k < at.size()) from = at[k] + old_text.size();
  }
  std::string r;
  for (std::size_t k = 0; k < at.size(); ++k) r = Trim_Text(r) + Trim_Text(pieces[k]) + std::string(new_text);
  r = Trim_Text(r) + Trim_Text(pieces.back());
  text = Pad_Text(r, n);
}

}  // namespace

void Replace_Substring(std::string& text, std::string_view old_text, std::string_view new_text,
                       std::string& warning) {
  warning.clear();
  if (new_text.find(old_text) == std::string_view::npos)
    Replace_Repeatedly(text, old_text, new_text);
  else
    Replace_By_Pieces(text, old_text, new_text, warning);
}

// ----------------------------------------------------------------------------
// Sets and units
// ----------------------------------------------------------------------------
bool Equal_String_Sets(const std::vector<std::string>& set1, int32_t n1,
                       const std::vector<std::string>& set2, int32_t n2) {
  if (n1 != n2) return false;
  if (n1 <= 0) return true;
  // A count beyond its array takes only the elements that exist; the sets then differ
  // unless both arrays hold the same number of them.
  const std::size_t m1 = std::min<std::size_t>(static_cast<std::size_t>(n1), set1.size());
  const std::size_t m2 = std::min<std::size_t>(static_cast<std::size_t>(n2), set2.size());
  if (m1 != m2) return false;
  for (std::size_t i = 0; i < m1; ++i) {
    bool found = false;
    for (std::size_t j = 0; j < m2 && !found; ++j) found = Equal_Text(set1[i], set2[j]);
    if (!found) return false;
  }
  return true;
}

void Find_Free_Unit(int32_t& unit) { unit = Find_Free_Unit_Number(); }

}  // namespace orvl
