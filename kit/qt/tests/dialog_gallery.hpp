// dialog_gallery.hpp
// Every dialog of a program's resources shown on its own on the Qt backend, as the screen
// of the test lets it stand: where its window lies, whether its push buttons are in view,
// whether its fields scroll and which of its texts it cuts; each dialog is pictured.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableWidget>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/dialogs.hpp"
#include "kit/qt/qt_views.hpp"

namespace kit_qt_test {

/// How one dialog stood.
struct Dialog_Shot {
  int32_t Id = 0;
  std::string Title;
  QRect Frame;                      ///< the window with its frame, in screen coordinates
  bool Within_Screen = false;       ///< the frame lies inside the screen's available room
  std::vector<std::string> Buttons; ///< the captions of its push buttons in view
  std::vector<std::string> Hidden;  ///< the captions of those out of view (cut or off the screen)
  bool Scrolls = false;             ///< a scroll bar of its fields is shown
  std::vector<std::string> Cut;     ///< grid columns narrower than their header or a cell's text
  std::vector<std::string> Crowded; ///< grids that scroll sideways and tab bars that cut titles
  std::string Picture;              ///< the PNG saved
};

/// The push buttons of `window` (a dialog, or a window showing a dialog) out of view: not
/// shown, or not wholly within the window and the screen; those of a scrolled field area
/// count only when the area is at its start. A button narrower than its caption is cut.
inline void Button_Views(QWidget* window, const QRect& room, Dialog_Shot& shot) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    const QString text = b->text();
    if (text.isEmpty() || !b->inherits("QPushButton")) continue;
    // Buttons of a tab page that is not in front are not to be seen.
    bool on_hidden_page = false;
    for (QWidget* w = b->parentWidget(); w && w != window; w = w->parentWidget())
      if (!w->isVisibleTo(window)) on_hidden_page = true;
    if (on_hidden_page) continue;
    bool in_view = b->isVisible();
    // Within the window and the screen, and within every viewport that holds it.
    const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
    in_view = in_view && room.contains(global) && QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(global);
    bool scrolled = false;
    for (QWidget* w = b->parentWidget(); w && w != window; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(w)) {
        scrolled = true;
        const QRect port(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        if (!port.contains(global)) in_view = false;
      }
    }
    if (scrolled && !in_view) continue;  // reached by scrolling
    (in_view ? shot.Buttons : shot.Hidden).push_back(text.toStdString());
    if (b->isVisible() && b->width() < b->sizeHint().width())
      shot.Cut.push_back("button \"" + text.toStdString() + "\" " + std::to_string(b->width()) + " < " +
                         std::to_string(b->sizeHint().width()));
  }
}

/// The texts of `window` that are not shown whole: the columns of its grids (those of its
/// pages not in front too) narrower than their header or a cell's text, and, on the pages
/// shown, grids that scroll sideways and tab bars narrower than their titles.
inline void Cut_Texts(QWidget* window, Dialog_Shot& shot) {
  for (QTableWidget* table : window->findChildren<QTableWidget*>()) {
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.widget = table;
    option.font = table->font();
    for (int c = 0; c < table->columnCount(); ++c) {
      // What the header and each cell (its text and box, or the widget in it) ask for.
      int need = table->horizontalHeader()->sectionSizeHint(c);
      for (int r = 0; r < table->rowCount(); ++r) {
        const QWidget* widget = table->cellWidget(r, c);
        need = std::max(need, widget ? widget->sizeHint().width()
                                     : table->itemDelegate()->sizeHint(option, table->model()->index(r, c)).width());
      }
      if (table->columnWidth(c) >= need) continue;
      const QTableWidgetItem* header = table->horizontalHeaderItem(c);
      shot.Cut.push_back("column \"" + (header ? header->text().toStdString() : std::to_string(c + 1)) + "\" " +
                         std::to_string(table->columnWidth(c)) + " < " + std::to_string(need));
    }
    if (table->isVisibleTo(window) && table->horizontalScrollBar()->isVisible())
      shot.Crowded.push_back("a grid of " + std::to_string(table->columnCount()) + " columns scrolls sideways");
  }
  for (QTabBar* bar : window->findChildren<QTabBar*>()) {
    if (bar->isVisibleTo(window) && bar->width() < bar->sizeHint().width())
      shot.Crowded.push_back("tab bar " + std::to_string(bar->width()) + " < " + std::to_string(bar->sizeHint().width()));
  }
}

