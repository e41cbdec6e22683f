// mirandel on the Qt backend (under Xvfb, or offscreen): the Input Data dialog filled from
// the pyrite example, its Cell Parameters, Space Group and Atoms List pages chosen as a user
// chooses them and pictured, then the dialog cancelled; and the colour sets of the contour
// levels with the user's colours painted, pictured and cancelled, over the start screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/instruction_files.hpp"
#include "programs/mirandel/levels.hpp"
#include "programs/mirandel/mirandel.hpp"

namespace {

/// HOME set to a scratch folder for the scope, so that the start-up reads no settings and
/// no last directory of the user's.
struct Scratch_Home {
  std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("mirandel_qt_home_" + std::to_string(::getpid()));
  Scratch_Home() {
    std::filesystem::create_directories(dir);
    ::setenv("HOME", dir.c_str(), 1);
  }
  ~Scratch_Home() {
    ::setenv("HOME", saved.c_str(), 1);
    std::filesystem::remove_all(dir);
  }
};

/// mirandel started on the Qt backend with the pyrite job read, as Open reads it.
void Start_On_Pyrite(mv::Mirandel_Type& m) {
  kit::Start_Kit(kit::Qt_Backend(), {"mirandel"});
  kit::Use_Resources(mv::Mirandel_Resources());
  ASSERT_TRUE(mv::Start_Mirandel(m));
  std::ifstream in(std::string(ORVL_SOURCE_DIR) + "/examples/fourier/pyrite.inp");
  mv::Read_Input_Data(m, in);
  m.input.code = "pyrite";
  m.input.input_file = "pyrite.inp";
}

TEST(Mirandel_Qt, InputDataDialogShowsThePyriteJob) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  Scratch_Home home;
  mv::Mirandel_Type m;
  ASSERT_NO_FATAL_FAILURE(Start_On_Pyrite(m));
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  // Each page is pictured once it is shown; then the user goes on to the next one.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"mirandel_input_cell.png", "tab 1002 3"}, {"mirandel_input_space_group.png", "tab 1002 5"},
      {"mirandel_input_atoms.png", "button 2"}};
  std::size_t step = 0;
  int pictured = 0, waited = 0;
  std::unique_ptr<kit_qt_test::Replay> user;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (step >= steps.size() || !kit::Dialog_Shown(mv::Input_Dialog)) return;
    if (user && !user->Done()) return;
    if (++waited < 6) return;
    waited = 0;
    QApplication::processEvents();
    const std::string png = std::string(SCREENSHOTS_DIR) + "/" + steps[step].first;
    if (kit::Save_Screenshot(mv::Input_Dialog, png)) ++pictured;
    user = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{steps[step].second});
    ++step;
  });
  watch.start();
  mv::Input_Data_Dialog(m, mv::Page_Cell_Id);
  EXPECT_EQ(pictured, 3) << kit::Kit_Error_Text();
  EXPECT_TRUE(m.front.cancelled);
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->Failures.empty());
  EXPECT_TRUE(user->Refused.empty());
  // The job is what the file gave, unchanged by the cancelled dialog.
  EXPECT_EQ(m.input.spg_symbol, "P a -3");  // as the file spells it
  EXPECT_EQ(m.input.atoms.Atom_Count, 2);
  kit::Close_Kit();
  QApplication::processEvents();
}

// On a screen of 1024x768 the Input Data dialog of the pyrite job stands whole: within the
// screen, OK and Cancel in view, and every page's title on its tab bar.
TEST(Mirandel_Small_Screen, TheInputDataDialogShowsEveryTab) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  Scratch_Home home;
  mv::Mirandel_Type m;
  ASSERT_NO_FATAL_FAILURE(Start_On_Pyrite(m));
  std::unique_ptr<kit_qt_test::Replay> user;
  bool looked = false;
  int waited = 0;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (looked || !kit::Dialog_Shown(mv::Input_Dialog) || ++waited < 6) return;
    const std::string name = "mirandel_input_data_" + kit_qt_test::Screen_Size_Text();
    kit_qt_test::Expect_Whole(kit_qt_test::Look_At_Dialog(mv::Input_Dialog, std::string(SCREENSHOTS_DIR) + "/" + name + ".png"));
    kit_qt_test::Picture_Screen(SCREENSHOTS_DIR, "mirandel_input_data");
    looked = true;
    user = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  watch.start();
  mv::Input_Data_Dialog(m, mv::Page_Cell_Id);
  EXPECT_TRUE(looked);
  EXPECT_TRUE(m.front.cancelled);
  kit::Close_Kit();
  QApplication::processEvents();
}

