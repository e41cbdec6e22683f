// variance_correction.hpp
// The correction of a pattern's variances from its .wgt file (Iwg = 3).
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Corrects the variances of the first `npts` points of `pattern` by its .wgt table, and
/// writes the two tables of the correction, when the row of those tables (run_outputs.cpp)
/// asks for them: a measured powder pattern weighted by the function (Iwg = 3).
void CORRECT_VARIANCES(const Limits_Type& limits, const Model_Type& model, Patterns_Type& patterns,
                       const Messages_Type& messages, const Main_State_Type& main_state, std::int32_t pattern,
                       std::int32_t npts);

}  // namespace ks
