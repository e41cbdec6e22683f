// atom_records_internal.hpp
// Helpers shared by the sources of the atom-records module.
#pragma once
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/atoms/atom_records.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl::atoms_detail {

/// |a1 - b1| + |a2 - b2| + |a3 - b3|: the closeness test of images in fractional units.
inline float Abs_Sum_Difference(const Atom_Vector& a, const Atom_Vector& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

/// Grows `m` to at least `rows` x `columns`, keeping its elements.
template <typename T>
void Ensure_Matrix(Matrix_Type<T>& m, int32_t rows, int32_t columns) {
  if (m.Rows >= rows && m.Columns >= columns) return;
  Matrix_Type<T> grown(std::max(m.Rows, rows), std::max(m.Columns, columns));
  for (int32_t j = 0; j < m.Columns; ++j)
    for (int32_t i = 0; i < m.Rows; ++i) grown(i, j) = m(i, j);
  m = std::move(grown);
}

/// Number of atoms a list really holds: its count, bounded by its records.
inline std::size_t Held_Atoms(const Atom_Site_List_Type& list) {
  return std::min(list.Atoms.size(), static_cast<std::size_t>(std::max(list.Atom_Count, 0)));
}

/// The label of image n of an atom: its trimmed label, "_" and n, cut to 20 characters.
inline std::string Image_Label(std::string_view label, int32_t n) {
  return (Trim_Text(label) + "_" + std::to_string(n)).substr(0, Atom_Label_Length);
}

/// Operators of the conventional cell (all) or of the primitive cell (the reduced
/// set, doubled when the inversion centre is at the origin).
inline int32_t Cell_Operator_Count(const Space_Group_Type& group, bool conventional) {
  if (conventional) return group.Multiplicity;
  return group.Centric_Code == 2 ? 2 * group.Num_Ops : group.Num_Ops;
}

}  // namespace orvl::atoms_detail
