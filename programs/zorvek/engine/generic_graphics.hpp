// generic_graphics.hpp
// The generic-graphics mode of the plotting program: a child window with its own menu,
// toolbar and message loop that draws charts (x-y with error bars, histograms, polar
// plots, pie charts) of generic data files and of sequential-refinement summaries, prints
// them and exports them to PostScript and enhanced metafiles.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/resources.hpp"
#include "programs/zorvek/engine/generic_files.hpp"

namespace zv {

struct Zorvek_Type;

/// The mode's window and data.
struct Generic_Mode_Type {
  int32_t Gen_Window = 0;
  Generic_Data_Type Data;
  Seq_Summary_Type Seq;
};

// Menu 30004 and the mode's toolbar.
inline constexpr int32_t Generic_Menu = 30004, Generic_Toolbar = 30108;
inline constexpr int32_t Cmd_Gen_Export_PS = 40195, Cmd_Gen_Export_EMF = 40196, Cmd_Gen_Reload = 40198,
                         Cmd_Gen_Open = 40200, Cmd_Gen_Print = 40201, Cmd_Gen_Close = 40203, Cmd_Gen_Exit = 40205,
                         Cmd_Gen_Preferences = 40206;
// Main-window commands that enter the mode.
inline constexpr int32_t Cmd_Generic_Graphs = 40179, Cmd_View_Sequential = 40155;
// Dialog 175 "Generic Graphics Plots".
inline constexpr int32_t Dialog_Generic_Plots = 175, Gen_Radio_PolyLine = 1638, Gen_Radio_Histogram = 1639,
                         Gen_Radio_Polar = 1640, Gen_Field_Title = 1635, Gen_Field_X = 1636, Gen_Field_Y = 1637,
                         Gen_Grid_X = 1633, Gen_Grid_Y = 1634;
inline constexpr const char* Incompatible_Format = "Incompatible format for Graphics representation!";

/// The mode's menu, toolbar, icons and dialog, added to the program's resources.
void Add_Generic_Resources(kit::Resources_Type& r);

/// The mode's window with its menu and toolbar, in the reset state; false (with the
/// message shown) when it cannot be opened.
bool Open_Generic_Window(Zorvek_Type& z);
/// Runs the mode until the user leaves it: the welcome screen without `open_now`, the file
/// selector at once with true, nothing until the first expose with false.
void Generic_Graphics_Main(Zorvek_Type& z, std::optional<bool> open_now = std::nullopt);
/// A menu or toolbar command while the mode runs: `result` 0, 1 after a failed open or
/// reload, -1 when the mode ends.
void Generic_Graphics_Command(Zorvek_Type& z, int32_t command, int32_t& result);
/// File selector and reader by extension; err 0 on success, 1 on cancel or failure.
void Open_Generic_File(Zorvek_Type& z, int32_t& err);
void Reset_Generic_Graphics(Zorvek_Type& z);
void Draw_Generic_Welcome(Zorvek_Type& z);
/// The chart of Plot_Type on the present target; any other kind draws nothing.
void Draw_Generic_Plot(Zorvek_Type& z);
void Print_Generic_Plot(Zorvek_Type& z);
/// The extension of the file's own name, lower case (".gdf"), blank without one.
std::string Generic_Extension(const std::string& name);

/// Reads a .gdf file; err 0 on success, 1 with the message shown on failure.
void Read_Generic_Data_File(Zorvek_Type& z, const std::string& name, int32_t& err);
/// Reads a .seq file, runs its curve-choice dialog and builds the curves. With `ask`
/// false (reload) the lines, names and choices of the last parse are kept and only the
/// dialog runs again; a reload with nothing parsed reads the file anew.
void Read_Sequential_Summary_File(Zorvek_Type& z, const std::string& name, bool ask, int32_t& err);

/// The four charts on the present target (limits from the data).
void Draw_XY_Chart(Zorvek_Type& z);
void Draw_Histogram(Zorvek_Type& z);
void Draw_Polar_Plot(Zorvek_Type& z);
void Draw_Pie_Chart(Zorvek_Type& z);
/// The name an export to `kind` ("ps" or "emf") writes for the chosen name: its own
/// extension replaced, or the kind's added.
std::string Export_File_Name(const std::string& chosen, const std::string& kind);
/// Save-file selector, then the chart drawn into a PostScript ("ps") or metafile ("emf").
void Export_Generic_Plot(Zorvek_Type& z, const std::string& kind);

}  // namespace zv
