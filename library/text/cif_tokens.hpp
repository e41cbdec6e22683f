// cif_tokens.hpp
// The lines of a CIF file as every reader of the suite cuts them: values apart by blanks,
// tabs and line ends; a quoted value runs to its quote before a blank or the end of the line;
// a "#" that begins a value begins a comment, which ends the line's data; a line that begins
// with a semicolon opens a text field that the next such line closes, and the lines between
// are text. Comments and text fields are never data: no data name is looked for in them.
// Above the lines, the tokens of a window of lines, its loops (their names, then their
// values row by row, however the rows are laid over the lines) and its single items.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/cif_names.hpp"

namespace orvl {

// ----------------------------------------------------------------------------
// Lines
// ----------------------------------------------------------------------------
/// Where the comment of a CIF line begins: the first "#" that begins a value as
/// Next_CIF_Value cuts the line (a "#" inside a word or inside quotes is text); npos when the
/// line holds none.
std::size_t CIF_Comment_Place(std::string_view line);

/// The data of a CIF line outside text fields: the line up to its comment, without its
/// leading and trailing blanks (and the carriage return of a CR LF end).
std::string_view CIF_Line_Data(std::string_view line);

/// True when a value of `text`, as Next_CIF_Value cuts it, is a data name or a reserved word
/// of CIF (loop_, data_, save_, global_, stop_): where the value of an item ends and the next
/// item, loop or block begins.
bool CIF_Name_Or_Reserved(std::string_view value);

/// True when the first value of `data` (a line's data) is a data name or a reserved word, not
/// in quotes: the line begins another item, a loop or a block, and holds no value of the item
/// before it.
bool CIF_Begins_Item(std::string_view data);

/// The value text of a single item on its line: `rest` is what follows the item's name; the
/// value runs to the comment, or to the next data name or reserved word that begins a value
/// (a second item on the line), without the blanks around it.
std::string_view CIF_Value_Text(std::string_view rest);

/// True when a value of `data` (a line's data), as Next_CIF_Value cuts it, begins at `at`
/// without a quote: a data name there names an item; inside a quoted value or a word it is
/// text, as it is in a comment or a text field.
bool CIF_Value_Begins_At(std::string_view data, std::size_t at);

/// Where the data name `name` (lower case) first stands in `data` (a line's data) as the name
/// of an item, either spelling, case aside: at the beginning of a value that is not quoted
/// (CIF_Value_Begins_At); npos when it does not.
std::size_t CIF_Item_Name_Place(std::string_view data, std::string_view name);

/// The text fields of a file, told line by line: fed the lines in file order, it says what
/// each one is.
class CIF_Text_Fields {
 public:
  enum class Kind { Data, Opens, Inside, Closes };
  /// What `line`, the next line of the file, is: Opens for a line that opens a text field
  /// (its text the rest of the line after the semicolon), Inside for a line of the field,
  /// Closes for the line that closes it (what follows its semicolon is data again), Data for
  /// every other line.
  Kind Next(std::string_view line) {
    if (line.empty() || line[0] != ';') return open_ ? Kind::Inside : Kind::Data;
    open_ = !open_;
    return open_ ? Kind::Opens : Kind::Closes;
  }
  bool Open() const { return open_; }

 private:
  bool open_ = false;
};

// ----------------------------------------------------------------------------
// Data names compared
// ----------------------------------------------------------------------------
/// True when the text begins with the data name, the two compared as data names are (either
/// spelling of an item, case aside).
inline bool Begins_With_CIF_Name(std::string_view text, std::string_view name) {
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
inline bool Same_CIF_Item(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) return Begins_With_CIF_Name(a, b);
  return Same_CIF_Name(a, b);
}

// ----------------------------------------------------------------------------
// Tokens, loops and items of a window of lines
// ----------------------------------------------------------------------------
enum class CIF_Token_Kind { Name, Value, Loop, Data, Other };

/// A token: a view of its text in the lines (a value without its quotes), or of a text
/// field of several lines joined in the window's own storage.
struct CIF_Token {
  CIF_Token_Kind kind = CIF_Token_Kind::Value;
  int32_t line = 0;
  std::string_view text;
};

/// One loop: its names and its values row by row, runs of the window's tokens.
struct CIF_Loop {
  std::span<const CIF_Token> names;
  std::span<const CIF_Token> values;
  int32_t line = 0;            // the line of "loop_" (of the first item of a category given as pairs)
  int32_t incomplete_row = 0;  // line of a last row with fewer values than names; 0 when none
  bool pairs = false;          // a category given as items outside loops: the one-row loop it is

