// molecules_frames.cpp
// The internal frame of a molecule: its three reference atoms brought to the
// head of the atom list, the Cartesian coordinates turned into the frame that
// they fix, and the Z-matrix coordinates of one atom from three references.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/atoms/structure_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/numerics/geometry_3d.hpp"

namespace orvl {

using namespace molecules_detail;

namespace {

/// The index, when it addresses an atom (differs from its target place), lies
/// in the molecule; otherwise the error is set.
bool Index_In_Molecule(const Molecule_Type& m, int32_t index, int32_t target, const char* role) {
  // An index already at its target passes even beyond the atom count, since no move follows from
  // it. The default 3 is thus accepted for a molecule of two atoms; a caller that needs three
  // atoms has to count them itself.
  if (index == target || (index >= 1 && index <= m.N_Atoms)) return true;
  Set_Molecules_Error("Error in Fix_Reference: The atom " + std::to_string(index) + " defining " + role +
                      " is not in the molecule of " + std::to_string(std::max(m.N_Atoms, 0)) + " atoms");
  return false;
}

/// Moves the atom at place p to place t < p, the atoms at t to p-1 one place up;
/// with connectivity the references follow their atoms.
void Move_Atom(Molecule_Type& w, int32_t p, int32_t t) {
  // The same rotation runs over each per-atom array, which keeps the entries of one atom together.
  // With p = 4 and t = 2 the order A B C D becomes A D B C.
  For_Each_Atom_Array(w, [&](auto& v) { std::rotate(v.begin() + Slot(t), v.begin() + Slot(p), v.begin() + Slot(p) + 1); });
  if (!w.Connectivity_Ok) return;
  for (auto& refs : w.Atom_Connect)
    for (auto& c : refs) {
      // For p = 4 and t = 2 a reference 4 becomes 2, 2 becomes 3 and 3 becomes 4, while 1, 5 and
      // an empty 0 stay. The test for p comes first because that atom moves against the others.
      if (c == p)
        c = t;
      else if (c >= t && c <= p - 1)
        ++c;
    }
}

}  // namespace

void Fix_Reference(Molecule_Type& molecule, Molecule_Type* new_molecule, std::optional<int32_t> origin_atom,
                   std::optional<int32_t> x_axis_atom, std::optional<int32_t> xy_plane_atom) {
  // An output that is the molecule itself must turn into null before the next line, which would
  // otherwise wipe the input.
  new_molecule = Output_Record(molecule, new_molecule);
  Empty_Output(new_molecule);
  int32_t origin = origin_atom.value_or(1);
  int32_t x_axis = x_axis_atom.value_or(2);
  int32_t xy_plane = xy_plane_atom.value_or(3);
  Clear_Molecules_Error();
  // The three atoms must differ. This also guarantees below that an atom still to be raised never
  // sits at a place already filled.
  if (origin == x_axis) {
    Set_Molecules_Error("The atom defining origin and X axis is the same");
    return;
  }
  if (origin == xy_plane || x_axis == xy_plane) {
    Set_Molecules_Error("The atom defining the Plane XY is equal to the origin or that define the X axis");
    return;
  }
  if (!Index_In_Molecule(molecule, origin, 1, "the origin") || !Index_In_Molecule(molecule, x_axis, 2, "the X axis") ||
      !Index_In_Molecule(molecule, xy_plane, 3, "the XY plane"))
    return;
  // The rotations address places up to N_Atoms in each array, so a shorter array would be overrun.
  if (!Atom_Arrays_Fit(molecule)) {
    Set_Molecules_Error("Error in Fix_Reference: the per-atom arrays do not hold " +
                        std::to_string(molecule.N_Atoms) + " atoms");
    return;
  }

  // The moves run on a copy, so the input molecule is unchanged after an error.
  Molecule_Type work = molecule;
  // Each raise keeps an index on its atom: a move shifts the atoms between the
  // target place and the old place by one.
  if (origin != 1) {
    // Example with origin 5, X axis 4 and plane 1: the first move gives the order 5 1 2 3 4, with
    // the X axis now at 5 and the plane at 2. The second move gives 5 4 1 2 3 and the plane lands
    // on 3, so no third move is needed.
    Move_Atom(work, origin, 1);
    if (x_axis < origin) ++x_axis;
    if (xy_plane < origin) ++xy_plane;
  }
  if (x_axis != 2) {
    Move_Atom(work, x_axis, 2);
    if (xy_plane < x_axis) ++xy_plane;
  }
  if (xy_plane != 3) Move_Atom(work, xy_plane, 3);

  // An empty molecule is an error only when an output record was asked for; in place it is
  // delivered unchanged.
  if (new_molecule && work.N_Atoms <= 0) {
    Set_Molecules_Error("Error in Fix_Reference: The optional variable was not dimensioned!");
    return;
  }
  Deliver(work, molecule, new_molecule);
}

// The coordinates must already be Cartesian, because lengths and cross products are formed from
// them directly. The output record and the molecule receive a result only at the end, after the
// checks have passed.
void Fix_Orient_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule, std::optional<int32_t> origin_atom,
                          std::optional<int32_t> x_axis_atom, std::optional<int32_t> xy_plane_atom, Mol_Matrix* rot) {
  new_molecule = Output_Record(molecule, new_molecule);
  Empty_Output(new_molecule);
  const int32_t origin = origin_atom.value_or(1);
  const int32_t x_axis = x_axis_atom.value_or(2);
  const int32_t xy_plane = xy_plane_atom.value_or(3);
  Molecule_Type work;
  Fix_Reference(molecule, &work, origin, x_axis, xy_plane);
  if (Molecules_Error()) return;

  const std::string prefix = "Error in Fix_Orient_Cartesian: ";
  if (work.N_Atoms < 3) {
    Set_Molecules_Error(prefix + "The frame needs three atoms and the molecule has " + std::to_string(work.N_Atoms));
    return;
  }
  auto& r = work.Atom_Coords;
  const Mol_Vector r1 = r[0];
  // All atoms are shifted, not just the three references. The first one becomes exactly zero, so
  // the final projection can skip it.
  for (std::size_t i = 1; i < r.size(); ++i) r[i] = Minus(r[i], r1);
  r[0] = {0.0f, 0.0f, 0.0f};

  const float length = Norm(r[1]);
  // The negated comparison also rejects a NaN length, for which a plain "at or below" test would
  // be false.
  if (!(length > Degenerate_Length)) {
    // Messages name atoms through the input molecule, since the indices given by the caller no
    // longer fit the reordered copy.
    Set_Molecules_Error(prefix + "The atoms " + Atom_Reference(molecule, origin) + " and " +
                        Atom_Reference(molecule, x_axis) + " defining origin and X axis coincide");
    return;
  }
  const Mol_Vector e1 = Scaled(r[1], length);
  // As e1 has unit length, the norm of this product is the distance of the third atom from the X
  // axis; it vanishes when the three atoms are collinear.
  const Mol_Vector t = Cross_ProductR(e1, r[2]);
  const float height = Norm(t);
  if (!(height > Degenerate_Length)) {
    Set_Molecules_Error(prefix + "The atoms " + Atom_Reference(molecule, origin) + ", " +
                        Atom_Reference(molecule, x_axis) + " and " + Atom_Reference(molecule, xy_plane) +
                        " defining the frame lie on one line");
    return;
  }
  const Mol_Vector e3 = Scaled(t, height);
  // The product of two perpendicular unit vectors needs no scaling. This order gives right-handed
  // axes and puts the third atom at positive y: for atoms at (1,1,0), (3,1,0) and (1,1,2) it ends
  // at (0,2,0).
  const Mol_Vector e2 = Cross_ProductR(e3, e1);
  // The new axes are the columns, so this matrix turns frame coordinates back into the old
  // directions, while the projection below applies its transpose. It is not written when an error
  // ends the routine earlier.
  if (rot)
    for (std::size_t i = 0; i < 3; ++i) (*rot)[i] = {e1[i], e2[i], e3[i]};
  for (std::size_t i = 1; i < r.size(); ++i) r[i] = {Dot(e1, r[i]), Dot(e2, r[i]), Dot(e3, r[i])};
  Deliver(work, molecule, new_molecule);
}

