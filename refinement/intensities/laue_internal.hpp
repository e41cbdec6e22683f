// laue_internal.hpp
// What the Laue routines of this area share: the block of a phase's entries in a pattern, the
// unpacked indices of an entry, the scattering vector of a reflection with its propagation
// vector, the scale slot of a reflection code, and the room of the correction list.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/laue_lists.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks::laue_detail {

/// The entries First..Last of phase ph in pattern K (empty when Last < First), stored from
/// MaxREFLX downwards phase after phase.
struct Block_Type {
  std::int32_t First = 1;
  std::int32_t Last = 0;
};
Block_Type Phase_Block(const Limits_Type& limits, const Reflections_Type& reflections, std::int32_t K, std::int32_t ph);

/// h, k, l of the packed code of an entry.
std::array<std::int32_t, 3> Unpack(std::int32_t packed);

/// hkl plus propagation vector kv of phase ph (kv 0, or beyond the phase's vectors: hkl).
std::array<float, 3> Scattering_Vector(const Model_Type& model, std::int32_t ph, const std::array<std::int32_t, 3>& hkl,
                                       std::int32_t kv);

/// Slot of the scale factor of reflection code n (0 counting as 1); 0 above 24.
std::int32_t Scale_Slot(std::int32_t n);

/// Makes the correction list hold at least n entries; new entries get the factors 1.0 and
/// hkl 0, what it held stays. False when the storage cannot be obtained.
bool Reserve_Correction_List(Laue_Lists_Type& laue, std::int32_t n);

/// Sets every factor of the correction list to 1.0 and every hkl to 0 (the wavelengths stay).
void Reset_Correction_List(Laue_Lists_Type& laue);

}  // namespace ks::laue_detail
