// mouse_root.cpp
// The ordinary pointer of the main window: coordinates in the status bar, the zoom band
// or the spectral-line cursors, the full view on the right button, the clicks of the
// calculation tools, the pointed pattern, and the live labels of the reflections.
#include <algorithm>
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/shell/line_markers.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

/// Smallest abscissa span of a drag that zooms; a shorter one is a click.
constexpr double Zoom_Threshold = 0.002;

// Does nothing when the main window does not exist, so callers need not test for it.
void Status(int32_t part, const std::string& text) {
  if (kit::Window_Exists(kit::Main_Window)) kit::Set_Status_Text(kit::Main_Window, part, text);
}

/// Whole window in graphics units, for the band.
void Graphics_Units() {
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
}

// The caller chooses the drawing mode: under exclusive-or a second call with the same corner
// erases the band, and in normal mode the band stays on the picture. One corner is the stored
// press point, the other is passed in.
void Draw_Band(const Root_Mouse_Type& r, double x2, double y2) {
  Graphics_Units();
  kit::Set_Colour("Yellow");
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Rectangle(r.start_x, r.start_y, x2, y2);
}

/// The line cursors at user abscissa x, one per line switched on; the lines placed by a
/// ratio to lambda 1 need a wavelength of profile 1 above 0.
void Draw_Line_Cursors(Zorvek_Type& z, float x) {
  const Plot_State_Type& p = z.Plot;
  const Plot_Limits_Type& l = z.Limits;
  const auto& w = Slot_Pattern(z.Store, 1).conv_const;
  const float lambda1 = w[0];
  Frame_Units(z);
  const auto cursor = [&](const char* colour, float at) {
    kit::Set_Colour(colour);
    kit::Line(at, l.FrameYmin, at, l.FrameYmax);
  };
  // This cursor sits at the pointer itself and needs no wavelength, so it is drawn before lambda 1
  // is checked.
  if (p.Show_Kalpha1 == 1) cursor("Yellow", x);
  const bool ratio_lines = p.Show_Kalpha2 == 1 || p.Show_Kbeta == 1 || p.Show_Lalpha1 == 1;
  if (!ratio_lines) return;
  // Written as a negated comparison so that a NaN wavelength is refused along with zero and
  // negative ones, before it is used as a divisor.
  if (!(lambda1 > 0.0f)) {
    Status(1, "No K-alpha2, K-beta or L-alpha1 cursor: lambda 1 of profile 1 is 0");
    return;
  }
  if (p.Show_Kalpha2 == 1) cursor("Magenta", Line_Two_Theta(x, lambda1, w[1]));
  if (p.Show_Kbeta == 1) cursor("Green", Line_Two_Theta(x, lambda1, w[3]));
  if (p.Show_Lalpha1 == 1) cursor("Cyan", Line_Two_Theta(x, lambda1, W_Lalpha1));
}

// Works from the count and list held in s, so the search must have updated them first. When
// neither flag is set it returns at once and what is on screen stays, which avoids redrawing on
// each small move over the same marks.
void Show_Search(Zorvek_Type& z, Refl_Search_Type& s, bool prf, float x, float y, bool changed, bool cleared) {
  if (cleared) {
    Plot_Restore_Bitmap(z);
    return;
  }
  if (!changed) return;
  std::vector<std::string> lines;
  int32_t w = 14;
  if (prf) {
    const Profile_Info_Type& info = Slot_Info(z.Store, z.Store.Main_PRF_Slot);
    w = 0;
    for (int32_t i = 0; i < s.count; ++i) {
      const std::size_t r = static_cast<std::size_t>(s.list[static_cast<std::size_t>(i)] - 1);
      // List entries count from 1 and the labels from 0. A reflection beyond the end of the labels
      // gets an empty text but keeps its line in the box.
      s.labels[static_cast<std::size_t>(i)] = r < info.refl_label.size() ? info.refl_label[r] : std::string();
      w = std::max(w, static_cast<int32_t>(orvl::Len_Trim(s.labels[static_cast<std::size_t>(i)])));
    }
  } else {
    for (int32_t i = 0; i < s.count; ++i)
      s.labels[static_cast<std::size_t>(i)] =
          z.Plot.HKLGen_Refl[static_cast<std::size_t>(s.list[static_cast<std::size_t>(i)] - 1)].label;
  }
  lines.assign(s.labels.begin(), s.labels.begin() + s.count);
  // The saved picture comes back first to wipe the previous highlight and box; then the marks are
  // drawn, and the box last so that it lies on top of them.
  Plot_Restore_Bitmap(z);
  if (prf)
    Highlight_PRF_Reflections(z, s.count, s.list);
  else
    Highlight_HKLGen_Reflections(z, s.count, s.list);
  Show_Text_Box(z, x, y, s.count, w, lines);
}

