// structure_files_cif.cpp
// The CIF reader: the item readers (cell, wavelength, pressure, temperature, Z,
// names, title, formula, space-group symbols, symmetry operators, atom sites
// with their anisotropic loop) and the reading of one data block as a structure.
// The single items (cell, names, symbols) each have their own small rules of where
// their value stands and which quotes it needs. The loops (operators, atom sites,
// anisotropic values) are read from the tokens of the block, as CIF writes them:
// comments, quoted and unquoted values, text fields, rows over several lines; a
// loop ends at the next name, loop or block, and a loop with no rows or a short last row is
// an error. A file of several structure blocks says which it read and which it left.
// The group comes from the block's operator loop, its symbols serving without one.
// The reader works on views of the lines (of the file's text, or of the caller's
// lines): the names of the single items are found in one pass over the block, and
// the tokens are views into the lines, a text field of several lines alone joined.
#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <span>
#include <type_traits>
#include <unordered_map>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/cif_names.hpp"
#include "library/text/cif_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_range.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

constexpr int32_t Max_Data_Blocks = 249;
constexpr std::size_t CIF_Symbol_Length = 20;
constexpr std::size_t CIF_Operator_Length = 60;
constexpr std::size_t Row_Word_Length = 20;
constexpr int32_t Formula_Word_Slots = 15;
constexpr std::size_t Formula_Word_Length = 10;
constexpr float Occupancy_Floor = 1.0e-5f;
constexpr float Full_Occupancy_Tolerance = 0.0001f;

// ----------------------------------------------------------------------------
// Item search
// ----------------------------------------------------------------------------
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// True when the two texts are the same letters, case aside.
bool Equal_No_Case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (Lower(a[k]) != Lower(b[k])) return false;
  return true;
}

bool Begins_No_Case(std::string_view text, std::string_view head) {
  // Most texts differ at the first letter: told there without the comparison's call.
  if (text.size() < head.size() || (!head.empty() && Lower(text[0]) != Lower(head[0]))) return false;
  return Equal_No_Case(text.substr(0, head.size()), head);
}

/// True when the text begins with the data name, the two compared as data names are (either
/// spelling of an item, case aside).
bool Begins_With_Name(std::string_view text, std::string_view name) {
  if (text.size() < name.size()) return false;
  // Names mostly agree byte for byte over a long head ("_atom_site_..."): passed 8 bytes
  // at a time while they do, the rest compared character by character.
  std::size_t k = 0;
  for (; k + 8 <= name.size(); k += 8) {
    uint64_t x = 0, y = 0;
    std::memcpy(&x, text.data() + k, 8);
    std::memcpy(&y, name.data() + k, 8);
    if (x != y) break;
  }
  for (; k < name.size(); ++k)
    if (CIF_Name_Char(text[k]) != CIF_Name_Char(name[k])) return false;
  return true;
}

/// True when the two data names are the same item.
bool Same_Name(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) return Begins_With_Name(a, b);
  return Same_CIF_Name(a, b);
}

/// The text without its leading blanks and its trailing blanks, nor the carriage return of
/// a line handed over with its CR LF end.
std::string_view Strip_View(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::size_t n = s.size();
  while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\r')) --n;
  return s.substr(i, n - i);
}

/// The text of a line the item search reads: without its leading and trailing blanks;
/// empty for a blank line or a "!" comment.
std::string_view Searched_Text(std::string_view line) {
  const std::string_view body = Strip_View(line);
  return !body.empty() && body[0] == '!' ? std::string_view() : body;
}

/// Where the data name `name` (lower case) first stands in `body`, either spelling, case
/// aside; npos when it does not.
std::size_t Name_Place(std::string_view body, std::string_view name) { return CIF_Name_Place(body, name); }

/// An item found: the line that holds its name, and what follows the word holding the
/// name on that line, without its blanks.
struct Item {
  bool found = false;
  int32_t line = 0;
  std::string_view value;
};

Item Item_At(std::string_view body, std::size_t at, int32_t line) {
  Item item{true, line, {}};
  const std::string_view rest = body.substr(at);
  const std::size_t blank = rest.find(' ');
  if (blank != std::string_view::npos) item.value = Strip_View(rest.substr(blank));
  return item;
}

/// The names a data block is searched for, each once; their lines are found in one pass.
constexpr std::array<std::string_view, 11> Indexed_Names = {
    "_cell_length_a",   "_cell_length_b",
    "_cell_length_c",   "_cell_angle_alpha",
    "_cell_angle_beta", "_cell_angle_gamma",
    "_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt",
    "_symmetry_space_group_name_hall", "_space_group_name_hall",
    "_chemical_formula_sum"};

/// The indexed names by their second letter, by character code, either case: a bit for
/// each name (an underscore followed by another letter begins none of them).
constexpr std::array<uint16_t, 256> Indexed_By_Second_Letter = [] {
  static_assert(Indexed_Names.size() <= 16);
  std::array<uint16_t, 256> names{};
  for (std::size_t k = 0; k < Indexed_Names.size(); ++k) {
    const char c = Indexed_Names[k][1];
    names[static_cast<unsigned char>(c)] |= static_cast<uint16_t>(1u << k);
    if (c >= 'a' && c <= 'z') names[static_cast<unsigned char>(c - 'a' + 'A')] |= static_cast<uint16_t>(1u << k);
  }
  return names;
}();

/// The item search over lines: the first line of start..end whose searched text holds the
/// name, case aside. Over the window it was made for, it answers for the indexed names
/// from a table filled in one pass over the lines.
class Item_Search {
 public:
  explicit Item_Search(const Line_Views& lines) : lines_(&lines) {}
  /// The search with the table of the window first..last.
  Item_Search(const Line_Views& lines, int32_t first, int32_t last) : lines_(&lines) {
    first_ = std::max(first, 1);
    last_ = std::min(last, lines.Count());
    indexed_ = true;
    // The names not yet found, a bit each.
    uint32_t missing = (1u << Indexed_Names.size()) - 1;
    for (int32_t i = first_; i <= last_ && missing != 0; ++i) {
      const std::string_view body = Searched_Text(lines[i]);
      // Every indexed name begins with an underscore: each underscore of the line is
      // tried as the beginning of each name not yet found that has the letter after it.
      for (std::size_t p = body.find('_'); p != std::string_view::npos; p = body.find('_', p + 1)) {
        const std::string_view rest = body.substr(p);
        if (rest.size() < 2) continue;
        for (uint32_t tried = Indexed_By_Second_Letter[static_cast<unsigned char>(rest[1])] & missing; tried != 0;
             tried &= tried - 1) {
          const auto k = static_cast<std::size_t>(std::countr_zero(tried));
          const std::string_view name = Indexed_Names[k];
          // The names of one kind differ at their ends ("_cell_length_a", "_cell_length_b"):
          // the last letter is tried before the whole name.
          if (rest.size() < name.size() || CIF_Name_Char(rest[name.size() - 1]) != name.back()) continue;
          if (!Begins_With_Name(rest, name)) continue;
          line_of_[k] = i;
          found_[k] = Item_At(body, p, i);
          missing &= ~(1u << k);
        }
      }
    }
  }

  const Line_Views& Lines() const { return *lines_; }

  /// The item `name` (lower case) in lines start..end (the range cut to the lines there are).
  Item Find(int32_t start, int32_t end, std::string_view name) const {
    const int32_t first = std::max(start, 1);
    const int32_t last = std::min(end, lines_->Count());
    if (indexed_ && first == first_ && last == last_) {
      for (std::size_t k = 0; k < Indexed_Names.size(); ++k) {
        if (Indexed_Names[k] != name) continue;
        // Found where the name first stands on its line, as Name_Place finds it.
        return line_of_[k] == 0 ? Item{} : found_[k];
      }
    }
    for (int32_t i = first; i <= last; ++i) {
      const std::string_view body = Searched_Text((*lines_)[i]);
      const std::size_t at = Name_Place(body, name);
      if (at != std::string_view::npos) return Item_At(body, at, i);
    }
    return {};
  }

 private:
  const Line_Views* lines_;
  bool indexed_ = false;
  int32_t first_ = 0, last_ = -1;
  std::array<int32_t, Indexed_Names.size()> line_of_{};
  std::array<Item, Indexed_Names.size()> found_{};
};

/// The item search: the first line of start..end that holds the name; `start`
/// moves to it. With `next_line`, a blank value is the following line.
Item Find_Item(const Item_Search& search, int32_t& start, int32_t end, std::string_view name, bool next_line) {
  Item item = search.Find(start, end, name);
  if (!item.found) return item;
  start = item.line;
  if (next_line && item.value.empty() && start < end) item.value = Strip_View(search.Lines()[start + 1]);
  return item;
}

/// True when a line of start..end holds `name`.
bool Holds_Name(const Line_Views& lines, int32_t line, std::string_view name) {
  return Name_Place(Searched_Text(lines[line]), name) != std::string_view::npos;
}

constexpr std::array<std::string_view, 6> Cell_Names = {"_cell_length_a",    "_cell_length_b",
                                                        "_cell_length_c",    "_cell_angle_alpha",
                                                        "_cell_angle_beta",  "_cell_angle_gamma"};

/// False, with the error state set, when a cell item of first..end holds a value that
/// is not a finite number (NaN, an infinity or beyond single precision) or no number at
/// all ("5.64x", "'5.64x'"): such a cell would otherwise be taken silently as the default
/// one. A number in any form of CIF ("+5.64", "'5.64'"), "?" and "." pass.
bool Cell_Values_Finite(const Item_Search& search, int32_t first, int32_t end) {
  for (std::string_view name : Cell_Names) {
    int32_t start = first;
    const Item item = Find_Item(search, start, end, name, false);
    if (!item.found || item.value.empty()) continue;
    switch (Read_CIF_Item_Number(item.value).Kind) {
      case CIF_Number_Kind::Number:
      case CIF_Number_Kind::Default: continue;
      case CIF_Number_Kind::Not_Finite:
        Set_Formats_Error(" => Cell parameter " + std::string(name) + " " + std::string(item.value) +
                          " is not a finite number" + Line_Reference(item.line));
        return false;
      case CIF_Number_Kind::Not_A_Number:
        Set_Formats_Error(
            Not_A_Number_Text(" => Cell parameter " + std::string(name), item.value, item.line, Source_File_Name));
        return false;
    }
  }
  return true;
}

/// False, with the error state set naming the item's line, when the cell read from
/// first..end lies outside the physical range.
bool Cell_Item_In_Range(const Item_Search& search, int32_t first, int32_t end, const Cell_Parameters& values) {
  const Cell_Vector lengths{values[0], values[1], values[2]}, angles{values[3], values[4], values[5]};
  std::size_t k = 0;
  if (Cell_Parameters_Fault(lengths, angles, &k).empty()) return true;
  int32_t start = first;
  const Item item = Find_Item(search, start, end, Cell_Names[k], false);
  return Cell_In_Range(lengths, angles, item.found ? item.line : 0);
}

/// The text between the first and the last `quote`; false when there is no such pair.
bool Between_Quotes(std::string_view value, char quote, std::string_view& inside) {
  const std::size_t a = value.find(quote);
  const std::size_t b = value.rfind(quote);
  if (a == std::string_view::npos || b == a) return false;
  inside = value.substr(a + 1, b - a - 1);
  return true;
}

