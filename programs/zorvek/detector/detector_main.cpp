// detector_main.cpp
// Entry, message loop and exit of the detector-image mode, its banner, the set-ups of its
// pictures, the toolbar of the graphics pane and the one redraw path of the mode.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/opengl.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

constexpr int32_t Grey = kit::Rgb(192, 192, 192);

// Fields usable before an instrument is chosen are the others' complement.
constexpr std::array<int32_t, 35> Disabled_At_Entry{
    1620, 1626, 1627, 1628, 1579, 1578, 1582, 1583, 1584, 1648, 1649, 1650, 1651, 1652, 1653, 1654, 2016, 2017,
    2018, 2019, 2020, 2021, 2022, 2023, 2024, 1585, 1586, 1587, 1588, 1641, 1589, 1596, 1591, 1590, 1658};

// Ticks at most one item of an exclusive menu group and unticks the rest. Callers pass 0 as the
// item to leave a whole group unticked, as when both tools are switched off.
void Check_Group(std::initializer_list<int32_t> all, int32_t on) {
  for (int32_t c : all) kit::Check_Item(c, c == on);
}

// Redraws the picture of the pane with the units it was drawn with.
void Redraw_Pane(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  Select_Det2D_Pane(d);
  // Until a first picture exists the set-up entries hold no picture to repeat, so an expose or
  // resize brings back the banner.
  if (!d.Drawn) {
    Draw_Det2D_Banner(z);
    return;
  }
  if (d.ViewKind == 0) {
    // PG_Units is stored as x low, x high, y low, y high, the order in which Draw_Det2D_Image
    // takes its zone, so the current zoom survives the redraw.
    const Det2D_Setup_Type e = Get_Det2D_Plot_Setup(d, 1);
    Draw_Det2D_Image(z, static_cast<float>(e.PG_Units[0]), static_cast<float>(e.PG_Units[1]),
                     static_cast<float>(e.PG_Units[2]), static_cast<float>(e.PG_Units[3]));
  } else {
    Calc_Det2D_Cut(d);
    Plot_Det2D_Cut(z);
    d.Drawn = true;
  }
}

// Undoes what Detector2D_Main set up. The side windows go before their parent, the reports are
// switched off, and the plot limits kept at entry are put back before the blank window is drawn.
void Leave_Mode(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  Close_Det2D_Cut_Window(d);
  Close_Det2D_Surface_Window(d);
  Info_Message(" Leaving 2D mode");
  kit::Close_Window(d.MainWindow);
  d.MainWindow = 0;
  d.Panes = {0, 0};
  kit::Set_Report(kit::Report_Kind::Move, false);
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  kit::Select_Window(kit::Main_Window);
  kit::Draw_On_Window(kit::Main_Window);
  Update_Recent_Files_Menu(z.Config);
  Set_Mode_calculation(z);
  z.Limits.PlotArea = d.Kept_PlotArea;
  z.Limits.WinUnits = d.Kept_WinUnits;
  // The handle is zeroed after the bitmap is destroyed, so no later code takes it for a live
  // bitmap.
  if (z.Plot.WinBitmap > 0) kit::Destroy_Bitmap(z.Plot.WinBitmap);
  z.Plot.WinBitmap = 0;
  Plot_Blank_Window(z);
}

}  // namespace

// The placeholder comes first, so the year y stands at index y - 1972. For 1975 the list is
// "----", 1973, 1974, 1975; a current year before 1973 leaves the placeholder alone.
std::vector<std::string> Det2D_Year_List(int32_t current_year) {
  std::vector<std::string> years{"----"};
  for (int32_t y = 1973; y <= current_year; ++y) years.push_back(std::to_string(y));
  return years;
}

// Entries are numbered from 1 to 4, and any other index throws. The caller gets a copy, so changes
// to it do not reach the stored set-up; those go through Set_Det2D_Plot_Setup.
Det2D_Setup_Type Get_Det2D_Plot_Setup(const Det2D_State_Type& d, int32_t index) {
  if (index < 1 || index > 4) throw Zorvek_Fault("Fault: graphics set-up entry " + std::to_string(index) + " of 4");
  return d.PlotSetup[static_cast<std::size_t>(index - 1)];
}

void Set_Det2D_Plot_Setup(Det2D_State_Type& d, int32_t index, const Det2D_Setup_Values& v) {
  if (index < 1 || index > 4) throw Zorvek_Fault("Fault: graphics set-up entry " + std::to_string(index) + " of 4");
  Det2D_Setup_Type& e = d.PlotSetup[static_cast<std::size_t>(index - 1)];
  // A value that was not supplied leaves the stored one untouched. Detector2D_Main, for instance,
  // passes Units alone and keeps the defaults of the other members.
  if (v.Area) e.Area = *v.Area;
  if (v.Units) e.Units = *v.Units;
  if (v.Spare) e.Spare = *v.Spare;
  if (v.PG_Area) e.PG_Area = *v.PG_Area;
  if (v.PG_Units) e.PG_Units = *v.PG_Units;
  if (v.PG_Z) e.PG_Z = *v.PG_Z;
}

