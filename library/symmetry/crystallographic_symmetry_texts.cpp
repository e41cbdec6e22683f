// crystallographic_symmetry_texts.cpp
// Operator texts in the coordinate-triplet notation ("-x+1/2,y,-z"), magnetic-part
// texts, symmetry codes "_n.abc", vector texts, orbits of position texts, and the
// writer of real matrices with fractional coefficients.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

bool Is_Letter_xyz(char c) { return c == 'x' || c == 'X' || c == 'y' || c == 'Y' || c == 'z' || c == 'Z'; }

int Column_Of_Letter(char c) {
  switch (c) {
    case 'x': case 'X': return 0;
    case 'y': case 'Y': return 1;
    default: return 2;
  }
}

/// The largest whole part and denominator of a translation number: longer runs of
/// digits mean no translation and make the operator text wrong.
constexpr int32_t Max_Translation_Term = 999999999;

/// State of one field of an operator text while it is read.
struct Field_Reader {
  int sign = 1;
  int coefficient = 1;
  float numerator = 0.0f;
  bool decimal_point = false;
  bool slash = false;
  int decimals = 0;
  int32_t denominator = 0;
  bool content = false;
  bool has_number = false;
  int number_sign = 1;
  bool too_long = false;   // a whole part or denominator beyond Max_Translation_Term

  void Digit(int d) {
    has_number = true;
    number_sign = sign;
    if (slash) {
      if (denominator > (Max_Translation_Term - d) / 10) {
        too_long = true;
        return;
      }
      denominator = 10 * denominator + d;
    } else if (decimal_point) {
      ++decimals;
      numerator += static_cast<float>(d) / std::pow(10.0f, static_cast<float>(decimals));
    } else if (!too_long) {
      numerator = 10.0f * numerator + static_cast<float>(d);
      if (numerator > static_cast<float>(Max_Translation_Term)) too_long = true;
    }
  }
  /// True when the number read so far is a small whole number and `rest` (the text after a
  /// "*") goes on with a coordinate letter: the number becomes the coefficient of that
  /// letter instead of a translation.
  bool Whole_Number_Before_Letter(std::string_view rest) {
    const std::size_t next = rest.find_first_not_of(' ');
    if (next == std::string_view::npos || !Is_Letter_xyz(rest[next])) return false;
    if (!has_number || slash || decimal_point || too_long || numerator > 9.0f) return false;
    coefficient = static_cast<int>(numerator);
    has_number = false;
    numerator = 0.0f;
    number_sign = 1;
    return true;
  }
  float Translation() const {
    if (!has_number) return 0.0f;
    float t = static_cast<float>(number_sign) * numerator;
    if (slash && denominator != 0) t /= static_cast<float>(denominator);
    return t;
  }
};

void Blank_Field_Error() { Set_Error(" Blank operator field"); }

}  // namespace

// ---------------------------------------------------------------------------
// Reading operator texts
// ---------------------------------------------------------------------------
namespace {

void Read_Sym_Op_Common(std::string_view text, int32_t start, Int_Matrix_3x3& rotation, Real_Vector_3* translation,
                        bool check_determinant) {
  Clear_Symmetry_Error();
  rotation = {};
  if (translation != nullptr) *translation = {0, 0, 0};
  const int32_t length = static_cast<int32_t>(Len_Trim(text));
  int32_t p = std::max(start, 1);
  for (std::size_t row = 0; row < 3; ++row) {
    if (p > length) {
      Blank_Field_Error();
      return;
    }
    Field_Reader f;
    bool separator = false;
    for (; p <= length; ++p) {
      const char c = text[static_cast<std::size_t>(p - 1)];
      // One switch over the character: every operator text of every file read goes
      // through here.
      switch (c) {
        case ' ':
          continue;
        case '*':
          // "2*y": a whole number times a coordinate is its coefficient (cctbx writes the
          // operators of a group in a skewed cell so).
          if (f.Whole_Number_Before_Letter(text.substr(static_cast<std::size_t>(p)))) continue;
          [[fallthrough]];
        case ',':
          separator = true;
          break;
        case 'x': case 'X': case 'y': case 'Y': case 'z': case 'Z':
          f.content = true;
          rotation[row][static_cast<std::size_t>(Column_Of_Letter(c))] = f.sign * f.coefficient;
          f.sign = 1;
          f.coefficient = 1;
          continue;
        case '+':
          f.content = true;
          f.sign = 1;
          continue;
        case '-':
          f.content = true;
          f.sign = -1;
          continue;
        case '.':
          f.content = true;
          f.decimal_point = true;
          continue;
        case '/':
          f.content = true;
          f.slash = true;
          continue;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
          f.content = true;
          if (p < length && Is_Letter_xyz(text[static_cast<std::size_t>(p)])) {
            f.coefficient = c - '0';
          } else {
            f.Digit(c - '0');
          }
          continue;
        default:
          Set_Error(std::string(" Invalid character... ") + c + " in operator string");
          return;
      }
      // A separator ends the field.
      ++p;
      break;
    }
    if ((f.slash && f.has_number && f.denominator == 0) || f.too_long) {
      // A fraction without denominator ("x+1/") has no value, nor has a number too
      // long to be a translation.
      Set_Error(" The above operator is wrong: " + Trim_Text(text));
      return;
    }
    if (translation != nullptr) (*translation)[row] = f.Translation();
    if (!f.content || (!separator && row < 2)) {
      Blank_Field_Error();
      return;
    }
  }
  if (check_determinant && Determinant(rotation) == 0) Set_Error(" The above operator is wrong: " + Trim_Text(text));
}

}  // namespace

