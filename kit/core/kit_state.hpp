// kit/core/kit_state.hpp
// The kit's model of the process's windows, menus, dialogs and message queue, shared by
// the sources of kit_core; programs see it only through the kit/*.hpp calls.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"

namespace kit::detail {

using kit::Cell_Record;
using kit::Dialog_Record;
using kit::Field_Record;
using kit::Grid_Record;
using kit::Item_Record;
using kit::Model_Type;
using kit::Node_Record;
using kit::Timer_Record;
using kit::Toolbar_Record;
using kit::Window_Record;

/// The kit's last-error state (kit/system.hpp).
struct Error_Type {
  bool Set = false;
  std::string Text;
};

struct Kit_Type {
  Backend_Type Backend;
  std::vector<std::string> Arguments;
  /// The folder current when the kit started (Start_Folder).
  std::string Start_Folder;
  Model_Type Model;                // what the backends show
  Error_Type Error;
  int32_t Next_Child = 1;
  int32_t Selected_Window = Main_Window;
  int32_t Selected_Dialog = 0;
  int32_t Dialog_Result = 0;
  bool Report_Move = false, Report_Release = false, Report_Field = false, Report_Tab = false;
  std::deque<Message_Type> Posted;
  int64_t Show_Count = 0;
  /// Layers over the core (the graphics) told of every change after the backend.
  std::vector<std::function<void(const Change_Type&)>> Listeners;
  int32_t Info_Window = -1;
  std::vector<int> Children;   // processes started without waiting, not yet reaped
  /// Records of the layers over the core (the OpenGL views), by layer name.
  std::map<std::string, std::shared_ptr<void>> Layers;
  /// The command that shows help (Set_Help_Browser); blank: the system's viewer.
  std::string Help_Browser;
  /// Where a file selector that names no file opens (Set_Selector_Folder); blank: the current folder.
  std::string Selector_Folder;
};

/// The kit that runs; Kit_Failure when it was not started.
Kit_Type& Kit();
/// Null when the kit was not started.
Kit_Type* Kit_Or_Null();

/// Tells the backend of a change.
void Notify(Change_Kind kind, int32_t window, int32_t id, int32_t value, const std::string& text);

/// Field `field` of the selected dialog, or of its tab pages when the dialog has none of
/// that id and one page has; null with the error state set when there is none (or several
/// pages hold it). `holder` gets the dialog or page that holds it.
Field_Record* Find_Field(int32_t field, Dialog_Record** holder = nullptr);
/// Null when there is no such window.
Window_Record* Find_Window(int32_t window);
/// `text` in lower case (ASCII).
std::string Lower(std::string text);
Field_Record* Find_Field(int32_t dialog, int32_t field);
Dialog_Record* Find_Dialog(int32_t dialog);

/// The dialog a user event without a dialog goes to: the innermost blocking dialog, else
/// the dialog shown last that holds `field`; 0 when none.
int32_t Event_Dialog(int32_t field);
/// Applies a backend event to the model; the message to report, or None when the event
/// is not reported (switched off, blocked, greyed): a dropped event is told to the backend.
Message_Type Apply_Event(Event_Type event);

/// Reals as the fields and cells write them.
std::string Format_Real(double value, const std::string& format);
bool Parse_Integer(const std::string& text, int64_t& value);
bool Parse_Real(const std::string& text, double& value);

/// Adds `window` to the windows that hold `item` (as a menu entry of its menu bar).
void Hold_Item(Item_Record& item, int32_t window);
void Hold_Menu_Item(Item_Record& item, int32_t window);

/// A size in pixels.
struct Size_Type {
  int32_t Width = 0, Height = 0;
};
/// Checks the cells, group boxes and tab pages of dialog resource `d` and of its pages;
/// the fault in words, blank when the layout is sound.
std::string Check_Layout(const Resources_Type& all, const Dialog_Resource& d);
/// The size of the fields of `d` laid out as its resource says (tab pages at the size of
/// their largest page); the size of each field of `d` goes to `fields`.
Size_Type Measure_Dialog(const Resources_Type& all, const Dialog_Resource& d, std::map<int32_t, Size_Type>& fields);
/// The size of a dialog of `content` that asks for the resource's size, within the screen;
/// `scrolls` when its fields do not fit.
Size_Type Fit_Screen(Size_Type content, const Dialog_Resource& d, int32_t screen_width, int32_t screen_height,
                     bool& scrolls);
/// Shows or hides `d` and the tab pages loaded with it.
void Mark_Shown(Kit_Type& kit, Dialog_Record& d, bool shown);
/// The dialog among `root` and its pages that holds `field`: `root` first, then the pages
/// in front on their tab fields, then any page; 0 when none.
int32_t Holder_Of(const Kit_Type& kit, int32_t root, int32_t field);

/// Loads a menu resource's entries into the item table for `window`.
void Load_Menu_Items(Kit_Type& kit, int32_t window, const std::vector<Menu_Item_Resource>& items);

}  // namespace kit::detail
