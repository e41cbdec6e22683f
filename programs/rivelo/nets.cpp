// nets.cpp
// Reciprocal nets through the origin and their Cartesian frames: the frame that puts u
// along x and v in the x-y plane, the net points within the resolution limit, and the
// reciprocal axes of every cell in its own frame.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "programs/rivelo/viewer_internal.hpp"

namespace rivelo {

namespace {

using namespace internal;

/// The candidates of the third vector of a frame, in the order they are tried.
constexpr std::array<Vec3, 16> Third_Vector_Candidates = {{
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {-1, 1, 0}, {-1, 0, 1},
    {0, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1},
}};

float Norm_GR(const Vec3& x, const orvl::Real_Matrix_Type& gr) { return orvl::Norm_With_MetricR(x, gr); }
float Scalar_GR(const Vec3& x, const Vec3& y, const orvl::Real_Matrix_Type& gr) {
  return orvl::Scalar_With_MetricR(x, y, gr);
}

/// The first candidate w with |w.(u x v)| > 0.1, turned so that the triple product is
/// positive; the last candidate when none qualifies. `t` receives the triple product.
Vec3 Third_Vector(const Vec3& u, const Vec3& v, float& t) {
  for (const Vec3& w : Third_Vector_Candidates) {
    t = orvl::Triple_ProductR(w, u, v);
    if (t > 0.1f) return w;
    if (t < -0.1f) return {-w[0], -w[1], -w[2]};
  }
  return Third_Vector_Candidates.back();
}

Mat3 From_Columns(const Vec3& a, const Vec3& b, const Vec3& c) {
  return {{{a[0], b[0], c[0]}, {a[1], b[1], c[1]}, {a[2], b[2], c[2]}}};
}

}  // namespace

Mat3 Net_Frame(Viewer_Model_Type& model, const Vec3& u, const Vec3& v, const orvl::Cell_Type& cell) {
  const orvl::Real_Matrix_Type gr(cell.GR);
  const float a = Norm_GR(u, gr), b = Norm_GR(v, gr);
  const float cos_g = Scalar_GR(u, v, gr) / (a * b);
  const float sin_g = std::sqrt(1.0f - std::min(1.0f, cos_g * cos_g));
  model.Axis_Scale = 0.7f * a;

  float t = 0.0f;
  const Vec3 w = Third_Vector(u, v, t);
  const float c = Norm_GR(w, gr);
  const float cos_uw = Scalar_GR(u, w, gr) / (a * c);
  const float cos_vw = Scalar_GR(v, w, gr) / (b * c);
  const float h = std::fabs(t) * std::sqrt(orvl::Determ_3x3R(cell.GR)) / (sin_g * a * b * c);
  // The component of w within the net's plane perpendicular to u, with its sign: negative
  // for the c* of a cell with cos(alpha*) < cos(beta*) cos(gamma*). Projected from the
  // angles rather than taken from the other two components, so that it is exactly zero
  // where w is perpendicular to that direction.
  const float y_w = c * (cos_vw - cos_g * cos_uw) / sin_g;
  const Mat3 e = From_Columns({a, 0.0f, 0.0f}, {b * cos_g, b * sin_g, 0.0f}, {c * cos_uw, y_w, c * h});
  return orvl::Multiply(e, orvl::Invert_3x3_Cofactor(From_Columns(u, v, w)));
}

Mat3 Net_Frame(Viewer_Model_Type& model, const Vec3& u, const Vec3& v, const Vec3& /*unused*/,
               const orvl::Cell_Type& cell) {
  return Net_Frame(model, u, v, cell);
}

void Build_Net(Viewer_Model_Type& model, const Vec3& u, const Vec3& v, float d_min) {
  const orvl::Cell_Type& cell = model.Cells[0];
  const Mat3 f = Net_Frame(model, u, v, cell);
  const orvl::Real_Matrix_Type gr(cell.GR);
  const float s_max = 1.0f / d_min;
  const std::optional<int32_t> l1 = Nint_Bound(s_max / Norm_GR(u, gr));
  const std::optional<int32_t> l2 = Nint_Bound(s_max / Norm_GR(v, gr));
  const int64_t capacity = Box_Capacity({l1, l2});
  if (capacity <= 0 || capacity > Max_Points) {
    Refuse_Capacity(model, capacity);
    return;
  }
  orvl::Init_Hkl_List(model.Net_List, static_cast<int32_t>(capacity));
  model.Net_Xyz.assign(static_cast<std::size_t>(capacity), Vec3{});

  int32_t n = 0;
  for (int32_t i = -(*l1 + 1); i <= *l1 + 1; ++i) {
    for (int32_t j = -(*l2 + 1); j <= *l2 + 1; ++j) {
      if (i == 0 && j == 0) continue;
      const Vec3 h{static_cast<float>(i) * u[0] + static_cast<float>(j) * v[0],
                   static_cast<float>(i) * u[1] + static_cast<float>(j) * v[1],
                   static_cast<float>(i) * u[2] + static_cast<float>(j) * v[2]};
      const float k = Norm_GR(h, gr);
      if (!(1.0f / k >= d_min)) continue;
      orvl::Hkl_Refl_Type& r = model.Net_List.Ref[static_cast<std::size_t>(n)];
      r.H = {Nint(h[0]), Nint(h[1]), Nint(h[2])};
      r.S = 1.0f / k;
      model.Net_Xyz[static_cast<std::size_t>(n)] = Apply(f, h);
      ++n;
    }
  }
  model.Net_List.NRef = n;
  model.Net_List.Ref.resize(static_cast<std::size_t>(n));
  model.Net_Xyz.resize(static_cast<std::size_t>(n));
}

void Build_Cell_Axes(Viewer_Model_Type& model) {
  const int32_t n = std::clamp(model.N_Cells, 0, Max_Cells);
  for (int32_t k = 0; k < n; ++k) {
    const Mat3 f = Net_Frame(model, {1, 0, 0}, {0, 1, 0}, model.Cells[static_cast<std::size_t>(k)]);
    const std::size_t row = 4 * static_cast<std::size_t>(k);
    model.Cell_Axes[row] = Vec3{};
    for (std::size_t j = 0; j < 3; ++j) model.Cell_Axes[row + 1 + j] = orvl::Column(f, j);
    if (k == 0) model.Cart_To_Hkl = orvl::Invert_3x3_Cofactor(f);
  }
  model.Cell_Axes_View = model.Cell_Axes;
}

}  // namespace rivelo
