// rivelo on the Qt backend (under Xvfb, or offscreen): the monoclinic example opened, its
// h0l net shown with intensity discs and absences, and the main window pictured.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <memory>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/program_messages.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace {

/// Qt served and the window's messages (a resize as it is mapped, an expose) handed to
/// the program.
void Serve_Program(rivelo::Rivelo_Type& r) {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    kit::Message_Type m;
    while (kit::Peek_Message(m) != kit::Message_Kind::None) rivelo::Dispatch_Message(r, m);
    QTest::qWait(10);
  }
}

/// The kit on Qt with the program's window on its title screen, 900 x 760 (`sized`; else
/// as the program opens it), served; the screenshot `name` of SCREENSHOTS_DIR removed. Null
/// when the window did not come up.
QMainWindow* Start_Program(rivelo::Rivelo_Type& r, const std::string& name, std::string& png, bool sized = true) {
  kit::Start_Kit(kit::Qt_Backend(), {"rivelo"});
  kit::Use_Resources(rivelo::Rivelo_Resources());
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  png = std::string(SCREENSHOTS_DIR) + "/" + name;
  std::filesystem::remove(png);
  rivelo::Open_Rivelo_Window(r);
  rivelo::Reset_Viewer_State(r);
  rivelo::Clear_Main_Window();
  rivelo::Show_Title_Screen();
  Serve_Program(r);
  QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
  if (top == nullptr) return nullptr;
  if (sized) top->resize(900, 760);
  Serve_Program(r);
  return top;
}

/// The program started as Start_Program does, with the monoclinic example opened (in its
/// 3-D view: it was measured in bisecting geometry). Null when the window did not come up.
QMainWindow* Open_Monoclinic(rivelo::Rivelo_Type& r, const std::string& name, std::string& png, bool sized = true) {
  QMainWindow* top = Start_Program(r, name, png, sized);
  if (top == nullptr) return nullptr;
  const std::string here = kit::Current_Folder();
  kit::Change_Folder(std::string(ORVL_SOURCE_DIR) + "/examples/rivelo");
  rivelo::Open_Input_File(r, "monoclinic.qkd");
  kit::Change_Folder(here);
  return top;
}

/// The main window pictured into `png`.
void Picture_Window(const std::string& png) {
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, png, 2000)) << kit::Kit_Error_Text();
  EXPECT_TRUE(std::filesystem::exists(png));
}

/// The window closed and the kit ended.
void Close_Program(QMainWindow* top) {
  top->close();
  kit::Close_Kit();
  QApplication::processEvents();
}

/// The window pictured into `png`, closed, and the kit ended.
void Finish_Program(QMainWindow* top, const std::string& png) {
  Picture_Window(png);
  Close_Program(top);
}

TEST(Rivelo_Qt, TheH0lNetWithItsIntensityDiscs) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  auto r = std::make_unique<rivelo::Rivelo_Type>();
  std::string png;
  QMainWindow* top = Open_Monoclinic(*r, "rivelo_h0l_net.png", png);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(r->Model.Read_Status, 0);
  rivelo::Do_Menu_Command(*r, rivelo::Cmd_View_B);
  rivelo::Do_Menu_Command(*r, rivelo::Cmd_Absences);
  rivelo::Do_Menu_Command(*r, rivelo::Cmd_I_Calc);
  EXPECT_TRUE(kit::Item_Checked(rivelo::Cmd_View_B));
  Serve_Program(*r);
  // The 2-D toolbar came with the net: the picture is drawn at the area the bars leave.
  ASSERT_NE(top->centralWidget(), nullptr);
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), top->centralWidget()->width());
  EXPECT_EQ(kit::Window_Height(kit::Main_Window), top->centralWidget()->height());
  Finish_Program(top, png);
}

}  // namespace