/// The live search of the reflections under the pointer, PRF marks first.
void Live_Search(Zorvek_Type& z, float x, float y) {
  const Plot_State_Type& p = z.Plot;
  bool changed = false, cleared = false;
  int32_t n = 0;
  std::array<int32_t, Max_Pointed> list{};
  if (p.Prefs.Refl_LiveMode && z.Store.PRF_In_Main && p.ShowRefl) {
    Search_PRF_Refl(z, x, y, changed, cleared, n, list);
    Show_Search(z, z.Mouse.PRF_Search, true, x, y, changed, cleared);
  }
  if (p.HKLGen_Open && p.HKLGen_NRefl >= 1) {
    Search_HKLGen_Refl(z, x, y, changed, cleared, n, list);
    Show_Search(z, z.Mouse.HKLGen_Search, false, x, y, changed, cleared);
  }
}

// The status fields follow the pointer in every state, and the band state then decides the rest:
// with a press in progress the band or the line cursors move, otherwise the reflections under the
// pointer are searched.
void Pointer_Moved(Zorvek_Type& z, const kit::Message_Type& m, const kit::Point_Type& u) {
  Root_Mouse_Type& r = z.Mouse.Root;
  const bool inside = Inside_Frame(z, u);
  r.pointer_inside = inside;
  if (!inside) {
    Status(2, "");
  } else {
    const orvl::Diffraction_Pattern_Type& p1 = Slot_Pattern(z.Store, 1);
    // The count is held to the smaller of npts and the stored abscissae, with a negative npts
    // taken as 0, so the span cannot run past the data.
    const std::size_t n = std::min(p1.x.size(), static_cast<std::size_t>(std::max(p1.npts, 0)));
    const int32_t j = orvl::Locate_In_Sorted(std::span<const float>(p1.x.data(), n), static_cast<int32_t>(n),
                                             static_cast<float>(u.X));
    r.n_text = orvl::Fortran_Write("(I6)", j);
    r.x_text = orvl::Fortran_Write("(f12.4)", static_cast<float>(u.X));
    r.y_text = orvl::Fortran_Write("(f12.1)", static_cast<float>(u.Y));
    Status(2, " N= " + orvl::Strip_Text(r.n_text));
  }
  Show_Pointer_XY(u, inside);
  if (r.band_state == 1 && !z.Plot.SpectralLines_On) {
    kit::Set_Exclusive_Or(true);
    // First the old band is erased at the stored end point, then the new one is drawn. The end
    // point must be saved afterwards, since the next move or the release erases with it.
    Draw_Band(r, r.end_x, r.end_y);
    Draw_Band(r, m.X, m.Y);
    r.end_x = m.X;
    r.end_y = m.Y;
  } else if (r.band_state == 1) {
    const Plot_Limits_Type& l = z.Limits;
    // Outside the frame's abscissae the cursors stay where they were last drawn. The end point is
    // left alone too, so the next erase still finds them.
    if (u.X < l.FrameXmin || u.X > l.FrameXmax) return;
    kit::Set_Exclusive_Or(true);
    // The stored end point is in graphics units, so it is converted again to get the abscissa at
    // which the cursors now stand.
    Draw_Line_Cursors(z, static_cast<float>(Pointer_User(z, r.end_x, r.end_y).X));
    Draw_Line_Cursors(z, static_cast<float>(u.X));
    r.end_x = m.X;
    r.end_y = m.Y;
  } else {
    Live_Search(z, static_cast<float>(u.X), static_cast<float>(u.Y));
  }
}

