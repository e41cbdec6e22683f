// crystallographic_symmetry_texts.cpp
// Operator texts in the coordinate-triplet notation ("-x+1/2,y,-z"), magnetic-part
// texts, symmetry codes "_n.abc", vector texts, orbits of position texts, and the
// writer of real matrices with fractional coefficients.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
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

/// The largest whole part, denominator or coefficient of an operator text: longer runs of
/// digits mean no translation and make the operator text wrong.
constexpr int32_t Max_Translation_Term = 999999999;

/// The largest magnitude of an element of an operator's matrix: the rotations of groups
/// in any cell a file gives hold small whole numbers, and the sums stay far from overflow.
constexpr int32_t Max_Coefficient = 99;

/// How one field of an operator text reads.
enum class Field_Reading { Read, Blank, Invalid_Character, Wrong };

/// A number of a field: a translation ("1/2", "0.25", ".5") or, when it is whole, the
/// coefficient of the letter that follows it ("2x", "2*x").
struct Field_Number {
  float value = 0.0f;  // the translation, the fraction divided out
  int32_t whole = 0;   // the whole number, when `is_whole`
  bool is_whole = true;
};

/// Reads the number of `f` (a field without blanks) at `i`: digits with one decimal point,
/// or a fraction of whole numbers. False for no digit, a slash without whole numbers on
/// both sides ("/2", "1/", "1/x", "1.5/2", "1/2.5"), a zero denominator, or a whole part or
/// denominator beyond Max_Translation_Term.
bool Read_Field_Number(std::string_view f, std::size_t& i, Field_Number& n) {
  float numerator = 0.0f;
  int decimals = 0;
  bool point = false, digit = false;
  for (; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '.' && !point) {
      point = true;
      n.is_whole = false;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      const int d = c - '0';
      if (point) {
        ++decimals;
        numerator += static_cast<float>(d) / std::pow(10.0f, static_cast<float>(decimals));
      } else {
        numerator = 10.0f * numerator + static_cast<float>(d);
        if (numerator > static_cast<float>(Max_Translation_Term)) return false;
      }
    } else {
      break;
    }
  }
  if (!digit) return false;
  n.value = numerator;
  n.whole = static_cast<int32_t>(numerator);
  if (i >= f.size() || f[i] != '/') return true;
  if (point) return false;
  n.is_whole = false;
  int32_t denominator = 0;
  bool denominator_digit = false;
  for (++i; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
    const int d = f[i] - '0';
    if (denominator > (Max_Translation_Term - d) / 10) return false;
    denominator = 10 * denominator + d;
    denominator_digit = true;
  }
  if (!denominator_digit || denominator == 0) return false;
  n.value = numerator / static_cast<float>(denominator);
  return true;
}

/// The column (0 to 2) of each character that names one, in either case, for the letters
/// of `letters` ("xyz" or "uvw"); -1 for every other character.
constexpr std::array<int8_t, 256> Letter_Columns(std::string_view letters) {
  std::array<int8_t, 256> columns{};
  columns.fill(-1);
  for (int8_t k = 0; k < 3; ++k) {
    const char c = letters[static_cast<std::size_t>(k)];
    columns[static_cast<unsigned char>(c)] = k;
    columns[static_cast<unsigned char>(c - 'a' + 'A')] = k;
  }
  return columns;
}
constexpr std::array<int8_t, 256> Xyz_Columns = Letter_Columns("xyz");
constexpr std::array<int8_t, 256> Uvw_Columns = Letter_Columns("uvw");

/// The characters a field may hold besides its letters: signs, and with numbers digits,
/// points, slashes and products.
constexpr std::array<bool, 256> Field_Characters(bool numbers) {
  std::array<bool, 256> allowed{};
  allowed['+'] = allowed['-'] = true;
  if (!numbers) return allowed;
  for (char c = '0'; c <= '9'; ++c) allowed[static_cast<unsigned char>(c)] = true;
  allowed['.'] = allowed['/'] = allowed['*'] = true;
  return allowed;
}
constexpr std::array<bool, 256> Signs_Only = Field_Characters(false);
constexpr std::array<bool, 256> Signs_And_Numbers = Field_Characters(true);

