// cif_numbers.cpp
// CIF values read as numbers: the grammar of a CIF number, its value and standard
// uncertainty in single precision, and the values of a CIF line.
#include "library/text/cif_numbers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/text/number_words.hpp"
#include "library/text/text_utilities_internal.hpp"

namespace orvl {

using text_internal::Integer_Power;
using text_internal::Mantissa_Value;

namespace {

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Sign(char c) { return c == '+' || c == '-'; }
bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

/// Beyond a few hundred, a power of ten is infinite or zero in single precision anyway.
constexpr int32_t Exponent_Bound = 100000;

/// The parts of a word written as a CIF number: the mantissa (its digits and point, without
/// its sign), the sign, the exponent and the digits of the standard uncertainty.
struct Number_Parts {
  bool negative = false;
  std::string_view mantissa;
  std::size_t before_point = 0;  // the digits before the point (all of them without one)
  int32_t exponent = 0;
  std::string_view uncertainty;  // empty when the word gives none
};

/// The passed-over digits of `word` from `at` on; `at` moves past them.
[[gnu::always_inline]] inline std::string_view Digits_From(std::string_view word, std::size_t& at) {
  const std::size_t first = at;
  while (at < word.size() && Is_Digit(word[at])) ++at;
  return word.substr(first, at - first);
}

/// True, with its parts, when `word` is a CIF number: [sign] digits with at most one point
/// and at least one digit, then [e or E, [sign], digits], then ["(" digits ")"], nothing
/// else.
bool Split_Number(std::string_view word, Number_Parts& parts) {
  std::size_t at = 0;
  if (at < word.size() && Is_Sign(word[at])) parts.negative = word[at++] == '-';
  const std::size_t first = at;
  const std::size_t before = Digits_From(word, at).size();
  std::size_t after = 0;
  if (at < word.size() && word[at] == '.') {
    ++at;
    after = Digits_From(word, at).size();
  }
  if (before + after == 0) return false;
  parts.mantissa = word.substr(first, at - first);
  parts.before_point = before;
  if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
    ++at;
    const bool negative = at < word.size() && word[at] == '-';
    if (at < word.size() && Is_Sign(word[at])) ++at;
    const std::string_view digits = Digits_From(word, at);
    if (digits.empty()) return false;
    for (char c : digits) parts.exponent = std::min(10 * parts.exponent + (c - '0'), Exponent_Bound);
    if (negative) parts.exponent = -parts.exponent;
  }
  if (at < word.size() && word[at] == '(') {
    ++at;
    parts.uncertainty = Digits_From(word, at);
    if (parts.uncertainty.empty() || at == word.size() || word[at] != ')') return false;
    ++at;
  }
  return at == word.size();
}

/// The value of the mantissa times 10^exponent: its digits summed as GETNUM sums them, the
/// first standing for the power its place and the exponent give. The zeros before the
/// first other digit are passed over, so that a zero never meets a power beyond the range
/// of a real (0e999 is 0).
float Number_Value(const Number_Parts& parts) {
  const std::string_view m = parts.mantissa;
  int32_t p = static_cast<int32_t>(parts.before_point) - 1 + parts.exponent;
  std::size_t k = 0;
  for (; k < m.size() && (m[k] == '0' || m[k] == '.'); ++k)
    if (m[k] == '0') --p;
  const float value = k == m.size() ? 0.0f : Mantissa_Value(m.substr(k), p);
  return parts.negative ? -value : value;
}

/// The standard uncertainty in the units of the value: its digits count in units of the
/// last digit of the mantissa, which the exponent moves (1.234(5) is 0.005, 0.564e+1(3) is
/// 0.03, 12e2(3) is 300).
float Uncertainty_Value(const Number_Parts& parts) {
  if (parts.uncertainty.empty()) return 0.0f;
  const float units = Mantissa_Value(parts.uncertainty, static_cast<int32_t>(parts.uncertainty.size()) - 1);
  // The point, when there is one, follows the digits before it.
  const std::size_t m = parts.mantissa.size(), before = parts.before_point;
  const auto decimals = static_cast<int32_t>(m > before ? m - before - 1 : 0);
  const int32_t shift = decimals - parts.exponent;
  return shift >= 0 ? units / Integer_Power(10.0f, shift) : units * Integer_Power(10.0f, -shift);
}

/// Whether a word that is no CIF number names a value that is not finite ("nan", "inf",
/// "-Infinity", each with a deviation or without).
CIF_Number_Kind Kind_Of_Non_Number(std::string_view word) {
  return !First_Non_Finite_Word(word.substr(0, word.find('('))).empty() ? CIF_Number_Kind::Not_Finite
                                                                        : CIF_Number_Kind::Not_A_Number;
}

}  // namespace

CIF_Number_Type Read_CIF_Number(std::string_view word) {
  if (word == "?" || word == ".") return {CIF_Number_Kind::Default};
  Number_Parts parts;
  if (!Split_Number(word, parts)) return {Kind_Of_Non_Number(word)};
  const CIF_Number_Type number{CIF_Number_Kind::Number, Number_Value(parts), Uncertainty_Value(parts)};
  if (!std::isfinite(number.Value) || !std::isfinite(number.Sigma)) return {CIF_Number_Kind::Not_Finite};
  return number;
}

std::optional<int32_t> Read_CIF_Integer(std::string_view word) {
  std::size_t at = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && Is_Sign(word[0])) ++at;
  const std::string_view digits = Digits_From(word, at);
  if (digits.empty() || at != word.size()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    value = 10 * value + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

bool Next_CIF_Value(std::string_view line, std::size_t& at, std::string_view& value) {
  while (at < line.size() && Is_Blank(line[at])) ++at;
  if (at >= line.size() || line[at] == '#') {
    at = line.size();
    return false;
  }
  const std::size_t first = at;
  const char quote = line[first];
  if (quote == '\'' || quote == '"') {
    for (std::size_t j = first + 1; j < line.size(); ++j) {
      if (line[j] != quote || (j + 1 < line.size() && !Is_Blank(line[j + 1]))) continue;
      value = line.substr(first + 1, j - first - 1);
      at = j + 1;
      return true;
    }
    value = line.substr(first);
    at = line.size();
    return true;
  }
  while (at < line.size() && !Is_Blank(line[at])) ++at;
  value = line.substr(first, at - first);
  return true;
}

bool CIF_Item_Value(std::string_view text, std::string_view& value) {
  std::size_t at = 0;
  if (!Next_CIF_Value(text, at, value)) return false;
  while (at < text.size() && Is_Blank(text[at])) ++at;
  return at == text.size() || text[at] == '#' || text[at] == '!';
}

CIF_Number_Type Read_CIF_Item_Number(std::string_view text) {
  std::string_view value;
  if (!CIF_Item_Value(text, value)) return {CIF_Number_Kind::Not_A_Number};
  return Read_CIF_Number(value);
}

}  // namespace orvl
