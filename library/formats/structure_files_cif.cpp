// structure_files_cif.cpp
// The CIF reader: the item readers (cell, wavelength, pressure, temperature, Z,
// names, title, formula, space-group symbols, symmetry operators, atom sites
// with their anisotropic loop) and the reading of one data block as a structure.
// The single items (cell, names, symbols) each have their own small rules of where
// their value stands and which quotes it needs. The loops (operators, atom sites,
// anisotropic values) are read from the tokens of the block, as CIF writes them:
// comments, quoted and unquoted values, text fields, rows over several lines; a
// loop ends at the next name, loop or block, and a short last row is an error.
// The group comes from the block's operator loop, its symbols serving without one.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_range.hpp"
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
// Item values
// ----------------------------------------------------------------------------
struct Item {
  bool found = false;
  int32_t line = 0;      // line of the item
  std::string value;     // the rest of its line after the name, left-adjusted
};

/// The item search: the first line of start..end that holds the name; `start`
/// moves to it. With `next_line`, a blank value is the following line.
Item Find_Item(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string_view name,
               bool next_line) {
  Item item;
  const int32_t before = start;
  Read_Keyword_Text(lines, start, end, name, item.value);
  item.found = start != before || !Is_Blank(item.value) || (start >= 1 && start <= end && Keyword_Line(lines, start, name));
  if (!item.found) return item;
  item.line = start;
  item.value = Strip_Text(item.value);
  if (next_line && item.value.empty() && start < end) item.value = Strip_Text(Line_Of(lines, start + 1));
  return item;
}

/// False, with the error state set, when a cell item of first..end holds a value that
/// is not a finite number (NaN, an infinity or beyond single precision): such a cell
/// would otherwise be taken silently as the default one.
bool Cell_Values_Finite(const std::vector<std::string>& lines, int32_t first, int32_t end) {
  for (std::string_view name : {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha",
                                "_cell_angle_beta", "_cell_angle_gamma"}) {
    int32_t start = first;
    const Item item = Find_Item(lines, start, end, name, false);
    if (!item.found) continue;
    if (!Non_Finite_Number_Word(item.value.substr(0, item.value.find_first_of(" (\t")))) continue;
    Set_Formats_Error(" => Cell parameter " + std::string(name) + " is not a finite number" +
                      Line_Reference(item.line));
    return false;
  }
  return true;
}

/// False, with the error state set naming the item's line, when the cell read from
/// first..end lies outside the physical range.
bool Cell_Item_In_Range(const std::vector<std::string>& lines, int32_t first, int32_t end,
                        const Cell_Parameters& values) {
  static constexpr std::array<std::string_view, 6> names = {"_cell_length_a",   "_cell_length_b",
                                                            "_cell_length_c",   "_cell_angle_alpha",
                                                            "_cell_angle_beta", "_cell_angle_gamma"};
  const Cell_Vector lengths{values[0], values[1], values[2]}, angles{values[3], values[4], values[5]};
  std::size_t k = 0;
  if (Cell_Parameters_Fault(lengths, angles, &k).empty()) return true;
  int32_t start = first;
  const Item item = Find_Item(lines, start, end, names[k], false);
  return Cell_In_Range(lengths, angles, item.found ? item.line : 0);
}

/// The text between the first and the last `quote`; false when there is no such pair.
bool Between_Quotes(const std::string& value, char quote, std::string& inside) {
  const std::size_t a = value.find(quote);
  const std::size_t b = value.rfind(quote);
  if (a == std::string::npos || b == a) return false;
  inside = value.substr(a + 1, b - a - 1);
  return true;
}

/// The quote rule: single quotes first, then double quotes; without a pair the value
/// stays (quotes optional) or is made blank (quotes required).
std::string Unquote(const std::string& value, bool required) {
  std::string inside;
  if (Between_Quotes(value, '\'', inside) || Between_Quotes(value, '"', inside)) return inside;
  return required ? std::string() : value;
}

