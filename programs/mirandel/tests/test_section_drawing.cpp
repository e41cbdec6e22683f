// Tests of the map view's section geometry, layer sums, levels and caption.
#include <gtest/gtest.h>

#include <cmath>

#include "library/text/fixed_text.hpp"
#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/section_drawing.hpp"
#include "programs/mirandel/view_geometry.hpp"

namespace {

/// A 4 x 4 x 4 map of a 5 x 5 x 5 cubic cell whose value is the z layer's number minus 2.5
/// plus a tenth of x's index, over the whole cell.
mv::Mirandel_Type Layered_Map() {
  mv::Mirandel_Type m;
  m.input.nx = m.input.ny = m.input.nz = 4;
  orvl::Set_Cell_Metrics({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, m.input.cell);
  mv::Allocate_Map_Arrays(m);
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 4; ++i) m.map.rho(i, j, k) = (k - 2.5f) + 0.1f * i;
  m.map.x_range = m.map.y_range = m.map.z_range = {0.0f, 1.0f};
  m.map.step = {0.25f, 0.25f, 0.25f};
  mv::Build_Map_Box(m);
  return m;
}

TEST(SectionDrawing, LayerSumsReadTheNearestLayer) {
  // f, w_min, step, n_w -> layer
  struct Case { float f, w0, step; int n, want; };
  const Case cases[] = {{0.0f, 0, 0.25f, 4, 1}, {1.0f, 0, 0.25f, 4, 4}, {0.5f, 0, 0.25f, 4, 3},
                        {0.26f, 0, 0.25f, 4, 2}, {0.74f, 0, 0.25f, 4, 4}, {-0.3f, 0, 0.25f, 4, 1},
                        {0.55f, 0.5f, 0.05f, 10, 2}, {0.5f, 0.5f, 0.05f, 10, 1}};
  for (const auto& c : cases) EXPECT_EQ(mv::Layer_Of_Fraction(c.f, c.w0, c.step, c.n), c.want) << c.f << " " << c.w0;
}

TEST(SectionDrawing, LevelsDivideTheBoundsIntoEqualParts) {
  mv::Mirandel_Type m = Layered_Map();
  m.view.levels_set = true;
  m.view.level_rho_min = 0.0f;
  m.view.level_rho_max = 21.0f;
  mv::Compute_Levels(m);
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(m.view.level_value[k], k + 1.0f, 1e-5);
  m.view.levels_set = false;
  m.view.n_levels = 3;
  mv::Compute_Levels(m);  // the map's own extremes -1.4 and 1.9
  EXPECT_NEAR(m.view.level_value[0], -1.4f + 3.3f / 4, 1e-5);
  EXPECT_NEAR(m.view.level_value[2], -1.4f + 3.3f * 3 / 4, 1e-5);
}

TEST(SectionDrawing, SectionsAndSumsGatherTheRightLayers) {
  mv::Mirandel_Type m = Layered_Map();
  m.view.layer_z = 2;
  mv::Section_Geometry(m);
  mv::Gather_Section(m);
  ASSERT_EQ(m.view.s_nu, 5);
  EXPECT_NEAR(m.view.S_At(1, 1), m.map.rho(1, 1, 2), 1e-6);
  EXPECT_NEAR(m.view.S_At(5, 3), m.map.rho(1, 3, 2), 1e-6);  // x = 1 is x = 0
  // A sum from 0.25 to 0.75: layers 2, 3 and 4.
  m.view.sum_on = true;
  m.view.sum_from = {0.25f, 0.0f};
  m.view.sum_to = {0.75f, 0.0f};
  mv::Gather_Section(m);
  EXPECT_NEAR(m.view.S_At(2, 2), m.map.rho(2, 2, 2) + m.map.rho(2, 2, 3) + m.map.rho(2, 2, 4), 1e-5);
  // Only the positive values, of a single layer once the sum is off.
  m.view.sum_on = false;
  m.view.sum_all = false;
  m.view.sum_positive = true;
  m.view.layer_z = 1;
  mv::Gather_Section(m);
  for (float v : m.view.S) EXPECT_EQ(v, 0.0f);
}

TEST(SectionDrawing, CaptionsOfLayersSumsAndPlanes) {
  mv::Mirandel_Type m = Layered_Map();
  m.view.layer_z = 3;
  mv::Section_Geometry(m);
  EXPECT_EQ(orvl::Trim_Text(mv::Section_Caption(m)), " Layer Z:   3/  5           Z:  0.5000");
  EXPECT_EQ(mv::Section_Caption(m).size(), 100u);
  m.view.section_dir = 2;
  m.view.layer_x = 1;
  EXPECT_EQ(orvl::Trim_Text(mv::Section_Caption(m)), " Layer X:   1/  5           X:  0.0000");
  m.view.sum_on = true;
  m.view.sum_from_typed = 0.1f;
  m.view.sum_to_typed = 0.35f;
  EXPECT_EQ(orvl::Trim_Text(mv::Section_Caption(m)), " Add Layers X            0.1000 <-> 0.3500");
  // The plane's constant is its own: every Cartesian point of it satisfies the equation.
  m.view.sum_on = false;
  m.view.plane_on = true;
  m.view.plane_theta = 90.0f;
  m.view.plane_phi = 0.0f;
  m.view.plane_offset = 1.25f;
  m.view.plane_box = {-2.0f, 3.0f, 1.0f, 4.0f};
  EXPECT_EQ(orvl::Trim_Text(mv::Section_Caption(m)), "Plane      1.000 X +      0.000 Y +      0.000 Z       -1.250 = 0");
  m.view.plane_theta = 35.0f;
  m.view.plane_phi = 20.0f;
  const mv::Vec3 n = mv::Plane_Normal(m.view), p = mv::Plane_To_Cart(m.view, {2.5f, -1.0f, 1.25f});
  EXPECT_NEAR(n[0] * p[0] + n[1] * p[1] + n[2] * p[2] - 1.25f, 0.0f, 1e-5);
  m.view.sum_on = true;
  EXPECT_EQ(orvl::Trim_Text(mv::Section_Caption(m)), "");
}

}  // namespace
