// cif_tokens.cpp
// CIF lines cut into data and comments, and windows of lines into tokens, loops and items.
#include "library/text/cif_tokens.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "library/text/cif_numbers.hpp"

namespace orvl {

namespace {

/// The characters that separate tokens: blank, tab, carriage return and line feed.
constexpr std::array<bool, 256> Space_Characters = [] {
  std::array<bool, 256> t{};
  for (const unsigned char c : {' ', '\t', '\r', '\n'}) t[c] = true;
  return t;
}();

bool Is_Space(char c) { return Space_Characters[static_cast<unsigned char>(c)]; }

/// The first character of s at or after i that is no separator (s.size() when none), past a
/// run of blanks longer than a few (the padding of a name to its value's column): the run is
/// passed eight characters at a time. A word of blanks is zero once blanks are taken out of
/// each byte, and otherwise its lowest byte that is not zero is the first other character.
std::size_t Skip_Long_Run(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t Blanks = 0x2020202020202020ULL;
    while (i + 8 <= n) {
      uint64_t w = 0;
      std::memcpy(&w, s.data() + i, 8);
      const uint64_t other = w ^ Blanks;
      if (other == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(other)) / 8;
      if (!Is_Space(s[i])) return i;
      ++i;
    }
  }
  while (i < n && Is_Space(s[i])) ++i;
  return i;
}

/// The first character of s at or after i that is no separator (s.size() when none). Most
/// values stand a blank or two apart: those are passed one by one, where the call for a
/// longer run would cost more than they do.
[[gnu::always_inline]] inline std::size_t Skip_Spaces(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  for (int k = 0; k < 2; ++k) {
    if (i >= n || !Is_Space(s[i])) return i;
    ++i;
  }
  return Skip_Long_Run(s, i);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Begins_No_Case(std::string_view text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (std::size_t k = 0; k < head.size(); ++k)
    if (Lower(text[k]) != head[k]) return false;
  return true;
}

/// The text without its blanks (and a carriage return) at either end.
std::string_view Strip(std::string_view s) {
  const std::size_t i = Skip_Spaces(s, 0);
  std::size_t n = s.size();
  while (n > i && Is_Space(s[n - 1])) --n;
  return s.substr(i, n - i);
}

}  // namespace

// ----------------------------------------------------------------------------
// Lines
// ----------------------------------------------------------------------------
std::size_t CIF_Comment_Place(std::string_view line) {
  std::size_t at = 0;
  std::string_view value;
  for (;;) {
    at = Skip_Spaces(line, at);
    if (at >= line.size()) return std::string_view::npos;
    if (line[at] == '#') return at;
    Next_CIF_Value(line, at, value);
  }
}

std::string_view CIF_Line_Data(std::string_view line) {
  return Strip(line.substr(0, std::min(CIF_Comment_Place(line), line.size())));
}

bool CIF_Name_Or_Reserved(std::string_view value) {
  if (value.empty()) return false;
  // The reserved words are told apart by their first letter before they are compared.
  switch (Lower(value[0])) {
    case '_': return true;
    case 'l': return value.size() == 5 && Begins_No_Case(value, "loop_");
    case 'd': return Begins_No_Case(value, "data_");
    case 's': return Begins_No_Case(value, "save_") || Begins_No_Case(value, "stop_");
    case 'g': return Begins_No_Case(value, "global_");
    default: return false;
  }
}

bool CIF_Begins_Item(std::string_view data) {
  std::size_t at = 0;
  std::string_view first;
  at = Skip_Spaces(data, at);
  if (at >= data.size() || data[at] == '\'' || data[at] == '"') return false;
  return Next_CIF_Value(data, at, first) && CIF_Name_Or_Reserved(first);
}

std::string_view CIF_Value_Text(std::string_view rest) {
  std::size_t at = 0;
  std::string_view value;
  // The blanks before the first value are passed once.
  std::size_t first = std::string_view::npos, end = 0;
  for (;;) {
    at = Skip_Spaces(rest, at);
    if (at >= rest.size() || rest[at] == '#') break;
    const std::size_t begin = at;
    Next_CIF_Value(rest, at, value);
    // A quoted value is never a name, whatever it holds.
    if (rest[begin] != '\'' && rest[begin] != '"' && CIF_Name_Or_Reserved(value)) break;
    if (first == std::string_view::npos) first = begin;
    end = at;
  }
  return first == std::string_view::npos ? std::string_view() : Strip(rest.substr(first, end - first));
}

bool CIF_Value_Begins_At(std::string_view data, std::size_t at) {
  if (at >= data.size()) return false;
  if (at == 0) return data[0] != '\'' && data[0] != '"';
  if (!Is_Space(data[at - 1]) || data[at] == '\'' || data[at] == '"') return false;
  // Without a quote before it, every blank begins a value.
  if (data.substr(0, at).find_first_of("'\"") == std::string_view::npos) return true;
  std::size_t place = 0;
  std::string_view value;
  for (;;) {
    place = Skip_Spaces(data, place);
    if (place >= at) return place == at;
    if (!Next_CIF_Value(data, place, value) || place > at) return false;
  }
}

std::size_t CIF_Item_Name_Place(std::string_view data, std::string_view name) {
  for (std::size_t from = 0; from < data.size();) {
    const std::size_t at = CIF_Name_Place(data.substr(from), name);
    if (at == std::string_view::npos) return at;
    if (CIF_Value_Begins_At(data, from + at)) return from + at;
    from += at + 1;
  }
  return std::string_view::npos;
}

// ----------------------------------------------------------------------------
// Tokens of a window of lines
// ----------------------------------------------------------------------------
namespace {

CIF_Token Word_Token(std::string_view word, int32_t line) {
  CIF_Token t{CIF_Token_Kind::Value, line, word};
  // The reserved words are told apart by their first letter before they are compared.
  switch (Lower(word[0])) {
    case '_': t.kind = CIF_Token_Kind::Name; break;
    case 'd':
      if (Begins_No_Case(word, "data_")) t.kind = CIF_Token_Kind::Data;
      break;
    case 'l':
      if (word.size() == 5 && Begins_No_Case(word, "loop_")) t.kind = CIF_Token_Kind::Loop;
      break;
    case 's':
      if (Begins_No_Case(word, "save_") || Begins_No_Case(word, "stop_")) t.kind = CIF_Token_Kind::Other;
      break;
    case 'g':
      if (Begins_No_Case(word, "global_")) t.kind = CIF_Token_Kind::Other;
      break;
    default: break;
  }
  return t;
}

/// The first separator of s at or after j (s.size() when none). Eight characters are
/// looked at a step: a word of them holds a character below 0x21 when
/// (w - 0x21 in each byte) & ~w has a high bit set, and the lowest such byte is the
/// first of them (a borrow only reaches the bytes above); it separates unless it is some
/// other control character.
std::size_t Next_Space(std::string_view s, std::size_t j) {
  const std::size_t n = s.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t Ones = 0x0101010101010101ULL, Highs = 0x8080808080808080ULL;
    while (j + 8 <= n) {
      uint64_t w = 0;
      std::memcpy(&w, s.data() + j, 8);
      const uint64_t below = (w - 0x21 * Ones) & ~w & Highs;
      if (below == 0) {
        j += 8;
        continue;
      }
      j += static_cast<std::size_t>(std::countr_zero(below)) / 8;
      if (Is_Space(s[j])) return j;
      ++j;
    }
    // The last few characters: the word that ends with the text, its bytes before j shifted
    // out. The zeros shifted in are below 0x21 too: one of them stands for the end.
    if (j < n && n >= 8) {
      uint64_t w = 0;
      std::memcpy(&w, s.data() + n - 8, 8);
      w >>= 8 * (8 - (n - j));
      for (;;) {
        const uint64_t below = (w - 0x21 * Ones) & ~w & Highs;
        const auto at = static_cast<std::size_t>(std::countr_zero(below)) / 8;
        j += at;
        if (j >= n || Is_Space(s[j])) return std::min(j, n);
        // Another control character, at most the seventh of the word: the bytes up to it go.
        ++j;
        w >>= 8 * (at + 1);
      }
    }
  }
  while (j < n && !Is_Space(s[j])) ++j;
  return j;
}

/// The tokens of one line from column `from` (from 0): comments dropped, quoted values
/// without their quotes (a quote closes only before a blank or the end of the line). What it
/// calls is kept in line (the adding of a token, the passing of blanks cost a few
/// instructions, where a call costs more), whatever the compiler makes of its size.
[[gnu::flatten]] void Scan_Line(std::string_view s, std::size_t from, int32_t line, std::vector<CIF_Token>& tokens) {
  std::size_t i = from;
  const std::size_t n = s.size();
  for (;;) {
    i = Skip_Spaces(s, i);
    if (i >= n || s[i] == '#') return;
    if (s[i] == '\'' || s[i] == '"') {
      const char quote = s[i];
      // The quote closes at the first of its kind before a blank or the end of the line.
      std::size_t j = s.find(quote, i + 1);
      while (j != std::string_view::npos && j + 1 < n && !Is_Space(s[j + 1])) j = s.find(quote, j + 1);
      if (j == std::string_view::npos) j = n;
      tokens.push_back({CIF_Token_Kind::Value, line, s.substr(i + 1, std::min(j, n) - i - 1)});
      i = j + 1;
      continue;
    }
    const std::size_t j = Next_Space(s, i);
    tokens.push_back(Word_Token(s.substr(i, j - i), line));
    i = j;
  }
}

/// Line `number` (from 1) of the lines; empty outside them.
std::string_view Line_At(std::span<const std::string_view> lines, int32_t number) {
  return number >= 1 && static_cast<std::size_t>(number) <= lines.size() ? lines[static_cast<std::size_t>(number - 1)]
                                                                            : std::string_view();
}

/// The tokens of lines first..last (lines of `lines`); a line that begins with a semicolon
/// opens a text field that the next such line closes.
void Scan_Tokens(std::span<const std::string_view> lines, int32_t first, int32_t last, CIF_Window& w) {
  for (int32_t i = first; i <= last; ++i) {
    const std::string_view s = lines[static_cast<std::size_t>(i - 1)];
    if (s.empty() || s[0] != ';') {
      // A comment line holds no token.
      if (!s.empty() && s[0] == '#') continue;
      Scan_Line(s, 0, i, w.tokens);
      continue;
    }
    int32_t close = i + 1;
    while (close <= last && (Line_At(lines, close).empty() || Line_At(lines, close)[0] != ';')) ++close;
    CIF_Token field{CIF_Token_Kind::Value, i, s.substr(1)};
    if (close > i + 1) {
      std::string& joined = *w.text_fields.emplace_back(std::make_unique<std::string>(s.substr(1)));
      for (int32_t k = i + 1; k < close; ++k) {
        joined += '\n';
        joined += Line_At(lines, k);
      }
      field.text = joined;
    }
    w.tokens.push_back(field);
    if (close > last) {
      w.open_text_field = i;
      return;
    }
    Scan_Line(Line_At(lines, close), 1, close, w.tokens);
    i = close;
  }
}

/// The loops and the single items of the tokens; the scan ends at the next data block.
void Group_Tokens(CIF_Window& w) {
  const std::vector<CIF_Token>& t = w.tokens;
  const std::span<const CIF_Token> all(t);
  std::size_t k = 0;
  bool first_block_seen = false;
  while (k < t.size()) {
    if (t[k].kind == CIF_Token_Kind::Data) {
      if (first_block_seen) return;
      first_block_seen = true;
      ++k;
      continue;
    }
    if (t[k].kind == CIF_Token_Kind::Loop) {
      CIF_Loop loop;
      loop.line = t[k].line;
      const std::size_t names = ++k;
      while (k < t.size() && t[k].kind == CIF_Token_Kind::Name) ++k;
      const std::size_t values = k;
      while (k < t.size() && t[k].kind == CIF_Token_Kind::Value) ++k;
      loop.names = all.subspan(names, values - names);
      loop.values = all.subspan(values, k - values);
      if (!loop.names.empty() && loop.values.size() % loop.names.size() != 0)
        loop.incomplete_row = loop.values[loop.Rows() * loop.names.size()].line;
      w.loops.push_back(loop);
      continue;
    }
    if (t[k].kind == CIF_Token_Kind::Name && k + 1 < t.size() && t[k + 1].kind == CIF_Token_Kind::Value) {
      w.items.push_back(k);
      k += 2;
      continue;
    }
    ++k;
  }
}

}  // namespace

