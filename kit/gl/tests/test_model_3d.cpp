// Tests of the kit's 3-D model: building, transforms, the six render methods drawn
// offscreen against an analytic projection (tools/kit_gl/projection_oracle.py), the
// hardcopy and the .w3d file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "kit/demo/demo.hpp"
#include "kit/graphics.hpp"
#include "kit/headless.hpp"
#include "kit/opengl.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace {
namespace fs = std::filesystem;

constexpr uint32_t Background = 0xFFC0C0C0u;  // RGB (192, 192, 192)

class Model_3D : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Start_Kit(kit::Headless_Backend({}, "model.script"), {"test"});
    view_ = kit::Open_GL_Offscreen(200, 160);
    ASSERT_GT(view_, 0) << kit::Kit_Error_Text();
    glClearColor(192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1.0f);
    kit::Model3D_New();
    dir_ = fs::temp_directory_path() / ("kit_model_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    kit::Close_Kit();
    fs::remove_all(dir_);
  }
  kit::Image_Type Draw(int32_t method) {
    EXPECT_TRUE(kit::Model3D_Show(method)) << kit::Kit_Error_Text();
    return kit::Read_GL_Frame();
  }
  int32_t view_ = 0;
  fs::path dir_;
};

uint32_t At(const kit::Image_Type& image, int32_t x, int32_t y) {
  return image.Pixels[static_cast<std::size_t>(y) * image.Width + x];
}

void Expect_Colour(uint32_t pixel, int r, int g, int b, int tolerance, const std::string& where) {
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 255), r, tolerance) << where;
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 255), g, tolerance) << where;
  EXPECT_NEAR(static_cast<int>(pixel & 255), b, tolerance) << where;
}

struct Extent {
  int32_t Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1, Count = 0;
};
Extent Covered(const kit::Image_Type& image) {
  Extent e;
  for (int32_t y = 0; y < image.Height; ++y) {
    for (int32_t x = 0; x < image.Width; ++x) {
      if (At(image, x, y) == Background) continue;
      e.Left = std::min(e.Left, x), e.Right = std::max(e.Right, x);
      e.Top = std::min(e.Top, y), e.Bottom = std::max(e.Bottom, y);
      ++e.Count;
    }
  }
  return e;
}

// The cube of half side 1 seen from (4, 3, 6), lit from (2, 8, 5): projected corners span
// columns 42.255..153.895 and rows 30.072..142.872, the silhouette 9817.8 pixels; flat
// colours of the oracle (each face lit at its centre) at four pixels (faces +z, +z, +x, +y).
TEST_F(Model_3D, ACubeMatchesItsAnalyticProjectionLitAndUnlit) {
  kit_demo::Add_Cube({0, 0, 0}, 1.0f, 1);
  kit::Model3D_Material(1, kit::Rgb(200, 100, 50));
  kit::Model3D_Eye(4, 3, 6);
  kit::Model3D_Light(2, 8, 5);
  const kit::Image_Type flat = Draw(3);
  const Extent e = Covered(flat);
  EXPECT_NEAR(e.Left, 42.255, 1.0);
  EXPECT_NEAR(e.Right, 153.895 - 1, 1.0);
  EXPECT_NEAR(e.Top, 30.072, 1.0);
  EXPECT_NEAR(e.Bottom, 142.872 - 1, 1.0);
  EXPECT_NEAR(e.Count, 9817.8, 9817.8 * 0.01);
  struct Probe {
    int32_t X, Y;
    int R, G, B;
  };
  for (const Probe& p : std::vector<Probe>{{100, 80, 127, 64, 32}, {85, 95, 127, 64, 32}, {120, 60, 61, 31, 15},
                                           {100, 40, 199, 99, 50}}) {
    Expect_Colour(At(flat, p.X, p.Y), p.R, p.G, p.B, 2, "lit at " + std::to_string(p.X) + "," + std::to_string(p.Y));
  }
  EXPECT_EQ(At(flat, 140, 120), Background);
  // Unlit, every face shows the material's colour: the lit/unlit contrast is the oracle's.
  const kit::Image_Type unlit = Draw(2);
  for (const Probe& p : std::vector<Probe>{{100, 80, 0, 0, 0}, {120, 60, 0, 0, 0}, {100, 40, 0, 0, 0}}) {
    Expect_Colour(At(unlit, p.X, p.Y), 200, 100, 50, 1, "unlit");
  }
  EXPECT_EQ(Covered(unlit).Count, e.Count);
}

