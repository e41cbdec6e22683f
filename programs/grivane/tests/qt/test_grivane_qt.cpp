// The space-group checker on the Qt backend (under Xvfb): started on the bundled P 21/c
// example, Run pressed as a user would, and screenshots of the Info Window with the ranked
// groups and of the dialog; then Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/example_folder.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/grivane/checker_window.hpp"
#include "kit/program_messages.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Grivane_Qt, ARunShowsTheRankedGroupsInTheInfoWindow) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const kit_qt_test::Example_Folder folder("grivane_qt", GV_EXAMPLES_DIR, {"p21c.qkd", "p21c.hkl"});
  fs::create_directories(GV_SCREENSHOTS);
  const std::string info_png = std::string(GV_SCREENSHOTS) + "/grivane_info_window.png";
  const std::string dialog_png = std::string(GV_SCREENSHOTS) + "/grivane_dialog.png";
  fs::remove(info_png);
  fs::remove(dialog_png);

  kit::Start_Kit(kit::Qt_Backend(), {"grivane", "p21c.qkd"});
  kit::Use_Resources(gv::Grivane_Resources());
  gv::Grivane_Type g;
  kit_qt_test::Replay run({"button 1028"});
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  std::string fault;
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !run.Done() || kit::Info_Window() <= 0 || !kit::Qt_Waiting()) return;
    kit::qt::Refresh();
    QWidget* window = kit::qt::Window_Widget(kit::Info_Window());
    auto* pane = window ? window->findChild<QPlainTextEdit*>() : nullptr;
    if (pane == nullptr) pane = qobject_cast<QPlainTextEdit*>(window);
    if (pane == nullptr) return;
    // As a user would: the window scrolled to the end of the report.
    pane->moveCursor(QTextCursor::End);
    pane->ensureCursorVisible();
    QApplication::processEvents();
    if (!kit::Save_Screenshot(kit::Info_Window(), info_png)) fault = kit::Kit_Error_Text();
    if (!kit::Save_Screenshot(kit::Main_Window, dialog_png)) fault += " " + kit::Kit_Error_Text();
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 1029"});
  });
  look.start();
  gv::Grivane_Main(g);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(run.Failures.empty());
  EXPECT_EQ(g.Check.Possible.size(), 8u);
  EXPECT_TRUE(fs::exists(info_png));
  kit::Close_Kit();
  QApplication::processEvents();
}

// After a Run on a screen of 1024x768 the Info Window stands where it hides none of the
// window's controls: Browse, Run, Exit and Help stay in view, and so do the fields.
TEST(Grivane_Small_Screen, TheInfoWindowLeavesTheControlsInView) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const kit_qt_test::Example_Folder folder("grivane_small", GV_EXAMPLES_DIR, {"p21c.qkd", "p21c.hkl"});
  kit::Start_Kit(kit::Qt_Backend(), {"grivane", "p21c.qkd"});
  kit::Use_Resources(gv::Grivane_Resources());
  gv::Grivane_Type g;
  kit_qt_test::Replay run({"button 1028"});
  std::unique_ptr<kit_qt_test::Replay> leave;
  std::vector<std::string> under;
  bool looked = false;
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (looked || !run.Done() || kit::Info_Window() <= 0 || !kit::Qt_Waiting()) return;
    kit::qt::Refresh();
    QApplication::processEvents();
    QWidget* info = kit::qt::Top_Window(kit::Info_Window());
    QWidget* main = kit::qt::Top_Window(kit::Main_Window);
    if (info == nullptr || main == nullptr) return;
    kit_qt_test::Expect_Window_In_View(kit::Main_Window, GV_SCREENSHOTS, "grivane_after_run");
    under = kit_qt_test::Controls_Under(main, info->frameGeometry());
    const QRect f = info->frameGeometry();
    std::printf("Info Window at %d,%d %d x %d\n", f.x(), f.y(), f.width(), f.height());
    EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(f));
    looked = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 1029"});
  });
  look.start();
  gv::Grivane_Main(g);
  look.stop();
  EXPECT_TRUE(looked);
  EXPECT_TRUE(under.empty()) << testing::PrintToString(under);
  EXPECT_EQ(g.Check.Possible.size(), 8u);
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
