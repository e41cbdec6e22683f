// pattern_counts.hpp
// Counts of each pattern that the run set-up fills and the profile reads: the reflections
// of each phase in the pattern's list, the points, and whether they are equally spaced.
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

/// Reflections of phase ph in the list of pattern pat: (ph, pat).
inline Fixed_Table<std::int32_t, NPHT, NPATT> NREFL_PH;
/// Points of each pattern.
inline Fixed_Table<std::int32_t, NPATT> NPTS;
/// 1 when the abscissae of the pattern are Thmin + (i - 1) Step.
inline Fixed_Table<std::int32_t, NPATT> EQUAL_STEP;

}  // namespace ks
