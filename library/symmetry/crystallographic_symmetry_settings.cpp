// crystallographic_symmetry_settings.cpp
// Changes of setting: a group re-expressed in any new basis and origin (with real
// rotation matrices, so that supercells and non-integral bases are allowed), the text
// of a basis change, the inverse of an operator, the compact generalised Hall symbol
// of the result, and the rewriting of a group between the tabulated setting
// conventions IT, ML, KO, BC and ZA.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace symmetry_detail {

// Looks at the first two characters, so "ITA" counts as IT, while "It" and an absent or one-letter
// convention fall to the default one.
bool Is_IT_Convention(std::optional<std::string_view> convention) {
  if (!convention || convention->size() < 2) return false;
  const std::string_view c = convention->substr(0, 2);
  return c == "it" || c == "IT";
}

// Puts the new basis vectors in the columns of the result whichever way M holds them, because
// p_inv * R * p and New_Translation rely on column vectors. Transposing leaves the determinant
// alone, so callers may take it from M directly.
Real_Matrix_3x3 Basis_Matrix(const Real_Matrix_3x3& m, std::optional<std::string_view> convention) {
  return Is_IT_Convention(convention) ? m : Transposed(m);
}

// Computes P^-1 (t + R o - o) modulo the cell, with the origin o given in the old basis. For an
// inversion with t = 0 and o = (1/4,0,0), v is (-1/4 - 1/4, 0, 0) = (-1/2,0,0), which in an
// unchanged basis is a translation of 1/2 along x.
Real_Vector_3 New_Translation(const Real_Matrix_3x3& p_inv, const Sym_Op_Type& op, const Real_Vector_3& origin) {
  const Real_Vector_3 ro = Multiply(op.Rotation, origin);
  Real_Vector_3 v{};
  for (int i = 0; i < 3; ++i) v[i] = op.Translation[i] + ro[i] - origin[i];
  return Reduce_Mod_One(Multiply(p_inv, v));
}

// Collects translations that may centre the new cell, in new coordinates: first the old centring
// vectors, then the old basis vectors, and on request old lattice points with indices 0 to
// n_points - 1. Doubling a gives p_inv = diag(1/2,1,1); the first column yields (1/2,0,0), the
// other two reduce to zero and are dropped, and a search with n_points = 2 finds nothing further.
std::vector<Real_Vector_3> Centring_Candidates(const Real_Matrix_3x3& p_inv, const Space_Group_Type& g, int32_t n_points,
                                               bool search_points) {
  std::vector<Real_Vector_3> list;
  // Summing the components detects a null vector only because each vector is reduced first; with
  // mixed signs, (1/2,-1/2,0) would pass for zero.
  const auto not_null = [](const Real_Vector_3& v) { return v[0] + v[1] + v[2] >= Symmetry_Tolerance; };
  const int32_t nl = std::min(g.Num_Lattice, static_cast<int32_t>(g.Centring_Vectors.size()));
  for (int32_t k = 2; k <= nl; ++k) {
    const Real_Vector_3 v = Reduce_Mod_One(Multiply(p_inv, g.Centring_Vectors[Slot(k)]));
    if (not_null(v)) list.push_back(v);
  }
  // Column c of p_inv is the old basis vector c written in the new basis. It is a lattice
  // translation of the group, so any fractional part it has is a centring of the new cell.
  for (std::size_t c = 0; c < 3; ++c) {
    const Real_Vector_3 v = Reduce_Mod_One(Real_Vector_3{p_inv[0][c], p_inv[1][c], p_inv[2][c]});
    if (not_null(v)) list.push_back(v);
  }
  if (!search_points) return list;
  // A cell n times as large holds n - 1 lattice points besides its origin, so the search may stop
  // once that many have been added. The vectors already listed are not deducted, so the loops can
  // also run out before the target is met.
  const std::size_t target = list.size() + static_cast<std::size_t>(std::max(n_points - 1, 0));
  for (int32_t i = 0; i < n_points; ++i)
    for (int32_t j = 0; j < n_points; ++j)
      for (int32_t k = 0; k < n_points; ++k) {
        if (i == 0 && j == 0 && k == 0) continue;
        const Real_Vector_3 v = Reduce_Mod_One(
            Multiply(p_inv, Real_Vector_3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}));
        if (!not_null(v)) continue;
        const bool known = std::any_of(list.begin(), list.end(), [&](const Real_Vector_3& u) {
          return std::fabs(u[0] - v[0]) + std::fabs(u[1] - v[1]) + std::fabs(u[2] - v[2]) < Symmetry_Tolerance;
        });
        if (known) continue;
        list.push_back(v);
        if (list.size() == target) return list;
      }
  return list;
}