/// One number (with its standard deviation) from the item's line; false when the
/// line does not give exactly one.
bool Numeric_Item(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string_view name,
                  float& value, float& sigma) {
  std::vector<float> v, s;
  int32_t n = 0;
  const int32_t entry = start;
  Read_Keyword_Values_Std(lines, start, end, name, v, s, n);
  if (n == 0) {
    // CIF lets a value stand alone on the line after its name.
    int32_t line = entry;
    const Item item = Find_Item(lines, line, end, name, false);
    if (item.found && item.value.empty() && line < end) {
      const std::string next = Strip_Text(Line_Of(lines, line + 1));
      if (!next.empty() && next[0] != '_' && next[0] != '#' && next[0] != ';') {
        Get_Values_With_Std(next, v, s, n);
        if (Text_Error) n = 0;
        if (n == 1) start = line;
      }
    }
  }
  if (n != 1) return false;
  value = v[0];
  sigma = s[0];
  return true;
}

/// The Hermann-Mauguin symbol with its setting suffix normalised.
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
bool Is_Unknown(const std::string& value);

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

/// The Hermann-Mauguin symbol as the block writes it, its suffix untouched; the value is
/// cut to `symbol_length` once its quotes are removed.
std::string HM_Value(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::size_t symbol_length) {
  const int32_t entry = start;
  std::string value = Find_Item(lines, start, end, "_symmetry_space_group_name_H-M", false).value;
  if (value.empty()) {
    start = entry;
    value = Find_Item(lines, start, end, "_space_group_name_H-M_alt", true).value;
  }
  if (Is_Unknown(Trim_Text(value))) return {};
  return Trim_Text(Axes_Of_Remark(Trim_Text(Unquote(value, true))).substr(0, symbol_length));
}

/// True when a symbol's suffix names its axes (H or R, also as S or Z settings of them).
bool Names_Axes(const std::string& value) {
  const std::string v = Upper_Case(Trim_Text(value));
  if (v.size() < 3) return false;
  const char c1 = v.back(), c2 = v[v.size() - 2];
  return c1 == 'H' || c1 == 'R' || ((c1 == 'S' || c1 == 'Z') && (c2 == 'H' || c2 == 'R'));
}

/// "?" and "#" stand for no value.
bool Is_Unknown(const std::string& value) { return value == "?" || value == "#"; }

// ----------------------------------------------------------------------------
// The tokens of a window of lines, and its loops
// ----------------------------------------------------------------------------
enum class Token_Kind { Name, Value, Loop, Data, Other };

struct CIF_Token {
  Token_Kind kind = Token_Kind::Value;
  int32_t line = 0;
  std::string text;  // a name in lower case; a value without its quotes
};

/// One loop: its names (lower case) and its values row by row.
struct CIF_Loop {
  std::vector<std::string> names;
  std::vector<const CIF_Token*> values;
  int32_t line = 0;            // the line of "loop_"
  int32_t incomplete_row = 0;  // line of a last row with fewer values than names; 0 when none

  /// Column (from 0) of `name`; -1 when the loop has no such name.
  int32_t Column(std::string_view name) const {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] == name) return static_cast<int32_t>(k);
    return -1;
  }
  std::size_t Rows() const { return names.empty() ? 0 : values.size() / names.size(); }
  const std::string& Value(std::size_t row, int32_t column) const {
    return values[row * names.size() + static_cast<std::size_t>(column)]->text;
  }
};

/// The data items of a window: its tokens, its loops and the items outside loops.
struct CIF_Window {
  std::vector<CIF_Token> tokens;
  std::vector<CIF_Loop> loops;
  std::vector<std::pair<std::string, const CIF_Token*>> items;  // name, value
  int32_t open_text_field = 0;  // the line of a text field that is never closed; 0 when none
};

bool Begins_With(std::string_view text, std::string_view head) { return text.compare(0, head.size(), head) == 0; }

bool Is_Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Begins_No_Case(std::string_view text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (std::size_t k = 0; k < head.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[k])) != head[k]) return false;
  return true;
}

