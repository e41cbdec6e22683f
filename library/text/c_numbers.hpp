// c_numbers.hpp
// Real numbers as text with a point whatever the locale of the process: a word read whole
// as a real, and a real written as a printf conversion (%f, %e, %g) writes it in the C
// locale. The readers and the formatter of the library, and the few other places that take
// or give a bare number, go through these, so that a program whose C library follows a
// German or French locale still reads and writes 1.5 and never 1,5.
#pragma once
#include <string>
#include <string_view>

namespace orvl {

/// Reads `word` whole as a real ("1.5", "+2", "-.5e-3", "inf"): false, `value` untouched,
/// for anything else (a decimal comma, a blank, a trailing letter). A value beyond the
/// range of the type reads as an infinity of its sign, one below it as a zero of its
/// sign, as the C library's strtod takes them.
bool Read_C_Real(std::string_view word, double& value);
bool Read_C_Real(std::string_view word, float& value);

/// `value` as printf writes it in the C locale with the conversion `conversion` ('f', 'e',
/// 'E', 'g' or 'G') and `precision` digits, no width and no flags: C_Real_Text(0.5, 'f',
/// 3) is "0.500".
std::string C_Real_Text(double value, char conversion, int precision);

}  // namespace orvl
