// One frame drawn on the offscreen view and read back: atoms at their projected positions
// and colours, turned by the view, zoomed and moved; bonds between them; the glyph settings.
#include <gtest/gtest.h>

#include "programs/vantorel/tests/viewer_test_support.hpp"

namespace {

using vt_test::Viewer_GL;

struct Pixel {
  int r, g, b;
};

Pixel At(const kit::Image_Type& image, int x, int y) {
  const uint32_t p = image.Pixels.at(static_cast<std::size_t>(y * image.Width + x));
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}

bool Reddish(const Pixel& p) { return p.r > 120 && p.g < 60 && p.b < 60; }
bool Bluish(const Pixel& p) { return p.b > 120 && p.r < 60 && p.g < 60; }
bool Background(const Pixel& p) { return std::abs(p.r - 230) < 4 && std::abs(p.g - 230) < 4 && std::abs(p.b - 230) < 4; }

class Scene : public Viewer_GL {
 protected:
  // A 10 A cubic cell shown from 0 to 1: 10 pixels an Angstrom on the 200 x 200 view, the
  // box centre (5, 5, 5) A at pixel (100, 100). A red atom at the centre, a blue one 3 A
  // along +x; spheres of 0.3 x 4 = 1.2 A.
  void Build() {
    vt::Read_Viewer_Text(M(), "scene.vtl",
                         "CELL 10 10 10 90 90 90 NODISPLAY\nBOX 0 1 0 1 0 1\n"
                         "ATOM R1 X 0.5 0.5 0.5 RADIUS 4 COLOR 1 0 0 1\n"
                         "ATOM B1 X 0.8 0.5 0.5 RADIUS 4 COLOR 0 0 1 1\n");
    M().Frame.View_Axes->Hidden = true;
  }
  kit::Image_Type Frame() {
    vt::Draw_Scene(M());
    return kit::Read_GL_Frame();
  }
};

TEST_F(Scene, AtomsStandAtTheirProjectedPositionsInTheirColours) {
  Build();
  const kit::Image_Type f = Frame();
  ASSERT_EQ(f.Width, 200);
  // Off the centre of each sphere: its middle carries the white highlight of the lamp.
  EXPECT_TRUE(Reddish(At(f, 105, 105)));
  EXPECT_TRUE(Bluish(At(f, 135, 105)));
  EXPECT_TRUE(Background(At(f, 70, 100)));
  EXPECT_TRUE(Background(At(f, 100, 130)));
  EXPECT_TRUE(Background(At(f, 100, 114)));  // just beyond the sphere's 12 pixels
  EXPECT_TRUE(Reddish(At(f, 97, 110)));
}

TEST_F(Scene, TheViewTurnsZoomsAndMovesThePicture) {
  Build();
  // A quarter turn about +z (as a drag would compose it) carries the blue atom from +x to +y,
  // which is up on the screen.
  M().View.View_Quaternion = vt::Quat_From_Angle_Axis(90, {0, 0, 1});
  M().View.Rotation_Matrix = vt::Quat_To_Matrix(M().View.View_Quaternion);
  kit::Image_Type f = Frame();
  EXPECT_TRUE(Bluish(At(f, 105, 75)));
  EXPECT_TRUE(Background(At(f, 130, 100)));
  // About -y: the blue atom comes to the front of the red one.
  M().View.View_Quaternion = vt::Quat_From_Angle_Axis(-90, {0, 1, 0});
  M().View.Rotation_Matrix = vt::Quat_To_Matrix(M().View.View_Quaternion);
  EXPECT_TRUE(Bluish(At(Frame(), 105, 105)));
  M().View.View_Quaternion = {1, 0, 0, 0};
  vt::Reset_View_Matrices(M());
  // Zoom 0.5 shows twice as large: the blue atom at 160; a pan of 20 pixels moves it to 180.
  vt::Zoom_View(M(), 0.5f);
  EXPECT_TRUE(Bluish(At(Frame(), 170, 110)));
  vt::Pan_View(M(), 0, 0, 20, 0);
  EXPECT_TRUE(Bluish(At(Frame(), 190, 110)));
}

// The first view shows the whole box whatever the field's shape: in a wide field and a tall
// one the atoms at the box's top, bottom, left and right edges are drawn, the picture keeps
// its scale on the smaller side and stays centred.
TEST_F(Scene, TheFirstViewShowsTheWholeBoxInAFieldOfAnyShape) {
  vt::Read_Viewer_Text(M(), "edges.vtl",
                       "CELL 10 10 10 90 90 90 NODISPLAY\nBOX 0 1 0 1 0 1\n"
                       "ATOM T1 X 0.5 1.0 0.5 RADIUS 4 COLOR 1 0 0 1\n"
                       "ATOM D1 X 0.5 0.0 0.5 RADIUS 4 COLOR 1 0 0 1\n"
                       "ATOM L1 X 0.0 0.5 0.5 RADIUS 4 COLOR 0 0 1 1\n"
                       "ATOM R1 X 1.0 0.5 0.5 RADIUS 4 COLOR 0 0 1 1\n");
  M().Frame.View_Axes->Hidden = true;
  for (const auto& [w, h] : {std::pair{300, 200}, std::pair{200, 300}}) {
    ASSERT_TRUE(kit::Resize_GL(view_, w, h));
    M().View.Width = w;
    M().View.Height = h;
    const kit::Image_Type f = Frame();
    ASSERT_EQ(f.Width, w);
    // 200 pixels on the smaller side for 20 A: the atoms 5 A from the centre at 50 pixels.
    const int cx = w / 2, cy = h / 2;
    EXPECT_TRUE(Reddish(At(f, cx + 5, cy - 50 + 5))) << w << "x" << h;
    EXPECT_TRUE(Reddish(At(f, cx + 5, cy + 50 + 5))) << w << "x" << h;
    EXPECT_TRUE(Bluish(At(f, cx - 50 + 5, cy + 5))) << w << "x" << h;
    EXPECT_TRUE(Bluish(At(f, cx + 50 + 5, cy + 5))) << w << "x" << h;
    EXPECT_TRUE(Background(At(f, cx, cy)));
  }
  // An oblique cell: the farthest corner of its box sets the scale.
  vt::Read_Viewer_Text(M(), "oblique.vtl", "CELL 10 10 10 60 60 60 NODISPLAY\nBOX 0 1 0 1 0 1\n");
  EXPECT_GT(vt::Scene_Half_Width(M().Frame), M().Frame.Scene_Size);
}

TEST_F(Scene, ZoomStaysWithinItsBounds) {
  for (int k = 0; k < 2000; ++k) vt::Zoom_View(M(), 0.95f);
  EXPECT_EQ(M().View.Zoom_Factor, vt::Zoom_Min);
  for (int k = 0; k < 4000; ++k) vt::Zoom_View(M(), 1.05f);
  EXPECT_EQ(M().View.Zoom_Factor, vt::Zoom_Max);
  EXPECT_TRUE(std::isfinite(M().View.Zoom_Factor));
}

TEST_F(Scene, BondsAreDrawnBetweenTheAtoms) {
  Build();
  vt::Read_Viewer_Text(M(), "bond.vtl",
                       "CELL 10 10 10 90 90 90 NODISPLAY\nBOX 0 1 0 1 0 1\n"
                       "ATOM R1 X 0.5 0.5 0.5 RADIUS 1 COLOR 1 0 0 1\n"
                       "ATOM B1 X 0.8 0.5 0.5 RADIUS 1 COLOR 0 0 1 1\n"
                       "BOND R1 B1 2.5 3.5 RADIUS 8\n");
  M().Frame.View_Axes->Hidden = true;
  const kit::Image_Type f = Frame();
  // The half next to each atom has its colour; nothing above the bond.
  EXPECT_TRUE(Reddish(At(f, 110, 102)));
  EXPECT_TRUE(Bluish(At(f, 120, 102)));
  EXPECT_TRUE(Background(At(f, 115, 90)));
  vt::Set_Bonds_Hidden(M(), true);
  EXPECT_TRUE(Background(At(Frame(), 110, 102)));
}

TEST_F(Scene, ADeletedAtomIsNotDrawnThroughAReusedListName) {
  Build();
  vt::Delete_Atom(M(), 1);
  // A hidden atom made now may get the freed list name; it must stay unseen.
  vt::Add_Atom(M(), "H1", "X", {0.5f, 0.5f, 0.5f}, 0.5f, 4, true, vt::Rgba{0, 1, 0, 1});
  const kit::Image_Type f = Frame();
  EXPECT_TRUE(Background(At(f, 105, 105)));
  EXPECT_TRUE(Bluish(At(f, 135, 105)));
}

TEST_F(Scene, MultipleCellsAndTheBoxOfTheDefault) {
  vt::Set_Cell(M(), {10, 10, 10}, {90, 90, 90});
  M().Frame.View_Cell->Multiple = true;
  M().Frame.View_Cell->Colour = {0, 0, 0, 1};
  M().Frame.View_Axes->Hidden = true;
  vt::Set_Box_Limits(M(), -1.2f, 2.2f, -0.5f, 1.5f, -0.5f, 1.5f);
  const kit::Image_Type f = Frame();
  // Cells from -1 to 2 along a: edges at x = -10, 0, 10, 20 A, 34 A across 200 pixels.
  int dark_columns = 0;
  for (int x = 0; x < 200; ++x)
    if (At(f, x, 100).r < 150) ++dark_columns;
  EXPECT_GE(dark_columns, 4);
}

TEST(Cell_Ranges, TheDrawingLoopsStayBounded) {
  EXPECT_EQ(vt::Cell_Range(-0.15f, 1.15f, -1, 1).First, -1);  // trunc(-0.15) is 0
  EXPECT_EQ(vt::Cell_Range(-0.15f, 1.15f, -1, 1).Last, 2);
  EXPECT_EQ(vt::Cell_Range(-1.2f, 2.2f, 0, -1).First, -1);  // multiple cells: 3 along the axis
  EXPECT_EQ(vt::Cell_Range(-1.2f, 2.2f, 0, -1).Last, 1);
  EXPECT_EQ(vt::Cell_Range(-1e30f, 1e30f, -1, 1).First, -vt::Max_Cell_Translation);
  EXPECT_EQ(vt::Cell_Range(-1e30f, 1e30f, -1, 1).Last, vt::Max_Cell_Translation);
  const vt::Cell_Range_Type none = vt::Cell_Range(std::nanf(""), 1.0f, -1, 1);
  EXPECT_LT(none.Last, none.First);
}

TEST_F(Scene, AnAbsurdBoxIsDrawnInBoundedTime) {
  // Limits beyond a real's range are no number (the default box); huge ones draw 41 cells an axis.
  vt::Read_Viewer_Text(M(), "box.vtl", "CELL 5 5 5 90 90 90\nBOX -1e50 1e50 0 1 0 1\nATOM A C 0.1 0.2 0.3\n");
  EXPECT_EQ(*M().Frame.Box_Limits, (vt::Box_Type{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f}));
  vt::Read_Viewer_Text(M(), "box.vtl", "CELL 5 5 5 90 90 90 MULTIPLE\nBOX -1e30 1e30 -1e30 1e30 -1e30 1e30\n"
                                       "ATOM A C 0.1 0.2 0.3\n");
  const kit::Image_Type f = Frame();
  EXPECT_EQ(f.Width, 200);
}

TEST_F(Viewer_GL, GlyphSettingsStayWithinTheirRanges) {
  vt::Glyph_Settings_Type& g = M().Glyphs;
  vt::Set_Glyph_Subdivisions(M(), 5);
  vt::Set_Glyph_Subdivisions(M(), 61);
  EXPECT_EQ(g.Sphere_Subdivisions, 20);
  vt::Set_Glyph_Subdivisions(M(), 6);
  EXPECT_EQ(g.Cylinder_Slices, 6);
  EXPECT_EQ(g.Saved_Sphere, 6);
  vt::Set_Glyph_Quality_Fast(M());
  EXPECT_EQ(g.Cylinder_Slices, 2);
  vt::Set_Glyph_Quality_Full(M());
  EXPECT_EQ(g.Cylinder_Slices, 6);
  vt::Set_Arrow_Head_Radius(M(), 6);  // below the shaft radius 0.07: unchanged
  EXPECT_EQ(g.Arrow_Head_Radius, 0.27);
  vt::Set_Arrow_Shaft_Radius(M(), 40);
  EXPECT_EQ(g.Arrow_Shaft_Radius, 0.4);
  vt::Set_Arrow_Head_Length(M(), 30);
  EXPECT_NEAR(g.Arrow_Shaft_Length, 0.7, 1e-12);
  vt::Set_Arrow_Head_Length(M(), 96);
  EXPECT_NEAR(g.Arrow_Shaft_Length, 0.7, 1e-12);
  EXPECT_NE(g.Moment_Arrow, 0u);
}

}  // namespace
