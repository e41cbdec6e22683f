// plot_view_commands.cpp
// Plot-view commands and the navigation toolbar of the main window.
#include "programs/zorvek/shell/plot_view_commands.hpp"

#include <string>

#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/engine/plot_limits.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/views.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// The toolbar table in main_window.hpp holds most of these numbers as plain literals, and
// Cmd_Model3D is defined there too, so a number changed here must be changed there as well.
constexpr int32_t Cmd_Graph2D = 40027, Cmd_Graph2D_Log = 40226, Cmd_Graph3D = 40028, Cmd_Contour = 40031,
                  Cmd_Contour_Log = 40227, Cmd_Surface = 40125, Cmd_Model3D = 40022;
// These are the buttons of toolbar 30104, listed by number in main_window.hpp; 40021 is named
// Cmd_Focus there.
constexpr int32_t Cmd_Left = 40106, Cmd_Right = 40109, Cmd_All_Left = 40133, Cmd_All_Right = 40116,
                  Cmd_Contract = 40136, Cmd_Expand = 40137, Cmd_Up = 40118, Cmd_Down = 40119, Cmd_Focus_All = 40021;

/// The 2-D and calculation modes, the only ones the navigation acts in.
bool Two_D_Mode(const Zorvek_Type& z) {
  // The contour, 3-D and surface modes fall outside this list, and a navigation command given in
  // them ends in a Zorvek_Fault.
  const std::string m = orvl::Trim_Text(z.Plot.PlotMode);
  return m == "single" || m == "multi" || m == "multi_log" || m == "calculation";
}

/// A fresh 3-D view: rotation 0, elevation 22.
void Fresh_Angles(Zorvek_Type& z) {
  // Called before the plot routines, which take the angles as arguments. Cmd_Graph3D and
  // Cmd_Surface both restart from here, so a rotation set earlier is lost.
  z.Views.View3D_Rotation = 0.0f;
  z.Views.View3D_Elevation = 22.0f;
}

/// The grid over the present window, or false with "ERROR: " and its message shown.
bool Grid_Or_Error(Zorvek_Type& z, int32_t first, int32_t last, bool log) {
  // Starts as true, so a grid routine that returns without setting it counts as failed.
  bool err = true;
  std::string errmsg;
  Prepare_Profiles_Grid(z, z.Limits.XminPlot, z.Limits.XmaxPlot, first, last, err, errmsg, log);
  if (err) Error_Message("ERROR: " + orvl::Trim_Text(errmsg));
  return !err;
}

// The grid is built before the mode changes, so a failure leaves the present mode and picture in
// place. LogScale follows the command in either case, and Cmd_Model3D later reads it to choose the
// scale of its own grid.
void Contour_Command(Zorvek_Type& z, bool log) {
  Plot_Limits_Type& l = z.Limits;
  const bool ok = Grid_Or_Error(z, l.ContourPattFirst, l.ContourPattLast, log);
  z.Views.LogScale = log;
  if (!ok) return;
  if (log)
    Set_Mode_graph2dcontour_log(z);
  else
    Set_Mode_graph2dcontour(z);
  plot_graph2dcontour(z, l.XminPlot, l.XmaxPlot, l.ContourPattFirst, l.ContourPattLast);
}

/// A navigation step: the new limits, then the present mode drawn again.
template <class Step>
void Navigate(Zorvek_Type& z, Step step, const char* fault) {
  step(z.Limits);
  if (!Two_D_Mode(z)) throw Zorvek_Fault(fault);
  Plot_Draw_Mode(z);
}

// The two texts differ by one letter and belong to different steps: the four sideways moves use
// "permitted", while contract, expand, up and down use "permited". Code that compares the message
// must know both.
constexpr const char* Fault_Permited = "/Fault: /vkz_win_root/ihand_winroot/035 Op. not permited";
constexpr const char* Fault_Permitted = "/Fault: /vkz_win_root/ihand_winroot/035 Op. not permitted";

}  // namespace


