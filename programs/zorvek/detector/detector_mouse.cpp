// detector_mouse.cpp
// The mouse of the detector mode: zoom band, cross-section line and surface zone, the
// unzoom, the pointer read-out in the status bar, and the OpenGL surface of a zone with
// its own loop.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/opengl.hpp"
#include "kit/windows.hpp"
#include "library/instrument/diffractometer_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Pixel centres therefore lie on whole
// numbers, and pixel 3 reaches from 2.5 up to 3.5.
int32_t Nearest(double x) { return static_cast<int32_t>(std::lround(x)); }

// The pointer in the units of the plot drawn last.
kit::Point_Type To_Plot(const Zorvek_Type& z, const kit::Message_Type& m) {
  const Det2D_State_Type& d = z.Det2D;
  Select_Det2D_Pane(d);
  // Entry 2 holds the plot area when ViewKind is 1, entry 1 that of the image. The area and units
  // set here stay in force after the return, and the drag band drawn next relies on them.
  const int32_t entry = d.ViewKind == 1 ? 2 : 1;
  const Det2D_Setup_Type e = Get_Det2D_Plot_Setup(d, entry);
  kit::Set_Area(e.PG_Area[0], e.PG_Area[2], e.PG_Area[1], e.PG_Area[3]);
  kit::Set_Units(z.Limits.XminPlot, z.Limits.YminPlot, z.Limits.XmaxPlot, z.Limits.YmaxPlot);
  return kit::Graphics_To_User(m.X, m.Y);
}

// Points on the border count as inside.
bool Inside(const Zorvek_Type& z, kit::Point_Type p) {
  const Plot_Limits_Type& l = z.Limits;
  return l.XminPlot <= p.X && p.X <= l.XmaxPlot && l.YminPlot <= p.Y && p.Y <= l.YmaxPlot;
}

void Band(const Det2D_State_Type& d) {
  kit::Set_Colour(kit::Rgb(255, 255, 0));
  // Exclusive-or drawing makes a second call with the same end points erase the first. DragStart,
  // DragEnd and LineSelect must therefore not change between drawing a band and removing it.
  kit::Set_Exclusive_Or(true);
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  if (d.LineSelect == 1) kit::Line(d.DragStart[0], d.DragStart[1], d.DragEnd[0], d.DragEnd[1]);
  else kit::Rectangle(d.DragStart[0], d.DragStart[1], d.DragEnd[0], d.DragEnd[1]);
  kit::Set_Exclusive_Or(false);
}

void Status(const Det2D_State_Type& d, int32_t part, const std::string& text) {
  kit::Set_Status_Text(d.Panes[1], part, text);
}

// The vertical range a zone may cover: pixel rows from 1 to NPixY, or the ends of the axis drawn
// upwards in reciprocal space. That is k when ViewL is set and l otherwise; an empty axis gives
// {0, 0}.
std::array<float, 2> Vertical_Span(const Det2D_State_Type& d) {
  if (!d.Reciprocal) return {1.0f, static_cast<float>(d.NPixY)};
  const std::vector<float>& a = d.ViewL ? d.AxisK : d.AxisL;
  return a.empty() ? std::array<float, 2>{0.0f, 0.0f} : std::array<float, 2>{a.front(), a.back()};
}