// The error state is set but not cleared here, so a caller that tests it afterwards clears it
// beforehand. The triple is written even when the angle is undefined, with 0 in its place.
void Get_Zmatrix_Coordinates(Mol_Vector& zmatrix_triple, const Mol_Vector& position, const Mol_Vector& distance_ref,
                             const Mol_Vector& angle_ref, const Mol_Vector& torsion_ref) {
  const Mol_Vector d = Minus(position, distance_ref);
  const Mol_Vector e = Minus(angle_ref, distance_ref);
  const float dd = Norm(d), de = Norm(e);
  float angle = 0.0f;
  if (dd > Degenerate_Length && de > Degenerate_Length) {
    // For d = (0,1,0) and e = (2,0,0) the dot product is 0 and the bond angle 90 degrees.
    angle = Acos_Deg_sp(Dot(d, e) / dd / de);
  } else {
    Set_Molecules_Error(std::string("Error in Get_Zmatrix_Coordinates: The ") +
                        (dd > Degenerate_Length ? "angle reference" : "atom") +
                        " coincides with the distance reference: the bond angle is not defined");
  }
  float torsion = Torsion_Angle(position, distance_ref, angle_ref, torsion_ref);
  // Both signs of 180 describe the same torsion; values within 0.001 of -180 are brought to +180,
  // so -179.9995 is stored as 180.
  if (std::fabs(torsion + 180.0f) <= 0.001f) torsion = 180.0f;
  zmatrix_triple = {dd, angle, torsion};
}

}  // namespace orvl
