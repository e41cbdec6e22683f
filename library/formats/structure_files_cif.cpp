// structure_files_cif.cpp
// The CIF reader: the item readers (cell, wavelength, pressure, temperature, Z,
// names, title, formula, space-group symbols, symmetry operators, atom sites
// with their anisotropic loop) and the reading of one data block as a structure.
// Each item has its own small rules of where its value stands and which quotes
// it needs; everything else in the file is ignored.
#include <algorithm>
#include <cmath>
#include <limits>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

constexpr int32_t Max_Data_Blocks = 249;
constexpr std::size_t CIF_Symbol_Length = 20;
constexpr std::size_t CIF_Operator_Length = 60;
constexpr int32_t Row_Word_Slots = 15;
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
  Read_Keyword_Values_Std(lines, start, end, name, v, s, n);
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
bool Is_Unknown(const std::string& value) { return value == "?" || value == "#"; }

// ----------------------------------------------------------------------------
// Atom-site loop
// ----------------------------------------------------------------------------
enum Site_Item { Label = 0, Type, X, Y, Z, Occupancy, U_Iso, B_Iso, Site_Items };
constexpr std::array<std::string_view, Site_Items> Site_Names = {
    "_atom_site_label",   "_atom_site_type_symbol", "_atom_site_fract_x",        "_atom_site_fract_y",
    "_atom_site_fract_z", "_atom_site_occupancy",   "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv"};

enum Aniso_Item { A_Label = 0, A_Type, U11, U22, U33, U12, U13, U23, Aniso_Items };
constexpr std::array<std::string_view, Aniso_Items> Aniso_Names = {
    "_atom_site_aniso_label", "_atom_site_aniso_type_symbol", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
    "_atom_site_aniso_U_33",  "_atom_site_aniso_U_12",        "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"};

bool Begins_With(const std::string& text, std::string_view head) { return text.compare(0, head.size(), head) == 0; }

/// Column numbers (from 1, 0 when absent) of the items of a loop header that begins on
/// line `first`; `row` receives the first line after the header (end + 1 without rows).
template <std::size_t N>
std::array<int32_t, N> Read_Loop_Header(const std::vector<std::string>& lines, int32_t first, int32_t end,
                                        const std::array<std::string_view, N>& names,
                                        std::initializer_list<std::string_view> other_heads, int32_t& row) {
  std::array<int32_t, N> column{};
  int32_t next_column = 0;
  row = end + 1;
  for (int32_t i = first; i <= end; ++i) {
    const std::string line = Strip_Text(Line_Of(lines, i));
    bool header = false;
    for (std::size_t k = 0; k < N && !header; ++k) {
      if (Begins_With(line, names[k])) {
        column[k] = ++next_column;
        header = true;
      }
    }
    for (std::string_view head : other_heads) {
      if (!header && Begins_With(line, head)) {
        ++next_column;
        header = true;
      }
    }
    if (!header) {
      row = i;
      break;
    }
  }
  return column;
}

/// The words of a loop row (at most 15, each cut to 20 characters).
struct Row_Words {
  std::vector<std::string> words = std::vector<std::string>(Row_Word_Slots);
  int32_t count = 0;
  /// The word of column c (from 1); blank when the row has no such word.
  std::string At(int32_t c) const {
    return c >= 1 && c <= std::min(count, Row_Word_Slots) ? Trim_Text(words[Slot(c)]) : std::string();
  }
};

Row_Words Split_Row(const std::string& row) {
  Row_Words r;
  Split_Words(row, r.words, r.count, Row_Word_Length);
  r.count = std::min(r.count, Row_Word_Slots);
  return r;
}

struct Value_Sigma {
  float value = 0.0f;
  float sigma = 0.0f;
};

/// A word read as a value with its standard deviation; "?", "." and the like read as 0.
Value_Sigma Word_Value(const std::string& word) {
  std::vector<float> v, s;
  int32_t n = 0;
  Get_Values_With_Std(word, v, s, n);
  if (n < 1) return {};
  return {v[0], s[0]};
}

Atom_Site_Type Atom_From_Row(const Row_Words& r, const std::array<int32_t, Site_Items>& c) {
  Atom_Site_Type atom;
  Init_Atom(atom);
  atom.Label = r.At(c[Label]).substr(0, Atom_Label_Length);
  const std::string symbol_word = c[Type] > 0 ? r.At(c[Type]) : atom.Label;
  atom.Chem_Symbol = Chem_Symbol_Of(symbol_word, "1234567890+-");
  atom.Scat_Symbol = c[Type] > 0 ? Trim_Text(r.At(c[Type]).substr(0, Atom_Scat_Length)) : atom.Chem_Symbol;
  for (std::size_t k = 0; k < 3; ++k) {
    const Value_Sigma p = Word_Value(r.At(c[X + k]));
    atom.Pos[k] = p.value;
    atom.Pos_Sigma[k] = p.sigma;
  }
  if (c[Occupancy] > 0) {
    const Value_Sigma o = Word_Value(r.At(c[Occupancy]));
    atom.Occ = o.value;
    atom.Occ_Sigma = o.sigma;
  } else {
    atom.Occ = 1.0f;
    atom.Occ_Sigma = 0.0f;
  }
  if (c[U_Iso] > 0) {
    const Value_Sigma u = Word_Value(r.At(c[U_Iso]));
    atom.Ueq = u.value;
    atom.Biso = u.value * Eight_Pi2;
    atom.Biso_Sigma = u.sigma * Eight_Pi2;
  } else if (c[B_Iso] > 0) {
    const Value_Sigma b = Word_Value(r.At(c[B_Iso]));
    atom.Ueq = b.value / Eight_Pi2;
    atom.Biso = b.value;
    atom.Biso_Sigma = b.sigma;
  }
  atom.Aniso_Kind = "u_ij";
  return atom;
}

