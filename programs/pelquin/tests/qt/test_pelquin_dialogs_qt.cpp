// Every dialog of the editor on an X server of 1024 x 768 (xvfb-run): each stands within the
// screen with its push buttons in view, and one that fits has no scroll bars; each is
// pictured as screenshots/pelquin_dialog_<id>.png. The Simple Calculation Template filled
// from a CIF is pictured too, with its cell page and its atoms page in front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/replay.hpp"
#include "library/text/fixed_text.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/tests/qt/qt_scratch.hpp"

namespace {

TEST(Pelquin_Dialogs, EveryDialogStandsWithinTheScreenWithItsButtonsInView) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  kit_qt_test::Expect_Every_Dialog_In_View(SCREENSHOTS_DIR, "pelquin_dialog", 30);
  kit::Close_Kit();
  QApplication::processEvents();
}

// The main window on pbso4.pcr stands within the screen of 1024 x 768 with its Information
// column whole: nothing of it scrolls.
TEST(Pelquin_Dialogs, TheMainWindowShowsItsWholeInformationColumn) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const pelquin_qt_test::Example_Folder scratch("pelquin_main_window", "pbso4_xray", {"pbso4.pcr", "pbso4.dat"});
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin", "pbso4.pcr"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  pelquin::Read_Command_Line(*editor);
  pelquin::Open_Main_Window(*editor);
  pelquin::Open_Pcr_File(*editor);
  QApplication::processEvents();
  const kit_qt_test::Dialog_Shot shot = kit_qt_test::Expect_Window_In_View(kit::Main_Window, SCREENSHOTS_DIR, "pelquin_main");
  EXPECT_FALSE(shot.Scrolls);
  EXPECT_EQ(shot.Buttons.size(), 7u);
  kit::Close_Kit();
  QApplication::processEvents();
}

std::string Text_Of(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The editor run on `arguments` with `user` played as a user would, HOME in the scratch
/// folder; before each line numbered in `shots` (from 1) the screen is saved as that picture
/// in the screenshot folder. What went wrong ("" when nothing did).
std::string Play_Editor(pelquin::Pelquin_Type& editor, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& user, const std::map<int, std::string>& shots) {
  kit::Start_Kit(kit::Qt_Backend(), arguments);
  pelquin::Use_Pelquin_Resources();
  std::string fault;
  kit_qt_test::Replay play(user);
  play.Before_Line = [&](int line) {
    const auto shot = shots.find(line);
    if (shot == shots.end()) return;
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    const std::string png = std::string(SCREENSHOTS_DIR) + "/" + shot->second + ".png";
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(png))) fault += "no " + png + "; ";
  };
  pelquin::EDITOR_MAIN(editor);
  for (const std::string& f : play.Failures) fault += f + "; ";
  if (!play.Done()) fault += "the user's lines were not all played; ";
  for (int line : play.Refused) fault += "line " + std::to_string(line) + " refused; ";
  kit::Close_Kit();
  QApplication::processEvents();
  return fault;
}

/// HOME in `folder`/home for the time it lives, with the settings `settings` there.
class Home_In {
 public:
  Home_In(const std::filesystem::path& folder, const std::string& settings) {
    const char* home = std::getenv("HOME");
    old_ = home ? home : "";
    std::filesystem::create_directories(folder / "home" / ".kst");
    std::ofstream(folder / "home" / ".kst" / "pelquin.set") << settings;
    ::setenv("HOME", (folder / "home").c_str(), 1);
  }
  ~Home_In() { ::setenv("HOME", old_.c_str(), 1); }
  Home_In(const Home_In&) = delete;
  Home_In& operator=(const Home_In&) = delete;

 private:
  std::string old_;
};

// An edit, then Open of a CIF named .pcr in another folder, refused: the model keeps its own
// file, and Save writes the edit there (pictured: the refusal over the window, then the
// window after Save).
TEST(Pelquin_Dialogs, ARefusedOpenLeavesTheModelItsOwnFile) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const pelquin_qt_test::Example_Folder scratch("pelquin_refused_open", "pbso4_xray", {"pbso4.pcr", "pbso4.dat"});
  const Home_In home(scratch.Path(), "");
  std::filesystem::create_directories("bad");
  std::ofstream("bad/cif_as.pcr") << "data_nacl\n_cell_length_a 5.6402\n";
  auto editor = pelquin::New_Pelquin();
  EXPECT_EQ(Play_Editor(*editor, {"pelquin", "pbso4.pcr"},
                        {"button 1002", "field 1023 Edited title", "button 1", "menu 40007", "answer no",
                         "file " + (scratch.Path() / "bad" / "cif_as.pcr").string(), "answer ok", "menu 40008",
                         "menu 40005"},
                        {{7, "pelquin_refused_open"}, {9, "pelquin_saved_after_refused_open"}}),
            "");
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "bad" / "pbso4.pcr"));
  EXPECT_NE(Text_Of(scratch.Path() / "pbso4.pcr").find("Edited title"), std::string::npos);
}

