// wks2k on an X server (run under xvfb-run): a sequential refinement of a series of PbSO4
// patterns, its Control menu opened by the pointer while the series computes, Stop chosen
// there, and the stop box answered. The screen is pictured with the menu open and with
// the box; the series ends at once, the files finished before the stop kept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <memory>
#include <string>

#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/window/front.hpp"
#include "refinement/window/run_control.hpp"
#include "refinement/window/tests/qt/series_folder.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough that the series is still computing after the two pauses of 400 ms below, with
// room for patterns refined several times faster: the pointer stops it long before its end.
constexpr int Series = 40;

// The whole screen, popups and boxes included, as the user sees it.
bool Picture_Screen(const fs::path& png) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->grabWindow(0).save(QString::fromStdString(png.string()), "PNG");
}

// A stop asked for in the run-control file: the stop box over the window, and the listing
// and the summary end saying that the run was interrupted.
TEST(FrontXvfb, AStopRequestShowsItsBoxAndTheListingsSayItStopped) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const fs::path shots = SCREENSHOTS_DIR, start = fs::current_path();
  fs::create_directories(shots);
  const fs::path dir = fs::temp_directory_path() / ("ks_front_xvfb_stop_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "kestrane");
  const fs::path example = fs::path(ORVL_SOURCE_DIR) / "examples" / "pbso4_xray";
  fs::copy_file(example / "pbso4.dat", dir / "pbso4.dat");
  {
    // Ls2 = -4: the pattern asks for the run-control file to be read.
    std::ifstream in(example / "pbso4.pcr");
    std::ofstream out(dir / "pbso4.pcr");
    bool flags = false;
    for (std::string line; std::getline(in, line);) {
      if (flags) line.replace(24, 4, "  -4");
      flags = line.rfind("!Ipr", 0) == 0;
      out << line << "\n";
    }
  }
  std::ofstream(dir / "kestrane" / "kestrane.tmp") << "KESTRANE STOP REQUIRED\n";
  ::setenv("HOME", (dir / "home").c_str(), 1);
  ::setenv("KESTRANE", (dir / "kestrane").c_str(), 1);
  fs::current_path(dir);
  const fs::path png = shots / "wks2k_stop_request.png";
  fs::remove(png);
  kit::Start_Kit(kit::Qt_Backend(), {"wks2k"});
  ks::window::Use_Front_Resources();
  std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  int status = 0;
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {}, "KESTRANE INTERRUPTED", png.string(), {"answer ok"}, [&] { status = ks::window::WKS2K_MAIN(*run, {"pbso4"}); });
  kit::Close_Kit();
  QApplication::processEvents();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_NE(status, 0);
  for (const char* ext : {".out", ".sum"}) {
    std::ifstream in(dir / (std::string("pbso4") + ext));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u) << ext;
    EXPECT_EQ(lines[lines.size() - 2].rfind(" => Run interrupted by the user at cycle", 0), 0u) << ext;
    EXPECT_EQ(lines.back(), " =>  Program interrupted") << ext;
  }
  fs::current_path(start);
  fs::remove_all(dir);
}

// A data file whose every read fails (a link to the process's own memory, which the kernel
// refuses to read at its start with "Input/output error"): the run stops, and the stop box
// over the window says why before the program ends.
TEST(FrontXvfb, ADataFileThatCannotBeReadShowsTheRunsReasonInTheStopBox) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const fs::path shots = SCREENSHOTS_DIR, start = fs::current_path();
  fs::create_directories(shots);
  const fs::path dir = fs::temp_directory_path() / ("ks_front_xvfb_unread_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "kestrane");
  const fs::path example = fs::path(ORVL_SOURCE_DIR) / "examples" / "pbso4_xray";
  fs::copy_file(example / "pbso4.pcr", dir / "pbso4.pcr");
  fs::create_symlink("/proc/self/mem", dir / "pbso4.dat");
  ::setenv("HOME", (dir / "home").c_str(), 1);
  ::setenv("KESTRANE", (dir / "kestrane").c_str(), 1);
  fs::current_path(dir);
  const fs::path png = shots / "wks2k_data_file_unreadable.png";
  fs::remove(png);
  kit::Start_Kit(kit::Qt_Backend(), {"wks2k"});
  ks::window::Use_Front_Resources();
  std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  int status = 0;
  const kit_qt_test::Box_Shot shot =
      kit_qt_test::Shoot_Box({}, "Read error on file \"pbso4.dat\": Input/output error", png.string(), {"answer ok"},
                             [&] { status = ks::window::WKS2K_MAIN(*run, {"pbso4"}); });
  kit::Close_Kit();
  QApplication::processEvents();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Title, "Stop/Warning Box");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(fs::exists(png));
  fs::current_path(start);
  fs::remove_all(dir);
}

