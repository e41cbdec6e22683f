// fourier_peaks.cpp
// The peaks table of a Fourier map and the list of atoms and peaks that relates them,
// shared by the listing, the binary map file and the windowed front.
#include <string>

#include "library/atoms/structure_geometry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/fourier/fourier_peaks.hpp"

namespace fr {

void Write_Peaks_List(const Fourier_Job& job, int32_t unit) {
  (void)orvl::Unit_Write(unit, "(7X,A,I5)", "Number of Peaks = ", job.npeaks);
  (void)orvl::Write_Record(unit, " ");
  (void)orvl::Write_Record(unit, "       Peak    x/a       y/b       z/c      Occ      Density");
  (void)orvl::Write_Record(unit, " ");
  for (int32_t p = 0; p < job.npeaks; ++p)
    (void)orvl::Unit_Write(unit, "(A11,5F10.4)", "Pk_" + std::to_string(p + 1), job.peaks(0, p), job.peaks(1, p),
                           job.peaks(2, p), job.peaks(3, p), job.peaks(4, p));
}

void Expand_Atom_List_By_Distance(const orvl::Cell_Type& cell, const orvl::Atom_Site_List_Type& atoms,
                                  int32_t npeaks, const orvl::Real_Matrix_Type& peaks,
                                  const orvl::Space_Group_Type& spg, orvl::Atom_Site_List_Type& result) {
  std::vector<int32_t> near(atoms.Atoms.size(), 0);
  std::vector<bool> used(static_cast<std::size_t>(std::max(npeaks, 0)), false);
  for (std::size_t a = 0; a < atoms.Atoms.size(); ++a)
    for (int32_t p = 0; p < npeaks && near[a] == 0; ++p) {
      const orvl::Real_Vector_3 x{peaks(0, p), peaks(1, p), peaks(2, p)};
      for (int32_t m = 0; m < spg.Multiplicity && near[a] == 0; ++m) {
        orvl::Real_Vector_3 y = orvl::Apply_Sym_Op(spg.Sym_Ops[static_cast<std::size_t>(m)], atoms.Atoms[a].Pos);
        for (int c = 0; c < 3; ++c) y[c] -= std::round(y[c] - x[c]);
        if (orvl::Distance_Fractional(y, x, cell) <= 0.25f) {
          near[a] = p + 1;
          used[static_cast<std::size_t>(p)] = true;
        }
      }
    }
  result = orvl::Atom_Site_List_Type();
  for (std::size_t a = 0; a < atoms.Atoms.size(); ++a)
    if (near[a] != 0) {
      orvl::Atom_Site_Type at = atoms.Atoms[a];
      at.Chem_Symbol = std::to_string(near[a]);
      result.Atoms.push_back(at);
    }
  for (std::size_t a = 0; a < atoms.Atoms.size(); ++a)
    if (near[a] == 0) result.Atoms.push_back(atoms.Atoms[a]);
  for (int32_t p = 0; p < npeaks; ++p) {
    if (used[static_cast<std::size_t>(p)]) continue;
    orvl::Atom_Site_Type pk;
    pk.Label = "Pk_" + std::to_string(p + 1);
    pk.Chem_Symbol = "**";
    pk.Active = true;
    pk.Pos = {peaks(0, p), peaks(1, p), peaks(2, p)};
    pk.Occ = peaks(3, p);
    pk.Mult = orvl::Site_Multiplicity(pk.Pos, spg);
    result.Atoms.push_back(pk);
  }
  result.Atom_Count = static_cast<int32_t>(result.Atoms.size());
}

}  // namespace fr
