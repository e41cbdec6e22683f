// refined_set.hpp
// The set of the refined parameters of a run (Refined_Set_Type of codes_state.hpp), built
// from the split code tables: for each parameter number its name, the slots that carry it
// and its box limits; the value and multiplier of one of those slots; and the standard
// deviation of a value that a parameter carries, as the result files write it.
#pragma once
#include <cstdint>
#include <optional>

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

/// Whether the cell of phase `phase` in pattern `pattern` gives the value of a cell parameter
/// whose slot of naming is `named`: a parameter that the cells of several phases or patterns
/// share takes that of the cell it is named after; without such a slot, any.
bool Is_Named_Cell(const std::optional<Refined_Slot_Type>& named, std::int32_t phase, std::int32_t pattern);

/// The multiplier that a code of the tables gives: the code itself while the codes are
/// split, the multiplier of the code word otherwise.
float Code_Multiplier(const Model_Type& model, float code);
/// The multiplier of slot `slot` of a code table, split or composed.
float Slot_Multiplier(const Model_Type& model, const Param_Slot_Type& slot);

/// The standard deviation of a value that parameter n carries with multiplier m (value =
/// start + m p): |m| times that of p. SVALX(n) holds the deviation of the slot that n is
/// named after, |its multiplier| times that of p, so that multiplier is divided out. 0 for a
/// fixed value (n = 0) and outside the tables.
float Carried_Sigma(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq, std::int32_t n,
                    float m);

/// A value of the model and its standard deviation.
struct Estimate_Type {
  float Value = 0.0f;
  float Sigma = 0.0f;
};
/// The value slot `slot` holds and its standard deviation (Carried_Sigma of its parameter
/// and multiplier; 0 when the slot is fixed).
Estimate_Type Slot_Estimate(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                            const Param_Slot_Type& slot);

}  // namespace ks
