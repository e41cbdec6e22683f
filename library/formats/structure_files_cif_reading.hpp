// structure_files_cif_reading.hpp
// The parts of the CIF reader that its sources share: the comparison of data names, the
// item search over the lines of a block, the tokens and loops of a window of lines, the
// atom sites and the symmetry read from them; not part of the module's interface.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/cif_names.hpp"
#include "library/text/cif_numbers.hpp"
#include "library/text/cif_tokens.hpp"

namespace orvl::cif_reading {

using namespace formats_internal;

// ----------------------------------------------------------------------------
// Data names and the item search
// ----------------------------------------------------------------------------
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// True when the two texts are the same letters, case aside.
inline bool Equal_No_Case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (Lower(a[k]) != Lower(b[k])) return false;
  return true;
}

inline bool Begins_No_Case(std::string_view text, std::string_view head) {
  // Most texts differ at the first letter: told there without the comparison's call.
  if (text.size() < head.size() || (!head.empty() && Lower(text[0]) != Lower(head[0]))) return false;
  return Equal_No_Case(text.substr(0, head.size()), head);
}

/// True when the text begins with the data name, the two compared as data names are (either
/// spelling of an item, case aside).
inline bool Begins_With_Name(std::string_view text, std::string_view name) { return Begins_With_CIF_Name(text, name); }

/// True when the two data names are the same item.
inline bool Same_Name(std::string_view a, std::string_view b) { return Same_CIF_Item(a, b); }

/// The text without its leading blanks and its trailing blanks, nor the carriage return of
/// a line handed over with its CR LF end.
inline std::string_view Strip_View(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::size_t n = s.size();
  while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\r')) --n;
  return s.substr(i, n - i);
}

/// The text of a data line the item search reads: without its leading and trailing blanks
/// and without its comment; empty for a blank line or a "!" comment.
inline std::string_view Searched_Text(std::string_view line) {
  const std::string_view body = Strip_View(line);
  if (!body.empty() && body[0] == '!') return {};
  // Most lines hold no "#": they are their own data.
  return body.find('#') == std::string_view::npos ? body : CIF_Line_Data(body);
}

/// Where the data name `name` (lower case) first stands in `body` as the name of an item,
/// either spelling, case aside (never inside a quoted value: a quoted value is no data);
/// npos when it does not.
inline std::size_t Name_Place(std::string_view body, std::string_view name) { return CIF_Item_Name_Place(body, name); }

/// An item found: the line that holds its name, and its value: what follows the word
/// holding the name on that line up to a comment or a further item, or else the value
/// that stands alone on the lines after it (`text_field` when that is a text field).
struct Item {
  bool found = false;
  int32_t line = 0;
  std::string_view value;
  bool text_field = false;
};

inline Item Item_At(std::string_view body, std::size_t at, int32_t line) {
  Item item{true, line, {}, false};
  const std::string_view rest = body.substr(at);
  const std::size_t blank = rest.find(' ');
  if (blank != std::string_view::npos) item.value = CIF_Value_Text(rest.substr(blank));
  return item;
}

/// The names a data block is searched for, each once; their lines are found in one pass.
inline constexpr std::array<std::string_view, 11> Indexed_Names = {
    "_cell_length_a",   "_cell_length_b",
    "_cell_length_c",   "_cell_angle_alpha",
    "_cell_angle_beta", "_cell_angle_gamma",
    "_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt",
    "_symmetry_space_group_name_hall", "_space_group_name_hall",
    "_chemical_formula_sum"};

