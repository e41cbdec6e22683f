// 3-D plots and charts: the painter's order, a golden surface, stacked lines that hide
// each other, and the geometry of pies and histograms.
#include <cmath>

#include "kit/gfx/tests/gfx_fixture.hpp"
#include "kit/presentation.hpp"

namespace {

// Checks the 3-D plots and the charts, partly through returned numbers and partly through pixels
// of a window. The picture tests share one pattern: start a window, clear it to white, set the
// area, draw, then read the image back. Points to look at are placed with User_To_Pixels, which
// depends on the units left by the last drawing call, so it must follow that call. Bump supplies
// the surface: a smooth hill over -2..2, stored along x first.
kit::pg::Grid_Type Bump(int32_t n) {
  kit::pg::Grid_Type g{n, n, -2, 2, -2, 2, {}, -1e30};
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const double x = -2 + 4.0 * i / (n - 1), y = -2 + 4.0 * j / (n - 1);
      g.Z.push_back(std::exp(-(x * x + y * y)));
    }
  }
  return g;
}

TEST(Presentation_3d, CellsArePaintedFromTheFarthestToTheNearest) {
  const kit::pg::Grid_Type g = Bump(6);
  for (double azimuth : {0.0, 30.0, 135.0, 250.0}) {
    kit::pg::View_3d_Type v;
    v.Azimuth = azimuth;
    v.X1 = v.Y1 = -2;
    v.X2 = v.Y2 = 2;
    const auto order = kit::pg::Painting_Order(v, g);
    ASSERT_EQ(order.size(), 25u);
    // Higher than any depth here, so the first cell passes.
    double last = 1e30;
    for (int32_t c : order) {
      // Takes the index apart with 5 cells per row of width 0.8: cell 7 has its centre at x = 0, y
      // = -0.8. The height passed is the same for each cell, so it shifts the depths alike and
      // cannot change their order. The tolerance covers cells of equal depth.
      const double d = kit::pg::Project(v, -2 + 0.8 * (c % 5 + 0.5), -2 + 0.8 * (c / 5 + 0.5), 0).Depth;
      EXPECT_LE(d, last + 1e-12);
      last = d;
    }
  }
  // Seen from the front (azimuth 0, elevation 30) the far edge is higher on the page.
  kit::pg::View_3d_Type v;
  EXPECT_GT(kit::pg::Project(v, 0.5, 1, 0).Y, kit::pg::Project(v, 0.5, 0, 0).Y);
  EXPECT_GT(kit::pg::Project(v, 0.5, 1, 0).Depth, kit::pg::Project(v, 0.5, 0, 0).Depth);
}

class Presentation_3d_Picture : public gfx_test::Gfx_Test {};

TEST_F(Presentation_3d_Picture, SurfaceMatchesItsGoldenPictureInEveryKind) {
  gfx_test::Start(480, 400);
  // An odd count puts a node right on the summit, where the value is 1.
  const kit::pg::Grid_Type g = Bump(25);
  kit::pg::View_3d_Type v;
  v.X1 = v.Y1 = -2;
  v.X2 = v.Y2 = 2;
  std::vector<int32_t> ramp;
  for (int k = 0; k < 8; ++k) ramp.push_back(kit::Rgb(30 * k + 30, 60, 255 - 30 * k));
  for (kit::pg::Surface_Kind kind : {kit::pg::Surface_Kind::Mesh, kit::pg::Surface_Kind::Height_Colours,
                                     kit::pg::Surface_Kind::Smooth, kit::pg::Surface_Kind::Contoured}) {
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    kit::Set_Area(0.05, 0.05, 0.95, 0.95);
    // The four levels make five bands, fewer than the eight colours, so none repeats in the
    // Contoured kind.
    kit::pg::Draw_Surface(v, g, kind, ramp, {0.2, 0.4, 0.6, 0.8});
    const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
    EXPECT_GT(gfx_test::Painted(image, 0, 0, 480, 400), 5000);
    // Only this kind is compared with a stored picture; the others have to paint enough pixels.
    if (kind == kit::pg::Surface_Kind::Height_Colours) {
      const std::string golden = std::string(KIT_PG_FIXTURES) + "/surface.png";
      // With the variable set, the stored picture is replaced first, and the comparison below then
      // sees the new one.
      if (std::getenv("KIT_PG_WRITE_GOLDEN")) {
        ASSERT_TRUE(kit::Save_Window_Png(kit::Main_Window, golden));
      }
      ASSERT_TRUE(kit::Save_Window_Png(kit::Main_Window, File("surface.png")));
      EXPECT_LT(gfx_test::Mean_Difference(gfx_test::Read_Png(File("surface.png")), gfx_test::Read_Png(golden)), 1.0);
    }
  }
}

