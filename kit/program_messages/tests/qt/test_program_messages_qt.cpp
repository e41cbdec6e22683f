// The message module on the Qt backend, offscreen: a question box as the user sees it
// (title, icon, text, Yes preselected) answered by a click, and the Info Window with its
// lines; a screenshot of each is kept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/dialogs.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "kit/program_messages.hpp"

namespace {

namespace fs = std::filesystem;

// Each test gets its own kit on the Qt backend with a 500 x 300 main window; a build without Qt
// skips the test instead of failing it.
class WindowMessagesQt : public ::testing::Test {
 protected:
  // Qt reads the platform name when its application object is constructed, so it is set here,
  // before any SetUp starts the kit; the final 1 overrides a value already in the environment.
  static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    if (!kit::Qt_Built()) GTEST_SKIP() << "this build has no Qt backend";
    fs::create_directories(WINDOW_SCREENSHOTS);
    kit::Start_Kit(kit::Qt_Backend(), {"wprog"});
    ASSERT_TRUE(kit::Open_Main_Window({"wprog", -1, -1, 500, 300, kit::Style_Sizeable, 0}));
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when no kit was started.
    if (kit::Kit_Started()) kit::Close_Kit();
    QApplication::processEvents();
  }
};

TEST_F(WindowMessagesQt, AQuestionBoxAndTheInfoWindowAsTheUserSeesThem) {
  const fs::path box_png = fs::path(WINDOW_SCREENSHOTS) / "window_messages_question_box.png";
  // A picture left by an earlier run would satisfy the existence check below.
  fs::remove(box_png);
  QString title, text, preselected;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The box runs its own modal loop: look at it and answer it from a timer.
  QTimer timer;
  timer.setInterval(20);
  // The captures are references to locals declared before the timer, so they outlive it.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A tick that comes before the box is up does nothing; the next one, 20 ms later, looks again.
    if (box == nullptr || !box->isVisible()) return;
    timer.stop();
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    if (box->defaultButton() != nullptr) preselected = box->defaultButton()->text();
    box->grab().save(QString::fromStdString(box_png.string()));
    // The click comes last: it closes the box, so its properties and picture must be taken first.
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
  });
  // Started before the question, which blocks until the box is answered.
  timer.start();
  kit::Question_Message("Convergence not reached!. Do you want continue?", "Refinement");
  EXPECT_EQ(kit::Dialog_Result(), 1);
  EXPECT_EQ(title.toStdString(), "Refinement");
  EXPECT_EQ(text.toStdString(), "Convergence not reached!. Do you want continue?");
  EXPECT_EQ(icon, QMessageBox::Question);
  // A button's text may carry a shortcut mark, as in "&Yes", hence the search for a part.
  EXPECT_NE(preselected.toStdString().find("Yes"), std::string::npos) << preselected.toStdString();
  EXPECT_TRUE(fs::exists(box_png));

  kit::Write_Scroll_Text("Cycle:    1  Chi2:   12.34");
  kit::Write_Scroll_Text("Cycle:    2  Chi2:    3.21");
  kit::Write_Scroll_Text("Convergence reached");
  kit::qt::Refresh();
  const int32_t info = kit::Info_Window();
  ASSERT_GE(info, 1);
  auto* pane = kit::qt::Window_Widget(info)->findChild<QPlainTextEdit*>();
  // findChild looks only at descendants, so the window's widget may itself be the pane.
  if (pane == nullptr) pane = qobject_cast<QPlainTextEdit*>(kit::qt::Window_Widget(info));
  ASSERT_NE(pane, nullptr);
  // Every call appends its line and a newline, so the text ends with one.
  EXPECT_EQ(pane->toPlainText().toStdString(),
            "Cycle:    1  Chi2:   12.34\nCycle:    2  Chi2:    3.21\nConvergence reached\n");
  const fs::path info_png = fs::path(WINDOW_SCREENSHOTS) / "window_messages_info_window.png";
  EXPECT_TRUE(kit::Save_Screenshot(info, info_png.string())) << kit::Kit_Error_Text();
}

}  // namespace