CIF_Name_Twice CIF_Name_Given_Twice(const CIF_Window& w) {
  // The names in file order, each looked for among the names before it in a table keyed by
  // its letters, case aside. The first name met again gives the line of the answer; of the
  // names met again on that line, the answer is the first in the order of their lengths, then
  // of their letters, case aside.
  const auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
  };
  const auto lower_less = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
  };
  // Names mostly differ at their ends ("_atom_site_fract_x", "_atom_site_fract_y"): the key
  // is their length and their last eight characters, letters of either case alike (which
  // makes a few other characters alike too: the table compares the names it finds).
  const auto hash = [](std::string_view name) {
    uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    std::memcpy(&tail, name.data() + name.size() - n, n);
    return ((tail | 0x2020202020202020ULL) ^ name.size()) * 0x9E3779B97F4A7C15ULL >> 32;
  };
  std::size_t slots = 16;
  while (slots < 2 * w.items.size()) slots *= 2;
  // The token of the last name given of each slot's letters; none in an empty slot.
  std::vector<const CIF_Token*> table(slots, nullptr);
  CIF_Name_Twice twice;
  for (std::size_t k = 0; k < w.items.size(); ++k) {
    const CIF_Token& b = w.tokens[w.items[k]];
    if (!twice.name.empty() && b.line != twice.second_line) break;
    std::size_t at = static_cast<std::size_t>(hash(b.text)) & (slots - 1);
    while (table[at] && !same(table[at]->text, b.text)) at = (at + 1) & (slots - 1);
    const CIF_Token* a = table[at];
    table[at] = &b;
    if (!a) continue;
    if (twice.name.empty() || lower_less(b.text, twice.name)) twice = {b.text, a->line, b.line};
  }
  return twice;
}