CIF_Token Word_Token(std::string_view word, int32_t line) {
  CIF_Token t;
  t.line = line;
  if (word[0] == '_') {
    t.kind = Token_Kind::Name;
    t.text = Lower_Case(word);
    return t;
  }
  if (Begins_No_Case(word, "data_")) t.kind = Token_Kind::Data;
  else if (word.size() == 5 && Begins_No_Case(word, "loop_")) t.kind = Token_Kind::Loop;
  else if (Begins_No_Case(word, "save_") || Begins_No_Case(word, "global_") || Begins_No_Case(word, "stop_"))
    t.kind = Token_Kind::Other;
  t.text = std::string(word);
  return t;
}

/// The tokens of one line from column `from` (from 0): comments dropped, quoted values
/// without their quotes (a quote closes only before a blank or the end of the line).
void Scan_Line(std::string_view s, std::size_t from, int32_t line, std::vector<CIF_Token>& tokens) {
  std::size_t i = from;
  const std::size_t n = s.size();
  while (i < n) {
    if (Is_Space(s[i])) {
      ++i;
      continue;
    }
    if (s[i] == '#') return;
    if (s[i] == '\'' || s[i] == '"') {
      const char quote = s[i];
      std::size_t j = i + 1;
      while (j < n && !(s[j] == quote && (j + 1 == n || Is_Space(s[j + 1])))) ++j;
      tokens.push_back({Token_Kind::Value, line, std::string(s.substr(i + 1, std::min(j, n) - i - 1))});
      i = j + 1;
      continue;
    }
    std::size_t j = i;
    while (j < n && !Is_Space(s[j])) ++j;
    tokens.push_back(Word_Token(s.substr(i, j - i), line));
    i = j;
  }
}

/// The tokens of lines first..last; a line that begins with a semicolon opens a text
/// field that the next such line closes.
void Scan_Tokens(const std::vector<std::string>& lines, int32_t first, int32_t last, CIF_Window& w) {
  for (int32_t i = first; i <= last; ++i) {
    const std::string& s = Line_Of(lines, i);
    if (s.empty() || s[0] != ';') {
      Scan_Line(s, 0, i, w.tokens);
      continue;
    }
    CIF_Token field{Token_Kind::Value, i, s.substr(1)};
    int32_t close = i + 1;
    while (close <= last && (Line_Of(lines, close).empty() || Line_Of(lines, close)[0] != ';')) {
      field.text += '\n';
      field.text += Line_Of(lines, close);
      ++close;
    }
    w.tokens.push_back(std::move(field));
    if (close > last) {
      w.open_text_field = i;
      return;
    }
    Scan_Line(Line_Of(lines, close), 1, close, w.tokens);
    i = close;
  }
}

/// The loops and the single items of the tokens; the scan ends at the next data block.
void Group_Tokens(CIF_Window& w) {
  const std::vector<CIF_Token>& t = w.tokens;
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
      ++k;
      while (k < t.size() && t[k].kind == Token_Kind::Name) loop.names.push_back(t[k++].text);
      while (k < t.size() && t[k].kind == Token_Kind::Value) loop.values.push_back(&t[k++]);
      if (!loop.names.empty() && loop.values.size() % loop.names.size() != 0)
        loop.incomplete_row = loop.values[loop.Rows() * loop.names.size()]->line;
      w.loops.push_back(std::move(loop));
      continue;
    }
    if (t[k].kind == Token_Kind::Name && k + 1 < t.size() && t[k + 1].kind == Token_Kind::Value) {
      w.items.emplace_back(t[k].text, &t[k + 1]);
      k += 2;
      continue;
    }
    ++k;
  }
}

CIF_Window Scan_Window(const std::vector<std::string>& lines, int32_t first, int32_t last) {
  CIF_Window w;
  last = Line_Range(lines, first, last).Last();
  w.tokens.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)) * 4);
  Scan_Tokens(lines, first, last, w);
  Group_Tokens(w);
  return w;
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
  std::string At(std::size_t item) const {
    return column[item] < 0 ? std::string() : loop.Value(row, column[item]).substr(0, Row_Word_Length);
  }
  bool Has(std::size_t item) const { return column[item] >= 0; }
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

/// A word read as a value with its standard deviation; "?", "." and the like read as 0.
Value_Sigma Word_Value(const std::string& word) {
  // The reader zeroes the number lists on entry: they are kept between the words.
  thread_local std::vector<float> v, s;
  int32_t n = 0;
  Get_Values_With_Std(word, v, s, n);
  if (n < 1) return {};
  return {v[0], s[0]};
}

