// variance_correction.hpp
// The correction of a pattern's variances from its .wgt file (Iwg = 3).
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {


void CORRECT_VARIANCES(const Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns,
                       const Messages_Type& messages, std::int32_t pattern,
                       std::int32_t npts); ///< Iwg = 3: the .wgt correction

}  // namespace ks
