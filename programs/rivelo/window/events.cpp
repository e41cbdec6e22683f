// events.cpp
// The pointer in the flat plot: a click picks the net point under it, and the point under
// the moving pointer shows its indices in the status bar.
#include <cmath>
#include <cstdio>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/windows.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace rivelo {

std::optional<Hkl_Vector> Pick_Net_Point(const Rivelo_Type& r, double gx, double gy) {
  const Viewer_Model_Type& m = r.Model;
  const double s = r.Display.Plot_Scale;
  for (int32_t i = 0; i < m.Net_List.NRef && static_cast<std::size_t>(i) < m.Net_Xyz.size(); ++i) {
    const Vec3& p = m.Net_Xyz[static_cast<std::size_t>(i)];
    if (std::fabs(gx - p[0] * s) <= 5.0 && std::fabs(gy - p[1] * s) <= 5.0)
      return Shown_Indices(m, m.Net_List.Ref[static_cast<std::size_t>(i)].H);
  }
  return std::nullopt;
}

std::string Hkl_Text(const Hkl_Vector& h) {
  return std::to_string(h[0]) + "  " + std::to_string(h[1]) + "  " + std::to_string(h[2]);
}

void Show_Hkl_In_Status(const Hkl_Vector& h) { kit::Set_Status_Text(kit::Main_Window, 6, Hkl_Text(h)); }

namespace {

/// The pointer of a message of the main window in the plot's units.
kit::Point_Type Plot_Position(const kit::Message_Type& msg) {
  kit::Draw_On_Window(kit::Main_Window);
  return kit::Pixels_To_User(msg.Pixel_X, msg.Pixel_Y);
}

}  // namespace

void On_Mouse_Down(Rivelo_Type& r, const kit::Message_Type& msg) {
  if (r.Display.Mode_3D) {
    // Either button starts a drag of the view; button-up reports are asked for its time.
    if (msg.Value != kit::Button_Left && msg.Value != kit::Button_Right) return;
    if (msg.Window != kit::Main_Window) return;
    const kit::Point_Type p = Plot_Position(msg);
    kit::Set_Report(kit::Report_Kind::Release, true);
    r.Display.Drag_Point = {p.X, p.Y};
    r.Display.Drag_Pixel = {msg.Pixel_X, msg.Pixel_Y};
    r.Display.Dragging = true;
    return;
  }
  if (!r.Display.Mode_2D) return;
  const kit::Point_Type p = Plot_Position(msg);
  if (msg.Value == kit::Button_Left) {
    // A drag in the profile window turns its surface; a click anywhere picks a net point.
    if (msg.Window == r.Shell.Profile_Window && msg.Window > 0) {
      kit::Set_Report(kit::Report_Kind::Release, true);
      r.Display.Dragging = true;
      r.Display.Drag_Point = {p.X, p.Y};
    }
    r.Display.Selected_Hkl = Pick_Net_Point(r, p.X, p.Y).value_or(Hkl_Vector{});
  } else if (msg.Value == kit::Button_Right) {
    Plot_Reflection_Profile(r, r.Display.Selected_Hkl, 0);
  }
}

void On_Mouse_Up(Rivelo_Type& r, const kit::Message_Type& msg) {
  if (!r.Display.Mode_3D && (!r.Display.Mode_2D || msg.Window != r.Shell.Profile_Window)) return;
  kit::Set_Report(kit::Report_Kind::Release, false);
  r.Display.Dragging = false;
}

void On_Mouse_Move(Rivelo_Type& r, const kit::Message_Type& msg) {
  if (r.Display.Mode_3D) {
    if (!r.Display.Dragging || msg.Window != kit::Main_Window) return;
    const kit::Point_Type p = Plot_Position(msg);
    Drag_3D_Step(r, msg.Pixel_X, msg.Pixel_Y, p.X, p.Y, msg.State);
    return;
  }
  if (!r.Display.Mode_2D) return;
  // The pointer's place in the plot's units, whichever window it moves in.
  const kit::Point_Type p = Plot_Position(msg);
  if (const std::optional<Hkl_Vector> h = Pick_Net_Point(r, p.X, p.Y)) {
    r.Display.Hover_Hkl = *h;
    Show_Hkl_In_Status(*h);
  }
  if (!r.Display.Dragging) return;
  Turn_Profile(r.Display, p.X - r.Display.Drag_Point[0], p.Y - r.Display.Drag_Point[1]);
  r.Display.Drag_Point = {p.X, p.Y};
  Plot_Reflection_Profile(r, r.Display.Hover_Hkl, 1);
}

}  // namespace rivelo
