// front.hpp
// The windowed refinement program wks2k: one main window with a menu (Load, Edit PCR,
// Mode Sequential/Normal, Run, Exit), a text pane that receives every message line and
// the live plot of the run, zoomed with the mouse. The control and data files come from
// the command line or from file selectors; a numbered series of data files runs in
// sequence with a log; the working folder is kept in a last-directory file between
// sessions. The refinement is the console program's run driver with the screen routines
// of this front in place of the console's.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/messages.hpp"
#include "kit/window_commands.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/window/live_plot.hpp"
#include "refinement/window/run_control.hpp"

namespace ks::window {

/// Resources of the main window.
inline constexpr std::int32_t Main_Menu = 30001;
inline constexpr std::int32_t Cmd_Load = 40001;
inline constexpr std::int32_t Cmd_Run = 40003;
inline constexpr std::int32_t Cmd_Exit = 40004;
inline constexpr std::int32_t Cmd_Sequential = 40005;
inline constexpr std::int32_t Cmd_Normal = 40006;
inline constexpr std::int32_t Cmd_Edit_Pcr = 40007;
/// The dialog "Kestrane Sequential Options" and its fields.
inline constexpr std::int32_t Sequential_Dialog = 101;
enum Sequential_Field : std::int32_t {
  F_Save_Calc = 1001, F_Browse = 1002, F_Data_Group = 1006, F_Code = 1007, F_Extension_Label = 1008,
  F_Data_Code = 1009, F_Pcr_Group = 1010, F_Extension = 1011, F_First_Label = 1012, F_Last_Label = 1013,
  F_First = 1014, F_Last = 1015, F_Options_Group = 1016, F_Save_Prf = 1017, F_Save_Hkl = 1018,
  F_Save_Mic = 1019, F_Save_Dis = 1020
};

/// The program's resources: menu 30001 and dialog 101.
void Use_Front_Resources();

/// The state of the front while the program runs (one window, one run at a time).
struct Front_Type {
  Run_Type* Run = nullptr;
  std::string OS_Tag = "UNIX", OS_Code = "LIN";
  std::string Install_Dir;     ///< with a trailing separator, or blank
  std::string Last_Dir_File;   ///< ".kestrane_dir" in the home folder
  std::string Dim_File;        ///< "kestrane.dim" there
  float Shorten = 0.7f;        ///< share of the screen given to the main window
  std::string Working_Dir;     ///< folder of the current control file, with its separator
  bool Loaded = false;         ///< Edit PCR and the plot's mouse events are served
  std::string Sequential_Text; ///< blank: the sequential dialog asks
  std::int32_t Text_Pane = -1;
  Live_Plot_Type Plot;
  Hook_State_Type Hooks;
  bool Dragging = false;
  double Press_X = 0, Press_Y = 0, Corner_X = 0, Corner_Y = 0;
  bool Running = false;          ///< a refinement (or a sequential series) runs
  bool Serving = false;          ///< the commands given during the run are being served
  bool Close_After_Run = false;  ///< the user asked to close the window once the run has finished
  /// The files the window wrote under names it made (the copy of a series' starting control
  /// file, a control file from a .new file): written again without a question.
  kit::Written_Files_Type Written;
};

/// For the time of a run: the commands that cannot run meanwhile (Load, Run, the two modes)
/// greyed, and the window's commands served at the run's checkpoints. A run inside another
/// (the series of a sequential run) keeps the outer one's state.
class Run_Going {
 public:
  explicit Run_Going(Front_Type& f);
  ~Run_Going();
  Run_Going(const Run_Going&) = delete;
  Run_Going& operator=(const Run_Going&) = delete;

 private:
  Front_Type& front_;
  bool outer_;
};

/// At a checkpoint of a run (a message line, the end of a cycle): Edit PCR starts the editor
/// at once; Load, Run and the modes, which cannot run now, say so; Exit and the close button
/// ask whether to finish the run after its current cycle and then close the window.
void Serve_Run_Commands(Front_Type& f);

/// The front of the process.
Front_Type& Front();

/// The screen routines of the windowed build (message lines to the text pane or the log,
/// the stop box, no console line, and the two hooks of this front).
void Use_Window_Screen_Routines();

/// The window factor of a dimension file: the real after the first "=" of the first line
/// that holds "shorten"; 0.7 when there is none or it does not read.
float Window_Factor(const std::string& dim_file);

/// `path` split at its last separator: the folder with it (blank without one) and the name.
void SPLIT_PATH(const std::string& path, std::string& name, std::string& folder);

/// The single run named on the command line (`first`, and `second` the data file when
/// given): the code, the working folder and the data file of pattern 1. False, said in the
/// error box with the file and the reason, when the control file is there but cannot be read:
/// it is not to be run.
bool Command_Line_Input(Front_Type& f, const std::string& first, const std::optional<std::string>& second);

/// The Load command in normal mode: the control file and the data file from selectors;
/// true when the user cancelled (nothing is to run).
bool SELECT_INPUT_FILES(Front_Type& f);

/// The options of a sequential run, as the dialog "Kestrane Sequential Options" gives them.
struct Sequential_Options_Type {
  std::string Code, Data_Code, Extension;
  std::int32_t First = 0, Last = 0;
  bool Save[5] = {false, false, false, false, false};
  bool Cancelled = false;
};
Sequential_Options_Type SEQUENTIAL_OPTIONS_DIALOG();

/// The sequential run over numbered data files, from `text` (code, data code, first, last,
/// option letters, start count, "-temp" text) or, when it is blank, from the dialog.
/// Returns 0, or the exit status of a run's stop (the program then ends). Sets what a series
/// needs of the messages first: SEQ_MODE 1, the default signals after a run.
int SEQUENTIAL_RUN(Front_Type& f, const std::string& text);

/// One run of the current input (single or sequential by the mode); 0 or the exit status
/// of a stop.
int RUN_CURRENT_PROBLEM(Front_Type& f);

/// The whole program on a kit already started (with its resources): start-up, the run of
/// the command line `args` (without the program's name), then the message loop until Exit.
/// Returns the exit status: 0, or that of a stop.
int WKS2K_MAIN(Run_Type& run, const std::vector<std::string>& args);

}  // namespace ks::window
