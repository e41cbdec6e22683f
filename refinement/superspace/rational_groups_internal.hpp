// rational_groups_internal.hpp
// Small text helpers shared by the sources of the rational groups.
#pragma once
#include <cstdint>
#include <string>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/rational_arithmetic.hpp"

namespace ks::rational_groups_detail {

/// The reduced text of a fraction without blanks ("3/2", "-2").
inline std::string Fraction_Text(const orvl::RATIONAL& q) { return orvl::Trim_Text(orvl::Rational_To_Text(q)); }

/// An integer in an I field of the given width (asterisks when it does not fit).
inline std::string Int_Field(std::int64_t v, int width) {
  return orvl::Fortran_Write("(i" + std::to_string(width) + ")", static_cast<std::int32_t>(v));
}

}  // namespace ks::rational_groups_detail
