// laue_intensities.hpp
// Laue patterns (Uni 10) in the least-squares cycle: the squared structure factor of a
// reflection of a Laue phase, and the calculated intensity scale * Corr * F2 of every
// observation with its derivatives and its terms in RJAC and VX.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// Squared structure factor I of reflection r of phase ph in pattern K before scale and
/// correction (nsym operators, nat atoms after `offset` atoms of the earlier phases, centring
/// code cen) at the indices hkl, the scattering vector H and s2 = (sin(theta)/lambda)^2; kv is
/// the propagation-vector number (0 fundamental). The derivatives are added to DERIV, which
/// the caller clears. A phase kind whose structure factors are not in this build sets
/// Intensities_Error and gives 0.
void LAUE_REFLECTION_F2(Run_Type& run, std::int32_t K, std::int32_t r, std::int32_t ph, std::int32_t nsym,
                        std::int32_t nat, std::int32_t offset, std::int32_t cen, const std::array<std::int32_t, 3>& hkl,
                        const std::array<float, 3>& H, float s2, float& I, std::int32_t kv);

/// For every phase of Laue pattern K with |Irf| 4 (every phase when Cry is 4): ratio(ph) =
/// the sum of the observed over the sum of the calculated intensities (scale, extinction and
/// F2 of each entry at its own wavelength) of its closed observation groups, 0 when the
/// calculated sum is not positive. The entries of other phases are left as they are; FF and
/// CORR of the phase's entries are written.
void LAUE_SCALE_ESTIMATE(Run_Type& run, std::int32_t K, Fixed_Table<float, NPHT>& ratio);

}  // namespace ks
