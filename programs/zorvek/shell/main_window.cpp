// main_window.cpp
// Start-up, message loop, the main window's commands of this build and the exit sequence.
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/model3d/model3d.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/dialogs.hpp"
#include "kit/guard.hpp"
#include "kit/menus.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/rewritten_file.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/engine/plot_limits.hpp"
#include "programs/zorvek/engine/printing.hpp"
#include "programs/zorvek/files/numors.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/files/raw_data.hpp"
#include "programs/zorvek/profiles/profile_arithmetic.hpp"
#include "programs/zorvek/profiles/smoothing.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/shell/excluded_regions.hpp"
#include "programs/zorvek/shell/hkl_generator.hpp"
#include "programs/zorvek/shell/profile_operations.hpp"
#include "programs/zorvek/shell/outside_programs.hpp"
#include "programs/zorvek/shell/plot_view_commands.hpp"
#include "programs/zorvek/engine/generic_graphics.hpp"
#include "programs/zorvek/engine/views.hpp"
#include "programs/zorvek/shell/peak_commands.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/shell/profile_config.hpp"
#include "programs/zorvek/shell/profile_player.hpp"
#include "programs/zorvek/shell/refinement_runs.hpp"
#include "programs/zorvek/shell/line_markers.hpp"
#include "programs/zorvek/shell/quick_view.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace zv {

namespace {

// Starts the program, then waits for window messages and hands each to the handler of the window
// it came from until z.Running turns false. Zorvek_Main reads the configuration and preferences
// before it opens the main window, then opens a file named on the command line and enters the
// loop. Ihand_WinRoot passes pointer messages to Route_Mouse, which chooses a tool by plot mode
// and MoveMode, and serves menu commands itself or offers them to other modules. The handlers
// share one Zorvek_Type, and Exit_Sequence clears Running to end the loop.
constexpr char CR = '\r';

/// Argument 1 with a leading and a trailing double quote blanked, left-adjusted.
std::string Clean_File_Argument(std::string text) {
  // The quotes become blanks, which the final strip removes. A text that is one lone quote is all
  // blank after this step, so n is 0 and the test below keeps text[n - 1] in range.
  if (!text.empty() && text[0] == '"') text[0] = ' ';
  const std::size_t n = orvl::Len_Trim(text);
  if (n > 0 && text[n - 1] == '"') text[n - 1] = ' ';
  return orvl::Strip_Text(text);
}

/// The preferences file that start-up looks for; blank when there is none.
std::string Find_Preferences_File(const Config_Type& c) {
  std::error_code ec;
  // With the error_code overload a path that cannot be examined counts as absent instead of
  // throwing.
  auto exists = [&ec](const std::string& p) { return std::filesystem::is_regular_file(p, ec); };
  if (c.OpSystem == "WIND") {
    // The current folder comes first, so a preferences file there wins over the one in
    // Kestrane_Dir. An empty folder is skipped, because the joined path would then begin with the
    // separator and point to the root.
    for (const std::string& folder : {kit::Current_Folder(), orvl::Trim_Text(c.Kestrane_Dir)}) {
      if (folder.empty()) continue;
      const std::string p = folder + c.DirSep + c.setfilename;
      if (exists(p)) return p;
    }
    return {};
  }
  const std::string p = orvl::Trim_Text(kit::Environment_Variable("HOME")) + c.DirSep + ".kst" + c.DirSep + c.setfilename;
  return exists(p) ? p : std::string();
}

void Preferences_Box(const std::string& text) {
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, text, "Loading preferences file");
}

// Rebuilds the plot after a successful conversion and otherwise shows the refusal. Here, as in the
// helpers below, err starts as true, so an operation that returns without setting it counts as
// failed.
void Run_XSpace_Command(Zorvek_Type& z, const std::string& target) {
  bool err = true;
  std::string errmess;
  Convert_XSpace(z, target, err, errmess);
  if (err)
    Show_Refusal(errmess);
  else
    Plot_ReMake(z);
}