// Bounds the longest list Centring_Candidates can build: the old non-zero centring vectors, three
// basis vectors and n_points - 1 searched points. The count stays in floating point so that a huge
// determinant can be rejected before it is converted to an integer.
bool Centring_Search_Fits(const Space_Group_Type& g, float n_points) {
  const float old_vectors = static_cast<float>(std::max(g.Num_Lattice, 1) - 1);
  return old_vectors + 3.0f + (n_points - 1.0f) <= static_cast<float>(Max_Centring_Vectors);
}

}  // namespace symmetry_detail

// ---------------------------------------------------------------------------
// Texts and inverses
// ---------------------------------------------------------------------------
void Setting_Change_Text(const Real_Matrix_3x3& M, const Real_Vector_3& Origin, std::string& Text,
                         std::optional<std::string_view> Convention, std::size_t length) {
  // Component i of the text is the new basis vector i: row i of M in the default
  // convention, column i of M in the IT convention (where M holds the basis vectors as columns).
  const Real_Matrix_3x3 t = Is_IT_Convention(Convention) ? Transposed(M) : M;
  std::string text;
  // The zero translation keeps the components purely linear; the origin is added as separate text
  // further down.
  Matrix_To_Xyz_Text(t, {0, 0, 0}, text, length);
  const std::size_t i1 = text.find(',');
  if (i1 != std::string::npos) text = text.substr(0, i1 + 1) + " b'=" + text.substr(i1 + 1);
  text = "a'=" + text;
  // The label put in for b' contains no comma, so the last comma is still the one before the third
  // component. Thus "2x,y,z" becomes "a'=2x, b'=y, c'=z".
  const std::size_t i2 = text.rfind(',');
  if (i2 != std::string::npos) text = text.substr(0, i2 + 1) + " c'=" + text.substr(i2 + 1);
  text = Trim_Text(text.substr(0, std::min(text.size(), length)));
  // Renames the coordinates to basis vectors, giving "a'=2a, b'=b, c'=c". It runs before the
  // origin is appended, so that text is not touched.
  for (char& c : text) {
    if (c == 'x') c = 'a';
    else if (c == 'y') c = 'b';
    else if (c == 'z') c = 'c';
  }
  std::string origin;
  Fraction_Vector_Text_TwoDigit(Origin, origin);
  text += "  -> Origin: " + Trim_Text(origin);
  Text = Trim_Text(text.substr(0, std::min(text.size(), length)));
}

// Inverts x' = R x + T into x = R^-1 x' - R^-1 T. A singular R sets the symmetry error and leaves
// both outputs zero. T_Inv is not reduced to the cell, so a caller that needs it in [0,1) has to
// do that itself.
void Inverse_Sym_Op(const Int_Matrix_3x3& R, const Real_Vector_3& T, Int_Matrix_3x3& R_Inv, Real_Vector_3& T_Inv) {
  Clear_Symmetry_Error();
  R_Inv = {};
  T_Inv = {0, 0, 0};
  Real_Matrix_3x3 inv;
  int32_t ifail = 0;
  Invert_Matrix_3x3(To_Real(R), inv, ifail);
  if (ifail != 0) {
    Set_Symmetry_Error("Inversion Matrix Failed");
    return;
  }
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) R_Inv[i][j] = Nint(inv[i][j]);
  // Uses the unrounded inverse, so the translation stays right even when R has a determinant other
  // than 1 or -1 and R_Inv has lost its fractions.
  const Real_Vector_3 it = Multiply(inv, T);
  T_Inv = {-it[0], -it[1], -it[2]};
}

