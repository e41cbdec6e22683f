// setup_checks.hpp
// Rules and checks of the run set-up around and after the phases: the profile-matching
// notes and the job/reflection-source rule of a phase in a pattern, the conversion of the
// annealing limits of rigid-body angles to radians, the listing of the parameter limits, of the
// search set-up and of the varied parameters, and the checks made before the cycles.
#pragma once
#include <cstdint>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void WRITE_PARAMETER_SETUP(const Limits_Type& limits, Model_Type& model, Cycle_Setup_Type& cycle_setup,
                           Lsq_Work_Type& lsq, const Messages_Type& messages,
                           Read_State_Type& read_state); ///< limits, search set-up, varied parameters
void FINAL_SETUP_CHECKS(Run_Type& run);

/// The profile-matching notes of phase `phase` in pattern `pattern` and the test of its job
/// code against its reflection source; ends the run on a combination the run cannot handle.
void WRITE_PHASE_JOB_RULES(const Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages, std::int32_t phase, std::int32_t pattern);

/// In a simulated annealing (Cry = 3), the limits and steps of the parameters that refine an
/// angle the control file gives in degrees, among the rigid-body atoms of rows offset + 1 ..
/// offset + nat, become radians as the reader made the angles themselves; each limit is
/// turned once however often this is called, and the control-file writer turns it back.
void Rigid_Body_Limits_To_Radians(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, std::int32_t offset, std::int32_t nat);

}  // namespace ks
