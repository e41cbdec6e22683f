// cif_number_forms.hpp
// The forms the CIF grammar gives a number, for the tests of every reader of a CIF: a plain
// number ("5.6402(3)", "-0.25", "90") written with a sign, with an exponent with and without
// its sign, its standard uncertainty after the exponent, with a leading or a trailing point
// and in quotes, each of which a reader must read as the plain number; and the words that
// are no number (or no finite one), which a reader must refuse naming the file, the line and
// the word. The forms keep every digit of the plain number and move its point by the exponent
// only, so that the uncertainty keeps its units: 5.6402(3) is also +5.6402(3),
// 5.6402e+00(3), 5.6402E0(3), 0.56402e+1(3), 564.02e-2(3), .56402e1(3), 56402.e-4(3),
// '5.6402(3)', "5.6402(3)" and '+0.56402e+1(3)'.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "library/text/tests/damaged_numbers_support.hpp"

namespace cif_number_forms_test {

/// A plain number "[-]digits[.digits][(digits)]" in its parts.
struct Plain_Parts_Type {
  std::string Sign, Whole, Fraction, Uncertainty;  // the uncertainty with its parentheses
  bool Point = false;
};

inline Plain_Parts_Type Parts_Of(const std::string& plain) {
  Plain_Parts_Type p;
  std::string rest = plain;
  if (!rest.empty() && rest[0] == '-') {
    p.Sign = "-";
    rest.erase(0, 1);
  }
  if (const std::size_t open = rest.find('('); open != std::string::npos) {
    p.Uncertainty = rest.substr(open);
    rest.resize(open);
  }
  const std::size_t point = rest.find('.');
  p.Point = point != std::string::npos;
  p.Whole = rest.substr(0, point);
  if (p.Point) p.Fraction = rest.substr(point + 1);
  return p;
}

/// One legal form: its name and the plain number written in it.
struct Number_Form_Type {
  std::string Name;
  std::string (*Write)(const std::string& plain);
};

inline std::string With_Exponent(const std::string& plain, const std::string& exponent) {
  const Plain_Parts_Type p = Parts_Of(plain);
  return p.Sign + p.Whole + (p.Point ? "." + p.Fraction : "") + exponent + p.Uncertainty;
}

/// The point one place to the left, the exponent +1 putting it back.
inline std::string Point_Left(const std::string& plain) {
  const Plain_Parts_Type p = Parts_Of(plain);
  const std::string whole = p.Whole.size() > 1 ? p.Whole.substr(0, p.Whole.size() - 1) : "0";
  return p.Sign + whole + "." + p.Whole.back() + p.Fraction + "e+1" + p.Uncertainty;
}

/// The point up to two places to the right (none for a whole number), the exponent putting
/// it back.
inline std::string Point_Right(const std::string& plain) {
  const Plain_Parts_Type p = Parts_Of(plain);
  const std::size_t k = std::min<std::size_t>(2, p.Fraction.size());
  std::string whole = p.Whole + p.Fraction.substr(0, k);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  return p.Sign + whole + "." + p.Fraction.substr(k) + "e-" + std::to_string(k) + p.Uncertainty;
}

/// Every digit after the point: ".5" for 0.5, ".56402e1" for 5.6402.
inline std::string Leading_Point(const std::string& plain) {
  const Plain_Parts_Type p = Parts_Of(plain);
  if (p.Whole == "0" && p.Point) return p.Sign + "." + p.Fraction + p.Uncertainty;
  return p.Sign + "." + p.Whole + p.Fraction + "e" + std::to_string(p.Whole.size()) + p.Uncertainty;
}

/// Every digit before the point: "90." for 90, "56402.e-4" for 5.6402.
inline std::string Trailing_Point(const std::string& plain) {
  const Plain_Parts_Type p = Parts_Of(plain);
  if (p.Fraction.empty()) return p.Sign + p.Whole + "." + p.Uncertainty;
  return p.Sign + p.Whole + p.Fraction + ".e-" + std::to_string(p.Fraction.size()) + p.Uncertainty;
}

/// A sign before a number that has none.
inline std::string Signed(const std::string& plain) { return plain[0] == '-' ? plain : "+" + plain; }

/// The legal forms of a real number.
inline const std::vector<Number_Form_Type>& Number_Forms() {
  static const std::vector<Number_Form_Type> forms = {
      {"sign", Signed},
      {"exponent with its sign", [](const std::string& n) { return With_Exponent(n, "e+00"); }},
      {"exponent without its sign", [](const std::string& n) { return With_Exponent(n, "E0"); }},
      {"point left, e+1", Point_Left},
      {"point right, e-k", Point_Right},
      {"leading point", Leading_Point},
      {"trailing point", Trailing_Point},
      {"single quotes", [](const std::string& n) { return "'" + n + "'"; }},
      {"double quotes", [](const std::string& n) { return "\"" + n + "\""; }},
      {"quoted, signed, with an exponent", [](const std::string& n) { return "'" + Signed(Point_Left(n)) + "'"; }},
  };
  return forms;
}

/// The legal forms of a whole number (a count, the number of a group), which takes no point
/// and no exponent.
inline const std::vector<Number_Form_Type>& Integer_Forms() {
  static const std::vector<Number_Form_Type> forms = {
      {"sign", Signed},
      {"single quotes", [](const std::string& n) { return "'" + n + "'"; }},
      {"double quotes", [](const std::string& n) { return "\"" + n + "\""; }},
  };
  return forms;
}

/// `text` with every number of it (the words of decimal numbers outside titles and
/// space-group symbols, as damaged_numbers_test::Numbers_Of finds them) written in `form`.
inline std::string Every_Number_In(const std::string& text, const Number_Form_Type& form) {
  std::vector<std::string> lines = damaged_numbers_test::Lines_Of(text);
  const std::vector<damaged_numbers_test::Number_Place_Type> numbers = damaged_numbers_test::Numbers_Of(text, "", 0);
  // From the last to the first, so that the columns of the earlier ones stay where they are.
  for (auto n = numbers.rbegin(); n != numbers.rend(); ++n) {
    std::string& line = lines[n->Line - 1];
    line = line.substr(0, n->Column) + form.Write(n->Word) + line.substr(n->Column + n->Word.size());
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

/// A word written in place of a number that is none, or none that is finite, and the word a
/// refusal names (the word without the quotes a CIF line gives it).
struct Damaged_Word_Type {
  std::string Written, Named;
};

inline const std::vector<Damaged_Word_Type>& Damaged_Words() {
  static const std::vector<Damaged_Word_Type> words = {
      {"0.5x", "0.5x"}, {"abc", "abc"},   {"0..5", "0..5"}, {"0.5.3", "0.5.3"}, {"1e", "1e"},
      {"1e+", "1e+"},   {"++1", "++1"},   {"--1", "--1"},   {"+-1", "+-1"},     {"1(3", "1(3"},
      {"1(x)", "1(x)"}, {"'5.64x'", "5.64x"}, {"nan", "nan"}, {"inf", "inf"},   {"1e999", "1e999"},
  };
  return words;
}

}  // namespace cif_number_forms_test
