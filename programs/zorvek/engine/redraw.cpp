// redraw.cpp
// Redraw dispatch of the main window and the overlays of the calculation tools.
#include "programs/zorvek/engine/redraw.hpp"

#include <algorithm>
#include <cmath>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/engine/views.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

/// Plot frame and units of an overlay, undone by Overlay_End.
void Overlay_Begin(const Zorvek_Type& z, float x1, float x2, float y1, float y2) {
  // The frame and limits must match those of the curves, or the marks shift against them.
  // Set_Units takes x1, y1, x2, y2, not the order of the parameters here.
  const auto& a = z.Limits.PlotArea;
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Units(x1, y1, x2, y2);
  kit::Set_Line_Style(kit::Line_Style::Solid);
}

// Has to close each Overlay_Begin, or later drawing would still use plot units and perhaps a line
// width of 2. The drawing routines return before Overlay_Begin when they have nothing to draw,
// which keeps the pair balanced.
void Overlay_End(const Zorvek_Type& z) {
  Whole_Window_Units(z);
  kit::Set_Line_Width(1.0);
}

/// The X-space items of the loaded profiles and `diff_scat_var`.
void Set_XSpace_Items(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  z.Plot.diff_scat_var = false;
  // Slot 1 is the reference, so a profile must be loaded; Plot_ReMake returns earlier for an empty
  // store. A single differing scat_var is enough to grey both items.
  const std::string first = orvl::Trim_Text(Slot_Pattern(s, 1).scat_var);
  for (int32_t k = 2; k <= s.N_Profiles; ++k)
    if (orvl::Trim_Text(Slot_Pattern(s, k).scat_var) != first) {
      kit::Grey_Item(40042, true);
      kit::Grey_Item(40043, true);
      z.Plot.diff_scat_var = true;
      return;
    }
  // Only the space in which the profiles were read can be gone back to.
  if (first == "2theta") {
    kit::Grey_Item(40042, false);
  } else if (first == "TOF") {
    kit::Grey_Item(40043, false);
  } else {
    kit::Grey_Item(40042, true);
    kit::Grey_Item(40043, true);
  }
}

bool Mode_Is(const Zorvek_Type& z, const char* mode) { return orvl::Trim_Text(z.Plot.PlotMode) == mode; }

}  // namespace

// Rebuilds the view for the loaded set: new limits, a mode chosen by the number of profiles, then
// the drawing. Plot_Draw_Mode instead repeats the picture with the stored mode and limits.
void Plot_ReMake(Zorvek_Type& z) {
  Plot_State_Type& p = z.Plot;
  Profile_Store_Type& s = z.Store;
  Plot_Limits_Type& l = z.Limits;
  const std::string mode = orvl::Trim_Text(p.PlotMode);
  // Noted before the mode is replaced, so a logarithmic view stays logarithmic for several
  // profiles; a lone profile goes to "single" regardless.
  const bool was_log = mode == "multi_log";
  // The contour, 3-D, surface and calculation views are left for the 2-D view of the new
  // profile set (the X-space conversions and the recent files reach here in any mode).
  if (s.N_Profiles == 0) {
    Plot_Blank_Window(z);
    return;
  }
  if (kit::Window_Exists(kit::Main_Window)) kit::Draw_On_Window(kit::Main_Window);
  // Returns the window to the full range, so a zoom is lost. It must come before the PRF step,
  // which adjusts YminPlot and lays out the rows from these limits.
  Full_Range_Rule(z);
  kit::Grey_Item(40016, false);
  s.PRF_In_Main = false;
  s.Main_PRF_Slot = 0;
  // The loop ends at the first match, so with PRF profiles in slots 2 and 4 Main_PRF_Slot becomes
  // 2. It stays 0 when there is none.
  for (int32_t k = 1; k <= s.N_Profiles && !s.PRF_In_Main; ++k) {
    const std::string kind = orvl::Trim_Text(Slot_Info(s, k).kind);
    if (kind == "PRF" || kind == "MONO") {
      s.Main_PRF_Slot = k;
      s.PRF_In_Main = true;
    }
  }
  if (s.PRF_In_Main) {
    // The mark arrays hold Max_Phases entries, so a larger phase count from the profile must not
    // get through.
    l.NphasePRF = std::clamp(Slot_Info(s, s.Main_PRF_Slot).n_phases, 0, Max_Phases);
    l.YminPlot = l.YminPRF;
    Layout_Reflection_Rows(l, l.HeightRefl);
  }
  Set_XSpace_Items(z);
  if (s.N_Profiles == 1) {
    // The order matters: the tool call leaves mode "calculation", and Set_Mode_single then sets
    // the final one, whose dash for 40095 keeps what tool 0 enabled.
    Set_Calculation_Tool(z, 0);
    Set_Mode_single(z);
    z.Tables.N_Peaks = 0;
    z.Tables.N_Bgr_Points = 0;
    p.HKLGen_NRefl = 0;
    p.HKLGen_Refl.clear();
    // Must follow both switches, since tool 0 enables 40095 and mode "single" enables 40154.
    if (s.PRF_In_Main)
      for (int32_t c : {40024, 40095, 40099, 40154, 40215}) kit::Grey_Item(c, true);
  } else {
    // Set_Mode_multi tests just the pointer, so passing the address is what selects "multi_log".
    const bool log = true;
    Set_Mode_multi(z, was_log ? &log : nullptr);
  }
  // The upper limit is the natural logarithm of YmaxPlot, so 20000 gives about 9.9, and the lower
  // limit 0 stands for an intensity of 1. A maximum of 0 or less has no logarithm and gives 0.
  if (p.PlotMode == "multi_log")
    plot_graph2d(z, s.N_Profiles, l.XminPlot, l.XmaxPlot, 0.0f,
                 l.YmaxPlot > 0.0f ? static_cast<float>(std::log(static_cast<double>(l.YmaxPlot))) : 0.0f, true);
  else
    plot_graph2d(z, s.N_Profiles, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot);
}

