// rivelo on an X server of 1024 x 768 (run under xvfb-run): the monoclinic example opened,
// then File > Export Plot > "SVG or PDF File" to a name typed without its extension, where an
// SVG file of that name with the extension exists already. The question before it is replaced
// is pictured over the window; No leaves it, and the File menu is pictured open on its Export
// Plot items, each named by the format it writes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/qt/tests/box_shot.hpp"
#include "kit/qt/tests/example_folder.hpp"
#include "kit/system.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace {

namespace fs = std::filesystem;

/// The entry of `menu` whose text (its mnemonic marks dropped) is `text`.
QAction* Entry(const QList<QAction*>& actions, const QString& text) {
  for (QAction* a : actions)
    if (a->text().remove('&').section('\t', 0, 0) == text) return a;
  return nullptr;
}

TEST(Rivelo_Xvfb, ExportAsksBeforeItReplacesAFileTheUserDidNotName) {
  if (!kit::Qt_Built() || !std::getenv("DISPLAY")) GTEST_SKIP() << "run under xvfb-run";
  const kit_qt_test::Example_Folder folder("rivelo_export_xvfb", fs::path(ORVL_SOURCE_DIR) / "examples" / "rivelo",
                                           {"monoclinic.qkd", "monoclinic.ang"});
  std::ofstream("monoclinic.svg") << "the user's own SVG\n";
  const fs::path here = fs::current_path();
  fs::create_directories(SCREENSHOTS_DIR);
  const std::string png = std::string(SCREENSHOTS_DIR) + "/rivelo_export_replace_question_1024.png";
  const std::string menu_png = std::string(SCREENSHOTS_DIR) + "/rivelo_export_menu_1024.png";
  for (const std::string& p : {png, menu_png}) fs::remove(p);
  kit::Start_Kit(kit::Qt_Backend(), {"rivelo"});
  kit::Use_Resources(rivelo::Rivelo_Resources());
  auto r = std::make_unique<rivelo::Rivelo_Type>();
  // Once the question is answered: the File menu opened on Export Plot, pictured, and Exit.
  int step = 0;
  bool menu_pictured = false, exported = false;
  QString svg_pdf_text;
  QMenu* file_menu = nullptr;
  QTimer pointer;
  pointer.setInterval(100);
  QObject::connect(&pointer, &QTimer::timeout, [&] {
    QMainWindow* top = kit::qt::Top_Window(kit::Main_Window);
    if (!top || !exported || QApplication::activeModalWidget()) return;
    if (step == 0 && kit::Qt_Waiting()) {
      if (QAction* file = Entry(top->menuBar()->actions(), "File")) {
        file_menu = file->menu();
        QTest::mouseClick(top->menuBar(), Qt::LeftButton, {}, top->menuBar()->actionGeometry(file).center());
      }
      step = 1;
    } else if (step == 1 && file_menu && file_menu->isVisible()) {
      if (QAction* exports = Entry(file_menu->actions(), "Export Plot")) {
        file_menu->setActiveAction(exports);
        exports->menu()->popup(file_menu->mapToGlobal(file_menu->actionGeometry(exports).topRight()));
      }
      step = 2;
    } else if (step == 2) {
      QAction* exports = Entry(file_menu->actions(), "Export Plot");
      if (!exports || !exports->menu()->isVisible()) return;
      if (QAction* both = Entry(exports->menu()->actions(), "SVG or PDF File")) svg_pdf_text = both->text();
      menu_pictured = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(menu_png));
      exports->menu()->close();
      file_menu->close();
      step = 3;
    } else if (step == 3) {
      if (QAction* exit = kit::qt::Menu_Action(kit::Main_Window, rivelo::Cmd_Exit)) exit->trigger();
      step = 4;
    }
  });
  pointer.start();
  const kit_qt_test::Box_Shot shot = kit_qt_test::Shoot_Box(
      {"menu 40009", "file " + (here / "monoclinic").string()}, "exists already", png, {"answer no", "answer ok"},
      [&] {
        rivelo::Open_Rivelo_Window(*r);
        rivelo::Message_Loop(*r, "monoclinic.qkd");
      },
      [&] { exported = true; });
  pointer.stop();
  kit::Close_Kit();
  QApplication::processEvents();
  EXPECT_EQ(shot.Fault, "");
  EXPECT_NE(shot.Text.find((here / "monoclinic.svg").string() + " exists already."), std::string::npos) << shot.Text;
  std::ifstream kept(here / "monoclinic.svg");
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "the user's own SVG");
  EXPECT_FALSE(fs::exists(here / "monoclinic.pdf"));
  EXPECT_TRUE(menu_pictured);
  EXPECT_EQ(svg_pdf_text, "SVG or PDF File");
}

}  // namespace