void Read_Sym_Op_Text(std::string_view text, int32_t start, Int_Matrix_3x3& rotation) {
  Read_Sym_Op_Common(text, start, rotation, nullptr, true);
}

void Read_Sym_Op_Text(std::string_view text, int32_t start, Int_Matrix_3x3& rotation, Real_Vector_3& translation,
                      bool check_determinant) {
  Read_Sym_Op_Common(text, start, rotation, &translation, check_determinant);
}

void Read_MSym_Op_Text(std::string_view text, Int_Matrix_3x3& matrix, int32_t& number, bool check_determinant) {
  Clear_Symmetry_Error();
  const std::string whole = Trim_Text(text);
  number = 0;
  matrix = {};
  const std::size_t q = whole.rfind(',');
  if (q != std::string::npos) {
    int32_t value = 0;
    if (List_Read(std::string_view(whole).substr(q + 1), value) == Iostat_OK) number = value;
  }
  const std::string work = Trim_Text(Adjust_Left(Lower_Case(whole)));
  const std::size_t last_comma = work.rfind(',');
  if (last_comma == std::string::npos) {
    Set_Error(" Blank operator field " + whole);
    return;
  }
  std::size_t p = (work.rfind("msym", 0) == 0 || work.rfind("dsym", 0) == 0) ? 5 : 0;
  for (std::size_t row = 0; row < 3; ++row) {
    if (p > last_comma) {
      Set_Error(" Blank operator field " + whole);
      return;
    }
    int sign = 1;
    bool content = false;
    bool separator = false;
    for (; p < last_comma; ++p) {
      const char c = work[p];
      if (c == ' ') continue;
      if (c == ',' || c == '*') {
        separator = true;
        ++p;
        break;
      }
      if (c == 'u' || c == 'v' || c == 'w') {
        matrix[row][static_cast<std::size_t>(c - 'u')] = sign;
        sign = 1;
        content = true;
      } else if (c == '+') {
        sign = 1;
        content = true;
      } else if (c == '-') {
        sign = -1;
        content = true;
      } else {
        Set_Error(std::string(" Invalid character... ") + c + " in Sym. Op.");
        return;
      }
    }
    if (!separator) p = last_comma + 1;  // the third field ends at the last comma
    if (!content || (!separator && row < 2)) {
      Set_Error(" Blank operator field " + whole);
      return;
    }
  }
  if (check_determinant && Determinant(matrix) == 0) Set_Error(" The above operator is wrong " + whole);
}

// ---------------------------------------------------------------------------
// Writing operator texts
// ---------------------------------------------------------------------------
namespace {

/// The text of one coefficient. Operator and position texts use a handful of values
/// (0, +-1, the twelfths and twenty-fourths) over and over: their texts are kept per
/// thread once written, up to a bounded number of distinct values.
std::string Fraction_Text(float value) {
  thread_local std::unordered_map<uint32_t, std::string> written;
  const uint32_t key = std::bit_cast<uint32_t>(value);
  if (const auto it = written.find(key); it != written.end()) return it->second;
  std::string t;
  Fraction_Text_TwoDigit(value, t);
  t = Strip_Text(t);
  constexpr std::size_t Kept_Values = 1024;
  if (written.size() < Kept_Values) written.emplace(key, t);
  return t;
}

std::string Without_Blanks(std::string_view s) { return Trim_Text(Remove_Blanks(s)); }

}  // namespace

