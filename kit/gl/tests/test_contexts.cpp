// Tests of the kit's OpenGL views on the offscreen renderer: contexts, sizes, swaps,
// read-back and picture files.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/headless.hpp"
#include "kit/opengl.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace {
namespace fs = std::filesystem;

class Kit_GL : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start_Kit(kit::Headless_Backend({}, "gl.script"), {"test"});
    dir_ = fs::temp_directory_path() / ("kit_gl_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    kit::Close_Kit();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

void Clear(float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(Kit_GL, AnOffscreenViewDrawsReadsBackAndSwaps) {
  const int32_t view = kit::Open_GL_Offscreen(64, 48);
  ASSERT_GT(view, 0) << kit::Kit_Error_Text();
  EXPECT_EQ(kit::Current_GL_View(), view);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(kit::GL_Size(view, w, h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).find("Compatibility"), std::string::npos);

  // Red below, blue in the top left corner quarter: the rows of the image run from the top.
  Clear(1, 0, 0);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 24, 32, 24);
  Clear(0, 0, 1);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_TRUE(kit::Shown_GL_Frame(view).Pixels.empty());
  const kit::Image_Type frame = kit::Read_GL_Frame();
  ASSERT_EQ(frame.Width, 64);
  ASSERT_EQ(frame.Height, 48);
  EXPECT_EQ(frame.Pixels[0], 0xFF0000FFu);                // top left: blue
  EXPECT_EQ(frame.Pixels[47 * 64 + 63], 0xFFFF0000u);     // bottom right: red
  ASSERT_TRUE(kit::Swap_GL_Buffers());
  EXPECT_EQ(kit::Shown_GL_Frame(view).Pixels, frame.Pixels);
  // The back buffer still holds the frame after the swap.
  EXPECT_EQ(kit::Read_GL_Frame().Pixels, frame.Pixels);

  ASSERT_TRUE(kit::Resize_GL(view, 20, 10));
  ASSERT_TRUE(kit::Make_GL_Current(view));
  Clear(0, 1, 0);
  const kit::Image_Type small = kit::Read_GL_Frame();
  EXPECT_EQ(small.Width, 20);
  EXPECT_EQ(small.Height, 10);
  EXPECT_EQ(small.Pixels[5 * 20 + 5], 0xFF00FF00u);
  kit::Release_GL(view);
  EXPECT_EQ(kit::Current_GL_View(), 0);
  EXPECT_FALSE(kit::Make_GL_Current(view));
}

TEST_F(Kit_GL, TwoViewsKeepTheirOwnState) {
  const int32_t a = kit::Open_GL_Offscreen(8, 8);
  glClearColor(1, 1, 0, 1);
  const int32_t b = kit::Open_GL_Offscreen(8, 8);
  glClearColor(0, 1, 1, 1);
  ASSERT_TRUE(kit::Make_GL_Current(a));
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(kit::Read_GL_Frame().Pixels[0], 0xFFFFFF00u);
  ASSERT_TRUE(kit::Make_GL_Current(b));
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(kit::Read_GL_Frame().Pixels[0], 0xFF00FFFFu);
}

TEST_F(Kit_GL, BadRequestsAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    std::function<bool()> call;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no window", [] { return kit::Open_GL_Window(7) < 0; }, "there is no window 7"},
      {"no dialog", [] { return kit::Open_GL_Field(99, 1) < 0; }, "has no picture field 1"},
      {"zero size", [] { return kit::Open_GL_Offscreen(0, 10) < 0; }, "at least 1 x 1"},
      {"no view", [] { return !kit::Make_GL_Current(42); }, "there is no OpenGL view 42"},
      {"nothing current", [] { return !kit::Swap_GL_Buffers(); }, "no OpenGL view is current"},
      {"nothing to read", [] { return kit::Read_GL_Frame().Pixels.empty(); }, "no OpenGL view is current"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_TRUE(kit::Kit_Error()) << c.what;
    EXPECT_NE(kit::Kit_Error_Text().find(c.message), std::string::npos) << c.what << ": " << kit::Kit_Error_Text();
  }
}

TEST_F(Kit_GL, AViewOnAWindowFollowsItsSizeAndTellsTheBackendOfEachFrame) {
  kit::Window_Layout layout;
  layout.Title = "GL";
  layout.Width = 320;
  layout.Height = 200;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  const int32_t view = kit::Open_GL_Window(kit::Main_Window);
  ASSERT_GT(view, 0) << kit::Kit_Error_Text();
  int32_t w = 0, h = 0;
  kit::GL_Size(view, w, h);
  const kit::Window_Record* record = kit::Model_Window(kit::Main_Window);
  EXPECT_EQ(w, record->Width);
  EXPECT_EQ(h, record->Height);
  Clear(0.5f, 0.5f, 0.5f);
  kit::Swap_GL_Buffers();
  const auto& r = kit::Headless_Record();
  EXPECT_NE(std::find(r.begin(), r.end(), "gl 0 0 frame"), r.end());
  EXPECT_FALSE(kit::Resize_GL(view, 10, 10));  // a window's view takes its window's size
  kit::Close_Window(kit::Main_Window);
  EXPECT_NE(std::find(r.begin(), r.end(), "gl 0 0 released"), r.end());
  EXPECT_FALSE(kit::Make_GL_Current(view));
}

TEST_F(Kit_GL, AViewOnAPictureFieldTakesTheFieldsSize) {
  kit::Resources_Type res;
  kit::Dialog_Resource d{500, "View", 300, 200, {}};
  d.Fields.push_back(kit::Field(501, kit::Field_Kind::Picture));
  d.Fields.back().Width = 240;
  d.Fields.back().Height = 180;
  d.Fields.push_back(kit::Field(502, kit::Field_Kind::Text));
  res.Dialogs.push_back(d);
  kit::Use_Resources(res);
  ASSERT_TRUE(kit::Load_Dialog(500));
  EXPECT_LT(kit::Open_GL_Field(500, 502), 0);  // a text field carries no view
  const int32_t view = kit::Open_GL_Field(500, 501);
  ASSERT_GT(view, 0) << kit::Kit_Error_Text();
  int32_t w = 0, h = 0;
  kit::GL_Size(view, w, h);
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 180);
  Clear(0, 0, 0);
  kit::Swap_GL_Buffers();
  const auto& r = kit::Headless_Record();
  EXPECT_NE(std::find(r.begin(), r.end(), "gl 500 501 frame"), r.end());
}

