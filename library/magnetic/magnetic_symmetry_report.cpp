// magnetic_symmetry_report.cpp
// The report of a magnetic structure described by propagation vectors: its symmetry,
// its magnetic atoms, and every atom expanded over the operators into the primitive
// cell with the Fourier coefficients of its moment (from basis functions or magnetic
// operators) or, for a structure induced by an applied field, its induced moment and
// rotated susceptibility tensor; then its magnetic domains.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/kvector_groups.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

// Writes a plain-text report of a magnetic structure to an output unit. Write_Magnetic_Structure
// limits the atom and operator counts to what the arrays hold, fills a Report and calls its
// sections in print order. The sections share those counts and read the structure without changing
// it. Three descriptions of the moments are told apart the same way in the input listing and in
// the expansion: basis functions when N_Irreps is at least 1, then an applied field, then magnetic
// operators. The expansion runs each atom through Images and recomputes the coefficients, or the
// induced moment, for each operator kept.
constexpr double Two_Pi = 2.0 * std::numbers::pi;

using Complex = std::complex<float>;

/// cos(2 pi p) + i sin(2 pi p), the angle formed in double and taken in single precision.
Complex Phase_Factor_Single(float p) {
  // Rounding the angle before the cosine leaves a residue: p = 0.25 gives a cosine of about
  // -4.4e-8 instead of 0. Changing to the double version can alter the last printed digits or the
  // sign of a zero.
  const float a = static_cast<float>(Two_Pi * static_cast<double>(p));
  return {std::cos(a), std::sin(a)};
}

/// The same with the angle kept in double precision.
Complex Phase_Factor(float p) {
  // Only the results are rounded here, so p = 0.25 leaves a cosine of about 6e-17, far below the
  // residue of the single-precision version.
  const double a = Two_Pi * static_cast<double>(p);
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}

Real_Vector_3 Real_Part(const Complex_Vector_3& v) { return {v[0].real(), v[1].real(), v[2].real()}; }
Real_Vector_3 Imag_Part(const Complex_Vector_3& v) { return {v[0].imag(), v[1].imag(), v[2].imag()}; }

// Holds references, not copies, so a Report must not outlive the structure and atom list it was
// made from. It is filled by position in Write_Magnetic_Structure, which ties the order of the
// fields to that call.
struct Report {
  int32_t u;
  const MagSymm_k_Type& s;
  const Magnetic_Atom_Site_List_Type& atoms;
  // Both counts arrive already limited to the array sizes. The loops below index with Slot on the
  // strength of that and do not test the bounds of the atom, operator or operator-text lists
  // again.
  int32_t n_atoms;
  int32_t n_ops;

  void Line(std::string_view text) const { Write_Record(u, text); }

  void Symmetry_Header() const {
    Line("");
    Line(std::string(35, '='));
    Line("== Magnetic Symmetry Information ==");
    Line(std::string(35, '='));
    Line("");
    Unit_Write(u, "(a,a)", " => Magnetic  model name: ", Trim_Text(s.Model_Name));
    Unit_Write(u, "(a,a)", " => Crystal lattice type: ", s.Lattice_Symbol);
    if (s.N_Irreps == 0) {
      Unit_Write(u, "(a,i2)", " => Number of Magnetic operators/Crystallographic operator: ", s.N_MSym);
    } else {
      // The count is printed as stored, while the loop runs over the clamped Irreps(), so a count
      // above Max_Mag_Irreps shows in the text without reading past the arrays.
      Unit_Write(u, "(a,i2)", " => Number of Irreducible Representations: ", s.N_Irreps);
      for (int32_t r = 1; r <= Irreps(); ++r) {
        const int32_t nb = Basis_Count(r);
        const std::vector<int32_t> flags(s.Basis_Is_Imag[Slot(r)].begin(), s.Basis_Is_Imag[Slot(r)].begin() + nb);
        Unit_Write(u, "(a,i3,a,i3,a,12i2)", " => Number of basis functions of Irreducible Representation #", r, " :",
                   s.N_Basis[Slot(r)], "  Indicators for real(0)/imaginary(1): ", flags);
      }
    }
  }