namespace {

constexpr std::size_t Generalized_Hall_Length = 90;

/// The short element symbol of a generator in the compact symbol: "2(0,0,1/2)",
/// "n(1/2,1/2,0)", "3", "-4", "m", or the rotation type with "[]" for no rotation.
std::string Compact_Element(const Int_Matrix_3x3& r, const Real_Vector_3& t) {
  std::string s;
  Symmetry_Symbol(r, t, s);
  if (s.empty()) return Strip_Text(Fortran_Write("(i2)", Rotation_Type(r))) + "[]";
  // A closing bracket ends the translation part, and what follows it is dropped. The sense sign is
  // blanked and then removed with the other blanks, so "3+(0,0,1/3) 0,0,z" becomes "3(0,0,1/3)".
  const std::size_t paren = s.find(')');
  if (paren != std::string::npos) {
    s = s.substr(0, paren + 1);
    const std::size_t plus = s.find('+');
    if (plus != std::string::npos) s[plus] = ' ';
    return Trim_Text(Remove_Blanks(s));
  }
  // Without a bracket the first word is the element, and a plus sign is cut off: "4+ 0,0,z" gives
  // "4". A minus sign stays, so "3-" is kept apart from "3".
  s = s.substr(0, s.find(' '));
  return s.substr(0, s.find('+'));
}

}  // namespace

// Builds the symbol as lattice letter, then elements in the order of the generators, then an
// inversion centre that lies off the origin. The first generator may be a lattice letter, with or
// without a minus sign, or already an operator; in the latter case the letter is worked out from
// the pure translations in the list. No generators give an empty symbol.
void Generalized_Hall_From_Generators(std::span<const std::string> Gens, int32_t NGen, std::string& Symbol) {
  Symbol.clear();
  std::string centre_text;
  char letter = 'P';
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(NGen, 0)), Gens.size());
  if (n == 0) return;
  // The signed forms are tried first, since "-I" also contains "I" and would otherwise lose its
  // minus sign. Operator texts use lower-case x, y and z, so they match none of these capitals.
  for (std::string_view part : {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"})
    if (Symbol.empty() && Gens[0].find(part) != std::string::npos) Symbol = part;
  for (std::string_view part : {"I", "A", "B", "C", "R", "F", "P", "Z"})
    if (Symbol.empty() && Gens[0].find(part) != std::string::npos) Symbol = part;
  const std::size_t start = Symbol.empty() ? 0 : 1;
  if (start == 1) letter = Symbol.back();

  std::vector<Sym_Op_Type> ops(n - start);
  for (std::size_t i = start; i < n; ++i) Read_Sym_Op_Text(Gens[i], 1, ops[i - start].Rotation, ops[i - start].Translation);
  if (start == 0) {
    std::vector<Real_Vector_3> centring;
    for (auto& op : ops) {
      if (!Is_Identity(op.Rotation)) continue;
      centring.push_back(op.Translation);
      // A zero rotation marks an operator as used up. The closing loop skips such entries, so a
      // centring translation is expressed by the lattice letter and not repeated as an element.
      op.Rotation = {};
    }
    if (!centring.empty()) {
      int32_t count = static_cast<int32_t>(centring.size());
      std::string l;
      Lattice_Type_From_Centring(count, centring, l);
      letter = l.empty() ? 'P' : l[0];
    }
  }
  const auto inversion = std::find_if(ops.begin(), ops.end(), [](const Sym_Op_Type& op) { return Is_Minus_Identity(op.Rotation); });
  if (inversion != ops.end()) {
    inversion->Rotation = {};
    // An inversion with translation t has its centre at t/2. With t = 0 it becomes the minus sign
    // before the letter; with t = (1/2,0,0) it is written at the end as -1 at 1/4,0,0.
    const Real_Vector_3& t = inversion->Translation;
    if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) < Symmetry_Tolerance) {
      Symbol = std::string("-") + letter;
    } else {
      std::string c;
      Fraction_Vector_Text_TwoDigit(Real_Vector_3{t[0] / 2, t[1] / 2, t[2] / 2}, c);
      centre_text = "-1" + Trim_Text(c);
      if (start == 0) Symbol = std::string(1, letter);
    }
  } else if (start == 0) {
    Symbol = std::string(1, letter);
  }
  for (const auto& op : ops)
    if (!Is_Zero(op.Rotation)) Symbol = Trim_Text(Symbol) + " " + Compact_Element(op.Rotation, op.Translation);
  Symbol = Trim_Text(Trim_Text(Symbol) + " " + centre_text);
  Symbol = Trim_Text(Symbol.substr(0, std::min(Symbol.size(), Generalized_Hall_Length)));
}

