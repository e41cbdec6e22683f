// The map view of mirandel on the Qt backend (under Xvfb, or offscreen): the pyrite map
// that fourier writes from examples/fourier shown as filled contours of the section z = 0
// with the key of its levels and the atoms of the section, pictured, then the view left
// from its toolbar; and the program started on a job of every instruction, its map viewed
// and the job saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

#include "kit/qt.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/mirandel/mirandel.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Mirandel_Qt, MapViewShowsFilledContoursOfPyrite) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path dir = fs::temp_directory_path() / ("mirandel_qt_view_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"pyrite.inp", "pyrite.fou"})
    fs::copy_file(fs::path(ORVL_SOURCE_DIR) / "examples" / "fourier" / f, dir / f);
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  // The settings and the last directory are those of a fresh home, not the user's.
  const char* user_home = std::getenv("HOME");
  const std::string saved_home = user_home ? user_home : "";
  ::setenv("HOME", dir.c_str(), 1);
  kit::Start_Kit(kit::Qt_Backend(), {"mirandel"});
  kit::Use_Resources(mv::Mirandel_Resources());
  mv::Mirandel_Type m;
  ASSERT_TRUE(mv::Start_Mirandel(m));
  m.front.fourier_program = FOURIER_EXE;
  m.input.code = "pyrite";
  m.input.input_file = "pyrite.inp";
  m.front.file_kind = mv::Instruction_File;
  ASSERT_TRUE(mv::Load_Map(m)) << m.front.failure;
  m.view.view_mode = 2;
  m.view.legends_on = true;
  m.view.atoms_on = true;
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/mirandel_map_view_filled.png";
  bool pictured = false;
  int waited = 0;
  std::unique_ptr<kit_qt_test::Replay> user;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (user || ++waited < 10) return;
    QApplication::processEvents();
    pictured = kit::Save_Screenshot(kit::Main_Window, png);
    user = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"tool 40033"});
  });
  watch.start();
  EXPECT_TRUE(mv::Map_View(m));
  EXPECT_TRUE(pictured) << kit::Kit_Error_Text();
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->Failures.empty());
  kit::Close_Kit();
  QApplication::processEvents();
  fs::current_path(saved);
  ::setenv("HOME", saved_home.c_str(), 1);
  fs::remove_all(dir);
}

std::vector<std::string> Lines_Of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// mirandel started on a job of every instruction (a named binary map file among them) on
// the Qt backend, as a user starts it: fourier runs, the view shows the map of the file the
// job names, pictured; the user leaves the view and saves the job over its file, which
// keeps the name of the map file, the matrix and every other line, pictured again.
TEST(Mirandel_Qt, TheViewShowsTheNamedMapAndSaveKeepsTheJob) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path dir = fs::temp_directory_path() / ("mirandel_qt_every_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(ORVL_SOURCE_DIR) / "examples" / "fourier" / "pyrite.fou", dir / "pyrite.fou");
  fs::copy_file(fs::path(ORVL_SOURCE_DIR) / "programs" / "mirandel" / "tests" / "data" / "every_instruction.inp",
                dir / "every_instruction.inp");
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  const char* user_home = std::getenv("HOME");
  const std::string saved_home = user_home ? user_home : "";
  ::setenv("HOME", dir.c_str(), 1);
  kit::Start_Kit(kit::Qt_Backend(), {"mirandel", "every_instruction.inp"});
  kit::Use_Resources(mv::Mirandel_Resources());
  mv::Mirandel_Type m;
  m.front.fourier_program = FOURIER_EXE;
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string view_png = std::string(SCREENSHOTS_DIR) + "/mirandel_named_map_view.png";
  const std::string saved_png = std::string(SCREENSHOTS_DIR) + "/mirandel_named_map_saved.png";
  bool view_pictured = false, saved_pictured = false;
  int waited = 0;
  std::unique_ptr<kit_qt_test::Replay> user, quit;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!user && m.map.rho.Size() > 0 && ++waited >= 10) {
      QApplication::processEvents();
      view_pictured = kit::Save_Screenshot(kit::Main_Window, view_png);
      user = std::make_unique<kit_qt_test::Replay>(
          std::vector<std::string>{"tool 40033", "menu 40027", "file every_instruction.inp"});
    } else if (user && user->Done() && !quit && Lines_Of(dir / "every_instruction.inp").front() == " !---- Title ----!") {
      QApplication::processEvents();
      saved_pictured = kit::Save_Screenshot(kit::Main_Window, saved_png);
      quit = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"menu 40024"});
    }
  });
  watch.start();
  EXPECT_EQ(mv::Mirandel_Main(m), 0);
  EXPECT_TRUE(view_pictured) << kit::Kit_Error_Text();
  EXPECT_TRUE(saved_pictured) << kit::Kit_Error_Text();
  ASSERT_TRUE(user && quit);
  for (const auto* replay : {user.get(), quit.get()}) {
    EXPECT_TRUE(replay->Failures.empty());
    EXPECT_TRUE(replay->Refused.empty());
  }
  EXPECT_EQ(m.input.bin_file, "pyrmap.bin");
  const std::vector<std::string> lines = Lines_Of(dir / "every_instruction.inp");
  for (const char* line : {" File bin pyrmap.bin", "Tran Matr", " Grid    8   8   8", " Reflec Smin     0.0500",
                           "Titl FeS2 (pyrite), single crystal, neutrons 0.84 A, simulated, every keyword!"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  kit::Close_Kit();
  QApplication::processEvents();
  fs::current_path(saved);
  ::setenv("HOME", saved_home.c_str(), 1);
  fs::remove_all(dir);
}

}  // namespace
