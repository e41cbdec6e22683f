// c_numbers.cpp
// Reals read and written with a point, through std::from_chars and std::to_chars, which
// never look at the locale.
#include "library/text/c_numbers.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

// True when the number of `text` has a negative decimal exponent ("1e-400"): out of range,
// it is below the range of the type, else above it.
bool Negative_Exponent(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  return e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
}

template <class Real>
bool Read(std::string_view word, Real& value) {
  // from_chars takes a minus sign but no plus sign.
  if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
  Real v{};
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, v);
  if (stop != end || word.empty()) return false;
  if (error == std::errc::result_out_of_range) {
    const bool negative = word[0] == '-';
    v = Negative_Exponent(word) ? Real(0) : std::numeric_limits<Real>::infinity();
    value = negative ? -v : v;
    return true;
  }
  if (error != std::errc()) return false;
  value = v;
  return true;
}

}  // namespace

bool Read_C_Real(std::string_view word, double& value) { return Read(word, value); }
bool Read_C_Real(std::string_view word, float& value) { return Read(word, value); }

std::string C_Real_Text(double value, char conversion, int precision) {
  const char lower = orvl::Lower_Char(conversion);
  const std::chars_format format = lower == 'f'   ? std::chars_format::fixed
                                   : lower == 'e' ? std::chars_format::scientific
                                                  : std::chars_format::general;
  precision = std::max(precision, 0);
  // Room for the 309 digits of the largest double before the point, and the decimals.
  std::vector<char> text(static_cast<std::size_t>(precision) + 330);
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
  std::string out(text.data(), error == std::errc() ? end : text.data());
  if (conversion == 'E' || conversion == 'G')
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return orvl::Upper_Char(c); });
  return out;
}

}  // namespace orvl
