// setup_steps.hpp
// Steps of the run set-up whose subsystems are built later: the listings of the run
// conditions, options and phases, the auxiliary inputs (numerical profile, variance
// correction, Laue patterns), the other sources of reflection lists and the final
// checks. A listing writes nothing until it is built. A step without which the run
// cannot go on refuses the run: it sets the control-file reader's error state with a
// message naming the feature, and the set-up returns so that the run driver stops.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/setup_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

// Listings of the run conditions and options (run_conditions.cpp, run_control.cpp).
void WRITE_DATA_FILE_LINES(const Model_Type& model);  ///< the data-file line of each pattern
void WRITE_RUN_TITLE(Model_Type& model);        ///< the title on the summary
void WRITE_RUN_CONDITIONS(Model_Type& model, const Patterns_Type& patterns, Cycle_Setup_Type& cycle_setup, Messages_Type& messages, std::int32_t pattern);
void WRITE_SEARCH_COUNTS(Limits_Type& limits, const Model_Type& model, Lsq_Work_Type& lsq, const Messages_Type& messages);    ///< Monte-Carlo count, linear restraints, annealing count
void WRITE_KEYWORD_RECORDS(Model_Type& model, Messages_Type& messages);  ///< the keyword records of the .rpa file
void WRITE_RUN_CONTROL(Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Messages_Type& messages, Structure_Factors_State_Type& structure_factors);      ///< output options, cycles, background points, scattering data

// Pattern data.
void READ_NUMERICAL_PROFILE(Model_Type& model, Profile_Work_Type& profile_work, Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state);  ///< Npr = 8: the table of the .shp file, once per run
void CORRECT_VARIANCES(const Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns, const Messages_Type& messages, std::int32_t pattern, std::int32_t npts);  ///< Iwg = 3: the .wgt correction
void LIST_LAUE_PATTERN(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t pattern);  ///< Uni = 10: files, range, spectrum
void LIST_PATTERN_RANGE(const Model_Type& model, std::int32_t pattern);
void LIST_CONVERSION_COEFFICIENTS(const Model_Type& model, std::int32_t pattern);
void LIST_MICROABSORPTION(const Model_Type& model, std::int32_t pattern);

// Phase listings (phase_listing.cpp, constraints_listing.cpp).
void WRITE_PHASE_BANNER(const Model_Type& model, std::int32_t phase);
/// Model texts, domains, job rules.
void WRITE_PHASE_IN_PATTERN(Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages, Read_State_Type& read_state, std::int32_t phase, std::int32_t pattern);
void WRITE_PHASE_DATA(Model_Type& model, const Messages_Type& messages, const Read_State_Type& read_state, Setup_State_Type& setup, std::int32_t phase);  ///< counts, symmetry, atoms, occupations, content
void WRITE_PHASE_SYMMETRY(Model_Type& model, const Messages_Type& messages, std::int32_t phase, std::int32_t unit);
/// Soft constraints (the propagation vectors are not listed yet).
void WRITE_PHASE_CONSTRAINTS(Model_Type& model, std::int32_t phase);

// Other sources of reflection lists (refuse until built).
void GEN_REFLECTIONS_LAUE(Run_Type& run, std::int32_t capacity, std::int32_t phase,
                          const std::optional<std::array<std::array<float, 3>, 3>>& orientation);
void GEN_REFLECTIONS_SSG(Run_Type& run, std::int32_t pattern, std::int32_t phase);
void READ_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase);
void READ_INTEGRATED_INTENSITIES(Run_Type& run, std::int32_t pattern, std::int32_t phase);
void LAUE_WAVELENGTH_HISTOGRAM(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections, Laue_Lists_Type& laue, Profile_Work_Type& profile_work, const Messages_Type& messages);

// Parameter bookkeeping and final checks (setup_checks.cpp).
void WRITE_PARAMETER_SETUP(const Limits_Type& limits, Model_Type& model, Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, const Messages_Type& messages, Read_State_Type& read_state);  ///< limits, search set-up, varied parameters
void FINAL_SETUP_CHECKS(Run_Type& run);

}  // namespace ks
