// front.cpp
// The main program of wks2k: start-up, the main window, the runs and the message loop
// with its menu commands and the mouse zoom of the live plot.
#include "refinement/window/front.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/processes.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/main/run_driver.hpp"
#include "refinement/run_files/run_files.hpp"
#include "kit/program_messages.hpp"
#include "refinement/window_screen/window_screen.hpp"
#include "library/text/text_lines.hpp"

namespace ks::window {
namespace {

namespace fs = std::filesystem;

// The front of the windowed program. One per process, as the kit's own state: the hooks
// between cycles are called by the run with the console's arguments, so they reach the
// window and the run through it.
Front_Type The_Front;

void Hook_Cycle(std::int32_t n) {
  Front_Type& f = The_Front;
  if (f.Run)
    CYCLE_HOOK(f.Run->Model, f.Run->Patterns, f.Run->Reflections, f.Run->Profile_Work, f.Run->Cycle, f.Run->Intensities,
               f.Run->Main, f.Plot, f.Hooks, n);
  Serve_Run_Commands(f);
}

void Hook_Error_Report(std::string_view text) {
  Front_Type& f = The_Front;
  if (f.Run) window::ERROR_REPORT(f.Run->Messages, text);
}

void Hook_Stop_Request(std::int32_t& cycle) {
  Front_Type& f = The_Front;
  // The commands first: an Exit answered Yes finishes the run after this cycle.
  Serve_Run_Commands(f);
  if (f.Run) CHECK_STOP_REQUEST(f.Run->Model, f.Run->Messages, f.Hooks, cycle);
}

/// A message line of the run, then the commands the user gave meanwhile.
void Write_Run_Line(const Messages_Type& messages, const std::string& line) {
  Write_Screen_Line(messages, line);
  Serve_Run_Commands(The_Front);
}

/// The commands that cannot run while a refinement runs: greyed for its time.
constexpr std::int32_t Idle_Commands[] = {Cmd_Load, Cmd_Run, Cmd_Sequential, Cmd_Normal};

std::string With_Separator(std::string folder) {
  folder = orvl::Trim_Text(folder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

/// Writes the working folder and the code of the last control file into the
/// last-directory file (Run and Exit); a file that cannot be written is said in a box.
void Write_Last_Directory(const Front_Type& f) {
  orvl::Rewritten_File out(f.Last_Dir_File);
  out.Stream() << orvl::Trim_Text(f.Working_Dir) << "\n" << orvl::Trim_Text(CODEFIL(f.Run->Model, f.Run->Main, 0)) << "\n";
  if (!out.Close()) kit::Error_Message("The working folder was not saved: " + out.Error());
}

/// Steps 1 to 7 of the start-up: the system, the installation folder, the window factor,
/// the last-directory file and the working folder.
void Start_Up(Front_Type& f, std::size_t arguments) {
  Run_Type& run = *f.Run;
  run.Messages.MESSAGE_UNIT = Text_Pane_Unit;
  f.Sequential_Text.clear();
  for (std::int32_t i = 1; i <= NPATT; ++i) DATA_FILE_EXT(run.Model, run.Main, i).clear();
  f.OS_Tag = kit::OS_Family() == "UNIX" || kit::OS_Kind() == "LINU" ? "UNIX" : "WIND";
  f.OS_Code = OS_CODE;
  f.Install_Dir = With_Separator(kit::Environment_Variable("HOME"));
  f.Last_Dir_File = f.Install_Dir + ".kestrane_dir";
  f.Dim_File = f.Install_Dir + "kestrane.dim";
  f.Shorten = Window_Factor(f.Dim_File);
  std::error_code ec;
  if (arguments > 0) {
    f.Working_Dir = With_Separator(kit::Current_Folder());
  } else {
    f.Working_Dir.clear();
    if (fs::exists(f.Last_Dir_File, ec)) {
      orvl::Input_File_Stream in(f.Last_Dir_File);
      std::string line;
      if (in && orvl::Get_Text_Line(in, line) && !orvl::Strip_Text(line).empty())
        f.Working_Dir = With_Separator(orvl::Strip_Text(line));
    }
  }
  kit::Change_Folder(f.Working_Dir);
}

/// Step 8: the main window with its menu, split into the text pane above and the plot
/// pane below it (a pattern is wider than high).
void Open_Window(Front_Type& f) {
  kit::Window_Layout layout;
  layout.Title = "Kestrane Program";
  layout.X = 0;
  layout.Y = 0;
  layout.Width = static_cast<std::int32_t>(std::lround(kit::Screen_Width() * f.Shorten));
  layout.Height = static_cast<std::int32_t>(std::lround(kit::Screen_Height() * f.Shorten));
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = Main_Menu;
  kit::Open_Main_Window(layout);
  const std::vector<std::int32_t> panes = kit::Split_Window(kit::Main_Window, true, {1024, 1024});
  if (panes.size() == 2) {
    f.Text_Pane = panes[0];
    f.Plot.Pane = panes[1];
    kit::Make_Text_Pane(f.Text_Pane, "", true);
    Set_Text_Pane(f.Text_Pane);
  }
  CODEFIL(f.Run->Model, f.Run->Main, 1).clear();
  DATA_FILE_EXT(f.Run->Model, f.Run->Main, 1).clear();
}

void Set_Mode(Front_Type& f, bool sequential) {
  f.Run->Messages.SEQ_MODE = sequential ? 1 : 0;
  kit::Check_Item(Cmd_Normal, !sequential);
  kit::Check_Item(Cmd_Sequential, sequential);
}

std::string Lower3(const std::string& s) { return orvl::Lower_Case(s.substr(0, 3)); }

/// The program that edits control files: beside this program, else on the PATH.
std::string Editor_Program() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / "pelquin";
    if (fs::exists(beside, ec)) return beside.string();
  }
  return "pelquin";
}

void Edit_Pcr(Front_Type& f) {
  if (!f.Loaded && !f.Running) {
    window::WRITE_MESSAGE(f.Run->Messages, " => Edit PCR: no control file is loaded yet (Load one first)");
    return;
  }
  kit::Run_Request request;
  request.Arguments = {Editor_Program(), orvl::Trim_Text(CODEFIL(f.Run->Model, f.Run->Main, 0)) + ".pcr"};
  request.Wait = false;
  const kit::Run_Result r = kit::Run_Program(request);
  if (!r.Started) window::WRITE_MESSAGE(f.Run->Messages, " => " + r.Message);
}

/// The rubber band from the press position to the current corner (graphics units of the pane).
void Band(const Front_Type& f) {
  const kit::Point_Type a = kit::Graphics_To_User(f.Press_X, f.Press_Y);
  const kit::Point_Type b = kit::Graphics_To_User(f.Corner_X, f.Corner_Y);
  kit::Rectangle(a.X, a.Y, b.X, b.Y);
}

void Redraw(Front_Type& f) {
  SET_PLOT_AREA(f.Plot);
  DRAW_RUN_PLOT(f.Run->Model, f.Run->Patterns, f.Run->Reflections, f.Run->Profile_Work, f.Run->Cycle, f.Run->Intensities, f.Run->Main, f.Plot, false);
}

void Plot_Event(Front_Type& f, const kit::Message_Type& m) {
  if (!f.Loaded || !kit::Window_Exists(f.Plot.Pane) || m.Window != f.Plot.Pane) return;
  if (m.Kind == kit::Message_Kind::Press && m.Value == kit::Button_Left) {
    kit::Draw_On_Window(f.Plot.Pane);
    kit::Set_Report(kit::Report_Kind::Move, true);
    kit::Set_Report(kit::Report_Kind::Release, true);
    kit::Set_Colour("Red");
    kit::Set_Exclusive_Or(true);
    kit::Set_Fill(kit::Fill_Kind::Hollow);
    kit::Set_Clipping(false);
    f.Press_X = f.Corner_X = m.X;
    f.Press_Y = f.Corner_Y = m.Y;
    Band(f);
    f.Dragging = true;
  } else if (m.Kind == kit::Message_Kind::Press && m.Value == kit::Button_Right) {
    Reset_Plot_Window(f.Run->Model, f.Run->Patterns, f.Plot);
    Redraw(f);
  } else if (m.Kind == kit::Message_Kind::Move && f.Dragging) {
    Band(f);
    f.Corner_X = m.X;
    f.Corner_Y = m.Y;
    Band(f);
  } else if (m.Kind == kit::Message_Kind::Release && m.Value == kit::Button_Left && f.Dragging) {
    kit::Set_Report(kit::Report_Kind::Move, false);
    kit::Set_Report(kit::Report_Kind::Release, false);
    Band(f);
    kit::Set_Exclusive_Or(false);
    f.Corner_X = m.X;
    f.Corner_Y = m.Y;
    Band(f);
    f.Dragging = false;
    if (std::fabs(m.X - f.Press_X) <= 0.001 && std::fabs(m.Y - f.Press_Y) <= 0.001) return;
    const kit::Point_Type a = kit::Graphics_To_User(f.Press_X, f.Press_Y);
    const kit::Point_Type b = kit::Graphics_To_User(m.X, m.Y);
    f.Plot.Window = Zoom_Window(a.X, a.Y, b.X, b.Y);
    Redraw(f);
  }
}

/// The first argument of a single run and the data file: quotes dropped.
std::optional<std::string> Second_Argument(const std::vector<std::string>& args) {
  if (args.size() < 2) return std::nullopt;
  return args[1];
}

/// Asked during a run by Exit or the close button: whether to finish the run after its
/// current cycle (its results written) and then close the window; No lets the run go on.
void Ask_Finish_And_Close(Front_Type& f) {
  const std::string code = orvl::Trim_Text(CODEFIL(f.Run->Model, f.Run->Main, 0));
  const std::string text = "The refinement" + (code.empty() ? std::string() : " of " + code) +
                           " is running.\r\nFinish it after the current cycle, with its results written, and then "
                           "close the window?\r\n(No: the run goes on and the window stays.)";
  if (kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, text, "Exit", 1) != kit::Box_Answer::Yes)
    return;
  f.Close_After_Run = true;
  f.Hooks.Finish_Asked = true;
  window::WRITE_MESSAGE(f.Run->Messages, " => The run finishes after this cycle; the window then closes");
}

/// A single or a sequential run of the window (`run`), its exit status: a run that fails ends
/// the program, which says why in a box first (the lines the run ended on).
int Run_Said(const std::function<int()>& run) {
  window::Begin_Run_Screen();
  const int status = run();
  if (status != 0) window::Show_Run_Failure();
  return status;
}

int Sequential_Run_Said(Front_Type& f) {
  return Run_Said([&f] { return SEQUENTIAL_RUN(f, f.Sequential_Text); });
}

int Run_Current_Problem_Said(Front_Type& f) {
  return Run_Said([&f] { return RUN_CURRENT_PROBLEM(f); });
}

/// The menu commands; false for Exit, and after a run during which the user asked to close.
bool Command(Front_Type& f, std::int32_t command, int& status) {
  Run_Type& run = *f.Run;
  switch (command) {
    case Cmd_Load:
      if (run.Messages.SEQ_MODE == 0) {
        if (SELECT_INPUT_FILES(f)) return true;
        status = Run_Current_Problem_Said(f);
      } else {
        f.Sequential_Text.clear();
        status = Sequential_Run_Said(f);
      }
      f.Loaded = true;
      return status == 0 && !f.Close_After_Run;
    case Cmd_Run:
      Write_Last_Directory(f);
      status = Run_Current_Problem_Said(f);
      return status == 0 && !f.Close_After_Run;
    case Cmd_Exit: return false;
    case Cmd_Sequential: Set_Mode(f, true); return true;
    case Cmd_Normal: Set_Mode(f, false); return true;
    case Cmd_Edit_Pcr: Edit_Pcr(f); return true;
    default: return true;
  }
}

int Message_Loop(Front_Type& f) {
  int status = 0;
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    switch (m.Kind) {
      case kit::Message_Kind::Command:
        if (!Command(f, m.Value, status)) return status;
        break;
      case kit::Message_Kind::Press:
      case kit::Message_Kind::Release:
      case kit::Message_Kind::Move: Plot_Event(f, m); break;
      case kit::Message_Kind::Expose:
        if (f.Loaded && kit::Window_Exists(f.Plot.Pane) && f.Plot.Bitmap > 0) kit::Copy_Bitmap(f.Plot.Bitmap, f.Plot.Pane);
        break;
      case kit::Message_Kind::Resize:
        if (f.Loaded && kit::Window_Exists(f.Plot.Pane)) Redraw(f);
        break;
      case kit::Message_Kind::Close_Request: return status;
      case kit::Message_Kind::None:
      case kit::Message_Kind::Push_Button:
      case kit::Message_Kind::Field_Changed:
      case kit::Message_Kind::Tab_Changed:
      case kit::Message_Kind::Timer: break;
    }
  }
}

int Main_Steps(Front_Type& f, const std::vector<std::string>& args) {
  Start_Up(f, args.size());
  Open_Window(f);
  int status = 0;
  if (!args.empty()) {
    if (Lower3(orvl::Strip_Text(args[0])) == "cyc" || Lower3(orvl::Strip_Text(args[0])) == "seq") {
      std::string text;
      for (std::size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
      f.Sequential_Text = orvl::Strip_Text(text);
      Set_Mode(f, true);
      if (f.Sequential_Text.find("multi_pattern") != std::string::npos) f.Run->Model.SEQ_MULTI_PATTERN = true;
      status = Sequential_Run_Said(f);
    } else {
      // A control file that cannot be read is not run: the program ends as after a run that
      // failed, its box said.
      const bool readable = Command_Line_Input(f, args[0], Second_Argument(args));
      Set_Mode(f, false);
      status = readable ? Run_Current_Problem_Said(f) : 1;
    }
    f.Loaded = true;
  }
  if (status != 0) return status;  // a stop ends the program at once
  if (!f.Close_After_Run) status = Message_Loop(f);
  // Leaving: the last-directory file keeps where the user worked.
  Write_Last_Directory(f);
  return status;
}

}  // namespace

Front_Type& Front() { return The_Front; }

Run_Going::Run_Going(Front_Type& f) : front_(f), outer_(!f.Running) {
  if (!outer_) return;
  f.Running = true;
  f.Hooks.Finish_Asked = false;
  f.Hooks.Control_Fault_Said = false;
  if (kit::Kit_Started())
    for (const std::int32_t c : Idle_Commands) kit::Grey_Item(c, true);
}

