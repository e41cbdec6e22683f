// crystallographic_symmetry_elements.cpp
// The symmetry element of an operator in the notation of the symmetry-operation
// symbols of the International Tables ("2 (0,0,1/2) 0,0,z", "-4+ 0,0,z; 0,0,0",
// "n (1/2,1/2,0) x,y,0"), the text of the location of an element, and the match of
// the components of a Hermann-Mauguin symbol to operators of the group.
#include <algorithm>
#include <cmath>

#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

/// A point, line or plane of fixed points: coordinate i is X[i] + TS[i] u_D[i]
/// (u_1, u_2, u_3 the free coordinates x, y, z; D[i] = 0 for a fixed coordinate).
struct Location {
  // The line x,x,1/4 is held as X = (0,0,1/4), TS = (1,1,0), D = (1,1,0): both moving coordinates
  // follow the free x.
  Real_Vector_3 X{};
  Real_Vector_3 TS{};
  Int_Vector_3 D{};
};

// Compared with the sum of the three absolute components of the translation, not with each one.
constexpr float Identity_Translation_Limit = 0.0006f;

// Absolute difference without reduction modulo 1, so 0 and 1 count as different; Is_D_Glide
// reduces its vector before using it.
bool Near(float a, float b) { return std::fabs(a - b) <= Symmetry_Tolerance; }

std::string Fraction_Of(float value) {
  std::string t;
  Fraction_Text_TwoDigit(value, t);
  return Strip_Text(t);
}

Int_Matrix_3x3 Minus_Identity(const Int_Matrix_3x3& r) {
  Int_Matrix_3x3 a = r;
  for (int i = 0; i < 3; ++i) a[i][i] -= 1;
  return a;
}

/// The fixed points of (R, t): the solutions of (R - I) x = -t.
Location Fixed_Points(const Int_Matrix_3x3& r, const Real_Vector_3& t) {
  Location l;
  const Real_Vector_3 b{-t[0], -t[1], -t[2]};
  Solve_System_3x3(Minus_Identity(r), b, l.X, l.TS, l.D);
  return l;
}

Real_Vector_3 Scaled(const Real_Vector_3& v, float f) { return {v[0] * f, v[1] * f, v[2] * f}; }

Real_Vector_3 Minus(const Real_Vector_3& a, const Real_Vector_3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

std::string Text_Of(const Location& l) {
  std::string s;
  Location_Text(l.X, l.TS, l.D, s);
  return s;
}

// With TS and D all zero, Location_Text prints each coordinate as a plain constant, so this also
// serves for vectors such as screw and glide parts.
std::string Point_Text(const Real_Vector_3& p) { return Text_Of(Location{p, {}, {}}); }

/// "+" or "-": the sense of the rotation about the line `l`, from the handedness of the
/// axis direction, a point V off the axis and its image R V + t.
char Sense_Of(const Int_Matrix_3x3& r, const Real_Vector_3& t, const Location& l, bool reversed) {
  // P0 and P1 become the points of the line at parameter 0 and 1. For 0,0,z they are (0,0,0) and
  // (0,0,1), so P1 - P0 is the axis direction.
  Real_Vector_3 p0{0, 0, 0}, p1{1, 1, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    if (l.D[i] == 0) {
      p0[i] = p1[i] = l.X[i];
    } else {
      const std::size_t d = Slot(l.D[i]);
      p0[i] = l.X[i] + l.TS[i] * p0[d];
      p1[i] = l.X[i] + l.TS[i] * p1[d];
    }
  }
  // A point perpendicular to P1; the solutions of the linear systems always give P1 a
  // positive component, a fixed choice covers the other case.
  Real_Vector_3 v{0, 0, 0};
  // The component being divided by is chosen so that V . P1 = 0: the other two contribute 0.7 and
  // 0.5 times their squares, and this one cancels the sum. The test for a positive value also
  // keeps the divisor from being zero.
  if (p1[0] > 0.0f) {
    v[2] = 0.5f * p1[2];
    v[1] = 0.7f * p1[1];
    v[0] = -(0.7f * p1[1] * p1[1] + 0.5f * p1[2] * p1[2]) / p1[0];
  } else if (p1[1] > 0.0f) {
    v[0] = 0.5f * p1[0];
    v[2] = 0.7f * p1[2];
    v[1] = -(0.5f * p1[0] * p1[0] + 0.7f * p1[2] * p1[2]) / p1[1];
  } else if (p1[2] > 0.0f) {
    v[0] = 0.5f * p1[0];
    v[1] = 0.7f * p1[1];
    v[2] = -(0.5f * p1[0] * p1[0] + 0.7f * p1[1] * p1[1]) / p1[2];
  }
  // For an axis along z through the origin the formula above gives V = (0,0,0), which is P0
  // itself. The unequal shifts turn it into (0.5,1,1.5), off the axis; V need not stay
  // perpendicular, as only the sign of the determinant counts.
  static constexpr float shift[3] = {0.5f, 1.0f, 1.5f};
  for (int i = 0; i < 3; ++i)
    if (Near(v[i], p0[i])) v[i] = v[i] * v[i] + shift[i];
  Real_Vector_3 q = Multiply(r, v);
  for (int i = 0; i < 3; ++i) q[i] += t[i];
  // The determinant is the triple product of the axis direction, V and its image. For -y,x,z with
  // V = (0.5,1,1.5) the image is (-1,0.5,1.5) and the determinant 1.25, hence "+". A screw shift
  // runs along the axis and does not change it. A rotoinversion carries the image to the opposite
  // side, so its callers pass `reversed`.
  const Real_Matrix_3x3 m = {Minus(p1, p0), Minus(v, p0), Minus(q, p0)};
  const bool positive = Determ_3x3R(m) > 0.0f;
  return (positive != reversed) ? '+' : '-';
}

// The i2 format pads a single digit with a blank, which is stripped here; "-4" fills the field.
std::string Order_Text(int32_t n) { return Strip_Text(Fortran_Write("(i2)", n)); }

// Since R^n = I, the sum t + Rt + ... + R^(n-1)t is the whole translation of the operator applied
// n times, and one n-th of it is the screw part. For -x+1/2,-y,z+1/2 the sum is (0,0,1) and the
// screw part w = (0,0,1/2); t - w = (1/2,0,0) then puts the axis at 1/4,0,z.
std::string Rotation_Axis_Symbol(const Int_Matrix_3x3& r, const Real_Vector_3& t, int32_t n) {
  Real_Vector_3 s = t, power = t;
  for (int32_t k = 1; k < n; ++k) {
    power = Multiply(r, power);
    for (int i = 0; i < 3; ++i) s[i] += power[i];
  }
  const bool pure = std::fabs(s[0]) <= Symmetry_Tolerance && std::fabs(s[1]) <= Symmetry_Tolerance &&
                    std::fabs(s[2]) <= Symmetry_Tolerance;
  const Real_Vector_3 w = Scaled(s, 1.0f / static_cast<float>(n));
  // A screw rotation has no fixed points, so w must be taken off before solving; what is left is
  // the pure rotation about the same axis.
  const Location line = pure ? Fixed_Points(r, t) : Fixed_Points(r, Minus(t, w));
  std::string symb = Order_Text(n);
  // A half turn is the same in both senses, so it gets no sign.
  if (n != 2) symb += Sense_Of(r, t, line, false);
  if (!pure) symb += " (" + Point_Text(w) + ")";
  return symb + " " + Text_Of(line);
}

// The operator itself fixes only the inversion point. Its square (R^2, Rt + t) is a proper
// rotation that fixes that point too, so it has no screw part and its fixed points are the whole
// axis.
std::string Rotoinversion_Symbol(const Int_Matrix_3x3& r, const Real_Vector_3& t, int32_t n) {
  const Location point = Fixed_Points(r, t);
  Real_Vector_3 t2 = Multiply(r, t);
  for (int i = 0; i < 3; ++i) t2[i] += t[i];
  const Location axis = Fixed_Points(Multiply(r, r), t2);
  return Order_Text(n) + Sense_Of(r, t, axis, true) + " " + Text_Of(axis) + "; " + Text_Of(point);
}

// Components are first brought into the range above -1/2 up to 1/2, so a glide of 3/4 is compared
// as -1/4. The accepted patterns have either two quarter components and a zero or three quarter
// components.
bool Is_D_Glide(const Real_Vector_3& g) {
  constexpr float q = 0.25f;
  Real_Vector_3 r{};
  for (int i = 0; i < 3; ++i) {
    const float x = g[i] + 10.0f;
    r[i] = x - std::floor(x);
    if (r[i] > 0.5f) r[i] -= 1.0f;
  }
  const auto eq = [](float a, float b) { return Near(a, b); };
  const auto mag = [](float a) { return Near(std::fabs(a), 0.25f); };
  return (eq(r[0], q) && mag(r[1]) && eq(r[2], 0)) || (eq(r[1], q) && mag(r[2]) && eq(r[0], 0)) ||
         (eq(r[2], q) && mag(r[0]) && eq(r[1], 0)) || (eq(r[0], q) && mag(r[2]) && eq(r[1], q)) ||
         (eq(r[1], q) && mag(r[0]) && eq(r[2], q)) || (eq(r[0], q) && mag(r[1]) && eq(r[2], q)) ||
         (eq(r[0], -q) && mag(r[2]) && eq(r[1], q)) || (eq(r[1], -q) && mag(r[0]) && eq(r[2], q)) ||
         (eq(r[2], -q) && mag(r[1]) && eq(r[0], q));
}

// Later tests override earlier ones and "g" remains when none matches, as for (1/4,1/4,1/2). The
// a, b, c and n vectors are compared as they stand, without reduction modulo 1.
char Glide_Letter(const Real_Vector_3& g) {
  const auto is = [&](float a, float b, float c) { return Near(g[0], a) && Near(g[1], b) && Near(g[2], c); };
  char letter = 'g';
  if (is(0.5f, 0, 0)) letter = 'a';
  if (is(0, 0.5f, 0)) letter = 'b';
  if (is(0, 0, 0.5f)) letter = 'c';
  static constexpr float n_glides[7][3] = {{0.5f, 0.5f, 0},    {0, 0.5f, 0.5f},     {0.5f, 0, 0.5f},     {0.5f, 0.5f, 0.5f},
                                           {-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}};
  for (const auto& v : n_glides)
    if (is(v[0], v[1], v[2])) letter = 'n';
  if (Is_D_Glide(g)) letter = 'd';
  return letter;
}

// The square of a reflection is a pure translation Rt + t, twice the glide vector; when it
// vanishes the plane is a mirror. For x,-y+1/2,z+1/2 it is (0,0,1), so the glide is (0,0,1/2) and
// the remaining (0,1/2,0) places the plane at x,1/4,z.
std::string Plane_Symbol(const Int_Matrix_3x3& r, const Real_Vector_3& t) {
  Real_Vector_3 g2 = Multiply(r, t);
  for (int i = 0; i < 3; ++i) g2[i] += t[i];
  const bool mirror = std::fabs(g2[0]) <= Symmetry_Tolerance && std::fabs(g2[1]) <= Symmetry_Tolerance &&
                      std::fabs(g2[2]) <= Symmetry_Tolerance;
  if (mirror) return "m " + Text_Of(Fixed_Points(r, t));
  const Real_Vector_3 g = Scaled(g2, 0.5f);
  const std::string plane = Text_Of(Fixed_Points(r, Minus(t, g)));
  const char letter = Glide_Letter(g);
  // The letters a, b and c already fix the glide vector; n, d and g do not, so theirs is written
  // out.
  if (letter == 'a' || letter == 'b' || letter == 'c') return std::string(1, letter) + " " + plane;
  return std::string(1, letter) + " (" + Point_Text(g) + ") " + plane;
}

}  // namespace

