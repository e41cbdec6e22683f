// superspace_from_operators.hpp
// A superspace group record built from generators that are already exact operators (of any
// order from 4 up), and a list of atom records at their default state.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

/// Most operators of a group built by Set_SSG_From_Operators.
inline constexpr std::int32_t Max_Operators_From_Generators = 4096;

/// Closes the first n generators (one matrix order m, taken from the first) into G with its
/// symbols in style ("x1x2x3" when absent), centre, centring and anti-centring translations
/// and magnetic type; table, when given, receives the multiplication table. The arrays of G
/// are released on entry and its scalar fields kept. A closure that fails is reported on
/// standard output (" => ERROR !  " and the message) and leaves Rational_Groups_Error() set; no generator,
/// or generators of another order than the first, set Superspace_Groups_Error().
void Set_SSG_From_Operators(std::int32_t n, const std::vector<SYMM_OPER_TYPE>& gen, SUPERSPACEGROUP_TYPE& g,
                            std::optional<std::string_view> style = std::nullopt,
                            orvl::Int_Matrix_Type* table = nullptr);

/// Atom_Count = n and max(n, 0) records at their default: blank texts, zero numbers,
/// "beta" and "isotr".
void Allocate_Atom_Record_List(std::int32_t n, orvl::Atom_Site_List_Type& list);

}  // namespace ks
