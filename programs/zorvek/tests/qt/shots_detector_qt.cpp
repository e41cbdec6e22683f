// The detector mode and the 3-D model window on the Qt backend, under Xvfb: the synthetic
// numors read as a user reads them, a frame with the cross section of a line dragged
// over its bright spot, and the lit surface of the bundled scan, each pictured; the
// graphics pane's toolbar and status bar are shown and its resizes reach the mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "programs/zorvek/tests/qt/zorvek_on_qt.hpp"

namespace {

namespace fs = std::filesystem;

bool Open_Main_Window(zv::Zorvek_Type& z) {
  zv_qt::Start_Zorvek_On_Qt(z);
  kit::Window_Layout layout = zv_qt::Main_Window_Layout("Zorvek-2006", 600, 300);
  if (!kit::Open_Main_Window(layout)) return false;
  kit::Set_Status_Parts(kit::Main_Window, {3, 1, 1, 1, 2});
  return true;
}

void Command(zv::Zorvek_Type& z, int32_t c) {
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Command;
  m.Window = kit::Main_Window;
  m.Value = c;
  zv::Ihand_WinRoot(z, m);
}

std::string Shot(const std::string& name) {
  fs::create_directories(SCREENSHOTS_DIR);
  return std::string(SCREENSHOTS_DIR) + "/" + name;
}

TEST(Zorvek_Detector_Qt, AFrameWithItsCrossSectionAndTheLitSurfaceOfTheScan) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  zv_test::Environment_Guard guard;
  zv_test::Scratch scratch("detector_qt");
  // The instrument's own folder, where choosing the instrument finds its numors.
  const fs::path numors = scratch.path() / "data" / "Fenlo";
  fs::create_directories(numors);
  fs::current_path(scratch.path());
  for (const char* n : {"000101", "000102"})
    fs::copy_file(fs::path(ORVL_SOURCE_DIR) / "programs/zorvek/tests/data/detector" / n, numors / n);
  auto owner = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner;
  ASSERT_TRUE(Open_Main_Window(z));

  // The mode window is child 1, split into the dialog pane 2 and the graphics pane 3; the
  // cross section opens as child 4.
  kit_qt_test::Replay user({"option 1577 3", "field 1583 102", "button 1584", "window 3", "tool 40181", "press 1 0.35 0.62",
                            "move 0.5 0.5", "release 1 0.65 0.38"});
  std::unique_ptr<kit_qt_test::Replay> widen, leave;
  bool pictured = false, bars = false;
  int32_t pane_width = 0, wider = 0;
  QTimer watch;
  watch.setInterval(100);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (leave || !user.Done() || z.Det2D.CutWindow <= 0) return;
    if (!widen) {
      QApplication::processEvents();
      QTest::qWait(300);
      // The graphics pane carries its toolbar above the picture and its status bar below.
      if (QWidget* picture = kit::qt::Window_Widget(z.Det2D.Panes[1])) {
        QWidget* holder = picture->parentWidget();
        const auto tools = holder ? holder->findChildren<QToolBar*>() : QList<QToolBar*>();
        bars = tools.size() == 1 && tools.front()->isVisible() && holder->findChildren<QStatusBar*>().size() == 1;
      }
      pictured = kit::Save_Screenshot(z.Det2D.MainWindow, Shot("detector_frame.png")) &&
                 kit::Save_Screenshot(z.Det2D.CutWindow, Shot("detector_cross_section.png"));
      if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QString::fromStdString(Shot("detector_mode_screen.png")));
      // The user widens the mode window: the graphics pane is told its new size.
      pane_width = kit::Window_Width(z.Det2D.Panes[1]);
      widen = std::make_unique<kit_qt_test::Replay>(
          std::vector<std::string>{"window " + std::to_string(z.Det2D.MainWindow), "resize 1300 700"});
      return;
    }
    if (!widen->Done()) return;
    wider = kit::Window_Width(z.Det2D.Panes[1]);
    if (wider == pane_width) return;
    QTest::qWait(200);
    leave = std::make_unique<kit_qt_test::Replay>(
        std::vector<std::string>{"window " + std::to_string(z.Det2D.MainWindow), "close", "answer ok"});
  });
  watch.start();
  Command(z, zv::Cmd_Detector_Mode);
  watch.stop();
  EXPECT_GT(wider, pane_width);
  EXPECT_TRUE(user.Done());
  EXPECT_TRUE(user.Failures.empty()) << (user.Failures.empty() ? "" : user.Failures.front());
  EXPECT_TRUE(user.Refused.empty());
  EXPECT_TRUE(pictured) << kit::Kit_Error_Text();
  EXPECT_TRUE(bars);
  EXPECT_EQ(z.Det2D.Numors.size(), 2u);
  EXPECT_GT(*std::max_element(z.Det2D.CutProfile.begin(), z.Det2D.CutProfile.begin() + 50), 1000.0f);

  // The ten patterns of the scan as a lit surface.
  for (int i = 1; i <= 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "scan_%02d.xys", i);
    zv::Open_Pattern_Files(z, (fs::path(ORVL_SOURCE_DIR) / "examples/zorvek/scan" / name).string());
  }
  zv::Plot_ReMake(z);
  bool model_pictured = false;
  std::unique_ptr<kit_qt_test::Replay> exit_model;
  QTimer shot;
  shot.setInterval(100);
  QObject::connect(&shot, &QTimer::timeout, [&] {
    if (exit_model || !z.Model3D.Open) return;
    QTest::qWait(500);
    QApplication::processEvents();
    model_pictured = kit::Save_Screenshot(z.Model3D.Window, Shot("model3d_scan.png"));
    exit_model = std::make_unique<kit_qt_test::Replay>(
        std::vector<std::string>{"window " + std::to_string(z.Model3D.Window), "menu 40041"});
  });
  shot.start();
  Command(z, zv::Cmd_Model3D);
  shot.stop();
  EXPECT_TRUE(model_pictured) << kit::Kit_Error_Text();
  EXPECT_FALSE(z.Model3D.Open);
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