/// "About": the program's name, version and date, with its notice and addresses.
void About_Dialog(const Config_Type& c) {
  if (!kit::Load_Dialog(Dialog_About)) return;
  kit::Put_Text(About_Title, orvl::Trim_Text(c.Prog_Title));
  // Version and date together are cut to 60 characters.
  kit::Put_Text(About_Version, (orvl::Trim_Text(c.Prog_Version) + "  " + orvl::Trim_Text(c.Prog_Date)).substr(0, 60));
  kit::Put_Text(About_Notice, orvl::Trim_Text(c.Prog_Notice) + "\n" + orvl::Trim_Text(c.Prog_WebPage) + "\n" +
                                  orvl::Trim_Text(c.Prog_Mail));
  kit::Put_Picture(About_Picture, "zorvek_logo");
  kit::Show_Modal(Dialog_About);
  kit::Unload_Dialog(Dialog_About);
}

/// A profile operation that reports through err and errmess; `redraw` follows a success.
template <class Operation, class Redraw>
void Profile_Operation(Zorvek_Type& z, Operation operation, Redraw redraw) {
  bool err = true;
  std::string errmess;
  operation(z, err, errmess);
  if (err)
    Show_Refusal(errmess);
  else
    redraw(z);
}

/// The offset/align and scaling dialogs, which may hand the work to move mode `mode`.
template <class Dialog>
void Selection_Command(Zorvek_Type& z, Dialog dialog, int32_t mode, const char* prompt) {
  bool err = true, manual = false;
  std::string errmess;
  dialog(z, manual, z.SelProfiles, err, errmess);
  if (err) {
    Show_Refusal(errmess);
    return;
  }
  // With manual set, the work is finished with the pointer: the mode stored here makes Route_Mouse
  // pass pointer messages to the matching tool, 3 for offset, 4 for Y scaling and 5 for X scaling.
  // An empty prompt leaves the status text as it is.
  if (manual) {
    z.Plot.MoveMode = mode;
    if (*prompt != '\0') kit::Set_Status_Text(kit::Main_Window, 1, prompt);
  }
  Plot_Draw_Mode(z);
}

/// The numor commands work in the folder current at the first of them in the run.
void Fix_Numor_Folder(Files_State_Type& f, char sep) {
  if (f.Numor_Dir_Set) return;
  f.Numor_Dir = kit::Current_Folder();
  // The folder is kept with a closing separator, so "/data" becomes "/data/" while "/data/" stays
  // as it is.
  if (f.Numor_Dir.empty() || f.Numor_Dir.back() != sep) f.Numor_Dir += sep;
  f.Numor_Dir_Set = true;
}

/// A command of profile arithmetic: its refusal shown (a cancel says nothing), then the
/// plot rebuilt either way.
void Arithmetic_Command(Zorvek_Type& z, void (*operation)(Zorvek_Type&, bool&, std::string&)) {
  bool err = true;
  std::string errmess;
  operation(z, err, errmess);
  if (err) Show_Refusal(errmess);
  Plot_ReMake(z);
}

void Save_Free_Format_Peaks(Zorvek_Type& z) {
  bool err = true;
  std::string errmess, file;
  Save_Peaks_File(z, "FreeFormat", err, errmess, file);
  if (err) Show_Refusal(errmess);
}

/// Reads a whole text file; false (Fortran_Io_Message saying why) when it cannot be read whole.
bool File_Text(const std::string& name, std::string& text) { return orvl::Read_Whole_File(name, text); }

}  // namespace

void Error_Message(const std::string& text) { kit::Error_Message(orvl::Trim_Text(text)); }

void Info_Message(const std::string& text) { kit::Info_Message(orvl::Trim_Text(text)); }

// An operation reports that the user backed out through the text "Cancelled", which is dropped
// here; trailing blanks do not matter. An operation that words it differently would bring up an
// error box.
void Show_Refusal(const std::string& text) {
  if (orvl::Trim_Text(text) != "Cancelled") Error_Message(text);
}