namespace {

/// A matrix and a translation by their exact bits: the key of the texts kept per thread.
using Exact_Position = std::array<uint32_t, 12>;

struct Exact_Hash {
  std::size_t operator()(const Exact_Position& p) const {
    std::size_t h = 0;
    for (uint32_t x : p) h = (h ^ x) * 0x100000001B3ULL;
    return h;
  }
};

Exact_Position Exact_Position_Of(const Int_Matrix_3x3& m, const Real_Vector_3& t) {
  Exact_Position key{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) key[3 * i + j] = static_cast<uint32_t>(m[i][j]);
    key[9 + i] = std::bit_cast<uint32_t>(t[i]);
  }
  return key;
}

/// The text of one row of an operator: its terms, then its translation, without blanks
/// and without a leading plus sign.
std::string Operator_Row_Text(const std::array<int32_t, 3>& rotation, float translation) {
  static constexpr char letters[3] = {'x', 'y', 'z'};
  std::string row;
  for (std::size_t j = 0; j < 3; ++j) {
    const int32_t n = rotation[j];
    if (n == 1) {
      row += std::string("+") + letters[j];
    } else if (n == -1) {
      row += std::string("-") + letters[j];
    } else if (n != 0) {
      row += Without_Blanks((n > 0 ? "+" : "") + Fortran_Write("(i3)", n)) + letters[j];
    }
  }
  if (std::fabs(translation) > Symmetry_Tolerance) row += Fraction_Text(translation);
  row = Strip_Text(row);
  if (!row.empty() && row[0] == '+') row.erase(0, 1);
  return Without_Blanks(row);
}

/// Operator_Row_Text for the rows met over and over (small coefficients), kept per
/// thread once written, up to a bounded number of rows, as the fraction texts are.
std::string Kept_Operator_Row_Text(const std::array<int32_t, 3>& rotation, float translation) {
  const bool small = std::all_of(rotation.begin(), rotation.end(), [](int32_t n) { return n >= -128 && n <= 127; });
  if (!small) return Operator_Row_Text(rotation, translation);
  uint64_t key = std::bit_cast<uint32_t>(translation);
  for (int32_t n : rotation) key = (key << 8) | static_cast<uint8_t>(static_cast<int8_t>(n));
  thread_local std::unordered_map<uint64_t, std::string> written;
  if (const auto it = written.find(key); it != written.end()) return it->second;
  std::string row = Operator_Row_Text(rotation, translation);
  constexpr std::size_t Kept_Rows = 4096;
  if (written.size() < Kept_Rows) written.emplace(key, row);
  return row;
}

/// The text of an operator as Sym_Op_To_Text writes it, made anew.
std::string Operator_Text(const Int_Matrix_3x3& rotation, const Real_Vector_3& translation, std::size_t length) {
  std::string result;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) result += ",";
    result += Kept_Operator_Row_Text(rotation[i], translation[i]);
  }
  return Trim_Text(result.substr(0, std::min(result.size(), length)));
}

}  // namespace

void Sym_Op_To_Text(const Int_Matrix_3x3& rotation, const Real_Vector_3& translation, std::string& text,
                    std::size_t length) {
  // Every build of a group writes the texts of all its operators, and the same operators
  // come back group after group: the texts of the usual length are kept per thread, by
  // the exact rotation and translation, up to a bounded number.
  constexpr std::size_t Usual_Length = 50;
  if (length != Usual_Length) {
    text = Operator_Text(rotation, translation, length);
    return;
  }
  const Exact_Position key = Exact_Position_Of(rotation, translation);
  thread_local std::unordered_map<Exact_Position, std::string, Exact_Hash> written;
  if (const auto it = written.find(key); it != written.end()) {
    text = it->second;
    return;
  }
  text = Operator_Text(rotation, translation, length);
  constexpr std::size_t Kept_Operators = 8192;
  if (written.size() < Kept_Operators) written.emplace(key, text);
}