// ---------------------------------------------------------------------------
// Setting change by matrix
// ---------------------------------------------------------------------------
namespace {

std::string Cut(std::string_view s, std::size_t n) { return Trim_Text(s.substr(0, std::min(s.size(), n))); }

/// Steps of the setting change that fill the operator list of the result.
void Fill_NonConv_Operators(const Space_Group_Type& spg, const Real_Matrix_3x3& p, const Real_Matrix_3x3& p_inv,
                            const Real_Vector_3& origin, NonConv_Space_Group_Type& r) {
  std::vector<NonConv_Sym_Op_Type> reduced;
  // The first operator is copied without transformation, which is right for the identity: it is
  // the same in any basis and origin. The inverted block further down depends on the identity
  // being first.
  if (!spg.Sym_Ops.empty()) reduced.push_back({To_Real(spg.Sym_Ops[0].Rotation), spg.Sym_Ops[0].Translation});
  const int32_t num_ops = std::min(spg.Num_Ops, static_cast<int32_t>(spg.Sym_Ops.size()));
  for (int32_t k = 2; k <= num_ops; ++k) {
    const Sym_Op_Type& op = spg.Sym_Ops[Slot(k)];
    const Real_Matrix_3x3 rk = Multiply(Multiply(p_inv, To_Real(op.Rotation)), p);
    // Keeps one operator per distinct rotation, the first one met. Others with the same rotation
    // differ by a translation, and those are added again from the centring vectors of the new
    // cell.
    const bool known = std::any_of(reduced.rbegin(), reduced.rend(), [&](const NonConv_Sym_Op_Type& s) {
      return Equal_Real_Matrices_N(Real_Matrix_Type(s.Rotation), Real_Matrix_Type(rk), 3);
    });
    if (!known) reduced.push_back({rk, New_Translation(p_inv, op, origin)});
  }
  const int32_t m = static_cast<int32_t>(reduced.size());

  r.Centric_Code = spg.Centric_Code;
  r.Centre_Coord = spg.Centre_Coord;
  // In a centric group the operator right after the first Num_Ops is taken as the inversion. Its
  // new translation c decides the code: 0 with the centre at c/2, or 2 when c vanishes. Moving the
  // origin of a group centred at the origin by (1/4,0,0) in the same basis gives c = (1/2,0,0) and
  // a centre at (1/4,0,0). Code 1 means no centre.
  if (spg.Centric_Code != 1 && static_cast<std::size_t>(num_ops) < spg.Sym_Ops.size()) {
    const Real_Vector_3 c = New_Translation(p_inv, spg.Sym_Ops[static_cast<std::size_t>(num_ops)], origin);
    if (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) > Centring_Tolerance) {
      r.Centric_Code = 0;
      r.Centre_Coord = {c[0] / 2, c[1] / 2, c[2] / 2};
    } else {
      r.Centric_Code = 2;
      r.Centre_Coord = {0, 0, 0};
    }
  }
  const int32_t f = r.Centric_Code == 1 ? 1 : 2;
  // The lattice is read from the shared Current_ variables and not from an argument, so the caller
  // must have settled the new lattice first, with no other lattice determination in between.
  r.Num_Lattice = Current_Num_Lattice;
  r.Centring_Vectors.assign(Current_Centring_Vectors.begin(),
                            Current_Centring_Vectors.begin() + std::clamp(Current_Num_Lattice, 0, Max_Centring_Vectors));
  r.Num_Ops = m;
  // Four rotations with a centre on a doubly centred lattice give 2 * 4 * 2 = 16 operators. They
  // are stored as the rotations, their inverted copies, and then one shifted copy of that whole
  // block for each further centring vector.
  r.Multiplicity = f * m * Current_Num_Lattice;
  r.Sym_Ops = reduced;
  if (r.Centric_Code != 1) {
    for (int32_t k = 0; k < m; ++k) {
      NonConv_Sym_Op_Type inv;
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) inv.Rotation[i][j] = -reduced[static_cast<std::size_t>(k)].Rotation[i][j];
      // Inverting through the centre c turns R x + t into -R x + 2c - t. The identity comes first,
      // so the entry at index Num_Ops is the inversion itself, which Setting_Change_NonConv uses
      // as a generator.
      for (int i = 0; i < 3; ++i) inv.Translation[i] = 2.0f * r.Centre_Coord[i] - reduced[static_cast<std::size_t>(k)].Translation[i];
      inv.Translation = Reduce_Mod_One(inv.Translation);
      r.Sym_Ops.push_back(inv);
    }
  }
  // The block size is fixed before the loop because the list grows inside it; reading the size
  // afresh would shift operators already shifted. The operator is copied before the push, which
  // may move the storage.
  const std::size_t u = r.Sym_Ops.size();
  for (int32_t j = 2; j <= r.Num_Lattice; ++j) {
    for (std::size_t k = 0; k < u; ++k) {
      NonConv_Sym_Op_Type c = r.Sym_Ops[k];
      for (int i = 0; i < 3; ++i) c.Translation[i] += r.Centring_Vectors[Slot(j)][i];
      c.Translation = Reduce_Mod_One(c.Translation);
      r.Sym_Ops.push_back(c);
    }
  }
  r.Sym_Ops.resize(static_cast<std::size_t>(std::max(r.Multiplicity, 0)));
  r.Op_Texts.resize(r.Sym_Ops.size());
  for (std::size_t i = 0; i < r.Sym_Ops.size(); ++i) Matrix_To_Xyz_Text(r.Sym_Ops[i].Rotation, r.Sym_Ops[i].Translation, r.Op_Texts[i], 50);
}

}  // namespace

