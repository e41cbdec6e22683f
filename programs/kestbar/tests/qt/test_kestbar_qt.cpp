// kestbar on the Qt backend (under Xvfb, or offscreen): the toolbar window on a current file,
// and a screenshot of it whose status bar names that file.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/system.hpp"
#include "programs/kestbar/resources.hpp"
#include "programs/kestbar/settings.hpp"
#include "programs/kestbar/toolbar.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Kestbar_Qt, TheToolbarNamesTheCurrentFile) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path dir = fs::temp_directory_path() / ("kestbar_qt_" + std::to_string(::getpid()));
  fs::create_directories(dir / "home");
  std::ofstream(dir / "pyrite.pcr") << "x\n";
  ::setenv("HOME", (dir / "home").c_str(), 1);
  kit::Start_Kit(kit::Qt_Backend(), {"kestbar"});
  kit::Use_Resources(kb::Kestbar_Resources());
  kb::Kestbar_Type kb;
  kb::Read_Toolbar_Settings(kb);
  kb::Read_Command_Line(kb, {"kestbar", (dir / "pyrite.pcr").string()});
  ASSERT_TRUE(kb::Open_Main_Window(kb));
  kb::Update_File_Type_Menus(kb);
  kb::Refresh_Tools_Menu(kb);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "pyrite");
  fs::create_directories(SCREENSHOTS_DIR);
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, std::string(SCREENSHOTS_DIR) + "/kestbar_toolbar.png"))
      << kit::Kit_Error_Text();
  // The builder's and the settings' dialogs as the user sees them.
  for (const auto& [dialog, name] : {std::pair{kb::Builder_Dialog_Id, "kestbar_builder.png"},
                                     std::pair{kb::Settings_Dialog_Id, "kestbar_settings.png"}}) {
    ASSERT_TRUE(kit::Load_Dialog(dialog));
    kit::Show_Dialog(dialog, kit::Show_Mode::Semi_Modeless);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_TRUE(kit::Save_Screenshot(dialog, std::string(SCREENSHOTS_DIR) + "/" + name)) << kit::Kit_Error_Text();
    kit::Unload_Dialog(dialog);
  }
  kit::Close_Kit();
  QApplication::processEvents();
  fs::remove_all(dir);
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Kestbar_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("kestbar", [] { kit::Use_Resources(kb::Kestbar_Resources()); });
}

}  // namespace
