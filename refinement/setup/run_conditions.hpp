// run_conditions.hpp
// The first sections of the run set-up's listing: the data-file lines, the conditions of
// each pattern with the descriptive texts of its model (calculation kind, geometry,
// abscissa, preferred orientation, background, profile function, plot output), the counts
// of a search job and the global linear restraints. The run control that follows is in
// run_control.hpp, the range lines of each pattern's data in pattern_range.hpp.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void WRITE_DATA_FILE_LINES(const Model_Type& model);  ///< the data-file line of each pattern
void WRITE_RUN_TITLE(Model_Type& model);        ///< the title on the summary
void WRITE_RUN_CONDITIONS(Model_Type& model, const Patterns_Type& patterns, Cycle_Setup_Type& cycle_setup, Messages_Type& messages, std::int32_t pattern);
void WRITE_SEARCH_COUNTS(Limits_Type& limits, const Model_Type& model, Lsq_Work_Type& lsq,
                         const Messages_Type& messages); ///< Monte-Carlo count, linear restraints, annealing count

/// The title of the run as every listing writes it: without a leading "COMM", trimmed.
std::string Run_Title(Model_Type& model);

/// True for the patterns whose background is taken from a background file (Nba = 1 as
/// given, or -2 or -3).
bool Background_From_File(const Model_Type& model, std::int32_t pattern);

}  // namespace ks
