// standard_settings_lattice.cpp
// Lattice letter of a setting from its centring translations or from a change of basis,
// and the BNS lattice type of a magnetic group.
#include <algorithm>
#include <array>
#include <iostream>

#include "library/text/fortran_format.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/standard_settings_internal.hpp"

namespace ks {

using namespace standard_settings_detail;

namespace {

using V3 = std::array<RATIONAL, 3>;

// One row of the lookup table: a centring vector with components in [0, 1) and the lattice letter
// that it stands for on its own.
struct Centring_Entry {
  V3 Vector;
  char Letter;
};

// R, S and H need two rows each because their centring vectors come in pairs, 2/3 1/3 1/3 with 1/3
// 2/3 2/3 for R. F has no row: Get_Lattice_Type derives it from the face letters.
const std::array<Centring_Entry, 10>& Centring_Table() {
  static const std::array<Centring_Entry, 10> table = {{
      {{Q(0), Q(1, 2), Q(1, 2)}, 'A'},
      {{Q(1, 2), Q(0), Q(1, 2)}, 'B'},
      {{Q(1, 2), Q(1, 2), Q(0)}, 'C'},
      {{Q(1, 2), Q(1, 2), Q(1, 2)}, 'I'},
      {{Q(2, 3), Q(1, 3), Q(1, 3)}, 'R'},
      {{Q(1, 3), Q(2, 3), Q(2, 3)}, 'R'},
      {{Q(1, 3), Q(2, 3), Q(1, 3)}, 'S'},
      {{Q(2, 3), Q(1, 3), Q(2, 3)}, 'S'},
      {{Q(2, 3), Q(1, 3), Q(0)}, 'H'},
      {{Q(1, 3), Q(2, 3), Q(0)}, 'H'},
  }};
  return table;
}

V3 First_Three(const Rational_Matrix_Type& m, std::int32_t column) {
  V3 v{};
  for (std::int32_t i = 0; i < 3 && i < m.Rows; ++i) v[static_cast<std::size_t>(i)] = m(i, column);
  return v;
}

/// Whether g has operators and every rotation part is the identity or the inversion.
bool Is_Triclinic(const SPG_TYPE& g) {
  // A group without operators is not triclinic here; without this test the loop below would run
  // zero times and report true.
  if (g.Multip <= 0 || g.Op.empty()) return false;
  const Rational_Matrix_Type one = orvl::Rational_Unit_Matrix(3);
  const Rational_Matrix_Type minus_one = Negated(one);
  const std::int32_t multip = std::min(g.Multip, static_cast<std::int32_t>(g.Op.size()));
  for (std::int32_t i = 0; i < multip; ++i) {
    const Rational_Matrix_Type w = Rotation_Block(g.Op[static_cast<std::size_t>(i)].Matrix);
    if (!orvl::Rational_Matrices_Equal(w, one) && !orvl::Rational_Matrices_Equal(w, minus_one)) return false;
  }
  return true;
}

/// Letters in the order in which a set flag replaces the previous one.
constexpr std::string_view Letter_Order = "ABCIRSHF";

}  // namespace

// Sets letter from the first n columns of vectors, or to Z with the error flag when they cannot be
// named. The flag is only set here and not cleared, so a caller that tests it afterwards has to
// clear it first.
void Get_Lattice_Type(std::int32_t n, const Rational_Matrix_Type& vectors, std::string& letter) {
  const std::int32_t columns = std::min(n, vectors.Columns);
  std::int32_t non_integer = 0;
  for (std::int32_t i = 0; i < columns; ++i)
    if (!orvl::Rational_Is_Integer_Vector(First_Three(vectors, i))) ++non_integer;
  if (non_integer == 0) {
    letter = "P";
    return;
  }
  if (non_integer > 3) {
    letter = "Z";
    Set_Standard_Settings_Error("Error in Get_Lattice_Type. Number of centring vectors > 3.");
    return;
  }
  std::array<bool, 8> flag{};  // in the order of Letter_Order
  for (std::int32_t i = 0; i < columns; ++i) {
    const V3 t = First_Three(vectors, i);
    bool found = false;
    // The comparison is with the table rows as written, so a component such as -1/2 or 3/2 has to
    // be reduced to 1/2 by the caller.
    for (const Centring_Entry& e : Centring_Table())
      if (orvl::Rational_Vectors_Equal(t, e.Vector)) {
        flag[Letter_Order.find(e.Letter)] = true;
        found = true;
        break;
      }
    if (!found) {
      letter = "Z";
      Set_Standard_Settings_Error("Error in Get_Lattice_Type. Unable to identify lattice type.");
      return;
    }
  }
  // Two face centrings imply the third: 0 1/2 1/2 plus 1/2 0 1/2 is 1/2 1/2 1, which is C modulo
  // the lattice. Two of the three flags are therefore enough for F.
  if (int(flag[0]) + int(flag[1]) + int(flag[2]) >= 2) {
    flag[0] = flag[1] = flag[2] = flag[3] = false;
    flag[7] = true;
  }
  for (std::size_t k = 0; k < flag.size(); ++k)
    if (flag[k]) letter = std::string(1, Letter_Order[k]);
}

// Finds the lattice letter of the cell whose basis vectors are the columns of m. The columns of
// the inverse are the old basis vectors in the new cell, so their fractional parts are the
// centring vectors. For columns 1 1 0, -1 1 0 and 0 0 1 the inverse has columns 1/2 -1/2 0, 1/2
// 1/2 0 and 0 0 1; after reduction one distinct vector 1/2 1/2 0 remains, which gives C.
void Get_Lattice_Type_from_M(const Rational_Matrix_Type& m, std::string& letter, bool verbose) {
  Clear_Standard_Settings_Error();
  // A singular basis has no inverse: refuse it before the inverse is taken.
  if (orvl::Rational_Determinant(m) == 0) {
    Set_Standard_Settings_Error("Error in Get_Lattice_Type_from_M. The transformation matrix is singular");
    return;
  }
  Rational_Matrix_Type minv;
  orvl::Rational_Gauss_Jordan_Inverse(m, minv);
  // This equals the determinant of m, the ratio of the new cell volume to the old one, and so the
  // number of lattice points in the new cell. On the error return below, letter keeps the value it
  // came in with.
  const RATIONAL x = orvl::Rational_Divide(Q(1), orvl::Rational_Determinant(minv));
  if (!Has_Integer_Value(x)) {
    Set_Standard_Settings_Error("Error in Get_Lattice_Type_from_M. Inverse of the determinant is not integer");
    return;
  }
  const std::int64_t n = Integer_Value(x);
  if (n < 2) {
    if (verbose) std::cout << "         => Standard lattice is primitive \n";
    letter = "P";
    return;
  }
  if (verbose)
    std::cout << "         => Standard lattice is non primitive." << orvl::Fortran_Write("(i2)", static_cast<std::int32_t>(n))
              << " lattice points in the unit cell\n";
  Rational_Matrix_Type w = minv;
  std::array<bool, 3> non_integer{};
  for (std::int32_t j = 0; j < 3; ++j)
    for (std::int32_t i = 0; i < 3; ++i) {
      RATIONAL& e = w(i, j);
      if (Has_Integer_Value(e)) {
        e = Q(0);
        continue;
      }
      // Integer division truncates toward zero, so a negative element stays negative and needs the
      // extra 1: -4/3 becomes -1/3 and then 2/3.
      e = orvl::Rational_Subtract_Int(e, e.Numerator / e.Denominator);
      if (e < 0) e = orvl::Rational_Add_Int(e, 1);
      non_integer[static_cast<std::size_t>(j)] = true;
    }
  Rational_Matrix_Type list(3, 3);
  std::int32_t count = 0;
  for (std::int32_t j = 0; j < 3; ++j) {
    if (!non_integer[static_cast<std::size_t>(j)]) continue;
    bool collinear = false;
    // Two old basis vectors can reduce to the same centring vector; only the first of a collinear
    // set is kept.
    for (std::int32_t k = 0; k < count && !collinear; ++k)
      collinear = orvl::Rational_Vectors_Collinear(w.Column(j), list.Column(k), 3);
    if (collinear) continue;
    for (std::int32_t i = 0; i < 3; ++i) list(i, count) = w(i, j);
    ++count;
  }
  if (count == 0)
    letter = "P";
  else
    Get_Lattice_Type(count, list, letter);
  if (Standard_Settings_Error()) return;
  if (verbose) std::cout << "            Lattice type: " << letter << '\n';
}

// ---------------------------------------------------------------------------
// Magnetic lattice type
// ---------------------------------------------------------------------------
void Get_Magnetic_Lattice_Type(SPG_TYPE& g) {
  std::string& magnetic_lattice_type = g.Magnetic_Lattice_Type;
  Clear_Standard_Settings_Error();
  magnetic_lattice_type = "  ";
  std::string letter = "P";
  if (g.Num_Lat > 0) {
    Get_Lattice_Type(g.Num_Lat, g.Centring_Translations, letter);
  }
  magnetic_lattice_type[0] = letter[0];
  if (Standard_Settings_Error()) return;
  if (g.Num_aLat == 0) return;

  // Flags a, b, c, A, B, C, I, S in this order; the last two vectors both set S.
  static const std::array<V3, 9> anti = {{{Q(1, 2), Q(0), Q(0)},
                                          {Q(0), Q(1, 2), Q(0)},
                                          {Q(0), Q(0), Q(1, 2)},
                                          {Q(0), Q(1, 2), Q(1, 2)},
                                          {Q(1, 2), Q(0), Q(1, 2)},
                                          {Q(1, 2), Q(1, 2), Q(0)},
                                          {Q(1, 2), Q(1, 2), Q(1, 2)},
                                          {Q(2, 3), Q(1, 3), Q(5, 6)},
                                          {Q(1, 3), Q(2, 3), Q(1, 6)}}};
  constexpr std::string_view flag_names = "abcABCIS";
  std::array<bool, 8> flag{};
  // Kept apart from flag because the last two vectors share the flag S, while the primitive case
  // has to count distinct vectors.
  std::array<bool, 9> matched{};
  char& sub = magnetic_lattice_type[1];
  const std::int32_t columns = std::min(g.Num_aLat, g.Anti_Translations.Columns);
  // A zero anti-translation is time inversion itself: the group is grey, every centring
  // also comes with time inversion, and its lattice has no subscript.
  for (std::int32_t i = 0; i < columns; ++i)
    if (orvl::Rational_Is_Zero_Vector(First_Three(g.Anti_Translations, i))) return;
  for (std::int32_t i = 0; i < columns && sub == ' '; ++i) {
    const V3 t = First_Three(g.Anti_Translations, i);
    std::size_t k = 0;
    while (k < anti.size() && !orvl::Rational_Vectors_Equal(t, anti[k])) ++k;
    if (k == anti.size())
      sub = 'Z';
    else
      matched[k] = flag[std::min<std::size_t>(k, 7)] = true;
  }
  const auto unidentified = [&] {
    sub = 'Z';
    Set_Standard_Settings_Error("Error in Get_Magnetic_Lattice_Type. Unable to identify lattice type.");
  };
  if (sub != ' ') return unidentified();
  const auto any = [&](std::string_view names) {
    for (const char c : names)
      if (flag[flag_names.find(c)]) return true;
    return false;
  };
  // Z stays in place unless a case below finds a subscript, and the test after the switch turns it
  // into the error.
  sub = 'Z';
  switch (letter[0]) {
    case 'P': {
      std::int32_t distinct = 0;
      for (const bool f : matched) distinct += f ? 1 : 0;
      // The sum of two anti-translations is an ordinary translation: 1/2 0 0 plus 0 1/2 0 gives
      // 1/2 1/2 0, a C centring that contradicts the letter P.
      if (distinct > 1) {
        Set_Standard_Settings_Error(
            "Error in Get_Magnetic_Lattice_Type. Primitive lattice with more than one anti-translation.");
        return;
      }
      // Triclinic groups have no preferred axis: BNS names their one anti-translation S.
      if (Is_Triclinic(g) && std::any_of(flag.begin(), flag.end(), [](bool f) { return f; })) {
        sub = 'S';
        break;
      }
      for (const char c : std::string_view("abcABCI"))
        if (flag[flag_names.find(c)]) {
          sub = c;
          break;
        }
      break;
    }
    case 'A': sub = any("aI") ? 'a' : any("bc") ? 'b' : any("BC") ? 'B' : 'Z'; break;
    case 'C': sub = any("ab") ? 'a' : any("cI") ? 'c' : any("AB") ? 'A' : 'Z'; break;
    case 'I': sub = any("aA") ? 'a' : any("bB") ? 'b' : any("cC") ? 'c' : 'Z'; break;
    case 'F': sub = any("abcI") ? 'S' : 'Z'; break;
    case 'R': sub = any("cS") ? 'I' : 'Z'; break;
    default: break;
  }
  if (sub == 'Z') unidentified();
}

}  // namespace ks