void Read_Out(Zorvek_Type& z, kit::Point_Type p) {
  Det2D_State_Type& d = z.Det2D;
  if (d.ViewKind == 1) {
    // Here x counts frames and y is the intensity, so the parts are filled differently and no
    // pixel is looked up.
    Status(d, 1, " Numor= " + orvl::Fortran_Write("(i8)", d.NumorNo));
    Status(d, 2, " Frame= " + orvl::Fortran_Write("(i4)", Nearest(p.X)));
    Status(d, 3, " Int= " + orvl::Fortran_Write("(f10.2)", p.Y));
    return;
  }
  Status(d, 3, " X= " + orvl::Fortran_Write("(f10.4)", p.X));
  Status(d, 4, " Y= " + orvl::Fortran_Write("(f10.4)", p.Y));
  int32_t column = 0, row = 0;
  if (d.Reciprocal) {
    // An empty axis yields 0, which fails the range test below, so no bin is read.
    column = d.AxisX.empty() ? 0 : orvl::Locate_In_Sorted_All(d.AxisX, static_cast<float>(p.X));
    row = d.AxisY.empty() ? 0 : orvl::Locate_In_Sorted_All(d.AxisY, static_cast<float>(p.Y));
  } else {
    column = Nearest(p.X), row = Nearest(p.Y);
  }
  // Only pixels and bins that exist are read.
  if (column >= 1 && column <= d.Image_NX && row >= 1 && row <= d.Image_NY &&
      d.Image.size() >= static_cast<std::size_t>(d.Image_NX) * static_cast<std::size_t>(d.Image_NY)) {
    // The image is stored row by row with columns and rows counted from 1. With Image_NX = 640,
    // column 3 of row 2 is at index 2 + 1 * 640 = 642.
    const float v = d.Image[static_cast<std::size_t>(column - 1) +
                            static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(d.Image_NX)];
    Status(d, 2, " Int= " + orvl::Fortran_Write("(f10.2)", v));
  } else {
    // Clears the part so that the intensity of an earlier position does not stay on display.
    Status(d, 2, "");
  }
  if (!d.HasDetector) return;
  if (d.Reciprocal) {
    // The index that is constant over the picture comes from its axis at the current frame,
    // counted from 1. A frame outside the axis gives 0.
    const auto along = [&](const std::vector<float>& a) {
      return d.CurFrame >= 1 && static_cast<std::size_t>(d.CurFrame) <= a.size() ? a[static_cast<std::size_t>(d.CurFrame - 1)]
                                                                                 : 0.0f;
    };
    const float x = static_cast<float>(p.X), y = static_cast<float>(p.Y);
    // Two indices come straight from the pointer and the third from the frame. With ViewL set, x
    // is h and y is k; with ViewK set, x is h and y is l; otherwise x is k and y is l.
    if (d.ViewL) d.LastHkl = {x, y, along(d.AxisL)};
    else if (d.ViewK) d.LastHkl = {x, along(d.AxisK), y};
    else d.LastHkl = {along(d.AxisH), x, y};
  } else {
    if (d.CurNumor < 1 || static_cast<std::size_t>(d.CurNumor) > d.Numors.size()) return;
    orvl::Geometry_Vector z1{};
    orvl::Get_Z1_From_Numor_Pixel(column, row, d.CurFrame, d.Numors[static_cast<std::size_t>(d.CurNumor - 1)], z1);
    const auto& m = orvl::Current_Orientation.ub_inv;
    // The pixel and frame were turned into the vector z1, and multiplying by the inverse of the UB
    // matrix gives h, k and l as real numbers.
    for (std::size_t i = 0; i < 3; ++i) d.LastHkl[i] = m[i][0] * z1[0] + m[i][1] * z1[1] + m[i][2] * z1[2];
  }
  Status(d, 1, " Last (h,k,l)-real :" + orvl::Fortran_Write("(3f10.3)", d.LastHkl[0], d.LastHkl[1], d.LastHkl[2]));
}

// The zone of a drag, clipped to the picture.
std::array<float, 4> Zone_Of(const Zorvek_Type& z, double xs, double ys, double xe, double ye) {
  const Plot_Limits_Type& l = z.Limits;
  // A drag no wider than 0.02 in x counts as a click and selects all of the current plot.
  // Otherwise the corners are sorted, so a drag from (50, 80) to (20, 10) gives {20, 50, 10, 80}
  // if that lies within the limits.
  if (std::fabs(xe - xs) <= 0.02) return {l.XminPlot, l.XmaxPlot, l.YminPlot, l.YmaxPlot};
  const std::array<float, 2> v = Vertical_Span(z.Det2D);
  return {std::max(l.XminPlot, static_cast<float>(std::min(xs, xe))), std::min(l.XmaxPlot, static_cast<float>(std::max(xs, xe))),
          std::max(v[0], static_cast<float>(std::min(ys, ye))), std::min(v[1], static_cast<float>(std::max(ys, ye)))};
}

int32_t Open_Side_Window() {
  kit::Window_Layout layout;
  layout.Width = 220;
  layout.Height = 280;
  return kit::Open_Child_Window(layout);
}