// Release reports are asked for only while a press is in progress; Left_Released turns them off
// again.
void Left_Pressed(Zorvek_Type& z, const kit::Message_Type& m, const kit::Point_Type& u) {
  Root_Mouse_Type& r = z.Mouse.Root;
  kit::Set_Report(kit::Report_Kind::Release, true);
  r.band_state = 1;
  // The end point equals the start, so the first move erases exactly what is drawn below.
  r.start_x = r.end_x = m.X;
  r.start_y = r.end_y = m.Y;
  kit::Set_Exclusive_Or(true);
  if (z.Plot.SpectralLines_On)
    Draw_Line_Cursors(z, static_cast<float>(u.X));
  else
    Draw_Band(r, r.end_x, r.end_y);
}

void Right_Pressed(Zorvek_Type& z) {
  Plot_Limits_Type& l = z.Limits;
  if (orvl::Trim_Text(z.Plot.PlotMode) == "calculation") {
    // Five per cent of the full height is added above and below: ordinates from 0 to 1000 give a
    // plot from -50 to 1050. The abscissae get no margin.
    const float d = (l.YmaxAll - l.YminAll) * 0.05f;
    l.YminPlot = l.YminAll - d;
    l.YmaxPlot = l.YmaxAll + d;
    l.XminPlot = l.XminAll;
    l.XmaxPlot = l.XmaxAll;
    Plot_Draw_Mode(z);
  } else {
    Plot_ReMake(z);
  }
}

/// A click of a calculation tool at (x, y).
void Tool_Click(Zorvek_Type& z, float x, float y) {
  Plot_State_Type& p = z.Plot;
  switch (p.CalcTool) {
    case 1: {
      // The fit tool works only for patterns in 2theta or time of flight; with another scattering
      // variable the click changes nothing in the fit.
      const std::string var = orvl::Trim_Text(orvl::Lower_Case(Slot_Pattern(z.Store, 1).scat_var));
      if (var == "2theta" || var == "tof") Select_Fit_Range_Peak(z, x, y, p.PeakInsert, p.PeakDelete, var == "tof");
      break;
    }
    case 2: Edit_Peak_List(z, x, y, p.PeakInsert, p.PeakDelete); break;
    case 3: Edit_Background_Points(z, x, y, p.BackgInsert, p.BackgDelete); break;
    default: break;
  }
  // Redrawn after every tool click, also when the edit was refused or no tool matched.
  Plot_Draw_Mode(z);
}