/// The quote rule: single quotes first, then double quotes; without a pair the value
/// stays (quotes optional) or is made blank (quotes required).
std::string_view Unquote(std::string_view value, bool required) {
  std::string_view inside;
  if (Between_Quotes(value, '\'', inside) || Between_Quotes(value, '"', inside)) return inside;
  return required ? std::string_view() : value;
}

/// One number (with its standard deviation) of the single item `name` of start..end: its
/// value on the name's line, or alone on the next line (as CIF lets it stand); false when the
/// item is not there or gives no number ("?" and "." give none). `start` moves to the item's
/// line when it gives one.
bool Numeric_Item(const Item_Search& search, int32_t& start, int32_t end, std::string_view name, float& value,
                  float& sigma) {
  const Item item = search.Find(start, end, name);
  if (!item.found) return false;
  CIF_Number_Type number = Read_CIF_Item_Number(item.value);
  if (item.value.empty() && item.line < end) {
    const std::string_view next = Strip_View(search.Lines()[item.line + 1]);
    if (!next.empty() && next[0] != '_' && next[0] != '#' && next[0] != ';') number = Read_CIF_Item_Number(next);
  }
  if (!number.Is_Number()) return false;
  start = item.line;
  value = number.Value;
  sigma = number.Sigma;
  return true;
}

/// True when the symbol names a group with two origin choices: its settings table has a
/// row of origin choice 1.
bool Has_Two_Origins(const std::string& symbol) {
  const int32_t row = HM_Setting_Row(Trim_Text(symbol) + ":1");
  return row > 0 && Trim_Text(Spgr_Info_Row(row).HM_Symbol).find(":1") != std::string::npos;
}

/// The Hermann-Mauguin symbol with its setting suffix normalised. ICSD ends its symbols
/// with a word S or Z: S is origin choice 1 of a group with two ("F d -3 m S"), Z the
/// second, which the plain symbol names, and both are the one origin of other groups
/// ("P 42/m m c S").
std::string Normalise_HM_Suffix(const std::string& symbol) {
  const std::size_t L = Len_Trim(symbol);
  if (L < 2) return symbol;
  const char c1 = Upper_Case(std::string(1, symbol[L - 1]))[0];
  const char c2 = Upper_Case(std::string(1, symbol[L - 2]))[0];
  const std::string up_to_2 = symbol.substr(0, L - 2);
  const std::string up_to_1 = symbol.substr(0, L - 1);
  switch (c1) {
    case '1': return (c2 == 'S' || c2 == 'Z') ? up_to_2 + ":1" : symbol;
    case 'S':
    case 'Z':
      if (c2 == 'H') return up_to_2;
      if (c2 == 'R') return up_to_2 + ":R";
      if (c2 == ' ' && c1 == 'S' && Has_Two_Origins(up_to_2)) return Trim_Text(up_to_2) + " :1";
      return up_to_1;
    case 'R':
      if (c2 == 'H') return up_to_2;
      if (c2 == ':') return symbol;
      return up_to_1 + ":R";
    case 'H': return c2 == ':' ? up_to_2 : up_to_1;
    default: return symbol;
  }
}

/// "?" and "#" stand for no value.
bool Is_Unknown(std::string_view value) { return value == "?" || value == "#"; }

/// A remark in braces after a symbol ("R 3 c {rhombohedral axes}") as the suffix of the
/// axes it names; a remark that names none is dropped.
std::string Axes_Of_Remark(const std::string& symbol) {
  const std::size_t brace = symbol.find('{');
  if (brace == std::string::npos) return symbol;
  const std::string remark = Lower_Case(symbol.substr(brace));
  const std::string base = Trim_Text(symbol.substr(0, brace));
  if (remark.find("rhombohedral") != std::string::npos) return base + ":R";
  if (remark.find("hexagonal") != std::string::npos) return base + ":H";
  return base;
}

/// The item `name` of start..end that is not the same item of the parent group of a
/// magnetic file ("_parent_space_group.name_H-M_alt" holds "_space_group.name_H-M_alt"):
/// the parent's group is not that of the structure in its own cell.
Item Find_Own_Item(const Item_Search& search, int32_t& start, int32_t end, std::string_view name, bool next_line) {
  const std::string parent = "_parent" + std::string(name);
  Item item = Find_Item(search, start, end, name, next_line);
  while (item.found && Holds_Name(search.Lines(), item.line, parent) && item.line < end) {
    start = item.line + 1;
    item = Find_Item(search, start, end, name, next_line);
  }
  if (item.found && Holds_Name(search.Lines(), item.line, parent)) return {};
  return item;
}

/// The Hermann-Mauguin symbol as the block writes it, its suffix untouched; the value is
/// cut to `symbol_length` once its quotes are removed.
std::string HM_Value(const Item_Search& search, int32_t& start, int32_t end, std::size_t symbol_length) {
  const int32_t entry = start;
  std::string_view value = Find_Item(search, start, end, "_symmetry_space_group_name_h-m", false).value;
  if (value.empty()) {
    start = entry;
    value = Find_Own_Item(search, start, end, "_space_group_name_h-m_alt", true).value;
  }
  if (Is_Unknown(value.substr(0, Len_Trim(value)))) return {};
  const std::string symbol = Axes_Of_Remark(Trim_Text(Unquote(value, true)));
  // A change of basis in brackets takes the symbol past its field: it is read whole.
  if (symbol.find('(') != std::string::npos) return Trim_Text(symbol);
  return Trim_Text(symbol.substr(0, symbol_length));
}

/// True when a symbol's suffix names its axes (H or R, also as S or Z settings of them).
bool Names_Axes(const std::string& value) {
  const std::string v = Upper_Case(Trim_Text(value));
  if (v.size() < 3) return false;
  const char c1 = v.back(), c2 = v[v.size() - 2];
  return c1 == 'H' || c1 == 'R' || ((c1 == 'S' || c1 == 'Z') && (c2 == 'H' || c2 == 'R'));
}

/// The Hall symbol of start..end: _symmetry_space_group_name_Hall, else
/// _space_group_name_Hall, in quotes.
std::string Hall_Value(const Item_Search& search, int32_t& start, int32_t end) {
  const int32_t entry = start;
  std::string_view value = Find_Item(search, start, end, "_symmetry_space_group_name_hall", true).value;
  if (Is_Unknown(value)) value = {};
  value = Unquote(value, true);
  if (Is_Blank(value)) {
    // The shorter name is part of the longer one: it is searched from the entry line,
    // passing over the lines that hold the longer name.
    start = entry;
    Item item = Find_Own_Item(search, start, end, "_space_group_name_hall", true);
    while (item.found && Holds_Name(search.Lines(), item.line, "_symmetry_space_group_name_hall") &&
           item.line < end) {
      start = item.line + 1;
      item = Find_Own_Item(search, start, end, "_space_group_name_hall", true);
    }
    value = item.found && !Holds_Name(search.Lines(), item.line, "_symmetry_space_group_name_hall") ? item.value
                                                                                                     : "";
    if (Is_Unknown(value)) value = {};
    value = Unquote(value, true);
  }
  return Trim_Text(value);
}

// ----------------------------------------------------------------------------
// The tokens of a window of lines, and its loops
// ----------------------------------------------------------------------------
enum class Token_Kind { Name, Value, Loop, Data, Other };

/// A token: a view of its text in the lines (a value without its quotes), or of a text
/// field of several lines joined in the window's own storage.
struct CIF_Token {
  Token_Kind kind = Token_Kind::Value;
  int32_t line = 0;
  std::string_view text;
};

/// One loop: its names and its values row by row, runs of the window's tokens.
struct CIF_Loop {
  std::span<const CIF_Token> names;
  std::span<const CIF_Token> values;
  int32_t line = 0;            // the line of "loop_"
  int32_t incomplete_row = 0;  // line of a last row with fewer values than names; 0 when none

  /// Column (from 0) of the lower-case `name`; -1 when the loop has no such name.
  int32_t Column(std::string_view name) const {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (Same_Name(names[k].text, name)) return static_cast<int32_t>(k);
    return -1;
  }
  std::size_t Rows() const { return names.empty() ? 0 : values.size() / names.size(); }
  const CIF_Token& At(std::size_t row, int32_t column) const {
    return values[row * names.size() + static_cast<std::size_t>(column)];
  }
  std::string_view Value(std::size_t row, int32_t column) const { return At(row, column).text; }
};

/// The data items of a window: its tokens, its loops and the items outside loops.
struct CIF_Window {
  std::vector<CIF_Token> tokens;
  std::deque<std::string> text_fields;  // the joined lines of text fields of several lines
  std::vector<CIF_Loop> loops;
  std::vector<std::size_t> items;   // token of the name of each item outside loops (its value follows)
  int32_t open_text_field = 0;      // the line of a text field that is never closed; 0 when none

  std::string_view Item_Name(std::size_t k) const { return tokens[items[k]].text; }
  const CIF_Token& Item_Value(std::size_t k) const { return tokens[items[k] + 1]; }
};

/// The characters that separate tokens: blank, tab, carriage return and line feed.
constexpr std::array<bool, 256> Space_Characters = [] {
  std::array<bool, 256> t{};
  for (const unsigned char c : {' ', '\t', '\r', '\n'}) t[c] = true;
  return t;
}();

bool Is_Space(char c) { return Space_Characters[static_cast<unsigned char>(c)]; }

CIF_Token Word_Token(std::string_view word, int32_t line) {
  CIF_Token t{Token_Kind::Value, line, word};
  // The reserved words are told apart by their first letter before they are compared.
  switch (Lower(word[0])) {
    case '_': t.kind = Token_Kind::Name; break;
    case 'd':
      if (Begins_No_Case(word, "data_")) t.kind = Token_Kind::Data;
      break;
    case 'l':
      if (word.size() == 5 && Begins_No_Case(word, "loop_")) t.kind = Token_Kind::Loop;
      break;
    case 's':
      if (Begins_No_Case(word, "save_") || Begins_No_Case(word, "stop_")) t.kind = Token_Kind::Other;
      break;
    case 'g':
      if (Begins_No_Case(word, "global_")) t.kind = Token_Kind::Other;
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
  }
  while (j < n && !Is_Space(s[j])) ++j;
  return j;
}

/// The tokens of one line from column `from` (from 0): comments dropped, quoted values
/// without their quotes (a quote closes only before a blank or the end of the line).
void Scan_Line(std::string_view s, std::size_t from, int32_t line, std::vector<CIF_Token>& tokens) {
  std::size_t i = from;
  const std::size_t n = s.size();
  for (;;) {
    while (i < n && Is_Space(s[i])) ++i;
    if (i >= n || s[i] == '#') return;
    if (s[i] == '\'' || s[i] == '"') {
      const char quote = s[i];
      std::size_t j = i + 1;
      while (j < n && !(s[j] == quote && (j + 1 == n || Is_Space(s[j + 1])))) ++j;
      tokens.push_back({Token_Kind::Value, line, s.substr(i + 1, std::min(j, n) - i - 1)});
      i = j + 1;
      continue;
    }
    const std::size_t j = Next_Space(s, i);
    tokens.push_back(Word_Token(s.substr(i, j - i), line));
    i = j;
  }
}

