// magnetic_symmetry_conversions.cpp
// Bridges between the records of the module: a magnetic space group described as a
// magnetic structure with the zero propagation vector, magnetic operators applied to
// complex Fourier coefficients; moments induced by an applied field through the site
// susceptibilities; and the form-factor labels of magnetic ions.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

/// The parent group and a readable transformation from it are known.
bool Parent_Known(const Magnetic_Space_Group_Type& g) {
  // Either a number or a symbol is enough to name the parent, but the transformation text must
  // also be non-blank and parse. The matrix and origin read here are thrown away; just the error
  // state of the parse counts.
  const bool known = g.Parent_Number > 0 || Len_Trim(g.Parent_Symbol) > 0;
  if (!known || Len_Trim(g.Trn_From_Parent) == 0) return false;
  std::array<std::array<float, 3>, 3> matrix{};
  std::array<float, 3> origin{};
  Get_Transformation_From_Text(g.Trn_From_Parent, matrix, origin);
  return !Text_Error();
}

/// "mx,-my,mz" as "u,-v,w, 0.0".
std::string Uvw_Moment_Text(std::string_view mcif) {
  // Each "m" turns into a blank that Remove_Blanks takes out after the loop, so the text keeps its
  // length while it is being walked.
  std::string s = Trim_Text(mcif);
  for (char& c : s) {
    if (c == 'm') c = ' ';
    else if (c == 'x' || c == 'y' || c == 'z') c = static_cast<char>('u' + (c - 'x'));
  }
  return Cut(Trim_Text(Remove_Blanks(s)) + ", 0.0", Mag_Op_Text_Length);
}

}  // namespace

// The target is reset before the mode is looked at, so its old contents are lost even when an
// error is set. The first two letters of the mode decide, in either case. A mode other than MC or
// CC returns the reset record without setting an error.
void Set_MagSymm_k_From_Magnetic_Group(const Magnetic_Space_Group_Type& group, std::string_view mode,
                                       MagSymm_k_Type& structure) {
  structure = MagSymm_k_Type{};
  INIT_MAGSYMM_K_TYPE(structure);
  const bool parent = Parent_Known(group);
  const std::string m = Lower_Case(Cut(mode, 2));
  if (m == "mc") {
    if (!group.Mag_Cell) {
      Set_Magnetic_Symmetry_Error(" The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
      return;
    }
    structure.Model_Name = "Using the magnetic cell";
    structure.Lattice_Symbol = "P";
  } else if (m == "cc") {
    // CC takes its lattice letter from the parent symbol, hence the need for a known parent; MC
    // uses "P" and needs just the magnetic cell flag.
    if (!parent) {
      Set_Magnetic_Symmetry_Error(
          " This option is available only if the parent group and the transformation has ben provided! Use mode MC!");
      return;
    }
    structure.Model_Name = Cut("Using the crystal cell and k-vectors ", 31);
    structure.Lattice_Symbol = Cut(Adjust_Left(group.Parent_Symbol), 1);
  } else {
    return;
  }
  structure.Moment_Frame = "Crystal_Frame";
  structure.BNS_Number = group.BNS_Number;
  structure.OG_Number = group.OG_Number;
  structure.BNS_Symbol = group.BNS_Symbol;
  structure.OG_Symbol = group.OG_Symbol;
  structure.Group_Kind = group.Group_Kind;
  structure.Parent_Number = group.Parent_Number;
  structure.Parent_Symbol = group.Parent_Symbol;

  // The operator list of the group already holds its centred and inverted copies. The structure is
  // therefore declared with one zero propagation vector, one zero lattice vector and no extra
  // inversion; other values here would count operators twice. A negative multiplicity is taken as
  // zero.
  const int32_t n = std::max(group.Multiplicity, 0);
  structure.N_Ops = n;
  structure.Multiplicity = n;
  structure.N_Irreps = 0;
  structure.Kvec = {};
  structure.N_Kvec = 1;
  structure.Lattice_Vectors = {};
  structure.N_Lattice_Vectors = 1;
  structure.N_MSym = 1;
  structure.Centrosymmetry = 1;
  structure.Mag_Centrosymmetry = 1;

  const std::size_t size = static_cast<std::size_t>(n);
  structure.Sym_Ops.assign(size, {});
  structure.Sym_Op_Texts.assign(size, {});
  // N_MSym is 1, so each operator has one magnetic partner, kept at inner index 0.
  structure.MSym_Ops.assign(size, std::vector<MSym_Op_Type>(1));
  structure.MSym_Op_Texts.assign(size, std::vector<std::string>(1));
  // Both bounds are tested because the lists of the group may be shorter than its multiplicity;
  // the remaining entries keep their default values.
  if (!group.Sym_Ops.empty()) {
    for (std::size_t i = 0; i < size && i < group.Sym_Ops.size(); ++i) structure.Sym_Ops[i] = group.Sym_Ops[i];
    for (std::size_t i = 0; i < size && i < group.Sym_Op_Texts.size(); ++i)
      structure.Sym_Op_Texts[i] = Cut(group.Sym_Op_Texts[i], Mag_Op_Text_Length);
  } else {
    structure.Sym_Ops.clear();
  }
  // Matrix and Phase are copied as they stand. Only the texts depend on the notation: mCIF texts
  // are rewritten in u,v,w, others are just cut to length.
  for (std::size_t i = 0; i < size && i < group.MSym_Ops.size(); ++i) structure.MSym_Ops[i][0] = group.MSym_Ops[i];
  for (std::size_t i = 0; i < size && i < group.MSym_Op_Texts.size(); ++i)
    structure.MSym_Op_Texts[i][0] =
        group.Mcif_Notation ? Uvw_Moment_Text(group.MSym_Op_Texts[i]) : Cut(group.MSym_Op_Texts[i], Mag_Op_Text_Length);
}

// The vector is rotated first, then multiplied by exp(2 pi i Phase), with Phase in fractions of a
// turn: 0.25 multiplies by i and 0.5 by -1. A Phase of 1 or -1, used as the time-inversion sign in
// a magnetic space group, is a whole turn and changes nothing; there the inversion must already be
// in Rot.
Complex_Vector_3 Apply_MSym_Op_Complex(const MSym_Op_Type& op, const Complex_Vector_3& v) {
  Complex_Vector_3 w{};
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) w[r] += static_cast<float>(op.Rot[r][c]) * v[c];
  const double phi = 2.0 * std::numbers::pi * static_cast<double>(op.Phase);
  const std::complex<float> f(static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi)));
  for (auto& x : w) x *= f;
  return w;
}

