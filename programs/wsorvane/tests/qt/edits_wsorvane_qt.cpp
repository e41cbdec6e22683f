// wsorvane on an X server of 1024 x 768 (run under xvfb-run): the pyrite example with its
// wavelength and scale edited, then Run. The question to save the edits first is pictured
// over the form; Yes saves them and sorvane runs what the form shows. And a save refused (the
// name is a FIFO): the box names the file and the reason, pictured.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/qt.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/example_folder.hpp"
#include "kit/system.hpp"
#include "programs/wsorvane/wsorvane.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a search in it fails the expectation
// instead of stopping the test.
std::string Read_All(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Wsorvane_Xvfb, RunOverEditsAsksToSaveThemFirst) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const kit_qt_test::Example_Folder folder("wsorvane_run_xvfb", SORVANE_EXAMPLES_DIR, {"pyrite.red", "pyrite.hkl"});
  // Read after the example folder is set up, since the files are looked for in what is then the
  // current directory.
  const fs::path here = fs::current_path();
  fs::create_directories(WSORVANE_SCREENSHOTS);
  const std::string png = std::string(WSORVANE_SCREENSHOTS) + "/wsorvane_run_save_question_1024.png";
  // A picture left by an earlier run must not pass for this one's.
  fs::remove(png);
  // Copied into a string because setenv may invalidate what getenv returned; the copy restores
  // PATH after the run.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (fs::path(SORVANE_EXE).parent_path().string() + ":" + path).c_str(), 1);
  kit::Start_Kit(kit::Qt_Backend(), {"wsorvane", "pyrite.red"});
  wsorvane::Use_Wsorvane_Resources();
  wsorvane::Front_State_Type state;
  // The first list edits wavelength and scale and chooses Run, which brings up the box. After the
  // picture, Yes saves to the named file, "close" shuts the listing and 40007 exits, so that
  // Wsorvane_Main returns.
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {"field 1016 1.54056", "field 1045 2", "menu 40008"}, "Save the edits before the run?", png,
      {"answer yes", "file " + (here / "pyrite.red").string(), "close", "menu 40007"},
      [&] { wsorvane::Wsorvane_Main(state); });
  kit::Close_Kit();
  QApplication::processEvents();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Title, "Run Sorvane");
  EXPECT_NE(Read_All(here / "pyrite.red").find("1.54056"), std::string::npos);
  // The scale typed as 2 shows up in the listing, which proves that the run read the saved edits.
  EXPECT_NE(Read_All(here / "pyrite.out").find("A scale factor   2.0000 has been applied"), std::string::npos);
}

TEST(Wsorvane_Xvfb, AFailedSaveNamesTheFileAndTheReason) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const kit_qt_test::Example_Folder folder("wsorvane_save_xvfb", SORVANE_EXAMPLES_DIR, {"pyrite.red", "pyrite.hkl"});
  const fs::path here = fs::current_path();
  // Asserted, because without the FIFO the save would succeed and the awaited box would not
  // appear.
  ASSERT_EQ(::mkfifo((here / "taken.red").c_str(), 0600), 0);
  fs::create_directories(WSORVANE_SCREENSHOTS);
  const std::string png = std::string(WSORVANE_SCREENSHOTS) + "/wsorvane_save_failed_1024.png";
  fs::remove(png);
  kit::Start_Kit(kit::Qt_Backend(), {"wsorvane", "pyrite.red"});
  wsorvane::Use_Wsorvane_Resources();
  wsorvane::Front_State_Type state;
  // The first "answer yes" accepts the name that already exists. The failed save leaves the title
  // edit unsaved, so Exit asks about it and the last "answer no" drops it.
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {"field 1002 Edited", "menu 40005", "file " + (here / "taken.red").string(), "answer yes"}, "cannot be saved",
      png, {"answer ok", "menu 40007", "answer no"}, [&] { wsorvane::Wsorvane_Main(state); });
  kit::Close_Kit();
  QApplication::processEvents();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_NE(shot.Text.find("The instruction file " + (here / "taken.red").string() + " cannot be saved:"),
            std::string::npos)
      << shot.Text;
  // The reason follows the name in brackets; its wording is left unchecked.
  EXPECT_NE(shot.Text.find("taken.red ("), std::string::npos) << shot.Text;
}

}  // namespace