TEST_F(Presentation_3d_Picture, NearerStackedLinesHideTheFartherOnes) {
  gfx_test::Start(400, 300);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Set_Area(0, 0, 1, 1);
  kit::pg::View_3d_Type v;
  v.Elevation = 20;
  v.Azimuth = 0;
  kit::pg::Stacked_Line_Type far{{0, 0.5, 1}, {0.2, 0.2, 0.2}, 1.0, kit::Rgb(255, 0, 0)};
  // With axes from 0 to 1 and before scaling, the near curve at x = 0.5 covers page heights from
  // -0.64 to 0.30, and the far line lies at -0.11, so it is hidden. At x = 0.02 the near curve
  // reaches just -0.60 and the far line stays visible.
  kit::pg::Stacked_Line_Type near{{0, 0.5, 1}, {0, 1, 0}, 0.0, kit::Rgb(0, 0, 255)};
  // The near line comes first in the list, so drawing in the given order would leave the red line
  // on top.
  kit::pg::Draw_Stacked_Lines(v, {near, far});  // given in any order
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  // The far red line shows at its ends but not behind the near peak.
  auto red_near = [&](double x, double y, double z) {
    const kit::pg::Projected_Type p = kit::pg::Project(v, x, y, z);
    const kit::Point_Type px = kit::User_To_Pixels(p.X, p.Y);
    int32_t n = 0;
    // Looks two pixels up and down, since the line may fall beside the rounded position.
    for (int32_t dy = -2; dy <= 2; ++dy) {
      const uint32_t c = gfx_test::Pixel(image, int(px.X), int(px.Y) + dy);  // reddish, drawn smooth
      n += (c >> 16) > 200 && ((c >> 8) & 0xFF) < 160 && (c & 0xFF) < 160;
    }
    return n;
  };
  EXPECT_GT(red_near(0.02, 1.0, 0.2), 0);
  EXPECT_EQ(red_near(0.5, 1.0, 0.2), 0);
}

TEST_F(Presentation_3d_Picture, BoxAndGranulatedContoursPaint) {
  gfx_test::Start(300, 300);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Set_Area(0, 0, 1, 1);
  kit::pg::View_3d_Type v;
  v.X_Legend = "x";
  v.Y_Legend = "y";
  v.Z_Legend = "z";
  kit::pg::Draw_Box_3d(v);
  kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  // The picture is read at a corner of the floor, where edges of the box meet. The projected point
  // needs the units that Draw_Box_3d has just set.
  const kit::pg::Projected_Type c = kit::pg::Project(v, 0, 0, 0);
  const kit::Point_Type px = kit::User_To_Pixels(c.X, c.Y);
  EXPECT_GT(gfx_test::Painted(image, int(px.X) - 2, int(px.Y) - 2, int(px.X) + 3, int(px.Y) + 3), 0);
  // Granulated: a cell is one block of its band's colour, here the upper band.
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Set_Units(0, 0, 2, 1);
  kit::pg::Contour_Style_Type s;
  s.Levels = {0.5};
  s.Colours = {kit::Rgb(0, 0, 255), kit::Rgb(255, 0, 0)};
  s.Granulated = true;
  s.Lines = false;
  // Two cells side by side with corner means 0.1 and 0.6. The level 0.5 parts them, so the left
  // one is blue and the right one red.
  kit::pg::Draw_Contours({3, 2, 0, 2, 0, 1, {0, 0.2, 1, 0, 0.2, 1}, -1e30}, s);
  image = kit::Window_Image(kit::Main_Window);
  const kit::Point_Type left = kit::User_To_Pixels(0.5, 0.5), right = kit::User_To_Pixels(1.5, 0.5);
  EXPECT_EQ(gfx_test::Pixel(image, int(left.X), int(left.Y)), 0x0000FFu);
  EXPECT_EQ(gfx_test::Pixel(image, int(right.X), int(right.Y)), 0xFF0000u);
}