void Open_Command_Line_File(Zorvek_Type& z, const std::string& name) {
  // A relative name on the command line refers to the folder the program was started in, so that
  // folder is made current before the name is looked at.
  kit::Change_Folder(z.Config.StartDir);
  // A name where nothing is, or a folder, is said so before its extension chooses a reader.
  if (const std::string refused = orvl::Input_File_Refusal(name); !refused.empty()) {
    Error_Message(refused);
    return;
  }
  // The extension is that of the file's own name, not of a folder on its path.
  std::string ext = orvl::Path_Extension(name);
  if (ext.empty()) {
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Stop, "ERROR: Unkown Data File format", "Zorvek-2006");
    return;
  }
  // Drops the dot and keeps at most six characters, so ".XRDML" becomes "XRDML" and, after the
  // loop, "xrdml". An extension added to the lists below must be in lower case and no longer than
  // six characters.
  ext = ext.substr(1, 6);
  for (char& ch : ext)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (ext == "prf" || ext == "zar") {
    Open_Prf_File(z, name);
    Plot_ReMake(z);
  } else if (ext == "dat" || ext == "xys" || ext == "xy" || ext == "uxd" || ext == "xrdml" || ext == "csv" ||
             ext == "xye" || ext == "udf") {
    Open_Pattern_Files(z, name);
    Plot_ReMake(z);
  }
}

void Exit_Sequence(Zorvek_Type& z) {
  Config_Type& c = z.Config;
  // The folder of the last file chosen with a selector (or the one remembered, when none was).
  const std::string selector = kit::Selector_Folder();
  c.LastDir = selector.empty() ? kit::Current_Folder() : selector;
  const std::string folder = Last_Dir_Folder(c);
  // Without a folder to hold it, zorvek.dir is not written and the exit goes on.
  if (!folder.empty()) {
    orvl::Rewritten_File out(folder + c.DirSep + "zorvek.dir");
    out.Stream() << orvl::Trim_Text(c.LastDir) << '\n';
    // A failed write is reported but does not hold up the exit.
    if (!out.Close()) Error_Message("The working folder was not saved: " + out.Error());
  }
  Write_Recent_Files(z);
  kit::Close_Window(kit::Main_Window);
  // Zorvek_Main tests this flag at the top of its loop, so the current pass is completed first.
  z.Running = false;
}

// Copies slot 1 into the first free slot, N_Profiles + 1; with 3 profiles loaded the copy goes to
// slot 4. Nothing happens when no profile is loaded.
void Copy_Profile(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  const int32_t n = s.N_Profiles;
  if (n < 1) return;
  // Slot n + 1 must exist, so a full store is refused before the slot is touched.
  if (n >= Max_Profiles) {
    Error_Message("The maximum number of profiles has been attained!");
    return;
  }
  orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(s, n + 1);
  Profile_Info_Type& info = Slot_Info(s, n + 1);
  // The slot is emptied first, so that nothing an earlier profile left there can mix with the
  // copy.
  Clear_Profile_Pattern(pat);
  Clear_Profile_Info(info);
  Copy_Profile_Pattern(Slot_Pattern(s, 1), pat);
  Copy_Profile_Info(Slot_Info(s, 1), info);
  // The title, name and kind are set after the copying, which would otherwise replace them with
  // those of slot 1. The title is cut to 180 characters.
  pat.title = ("Copy of " + orvl::Trim_Text(Slot_Info(s, 1).file_name)).substr(0, 180);
  info.file_name = "<copy>";
  info.kind = "COPY";
  // The count is raised last, once the new slot is complete.
  s.N_Profiles = n + 1;
}

// Chooses the pointer tool, first by plot mode and then, in the single and multi modes, by
// MoveMode. In calculation mode MoveMode is not looked at.
void Route_Mouse(Zorvek_Type& z, const kit::Message_Type& m) {
  const std::string mode = orvl::Trim_Text(z.Plot.PlotMode);
  if (mode == "calculation") {
    MouseMovement_WinRoot(z, m);
    return;
  }
  // The contour, 3-D and surface views have pointer tools of their own; "none" ignores it.
  if (mode == "graph2dcontour" || mode == "graph2dcontour_log") {
    MouseMovement_graph2dcontour(z, m);
    return;
  }
  if (mode == "graph3d" || mode == "graph3dsurf") {
    MouseMovement_graph3d(z, m);
    return;
  }
  if (mode != "single" && mode != "multi" && mode != "multi_log") return;
  switch (z.Plot.MoveMode) {
    case 0: MouseMovement_WinRoot(z, m); return;
    case 1: MouseMovement_DragPlot(z, m); return;
    case 2: MouseMovement_SelExclReg(z, m); return;
    case 3: MouseMovement_OffsetAlign(z, m, z.SelProfiles); return;
    case 4: MouseMovement_ScaleY(z, m, z.SelProfiles); return;
    case 5: MouseMovement_ScaleX(z, m, z.SelProfiles); return;
    // A new move mode needs a case here, or the first pointer message after it is set ends in this
    // fault.
    default: throw Zorvek_Fault("Fault: /vkz_win_root/Ihand_WinRoot/17 Unknown MoveMode ");
  }
}

