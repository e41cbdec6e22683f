// resources.cpp
// quillon's dialogs: 102, the main window's content, and 103, the choice of a crystal
// system and a magnetic type for the catalogue. A label that names one field is that
// field's caption (label 1007 of field 1001, 1012 of 1043, 1013 of 1011, 1049 of 1045,
// 1050 of 1048, 1041 of 1042); the group boxes 1010, 1003 and 1033 head their fields.
#include "programs/quillon/quillon.hpp"

namespace ql {

namespace {

using kit::Field;
using kit::Field_Kind;

kit::Field_Resource Radio(int32_t id, std::string caption, int32_t group) {
  kit::Field_Resource f = Field(id, Field_Kind::Radio, std::move(caption));
  f.Group = group;
  return f;
}

kit::Dialog_Resource Main_Dialog_Resource() {
  kit::Dialog_Resource d;
  d.Id = Main_Dialog;
  d.Title = "Magnetic Symmetry Calculator";
  d.Width = 870;
  d.Height = 590;
  kit::Field_Resource output = Field(Output_Field, Field_Kind::Text);
  output.Multi_Line = true;
  d.Fields = {
      Field(Write_File_Box, Field_Kind::Check, "Write into File: Pellmor.txt"),
      Field(Group_Field, Field_Kind::Text, "Magnetic Space Group:"),
      Field(Setting_Field, Field_Kind::Text, "(BNS symbol, OG symbol, number)          Setting:"),
      Field(1010, Field_Kind::Group_Box, "General Information"),
      Field(Number_Field, Field_Kind::Integer, "Number of Group:"),
      Field(BNS_Symbol_Field, Field_Kind::Text, "BNS symbol:"),
      Field(OG_Symbol_Field, Field_Kind::Text, "OG Symbol:"),
      Field(To_Standard_Field, Field_Kind::Text, "Trf. to standard:"),
      Field(Crystal_System_Field, Field_Kind::Text, "Crystal System:"),
      Field(Point_Group_Field, Field_Kind::Text, "Mag. Point Group:"),
      Field(Lattice_Type_Field, Field_Kind::Text, "Lattice Type:"),
      Field(Multiplicity_Field, Field_Kind::Text, "General multiplicity:"),
      Field(Centrosymmetry_Field, Field_Kind::Text, "Centrosymmetry:"),
      Field(Cell_Axes_Field, Field_Kind::Text, "Cell axes"),
      Field(Cell_Angles_Field, Field_Kind::Text, "Cell angles"),
      Field(1003, Field_Kind::Group_Box, "Calculations"),
      Field(Full_Info_OG_Box, Field_Kind::Check, "Full Info OG"),
      Field(Orbit_Field, Field_Kind::Text, "x  y  z    mx  my mz"),
      Field(1033, Field_Kind::Group_Box, "Output Information"),
      output,
      Field(Go_Button, Field_Kind::Push_Button, "Go!"),
      Field(List_Groups_Button, Field_Kind::Push_Button, "List Magnetic Groups"),
      Field(Family_BNS_Button, Field_Kind::Push_Button, "Family Groups (BNS)"),
      Field(Family_OG_Button, Field_Kind::Push_Button, "Family Groups (OG)"),
      Field(Operators_Button, Field_Kind::Push_Button, "Symbol Operators"),
      Field(Metrics_Button, Field_Kind::Push_Button, "Metrics Data"),
      Field(Full_Info_Button, Field_Kind::Push_Button, "Full Info + Wyckoff"),
      Field(Orbit_Button, Field_Kind::Push_Button, "Orbit of an Atom"),
      Field(Exit_Button, Field_Kind::Push_Button, "Exit"),
  };
  return d;
}

kit::Dialog_Resource Selection_Dialog_Resource() {
  kit::Dialog_Resource d;
  d.Id = Selection_Dialog;
  d.Title = "Selection of Magnetic Groups";
  d.Width = 376;
  d.Height = 224;
  d.Fields = {Field(1001, Field_Kind::Group_Box, "Selection of the Crystal System"),
              Radio(System_Buttons[0], "Triclinic", 1),
              Radio(System_Buttons[1], "Monoclinic", 1),
              Radio(System_Buttons[2], "Orthorhombic", 1),
              Radio(System_Buttons[3], "Tetragonal", 1),
              Radio(System_Buttons[4], "Trigonal", 1),
              Radio(System_Buttons[5], "Hexagonal", 1),
              Radio(System_Buttons[6], "Cubic", 1),
              Field(1002, Field_Kind::Group_Box, "Selection of the Magnetic Space Group Type"),
              Radio(Type_Buttons[0], "All", 2),
              Radio(Type_Buttons[1], "Type 1 (Colorless)", 2),
              Radio(Type_Buttons[2], "Type 2 (Paramagnetic)", 2),
              Radio(Type_Buttons[3], "Type 3 (Black and White 1)", 2),
              Radio(Type_Buttons[4], "Type 4 (Black and White 2)", 2),
              Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"),
              Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel")};
  return d;
}

}  // namespace

kit::Resources_Type Quillon_Resources() {
  kit::Resources_Type r;
  r.Dialogs = {Main_Dialog_Resource(), Selection_Dialog_Resource()};
  return r;
}

}  // namespace ql
