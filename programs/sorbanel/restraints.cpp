// restraints.cpp
// Distance, angle and torsion restraints of one phase: the atoms of the asymmetric unit
// taken through the operator and lattice translation of their symmetry codes, the
// normalised residuals of the fit and their derivatives with respect to the refined
// coordinates.
#include <algorithm>
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

using Vec = Atom_Vector;

/// An atom through its symmetry code: its position and the operator's rotation.
struct Image {
  // Position in fractions of the cell, after the operator and the lattice translation.
  Vec X{};
  // Kept so that a derivative taken at the image can be turned back to the coordinates of the atom
  // that is refined; the identity when the code is blank.
  Int_Matrix_3x3 R{};
};

// A blank code gives the atom as it stands. Otherwise the code is split into an operator number
// and a translation t, and the image is the operator applied to x plus t: a coordinate the
// operator takes to -0.1 ends at 0.9 when t is 1. The translation is constant, so only the
// rotation is needed for derivatives.
Image Image_Of(const Atom_Site_List_Type& atoms, int32_t atom, std::string_view code, const Space_Group_Type& group) {
  const Vec x = Table_Entry(atoms.Atoms, atom, "restraint atoms").Pos;
  Image im;
  im.R = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  im.X = x;
  if (Trim_Text(code).empty()) return im;
  int32_t number = 1;
  Real_Vector_3 t{};
  Read_Symmetry_Code(code, number, t);
  const Sym_Op_Type& op = Table_Entry(group.Sym_Ops, number, "symmetry operators of the restraint");
  const Real_Vector_3 y = Apply_Sym_Op(op, x);
  for (std::size_t i = 0; i < 3; ++i) im.X[i] = y[i] + t[i];
  im.R = op.Rotation;
  return im;
}

Vec Minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The root of u.g.u, with the cross terms that oblique axes need. With g[0][0] = 25, u = (0.2, 0,
// 0) gives 0.04 * 25 = 1 and a length of 1. Rounding may leave a tiny negative sum, which is
// raised to 0 before the root.
float Metric_Length(const Vec& u, const Cell_Matrix& g) {
  float s = 0.0f;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += u[i] * g[i][j] * u[j];
  return std::sqrt(std::max(s, 0.0f));
}

/// The angle between u and w in degrees; false when a vector is shorter than 1e-5.
bool Metric_Angle(const Vec& u, const Vec& w, const Cell_Matrix& g, float& angle) {
  const float lu = Metric_Length(u, g), lw = Metric_Length(w, g);
  // Keeps the division by lu * lw below from a zero length; angle is then left as the caller set
  // it.
  if (lu < 1.0e-5f || lw < 1.0e-5f) return false;
  float s = 0.0f;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += u[i] * g[i][j] * w[j];
  angle = Acos_Deg_sp(s / (lu * lw));
  return true;
}

/// R h e_c: the move of an image when its atom's coordinate c moves by h.
Vec Turned_Step(const Int_Matrix_3x3& r, std::size_t c, float h) {
  // This is column c of the rotation scaled by h: a column (-1, 0, 0) with h = 0.002 gives
  // (-0.002, 0, 0).
  return {static_cast<float>(r[0][c]) * h, static_cast<float>(r[1][c]) * h, static_cast<float>(r[2][c]) * h};
}

Vec Plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// Rows count from 1, and those outside the matrix are passed over. Clearing must come before the
// derivatives, because Add_Column adds to what is already there.
void Clear_Rows(Real_Matrix_Type& jac, int32_t row, int32_t count) {
  for (int32_t k = 0; k < count; ++k)
    for (int32_t c = 0; c < jac.Columns; ++c)
      if (row - 1 + k >= 0 && row - 1 + k < jac.Rows) jac(row - 1 + k, c) = 0.0f;
}

// Row and code count from 1, and a code of 0 marks a coordinate that is not refined. The value is
// added, not assigned, because coordinates may share a parameter: if x and y both carry code 3,
// column 2 must hold the sum of their derivatives.
void Add_Column(Real_Matrix_Type& jac, int32_t row, int32_t code, float v) {
  if (code < 1 || code > jac.Columns || row < 1 || row > jac.Rows) return;
  jac(row - 1, code - 1) += v;
}

}  // namespace

