// fuzz_pattern_messages.hpp
// What the fuzz targets of the pattern readers catch in place of the end of the program.
#pragma once

namespace orvl_fuzz {
struct Run_Stopped {};
}  // namespace orvl_fuzz