TEST_F(Kit_GL, PicturesAreSavedAsTheFrameWithTheirQualityAndDensity) {
  ASSERT_GT(kit::Open_GL_Offscreen(40, 30), 0);
  Clear(0.25f, 0.5f, 0.75f);
  glEnable(GL_SCISSOR_TEST);
  glScissor(5, 5, 10, 10);
  Clear(1, 1, 1);
  const kit::Image_Type frame = kit::Read_GL_Frame();
  kit::GL_Picture_Options options;
  options.Jpeg_Quality = 100;
  options.Density = 600;
  const fs::path png = dir_ / "frame.png", bmp = dir_ / "frame.bmp", jpg = dir_ / "frame.JPG";
  ASSERT_TRUE(kit::Save_GL_Picture(png.string(), options)) << kit::Kit_Error_Text();
  ASSERT_TRUE(kit::Save_GL_Picture(bmp.string(), options)) << kit::Kit_Error_Text();
  ASSERT_TRUE(kit::Save_GL_Picture(jpg.string(), options)) << kit::Kit_Error_Text();
  EXPECT_FALSE(kit::Save_GL_Picture((dir_ / "frame.gif").string()));

  // The PNG, decoded by cairo, holds the frame exactly; its pHYs chunk the density.
  cairo_surface_t* decoded = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(decoded), frame.Width);
  ASSERT_EQ(cairo_image_surface_get_height(decoded), frame.Height);
  const unsigned char* data = cairo_image_surface_get_data(decoded);
  const int stride = cairo_image_surface_get_stride(decoded);
  int differ = 0;
  for (int32_t y = 0; y < frame.Height; ++y)
    for (int32_t x = 0; x < frame.Width; ++x)
      differ += reinterpret_cast<const uint32_t*>(data + y * stride)[x] != frame.Pixels[static_cast<std::size_t>(y * frame.Width + x)];
  cairo_surface_destroy(decoded);
  EXPECT_EQ(differ, 0);
  const std::vector<uint8_t> bytes = Bytes(png);
  const std::vector<uint8_t> phys = {'p', 'H', 'Y', 's', 0, 0, 0x5C, 0x46, 0, 0, 0x5C, 0x46, 1};  // 23622 a metre
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), phys.begin(), phys.end()), bytes.end());
  // BMP: 24 bits from the bottom row up, 600 dots an inch as 23622 a metre.
  const std::vector<uint8_t> b = Bytes(bmp);
  ASSERT_GE(b.size(), 54u + 40u * 3u * 30u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[38] | (b[39] << 8), 23622);
  const std::size_t bottom_left = 54;
  EXPECT_EQ(b[bottom_left + 0], 191);  // blue of (0.25, 0.5, 0.75)
  EXPECT_EQ(b[bottom_left + 1], 128);
  EXPECT_EQ(b[bottom_left + 2], 64);
  const std::size_t white = 54 + 6 * 120 + 6 * 3;  // row 6 from the bottom, column 6
  EXPECT_EQ(b[white], 255);
  // JPEG: a JFIF header with 600 dots an inch.
  const std::vector<uint8_t> j = Bytes(jpg);
  ASSERT_GT(j.size(), 20u);
  EXPECT_EQ(j[0], 0xFF);
  EXPECT_EQ(j[1], 0xD8);
  EXPECT_EQ(std::string(j.begin() + 6, j.begin() + 10), "JFIF");
  EXPECT_EQ(j[13], 1);                     // dots an inch
  EXPECT_EQ((j[14] << 8) | j[15], 600);
}

}  // namespace