  int32_t Irreps() const { return std::clamp(s.N_Irreps, 0, Max_Mag_Irreps); }
  // N_Basis carries a sign as well as a count: a negative value means that the basis functions
  // also have imaginary parts to print. The absolute value gives the number of functions, so -3
  // stands for three functions, and the cap keeps it within the fixed arrays.
  int32_t Basis_Count(int32_t r) const { return std::min(std::abs(s.N_Basis[Slot(r)]), Max_Mag_Basis); }

  void Centrosymmetry() const {
    if (s.Centrosymmetry == 2) Line(" => The crystallographic structure is centric (-1 at origin) ");
    else Line(" => The crystallographic structure is acentric  ");
    // The order of the tests matters: a magnetic code of 2 settles the matter first, and only then
    // does a centric crystal structure make the magnetic one anti-centric rather than acentric.
    if (s.Mag_Centrosymmetry == 2) Line(" => The magnetic structure is centric ");
    else if (s.Centrosymmetry == 2) Line(" => The magnetic structure is anti-centric  ");
    else Line(" => The magnetic structure is acentric  ");
  }

  void Propagation_Vectors() const {
    Unit_Write(u, "(a,i2)", " => Number of propagation vectors: ", s.N_Kvec);
    for (int32_t i = 1; i <= std::clamp(s.N_Kvec, 0, Max_Mag_Kvec); ++i)
      Unit_Write(u, "(a,i2,a,3f8.4,a)", " => Propagation vectors #", i, " = (", s.Kvec[Slot(i)], " )");
  }

  void Centring_Vectors() const {
    const int32_t nl = std::min(s.N_Lattice_Vectors, Max_Mag_Lattice);
    // The stored list begins with the zero translation, so fewer than two entries means there is
    // nothing to list, and the printed count is one less than the stored one.
    if (s.N_Lattice_Vectors < 2) return;
    Unit_Write(u, "(a,i3)", " => Centring vectors:", s.N_Lattice_Vectors - 1);
    std::vector<std::string> lines(1, std::string(100, ' '));
    for (int32_t i = 1; i <= nl - 1; ++i) {
      std::string t;
      Fraction_Vector_Text_TwoDigit(s.Lattice_Vectors[Slot(i + 1)], t);
      const std::string cell = Pad_Text(Fortran_Write("(a,i2,a,a)", " => Latt(", i, "): ", Trim_Text(t)), 50);
      // Two vectors share a 100-column line: odd i fills columns 0 to 49, even i columns 50 to 99,
      // after which a new blank line is opened. With three vectors the third stands alone on the
      // second line; with two, a blank line follows the full one.
      lines.back().replace(i % 2 == 1 ? 0 : 50, 50, cell);
      if (i % 2 == 0) lines.emplace_back(100, ' ');
    }
    for (const auto& l : lines) Line(l);
  }

  void Operators() const {
    if (n_ops < 1) return;
    Line("");
    Line(" => List of all Symmetry Operators and Symmetry Symbols");
    Line("");
    for (int32_t i = 1; i <= n_ops; ++i) {
      const std::string& text = s.Sym_Op_Texts[Slot(i)];
      std::string symbol;
      Symmetry_Symbol_From_Text(text, symbol);
      Unit_Write(u, "(a,a,a)", Pad_To_Column(Fortran_Write("(a,i3,a)", " => SYMM(", i, "): ") + Trim_Text(text), 50),
                 "Symbol: ", Trim_Text(symbol));
      if (s.N_Irreps == 0) {
        // The magnetic texts form a list per operator that may be shorter than N_MSym, or missing
        // for this operator, so the loop stops at the smaller of the two counts.
        const std::size_t nm = Slot(i) < s.MSym_Op_Texts.size() ? s.MSym_Op_Texts[Slot(i)].size() : 0;
        for (int32_t j = 1; j <= std::min(s.N_MSym, static_cast<int32_t>(nm)); ++j)
          Unit_Write(u, "(a,i2,a,i2,a,a)", "    MSYMM(", i, ",", j, "): ", Trim_Text(s.MSym_Op_Texts[Slot(i)][Slot(j)]));
      } else if (i <= Max_Mag_Basis_Ops) {
        for (int32_t k = 1; k <= Irreps(); ++k) Basis_Lines(i, k);
      }
    }
  }