/// The atom of a row; `formula` holds the elements of the block's formula, which decide
/// the element of a label when the row names no species.
Atom_Site_Type Atom_From_Row(const Loop_Row<Site_Items>& r, const std::vector<std::string>& formula) {
  Atom_Site_Type atom;
  Init_Atom(atom);
  atom.Label = r.At(Label).substr(0, Atom_Label_Length);
  const std::string type = r.Has(Type) ? Trim_Text(r.At(Type)) : std::string();
  const bool typed = !type.empty() && type != "?" && type != ".";
  atom.Chem_Symbol = typed ? Chem_Symbol_Of(type, "1234567890+-") : Element_Of_Label(atom.Label, formula);
  atom.Scat_Symbol = typed ? Trim_Text(type.substr(0, Atom_Scat_Length)) : atom.Chem_Symbol;
  for (std::size_t k = 0; k < 3; ++k) {
    const Value_Sigma p = Word_Value(r.At(X + k));
    atom.Pos[k] = p.value;
    atom.Pos_Sigma[k] = p.sigma;
  }
  if (r.Has(Occupancy)) {
    const Value_Sigma o = Word_Value(r.At(Occupancy));
    atom.Occ = o.value;
    atom.Occ_Sigma = o.sigma;
  } else {
    atom.Occ = 1.0f;
    atom.Occ_Sigma = 0.0f;
  }
  if (r.Has(U_Iso)) {
    const Value_Sigma u = Word_Value(r.At(U_Iso));
    atom.Ueq = u.value;
    atom.Biso = u.value * Eight_Pi2;
    atom.Biso_Sigma = u.sigma * Eight_Pi2;
  } else if (r.Has(B_Iso)) {
    const Value_Sigma b = Word_Value(r.At(B_Iso));
    atom.Ueq = b.value / Eight_Pi2;
    atom.Biso = b.value;
    atom.Biso_Sigma = b.sigma;
  }
  atom.Aniso_Kind = "u_ij";
  return atom;
}

