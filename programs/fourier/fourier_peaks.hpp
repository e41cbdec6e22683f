// fourier_peaks.hpp
// The peaks table of a Fourier map and the list of its atoms and peaks.
#pragma once
#include "programs/fourier/fourier_job.hpp"

namespace fr {

/// The peaks table: the count, the header and one line per peak.
void Write_Peaks_List(const Fourier_Job& job, int32_t unit);

/// The atoms that have a peak within 0.25 angstrom of one of their images (their
/// chemical symbol replaced by the number of that peak), then the other atoms, then the
/// peaks no atom is close to ("Pk_n", symbol "**", the peak's occupancy factor).
void Expand_Atom_List_By_Distance(const orvl::Cell_Type& cell, const orvl::Atom_Site_List_Type& atoms,
                                  int32_t npeaks, const orvl::Real_Matrix_Type& peaks,
                                  const orvl::Space_Group_Type& spg, orvl::Atom_Site_List_Type& result);

}  // namespace fr
