// resources.cpp
// halvero's dialog 102, the main window's content. A label that names one field is that
// field's caption (label 1007 of field 1008, 1012 of 1043, 1049 of 1045, 1050 of 1048,
// 1041 of 1042); the group boxes 1038, 1010, 1011, 1003 and 1033 head their fields.
#include "programs/halvero/halvero.hpp"

namespace hv {

namespace {

using kit::Field;
using kit::Field_Kind;

kit::Field_Resource Radio(int32_t id, std::string caption) {
  kit::Field_Resource f = Field(id, Field_Kind::Radio, std::move(caption));
  f.Group = 1;
  return f;
}

kit::Dialog_Resource Main_Dialog_Resource() {
  kit::Dialog_Resource d;
  d.Id = Main_Dialog;
  d.Title = "Symmetry Calculator";
  d.Width = 855;
  d.Height = 640;
  kit::Field_Resource grid = Field(Operator_Grid, Field_Kind::Grid);
  grid.Columns = {kit::Column("Symmetry Operators", kit::Cell_Kind::Text)};
  grid.Columns[0].Width = 50;
  grid.Rows = 6;
  kit::Field_Resource output = Field(ql::Output_Field, Field_Kind::Text);
  output.Multi_Line = true;
  d.Fields = {
      Field(1038, Field_Kind::Group_Box, "Space Group Information"),
      Field(Group_Field, Field_Kind::Text, "Space Group:"),
      Field(ql::Setting_Field, Field_Kind::Text, "(Hermman-Mauguin, Hall, IT Number)   Setting:"),
      Field(Generators_Field, Field_Kind::Text),
      // The commands, four a row under the group they act on: each keeps its whole label in a
      // narrow window, and they stay in view while the results below are scrolled.
      Field(1003, Field_Kind::Group_Box, "Calculations"),
      Field(1010, Field_Kind::Group_Box, "General Information"),
      Field(Number_Field, Field_Kind::Text, "Number of Sp.Group:"),
      Field(HM_Field, Field_Kind::Text, "Hermann-Mauguin:"),
      Field(Hall_Field, Field_Kind::Text, "Hall Symbol:"),
      Field(General_Symbol_Field, Field_Kind::Text, "General Symbol:"),
      Field(Crystal_System_Field, Field_Kind::Text, "Crystal System:"),
      Field(Laue_Field, Field_Kind::Text, "Laue class:"),
      Field(Point_Group_Field, Field_Kind::Text, "Point group:"),
      Field(Lattice_Field, Field_Kind::Text, "Bravais Lattice:"),
      Field(Reduced_Field, Field_Kind::Text, "Reduced # of S.O.:"),
      Field(Multiplicity_Field, Field_Kind::Text, "General multiplicity:"),
      Field(Centrosymmetry_Field, Field_Kind::Text, "Centrosymmetry:"),
      Field(ql::Cell_Axes_Field, Field_Kind::Text, "Cell axes"),
      Field(ql::Cell_Angles_Field, Field_Kind::Text, "Cell angles"),
      Field(1011, Field_Kind::Group_Box, "Symmetry Operators"),
      Radio(Full_List_Radio, "Full List"),
      Radio(Reduced_Set_Radio, "Reduced set"),
      Radio(No_Centring_Radio, "No centring"),
      grid,
      Field(1033, Field_Kind::Group_Box, "Other Information"),
      output,
  };
  const std::pair<int32_t, const char*> commands[] = {
      {Go_Button, "Go!"},          {Generators_Button, "SG from Generators"},
      {Operators_Button, "Symbol Operators"}, {Metrics_Button, "Metrics Data"},
      {Wyckoff_Button, "Wyckoff positions"},  {Extinctions_Button, "Systematic Extinctions"},
      {Orbit_Button, "Orbit of an Atom"}};
  int32_t k = 0;
  for (const auto& [id, label] : commands) {
    d.Fields.push_back(kit::Inside(1003, kit::Placed(Field(id, Field_Kind::Push_Button, label), k / 4 + 1, k % 4 + 1)));
    ++k;
  }
  d.Fields.push_back(kit::Inside(1003, kit::Placed(Field(ql::Orbit_Field, Field_Kind::Text, "(x, y, z)"), 3, 1, 1, 4)));
  return d;
}

}  // namespace

kit::Resources_Type Halvero_Resources() {
  kit::Resources_Type r;
  r.Dialogs = {Main_Dialog_Resource()};
  return r;
}

}  // namespace hv