/// The rows of the atom-site loop; false when the loop has no coordinates.
bool Read_Site_Loop(const std::vector<std::string>& lines, int32_t& start, int32_t end,
                    std::vector<Atom_Site_Type>& atoms) {
  const int32_t window_start = start;
  const Item label = Find_Item(lines, start, end, Site_Names[Label], false);
  if (!label.found) return false;
  int32_t header = label.line;
  for (int32_t i = label.line; i >= window_start; --i) {
    if (Strip_Text(Line_Of(lines, i)) == "loop_") {
      header = i + 1;
      break;
    }
  }
  int32_t row = 0;
  const auto column = Read_Loop_Header(lines, header, end, Site_Names, {"_atom_site_", "_oxford_atom_site_"}, row);
  if (column[X] == 0 || column[Y] == 0 || column[Z] == 0) return false;
  const auto items = static_cast<int32_t>(std::count_if(column.begin(), column.end(), [](int32_t c) { return c > 0; }));

  for (int32_t i = row; i <= end; ++i) {
    const std::string line = Strip_Text(Line_Of(lines, i));
    if (!line.empty() && (line[0] == '#' || line[0] == '?')) continue;
    if (line.empty() || Begins_With(line, "loop_") || line[0] == '_') break;
    const Row_Words words = Split_Row(line);
    if (words.count < items) break;
    atoms.push_back(Atom_From_Row(words, column));
  }
  return true;
}

void Read_Aniso_Loop(const std::vector<std::string>& lines, int32_t start, int32_t end,
                     std::vector<Atom_Site_Type>& atoms) {
  const Item head = Find_Item(lines, start, end, "_atom_site_aniso_", false);
  if (!head.found) return;
  int32_t row = 0;
  const auto column = Read_Loop_Header(lines, head.line, end, Aniso_Names, {"_atom_site_aniso"}, row);
  if (column[A_Label] == 0) return;
  for (int32_t k = U11; k <= U23; ++k)
    if (column[static_cast<std::size_t>(k)] == 0) return;
  const auto items = static_cast<int32_t>(std::count_if(column.begin(), column.end(), [](int32_t c) { return c > 0; }));

  for (int32_t i = row; i <= end; ++i) {
    const std::string line = Strip_Text(Line_Of(lines, i));
    if (!line.empty() && (line[0] == '#' || line[0] == '?')) continue;
    if (line.empty()) break;
    const Row_Words words = Split_Row(line);
    if (words.count < items) break;
    const std::string label = words.At(column[A_Label]);
    auto atom = std::find_if(atoms.begin(), atoms.end(), [&](const Atom_Site_Type& a) {
      return a.Thermal_Kind != "aniso" && Trim_Text(a.Label) == label;
    });
    if (atom == atoms.end()) continue;
    for (std::size_t k = 0; k < 6; ++k) {
      const Value_Sigma u = Word_Value(words.At(column[U11 + k]));
      atom->Aniso[k] = u.value;
      atom->Aniso_Sigma[k] = u.sigma;
    }
    atom->Thermal_Kind = "aniso";
    atom->Biso = 0.0f;
    atom->Biso_Sigma = 0.0f;
  }
}

/// Occupancies relative to the largest one, and the first fully occupied atom first.
void Normalise_Occupancies(std::vector<Atom_Site_Type>& atoms) {
  float largest = 0.0f;
  for (const auto& a : atoms) largest = std::max(largest, a.Occ);
  // Without a positive occupancy (every one unknown) the values are left as read.
  if (largest > 0.0f && std::isfinite(largest))
    for (auto& a : atoms) a.Occ /= largest;
  auto full = std::find_if(atoms.begin(), atoms.end(),
                           [](const Atom_Site_Type& a) { return std::fabs(a.Occ - 1.0f) <= Full_Occupancy_Tolerance; });
  if (full != atoms.end() && full != atoms.begin()) std::iter_swap(atoms.begin(), full);
}

