// Every dialog of the editor on an X server of 1024 x 768 (xvfb-run): each stands within the
// screen with its push buttons in view, and one that fits has no scroll bars; each is
// pictured as screenshots/pelquin_dialog_<id>.png.
#include <gtest/gtest.h>

#include <QApplication>

#include "kit/qt.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "kit/system.hpp"
#include "programs/pelquin/pelquin.hpp"

namespace {

TEST(Pelquin_Dialogs, EveryDialogStandsWithinTheScreenWithItsButtonsInView) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  kit::Start_Kit(kit::Qt_Backend(), {"pelquin"});
  pelquin::Use_Pelquin_Resources();
  kit_qt_test::Expect_Every_Dialog_In_View(SCREENSHOTS_DIR, "pelquin_dialog", 30);
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