Run_Going::~Run_Going() {
  if (!outer_) return;
  front_.Running = false;
  front_.Hooks.Finish_Asked = false;
  if (kit::Kit_Started())
    for (const std::int32_t c : Idle_Commands) kit::Grey_Item(c, false);
}

void Serve_Run_Commands(Front_Type& f) {
  if (!f.Running || f.Serving || !f.Run || !kit::Kit_Started()) return;
  f.Serving = true;
  kit::Serve_Input();
  while (kit::Take_Command(Cmd_Edit_Pcr)) Edit_Pcr(f);
  bool close = false;
  while (kit::Take_Command(Cmd_Exit)) close = true;
  while (kit::Take_Close_Request(kit::Main_Window)) close = true;
  if (close && !f.Close_After_Run) Ask_Finish_And_Close(f);
  f.Serving = false;
}

void Use_Window_Screen_Routines() {
  Screen_Routines_Type r;
  r.Write_Line = Write_Run_Line;
  r.Write_Message_Stop = window::WRITE_MESSAGE_STOP;
  r.Read_Line = window::READ_LINE;
  r.Cycle_Hook = Hook_Cycle;
  r.Check_Stop_Request = Hook_Stop_Request;
  r.Error_Report = Hook_Error_Report;
  Set_Screen_Routines(r);
}

