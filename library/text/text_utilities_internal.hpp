// text_utilities_internal.hpp
// Helpers shared by the sources of the text utilities; not part of their interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvl::text_internal {

/// Index into a 0-based container of the item with the number `number` (counted from 1).
inline std::size_t Index_Of_Number(int32_t number) { return static_cast<std::size_t>(number - 1); }

/// Position (from 1) of the first occurrence of `sub` in `s`, 0 when there is none.
inline int32_t Index(std::string_view s, std::string_view sub) {
  std::size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}
/// Position (from 1) of the last occurrence of `sub` in `s`, 0 when there is none.
inline int32_t Index_Back(std::string_view s, std::string_view sub) {
  std::size_t p = s.rfind(sub);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

/// Characters `from` to `to` (positions from 1, both included) of `s`; empty when the
/// range is empty or lies outside `s`.
inline std::string_view Sub_Text(std::string_view s, int32_t from, int32_t to) {
  if (from < 1) from = 1;
  if (to > static_cast<int32_t>(s.size())) to = static_cast<int32_t>(s.size());
  if (to < from) return {};
  return s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

/// Characters from position `from` (from 1) to the end of `s`.
inline std::string_view Tail_Text(std::string_view s, int32_t from) {
  return Sub_Text(s, from, static_cast<int32_t>(s.size()));
}

/// x**n for an integer n in single precision, by repeated squaring, as Fortran's
/// real-to-integer power evaluates it; a negative n gives the reciprocal.
float Integer_Power(float x, int32_t n);

/// The digits of a mantissa (digits and points only, the points passed over) summed in
/// single precision as GETNUM sums them: the first digit times 10^p, each next one times
/// the power below, in the order they stand.
float Mantissa_Value(std::string_view mantissa, int32_t p);

/// True when `word` is one number as GETNUM reads a word; the error state is not touched.
bool Getnum_Word(std::string_view word);
/// True when `word` is one value or value(std) ("1.234(5)") as Get_Values_With_Std reads a
/// word; the error state is not touched.
bool Value_Std_Word(std::string_view word);

/// Reads one real from `text` as a free-format read does; false when none can be read.
bool Read_One_Real(std::string_view text, float& value);
/// Reads one integer from `text` as a free-format read does; false when none can be read.
bool Read_One_Integer(std::string_view text, int32_t& value);

}  // namespace orvl::text_internal
