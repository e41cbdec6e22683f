// The irreps front on the Qt backend (under Xvfb): started on the bundled Pnma example, the
// box "Full Physically Irreps (PIR)" ticked and Save pressed as a user would, a screenshot
// of the filled dialog, then Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/gtessivar/gtessivar.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Gtessivar_Qt, TheFilledDialogOfTheExample) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path start = fs::current_path();
  const fs::path scratch = fs::temp_directory_path() / ("gtessivar_qt_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  fs::copy_file(fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_k0.smb", scratch / "pnma_4c_k0.smb",
                fs::copy_options::overwrite_existing);
  fs::current_path(scratch);
  ::setenv("KESTRANE", GTESSIVAR_DATA, 1);
  fs::create_directories(GTESSIVAR_SCREENSHOTS);
  const std::string png = std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_dialog.png";
  fs::remove(png);

  kit::Start_Kit(kit::Qt_Backend(), {"gtessivar", "pnma_4c_k0.smb"});
  gtessivar::Use_Gtessivar_Resources();
  gtessivar::Gui_State_Type state;
  kit_qt_test::Replay fill({"check 1025 on", "menu 40008"});
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  std::string fault;
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !fill.Done() || !kit::Qt_Waiting()) return;
    kit::qt::Refresh();
    QApplication::processEvents();
    if (!kit::Save_Screenshot(kit::Main_Window, png)) fault = kit::Kit_Error_Text();
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"menu 40004"});
  });
  look.start();
  gtessivar::Gtessivar_Main(state);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(fill.Failures.empty());
  EXPECT_TRUE(fs::exists(png));
  // Save wrote the irreps block of the tables of the tests.
  std::ifstream in("pnma_4c_k0.smb");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("FULL_GROUP_IR    8   8"), std::string::npos) << text;
  kit::Close_Kit();
  QApplication::processEvents();
  ::unsetenv("KESTRANE");
  fs::current_path(start);
  fs::remove_all(scratch);
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Gtessivar_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("gtessivar", [] { gtessivar::Use_Gtessivar_Resources(); });
}

}  // namespace
