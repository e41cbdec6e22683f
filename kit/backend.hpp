// kit/backend.hpp
// What a backend of the kit supplies. The kit's core keeps the model of every window,
// menu, dialog and field; a backend shows it (told of each change), delivers the user's
// events, and runs the common dialogs and boxes. The headless backend plays a script;
// an interactive backend plugs in the same way.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/selectors.hpp"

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
enum class Change_Kind {
  Window_Opened, Window_Closed, Title, Menu_State, Menu_Text, Tooltips, Status_Text,
  Dialog_Shown, Dialog_Hidden, Field_Value, Text_Window, Cursor, Document, Message_Dropped,
  Picture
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
  std::function<Box_Answer(const Box_Request&)> Show_Box;
  std::function<File_Answer(const File_Request&)> Ask_File;
  std::function<std::optional<std::string>(const std::string& title, const std::string& start)> Ask_Folder;
  std::function<std::optional<int32_t>(int32_t initial)> Ask_Colour;
  /// Shows a document in the system's viewer; the kit passes only documents it accepts.
  std::function<bool(const std::string& document)> Open_Document;
  std::function<void(const Change_Type&)> Changed;
};

}  // namespace kit
