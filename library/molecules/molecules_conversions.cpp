// molecules_conversions.cpp
// The twelve conversions of a molecule's coordinates between the Cartesian
// coordinates of its own frame, the fractional coordinates of a crystal, the
// spherical coordinates about its origin and the Z-matrix of its references.
// The direct ones go into or out of Cartesian coordinates; the others chain two
// of them on one working copy.
#include <functional>
#include <string>
#include <string_view>

#include "library/atoms/structure_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

using namespace molecules_detail;

namespace molecules_detail {

// Converts a molecule between Cartesian, fractional, spherical and Z-matrix coordinates. Six
// conversions compute directly into or out of Cartesian form, and the other six run two of those
// through Chain. Apart from Cartesian_to_Zmatrix, which makes its own checks, each starts here:
// the output record is settled and emptied, then kind, atom count and array sizes are tested. The
// work is done on a copy that Deliver hands over only after success. Failures go to the shared
// error state, which is not cleared here, so callers of conversions that test it should start with
// it clear.
bool Open_Conversion(const Molecule_Type& m, Molecule_Type*& new_molecule, std::string_view routine,
                     std::string_view kind, std::string_view kind_message, std::string_view atoms_message) {
  // The pointer is taken by reference because Output_Record may settle on another record, and the
  // caller passes the same pointer on to Deliver.
  new_molecule = Output_Record(m, new_molecule);
  Empty_Output(new_molecule);
  const std::string prefix = "Error in " + std::string(routine) + ": ";
  if (m.Coordinates_Type != kind) {
    Set_Molecules_Error(prefix + std::string(kind_message));
    return false;
  }
  if (m.N_Atoms <= 0) {
    Set_Molecules_Error(prefix + std::string(atoms_message));
    return false;
  }
  // The conversions index the per-atom arrays up to N_Atoms without further tests, so this check
  // has to pass first.
  if (!Atom_Arrays_Fit(m)) {
    Set_Molecules_Error(prefix + "the per-atom arrays do not hold " + std::to_string(m.N_Atoms) + " atoms");
    return false;
  }
  return true;
}

}  // namespace molecules_detail

