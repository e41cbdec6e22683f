// field_fit.cpp
// Checks of values against the fixed fields they are written in.
#include "library/text/field_fit.hpp"

#include <cmath>
#include <iterator>
#include <sstream>

#include "library/text/fortran_format.hpp"

namespace orvl {

bool Fits_Field(double value, Field_Type field) {
  if (!std::isfinite(value)) return false;
  // Fw.d writes a sign, the integer digits, the point and d decimals: with room for a
  // sign and w - d - 2 integer digits, a value that stays below 10^(w - d - 2) once
  // rounded to d decimals fits. The margin of a whole unit of the last decimal keeps the
  // rounding on the safe side; values nearer the edge are written out to be sure.
  static constexpr double Powers_Of_Ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int Top = static_cast<int>(std::size(Powers_Of_Ten)) - 1;
  const int integer_digits = field.Width - field.Decimals - 2;
  if (field.Decimals >= 0 && field.Decimals <= Top && integer_digits >= 1 && integer_digits <= Top &&
      std::fabs(value) < Powers_Of_Ten[integer_digits] - 1.0 / Powers_Of_Ten[field.Decimals])
    return true;
  const std::string format = "(f" + std::to_string(field.Width) + "." + std::to_string(field.Decimals) + ")";
  return Fortran_Write(format, value).find('*') == std::string::npos;
}

bool Fits_Integer_Field(int64_t value, int width) {
  // Iw holds width digits, or width - 1 digits after a minus sign; a value has at least
  // one digit and at most 19.
  const int room = value < 0 ? width - 1 : width;
  if (room >= 19) return true;
  if (room <= 0) return false;
  const uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint64_t limit = 1;
  for (int d = 0; d < room; ++d) limit *= 10;
  return magnitude < limit;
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
