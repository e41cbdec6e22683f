// laue_histogram.hpp
// The run set-up of Laue patterns after their observations are read: the unique reflections
// of every phase that contributes to a Laue pattern, the assignment of each observed
// fundamental reflection to its generated reflection, and the histogram of the observed
// wavelengths.
#pragma once
#include <cstdint>

#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

void LAUE_WAVELENGTH_HISTOGRAM(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                               Laue_Lists_Type& laue, Profile_Work_Type& profile_work, const Messages_Type& messages,
                               const Main_State_Type& main_state);

/// Resets the Laue correction list, assigns the fundamental observations of pattern p to the
/// rows of the unique lists (KR), lists the assigned, unassigned and non-measured counts and
/// writes exp_wavelength_histogram.dat with the 100-bin histogram of the wavelengths when the
/// row of the histogram asks for it (a Laue pattern).
void ASSIGN_LAUE_REFLECTIONS(const Limits_Type& limits, const Model_Type& model, Reflections_Type& reflections,
                             Laue_Lists_Type& laue, Profile_Work_Type& profile_work, const Messages_Type& messages,
                             const Main_State_Type& main_state, std::int32_t p);

}  // namespace ks
