// kit/core/kit_state.hpp
// The kit's model of the process's windows, menus, dialogs and message queue, shared by
// the sources of kit_core; programs see it only through the kit/*.hpp calls.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"

namespace kit::detail {

struct Item_Record {
  std::string Text;
  std::string Help;
  bool Greyed = false;
  bool Checked = false;
  std::vector<int32_t> Windows;  // the windows whose menu or toolbar holds it, in the order attached
  bool Menu = false;              // an entry of a menu (not only a toolbar button)
};

struct Toolbar_Record {
  int32_t Window = 0;
  std::vector<Tool_Button_Resource> Buttons;
};

struct Window_Record {
  int32_t Id = 0;
  int32_t Parent = -1;        // -1: the main window itself
  std::string Title;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  int32_t Style = 0;
  int32_t Menu = 0;
  std::vector<int32_t> Toolbars;
  std::vector<int32_t> Status_Widths;
  std::vector<std::string> Status_Texts;
  std::vector<int32_t> Panes;
  int32_t Content_Dialog = 0;
  bool Text_Pane = false;
  bool Read_Only = false;
  std::string File;           // the file of an editor
  std::string Text;
};

struct Cell_Record {
  std::string Text;
  bool Check = false;
  int32_t Option = 0;
  Field_State State = Field_State::Enabled;
  int32_t Foreground = -1, Background = -1;
};

struct Grid_Record {
  std::vector<Grid_Column_Resource> Columns;
  std::vector<Field_State> Column_States;
  std::vector<std::string> Row_Labels;
  std::vector<std::vector<Cell_Record>> Rows;  // [row][column]
};

struct Node_Record {
  int32_t Parent = 0;
  std::string Text;
};

struct Field_Record {
  Field_Resource Resource;
  std::string Text;
  bool Check = false;
  int32_t Option = 0;
  std::vector<std::string> Items;
  Field_State State = Field_State::Enabled;
  int32_t Foreground = -1, Background = -1;
  Grid_Record Grid;
  std::vector<Node_Record> Nodes;
};

struct Dialog_Record {
  int32_t Id = 0;
  std::string Title;
  std::map<int32_t, Field_Record> Fields;
  bool Shown = false;
  Show_Mode Mode = Show_Mode::Modeless;
  int32_t Window = -1;   // the window it fills, when it is a window's content
  int64_t Shown_Order = 0;  // larger: shown later
};

struct Timer_Record {
  int32_t Milliseconds = 0;
  std::chrono::steady_clock::time_point Next;
};

struct Kit_Type {
  Backend_Type Backend;
  std::vector<std::string> Arguments;
  Resources_Type Resources;
  std::map<int32_t, Window_Record> Windows;
  int32_t Next_Child = 1;
  int32_t Selected_Window = Main_Window;
  std::map<int32_t, Item_Record> Items;
  std::map<int32_t, Toolbar_Record> Toolbars;
  std::map<int32_t, Dialog_Record> Dialogs;
  int32_t Selected_Dialog = 0;
  std::vector<int32_t> Blocking;   // modal and semi-modeless dialogs shown, innermost last
  int32_t Dialog_Result = 0;
  bool Report_Move = false, Report_Release = false, Report_Field = false, Report_Tab = false;
  std::map<int32_t, Timer_Record> Timers;
  std::deque<Message_Type> Posted;
  Cursor_Kind Cursor = Cursor_Kind::Arrow;
  int64_t Show_Count = 0;
  int32_t Info_Window = -1;
  std::vector<int> Children;   // processes started without waiting, not yet reaped
};

/// The kit that runs; Kit_Failure when it was not started.
Kit_Type& Kit();
/// Null when the kit was not started.
Kit_Type* Kit_Or_Null();

/// Tells the backend of a change.
void Notify(Change_Kind kind, int32_t window, int32_t id, int32_t value, const std::string& text);

/// Field `field` of the selected dialog; null with the error state set when there is none.
Field_Record* Find_Field(int32_t field);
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

/// Adds `window` to the windows that hold `item`.
void Hold_Item(Item_Record& item, int32_t window);

/// Loads a menu resource's entries into the item table for `window`.
void Load_Menu_Items(Kit_Type& kit, int32_t window, const std::vector<Menu_Item_Resource>& items);

}  // namespace kit::detail
