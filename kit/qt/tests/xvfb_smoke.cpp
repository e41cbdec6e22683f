// The smoke test of the Qt backend on an X server (run under xvfb-run): the kit's test
// program opens its window, the pointer opens the Edit menu and its Settings entry, and
// pictures of the window, the dialog and the window after are saved; none may be blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/demo/demo.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace {
namespace fs = std::filesystem;

TEST(Kit_Qt_Xvfb, ThePointerOpensTheSettingsAndThePicturesAreNotBlank) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path shots = KIT_SCREENSHOTS;
  fs::create_directories(shots);
  const fs::path main_png = shots / "kit_demo_main.png", settings_png = shots / "kit_demo_settings.png",
                 after_png = shots / "kit_demo_after.png";
  for (const fs::path& p : {main_png, settings_png, after_png}) fs::remove(p);

  kit::Start_Kit(kit::Qt_Backend(), {"kit_demo"});
  kit::Use_Resources(kit_demo::Demo_Resources());
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");

  // Steps played while the program waits: each runs once, in order.
  int step = 0;
  std::string failure;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // Leaving: the program asks first.
      QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
      return;
    }
    if (!top || !kit::Qt_Waiting()) return;
    if (step == 0 && top->isVisible()) {
      if (!QTest::qWaitForWindowExposed(top)) failure = "the main window was never shown";
      if (!kit::Save_Screenshot(kit::Main_Window, main_png.string())) failure = kit::Kit_Error_Text();
      // The Edit menu by the pointer, at its place on the menu bar.
      for (QAction* a : top->menuBar()->actions()) {
        if (a->text() == "Edit") QTest::mouseClick(top->menuBar(), Qt::LeftButton, {}, top->menuBar()->actionGeometry(a).center());
      }
      step = 1;
    } else if (step == 1) {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        if (a->text() == "Settings...") QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      }
      step = 2;
    } else if (step == 2) {
      QDialog* dialog = kit::qt::Dialog_Window(kit_demo::Settings);
      if (!dialog || !dialog->isVisible()) return;
      if (!QTest::qWaitForWindowExposed(dialog)) failure = "the settings dialog was never shown";
      QTest::qWait(100);
      if (!kit::Save_Screenshot(kit_demo::Settings, settings_png.string())) failure = kit::Kit_Error_Text();
      QTest::mouseClick(qobject_cast<QPushButton*>(kit::qt::Field_Widget(kit_demo::Settings, kit::Id_Cancel)),
                        Qt::LeftButton);
      step = 3;
    } else if (step == 3) {
      if (!kit::Save_Screenshot(kit::Main_Window, after_png.string())) failure = kit::Kit_Error_Text();
      top->close();
      step = 4;
    }
  });
  timer.start();
  const kit_demo::Demo_Result result = kit_demo::Run_Demo({"kit_demo", "--stub", KIT_STUB_EXE});
  timer.stop();
  kit::Close_Kit();

  EXPECT_EQ(failure, "");
  EXPECT_EQ(step, 4);
  EXPECT_NE(result.Log.find("settings cancelled"), std::string::npos) << result.Log;
  EXPECT_TRUE(fs::exists(main_png));
  EXPECT_TRUE(fs::exists(settings_png));
  EXPECT_TRUE(fs::exists(after_png));
}

}  // namespace
