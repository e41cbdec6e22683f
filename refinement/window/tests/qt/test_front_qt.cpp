// wks2k on the Qt backend, offscreen: the PbSO4 example refined from the command line,
// then screenshots of the main window and of its live plot after the last cycle, whole
// and zoomed, and the program left through its Exit command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/window/front.hpp"
#include "refinement/window/live_plot.hpp"

namespace {

namespace fs = std::filesystem;

TEST(FrontQt, ThePbso4ExampleAfterItsLastCycle) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path shots = WINDOW_SCREENSHOTS, start = fs::current_path();
  fs::create_directories(shots);
  const fs::path dir = fs::temp_directory_path() / ("ks_front_qt_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  for (const char* f : {"pbso4.dat", "pbso4.pcr"}) fs::copy_file(fs::path(KS_EXAMPLES_DIR) / "pbso4_xray" / f, dir / f);
  ::setenv("HOME", (dir / "home").c_str(), 1);
  fs::current_path(dir);
  const fs::path main_png = shots / "wks2k_main_window.png", plot_png = shots / "wks2k_live_plot.png";
  const fs::path zoom_png = shots / "wks2k_live_plot_zoomed.png";
  for (const fs::path& p : {main_png, plot_png, zoom_png}) fs::remove(p);

  kit::Start_Kit(kit::Qt_Backend(), {"wks2k"});
  ks::window::Use_Front_Resources();
  bool main_saved = false, plot_saved = false, zoom_saved = false;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The run is over once the program waits for the user.
    if (!kit::Qt_Waiting()) return;
    timer.stop();
    kit::qt::Refresh();
    QApplication::processEvents();
    main_saved = kit::Save_Screenshot(kit::Main_Window, main_png.string());
    plot_saved = kit::Save_Screenshot(ks::window::Front().Plot.Pane, plot_png.string());
    // A zoom on the strongest peaks, from below the difference curve, as a drag sets it.
    ks::window::Live_Plot_Type& plot = ks::window::Front().Plot;
    const ks::window::Data_Window_Type& band = plot.Pattern;
    plot.Window = ks::window::Zoom_Window(20, band.Y_Min - 3.5 * band.Margin, 35, 0.6 * band.Y_Max);
    ks::window::SET_PLOT_AREA(plot);
    ks::window::DRAW_RUN_PLOT(ks::window::Front().Run->Model, ks::window::Front().Run->Patterns, ks::window::Front().Run->Reflections, ks::window::Front().Run->Profile_Work, ks::window::Front().Run->Cycle, ks::window::Front().Run->Intensities, ks::window::Front().Run->Main, plot, false);
    kit::qt::Refresh();
    QApplication::processEvents();
    zoom_saved = kit::Save_Screenshot(plot.Pane, zoom_png.string());
    if (QAction* exit = kit::qt::Menu_Action(kit::Main_Window, ks::window::Cmd_Exit)) exit->trigger();
  });
  timer.start();
  std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  EXPECT_EQ(ks::window::WKS2K_MAIN(*run, {"pbso4"}), 0);
  kit::Close_Kit();
  QApplication::processEvents();
  fs::current_path(start);
  EXPECT_TRUE(main_saved) << kit::Kit_Error_Text();
  EXPECT_TRUE(plot_saved) << kit::Kit_Error_Text();
  EXPECT_TRUE(zoom_saved) << kit::Kit_Error_Text();
  // The plot shows its red observed points and green ticks.
  const QImage image(QString::fromStdString(plot_png.string()));
  int red = 0, green = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
      green += c.green() > 100 && c.red() < 60 && c.blue() < 60;
    }
  EXPECT_GT(red, 30);
  EXPECT_GT(green, 300);
  fs::remove_all(dir);
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(FrontQt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("wks2k", [] { ks::window::Use_Front_Resources(); });
}

}  // namespace