/// The tokens of lines first..last; a line that begins with a semicolon opens a text
/// field that the next such line closes.
void Scan_Tokens(const Line_Views& lines, int32_t first, int32_t last, CIF_Window& w) {
  for (int32_t i = first; i <= last; ++i) {
    const std::string_view s = lines[i];
    if (s.empty() || s[0] != ';') {
      Scan_Line(s, 0, i, w.tokens);
      continue;
    }
    int32_t close = i + 1;
    while (close <= last && (lines[close].empty() || lines[close][0] != ';')) ++close;
    CIF_Token field{Token_Kind::Value, i, s.substr(1)};
    if (close > i + 1) {
      std::string& joined = w.text_fields.emplace_back(s.substr(1));
      for (int32_t k = i + 1; k < close; ++k) {
        joined += '\n';
        joined += lines[k];
      }
      field.text = joined;
    }
    w.tokens.push_back(field);
    if (close > last) {
      w.open_text_field = i;
      return;
    }
    Scan_Line(lines[close], 1, close, w.tokens);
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
    if (t[k].kind == Token_Kind::Data) {
      if (first_block_seen) return;
      first_block_seen = true;
      ++k;
      continue;
    }
    if (t[k].kind == Token_Kind::Loop) {
      CIF_Loop loop;
      loop.line = t[k].line;
      const std::size_t names = ++k;
      while (k < t.size() && t[k].kind == Token_Kind::Name) ++k;
      const std::size_t values = k;
      while (k < t.size() && t[k].kind == Token_Kind::Value) ++k;
      loop.names = all.subspan(names, values - names);
      loop.values = all.subspan(values, k - values);
      if (!loop.names.empty() && loop.values.size() % loop.names.size() != 0)
        loop.incomplete_row = loop.values[loop.Rows() * loop.names.size()].line;
      w.loops.push_back(loop);
      continue;
    }
    if (t[k].kind == Token_Kind::Name && k + 1 < t.size() && t[k + 1].kind == Token_Kind::Value) {
      w.items.push_back(k);
      k += 2;
      continue;
    }
    ++k;
  }
}

void Scan_Window(const Line_Views& lines, int32_t first, int32_t last, CIF_Window& w) {
  first = std::max(first, 1);
  last = std::min(last, lines.Count());
  w.tokens.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)) * 4);
  Scan_Tokens(lines, first, last, w);
  Group_Tokens(w);
}

/// The first loop holding `name`; nullptr when none does.
const CIF_Loop* Loop_With(const CIF_Window& w, std::string_view name) {
  for (const CIF_Loop& loop : w.loops)
    if (loop.Column(name) >= 0) return &loop;
  return nullptr;
}

// ----------------------------------------------------------------------------
// Atom-site loop
// ----------------------------------------------------------------------------
enum Site_Item { Label = 0, Type, X, Y, Z, Occupancy, U_Iso, B_Iso, Site_Items };
constexpr std::array<std::string_view, Site_Items> Site_Names = {
    "_atom_site_label",   "_atom_site_type_symbol", "_atom_site_fract_x",        "_atom_site_fract_y",
    "_atom_site_fract_z", "_atom_site_occupancy",   "_atom_site_u_iso_or_equiv", "_atom_site_b_iso_or_equiv"};

enum Aniso_Item { A_Label = 0, U11, U22, U33, U12, U13, U23, Aniso_Items };
constexpr std::array<std::string_view, Aniso_Items> Aniso_Names = {
    "_atom_site_aniso_label", "_atom_site_aniso_u_11", "_atom_site_aniso_u_22", "_atom_site_aniso_u_33",
    "_atom_site_aniso_u_12",  "_atom_site_aniso_u_13", "_atom_site_aniso_u_23"};

/// The values of one row of a loop by item; blank for an item the loop lacks.
template <std::size_t N>
struct Loop_Row {
  const CIF_Loop& loop;
  std::size_t row;
  const std::array<int32_t, N>& column;
  std::string_view At(std::size_t item) const {
    return column[item] < 0 ? std::string_view() : loop.Value(row, column[item]).substr(0, Row_Word_Length);
  }
  bool Has(std::size_t item) const { return column[item] >= 0; }
  /// The line of the row's value of `item` (0 for an item the loop lacks).
  int32_t Line(std::size_t item) const { return column[item] < 0 ? 0 : loop.At(row, column[item]).line; }
};

template <std::size_t N>
std::array<int32_t, N> Loop_Columns(const CIF_Loop& loop, const std::array<std::string_view, N>& names) {
  std::array<int32_t, N> column{};
  for (std::size_t k = 0; k < N; ++k) column[k] = loop.Column(names[k]);
  return column;
}

struct Value_Sigma {
  float value = 0.0f;
  float sigma = 0.0f;
};

std::optional<float> Fraction_Word(std::string_view word);

/// The values of a row from the item `first` on, each word read once: a number in any form
/// of CIF with its standard deviation, "?" and "." the default (0), and with `fractions` a
/// fraction "1/3" (its item then marked in `fraction`). False, with the error state set
/// naming the atom, the item, the word and the line, when a value is a number that is not
/// finite, or is no number at all ("0.5x", "abc", "0.5.3"): such an atom would otherwise be
/// read at 0, at the default or left out.
template <std::size_t N>
bool Read_Row_Values(const Loop_Row<N>& r, std::size_t first, const std::array<std::string_view, N>& names,
                     bool fractions, std::array<Value_Sigma, N>& values, std::array<bool, N>& fraction) {
  for (std::size_t k = first; k < N; ++k) {
    values[k] = {};
    fraction[k] = false;
    if (!r.Has(k)) continue;
    const std::string_view word = r.At(k);
    const CIF_Number_Type number = Read_CIF_Number(word);
    if (number.Kind == CIF_Number_Kind::Number) {
      values[k] = {number.Value, number.Sigma};
      continue;
    }
    if (number.Kind == CIF_Number_Kind::Default) continue;
    const std::string item = " => Atom " + std::string(r.At(0)) + ": " + std::string(names[k]);
    if (number.Kind == CIF_Number_Kind::Not_Finite) {
      Set_Formats_Error(item + " " + std::string(word) + " is not a finite number" + Line_Reference(r.Line(k)));
      return false;
    }
    if (const std::optional<float> part = fractions ? Fraction_Word(word) : std::nullopt) {
      values[k] = {*part, 0.0f};
      fraction[k] = true;
      continue;
    }
    Set_Formats_Error(Not_A_Number_Text(item, word, r.Line(k), Source_File_Name));
    return false;
  }
  return true;
}

/// A word written as a fraction of two whole numbers ("1/3", "-2/3"): no CIF number, but
/// what the writer meant; nullopt for any other word.
std::optional<float> Fraction_Word(std::string_view word) {
  const std::size_t slash = word.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == word.size()) return std::nullopt;
  const auto whole = [](std::string_view w, bool sign) {
    if (sign && !w.empty() && (w[0] == '-' || w[0] == '+')) w.remove_prefix(1);
    return !w.empty() && w.size() <= 6 && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string_view top = word.substr(0, slash), bottom = word.substr(slash + 1);
  if (!whole(top, true) || !whole(bottom, false)) return std::nullopt;
  const int32_t denominator = std::stoi(std::string(bottom));
  if (denominator == 0) return std::nullopt;
  return static_cast<float>(static_cast<double>(std::stoi(std::string(top))) / denominator);
}

/// The values of a row of sites as Read_Row_Values reads them.
struct Site_Values {
  std::array<Value_Sigma, Site_Items> value{};
  std::array<bool, Site_Items> fraction{};
};

/// The value of a site item: a number with its standard deviation, or a fraction ("1/3"),
/// which is read as the fraction with a note naming its line, never as its numerator.
Value_Sigma Site_Value(const Loop_Row<Site_Items>& r, const Site_Values& values, std::size_t item) {
  const Value_Sigma v = values.value[item];
  if (values.fraction[item])
    Set_Formats_Warning(" => Line " + std::to_string(r.Line(item)) + ": " + std::string(Site_Names[item]) + " " +
                        std::string(r.At(item)) + " is no CIF number: read as the fraction " +
                        Strip_Text(Fortran_Write("(f9.6)", v.value)));
  return v;
}

/// The atom of a row, written into `atom`, a fresh record as Init_Atom makes it (made in
/// its place in the list rather than moved there); `formula` holds the elements of the
/// block's formula, which decide the element of a label when the row names no species.
void Atom_From_Row(const Loop_Row<Site_Items>& r, const Site_Values& values, const std::vector<std::string>& formula,
                   Atom_Site_Type& atom) {
  atom.Label = r.At(Label).substr(0, Atom_Label_Length);
  const std::string_view type_word = r.Has(Type) ? r.At(Type) : std::string_view();
  const std::string_view type = type_word.substr(0, Len_Trim(type_word));
  const bool typed = !type.empty() && type != "?" && type != ".";
  // One rule for the species in every program: the builder's (water "Wa" is oxygen ...);
  // a type word that names no element or ion of one ("Co0") scatters as its element.
  atom.Chem_Symbol = Species_Element(typed ? Chem_Symbol_Of(type, "1234567890+-") : Element_Of_Label(atom.Label, formula));
  atom.Scat_Symbol = typed ? Species_Scattering_Symbol(type, atom.Chem_Symbol) : atom.Chem_Symbol;
  for (std::size_t k = 0; k < 3; ++k) {
    const Value_Sigma p = Site_Value(r, values, X + k);
    atom.Pos[k] = p.value;
    atom.Pos_Sigma[k] = p.sigma;
  }
  if (r.Has(Occupancy)) {
    const Value_Sigma o = Site_Value(r, values, Occupancy);
    atom.Occ = o.value;
    atom.Occ_Sigma = o.sigma;
  } else {
    atom.Occ = 1.0f;
    atom.Occ_Sigma = 0.0f;
  }
  if (r.Has(U_Iso)) {
    const Value_Sigma u = Site_Value(r, values, U_Iso);
    atom.Ueq = u.value;
    atom.Biso = u.value * Eight_Pi2;
    atom.Biso_Sigma = u.sigma * Eight_Pi2;
  } else if (r.Has(B_Iso)) {
    const Value_Sigma b = Site_Value(r, values, B_Iso);
    atom.Ueq = b.value / Eight_Pi2;
    atom.Biso = b.value;
    atom.Biso_Sigma = b.sigma;
  }
  atom.Aniso_Kind = "u_ij";
}

/// The error of a loop that has names but no rows (a file cut after them), of a loop whose
/// last row is short, or of a text field never closed.
bool Report_Truncation(const CIF_Window& w, const CIF_Loop* loop) {
  if (loop && !loop->names.empty() && loop->values.empty()) {
    Set_Formats_Error(" => Line " + std::to_string(loop->line) + ": the loop of " + std::string(loop->names[0].text) +
                      " has no rows after its names (line " + std::to_string(loop->names.back().line) + ")");
    return true;
  }
  if (loop && loop->incomplete_row > 0) {
    Set_Formats_Error(" => Line " + std::to_string(loop->incomplete_row) +
                      ": a row with fewer values than the names of the loop of line " + std::to_string(loop->line));
    return true;
  }
  if (w.open_text_field > 0) {
    Set_Formats_Error(" => Line " + std::to_string(w.open_text_field) + ": a text field that is never closed");
    return true;
  }
  return false;
}

