// resources.cpp
// Menu 30001, toolbar 30101 with its drawn 16 x 16 icons, the string table of the help
// texts, the instruction form 102 and the About dialog 104.
#include "kit/graphics.hpp"
#include "kit/resources.hpp"
#include "programs/wsorvane/wsorvane.hpp"

namespace wsorvane {
namespace {

using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Field_Resource;
using kit::Inside;

// Each name here is the key by which a toolbar entry in Use_Wsorvane_Resources picks its picture,
// so a rename has to be made in both places. Four icons share the Page mark and differ by colour
// alone.
std::vector<kit::Icon_Resource> Icons() {
  return {{"ws_new", kit::Tile_Icon(kit::Rgb(60, 120, 200), kit::Tile_Mark::Page)},
          {"ws_open", kit::Tile_Icon(kit::Rgb(200, 150, 40), kit::Tile_Mark::Page)},
          {"ws_save", kit::Tile_Icon(kit::Rgb(40, 140, 70), kit::Tile_Mark::Plus)},
          {"ws_print", kit::Tile_Icon(kit::Rgb(90, 90, 90), kit::Tile_Mark::Page)},
          {"ws_run", kit::Tile_Icon(kit::Rgb(30, 150, 30), kit::Tile_Mark::Run)},
          {"ws_view", kit::Tile_Icon(kit::Rgb(110, 80, 160), kit::Tile_Mark::Page)},
          {"ws_quit", kit::Tile_Icon(kit::Rgb(190, 40, 40), kit::Tile_Mark::Cross)}};
}

// The group is the id of a group box that Form lists as a field of its own; Inside ties the new
// field to it.
Field_Resource Text(int32_t group, int32_t id, std::string caption) {
  return Inside(group, Field(id, Field_Kind::Text, std::move(caption)));
}

// Field is given just id, kind and caption, so the format is filled in afterwards, before Inside
// receives the finished field. Formats are written the Fortran way: F12.5 is a width of 12 with 5
// decimals.
Field_Resource Real(int32_t group, int32_t id, std::string caption, std::string format) {
  Field_Resource f = Field(id, Field_Kind::Real, std::move(caption));
  f.Format = std::move(format);
  return Inside(group, f);
}

// The order of the items carries meaning, because a choice is known by its position, counted from
// 1: the scripted "option 1030 4" picks the fourth twin type.
Field_Resource Combo(int32_t group, int32_t id, std::string caption, std::vector<std::string> items) {
  Field_Resource f = Field(id, Field_Kind::Combo, std::move(caption));
  f.Items = std::move(items);
  return Inside(group, f);
}

// Group 0 means the box belongs to no group and comes back unwrapped, so that the caller can place
// it directly in the form, as Form does with Id_Powder.
Field_Resource Check(int32_t group, int32_t id, std::string caption) {
  Field_Resource f = Field(id, Field_Kind::Check, std::move(caption));
  return group == 0 ? f : Inside(group, f);
}

// The position of an entry gives the HKL_T value: entry n stands for n - 1, so choosing the
// eleventh, the HKLF5 one, saves "HKL_T   10". A new format therefore goes at the end; one put in
// the middle would shift the value of those after it.
const std::vector<std::string> Format_Entries = {
    "h, k, l, F^2, sigma(F^2) (Shelx Format, HKL_T=0)",
    "h, k, l, Int, Sigma (Free Format, HKL_T=1)",
    "Numor, h, k, l, Int, Sigma, Gamma, Nu, Phi (Brenk - Kembra,Two lines/reflection, HKL_T=2)",
    "h, k, l, Int, Sigma, Code, 2Theta, Omega, Chi, Phi (Kestrane,HKL_T=3)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (Tekla5 - hkl Integers, HKL_T=4)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (Tekla5 - hkl reals, HKL_T=5)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (Tekla5 - Umbrel, HKL_T=6)",
    "h, k, l, F^2, Sigma(F^2), Code,  Lambda, 2Theta, Absorpt, Tbar (SXD-ISIS, HKL_T=7)",
    "Flipping Ratios - Jaskor (HKL_T=8)",
    "Numor,h,k,l,F2,SF2,Gamma,Omega,Chi,Phi (Morvex, HKL_T=9)",
    "h,k,l,F^2,Sigma(F^2),domain_code (HKLF5 Shelx) , HKL_T=10"};

// The six placed fields tile a grid of four by two: four single cells from 1, 1 to 4, 1, and
// beside them the magnetic and twin boxes, which cover two cells each from 1, 2 and 3, 2. Moving
// or resizing one means adjusting its neighbours.
kit::Dialog_Resource Form() {
  kit::Dialog_Resource d{Dialog_Form, "GUI Sorvane Program", 766, 702, {}};
  Field_Resource wave = Real(Group_General, Id_Wave, "Wavelength:", "F12.5");
  Field_Resource scale = Real(Group_Reflections, Id_Scale, "Scale Factor:", "G12.4");
  Field_Resource domains = Inside(Group_Twin, Field(Id_N_Domains, Field_Kind::Spin, "N. Domains:"));
  // This range is the same for every twin type. The tighter limit of type 4 is checked at the
  // save: 24 domains can be entered here, and the save then refuses them.
  domains.Min = 0;
  domains.Max = Max_Twin_Domains;
  Field_Resource grid = Inside(Group_Twin, Field(Id_Domains, Field_Kind::Grid, "Domains"));
  // One free text column serves both ways of giving a domain, told apart by how many numbers are
  // typed: nine are a matrix, while "0 0 1 90" is a rotation of 90 about the axis 0 0 1. The
  // column has to exist before its width is set through index 0.
  grid.Columns = {kit::Column("Domain matrix (nine numbers by rows) or axis and angle", kit::Cell_Kind::Text)};
  grid.Columns[0].Width = 60;
  // Three rows are the starting size and also the least: four domains make the grid four rows
  // long, and going back to one leaves three, the spare ones unlabelled and disabled.
  grid.Rows = 3;
  // The list takes copies of wave, scale, domains and grid, so limits, columns and rows must be
  // complete by now; a later change to those variables would not reach the dialog.
  d.Fields = {
      kit::Placed(Field(Group_Code, Field_Kind::Group_Box, "CodeFile"), 1, 1),
      Text(Group_Code, Id_Code, ""),
      kit::Placed(Check(0, Id_Powder, "Create Output File for Powder Pattern Simulation in Kestrane"), 2, 1),
      kit::Placed(Field(Group_General, Field_Kind::Group_Box, "General Information"), 3, 1),
      Text(Group_General, Id_Title, "Title:"),
      Text(Group_General, Id_Cell, "Cell Parameters:"),
      Text(Group_General, Id_Space_Group, "Space Group:"),
      wave,
      kit::Placed(Field(Group_Reflections, Field_Kind::Group_Box, "Reflections Information"), 4, 1),
      Text(Group_Reflections, Id_Reflection_File, "File:"),
      Inside(Group_Reflections, Field(Id_Browse, Field_Kind::Push_Button, "Browse...")),
      Combo(Group_Reflections, Id_Format, "Format:", Format_Entries),
      Text(Group_Reflections, Id_Trans, "Transf. Matrix:"),
      Check(Group_Reflections, Id_Friedel, "Friedel Law is satisfied"),
      scale,
      kit::Placed(Field(Group_Magnetic, Field_Kind::Group_Box, "Magnetic Information"), 1, 2, 2, 1),
      Text(Group_Magnetic, Id_Kvec, "K-vector:"),
      Check(Group_Magnetic, Id_Average_K, "Average K-domains"),
      kit::Placed(Field(Group_Twin, Field_Kind::Group_Box, "TWIN Information"), 3, 2, 2, 1),
      Check(Group_Twin, Id_Twin, "Twin"),
      Text(Group_Twin, Id_Twin_Name, "Name:"),
      Text(Group_Twin, Id_Diffractometer, "Diffractometer:"),
      Combo(Group_Twin, Id_Twin_Type, "Type:", {"Type 1", "Type 2", "Type 3", "Type 4"}),
      Text(Group_Twin, Id_Twin_Space_Group, "Space Group:"),
      domains,
      grid,
      Text(Group_Twin, Id_Ub, "UB-Matrix:"),
      Text(Group_Twin, Id_Ub_Trf, "UB-Matrix Transformation:"),
      Field(Id_Help_Button, Field_Kind::Push_Button, "Help"),
  };
  return d;
}

// The version is a fixed text, not derived from the build, so it changes only by hand.
kit::Dialog_Resource About() {
  kit::Dialog_Resource d{Dialog_About, "About...", 320, 200, {}};
  d.Fields = {Field(1, Field_Kind::Label, "GUI Sorvane Program"), Field(2, Field_Kind::Label, "Authors:"),
              Field(3, Field_Kind::Label, "The Oranvel developers"),
              Field(4, Field_Kind::Label, "Single-crystal data reduction front"),
              Field(Id_Version, Field_Kind::Label, "Version: Feb-2007"),
              Field(kit::Id_Ok, Field_Kind::Push_Button, "OK")};
  return d;
}

}  // namespace

// Callers start the kit first, then call this, then enter Wsorvane_Main, and do so again after
// each new start of the kit.
void Use_Wsorvane_Resources() {
  kit::Resources_Type r;
  r.Menus.push_back(
      {Menu_Main,
       {kit::Popup_Item("File", {Command_Item(Cmd_New, "New", "New Data"), Command_Item(Cmd_Open, "Open"),
                                 Command_Item(Cmd_Save, "Save", "Save a Sorvane File"), kit::Separator_Item(),
                                 Command_Item(Cmd_Print, "Print", "Print a Sorvane File"), kit::Separator_Item(),
                                 Command_Item(Cmd_Exit, "Exit", "Quit of the Program")}),
        Command_Item(Cmd_Run, "Run", "Run a calculation task"),
        kit::Popup_Item("View", {Command_Item(Cmd_View_Out, "Output File *.out"),
                                 Command_Item(Cmd_View_Red, "Input file *.red"),
                                 Command_Item(Cmd_View_Int, "Intensity File *.int"),
                                 Command_Item(Cmd_View_Rej, "Rejected reflections *.rej")}),
        kit::Popup_Item("Help", {Command_Item(Cmd_Manual, "Manual"), kit::Separator_Item(),
                                 Command_Item(Cmd_About, "About ...")})}});
  // Menu and toolbar share command ids, so "menu 40007" and "tool 40007" both mean Exit. Entries
  // with id 0 and no icon separate the groups. Cmd_View_Final has a button but no menu item.
  r.Toolbars.push_back({Toolbar_Main,
                        {{Cmd_New, "ws_new", "New Data"},
                         {Cmd_Open, "ws_open", ""},
                         {Cmd_Save, "ws_save", "Save a Sorvane File"},
                         {Cmd_Print, "ws_print", "Print a Sorvane File"},
                         {0, "", ""},
                         {Cmd_Run, "ws_run", "Run a calculation task"},
                         {Cmd_View_Final, "ws_view", "View the final Output Information"},
                         {0, "", ""},
                         {Cmd_Exit, "ws_quit", "Quit of the Program"}}});
  // These texts repeat those given in the menu and the toolbar, so a change of wording has to be
  // made in each place. Open has no help text in any of them.
  r.Strings = {{Cmd_New, "New Data"},
               {Cmd_Save, "Save a Sorvane File"},
               {Cmd_Print, "Print a Sorvane File"},
               {Cmd_Exit, "Quit of the Program"},
               {Cmd_Run, "Run a calculation task"},
               {Cmd_View_Final, "View the final Output Information"}};
  r.Icons = Icons();
  r.Dialogs = {Form(), About()};
  kit::Use_Resources(r);
}

}  // namespace wsorvane
