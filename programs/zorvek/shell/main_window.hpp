// main_window.hpp
// The main program of the plotting program zorvek: its start-up in a fixed order, the
// one message loop that routes every event by window, the menu commands of the main
// window that this build serves, and the exit sequence.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

// Commands of menu 30001 served here.
inline constexpr int32_t Cmd_Exit = 40005;
inline constexpr int32_t Cmd_Detector_Mode = 40169, Cmd_Model3D = 40022;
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
inline constexpr int32_t Cmd_Preferences = 40033;
inline constexpr int32_t Cmd_HKL_Gen = 40154;
inline constexpr int32_t Cmd_Admin_Excluded = 40034, Cmd_Insert_Excluded = 40151, Cmd_Select_Excluded = 40110;
inline constexpr int32_t Cmd_Delete_Profiles = 40037, Cmd_Sort_Profiles = 40025, Cmd_Offset_Align = 40149,
                         Cmd_Scale_X = 40124, Cmd_Scale_Y = 40115, Cmd_Shift_Profiles = 40141,
                         Cmd_Normalize_Monitor = 40026, Cmd_Focus_Profile = 40036, Cmd_Drag_Plot = 40105,
                         Cmd_End_Drag = 40113;
inline constexpr int32_t Cmd_About = 40018;
inline constexpr int32_t Cmd_Open_Raw_Data = 40157;
inline constexpr int32_t Cmd_Open_Numor = 40212, Cmd_Open_Instrument_Numors = 40211, Cmd_View_Numor_Header = 40210;

// The toolbars of the main window, by plot mode: 30101 in calculation mode, 30102 with
// the navigation bar 30104 in single mode, 30103 with 30104 in multi mode, 30103 alone in
// the contour, 3-D and surface modes. A 0 is a gap between groups of buttons.
inline constexpr int32_t Toolbar_Calculation = 30101, Toolbar_Single = 30102, Toolbar_Multi = 30103,
                         Toolbar_Navigation = 30104;
inline const std::vector<std::pair<int32_t, std::vector<int32_t>>> Main_Toolbar_Commands{
    {Toolbar_Calculation,
     {40014, 40044, 0, 40122, 0, 40104, 40117, 40129, 40134, 40142, 40135, 40016, 40108, 40112, 40161, 40155, 0,
      40188, 0, 40140, 40128, 40132, 40107, 0, 40130, 0, 40019, 0, 40005}},
    {Toolbar_Single,
     {40014, 40044, 0, 40122, 0, 40095, 40099, 0, 40096, 40097, 0, 40138, 40139, 0, 40110, 0, 40104, 40117, 40129,
      40134, 40142, 40135, 40016, 40108, 40112, 40161, 40155, 0, 40188, 0, 40140, 40128, 40132, 40107, 0, 40130, 0,
      40019, 0, 40005}},
    {Toolbar_Multi,
     {40014, 40044, 0, 40122, 0, 40027, 40227, 40031, 40028, 40125, 40022, 0, 40110, 0, 40104, 40117, 40129, 40134,
      40142, 40135, 40016, 40108, 40153, 40161, 40155, 0, 40188, 0, 40143, 40128, 40132, 40107, 0, 40130, 0, 40019,
      0, 40005}},
    {Toolbar_Navigation, {40133, 40106, 40109, 40116, 0, 40118, 40119, 0, 40136, 40137, 0, 40113, 40105, 0, 40021}}};
/// Tool tips of the commands that only toolbars carry.
inline const std::vector<std::pair<int32_t, std::string>> Toolbar_Only_Tips{
    {40104, "Edit a PCR file"}, {40105, "Shift all profiles graphically"}, {40106, "Left"}, {40109, "Right"},
    {40113, "End of the drag mode"}, {40116, "Right"}, {40118, "Go Up"}, {40119, "Go Down"}, {40133, "All left"},
    {40136, "Contract graph"}, {40137, "Expand graph"}, {40155, "View result of sequential refinements"},
    {40161, "Run Kestrane sequential refinement"}, {40112, "No action"}, {40143, "No action"}, {40153, "No action"}};
/// The toolbars shown in plot mode `mode`.
std::vector<int32_t> Mode_Toolbars(const std::string& mode);
/// Shows on the main window exactly the toolbars of `mode`, one row each in the mode's
/// order: the bars of the mode before that this one has not are taken off.
void Show_Mode_Toolbars(Zorvek_Type& z, const std::string& mode);

/// The program's menus and dialogs.
kit::Resources_Type Zorvek_Resources();

/// The start-up of the plotting program on the kit already started, then its message
/// loop until the exit sequence has run. `arguments` are the command line, the
/// program's name first: a data file to open, the window width and height.
void Zorvek_Main(Zorvek_Type& z, const std::vector<std::string>& arguments);

// The About box and the clipboard dialog.
inline constexpr int32_t Dialog_About = 103, About_Title = 1230, About_Version = 1231, About_Picture = 1288,
                         About_Notice = 1232;
inline constexpr int32_t Dialog_ClipBoard = 128, ClipBoard_Text = 1264, ClipBoard_Clear = 1266,
                         ClipBoard_Close = 1267;

/// The handler of the text-editor child windows: Cancel or a close request closes the
/// window, after offering to save the changes to its file.
void Ihand_WinChild(Zorvek_Type& z, const kit::Message_Type& message);
/// The handler of the clipboard dialog 128: "Close" unloads it, "Clear" blanks its text.
void Ihand_ClipBoard(Zorvek_Type& z, const kit::Message_Type& message);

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
