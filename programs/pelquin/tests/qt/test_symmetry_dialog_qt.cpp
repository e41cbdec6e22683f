// The symmetry dialog on the Qt backend (under Xvfb): corundum of the bundled corundum and
// silicon file, its operators page filled from R -3 c, a screenshot, then Cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/qt.hpp"
#include "kit/qt/tests/replay.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/tests/qt/qt_scratch.hpp"
#include "refinement/dims/model_kinds.hpp"

namespace {

namespace fs = std::filesystem;

// Looks at an open modal dialog through a 50 ms timer, since the dialog call holds the test until
// the dialog closes. On its sixth tick with the dialog shown, the callback takes the picture,
// reads the operators page and starts the replay that cancels. The captured strings are judged
// only after the call returns, so a dialog that never appeared shows up as an unset flag.
TEST(Pelquin_Qt, TheSymmetryDialogOfCorundum) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  const pelquin_qt_test::Example_Folder scratch("pelquin_qt_symmetry", "corundum_silicon_neutron",
                                                {"al2o3_si.pcr", "al2o3_si.dat"});
  const std::string png = pelquin_qt_test::Fresh_Screenshot("pelquin_symmetry.png");
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  auto editor = pelquin::New_Pelquin();
  editor->State.Code = "al2o3_si";
  pelquin::Open_Pcr_File(*editor);
  std::unique_ptr<kit_qt_test::Replay> leave;
  bool pictured = false;
  int waited = 0;
  std::string fault, first, count;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (pictured || !kit::Dialog_Shown(pelquin::Dialog_Symmetry) || ++waited < 6) return;
    QApplication::processEvents();
    if (!kit::Save_Screenshot(pelquin::Dialog_Symmetry, png)) fault = kit::Kit_Error_Text();
    // The operators page is read through the kit's current selection, which is restored before the
    // dialog goes on.
    const std::int32_t saved = kit::Selected_Dialog();
    kit::Select_Dialog(pelquin::Page_Operators);
    // Two cells are joined by a bar; the expectation below compares only the part before it.
    first = kit::Get_Cell_Text(1237, 2, 1) + "|" + kit::Get_Cell_Text(1237, 5, 3);
    count = kit::Get_Text(1234);
    kit::Select_Dialog(saved);
    pictured = true;
    leave = std::make_unique<kit_qt_test::Replay>(std::vector<std::string>{"button 2"});
  });
  look.start();
  std::int32_t phase = 1;
  pelquin::Dialog_PhaSymmetry(*editor, phase, ks::Phase_Kind::Crystal);
  look.stop();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(fs::exists(png));
  // R -3 c has 36 operations in the hexagonal cell; without the three lattice translations and the
  // inversion centre, 36 / 3 / 2 = 6 remain.
  EXPECT_EQ(count, "6");
  EXPECT_EQ(first.substr(0, first.find('|')), "x,y,z");
  // Stops here when the callback never ran, because the next line dereferences the pointer.
  ASSERT_TRUE(leave);
  EXPECT_TRUE(leave->Refused.empty());
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
