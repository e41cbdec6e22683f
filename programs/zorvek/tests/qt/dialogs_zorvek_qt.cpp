// Every dialog of the plotting program on an X server of 1024 x 768 (xvfb-run): each stands
// within the screen with its push buttons in view, and one that fits has no scroll bars;
// each is pictured as screenshots/zorvek_dialog_<id>.png. The fit of time-of-flight peaks is
// pictured too as the program fills it, with its peak and background positions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <memory>

#include "kit/grids.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/profiles/fit_runs.hpp"
#include "programs/zorvek/tests/qt/zorvek_on_qt.hpp"

namespace {

TEST(Zorvek_Dialogs, EveryDialogStandsWithinTheScreenWithItsButtonsInView) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  zv::Zorvek_Type z;
  zv_qt::Start_Zorvek_On_Qt(z);
  kit_qt_test::Expect_Every_Dialog_In_View(SCREENSHOTS_DIR, "zorvek_dialog", 40);
  kit::Close_Kit();
  QApplication::processEvents();
}

// The starting parameters of a fit of the three peaks of the bundled time-of-flight pattern
// between background points at 9700, 10250 and 10800: the positions, the one value a user
// reads there, shown whole.
TEST(Zorvek_Dialogs, TheTimeOfFlightFitShowsItsPeakAndBackgroundPositionsWhole) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  auto z = std::make_unique<zv::Zorvek_Type>();
  zv_qt::Start_Zorvek_On_Qt(*z);
  kit::Window_Layout layout = zv_qt::Main_Window_Layout("Zorvek", 800, 500);
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  zv::Peak_Tables_Type& t = z->Tables;
  t.N_Bgr_Points = 3;
  const float background[6] = {9700.0f, 190.0f, 10250.0f, 240.0f, 10800.0f, 300.0f};
  std::copy(background, background + 6, t.Bgr_Points.begin());
  const float peaks[3][2] = {{10003.0f, 90000.0f}, {10147.0f, 66000.0f}, {10402.0f, 74000.0f}};
  t.N_Peaks = z->Fit.Npeak = 3;
  for (std::size_t j = 0; j < 3; ++j) {
    z->Fit.Fit_Peaks[j].position = peaks[j][0];
    z->Fit.Fit_Peaks[j].intensity = peaks[j][1];
    z->Fit.Fit_Peaks[j].use = 1;
  }
  z->Fit.D2TOF_Coeff = 5000.0f;
  std::vector<kit_qt_test::Dialog_Shot> shots;
  std::string position, backgrounds;
  std::unique_ptr<kit_qt_test::Replay> leave;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!shots.empty() || !kit::Dialog_Shown(zv::Dialog_TOF_Fit) || !kit::Qt_Waiting()) return;
    shots.push_back(kit_qt_test::Look_At_Dialog(
        zv::Dialog_TOF_Fit, std::string(SCREENSHOTS_DIR) + "/zorvek_dialog_" + std::to_string(zv::Dialog_TOF_Fit) +
                                "_peaks.png"));
    const int32_t selected = kit::Selected_Dialog();
    kit::Select_Dialog(zv::Dialog_TOF_Fit);
    position = kit::Get_Cell_Text(zv::TOF_Grid_Peaks, 2, 1);
    backgrounds = kit::Get_Cell_Text(zv::TOF_Grid_Bgr, 1, 2);
    kit::Select_Dialog(selected);
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  look.start();
  bool cancelled = false;
  zv::Fit_Parameters_Dialog_TOF(*z, cancelled);
  look.stop();
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_NE(position.find("10003.0"), std::string::npos) << position;
  EXPECT_NE(backgrounds.find("10250.0"), std::string::npos) << backgrounds;
  kit_qt_test::Expect_Whole(shots.front());
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
