// bvs_energy_calc_internal.hpp
// What the sources of the bond-valence module share and its users do not see.
#pragma once
#include "library/math/error_state.hpp"

namespace orvl::bvs_detail {

/// The module's error state: Err_Bond_Valence and its 150-character text.
const Error_State& Bond_Valence_Error();

}  // namespace orvl::bvs_detail
