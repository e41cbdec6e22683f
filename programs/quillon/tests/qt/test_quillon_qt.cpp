// quillon on the Qt backend (under Xvfb, or offscreen): the window with its dialog, Go! on
// Pn'ma' and "Symbol Operators" pressed as a user presses them, and a screenshot of the
// window that must not be blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/system.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/replay.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "programs/quillon/quillon.hpp"

namespace {

TEST(Quillon_Qt, ShowsTheOperatorsOfAGroupAfterGo) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  kit::Start_Kit(kit::Qt_Backend(), {"quillon"});
  kit::Use_Resources(ql::Quillon_Resources());
  ql::Quillon_Type q;
  ASSERT_TRUE(ql::Open_Quillon_Window(q));
  kit_qt_test::Replay user({"field 1001 Pn'ma'", "button 1009", "button 1006"});
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/quillon_operators.png";
  // Once the listing is shown, the window is pictured and then closed by the user.
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (leave || !user.Done() || q.Output.Text.find("SymmOp   8:") == std::string::npos) return;
    // The user scrolls the form down to the output field.
    QApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QScrollArea* area : top->findChildren<QScrollArea*>())
        for (QPlainTextEdit* box : area->findChildren<QPlainTextEdit*>()) area->ensureWidgetVisible(box, 0, 10);
    QApplication::processEvents();
    pictured = kit::Save_Screenshot(kit::Main_Window, png);
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"close"});
  });
  watch.start();
  ASSERT_TRUE(ql::Run_Quillon(q));
  EXPECT_TRUE(pictured) << kit::Kit_Error_Text();
  EXPECT_TRUE(user.Done());
  EXPECT_TRUE(user.Failures.empty());
  EXPECT_EQ(q.Kept_Group.BNS_Symbol, "Pn'ma'");
  EXPECT_NE(q.Output.Text.find("SymmOp   8:"), std::string::npos);
  kit::Close_Kit();
  QApplication::processEvents();
}

// On a screen of 1024x768 or 800x600 the window stands within the screen, its push buttons
// in view with their captions whole.
TEST(Quillon_Small_Screen, TheWindowAndItsButtonsStandWithinTheScreen) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  kit::Start_Kit(kit::Qt_Backend(), {"quillon"});
  kit::Use_Resources(ql::Quillon_Resources());
  auto program = std::make_unique<ql::Quillon_Type>();
  ASSERT_TRUE(ql::Open_Quillon_Window(*program));
  const kit_qt_test::Dialog_Shot shot = kit_qt_test::Expect_Window_In_View(kit::Main_Window, SCREENSHOTS_DIR, "quillon_window");
  EXPECT_GE(shot.Buttons.size(), 9u);
  kit::Close_Kit();
  QApplication::processEvents();
}

// Write into File ticked, then Go! and "Symbol Operators" as a user presses them: while the
// window stands, Pellmor.txt holds the listing shown, and no temporary stands beside it.
TEST(Quillon_Qt, TheTickedFileHoldsTheListingWhileTheWindowStands) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  namespace fs = std::filesystem;
  ::setenv("KESTRANE", ORVL_SOURCE_DIR, 1);
  const fs::path start = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("quillon_qt_file_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  kit::Start_Kit(kit::Qt_Backend(), {"quillon"});
  kit::Use_Resources(ql::Quillon_Resources());
  ql::Quillon_Type q;
  ASSERT_TRUE(ql::Open_Quillon_Window(q));
  kit_qt_test::Replay user({"check 1027 on", "field 1001 Pn'ma'", "button 1009", "button 1006"});
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/quillon_written_file.png";
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  std::string in_file;
  std::vector<std::string> names;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (leave || !user.Done() || q.Output.Text.find("SymmOp   8:") == std::string::npos) return;
    QApplication::processEvents();
    pictured = kit::Save_Screenshot(kit::Main_Window, png);
    std::ifstream in(dir / "Pellmor.txt");
    in_file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"close"});
  });
  watch.start();
  ASSERT_TRUE(ql::Run_Quillon(q));
  EXPECT_TRUE(pictured) << kit::Kit_Error_Text();
  EXPECT_TRUE(user.Failures.empty());
  EXPECT_EQ(names, std::vector<std::string>{"Pellmor.txt"});
  EXPECT_NE(in_file.find("SymmOp   8:"), std::string::npos) << in_file;
  kit::Close_Kit();
  QApplication::processEvents();
  fs::current_path(start);
  fs::remove_all(dir);
}

}  // namespace
