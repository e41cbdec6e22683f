// mouse_views.cpp
// The pointer in the contour, 3-D and surface views: a band zooms the contour map into a
// range of abscissae and profiles, the right button shows the whole grid again, and a
// drag turns and tilts the 3-D views one degree a move.
#include <algorithm>
#include <cmath>
#include <span>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/plot_limits.hpp"
#include "programs/zorvek/engine/views.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Does nothing while the main window does not exist, so callers need not test for it.
void Status(int32_t part, const std::string& text) {
  if (kit::Window_Exists(kit::Main_Window)) kit::Set_Status_Text(kit::Main_Window, part, text);
}

/// The pointer (graphics units) in the units of the contour map drawn last: its abscissae
/// across the plot frame, its rows up it.
kit::Point_Type Contour_User(const Zorvek_Type& z, double gx, double gy) {
  const Plot_Limits_Type& l = z.Limits;
  const Views_State_Type& v = z.Views;
  double x1 = l.FrameXmin, x2 = l.FrameXmax;
  // The drawn grid's own abscissae set the scale; the frame limits serve only while there is no
  // grid.
  if (!v.GridX.empty()) {
    const auto [lo, hi] = std::minmax_element(v.GridX.begin(), v.GridX.end());
    x1 = *lo, x2 = *hi;
  }
  const auto& a = l.PlotArea;
  const double fx = (gx - a[0]) / (a[2] - a[0]), fy = (gy - a[1]) / (a[3] - a[1]);
  return {x1 + fx * (x2 - x1), l.FrameYmin + fy * (l.FrameYmax - l.FrameYmin)};
}

// The caller picks the drawing mode. In exclusive-or, the same rectangle drawn a second time
// erases the first.
void Draw_Band(const kit::Point_Type& a, const kit::Point_Type& b) {
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Rectangle(a.X, a.Y, b.X, b.Y);
}

/// Band drawing on the window, in graphics units (the pointer's).
void Band_Pen() {
  kit::Draw_On_Window(kit::Main_Window);
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Set_Line_Width(2.0);
  kit::Set_Colour(RGB(255, 255, 0));
}

bool Log_Mode(const Zorvek_Type& z) { return orvl::Trim_Text(z.Plot.PlotMode) == "graph2dcontour_log"; }

/// The temperatures of the loaded profiles, in slot order.
std::vector<float> Temperatures(Zorvek_Type& z) {
  // Slot k lands at index k - 1; with no profiles the list is empty.
  std::vector<float> t;
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) t.push_back(Slot_Pattern(z.Store, k).tsamp);
  return t;
}

// Takes back limits already overwritten by a band, using the frame and the pattern range recorded
// for the map last drawn.
void Restore_Drawn_View(Zorvek_Type& z) {
  Plot_Limits_Type& l = z.Limits;
  l.XminPlot = l.FrameXmin;
  l.XmaxPlot = l.FrameXmax;
  l.ContourPattFirst = z.Views.ContourDrawnFirst;
  l.ContourPattLast = z.Views.ContourDrawnLast;
}

