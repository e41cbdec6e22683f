// The plotting program on an X server (run under xvfb-run with the screen of KIT_SHOT_TAG):
// every page of the preferences dialog, chosen as a user would, must stand within the
// screen, and is pictured; the plot is pictured at the screen's device pixel ratio, and in
// a very wide and a very tall window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/replay.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

std::string Shot(const std::string& name) {
  const char* tag = std::getenv("KIT_SHOT_TAG");
  std::filesystem::create_directories(ZV_QT_SCREENSHOTS);
  return std::string(ZV_QT_SCREENSHOTS) + "/zorvek_" + name + "_" + (tag ? tag : "screen") + ".png";
}

TEST(Zorvek_Screens, PreferencePagesStandWithinTheScreenAndThePlotIsSharp) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const std::string prf = zv_test::Bundled_Prf();
  ASSERT_FALSE(prf.empty());
  zv_test::Environment_Guard guard;
  kit::Start_Kit(kit::Qt_Backend(), {"zorvek"});
  kit::Use_Resources(zv::Zorvek_Resources());
  zv::Zorvek_Type z;
  std::string fault;
  zv::Configure_For_System(z.Config, "LINU", kit::Current_Folder(), fault);
  zv::Init_Plot_Colours(z.Plot.Prefs);
  kit::Window_Layout layout;
  layout.Title = "Zorvek";
  layout.X = layout.Y = 0;
  layout.Width = std::min(900, kit::Screen_Width() * 4 / 5);
  layout.Height = std::min(560, kit::Screen_Height() * 3 / 5);
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = zv::Main_Menu;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  zv::Open_Command_Line_File(z, prf);
  ASSERT_EQ(z.Store.N_Profiles, 1);
  QApplication::processEvents();
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot("plot"))) << kit::Kit_Error_Text();

  // Every page, chosen by the user, pictured; the dialog never leaves the screen.
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  std::vector<std::string> lines;
  for (int page = 1; page <= 8; ++page) lines.push_back("tab 1075 " + std::to_string(page));
  int pictured = 0;
  std::vector<std::string> outside;
  std::unique_ptr<kit_qt_test::Replay> replay;
  QTimer timer;
  timer.setInterval(100);
  int next = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QDialog* dialog = kit::qt::Dialog_Window(zv::Dialog_Preferences);
    if (!dialog || !dialog->isVisible() || !kit::Qt_Waiting() || (replay && !replay->Done())) return;
    if (replay && next > 0) {
      if (!room.contains(dialog->frameGeometry())) outside.push_back(std::to_string(next));
      pictured += kit::Save_Screenshot(zv::Dialog_Preferences, Shot("preferences_page" + std::to_string(next)));
    }
    if (next == 8) {
      timer.stop();
      replay = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
      return;
    }
    replay = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{lines[static_cast<std::size_t>(next++)]});
  });
  timer.start();
  z.Plot.PlotMode = "single";
  zv::Preferences_Dialog(z);
  EXPECT_EQ(pictured, 8) << kit::Kit_Error_Text();
  EXPECT_TRUE(outside.empty()) << "pages past the screen: " << testing::PrintToString(outside);

  // The plot in a very wide and a very tall window.
  for (const auto& [name, size] : std::vector<std::pair<std::string, QSize>>{{"wide", {std::min(1500, kit::Screen_Width() - 20), 260}}, {"tall", {300, std::min(900, kit::Screen_Height() - 60)}}}) {
    kit::qt::Top_Window(kit::Main_Window)->resize(size);
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      kit::Message_Type m;
      while (kit::Peek_Message(m) != kit::Message_Kind::None) zv::Ihand_WinRoot(z, m);
    }
    EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, Shot("plot_" + name))) << kit::Kit_Error_Text();
  }
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
