// Tests of the 3-D model window: the surface built from the profile grid, its labels and
// smoothing, the turn of the animation and the drag, the .w3d name, the picture read back
// from the offscreen context lit and unlit, and the window driven by a script over the
// ten patterns of the bundled scan: opened, spun, printed, saved and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include "kit/menus.hpp"
#include "kit/opengl.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/profiles/smoothing.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/model3d/model3d.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace {

#include "programs/zorvek/tests/data/model3d_reference.inc"

namespace fs = std::filesystem;
using zv_test::Recorded;
using zv_test::Recorded_With;

class Model3D : public ::testing::Test {
 protected:
  void TearDown() override { kit::Close_Kit(); }
  void Start(std::vector<std::string> script) {
    owner_ = std::make_unique<zv::Zorvek_Type>();
    zv_test::Start(z(), std::move(script), 1200, 800);
  }
  /// A grid of n points by m patterns: I(i, j) = i + 100 j.
  void Grid(int32_t n, int32_t m) {
    zv::Profiles_Grid_Type& g = z().Grid;
    g.N = n, g.M = m;
    g.I.resize(static_cast<std::size_t>(n * m));
    g.X.resize(static_cast<std::size_t>(n));
    g.L.resize(static_cast<std::size_t>(m));
    for (int32_t j = 1; j <= m; ++j) {
      g.L[static_cast<std::size_t>(j - 1)] = static_cast<float>(j);
      for (int32_t i = 1; i <= n; ++i) g.I[static_cast<std::size_t>(i - 1 + (j - 1) * n)] = static_cast<float>(i + 100 * j);
    }
    for (int32_t i = 1; i <= n; ++i) g.X[static_cast<std::size_t>(i - 1)] = 10.0f + 0.5f * static_cast<float>(i - 1);
    g.X_Title = "2Theta";
    g.Y_Title = "Patterns";
  }
  zv::Zorvek_Type& z() { return *owner_; }
  std::unique_ptr<zv::Zorvek_Type> owner_;
  zv_test::Scratch scratch_{"model3d"};
};

TEST_F(Model3D, SurfaceOfTenPointsByFourPatternsSpansTheScaledBox) {
  Start({});
  const int32_t view = kit::Open_GL_Offscreen(200, 150);
  Grid(10, 4);
  zv::Build_Model3D_Surface(z());
  const zv::Model3D_State_Type& s = z().Model3D;
  ASSERT_EQ(s.VX.size(), 40u);
  const kit::Model3D_Info_Type info = kit::Model3D_Info();
  EXPECT_EQ(info.Vertices, 40 + 2 * 8);  // the surface and two bars
  EXPECT_EQ(info.Facets, 27 + 2 * 6);
  EXPECT_FLOAT_EQ(s.VX.front(), -1.5f);
  EXPECT_FLOAT_EQ(s.VX[9], 1.5f);
  EXPECT_FLOAT_EQ(s.VZ.front(), -1.0f);
  EXPECT_FLOAT_EQ(s.VZ.back(), 1.0f);
  EXPECT_NEAR(s.VY.front(), -2.5 / 3, 1e-6);
  EXPECT_NEAR(s.VY.back(), 2.5 * 2 / 3, 1e-6);
  // Doubling the Y scale doubles every height; X and Z stay.
  const std::vector<float> y1 = s.VY, x1 = s.VX;
  z().Model3D.Scale_Y = 2.0;
  zv::Build_Model3D_Surface(z());
  for (std::size_t k = 0; k < y1.size(); ++k) {
    EXPECT_NEAR(s.VY[k], 2 * y1[k], 1e-5);
    EXPECT_EQ(s.VX[k], x1[k]);
  }
  // One intensity everywhere: a flat surface at the base.
  std::fill(z().Grid.I.begin(), z().Grid.I.end(), 7.0f);
  zv::Build_Model3D_Surface(z());
  for (float y : s.VY) EXPECT_NEAR(y, -5.0 / 3, 1e-6);
  kit::Release_GL(view);
}

// Pixels of the frame that are not the background: their box and their colours.
struct Drawn_Type {
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  std::set<uint32_t> colours;
  int64_t count = 0;
};

Drawn_Type Drawn(const kit::Image_Type& image, uint32_t background) {
  Drawn_Type d;
  for (int32_t y = 0; y < image.Height; ++y)
    for (int32_t x = 0; x < image.Width; ++x) {
      const uint32_t p = image.Pixels[static_cast<std::size_t>(y * image.Width + x)] & 0xFFFFFFu;
      if (p == background) continue;
      d.left = std::min<double>(d.left, x), d.right = std::max<double>(d.right, x + 1);
      d.top = std::min<double>(d.top, y), d.bottom = std::max<double>(d.bottom, y + 1);
      d.colours.insert(p);
      ++d.count;
    }
  return d;
}

