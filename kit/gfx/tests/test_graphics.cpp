// Targets, drawing state, primitives and text of the kit's pictures, checked on the
// pixels of headless windows and bitmaps.
#include <unistd.h>

#include <cmath>

#include "kit/gfx/tests/gfx_fixture.hpp"
#include "kit/messages.hpp"
#include "kit/resources.hpp"

namespace {

using namespace gfx_test;

// A fresh window is expected to be white, and a window number that was never opened gives an empty
// picture and a refused target with the error flag set, not a crash.
TEST_F(Gfx_Test, WindowPictureHasTheWindowSizeAndTakesTheClearColour) {
  Start(320, 200);
  kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  ASSERT_EQ(image.Width, 320);
  ASSERT_EQ(image.Height, 200);
  // Painted counts the pixels that differ from the ground colour, white unless a sixth argument
  // names another. Its right and lower bounds are exclusive, so 0, 0, 320, 200 covers the whole
  // picture.
  EXPECT_EQ(Painted(image, 0, 0, 320, 200), 0);
  kit::Clear_Target(kit::Rgb(10, 20, 30));
  // The image is a value taken at the time of the call, so it has to be fetched again after
  // drawing. Pixel reads 0xRRGGBB: 10, 20, 30 becomes 0A, 14, 1E.
  image = kit::Window_Image(kit::Main_Window);
  EXPECT_EQ(Pixel(image, 0, 0), 0x0A141Eu);
  EXPECT_EQ(Pixel(image, 319, 199), 0x0A141Eu);
  EXPECT_TRUE(kit::Window_Image(77).Pixels.empty());
  EXPECT_FALSE(kit::Draw_On_Window(77));
  EXPECT_TRUE(kit::Kit_Error());
}

// Follows one bitmap from creation to destruction. The target set last decides where each drawing
// call lands, so the order of the Draw_On calls matters throughout.
TEST_F(Gfx_Test, BitmapIsDrawnOffScreenAndCopiedOntoTheWindow) {
  Start(200, 100);
  const int32_t bitmap = kit::Create_Bitmap(kit::Main_Window);
  ASSERT_GT(bitmap, 0);
  EXPECT_EQ(kit::Bitmap_Image(bitmap).Width, 200);
  ASSERT_TRUE(kit::Draw_On_Bitmap(bitmap));
  kit::Set_Colour("Red");
  // No units are set, so the defaults apply and the corners are fractions of the 200 x 100
  // picture: x runs from pixel 50 to 150 and y from 25 to 75, which puts (100, 50) at the centre.
  kit::Rectangle(0.25, 0.25, 0.75, 0.75);
  EXPECT_EQ(Painted(kit::Window_Image(kit::Main_Window), 0, 0, 200, 100), 0) << "the window waits for the copy";
  ASSERT_TRUE(kit::Copy_Bitmap(bitmap, kit::Main_Window));
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, kit::Bitmap_Image(bitmap).Pixels);
  EXPECT_EQ(Pixel(kit::Window_Image(kit::Main_Window), 100, 50), 0xFF0000u);
  // A copy at an offset moves the picture.
  kit::Draw_On_Window(kit::Main_Window);
  // The window must be the target here, or the clear would wipe the bitmap. It also removes the
  // first copy, whose red covered x = 50 to 150 and would still show at x = 55.
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  // Moved 60 pixels right, the red spans x = 110 to 210 and is cut at the window's edge, 200.
  // Pixel 55 lies left of the copied picture and keeps the white ground, while 150 falls inside
  // the red.
  ASSERT_TRUE(kit::Copy_Bitmap(bitmap, kit::Main_Window, 60, 0));
  EXPECT_EQ(Pixel(kit::Window_Image(kit::Main_Window), 55, 50), 0xFFFFFFu);
  EXPECT_EQ(Pixel(kit::Window_Image(kit::Main_Window), 150, 50), 0xFF0000u);
  // Destroyed, drawing goes to the selected window again.
  kit::Draw_On_Bitmap(bitmap);
  // The bitmap is the current target when it is destroyed. No Draw_On_Window follows, so the blue
  // clear below reaches the window only if the kit itself falls back to it, and the refused
  // Draw_On_Bitmap must not disturb that either.
  kit::Destroy_Bitmap(bitmap);
  EXPECT_FALSE(kit::Draw_On_Bitmap(bitmap));
  EXPECT_FALSE(kit::Copy_Bitmap(bitmap, kit::Main_Window));
  kit::Clear_Target(kit::Rgb(0, 0, 255));
  EXPECT_EQ(Pixel(kit::Window_Image(kit::Main_Window), 0, 0), 0x0000FFu);
}

