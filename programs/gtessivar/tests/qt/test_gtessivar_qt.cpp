// The irreps front on the Qt backend (under Xvfb): started on the bundled Pnma example, the
// box "Full Physically Irreps (PIR)" ticked and Save pressed as a user would, a screenshot
// of the filled dialog, then Exit; and a bad file opened over the example, refused, with a
// screenshot of the dialog that still shows the example.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/menu_check.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/gtessivar/gtessivar.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path Example = fs::path(TESSIVAR_EXAMPLES_DIR) / "pnma_4c_k0.smb";

std::string Text_Of(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A folder of its own holding the example, the current folder while the test runs.
class Gtessivar_Qt : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
    start_ = fs::current_path();
    scratch_ = fs::temp_directory_path() / ("gtessivar_qt_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch_);
    fs::copy_file(Example, scratch_ / "pnma_4c_k0.smb", fs::copy_options::overwrite_existing);
    fs::current_path(scratch_);
    fs::create_directories(GTESSIVAR_SCREENSHOTS);
  }
  void TearDown() override {
    if (start_.empty()) return;
    fs::current_path(start_);
    fs::remove_all(scratch_);
  }
  /// The front on the example with `user` played as a user would; once that is played and
  /// the front waits, a screenshot into `png`, then `look`, then `then` (which ends with
  /// Exit). What went wrong, empty when nothing did.
  std::string Play(const std::vector<std::string>& user, const std::string& png, const std::function<void()>& look,
                   const std::vector<std::string>& then) {
    fs::remove(png);
    kit::Start_Kit(kit::Qt_Backend(), {"gtessivar", "pnma_4c_k0.smb"});
    gtessivar::Use_Gtessivar_Resources();
    gtessivar::Gui_State_Type state;
    kit_qt_test::Replay played(user);
    std::unique_ptr<kit_qt_test::Replay> leave;
    bool pictured = false;
    std::string fault;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (pictured || !played.Done() || !kit::Qt_Waiting()) return;
      kit::qt::Refresh();
      QApplication::processEvents();
      if (!kit::Save_Screenshot(kit::Main_Window, png)) fault = kit::Kit_Error_Text();
      look();
      pictured = true;
      leave = std::make_unique<kit_qt_test::Replay>(then);
    });
    timer.start();
    gtessivar::Gtessivar_Main(state);
    timer.stop();
    if (!pictured) fault += "no screenshot was taken; ";
    for (const std::string& f : played.Failures) fault += f + "; ";
    if (!fs::exists(png)) fault += png + " was not written";
    kit::Close_Kit();
    QApplication::processEvents();
    return fault;
  }
  fs::path start_, scratch_;
};

TEST_F(Gtessivar_Qt, TheFilledDialogOfTheExample) {
  ::setenv("KESTRANE", GTESSIVAR_DATA, 1);
  EXPECT_EQ(Play({"check 1025 on", "menu 40008"}, std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_dialog.png", [] {},
                 {"menu 40004"}),
            "");
  ::unsetenv("KESTRANE");
  // Save wrote the irreps block of the tables of the tests.
  const std::string text = Text_Of("pnma_4c_k0.smb");
  EXPECT_NE(text.find("FULL_GROUP_IR    8   8"), std::string::npos) << text;
}