void Matrix_To_Xyz_Text(const Real_Matrix_3x3& matrix, const Real_Vector_3& translation, std::string& text,
                        std::size_t length) {
  static constexpr char letters[3] = {'x', 'y', 'z'};
  std::string out;
  for (std::size_t i = 0; i < 3; ++i) {
    bool written = false;
    for (std::size_t j = 0; j < 3; ++j) {
      const float m = matrix[i][j];
      if (std::fabs(m) < 1.0e-5f) continue;  // a rounding residue is no coefficient
      std::string t = Fraction_Text(m);
      const bool unit = std::fabs(std::fabs(m) - 1.0f) <= Symmetry_Tolerance;
      if (!unit && !written) {
        if (!t.empty() && t[0] == '+') t.erase(0, 1);
      } else if (unit && !written) {
        if (t == "-1") t = "-";
        else if (t == "+1") t.clear();
      } else if (unit) {
        if (t == "+1") t = "+";
        else if (t == "-1") t = "-";
      }
      const std::size_t slash = t.find('/');
      if (slash == std::string::npos) {
        t += letters[j];
      } else {
        const std::size_t first_digit = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
        if (t.substr(first_digit, slash - first_digit) == "1") {
          t[first_digit] = letters[j];
        } else {
          t.insert(slash, 1, letters[j]);
        }
      }
      out += t;
      written = true;
    }
    const float zero_row = std::fabs(matrix[i][0]) + std::fabs(matrix[i][1]) + std::fabs(matrix[i][2]);
    if (std::fabs(translation[i]) > Symmetry_Tolerance || !written) {
      std::string t = Fraction_Text(translation[i]);
      if (zero_row <= Centring_Tolerance && !t.empty() && t[0] == '+') t.erase(0, 1);
      out += t;
    }
    if (i < 2) out += ", ";
  }
  out = Without_Blanks(out);
  text = out.substr(0, std::min(out.size(), length));
}

void Vector_Fraction_Text(const Real_Vector_3& vector, std::string& text) {
  std::string body;
  for (float c : vector) body += Trim_Text(Pad_Text(Fraction_Text(c), 12)) + ",";
  body.back() = ' ';
  std::replace(body.begin(), body.end(), '+', ' ');
  text = "(" + Trim_Text(body) + ")";
}

// ---------------------------------------------------------------------------
// Symmetry codes
// ---------------------------------------------------------------------------
void Write_Symmetry_Code(int32_t number, const Real_Vector_3& translation, std::string& code) {
  code.clear();
  if (number < 1) return;
  code = "_" + Strip_Text(Fortran_Write("(i3)", number));
  // Digits in double precision: a component beyond the integer range (or not a number)
  // is no digit and prints as "*", like any other component outside -5..4.
  std::array<int32_t, 3> d{};
  for (int k = 0; k < 3; ++k) {
    const double r = std::round(static_cast<double>(translation[k]));
    d[k] = (std::isfinite(r) && std::fabs(r) <= 1.0e6) ? static_cast<int32_t>(r) + 5 : 10;
  }
  if (d != std::array<int32_t, 3>{5, 5, 5}) {
    code += "." + Fortran_Write("(3i1)", d[0], d[1], d[2]);
  } else if (code == "_1") {
    code.clear();
  }
}

void Read_Symmetry_Code(std::string_view code, int32_t& number, Real_Vector_3& translation) {
  number = 1;
  translation = {0, 0, 0};
  if (Len_Trim(code) == 0) return;
  const std::string c = Trim_Text(Pad_Text(Adjust_Left(code), 20));
  const std::size_t u = c.find('_');
  const std::size_t dot = c.find('.');
  const std::size_t begin = (u == std::string::npos) ? 0 : u + 1;
  const std::size_t end = (dot == std::string::npos) ? c.size() : dot;
  int32_t value = 1;
  if (end > begin && List_Read(std::string_view(c).substr(begin, end - begin), value) == Iostat_OK) number = value;
  if (dot == std::string::npos) return;
  int32_t m = 0;
  if (List_Read(std::string_view(c).substr(dot + 1), m) != Iostat_OK) return;
  translation = {static_cast<float>(m / 100 - 5), static_cast<float>((m % 100) / 10 - 5),
                 static_cast<float>(m % 10 - 5)};
}

