// kit/qt/tests/box_shot.hpp
// A box as the user gets it on the Qt backend: a script played as a user would while the
// program runs, and once a box saying a given text is in front, the whole screen saved as a
// picture (the box over the program's windows), then the rest of the script, which answers
// the box and ends the program.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/qt/tests/replay.hpp"

namespace kit_qt_test {

/// What came of Shoot_Box: the text and title of the box pictured, and what went wrong ("" if
/// nothing).
struct Box_Shot {
  std::string Text;
  std::string Title;
  std::string Fault;
};

/// Runs `program` (the program's message loop, which returns when it ends) with `user`
/// played; when a box whose text holds `wanted` is in front, the screen goes to `png`,
/// `look_under` sees the program's state under the box, then `then` is played. A box that
/// does not come within 30 s is a fault, and `then` is played all the same, so that the
/// program ends.
inline Box_Shot Shoot_Box(const std::vector<std::string>& user, const std::string& wanted, const std::string& png,
                          const std::vector<std::string>& then, const std::function<void()>& program,
                          const std::function<void()>& look_under = {}) {
  Box_Shot shot;
  auto play = std::make_unique<Replay>(user);
  bool taken = false;
  QElapsedTimer clock;
  clock.start();
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (taken) return;
    auto* box = play->Done() ? qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) : nullptr;
    const bool found = box && box->text().toStdString().find(wanted) != std::string::npos;
    if (!found && clock.elapsed() < 30000) return;
    if (!play->Done()) {
      QWidget* modal = QApplication::activeModalWidget();
      shot.Fault += std::string("the user's lines were not all played (in front: ") +
                    (modal ? modal->metaObject()->className() : "no modal window") + "); ";
    }
    if (found) {
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      shot.Text = box->text().toStdString();
      shot.Title = box->windowTitle().toStdString();
      if (!box->screen()->grabWindow(0).save(QString::fromStdString(png))) shot.Fault += "no picture of the box; ";
      if (look_under) look_under();
    } else {
      // The screen as it stood instead, for whoever looks into the fault.
      shot.Fault += "no box saying \"" + wanted + "\" came (the screen is in " + png + ".missing.png); ";
      QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(png + ".missing.png"));
    }
    for (const std::string& f : play->Failures) shot.Fault += f + "; ";
    taken = true;
    play = std::make_unique<Replay>(then);
  });
  look.start();
  program();
  look.stop();
  for (const std::string& f : play->Failures) shot.Fault += f + "; ";
  return shot;
}

}  // namespace kit_qt_test
