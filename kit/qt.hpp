// kit/qt.hpp
// The interactive backend of the kit on Qt 6 Widgets, and the choice of backend at run
// time. Only a program's main links it; the program's code and its tests stay on the
// kit's calls and run headless.
//
// The Qt backend builds real windows from the kit's model: main and child windows with
// their menus, toolbars and status bars, split panes, text panes, window pictures,
// dialogs from the program's resources, message boxes and Qt's own file, folder and
// colour choosers. The user's actions become kit events; waiting for one runs Qt's
// event loop, so the program's pull loops and nested modal loops stay as they are.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/backend.hpp"

namespace kit {

/// True when this build holds the Qt backend.
bool Qt_Built();
/// True when Qt can show windows here: a display is named (DISPLAY, WAYLAND_DISPLAY) or
/// QT_QPA_PLATFORM names a platform (offscreen, xcb, ...).
bool Display_Present();

/// The Qt backend; starts Qt's application object on first use. Kit_Failure when the
/// build has no Qt backend or no display was found.
Backend_Type Qt_Backend();

/// Starts the kit on the backend that KIT_BACKEND names: "headless" plays the script of
/// KIT_SCRIPT, "qt" opens real windows. Without KIT_BACKEND a script in KIT_SCRIPT
/// chooses headless, and Qt is used otherwise. Kit_Failure with a clear message when Qt
/// is chosen but no display was found, or KIT_BACKEND names no backend.
void Start_Kit_From_Environment(std::vector<std::string> arguments);

/// True when Start_Kit_From_Environment chooses the headless backend (by the same rule).
bool Headless_From_Environment();

/// Ends a program's use of the kit started by Start_Kit_From_Environment: on a headless
/// run it first writes the kit's record to standard output, a line "record: <line>" each,
/// then it closes the kit. Does nothing when the kit was not started.
void Finish_Kit_From_Environment();

/// The top of a windowed program's main (`arguments` its command line, `name` the program's):
/// starts the kit by Start_Kit_From_Environment, runs `run` (which gives the kit the program's
/// resources first) through orvl::Program_Main and, however the run ended,
/// Finish_Kit_From_Environment; returns the run's status. A stop asked for by a message box
/// ends the run with its status; any other failure (the kit's and the library's fatal errors
/// included) with "<name>: <message>" on the error stream, and status 1 (the library's error
/// its own).
int Window_Program_Main(const std::vector<std::string>& arguments, std::string_view name,
                        const std::function<int()>& run);

/// Lines recorded by the Qt backend that runs, in the form of Headless_Record: titles,
/// menu states, status texts, dialogs shown and hidden, boxes and selectors with their
/// answers, cursors and dropped events.
const std::vector<std::string>& Qt_Record();
/// True while the Qt backend waits for the user (the program asked for a message and
/// none is queued).
bool Qt_Waiting();

/// Saves what `window` (a window or pane, or a dialog by its id) shows on the screen as
/// a PNG file. False with the kit's error state set when there is no such window, it
/// cannot be written, or the picture is blank: one colour, or fewer than `min_pixels`
/// pixels off its most common colour.
bool Save_Screenshot(int32_t window, const std::string& path, int32_t min_pixels = 200);

}  // namespace kit
