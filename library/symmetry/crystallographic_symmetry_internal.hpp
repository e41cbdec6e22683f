// crystallographic_symmetry_internal.hpp
// Helpers shared by the sources of the space-group module and not part of its
// interface: the error setter, small integer-matrix arithmetic, and the 4x4
// operators in twelfths of the cell edges on which the Hall-symbol interpreter,
// the generator completion and the Hall-symbol derivation work.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/math/error_state.hpp"

namespace orvl {

}  // namespace orvl

namespace orvl::symmetry_detail {

/// Sets Symmetry_Error() with a blank text.
void Set_Error_Flag_Only();

Int_Matrix_3x3 Identity_3x3();
Int_Matrix_3x3 Negated(const Int_Matrix_3x3& a);
bool Equal_Rotations(const Int_Matrix_3x3& a, const Int_Matrix_3x3& b);
bool Is_Identity(const Int_Matrix_3x3& r);
bool Is_Minus_Identity(const Int_Matrix_3x3& r);
bool Is_Zero(const Int_Matrix_3x3& r);
int32_t Determinant(const Int_Matrix_3x3& r);
int32_t Trace(const Int_Matrix_3x3& r);
/// Each component reduced to [0,1) as Reduce_Mod_One does: its arithmetic (the sum with
/// 10 rounded to single precision first), without its work vector. Inline, as every
/// operator and image is reduced so.
inline Real_Vector_3 Reduced(const Real_Vector_3& v) {
  const auto reduced = [](float x) {
    const float s = x + 10.0f;
    return s - std::trunc(s);
  };
  return {reduced(v[0]), reduced(v[1]), reduced(v[2])};
}
/// The integer product a b written out (Multiply's loops stay rolled); the elements must
/// be small enough for the sums to stay in 32 bits, as those of rotations are.
inline Int_Matrix_3x3 Rotation_Product(const Int_Matrix_3x3& a, const Int_Matrix_3x3& b) {
  const auto row = [&](std::size_t i) {
    return std::array<int32_t, 3>{a[i][0] * b[0][0] + a[i][1] * b[1][0] + a[i][2] * b[2][0],
                                  a[i][0] * b[0][1] + a[i][1] * b[1][1] + a[i][2] * b[2][1],
                                  a[i][0] * b[0][2] + a[i][1] * b[1][2] + a[i][2] * b[2][2]};
  };
  return {row(0), row(1), row(2)};
}
/// The rotation as a real matrix.
Real_Matrix_3x3 To_Real(const Int_Matrix_3x3& r);

/// The lattice of a letter as Is_Lattice_Vector tests it, resolved once for a run of
/// tests: the centring vectors, the zero one left out, by which a vector may differ from
/// an integral one.
struct Lattice_Test {
  std::span<const Real_Vector_3> centring;
};
Lattice_Test Lattice_Test_Of(std::string_view letter);

/// Is_Integral_Vector(v) without the call for the small components met here: for
/// |x| < 2^22 the distance to the nearest integer is exact in single precision (the
/// rounding constant 1.5 x 2^23 leaves x rounded to an integer), and it is compared with
/// the tolerance as that test compares it.
inline bool Integral_Components(const Real_Vector_3& v) {
  constexpr float Small = 4194304.0f;
  constexpr float Rounding = 12582912.0f;
  const float tolerance = Maths_Tolerance_sp;
  for (float x : v) {
    if (!(std::fabs(x) < Small)) return Is_Integral_Vector(v);
    const float nearest = (x + Rounding) - Rounding;
    if (std::fabs(x - nearest) > tolerance) return false;
  }
  return true;
}

/// Is_Lattice_Vector(t, letter) for the lattice of the letter; inline, as it is asked
/// for every image of every site.
inline bool Is_Lattice_Vector(const Real_Vector_3& t, const Lattice_Test& lattice) {
  if (Integral_Components(t)) return true;
  for (const Real_Vector_3& c : lattice.centring) {
    Real_Vector_3 d{};
    for (int i = 0; i < 3; ++i) d[i] = c[i] - t[i];
    if (Integral_Components(d)) return true;
  }
  return false;
}

/// What the Hall symbol of settings row `row` makes, read from the row without
/// interpreting the symbol: the count of its reduced operators (the order of the point
/// group, halved when it holds the inversion, which then stands apart), whether it holds
/// the inversion, and the count of its centring vectors with the zero one. Not known for
/// a row out of the table or a lattice letter other than P, A, B, C, I, R or F.
struct Row_Shape {
  bool known = false;
  int32_t reduced = 0;
  bool centric = false;
  int32_t lattice = 0;
};
Row_Shape Shape_Of_Row(int32_t row);

/// 12 t to the nearest integers.
std::array<int32_t, 3> Twelfths(const Real_Vector_3& t);
/// True when every component of t lies within the translation tolerance of a whole
/// twelfth (or within the spacing of single precision at its size, for large whole
/// parts), so that Twelfths changes nothing but the representation.
bool Whole_Twelfths(const Real_Vector_3& t);
/// The error text for a translation that is not a whole number of twelfths, naming
/// the routine that works in twelfths.
std::string Not_Twelfths_Text(std::string_view routine);

// ---------------------------------------------------------------------------
// Operators in twelfths
// ---------------------------------------------------------------------------
/// A Seitz operator with its translation in twelfths.
struct Seitz12 {
  Int_Matrix_3x3 R{};
  std::array<int32_t, 3> T{};
};

/// Each component into 0..11 as (t + 48) mod 12 (t > -48).
std::array<int32_t, 3> Mod12(const std::array<int32_t, 3>& t);
/// a after b: rotation Ra Rb, translation Ra tb + ta (not reduced); nothing when one of
/// its elements does not fit in 32 bits.
std::optional<Seitz12> Checked_Product(const Seitz12& a, const Seitz12& b);
bool Equal_Seitz(const Seitz12& a, const Seitz12& b);

/// The determinant of an integer matrix, or nothing when it does not fit in 64 bits.
std::optional<int64_t> Checked_Determinant(const Int_Matrix_3x3& r);
/// The order of a crystallographic rotation: the smallest n of 1, 2, 3, 4, 6 with
/// R^n = I; 0 for any other matrix (singular, not unimodular or of infinite order).
int32_t Crystallographic_Order(const Int_Matrix_3x3& r);
inline constexpr std::string_view Not_Unimodular_Text =
    "The matrix corresponding to a generator has a determinant with absolute value different of 1.0";
inline constexpr std::string_view Generator_Order_Text =
    " The rotation of a generator is not of order 1, 2, 3, 4 or 6: ";
inline constexpr std::string_view Not_Crystallographic_Text =
    " The operators do not generate a crystallographic group: a product is not of order 1, 2, 3, 4 or 6";

/// The centring of a lattice as used during the generation of operator lists.
struct Centring12 {
  char Letter = 'P';                             // P A B C I R F, or Z for a user list
  std::vector<std::array<int32_t, 3>> Vectors;   // non-zero centring vectors in twelfths
};
Centring12 Centring_Of_Letter(char letter);
/// One reduction of a translation (0..11 per component) by the centring.
void Reduce_By_Centring(std::array<int32_t, 3>& t, const Centring12& c);
/// True when `p` equals an entry of `list` exactly, or, for a centred lattice, has the
/// same rotation and a translation differing by (or adding up to) a centring vector.
bool In_List12(const Seitz12& p, const std::vector<Seitz12>& list, const Centring12& c);
/// How a closure of an operator list ended.
enum class Closure_Result {
  Closed,               // the list is closed under products
  Too_Many,             // it would exceed its capacity
  Not_Crystallographic  // a product is no crystallographic rotation: the operators form no space group
};
/// Closes `list` under products, passes over the pairs i <= j until nothing is added.
/// Products are formed only of operators whose rotations are crystallographic, so
/// that their elements stay small: a product that is none ends the closure.
Closure_Result Close_List12(std::vector<Seitz12>& list, const Centring12& c, std::size_t capacity);

/// Appends to `points` (the position's own text first) the texts of the images of the
/// position (M, t) by the operators 2.. without centring of the group that are not yet
/// there, also modulo the centring vectors; at most `capacity` points in all.
void Position_Orbit(const Space_Group_Type& group, const Int_Matrix_3x3& m, const Real_Vector_3& t,
                    std::vector<std::string>& points, std::size_t capacity);
/// The same points, the images compared as integer matrices and translations in 24ths
/// and only the new ones written as texts; the texts themselves are compared where
/// translations are no 24ths.
void Position_Orbit_Keyed(const Space_Group_Type& group, const Int_Matrix_3x3& m, const Real_Vector_3& t,
                          std::vector<std::string>& points, std::size_t capacity);

/// True when `field`, blank-padded or cut to the length of `key` (and upper-cased with
/// `upper`), equals `key`: the table look-ups compare fixed fields without copying them.
constexpr bool Field_Equals(std::string_view field, std::string_view key, bool upper = false) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = i < field.size() ? field[i] : ' ';
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != key[i]) return false;
  }
  return true;
}