namespace {

TEST(Rivelo_Qt, The3DViewAfterADrag) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  auto r = std::make_unique<rivelo::Rivelo_Type>();
  std::string png;
  // The monoclinic crystal measured in bisecting geometry opens in the 3-D view.
  QMainWindow* top = Open_Monoclinic(*r, "rivelo_3d_drag.png", png);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(r->Model.Read_Status, 0);
  ASSERT_TRUE(r->Display.Mode_3D);
  Serve_Program(*r);
  // The reciprocal lattice lines of the cell, then a drag to the right and down.
  r->Display.Show_Cell_Lattice[0] = true;
  r->Display.Lattice_Range[0] = {-2, 2, -2, 2, -2, 2};
  auto pointer = [&](kit::Message_Kind kind, int32_t x, int32_t y, int32_t state) {
    kit::Message_Type m;
    m.Kind = kind;
    m.Window = kit::Main_Window;
    m.Value = kit::Button_Left;
    m.Pixel_X = x;
    m.Pixel_Y = y;
    m.State = state;
    rivelo::Dispatch_Message(*r, m);
  };
  pointer(kit::Message_Kind::Press, 300, 300, 0);
  for (int i = 1; i <= 12; ++i) pointer(kit::Message_Kind::Move, 300 + 8 * i, 300 + 5 * i, kit::State_Left);
  pointer(kit::Message_Kind::Release, 396, 360, 0);
  Serve_Program(*r);
  EXPECT_FALSE(r->Display.Dragging);
  EXPECT_EQ(kit::Bitmap_Image(r->Shell.Plot_Bitmap).Width, kit::Window_Width(kit::Main_Window));
  // The view is pictured before the dialog of the dynamic change of the cell opens over it;
  // the dialog is pictured on its own.
  Picture_Window(png);
  rivelo::Do_Menu_Command(*r, rivelo::Cmd_Dynamic_Cell);
  Serve_Program(*r);
  const std::string dialog_png = std::string(SCREENSHOTS_DIR) + "/rivelo_dynamic_cell.png";
  EXPECT_TRUE(kit::Save_Screenshot(rivelo::Dialog_Dynamic_Cell, dialog_png)) << kit::Kit_Error_Text();
  Close_Program(top);
}

}  // namespace

namespace {

// Determine Unit Cell on the monoclinic example: the h0l net in the found cell, P 1 21/n 1,
// with its absences, and the cell search's listing in the Info Window, which stands beside
// the main window. The window and the whole screen are pictured.
TEST(Rivelo_Qt, TheH0lNetInTheFoundCellAndTheInfoWindowBesideIt) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  auto r = std::make_unique<rivelo::Rivelo_Type>();
  std::string png;
  QMainWindow* top = Open_Monoclinic(*r, "rivelo_found_cell.png", png, false);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(r->Model.Read_Status, 0);
  rivelo::Do_Menu_Command(*r, rivelo::Cmd_View_B);
  rivelo::Do_Menu_Command(*r, rivelo::Cmd_Absences);
  // As the loop hands the command over: the listing goes to the Info Window.
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Command;
  m.Value = rivelo::Cmd_Determine_Cell;
  rivelo::Dispatch_Message(*r, m);
  Serve_Program(*r);
  ASSERT_GE(kit::Info_Window(), 1);
  EXPECT_EQ(r->Model.Cells[0].Cell_Ang[0], 90.0f);
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "P 1 21/n 1");
  // The Info Window shows its lines whole, within the screen.
  auto* lines = qobject_cast<QPlainTextEdit*>(kit::qt::Window_Widget(kit::Info_Window()));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->horizontalScrollBar()->maximum(), 0) << "the widest line is cut";
  QMainWindow* info = kit::qt::Top_Window(kit::Info_Window());
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(info->frameGeometry()));
  Picture_Window(png);
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->grabWindow(0).save(QString::fromStdString(std::string(SCREENSHOTS_DIR) +
                                                                 "/rivelo_found_cell_screen.png")));
  Close_Program(top);
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Rivelo_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("rivelo", [] { kit::Use_Resources(rivelo::Rivelo_Resources()); });
}

}  // namespace
