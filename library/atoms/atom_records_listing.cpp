// atom_records_listing.cpp
// The atom listing: one line per atom in a short or a long layout, then the
// anisotropic tensors in every kind and the principal axes of the displacement
// ellipsoids.
#include <cmath>
#include <numbers>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/atom_records_internal.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

// Dividing a beta by this leaves a tensor on the cell axes, which the cell matrix then turns into
// U.
constexpr double Two_Pi_Squared = 2.0 * std::numbers::pi * std::numbers::pi;
// Ratio of B to U: a U of 0.01 A**2 is a B of about 0.79 A**2.
constexpr double Eight_Pi_Squared = 8.0 * std::numbers::pi * std::numbers::pi;

// The six values keep the order 11, 22, 33, 12, 13, 23, the one the T_11 to T_23 heading and the
// matrix of the eigen analysis rely on.
void Write_Tensor_Line(int32_t unit, const std::string& label, std::string_view kind, const Tensor_Six& t) {
  Unit_Write(unit, "(t5,a,t16,a,6f12.6)", Pad_Text(label, Atom_Label_Length), kind, t);
}

// Leaves the label column blank and puts the kind at the same tab as Write_Tensor_Line, so
// converted values line up under the stored ones.
void Write_Derived_Line(int32_t unit, std::string_view kind, const Tensor_Six& t) {
  Unit_Write(unit, "(t16,a,6f12.6)", kind, t);
}

/// Principal axes of the ellipsoid of six betas in the Cartesian frame of the cell.
void Write_Eigen_Analysis(int32_t unit, const Tensor_Six& beta, const Cell_Type& cell) {
  // The quotient still refers to fractional axes; only M B Mt below brings it to A**2. In a cubic
  // cell of 10 A, a beta of 0.001974 gives b = 0.0001 and then U = 10 * 0.0001 * 10 = 0.01 A**2.
  std::array<float, 6> b{};
  for (int k = 0; k < 6; ++k) b[k] = static_cast<float>(beta[k] / Two_Pi_Squared);
  const Matrix_3<float> B = {{{b[0], b[3], b[4]}, {b[3], b[1], b[5]}, {b[4], b[5], b[2]}}};
  const Matrix_3<float>& M = cell.Cr_Orth_cel;
  Matrix_3<float> MB{}, U{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) MB[i][j] += M[i][k] * B[k][j];
  // M[j][k] is the transposed matrix. Multiplying from both sides keeps U symmetric, as the
  // symmetric diagonalization requires.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) U[i][j] += MB[i][k] * M[j][k];
  Real_Vector_3 e{};
  Real_Matrix_3x3 v{};
  Diagonalize_Sym_3x3(U, e, v);
  Write_Record(unit,
               "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  for (int k = 0; k < 3; ++k) {
    // The eigenvector that belongs to e[k] is column k of v, not row k.
    const Real_Vector_3 w = {v[0][k], v[1][k], v[2][k]};
    // A negative eigenvalue has no real square root, so its line carries the warning in place of
    // the r.m.s. displacement. Zero still takes the normal branch.
    if (e[k] < 0.0f) {
      Unit_Write(unit, "(t16,f10.5,a,3(tr1,f10.5),a)", e[k], "          --- ", w,
                 "   -> Matrix U non-positive definite!");
    } else {
      Unit_Write(unit, "(t16,f10.5,a,3(tr1,f10.5),a,f14.5)", e[k], "          ---(", w, ")", std::sqrt(e[k]));
    }
  }
  // The sum of the eigenvalues is the trace of U, so the mean needs no eigenvectors, and negative
  // eigenvalues count in it too. Values 0.01, 0.02 and 0.03 give Uequiv 0.02 and Bequiv 1.5791.
  const float u_equiv = (e[0] + e[1] + e[2]) / 3.0f;
  Unit_Write(unit, "(a,f8.4)", "               Isotropic temperature factor Uequiv(A**2): ", u_equiv);
  Unit_Write(unit, "(a,f8.4)", "               Isotropic temperature factor Bequiv(A**2): ",
             static_cast<float>(Eight_Pi_Squared * u_equiv));
  Write_Record(unit, "");
}