void Location_Text(const Real_Vector_3& X, const Real_Vector_3& TS, const Int_Vector_3& D, std::string& Text) {
  Real_Vector_3 tsm = TS;
  // One coefficient of a half doubles them all, which only rescales the free parameter:
  // coefficients (1,1/2,0) on x print as 2x,x,0. The constants X stay as they are.
  for (float c : TS) {
    if (Fraction_Of(c).find("1/2") != std::string::npos) {
      tsm = Scaled(TS, 2.0f);
      break;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < 3; ++i) {
    std::string component;
    if (std::fabs(tsm[i]) <= Symmetry_Tolerance) {
      component = Fraction_Of(X[i]);
      if (!component.empty() && component[0] == '+') component.erase(0, 1);
    } else {
      component = Fraction_Of(tsm[i]);
      // A coefficient of one is reduced to its sign, giving "x" or "-x" rather than "1x" or "-1x".
      if (Near(std::fabs(tsm[i]), 1.0f)) {
        if (component.rfind("+1", 0) == 0) component.erase(0, 2);
        else if (component.rfind("-1", 0) == 0) component.replace(0, 2, "-");
      } else if (!component.empty() && component[0] == '+') {
        component.erase(0, 1);
      }
      if (D[i] >= 1 && D[i] <= 3) component += static_cast<char>('x' + D[i] - 1);
      // A constant that prints as zero is rounding noise of the solver: no "+0".
      if (X[i] != 0.0f) {
        // The constant keeps the sign it was written with, since that sign joins it to the letter,
        // as in "x+1/4".
        const std::string constant = Fraction_Of(X[i]);
        if (constant != "0") component += constant;
      }
    }
    out += component;
    if (i < 2) out += ", ";
  }
  Text = Trim_Text(Remove_Blanks(out));
}

// The type from Rotation_Type selects the form of the symbol. A type without a case leaves Symb
// empty, which is the only sign of failure the caller gets.
void Symmetry_Symbol(const Int_Matrix_3x3& R, const Real_Vector_3& t, std::string& Symb) {
  const int32_t n = Rotation_Type(R);
  Symb.clear();
  Clear_Symmetry_Error();
  switch (n) {
    case 1:
      if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) <= Identity_Translation_Limit) {
        Symb = "1";
      } else {
        Symb = "t (" + Point_Text(t) + ")";
      }
      break;
    case -1:
      // The centre solves -x + t = x, so it lies at t/2: a translation (1/2,0,0) gives "-1
      // 1/4,0,0".
      Symb = "-1 " + Point_Text(Scaled(t, 0.5f));
      break;
    case 2: case 3: case 4: case 6:
      Symb = Rotation_Axis_Symbol(R, t, n);
      break;
    case -3: case -4: case -6:
      Symb = Rotoinversion_Symbol(R, t, n);
      break;
    case -2:
      Symb = Plane_Symbol(R, t);
      break;
    default:
      break;
  }
  // The solver may have set its own error state; this routine reports nothing.
  Clear_Symmetry_Error();
}

