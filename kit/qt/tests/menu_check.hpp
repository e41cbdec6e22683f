// menu_check.hpp
// The menus of a program's resources as the Qt backend builds them: each menu resource on a
// window of its own, read back from the menu bar the user opens (its popups, entries and
// separators in order, with the texts they show) and set beside the resource.
#pragma once
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/backend.hpp"
#include "kit/qt.hpp"
#include "kit/qt/qt_views.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace kit_qt_test {

/// One line per popup ("Plot"), entry ("Axis Limits... 40036") and separator ("-"), each
/// indented by two blanks a level, as the resource lays them out.
inline void Resource_Menu_Lines(const std::vector<kit::Menu_Item_Resource>& items, int depth,
                                std::vector<std::string>& lines) {
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  for (const kit::Menu_Item_Resource& r : items) {
    if (!r.Items.empty() || (r.Command == 0 && !r.Text.empty())) {
      lines.push_back(indent + r.Text);
      Resource_Menu_Lines(r.Items, depth + 1, lines);
    } else if (r.Command <= 0) {
      if (depth > 0) lines.push_back(indent + "-");  // a menu bar holds no separators
    } else {
      lines.push_back(indent + r.Text + " " + std::to_string(r.Command));
    }
  }
}

/// The same lines for the entries a user sees: the visible actions of a menu bar or popup.
inline void Shown_Menu_Lines(const QList<QAction*>& actions, int depth, std::vector<std::string>& lines) {
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  for (QAction* a : actions) {
    if (!a->isVisible()) continue;
    if (a->menu()) {
      lines.push_back(indent + a->text().toStdString());
      Shown_Menu_Lines(a->menu()->actions(), depth + 1, lines);
    } else if (a->isSeparator()) {
      lines.push_back(indent + "-");
    } else {
      lines.push_back(indent + a->text().toStdString() + " " + std::to_string(a->property("kit_command").toInt()));
    }
  }
}

/// The lines of menu bar `window` as shown (empty when the window is not shown).
inline std::vector<std::string> Shown_Menu(int32_t window) {
  kit::qt::Refresh();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  std::vector<std::string> lines;
  if (QMainWindow* top = kit::qt::Top_Window(window)) Shown_Menu_Lines(top->menuBar()->actions(), 0, lines);
  return lines;
}

/// Every menu resource of the program that runs, on a child window of its own as the Qt
/// backend builds it, holds what its resource holds: each popup, entry and separator in
/// its place, each entry with its resource's text and command. The kit must run on Qt with
/// the resources and a main window open; at least `at_least` menus are looked at.
inline void Expect_Every_Menu_As_Its_Resource(std::size_t at_least = 1) {
  const kit::Model_Type* model = kit::Shown_Model();
  ASSERT_NE(model, nullptr);
  const std::vector<kit::Menu_Resource> menus = model->Resources.Menus;
  EXPECT_GE(menus.size(), at_least);
  for (const kit::Menu_Resource& m : menus) {
    kit::Window_Layout layout;
    layout.Title = "menu " + std::to_string(m.Id);
    layout.Width = 400;
    layout.Height = 200;
    layout.Menu = m.Id;
    const int32_t window = kit::Open_Child_Window(layout);
    ASSERT_GE(window, 0) << layout.Title;
    std::vector<std::string> want;
    Resource_Menu_Lines(m.Items, 0, want);
    EXPECT_EQ(Shown_Menu(window), want) << layout.Title;
    kit::Close_Window(window);
    kit::qt::Refresh();
    QApplication::processEvents();
  }
}

/// The kit started on Qt as `program` with the resources that `use` puts in use and a main
/// window open, every menu checked as Expect_Every_Menu_As_Its_Resource checks them, and the
/// kit closed.
template <class Use_Resources>
void Expect_Program_Menus_As_Their_Resources(const std::string& program, Use_Resources use) {
  kit::Start_Kit(kit::Qt_Backend(), {program});
  use();
  if (kit::Open_Main_Window({program, 0, 0, 600, 400, kit::Style_Sizeable, 0})) Expect_Every_Menu_As_Its_Resource();
  else ADD_FAILURE() << "no main window for " << program;
  kit::Close_Kit();
  QApplication::processEvents();
}

}  // namespace kit_qt_test
