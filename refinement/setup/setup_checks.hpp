// setup_checks.hpp
// Rules and checks of the run set-up around and after the phases: the profile-matching
// notes and the job/reflection-source rule of a phase in a pattern, the conversion of the
// angles of a rigid-body atom to radians, the listing of the parameter limits, of the
// search set-up and of the varied parameters, and the checks made before the cycles.
#pragma once
#include <cstdint>

#include "refinement/dims/run_record.hpp"

namespace ks {

/// The profile-matching notes of phase `phase` in pattern `pattern` and the test of its job
/// code against its reflection source; ends the run on a combination the run cannot handle.
void WRITE_PHASE_JOB_RULES(Run_Type& run, std::int32_t phase, std::int32_t pattern);

/// Called right after the lines of atom `atom` of a rigid-body phase: turns its angular
/// parameters from degrees to radians and, in a simulated annealing, the limits and steps of
/// the angular parameters not yet turned.
void RIGID_BODY_ANGLES_TO_RADIANS(Run_Type& run, std::int32_t atom);

}  // namespace ks