// Closes a text editor window on its Cancel button or a close request and ignores other messages,
// as well as windows that are not listed in Editor_Windows.
void Ihand_WinChild(Zorvek_Type& z, const kit::Message_Type& m) {
  const bool cancel = m.Kind == kit::Message_Kind::Push_Button && m.Value == kit::Id_Cancel;
  if (!cancel && m.Kind != kit::Message_Kind::Close_Request) return;
  auto it = std::find_if(z.Editor_Windows.begin(), z.Editor_Windows.end(),
                         [&](const auto& e) { return e.first == m.Window; });
  if (it == z.Editor_Windows.end()) return;
  kit::Select_Window(m.Window);
  // The editor has no Save of its own: changes to its file are offered to be kept before
  // the window goes.
  const std::string& file = it->second;
  // The tests below run from left to right: the question is put only when the texts differ or the
  // file cannot be read, and the file is written only after a Yes and the agreement of
  // May_Write_File. An editor without a file name closes without a question.
  std::string before;
  // A file that cannot be read whole is no proof that the editor holds what it holds.
  if (!file.empty() && (!File_Text(file, before) || before != kit::Window_Text(m.Window)) &&
      kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, "Save the changes to " + file + "?",
                       "Zorvek text editor") == kit::Box_Answer::Yes &&
      kit::May_Write_File(file, kit::Written_Name::Own_File) && !kit::Save_Editor(m.Window))
    Error_Message("Unable to save " + file + ": " + kit::Kit_Error_Text());
  kit::Close_Window(m.Window);
  z.Editor_Windows.erase(it);
  kit::Select_Window(kit::Main_Window);
}

// The Close button and the window's own close request take the same path. The dialog is selected
// first in both branches, so that the calls after it act on this dialog and not on another one.
void Ihand_ClipBoard(Zorvek_Type& z, const kit::Message_Type& m) {
  const bool close = (m.Kind == kit::Message_Kind::Push_Button && m.Value == ClipBoard_Close) ||
                     m.Kind == kit::Message_Kind::Close_Request;
  if (close) {
    kit::Select_Dialog(Dialog_ClipBoard);
    kit::Unload_Dialog(Dialog_ClipBoard);
    z.Plot.ClipBoard_Open = false;
  } else if (m.Kind == kit::Message_Kind::Push_Button && m.Value == ClipBoard_Clear) {
    kit::Select_Dialog(Dialog_ClipBoard);
    kit::Put_Text(ClipBoard_Text, " ");
  }
}

// The order of each list is the order in which the toolbars are attached. The contour, 3-D and
// surface modes reach the last line and get the multi toolbar without the navigation one.
std::vector<int32_t> Mode_Toolbars(const std::string& mode) {
  if (mode == "calculation" || mode == "none") return {Toolbar_Calculation};
  if (mode == "single") return {Toolbar_Single, Toolbar_Navigation};
  if (mode == "multi" || mode == "multi_log") return {Toolbar_Multi, Toolbar_Navigation};
  return {Toolbar_Multi};
}

void Show_Mode_Toolbars(Zorvek_Type& z, const std::string& mode) {
  // Without a main window there is nothing to attach to, and Toolbars_Shown stays as it was.
  if (!kit::Window_Exists(kit::Main_Window)) return;
  std::vector<int32_t>& shown = z.Plot.Toolbars_Shown;
  const std::vector<int32_t> wanted = Mode_Toolbars(mode);
  // The rows that already stand in the mode's order stay; those from the first that
  // differs on come off, and the mode's others go on below, in order.
  const std::size_t kept = static_cast<std::size_t>(
      std::mismatch(shown.begin(), shown.end(), wanted.begin(), wanted.end()).first - shown.begin());
  // From "graph3d" to "multi" the first toolbar matches, so kept is 1 and only the navigation
  // toolbar is added. From "single" to "multi" the first differs, so kept is 0 and both are taken
  // off, although navigation is wanted again. Taking them from the end leaves the kept ones in
  // place.
  while (shown.size() > kept) {
    kit::Remove_Toolbar(kit::Main_Window, shown.back());
    shown.pop_back();
  }
  // A toolbar that fails to attach is not recorded, so the next call finds a difference there and
  // tries again.
  for (std::size_t i = kept; i < wanted.size(); ++i)
    if (kit::Attach_Toolbar(kit::Main_Window, wanted[i])) shown.push_back(wanted[i]);
}

