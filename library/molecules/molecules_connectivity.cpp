// molecules_connectivity.cpp
// The reference atoms N1 N2 N3 of every atom of a Cartesian molecule, found from
// the bonds that its interatomic distances give; the atoms are renumbered along
// the bonds first when one of them comes before all of its bonded partners.
#include <algorithm>
#include <string>
#include <vector>

#include "library/atoms/structure_geometry.hpp"
#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

using namespace molecules_detail;

namespace {

/// The species, cut to its field, is "H" after its leading blanks (case-sensitive).
bool Is_Hydrogen(const std::string& species) {
  return Trim_Text(Adjust_Left(Pad_Text(species, Molecule_Species_Length))) == "H";
}

/// Some atom k >= 2 has no bonded atom among atoms 1 to k-1.
bool Needs_Renumbering(const Bond_Tables& t) {
  for (int32_t k = 2; k <= t.n; ++k)
    if (!t.Bonded_Earlier[static_cast<std::size_t>(k)]) return true;
  return false;
}

/// The first atom bonded to no other atom, or 0.
int32_t First_Unbonded_Atom(const Bond_Tables& t) {
  for (int32_t i = 1; i <= t.n; ++i)
    if (!t.Bonded[static_cast<std::size_t>(i)]) return i;
  return 0;
}

/// The new order: atom 1, then the partners of atom 1, 2, ... in index order,
/// each atom where it is first met. Every atom has a bond, so every atom is met.
std::vector<int32_t> Bond_Order(const Bond_Tables& t) {
  std::vector<int32_t> order{1};
  std::vector<bool> listed(static_cast<std::size_t>(t.n) + 1, false);
  listed[1] = true;
  for (int32_t i = 1; i <= t.n; ++i)
    for (int32_t j = 1; j <= t.n; ++j)
      if (t.Bond(i, j) > 0 && !listed[static_cast<std::size_t>(j)]) {
        listed[static_cast<std::size_t>(j)] = true;
        order.push_back(j);
      }
  return order;
}

/// New atom k is old atom order(k); values inside the arrays move as they are.
void Renumber(Molecule_Type& m, const std::vector<int32_t>& order) {
  For_Each_Atom_Array(m, [&](auto& v) {
    const auto old = v;
    for (std::size_t k = 0; k < order.size(); ++k) v[k] = old[Slot(order[k])];
  });
}

/// Among atoms 1 to k-1 bonded to atom a and not excluded, the nearest to a
/// (the lowest index among equal distances); 0 when there is none.
int32_t Nearest(const Bond_Tables& t, int32_t a, int32_t k, int32_t excluded1 = 0, int32_t excluded2 = 0) {
  int32_t best = 0;
  for (int32_t j = 1; j < k; ++j) {
    if (j == excluded1 || j == excluded2) continue;
    const float d = t.Dist(a, j);
    if (d > 0.0f && (best == 0 || d < t.Dist(a, best))) best = j;
  }
  return best;
}

/// Atoms 1 to k-1 whose entry B(a, j) is set and is neither excluded value.
int32_t Count_Bonds(const Bond_Tables& t, int32_t a, int32_t k, int32_t excluded1, int32_t excluded2 = 0) {
  int32_t count = 0;
  for (int32_t j = 1; j < k; ++j) {
    const int32_t b = t.Bond(a, j);
    if (b > 0 && b != excluded1 && b != excluded2) ++count;
  }
  return count;
}

/// The lowest of atoms 1 to k-1 that is neither excluded atom.
int32_t Lowest_Other(int32_t k, int32_t excluded1, int32_t excluded2 = 0) {
  for (int32_t j = 1; j < k; ++j)
    if (j != excluded1 && j != excluded2) return j;
  return 0;
}

/// References of atom k >= 2; N1 is 0 when atom k has no earlier bonded atom.
Mol_Int_Vector References(const Bond_Tables& t, int32_t k) {
  Mol_Int_Vector r{};
  const int32_t n1 = Nearest(t, k, k);
  r[0] = n1;
  if (k < 3 || n1 == 0) return r;
  // The counts test the lower index of each pair held in B.
  int32_t n2 = 0;
  if (Count_Bonds(t, n1, k, n1) > 0)
    n2 = Nearest(t, n1, k, n1);
  else if (Count_Bonds(t, k, k, n1) > 0)
    n2 = Nearest(t, k, k, n1);
  else
    n2 = Lowest_Other(k, n1);
  r[1] = n2;
  if (k < 4) return r;
  if (Count_Bonds(t, n2, k, n1, n2) > 0)
    r[2] = Nearest(t, n2, k, n1, n2);
  else if (Count_Bonds(t, n1, k, n1, n2) > 0)
    r[2] = Nearest(t, n1, k, n1, n2);
  else if (Count_Bonds(t, k, k, n1, n2) > 0)
    r[2] = Nearest(t, k, k, n1, n2);
  else
    r[2] = Lowest_Other(k, n1, n2);
  return r;
}

}  // namespace

