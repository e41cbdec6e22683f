// The map view of mirandel on the Qt backend (under Xvfb, or offscreen): the pyrite map
// that fourier writes from examples/fourier shown as filled contours of the section z = 0
// with the key of its levels and the atoms of the section, pictured, then the view left
// from its toolbar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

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

}  // namespace
