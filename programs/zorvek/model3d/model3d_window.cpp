// model3d_window.cpp
// The 3-D model window: its opening, message loop, menu commands (render methods, light
// and view, scale, smoothing, colours, animation, saving and printing) and closing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/opengl.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/engine/printing.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/model3d/model3d.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

constexpr double Deg = std::numbers::pi / 180.0;

// Angles and distances are the values that are kept; Eye and Light are derived from them. Call
// this after changing any of them and before Redraw_Model3D, which uses only the derived
// positions.
void Compute_Positions(Model3D_State_Type& s) {
  s.Eye = Model3D_Position(s.Eye_Elevation, s.Eye_Rotation, s.Eye_Distance);
  s.Light = Model3D_Position(s.Light_Elevation, s.Light_Rotation, s.Light_Distance);
}

// Ticks the item of the current method and clears the other five, so the menu acts like a group of
// radio buttons.
void Render_Checks(int32_t method) {
  for (int32_t c = 0; c <= 5; ++c) kit::Check_Item(Cmd_M3D_Render0 + c, c == method);
}

// The dialog is modal, so nothing changes until it ends. Cancel leaves the three factors alone.
void Scale_Dialog(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  kit::Load_Dialog(Dialog_Model3D_Scale);
  kit::Select_Dialog(Dialog_Model3D_Scale);
  kit::Put_Real(1308, s.Scale_X, "F4.2");
  kit::Put_Real(1309, s.Scale_Y, "F4.2");
  kit::Put_Real(1310, s.Scale_Z, "F4.2");
  kit::Show_Modal(Dialog_Model3D_Scale);
  if (kit::Dialog_Result() == kit::Id_Ok) {
    kit::Select_Dialog(Dialog_Model3D_Scale);
    double x = 0, y = 0, w = 0;
    // Evaluation stops at the first field that cannot be read, and the whole entry is then
    // refused.
    const bool read = kit::Get_Real(1308, x) && kit::Get_Real(1309, y) && kit::Get_Real(1310, w);
    // Factors from 0.2 to 5 are accepted, both ends included. The small margin keeps a typed limit
    // from failing through rounding in the conversion.
    const auto ok = [](double v) { return v >= 0.2 - 1e-9 && v <= 5.0 + 1e-9; };
    if (read && ok(x) && ok(y) && ok(w)) {
      // The three factors are taken together or not at all. They go into the surface when it is
      // built, so the build comes before the redraw.
      s.Scale_X = x, s.Scale_Y = y, s.Scale_Z = w;
      Build_Model3D_Surface(z);
      Redraw_Model3D(z);
    } else {
      Error_Message("Invalid value. Try again.");
    }
  }
  kit::Unload_Dialog(Dialog_Model3D_Scale);
}

void Save_W3d(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Information,
                   "The image will be saved as a .w3d 3-D model file, which the model files of this program use. "
                   "The model can be opened again, turned and saved in other formats.",
                   "Information");
  kit::File_Request r;
  r.Mode = kit::File_Mode::Save;
  r.Title = "Save 3D model file";
  r.Filter = "3D model files|*.w3d|";
  r.Name = s.W3d_File;
  const std::vector<std::string> names = kit::Ask_File(r);
  if (names.empty()) return;
  // "a.obj" becomes "a.w3d". The result is kept in the state at once, so it is proposed the next
  // time even if this save is refused below.
  s.W3d_File = Model3D_W3d_Name(names.front());
  // A name whose extension the program put asks before it replaces a file of that name.
  const bool chosen = s.W3d_File == orvl::Trim_Text(names.front());
  if (!kit::May_Write_File(z.Written, s.W3d_File, chosen ? kit::Written_Name::Chosen : kit::Written_Name::Program,
                           "3D model file"))
    return;
  // The view of the model window is made current before the save, which is not told which view to
  // use.
  kit::Make_GL_Current(s.View);
  if (!kit::Save_W3d(s.W3d_File))
    Error_Message("The 3D model could not be written to " + s.W3d_File + " (" + kit::Kit_Error_Text() + ")");
}

