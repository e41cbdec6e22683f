// fourier_binary.hpp
// The binary map file (.bin) that hands a computed map to the windowed front: title,
// release, cell, space group, atoms, files, synthesis settings, grid, statistics, the
// map values and, after a peak search, the atoms with the peaks. Little-endian fields,
// written one by one, without record markers.
#pragma once
#include <ostream>

#include "programs/fourier/fourier_job.hpp"

namespace fr {

/// Writes every section of the job's map on `out`.
void Write_Binary_Map_Sections(const Fourier_Job& job, std::ostream& out);

}  // namespace fr