/// The top-level `window` (a dialog's, or a main or child window showing a dialog) as it
/// stands, into `shot`: its frame, its push buttons, its scroll bars and its texts not
/// shown whole; pictured as `picture` (a PNG).
inline void Look_At_Top(QWidget* window, const std::string& picture, Dialog_Shot& shot) {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  shot.Title = window->windowTitle().toStdString();
  shot.Frame = window->frameGeometry();
  shot.Within_Screen = room.contains(shot.Frame);
  Button_Views(window, room, shot);
  for (QScrollArea* area : window->findChildren<QScrollArea*>())
    shot.Scrolls = shot.Scrolls || area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible();
  Cut_Texts(window, shot);
  shot.Picture = picture;
  window->grab().save(QString::fromStdString(shot.Picture));
}

/// Dialog `id`, shown on its own, as it stands (Look_At_Top).
inline Dialog_Shot Look_At_Dialog(int32_t id, const std::string& picture) {
  Dialog_Shot shot;
  shot.Id = id;
  kit::qt::Refresh();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  if (QDialog* window = kit::qt::Dialog_Window(id)) Look_At_Top(window, picture, shot);
  return shot;
}

/// The main or child window `window` as it stands, its content looked at as a dialog's
/// (Look_At_Top). Id -1 when the window is not shown.
inline Dialog_Shot Look_At_Window(int32_t window, const std::string& picture) {
  Dialog_Shot shot;
  shot.Id = -1;
  kit::qt::Refresh();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  if (QWidget* top = kit::qt::Top_Window(window)) {
    shot.Id = window;
    Look_At_Top(top, picture, shot);
  }
  return shot;
}

/// Every dialog that stands on its own, shown modeless, pictured as
/// `folder`/`prefix`_<id>.png, then unloaded. The kit must run on Qt with the resources.
inline std::vector<Dialog_Shot> Show_Every_Dialog(const std::string& folder, const std::string& prefix) {
  std::filesystem::create_directories(folder);
  std::vector<Dialog_Shot> shots;
  for (int32_t id : kit::qt::Standalone_Dialogs()) {
    if (!kit::Load_Dialog(id)) continue;
    kit::Show_Dialog(id, kit::Show_Mode::Modeless);
    shots.push_back(Look_At_Dialog(id, folder + "/" + prefix + "_" + std::to_string(id) + ".png"));
    kit::Unload_Dialog(id);
    kit::qt::Refresh();
    QApplication::processEvents();
  }
  return shots;
}

/// Checks one dialog's shot: within the screen, its push buttons in view, every column of
/// its grids whole; and, where the screen has room to spare, no scroll bars, no grid that
/// scrolls sideways and no tab titles cut. The shot is listed on standard output.
inline void Expect_Whole(const Dialog_Shot& s) {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  const std::string what = std::to_string(s.Id) + " \"" + s.Title + "\" at " + std::to_string(s.Frame.x()) + "," +
                           std::to_string(s.Frame.y()) + " " + std::to_string(s.Frame.width()) + " x " +
                           std::to_string(s.Frame.height());
  std::printf("%s%s, buttons %s\n", what.c_str(), s.Scrolls ? ", scrolled" : "", testing::PrintToString(s.Buttons).c_str());
  EXPECT_TRUE(s.Within_Screen) << what;
  EXPECT_TRUE(s.Hidden.empty()) << what << ": " << testing::PrintToString(s.Hidden);
  EXPECT_TRUE(s.Cut.empty()) << what << ": " << testing::PrintToString(s.Cut);
  if (s.Frame.width() < room.width() - 40) {
    EXPECT_TRUE(s.Crowded.empty()) << what << ": " << testing::PrintToString(s.Crowded);
  }
  if (s.Frame.width() < room.width() - 40 && s.Frame.height() < room.height() - 60) {
    EXPECT_FALSE(s.Scrolls) << what;
  }
}

/// The size of the screen's room as "<width>x<height>", for the names of pictures.
inline std::string Screen_Size_Text() {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  return std::to_string(room.width()) + "x" + std::to_string(room.height());
}

