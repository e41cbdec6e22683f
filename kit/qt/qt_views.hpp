// kit/qt/qt_views.hpp
// The Qt widgets that show the kit's windows, menus and dialogs, for the backend's own
// tests and harness: they drive the widgets as a user would (Qt Test) and look at them.
#pragma once
#include <cstdint>
#include <vector>

class QAction;
class QDialog;
class QMainWindow;
class QWidget;

namespace kit::qt {

/// The top-level window of a main or child window; null when it is not shown.
QMainWindow* Top_Window(int32_t window);
/// The widget that shows a window or pane: its picture, text, panes or dialog; null when none.
QWidget* Window_Widget(int32_t window);
/// The dialog window of a dialog shown on its own; null when it is not shown.
QDialog* Dialog_Window(int32_t dialog);
/// The widget of a dialog's field, in its own window or as a window's content.
QWidget* Field_Widget(int32_t dialog, int32_t field);
/// The menu entry and the toolbar button of `command` in `window`; null when there is none.
QAction* Menu_Action(int32_t window, int32_t command);
QAction* Tool_Action(int32_t window, int32_t command);
/// The dialog that a user's action on `field` goes to: the dialog in front, else the one
/// shown last that holds the field; 0 when none.
int32_t Front_Dialog(int32_t field);
/// Brings the widgets up to date with the kit's model, as before every wait.
void Refresh();
/// The dialogs of the program's resources that are shown on their own (every one that is
/// no page of another's tab control), in the order of the resources.
std::vector<int32_t> Standalone_Dialogs();

}  // namespace kit::qt
