// kit/qt/tests/replay.hpp
// Plays a headless script through the Qt backend as a user would: each line becomes a
// real action on the widgets (Qt Test clicks and keys, a menu entry triggered, a file
// typed into Qt's file chooser), played when the program waits for the user; answers are
// given to the box or chooser in front. A command comes, as the kit takes it, from the
// window named or else the main window, from a menu or else a toolbar button. A line a
// user could not play (the widget is greyed, disabled, read-only or behind a modal dialog)
// is refused and noted.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/windows.hpp"
#include "library/text/c_numbers.hpp"

namespace kit_qt_test {

class Replay {
 public:
  explicit Replay(std::vector<std::string> lines) : lines_(std::move(lines)) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  /// Line numbers (from 1) of the lines refused.
  std::vector<int> Refused;
  /// Lines that could not be played at all (no such widget): a fault of the backend.
  std::vector<std::string> Failures;
  /// Called once for each line (its number, from 1) just before it is played: the program
  /// then waits for it, or a box or chooser it answers is in front.
  std::function<void(int line)> Before_Line;
  bool Done() const { return next_ >= lines_.size(); }

 private:
  static std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
  }
  static std::string Rest(const std::string& line, int skip) {
    std::istringstream in(line);
    std::string word;
    for (int i = 0; i < skip; ++i) in >> word;
    std::string rest;
    std::getline(in, rest);
    const auto first = rest.find_first_not_of(' ');
    return first == std::string::npos ? "" : rest.substr(first);
  }
  static bool Is_Answer(const std::string& w) {
    return w == "answer" || w == "file" || w == "folder" || w == "colour" || w == "cancel";
  }
  /// "answer W if TEXT": the answer of the next box when its text holds TEXT.
  static bool Is_Answer_If_Asked(const std::vector<std::string>& w) {
    return w.size() >= 4 && w[0] == "answer" && w[2] == "if";
  }
  // A fraction of the window as the script gives it, read with a point whatever the locale.
  static double Fraction(const std::string& word) {
    double v = 0.0;
    orvl::Read_C_Real(word, v);
    return v;
  }
  // Behind a modal window: the user cannot reach `w`.
  static bool Blocked(QWidget* w) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && w && w->window() != modal;
  }

  // Types `text` into `edit` as the user does: key by key, or, for characters that no key of
  // Qt Test gives (beyond ASCII: é, 中), as an input method gives them.
  static void Type(QLineEdit* edit, const QString& text) {
    const bool keys = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (keys) {
      QTest::keyClicks(edit, text);
      return;
    }
    edit->insert(text);  // as typing does, says textEdited
  }
  void Fail(const std::string& why) { Failures.push_back(std::to_string(next_ + 1) + ": " + why); }
  // The current line is played now: Before_Line sees the screen first.
  void Observe() {
    if (!Before_Line || observed_ == next_ + 1) return;
    observed_ = next_ + 1;
    Before_Line(static_cast<int>(next_ + 1));
  }
  // True once the current line has waited ten seconds for what it acts on.
  bool Waited_Long() {
    if (waiting_line_ != next_ + 1) {
      waiting_line_ = next_ + 1;
      waiting_.start();
    }
    return waiting_.elapsed() > 10000;
  }
  void Refuse() { Refused.push_back(static_cast<int>(next_ + 1)); }

  void Tick() {
    if (busy_) return;
    busy_ = true;
    while (next_ < lines_.size() && (Words(lines_[next_]).empty() || lines_[next_][0] == '#')) ++next_;
    if (next_ < lines_.size()) {
      const std::vector<std::string> w = Words(lines_[next_]);
      if (Is_Answer_If_Asked(w) ? Answer_If_Asked(w, lines_[next_])
          : Is_Answer(w[0])     ? Answer(w)
                                : (kit::Qt_Waiting() && Act(w, lines_[next_])))
        ++next_;
    }
    busy_ = false;
  }

  // True when the line is done with: the box in front answered when its text holds the
  // line's, passed over when another box is in front or the program waits for the user
  // (the question did not come).
  bool Answer_If_Asked(const std::vector<std::string>& w, const std::string& line) {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (box->text().toStdString().find(Rest(line, 3)) == std::string::npos) return true;
      return Answer(w);
    }
    return kit::Qt_Waiting();
  }

  // True when the answer was given (a box or chooser was in front).
  bool Answer(const std::vector<std::string>& w) {
    QWidget* modal = QApplication::activeModalWidget();
    if (qobject_cast<QMessageBox*>(modal) || qobject_cast<QColorDialog*>(modal)) Observe();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      const std::string word = w.size() > 1 ? w[1] : "";
      const QMessageBox::StandardButton b = word == "yes"  ? QMessageBox::Yes
                                            : word == "no" ? QMessageBox::No
                                            : word == "ok" ? QMessageBox::Ok
                                                           : QMessageBox::Cancel;
      if (QAbstractButton* button = box->button(b)) QTest::mouseClick(button, Qt::LeftButton);
      else Fail("the box has no button " + word);
      return true;
    }
    if (auto* colours = qobject_cast<QColorDialog*>(modal)) {
      if (w[0] == "cancel" || w.size() < 4) return colours->reject(), true;
      colours->setCurrentColor(QColor(std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3])));
      auto* buttons = colours->findChild<QDialogButtonBox*>();
      if (buttons && buttons->button(QDialogButtonBox::Ok)) QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
      else colours->accept();
      return true;
    }
    if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
      // The chooser reads its folder after it is shown, and then selects the name it was
      // given: the user types once it stands still.
      if (chooser_ != chooser) {
        chooser_ = chooser;
        chooser_shown_.start();
      }
      if (chooser_shown_.elapsed() < 300) return false;
      Observe();
      if (w[0] == "cancel") {
        chooser->reject();
        return true;
      }
      auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
      if (!edit) {
        Fail("the file chooser has no name field");
        chooser->reject();
        return true;
      }
      QString names;
      for (std::size_t i = 1; i < w.size(); ++i) names += (i > 1 ? " " : "") + QString::fromStdString(w[i]);
      // Typed over the name the chooser proposes, as a user does (a field emptied first
      // leaves the chooser's folder among the files chosen).
      edit->selectAll();
      Type(edit, names);
      // Enter from a timer of its own, so that a box the chooser shows over itself (a name it
      // refuses) is answered by the lines that follow while the chooser waits for it.
      QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
      return true;
    }
    return false;
  }

  int32_t Target() const { return window_ >= 0 ? window_ : kit::Main_Window; }

  // The client area of the window the pointer events go to.
  QWidget* Pointer_Widget() const { return kit::qt::Window_Widget(Target()); }

  QWidget* Field(const std::vector<std::string>& w, int32_t& dialog) {
    const int32_t field = std::stoi(w.at(1));
    dialog = kit::qt::Front_Dialog(field);
    QWidget* widget = kit::qt::Field_Widget(dialog, field);
    if (!widget) Fail("no widget for field " + w.at(1));
    return widget;
  }

  void Command(QAction* action, QWidget* owner, bool tool) {
    if (!action) return Fail("no menu entry or button for the command");
    if (!action->isEnabled() || !action->isVisible() || Blocked(owner)) return Refuse();
    if (!tool) return action->trigger();
    for (QObject* o : action->associatedObjects()) {
      if (auto* button = qobject_cast<QToolButton*>(o)) return QTest::mouseClick(button, Qt::LeftButton);
    }
    Fail("the toolbar shows no button of the command");
  }

  // Plays one action; false to wait (nothing to act on yet).
  bool Act(const std::vector<std::string>& w, const std::string& line) {
    const std::string& word = w[0];
    if (word != "menu" && word != "tool") Observe();
    if (word == "menu" || word == "tool") {
      const int32_t command = std::stoi(w.at(1));
      // As the kit takes a command: from the window named, else from the main window; a
      // command that no menu holds there (a view with a toolbar alone) from its button.
      bool tool = word == "tool";
      int32_t window = Target();
      QAction* action = nullptr;
      for (const int32_t in : {window, kit::Main_Window}) {
        action = tool ? kit::qt::Tool_Action(in, command) : kit::qt::Menu_Action(in, command);
        if (!action && !tool && (action = kit::qt::Tool_Action(in, command))) tool = true;
        if (action) {
          window = in;
          break;
        }
      }
      // A window that the program opens while it waits (after an outside program it runs)
      // may not be there yet: the line waits for its command a while.
      if (!action && !Waited_Long()) return false;
      Observe();
      Command(action, kit::qt::Top_Window(window), tool);
    } else if (word == "key") {
      QMainWindow* top = kit::qt::Top_Window(Target());
      if (!top) {
        Fail("no window for the key");
      } else if (Blocked(top)) {
        Refuse();
      } else {
        top->activateWindow();
        QApplication::setActiveWindow(top);
        QTest::keySequence(top, QKeySequence(QString::fromStdString(w.at(1))));
      }
    } else if (word == "window") {
      window_ = std::stoi(w.at(1));
    } else if (word == "button") {
      const int32_t button = std::stoi(w.at(1));
      const int32_t dialog = w.size() > 2 ? std::stoi(w[2]) : kit::qt::Front_Dialog(button);
      auto* b = qobject_cast<QAbstractButton*>(kit::qt::Field_Widget(dialog, button));
      if (!b) Fail("no push button " + w.at(1));
      else if (!b->isEnabled() || Blocked(b)) Refuse();
      else QTest::mouseClick(b, Qt::LeftButton);
    } else if (word == "field") {
      int32_t dialog = 0;
      QWidget* widget = Field(w, dialog);
      const QString text = QString::fromStdString(Rest(line, 2));
      auto* edit = qobject_cast<QLineEdit*>(widget);
      auto* spin = qobject_cast<QAbstractSpinBox*>(widget);
      if (!widget) return true;
      if (!widget->isEnabled() || Blocked(widget) || (edit && edit->isReadOnly())) return Refuse(), true;
      if (edit) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        Type(edit, text);
      } else if (spin) {
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClicks(spin, text);
      } else {
        Fail("field " + w.at(1) + " takes no text");
      }
    } else if (word == "step") {
      int32_t dialog = 0;
      QWidget* widget = Field(w, dialog);
      auto* spin = qobject_cast<QAbstractSpinBox*>(widget);
      if (!widget) return true;
      if (!spin) return Fail("field " + w.at(1) + " is no spinner"), true;
      if (!widget->isEnabled() || Blocked(widget)) return Refuse(), true;
      const int n = std::stoi(w.at(2));
      const bool large = w.size() > 3 && w[3] == "large";
      const Qt::Key key = large ? (n < 0 ? Qt::Key_PageDown : Qt::Key_PageUp) : (n < 0 ? Qt::Key_Down : Qt::Key_Up);
      for (int k = 0; k < std::abs(n); ++k) QTest::keyClick(spin, key);
    } else if (word == "check" || word == "radio") {
      int32_t dialog = 0;
      auto* b = qobject_cast<QAbstractButton*>(Field(w, dialog));
      if (!b) return true;
      if (!b->isEnabled() || Blocked(b)) return Refuse(), true;
      const bool want = word == "radio" || w.at(2) == "on";
      if (b->isChecked() != want || word == "radio") b->click();
    } else if (word == "option" || word == "tab" || word == "node") {
      int32_t dialog = 0;
      QWidget* widget = Field(w, dialog);
      const int n = std::stoi(w.at(2));
      if (!widget) return true;
      if (!widget->isEnabled() || Blocked(widget)) return Refuse(), true;
      if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setCurrentIndex(n - 1);
      } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        list->setCurrentRow(n - 1);
      } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(n - 1).center());
      } else if (auto* pages = qobject_cast<QTabWidget*>(widget)) {
        // Pages that are dialogs of their own: the user clicks the page's tab.
        QTabBar* bar = pages->tabBar();
        if (!bar->isTabEnabled(n - 1)) return Refuse(), true;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(n - 1).center());
      } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
          if ((*it)->data(0, Qt::UserRole).toInt() == n) item = *it;
        }
        if (!item) return Refuse(), true;
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
      } else {
        Fail("field " + w.at(1) + " has no choices");
      }
    } else if (word == "cell") {
      int32_t dialog = 0;
      auto* table = qobject_cast<QTableWidget*>(Field(w, dialog));
      if (!table) return true;
      const int column = std::stoi(w.at(2)) - 1, row = std::stoi(w.at(3)) - 1;
      const std::string text = Rest(line, 4);
      if (!table->isEnabled() || Blocked(table)) return Refuse(), true;
      if (auto* combo = qobject_cast<QComboBox*>(table->cellWidget(row, column))) {
        if (!combo->isEnabled()) return Refuse(), true;
        combo->setCurrentIndex(std::stoi(text) - 1);
        return true;
      }
      QTableWidgetItem* item = table->item(row, column);
      if (!item) return Refuse(), true;
      if (item->flags() & Qt::ItemIsUserCheckable) item->setCheckState(text == "on" ? Qt::Checked : Qt::Unchecked);
      else if (item->flags() & Qt::ItemIsEditable) item->setText(QString::fromStdString(text));
      else Refuse();
    } else if (word == "press" || word == "release" || word == "move") {
      QWidget* widget = Pointer_Widget();
      const std::size_t at = word == "move" ? 1 : 2;
      const QPoint pixel(static_cast<int>(Fraction(w.at(at)) * kit::Window_Width(Target()) + 0.5),
                         static_cast<int>((1.0 - Fraction(w.at(at + 1))) * kit::Window_Height(Target()) + 0.5));
      const Qt::MouseButton button = word == "move"      ? Qt::NoButton
                                     : w.at(1) == "3"    ? Qt::RightButton
                                     : w.at(1) == "2"    ? Qt::MiddleButton
                                                         : Qt::LeftButton;
      if (!widget) Fail("no window to point at");
      else if (Blocked(widget)) Refuse();
      else if (word == "press") QTest::mousePress(widget, button, {}, pixel);
      else if (word == "release") QTest::mouseRelease(widget, button, {}, pixel);
      else QTest::mouseMove(widget, pixel);
    } else if (word == "resize") {
      // The size asked is the client area's, as the program sees it.
      QMainWindow* top = kit::qt::Top_Window(Target());
      if (!top) return Fail("no window to resize"), true;
      const QSize client = top->centralWidget() ? top->centralWidget()->size() : top->size();
      top->resize(std::stoi(w.at(1)) + top->width() - client.width(), std::stoi(w.at(2)) + top->height() - client.height());
    } else if (word == "close") {
      QWidget* modal = QApplication::activeModalWidget();
      QWidget* window = modal ? modal : kit::qt::Top_Window(Target());
      if (window) window->close();
      else Fail("no window to close");
    } else {
      Fail("no user action plays \"" + line + "\"");
    }
    return true;
  }

  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::size_t observed_ = 0;  // the last line (from 1) shown to Before_Line
  QPointer<QFileDialog> chooser_;  // the chooser in front, since chooser_shown_
  QElapsedTimer chooser_shown_;
  std::size_t waiting_line_ = 0;  // the line (from 1) that waits for its command, since waiting_
  QElapsedTimer waiting_;
  int32_t window_ = -1;
  bool busy_ = false;
  QTimer timer_;
};

}  // namespace kit_qt_test
