// rivelo_window.hpp
// The windowed front of the reciprocal-space viewer rivelo: the shell (settings file,
// main window, message loop), the menu and toolbar commands and the flat plot of one
// reciprocal net. The display state and the shell state are records beside the model;
// every routine takes the program record by reference.
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "programs/rivelo/viewer_model.hpp"

namespace rivelo {

// ---- Resources ----
inline constexpr int32_t Menu_Main = 30001;
inline constexpr int32_t Toolbar_Main = 30101;
inline constexpr int32_t Toolbar_2D = 30102;
inline constexpr int32_t Toolbar_3D = 30103;

inline constexpr int32_t Cmd_About = 40005;
inline constexpr int32_t Cmd_Help = 40006;
inline constexpr int32_t Cmd_Open = 40007;
inline constexpr int32_t Cmd_Export_PS = 40008;
inline constexpr int32_t Cmd_Export_SVG_PDF = 40009;  ///< an SVG or a PDF file, as the name given ends
inline constexpr int32_t Cmd_Close = 40010;
inline constexpr int32_t Cmd_Circles_Dialog = 40012;
inline constexpr int32_t Cmd_I_Obs = 40013;
inline constexpr int32_t Cmd_I_Calc = 40014;
inline constexpr int32_t Cmd_I_Diff = 40017;
inline constexpr int32_t Cmd_Editor = 40018;
inline constexpr int32_t Cmd_Cells = 40019;
inline constexpr int32_t Cmd_Space_Group = 40020;
inline constexpr int32_t Cmd_D_Min = 40021;
inline constexpr int32_t Cmd_List_Reflections = 40022;
inline constexpr int32_t Cmd_Plane_Angles = 40023;
inline constexpr int32_t Cmd_Dynamic_Cell = 40024;
inline constexpr int32_t Cmd_XYZ_Limits = 40025;
inline constexpr int32_t Cmd_Determine_Cell = 40027;
inline constexpr int32_t Cmd_Levels = 40028;
inline constexpr int32_t Cmd_Tolerances = 40029;
inline constexpr int32_t Cmd_View_B = 40101;
inline constexpr int32_t Cmd_View_C = 40102;
inline constexpr int32_t Cmd_View_User = 40103;
inline constexpr int32_t Cmd_Up = 40104;
inline constexpr int32_t Cmd_Observed = 40105;
inline constexpr int32_t Cmd_Absences = 40106;
inline constexpr int32_t Cmd_Print = 40107;
inline constexpr int32_t Cmd_Help_Tool = 40108;
inline constexpr int32_t Cmd_Cell_Grid = 40109;
inline constexpr int32_t Cmd_Down = 40110;
inline constexpr int32_t Cmd_Circles = 40111;
inline constexpr int32_t Cmd_View_3D = 40112;
inline constexpr int32_t Cmd_Exit = 40113;
inline constexpr int32_t Cmd_View_A = 40114;
inline constexpr int32_t Cmd_Edit_Input = 40115;
inline constexpr int32_t Cmd_Rotate_Z = 40116;
inline constexpr int32_t Cmd_View_2D = 40117;
inline constexpr int32_t Cmd_Rotate_XY = 40118;
inline constexpr int32_t Cmd_Zoom = 40119;
inline constexpr int32_t Cmd_Translate = 40120;
inline constexpr int32_t Cmd_New_Centre = 40122;

// Dialogs
inline constexpr int32_t Dialog_Circles = 103;
inline constexpr int32_t Dialog_Zone_Axis = 105;
inline constexpr int32_t Dialog_Cells_Settings = 106;
inline constexpr int32_t Dialog_Space_Group = 109;
inline constexpr int32_t Dialog_Resolution = 110;
inline constexpr int32_t Dialog_Unit_Cells = 111;
inline constexpr int32_t Dialog_Plane_Angles = 112;
inline constexpr int32_t Dialog_Dynamic_Cell = 115;
inline constexpr int32_t Dialog_XYZ_Limits = 116;
inline constexpr int32_t Dialog_Levels = 118;
inline constexpr int32_t Dialog_Tolerances = 119;
inline constexpr int32_t Dialog_About = 122;

// Fields of the dialogs
inline constexpr int32_t Field_Circles_Grid = 1009;
inline constexpr int32_t Field_Circles_D_Min = 1005;
inline constexpr int32_t Field_Zone_Axis = 1034;
inline constexpr int32_t Field_Show_Lattice_Grid = 1035;
inline constexpr int32_t Field_Move_Cell_Grid = 1036;
inline constexpr int32_t Field_Exit = 1037;
inline constexpr int32_t Field_Space_Group = 1039;
inline constexpr int32_t Field_D_Min = 1040;
inline constexpr int32_t Field_Wavelength = 1041;
inline constexpr int32_t Field_Cell_1 = 1042;
inline constexpr int32_t Field_Cell_2 = 1043;
inline constexpr int32_t Field_Multiple_Cells = 1044;
inline constexpr int32_t Field_Cell_3 = 1045;
inline constexpr int32_t Field_Planes_Grid = 1043;
inline constexpr int32_t Field_Lattice_Range_Grid = 1046;
inline constexpr int32_t Field_Check_All = 1047;
inline constexpr int32_t Field_Uncheck_Others = 1048;
inline constexpr int32_t Field_Plane_Number = 1049;
inline constexpr int32_t Field_Dynamic_Group = 1050;
inline constexpr int32_t Field_XYZ_Grid = 1063;
inline constexpr int32_t Field_XYZ_Default = 1064;
inline constexpr int32_t Field_D_Max = 1065;
inline constexpr int32_t Field_Calculate_Cell = 1066;
inline constexpr int32_t Field_Int_Min = 1067;
inline constexpr int32_t Field_Int_Max = 1068;
inline constexpr int32_t Field_Ang_Tol = 1070;
inline constexpr int32_t Field_Rec_Tol = 1072;
inline constexpr int32_t Field_D_Tol = 1073;
inline constexpr int32_t Field_About_Picture = 1001;
inline constexpr int32_t Field_About_Credit = 1179;
inline constexpr int32_t Field_About_Version = 1180;
inline constexpr int32_t Field_About_Date = 1181;
/// Fields of the dynamic-cell dialog for a, b, c, alpha, beta, gamma.
inline constexpr std::array<int32_t, 6> Dynamic_Edit_Fields{1051, 1052, 1053, 1054, 1055, 1056};
inline constexpr std::array<int32_t, 6> Dynamic_Trackbars{1057, 1058, 1059, 1060, 1061, 1062};
inline constexpr std::array<int32_t, 6> Dynamic_Fine_Boxes{1507, 1508, 1510, 1509, 1511, 1512};
inline constexpr std::array<int32_t, 6> Dynamic_Left_Labels{1513, 1514, 1516, 1515, 1518, 1517};
inline constexpr std::array<int32_t, 6> Dynamic_Right_Labels{1524, 1523, 1522, 1521, 1520, 1519};

/// The menus, toolbars, accelerators, tooltips and dialogs of the program.
kit::Resources_Type Rivelo_Resources();
/// The dialogs alone.
std::vector<kit::Dialog_Resource> Rivelo_Dialogs();

// ---- Display state of the plots ----
inline constexpr int32_t N_Levels = 20;
inline constexpr int32_t Max_Circles = 10;

struct Display_State_Type {
  bool Mode_2D = false;
  bool Mode_3D = false;
  bool Show_Cell_2D = false;
  bool Show_Observed = false;
  bool Show_Absences = false;
  bool Show_Circles = false;
  float Plot_Scale = 1.0f;
  std::array<float, 4> Plot_Limits{0.0f, 1.0f, 0.0f, 1.0f};  // x_min, x_max, y_min, y_max
  int32_t Grid_Colour = 0;
  int32_t Net_Colour = 0;
  int32_t Absence_Colour = 0;
  std::array<int32_t, N_Levels> Level_Colours{};
  int32_t N_Circles = 0;
  std::array<int32_t, Max_Circles> Circle_Colour{};
  std::array<float, Max_Circles> Circle_D{};
  std::string Plot_Title;
  /// Net points by their indices, rebuilt with the net: the intensities find the net
  /// point of each reflection in one look-up.
  std::unordered_map<uint64_t, std::vector<int32_t>> Net_Index;
  Hkl_Vector Selected_Hkl{};  // the net point under the last left click
  Hkl_Vector Hover_Hkl{};     // the net point last found under the moving pointer
  int32_t Net_Index_Count = -1;  // NRef of the net the index was built for
  const void* Net_Index_Of = nullptr;
  // The surface of the profile window, turned by a drag in that window.
  float Profile_Elevation = 22.5f;  // degrees, 0..45
  float Profile_Azimuth = 0.0f;     // degrees
  bool Dragging = false;            // a drag that began in the profile window
  std::array<double, 2> Drag_Point{};  // plot units of the last pointer position of the drag

