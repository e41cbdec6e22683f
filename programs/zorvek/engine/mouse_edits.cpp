// mouse_edits.cpp
// Edits of the plot's data by the mouse: an excluded region drawn as a band across the
// plot, and peaks and background points put into or taken out of their tables.
#include <algorithm>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/shell/excluded_regions.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

constexpr int32_t Cmd_Select_Excluded = 40110;

/// Graphics x of the band's edge for the pointer at graphics x `g`: the pointer, but never
/// left of abscissa 0 nor outside the frame.
double Band_Edge(const Zorvek_Type& z, double g, double gy) {
  const Plot_Limits_Type& l = z.Limits;
  const double u = Pointer_User(z, g, gy).X;
  double edge = g;
  if (u < 0.0)
    edge = User_Pointer(z, 0.0, l.FrameYmin).X;
  else if (u < l.FrameXmin)
    edge = l.PlotArea[0];
  if (u > l.FrameXmax) edge = l.PlotArea[2];
  return edge;
}

// Drawn in the mode the caller has set. In exclusive-or mode a second call with the same edges
// erases the first, so e.left and e.right must not change between drawing a band and removing it.
// The units are set here because Pointer_User leaves those of the frame behind.
void Draw_Excl_Band(const Zorvek_Type& z) {
  const Excl_Mouse_Type& e = z.Mouse.Excl;
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Set_Colour("Yellow");
  kit::Set_Fill(kit::Fill_Kind::Hatched);
  kit::Rectangle(e.left, z.Limits.PlotArea[1], e.right, z.Limits.PlotArea[3]);
}

/// The end of the mode: the menu item back, no release reports, normal drawing.
void End_Excl_Mode(Zorvek_Type& z) {
  z.Mouse.Excl.band_state = 0;
  kit::Grey_Item(Cmd_Select_Excluded, false);
  kit::Set_Report(kit::Report_Kind::Release, false);
  z.Plot.MoveMode = 0;
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Set_Exclusive_Or(false);
}

// The two abscissae may come in either order, since a band can be drawn from right to left. With
// one profile the region goes at the end of that profile's own list; with another number of
// profiles Insert_Excluded_Regions does the work and may refuse with a message.
void Store_Region(Zorvek_Type& z, float x1, float x2) {
  Profile_Store_Type& s = z.Store;
  if (s.N_Profiles == 1) {
    Profile_Info_Type& info = Slot_Info(s, 1);
    if (info.n_excluded < Max_Excluded) {
      // A negative count is taken as an empty list, so the region then lands in entry 0 and the
      // count becomes 1.
      const std::size_t j = static_cast<std::size_t>(std::max(info.n_excluded, 0));
      info.excl_min[j] = std::min(x1, x2);
      info.excl_max[j] = std::max(x1, x2);
      info.n_excluded = static_cast<int32_t>(j) + 1;
    } else {
      Error_Message("Profile No " + orvl::Trim_Text(info.file_name) + "has too much number of Excluded Regions");
    }
  } else {
    bool err = false;
    std::string errmess;
    Insert_Excluded_Regions(z, x1, x2, err, errmess);
    if (err) Show_Refusal(errmess);
  }
}

/// Removes entry i (from 0) of the n entries of `stride` values each; the later ones move up.
template <std::size_t N>
void Remove_Entry(std::array<float, N>& table, int32_t stride, int32_t i, int32_t n) {
  // The range moves towards the front, so the overlapping copy is sound. With stride 3, n = 4 and
  // i = 1, values 6 to 11 go to places 3 to 8, and places 9 to 11 are then zeroed. The caller must
  // give 0 <= i < n and lower its own count afterwards.
  std::move(table.begin() + stride * (i + 1), table.begin() + stride * n, table.begin() + stride * i);
  std::fill(table.begin() + stride * (n - 1), table.begin() + stride * n, 0.0f);
}

}  // namespace

// A left press starts the band, moves stretch it, and the left release stores it and ends the
// mode; a right press ends the mode with nothing stored. Each branch that draws turns exclusive-or
// on for itself, because the common ending turns it off after every message.
void MouseMovement_SelExclReg(Zorvek_Type& z, const kit::Message_Type& m) {
  Excl_Mouse_Type& e = z.Mouse.Excl;
  switch (m.Kind) {
    case kit::Message_Kind::Press:
      if (m.Value == kit::Button_Left) {
        kit::Set_Report(kit::Report_Kind::Release, true);
        e.band_state = 1;
        e.press_y = static_cast<float>(Pointer_User(z, m.X, m.Y).Y);
        // Both edges start at the pointer, and this zero-width band is drawn at once so that the
        // first move has something to erase.
        e.left = e.right = Band_Edge(z, m.X, m.Y);
        kit::Set_Exclusive_Or(true);
        Draw_Excl_Band(z);
      } else if (m.Value == kit::Button_Right) {
        if (e.band_state == 1) {
          kit::Set_Exclusive_Or(true);
          Draw_Excl_Band(z);  // the abandoned band goes
        }
        End_Excl_Mode(z);
      }
      break;
    case kit::Message_Kind::Move: {
      const kit::Point_Type u = Pointer_User(z, m.X, m.Y);
      Show_Pointer_XY(u, Inside_Frame(z, u));
      if (e.band_state == 1) {
        kit::Set_Exclusive_Or(true);
        // The old band must be erased before e.right changes; in the other order the second
        // drawing would miss the first and leave traces.
        Draw_Excl_Band(z);
        e.right = Band_Edge(z, m.X, m.Y);
        Draw_Excl_Band(z);
      }
      break;
    }
    case kit::Message_Kind::Release: {
      // This break leaves only the switch, so the common ending below still restores the drawing
      // mode and the units.
      if (m.Value != kit::Button_Left || e.band_state != 1) break;
      kit::Set_Exclusive_Or(true);
      Draw_Excl_Band(z);
      // The mode ends before the region is stored and the plot redrawn, so the redraw runs with
      // exclusive-or off and MoveMode already 0.
      End_Excl_Mode(z);
      const auto& a = z.Limits.PlotArea;
      // Only the abscissae of the edges are wanted; the middle height of the plot area just gives
      // the conversion a valid second coordinate.
      const double gy = a[1] + (a[3] - a[1]) * 0.5;
      const float x1 = static_cast<float>(Pointer_User(z, e.left, gy).X);
      const float x2 = static_cast<float>(Pointer_User(z, e.right, gy).X);
      Store_Region(z, x1, x2);
      if (z.Plot.Prefs.Excl_IgnoreSides)
        Plot_ReMake(z);
      else
        Plot_Draw_Mode(z);
      break;
    }
    default: break;
  }
  kit::Set_Exclusive_Or(false);
  Whole_Window_Units(z);
}