void Release(Zorvek_Type& z, kit::Point_Type p) {
  Det2D_State_Type& d = z.Det2D;
  kit::Set_Report(kit::Report_Kind::Release, false);
  d.Dragging = false;
  // Drawn a second time, the band disappears. This comes before the test below so that a drag
  // released outside the plot leaves no band behind.
  Band(d);
  if (!Inside(z, p)) return;
  if (d.ViewKind == 1) {
    Calc_Det2D_Cut(d);
    Plot_Det2D_Cut(z);
    return;
  }
  const double xs = d.DragStart[0], ys = d.DragStart[1];
  switch (d.Tool) {
    case 0: {
      z.Plot.PlotZone = Zone_Of(z, xs, ys, p.X, p.Y);
      const auto& q = z.Plot.PlotZone;
      Draw_Det2D_Image(z, q[0], q[1], q[2], q[3]);
      return;
    }
    case 1: {
      // A press and release at nearly the same point has no direction, so all the cut points are
      // set to zero.
      if (std::hypot(p.X - xs, p.Y - ys) <= 1e-4) {
        for (auto& c : d.CutPoints) c = {0.0f, 0.0f};
      } else {
        for (std::size_t i = 0; i < 50; ++i) {
          // Dividing by 49 puts the first of the 50 points on the start and the last on the end. A
          // line from x = 10 to x = 59 is sampled in steps of 1.
          const double t = static_cast<double>(i) / 49.0;
          d.CutPoints[i] = {static_cast<float>(xs + t * (p.X - xs)), static_cast<float>(ys + t * (p.Y - ys))};
        }
      }
      // An open cut window is reused, so a new line replaces the old cut.
      if (d.CutWindow <= 0) d.CutWindow = Open_Side_Window();
      Build_Contour_Image(z);
      kit::Draw_On_Window(d.CutWindow);
      Calc_Det2D_Cut(d);
      Plot_Det2D_Cut(z);
      d.Drawn = true;
      // The cut was drawn in the side window; the pane and its units must be back in force before
      // the next band or read-out.
      Select_Det2D_Pane(d);
      Apply_Det2D_Plot_Setup(d, 1);
      return;
    }
    case 2: {
      z.Plot.PlotZone = Zone_Of(z, xs, ys, p.X, p.Y);
      if (d.SurfaceWindow <= 0) d.SurfaceWindow = Open_Side_Window();
      // The heights of the surface are read from the image, so the picture is built before the
      // surface.
      Build_Contour_Image(z);
      Show_Zone_Surface_GL(z);
      return;
    }
    default: return;
  }
}

// ---- The surface of the zone ----

void Surface_Eye(const Det2D_State_Type& d, double distance, const std::array<double, 2>& centre) {
  // Elements 8 to 10 are the third column of the rotation, the direction from the centre to the
  // eye. If they are 0, 0, 1, a distance of 300 and a centre of (50, 40) put the eye at (50, 40,
  // 300), looking straight down.
  const std::array<double, 3> eye{distance * d.Rotation[8], distance * d.Rotation[9], distance * d.Rotation[10]};
  kit::Model3D_View({eye[0] + centre[0], eye[1] + centre[1], eye[2]}, {centre[0], centre[1], 0.0});
}

void Surface_Draw(const Det2D_State_Type& d, double distance, const std::array<double, 2>& centre) {
  // Rendering goes to the current OpenGL view, so it is selected first; the finished picture
  // appears when the buffers are swapped.
  kit::Make_GL_Current(d.SurfaceView);
  Surface_Eye(d, distance, centre);
  kit::Model3D_Show(static_cast<int32_t>(kit::Render_Method::Gouraud));
  kit::Swap_GL_Buffers();
}

}  // namespace