void Plot_Draw_Mode(Zorvek_Type& z) {
  Plot_Limits_Type& l = z.Limits;
  const int32_t n = z.Store.N_Profiles;
  if (Mode_Is(z, "none")) {
    Plot_Blank_Window(z);
  } else if (Mode_Is(z, "single") || Mode_Is(z, "multi")) {
    plot_graph2d(z, n, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot);
  } else if (Mode_Is(z, "multi_log")) {
    plot_graph2d(z, n, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot, true);
  } else if (Mode_Is(z, "graph2dcontour") || Mode_Is(z, "graph2dcontour_log")) {
    plot_graph2dcontour(z, l.XminPlot, l.XmaxPlot, l.ContourPattFirst, l.ContourPattLast);
  } else if (Mode_Is(z, "calculation")) {
    plot_graph2d(z, n, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot);
    // Directs the overlay to the window itself, on top of the curves. During a print or export the
    // target is left alone, so that the overlay lands on the page as well.
    if (!z.Plot.Hardcopy_Open && kit::Window_Exists(kit::Main_Window)) kit::Draw_On_Window(kit::Main_Window);
    Draw_Tool_Overlay(z);
  } else if (Mode_Is(z, "graph3d")) {
    // Takes the whole data range, so a zoom made in a 2-D view has no effect here.
    plot_graph3d(z, n, l.XminAll, l.XmaxAll, l.YminAll, l.YmaxAll, z.Views.View3D_Rotation, z.Views.View3D_Elevation);
  } else if (Mode_Is(z, "graph3dsurf")) {
    plot_graph3dsurf(z, z.Views.View3D_Rotation, z.Views.View3D_Elevation);
  }
}

void Draw_Tool_Overlay(Zorvek_Type& z) {
  const Plot_Limits_Type& l = z.Limits;
  switch (z.Plot.CalcTool) {
    case 1:
      // Once a fit is done this overlay is no longer drawn, until FitDone is cleared again.
      if (!z.Plot.FitDone) Draw_Fit_Overlay(z, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot);
      break;
    case 2: Draw_Peak_Marks(z, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot); break;
    case 3: Draw_Background_Points(z, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot); break;
    case 4: Draw_HKLGen_Marks(z, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot); break;
    default: break;
  }
}

void Draw_Peak_Marks(Zorvek_Type& z, float x1, float x2, float y1, float y2) {
  const Peak_Tables_Type& t = z.Tables;
  const int32_t n = std::min(t.N_Peaks, Max_Peaks);
  if (n < 1) return;
  Overlay_Begin(z, x1, x2, y1, y2);
  kit::Set_Colour(RGB(0, 0, 0));
  kit::Set_Line_Width(2.0);
  // Peaks is a flat list with three values per peak: position, top, and one not used here. Peak i
  // = 2 is drawn at Peaks[6], from the lower limit up to Peaks[7].
  for (int32_t i = 0; i < n; ++i) kit::Line(t.Peaks[3 * i], y1, t.Peaks[3 * i], t.Peaks[3 * i + 1]);
  Overlay_End(z);
}

void Draw_HKLGen_Marks(Zorvek_Type& z, float x1, float x2, float y1, float y2) {
  // The count and the list are reset separately, so the smaller of the two keeps the loop inside
  // the list.
  const int32_t n = std::min(z.Plot.HKLGen_NRefl, static_cast<int32_t>(z.Plot.HKLGen_Refl.size()));
  if (n < 1) return;
  Overlay_Begin(z, x1, x2, y1, y2);
  kit::Set_Colour(RGB(0, 128, 0));
  kit::Set_Line_Width(1.0);
  for (int32_t i = 0; i < n; ++i) {
    const HKLGen_Refl_Type& r = z.Plot.HKLGen_Refl[static_cast<std::size_t>(i)];
    kit::Line(r.x, y1, r.x, r.top);
  }
  Overlay_End(z);
}

// Expects the plot units to be set by the caller. The larger ellipse goes first, so that the blue
// one on top leaves a rim of 0.1 d on either side.
void Draw_Background_Marker(double x, double y, double d) {
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Set_Colour(RGB(128, 128, 0));
  kit::Ellipse(x, y, 1.2 * d, 0.75);
  kit::Set_Colour(RGB(0, 0, 200));
  kit::Ellipse(x, y, d, 0.75);
}

void Draw_Background_Points(Zorvek_Type& z, float x1, float x2, float y1, float y2) {
  const Peak_Tables_Type& t = z.Tables;
  const int32_t n = std::min(t.N_Bgr_Points, Max_Bgr_Points);
  // A line needs two points, so a single background point shows nothing, not even its marker.
  if (n < 2) return;
  Overlay_Begin(z, x1, x2, y1, y2);
  kit::Set_Colour(RGB(0, 0, 255));
  kit::Set_Line_Width(2.0);
  std::vector<double> x, y;
  for (int32_t i = 0; i < n; ++i) {
    x.push_back(t.Bgr_Points[2 * i]);
    y.push_back(t.Bgr_Points[2 * i + 1]);
  }
  kit::Polyline(x, y);
  // The marker size follows the window width and so looks the same at any zoom: from 10 to 110, d
  // is 0.5. Markers are drawn after the line to lie on top of it.
  const double d = 0.005 * (x2 - x1);
  for (int32_t i = 0; i < n; ++i) Draw_Background_Marker(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)], d);
  Overlay_End(z);
}

}  // namespace zv