/// Pictures the whole screen as `folder`/`name`_screen_<size>.png; its path.
inline std::string Picture_Screen(const std::string& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  const std::string png = folder + "/" + name + "_screen_" + Screen_Size_Text() + ".png";
  // The X server draws the windows shown last a moment later.
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(30);
  }
  QApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(png));
  return png;
}

/// Checks the main or child window `window` as it stands (Look_At_Window): within the
/// screen, its push buttons in view with their captions whole, every column of its grids
/// whole and none that scrolls sideways, no tab titles cut. The window is pictured as
/// `folder`/`name`_<size>.png and the whole screen beside it; the shot is listed.
inline Dialog_Shot Expect_Window_In_View(int32_t window, const std::string& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  const Dialog_Shot s = Look_At_Window(window, folder + "/" + name + "_" + Screen_Size_Text() + ".png");
  Picture_Screen(folder, name);
  const std::string what = std::to_string(s.Id) + " \"" + s.Title + "\" at " + std::to_string(s.Frame.x()) + "," +
                           std::to_string(s.Frame.y()) + " " + std::to_string(s.Frame.width()) + " x " +
                           std::to_string(s.Frame.height()) + " on " + Screen_Size_Text();
  std::printf("%s%s, buttons %s\n", what.c_str(), s.Scrolls ? ", scrolled" : "", testing::PrintToString(s.Buttons).c_str());
  EXPECT_GE(s.Id, 0) << what;
  EXPECT_TRUE(s.Within_Screen) << what;
  EXPECT_TRUE(s.Hidden.empty()) << what << ": " << testing::PrintToString(s.Hidden);
  EXPECT_TRUE(s.Cut.empty()) << what << ": " << testing::PrintToString(s.Cut);
  EXPECT_TRUE(s.Crowded.empty()) << what << ": " << testing::PrintToString(s.Crowded);
  return s;
}

/// The controls of `window` in view (push buttons, check boxes, text fields, choices,
/// spinners, grids) that the rectangle `cover`, in screen coordinates, hides wholly or in
/// part: each named by its caption or text.
inline std::vector<std::string> Controls_Under(QWidget* window, const QRect& cover) {
  std::vector<std::string> under;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const bool control = w->inherits("QAbstractButton") || w->inherits("QLineEdit") || w->inherits("QComboBox") ||
                         w->inherits("QAbstractSpinBox") || w->inherits("QTableWidget");
    if (!control || !w->isVisible() || w->parentWidget()->inherits("QComboBox") ||
        w->parentWidget()->inherits("QAbstractSpinBox"))
      continue;
    // Only the part of the control that its viewports let be seen.
    QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p))
        shown &= QRect(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    if (shown.isEmpty() || !shown.intersects(cover)) continue;
    QString name = w->property("text").toString();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    under.push_back(name.toStdString());
  }
  return under;
}

/// Whether the text field `field` shows its text whole: the text is no wider than the room
/// the field has for it.
inline bool Shows_Text_Whole(const QLineEdit* field) {
  QStyleOptionFrame option;
  option.initFrom(field);
  const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
  const QMargins margins = field->textMargins();
  return field->fontMetrics().horizontalAdvance(field->text()) <= room.width() - margins.left() - margins.right() - 4;
}

/// Whether the text field `field` shows the start of its text: its cursor, and the text with
/// it, stands at the field's left, not scrolled to the text's end.
inline bool Shows_Text_Start(const QLineEdit* field) {
  QStyleOptionFrame option;
  option.initFrom(field);
  const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
  const int first = field->text().isEmpty() ? 0 : field->fontMetrics().horizontalAdvance(field->text().left(1));
  const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  return cursor.left() <= room.left() + first + 4;
}

/// Every dialog of the program's resources shown and pictured (Show_Every_Dialog), listed on
/// standard output, and checked (Expect_Whole): more than `at_least` of them.
inline void Expect_Every_Dialog_In_View(const std::string& folder, const std::string& prefix, std::size_t at_least) {
  const std::vector<Dialog_Shot> shots = Show_Every_Dialog(folder, prefix);
  EXPECT_GT(shots.size(), at_least);
  for (const Dialog_Shot& s : shots) Expect_Whole(s);
}

}  // namespace kit_qt_test