/// The error of a loop whose last row is short, or of a text field never closed.
bool Report_Truncation(const CIF_Window& w, const CIF_Loop* loop) {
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

/// A loop made of the atom-site items that stand alone (a structure of one atom).
CIF_Loop Single_Site(const CIF_Window& w) {
  CIF_Loop loop;
  for (const auto& [name, value] : w.items) {
    if (!Begins_With(name, "_atom_site_") || Begins_With(name, "_atom_site_aniso_") || loop.Column(name) >= 0) continue;
    loop.names.push_back(name);
    loop.values.push_back(value);
  }
  return loop;
}

enum class Sites_Read { Read, No_Loop, Truncated };

/// The rows of the atom-site loop.
Sites_Read Read_Site_Loop(const CIF_Window& w, std::vector<Atom_Site_Type>& atoms) {
  const CIF_Loop* loop = Loop_With(w, Site_Names[Label]);
  CIF_Loop single;
  if (!loop) {
    single = Single_Site(w);
    if (single.Column(Site_Names[Label]) < 0) return Sites_Read::No_Loop;
    loop = &single;
  }
  const auto column = Loop_Columns(*loop, Site_Names);
  if (column[X] < 0 || column[Y] < 0 || column[Z] < 0) return Sites_Read::No_Loop;
  if (Report_Truncation(w, loop)) return Sites_Read::Truncated;
  std::vector<std::string> formula;
  for (const auto& [name, value] : w.items)
    if (name == "_chemical_formula_sum") formula = Formula_Elements(value->text);
  atoms.reserve(loop->Rows());
  for (std::size_t row = 0; row < loop->Rows(); ++row) atoms.push_back(Atom_From_Row({*loop, row, column}, formula));
  return Sites_Read::Read;
}

/// The anisotropic values, each row to the first atom of its label not yet anisotropic.
bool Read_Aniso_Loop(const CIF_Window& w, std::vector<Atom_Site_Type>& atoms) {
  const CIF_Loop* loop = Loop_With(w, Aniso_Names[A_Label]);
  if (!loop) return true;
  const auto column = Loop_Columns(*loop, Aniso_Names);
  if (std::any_of(column.begin(), column.end(), [](int32_t c) { return c < 0; })) return true;
  if (Report_Truncation(w, loop)) return false;
  for (std::size_t row = 0; row < loop->Rows(); ++row) {
    const Loop_Row<Aniso_Items> r{*loop, row, column};
    const std::string label = r.At(A_Label);
    auto atom = std::find_if(atoms.begin(), atoms.end(), [&](const Atom_Site_Type& a) {
      return a.Thermal_Kind != "aniso" && Trim_Text(a.Label) == label;
    });
    if (atom == atoms.end()) continue;
    for (std::size_t k = 0; k < 6; ++k) {
      const Value_Sigma u = Word_Value(r.At(U11 + k));
      atom->Aniso[k] = u.value;
      atom->Aniso_Sigma[k] = u.sigma;
    }
    atom->Thermal_Kind = "aniso";
    atom->Biso = 0.0f;
    atom->Biso_Sigma = 0.0f;
  }
  return true;
}

/// The first fully occupied atom first; the occupancies stay as the file gives them.
void Fully_Occupied_First(std::vector<Atom_Site_Type>& atoms) {
  auto full = std::find_if(atoms.begin(), atoms.end(),
                           [](const Atom_Site_Type& a) { return std::fabs(a.Occ - 1.0f) <= Full_Occupancy_Tolerance; });
  if (full != atoms.end() && full != atoms.begin()) std::iter_swap(atoms.begin(), full);
}

/// The atoms of a window; false with the error state set when they cannot be read.
bool Atom_Sites_Of(const CIF_Window& w, Atom_Site_List_Type& atoms) {
  atoms.Atom_Count = 0;
  atoms.Atoms.clear();
  std::vector<Atom_Site_Type> read;
  switch (Read_Site_Loop(w, read)) {
    case Sites_Read::Read: break;
    case Sites_Read::No_Loop: Set_Formats_Error(" Error reading atoms"); return false;
    case Sites_Read::Truncated: return false;
  }
  if (!Read_Aniso_Loop(w, read)) return false;
  Fully_Occupied_First(read);
  atoms.Atom_Count = static_cast<int32_t>(read.size());
  atoms.Atoms = std::move(read);
  return true;
}

// ----------------------------------------------------------------------------
// Symmetry operators
// ----------------------------------------------------------------------------
constexpr std::array<std::string_view, 2> Operator_Names = {"_symmetry_equiv_pos_as_xyz",
                                                            "_space_group_symop_operation_xyz"};

/// The operator texts of a window: the values of its operator loop, or the one
/// operator of an item outside a loop. `last_line` receives the line of the last one.
bool Operators_Of(const CIF_Window& w, std::vector<std::string>& operators, int32_t& last_line) {
  operators.clear();
  last_line = 0;
  auto add = [&](const CIF_Token& value) {
    const std::string text = Trim_Text(Strip_Text(value.text).substr(0, CIF_Operator_Length));
    if (text.empty() || text == "?" || text == ".") return;
    operators.push_back(text);
    last_line = value.line;
  };
  for (std::string_view name : Operator_Names) {
    if (const CIF_Loop* loop = Loop_With(w, name)) {
      if (Report_Truncation(w, loop)) return false;
      const int32_t column = loop->Column(name);
      for (std::size_t row = 0; row < loop->Rows(); ++row)
        add(*loop->values[row * loop->names.size() + static_cast<std::size_t>(column)]);
      return true;
    }
    for (const auto& [item, value] : w.items)
      if (item == name) {
        add(*value);
        return true;
      }
  }
  return true;
}

}  // namespace