float Window_Factor(const std::string& dim_file) {
  orvl::Input_File_Stream in(dim_file);
  for (std::string line; in && orvl::Get_Text_Line(in, line);) {
    if (line.find("shorten") == std::string::npos) continue;
    const auto eq = line.find('=');
    float v = 0.7f;
    if (eq == std::string::npos || orvl::List_Read(line.substr(eq + 1), v) != orvl::Iostat_OK) return 0.7f;
    return v;
  }
  return 0.7f;
}

int RUN_CURRENT_PROBLEM(Front_Type& f) {
  Run_Type& run = *f.Run;
  const Run_Going going(f);
  const Run_Requests_Offered offered;
  if (kit::Window_Exists(f.Plot.Pane)) {
    kit::Draw_On_Window(f.Plot.Pane);
    kit::Clear_Target(Excluded_Colour);
  }
  int status = 0;
  if (run.Messages.SEQ_MODE == 1) {
    if (f.Sequential_Text.find("multi_pattern") != std::string::npos) run.Model.SEQ_MULTI_PATTERN = true;
    status = SEQUENTIAL_RUN(f, f.Sequential_Text);
  } else {
    const std::string stars = "  **********************************************************";
    for (const char* line : {" ", stars.c_str(), "  ** PROGRAM Kestrane.2k (Version 7.00 - May2019-Velduin Tamsen) **",
                             stars.c_str(), "                  M U L T I -- P A T T E R N                ",
                             "       Rietveld, Profile Matching & Integrated Intensity",
                             "           Refinement of X-ray and/or Neutron Data"})
      window::WRITE_MESSAGE(run.Messages, line);
    if (f.OS_Tag == "WIND")
      window::WRITE_MESSAGE(run.Messages, "              (Multi_Pattern: Windows-version)");
    else if (f.OS_Code == "MAC")
      window::WRITE_MESSAGE(run.Messages, "              (Multi_Pattern:  MAC OS-version)");
    else
      window::WRITE_MESSAGE(run.Messages, "              (Multi_Pattern:  Linux-version)");
    window::WRITE_MESSAGE(run.Messages, " ");
    run.Messages.SEQ_COUNT = 0;
    // A signal once the run has written everything ends the program as its Exit would.
    run.Messages.After_Run = After_Run_Signals::Window;
    status = RUN_PROBLEM(run, 0, 1);
  }
  f.Hooks.New_Run_Pending = true;
  return status;
}

int WKS2K_MAIN(Run_Type& run, const std::vector<std::string>& args) {
  Front_Type& f = The_Front;
  f = Front_Type{};
  f.Run = &run;
  Use_Window_Screen_Routines();
  // The run's files are the units of its own table while the program runs.
  const orvl::Unit_Table_Binding units(run.Units);
  int status = 0;
  try {
    status = Main_Steps(f, args);
  } catch (const kit::Window_Stop& e) {
    status = e.Status;
  } catch (Fatal_Error& e) {
    Write_Fatal_Error(run.Messages, e);
    status = e.Status;
  }
  (void)orvl::Close_All_Units();
  Set_Text_Pane(-1);
  f.Run = nullptr;
  return status;
}

}  // namespace ks::window
