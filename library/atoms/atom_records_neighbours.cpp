// atom_records_neighbours.cpp
// Neighbour tables of the atoms of an expanded cell: sizing and release.
#include <algorithm>
#include <cmath>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/atom_records_internal.hpp"

namespace orvl {

namespace {

/// Sizes a vector that has no elements yet; one that has keeps its size. Then fills it.
template <typename T>
void Size_And_Fill(std::vector<T>& v, std::size_t n, const T& fill) {
  if (v.empty()) v.resize(n);
  std::fill(v.begin(), v.end(), fill);
}

template <typename T>
void Size_And_Fill(Matrix_Type<T>& m, int32_t rows, int32_t columns, const T& fill) {
  if (m.Elements.empty()) m = Matrix_Type<T>(rows, columns);
  std::fill(m.Elements.begin(), m.Elements.end(), fill);
}

}  // namespace

void Allocate_Atoms_Neighbours(int32_t n, int32_t m, float d_max, Atoms_Neighbours_Type& table) {
  // Counts too large for the tables are left to the allocation to refuse; they must
  // not wrap around on the way.
  const int32_t cell_atoms = Saturated_Int32(static_cast<double>(n) * static_cast<double>(m));
  const int32_t atoms = std::max(cell_atoms, 0);
  // Neighbours of a sphere of radius d_max in a close packing of spheres 1.1 A across.
  const float ratio = d_max / 1.1f;
  const int32_t g = Saturated_Int32(std::round(static_cast<double>(0.74048f * ratio * ratio * ratio)));
  const int32_t slots = std::max(std::max(g, atoms), 0);
  const auto n_atoms = static_cast<std::size_t>(atoms);
  const std::size_t n_distinct = n_atoms * static_cast<std::size_t>(slots);

  Size_And_Fill(table.Atom_Labels, n_atoms, std::string());
  Size_And_Fill(table.Atom_Positions, n_atoms, Atom_Vector{});
  Size_And_Fill(table.Atom_Value_A, n_atoms, 0.0f);
  Size_And_Fill(table.Atom_Value_B, n_atoms, 0.0f);
  Size_And_Fill(table.Atom_Slots, 10, atoms, int32_t{0});
  Size_And_Fill(table.Neighbour_Count, n_atoms, int32_t{0});
  Size_And_Fill(table.Neighbour_Atom, slots, atoms, int32_t{0});
  Size_And_Fill(table.Neighbour_Distance, slots, atoms, 0.0f);
  Size_And_Fill(table.Neighbour_Translation, slots, atoms, Atom_Vector{});
  Size_And_Fill(table.Distinct_Distance, n_distinct, 0.0f);
  Size_And_Fill(table.Distinct_Pair_Label, n_distinct, std::string());
  table.Atom_Count = cell_atoms;
  table.Distinct_Count = 0;
}

void Deallocate_Atoms_Neighbours(Atoms_Neighbours_Type& table) {
  const int32_t count = table.Atom_Count;
  table = Atoms_Neighbours_Type{};
  table.Atom_Count = count;
}

}  // namespace orvl
