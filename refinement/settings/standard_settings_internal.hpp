// standard_settings_internal.hpp
// Small helpers shared by the sources of the standard-settings module.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "library/rational/rational_arithmetic.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/rational_groups/rational_groups.hpp"

namespace ks::standard_settings_detail {

inline orvl::RATIONAL Q(std::int64_t n, std::int64_t d = 1) { return orvl::Rational_From_Int8_Pair(n, d); }

/// The upper-left 3 x 3 block of an operator matrix.
inline Rational_Matrix_Type Rotation_Block(const Rational_Matrix_Type& m) {
  Rational_Matrix_Type w(3, 3);
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) w(i, j) = m(i, j);
  return w;
}

/// Every element negated.
inline Rational_Matrix_Type Negated(const Rational_Matrix_Type& m) {
  Rational_Matrix_Type r = m;
  for (RATIONAL& x : r.Elements) x = orvl::Rational_Negate(x);
  return r;
}

/// Numerator divisible by the denominator (the value is an integer, 2/2 included).
inline bool Has_Integer_Value(const RATIONAL& x) { return x.Denominator != 0 && x.Numerator % x.Denominator == 0; }
inline std::int64_t Integer_Value(const RATIONAL& x) { return x.Numerator / x.Denominator; }

/// The proper rotation of w: w itself, or -w when its determinant is -1; false when the
/// determinant is neither.
inline bool Proper_Rotation(const Rational_Matrix_Type& w, Rational_Matrix_Type& proper) {
  const RATIONAL d = orvl::Rational_Determinant(w);
  if (d == 1) {
    proper = w;
    return true;
  }
  if (d == -1) {
    proper = Negated(w);
    return true;
  }
  return false;
}

/// Order of a proper rotation by its trace (-1, 0, 1, 2, 3 give 2, 3, 4, 6, 1); 0 when the
/// trace is not one of them.
inline std::int32_t Order_From_Trace(const RATIONAL& t) {
  if (t.Denominator == 0 || t.Numerator % t.Denominator != 0) return 0;
  constexpr std::int32_t table[] = {2, 3, 4, 6, 1};
  const std::int64_t k = t.Numerator / t.Denominator;
  return k >= -1 && k <= 3 ? table[k + 1] : 0;
}

/// Trace of a proper rotation of the given order (1, 2, 3, 4, 6); 99 for any other order.
inline std::int64_t Trace_Of_Order(std::int32_t order) {
  switch (order) {
    case 1: return 3;
    case 2: return -1;
    case 3: return 0;
    case 4: return 1;
    case 6: return 2;
    default: return 99;
  }
}

/// The Laue class text, without its trailing blanks, is one of the names.
inline bool Laue_Is(std::string_view laue, std::initializer_list<std::string_view> names) {
  const std::string_view l = laue.substr(0, orvl::Len_Trim(laue));
  for (std::string_view n : names)
    if (l == n) return true;
  return false;
}

/// The 4 x 4 change of basis (y, 0).
inline Rational_Matrix_Type Augmented(const Rational_Matrix_Type& y) {
  Rational_Matrix_Type t = orvl::Rational_Unit_Matrix(4);
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) t(i, j) = y(i, j);
  return t;
}

/// The "abc" symbol of the change of basis y with the new origin o (both in the old basis):
/// one term per new basis vector (column of y), then the origin; o empty for the origin kept.
inline std::string Setting_Symbol(const Rational_Matrix_Type& y, const std::vector<RATIONAL>& o = {}) {
  Rational_Matrix_Type s = orvl::Rational_Unit_Matrix(4);
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t j = 0; j < 3; ++j) s(i, j) = y(j, i);
    if (o.size() >= 3) s(i, 3) = o[static_cast<std::size_t>(i)];
  }
  return orvl::Trim_Text(Get_Symb_From_Rational_Mat(s, "abc"));
}

}  // namespace ks::standard_settings_detail