/// Number, symbols, Laue class, point group, setting code and asymmetric unit of the
/// group from row `row` (from 1) of the settings table, which must be filled.
void Fill_From_Settings_Row(Space_Group_Type& group, int32_t row);
/// The symbol as a built group spells it: characters 2 to 20 in lower case ("P 21/C" becomes
/// "P 21/c"); the settings table spells its symbols in capitals, and one otherwise than
/// the tables (its B A M B is written B b m b).
std::string Lower_After_First(const std::string& s);
/// The symbol of the tables of a symbol that the settings table writes otherwise (its
/// B A M B is B B M B); any other symbol as it is.
std::string Symbol_Of_Tables(const std::string& table_symbol);

/// The readings of the space-group builder, each with its interpreter.
enum class Group_Reading {
  HM,             // a Hermann-Mauguin symbol (mode "HMS")
  Hall,           // a Hall symbol (mode "HAL")
  IT_Generators,  // the generators of the International Tables of a number or symbol ("ITC")
  Generators,     // generators, completed to their group ("GEN")
  Operators,      // a complete list of operators, taken as it is ("FIX")
  None,           // a mode of none of them
};
/// What the builder reads a symbol as: the reading, the settings row it names (-1 when
/// none), the text its interpreter takes (upper case, left-adjusted, 20 characters, or a
/// Hall symbol whole) and the symbol as given in its 20 characters (or the tabulated
/// symbol of which it is another spelling).
struct Symbol_Reading_Type {
  Group_Reading reading = Group_Reading::None;
  int32_t row = -1;
  std::string work;
  std::string given;
};
/// The reading a mode names by its first three letters, in either case.
Group_Reading Reading_Of_Mode(std::string_view mode);
/// The symbol as the builder reads it without a mode: a number (with its origin choice
/// after a colon, "227:1") as the Hall symbol of its row; else a tabulated Hermann-Mauguin
/// symbol or another spelling of one, a tabulated Hall symbol, a full Hermann-Mauguin
/// symbol of no row (Reads_As_HM_Symbol), and else a Hall symbol, or generators when they
/// are given (`generators_given`). `use_hall` reads a tabulated symbol by the Hall symbol
/// of its row. False, with the error state set, for a number beyond 1..230 and for a
/// symbol to be read as a Hall symbol that is none.
bool Reading_Of_Symbol(std::string_view symbol, bool generators_given, bool use_hall, Symbol_Reading_Type& r);
/// The symbol read as a mode names it: the row of a Hermann-Mauguin symbol (by its Hall
/// symbol for the rows read so), of a number or symbol of the International Tables, of a
/// Hall symbol. False, with the error state set, for a number beyond 1..230.
bool Reading_Of_Symbol_In_Mode(std::string_view symbol, Group_Reading reading, Symbol_Reading_Type& r);
/// True when the text is a full monoclinic Hermann-Mauguin symbol (the lattice and three
/// words, two of them 1: "C 1 1 2", "I 1 1 2/b", settings that gemmi names but no row holds)
/// and reads as one: its operators are built without an error. Other symbols that no row
/// holds are not read by their words, whose rules are those of the tabulated settings. The
/// error state is left as it was.
bool Reads_As_HM_Symbol(const std::string& text);
/// True when a change of basis in brackets is written by the new axes (a, b, c, as a
/// Hermann-Mauguin symbol and cctbx write it), not by the new coordinates (x, y, z, as a
/// Hall symbol writes it).
bool Change_Names_Axes(std::string_view change);

