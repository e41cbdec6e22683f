// kit/qt/qt_backend.cpp
// The Qt backend: widgets built from the kit's model and kept up to date with it before
// every wait, and the user's actions queued as kit events.
//
// The model is read, never kept twice: before each wait the backend walks the windows,
// menus and shown dialogs of the model and sets every widget that differs (with its
// signals ignored), so that a field the program changed, a menu entry it greyed or a
// window it split shows at once. Pictures and texts are copied only when the model told
// of a change.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QThread>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_gl.hpp"
#include "kit/qt/qt_names.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/system.hpp"
#include "kit/texts.hpp"
#include "kit/windows.hpp"

namespace kit::qt {

namespace {

// The kit's model, read only; Kit_Failure when no kit runs.
const Model_Type& Model() {
  const Model_Type* model = Shown_Model();
  if (!model) throw Kit_Failure("the Qt backend is used before the kit was started");
  return *model;
}

// Texts as the kit shows them (kit/qt/qt_names.hpp), and texts the user typed, as UTF-8.
QString Q(const std::string& text) { return Shown(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The text of field `field` of `dialog` as the user edited it into `text`: what the user left
// of the model's text keeps its bytes (a name that is not UTF-8 among them).
std::string Edited_Field_Text(int32_t dialog, int32_t field, const QString& text) {
  const Dialog_Record* d = Model_Dialog(dialog);
  const auto f = d ? d->Fields.find(field) : std::map<int32_t, Field_Record>::const_iterator{};
  if (!d || f == d->Fields.end()) return S(text);
  std::string before = f->second.Text;
  // A text of many lines is shown with its CR LF as LF.
  if (f->second.Resource.Multi_Line)
    for (std::size_t at = before.find("\r\n"); at != std::string::npos; at = before.find("\r\n", at)) before.erase(at, 1);
  return Edited_Text(before, text);
}

// The text of cell `column`, `row` (from 1) of grid `field`, as the user edited it.
std::string Edited_Cell_Text(int32_t dialog, int32_t field, int32_t column, int32_t row, const QString& text) {
  const Dialog_Record* d = Model_Dialog(dialog);
  const auto f = d ? d->Fields.find(field) : std::map<int32_t, Field_Record>::const_iterator{};
  if (!d || f == d->Fields.end()) return S(text);
  const auto& rows = f->second.Grid.Rows;
  const auto r = static_cast<std::size_t>(row - 1), c = static_cast<std::size_t>(column - 1);
  if (row < 1 || column < 1 || r >= rows.size() || c >= rows[r].size()) return S(text);
  return Edited_Text(rows[r][c].Text, text);
}

int32_t To_Int(const std::string& text, int32_t otherwise) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno != 0) return otherwise;
  while (*end == ' ') ++end;
  if (*end != '\0') return otherwise;
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// 0xRRGGBB as the fields keep their colours.
QColor Field_Colour(int32_t rgb) { return QColor((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

class Canvas;
class Kit_Main;
class Kit_Dialog;

struct Field_View {
  Field_Kind Kind = Field_Kind::Text;
  bool Multi_Line = false;  // a Text field shown as a QPlainTextEdit
  QPointer<QWidget> Widget;
  QPointer<QLabel> Caption;
  std::string Shape;  // of trees and grids: what their rows were built from
  // Of grids: the cells and row labels shown, so that only cells that changed touch Qt.
  std::vector<std::vector<Cell_Record>> Cells;
  std::vector<std::string> Row_Labels;
};

struct Dialog_View {
  int32_t Id = 0;
  QPointer<Kit_Dialog> Window;  // shown on its own
  QPointer<QWidget> Form;        // the fields, in the dialog window or a window's client area
  QPointer<QWidget> Content;     // the fields but the bottom row of buttons (what scrolls)
  QPointer<QWidget> Buttons;     // that row
  std::map<int32_t, Field_View> Fields;
  std::vector<int32_t> Pages;    // the views of its tab pages, built with its form
  int32_t X = -1, Y = -1;
  QSize Asked;                   // what its form asked for when its window was last fitted
};

enum class Content { None, Canvas, Text, Split, Dialog };

struct Window_View {
  int32_t Id = 0;
  QPointer<Kit_Main> Top;        // main and child windows
  QPointer<QWidget> Holder;      // where the content goes
  Content Kind = Content::None;
  QPointer<QWidget> Shown;       // the content widget
  QPointer<Canvas> Picture;
  QPointer<QPlainTextEdit> Text;
  std::vector<int32_t> Panes;
  int32_t Dialog = 0;
  bool Picture_Dirty = true;
  bool Text_Dirty = true;
  // Of a text pane: how much of the model's text it shows, how long the model's text is as
  // its changes told, and whether it was replaced (else only added to at its end).
  std::size_t Shown_Length = 0, Model_Length = 0;
  bool Text_Replaced = true;
  // Top-level windows only:
  int32_t Menu = 0;
  bool Placed = false;  // the program moved or resized it since the last look
  std::map<int32_t, std::vector<QPointer<QAction>>> Menu_Actions;
  std::map<int32_t, QPointer<QMenu>> Menu_Of;
  std::map<int32_t, std::vector<QPointer<QAction>>> Tool_Actions;
  std::vector<int32_t> Toolbars;
  std::vector<QPointer<QLabel>> Status;
  // Panes: their own toolbars above the content and status bar below it.
  std::vector<QPointer<QToolBar>> Pane_Bars;
  QPointer<QStatusBar> Pane_Status;
};

struct Qt_State {
  std::deque<Event_Type> Pending;
  std::map<int32_t, Window_View> Windows;
  std::map<int32_t, Dialog_View> Dialogs;
  std::map<int32_t, int32_t> Added_Beside;  // commands added at run time: the entry they follow
  std::vector<std::string> Record;
  std::map<int32_t, std::unique_ptr<QTimer>> Timers;  // the program's timers, as Qt's
  std::set<std::pair<int32_t, int32_t>> Grids_Edited;  // dialog and grid the user typed in
  std::set<std::pair<int32_t, int32_t>> Dirty_Fields;  // dialog and field the model changed since the last look
  bool Menus_Dirty = true;  // menus, toolbars and their states changed since the last look
  bool Waiting = false;
  std::chrono::steady_clock::time_point Last_Served;  // the display served during a computation
  int Syncing = 0;  // widgets are being set from the model: their signals are no user action
  Cursor_Kind Cursor = Cursor_Kind::Arrow;
};

// The Qt run that the kit serves, as the headless backend keeps its script: one kit a
// process, one display, and a test reads the record after the program returned.
std::shared_ptr<Qt_State> Current;

struct Sync_Guard {
  explicit Sync_Guard(Qt_State& s) : S(s) { ++S.Syncing; }
  ~Sync_Guard() { --S.Syncing; }
  Qt_State& S;
};

void Push(Qt_State& s, Event_Type e) {
  if (s.Syncing) return;
  // A grid the user edited shows the model again, cell by cell, whatever the kit does with it.
  if (e.Action == Event_Action::Set_Cell) s.Grids_Edited.insert({e.Message.Window, e.Field});
  // A timer that fires again before its last message was taken gives no second one.
  if (e.Message.Kind == Message_Kind::Timer &&
      std::any_of(s.Pending.begin(), s.Pending.end(), [&e](const Event_Type& p) {
        return p.Message.Kind == Message_Kind::Timer && p.Message.Value == e.Message.Value;
      }))
    return;
  // Pointer moves are many: a move waiting at the end of the queue is replaced.
  if (e.Message.Kind == Message_Kind::Move && !s.Pending.empty() &&
      s.Pending.back().Message.Kind == Message_Kind::Move && s.Pending.back().Message.Window == e.Message.Window) {
    s.Pending.back() = e;
    return;
  }
  s.Pending.push_back(std::move(e));
}

Event_Type Message_Event(Message_Kind kind, int32_t window, int32_t value = 0, int32_t value2 = 0) {
  Event_Type e;
  e.Message.Kind = kind;
  e.Message.Window = window;
  e.Message.Value = value;
  e.Message.Value2 = value2;
  e.Origin = "qt";
  return e;
}

Event_Type Field_Event(int32_t dialog, int32_t field, Event_Action action) {
  Event_Type e = Message_Event(Message_Kind::None, dialog);
  e.Action = action;
  e.Field = field;
  return e;
}

int32_t Modifiers(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  int32_t state = 0;
  if (mods & Qt::ControlModifier) state += State_Ctrl;
  if (mods & Qt::ShiftModifier) state += State_Shift;
  if (buttons & Qt::LeftButton) state += State_Left;
  if (buttons & Qt::MiddleButton) state += State_Middle;
  if (buttons & Qt::RightButton) state += State_Right;
  return state;
}

int32_t Button_Number(Qt::MouseButton b) {
  return b == Qt::RightButton ? Button_Right : b == Qt::MiddleButton ? Button_Middle : Button_Left;
}

// A pointer event of `window` at pixel `p` of its widget, in the window's graphics units
// (0 to 1 upwards over the size the model gives it).
void Push_Pointer(Qt_State& s, int32_t window, Message_Kind kind, int32_t value, QPointF p, int32_t state) {
  const double width = std::max(Window_Width(window), 1), height = std::max(Window_Height(window), 1);
  Event_Type e = Message_Event(kind, window, value);
  e.Message.X = p.x() / width;
  e.Message.Y = 1.0 - p.y() / height;
  e.Message.State = state;
  Push(s, std::move(e));
}

// Pointer events of a window's own widgets: presses, releases, moves and the wheel.
template <class Base>
class Pointer_Widget : public Base {
 public:
  template <class... Args>
  explicit Pointer_Widget(int32_t window, Args&&... args) : Base(std::forward<Args>(args)...), window_(window) {
    this->setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (!Inside(e->position())) return;
    Push_Pointer(*Current, window_, Message_Kind::Press, Button_Number(e->button()), e->position() - Origin(),
                 Modifiers(e->modifiers(), e->buttons()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!Inside(e->position())) return;
    Push_Pointer(*Current, window_, Message_Kind::Release, Button_Number(e->button()), e->position() - Origin(),
                 Modifiers(e->modifiers(), e->buttons()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!Inside(e->position())) return;
    Push_Pointer(*Current, window_, Message_Kind::Move, 0, e->position() - Origin(),
                 Modifiers(e->modifiers(), e->buttons()));
  }
  void wheelEvent(QWheelEvent* e) override {
    if (e->angleDelta().y() == 0 || !Inside(e->position())) return;
    Push_Pointer(*Current, window_, Message_Kind::Press, e->angleDelta().y() > 0 ? Wheel_Up : Wheel_Down,
                 e->position() - Origin(), Modifiers(e->modifiers(), e->buttons()));
  }
  // Where the window's client area starts in this widget, and whether `p` lies in it.
  virtual QPointF Origin() const { return {}; }
  virtual bool Inside(QPointF) const { return true; }
  int32_t window_;
};

// A window's picture: the image the kit's graphics keep, shown at its own size.
class Canvas : public Pointer_Widget<QWidget> {
 public:
  explicit Canvas(int32_t window) : Pointer_Widget<QWidget>(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
  }
  /// The picture drawn at `ratio` device pixels to a pixel of the window.
  void Set_Image(const Image_Type& image, double ratio) {
    image_ = QImage(image.Width, image.Height, QImage::Format_ARGB32_Premultiplied);
    for (int32_t y = 0; y < image.Height; ++y) {
      std::copy_n(image.Pixels.data() + static_cast<std::size_t>(y) * image.Width, image.Width,
                  reinterpret_cast<uint32_t*>(image_.scanLine(y)));
    }
    image_.setDevicePixelRatio(ratio);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!image_.isNull()) painter.drawImage(0, 0, image_);
  }
  void showEvent(QShowEvent*) override {
    if (!exposed_) Push(*Current, Message_Event(Message_Kind::Expose, window_));
    exposed_ = true;
  }

 private:
  QImage image_;
  bool exposed_ = false;
};

// The size of a window's client area: what lies between its menu and toolbars and its
// status bar, the size the program draws at.
QSize Client_Size(const QMainWindow* top) {
  const QWidget* central = top->centralWidget();
  return central ? central->size() : top->size();
}

// The size the model gives `window` once the program has taken the resizes waiting for it.
QSize Expected_Size(const Qt_State& s, int32_t window) {
  for (auto it = s.Pending.rbegin(); it != s.Pending.rend(); ++it) {
    if (it->Message.Kind == Message_Kind::Resize && it->Message.Window == window)
      return {it->Message.Value, it->Message.Value2};
  }
  return {Window_Width(window), Window_Height(window)};
}

// Tells the program that the area it draws `window` on is now `size`, unless it knows.
void Report_Size(Qt_State& s, int32_t window, QSize size) {
  if (s.Syncing || !Window_Exists(window) || size == Expected_Size(s, window)) return;
  Push(s, Message_Event(Message_Kind::Resize, window, size.width(), size.height()));
}

// A main or child window: closing asks the program, resizing tells it. Its size in the
// model is the size of its client area, as the program draws there. That area changes
// with the window, and also when a toolbar or the status bar comes or goes while the
// window stands: the content it holds reports its own resizes to the window.
class Kit_Main : public Pointer_Widget<QMainWindow> {
 public:
  explicit Kit_Main(int32_t window) : Pointer_Widget<QMainWindow>(window) {}

  /// `content` becomes the client area.
  void Set_Client(QWidget* content) {
    setCentralWidget(content);
    if (content) content->installEventFilter(this);
  }
  /// Tells the program the client area's size, if it differs from what it knows.
  void Report_Client_Size() {
    if (isVisible() && Current) Report_Size(*Current, window_, Client_Size(this));
  }

  /// Resizes the window so that its client area is width x height, as far as the screen
  /// has room for the window with its frame: its menu, toolbars and status bar stay in
  /// view, and it is moved within the screen when it would pass an edge.
  void Fit_Client(int32_t width, int32_t height) {
    layout()->activate();
    const QSize client = Client_Size(this);
    QSize want(width + this->width() - client.width(), height + this->height() - client.height());
    const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    if (!screen) {
      resize(want);
      return;
    }
    const QRect room = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    want = want.boundedTo(QSize(std::max(room.width() - frame.width(), 100), std::max(room.height() - frame.height(), 100)));
    resize(want.expandedTo(minimumSizeHint().boundedTo(want)));
    const QRect outer = frameGeometry();
    const int x = std::clamp(outer.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    if (x != outer.x() || y != outer.y()) move(pos() + QPoint(x - outer.x(), y - outer.y()));
  }

 protected:
  QPointF Origin() const override {
    return centralWidget() ? QPointF(centralWidget()->geometry().topLeft()) : QPointF();
  }
  bool Inside(QPointF p) const override {
    return !centralWidget() || centralWidget()->geometry().contains(p.toPoint());
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    Push(*Current, Message_Event(Message_Kind::Close_Request, window_));
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    Report_Client_Size();  // the layout has placed the client area already
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize && watched == centralWidget()) Report_Client_Size();
    return Pointer_Widget<QMainWindow>::eventFilter(watched, e);
  }
};

// A pane of a split window: what its content is given when the splitter or the window
// moves is a resize of the pane, as the program draws at the content's size.
class Kit_Pane : public QWidget {
 public:
  explicit Kit_Pane(int32_t pane) : pane_(pane) {}

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  int32_t pane_;
};

// A dialog shown on its own: closing it (or Escape) is the program's close request.
class Kit_Dialog : public QDialog {
 public:
  Kit_Dialog(int32_t dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    Push(*Current, Message_Event(Message_Kind::Close_Request, dialog_));
  }
  void reject() override { Push(*Current, Message_Event(Message_Kind::Close_Request, dialog_)); }

 private:
  int32_t dialog_;
};

// A real field with a step: its arrows (and the page keys, which Qt passes on as ten
// steps) move the value as the kit's model steps it; typing is free as in a text field.
class Kit_Real_Spin : public QAbstractSpinBox {
 public:
  explicit Kit_Real_Spin(const Field_Resource& r) : resource_(r) {}
  void Set_Resource(const Field_Resource& r) { resource_ = r; }
  QLineEdit* Edit() const { return lineEdit(); }
  void stepBy(int steps) override {
    const bool large = steps != 0 && steps % 10 == 0;
    const std::string text = kit::Stepped_Real_Text(resource_, lineEdit()->text().toStdString(),
                                                    large ? steps / 10 : steps, large);
    lineEdit()->setText(QString::fromStdString(text));
  }

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  Field_Resource resource_;
};

// A spin box whose arrows keep to the field's range while typing is free: a value out of
// range reaches the program, which says what is wrong, as with a text field.
class Kit_Spin : public QSpinBox {
 public:
  Kit_Spin() { setRange(INT_MIN + 1, INT_MAX); }
  void Set_Bounds(int32_t min, int32_t max) {
    min_ = min;
    max_ = max;
  }
  void stepBy(int steps) override {
    const int64_t v = static_cast<int64_t>(value()) + steps;
    setValue(static_cast<int>(min_ < max_ ? std::clamp<int64_t>(v, min_, max_) : v));
  }

 private:
  int32_t min_ = 0, max_ = 0;
};

// The widest a field may ask to be: the room of the screen it stands on, less the margins
// of its dialog, so that a dialog as wide as its widest field keeps within the screen.
int Widest_Field(const QWidget* w) {
  const QScreen* screen = w->screen() ? w->screen() : QApplication::primaryScreen();
  return std::max((screen ? screen->availableGeometry().width() : 1280) - 64, 200);
}

// A grid: each column as wide as its resource asks, and at least as wide as its header and
// the texts of its cells need (Fit_Columns); the grid asks for the room of all its columns,
// up to the screen's, so that a dialog opens wide enough to show them whole.
class Kit_Table : public QTableWidget {
 public:
  QSize sizeHint() const override {
    QSize hint = QTableWidget::sizeHint();
    int width = 2 * frameWidth() + horizontalHeader()->length();
    if (!verticalHeader()->isHidden()) width += verticalHeader()->sizeHint().width();
    // Rows that a grid at its least height cannot show scroll: their scroll bar takes its
    // room beside the columns.
    const int rows_height = horizontalHeader()->sizeHint().height() + verticalHeader()->length() + 2 * frameWidth();
    if (rows_height > std::min(hint.height(), minimumHeight()))
      width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    hint.setWidth(std::min(std::max(hint.width(), width), Widest_Field(this)));
    return hint;
  }

  /// Widens each column that is narrower than its resource, its header or a cell's text
  /// asks; a column the user made wider stays so.
  void Fit_Columns(const std::vector<Grid_Column_Resource>& columns) {
    for (int c = 0; c < columnCount() && c < static_cast<int>(columns.size()); ++c) {
      const int asked = std::max(columns[static_cast<std::size_t>(c)].Width, 4) * fontMetrics().averageCharWidth() + 12;
      const int want = std::max({asked, horizontalHeader()->sectionSizeHint(c), sizeHintForColumn(c)});
      if (columnWidth(c) < want) setColumnWidth(c, want);
    }
    const QSize hint = sizeHint();
    if (hint == asked_) return;
    asked_ = hint;
    // The holders of the grid ask for their room anew at once (their layouts activated, which
    // drops what nested layouts kept), so that its dialog can grow before the user sees it cut.
    updateGeometry();
    for (QWidget* w = parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
      if (QLayout* layout = w->layout()) layout->activate();
      w->updateGeometry();
    }
  }

 private:
  QSize asked_;  // the size it asked for when its columns were last fitted
};

// Tab pages whose tab bar asks for the room of all its titles: Qt counts at most 200 pixels
// of a bar that can scroll, and a dialog of narrow pages would cut its titles.
class Kit_Tabs : public QTabWidget {
 public:
  QSize sizeHint() const override {
    QSize hint = QTabWidget::sizeHint();
    const int titles = tabBar()->sizeHint().width() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    hint.setWidth(std::max(hint.width(), std::min(titles, Widest_Field(this))));
    return hint;
  }
};

const Dialog_Resource* Find_Resource(int32_t dialog) {
  for (const Dialog_Resource& d : Model().Resources.Dialogs) {
    if (d.Id == dialog) return &d;
  }
  return nullptr;
}

const Icon_Resource* Find_Icon(const std::string& name) {
  for (const Icon_Resource& i : Model().Resources.Icons) {
    if (i.Name == name) return &i;
  }
  return nullptr;
}

QPixmap Icon_Pixmap(const std::string& name) {
  QPixmap pixmap;
  if (const Icon_Resource* icon = Find_Icon(name)) pixmap.loadFromData(icon->Png.data(), static_cast<uint>(icon->Png.size()), "PNG");
  return pixmap;
}

// ---- Dialog forms ----

QWidget* Make_Field(Qt_State& s, int32_t dialog, const Field_Resource& r) {
  const int32_t id = r.Id;
  const auto text_event = [&s, dialog, id](const QString& text) {
    Event_Type e = Field_Event(dialog, id, Event_Action::Set_Text);
    e.Text = Edited_Field_Text(dialog, id, text);
    Push(s, std::move(e));
  };
  // A choice (from 0, -1 none) of a combo, list or tab bar: the choice from 1.
  const auto choice_event = [&s, dialog, id](Event_Action action) {
    return [&s, dialog, id, action](int index) {
      if (index < 0) return;
      Event_Type e = Field_Event(dialog, id, action);
      e.Number = index + 1;
      Push(s, std::move(e));
    };
  };
  switch (r.Kind) {
    case Field_Kind::Label: return new QLabel(Q(r.Caption));
    case Field_Kind::Group_Box: {
      auto* label = new QLabel(Q(r.Caption));
      QFont font = label->font();
      font.setBold(true);
      label->setFont(font);
      return label;
    }
    case Field_Kind::Text:
    case Field_Kind::Integer:
    case Field_Kind::Real: {
      if (r.Kind == Field_Kind::Text && r.Multi_Line) {
        auto* box = new QPlainTextEdit;
        box->setFont(QFont("DejaVu Sans Mono", 9));
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        box->setMinimumHeight(160);
        QObject::connect(box, &QPlainTextEdit::textChanged, [&s, text_event, box] {
          if (!s.Syncing) text_event(box->toPlainText());
        });
        return box;
      }
      if (r.Kind == Field_Kind::Real && r.Real_Step > 0.0) {
        auto* spin = new Kit_Real_Spin(r);
        QObject::connect(spin->Edit(), &QLineEdit::textChanged, [&s, text_event](const QString& text) {
          if (!s.Syncing) text_event(text);
        });
        return spin;
      }
      auto* edit = new QLineEdit;
      QObject::connect(edit, &QLineEdit::textEdited, text_event);
      return edit;
    }
    case Field_Kind::Check: {
      auto* box = new QCheckBox(Q(r.Caption));
      QObject::connect(box, &QCheckBox::clicked, [&s, dialog, id](bool on) {
        Event_Type e = Field_Event(dialog, id, Event_Action::Set_Check);
        e.Number = on ? 1 : 0;
        Push(s, std::move(e));
      });
      return box;
    }
    case Field_Kind::Radio: {
      // The kit keeps the group: a button is selected by the model, never by Qt alone.
      auto* button = new QRadioButton(Q(r.Caption));
      button->setAutoExclusive(false);
      QObject::connect(button, &QRadioButton::clicked,
                       [&s, dialog, id] { Push(s, Field_Event(dialog, id, Event_Action::Set_Radio)); });
      return button;
    }
    case Field_Kind::Combo: {
      auto* combo = new QComboBox;
      QObject::connect(combo, &QComboBox::currentIndexChanged, choice_event(Event_Action::Set_Option));
      return combo;
    }
    case Field_Kind::List: {
      auto* list = new QListWidget;
      list->setMaximumHeight(90);
      QObject::connect(list, &QListWidget::currentRowChanged, choice_event(Event_Action::Set_Option));
      return list;
    }
    case Field_Kind::Spin: {
      auto* spin = new Kit_Spin;
      QObject::connect(spin, &QSpinBox::textChanged, text_event);
      return spin;
    }
    case Field_Kind::Track_Bar: {
      auto* slider = new QSlider(Qt::Horizontal);
      QObject::connect(slider, &QSlider::valueChanged,
                       [text_event](int value) { text_event(QString::number(value)); });
      return slider;
    }
    case Field_Kind::Progress: return new QProgressBar;
    case Field_Kind::Tabs: {
      if (!r.Pages.empty()) {
        // The pages are forms of their own, put in by the layout.
        auto* pages = new Kit_Tabs;
        QObject::connect(pages, &QTabWidget::currentChanged, choice_event(Event_Action::Select_Tab));
        return pages;
      }
      auto* tabs = new QTabBar;
      QObject::connect(tabs, &QTabBar::currentChanged, choice_event(Event_Action::Select_Tab));
      return tabs;
    }
    case Field_Kind::Picture: return new QLabel;
    case Field_Kind::Tree: {
      auto* tree = new QTreeWidget;
      tree->setHeaderHidden(true);
      tree->setMinimumHeight(100);
      QObject::connect(tree, &QTreeWidget::currentItemChanged, [&s, dialog, id](QTreeWidgetItem* item) {
        if (!item) return;
        Event_Type e = Field_Event(dialog, id, Event_Action::Select_Node);
        e.Number = item->data(0, Qt::UserRole).toInt();
        Push(s, std::move(e));
      });
      return tree;
    }
    case Field_Kind::Grid: {
      auto* table = new Kit_Table;
      table->setMinimumHeight(120);
      QObject::connect(table, &QTableWidget::itemChanged, [&s, dialog, id](QTableWidgetItem* item) {
        Event_Type e = Field_Event(dialog, id, Event_Action::Set_Cell);
        e.Column = item->column() + 1;
        e.Row = item->row() + 1;
        e.Text = (item->flags() & Qt::ItemIsUserCheckable) ? (item->checkState() == Qt::Checked ? "on" : "off")
                                                            : Edited_Cell_Text(dialog, id, e.Column, e.Row, item->text());
        Push(s, std::move(e));
      });
      return table;
    }
    case Field_Kind::Push_Button: {
      auto* button = new QPushButton(Q(r.Caption));
      button->setAutoDefault(false);
      if (id == Id_Ok) button->setDefault(true);
      QObject::connect(button, &QPushButton::clicked,
                       [&s, dialog, id] { Push(s, Message_Event(Message_Kind::Push_Button, dialog, id)); });
      return button;
    }
  }
  return new QLabel;
}

// The fields of a dialog stand in a scroll area: a dialog taller than its window (a
// window's content on a small screen) keeps every field within reach and its push buttons
// in view. The area asks for the room of all its fields, so that a dialog on its own opens
// as large as before.
class Form_Scroll : public QScrollArea {
 public:
  QSize sizeHint() const override {
    return widget() ? widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth()) : QScrollArea::sizeHint();
  }
};

Dialog_View& Dialog_Form(Qt_State& s, int32_t dialog);

bool Is_Frame(const Dialog_Resource& d, const Field_Resource& f) {
  return f.Kind == Field_Kind::Group_Box &&
         std::any_of(d.Fields.begin(), d.Fields.end(), [&](const Field_Resource& o) { return o.Container == f.Id; });
}

// The fields of container `container` (0: the dialog itself, else a group box) of dialog
// `resource` into `grid` as their cells say, the fields not placed one a row below them
// (captions on the left, the wide fields across) and the push buttons not placed into
// `buttons`, the container's bottom row.
void Lay_Out(Qt_State& s, Dialog_View& view, const Dialog_Resource& resource, int32_t container, QGridLayout* grid,
             QHBoxLayout* buttons) {
  int next_row = 0;
  for (const Field_Resource& r : resource.Fields) {
    if (r.Container == container && r.Cell.Row > 0) next_row = std::max(next_row, r.Cell.Row - 1 + r.Cell.Row_Span);
  }
  for (const Field_Resource& r : resource.Fields) {
    if (r.Container != container) continue;
    Field_View f;
    f.Kind = r.Kind;
    f.Multi_Line = r.Kind == Field_Kind::Text && r.Multi_Line;
    QWidget* w = nullptr;
    if (Is_Frame(resource, r)) {
      // A group box: a frame with a grid of its own.
      auto* box = new QGroupBox(Q(r.Caption));
      auto* inner = new QVBoxLayout(box);
      auto* box_grid = new QGridLayout;
      auto* box_buttons = new QHBoxLayout;
      box_buttons->addStretch(1);
      inner->addLayout(box_grid);
      inner->addLayout(box_buttons);
      Lay_Out(s, view, resource, r.Id, box_grid, box_buttons);
      if (box_buttons->count() == 1) delete inner->takeAt(1);
      w = box;
    } else {
      w = Make_Field(s, view.Id, r);
    }
    f.Widget = w;
    if (auto* pages = qobject_cast<QTabWidget*>(w)) {
      for (std::size_t i = 0; i < r.Pages.size(); ++i) {
        s.Dialogs.erase(r.Pages[i]);  // a page shows a form of its own, made anew
        Dialog_View& page = Dialog_Form(s, r.Pages[i]);
        view.Pages.push_back(page.Id);
        view.Pages.insert(view.Pages.end(), page.Pages.begin(), page.Pages.end());
        pages->addTab(page.Form, i < r.Items.size() ? Q(r.Items[i]) : QString());
      }
    }
    const bool captioned = Has_Caption(r.Kind) && !r.Caption.empty();
    if (r.Cell.Row > 0) {
      QWidget* cell = w;
      if (captioned) {
        // The caption stands on the left in the field's own cell.
        cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        f.Caption = new QLabel(Q(r.Caption));
        row->addWidget(f.Caption, 0, Qt::AlignTop);
        row->addWidget(w, 1);
      }
      grid->addWidget(cell, r.Cell.Row - 1, r.Cell.Column - 1, r.Cell.Row_Span, r.Cell.Column_Span);
    } else if (r.Kind == Field_Kind::Push_Button) {
      buttons->addWidget(w);
    } else if (captioned) {
      f.Caption = new QLabel(Q(r.Caption));
      grid->addWidget(f.Caption, next_row, 0, Qt::AlignTop);
      grid->addWidget(w, next_row++, 1);
    } else if (r.Kind == Field_Kind::Label || r.Kind == Field_Kind::Check || r.Kind == Field_Kind::Radio ||
               r.Kind == Field_Kind::Picture || (r.Kind == Field_Kind::Group_Box && !Is_Frame(resource, r))) {
      grid->addWidget(w, next_row++, 1);
    } else {
      // A box of lines takes the height the form leaves.
      if (f.Multi_Line) grid->setRowStretch(next_row, 1);
      grid->addWidget(w, next_row++, 0, 1, std::max(2, grid->columnCount()));
    }
    view.Fields[r.Id] = f;
  }
  const bool placed = std::any_of(resource.Fields.begin(), resource.Fields.end(), [container](const Field_Resource& r) {
    return r.Container == container && r.Cell.Row > 0;
  });
  if (!placed) grid->setColumnStretch(1, 1);
}

// A dialog's form: its fields, which scroll when they do not fit, over the bottom row of
// push buttons, which stays in view. A tab page's form has no scrolling of its own.
QWidget* Build_Form(Qt_State& s, Dialog_View& view, const Dialog_Resource& resource) {
  const Dialog_Record* record = Model_Dialog(view.Id);
  const bool page = record && record->Owner != 0;
  auto* form = new QWidget;
  auto* outer = new QVBoxLayout(form);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* grid = new QGridLayout;
  column->addLayout(grid);
  column->addStretch(1);
  auto* buttons_row = new QWidget;
  auto* buttons = new QHBoxLayout(buttons_row);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch(1);
  view.Pages.clear();
  Lay_Out(s, view, resource, 0, grid, buttons);
  // A box of lines takes the height the form leaves.
  if (std::any_of(resource.Fields.begin(), resource.Fields.end(),
                  [](const Field_Resource& r) { return r.Container == 0 && r.Kind == Field_Kind::Text && r.Multi_Line; })) {
    column->setStretch(0, 1);
    column->setStretch(1, 0);
  }
  if (page) {
    outer->addWidget(content, 1);
  } else {
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new Form_Scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    content->setContentsMargins(9, 9, 9, 0);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    buttons_row->setContentsMargins(9, 0, 9, 9);
  }
  outer->addWidget(buttons_row);
  buttons_row->setVisible(buttons->count() > 1);
  view.Content = content;
  view.Buttons = buttons_row;
  return form;
}

// The bottom row of push buttons of a dialog, when it is wider than `width`, laid out on as
// many rows as it needs, each right-aligned and filled in order, so that every button (OK
// and Cancel come last) stands within the window. The row's width counts the margins of
// the row itself: a row wider than the window it was fitted to makes the window's minimum
// width the larger, and the window, asked first at the narrower width, may then be laid
// out at either, its buttons squeezed below their captions.
void Wrap_Buttons(Dialog_View& view, int width) {
  QWidget* row = view.Buttons;
  auto* line = row ? qobject_cast<QHBoxLayout*>(row->layout()) : nullptr;
  if (!line || row->isHidden() || row->sizeHint().width() <= width) return;
  std::vector<QWidget*> buttons;
  for (int i = 0; i < line->count(); ++i)
    if (QWidget* w = line->itemAt(i)->widget()) buttons.push_back(w);
  const QMargins margins = line->contentsMargins();
  const QMargins edge = row->contentsMargins();
  const int spacing = std::max(line->spacing(), 0);
  delete line;  // the buttons stay children of the row
  auto* rows = new QVBoxLayout(row);
  rows->setContentsMargins(margins);
  QHBoxLayout* current = nullptr;
  int used = 0;
  const int room = width - margins.left() - margins.right() - edge.left() - edge.right();
  for (QWidget* b : buttons) {
    const int w = b->sizeHint().width();
    if (!current || used + spacing + w > room) {
      current = new QHBoxLayout;
      current->addStretch(1);
      rows->addLayout(current);
      used = 0;
    }
    current->addWidget(b);
    used += (used > 0 ? spacing : 0) + w;
  }
}

// The form of `view` made to ask afresh for the room of its fields: the changes that they
// posted (tab titles set, a grid filled) are laid out now, and its scroll area, which does
// not pass such a change on, is asked again.
void Refresh_Form_Hint(const Dialog_View& view) {
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (view.Content)
    for (QLayout* layout : view.Content->findChildren<QLayout*>()) layout->invalidate();
  if (view.Form && view.Form->layout()) {
    view.Form->layout()->invalidate();
    view.Form->layout()->activate();
  }
}

// The size of a dialog shown on its own: what its form asks for (its fields, the spacing
// and its row of push buttons; at least the resource's size), never more than the screen's
// room; fields that do not fit scroll, a scroll bar taking its room from the fields.
QSize Dialog_Window_Size(const Dialog_View& view, const Dialog_Resource* resource, const QRect& room) {
  Refresh_Form_Hint(view);
  const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QSize want = view.Form ? view.Form->sizeHint() : QSize(200, 100);
  if (resource) want = want.expandedTo(QSize(resource->Width, resource->Height));
  // The frame and title of the window take a little of the screen.
  const QSize most(std::max(room.width() - 16, 100), std::max(room.height() - 48, 100));
  if (want.height() > most.height()) want.rwidth() += bar;
  if (want.width() > most.width()) want.rheight() += bar;
  return want.boundedTo(most);
}

// Moves `window` within `room` where its frame would pass an edge of it.
void Keep_Within(QWidget* window, const QRect& room) {
  const QRect frame = window->frameGeometry();
  const int x = std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
  const int y = std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
  if (x != frame.x() || y != frame.y()) window->move(window->pos() + QPoint(x - frame.x(), y - frame.y()));
}

// A dialog on its own whose fields came to ask for more room than when it was fitted (a grid
// filled with wider values) grows to show them, within the screen; it never shrinks.
void Grow_To_Form(Dialog_View& view, const Dialog_Resource* resource) {
  if (!view.Window || !view.Form) return;
  Refresh_Form_Hint(view);
  const QSize asked = view.Form->sizeHint();
  if (asked.width() <= view.Asked.width() && asked.height() <= view.Asked.height()) return;
  view.Asked = view.Asked.expandedTo(asked);
  QScreen* screen = view.Window->screen() ? view.Window->screen() : QApplication::primaryScreen();
  const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  const QSize want = view.Window->size().expandedTo(Dialog_Window_Size(view, resource, room));
  if (want == view.Window->size()) return;
  view.Window->resize(want);
  Keep_Within(view.Window, room);
}

void Sync_Tree(Field_View& view, QTreeWidget* tree, const Field_Record& f) {
  std::string shape;
  for (const Node_Record& n : f.Nodes) shape += std::to_string(n.Parent) + "\x1f" + n.Text + "\x1e";
  if (shape != view.Shape) {
    tree->clear();
    std::vector<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < f.Nodes.size(); ++i) {
      const Node_Record& n = f.Nodes[i];
      QTreeWidgetItem* item = n.Parent >= 1 && n.Parent <= static_cast<int32_t>(items.size())
                                  ? new QTreeWidgetItem(items[static_cast<std::size_t>(n.Parent - 1)])
                                  : new QTreeWidgetItem(tree);
      item->setText(0, Q(n.Text));
      item->setData(0, Qt::UserRole, static_cast<int>(i + 1));
      items.push_back(item);
    }
    tree->expandAll();
    view.Shape = shape;
  }
  QTreeWidgetItem* want = nullptr;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toInt() == f.Option) want = *it;
  }
  if (tree->currentItem() != want) {
    if (want) tree->setCurrentItem(want);
    else tree->setCurrentItem(nullptr);
  }
}

Qt::ItemFlags Cell_Flags(Field_State state, bool check) {
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (state == Field_State::Disabled) return Qt::ItemIsSelectable;
  if (state == Field_State::Enabled) flags |= check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return flags;
}

void Sync_Grid(Qt_State& s, int32_t dialog, int32_t field, Field_View& view, Kit_Table* table,
               const Field_Record& f) {
  const Grid_Record& g = f.Grid;
  std::string shape = std::to_string(g.Rows.size()) + ":";
  for (const Grid_Column_Resource& c : g.Columns) {
    shape += c.Label + "\x1f" + std::to_string(static_cast<int>(c.Kind)) + "\x1f";
    for (const std::string& item : c.Items) shape += item + "\x1d";
    shape += "\x1e";
  }
  const int rows = static_cast<int>(g.Rows.size()), columns = static_cast<int>(g.Columns.size());
  const bool rebuilt = shape != view.Shape;
  if (rebuilt) {
    table->clear();
    table->setRowCount(rows);
    table->setColumnCount(columns);
    QStringList labels;
    for (const Grid_Column_Resource& c : g.Columns) labels << Q(c.Label);
    table->setHorizontalHeaderLabels(labels);
    for (int c = 0; c < columns; ++c) {
      const Grid_Column_Resource& col = g.Columns[static_cast<std::size_t>(c)];
      table->setColumnWidth(c, std::max(col.Width, 4) * table->fontMetrics().averageCharWidth() + 12);
      for (int r = 0; r < rows; ++r) {
        if (col.Kind == Cell_Kind::List) {
          auto* combo = new QComboBox;
          for (const std::string& item : col.Items) combo->addItem(Q(item));
          QObject::connect(combo, &QComboBox::currentIndexChanged, [&s, dialog, field, c, r](int index) {
            Event_Type e = Field_Event(dialog, field, Event_Action::Set_Cell);
            e.Column = c + 1;
            e.Row = r + 1;
            e.Text = std::to_string(index + 1);
            Push(s, std::move(e));
          });
          table->setCellWidget(r, c, combo);
        } else {
          table->setItem(r, c, new QTableWidgetItem);
        }
      }
    }
    view.Shape = shape;
    view.Cells.clear();
    view.Row_Labels.clear();
  }
  if (s.Grids_Edited.erase({dialog, field})) view.Cells.clear();
  const auto same = [](const Cell_Record& a, const Cell_Record& b) {
    return a.Text == b.Text && a.Check == b.Check && a.Option == b.Option && a.State == b.State &&
           a.Foreground == b.Foreground && a.Background == b.Background;
  };
  const bool cached = view.Cells.size() == g.Rows.size();
  bool changed = !cached || view.Row_Labels != g.Row_Labels;
  for (int r = 0; r < rows; ++r) {
    const std::string& label = g.Row_Labels[static_cast<std::size_t>(r)];
    if (view.Row_Labels.size() != g.Row_Labels.size() || view.Row_Labels[static_cast<std::size_t>(r)] != label) {
      table->setVerticalHeaderItem(r, new QTableWidgetItem(label.empty() ? QString::number(r + 1) : Q(label)));
    }
    for (int c = 0; c < columns; ++c) {
      const Cell_Record& cell = g.Rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (cached && same(cell, view.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])) continue;
      changed = true;
      const Cell_Kind kind = g.Columns[static_cast<std::size_t>(c)].Kind;
      if (kind == Cell_Kind::List) {
        auto* combo = static_cast<QComboBox*>(table->cellWidget(r, c));
        if (!combo) continue;
        if (combo->currentIndex() != cell.Option - 1) combo->setCurrentIndex(cell.Option - 1);
        combo->setEnabled(cell.State == Field_State::Enabled);
        combo->setVisible(cell.State != Field_State::Hidden);
        continue;
      }
      QTableWidgetItem* item = table->item(r, c);
      if (!item) continue;
      const bool check = kind == Cell_Kind::Check;
      const Qt::ItemFlags flags = Cell_Flags(cell.State, check);
      if (item->flags() != flags) item->setFlags(flags);
      if (check) {
        const Qt::CheckState want_check = cell.Check ? Qt::Checked : Qt::Unchecked;
        if (item->data(Qt::CheckStateRole).isNull() || item->checkState() != want_check)
          item->setCheckState(want_check);
      } else {
        const QString text = cell.State == Field_State::Hidden ? QString() : Q(cell.Text);
        if (item->text() != text) item->setText(text);
      }
      const QBrush fore = cell.Foreground >= 0 ? QBrush(Field_Colour(cell.Foreground)) : QBrush();
      const QBrush back = cell.Background >= 0 ? QBrush(Field_Colour(cell.Background)) : QBrush();
      if (item->foreground() != fore) item->setForeground(fore);
      if (item->background() != back) item->setBackground(back);
    }
  }
  if (rebuilt || changed) table->Fit_Columns(g.Columns);
  if (!changed) return;
  view.Cells = g.Rows;
  view.Row_Labels = g.Row_Labels;
}

// Sets the choices of a combo or list box when they are not `items` already.
template <class Box, class Text_Of>
void Sync_Choices(Box* box, const std::vector<std::string>& items, Text_Of text_of) {
  QStringList want, shown;
  for (const std::string& item : items) want << Q(item);
  for (int i = 0; i < box->count(); ++i) shown << text_of(i);
  if (shown == want) return;
  box->clear();
  box->addItems(want);
}

void Sync_Field(Qt_State& s, int32_t dialog, int32_t id, Field_View& view, const Field_Record& f) {
  QWidget* w = view.Widget;
  if (!w) return;
  const bool hidden = f.State == Field_State::Hidden;
  if (w->isHidden() != hidden) w->setHidden(hidden);
  if (view.Caption && view.Caption->isHidden() != hidden) view.Caption->setHidden(hidden);
  const bool enabled = f.State == Field_State::Enabled || f.State == Field_State::Read_Only;
  if (w->isEnabled() != enabled && view.Kind != Field_Kind::Label) w->setEnabled(enabled);
  // The field's colours over the style's; -1 keeps (or gives back) the style's own.
  QPalette palette = QApplication::palette(w);
  if (f.Foreground >= 0) palette.setColor(QPalette::Text, Field_Colour(f.Foreground));
  if (f.Foreground >= 0) palette.setColor(QPalette::WindowText, Field_Colour(f.Foreground));
  if (f.Background >= 0) palette.setColor(QPalette::Base, Field_Colour(f.Background));
  // A push button painted in a colour shows it on its face.
  if (f.Background >= 0 && view.Kind == Field_Kind::Push_Button) palette.setColor(QPalette::Button, Field_Colour(f.Background));
  if (palette != w->palette()) w->setPalette(palette);
  const QString text = Q(f.Text);
  const Field_Resource& r = f.Resource;
  switch (view.Kind) {
    case Field_Kind::Label:
    case Field_Kind::Group_Box: {
      // A group box that holds fields is a frame, whose text is its title.
      if (auto* box = qobject_cast<QGroupBox*>(w)) {
        if (!text.isEmpty() && box->title() != text) box->setTitle(text);
        break;
      }
      auto* label = static_cast<QLabel*>(w);
      if (label->text() != text) label->setText(text);
      break;
    }
    case Field_Kind::Text:
    case Field_Kind::Integer:
    case Field_Kind::Real: {
      if (view.Multi_Line) {
        auto* box = static_cast<QPlainTextEdit*>(w);
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (box->toPlainText() != lines) box->setPlainText(lines);
        box->setReadOnly(f.State == Field_State::Read_Only);
        break;
      }
      if (auto* spin = dynamic_cast<Kit_Real_Spin*>(w)) {
        spin->Set_Resource(f.Resource);
        if (spin->Edit()->text() != text) spin->Edit()->setText(text);
        spin->setReadOnly(f.State == Field_State::Read_Only);
        break;
      }
      auto* edit = static_cast<QLineEdit*>(w);
      if (edit->text() != text) {
        edit->setText(text);
        // A text longer than the field shows its start, as a form is read, not its end.
        if (!edit->hasFocus()) edit->setCursorPosition(0);
      }
      edit->setReadOnly(f.State == Field_State::Read_Only);
      break;
    }
    case Field_Kind::Check: {
      auto* box = static_cast<QCheckBox*>(w);
      if (box->isChecked() != f.Check) box->setChecked(f.Check);
      if (box->text() != text) box->setText(text);
      break;
    }
    case Field_Kind::Radio: {
      auto* button = static_cast<QRadioButton*>(w);
      if (button->isChecked() != f.Check) button->setChecked(f.Check);
      if (button->text() != text) button->setText(text);
      break;
    }
    case Field_Kind::Combo: {
      auto* combo = static_cast<QComboBox*>(w);
      Sync_Choices(combo, f.Items, [combo](int i) { return combo->itemText(i); });
      if (combo->currentIndex() != f.Option - 1) combo->setCurrentIndex(f.Option - 1);
      break;
    }
    case Field_Kind::List: {
      auto* list = static_cast<QListWidget*>(w);
      Sync_Choices(list, f.Items, [list](int i) { return list->item(i)->text(); });
      if (list->currentRow() != f.Option - 1) list->setCurrentRow(f.Option - 1);
      break;
    }
    case Field_Kind::Spin: {
      auto* spin = static_cast<Kit_Spin*>(w);
      spin->Set_Bounds(r.Min, r.Max);
      if (spin->text() != text) spin->setValue(To_Int(f.Text, spin->value()));
      break;
    }
    case Field_Kind::Track_Bar: {
      auto* slider = static_cast<QSlider*>(w);
      if (r.Min < r.Max && (slider->minimum() != r.Min || slider->maximum() != r.Max)) slider->setRange(r.Min, r.Max);
      const int32_t v = To_Int(f.Text, slider->value());
      if (slider->value() != v) slider->setValue(v);
      break;
    }
    case Field_Kind::Progress: {
      auto* bar = static_cast<QProgressBar*>(w);
      const int32_t min = r.Min < r.Max ? r.Min : 0, max = r.Min < r.Max ? r.Max : 100;
      if (bar->minimum() != min || bar->maximum() != max) bar->setRange(min, max);
      const int32_t v = std::clamp(To_Int(f.Text, min), min, max);
      if (bar->value() != v) bar->setValue(v);
      break;
    }
    case Field_Kind::Tabs: {
      if (auto* pages = qobject_cast<QTabWidget*>(w)) {
        bool retitled = false;
        for (int i = 0; i < pages->count(); ++i) {
          const auto at = static_cast<std::size_t>(i);
          if (at < f.Items.size() && pages->tabText(i) != Q(f.Items[at])) {
            pages->setTabText(i, Q(f.Items[at]));
            retitled = true;
          }
          const bool on = at >= f.Page_States.size() || f.Page_States[at] == Field_State::Enabled;
          if (pages->isTabEnabled(i) != on) pages->setTabEnabled(i, on);
        }
        if (f.Option >= 1 && pages->currentIndex() != f.Option - 1) pages->setCurrentIndex(f.Option - 1);
        // A tab bar not yet shown keeps its new titles to itself: its form is told that the
        // tabs ask for another width.
        if (retitled) pages->updateGeometry();
        break;
      }
      auto* tabs = static_cast<QTabBar*>(w);
      bool same = tabs->count() == static_cast<int>(f.Items.size());
      for (int i = 0; same && i < tabs->count(); ++i) same = tabs->tabText(i) == Q(f.Items[static_cast<std::size_t>(i)]);
      if (!same) {
        while (tabs->count() > 0) tabs->removeTab(0);
        for (const std::string& item : f.Items) tabs->addTab(Q(item));
      }
      if (f.Option >= 1 && tabs->currentIndex() != f.Option - 1) tabs->setCurrentIndex(f.Option - 1);
      break;
    }
    case Field_Kind::Picture: {
      auto* label = static_cast<QLabel*>(w);
      // A picture file is told apart from the icon of the same name, and from an earlier
      // version of itself, by a digest of its bytes.
      const QString key =
          f.Picture_File.empty()
              ? text
              : text + "|" +
                    QString::number(std::hash<std::string_view>{}(std::string_view(
                        reinterpret_cast<const char*>(f.Picture_File.data()), f.Picture_File.size())));
      if (label->property("kit_icon").toString() != key) {
        if (f.Picture_File.empty()) {
          const QPixmap pixmap = Icon_Pixmap(f.Text);
          label->setPixmap(pixmap.isNull() ? QPixmap() : pixmap.scaled(pixmap.size() * 2));
        } else {
          QPixmap pixmap;
          pixmap.loadFromData(f.Picture_File.data(), static_cast<uint>(f.Picture_File.size()));
          const QSize room(f.Resource.Width > 0 ? f.Resource.Width : pixmap.width(),
                           f.Resource.Height > 0 ? f.Resource.Height : pixmap.height());
          label->setPixmap(pixmap.isNull() ? QPixmap()
                                           : pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        label->setProperty("kit_icon", key);
      }
      break;
    }
    case Field_Kind::Tree: Sync_Tree(view, static_cast<QTreeWidget*>(w), f); break;
    case Field_Kind::Grid: Sync_Grid(s, dialog, id, view, static_cast<Kit_Table*>(w), f); break;
    case Field_Kind::Push_Button: {
      auto* button = static_cast<QPushButton*>(w);
      if (button->text() != text) button->setText(text);
      break;
    }
  }
}

void Sync_Form(Qt_State& s, Dialog_View& view) {
  const Dialog_Record* d = Model_Dialog(view.Id);
  if (!d) return;
  for (auto& [id, field] : view.Fields) {
    const auto it = d->Fields.find(id);
    if (it != d->Fields.end()) Sync_Field(s, view.Id, id, field, it->second);
  }
}

Dialog_View& Dialog_Form(Qt_State& s, int32_t dialog) {
  Dialog_View& view = s.Dialogs[dialog];
  view.Id = dialog;
  if (!view.Form) {
    view.Fields.clear();
    const Dialog_Resource* r = Find_Resource(dialog);
    view.Form = r ? Build_Form(s, view, *r) : new QWidget;
    Sync_Form(s, view);
  }
  return view;
}

// ---- Windows ----

// The window a box or chooser stands over: the dialog in front, else the main window of
// the kit that runs (never a window of a kit closed before, which Qt may still hold).
QWidget* Parent_For_Boxes() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (Current) {
    const auto it = Current->Windows.find(Main_Window);
    if (it != Current->Windows.end() && it->second.Top) return it->second.Top;
  }
  return nullptr;
}

void Build_Content(Qt_State& s, Window_View& view, const Window_Record& w);

// Takes a widget away: hidden at once, deleted when Qt is next served (it may be the
// sender of the signal being handled).
void Dispose(QWidget* w) {
  if (!w) return;
  w->hide();
  w->deleteLater();
}

// Drops the views (and top-level windows) of the windows that are `gone`.
template <class Gone>
void Drop_Windows(Qt_State& s, Gone gone) {
  for (auto it = s.Windows.begin(); it != s.Windows.end();) {
    if (!gone(it->first)) {
      ++it;
      continue;
    }
    Dispose(it->second.Top);
    it = s.Windows.erase(it);
  }
}

void Clear_Holder(Window_View& view) {
  Dispose(view.Shown);
  view.Shown = nullptr;
  view.Picture = nullptr;
  view.Text = nullptr;
}

void Place(Window_View& view, QWidget* content) {
  view.Shown = content;
  if (view.Top) {
    view.Top->Set_Client(content);
  } else if (view.Holder) {
    // Between a pane's toolbars and its status bar.
    auto* layout = static_cast<QVBoxLayout*>(view.Holder->layout());
    const int at = view.Pane_Status ? layout->indexOf(view.Pane_Status.data()) : layout->count();
    layout->insertWidget(at < 0 ? layout->count() : at, content, 1);
  }
}

void Build_Content(Qt_State& s, Window_View& view, const Window_Record& w) {
  Content kind = Content::Canvas;
  if (!w.Panes.empty()) kind = Content::Split;
  else if (w.Content_Dialog != 0 && Model_Dialog(w.Content_Dialog)) kind = Content::Dialog;
  else if (w.Text_Pane) kind = Content::Text;
  const bool same = view.Kind == kind && view.Shown && (kind != Content::Split || view.Panes == w.Panes) &&
                    (kind != Content::Dialog || view.Dialog == w.Content_Dialog);
  if (same) return;
  if (view.Top && view.Shown && view.Top->centralWidget() == view.Shown) view.Top->takeCentralWidget();
  if (kind == Content::Dialog && view.Kind == Content::Dialog && view.Shown) {
    // The form belongs to the dialog's view: it is handed back, not deleted here.
    view.Shown->setParent(nullptr);
    view.Shown = nullptr;
  }
  Clear_Holder(view);
  view.Kind = kind;
  view.Panes.clear();
  view.Dialog = 0;
  switch (kind) {
    case Content::Canvas: {
      auto* canvas = new Canvas(w.Id);
      view.Picture = canvas;
      view.Picture_Dirty = true;
      Place(view, canvas);
      break;
    }
    case Content::Text: {
      auto* text = new QPlainTextEdit;
      text->setFont(QFont("DejaVu Sans Mono", 10));
      text->setLineWrapMode(QPlainTextEdit::NoWrap);
      const int32_t id = w.Id;
      QObject::connect(text, &QPlainTextEdit::textChanged, [&s, id, text] {
        if (s.Syncing) return;
        const Window_Record* record = Model_Window(id);
        if (!record || record->Read_Only) return;
        // What the user typed becomes the editor's text (saving writes it); the pane shows
        // it already.
        Event_Type e = Message_Event(Message_Kind::None, id);
        e.Action = Event_Action::Edit_Text;
        e.Text = Edited_Text(record->Text, text->toPlainText());
        Window_View& shown = s.Windows[id];
        shown.Shown_Length = shown.Model_Length = e.Text.size();
        shown.Text_Replaced = false;
        Push(s, std::move(e));
      });
      view.Text = text;
      view.Text_Dirty = true;
      view.Text_Replaced = true;
      Place(view, text);
      break;
    }
    case Content::Split: {
      // Side by side when the panes have the window's height, else one above the other.
      const Window_Record* first = Model_Window(w.Panes.front());
      const bool across = first && first->Height == w.Height && first->Width < w.Width;
      auto* split = new QSplitter(across ? Qt::Horizontal : Qt::Vertical);
      QList<int> sizes;
      for (int32_t pane : w.Panes) {
        const Window_Record* p = Model_Window(pane);
        auto* holder = new Kit_Pane(pane);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        split->addWidget(holder);
        sizes << (p ? (across ? p->Width : p->Height) : 1);
        Window_View& pv = s.Windows[pane];
        pv.Id = pane;
        pv.Holder = holder;
        pv.Kind = Content::None;
        pv.Shown = nullptr;
        // Bars of the pane's last holder went with it.
        pv.Toolbars.clear();
        pv.Tool_Actions.clear();
        pv.Pane_Bars.clear();
        pv.Status.clear();
        pv.Pane_Status = nullptr;
        if (p) Build_Content(s, pv, *p);
      }
      split->setSizes(sizes);
      view.Panes = w.Panes;
      Place(view, split);
      break;
    }
    case Content::Dialog: {
      Dialog_View& d = Dialog_Form(s, w.Content_Dialog);
      view.Dialog = w.Content_Dialog;
      // A window never grows wider than its row of push buttons: a row wider than the screen
      // is laid out on more rows, as a dialog's on its own.
      const QScreen* screen = QApplication::primaryScreen();
      Wrap_Buttons(d, std::max((screen ? screen->availableGeometry().width() : 1280) - 16, 100));
      Place(view, d.Form);
      d.Form->show();
      break;
    }
    case Content::None: break;
  }
}

// A menu entry knows its command and the text it was made with: the text it shows until
// the program renames the command (another entry of the same command keeps its own).
void Mark_Menu_Action(QAction* action, int32_t command, const std::string& text) {
  action->setProperty("kit_command", command);
  action->setProperty("kit_text", Q(text));
}

void Add_Menu_Items(Qt_State& s, Window_View& view, QMenu* menu, QMenuBar* bar,
                    const std::vector<Menu_Item_Resource>& items) {
  for (const Menu_Item_Resource& r : items) {
    if (!r.Items.empty() || (r.Command == 0 && !r.Text.empty())) {
      QMenu* popup = menu ? menu->addMenu(Q(r.Text)) : bar->addMenu(Q(r.Text));
      Add_Menu_Items(s, view, popup, nullptr, r.Items);
      continue;
    }
    if (r.Command <= 0) {
      if (menu) menu->addSeparator();
      continue;
    }
    QAction* action = menu ? menu->addAction(Q(r.Text)) : bar->addAction(Q(r.Text));
    action->setStatusTip(Q(r.Help));
    Mark_Menu_Action(action, r.Command, r.Text);
    const int32_t window = view.Id, command = r.Command;
    QObject::connect(action, &QAction::triggered,
                     [&s, window, command] { Push(s, Message_Event(Message_Kind::Command, window, command)); });
    view.Menu_Actions[command].push_back(action);
    view.Menu_Of[command] = menu;
  }
}

Kit_Main* Make_Top(Qt_State& s, Window_View& view, const Window_Record& w) {
  auto* top = new Kit_Main(w.Id);
  top->setAttribute(Qt::WA_DeleteOnClose, false);
  top->setWindowTitle(Q(w.Title));
  if (w.Style & Style_On_Top) top->setWindowFlag(Qt::WindowStaysOnTopHint);
  if (!(w.Style & Style_Min_Max)) top->setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  top->resize(w.Width, w.Height);
  // Where the kit placed it (the kit centres a window not placed by the program), so that
  // what the program reads of its windows' places is where they stand.
  top->move(w.X, w.Y);
  view.Top = top;
  view.Holder = top;
  // Keys of the program's accelerators give their commands in every window with a menu.
  if (w.Menu != 0 || w.Parent < 0) {
    for (const Accelerator_Resource& a : Model().Resources.Accelerators) {
      auto* shortcut = new QShortcut(QKeySequence(Q(a.Key)), top);
      const int32_t window = w.Id;
      const std::string key = a.Key;
      QObject::connect(shortcut, &QShortcut::activated, [&s, window, key] {
        Event_Type e = Message_Event(Message_Kind::None, window);
        e.Action = Event_Action::Accelerator;
        e.Text = key;
        Push(s, std::move(e));
      });
    }
  }
  return top;
}

void Fill_Toolbar(Qt_State& s, Window_View& view, QToolBar* toolbar, int32_t window, const Toolbar_Record* bar,
                  int32_t id);
void Sync_Action_States(Window_View& view);

void Sync_Menus(Qt_State& s, Window_View& view, const Window_Record& w) {
  const Model_Type& kit = Model();
  if (view.Menu != w.Menu) {
    view.Top->menuBar()->clear();
    view.Menu_Actions.clear();
    view.Menu_Of.clear();
    for (const Menu_Resource& m : kit.Resources.Menus) {
      if (m.Id == w.Menu) Add_Menu_Items(s, view, nullptr, view.Top->menuBar(), m.Items);
    }
    view.Menu = w.Menu;
  }
  // Entries added at run time go after the entry they were added beside.
  for (const auto& [command, beside] : s.Added_Beside) {
    const auto item = kit.Items.find(command);
    if (item == kit.Items.end() || view.Menu_Actions.count(command)) continue;
    const auto& holders = item->second.Windows;
    if (std::find(holders.begin(), holders.end(), w.Id) == holders.end()) continue;
    QMenu* menu = view.Menu_Of.count(beside) ? view.Menu_Of[beside].data() : nullptr;
    QAction* action = menu ? menu->addAction(Q(item->second.Text)) : view.Top->menuBar()->addAction(Q(item->second.Text));
    Mark_Menu_Action(action, command, item->second.Text);
    const int32_t window = w.Id, cmd = command;
    QObject::connect(action, &QAction::triggered,
                     [&s, window, cmd] { Push(s, Message_Event(Message_Kind::Command, window, cmd)); });
    view.Menu_Actions[command].push_back(action);
    view.Menu_Of[command] = menu;
  }
  QMenuBar* menu_bar = view.Top->menuBar();
  // A window without a menu bar shows none, not an empty strip.
  const bool bar_shown = !menu_bar->actions().isEmpty();
  if (menu_bar->isHidden() == bar_shown) menu_bar->setHidden(!bar_shown);
  // Toolbars: built again when the window's toolbars changed, one row each.
  if (view.Toolbars != w.Toolbars) {
    for (QToolBar* old : view.Top->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
      view.Top->removeToolBar(old);
      old->deleteLater();
    }
    view.Tool_Actions.clear();
    view.Toolbars.clear();
  }
  for (std::size_t i = view.Toolbars.size(); i < w.Toolbars.size(); ++i) {
    const auto bar = kit.Toolbars.find(w.Toolbars[i]);
    if (i > 0) view.Top->addToolBarBreak();
    QToolBar* toolbar = view.Top->addToolBar(QString::number(w.Toolbars[i]));
    Fill_Toolbar(s, view, toolbar, w.Id, bar == kit.Toolbars.end() ? nullptr : &bar->second, w.Toolbars[i]);
    view.Toolbars.push_back(w.Toolbars[i]);
  }
  Sync_Action_States(view);
}

// The buttons of toolbar resource `id` on `toolbar`, giving their commands from `window`.
void Fill_Toolbar(Qt_State& s, Window_View& view, QToolBar* toolbar, int32_t window, const Toolbar_Record* bar,
                  int32_t id) {
  toolbar->setIconSize(QSize(16, 16));
  toolbar->setMovable(false);
  // A button's tooltip shows also while its window is not the active one (after a dialog
  // closed, or on a desktop that activates no window), as a palette's does.
  toolbar->window()->setAttribute(Qt::WA_AlwaysShowToolTips);
  if (!bar) return;
  for (const Tool_Button_Resource& b : bar->Buttons) {
    if (b.Command <= 0) {
      toolbar->addSeparator();
      continue;
    }
    QAction* action = toolbar->addAction(QIcon(Icon_Pixmap(b.Icon)), Q(b.Tooltip));
    const int32_t command = b.Command;
    QObject::connect(action, &QAction::triggered,
                     [&s, window, command] { Push(s, Message_Event(Message_Kind::Command, window, command)); });
    action->setProperty("kit_toolbar", id);
    view.Tool_Actions[command].push_back(action);
  }
}

// States, texts and tooltips of the entries and buttons of a window or pane.
void Sync_Action_States(Window_View& view) {
  const Model_Type& kit = Model();
  for (auto* table : {&view.Menu_Actions, &view.Tool_Actions}) {
    const bool menu = table == &view.Menu_Actions;
    for (auto& [command, actions] : *table) {
      const auto item = kit.Items.find(command);
      for (const QPointer<QAction>& action : actions) {
        if (!action) continue;
        const bool exists = item != kit.Items.end();
        if (action->isVisible() != exists) action->setVisible(exists);
        if (!exists) continue;
        const Item_Record& it = item->second;
        if (action->isEnabled() == it.Greyed) action->setEnabled(!it.Greyed);
        if (it.Checked && !action->isCheckable()) action->setCheckable(true);
        if (action->isCheckable() && action->isChecked() != it.Checked) action->setChecked(it.Checked);
        if (menu) {
          const QString text = it.Renamed ? Q(it.Text) : action->property("kit_text").toString();
          if (action->text() != text) action->setText(text);
        }
        if (!menu) {
          const QString tip = Q(Tooltip(action->property("kit_toolbar").toInt(), command));
          if (action->toolTip() != tip) action->setToolTip(tip);
        }
      }
    }
  }
}

void Sync_Status(Window_View& view, const Window_Record& w) {
  if (w.Status_Widths.empty() && !(w.Style & Style_Status_Bar)) return;
  QStatusBar* bar = view.Top->statusBar();
  if (view.Status.size() != w.Status_Widths.size()) {
    for (QPointer<QLabel>& label : view.Status) delete label.data();
    view.Status.clear();
    for (int32_t width : w.Status_Widths) {
      auto* label = new QLabel;
      bar->addWidget(label, width);
      view.Status.push_back(label);
    }
  }
  for (std::size_t i = 0; i < view.Status.size() && i < w.Status_Texts.size(); ++i) {
    if (view.Status[i] && view.Status[i]->text() != Q(w.Status_Texts[i])) view.Status[i]->setText(Q(w.Status_Texts[i]));
  }
}

void Sync_Pane_Bars(Qt_State& s, Window_View& view, const Window_Record& w);

void Sync_Window_Content(Qt_State& s, Window_View& view, const Window_Record& w) {
  Build_Content(s, view, w);
  if (view.Picture && view.Picture_Dirty) {
    view.Picture_Dirty = false;
    // On a screen of more device pixels than pixels the picture is drawn again at that
    // scale, not stretched.
    const double ratio = view.Picture->devicePixelRatioF();
    view.Picture->Set_Image(ratio > 1.0 ? Window_Image(w.Id, ratio) : Window_Image(w.Id), ratio > 1.0 ? ratio : 1.0);
  }
  if (view.Text && view.Text_Dirty) {
    view.Text_Dirty = false;
    // Lines appended (a log, the info window) are added at the end, as the model's
    // changes told; any other change replaces the text.
    if (!view.Text_Replaced && view.Model_Length == w.Text.size() && view.Shown_Length <= view.Model_Length) {
      if (view.Model_Length > view.Shown_Length) {
        QTextCursor end(view.Text->document());
        end.movePosition(QTextCursor::End);
        end.insertText(Q(w.Text.substr(view.Shown_Length)));
        view.Text->moveCursor(QTextCursor::End);
      }
    } else {
      view.Text->setPlainText(Q(w.Text));
      view.Text->moveCursor(QTextCursor::End);
    }
    view.Shown_Length = view.Model_Length = w.Text.size();
    view.Text_Replaced = false;
    if (view.Text->isReadOnly() != w.Read_Only) view.Text->setReadOnly(w.Read_Only);
  }
  for (int32_t pane : view.Panes) {
    const Window_Record* p = Model_Window(pane);
    if (!p) continue;
    Sync_Pane_Bars(s, s.Windows[pane], *p);
    Sync_Window_Content(s, s.Windows[pane], *p);
  }
}

// The toolbars and status bar of a pane, in its holder above and below its content.
void Sync_Pane_Bars(Qt_State& s, Window_View& view, const Window_Record& w) {
  if (!view.Holder) return;
  auto* layout = static_cast<QVBoxLayout*>(view.Holder->layout());
  const Model_Type& kit = Model();
  if (view.Toolbars != w.Toolbars || s.Menus_Dirty) {
    if (view.Toolbars != w.Toolbars) {
      for (QPointer<QToolBar>& old : view.Pane_Bars) Dispose(old);
      view.Pane_Bars.clear();
      view.Tool_Actions.clear();
      view.Toolbars.clear();
      for (std::size_t i = 0; i < w.Toolbars.size(); ++i) {
        const auto bar = kit.Toolbars.find(w.Toolbars[i]);
        auto* toolbar = new QToolBar;
        Fill_Toolbar(s, view, toolbar, w.Id, bar == kit.Toolbars.end() ? nullptr : &bar->second, w.Toolbars[i]);
        layout->insertWidget(static_cast<int>(i), toolbar);
        view.Pane_Bars.push_back(toolbar);
        view.Toolbars.push_back(w.Toolbars[i]);
      }
    }
    Sync_Action_States(view);
  }
  if (!w.Status_Widths.empty()) {
    if (!view.Pane_Status) {
      view.Pane_Status = new QStatusBar;
      view.Pane_Status->setSizeGripEnabled(false);
      layout->addWidget(view.Pane_Status);
      view.Status.clear();
    }
    if (view.Status.size() != w.Status_Widths.size()) {
      for (QPointer<QLabel>& label : view.Status) delete label.data();
      view.Status.clear();
      for (int32_t width : w.Status_Widths) {
        auto* label = new QLabel;
        view.Pane_Status->addWidget(label, width);
        view.Status.push_back(label);
      }
    }
    for (std::size_t i = 0; i < view.Status.size() && i < w.Status_Texts.size(); ++i)
      if (view.Status[i] && view.Status[i]->text() != Q(w.Status_Texts[i])) view.Status[i]->setText(Q(w.Status_Texts[i]));
  }
}

void Kit_Pane::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!isVisible() || !Current || !Window_Exists(pane_)) return;
  // The content's size: the pane less its bars (the layout places them first).
  const Window_View& view = Current->Windows[pane_];
  int height = e->size().height();
  for (const QPointer<QToolBar>& bar : view.Pane_Bars)
    if (bar) height -= bar->sizeHint().height();
  if (view.Pane_Status) height -= view.Pane_Status->sizeHint().height();
  const int width = e->size().width();
  height = std::max(height, 1);
  Report_Size(*Current, pane_, QSize(width, height));
}

bool Is_Pane(const Model_Type& kit, int32_t window) {
  for (const auto& [id, w] : kit.Windows) {
    if (std::find(w.Panes.begin(), w.Panes.end(), window) != w.Panes.end()) return true;
  }
  return false;
}

void Apply_Cursor(Qt_State& s, Cursor_Kind cursor) {
  if (s.Cursor == cursor) return;
  if (s.Cursor == Cursor_Kind::Busy) QApplication::restoreOverrideCursor();
  s.Cursor = cursor;
  const Qt::CursorShape shape = cursor == Cursor_Kind::Cross ? Qt::CrossCursor : Qt::ArrowCursor;
  if (cursor == Cursor_Kind::Busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  for (auto& [id, view] : s.Windows) {
    if (view.Picture) view.Picture->setCursor(shape);
  }
}

// The program's timers run as Qt's, so that a wait sleeps in Qt's event loop until a
// timer or the user wakes it.
void Sync_Timers(Qt_State& s, const Model_Type& kit) {
  for (auto it = s.Timers.begin(); it != s.Timers.end();) {
    it = kit.Timers.count(it->first) ? std::next(it) : s.Timers.erase(it);
  }
  for (const auto& [number, timer] : kit.Timers) {
    std::unique_ptr<QTimer>& t = s.Timers[number];
    if (t && t->interval() == timer.Milliseconds) continue;
    t = std::make_unique<QTimer>();
    const int32_t n = number;
    QObject::connect(t.get(), &QTimer::timeout, [&s, n] { Push(s, Message_Event(Message_Kind::Timer, Main_Window, n)); });
    t->start(timer.Milliseconds);
  }
}

void Sync_Widgets(Qt_State& s) {
  const Model_Type* kit = Shown_Model();
  if (!kit) return;
  Sync_Guard guard(s);
  Drop_Windows(s, [kit](int32_t id) { return kit->Windows.count(id) == 0; });  // windows that closed
  // Dialogs hidden or unloaded: their windows go, with the views of their tab pages; a
  // window's content stays with it.
  std::vector<int32_t> gone;
  for (const auto& [id, view] : s.Dialogs) {
    const Dialog_Record* d = Model_Dialog(id);
    if (d && d->Owner != 0) continue;  // a page goes with its dialog
    const bool content = d && d->Window >= 0 && kit->Windows.count(d->Window);
    if (d && ((d->Shown && view.Window) || content)) continue;
    gone.push_back(id);
  }
  for (int32_t id : gone) {
    const auto it = s.Dialogs.find(id);
    if (it == s.Dialogs.end()) continue;
    const std::vector<int32_t> pages = it->second.Pages;
    if (it->second.Window) {
      Dispose(it->second.Window);
    } else if (it->second.Form && !it->second.Form->parent()) {
      delete it->second.Form.data();
    }
    s.Dialogs.erase(it);
    for (int32_t page : pages) s.Dialogs.erase(page);
  }
  for (auto it = s.Dialogs.begin(); it != s.Dialogs.end();) it = it->second.Form ? std::next(it) : s.Dialogs.erase(it);
  // Windows: top-level ones with their menus and status bars, then every content.
  for (const auto& [id, w] : *&kit->Windows) {
    if (Is_Pane(*kit, id)) continue;
    Window_View& view = s.Windows[id];
    view.Id = id;
    const bool fresh = !view.Top;
    if (fresh) Make_Top(s, view, w);
    if (view.Top->windowTitle() != Q(w.Title)) view.Top->setWindowTitle(Q(w.Title));
    if (fresh || s.Menus_Dirty) Sync_Menus(s, view, w);
    Sync_Status(view, w);
    Sync_Window_Content(s, view, w);
    if (fresh) {
      if (w.Style & Style_Maximised) {
        view.Top->showMaximized();
      } else {
        // Fitted once shown, when the menu bar and toolbars have their heights.
        view.Top->show();
        view.Top->Fit_Client(w.Width, w.Height);
        if (!(w.Style & Style_Sizeable)) view.Top->setFixedSize(view.Top->size());
      }
    } else if (view.Placed && !view.Top->isMaximized()) {
      view.Top->move(w.X, w.Y);
      view.Top->Fit_Client(w.Width, w.Height);
    }
    view.Placed = false;
  }
  // Dialogs shown on their own.
  for (auto& [id, d] : kit->Dialogs) {
    // Tab pages are shown in their dialog's form.
    if (!d.Shown || d.Owner != 0 || (d.Window >= 0 && kit->Windows.count(d.Window))) continue;
    Dialog_View& view = Dialog_Form(s, id);
    // A title given while the dialog is shown (the phase that Add makes current) is its title.
    if (view.Window && view.Window->windowTitle() != Q(d.Title)) view.Window->setWindowTitle(Q(d.Title));
    if (!view.Window) {
      auto* window = new Kit_Dialog(id, s.Windows.count(Main_Window) ? s.Windows[Main_Window].Top.data() : nullptr);
      window->setWindowTitle(Q(d.Title));
      auto* layout = new QVBoxLayout(window);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(view.Form);
      QScreen* screen = window->screen() ? window->screen() : QApplication::primaryScreen();
      const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
      Wrap_Buttons(view, std::max(room.width() - 16, 100));
      window->resize(Dialog_Window_Size(view, Find_Resource(id), room));
      view.Asked = view.Form->sizeHint();
      if (d.Mode != Show_Mode::Modeless) window->setWindowModality(Qt::ApplicationModal);
      if (view.X >= 0 && view.Y >= 0) window->move(view.X, view.Y);
      view.Window = window;
      window->show();
      Keep_Within(window, room);
      window->raise();
      window->activateWindow();
    }
  }
  s.Menus_Dirty = false;
  // The fields the model changed since the last look; new forms were set whole.
  for (const auto& [dialog, field] : s.Dirty_Fields) {
    const auto view = s.Dialogs.find(dialog);
    const Dialog_Record* d = Model_Dialog(dialog);
    if (view == s.Dialogs.end() || !d) continue;
    const auto shown = view->second.Fields.find(field);
    const auto record = d->Fields.find(field);
    if (shown != view->second.Fields.end() && record != d->Fields.end())
      Sync_Field(s, dialog, field, shown->second, record->second);
  }
  if (!s.Dirty_Fields.empty()) {
    for (auto& [id, view] : s.Dialogs) Grow_To_Form(view, Find_Resource(id));
  }
  s.Dirty_Fields.clear();
  Apply_Cursor(s, kit->Cursor);
  Sync_Timers(s, *kit);
}

// The widgets brought up to date with the model. A window fitted or given other bars
// there may have a client area of another size than the program knows: it is told.
void Sync(Qt_State& s) {
  Sync_Widgets(s);
  for (auto& [id, view] : s.Windows) {
    if (view.Top) view.Top->Report_Client_Size();
  }
}

bool Anything_Shown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) return true;
  }
  return false;
}

