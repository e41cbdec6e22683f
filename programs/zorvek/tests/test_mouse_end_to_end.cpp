// The mouse work of a session on the bundled scan, scripted on the headless kit: a zoom,
// two excluded regions, three peaks and four background points, the reflection generator
// for the scan's face-centred cubic cell moved with its slider, and one profile scaled;
// the state and the written files are checked against the expected table and the
// generator's marks against the cctbx reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kit/dialogs.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/tests/mouse_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::At;
using zv_test::Click;
using zv_test::Drag;
using zv_test::Frame;
using zv_test::Join;

constexpr double Lambda = 1.54056, A = 5.64;

double Two_Theta(int h, int k, int l, double a = A) {
  return 2.0 * std::asin(Lambda * std::sqrt(h * h + k * k + l * l) / (2.0 * a)) * 180.0 / M_PI;
}

/// The rows of the cctbx reference of the cubic cell: h k l d 2theta.
std::vector<std::array<double, 5>> Cctbx_Rows() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/hklgen_cctbx.ref");
  std::vector<std::array<double, 5>> rows;
  bool spaces = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("spaces ", 0) == 0) spaces = true;
    else if (spaces) {
      std::istringstream w(line);
      std::array<double, 5> r{};
      for (double& v : r) w >> v;
      rows.push_back(r);
    }
  }
  return rows;
}

TEST(Mouse_Session, ScanZoomRegionsPeaksBackgroundGeneratorAndScaling) {
  zv_test::Scratch scratch("mouse_session");
  zv_test::Environment_Guard guard;
  fs::current_path(scratch.path());
  const Frame F0{10.0f, 60.0f, 0.0f, 2200.0f}, F1{15.0f, 55.0f, 0.0f, 2200.0f};
  const double p111 = Two_Theta(1, 1, 1), p200 = Two_Theta(2, 0, 0), p220 = Two_Theta(2, 2, 0);
  auto z = std::make_unique<zv::Zorvek_Type>();
  const std::vector<std::vector<std::string>> phases{
      // 1: zoom
      Drag(F0, 15.0, 0.0, 55.0, 2200.0),
      // 2: two excluded regions, then the peak tool
      Join({{"menu 40110"}, Drag(F1, 18.0, 300.0, 19.5, 300.0), {"menu 40110"}, Drag(F1, 42.0, 300.0, 40.0, 300.0),
            {"menu 40096"}}),
      // 3: three peaks at their tops, then the background tool
      Join({Click(F1, p111, 2000.0), Click(F1, p200, 1600.0), Click(F1, p220, 900.0), {"menu 40097", "menu 40138"}}),
      // 4: four background points, and the two tables saved
      Join({Click(F1, 16.0, 50.0), Click(F1, 25.0, 50.0), Click(F1, 38.0, 50.0), Click(F1, 50.0, 50.0),
            {"menu 40010", "file peaks.aps", "menu 40002", "file background.bgr"}}),
      // 5: the generator, its slider moved, then back and a mark pointed at
      {"menu 40139", "menu 40154", "field 1424 F m -3 m", "field 1421 1.54056", "button 1", "field 1423 5.64", "button 1437 156",
       "field 1426 10"},
      {"field 1426 0", At("move", F1, p200 + 0.1, 500.0)},
      // 6: the generator closed, the profile's intensities doubled about 0
      Join({{"button 2 156", "menu 40115", "button 1332", "button 1"}, Click(F1, 30.0, 100.0),
            Drag(F1, 30.0, 100.0, 30.0, 200.0), {"answer ok"}}),
  };
  std::vector<int32_t> left;  // lines left after each phase
  for (std::size_t i = 0; i < phases.size(); ++i) {
    int32_t rest = 0;
    for (std::size_t j = i + 1; j < phases.size(); ++j) rest += static_cast<int32_t>(phases[j].size());
    left.push_back(rest);
  }
  std::vector<std::vector<std::string>> parts = phases;
  zv_test::Start(*z, Join(parts));
  const std::string scan = std::string(ZV_EXAMPLES_DIR) + "/zorvek/scan/scan_01.xys";
  zv::Open_Pattern_Files(*z, scan);
  zv::Plot_ReMake(*z);
  ASSERT_EQ(z->Store.N_Profiles, 1);
  ASSERT_EQ(z->Plot.PlotMode, "single");
  const float y0 = zv::Slot_Pattern(z->Store, 1).y[100];
  zv_test::Draw_Frame(*z, F0);

  zv_test::Pump(*z, left[0]);  // 1
  const zv::Plot_Limits_Type& l = z->Limits;
  EXPECT_NEAR(l.XminPlot, 15.0, 1e-3);
  EXPECT_NEAR(l.XmaxPlot, 55.0, 1e-3);
  EXPECT_NEAR(l.YmaxPlot, 2200.0, 0.1);

  zv_test::Pump(*z, left[1]);  // 2
  const zv::Profile_Info_Type& info = zv::Slot_Info(z->Store, 1);
  ASSERT_EQ(info.n_excluded, 2);
  EXPECT_NEAR(info.excl_min[0], 18.0, 1e-3);
  EXPECT_NEAR(info.excl_max[0], 19.5, 1e-3);
  EXPECT_NEAR(info.excl_min[1], 40.0, 1e-3);
  EXPECT_NEAR(info.excl_max[1], 42.0, 1e-3);
  EXPECT_EQ(z->Plot.CalcTool, 2);
  z->Plot.PeakInsert = true;

  zv_test::Pump(*z, left[2]);  // 3
  ASSERT_EQ(z->Tables.N_Peaks, 3);
  EXPECT_NEAR(z->Tables.Peaks[0], p111, 1e-3);
  EXPECT_NEAR(z->Tables.Peaks[3], p200, 1e-3);
  EXPECT_NEAR(z->Tables.Peaks[6], p220, 1e-3);
  EXPECT_EQ(z->Plot.CalcTool, 3);
  z->Plot.BackgInsert = true;

  zv_test::Pump(*z, left[3]);  // 4
  ASSERT_EQ(z->Tables.N_Bgr_Points, 4);
  EXPECT_NEAR(z->Tables.Bgr_Points[6], 50.0, 1e-3);
  const auto peak_lines = zv_test::Read_Lines(scratch.path() / "peaks.aps");
  ASSERT_GE(peak_lines.size(), 3u);
  int32_t peak_rows = 0;
  for (const std::string& line : peak_lines) {
    std::istringstream w(line);
    double x = 0.0;
    if (w >> x && std::abs(x - p200) < 1e-3) ++peak_rows;
  }
  EXPECT_EQ(peak_rows, 1);
  const auto bgr_lines = zv_test::Read_Lines(scratch.path() / "background.bgr");
  EXPECT_GE(bgr_lines.size(), 4u);

  zv_test::Pump(*z, left[4]);  // 5: the slider at 10 of 200: a grows by 5 %
  ASSERT_TRUE(z->Plot.HKLGen_Open) << ::testing::PrintToString(zv_test::Recorded_With("dropped"))
                                   << ::testing::PrintToString(zv_test::Recorded_With("dialog")) << ::testing::PrintToString(zv_test::Recorded_With("file")) << z->Plot.PlotMode << kit::Headless_Lines_Left();
  EXPECT_NEAR(z->HKLGen.HKLGen_Cell[0], A * 1.05, 1e-4);
  ASSERT_EQ(z->Plot.HKLGen_NRefl, 5);  // 111, 200, 220, 311 and now 222 within 15..55
  EXPECT_NEAR(z->Plot.HKLGen_Refl[0].x, Two_Theta(1, 1, 1, A * 1.05), 1e-3);

  zv_test::Pump(*z, left[5]);  // back at the scan's cell: the marks where cctbx puts them
  ASSERT_EQ(z->Plot.HKLGen_NRefl, 4);
  int32_t matched = 0;
  for (const auto& r : Cctbx_Rows()) {
    if (r[4] < 15.0 || r[4] > 55.0) continue;
    bool found = false;
    for (const auto& e : z->Plot.HKLGen_Refl) found = found || std::abs(e.x - r[4]) < 1e-3;
    EXPECT_TRUE(found) << r[0] << r[1] << r[2];
    matched += found;
  }
  EXPECT_EQ(matched, 4);
  EXPECT_EQ(z->Mouse.HKLGen_Search.count, 1);
  EXPECT_EQ(z->Plot.HKLGen_Refl[static_cast<std::size_t>(z->Mouse.HKLGen_Search.list[0] - 1)].label, " 2 0 0");

  zv_test::Pump(*z, left[6]);  // 6
  EXPECT_FALSE(z->Plot.HKLGen_Open);
  EXPECT_EQ(z->Plot.PlotMode, "single");
  EXPECT_EQ(z->Plot.MoveMode, 0);
  EXPECT_NEAR(zv::Slot_Pattern(z->Store, 1).y[100], 2.0f * y0, 1e-2 * y0);
  EXPECT_EQ(z->Plot.HKLGen_NRefl, 4);
  zv_test::Screenshot(kit::Main_Window, "mouse_session.png");
  kit::Close_Kit();
}