/// A loop made of the atom-site items that stand alone (a structure of one atom), with
/// the tokens it is made of.
struct Single_Site_Loop {
  std::vector<CIF_Token> names, values;
  CIF_Loop loop;
};

void Single_Site(const CIF_Window& w, Single_Site_Loop& single) {
  for (std::size_t k = 0; k < w.items.size(); ++k) {
    const std::string_view name = w.Item_Name(k);
    if (!CIF_Name_Begins(name, "_atom_site_") || CIF_Name_Begins(name, "_atom_site_aniso_")) continue;
    const bool known = std::any_of(single.names.begin(), single.names.end(),
                                   [&](const CIF_Token& t) { return Same_Name(t.text, name); });
    if (known) continue;
    single.names.push_back(w.tokens[w.items[k]]);
    single.values.push_back(w.Item_Value(k));
  }
  single.loop.names = single.names;
  single.loop.values = single.values;
}

enum class Sites_Read { Read, No_Loop, Refused };

/// The atoms read from the atom-site loops, with the line of each one's row.
struct Read_Sites {
  std::vector<Atom_Site_Type> atoms;
  std::vector<int32_t> lines;
};

/// The rows of one atom-site loop, appended to `read`.
Sites_Read Read_Site_Rows(const CIF_Window& w, const CIF_Loop& loop, const std::array<int32_t, Site_Items>& column,
                          const std::vector<std::string>& formula, Read_Sites& read) {
  if (Report_Truncation(w, &loop)) return Sites_Read::Refused;
  read.atoms.reserve(read.atoms.size() + loop.Rows());
  read.lines.reserve(read.lines.size() + loop.Rows());
  for (std::size_t row = 0; row < loop.Rows(); ++row) {
    const Loop_Row<Site_Items> r{loop, row, column};
    Site_Values values;
    if (!Read_Row_Values(r, X, Site_Names, true, values.value, values.fraction)) return Sites_Read::Refused;
    Atom_From_Row(r, values, formula, read.atoms.emplace_back());
    read.lines.push_back(r.Line(Label));
  }
  return Sites_Read::Read;
}

/// True when the loop gives the three coordinates of its sites.
bool Has_Coordinates(const std::array<int32_t, Site_Items>& column) { return column[X] >= 0 && column[Y] >= 0 && column[Z] >= 0; }

/// The rows of the atom-site loops. A block gives its sites in one loop; the rows of a
/// further loop of sites are read with them, which is said, and a further loop that gives
/// no coordinates is refused: neither is left unread without a word.
Sites_Read Read_Site_Loop(const CIF_Window& w, Read_Sites& read) {
  std::vector<const CIF_Loop*> loops;
  for (const CIF_Loop& loop : w.loops)
    if (loop.Column(Site_Names[Label]) >= 0) loops.push_back(&loop);
  Single_Site_Loop single;
  if (loops.empty()) {
    Single_Site(w, single);
    if (single.loop.Column(Site_Names[Label]) < 0) return Sites_Read::No_Loop;
    loops.push_back(&single.loop);
  }
  const auto column = Loop_Columns(*loops[0], Site_Names);
  if (!Has_Coordinates(column)) return Sites_Read::No_Loop;
  std::vector<std::string> formula;
  for (std::size_t k = 0; k < w.items.size(); ++k)
    if (Same_Name(w.Item_Name(k), "_chemical_formula_sum")) formula = Formula_Elements(w.Item_Value(k).text);
  if (const Sites_Read first = Read_Site_Rows(w, *loops[0], column, formula, read); first != Sites_Read::Read) return first;
  for (std::size_t k = 1; k < loops.size(); ++k) {
    const CIF_Loop& loop = *loops[k];
    const auto more = Loop_Columns(loop, Site_Names);
    if (!Has_Coordinates(more)) {
      Set_Formats_Error(" => Line " + std::to_string(loop.line) + ": a second loop of " + std::string(Site_Names[Label]) +
                        " (the first at line " + std::to_string(loops[0]->line) + ") gives no _atom_site_fract_x, y, z");
      return Sites_Read::Refused;
    }
    const std::size_t before = read.atoms.size();
    if (const Sites_Read rows = Read_Site_Rows(w, loop, more, formula, read); rows != Sites_Read::Read) return rows;
    const std::size_t added = read.atoms.size() - before;
    Set_Formats_Warning(
        " => The loop of atom sites at line " + std::to_string(loop.line) + " is read with the one at line " +
        std::to_string(loops[0]->line) + ": its " + std::to_string(added) + " site" + (added == 1 ? "" : "s") +
        (added > 0 ? " (" + Trim_Text(read.atoms[before].Label) + (added > 1 ? " ...)" : ")") : std::string()) +
        " added");
  }
  return Sites_Read::Read;
}

/// The rows of one loop of anisotropic values, each to the first atom of its label not yet
/// anisotropic; false with the error state set on a row that cannot be read. `given` counts
/// the rows given to an atom, `left` those whose label names no such atom, and `first_given`
/// is the label of the first row given.
bool Read_Aniso_Rows(const CIF_Window& w, const CIF_Loop& loop, const std::array<int32_t, Aniso_Items>& column,
                     std::vector<Atom_Site_Type>& atoms, std::size_t& given, std::size_t& left, std::string& first_given) {
  if (Report_Truncation(w, &loop)) return false;
  for (std::size_t row = 0; row < loop.Rows(); ++row) {
    const Loop_Row<Aniso_Items> r{loop, row, column};
    std::array<Value_Sigma, Aniso_Items> values{};
    std::array<bool, Aniso_Items> fraction{};
    if (!Read_Row_Values(r, U11, Aniso_Names, false, values, fraction)) return false;
    const std::string_view label = r.At(A_Label);
    auto atom = std::find_if(atoms.begin(), atoms.end(), [&](const Atom_Site_Type& a) {
      return a.Thermal_Kind != "aniso" && std::string_view(a.Label).substr(0, Len_Trim(a.Label)) == label;
    });
    if (atom == atoms.end()) {
      ++left;
      continue;
    }
    for (std::size_t k = 0; k < 6; ++k) {
      const Value_Sigma u = values[U11 + k];
      atom->Aniso[k] = u.value;
      atom->Aniso_Sigma[k] = u.sigma;
    }
    atom->Thermal_Kind = "aniso";
    atom->Biso = 0.0f;
    atom->Biso_Sigma = 0.0f;
    if (given++ == 0) first_given = std::string(label);
  }
  return true;
}

/// The anisotropic values of the loops of _atom_site_aniso_label. A block gives them in one
/// loop; the rows of a further loop are read with it, which is said, and a further loop that
/// lacks one of the six values is refused: neither is left unread without a word.
bool Read_Aniso_Loop(const CIF_Window& w, std::vector<Atom_Site_Type>& atoms) {
  std::vector<const CIF_Loop*> loops;
  for (const CIF_Loop& loop : w.loops)
    if (loop.Column(Aniso_Names[A_Label]) >= 0) loops.push_back(&loop);
  if (loops.empty()) return true;
  const auto complete = [](const std::array<int32_t, Aniso_Items>& column) {
    return std::all_of(column.begin(), column.end(), [](int32_t c) { return c >= 0; });
  };
  for (std::size_t k = 0; k < loops.size(); ++k) {
    const CIF_Loop& loop = *loops[k];
    const auto column = Loop_Columns(loop, Aniso_Names);
    if (!complete(column)) {
      // The first loop of other values (B_ij) is not read, as before; a further one is refused.
      if (k == 0) continue;
      Set_Formats_Error(" => Line " + std::to_string(loop.line) + ": a second loop of " + std::string(Aniso_Names[A_Label]) +
                        " (the first at line " + std::to_string(loops[0]->line) + ") gives not all of " +
                        std::string(Aniso_Names[U11]) + " to " + std::string(Aniso_Names[U23]));
      return false;
    }
    std::size_t given = 0, left = 0;
    std::string first_given;
    if (!Read_Aniso_Rows(w, loop, column, atoms, given, left, first_given)) return false;
    if (k == 0) continue;
    const auto rows = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); };
    std::string said;
    if (given > 0) said = rows(given) + " (" + first_given + (given > 1 ? " ...)" : ")") + " given to their atoms";
    if (left > 0)
      said += (given > 0 ? "; " : "") + rows(left) + (left == 1 ? " names" : " name") + " no atom still without them, left";
    Set_Formats_Warning(" => The loop of anisotropic values at line " + std::to_string(loop.line) +
                        " is read with the one at line " + std::to_string(loops[0]->line) + ": its " + said);
  }
  return true;
}

/// The first fully occupied atom first, its row's line with it; the occupancies stay as
/// the file gives them.
void Fully_Occupied_First(Read_Sites& read) {
  std::vector<Atom_Site_Type>& atoms = read.atoms;
  auto full = std::find_if(atoms.begin(), atoms.end(),
                           [](const Atom_Site_Type& a) { return std::fabs(a.Occ - 1.0f) <= Full_Occupancy_Tolerance; });
  if (full == atoms.end() || full == atoms.begin()) return;
  std::iter_swap(atoms.begin(), full);
  std::swap(read.lines.front(), read.lines[static_cast<std::size_t>(full - atoms.begin())]);
}

/// The atoms of a window, and the line of each one's row in `lines`; false with the error
/// state set when they cannot be read.
bool Atom_Sites_Of(const CIF_Window& w, Atom_Site_List_Type& atoms, std::vector<int32_t>& lines) {
  atoms.Atom_Count = 0;
  atoms.Atoms.clear();
  lines.clear();
  Read_Sites read;
  switch (Read_Site_Loop(w, read)) {
    case Sites_Read::Read: break;
    case Sites_Read::No_Loop: Set_Formats_Error(" Error reading atoms"); return false;
    case Sites_Read::Refused: return false;
  }
  if (!Read_Aniso_Loop(w, read.atoms)) return false;
  Fully_Occupied_First(read);
  atoms.Atom_Count = static_cast<int32_t>(read.atoms.size());
  atoms.Atoms = std::move(read.atoms);
  lines = std::move(read.lines);
  return true;
}

// ----------------------------------------------------------------------------
// Symmetry operators
// ----------------------------------------------------------------------------
constexpr std::array<std::string_view, 2> Operator_Names = {"_symmetry_equiv_pos_as_xyz",
                                                            "_space_group_symop_operation_xyz"};

/// The operations and centrings of a magnetic CIF file, the time reversal last in each.
constexpr std::string_view Magnetic_Operation_Name = "_space_group_symop_magn_operation_xyz";
constexpr std::string_view Magnetic_Centring_Name = "_space_group_symop_magn_centering_xyz";