// Works in one of two modes: with residuals it fills them and the sum of their squares; only
// without them does it fill the Jacobian. Either mode stores the calculated distance in the
// restraint.
void Eval_Distance_Restraints(int32_t first, int32_t last, int32_t row, const Cell_Type& cell,
                              const Atom_Site_List_Type& atoms, const Space_Group_Type& group,
                              std::span<float>* residuals, float* sum, Real_Matrix_Type* jacobian) {
  if (sum) *sum = 0.0f;
  if (!residuals && !jacobian) return;
  if (!residuals) Clear_Rows(*jacobian, row, last - first + 1);
  for (int32_t k = first; k <= last; ++k) {
    Distance_Restraint_Type& dr = Table_Entry(Distance_Restraints, k, "distance restraints");
    // The block starts at row whatever first is: first = 3 and row = 101 put restraint 5 in row
    // 103.
    const int32_t at = row + (k - first);
    const Vec xi = Table_Entry(atoms.Atoms, dr.Atoms[0], "restraint atoms").Pos;
    const Image j = Image_Of(atoms, dr.Atoms[1], dr.Sym_Code, group);
    const float d = Distance_Fractional(xi, j.X, cell);
    dr.Dcalc = d;
    if (residuals) {
      const float rho = (dr.Dobs - d) / dr.Sigma;
      Table_Entry(*residuals, at, "restraint rows") = rho;
      if (sum) *sum += rho * rho;
      continue;
    }
    // A zero distance has no direction to differentiate along, so its row stays at zero.
    if (!(d > 0.0f)) continue;
    const Vec delta = Minus(j.X, xi);
    // The metric times delta; g / d is the derivative of the distance with respect to the image's
    // position.
    Vec g{};
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) g[a] += cell.GD[a][b] * delta[b];
    const Atom_Site_Type& ai = atoms.Atoms[Slot(dr.Atoms[0])];
    const Atom_Site_Type& aj = atoms.Atoms[Slot(dr.Atoms[1])];
    for (std::size_t c = 0; c < 3; ++c) {
      // The residual falls as the distance grows.
      Add_Column(*jacobian, at, ai.Pos_Code[c], ai.Pos_Multiplier[c] * g[c] / d / dr.Sigma);
      // The chain rule through the operator: the second atom's coordinate c moves its image along
      // column c of R, so g is projected on that column. The sign is opposite to the first atom's.
      float rg = 0.0f;
      for (std::size_t a = 0; a < 3; ++a) rg += g[a] * static_cast<float>(j.R[a][c]);
      Add_Column(*jacobian, at, aj.Pos_Code[c], -aj.Pos_Multiplier[c] * rg / d / dr.Sigma);
    }
  }
}