// The sphere of radius 1 seen from (0, 0, 6): silhouette radius 50.4665 pixels (area
// 8001.2); Gouraud colours at five pixels against the oracle's per-pixel lighting.
TEST_F(Model_3D, ASphereMatchesItsAnalyticProjection) {
  kit_demo::Add_Sphere({0, 0, 0}, 1.0f, 48, 96, 1);
  kit::Model3D_Material(1, kit::Rgb(60, 120, 220));
  kit::Model3D_Eye(0, 0, 6);
  kit::Model3D_Light(5, 5, 10);
  const kit::Image_Type image = Draw(4);
  const Extent e = Covered(image);
  EXPECT_NEAR(std::sqrt(e.Count / 3.14159265358979), 50.4665, 0.5);
  EXPECT_NEAR((e.Left + e.Right) / 2.0, 99.5, 0.6);
  EXPECT_NEAR((e.Top + e.Bottom) / 2.0, 79.5, 0.6);
  struct Probe {
    int32_t X, Y;
    int R, G, B;
  };
  for (const Probe& p : std::vector<Probe>{{99, 79, 59, 118, 217}, {115, 65, 70, 140, 255}, {85, 95, 42, 83, 153},
                                           {80, 80, 47, 94, 171}, {118, 79, 65, 131, 240}}) {
    Expect_Colour(At(image, p.X, p.Y), p.R, p.G, p.B, 4, "sphere at " + std::to_string(p.X) + "," + std::to_string(p.Y));
  }
  // Phong adds a white highlight where the light mirrors towards the eye.
  const kit::Image_Type shiny = Draw(5);
  uint32_t brightest = 0;
  for (uint32_t p : shiny.Pixels) brightest = std::max(brightest, (p >> 16) & 255);
  EXPECT_GT(brightest, 200u);
}

TEST_F(Model_3D, WireframesDrawTheEdgesInTheGraphicsColourAndHideTheBackOnes) {
  kit_demo::Add_Cube({0, 0, 0}, 1.0f, 1);
  kit::Model3D_Material(1, kit::Rgb(200, 100, 50));
  kit::Model3D_Eye(0, 0, 6);  // face on: the front square's outline, the back square inside it
  kit::Set_Colour(kit::Rgb(0, 0, 255));
  const kit::Image_Type all = Draw(0);
  const kit::Image_Type hidden = Draw(1);
  int all_blue = 0, hidden_blue = 0, other = 0;
  for (std::size_t i = 0; i < all.Pixels.size(); ++i) {
    all_blue += all.Pixels[i] == 0xFF0000FFu;
    hidden_blue += hidden.Pixels[i] == 0xFF0000FFu;
    other += all.Pixels[i] != 0xFF0000FFu && all.Pixels[i] != Background;
  }
  EXPECT_EQ(other, 0);
  EXPECT_GT(all_blue, 0);
  // The back square (half the front's size in the picture, about) goes when hidden.
  EXPECT_LT(hidden_blue, all_blue);
  EXPECT_GT(hidden_blue, all_blue / 2);
  // The centre lies inside the front face: with hidden lines it is the clear colour.
  EXPECT_EQ(At(hidden, 100, 80), Background);
}