  /// Column (from 0) of the lower-case `name`; -1 when the loop has no such name.
  int32_t Column(std::string_view name) const {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (Same_CIF_Item(names[k].text, name)) return static_cast<int32_t>(k);
    return -1;
  }
  std::size_t Rows() const { return names.empty() ? 0 : values.size() / names.size(); }
  const CIF_Token& At(std::size_t row, int32_t column) const {
    return values[row * names.size() + static_cast<std::size_t>(column)];
  }
  std::string_view Value(std::size_t row, int32_t column) const { return At(row, column).text; }
};

/// A category given as items outside loops, as the one-row loop it is: its names and values
/// in the order of the file, the first of a name given twice.
struct CIF_Pairs_Loop {
  std::vector<CIF_Token> names, values;
  CIF_Loop loop;
};

/// The data items of a window: its tokens, its loops and the items outside loops.
struct CIF_Window {
  std::vector<CIF_Token> tokens;
  // The joined lines of text fields of several lines, each held where its tokens view it
  // (a window without any allocates nothing for them).
  std::vector<std::unique_ptr<std::string>> text_fields;
  std::vector<CIF_Loop> loops;
  std::vector<std::size_t> items;   // token of the name of each item outside loops (its value follows)
  int32_t open_text_field = 0;      // the line of a text field that is never closed; 0 when none
  /// The categories given as pairs that a reader asked for (CIF_Loop_With), made once each.
  mutable std::vector<std::unique_ptr<CIF_Pairs_Loop>> pair_loops;

  std::string_view Item_Name(std::size_t k) const { return tokens[items[k]].text; }
  const CIF_Token& Item_Value(std::size_t k) const { return tokens[items[k] + 1]; }
  /// The value of the last item `name` outside loops (lower case); nullptr when there is none.
  const CIF_Token* Last_Item(std::string_view name) const {
    for (std::size_t k = items.size(); k-- > 0;)
      if (Same_CIF_Item(Item_Name(k), name)) return &Item_Value(k);
    return nullptr;
  }
};

/// A data name that a window gives twice, and its two lines.
struct CIF_Name_Twice {
  std::string_view name;
  int32_t first_line = 0, second_line = 0;
};

/// The first data name (by its second line) of an item outside loops that the window gives
/// twice in the same spelling, case aside; no name when each is given once. (A second loop
/// of a category is the loops' readers' to take or refuse.) CIF names each item of a block once: of an item given twice, neither value is
/// the block's. Its names in the other dictionary's spelling ("_cell.length_a" beside
/// "_cell_length_a"), as some writers add them, are not the same spelling.
CIF_Name_Twice CIF_Name_Given_Twice(const CIF_Window& w);

/// The tokens, loops and items of lines first..last (numbered from 1: `lines[0]` is line 1);
/// the scan ends at the second data block it meets.
void Scan_CIF_Window(std::span<const std::string_view> lines, int32_t first, int32_t last, CIF_Window& w);

/// The lines (from 1) that open the data blocks of the lines: "data_" lines outside text
/// fields, in file order.
std::vector<int32_t> CIF_Block_Lines(std::span<const std::string_view> lines);

/// The first loop holding `name` (lower case) in the data blocks of the lines, as
/// CIF_Loop_With finds it (a category given as pairs too), scanned into `w` block by block
/// (the whole text as one block when it has no "data_" line); nullptr, with `w` the first
/// block, when no block holds it.
const CIF_Loop* Scan_To_Loop_With(std::span<const std::string_view> lines, std::string_view name, CIF_Window& w);

/// The first loop of the window holding `name` (lower case); when no loop does and the window
/// gives `name` as an item outside loops, its category given as pairs, as the one-row loop it
/// is (the items of the window of that category, CIF_Category_Head); nullptr when neither.
const CIF_Loop* CIF_Loop_With(const CIF_Window& w, std::string_view name);

/// Every loop of the window holding `name` (lower case), in file order; when none does, the
/// one-row loop of its category given as pairs, as CIF_Loop_With finds it; empty when neither.
std::vector<const CIF_Loop*> CIF_Loops_With(const CIF_Window& w, std::string_view name);

}  // namespace orvl