/// Reads one field of an operator text (`columns` name the columns of its letters:
/// Xyz_Columns or Uvw_Columns; `numbers`: whether translations and coefficients may be
/// written). Blanks aside, the field is a sum of terms, each after a sign but for the
/// first: a letter, a whole number before a letter ("2x", "2*x"), or a number ("1/2",
/// "0.25"), the translation being the sum of the numbers. A sign doubled or without a term
/// after it ("3/--1", "x+"), a term without a sign before it ("x1/2", "xy", "1x/2"), or a
/// number that reads as none ("1/", "1.2.3") makes the field wrong: the text has a term
/// damaged, whose reading would change the operator silently.
Field_Reading Read_Field(std::string_view raw, const std::array<int8_t, 256>& columns, bool numbers,
                         std::array<int32_t, 3>& row, float& translation, char& invalid) {
  row = {0, 0, 0};
  translation = 0.0f;
  const std::array<bool, 256>& allowed = numbers ? Signs_And_Numbers : Signs_Only;
  const auto column = [&](char c) { return columns[static_cast<unsigned char>(c)]; };
  // The field without its blanks, each of its characters one it may hold. Every operator
  // text of a file is read here: the fields that files write are taken into a buffer of
  // the stack.
  std::array<char, 32> buffer;
  std::string long_field;
  std::size_t length = 0;
  const bool short_field = raw.size() <= buffer.size();
  for (const char c : raw) {
    if (c == ' ') continue;
    if (column(c) < 0 && !allowed[static_cast<unsigned char>(c)]) {
      invalid = c;
      return Field_Reading::Invalid_Character;
    }
    if (short_field) buffer[length++] = c;
    else long_field += c;
  }
  const std::string_view f = short_field ? std::string_view(buffer.data(), length) : std::string_view(long_field);
  if (f.empty()) return Field_Reading::Blank;
  for (std::size_t i = 0; i < f.size();) {
    int sign = 1;
    if (f[i] == '+' || f[i] == '-') {
      sign = f[i] == '-' ? -1 : 1;
      ++i;
    } else if (i > 0) {
      return Field_Reading::Wrong;
    }
    if (i >= f.size()) return Field_Reading::Wrong;
    const auto add = [&](int8_t c, int32_t coefficient) {
      int32_t& element = row[static_cast<std::size_t>(c)];
      element += sign * coefficient;
      ++i;
      return std::abs(element) <= Max_Coefficient;
    };
    if (const int8_t c = column(f[i]); c >= 0) {
      if (!add(c, 1)) return Field_Reading::Wrong;
      continue;
    }
    Field_Number n;
    if (!Read_Field_Number(f, i, n)) return Field_Reading::Wrong;
    if (i < f.size() && (f[i] == '*' || column(f[i]) >= 0)) {
      if (f[i] == '*') ++i;
      if (i >= f.size() || !n.is_whole || n.whole > Max_Coefficient || column(f[i]) < 0) return Field_Reading::Wrong;
      if (!add(column(f[i]), n.whole)) return Field_Reading::Wrong;
      continue;
    }
    translation += static_cast<float>(sign) * n.value;
  }
  return Field_Reading::Read;
}

/// The end of the field of an operator text that begins at `p` (from 1): the position of
/// the "," or "*" that ends it, `length` + 1 when it runs to the end. A "*" after a whole
/// number that follows a sign or begins the field, before a letter ("2*y": cctbx writes the
/// operators of a group in a skewed cell so), is a product and no end.
int32_t Field_End(std::string_view text, int32_t p, int32_t length) {
  const auto at = [&](int32_t q) { return text[static_cast<std::size_t>(q - 1)]; };
  for (int32_t q = p; q <= length; ++q) {
    if (at(q) == ',') return q;
    if (at(q) != '*') continue;
    int32_t next = q + 1;
    while (next <= length && at(next) == ' ') ++next;
    int32_t before = q - 1;
    while (before >= p && at(before) == ' ') --before;
    const int32_t last_digit = before;
    while (before >= p && at(before) >= '0' && at(before) <= '9') --before;
    while (before >= p && at(before) == ' ') --before;
    const bool whole = last_digit > before && (before < p || at(before) == '+' || at(before) == '-');
    if (!(whole && next <= length && Is_Letter_xyz(at(next)))) return q;
  }
  return length + 1;
}