  void Basis_Lines(int32_t i, int32_t k) const {
    const int32_t n = Basis_Count(k);
    const auto& functions = s.Basis_Functions[Slot(k)][Slot(i)];
    // The three components of each function are laid end to end, giving 3n numbers that match n
    // repeats of the 3f9.4 group in the format. Real and imaginary parts are gathered in one pass,
    // but the imaginary line is printed only for a negative N_Basis.
    std::vector<float> re, im;
    for (int32_t m = 1; m <= n; ++m) {
      const Complex_Vector_3& f = functions[Slot(m)];
      for (const Complex& c : f) {
        re.push_back(c.real());
        im.push_back(c.imag());
      }
    }
    // With no functions the repeat group is left out altogether, because a repeat count of 0 is
    // not valid in a Fortran format.
    const std::string format = n > 0 ? "(a,i2,a,i2,a," + std::to_string(n) + "(3f9.4,2x))" : std::string("(a,i2,a,i2,a)");
    Unit_Write(u, format, "    BASR(", i, ",", k, "): ", re);
    if (s.N_Basis[Slot(k)] < 0) Unit_Write(u, format, "    BASI(", i, ",", k, "): ", im);
  }

  static std::string Atom_Text(const Magnetic_Atom_Site_Type& a, std::string_view head, std::size_t width) {
    // The width also selects the layout: 21 is the 10-character head, the 10-character label and
    // an opening bracket that the caller closes after the operator number, while 18 is an
    // 8-character head and the label without a bracket.
    return Pad_Text(std::string(head) + Pad_Text(a.Label, 10) + (width == 21 ? "(" : ""), width);
  }

  void Atom_Line(const Magnetic_Atom_Site_Type& a) const {
    Unit_Write(u, "(a,a,5f10.5)", Atom_Text(a, "   Atom ", 18), Pad_Text(a.Scat_Symbol, 4), a.Pos, a.Biso, a.Occ);
  }

  /// Representation or magnetic-matrix number of coefficient j, 0 when it names none.
  int32_t Coefficient_Index(const Magnetic_Atom_Site_Type& a, int32_t j) const {
    // The tag means an irreducible representation when N_Irreps is at least 1 and a magnetic
    // matrix otherwise, so the limit changes with the description. Callers skip the coefficient
    // when 0 comes back, which keeps a bad tag from being used as an index.
    const int32_t r = a.Coef_Tag[Slot(j)];
    const int32_t limit = s.N_Irreps >= 1 ? Irreps() : s.N_MSym;
    return r >= 1 && r <= limit ? r : 0;
  }

  int32_t Coefficients(const Magnetic_Atom_Site_Type& a) const { return std::clamp(a.Coef_Count, 0, Max_Magnetic_Coef_Sets); }

