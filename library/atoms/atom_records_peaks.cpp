// atom_records_peaks.cpp
// Map peaks merged with the atoms of a structure: the atoms that sit on a peak
// first, then the others, then one new atom per peak that matches none; the Fourier
// programs list and store a map's peaks so.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/atom_records_internal.hpp"
#include "library/atoms/structure_geometry.hpp"

namespace orvl {

namespace {

/// Largest distance in angstrom at which a peak sits on an atom.
constexpr float Peak_Match_Distance = 0.25f;

/// The first peak (from 1) that lies within the match distance of an image of `atom` under
/// the operators of the group, each image taken at its lattice translate nearest the peak;
/// 0 when none does.
int32_t Peak_Of_Atom(const Cell_Type& cell, const Atom_Site_Type& atom, int32_t n_peaks, const Real_Matrix_Type& peaks,
                     const Space_Group_Type& group) {
  const int32_t nop = std::min(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
  for (int32_t p = 0; p < n_peaks; ++p) {
    const Atom_Vector x{peaks(0, p), peaks(1, p), peaks(2, p)};
    for (int32_t m = 0; m < nop; ++m) {
      Atom_Vector y = Apply_Sym_Op(group.Sym_Ops[static_cast<std::size_t>(m)], atom.Pos);
      for (int c = 0; c < 3; ++c) y[c] -= std::round(y[c] - x[c]);
      if (Distance_Fractional(y, x, cell) <= Peak_Match_Distance) return p + 1;
    }
  }
  return 0;
}

/// The atom record of peak p (from 1), labelled with the number of the peak.
Atom_Site_Type Peak_Atom(const Real_Matrix_Type& peaks, int32_t p, const Space_Group_Type& group) {
  Atom_Site_Type atom;
  atom.Label = "Pk_" + std::to_string(p);
  atom.Chem_Symbol = "**";
  atom.Active = true;
  atom.Pos = {peaks(0, p - 1), peaks(1, p - 1), peaks(2, p - 1)};
  atom.Occ = peaks(3, p - 1);
  atom.Mult = Site_Multiplicity(atom.Pos, group);
  return atom;
}

}  // namespace

void Expand_Atom_List_By_Distance(const Cell_Type& cell, const Atom_Site_List_Type& atoms, int32_t n_peaks,
                                  const Real_Matrix_Type& peaks, const Space_Group_Type& group,
                                  Atom_Site_List_Type& result) {
  // Only the peaks the table really holds, each with its position and occupancy rows.
  const int32_t n_p = peaks.Rows >= 4 ? std::clamp(n_peaks, 0, peaks.Columns) : 0;
  const std::size_t n_a = atoms_detail::Held_Atoms(atoms);
  std::vector<int32_t> hit(n_a, 0);
  std::vector<char> used(static_cast<std::size_t>(n_p), 0);
  for (std::size_t a = 0; a < n_a; ++a) {
    hit[a] = Peak_Of_Atom(cell, atoms.Atoms[a], n_p, peaks, group);
    if (hit[a] > 0) used[Slot(hit[a])] = 1;
  }
  result = Atom_Site_List_Type();
  for (std::size_t a = 0; a < n_a; ++a)
    if (hit[a] != 0) {
      result.Atoms.push_back(atoms.Atoms[a]);
      result.Atoms.back().Chem_Symbol = std::to_string(hit[a]);
    }
  for (std::size_t a = 0; a < n_a; ++a)
    if (hit[a] == 0) result.Atoms.push_back(atoms.Atoms[a]);
  for (int32_t p = 1; p <= n_p; ++p)
    if (!used[Slot(p)]) result.Atoms.push_back(Peak_Atom(peaks, p, group));
  result.Atom_Count = static_cast<int32_t>(result.Atoms.size());
}

void Merge_Peaks_With_Atoms(const Cell_Type& cell, const Atom_Site_List_Type& atoms, int32_t n_peaks,
                            const Real_Matrix_Type& peaks, const Space_Group_Type& group,
                            Atom_Site_List_Type& result) {
  Expand_Atom_List_By_Distance(cell, atoms, n_peaks, peaks, group, result);
}

}  // namespace orvl
