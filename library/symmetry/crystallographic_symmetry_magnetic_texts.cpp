// crystallographic_symmetry_magnetic_texts.cpp
// Operator texts of the magnetic reports: point operators of the magnetic data base
// ("(2z|0,0,1/2)'"), magnetic operators with their action on moments
// ("(x,-y,z+1/2;-u,v,-w)" or "x,-y,z+1/2 -mx,my,-mz +1"), setting transformations
// ("(0,0,1/2; a,b,c)"), products of operator texts, and the lines that give an
// operator in all the reference notations.
#include <algorithm>
#include <cmath>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

// Turns symmetry operators, held as integer matrices with fractional translations, into the short
// texts of the magnetic reports. Most routines take a raw text from Sym_Op_To_Text or
// Fraction_List and then clean it with the small string helpers, which drop signs and blanks, swap
// letters and fill empty components. Point_Op_Text and Write_Op_Notations also depend on the
// module state Current_Hexagonal, which must already describe the group, since it selects the
// symbol table or the range of reference entries searched.
const std::array<std::string_view, 24> Hexagonal_Op_Symbols = {{
    "1",  "6z", "3z", "2z", "3z-1", "6z-1", "2x", "21", "2xy", "22", "2y", "23",
    "-1", "-6z", "-3z", "mz", "-3z-1", "-6z-1", "mx", "m1", "mxy", "m2", "my", "m3",
}};

namespace {

/// "c1,c2,c3," of the components as signed fractions, with the final comma and the "+"
/// signs still in place.
std::string Fraction_List(const Real_Vector_3& v) {
  std::string out;
  for (float c : v) {
    std::string t;
    Fraction_Text_TwoDigit(c, t);
    out += Strip_Text(t) + ",";
  }
  return out;
}

std::string Without(std::string s, char c) {
  s.erase(std::remove(s.begin(), s.end(), c), s.end());
  return s;
}

std::string Replaced_Letters(std::string s, std::string_view from, std::string_view to) {
  for (char& c : s) {
    // The two letter sets are matched by position, so `to` must be at least as long as `from`. A
    // character is swapped at most once, even where the sets overlap.
    const std::size_t k = from.find(c);
    if (k != std::string_view::npos) c = to[k];
  }
  return s;
}

/// Writes "0" into empty components of an operator text: a leading or trailing comma
/// and the first pair of adjacent commas.
std::string Filled_Components(std::string s) {
  s = Trim_Text(s);
  // The ends are filled before the inner pair, which leaves at most one pair in a text of three
  // components: ",,z" becomes "0,,z" and then "0,0,z".
  if (!s.empty() && s.front() == ',') s.insert(0, "0");
  if (!s.empty() && s.back() == ',') s += "0";
  const std::size_t pair = s.find(",,");
  if (pair != std::string::npos) s.insert(pair + 1, "0");
  return Without(s, ' ');
}

// A moment is an axial vector, so without time reversal it transforms by det(R) R. For R =
// diag(1,-1,1) the determinant is -1 and M must be diag(-1,1,-1). A matrix M that differs in one
// element already counts as odd.
bool Is_Time_Even(const Int_Matrix_3x3& r, const Int_Matrix_3x3& m) {
  const int32_t d = Determinant(r);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      if (m[i][j] != d * r[i][j]) return false;
  return true;
}

void MagSym_Op_Common(const Int_Matrix_3x3& R, const Int_Matrix_3x3& M, const Real_Vector_3& t, std::string& text,
                      bool Mx_Form, int32_t* Time_Reversal) {
  std::string op, mag;
  Sym_Op_To_Text(R, t, op, 40);
  // Moments take no translation, so the matrix M is written with a zero one.
  Sym_Op_To_Text(M, {0, 0, 0}, mag, 40);
  mag = Replaced_Letters(mag, "xyz", "uvw");
  op = Filled_Components(op);
  mag = Filled_Components(mag);
  const bool even = Is_Time_Even(R, M);
  if (Mx_Form) {
    std::string letters;
    for (char c : mag) {
      if (c == 'u') letters += "mx";
      else if (c == 'v') letters += "my";
      else if (c == 'w') letters += "mz";
      else letters += c;
    }
    // This form ends with the time reversal sign; the bracketed form below leaves it to be read
    // from the moment part.
    text = op + " " + Trim_Text(letters.substr(0, std::min<std::size_t>(letters.size(), 40))) + " " + (even ? "+1" : "-1");
  } else {
    text = "(" + op + ";" + mag + ")";
  }
  if (Time_Reversal != nullptr) *Time_Reversal = even ? 1 : -1;
}

}  // namespace