std::optional<Event_Type> Pop(Qt_State& s) {
  if (s.Pending.empty()) return std::nullopt;
  Event_Type e = std::move(s.Pending.front());
  s.Pending.pop_front();
  return e;
}

std::optional<Event_Type> Next_Event(Qt_State& s, bool wait) {
  // The widgets are set from the model only once the user's queued actions reached it:
  // a field the user is typing in is not set back to what the model held before.
  if (std::optional<Event_Type> e = Pop(s)) return e;
  Sync(s);
  QApplication::processEvents(QEventLoop::AllEvents);
  if (std::optional<Event_Type> e = Pop(s)) return e;
  if (!wait) return std::nullopt;
  for (;;) {
    if (!Anything_Shown()) throw Kit_Failure("the program waits for the user, but it shows no window");
    s.Waiting = true;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    s.Waiting = false;
    if (std::optional<Event_Type> e = Pop(s)) return e;
  }
}

// While a program computes it calls on the backend at each of its checkpoints, perhaps
// thousands of times a second: the display is served at most once a frame (what changed
// meanwhile is shown then, or at the next wait).
bool Served_Lately(Qt_State& s) {
  const auto now = std::chrono::steady_clock::now();
  if (now - s.Last_Served < std::chrono::milliseconds(15)) return true;
  s.Last_Served = now;
  return false;
}