// Under LINU and MACO the output goes to a PostScript file whose name is asked for; under WIND the
// path stays empty when the printer is opened. Any other system code is refused.
void Print_Model(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  const std::string os = orvl::Trim_Text(z.Config.OpSystem);
  std::string path;
  if (os == "LINU" || os == "MACO") {
    s.Hardcopy_File = "filename.ps";
    kit::Load_Dialog(Dialog_Hardcopy);
    kit::Select_Dialog(Dialog_Hardcopy);
    kit::Put_Text(Field_Hardcopy_File, s.Hardcopy_File);
    kit::Show_Modal(Dialog_Hardcopy);
    const bool ok = kit::Dialog_Result() == kit::Id_Ok;
    kit::Select_Dialog(Dialog_Hardcopy);
    // The name has to be read while the dialog is still loaded. Cancel is acted on only after
    // unloading, so both ways out release the dialog.
    if (ok) s.Hardcopy_File = orvl::Trim_Text(kit::Get_Text(Field_Hardcopy_File));
    kit::Unload_Dialog(Dialog_Hardcopy);
    if (!ok) return;
    if (orvl::Trim_Text(s.Hardcopy_File).empty()) {
      Error_Message("Incorrect Filename ");
      return;
    }
    path = orvl::Trim_Text(s.Hardcopy_File);
    if (!kit::May_Write_File(z.Written, path, kit::Written_Name::Typed, "PostScript file")) return;
  } else if (os != "WIND") {
    Error_Message("Error detecting the Operating System");
    return;
  }
  if (!kit::Open_Printer(s.Window, path)) {
    Error_Message(kit::Hardcopy_Message());
    return;
  }
  // Printing draws the model anew, so the context, light and eye are set as for the screen before
  // the model goes out with the current render method. The plot title follows while the output is
  // still open.
  kit::Make_GL_Current(s.View);
  kit::Model3D_Light(s.Light[0], s.Light[1], s.Light[2]);
  kit::Model3D_Eye(s.Eye[0], s.Eye[1], s.Eye[2]);
  kit::Model3D_Hardcopy(s.Render);
  Draw_Plot_Title(z);
  // Closing can fail too, so its result is reported as well.
  if (!kit::Close_Hardcopy()) Error_Message(kit::Kit_Error_Text());
}

void Info_Dialog() {
  const kit::Model3D_Info_Type info = kit::Model3D_Info();
  kit::Load_Dialog(Dialog_Model3D_Info);
  kit::Select_Dialog(Dialog_Model3D_Info);
  kit::Put_Integer(1246, info.Vertices);
  kit::Put_Integer(1261, info.Facets);
  kit::Put_Integer(1312, info.Vertex_Capacity);
  kit::Put_Integer(1313, info.Facet_Capacity);
  kit::Show_Modal(Dialog_Model3D_Info);
  kit::Unload_Dialog(Dialog_Model3D_Info);
}

void About_Dialog(const Zorvek_Type& z) {
  kit::Load_Dialog(Dialog_About);
  kit::Select_Dialog(Dialog_About);
  kit::Put_Text(About_Title, orvl::Trim_Text(z.Config.Prog_Title));
  // The version is padded to 30 columns so that the date starts in column 31; the whole text is
  // cut at 60.
  kit::Put_Text(About_Version, (orvl::Pad_Text(z.Config.Prog_Version, 30) + z.Config.Prog_Date).substr(0, 60));
  kit::Show_Modal(Dialog_About);
  kit::Unload_Dialog(Dialog_About);
}

// Works on the model colour or the edge colour, whichever the caller passes by reference. Leaving
// the colour choice without an answer changes nothing and skips the rebuild.
void Choose_Colour(Zorvek_Type& z, int32_t& colour) {
  const std::optional<int32_t> c = kit::Ask_Colour(colour);
  if (!c) return;
  colour = *c;
  Build_Model3D_Surface(z);
  Redraw_Model3D(z);
}

