// becker_coppens.hpp
// The Becker-Coppens extinction factor of one reflection from explicit arguments, shared by
// the integrated intensities and the flipping ratios.
#pragma once
#include <array>
#include <cstdint>

namespace ks {

/// Becker-Coppens factor y of a reflection of squared structure factor Q: C holds the
/// prefactor c0, lambda / sin(2 theta), and the angular coefficients A and B; r is the
/// domain size, g the mosaic spread; type 1 a Gaussian mosaic, 2 a Lorentzian, any other
/// gives y = 1. dy/dr and dy/dg are stored where asked for.
void BECKER_COPPENS_EXT(float Q, const std::array<float, 4>& C, float r, float g, std::int32_t type, float& y,
                        float* dy_dr = nullptr, float* dy_dg = nullptr);

}  // namespace ks
