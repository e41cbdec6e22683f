// The smoke test of the Qt backend on an X server (run under xvfb-run): the kit's test
// program opens its window, the pointer opens the Edit menu and its Settings entry, and
// pictures of the window, the dialog and the window after are saved; then the pointer
// opens the 3-D view, turns it with a drag, and a picture of the view is saved. None may
// be blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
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
                 after_png = shots / "kit_demo_after.png", view_png = shots / "kit_demo_3d_view.png";
  for (const fs::path& p : {main_png, settings_png, after_png, view_png}) fs::remove(p);

  kit::Start_Kit(kit::Qt_Backend(), {"kit_demo"});
  kit::Use_Resources(kit_demo::Demo_Resources());
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");

  // Steps played while the program waits: each runs once, in order.
  int step = 0;
  std::string failure;
  // The Edit menu by the pointer, at its place on the menu bar; then an entry of it.
  const auto click_menu = [](QMainWindow* top) {
    for (QAction* a : top->menuBar()->actions()) {
      if (a->text() == "Edit") QTest::mouseClick(top->menuBar(), Qt::LeftButton, {}, top->menuBar()->actionGeometry(a).center());
    }
  };
  const auto click_entry = [](const QString& entry) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    for (QAction* a : menu->actions()) {
      if (a->text() == entry) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
    return true;
  };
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
      click_menu(top);
      step = 1;
    } else if (step == 1) {
      if (click_entry("Settings...")) step = 2;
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
      click_menu(top);
      step = 4;
    } else if (step == 4) {
      if (click_entry("3-D view...")) step = 5;
    } else if (step == 5) {
      QDialog* dialog = kit::qt::Dialog_Window(kit_demo::View_3D);
      QWidget* field = kit::qt::Field_Widget(kit_demo::View_3D, kit_demo::View_Picture);
      auto* view = field ? field->findChild<QOpenGLWidget*>() : nullptr;
      if (!dialog || !dialog->isVisible() || !view || !view->isValid()) return;
      if (!QTest::qWaitForWindowExposed(dialog)) failure = "the 3-D view was never shown";
      // A real drag: pressed in the middle, moved a quarter of the view to the left and a
      // tenth up in steps, released.
      const QPoint from = view->rect().center();
      QTest::mousePress(view, Qt::LeftButton, {}, from);
      for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(view, from + QPoint(-view->width() * i / 40, -view->height() * i / 100));
        QTest::qWait(20);
      }
      QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(-view->width() / 4, -view->height() / 10));
      step = 6;
    } else if (step == 6) {
      QTest::qWait(200);
      if (!kit::Save_Screenshot(kit_demo::View_3D, view_png.string(), 2000)) failure = kit::Kit_Error_Text();
      QTest::mouseClick(qobject_cast<QPushButton*>(kit::qt::Field_Widget(kit_demo::View_3D, kit_demo::View_Close)),
                        Qt::LeftButton);
      step = 7;
    } else if (step == 7) {
      if (kit::qt::Dialog_Window(kit_demo::View_3D) && kit::qt::Dialog_Window(kit_demo::View_3D)->isVisible()) return;
      top->close();
      step = 8;
    }
  });
  timer.start();
  const kit_demo::Demo_Result result = kit_demo::Run_Demo({"kit_demo", "--stub", KIT_STUB_EXE});
  timer.stop();
  kit::Close_Kit();

  EXPECT_EQ(failure, "");
  EXPECT_EQ(step, 8);
  EXPECT_NE(result.Log.find("settings cancelled"), std::string::npos) << result.Log;
  // A quarter of the view's width to the left turns the eye by 45 degrees; a tenth of its
  // height up lowers it by 18 (within a pixel of the drag).
  double rotation = 0.0, elevation = 0.0;
  const std::size_t turned = result.Log.find("3-D view turned to rotation ");
  ASSERT_NE(turned, std::string::npos) << result.Log;
  ASSERT_EQ(std::sscanf(result.Log.c_str() + turned, "3-D view turned to rotation %lf, elevation %lf", &rotation,
                        &elevation), 2);
  EXPECT_NEAR(rotation, 45.0, 1.0);
  EXPECT_NEAR(elevation, -18.0, 1.0);
  EXPECT_NE(result.Log.find("3-D view closed"), std::string::npos) << result.Log;
  EXPECT_TRUE(fs::exists(view_png));
  EXPECT_TRUE(fs::exists(main_png));
  EXPECT_TRUE(fs::exists(settings_png));
  EXPECT_TRUE(fs::exists(after_png));
}

}  // namespace
