// molecules_records.cpp
// The module's error state, the orientation matrix of a placed molecule, the
// reset of a molecule record and the helpers that the module's sources share.
#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace molecules_detail {

bool Atom_Arrays_Fit(const Molecule_Type& m) {
  const std::size_t n = m.N_Atoms > 0 ? static_cast<std::size_t>(m.N_Atoms) : 0;
  bool fit = true;
  For_Each_Atom_Array(m, [&](const auto& v) { fit = fit && v.size() == n; });
  return fit;
}

Line_Numbers Read_Numbers(std::string_view text) {
  Line_Numbers n;
  GETNUM(text, n.real, n.integer, n.count);
  return n;
}

std::string Atom_Reference(const Molecule_Type& m, int32_t n) {
  std::string text = std::to_string(n);
  if (n >= 1 && n <= m.N_Atoms && Slot(n) < m.Atom_Name.size()) text += " (" + Trim_Text(m.Atom_Name[Slot(n)]) + ")";
  return text;
}

}  // namespace molecules_detail

void Set_Euler_Matrix(std::string_view convention, float angle1, float angle2, float angle3, Mol_Matrix& matrix) {
  float t1 = angle1;
  const float t2 = angle2;
  float t3 = angle3;
  // Euler angles (alp, bet, gam) are the polar angles (alp + 90, bet, gam - 90).
  if (!convention.empty() && convention[0] == 'E') {
    t1 = angle1 + 90.0f;
    t3 = angle3 - 90.0f;
  }
  const float c1 = Cos_Deg_sp(t1), s1 = Sin_Deg_sp(t1);
  const float c2 = Cos_Deg_sp(t2), s2 = Sin_Deg_sp(t2);
  const float c3 = Cos_Deg_sp(t3), s3 = Sin_Deg_sp(t3);
  matrix[0][0] = c1 * c2 * c3 - s1 * s3;
  matrix[0][1] = -c1 * c2 * s3 - s1 * c3;
  matrix[0][2] = c1 * s2;
  matrix[1][0] = s1 * c2 * c3 + c1 * s3;
  matrix[1][1] = c1 * c3 - s1 * c2 * s3;
  matrix[1][2] = s1 * s2;
  matrix[2][0] = -s2 * c3;
  matrix[2][1] = s2 * s3;
  matrix[2][2] = c2;
}

void Init_Molecule(Molecule_Type& molecule, std::optional<int32_t> n_atoms) {
  // A fresh record has blank texts, zero numbers, false flags and no atoms.
  molecule = Molecule_Type{};
  if (!n_atoms || *n_atoms <= 0) return;
  const auto n = static_cast<std::size_t>(*n_atoms);
  molecule.N_Atoms = *n_atoms;
  molecule.Atom_Name.assign(n, std::string());
  molecule.Atom_Species.assign(n, std::string());
  molecule.Atom_Z.assign(n, 0);
  molecule.Atom_Ptr.assign(n, {});
  molecule.Atom_Coords.assign(n, {});
  molecule.Atom_Coord_Codes.assign(n, {});
  molecule.Atom_Coord_Refs.assign(n, {});
  molecule.Atom_Biso.assign(n, 0.0f);
  molecule.Atom_Biso_Code.assign(n, 0.0f);
  molecule.Atom_Biso_Ref.assign(n, 0);
  molecule.Atom_Occ.assign(n, 0.0f);
  molecule.Atom_Occ_Code.assign(n, 0.0f);
  molecule.Atom_Occ_Ref.assign(n, 0);
  molecule.Atom_N_Neighb.assign(n, 0);
  molecule.Atom_Neighb.assign(n, {});
  molecule.Atom_Neighb_Dist.assign(n, {});
  molecule.Atom_Connect.assign(n, {});
}

}  // namespace orvl
