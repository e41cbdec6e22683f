// run_control.cpp
// The two hooks between the cycles of a windowed run.
#include "refinement/window/run_control.hpp"

#include <filesystem>
#include <fstream>

#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/main/run_driver.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/window_screen/window_screen.hpp"
#include "library/text/text_lines.hpp"

namespace ks::window {

std::string Run_Control_Path() {
  const std::string home = orvl::Trim_Text(kit::Kit_Started() ? kit::Environment_Variable("KESTRANE") : "");
  if (home.empty()) return "kestrane.tmp";
  return home + "/" + "kestrane.tmp";
}

void CYCLE_HOOK(Model_Type& model, Patterns_Type& patterns, const Reflections_Type& reflections,
                const Profile_Work_Type& profile_work, const Cycle_State_Type& cycle,
                const Intensities_State_Type& intensities, Main_State_Type& main_state, Live_Plot_Type& plot,
                Hook_State_Type& hooks, std::int32_t step) {
  if (!hooks.Plot_Ready || hooks.New_Run_Pending) {
    Reset_Plot_Window(model, patterns, plot);
    SET_PLOT_AREA(plot);
    hooks.Plot_Ready = true;
    hooks.New_Run_Pending = false;
  }
  Note_Plot_Cycle(cycle, plot);
  if (step >= 1) DRAW_RUN_PLOT(model, patterns, reflections, profile_work, cycle, intensities, main_state, plot, true);
  kit::Serve_Input();
}

namespace {

/// The stop the user asked for after cycle `cycle`: the listings say that the run was
/// interrupted there (the final output, the control file's among it, is not written), then
/// the box, and the run ends.
void Stop_On_Request(const Messages_Type& messages, std::int32_t cycle) {
  Message_To_Listings(orvl::Fortran_Write("(a,i8,a)", " => Run interrupted by the user at cycle", cycle,
                                          ": no final output is written, the control file is left as it was"));
  Message_To_Listings(" Program interrupted");
  window::WRITE_MESSAGE_STOP(messages, "KESTRANE INTERRUPTED", 1);
}

}  // namespace

void CHECK_STOP_REQUEST(const Model_Type& model, const Messages_Type& messages, Hook_State_Type& hooks, std::int32_t& cycle) {
  // The requests of the menu first: the user gave them while the cycle ran.
  kit::Serve_Input();
  if (kit::Take_Command(Cmd_Stop)) Stop_On_Request(messages, cycle);
  if (kit::Take_Command(Cmd_Finish) || hooks.Finish_Asked) cycle = model.RUN_ITEMS.NCY + 1;
  if (model.Pattern_Data_Set(1).Items.Ls2 != Cycle_Output::Plot_Run_Control) return;  // the pattern asks for no control file
  const std::string path = Run_Control_Path();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  {
    // A file read gives its first line, and an empty file holds none, so no request. One
    // that is there but cannot be opened or read whole repeats the line of the previous
    // read: its failure is no request, and is said once, so that the user knows a request
    // written there is not seen (the window's Stop and Finish still act).
    orvl::Input_File_Stream in(path);
    if (in) {
      std::string line;
      if (!orvl::Get_Text_Line(in, line)) line.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      hooks.Control_Line = orvl::Strip_Text(line);
    } else if (!hooks.Control_Fault_Said && std::filesystem::is_regular_file(path, ec)) {
      hooks.Control_Fault_Said = true;
      const std::string said = " => " + in.Fault() + ": a request to stop or finish written there is not seen";
      Message_To_Listings(said);
      window::WRITE_MESSAGE(messages, said);
    }
  }
  const std::string& line = hooks.Control_Line;
  if (line.empty()) return;
  if (line == "KESTRANE STOP REQUIRED") Stop_On_Request(messages, cycle);
  if (line == "KESTRANE FINISH REQUIRED") cycle = model.RUN_ITEMS.NCY + 1;
}

Run_Requests_Offered::Run_Requests_Offered() {
  if (!kit::Kit_Started()) return;
  kit::Grey_Item(Cmd_Finish, false);
  kit::Grey_Item(Cmd_Stop, false);
}

Run_Requests_Offered::~Run_Requests_Offered() {
  if (!kit::Kit_Started()) return;
  kit::Grey_Item(Cmd_Finish, true);
  kit::Grey_Item(Cmd_Stop, true);
  // A request given too late for the run that ended is none for the next.
  while (kit::Take_Command(Cmd_Finish) || kit::Take_Command(Cmd_Stop)) {
  }
}

}  // namespace ks::window
