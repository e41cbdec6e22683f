// mouse_transforms.cpp
// Mouse modes that move the view or change chosen profiles: the drag of the view, the
// scaling of abscissae or intensities about a pivot by a drawn arrow, and the shift of
// profiles by a drawn vector, each confirmed before the data change.
#include <algorithm>
#include <cmath>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/shell/profile_operations.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

constexpr char CR = '\r';
constexpr int32_t Cmd_Drag = 40105, Cmd_End_Drag = 40113;

void Status(int32_t part, const std::string& text) {
  if (kit::Window_Exists(kit::Main_Window)) kit::Set_Status_Text(kit::Main_Window, part, text);
}

bool Strictly_Inside_Plot(const Plot_Limits_Type& l, const kit::Point_Type& p) {
  return l.XminPlot < p.X && p.X < l.XmaxPlot && l.YminPlot < p.Y && p.Y < l.YmaxPlot;
}

bool Selected(const std::vector<int32_t>& sel, int32_t k) {
  return k >= 1 && static_cast<std::size_t>(k) <= sel.size() && sel[static_cast<std::size_t>(k - 1)] == 1;
}

/// The trimmed file names of the chosen profiles, each followed by a carriage return.
std::string Chosen_Names(Zorvek_Type& z, const std::vector<int32_t>& sel) {
  std::string names;
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k)
    if (Selected(sel, k)) names += orvl::Trim_Text(Slot_Info(z.Store, k).file_name) + CR;
  return names;
}

bool Confirmed(const std::string& text) {
  return kit::Message_Box(kit::Box_Buttons::Ok_Cancel, kit::Box_Icon::Question, text, "Confirmation") ==
         kit::Box_Answer::Ok;
}

/// The abscissa (axis x) or ordinate of a point.
double Along(const kit::Point_Type& p, bool x) { return x ? p.X : p.Y; }

/// A line across the frame at `at`: vertical for the X scaling, horizontal for Y.
void Guide(const Zorvek_Type& z, bool x, double at) {
  const Plot_Limits_Type& l = z.Limits;
  Frame_Units(z);
  if (x)
    kit::Line(at, l.FrameYmin, at, l.FrameYmax);
  else
    kit::Line(l.FrameXmin, at, l.FrameXmax, at);
}

/// The arrow from the pivot to the end and the cursor at the end, in exclusive-or.
void Scale_Cursor(const Zorvek_Type& z, const Scale_Mouse_Type& s, bool x) {
  Frame_Units(z);
  kit::Set_Exclusive_Or(true);
  kit::Set_Colour("Yellow");
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Line_Width(2.0);
  kit::Arrow(s.ref_x, s.ref_y, s.end_x, s.end_y);
  kit::Set_Line_Width(1.0);
  Guide(z, x, x ? s.end_x : s.end_y);
}

void Offset_Arrow(const Zorvek_Type& z, const Offset_Mouse_Type& o) {
  Frame_Units(z);
  kit::Set_Exclusive_Or(true);
  kit::Set_Colour("Yellow");
  kit::Set_Line_Width(2.0);
  kit::Arrow(o.start_x, o.start_y, o.end_x, o.end_y);
  kit::Set_Line_Width(1.0);
}

/// The common end of the scaling and offset modes on a right press.
void Cancel_Mode(Zorvek_Type& z, bool scale) {
  z.Plot.MoveMode = 0;
  if (scale) Status(1, "");
  kit::Set_Report(kit::Report_Kind::Release, false);
  kit::Set_Exclusive_Or(false);
  Plot_Restore_Bitmap(z);
}

/// Pointer inside the frame, the coordinates in the status bar; the scale modes warn
/// outside it.
bool Track_Pointer(Zorvek_Type& z, const kit::Point_Type& u, bool scale, const std::string& prompt) {
  const bool inside = Inside_Frame(z, u);
  Show_Pointer_XY(u, inside);
  if (scale) Status(1, inside ? prompt : "Warning, out of plotting zone.");
  return inside;
}

