// hkl_utilities_internal.hpp
// Helpers shared by the sources of the reflection utilities.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "library/reflections/hkl_utilities.hpp"
#include "library/math/error_state.hpp"

namespace orvl {

}  // namespace orvl

namespace orvl::hkl_detail {

/// -h; the most negative index wraps to itself instead of overflowing.
inline int32_t Negated(int32_t i) { return static_cast<int32_t>(-static_cast<int64_t>(i)); }
inline Hkl_Vector Negated(const Hkl_Vector& h) { return {Negated(h[0]), Negated(h[1]), Negated(h[2])}; }
inline HklR_Vector Negated(const HklR_Vector& h) { return {-h[0], -h[1], -h[2]}; }

/// Number of usable operators among the first `n` of a list of `size` entries.
inline std::size_t Ops_Count(int32_t n, std::size_t size) {
  return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), size);
}

/// Unique-axis letter of a monoclinic setting from the first two characters of the
/// setting-choice text (left-adjusted first when `left_adjust`): its first character,
/// or the second when the first is a minus sign; lower case.
char Unique_Axis_Letter(std::string_view setting_choice, bool left_adjust);

/// Laue-class test chosen by space-group number 1 to 230.
enum class Laue_Test { None, Triclinic, Monoclinic, Orthorhombic, Tetragonal_4m, Tetragonal_4mmm, Trigonal_3,
                       Trigonal_3m, Trigonal_31m, Hexagonal_6m, Hexagonal_6mmm, Cubic_m3, Cubic_m3m };
/// The test of a tabulated group number (None outside 1 to 230).
Laue_Test Laue_Test_Of_Number(int32_t number);
/// The test named by the Laue-class text (5 characters, blank-padded) of a group
/// without a standard number (None for any other text).
Laue_Test Laue_Test_Of_Text(std::string_view laue);
/// True for the numbers whose Laue class is -31m.
bool Is_Laue_31m_Number(int32_t number);
/// True for a rhombohedral group given on rhombohedral axes (primitive lattice): a
/// tabulated setting of its number, or a group whose Laue class is "-3 R" or "-3m R".
bool Rhombohedral_Axes(const Space_Group_Type& group);
/// The class test, on the equivalent hexagonal indices, of the Laue class "-3 R" or "-3m R"
/// (None for any other text).
Laue_Test Rhombohedral_Class_Test(std::string_view laue);

}  // namespace orvl::hkl_detail
