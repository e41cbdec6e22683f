// model3d_dialogs.cpp
// The light and view dialogs of the 3-D model window, with their schematic pictures; the
// menu and dialogs of the window.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/model3d/model3d.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Popup_Item;
using kit::Separator_Item;

// Angles are kept in degrees throughout, while the standard sine and cosine take radians.
constexpr double Deg = std::numbers::pi / 180.0;

// Two decimals, with the blanks of the eight-column field trimmed: 7.654 is shown as 7.65.
std::string Shown(double v) { return orvl::Trim_Text(orvl::Fortran_Write("(f8.2)", v)); }

/// The picture of a dialog: top view with the rotation, side view with the elevation.
void Draw_Position_Picture(const Zorvek_Type& z, int32_t field, int32_t background, int32_t marker, double rotation,
                           double elevation) {
  // Both views share one space of 300 by 100 units: the top view is centred at (75, 50), the side
  // view at (225, 50), each with radius 40. The picture is drawn into PNG bytes first and then
  // handed to the dialog field.
  std::vector<uint8_t> png = kit::Drawn_Png(300, 100, [&] {
    kit::Set_Area(0, 0, 1, 1);
    kit::Set_Units(0, 0, 300, 100);
    kit::Clear_Target(background);
    kit::Set_Colour(0);
    kit::Set_Fill(kit::Fill_Kind::Hollow);
    kit::Rectangle(0, 0, 150, 100);
    kit::Rectangle(150, 0, 300, 100);
    kit::Line(75, 5, 75, 95);
    kit::Line(20, 50, 130, 50);
    kit::Text_Style_Type t;
    t.Width = 0.04;
    t.Height = 0.16;
    kit::Set_Text_Style(t);
    kit::Text(135, 60, "+X");
    kit::Text(100, 10, "+Z");
    kit::Text(205, 90, "+Y");
    kit::Text(205, 10, "-Y");
    kit::Circle(75, 50, 40);
    std::vector<double> ax, ay;
    // 37 points in steps of 5 degrees, from 270 to 450: the arc starts at (225, 10) by the -Y
    // label, passes (265, 50) at k = 18 and ends at (225, 90) by +Y. Half a circle is enough
    // because elevations stay between -90 and 90.
    for (int32_t k = 0; k <= 36; ++k) {
      const double a = (270.0 + 5.0 * k) * Deg;
      ax.push_back(225 + 40 * std::cos(a));
      ay.push_back(50 + 40 * std::sin(a));
    }
    kit::Polyline(ax, ay);
    // The model stands as a box of 12 by 8 units in the centre of each view, filled in the model
    // colour and then outlined, since fill and outline need separate calls.
    for (double x0 : {69.0, 219.0}) {
      kit::Set_Fill(kit::Fill_Kind::Solid);
      kit::Set_Colour(z.Model3D.Model_Colour);
      kit::Rectangle(x0, 46, x0 + 12, 54);
      kit::Set_Fill(kit::Fill_Kind::Hollow);
      kit::Set_Colour(kit::Rgb(0, 0, 255));
      kit::Rectangle(x0, 46, x0 + 12, 54);
    }
    // The same angle convention as Model3D_Position: rotation 0 puts the marker at (75, 10) on the
    // +Z side, rotation 90 at (115, 50) on the +X side. An elevation of 45 lands near (253.3,
    // 78.3). The distance is not shown, as the marker stays on the circle.
    const std::array<std::array<double, 2>, 2> at{{{75 + 40 * std::sin(rotation * Deg), 50 - 40 * std::cos(rotation * Deg)},
                                                   {225 + 40 * std::cos(elevation * Deg), 50 + 40 * std::sin(elevation * Deg)}}};
    for (const auto& p : at) {
      kit::Set_Fill(kit::Fill_Kind::Solid);
      kit::Set_Colour(marker);
      kit::Circle(p[0], p[1], 5);
      kit::Set_Fill(kit::Fill_Kind::Hollow);
      kit::Set_Colour(kit::Rgb(0, 0, 255));
      kit::Circle(p[0], p[1], 5);
    }
  });
  kit::Put_Picture_Bytes(field, std::move(png), "position.png");
}