// Drawn_Png runs the callback against a temporary 16 x 8 target and must then put back the
// window's target, units and colour. The callback changes the colour and works in other units so
// that a missing restore shows.
TEST_F(Gfx_Test, APictureDrawnApartFromTheWindowsIsAPngOnATransparentGround) {
  Start(160, 80);
  kit::Clear_Target(kit::Rgb(0, 200, 0));
  kit::Set_Units(0, 0, 10, 10);
  kit::Set_Colour(kit::Rgb(0, 0, 255));
  const std::vector<uint8_t> png = kit::Drawn_Png(16, 8, [] {
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(kit::Rgb(255, 0, 0));
    kit::Rectangle(8, 0, 16, 8);  // the right half, in the picture's pixels
  });
  int32_t w = 0, h = 0;
  ASSERT_TRUE(kit::Png_Size(png, w, h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  // The window is the target again, with its units and colour.
  EXPECT_EQ(kit::Current_Colour(), kit::Rgb(0, 0, 255));
  // The 10 x 10 rectangle fills the window only in the restored units. If 16 units across were
  // still in force, the picture would end at pixel 10 / 16 * 160 = 100 and the probe at x = 140
  // would find green.
  ASSERT_TRUE(kit::Draw_Png(png, 0, 0, 10, 10));
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  // Window pixel 20 of 160 comes from column 2 of 16, which was never painted, so the green ground
  // stays. Pixel 140 comes from column 14, in the red half.
  EXPECT_EQ(Pixel(image, 20, 40), 0x00C800u) << "the left half lets the window show through";
  EXPECT_EQ(Pixel(image, 140, 40), 0xFF0000u);
  // A picture with no width yields empty bytes, so callers can test for failure with empty().
  EXPECT_TRUE(kit::Drawn_Png(0, 8, [] {}).empty());
}

// Exclusive-or drawing is its own inverse, so an identical second pass cancels the first. Colour,
// units and shapes must therefore be the same in both passes.
TEST_F(Gfx_Test, ExclusiveOrItemDrawnTwiceLeavesTheWindowAsItWas) {
  Start(300, 200);
  const int32_t bitmap = kit::Create_Bitmap(kit::Main_Window);
  kit::Draw_On_Bitmap(bitmap);
  Draw_Scene();
  // The scene is copied before exclusive-or is switched on, which leaves the bitmap as a clean
  // master for the restore at the end.
  kit::Copy_Bitmap(bitmap, kit::Main_Window);
  kit::Draw_On_Window(kit::Main_Window);
  const kit::Image_Type before = kit::Window_Image(kit::Main_Window);
  kit::Set_Exclusive_Or(true);
  kit::Set_Colour("Magenta");
  // Fixed units keep the overlay's coordinates independent of whatever Draw_Scene left set.
  kit::Set_Units(0, 0, 1, 1);
  auto overlay = [] {
    kit::Rectangle(0.1, 0.1, 0.4, 0.3);
    kit::Line(0.0, 0.0, 1.0, 1.0);
    kit::Marker(0.5, 0.5, kit::Marker_Kind::Filled_Circle, 0.05);
  };
  overlay();
  // Without this check the equality below would also hold for an overlay that drew nothing.
  EXPECT_NE(kit::Window_Image(kit::Main_Window).Pixels, before.Pixels);
  overlay();
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, before.Pixels);
  // A restore from the bitmap drops what the overlay showed.
  overlay();
  // Exclusive-or is still on here. The copy has to replace the window's pixels, not combine with
  // them, for the picture to equal the earlier one.
  kit::Copy_Bitmap(bitmap, kit::Main_Window);
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, before.Pixels);
}

