// extinction.hpp
// Extinction of integrated intensities: the factor y (0 < y <= 1) of a reflection under the
// phase's extinction model, with its derivatives with respect to the refined extinction
// parameters, and the Becker-Coppens factor from explicit arguments for the flipping ratios.
#pragma once
#include <array>
#include <cstdint>

namespace ks {

/// Stores in CORR(r, K) the extinction factor of reflection r of phase ph in pattern K
/// times its multiplier, and in DERIV, at the parameter number of each refined extinction
/// parameter, FF (dy/dp) / y. H is the scattering vector, s2 = (sin(theta)/lambda)^2 and
/// lambda the wavelength of the reflection; FF(r, K) must hold its squared structure factor.
/// A reflection beyond the limiting sphere keeps the multiplier alone and leaves a warning
/// in EXTINCTION_WARNING_TEXT.
void EXTINCTION_CORR(std::int32_t K, std::int32_t r, std::int32_t ph, const std::array<float, 3>& H, float s2,
                     float lambda);

}  // namespace ks