// Both positions are derived again from their angles before drawing, so a changed angle or
// distance cannot be drawn with an old position.
void Redraw(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  s.Eye = Model3D_Position(s.Eye_Elevation, s.Eye_Rotation, s.Eye_Distance);
  s.Light = Model3D_Position(s.Light_Elevation, s.Light_Rotation, s.Light_Distance);
  Redraw_Model3D(z);
}

/// Runs a position dialog until its close button: `changed` takes each trackbar move.
void Position_Loop(Zorvek_Type& z, int32_t dialog, const std::function<void(int32_t, int32_t)>& changed,
                   const std::function<void()>& show) {
  // The dialog must already be loaded and filled by the caller; this function unloads it. Field
  // change reports are on only while the loop runs.
  kit::Show_Dialog(dialog, kit::Show_Mode::Semi_Modeless);
  show();
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Message_Type m;
  for (;;) {
    kit::Wait_Message(m);
    // 1257 is the close button of both position dialogs. A close request counts only when it names
    // this dialog, so one for another window does not end the loop.
    if ((m.Kind == kit::Message_Kind::Push_Button && (m.Value == 2 || m.Value == 1257)) ||
        (m.Kind == kit::Message_Kind::Close_Request && m.Window == dialog))
      break;
    // All other messages are taken and dropped here. Model3D_Dispatch does not see them, so a
    // timer tick that arrives in this loop does not turn the model.
    if (m.Kind != kit::Message_Kind::Field_Changed || m.Value != m.Value2) continue;
    kit::Select_Dialog(dialog);
    int32_t v = 0;
    // A field whose value cannot be read changes nothing.
    if (!kit::Get_Integer(m.Value, v)) continue;
    // The order matters: changed stores the value and derives the position, show prints that
    // position and redraws the picture, and only then is the model itself redrawn.
    changed(m.Value, v);
    show();
    Redraw(z);
  }
  kit::Unload_Dialog(dialog);
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
}

// The limits are whole numbers, so a bar hands back whole degrees or whole units of distance.
kit::Field_Resource Track(int32_t id, const std::string& caption, int32_t lo, int32_t hi) {
  kit::Field_Resource f = Field(id, Field_Kind::Track_Bar, caption);
  f.Min = lo;
  f.Max = hi;
  return f;
}

// The size equals that of the image made by Draw_Position_Picture; the two have to change
// together.
kit::Field_Resource Picture(int32_t id) {
  kit::Field_Resource f = Field(id, Field_Kind::Picture);
  f.Width = 300;
  f.Height = 100;
  return f;
}

}  // namespace

// Prints s.Light as it stands, so the position must have been computed before the call. The dialog
// is selected first because the field calls name only a field, not its dialog.
void Show_Light_Position(Zorvek_Type& z) {
  const Model3D_State_Type& s = z.Model3D;
  kit::Select_Dialog(Dialog_Model3D_Light);
  kit::Put_Text(1271, Shown(s.Light[0]));
  kit::Put_Text(1272, Shown(s.Light[1]));
  kit::Put_Text(1293, Shown(s.Light[2]));
  Draw_Position_Picture(z, 1045, kit::Rgb(100, 162, 80), kit::Rgb(220, 220, 220), s.Light_Rotation, s.Light_Elevation);
}

// Works like its counterpart for the light, and also writes rotation and elevation into the status
// bar of the model window, which therefore has to be open.
void Show_View_Position(Zorvek_Type& z) {
  const Model3D_State_Type& s = z.Model3D;
  kit::Select_Dialog(Dialog_Model3D_View);
  kit::Put_Text(1268, Shown(s.Eye[0]));
  kit::Put_Text(1269, Shown(s.Eye[1]));
  kit::Put_Text(1270, Shown(s.Eye[2]));
  kit::Set_Status_Text(s.Window, 3, " Rotation : " + Shown(s.Eye_Rotation));
  kit::Set_Status_Text(s.Window, 4, " Elevation : " + Shown(s.Eye_Elevation));
  Draw_Position_Picture(z, 1311, kit::Rgb(194, 162, 156), kit::Rgb(255, 50, 50), s.Eye_Rotation, s.Eye_Elevation);
}