// Three coordinate systems are checked against each other: pixels with y downwards, graphics
// coordinates as fractions of the window with y upwards, and user units spread over the area.
TEST_F(Gfx_Test, UserUnitsMapOntoTheAreaAndPointerPositionsConvertBack) {
  Start(400, 300);
  kit::Set_Area(0.15, 0.15, 0.85, 0.85);
  kit::Set_Units(10.0, -1.0, 20.0, 1.0);
  // The area's lower left corner is 0.15 * 400 = 60 across and, as pixel rows count from the top,
  // 300 - 0.15 * 300 = 255 down. The opposite corner gives 340 and 45 in the same way.
  const kit::Point_Type corner = kit::User_To_Pixels(10.0, -1.0);
  EXPECT_DOUBLE_EQ(corner.X, 60.0);
  EXPECT_DOUBLE_EQ(corner.Y, 255.0);
  const kit::Point_Type top = kit::User_To_Pixels(20.0, 1.0);
  EXPECT_DOUBLE_EQ(top.X, 340.0);
  EXPECT_DOUBLE_EQ(top.Y, 45.0);
  struct Case {
    double X, Y;
  };
  // Pixels (0, 0) and (399, 299) lie outside the area, so the round trip also shows that positions
  // are extrapolated, not clamped. Pixel x = 0 is user 10 + (0 - 60) / 280 * 10, about 7.86.
  for (const Case c : {Case{0, 0}, Case{37.5, 12.25}, Case{399, 299}, Case{200, 150}}) {
    const kit::Point_Type u = kit::Pixels_To_User(c.X, c.Y);
    const kit::Point_Type p = kit::User_To_Pixels(u.X, u.Y);
    EXPECT_NEAR(p.X, c.X, 1e-9);
    EXPECT_NEAR(p.Y, c.Y, 1e-9);
    // Graphics coordinates ignore the area and the units. Pixel (37.5, 12.25) gives 37.5 / 400 =
    // 0.09375 and 1 - 12.25 / 300, about 0.959.
    const kit::Point_Type g = kit::Pixels_To_Graphics(c.X, c.Y);
    EXPECT_NEAR(g.X, c.X / 400.0, 1e-12);
    EXPECT_NEAR(g.Y, 1.0 - c.Y / 300.0, 1e-12);
    const kit::Point_Type back = kit::Graphics_To_Pixels(g.X, g.Y);
    EXPECT_NEAR(back.X, c.X, 1e-9);
    const kit::Point_Type ug = kit::User_To_Graphics(u.X, u.Y);
    EXPECT_NEAR(ug.X, g.X, 1e-12);
    const kit::Point_Type gu = kit::Graphics_To_User(g.X, g.Y);
    EXPECT_NEAR(gu.Y, u.Y, 1e-12);
  }
  // An empty area or unit range is refused rather than mapping everything onto one point.
  kit::Set_Units(5.0, 0.0, 5.0, 1.0);
  // The range from 5 to 5 has no width and was refused, so the units 10 to 20 stay in force and 20
  // still maps to pixel 340.
  EXPECT_DOUBLE_EQ(kit::User_To_Pixels(20.0, 1.0).X, 340.0);
}

// A colour value holds red in its lowest byte, so Red is 255 and Yellow is 255 + 256 * 255 =
// 65535. The lower case "white" shows that a name need not be capitalised.
TEST_F(Gfx_Test, ColoursByValueNameAndPalette) {
  Start(50, 50);
  struct Case {
    const char* Name;
    int32_t Value;
  } cases[] = {{"Blue", kit::Rgb(0, 0, 255)},    {"Black", 0},
               {"Yellow", kit::Rgb(255, 255, 0)}, {"Red", 255},
               {"white", kit::Rgb(255, 255, 255)}};
  for (const auto& c : cases) {
    ASSERT_TRUE(kit::Set_Colour(std::string(c.Name))) << c.Name;
    EXPECT_EQ(kit::Current_Colour(), c.Value) << c.Name;
  }
  EXPECT_FALSE(kit::Set_Colour(std::string("Mauve")));
  // The error text has to contain the rejected name, so that a user can find the misspelt colour.
  EXPECT_NE(kit::Kit_Error_Text().find("Mauve"), std::string::npos);
  EXPECT_EQ(kit::Palette_Colour(12), kit::Rgb(255, 0, 0));
  ASSERT_TRUE(kit::Define_Palette_Colour(200, kit::Rgb(1, 2, 3)));
  ASSERT_TRUE(kit::Set_Palette_Colour(200));
  EXPECT_EQ(kit::Current_Colour(), kit::Rgb(1, 2, 3));
  // Entry 200 was accepted above. 256 and -1 lie beyond the two ends of the palette and must be
  // refused, both for selecting and for defining.
  EXPECT_FALSE(kit::Set_Palette_Colour(256));
  EXPECT_FALSE(kit::Define_Palette_Colour(-1, 0));
  kit::Set_Colour(kit::Rgb(1, 2, 3));
  kit::Rectangle(0.0, 0.0, 1.0, 1.0);
  // The value passed in is 1 + 256 * 2 + 65536 * 3 = 197121, or 0x030201. Pixel reports red first,
  // so the bytes appear in the opposite order.
  EXPECT_EQ(Pixel(kit::Window_Image(kit::Main_Window), 25, 25), 0x010203u) << "r + 256 g + 65536 b";
}