TEST_F(Model_3D, FacetsCountsTransformsAndBadInput) {
  kit::Model3D_New(30, 90);
  EXPECT_EQ(kit::Model3D_Info().Vertex_Capacity, 30);
  EXPECT_EQ(kit::Model3D_Info().Facet_Capacity, 90);
  // A 4 x 4 grid as a surface: 16 vertices, 9 quads given as closed outlines of five.
  std::vector<float> x, y, z;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) x.push_back(i), y.push_back(j), z.push_back(0);
  ASSERT_TRUE(kit::Model3D_Vertices(x, y, z));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int v = r * 4 + c + 1;
      ASSERT_TRUE(kit::Model3D_Facet({v, v + 1, v + 5, v + 4, v}, 1)) << kit::Kit_Error_Text();
    }
  const kit::Model3D_Info_Type info = kit::Model3D_Info();
  EXPECT_EQ(info.Vertices, 16);
  EXPECT_EQ(info.Facets, 9);
  EXPECT_FALSE(kit::Model3D_Facet({1, 2, 17, 5}, 1));
  EXPECT_NE(kit::Kit_Error_Text().find("vertex 17 of 16"), std::string::npos);
  EXPECT_FALSE(kit::Model3D_Facet({1, 2}, 1));
  EXPECT_FALSE(kit::Model3D_Vertices({1.0f}, {1.0f}, {}));
  EXPECT_FALSE(kit::Model3D_Vertices({NAN}, {1.0f}, {1.0f}));
  EXPECT_EQ(kit::Model3D_Info().Facets, 9);
  EXPECT_FALSE(kit::Model3D_Show(6));
  EXPECT_FALSE(kit::Model3D_Rotate(4, 10));

  // Turning by 90 degrees about axis 2 takes the third axis to +x: elements 9-11 (from 1)
  // of the transform are then (1, 0, 0), as an eye set from them expects.
  kit::Model3D_Set_Transform();
  ASSERT_TRUE(kit::Model3D_Rotate(2, 90));
  std::array<float, 16> t = kit::Model3D_Transform();
  EXPECT_NEAR(t[8], 1.0f, 1e-6);
  EXPECT_NEAR(t[9], 0.0f, 1e-6);
  EXPECT_NEAR(t[10], 0.0f, 1e-6);
  // About axis 1 by 90 the second axis goes to +z; the two in turn compose.
  kit::Model3D_Set_Transform();
  kit::Model3D_Rotate(1, 90);
  t = kit::Model3D_Transform();
  EXPECT_NEAR(t[6], 1.0f, 1e-6);
  kit::Model3D_Rotate(1, -90);
  t = kit::Model3D_Transform();
  const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(t[i], identity[i], 1e-6) << i;
}

TEST_F(Model_3D, TheTransformTurnsTheDrawnModel) {
  kit_demo::Add_Cube({0, 0, 0}, 1.0f, 1);
  kit::Model3D_Material(1, kit::Rgb(200, 100, 50));
  kit::Model3D_Eye(4, 3, 6);
  const kit::Image_Type before = Draw(2);
  kit::Model3D_Rotate(2, 90);  // a cube turned a quarter about its axis looks the same
  EXPECT_EQ(Draw(2).Pixels, before.Pixels);
  kit::Model3D_Set_Transform();
  kit::Model3D_Rotate(2, 30);
  EXPECT_NE(Draw(2).Pixels, before.Pixels);
}

