// real_gaunt.cpp
// Look-ups in the generated table of real Gaunt coefficients.
#include "refinement/form_factors/real_gaunt.hpp"

#include <algorithm>

namespace ks {

// Cuts the generated table to the run of one orbital order and decodes its component numbers into
// m and kind. The search ends at the first other order, so entries of equal l must stand together.
std::span<const Real_Gaunt_Entry> Real_Gaunt_Entries(std::int32_t l) {
  const auto first = std::find_if(REAL_GAUNT_TABLE.begin(), REAL_GAUNT_TABLE.end(),
                                  [l](const Real_Gaunt_Entry& e) { return e.l == l; });
  const auto last = std::find_if(first, REAL_GAUNT_TABLE.end(), [l](const Real_Gaunt_Entry& e) { return e.l != l; });
  return {first, last};
}

Harmonic_Index Density_Harmonic(std::int32_t L, std::int32_t K) {
  if (K == 0) return {L, 0, 1};
  return {L, (K + 1) / 2, K % 2 == 1 ? 1 : -1};
}

Harmonic_Index Orbital_Component(std::int32_t l, std::int32_t k) {
  if (k == 2 * l + 1) return {l, 0, 1};
  // For l = 2, k = 4 gives m = 1, sine.
  return {l, l - (k - 1) / 2, k % 2 == 1 ? 1 : -1};
}

}  // namespace ks