// ---------------------------------------------------------------------------
// Orbits of position texts
// ---------------------------------------------------------------------------
namespace {

/// A translation reduced to 0..1 as the position texts are written.
void Reduce_Position_Translation(Real_Vector_3& t) {
  for (float& x : t) x = (x + 10.0f) - std::floor(x + 10.0f);
}

/// Image (R_k M, R_k t + t_k) of a position (M, t) by operator k, translation reduced.
void Image_Of_Position(const Sym_Op_Type& op, const Int_Matrix_3x3& m, const Real_Vector_3& t,
                       Real_Matrix_3x3& image_matrix, Real_Vector_3& image_translation) {
  image_matrix = To_Real(Multiply(op.Rotation, m));
  image_translation = Apply_Sym_Op(op, t);
  Reduce_Position_Translation(image_translation);
}

/// A position as integers: its matrix and its translation in 24ths. Two positions whose
/// translations are 24ths have equal texts exactly when their keys are equal: the
/// texts write integer coefficients and the fractions n/d (d up to 24) of the 24ths,
/// and 1 apart from 0 (a reduced value just below 1 keeps the key 24).
using Position_Key = std::array<int32_t, 12>;

/// Longest position text that is surely not cut by the writer.
constexpr std::size_t Uncut_Position_Text = 39;

/// The translation part of the key of (M, t), its last three entries; false when a
/// translation is not a 24th within a quarter of the tolerance at which the texts
/// recognise fractions, or that tolerance is too coarse to tell the 24ths apart: the
/// texts must then be compared themselves.
inline bool Translation_Key(const Real_Vector_3& t, Position_Key& key) {
  const float tolerance = Maths_Tolerance_sp;
  if (!(tolerance < 4.0e-4f)) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const float scaled = t[i] * 24.0f;
    if (!(std::fabs(scaled) < 1.0e6f)) return false;
    // std::round's value (halves away from zero), without its call: scaled less its
    // whole part is exact.
    float whole = std::trunc(scaled);
    if (std::fabs(scaled - whole) >= 0.5f) whole += scaled < 0.0f ? -1.0f : 1.0f;
    if (!(std::fabs(scaled - whole) <= 6.0f * tolerance)) return false;
    key[9 + i] = static_cast<int32_t>(whole);
  }
  return true;
}

/// The key of (M, t); false as Translation_Key.
bool Key_Of_Position(const Int_Matrix_3x3& m, const Real_Vector_3& t, Position_Key& key) {
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) key[3 * i + j] = m[i][j];
  return Translation_Key(t, key);
}

/// The text of a position (M, t) as Matrix_To_Xyz_Text writes it. The same positions
/// come back in the orbits of group after group: their texts are kept per thread once
/// written, by the exact matrix and translation, up to a bounded number of positions.
void Kept_Position_Text(const Int_Matrix_3x3& m, const Real_Vector_3& t, std::string& text) {
  const Exact_Position key = Exact_Position_Of(m, t);
  thread_local std::unordered_map<Exact_Position, std::string, Exact_Hash> written;
  if (const auto it = written.find(key); it != written.end()) {
    text = it->second;
    return;
  }
  Matrix_To_Xyz_Text(To_Real(m), t, text);
  constexpr std::size_t Kept_Positions = 8192;
  if (written.size() < Kept_Positions) written.emplace(key, text);
}