constexpr std::string_view Blank_Field_Text = " Blank operator field";

}  // namespace

// ---------------------------------------------------------------------------
// Reading operator texts
// ---------------------------------------------------------------------------
namespace {

/// What stops the reading of an operator text: the error text of the module, and the
/// field that does not read (the text itself for a field missing, what follows the third
/// field when it is not the end; empty for a rotation without a determinant).
struct Op_Text_Fault {
  bool failed = false;
  std::string message;
  std::string field;
};

/// Reads the three fields of an operator text from `start`, touching no module state.
/// With `whole`, the third field must end the text.
Op_Text_Fault Read_Sym_Op_Fields(std::string_view text, int32_t start, Int_Matrix_3x3& rotation,
                                 Real_Vector_3* translation, bool check_determinant, bool whole = false) {
  rotation = {};
  if (translation != nullptr) *translation = {0, 0, 0};
  const int32_t length = static_cast<int32_t>(Len_Trim(text));
  int32_t p = std::max(start, 1);
  const auto fail = [&](std::string_view message, std::string_view field) {
    return Op_Text_Fault{true, std::string(message), Trim_Text(Adjust_Left(std::string(field)))};
  };
  const std::string_view read = p <= length ? text.substr(static_cast<std::size_t>(p - 1),
                                                          static_cast<std::size_t>(length - p + 1))
                                            : std::string_view();
  for (std::size_t row = 0; row < 3; ++row) {
    if (p > length) return fail(Blank_Field_Text, read);
    const int32_t end = Field_End(text, p, length);
    const std::string_view field = text.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(end - p));
    float t = 0.0f;
    char invalid = ' ';
    switch (Read_Field(field, Xyz_Columns, true, rotation[row], t, invalid)) {
      case Field_Reading::Read: break;
      case Field_Reading::Blank: return fail(Blank_Field_Text, read);
      case Field_Reading::Invalid_Character:
        return fail(std::string(" Invalid character... ") + invalid + " in operator string", field);
      case Field_Reading::Wrong: return fail(" The above operator is wrong: " + Trim_Text(text), field);
    }
    if (translation != nullptr) (*translation)[row] = t;
    p = end + 1;
    if (end > length && row < 2) return fail(Blank_Field_Text, read);
    if (whole && row == 2 && end <= length)
      return fail(" The above operator is wrong: " + Trim_Text(text), text.substr(static_cast<std::size_t>(end - 1)));
  }
  if (check_determinant && Determinant(rotation) == 0)
    return {true, " The above operator is wrong: " + Trim_Text(text), {}};
  return {};
}

void Read_Sym_Op_Common(std::string_view text, int32_t start, Int_Matrix_3x3& rotation, Real_Vector_3* translation,
                        bool check_determinant) {
  Clear_Symmetry_Error();
  const Op_Text_Fault fault = Read_Sym_Op_Fields(text, start, rotation, translation, check_determinant);
  if (fault.failed) Set_Symmetry_Error(fault.message);
}

}  // namespace

void Read_Sym_Op_Text(std::string_view text, int32_t start, Int_Matrix_3x3& rotation) {
  Read_Sym_Op_Common(text, start, rotation, nullptr, true);
}

void Read_Sym_Op_Text(std::string_view text, int32_t start, Int_Matrix_3x3& rotation, Real_Vector_3& translation,
                      bool check_determinant) {
  Read_Sym_Op_Common(text, start, rotation, &translation, check_determinant);
}