// Window and pointer messages are dealt with first, then the recent files, then the commands by
// number. A command without a case of its own leaves the switch and is offered to the other
// command handlers at the end.
void Ihand_WinRoot(Zorvek_Type& z, const kit::Message_Type& m) {
  switch (m.Kind) {
    case kit::Message_Kind::Close_Request: Exit_Sequence(z); return;
    // An uncovered window gets its stored picture back, while a resize needs the plot drawn anew
    // for the new size.
    case kit::Message_Kind::Expose: Plot_Restore_Bitmap(z); return;
    case kit::Message_Kind::Resize: Plot_Draw_Mode(z); return;
    case kit::Message_Kind::Press:
    case kit::Message_Kind::Release:
    case kit::Message_Kind::Move: Route_Mouse(z, m); return;
    default: break;
  }
  // Beyond this point m.Value is read as a command number, which holds for Command messages alone.
  if (m.Kind != kit::Message_Kind::Command) return;
  const int32_t command = m.Value;
  // The two arrays run in parallel: the command at index i opens the recent file at index i.
  for (int32_t i = 0; i < N_Recent_Files; ++i)
    if (command == Recent_File_Commands[static_cast<std::size_t>(i)]) {
      Open_Recent_File(z, z.Config.Recent_Files[static_cast<std::size_t>(i)]);
      Plot_ReMake(z);
      return;
    }
  switch (command) {
    case Cmd_Exit: Exit_Sequence(z); return;
    case Cmd_Detector_Mode: Detector2D_Main(z); return;
    case Cmd_Open_Pattern:
      Open_Pattern_Files(z, " ");
      Plot_ReMake(z);
      return;
    case Cmd_Open_Buffer:
      Open_Buffer_File(z, " ");
      Plot_ReMake(z);
      return;
    case Cmd_Open_Prf: {
      const std::vector<std::string> chosen =
          kit::Ask_File({kit::File_Mode::Open, "Select PRF files to open", "Input PRF File (*.prf)|*.prf;*.zar|", "",
                         false});
      // An empty list means that no file was chosen; the reader is then skipped.
      if (!chosen.empty()) Open_Prf_File(z, chosen.front());
      Plot_ReMake(z);
      return;
    }
    case Cmd_Save_Buffer: Save_Buffer_File(z); return;
    case Cmd_Save_Graphics: Save_Graphics_File(z); return;
    case Cmd_Print: Print_Graphics(z); return;
    case Cmd_Quick_View:
      // Greyed before the window opens, so that the command cannot be picked a second time.
      kit::Grey_Item(Cmd_Quick_View, true);
      Open_WinQVPRF(z);
      return;
    case Cmd_Reset:
      // The peaks, background and profiles go before the mode changes and the window is blanked,
      // so that the last step does not leave old data behind a blank plot.
      Reset_Peaks_And_Background(z);
      Clear_All_Profiles(z);
      Set_Mode_calculation(z);
      Plot_Blank_Window(z);
      return;
    case Cmd_View_Target:
      // The check mark is set from the flag after it is flipped, so the two cannot drift apart
      // here.
      z.Plot.ViewTarget = !z.Plot.ViewTarget;
      kit::Check_Item(Cmd_View_Target, z.Plot.ViewTarget);
      Plot_Draw_Mode(z);
      return;
    case Cmd_Show:
      ShowProfile_Config(z);
      Plot_Draw_Mode(z);
      return;
    case Cmd_Playing:
      Profile_Player(z);
      Plot_Draw_Mode(z);
      return;
    case Cmd_Copy_Profile:
      Copy_Profile(z);
      Plot_ReMake(z);
      return;
    case Cmd_Run_Sequential: Run_Sequential_Refinement(z); return;
    case Cmd_Run_Refinement: {
      // The plot goes back to calculation mode before the run starts. The run's outcome is handed
      // on in err, so Show_Run_Profile is called after a failure as well.
      Set_Mode_calculation(z);
      bool err = true;
      Run_Refinement_PCR(z, err);
      Show_Run_Profile(z, err);
      return;
    }
    case Cmd_About: About_Dialog(z.Config); return;
    case Cmd_Generic_Graphs:
    case Cmd_View_Sequential:
      if (command == Cmd_Generic_Graphs)
        Generic_Graphics_Main(z);
      else
        Generic_Graphics_Main(z, true);
      // The generic graphics have windows of their own, so the main window is made the drawing
      // target again before its plot is redrawn.
      kit::Select_Window(kit::Main_Window);
      kit::Draw_On_Window(kit::Main_Window);
      Plot_Draw_Mode(z);
      return;
    case Cmd_Open_Numor:
      // This must come before the numor is opened, so that the first numor command of the run
      // settles the folder for the later ones.
      Fix_Numor_Folder(z.Files, z.Config.DirSep);
      Open_Numor_File(z);
      Plot_ReMake(z);
      return;
    case Cmd_Open_Instrument_Numors:
      Fix_Numor_Folder(z.Files, z.Config.DirSep);
      Open_Instrument_Numors(z);
      Plot_ReMake(z);
      return;
    case Cmd_View_Numor_Header:
      Fix_Numor_Folder(z.Files, z.Config.DirSep);
      View_Numor_Header(z);
      return;
    case Cmd_Open_Raw_Data: {
      const std::vector<std::string> chosen =
          kit::Ask_File({kit::File_Mode::Open, "Select RawData file to open",
                         "Input RawData File (*.ombrel,*.zekto,*.ombrelo)|*.ombrel;*.zekto|", "", false});
      if (!chosen.empty()) Open_Raw_Data_File(z, chosen.front());
      Plot_ReMake(z);
      return;
    }
    case Cmd_Summation:
      // Sum_Average_Profiles takes an extra argument, 0 for the sum and 1 for the average. The
      // lambda supplies it and, having no capture, converts to the plain function pointer that
      // Arithmetic_Command expects.
      Arithmetic_Command(z, [](Zorvek_Type& s, bool& e, std::string& m) { Sum_Average_Profiles(s, 0, e, m); });
      return;
    case Cmd_Average:
      Arithmetic_Command(z, [](Zorvek_Type& s, bool& e, std::string& m) { Sum_Average_Profiles(s, 1, e, m); });
      return;
    case Cmd_Difference: Arithmetic_Command(z, Difference_Profiles); return;
    case Cmd_Multiply: Arithmetic_Command(z, Multiply_Shift_Normalize); return;
    case Cmd_Efficiency: Arithmetic_Command(z, Apply_Efficiency_Correction); return;
    case Cmd_Smooth_Polynomial:
    case Cmd_Smooth_Fourier:
      if (command == Cmd_Smooth_Polynomial)
        Smooth_Polynomial(z);
      else
        Smooth_Fourier(z);
      // With more than one profile in the store the mode is switched to multi before the rebuild,
      // which then draws in that mode.
      if (z.Store.N_Profiles > 1) Set_Mode_multi(z);
      Plot_ReMake(z);
      return;
    case 40112:
    case 40140:
    case 40143:
    case 40153: return;  // toolbar buttons without an action
    case Cmd_HKL_Gen: Open_HKLGen(z); return;
    case Cmd_Admin_Excluded:
      Admin_Excluded_Regions(z);
      Plot_ReMake(z);
      return;
    case Cmd_Insert_Excluded:
      // The lambda fixes the two range arguments at 0, which gives the operation the three
      // parameters that Profile_Operation passes.
      Profile_Operation(
          z, [](Zorvek_Type& s, bool& err, std::string& errmess) { Insert_Excluded_Regions(s, 0.0f, 0.0f, err, errmess); },
          Plot_ReMake);
      return;
    case Cmd_Select_Excluded:
      // Move mode 2 sends the pointer messages of the single and multi modes to
      // MouseMovement_SelExclReg.
      z.Plot.MoveMode = 2;
      kit::Grey_Item(Cmd_Select_Excluded, true);
      return;
    case Cmd_Delete_Profiles:
      Delete_Profiles_Dialog(z);
      Plot_ReMake(z);
      return;
    case Cmd_Sort_Profiles:
      Sort_Profiles_Dialog(z);
      Plot_Draw_Mode(z);
      return;
    // The numbers must agree with the cases in Route_Mouse; note that X scaling is 5 and Y scaling
    // is 4.
    case Cmd_Offset_Align: Selection_Command(z, Offset_Align_Dialog, 3, ""); return;
    case Cmd_Scale_X: Selection_Command(z, Scale_X_Dialog, 5, "Select pivot reference point to scaling X"); return;
    case Cmd_Scale_Y: Selection_Command(z, Scale_Y_Dialog, 4, "Select pivot reference point to scaling Y"); return;
    case Cmd_Shift_Profiles: Profile_Operation(z, Shift_Profiles_Dialog, Plot_ReMake); return;
    case Cmd_Normalize_Monitor: Profile_Operation(z, Normalize_Monitor_Dialog, Plot_ReMake); return;
    case Cmd_Focus_Profile: Profile_Operation(z, Focus_Dialog, Plot_Draw_Mode); return;
    case Cmd_Drag_Plot:
      // Drag and End Drag are greyed in opposition, so that just the one that applies can be
      // chosen.
      z.Plot.MoveMode = 1;
      kit::Grey_Item(Cmd_Drag_Plot, true);
      kit::Grey_Item(Cmd_End_Drag, false);
      return;
    case Cmd_End_Drag:
      z.Plot.MoveMode = 0;
      // Clearing this as well drops a drag that is still in progress, so that it is not taken up
      // again when drag mode is next entered.
      z.Mouse.Drag.dragging = false;
      kit::Set_Cursor(kit::Cursor_Kind::Arrow);
      kit::Grey_Item(Cmd_End_Drag, true);
      kit::Grey_Item(Cmd_Drag_Plot, false);
      return;
    case Cmd_Peaks_Free: Save_Free_Format_Peaks(z); return;
    case Cmd_Preferences: Preferences_Dialog(z); return;
    case Cmd_XSpace_2Theta:
    case Cmd_XSpace_TOF:
      // This test covers 2theta and TOF alone; the d, q and s conversions below go ahead with
      // mixed profiles.
      if (z.Plot.diff_scat_var) {
        Error_Message(std::string("Profiles with diferent scat_var were loaded.") + CR +
                      "Unable to converter xspace to scar_var of origin.");
        return;
      }
      Run_XSpace_Command(z, command == Cmd_XSpace_2Theta ? "2theta" : "TOF");
      return;
    case Cmd_XSpace_D: Run_XSpace_Command(z, "d-space"); return;
    case Cmd_XSpace_Q: Run_XSpace_Command(z, "q-space"); return;
    case Cmd_XSpace_S: Run_XSpace_Command(z, "s-space"); return;
    case Cmd_Change_Wavelength: {
      bool err = false;
      Edit_Wavelengths(z, err);
      return;
    }
    case Cmd_Change_Dtt: {
      bool err = false;
      Edit_Dtt(z, err);
      return;
    }
    default: break;
  }
  // The handlers are asked in turn and the first that returns true ends the search, so a command
  // number known to two of them goes to the earlier one. What none of them takes is passed to
  // Outside_Program_Command.
  if (Plot_View_Command(z, command) || Peak_Command(z, command) || Spectral_Lines_Command(z, command)) return;
  Outside_Program_Command(z, command);
}

