// Tests of the kit's 3-D text: extruded glyphs of a DejaVu font drawn in the model view.
#include <gtest/gtest.h>

#include "kit/headless.hpp"
#include "kit/opengl.hpp"
#include "kit/system.hpp"

namespace {

class Text_3D : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start_Kit(kit::Headless_Backend({}, "text.script"), {"test"});
    ASSERT_GT(kit::Open_GL_Offscreen(200, 100), 0) << kit::Kit_Error_Text();
  }
  void TearDown() override { kit::Close_Kit(); }
};

// Ink of a text drawn at (x0, 0) one em = `em` pixels high, seen face on: its pixels and
// their columns' extent.
struct Ink {
  int Count = 0, Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1;
};
Ink Draw(const std::string& text, double em) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 200, 0, 100, -100, 100);  // one unit a pixel
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(10, 30, 0);
  glScaled(em, em, em);
  glDisable(GL_LIGHTING);
  glColor3f(1, 1, 1);
  EXPECT_TRUE(kit::Draw_GL_Text(text)) << kit::Kit_Error_Text();
  const kit::Image_Type image = kit::Read_GL_Frame();
  Ink ink;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
      if (image.Pixels[static_cast<std::size_t>(y * image.Width + x)] != 0xFF000000u) {
        ++ink.Count;
        ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x);
        ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y);
      }
  return ink;
}

TEST_F(Text_3D, GlyphsStandOnTheBaselineAtTheirSizeAndAdvance) {
  ASSERT_TRUE(kit::Make_GL_Font(102, 0.1)) << kit::Kit_Error_Text();
  // DejaVu Sans: capital H is 0.729 em high and advances 0.752 em; "HH" twice as far.
  const Ink h = Draw("H", 40);
  EXPECT_NEAR(h.Bottom, 100 - 30 - 1, 1);          // on the baseline at row 70
  EXPECT_NEAR(h.Bottom - h.Top + 1, 0.729 * 40, 1.5);
  const Ink hh = Draw("HH", 40);
  EXPECT_NEAR(hh.Right - h.Right, 0.752 * 40, 1.5);
  EXPECT_NEAR(hh.Count, 2 * h.Count, 4);
  EXPECT_NEAR(kit::GL_Text_Width("HH"), 2 * 0.752, 0.002);
  // The hole of an O stays empty: its ink is a ring.
  const Ink o = Draw("O", 40);
  EXPECT_LT(o.Count, (o.Right - o.Left) * (o.Bottom - o.Top) * 0.6);
  // Latin-1 above 127 draws too (e acute); a blank draws nothing but advances.
  EXPECT_GT(Draw("\xE9", 40).Count, 50);
  EXPECT_EQ(Draw(" ", 40).Count, 0);
  // The model-view matrix is left as it was.
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  EXPECT_DOUBLE_EQ(m[12], 10.0);
}

TEST_F(Text_3D, TheExtrusionShowsFromTheSide) {
  ASSERT_TRUE(kit::Make_GL_Font(102, 0.5));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-100, 100, -50, 50, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotated(90, 0, 1, 0);  // seen from the side: only the depth of the glyph shows
  glScaled(40, 40, 40);
  glColor3f(1, 1, 1);
  kit::Draw_GL_Text("I");
  const kit::Image_Type image = kit::Read_GL_Frame();
  int count = 0;
  for (uint32_t p : image.Pixels) count += p != 0xFF000000u;
  EXPECT_NEAR(count, 0.5 * 40 * 0.729 * 40, 0.729 * 40 * 3);  // depth x height
  EXPECT_FALSE(kit::Make_GL_Font(99));
}

// A text is read as the kit's 2-D texts are: UTF-8 where it is UTF-8 (é as the two bytes of
// its UTF-8), else byte by byte as Latin-1; a character beyond the font's 32-255 is skipped.
TEST_F(Text_3D, UTF8IsDrawnAsItsCharactersAndLatin1AsItsBytes) {
  ASSERT_TRUE(kit::Make_GL_Font(102, 0.1)) << kit::Kit_Error_Text();
  const Ink latin1 = Draw("caf\xE9", 30), utf8 = Draw("caf\xC3\xA9", 30);
  EXPECT_GT(utf8.Count, 50);
  EXPECT_EQ(utf8.Count, latin1.Count);
  EXPECT_EQ(utf8.Right, latin1.Right);
  EXPECT_DOUBLE_EQ(kit::GL_Text_Width("caf\xC3\xA9"), kit::GL_Text_Width("caf\xE9"));
  EXPECT_DOUBLE_EQ(kit::GL_Text_Width("a\xE4\xB8\xAD"), kit::GL_Text_Width("a"));
}

}  // namespace
