// resources.cpp
// Menu 30001, toolbar 30101 and the input dialog 102 of the powder-pattern calculator:
// on the left the title, the crystal and the atoms, on the right the instrument, the sizes
// and the output.
#include "programs/pardune/pardune.hpp"

namespace pd {

namespace {

using kit::Cell_Kind;
using kit::Column;
using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Inside;
using kit::Placed;

// Builds the menu bar, the toolbar and the input dialog as plain values, with no window opened and
// no state kept. Small helpers fill the parts of a field that Field() is not given here, three
// builders assemble one resource each, and Pardune_Resources gathers them into the value that a
// start of the program hands to kit::Use_Resources. Items are tied together by their ids alone: a
// toolbar button carries the id of a menu command, and a field names the box that holds it by the
// id of that box.
kit::Field_Resource Real_Field(int32_t id, std::string caption, std::string format) {
  kit::Field_Resource f = Field(id, Field_Kind::Real, std::move(caption));
  f.Format = std::move(format);
  return f;
}

// The number of rows is fixed when the resource is built. A one-row grid serves as a compact line
// of numbers: the cell grid is six columns by one row, so a script line "cell 1004 4 1 90" sets
// column 4, row 1, which is Alpha.
kit::Field_Resource Grid(int32_t id, std::string caption, std::vector<kit::Grid_Column_Resource> columns, int32_t rows) {
  kit::Field_Resource f = Field(id, Field_Kind::Grid, std::move(caption));
  f.Columns = std::move(columns);
  f.Rows = rows;
  return f;
}

// Both radio fields carry group 1, which makes X-Rays and Neutrons one choice. A second,
// independent choice would need a group number of its own.
kit::Field_Resource Radio(int32_t id, std::string caption) {
  kit::Field_Resource f = Field(id, Field_Kind::Radio, std::move(caption));
  f.Group = 1;
  return f;
}

// Pattern Calculation and View Results stand on the bar itself as commands, between the File and
// Help popups, so one click reaches them. Items appear in the order of these lists.
kit::Menu_Resource Main_Menu() {
  return {Menu_Main,
          {kit::Popup_Item("File", {Command_Item(Cmd_New, "New", "New File"), Command_Item(Cmd_Template, "Template"),
                                    Command_Item(Cmd_Open, "Open", "Open File"),
                                    Command_Item(Cmd_Close, "Close", "Close File"),
                                    Command_Item(Cmd_Save, "Save", "Save file"),
                                    Command_Item(Cmd_Save_As, "Save as ...", "Save as ..."),
                                    Command_Item(Cmd_Print, "Print", "Print file"), kit::Separator_Item(),
                                    Command_Item(Cmd_Exit, "Exit", "Exit")}),
           Command_Item(Cmd_Calculate, "Pattern Calculation", "Pattern calculation"),
           Command_Item(Cmd_View_Results, "View Results"),
           kit::Popup_Item("Help", {Command_Item(Cmd_About, "About", "About..."),
                                    Command_Item(Cmd_Manual, "Manual", "Manual")})}};
}

// Entries with id 0 and empty texts part the buttons into groups: file, calculation, help and
// exit. Template, Save as, View Results and About have no button and are reached by the menu
// alone.
kit::Toolbar_Resource Main_Toolbar() {
  return {Toolbar_Main,
          {{Cmd_New, "", "New File"},
           {Cmd_Open, "", "Open file"},
           {Cmd_Close, "", "Close file"},
           {Cmd_Save, "", "Save file"},
           {Cmd_Print, "", "Print file"},
           {0, "", ""},
           {Cmd_Calculate, "", "Pattern calculation"},
           {0, "", ""},
           {Cmd_Manual, "", "Help"},
           {0, "", ""},
           {Cmd_Exit, "", "Exit of the program"}}};
}

// The numbers given to Placed are row, column and rows spanned, one row when left out. On the left
// the boxes take rows 1, 2 and 3 to 5, on the right rows 1 to 2, 3 and 4 to 5, so both columns end
// at row 5; a changed span on one side needs a matching change on the other.
kit::Dialog_Resource Input_Dialog() {
  kit::Dialog_Resource d{Dialog_Input, "Powder Pattern Calculator", 1100, 640, {}};
  // The formats are Fortran edit descriptors, width and then decimals: under f14.5 an edge of 5.64
  // reads 5.64000, under f8.3 an angle of 90 reads 90.000.
  const std::vector<kit::Grid_Column_Resource> cell = {
      Column("a", Cell_Kind::Real, "f14.5"),    Column("b", Cell_Kind::Real, "f14.5"),
      Column("c", Cell_Kind::Real, "f14.5"),    Column("Alpha", Cell_Kind::Real, "f8.3"),
      Column("Beta", Cell_Kind::Real, "f8.3"),  Column("Gamma", Cell_Kind::Real, "f8.3")};
  // U, V and W enter the Gaussian width, X the Lorentzian one, where it is multiplied by
  // tan(theta).
  const std::vector<kit::Grid_Column_Resource> fwhm = {
      Column("U", Cell_Kind::Real, "f10.5"), Column("V", Cell_Kind::Real, "f10.5"),
      Column("W", Cell_Kind::Real, "f10.5"), Column("X", Cell_Kind::Real, "f10.5")};
  // Step stands between the two limits, as in the Pattern keyword of the input file. The order
  // matters to callers that address a column by number: "cell 1019 3 1 120" means T_max.
  const std::vector<kit::Grid_Column_Resource> range = {Column("T_min", Cell_Kind::Real, "f12.2"),
                                                        Column("Step", Cell_Kind::Real, "f12.4"),
                                                        Column("T_max", Cell_Kind::Real, "f12.2")};
  const std::vector<kit::Grid_Column_Resource> super = {
      Column("N1", Cell_Kind::Integer), Column("N2", Cell_Kind::Integer), Column("N3", Cell_Kind::Integer)};
  const std::vector<kit::Grid_Column_Resource> atoms = {
      Column("Label", Cell_Kind::Text),        Column("Chem", Cell_Kind::Text),
      Column("x/a", Cell_Kind::Real, "f10.4"), Column("y/b", Cell_Kind::Real, "f10.4"),
      Column("z/c", Cell_Kind::Real, "f10.4"), Column("Biso", Cell_Kind::Real, "f12.4"),
      Column("Occ", Cell_Kind::Real, "f10.4")};
  // The upper limit of 100 equals the number of rows given to the atom grid below, and the two
  // must change together. A count of 0 can be entered; an empty atom list is refused when the
  // pattern is calculated.
  kit::Field_Resource count = Field(Id_Atom_Count, Field_Kind::Spin, "Number of Atoms:");
  count.Min = 0;
  count.Max = 100;
  // Each box comes before the fields placed inside it.
  d.Fields = {
      Placed(Field(Id_Title_Box, Field_Kind::Group_Box, "Title"), 1, 1),
      Inside(Id_Title_Box, Field(Id_Title, Field_Kind::Text, "")),
      Placed(Field(Id_Crystal_Box, Field_Kind::Group_Box, "Crystallographic parameters"), 2, 1),
      Inside(Id_Crystal_Box, Field(Id_Group, Field_Kind::Text, "Space Group:")),
      Inside(Id_Crystal_Box, Grid(Id_Cell, "", cell, 1)),
      Placed(Field(Id_Atoms_Box, Field_Kind::Group_Box, "Atoms Information"), 3, 1, 3),
      Inside(Id_Atoms_Box, Field(Id_Supercell_On, Field_Kind::Check, "Activate Morsavel calculations")),
      Inside(Id_Atoms_Box, Real_Field(Id_Distortion, "Random distortion:", "f10.2")),
      Inside(Id_Atoms_Box, Grid(Id_Supercell, "Morsavel:", super, 1)),
      Inside(Id_Atoms_Box, count),
      Inside(Id_Atoms_Box, Grid(Id_Atom_Grid, "", atoms, 100)),
      Placed(Field(Id_Instrument_Box, Field_Kind::Group_Box, "Instrumental parameters"), 1, 2, 2),
      Inside(Id_Instrument_Box, Real_Field(Id_Lambda, "Wavelength:", "F12.5")),
      Inside(Id_Instrument_Box, Radio(Id_Xrays, "X-Rays")),
      Inside(Id_Instrument_Box, Radio(Id_Neutrons, "Neutrons")),
      Inside(Id_Instrument_Box, Grid(Id_Fwhm, "FWHM:", fwhm, 1)),
      Inside(Id_Instrument_Box, Grid(Id_Range, "Range:", range, 1)),
      Inside(Id_Instrument_Box, Real_Field(Id_Background, "Background level:", "f12.3")),
      Placed(Field(Id_Size_Box, Field_Kind::Group_Box, "Size"), 3, 2),
      Inside(Id_Size_Box, Real_Field(Id_Ls, "Lorentzian:", "f12.3")),
      Inside(Id_Size_Box, Real_Field(Id_Gs, "Gaussian:", "f12.3")),
      Placed(Field(Id_Output_Box, Field_Kind::Group_Box, "Output Information"), 4, 2, 2),
      Inside(Id_Output_Box, Field(Id_Work_Dir, Field_Kind::Text, "Work Directory:")),
      Inside(Id_Output_Box, Field(Id_Browse, Field_Kind::Push_Button, "Browse...")),
      Inside(Id_Output_Box, Field(Id_Pattern_File, Field_Kind::Text, "Output Data File:")),
      Inside(Id_Output_Box, Field(Id_Save_Atoms, Field_Kind::Check, "Save a list for all Atoms generated")),
      Inside(Id_Output_Box, Field(Id_Save_Reflections, Field_Kind::Check, "Save a list of Reflections generated")),
  };
  return d;
}

}  // namespace

kit::Resources_Type Pardune_Resources() {
  kit::Resources_Type r;
  r.Menus = {Main_Menu()};
  r.Toolbars = {Main_Toolbar()};
  r.Dialogs = {Input_Dialog()};
  return r;
}

}  // namespace pd
