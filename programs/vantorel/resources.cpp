// programs/vantorel/resources.cpp
// Menu 30001, dialog 101 (the drawing field with the mouse modes, the file name and the
// continuous-reading box), the box-limit fields of dialog 103 and the splash dialog 119.
#include "kit/graphics.hpp"
#include "programs/vantorel/shell.hpp"

namespace vt {
namespace {

using kit::Field;
using kit::Field_Kind;
using kit::Placed;

/// The splash picture: a few coloured spheres in a cell outline.
std::vector<uint8_t> Splash_Png() {
  return kit::Drawn_Png(483, 427, [] {
    kit::Set_Units(0, 0, 483, 427);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(kit::Rgb(230, 230, 230));
    kit::Rectangle(0, 0, 483, 427);
    kit::Set_Fill(kit::Fill_Kind::Hollow);
    kit::Set_Colour(kit::Rgb(120, 120, 120));
    kit::Rectangle(90, 70, 390, 370);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    const int32_t colours[3] = {kit::Rgb(178, 0, 189), kit::Rgb(0, 102, 240), kit::Rgb(204, 26, 26)};
    for (int i = 0; i < 3; ++i) {
      kit::Set_Colour(colours[i]);
      kit::Circle(150 + 90 * i, 220, 40);
    }
  });
}

kit::Field_Resource Radio(int32_t id, const char* caption) {
  kit::Field_Resource f = Field(id, Field_Kind::Radio, caption);
  f.Group = 1;
  return f;
}

kit::Dialog_Resource Main_Dialog() {
  kit::Field_Resource picture = Field(Field_Picture, Field_Kind::Picture);
  picture.Width = Picture_Width;
  picture.Height = Picture_Height;
  kit::Field_Resource name = Field(Field_File_Name, Field_Kind::Text, "File:");
  return {Dialog_Main,
          "Vantorel",
          Picture_Width + 40,
          Picture_Height + 120,
          {Placed(Radio(Field_Rotate, "Rotate"), 1, 1), Placed(Radio(Field_Zoom, "Zoom"), 1, 2),
           Placed(Radio(Field_Translate, "Translate"), 1, 3),
           Placed(Field(Field_Continuous, Field_Kind::Check, "Continuous reading"), 1, 4),
           Placed(picture, 2, 1, 1, 4), Placed(name, 3, 1, 1, 4)}};
}

kit::Dialog_Resource Box_Dialog() {
  kit::Dialog_Resource d{Dialog_Box, "Box limits", 320, 260, {}};
  const char* captions[6] = {"x min", "x max", "y min", "y max", "z min", "z max"};
  for (std::size_t i = 0; i < Fields_Box.size(); ++i) {
    kit::Field_Resource f = Field(Fields_Box[i], Field_Kind::Real, captions[i]);
    f.Format = "F8.3";
    d.Fields.push_back(f);
  }
  return d;
}

kit::Dialog_Resource Splash_Dialog() {
  kit::Field_Resource picture = Field(Field_Splash_Picture, Field_Kind::Picture);
  picture.Width = 483;
  picture.Height = 427;
  return {Dialog_Splash, "Vantorel", 483, 427, {picture}};
}

}  // namespace

kit::Resources_Type Viewer_Resources() {
  kit::Resources_Type r;
  r.Menus.push_back(
      {Menu_Main, {kit::Popup_Item("&File", {kit::Command_Item(Cmd_Exit, "E&xit", "Exit of the program")})}});
  r.Icons = {{"vt_splash", Splash_Png()}};
  r.Dialogs = {Main_Dialog(), Box_Dialog(), Splash_Dialog()};
  return r;
}

}  // namespace vt
