// zorvek_state.hpp
// The whole state of a run of the plotting program, created by its main program and
// passed by reference to every handler: configuration, plot state, profile store, peak
// and fit tables, and the state of the file openers.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/window_commands.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/engine/generic_graphics.hpp"
#include "programs/zorvek/engine/plot_limits.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/model3d/model3d.hpp"
#include "programs/zorvek/engine/views.hpp"
#include "programs/zorvek/profiles/fit_models.hpp"
#include "programs/zorvek/profiles/irf_file.hpp"
#include "programs/zorvek/profiles/peak_search.hpp"
#include "programs/zorvek/profiles/profile_arithmetic.hpp"
#include "programs/zorvek/profiles/profile_store.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/shell/hkl_generator.hpp"
#include "programs/zorvek/shell/qkd_for_pdf.hpp"
#include "programs/zorvek/shell/quick_view.hpp"

namespace zv {

/// State kept by the pattern openers between calls.
struct Files_State_Type {
  int32_t Input_Format_Code = 1;
  std::string Current_Directory;  // 200
  std::string Current_File_Name;  // 200
  std::string Prf_File_Name;      // 250
  std::string Multi_Plot_Title;   // 50, caption set by a buffer file
  std::string Numor_Dir;          ///< 512: the folder the numor commands work in, fixed by the first
  bool Numor_Dir_Set = false;
  bool Correct_Efficiency = false;  ///< raw-data counts divided by the detector efficiencies
};

struct Zorvek_Type {
  Config_Type Config;
  Plot_State_Type Plot;
  Plot_Limits_Type Limits;
  Profile_Store_Type Store;
  Peak_Tables_Type Tables;
  Fit_Setup_Type Fit;
  Fit_Model_Type Fit_Model;  ///< the fit models' caches and progress state
  Peak_Search_Type Search;  ///< parameters and error state of the peak search
  IRF_Data_Type IRF_Data;   ///< the last resolution file read for a fit dialog
  Files_State_Type Files;
  Arithmetic_Type Arith;    ///< the totals of the shifts and multipliers of the run
  Quick_View_Type QV;
  QKD_PDF_Type PDF;
  Mouse_State_Type Mouse;   ///< the mouse modes of the main window
  Views_State_Type Views;   ///< the grid and angles of the contour, 3-D and surface views
  Generic_Mode_Type Generic;  ///< the generic-graphics mode
  HKLGen_Type HKLGen;       ///< the reflection generator and its window
  /// Profiles chosen (1) in the offset/align and scaling dialogs, one per slot from 1.
  std::vector<int32_t> SelProfiles;
  /// The child windows of the program's own text editor, with the file each shows.
  std::vector<std::pair<int32_t, std::string>> Editor_Windows;
  Det2D_State_Type Det2D;   ///< the detector-image mode, kept from one entry to the next
  Profiles_Grid_Type Grid;  ///< the loaded patterns on a common abscissa
  Model3D_State_Type Model3D;
  bool Running = true;  ///< false once the exit sequence has run
  /// The files the window wrote since it opened (a peak list, a fit's listing): written again
  /// under the same name without a question.
  kit::Written_Files_Type Written;
};

/// Shows `text` in a modal box titled "Error Message" with an OK button.
void Error_Message(const std::string& text);
/// Shows `text` in a modal box titled "Information Message" with an OK button.
void Info_Message(const std::string& text);
/// Shows the text of a refusal unless it is "Cancelled" (a cancel by the user).
void Show_Refusal(const std::string& text);

}  // namespace zv