/// The indexed names by their second letter, by character code, either case: a bit for
/// each name (an underscore followed by another letter begins none of them).
inline constexpr std::array<uint16_t, 256> Indexed_By_Second_Letter = [] {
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
/// name as the name of an item, case aside. Comments, the lines of text fields and quoted
/// values are no data and are never searched. Over the window of tokens it was made with,
/// it answers for the indexed names from a table filled from the window's data names.
class Item_Search {
 public:
  explicit Item_Search(const Line_Views& lines) : lines_(&lines) { Mark_Lines(); }
  /// The search with the table of the window `w`, the tokens of lines first..last.
  Item_Search(const Line_Views& lines, int32_t first, int32_t last, const CIF_Window& w) : lines_(&lines) {
    Mark_Lines();
    first_ = std::max(first, 1);
    last_ = std::min(last, lines.Count());
    // The tokens tell text fields from the first line of the window on, the search from the
    // first line of the file: a window that begins inside a text field has no table.
    if (first_ > last_ || field_[static_cast<std::size_t>(first_)] == Field_Inside ||
        field_[static_cast<std::size_t>(first_)] == Field_Closes)
      return;
    indexed_ = true;
    // The names not yet found, a bit each.
    uint32_t missing = (1u << Indexed_Names.size()) - 1;
    // An item's name begins a value that is not quoted: it is a data name of the tokens, in
    // the order of the lines and of their values.
    for (const CIF_Token& t : w.tokens) {
      if (missing == 0) break;
      if (t.kind != CIF_Token_Kind::Name || t.text.size() < 2) continue;
      uint32_t tried = Indexed_By_Second_Letter[static_cast<unsigned char>(t.text[1])] & missing;
      if (tried == 0) continue;
      // A line the search passes over ("!" comments) gives none of its names.
      const std::string_view body = Data(t.line);
      if (body.empty() || t.text.data() < body.data() || t.text.data() >= body.data() + body.size()) continue;
      const auto p = static_cast<std::size_t>(t.text.data() - body.data());
      const std::string_view rest = body.substr(p);
      for (; tried != 0; tried &= tried - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(tried));
        const std::string_view name = Indexed_Names[k];
        // The names of one kind differ at their ends ("_cell_length_a", "_cell_length_b"):
        // the last letter is tried before the whole name.
        if (rest.size() < name.size() || CIF_Name_Char(rest[name.size() - 1]) != name.back()) continue;
        if (!Begins_With_Name(rest, name) || !CIF_Value_Begins_At(body, p)) continue;
        line_of_[k] = t.line;
        found_[k] = Item_At(body, p, t.line);
        missing &= ~(1u << k);
      }
    }
  }

  const Line_Views& Lines() const { return *lines_; }

  /// The data of line `number` the search reads: none for a line of a text field, a blank
  /// line or a comment.
  std::string_view Data(int32_t number) const {
    if (number < 1 || number > lines_->Count()) return {};
    const std::string_view line = (*lines_)[number];
    switch (field_[static_cast<std::size_t>(number)]) {
      case Field_None: return Searched_Text(line);
      // What follows the semicolon that closes a field is data again.
      case Field_Closes: return Searched_Text(line.substr(1));
      default: return {};
    }
  }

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
      const std::string_view body = Data(i);
      const std::size_t at = Name_Place(body, name);
      if (at != std::string_view::npos) return Item_At(body, at, i);
    }
    return {};
  }

  /// The value that stands alone after the name of an item of line `line` without a value
  /// on its line, within lines up to `end`: the data of the next line that holds data, or the
  /// text of a text field that opens first (its first line that is not blank); nothing when
  /// the next data begin another item, a loop or a block.
  Item Following_Value(Item item, int32_t end) const {
    const int32_t last = std::min(end, lines_->Count());
    for (int32_t j = item.line + 1; j <= last; ++j) {
      if (field_[static_cast<std::size_t>(j)] == Field_Opens) {
        for (int32_t k = j; k <= last && (k == j || field_[static_cast<std::size_t>(k)] == Field_Inside); ++k) {
          const std::string_view text = Strip_View(k == j ? (*lines_)[k].substr(1) : (*lines_)[k]);
          if (text.empty()) continue;
          item.value = text;
          item.text_field = true;
          return item;
        }
        return item;
      }
      const std::string_view data = Data(j);
      if (data.empty()) continue;
      if (CIF_Begins_Item(data)) return item;
      item.value = CIF_Value_Text(data);
      return item;
    }
    return item;
  }

 private:
  static constexpr uint8_t Field_None = 0, Field_Opens = 1, Field_Inside = 2, Field_Closes = 3;

  /// The lines of text fields, told from the first line of the file on; the data of a line
  /// are cut from it when they are asked for.
  void Mark_Lines() {
    const std::span<const std::string_view> views = lines_->Views();
    field_.assign(views.size() + 1, Field_None);
    CIF_Text_Fields fields;
    for (std::size_t k = 1; k <= views.size(); ++k) {
      const std::string_view line = views[k - 1];
      // Most lines begin with another character than a semicolon, outside a field.
      if (!fields.Open() && (line.empty() || line[0] != ';')) continue;
      switch (fields.Next(line)) {
        case CIF_Text_Fields::Kind::Data: break;
        case CIF_Text_Fields::Kind::Opens: field_[k] = Field_Opens; break;
        case CIF_Text_Fields::Kind::Inside: field_[k] = Field_Inside; break;
        case CIF_Text_Fields::Kind::Closes: field_[k] = Field_Closes; break;
      }
    }
  }

  const Line_Views* lines_;
  std::vector<uint8_t> field_;  // [line], from 1: Field_None, Field_Opens, Field_Inside or Field_Closes
  bool indexed_ = false;
  int32_t first_ = 0, last_ = -1;
  std::array<int32_t, Indexed_Names.size()> line_of_{};
  std::array<Item, Indexed_Names.size()> found_{};
};