void Scale_Mode(Zorvek_Type& z, const kit::Message_Type& m, const std::vector<int32_t>& sel, bool x) {
  Scale_Mouse_Type& s = x ? z.Mouse.Scale_X : z.Mouse.Scale_Y;
  const std::string axis = x ? "X" : "Y";
  const kit::Point_Type u = Pointer_User(z, m.X, m.Y);
  const Plot_Limits_Type& l = z.Limits;
  if (m.Kind == kit::Message_Kind::Move) {
    s.pointer_inside = Track_Pointer(z, u, true,
                                     s.ref_chosen ? "Select multiply factor to scaling " + axis + "."
                                                  : "Select pivot reference point to scaling " + axis + ".");
    if (!(s.ref_chosen && s.held == 1)) return;
    Scale_Cursor(z, s, x);  // erases the cursor at the previous end
    double e = Along(u, x);
    if (!s.pointer_inside) e = x ? std::clamp<double>(e, l.XminPlot, l.XmaxPlot) : std::clamp<double>(e, l.YminPlot, l.YmaxPlot);
    // The end stays on the pivot's side of 0: a factor never changes sign.
    if (s.ref_positive && e <= 0.0) {
      e = 0.0;
      Status(1, "Warning, " + axis + " final value can't be lower that " + axis + " ref selected.");
    } else if (!s.ref_positive && e >= 0.0) {
      e = 0.0;
      Status(1, "Warning, " + axis + " final value can't be upper that " + axis + " ref selected.");
    }
    if (x) {
      s.end_x = e;
      s.end_y = s.ref_y;
    } else {
      s.end_y = e;
      s.end_x = s.ref_x;
    }
    s.prev_end = static_cast<float>(e);
    Scale_Cursor(z, s, x);
    return;
  }
  if (m.Kind == kit::Message_Kind::Press && m.Value == kit::Button_Right) {
    s.held = 0;
    s.ref_chosen = false;
    Cancel_Mode(z, true);
    return;
  }
  if (m.Value != kit::Button_Left || !s.pointer_inside) return;
  if (m.Kind == kit::Message_Kind::Press && !s.ref_chosen) {
    kit::Set_Report(kit::Report_Kind::Release, true);
    s.held = 1;
    s.ref_x = s.end_x = u.X;
    s.ref_y = s.end_y = u.Y;
    Status(1, "Select multiply factor to scaling " + axis + ".");
  } else if (m.Kind == kit::Message_Kind::Release && !s.ref_chosen && s.held == 1) {
    s.held = 0;
    kit::Set_Report(kit::Report_Kind::Release, false);
    s.end_x = u.X;
    s.end_y = u.Y;
    // The pivot is chosen by a click that does not move across the scaled axis.
    if (std::abs(Along(u, !x) - (x ? s.ref_y : s.ref_x)) > 0.02) {
      Error_Message("Error selecting " + axis + " ref. Try again!");
      return;
    }
    Frame_Units(z);
    kit::Set_Colour(RGB(0, 0, 0));
    kit::Set_Line_Style(kit::Line_Style::Dotted);
    kit::Set_Line_Width(2.0);
    Guide(z, x, Along(u, x));
    kit::Set_Line_Style(kit::Line_Style::Solid);
    kit::Set_Line_Width(1.0);
    s.ref_chosen = true;
  } else if (m.Kind == kit::Message_Kind::Press && s.ref_chosen) {
    // A pivot at 0 scales nothing: the factor end / pivot has no value. Within a
    // millionth of the plotted span the pointer stands on 0.
    const double span = x ? l.FrameXmax - l.FrameXmin : l.FrameYmax - l.FrameYmin;
    if (std::abs(Along(u, x)) <= 1e-6 * std::abs(span)) {
      Error_Message("Error selecting " + axis + " ref. Try again!");
      return;
    }
    s.ref_x = s.end_x = u.X;
    s.ref_y = s.end_y = u.Y;
    s.prev_end = static_cast<float>(Along(u, x));
    s.ref_positive = Along(u, x) > 0.0;
    kit::Set_Report(kit::Report_Kind::Release, true);
    s.held = 1;
    Frame_Units(z);
    kit::Set_Colour(RGB(0, 0, 0));
    kit::Set_Line_Style(kit::Line_Style::Solid);
    kit::Set_Line_Width(1.0);
    Guide(z, x, Along(u, x));
    Scale_Cursor(z, s, x);
  } else if (m.Kind == kit::Message_Kind::Release && s.ref_chosen && s.held == 1) {
    s.held = 0;
    kit::Set_Report(kit::Report_Kind::Release, false);
    kit::Set_Exclusive_Or(false);
    const float factor = static_cast<float>((x ? s.end_x / s.ref_x : s.end_y / s.ref_y));
    if (factor == 0.0f) {
      // A factor 0 would wipe the chosen profiles: the pivot stays for another try.
      Plot_Restore_Bitmap(z);
      Error_Message("Error selecting " + axis + " ref. Try again!");
      return;
    }
    s.ref_chosen = false;
    z.Plot.MoveMode = 0;
    Status(1, "");
    const std::string zero = orvl::Strip_Text(orvl::Fortran_Write("(F12.4)", 0.0f));
    const std::string equation =
        axis + "' = " + orvl::Strip_Text(orvl::Fortran_Write("(F12.4)", factor)) + axis + zero;
    const std::string text = "The following profiles will be scaling at " + axis + " according" + CR +
                             "to following equation: " + equation + CR + Chosen_Names(z, sel);
    if (Confirmed(text))
      for (int32_t k = 1; k <= z.Store.N_Profiles; ++k)
        if (Selected(sel, k)) {
          if (x)
            Scale_Profile_X(Slot_Pattern(z.Store, k), Slot_Info(z.Store, k), factor, 0.0f);
          else
            Scale_Profile_Y(Slot_Pattern(z.Store, k), factor, 0.0f);
        }
    Plot_Draw_Mode(z);
  }
}

}  // namespace

