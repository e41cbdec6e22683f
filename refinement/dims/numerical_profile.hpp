// numerical_profile.hpp
// The numerical peak shape of a run (shape code 8): profiles tabulated on a reduced grid,
// filled by the run set-up from the numerical-profile file and read by the profile.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

// Numerical_Profile_Type and the table of the run (NUMERICAL_PROFILE, NUMERICAL_PROFILE_READ)
// are in dims_state.hpp, the table a member of the parameter store.

}  // namespace ks
