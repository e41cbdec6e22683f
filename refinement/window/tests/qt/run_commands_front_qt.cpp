// wks2k on an X server of 1024 x 768 (run under xvfb-run): Exit chosen from the menu while a
// sequential series of PbSO4 patterns computes. The question whether to finish the run is
// pictured over the window, whose Run and Load stand greyed for the time of the run; Yes
// ends the series with the pattern under way and closes the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/menus.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/window/front.hpp"
#include "refinement/window/tests/qt/series_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Long enough that the series still computes when the pointer chooses Exit.
constexpr int Series = 40;

TEST(FrontXvfb, ExitDuringARunAsksWhetherToFinishItAndRunStaysGreyed) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const fs::path shots = SCREENSHOTS_DIR;
  fs::create_directories(shots);
  const ks_window_test::Series_Folder series("ks_front_xvfb_exit", Series);
  const fs::path& dir = series.Path();
  const fs::path png = shots / "wks2k_exit_during_run_1024.png";
  fs::remove(png);

  kit::Start_Kit(kit::Qt_Backend(), {"wks2k"});
  ks::window::Use_Front_Resources();
  // Once the first pattern is done, the user chooses Exit from the menu, as the series goes.
  bool asked = false, greyed_then = false;
  QTimer pointer;
  pointer.setInterval(20);
  QObject::connect(&pointer, &QTimer::timeout, [&] {
    const int32_t pane = ks::window::Front().Text_Pane;
    if (asked || pane < 0 || kit::Window_Text(pane).find(" ## Kestrane processing s2.dat") == std::string::npos) return;
    asked = true;
    greyed_then = kit::Item_Greyed(ks::window::Cmd_Run) && kit::Item_Greyed(ks::window::Cmd_Load);
    if (QAction* exit = kit::qt::Menu_Action(kit::Main_Window, ks::window::Cmd_Exit)) exit->trigger();
  });
  pointer.start();
  std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  int status = -1;
  const kit_qt_test::Box_Shot shot =
      kit_qt_test::Shoot_Box({}, "is running", png.string(), {"answer yes"}, [&] {
        status = ks::window::WKS2K_MAIN(*run, {"seq", "pbso4", "s", "1", std::to_string(Series), "y"});
      });
  pointer.stop();
  kit::Close_Kit();
  QApplication::processEvents();
  series.Leave();

  EXPECT_EQ(shot.Fault, "");
  EXPECT_TRUE(greyed_then) << "Run and Load are greyed while the series computes";
  EXPECT_EQ(shot.Title, "Exit");
  EXPECT_NE(shot.Text.find("The refinement of pbso4 is running."), std::string::npos) << shot.Text;
  EXPECT_EQ(status, 0);
  // The patterns done before stay; the series ended with the one under way.
  EXPECT_TRUE(fs::exists(dir / "s2.prf"));
  EXPECT_FALSE(fs::exists(dir / ("s" + std::to_string(Series) + ".prf")));
  series.Remove();
}

}  // namespace
