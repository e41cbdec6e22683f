// profile_store.hpp
// The one place where the profile meets the control values of the parameter store:
// the settings records of each pattern and of each phase in each pattern, and the
// refinement codes of the parameter slots.
#pragma once
#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/profile/profile_settings.hpp"

namespace ks {

/// The control values of pattern `pat` (1..NPATT) that the profile reads and the
/// resolution-file reader overrides.
Pattern_Settings_Type& Pattern_Settings(std::int32_t pat);

/// The control values of phase `ph` (1..NPHT) in pattern `pat` that the profile reads.
Phase_Settings_Type& Phase_Settings(std::int32_t ph, std::int32_t pat);

/// A refined parameter of a slot: its number (0 = fixed) and multiplier.
struct Param_Ref_Type {
  std::int32_t Number = 0;
  float Mult = 0.0f;
};

/// Number and multiplier of a slot of a code table (code = 10 number + multiplier, signed).
inline Param_Ref_Type Param_Ref(const Param_Slot_Type& s) {
  if (s.Number <= 0) return {};
  const float a = s.Code < 0.0f ? -s.Code : s.Code;
  float m = a - 10.0f * static_cast<float>(s.Number);
  if (s.Code < 0.0f) m = -m;
  return {s.Number, m};
}

}  // namespace ks
