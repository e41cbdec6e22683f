// structure_files_cif_loops.cpp
// The loops of a CIF block and its atom sites. The loops (operators, atom sites,
// anisotropic values) are read from the tokens of the block, as CIF writes them:
// comments, quoted and unquoted values, text fields, rows over several lines; a loop
// ends at the next name, loop or block, and a loop with no rows or a short last row is
// an error. The tokens are views into the lines, a text field of several lines alone
// joined.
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

constexpr std::size_t Row_Word_Length = 20;
constexpr float Full_Occupancy_Tolerance = 0.0001f;

}  // namespace

void cif_reading::Scan_Window(const Line_Views& lines, int32_t first, int32_t last, CIF_Window& w) {
  Scan_CIF_Window(lines.Views(), first, last, w);
}

bool cif_reading::Names_Given_Once(const CIF_Window& w) {
  const CIF_Name_Twice twice = CIF_Name_Given_Twice(w);
  if (twice.name.empty()) return true;
  Set_Formats_Error(" => The item " + std::string(twice.name) + " is given twice, at lines " +
                    std::to_string(twice.first_line) + " and " + std::to_string(twice.second_line) +
                    (Source_File_Name.empty() ? std::string() : " of " + Source_File_Name));
  return false;
}

/// The first loop holding `name`; nullptr when none does.
const CIF_Loop* cif_reading::Loop_With(const CIF_Window& w, std::string_view name) { return CIF_Loop_With(w, name); }

namespace {

// ----------------------------------------------------------------------------
// Atom-site loop
// ----------------------------------------------------------------------------
enum Site_Item { Label = 0, Type, X, Y, Z, Occupancy, U_Iso, B_Iso, Site_Items };
constexpr std::array<std::string_view, Site_Items> Site_Names = {
    "_atom_site_label",   "_atom_site_type_symbol", "_atom_site_fract_x",        "_atom_site_fract_y",
    "_atom_site_fract_z", "_atom_site_occupancy",   "_atom_site_u_iso_or_equiv", "_atom_site_b_iso_or_equiv"};

enum Aniso_Item { A_Label = 0, U11, U22, U33, U12, U13, U23, Aniso_Items };

/// The forms a loop of anisotropic values gives them in, as the dictionary defines them:
/// U_ij, B_ij = 8 pi^2 U_ij and the dimensionless beta_ij; each is kept in its own kind, which
/// the reading of the block turns into betas.
struct Aniso_Form {
  std::array<std::string_view, Aniso_Items> names;
  std::string_view kind;
};
constexpr std::array<Aniso_Form, 3> Aniso_Forms = {{
    {{"_atom_site_aniso_label", "_atom_site_aniso_u_11", "_atom_site_aniso_u_22", "_atom_site_aniso_u_33",
      "_atom_site_aniso_u_12", "_atom_site_aniso_u_13", "_atom_site_aniso_u_23"},
     "u_ij"},
    {{"_atom_site_aniso_label", "_atom_site_aniso_b_11", "_atom_site_aniso_b_22", "_atom_site_aniso_b_33",
      "_atom_site_aniso_b_12", "_atom_site_aniso_b_13", "_atom_site_aniso_b_23"},
     "b_ij"},
    {{"_atom_site_aniso_label", "_atom_site_aniso_beta_11", "_atom_site_aniso_beta_22", "_atom_site_aniso_beta_33",
      "_atom_site_aniso_beta_12", "_atom_site_aniso_beta_13", "_atom_site_aniso_beta_23"},
     "beta"},
}};
constexpr std::string_view Aniso_Label = "_atom_site_aniso_label";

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

/// The element and the scattering symbol of each type word met in a loop of sites: the rows
/// of one species name it alike, and its symbols are made once.
struct Species_Of_Types {
  struct Species {
    std::string_view type;
    std::string chem, scat;
  };
  std::vector<Species> known;