TEST(FrontXvfb, TheMenuOpensAndStopsASequentialRefinementThatComputes) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const fs::path shots = SCREENSHOTS_DIR;
  fs::create_directories(shots);
  const ks_window_test::Series_Folder series("ks_front_xvfb", Series);
  const fs::path& dir = series.Path();
  const fs::path menu_png = shots / "wks2k_sequential_menu_open.png", box_png = shots / "wks2k_sequential_stopped.png";
  for (const fs::path& p : {menu_png, box_png}) fs::remove(p);

  kit::Start_Kit(kit::Qt_Backend(), {"wks2k"});
  if (QGuiApplication::platformName() != "xcb") {
    kit::Close_Kit();
    series.Leave();
    series.Remove();
    GTEST_SKIP() << "the screen is pictured on an X server only";
  }
  ks::window::Use_Front_Resources();
  // Steps played by the pointer as the run goes; each once, in order.
  int step = 0;
  bool computing_when_opened = false, stop_offered = false, menu_pictured = false, box_pictured = false;
  std::string box_text;
  Clock::time_point since;
  QMenu* control = nullptr;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
    if (!top) return;
    if (kit::Qt_Waiting() && !QApplication::activeModalWidget()) {
      // The series is over and the program waits: too late to stop it; leave.
      timer.stop();
      if (QAction* exit = kit::qt::Menu_Action(kit::Main_Window, ks::window::Cmd_Exit)) exit->trigger();
      return;
    }
    if (step == 0) {
      // The first pattern of the series is done, the second under way: the user opens the
      // Control menu.
      const int32_t pane = ks::window::Front().Text_Pane;
      if (pane < 0 || kit::Window_Text(pane).find(" ## Kestrane processing s1.dat") == std::string::npos) return;
      for (QAction* a : top->menuBar()->actions())
        if (a->text().remove('&') == "Control") {
          control = a->menu();
          QTest::mouseClick(top->menuBar(), Qt::LeftButton, {}, top->menuBar()->actionGeometry(a).center());
        }
      computing_when_opened = !kit::Qt_Waiting();
      since = Clock::now();
      step = 1;
    } else if (step == 1) {
      if (!control || !control->isVisible() || Clock::now() - since < std::chrono::milliseconds(400)) return;
      menu_pictured = Picture_Screen(menu_png);
      for (QAction* a : control->actions())
        if (a->text().remove('&') == "Stop") {
          stop_offered = a->isEnabled();
          QTest::mouseClick(control, Qt::LeftButton, {}, control->actionGeometry(a).center());
        }
      step = 2;
    } else if (step == 2) {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      if (box_text.empty()) {
        box_text = box->text().toStdString();
        since = Clock::now();
      }
      if (Clock::now() - since < std::chrono::milliseconds(400)) return;
      box_pictured = Picture_Screen(box_png);
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      step = 3;
      timer.stop();
    }
  });
  timer.start();
  std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  const int status =
      ks::window::WKS2K_MAIN(*run, {"seq", "pbso4", "s", "1", std::to_string(Series), "y"});
  kit::Close_Kit();
  QApplication::processEvents();
  series.Leave();

  EXPECT_EQ(step, 3) << "the series ended before the pointer could stop it";
  EXPECT_TRUE(computing_when_opened) << "the menu opened while the series computed";
  EXPECT_TRUE(stop_offered);
  EXPECT_TRUE(menu_pictured);
  EXPECT_TRUE(box_pictured);
  EXPECT_EQ(box_text, "KESTRANE INTERRUPTED");
  EXPECT_NE(status, 0);
  // The pattern before the stop was finished; the last of the series never began.
  EXPECT_TRUE(fs::exists(dir / "s1.prf"));
  EXPECT_FALSE(fs::exists(dir / ("s" + std::to_string(Series) + ".prf")));
  EXPECT_TRUE(fs::exists(dir / "pbso4.log"));
  series.Remove();
}

}  // namespace
