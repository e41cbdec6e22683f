// run_conditions.hpp
// The first sections of the run set-up's listing: the data-file lines, the conditions of
// each pattern with the descriptive texts of its model (calculation kind, geometry,
// abscissa, preferred orientation, background, profile function, plot output), the counts
// of a search job and the global linear restraints; then the input/output options, the
// data-format, radiation and instrument lines, cycles, relaxation factors, background
// points, excluded regions and supplied scattering data of the run control; and the range,
// conversion-coefficient and microabsorption lines of each pattern's data.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/model.hpp"
#include "refinement/setup/setup_steps.hpp"

namespace ks {

/// The title of the run as every listing writes it: without a leading "COMM", trimmed.
std::string Run_Title(Model_Type& model);

/// True for the patterns whose background is taken from a background file (Nba = 1 as
/// given, or -2 or -3).
bool Background_From_File(const Model_Type& model, std::int32_t pattern);

}  // namespace ks
