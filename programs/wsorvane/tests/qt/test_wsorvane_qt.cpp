// The data-reduction front on the Qt backend (under Xvfb): started on the bundled pyrite
// example, a screenshot of the form filled from pyrite.red, then Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/example_folder.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/wsorvane/wsorvane.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Wsorvane_Qt, TheFormFilledFromTheExample) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const kit_qt_test::Example_Folder folder("wsorvane_qt", SORVANE_EXAMPLES_DIR, {"pyrite.red", "pyrite.hkl"});
  fs::create_directories(WSORVANE_SCREENSHOTS);
  const std::string png = std::string(WSORVANE_SCREENSHOTS) + "/wsorvane_form.png";
  fs::remove(png);

  kit::Start_Kit(kit::Qt_Backend(), {"wsorvane", "pyrite.red"});
  wsorvane::Use_Wsorvane_Resources();
  wsorvane::Front_State_Type state;
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  std::string fault, cell, group;
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !kit::Qt_Waiting()) return;
    kit::qt::Refresh();
    QApplication::processEvents();
    if (!kit::Save_Screenshot(kit::Main_Window, png)) fault = kit::Kit_Error_Text();
    kit::Select_Dialog(wsorvane::Dialog_Form);
    cell = kit::Get_Text(wsorvane::Id_Cell);
    group = kit::Get_Text(wsorvane::Id_Space_Group);
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"menu 40007"});
  });
  look.start();
  wsorvane::Wsorvane_Main(state);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(fs::exists(png));
  EXPECT_EQ(cell, "5.417 5.417 5.417 90 90 90");
  EXPECT_EQ(group, "P a -3");
  kit::Close_Kit();
  QApplication::processEvents();
}

// On a screen of 1024x768 the form of the example stands within the screen, its six cell
// parameters whole, and its space group and wavelength seen from their first digit: whole
// where the form has the room, else from their start.
TEST(Wsorvane_Small_Screen, TheCellParametersShowTheirFirstDigit) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const kit_qt_test::Example_Folder folder("wsorvane_small", SORVANE_EXAMPLES_DIR, {"pyrite.red", "pyrite.hkl"});
  kit::Start_Kit(kit::Qt_Backend(), {"wsorvane", "pyrite.red"});
  wsorvane::Use_Wsorvane_Resources();
  wsorvane::Front_State_Type state;
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool looked = false;
  std::vector<std::string> cut;
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (looked || !kit::Qt_Waiting()) return;
    kit::qt::Refresh();
    QApplication::processEvents();
    kit_qt_test::Expect_Window_In_View(kit::Main_Window, WSORVANE_SCREENSHOTS, "wsorvane_form");
    for (const int32_t id : {wsorvane::Id_Cell, wsorvane::Id_Space_Group, wsorvane::Id_Wave}) {
      auto* field = qobject_cast<QLineEdit*>(kit::qt::Field_Widget(wsorvane::Dialog_Form, id));
      if (field == nullptr) field = kit::qt::Field_Widget(wsorvane::Dialog_Form, id)->findChild<QLineEdit*>();
      // The six cell parameters stand whole, gamma with them.
      const bool whole = field != nullptr && kit_qt_test::Shows_Text_Whole(field);
      if (field == nullptr || !(whole || (id != wsorvane::Id_Cell && kit_qt_test::Shows_Text_Start(field))))
        cut.push_back(field ? field->text().toStdString() : std::to_string(id));
    }
    looked = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"menu 40007"});
  });
  look.start();
  wsorvane::Wsorvane_Main(state);
  look.stop();
  EXPECT_TRUE(looked);
  EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
  kit::Close_Kit();
  QApplication::processEvents();
}

// The user's way: the title edited, then the toolbar's X; a box over the form asks about
// the edit, and No ends the front with the example as it was.
TEST(Wsorvane_Qt, TheToolbarExitAsksAboutEdits) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path start = fs::current_path();
  const fs::path scratch = fs::temp_directory_path() / ("wsorvane_qt_exit_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  for (const char* f : {"pyrite.red", "pyrite.hkl"})
    fs::copy_file(fs::path(SORVANE_EXAMPLES_DIR) / f, scratch / f, fs::copy_options::overwrite_existing);
  fs::current_path(scratch);
  fs::create_directories(WSORVANE_SCREENSHOTS);
  const std::string png = std::string(WSORVANE_SCREENSHOTS) + "/wsorvane_exit_question.png";
  fs::remove(png);
  const auto size = fs::file_size("pyrite.red");
  kit::Start_Kit(kit::Qt_Backend(), {"wsorvane", "pyrite.red"});
  wsorvane::Use_Wsorvane_Resources();
  wsorvane::Front_State_Type state;
  const kit_qt_test::Box_Shot shot =
      kit_qt_test::Shoot_Box({"field 1002 An edited title", "tool 40007"}, "Do you want to save the last modifications?",
                             png, {"answer no"}, [&] { wsorvane::Wsorvane_Main(state); });
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Text, "Do you want to save the last modifications?");
  EXPECT_EQ(fs::file_size("pyrite.red"), size);
  kit::Close_Kit();
  QApplication::processEvents();
  fs::current_path(start);
  fs::remove_all(scratch);
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Wsorvane_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("wsorvane", [] { wsorvane::Use_Wsorvane_Resources(); });
}

}  // namespace