/// The operator of a magnetic operation text "x,y+1/2,-z,-1" without its time reversal:
/// false when the text has no such last field or its operator cannot be read.
bool Operator_Without_Time_Reversal(std::string_view text, Int_Matrix_3x3& r, Real_Vector_3& t) {
  const std::size_t last = text.rfind(',');
  if (last == std::string_view::npos) return false;
  const std::string_view reversal = Strip_View(text.substr(last + 1));
  if (reversal != "+1" && reversal != "-1" && reversal != "1") return false;
  if (!Operator_Text_Fault(text.substr(0, last)).empty()) return false;
  Read_Sym_Op_Text(text.substr(0, last), 1, r, t, true);
  const bool read = !Symmetry_Error();
  Clear_Symmetry_Error();
  return read;
}

/// The structural operators of a magnetic file: each operation of its operation loop
/// followed by each translation of its centring loop, without time reversal (the atoms
/// are kept by every one of them, primed or not), written as texts into `owned` (nothing
/// without an operation loop); false with the error state set when a text of its loops
/// cannot be read.
bool Magnetic_Operators_Of(const CIF_Window& w, std::vector<std::string>& owned, int32_t& last_line) {
  const CIF_Loop* operations = Loop_With(w, Magnetic_Operation_Name);
  if (!operations) return true;
  if (Report_Truncation(w, operations)) return false;
  std::vector<Real_Vector_3> centrings{{0.0f, 0.0f, 0.0f}};
  const auto refuse = [&](const CIF_Token& value) {
    // The field that does not read is named, when it is one of the operator's.
    const std::string_view text = Strip_View(value.text);
    const std::string field = Operator_Text_Fault(text.substr(0, text.rfind(',')));
    const bool named = !field.empty() && field != Trim_Text(text.substr(0, text.rfind(',')));
    Set_Formats_Error(" => The magnetic operator '" + std::string(text) + "' cannot be read" +
                      (named ? " (" + field + ")" : std::string()) + Line_Reference(value.line));
    return false;
  };
  if (const CIF_Loop* loop = Loop_With(w, Magnetic_Centring_Name)) {
    if (Report_Truncation(w, loop)) return false;
    const int32_t column = loop->Column(Magnetic_Centring_Name);
    const Int_Matrix_3x3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (std::size_t row = 0; row < loop->Rows(); ++row) {
      const CIF_Token& value = loop->At(row, column);
      Int_Matrix_3x3 r{};
      Real_Vector_3 t{};
      if (!Operator_Without_Time_Reversal(value.text, r, t) || r != identity) return refuse(value);
      centrings.push_back(t);
    }
  }
  const int32_t column = operations->Column(Magnetic_Operation_Name);
  for (std::size_t row = 0; row < operations->Rows(); ++row) {
    const CIF_Token& value = operations->At(row, column);
    Int_Matrix_3x3 r{};
    Real_Vector_3 t{};
    if (!Operator_Without_Time_Reversal(value.text, r, t)) return refuse(value);
    for (const Real_Vector_3& c : centrings) {
      Real_Vector_3 sum{};
      for (std::size_t i = 0; i < 3; ++i) {
        sum[i] = t[i] + c[i];
        sum[i] -= std::floor(sum[i]);
      }
      std::string text;
      Sym_Op_To_Text(r, sum, text);
      owned.push_back(Trim_Text(text));
    }
    last_line = value.line;
  }
  return true;
}

/// The operator texts of a window: the values of its operator loop, or the one
/// operator of an item outside a loop, or else the structural operators of its magnetic
/// operation and centring loops (their texts then held in `owned`). `last_line` receives
/// the line of the last one.
bool Operators_Of(const CIF_Window& w, std::vector<std::string_view>& operators, int32_t& last_line,
                  std::vector<std::string>& owned) {
  operators.clear();
  owned.clear();
  last_line = 0;
  // A damaged operator ("-x,1/2+y,abc/2-z") is refused at its line: the loop would build
  // no group, and the symbols would stand for it without a word.
  auto add = [&](const CIF_Token& value, std::string_view name) {
    const std::string_view whole = Strip_View(value.text);
    const std::string_view stripped = whole.substr(0, CIF_Operator_Length);
    const std::string_view text = stripped.substr(0, Len_Trim(stripped));
    if (text.empty() || text == "?" || text == ".") return true;
    if (!Operator_Text_Read(whole, name, value.line)) return false;
    operators.emplace_back(text);
    last_line = value.line;
    return true;
  };
  for (std::string_view name : Operator_Names) {
    if (const CIF_Loop* loop = Loop_With(w, name)) {
      if (Report_Truncation(w, loop)) return false;
      const int32_t column = loop->Column(name);
      operators.reserve(loop->Rows());
      for (std::size_t row = 0; row < loop->Rows(); ++row)
        if (!add(loop->At(row, column), name)) return false;
      return true;
    }
    for (std::size_t k = 0; k < w.items.size(); ++k)
      if (Same_Name(w.Item_Name(k), name)) return add(w.Item_Value(k), name);
  }
  if (!Magnetic_Operators_Of(w, owned, last_line)) return false;
  operators.assign(owned.begin(), owned.end());
  return true;
}

// ----------------------------------------------------------------------------
// Item readers on views
// ----------------------------------------------------------------------------
/// The cell items; `given` tells which of the six gave a value (the others keep the
/// defaults 1, 1, 1, 90, 90, 90).
void Cell_Items(const Item_Search& search, int32_t& start, int32_t end, Cell_Parameters& cell,
                Cell_Parameters& sigmas, std::array<bool, 6>& given) {
  cell = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  sigmas = {};
  given = {};
  const int32_t from = start;
  for (std::size_t k = 0; k < Cell_Names.size(); ++k) {
    int32_t line = from;
    float value = 0.0f, sigma = 0.0f;
    if (!Numeric_Item(search, line, end, Cell_Names[k], value, sigma)) continue;
    cell[k] = value;
    sigmas[k] = sigma;
    given[k] = true;
    start = line;
  }
}

void Cell_Items(const Item_Search& search, int32_t& start, int32_t end, Cell_Parameters& cell,
                Cell_Parameters& sigmas) {
  std::array<bool, 6> given{};
  Cell_Items(search, start, end, cell, sigmas, given);
}

/// The names of the cell items that gave no value, of `from` to `to` (from 0), joined.
std::string Names_Not_Given(const std::array<bool, 6>& given, std::size_t from, std::size_t to) {
  std::string names;
  for (std::size_t k = from; k <= to; ++k)
    if (!given[k]) names += (names.empty() ? "" : ", ") + std::string(Cell_Names[k]);
  return names;
}

/// False, with the error state set, when the block at line `first` gives no value of a
/// cell length: its structure would otherwise stand in the cell 1 1 1. (An angle not
/// given is 90 degrees.)
bool Cell_Given(const std::array<bool, 6>& given, int32_t first) {
  const std::string lengths = Names_Not_Given(given, 0, 2);
  if (lengths.empty()) return true;
  Set_Formats_Error(" => No cell in the data block" + Line_Reference(first) + ": no value of " + lengths);
  return false;
}

}  // namespace

// ----------------------------------------------------------------------------
// Numeric items
// ----------------------------------------------------------------------------
void Get_CIF_Cell_Items(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell,
                        Cell_Parameters& sigmas) {
  const Line_Views views(lines);
  Cell_Items(Item_Search(views), start, end, cell, sigmas);
}

void Get_CIF_Cell_Items(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell) {
  Cell_Parameters sigmas{};
  Get_CIF_Cell_Items(lines, start, end, cell, sigmas);
}

namespace {

/// One numeric item of the lines, read with its standard deviation.
bool Numeric_Item(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string_view name,
                  float& value, float& sigma) {
  const Line_Views views(lines);
  return Numeric_Item(Item_Search(views), start, end, name, value, sigma);
}

}  // namespace

void Get_CIF_Wavelength(const std::vector<std::string>& lines, int32_t& start, int32_t end, float& wavelength) {
  wavelength = 0.71073f;
  float value = 0.0f, sigma = 0.0f;
  if (Numeric_Item(lines, start, end, "_diffrn_radiation_wavelength", value, sigma)) wavelength = value;
}

void Get_CIF_Pressure(const std::vector<std::string>& lines, int32_t& start, int32_t end, float& pressure,
                      float& sigma) {
  pressure = 0.0f;
  sigma = 1.0e-5f;
  float value = 0.0f, s = 0.0f;
  if (!Numeric_Item(lines, start, end, "_diffrn_ambient_pressure", value, s)) return;
  pressure = value * 1.0e-6f;
  sigma = s * 1.0e-6f;
}

void Get_CIF_Temperature(const std::vector<std::string>& lines, int32_t& start, int32_t end, float& temperature,
                         float& sigma) {
  temperature = 298.0f;
  sigma = 1.0f;
  float value = 0.0f, s = 0.0f;
  if (!Numeric_Item(lines, start, end, "_diffrn_ambient_temperature", value, s)) return;
  temperature = value;
  sigma = s;
}

void Get_CIF_Z(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& z) {
  z = 0;
  float value = 0.0f, sigma = 0.0f;
  if (!Numeric_Item(lines, start, end, "_cell_formula_units_z", value, sigma)) return;
  // Values beyond the integer range cannot be counts of formula units.
  if (std::isfinite(value) && std::fabs(value) < 2.0e9f) z = static_cast<int32_t>(value);
}

// ----------------------------------------------------------------------------
// Text items
// ----------------------------------------------------------------------------
void Get_CIF_Chemical_Name(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& name) {
  name.clear();
  const Line_Views views(lines);
  const Item_Search search(views);
  Item item = Find_Item(search, start, end, "_chemical_name_common", false);
  if (item.value.empty()) item = Find_Item(search, start, end, "_chemical_name_systematic", false);
  if (item.value == "; ?" || item.value == "#") return;
  name = Unquote(item.value, false);
}

void Get_CIF_Title(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& title) {
  title.clear();
  const Line_Views views(lines);
  const Item_Search search(views);
  const Item item = Find_Item(search, start, end, "_publ_section_title", true);
  std::string_view value = item.value;
  if (value == "; ?" || value == "#") return;
  // A lone semicolon opens a text field whose first line is the title.
  if (item.found && value.size() < 4) value = Strip_View(views[item.line + 2]);
  title = Unquote(value, false);
}

void Get_CIF_Hall_Symbol(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& symbol) {
  const Line_Views views(lines);
  symbol = Hall_Value(Item_Search(views), start, end);
}

void Get_CIF_HM_Symbol(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& symbol,
                       std::size_t symbol_length) {
  const Line_Views views(lines);
  symbol = Trim_Text(Normalise_HM_Suffix(HM_Value(Item_Search(views), start, end, symbol_length)));
}

void Get_CIF_Formula(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                     std::vector<std::string>& symbols, std::vector<float>& amounts) {
  count = 0;
  symbols.clear();
  amounts.clear();
  const Line_Views views(lines);
  const std::string_view value = Find_Item(Item_Search(views), start, end, "_chemical_formula_sum", true).value;
  std::string_view inside;
  if (value.empty() || value[0] == '?' || !Between_Quotes(value, '\'', inside)) return;
  std::vector<std::string> words(Formula_Word_Slots);
  int32_t n = 0;
  Split_Words(inside, words, n, Formula_Word_Length);
  count = std::clamp(n, 0, Formula_Word_Slots);
  for (int32_t k = 1; k <= count; ++k) {
    const std::string word = Trim_Text(words[Slot(k)]);
    std::string symbol = word.substr(0, 2);
    float amount = 1.0f;
    std::vector<float> v;
    std::vector<int32_t> iv;
    int32_t nv = 0;
    if (word.size() <= 1) {
      symbol = word;
    } else {
      const char second = word[1];
      const bool letter = (second >= 'A' && second <= 'Z') || (second >= 'a' && second <= 'z');
      GETNUM(word.substr(1), v, iv, nv);
      if (!letter && nv == 1 && !Text_Error()) {
        symbol = word.substr(0, 1);
        amount = v[0];
      } else {
        GETNUM(word.size() > 2 ? word.substr(2) : std::string(), v, iv, nv);
        if (nv == 1 && !Text_Error()) amount = v[0];
      }
    }
    symbols.push_back(Trim_Text(symbol));
    amounts.push_back(amount);
  }
}

