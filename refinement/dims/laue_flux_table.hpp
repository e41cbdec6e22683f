// laue_flux_table.hpp
// The fixed incident spectra of Laue patterns (Inc_Spect = 2), read by the run set-up from
// the file named on the pattern's W_HISTOGRAM line: the wavelength of each tabulated point
// per pattern and the number of points; the flux of point k of pattern p is BK(k, p).
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

/// (point, pattern): the wavelengths of the fixed spectra. Created at the first fixed
/// spectrum of the run and grown, keeping what it holds, when a later file is longer.
inline Work_Array<float, 2> LAUE_SPECTRUM_LAMBDA{"LAUE_SPECTRUM_LAMBDA"};
/// Points of the fixed spectrum of each pattern (0: none read).
inline Fixed_Table<std::int32_t, NPATT> LAUE_SPECTRUM_POINTS{"LAUE_SPECTRUM_POINTS"};

}  // namespace ks