// A left press in the plot starts a drag, moves redraw the band and the read-out, and the release
// hands over to Release, which zooms, cuts or shows a surface according to the tool. A right press
// closes the side window it falls in, or returns the image to its full range.
void Ihand_Det2D_Mouse(Zorvek_Type& z, const kit::Message_Type& m) {
  Det2D_State_Type& d = z.Det2D;
  // Nothing is pointed at before the mode drew its first picture.
  if (!d.Drawn) return;
  // Handled before the pane test and To_Plot, because right presses in the side windows count too
  // and need no plot coordinates.
  if (m.Kind == kit::Message_Kind::Press && m.Value == kit::Button_Right) {
    if (m.Window == d.CutWindow && d.CutWindow > 0) {
      Close_Det2D_Cut_Window(d);
    } else if (m.Window == d.SurfaceWindow && d.SurfaceWindow > 0) {
      Close_Det2D_Surface_Window(d);
    } else if (m.Window == d.Panes[1] && d.ViewKind == 0) {
      if (d.Reciprocal) {
        if (d.AxisX.empty() || d.AxisY.empty()) return;
        z.Plot.PlotZone = {d.AxisX.front(), d.AxisX.back(), d.AxisY.front(), d.AxisY.back()};
      } else {
        z.Plot.PlotZone = {1.0f, static_cast<float>(d.NPixX), 1.0f, static_cast<float>(d.NPixY)};
      }
      const auto& q = z.Plot.PlotZone;
      Draw_Det2D_Image(z, q[0], q[1], q[2], q[3]);
    }
    return;
  }
  if (m.Window != d.Panes[1]) return;
  const kit::Point_Type p = To_Plot(z, m);
  switch (m.Kind) {
    case kit::Message_Kind::Press:
      if (m.Value != kit::Button_Left || !Inside(z, p)) return;
      kit::Set_Report(kit::Report_Kind::Release, true);
      d.Dragging = true;
      // Start and end are equal at first, so the band drawn here is the one the first move erases.
      d.DragStart = d.DragEnd = {p.X, p.Y};
      Band(d);
      return;
    case kit::Message_Kind::Move:
      if (d.Dragging) {
        // The old band must be erased before DragEnd changes; afterwards its end points would be
        // lost and it would stay on the screen.
        Band(d);
        d.DragEnd = {p.X, p.Y};
        Band(d);
      }
      if (!Inside(z, p)) {
        for (int32_t part = 1; part <= 4; ++part) Status(d, part, "");
        return;
      }
      Read_Out(z, p);
      return;
    case kit::Message_Kind::Release:
      if (d.Dragging) Release(z, p);
      return;
    default: return;
  }
}

// Turns the zone into a grid of vertices with the intensity as height, and facets between them. On
// failure both counts stay 0 and the result is false.
bool Build_Zone_Surface(Zorvek_Type& z, int32_t& vertices, int32_t& facets) {
  Det2D_State_Type& d = z.Det2D;
  vertices = facets = 0;
  const auto& q = z.Plot.PlotZone;
  // The zone is rounded to whole pixels and cut to those that exist both on the detector and in
  // the image.
  const int32_t x1 = std::max(1, Nearest(q[0])), x2 = std::min(Nearest(q[1]), std::min(d.NPixX, d.Image_NX));
  const int32_t y1 = std::max(1, Nearest(q[2])), y2 = std::min(Nearest(q[3]), std::min(d.NPixY, d.Image_NY));
  const int32_t a = x2 - x1, b = y2 - y1;
  kit::Model3D_New(std::max(0, (a + 1) * (b + 1)), std::max(0, a * b));
  // At least three cells are needed in each direction: columns 10 to 13 give a = 3 and pass,
  // columns 10 to 12 give a = 2 and are refused.
  if (a <= 2 || b <= 2 || d.Image.size() < static_cast<std::size_t>(d.Image_NX) * static_cast<std::size_t>(d.Image_NY)) {
    Info_Message("You need to increase the zone to PLOT");
    return false;
  }
  std::vector<float> vx, vy, vz;
  // Columns run fastest, which the vertex numbers of the facets below depend on.
  for (int32_t j = y1; j <= y2; ++j)
    for (int32_t i = x1; i <= x2; ++i) {
      vx.push_back(static_cast<float>(i));
      vy.push_back(static_cast<float>(j));
      vz.push_back(d.Image[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(d.Image_NX)]);
    }
  kit::Model3D_Vertices(vx, vy, vz);
  for (int32_t r = 0; r < b; ++r)
    for (int32_t c = 0; c < a; ++c) {
      // Vertices count from 1, with a + 1 in each row. For a = 3, r = 1 and c = 2, v is 7 and the
      // facet is 7, 8, 12, 11, going round the cell without crossing.
      const int32_t v = r * (a + 1) + c + 1;
      kit::Model3D_Facet({v, v + 1, v + a + 2, v + a + 1}, 1);
    }
  kit::Model3D_Material(1, 16711680);
  vertices = static_cast<int32_t>(vx.size());
  facets = a * b;
  return true;
}