std::vector<Event_Type> Repaint_Events(Qt_State& s) {
  if (Served_Lately(s)) return {};
  Sync(s);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  std::vector<Event_Type> events;
  for (auto it = s.Pending.begin(); it != s.Pending.end();) {
    const Message_Kind kind = it->Message.Kind;
    if (kind == Message_Kind::Expose || kind == Message_Kind::Resize) {
      events.push_back(std::move(*it));
      it = s.Pending.erase(it);
    } else {
      ++it;
    }
  }
  return events;
}

// While the program computes: Qt serves the user (menus open, windows repaint) and what
// the user did is handed over, in order.
// The controls in view of the dialog that `window` shows, in its client area's pixels: what
// another window should not hide of it. Only the part that its scroll area lets be seen.
std::vector<Control_Place> Window_Controls(Qt_State& s, int32_t window) {
  const auto it = s.Windows.find(window);
  if (it == s.Windows.end() || it->second.Kind != Content::Dialog || !it->second.Shown) return {};
  QWidget* client = it->second.Top ? it->second.Top->centralWidget() : it->second.Shown.data();
  if (!client || !client->isVisible()) return {};
  if (client->layout()) client->layout()->activate();
  std::vector<Control_Place> places;
  for (QWidget* w : client->findChildren<QWidget*>()) {
    const bool control = w->inherits("QAbstractButton") || w->inherits("QLineEdit") || w->inherits("QComboBox") ||
                         w->inherits("QAbstractSpinBox") || w->inherits("QAbstractItemView") ||
                         w->inherits("QPlainTextEdit") || w->inherits("QAbstractSlider");
    QWidget* parent = w->parentWidget();
    if (!control || !w->isVisible() || !parent || parent->inherits("QComboBox") ||
        parent->inherits("QAbstractSpinBox") || parent->inherits("QAbstractScrollArea") ||
        parent->inherits("QTabBar"))
      continue;
    QRect shown(w->mapTo(client, QPoint(0, 0)), w->size());
    for (QWidget* p = parent; p && p != client; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p))
        shown &= QRect(area->viewport()->mapTo(client, QPoint(0, 0)), area->viewport()->size());
    if (!shown.isEmpty()) places.push_back({shown.x(), shown.y(), shown.width(), shown.height()});
  }
  return places;
}

