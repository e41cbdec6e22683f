// sample_temperature.hpp
// The sample temperature of a pattern taken from the temperature file of a sequential run
// (command-line option "-temp"): the line that names the pattern's data file gives it
// after the word "TSAMP".
#pragma once
#include <cstdint>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Sets TSAMP of pattern `pattern` from the run's temperature file and lists the result;
/// the pattern keeps its temperature when the file, the line or the number is missing. A
/// file that is there but could not be read ends the run (Fatal_Stop), naming it and the
/// reason.
void READ_SAMPLE_TEMPERATURE(Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages,
                             std::int32_t pattern);

}  // namespace ks
