// structure_files_cif.cpp
// The CIF reader: the data blocks of a file and the reading of one data block as a
// structure (its cell, its atom sites and its group), the atoms put on the special
// positions they stand near. A file of several structure blocks says which it read and
// which it left. The reader works on views of the lines (of the file's text, or of the
// caller's lines). Its single items, its loops and its symmetry are read by
// structure_files_cif_items.cpp, structure_files_cif_loops.cpp and
// structure_files_cif_symmetry.cpp.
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
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;
using namespace cif_reading;

namespace {

constexpr int32_t Max_Data_Blocks = 249;
constexpr float Occupancy_Floor = 1.0e-5f;

}  // namespace

// ----------------------------------------------------------------------------
// Data blocks
// ----------------------------------------------------------------------------
std::vector<formats_internal::CIF_Block> formats_internal::CIF_Data_Blocks(const Line_Views& lines, int32_t n) {
  // Every "data_" line ends the block before it; a global block holds a structure only
  // when the file has no other.
  std::vector<int32_t> opening;
  std::vector<bool> global;
  // A "data_" line inside a text field is text.
  CIF_Text_Fields fields;
  const std::span<const std::string_view> views = lines.Views().first(static_cast<std::size_t>(std::clamp(n, 0, lines.Count())));
  for (std::size_t k = 0; k < views.size(); ++k) {
    const std::string_view line = views[k];
    // Most lines are told at their first character: an empty line, or one that begins with
    // neither a semicolon, a blank nor a "d", neither opens a block nor changes a field.
    if (line.empty() || (line[0] != ';' && line[0] != ' ' && Lower(line[0]) != 'd')) continue;
    if (fields.Next(line) != CIF_Text_Fields::Kind::Data) continue;
    std::size_t first = 0;
    while (first < line.size() && line[first] == ' ') ++first;
    if (first == line.size() || Lower(line[first]) != 'd' || !Begins_No_Case(line.substr(first), "data_")) continue;
    opening.push_back(static_cast<int32_t>(k + 1));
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
  Clear_Formats_Error();
  Read_CIF_Block(Line_Views(lines), n_lines, cell, group, atoms, car_type, phase);
}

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

  // The tokens of the block, whose data names also give the lines of the single items the
  // reading looks for.
  CIF_Window w;
  Scan_Window(lines, first, last, w);
  const Item_Search search(lines, first, last, w);
  // Each cell item is found and read once, for the check of its value and for the cell.
  const Cell_Readings cell_items = Read_Cell_Items(search, first, last);
  if (!Cell_Values_Finite(cell_items)) return;
  Cell_Parameters values{}, sigmas{};
  int32_t start = first;
  std::array<bool, 6> given{};
  Cell_Items(cell_items, start, values, sigmas, given);
  if (!Cell_Item_In_Range(search, first, last, values)) return;
  Set_Cell_Metrics({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell,
                   car_type ? *car_type : "A", Cell_Vector{sigmas[0], sigmas[1], sigmas[2]},
                   Cell_Vector{sigmas[3], sigmas[4], sigmas[5]});

  if (!Names_Given_Once(w)) return;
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
  // What is kept of the group (the kinds of its operators, the multiplicities of its
  // sites) serves the settling of every atom.
  const Kept_Group_Sites kept(group);
  const std::shared_ptr<const Settling_Kinds_Type> kinds = kept.Settling_Kinds();
  rows.notes.resize(atoms.Atoms.size());
  rows.copies.assign(atoms.Atoms.size(), 1);
  for (std::size_t r = 0; r < atoms.Atoms.size(); ++r) {
    Atom_Site_Type& atom = atoms.Atoms[r];
    // The file's occupancy is that of the site: copies closer than an atom allows are one.
    const Atom_Vector given = atom.Pos;
    const Site_Settling_Type settled = Settle_Near_Special_Position(atom.Pos, atom.Occ, group, cell.Cr_Orth_cel, *kinds);
    atom.Mult = kept.Multiplicity(atom.Pos);
    if (settled.moved > 0.0) {
      rows.notes[r] = Settled_Atom_Note(atom, given, settled);
      // The copies of the atom as written that now stand on each of its positions.
      rows.copies[r] = std::max(kept.Multiplicity(given) / std::max(atom.Mult, 1), 1);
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
