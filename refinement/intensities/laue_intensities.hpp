// laue_intensities.hpp
// Laue patterns (Uni 10) in the least-squares cycle: the squared structure factor of a
// reflection of a Laue phase, and the calculated intensity scale * Corr * F2 of every
// observation with its derivatives and its terms in RJAC and VX.
#pragma once
#include <array>
#include <cstdint>

namespace ks {

/// Squared structure factor I of reflection r of phase ph in pattern K before scale and
/// correction (nsym operators, nat atoms after `offset` atoms of the earlier phases, centring
/// code cen) at the indices hkl, the scattering vector H and s2 = (sin(theta)/lambda)^2; kv is
/// the propagation-vector number (0 fundamental). The derivatives are added to DERIV, which
/// the caller clears. A phase kind whose structure factors are not in this build sets
/// Intensities_Error and gives 0.
void LAUE_REFLECTION_F2(std::int32_t K, std::int32_t r, std::int32_t ph, std::int32_t nsym, std::int32_t nat,
                        std::int32_t offset, std::int32_t cen, const std::array<std::int32_t, 3>& hkl,
                        const std::array<float, 3>& H, float s2, float& I, std::int32_t kv);

}  // namespace ks
