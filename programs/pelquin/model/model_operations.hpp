// model_operations.hpp
// What the editor does to the refinement model besides editing its values: it removes a
// pattern or a phase, so that the patterns or phases behind it close up. Only the editor
// removes patterns and phases; the counts of the model stay with the callers (the patterns
// and phases dialogs), which lower them after the call.
#pragma once
#include <cstdint>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace pelquin {

/// The message handed to the model's message writer when a phase is deleted from a model
/// without phases.
inline constexpr const char* No_Phase_To_Delete = " => Error deleting Phase. None phase is defined at the moment!";

/// Removes pattern `n` (1 to NPATTERNS) from the model: every item the model keeps per
/// pattern (the pattern's record, its code slots, the items of each phase and atom in that
/// pattern, its resolution-file values, counts and agreement figures) moves down from the
/// patterns behind it, and the per-pattern work arrays drop that pattern's column. The last
/// slot keeps what moved down from it. NPATTERNS is left to the caller.
void DELETE_PATTERN(ks::Limits_Type& limits, ks::Model_Type& model, ks::Patterns_Type& patterns, ks::Reflections_Type& reflections, ks::Profile_Work_Type& profile_work, ks::Cycle_Setup_Type& cycle_setup, const ks::Lsq_Work_Type& lsq, ks::Cycle_State_Type& cycle, const ks::Messages_Type& messages, std::int32_t n);

/// Removes phase `n` (1 to NPHASE) from the model: every item the model keeps per phase
/// moves down from the phases behind it, in every pattern, and the atoms of the later phases
/// close up over the atoms of phase `n` in the atom list. The slot of the old last phase and
/// the atom entries the list no longer uses are set back to the model's defaults, so that a
/// phase added there later starts from them. With no phase in the model nothing changes and
/// the model's message writer is told. NPHASE is left to the caller.
void DELETE_PHASE(ks::Model_Type& model, ks::Reflections_Type& reflections, ks::Laue_Lists_Type& laue, ks::Cycle_Setup_Type& cycle_setup, ks::Cycle_State_Type& cycle, const ks::Messages_Type& messages, std::int32_t n);

}  // namespace pelquin