// Undoes Model3D_Main in order: the timer, the OpenGL view, then the window that holds it. After
// that the main window becomes the drawing target and its plot mode is set up again.
void Close_Model3D(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  // The animation ends with its window.
  kit::Stop_Timer(1);
  if (s.View > 0) kit::Release_GL(s.View);
  // With the view at 0, Redraw_Model3D returns at once, so a late call draws nothing.
  s.View = 0;
  kit::Close_Window(s.Window);
  s.Window = 0;
  s.Open = false;
  kit::Select_Window(kit::Main_Window);
  kit::Draw_On_Window(kit::Main_Window);
  const std::string mode = orvl::Trim_Text(z.Plot.PlotMode);
  // PlotMode still holds the mode of the main window, since the 3-D window does not change it in
  // this code. A mode outside this list ends in a fault, so a new plot mode from which the model
  // can be opened needs a branch here.
  if (mode == "multi") {
    Set_Mode_multi(z);
  } else if (mode == "multi_log") {
    const bool log = true;
    Set_Mode_multi(z, &log);
  } else if (mode == "graph2dcontour" || mode == "graph_2dcontour") {
    Set_Mode_graph2dcontour(z);
  } else if (mode == "graph2dcontour_log") {
    Set_Mode_graph2dcontour_log(z);
  } else if (mode == "graph3d") {
    Set_Mode_graph3d(z);
  } else if (mode == "graph3dsurf") {
    Set_Mode_graph3dsurf(z);
  } else {
    throw Zorvek_Fault("Fault: /vkz_3dmodel/Model3D_Main/019");
  }
  Update_Recent_Files_Menu(z.Config);
  // Drawn last, once the main window is selected and its mode is set.
  Plot_Draw_Mode(z);
}

}  // namespace

// Y points up, and rotation 0 looks along Z. The opening view (elevation 22.5, rotation -45,
// distance 20) gives about (-13.07, 7.65, 13.07). The length of the result is the size of the
// distance.
std::array<double, 3> Model3D_Position(double elevation, double rotation, double distance) {
  const double e = elevation * Deg, r = rotation * Deg;
  return {distance * std::cos(e) * std::sin(r), distance * std::sin(e), distance * std::cos(e) * std::cos(r)};
}

// Past either end the angle goes on from the opposite one: 180 with step 5 gives -175, and -180
// with step -5 gives 175. The result stays within -180 to 180, the range of the rotation bar, as
// long as the step is small.
double Model3D_Spin(double rotation, double step) {
  double r = rotation + step;
  if (r > 180.0) r = -180.0 + step;
  if (r < -180.0) r = 180.0 + step;
  return r;
}

// A dot counts as the start of an extension only behind the last slash: "a.b.dat" becomes
// "a.b.w3d", while "run.1/model" becomes "run.1/model.w3d".
std::string Model3D_W3d_Name(const std::string& name) {
  const std::string n = orvl::Trim_Text(name);
  const std::size_t dot = n.find_last_of('.');
  const std::size_t slash = n.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return n.substr(0, dot + 1) + "w3d";
  return n + ".w3d";
}

void Redraw_Model3D(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  // Covers calls before the view exists and after it was released.
  if (s.View <= 0) return;
  kit::Select_Window(s.Window);
  kit::Make_GL_Current(s.View);
  // Colour, light, eye and background are set before the model is shown. The labels are drawn over
  // it, and the buffers are swapped last so that the finished picture appears in one step.
  kit::Set_Colour(s.Edge_Colour);
  kit::Model3D_Light(s.Light[0], s.Light[1], s.Light[2]);
  kit::Model3D_Eye(s.Eye[0], s.Eye[1], s.Eye[2]);
  glClearColor(192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1.0f);
  kit::Model3D_Show(s.Render);
  Draw_Model3D_Labels(z);
  kit::Swap_GL_Buffers();
}

