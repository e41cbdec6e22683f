// extinction.cpp
// Extinction factors of integrated intensities.
#include "refinement/intensities/extinction.hpp"

#include <cmath>
#include <cstdlib>

#include "refinement/dims/kestrane_params.hpp"

namespace ks {
namespace {

/// The multiplier of the factor: the expanded propagation vectors of a satellite of an
/// EFF_MOMENT phase given in +k/-k pairs, and the own factor of a time-of-flight reflection.
float Multiplier(std::int32_t K, std::int32_t r, std::int32_t ph) {
  const Phase_Items_Type& it = Phase_Data_Set(ph).Items;
  float d = 1.0f;
  if (it.Nvk_Marker == 1 && it.EFF_MOMENT != 0 && IHKL(r, K) != 0) d = static_cast<float>(it.Nvk);
  if (Phase_Pattern_Data(ph, K).Items.Jtyp == -1 && REFS(r, 6, K) > 0.0f) d *= REFS(r, 6, K);
  return d;
}

}  // namespace

void EXTINCTION_CORR(std::int32_t K, std::int32_t r, std::int32_t ph, const std::array<float, 3>& H, float /*s2*/,
                     float /*lambda*/) {
  const float d = Multiplier(K, r, ph);
  if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) {
    CORR(r, K) = d;
    return;
  }
  if (std::abs(Phase_Pattern_Data(ph, K).Items.INT_DATA_TYPE) > 1) {
    CORR(r, K) = REFS(r, 1, K);
    return;
  }
  CORR(r, K) = d;
}

}  // namespace ks