  void Structure_Section() const {
    Line("");
    Line(std::string(36, '='));
    Line("== Magnetic Structure Information ==");
    Line(std::string(36, '='));
    Line("");
    Line(" ");
    Line("== Magnetic Asymmetric Unit Data ==");
    Line(" ");
    Line("");
    if (s.N_Irreps >= 1) {
      Line("  The Fourier coefficients are of the form: Sk(j) = 1/2 Add(i){Ci* Basf(i,imat)} exp {-2pi i Mphask(j)}");
      Line("  Where Ci are coefficients given below, Basf are the basis functions given above -> Irrep# imat");
      for (int32_t i = 1; i <= n_atoms; ++i) {
        const Magnetic_Atom_Site_Type& a = atoms.Atoms[Slot(i)];
        Atom_Line(a);
        for (int32_t j = 1; j <= Coefficients(a); ++j) {
          const int32_t r = Coefficient_Index(a, j);
          if (r == 0) continue;
          const int32_t n = Basis_Count(r);
          const std::vector<float> c(a.Basis_Coef[Slot(j)].begin(), a.Basis_Coef[Slot(j)].begin() + n);
          // The number of coefficients is written into the format as its repeat count. The max
          // keeps that format valid for n = 0, although the shorter format without the group is
          // the one passed then.
          const std::string format = "(a,i2,a," + std::to_string(std::max(n, 1)) + "f11.5,a,f9.5,a,i4)";
          Unit_Write(u, n > 0 ? format : "(a,i2,a,a,f9.5,a,i4)", "  Coef_BasF(", j, ") = 1/2 {(", c, ")}  exp { -2pi i ",
                     a.Coef_Phase[Slot(j)], "}  -> Irrep #", r);
        }
      }
    } else if (atoms.Field_Applied) {
      Unit_Write(u, "(a,f8.3,a)", "  The magnetic structure is induced by an applied magnetic field of ",
                 atoms.Field_Strength, " Tesla");
      Unit_Write(u, "(a,3f8.3,a)", "  The direction of the applied magnetic field is: [", atoms.Field_Direction,
                 " ] in crystal space");
      for (int32_t i = 1; i <= n_atoms; ++i) {
        const Magnetic_Atom_Site_Type& a = atoms.Atoms[Slot(i)];
        Atom_Line(a);
        Unit_Write(u, "(a,6f10.5,a)", "     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (", a.Chi, ")");
      }
    } else {
      Line("  The Fourier coefficients are of the form: Sk(j) = 1/2 { Rk(j) + i Ik(j) } exp {-2pi i Mphask(j)}");
      Line("  They are written for each atom j as Sk( j)= 1/2 {(Rx Ry Rz)+i( Ix Iy Iz)} exp{-2pi i Mphask} -> MagMatrix # imat");
      Line("  In case of k=2H (H reciprocal lattice vector) Sk(j)= (Rx Ry Rz)");
      for (int32_t i = 1; i <= n_atoms; ++i) {
        const Magnetic_Atom_Site_Type& a = atoms.Atoms[Slot(i)];
        Atom_Line(a);
        for (int32_t j = 1; j <= Coefficients(a); ++j) {
          // Coefficient set j belongs to propagation vector j. When k and -k are equivalent the
          // line shows the real vector alone, without the factor 1/2, the imaginary part or the
          // phase.
          if (K_Equiv_Minus_K(s.Kvec[Slot(j)], s.Lattice_Symbol)) {
            Unit_Write(u, "(a,i2,a,3f11.5,a,i4)", "     Sk(", j, ") =  (", a.Coef_Re[Slot(j)], ")  -> MagMatrix #",
                       a.Coef_Tag[Slot(j)]);
          } else {
            Unit_Write(u, "(a,i2,a,3f11.5,a,3f11.5,a,f9.5,a,i4)", "     Sk(", j, ") = 1/2 {(", a.Coef_Re[Slot(j)],
                       ") + i (", a.Coef_Im[Slot(j)], ")}  exp { -2pi i ", a.Coef_Phase[Slot(j)], "}  -> MagMatrix #",
                       a.Coef_Tag[Slot(j)]);
          }
        }
      }
    }
  }

  /// The operators whose images of `x` are not lattice-equivalent to an earlier image.
  std::vector<std::pair<int32_t, Real_Vector_3>> Images(const Real_Vector_3& position, bool reduce) const {
    std::vector<std::pair<int32_t, Real_Vector_3>> kept;
    // With reduce set, both the starting point and each image are brought into one cell; otherwise
    // the images keep the coordinates the operators give, which may lie outside it.
    const Real_Vector_3 x = reduce ? Reduce_Mod_One(position) : position;
    for (int32_t op = 1; op <= n_ops; ++op) {
      Real_Vector_3 y = Apply_Sym_Op(s.Sym_Ops[Slot(op)], x);
      if (reduce) y = Reduce_Mod_One(y);
      const bool repeat = std::any_of(kept.begin(), kept.end(), [&](const auto& k) {
        return Is_Lattice_Vector(Sub(k.second, y), s.Lattice_Symbol);
      });
      if (!repeat) kept.emplace_back(op, y);
    }
    return kept;
  }

  void Primitive_Cell(const Cell_Type* cell) const {
    Line("");
    Line(" ");
    Line("== List of all atoms and Fourier coefficients in the primitive cell ==");
    Line(" ");
    Line("");
    if (s.N_Irreps >= 1) {
      // The induced moment needs the cell to measure the field direction, so a field-induced
      // structure passed without a cell goes to the operator expansion instead.
      for (int32_t i = 1; i <= n_atoms; ++i) Basis_Images(atoms.Atoms[Slot(i)]);
    } else if (atoms.Field_Applied && cell != nullptr) {
      Induced_Images(*cell);
    } else {
      for (int32_t i = 1; i <= n_atoms; ++i) Operator_Images(atoms.Atoms[Slot(i)]);
    }
  }

