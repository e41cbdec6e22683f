// shift_limits.hpp
// The shift that every refined quantity takes after a least-squares cycle: its standard
// deviation and shift from the solution of the normal equations, the addition within the
// box limits of its parameter number, the record of the first carrier of each parameter
// number, and the list of the parameters that a cycle stopped at one of their limits.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks {

/// One slot that a shift moves, as the set of the refined parameters gives it: its value,
/// the parameter number it carries (0 when none) and its multiplier.
struct Shift_Carrier_Type {
  float& Value;
  std::int32_t Number;
  float Multiplier;
  Refined_Slot_Type Where;  ///< the slot, for what reads it again later in the cycle
};

/// The carrier of slot `where` (Refined_Slot_Type of codes_state.hpp), looked up in the set
/// of the refined parameters.
Shift_Carrier_Type Carrier_Of(Model_Type& model, Codes_State_Type& codes, const Refined_Slot_Type& where);

/// How VALX, SVALX and DVX of a parameter number were filled in the current cycle: not yet,
/// from a carrier with a positive multiplier, or from the slot the parameter stands for
/// (Refined_Parameter_Type::Named), which no other carrier replaces.
enum class Record_State : std::uint8_t { None, Positive_Carrier, Named_Slot };

/// One state per parameter number (index 0 unused).
using Recorded_Flags = std::vector<Record_State>;

/// A cleared set of recorded flags for the parameter numbers 1 .. MaxPARAM.
Recorded_Flags New_Recorded_Flags(const Limits_Type& limits);

/// Shift and standard deviation of one quantity in the current cycle (both 0 when fixed).
struct Shift_Sigma_Type {
  float Shift = 0.0f;
  float Sigma = 0.0f;
};

/// The shift rule of one quantity with value `v`, parameter number `k` and multiplier `m`:
/// sigma = |m sqrt(|RJAC(k,k)|)|, shift = relax m VX(k); the shift is added through
/// APPLY_SHIFT while box limits are in force and k is a refined parameter, plainly
/// otherwise. A fixed quantity (k = 0) keeps its value. `n` is the cycle's out-of-limits count.
Shift_Sigma_Type Shift_Quantity(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                                Codes_State_Type& codes, float& v, std::int32_t k, float m, float relax,
                                std::int32_t& n);

/// The two halves of Shift_Quantity: the shift and deviation of a quantity, and the addition
/// of a shift d (through APPLY_SHIFT while box limits are in force).
Shift_Sigma_Type Quantity_Shift(const Lsq_Work_Type& lsq, std::int32_t k, float m, float relax);
void Add_Quantity_Shift(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                        float& v, std::int32_t k, float m, float d, std::int32_t& n);

/// The record of parameter number k: the first carrier with a positive multiplier fills
/// VALX(k), SVALX(k) and DVX(k) and sets its flag; later carriers leave them.
void Record_Parameter(Lsq_Work_Type& lsq, Recorded_Flags& recorded, std::int32_t k, float m, float value,
                      const Shift_Sigma_Type& s);

/// The record of parameter number k by its carrier `where`: the slot the parameter stands
/// for fills VALX(k), SVALX(k) and DVX(k) whatever its multiplier and whatever carrier came
/// before it, so that the parameter's value is that of the slot it is named after; another
/// carrier records as Record_Parameter does, until that slot is met.
void Record_Carrier(Lsq_Work_Type& lsq, const Codes_State_Type& codes, Recorded_Flags& recorded,
                    const Refined_Slot_Type& where, std::int32_t k, float m, float value, const Shift_Sigma_Type& s);

/// Shift_Quantity and Record_Parameter of one carrier: the slot takes its shift with relaxation
/// `relax`, and records its parameter when it is the first carrier with a positive multiplier.
Shift_Sigma_Type Shift_Carrier(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                               Codes_State_Type& codes, const Shift_Carrier_Type& c, float relax, std::int32_t& n,
                               Recorded_Flags& recorded);

/// Adds shift `d` to `v` within the limits of parameter k (multiplier `m`), recording a
/// clamp as entry n + 1 of the out-of-limits list JPOUT (+k upper, -k lower limit).
void APPLY_SHIFT(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                 float& v, float d, float m, std::int32_t k, std::int32_t& n);

/// Clears IANA of the refined parameters when box limits are in force (start of a cycle).
void Reset_Shift_Limits(const Model_Type& model, Lsq_Work_Type& lsq);

/// No bound on that side of a range.
inline constexpr float Unbounded = std::numeric_limits<float>::max();

/// Holds a quantity of parameter k at the edge of its range [low, high] (cycle_state.hpp)
/// after a guard (or, with `limit`, a box limit) set it to `value`; `step` is its shift per
/// unit of VX(k), the relaxation factor times its multiplier. The next cycles leave k out of
/// the normal equations while its solved shift would carry the quantity outside again.
/// Nothing for a quantity that is not refined (k = 0).
void Hold_At_Bound(const Model_Type& model, Cycle_State_Type& cycle, std::int32_t k, float value, float step, float low, float high, bool limit = false);

/// Hold_At_Bound of the carrier of slot `where` after a guard set its value: its number,
/// value and multiplier (times `relax` for the step) from the set of the refined parameters.
void Hold_Carrier(Model_Type& model, Cycle_State_Type& cycle, Codes_State_Type& codes, const Refined_Slot_Type& where, float relax, float low, float high);

/// Puts the parameters held at one of their box limits in this cycle (HELD_PARAMETERS)
/// into the out-of-limits list: their solved shift would take them out again.
void List_Held_Limits(const Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, std::int32_t& n);

/// The parameters held at the edge of their ranges in this cycle, with the value they are
/// held at, to .out when `listed` and to .sum when `final`; nothing when there is none.
void HELD_PARAMETERS_LIST(Cycle_State_Type& cycle, const Codes_State_Type& codes, bool listed, bool final);

/// Writes the out-of-limits list of the cycle (n entries) to .out, and to .sum when `final`.
void OUT_OF_LIMITS_LIST(const Lsq_Work_Type& lsq, Codes_State_Type& codes, std::int32_t n, bool final);

}  // namespace ks