void Apply_Det2D_Plot_Setup(const Det2D_State_Type& d, int32_t index) {
  const Det2D_Setup_Type e = Get_Det2D_Plot_Setup(d, index);
  // The set-up stores both ends of x and then both ends of y, while the kit takes the lower corner
  // and then the upper one, hence the order 0, 2, 1, 3. Units {1, 640, 1, 480} become (1, 1, 640,
  // 480).
  kit::Set_Area(e.PG_Area[0], e.PG_Area[2], e.PG_Area[1], e.PG_Area[3]);
  kit::Set_Units(e.PG_Units[0], e.PG_Units[2], e.PG_Units[1], e.PG_Units[3]);
}

// Makes the graphics pane both the selected window and the drawing target. Code that has drawn in
// a side window calls this afterwards, or later output would land in the side window.
void Select_Det2D_Pane(const Det2D_State_Type& d) {
  kit::Select_Window(d.Panes[1]);
  kit::Draw_On_Window(d.Panes[1]);
}

void Draw_Det2D_Banner(const Zorvek_Type& z) {
  const Det2D_State_Type& d = z.Det2D;
  Select_Det2D_Pane(d);
  kit::Set_Area(0, 0, 1, 1);
  const std::array<double, 4>& wu = z.Limits.WinUnits;
  kit::Set_Units(wu[0], wu[2], wu[1], wu[3]);
  kit::Clear_Target(Grey);
  kit::Set_Colour(kit::Rgb(0, 0, 255));
  // Text positions are fractions of the upper window limits. With limits from 0 to 1 in both
  // directions the title is centred at (0.5, 0.6).
  const double x = 0.5 * wu[1], y2 = wu[3];
  const auto line = [&](double y, const std::string& text, double w, double h, bool italic) {
    kit::Text_Style_Type t;
    t.Font = 101;
    t.Bold = true;
    t.Italic = italic;
    t.Width = w;
    t.Height = h;
    t.Align = kit::Text_Align::Centre;
    kit::Set_Text_Style(t);
    kit::Text(x, y, text);
  };
  line(0.6 * y2, orvl::Trim_Text(z.Config.Prog_Title), 0.05, 0.07, false);
  line(0.5 * y2, "2D/3D Image Visualisation of 2D-detectors", 0.02, 0.04, true);
  line(0.2 * y2, orvl::Trim_Text(z.Config.Prog_Version) + "  " + orvl::Trim_Text(z.Config.Prog_Date), 0.015, 0.03,
       false);
  // The style set by the last line would otherwise carry over to text drawn later.
  kit::Reset_Text_Style();
}

// A second call does nothing, because -1 fails the test for an open window. The rest of the mode
// uses the same test, greater than zero, before it touches the handle.
void Close_Det2D_Cut_Window(Det2D_State_Type& d) {
  if (d.CutWindow > 0) kit::Close_Window(d.CutWindow);
  d.CutWindow = -1;
}

void Close_Det2D_Surface_Window(Det2D_State_Type& d) {
  if (d.SurfaceWindow > 0) {
    // The OpenGL view belongs to the window, so it is released while the window still exists.
    // Zeroing SurfaceView then makes Show_Zone_Surface_GL open a new view for the next surface
    // window.
    if (d.SurfaceView > 0) kit::Release_GL(d.SurfaceView);
    kit::Close_Window(d.SurfaceWindow);
  }
  d.SurfaceView = 0;
  d.SurfaceWindow = -1;
}