TEST_F(Model3D, TheSurfaceReadBackStandsWhereItsProjectionSaysLitAndUnlit) {
  Start({});
  const int32_t view = kit::Open_GL_Offscreen(200, 150);
  ASSERT_GT(view, 0);
  Grid(10, 4);
  zv::Build_Model3D_Surface(z());
  const auto eye = zv::Model3D_Position(22.5, -45, 20), light = zv::Model3D_Position(45, 0, 12);
  kit::Model3D_Eye(eye[0], eye[1], eye[2]);
  kit::Model3D_Light(light[0], light[1], light[2]);
  glClearColor(192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1.0f);
  const uint32_t grey = 0xC0C0C0u, model = 0xA032C0u;  // (160, 50, 192) as 0xRRGGBB
  ASSERT_TRUE(kit::Model3D_Show(static_cast<int32_t>(kit::Render_Method::Solid_Unlit)));
  const Drawn_Type unlit = Drawn(kit::Read_GL_Frame(), grey);
  ASSERT_GT(unlit.count, 500);
  EXPECT_NEAR(unlit.left, Ref_Model_Box[0], 1.5);
  EXPECT_NEAR(unlit.right, Ref_Model_Box[1], 1.5);
  EXPECT_NEAR(unlit.top, Ref_Model_Box[2], 1.5);
  EXPECT_NEAR(unlit.bottom, Ref_Model_Box[3], 1.5);
  // Unlit: the surface in its material colour, the bars in black, nothing else.
  for (uint32_t c : unlit.colours) EXPECT_TRUE(c == model || c == 0u) << std::hex << c;
  ASSERT_TRUE(kit::Model3D_Show(static_cast<int32_t>(kit::Render_Method::Gouraud)));
  const Drawn_Type lit = Drawn(kit::Read_GL_Frame(), grey);
  EXPECT_NEAR(lit.left, unlit.left, 1.0);
  EXPECT_NEAR(lit.right, unlit.right, 1.0);
  EXPECT_NEAR(lit.top, unlit.top, 1.0);
  EXPECT_NEAR(lit.bottom, unlit.bottom, 1.0);
  // Lit: the plane is shaded by the point light, in tones that vary over it.
  EXPECT_GT(lit.colours.size(), 8u);
  EXPECT_EQ(lit.colours.count(model), 0u);
  kit::Release_GL(view);
}

TEST_F(Model3D, AxisLabelsStandAtTheQuarterPoints) {
  Start({});
  Grid(10, 4);
  EXPECT_EQ(zv::Model3D_Axis_Labels(z().Grid, true),
            (std::vector<std::string>{"10.0", "11.1", "12.2", "13.4", "14.5"}));
  EXPECT_EQ(zv::Model3D_Axis_Labels(z().Grid, false), (std::vector<std::string>{"4.0", "", "", "", "1.0"}));
  Grid(12, 10);
  EXPECT_EQ(zv::Model3D_Axis_Labels(z().Grid, false), (std::vector<std::string>{"10.0", "7.0", "5.0", "2.0", "1.0"}));
}

TEST_F(Model3D, SmoothingKeepsTheEndsAndAccumulates) {
  Start({});
  Grid(12, 6);
  for (std::size_t k = 0; k < z().Grid.I.size(); ++k) z().Grid.I[k] += (k * 7919 % 13) * 3.0f;
  const std::vector<float> raw = z().Grid.I;
  zv::Smooth_Model3D_Grid(z());
  const std::vector<float> once = z().Grid.I;
  zv::Smooth_Model3D_Grid(z());
  EXPECT_NE(once, z().Grid.I);
  const auto at = [&](const std::vector<float>& v, int i, int j) { return v[static_cast<std::size_t>(i - 1 + (j - 1) * 12)]; };
  // The corners are end points of a row and of a column: never changed.
  for (auto [i, j] : {std::pair{1, 1}, {12, 1}, {1, 6}, {12, 6}, {2, 2}, {11, 5}})
    EXPECT_EQ(at(z().Grid.I, i, j), at(raw, i, j)) << i << " " << j;
  // An interior point after one pass: the column pass, then the row pass on its result.
  std::vector<float> col = raw;
  for (int j = 1; j <= 6; ++j) zv::Smooth_Savitzky_Golay_5(zv::Strided<float>{&col[static_cast<std::size_t>((j - 1) * 12)], 1}, 12);
  const float expected = (-3 * at(col, 5, 1) + 12 * at(col, 5, 2) + 17 * at(col, 5, 3) + 12 * at(col, 5, 4) -
                          3 * at(col, 5, 5)) / 35.0f;
  EXPECT_NEAR(at(once, 5, 3), expected, 1e-3);
  // Lines of fewer than five values stay.
  std::vector<float> four{1, 9, 2, 8};
  zv::Smooth_Savitzky_Golay_5(four);
  EXPECT_EQ(four, (std::vector<float>{1, 9, 2, 8}));
}

TEST(Model3D_Motion, SpinsWrapAndPositionsFollowTheAngles) {
  struct Case {
    double rotation, step, expected;
  };
  for (const Case& c : {Case{178, 5, -175}, Case{-178, -5, 175}, Case{0, 4, 4}, Case{176, 4, 180}, Case{-179, -1, -180}})
    EXPECT_DOUBLE_EQ(zv::Model3D_Spin(c.rotation, c.step), c.expected) << c.rotation << " " << c.step;
  const auto p = zv::Model3D_Position(0, 90, 12);
  EXPECT_NEAR(p[0], 12, 1e-12);
  EXPECT_NEAR(p[1], 0, 1e-12);
  EXPECT_NEAR(p[2], 0, 1e-12);
  EXPECT_NEAR(zv::Model3D_Position(45, 0, 2)[1], std::sqrt(2.0), 1e-12);
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"model.dat", "model.w3d"}, {"model", "model.w3d"}, {"a.b.c", "a.b.w3d"}, {"dir.v/model", "dir.v/model.w3d"}})
    EXPECT_EQ(zv::Model3D_W3d_Name(in), out);
}

/// The ten patterns of the bundled scan, loaded as the main window loads them.
void Load_Scan(zv::Zorvek_Type& z) {
  for (int i = 1; i <= 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "scan_%02d.xys", i);
    zv::Open_Pattern_Files(z, (fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "scan" / name).string());
  }
  zv::Plot_ReMake(z);
}

TEST_F(Model3D, ScriptedWindowSpinsPrintsAndSavesTheScanAndReadsItBack) {
  const fs::path chosen = scratch_.path() / "scan_model.dat";
  const fs::path w3d = scratch_.path() / "scan_model.w3d";
  const fs::path ps = scratch_.path() / "scan_model.ps";
  Start({"menu 40060",  // play, medium: 2 degrees a tick
         "timer 1", "timer 1", "timer 7", "menu 40074", "timer 1", "menu 40059",
         // The wheel away from the user, then a drag over a quarter of the width.
         "window 1", "wheel up 0.5 0.5", "press 1 0.5 0.5", "move 0.25 0.5", "release 1 0.25 0.5",
         "menu 40039", "field 901 " + ps.string(), "button 1",
         "menu 40223", "answer ok", "file " + chosen.string(),
         "menu 40062", "field 1308 0.19", "button 1", "answer ok",
         "menu 40053",
         "menu 40071",  // play again, low, and leave while it runs
         "menu 40041"});
  Load_Scan(z());
  ASSERT_EQ(z().Store.N_Profiles, 10);
  const std::string mode = z().Plot.PlotMode;
  zv_test::Command(z(), zv::Cmd_Model3D);
  const zv::Model3D_State_Type& s = z().Model3D;
  EXPECT_EQ(z().Grid.N, 499);  // the points strictly inside the plotted range
  EXPECT_EQ(z().Grid.M, 10);
  EXPECT_EQ(z().Grid.Y_Title, "Temperature");
  EXPECT_FLOAT_EQ(z().Grid.L.back(), 550.0f);
  // -45, two ticks of +2, one of -2, then the drag adds 45 degrees.
  EXPECT_NEAR(s.Eye_Rotation, -45 + 2 + 2 - 2 + 45, 1e-9);
  EXPECT_DOUBLE_EQ(s.Eye_Distance, 21.0);
  EXPECT_EQ(s.Render, 3);
  EXPECT_DOUBLE_EQ(s.Animation_Step, 1.0);
  EXPECT_DOUBLE_EQ(s.Scale_X, 1.0);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Invalid value. Try again. -> ok"));
  // The animation ends with the window.
  EXPECT_FALSE(kit::Timer_Running(1));
  EXPECT_FALSE(s.Open);
  EXPECT_EQ(z().Plot.PlotMode, mode);
  EXPECT_TRUE(fs::exists(ps));
  EXPECT_GT(fs::file_size(ps), 1000u);
  // The model read back from its file is the model saved.
  ASSERT_TRUE(fs::exists(w3d));
  const int32_t view = kit::Open_GL_Offscreen(100, 100);
  ASSERT_TRUE(kit::Load_W3d(w3d.string())) << kit::Kit_Error_Text();
  const kit::Model3D_Info_Type info = kit::Model3D_Info();
  EXPECT_EQ(info.Vertices, 499 * 10 + 16);
  EXPECT_EQ(info.Facets, 498 * 9 + 12);
  const fs::path again = scratch_.path() / "again.w3d";
  ASSERT_TRUE(kit::Save_W3d(again.string()));
  EXPECT_EQ(zv_test::Read_Lines(again), zv_test::Read_Lines(w3d));
  kit::Release_GL(view);
}