// The same two modes as for distances. The second atom is the vertex; the first is taken without a
// symmetry code.
void Eval_Angle_Restraints(int32_t first, int32_t last, int32_t row, const Cell_Type& cell,
                           const Atom_Site_List_Type& atoms, const Space_Group_Type& group, std::span<float>* residuals,
                           float* sum, Real_Matrix_Type* jacobian) {
  if (sum) *sum = 0.0f;
  if (!residuals && !jacobian) return;
  if (!residuals) Clear_Rows(*jacobian, row, last - first + 1);
  for (int32_t k = first; k <= last; ++k) {
    Angle_Restraint_Type& ar = Table_Entry(Angle_Restraints, k, "angle restraints");
    const int32_t at = row + (k - first);
    const Vec x1 = Table_Entry(atoms.Atoms, ar.Atoms[0], "restraint atoms").Pos;
    const Image x2 = Image_Of(atoms, ar.Atoms[1], ar.Sym_Codes[0], group);
    const Image x3 = Image_Of(atoms, ar.Atoms[2], ar.Sym_Codes[1], group);
    const Vec u = Minus(x1, x2.X), w = Minus(x3.X, x2.X);
    float theta = ar.Ang_Calc;
    // Coincident atoms keep the angle calculated before.
    if (Metric_Angle(u, w, cell.GD, theta)) ar.Ang_Calc = theta;
    if (residuals) {
      const float rho = (ar.Ang_Obs - ar.Ang_Calc) / ar.Sigma;
      Table_Entry(*residuals, at, "restraint rows") = rho;
      if (sum) *sum += rho * rho;
      continue;
    }
    // Forward differences of 0.01 angstrom along each axis.
    const std::array<const Atom_Site_Type*, 3> a = {&atoms.Atoms[Slot(ar.Atoms[0])], &atoms.Atoms[Slot(ar.Atoms[1])],
                                                     &atoms.Atoms[Slot(ar.Atoms[2])]};
    for (std::size_t c = 0; c < 3; ++c) {
      // In fractions of the cell: an axis of 5 angstroms gives 0.002.
      const float step = 0.01f / cell.Cell_Len[c];
      for (std::size_t which = 0; which < 3; ++which) {
        const int32_t code = a[which]->Pos_Code[c];
        if (code == 0) continue;
        // The coordinate moves by its multiplier times the step of the parameter. The quotient
        // below divides by step, not h, and so is the derivative with respect to the parameter.
        const float h = a[which]->Pos_Multiplier[c] * step;
        Vec u2 = u, w2 = w;
        if (which == 0) {
          u2[c] += h;
        } else if (which == 1) {
          // The vertex belongs to both vectors, so both are formed again from its moved image.
          const Vec m = Turned_Step(x2.R, c, h);
          u2 = Minus(x1, Plus(x2.X, m));
          w2 = Minus(x3.X, Plus(x2.X, m));
        } else {
          w2 = Minus(Plus(x3.X, Turned_Step(x3.R, c, h)), x2.X);
        }
        float moved = ar.Ang_Calc;
        if (!Metric_Angle(u2, w2, cell.GD, moved)) continue;
        // Negative because the residual falls as the angle grows: a change of 0.05 degrees for a
        // step of 0.002 and a sigma of 0.5 adds -50.
        Add_Column(*jacobian, at, code, -(moved - ar.Ang_Calc) / step / ar.Sigma);
      }
    }
  }
}

// Goes through the whole torsion list, stores each calculated angle and returns only the weighted
// sum of squares; no residual rows or derivatives are made.
void Torsion_Restraints_Chi2(const Cell_Type& cell, const Atom_Site_List_Type& atoms, const Space_Group_Type& group,
                             float& sum) {
  sum = 0.0f;
  for (int32_t k = 1; k <= N_Torsion_Restraints; ++k) {
    Torsion_Restraint_Type& tr = Table_Entry(Torsion_Restraints, k, "torsion restraints");
    std::array<Vec, 4> p{};
    p[0] = Table_Entry(atoms.Atoms, tr.Atoms[0], "restraint atoms").Pos;
    for (std::size_t i = 1; i < 4; ++i) p[i] = Image_Of(atoms, tr.Atoms[i], tr.Sym_Codes[i - 1], group).X;
    for (Vec& x : p) {
      // Torsion_Angle receives no cell, so the fractional positions are made Cartesian first. The
      // result is gathered in c because x is read until the last component is done.
      Vec c{};
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) c[a] += cell.Cr_Orth_cel[a][b] * x[b];
      x = c;
    }
    const float tau = Torsion_Angle(p[0], p[1], p[2], p[3]);
    tr.Ang_Calc = tau;
    sum += (tr.Ang_Obs - tau) * (tr.Ang_Obs - tau) / (tr.Sigma * tr.Sigma);
  }
}

// The angle at x0; 0 when either neighbour coincides with it, unlike the restraints, which keep
// their former value.
void Angle_Fractional(const Atom_Vector& x1, const Atom_Vector& x0, const Atom_Vector& x2, const Cell_Matrix& g,
                      float& angle) {
  angle = 0.0f;
  float a = 0.0f;
  if (Metric_Angle(Minus(x1, x0), Minus(x2, x0), g, a)) angle = a;
}

}  // namespace sorbanel
