// pattern_preparation.hpp
// Preparation of the points of every pattern in the run set-up: the intensity-corrections
// file of a pattern, the pattern's header and global parameters on the listing, its points
// (read by the pattern-data reader or generated as a calculated grid), the correction of
// the observed points by an exponential or polynomial model, unit weights, the point-count
// check, and the radiation index of each X-ray or electron pattern.
//
// Files: the intensity-corrections file on unit 25, the listing on unit 7, the summary on
// unit 8. A fatal input error ends the run through WRITE_MESSAGE_STOP after a listing line
// that names the file and its line.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

inline constexpr int CORRECTIONS_UNIT = 25;

/// Reads the intensity-corrections file of pattern p (its Cor is 1 or 2) into the tables.
void READ_INTENSITY_CORRECTIONS(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t p);

/// Corrects the observed points of pattern p by the model of its corrections file
/// (Cor = 2, COR_MODE = 2, COR_TYPE 1 or 2): intensity divided by the model, variance
/// propagated. `parallel` chooses the parallel loop over the points (same numbers).
void CORR_PROF(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p, bool parallel = true);

/// The points of pattern p: read from its data file and corrected (observed jobs), or the
/// abscissa grid of a pattern calculation; the point counts the profile reads are set.
void READ_PATTERN_POINTS(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                         const Read_State_Type& read_state, Pattern_Input_State_Type& pattern_input,
                         const Main_State_Type& main_state, std::int32_t p);

/// The pattern loop of the set-up for pattern p: header, global parameters, points and the
/// point-count check.
void PREPARE_PATTERN_DATA(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                          const Read_State_Type& read_state, Pattern_Input_State_Type& pattern_input,
                          const Main_State_Type& main_state, std::int32_t p);

/// Characteristic radiation 1 (Cr) to 5 (Mo and shorter) of a wavelength in angstroms.
std::int32_t Radiation_Index_Of(float lambda);

/// Sets RAD_INDEX of every pattern from its job and first wavelength.
void SET_RADIATION_INDICES(Model_Type& model);

}  // namespace ks
