// peak_commands.cpp
// The tool, detection, peak-file and export commands of the main window.
#include "programs/zorvek/shell/peak_commands.hpp"

#include <string>
#include <vector>

#include "kit/menus.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/peak_export.hpp"
#include "programs/zorvek/profiles/detection.hpp"
#include "programs/zorvek/profiles/pik_file.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

void Status(const std::string& text) {
  if (kit::Window_Exists(kit::Main_Window)) kit::Set_Status_Text(kit::Main_Window, 1, text);
}

/// A detection with its message: the picture again on success, the refusal otherwise.
void Detection(Zorvek_Type& z, void (*detect)(Zorvek_Type&, bool&, std::string&)) {
  bool failed = true;
  std::string message;
  detect(z, failed, message);
  if (failed) Show_Refusal(message);
  else Plot_Draw_Mode(z);
}

/// A tool switched off: the single-profile mode, the arrow and a blank status.
void Tool_Off(Zorvek_Type& z) {
  Set_Calculation_Tool(z, 0);
  Set_Mode_single(z);
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  Status("");
  Plot_Draw_Mode(z);
}

/// "Load PIK/NEW file": the peaks of a file become the fit peaks, for the fit to start with.
void Load_Pik(Zorvek_Type& z) {
  const std::vector<std::string> chosen = kit::Ask_File(
      {kit::File_Mode::Open, "Select PIK/NEW file to open", "Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|", "", false});
  if (chosen.empty()) return;
  bool error = false;
  std::string message;
  Read_PIK_File(z.Fit, z.Tables, chosen.front().substr(0, 1024), error, message);
  if (error) {
    Error_Message(message);
    Error_Message("Error Reading the PIK file!");
    return;
  }
  z.Fit.Fit_Prepared = true;
  Plot_Draw_Mode(z);
  // The fit that starts from the loaded peaks comes with a later build.
  Error_Message("\"Start/Repeat Refinement\" is not available in this build");
}

}  // namespace

bool Peak_Command(Zorvek_Type& z, int32_t command) {
  Plot_State_Type& p = z.Plot;
  switch (command) {
    case Cmd_Fit_Enable:
      Set_Calculation_Tool(z, 1);
      Status("Select the range for fitting procedure on two Background points");
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Fit_Disable:
      kit::Check_Item(Cmd_Fit_Detect, false);
      p.FitDone = false;
      Tool_Off(z);
      return true;
    case Cmd_Fit_Detect:
      kit::Check_Item(Cmd_Fit_Detect, true);
      Status("Insert or delete peaks can be done before fitting procedure");
      Auto_Detect_Fit_Peaks(z);
      z.Fit.Fit_Prepared = true;
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Fit_Load_Pik: Load_Pik(z); return true;
    case Cmd_Peaks_Enable:
      p.PeakInsert = p.PeakDelete = false;
      Set_Calculation_Tool(z, 2);
      Status("Peaks allocation: ");
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Backg_Enable:
      p.BackgInsert = p.BackgDelete = false;
      Set_Calculation_Tool(z, 3);
      Status("Background allocation: ");
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Peaks_Disable:
    case Cmd_Backg_Disable: Tool_Off(z); return true;
    case Cmd_Peaks_Detect: Detection(z, Auto_Peak_Detection); return true;
    case Cmd_Satellites_Detect: Detection(z, Auto_Satellite_Detection); return true;
    case Cmd_Backg_Detect: Detection(z, Auto_Background_Detection); return true;
    case Cmd_Peaks_Clear:
      z.Tables.N_Peaks = 0;
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Backg_Clear:
      z.Tables.N_Bgr_Points = 0;
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Save_Background: {
      bool failed = true;
      std::string message;
      Save_Background_File(z, failed, message);
      if (failed) Show_Refusal(message);
      return true;
    }
    case Cmd_Save_Free_Pattern: Save_Free_Format_File(z); return true;
    case Cmd_Save_XYS_Pattern: Save_XYS_File(z); return true;
    default: return false;
  }
}

}  // namespace zv