// Runs until the dialog is closed. The callbacks hold references to z and its state, which outlive
// them because Position_Loop returns only after its last call to them.
void View_Position_Dialog(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  kit::Load_Dialog(Dialog_Model3D_View);
  kit::Select_Dialog(Dialog_Model3D_View);
  // The bars take whole numbers, so the cast drops the fraction: the opening elevation of 22.5
  // shows as 22. The exact value stays in force until that bar is moved.
  s.Int_Eye_Rotation = static_cast<int32_t>(s.Eye_Rotation);
  s.Int_Eye_Elevation = static_cast<int32_t>(s.Eye_Elevation);
  s.Int_Eye_Distance = static_cast<int32_t>(s.Eye_Distance);
  kit::Put_Integer(1265, s.Int_Eye_Rotation);
  kit::Put_Integer(1263, s.Int_Eye_Elevation);
  kit::Put_Integer(1262, s.Int_Eye_Distance);
  s.Eye = Model3D_Position(s.Eye_Elevation, s.Eye_Rotation, s.Eye_Distance);
  Position_Loop(
      z, Dialog_Model3D_View,
      [&s](int32_t field, int32_t v) {
        // At 90 degrees the cosine is zero and the rotation would no longer move the eye, so the
        // elevation is held within 89.9 either way. Dragging in the window keeps to the same
        // limit.
        if (field == 1263) s.Eye_Elevation = std::min(89.9, std::max(-89.9, static_cast<double>(v)));
        else if (field == 1265) s.Eye_Rotation = v;
        else if (field == 1262) s.Eye_Distance = v;
        // Needed before the loop calls show, which prints s.Eye without computing it.
        s.Eye = Model3D_Position(s.Eye_Elevation, s.Eye_Rotation, s.Eye_Distance);
      },
      [&z] { Show_View_Position(z); });
}

// Same course as the view dialog, but with two bars: the light's distance has none and keeps the
// value set when the window opened.
void Light_Position_Dialog(Zorvek_Type& z) {
  Model3D_State_Type& s = z.Model3D;
  kit::Load_Dialog(Dialog_Model3D_Light);
  kit::Select_Dialog(Dialog_Model3D_Light);
  s.Int_Light_Elevation = static_cast<int32_t>(s.Light_Elevation);
  s.Int_Light_Rotation = static_cast<int32_t>(s.Light_Rotation);
  kit::Put_Integer(1258, s.Int_Light_Elevation);
  kit::Put_Integer(1259, s.Int_Light_Rotation);
  s.Light = Model3D_Position(s.Light_Elevation, s.Light_Rotation, s.Light_Distance);
  Position_Loop(
      z, Dialog_Model3D_Light,
      [&s](int32_t field, int32_t v) {
        // No limit is applied here; the bar itself runs only from -89 to 89.
        if (field == 1258) s.Light_Elevation = v;
        else if (field == 1259) s.Light_Rotation = v;
        s.Light = Model3D_Position(s.Light_Elevation, s.Light_Rotation, s.Light_Distance);
      },
      [&z] { Show_Light_Position(z); });
}

// The six Render items must keep consecutive numbers from Cmd_M3D_Render0 on: the dispatcher
// subtracts that base to get the render method, and Render_Checks adds it back to find the item to
// tick.
kit::Menu_Resource Model3D_Menu_Resource() {
  return {Model3D_Menu,
          {Popup_Item("File", {Command_Item(Cmd_M3D_Save_As, "Save as..."), Command_Item(Cmd_M3D_Save_W3d, "Save as W3D file"),
                               Separator_Item(), Command_Item(Cmd_M3D_Print, "Print...(low quality)"), Separator_Item(),
                               Command_Item(Cmd_M3D_Exit, "Exit 3D OpenGL Model")}),
           Popup_Item("Render", {Command_Item(40050, "Wireframe"), Command_Item(40051, "Wireframe / Hidden lines"),
                                 Command_Item(40052, "Solid / unlit"), Command_Item(40053, "Lit / Flat shading"),
                                 Command_Item(40054, "Lit / Gouraud shading"), Command_Item(40055, "Lit / Phong shading")}),
           Popup_Item("Options",
                      {Command_Item(Cmd_M3D_Light, "Light position"), Command_Item(Cmd_M3D_View, "View position"),
                       Command_Item(Cmd_M3D_Scale, "Scale factor"), Command_Item(Cmd_M3D_LowPass, "LowPass Filter"),
                       Separator_Item(), Command_Item(Cmd_M3D_Colour, "Color of model material"),
                       Command_Item(Cmd_M3D_Edge_Colour, "Color of edge lines")}),
           Popup_Item("Animation",
                      {Popup_Item("Play", {Command_Item(Cmd_M3D_Play_High, "High"), Command_Item(Cmd_M3D_Play_Medium, "Medium"),
                                           Command_Item(Cmd_M3D_Play_Low, "Low")}),
                       Command_Item(Cmd_M3D_Clockwise, "Clockwise"), Command_Item(Cmd_M3D_Anti_Clockwise, "Anti Clockwise"),
                       Command_Item(Cmd_M3D_Stop, "Stop")}),
           Popup_Item("Help", {Command_Item(Cmd_M3D_Web, "Zorvek-2006 Web Site"), Command_Item(Cmd_M3D_Info, "Info model"),
                               Command_Item(Cmd_M3D_About, "About...")})}};
}