// Opens the view if there is none, builds the surface, draws it and stays in its own message loop
// until the surface window is closed. If OpenGL cannot start or the zone is too small it returns
// at once and leaves the window open.
void Show_Zone_Surface_GL(Zorvek_Type& z) {
  Det2D_State_Type& d = z.Det2D;
  if (d.SurfaceWindow <= 0) return;
  if (d.SurfaceView <= 0) d.SurfaceView = kit::Open_GL_Window(d.SurfaceWindow);
  if (d.SurfaceView <= 0) {
    Error_Message("OpenGL cannot start for the surface window");
    return;
  }
  kit::Make_GL_Current(d.SurfaceView);
  int32_t width = 0, height = 0;
  kit::GL_Size(d.SurfaceView, width, height);
  // A drag over the full width turns the surface by 180 degrees. In a view 360 pixels wide, 90
  // pixels give 45 degrees; the lower bound of 1 prevents a division by zero.
  const double per_pixel = 180.0 / std::max(width, 1);
  int32_t nv = 0, nf = 0;
  if (!Build_Zone_Surface(z, nv, nf)) {
    Select_Det2D_Pane(d);
    return;
  }
  float zmax = d.Image.empty() ? -3.4028235e38f : *std::max_element(d.Image.begin(), d.Image.end());
  // The starting distance follows the highest value of the whole image, not just of the zone: a
  // maximum of 100 puts the eye at 300.
  double distance = 3.0 * zmax;
  // The transform in force is kept in RotationBase and put back once Rotation has its starting
  // value. Drags then build up in Rotation alone, which Surface_Eye uses to place the eye.
  d.RotationBase = kit::Model3D_Transform();
  kit::Model3D_Set_Transform();
  d.Rotation = kit::Model3D_Transform();
  kit::Model3D_Set_Transform(d.RotationBase);
  const auto& q = z.Plot.PlotZone;
  const std::array<double, 2> centre{q[0] + (q[1] - q[0]) / 2.0, q[2] + (q[3] - q[2]) / 2.0};
  Surface_Draw(d, distance, centre);
  bool dragging = false;
  kit::Message_Type m;
  for (;;) {
    kit::Wait_Message(m);
    // Messages of other windows are taken from the queue and dropped, so the pane does not react
    // while the surface is shown.
    if (m.Window != d.SurfaceWindow) continue;
    switch (m.Kind) {
      case kit::Message_Kind::Press:
        if (m.Value == kit::Button_Left) {
          d.PointerLast = {m.Pixel_X, m.Pixel_Y};
          dragging = true;
          kit::Set_Report(kit::Report_Kind::Release, true);
        } else if (m.Value == kit::Wheel_Up || m.Value == kit::Wheel_Down) {
          // The wheel moves the eye in steps of 5, no nearer than 10 and no farther than 500: from
          // 12 one step up gives 10, and from 498 one step down gives 500.
          distance = m.Value == kit::Wheel_Up ? std::max(distance - 5.0, 10.0) : std::min(distance + 5.0, 500.0);
          Surface_Draw(d, distance, centre);
        }
        break;
      case kit::Message_Kind::Release:
        if (m.Value == kit::Button_Left) dragging = false;
        break;
      case kit::Message_Kind::Move:
        if (!dragging) break;
        // The accumulated rotation is loaded, turned by the pointer's movement since the last
        // message and stored again. Restoring RotationBase before drawing keeps the model itself
        // unturned, so the eye moves instead.
        kit::Model3D_Set_Transform(d.Rotation);
        d.Pointer = {m.Pixel_X, m.Pixel_Y};
        kit::Model3D_Rotate(2, (d.PointerLast[0] - d.Pointer[0]) * per_pixel);
        kit::Model3D_Rotate(1, (d.Pointer[1] - d.PointerLast[1]) * per_pixel);
        d.PointerLast = d.Pointer;
        d.Rotation = kit::Model3D_Transform();
        kit::Model3D_Set_Transform(d.RotationBase);
        Surface_Draw(d, distance, centre);
        break;
      case kit::Message_Kind::Expose:
      case kit::Message_Kind::Resize: Surface_Draw(d, distance, centre); break;
      case kit::Message_Kind::Close_Request:
        // The way out of the loop: the view and window are closed and the pane is the drawing
        // target again before the mode's own loop resumes.
        Close_Det2D_Surface_Window(d);
        Select_Det2D_Pane(d);
        return;
      default: break;
    }
  }
}

}  // namespace zv
