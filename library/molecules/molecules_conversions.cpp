// molecules_conversions.cpp
// Conversions of a molecule's coordinates into Cartesian coordinates of its own
// frame: from spherical coordinates, and from fractional coordinates of a
// crystal (placed by its centre and orientation, or framed by its first three
// atoms).
#include <string>
#include <string_view>

#include "library/math/general_maths.hpp"
#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"

namespace orvl {

using namespace molecules_detail;

namespace {

/// The opening of a conversion: the output record emptied, then the checks in
/// their order: the kind (upper case only), the atom count, the per-atom arrays.
/// False with the error set.
bool Open_Conversion(const Molecule_Type& m, Molecule_Type*& new_molecule, std::string_view routine,
                     std::string_view kind, std::string_view kind_message) {
  new_molecule = Output_Record(m, new_molecule);
  Empty_Output(new_molecule);
  const std::string prefix = "Error in " + std::string(routine) + ": ";
  if (m.Coordinates_Type != kind) {
    Set_Molecules_Error(prefix + std::string(kind_message));
    return false;
  }
  if (m.N_Atoms <= 0) {
    Set_Molecules_Error(prefix + "No atoms are defined");
    return false;
  }
  if (!Atom_Arrays_Fit(m)) {
    Set_Molecules_Error(prefix + "the per-atom arrays do not hold " + std::to_string(m.N_Atoms) + " atoms");
    return false;
  }
  return true;
}

/// Cartesian position of one atom from (distance, theta, phi) in degrees.
Mol_Vector Cartesian_Of_Spherical(const Mol_Vector& s) {
  const float d = s[0];
  const float st = Sin_Deg_sp(s[1]), ct = Cos_Deg_sp(s[1]);
  const float sp = Sin_Deg_sp(s[2]), cp = Cos_Deg_sp(s[2]);
  return {st * cp * d, st * sp * d, ct * d};
}

Mol_Vector Times(const Cell_Matrix& c, const Mol_Vector& f) {
  Mol_Vector v{};
  for (std::size_t r = 0; r < 3; ++r) v[r] = c[r][0] * f[0] + c[r][1] * f[1] + c[r][2] * f[2];
  return v;
}

Mol_Vector Transpose_Times(const Mol_Matrix& e, const Mol_Vector& v) {
  Mol_Vector x{};
  for (std::size_t k = 0; k < 3; ++k) x[k] = e[0][k] * v[0] + e[1][k] * v[1] + e[2][k] * v[2];
  return x;
}

}  // namespace

void Spherical_to_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule) {
  if (!Open_Conversion(molecule, new_molecule, "Spherical_to_Cartesian", "S",
                       "the input molecule is not in Spherical coordinates"))
    return;
  Molecule_Type work = molecule;
  for (auto& r : work.Atom_Coords) r = Cartesian_Of_Spherical(r);
  work.Coordinates_Type = "C";
  Deliver(work, molecule, new_molecule);
}

void Fractional_to_Cartesian(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  if (!Open_Conversion(molecule, new_molecule, "Fractional_to_Cartesian", "F",
                       "the input molecule is not in fractional coordinates"))
    return;
  Molecule_Type work = molecule;
  if (work.In_Crystal) {
    // Once computed, the matrix is kept and the angles are no longer looked at.
    if (!work.Orient_Matrix_Set) {
      Set_Euler_Matrix(work.Angle_Convention, work.Orient_Angles[0], work.Orient_Angles[1], work.Orient_Angles[2],
                       work.Orient_Matrix);
      work.Orient_Matrix_Set = true;
    }
    for (auto& x : work.Atom_Coords) {
      const Mol_Vector u = {x[0] - work.Centre[0], x[1] - work.Centre[1], x[2] - work.Centre[2]};
      x = Transpose_Times(work.Orient_Matrix, Times(cell.Cr_Orth_cel, u));
    }
  } else {
    for (auto& x : work.Atom_Coords) x = Times(cell.Cr_Orth_cel, x);
    Fix_Orient_Cartesian(work);
    if (Molecules_Error) return;
  }
  work.Coordinates_Type = "C";
  Deliver(work, molecule, new_molecule);
}

}  // namespace orvl
