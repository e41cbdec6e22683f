// reflection_codes.hpp
// The packed code of a reflection in the reflection tables (IREFS): indices h, k, l offset
// by 128 in one byte each, the wavelength code in the next three bits and the phase above
// them; phases 9 to 16 are stored as negative codes.
#pragma once
#include <cstdint>
#include <cstdlib>

namespace ks {

/// Indices, wavelength code and phase of a packed reflection code.
struct Reflection_Code_Type {
  std::int32_t H = 0, K = 0, L = 0, Code = 0, Phase = 0;
};

inline Reflection_Code_Type Decode_Reflection(std::int32_t c) {
  const std::int64_t a = std::llabs(static_cast<std::int64_t>(c));
  Reflection_Code_Type r;
  r.L = static_cast<std::int32_t>(a % 256) - 128;
  r.K = static_cast<std::int32_t>(a / 256 % 256) - 128;
  r.H = static_cast<std::int32_t>(a / 65536 % 256) - 128;
  r.Code = static_cast<std::int32_t>(a / (1 << 24) % 8);
  const std::int32_t q = c / (1 << 27);
  r.Phase = q >= 0 ? q : 8 - q;
  return r;
}

}  // namespace ks
