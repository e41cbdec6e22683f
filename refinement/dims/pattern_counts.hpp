// pattern_counts.hpp
// Counts of each pattern that the run set-up fills and the profile reads: the reflections
// of each phase in the pattern's list, the points, and whether they are equally spaced.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {

/// Reflections of phase ph in the list of pattern pat: (ph, pat); the same table as NREF.
inline Fixed_Table<std::int32_t, NPHT, NPATT>& NREFL_PH = NREF;
/// Points of each pattern.
inline Fixed_Table<std::int32_t, NPATT> NPTS{"NPTS"};
/// 1 when the abscissae of the pattern are Thmin + (i - 1) Step.
inline Fixed_Table<std::int32_t, NPATT> EQUAL_STEP{"EQUAL_STEP"};

// Written by the per-point pass of each cycle: the first and last reflection of the point
// being computed (the per-point routine reads them), the points of the cycle not marked out
// of it, and the points that had contributing reflections (the observations of the
// pattern's chi-square). The cycle zeroes the two counters before the pass.
inline Fixed_Table<std::int32_t, NPATT> NRef1{"NRef1"};
inline Fixed_Table<std::int32_t, NPATT> NRef2{"NRef2"};
inline Fixed_Table<std::int32_t, NPATT> N_POINTS_CALC{"N_POINTS_CALC"};
inline Fixed_Table<std::int32_t, NPATT> N_POINTS_REFL{"N_POINTS_REFL"};
/// The intensity-correction tables of pattern p, kept in the pattern's set-up slots of the
/// parameter store: COR_MODE (1 per reflection, 2 points corrected at set-up), COR_TYPE
/// (1 polynomial, 2 exponential model), NCOR entries of COR_X and COR_Y (NPRC each).
inline std::int32_t& COR_MODE(std::int32_t p) { return Pattern_Data_Set(p).Items.Setup_Int_1; }
inline std::int32_t& COR_TYPE(std::int32_t p) { return Pattern_Data_Set(p).Items.Setup_Int_2; }
inline std::int32_t& NCOR(std::int32_t p) { return Pattern_Data_Set(p).Items.Setup_Int_3; }
inline std::array<float, NPRC>& COR_X(std::int32_t p) { return Pattern_Data_Set(p).Setup_Tables[0]; }
inline std::array<float, NPRC>& COR_Y(std::int32_t p) { return Pattern_Data_Set(p).Setup_Tables[1]; }

}  // namespace ks