// Ends the band, turns its corners into a range of abscissae and slots, prepares the grid for that
// range and redraws. The limits in z.Limits are overwritten first and put back if the band is too
// narrow or the grid fails.
void Contour_Release(Zorvek_Type& z, const kit::Message_Type& m) {
  Views_State_Type& v = z.Views;
  Plot_Limits_Type& l = z.Limits;
  v.Band_Button = 0;
  kit::Set_Report(kit::Report_Kind::Release, false);
  Band_Pen();
  kit::Set_Exclusive_Or(true);
  // Erases the band of the last move, which is why Band_End must still hold the corner last drawn;
  // the final band is then drawn plainly.
  Draw_Band(v.Band_Start, v.Band_End);
  kit::Set_Exclusive_Or(false);
  Draw_Band(v.Band_Start, {m.X, m.Y});
  v.Band_End = {m.X, m.Y};
  kit::Set_Line_Width(1.0);
  const kit::Point_Type p1 = Contour_User(z, v.Band_Start.X, v.Band_Start.Y);
  const kit::Point_Type p2 = Contour_User(z, v.Band_End.X, v.Band_End.Y);
  // The smaller and larger values are sorted out here, so the band may be drawn in any direction.
  l.XminPlot = static_cast<float>(std::min(p1.X, p2.X));
  l.XmaxPlot = static_cast<float>(std::max(p1.X, p2.X));
  const int32_t n = z.Store.N_Profiles;
  const float ylo = static_cast<float>(std::min(p1.Y, p2.Y)), yhi = static_cast<float>(std::max(p1.Y, p2.Y));
  if (v.GridYTitle.find("Patt") != std::string::npos) {
    // Rows are pattern numbers here, rounded to the nearest: 2.4 gives 2 and 2.6 gives 3.
    l.ContourPattFirst = static_cast<int32_t>(std::lround(std::trunc(ylo + 0.5)));
    l.ContourPattLast = static_cast<int32_t>(std::lround(std::trunc(yhi + 0.5)));
  } else {
    std::vector<float> t = Temperatures(z);
    // Only the first and last temperatures are compared to find the direction; n >= 2 also keeps
    // the indexing off an empty list.
    if (n >= 2 && t[static_cast<std::size_t>(n - 1)] < t[0]) {
      // Temperatures that fall with the slot (patterns opened together are stored last
      // first): located in rising order, the slots counted back.
      std::reverse(t.begin(), t.end());
      // Index i of the reversed list is slot n + 1 - i, so with 4 profiles index 3 is slot 2. The
      // upper edge of the band gives the first slot, since the hottest profiles have the lowest
      // slots.
      l.ContourPattFirst = std::max(n + 1 - orvl::Locate_In_Sorted(std::span<const float>(t), n, yhi), 1);
      l.ContourPattLast = n + 1 - orvl::Locate_In_Sorted(std::span<const float>(t), n, ylo);
    } else {
      l.ContourPattFirst = std::max(orvl::Locate_In_Sorted(std::span<const float>(t), n, ylo), 1);
      l.ContourPattLast = orvl::Locate_In_Sorted(std::span<const float>(t), n, yhi);
    }
    if (l.ContourPattLast < 1) l.ContourPattLast = n;
  }
  // A band at most 0.02 abscissa units wide counts as a plain click and leaves the view as drawn,
  // whatever its height.
  if (std::abs(p1.X - p2.X) <= 0.02) {
    Restore_Drawn_View(z);
  } else {
    // The range is held within the frame drawn last and within slots 1 to n before the grid is
    // prepared, so a band that ran over the edge cannot ask for more.
    l.ContourPattFirst = std::max(l.ContourPattFirst, 1);
    l.XminPlot = std::max(l.FrameXmin, l.XminPlot);
    l.XmaxPlot = std::min(l.FrameXmax, l.XmaxPlot);
    l.ContourPattLast = std::min(l.ContourPattLast, n);
    // Starts as true, so the grid counts as failed unless the call clears it.
    bool err = true;
    std::string errmsg;
    Prepare_Profiles_Grid(z, l.XminPlot, l.XmaxPlot, l.ContourPattFirst, l.ContourPattLast, err, errmsg, Log_Mode(z));
    if (err) {
      Error_Message("ERROR: " + errmsg);
      Restore_Drawn_View(z);
    }
  }
  plot_graph2dcontour(z, l.XminPlot, l.XmaxPlot, l.ContourPattFirst, l.ContourPattLast);
}

/// One move of a 3-D drag: one degree of rotation and one of elevation, within bounds.
void Turn_One_Step(Views_State_Type& v, const kit::Message_Type& m) {
  if (m.X > v.Previous.X) {
    if (v.View3D_Rotation < 180.0f) v.View3D_Rotation += 1.0f;
  } else if (v.View3D_Rotation > -180.0f) {
    v.View3D_Rotation -= 1.0f;
  }
  if (m.Y > v.Previous.Y) {
    if (v.View3D_Elevation < 45.0f) v.View3D_Elevation += 1.0f;
  } else if (v.View3D_Elevation > 0.0f) {
    v.View3D_Elevation -= 1.0f;
  }
  v.Previous = {m.X, m.Y};
}

}  // namespace

