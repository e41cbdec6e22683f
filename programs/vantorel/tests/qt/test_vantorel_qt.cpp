// vantorel on the Qt backend (under Xvfb, or offscreen): the spinel example opened, the
// picture turned by a real drag of the pointer over the OpenGL field, and the main window
// pictured with the cell, its atoms, bonds and the MgO4 and AlO6 polyhedra; then the window
// closed. And MnO as ks2k writes it, with the arrows of the Mn moments; and the box of a
// save refused for a link to another user's file, with the writer's reason under it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/vantorel/shell.hpp"
#include "programs/vantorel/vantorel.hpp"

namespace {

/// Runs the viewer on `file` on the Qt backend: once its view is shown, `drag` drags over
/// it; a few timer turns later the main window is saved as `png` and closed. Returns the
/// shell with the model as it ended; `failure` says what went wrong.
std::unique_ptr<vt::Shell_Type> Run_And_Picture(const std::string& file, const std::string& png,
                                                const std::function<void(QOpenGLWidget*)>& drag, std::string& failure,
                                                vt::Quaternion& before) {
  kit::Start_Kit(kit::Qt_Backend(), {"vantorel", file});
  kit::Use_Resources(vt::Viewer_Resources());
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  std::filesystem::remove(png);
  auto s = std::make_unique<vt::Shell_Type>();
  s->Splash_Milliseconds = 0;
  int step = 0, waited = 0;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
    if (!top || !kit::Qt_Waiting()) return;
    QWidget* field = kit::qt::Field_Widget(vt::Dialog_Main, vt::Field_Picture);
    auto* view = field ? field->findChild<QOpenGLWidget*>() : nullptr;
    if (step == 0) {
      if (!top->isVisible() || !view || !view->isValid()) return;
      if (!QTest::qWaitForWindowExposed(top)) failure = "the main window was never shown";
      before = s->Model.View.View_Quaternion;
      drag(view);
      step = 1;
    } else if (step == 1) {
      if (++waited < 6) return;
      if (!kit::Save_Screenshot(kit::Main_Window, png, 2000)) failure = kit::Kit_Error_Text();
      top->close();
      step = 2;
    }
  });
  timer.start();
  vt::Viewer_Main(*s);
  timer.stop();
  if (failure.empty() && step != 2) failure = "the window was closed before its picture was taken";
  return s;
}

/// A drag of the left button from `from` by `steps` moves of `step` pixels each.
void Drag(QOpenGLWidget* view, QPoint from, QPoint step, int steps) {
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  for (int i = 1; i <= steps; ++i) {
    QTest::mouseMove(view, from + step * i);
    QTest::qWait(20);
  }
  QTest::mouseRelease(view, Qt::LeftButton, {}, from + step * steps);
}

TEST(Vantorel_Qt, TheSpinelCellTurnedByADrag) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const std::string png = std::string(SCREENSHOTS_DIR) + "/vantorel_spinel_turned.png";
  std::string failure;
  vt::Quaternion before{};
  // Pressed left of the middle, dragged to the right and a little up in steps, released.
  const auto s = Run_And_Picture(
      std::string(ORVL_SOURCE_DIR) + "/examples/vantorel/spinel_polyhedra.vtl", png,
      [](QOpenGLWidget* view) {
        Drag(view, view->rect().center() - QPoint(view->width() / 6, 0), QPoint(view->width() / 36, -view->height() / 120),
             12);
      },
      failure, before);
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(std::filesystem::exists(png));
  ASSERT_EQ(s->Model.Atoms.Objects.size(), 3u);
  EXPECT_EQ(s->Model.Bonds.Rules.size(), 2u);
  EXPECT_EQ(s->Model.Polyhedra.Sets.size(), 2u);
  // The drag turned the view away from the file's orientation.
  EXPECT_NE(s->Model.View.View_Quaternion, before);
  EXPECT_LT(s->Model.View.View_Quaternion[0], before[0]);
  kit::Close_Kit();
  QApplication::processEvents();
}

TEST(Vantorel_Qt, TheMnOMomentsAsArrows) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const std::string png = std::string(SCREENSHOTS_DIR) + "/vantorel_mno_moments.png";
  std::string failure;
  vt::Quaternion before{};
  // Turned a little, so that the stacking of the (111) sheets shows.
  const auto s = Run_And_Picture(
      std::string(ORVL_SOURCE_DIR) + "/examples/vantorel/mno_moments.vtl", png,
      [](QOpenGLWidget* view) { Drag(view, view->rect().center(), QPoint(view->width() / 60, view->height() / 50), 8); },
      failure, before);
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(std::filesystem::exists(png));
  ASSERT_EQ(s->Model.Magnetic_Atoms.Objects.size(), 1u);
  EXPECT_EQ(s->Model.Magnetic_Atoms.Objects[0].Sites.size(), 4u);
  kit::Close_Kit();
  QApplication::processEvents();
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Vantorel_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("vantorel", [] { kit::Use_Resources(vt::Viewer_Resources()); });
}

TEST(Vantorel_Qt, ASaveRefusedForALinkToAnotherUsersFileSaysWhereItLeadsAndWhy) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vantorel_refused_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "theirs.vtl") << "CELL 5 5 5 90 90 90\n";
  ASSERT_EQ(::chown((dir / "theirs.vtl").c_str(), 65534, 65534), 0);
  fs::create_symlink(dir / "theirs.vtl", dir / "mine.vtl");
  vt::Viewer_Type model;
  vt::Read_Viewer_Text(model, "in.vtl", "CELL 5 5 5 90 90 90\n");
  const vt::Write_Result_Type r = vt::Write_Viewer_File(model, (dir / "mine.vtl").string(), model.View.View_Quaternion);
  ASSERT_TRUE(r.Error);
  // The box the Save shows, as the user sees it: looked at and answered from a timer.
  kit::Start_Kit(kit::Qt_Backend(), {"vantorel"});
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/vantorel_save_refused.png";
  fs::remove(png);
  QString text;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    timer.stop();
    text = box->text();
    box->grab().save(QString::fromStdString(png));
    box->button(QMessageBox::Ok)->click();
  });
  timer.start();
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Stop, r.Error_Text, "Error Message");
  EXPECT_NE(text.toStdString().find("The structure cannot be saved in " + (dir / "mine.vtl").string() + ":"), std::string::npos)
      << text.toStdString();
  EXPECT_NE(text.toStdString().find("which belongs to another user"), std::string::npos) << text.toStdString();
  EXPECT_TRUE(fs::exists(png));
  kit::Close_Kit();
  QApplication::processEvents();
  fs::remove_all(dir);
}

}  // namespace