TEST(Mouse_Session, TheBundledMouseScriptRunsTheProgram) {
  zv_test::Scratch scratch("mouse_script");
  zv_test::Environment_Guard guard;
  ::setenv("HOME", scratch.path().c_str(), 1);
  fs::create_directories(scratch.path() / "scan");
  fs::copy_file(std::string(ZV_EXAMPLES_DIR) + "/zorvek/scan/scan_01.xys", scratch.path() / "scan" / "scan_01.xys");
  fs::copy_file(std::string(ZV_EXAMPLES_DIR) + "/zorvek/mouse.script", scratch.path() / "mouse.script");
  fs::current_path(scratch.path() / "scan");
  const std::string cmd = std::string("KIT_SCRIPT=../mouse.script '") + ZORVEK_EXE + "' scan_01.xys > out.txt 2> err.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << zv_test::Read_Lines("err.txt").size();
  const std::vector<std::string> out = zv_test::Read_Lines("out.txt");
  auto has = [&out](const std::string& l) { return std::find(out.begin(), out.end(), l) != out.end(); };
  EXPECT_TRUE(has("record: status 0 3  X= 41.4286"));  // the band of the excluded region
  EXPECT_TRUE(has("record: dialog 157 shown modal"));
  EXPECT_TRUE(has("record: dialog 156 shown modeless"));
  EXPECT_TRUE(has("record: dialog 156 hidden"));
  EXPECT_FALSE(has("record: box exclamation|Error Message|Bad wavelength -> ok"));
  EXPECT_TRUE(fs::exists("zorvek.mlf"));  // it left through File > Exit
}

}  // namespace