// Describes SpG in the new basis without dropping operators whose rotations become non-integral.
// The candidates settle the new lattice, then the operators are filled in, and the symbols are
// derived last from their texts. A singular basis, too large a cell or an unusable lattice leaves
// SpGN at its defaults with the symmetry error set.
void Setting_Change_NonConv(const Real_Matrix_3x3& M, const Real_Vector_3& Origin, const Space_Group_Type& SpG,
                            NonConv_Space_Group_Type& SpGN, std::optional<std::string_view> Convention) {
  SpGN = NonConv_Space_Group_Type{};
  Clear_Symmetry_Error();
  std::string text;
  Setting_Change_Text(M, Origin, text, Convention, 180);
  const std::string hm_compact = Trim_Text(Remove_Blanks(SpG.HM_Symbol));
  const Real_Matrix_3x3 p = Basis_Matrix(M, Convention);
  const Real_Matrix_3x3 unit_matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Tests the basis alone, not the origin, so a pure origin shift keeps the plain Hermann-Mauguin
  // symbol without the "From:" prefix.
  const bool unit = Equal_Real_Matrices_N(Real_Matrix_Type(p), Real_Matrix_Type(unit_matrix), 3);
  const float d = Determ_3x3R(M);
  text = Trim_Text(text) + " det: " + Fortran_Write("(f6.2)", d);

  Real_Matrix_3x3 p_inv;
  int32_t ifail = 0;
  Invert_Matrix_3x3(p, p_inv, ifail);
  if (ifail != 0) {
    Set_Symmetry_Error("Inversion Matrix Failed on: Setting_Change_NonConv");
    return;
  }

  // A cell with more lattice points than the candidate list holds cannot be searched.
  if (d > 1.0f && !Centring_Search_Fits(SpG, std::round(d))) {
    Set_Symmetry_Error(" The new cell has too many lattice points for the centring search on: Setting_Change_NonConv");
    return;
  }
  // Lattice points are searched only when the new cell is larger than the old one. Otherwise the
  // old centring and basis vectors are the whole list.
  std::vector<Real_Vector_3> candidates = Centring_Candidates(p_inv, SpG, d > 1.0f ? Nint(d) : 0, d > 1.0f);
  int32_t count = static_cast<int32_t>(candidates.size());
  std::string letter;
  Lattice_Type_From_Centring(count, candidates, letter);
  Lattice_Centring_Vectors(letter, count, candidates);
  // Translations that close on no lattice the record can hold: no result.
  if (Symmetry_Error()) return;
  SpGN.Lattice_Letter = letter;
  SpGN.Lattice_Symbol = (SpG.Lattice_Symbol.empty() ? std::string(" ") : SpG.Lattice_Symbol.substr(0, 1)) + letter;

  Fill_NonConv_Operators(SpG, p, p_inv, Origin, SpGN);

  SpGN.Crystal_System = SpG.Crystal_System;
  SpGN.Laue_Class = SpG.Laue_Class;
  SpGN.Point_Group = SpG.Point_Group;
  SpGN.Num_Generators = SpG.Num_Generators;
  SpGN.Number = SpG.Number;
  SpGN.Setting_Type = Cut(text, 90);
  // The clamp keeps the lookup within the first eight rows whatever the shared index holds.
  SpGN.Bravais_Text = std::string(Bravais_Texts[Slot(std::clamp(Current_Lattice_Index, 1, 8))]);
  if (SpGN.Centric_Code != 0 && SpGN.Centric_Code != 2) {
    SpGN.Centrosymmetry = "Acentric";
  } else {
    std::string c;
    Fraction_Vector_Text_TwoDigit(SpGN.Centre_Coord, c);
    SpGN.Centrosymmetry = "Centric, -1 at " + Trim_Text(c);
  }

  SpGN.Hall_Symbol = Cut("From:" + Trim_Text(SpG.Hall_Symbol), 16);
  SpGN.HM_Symbol = Cut("From:" + Trim_Text(SpG.HM_Symbol), 20);
  if (unit) {
    SpGN.HM_Symbol = Cut(hm_compact, 20);
  } else if (SpGN.Number == 0) {
    // Of the 20 characters "From:" takes 5, and leaving out the blanks lets more of the original
    // symbol fit into the other 15.
    SpGN.HM_Symbol = Cut("From:" + hm_compact, 20);
  }

  std::vector<std::string> gens;
  const std::size_t m = static_cast<std::size_t>(SpGN.Num_Ops);
  if (SpGN.Centric_Code == 0) {
    gens.push_back(letter);
    // Index m is the first inverted operator, made from the identity, so this generator carries
    // the position of the centre. For a centre at the origin the minus sign before the letter says
    // the same.
    if (m < SpGN.Op_Texts.size()) gens.push_back(SpGN.Op_Texts[m]);
  } else if (SpGN.Centric_Code == 1) {
    gens.push_back(letter);
  } else {
    gens.push_back("-" + letter);
  }
  if (SpGN.Multiplicity >= 2 && SpGN.Op_Texts.size() >= 2) gens.push_back(SpGN.Op_Texts[1]);
  // Two or three rotations form a cyclic group, for which the second operator suffices; a further
  // generator is added from four upwards.
  if (m >= 4 && SpGN.Op_Texts.size() >= 3) gens.push_back(SpGN.Op_Texts[2]);
  Generalized_Hall_From_Generators(gens, static_cast<int32_t>(gens.size()), SpGN.Generalized_Hall_Symbol);
}