namespace {

/// Cartesian position of one atom from (distance, theta, phi) in degrees.
Mol_Vector Cartesian_Of_Spherical(const Mol_Vector& s) {
  const float d = s[0];
  // Theta is measured from the z axis and phi from x in the xy plane: (2, 90, 0) gives (2, 0, 0),
  // and theta 0 gives (0, 0, 2) for any phi.
  const float st = Sin_Deg_sp(s[1]), ct = Cos_Deg_sp(s[1]);
  const float sp = Sin_Deg_sp(s[2]), cp = Cos_Deg_sp(s[2]);
  return {st * cp * d, st * sp * d, ct * d};
}

Mol_Vector Times(const Mol_Matrix& c, const Mol_Vector& f) {
  Mol_Vector v{};
  for (std::size_t r = 0; r < 3; ++r) v[r] = c[r][0] * f[0] + c[r][1] * f[1] + c[r][2] * f[2];
  return v;
}

// For a rotation matrix the transpose is the inverse, so this undoes Times(e, v) without inverting
// anything.
Mol_Vector Transpose_Times(const Mol_Matrix& e, const Mol_Vector& v) {
  Mol_Vector x{};
  for (std::size_t k = 0; k < 3; ++k) x[k] = e[0][k] * v[0] + e[1][k] * v[1] + e[2][k] * v[2];
  return x;
}

Mol_Vector Plus(const Mol_Vector& a, const Mol_Vector& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Mol_Vector Times(float f, const Mol_Vector& v) { return {f * v[0], f * v[1], f * v[2]}; }

/// The orientation matrix of a placed molecule: the one held, or the one of its
/// angles, which is then kept in the record.
const Mol_Matrix& Orientation_Of(Molecule_Type& w) {
  // The result refers into the record passed in, so it lives only as long as that record. Callers
  // pass their working copy, and the computed matrix reaches the user's molecule through Deliver.
  if (!w.Orient_Matrix_Set) {
    Set_Euler_Matrix(w.Angle_Convention, w.Orient_Angles[0], w.Orient_Angles[1], w.Orient_Angles[2], w.Orient_Matrix);
    w.Orient_Matrix_Set = true;
  }
  return w.Orient_Matrix;
}

/// The distance of c from the line through a and b (b apart from a).
float Off_Line(const Mol_Vector& a, const Mol_Vector& b, const Mol_Vector& c) {
  const Mol_Vector ab = Minus(b, a);
  // Parallelogram area over base length: a (0,0,0), b (2,0,0) and c (5,3,0) give 6 / 2 = 3. Equal
  // a and b would divide by zero, so callers test that distance first.
  return Norm(Cross_ProductR(ab, Minus(c, a))) / Norm(ab);
}

/// A reference of an atom names an atom of the molecule or none (0).
bool Reference_In_Molecule(int32_t n, int32_t n_atoms) { return n >= 0 && n <= n_atoms; }

/// Runs two conversions on one working copy of a molecule of kind `kind`; a step
/// that leaves the error state set makes the text "Error in <step_name>:
/// Intermediate procedure fail (I)!" or "(II)!".
void Chain(Molecule_Type& molecule, Molecule_Type* new_molecule, std::string_view routine, std::string_view kind,
           std::string_view kind_message, std::string_view atoms_message, std::string_view step_name,
           const std::function<void(Molecule_Type&)>& first, const std::function<void(Molecule_Type&)>& second) {
  // The input is checked under the routine's own name and messages before either step runs.
  if (!Open_Conversion(molecule, new_molecule, routine, kind, kind_message, atoms_message)) return;
  const std::string prefix = "Error in " + std::string(step_name) + ": Intermediate procedure fail ";
  Molecule_Type work = molecule;
  // Each step converts the copy in place and sets its kind, which is what the next step's opening
  // check looks for.
  first(work);
  if (Molecules_Error()) {
    // This replaces the step's own message, so only the number of the failed step remains. An
    // error already set on entry would be reported as step (I).
    Set_Molecules_Error(prefix + "(I)!");
    return;
  }
  second(work);
  if (Molecules_Error()) {
    Set_Molecules_Error(prefix + "(II)!");
    return;
  }
  Deliver(work, molecule, new_molecule);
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
    const Mol_Matrix& e = Orientation_Of(work);
    // Undoes Cartesian_to_Fractional in reverse order: the centre is taken off while still
    // fractional, the cell matrix gives orthogonal axes, and the transposed orientation turns them
    // into the molecule's frame.
    for (auto& x : work.Atom_Coords)
      x = Transpose_Times(e, Times(cell.Cr_Orth_cel, Minus(x, work.Centre)));
  } else {
    // Without a placement there is no centre or orientation to remove, so the cell matrix alone
    // gives the positions that Fix_Orient_Cartesian then works on.
    for (auto& x : work.Atom_Coords) x = Times(cell.Cr_Orth_cel, x);
    Fix_Orient_Cartesian(work);
    if (Molecules_Error()) return;
  }
  work.Coordinates_Type = "C";
  Deliver(work, molecule, new_molecule);
}

void Zmatrix_to_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule) {
  if (!Open_Conversion(molecule, new_molecule, "Zmatrix_to_Cartesian", "Z", "the input molecule is not a Z-matrix",
                       "Not atoms are defined"))
    return;
  const std::string prefix = "Error in Zmatrix_to_Cartesian: ";
  Molecule_Type work = molecule;
  const int32_t n = work.N_Atoms;
  auto& p = work.Atom_Coords;
  auto& conn = work.Atom_Connect;
  // Only the atoms that exist are placed.
  p[0] = {0.0f, 0.0f, 0.0f};
  conn[0] = {0, 0, 0};
  if (n >= 2) {
    // Atom 1 is the origin and atom 2 lies on the x axis, so only the distance of atom 2 is used.
    p[1] = {p[1][0], 0.0f, 0.0f};
    conn[1] = {1, 0, 0};
  }
  if (n >= 3) {
    // Both values are read before p[2] is overwritten, because input and result share the same
    // array.
    const float d = p[2][0], a = p[2][1];
    if (conn[2][0] == 1) {
      conn[2] = {1, 2, 0};
      p[2] = {d * Cos_Deg_sp(a), d * Sin_Deg_sp(a), 0.0f};
    } else {
      conn[2] = {2, 1, 0};
      // The angle is at atom 2, from which atom 1 lies towards negative x, hence 180 - a. With
      // atom 2 at x = 1.5, d = 1 and a = 120, atom 3 lands at (2.0, 0.866, 0).
      p[2] = {p[1][0] + d * Cos_Deg_sp(180.0f - a), d * Sin_Deg_sp(180.0f - a), 0.0f};
    }
  }
  // Atoms are placed in index order in the same array, so references have to be atoms placed
  // earlier: a later one still holds its distance, angle and torsion instead of a position.
  for (int32_t i = 4; i <= n; ++i) {
    const Mol_Int_Vector& c = conn[Slot(i)];
    const std::string atom = Atom_Reference(work, i);
    if (!Reference_In_Molecule(c[0], n) || !Reference_In_Molecule(c[1], n) || !Reference_In_Molecule(c[2], n)) {
      Set_Molecules_Error(prefix + "the reference atoms of atom " + atom + " are not in the molecule");
      return;
    }
    // Zero means no reference and has no slot to read, so the atom is passed over with its three
    // numbers unchanged.
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) continue;
    const Mol_Vector a_pos = p[Slot(c[0])], b_pos = p[Slot(c[1])], c_pos = p[Slot(c[2])];
    const Mol_Vector ab = Minus(b_pos, a_pos);
    const float length = Norm(ab);
    const Mol_Vector normal = Cross_ProductR(ab, Minus(c_pos, b_pos));
    const float height = Norm(normal);
    // The second ratio is the distance of the third reference from the line through the first two.
    // The negated comparisons also reject NaN, and the first test keeps the division from running
    // on a zero length.
    if (!(length > Degenerate_Length) || !(height / length > Degenerate_Length)) {
      Set_Molecules_Error(prefix + "the reference atoms of atom " + atom + " coincide or lie on one line");
      return;
    }
    const float d = p[Slot(i)][0], angle = p[Slot(i)][1], torsion = p[Slot(i)][2];
    const float cos_a = Cos_Deg_sp(angle);
    // The absolute value keeps rounding from putting a tiny negative number under the root.
    const float sin_a = std::sqrt(std::fabs(1.0f - cos_a * cos_a));
    const float cos_t = Cos_Deg_sp(torsion);
    // The cosine is the same for a torsion and its negative, so the side of the plane comes from
    // the sign. This needs torsions within -180 to 180 degrees. With d = 2, angle 90 and torsion
    // -90, c1 and c2 are 0 and c3 is -2.
    const float sign = torsion < 0.0f ? -1.0f : 1.0f;
    const float c1 = d * cos_a;
    const float c2 = d * sin_a * cos_t;
    const float c3 = sign * d * std::sqrt(std::fabs((1.0f - cos_a * cos_a) - cos_t * cos_t * sin_a * sin_a));
    const Mol_Vector u = Scaled(ab, length);
    const Mol_Vector nv = Scaled(normal, height);
    // A right-handed set: u points from the first reference to the second, nv is normal to the
    // reference plane, and mv lies in the plane on the third reference's side. Torsion 0 therefore
    // places the atom on that same side.
    const Mol_Vector mv = Cross_ProductR(nv, u);
    p[Slot(i)] = Plus(a_pos, Plus(Times(c1, u), Plus(Times(c2, mv), Times(c3, nv))));
  }
  work.Coordinates_Type = "C";
  Deliver(work, molecule, new_molecule);
}