// Prints the stored tensor first, then its conversions, then the axes. The kind is compared
// exactly, in lower case.
void Write_Aniso_Atom(int32_t unit, const Atom_Site_Type& a, const Cell_Type* cell) {
  const Tensor_Six& t = a.Aniso;
  if (a.Aniso_Kind == "beta") {
    Write_Tensor_Line(unit, a.Label, a.Aniso_Kind, t);
    // Betas depend on the cell, so without one the stored line is all that can be given.
    if (!cell) return;
    Write_Derived_Line(unit, "U_ij", Beta_To_U(t, *cell));
    Write_Derived_Line(unit, "B_ij", Beta_To_B(t, *cell));
    Write_Eigen_Analysis(unit, t, *cell);
  } else if (a.Aniso_Kind == "u_ij" || a.Aniso_Kind == "b_ij") {
    // U and B values need no metric to be turned into each other; betas do.
    const bool u = a.Aniso_Kind == "u_ij";
    Write_Tensor_Line(unit, a.Label, a.Aniso_Kind, t);
    Write_Derived_Line(unit, u ? "B_ij" : "U_ij", u ? U_To_B(t) : B_To_U(t));
    if (!cell) return;
    // The eigen analysis accepts betas only, so U and B values pass through this conversion, which
    // is also printed.
    const Tensor_Six beta = u ? U_To_Beta(t, *cell) : B_To_Beta(t, *cell);
    Write_Derived_Line(unit, "Beta", beta);
    Write_Eigen_Analysis(unit, beta, *cell);
  }
  // Any other kind has no values to show.
}

}  // namespace

// Level 0 gives the short layout and level 1 the long one. Any other level writes the title
// without atom lines, yet the anisotropic table still follows. A null cell is allowed and shortens
// that table.
void Write_Atom_List(const Atom_Site_List_Type& list, int32_t level, int32_t unit, const Cell_Type* cell) {
  // A count of 5 over 3 records lists 3 atoms, so the loops never index past the records.
  const std::size_t n = atoms_detail::Held_Atoms(list);
  // Only an empty count has nothing to say; a negative one lists no atoms under
  // the usual title.
  if (list.Atom_Count == 0) {
    Write_Record(unit, "");
    Write_Record(unit, "  => No atoms provided!");
    Write_Record(unit, "");
    return;
  }
  Write_Record(unit, "");
  Write_Record(unit, "        Atoms information:");
  Write_Record(unit, "        ------------------");
  Write_Record(unit, "");
  if (level == 0) {
    Write_Record(unit, "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult");
    Write_Record(unit, "    " + std::string(75, '='));
  } else if (level == 1) {
    Write_Record(unit, "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   "
                       "Active   Mult");
    Write_Record(unit, "    " + std::string(102, '='));
  }
  bool any_aniso = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Site_Type& a = list.Atoms[i];
    // Gathered at whatever level is asked for, since it decides below whether the tensor table is
    // written.
    any_aniso = any_aniso || a.Thermal_Kind == "aniso";
    const std::string label = Pad_Text(a.Label, Atom_Label_Length);
    const std::string chem = Pad_Text(a.Chem_Symbol, Atom_Chem_Length);
    const std::string info = "  " + Trim_Text(std::string_view(a.Info).substr(0, Atom_Info_Length));
    if (level == 0) {
      Unit_Write(unit, "(t5,a,t16,a,t21,5f10.4,i9,a)", label, chem, a.Pos, a.Biso, a.Occ, a.Mult, info);
    } else if (level == 1) {
      // The seven reals fill columns 21 to 90; column 96 then holds a blank for an active atom or
      // "-" for an inactive one, just before the multiplicity.
      Unit_Write(unit, "(t5,a,t16,a,t21,7f10.4,t96,a,t97,i9,a)", label, chem, a.Pos, a.Biso, a.Occ, a.Moment, a.Charge,
                 a.Active ? " " : "-", a.Mult, info);
    }
  }
  if (!any_aniso) return;
  Write_Record(unit, "");
  Write_Record(unit, "");
  Write_Record(unit, "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23");
  Write_Record(unit, "    " + std::string(85, '='));
  for (std::size_t i = 0; i < n; ++i)
    if (list.Atoms[i].Thermal_Kind == "aniso") Write_Aniso_Atom(unit, list.Atoms[i], cell);
}

}  // namespace orvl