/// True when entries 2.. of a closed list hold a pure translation: the operators then
/// do not close on the lattice they were given.
bool Has_Pure_Translation(const std::vector<Seitz12>& list);
inline constexpr std::string_view Not_Closed_Text =
    " The operators do not close: they generate a translation that is not a lattice translation";

/// True when `p` has the rotation of an entry of `list` and a translation that differs
/// from the entry's by a lattice translation: zero or one of the centring vectors, in
/// twelfths. Only the difference counts, so that a set that does not close is never
/// taken for one that does.
bool Same_Coset12(const Seitz12& p, const std::vector<Seitz12>& list, const Centring12& c);
/// The builder doubles a closed list `list` with the inversion `inversion` (-1, v) that
/// the interpreters keep out of it: the result is a group only when the inversion maps
/// every operator g of the list onto an operator of the list, -1 g -1 = (R, v - R v - t)
/// modulo the lattice, and when every other inversion given (`others`, translations in
/// twelfths) or generated differs from it by a lattice translation. Otherwise the
/// operators generate a translation that is not a lattice translation: false, with
/// Symmetry_Error() set and Not_Closed_Text (Not_Crystallographic_Text when a product
/// does not fit in 32 bits).
bool Inversion_Normalises(const Seitz12& inversion, const std::vector<std::array<int32_t, 3>>& others,
                          const std::vector<Seitz12>& list, const Centring12& c);

