// number_words.hpp
// Words of a text that hold numbers no reader of the suite should take: NaN, infinities
// and values beyond single precision; and words that are no number where a reader takes
// numbers ("0.5x", "abc", "0.5.3"), which a reader names when it refuses its line.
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

/// The first of the first `words` words of `text` (words apart by blanks, tabs or commas, up
/// to a "/" that ends a list) that the list-directed reader takes for no real number:
/// "0.5x", "abc", "0.5.3", "1.0.0". Empty when each is a number, or a null value.
std::string First_List_Non_Number_Word(std::string_view text, std::size_t words);

/// The one word of `line` that the list-directed reader takes for no real number, when the
/// line holds as many words (apart by blanks, tabs or commas) as the row `row` and every
/// other one is a number: a row of numbers with one of them damaged ("10.0000x 434.0
/// 20.833"), which a reader that passes over lines of text before its rows must not take
/// for one. Empty for a line of another count of words, a row of numbers and a line of text.
std::string Lone_Non_Number_Word(std::string_view line, std::string_view row);

/// The first of the first `words` words of `text` (as First_List_Non_Number_Word takes them)
/// that is no number where it begins as a number does ("1.5406x", "0.9.5") or follows a
/// number ("1.5 abc"): the values of a key damaged, not a word that stands in their place
/// (the rest of a longer key word, "ETA" of "TWOTHETA 90" read as the key TWOTH). Empty
/// when there is none.
std::string First_Damaged_Value_Word(std::string_view text, std::size_t words);

/// The one word of `line` that the list-directed reader takes for no real number, when every
/// other word of it is a number and that word begins as a number does ("0.5x", "0.9.5",
/// "-.5e"), or when `row`, the row of numbers read before, holds as many words (then a word
/// of letters, "abc", too, but for the first word, where a key stands): a row of numbers with
/// one of them damaged, which a reader that passes over lines of words (keys it does not
/// take, "END") must not take for one. Empty otherwise.
std::string Damaged_Number_Word(std::string_view line, std::string_view row);

/// The place (from 1) of the first real variable of `targets` whose value is not a finite
/// number (NaN, an infinity: what a read takes for "nan", "inf" or a value beyond the range
/// of the variable); 0 when every real is finite. A reader refuses such a line.
std::size_t First_Non_Finite_Target(std::span<const Fortran_Target> targets);

}  // namespace orvl
