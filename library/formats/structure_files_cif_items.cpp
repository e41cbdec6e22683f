// structure_files_cif_items.cpp
// The single items of a CIF block: the item readers (cell, wavelength, pressure,
// temperature, Z, names, title, formula, space-group symbols). Each has its own small
// rules of where its value stands and which quotes it needs; the names are found by the
// item search, in one pass over the block for the names every block is searched for.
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
#include "library/formats/structure_files_cif_reading.hpp"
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
using namespace cif_reading;

namespace {

constexpr int32_t Formula_Word_Slots = 15;
constexpr std::size_t Formula_Word_Length = 10;

}  // namespace

/// The item search: the first line of start..end that holds the name; `start`
/// moves to it. A blank value is the value that stands alone on the lines after it.
Item cif_reading::Find_Item(const Item_Search& search, int32_t& start, int32_t end, std::string_view name) {
  Item item = search.Find(start, end, name);
  if (!item.found) return item;
  start = item.line;
  if (item.value.empty()) item = search.Following_Value(item, end);
  return item;
}

namespace {

/// True when the data of line `line` hold `name`.
bool Holds_Name(const Item_Search& search, int32_t line, std::string_view name) {
  return Name_Place(search.Data(line), name) != std::string_view::npos;
}

constexpr std::array<std::string_view, 6> Cell_Names = {"_cell_length_a",    "_cell_length_b",
                                                        "_cell_length_c",    "_cell_angle_alpha",
                                                        "_cell_angle_beta",  "_cell_angle_gamma"};

}  // namespace

cif_reading::Cell_Readings cif_reading::Read_Cell_Items(const Item_Search& search, int32_t start, int32_t end) {
  Cell_Readings read;
  for (std::size_t k = 0; k < Cell_Names.size(); ++k) {
    int32_t line = start;
    read.items[k] = Find_Item(search, line, end, Cell_Names[k]);
    if (read.items[k].found) read.numbers[k] = Read_CIF_Item_Number(read.items[k].value);
  }
  return read;
}