// Returns only when the window has closed or could not be opened, so the caller waits in this
// message loop meanwhile.
void Model3D_Main(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  kit::Window_Layout layout;
  layout.Title = orvl::Trim_Text(z.Config.Prog_Title) + " " + orvl::Trim_Text(z.Config.Prog_Version);
  layout.X = 0;
  layout.Y = 0;
  layout.Width = 800;
  layout.Height = 600;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = Model3D_Menu;
  s.Window = kit::Open_Child_Window(layout);
  if (s.Window < 0) {
    Error_Message("The window of the 3D model cannot be opened");
    return;
  }
  kit::Select_Window(s.Window);
  kit::Set_Status_Parts(s.Window, {4500, 1500, 1500, 1500, 1500});
  // Greys "Wireframe / Hidden lines" and "Lit / Phong shading", which leaves four render methods
  // to choose from.
  kit::Grey_Item(40051, true);
  kit::Grey_Item(40055, true);
  kit::Set_Status_Text(s.Window, 5, "Model 3D");
  const std::array<double, 4>& wu = z.Limits.WinUnits;
  s.Units = {wu[0], wu[1], wu[2], wu[3]};
  s.View = kit::Open_GL_Window(s.Window);
  // Without OpenGL the new window is closed again and the main window selected before the error is
  // shown.
  if (s.View <= 0) {
    kit::Close_Window(s.Window);
    kit::Select_Window(kit::Main_Window);
    Error_Message("OpenGL cannot start for the 3D model window");
    return;
  }
  s.Open = true;
  // Render method, light, view and scale start afresh at each opening. Colours, file names and the
  // animation step are not reset and carry over from the previous one.
  s.Render = 4;
  Render_Checks(4);
  s.Light_Elevation = 45, s.Light_Rotation = 0, s.Light_Distance = 12;
  s.Eye_Elevation = 22.5, s.Eye_Rotation = -45, s.Eye_Distance = 20;
  s.Scale_X = s.Scale_Y = s.Scale_Z = 1.0;
  s.Dragging = false;
  Compute_Positions(s);
  // The surface is built from the grid, so the smoothing has to come first and the redraw last.
  Smooth_Model3D_Grid(z);
  Build_Model3D_Surface(z);
  Redraw_Model3D(z);
  kit::Message_Type m;
  for (;;) {
    kit::Wait_Message(m);
    if (!Model3D_Dispatch(z, m)) break;
  }
}

