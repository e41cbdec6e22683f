// intensity_file_statistics.hpp
// The observation statistics of a phase's file of integrated intensities, monochromatic and
// Laue alike: the counts and sums of the observed reflections, the mean variance of unit
// weighting, and their lines in the listing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflections.hpp"

namespace ks::intensity_detail {

/// Adds an observation of F^2 `f2` with deviation `sigma`; with `split` it also goes to the
/// sums of the fundamental (`satellite` false) or of the satellite reflections.
void Count_Observation(Int_File_Data_Type& st, float f2, float sigma, bool split, bool satellite);

/// The mean variance of the observations; with unit weights (Iwg 1) the weighted sums (with
/// `split`, those of the fundamental and satellite reflections too) are divided by it.
void Finish_Observation_Sums(Int_File_Data_Type& st, Weight_Scheme iwg, bool split);

/// The listing lines of the statistics of `nref` reflections and of the weighting scheme
/// `iwg`, observations counted from F^2 > rmub sigma; `spaced` ends the scheme with an empty line.
std::vector<std::string> Observation_Statistics_Lines(const Int_File_Data_Type& st, float rmub, std::int32_t nref,
                                                      Weight_Scheme iwg, bool spaced);

}  // namespace ks::intensity_detail