  const Species& Of(std::string_view type) {
    for (const Species& s : known)
      if (s.type == type) return s;
    // One rule for the species in every program: the builder's (water "Wa" is oxygen ...);
    // a type word that names no element or ion of one ("Co0") scatters as its element.
    Species& s = known.emplace_back();
    s.type = type;
    s.chem = Species_Element(Chem_Symbol_Of(type, "1234567890+-"));
    s.scat = Species_Scattering_Symbol(type, s.chem);
    return s;
  }
};

/// The atom of a row, written into `atom`, a fresh record as Init_Atom makes it (made in
/// its place in the list rather than moved there); `formula` holds the elements of the
/// block's formula, which decide the element of a label when the row names no species.
void Atom_From_Row(const Loop_Row<Site_Items>& r, const Site_Values& values, const std::vector<std::string>& formula,
                   Species_Of_Types& species, Atom_Site_Type& atom) {
  atom.Label = r.At(Label).substr(0, Atom_Label_Length);
  const std::string_view type_word = r.Has(Type) ? r.At(Type) : std::string_view();
  const std::string_view type = type_word.substr(0, Len_Trim(type_word));
  const bool typed = !type.empty() && type != "?" && type != ".";
  if (typed) {
    const Species_Of_Types::Species& s = species.Of(type);
    atom.Chem_Symbol = s.chem;
    atom.Scat_Symbol = s.scat;
  } else {
    atom.Chem_Symbol = Species_Element(Element_Of_Label(atom.Label, formula));
    atom.Scat_Symbol = atom.Chem_Symbol;
  }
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

}  // namespace

/// The error of a loop that has names but no rows (a file cut after them), of a loop whose
/// last row is short, or of a text field never closed.
bool cif_reading::Report_Truncation(const CIF_Window& w, const CIF_Loop* loop) {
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

namespace {

enum class Sites_Read { Read, No_Loop, Refused };

/// The atoms read from the atom-site loops, with the line of each one's row.
struct Read_Sites {
  std::vector<Atom_Site_Type> atoms;
  std::vector<int32_t> lines;
};

/// False, with the error state set naming the atom, the item and the line, when a coordinate
/// of the row is "?" or ".": a position has no default, and the atom would stand at 0.
bool Position_Given(const Loop_Row<Site_Items>& r) {
  for (std::size_t k = X; k <= Z; ++k) {
    const std::string_view word = r.At(k);
    if (word != "?" && word != ".") continue;
    Set_Formats_Error(" => Atom " + std::string(r.At(Label)) + ": " + std::string(Site_Names[k]) + " " +
                      std::string(word) + " gives no position" + Line_Reference(r.Line(k)));
    return false;
  }
  return true;
}

/// The rows of one atom-site loop, appended to `read`.
Sites_Read Read_Site_Rows(const CIF_Window& w, const CIF_Loop& loop, const std::array<int32_t, Site_Items>& column,
                          const std::vector<std::string>& formula, Read_Sites& read) {
  if (Report_Truncation(w, &loop)) return Sites_Read::Refused;
  read.atoms.reserve(read.atoms.size() + loop.Rows());
  read.lines.reserve(read.lines.size() + loop.Rows());
  Species_Of_Types species;
  for (std::size_t row = 0; row < loop.Rows(); ++row) {
    const Loop_Row<Site_Items> r{loop, row, column};
    Site_Values values;
    if (!Read_Row_Values(r, X, Site_Names, true, values.value, values.fraction)) return Sites_Read::Refused;
    if (!Position_Given(r)) return Sites_Read::Refused;
    Atom_From_Row(r, values, formula, species, read.atoms.emplace_back());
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
  // A structure of one atom may give its sites as pairs: the one-row loop they are.
  const std::vector<const CIF_Loop*> loops = CIF_Loops_With(w, Site_Names[Label]);
  if (loops.empty()) return Sites_Read::No_Loop;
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

/// The rows of one loop of anisotropic values in the form `form`, each to the first atom of
/// its label not yet anisotropic; false with the error state set on a row that cannot be read.
/// `given` counts the rows given to an atom, `left` those whose label names no such atom, and
/// `first_given` is the label of the first row given.
bool Read_Aniso_Rows(const CIF_Window& w, const CIF_Loop& loop, const Aniso_Form& form,
                     const std::array<int32_t, Aniso_Items>& column, std::vector<Atom_Site_Type>& atoms,
                     std::size_t& given, std::size_t& left, std::string& first_given) {
  if (Report_Truncation(w, &loop)) return false;
  for (std::size_t row = 0; row < loop.Rows(); ++row) {
    const Loop_Row<Aniso_Items> r{loop, row, column};
    std::array<Value_Sigma, Aniso_Items> values{};
    std::array<bool, Aniso_Items> fraction{};
    if (!Read_Row_Values(r, U11, form.names, false, values, fraction)) return false;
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
    atom->Aniso_Kind = form.kind;
    atom->Thermal_Kind = "aniso";
    atom->Biso = 0.0f;
    atom->Biso_Sigma = 0.0f;
    if (given++ == 0) first_given = std::string(label);
  }
  return true;
}

/// The form whose six values the loop gives all of (U_ij before B_ij before beta_ij), with
/// its columns; nullptr when it gives no form whole.
const Aniso_Form* Form_Of(const CIF_Loop& loop, std::array<int32_t, Aniso_Items>& column) {
  for (const Aniso_Form& form : Aniso_Forms) {
    column = Loop_Columns(loop, form.names);
    if (std::all_of(column.begin(), column.end(), [](int32_t c) { return c >= 0; })) return &form;
  }
  return nullptr;
}

/// The anisotropic values of the loops of _atom_site_aniso_label, as a loop or as the pairs of
/// a structure of one atom, in any of their forms. A block gives them in one loop; the rows of
/// a further loop are read with it, which is said. A loop that gives no form whole leaves its
/// atoms isotropic: the first is said, a further one refused; none is left without a word.
bool Read_Aniso_Loop(const CIF_Window& w, std::vector<Atom_Site_Type>& atoms) {
  const std::vector<const CIF_Loop*> loops = CIF_Loops_With(w, Aniso_Label);
  if (loops.empty()) return true;
  for (std::size_t k = 0; k < loops.size(); ++k) {
    const CIF_Loop& loop = *loops[k];
    std::array<int32_t, Aniso_Items> column{};
    const Aniso_Form* form = Form_Of(loop, column);
    if (!form && k == 0) {
      Set_Formats_Warning(" => Line " + std::to_string(loop.line) + ": the " +
                          (loop.pairs ? "items of " + std::string(Aniso_Label) + " give"
                                      : "loop of " + std::string(Aniso_Label) + " gives") +
                          " not all of _atom_site_aniso_U_11 to _U_23, nor of _B_11 to _B_23, nor of _beta_11 "
                          "to _beta_23: the atoms are left isotropic");
      continue;
    }
    if (!form) {
      Set_Formats_Error(" => Line " + std::to_string(loop.line) + ": a second loop of " + std::string(Aniso_Label) +
                        " (the first at line " + std::to_string(loops[0]->line) + ") gives not all of " +
                        std::string(Aniso_Forms[0].names[U11]) + " to " + std::string(Aniso_Forms[0].names[U23]));
      return false;
    }
    std::size_t given = 0, left = 0;
    std::string first_given;
    if (!Read_Aniso_Rows(w, loop, *form, column, atoms, given, left, first_given)) return false;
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

}  // namespace

/// The atoms of a window, and the line of each one's row in `lines`; false with the error
/// state set when they cannot be read.
bool cif_reading::Atom_Sites_Of(const CIF_Window& w, Atom_Site_List_Type& atoms, std::vector<int32_t>& lines) {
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

void Get_CIF_Atom_Sites(const std::vector<std::string>& lines, int32_t& start, int32_t end, int32_t& count,
                        Atom_Site_List_Type& atoms) {
  Clear_Formats_Error();
  const Line_Views views(lines);
  CIF_Window w;
  Scan_Window(views, start, end, w);
  std::vector<int32_t> row_lines;
  Atom_Sites_Of(w, atoms, row_lines);
  count = atoms.Atom_Count;
}

}  // namespace orvl