std::vector<Event_Type> Busy_Events(Qt_State& s) {
  if (!Served_Lately(s)) {
    Sync(s);
    QApplication::processEvents(QEventLoop::AllEvents);
  }
  std::vector<Event_Type> events(std::make_move_iterator(s.Pending.begin()), std::make_move_iterator(s.Pending.end()));
  s.Pending.clear();
  return events;
}

// The icon's word in the record, as the headless backend writes it.
const char* Icon_Word(Box_Icon icon) {
  static constexpr const char* words[] = {"none", "information", "question", "exclamation", "stop"};
  return words[static_cast<int>(icon)];
}

Box_Answer Show_Box(Qt_State& s, const Box_Request& box) {
  Sync(s);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (box.Icon) {
    case Box_Icon::Information: icon = QMessageBox::Information; break;
    case Box_Icon::Question: icon = QMessageBox::Question; break;
    case Box_Icon::Exclamation: icon = QMessageBox::Warning; break;
    case Box_Icon::Stop: icon = QMessageBox::Critical; break;
    case Box_Icon::None: break;
  }
  struct Choice {
    QMessageBox::StandardButton Button;
    Box_Answer Answer;
    const char* Word;
  };
  std::vector<Choice> choices;
  switch (box.Buttons) {
    case Box_Buttons::Ok: choices = {{QMessageBox::Ok, Box_Answer::Ok, "ok"}}; break;
    case Box_Buttons::Ok_Cancel:
      choices = {{QMessageBox::Ok, Box_Answer::Ok, "ok"}, {QMessageBox::Cancel, Box_Answer::Cancel, "cancel"}};
      break;
    case Box_Buttons::Yes_No:
      choices = {{QMessageBox::Yes, Box_Answer::Yes, "yes"}, {QMessageBox::No, Box_Answer::No, "no"}};
      break;
    case Box_Buttons::Yes_No_Cancel:
      choices = {{QMessageBox::Yes, Box_Answer::Yes, "yes"},
                 {QMessageBox::No, Box_Answer::No, "no"},
                 {QMessageBox::Cancel, Box_Answer::Cancel, "cancel"}};
      break;
  }
  QMessageBox::StandardButtons buttons;
  for (const Choice& c : choices) buttons |= c.Button;
  // A box without a title of its own is titled with the program's name, not Qt's name of the
  // application object that the kit made.
  const std::string title = box.Title.empty() ? Program_Name() : box.Title;
  QMessageBox message(icon, Q(title), Q(box.Text), buttons, Parent_For_Boxes());
  const std::size_t first = static_cast<std::size_t>(std::clamp<int32_t>(box.Default_Button, 1,
                                                                          static_cast<int32_t>(choices.size())) - 1);
  message.setDefaultButton(choices[first].Button);
  // Closing the box without a button is its last answer (Cancel, else No, else OK).
  message.setEscapeButton(choices.back().Button);
  const auto pressed = static_cast<QMessageBox::StandardButton>(message.exec());
  Choice answer = choices.back();
  for (const Choice& c : choices) {
    if (c.Button == pressed) answer = c;
  }
  s.Record.push_back(std::string("box ") + Icon_Word(box.Icon) + "|" + box.Title + "|" + box.Text + " -> " +
                     answer.Word);
  return answer.Answer;
}

