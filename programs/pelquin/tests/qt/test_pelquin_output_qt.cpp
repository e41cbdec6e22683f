// The option dialogs on the Qt backend (under Xvfb): the output options of al2o3_si.pcr with
// a background file chosen for its pattern, the pattern page brought in front as a user
// would, a screenshot, then Cancel; and the resolution-file template with a few blocks
// switched on by clicks, a screenshot, then Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/tests/qt/qt_scratch.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

namespace fs = std::filesystem;

// The dialog call holds the test until the dialog closes, so a timer ticking meanwhile does the
// user's part in stages: turn to the pattern page, wait, take the picture, press Cancel. The
// checks come after the call returns, on what the ticks left in the locals.
TEST(Pelquin_Qt, TheOutputOptionsDialogWithItsPatternPage) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const pelquin_qt_test::Example_Folder scratch("pelquin_qt_output", "corundum_silicon_neutron",
                                                {"al2o3_si.pcr", "al2o3_si.dat"});
  const std::string png = pelquin_qt_test::Fresh_Screenshot("pelquin_output_patterns.png");
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  editor->State.Code = "al2o3_si";
  pelquin::Open_Pcr_File(*editor);
  editor->Run->Model.Pattern_Data_Set(1).Items.Ppl = ks::Plot_Output::Background_File;
  // Declared outside the callback because a replay goes on playing after the tick that made it.
  std::unique_ptr<kit_qt_test::Replay> play, leave;
  bool pictured = false;
  int waited = 0;
  std::string fault;
  std::int32_t page = 0;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    // Ticks before the dialog stands or after the picture do nothing, so the closing replay is
    // made only once.
    if (pictured || !kit::Dialog_Shown(pelquin::Dialog_Output)) return;
    if (!play) play = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"tab 1550 2"});
    // The count starts only when the replay is done, since the left side is tested first: seven
    // ticks return and the eighth goes on, about 350 ms after the first that found it done.
    if (!play->Done() || ++waited < 8) return;
    QApplication::processEvents();
    // The tab is read from the selected dialog, so the earlier selection is put back for the
    // dialog code still running beneath this tick.
    const std::int32_t selected = kit::Selected_Dialog();
    kit::Select_Dialog(pelquin::Dialog_Output);
    page = kit::Get_Tab(1550);
    kit::Select_Dialog(selected);
    // A failed save is only noted here; the dialog must still be closed, or the call below would
    // not return.
    if (!kit::Save_Screenshot(pelquin::Dialog_Output, png)) fault = kit::Kit_Error_Text();
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  look.start();
  pelquin::OUTPUT_OPTIONS_DIALOG(*editor);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  // Still 0 if no tick got as far as reading the tab.
  EXPECT_EQ(page, 2);
  EXPECT_TRUE(fs::exists(png));
  ASSERT_TRUE(play && leave);
  EXPECT_TRUE(play->Refused.empty());
  EXPECT_TRUE(leave->Refused.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

// Same staging by timer, but on a new editor with no example opened: the values in the picture
// come from the replayed lines.
TEST(Pelquin_Qt, TheResolutionFileTemplateWithItsConstantWavelengthPage) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const std::string png = pelquin_qt_test::Fresh_Screenshot("pelquin_irf_template.png");
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  std::unique_ptr<kit_qt_test::Replay> play, leave;
  bool pictured = false;
  int waited = 0;
  std::string fault;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !kit::Dialog_Shown(pelquin::Dialog_Irf_Template)) return;
    // Made on the first tick that finds the dialog; the lines play in order, so 1466 is checked
    // before 1.594 goes into grid 1469.
    if (!play)
      play = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{
          "field 1463 D1B-like instrument", "field 1488 1", "check 1466 on", "cell 1469 1 1 1.594", "check 1496 on",
          "option 1499 3", "check 1484 on", "cell 1485 1 1 0.256"});
    if (!play->Done() || ++waited < 8) return;
    QApplication::processEvents();
    if (!kit::Save_Screenshot(pelquin::Dialog_Irf_Template, png)) fault = kit::Kit_Error_Text();
    pictured = true;
    // This dialog is left by its Exit button, 1486, not by button 2.
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 1486"});
  });
  look.start();
  pelquin::IRF_TEMPLATE_DIALOG(*editor);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(fs::exists(png));
  ASSERT_TRUE(play && leave);
  EXPECT_TRUE(play->Refused.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