void Show_View_Angles(const Zorvek_Type& z) {
  // F8.2 with its leading blanks: the angle right-aligned in eight characters.
  const auto field = [](float a) {
    std::string t = orvl::Fortran_Write("(F8.2)", a);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  // Parts 3 and 4 of the status bar are the ones the contour view uses for X and the pattern.
  Status(3, " Rotation : " + field(z.Views.View3D_Rotation));
  Status(4, " Elevation : " + field(z.Views.View3D_Elevation));
}

void MouseMovement_graph2dcontour(Zorvek_Type& z, const kit::Message_Type& m) {
  Views_State_Type& v = z.Views;
  Plot_Limits_Type& l = z.Limits;
  const int32_t n = z.Store.N_Profiles;
  switch (m.Kind) {
    case kit::Message_Kind::Press:
      if (m.Value == kit::Button_Left) {
        // Release messages are asked for only while a band is open; Contour_Release turns them off
        // again.
        kit::Set_Report(kit::Report_Kind::Release, true);
        v.Band_Button = 1;
        v.Band_Start = v.Band_End = {m.X, m.Y};
        Band_Pen();
        kit::Set_Exclusive_Or(true);
        // This band without size is drawn so that the first move, which begins by erasing the old
        // band, has one to erase.
        Draw_Band(v.Band_Start, v.Band_End);
        kit::Set_Exclusive_Or(false);
        kit::Set_Line_Width(1.0);
      } else if (m.Value == kit::Button_Right) {
        Calc_Profiles_Range(z);
        bool err = true;
        std::string errmsg;
        Prepare_Profiles_Grid(z, l.XminAll, l.XmaxAll, 1, n, err, errmsg, Log_Mode(z));
        if (err) {
          Error_Message("ERROR: " + orvl::Trim_Text(errmsg));
          plot_graph2dcontour(z, l.XminPlot, l.XmaxPlot, 1, n);
          return;
        }
        // The limits are taken over only after the grid has succeeded; a failure returns before
        // this point.
        l.XminPlot = l.XminAll;
        l.XmaxPlot = l.XmaxAll;
        l.ContourPattFirst = 1;
        l.ContourPattLast = n;
        plot_graph2dcontour(z, l.XminPlot, l.XmaxPlot, l.ContourPattFirst, l.ContourPattLast);
      }
      return;
    case kit::Message_Kind::Move: {
      const kit::Point_Type p = Contour_User(z, m.X, m.Y);
      v.Band_Inside = !(p.X < l.FrameXmin || p.X > l.FrameXmax || p.Y < 1.0 || p.Y > n);
      if (v.Band_Inside) {
        Status(3, " X= " + orvl::Trim_Text(orvl::Strip_Text(orvl::Fortran_Write("(F12.4)", static_cast<float>(p.X)))));
        Status(4, " Pattern: " +
                      orvl::Strip_Text(orvl::Fortran_Write("(I3)", static_cast<int32_t>(std::trunc(p.Y + 0.5)))));
      } else {
        Status(3, "");
        Status(4, "");
      }
      // The band follows the pointer outside the map too; Band_Inside governs only the status
      // texts.
      if (v.Band_Button == 1) {
        Band_Pen();
        kit::Set_Exclusive_Or(true);
        // The old band must be erased before Band_End changes, or its outline would stay on the
        // picture.
        Draw_Band(v.Band_Start, v.Band_End);
        Draw_Band(v.Band_Start, {m.X, m.Y});
        kit::Set_Exclusive_Or(false);
        kit::Set_Line_Width(1.0);
        v.Band_End = {m.X, m.Y};
      }
      return;
    }
    case kit::Message_Kind::Release:
      // A release without a band begun here is ignored.
      if (m.Value == kit::Button_Left && v.Band_Button == 1) Contour_Release(z, m);
      return;
    default: return;
  }
}

void MouseMovement_graph3d(Zorvek_Type& z, const kit::Message_Type& m) {
  Views_State_Type& v = z.Views;
  switch (m.Kind) {
    case kit::Message_Kind::Press:
      // The button is not tested, so any of them starts the drag.
      kit::Set_Report(kit::Report_Kind::Release, true);
      v.Dragging_3D = true;
      v.Previous = {m.X, m.Y};
      return;
    case kit::Message_Kind::Release:
      kit::Set_Report(kit::Report_Kind::Release, false);
      v.Dragging_3D = false;
      return;
    case kit::Message_Kind::Move: break;
    default: return;
  }
  if (!v.Dragging_3D) return;
  Turn_One_Step(v, m);
  // Moves that queued up meanwhile each turn the view by their degree; one picture shows
  // them all, so that a slow redraw does not lag behind the pointer.
  for (kit::Message_Type next; kit::Peek_Message(next) != kit::Message_Kind::None;) {
    if (next.Kind != kit::Message_Kind::Move || next.Window != m.Window) {
      // A message of another kind or window goes back to the queue and ends the loop, so that a
      // release, for instance, still gets handled in its turn.
      kit::Return_Message(next);
      break;
    }
    Turn_One_Step(v, next);
  }
  Show_View_Angles(z);
  const Plot_Limits_Type& l = z.Limits;
  // Any mode other than graph3d is drawn as the surface.
  if (orvl::Trim_Text(z.Plot.PlotMode) == "graph3d")
    plot_graph3d(z, z.Store.N_Profiles, l.XminAll, l.XmaxAll, l.YminAll, l.YmaxAll, v.View3D_Rotation,
                 v.View3D_Elevation);
  else
    plot_graph3dsurf(z, v.View3D_Rotation, v.View3D_Elevation);
}

}  // namespace zv