// Opens and splits the window, loads the dialog into the first pane, resets the mode's state and
// draws the banner. It then feeds messages to Det2D_Dispatch until that returns false, and
// Leave_Mode cleans up. If opening or splitting fails it returns early, before any limits or
// reports have been changed, so Leave_Mode is not needed.
void Detector2D_Main(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  kit::Window_Layout layout;
  layout.Title = "Graphics in 2D";
  layout.Width = 1000;
  layout.Height = 650;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  d.MainWindow = kit::Open_Child_Window(layout);
  if (d.MainWindow < 0) {
    Error_Message("The window of the 2D mode cannot be opened");
    return;
  }
  const std::vector<int32_t> panes = kit::Split_Window(d.MainWindow, false, {340, 660});
  if (panes.size() != 2) {
    kit::Close_Window(d.MainWindow);
    Error_Message("The window of the 2D mode cannot be split");
    return;
  }
  d.Panes = {panes[0], panes[1]};
  // Pictures of this mode change the shared limits, so the values of the calling mode are kept
  // here for Leave_Mode to restore.
  d.Kept_PlotArea = z.Limits.PlotArea;
  d.Kept_WinUnits = z.Limits.WinUnits;
  kit::Load_Dialog(Dialog_Det2D);
  kit::Set_Window_Content(d.Panes[0], Dialog_Det2D);
  kit::Select_Dialog(Dialog_Det2D);
  d.Years = Det2D_Year_List(kit::Current_Date().Year);
  kit::Put_Items(Det2D_Year, d.Years);
  kit::Put_Option(Det2D_Year, 1);
  kit::Put_Option(Det2D_Cycle, 8);
  for (int32_t f : Disabled_At_Entry) kit::Set_Field_State(f, kit::Field_State::Disabled);
  kit::Set_Field_State(Det2D_Instrument_File, kit::Field_State::Disabled);
  // Pointer moves feed the status bar and field changes feed the dialog handler. Leave_Mode turns
  // both reports off again.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Set_Report(kit::Report_Kind::Move, true);
  kit::Set_Status_Parts(d.Panes[1], {4500, 2500, 1500, 1500});
  d.PlotSetup[0] = Det2D_Setup_Type{};
  Set_Det2D_Plot_Setup(d, 1, {.Units = z.Limits.WinUnits});
  d.Drawn = false;
  d.ViewKind = d.Tool = d.IntensityScale = d.LineSelect = 0;
  d.CutWindow = d.SurfaceWindow = -1;
  d.Dragging = false;
  Draw_Det2D_Banner(z);
  kit::Message_Type m;
  for (;;) {
    kit::Wait_Message(m);
    if (!Det2D_Dispatch(z, m)) break;
  }
  Leave_Mode(z);
}

// Routes one message to its handler. The result is false just for a close request of the main
// window, which ends the loop in Detector2D_Main; closing a side window keeps the mode running.
bool Det2D_Dispatch(Zorvek_Type& z, const kit::Message_Type& m) {
  Det2D_State_Type& d = z.Det2D;
  switch (m.Kind) {
    case kit::Message_Kind::Command: Detector_Toolbar_Command(z, m.Value); break;
    case kit::Message_Kind::Push_Button:
      if (m.Window == Dialog_Det2D) Numor_Dialog_Buttons(z, m.Value);
      break;
    case kit::Message_Kind::Press:
    case kit::Message_Kind::Release:
    case kit::Message_Kind::Move: Ihand_Det2D_Mouse(z, m); break;
    case kit::Message_Kind::Expose:
      if (m.Window != d.CutWindow && m.Window != d.SurfaceWindow) Redraw_Pane(z);
      break;
    case kit::Message_Kind::Resize:
      if (m.Window == d.CutWindow && d.CutWindow > 0) {
        // The cut is drawn in its own window first. Redraw_Pane comes after it because it also
        // moves the drawing target back to the pane.
        kit::Draw_On_Window(d.CutWindow);
        Calc_Det2D_Cut(d);
        Plot_Det2D_Cut(z);
        d.Drawn = true;
        Redraw_Pane(z);
      } else if (m.Window == d.Panes[1] || m.Window == d.MainWindow) {
        Redraw_Pane(z);
      }
      break;
    case kit::Message_Kind::Close_Request:
      if (m.Window == d.MainWindow) return false;
      // The extra test keeps the closed value -1 from matching a message's window number.
      if (m.Window == d.CutWindow && d.CutWindow > 0) {
        Close_Det2D_Cut_Window(d);
        Select_Det2D_Pane(d);
      } else if (m.Window == d.SurfaceWindow && d.SurfaceWindow > 0) {
        Close_Det2D_Surface_Window(d);
        Select_Det2D_Pane(d);
      }
      break;
    case kit::Message_Kind::Field_Changed:
      if (m.Window == Dialog_Det2D) Ihand_Det2D_Fields(z, m);
      break;
    default: break;
  }
  return true;
}

// ---- Toolbar and redraw ----

void Redraw_Detector_View(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  if (d.ViewKind == 0) {
    Build_Contour_Image(z);
  } else {
    Select_Det2D_Pane(d);
    Calc_Det2D_Cut(d);
    Plot_Det2D_Cut(z);
    d.Drawn = true;
  }
  if (d.Tool == 1) {
    if (d.CutWindow > 0) {
      // With the cross-section tool on, the cut is also refreshed in its window. Afterwards the
      // pane and the units of entry 1 are selected again, since drawing the cut leaves other ones
      // in force.
      kit::Draw_On_Window(d.CutWindow);
      Calc_Det2D_Cut(d);
      Plot_Det2D_Cut(z);
      d.Drawn = true;
    }
    Select_Det2D_Pane(d);
    Apply_Det2D_Plot_Setup(d, 1);
  }
  // This stays last because the surface runs its own message loop: once it is shown, the call
  // returns when its window is closed.
  if (d.Tool == 2 && d.SurfaceWindow > 0) Show_Zone_Surface_GL(z);
}

