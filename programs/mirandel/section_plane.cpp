// section_plane.cpp
// The plane through three points of the map view.
#include "programs/mirandel/section_plane.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/resources.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/mirandel/map_view.hpp"
#include "programs/mirandel/mirandel_ids.hpp"
#include "programs/mirandel/view_geometry.hpp"
#include "kit/program_messages.hpp"

namespace mv {
namespace {

// Builds a general section plane from three fractional points. Define_Plane asks for them,
// Point_Of_Text reads each field, and Set_Plane_Through_Points converts them to Cartesian, forms
// the normal and stores angles, box and offset in m.view. Only an accepted plane switches plane_on
// and leads to a redraw; the other results end in a message.
constexpr double Degrees = 57.29577951308232;

/// The point as the dialog shows it again: three (f12.4) numbers, three blanks apart,
/// left-aligned in 40 characters.
std::string Point_Text(const std::array<float, 3>& p) {
  std::string t;
  for (std::size_t k = 0; k < 3; ++k) {
    if (k) t += "   ";
    t += orvl::Trim_Text(orvl::Fortran_Write("(f12.4)", p[k]));
  }
  const auto first = t.find_first_not_of(' ');
  t = first == std::string::npos ? std::string() : t.substr(first);
  t.resize(40, ' ');
  return t;
}

}  // namespace

std::optional<std::array<float, 3>> Point_Of_Text(const std::string& text) {
  // GETNUM grows its arrays to every number of the line, so that a field of four or more
  // numbers is counted rather than written past the three a point has.
  std::vector<float> v;
  std::vector<int32_t> iv;
  int32_t n = 0;
  // Reads at most the first 80 characters. The error state is checked right after the call,
  // together with the count.
  orvl::GETNUM(text.substr(0, std::min<std::size_t>(text.size(), 80)), v, iv, n);
  if (orvl::Text_Error() || n != 3) return std::nullopt;
  return std::array<float, 3>{v[0], v[1], v[2]};
}

Plane_Result Set_Plane_Through_Points(Mirandel_Type& m, const std::array<std::array<float, 3>, 3>& points, float radius) {
  Graphics_Parameters& g = m.view;
  g.plane_theta = g.plane_phi = 0.0f;
  std::array<Vec3, 3> c{};
  for (std::size_t k = 0; k < 3; ++k) c[k] = Frac_To_Cart_Map(m.input.cell, points[k]);
  // Two edges from the first point; their cross product is the normal. It is stored unnormalised,
  // its length being twice the area of the triangle.
  const Vec3 u{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
  const Vec3 w{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
  const Vec3 n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  g.plane_normal = n;
  const float t = Snap_Tolerance;
  // A normal along z means a section that the ordinary z layers already show, so no plane is set.
  if (std::fabs(n[0]) <= t && std::fabs(n[1]) <= t && std::fabs(n[2]) >= t) return Plane_Result::Perpendicular_To_Z;
  const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
  // Points that coincide or lie on one line give a vanishing cross product.
  if (len <= t) return Plane_Result::Not_A_Plane;
  // Brings the angle into 0 to 360 degrees: -90 becomes 270.
  g.plane_phi = static_cast<float>(std::fmod(std::atan2(n[1], n[0]) * Degrees + 360.0, 360.0));
  // The clamp keeps a rounding error such as 1.0000001 from making acos return NaN.
  g.plane_theta = static_cast<float>(std::fmod(std::acos(std::clamp(n[2] / len, -1.0, 1.0)) * Degrees + 360.0, 360.0));
  std::array<Vec3, 3> p{};
  // Comes after the normal and angles are stored, since the conversion is handed the view that
  // holds them.
  for (std::size_t k = 0; k < 3; ++k) p[k] = Cart_To_Plane(g, c[k]);
  // The middle of the extremes, not the mean: 0, 1 and 4 give 2. This centres the box on the
  // extent of the points.
  auto mid = [&](int a) {
    const auto [lo, hi] = std::minmax({p[0][a], p[1][a], p[2][a]});
    return 0.5f * (lo + hi);
  };
  const float cx = mid(0), cy = mid(1);
  g.plane_box = {cx - radius, cx + radius, cy - radius, cy + radius};
  // The points share their third coordinate in the plane's system, apart from rounding, so one of
  // them is enough.
  g.plane_offset = p[2][2];
  g.plane_radius = radius;
  g.plane_on = true;
  for (std::size_t k = 0; k < 3; ++k) g.plane_point_text[k] = Point_Text(points[k]);
  return Plane_Result::Shown;
}

void Define_Plane(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  g.plane_theta = g.plane_phi = 0.0f;
  if (!kit::Load_Dialog(Plane_Dialog)) return;
  for (std::size_t k = 0; k < 3; ++k) kit::Put_Text(Plane_Point_Fields[k], orvl::Trim_Text(g.plane_point_text[k]));
  kit::Put_Real(Plane_Radius_Field, g.plane_radius, "F6.2");
  std::array<std::array<float, 3>, 3> points{};
  float radius = g.plane_radius;
  for (;;) {
    const int32_t answer = kit::Show_Modal(Plane_Dialog);
    kit::Select_Dialog(Plane_Dialog);
    if (answer != kit::Id_Ok) {
      kit::Unload_Dialog(Plane_Dialog);
      return;
    }
    // A field that does not hold exactly three numbers counts as the origin (0, 0, 0).
    for (std::size_t k = 0; k < 3; ++k)
      points[k] = Point_Of_Text(kit::Get_Text(Plane_Point_Fields[k])).value_or(std::array<float, 3>{});
    // An unreadable or non-positive radius brings the dialog up again; the points are read afresh
    // each time.
    if (kit::Get_Real(Plane_Radius_Field, radius) && radius > 0.0f) break;
  }
  kit::Unload_Dialog(Plane_Dialog);
  switch (Set_Plane_Through_Points(m, points, radius)) {
    case Plane_Result::Perpendicular_To_Z: kit::Info_Message("For these points you don\xEF\xBF\xBDt need define a plane"); return;
    case Plane_Result::Not_A_Plane: kit::Info_Message("The points aren\xEF\xBF\xBDt defining a plane"); return;
    case Plane_Result::Shown: break;
  }
  Redraw_View(m);
}

}  // namespace mv
