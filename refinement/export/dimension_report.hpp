// dimension_report.hpp
// The table of the array dimensions of the run and of the release, with the memory the
// arrays hold, appended to the listing at the end of the run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/run_limits.hpp"

namespace ks {

/// The lines of the table (empty strings are blank records).
std::vector<std::string> Dimension_Report_Lines(Limits_Type& limits);

/// Writes the table on the open text unit `unit` (the listing). Changes nothing.
void WRITE_DIMENSIONS(Limits_Type& limits, std::int32_t unit);

}  // namespace ks
