// detector.hpp
// The detector-image mode of the plotting program: single-crystal numors of area
// detectors shown frame by frame in detector space, or as cuts and projections of a grid
// in reciprocal space, with cross sections, omega scans, the pointer read-out and an
// OpenGL surface of a zone. Its state lives in the run record and survives from one entry
// of the mode to the next.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "library/instrument/instrument.hpp"

namespace zv {

struct Zorvek_Type;

// Resources of the mode.
inline constexpr int32_t Dialog_Det2D = 165, Dialog_Det2D_Reading = 166, Dialog_Det2D_UB = 181;
inline constexpr int32_t Det2D_Toolbar = 30107;
// Fields of dialog 165.
inline constexpr int32_t Det2D_Instrument_Combo = 1577, Det2D_Dir_Button = 1578, Det2D_Dir_Text = 1579;
inline constexpr int32_t Det2D_Numor_Initial = 1580, Det2D_Numor_Final = 1581, Det2D_Read_From = 1582,
                         Det2D_Read_To = 1583, Det2D_Read_Button = 1584, Det2D_Display_Numor = 1585,
                         Det2D_Display_Frame = 1586, Det2D_Header = 1587, Det2D_Title = 1588, Det2D_Angles = 1589,
                         Det2D_Scan_Type = 1590, Det2D_Wavelength = 1591, Det2D_Indicator = 1592,
                         Det2D_Frames_Count = 1596, Det2D_Preferences = 1597;
inline constexpr int32_t Det2D_Search_Numor = 1620, Det2D_Year = 1626, Det2D_Cycle = 1627, Det2D_Search = 1628;
inline constexpr int32_t Det2D_Reflection = 1641, Det2D_Space = 1648, Det2D_View_H = 1649, Det2D_View_K = 1650,
                         Det2D_View_L = 1651, Det2D_Accept_View = 1652, Det2D_Projection_Button = 1653,
                         Det2D_UB_Button = 1654, Det2D_UB_Field = 1655, Det2D_Load_Settings = 1656,
                         Det2D_Instrument_File = 1657, Det2D_Instrument_Button = 1658;
inline constexpr int32_t Det2D_Progress = 1595;
// Stepping buttons: previous/first/next/last frame and numor, brightest frame.
inline constexpr int32_t Det2D_Prev_Frame = 2016, Det2D_Prev_Numor = 2017, Det2D_Next_Frame = 2018,
                         Det2D_Next_Numor = 2019, Det2D_Last_Frame = 2020, Det2D_Last_Numor = 2021,
                         Det2D_First_Frame = 2022, Det2D_First_Numor = 2023, Det2D_Brightest = 2024;
// Toolbar commands.
inline constexpr int32_t Cmd_Det2D_Cross_Section = 40181, Cmd_Det2D_3D = 40182, Cmd_Det2D_Linear = 40183,
                         Cmd_Det2D_Root = 40184, Cmd_Det2D_Log = 40185, Cmd_Det2D_Rectangle = 40186,
                         Cmd_Det2D_Line = 40187, Cmd_Det2D_Contour = 40189, Cmd_Det2D_Omega = 40190;

/// One graphics set-up of a picture of the mode, so that it can be redrawn with the
/// units it was drawn with.
struct Det2D_Setup_Type {
  std::array<double, 4> Area{0, 1, 0, 1};      ///< graphics area x1, x2, y1, y2 (fractions)
  std::array<double, 4> Units{0, 1, 0, 1};     ///< graphics units x1, x2, y1, y2
  std::array<double, 2> Spare{0, 1};
  std::array<double, 4> PG_Area{0, 1, 0, 1};   ///< presentation-graphics area (fractions)
  std::array<double, 4> PG_Units{0, 1, 0, 1};  ///< presentation-graphics units
  std::array<double, 2> PG_Z{0, 1};            ///< presentation-graphics z units
};

/// The groups of a set-up entry that a Set call stores; a group not given keeps its content.
struct Det2D_Setup_Values {
  std::optional<std::array<double, 4>> Area{}, Units{};
  std::optional<std::array<double, 2>> Spare{};
  std::optional<std::array<double, 4>> PG_Area{}, PG_Units{};
  std::optional<std::array<double, 2>> PG_Z{};
};

/// The whole state of the mode. Images and grids are stored with their first index
/// fastest: Image(i, j) at (i - 1) + (j - 1) Image_NX, Volume(h, k, l) likewise.
struct Det2D_State_Type {
  // Windows and display.
  int32_t MainWindow = 0;
  std::array<int32_t, 2> Panes{0, 0};
  int32_t CutWindow = -1, SurfaceWindow = -1;
  int32_t SurfaceView = 0;  ///< OpenGL view of the surface window, 0 none
  int32_t Tool = 0;             ///< 0 none (zoom), 1 cross section, 2 3-D surface
  int32_t IntensityScale = 0;   ///< 0 linear, 1 logarithmic, 2 square root
  int32_t LineSelect = 0;       ///< 1: the mouse drags a line
  int32_t ViewKind = 0;         ///< 0 image, 1 omega scan
  bool Drawn = false;
  std::vector<std::string> Years;  ///< items of the year combo
  std::array<Det2D_Setup_Type, 4> PlotSetup{};
  std::string LineEnd = "\n";
  std::array<float, 16> Rotation{}, RotationBase{};
  std::array<int32_t, 2> Pointer{}, PointerLast{};
  // Detector and instrument.
  std::string Instrument = std::string(12, ' ');
  int32_t NPixX = 0, NPixY = 0;
  int32_t PixelsPerFrame = 0;
  bool HasDetector = false, LoadSettings = false, Reciprocal = false, GridReady = false, NumorsRead = false;
  // Numors, frames and images.
  std::vector<orvl::SXTAL_Numor_Type> Numors;
  int32_t CurNumor = 0, NumorNo = 0, NFrames = 0, CurFrame = 0;
  int32_t Image_NX = 0, Image_NY = 0;
  std::vector<float> Image;
  std::vector<float> AxisX, AxisY;
  std::array<float, 4> ImageLimits{};
  std::array<std::array<float, 2>, 50> CutPoints{};
  std::array<float, 59> CutProfile{};
  std::vector<float> OmegaScan;
  int32_t FileCount = 0;
  std::vector<std::string> FileNames;
  std::vector<int32_t> FileNumbers;
  int32_t ReadFrom = 0, ReadTo = 0, NumorCount = 0;
  // Reciprocal space.
  std::vector<float> Volume;
  std::vector<float> AxisH, AxisK, AxisL;
  int32_t NH = 0, NK = 0, NL = 0;
  bool ViewH = false, ViewK = false, ViewL = true;
  bool Projection = false;
  orvl::Matrix_3<float> UB{};
  bool UBRead = false;
  std::string UBText;
  std::array<float, 3> HklMin{}, HklMax{}, HklStep{};
  std::array<float, 3> LastHkl{};
  // The mouse drag of the graphics pane.
  bool Dragging = false;
  std::array<double, 2> DragStart{}, DragEnd{};
  // The pictures of the main window kept at entry and given back at exit.
  std::array<double, 4> Kept_PlotArea{}, Kept_WinUnits{};
};

// ---- State and event loop ----

/// Enters the mode: its window, the loop over the kit's messages until the window closes,
/// and the main window given back as it was.
void Detector2D_Main(Zorvek_Type& z);
/// Serves one message of the mode's loop; false once the mode window asked to close.
bool Det2D_Dispatch(Zorvek_Type& z, const kit::Message_Type& m);
/// The year list of the year combo: "----", then 1973 to `current_year`.
std::vector<std::string> Det2D_Year_List(int32_t current_year);
Det2D_Setup_Type Get_Det2D_Plot_Setup(const Det2D_State_Type& d, int32_t index);
void Set_Det2D_Plot_Setup(Det2D_State_Type& d, int32_t index, const Det2D_Setup_Values& values);
/// Applies the presentation-graphics area and units of entry `index` to the present target.
void Apply_Det2D_Plot_Setup(const Det2D_State_Type& d, int32_t index);
/// Selects the graphics pane for drawing.
void Select_Det2D_Pane(const Det2D_State_Type& d);
void Draw_Det2D_Banner(const Zorvek_Type& z);
/// Closes the cross-section and surface windows when open.
void Close_Det2D_Cut_Window(Det2D_State_Type& d);
void Close_Det2D_Surface_Window(Det2D_State_Type& d);

// ---- Instrument and view selection ----

void Ihand_Det2D_Fields(Zorvek_Type& z, const kit::Message_Type& m);
void List_Data_Directory(Zorvek_Type& z, bool keep);
void Set_Det2D_Image_Size(Det2D_State_Type& d);
/// The instrument-data reader that reads the numors of an instrument of the combo.
std::string Det2D_Reader_Name(const std::string& instrument);

// ---- Pictures ----

/// Draws the block of the image inside x1..x2, y1..y2 as a contour map into the pane.
void Draw_Det2D_Image(Zorvek_Type& z, float x1, float x2, float y1, float y2);
/// The columns i1..i2 and rows j1..j2 of the image that lie inside the limits, clamped to
/// the image; empty (i2 < i1 or j2 < j1) when the image has none.
void Det2D_Image_Block(const Det2D_State_Type& d, float x1, float x2, float y1, float y2, int32_t& i1, int32_t& i2,
                       int32_t& j1, int32_t& j2);
void Build_Contour_Image(Zorvek_Type& z);
/// Fills the image, its axes and limits from the detector frame (or the sum of all
/// frames), with the intensity scale applied; no drawing.
void Fill_Detector_Image(Zorvek_Type& z);
void Build_Reciprocal_Image(Det2D_State_Type& d);
void Calc_Det2D_Cut(Det2D_State_Type& d);
void Plot_Det2D_Cut(Zorvek_Type& z);
/// Maps every pixel of every frame of the numor shown onto the reciprocal-space grid;
/// false with a message when the grid cannot be set up.
bool Build_Reciprocal_Grid(Det2D_State_Type& d, std::string& message);
/// The bin (from 1) of `value` on an axis starting at `lower` with bins `step` wide:
/// the bin whose axis value is nearest; outside 1..n when off the axis.
int32_t Det2D_Bin_Of(float value, float lower, float step);

// ---- Mouse, dialog and toolbar ----

void Ihand_Det2D_Mouse(Zorvek_Type& z, const kit::Message_Type& m);
void Numor_Dialog_Buttons(Zorvek_Type& z, int32_t button);
/// Reads the text of the UB field into the typed matrix; false when a row fails.
bool Read_Det2D_UB_Text(Det2D_State_Type& d, const std::string& text);
std::string Det2D_UB_Text(const orvl::Matrix_3<float>& ub, const std::string& line_end);
void Locate_Numor_In_List(Det2D_State_Type& d, int32_t numor);
void Update_Frame_Controls(Det2D_State_Type& d);
void Enable_Numor_Fields(bool on);
void Show_Numor_Info(Det2D_State_Type& d);
/// The frame (from 1) holding the brightest pixel of the numor shown; 1 when none.
int32_t Det2D_Brightest_Frame(const Det2D_State_Type& d);
void Detector_Toolbar_Command(Zorvek_Type& z, int32_t command);
void Redraw_Detector_View(Zorvek_Type& z);
/// Builds the surface of the zone, draws it, and serves its window until it closes.
void Show_Zone_Surface_GL(Zorvek_Type& z);
/// Builds the kit model of the zone of the image; false (with the message shown) when
/// the zone is too small. Counts vertices and facets for the caller.
bool Build_Zone_Surface(Zorvek_Type& z, int32_t& vertices, int32_t& facets);

/// Dialogs 165, 166 and 181 and toolbar 30107.
std::vector<kit::Dialog_Resource> Detector_Dialog_Resources();
kit::Toolbar_Resource Detector_Toolbar_Resource();
std::vector<kit::Icon_Resource> Detector_Toolbar_Icons();

}  // namespace zv
