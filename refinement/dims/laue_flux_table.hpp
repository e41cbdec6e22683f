// laue_flux_table.hpp
// The fixed incident spectra of Laue patterns (Inc_Spect = 2), read by the run set-up from
// the file named on the pattern's W_HISTOGRAM line: the wavelength of each tabulated point
// per pattern and the number of points; the flux of point k of pattern p is BK(k, p).
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

// The tables themselves (the wavelengths of the fixed spectra and their point counts) are
// members of the patterns (Patterns_Type, dims_state.hpp).

}  // namespace ks
