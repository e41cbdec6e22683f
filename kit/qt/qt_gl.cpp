// kit/qt/qt_gl.cpp
// OpenGL views of the Qt backend: a QOpenGLWidget (OpenGL 2.1 compatibility profile,
// depth buffer) laid over the window's picture or the dialog's picture field. The program
// draws into the widget's framebuffer whenever it likes; the widget keeps it between
// paints (partial updates), so that a swap shows the frame and every repaint shows it
// again, also while the program computes. Pointer events on the view go to its window,
// or to its dialog, in fractions of the view. On a platform that gives no OpenGL context
// (Qt's offscreen platform, a display without GLX) no view is made: the window would not
// survive its first paint with one.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <map>
#include <memory>
#include <optional>

#include "kit/messages.hpp"
#include "kit/qt/qt_gl.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/system.hpp"

namespace kit::qt {

namespace {

QSurfaceFormat View_Format() {
  QSurfaceFormat format;
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  return format;
}


class GL_View : public QOpenGLWidget {
 public:
  GL_View(int32_t window, QWidget* parent) : QOpenGLWidget(parent), window_(window) {
    setFormat(View_Format());
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setMouseTracking(true);
  }

 protected:
  // What the program drew stays in the framebuffer: a paint shows it as it is.
  void paintGL() override {}
  void resizeGL(int, int) override {
    Event_Type e = Event(Message_Kind::Resize, 0, {});
    e.Message.Value = width();
    e.Message.Value2 = height();
    Push_Event(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    Push_Event(Event(Message_Kind::Press, Pointer_Button(e->button()), e->position(), e->modifiers(), e->buttons()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Push_Event(Event(Message_Kind::Release, Pointer_Button(e->button()), e->position(), e->modifiers(), e->buttons()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Push_Event(Event(Message_Kind::Move, 0, e->position(), e->modifiers(), e->buttons()));
  }
  void wheelEvent(QWheelEvent* e) override {
    if (e->angleDelta().y() == 0) return;
    Push_Event(Event(Message_Kind::Press, e->angleDelta().y() > 0 ? Wheel_Up : Wheel_Down, e->position(),
                     e->modifiers(), e->buttons()));
  }

 private:
  Event_Type Event(Message_Kind kind, int32_t value, QPointF p, Qt::KeyboardModifiers mods = {},
                   Qt::MouseButtons buttons = {}) const {
    Event_Type e;
    e.Origin = "qt";
    e.Message.Kind = kind;
    e.Message.Window = window_;
    e.Message.Value = value;
    e.Message.X = p.x() / std::max(width(), 1);
    e.Message.Y = 1.0 - p.y() / std::max(height(), 1);
    e.Message.State = Pointer_State(mods, buttons);
    return e;
  }
  int32_t window_;
};

// The widget the view covers: the dialog's picture field, or the window's own widget.
QWidget* Host(int32_t window, int32_t dialog, int32_t field) {
  Refresh();
  return dialog != 0 ? Field_Widget(dialog, field) : Window_Widget(window);
}

using Views = std::map<int32_t, QPointer<GL_View>>;

/// What the hooks share: the open views, and whether Qt makes OpenGL contexts of the views'
/// format here (tried at the first view, since the platform does not change).
struct GL_State {
  Views Open_Views;
  std::optional<bool> Contexts;
};

/// Whether Qt makes OpenGL contexts of the views' format here. Without, `why` says so,
/// naming the platform.
bool Contexts_Available(GL_State& state, std::string& why) {
  if (!state.Contexts) {
    QOpenGLContext probe;
    probe.setFormat(View_Format());
    state.Contexts = probe.create();
  }
  if (!*state.Contexts)
    why = "OpenGL cannot start on this display: Qt's platform \"" + QGuiApplication::platformName().toStdString() +
          "\" gives no OpenGL context";
  return *state.Contexts;
}

// A view is drawn into only once Qt made its context, when it was first shown.
GL_View* Ready(Views& views, int32_t view) {
  const auto it = views.find(view);
  if (it == views.end() || !it->second) return nullptr;
  GL_View* w = it->second.data();
  QElapsedTimer waited;
  waited.start();
  while (!w->isValid() && waited.elapsed() < 5000) {
    Refresh();
    if (QWidget* top = w->window(); top && !top->isVisible()) top->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  return w->isValid() ? w : nullptr;
}

}  // namespace

GL_Hooks_Type GL_Hooks() {
  auto state = std::make_shared<GL_State>();
  GL_Hooks_Type h;
  h.Open = [state](int32_t view, int32_t window, int32_t dialog, int32_t field) {
    if (std::string why; !Contexts_Available(*state, why)) {
      Set_Kit_Error(why);
      return false;
    }
    QWidget* host = Host(window, dialog, field);
    if (!host) return false;
    auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* w = new GL_View(dialog != 0 ? dialog : window, host);
    if (dialog != 0) {
      if (const Dialog_Record* d = Model_Dialog(dialog); d && d->Fields.count(field)) {
        const Field_Record& f = d->Fields.at(field);
        host->setMinimumSize(f.Width, f.Height);
      }
    }
    layout->addWidget(w);
    w->show();
    state->Open_Views[view] = w;
    return true;
  };
  h.Make_Current = [state](int32_t view) {
    GL_View* w = Ready(state->Open_Views, view);
    if (!w) return false;
    w->makeCurrent();
    return true;
  };
  h.Size = [state](int32_t view, int32_t& width, int32_t& height) {
    const auto it = state->Open_Views.find(view);
    if (it == state->Open_Views.end() || !it->second) return;
    const double ratio = it->second->devicePixelRatioF();
    width = static_cast<int32_t>(it->second->width() * ratio + 0.5);
    height = static_cast<int32_t>(it->second->height() * ratio + 0.5);
  };
  h.Swap = [state](int32_t view) {
    const auto it = state->Open_Views.find(view);
    if (it != state->Open_Views.end() && it->second) it->second->update();
  };
  h.Release = [state](int32_t view) {
    const auto it = state->Open_Views.find(view);
    if (it == state->Open_Views.end()) return;
    if (it->second) {
      it->second->doneCurrent();
      it->second->hide();
      it->second->deleteLater();
    }
    state->Open_Views.erase(it);
  };
  return h;
}

}  // namespace kit::qt