// The input itself can change even when a separate output is given: Connectivity may renumber its
// atoms, and it fills in the references and marks them as valid.
void Cartesian_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* new_molecule, const Cell_Type* cell,
                          std::optional<float> bond_dist_min, std::optional<float> bond_dist_max) {
  new_molecule = Output_Record(molecule, new_molecule);
  Empty_Output(new_molecule);
  const std::string prefix = "Error in Cartesian_to_Zmatrix: ";
  if (molecule.Coordinates_Type != "C") {
    Set_Molecules_Error(prefix + "the input molecule is not in Cartesian coordinates");
    return;
  }
  if (molecule.N_Atoms <= 0) {
    Set_Molecules_Error(prefix + "Not atoms are defined");
    return;
  }
  // The third atom fixes the plane of the frame and is read unconditionally below.
  if (molecule.N_Atoms < 3) {
    Set_Molecules_Error(prefix + "You need at least three atoms");
    return;
  }
  if (!Atom_Arrays_Fit(molecule)) {
    Set_Molecules_Error(prefix + "the per-atom arrays do not hold " + std::to_string(molecule.N_Atoms) + " atoms");
    return;
  }
  // With connectivity already marked as valid, the held references are used and the bond limits
  // have no effect.
  if (!molecule.Connectivity_Ok) {
    Connectivity(molecule, bond_dist_min.value_or(Default_Bond_Dist_Min),
                 bond_dist_max.value_or(Default_Bond_Dist_Max));
    if (Molecules_Error()) {
      Set_Molecules_Error(prefix + "the connectivity is wrong");
      return;
    }
    molecule.Connectivity_Ok = true;
  }

  // Positions are read from the molecule, results written into the copy.
  const int32_t n = molecule.N_Atoms;
  const auto& x = molecule.Atom_Coords;
  const auto at = [&](int32_t k) -> const Mol_Vector& { return x[Slot(k)]; };
  const auto name = [&](int32_t k) { return Atom_Reference(molecule, k); };
  // The copy must come after Connectivity, or it would keep the old atom order and references.
  Molecule_Type work = molecule;

  const float d21 = Norm(Minus(at(2), at(1)));
  if (!(d21 > Degenerate_Length)) {
    Set_Molecules_Error(prefix + "The atoms " + name(1) + " and " + name(2) + " coincide");
    return;
  }
  work.Atom_Coords[0] = {0.0f, 0.0f, 0.0f};
  work.Atom_Connect[0] = {0, 0, 0};
  work.Atom_Coords[1] = {d21, 0.0f, 0.0f};
  work.Atom_Connect[1] = {1, 0, 0};
  // Any first reference other than 1 is taken as 2, and the written references are brought to (1,
  // 2, 0) or (2, 1, 0), the two forms Zmatrix_to_Cartesian builds.
  const int32_t vertex = molecule.Atom_Connect[2][0] == 1 ? 1 : 2;
  const int32_t other = vertex == 1 ? 2 : 1;
  work.Atom_Connect[2] = {vertex, other, 0};
  const Mol_Vector a = Minus(at(3), at(vertex)), b = Minus(at(other), at(vertex));
  const float la = Norm(a);
  if (!(la > Degenerate_Length)) {
    Set_Molecules_Error(prefix + "The atoms " + name(3) + " and " + name(vertex) + " coincide");
    return;
  }
  // b has length d21 for either vertex. Atoms at (0,0,0), (1.5,0,0) and (2,0.866,0) with vertex 2
  // give a dot product of -0.75, la = 1 and cosine -0.5, so distance 1 and angle 120.
  work.Atom_Coords[2] = {la, Acos_Deg_sp(Dot(a, b) / (la * d21)), 0.0f};

  // The Z-matrix frame differs from the molecule's present one, so orientation and centre must
  // change along with the coordinates, or the molecule would move in the crystal.
  if (molecule.In_Crystal) {
    const Mol_Vector u1 = Scaled(Minus(at(2), at(1)), d21);
    const Mol_Vector w = Cross_ProductR(u1, Minus(at(3), at(1)));
    const float lw = Norm(w);
    if (!(lw > Degenerate_Length)) {
      Set_Molecules_Error(prefix + "The atoms " + name(1) + ", " + name(2) + " and " + name(3) +
                          " defining the frame lie on one line");
      return;
    }
    const Mol_Vector u3 = Scaled(w, lw);
    // u1 runs from atom 1 to atom 2 and u3 is normal to the plane of the three atoms, which gives
    // atom 3 a positive u2 component, as Zmatrix_to_Cartesian expects for angles between 0 and
    // 180.
    const Mol_Vector u2 = Cross_ProductR(u3, u1);
    Mol_Matrix e{};
    if (molecule.Orient_Matrix_Set)
      e = molecule.Orient_Matrix;
    else
      Set_Euler_Matrix(molecule.Angle_Convention, molecule.Orient_Angles[0], molecule.Orient_Angles[1],
                       molecule.Orient_Angles[2], e);
    const Mol_Vector f[3] = {u1, u2, u3};
    Mol_Matrix ef{};
    for (std::size_t k = 0; k < 3; ++k) {
      // The columns of ef are the new axes after the old orientation, so ef takes Z-matrix frame
      // coordinates straight to the crystal's orthogonal axes.
      const Mol_Vector col = Times(e, f[k]);
      for (std::size_t r = 0; r < 3; ++r) ef[r][k] = col[r];
    }
    work.Orient_Matrix = ef;
    work.Orient_Matrix_Set = true;
    float phi = work.Orient_Angles[0], theta = work.Orient_Angles[1], chi = work.Orient_Angles[2];
    // The angles are derived again from the new matrix so that both describe the same orientation.
    Get_PhiTheChi(ef, phi, theta, chi, "D");
    // Euler angles (alp, bet, gam) stand for the polar angles (alp + 90, bet, gam - 90).
    if (work.Angle_Convention == "E") {
      // A polar phi of 100 and chi of 20 are stored as 10 and 110 under convention E.
      phi -= 90.0f;
      chi += 90.0f;
    }
    work.Orient_Angles = {phi, theta, chi};
    if (cell) {
      // Atom i lies at Centre + Orth_Cr (E x_i); atom 1 becomes the frame's origin.
      const Mol_Vector shift = Times(cell->Orth_Cr_cel, Times(e, at(1)));
      work.Centre = Plus(work.Centre, shift);
    } else if (Dot(at(1), at(1)) > 1.0e-5f) {
      // Without a cell the shift of the origin cannot be expressed in fractional units. The limit
      // is on the squared distance, so offsets up to about 0.003 are accepted and the centre
      // stays.
      Set_Molecules_Error(prefix + "First atom not at the origin => a cell has to be provided");
      return;
    }
  }

  for (int32_t i = 4; i <= n; ++i) {
    const Mol_Int_Vector& c = molecule.Atom_Connect[Slot(i)];
    // A zero reference is an error here, because all three atoms are needed to define distance,
    // angle and torsion.
    if (c[0] == 0 || c[1] == 0 || c[2] == 0 || !Reference_In_Molecule(c[0], n) || !Reference_In_Molecule(c[1], n) ||
        !Reference_In_Molecule(c[2], n)) {
      Set_Molecules_Error(prefix + "the connectivity is wrong for atom: " +
                          Pad_Text(molecule.Atom_Name[Slot(i)], Molecule_Atom_Name_Length));
      return;
    }
    // The distance between the first two references is tested before Off_Line, which divides by
    // it.
    const float dn = Norm(Minus(at(c[1]), at(c[0])));
    if (!(Norm(Minus(at(i), at(c[0]))) > Degenerate_Length) || !(dn > Degenerate_Length) ||
        !(Off_Line(at(c[0]), at(c[1]), at(c[2])) > Degenerate_Length)) {
      Set_Molecules_Error(prefix + "the reference atoms of atom " + name(i) + " coincide or lie on one line");
      return;
    }
    Get_Zmatrix_Coordinates(work.Atom_Coords[Slot(i)], at(i), at(c[0]), at(c[1]), at(c[2]));
  }
  work.Coordinates_Type = "Z";
  Deliver(work, molecule, new_molecule);
}

