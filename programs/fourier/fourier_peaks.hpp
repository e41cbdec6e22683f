// fourier_peaks.hpp
// The peaks table of a Fourier map.
#pragma once
#include "programs/fourier/fourier_job.hpp"

namespace fr {

/// The peaks table: the count, the header and one line per peak.
void Write_Peaks_List(const Fourier_Job& job, int32_t unit);

}  // namespace fr