// Ends what Left_Pressed began. Spectral-line cursors are only erased; otherwise the drag becomes
// a zoom, or, when it is too short, a click whose effect depends on the plot mode.
void Left_Released(Zorvek_Type& z, const kit::Message_Type& m) {
  Root_Mouse_Type& r = z.Mouse.Root;
  Plot_Limits_Type& l = z.Limits;
  if (r.band_state != 1) return;  // a release whose press went elsewhere
  r.band_state = 0;
  kit::Set_Report(kit::Report_Kind::Release, false);
  kit::Set_Exclusive_Or(true);
  if (z.Plot.SpectralLines_On) {
    Draw_Line_Cursors(z, static_cast<float>(Pointer_User(z, r.end_x, r.end_y).X));
    kit::Set_Exclusive_Or(false);
    return;
  }
  // The band is erased in exclusive-or mode at its last drawn corner, then drawn once in normal
  // mode at the release point.
  Draw_Band(r, r.end_x, r.end_y);
  kit::Set_Exclusive_Or(false);
  Draw_Band(r, m.X, m.Y);
  r.end_x = m.X;
  r.end_y = m.Y;
  // Both corners are converted before any limit changes or the plot is redrawn, since the
  // conversion depends on the frame of the present picture.
  const kit::Point_Type a = Pointer_User(z, r.start_x, r.start_y);
  const kit::Point_Type b = Pointer_User(z, m.X, m.Y);
  const std::string mode = orvl::Trim_Text(z.Plot.PlotMode);
  // Only the abscissae are compared, so a purely vertical drag counts as a click. From 20.000 to
  // 20.001 is a click; from 20.0 to 20.5 zooms to that span and to the ordinates of the drag,
  // whichever corner came first.
  if (std::abs(a.X - b.X) > Zoom_Threshold) {
    l.XminPlot = static_cast<float>(std::min(a.X, b.X));
    l.XmaxPlot = static_cast<float>(std::max(a.X, b.X));
    l.YminPlot = static_cast<float>(std::min(a.Y, b.Y));
    l.YmaxPlot = static_cast<float>(std::max(a.Y, b.Y));
    plot_graph2d(z, z.Store.N_Profiles, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot, mode == "multi_log");
    if (mode == "calculation") Plot_Draw_Mode(z);
    return;
  }
  // For a click the plot limits are set to those of the visible frame. This must come before
  // Tool_Click, because the deletion tolerances of peaks and background points are taken from the
  // plot limits.
  l.XminPlot = l.FrameXmin;
  l.XmaxPlot = l.FrameXmax;
  l.YminPlot = l.FrameYmin;
  l.YmaxPlot = l.FrameYmax;
  if (mode == "calculation") {
    // The tool receives the point of the press, not of the release. The inside test is the one
    // stored by the last move message.
    if (r.pointer_inside) Tool_Click(z, static_cast<float>(a.X), static_cast<float>(a.Y));
    return;
  }
  const Plot_State_Type& p = z.Plot;
  // With live labels off the saved picture is copied back if there is one; with them on but no
  // reflections shown the plot is drawn again; otherwise the reflections of the last search go to
  // the clipboard dialog.
  if (!p.Prefs.Refl_LiveMode) {
    if (p.WinBitmap > 0) kit::Copy_Bitmap(p.WinBitmap, kit::Main_Window, 0, 0);
  } else if (!z.Store.PRF_In_Main || !p.ShowRefl) {
    plot_graph2d(z, z.Store.N_Profiles, l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot, mode == "multi_log");
  } else {
    Log_Pointed_Reflections(z, z.Mouse.PRF_Search.count, z.Mouse.PRF_Search.list);
  }
  // The first five letters match both "multi" and "multi_log". When no profile covers the point, k
  // is 0 and that number is shown.
  if (mode.compare(0, 5, "multi") == 0) {
    int32_t k = 0;
    Find_Pointed_Pattern(z, static_cast<float>(a.X), static_cast<float>(a.Y), k);
    r.pointed_text = "Pointed Pattern " + orvl::Fortran_Write("(I4)", k);
    Status(2, r.pointed_text);
  }
}

}  // namespace

void Frame_Units(const Zorvek_Type& z) {
  const Plot_Limits_Type& l = z.Limits;
  const auto& a = l.PlotArea;
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Units(l.FrameXmin, l.FrameYmin, l.FrameXmax, l.FrameYmax);
}

// The kit keeps the frame's area and units after this call, and after User_Pointer too. Code that
// then draws in graphics units must set its own, and the message handlers finish with
// Whole_Window_Units for this reason.
kit::Point_Type Pointer_User(const Zorvek_Type& z, double gx, double gy) {
  Frame_Units(z);
  return kit::Graphics_To_User(gx, gy);
}

kit::Point_Type User_Pointer(const Zorvek_Type& z, double x, double y) {
  Frame_Units(z);
  return kit::User_To_Graphics(x, y);
}

bool Inside_Frame(const Zorvek_Type& z, const kit::Point_Type& p) {
  const Plot_Limits_Type& l = z.Limits;
  return p.X >= l.FrameXmin && p.X <= l.FrameXmax && p.Y >= l.FrameYmin && p.Y <= l.FrameYmax;
}

void Show_Pointer_XY(const kit::Point_Type& p, bool inside) {
  if (inside) {
    Status(3, " X= " + orvl::Strip_Text(orvl::Fortran_Write("(f12.4)", static_cast<float>(p.X))));
    Status(4, " Y= " + orvl::Strip_Text(orvl::Fortran_Write("(f12.1)", static_cast<float>(p.Y))));
  } else {
    Status(3, "");
    Status(4, "");
  }
}