// True means the command was recognised, even when its grid failed and only a message was shown.
// Navigation outside the 2-D modes leaves by an exception instead.
bool Plot_View_Command(Zorvek_Type& z, int32_t command) {
  Plot_Limits_Type& l = z.Limits;
  Views_State_Type& v = z.Views;
  const int32_t n = z.Store.N_Profiles;
  switch (command) {
    case Cmd_Graph2D:
      Set_Mode_multi(z);
      plot_graph2d(z, n, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot);
      v.LogScale = false;
      return true;
    case Cmd_Graph2D_Log: {
      // Set_Mode_multi takes the log choice by address, so it needs a named variable; the linear
      // case leaves the argument out.
      const bool log = true;
      Set_Mode_multi(z, &log);
      plot_graph2d(z, n, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot, true);
      v.LogScale = true;
      return true;
    }
    case Cmd_Graph3D:
      Set_Mode_graph3d(z);
      v.LogScale = false;
      Fresh_Angles(z);
      // The x range follows the present window, but the heights use the limits of all the data, so
      // a zoom in y does not cut the 3-D view.
      plot_graph3d(z, n, l.XminPlot, l.XmaxPlot, l.YminAll, l.YmaxAll, v.View3D_Rotation, v.View3D_Elevation);
      Show_View_Angles(z);
      return true;
    case Cmd_Contour: Contour_Command(z, false); return true;
    case Cmd_Contour_Log: Contour_Command(z, true); return true;
    case Cmd_Surface: {
      // Takes every profile from 1 to n on a linear scale, whereas the contour uses its own first
      // and last pattern. The plot call below gets only the angles, so the grid must be ready by
      // then.
      const bool ok = Grid_Or_Error(z, 1, n, false);
      v.LogScale = false;
      if (!ok) return true;
      Set_Mode_graph3dsurf(z);
      Fresh_Angles(z);
      plot_graph3dsurf(z, v.View3D_Rotation, v.View3D_Elevation);
      Show_View_Angles(z);
      return true;
    }
    case Cmd_Model3D:
      // Uses the contour's pattern range and the scale of the last view, and stops before the
      // model when the grid fails.
      if (!Grid_Or_Error(z, l.ContourPattFirst, l.ContourPattLast, v.LogScale)) return true;
      Take_Profiles_Grid(z);
      Model3D_Main(z);
      return true;
    case Cmd_Left:
      Navigate(z, [](Plot_Limits_Type& p) {
        // The width is taken before either limit moves, so both shift by the same amount: 10 to 60
        // gives 5 to 55. Nothing holds the window inside the data range.
        const float w = p.XmaxPlot - p.XminPlot;
        p.XminPlot -= 0.1f * w;
        p.XmaxPlot -= 0.1f * w;
      }, Fault_Permitted);
      return true;
    case Cmd_Right:
      Navigate(z, [](Plot_Limits_Type& p) {
        const float w = p.XmaxPlot - p.XminPlot;
        p.XminPlot += 0.1f * w;
        p.XmaxPlot += 0.1f * w;
      }, Fault_Permitted);
      return true;
    case Cmd_All_Left:
      Navigate(z, [](Plot_Limits_Type& p) {
        // The upper limit goes first because it needs the old lower one to keep the width: a
        // window of 30 to 50 with XminAll 10 becomes 10 to 30.
        p.XmaxPlot = p.XmaxPlot - p.XminPlot + p.XminAll;
        p.XminPlot = p.XminAll;
      }, Fault_Permitted);
      return true;
    case Cmd_All_Right:
      Navigate(z, [](Plot_Limits_Type& p) {
        // Here the lower limit goes first, as it needs the old upper one: 30 to 50 with XmaxAll
        // 120 becomes 100 to 120.
        p.XminPlot = p.XminPlot + (p.XmaxAll - p.XmaxPlot);
        p.XmaxPlot = p.XmaxAll;
      }, Fault_Permitted);
      return true;
    case Cmd_Contract:
      Navigate(z, [](Plot_Limits_Type& p) {
        // Widens the window by a tenth about its centre, so the curve looks narrower: 10 to 60
        // becomes 7.5 to 62.5.
        const float w = p.XmaxPlot - p.XminPlot;
        p.XminPlot -= 0.05f * w;
        p.XmaxPlot += 0.05f * w;
      }, Fault_Permited);
      return true;
    case Cmd_Expand:
      Navigate(z, [](Plot_Limits_Type& p) {
        // Narrows the window by a tenth: 10 to 60 becomes 12.5 to 57.5. It does not exactly undo a
        // contraction, since the tenth is taken of the present width: 50 goes to 55, then to 49.5.
        const float w = p.XmaxPlot - p.XminPlot;
        p.XminPlot += 0.05f * w;
        p.XmaxPlot -= 0.05f * w;
      }, Fault_Permited);
      return true;
    case Cmd_Up:
      Navigate(z, [](Plot_Limits_Type& p) {
        // Lowering both limits moves the curve up on an axis that grows upward: 0 to 1000 becomes
        // -50 to 950.
        const float w = p.YmaxPlot - p.YminPlot;
        p.YminPlot -= 0.05f * w;
        p.YmaxPlot -= 0.05f * w;
      }, Fault_Permited);
      return true;
    case Cmd_Down:
      Navigate(z, [](Plot_Limits_Type& p) {
        const float w = p.YmaxPlot - p.YminPlot;
        p.YminPlot += 0.05f * w;
        p.YmaxPlot += 0.05f * w;
      }, Fault_Permited);
      return true;
    case Cmd_Focus_All:
      // Does not use Navigate, whose steps see only the limits, while this call needs the whole
      // state; the same mode check follows with its own text.
      Focus_All_Profiles(z);
      if (!Two_D_Mode(z)) throw Zorvek_Fault("Fault: vkz_win_root/ihand_win_root/017 focus no permited");
      Plot_Draw_Mode(z);
      return true;
    default: return false;
  }
}

}  // namespace zv