namespace molecules_detail {

void Search_Bonds(const Molecule_Type& m, float dist_min, float dist_max, Bond_Tables& t) {
  t.n = std::max(m.N_Atoms, 0);
  const auto cells = static_cast<std::size_t>(t.n) * static_cast<std::size_t>(t.n);
  t.D.assign(cells, 0.0f);
  t.B.assign(cells, 0);
  t.Bonded.assign(static_cast<std::size_t>(t.n) + 1, false);
  t.Bonded_Earlier.assign(static_cast<std::size_t>(t.n) + 1, false);
  std::vector<bool> hydrogen(static_cast<std::size_t>(t.n));
  for (std::size_t i = 0; i < hydrogen.size(); ++i) hydrogen[i] = Is_Hydrogen(m.Atom_Species[i]);
  for (int32_t i = 1; i < t.n; ++i)
    for (int32_t j = i + 1; j <= t.n; ++j) {
      const float d = Distance_Cartesian_Spherical(m.Atom_Coords[Slot(i)], m.Atom_Coords[Slot(j)]);
      if (d < dist_min || d > dist_max || (hydrogen[Slot(i)] && hydrogen[Slot(j)])) continue;
      t.D[t.Cell(i, j)] = t.D[t.Cell(j, i)] = d;
      t.B[t.Cell(i, j)] = t.B[t.Cell(j, i)] = i;
      t.Bonded[static_cast<std::size_t>(i)] = t.Bonded[static_cast<std::size_t>(j)] = true;
      t.Bonded_Earlier[static_cast<std::size_t>(j)] = true;
    }
}

}  // namespace molecules_detail

void Connectivity(Molecule_Type& molecule, float bond_dist_min, float bond_dist_max) {
  const std::string prefix = "Error in Connectivity: ";
  if (molecule.Coordinates_Type != "C") {
    Set_Molecules_Error(prefix + "the input molecule is not in Cartesian coordinates");
    return;
  }
  // A search from a zero distance would take coincident atoms for bonded ones.
  if (!(bond_dist_min > 0.0f)) {
    Set_Molecules_Error(prefix + "the lowest bond distance must be positive");
    return;
  }
  if (!Atom_Arrays_Fit(molecule)) {
    Set_Molecules_Error(prefix + "the per-atom arrays do not hold " + std::to_string(molecule.N_Atoms) + " atoms");
    return;
  }
  if (molecule.N_Atoms <= 0) return;

  Bond_Tables t;
  Search_Bonds(molecule, bond_dist_min, bond_dist_max, t);
  if (t.n >= 2) {
    // An atom without any bond has no place in an order along the bonds.
    if (const int32_t lone = First_Unbonded_Atom(t); lone > 0) {
      Set_Molecules_Error(prefix + "The atom " + Atom_Reference(molecule, lone) + " is bonded to no other atom");
      return;
    }
  }
  if (t.n >= 2 && Needs_Renumbering(t)) {
    Renumber(molecule, Bond_Order(t));
    Search_Bonds(molecule, bond_dist_min, bond_dist_max, t);
  }

  std::vector<Mol_Int_Vector> refs(static_cast<std::size_t>(t.n));
  for (int32_t k = 2; k <= t.n; ++k) {
    refs[Slot(k)] = References(t, k);
    if (refs[Slot(k)][0] == 0) {
      Set_Molecules_Error(prefix + "Some Index are zeros");
      return;
    }
  }
  molecule.Atom_Connect = std::move(refs);
}

}  // namespace orvl