// ----------------------------------------------------------------------------
// Data blocks
// ----------------------------------------------------------------------------
/// Opening lines of the data blocks; false when there are too many.
bool Data_Blocks(const std::vector<std::string>& lines, int32_t n, std::vector<int32_t>& opening) {
  int32_t from = 1;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string line = Lower_Case(Strip_Text(Line_Of(lines, i)));
    if (Begins_With(line, "data_") && !Begins_With(line, "data_global")) {
      from = i;
      break;
    }
  }
  for (int32_t i = from; i <= n; ++i) {
    if (!Begins_With(Lower_Case(Strip_Text(Line_Of(lines, i))), "data_")) continue;
    if (static_cast<int32_t>(opening.size()) >= Max_Data_Blocks) return false;
    opening.push_back(i);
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
  symbol.clear();
  const int32_t entry = start;
  std::string value = Find_Item(lines, start, end, "_symmetry_space_group_name_H-M", false).value;
  if (value.empty()) {
    start = entry;
    value = Find_Item(lines, start, end, "_space_group_name_H-M_alt", true).value;
  }
  value = value.substr(0, symbol_length);
  if (Is_Unknown(value)) return;
  value = Unquote(value, true);
  symbol = Trim_Text(Normalise_HM_Suffix(Trim_Text(value)));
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
  const int32_t entry = start;
  Item item = Find_Item(lines, start, end, "_symmetry_equiv_pos_as_xyz", false);
  if (!item.found) {
    start = entry;
    item = Find_Item(lines, start, end, "_space_group_symop_operation_xyz", false);
  }
  if (!item.found) return;
  auto add = [&](const std::string& text) {
    std::string inside;
    if (Between_Quotes(text, '\'', inside) || Between_Quotes(text, '"', inside)) {
      operators.push_back(Trim_Text(inside.substr(0, CIF_Operator_Length)));
      ++count;
    }
  };
  if (!item.value.empty() && item.value[0] != '#' && item.value[0] != '?') add(item.value);
  const int32_t last = std::min<int64_t>(end, static_cast<int64_t>(lines.size()));
  for (int32_t i = item.line + 1; i <= last; ++i) {
    const std::string line = Strip_Text(Line_Of(lines, i));
    if (line.empty()) {
      start = i + 1;
      return;
    }
    if (line[0] == '#' || line[0] == '?') continue;
    add(line);
  }
}

void Get_CIF_Atom_Sites(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                        Atom_Site_List_Type& atoms) {
  atoms.Atom_Count = 0;
  atoms.Atoms.clear();
  count = 0;
  const int32_t entry = start;
  std::vector<Atom_Site_Type> read;
  if (!Read_Site_Loop(lines, start, end, read)) {
    Set_Formats_Error(" Error reading atoms");
    return;
  }
  Read_Aniso_Loop(lines, entry, end, read);
  Normalise_Occupancies(read);
  count = static_cast<int32_t>(read.size());
  atoms.Atom_Count = count;
  atoms.Atoms = std::move(read);
}

// ----------------------------------------------------------------------------
// One data block
// ----------------------------------------------------------------------------
void Read_CIF_Phase(const std::vector<std::string>& lines, int32_t n_lines, Cell_Type& cell,
                    Space_Group_Type& group, Atom_Site_List_Type& atoms, std::optional<std::string_view> car_type,
                    std::optional<int32_t> phase) {
  Reset_Group_And_Atoms(group, atoms);
  const int32_t n = Usable_Lines(lines, n_lines);
  std::vector<int32_t> opening;
  if (!Data_Blocks(lines, n, opening)) {
    Set_Formats_Error(" => Too many phases in this file ");
    return;
  }
  if (opening.empty()) opening.push_back(1);
  const int32_t p = phase.value_or(1);
  int32_t first = n, last = n;
  if (p >= 1 && static_cast<std::size_t>(p) <= opening.size()) {
    first = opening[Slot(p)];
    last = static_cast<std::size_t>(p) < opening.size() ? opening[Slot(p + 1)] : n;
  }

  if (!Cell_Values_Finite(lines, first, last)) return;
  Cell_Parameters values{}, sigmas{};
  int32_t start = first;
  Get_CIF_Cell_Items(lines, start, last, values, sigmas);
  Set_Cell_Metrics({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell,
                   car_type ? *car_type : "A", Cell_Vector{sigmas[0], sigmas[1], sigmas[2]},
                   Cell_Vector{sigmas[3], sigmas[4], sigmas[5]});

  start = first;
  int32_t count = 0;
  Get_CIF_Atom_Sites(lines, start, last, count, atoms);
  if (Formats_Error) return;

  std::string symbol;
  start = first;
  Get_CIF_HM_Symbol(lines, start, last, symbol, CIF_Symbol_Length);
  if (symbol.empty()) {
    start = first;
    Get_CIF_Hall_Symbol(lines, start, last, symbol);
    symbol = Trim_Text(symbol.substr(0, CIF_Symbol_Length));
  }
  if (!symbol.empty()) {
    Group_From_Symbol(symbol, group);
  } else {
    std::vector<std::string> operators;
    start = first;
    Get_CIF_Symmetry_Operators(lines, start, last, count, operators);
    if (operators.empty()) {
      Set_Formats_Error(" => No Space Group/No Symmetry information in this file ");
      return;
    }
    Group_From_Operators(operators, "GEN", group);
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