void Get_CIF_Formula(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                     std::vector<std::string>& symbols) {
  std::vector<float> amounts;
  Get_CIF_Formula(lines, start, end, count, symbols, amounts);
}

void Get_CIF_Symmetry_Operators(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                                std::vector<std::string>& operators) {
  count = 0;
  operators.clear();
  const Line_Views views(lines);
  CIF_Window w;
  Scan_Window(views, start, end, w);
  int32_t last_line = 0;
  std::vector<std::string_view> texts;
  std::vector<std::string> owned;
  if (Operators_Of(w, texts, last_line, owned)) operators.assign(texts.begin(), texts.end());
  count = static_cast<int32_t>(operators.size());
  if (last_line > 0) start = last_line + 1;
}

void Get_CIF_Atom_Sites(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                        Atom_Site_List_Type& atoms) {
  const Line_Views views(lines);
  CIF_Window w;
  Scan_Window(views, start, end, w);
  std::vector<int32_t> row_lines;
  Atom_Sites_Of(w, atoms, row_lines);
  count = atoms.Atom_Count;
}

// ----------------------------------------------------------------------------
// Data blocks
// ----------------------------------------------------------------------------
std::vector<formats_internal::CIF_Block> formats_internal::CIF_Data_Blocks(const Line_Views& lines, int32_t n) {
  // Every "data_" line ends the block before it; a global block holds a structure only
  // when the file has no other.
  std::vector<int32_t> opening;
  std::vector<bool> global;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string_view line = lines[i];
    std::size_t first = 0;
    while (first < line.size() && line[first] == ' ') ++first;
    // Most lines are told at their first letter, without the comparison's call.
    if (first == line.size() || Lower(line[first]) != 'd' || !Begins_No_Case(line.substr(first), "data_")) continue;
    opening.push_back(i);
    global.push_back(Begins_No_Case(line.substr(first), "data_global"));
  }
  const bool only_global = std::all_of(global.begin(), global.end(), [](bool g) { return g; });
  std::vector<CIF_Block> blocks;
  for (std::size_t k = 0; k < opening.size(); ++k) {
    if (global[k] && !only_global) continue;
    const int32_t next = k + 1 < opening.size() ? opening[k + 1] : n + 1;
    const std::string_view head = Strip_View(lines[opening[k]]);
    blocks.push_back({opening[k], next - 1, Strip_Text(head.substr(5))});
    if (only_global) break;
  }
  return blocks;
}

// ----------------------------------------------------------------------------
// One data block
// ----------------------------------------------------------------------------
namespace {

bool Group_Built(const Space_Group_Type& group) { return !Symmetry_Error() && group.Multiplicity > 0; }

/// The symbols of a block: its Hermann-Mauguin symbol, and its Hall symbol, which is
/// looked for only when it is needed.
struct Block_Symbols {
  std::string hm;
  bool names_axes = false;  // the Hermann-Mauguin symbol says hexagonal or rhombohedral axes
  int32_t line = 0;         // line of the Hermann-Mauguin symbol (0 without one)
  const Item_Search* search = nullptr;
  int32_t first = 0, last = 0;
  mutable std::optional<std::string> hall;

