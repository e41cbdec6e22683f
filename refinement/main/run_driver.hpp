// run_driver.hpp
// The run driver: one refinement problem from start to end. It opens the control file and
// the two listings, writes their headers and the start stamp, reads the control file,
// prepares the run, runs the job the control file asks for, writes the final output and
// reports the elapsed time and the end stamp. A fatal error anywhere in the run (a stop,
// Fatal_Error) ends the run: the driver returns its exit status.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace ks {

// The data files of patterns 1 to NPATTERNS as the run read them (RUN_DATA_FILES) are a member
// of the run record (Main_State_Type, main_state.hpp); the old name is aliased in
// run_record.hpp.

/// Runs one problem: `selector` 1 reads the updated control file {code}.new, any other value
/// {code}.pcr; `option` is passed to the control-file reader. Returns 0 when the run ended
/// normally, and the exit status of its fatal error (never 0) when a stop ended it: its
/// messages are written then and every unit is closed.
[[nodiscard]] int RUN_PROBLEM(Run_Type& run, std::int32_t selector, std::optional<std::int32_t> option = std::nullopt);

/// The job of a read and prepared run by its job mode `cry`: simulated annealing (|Cry| = 3),
/// Monte-Carlo search (2) or the least-squares cycles, then the final output unless the
/// cycles ended abnormally. A stage that fails stops the run (Fatal_Error).
void RUN_JOB(Run_Type& run, Run_Job cry, std::int32_t nre, std::int32_t n_refined);

/// Writes `text` as a message line into the listing (.out) and the summary (.sum) when they
/// are open: a run that stops says why in its listings as well as on the screen.
void Message_To_Listings(std::string_view text);

/// The header block of both listings: two empty lines, six lines, two empty lines.
std::vector<std::string> Listing_Header_Lines();

/// " => START Date:" (`start`) or " => END   Date:" followed by the date and time of the
/// texts of DATE_TIME_TEXT.
std::string Run_Stamp_Line(bool start, std::string_view date, std::string_view time);

}  // namespace ks
