// job_stages.hpp
// The stages of a run that the run driver and the main program call after the run set-up:
// the least-squares cycles and the sequential mode. The global searches that take the
// cycles' place have their entries in refinement/global_search/global_search.hpp.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "refinement/dims/run_fwd.hpp"

namespace ks {

// The extinction warning and its text (EXTINCTION_WARNING, EXTINCTION_WARNING_TEXT), set by
// the extinction correction of integrated intensities, are members of the run record
// (Main_State_Type, main_state.hpp); their old names are aliased in run_record.hpp.

/// The least-squares cycles of the run with `n_refined` refined parameters; `result` comes
/// back 0 on a normal end and 1 on an abnormal end.
void ITER(Run_Type& run, std::int32_t& result, std::int32_t n_refined);

/// The sequential mode: a numbered series of data files refined with one control file,
/// `text` the command line without its first word. Returns 0 when the series was gone
/// through, and the exit status of the fatal error of a run (never 0), which ends it. Sets
/// what a series needs of the messages first: SEQ_MODE 1, the default signals after a run.
[[nodiscard]] int SEQUENTIAL_MODE(Run_Type& run, std::string_view text);

}  // namespace ks
