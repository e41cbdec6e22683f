// The plotting program on the Qt backend, offscreen: the main window opened as start-up
// opens it, the bundled profile file read, one menu command that redraws ("View target
// at centre"), and a screenshot of the window that must not be blank; then a page of the
// preferences dialog, chosen as a user would, and its screenshot; then the profiles of
// the four bundled powder examples, refined and pictured one after the other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <memory>
#include <set>

#include "kit/messages.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/qt/tests/replay.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"
#include "programs/zorvek/tests/qt/zorvek_on_qt.hpp"

namespace {

/// The kit started on Qt with the program's resources, `z` configured for Linux, and the
/// main window open at width x height as start-up opens it.
bool Open_Main_Window(zv::Zorvek_Type& z, int32_t width, int32_t height) {
  zv_qt::Start_Zorvek_On_Qt(z);
  kit::Window_Layout layout = zv_qt::Main_Window_Layout("Zorvek-2006 Version: 0.50-2012", width, height);
  if (!kit::Open_Main_Window(layout)) return false;
  kit::Set_Status_Parts(kit::Main_Window, {3, 1, 1, 1, 2});
  return true;
}

TEST(Zorvek_Qt, StartsOnTheBundledProfileAndRedrawsAfterAMenuCommand) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const std::string prf = zv_test::Bundled_Prf();
  ASSERT_FALSE(prf.empty());
  zv_test::Environment_Guard guard;
  zv::Zorvek_Type z;
  ASSERT_TRUE(Open_Main_Window(z, 800, 500));
  zv::Open_Command_Line_File(z, prf);
  ASSERT_EQ(z.Store.N_Profiles, 1);
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Command;
  m.Window = kit::Main_Window;
  m.Value = zv::Cmd_View_Target;
  zv::Ihand_WinRoot(z, m);
  EXPECT_TRUE(z.Plot.ViewTarget);
  QApplication::processEvents();
  std::filesystem::create_directories(ZV_QT_SCREENSHOTS);
  const std::string png = std::string(ZV_QT_SCREENSHOTS) + "/zorvek_view_target.png";
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, png)) << kit::Kit_Error_Text();
  EXPECT_TRUE(std::filesystem::exists(png));

  // The preferences dialog shows one page at a time: the contour page is chosen by the
  // user, pictured, and the dialog left.
  kit_qt_test::Replay choose({"tab 1075 8"});
  std::unique_ptr<kit_qt_test::Replay> leave;
  const std::string prefs = std::string(ZV_QT_SCREENSHOTS) + "/zorvek_preferences_contour.png";
  bool pictured = false;
  QTimer::singleShot(400, [&] {
    pictured = kit::Save_Screenshot(zv::Dialog_Preferences, prefs);
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  zv::Preferences_Dialog(z);
  EXPECT_TRUE(choose.Done());
  EXPECT_TRUE(pictured) << kit::Kit_Error_Text();
  EXPECT_TRUE(choose.Failures.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

// The menus as start-up builds and shows them: Plot holds "Axis Limits...", which opens the
// limits dialog of Profiles > Focus Profile, and every menu holds every entry of its resource
// with its own text.
TEST(Zorvek_Qt, ThePlotMenuAsShownOffersTheAxisLimits) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  zv::Zorvek_Type z;
  ASSERT_TRUE(Open_Main_Window(z, 800, 500));
  zv::Show_Mode_Toolbars(z, "calculation");
  zv::Update_Recent_Files_Menu(z.Config);
  zv::Set_Mode_calculation(z);
  const std::vector<std::string> shown = kit_qt_test::Shown_Menu(kit::Main_Window);
  // The entries of each popup of the menu bar, as the user reads them.
  std::map<std::string, std::vector<std::string>> popups;
  std::string popup;
  for (const std::string& line : shown) {
    if (line.rfind("  ", 0) != 0) popup = line;
    else if (line.rfind("    ", 0) != 0) popups[popup].push_back(line.substr(2));
  }
  const std::string command = " " + std::to_string(zv::Cmd_Focus_Profile);
  const std::vector<std::string> plot = popups["Plot"];
  ASSERT_GE(plot.size(), 3u) << testing::PrintToString(shown);
  EXPECT_EQ(std::vector<std::string>(plot.begin(), plot.begin() + 3),
            (std::vector<std::string>{"Focus " + std::to_string(zv::Cmd_Focus),
                                      "View target at centre " + std::to_string(zv::Cmd_View_Target),
                                      "Axis Limits..." + command}));
  const std::vector<std::string>& profiles = popups["Profiles"];
  EXPECT_NE(std::find(profiles.begin(), profiles.end(), "Focus Profile" + command), profiles.end());
  // Chosen from the Plot menu, it gives the dialog's command.
  QAction* limits = nullptr;
  for (QAction* a : kit::qt::Top_Window(kit::Main_Window)->findChildren<QAction*>())
    if (a->text() == "Axis Limits...") limits = a;
  ASSERT_NE(limits, nullptr);
  EXPECT_TRUE(limits->isVisible());
  // The Plot menu open, as the user sees it, pictured.
  QMenu* plot_menu = nullptr;
  for (QAction* a : kit::qt::Top_Window(kit::Main_Window)->menuBar()->actions())
    if (a->text() == "Plot") plot_menu = a->menu();
  ASSERT_NE(plot_menu, nullptr);
  plot_menu->popup(QPoint(40, 40));
  QApplication::processEvents();
  std::filesystem::create_directories(ZV_QT_SCREENSHOTS);
  EXPECT_TRUE(plot_menu->grab().save(QString::fromStdString(std::string(ZV_QT_SCREENSHOTS) + "/zorvek_plot_menu.png")));
  plot_menu->hide();
  limits->trigger();
  kit::Message_Type m;
  for (int i = 0; i < 50 && kit::Peek_Message(m) != kit::Message_Kind::Command; ++i) QApplication::processEvents();
  EXPECT_EQ(m.Kind, kit::Message_Kind::Command);
  EXPECT_EQ(m.Value, zv::Cmd_Focus_Profile);
  kit_qt_test::Expect_Every_Menu_As_Its_Resource(2);
  kit::Close_Kit();
  QApplication::processEvents();
}

TEST(Zorvek_Qt, EachModeShowsItsToolbarsOneRowEach) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  zv::Zorvek_Type z;
  ASSERT_TRUE(Open_Main_Window(z, 800, 500));
  for (const char* mode : {"calculation", "single", "multi", "single", "graph3d", "calculation"}) {
    SCOPED_TRACE(mode);
    zv::Show_Mode_Toolbars(z, mode);
    kit::qt::Refresh();
    QApplication::processEvents();
    // The bars shown, top to bottom, each on a row of its own.
    std::vector<std::pair<int, int32_t>> shown;
    for (QToolBar* bar : kit::qt::Top_Window(kit::Main_Window)->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
      if (bar->isVisible()) shown.push_back({bar->y(), bar->windowTitle().toInt()});
    std::sort(shown.begin(), shown.end());
    std::vector<int32_t> bars;
    std::set<int> rows;
    for (const auto& [y, id] : shown) {
      bars.push_back(id);
      rows.insert(y);
    }
    EXPECT_EQ(bars, zv::Mode_Toolbars(mode));
    EXPECT_EQ(rows.size(), bars.size());
  }
  kit::Close_Kit();
  QApplication::processEvents();
}

TEST(Zorvek_Qt, PicturesTheFourBundledPowderProfiles) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  zv_test::Scratch scratch("qt_powders");
  struct Case {
    const char* example;
    const char* code;
  };
  const Case cases[] = {{"pbso4_xray", "pbso4"},
                        {"corundum_silicon_neutron", "al2o3_si"},
                        {"spinel_tof_neutron", "spinel"},
                        {"antiferromagnet_mno_neutron", "mno"}};
  zv_test::Environment_Guard guard;
  auto z = std::make_unique<zv::Zorvek_Type>();
  ASSERT_TRUE(Open_Main_Window(*z, 1200, 800));
  std::filesystem::create_directories(ZV_QT_SCREENSHOTS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::filesystem::path folder = scratch.path() / c.code;
    std::filesystem::create_directories(folder);
    const std::string prf = zv_test::Refine_Example(folder, c.example, std::string(c.code) + ".pcr",
                                                    std::string(c.code) + ".dat");
    ASSERT_FALSE(prf.empty());
    zv::Clear_All_Profiles(*z);
    zv::Open_Command_Line_File(*z, prf);
    ASSERT_EQ(z->Store.N_Profiles, 1);
    QApplication::processEvents();
    const std::string png = std::string(ZV_QT_SCREENSHOTS) + "/zorvek_" + c.code + ".png";
    EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, png)) << kit::Kit_Error_Text();
    // The title's own colour lies above the frame of the picture only.
    const kit::Image_Type shown = kit::Window_Image(kit::Main_Window);
    int above = 0, elsewhere = 0;
    for (int y = 0; y < shown.Height; ++y)
      for (int x = 0; x < shown.Width; ++x)
        if ((shown.Pixels[static_cast<std::size_t>(y * shown.Width + x)] & 0xFFFFFF) == 0x800040u)
          ++(y < 0.15 * shown.Height ? above : elsewhere);
    EXPECT_GT(above, 50);
    EXPECT_EQ(elsewhere, 0);
  }
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