// On a screen of 1024x768: the pyrite job opened and its title edited, then the window's
// close: the question over the window, and Cancel keeps the window and the job (pictured);
// Quit and No end the program with the file as it was.
TEST(Mirandel_Small_Screen, CancelOfTheCloseQuestionKeepsTheWindow) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  Scratch_Home home;
  const std::filesystem::path job = home.dir / "pyrite.inp";
  std::filesystem::copy_file(std::string(ORVL_SOURCE_DIR) + "/examples/fourier/pyrite.inp", job,
                             std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::current_path(home.dir);
  kit::Start_Kit(kit::Qt_Backend(), {"mirandel"});
  kit::Use_Resources(mv::Mirandel_Resources());
  mv::Mirandel_Type m;
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  const std::string question = std::string(SCREENSHOTS_DIR) + "/mirandel_close_question.png";
  const std::string kept = std::string(SCREENSHOTS_DIR) + "/mirandel_close_cancelled.png";
  kit_qt_test::Replay user({"menu 40026", "file " + job.string(), "menu 40010", "field 1147 Edited title", "button 1",
                            "close", "answer cancel", "menu 40024", "answer no"});
  std::string fault;
  user.Before_Line = [&](int line) {
    if (line != 7 && line != 8) return;
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(line == 7 ? question : kept)))
      fault += "no picture before line " + std::to_string(line) + "; ";
  };
  EXPECT_EQ(mv::Mirandel_Main(m), 0);
  EXPECT_TRUE(user.Done());
  for (const std::string& f : user.Failures) fault += f + "; ";
  EXPECT_EQ(fault, "");
  EXPECT_EQ(orvl::Trim_Text(m.input.title), "Edited title");
  kit::Close_Kit();
  QApplication::processEvents();
  std::filesystem::current_path(start);
}

TEST(Mirandel_Qt, LevelColoursDialogShowsItsSets) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  Scratch_Home home;
  kit::Start_Kit(kit::Qt_Backend(), {"mirandel"});
  kit::Use_Resources(mv::Mirandel_Resources());
  mv::Mirandel_Type m;
  ASSERT_TRUE(mv::Start_Mirandel(m));
  // The start screen of the main window, behind the dialog.
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  for (int k = 0; k < 5; ++k) QApplication::processEvents();
  EXPECT_TRUE(kit::Save_Screenshot(kit::Main_Window, std::string(SCREENSHOTS_DIR) + "/mirandel_start_screen.png"));
  m.view.colour_set = 3;
  m.view.user_colours_set = true;
  for (int32_t k = 0; k < 20; ++k) m.view.user_colour[static_cast<std::size_t>(k)] = {12 * k, 255 - 12 * k, 128};
  std::filesystem::create_directories(SCREENSHOTS_DIR);
  bool pictured = false;
  int waited = 0;
  std::unique_ptr<kit_qt_test::Replay> user;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (user || !kit::Dialog_Shown(mv::Colours_Dialog_Id) || ++waited < 6) return;
    QApplication::processEvents();
    pictured = kit::Save_Screenshot(mv::Colours_Dialog_Id, std::string(SCREENSHOTS_DIR) + "/mirandel_level_colours.png");
    user = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  watch.start();
  mv::Level_Colours_Dialog(m);
  EXPECT_TRUE(pictured) << kit::Kit_Error_Text();
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->Failures.empty());
  EXPECT_EQ(m.view.colour_set, 3);
  kit::Close_Kit();
  QApplication::processEvents();
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST(Mirandel_Qt, EveryMenuIsBuiltAsItsResource) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("mirandel", [] { kit::Use_Resources(mv::Mirandel_Resources()); });
}

}  // namespace
