// viewer_internal.cpp
// Helpers shared by the viewer's sources.
#include "programs/rivelo/viewer_internal.hpp"

#include <limits>

#include "kit/program_messages.hpp"

namespace rivelo::internal {

std::optional<int32_t> Nint_Bound(float x) {
  // The finiteness test is needed because a NaN would pass the size comparison; the 1e8 cap keeps
  // the result inside int32_t.
  if (!std::isfinite(x) || std::fabs(x) > 1.0e8f) return std::nullopt;
  return Nint(x);
}

int64_t Box_Capacity(std::initializer_list<std::optional<int32_t>> bounds) {
  int64_t capacity = 1;
  for (const std::optional<int32_t>& b : bounds) {
    if (!b) return 0;
    // Bounds of 3, 3 and 1 give 9 * 9 * 5 = 405.
    capacity *= 2 * static_cast<int64_t>(*b) + 3;
    // Stopping at once keeps two negative factors from multiplying to a plausible count.
    if (capacity <= 0) return 0;
    // Leaving early prevents 64-bit overflow, so the value returned may be only a partial product.
    if (capacity > Max_Points) return capacity;
  }
  return capacity;
}

void Fail(Viewer_Model_Type& model, const std::string& message) {
  kit::Error_Message(message);
  model.Read_Status = -1;
}

void Refuse_Capacity(Viewer_Model_Type& model, int64_t capacity) {
  if (capacity <= 0)
    Fail(model, "Number of estimated reflections was zero!");
  else
    Fail(model, "Too many reflections estimated: more than " + std::to_string(Max_Points) +
                    ". Please increase the minimum d-spacing!");
}

void Rotate_Spots(Viewer_Model_Type& model, int32_t n, const Mat3& rotation) {
  for (int32_t i = 0; i < n; ++i) {
    std::array<float, 5>& s = model.Spot_Val[static_cast<std::size_t>(i)];
    // Held apart because each new component needs all three old ones; s[3] and s[4] stay
    // unchanged.
    const Vec3 r = Apply(rotation, Vec3{s[0], s[1], s[2]});
    s[0] = r[0];
    s[1] = r[1];
    s[2] = r[2];
  }
}

void Reset_Spots(Viewer_Model_Type& model, int64_t n) {
  // A negative n empties the arrays; N_Spots is not updated here.
  const auto count = static_cast<std::size_t>(n > 0 ? n : 0);
  model.Spot_Val.assign(count, std::array<float, 5>{});
  model.Spot_Hkl.assign(count, Hkl_Vector{});
  model.Spot_Tag.assign(count, false);
}

bool Inside_Limits(const Viewer_Model_Type& model, const Vec3& p) {
  // The negated test makes a NaN coordinate count as outside.
  for (std::size_t i = 0; i < 3; ++i)
    if (!(p[i] >= model.XYZ_Limits[i] && p[i] <= model.XYZ_Limits[i + 3])) return false;
  return true;
}

}  // namespace rivelo::internal
