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

#include "refinement/dims/run_record.hpp"

namespace ks {

// Listings of the run conditions and options (run_conditions.cpp, run_control.cpp).
void WRITE_DATA_FILE_LINES(Store_Type& store);  ///< the data-file line of each pattern
void WRITE_RUN_TITLE(Store_Type& store);        ///< the title on the summary
void WRITE_RUN_CONDITIONS(Run_Type& run, std::int32_t pattern);
void WRITE_SEARCH_COUNTS(Run_Type& run);    ///< Monte-Carlo count, linear restraints, annealing count
void WRITE_KEYWORD_RECORDS(Run_Type& run);  ///< the keyword records of the .rpa file
void WRITE_RUN_CONTROL(Run_Type& run);      ///< output options, cycles, background points, scattering data

// Pattern data.
void READ_NUMERICAL_PROFILE(Run_Type& run);  ///< Npr = 8: the table of the .shp file, once per run
void CORRECT_VARIANCES(Run_Type& run, std::int32_t pattern, std::int32_t npts);  ///< Iwg = 3: the .wgt correction
void LIST_LAUE_PATTERN(Run_Type& run, std::int32_t pattern);  ///< Uni = 10: files, range, spectrum
void LIST_PATTERN_RANGE(Store_Type& store, std::int32_t pattern);
void LIST_CONVERSION_COEFFICIENTS(Store_Type& store, std::int32_t pattern);
void LIST_MICROABSORPTION(Store_Type& store, std::int32_t pattern);

// Phase listings (phase_listing.cpp, constraints_listing.cpp).
void WRITE_PHASE_BANNER(Store_Type& store, std::int32_t phase);
/// Model texts, domains, job rules.
void WRITE_PHASE_IN_PATTERN(Run_Type& run, std::int32_t phase, std::int32_t pattern);
void WRITE_PHASE_DATA(Run_Type& run, std::int32_t phase);  ///< counts, symmetry, atoms, occupations, content
void WRITE_PHASE_SYMMETRY(Run_Type& run, std::int32_t phase, std::int32_t unit);
/// Soft constraints (the propagation vectors are not listed yet).
void WRITE_PHASE_CONSTRAINTS(Store_Type& store, std::int32_t phase);

// Other sources of reflection lists (refuse until built).
void GEN_REFLECTIONS_LAUE(Run_Type& run, std::int32_t capacity, std::int32_t phase,
                          const std::optional<std::array<std::array<float, 3>, 3>>& orientation);
void GEN_REFLECTIONS_SSG(Run_Type& run, std::int32_t pattern, std::int32_t phase);
void READ_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase);
void READ_INTEGRATED_INTENSITIES(Run_Type& run, std::int32_t pattern, std::int32_t phase);
void LAUE_WAVELENGTH_HISTOGRAM(Run_Type& run);

// Parameter bookkeeping and final checks (setup_checks.cpp).
void WRITE_PARAMETER_SETUP(Run_Type& run);  ///< limits, search set-up, varied parameters
void FINAL_SETUP_CHECKS(Run_Type& run);

}  // namespace ks