// Saved as pbnew, which has no data file beside it, and run: the data-file selector offers
// pbso4.dat. A reload declined, an edit and a second run: the save of the edit, with no question
// of the run's own, asks before it writes over the refined file, and No says that nothing was
// written and runs nothing (pictured: the
// selector, the reload question, the question over the refined file, the box of No).
TEST(Pelquin_Dialogs, ASecondRunAsksBeforeTheSaveWritesOverTheRefinedFile) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const pelquin_qt_test::Example_Folder scratch("pelquin_second_run", "pbso4_xray", {"pbso4.pcr", "pbso4.dat"});
  const std::filesystem::path fake = scratch.Path() / "fake_ks2k";
  std::ofstream(fake) << "#!/bin/sh\necho run >> runs.txt\necho '! refined' >> \"$1.pcr\"\n";
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  const Home_In home(scratch.Path(), "  Kestrane = " + fake.string() + "\n");
  auto editor = pelquin::New_Pelquin();
  EXPECT_EQ(Play_Editor(*editor, {"pelquin", "pbso4.pcr"},
                        {"menu 40009", "file " + (scratch.Path() / "pbnew.pcr").string(), "menu 40013",
                         "file " + (scratch.Path() / "pbso4.dat").string(), "answer no", "button 1002",
                         "field 1023 After the run", "button 1", "menu 40013", "answer no", "answer ok",
                         "menu 40005", "answer no"},
                        {{4, "pelquin_run_data_file"},
                         {5, "pelquin_run_reload_question"},
                         {10, "pelquin_save_over_refined_file"},
                         {11, "pelquin_nothing_written"}}),
            "");
  EXPECT_EQ(Text_Of(scratch.Path() / "runs.txt"), "run\n");
  EXPECT_EQ(Text_Of(scratch.Path() / "pbnew.pcr").find("After the run"), std::string::npos);
}

// A phase added to a new model: its weight coefficient calculated automatically, X-Ray on the
// contribution page of an X-ray pattern, right angles in its profile cell row (pictured).
TEST(Pelquin_Dialogs, APhaseAddedStartsWithUsableDefaults) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const pelquin_qt_test::Example_Folder scratch("pelquin_added_phase", "pbso4_xray", {"pbso4.pcr"});
  const Home_In home(scratch.Path(), "");
  auto editor = pelquin::New_Pelquin();
  EXPECT_EQ(Play_Editor(*editor, {"pelquin"},
                        {"menu 40006", "button 1004", "button 1138", "button 1022", "tab 1441 2", "radio 1153",
                         "button 1", "button 1", "button 1005", "button 1138", "button 1283", "button 1", "button 1",
                         "button 1030", "button 1271", "button 2", "button 1", "menu 40005", "answer no"},
                        {{11, "pelquin_added_phase"}, {12, "pelquin_added_phase_contribution"},
                         {16, "pelquin_added_phase_profile"}}),
            "");
  const auto& model = editor->Run->Model;
  EXPECT_EQ(model.NPHASE, 1);
}

// The template of a simple calculation on the structure of a CIF (anglesite, P n m a), as
// the user opens it: the cell page, then the atoms page, each whole, then Cancel.
TEST(Pelquin_Dialogs, TheSimpleCalculationTemplateFilledFromACifShowsItsValuesWhole) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const pelquin_qt_test::Example_Folder scratch("pelquin_cif_template", "torvane/cif", {"anglesite.cif"});
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  editor->State.Code = "anglesite";
  ASSERT_TRUE(pelquin::READ_CIF_FILE(*editor)) << kit::Kit_Error_Text();
  const std::vector<std::string> pages{"cif_cell", "cif_atoms"};
  const std::vector<std::string> steps{"tab " + std::to_string(pelquin::Id_Template_Tabs) + " 2", "button 2"};
  std::vector<kit_qt_test::Dialog_Shot> shots;
  std::unique_ptr<kit_qt_test::Replay> play;
  std::string length_a;  // the cell page's a, as shown
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!kit::Dialog_Shown(pelquin::Dialog_Template) || !kit::Qt_Waiting() || (play && !play->Done())) return;
    if (shots.size() >= pages.size()) return;
    const std::string png = std::string(SCREENSHOTS_DIR) + "/pelquin_dialog_" +
                            std::to_string(pelquin::Dialog_Template) + "_" + pages[shots.size()] + ".png";
    shots.push_back(kit_qt_test::Look_At_Dialog(pelquin::Dialog_Template, png));
    if (shots.size() == 1) {
      const std::int32_t selected = kit::Selected_Dialog();
      kit::Select_Dialog(pelquin::Page_Cell);
      length_a = kit::Get_Cell_Text(pelquin::Id_Cell_Grid, 1, 1);
      kit::Select_Dialog(selected);
    }
    play = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{steps[shots.size() - 1]});
  });
  look.start();
  pelquin::SIMPLE_CALCULATION_TEMPLATE(*editor, true);
  look.stop();
  ASSERT_EQ(shots.size(), pages.size());
  EXPECT_NE(length_a.find("8.480300"), std::string::npos) << length_a;
  for (const kit_qt_test::Dialog_Shot& s : shots) kit_qt_test::Expect_Whole(s);
  ASSERT_TRUE(play);
  EXPECT_TRUE(play->Refused.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
