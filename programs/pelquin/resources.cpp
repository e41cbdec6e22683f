// resources.cpp
// The editor's resources as data: menu 30001, toolbar 30102, the main dialog 181 with its
// section buttons and picture, the About box 102, the template dialog 213 with its pages
// 252 and 259, and the pictures (the toolbar's buttons and the default picture of a
// control file).
#include <cmath>

#include "kit/graphics.hpp"
#include "kit/resources.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/section_dialogs.hpp"

namespace pelquin {

namespace {

using kit::Cell_Kind;
using kit::Column;
using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Inside;
using kit::Placed;
using kit::Popup_Item;
using kit::Separator_Item;

// Nests popups, command items and separators in one initializer list. Each Command_Item takes the
// command number, the caption (& marks the access key) and usually a description; "Empty" under
// User Defined gives none. The File menu's exit has its own identifier, Cmd_File_Exit, while the
// exit on the bar itself shares Cmd_Exit with the last toolbar button, so code that handles
// leaving the program has two numbers to answer.
kit::Menu_Resource Main_Menu() {
  kit::Menu_Resource m;
  m.Id = Menu_Main;
  m.Items = {
      Popup_Item("&File", {Command_Item(Cmd_New, "&New", "New File"), Command_Item(Cmd_Open, "&Open ...", "Open File"),
                           Command_Item(Cmd_Close, "&Close", "Close file"), Command_Item(Cmd_Save, "&Save", "Save File"),
                           Command_Item(Cmd_Save_As, "Save &As...", "Save File as..."),
                           Command_Item(Cmd_Reload, "&Reload", "Reload actual PCR File"), Separator_Item(),
                           Command_Item(Cmd_Print, "&Print", "Print PCR File"), Separator_Item(),
                           Command_Item(Cmd_File_Exit, "E&xit", "Exit")}),
      Popup_Item("&Editor",
                 {Command_Item(Cmd_Pcr, "Input Control File (.PCR)", "PCR File"),
                  Command_Item(Cmd_Dat, "Input Data File (.DAT)", "DAT File"),
                  Command_Item(Cmd_Irf, "Instrument Resolution File (.IRF)", "IRF File"),
                  Command_Item(Cmd_Shp, "Numerical Profile File (.SHP)", "SHP File"),
                  Command_Item(Cmd_Cor, "Intensity Correction File (.COR)", "COR File"),
                  Command_Item(Cmd_Mic, "Microstructural File (.MIC)", "MIC File"), Separator_Item(),
                  Command_Item(Cmd_Unsaved, "Unsaved Input File", "Edit Temporal PCR"), Separator_Item(),
                  Command_Item(Cmd_Out, "General Output File (.OUT)", "OUT File"),
                  Command_Item(Cmd_Sum, "Summary Information File (.SUM)", "SUM File"),
                  Command_Item(Cmd_Bac, "Background File (.BAC)", "BAC File"),
                  Command_Item(Cmd_Sub, "Profile Output File (.SUB)", "SUB File"),
                  Command_Item(Cmd_Hkl, "Reflections Output File (.HKL)", "HKL File"),
                  Command_Item(Cmd_Int, "Integrated Intensities File (.INT)", "INT File"),
                  Command_Item(Cmd_Sym, "Symmetry Output File (.SYM)", "SYM File"),
                  Command_Item(Cmd_Atm, "Atom List File (.ATM)", "ATM File"),
                  Command_Item(Cmd_Dis, "Distances/Angles/BVS File (.DIS)", "DIS File"),
                  Command_Item(Cmd_Inp, "Fourier Input File (.INP)", "INP File")}),
      Popup_Item("T&ools", {Command_Item(Cmd_Denvarin, "Denvarin", "Crystallographic Calculator"),
                            Command_Item(Cmd_Tessivar, "Tessivar", "Tessivar Program"),
                            Command_Item(Cmd_Run, "Kestrane", "Kestrane Program"),
                            Command_Item(Cmd_Moments, "Valdrin", "Valdrin Program"), Separator_Item(),
                            Popup_Item("Conversions", {Command_Item(Cmd_Cif, "CIF -> PCR", "Cif to Pcr"),
                                                       Command_Item(Cmd_Shelx, "INS -> PCR", "Shelx to Pcr")}),
                            Popup_Item("User Defined", {Command_Item(Cmd_First_Tool, "Empty")})}),
      Popup_Item("&Templates",
                 {Command_Item(Cmd_Simple_Template, "Simple Calculations ...", "Template for Simple Calculations"),
                  Command_Item(Cmd_Irf_Template, "Instrumental Resolution File", "Template for IRF Files")}),
      Popup_Item("&Help", {Command_Item(Cmd_Manual, "Manual", "Manual"), Command_Item(Cmd_About, "About...", "About")}),
      Command_Item(Cmd_Exit, "E&xit", "Exit")};
  return m;
}

/// A toolbar picture of 16 x 16: a coloured square with a white mark of the button's kind,
/// drawn in units of 24.
std::vector<uint8_t> Button_Picture(std::int32_t ground, int mark) {
  // One unit is 16/24, or two thirds of a pixel, so the square from 1 to 23 leaves a rim of less
  // than a pixel around it.
  return kit::Drawn_Png(16, 16, [&] {
    kit::Set_Units(0, 0, 24, 24);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(ground);
    kit::Rectangle(1, 1, 23, 23);
    // The colour applies to what is drawn after it, so white is set only once the ground has been
    // painted.
    kit::Set_Colour(kit::Rgb(255, 255, 255));
    kit::Set_Line_Width(2);
    // The remainder lets the caller pass a running index: 0, 4 and 8 give the rectangle, 1 and 5
    // the triangle, 2 and 6 the circle, 3 and 7 the cross of the default branch.
    switch (mark % 4) {
      case 0: kit::Rectangle(7, 5, 17, 19); break;
      case 1: kit::Triangle(7, 5, 7, 19, 19, 12); break;
      case 2: kit::Circle(12, 12, 6); break;
      default:
        kit::Line(6, 6, 18, 18);
        kit::Line(6, 18, 18, 6);
        break;
    }
  });
}

/// The size of the picture field of the main dialog, in pixels: small enough that the
/// Information column beside it fits a screen 1024 pixels wide.
constexpr int Picture_Width = 240, Picture_Height = 174;

/// The default picture of a control file: a calculated powder pattern over its ticks, drawn
/// at half the size of the field (icons are shown twice their size).
std::vector<uint8_t> Default_Pattern_Picture() {
  // Because both are compile-time constants, the lambda below can use them without capturing them.
  // Their ratio of about 1.38 is close to that of the picture field, so the drawing is hardly
  // stretched.
  constexpr int w = 360, h = 260;  // the drawing's units
  // The picture comes out at 120 x 87 pixels. Both field sizes are even, so halving loses nothing;
  // an odd size would come back one pixel short when doubled.
  return kit::Drawn_Png(Picture_Width / 2, Picture_Height / 2, [] {
    kit::Set_Units(0, 0, w, h);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(kit::Rgb(255, 255, 255));
    kit::Rectangle(0, 0, w, h);
    // From here on shapes are outlines. With the solid fill still set, the frame would cover the
    // white ground with dark grey.
    kit::Set_Fill(kit::Fill_Kind::Hollow);
    kit::Set_Colour(kit::Rgb(60, 60, 60));
    kit::Rectangle(20, 30, w - 12, h - 12);
    // Each pair is a peak's position along x and its height above the background. The tallest, 190
    // on a background of 40, reaches 230 and stays under the frame's top edge at 248; a higher
    // peak would cross it.
    const double peaks[][2] = {{60, 150}, {95, 60}, {130, 190}, {170, 80}, {205, 40}, {240, 120}, {280, 55}, {315, 30}};
    std::vector<double> x, y;
    for (int i = 0; i <= 300; ++i) {
      // With w = 360 the 301 points run from 22 to 346 in steps of 1.08, two units inside the
      // frame's sides at 20 and 348. The divisor is written as a real number so that the step is
      // not cut to a whole one.
      const double xi = 22 + i * (w - 36) / 300.0;
      double yi = 40.0;
      // Sums Gaussians of variance 9, a standard deviation of 3 units. The peak at 95 with height
      // 60 adds 60 at its centre and about 36 three units away. Neighbouring peaks are at least 35
      // units apart, so they do not visibly overlap.
      for (const auto& p : peaks) yi += p[1] * std::exp(-0.5 * (xi - p[0]) * (xi - p[0]) / 9.0);
      x.push_back(xi);
      y.push_back(yi);
    }
    kit::Set_Colour(kit::Rgb(200, 0, 0));
    kit::Set_Line_Width(1);
    kit::Polyline(x, y);
    kit::Set_Colour(kit::Rgb(0, 120, 0));
    kit::Set_Line_Width(1);
    // The ticks take their positions from the same table as the curve, so a moved peak takes its
    // tick along. They end at 26, just below the frame's lower edge at 30.
    for (const auto& p : peaks) kit::Line(p[0], 16, p[0], 26);
  });
}

// Arranges the fields in three columns: the picture, the section buttons and the information box,
// with the notice in row 8 across all three. The numbers given to Placed are row and column, then
// the rows and columns spanned, so the picture and the box each cover the seven rows of buttons.
kit::Dialog_Resource Main_Dialog() {
  kit::Dialog_Resource d;
  d.Id = Dialog_Main;
  d.Title = "Editor of PCR Files";
  auto button = [](std::int32_t id, const char* text, std::int32_t row) {
    return Placed(Field(id, Field_Kind::Push_Button, text), row, 2);
  };
  // The label's row and column count within group box 1015, hence column 1 although the box is in
  // column 3. Each text explains the button of the same row, so a section that moves has to change
  // its row in both lists.
  auto info = [](std::int32_t id, const char* text, std::int32_t row) {
    return Placed(Inside(1015, Field(id, Field_Kind::Label, text)), row, 1);
  };
  kit::Field_Resource picture = Placed(Field(Id_Picture, Field_Kind::Picture), 1, 1, 7, 1);
  // The field is exactly twice the size of the drawing made by Default_Pattern_Picture, so the
  // doubled icon fills it.
  picture.Width = Picture_Width;
  picture.Height = Picture_Height;
  d.Fields = {picture,
              button(Id_General, "General", 1),
              button(Id_Patterns, "Patterns", 2),
              button(Id_Phases, "Phases", 3),
              button(Id_Refinement, "Refinement", 4),
              button(Id_Constraints, "Constraints", 5),
              button(Id_Restraints, "Box/Restraints", 6),
              button(Id_Output, "Output", 7),
              Placed(Field(1015, Field_Kind::Group_Box, "Information"), 1, 3, 7, 1),
              info(1010, "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ...", 1),
              info(1011, "Type of Patterns, profile, background, diffraction geometry, user-given scattering factors ...", 2),
              info(1012, "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ...", 3),
              info(1013, "Number of cycles, relaxation factors, access to patterns and phases (atoms and profile) parameters", 4),
              info(1014, "Constraints definitions, adding, deleting, modifying...", 5),
              info(1021, "Fixing range of parameters, distances, angles, magnetic moments and linear restraints", 6),
              info(1056, "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS...", 7),
              Placed(Field(Id_Notice, Field_Kind::Label, ""), 8, 1, 1, 3)};
  return d;
}

// The name and date labels start empty and are reached by their identifiers. The authors label is
// tied to its box through the box's identifier, which therefore appears both as a field and as the
// first argument of Inside.
kit::Dialog_Resource About_Dialog() {
  kit::Dialog_Resource d;
  d.Id = Dialog_About;
  d.Title = "About...";
  d.Fields = {Field(Id_About_Name, Field_Kind::Label, ""), Field(Id_About_Date, Field_Kind::Label, ""),
              Field(Id_About_Authors_Box, Field_Kind::Group_Box, "Authors"),
              Inside(Id_About_Authors_Box, Field(Id_About_Authors, Field_Kind::Label, "The Oranvel developers")),
              Field(kit::Id_Ok, Field_Kind::Push_Button, "OK")};
  return d;
}

// The two tabs name their pages only by identifier. Cell_Page and Atoms_Page build those pages as
// dialogs of their own, and Build_Resources has to list them beside this one.
kit::Dialog_Resource Template_Dialog() {
  kit::Dialog_Resource d;
  d.Id = Dialog_Template;
  d.Title = "Simple Calculation Template";
  // The first argument, group, is the enclosing group box, while g is the number that makes
  // buttons exclusive of each other. Group 1 is the choice of radiation and group 2 that of the
  // resolution, so choosing in one leaves the other alone.
  auto radio = [](std::int32_t group, std::int32_t id, const char* text, std::int32_t g) {
    kit::Field_Resource f = Inside(group, Field(id, Field_Kind::Radio, text));
    f.Group = g;
    return f;
  };
  d.Fields = {Field(1015, Field_Kind::Group_Box, "Type"),
              radio(1015, Id_Xray, "Xray", 1),
              radio(1015, Id_Neutron, "Neutron", 1),
              radio(1015, Id_Tof, "T.O.F.", 1),
              Field(Id_Resolution_Box, Field_Kind::Group_Box, "Instrumental Resolution File"),
              radio(Id_Resolution_Box, Id_Default_Res, "Default values", 2),
              radio(Id_Resolution_Box, Id_Irf_Res, "IRF File", 2),
              Inside(Id_Resolution_Box, Field(Id_Irf_Name, Field_Kind::Text, "")),
              Inside(Id_Resolution_Box, Field(Id_Browse, Field_Kind::Push_Button, "Browse")),
              Field(1017, Field_Kind::Group_Box, "Import Files"),
              Inside(1017, Field(Id_Import_Ascii, Field_Kind::Push_Button, "Ascii")),
              Inside(1017, Field(Id_Import_Cif, Field_Kind::Push_Button, "Cif")),
              Inside(1017, Field(Id_Import_Shelx, Field_Kind::Push_Button, "Shelx")),
              kit::Tab_Pages(Id_Template_Tabs, {Page_Cell, Page_Atoms}),
              Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"),
              Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  return d;
}

kit::Dialog_Resource Cell_Page() {
  kit::Dialog_Resource d;
  d.Id = Page_Cell;
  d.Title = "Cell Parameters/ SpaceGroup";
  kit::Field_Resource cell = Field(Id_Cell_Grid, Field_Kind::Grid, "");
  // The length of the name selects the format: "a", "b" and "c" have one letter and get six
  // decimals, the angles get three. A new column with a one-letter name would silently take the
  // format of the lengths.
  for (const char* c : {"a", "b", "c", "alpha", "beta", "gamma"})
    cell.Columns.push_back(Column(c, Cell_Kind::Real, std::string(c).size() == 1 ? "F11.6" : "F11.3"));
  cell.Rows = 1;
  kit::Field_Resource spinner = Field(Id_Operators, Field_Kind::Spin, "Number of total Operators:");
  spinner.Min = 0;
  spinner.Max = 300;
  kit::Field_Resource ops = Field(Id_Operator_Grid, Field_Kind::Grid, "");
  for (const char* c : {"Operator", "Magnetic part", "Phase"}) ops.Columns.push_back(Column(c, Cell_Kind::Text));
  ops.Rows = 1;
  d.Fields = {cell, Field(Id_Space_Group, Field_Kind::Text, "Space Group:"),
              Field(Id_Magnetic, Field_Kind::Check, "Magnetic Phase"), spinner, ops};
  return d;
}

// Both grids come from one lambda and differ only in identifier and column names.
kit::Dialog_Resource Atoms_Page() {
  kit::Dialog_Resource d;
  d.Id = Page_Atoms;
  d.Title = "Atoms Information";
  auto grid = [](std::int32_t id, bool magnetic) {
    kit::Field_Resource g = Field(id, Field_Kind::Grid, "");
    const std::vector<const char*> nuclear = {"Label", "Species", "x", "y", "z", "Biso", "Occ"};
    const std::vector<const char*> moments = {"Label", "Species", "Mx", "My", "Mz", "Ix", "Iy"};
    // Both vectors live until the lambda returns, so the reference stays valid and neither list is
    // copied. Both lists must keep their two text columns first, because the loop below decides
    // the kind by position: entries 0 and 1 are text, the rest reals in F10.5.
    const auto& names = magnetic ? moments : nuclear;
    for (std::size_t i = 0; i < names.size(); ++i)
      g.Columns.push_back(Column(names[i], i < 2 ? Cell_Kind::Text : Cell_Kind::Real, i < 2 ? "" : "F10.5"));
    g.Rows = 5;
    return g;
  };
  d.Fields = {grid(Id_Atom_Grid, false), grid(Id_Magnetic_Atom_Grid, true)};
  return d;
}

kit::Resources_Type Build_Resources() {
  kit::Resources_Type r;
  r.Menus = {Main_Menu()};
  kit::Toolbar_Resource t;
  t.Id = Toolbar_Main;
  // Command 0 stands for a gap between groups of buttons, so no real command may have that number.
  // The order here is the order on the toolbar.
  const std::vector<std::pair<std::int32_t, const char*>> buttons = {
      {Cmd_New, "New Data"},          {Cmd_Reload, "Reload Data"},       {Cmd_Open, "Open Data File"},
      {Cmd_Save, "Save Data"},        {Cmd_Save_As, "Save Data as..."},  {0, ""},
      {Cmd_Pcr, "View PCR file"},     {Cmd_Out, "View Output file"},     {Cmd_Print, "Print file"},
      {0, ""},                        {Cmd_Run, "Run Kestrane program"}, {Cmd_Tessivar, "Run Tessivar profram"},
      {Cmd_Moments, "Run Valdrin program"}, {Cmd_Mirandel, "Mirandel Program"}, {Cmd_Denvarin, "Run Denvarin program"},
      {0, ""},                        {Cmd_Cif, "Load CIF file"},        {Cmd_Shelx, "Load SHELX file"},
      {0, ""},                        {Cmd_Manual, "Help"},              {0, ""},
      {Cmd_Exit, "Exit of the Pelquin program"}};
  // The array must have as many colours as the modulus 5 used below. Five colours against four
  // marks repeat only after 20 buttons, so the 17 commands listed all get different pictures.
  const std::int32_t grounds[] = {kit::Rgb(30, 90, 170), kit::Rgb(20, 130, 110), kit::Rgb(170, 80, 30),
                                  kit::Rgb(110, 70, 150), kit::Rgb(60, 110, 60)};
  int index = 0;
  for (const auto& [command, tip] : buttons) {
    // A gap is skipped before index is raised and so uses up no picture: Cmd_Pcr, the first
    // command after the first gap, gets index 5, which is colour 0 with the triangle.
    if (command == 0) {
      t.Buttons.push_back({0, "", ""});
      continue;
    }
    // The name links button and icon, so both entries below must use the same one. It is made from
    // the command number, which keeps the names distinct as long as no command is listed twice.
    const std::string icon = "tool_" + std::to_string(command);
    t.Buttons.push_back({command, icon, tip});
    r.Icons.push_back({icon, Button_Picture(grounds[index % 5], index)});
    ++index;
  }
  // The toolbar is copied here, so buttons added to t after this line would not reach the
  // resources.
  r.Toolbars = {t};
  r.Icons.push_back({Default_Picture, Default_Pattern_Picture()});
  r.Dialogs = {Main_Dialog(), About_Dialog(), Template_Dialog(), Cell_Page(), Atoms_Page()};
  // The dialogs are moved out of the lists that the section functions supply, which leaves those
  // lists with emptied entries. This fits a function that runs once, as Use_Pelquin_Resources
  // arranges.
  for (kit::Dialog_Resource& d : Section_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Pattern_Phase_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Option_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Model_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  return r;
}

}  // namespace

// The resources are built on the first call and live until the program ends, so a reference to
// them stays valid. Later calls hand over the same object without drawing the pictures again.
void Use_Pelquin_Resources() {
  static const kit::Resources_Type resources = Build_Resources();
  kit::Use_Resources(resources);
}

}  // namespace pelquin
