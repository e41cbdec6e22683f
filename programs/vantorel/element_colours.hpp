// programs/vantorel/element_colours.hpp
// Default colour and radius of a chemical species (hydrogen to radon), matched on the
// two characters of its symbol: "O " or "Fe"/"FE"; anything else gets grey and radius 1.
#pragma once
#include <cstdint>
#include <string_view>

#include "programs/vantorel/view_math.hpp"

namespace vt {

inline constexpr int32_t Species_Count = 86;

Rgba Species_Colour(std::string_view species);
float Species_Radius(std::string_view species);
/// Symbol of the row of an atomic number (1-86); blank outside.
std::string_view Species_Symbol(int32_t atomic_number);

}  // namespace vt