void Zorvek_Main(Zorvek_Type& z, const std::vector<std::string>& arguments) {
  // The first element is the program's own name and is not counted. An empty list gives -1, which
  // the tests below treat like having no arguments.
  const int32_t n_args = static_cast<int32_t>(arguments.size()) - 1;
  const std::string file = n_args >= 1 ? Clean_File_Argument(arguments[1]) : std::string();
  init_configure(z);
  // Taken before the settings are read and kept for the whole run, because Open_Command_Line_File
  // returns to this folder.
  z.Config.StartDir = kit::Current_Folder();
  Settings_And_LastDir(z.Config);
  kit::Set_Selector_Folder(z.Config.LastDir.empty() ? z.Config.StartDir : z.Config.LastDir);
  // The built-in colours are set first, so that they stand when no preferences file is found.
  Init_Plot_Colours(z.Plot.Prefs);
  const std::string prefs = Find_Preferences_File(z.Config);
  // The outcome is kept until the main window is open, where the message box tells the user.
  bool prefs_failed = false;
  std::string prefs_error;
  if (!prefs.empty()) {
    bool err = true;
    // A file that fails part-way leaves nothing of itself: the configuration as it was
    // before, and the built-in drawing preferences.
    const Config_Type before = z.Config;
    Read_Preferences_File(z, prefs, err, prefs_error);
    if (err) {
      z.Config = before;
      Init_Plot_Colours(z.Plot.Prefs);
      prefs_failed = true;
    }
  }
  int32_t width = z.Config.MainWin_Width;
  int32_t height = z.Config.MainWin_Height;
  // A size on the command line overrides the configured one, but both numbers are needed: "a.dat
  // 1200 800" gives 1200 by 800, while "a.dat 1200" changes nothing. A number that cannot be read
  // leaves its own dimension as configured.
  if (n_args >= 3) {
    int32_t v = 0;
    if (orvl::List_Read(arguments[2], v) == orvl::Iostat_OK) width = v;
    if (orvl::List_Read(arguments[3], v) == orvl::Iostat_OK) height = v;
  }
  kit::Window_Layout layout;
  layout.Title = orvl::Trim_Text(z.Config.Prog_Title) + " " + orvl::Trim_Text(z.Config.Prog_Version) + "-2012";
  layout.Width = width;
  layout.Height = height;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = Main_Menu;
  kit::Open_Main_Window(layout);
  z.Plot.Toolbars_Shown.clear();  // a new window holds no toolbar
  // This has to follow the opening of the window, since Show_Mode_Toolbars does nothing without
  // one.
  Show_Mode_Toolbars(z, "calculation");
  kit::Set_Status_Parts(kit::Main_Window, {3, 1, 1, 1, 2});
  // The list is read before the menu is updated from it.
  Read_Recent_Files(z);
  Update_Recent_Files_Menu(z.Config);
  if (prefs.empty())
    Preferences_Box(std::string("WARNING: No preferences file.") + CR + "Default preferences will be used" + CR +
                    "Go to <Options> menu, click on <Preferences>" + CR + "and then on <Save global preferences>");
  else if (prefs_failed)
    Preferences_Box(std::string("ERROR: loading preferences file.") + CR + orvl::Trim_Text(prefs_error) + CR +
                    "Default preferences will be used");
  Plot_Blank_Window(z);
  Clear_All_Profiles(z);
  Set_Mode_calculation(z);
  Plot_Blank_Window(z);
  kit::Select_Window(kit::Main_Window);
  // The file is opened once the empty plot and calculation mode are in place, because opening it
  // changes both the profiles and the plot.
  if (!file.empty()) kit::Run_Guarded([&] { Open_Command_Line_File(z, file); });
  while (z.Running) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    // The windows are tested one after another without an else, so the conditions further down see
    // the state that this handler leaves behind.
    if (m.Window == kit::Main_Window)
      kit::Run_Guarded([&] { Ihand_WinRoot(z, m); });
    // The flag is tested before the handle, so a handle left from a closed window is not compared.
    if (z.Plot.QV_Open && m.Window == z.QV.QV_Window) kit::Run_Guarded([&] { Ihand_WinQVPRF(z, m); });
    for (const auto& [window, file] : z.Editor_Windows)
      if (m.Window == window) {
        kit::Run_Guarded([&] { Ihand_WinChild(z, m); });
        // Ihand_WinChild may have erased this entry, which makes the loop's iterator invalid, so
        // the loop must be left at once.
        break;
      }
    if (m.Window == Dialog_ClipBoard) kit::Run_Guarded([&] { Ihand_ClipBoard(z, m); });
    // The window number is a fixed dialog number, so HKLGen_Open tells whether the dialog is in
    // use.
    if (m.Window == Dialog_HKLGen && z.Plot.HKLGen_Open) kit::Run_Guarded([&] { Ihand_WinHKLGen(z, m); });
  }
}

}  // namespace zv
