// quick_view.hpp
// The quick-view window: a child window of the main window that browses the profile
// files of a folder (the refinement program's "prf" and the plotting program's own
// "zar"), shows one at a time as a small picture of its observed, calculated and
// difference curves with the reflection marks, zooms with the mouse and hands the file
// on show to the main window. It keeps its own profile records and picture.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

struct Zorvek_Type;

/// Most files a scan lists: the size of the name tables.
inline constexpr int32_t QV_Max_Files = 2000;
inline constexpr int32_t QV_Toolbar = 30105;
inline constexpr int32_t Cmd_QV_Open = 40030;
inline constexpr int32_t Cmd_QV_Folder = 40127;
inline constexpr int32_t Cmd_QV_Previous = 40103;
inline constexpr int32_t Cmd_QV_Next = 40131;
inline constexpr int32_t Cmd_QV_To_Main = 40126;
inline constexpr int32_t Cmd_QV_Close = 40114;
inline constexpr int32_t Dialog_QV_Scan = 120;
inline constexpr int32_t QV_Progress = 1221;

/// The state of the quick view, kept for the whole run.
struct Quick_View_Type {
  int32_t QV_Window = -1;
  int32_t QV_Bitmap = 0;
  orvl::Diffraction_Pattern_Type QV_Pattern;
  Profile_Info_Type QV_Info;
  std::string QV_Dir;                    // 250
  std::vector<std::string> QV_FileNames;  ///< the valid files, in scan order (200 each)
  std::vector<std::string> QV_TempTexts;  ///< their temperature lines (40 each)
  int32_t QV_NFiles = 0;
  int32_t QV_Current = 0;
  std::array<float, 4> QV_FullLimits{}, QV_ViewLimits{}, QV_DrawnLimits{};
  int32_t Band_State = 0;
  double Band_X1 = 0, Band_Y1 = 0, Band_X2 = 0, Band_Y2 = 0;  ///< graphics units of the window
};

/// "   Temperature: " T " K -- " T - 273.16 " C", 40 characters.
std::string QV_Temperature_Line(float temperature);

/// Opens the window on its start screen (command "Quick View PRF").
void Open_WinQVPRF(Zorvek_Type& z);
/// Serves a message of the quick-view window.
void Ihand_WinQVPRF(Zorvek_Type& z, const kit::Message_Type& message);
/// Draws the profile on show over x1..x2, y1..y2 (user units).
void Plot_WinQVPRF(Zorvek_Type& z, float x1, float x2, float y1, float y2);
/// The start screen of the window.
void Blank_WinQVPRF(Zorvek_Type& z);

}  // namespace zv