QString Qt_Filter(const std::string& filter) {
  std::vector<Filter_Entry> entries;
  if (!Parse_Filter(filter, entries)) return QString();
  QStringList parts;
  for (const Filter_Entry& e : entries) {
    QStringList patterns;
    for (const std::string& p : e.Patterns) patterns << Q(p);
    parts << Q(e.Description) + " (" + patterns.join(' ') + ")";
  }
  return parts.join(";;");
}

// `path` absolute and normal, in bytes.
std::string Absolute_Path(const std::string& path) {
  std::optional<std::string> absolute = Absolute_Normal_Path(path);
  if (!absolute) return path;
  std::string text = std::move(*absolute);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Qt's file selector, whose answer is taken back to the bytes of the files it names
// (Chosen_Name): the file offered and the folders the kit knows keep their bytes, and an
// answer Qt cannot give back whole is refused in a box while the selector stays, so that the
// user may choose again. Qt itself checks a name it can form (a folder typed is entered, a
// file to open must be there); of a name it cannot form the selector checks the bytes.
class Name_Selector : public QFileDialog {
 public:
  Name_Selector(Qt_State& s, const std::string& title, std::string offered, std::vector<std::string> folders)
      : QFileDialog(Parent_For_Boxes(), Q(title)), S_(s), Title_(title), Offered_(std::move(offered)),
        Folders_(std::move(folders)) {
    setOption(QFileDialog::DontUseNativeDialog);
  }
  /// The names chosen, in bytes, once the selector was accepted.
  std::vector<std::string> Chosen;

  /// Starts in `folder` (bytes) with `name` (bytes, a file in it; blank: none) proposed. Of a
  /// folder Qt cannot enter (its name is not UTF-8) the selector shows the nearest folder
  /// above it that Qt can enter, and proposes the rest of the path as the start of the name,
  /// so that what the user types after it goes into the folder.
  void Start_In(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path shown = folder;
    while (shown.has_relative_path() && (!Survives_Selector(shown.string()) || !fs::is_directory(shown, ec)))
      shown = shown.parent_path();
    const fs::path rest = fs::path(folder).lexically_relative(shown);
    setDirectory(Selector_Name(shown.string()));
    if (rest.empty() || rest == ".") {
      if (!name.empty()) selectFile(Selector_Name(name));
    } else if (fileMode() == QFileDialog::Directory) {
      selectFile(Selector_Name(rest.string()));
    } else {
      selectFile(Selector_Name((rest / name).string()));
    }
  }

  void accept() override {
    std::vector<std::string> names;
    bool formed = true;  // every name is Qt's own form of its bytes
    for (const QString& answer : selectedFiles()) {
      const Chosen_Name_Type chosen = Chosen_Name(answer, Offered_, Folders_);
      if (!chosen.Refusal.empty()) return Refuse(chosen.Refusal);
      formed = formed && chosen.Name == answer.toStdString();
      names.push_back(chosen.Name);
    }
    if (formed) {
      QFileDialog::accept();
    } else {
      // What Qt checks of a name it can form, here of the bytes: Qt would enter a folder, and
      // says that a file to open is not there in a form that hides its bytes.
      const bool folders = fileMode() == QFileDialog::Directory;
      for (const std::string& name : names) {
        std::error_code ec;
        const bool there = std::filesystem::exists(name, ec), folder = std::filesystem::is_directory(name, ec);
        if (folder && !folders)
          return Refuse(Escaped_Name(name) + " is a folder whose name is not UTF-8: the selector cannot open it. "
                        "Type the name of a file in it after the folder's.");
        if (fileMode() != QFileDialog::AnyFile && !there) return Refuse(Escaped_Name(name) + " is not there.");
        if (folders && !folder) return Refuse(Escaped_Name(name) + " is not a folder.");
      }
      QDialog::accept();
    }
    if (result() == QDialog::Accepted) Chosen = std::move(names);
  }

 private:
  void Refuse(const std::string& why) {
    Show_Box(S_, {Box_Buttons::Ok, Box_Icon::Exclamation, why, Title_.empty() ? Program_Name() : Title_, 1});
  }
  Qt_State& S_;
  std::string Title_;
  std::string Offered_;
  std::vector<std::string> Folders_;
};

File_Answer Ask_File(Qt_State& s, const File_Request& request) {
  Sync(s);
  if (!request.Name.empty()) s.Record.push_back("selector " + request.Title + " offers " + request.Name);
  namespace fs = std::filesystem;
  // Where the selector starts, in bytes: the folder named, or the folder of the file
  // proposed; the file offered is that file.
  const std::string current = Absolute_Path(Current_Folder());
  std::string folder = current, offered;
  std::error_code ec;
  if (!request.Name.empty() && fs::is_directory(request.Name, ec)) {
    folder = Absolute_Path(request.Name);
  } else if (!request.Name.empty()) {
    offered = Absolute_Path(request.Name);
    folder = fs::path(offered).parent_path().string();
  }
  Name_Selector dialog(s, request.Title, offered, {folder, current});
  dialog.setNameFilter(Qt_Filter(request.Filter));
  switch (request.Mode) {
    case File_Mode::Open: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case File_Mode::Open_Many: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    case File_Mode::Save:
      // The kit itself asks before a file is replaced.
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
      break;
  }
  dialog.Start_In(folder, offered.empty() ? std::string() : fs::path(offered).filename().string());
  File_Answer names;
  if (dialog.exec() == QDialog::Accepted) names = dialog.Chosen;
  std::string chosen;
  for (const std::string& n : names) chosen += " " + n;
  s.Record.push_back("file " + request.Title + " ->" + (names.empty() ? std::string(" cancel") : chosen));
  return names;
}

std::optional<std::string> Ask_Folder(Qt_State& s, const std::string& title, const std::string& start) {
  Sync(s);
  const std::string current = Absolute_Path(Current_Folder());
  const std::string folder = start.empty() ? current : Absolute_Path(start);
  Name_Selector dialog(s, title, folder, {folder, current});
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.Start_In(folder, "");
  std::optional<std::string> chosen;
  if (dialog.exec() == QDialog::Accepted && !dialog.Chosen.empty()) chosen = dialog.Chosen.front();
  s.Record.push_back("folder " + title + " -> " + (chosen ? *chosen : std::string("cancel")));
  return chosen;
}

// The address the viewer is given for `document`: a file (which the kit has found there) by
// its path, or an address as it stands, each byte beyond ASCII percent-encoded as the bytes
// they are, so that a name that is not UTF-8 reaches the viewer whole.
QUrl Document_Url(const std::string& document) {
  const bool address = document.find("://") != std::string::npos;
  if (!address) {
    const std::string path = Absolute_Path(document);
    return QUrl::fromEncoded("file://" + QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/"),
                             QUrl::StrictMode);
  }
  static constexpr char digits[] = "0123456789ABCDEF";
  QByteArray encoded;
  for (const char c : document) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && byte > 0x20) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += digits[byte >> 4];
      encoded += digits[byte & 15];
    }
  }
  return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