// ---------------------------------------------------------------------------
// Tabulated setting conventions
// ---------------------------------------------------------------------------
namespace {

using Augmented = std::array<std::array<double, 4>, 4>;

/// The operator as a 4x4 matrix, its translation rounded to 24ths of the cell and reduced to [0,1).
Augmented Augmented_Of(const Real_Matrix_3x3& r, const Real_Vector_3& t) {
  Augmented a{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) a[i][j] = r[i][j];
    // Snaps the translation to a multiple of 1/24, so that a float 1/3 becomes exactly 8/24 in
    // double precision. The remainder keeps the sign of its operand, hence the added 48: -1/3
    // gives -8, then 40, then 16, which is 2/3.
    a[i][3] = static_cast<double>(((Nint(24.0f * t[i]) % 24) + 48) % 24) / 24.0;
  }
  a[3][3] = 1.0;
  return a;
}

Augmented Product(const Augmented& a, const Augmented& b) {
  Augmented r{};
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j)
      for (std::size_t k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

/// An operator with its exact (real) inverse: table transformations that change the
/// cell volume (the BC descriptions of centred groups) have non-integral inverses.
struct Table_Operator {
  Real_Matrix_3x3 R{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Real_Vector_3 T{};
};

// Takes the translation from Inverse_Sym_Op but inverts the rotation again in real numbers,
// because the rounded inverse would lose entries such as 1/2. Returns false, with the symmetry
// error set, when the rotation is singular.
bool Invert_Operator(const Table_Operator& op, Table_Operator& inverse) {
  Int_Matrix_3x3 ri;
  Real_Vector_3 ti;
  Int_Matrix_3x3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = Nint(op.R[i][j]);
  Inverse_Sym_Op(r, op.T, ri, ti);
  if (Symmetry_Error()) return false;
  int32_t ifail = 0;
  Invert_Matrix_3x3(op.R, inverse.R, ifail);
  inverse.T = ti;
  return true;
}

// The text is read into an integer rotation, so fractions in the rotation part can arise only from
// inverting the operator.
Table_Operator Read_Table_Operator(std::string_view text) {
  Int_Matrix_3x3 r;
  Table_Operator op;
  Read_Sym_Op_Text(text, 1, r, op.T);
  op.R = To_Real(r);
  return op;
}

std::string Operator_Text(const Table_Operator& op, std::size_t length) {
  std::string text;
  if (Is_Integral_Matrix(Real_Matrix_Type(op.R))) {
    Int_Matrix_3x3 r{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) r[i][j] = Nint(op.R[i][j]);
    Sym_Op_To_Text(r, op.T, text, length);
  } else {
    Matrix_To_Xyz_Text(op.R, op.T, text, length);
  }
  return text;
}

// Expects the code in upper case. IT has no entry because it is the reference to which the four
// texts of a row relate.
std::string Convention_Text(const Setting_Equiv_Type& row, std::string_view code) {
  if (code == "ML") return row.ML;
  if (code == "KO") return row.KO;
  if (code == "BC") return row.BC;
  if (code == "ZA") return row.ZA;
  return std::string();
}

bool Is_Convention(std::string_view code) { return code == "ML" || code == "KO" || code == "BC" || code == "ZA"; }

}  // namespace

// Rewrites each operator S as A S A^-1 by way of the IT setting. With F and G the table operators
// of the source and target conventions, A is G from IT, F^-1 to IT, and G F^-1 between two others.
// Besides the two texts, only the operators, their texts and Setting_Type change; the number, the
// symbols and the centring vectors of SpG stay as they were.
void Tabulated_Setting_Change(std::string_view Convention_From, std::string_view Convention_To, Space_Group_Type& SpG,
                              std::string& Applied_Text, std::string& Inverse_Text) {
  Clear_Symmetry_Error();
  Set_Setting_Equiv_Table();
  Applied_Text.clear();
  Inverse_Text.clear();
  std::string from = Trim_Text(Convention_From.substr(0, std::min<std::size_t>(2, Convention_From.size())));
  std::string to = Trim_Text(Convention_To.substr(0, std::min<std::size_t>(2, Convention_To.size())));
  Upper_Case_In_Place(from);
  Upper_Case_In_Place(to);
  if (Len_Trim(from) == 0 || Len_Trim(to) == 0) {
    Set_Symmetry_Error(" Blank Option");
    return;
  }
  if (SpG.Number < 1 || SpG.Number > 230) {
    Set_Symmetry_Error(" Space Group Not Defined...");
    return;
  }
  SpG.Setting_Type = Cut("Changed from " + from + " to " + to, 90);
  // Equal conventions leave the operators alone and both texts empty, though Setting_Type has
  // already been written.
  if (from == to) return;

  const Setting_Equiv_Type& row = Setting_Equiv_Row(SpG.Number);
  constexpr std::size_t text_length = 35;
  // All four start as the identity, so a step that a branch does not need drops out of the
  // products below.
  Table_Operator o1, o2, o3, o4;
  const Table_Operator* last_inverse = nullptr;
  if (from == "IT") {
    Applied_Text = Cut(Convention_Text(row, to), text_length);
    o1 = Read_Table_Operator(Applied_Text);
    if (!Invert_Operator(o1, o2)) return;
    last_inverse = &o2;
  } else if (Is_Convention(from) && to == "IT") {
    Applied_Text = Cut(Convention_Text(row, from), text_length);
    o2 = Read_Table_Operator(Applied_Text);
    if (!Invert_Operator(o2, o1)) return;
    last_inverse = &o1;
  } else if (Is_Convention(from) && Is_Convention(to)) {
    Applied_Text = Cut(Convention_Text(row, from), text_length);
    o2 = Read_Table_Operator(Applied_Text);
    if (!Invert_Operator(o2, o1)) return;
    // Replaces the text of the source convention, so between two non-IT conventions both returned
    // texts describe the step from IT to the target, not the whole change.
    Applied_Text = Cut(Convention_Text(row, to), text_length);
    o3 = Read_Table_Operator(Applied_Text);
    if (!Invert_Operator(o3, o4)) return;
    last_inverse = &o4;
  }
  // When no branch applied, the four identities leave the operators unchanged apart from rounding,
  // and the inverse is reported as the identity too.
  Inverse_Text = last_inverse != nullptr ? Operator_Text(*last_inverse, text_length) : std::string("x,y,z");

  // The factor nearest the operator acts first: o1 leads to IT and o3 on to the target, while b
  // undoes these steps in reverse order. Swapping factors would change the result, as these
  // products do not commute.
  const Augmented a = Product(Augmented_Of(o3.R, o3.T), Augmented_Of(o1.R, o1.T));
  const Augmented b = Product(Augmented_Of(o2.R, o2.T), Augmented_Of(o4.R, o4.T));
  const int32_t n = std::min(SpG.Multiplicity, static_cast<int32_t>(SpG.Sym_Ops.size()));
  SpG.Op_Texts.resize(SpG.Sym_Ops.size());
  for (int32_t i = 1; i <= n; ++i) {
    Sym_Op_Type& op = SpG.Sym_Ops[Slot(i)];
    const Augmented s = Product(Product(a, Augmented_Of(To_Real(op.Rotation), op.Translation)), b);
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) op.Rotation[r][c] = Nint(s[r][c]);
      // Rounds to 24ths again and brings the value into [0,1): -1/4 becomes 9.75 and then 0.75.
      // For -x,-y,-z under a shift of x by -1/4, the stored parts 3/4 and 1/4 combine to 3/4 - 1/4
      // = 1/2.
      const double v = static_cast<double>(std::lround(24.0 * s[r][3])) / 24.0 + 10.0;
      op.Translation[r] = static_cast<float>(v - std::floor(v));
    }
    Sym_Op_To_Text(op.Rotation, op.Translation, SpG.Op_Texts[Slot(i)], 50);
  }
}

}  // namespace orvl