void Cartesian_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  if (!Open_Conversion(molecule, new_molecule, "Cartesian_to_Fractional", "C",
                       "the input molecule is not in Cartesian coordinates",
                       "No atoms are defined on molecule variable"))
    return;
  // The centre and orientation used below only place a molecule that is in a crystal, so any other
  // is refused, although Fractional_to_Cartesian accepts both.
  if (!molecule.In_Crystal) {
    Set_Molecules_Error("Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
    return;
  }
  Molecule_Type work = molecule;
  const Mol_Matrix& e = Orientation_Of(work);
  // The centre is fractional, so it is added after the cell matrix; an atom at the molecule's
  // origin lands exactly on it.
  for (auto& r : work.Atom_Coords) r = Plus(Times(cell.Orth_Cr_cel, Times(e, r)), work.Centre);
  work.Coordinates_Type = "F";
  Deliver(work, molecule, new_molecule);
}

void Cartesian_to_Spherical(Molecule_Type& molecule, Molecule_Type* new_molecule) {
  if (!Open_Conversion(molecule, new_molecule, "Cartesian_to_Spherical", "C",
                       "the input molecule is not in Cartesian coordinates"))
    return;
  Molecule_Type work = molecule;
  for (auto& r : work.Atom_Coords) {
    float d = 0.0f, theta = 0.0f, phi = 0.0f;
    // Degrees are requested because Cartesian_Of_Spherical reads the angles back in degrees.
    Cart_To_Spher(r, d, theta, phi, "D");
    r = {d, theta, phi};
  }
  work.Coordinates_Type = "S";
  Deliver(work, molecule, new_molecule);
}

