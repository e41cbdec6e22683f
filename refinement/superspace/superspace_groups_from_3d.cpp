// superspace_groups_from_3d.cpp
// Superspace group records without modulation vectors (operators of dimension 4) from an
// ordinary or a magnetic space group. The operators are read again from their symbols, so
// the record holds exact fractions whatever the rounding of the source.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

namespace {

inline constexpr std::int32_t Dim_3D = 4;

/// The fractions nearest the components of v.
std::vector<RATIONAL> Nearest_Fractions(const orvl::Real_Vector_3& v) {
  return {orvl::Rational_From_Real(v[0]), orvl::Rational_From_Real(v[1]), orvl::Rational_From_Real(v[2])};
}

/// A 3 x n matrix whose column l holds the fractions nearest vecs[first + l]; the columns
/// that the list does not hold stay zero.
Rational_Matrix_Type Translation_Columns(const std::vector<orvl::Real_Vector_3>& vecs, std::size_t first,
                                         std::int32_t n) {
  Rational_Matrix_Type t(3, n, orvl::Rational_From_Int8_Pair(0, 1));
  for (std::int32_t l = 0; l < n; ++l) {
    const std::size_t k = first + static_cast<std::size_t>(l);
    const std::vector<RATIONAL> r = k < vecs.size() ? Nearest_Fractions(vecs[k]) : Nearest_Fractions({});
    for (std::int32_t i = 0; i < 3; ++i) t(i, l) = r[static_cast<std::size_t>(i)];
  }
  return t;
}

/// The common part of both conversions: a reset record of dimension 4 with blank texts.
void Reset_3D_Group(SUPERSPACEGROUP_TYPE& group) {
  group = SUPERSPACEGROUP_TYPE{};
  Init_Group(static_cast<SPG_TYPE&>(group));
  group.SSG_Number_Label.assign(SSG_Number_Label_Length, ' ');
  group.Parent_Group_Symbol.assign(Parent_Group_Symbol_Length, ' ');
  group.Transf_From_Parent.assign(SSG_Transformation_Length, ' ');
  group.Transf_To_Standard.assign(SSG_Transformation_Length, ' ');
  group.Num_Q_Vectors = 0;
  group.Parent_Group_Number = 0;
  group.Bravais_Class_Number = 0;
  group.Standard_Setting = false;
  group.Op_Dim = Dim_3D;
  group.MagType = 2;
}

/// Operators and symbols from the symbol texts (Multip < 1 gives empty lists; an operator
/// whose symbol is missing from the source stays the identity).
void Set_Operators(SUPERSPACEGROUP_TYPE& group, const std::vector<std::string>& symbols) {
  const std::int32_t n = std::max(group.Multip, 0);
  Allocate_Operators(Dim_3D, n, group.Op);
  group.Op_Symb.assign(static_cast<std::size_t>(n), std::string{});
  const std::size_t known = std::min(static_cast<std::size_t>(n), symbols.size());
  for (std::size_t i = 0; i < known; ++i) {
    group.Op_Symb[i] = orvl::Trim_Text(symbols[i]).substr(0, Op_Symb_Length);
    group.Op[i] = Symm_Oper_From_Symb(group.Op_Symb[i]);
  }
}

/// The centre of the operators themselves: the first one with rotation -1 and no time
/// inversion gives 2 at the origin, 0 with its centre elsewhere; 1 without one. The code is
/// taken from the operators, not from the record: a control-file block that lists its
/// inversion among its operators records 1 (no inversion added to them).
void Set_Centre_From_Operators(SUPERSPACEGROUP_TYPE& group) {
  group.Centred = 1;
  for (const SYMM_OPER_TYPE& op : group.Op) {
    if (op.Matrix.Rows != Dim_3D || !Is_Inversion_Oper(op)) continue;
    bool origin = true;
    for (std::int32_t r = 0; r < 3; ++r) origin = origin && op.Matrix(r, 3).Numerator == 0;
    group.Centred = origin ? 2 : 0;
    for (std::int32_t r = 0; r < 3; ++r)
      group.Centre_coord[static_cast<std::size_t>(r)] =
          origin ? orvl::Rational_From_Int8_Pair(0, 1) : orvl::Rational_Reduce(op.Matrix(r, 3) / 2);
    return;
  }
}

/// The magnetic type of the operators and anti-translations: 4 with anti-translations, 2
/// with the time inversion 1' itself (a grey group), 3 with time-inverted operators, 1
/// without any. A magnetic group kept as grey (type 2) would lose every magnetic reflection.
void Set_Magnetic_Type_From_Operators(SUPERSPACEGROUP_TYPE& group) {
  bool inverted = false, grey = false;
  for (const SYMM_OPER_TYPE& op : group.Op) {
    if (op.Time_Inv != -1) continue;
    inverted = true;
    if (op.Matrix.Rows != Dim_3D || !Is_Translation_Oper(SYMM_OPER_TYPE{1, 1, op.Matrix})) continue;
    bool zero = true;
    for (std::int32_t r = 0; r < 3; ++r) zero = zero && op.Matrix(r, 3).Numerator == 0;
    grey = grey || zero;
  }
  group.MagType = group.Num_aLat > 0 ? 4 : grey ? 2 : inverted ? 3 : 1;
}

}  // namespace