  // The 3-D view
  std::array<double, 4> Plot_Units{0.0, 0.0, 1.0, 1.0};  // user units of the last fit
  std::array<float, 2> View_Centre{};  // 1/angstrom, added to x and y of all drawn
  float Zoom_Factor = 1.0f;
  /// Colours of a*, b*, c* of each cell.
  std::array<std::array<int32_t, 3>, Max_Cells> Cell_Colours{};
  std::array<bool, Max_Cells> Show_Cell_Lattice{};
  std::array<bool, Max_Cells> Move_Cell{true, true, true};
  /// Per cell: lowest and highest h, k, l of its lattice lines. Kept for the whole run.
  std::array<std::array<int32_t, 6>, Max_Cells> Lattice_Range{};
  Mat3 Orientation_Matrix{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  Mat3 Rotation_Matrix{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  bool Mouse_Rotate_XY = false;
  bool Mouse_Rotate_Z = false;
  bool Mouse_Translate = false;
  bool Mouse_Zoom = false;
  std::array<int32_t, 2> Drag_Pixel{};  // pixels of the press or of the last drag step
  /// Spot numbers (from 0) in drawing order, the nearest last, as the last drawing left
  /// them: the next drawing starts from it.
  std::vector<int32_t> Depth_Order;
};
/// The display state at program start.
Display_State_Type Initial_Display_State();
/// The display state at start, with what lives for the whole run (the lattice ranges)
/// taken from `old`.
Display_State_Type Fresh_Display_State(const Display_State_Type& old);

/// The state of the dynamic-cell dialog; index 0..5 = a, b, c, alpha, beta, gamma.
struct Dynamic_Cell_Type {
  std::array<float, 6> Cell_Now{};
  std::array<float, 6> Cell_Base{};
  std::array<float, 6> Step_Divisor{100, 100, 100, 100, 100, 100};
  std::string Crystal_System_Text;
};

// ---- Shell state ----
struct Shell_State_Type {
  std::string Kestrane_Dir;
  std::string Settings_Path;
  std::string Start_Dir;
  std::string Last_Dir;
  bool Exit_Requested = false;
  int32_t Profile_Window = -1;
  int32_t Plot_Bitmap = 0;
  /// Name without extension of the exported plots: the input file's.
  std::string Export_Base;
  /// The console listings of the model, passed to the console window after each command.
  std::ostringstream Console;
};

struct Rivelo_Type {
  Viewer_Model_Type Model;
  Display_State_Type Display = Initial_Display_State();
  Shell_State_Type Shell;
  Dynamic_Cell_Type Dynamic;
  Rivelo_Type() { Model.Console = &Shell.Console; }
  Rivelo_Type(const Rivelo_Type&) = delete;
  Rivelo_Type& operator=(const Rivelo_Type&) = delete;
};

// ---- Settings file ----
/// Where the settings file lives: HOME/.kst/rivs.set.
std::string Settings_File_Path(const std::string& home, char separator);
/// The directory of the last "LastDirectory" line of a settings text that is not blank;
/// comment and blank lines are skipped, other keys ignored.
std::optional<std::string> Read_Settings_Text(std::istream& in);
/// Reads the settings file: its last directory is where the file selector opens.
void Read_Settings(Rivelo_Type& r);
/// The file named by the first command-line argument (blank: none), opened at the start.
std::string Start_Argument();
/// Writes the settings file with the folder of the last file chosen, else the present one
/// (creating its folder), and returns to the start folder; false, said in a box with the
/// file and the reason, when the file could not be written.
bool Write_Settings(Rivelo_Type& r);

// ---- Shell ----
void Open_Rivelo_Window(Rivelo_Type& r);
/// Runs until the user ends the program, from the file `start` when it is not blank.
void Message_Loop(Rivelo_Type& r, const std::string& start = "");
/// One message of the loop; false when the loop ends.
bool Dispatch_Message(Rivelo_Type& r, const kit::Message_Type& message);
void Reset_Viewer_State(Rivelo_Type& r);
void Clear_Main_Window();
void Show_Title_Screen();
void Show_Cell_In_Status(const orvl::Cell_Type& cell);
void Show_Space_Group_In_Status(const orvl::Space_Group_Type& group);
/// Passes what the model listed to the console window.
void Flush_Console(Rivelo_Type& r);
/// The program's main: settings, argument, window, loop, settings.
void Rivelo_Main(Rivelo_Type& r);

// ---- Pointer ----
/// The first net point within 5 pixels of (gx, gy) (plot units), with its held index put in.
std::optional<Hkl_Vector> Pick_Net_Point(const Rivelo_Type& r, double gx, double gy);
/// "h  k  l".
std::string Hkl_Text(const Hkl_Vector& h);
void Show_Hkl_In_Status(const Hkl_Vector& h);
void On_Mouse_Down(Rivelo_Type& r, const kit::Message_Type& message);
void On_Mouse_Move(Rivelo_Type& r, const kit::Message_Type& message);
void On_Mouse_Up(Rivelo_Type& r, const kit::Message_Type& message);

// ---- Profile window ----
inline constexpr std::size_t Max_Profile_Points = 1000;
/// In-plane coordinates and intensities of measured points taken for one profile.
struct Profile_Points_Type {
  std::vector<double> X, Y, I;
};
/// The measured points of the reflection's layer (within 0.05 on the held axis) and
/// within 0.5 of it on the two others, in list order, at most Max_Profile_Points.
Profile_Points_Type Collect_Profile_Points(const Viewer_Model_Type& m, const Hkl_Vector& hkl);
/// The azimuth a surface is seen from: 0 for one beyond +-360, a negative one plus 360.
double Profile_View_Azimuth(double azimuth);
/// The profile of `hkl` in the profile window (opened when closed): a contour map (mode
/// 0) or a surface (mode 1). The main window stays the target of the plots.
void Plot_Reflection_Profile(Rivelo_Type& r, const Hkl_Vector& hkl, int32_t mode);
/// One drag step in the profile window: the azimuth and elevation move by 2 degrees.
void Turn_Profile(Display_State_Type& d, double dx, double dy);

// ---- Commands ----
void Do_Menu_Command(Rivelo_Type& r, int32_t command);
/// The file chosen in the Open selector, absolute; "" when it was cancelled. The working folder
/// stays where it is until the file is read.
std::string Choose_Input_File();
/// The About box.
void Show_About();
/// Reads `input` (a path from the working folder) and shows its net along c*; a failed read
/// keeps the crystal shown as it was, and false.
bool Open_Input_File(Rivelo_Type& r, std::string input);
void Rebuild_Plane_View(Rivelo_Type& r);
/// The net for View_Basis and D_Min and its index; false when it could not be built.
bool Build_Plane_Net(Rivelo_Type& r);
void Rebuild_Space_View(Rivelo_Type& r);
/// The flat view of the net along View_Basis ("2D Visualization").
void Show_Plane_View(Rivelo_Type& r);
/// Rebuilds the view shown: the net of the flat view, the spots of the 3-D view.
void Rebuild_Active_View(Rivelo_Type& r);
/// Draws the view shown again as it stands.
void Redraw_Active_View(Rivelo_Type& r);
/// Cell_Axes_View back to the scale without zoom; Zoom_Factor 1.
void Undo_Zoom(Rivelo_Type& r);

// ---- The 3-D view ----
/// The view drawn into Plot_Bitmap, which is then copied to the main window.
void Draw_3D_View(Rivelo_Type& r);
/// The pieces of the view drawn on the present target with the units of the last fit.
void Draw_3D_Picture(Rivelo_Type& r);
void Draw_Cell_Axes(Rivelo_Type& r, int32_t n);
void Draw_Cell_Axes_Sorted(Rivelo_Type& r, int32_t n);
void Draw_Cell_Lattice(Rivelo_Type& r, int32_t n);
void Update_Rotation_Matrix(Rivelo_Type& r);
/// Plot_Bitmap made anew at the main window's size.
void Recreate_Plot_Bitmap(Rivelo_Type& r);
/// The first `n` spots in the order they are drawn: by z, ascending. `order` holds the
/// order of the last drawing and is finished from there (a drag step turns the spots a
/// little, so it is nearly sorted); one far from sorted is sorted afresh.
void Order_By_Depth(const std::vector<std::array<float, 5>>& spots, int32_t n, std::vector<int32_t>& order);
/// One drag step of the 3-D view to pixel (x, y), plot units (gx, gy), with the keys and
/// buttons `state` held: turns, shifts or scales as the mouse modes say, then redraws.
void Drag_3D_Step(Rivelo_Type& r, int32_t x, int32_t y, double gx, double gy, int32_t state);
/// The 3-D view of the file just read or of the command "3D Visualization".
void Open_Space_View(Rivelo_Type& r);

// ---- Modal dialogs ----
void Edit_Resolution_Circles(Rivelo_Type& r);
void Ask_Zone_Axis(Rivelo_Type& r, int32_t& status);
void Change_Space_Group(Rivelo_Type& r, int32_t& status);
void Edit_Resolution_Range(Rivelo_Type& r, int32_t& status);
void Edit_Cells(Rivelo_Type& r, int32_t& status);
void Edit_Xyz_Limits(Rivelo_Type& r, int32_t& status);
void Edit_Intensity_Levels(Rivelo_Type& r, int32_t& status);
void Edit_Tolerances(Rivelo_Type& r, int32_t& status);

// ---- The dynamic change of the unit cell ----
void Open_Dynamic_Cell_Dialog(Rivelo_Type& r);
void Set_Dynamic_Cell_Fields(Rivelo_Type& r);
void Apply_Dynamic_Cell(Rivelo_Type& r, int32_t& status, std::string& message);
void Dynamic_Trackbar_Moved(Rivelo_Type& r, std::size_t p);
void Dynamic_Fine_Switched(Rivelo_Type& r, std::size_t p);
void Dynamic_Space_Group_Changed(Rivelo_Type& r);

// ---- Reciprocal-cells and plane-angles dialogs ----
void Open_Cells_Dialog(Rivelo_Type& r);
void Read_Lattice_Ranges(Rivelo_Type& r);
void Cells_Dialog_Changed(Rivelo_Type& r, int32_t field);
void Open_Plane_Angles_Dialog(Rivelo_Type& r);
void Read_Plane_Angles(Rivelo_Type& r);
void Plane_Angles_Dialog_Changed(Rivelo_Type& r, int32_t field);
/// The "Calculate Cell" button: the cell search and the plane indexing into the grid.
void Calculate_Cell_Button(Rivelo_Type& r);

// ---- The flat plot ----
/// Scale and units of the main window for the active view.
void Fit_View(Rivelo_Type& r);
/// The same for a window of `width` x `height` pixels over the given limits.
void Fit_Limits(Display_State_Type& d, float x_min, float x_max, float y_min, float y_max, int32_t width,
                int32_t height);
void Plot_Reciprocal_Plane(Rivelo_Type& r);
void Draw_Reciprocal_Cell_2D(Rivelo_Type& r, const Vec3& u, const Vec3& v, float d_min);
void Draw_Net_Points(Rivelo_Type& r);
void Draw_Intensities(Rivelo_Type& r, int32_t source);
/// The same by comparing every reflection with every net point: the reference for the
/// indexed form, kept for the benchmark and the tests.
void Draw_Intensities_Pairwise(Rivelo_Type& r, int32_t source);
void Draw_Absences(Rivelo_Type& r);
void Draw_Resolution_Circles(Rivelo_Type& r);
void Draw_Plane_Legend(Rivelo_Type& r);
void Write_Plot_Title(Rivelo_Type& r);
/// Indices of net point i as the plot shows them (the held index of a layer put in).
Hkl_Vector Shown_Indices(const Viewer_Model_Type& m, const Hkl_Vector& h);
/// Rebuilds the index of the net points by hkl.
void Index_Net(Rivelo_Type& r);

}  // namespace rivelo
