// number_words.hpp
// Words where a reader takes numbers: the word that is no number ("0.5x", "abc", "0.5.3"),
// judged by the rule of the reader that read it; the damaged number told from a word of text
// that stands in the place of numbers; the number that is not finite in single precision
// (NaN, an infinity, a value beyond the range of a real); and the one refusal that names such
// a word with its item, its line and its file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "library/text/fortran_format.hpp"

namespace orvl {

/// The reader whose rule tells a number from a word that is none.
enum class Number_Rule : uint8_t {
  Getnum,           ///< GETNUM's: words apart by blanks; digits with at most one point, a minus, an exponent "E"
  Getnum_With_Std,  ///< Get_Values_With_Std's: GETNUM's numbers, each with its su in brackets or
                    ///< without ("1.234(5)"); the text ends at a "!" comment, or without one at a "#"
  List_Directed,    ///< the list-directed reader's: words apart by blanks, tabs or commas, up to a
                    ///< "/" that ends the list; a sign before the number and its exponent, "E" or "D"
};

/// A word of a text that is no number, and its place among the words (from 1).
struct Non_Number_Word_Type {
  std::string Word;   // empty when every word is a number
  int32_t Place = 0;  // 0 then
};

/// The first of the first `words` words of `text` that the reader of `rule` takes for no
/// number: "0.5x", "abc", "0.5.3", "1.0.0". None when each is a number (for the list-directed
/// reader, or a null value). The error state of the text module is not touched: a reader that
/// its error state stopped names the word with it.
Non_Number_Word_Type First_Non_Number_Word(std::string_view text, Number_Rule rule,
                                           std::size_t words = std::string_view::npos);

/// The first of the first `words` words of `text` (the values after a key, as the
/// list-directed reader takes them) that is no number where a value of the key is damaged: it
/// begins as a number does ("1.5406x", "0.9.5", "-.5e"), or follows a value ("1.5 abc").
/// Empty when there is none, and for a first word of letters, which stands in the place of
/// the values (the rest of a longer key word: "ETA" of "TWOTHETA 90" read as the key TWOTH).
std::string First_Damaged_Value_Word(std::string_view text, std::size_t words);

/// What a file holds between its rows of numbers, which a line with a damaged number must not
/// be taken for.
enum class Between_Rows : uint8_t {
  Text,       ///< lines of text: a heading, a title, a line that ends the rows
  Key_Lines,  ///< also lines that begin with a key word and may hold numbers ("END", "ZD2TOF 9 8 7")
};

/// The one word of `line` that the list-directed reader takes for no real number when every
/// other word of it is a number and the line is a row of numbers with that one damaged, told
/// by `row`, the row of numbers read before:
/// - between rows of text, when the line holds as many words (apart by blanks, tabs or
///   commas) as `row`: "10.0000x 434.0 20.833", "10 abc 0.2";
/// - between key lines, when the word begins as a number does ("0.5x", "0.9.5", "-.5e"),
///   whatever the count of words; or when it is not the first word, where a key stands, and
///   the line holds as many words as `row` ("10 abc 0.2").
/// Empty otherwise: a row of numbers, a line of text, a line with two words that are none.
std::string Damaged_Row_Word(std::string_view line, std::string_view row, Between_Rows between);

/// The first of the first `words` words of `text` (words apart by blanks, tabs or commas) that
/// is a number that is not finite in single precision: NaN, an infinity, or a value beyond the
/// range of a single real (which the number readers refuse or take as infinite). Empty when
/// there is none.
std::string First_Non_Finite_Word(std::string_view text, std::size_t words = std::string_view::npos);

/// The place (from 1) of the first real variable of `targets` whose value is not a finite
/// number (NaN, an infinity: what a read takes for "nan", "inf" or a value beyond the range
/// of the variable); 0 when every real is finite. A reader refuses such a line.
std::size_t First_Non_Finite_Target(std::span<const Fortran_Target> targets);

/// The refusal of a word that a reader takes for a number and that is none, naming what the
/// word stands for, the word, and the line and the file that hold it: "The cell parameter
/// 5.4x is not a number at line 3 of nacl.qkd". An empty `item` names the word alone; the line
/// (from 1) is left out when it is 0, the file when its name is empty ("... is not a number in
/// nacl.qkd" without a line), for a caller whose message names them by a rule of its own.
std::string Not_A_Number_Text(std::string_view item, std::string_view word, int64_t line = 0,
                              std::string_view file = {});

}  // namespace orvl
