// vantorel on Qt's offscreen platform, which gives no OpenGL context: the window opens
// without its 3-D view, says so, and goes on working as a user plays it: the MnO example
// read, its cell edited in its dialog, the picture export refused with the reason, the
// moments listed, the structure saved, closed and read again, a dialog ended by Escape, and
// the program left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "programs/vantorel/shell.hpp"

namespace {

namespace fs = std::filesystem;

std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Vantorel_Offscreen, WithoutOpenGLTheWindowSaysSoAndGoesOnWorking) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path dir = fs::temp_directory_path() / ("vantorel_offscreen_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path examples = fs::path(ORVL_SOURCE_DIR) / "examples" / "vantorel";
  fs::copy_file(examples / "mno_moments.vtl", dir / "mno.vtl");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);  // the working folder, where the moment list leaves no file
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/vantorel_without_opengl.png";
  fs::remove(png);

  kit::Start_Kit(kit::Qt_Backend(), {"vantorel", (dir / "mno.vtl").string()});
  kit::Use_Resources(vt::Viewer_Resources());
  auto s = std::make_unique<vt::Shell_Type>();
  s->Splash_Milliseconds = 0;
  kit_qt_test::Replay replay({"answer ok",  // the box that says there is no 3-D view
                              "menu 40021", "field 1029 9.0", "button 1 105", "menu 40028", "answer ok",
                              "menu 40017", "menu 40004", "menu 40006", "tool 40118", "menu 40013"});
  // Once the script is played: the picture taken, Escape on the symmetry dialog, then Exit.
  int stage = 0;
  bool escaped = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!replay.Done() || !kit::Qt_Waiting()) return;
    QDialog* symmetry = kit::qt::Dialog_Window(vt::Dialog_Symmetry);
    if (stage == 0 && symmetry && symmetry->isVisible()) {
      if (!kit::Save_Screenshot(kit::Main_Window, png, 2000)) ADD_FAILURE() << kit::Kit_Error_Text();
      QTest::keyClick(symmetry, Qt::Key_Escape);
      stage = 1;
    } else if (stage == 1) {
      stage = 2;
      escaped = !kit::Dialog_Shown(vt::Dialog_Symmetry);
      kit::qt::Menu_Action(kit::Main_Window, vt::Cmd_Exit)->trigger();
    }
  });
  timer.start();
  vt::Viewer_Main(*s);
  timer.stop();

  EXPECT_EQ(replay.Failures, std::vector<std::string>{});
  EXPECT_EQ(replay.Refused, std::vector<int>{});
  EXPECT_FALSE(s->Running);
  EXPECT_LE(s->Gl_View, 0);
  EXPECT_NE(s->No_View_Reason.find("OpenGL cannot start on this display"), std::string::npos) << s->No_View_Reason;
  // The edit saved, the scene closed and read again from the file; the moments listed in a
  // window, with no file left.
  const std::string saved = Read_All(dir / "mno.vtl");
  EXPECT_NE(saved.find("CELL     9.0000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MATOM Mn"), std::string::npos) << saved;
  EXPECT_FALSE(fs::exists(dir / "temp.dat"));
  std::string record;
  for (const std::string& line : kit::Qt_Record()) record += line + "\n";
  ASSERT_TRUE(s->Model.Frame.View_Cell) << record;
  EXPECT_FLOAT_EQ(s->Model.Frame.View_Cell->a, 9.0f) << record;
  ASSERT_EQ(s->Model.Magnetic_Atoms.Objects.size(), 1u) << record;
  EXPECT_TRUE(escaped);
  EXPECT_TRUE(fs::exists(png));
  // What the user was told: the missing view and why, and the export refused with the reason.
  std::string boxes;
  for (const std::string& line : kit::Qt_Record())
    if (line.rfind("box ", 0) == 0) boxes += line + "\n";
  EXPECT_NE(boxes.find("Warning Message|The 3-D view cannot be shown: OpenGL cannot start on this display"),
            std::string::npos)
      << boxes;
  EXPECT_NE(boxes.find("There is no picture to export: the 3-D view cannot be shown here"), std::string::npos)
      << boxes;
  kit::Close_Kit();
  QApplication::processEvents();
  fs::current_path(cwd);
  fs::remove_all(dir);
}

}  // namespace