// The cell matters only in the second step and may be null as in Cartesian_to_Zmatrix. The bond
// limits are always the defaults, and any renumbering happens on the working copy, so a failure
// leaves the caller's atom order alone.
void Spherical_to_ZMatrix(Molecule_Type& molecule, Molecule_Type* new_molecule, const Cell_Type* cell) {
  Chain(
      molecule, new_molecule, "Spherical_to_ZMatrix", "S", "the input molecule is not in Spherical coordinates",
      "No atoms are defined", "Spherical_to_Zmatrix", [](Molecule_Type& w) { Spherical_to_Cartesian(w); },
      [cell](Molecule_Type& w) { Cartesian_to_Zmatrix(w, nullptr, cell); });
}

// Crystal information is tested only in the second step, so a molecule without it fails with the
// "(II)!" text.
void Zmatrix_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  Chain(
      molecule, new_molecule, "Zmatrix_to_Fractional", "Z", "the input molecule is not in Zmatrix coordinates",
      "No atoms found", "Zmatrix_to_Fractional", [](Molecule_Type& w) { Zmatrix_to_Cartesian(w); },
      [&cell](Molecule_Type& w) { Cartesian_to_Fractional(w, cell); });
}

void Spherical_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  Chain(
      molecule, new_molecule, "Spherical_to_Fractional", "S", "the input molecule is not in Spherical coordinates",
      "No atoms are defined", "Spherical_to_Fractional", [](Molecule_Type& w) { Spherical_to_Cartesian(w); },
      [&cell](Molecule_Type& w) { Cartesian_to_Fractional(w, cell); });
}

