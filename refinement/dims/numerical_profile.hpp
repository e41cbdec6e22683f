// numerical_profile.hpp
// The numerical peak shape of a run (shape code 8): profiles tabulated on a reduced grid,
// filled by the run set-up from the numerical-profile file and read by the profile; the
// table of the run is a member of the profile's work arrays (profile_work.hpp).
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/release_limits.hpp"

namespace ks {

/// Profiles tabulated on a reduced grid (in units of H), measured at up to INPR abscissae:
/// the numerical peak shape of a run (shape code 8), filled by the run set-up from the
/// numerical-profile file and read by the profile.
struct Numerical_Profile_Type {
  std::int32_t N_Profiles = 0;             ///< 1 to INPR
  std::array<float, INPR> Abscissae{};     ///< 2theta of each profile, ascending
  std::int32_t N_Grid = 0;                 ///< up to NPR
  std::array<float, NPR> Grid{};           ///< reduced abscissae, ascending
  std::array<std::array<float, NPR>, INPR> Values{};  ///< Values[profile][grid point]
  /// The second value of each profile and grid point in the numerical-profile file.
  std::array<std::array<float, NPR>, INPR> Values_2{};
};

}  // namespace ks
