// field_fit.cpp
// Checks of values against the fixed fields they are written in.
#include "library/text/field_fit.hpp"

#include <cmath>
#include <sstream>

#include "library/text/fortran_format.hpp"

namespace orvl {

bool Fits_Field(double value, Field_Type field) {
  if (!std::isfinite(value)) return false;
  const std::string format = "(f" + std::to_string(field.Width) + "." + std::to_string(field.Decimals) + ")";
  return Fortran_Write(format, value).find('*') == std::string::npos;
}

bool Fits_Integer_Field(int64_t value, int width) {
  // Iw holds width digits, or width - 1 digits after a minus sign.
  const std::string digits = std::to_string(value);
  return static_cast<int>(digits.size()) <= width;
}

std::string Short_Number_Text(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

std::string Field_Overflow_Text(std::string_view what, double value, Field_Type field) {
  if (Fits_Field(value, field)) return {};
  return "the " + std::string(what) + " " + Short_Number_Text(value) + " cannot be written in its field of " +
         std::to_string(field.Width) + " columns with " + std::to_string(field.Decimals) + " decimals";
}

std::string Integer_Field_Overflow_Text(std::string_view what, int64_t value, int width) {
  if (Fits_Integer_Field(value, width)) return {};
  return "the " + std::string(what) + " " + std::to_string(value) + " cannot be written in its field of " +
         std::to_string(width) + " columns";
}

}  // namespace orvl
