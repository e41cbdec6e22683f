// molecule_records.cpp
// The molecule record of the refinement program, its label split, its conversions between
// Z-matrix, Cartesian and fractional coordinates, its connectivity and its report.
#include "refinement/rigid_bodies/molecule_records.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>

#include "library/atoms/structure_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/rigid_bodies/rigid_body_angles.hpp"

namespace ks {

namespace {

using orvl::Cross_ProductR;
using orvl::Multiply;

/// Below this length (angstroms) two points coincide and a direction has no length.
constexpr float Zero_Length = 1.0e-5f;

float Norm(const Rbg_Vector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Rbg_Vector Minus(const Rbg_Vector& a, const Rbg_Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Rbg_Vector Scaled(const Rbg_Vector& v, float f) { return {v[0] * f, v[1] * f, v[2] * f}; }
float Dot(const Rbg_Vector& a, const Rbg_Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A later message replaces an earlier one, and nothing in this file lowers the flag again, so
// callers that test Err_Mol see any error raised before them as well.
void Set_Mol_Error(Rigid_Bodies_State_Type& rb, std::string_view text) {
  rb.Err_Mol = true;
  rb.Err_Mess_Mol = orvl::Message_Within(text, 132);
}

/// True when atom numbers n are 1 .. Natoms.
bool Is_Atom(const Molecule_Desc_Type& mol, std::int32_t n) { return n >= 1 && n <= static_cast<std::int32_t>(mol.I_Coor.size()); }
// Atom numbers count from 1 and the arrays from 0. A number of 0, which Conn uses for "no
// reference", would wrap to a huge index, so it has to be ruled out before the call.
std::size_t At(std::int32_t n) { return static_cast<std::size_t>(n - 1); }

}  // namespace

// Sizes every per-atom array alike, because the rest of the code indexes them all with one atom
// number. The arrays are emptied first, so with n of zero or less they end up empty and Natoms
// keeps the value it had.
void Alloc_Mol_Atoms(Molecule_Desc_Type& mol, std::int32_t n) {
  mol.AtName.clear();
  mol.AtSymb.clear();
  mol.I_Coor.clear();
  mol.Biso.clear();
  mol.Occ.clear();
  mol.Conn.clear();
  if (n <= 0) return;
  mol.Natoms = n;
  const auto size = static_cast<std::size_t>(n);
  mol.AtName.assign(size, std::string(6, ' '));
  mol.AtSymb.assign(size, std::string(4, ' '));
  mol.I_Coor.assign(size, Rbg_Vector{});
  mol.Biso.assign(size, 0.0f);
  mol.Occ.assign(size, 0.0f);
  mol.Conn.assign(size, std::array<std::int32_t, 3>{});
}

// Assigning a fresh record puts every field back to its default, so nothing of a former molecule
// survives in the fields that Alloc_Mol_Atoms does not touch.
void Init_Mol_Desc(Molecule_Desc_Type& mol, std::int32_t n) {
  mol = Molecule_Desc_Type{};
  mol.Name_Mol = std::string(80, ' ');
  Alloc_Mol_Atoms(mol, n);
}

// Cuts the label at its first digit: at most two characters before it become the symbol, padded to
// two, and the digits become the number. "Fe12" gives "Fe" and 12, and "C" gives "C " and 0. "C1A"
// gives no result, since "1A" is not an integer.
std::optional<Label_Split_Type> Split_Atom_Label(std::string_view label) {
  const std::size_t used = orvl::Len_Trim(label);
  std::size_t j = 0;
  while (j < used && !std::isdigit(static_cast<unsigned char>(label[j]))) ++j;
  if (j == used) return Label_Split_Type{orvl::Pad_Text(label.substr(0, std::min<std::size_t>(2, label.size())), 2), 0};
  // The number is read free-format from the first digit on: one item, ended by a blank, a
  // comma or a slash, that must be an integer.
  std::size_t end = j;
  while (end < label.size() && label[end] != ' ' && label[end] != ',' && label[end] != '/') ++end;
  const std::string_view item = label.substr(j, end - j);
  // Nine digits at most keep the value below the 32-bit limit (999999999 against 2147483647), so
  // std::stoi cannot throw on overflow.
  if (item.size() > 9 || !std::all_of(item.begin(), item.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  return Label_Split_Type{orvl::Pad_Text(label.substr(0, std::min<std::size_t>(j, 2)), 2), std::stoi(std::string(item))};
}

// The number must equal 1, not merely start with that digit: "C1" and "C01" open a group, "C11"
// does not. A label that cannot be split does not open one either.
bool Label_Opens_Group(std::string_view label) {
  const std::optional<Label_Split_Type> split = Split_Atom_Label(label);
  return split && split->Number == 1;
}

// Only 1 to 9 count as digits here, so "C0" still passes as a label without digits, and so does an
// empty label.
bool Label_Without_Digits(std::string_view label) {
  return std::none_of(label.begin(), label.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// Places an atom from zm = distance to A, angle at A towards B, and torsion about A-B against C,
// both angles in degrees. With A (0,0,0), B (1,0,0), C (1,1,0) and zm (1, 90, 0) the atom lands at
// (0,1,0), on the same side as C; a torsion of 90 puts it at (0,0,1). On false, xyz is left
// untouched.
bool Zmatrix_Atom_To_Cartesian(const Rbg_Vector& zm, Rbg_Vector& xyz, const Rbg_Vector& a, const Rbg_Vector& b,
                               const Rbg_Vector& c) {
  const Rbg_Vector ab = Minus(b, a);
  const float lab = Norm(ab);
  const Rbg_Vector w = Cross_ProductR(ab, Minus(c, b));
  // The length of w is |AB| |BC| times the sine of the angle at B, so comparing it with the
  // product of the lengths tests the angle and not the size. The floor on |BC| keeps the limit
  // above zero when B and C coincide, so that case is rejected too.
  const float lw = Norm(w);
  // A, B, C must span a plane: the torsion is measured from it.
  if (lab < Zero_Length || lw < Zero_Length * lab * std::max(Norm(Minus(c, b)), Zero_Length)) return false;
  const float d = zm[0];
  const float ct = orvl::Cos_Deg_sp(zm[1]);
  // Rounding can push the cosine slightly past 1; the absolute value keeps the square root real.
  // The sine is taken as positive, which holds for bond angles from 0 to 180.
  const float st = std::sqrt(std::fabs(1.0f - ct * ct));
  const float cp = orvl::Cos_Deg_sp(zm[2]);
  const float along = d * ct;
  const float in_plane = d * st * cp;
  // The cosine of the torsion loses its sign, so the side of the plane is taken from the sign of
  // zm[2]. Torsions are therefore expected within -180 to 180.
  const float normal = d * std::sqrt(std::fabs(st * st - st * st * cp * cp)) * (zm[2] < 0.0f ? -1.0f : 1.0f);
  const Rbg_Vector u = Scaled(ab, 1.0f / lab);
  const Rbg_Vector n = Scaled(w, 1.0f / lw);
  // n and u are perpendicular unit vectors, so m has unit length as well and points to the side of
  // the line A-B on which C lies.
  const Rbg_Vector m = Cross_ProductR(n, u);
  for (std::size_t k = 0; k < 3; ++k) xyz[k] = a[k] + along * u[k] + in_plane * m[k] + normal * n[k];
  return true;
}

// The inverse of Zmatrix_Atom_To_Cartesian, with the same order of reference atoms. Both lengths
// are tested before zm is written, because the angle divides by them.
bool Cartesian_Atom_To_Zmatrix(Rbg_Vector& zm, const Rbg_Vector& p, const Rbg_Vector& a, const Rbg_Vector& b,
                               const Rbg_Vector& c) {
  const Rbg_Vector pa = Minus(p, a);
  const Rbg_Vector qa = Minus(b, a);
  const float d = Norm(pa);
  const float lq = Norm(qa);
  if (d < Zero_Length || lq < Zero_Length) return false;
  zm[0] = d;
  zm[1] = orvl::Acos_Deg_sp(Dot(pa, qa) / d / lq);
  float t = orvl::Torsion_Angle(p, a, b, c);
  // -180 and 180 are the same torsion. Values such as -179.9995 are folded to 180, so that
  // rounding does not flip the sign of a flat arrangement.
  if (std::fabs(t + 180.0f) < 0.001f) t = 180.0f;
  zm[2] = t;
  return true;
}

// Builds the atoms in order: the first at the origin, the second on x, the third in the xy plane,
// and the others from three reference atoms. References must point to earlier atoms, because a
// later one still holds a distance and angles at that moment. The work is done on a copy, so an
// error leaves mol as it was.
void Mol_Zmatrix_To_Cartesian(Rigid_Bodies_State_Type& rb, Molecule_Desc_Type& mol) {
  Molecule_Desc_Type w;
  Init_Mol_Desc(w, mol.Natoms);
  w = mol;
  const std::int32_t n = static_cast<std::int32_t>(w.I_Coor.size());
  if (n >= 1) {
    w.I_Coor[0] = {0.0f, 0.0f, 0.0f};
    w.Conn[0] = {0, 0, 0};
  }
  if (n >= 2) {
    w.I_Coor[1] = {w.I_Coor[1][0], 0.0f, 0.0f};
    w.Conn[1] = {1, 0, 0};
  }
  if (n >= 3) {
    const float d = w.I_Coor[2][0];
    const float theta = w.I_Coor[2][1];
    // Atom 3 may be bound to atom 1 or to atom 2, and its bond angle is taken at the atom it is
    // bound to. Any first reference other than 1 is treated as 2.
    if (w.Conn[2][0] == 1) {
      w.Conn[2] = {1, 2, 0};
      w.I_Coor[2] = {d * orvl::Cos_Deg_sp(theta), d * orvl::Sin_Deg_sp(theta), 0.0f};
    } else {
      w.Conn[2] = {2, 1, 0};
      // Seen from atom 2, atom 1 lies towards negative x, hence the supplement of the angle. With
      // atom 2 at x = 1.5, d = 1 and theta = 120 the atom goes to (1.5 + cos 60, sin 60) = (2.0,
      // 0.866).
      w.I_Coor[2] = {w.I_Coor[1][0] + d * orvl::Cos_Deg_sp(180.0f - theta), d * orvl::Sin_Deg_sp(180.0f - theta), 0.0f};
    }
  }
  for (std::int32_t i = 4; i <= n; ++i) {
    const auto& c = w.Conn[At(i)];
    // An atom with a zero reference is not converted: its three numbers are carried over
    // unchanged.
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) continue;
    const std::string label = orvl::Trim_Text(w.AtName[At(i)]);
    if (!Is_Atom(w, c[0]) || !Is_Atom(w, c[1]) || !Is_Atom(w, c[2])) {
      Set_Mol_Error(rb, "Error in Mol_Zmatrix_To_Cartesian: the reference atoms of atom " + label +
                            " are not atoms of the molecule");
      return;
    }
    Rbg_Vector xyz{};
    if (!Zmatrix_Atom_To_Cartesian(w.I_Coor[At(i)], xyz, w.I_Coor[At(c[0])], w.I_Coor[At(c[1])], w.I_Coor[At(c[2])])) {
      Set_Mol_Error(rb, "Error in Mol_Zmatrix_To_Cartesian: the reference atoms of atom " + label +
                            " coincide or lie on one line");
      return;
    }
    w.I_Coor[At(i)] = xyz;
  }
  w.Coor_Type = 'C';
  mol = w;
}

// Expects Cartesian coordinates in the frame of the molecule. The rotation by Euler has to come
// before the change to cell axes, since it acts on orthogonal axes, and XCentre is added last
// because it is already fractional.
void Mol_Cartesian_To_Fractional(Molecule_Desc_Type& mol, const orvl::Cell_Type& cell) {
  for (auto& r : mol.I_Coor) {
    const Rbg_Vector v = Multiply(mol.Euler, r);
    const Rbg_Vector f = Multiply(cell.Orth_Cr_cel, v);
    for (std::size_t k = 0; k < 3; ++k) r[k] = mol.XCentre[k] + f[k];
  }
  mol.In_Xtal = true;
  mol.Coor_Type = 'F';
}

// Chooses three earlier reference atoms for each atom, as a Z-matrix needs, preferring bonded ones
// and falling back on plain atom numbers. With bonds 1-2, 2-3 and 3-4 only, atom 4 gets (3, 2, 1):
// the nearest, then a neighbour of that one, then a neighbour of the second. The limits default to
// 0.6 and 3.0.
void Connectivity(Rigid_Bodies_State_Type& rb, Molecule_Desc_Type& mol, std::optional<float> dmin,
                  std::optional<float> dmax) {
  const std::int32_t n = static_cast<std::int32_t>(mol.I_Coor.size());
  const float lo = dmin.value_or(0.6f), hi = dmax.value_or(3.0f);
  const auto N = static_cast<std::size_t>(n);
  // A zero left in D or B means that the pair is not bonded.
  std::vector<float> D(N * N, 0.0f);
  std::vector<std::int32_t> B(N * N, 0);
  const auto ix = [N](std::int32_t i, std::int32_t j) { return At(i) * N + At(j); };
  const auto is_h = [&](std::int32_t i) { return orvl::Trim_Text(orvl::Adjust_Left(mol.AtName[At(i)])) == "H"; };
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t j = i + 1; j <= n; ++j) {
      const float d = orvl::Distance_Cartesian_Spherical(mol.I_Coor[At(i)], mol.I_Coor[At(j)]);
      if (d < lo || d > hi || (is_h(i) && is_h(j))) continue;
      D[ix(i, j)] = D[ix(j, i)] = d;
      // Both halves of the table hold the lower atom number of the pair: a bond 2-5 stores 2 in
      // row 2 and in row 5. A row therefore yields its neighbours of lower number, and its own
      // number for the others, which is why lowest_mark is told to exclude the row atom.
      B[ix(i, j)] = B[ix(j, i)] = i;
    }
  // The lowest positive B(row, j), j < i, that differs from the excluded atoms; 0 when none.
  const auto lowest_mark = [&](std::int32_t row, std::int32_t i, std::int32_t ex1, std::int32_t ex2) {
    std::int32_t best = 0;
    for (std::int32_t j = 1; j < i; ++j) {
      const std::int32_t b = B[ix(row, j)];
      if (b > 0 && b != ex1 && b != ex2 && (best == 0 || b < best)) best = b;
    }
    return best;
  };
  std::vector<std::array<std::int32_t, 3>> C(N, std::array<std::int32_t, 3>{});
  for (std::int32_t i = 2; i <= n; ++i) {
    std::int32_t n1 = 0;
    float dbest = 0.0f;
    for (std::int32_t j = 1; j < i; ++j) {
      const float d = D[ix(i, j)];
      // The strict comparison keeps the lower-numbered atom when two are equally near.
      if (d > 0.0f && (n1 == 0 || d < dbest)) {
        n1 = j;
        dbest = d;
      }
    }
    // With no earlier atom in range the atom is tied to atom 1, so isolated fragments still get a
    // reference.
    if (n1 == 0) n1 = 1;
    std::int32_t n2 = 0, n3 = 0;
    if (i >= 3) {
      // A bonded neighbour of the first reference is preferred, then another bond of the atom
      // itself, and last atom 1, or atom 2 when the first reference is already 1. In each case n2
      // differs from n1.
      n2 = lowest_mark(n1, i, n1, n1);
      if (n2 == 0) n2 = lowest_mark(i, i, n1, n1);
      if (n2 == 0) n2 = n1 == 1 ? 2 : 1;
    }
    if (i >= 4) {
      n3 = lowest_mark(n2, i, n1, n2);
      if (n3 == 0) n3 = lowest_mark(n1, i, n1, n2);
      if (n3 == 0) n3 = lowest_mark(i, i, n1, n2);
      // The last resort is the lowest number not yet used: with n1 = 1 and n2 = 2 it is 3. From
      // atom 4 on there are at least three earlier atoms and n1 and n2 differ, so one is found by
      // k = 3.
      for (std::int32_t k = 1; n3 == 0; ++k) {
        if (k != n1 && k != n2) {
          n3 = k;
        } else if (k >= i - 1) {
          break;
        }
      }
    }
    C[At(i)] = {n1, n2, n3};
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto& c = C[At(i)];
    mol.Conn[At(i)] = c;
    const bool missing = (i == 2 && c[0] == 0) || (i == 3 && (c[0] == 0 || c[1] == 0)) ||
                         (i >= 4 && (c[0] == 0 || c[1] == 0 || c[2] == 0));
    if (missing) Set_Mol_Error(rb, "Error in Connectivity: Some Index are zeros");
  }
}

namespace {

/// A unit vector normal to the unit vector u: the frame of a molecule of two atoms.
Rbg_Vector Any_Normal(const Rbg_Vector& u) {
  // Crossing u with the axis along which it is smallest keeps the product far from zero: that
  // component is at most 0.577, so the length is at least 0.816. For u = (1,0,0) the y axis is
  // taken and the normal is (0,0,1).
  const std::size_t k = std::fabs(u[0]) <= std::fabs(u[1]) && std::fabs(u[0]) <= std::fabs(u[2]) ? 0
                        : std::fabs(u[1]) <= std::fabs(u[2])                                        ? 1
                                                                                                    : 2;
  Rbg_Vector e{};
  e[k] = 1.0f;
  const Rbg_Vector w = Cross_ProductR(u, e);
  return Scaled(w, 1.0f / Norm(w));
}

}  // namespace

// Turns Cartesian coordinates into a Z-matrix and moves the centre and orientation to match, so
// that the atoms keep their places in the crystal. The result is built in a copy, but a
// connectivity worked out here is stored in mol at once and stays there even if a later step
// fails.
void Cartesian_to_Zmatrix(Rigid_Bodies_State_Type& rb, Molecule_Desc_Type& mol, const orvl::Cell_Type& cell,
                          std::optional<float> dmin, std::optional<float> dmax) {
  if (!mol.Conn_Known) {
    Connectivity(rb, mol, dmin, dmax);
    // The flag is the only sign of failure from Connectivity, which does not reset it, so Err_Mol
    // has to be clear on entry.
    if (rb.Err_Mol) {
      Set_Mol_Error(rb, "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
      return;
    }
    mol.Conn_Known = true;
  }
  const std::int32_t n = static_cast<std::int32_t>(mol.I_Coor.size());
  // Positions are read from mol while w is being filled. Reading them from w would mix distances
  // and angles of finished atoms with the Cartesian values still needed as references.
  const auto x = [&](std::int32_t k) -> const Rbg_Vector& { return mol.I_Coor[At(k)]; };
  Molecule_Desc_Type w;
  Init_Mol_Desc(w, mol.Natoms);
  w = mol;
  // The new frame: u along atom 1 -> 2, n normal to the plane of atoms 1, 2, 3, m = n x u.
  Rbg_Vector u{1.0f, 0.0f, 0.0f}, nv{0.0f, 0.0f, 1.0f};
  if (n >= 2) {
    const float l12 = Norm(Minus(x(2), x(1)));
    if (l12 < Zero_Length) {
      Set_Mol_Error(rb, "Error in Cartesian_to_Zmatrix: atoms 1 and 2 coincide, the molecule has no frame");
      return;
    }
    u = Scaled(Minus(x(2), x(1)), 1.0f / l12);
    if (n >= 3) {
      // u has unit length, so the length of c is the distance of atom 3 from the line through
      // atoms 1 and 2. This choice of normal puts atom 3 on the positive m side, which is where
      // Mol_Zmatrix_To_Cartesian rebuilds it.
      const Rbg_Vector c = Cross_ProductR(u, Minus(x(3), x(1)));
      if (Norm(c) < Zero_Length) {
        Set_Mol_Error(rb, "Error in Cartesian_to_Zmatrix: atoms 1, 2 and 3 lie on one line, the molecule has no frame");
        return;
      }
      nv = Scaled(c, 1.0f / Norm(c));
    } else {
      nv = Any_Normal(u);
    }
  } else {
    // One atom or none: the frame of the molecule stays as it was.
    u = {mol.Euler[0][0], mol.Euler[1][0], mol.Euler[2][0]};
  }
  const Rbg_Vector m = Cross_ProductR(nv, u);
  orvl::Real_Matrix_3x3 F{};
  // The columns of F are the new axes written in the old frame, so F takes new coordinates to old
  // ones.
  for (std::size_t r = 0; r < 3; ++r) F[r] = {u[r], m[r], nv[r]};
  if (n >= 1) {
    w.I_Coor[0] = {0.0f, 0.0f, 0.0f};
    w.Conn[0] = {0, 0, 0};
  }
  if (n >= 2) {
    w.I_Coor[1] = {Norm(Minus(x(2), x(1))), 0.0f, 0.0f};
    w.Conn[1] = {1, 0, 0};
  }
  if (n >= 3) {
    // The pair is rewritten as (1, 2) or (2, 1), the only two forms that Mol_Zmatrix_To_Cartesian
    // produces for atom 3.
    const std::array<std::int32_t, 2> ref = mol.Conn[2][0] == 1 ? std::array<std::int32_t, 2>{1, 2}
                                                                 : std::array<std::int32_t, 2>{2, 1};
    const Rbg_Vector p = Minus(x(3), x(ref[0])), q = Minus(x(ref[1]), x(ref[0]));
    const float lp = Norm(p), lq = Norm(q);
    w.I_Coor[2] = {lp, lp < Zero_Length ? 0.0f : orvl::Acos_Deg_sp(Dot(p, q) / lp / lq), 0.0f};
    w.Conn[2] = {ref[0], ref[1], 0};
  }
  if (n >= 2) {
    // An old position is F times the new one plus the position of atom 1. Folding F into Euler and
    // atom 1 into XCentre therefore gives the same crystal positions. The polar angles are derived
    // again from the new matrix to stay in step with it.
    w.Euler = Multiply(mol.Euler, F);
    orvl::Get_PhiTheChi(w.Euler, w.Orient[0], w.Orient[1], w.Orient[2], "D");
  }
  w.In_Xtal = true;
  // Atom 1 is the origin of the new frame: the new centre is its place in the crystal, which
  // leaves every atom where it was.
  if (n >= 1) {
    const Rbg_Vector f = Multiply(cell.Orth_Cr_cel, Multiply(mol.Euler, x(1)));
    for (std::size_t k = 0; k < 3; ++k) w.XCentre[k] = mol.XCentre[k] + f[k];
  }
  for (std::int32_t i = 4; i <= n; ++i) {
    const auto& c = w.Conn[At(i)];
    const std::string label = orvl::Pad_Text(w.AtName[At(i)], 6);
    // Zero references are an error here, while Mol_Zmatrix_To_Cartesian skips such atoms: without
    // three references no angle and torsion can be formed.
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) {
      Set_Mol_Error(rb, "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " + label);
      return;
    }
    if (!Is_Atom(w, c[0]) || !Is_Atom(w, c[1]) || !Is_Atom(w, c[2]) ||
        !Cartesian_Atom_To_Zmatrix(w.I_Coor[At(i)], x(i), x(c[0]), x(c[1]), x(c[2]))) {
      Set_Mol_Error(rb, "Error in Cartesian_to_Zmatrix: the reference atoms of atom " + orvl::Trim_Text(label) +
                            " are not distinct atoms of the molecule");
      return;
    }
  }
  w.Coor_Type = 'Z';
  // mol receives its new coordinates, centre and orientation together, only after every atom has
  // been converted.
  mol = w;
}

namespace {

const char* Kind_Line(char k) {
  switch (k) {
    case 'C': case 'c': return "            Type of Molecular description: CARTESIAN COORDINATES";
    case 'F': case 'f': return "            Type of Molecular description: FRACTIONAL COORDINATES";
    case 'S': case 's': return "            Type of Molecular description: SPHERICAL COORDINATES";
    case 'Z': case 'z': return "            Type of Molecular description: Z-MATRIX";
    default: return "            Type of Molecular description: UNKNOWN ";
  }
}

// The headings are spaced for the atom rows that Mol_Desc_Lines writes, so the widths have to
// change in both places together.
const char* Atom_Head(char k) {
  switch (k) {
    case 'C': case 'c': return "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
    case 'F': case 'f': return "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
    case 'S': case 's': return "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
    case 'Z': case 'z': return "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
    default: return "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  }
}

// The flags go by position: T first, L second, S third. "TL" prints two tensors and " L" only the
// second; a string that is too short reads as blank.
char Therm(const Molecule_Desc_Type& mol, std::size_t k) { return k < mol.Therm_Type.size() ? mol.Therm_Type[k] : ' '; }

}  // namespace

// Builds the report as text without writing it, so the same lines can go to a unit or to the
// console.
std::vector<std::string> Mol_Desc_Lines(const Molecule_Desc_Type& mol) {
  using orvl::Fortran_Write;
  std::vector<std::string> out;
  const std::string name = orvl::Trim_Text(mol.Name_Mol);
  out.insert(out.end(), {"", "", " =>  MOLECULE of name :  " + name, Kind_Line(mol.Coor_Type)});
  out.push_back(Fortran_Write("(a,i3)", "                          Number of atoms: ", mol.Natoms));
  out.push_back(Fortran_Write("(a,3f11.5)", "         Fractional coordinates of centre: ", mol.XCentre));
  std::array<float, 3> rad{};
  for (std::size_t k = 0; k < 3; ++k) rad[k] = Rigid_Body_Angle_In_Radians(mol.Orient[k]);
  out.push_back(Fortran_Write("(a,3f11.5,a,3f9.5,a)", "   Orientation POLAR angles (PHI,THE,CHI): ", mol.Orient,
                              " (radians:", rad, ")"));
  if (Therm(mol, 0) == 'T')
    out.push_back(Fortran_Write("(a,6f11.5)", "       T-tensor (T11,T22,T33,T12,T13,T23): ", mol.T_TLS));
  if (Therm(mol, 1) == 'L')
    out.push_back(Fortran_Write("(a,6f11.5)", "       L-tensor (L11,L22,L33,L12,L13,L23): ", mol.L_TLS));
  if (Therm(mol, 2) == 'S') {
    out.push_back(Fortran_Write("(a,3f11.5)", "       S-tensor             (S11,S12,S13): ", mol.S_TLS[0]));
    out.push_back(Fortran_Write("(a,3f11.5)", "     + Refinement codes     (S21,S22,S23): ", mol.S_TLS[1]));
    out.push_back(Fortran_Write("(a,3f11.5)", "                            (S31,S32,S33): ", mol.S_TLS[2]));
  }
  out.push_back(std::string(28, ' ') + Atom_Head(mol.Coor_Type));
  Rbg_Vector sum{};
  for (std::size_t i = 0; i < mol.I_Coor.size(); ++i) {
    out.push_back(Fortran_Write("(28x,a,2x,a,3f12.5,3i4,2f12.5)", orvl::Pad_Text(mol.AtName[i], 6),
                                orvl::Pad_Text(mol.AtSymb[i], 4), mol.I_Coor[i], mol.Conn[i], mol.Biso[i], mol.Occ[i]));
    if (orvl::Pad_Text(mol.AtSymb[i], 4) != "ZE  ")
      for (std::size_t k = 0; k < 3; ++k) sum[k] += mol.I_Coor[i][k];
  }
  // Averaging the three columns gives a point only for Cartesian and fractional coordinates;
  // distances, angles and torsions have no such mean, so other types get no centre.
  const char k = mol.Coor_Type;
  // A molecule without atoms has no geometric centre: the lines are left out.
  if ((k == 'C' || k == 'c' || k == 'F' || k == 'f') && mol.Natoms > 0 && !mol.I_Coor.empty()) {
    for (auto& s : sum) s /= static_cast<float>(mol.Natoms);
    out.insert(out.end(), {"", ""});
    out.push_back(Fortran_Write("(a,a,a,3f10.5)", "  => Geometrical centre of molecule ( ", name, " ):", sum));
  }
  out.push_back("");
  out.push_back("  => Euler Matrix of molecule ( " + name + " ):");
  for (const auto& row : mol.Euler) out.push_back(Fortran_Write("(28x,3f10.5)", row));
  return out;
}

// The unit is tested for every line, and a missing or unconnected one sends the line to standard
// output. The result of Write_Record is dropped, so the caller is not told how the write went.
void Write_Mol_Desc(const Molecule_Desc_Type& mol, std::optional<std::int32_t> unit) {
  for (const std::string& line : Mol_Desc_Lines(mol)) {
    if (unit && orvl::Unit_Is_Connected(*unit))
      (void)orvl::Write_Record(*unit, line);
    else
      std::cout << line << '\n';
  }
}

}  // namespace ks