// ----------------------------------------------------------------------------
// Numeric items
// ----------------------------------------------------------------------------
void Get_CIF_Cell_Items(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell,
                        Cell_Parameters& sigmas) {
  static constexpr std::array<std::string_view, 6> names = {"_cell_length_a",    "_cell_length_b",
                                                            "_cell_length_c",    "_cell_angle_alpha",
                                                            "_cell_angle_beta",  "_cell_angle_gamma"};
  cell = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  sigmas = {};
  const int32_t from = start;
  for (std::size_t k = 0; k < names.size(); ++k) {
    int32_t line = from;
    float value = 0.0f, sigma = 0.0f;
    if (!Numeric_Item(lines, line, end, names[k], value, sigma)) continue;
    cell[k] = value;
    sigmas[k] = sigma;
    start = line;
  }
}

void Get_CIF_Cell_Items(const std::vector<std::string>& lines, int32_t& start, int32_t end, Cell_Parameters& cell) {
  Cell_Parameters sigmas{};
  Get_CIF_Cell_Items(lines, start, end, cell, sigmas);
}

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
  if (!Numeric_Item(lines, start, end, "_cell_formula_units_Z", value, sigma)) return;
  // Values beyond the integer range cannot be counts of formula units.
  if (std::isfinite(value) && std::fabs(value) < 2.0e9f) z = static_cast<int32_t>(value);
}

// ----------------------------------------------------------------------------
// Text items
// ----------------------------------------------------------------------------
void Get_CIF_Chemical_Name(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& name) {
  name.clear();
  Item item = Find_Item(lines, start, end, "_chemical_name_common", false);
  if (item.value.empty()) item = Find_Item(lines, start, end, "_chemical_name_systematic", false);
  if (item.value == "; ?" || item.value == "#") return;
  name = Unquote(item.value, false);
}

void Get_CIF_Title(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& title) {
  title.clear();
  const Item item = Find_Item(lines, start, end, "_publ_section_title", true);
  std::string value = item.value;
  if (value == "; ?" || value == "#") return;
  // A lone semicolon opens a text field whose first line is the title.
  if (item.found && value.size() < 4) value = Strip_Text(Line_Of(lines, item.line + 2));
  title = Unquote(value, false);
}

void Get_CIF_Hall_Symbol(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& symbol) {
  symbol.clear();
  const int32_t entry = start;
  std::string value = Find_Item(lines, start, end, "_symmetry_space_group_name_Hall", true).value;
  if (Is_Unknown(value)) value.clear();
  value = Unquote(value, true);
  if (Is_Blank(value)) {
    // The shorter name is part of the longer one: it is searched from the entry line,
    // passing over the lines that hold the longer name.
    start = entry;
    Item item = Find_Item(lines, start, end, "_space_group_name_Hall", true);
    while (item.found && Keyword_Line(lines, item.line, "_symmetry_space_group_name_Hall") && item.line < end) {
      start = item.line + 1;
      item = Find_Item(lines, start, end, "_space_group_name_Hall", true);
    }
    value = item.found && !Keyword_Line(lines, item.line, "_symmetry_space_group_name_Hall") ? item.value : "";
    if (Is_Unknown(value)) value.clear();
    value = Unquote(value, true);
  }
  symbol = Trim_Text(value);
}

void Get_CIF_HM_Symbol(const std::vector<std::string>& lines, int32_t& start, int32_t end, std::string& symbol,
                       std::size_t symbol_length) {
  symbol = Trim_Text(Normalise_HM_Suffix(HM_Value(lines, start, end, symbol_length)));
}