/// The rotation of a matrix text of signed letters, "x,-y,z" or a Jones symbol such as
/// "(-x+y,-x  , z)": row r holds the coefficients of x, y, z in component r.
constexpr Int_Matrix_3x3 Rotation_Of_Text(std::string_view text) {
  Int_Matrix_3x3 m{};
  std::size_t row = 0;
  int sign = 1;
  for (char c : text) {
    if (c == ',') {
      ++row;
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (c == '+') {
      sign = 1;
    } else if ((c == 'x' || c == 'y' || c == 'z') && row < 3) {
      m[row][static_cast<std::size_t>(c - 'x')] = sign;
      sign = 1;
    }
  }
  return m;
}

/// Centring translations found among operators, marked by their conventional letter.
struct Lattice_Marks {
  bool a = false, b = false, c = false, i = false, r = false, unrecognised = false;
  /// Marks a translation in twelfths: A (0,6,6), B (6,0,6), C (6,6,0), I (6,6,6),
  /// R (8,4,4) or (4,8,8); any other marks the set as unrecognised.
  void Mark(const std::array<int32_t, 3>& t12);
  /// F when two of A, B and C are marked; otherwise P, replaced by A, B, C, I and R in
  /// this order for each mark; Z for an unrecognised set.
  char Letter() const;
};

// ---------------------------------------------------------------------------
// Changes of basis
// ---------------------------------------------------------------------------
/// True when the convention text begins with "it" or "IT": the matrix of a basis change
/// then holds the new basis vectors as its columns.
bool Is_IT_Convention(std::optional<std::string_view> convention);
/// P, whose columns are the new basis vectors, from the caller's matrix.
Real_Matrix_3x3 Basis_Matrix(const Real_Matrix_3x3& m, std::optional<std::string_view> convention);
/// P^-1 (t + R o - o) reduced to [0,1): the translation of an operator in the new setting.
Real_Vector_3 New_Translation(const Real_Matrix_3x3& p_inv, const Sym_Op_Type& op, const Real_Vector_3& origin);
/// The candidate centring translations of the new cell: the old centring vectors and the
/// old cell edges in the new basis, then (with `search_points`) the new lattice points
/// P^-1 (i,j,k), 0 <= i,j,k < n_points, until n_points - 1 more are found.
std::vector<Real_Vector_3> Centring_Candidates(const Real_Matrix_3x3& p_inv, const Space_Group_Type& g, int32_t n_points,
                                               bool search_points);
/// True when the candidates of a new cell of `n_points` lattice points (a whole number)
/// fit the room of the candidate list: the old centring vectors, the three cell edges
/// and the n_points - 1 new lattice points. A larger cell cannot be searched.
bool Centring_Search_Fits(const Space_Group_Type& g, float n_points);

}  // namespace orvl::symmetry_detail
