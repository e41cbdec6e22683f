// The profile-parameters dialog on the Qt backend (under Xvfb): the time-of-flight spinel of
// the examples, whose back-to-back shape shows its absorption values beside the extinction,
// a screenshot of the FWHM and shape page, then Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "programs/pelquin/tests/qt/qt_scratch.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

namespace fs = std::filesystem;

// Drives one modal dialog from inside its own event loop. The dialog call returns only once the
// dialog is closed, so a timer started beforehand does the looking: it reads the labels, saves the
// picture and then creates the replay that presses button 2. The locals captured by reference
// carry what it found to the expectations, which run after the call has returned.
TEST(Pelquin_Qt, TheProfileDialogOfATimeOfFlightShape) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const pelquin_qt_test::Example_Folder scratch("pelquin_qt_profile", "spinel_tof_neutron", {"spinel.pcr", "spinel.dat"});
  const std::string png = pelquin_qt_test::Fresh_Screenshot("pelquin_profile_tof.png");
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  editor->State.Code = "spinel";
  pelquin::Open_Pcr_File(*editor);
  ASSERT_EQ(editor->Run->Model.Phase_Pattern_Data(1, 1).Items.Npr, ks::Peak_Shape::Back_To_Back);
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  int waited = 0;
  std::string fault, shape_1, shape_3, shape_5, shape_7;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    // The dialog test comes before ++waited, so only ticks with the dialog up are counted. The
    // first seven return and the eighth goes on, about 400 ms after the dialog appears.
    if (pictured || !kit::Dialog_Shown(pelquin::Dialog_Profile) || ++waited < 8) return;
    QApplication::processEvents();
    // Column_Label reads from the selected dialog, so the page is selected for the reading and the
    // former selection is put back for the running dialog.
    const std::int32_t selected = kit::Selected_Dialog();
    kit::Select_Dialog(pelquin::Page_Fwhm);
    shape_1 = kit::Column_Label(1380, 1), shape_3 = kit::Column_Label(1380, 3);
    shape_5 = kit::Column_Label(1380, 5), shape_7 = kit::Column_Label(1380, 7);
    kit::Select_Dialog(selected);
    if (!kit::Save_Screenshot(pelquin::Dialog_Profile, png)) fault = kit::Kit_Error_Text();
    pictured = true;
    // Held outside the callback, because the replay has to live on after this tick to press its
    // button.
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  look.start();
  pelquin::Dialog_RefPhaPatProfile(*editor, 1, 1);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_EQ(shape_1, "Extinc");
  EXPECT_EQ(shape_3, "Abs1");
  EXPECT_EQ(shape_5, "Abs2");
  EXPECT_EQ(shape_7, " ");
  EXPECT_TRUE(fs::exists(png));
  ASSERT_TRUE(leave);
  EXPECT_TRUE(leave->Refused.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
