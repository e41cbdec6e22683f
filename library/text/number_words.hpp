// number_words.hpp
// Words of a text that hold numbers no reader of the suite should take: NaN, infinities
// and values beyond single precision.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "library/text/fortran_format.hpp"

namespace orvl {

/// True when `word` is a number that is not finite in single precision: NaN, an
/// infinity, or a value beyond the range of a single real (which the number readers
/// refuse or take as infinite).
bool Non_Finite_Number_Word(std::string_view word);

/// The first word of `text` (words apart by blanks, tabs or commas) that is such a number;
/// empty when there is none.
std::string First_Non_Finite_Word(std::string_view text);

/// The place (from 1) of the first real variable of `targets` whose value is not a finite
/// number (NaN, an infinity: what a read takes for "nan", "inf" or a value beyond the range
/// of the variable); 0 when every real is finite. A reader refuses such a line.
std::size_t First_Non_Finite_Target(std::span<const Fortran_Target> targets);

}  // namespace orvl
