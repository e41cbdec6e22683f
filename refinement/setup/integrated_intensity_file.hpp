// integrated_intensity_file.hpp
// The reader of the integrated-intensity file of a phase in a pattern (squared structure
// factors of a single or twinned crystal, structure factors to be squared, intensities of
// powder peak clusters): READ_INTEGRATED_INTENSITIES itself is declared with the other
// reflection sources in reflection_sources.hpp. Here are the correction factors it stores
// with each reflection.
#pragma once
#include <cstdint>

#include "refinement/dims/pattern_kinds.hpp"

namespace ks {

/// Becker-Coppens coefficients A and B of a Gaussian and of a Lorentzian mosaic
/// distribution, c the cosine of 2theta.
float BC_GAUSS_A(float c);
float BC_GAUSS_B(float c);
float BC_LORENTZ_A(float c);
float BC_LORENTZ_B(float c);

/// Lorentz-polarisation-absorption factor of a constant-wavelength powder peak cluster:
/// cylindrical absorption of muR over 2 sin^2(theta) cos(theta), times the polarisation of
/// an X-ray beam (Jtyp 0 or 2) with the monochromator's cos^2(2theta) `c_m` or, when
/// `k_pol` > 0, the polarisation constant K. s2 = sin^2(theta), ct = cos(theta).
float POWDER_LPA_FACTOR(Data_Job jtyp, float c_m, float k_pol, float mu_r, float s2, float ct);

}  // namespace ks