void Symmetry_Symbol_Of_Op(const Sym_Op_Type& Op, std::string& Symb) { Symmetry_Symbol(Op.Rotation, Op.Translation, Symb); }

void Symmetry_Symbol_From_Text(std::string_view Text, std::string& Symb) {
  Int_Matrix_3x3 r;
  Real_Vector_3 t;
  Read_Sym_Op_Text(Text, 1, r, t);
  Symmetry_Symbol(r, t, Symb);
}

namespace {

/// The first word of a text, at most `n` characters.
std::string First_Word(std::string_view text, std::size_t n) {
  const std::string s = Trim_Text(Adjust_Left(text));
  const std::size_t blank = s.find(' ');
  return s.substr(0, std::min(blank == std::string::npos ? s.size() : blank, n));
}

/// The components of a Hermann-Mauguin symbol after its lattice letter: up to three
/// words, a word with "/" giving the parts before and after it.
std::vector<std::string> HM_Components(std::string_view hm) {
  // The first character is dropped as the lattice letter and at most 19 more are read; a setting
  // after a colon is cut off.
  std::string work = hm.size() > 1 ? Trim_Text(Adjust_Left(hm.substr(1, 19))) : std::string();
  const std::size_t colon = work.find(':');
  if (colon != std::string::npos) work = Trim_Text(work.substr(0, colon));
  std::vector<std::string> words;
  for (int w = 0; w < 3 && !work.empty(); ++w) {
    const std::size_t blank = work.find(' ');
    // The third word takes everything that is left, blanks included.
    if (w == 2 || blank == std::string::npos) {
      words.push_back(work);
      break;
    }
    words.push_back(work.substr(0, blank));
    work = Trim_Text(Adjust_Left(work.substr(blank + 1)));
  }
  std::vector<std::string> components;
  for (const auto& word : words) {
    const std::size_t slash = word.find('/');
    if (slash == std::string::npos) {
      components.push_back(word.substr(0, 6));
    } else {
      components.push_back(word.substr(0, std::min<std::size_t>(slash, 6)));
      components.push_back(word.substr(slash + 1, 6));
    }
  }
  // Parts that start with "1" carry no element to look for. "P 1 21/c 1" splits into 1, 21, c, 1
  // and keeps 21 and c.
  std::vector<std::string> kept;
  for (auto& c : components) {
    c = Trim_Text(c);
    if (!c.empty() && c[0] != '1') kept.push_back(c);
  }
  // Screw symbols shrink to their rotation order because Symmetry_Symbol writes a screw axis as "2
  // (0,0,1/2) ...", whose first word is only "2".
  static constexpr std::string_view screws[11] = {"21", "31", "32", "41", "42", "43", "61", "62", "63", "64", "65"};
  for (auto& c : kept)
    for (std::string_view s : screws)
      if (c == s) c = std::string(1, s[0]);
  return kept;
}

}  // namespace

