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

// Field covers the common members and the radio group is set on top. Both selections of dialog 103
// lie in one dialog, so the group number is what lets a system and a type be chosen side by side.
kit::Field_Resource Radio(int32_t id, std::string caption, int32_t group) {
  kit::Field_Resource f = Field(id, Field_Kind::Radio, std::move(caption));
  f.Group = group;
  return f;
}

// The fields with fixed captions go into one list, and the command buttons, which need a row and a
// column inside box 1003, are appended after it.
kit::Dialog_Resource Main_Dialog_Resource() {
  kit::Dialog_Resource d;
  d.Id = Main_Dialog;
  d.Title = "Magnetic Symmetry Calculator";
  d.Width = 870;
  d.Height = 590;
  // The output field is made ahead of the list because Multi_Line is set on the finished field,
  // not through Field.
  kit::Field_Resource output = Field(Output_Field, Field_Kind::Text);
  output.Multi_Line = true;
  d.Fields = {
      Field(Write_File_Box, Field_Kind::Check, "Write into File: Pellmor.txt"),
      Field(Group_Field, Field_Kind::Text, "Magnetic Space Group:"),
      Field(Setting_Field, Field_Kind::Text, "(BNS symbol, OG symbol, number)          Setting:"),
      // The commands, four a row under the group they act on: each keeps its whole label in a
      // narrow window, and they stay in view while the results below are scrolled.
      Field(1003, Field_Kind::Group_Box, "Calculations"),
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
      Field(1033, Field_Kind::Group_Box, "Output Information"),
      output,
      Field(Exit_Button, Field_Kind::Push_Button, "Exit"),
  };
  // The order of this table is the order on the screen: the loop below derives row and column from
  // an entry's position, so moving an entry moves its button.
  const std::pair<int32_t, const char*> commands[] = {
      {Go_Button, "Go!"},
      {List_Groups_Button, "List Magnetic Groups"},
      {Family_BNS_Button, "Family Groups (BNS)"},
      {Family_OG_Button, "Family Groups (OG)"},
      {Operators_Button, "Symbol Operators"},
      {Metrics_Button, "Metrics Data"},
      {Full_Info_Button, "Full Info + Wyckoff"},
      {Orbit_Button, "Orbit of an Atom"}};
  int32_t k = 0;
  for (const auto& [id, label] : commands) {
    // With k counted from 0, k / 4 + 1 is the row and k % 4 + 1 the column: Metrics Data, k = 5,
    // comes to row 2, column 2.
    d.Fields.push_back(kit::Inside(1003, kit::Placed(Field(id, Field_Kind::Push_Button, label), k / 4 + 1, k % 4 + 1)));
    ++k;
  }
  // Eight commands fill rows 1 and 2, so row 3 is free for this box. An eleventh command (k = 10)
  // would also come to row 3, column 3, and fall on it.
  d.Fields.push_back(kit::Inside(1003, kit::Placed(Field(Full_Info_OG_Box, Field_Kind::Check, "Full Info OG"), 3, 3)));
  d.Fields.push_back(
      kit::Inside(1003, kit::Placed(Field(Orbit_Field, Field_Kind::Text, "x  y  z    mx  my mz"), 4, 1, 1, 4)));
  return d;
}

// The captions must follow the order of System_Buttons and Type_Buttons, because the shell turns a
// button's position in its array into the number it lists by. "All" is position 1, so a magnetic
// type n stands at position n + 1: Type_Buttons[2], position 3, is type 2.
kit::Dialog_Resource Selection_Dialog_Resource() {
  kit::Dialog_Resource d;
  d.Id = Selection_Dialog;
  d.Title = "Selection of Magnetic Groups";
  d.Width = 376;
  d.Height = 224;
  // Here 1001 is a heading, while in dialog 102 it is the field of the group's symbol. Ids are
  // told apart by dialog, which is why the shell selects a dialog before it reads a field.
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

// The kit is given this set before the window is opened, since the window's dialog is built from
// it.
kit::Resources_Type Quillon_Resources() {
  kit::Resources_Type r;
  r.Dialogs = {Main_Dialog_Resource(), Selection_Dialog_Resource()};
  return r;
}

}  // namespace ql