/// Position_Orbit with the images compared by their keys, and only the new points
/// written as texts; false (with `points` as on entry) when a key cannot stand for its
/// text.
bool Position_Orbit_By_Keys(const Space_Group_Type& group, const Int_Matrix_3x3& m, const Real_Vector_3& t,
                            std::vector<std::string>& points, std::size_t capacity) {
  Position_Key own{};
  if (points.size() != 1 || !Key_Of_Position(m, t, own)) return false;
  // The position's own text is met by an image only when it is written as the images are.
  std::string written;
  Kept_Position_Text(m, t, written);
  if (written.size() > Uncut_Position_Text) return false;
  const bool own_known = written == points[0];
  std::vector<Position_Key> keys;
  const auto known = [&](const Position_Key& k) {
    return (own_known && k == own) || std::find(keys.begin(), keys.end(), k) != keys.end();
  };
  const auto fail = [&] {
    points.resize(1);
    return false;
  };
  const int32_t n = group.Num_Lattice > 0 ? group.Multiplicity / group.Num_Lattice : 0;
  for (int32_t k = 2; k <= n && static_cast<std::size_t>(k) <= group.Sym_Ops.size(); ++k) {
    if (points.size() >= capacity) return true;
    const Sym_Op_Type& op = group.Sym_Ops[Slot(k)];
    const Int_Matrix_3x3 image_matrix = Rotation_Product(op.Rotation, m);
    Real_Vector_3 image_translation = Operator_Image(op, t);
    Reduce_Position_Translation(image_translation);
    Position_Key image{};
    if (!Key_Of_Position(image_matrix, image_translation, image)) return fail();
    if (known(image)) continue;
    bool centred_copy = false;
    for (int32_t c = 2; c <= group.Num_Lattice && !centred_copy && static_cast<std::size_t>(c) <= group.Centring_Vectors.size(); ++c) {
      Real_Vector_3 tc{};
      for (int i = 0; i < 3; ++i) tc[i] = image_translation[i] + group.Centring_Vectors[Slot(c)][i];
      Reduce_Position_Translation(tc);
      // The copy has the image's matrix: only its translation is keyed anew.
      Position_Key copy = image;
      if (!Translation_Key(tc, copy)) return fail();
      centred_copy = known(copy);
    }
    if (centred_copy) continue;
    Kept_Position_Text(image_matrix, image_translation, written);
    if (written.size() > Uncut_Position_Text) return fail();
    points.push_back(written);
    keys.push_back(image);
  }
  return true;
}

}  // namespace

namespace symmetry_detail {

void Position_Orbit(const Space_Group_Type& group, const Int_Matrix_3x3& m, const Real_Vector_3& t,
                    std::vector<std::string>& points, std::size_t capacity) {
  const int32_t n = group.Num_Lattice > 0 ? group.Multiplicity / group.Num_Lattice : 0;
  for (int32_t k = 2; k <= n && static_cast<std::size_t>(k) <= group.Sym_Ops.size(); ++k) {
    if (points.size() >= capacity) return;
    Real_Matrix_3x3 image_matrix;
    Real_Vector_3 image_translation;
    Image_Of_Position(group.Sym_Ops[Slot(k)], m, t, image_matrix, image_translation);
    std::string image;
    Matrix_To_Xyz_Text(image_matrix, image_translation, image);
    const auto known = [&](const std::string& s) { return std::find(points.begin(), points.end(), s) != points.end(); };
    if (known(image)) continue;
    bool centred_copy = false;
    for (int32_t c = 2; c <= group.Num_Lattice && !centred_copy && static_cast<std::size_t>(c) <= group.Centring_Vectors.size(); ++c) {
      Real_Vector_3 tc{};
      for (int i = 0; i < 3; ++i) {
        const float x = image_translation[i] + group.Centring_Vectors[Slot(c)][i];
        tc[i] = (x + 10.0f) - std::floor(x + 10.0f);
      }
      std::string copy;
      Matrix_To_Xyz_Text(image_matrix, tc, copy);
      centred_copy = known(copy);
    }
    if (!centred_copy) points.push_back(image);
  }
}

void Position_Orbit_Keyed(const Space_Group_Type& group, const Int_Matrix_3x3& m, const Real_Vector_3& t,
                          std::vector<std::string>& points, std::size_t capacity) {
  if (!Position_Orbit_By_Keys(group, m, t, points, capacity)) Position_Orbit(group, m, t, points, capacity);
}

}  // namespace symmetry_detail

void Related_Op_Texts(const Space_Group_Type& group, std::string_view text, int32_t& count,
                      std::vector<std::string>& list) {
  for (auto& s : list) s.clear();
  count = 0;
  if (Len_Trim(text) == 0) return;
  std::vector<std::string> points{Trim_Text(Pad_Text(Adjust_Left(text), 40))};
  Int_Matrix_3x3 m;
  Real_Vector_3 t;
  // A position such as "x,x,1/4" reads as a singular operator: only the flag is cleared.
  Read_Sym_Op_Text(text, 1, m, t);
  Symmetry_Error = false;
  Position_Orbit(group, m, t, points, 48);
  count = static_cast<int32_t>(points.size());
  if (list.size() < points.size()) list.resize(points.size());
  std::copy(points.begin(), points.end(), list.begin());
}

}  // namespace orvl