void Detector_Toolbar_Command(Zorvek_Type& z, int32_t command) {
  Det2D_State_Type& d = z.Det2D;
  // Sets the shape of the drag band together with its menu ticks: 1 is a line and 0 a rectangle.
  const auto selection = [&](int32_t line) {
    d.LineSelect = line;
    Check_Group({Cmd_Det2D_Rectangle, Cmd_Det2D_Line}, line == 1 ? Cmd_Det2D_Line : Cmd_Det2D_Rectangle);
  };
  const auto scale = [&](int32_t s, int32_t item) {
    d.IntensityScale = s;
    Check_Group({Cmd_Det2D_Linear, Cmd_Det2D_Log, Cmd_Det2D_Root}, item);
    Redraw_Detector_View(z);
  };
  switch (command) {
    case Cmd_Det2D_Omega:
      d.ViewKind = 1;
      Check_Group({Cmd_Det2D_Contour, Cmd_Det2D_Omega}, Cmd_Det2D_Omega);
      // Both tools are refused while ViewKind is 1, so the active tool is dropped and the band
      // returns to a rectangle.
      d.Tool = 0;
      Check_Group({Cmd_Det2D_Cross_Section, Cmd_Det2D_3D}, 0);
      selection(0);
      kit::Select_Dialog(Dialog_Det2D);
      d.CurFrame = 1;
      kit::Put_Integer(Det2D_Display_Frame, 1);
      for (int32_t f : {2022, 2016, 2018, 2020, 2024, 1586}) kit::Set_Field_State(f, kit::Field_State::Disabled);
      Redraw_Detector_View(z);
      return;
    case Cmd_Det2D_Contour:
      d.ViewKind = 0;
      Check_Group({Cmd_Det2D_Contour, Cmd_Det2D_Omega}, Cmd_Det2D_Contour);
      d.Tool = 0;
      Check_Group({Cmd_Det2D_Cross_Section, Cmd_Det2D_3D}, 0);
      selection(0);
      // The image view starts at the frame found by Det2D_Brightest_Frame, chosen before the
      // controls and the numor information are updated from CurFrame.
      d.CurFrame = Det2D_Brightest_Frame(d);
      kit::Select_Dialog(Dialog_Det2D);
      Update_Frame_Controls(d);
      kit::Set_Field_State(Det2D_Display_Frame, kit::Field_State::Enabled);
      kit::Set_Field_State(Det2D_Brightest, kit::Field_State::Enabled);
      Show_Numor_Info(d);
      Redraw_Detector_View(z);
      return;
    case Cmd_Det2D_Linear: scale(0, Cmd_Det2D_Linear); return;
    case Cmd_Det2D_Log: scale(1, Cmd_Det2D_Log); return;
    case Cmd_Det2D_Root: scale(2, Cmd_Det2D_Root); return;
    case Cmd_Det2D_3D:
      if (d.ViewKind == 1) return;
      // The menu tick serves as the on/off state, so choosing a ticked tool switches it off and
      // closes its window.
      if (kit::Item_Checked(Cmd_Det2D_3D)) {
        d.Tool = 0;
        kit::Check_Item(Cmd_Det2D_3D, false);
        Close_Det2D_Surface_Window(d);
        Select_Det2D_Pane(d);
      } else {
        // Switching the tool on opens no window yet. That happens when the next drag in the pane
        // is released.
        d.Tool = 2;
        Check_Group({Cmd_Det2D_Cross_Section, Cmd_Det2D_3D}, Cmd_Det2D_3D);
        selection(0);
      }
      return;
    case Cmd_Det2D_Cross_Section:
      if (d.ViewKind == 1) return;
      if (kit::Item_Checked(Cmd_Det2D_Cross_Section)) {
        d.Tool = 0;
        kit::Check_Item(Cmd_Det2D_Cross_Section, false);
        selection(0);
        Close_Det2D_Cut_Window(d);
        Select_Det2D_Pane(d);
      } else {
        d.Tool = 1;
        Check_Group({Cmd_Det2D_Cross_Section, Cmd_Det2D_3D}, Cmd_Det2D_Cross_Section);
        selection(1);
      }
      return;
    default: return;
  }
}

}  // namespace zv