void Scan_CIF_Window(std::span<const std::string_view> lines, int32_t first, int32_t last, CIF_Window& w) {
  first = std::max(first, 1);
  last = std::min(last, static_cast<int32_t>(lines.size()));
  w.tokens.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)) * 4);
  // Room for the items and loops of most blocks, made once.
  w.items.reserve(64);
  w.loops.reserve(16);
  Scan_Tokens(lines, first, last, w);
  Group_Tokens(w);
}

std::vector<int32_t> CIF_Block_Lines(std::span<const std::string_view> lines) {
  std::vector<int32_t> opening;
  CIF_Text_Fields fields;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (fields.Next(lines[i]) != CIF_Text_Fields::Kind::Data) continue;
    if (Begins_No_Case(Strip(lines[i]), "data_")) opening.push_back(static_cast<int32_t>(i + 1));
  }
  return opening;
}

const CIF_Loop* Scan_To_Loop_With(std::span<const std::string_view> lines, std::string_view name, CIF_Window& w) {
  std::vector<int32_t> opening = CIF_Block_Lines(lines);
  if (opening.empty()) opening.push_back(1);
  const auto n = static_cast<int32_t>(lines.size());
  const auto last_of = [&](std::size_t k) { return k + 1 < opening.size() ? opening[k + 1] - 1 : n; };
  for (std::size_t k = 0; k < opening.size(); ++k) {
    CIF_Window block;
    Scan_CIF_Window(lines, opening[k], last_of(k), block);
    if (CIF_Loop_With(block, name)) {
      w = std::move(block);
      return CIF_Loop_With(w, name);
    }
  }
  w = CIF_Window{};
  Scan_CIF_Window(lines, opening[0], last_of(0), w);
  return nullptr;
}