void MouseMovement_DragPlot(Zorvek_Type& z, const kit::Message_Type& m) {
  Drag_Mouse_Type& d = z.Mouse.Drag;
  Plot_Limits_Type& l = z.Limits;
  const kit::Point_Type u = Pointer_User(z, m.X, m.Y);
  switch (m.Kind) {
    case kit::Message_Kind::Press:
      if (m.Value == kit::Button_Left && Strictly_Inside_Plot(l, u)) {
        kit::Set_Report(kit::Report_Kind::Release, true);
        d.dragging = true;
        d.prev_x = static_cast<float>(u.X);
        d.prev_y = static_cast<float>(u.Y);
      } else if (m.Value == kit::Button_Right) {
        d.dragging = false;
        z.Plot.MoveMode = 0;
        kit::Set_Cursor(kit::Cursor_Kind::Arrow);
        kit::Grey_Item(Cmd_End_Drag, true);
        kit::Grey_Item(Cmd_Drag, false);
        kit::Set_Report(kit::Report_Kind::Release, false);
      }
      break;
    case kit::Message_Kind::Move:
      if (!d.dragging) break;
      if (Strictly_Inside_Plot(l, u)) {
        // The view moves by half the pointer's way, so that the curves follow it.
        const float dx = (d.prev_x - static_cast<float>(u.X)) * 0.5f;
        const float dy = (d.prev_y - static_cast<float>(u.Y)) * 0.5f;
        l.XminPlot += dx;
        l.XmaxPlot += dx;
        l.YminPlot += dy;
        l.YmaxPlot += dy;
        Plot_Draw_Mode(z);
      }
      d.prev_x = static_cast<float>(u.X);
      d.prev_y = static_cast<float>(u.Y);
      break;
    case kit::Message_Kind::Release:
      if (m.Value != kit::Button_Left) break;
      kit::Set_Report(kit::Report_Kind::Release, false);
      d.dragging = false;
      break;
    default: break;
  }
  Whole_Window_Units(z);
}

void MouseMovement_ScaleX(Zorvek_Type& z, const kit::Message_Type& m, const std::vector<int32_t>& sel) {
  Scale_Mode(z, m, sel, true);
  kit::Set_Exclusive_Or(false);
  Whole_Window_Units(z);
}

void MouseMovement_ScaleY(Zorvek_Type& z, const kit::Message_Type& m, const std::vector<int32_t>& sel) {
  Scale_Mode(z, m, sel, false);
  kit::Set_Exclusive_Or(false);
  Whole_Window_Units(z);
}

void MouseMovement_OffsetAlign(Zorvek_Type& z, const kit::Message_Type& m, const std::vector<int32_t>& sel) {
  Offset_Mouse_Type& o = z.Mouse.Offset;
  const Plot_Limits_Type& l = z.Limits;
  const kit::Point_Type u = Pointer_User(z, m.X, m.Y);
  if (m.Kind == kit::Message_Kind::Move) {
    o.pointer_inside = Track_Pointer(z, u, false, "");
    if (o.held == 1) {
      Offset_Arrow(z, o);
      o.end_x = o.pointer_inside ? u.X : std::clamp<double>(u.X, l.XminPlot, l.XmaxPlot);
      o.end_y = o.pointer_inside ? u.Y : std::clamp<double>(u.Y, l.YminPlot, l.YmaxPlot);
      Offset_Arrow(z, o);
    }
  } else if (m.Kind == kit::Message_Kind::Press && m.Value == kit::Button_Right) {
    o.held = 0;
    Cancel_Mode(z, false);
  } else if (m.Kind == kit::Message_Kind::Press && m.Value == kit::Button_Left && o.pointer_inside) {
    kit::Set_Report(kit::Report_Kind::Release, true);
    o.held = 1;
    o.start_x = o.end_x = u.X;
    o.start_y = o.end_y = u.Y;
    Offset_Arrow(z, o);
  } else if (m.Kind == kit::Message_Kind::Release && m.Value == kit::Button_Left && o.held == 1) {
    o.held = 0;
    z.Plot.MoveMode = 0;
    kit::Set_Report(kit::Report_Kind::Release, false);
    kit::Set_Exclusive_Or(false);
    // The shift is the arrow last drawn, not the release point.
    const float dx = static_cast<float>(o.end_x - o.start_x), dy = static_cast<float>(o.end_y - o.start_y);
    const std::string text = std::string("The following profiles will be shift to") + CR +
                             "the relative position: " + orvl::Strip_Text(orvl::Fortran_Write("(F8.3)", dx)) + " , " +
                             orvl::Strip_Text(orvl::Fortran_Write("(F8.1)", dy)) + CR + Chosen_Names(z, sel);
    if (Confirmed(text))
      for (int32_t k = 1; k <= z.Store.N_Profiles; ++k)
        if (Selected(sel, k)) Offset_Profile(Slot_Pattern(z.Store, k), Slot_Info(z.Store, k), dx, dy);
    Plot_Draw_Mode(z);
  }
  kit::Set_Exclusive_Or(false);
  Whole_Window_Units(z);
}

}  // namespace zv