float Line_Two_Theta(float tth, float lambda1, float lambda2) {
  // By Bragg's law the same planes give sin(theta2) = (lambda2 / lambda1) * sin(theta1). With tth
  // = 60 and a ratio of 1.1, the sine 0.5 becomes 0.55, theta is about 33.37 degrees and the
  // result about 66.73. lambda1 must not be 0, which Draw_Line_Cursors checks before calling.
  return 2.0f * orvl::Asin_Deg_sp((lambda2 / lambda1) * orvl::Sin_Deg_sp(tth / 2.0f));
}

void MouseMovement_WinRoot(Zorvek_Type& z, const kit::Message_Type& m) {
  // Converted once here, for moves and left presses; the release converts its own two points from
  // the stored press and the message.
  const kit::Point_Type u = Pointer_User(z, m.X, m.Y);
  switch (m.Kind) {
    case kit::Message_Kind::Move: Pointer_Moved(z, m, u); break;
    case kit::Message_Kind::Press:
      if (m.Value == kit::Button_Left)
        Left_Pressed(z, m, u);
      else if (m.Value == kit::Button_Right)
        Right_Pressed(z);
      break;
    case kit::Message_Kind::Release:
      if (m.Value == kit::Button_Left) Left_Released(z, m);
      break;
    default: break;
  }
  // The helpers may return with exclusive-or still on, so it is turned off here after every
  // message, together with the return to whole-window units.
  kit::Set_Exclusive_Or(false);
  Whole_Window_Units(z);
}

// Successive clicks advance through three stages kept in Fit_MinSet and Fit_MaxSet, so the add and
// remove flags have no effect until both ends are set. The ordinates of the two end clicks define
// a straight background under the peaks.
void Select_Fit_Range_Peak(Zorvek_Type& z, float x, float y, bool add, bool remove, bool tof) {
  Fit_Setup_Type& f = z.Fit;
  if (!f.Fit_MinSet) {
    f.Fit_Xmin = x;
    f.Fit_Bmin = y;
    f.Fit_MinSet = true;
    Status(1, "Select now the upper limit on background points");
    return;
  }
  if (!f.Fit_MaxSet) {
    f.Fit_Xmax = x;
    f.Fit_Bmax = y;
    f.Fit_MaxSet = true;
    // An upper end at or below the lower one is refused and the flag cleared, so the next click is
    // again taken as the upper end. This also keeps the divisor of the background line above 0.
    if (x <= f.Fit_Xmin) {
      Error_Message(std::string("ERROR: The maximal X-value CANNOT") + '\r' + "       be lower than the minimal X-value");
      f.Fit_MaxSet = false;
    } else {
      Status(1, "From now, you only need add/delete peaks into the range defined previously");
    }
    return;
  }
  if (f.Npeak >= Max_Peaks && add && !remove) {
    Info_Message("The maximum number of peaks to fit was reached!");
    return;
  }
  if (x < f.Fit_Xmin || x > f.Fit_Xmax) return;
  // Linear background at x. With ends at (20, 100) and (30, 200), a click at 24 gives 100 + 0.4 *
  // 100 = 140.
  const float b = f.Fit_Bmin + (x - f.Fit_Xmin) / (f.Fit_Xmax - f.Fit_Xmin) * (f.Fit_Bmax - f.Fit_Bmin);
  float w = 0.0f;
  if (!tof) {
    w = orvl::Estimate_Peak_FWHM(Slot_Pattern(z.Store, 1), x, y, b);
    // A negative width abandons the click before either deletion or insertion.
    if (w < 0.0f) return;
  }
  if (remove && f.Npeak > 0) {
    // A thousandth of the fitting range, bounds included: a range from 20 to 30 accepts a peak
    // within 0.01 of the click. The first match in the list is the one removed.
    const float tolerance = (f.Fit_Xmax - f.Fit_Xmin) * 0.001f;
    for (int32_t i = 0; i < f.Npeak; ++i)
      if (std::abs(f.Fit_Peaks[static_cast<std::size_t>(i)].position - x) <= tolerance) {
        std::move(f.Fit_Peaks.begin() + i + 1, f.Fit_Peaks.begin() + f.Npeak, f.Fit_Peaks.begin() + i);
        f.Fit_Peaks[static_cast<std::size_t>(f.Npeak - 1)] = Fit_Peak_Type{};
        --f.Npeak;
        Status(1, "A peak has been deleted");
        return;
      }
  }
  // Reached with remove set when no peak matched; if add is set as well, the click then inserts
  // one.
  if (!add) return;
  // The earlier limit check lets a click through when both flags are set, so the room is checked
  // again before writing the entry.
  if (f.Npeak >= Max_Peaks) {
    Info_Message("The maximum number of peaks to fit was reached!");
    return;
  }
  Fit_Peak_Type& e = f.Fit_Peaks[static_cast<std::size_t>(f.Npeak++)];
  e = Fit_Peak_Type{};
  e.position = x;
  e.intensity = y;
  e.mark_a = true;
  if (!tof) {
    // A point on the left side at half height above the background. With x = 24, w = 0.2, b = 140
    // and y = 540 it lies at 23.9 and 340. For time of flight no width is estimated, and these
    // fields keep their defaults.
    e.aux1 = x - w / 2.0f;
    e.aux2 = b + (y - b) / 2.0f;
    e.width = w;
    e.mark_b = true;
  }
  Status(1, "A peak has been added");
}

