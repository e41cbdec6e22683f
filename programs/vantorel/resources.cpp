// programs/vantorel/resources.cpp
// Menu 30001, the toolbars 30101 and 30102 with their tooltips, dialog 101 (the drawing
// field with the mouse modes, the file name and the continuous-reading box) and the splash
// dialog 119; the other dialogs come from dialogs.cpp.
#include <cstdlib>

#include "kit/graphics.hpp"
#include "programs/vantorel/shell.hpp"

namespace vt {
namespace {

using kit::Field;
using kit::Field_Kind;
using kit::Placed;

/// The splash picture: a few coloured spheres in a cell outline.
std::vector<uint8_t> Splash_Png() {
  // The picture is drawn in units equal to its pixels. Its size of 483 x 427 is repeated in
  // Splash_Dialog and in Splash, which centres the window with it, so the three must change
  // together.
  return kit::Drawn_Png(483, 427, [] {
    kit::Set_Units(0, 0, 483, 427);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(kit::Rgb(230, 230, 230));
    kit::Rectangle(0, 0, 483, 427);
    kit::Set_Fill(kit::Fill_Kind::Hollow);
    kit::Set_Colour(kit::Rgb(120, 120, 120));
    kit::Rectangle(90, 70, 390, 370);
    // The spheres come last so that they cover what is under them. Their centres lie at x = 150,
    // 240 and 330, and with a radius of 40 a gap of 10 stays between neighbours, all inside the
    // outline from 90 to 390.
    kit::Set_Fill(kit::Fill_Kind::Solid);
    const int32_t colours[3] = {kit::Rgb(178, 0, 189), kit::Rgb(0, 102, 240), kit::Rgb(204, 26, 26)};
    for (int i = 0; i < 3; ++i) {
      kit::Set_Colour(colours[i]);
      kit::Circle(150 + 90 * i, 220, 40);
    }
  });
}

/// A 16 x 16 button: a light mark on a coloured ground, different from its neighbours.
std::vector<uint8_t> Button_Picture(int32_t index) {
  // Four grounds and three marks give twelve different pictures, then the series repeats: index 12
  // looks like index 0. The index must not be negative, since its remainder is used as an array
  // position.
  constexpr std::array<uint32_t, 4> grounds = {0xFF3C64B4u, 0xFF328C50u, 0xFFB45032u, 0xFF6E6E6Eu};
  kit::Image_Type image;
  image.Width = image.Height = 16;
  image.Pixels.assign(256, grounds[static_cast<std::size_t>(index % 4)]);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const int32_t dx = x - 8, dy = y - 8;
      // The mark is centred on pixel (8, 8). Remainder 0 gives a diamond, 1 a ring and 2 the
      // border of a 9 x 9 square. The ring takes squared distances from 16 to 24: (4, 0) and (3,
      // 3) are on it, (5, 0) with 25 is not.
      const bool on = index % 3 == 0 ? std::abs(dx) + std::abs(dy) == 5
                    : index % 3 == 1 ? std::abs(dx * dx + dy * dy - 20) <= 4
                                     : (std::abs(dx) == 4 || std::abs(dy) == 4) && std::abs(dx) <= 4 && std::abs(dy) <= 4;
      if (on) image.Pixels[static_cast<std::size_t>(y * 16 + x)] = 0xFFFFFFFFu;
    }
  return kit::Image_Png(image);
}

// The identifiers given here come back as the message value that Command switches on, so a new
// entry does nothing until it has a case there.
kit::Menu_Resource Main_Menu() {
  using kit::Command_Item;
  using kit::Popup_Item;
  // Greyed until a structure brings such objects (Refresh_Menu_States).
  kit::Menu_Item_Resource polyhedra = Command_Item(Cmd_Polyhedra, "Polyhedra");
  polyhedra.Greyed = true;
  kit::Menu_Item_Resource magnetic_atoms = Command_Item(Cmd_Magnetic_Atoms, "Magnetic atoms");
  magnetic_atoms.Greyed = true;
  return {Menu_Main,
          {Popup_Item("&File", {Command_Item(Cmd_New, "&New"), Command_Item(Cmd_Open, "&Open"),
                                Command_Item(Cmd_Save, "&Save"), Command_Item(Cmd_Save_As, "S&ave as"),
                                Command_Item(Cmd_Close, "&Close"), kit::Separator_Item(),
                                Command_Item(Cmd_Export, "Export Graphics"), kit::Separator_Item(),
                                Command_Item(Cmd_Exit, "E&xit", "Exit of the program")}),
           Popup_Item("Crystal Structure",
                      {Command_Item(Cmd_Symmetry, "Symmetry"), Command_Item(Cmd_Lattice, "Lattice parameters"),
                       Command_Item(Cmd_Atoms, "Atoms"), Command_Item(Cmd_Bonds, "Bonds"), polyhedra}),
           Popup_Item("Magnetic structure",
                      {Command_Item(Cmd_K_Vectors, "Lattice and K vectors"),
                       Command_Item(Cmd_Magnetic_Operators, "Magnetic Operators"),
                       magnetic_atoms,
                       Command_Item(Cmd_Moment_List, "List magnetic moments")}),
           Popup_Item("Options", {Popup_Item("General", {Command_Item(Cmd_Graphics, "Graphics"),
                                                         Command_Item(Cmd_Lamp, "Lamp")}),
                                  Command_Item(Cmd_Box, "Box limits"), Command_Item(Cmd_Axes, "Axes"),
                                  Command_Item(Cmd_Moment_Settings, "Magnetic moment")}),
           Popup_Item("&Help", {Command_Item(Cmd_Manual, "Manual"), Command_Item(Cmd_About, "&About")})}};
}

/// The two toolbars, their tooltips in the string table and their pictures.
void Add_Toolbars(kit::Resources_Type& r) {
  // Each pair holds a command and its text. These commands have identifiers of their own, apart
  // from the menu's, and Command leads both to the same action, as with Cmd_Open and
  // Cmd_Open_File.
  const std::vector<std::pair<int32_t, const char*>> file = {
      {Cmd_New_File, "New File"},       {Cmd_Open_File, "Open File"},       {Cmd_Reload, "Reload File"},
      {Cmd_Save_File, "Save File"},     {Cmd_Save_File_As, "Save as ..."}, {Cmd_Edit, "Edit *.vtl file"}};
  // A pair with command 0 marks a break between groups of buttons.
  const std::vector<std::pair<int32_t, const char*>> view = {
      {Cmd_Background, "Background color"}, {0, ""},
      {Cmd_Hide_Cell, "Hide Cell"},         {Cmd_Single_Cell, "Display single cell"},
      {Cmd_Multiple_Cells, "Display multiple cells"}, {Cmd_Cell_Colour, "Change cell color"}, {0, ""},
      {Cmd_Hide_Axes, "Hide axes"},         {Cmd_Show_Axes, "Display axes"}, {0, ""},
      {Cmd_Hide_Atoms, "Hide atoms"},       {Cmd_Show_Atoms, "Display atoms"},
      {Cmd_Show_H, "Display H atoms"},      {Cmd_Hide_H, "Hide H atoms"}, {0, ""},
      {Cmd_Hide_Bonds, "Hide bonds"},       {Cmd_Show_Bonds, "Display bonds"}, {0, ""},
      {Cmd_Hide_Moments, "Hide moments"},   {Cmd_Show_Moments, "Display moments"}};
  // The count runs on across both bars: the six file buttons take 0 to 5, so the first view button
  // gets picture 6, a diamond on the third ground.
  int32_t index = 0;
  // The lists are passed by pointer to avoid copying them; both outlive the loop.
  for (const auto& [id, buttons] : {std::pair{Toolbar_File, &file}, std::pair{Toolbar_View, &view}}) {
    kit::Toolbar_Resource bar{id, {}};
    for (const auto& [command, text] : *buttons) {
      // This name ties the button to its picture: the same text must go into the bar and into the
      // icon table. Command 7, for example, would give "vt_tool_7".
      const std::string icon = command ? "vt_tool_" + std::to_string(command) : std::string();
      bar.Buttons.push_back({command, icon, text});
      // A break keeps its place in the bar but adds no tooltip or picture and uses up no index.
      if (command == 0) continue;
      // The tooltip is filed under the command's own number.
      r.Strings.push_back({command, text});
      r.Icons.push_back({icon, Button_Picture(index++)});
    }
    r.Toolbars.push_back(bar);
  }
}

kit::Field_Resource Radio(int32_t id, const char* caption) {
  kit::Field_Resource f = Field(id, Field_Kind::Radio, caption);
  // The three mouse modes share one group, so that they form a single choice.
  f.Group = 1;
  return f;
}

kit::Dialog_Resource Main_Dialog() {
  kit::Field_Resource picture = Field(Field_Picture, Field_Kind::Picture);
  // Say_No_View takes these same two constants as the view size when there is no OpenGL, to turn
  // pointer fractions into pixels.
  picture.Width = Picture_Width;
  picture.Height = Picture_Height;
  // Besides the name, this field carries the state of continuous reading, such as a refusal or a
  // change not read over edits.
  kit::Field_Resource name = Field(Field_File_Name, Field_Kind::Text, "File:");
  return {Dialog_Main,
          "Vantorel",
          Picture_Width + 40,
          Picture_Height + 120,
          {Placed(Radio(Field_Rotate, "Rotate"), 1, 1), Placed(Radio(Field_Zoom, "Zoom"), 1, 2),
           Placed(Radio(Field_Translate, "Translate"), 1, 3),
           Placed(Field(Field_Continuous, Field_Kind::Check, "Continuous reading"), 1, 4),
           Placed(picture, 2, 1, 1, 4), Placed(name, 3, 1, 1, 4),
           Field(Button_Reset_Pan, Field_Kind::Push_Button, "Reset translation")}};
}

// The field is left without a picture here; Splash puts "vt_splash" into it once the dialog is
// loaded.
kit::Dialog_Resource Splash_Dialog() {
  kit::Field_Resource picture = Field(Field_Splash_Picture, Field_Kind::Picture);
  picture.Width = 483;
  picture.Height = 427;
  return {Dialog_Splash, "Vantorel", 483, 427, {picture}};
}

}  // namespace

