// cif_numbers.hpp
// Numbers of CIF files as the CIF grammar writes them, read alike by every reader of a CIF
// (structures, magnetic structures, powder profiles, oxidation numbers, wavelengths): an
// optional sign, digits with at most one point ("0.5", ".5", "5."), an optional exponent
// with an optional sign ("5.64e+00", "564.0e-2", "1E3"), and an optional standard
// uncertainty in parentheses that closes the word ("0.5(12)", "0.564e+1(3)"). A value in
// quotes ('5.64', "5.64") is the same number. The value is that of the decimal number
// written, whatever its form: its digits are summed as GETNUM sums them, the exponent
// moving their powers, so that "+5.64", "0.564e+1" and "5.64" are the same real. The
// keyword files of the suite keep GETNUM's own rule (no "+", no exponent sign).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvl {

/// What a CIF value is, read as a number.
enum class CIF_Number_Kind : uint8_t {
  Number,        ///< a number, with or without its standard uncertainty
  Default,       ///< "?" (unknown) or "." (inapplicable): the item's default
  Not_Finite,    ///< NaN, an infinity or a value beyond single precision ("nan", "1e999")
  Not_A_Number,  ///< any other word: "0.5x", "abc", "0..5", "1e+", "++1", "1(3", "5,64"
};

/// A CIF value read as a number: its kind and, for a number, its value and its standard
/// uncertainty in the units of the value (0 when the word gives none).
struct CIF_Number_Type {
  CIF_Number_Kind Kind = CIF_Number_Kind::Not_A_Number;
  float Value = 0.0f;
  float Sigma = 0.0f;
  bool Is_Number() const { return Kind == CIF_Number_Kind::Number; }
};

/// One CIF value, as a CIF line is cut into values (without its quotes), read as a number.
CIF_Number_Type Read_CIF_Number(std::string_view word);

/// One CIF value read as a whole number (a count, the number of a group): an optional sign
/// and digits ("62", "+62", "-2"); nullopt for any other word, and for one beyond the range
/// of a 4-byte integer.
std::optional<int32_t> Read_CIF_Integer(std::string_view word);

/// The next value of a CIF line from `at` on, as CIF cuts a line into values: apart by
/// blanks or tabs; a value that begins with a quote runs to the same quote before a blank or
/// the end of the line, and is the text between them (one whose quote never closes is the
/// rest of the line as written, quote included, which is no number); a "#" that begins a
/// value begins a comment, which ends the values. False, with `at` at the end, when there is
/// no further value; otherwise `at` moves past the value.
bool Next_CIF_Value(std::string_view line, std::size_t& at, std::string_view& value);

/// The value of a single item: `text` is what follows the item's name on its line. True,
/// with the value, when the text holds one value (bare or in quotes; a quote never closed
/// gives the rest of the text as Next_CIF_Value does), after it at most a comment ("#", or
/// "!" as the suite's own files write one); false for an empty text or two values or more.
bool CIF_Item_Value(std::string_view text, std::string_view& value);

/// The value of a single item (the text after its name on its line, as CIF_Item_Value
/// takes it) read as a number; a text that holds no single value is no number.
CIF_Number_Type Read_CIF_Item_Number(std::string_view text);

}  // namespace orvl