Operator_Text_Reading_Type Read_Operator_Text(std::string_view text, bool invertible) {
  Operator_Text_Reading_Type reading;
  const Op_Text_Fault fault =
      Read_Sym_Op_Fields(text, 1, reading.Op.Rotation, &reading.Op.Translation, invertible, true);
  if (!fault.failed) return reading;
  reading.Op = {};
  reading.Error = fault.message;
  reading.Field = fault.field;
  if (reading.Field.empty()) {
    // The fields read, but the rotation has no determinant, or the text is blank.
    reading.Refusal = Len_Trim(text) == 0 ? std::string("the operator is blank")
                                          : "the operator " + Trim_Text(Adjust_Left(std::string(text))) + " has no inverse";
    return reading;
  }
  const bool named_whole = reading.Field == Trim_Text(Adjust_Left(std::string(text)));
  constexpr std::size_t Named_Field_Length = 40;
  std::string field = reading.Field;
  if (field.size() > Named_Field_Length) field = field.substr(0, Named_Field_Length) + "...";
  reading.Refusal = std::string(named_whole ? "the operator " : "the operator field ") + field + " cannot be read";
  return reading;
}

void Read_MSym_Op_Text(std::string_view text, Int_Matrix_3x3& matrix, int32_t& number, bool check_determinant) {
  Clear_Symmetry_Error();
  const std::string whole = Trim_Text(text);
  number = 0;
  matrix = {};
  const std::string work = Trim_Text(Adjust_Left(Lower_Case(whole)));
  const std::size_t last_comma = work.rfind(',');
  if (last_comma == std::string::npos) {
    Set_Symmetry_Error(" Blank operator field " + whole);
    return;
  }
  std::size_t p = (work.rfind("msym", 0) == 0 || work.rfind("dsym", 0) == 0) ? 5 : 0;
  for (std::size_t row = 0; row < 3; ++row) {
    if (p > last_comma) {
      Set_Symmetry_Error(" Blank operator field " + whole);
      return;
    }
    // A field ends at a "," or a "*"; the third at the last comma.
    std::size_t end = work.find_first_of(",*", p);
    const bool separator = end < last_comma;
    if (!separator) end = last_comma;
    float ignored = 0.0f;
    char invalid = ' ';
    switch (Read_Field(std::string_view(work).substr(p, end - p), Uvw_Columns, false, matrix[row], ignored, invalid)) {
      case Field_Reading::Read: break;
      case Field_Reading::Blank:
        Set_Symmetry_Error(" Blank operator field " + whole);
        return;
      case Field_Reading::Invalid_Character:
        Set_Symmetry_Error(std::string(" Invalid character... ") + invalid + " in Sym. Op.");
        return;
      case Field_Reading::Wrong:
        Set_Symmetry_Error(" The above operator is wrong " + whole);
        return;
    }
    p = end + 1;
    if (!separator && row < 2) {
      Set_Symmetry_Error(" Blank operator field " + whole);
      return;
    }
  }
  // The number after the last comma (the time reversal, or a phase) is a number or
  // nothing: a damaged one ("+1x", "--1") is no 0.
  const std::string_view after = std::string_view(whole).substr(whole.rfind(',') + 1);
  int32_t value = 0;
  double real = 0.0;
  if (List_Read(after, value) == Iostat_OK) {
    number = value;
  } else if (Len_Trim(after) > 0 && List_Read(after, real) != Iostat_OK) {
    Set_Symmetry_Error(" The above operator is wrong " + whole);
    return;
  }
  if (check_determinant && Determinant(matrix) == 0) Set_Symmetry_Error(" The above operator is wrong " + whole);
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
  Symmetry_Error_Record.Flag = false;
  Position_Orbit(group, m, t, points, 48);
  count = static_cast<int32_t>(points.size());
  if (list.size() < points.size()) list.resize(points.size());
  std::copy(points.begin(), points.end(), list.begin());
}

}  // namespace orvl
