// atom_records_peaks.cpp
// Map peaks merged with the atoms of a structure: the atoms that sit on a peak
// first, then the others, then one new atom per peak that matches none.
#include <algorithm>
#include <cmath>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/atom_records_internal.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

namespace {

/// Largest distance in angstrom at which a peak sits on an atom.
constexpr float Peak_Match_Distance = 0.25f;

/// Each coordinate taken to (x + 10) - floor(x + 10), in single precision: in
/// [0, 1) for every x above -10, and for lower ones too (unlike a truncation).
Atom_Vector Into_Cell(const Atom_Vector& x) {
  Atom_Vector r{};
  for (int l = 0; l < 3; ++l) {
    const float s = x[l] + 10.0f;
    r[l] = s - std::floor(s);
  }
  return r;
}

/// Record `atom` made the atom of peak m (a column of `peaks`) numbered q.
void Make_Peak_Atom(const Real_Matrix_Type& peaks, int32_t m, int32_t q, const Space_Group_Type& group,
                    Atom_Site_Type& atom) {
  Init_Atom(atom);
  atom.Label = "Pk_" + Fortran_Write("(i4)", q);
  atom.Chem_Symbol = "**";
  atom.Pos = {peaks(0, m - 1), peaks(1, m - 1), peaks(2, m - 1)};
  atom.Active = true;
  atom.Occ = peaks(3, m - 1);
  atom.Mult = Site_Multiplicity(atom.Pos, group);
}

}  // namespace

void Merge_Peaks_With_Atoms(const Cell_Type& cell, const Atom_Site_List_Type& atoms, int32_t n_peaks,
                            const Real_Matrix_Type& peaks, const Space_Group_Type& group,
                            Atom_Site_List_Type& result) {
  result.Atom_Count = 0;
  Deallocate_Atom_List(result);
  // Only the peaks the table really holds, each with its four rows.
  const int32_t n_p = peaks.Rows >= 4 ? std::clamp(n_peaks, 0, peaks.Columns) : 0;
  const auto n_a = static_cast<int32_t>(atoms_detail::Held_Atoms(atoms));
  if (n_a <= 0) {
    Allocate_Atom_List(n_p, result);
    for (int32_t m = 1; m <= static_cast<int32_t>(result.Atoms.size()); ++m)
      Make_Peak_Atom(peaks, m, m, group, result.Atoms[Slot(m)]);
    return;
  }
  const int32_t nop = std::min(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
  std::vector<int32_t> hit(static_cast<std::size_t>(n_a), 0);
  std::vector<char> peak_used(static_cast<std::size_t>(n_p), 0);
  for (int32_t a = 1; a <= n_a; ++a) {
    const Atom_Vector xa = Into_Cell(atoms.Atoms[Slot(a)].Pos);
    for (int32_t p = 1; p <= n_p; ++p) {
      const Atom_Vector xp = {peaks(0, p - 1), peaks(1, p - 1), peaks(2, p - 1)};
      for (int32_t k = 1; k <= nop; ++k) {
        const Atom_Vector xi = Into_Cell(Apply_Sym_Op(group.Sym_Ops[Slot(k)], xp));
        const Atom_Vector d = Multiply(cell.Cr_Orth_cel, Sub(xi, xa));
        if (Norm(d) <= Peak_Match_Distance) {
          hit[Slot(a)] = p;
          break;
        }
      }
    }
    if (hit[Slot(a)] > 0) peak_used[Slot(hit[Slot(a)])] = 1;
  }
  const auto free_peaks = static_cast<int32_t>(std::count(peak_used.begin(), peak_used.end(), 0));
  Allocate_Atom_List(n_a + free_peaks, result);
  if (result.Atoms.size() != static_cast<std::size_t>(n_a + free_peaks)) return;
  std::size_t k = 0;
  for (int32_t a = 1; a <= n_a; ++a) {
    if (hit[Slot(a)] == 0) continue;
    result.Atoms[k] = atoms.Atoms[Slot(a)];
    result.Atoms[k].Chem_Symbol = Fortran_Write("(i2)", hit[Slot(a)]);
    ++k;
  }
  for (int32_t a = 1; a <= n_a; ++a)
    if (hit[Slot(a)] == 0) result.Atoms[k++] = atoms.Atoms[Slot(a)];
  for (int32_t m = 1; m <= n_p; ++m) {
    if (peak_used[Slot(m)]) continue;
    Make_Peak_Atom(peaks, m, static_cast<int32_t>(k + 1), group, result.Atoms[k]);
    ++k;
  }
}

}  // namespace orvl
