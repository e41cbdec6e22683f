// text_utilities_fractions.cpp
// Reals written as short fractions (+1/2, -5/12), real 3-vectors as bracketed lists of
// them and real 3x3 matrices as rows of symbols (a+b,-a,2c). Integrality and
// fractions are decided with the mathematics module's single-precision tolerance.
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_utilities_internal.hpp"

namespace orvl {

namespace {

/// Column layout of one of the two fraction writers.
struct Fraction_Style {
  int32_t max_term;                // N: numerators 1..N, denominators 2..N
  const char* integer_positive;    // format of the integer after a plus sign
  const char* integer_other;       // format of zero and negative integers
  int32_t integer_positive_max;    // the largest integer that format writes in full
  int32_t integer_other_min;       // the most negative integer the other writes in full
  const char* decimal_positive;    // format of other values after a plus sign
  const char* decimal_other;
  bool decimal_zero_is_positive;   // which side of the decimal case zero falls on
};

constexpr Fraction_Style One_Digit = {9, "(i2)", "(i3)", 99, -99, "(f7.3)", "(f8.4)", true};
constexpr Fraction_Style Two_Digit = {24, "(i3)", "(i4)", 999, -999, "(f9.4)", "(f10.4)", false};

/// The first n/d (smallest numerator, then smallest denominator) within the tolerance of
/// |x|; false when there is none.
bool Find_Fraction(float x, int32_t max_term, int32_t& n, int32_t& d) {
  const float a = std::fabs(x);
  for (n = 1; n <= max_term; ++n)
    for (d = 2; d <= max_term; ++d)
      if (Is_Negligible_sp(static_cast<float>(n) / static_cast<float>(d) - a)) return true;
  return false;
}

std::string Fraction_Text(float x, const Fraction_Style& style) {
  if (Is_Integral_Value(x)) {
    const int32_t k = Nint(x);
    // An integer that fits its field is its digits (the formatter's blanks are removed);
    // only one too wide for it needs the formatter's asterisks.
    if (x > 0.0f && k <= style.integer_positive_max) return "+" + std::to_string(k);
    if (x <= 0.0f && k >= style.integer_other_min) return std::to_string(k);
    const std::string t = x > 0.0f ? "+" + Fortran_Write(style.integer_positive, k)
                                   : Fortran_Write(style.integer_other, k);
    return Trim_Text(Remove_Blanks(t));
  }
  int32_t n = 0, d = 0;
  // A value that is not a finite number is no fraction: it is written as the formatter
  // writes it (NaN, Inf), not as the first fraction a NaN difference lets through.
  if (std::isfinite(x) && Find_Fraction(x, style.max_term, n, d))
    return std::string(x > 0.0f ? "+" : "-") + std::to_string(n) + "/" + std::to_string(d);
  const bool positive = style.decimal_zero_is_positive ? x >= 0.0f : x > 0.0f;
  const std::string t = positive ? "+" + Fortran_Write(style.decimal_positive, x)
                                 : Fortran_Write(style.decimal_other, x);
  return Trim_Text(Remove_Blanks(t));
}

/// "(t1,t2,t3)" with each component's text without its plus sign.
std::string Vector_Text(const std::array<float, 3>& v, const Fraction_Style& style) {
  std::string t = "(";
  for (std::size_t i = 0; i < 3; ++i) {
    std::string slot = Fraction_Text(v[i], style);
    const std::size_t plus = slot.find('+');
    if (plus != std::string::npos) slot.erase(plus, 1);
    t += slot;
    t += i < 2 ? "," : ")";
  }
  return Trim_Text(Remove_Blanks(t));
}

/// Removes every character at which `drop(text, i)` holds.
template <class Pred>
std::string Erase_If(const std::string& text, Pred drop) {
  std::string r;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!drop(text, i)) r += text[i];
  return r;
}

/// Term k of a matrix row with its symbol in place of, or beside, its number.
std::string Symbol_Term(std::string term, char symbol) {
  const std::size_t slash = term.find('/');
  int32_t value = 0;
  if (slash != std::string::npos) {
    const bool unit = slash > 0 && term[slash - 1] == '1' && text_internal::Read_One_Integer(term.substr(0, slash), value) &&
                      (value == 1 || value == -1);
    if (unit)
      term[slash - 1] = symbol;
    else
      term.insert(slash, 1, symbol);
    return term;
  }
  const std::size_t plus_at = term.size() >= 3 ? term.size() - 3 : std::string::npos;
  const bool appended_plus = plus_at != std::string::npos && term.compare(plus_at, 3, "  +") == 0;
  if (text_internal::Read_One_Integer(term, value) && (value == 1 || value == -1)) {
    term[term.find('1')] = symbol;
  } else if (appended_plus) {
    term[plus_at + 1] = symbol;
  } else {
    // A decimal entry that is no fraction is written with its symbol after it as well.
    term = Trim_Text(term) + symbol;
  }
  return term;
}

std::string Matrix_Row_Text(const std::array<float, 3>& row, const std::array<char, 3>& symbols) {
  std::string r = Vector_Text(row, Two_Digit);
  r = r.substr(1, r.size() - 2);  // without the brackets
  std::vector<int32_t> commas;
  int32_t n = 0;
  Get_Char_Positions(r, ',', commas, n);
  if (n != 2) return r;  // the three texts of a row never hold commas of their own
  const int32_t len = static_cast<int32_t>(r.size());
  std::array<std::string, 3> t = {std::string(text_internal::Sub_Text(r, 1, commas[0] - 1)),
                                  std::string(text_internal::Sub_Text(r, commas[0] + 1, commas[1] - 1)),
                                  std::string(text_internal::Sub_Text(r, commas[1] + 1, len))};
  if (row[1] >= 0.0f) t[0] += "  +";
  if (row[2] >= 0.0f) t[1] += "  +";
  std::string joined;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string trimmed = Trim_Text(t[k]);
    if (trimmed == "0" || trimmed == "0  +") continue;  // zero entries vanish
    joined += Symbol_Term(t[k], symbols[k]);
  }
  joined = Trim_Text(Remove_Blanks(joined));
  if (!joined.empty() && joined.back() == '+') joined.pop_back();
  return joined;
}

}  // namespace

void Fraction_Text_OneDigit(float value, std::string& text) { text = Fraction_Text(value, One_Digit); }

void Fraction_Text_TwoDigit(float value, std::string& text) { text = Fraction_Text(value, Two_Digit); }

void Fraction_Vector_Text_OneDigit(const std::array<float, 3>& vector, std::string& text) {
  text = Vector_Text(vector, One_Digit);
}

void Fraction_Vector_Text_TwoDigit(const std::array<float, 3>& vector, std::string& text) {
  text = Vector_Text(vector, Two_Digit);
}

void Matrix_Rows_To_Text(const std::array<std::array<float, 3>, 3>& matrix, std::string& text,
                         const std::array<char, 3>& symbols) {
  std::string t = Matrix_Row_Text(matrix[0], symbols) + "," + Matrix_Row_Text(matrix[1], symbols) + "," +
                  Matrix_Row_Text(matrix[2], symbols);
  t = Trim_Text(Remove_Blanks(t));
  // A plus sign beside a minus sign is left where a zero entry vanished between them.
  t = Erase_If(t, [](const std::string& s, std::size_t i) {
    return s[i] == '+' && ((i + 1 < s.size() && s[i + 1] == '-') || (i > 0 && s[i - 1] == '-'));
  });
  text = Trim_Text(Remove_Blanks(t));
}

}  // namespace orvl