std::optional<int32_t> Ask_Colour(Qt_State& s, int32_t initial) {
  Sync(s);
  QColorDialog dialog(Field_Colour(initial), Parent_For_Boxes());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QColor c = dialog.selectedColor();
  return (c.red() << 16) | (c.green() << 8) | c.blue();
}

void Changed(Qt_State& s, const Change_Type& c) {
  const std::string window = std::to_string(c.Window);
  switch (c.Kind) {
    case Change_Kind::Title: s.Record.push_back("title " + window + " " + c.Text); break;
    case Change_Kind::Menu_State:
      s.Record.push_back("menu " + std::to_string(c.Id) + " " + c.Text);
      s.Menus_Dirty = true;
      break;
    case Change_Kind::Menu_Text:
      s.Record.push_back("menu " + std::to_string(c.Id) + " text " + c.Text);
      s.Menus_Dirty = true;
      if (c.Value != 0 || !s.Added_Beside.count(c.Id)) s.Added_Beside.emplace(c.Id, c.Value);
      break;
    case Change_Kind::Status_Text: s.Record.push_back("status " + window + " " + std::to_string(c.Id) + " " + c.Text); break;
    case Change_Kind::Dialog_Shown:
      s.Record.push_back("dialog " + window + " shown " + c.Text);
      s.Dialogs[c.Window].Id = c.Window;
      if (c.Text != "content") {  // a dialog on its own: where it was asked to stand
        s.Dialogs[c.Window].X = c.Id;
        s.Dialogs[c.Window].Y = c.Value;
      }
      break;
    case Change_Kind::Dialog_Hidden: s.Record.push_back("dialog " + window + " hidden"); break;
    case Change_Kind::Cursor: s.Record.push_back("cursor " + c.Text); break;
    case Change_Kind::Document: s.Record.push_back("document " + c.Text); break;
    case Change_Kind::Message_Dropped: s.Record.push_back("dropped " + c.Text); break;
    case Change_Kind::Window_Closed:
      s.Menus_Dirty = true;
      // Closing the main window (and closing the kit) takes every window and dialog away.
      Drop_Windows(s, [&c](int32_t id) { return c.Window == Main_Window || id == c.Window; });
      if (c.Window == Main_Window) {
        for (auto& [id, view] : s.Dialogs) Dispose(view.Window);
        s.Dialogs.clear();
      }
      break;
    case Change_Kind::Picture:
      if (auto it = s.Windows.find(c.Window); it != s.Windows.end()) it->second.Picture_Dirty = true;
      break;
    case Change_Kind::Text_Window:
      if (auto it = s.Windows.find(c.Window); it != s.Windows.end()) {
        Window_View& view = it->second;
        view.Text_Dirty = true;
        if (c.Value >= 0 && static_cast<std::size_t>(c.Id) == view.Model_Length) view.Model_Length += static_cast<std::size_t>(c.Value);
        else view.Text_Replaced = true;
      }
      break;
    case Change_Kind::Field_Value: s.Dirty_Fields.insert({c.Window, c.Id}); break;
    case Change_Kind::Placed:
      if (auto it = s.Windows.find(c.Window); it != s.Windows.end()) it->second.Placed = true;
      break;
    case Change_Kind::Toolbars:
    case Change_Kind::Tooltips:
    case Change_Kind::Window_Opened: s.Menus_Dirty = true; break;
    default: break;
  }
}

