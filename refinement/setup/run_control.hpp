// run_control.hpp
// The run control in the run set-up's listing: the keyword records of the .rpa file, then
// the input/output options, the data-format, radiation and instrument lines, cycles,
// relaxation factors, background points, excluded regions and supplied scattering data.
#pragma once

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void WRITE_KEYWORD_RECORDS(Model_Type& model, Messages_Type& messages);  ///< the keyword records of the .rpa file
void WRITE_RUN_CONTROL(
    Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Messages_Type& messages,
    Structure_Factors_State_Type& structure_factors); ///< output options, cycles, background points, scattering data

}  // namespace ks
