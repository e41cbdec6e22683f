// builder.hpp
// One run of the builder, from its command line to the written control file.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace tv {

/// Runs the builder on the arguments (program name excluded), writing its " => " lines to
/// `out`. Returns the exit status: 0 when the control file was written, 1 otherwise.
int Run_Builder(const std::vector<std::string>& args, std::ostream& out);

}  // namespace tv