// Say_No_View writes these bytes to a temporary file and shows it in the drawing field when OpenGL
// cannot start.
std::vector<uint8_t> No_View_Png() {
  return kit::Drawn_Png(Picture_Width, Picture_Height, [] {
    kit::Set_Units(0, 0, Picture_Width, Picture_Height);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(kit::Rgb(215, 215, 215));
    kit::Rectangle(0, 0, Picture_Width, Picture_Height);
    kit::Text_Style_Type style;
    style.Font = 102;
    style.Width = 0.013;
    style.Height = 0.032;
    style.Align = kit::Text_Align::Centre;
    kit::Set_Text_Style(style);
    kit::Set_Colour(kit::Rgb(60, 60, 60));
    // Here y grows upwards, so the lines read from y + 40 down to y - 70: 30 apart within each
    // pair and 50 between the pairs.
    const double x = Picture_Width / 2.0, y = Picture_Height / 2.0;
    kit::Text(x, y + 40, "The 3-D view cannot be shown here:");
    kit::Text(x, y + 10, "OpenGL cannot start on this display.");
    kit::Text(x, y - 40, "The structure is still read, edited in the dialogs,");
    kit::Text(x, y - 70, "saved and its magnetic moments listed.");
  });
}

kit::Resources_Type Viewer_Resources() {
  kit::Resources_Type r;
  r.Menus.push_back(Main_Menu());
  // This assignment replaces the whole icon table, so it must stay ahead of Add_Toolbars, which
  // appends to it; the other way round the button pictures would be lost.
  r.Icons = {{"vt_splash", Splash_Png()}};
  Add_Toolbars(r);
  r.Dialogs = {Main_Dialog(), Splash_Dialog()};
  // The dialogs are moved out of the returned list, which is spent afterwards. They are appended,
  // so the assignment above has to come first.
  for (kit::Dialog_Resource& d : Viewer_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  return r;
}

}  // namespace vt