TEST_F(Gtessivar_Qt, ARefusedOpenLeavesTheDialogAsItWas) {
  std::ofstream("bad.smb") << "TITLE  Bad\nSPGR P n m a\nKVEC O.5 0.0 0.0  X\nBASIR\n";
  std::string code, title, atom;
  const auto look = [&] {
    kit::Select_Dialog(gtessivar::Dialog_Input);
    code = kit::Get_Text(gtessivar::Id_Code);
    title = kit::Get_Text(gtessivar::Id_Title);
    atom = kit::Get_Cell_Text(gtessivar::Id_Atoms, 1, 1);
  };
  EXPECT_EQ(Play({"menu 40006", "file bad.smb", "answer ok"},
                 std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_refused_open.png", look, {"menu 40008", "menu 40004"}),
            "");
  EXPECT_EQ(code, "pnma_4c_k0");
  EXPECT_EQ(title, "Pnma, one atom on the 4c site (x,1/4,z), k = 0");
  EXPECT_EQ(atom, "Fe1");
  // Save after the refusal writes the example back as it was read.
  EXPECT_EQ(Text_Of("pnma_4c_k0.smb"), Text_Of(Example));
}

// On a screen of 1024x768 the window of the example stands within the screen with every
// column of its grids in view: kx, ky and kz of the k-vector, the atoms' symbol and
// coordinates.
class Gtessivar_Small_Screen : public Gtessivar_Qt {};

TEST_F(Gtessivar_Small_Screen, TheGridsShowEveryColumn) {
  std::vector<std::string> cut;
  const auto look = [&] {
    const kit_qt_test::Dialog_Shot shot =
        kit_qt_test::Expect_Window_In_View(kit::Main_Window, GTESSIVAR_SCREENSHOTS, "gtessivar_window");
    cut = shot.Cut;
    cut.insert(cut.end(), shot.Crowded.begin(), shot.Crowded.end());
  };
  EXPECT_EQ(Play({}, std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_small_screen.png", look, {"menu 40004"}), "");
  EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
}

// On a screen of 1024x768: Save As to another name, then an edit and Save: the dialog's code
// is the name saved as, the edit goes there, and the example stays as it was (pictured after
// the Save As).
TEST_F(Gtessivar_Small_Screen, SaveAsMakesTheNameSavedAsTheCodeOfTheNextSave) {
  std::string code;
  const auto look = [&] {
    kit::Select_Dialog(gtessivar::Dialog_Input);
    code = kit::Get_Text(gtessivar::Id_Code);
  };
  EXPECT_EQ(Play({"menu 40009", "file " + (scratch_ / "copy.smb").string()},
                 std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_saved_as.png", look,
                 {"field 1004 Edited after Save As", "menu 40008", "menu 40004"}),
            "");
  EXPECT_EQ(code, (scratch_ / "copy").string());
  EXPECT_EQ(Text_Of("pnma_4c_k0.smb"), Text_Of(Example));
  EXPECT_NE(Text_Of("copy.smb").find("TITLE Edited after Save As"), std::string::npos) << Text_Of("copy.smb");
}

// On a screen of 1024x768: a file opened from a folder whose path is over 150 characters; the
// Working Directory field shows that folder whole (pictured), and an edit saved goes into the
// file opened, not into the example of the folder where the front started.
TEST_F(Gtessivar_Small_Screen, OpenFromALongFolderShowsItAsTheWorkingDirectory) {
  fs::path deep = scratch_ / "other";
  while (deep.string().size() <= 160) deep /= std::string(40, 'f');
  fs::create_directories(deep);
  fs::copy_file(Example, deep / "pnma_4c_k0.smb");
  std::string folder;
  const auto look = [&] {
    kit::Select_Dialog(gtessivar::Dialog_Input);
    folder = kit::Get_Text(gtessivar::Id_Working_Dir);
  };
  EXPECT_EQ(Play({"menu 40006", "file " + (deep / "pnma_4c_k0.smb").string()},
                 std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_opened_elsewhere.png", look,
                 {"field 1004 Edited in the long folder", "menu 40008", "menu 40004"}),
            "");
  EXPECT_EQ(folder, deep.string());
  EXPECT_EQ(Text_Of(scratch_ / "pnma_4c_k0.smb"), Text_Of(Example));
  EXPECT_NE(Text_Of(deep / "pnma_4c_k0.smb").find("TITLE Edited in the long folder"), std::string::npos);
}

// The user's way: the title edited, then Exit; a box over the dialog asks about the edit,
// and No ends the front with the example as it was. An empty file given on the command line
// is refused in a box that names it.
TEST_F(Gtessivar_Qt, ExitAsksAboutEditsAndAnEmptyFileIsRefused) {
  const std::string question_png = std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_exit_question.png";
  const std::string refused_png = std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_empty_refused.png";
  gtessivar::Gui_State_Type state;
  const auto start = [&state](const std::string& file) {
    state = gtessivar::Gui_State_Type{};
    kit::Start_Kit(kit::Qt_Backend(), {"gtessivar", file});
    gtessivar::Use_Gtessivar_Resources();
  };
  const auto end = [] {
    kit::Close_Kit();
    QApplication::processEvents();
  };
  start("pnma_4c_k0.smb");
  kit_qt_test::Box_Shot shot =
      kit_qt_test::Shoot_Box({"field 1004 An edited title", "menu 40004"}, "Do you want to save the last modifications?",
                             question_png, {"answer no"}, [&] { gtessivar::Gtessivar_Main(state); });
  end();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Text, "Do you want to save the last modifications?");
  EXPECT_EQ(Text_Of("pnma_4c_k0.smb"), Text_Of(Example));
  std::ofstream("empty.smb").close();
  start("empty.smb");
  shot = kit_qt_test::Shoot_Box({}, "holds no instruction of tessivar", refused_png, {"answer ok", "menu 40004"},
                                [&] { gtessivar::Gtessivar_Main(state); });
  end();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Text, "empty.smb holds no instruction of tessivar (TITLE, SPGR or GEN, KVEC, BASIR, ATOM or SUBL)");
  EXPECT_EQ(Text_Of("empty.smb"), "");
}

// The example open, Open is given a file of another folder with NUL bytes before its third
// line: the box (pictured) names the file with its folder and the line, and the dialog under
// it still shows the example.
TEST_F(Gtessivar_Qt, AFileWithNulBytesIsRefusedNamingItsFolderAndLine) {
  const std::string png = std::string(GTESSIVAR_SCREENSHOTS) + "/gtessivar_nul_refused.png";
  fs::create_directories(scratch_ / "other folder");
  const fs::path bad = scratch_ / "other folder" / "n.smb";
  std::ofstream(bad, std::ios::binary) << "TITLE  Bytes of a failed copy\nSPGR P n m a\n"
                                       << std::string(64, '\0') << "KVEC 0.0 0.0 0.0  GM\nBASIR AXIAL\n";
  gtessivar::Gui_State_Type state;
  kit::Start_Kit(kit::Qt_Backend(), {"gtessivar", "pnma_4c_k0.smb"});
  gtessivar::Use_Gtessivar_Resources();
  std::string title;
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {"menu 40006", "file " + bad.string()}, "holds a NUL byte", png, {"answer ok", "menu 40004"},
      [&] { gtessivar::Gtessivar_Main(state); },
      [&] {
        kit::Select_Dialog(gtessivar::Dialog_Input);
        title = kit::Get_Text(gtessivar::Id_Title);
      });
  kit::Close_Kit();
  QApplication::processEvents();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_EQ(shot.Text, "Line 3 of " + bad.string() + " cannot be read: it holds a NUL byte at column 1, which no text holds");
  EXPECT_EQ(title, "Pnma, one atom on the 4c site (x,1/4,z), k = 0");
  EXPECT_EQ(Text_Of("pnma_4c_k0.smb"), Text_Of(Example));
}

// Every menu of the program as the Qt backend builds it holds every entry of its resource,
// each with its own text.
TEST_F(Gtessivar_Qt, EveryMenuIsBuiltAsItsResource) {
  kit_qt_test::Expect_Program_Menus_As_Their_Resources("gtessivar", [] { gtessivar::Use_Gtessivar_Resources(); });
}

}  // namespace
