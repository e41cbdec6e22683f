// Vectors, quaternions and the trackball of the viewer, against scipy's rotations.
#include <gtest/gtest.h>

#include <cmath>

#include "programs/vantorel/tests/viewer_test_support.hpp"
#include "programs/vantorel/view_math.hpp"

namespace {

using vt::Quaternion;
using vt::Vec3;

// The result is length, angle in the xy plane from +x, and elevation above that plane, both angles
// in degrees: {1, 1, 0} gives 1.4142135, 45, 0. The zero vector has no direction and is expected
// to give the angles of +z, 0 and 90.
TEST(View_Math, DirectionAnglesOrientGlyphsAlongAVector) {
  struct Case { Vec3 v, expect; };
  const Case cases[] = {{{0, 0, 0}, {0, 0, 90}},   {{0, 0, 2}, {2, 0, 90}},    {{0, -1, 0}, {1, -90, 0}},
                        {{-1, 0, 0}, {1, 180, 0}}, {{1, 1, 0}, {1.4142135f, 45, 0}}, {{0, 0, -3}, {3, 0, -90}}};
  for (const Case& c : cases) {
    const Vec3 d = vt::Direction_Angles(c.v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], c.expect[k], 2e-5) << c.v[0] << " " << c.v[1] << " " << c.v[2];
  }
}

TEST(View_Math, UnitVectorOfZeroIsZeroNotUndefined) {
  // Exact equality also rules out 0/0, since a NaN compares unequal to everything.
  EXPECT_EQ(vt::Unit_Vector({0, 0, 0}), (Vec3{0, 0, 0}));
  const Vec3 u = vt::Unit_Vector({3, 0, 4});
  EXPECT_FLOAT_EQ(u[0], 0.6f);
  EXPECT_FLOAT_EQ(u[2], 0.8f);
  EXPECT_FLOAT_EQ(vt::Dot_Product({1, 2, 3}, {4, 5, 6}), 32.0f);
}

// The scalar part comes first in both arguments. The sign of the four-component dot product turns
// b to a's side before the components are compared; b must hold at least four numbers.
void Expect_Same_Rotation(const Quaternion& a, const std::vector<float>& b, float tol, const std::string& what) {
  // q and -q are one rotation.
  const float sign = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]) < 0 ? -1.0f : 1.0f;
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], sign * b[k], tol) << what << " component " << k;
}

TEST(View_Math, QuaternionsAgreeWithScipy) {
  int products = 0, axes = 0;
  for (const auto& row : vt_test::Reference_Rows("quaternions.txt")) {
    const std::string kind = vt_test::Trim(row[0]);
    if (kind == "product") {
      const auto a = vt_test::Floats(row[1]), b = vt_test::Floats(row[2]), ab = vt_test::Floats(row[3]);
      Expect_Same_Rotation(vt::Quat_Product({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}), ab, 2e-6f, "product");
      ++products;
    } else if (kind == "angle_axis") {
      const float angle = vt_test::Floats(row[1])[0];
      const auto axis = vt_test::Floats(row[2]), q = vt_test::Floats(row[3]), m = vt_test::Floats(row[4]);
      const Quaternion mine = vt::Quat_From_Angle_Axis(angle, {axis[0], axis[1], axis[2]});
      Expect_Same_Rotation(mine, q, 2e-6f, "angle-axis " + row[1]);
      const auto matrix = vt::Quat_To_Matrix(mine);  // column-major
      // The result is a 4x4 matrix stored by columns, the reference a 3x3 stored by rows: for r =
      // 0, c = 1 the entries are matrix[4] and m[1].
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(matrix[4 * c + r], m[3 * r + c], 3e-6) << "matrix " << r << c;
      // Back to angle and axis: the same rotation again.
      float back = 0;
      Vec3 back_axis{};
      vt::Quat_To_Angle_Axis(mine, back, back_axis);
      // Quaternions are compared instead of angle and axis, because a negated angle about the
      // negated axis is the same rotation.
      Expect_Same_Rotation(vt::Quat_From_Angle_Axis(back, back_axis), q, 2e-5f, "round trip " + row[1]);
      ++axes;
    }
  }
  // The counts make a short or empty reference table fail; without them the loop would check
  // nothing and pass.
  EXPECT_EQ(products, 6);
  EXPECT_EQ(axes, 5);
}

TEST(View_Math, IdentityAndZeroAxisEdgeCases) {
  EXPECT_EQ(vt::Quat_From_Angle_Axis(73.0f, {0, 0, 0}), (Quaternion{1, 0, 0, 0}));
  // Both outputs start non-zero, so the checks below show that the call writes them for the
  // identity.
  float angle = 1;
  Vec3 axis{1, 1, 1};
  vt::Quat_To_Angle_Axis({1, 0, 0, 0}, angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, (Vec3{0, 0, 0}));
  EXPECT_EQ(vt::Quat_To_Matrix({1, 0, 0, 0}), (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  const Vec3 r = vt::Quat_Rotate_Vector(vt::Quat_From_Angle_Axis(90, {0, 0, 1}), {1, 0, 0});
  EXPECT_NEAR(r[0], 0, 1e-6);
  EXPECT_NEAR(r[1], 1, 1e-6);
}

TEST(View_Math, TrackballPointsAndRotations) {
  const Vec3 centre = vt::Trackball_Point(50, 50, 100, 100);
  EXPECT_EQ(centre, (Vec3{0, 0, 1}));
  const Vec3 rim = vt::Trackball_Point(-5, -5, 100, 100);  // outside: on the rim, pixel y runs down
  EXPECT_NEAR(rim[0], -std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(rim[1], std::sqrt(0.5f), 1e-6);
  EXPECT_EQ(rim[2], 0.0f);
  EXPECT_EQ(vt::Trackball_Rotation(centre, centre), (Quaternion{1, 0, 0, 0}));
  // From the left rim to the centre: 112.5 sqrt(2) degrees about +y.
  const Quaternion q = vt::Trackball_Rotation(vt::Trackball_Point(0, 50, 100, 100), centre);
  float angle = 0;
  Vec3 axis{};
  vt::Quat_To_Angle_Axis(q, angle, axis);
  // sqrt(2) is the straight distance from (-1, 0, 0) to (0, 0, 1), so the expected turn is about
  // 159.1 degrees, more than the 90 degrees of arc between the points.
  EXPECT_NEAR(angle, 112.5f * std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR(axis[1], 1.0f, 1e-5);
  // Opposite rim points are parallel: no rotation.
  EXPECT_EQ(vt::Trackball_Rotation({-1, 0, 0}, {1, 0, 0}), (Quaternion{1, 0, 0, 0}));
}

}  // namespace