  const std::string& Hall() const {
    if (!hall) {
      int32_t start = first;
      // The whole value: a Hall symbol with a change of origin runs past 20 characters.
      hall = Hall_Value(*search, start, last);
    }
    return *hall;
  }
};

/// The group of a Hermann-Mauguin symbol; a rhombohedral symbol that does not name its
/// axes takes them from the cell.
void Group_From_HM(const Block_Symbols& s, const Cell_Parameters& cell, Space_Group_Type& group) {
  Group_From_Symbol_And_Cell(s.hm, s.names_axes, cell, group);
}

/// Says which setting a symbol with a double glide e is read in when it names others of
/// other operators ("B b e b": B b c b, not B b a b, in origin choice 2).
void Say_Double_Glide_Reading(const std::string& symbol, const Space_Group_Type& group) {
  const std::vector<int32_t> others = Other_Double_Glide_Rows(symbol);
  if (others.empty()) return;
  std::string named;
  for (const int32_t row : others) {
    // The table writes its symbols in capitals: as the group's, the lattice alone is one.
    const std::string table = Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    named += (named.empty() ? "" : ", ") + table.substr(0, 1) + Lower_Case(table.substr(1));
  }
  Set_Formats_Warning(" => The double glide e of '" + symbol + "' names " + Trim_Text(group.HM_Symbol) + " and " +
                      named + ", of other origins: " + Trim_Text(group.HM_Symbol) + " is taken");
}

/// The symbols of lines first..last.
Block_Symbols Symbols_Of(const Item_Search& search, int32_t first, int32_t last) {
  Block_Symbols s;
  int32_t start = first;
  const std::string value = HM_Value(search, start, last, CIF_Symbol_Length);
  s.hm = Trim_Text(Normalise_HM_Suffix(value));
  s.names_axes = Names_Axes(value);
  if (!s.hm.empty()) s.line = start;
  s.search = &search;
  s.first = first;
  s.last = last;
  return s;
}

/// The group of the symbols of a block: the Hermann-Mauguin symbol, then the Hall
/// symbol. False, with the message of the last one tried, when neither builds a group.
bool Group_From_Symbols(const Block_Symbols& s, const Cell_Parameters& cell, Space_Group_Type& group,
                        std::string& failure) {
  if (!s.hm.empty()) {
    Group_From_HM(s, cell, group);
    if (Group_Built(group)) {
      Say_Double_Glide_Reading(s.hm, group);
      return true;
    }
    failure = "the symbol '" + s.hm + "' builds no group";
  }
  if (!s.Hall().empty()) {
    // Read as a Hall symbol first: many Hall symbols are also Hermann-Mauguin texts of
    // other groups ("P 2" is P 1 1 2, the Hermann-Mauguin "P 2" is P 1 2 1).
    Set_SpaceGroup_Kept(s.Hall(), group, std::nullopt, "HAL");
    if (Group_Built(group)) return true;
    Group_From_Symbol(s.Hall(), group);
    if (Group_Built(group)) return true;
    failure = "the Hall symbol '" + s.Hall() + "' builds no group";
  }
  return false;
}

/// An operator as its rotation and its translation in 24ths reduced to 0..23.
using Operator_Key = std::array<int32_t, 12>;

Operator_Key Key_Of(const Int_Matrix_3x3& r, const Real_Vector_3& t) {
  Operator_Key k{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k[static_cast<std::size_t>(3 * i + j)] = r[i][j];
  for (int i = 0; i < 3; ++i) {
    const float scaled = t[i] * 24.0f;
    int32_t nearest = 0;
    if (std::fabs(scaled) < 1.0e6f) {
      // Nint's value (halves away from zero) without its call: scaled less its whole
      // part is exact.
      float whole = std::trunc(scaled);
      if (std::fabs(scaled - whole) >= 0.5f) whole += scaled < 0.0f ? -1.0f : 1.0f;
      nearest = static_cast<int32_t>(whole);
    } else {
      nearest = Nint(scaled);
    }
    // The remainder taken once, made positive by one addition.
    const int32_t rest = nearest % 24;
    k[static_cast<std::size_t>(9 + i)] = rest < 0 ? rest + 24 : rest;
  }
  return k;
}

/// The keys in one word each, when every rotation element lies in -8..7 (4 bits; the
/// remainders take 5): equal words for equal keys only. False when one does not fit.
bool Packed_Keys(const std::vector<Operator_Key>& keys, std::vector<uint64_t>& packed) {
  packed.clear();
  for (const Operator_Key& k : keys) {
    uint64_t word = 0;
    for (std::size_t e = 0; e < 9; ++e) {
      if (k[e] < -8 || k[e] > 7) return false;
      word = (word << 4) | static_cast<uint64_t>(k[e] + 8);
    }
    for (std::size_t e = 9; e < 12; ++e) word = (word << 5) | static_cast<uint64_t>(k[e]);
    packed.push_back(word);
  }
  return true;
}

/// True when the listed keys, without repeats, are the built ones.
template <class Key>
bool Same_Keys(std::vector<Key>& listed, std::vector<Key>& built) {
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  std::sort(built.begin(), built.end());
  return listed == built;
}

/// True when the operator texts are exactly the operators of the group.
bool Compare_Operators(const std::vector<std::string_view>& operators, const Space_Group_Type& group) {
  thread_local std::vector<Operator_Key> listed, built;
  thread_local std::vector<uint64_t> listed_words, built_words;
  listed.clear();
  built.clear();
  listed.reserve(operators.size());
  for (const std::string_view text : operators) {
    Int_Matrix_3x3 r{};
    Real_Vector_3 t{};
    Read_Sym_Op_Text(text, 1, r, t, false);
    if (Symmetry_Error()) {
      Clear_Symmetry_Error();
      return false;
    }
    listed.push_back(Key_Of(r, t));
  }
  for (int32_t k = 1; k <= group.Multiplicity && Slot(k) < group.Sym_Ops.size(); ++k)
    built.push_back(Key_Of(group.Sym_Ops[Slot(k)].Rotation, group.Sym_Ops[Slot(k)].Translation));
  if (Packed_Keys(listed, listed_words) && Packed_Keys(built, built_words)) return Same_Keys(listed_words, built_words);
  return Same_Keys(listed, built);
}

/// The answers kept for the operator texts of a loop: one per group met with them, the
/// group held as its operators (the answer depends on nothing else).
struct Operator_Answer {
  std::vector<Sym_Op_Type> ops;
  bool same = false;
};

struct Operator_Answer_Store {
  std::unordered_map<std::string, std::vector<Operator_Answer>> by_texts;
  std::size_t count = 0;
  /// The operators read from the texts of a loop (Listed_Operators), nullopt for texts that
  /// do not read as operators.
  std::unordered_map<std::string, std::optional<std::vector<Sym_Op_Type>>> listed_by_texts;
};

/// The answers kept for this many texts of loops at most, in each of the tables.
constexpr std::size_t Kept_Answers = 1024;

/// The key of the texts of a loop's operators in the tables of kept answers.
std::string Operator_Texts_Key(const std::vector<std::string_view>& operators) {
  std::string key;
  std::size_t length = 0;
  for (const std::string_view text : operators) length += text.size() + 1;
  key.reserve(length);
  for (const std::string_view text : operators) {
    key += text;
    key += '\x1f';
  }
  return key;
}

Operator_Answer_Store& Operator_Answers() {
  thread_local Operator_Answer_Store answers;
  return answers;
}

/// Compare_Operators, its answers kept per thread for the operator texts and operators
/// met before (files of one group list the same operators). Each answer leaves the
/// symmetry error state cleared, as the reading of the texts does.
bool Operators_Are_Group(const std::vector<std::string_view>& operators, const std::string& key,
                         const Space_Group_Type& group) {
  if (operators.empty()) return Compare_Operators(operators, group);
  // The texts are the key; the operators of the group, compared as bytes, tell its
  // answers apart (a zero of another sign only makes an answer be missed).
  static_assert(std::is_trivially_copyable_v<Sym_Op_Type> &&
                sizeof(Sym_Op_Type) == sizeof(Int_Matrix_3x3) + sizeof(Real_Vector_3));
  const auto n = static_cast<std::size_t>(std::clamp(group.Multiplicity, 0, static_cast<int32_t>(group.Sym_Ops.size())));
  const auto same_group = [&](const Operator_Answer& a) {
    return a.ops.size() == n && (n == 0 || std::memcmp(a.ops.data(), group.Sym_Ops.data(), n * sizeof(Sym_Op_Type)) == 0);
  };
  Operator_Answer_Store& store = Operator_Answers();
  const auto it = store.by_texts.find(key);
  if (it != store.by_texts.end())
    for (const Operator_Answer& a : it->second)
      if (same_group(a)) {
        Clear_Symmetry_Error();
        return a.same;
      }
  const bool same = Compare_Operators(operators, group);
  if (store.count < Kept_Answers) {
    Operator_Answer answer{std::vector<Sym_Op_Type>(group.Sym_Ops.begin(), group.Sym_Ops.begin() + static_cast<std::ptrdiff_t>(n)), same};
    if (it != store.by_texts.end())
      it->second.push_back(std::move(answer));
    else
      store.by_texts.emplace(key, std::vector<Operator_Answer>{}).first->second.push_back(std::move(answer));
    ++store.count;
  }
  return same;
}

/// The operators of a loop as they are written (any integer rotation of determinant 1 or
/// -1); false when one cannot be read so.
bool Read_Listed_Operators(const std::vector<std::string_view>& operators, std::vector<Sym_Op_Type>& ops) {
  ops.clear();
  for (const std::string_view text : operators) {
    Sym_Op_Type op;
    Read_Sym_Op_Text(text, 1, op.Rotation, op.Translation, false);
    const int32_t det = Determinant(op.Rotation);
    if (Symmetry_Error() || (det != 1 && det != -1)) {
      Clear_Symmetry_Error();
      return false;
    }
    ops.push_back(op);
  }
  return true;
}

/// Read_Listed_Operators, its answers kept per thread for the texts met before (`key`,
/// Operator_Texts_Key): files of one group list the same operators. Each answer leaves the
/// symmetry error state cleared, as the reading of the texts does.
bool Listed_Operators(const std::vector<std::string_view>& operators, const std::string& key,
                      std::vector<Sym_Op_Type>& ops) {
  Operator_Answer_Store& store = Operator_Answers();
  if (const auto it = store.listed_by_texts.find(key); it != store.listed_by_texts.end()) {
    // As the reading of the texts leaves it.
    Clear_Symmetry_Error();
    if (!it->second) return false;
    ops = *it->second;
    return true;
  }
  const bool read = Read_Listed_Operators(operators, ops);
  if (store.listed_by_texts.size() < Kept_Answers)
    store.listed_by_texts.emplace(key, read ? std::optional<std::vector<Sym_Op_Type>>(ops) : std::nullopt);
  return read;
}

/// Decimals of a translation closer than this to a multiple of 1/12 are that multiple:
/// four decimals (0.3333, 0.6667) lie within 5e-5 of it.
constexpr float Written_Decimal_Tolerance = 1.0e-4f;

/// The multiple of 1/12 nearest t, when t lies within the rounding of written decimals of
/// it; nullopt otherwise.
std::optional<float> Twelfths_Of_Decimal(float t) {
  const float twelfths = std::round(12.0f * t);
  if (std::fabs(t - twelfths / 12.0f) > Written_Decimal_Tolerance) return std::nullopt;
  return twelfths / 12.0f;
}

/// The operators with translations written as decimals (0.3333) taken as the multiples of
/// 1/12 they stand for, rewritten as texts into `exact` (and `texts` made views of them);
/// nothing changes when every translation is already exact or one is not such a decimal.
void Exact_Decimal_Translations(std::vector<Sym_Op_Type>& ops, std::vector<std::string>& exact,
                                std::vector<std::string_view>& texts) {
  bool changed = false;
  std::vector<Sym_Op_Type> snapped = ops;
  for (Sym_Op_Type& op : snapped)
    for (float& t : op.Translation) {
      const std::optional<float> twelfths = Twelfths_Of_Decimal(t);
      if (!twelfths) return;
      changed = changed || std::fabs(*twelfths - t) > 1.0e-6f;
      t = *twelfths;
    }
  if (!changed) return;
  ops = std::move(snapped);
  exact.clear();
  for (const Sym_Op_Type& op : ops) {
    std::string text;
    Sym_Op_To_Text(op.Rotation, op.Translation, text);
    exact.push_back(Trim_Text(text));
  }
  texts.assign(exact.begin(), exact.end());
}

/// The first operator text whose translation is not a multiple of 1/12, even as written
/// decimals; empty when there is none.
std::string_view Operator_Not_Of_Twelfths(const std::vector<Sym_Op_Type>& ops,
                                          const std::vector<std::string_view>& texts) {
  for (std::size_t k = 0; k < ops.size() && k < texts.size(); ++k)
    for (const float t : ops[k].Translation)
      if (!Twelfths_Of_Decimal(t)) return texts[k];
  return {};
}

/// The translations without rotation of the operators that are not whole cells.
std::vector<Real_Vector_3> Pure_Translations_Of(const std::vector<Sym_Op_Type>& ops) {
  std::vector<Real_Vector_3> pure;
  const Int_Matrix_3x3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (const Sym_Op_Type& op : ops) {
    bool whole = true;
    for (const float t : op.Translation) whole = whole && std::fabs(t - std::round(t)) <= 1.0e-4f;
    if (op.Rotation == identity && !whole) pure.push_back(op.Translation);
  }
  return pure;
}

/// True when the product of every two operators is one of them (translations compared
/// modulo whole cells, in 48ths).
bool Operators_Close(const std::vector<Sym_Op_Type>& ops) {
  using Key = std::array<int32_t, 12>;
  const auto key = [](const Int_Matrix_3x3& r, const std::array<double, 3>& t) {
    Key k{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) k[3 * i + j] = r[i][j];
    for (std::size_t i = 0; i < 3; ++i) k[9 + i] = static_cast<int32_t>(((std::llround(t[i] * 48.0) % 48) + 48) % 48);
    return k;
  };
  std::vector<Key> keys;
  for (const Sym_Op_Type& op : ops)
    keys.push_back(key(op.Rotation, {op.Translation[0], op.Translation[1], op.Translation[2]}));
  std::sort(keys.begin(), keys.end());
  for (const Sym_Op_Type& a : ops)
    for (const Sym_Op_Type& b : ops) {
      const Int_Matrix_3x3 r = Multiply(a.Rotation, b.Rotation);
      std::array<double, 3> t{};
      for (std::size_t i = 0; i < 3; ++i) {
        t[i] = a.Translation[i];
        for (std::size_t j = 0; j < 3; ++j) t[i] += a.Rotation[i][j] * static_cast<double>(b.Translation[j]);
      }
      if (!std::binary_search(keys.begin(), keys.end(), key(r, t))) return false;
    }
  return true;
}

/// The tabulated group of operators given in another cell than its tabulated one (a cell
/// of pure translations that are not the centring of a tabulated lattice, a supercell, or
/// one whose rotations the builder of groups from operators does not read), and the move
/// of the structure to its setting; false when they are those of no tabulated group in a
/// cell that keeps their metric (the pure translations then in `move`).
bool Tabulated_Group_Of_Operators(const std::vector<Sym_Op_Type>& ops, const Cell_Parameters& values,
                                  Space_Group_Type& group, Setting_Move_Type& move) {
  Cell_Type cell;
  Set_Cell_Metrics({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell);
  move = Find_Tabulated_Setting(ops, cell.GD);
  if (move.Row <= 0) return false;
  Set_SpaceGroup(Trim_Text(Spgr_Info_Row(move.Row).Hall_Symbol), group, std::nullopt, std::nullopt, "HAL");
  if (Symmetry_Error()) {
    Clear_Symmetry_Error();
    move.Row = -1;
    return false;
  }
  return true;
}

/// The refusal of operators read but of no tabulated group in a cell that keeps them:
/// those of a supercell (more lattice points than any tabulated cell has), operators that
/// the file's cell does not keep, those of a centred cell, or without pure translations.
std::string No_Tabulated_Group_Text(const std::vector<Real_Vector_3>& pure, const Setting_Move_Type& move) {
  // The message holds 150 characters: two translations are named.
  // No tabulated cell holds more than the four lattice points of F.
  if (pure.size() + 1 > 4)
    return " => The file gives a supercell, with the pure translations " + Translations_Text(pure, 2) +
           ", of no tabulated group of a smaller cell";
  if (!move.Cell_Keeps_Operators)
    return " => The cell of the file does not keep its symmetry operators (R^T G R is not G): they are no group of "
           "its structure";
  if (!pure.empty())
    return " => The operators, with the pure translations " + Translations_Text(pure, 2) +
           ", are those of no tabulated group in a cell that keeps them";
  return " => The operators close, but are those of no tabulated group in a cell that keeps them";
}

/// The group of a block. The operators of its symmetry loop are the file's own
/// statement of its symmetry and win over its symbols, which serve alone only without
/// a loop (or when the loop builds no group). When the group of the symbols holds
/// exactly the loop's operators it is kept, with its tabulated setting; a symbol that
/// disagrees with the loop is reported as a warning.
bool Block_Group(const CIF_Window& w, const Block_Symbols& symbols, const Cell_Parameters& cell,
                 Space_Group_Type& group, Setting_Move_Type& move) {
  // The texts stay views of the window's tokens unless the group is built from them.
  std::vector<std::string_view> operators;
  std::vector<std::string> owned;
  int32_t last_line = 0;
  if (!Operators_Of(w, operators, last_line, owned)) return false;
  std::vector<Sym_Op_Type> listed;
  const std::string key = Operator_Texts_Key(operators);
  const bool readable = !operators.empty() && Listed_Operators(operators, key, listed);
  std::vector<std::string> exact;
  if (readable) Exact_Decimal_Translations(listed, exact, operators);
  const std::vector<Real_Vector_3> pure = Pure_Translations_Of(listed);
  // A loop whose operators carry pure translations of a smaller cell, or the centring of
  // an untabulated lattice: read in the tabulated setting of its group when the operators
  // are those of one.
  if (readable && Is_Supercell_Translations(pure) && Tabulated_Group_Of_Operators(listed, cell, group, move))
    return true;
  std::string failure;
  const bool by_symbol = Group_From_Symbols(symbols, cell, group, failure);
  // The message of the symbols is reported only when they build no group.
  const std::string symbol_failure = by_symbol ? std::string() : Strip_Text(Symmetry_Error_Text());
  std::string loop_failure;
  const auto differs = [&]() {
    if (!by_symbol) return;
    const std::string& named = symbols.hm.empty() ? symbols.Hall() : symbols.hm;
    Set_Formats_Warning(" => The symbol '" + named + "' differs from the symmetry loop: its operators are used");
  };
  if (operators.empty() || (by_symbol && Operators_Are_Group(operators, key, group))) {
    if (by_symbol) return true;
  } else {
    Space_Group_Type by_loop;
    Group_From_Operators(std::vector<std::string>(operators.begin(), operators.end()), "GEN", by_loop);
    // A group built whose axes contradict the cell (rhombohedral axes in a cell of other
    // lengths, as the builder may name a trigonal group in a skewed cell) is found by its
    // rotations in the cells of the lattice instead.
    if (Group_Built(by_loop) && !(readable && !Rhombohedral_Axes_Conflict(by_loop, cell).empty() &&
                                  Tabulated_Group_Of_Operators(listed, cell, group, move))) {
      differs();
      group = std::move(by_loop);
      Clear_Symmetry_Error();
      return true;
    }
    if (move.Row > 0) {
      differs();
      return true;
    }
    loop_failure = Strip_Text(Symmetry_Error_Text());
    // Operators that close but that the builder of groups does not read (rotations with
    // coefficients 2 in a skewed cell): the group is found by its rotations in the cells
    // of the lattice.
    const bool closes = readable && Operators_Close(listed);
    if (closes && Tabulated_Group_Of_Operators(listed, cell, group, move)) {
      differs();
      return true;
    }
    // A supercell is refused as one; other operators that do not close, with the reason
    // of the builder of groups.
    if (closes || pure.size() + 1 > 4) {
      const std::string_view odd = Operator_Not_Of_Twelfths(listed, operators);
      if (!odd.empty())
        Set_Formats_Error(" => The translation of the operator " + std::string(odd) +
                          " is not a multiple of 1/12: the operators are those of no tabulated group");
      else
        Set_Formats_Error(No_Tabulated_Group_Text(pure, move));
      group = Space_Group_Type{};
      return false;
    }
    // The loop builds no group: the symbols serve when they build one.
    if (by_symbol) {
      Clear_Symmetry_Error();
      return true;
    }
    // The loop is the file's statement of its symmetry: its failure is the one reported.
    failure = "the symmetry loop builds no group";
  }
  if (operators.empty() && symbols.hm.empty() && symbols.Hall().empty()) {
    Set_Formats_Error(" => No Space Group/No Symmetry information in this file ");
  } else {
    const std::string reason = operators.empty() ? symbol_failure : loop_failure;
    std::string text = " => No space group: " + failure + (reason.empty() ? "" : ": " + reason);
    // The reasons that run long name what they refuse (a symbol, its change of basis):
    // such a reason alone keeps the message whole within its field.
    if (text.size() > Formats_Error_Text_Length && !reason.empty()) text = " => No space group: " + reason;
    Set_Formats_Error(text);
  }
  group = Space_Group_Type{};
  return false;
}

/// The anisotropic displacements (betas) of an atom put on its special position made to
/// keep the symmetry of its new site, as the refinement keeps them: a component the site
/// holds at zero is zero, a tied one follows the component it is tied to. The atom's
/// refinement codes and multipliers stay as they were read.
void Keep_Site_Symmetry_Of_Betas(Atom_Site_Type& atom, const Space_Group_Type& group) {
  int32_t counter = 0;
  std::array<int32_t, 6> codes{};
  std::array<float, 6> multipliers{};
  Get_Tensor_Codes(Reduce_Mod_One(atom.Pos), atom.Aniso, group, counter, codes, multipliers);
}

/// A position as "(x,y,z)", five decimals each.
std::string Position_Text(const Atom_Vector& p) {
  std::string text = "(";
  for (std::size_t i = 0; i < 3; ++i) text += (i ? "," : "") + Strip_Text(Fortran_Write("(f9.5)", p[i]));
  return text + ")";
}

/// The note of an atom put on its special position: its label, the move and the distance
/// of its copies.
std::string Settled_Atom_Note(const Atom_Site_Type& atom, const Atom_Vector& given, const Site_Settling_Type& settled) {
  return " => " + Trim_Text(atom.Label) + " is moved by " + Strip_Text(Fortran_Write("(f7.4)", settled.moved)) +
         " A from " + Position_Text(given) + " onto its special position " + Position_Text(atom.Pos) +
         ": its copies stood " + Strip_Text(Fortran_Write("(f7.4)", settled.copies_apart)) + " A apart";
}

/// What a reading of block `phase` (from 1) of a file of several structure blocks says:
/// the block read and the blocks left, named with their lines (the first few of many).
std::string Blocks_Left_Text(const std::vector<CIF_Block>& blocks, int32_t phase) {
  constexpr std::size_t Named_Blocks = 6;
  const auto named = [](const CIF_Block& b) { return "data_" + b.name + " (line " + std::to_string(b.first) + ")"; };
  std::string left;
  std::size_t shown = 0;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (k == Slot(phase)) continue;
    if (shown++ < Named_Blocks) left += (left.empty() ? "" : ", ") + named(blocks[k]);
  }
  if (shown > Named_Blocks) left += " and " + std::to_string(shown - Named_Blocks) + " more";
  return " => The file holds " + std::to_string(blocks.size()) + " structure blocks: " + named(blocks[Slot(phase)]) +
         " is read; " + left + (shown == 1 ? " is" : " are") + " left";
}

}  // namespace

void Read_CIF_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                    Space_Group_Type& group, Atom_Site_List_Type& atoms, std::optional<std::string_view> car_type,
                    std::optional<int32_t> phase) {
  Read_CIF_Block(Line_Views(lines), n_lines, cell, group, atoms, car_type, phase);
}