// Texts and Indices run parallel to the components, with Count entries. A component without a
// matching operator keeps index 0 and an empty text.
void HM_Component_Operators(const Space_Group_Type& Group, std::vector<std::string>& Texts,
                            std::vector<int32_t>& Indices, int32_t& Count) {
  const std::vector<std::string> components = HM_Components(Group.HM_Symbol);
  Count = static_cast<int32_t>(components.size());
  Indices.assign(components.size(), 0);
  std::vector<bool> found(components.size(), false);
  const int32_t n = std::min(Group.Multiplicity, static_cast<int32_t>(Group.Op_Texts.size()));
  // The search starts at the second operator and stops once each component has one; indices count
  // from 1.
  for (int32_t c = 2; c <= n; ++c) {
    if (std::all_of(found.begin(), found.end(), [](bool f) { return f; })) break;
    std::string symbol;
    Symmetry_Symbol_From_Text(Group.Op_Texts[Slot(c)], symbol);
    const std::string word = First_Word(symbol, 6);
    for (std::size_t j = 0; j < components.size(); ++j) {
      // A substring match is needed because the word may carry a sense: component "4" is found in
      // "4+" and also in "-4+". The break gives an operator to one component at most, so the three
      // parts of "m m m" get different operators.
      if (!found[j] && word.find(components[j]) != std::string::npos) {
        Indices[j] = c;
        found[j] = true;
        break;
      }
    }
  }
  Texts.assign(components.size(), std::string());
  for (std::size_t j = 0; j < components.size(); ++j)
    if (Indices[j] > 0) Texts[j] = Group.Op_Texts[Slot(Indices[j])];
}

}  // namespace orvl