  void Basis_Images(const Magnetic_Atom_Site_Type& a) const {
    for (const auto& [op, y] : Images(a.Pos, false)) {
      Unit_Write(u, "(a,i2,a,3f9.5)", Atom_Text(a, " =>  Atom ", 21), op, ") :", y);
      // Basis functions are stored for a limited number of operators. For a later one the position
      // is still listed, but no coefficients follow it.
      if (op > Max_Mag_Basis_Ops) continue;
      for (int32_t j = 1; j <= Coefficients(a); ++j) {
        const int32_t r = Coefficient_Index(a, j);
        if (r == 0) continue;
        Complex_Vector_3 S{};
        for (int32_t m = 1; m <= Basis_Count(r); ++m) {
          // The indicator b is 0 or 1 and turns the factor into 1 or i, so a coefficient of 2.0
          // flagged imaginary enters the sum as 2i.
          const float b = static_cast<float>(s.Basis_Is_Imag[Slot(r)][Slot(m)]);
          const Complex cm = a.Basis_Coef[Slot(j)][Slot(m)] * Complex(1.0f - b, b);
          const Complex_Vector_3& f = s.Basis_Functions[Slot(r)][Slot(op)][Slot(m)];
          for (std::size_t c = 0; c < 3; ++c) S[c] += cm * f[c];
        }
        // The minus sign follows the exp{-2pi i Mphask} convention printed above the input
        // coefficients: a phase of 0.25 multiplies the sum by -i, within rounding.
        const Complex e = Phase_Factor_Single(-a.Coef_Phase[Slot(j)]);
        for (Complex& c : S) c *= e;
        Unit_Write(u, "(a,i2,a,3f11.5,a,3f11.5,a)", "     Sk(", j, ") = 1/2 {(", Real_Part(S), ") + i (", Imag_Part(S),
                   ")}");
      }
    }
    Line("  ");
  }

  void Induced_Images(const Cell_Type& cell) const {
    // L is the length of the field direction after conversion by the cell matrix. Dividing by it
    // gives H the length Field_Strength while its components stay on the crystal axes: with
    // strength 5, a direction component of 1 and L = 10, that component becomes 0.5. A direction
    // of almost no length leaves H, and so every moment, at zero.
    const float L = Mat_Vec_Modulus(cell.Cr_Orth_cel, atoms.Field_Direction);
    Real_Vector_3 H{};
    if (L > 1.0e-6f)
      for (std::size_t i = 0; i < 3; ++i) H[i] = atoms.Field_Strength * atoms.Field_Direction[i] / L;
    for (int32_t i = 1; i <= n_atoms; ++i) {
      const Magnetic_Atom_Site_Type& a = atoms.Atoms[Slot(i)];
      const std::array<float, 6>& c = a.Chi;
      // The six stored values come in the order 11, 22, 33, 12, 13, 23 and are spread into a full
      // symmetric matrix.
      const Real_Matrix_3x3 X{{{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}}};
      for (const auto& [op, y] : Images(a.Pos, true)) {
        const Int_Matrix_3x3& R = s.Sym_Ops[Slot(op)].Rotation;
        // T is R X R-transposed, the susceptibility of the atom's image. For a twofold axis along
        // the third direction, R = diag(-1,-1,1), the 13 and 23 elements change sign and the
        // others stay. The moment is then T applied to the same H for each image.
        Real_Matrix_3x3 T{};
        for (std::size_t p = 0; p < 3; ++p)
          for (std::size_t q = 0; q < 3; ++q)
            for (std::size_t k = 0; k < 3; ++k)
              for (std::size_t l = 0; l < 3; ++l)
                T[p][q] += static_cast<float>(R[p][k]) * X[k][l] * static_cast<float>(R[q][l]);
        Real_Vector_3 M{};
        for (std::size_t p = 0; p < 3; ++p)
          for (std::size_t q = 0; q < 3; ++q) M[p] += T[p][q] * H[q];
        Unit_Write(u, "(a,i2,a,3f11.5,a,3f11.5,a)", Atom_Text(a, " =>  Atom ", 21), op, ") :", y,
                   "   Induced moment: [", M, " ]");
        Line("             Local Susceptibility Tensor: ");
        for (const auto& row : T) Unit_Write(u, "(a,3f14.5)", std::string(28, ' '), row);
      }
    }
  }