TEST_F(Gfx_Test, LineStylesWidthsAndFills) {
  Start(400, 100);
  // One unit is one pixel, with y counted upwards, so pixel row r lies at user y = 100 - r.
  kit::Set_Units(0, 0, 400, 100);
  kit::Set_Colour("Black");
  // One line of every style: solid paints the whole row, each other style a pattern of
  // its own.
  std::vector<int32_t> painted;
  std::vector<std::vector<uint32_t>> rows;
  int32_t row = 10;
  for (auto style : {kit::Line_Style::Solid, kit::Line_Style::Dashed, kit::Line_Style::Dot_Dash,
                     kit::Line_Style::Dot_Dot_Dash, kit::Line_Style::Dotted}) {
    kit::Set_Line_Style(style);
    // The half unit puts the line on the centre of a pixel row. For row 10 the height is 89.5,
    // which is 10.5 from the top, so the ink falls in row 10 and not across two rows.
    kit::Line(0, 100 - row - 0.5, 400, 100 - row - 0.5);
    const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
    painted.push_back(Painted(image, 0, row, 400, row + 1));
    // The whole row is kept because two styles could paint the same number of pixels and still
    // differ in pattern. Each is compared below with all the styles before it.
    rows.emplace_back(image.Pixels.begin() + row * 400, image.Pixels.begin() + (row + 1) * 400);
    row += 10;
  }
  EXPECT_EQ(painted[0], 400);
  for (size_t i = 1; i < painted.size(); ++i) {
    EXPECT_LT(painted[i], 400) << "style " << i;
    EXPECT_GT(painted[i], 0) << "style " << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(rows[i], rows[j]) << "styles " << i << " and " << j;
  }
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Line_Width(5.0);
  // Height 30.5 is 69.5 from the top, clear of the style rows at 10 to 50. A single column through
  // rows 65 to 74 then measures the thickness of the line.
  kit::Line(0, 30.5, 400, 30.5);
  EXPECT_GE(Painted(kit::Window_Image(kit::Main_Window), 200, 65, 201, 75), 5);
  // Fills: solid covers, hollow leaves the inside, hatched covers part of it.
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Set_Line_Width(1.0);
  const kit::Fill_Kind fills[] = {kit::Fill_Kind::Solid, kit::Fill_Kind::Hollow, kit::Fill_Kind::Hatched};
  for (int i = 0; i < 3; ++i) {
    kit::Set_Fill(fills[i]);
    // The rectangles are 100 wide and start at x = 10, 140 and 270. The counts below are taken 10
    // pixels inside each edge, so the outline cannot add to them.
    kit::Rectangle(10 + 130 * i, 10, 110 + 130 * i, 90);
  }
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  EXPECT_EQ(Painted(image, 20, 20, 100, 80), 80 * 60);
  EXPECT_EQ(Painted(image, 150, 20, 230, 80), 0);
  const int32_t hatched = Painted(image, 280, 20, 360, 80);
  // The inspected part holds 80 * 60 = 4800 pixels. Hatching must paint between 480 and 2400 of
  // them, which tells it from both hollow and solid without fixing its exact pattern.
  EXPECT_GT(hatched, 80 * 60 / 10);
  EXPECT_LT(hatched, 80 * 60 / 2);
}

