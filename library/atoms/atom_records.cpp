// atom_records.cpp
// Atom records and lists: start values, allocation, copies, the column tables
// and the label stems of the distance listings.
#include "library/atoms/atom_records.hpp"

#include <algorithm>
#include <new>

#include "library/atoms/atom_records_internal.hpp"
#include "library/math/error_state.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

/// The text before the first "_" of a label, or nothing when it has none.
std::optional<std::string_view> Label_Stem(std::string_view label) {
  const std::size_t p = label.find('_');
  if (p == std::string_view::npos) return std::nullopt;
  return label.substr(0, p);
}

/// A stem compared with a 4-character pair text as fixed fields: equal when they
/// differ only by trailing blanks. Comparing over the stem's length alone would let
/// a shorter stem match a longer species (F with Fe, O with Os) and an empty stem
/// match any, so that distinct distances of other species were lost.
bool Stem_Equals(std::string_view stem, std::string_view pair_text) {
  return Equal_Text(stem, Pad_Text(pair_text, 4));
}

/// Fresh records for `n` atoms; false when the memory is refused.
bool Allocate_Records(int32_t n, std::vector<Atom_Site_Type>& atoms) {
  try {
    std::vector<Atom_Site_Type> fresh(static_cast<std::size_t>(std::max(n, 0)));
    atoms.swap(fresh);
  } catch (const std::bad_alloc&) {
    atoms.clear();
    atoms.shrink_to_fit();
    return false;
  }
  return true;
}

}  // namespace

void Init_Atom(Atom_Site_Type& atom) { atom = Atom_Site_Type{}; }

void Allocate_Atom_List(int32_t n, Atom_Site_List_Type& list, int32_t* status) {
  list.Atom_Count = n;
  if (status) *status = 0;
  list.Atoms.clear();
  if (!Allocate_Records(n, list.Atoms)) {
    list.Atom_Count = 0;
    if (status) *status = -1;
  }
}

void Deallocate_Atom_List(Atom_Site_List_Type& list) {
  list.Atoms.clear();
  list.Atoms.shrink_to_fit();
}

void Copy_Atom_List(const Atom_Site_List_Type& source, Atom_Site_List_Type& copy) {
  copy.Atom_Count = 0;
  Deallocate_Atom_List(copy);
  Allocate_Atom_List(source.Atom_Count, copy);
  const std::size_t n = std::min(copy.Atoms.size(), source.Atoms.size());
  std::copy_n(source.Atoms.begin(), n, copy.Atoms.begin());
}

void Set_Atom_List_Ueq(const Cell_Type& cell, Atom_Site_List_Type& list) {
  const std::size_t n = atoms_detail::Held_Atoms(list);
  for (std::size_t i = 0; i < n; ++i) list.Atoms[i].Ueq = U_Equiv(cell, list.Atoms[i].Aniso);
}

void Atom_Columns_To_Atom_List(const Atom_Columns_Type& table, Atom_Site_List_Type& list) {
  list.Atom_Count = table.Count;
  if (table.Count <= 0) return;
  const std::size_t n = static_cast<std::size_t>(table.Count);
  if (list.Atoms.size() < n) list.Atoms.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Atom_Site_Type& a = list.Atoms[i];
    const auto col = static_cast<int32_t>(i);
    a.Label = i < table.Labels.size() ? Trim_Text(table.Labels[i]).substr(0, Atom_Label_Length) : "";
    a.Chem_Symbol = Trim_Text(a.Label.substr(0, Atom_Chem_Length));
    if (col < table.Positions.Columns)
      for (int32_t r = 0; r < 3 && r < table.Positions.Rows; ++r) a.Pos[r] = table.Positions(r, col);
    a.Occ = 1.0f;
    a.Biso = 0.0f;
    a.Mult = 1;
    a.Atomic_Z = 0;
    a.Extra.fill(0.0f);
    if (col < table.Extras.Columns)
      for (int32_t r = 0; r < Atom_Extra_Size && r < table.Extras.Rows; ++r) a.Extra[r] = table.Extras(r, col);
    if (i < table.Charges.size()) a.Charge = table.Charges[i];
    if (i < table.Moments.size()) a.Moment = table.Moments[i];
  }
}

void Atom_List_To_Atom_Columns(const Atom_Site_List_Type& list, Atom_Columns_Type& table) {
  table.Count = list.Atom_Count;
  const auto n = static_cast<int32_t>(atoms_detail::Held_Atoms(list));
  if (n <= 0) return;
  if (static_cast<int32_t>(table.Labels.size()) < n) table.Labels.resize(n);
  // A table the caller sized keeps its row counts; an empty one gets 3 and 25 rows.
  atoms_detail::Ensure_Matrix(table.Positions, table.Positions.Rows > 0 ? table.Positions.Rows : 3, n);
  atoms_detail::Ensure_Matrix(table.Extras, table.Extras.Rows > 0 ? table.Extras.Rows : Atom_Extra_Size, n);
  for (int32_t i = 0; i < n; ++i) {
    const Atom_Site_Type& a = list.Atoms[static_cast<std::size_t>(i)];
    table.Labels[static_cast<std::size_t>(i)] = a.Label;
    for (int32_t r = 0; r < std::min(table.Positions.Rows, 3); ++r) table.Positions(r, i) = a.Pos[r];
    for (int32_t r = 0; r < std::min(table.Extras.Rows, Atom_Extra_Size); ++r) table.Extras(r, i) = a.Extra[r];
  }
}

bool Labels_Match_Pair(std::string_view label_a, std::string_view label_b,
                       const std::array<std::string, 2>& pair) {
  const auto stem_a = Label_Stem(label_a);
  const auto stem_b = Label_Stem(label_b);
  if (!stem_a || !stem_b) return false;
  return (Stem_Equals(*stem_a, pair[0]) && Stem_Equals(*stem_b, pair[1])) ||
         (Stem_Equals(*stem_a, pair[1]) && Stem_Equals(*stem_b, pair[0]));
}

std::array<std::string, 2> Label_Stem_Pair(std::string_view label_a, std::string_view label_b) {
  auto stem = [](std::string_view label) { return Pad_Text(Label_Stem(label).value_or(label), 4); };
  return {stem(label_a), stem(label_b)};
}

}  // namespace orvl
