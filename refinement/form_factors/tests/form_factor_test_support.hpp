// form_factor_test_support.hpp
// What the tests of the form-factor models share: a model context with a quiet message
// writer and empty species slots, and a set of tabulated <j0> … <j6> coefficients.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/form_factors/orbital_models.hpp"
#include "refinement/messages/messages.hpp"

namespace ks::test {

struct Model_Fixture {
  Messages_Type messages;
  Species_Slots_Type slots;
  Model_Context_Type context{messages, slots};
};

/// Four groups (A, a, B, b, C, c, D) of <j0>, <j2>, <j4>, <j6>.
inline constexpr std::array<float, 28> JL_COEFFICIENTS{0.4f, 12.f, 0.5f, 4.f, 0.1f, 1.f, 0.0f,
                                                       1.5f, 9.f,  0.8f, 3.f, 0.2f, 1.f, 0.01f,
                                                       0.7f, 8.f,  0.3f, 2.f, 0.1f, 1.f, 0.002f,
                                                       0.2f, 6.f,  0.1f, 2.f, 0.05f, 1.f, 0.001f};

/// Puts the coefficients into species slot `species`.
inline void Set_Coefficients(Species_Slots_Type& slots, std::int32_t species) {
  std::copy(JL_COEFFICIENTS.begin(), JL_COEFFICIENTS.end(), slots.Coef(species).begin());
}

}  // namespace ks::test