TEST(Presentation_Charts, PieSectorsShareTheCircleAndSkipValuesNotAboveZero) {
  // The values above zero add up to 4, so one unit is 90 degrees: 0 to 90, 90 to 270 and 270 to
  // 360. The -3 and the NaN keep their places in the result with sectors of no width, so indices
  // still match the input.
  const auto s = kit::pg::Pie_Sectors({1, 2, -3, 1, std::nan("")});
  ASSERT_EQ(s.size(), 5u);
  EXPECT_DOUBLE_EQ(s[0].second, 90.0);
  EXPECT_DOUBLE_EQ(s[1].second, 270.0);
  EXPECT_DOUBLE_EQ(s[2].first, s[2].second);
  EXPECT_DOUBLE_EQ(s[3].second, 360.0);
  EXPECT_DOUBLE_EQ(s[4].first, s[4].second);
  // With nothing above zero there is no total to divide by, and the sectors must all be empty.
  for (const auto& p : kit::pg::Pie_Sectors({0, 0})) EXPECT_EQ(p.first, p.second);
}

TEST_F(Presentation_3d_Picture, ChartsPaintTheirShapes) {
  gfx_test::Start(300, 300);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Set_Area(0, 0, 1, 1);
  kit::Set_Units(0, 0, 4, 10);
  kit::pg::Draw_Histogram({0, 1, 2, 3, 4}, {2, 8, 5, 0}, kit::Rgb(0, 200, 0));
  kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  // At height 7 the second bar, of 8, covers the point, while the first, of 2, ends below it and
  // leaves white.
  kit::Point_Type in = kit::User_To_Pixels(1.5, 7), out = kit::User_To_Pixels(0.5, 7);
  EXPECT_EQ(gfx_test::Pixel(image, int(in.X), int(in.Y)), 0x00C800u);
  EXPECT_EQ(gfx_test::Pixel(image, int(out.X), int(out.Y)), 0xFFFFFFu);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::pg::Draw_Pie({1, 3}, {kit::Rgb(255, 0, 0), kit::Rgb(0, 0, 255)}, {"a", "b"});
  image = kit::Window_Image(kit::Main_Window);
  // The first quarter (12 to 3 o'clock) is red, the rest blue.
  in = kit::User_To_Pixels(0.5, 0.5);
  out = kit::User_To_Pixels(-0.5, 0.5);
  EXPECT_EQ(gfx_test::Pixel(image, int(in.X), int(in.Y)), 0xFF0000u);
  EXPECT_EQ(gfx_test::Pixel(image, int(out.X), int(out.Y)), 0x0000FFu);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::pg::Draw_Polar({0, 90, 180, 270, 360}, {1, 1, 1, 1, 1}, 2.0, kit::Rgb(255, 0, 0));
  image = kit::Window_Image(kit::Main_Window);
  // The curve is a circle of radius 1, and its point at 90 degrees is (0, 1).
  const kit::Point_Type top = kit::User_To_Pixels(0, 1);
  EXPECT_GT(gfx_test::Painted(image, int(top.X) - 2, int(top.Y) - 2, int(top.X) + 3, int(top.Y) + 3), 0);
}

}  // namespace