/// The single items of a block (structure_files_cif_items.cpp): an item found by name,
/// the cell, and the space-group symbols as the block writes them.
Item Find_Item(const Item_Search& search, int32_t& start, int32_t end, std::string_view name);
/// The six cell items of start..end, each found once, with its value read as a number.
struct Cell_Readings {
  std::array<Item, 6> items;
  std::array<CIF_Number_Type, 6> numbers;
};
Cell_Readings Read_Cell_Items(const Item_Search& search, int32_t start, int32_t end);
bool Cell_Values_Finite(const Cell_Readings& read);
bool Cell_Item_In_Range(const Item_Search& search, int32_t first, int32_t end, const Cell_Parameters& values);
std::string Normalise_HM_Suffix(const std::string& symbol);
std::string HM_Value(const Item_Search& search, int32_t& start, int32_t end, std::size_t symbol_length);
bool Names_Axes(const std::string& value);
std::string Hall_Value(const Item_Search& search, int32_t& start, int32_t end);
void Cell_Items(const Cell_Readings& read, int32_t& start, Cell_Parameters& cell, Cell_Parameters& sigmas,
                std::array<bool, 6>& given);
void Cell_Items(const Item_Search& search, int32_t& start, int32_t end, Cell_Parameters& cell,
                Cell_Parameters& sigmas);
bool Cell_Given(const std::array<bool, 6>& given, int32_t first);

// ----------------------------------------------------------------------------
// The tokens of a window of lines, and its loops (library/text/cif_tokens.hpp)
// ----------------------------------------------------------------------------
/// The tokens, loops and atom sites of a window of lines (structure_files_cif_loops.cpp).
void Scan_Window(const Line_Views& lines, int32_t first, int32_t last, CIF_Window& w);
/// False, with the error state set naming the name and both its lines, when the window gives
/// a data name twice (CIF_Name_Given_Twice).
bool Names_Given_Once(const CIF_Window& w);
const CIF_Loop* Loop_With(const CIF_Window& w, std::string_view name);
bool Report_Truncation(const CIF_Window& w, const CIF_Loop* loop);
bool Atom_Sites_Of(const CIF_Window& w, Atom_Site_List_Type& atoms, std::vector<int32_t>& lines);

// ----------------------------------------------------------------------------
// The symmetry of a data block
// ----------------------------------------------------------------------------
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

/// The symbols and the group of a block (structure_files_cif_symmetry.cpp).
Block_Symbols Symbols_Of(const Item_Search& search, int32_t first, int32_t last);
bool Block_Group(const CIF_Window& w, const Block_Symbols& symbols, const Cell_Parameters& cell,
                 Space_Group_Type& group, Setting_Move_Type& move);

}  // namespace orvl::cif_reading
