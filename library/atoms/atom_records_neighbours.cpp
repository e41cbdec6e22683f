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
void Size_And_Fill(std::vector<T>& v, int32_t n, const T& fill) {
  if (v.empty()) v.resize(static_cast<std::size_t>(std::max(n, 0)));
  std::fill(v.begin(), v.end(), fill);
}

template <typename T>
void Size_And_Fill(Matrix_Type<T>& m, int32_t rows, int32_t columns, const T& fill) {
  if (m.Elements.empty()) m = Matrix_Type<T>(rows, columns);
  std::fill(m.Elements.begin(), m.Elements.end(), fill);
}

}  // namespace

void Allocate_Atoms_Neighbours(int32_t n, int32_t m, float d_max, Atoms_Neighbours_Type& table) {
  const int32_t atoms = std::max(n * m, 0);
  // Neighbours of a sphere of radius d_max in a close packing of spheres 1.1 A across.
  const float ratio = d_max / 1.1f;
  const auto g = static_cast<int32_t>(std::lround(0.74048f * ratio * ratio * ratio));
  const int32_t slots = std::max(std::max(g, atoms), 0);

  Size_And_Fill(table.Atom_Labels, atoms, std::string());
  Size_And_Fill(table.Atom_Positions, atoms, Atom_Vector{});
  Size_And_Fill(table.Atom_Value_A, atoms, 0.0f);
  Size_And_Fill(table.Atom_Value_B, atoms, 0.0f);
  Size_And_Fill(table.Atom_Slots, 10, atoms, int32_t{0});
  Size_And_Fill(table.Neighbour_Count, atoms, int32_t{0});
  Size_And_Fill(table.Neighbour_Atom, slots, atoms, int32_t{0});
  Size_And_Fill(table.Neighbour_Distance, slots, atoms, 0.0f);
  Size_And_Fill(table.Neighbour_Translation, slots, atoms, Atom_Vector{});
  Size_And_Fill(table.Distinct_Distance, atoms * slots, 0.0f);
  Size_And_Fill(table.Distinct_Pair_Label, atoms * slots, std::string());
  table.Atom_Count = n * m;
  table.Distinct_Count = 0;
}

void Deallocate_Atoms_Neighbours(Atoms_Neighbours_Type& table) {
  const int32_t count = table.Atom_Count;
  table = Atoms_Neighbours_Type{};
  table.Atom_Count = count;
}

}  // namespace orvl
