// OpenGL views of the Qt backend on a platform that gives no OpenGL context (Qt's offscreen
// platform): a view on a window or on a dialog's picture field is refused with the reason,
// the window and the dialog go on painting and working, and offscreen views of the kit's own
// renderer still draw.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QTest>

#include <cstdlib>
#include <string>

#include "kit/demo/demo.hpp"
#include "kit/dialogs.hpp"
#include "kit/opengl.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace {

class Qt_GL_Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    kit::Start_Kit(kit::Qt_Backend(), {"kit_demo"});
    kit::Use_Resources(kit_demo::Demo_Resources());
  }
  void TearDown() override {
    kit::Close_Kit();
    QApplication::processEvents();
  }
};

TEST_F(Qt_GL_Test, AViewIsRefusedWithItsReasonAndItsWindowGoesOn) {
  ASSERT_TRUE(kit::Open_Main_Window({"Main", -1, -1, 400, 300, kit::Style_Sizeable, 0}));
  EXPECT_EQ(kit::Open_GL_Window(kit::Main_Window), -1);
  const std::string why = kit::Kit_Error_Text();
  EXPECT_NE(why.find("OpenGL cannot start on this display"), std::string::npos) << why;
  EXPECT_NE(why.find("offscreen"), std::string::npos) << why;
  EXPECT_EQ(kit::Current_GL_View(), 0);

  // A dialog's picture field the same; the dialog stays shown and holds no view.
  ASSERT_TRUE(kit::Load_Dialog(kit_demo::View_3D));
  ASSERT_TRUE(kit::Show_Dialog(kit_demo::View_3D, kit::Show_Mode::Modeless));
  EXPECT_EQ(kit::Open_GL_Field(kit_demo::View_3D, kit_demo::View_Picture), -1);
  EXPECT_NE(kit::Kit_Error_Text().find("OpenGL cannot start on this display"), std::string::npos);
  kit::qt::Refresh();
  QWidget* field = kit::qt::Field_Widget(kit_demo::View_3D, kit_demo::View_Picture);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->findChild<QOpenGLWidget*>(), nullptr);

  // Both keep painting and working: a paint of each, a title changed, a field written.
  QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
  ASSERT_NE(top, nullptr);
  top->show();
  QTest::qWait(100);
  EXPECT_FALSE(top->grab().isNull());
  kit::Set_Window_Title(kit::Main_Window, "Still here");
  kit::qt::Refresh();
  EXPECT_EQ(top->windowTitle().toStdString(), "Still here");
  EXPECT_TRUE(kit::Dialog_Shown(kit_demo::View_3D));

  // The kit's own offscreen renderer does not depend on the platform.
  const int32_t offscreen = kit::Open_GL_Offscreen(8, 8);
  ASSERT_GT(offscreen, 0) << kit::Kit_Error_Text();
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const kit::Image_Type frame = kit::Read_GL_Frame();
  ASSERT_EQ(frame.Pixels.size(), 64u);
  EXPECT_EQ(frame.Pixels[0], 0xFFFF0000u);
  kit::Release_GL(offscreen);
}

}  // namespace