  void Operator_Images(const Magnetic_Atom_Site_Type& a) const {
    for (const auto& [op, y] : Images(a.Pos, false)) {
      Unit_Write(u, "(a,i2,a,3f8.5)", Atom_Text(a, " =>  Atom ", 21), op, ") :", y);
      for (int32_t j = 1; j <= Coefficients(a); ++j) {
        const int32_t m = Coefficient_Index(a, j);
        // Besides a bad tag, this skips operators that have no magnetic matrix stored under this
        // number, because the lists of MSym_Ops may be shorter than the operator list.
        if (m == 0 || Slot(op) >= s.MSym_Ops.size() || Slot(m) >= s.MSym_Ops[Slot(op)].size()) continue;
        const MSym_Op_Type& g = s.MSym_Ops[Slot(op)][Slot(m)];
        Complex_Vector_3 S{};
        for (std::size_t c = 0; c < 3; ++c) S[c] = Complex(a.Coef_Re[Slot(j)][c], a.Coef_Im[Slot(j)][c]);
        Complex_Vector_3 R{};
        for (std::size_t r = 0; r < 3; ++r)
          for (std::size_t c = 0; c < 3; ++c) R[r] += static_cast<float>(g.Rot[r][c]) * S[c];
        // The operator's phase is added and the atom's is subtracted: an operator phase of 0.5
        // with an atom phase of 0.25 leaves a quarter turn, a factor of i. Here Phase is a
        // fraction of a turn, not the +1 or -1 sign that Store_Operators puts in a field of that
        // name.
        const Complex e = Phase_Factor(g.Phase) * Phase_Factor_Single(-a.Coef_Phase[Slot(j)]);
        for (Complex& c : R) c *= e;
        Unit_Write(u, "(a,i2,a,3f10.5,a,3f10.5,a)", "     Sk(", j, ") = 1/2 {(", Real_Part(R), ") + i (", Imag_Part(R),
                   ")}");
      }
    }
    Line("  ");
  }

  void Domains(const Magnetic_Domain_Type& d) const {
    Line(" => Magnetic S-Domains are present");
    if (d.Chiral) Line("    Chirality domains are also present                     Chir-1      Chir-2");
    // Each domain has two populations, one for each chirality. Without chirality domains only the
    // first is meaningful to the report, so the second is not printed.
    for (int32_t k = 1; k <= std::clamp(d.N_Domains, 0, Max_Mag_Domains); ++k) {
      const auto& pop = d.Populations[Slot(k)];
      if (d.Chiral) {
        Unit_Write(u, "(a,i2,a,2f12.4)", "      Matrix of Magnetic Domain #:", k, " -> Populations: ", pop[0], pop[1]);
      } else {
        Unit_Write(u, "(a,i2,a,f12.4)", "      Matrix of Magnetic Domain #:", k, " -> Population: ", pop[0]);
      }
      for (const auto& row : d.Dom_Rot[Slot(k)]) Unit_Write(u, "(a,3i4)", std::string(20, ' '), row);
    }
  }
};

}  // namespace

void Write_Magnetic_Structure(int32_t unit, const MagSymm_k_Type& structure, const Magnetic_Atom_Site_List_Type& atoms,
                              const Magnetic_Domain_Type* domains, const Cell_Type* cell) {
  const int32_t n_atoms = std::clamp(atoms.Atom_Count, 0, static_cast<int32_t>(atoms.Atoms.size()));
  // Operators reads the texts and Images reads the operators under the same index, so the shorter
  // of the two lists sets the limit. A negative count becomes 0 and the operator sections print no
  // entries.
  const int32_t n_ops = std::clamp(structure.N_Ops, 0,
                                   static_cast<int32_t>(std::min(structure.Sym_Ops.size(), structure.Sym_Op_Texts.size())));
  const Report r{unit, structure, atoms, n_atoms, n_ops};
  r.Symmetry_Header();
  if (n_atoms >= 1) r.Centrosymmetry();
  r.Propagation_Vectors();
  r.Centring_Vectors();
  r.Operators();
  if (n_atoms >= 1) {
    r.Structure_Section();
    r.Primitive_Cell(cell);
  }
  // The domain section depends only on the pointer, so it is written even when there are no atoms.
  if (domains != nullptr) r.Domains(*domains);
}

}  // namespace orvl