// Both steps stay in the molecule's own frame, so no cell is needed. Atom 1 becomes the origin and
// gets distance 0.
void Zmatrix_to_Spherical(Molecule_Type& molecule, Molecule_Type* new_molecule) {
  Chain(
      molecule, new_molecule, "Zmatrix_to_Spherical", "Z", "the input molecule is not in Zmatrix coordinates",
      "No atoms are defined", "Zmatrix_to_Spherical", [](Molecule_Type& w) { Zmatrix_to_Cartesian(w); },
      [](Molecule_Type& w) { Cartesian_to_Spherical(w); });
}

void Fractional_to_Spherical(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  Chain(
      molecule, new_molecule, "Fractional_to_Spherical", "F", "the input molecule is not in Fractional coordinates",
      "No atoms are defined", "Fractional_to_Spherical",
      [&cell](Molecule_Type& w) { Fractional_to_Cartesian(w, cell); },
      [](Molecule_Type& w) { Cartesian_to_Spherical(w); });
}

// The cell serves both steps: it removes the fractional axes first, then lets the centre follow
// when atom 1 becomes the origin.
void Fractional_to_Zmatrix(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  Chain(
      molecule, new_molecule, "Fractional_to_Zmatrix", "F", "the input molecule is not in Fractional coordinates",
      "No atoms are defined", "Fractional_to_Zmatrix",
      [&cell](Molecule_Type& w) { Fractional_to_Cartesian(w, cell); },
      [&cell](Molecule_Type& w) { Cartesian_to_Zmatrix(w, nullptr, &cell); });
}

}  // namespace orvl