void Get_CIF_Formula(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                     std::vector<std::string>& symbols, std::vector<float>& amounts) {
  count = 0;
  symbols.clear();
  amounts.clear();
  const std::string value = Find_Item(lines, start, end, "_chemical_formula_sum", true).value;
  std::string inside;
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
      if (!letter && nv == 1 && !Text_Error) {
        symbol = word.substr(0, 1);
        amount = v[0];
      } else {
        GETNUM(word.size() > 2 ? word.substr(2) : std::string(), v, iv, nv);
        if (nv == 1 && !Text_Error) amount = v[0];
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
  const CIF_Window w = Scan_Window(lines, start, end);
  int32_t last_line = 0;
  if (!Operators_Of(w, operators, last_line)) operators.clear();
  count = static_cast<int32_t>(operators.size());
  if (last_line > 0) start = last_line + 1;
}

void Get_CIF_Atom_Sites(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                        Atom_Site_List_Type& atoms) {
  const CIF_Window w = Scan_Window(lines, start, end);
  Atom_Sites_Of(w, atoms);
  count = atoms.Atom_Count;
}

// ----------------------------------------------------------------------------
// Data blocks
// ----------------------------------------------------------------------------
std::vector<formats_internal::CIF_Block> formats_internal::CIF_Data_Blocks(const std::vector<std::string>& lines,
                                                                           int32_t n) {
  // Every "data_" line ends the block before it; a global block holds a structure only
  // when the file has no other block.
  std::vector<int32_t> opening;
  std::vector<bool> global;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string& line = Line_Of(lines, i);
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || !Begins_No_Case(std::string_view(line).substr(first), "data_")) continue;
    opening.push_back(i);
    global.push_back(Begins_No_Case(std::string_view(line).substr(first), "data_global"));
  }
  const bool only_global = std::all_of(global.begin(), global.end(), [](bool g) { return g; });
  std::vector<CIF_Block> blocks;
  for (std::size_t k = 0; k < opening.size(); ++k) {
    if (global[k] && !only_global) continue;
    const int32_t next = k + 1 < opening.size() ? opening[k + 1] : n + 1;
    const std::string head = Strip_Text(Line_Of(lines, opening[k]));
    blocks.push_back({opening[k], next - 1, Strip_Text(head.substr(5))});
    if (only_global) break;
  }
  return blocks;
}

// ----------------------------------------------------------------------------
// One data block
// ----------------------------------------------------------------------------
namespace {

bool Group_Built(const Space_Group_Type& group) { return !Symmetry_Error && group.Multiplicity > 0; }

/// The symbols of a block: its Hermann-Mauguin symbol, and its Hall symbol, which is
/// looked for only when it is needed.
struct Block_Symbols {
  std::string hm;
  bool names_axes = false;  // the Hermann-Mauguin symbol says hexagonal or rhombohedral axes
  int32_t line = 0;         // line of the Hermann-Mauguin symbol (0 without one)
  const std::vector<std::string>* lines = nullptr;
  int32_t first = 0, last = 0;
  mutable std::optional<std::string> hall;

