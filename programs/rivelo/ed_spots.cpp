// ed_spots.cpp
// The spots of electron-diffraction planes: every plane that takes part is laid out in
// the 3-D view, its first basis vector along x, its second in the plane, the whole net
// tilted about x by the plane's reference angle, and its points within the resolution
// sphere become spots.
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/rivelo/viewer_internal.hpp"

namespace rivelo {

namespace {

using namespace internal;

bool Takes_Part(const ED_Plane& p) { return (p.State & 1) != 0; }

/// The net bounds of a plane, missing for a zero or unusable basis length.
std::array<std::optional<int32_t>, 2> Plane_Bounds(const ED_Plane& p, float s_max) {
  if (!(p.U1 > 0.0f) || !(p.U2 > 0.0f)) return {std::nullopt, std::nullopt};
  return {Nint_Bound(s_max / p.U1), Nint_Bound(s_max / p.U2)};
}

}  // namespace

void Make_ED_Spots(Viewer_Model_Type& model, std::array<ED_Plane, Max_ED_Planes>& planes, int32_t n_planes,
                   float d_min, const std::optional<Mat3>& rotation) {
  const float s_max = 1.0f / d_min;
  const int32_t n = std::clamp(n_planes, 0, Max_ED_Planes);
  for (ED_Plane& p : planes) p.Spot1 = p.Spot2 = 0;

  int64_t capacity = 0;
  for (int32_t k = 0; k < n; ++k) {
    const ED_Plane& p = planes[static_cast<std::size_t>(k)];
    if (!Takes_Part(p)) continue;
    const auto [l1, l2] = Plane_Bounds(p, s_max);
    if (!l1 || !l2) {
      *model.Console << orvl::Fortran_Write("(a,i3,a)", " => Reciprocal plane #", k + 1,
                                            " has a basis vector of zero length: skipped")
                     << '\n';
      continue;
    }
    capacity += Box_Capacity({l1, l2});
    if (capacity > Max_Points) {
      Refuse_Capacity(model, capacity);
      return;
    }
  }
  Reset_Spots(model, capacity);

  int32_t c = 0;
  for (int32_t k = 0; k < n; ++k) {
    ED_Plane& p = planes[static_cast<std::size_t>(k)];
    if (!Takes_Part(p)) continue;
    const auto [l1, l2] = Plane_Bounds(p, s_max);
    if (!l1 || !l2) continue;
    const int32_t m1 = *l1 + 1, m2 = *l2 + 1;
    const float cos_g = orvl::Cos_Deg_sp(p.Angle), sin_g = orvl::Sin_Deg_sp(p.Angle);
    const Mat3 r = orvl::Rotation_Matrix_X(p.Ref_Angle, "D");
    for (int32_t i = -m1; i <= m1; ++i)
      for (int32_t j = -m2; j <= m2; ++j) {
        if (i == 0 && j == 0) continue;
        const float x = static_cast<float>(i) * p.U1 + static_cast<float>(j) * p.U2 * cos_g;
        const float y = static_cast<float>(j) * p.U2 * sin_g;
        const float q2 = x * x + y * y;
        if (!(q2 <= s_max * s_max) || !(q2 > 0.0f)) continue;
        ++c;
        if (i == 1 && j == 0) p.Spot1 = c;
        if (i == 0 && j == 1) p.Spot2 = c;
        const Vec3 xyz = Apply(r, Vec3{x, y, 0.0f});
        const std::size_t at = Spot_Index(c);
        model.Spot_Val[at] = {xyz[0], xyz[1], xyz[2], 10.0f * static_cast<float>(k + 1), 1.0f / std::sqrt(q2)};
        model.Spot_Tag[at] = Inside_Limits(model, xyz);
      }
  }
  if (rotation && c > 0) Rotate_Spots(model, c, *rotation);
  model.N_Spots = c;
  model.Spot_Capacity = static_cast<int32_t>(capacity);
  *model.Console << orvl::Fortran_Write("(a,f8.3,a,i6)", " => D_min=", d_min, "   N_refobs=", c) << '\n';
}

}  // namespace rivelo
