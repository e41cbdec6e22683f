// kestbar on the Qt backend (under Xvfb, or offscreen): the toolbar window on a current file,
// and a screenshot of it whose status bar names that file; the dimension dialog naming the
// file it writes, and the box of a VESTA button without its program, as a user gets them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/system.hpp"
#include "kit/qt/tests/replay.hpp"
#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/commands.hpp"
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

// The Dy button on a current file without its MEM data set, Dysnomia set: a box says why
// nothing starts, over the toolbar.
TEST(Kestbar_Qt, TheDysnomiaButtonWithoutTheDataSetSaysWhy) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path dir = fs::temp_directory_path() / ("kestbar_qt_dys_" + std::to_string(::getpid()));
  fs::create_directories(dir / "home");
  std::ofstream(dir / "pyrite.pcr") << "x\n";
  ::setenv("HOME", (dir / "home").c_str(), 1);
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/kestbar_dysnomia_without_mem.png";
  kit::Start_Kit(kit::Qt_Backend(), {"kestbar"});
  kit::Use_Resources(kb::Kestbar_Resources());
  kb::Kestbar_Type kb;
  kb::Read_Toolbar_Settings(kb);
  kb::Read_Command_Line(kb, {"kestbar", (dir / "pyrite.pcr").string()});
  ASSERT_TRUE(kb::Open_Main_Window(kb));
  kb::Update_File_Type_Menus(kb);
  kb.Toolbar_Settings.dysnomia_program = "Dysnomia";
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box({}, "cannot start Dysnomia", png, {"answer ok"},
                                                            [&] { kb::Toolbar_Command(kb, kb::Cmd_Dysnomia); });
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Text, "cannot start Dysnomia on pyrite: neither pyrite_dys.mem nor pyrite_dys_01.mem exists (the "
                       "refinement writes pyrite_dys_01.mem when Fou is 6 or -6)");
  kit::Close_Kit();
  QApplication::processEvents();
  fs::remove_all(dir);
}

// The user's way: Select Working Directory to another folder that holds a file of the same
// name, then Run Kestrane. The status bar shows no current file, and the Info Window says that
// the refinement program started without one; the screen is pictured.
TEST(Kestbar_Qt, AChangeOfFolderLeavesNoCurrentFileAndTheRunSaysSo) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  std::error_code ec;
  fs::path start = fs::current_path(ec);
  if (ec) start = fs::temp_directory_path();
  const fs::path dir = fs::temp_directory_path() / ("kestbar_qt_folder_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  for (const char* sub : {"home", "bin", "A", "B"}) fs::create_directories(dir / sub);
  for (const char* folder : {"A", "B"}) std::ofstream(dir / folder / "pbso4.pcr") << "title\n!\nNPATT 1 1\n";
  // The refinement program, a stand-in that writes down where it ran and on what.
  std::ofstream(dir / "bin" / "wks2k") << "#!/bin/sh\necho \"$(pwd) $*\" >> '" << (dir / "started.txt").string() << "'\n";
  fs::permissions(dir / "bin" / "wks2k", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
  ::setenv("HOME", (dir / "home").c_str(), 1);
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/kestbar_folder_changed_run.png";
  fs::remove(png);
  kit::Start_Kit(kit::Qt_Backend(), {"kestbar"});
  kit::Use_Resources(kb::Kestbar_Resources());
  kb::Kestbar_Type kb;
  kb::Read_Toolbar_Settings(kb);
  kb::Read_Command_Line(kb, {"kestbar", (dir / "A" / "pbso4.pcr").string()});
  ASSERT_TRUE(kb::Open_Main_Window(kb));
  kb::Update_File_Type_Menus(kb);
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "pbso4");
  {
    kit_qt_test::Replay user({"folder " + (dir / "B").string()});
    kb::Toolbar_Command(kb, kb::Cmd_Select_Folder);
    EXPECT_EQ(user.Failures, std::vector<std::string>{});
  }
  kb::Toolbar_Command(kb, kb::Cmd_Kestrane);
  // What the model holds is shown: the status bar and the Info Window.
  kit::qt::Refresh();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 500) QApplication::processEvents();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(png)));
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), (dir / "B").string() + "/");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "");
  std::ifstream started(dir / "started.txt");
  std::string line;
  std::getline(started, line);
  EXPECT_EQ(line, (dir / "B").string() + " ");  // started alone: no file handed to it
  kit::Close_Kit();
  QApplication::processEvents();
  ::setenv("PATH", path.c_str(), 1);
  fs::current_path(start, ec);
  fs::remove_all(dir);
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Kestbar_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("kestbar", [] { kit::Use_Resources(kb::Kestbar_Resources()); });
}

// The user's way: KS Dimensions from the menu shows where OK writes kestrane.dim; the VESTA
// button, while no VESTA program is set, says so in a box.
TEST(Kestbar_Qt, TheDimensionDialogNamesItsFileAndAMissingVestaIsSaid) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  std::error_code ec;
  fs::path start = fs::current_path(ec);
  if (ec) start = fs::temp_directory_path();  // the folder of an earlier test is gone
  const fs::path dir = fs::temp_directory_path() / ("kestbar_qt_user_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "suite");
  fs::current_path(dir);
  ::setenv("HOME", (dir / "home").c_str(), 1);
  ::setenv("KESTRANE", (dir / "suite").c_str(), 1);
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string dialog_png = std::string(SCREENSHOTS_DIR) + "/kestbar_dimensions.png";
  const std::string box_png = std::string(SCREENSHOTS_DIR) + "/kestbar_missing_vesta.png";
  kit::Start_Kit(kit::Qt_Backend(), {"kestbar"});
  kit::Use_Resources(kb::Kestbar_Resources());
  kb::Kestbar_Type kb;
  auto play = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"menu 40071"});
  std::string shown, box_text, fault;
  int step = 0;
  QElapsedTimer clock;
  clock.start();
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!play->Done()) return;
    // What did not come in time is a failure, and the toolbar is left as a user would.
    if (step < 2 && clock.elapsed() > 30000) {
      step = 3;
      play = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"menu 40009"});
      return;
    }
    if (step == 0 && kit::Qt_Waiting() && kit::Dialog_Shown(kb::Dimension_Dialog)) {
      kit::Select_Dialog(kb::Dimension_Dialog);
      shown = kit::Get_Text(kb::Dim_File);
      if (!kit::Save_Screenshot(kb::Dimension_Dialog, dialog_png)) fault = kit::Kit_Error_Text();
      step = 1;
      play = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2", "tool 40116"});
    } else if (step == 1) {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      QApplication::processEvents();
      box_text = box->text().toStdString();
      // The whole screen, the box over the toolbar, as the user sees it.
      if (!box->screen()->grabWindow(0).save(QString::fromStdString(box_png))) fault = "no picture of the box";
      step = 2;
      play = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"answer ok", "menu 40009"});
    }
  });
  look.start();
  EXPECT_EQ(kb::Kestbar_Main(kb, {"kestbar"}), 0);
  look.stop();
  EXPECT_EQ(fault, "");
  EXPECT_EQ(step, 2);
  EXPECT_EQ(shown, "File: " + (dir / "suite" / "kestrane.dim").string() + " ($KESTRANE)");
  EXPECT_EQ(box_text, "cannot start VESTA: no VESTA program is set; choose it in Settings");
  EXPECT_FALSE(fs::exists(dir / "suite" / "kestrane.dim"));  // Cancel wrote nothing
  kit::Close_Kit();
  QApplication::processEvents();
  ::unsetenv("KESTRANE");
  fs::current_path(start);
  fs::remove_all(dir);
}

}  // namespace
