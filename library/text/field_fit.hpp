// field_fit.hpp
// Whether a value can be written in the fixed field of a listing or file it goes to: a
// value that would come out as asterisks (or as NaN) is refused before it is written, with
// a text that says which value and which field.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orvl {

/// A fixed-point field, as the F edit descriptor Fw.d writes it: its width and decimals.
struct Field_Type {
  int Width = 0;
  int Decimals = 0;
};

/// True when `value` is finite and Fw.d writes it without asterisks.
bool Fits_Field(double value, Field_Type field);
/// True when Iw writes `value` without asterisks.
bool Fits_Integer_Field(int64_t value, int width);

/// The shortest text of a value as a user would type it ("2e+09", "123.5", "nan").
std::string Short_Number_Text(double value);

/// Empty when `value` fits `field`; else "the <what> <value> cannot be written in its field of
/// <w> columns with <d> decimals".
std::string Field_Overflow_Text(std::string_view what, double value, Field_Type field);
/// Empty when `value` fits Iw; else "the <what> <value> cannot be written in its field of <w>
/// columns".
std::string Integer_Field_Overflow_Text(std::string_view what, int64_t value, int width);

}  // namespace orvl