// Qt's application object: one a process, made on first use and never destroyed, so that
// it outlives every widget and the platform plugin at the process's end.
QApplication* Application = nullptr;

int Application_Argc = 1;
char Application_Name[] = "kit";
char* Application_Argv[] = {Application_Name, nullptr};

// Numbers are shown and typed with a point whatever the user's locale. The suite's own
// readers and writers never go through the C library's locale (library/text/c_numbers.hpp);
// Qt's widgets follow Qt's default locale, which becomes the C one. Qt's application object
// also sets the C library's locale from the environment (LANG, LC_ALL) when it is made: its
// numeric part goes back to "C" for the code in the process that is not the suite's (Qt's
// plugins, the OpenGL driver, libxml2), which may print or parse numbers with the C library
// and would otherwise meet a decimal comma under German or French. The rest of the user's
// locale (the characters of texts, the language of system messages) stays.
void Keep_Numbers_Unlocalised() {
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
}

}  // namespace

QMainWindow* Top_Window(int32_t window) {
  if (!Current) return nullptr;
  const auto it = Current->Windows.find(window);
  return it == Current->Windows.end() ? nullptr : it->second.Top.data();
}

QWidget* Window_Widget(int32_t window) {
  if (!Current) return nullptr;
  const auto it = Current->Windows.find(window);
  return it == Current->Windows.end() ? nullptr : it->second.Shown.data();
}

