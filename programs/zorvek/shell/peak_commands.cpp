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
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/zorvek/profiles/detection.hpp"
#include "programs/zorvek/profiles/fit_runs.hpp"
#include "programs/zorvek/profiles/pik_file.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "kit/program_messages.hpp"

namespace zv {

namespace {

// Writes to field 1 of the main window's status bar. The text is dropped when that window does not
// exist, so callers need no check of their own.
void Status(const std::string& text) {
  if (kit::Window_Exists(kit::Main_Window)) kit::Set_Status_Text(kit::Main_Window, 1, text);
}

/// A detection with its message: the picture again on success, the refusal otherwise.
void Detection(Zorvek_Type& z, void (*detect)(Zorvek_Type&, bool&, std::string&)) {
  // Starts as true, so a detection that returns without setting it counts as refused and the
  // picture is not redrawn.
  bool failed = true;
  std::string message;
  detect(z, failed, message);
  if (failed) Show_Refusal(message);
  else Plot_Draw_Mode(z);
}

/// A tool switched off: the single-profile mode, the arrow and a blank status.
void Tool_Off(Zorvek_Type& z) {
  // The tool number and the plot mode must be set before the redraw at the end, which draws
  // whatever mode is present.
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
  // An empty list means the selector was cancelled: the peaks and the fit state stay as they were.
  if (chosen.empty()) return;
  bool error = false;
  std::string message;
  Read_PIK_File(z.Fit, z.Tables, chosen.front().substr(0, 1024), error, message);
  // The reader's own reason is shown first, then the general message. Fit_Prepared is left alone
  // and no fit starts.
  if (error) {
    Error_Message(message);
    Error_Message("Error Reading the PIK file!");
    return;
  }
  // The argument false skips the automatic peak search for this run. The flag does the same for a
  // later Cmd_Fit_Start, which passes true, so the loaded peaks are not replaced by detected ones
  // while it stays set.
  z.Fit.Fit_Prepared = true;
  Fitting_Run(z, false);
}

/// An insert or delete mode of the mouse: its flag, the edit cursor and the status text.
void Edit_Mode(bool& on, bool& off, const char* status) {
  // The caller passes the insert and delete flags of one pair, the wanted one first, so the two
  // are not both on. The other pair is not touched: choosing a background mode leaves the peak
  // flags as they are.
  off = false;
  on = true;
  kit::Set_Cursor(kit::Cursor_Kind::Cross);
  Status(status);
}

}  // namespace

// Works on profile 1 alone: its scattering variable picks the dialog and the fit, and its file
// name goes to the run. A cancelled dialog ends the run without a message.
void Fitting_Run(Zorvek_Type& z, bool choose_peaks) {
  // The search needs two background points and one peak. With a single background point it is
  // skipped and the run still goes on to the dialog. Once Fit_Prepared is set, a repeated start
  // keeps the present peaks instead of detecting again.
  if (choose_peaks && !z.Fit.Fit_Prepared && z.Tables.N_Bgr_Points >= 2 && z.Tables.N_Peaks >= 1) {
    Auto_Detect_Fit_Peaks(z);
    z.Fit.Fit_Prepared = true;
  }
  // Slot 1 is read just below, so at least one profile must be loaded.
  if (z.Store.N_Profiles < 1) {
    Error_Message("No profile has been loaded: there is no pattern to fit");
    return;
  }
  // Lower case and trimming let "2Theta " match "2theta". "distance" shares the dialog and fit of
  // "2theta"; a blank or other variable gets the error message.
  const std::string var = orvl::Trim_Text(orvl::Lower_Case(Slot_Pattern(z.Store, 1).scat_var));
  const std::string file = Slot_Info(z.Store, 1).file_name;
  // Starts as true, so a dialog that returns without an answer does not start a fit.
  bool cancelled = true;
  int32_t error = 0;
  if (var == "2theta" || var == "distance") {
    Fit_Parameters_Dialog_CW(z, cancelled);
    if (!cancelled) Run_CW_Profile_Fit(z, file, error);
  } else if (var == "tof") {
    Fit_Parameters_Dialog_TOF(z, cancelled);
    if (!cancelled) Run_TOF_Profile_Fit(z, file, error);
  } else {
    Error_Message("Fitting procedure is not available for this type of data");
  }
}

// True means the command belongs here, even if it was refused or cancelled; false comes only from
// the default branch, so the caller can offer the command to another handler.
bool Peak_Command(Zorvek_Type& z, int32_t command) {
  Plot_State_Type& p = z.Plot;
  switch (command) {
    case Cmd_Fit_Enable:
      // Cmd_Fit_Clear leaves FitCleared set. The reset is done once more when the tool is next
      // switched on, and the flag is then dropped so that later switches keep the user's points.
      if (p.FitCleared) {
        Reset_Peaks_And_Background(z);
        p.FitCleared = false;
      }
      // Tool numbers used here: 0 none, 1 fitting, 2 peaks, 3 background.
      Set_Calculation_Tool(z, 1);
      Status("Select the range for fitting procedure on two Background points");
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Fit_Disable:
      // The fit's marks and its scroll window go first, because Tool_Off ends with the redraw. The
      // peak and background counts are not zeroed here, unlike in Cmd_Fit_Clear.
      kit::Check_Item(Cmd_Fit_Detect, false);
      p.FitDone = false;
      z.Store.PRF_In_Main = false;
      kit::Close_Scroll_Window();
      Tool_Off(z);
      return true;
    case Cmd_Fit_Detect:
      kit::Check_Item(Cmd_Fit_Detect, true);
      Status("Insert or delete peaks can be done before fitting procedure");
      Auto_Detect_Fit_Peaks(z);
      // Marks the peaks as ready, so Cmd_Fit_Start does not run the detection again over peaks
      // inserted or deleted in between.
      z.Fit.Fit_Prepared = true;
      z.Fit.New_Fit_Peaks = true;
      p.PeakSearchDone = true;
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Fit_Load_Pik: Load_Pik(z); return true;
    case Cmd_Fit_Clear:
      kit::Check_Item(Cmd_Fit_Detect, false);
      // Keeps only slot 1, the profile being fitted; a count of 0 stays 0.
      if (z.Store.N_Profiles > 1) z.Store.N_Profiles = 1;
      z.Store.PRF_In_Main = false;
      p.PeakSearchDone = false;
      z.Tables.N_Bgr_Points = 0;
      z.Tables.N_Peaks = 0;
      kit::Close_Scroll_Window();
      Reset_Peaks_And_Background(z);
      z.Fit.New_Fit_Peaks = false;
      p.FitCleared = true;
      Status("Select the range for fitting procedure on two Background points");
      Plot_Draw_Mode(z);
      return true;
    case Cmd_Fit_Start: Fitting_Run(z, true); return true;
    case Cmd_Peak_Insert: Edit_Mode(p.PeakInsert, p.PeakDelete, "Peaks allocation: Insert peak"); return true;
    case Cmd_Peak_Delete: Edit_Mode(p.PeakDelete, p.PeakInsert, "Peaks allocation: Delete peak"); return true;
    case Cmd_Backg_Insert:
      Edit_Mode(p.BackgInsert, p.BackgDelete, "Background allocation: Insert point");
      return true;
    case Cmd_Backg_Delete:
      Edit_Mode(p.BackgDelete, p.BackgInsert, "Background allocation: Delete point");
      return true;
    case Cmd_Peaks_Enable:
      // The tool opens with neither mouse mode on; Cmd_Peak_Insert or Cmd_Peak_Delete then picks
      // one.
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
    case Cmd_Peaks_Detect: {
      bool failed = true;
      std::string message;
      Auto_Peak_Detection(z, failed, message);
      // Records that a search was run, whatever its outcome; New_Fit_Peaks is set only when it
      // succeeded. These two flags are why this case does not go through Detection.
      p.PeakSearchDone = true;
      if (failed) {
        Show_Refusal(message);
      } else {
        z.Fit.New_Fit_Peaks = true;
        Plot_Draw_Mode(z);
      }
      return true;
    }
    case Cmd_Satellites_Detect: Detection(z, Auto_Satellite_Detection); return true;
    case Cmd_Backg_Detect: Detection(z, Auto_Background_Detection); return true;
    case Cmd_Peaks_Clear:
      // Setting the count to 0 is what empties the list; the background points keep their own
      // count and stay.
      z.Tables.N_Peaks = 0;
      p.PeakSearchDone = false;
      z.Fit.New_Fit_Peaks = false;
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
