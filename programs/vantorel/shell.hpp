// programs/vantorel/shell.hpp
// The main program of the viewer: start-up on a file named on the command line, the main
// window with its drawing field, and the message loop that turns, zooms and moves the
// picture and can follow a file that another program rewrites.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/window_commands.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "programs/vantorel/vantorel.hpp"

namespace vt {

// Resource numbers.
inline constexpr int32_t Menu_Main = 30001;
inline constexpr int32_t Dialog_Main = 101;       ///< the main window's contents
inline constexpr int32_t Dialog_Box = 103;        ///< box limits
inline constexpr int32_t Dialog_Splash = 119;
inline constexpr int32_t Field_Picture = 1001;    ///< carries the OpenGL view
inline constexpr int32_t Field_Rotate = 1002;
inline constexpr int32_t Field_Zoom = 1003;
inline constexpr int32_t Field_Translate = 1004;
inline constexpr int32_t Field_File_Name = 1006;
inline constexpr int32_t Field_Continuous = 1208;
inline constexpr std::array<int32_t, 6> Fields_Box = {1015, 1017, 1019, 1021, 1023, 1025};
inline constexpr int32_t Field_Splash_Picture = 1191;
inline constexpr int32_t Button_Reset_Pan = 1005;

// Dialogs and their fields.
inline constexpr int32_t Dialog_Symmetry = 102, Dialog_Cell = 105, Dialog_Axes = 106, Dialog_Atoms = 107,
                         Dialog_About = 108, Dialog_K_Vectors = 110, Dialog_Magnetic_Operators = 111,
                         Dialog_Bonds = 112, Dialog_Graphics = 117, Dialog_Lamp = 118, Dialog_Moment = 120;
inline constexpr int32_t Page_Atom_General = 109, Page_Atom_Thermal = 113, Page_Atom_Display = 114,
                         Page_Bond_General = 115, Page_Bond_Display = 116;
inline constexpr int32_t Field_Group_Symbol = 1008, Field_By_Symbol = 1009, Field_By_Generators = 1010,
                         Field_Operators = 1012, Field_HM_Symbol = 1061, Field_Hall_Symbol = 1057,
                         Field_Crystal_System = 1059;
inline constexpr std::array<int32_t, 6> Fields_Cell = {1029, 1031, 1033, 1035, 1037, 1039};
inline constexpr int32_t Field_Atom_List = 1069, Button_Atom_Insert = 1070, Button_Atom_Delete = 1071;
inline constexpr int32_t Field_Atom_Label = 1080, Field_Atom_Species = 1081, Field_Atom_X = 1082, Field_Atom_Y = 1083,
                         Field_Atom_Z = 1084, Field_Atom_Multiplicity = 1085;
inline constexpr int32_t Field_Atom_Shown = 1101, Field_Atom_Radius = 1103, Field_Atom_Table_Colour = 1107,
                         Field_Atom_Own_Colour = 1108;
inline constexpr std::array<int32_t, 4> Fields_Atom_Colour = {1124, 1125, 1126, 1105};
/// "Delete" on the atom Display page and in the propagation-vector dialog.
inline constexpr int32_t Button_Delete_1112 = 1112;
inline constexpr int32_t Field_Lattice_Type = 1110, Field_K_List = 1113, Button_K_Insert = 1120;
inline constexpr std::array<int32_t, 3> Fields_K = {1117, 1118, 1119};
inline constexpr int32_t Field_Bond_List = 1139, Button_Bond_Delete = 1140, Button_Bond_Insert = 1142;
inline constexpr int32_t Field_Bond_By_Species = 1144, Field_Bond_By_Label = 1145, Field_Bond_First = 1168,
                         Field_Bond_Second = 1169, Field_Bond_Min = 1149, Field_Bond_Max = 1150;
inline constexpr int32_t Field_Bond_Shown = 1154, Field_Bond_Radius = 1156, Field_Bond_Atom_Colour = 1157,
                         Field_Bond_Own_Colour = 1158;
inline constexpr std::array<int32_t, 4> Fields_Bond_Colour = {1163, 1164, 1165, 1166};
inline constexpr int32_t Field_Quality = 1171, Field_Shininess = 1175;
inline constexpr std::array<int32_t, 3> Fields_Specular = {1181, 1182, 1183};
inline constexpr std::array<int32_t, 3> Fields_Lamp_Position = {1189, 1190, 1191};
inline constexpr std::array<int32_t, 3> Fields_Lamp_Colour = {1196, 1197, 1198};
inline constexpr int32_t Field_Arrow_Length = 1202, Field_Arrow_Width = 1203, Field_Moment_Radius = 1207;
// Commands of the menu and the two toolbars.
inline constexpr int32_t Toolbar_View = 30101;
inline constexpr int32_t Toolbar_File = 30102;
inline constexpr int32_t Cmd_New = 40002, Cmd_Open = 40003, Cmd_Save = 40004, Cmd_Save_As = 40005,
                         Cmd_Close = 40006, Cmd_Exit = 40007, Cmd_About = 40009, Cmd_K_Vectors = 40012,
                         Cmd_Symmetry = 40013, Cmd_Moment_Settings = 40014, Cmd_Atoms = 40015, Cmd_Bonds = 40016,
                         Cmd_Moment_List = 40017, Cmd_Polyhedra = 40018, Cmd_Magnetic_Operators = 40019,
                         Cmd_Magnetic_Atoms = 40020, Cmd_Lattice = 40021, Cmd_Axes = 40023, Cmd_Manual = 40024,
                         Cmd_Box = 40025, Cmd_Lamp = 40026, Cmd_Export = 40028, Cmd_Graphics = 40029;
inline constexpr int32_t Cmd_Hide_Cell = 40103, Cmd_Single_Cell = 40104, Cmd_Multiple_Cells = 40102,
                         Cmd_Cell_Colour = 40101, Cmd_Hide_Axes = 40107, Cmd_Show_Axes = 40105,
                         Cmd_Hide_Atoms = 40106, Cmd_Show_Atoms = 40110, Cmd_Show_H = 40116, Cmd_Hide_H = 40111,
                         Cmd_Hide_Bonds = 40109, Cmd_Show_Bonds = 40112, Cmd_Hide_Moments = 40114,
                         Cmd_Show_Moments = 40113, Cmd_Background = 40108, Cmd_New_File = 40115,
                         Cmd_Open_File = 40117, Cmd_Reload = 40118, Cmd_Save_File = 40119, Cmd_Save_File_As = 40120,
                         Cmd_Edit = 40121;

/// Pixel size of the drawing field as the resource asks for it.
inline constexpr int32_t Picture_Width = 640;
inline constexpr int32_t Picture_Height = 560;

enum class Mouse_Mode_Kind : int32_t { Rotate = 1, Zoom = 2, Translate = 3 };

/// What the continuous reading saw of the file: which file it was (its device and inode, a
/// new one for a file renamed over the old), its size, the times of the last change of its
/// bytes and of its status to the nanosecond and, where the time of change shows whole
/// seconds (a file system that keeps no finer times), a digest of its bytes, which tells a
/// rewrite of the same size within the same second. No regular file there: Size -1.
struct File_Look_Type {
  int64_t Size = -1;
  uint64_t Device = 0, Inode = 0;
  int64_t Modified = 0, Status_Changed = 0;
  uint64_t Digest = 0;
  bool operator==(const File_Look_Type&) const = default;
};

struct Shell_Type {
  Viewer_Type Model;
  std::string Structure_File_Name;
  std::string Kestrane_Dir;
  std::string OS_Code;
  char Path_Separator = '/';
  Mouse_Mode_Kind Mouse_Mode = Mouse_Mode_Kind::Rotate;
  bool Continuous_Read = false;
  bool Dragging = false;
  bool Editor_Open = false;
  int32_t Previous_X = 0, Previous_Y = 0;
  Vec3 Trackball_Start{};
  std::vector<int32_t> Child_Windows;  ///< the child windows the viewer opened, each tracked
  int32_t Editor_Window = -1;          ///< the child window editing the structure file
  std::string Editor_File;             ///< the file it edits
  int32_t Gl_View = -1;
  bool Running = false;
  int32_t Splash_Milliseconds = 2000;
  int32_t Poll_Milliseconds = 200;  ///< continuous reading: how often the file is looked at
  File_Look_Type Last_Read, Last_Seen;
  /// The structure file as it was last read or written: Save asks first before it writes
  /// over a file that another program changed since.
  kit::Model_File_Stamp_Type Model_File_Stamp;
  /// The structure file whose last reading was refused: Save does not write over it from
  /// the empty scene left.
  std::string Refused_File;
  /// The structure as Save writes it (the orientation left out) when it was last read,
  /// saved or emptied: the model differs from it when it holds edits not saved.
  std::string Saved_Text;
  /// Why the window has no 3-D view (OpenGL could not start); empty when it has one.
  std::string No_View_Reason;
  std::deque<kit::Message_Type> Pending;  ///< messages that arrived during a timed wait
  int32_t Frames = 0;                     ///< frames drawn, for the record
};

kit::Resources_Type Viewer_Resources();
/// What the drawing field shows when there is no 3-D view: a grey field that says so, as a
/// PNG of the field's size.
std::vector<uint8_t> No_View_Png();

// ---- Dialogs (dialogs.cpp) ----

std::vector<kit::Dialog_Resource> Viewer_Dialog_Resources();
/// Loads every dialog once, with the states they start in.
bool Load_Viewer_Dialogs();
/// The model into every dialog; dialog 101 is selected afterwards, as after each routine here.
void Refresh_All_Dialogs(Shell_Type& s);
void Refresh_Atom_Pages(Shell_Type& s);
void Refresh_K_Vector_List(Shell_Type& s);
void Refresh_Bond_Pages(Shell_Type& s);
/// A control of a dialog (`window`: the dialog or tab page) changed.
void Dialog_Field_Changed(Shell_Type& s, int32_t window, int32_t field);
void Dialog_Push_Button(Shell_Type& s, int32_t window, int32_t button);
/// Shows the help file of the installation, when KESTRANE names one.
void Help_Command(const Shell_Type& s);
/// Size and time of change of a file, as the continuous reading compares them.
File_Look_Type File_Look(const std::string& path);

/// "Name" becomes "Name.vtl" unless its base name holds ".vtl" or ".qkd" (any case), or
/// it names a file of its own, or has an extension of its own while "Name.vtl" does not
/// exist; quotes that reached the program are dropped.
std::string Structure_Name_Of_Argument(const std::string& argument);

/// The whole program on the started kit: start-up, the loop, the end.
void Viewer_Main(Shell_Type& s);
/// Start-up up to the first frame; false when the main window or the view cannot be made.
bool Start_Viewer(Shell_Type& s);
/// Handles one message as the loop does and draws one frame; false once the program ends.
bool Handle_Message(Shell_Type& s, const kit::Message_Type& m);
/// One turn of the continuous reading: the file is read again only when its size or time
/// stamp changed since the last reading and stood still since the last look. True when it
/// was read (and a frame drawn).
bool Continuous_Step(Shell_Type& s);
/// Runs one menu or toolbar command.
void Command(Shell_Type& s, int32_t command);
/// Whether the model holds edits that Save has not written: it would write another
/// structure than the one last read, saved or emptied (the orientation apart).
bool Unsaved_Edits(const Shell_Type& s);
/// The greyed and checked states of the menu entries that follow the model: Polyhedra and
/// Magnetic atoms, greyed without such objects and checked while they are shown.
void Refresh_Menu_States(const Shell_Type& s);
/// The name a picture is exported to: the extension of the base name kept when it is
/// .bmp, .jpg or .png (any case), else replaced by .jpg; .jpg appended without one.
std::string Export_Name(const std::string& chosen);
/// The name the picture export proposes for the structure file: its folder and stem with
/// ".jpg"; blank without a structure file.
std::string Export_Proposal(const std::string& structure_file);
/// Reads the drawing field's size after an expose or resize.
void Read_Field_Size(Shell_Type& s);
/// Draws one frame into the view.
void Draw_Frame(Shell_Type& s);
/// Ends the program: the view is released and the main window closed.
void End_Viewer(Shell_Type& s);

}  // namespace vt
