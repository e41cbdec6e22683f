// structure_factors_internal.hpp
// Helpers shared by the sources of the structure-factor module.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/math/error_state.hpp"
#include "library/structure_factors/structure_factors.hpp"

namespace orvl {

/// The module's error state (Err_SF, Err_SF_Mess; 150 characters, blank-padded).
const Error_State& SF_Error_State();
/// Atoms of a list that hold a record: max(0, min(Atom_Count, records)).
int32_t SF_Atom_Total(const Atom_Site_List_Type& Atm);
/// Reflections of a list that hold a record.
int32_t SF_Reflection_Total(const Hkl_List_Type& Reflex);
/// The radiation code in upper case, three characters, "NEU" taken as "NUC"; "XRA" when absent.
std::string SF_Radiation_Code(std::optional<std::string_view> Mode);
/// Mott-Bethe factor of one table record at s^2 (the neutral-atom limit at s = 0);
/// false for an ion at s = 0.
bool SF_Electron_Factor(const Xray_Coeff_Type& x, float s2, float& fe);

/// Reflection loops shorter than this run on the calling thread: a team costs more
/// than it saves on them. The results are the same either way.
inline constexpr int32_t SF_Parallel_Minimum = 256;

/// 2 pi in double precision: phases are formed as (float)(Two_Pi_SF * (float) argument).
inline constexpr double Two_Pi_SF = 6.283185307179586476925;

}  // namespace orvl
