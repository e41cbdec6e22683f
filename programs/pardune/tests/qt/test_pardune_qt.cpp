// pardune on the Qt backend (under Xvfb, or offscreen): the NaCl CIF file opened, the
// X-ray wavelength typed into the dialog, Pattern Calculation chosen from the menu as a
// user chooses it, and a screenshot of the window after the calculation. The plotting
// program is a stand-in that only records its argument.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/pardune/pardune.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Pardune_Qt, CalculatesTheNaclPatternFromTheMenu) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const fs::path work = fs::path(SCREENSHOTS_DIR) / "pardune_work";
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(fs::path(PD_EXAMPLES_DIR) / "pardune" / "nacl.cif", work / "nacl.cif");
  const fs::path plotter = work / "plotter.sh";
  {
    std::ofstream s(plotter);
    s << "#!/bin/sh\necho \"$1\" > \"" << (work / "plotted.txt").string() << "\"\n";
  }
  fs::permissions(plotter, fs::perms::owner_all);
  fs::current_path(work);
  kit::Start_Kit(kit::Qt_Backend(), {"pardune"});
  kit::Use_Resources(pd::Pardune_Resources());
  auto state = std::make_unique<pd::Pardune_Type>();
  pd::Pardune_Type& p = *state;
  p.Plotter = plotter.string();
  pd::Open_Pardune_Window(p);
  kit_qt_test::Replay user({"menu 40002", "file nacl.cif", "field 1017 1.54056",
                            "radio 1014", "menu 40009"});
  const std::string png = std::string(SCREENSHOTS_DIR) + "/pardune_nacl.png";
  fs::create_directories(SCREENSHOTS_DIR);
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  QTimer watch;
  watch.setInterval(50);
  int ticks = 0;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ++ticks;
    if (leave) return;
    // A window that never gets there is pictured as it stands and left, so that the test
    // fails instead of hanging.
    const bool stuck = ticks > 600;
    if (!stuck && (!user.Done() || !fs::exists(work / "nacl.powder"))) return;
    if (stuck) {
      ADD_FAILURE() << "the calculation did not finish";
      for (const std::string& f : user.Failures) ADD_FAILURE() << f;
    }
    QApplication::processEvents();
    pictured = kit::Save_Screenshot(kit::Main_Window, png);
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"menu 40008", "answer no"});
  });
  watch.start();
  pd::Pardune_Loop(p);
  EXPECT_TRUE(pictured) << kit::Kit_Error_Text();
  for (const std::string& f : user.Failures) ADD_FAILURE() << f;
  EXPECT_TRUE(fs::exists(work / "nacl_parvox.xy"));
  kit::Close_Kit();
  QApplication::processEvents();
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Pardune_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("pardune", [] { kit::Use_Resources(pd::Pardune_Resources()); });
}

}  // namespace
