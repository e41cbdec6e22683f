// kit/backend.hpp
// What a backend of the kit supplies, and the model it shows. The kit's core keeps the
// model of every window, menu, dialog and field; a backend reads it through the read-only
// view at the end of this header (told of each change), delivers the user's events, and
// runs the common dialogs and boxes. The headless backend plays a script; an interactive
// backend, and the layers over the core (the graphics), plug in the same way.
#pragma once
#include <cstdint>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"

namespace kit {

/// What an event does to a dialog before its message is reported.
enum class Event_Action {
  None,         ///< the message only
  Set_Text,     ///< field Field of dialog Message.Window gets Text
  Set_Check,    ///< ... is checked (Number 1) or cleared (0)
  Set_Radio,    ///< ... radio button Field is selected
  Set_Option,   ///< ... choice Number of a combo or list
  Select_Tab,   ///< ... page Number of a tab field
  Select_Node,  ///< ... node Number of a tree
  Set_Cell,     ///< ... cell Column, Row of a grid gets Text
  Accelerator,  ///< key Text: the kit turns it into the command it gives
  Edit_Text,    ///< the user edited text window Message.Window: its text is Text (no message)
  Step_Real,    ///< real spinner Field moves Number steps (large ones when Column is 1)
};

struct Event_Type {
  Message_Type Message;
  Event_Action Action = Event_Action::None;
  int32_t Field = 0;
  int32_t Number = 0;
  int32_t Column = 0;
  int32_t Row = 0;
  std::string Text;
  std::string Origin;   ///< where the event came from ("script.txt:12"), for messages
};

/// Changes of the model that a backend shows or records. Picture: what window Window
/// shows was drawn on (its image is read with Window_Image when it is shown next).
/// Text_Window: text was inserted at position Id, Value characters long; Value -1: the
/// text was replaced. Field_Value: field Id of
/// dialog Window changed (value, state, colour or choices). Toolbars: the toolbars or the
/// menu bar of window Window changed. GL_Frame: OpenGL view Value on window Window (Id 0)
/// or on field Id of dialog Window swapped a new frame (Shown_GL_Frame of kit/opengl.hpp), or
/// was released (Text "released"). Placed: the program moved or resized window Window (its
/// record holds where it stands now).
enum class Change_Kind {
  Window_Opened, Window_Closed, Title, Menu_State, Menu_Text, Tooltips, Status_Text,
  Dialog_Shown, Dialog_Hidden, Field_Value, Text_Window, Cursor, Document, Message_Dropped,
  Picture, Toolbars, GL_Frame, Placed
};

struct Change_Type {
  Change_Kind Kind = Change_Kind::Title;
  int32_t Window = 0;   ///< window or dialog
  int32_t Id = 0;       ///< command, status part or field
  int32_t Value = 0;
  std::string Text;
};

/// The answer of a file selector: the names chosen; empty when cancelled.
using File_Answer = std::vector<std::string>;

/// OpenGL views shown by a backend in contexts of its own (on the screen). A view is on
/// field Field of dialog Dialog, or (Dialog 0) on window Window. Unset: the views
/// render offscreen and the backend hears of each swapped frame (Change_Kind::GL_Frame).
struct GL_Hooks_Type {
  /// Creates the context of view `view`; false when the backend cannot.
  std::function<bool(int32_t view, int32_t window, int32_t dialog, int32_t field)> Open;
  /// Makes it current, its framebuffer bound; false when the view is gone.
  std::function<bool(int32_t view)> Make_Current;
  /// Its framebuffer's size in pixels.
  std::function<void(int32_t view, int32_t& width, int32_t& height)> Size;
  /// Shows what was drawn.
  std::function<void(int32_t view)> Swap;
  /// Gives the context up.
  std::function<void(int32_t view)> Release;
};

struct Backend_Type {
  std::string Name;
  int32_t Screen_Width = 1280;
  int32_t Screen_Height = 1024;
  /// Timers run on the clock; a scripted backend delivers timer events from its script.
  bool Clock_Timers = true;
  /// The next event; with `wait` false it may return nothing at once. With `wait` true a
  /// backend that will never have one (a script at its end) throws Kit_Failure.
  std::function<std::optional<Event_Type>(bool wait)> Next_Event;
  /// Pending expose and resize events only, without touching any other (during waits).
  std::function<std::vector<Event_Type>()> Repaint_Events;
  /// While the program computes: the events the user gave meanwhile, in order (an
  /// interactive backend serves its display first, so that menus open and windows repaint).
  /// Unset: only the repaint events are served.
  std::function<std::vector<Event_Type>()> Busy_Events;
  std::function<Box_Answer(const Box_Request&)> Show_Box;
  std::function<File_Answer(const File_Request&)> Ask_File;
  std::function<std::optional<std::string>(const std::string& title, const std::string& start)> Ask_Folder;
  std::function<std::optional<int32_t>(int32_t initial)> Ask_Colour;
  /// Shows a document in the system's viewer; the kit passes only documents it accepts.
  std::function<bool(const std::string& document)> Open_Document;
  std::function<void(const Change_Type&)> Changed;
  /// The controls in view of the dialog a window shows, where the backend laid them out.
  /// Unset: none known.
  std::function<std::vector<Control_Place>(int32_t window)> Window_Controls;
  GL_Hooks_Type GL;
};

// ---- The model as a backend shows it ----

struct Item_Record {
  std::string Text;
  std::string Help;
  /// The program gave the command a text of its own (Rename_Item): every entry shows Text.
  /// Until then each entry shows the text its menu resource (or Add_Menu_Item) gave it, so
  /// that one command under two menus keeps a name in each.
  bool Renamed = false;
  bool Greyed = false;
  bool Checked = false;
  std::vector<int32_t> Windows;  // the windows whose menu or toolbar holds it, in the order attached
  bool Menu = false;              // an entry of a menu (not only a toolbar button)
  std::vector<int32_t> Menu_Windows;  // the windows whose menu bar holds it
};

struct Toolbar_Record {
  int32_t Window = 0;
  std::vector<Tool_Button_Resource> Buttons;
};

/// A main or child window, or a pane; its size is that of its client area.
struct Window_Record {
  int32_t Id = 0;
  int32_t Parent = -1;        // -1: the main window itself
  std::string Title;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  bool Kit_Size = false;      // its size was left to the kit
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
  std::vector<Field_State> Page_States;  ///< of a tab field: each page's state
  std::vector<uint8_t> Picture_File;     ///< of a picture field showing a file: its contents
  int32_t Width = 0, Height = 0;         ///< the size its dialog's layout gives it, pixels
};

struct Dialog_Record {
  int32_t Id = 0;
  std::string Title;
  std::map<int32_t, Field_Record> Fields;
  bool Shown = false;
  Show_Mode Mode = Show_Mode::Modeless;
  int32_t Window = -1;   // the window it fills, when it is a window's content
  int64_t Shown_Order = 0;  // larger: shown later
  int32_t Owner = 0;        // of a tab page: the dialog whose tab field shows it
  int32_t Owner_Field = 0;  // ... and that tab field
  std::vector<int32_t> Pages;  // the tab pages loaded with it, pages of pages included
  /// The size its layout gives it, never larger than the screen; Scrolls when its
  /// fields do not fit and scroll (the bottom row of push buttons stays in view).
  int32_t Width = 0, Height = 0;
  bool Scrolls = false;
};

struct Timer_Record {
  int32_t Milliseconds = 0;
  std::chrono::steady_clock::time_point Next;
};

/// What the backends show of the kit that runs, read only.
struct Model_Type {
  Resources_Type Resources;
  std::map<int32_t, Window_Record> Windows;
  std::map<int32_t, Item_Record> Items;        ///< menu entries and toolbar buttons by command
  std::map<int32_t, Toolbar_Record> Toolbars;  ///< attached toolbars by resource id
  std::map<int32_t, Dialog_Record> Dialogs;    ///< loaded dialogs and their tab pages
  std::vector<int32_t> Blocking;               ///< modal and semi-modeless dialogs shown, innermost last
  std::map<int32_t, Timer_Record> Timers;
  Cursor_Kind Cursor = Cursor_Kind::Arrow;
};

/// The model of the kit that runs; null before Start_Kit and after Close_Kit.
const Model_Type* Shown_Model();
/// A window or dialog of the model; null when there is none.
const Window_Record* Model_Window(int32_t window);
const Dialog_Record* Model_Dialog(int32_t dialog);
/// The dialog a tab page belongs to, through pages of pages; `dialog` itself otherwise.
int32_t Root_Dialog(int32_t dialog);
/// The dialog (or tab page) a user's action on `field` goes to: the dialog in front and its
/// pages, else the dialog shown last that holds the field; 0 when none.
int32_t Front_Dialog_Of(int32_t field);

/// Services of the core for the layers over it: the graphics tell the backend that a
/// window's picture changed, and hear of every change after the backend (until the kit
/// that runs is closed).
void Picture_Changed(int32_t window);
void Listen_To_Changes(std::function<void(const Change_Type&)> listener);
/// The backend of the kit that runs; Kit_Failure when none runs.
const Backend_Type& Running_Backend();
/// The record of layer `layer` in the kit that runs, empty until the layer puts one there;
/// it goes with the kit, so that a kit started again starts the layer afresh.
std::shared_ptr<void>& Layer_Record(const std::string& layer);
/// Tells the backend (and the layers) of a change that a layer over the core makes.
void Layer_Changed(const Change_Type& change);

}  // namespace kit
