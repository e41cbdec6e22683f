// Every dialog of the editor on an X server of 1024 x 768 (xvfb-run): each stands within the
// screen with its push buttons in view, and one that fits has no scroll bars; each is
// pictured as screenshots/pelquin_dialog_<id>.png. The Simple Calculation Template filled
// from a CIF is pictured too, with its cell page and its atoms page in front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <memory>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/qt/tests/replay.hpp"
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
