// profile_store.hpp
// The one place where the profile meets the control values of the parameter store: the
// settings records of a pattern and of a phase in a pattern are loaded from the store's
// named items once per pattern and cycle, and what the resolution file overrides is written
// back; the refinement codes of the parameter slots are read here.
#pragma once
#include <cstdint>
#include <span>

#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/profile/profile_settings.hpp"

namespace ks {

/// The control values of pattern `pat` (1..NPATT) that the profile reads.
Pattern_Settings_Type Load_Pattern_Settings(const Model_Type& model, const Patterns_Type& patterns, const Profile_Work_Type& profile_work, std::int32_t pat);

/// Writes back the pattern items that the resolution file of pattern `pat` overrides.
void Store_Resolution_Settings(Model_Type& model, std::int32_t pat, const Pattern_Settings_Type& s,
                               const Resolution_Data_Type& r);

/// The control values of phase `ph` (1..NPHT) in pattern `pat` that the profile reads.
Phase_Settings_Type Load_Phase_Settings(const Model_Type& model, std::int32_t ph, std::int32_t pat);

/// A refined parameter of a slot: its number (0 = fixed) and multiplier.
struct Param_Ref_Type {
  std::int32_t Number = 0;
  float Mult = 0.0f;
};

/// Number and multiplier of a slot of a code table: the multiplier is the code itself once
/// the tables are split, otherwise the code word less ten times the number (signed).
inline Param_Ref_Type Param_Ref(const Model_Type& model, const Param_Slot_Type& s) {
  if (s.Number <= 0) return {};
  if (model.CODES_SPLIT) return {s.Number, s.Code};
  const float a = s.Code < 0.0f ? -s.Code : s.Code;
  float m = a - 10.0f * static_cast<float>(s.Number);
  if (s.Code < 0.0f) m = -m;
  return {s.Number, m};
}

/// Adds the derivative v of a slot to deriv (1-based) at the slot's parameter, times its
/// multiplier; nothing for a fixed slot.
inline void Add_Derivative(std::span<float> deriv, const Param_Ref_Type& ref, float v) {
  if (ref.Number > 0 && static_cast<std::size_t>(ref.Number) < deriv.size()) deriv[ref.Number] += ref.Mult * v;
}

}  // namespace ks