// The light and view dialogs share the ids 1700, 1701 and 1257, so code that touches a field has
// to select its dialog first. The other ids are repeated as plain numbers in the functions that
// fill and read the dialogs.
std::vector<kit::Dialog_Resource> Model3D_Dialog_Resources() {
  kit::Dialog_Resource light{Dialog_Model3D_Light, "Tanvorek 3D Light Control", 340, 330, {}};
  light.Fields = {Field(1700, Field_Kind::Group_Box, "Light Control"),
                  kit::Inside(1700, Track(1258, "Ang. Elevation", -89, 89)),
                  kit::Inside(1700, Track(1259, "Ang. Rotation", -180, 180)),
                  Field(1701, Field_Kind::Group_Box, "Light position"),
                  kit::Inside(1701, Field(1271, Field_Kind::Label, "X")),
                  kit::Inside(1701, Field(1272, Field_Kind::Label, "Y")),
                  kit::Inside(1701, Field(1293, Field_Kind::Label, "Z")),
                  Picture(1045),
                  Field(1257, Field_Kind::Push_Button, "Close Light Control")};
  kit::Dialog_Resource view{Dialog_Model3D_View, "Tanvorek 3D Obs. Control", 340, 380, {}};
  // The distance runs from 2 to 30, the same limits that the mouse wheel keeps, so a distance set
  // by the wheel always fits the bar.
  view.Fields = {Field(1700, Field_Kind::Group_Box, "Obs. Control"),
                 kit::Inside(1700, Track(1263, "Ang. Elevation", -89, 89)),
                 kit::Inside(1700, Track(1265, "Ang. Rotation", -180, 180)),
                 kit::Inside(1700, Track(1262, "Distance", 2, 30)),
                 Field(1701, Field_Kind::Group_Box, "Pos. Obs."),
                 kit::Inside(1701, Field(1268, Field_Kind::Label, "X")),
                 kit::Inside(1701, Field(1269, Field_Kind::Label, "Y")),
                 kit::Inside(1701, Field(1270, Field_Kind::Label, "Z")),
                 Picture(1311),
                 Field(1257, Field_Kind::Push_Button, "Close Obs. Control")};
  kit::Dialog_Resource scale{Dialog_Model3D_Scale, "Scaling model 3D", 300, 200, {}};
  // One real field per axis, shown with two decimals (1 appears as 1.00). The accepted range is
  // not set here but tested by Scale_Dialog after OK.
  for (const auto& [id, caption] : std::vector<std::pair<int32_t, std::string>>{
           {1308, "X Axis (Right/Left)"}, {1309, "Y Axis (Up/Down)"}, {1310, "Z Axis (Front/Back)"}}) {
    kit::Field_Resource f = Field(id, Field_Kind::Real, caption);
    f.Format = "F4.2";
    scale.Fields.push_back(f);
  }
  scale.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  scale.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  kit::Dialog_Resource info{Dialog_Model3D_Info, "Info model", 260, 200, {}};
  // Info_Dialog fills these four fields by the same numbers.
  info.Fields = {Field(1246, Field_Kind::Integer, "Vertices :"), Field(1261, Field_Kind::Integer, "Facets :"),
                 Field(1312, Field_Kind::Integer, "Max. Vertices :"), Field(1313, Field_Kind::Integer, "Max. Facets :"),
                 Field(kit::Id_Ok, Field_Kind::Push_Button, "OK")};
  return {light, view, scale, info};
}

}  // namespace zv
