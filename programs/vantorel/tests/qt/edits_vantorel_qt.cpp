// vantorel on an X server of 1024 x 768 (run under xvfb-run): "Continuous reading" ticked,
// the cell edited (a = 8.5), then the file rewritten by another program. The question
// whether to read it over the edit is pictured over the window; No keeps the edit, and Exit
// still asks about it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/example_folder.hpp"
#include "kit/system.hpp"
#include "programs/vantorel/shell.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Vantorel_Xvfb, ContinuousReadingAsksBeforeItReadsOverAnEdit) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const kit_qt_test::Example_Folder folder("vantorel_follow_xvfb", fs::path(ORVL_SOURCE_DIR) / "examples" / "vantorel",
                                           {"spinel_polyhedra.vtl"});
  const fs::path file = fs::current_path() / "spinel_polyhedra.vtl";
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/vantorel_reread_question_1024.png";
  fs::remove(png);
  kit::Start_Kit(kit::Qt_Backend(), {"vantorel", file.string()});
  kit::Use_Resources(vt::Viewer_Resources());
  auto s = std::make_unique<vt::Shell_Type>();
  s->Splash_Milliseconds = 0;
  // Once the edit is made, the refinement program rewrites the file (as after a cycle).
  bool rewritten = false;
  QTimer other_program;
  other_program.setInterval(50);
  QObject::connect(&other_program, &QTimer::timeout, [&] {
    if (rewritten || !s->Model.Frame.View_Cell || s->Model.Frame.View_Cell->a != 8.5f) return;
    std::ofstream(file, std::ios::app) << "ATOM O9 O 0.1 0.2 0.3\n";
    rewritten = true;
  });
  other_program.start();
  float a_under = 0;
  bool edits_under = false;
  // The reading is ticked last: while it follows the file the window never waits for the user
  // alone, so the replay's own lines would not be played. Exit is chosen from the menu while
  // the question stands, and comes once it is answered.
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {"menu 40021", "field 1029 8.5", "button 1 105", "check 1208 on"}, "was changed on disk", png,
      {"answer no", "answer no"}, [&] { vt::Viewer_Main(*s); },
      [&] {
        a_under = s->Model.Frame.View_Cell ? s->Model.Frame.View_Cell->a : 0.0f;
        edits_under = vt::Unsaved_Edits(*s);
        if (QAction* exit = kit::qt::Menu_Action(kit::Main_Window, vt::Cmd_Exit)) exit->trigger();
      });
  other_program.stop();
  std::vector<std::string> boxes;
  for (const std::string& line : kit::Qt_Record())
    if (line.rfind("box ", 0) == 0) boxes.push_back(line);
  kit::Close_Kit();
  QApplication::processEvents();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_TRUE(rewritten);
  EXPECT_NE(shot.Text.find("The edits not saved would be lost"), std::string::npos) << shot.Text;
  EXPECT_FLOAT_EQ(a_under, 8.5f);
  EXPECT_TRUE(edits_under);
  // No kept the edit, and Exit asked about it afterwards.
  ASSERT_EQ(boxes.size(), 2u) << testing::PrintToString(boxes);
  EXPECT_NE(boxes[1].find("Do you want to save the last modifications? -> no"), std::string::npos) << boxes[1];
  EXPECT_FALSE(s->Running);
}

}  // namespace