TEST_F(Gfx_Test, ClippingKeepsDrawingInsideTheArea) {
  Start(200, 200);
  kit::Set_Area(0.25, 0.25, 0.75, 0.75);
  kit::Set_Units(0, 0, 1, 1);
  kit::Set_Colour("Black");
  kit::Set_Clipping(true);
  // The area spans pixels 50 to 150, so x from -1 to 2 runs from pixel -50 to 250, past both sides
  // of the window. Only clipping can keep the line out of the margins.
  kit::Line(-1.0, 0.5, 2.0, 0.5);
  kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  // Columns 49 and 150 are left out of the counts, which allows a pixel of tolerance at the clip
  // edges.
  EXPECT_EQ(Painted(image, 0, 0, 49, 200), 0);
  EXPECT_EQ(Painted(image, 151, 0, 200, 200), 0);
  EXPECT_GT(Painted(image, 50, 0, 150, 200), 90);
  kit::Set_Clipping(false);
  // The same span at another height, with clipping off, must now reach the left margin. This also
  // shows that the area alone does not confine drawing.
  kit::Line(-1.0, 0.25, 2.0, 0.25);
  image = kit::Window_Image(kit::Main_Window);
  EXPECT_GT(Painted(image, 0, 0, 49, 200), 40);
  // Clearing the area alone leaves the rest.
  kit::Clear_Area(kit::Rgb(0, 255, 0));
  image = kit::Window_Image(kit::Main_Window);
  EXPECT_EQ(Pixel(image, 100, 100), 0x00FF00u);
  EXPECT_EQ(Pixel(image, 10, 10), 0xFFFFFFu);
}

TEST_F(Gfx_Test, ShapesAndMarkersLandWhereTheirUnitsSay) {
  Start(400, 400);
  kit::Set_Units(0, 0, 400, 400);
  kit::Set_Colour("Black");
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Circle(100, 300, 40);  // pixels: centre (100, 100)
  // The last argument is the ratio of the y radius to the x radius: 40 * 0.5 = 20. Seen from the
  // centre at (300, 100), row 117 is inside and row 124 outside.
  kit::Ellipse(300, 300, 40, 0.5);
  kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  EXPECT_EQ(Pixel(image, 100, 100), 0u);
  EXPECT_EQ(Pixel(image, 100, 137), 0u);
  EXPECT_EQ(Pixel(image, 100, 143), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 337, 100), 0u);
  EXPECT_EQ(Pixel(image, 300, 117), 0u) << "y radius is half the x radius";
  EXPECT_EQ(Pixel(image, 300, 124), 0xFFFFFFu);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Move_To(0, 200);
  kit::Line_To(200, 200);
  // Line_To starts where the previous one ended, so this line goes down from (200, 200). In pixels
  // it covers rows 200 to 400, as the second count expects.
  kit::Line_To(200, 0);
  image = kit::Window_Image(kit::Main_Window);
  EXPECT_GT(Painted(image, 0, 199, 200, 202), 190);
  EXPECT_GT(Painted(image, 199, 200, 202, 400), 190);
  // The corners lie at pixels (250, 350), (350, 350) and (300, 250). The probe at (300, 300) is
  // halfway up the triangle, so it is black only if the polygon is filled.
  kit::Polygon({250, 350, 300}, {50, 50, 150});
  EXPECT_EQ(Pixel(kit::Window_Image(kit::Main_Window), 300, 300), 0u);
  // Every marker kind paints around its point and nowhere far from it.
  const kit::Marker_Kind kinds[] = {kit::Marker_Kind::Dot,           kit::Marker_Kind::Plus,
                                    kit::Marker_Kind::Cross,         kit::Marker_Kind::Star,
                                    kit::Marker_Kind::Square,        kit::Marker_Kind::Circle,
                                    kit::Marker_Kind::Triangle,      kit::Marker_Kind::Diamond,
                                    kit::Marker_Kind::Filled_Square, kit::Marker_Kind::Filled_Circle,
                                    kit::Marker_Kind::Filled_Triangle, kit::Marker_Kind::Filled_Diamond};
  int32_t previous_small = 0;
  for (auto kind : kinds) {
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    // The marker size is not in user units: 0.05 of a unit would be far less than a pixel here.
    kit::Marker(200, 200, kind, 0.05);
    image = kit::Window_Image(kit::Main_Window);
    const int32_t near = Painted(image, 185, 185, 215, 215);
    EXPECT_GT(near, 4) << static_cast<int>(kind);
    // The count over the whole window equals the count in the 30 pixel box around the point, so
    // nothing was painted outside the box.
    EXPECT_EQ(Painted(image, 0, 0, 400, 400), near) << static_cast<int>(kind);
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    kit::Marker(200, 200, kind, 0.01);
    previous_small = Painted(kit::Window_Image(kit::Main_Window), 0, 0, 400, 400);
    EXPECT_LT(previous_small, near) << "a smaller size paints less";
  }
  // The arrow's head is filled at its end.
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  kit::Arrow(0, 200, 300, 200, 0.05);
  image = kit::Window_Image(kit::Main_Window);
  // The tip is at x = 300. The last ten columns must hold at least 30 painted pixels, while ten
  // columns of bare shaft may hold at most 30, so the head has to be wider than the line.
  EXPECT_GE(Painted(image, 290, 190, 300, 210), 30);
  EXPECT_LE(Painted(image, 100, 190, 110, 210), 30);
}

