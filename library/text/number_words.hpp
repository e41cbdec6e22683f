// number_words.hpp
// Words of a text that hold numbers no reader of the suite should take: NaN, infinities
// and values beyond single precision.
#pragma once
#include <string>
#include <string_view>

namespace orvl {

/// True when `word` is a number that is not finite in single precision: NaN, an
/// infinity, or a value beyond the range of a single real (which the number readers
/// refuse or take as infinite).
bool Non_Finite_Number_Word(std::string_view word);

/// The first word of `text` (words apart by blanks, tabs or commas) that is such a number;
/// empty when there is none.
std::string First_Non_Finite_Word(std::string_view text);

}  // namespace orvl