  const std::string& Hall() const {
    if (!hall) {
      std::string symbol;
      int32_t start = first;
      Get_CIF_Hall_Symbol(*lines, start, last, symbol);
      hall = Trim_Text(symbol.substr(0, CIF_Symbol_Length));
    }
    return *hall;
  }
};

/// The group of a Hermann-Mauguin symbol; a rhombohedral symbol that does not name its
/// axes takes them from the cell.
void Group_From_HM(const Block_Symbols& s, const Cell_Parameters& cell, Space_Group_Type& group) {
  Group_From_Symbol_And_Cell(s.hm, s.names_axes, cell, group);
}


/// The symbols of lines first..last.
Block_Symbols Symbols_Of(const std::vector<std::string>& lines, int32_t first, int32_t last) {
  Block_Symbols s;
  int32_t start = first;
  const std::string value = HM_Value(lines, start, last, CIF_Symbol_Length);
  s.hm = Trim_Text(Normalise_HM_Suffix(value));
  s.names_axes = Names_Axes(value);
  if (!s.hm.empty()) s.line = start;
  s.lines = &lines;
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
    if (Group_Built(group)) return true;
    failure = "the symbol '" + s.hm + "' builds no group";
  }
  if (!s.Hall().empty()) {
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
  for (int i = 0; i < 3; ++i)
    k[static_cast<std::size_t>(9 + i)] = ((Nint(t[i] * 24.0f) % 24) + 24) % 24;
  return k;
}

/// True when the operator texts are exactly the operators of the group.
bool Operators_Are_Group(const std::vector<std::string>& operators, const Space_Group_Type& group) {
  std::vector<Operator_Key> listed, built;
  for (const std::string& text : operators) {
    Int_Matrix_3x3 r{};
    Real_Vector_3 t{};
    Read_Sym_Op_Text(text, 1, r, t, false);
    if (Symmetry_Error) {
      Clear_Symmetry_Error();
      return false;
    }
    listed.push_back(Key_Of(r, t));
  }
  for (int32_t k = 1; k <= group.Multiplicity && Slot(k) < group.Sym_Ops.size(); ++k)
    built.push_back(Key_Of(group.Sym_Ops[Slot(k)].Rotation, group.Sym_Ops[Slot(k)].Translation));
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  std::sort(built.begin(), built.end());
  return listed == built;
}

/// The group of a block. The operators of its symmetry loop are the file's own
/// statement of its symmetry and win over its symbols, which serve alone only without
/// a loop (or when the loop builds no group). When the group of the symbols holds
/// exactly the loop's operators it is kept, with its tabulated setting; a symbol that
/// disagrees with the loop is reported as a warning.
bool Block_Group(const CIF_Window& w, const Block_Symbols& symbols, const Cell_Parameters& cell,
                 Space_Group_Type& group) {
  std::vector<std::string> operators;
  int32_t last_line = 0;
  if (!Operators_Of(w, operators, last_line)) return false;
  std::string failure;
  const bool by_symbol = Group_From_Symbols(symbols, cell, group, failure);
  const std::string symbol_failure = Strip_Text(Symmetry_Error_Text);
  if (operators.empty() || (by_symbol && Operators_Are_Group(operators, group))) {
    if (by_symbol) return true;
  } else {
    Space_Group_Type by_loop;
    Group_From_Operators(operators, "GEN", by_loop);
    if (Group_Built(by_loop)) {
      if (by_symbol) {
        const std::string& named = symbols.hm.empty() ? symbols.Hall() : symbols.hm;
        Formats_Warning = true;
        Formats_Warning_Message = " => The symbol '" + named + "' differs from the symmetry loop: its operators are used";
      }
      group = std::move(by_loop);
      Clear_Symmetry_Error();
      return true;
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
    const std::string reason = operators.empty() ? symbol_failure : Strip_Text(Symmetry_Error_Text);
    Set_Formats_Error(" => No space group: " + failure + (reason.empty() ? "" : ": " + reason));
  }
  group = Space_Group_Type{};
  return false;
}

}  // namespace

void Read_CIF_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                    Space_Group_Type& group, Atom_Site_List_Type& atoms, std::optional<std::string_view> car_type,
                    std::optional<int32_t> phase) {
  Reset_Group_And_Atoms(group, atoms);
  Formats_Warning = false;
  Formats_Warning_Message.clear();
  const int32_t n = Line_Range(lines, 1, n_lines).Last();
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
  }

  if (!Cell_Values_Finite(lines, first, last)) return;
  Cell_Parameters values{}, sigmas{};
  int32_t start = first;
  Get_CIF_Cell_Items(lines, start, last, values, sigmas);
  if (!Cell_Item_In_Range(lines, first, last, values)) return;
  Set_Cell_Metrics({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell,
                   car_type ? *car_type : "A", Cell_Vector{sigmas[0], sigmas[1], sigmas[2]},
                   Cell_Vector{sigmas[3], sigmas[4], sigmas[5]});

  const CIF_Window w = Scan_Window(lines, first, last);
  if (!Atom_Sites_Of(w, atoms)) return;
  const Block_Symbols symbols = Symbols_Of(lines, first, last);
  if (!Block_Group(w, symbols, values, group)) return;
  if (!Axes_Agree_With_Cell(group, values, symbols.hm.empty() ? symbols.Hall() : symbols.hm, p, symbols.line)) {
    group = Space_Group_Type{};
    return;
  }

  const auto general = static_cast<float>(General_Multiplicity(group));
  for (Atom_Site_Type& atom : atoms.Atoms) {
    atom.Mult = Multiplicity_Of(atom.Pos, group);
    atom.Occ = atom.Occ * static_cast<float>(atom.Mult) / general;
    if (atom.Occ < Occupancy_Floor) atom.Occ = static_cast<float>(atom.Mult) / general;
    if (atom.Thermal_Kind == "aniso") {
      Aniso_To_Beta(atom, cell);
    } else {
      atom.Biso = atom.Ueq * Eight_Pi2_Short;
      atom.Thermal_Kind = "isotr";
    }
  }
}

}  // namespace orvl