// Peaks lie in one flat table as triples of position, intensity and background, so peak i from 0
// starts at 3 * i. The position is x as clicked, with no search for a nearby maximum.
void Edit_Peak_List(Zorvek_Type& z, float x, float y, bool add, bool remove) {
  if (add == remove) return;
  Peak_Tables_Type& t = z.Tables;
  const int32_t n = std::clamp(t.N_Peaks, 0, Max_Peaks);
  if (add) {
    if (n >= Max_Peaks) {
      Error_Message("The limit number of peaks has been attained!");
      return;
    }
    float background = Slot_Pattern(z.Store, 1).ymin;  // an empty table has no neighbour
    if (n > 0) {
      // The positions are copied out because Locate_In_Sorted needs them side by side, without the
      // other two values of each triple.
      std::vector<float> positions(static_cast<std::size_t>(n));
      for (int32_t i = 0; i < n; ++i) positions[static_cast<std::size_t>(i)] = t.Peaks[static_cast<std::size_t>(3 * i)];
      const int32_t j = orvl::Locate_In_Sorted(positions, n, x);
      const auto bgr = [&t](int32_t i) { return t.Peaks[static_cast<std::size_t>(3 * (i - 1) + 2)]; };
      background = j < n ? 0.5f * (bgr(j) + bgr(j + 1)) : bgr(n);
    }
    t.Peaks[static_cast<std::size_t>(3 * n)] = x;
    t.Peaks[static_cast<std::size_t>(3 * n + 1)] = y;
    t.Peaks[static_cast<std::size_t>(3 * n + 2)] = background;
    t.N_Peaks = n + 1;
    // The new peak was put at the end; sorting restores the order that the search at the next
    // insertion relies on.
    Sort_Peaks(t);
    return;
  }
  // A hundredth of the plotted width on either side, so zooming in makes the choice finer. With a
  // plot from 10 to 110 the tolerance is 1, and a click at 50 takes a peak strictly between 49 and
  // 51. The first match in table order goes, not the nearest: of peaks at 49.2 and 50.1, the one
  // at 49.2 is removed.
  const float tol = (z.Limits.XmaxPlot - z.Limits.XminPlot) * 0.01f;
  for (int32_t i = 0; i < n; ++i) {
    const float p = t.Peaks[static_cast<std::size_t>(3 * i)];
    if (x - tol < p && p < x + tol) {
      Remove_Entry(t.Peaks, 3, i, n);
      t.N_Peaks = n - 1;
      return;
    }
  }
  Error_Message("No peaks found in this position for removing");
}

// The table holds pairs of abscissa and ordinate, point i from 0 starting at 2 * i. Equal flags do
// nothing, and a new point is appended and then sorted into place.
void Edit_Background_Points(Zorvek_Type& z, float x, float y, bool add, bool remove) {
  if (add == remove) return;
  Peak_Tables_Type& t = z.Tables;
  const int32_t n = std::clamp(t.N_Bgr_Points, 0, Max_Bgr_Points);
  if (add) {
    if (n >= Max_Bgr_Points) {
      Error_Message("The limit number of background points has been attained!");
      return;
    }
    t.Bgr_Points[static_cast<std::size_t>(2 * n)] = x;
    t.Bgr_Points[static_cast<std::size_t>(2 * n + 1)] = y;
    t.N_Bgr_Points = n + 1;
    Sort_Bgr_Points(t);
    return;
  }
  const Plot_Limits_Type& l = z.Limits;
  // Unlike a peak, a background point must match in both directions. On a plot 100 wide and 2000
  // high the click has to be within 1 in abscissa and 20 in ordinate.
  const float tx = (l.XmaxPlot - l.XminPlot) * 0.01f, ty = (l.YmaxPlot - l.YminPlot) * 0.01f;
  for (int32_t i = 0; i < n; ++i) {
    const float px = t.Bgr_Points[static_cast<std::size_t>(2 * i)], py = t.Bgr_Points[static_cast<std::size_t>(2 * i + 1)];
    if (x - tx < px && px < x + tx && y - ty < py && py < y + ty) {
      Remove_Entry(t.Bgr_Points, 2, i, n);
      t.N_Bgr_Points = n - 1;
      return;
    }
  }
  Error_Message("No background point found in this position for removing");
}

}  // namespace zv
