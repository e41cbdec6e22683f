// run_control.hpp
// Run control of a windowed refinement between its cycles: the live plot brought up to
// date after each cycle, and the run-control file kestrane.tmp, whose first line asks the
// running refinement to finish after the current cycle ("KESTRANE FINISH REQUIRED") or to
// stop ("KESTRANE STOP REQUIRED"). The program only reads that file: it never writes or
// deletes it, so a request stays until its writer removes it. The same two requests come
// from the window's menu while a run goes: the window serves the user at the run's
// checkpoints (each message line and each cycle), and the requests are polled between
// the cycles.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/window/live_plot.hpp"

namespace ks::window {

/// The menu commands of the requests, offered while a run goes.
inline constexpr std::int32_t Cmd_Finish = 40008;
inline constexpr std::int32_t Cmd_Stop = 40009;

/// What the hooks keep between their calls.
struct Hook_State_Type {
  bool Plot_Ready = false;       ///< the plot has been set up once
  bool New_Run_Pending = false;  ///< a run ended: the next call sets the plot up afresh
  std::string Control_Line;      ///< the first line of the last successful read, left-adjusted
  bool Finish_Asked = false;     ///< the window asked the run to finish after its current cycle
  bool Control_Fault_Said = false;  ///< the run said that its run-control file cannot be read
};

/// The run-control file: $KESTRANE, the separator and "kestrane.tmp", or "kestrane.tmp" in
/// the working folder when KESTRANE is empty.
std::string Run_Control_Path();

/// After a cycle: sets the plot up on the first call and after each run, and draws it
/// (with the background under the calculated profile) when `step` is 1 or more.
void CYCLE_HOOK(Model_Type& model, Patterns_Type& patterns, const Reflections_Type& reflections,
                const Profile_Work_Type& profile_work, const Cycle_State_Type& cycle,
                const Intensities_State_Type& intensities, Main_State_Type& main_state, Live_Plot_Type& plot,
                Hook_State_Type& hooks, std::int32_t step);

/// After each cycle: takes the requests given from the menu (and Finish_Asked, the window's
/// own) and, when pattern 1 asks for it (Ls2 = -4), reads the run-control file. A finish request makes `cycle` the last one (NCY + 1); a stop request shows
/// "KESTRANE INTERRUPTED" and ends the run (Fatal_Error). A missing file, a blank line or
/// any other text does nothing; a file that is there but cannot be opened or read whole
/// repeats the line of the previous read, and is said once a run, on the screen and in the
/// listings, naming the file and the reason.
void CHECK_STOP_REQUEST(const Model_Type& model, const Messages_Type& messages, Hook_State_Type& hooks, std::int32_t& cycle);

/// Offers the Finish and Stop commands for the time of a run (greyed before and after).
struct Run_Requests_Offered {
  Run_Requests_Offered();
  ~Run_Requests_Offered();
  Run_Requests_Offered(const Run_Requests_Offered&) = delete;
  Run_Requests_Offered& operator=(const Run_Requests_Offered&) = delete;
};

}  // namespace ks::window
