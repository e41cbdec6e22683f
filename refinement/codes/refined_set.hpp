// refined_set.hpp
// The set of the refined parameters of a run (Refined_Set_Type of codes_state.hpp), built
// from the split code tables: for each parameter number its name, the slots that carry it
// and its box limits; and the value and multiplier of one of those slots.
#pragma once
#include <cstdint>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

/// Builds run.Codes.REFINED_SET for the numbers 1 .. min(NPAR_REFINED, MaxPARAM) from the
/// split code tables (the slots of each number in the order of the numbering walk), the
/// names of NAMPAR and the limits of NUMPAR, VLIM1 and VLIM2. Called once the names are
/// given and the limits read, at the end of the set-up; ASSIGN_PARAMETER_NUMBERS empties
/// the set, since it numbers the codes anew.
void BUILD_REFINED_SET(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Codes_State_Type& codes);

/// The value of the slot that `slot` stands for.
float& Refined_Value(Model_Type& model, const Refined_Slot_Type& slot);

/// The multiplier of that slot: its code field while the codes are split, the multiplier of
/// its composed code word otherwise (after the control file was written).
float Refined_Multiplier(const Model_Type& model, const Refined_Slot_Type& slot);

}  // namespace ks