TEST_F(Gfx_Test, TextKeepsTheGlyphsShapeInVeryWideAndVeryTallWindows) {
  // The default style on windows of every shape: the ink of "MMMMMM" keeps one shape
  // (width over height) and stays readable.
  struct Case {
    int32_t Width, Height;
  } cases[] = {{600, 400}, {1500, 200}, {200, 1500}, {800, 600}};
  std::vector<double> shapes;
  for (const Case& c : cases) {
    // Each case starts the kit anew and closes it at the end of the loop, so every window gets
    // default text style and no state from the one before.
    Start(c.Width, c.Height);
    kit::Set_Units(0, 0, 1, 1);
    kit::Set_Colour("Black");
    kit::Text(0.02, 0.5, "MMMMMM");
    const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
    // The box starts inside out, so the first ink pixel sets all four sides. If nothing is drawn,
    // x2 stays at -1 and the ASSERT_GT below fails before a shape is computed from it.
    int32_t x1 = image.Width, y1 = image.Height, x2 = -1, y2 = -1;
    for (int32_t y = 0; y < image.Height; ++y)
      for (int32_t x = 0; x < image.Width; ++x)
        if (Pixel(image, x, y) != 0xFFFFFF) x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
    ASSERT_GT(x2, x1) << c.Width << " x " << c.Height;
    EXPECT_GE(y2 - y1 + 1, 7) << c.Width << " x " << c.Height << ": glyphs too small to read";
    shapes.push_back(double(x2 - x1 + 1) / double(y2 - y1 + 1));
    kit::Close_Kit();
  }
  // Every shape is compared with that of the 600 x 400 window, within 20 percent, which leaves
  // room for rounding to whole pixels at small sizes.
  for (double shape : shapes) EXPECT_NEAR(shape, shapes.front(), 0.2 * shapes.front());
}

