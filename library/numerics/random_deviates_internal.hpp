// random_deviates_internal.hpp
// Shared by the sources of the random-deviates module.
#pragma once
#include <cmath>
#include <cstdint>
#include <string_view>

#include "library/math/general_maths.hpp"
#include "library/math/error_state.hpp"
#include "library/numerics/random_deviates.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

}  // namespace orvl

namespace orvl::random_detail {

inline constexpr float Tiny = 1.17549435e-38f;  // smallest normal single
inline constexpr float Huge = 3.40282347e+38f;  // largest single

/// A uniform deviate u > 0.
inline float Uniform_Positive() {
  float u;
  do u = Random_Uniform();
  while (!(u > 0.0f));
  return u;
}

/// Integer part (truncation toward zero); saturates at the 4-byte limits.
inline int32_t Int_Part(double x) { return Saturated_Int32(x); }

}  // namespace orvl::random_detail
