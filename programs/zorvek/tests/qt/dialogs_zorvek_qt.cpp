// Every dialog of the plotting program on an X server of 1024 x 768 (xvfb-run): each stands
// within the screen with its push buttons in view, and one that fits has no scroll bars;
// each is pictured as screenshots/zorvek_dialog_<id>.png.
#include <gtest/gtest.h>

#include <QApplication>

#include "kit/qt.hpp"
#include "kit/qt/tests/dialog_gallery.hpp"
#include "programs/zorvek/tests/qt/zorvek_on_qt.hpp"

namespace {

TEST(Zorvek_Dialogs, EveryDialogStandsWithinTheScreenWithItsButtonsInView) {
  if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
  zv::Zorvek_Type z;
  zv_qt::Start_Zorvek_On_Qt(z);
  kit_qt_test::Expect_Every_Dialog_In_View(SCREENSHOTS_DIR, "zorvek_dialog", 40);
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace
