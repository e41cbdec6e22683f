// resources.cpp
// The menu, toolbars, accelerators and tooltips of rivelo. Each toolbar button's tooltip
// is the string of its command.
#include "kit/graphics.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace rivelo {
namespace {

using kit::Command_Item;
using kit::Popup_Item;

/// A button's picture: a coloured tile with a short letter mark.
std::vector<uint8_t> Tile(int32_t colour, const std::string& mark) {
  // The units set inside run from 0 to 16 on both axes, the same as the picture's size, so one
  // unit is one pixel and the tile from 1 to 15 keeps a one-pixel margin all round.
  return kit::Drawn_Png(16, 16, [&] {
    kit::Set_Units(0, 0, 16, 16);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(colour);
    kit::Rectangle(1, 1, 15, 15);
    kit::Set_Colour(kit::Rgb(255, 255, 255));
    kit::Text_Style_Type f;
    f.Font = 102;
    f.Bold = true;
    // The width of a letter shrinks with the length of the mark so that the whole mark keeps about
    // the same breadth: "O" gets 0.5, "2D" 0.25 and "uvw" about 0.167. The mark must not be empty,
    // as its length is the divisor.
    f.Width = 0.5 / static_cast<double>(mark.size());
    f.Height = 0.7;
    f.Align = kit::Text_Align::Centre;
    kit::Set_Text_Style(f);
    kit::Text(8, 4, mark);
  });
}

// One row of the button table. The texts are plain pointers, so they must outlive the table;
// string literals do.
struct Button {
  int32_t Command;
  // Name that ties a toolbar entry to its picture: Toolbar puts it in the entry and
  // Rivelo_Resources registers the tile under it, so it has to differ from row to row.
  const char* Icon;
  const char* Mark;
  int32_t Colour;
  const char* Tooltip;
};

// The colours group the buttons: brown for file and print, blue for the 2D and 3D views and for
// moving about in them, green for the view directions, purple for help and what is shown in the
// plot, red for leaving.
constexpr int32_t Blue = kit::Rgb(50, 90, 190);
constexpr int32_t Green = kit::Rgb(40, 140, 70);
constexpr int32_t Brown = kit::Rgb(160, 110, 40);
constexpr int32_t Red = kit::Rgb(190, 40, 40);
constexpr int32_t Purple = kit::Rgb(110, 70, 160);

// The single table behind the toolbars, the icons and the tooltips. It is built on the first call
// and lives until the program ends, so the reference stays valid. A command may have one row only,
// since Toolbar adds a button for each row that matches.
const std::vector<Button>& Buttons() {
  static const std::vector<Button> buttons = {
      {Cmd_Open, "rv_open", "O", Brown, "Open Data File"},
      {Cmd_Close, "rv_close", "C", Brown, "Close Data File"},
      {Cmd_Edit_Input, "rv_edit", "E", Brown, "Edit input file"},
      {Cmd_Print, "rv_print", "P", Brown, "Print Plot"},
      {Cmd_View_2D, "rv_2d", "2D", Blue, "2D Visualization"},
      {Cmd_View_3D, "rv_3d", "3D", Blue, "3D Visualization"},
      {Cmd_Help_Tool, "rv_help", "?", Purple, "Help"},
      {Cmd_Exit, "rv_exit", "X", Red, "Exit of the Rivelo Program"},
      {Cmd_View_A, "rv_a", "a*", Green, "View in a*"},
      {Cmd_View_B, "rv_b", "b*", Green, "View in b*"},
      {Cmd_View_C, "rv_c", "c*", Green, "View in c*"},
      {Cmd_View_User, "rv_uvw", "uvw", Green, "View on User choice"},
      {Cmd_Up, "rv_up", "+", Blue, "Up direction"},
      {Cmd_Down, "rv_down", "-", Blue, "Down direction"},
      {Cmd_Circles, "rv_circles", "O", Purple, "Active the resolution circles"},
      {Cmd_Observed, "rv_observed", "I", Purple, "Observed reflections"},
      {Cmd_Absences, "rv_absences", "A", Purple, "Show the Systematic abscenses"},
      {Cmd_Cell_Grid, "rv_cell", "#", Purple, "Plot reciprocal cell"},
      {Cmd_Rotate_XY, "rv_rot_xy", "XY", Blue, "Rotation on X or Y axis"},
      {Cmd_Rotate_Z, "rv_rot_z", "Z", Blue, "Rotation on Z axis"},
      {Cmd_Translate, "rv_move", "T", Blue, "Traslation"},
      {Cmd_New_Centre, "rv_centre", "o", Blue, "Locate new center"},
      {Cmd_Zoom, "rv_zoom", "Zm", Blue, "Zoom"},
  };
  return buttons;
}

// Turns a list of commands into a toolbar, in the order of the list. A 0 gives a blank entry
// between groups: {Cmd_Open, Cmd_Close, 0, Cmd_Edit_Input} makes four entries, the third without
// command, icon or tooltip.
kit::Toolbar_Resource Toolbar(int32_t id, const std::vector<int32_t>& commands) {
  kit::Toolbar_Resource t{id, {}};
  for (const int32_t c : commands) {
    if (c == 0) {
      t.Buttons.push_back({0, "", ""});
      continue;
    }
    // A command without a row in the table adds nothing and raises no error, so a new button needs
    // its row in Buttons() as well as its place in the list.
    for (const Button& b : Buttons())
      if (b.Command == c) t.Buttons.push_back({c, b.Icon, b.Tooltip});
  }
  return t;
}

// The text after a tab in an item only shows the shortcut. The key itself is bound in the
// accelerators of Rivelo_Resources, so the two have to be changed together.
kit::Menu_Resource Main_Menu() {
  return {Menu_Main,
          {Popup_Item("File", {Command_Item(Cmd_Open, "Open\tCtrl+O"), Command_Item(Cmd_Edit_Input, "Edit input QKD file"),
                               Command_Item(Cmd_Editor, "Open a file in editor"), Command_Item(Cmd_Close, "Close"),
                               Command_Item(Cmd_Print, "Print"),
                               Popup_Item("Export Plot", {Command_Item(Cmd_Export_PS, "PostScript File"),
                                                          Command_Item(Cmd_Export_SVG_PDF, "SVG or PDF File")}),
                               Command_Item(Cmd_Exit, "Exit")}),
           Popup_Item("View", {Popup_Item("Direction", {Command_Item(Cmd_View_A, "a*"), Command_Item(Cmd_View_B, "b*"),
                                                        Command_Item(Cmd_View_C, "c*")}),
                               Popup_Item("Intensities", {Command_Item(Cmd_I_Obs, "I_Obs"),
                                                          Command_Item(Cmd_Levels, "Visualise above/below a level"),
                                                          Command_Item(Cmd_I_Calc, "I_Calc"),
                                                          Command_Item(Cmd_I_Diff, "( I_Obs - I_Calc)")}),
                               Command_Item(Cmd_List_Reflections, "List Reflections")}),
           Popup_Item("Settings", {Command_Item(Cmd_Circles_Dialog, "Resolucion circles"),
                                   Command_Item(Cmd_Cells, "Change Unit Cells"),
                                   Command_Item(Cmd_Dynamic_Cell, "Dynamic Change of Unit Cell"),
                                   Command_Item(Cmd_Space_Group, "Change Space Group"),
                                   Command_Item(Cmd_D_Min, "Change d_min"),
                                   Command_Item(Cmd_XYZ_Limits, "Setting Limits in XYZ"),
                                   Command_Item(Cmd_Plane_Angles, "Change ED-planes angles")}),
           Popup_Item("Calculations", {Command_Item(Cmd_Tolerances, "Tolerances for Indexing"),
                                       Command_Item(Cmd_Determine_Cell, "Determine Unit Cell")}),
           Popup_Item("Help", {Command_Item(Cmd_About, "About Reciprocal Space Visualizer"),
                               Command_Item(Cmd_Help, "Reciprocal Space Visualizer Help\tF1")})}};
}

}  // namespace

kit::Resources_Type Rivelo_Resources() {
  kit::Resources_Type r;
  r.Menus = {Main_Menu()};
  r.Accelerators = {{"Ctrl+O", Cmd_Open}, {"F1", Cmd_Help}};
  r.Dialogs = Rivelo_Dialogs();
  r.Toolbars = {
      Toolbar(Toolbar_Main, {Cmd_Open, Cmd_Close, 0, Cmd_Edit_Input, 0, Cmd_Print, 0, Cmd_View_2D, Cmd_View_3D, 0,
                             Cmd_Help_Tool, 0, Cmd_Exit}),
      Toolbar(Toolbar_2D, {Cmd_View_A, Cmd_View_B, Cmd_View_C, 0, Cmd_View_User, 0, Cmd_Up, Cmd_Down, 0, Cmd_Circles,
                           0, Cmd_Observed, Cmd_Absences, 0, Cmd_Cell_Grid}),
      Toolbar(Toolbar_3D, {Cmd_Observed, Cmd_Cell_Grid, 0, Cmd_Rotate_XY, Cmd_Rotate_Z, 0, Cmd_Translate,
                           Cmd_New_Centre, 0, Cmd_Zoom}),
  };
  // The loop runs over the table and not over the toolbars, so a command on two of them, such as
  // Cmd_Observed, still gets its icon and its string once. The string is keyed by the command
  // number, which is how a tooltip is found from its button.
  for (const Button& b : Buttons()) {
    r.Icons.push_back({b.Icon, Tile(b.Colour, b.Mark)});
    r.Strings.push_back({b.Command, b.Tooltip});
  }
  return r;
}

}  // namespace rivelo
