// plot_state.hpp
// The state of the main window of the plotting program: plot mode, calculation tool, X
// space and legends, show switches, every drawing preference with its default, and the
// routines that switch the mode as a whole (menus, toolbars, status bar, mouse reports),
// reset the fitting state and empty the profile store.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

struct Zorvek_Type;

/// A colour as the preferences hold it: red + 256 green + 65536 blue.
constexpr int32_t RGB(int32_t r, int32_t g, int32_t b) { return r + 256 * g + 65536 * b; }

struct Profile_Style_Type {
  int32_t line_colour = 0;
  int32_t line_style = 0;   ///< -1 none, 0 solid, 1 dotted, 2 dashed, 3 dot-dash, 4 dot-dot-dash
  int32_t line_width = 1;
  int32_t marker_colour = 0;
  int32_t marker_type = 2;  ///< 1-based: "-none-", "circle", "custom1" ...
  int32_t marker_size = 5;
  bool match = true;
};

/// Every drawing preference of the main window, the quick view and the environment flags.
struct Preferences_Type {
  std::array<Profile_Style_Type, 12> ProfileStyle{};
  std::string Title_Single;
  std::string Title_Multi;
  int32_t Graph2D_BackColour = 0, Graph2D_ForeColour = 0;
  std::array<int32_t, 3> Text_Position{}, Text_Colour{}, Text_Font{}, Text_Style{}, Text_Size{};
  std::array<int32_t, 2> Scale_Format{}, Scale_Colour{}, Scale_Font{}, Scale_Style{}, Scale_Size{};
  int32_t Legend_Position = 3, Legend_Font = 1, Legend_Style = 1, Legend_Size = 10;
  int32_t Ycalc_Colour = 0, Ydiff_Colour = 0, Refl_Colour = 0;
  int32_t Ycalc_LineStyle = 0, Ydiff_LineStyle = 0;
  int32_t Ycalc_LineWidth = 1, Ydiff_LineWidth = 1, Refl_LineWidth = 1;
  int32_t Ycalc_Marker = 2, Ydiff_Marker = 2, Ycalc_MarkerSize = 5, Ydiff_MarkerSize = 5;
  bool Refl_LiveMode = false, Excl_Show = true;
  int32_t Excl_Colour = 0;
  bool Excl_MatchFore = true, Excl_IgnoreSides = false, Hide_Negative = true;
  std::string Contour_Title;
  int32_t Contour_BackColour = 0, Contour_ForeColour = 0, Contour_MinZColour = 0, Contour_MaxZColour = 0;
  int32_t Contour_Type = 1, Contour_NColours = 20, Contour_Levels = 30;
  bool Saturation_Apply = false;  ///< contour intensities cut at Saturation_Value
  float Saturation_Value = 0.0f;
  std::array<int32_t, 20> Contour_Palette{};
  std::string Graph3D_Title;
  int32_t Graph3D_BackColour = 0;
  std::string Surf_Title;
  int32_t Surf_BackColour = 0, Surf_LatticeColour = 0, Surf_MinZColour = 0, Surf_MaxZColour = 0, Surf_Type = 1;
  int32_t QV_BackColour = 0, QV_ForeColour = 0;
  bool QV_HideExcl = true;
  int32_t QV_ExclColour = 0;
  bool Save_Context = false, Internal_Editor = true;
};

/// A reflection of the HKL generator: abscissa in the present X space, top of its mark.
struct HKLGen_Refl_Type {
  float x = 0.0f;
  float top = 0.0f;
  std::string label;  // 30
};

/// The main-window state that every Part of the program reads.
struct Plot_State_Type {
  std::string PlotMode = "none";  // 20
  std::string PlotTitle;           ///< 180: the title shown above a contour image
  /// x1, x2, y1, y2 of the zone chosen with the mouse, in the units of the plot.
  std::array<float, 4> PlotZone{};
  int32_t CalcTool = 0;
  int32_t MoveMode = 0;
  std::string xspace = "----";    // 20
  bool diff_scat_var = false;
  std::string xlegend, ylegend;   // 40 each
  bool ShowYcalc = true, ShowYdiff = true, ShowRefl = true, ShowBackg = false;
  bool HKLGen_Open = false, ClipBoard_Open = false, ViewTarget = false, QV_Open = false;
  int32_t HKLGen_NRefl = 0;
  std::vector<HKLGen_Refl_Type> HKLGen_Refl;  ///< HKLGen_NRefl records
  int32_t WinBitmap = 0;  ///< off-screen picture of the main window, 0 before the first
  bool Hardcopy_Open = false;  ///< a print or export receives the drawing
  bool FitDone = false;
  bool PeakInsert = false, PeakDelete = false, BackgInsert = false, BackgDelete = false;
  bool PeakSearchDone = false;  ///< an automatic peak detection has run
  bool FitCleared = false;      ///< "Clear all" of the fitting tool: the next "Enable" resets the tables
  /// The left button draws the spectral-line cursors instead of the zoom band; a cursor
  /// of each line whose switch is 1.
  bool SpectralLines_On = false;
  int32_t Show_Kalpha1 = 0, Show_Kalpha2 = 0, Show_Kbeta = 0, Show_Lalpha1 = 0;
  float ShiftX = 0.0f, ShiftY = 0.0f;
  bool Detector_Mode = false;
  std::vector<int32_t> Toolbars_Shown;  ///< toolbars attached to the main window
  int32_t Raw_Files_Read = 0;
  Preferences_Type Prefs;
};

// Menus, toolbars and status bar of the main window.
inline constexpr int32_t Main_Menu = 30001;

/// Stores every default of the drawing preferences.
void Init_Plot_Colours(Preferences_Type& prefs);

void Set_Mode_single(Zorvek_Type& z);
/// "multi", or "multi_log" when `log` is given (whatever its value).
void Set_Mode_multi(Zorvek_Type& z, const bool* log = nullptr);
void Set_Mode_graph2dcontour(Zorvek_Type& z);
void Set_Mode_graph2dcontour_log(Zorvek_Type& z);
void Set_Mode_graph3d(Zorvek_Type& z);
void Set_Mode_graph3dsurf(Zorvek_Type& z);
/// Selects calculation tool 0..4 and puts the window into mode "calculation".
void Set_Calculation_Tool(Zorvek_Type& z, int32_t tool);
/// The empty state: tool 0, then mode "none" with the X space reset.
void Set_Mode_calculation(Zorvek_Type& z);
void Reset_Peaks_And_Background(Zorvek_Type& z);
/// Empties the profile store and resets the plot state that belongs to it.
void Clear_All_Profiles(Zorvek_Type& z);

}  // namespace zv
