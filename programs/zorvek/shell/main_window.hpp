// main_window.hpp
// The main program of the plotting program zorvek: its start-up in a fixed order, the
// one message loop that routes every event by window, the menu commands of the main
// window that this build serves, and the exit sequence.
#pragma once
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

// Commands of menu 30001 served here.
inline constexpr int32_t Cmd_Exit = 40005;
inline constexpr int32_t Cmd_Save_Buffer = 40009;
inline constexpr int32_t Cmd_Open_Pattern = 40014;
inline constexpr int32_t Cmd_Open_Buffer = 40015;
inline constexpr int32_t Cmd_Open_Prf = 40016;
inline constexpr int32_t Cmd_XSpace_2Theta = 40042;
inline constexpr int32_t Cmd_XSpace_TOF = 40043;
inline constexpr int32_t Cmd_XSpace_D = 40017;
inline constexpr int32_t Cmd_XSpace_Q = 40089;
inline constexpr int32_t Cmd_XSpace_S = 40081;
inline constexpr int32_t Cmd_Change_Wavelength = 40087;
inline constexpr int32_t Cmd_Change_Dtt = 40088;
inline constexpr int32_t Cmd_Save_Graphics = 40044;
inline constexpr int32_t Cmd_Print = 40122;
inline constexpr int32_t Cmd_Quick_View = 40030;
inline constexpr int32_t Cmd_Reset = 40019;
inline constexpr int32_t Cmd_Focus = 40021;
inline constexpr int32_t Cmd_View_Target = 40111;
inline constexpr int32_t Cmd_Show = 40023;
inline constexpr int32_t Cmd_Copy_Profile = 40102;
inline constexpr int32_t Cmd_Playing = 40158;
inline constexpr int32_t Cmd_Run_Refinement = 40135;

/// The program's menus and dialogs.
kit::Resources_Type Zorvek_Resources();

/// The start-up of the plotting program on the kit already started, then its message
/// loop until the exit sequence has run. `arguments` are the command line, the
/// program's name first: a data file to open, the window width and height.
void Zorvek_Main(Zorvek_Type& z, const std::vector<std::string>& arguments);

/// The handler of the main window for the current message.
void Ihand_WinRoot(Zorvek_Type& z, const kit::Message_Type& message);
/// Writes the last directory and the recent files, closes the window, ends the loop.
void Exit_Sequence(Zorvek_Type& z);
/// Copies profile 1 into a new slot titled "Copy of " and its file name; refused with a
/// message when every slot is in use.
void Copy_Profile(Zorvek_Type& z);
/// Routes a pointer message of the main window by plot mode and move mode.
void Route_Mouse(Zorvek_Type& z, const kit::Message_Type& message);
/// Opens a data file named on the command line by its extension.
void Open_Command_Line_File(Zorvek_Type& z, const std::string& name);

}  // namespace zv