void Set_SSG_From_SpaceGroup(const orvl::Space_Group_Type& spg, SUPERSPACEGROUP_TYPE& group) {
  Reset_3D_Group(group);
  group.Space_Group_Number = spg.Number;
  group.Point_Group = orvl::Pad_Text(spg.Point_Group, 5);
  group.Laue_Class = orvl::Pad_Text(spg.Laue_Class, 5);
  group.SSG_Symbol = orvl::Pad_Text(orvl::Pad_Text(spg.HM_Symbol, 20), SSG_Symbol_Length);
  group.Bravais_Class_Symbol = orvl::Pad_Text(orvl::Pad_Text(spg.Bravais_Text, 51), Bravais_Class_Symbol_Length);
  group.Centrosymmetry = orvl::Pad_Text(spg.Centrosymmetry, Centrosymmetry_Length);
  group.Lattice_Symbol[0] = spg.Lattice_Letter.empty() ? ' ' : spg.Lattice_Letter[0];
  group.Multip = spg.Multiplicity;
  group.Num_Lat = std::max(spg.Num_Lattice - 1, 0);
  group.NumOps = spg.Num_Ops;
  group.Centred = spg.Centric_Code;
  group.Num_aLat = 0;
  group.Centre_coord = Nearest_Fractions(spg.Centre_Coord);
  if (group.Num_Lat > 0) group.Centring_Translations = Translation_Columns(spg.Centring_Vectors, 1, group.Num_Lat);
  Set_Operators(group, spg.Op_Texts);
}

void Set_SSG_From_Magnetic_Group(const orvl::Magnetic_Space_Group_Type& mg, SUPERSPACEGROUP_TYPE& group) {
  Reset_3D_Group(group);
  group.Space_Group_Number = mg.Shubnikov_Number;
  group.Point_Group = orvl::Pad_Text(mg.Mag_Point_Group, 34);
  group.Laue_Class.assign(1, ' ');
  group.SSG_Symbol = orvl::Pad_Text(orvl::Pad_Text(mg.BNS_Symbol, 34), SSG_Symbol_Length);
  group.Bravais_Class_Symbol = orvl::Pad_Text(orvl::Pad_Text(mg.Lattice_Symbol, 4), Bravais_Class_Symbol_Length);
  group.Centrosymmetry = orvl::Pad_Text(mg.Centrosymmetry_Text, Centrosymmetry_Length);
  group.Lattice_Symbol[0] = mg.Lattice_Type.empty() ? ' ' : mg.Lattice_Type[0];
  group.NumOps = mg.N_Reduced_Ops;
  group.Multip = mg.Multiplicity;
  group.Centred = mg.Centred;
  group.Num_Lat = std::max(mg.N_Lattice_Vectors - 1, 0);
  group.Num_aLat = std::max(mg.N_Anti_Lattice_Vectors, 0);
  group.Centre_coord = Nearest_Fractions(mg.Centre_Coord);
  if (group.Num_Lat > 0) group.Centring_Translations = Translation_Columns(mg.Lattice_Vectors, 1, group.Num_Lat);
  // The anti-translation list of the magnetic record holds no leading zero vector.
  if (group.Num_aLat > 0) group.Anti_Translations = Translation_Columns(mg.Anti_Lattice_Vectors, 0, group.Num_aLat);
  std::vector<std::string> symbols(static_cast<std::size_t>(std::max(mg.Multiplicity, 0)));
  for (std::size_t i = 0; i < symbols.size() && i < mg.Sym_Op_Texts.size(); ++i) {
    const bool inverted = i < mg.MSym_Ops.size() && mg.MSym_Ops[i].Phase < 0.0F;
    symbols[i] = orvl::Trim_Text(mg.Sym_Op_Texts[i].substr(0, std::min<std::size_t>(mg.Sym_Op_Texts[i].size(), 40))) +
                 (inverted ? ",-1" : ",1");
  }
  symbols.resize(std::min(symbols.size(), mg.Sym_Op_Texts.size()));
  Set_Operators(group, symbols);
  Set_Centre_From_Operators(group);
  Set_Magnetic_Type_From_Operators(group);
}

}  // namespace ks