TEST_F(Gfx_Test, TextFollowsFontStyleSizeAlignmentAndDirection) {
  Start(600, 300);
  kit::Set_Units(0, 0, 600, 300);
  kit::Set_Colour("Black");
  // Gives the bounding box of all pixels that are not white, so the target has to be cleared
  // before each text. With no ink it returns x2 and y2 as -1.
  auto extent = [](int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
    x1 = image.Width, y1 = image.Height, x2 = -1, y2 = -1;
    for (int32_t y = 0; y < image.Height; ++y) {
      for (int32_t x = 0; x < image.Width; ++x) {
        if (Pixel(image, x, y) == 0xFFFFFF) continue;
        x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
      }
    }
  };
  kit::Text_Style_Type style;
  style.Width = 0.03;  // 18 pixels a character
  style.Height = 0.1;  // 30 pixels, the height of that width in the glyphs' own shape
  int32_t x1, y1, x2, y2;
  // Six characters of 18 pixels make 108. From the anchor at x = 300 that gives 300 to 408 for
  // left, 300 - 54 to 300 + 54 for centre and 192 to 300 for right.
  struct Case {
    kit::Text_Align Align;
    int32_t Min_X, Max_X;
  } cases[] = {{kit::Text_Align::Left, 300, 408},
               {kit::Text_Align::Centre, 246, 354},
               {kit::Text_Align::Right, 192, 300}};
  for (const auto& c : cases) {
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    style.Align = c.Align;
    kit::Set_Text_Style(style);
    kit::Text(300, 150, "MMMMMM");
    extent(x1, y1, x2, y2);
    EXPECT_GE(x1, c.Min_X - 2);
    EXPECT_LE(x2, c.Max_X + 2);
    EXPECT_GT(x2 - x1, 80) << "six characters of 18 pixels";
    // The anchor is at the foot of the text: at pixel row 150, glyphs 30 pixels high must stay
    // between rows 120 and 151.
    EXPECT_LE(y2, 151);
    EXPECT_GT(y1, 150 - 30);
  }
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  style.Align = kit::Text_Align::Left;
  // Turned text runs along y, so the long and short sides of the box change places. Upwards it
  // ends at the anchor row, downwards it begins there.
  style.Direction = kit::Text_Direction::Up;
  kit::Set_Text_Style(style);
  kit::Text(300, 150, "MMMMMM");
  extent(x1, y1, x2, y2);
  EXPECT_GT(y2 - y1, 50);
  EXPECT_LT(x2 - x1, 30);
  EXPECT_LE(y2, 151) << "read from the bottom upwards";
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  style.Direction = kit::Text_Direction::Down;
  kit::Set_Text_Style(style);
  kit::Text(300, 150, "MMMMMM");
  extent(x1, y1, x2, y2);
  EXPECT_GE(y1, 149) << "read from the top downwards";
  EXPECT_GT(y2 - y1, 50);
  // Bold paints more than normal; the four fonts differ; Latin-1 letters are drawn as such.
  auto ink = [&](const kit::Text_Style_Type& s, const std::string& text) {
    kit::Clear_Target(kit::Rgb(255, 255, 255));
    kit::Set_Text_Style(s);
    kit::Text(100, 150, text);
    return kit::Window_Image(kit::Main_Window).Pixels;
  };
  kit::Text_Style_Type plain;
  plain.Width = 0.02;
  plain.Height = 0.1;
  kit::Text_Style_Type bold = plain;
  bold.Bold = true;
  // The mask drops the top byte, so only the red, green and blue parts decide whether a pixel
  // counts as ink.
  const auto count = [](const std::vector<uint32_t>& p) {
    return std::count_if(p.begin(), p.end(), [](uint32_t v) { return (v & 0xFFFFFF) != 0xFFFFFF; });
  };
  EXPECT_GT(count(ink(bold, "Rietveld")), count(ink(plain, "Rietveld")));
  std::vector<std::vector<uint32_t>> fonts;
  for (int32_t font : {101, 102, 103}) {
    kit::Text_Style_Type s = plain;
    s.Font = font;
    fonts.push_back(ink(s, "Rietveld"));
  }
  EXPECT_NE(fonts[0], fonts[1]);
  EXPECT_NE(fonts[1], fonts[2]);
  kit::Text_Style_Type italic = plain;
  italic.Italic = true;
  EXPECT_NE(ink(italic, "Rietveld"), ink(plain, "Rietveld"));
  EXPECT_NE(ink(plain, "\xB5\xC5"), ink(plain, "??"));
  EXPECT_GT(count(ink(plain, "\xC5")), 20);
}

TEST_F(Gfx_Test, PngsAndIconResourcesAreStretchedIntoTheRectangle) {
  Start(200, 100);
  kit::Set_Units(0, 0, 200, 100);
  // The picture is red in its left half and blue in its right. Stretched over x = 20 to 180 and y
  // = 10 to 90, it leaves a white margin, which the probes at (10, 50) and (100, 5) check.
  ASSERT_TRUE(kit::Draw_Png(Test_Png(), 20, 10, 180, 90));
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  EXPECT_EQ(Pixel(image, 30, 50), 0xFF0000u);
  EXPECT_EQ(Pixel(image, 170, 50), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 10, 50), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 100, 5), 0xFFFFFFu);
  // Three bytes cannot form a PNG, so the call must fail and raise the kit's error flag.
  EXPECT_FALSE(kit::Draw_Png({1, 2, 3}, 0, 0, 10, 10));
  EXPECT_TRUE(kit::Kit_Error());
  kit::Resources_Type resources;
  resources.Icons.push_back({"halves", Test_Png()});
  kit::Use_Resources(resources);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
  ASSERT_TRUE(kit::Draw_Resource_Bitmap("halves", 0, 0, 200, 100));
  EXPECT_EQ(Pixel(kit::Window_Image(kit::Main_Window), 10, 10), 0xFF0000u);
  EXPECT_FALSE(kit::Draw_Resource_Bitmap("missing", 0, 0, 1, 1));
}