// A 3-D model that cannot be saved (a full disk, a folder that may not be written) says
// why, and leaves the file that was there.
TEST_F(Model3D, AModelThatCannotBeSavedSaysWhy) {
  const fs::path locked = scratch_.path() / "locked";
  fs::create_directories(locked);
  const fs::path w3d = locked / "scan_model.w3d";
  std::ofstream(w3d) << "earlier\n";
  const output_fault_test::Unwritable_Folder folder(locked);
  if (!folder.Made()) GTEST_SKIP() << "no folder here can be made unwritable";
  Start({"menu 40223", "answer ok", "file " + w3d.string(), "answer yes", "answer ok", "menu 40041"});
  Load_Scan(z());
  zv_test::Command(z(), zv::Cmd_Model3D);
  const std::vector<std::string> said = Recorded_With("box exclamation|Error Message|The 3D model could not be written");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("Error opening file: " + w3d.string() + " ("), std::string::npos) << "the reason: " << said[0];
  EXPECT_EQ(zv_test::Read_Lines(w3d), std::vector<std::string>{"earlier"});
}

// The model goes to the name chosen with the extension .w3d: a file of that name, which the
// user did not name, is replaced only after a question, and so is a printout of the name the
// print options show; No writes nothing.
TEST_F(Model3D, AModelOrPrintoutOfANameTheUserDidNotGiveIsAskedAboutFirst) {
  const fs::path w3d = scratch_.path() / "scan_model.w3d", ps = scratch_.path() / "filename.ps";
  for (const fs::path& p : {w3d, ps}) std::ofstream(p) << "the user's\n";
  kit::Change_Folder(scratch_.path().string());
  Start({"menu 40223", "answer ok", "file " + (scratch_.path() / "scan_model.dat").string(), "answer no", "answer ok",
         "menu 40039", "button 1", "answer no", "answer ok", "menu 40041"});
  Load_Scan(z());
  zv_test::Command(z(), zv::Cmd_Model3D);
  for (const fs::path& p : {w3d, ps}) EXPECT_EQ(zv_test::Read_Lines(p), std::vector<std::string>{"the user's"}) << p;
  EXPECT_TRUE(Recorded("box exclamation|zorvek|The 3D model file " + w3d.string() + " exists already.\r\nReplace it? -> no"));
  EXPECT_TRUE(Recorded("box exclamation|zorvek|The PostScript file filename.ps exists already.\r\nReplace it? -> no"));
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

TEST_F(Model3D, LightAndViewDialogsMoveThemAndShowWhereTheyAre) {
  Start({"menu 40047", "field 1263 89", "field 1265 90", "field 1262 30", "button 1257",
         "menu 40046", "field 1258 -30", "field 1259 180", "timer 1", "button 1257",
         "menu 40041"});
  Load_Scan(z());
  zv_test::Command(z(), zv::Cmd_Model3D);
  const zv::Model3D_State_Type& s = z().Model3D;
  EXPECT_DOUBLE_EQ(s.Eye_Elevation, 89.0);
  EXPECT_DOUBLE_EQ(s.Eye_Rotation, 90.0);
  EXPECT_DOUBLE_EQ(s.Eye_Distance, 30.0);
  EXPECT_NEAR(std::hypot(s.Eye[0], s.Eye[1], s.Eye[2]), 30.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.Light_Elevation, -30.0);
  EXPECT_DOUBLE_EQ(s.Light_Rotation, 180.0);
  EXPECT_TRUE(Recorded("status 1 3  Rotation :    90.00"));
  EXPECT_TRUE(Recorded("status 1 4  Elevation :    89.00"));
  if (::testing::Test::HasFailure())
    for (const std::string& l : zv_test::Recorded_With("status 1")) std::cerr << l << "\n";
  // The timer tick while the light dialog was open did not turn the eye.
  EXPECT_DOUBLE_EQ(s.Eye_Rotation, 90.0);
}

TEST_F(Model3D, TooFewPatternsAreRefusedBeforeTheWindowOpens) {
  Start({"answer ok"});
  zv::Open_Pattern_Files(z(), (fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "scan" / "scan_01.xys").string());
  zv_test::Command(z(), zv::Cmd_Model3D);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|ERROR: Data points along Y < 4 -> ok"));
  EXPECT_FALSE(z().Model3D.Open);
}

}  // namespace