TEST_F(Model_3D, AW3dFileReturnsTheSameModel) {
  kit_demo::Add_Cube({0.5f, -1.25f, 3.0f}, 0.3f, 2);
  kit_demo::Add_Sphere({1.0f / 3.0f, 0, 0}, 0.7f, 6, 8, 1);
  kit::Model3D_Material(1, kit::Rgb(1, 2, 3));
  kit::Model3D_Material(2, kit::Rgb(250, 0, 128));
  kit::Model3D_View({1.5, 2.5, -7.125}, {0.1, 0.2, 0.3});
  kit::Model3D_Light(-4, 5, 6);
  kit::Model3D_Rotate(1, 33.3);
  const kit::Image_Type picture = Draw(4);
  const std::array<float, 16> transform = kit::Model3D_Transform();
  const kit::Model3D_Info_Type info = kit::Model3D_Info();
  const fs::path file = dir_ / "model.w3d", again = dir_ / "again.w3d";
  ASSERT_TRUE(kit::Save_W3d(file.string())) << kit::Kit_Error_Text();
  kit::Model3D_New();
  kit::Model3D_Set_Transform();
  kit::Model3D_Eye(0, 0, 1);
  ASSERT_TRUE(kit::Load_W3d(file.string())) << kit::Kit_Error_Text();
  EXPECT_EQ(kit::Model3D_Info().Vertices, info.Vertices);
  EXPECT_EQ(kit::Model3D_Info().Facets, info.Facets);
  EXPECT_EQ(kit::Model3D_Transform(), transform);
  EXPECT_EQ(Draw(4).Pixels, picture.Pixels);  // the same model, seen the same way
  ASSERT_TRUE(kit::Save_W3d(again.string()));
  std::ifstream a(file), b(again);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(Model_3D, ABadW3dFileNamesItsLineAndLeavesTheModel) {
  kit_demo::Add_Cube({0, 0, 0}, 1.0f, 1);
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases = {
      {"", ":0: this is no .w3d model file"},
      {"W3D 2\n", ":1: layout 2"},
      {"W3D 1\nvertices 2\n0 0 0\n", ":3: the file ends after 1 of 2 vertices"},
      {"W3D 1\nvertices 1\n0 0 x\n", ":3: x is not a number"},
      {"W3D 1\n# comment\nvertices 1\n0 0 0\nfacets 1\n3 1 1 2 1\n", ":6: \"2\" is not a whole number from 1 to 1"},
      {"W3D 1\nvertices 0\nfacets 0\nmaterials 1\n1 300 0 0\n", ":5: \"300\" is not a whole number from 0 to 255"},
      {"W3D 1\nvertices 0\nfacets 0\nmaterials 0\neye 0 0 1\ntarget 0 0 0\nlight 1 1 1\ntransform 1 0\n",
       ":8: 17 items are expected"},
  };
  for (const Case& c : cases) {
    const fs::path file = dir_ / "bad.w3d";
    std::ofstream(file) << c.text;
    EXPECT_FALSE(kit::Load_W3d(file.string())) << c.text;
    EXPECT_NE(kit::Kit_Error_Text().find(file.string() + c.message), std::string::npos) << kit::Kit_Error_Text();
    EXPECT_EQ(kit::Model3D_Info().Vertices, 24);
  }
  EXPECT_FALSE(kit::Load_W3d((dir_ / "missing.w3d").string()));
  EXPECT_NE(kit::Kit_Error_Text().find("missing.w3d"), std::string::npos);
}

TEST_F(Model_3D, AHardcopyPlacesTheFrameOnThePostScriptPage) {
  kit::Window_Layout layout;
  layout.Title = "Model";
  layout.Width = 400;
  layout.Height = 320;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  kit_demo::Add_Cube({0, 0, 0}, 1.0f, 1);
  kit::Model3D_Material(1, kit::Rgb(200, 100, 50));
  kit::Model3D_Eye(4, 3, 6);
  const fs::path ps = dir_ / "model.ps";
  ASSERT_TRUE(kit::Open_Export(kit::Export_Format::PostScript, ps.string(), kit::Main_Window)) << kit::Kit_Error_Text();
  ASSERT_TRUE(kit::Model3D_Hardcopy(3)) << kit::Kit_Error_Text();
  ASSERT_TRUE(kit::Close_Hardcopy()) << kit::Kit_Error_Text();
  std::ifstream in(ps);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(text.rfind("%!PS", 0), 0u);
  EXPECT_NE(text.find("image"), std::string::npos);  // the frame as a picture on the page
}

}  // namespace