void Set_Magnetic_Group_From_SpaceGroup(const Space_Group_Type& space_group, Magnetic_Space_Group_Type& group) {
  // How the magnetic group should follow from the space group is not settled: the group
  // is returned reset, whatever the space group holds.
  (void)space_group;
  group = Magnetic_Space_Group_Type{};
  Init_Magnetic_Space_Group(group);
}

// The moment of each atom is its susceptibility tensor times the field, and it replaces the first
// Fourier coefficient of that atom.
void Set_Induced_Moments(const Cell_Type& cell, const Space_Group_Type& space_group, float strength,
                         const Real_Vector_3& direction, Magnetic_Atom_Site_List_Type& atoms,
                         std::optional<int32_t> unit) {
  const float L = Mat_Vec_Modulus(cell.Cr_Orth_cel, direction);
  // A zero direction gives no field.
  Real_Vector_3 H{};
  // Dividing by the length found through Cr_Orth_cel makes the field as long as strength, whatever
  // the length of direction. With direction (0,0,1), L = 2 and strength 5, H is (0,0,2.5).
  if (L > 1.0e-6f)
    for (std::size_t i = 0; i < 3; ++i) H[i] = strength * direction[i] / L;
  if (unit) Unit_Write(*unit, "(a,3f8.4)", " => Applied Magnetic Field: ", H);
  std::array<int32_t, 6> codes{1, 2, 3, 4, 5, 6};
  std::array<float, 6> multipliers{1, 1, 1, 1, 1, 1};
  int32_t counter = 1;
  const int32_t n = std::min(atoms.Atom_Count, static_cast<int32_t>(atoms.Atoms.size()));
  for (int32_t a = 1; a <= n; ++a) {
    Magnetic_Atom_Site_Type& atom = atoms.Atoms[Slot(a)];
    // This call comes before the product, so that the moment uses Chi as the call leaves it.
    Get_Tensor_Codes(atom.Pos, atom.Chi, space_group, counter, codes, multipliers);
    const std::array<float, 6>& c = atom.Chi;
    // The six values are stored as 11, 22, 33, 12, 13, 23 and are spread here into a symmetric
    // matrix.
    const Real_Matrix_3x3 X{{{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}}};
    Real_Vector_3 M{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) M[i] += X[i][j] * H[j];
    atom.Coef_Re[0] = M;
    atom.Coef_Im[0] = {0.0f, 0.0f, 0.0f};
    if (unit) {
      Unit_Write(*unit, "(a,i3,a,6f8.4)", " Atom # ", a, " Chi      values: ", atom.Chi);
      Unit_Write(*unit, "(a,6i4,6f6.2)", "            Chi constraints: ", codes, multipliers);
      Unit_Write(*unit, "(a,3f8.4)", "            Induced  Moment: ", M);
    }
  }
}

// Species must begin with the element symbol. "Dy3+" gives "JDY3" and "Fe3+" gives "MFE3"; without
// a charge, "Ce" gives "JCE3" and "Fe" gives "MFE2". Padding to six characters keeps the substr
// calls below within the text.
std::string Magnetic_Form_Label(std::string_view species) {
  std::string s = Pad_Text(Lower_Case(species), 6);
  static constexpr std::array<std::string_view, 12> rare_earths{"ce", "pr", "nd", "sm", "eu", "gd",
                                                                "tb", "dy", "ho", "er", "tm", "yb"};
  std::string label;
  const bool rare = std::any_of(rare_earths.begin(), rare_earths.end(),
                                [&](std::string_view r) { return Contains(s, r); });
  if (rare) {
    std::string w = s.substr(2, 4);
    int32_t q = 3;
    if (const std::size_t p = w.find('+'); p != std::string::npos) {
      // Blanking the plus sign leaves the digit alone, so "3+" and "+3" both read as 3. An
      // unreadable charge falls back to 3.
      w[p] = ' ';
      if (List_Read(w, q) != Iostat_OK) q = 3;
    }
    label = "J" + s.substr(0, 2) + Fortran_Write("(i1)", q);
  } else {
    int32_t q = 2;
    if (const std::size_t p = s.find('+'); p != std::string::npos) {
      s[p] = ' ';
      q = 3;
      if (p >= 1) {
        // Here the charge is the single character just before the plus sign. It is blanked after
        // reading, so that the digit is not repeated when q is appended.
        if (List_Read(s.substr(p - 1, 1), q) != Iostat_OK) q = 3;
        s[p - 1] = ' ';
      }
    }
    label = "M" + Trim_Text(s) + Fortran_Write("(i1)", q);
  }
  return Pad_Text(Upper_Case(label), 6);
}

}  // namespace orvl
