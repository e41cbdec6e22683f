// becker_coppens.cpp
// The Becker-Coppens extinction factor from explicit arguments.
#include "refinement/extinction/becker_coppens.hpp"

#include <cmath>

namespace ks {
namespace {

/// The smallest mosaic spread the Becker-Coppens factor takes: a spread of 0 is the limit of
/// a very broad mosaic (y = 1), reached here without dividing by 0.
constexpr float Least_Mosaic_Spread = 1.0e-6f;

}  // namespace

void BECKER_COPPENS_EXT(float Q, const std::array<float, 4>& C, float r, float g, std::int32_t type, float& y,
                        float* dy_dr, float* dy_dg) {
  const float c0 = C[0], c1 = C[1], A = C[2], B = C[3];
  if (std::fabs(g) < Least_Mosaic_Spread) g = Least_Mosaic_Spread;
  const float f = 1.5f * r / c1;
  float p = 0.0f, wp = 0.0f;
  if (type == 1) {
    p = 1.0f / std::sqrt(1.0f + f * f / (2.0f * g * g));
    wp = f * p / (2.0f * g * g);
  } else if (type == 2) {
    p = 1.0f / (1.0f + f / (1.5f * g));
    wp = 1.0f / (1.5f * g);
  }
  // x = c0 Q r p / c1; x / r is formed directly, so that r = 0 needs no division by r.
  const float x_r = c0 * Q * p / c1;
  const float x = x_r * r;
  y = 1.0f / std::sqrt(1.0f + 2.0f * x + A * x * x / (1.0f + B * x));
  if (dy_dr == nullptr && dy_dg == nullptr) return;
  const float bx = 1.0f + B * x;
  const float dy_dx = -y * y * y * (1.0f + A * x * (1.0f + 0.5f * B * x) / (bx * bx));
  if (dy_dr != nullptr) *dy_dr = dy_dx * x_r * (1.0f - f * p * wp);
  if (dy_dg != nullptr) *dy_dg = dy_dx * wp * x * p * f / g;
}

}  // namespace ks
