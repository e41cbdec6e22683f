// Tests of the plane through three points: normal, angles, box, offset and point texts;
// the plane's samples against numpy are in test_view_geometry.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "programs/mirandel/section_plane.hpp"
#include "programs/mirandel/view_geometry.hpp"

namespace {

// Checks how a text field becomes a point and how three fractional points set the section plane
// held in the view. The plane tests need only a cubic cell and no density map. Results are read
// back from the view, and the points are converted into the plane's own frame to confirm its
// offset and box.
mv::Mirandel_Type Cubic(float a = 5.0f) {
  mv::Mirandel_Type m;
  orvl::Set_Cell_Metrics({a, a, a}, {90.0f, 90.0f, 90.0f}, m.input.cell);
  return m;
}

TEST(SectionPlane, PointFieldsNeedExactlyThreeNumbers) {
  EXPECT_EQ(mv::Point_Of_Text(" 0.25 0.5 0"), (std::array<float, 3>{0.25f, 0.5f, 0.0f}));
  // Too few numbers, too many and a non-numeric word must each give no value rather than a partly
  // filled point.
  for (const char* bad : {"", "1 2", "1 2 3 4", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27",
                          "1 x 3"})
    EXPECT_FALSE(mv::Point_Of_Text(bad).has_value()) << bad;
}

TEST(SectionPlane, PlaneThroughThreePointsHasItsNormalAnglesAndBox) {
  mv::Mirandel_Type m = Cubic();
  // (0,0,0), (1,0,0), (0,0,1): the normal runs along -Y.
  ASSERT_EQ(mv::Set_Plane_Through_Points(m, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, 5.0f), mv::Plane_Result::Shown);
  // The edges (5,0,0) and (0,0,5) have the cross product (0,-25,0), hence phi 270 and theta 90.
  EXPECT_NEAR(m.view.plane_phi, 270.0f, 1e-3);
  EXPECT_NEAR(m.view.plane_theta, 90.0f, 1e-3);
  // The last argument is a half width: 5 A to either side makes a box 10 A across.
  EXPECT_NEAR(m.view.plane_box[1] - m.view.plane_box[0], 10.0f, 1e-4);
  EXPECT_NEAR(m.view.plane_box[3] - m.view.plane_box[2], 10.0f, 1e-4);
  EXPECT_TRUE(m.view.plane_on);
  EXPECT_EQ(m.view.plane_point_text[2], std::string("0.0000         0.0000         1.0000") + std::string(4, ' '));
  // Every point lies on the plane at the offset, and the box is centred on the points.
  mv::Mirandel_Type t = Cubic(6.0f);
  const std::array<std::array<float, 3>, 3> p = {{{0.1f, 0.2f, 0.3f}, {0.7f, 0.1f, 0.5f}, {0.3f, 0.9f, 0.2f}}};
  ASSERT_EQ(mv::Set_Plane_Through_Points(t, p, 3.0f), mv::Plane_Result::Shown);
  float lo = 1e9f, hi = -1e9f;
  for (const auto& q : p) {
    const mv::Vec3 f = mv::Cart_To_Plane(t.view, mv::Frac_To_Cart_Map(t.input.cell, q));
    // The third component in the plane's frame is the distance along the normal, so all three
    // points share it.
    EXPECT_NEAR(f[2], t.view.plane_offset, 1e-4);
    lo = std::min(lo, f[0]);
    hi = std::max(hi, f[0]);
  }
  // The centre is the midpoint of the extremes along the first axis, not the mean of the points.
  EXPECT_NEAR(0.5f * (t.view.plane_box[0] + t.view.plane_box[1]), 0.5f * (lo + hi), 1e-4);
}

TEST(SectionPlane, PointsThatNeedOrMakeNoPlaneAreToldApart) {
  mv::Mirandel_Type m = Cubic();
  EXPECT_EQ(mv::Set_Plane_Through_Points(m, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 5.0f),
            mv::Plane_Result::Perpendicular_To_Z);
  // Points on one body diagonal have parallel edges, so their cross product is zero and no normal
  // exists.
  EXPECT_EQ(mv::Set_Plane_Through_Points(m, {{{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}}}, 5.0f),
            mv::Plane_Result::Not_A_Plane);
  // Two equal points leave an edge of zero length, which gives no normal either.
  EXPECT_EQ(mv::Set_Plane_Through_Points(m, {{{0.2f, 0, 0}, {0.2f, 0, 0}, {0, 0, 1}}}, 5.0f),
            mv::Plane_Result::Not_A_Plane);
  // The same map went through all three calls, so neither result may switch the plane on or turn
  // it.
  EXPECT_FALSE(m.view.plane_on);
  EXPECT_EQ(m.view.plane_theta, 0.0f);
}

}  // namespace