void Point_Op_Text(int32_t Op_Number, int32_t Time_Inversion, const Real_Vector_3& Translation, std::string& text) {
  std::string_view symbol;
  if (Current_Hexagonal) {
    // A number outside the table leaves the symbol empty, and the translation is still written.
    if (Op_Number >= 1 && Op_Number <= 24) symbol = Hexagonal_Op_Symbols[Slot(Op_Number)];
  } else if (Op_Number >= 1 && Op_Number <= 48) {
    symbol = Reference_Op_Symbols[Slot(Op_Number)];
  }
  std::string translation = Fraction_List(Translation);
  translation.pop_back();  // the final comma
  text = Without("(" + std::string(symbol) + " | " + Without(translation, '+') + ")", ' ');
  if (Time_Inversion == -1) text += "'";
}

void MagSym_Op_To_Text(const Int_Matrix_3x3& R, const Int_Matrix_3x3& M, const Real_Vector_3& t, std::string& text,
                       bool Mx_Form) {
  MagSym_Op_Common(R, M, t, text, Mx_Form, nullptr);
}

void MagSym_Op_To_Text(const Int_Matrix_3x3& R, const Int_Matrix_3x3& M, const Real_Vector_3& t, std::string& text,
                       bool Mx_Form, int32_t& Time_Reversal) {
  MagSym_Op_Common(R, M, t, text, Mx_Form, &Time_Reversal);
}

void Setting_Transform_Text(const Int_Matrix_3x3& matrix, const Real_Vector_3& Origin, std::string& text,
                            bool Matrix_First) {
  std::string m;
  Sym_Op_To_Text(matrix, {0, 0, 0}, m, 40);
  m = Replaced_Letters(Trim_Text(m), "xyz", "abc");
  std::string origin = Without(Without(Fraction_List(Origin), '+'), ' ');
  // Fraction_List ends in a comma, which becomes the separator here: "0,0,1/2," turns into
  // "0,0,1/2;". With the matrix first it is removed instead.
  origin.back() = ';';
  if (Matrix_First) {
    origin.pop_back();
    text = "(" + m + "; " + origin + ")";
  } else {
    text = "(" + origin + " " + m + ")";
  }
}

void Product_Op_Texts(std::string_view first, std::string_view second, std::string& product,
                      std::optional<bool> Reduce) {
  Sym_Op_Type a, b;
  Read_Sym_Op_Text(first, 1, a.Rotation, a.Translation);
  Read_Sym_Op_Text(second, 1, b.Rotation, b.Translation);
  // The second operator acts first: the translation is Ra tb + ta. An absent Reduce means
  // reduction; an explicit false keeps whole translations.
  const Sym_Op_Type p = Product_Sym_Op_Reduced(a, b, !Reduce.has_value() || *Reduce);
  Sym_Op_To_Text(p.Rotation, p.Translation, product);
}

void Write_Op_Notations(int32_t Unit, int32_t Number, const Int_Matrix_3x3& rotation, const Real_Vector_3& translation,
                        float Phase, bool Second_Line) {
  // An error left by an earlier call would otherwise end this one at the test after the search.
  Clear_Symmetry_Error();
  const int32_t ib = Current_Hexagonal ? 25 : 1, ie = Current_Hexagonal ? 36 : 24;
  int32_t s = 0;
  Rotation_Indices_In_Reference(rotation, ib, ie, s);
  // Without its reference entry the operator has no notations to list.
  if (Symmetry_Error() || s == 0) return;
  std::string op;
  Sym_Op_To_Text(rotation, translation, op, 35);
  const int32_t a = std::abs(s);
  // Folds the signed index into one row number from 1 to 72. Cubic entries give 1 to 24, or 25 to
  // 48 when negative; hexagonal ones give 49 to 60, or 61 to 72. So -3 becomes 27, 25 becomes 49
  // and -25 becomes 61.
  const int32_t e = a <= 24 ? (s > 0 ? s : a + 24) : (s > 0 ? s + 24 : a + 36);
  const bool hexagonal = e > 48;
  std::string seitz;
  // The hexagonal tables count from 1 again, hence the 48 taken off, while the element and
  // magnetic symbols use the full row number.
  Reference_Seitz_Text(hexagonal ? e - 48 : e, translation, seitz);
  const std::string_view label = hexagonal ? Ref_H_Labels_Hex[Slot(e - 48)] : Ref_H_Labels_Cubic[Slot(e)];
  Unit_Write(Unit, "(i4,a,a,a,a,a,a,a,a)", Number, " :: ", Trim_Text(Ref_Element_Symbols[Slot(e)]), " :: ",
             Trim_Text(label), " :: ", Trim_Text(op), " :: ", Trim_Text(seitz.substr(0, std::min<std::size_t>(seitz.size(), 40))));
  if (Second_Line) {
    const std::string_view magnetic = Ref_Magnetic_Symbols[Slot(e)].substr(0, hexagonal ? 19 : 13);
    Unit_Write(Unit, "(a,i2,a,a,a,f12.4)", "      (", Number, "): ", magnetic, " MPhas: ", Phase);
  }
}

}  // namespace orvl
