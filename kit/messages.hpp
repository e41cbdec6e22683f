// kit/messages.hpp
// Our windowing kit: the pull-style message loop. A program asks for the next
// message (waiting, peeking, or waiting a given time), reads its kind, window and
// values, and dispatches it itself; a modal dialog or any other nested loop pulls its
// own messages in the same way.
#pragma once
#include <cstdint>
#include <functional>

namespace kit {

/// Kinds of message; the values are the numbers the programs compare.
enum class Message_Kind : int32_t {
  None = -1,           ///< the queue is empty (peek only)
  Command = 2,         ///< menu, toolbar or accelerator: Value is the command number
  Push_Button = 3,     ///< Value is the button's field id, Window the dialog
  Press = 4,           ///< pointer button pressed: Value 1-3, or 4/5 for the wheel
  Release = 5,         ///< pointer button released (reported when switched on)
  Move = 6,            ///< pointer moved (reported when switched on)
  Expose = 7,          ///< the window must be redrawn
  Resize = 8,          ///< the window changed size: Value width, Value2 height
  Close_Request = 9,   ///< the user asks to close the window
  Field_Changed = 10,  ///< Value (and Value2) the field the user changed, Window its dialog (when switched on)
  Tab_Changed = 11,    ///< Value the tab field, Value2 the page (when switched on)
  Timer = 12,          ///< Value the timer's number
};

/// Sum of these in Message_Type::State: the keys and buttons held.
inline constexpr int32_t State_Ctrl = 1;
inline constexpr int32_t State_Shift = 2;
inline constexpr int32_t State_Left = 4;
inline constexpr int32_t State_Middle = 8;
inline constexpr int32_t State_Right = 16;

/// Pointer buttons in Message_Type::Value of Press and Release.
inline constexpr int32_t Button_Left = 1;
inline constexpr int32_t Button_Middle = 2;
inline constexpr int32_t Button_Right = 3;
inline constexpr int32_t Wheel_Up = 4;
inline constexpr int32_t Wheel_Down = 5;

/// Id of the main window; child windows are numbered from 1, modeless dialogs carry
/// their resource number.
inline constexpr int32_t Main_Window = 0;

struct Message_Type {
  Message_Kind Kind = Message_Kind::None;
  int32_t Window = Main_Window;
  int32_t Value = 0;
  int32_t Value2 = 0;
  double X = 0.0;       ///< pointer in graphics units of the window's drawing area
  double Y = 0.0;
  int32_t Pixel_X = 0;  ///< pointer in pixels from the window's upper left corner
  int32_t Pixel_Y = 0;
  int32_t State = 0;    ///< State_Ctrl + State_Shift + State_Left ...
  /// The cell (from 1) whose value the user changed, when a Field_Changed message is of a
  /// grid; 0 otherwise.
  int32_t Column = 0;
  int32_t Row = 0;
};

/// Waits for the next message. A backend that cannot give one any more (a script that
/// ran out) throws Kit_Failure.
void Wait_Message(Message_Type& message);
/// The next message if one is waiting; otherwise message.Kind is None. Returns the kind.
Message_Kind Peek_Message(Message_Type& message);
/// Puts a message taken by Peek_Message back in front of the queue, so that the next wait
/// or peek gives it again (a handler that looked ahead and found a message not its own).
void Return_Message(const Message_Type& message);
/// Waits `milliseconds`, handing every message that arrives meanwhile to `dispatch`.
void Timed_Wait(int32_t milliseconds, const std::function<void(const Message_Type&)>& dispatch);

/// While the program computes and its loop waits (a long run): lets the backend show what
/// changed and keeps the expose and resize messages that arrived for the program's loop;
/// no other message is taken meanwhile. Does nothing before the kit is started.
void Serve_Repaints();

/// While the program computes (a long run), called at its natural checkpoints: the backend
/// serves the user meanwhile (menus open, windows repaint) and the messages of what the
/// user did wait for the program's loop, in order. The computation polls them with
/// Take_Command at its checkpoints. A scripted backend plays here only its command, close
/// and repaint lines (menu, tool, key, close, expose, resize, timer). Does nothing before the kit is
/// started.
void Serve_Input();
/// Takes the first waiting command message of `command` out of the waiting messages;
/// false when none waits (or the kit is not started).
bool Take_Command(int32_t command);
/// Takes the first waiting close request of `window` out of the waiting messages, as
/// Take_Command takes a command: the user closed the window while the program computed.
bool Take_Close_Request(int32_t window);

/// Reports that programs switch on and off while they run; press, command, push button,
/// expose, resize, close and timer messages are always reported.
enum class Report_Kind { Move, Release, Field_Change, Tab_Change };
void Set_Report(Report_Kind report, bool on);
bool Report_On(Report_Kind report);

/// Numbered timers: a Timer message with the number every `milliseconds` while running.
void Start_Timer(int32_t number, int32_t milliseconds);
void Stop_Timer(int32_t number);
bool Timer_Running(int32_t number);

}  // namespace kit