// False is returned only right after Close_Model3D, which tells the loop to stop; an ignored
// message returns true.
bool Model3D_Dispatch(Zorvek_Type& z, const kit::Message_Type& m) {
  Model3D_State_Type& s = z.Model3D;
  // Handled before the window test below, so a tick is served whichever window it names.
  if (m.Kind == kit::Message_Kind::Timer) {
    if (m.Value != 1) return true;
    s.Eye_Rotation = Model3D_Spin(s.Eye_Rotation, s.Animation_Step);
    s.Int_Eye_Rotation = static_cast<int32_t>(s.Eye_Rotation);
    Compute_Positions(s);
    Redraw_Model3D(z);
    return true;
  }
  if (m.Window != s.Window) return true;
  switch (m.Kind) {
    case kit::Message_Kind::Press:
      // Release and move reports are asked for only once a drag begins. The starting point is
      // stored so that the first move turns by its own distance alone.
      if (m.Value == kit::Button_Left) {
        kit::Set_Report(kit::Report_Kind::Release, true);
        kit::Set_Report(kit::Report_Kind::Move, true);
        s.Last_X = m.X, s.Last_Y = m.Y;
        s.Dragging = true;
      } else if (m.Value == kit::Wheel_Up || m.Value == kit::Wheel_Down) {
        // Each wheel step changes the distance by 1, held between 2 and 30 as on the distance bar.
        s.Eye_Distance = m.Value == kit::Wheel_Up ? std::min(30.0, s.Eye_Distance + 1) : std::max(2.0, s.Eye_Distance - 1);
        s.Int_Eye_Distance = static_cast<int32_t>(s.Eye_Distance);
        Compute_Positions(s);
        Redraw_Model3D(z);
      }
      return true;
    case kit::Message_Kind::Release:
      // Move reports are not switched off here; clearing Dragging is what makes later moves have
      // no effect.
      kit::Set_Report(kit::Report_Kind::Release, false);
      s.Dragging = false;
      return true;
    case kit::Message_Kind::Move: {
      if (!s.Dragging) return true;
      // Pointer positions are fractions of the window: a drag across all of it turns by 180 degrees.
      s.Eye_Rotation += (s.Last_X - m.X) * 180.0;
      s.Eye_Elevation += (s.Last_Y - m.Y) * 180.0;
      while (s.Eye_Rotation > 180.0) s.Eye_Rotation -= 360.0;
      while (s.Eye_Rotation < -180.0) s.Eye_Rotation += 360.0;
      // An elevation of 80 with an upward turn of 18 gives 98 and is set to 89.9, so the eye never
      // reaches the pole, where the rotation has no effect.
      if (s.Eye_Elevation >= 90.0) s.Eye_Elevation = 89.9;
      if (s.Eye_Elevation <= -90.0) s.Eye_Elevation = -89.9;
      // Each move turns by the difference from the previous one, so the reference point has to
      // follow the pointer.
      s.Last_X = m.X, s.Last_Y = m.Y;
      s.Int_Eye_Rotation = static_cast<int32_t>(s.Eye_Rotation);
      s.Int_Eye_Elevation = static_cast<int32_t>(s.Eye_Elevation);
      Compute_Positions(s);
      Redraw_Model3D(z);
      return true;
    }
    case kit::Message_Kind::Expose:
    case kit::Message_Kind::Resize: Redraw_Model3D(z); return true;
    case kit::Message_Kind::Close_Request: Close_Model3D(z); return false;
    // Menu commands leave the switch and are served below.
    case kit::Message_Kind::Command: break;
    default: return true;
  }
  const int32_t c = m.Value;
  if (c >= Cmd_M3D_Render0 && c <= Cmd_M3D_Render0 + 5) {
    // Command 40054 gives method 4, the one the window opens with.
    s.Render = c - Cmd_M3D_Render0;
    Render_Checks(s.Render);
    Redraw_Model3D(z);
    return true;
  }
  switch (c) {
    case Cmd_M3D_Save_As:
      kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Information,
                       "This option is not working presently, please use the W3D option.", "Information");
      return true;
    case Cmd_M3D_Save_W3d: Save_W3d(z); return true;
    case Cmd_M3D_Print: Print_Model(z); return true;
    case Cmd_M3D_Exit: Close_Model3D(z); return false;
    case Cmd_M3D_Light: Light_Position_Dialog(z); return true;
    case Cmd_M3D_View: View_Position_Dialog(z); return true;
    case Cmd_M3D_Scale: Scale_Dialog(z); return true;
    case Cmd_M3D_LowPass:
      Smooth_Model3D_Grid(z);
      Build_Model3D_Surface(z);
      Redraw_Model3D(z);
      return true;
    case Cmd_M3D_Colour: Choose_Colour(z, s.Model_Colour); return true;
    case Cmd_M3D_Edge_Colour: Choose_Colour(z, s.Edge_Colour); return true;
    case Cmd_M3D_Play_High:
    case Cmd_M3D_Play_Medium:
    case Cmd_M3D_Play_Low:
      // Degrees per tick. Choosing a speed also makes the step positive, so a direction chosen
      // before has to be chosen again.
      s.Animation_Step = c == Cmd_M3D_Play_High ? 5.0 : (c == Cmd_M3D_Play_Medium ? 2.0 : 1.0);
      kit::Start_Timer(1, 30);
      return true;
    // The two direction commands change only the sign of the step and keep the speed. They do not
    // start the timer, so on a still model they take effect at the next tick, if one comes.
    case Cmd_M3D_Clockwise: s.Animation_Step = std::fabs(s.Animation_Step); return true;
    case Cmd_M3D_Anti_Clockwise: s.Animation_Step = -std::fabs(s.Animation_Step); return true;
    case Cmd_M3D_Stop: kit::Stop_Timer(1); return true;
    case Cmd_M3D_Web: {
      // The browser is started on the address as its argument, without a shell.
      const std::string browser = orvl::Trim_Text(z.Config.Browser_Exe);
      // With no browser configured the command does nothing and gives no message.
      if (browser.empty()) return true;
      kit::Run_Request r;
      r.Arguments = {browser, orvl::Trim_Text(z.Config.Prog_WebPage)};
      // The program does not wait for the browser, so the model window goes on serving messages;
      // only a failed start is reported.
      r.Wait = false;
      const kit::Run_Result result = kit::Run_Program(r);
      if (!result.Started) Error_Message(result.Message);
      return true;
    }
    case Cmd_M3D_Info: Info_Dialog(); return true;
    case Cmd_M3D_About: About_Dialog(z); return true;
    default: return true;
  }
}

}  // namespace zv
