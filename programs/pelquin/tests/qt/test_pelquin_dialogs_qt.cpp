// Every dialog of the editor on an X server of 1024 x 768 (xvfb-run): each stands within the
// screen with its push buttons in view, and one that fits has no scroll bars; each is
// pictured as screenshots/pelquin_dialog_<id>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <cstdio>

#include "kit/qt.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/pelquin.hpp"

namespace {

TEST(Pelquin_Dialogs, EveryDialogStandsWithinTheScreenWithItsButtonsInView) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  const std::vector<kit_qt_test::Dialog_Shot> shots = kit_qt_test::Show_Every_Dialog(SCREENSHOTS_DIR, "pelquin_dialog");
  EXPECT_GT(shots.size(), 30u);
  for (const kit_qt_test::Dialog_Shot& s : shots) {
    const std::string what = std::to_string(s.Id) + " \"" + s.Title + "\" at " + std::to_string(s.Frame.x()) + "," +
                             std::to_string(s.Frame.y()) + " " + std::to_string(s.Frame.width()) + " x " +
                             std::to_string(s.Frame.height());
    std::printf("%s%s, buttons %s\n", what.c_str(), s.Scrolls ? ", scrolled" : "", testing::PrintToString(s.Buttons).c_str());
    EXPECT_TRUE(s.Within_Screen) << what;
    EXPECT_TRUE(s.Hidden.empty()) << what << ": " << testing::PrintToString(s.Hidden);
    // A dialog with room to spare on the screen shows all its fields without scrolling.
    if (s.Frame.width() < room.width() - 40 && s.Frame.height() < room.height() - 60) EXPECT_FALSE(s.Scrolls) << what;
  }
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
