// pardune on an X server of 1024 x 768 (run under xvfb-run): started on the PbSO4 example
// named on its command line, its title edited, then File > Close. The question about the
// edit is pictured over the window filled from that file; Cancel keeps the edit, and Exit
// answered No leaves the file as it was.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/example_folder.hpp"
#include "kit/system.hpp"
#include "programs/pardune/pardune.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Pardune_Xvfb, CloseAsksAboutTheEditOfTheFileNamedOnTheCommandLine) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const kit_qt_test::Example_Folder folder("pardune_close_xvfb", fs::path(PD_EXAMPLES_DIR) / "pardune", {"pbso4.qkd"});
  const auto size = fs::file_size("pbso4.qkd");
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/pardune_close_question_1024.png";
  fs::remove(png);
  kit::Start_Kit(kit::Qt_Backend(), {"pardune", "pbso4.qkd"});
  kit::Use_Resources(pd::Pardune_Resources());
  auto p = std::make_unique<pd::Pardune_Type>();
  std::string title_under, group_under;
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {"field 1002 An edited title", "menu 40005"}, "Do you want to save the last modifications?", png,
      {"answer cancel", "menu 40008", "answer no"},
      [&] {
        pd::Open_Pardune_Window(*p);
        pd::Pardune_Loop(*p);
      },
      [&] {
        kit::Select_Dialog(pd::Dialog_Input);
        title_under = kit::Get_Text(pd::Id_Title);
        group_under = kit::Get_Text(pd::Id_Group);
      });
  kit::Close_Kit();
  QApplication::processEvents();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Title, "pardune");
  EXPECT_EQ(title_under, "An edited title");
  EXPECT_EQ(group_under, "P n m a");
  EXPECT_EQ(fs::file_size("pbso4.qkd"), size);
  EXPECT_FALSE(fs::exists("pbso4.powder"));
}

}  // namespace
