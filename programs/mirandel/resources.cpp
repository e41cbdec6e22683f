// resources.cpp
// mirandel's resources: the main menu and toolbar, the Input Data dialog with its eight
// pages (each a dialog of its own on the tab field), the note shown while fourier runs
// and the options of printing a text file.
#include "programs/mirandel/mirandel.hpp"

#include <array>
#include <cstdlib>
#include <string>

#include "kit/graphics.hpp"
#include "programs/mirandel/levels.hpp"

namespace mv {

namespace {

/// A 16 x 16 button picture: a coloured ground with a white mark, told apart by `index`.
/// Painted pixel by pixel, since the resources are made before the kit starts.
std::vector<uint8_t> Button_Picture(int32_t index) {
  // Five grounds and four marks have no common divisor, so the pair (index % 5, index % 4) takes
  // 20 different values before it repeats: index 20 gives the same picture as index 0. The index
  // must not be negative, as a negative remainder would turn into a huge array position.
  constexpr std::array<uint32_t, 5> grounds = {0xFF285AAAu, 0xFF1E8250u, 0xFFAA4628u, 0xFF783C96u, 0xFF5A5A5Au};
  kit::Image_Type image;
  image.Width = image.Height = 16;
  // All 256 pixels (16 x 16) start as ground, so the loop below only has to write the white ones.
  image.Pixels.assign(256, grounds[static_cast<std::size_t>(index % 5)]);
  // The marks are a square outline (0), a triangle pointing right (1), a ring (2) and a diagonal
  // cross (3).
  const int32_t mark = index % 4;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // Offsets are taken from pixel (8, 8), so a mark reaching 4 or 5 pixels each way stays
      // inside the 16 x 16 square.
      const int32_t dx = x - 8, dy = y - 8;
      // The triangle multiplies before it divides, so its half height shrinks in whole pixels: at
      // x = 5 it is 6 * 5 / 6 = 5, at x = 6 it is 25 / 6 = 4, and at x = 11 it is 0, the tip. The
      // ring takes squared distances from 12 to 20, a band around radius 4, and so needs no square
      // root.
      const bool on = mark == 0   ? (std::abs(dx) <= 4 && std::abs(dy) <= 4 && (std::abs(dx) == 4 || std::abs(dy) == 4))
                      : mark == 1 ? (x >= 5 && x <= 11 && std::abs(dy) <= (11 - x) * 5 / 6)
                      : mark == 2 ? (std::abs(dx * dx + dy * dy - 16) <= 4)
                                  : (std::abs(dx - dy) <= 0 || std::abs(dx + dy) <= 0) && std::abs(dx) <= 5;
      if (on) image.Pixels[static_cast<std::size_t>(y * 16 + x)] = 0xFFFFFFFFu;
    }
  return kit::Image_Png(image);
}

using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Field_Resource;
using kit::Inside;
using kit::Popup_Item;

// The bounds go to Real_Min and Real_Max, not to the integer Min and Max that Spin sets. The
// format is in Fortran notation: F10.4 is ten characters wide with four decimals.
Field_Resource Real(int32_t id, std::string caption, std::string format, double lo, double hi) {
  Field_Resource f = Field(id, Field_Kind::Real, std::move(caption));
  f.Format = std::move(format);
  f.Real_Min = lo;
  f.Real_Max = hi;
  return f;
}

// An integer field whose lowest and highest values are the inclusive ends given here, such as 0 to
// 230 for the space group number.
Field_Resource Spin(int32_t id, std::string caption, int32_t lo, int32_t hi) {
  Field_Resource f = Field(id, Field_Kind::Spin, std::move(caption));
  f.Min = lo;
  f.Max = hi;
  return f;
}

// Buttons that are alternatives to each other carry the same group number. Each dialog below has
// at most one such set, which is why every caller passes 1; a second set on the same dialog would
// need another number.
Field_Resource Radio(int32_t id, std::string caption, int32_t group) {
  Field_Resource f = Field(id, Field_Kind::Radio, std::move(caption));
  f.Group = group;
  return f;
}

// A list has no caption of its own. Without items it starts empty, as the two symbol lists of the
// space group page do.
Field_Resource List(int32_t id, std::vector<std::string> items = {}) {
  Field_Resource f = Field(id, Field_Kind::List);
  f.Items = std::move(items);
  return f;
}

// All pages of the Input Data dialog are made here, so they share one size, 560 x 360, which is
// smaller than the 620 x 520 of the dialog that holds them. A new page needs its id in Page_Order
// to get a tab and its dialog in the list at the end of Mirandel_Resources.
kit::Dialog_Resource Page(int32_t id, std::string title, std::vector<Field_Resource> fields) {
  kit::Dialog_Resource d;
  d.Id = id;
  d.Title = std::move(title);
  d.Width = 560;
  d.Height = 360;
  d.Fields = std::move(fields);
  return d;
}

kit::Dialog_Resource Data_Files_Page() {
  return Page(Page_Files_Id, "Data Files",
              {Field(Code_Field, Field_Kind::Text, "Codefile:"), Field(Work_Dir_Field, Field_Kind::Text, "Work Directory:"),
               Field(Change_Dir_Button, Field_Kind::Push_Button, "Change..."),
               Field(Binary_Check, Field_Kind::Check, "Binary file"),
               Field(Output_File_Field, Field_Kind::Text, "Output file:")});
}

kit::Dialog_Resource Cell_Page() {
  // Cell_Fields is used by position: entries 0 to 2 are the lengths a, b, c with a range up to
  // 200, entries 3 to 5 the angles alpha, beta, gamma with a range up to 150 and one decimal less.
  return Page(Page_Cell_Id, "Cell Parameters",
              {Real(Cell_Fields[0], "a:", "F10.4", 0.0, 200.0), Real(Cell_Fields[1], "b:", "F10.4", 0.0, 200.0),
               Real(Cell_Fields[2], "c:", "F10.4", 0.0, 200.0), Real(Cell_Fields[3], "alpha:", "F10.3", 0.0, 150.0),
               Real(Cell_Fields[4], "beta:", "F10.3", 0.0, 150.0), Real(Cell_Fields[5], "gamma:", "F10.3", 0.0, 150.0)});
}

kit::Dialog_Resource Space_Group_Page() {
  Field_Resource hm = Radio(HM_Radio, "Hermann-Mauguin Symbol:", 1);
  // Three ways of naming the space group share radio group 1, and each button is followed directly
  // by the field that belongs to it. The International Tables number the groups 1 to 230; the spin
  // field also takes 0, which is no group.
  return Page(Page_Group_Id, "Space Group",
              {Radio(Number_Radio, "Number on International Tables:", 1), Spin(Number_Field, "", 0, 230), hm,
               List(HM_List), Radio(Hall_Radio, "Hall Symbol:", 1), List(Hall_List)});
}

kit::Dialog_Resource Fourier_Page() {
  // Inside ties a field to the group box whose id it is given, so the box itself is listed first
  // and its members after it. The order of the six synthesis texts fixes the position of each
  // choice in the list, so a new one in the middle shifts those behind it.
  return Page(Page_Fourier_Id, "Fourier Calculations",
              {Field(Synthesis_Group, Field_Kind::Group_Box, "Fourier Synthesis"),
               Inside(Synthesis_Group, List(Synthesis_List, {"Fobs Synthesis", "Fcal Synthesis", "(Fo-Fc) Difference",
                                                             "Fobs Patterson", "Fcal Patterson", "A,B User defined"})),
               Inside(Synthesis_Group, Real(F000_Field, "F000:", "F10.4", 0.0, 0.0)),
               Inside(Synthesis_Group, Real(Scale_Field, "Scale:", "F10.4", 0.0, 0.0)),
               Field(Grid_Group, Field_Kind::Group_Box, "Grid Dimensions"),
               Inside(Grid_Group, Radio(Automatic_Radio, "Automatic", 1)),
               Inside(Grid_Group, Radio(User_Grid_Radio, "User defined", 1)),
               Inside(Grid_Group, Spin(Grid_Fields[0], "Nx:", 0, 1000)),
               Inside(Grid_Group, Spin(Grid_Fields[1], "Ny:", 0, 1000)),
               Inside(Grid_Group, Spin(Grid_Fields[2], "Nz:", 0, 1000))});
}

kit::Dialog_Resource Atoms_Page() {
  // The grid is completed before the page is put together, because its columns, width and rows are
  // set on the field itself and the field list below takes it as it then stands.
  Field_Resource grid = Field(Atom_Grid, Field_Kind::Grid);
  // The first column is text and the other five are real numbers in the same F10.4 format; the
  // column order is label, three fractional coordinates, occupancy and B.
  grid.Columns = {kit::Column("Label", kit::Cell_Kind::Text), kit::Column("x/a", kit::Cell_Kind::Real, "F10.4"),
                  kit::Column("y/b", kit::Cell_Kind::Real, "F10.4"), kit::Column("z/c", kit::Cell_Kind::Real, "F10.4"),
                  kit::Column("Occ", kit::Cell_Kind::Real, "F10.4"), kit::Column("B", kit::Cell_Kind::Real, "F10.4")};
  grid.Columns[0].Width = 6;
  grid.Rows = 3;
  // The atom count goes up to Grid_Atoms, a limit kept apart from the grid's own Rows value.
  // Browse_Button is also used on the Reflections page, so that id alone does not tell which of
  // the two pages a press came from.
  return Page(Page_Atoms_Id, "Atoms List",
              {Radio(No_Atoms_Radio, "Not using atoms", 1), Radio(Atom_File_Radio, "Atoms in a file", 1),
               Field(Atom_File_Field, Field_Kind::Text), Field(Browse_Button, Field_Kind::Push_Button, "Browse"),
               Radio(Atom_List_Radio, "Atoms list", 1), Spin(Atom_Count_Field, "Number of Atoms:", 0, Grid_Atoms),
               grid});
}

kit::Dialog_Resource Reflections_Page() {
  // The captions run parallel to Column_Fields: caption 3, "Fo", belongs to Column_Fields[3]. Both
  // must keep the same order, and Column_Fields needs at least as many entries as there are
  // captions.
  constexpr std::array<const char*, 9> captions = {"h", "k", "l", "Fo", "Fc", "SFo", "Ph", "A", "B"};
  std::vector<Field_Resource> fields = {Field(Refl_File_Field, Field_Kind::Text, "Reflection file:"),
                                        Field(Browse_Button, Field_Kind::Push_Button, "Browse"),
                                        Field(Columns_Group, Field_Kind::Group_Box, "Column Sort")};
  // The nine column fields go in after their group box and before the Limits box, so the order of
  // the calls is the order of the fields in the list.
  for (std::size_t i = 0; i < captions.size(); ++i)
    fields.push_back(Inside(Columns_Group, Spin(Column_Fields[i], captions[i], 0, 10)));
  fields.push_back(Field(Limits_Group, Field_Kind::Group_Box, "Limits"));
  fields.push_back(Inside(Limits_Group, Real(S_Min_Field, "S min:", "F10.3", 0.0, 0.0)));
  fields.push_back(Inside(Limits_Group, Real(S_Max_Field, "S max:", "F10.3", 0.0, 0.0)));
  fields.push_back(Inside(Limits_Group, Real(Sigma_Field, "Sigma:", "F10.3", 0.0, 0.0)));
  // The vector is moved into the page and must not be used after this.
  return Page(Page_Reflections_Id, "Reflections", std::move(fields));
}

kit::Dialog_Resource Peaks_Page() {
  // The peak count is a whole number from 0 to 10000; the file name is plain text, with no Browse
  // button beside it as the atom and reflection files have.
  return Page(Page_Peaks_Id, "Search Peaks",
              {Field(Scan_Check, Field_Kind::Check, "Active search procedure"),
               Spin(Peaks_Number_Field, "Numer of peaks to found:", 0, 10000),
               Field(Peaks_File_Field, Field_Kind::Text, "Peaks File:")});
}

kit::Dialog_Resource Output_Page() {
  return Page(Page_Output_Id, "Output Information",
              {Field(List_Atoms_Check, Field_Kind::Check, "List atoms on Unit cell"),
               Field(Geometry_Check, Field_Kind::Check, "Geometric Calculations"),
               Real(Dist_Min_Field, "d min (A) :", "F10.3", 0.0, 0.0), Real(Dist_Max_Field, "d max (A):", "F10.3", 0.0, 0.0),
               Real(Angle_Max_Field, "d max (A) :", "F10.3", 0.0, 0.0)});
}

// The frame of the input dialog: it holds the title, the tab field and the two closing buttons,
// while the input fields themselves are in the page dialogs.
kit::Dialog_Resource Input_Data_Resource() {
  kit::Dialog_Resource d;
  d.Id = Input_Dialog;
  d.Title = "Input Data";
  d.Width = 620;
  d.Height = 520;
  Field_Resource title = Field(Title_Field, Field_Kind::Text);
  // The limit has to be set before the title is handed to Inside in the field list below.
  title.Max = 80;
  // Tab_Pages gets the page ids as a vector, copied from Page_Order. Only ids are passed, so each
  // of them must match a dialog that Mirandel_Resources registers; the page builders are not
  // called from here.
  std::vector<int32_t> pages(Page_Order.begin(), Page_Order.end());
  d.Fields = {Field(Title_Group, Field_Kind::Group_Box, "Title"), Inside(Title_Group, title),
              kit::Tab_Pages(Input_Tabs, pages),
              Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"),
              Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  return d;
}

// Apart from the tab pages, this is the only dialog here without an OK button: it has a single
// label and leaves its closing to the code that shows it.
kit::Dialog_Resource Running_Resource() {
  kit::Dialog_Resource d;
  d.Id = Running_Dialog;
  d.Title = "Fourier";
  d.Width = 320;
  d.Height = 80;
  d.Fields = {Field(Running_Label, Field_Kind::Label, "Fourier Program is running...")};
  return d;
}

kit::Dialog_Resource Print_Resource() {
  kit::Dialog_Resource d;
  d.Id = Print_Dialog;
  d.Title = "Print Text File";
  d.Width = 460;
  d.Height = 140;
  // The file label starts with an empty caption, so it shows no name until one is set.
  d.Fields = {Field(Print_File_Label, Field_Kind::Label, ""),
              Field(Print_Keep_Field, Field_Kind::Text, "Keep the PostScript pages in (blank: none):"),
              Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"), Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  return d;
}

kit::Dialog_Resource Plane_Resource() {
  kit::Dialog_Resource d;
  d.Id = Plane_Dialog;
  d.Title = "Plane defined by 3 points";
  d.Width = 420;
  d.Height = 220;
  // Each point is one text field, so its coordinates are typed together as a single string and
  // have to be split by whoever reads the field. The radius is made with Field directly and not
  // with Real, so no format or range is set for it here.
  d.Fields = {Field(Plane_Point_Fields[0], Field_Kind::Text, "P1:"), Field(Plane_Point_Fields[1], Field_Kind::Text, "P2:"),
              Field(Plane_Point_Fields[2], Field_Kind::Text, "P3:"),
              Field(Plane_Radius_Field, Field_Kind::Real, "Visualization radius"),
              Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"), Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  return d;
}

kit::Dialog_Resource Limits_Resource() {
  kit::Dialog_Resource d;
  d.Id = Limits_Dialog_Id;
  d.Title = "Limits of Fourier Map";
  d.Width = 360;
  d.Height = 220;
  // The captions go in pairs, minimum before maximum, with the axes in the order X, Y, Z.
  // Limit_Fields must follow the same pattern: k = 2 is the minimum of Y and k = 3 its maximum.
  const char* captions[6] = {"Minimum of X", "Maximum of X", "Minimum of Y", "Maximum of Y", "Minimum of Z", "Maximum of Z"};
  for (std::size_t k = 0; k < 6; ++k) d.Fields.push_back(Field(Limit_Fields[k], Field_Kind::Real, captions[k]));
  // There is an OK button only, so the dialog itself offers no Cancel.
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  return d;
}

kit::Dialog_Resource Layers_Resource() {
  kit::Dialog_Resource d;
  d.Id = Layers_Dialog_Id;
  d.Title = "Adding Layers";
  d.Width = 320;
  d.Height = 200;
  // The three ways of summing form one radio group; the two ends of the range are real fields with
  // no format or bounds set here.
  d.Fields = {Field(Sum_From_Field, Field_Kind::Real, "From:"), Field(Sum_To_Field, Field_Kind::Real, "To:"),
              Radio(Sum_All_Radio, "Sum All", 1), Radio(Sum_Positive_Radio, "Sum Positive", 1),
              Radio(Sum_Negative_Radio, "Sum Negative", 1),
              Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"), Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  return d;
}

/// A built-in colour set as a picture: twenty bands, level 1 on the left.
std::vector<uint8_t> Colour_Set_Picture(int32_t set) {
  kit::Image_Type image;
  // Twenty bands of 10 pixels make the width of 200. Colours_Resource gives its picture fields the
  // same 200 x 16, so the two places have to change together.
  image.Width = 200;
  image.Height = 16;
  image.Pixels.resize(static_cast<std::size_t>(image.Width * image.Height));
  for (int32_t y = 0; y < image.Height; ++y)
    for (int32_t x = 0; x < image.Width; ++x) {
      // Integer division turns the pixel column into a level: x = 0 to 9 gives level 1, x = 10
      // gives level 2 and x = 199 gives level 20. Levels count from 1, hence the + 1.
      const auto& c = Built_In_Level_Colour(set, x / 10 + 1);
      // The three components are packed as opaque ARGB, the layout also used by Button_Picture:
      // 255, 128, 0 becomes 0xFFFF8000.
      image.Pixels[static_cast<std::size_t>(y * image.Width + x)] =
          0xFF000000u | (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | static_cast<uint32_t>(c[2]);
    }
  return kit::Image_Png(image);
}

// Does the same as Page, but with a size chosen by the caller.
kit::Dialog_Resource Small_Dialog(int32_t id, std::string title, int32_t width, int32_t height,
                                  std::vector<Field_Resource> fields) {
  kit::Dialog_Resource d;
  d.Id = id;
  d.Title = std::move(title);
  d.Width = width;
  d.Height = height;
  d.Fields = std::move(fields);
  return d;
}

Field_Resource Button(int32_t id, std::string caption) { return Field(id, Field_Kind::Push_Button, std::move(caption)); }

kit::Dialog_Resource Levels_Resource() {
  // The limit of 20 levels is repeated elsewhere: Colours_Resource makes 20 colour buttons,
  // Styles_Resource takes levels 1 to 20 and Colour_Set_Picture paints 20 bands. Raising it means
  // changing all of them.
  return Small_Dialog(Levels_Dialog_Id, "Level Density", 380, 260,
                      {Spin(Levels_Count_Field, "Number of levels:", 1, 20),
                       Radio(Levels_Density_Radio, "Density Values", 1), Radio(Levels_Sigma_Radio, "Sigma Values", 1),
                       Real(Levels_Min_Field, "Minimum:", "F10.4", 0.0, 0.0),
                       Real(Levels_Max_Field, "Maximum:", "F10.4", 0.0, 0.0),
                       Real(Levels_Step_Field, "Increment:", "F10.4", 0.0, 0.0),
                       Button(Levels_Colours_Button, "Colours"), Button(Levels_Style_Button, "Style"),
                       Button(kit::Id_Ok, "OK"), Button(kit::Id_Cancel, "Cancel")});
}

kit::Dialog_Resource Colours_Resource() {
  // The numbers given to Placed are row, column, rows spanned and columns spanned on a layout ten
  // columns wide. A radio button takes columns 1 to 5 and its picture columns 6 to 10; the user
  // set has no picture, so its button spans the whole row.
  std::vector<Field_Resource> fields = {Placed(Radio(Set_1_Radio, "Use Set #1", 1), 1, 1, 1, 5),
                                        Placed(Field(Set_1_Picture, Field_Kind::Picture), 1, 6, 1, 5),
                                        Placed(Radio(Set_2_Radio, "Use Set #2", 1), 2, 1, 1, 5),
                                        Placed(Field(Set_2_Picture, Field_Kind::Picture), 2, 6, 1, 5),
                                        Placed(Radio(Set_User_Radio, "Use Set User", 1), 3, 1, 1, 10)};
  // The level buttons fill rows 4 and 5, ten to a row. For k = 13 the row is 4 + 1 = 5, the column
  // 1 + 3 = 4 and the caption "14". The ids run from First_Colour_Field to First_Colour_Field +
  // 19, so no other field of this dialog may use a number in that range.
  for (int32_t k = 0; k < 20; ++k)
    fields.push_back(Placed(Button(First_Colour_Field + k, std::to_string(k + 1)), 4 + k / 10, 1 + k % 10));
  fields.push_back(Button(kit::Id_Ok, "OK"));
  fields.push_back(Button(kit::Id_Cancel, "Cancel"));
  kit::Dialog_Resource d = Small_Dialog(Colours_Dialog_Id, "Levels Colours", 460, 260, std::move(fields));
  // The size is set on the finished dialog, through a reference, so that the change reaches the
  // fields it stores and not a copy.
  for (Field_Resource& f : d.Fields)
    if (f.Kind == Field_Kind::Picture) f.Width = 200, f.Height = 16;
  return d;
}

kit::Dialog_Resource Styles_Resource() {
  // Style_Radios is used by position: 0 solid, 1 dots, 2 dashes, 3 dot and dash. The level chosen
  // in the first field runs over the same 1 to 20 as the level count.
  return Small_Dialog(Styles_Dialog_Id, "Levels Type", 320, 240,
                      {Spin(Style_Level_Field, "Level:", 1, 20), Spin(Style_Width_Field, "Width:", 1, 5),
                       Radio(Style_Radios[0], "Solid", 1), Radio(Style_Radios[1], "Dots", 1),
                       Radio(Style_Radios[2], "Dashes", 1), Radio(Style_Radios[3], "Dot/Dash", 1),
                       Button(kit::Id_Ok, "OK"), Button(kit::Id_Cancel, "Cancel"), Button(Style_Finish_Button, "Finish")});
}

kit::Dialog_Resource About_Resource() {
  // The two lines in the Authors box have no named ids; they use the two numbers after
  // About_Authors_Group, which must therefore stay free in this dialog.
  return Small_Dialog(
      About_Dialog, "Mirandel Program", 420, 300,
      {Field(About_Title_Label, Field_Kind::Label, "Mirandel Program"),
       Field(About_Version_Label, Field_Kind::Label, "Version"), Field(About_Date_Label, Field_Kind::Label, "Date"),
       Field(About_Authors_Group, Field_Kind::Group_Box, "Authors"),
       Inside(About_Authors_Group, Field(About_Authors_Group + 1, Field_Kind::Label, "The Oranvel crystallographic suite")),
       Inside(About_Authors_Group, Field(About_Authors_Group + 2, Field_Kind::Label,
                                         "Fourier maps of X-ray and neutron diffraction data")),
       Button(kit::Id_Ok, "OK")});
}

kit::Dialog_Resource Iso_Level_Resource() {
  // F4.1 leaves room for four characters with one decimal, such as 12.5.
  return Small_Dialog(Iso_Level_Dialog, "IsoSurface Level", 260, 120,
                      {Real(Iso_Sigma_Field, "Sigma Level:", "F4.1", 0.0, 0.0), Button(kit::Id_Ok, "OK")});
}

kit::Dialog_Resource Iso_Box_Resource() {
  // The centre is given as fractions of the cell edges with four decimals, while the range is a
  // length in angstroms with two.
  return Small_Dialog(Iso_Box_Dialog, "IsoSurface Limits", 320, 200,
                      {Real(Iso_Centre_Fields[0], "x/a:", "F8.4", 0.0, 0.0),
                       Real(Iso_Centre_Fields[1], "y/b:", "F8.4", 0.0, 0.0),
                       Real(Iso_Centre_Fields[2], "z/c:", "F8.4", 0.0, 0.0),
                       Real(Iso_Range_Field, "Range (A):", "F4.2", 0.0, 0.0), Button(kit::Id_Ok, "OK"),
                       Button(kit::Id_Cancel, "Cancel")});
}

}  // namespace

// Collects the menu, toolbars, strings, icons and dialogs into one value, built anew on each call.
// The steps depend on each other: the popup numbers are set by position once the menu exists, and
// the icons are made only when all the toolbars are in place.
kit::Resources_Type Mirandel_Resources() {
  kit::Resources_Type r;
  // The order of the top-level entries matters beyond their look: Edit and Calculations are
  // addressed below as items 1 and 2, so an entry put before them would shift the command numbers
  // onto the wrong popup.
  r.Menus.push_back(
      {Main_Menu,
       {Popup_Item("&File", {Command_Item(Cmd_New, "&New"), Command_Item(Cmd_Open, "&Open"),
                             Command_Item(Cmd_Save, "&Save"), Command_Item(Cmd_Print_File, "Print &File"),
                             kit::Separator_Item(), Command_Item(Cmd_Exit, "E&xit")}),
        Popup_Item("&Edit", {Command_Item(Cmd_Title, "&Title"), Command_Item(Cmd_Data_Files, "Data Files"),
                             Command_Item(Cmd_Cell, "&Cell Parameters"), Command_Item(Cmd_Space_Group, "&Space Group"),
                             Command_Item(Cmd_Atoms, "&Atoms"), Command_Item(Cmd_List_Info, "&List Informations"),
                             Command_Item(Cmd_Fourier_Procedure, "&Fourier Procedure"),
                             Command_Item(Cmd_Reflections, "&Reflections"), Command_Item(Cmd_Scan_Peaks, "Scan &Peaks")}),
        Popup_Item("&Calculations", {Command_Item(Cmd_Fourier_Program, "Fourier Program"),
                                     Command_Item(Cmd_Output_Fourier, "Output Fourier")}),
        Command_Item(Cmd_Plot, "&Plot"),
        Popup_Item("&Help", {Command_Item(Cmd_Help, "H&elp"), Command_Item(Cmd_About, "&About...")}),
        Command_Item(Cmd_Quit, "&Quit")}});
  // The popups carry command numbers of their own, so that they are greyed as a whole.
  r.Menus.front().Items[1].Command = Cmd_Edit_Menu;
  // File and Help are given no number here, so only Edit and Calculations can be greyed through
  // one.
  r.Menus.front().Items[2].Command = Cmd_Calculations_Menu;
  // Each entry holds a command, an icon name and a text; command 0 separates groups. The icon
  // names are empty here and filled in by the loop over all toolbars further down. The texts are
  // written again in the string table below, so a new button has to be entered in both places.
  r.Toolbars.push_back({Main_Toolbar,
                        {{Cmd_New, "", "Interactive Input Data"},
                         {Cmd_Open, "", "Open an Input Data File"},
                         {Cmd_Save, "", "Save the Current Data in a File"},
                         {0, "", ""},
                         {Cmd_Fourier_Program, "", "Fourier Calculations"},
                         {Cmd_Output_Fourier, "", "View the Fourier Calculations Output"},
                         {0, "", ""},
                         {Cmd_Plot, "", "Plot the Fourier Maps"},
                         {0, "", ""},
                         {Cmd_Help, "", "Help File"},
                         {0, "", ""},
                         {Cmd_Quit, "", "Exit of the Graphic Part"}}});
  // The map view's toolbars; a command 0 is a bar between groups.
  const std::vector<std::pair<int32_t, const char*>> view_1 = {
      {Cmd_Contour_2d, "Contour 2D"},
      {Cmd_Fill_Contour_2d, "Fill Contour 2D"},
      {Cmd_Contour_3d, "Contour 3D"},
      {Cmd_Isosurface, "Isosurface"},
      {0, ""},
      {Cmd_Perspective, "X, Y, Z Perspective"},
      {Cmd_Layer_Up, "Actual Layer +1"},
      {Cmd_Layer_Down, "Actual Layer -1"},
      {Cmd_Add_Layers, "Adding layers to one"},
      {Cmd_Simulation, "Simulation Show"},
      {0, ""},
      {Cmd_Pointer, "Active the Pointer"},
      {Cmd_Atoms_On, "Active the Atoms Representation"},
      {0, ""},
      {Cmd_Print_View, "Print the actual view"},
      {Cmd_Metafile, "Create a Windows Metafile of the actual vision"},
      {Cmd_PostScript, "Create a Postscript File of the actual vision"},
      {Cmd_Ascii, "Create an ASCII File of the actual vision"},
      {0, ""},
      {Cmd_Initialize, "Initialize all graphics parameters"},
      {0, ""},
      {Cmd_Exit_View, "Exit on Graphics part"}};
  const std::vector<std::pair<int32_t, const char*>> view_2 = {{Cmd_Limits, "Limits of the Fourier Map"},
                                                               {Cmd_Plane, "Defining a Plane"},
                                                               {Cmd_Levels, "Defining Levels on Maps"},
                                                               {Cmd_View_Perspective, "Defining Perspective of Graphics"},
                                                               {0, ""},
                                                               {Cmd_Legends, "On/OFF Legends"},
                                                               {0, ""},
                                                               {Cmd_Background, "Background colours"},
                                                               {Cmd_Foreground, "Foreground Colours"}};
  // The button lists are passed by pointer, so both pairs have one type and neither list is
  // copied.
  for (const auto& [id, buttons] : {std::pair{View_Toolbar_1, &view_1}, std::pair{View_Toolbar_2, &view_2}}) {
    kit::Toolbar_Resource bar{id, {}};
    for (const auto& [command, text] : *buttons) {
      // The icon is named by the command number as text; a separator gets an empty name and, by
      // the test below, no entry in the string table.
      bar.Buttons.push_back({command, command ? std::to_string(command) : std::string(), text});
      if (command != 0) r.Strings.push_back({command, text});
    }
    r.Toolbars.push_back(bar);
  }
  // Up to here r.Strings holds only the texts of the view toolbars. They are set aside so that the
  // assignment below, which replaces the whole table, can put the main toolbar's texts first; the
  // insert after it then adds them back.
  const auto view_strings = std::move(r.Strings);
  r.Strings = {{Cmd_New, "Interactive Input Data"},
               {Cmd_Open, "Open an Input Data File"},
               {Cmd_Save, "Save the Current Data in a File"},
               {Cmd_Fourier_Program, "Fourier Calculations"},
               {Cmd_Output_Fourier, "View the Fourier Calculations Output"},
               {Cmd_Plot, "Plot the Fourier Maps"},
               {Cmd_Help, "Help File"},
               {Cmd_Quit, "Exit of the Graphic Part"}};
  r.Strings.insert(r.Strings.end(), view_strings.begin(), view_strings.end());
  // Every toolbar button shows a small picture of its own, named by its command.
  int32_t index = 0;
  // The index runs on across all the toolbars, main toolbar first. Its eight buttons take 0 to 7,
  // so Contour 2D gets 8: ground 8 % 5 = 3 and mark 8 % 4 = 0, a square outline. Adding or moving
  // a button changes the pictures of those after it.
  for (kit::Toolbar_Resource& bar : r.Toolbars)
    for (kit::Tool_Button_Resource& b : bar.Buttons) {
      // Separators are skipped before the index is advanced, so they use up no picture.
      if (b.Command <= 0) continue;
      b.Icon = std::to_string(b.Command);
      // The icon is stored under the same name the button carries, which is what links the two. A
      // command placed on two toolbars would enter its name twice.
      r.Icons.push_back({b.Icon, Button_Picture(index++)});
    }
  // The tab pages are listed next to the dialogs that stand alone, because the Input Data dialog
  // refers to them only by id. A builder missing from this list would leave its dialog out of the
  // resources.
  r.Dialogs = {Input_Data_Resource(), Data_Files_Page(), Cell_Page(),   Space_Group_Page(), Fourier_Page(),
               Atoms_Page(),          Reflections_Page(), Peaks_Page(), Output_Page(),      Running_Resource(),
               Print_Resource(), Plane_Resource(), Limits_Resource(), Layers_Resource(),
               Levels_Resource(), Colours_Resource(), Styles_Resource(), About_Resource(),
               Iso_Level_Resource(), Iso_Box_Resource()};
  // These two pictures have fixed names instead of command numbers, so they cannot clash with the
  // button icons, whose names are digits only.
  r.Icons.push_back({"colour_set_1", Colour_Set_Picture(1)});
  r.Icons.push_back({"colour_set_2", Colour_Set_Picture(2)});
  return r;
}

}  // namespace mv