void Log_Pointed_Reflections(Zorvek_Type& z, int32_t count, const std::array<int32_t, Max_Pointed>& list) {
  if (count <= 0 || !z.Store.PRF_In_Main) return;
  if (!z.Plot.ClipBoard_Open) {
    if (!kit::Load_Dialog(Dialog_ClipBoard)) return;
    kit::Show_Dialog(Dialog_ClipBoard, kit::Show_Mode::Modeless, 200, 100);
    z.Plot.ClipBoard_Open = true;
  }
  kit::Select_Dialog(Dialog_ClipBoard);
  const std::string previous = kit::Get_Text(ClipBoard_Text).substr(0, 10000);
  const Profile_Info_Type& info = Slot_Info(z.Store, z.Store.Main_PRF_Slot);
  const std::string& eol = z.Config.NewLine;
  std::string block;
  for (int32_t i = 1; i <= std::min(count, Max_Pointed); ++i) {
    const std::size_t r = static_cast<std::size_t>(list[static_cast<std::size_t>(i - 1)] - 1);
    // An entry of 0 turns into a huge unsigned index here, so the range test skips it as well as
    // entries past the last reflection.
    if (r >= info.refl_position.size()) continue;
    const std::string label = r < info.refl_label.size() ? orvl::Trim_Text(info.refl_label[r]) : std::string();
    const std::string line = orvl::Strip_Text(orvl::Fortran_Write("(I4)", i)) + ") " +
                             orvl::Fortran_Write("(F10.4)", info.refl_position[r]) + label + eol;
    // Each line goes in front of the earlier ones, so the block runs from the last reflection down
    // to the first, and the cut at 2000 characters falls on the lowest numbers.
    block = (line + block).substr(0, 2000);
  }
  // The new block goes above the former text; once 10000 characters are passed, the oldest text at
  // the bottom is dropped.
  kit::Put_Text(ClipBoard_Text, (block + "---------" + eol + previous).substr(0, 10000));
}

void Find_Pointed_Pattern(Zorvek_Type& z, float x, float y, int32_t& k) {
  k = 0;
  double best = 1e30;
  for (int32_t i = 1; i <= z.Store.N_Profiles; ++i) {
    const orvl::Diffraction_Pattern_Type& p = Slot_Pattern(z.Store, i);
    if (x < p.xmin || x > p.xmax) continue;
    const std::size_t n = std::min({p.x.size(), p.y.size(), static_cast<std::size_t>(std::max(p.npts, 0))});
    const int32_t j = orvl::Locate_In_Sorted(std::span<const float>(p.x.data(), n), static_cast<int32_t>(n), x);
    if (j < 1) continue;
    // The ordinate is that of the located point, with no interpolation to x. For y = 120 and
    // curves at 100 and 150 the distances are 20 and 30, so the first is chosen. The strict
    // comparison below leaves a tie with the lower profile number.
    const double d = std::abs(static_cast<double>(p.y[static_cast<std::size_t>(j - 1)]) - y);
    if (d < best) {
      best = d;
      k = i;
    }
  }
}

}  // namespace zv
