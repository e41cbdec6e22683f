// laue_pattern_setup.hpp
// The set-up of a Laue pattern (Uni = 10) as its data are read: its files, its range and
// its spectrum.
#pragma once
#include <cstdint>

#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void LIST_LAUE_PATTERN(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                       std::int32_t pattern); ///< Uni = 10: files, range, spectrum

}  // namespace ks