namespace {

/// The one-row loop of the category of the item `name` given outside loops; nullptr when the
/// window gives no such item.
const CIF_Loop* Pairs_Loop_With(const CIF_Window& w, std::string_view name) {
  std::size_t given = w.items.size();
  for (std::size_t k = 0; k < w.items.size() && given == w.items.size(); ++k)
    if (Same_CIF_Item(w.Item_Name(k), name)) given = k;
  if (given == w.items.size()) return nullptr;
  const std::string_view head = CIF_Category_Head(w.Item_Name(given));
  for (const std::unique_ptr<CIF_Pairs_Loop>& made : w.pair_loops)
    if (In_CIF_Category(made->names[0].text, head)) return &made->loop;
  CIF_Pairs_Loop& pairs = *w.pair_loops.emplace_back(std::make_unique<CIF_Pairs_Loop>());
  for (std::size_t k = 0; k < w.items.size(); ++k) {
    const std::string_view other = w.Item_Name(k);
    if (!In_CIF_Category(other, head)) continue;
    const bool known = std::any_of(pairs.names.begin(), pairs.names.end(),
                                   [&](const CIF_Token& t) { return Same_CIF_Item(t.text, other); });
    if (known) continue;
    pairs.names.push_back(w.tokens[w.items[k]]);
    pairs.values.push_back(w.Item_Value(k));
  }
  pairs.loop.names = pairs.names;
  pairs.loop.values = pairs.values;
  pairs.loop.line = pairs.names[0].line;
  pairs.loop.pairs = true;
  return &pairs.loop;
}

}  // namespace

const CIF_Loop* CIF_Loop_With(const CIF_Window& w, std::string_view name) {
  for (const CIF_Loop& loop : w.loops)
    if (loop.Column(name) >= 0) return &loop;
  return Pairs_Loop_With(w, name);
}

std::vector<const CIF_Loop*> CIF_Loops_With(const CIF_Window& w, std::string_view name) {
  std::vector<const CIF_Loop*> loops;
  for (const CIF_Loop& loop : w.loops)
    if (loop.Column(name) >= 0) loops.push_back(&loop);
  if (loops.empty())
    if (const CIF_Loop* pairs = Pairs_Loop_With(w, name)) loops.push_back(pairs);
  return loops;
}

}  // namespace orvl