TEST_F(Gfx_Test, PanesAndChildWindowsHavePicturesOfTheirOwn) {
  Start(300, 100);
  // The numbers are shares, not pixels: 1 and 2 split the 300 pixel width into 100 and 200.
  const std::vector<int32_t> panes = kit::Split_Window(kit::Main_Window, false, {1, 2});
  ASSERT_EQ(panes.size(), 2u);
  ASSERT_TRUE(kit::Draw_On_Window(panes[1]));
  EXPECT_EQ(kit::Selected_Window(), panes[1]);
  kit::Clear_Target(kit::Rgb(0, 0, 255));
  const kit::Image_Type pane = kit::Window_Image(panes[1]);
  EXPECT_EQ(pane.Width, 200);
  // The ground colour is blue here, so a count of 0 means the pane is blue throughout. The next
  // check uses the white default and shows that the neighbouring pane took none of it.
  EXPECT_EQ(Painted(pane, 0, 0, 200, 100, 0x0000FF), 0);
  EXPECT_EQ(Painted(kit::Window_Image(panes[0]), 0, 0, 100, 100), 0);
  kit::Window_Layout layout;
  layout.Width = 120;
  layout.Height = 80;
  const int32_t child = kit::Open_Child_Window(layout);
  const int32_t bitmap = kit::Create_Bitmap(child);
  EXPECT_EQ(kit::Bitmap_Image(bitmap).Width, 120);
  kit::Draw_On_Window(child);
  kit::Clear_Target(kit::Rgb(255, 0, 0));
  // The child is still the drawing target when it closes. Its picture goes with it, and its number
  // no longer serves to create a bitmap.
  kit::Close_Window(child);
  EXPECT_TRUE(kit::Window_Image(child).Pixels.empty());
  EXPECT_FALSE(kit::Create_Bitmap(child) > 0);
}

TEST_F(Gfx_Test, HatchedShapesKeepTheirOutline) {
  Start(100, 100);
  kit::Set_Units(0, 0, 100, 100);
  kit::Set_Colour("Black");
  kit::Set_Fill(kit::Fill_Kind::Hatched);
  kit::Rectangle(10.5, 10.5, 90.5, 90.5);
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  // Row 89 holds the edge at y = 10.5, since 100 - 10.5 = 89.5. The edge is 80 pixels long, so 78
  // leaves two for the corners, and hatching alone would leave gaps in the row.
  EXPECT_GE(Painted(image, 0, 89, 100, 90), 78) << "the top edge is drawn all along";
}

TEST_F(Gfx_Test, ResizedWindowStartsABlankPictureAtItsNewSize) {
  // Starts the kit directly, because the backend needs a script that resizes the window to 300 x
  // 120 during the test.
  kit::Start_Kit(kit::Headless_Backend({"resize 300 120"}, "gfx.script"), {"test"});
  kit::Window_Layout layout;
  layout.Width = 200;
  layout.Height = 100;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  kit::Draw_On_Window(kit::Main_Window);
  // Black all over, so that anything carried over or stretched from the old picture would show as
  // painted in the count at the end.
  kit::Clear_Target(kit::Rgb(0, 0, 0));
  kit::Message_Type message;
  // The picture is read only after this wait, by which time the scripted resize must have taken
  // effect.
  kit::Wait_Message(message);
  const kit::Image_Type image = kit::Window_Image(kit::Main_Window);
  EXPECT_EQ(image.Width, 300);
  EXPECT_EQ(image.Height, 120);
  EXPECT_EQ(Painted(image, 0, 0, 300, 120), 0);
}

}  // namespace