/// False, with the error state set, when a cell item holds a value that is not a finite
/// number (NaN, an infinity or beyond single precision) or no number at all ("5.64x",
/// "'5.64x'"): such a cell would otherwise be taken silently as the default one. A number in
/// any form of CIF ("+5.64", "'5.64'"), "?" and "." pass.
bool cif_reading::Cell_Values_Finite(const Cell_Readings& read) {
  for (std::size_t k = 0; k < Cell_Names.size(); ++k) {
    const std::string_view name = Cell_Names[k];
    const Item& item = read.items[k];
    if (!item.found || item.value.empty()) continue;
    switch (read.numbers[k].Kind) {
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
bool cif_reading::Cell_Item_In_Range(const Item_Search& search, int32_t first, int32_t end, const Cell_Parameters& values) {
  const Cell_Vector lengths{values[0], values[1], values[2]}, angles{values[3], values[4], values[5]};
  std::size_t k = 0;
  if (Cell_Parameters_Fault(lengths, angles, &k).empty()) return true;
  int32_t start = first;
  const Item item = Find_Item(search, start, end, Cell_Names[k]);
  return Cell_In_Range(lengths, angles, item.found ? item.line : 0);
}

namespace {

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
/// value on the name's line, or alone after it (on the next line, or in a text field, as CIF
/// lets it stand); false when the item is not there or gives no number ("?" and "." give
/// none). `start` moves to the item's line when it gives one.
bool Numeric_Item(const Item_Search& search, int32_t& start, int32_t end, std::string_view name, float& value,
                  float& sigma) {
  int32_t line = start;
  const Item item = Find_Item(search, line, end, name);
  if (!item.found) return false;
  const CIF_Number_Type number = Read_CIF_Item_Number(item.value);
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

}  // namespace

/// The Hermann-Mauguin symbol with its setting suffix normalised. ICSD ends its symbols
/// with a word S or Z: S is origin choice 1 of a group with two ("F d -3 m S"), Z the
/// second, which the plain symbol names, and both are the one origin of other groups
/// ("P 42/m m c S").
std::string cif_reading::Normalise_HM_Suffix(const std::string& symbol) {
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

namespace {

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
Item Find_Own_Item(const Item_Search& search, int32_t& start, int32_t end, std::string_view name) {
  const std::string parent = "_parent" + std::string(name);
  Item item = Find_Item(search, start, end, name);
  while (item.found && Holds_Name(search, item.line, parent) && item.line < end) {
    start = item.line + 1;
    item = Find_Item(search, start, end, name);
  }
  if (item.found && Holds_Name(search, item.line, parent)) return {};
  return item;
}

/// The value of a symbol that must stand in quotes: the text between them; a text field
/// is quoted by its semicolons.
std::string_view Quoted_Symbol(const Item& item) {
  return item.text_field ? item.value : Unquote(item.value, true);
}

}  // namespace

/// The Hermann-Mauguin symbol as the block writes it, its suffix untouched; the value is
/// cut to `symbol_length` once its quotes are removed.
std::string cif_reading::HM_Value(const Item_Search& search, int32_t& start, int32_t end, std::size_t symbol_length) {
  const int32_t entry = start;
  Item item = Find_Item(search, start, end, "_symmetry_space_group_name_h-m");
  if (item.value.empty()) {
    start = entry;
    item = Find_Own_Item(search, start, end, "_space_group_name_h-m_alt");
  }
  if (Is_Unknown(item.value.substr(0, Len_Trim(item.value)))) return {};
  const std::string symbol = Axes_Of_Remark(Trim_Text(Quoted_Symbol(item)));
  // A change of basis in brackets takes the symbol past its field: it is read whole.
  if (symbol.find('(') != std::string::npos) return Trim_Text(symbol);
  return Trim_Text(symbol.substr(0, symbol_length));
}

/// True when a symbol's suffix names its axes (H or R, also as S or Z settings of them).
bool cif_reading::Names_Axes(const std::string& value) {
  const std::string v = Upper_Case(Trim_Text(value));
  if (v.size() < 3) return false;
  const char c1 = v.back(), c2 = v[v.size() - 2];
  return c1 == 'H' || c1 == 'R' || ((c1 == 'S' || c1 == 'Z') && (c2 == 'H' || c2 == 'R'));
}

/// The Hall symbol of start..end: _symmetry_space_group_name_Hall, else
/// _space_group_name_Hall, in quotes.
std::string cif_reading::Hall_Value(const Item_Search& search, int32_t& start, int32_t end) {
  const int32_t entry = start;
  Item item = Find_Item(search, start, end, "_symmetry_space_group_name_hall");
  std::string_view value = Is_Unknown(item.value) ? std::string_view() : Quoted_Symbol(item);
  if (Is_Blank(value)) {
    // The shorter name is part of the longer one: it is searched from the entry line,
    // passing over the lines that hold the longer name.
    start = entry;
    item = Find_Own_Item(search, start, end, "_space_group_name_hall");
    while (item.found && Holds_Name(search, item.line, "_symmetry_space_group_name_hall") && item.line < end) {
      start = item.line + 1;
      item = Find_Own_Item(search, start, end, "_space_group_name_hall");
    }
    if (!item.found || Holds_Name(search, item.line, "_symmetry_space_group_name_hall")) item = {};
    value = Is_Unknown(item.value) ? std::string_view() : Quoted_Symbol(item);
  }
  return Trim_Text(value);
}

// ----------------------------------------------------------------------------
// Item readers on views
// ----------------------------------------------------------------------------
/// The cell items; `given` tells which of the six gave a value (the others keep the
/// defaults 1, 1, 1, 90, 90, 90).
void cif_reading::Cell_Items(const Cell_Readings& read, int32_t& start, Cell_Parameters& cell, Cell_Parameters& sigmas,
                             std::array<bool, 6>& given) {
  cell = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  sigmas = {};
  given = {};
  for (std::size_t k = 0; k < Cell_Names.size(); ++k) {
    if (!read.items[k].found || !read.numbers[k].Is_Number()) continue;
    cell[k] = read.numbers[k].Value;
    sigmas[k] = read.numbers[k].Sigma;
    given[k] = true;
    start = read.items[k].line;
  }
}

void cif_reading::Cell_Items(const Item_Search& search, int32_t& start, int32_t end, Cell_Parameters& cell,
                Cell_Parameters& sigmas) {
  std::array<bool, 6> given{};
  Cell_Items(Read_Cell_Items(search, start, end), start, cell, sigmas, given);
}

namespace {

/// The names of the cell items that gave no value, of `from` to `to` (from 0), joined.
std::string Names_Not_Given(const std::array<bool, 6>& given, std::size_t from, std::size_t to) {
  std::string names;
  for (std::size_t k = from; k <= to; ++k)
    if (!given[k]) names += (names.empty() ? "" : ", ") + std::string(Cell_Names[k]);
  return names;
}

}  // namespace

/// False, with the error state set, when the block at line `first` gives no value of a
/// cell length: its structure would otherwise stand in the cell 1 1 1. (An angle not
/// given is 90 degrees.)
bool cif_reading::Cell_Given(const std::array<bool, 6>& given, int32_t first) {
  const std::string lengths = Names_Not_Given(given, 0, 2);
  if (lengths.empty()) return true;
  Set_Formats_Error(" => No cell in the data block" + Line_Reference(first) + ": no value of " + lengths);
  return false;
}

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
  Item item = Find_Item(search, start, end, "_chemical_name_common");
  if (item.value.empty()) item = Find_Item(search, start, end, "_chemical_name_systematic");
  if (item.value == "; ?" || item.value == "#") return;
  name = Unquote(item.value, false);
}

void Get_CIF_Title(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& title) {
  title.clear();
  const Line_Views views(lines);
  const Item_Search search(views);
  const Item item = Find_Item(search, start, end, "_publ_section_title");
  // A title in a text field is the field's first line (its value "; ?" when it says none).
  const std::string_view value = item.value;
  if (value == "; ?" || value == "#" || (item.text_field && value == "?")) return;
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
  const Item item = Find_Item(Item_Search(views), start, end, "_chemical_formula_sum");
  const std::string_view value = item.value;
  // The formula stands in single quotes, or in a text field.
  std::string_view inside = value;
  if (value.empty() || value[0] == '?' || (!item.text_field && !Between_Quotes(value, '\'', inside))) return;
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

}  // namespace orvl
