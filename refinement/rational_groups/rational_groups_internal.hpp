// rational_groups_internal.hpp
// Small text helpers shared by the sources of the rational groups.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/rational/rational_arithmetic.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace ks::rational_groups_detail {

/// The reduced text of a fraction without blanks ("3/2", "-2").
inline std::string Fraction_Text(const orvl::RATIONAL& q) { return orvl::Trim_Text(orvl::Rational_To_Text(q)); }

/// An integer in an I field of the given width (asterisks when it does not fit).
inline std::string Int_Field(std::int64_t v, int width) {
  return orvl::Fortran_Write("(i" + std::to_string(width) + ")", static_cast<std::int32_t>(v));
}

/// The pieces of s between the separators sep (one piece more than separators).
inline std::vector<std::string> Split_At(std::string_view s, std::string_view sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find(sep, start);
    parts.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + sep.size();
  }
  return parts;
}

}  // namespace ks::rational_groups_detail
