// fourier_instructions.hpp
// The Fourier instruction file (.inp): title, cell, space group, atoms, synthesis,
// reflection limits and columns, files, grid, peak search and listing requests, one
// instruction a line, recognised on the first four letters of its lower-cased keyword.
#pragma once
#include "programs/fourier/fourier_job.hpp"

namespace fr {

/// Reads the open instruction file (job.input_unit) to its end or an "end" line into
/// the job; the first error is written on the listing (job.output_unit) and ends the
/// reading with job.ierr = -1. Opens the reflection and atom files it names.
void Read_Fourier_Instructions(Fourier_Job& job);

}  // namespace fr