void formats_internal::Forget_Kept_Operator_Answers() { Operator_Answers() = Operator_Answer_Store(); }

void formats_internal::Read_CIF_Block(const Line_Views& lines, int32_t n_lines, Cell_Type& cell,
                                      Space_Group_Type& group, Atom_Site_List_Type& atoms,
                                      std::optional<std::string_view> car_type, std::optional<int32_t> phase) {
  Reset_Group_And_Atoms(group, atoms);
  Clear_Formats_Warning();
  const int32_t n = std::clamp(n_lines, 0, lines.Count());
  const std::vector<CIF_Block> blocks = CIF_Data_Blocks(lines, n);
  if (static_cast<int32_t>(blocks.size()) > Max_Data_Blocks) {
    Set_Formats_Error(" => Too many phases in this file ");
    return;
  }
  const int32_t p = phase.value_or(1);
  int32_t first = n, last = n;
  if (blocks.empty() && p == 1) {
    first = 1;
  } else if (p >= 1 && static_cast<std::size_t>(p) <= blocks.size()) {
    first = blocks[Slot(p)].first;
    // The window reaches the line that opens the next block, as the item searches expect.
    last = std::min(blocks[Slot(p)].last + 1, n);
    if (blocks.size() > 1) Set_Formats_Warning(Blocks_Left_Text(blocks, p));
  }

  // The names of the single items are found in one pass over the block.
  const Item_Search search(lines, first, last);
  if (!Cell_Values_Finite(search, first, last)) return;
  Cell_Parameters values{}, sigmas{};
  int32_t start = first;
  std::array<bool, 6> given{};
  Cell_Items(search, start, last, values, sigmas, given);
  if (!Cell_Item_In_Range(search, first, last, values)) return;
  Set_Cell_Metrics({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell,
                   car_type ? *car_type : "A", Cell_Vector{sigmas[0], sigmas[1], sigmas[2]},
                   Cell_Vector{sigmas[3], sigmas[4], sigmas[5]});

  CIF_Window w;
  Scan_Window(lines, first, last, w);
  CIF_Site_Rows rows;
  if (!Atom_Sites_Of(w, atoms, rows.lines)) return;
  const Block_Symbols symbols = Symbols_Of(search, first, last);
  Setting_Move_Type move;
  if (!Block_Group(w, symbols, values, group, move)) return;
  if (move.Row > 0) {
    // Operators of a tabulated group in another cell, which the group record does not
    // hold: the structure in the tabulated setting of its group, which is said.
    Space_Group_Type moved;
    Move_Structure(move, cell, moved, atoms);
    for (std::size_t i = 0; i < 3; ++i) {
      values[i] = cell.Cell_Len[i];
      values[3 + i] = cell.Cell_Ang[i];
    }
    if (move.Pure_Translations.size() + 1 > static_cast<std::size_t>(std::max(group.Num_Lattice, 1)))
      Set_Formats_Warning(" => The symmetry operators hold the pure translations " +
                          Translations_Text(move.Pure_Translations, 3) +
                          ": the file gives a supercell; the structure is read in "
                          "the tabulated setting of " +
                          Trim_Text(group.HM_Symbol) + " by " + Setting_Move_Text(move) + Metric_Departure_Text(move));
    else
      Set_Formats_Warning(Another_Cell_Text(group, move));
  }
  if (!Axes_Agree_With_Cell(group, values, symbols.hm.empty() ? symbols.Hall() : symbols.hm, p, symbols.line)) {
    group = Space_Group_Type{};
    return;
  }
  // A block whose atoms and group read but whose cell is not given is refused as well,
  // after the faults of its loops and symmetry have had their say.
  if (!Cell_Given(given, first)) {
    group = Space_Group_Type{};
    return;
  }

  const auto general = static_cast<float>(General_Multiplicity(group));
  rows.notes.resize(atoms.Atoms.size());
  rows.copies.assign(atoms.Atoms.size(), 1);
  for (std::size_t r = 0; r < atoms.Atoms.size(); ++r) {
    Atom_Site_Type& atom = atoms.Atoms[r];
    // The file's occupancy is that of the site: copies closer than an atom allows are one.
    const Atom_Vector given = atom.Pos;
    const Site_Settling_Type settled = Settle_Near_Special_Position(atom.Pos, atom.Occ, group, cell.Cr_Orth_cel);
    atom.Mult = Multiplicity_Of(atom.Pos, group);
    if (settled.moved > 0.0) {
      rows.notes[r] = Settled_Atom_Note(atom, given, settled);
      // The copies of the atom as written that now stand on each of its positions.
      rows.copies[r] = std::max(Multiplicity_Of(given, group) / std::max(atom.Mult, 1), 1);
    }
    atom.Occ = atom.Occ * static_cast<float>(atom.Mult) / general;
    if (atom.Occ < Occupancy_Floor) atom.Occ = static_cast<float>(atom.Mult) / general;
    if (atom.Thermal_Kind == "aniso") {
      Aniso_To_Beta(atom, cell);
      if (settled.moved > 0.0) Keep_Site_Symmetry_Of_Betas(atom, group);
    } else {
      atom.Biso = atom.Ueq * Eight_Pi2_Short;
      atom.Thermal_Kind = "isotr";
    }
  }
  // An atom given twice would scatter twice from its site.
  if (!Sites_Given_Once(atoms, rows, group, cell)) group = Space_Group_Type{};
}

}  // namespace orvl
