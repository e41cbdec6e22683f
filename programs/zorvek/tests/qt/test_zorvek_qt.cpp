// The plotting program on the Qt backend, offscreen: the main window opened as start-up
// opens it, the bundled profile file read, one menu command that redraws ("View target
// at centre"), and a screenshot of the window that must not be blank; then a page of the
// preferences dialog, chosen as a user would, and its screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <memory>

#include "kit/qt.hpp"
#include "kit/qt/tests/replay.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

TEST(Zorvek_Qt, StartsOnTheBundledProfileAndRedrawsAfterAMenuCommand) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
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
  layout.Title = "Zorvek-2006 Version: 0.50-2012";
  layout.Width = 800;
  layout.Height = 500;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = zv::Main_Menu;
  ASSERT_TRUE(kit::Open_Main_Window(layout));
  kit::Set_Status_Parts(kit::Main_Window, {3, 1, 1, 1, 2});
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

}  // namespace