QDialog* Dialog_Window(int32_t dialog) {
  if (!Current) return nullptr;
  const auto it = Current->Dialogs.find(dialog);
  return it == Current->Dialogs.end() ? nullptr : it->second.Window.data();
}

QWidget* Field_Widget(int32_t dialog, int32_t field) {
  if (!Current) return nullptr;
  const auto it = Current->Dialogs.find(dialog);
  if (it == Current->Dialogs.end()) return nullptr;
  const auto f = it->second.Fields.find(field);
  return f == it->second.Fields.end() ? nullptr : f->second.Widget.data();
}

namespace {
QAction* First_Action(const std::map<int32_t, std::vector<QPointer<QAction>>>& table, int32_t command) {
  const auto it = table.find(command);
  if (it == table.end()) return nullptr;
  for (const QPointer<QAction>& a : it->second) {
    if (a) return a.data();
  }
  return nullptr;
}
}  // namespace

QAction* Menu_Action(int32_t window, int32_t command) {
  if (!Current || !Current->Windows.count(window)) return nullptr;
  return First_Action(Current->Windows[window].Menu_Actions, command);
}

QAction* Tool_Action(int32_t window, int32_t command) {
  if (!Current || !Current->Windows.count(window)) return nullptr;
  return First_Action(Current->Windows[window].Tool_Actions, command);
}

int32_t Front_Dialog(int32_t field) { return Front_Dialog_Of(field); }

void Refresh() {
  if (Current) Sync(*Current);
}

std::vector<int32_t> Standalone_Dialogs() {
  const auto& dialogs = Model().Resources.Dialogs;
  std::vector<int32_t> pages, ids;
  for (const Dialog_Resource& d : dialogs)
    for (const Field_Resource& f : d.Fields) pages.insert(pages.end(), f.Pages.begin(), f.Pages.end());
  for (const Dialog_Resource& d : dialogs)
    if (std::find(pages.begin(), pages.end(), d.Id) == pages.end()) ids.push_back(d.Id);
  return ids;
}

void Push_Event(Event_Type e) {
  if (Current) Push(*Current, std::move(e));
}

int32_t Pointer_Button(Qt::MouseButton button) { return Button_Number(button); }
int32_t Pointer_State(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) { return Modifiers(mods, buttons); }

}  // namespace kit::qt

namespace kit {

bool Qt_Built() { return true; }

Backend_Type Qt_Backend() {
  using namespace qt;
  if (!Display_Present()) {
    throw Kit_Failure("no display was found: set DISPLAY, or QT_QPA_PLATFORM=offscreen, or run headless "
                      "with KIT_BACKEND=headless and a script in KIT_SCRIPT");
  }
  if (!QApplication::instance()) Application = new QApplication(Application_Argc, Application_Argv);
  Keep_Numbers_Unlocalised();
  auto s = std::make_shared<Qt_State>();
  // A kit started again starts with no windows of the one before.
  if (Current) {
    for (auto& [id, view] : Current->Windows) {
      if (view.Top) delete view.Top.data();
    }
    for (auto& [id, view] : Current->Dialogs) {
      if (view.Window) delete view.Window.data();
    }
    if (Current->Cursor == Cursor_Kind::Busy) QApplication::restoreOverrideCursor();
  }
  Current = s;
  Backend_Type b;
  b.Name = "qt";
  const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1280, 1024);
  b.Screen_Width = screen.width();
  b.Screen_Height = screen.height();
  b.Clock_Timers = false;  // the backend runs the timers
  b.Next_Event = [s](bool wait) { return Next_Event(*s, wait); };
  b.Repaint_Events = [s] { return Repaint_Events(*s); };
  b.Busy_Events = [s] { return Busy_Events(*s); };
  b.Show_Box = [s](const Box_Request& box) { return Show_Box(*s, box); };
  b.Ask_File = [s](const File_Request& r) { return Ask_File(*s, r); };
  b.Ask_Folder = [s](const std::string& title, const std::string& start) { return Ask_Folder(*s, title, start); };
  b.Ask_Colour = [s](int32_t initial) { return Ask_Colour(*s, initial); };
  b.Changed = [s](const Change_Type& c) { Changed(*s, c); };
  b.Window_Controls = [s](int32_t window) { return Window_Controls(*s, window); };
  b.GL = GL_Hooks();
  b.Open_Document = [s](const std::string& document) {
    s->Record.push_back("document " + document);
    if (QDesktopServices::openUrl(Document_Url(document))) return true;
    Set_Kit_Error("cannot show " + document + ": no viewer took it");
    return false;
  };
  return b;
}

const std::vector<std::string>& Qt_Record() {
  static const std::vector<std::string> none;
  return qt::Current ? qt::Current->Record : none;
}

bool Qt_Waiting() { return qt::Current && qt::Current->Waiting; }

bool Save_Screenshot(int32_t window, const std::string& path, int32_t min_pixels) {
  Clear_Kit_Error();
  qt::Refresh();
  QApplication::processEvents();
  QWidget* widget = qt::Top_Window(window);
  if (!widget) widget = qt::Window_Widget(window);
  if (!widget) widget = qt::Dialog_Window(window);
  if (!widget) {
    Set_Kit_Error("no window " + std::to_string(window) + " to take a picture of");
    return false;
  }
  // On a real screen the picture is read back from the display, as the user sees it
  // (menus and boxes over the window included); elsewhere the widget paints it.
  QScreen* screen = widget->screen();
  const bool on_display = QGuiApplication::platformName() != "offscreen" && screen && widget->isVisible();
  // Blank: a single colour, or too few pixels off the most common one. A window that the
  // X server has not yet shown or painted (a loaded machine) reads back blank at first, so
  // its picture is taken again, the events served between, for up to ten seconds.
  QElapsedTimer waited;
  waited.start();
  QImage image;
  int64_t off = 0;
  std::size_t colours = 0;
  while (true) {
    const QPixmap pixmap = on_display ? screen->grabWindow(widget->winId()) : widget->grab();
    image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int64_t> counts;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) ++counts[line[x]];
    }
    int64_t most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    off = static_cast<int64_t>(image.width()) * image.height() - most;
    colours = counts.size();
    if ((colours >= 2 && off >= min_pixels) || !on_display || waited.elapsed() > 10000) break;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
  if (colours < 2 || off < min_pixels) {
    Set_Kit_Error("the picture of window " + std::to_string(window) + " is blank (" + std::to_string(off) +
                  " pixels off its background)");
    return false;
  }
  // Encoded in memory and written as every file of the kit is: whole, or the earlier file kept.
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    Set_Kit_Error("cannot encode the picture of window " + std::to_string(window) + " for " + path);
    return false;
  }
  return Write_File(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), "picture file");
}

}  // namespace kit
