// dims_state.hpp
// The records of the parameter store, members of the run record (run_record.hpp), each in
// its header: the run-time limits (run_limits.hpp), the model (model.hpp), the patterns
// (patterns.hpp), the reflections (reflections.hpp), the Laue lists (laue_lists.hpp), the
// profile's work arrays (profile_work.hpp), what the run set-up leaves for the cycles
// (cycle_setup.hpp) and the least-squares workspace (lsq_work.hpp), with what the
// least-squares cycle leaves for the rest of the run (cycle_state.hpp) and the fixed limits
// of the release (release_limits.hpp). The operations on the records stay in
// kestrane_params.hpp and the other headers of the area.
#pragma once
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
