// structure_geometry_coordination.cpp
// The coordination tables of the thread: allocation, release, the neighbour
// search of every atom and its incremental form after one atom has moved.
#include <algorithm>
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/atoms/structure_geometry_internal.hpp"

namespace orvl {

namespace {

using geometry_detail::Candidate;

/// The search of one atom (number i from 1) into the tables; translations only
/// when asked. At most the table's slots are filled: further neighbours are not
/// stored. Atoms the tables were not sized for are left alone.
void Search_Atom(int32_t i, int32_t max_neighbours, const geometry_detail::Neighbour_Scan& scan,
                 const Cell_Type& cell, const Space_Group_Type& group, const Atom_Site_List_Type& atoms,
                 bool translations, std::vector<Atom_Vector>& accepted) {
  Coordination_Info_Type& ci = Coordination_Info;
  if (i < 1 || i > ci.Atom_Count || i > static_cast<int32_t>(ci.Neighbour_Count.size())) return;
  // The caller's limit may differ from the row count the tables were allocated with, and the
  // smaller one bounds every slot written. A zero or negative limit stores no neighbours and
  // leaves a count of 0.
  const int32_t room = std::min(max_neighbours, ci.Max_Neighbours);
  const int32_t n_atoms = static_cast<int32_t>(atoms_detail::Held_Atoms(atoms));
  // The multiplicity is a separate field from the operator list, so it is cut to the operators
  // held before it serves as an index limit.
  const int32_t nop = std::min(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
  const Atom_Vector x0 = atoms.Atoms[Slot(i)].Pos;
  const int32_t col = i - 1;
  int32_t count = 0;
  for (int32_t k = 1; k <= n_atoms && count < room; ++k) {
    const Atom_Vector& xk = atoms.Atoms[Slot(k)].Pos;
    // Scan_Images restarts the accepted list from x0 on every call, so duplicates are judged among
    // the images of one atom k. Two list atoms sharing a site are therefore both stored, while the
    // image of atom i that falls on x0 is dropped.
    geometry_detail::Scan_Images(
        scan, x0, nop, [&](int32_t j) { return Apply_Sym_Op(group.Sym_Ops[Slot(j)], xk); }, accepted,
        [&](int32_t j, const Atom_Vector& t, const Atom_Vector&, const Atom_Vector& x1) {
          const float d = Mat_Vec_Modulus(cell.Cr_Orth_cel, Sub(x1, x0));
          // The plane test inside the scan only bounds the distance from below, so the true
          // Cartesian distance decides here.
          if (d > scan.dmax || d < 0.001f) return Candidate::Rejected;
          // When the table is full, the neighbours kept are the first found in atom, operator and
          // translation order, not the nearest ones.
          if (count >= room) return Candidate::Abort;
          const int32_t slot = count++;
          ci.Neighbour_Distance(slot, col) = d;
          ci.Neighbour_Atom(slot, col) = k;
          ci.Neighbour_Operator(slot, col) = j;
          if (translations) ci.Neighbour_Translation(slot, col) = t;
          return Candidate::Accepted;
        });
  }
  // Slots from this count onward may still hold values of an earlier search, so readers must stop
  // at the count.
  ci.Neighbour_Count[Slot(i)] = count;
}

// Truncating and adding one rounds the translation range outward: dmax 5 with an axis of 4 gives
// 1.25, hence translations from -2 to 2.
geometry_detail::Neighbour_Scan Coordination_Scan(float dmax, const Cell_Type& cell) {
  return geometry_detail::Make_Scan(dmax, cell, [](float x) { return static_cast<int32_t>(x) + 1; });
}

}  // namespace

// For 10 atoms, multiplicity 8 and dmax 3, the ratio 7.5 cubed gives 421, which exceeds 80 and is
// returned; with 100 atoms the product 800 wins.
int32_t geometry_detail::Coordination_Slot_Limit(int32_t n, int32_t m, float dmax) {
  const float x = dmax / 0.4f;
  // Both counts are kept within int32: a huge limit or group must not wrap around
  // (the allocation then refuses what it cannot hold).
  const int32_t c = Saturated_Int32(static_cast<double>(x * x * x));
  return std::max(Saturated_Int32(static_cast<double>(n) * m), c);
}

void Allocate_Coordination_Info(int32_t n, int32_t m, float dmax, int32_t& max_neighbours) {
  max_neighbours = geometry_detail::Coordination_Slot_Limit(n, m, dmax);
  geometry_detail::Size_Coordination_Info(n, max_neighbours);
}

void geometry_detail::Size_Coordination_Info(int32_t n, int32_t max_neighbours) {
  const int32_t atoms = std::max(n, 0);
  const int32_t slots = std::max(max_neighbours, 0);
  Coordination_Info_Type& ci = Coordination_Info;
  ci = Coordination_Info_Type{};
  // The count is stored as given while the arrays use the clamped size; with a negative n,
  // Search_Atom then turns every atom away.
  ci.Atom_Count = n;
  ci.Max_Neighbours = max_neighbours;
  ci.Neighbour_Count.assign(static_cast<std::size_t>(atoms), 0);
  ci.Neighbour_Atom = Int_Matrix_Type(slots, atoms);
  ci.Neighbour_Operator = Int_Matrix_Type(slots, atoms);
  ci.Neighbour_Distance = Real_Matrix_Type(slots, atoms);
  ci.Neighbour_Distance_Sigma = Real_Matrix_Type(slots, atoms);
  ci.Neighbour_Translation = Matrix_Type<Atom_Vector>(slots, atoms);
}

void Deallocate_Coordination_Info() { Coordination_Info = Coordination_Info_Type{}; }

// The tables must already be allocated for this atom list, since atoms beyond Atom_Count are
// skipped. Distance sigmas are not written here.
void Set_Coordination_Info(int32_t max_neighbours, float dmax, const Cell_Type& cell, const Space_Group_Type& group,
                           const Atom_Site_List_Type& atoms) {
  const auto scan = Coordination_Scan(dmax, cell);
  std::vector<Atom_Vector> accepted;
  accepted.reserve(static_cast<std::size_t>(std::max(max_neighbours, 0)) + 1);
  const auto n = static_cast<int32_t>(atoms_detail::Held_Atoms(atoms));
  for (int32_t i = 1; i <= n; ++i) Search_Atom(i, max_neighbours, scan, cell, group, atoms, true, accepted);
}

// Expects the moved position already in the atom list and the tables still holding the search made
// before the move.
void Set_Coordination_Info_Atom(int32_t index, int32_t max_neighbours, float dmax, const Cell_Type& cell,
                                const Space_Group_Type& group, const Atom_Site_List_Type& atoms) {
  Coordination_Info_Type& ci = Coordination_Info;
  const auto n = static_cast<int32_t>(atoms_detail::Held_Atoms(atoms));
  if (index < 1 || index > n || index > ci.Atom_Count) return;
  const auto scan = Coordination_Scan(dmax, cell);
  std::vector<Atom_Vector> accepted;
  accepted.reserve(static_cast<std::size_t>(std::max(max_neighbours, 0)) + 1);
  std::vector<char> was(static_cast<std::size_t>(n), 0), now(static_cast<std::size_t>(n), 0);
  auto flag_neighbours = [&](std::vector<char>& flags) {
    const int32_t col = index - 1;
    for (int32_t s = 0; s < ci.Neighbour_Count[Slot(index)]; ++s) {
      const int32_t k = ci.Neighbour_Atom(s, col);
      // An atom can fill several slots through different images; flagging it makes it one search.
      if (k >= 1 && k <= n) flags[Slot(k)] = 1;
    }
  };
  // The old neighbours must be read before the next search overwrites this atom's column.
  flag_neighbours(was);
  Search_Atom(index, max_neighbours, scan, cell, group, atoms, false, accepted);
  was[Slot(index)] = 0;
  now[Slot(index)] = 0;
  flag_neighbours(now);
  // If atom 2 moves from near 5 to near 7, atom 5 must lose it and atom 7 gain it, so both columns
  // are searched again.
  for (int32_t w = 1; w <= n; ++w)
    if (was[Slot(w)] || now[Slot(w)]) Search_Atom(w, max_neighbours, scan, cell, group, atoms, false, accepted);
}

}  // namespace orvl
