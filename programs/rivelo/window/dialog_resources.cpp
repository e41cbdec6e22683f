// dialog_resources.cpp
// The dialogs of rivelo as resources: the modal dialogs of the settings commands, the
// dynamic change of the unit cell with its trackbars, and the two dialogs that steer the
// 3-D view (the reciprocal cells and the electron-diffraction planes).
#include <limits>

#include "programs/rivelo/window/rivelo_window.hpp"

namespace rivelo {
namespace {

using kit::Cell_Kind;
using kit::Field;
using kit::Field_Kind;

// Plain texts of the dialogs, which the program never addresses.
constexpr int32_t Label_Base = 2001;

// The id counts for more than the caption: Run_Modal in dialogs.cpp takes a dialog as accepted
// when it ends with kit::Id_Ok.
kit::Field_Resource Ok() { return Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"); }
kit::Field_Resource Cancel() { return Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"); }

// No range is set here, so the code that reads such a field has to check the value itself. The
// default F10.4 is ten characters wide with four decimals; the wavelength and Rec_Tol ask for
// F10.5.
kit::Field_Resource Real(int32_t id, const std::string& caption, const std::string& format = "F10.4") {
  kit::Field_Resource f = Field(id, Field_Kind::Real, caption);
  f.Format = format;
  return f;
}

// Builds the field through Real and then adds the bounds. Only the edit fields of the dynamic cell
// dialog use it.
kit::Field_Resource Real_In(int32_t id, const std::string& caption, double lo, double hi, const std::string& format) {
  kit::Field_Resource f = Real(id, caption, format);
  f.Real_Min = lo;
  f.Real_Max = hi;
  return f;
}

// `columns` comes by value and is moved into the field, so the caller's own vector stays intact.
// Cells_Settings_Dialog relies on this when it hands the same `checks` to two grids.
kit::Field_Resource Grid(int32_t id, const std::string& caption, int32_t rows, std::vector<kit::Grid_Column_Resource> columns) {
  kit::Field_Resource f = Field(id, Field_Kind::Grid, caption);
  f.Rows = rows;
  f.Columns = std::move(columns);
  return f;
}

// The width is set once kit::Column has built the column. Real columns pass a format; text, check
// and integer columns leave it empty.
kit::Grid_Column_Resource Col(const std::string& label, Cell_Kind kind, int32_t width, const std::string& format = "") {
  kit::Grid_Column_Resource c = kit::Column(label, kind, format);
  c.Width = width;
  return c;
}

// The column order is a contract with Edit_Resolution_Circles, which addresses columns by number:
// N, Use, D, Color and Pick are 1 to 5 for the first group and 6 to 10 for the second. A column
// added or moved here shifts the numbers used there.
kit::Dialog_Resource Circles_Dialog() {
  kit::Dialog_Resource d{Dialog_Circles, "Resolution Circles Plot", 640, 300, {}};
  std::vector<kit::Grid_Column_Resource> cols;
  for (int g = 0; g < 2; ++g) {
    cols.push_back(Col("N", Cell_Kind::Text, 3));
    cols.push_back(Col("Use", Cell_Kind::Check, 4));
    cols.push_back(Col("D", Cell_Kind::Real, 8, "F8.2"));
    cols.push_back(Col("Color", Cell_Kind::Text, 6));
    cols.push_back(Col("Pick", Cell_Kind::Check, 4));
  }
  // Five rows in two groups give room for ten circles; row 2 of the second group is the seventh.
  // The dialog's message handler ignores rows outside 1 to 5, so a new row count has to be changed
  // there as well.
  d.Fields.push_back(Grid(Field_Circles_Grid, "", 5, cols));
  d.Fields.push_back(Real(Field_Circles_D_Min, "Resolution d_min:"));
  d.Fields.push_back(Ok());
  d.Fields.push_back(Cancel());
  return d;
}

// Serves both the zone axis and the space group. The field id is passed in because the editing
// functions fetch the text by that id.
kit::Dialog_Resource Text_Dialog(int32_t id, const std::string& title, int32_t field, const std::string& caption) {
  kit::Dialog_Resource d{id, title, 360, 140, {}};
  d.Fields.push_back(Field(field, Field_Kind::Text, caption));
  d.Fields.push_back(Ok());
  d.Fields.push_back(Cancel());
  return d;
}

kit::Dialog_Resource Resolution_Dialog() {
  kit::Dialog_Resource d{Dialog_Resolution, "Resolution and Wavelength", 360, 200, {}};
  d.Fields.push_back(Real(Field_D_Min, "D_Min (Angstroms)"));
  d.Fields.push_back(Real(Field_D_Max, "D_Max (Angstroms)"));
  d.Fields.push_back(Real(Field_Wavelength, "Wavelength", "F10.5"));
  d.Fields.push_back(Ok());
  d.Fields.push_back(Cancel());
  return d;
}

// Each cell is one line of text with six numbers, the three lengths before the three angles;
// Edit_Cells parses the lines after OK.
kit::Dialog_Resource Cells_Dialog() {
  kit::Dialog_Resource d{Dialog_Unit_Cells, "Unit Cell Parameters", 620, 220, {}};
  d.Fields.push_back(Field(Field_Cell_1, Field_Kind::Text, "Cell Parameters (1)"));
  d.Fields.push_back(Field(Field_Cell_2, Field_Kind::Text, "Cell Parameters (2)"));
  d.Fields.push_back(Field(Field_Cell_3, Field_Kind::Text, "Cell Parameters (3)"));
  // Edit_Cells clears this box at each opening and reads the second and third line only when it is
  // ticked.
  d.Fields.push_back(Field(Field_Multiple_Cells, Field_Kind::Check,
                           "Use multiple unit cells for 3d representations. If not checked only the first cell "
                           "parameters are read."));
  d.Fields.push_back(Ok());
  d.Fields.push_back(Cancel());
  return d;
}

kit::Dialog_Resource Limits_Dialog() {
  kit::Dialog_Resource d{Dialog_XYZ_Limits, "XYZ Limits", 460, 240, {}};
  // Fixed texts take their ids as hand-counted offsets from Label_Base, from +0 here to +9 in the
  // About dialog. A new one needs an unused offset, above all for group boxes, whose id ties their
  // contents to them.
  d.Fields.push_back(Field(Label_Base, Field_Kind::Label,
                           "Limits in reciprocal Angstroms along Cartesian XYZ axes.                Default "
                           "values:( -1/dmin, +1/dmin)"));
  // Rows stand for X, Y and Z. Edit_Xyz_Limits maps column c of row j + 1 to XYZ_Limits[j + 3 * (c
  // - 1)], so the maximum of Y (c = 2, j = 1) is element 4.
  d.Fields.push_back(Grid(Field_XYZ_Grid, "", 3,
                          {Col("Minimum", Cell_Kind::Real, 10, "F10.4"), Col("Maximum", Cell_Kind::Real, 10, "F10.4")}));
  d.Fields.push_back(Field(Field_XYZ_Default, Field_Kind::Check, "Default Values"));
  d.Fields.push_back(Ok());
  d.Fields.push_back(Cancel());
  return d;
}

kit::Dialog_Resource Levels_Dialog() {
  kit::Dialog_Resource d{Dialog_Levels, "Intensity Levels to Plot", 320, 160, {}};
  d.Fields.push_back(Real(Field_Int_Min, "Int_Min (%)", "F8.2"));
  d.Fields.push_back(Real(Field_Int_Max, "Int_Max (%)", "F8.2"));
  d.Fields.push_back(Ok());
  d.Fields.push_back(Cancel());
  return d;
}

kit::Dialog_Resource Tolerances_Dialog() {
  kit::Dialog_Resource d{Dialog_Tolerances, "Tolerances for Indexing", 340, 180, {}};
  d.Fields.push_back(Real(Field_Ang_Tol, "Ang_Tol(degrees)"));
  d.Fields.push_back(Real(Field_D_Tol, "D_Tol (Angstroms)"));
  d.Fields.push_back(Real(Field_Rec_Tol, "Rec_Tol (r.l.u)", "F10.5"));
  d.Fields.push_back(Ok());
  d.Fields.push_back(Cancel());
  return d;
}

// Unlike the settings dialogs this one is shown modeless, and its fields are placed explicitly so
// that the six parameters line up as rows under common headings.
kit::Dialog_Resource Dynamic_Cell_Dialog() {
  kit::Dialog_Resource d{Dialog_Dynamic_Cell, "Dynamic Change of Unit Cell", 620, 380, {}};
  d.Fields.push_back(kit::Placed(Field(Label_Base + 1, Field_Kind::Label, "Space group :"), 1, 1));
  d.Fields.push_back(kit::Placed(Field(Field_Dynamic_Group, Field_Kind::Text, ""), 1, 2, 1, 3));
  // The id is fixed before the box is made because kit::Inside refers to the box by this number.
  constexpr int32_t group = Label_Base + 2;
  d.Fields.push_back(kit::Placed(Field(group, Field_Kind::Group_Box, "Cell parameters"), 2, 1, 8, 6));
  d.Fields.push_back(kit::Inside(group, kit::Placed(Field(Label_Base + 3, Field_Kind::Label, "0%"), 1, 4)));
  d.Fields.push_back(kit::Inside(group, kit::Placed(Field(Label_Base + 4, Field_Kind::Label, "Fine"), 1, 6)));
  const std::array<const char*, 6> names{"a :", "b :", "c :", "alpha :", "beta :", "gamma :"};
  for (std::size_t p = 0; p < 6; ++p) {
    // Row 1 inside the box holds the headings "0%" and "Fine", so the parameters start at row 2: a
    // is in row 2 and gamma (p = 5) in row 7.
    const int32_t row = static_cast<int32_t>(p) + 2;
    const bool length = p < 3;
    // The first three parameters are lengths, the other three angles in degrees. The formats are
    // those with which Put_Cell_Value in dynamic_cell.cpp writes the same fields, F12.4 and F10.3;
    // keep the two in step.
    kit::Field_Resource edit = length ? Real_In(Dynamic_Edit_Fields[p], names[p], p == 2 ? 0.00001 : 0.5, 1000.0, "F12.4")
                                      : Real_In(Dynamic_Edit_Fields[p], names[p], 1.0, 179.0, "F10.3");
    d.Fields.push_back(kit::Inside(group, kit::Placed(edit, row, 1, 1, 2)));
    d.Fields.push_back(kit::Inside(group, kit::Placed(Field(Dynamic_Left_Labels[p], Field_Kind::Label, "-100%"), row, 3)));
    kit::Field_Resource bar = Field(Dynamic_Trackbars[p], Field_Kind::Track_Bar, "");
    // Dynamic_Trackbar_Moved clamps the position to this same range, and position 0 stands for the
    // base value of the parameter. Changing the range means changing the clamp too.
    bar.Min = -50;
    bar.Max = 50;
    d.Fields.push_back(kit::Inside(group, kit::Placed(bar, row, 4)));
    // The two end labels have ids of their own for each parameter because their texts are
    // rewritten when the "Fine" box is switched.
    d.Fields.push_back(kit::Inside(group, kit::Placed(Field(Dynamic_Right_Labels[p], Field_Kind::Label, "+100%"), row, 5)));
    d.Fields.push_back(kit::Inside(group, kit::Placed(Field(Dynamic_Fine_Boxes[p], Field_Kind::Check, ""), row, 6)));
  }
  // There is no OK button: changes go into the model while the dialog is open, so closing it has
  // nothing left to confirm.
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Close"));
  return d;
}

kit::Dialog_Resource Cells_Settings_Dialog() {
  kit::Dialog_Resource d{Dialog_Cells_Settings, "Reciprocal Cells Settings", 520, 420, {}};
  std::vector<kit::Grid_Column_Resource> checks;
  // One check column for each of six cells, headed 1 to 6. The same set serves the grid of cells
  // shown and the grid of cells moved.
  for (int k = 1; k <= 6; ++k) checks.push_back(Col(std::to_string(k), Cell_Kind::Check, 3));
  d.Fields.push_back(Field(Label_Base + 5, Field_Kind::Group_Box, "Plotting Units Cells"));
  d.Fields.push_back(kit::Inside(Label_Base + 5, Grid(Field_Show_Lattice_Grid, "", 1, checks)));
  d.Fields.push_back(Field(Label_Base + 6, Field_Kind::Group_Box, "Movement Selection"));
  d.Fields.push_back(kit::Inside(Label_Base + 6, Grid(Field_Move_Cell_Grid, "", 1, checks)));
  // Six rows to match the six check columns above, with whole numbers for X, Y and Z.
  d.Fields.push_back(Grid(Field_Lattice_Range_Grid, "", 6,
                          {Col("X", Cell_Kind::Integer, 5), Col("Y", Cell_Kind::Integer, 5),
                           Col("Z", Cell_Kind::Integer, 5)}));
  d.Fields.push_back(Field(Field_Exit, Field_Kind::Push_Button, "Exit"));
  return d;
}

kit::Dialog_Resource Plane_Angles_Dialog() {
  kit::Dialog_Resource d{Dialog_Plane_Angles, "Angles between ED reciprocal planes", 900, 560, {}};
  d.Fields.push_back(Field(Label_Base + 7, Field_Kind::Label,
                           "Check box for visualize the plane. Change the angle at your will."));
  d.Fields.push_back(Field(Field_Check_All, Field_Kind::Check, "Check All"));
  d.Fields.push_back(Field(Field_Uncheck_Others, Field_Kind::Check, "UnCheck all except plane #"));
  kit::Field_Resource spin = Field(Field_Plane_Number, Field_Kind::Spin, "");
  spin.Min = 1;
  // Plane numbers start at 1. The upper end is left open, as this fixed description holds no count
  // of planes.
  spin.Max = std::numeric_limits<int32_t>::max();
  d.Fields.push_back(spin);
  d.Fields.push_back(Field(Label_Base + 8, Field_Kind::Label, "Calculate unit cell and index all the planes"));
  d.Fields.push_back(Field(Field_Calculate_Cell, Field_Kind::Push_Button, "Calculate Cell"));
  // The grid has its full Max_ED_Planes rows from the start. The check column without a heading is
  // the box that the label at the top speaks of.
  d.Fields.push_back(Grid(Field_Planes_Grid, "", Max_ED_Planes,
                          {Col("Label of the Reciprocal Plane", Cell_Kind::Text, 24),
                           Col("Basis Vectors", Cell_Kind::Text, 26), Col("", Cell_Kind::Check, 3),
                           Col("Angle", Cell_Kind::Real, 9, "F9.3"),
                           Col("Indices of basis vectors", Cell_Kind::Text, 24), Col("Zone Axis", Cell_Kind::Text, 14)}));
  d.Fields.push_back(Field(Field_Exit, Field_Kind::Push_Button, "Exit"));
  return d;
}

kit::Dialog_Resource About_Dialog() {
  kit::Dialog_Resource d{Dialog_About, "About...", 360, 220, {}};
  d.Fields.push_back(Field(Field_About_Picture, Field_Kind::Picture, ""));
  d.Fields.push_back(Field(Label_Base + 9, Field_Kind::Label, "Reciprocal Space Visualizer"));
  // These three labels start empty and have ids of their own, unlike the fixed text above, so that
  // their texts can be put in by id.
  d.Fields.push_back(Field(Field_About_Version, Field_Kind::Label, ""));
  d.Fields.push_back(Field(Field_About_Date, Field_Kind::Label, ""));
  d.Fields.push_back(Field(Field_About_Credit, Field_Kind::Label, ""));
  d.Fields.push_back(Ok());
  return d;
}

}  // namespace

// The list is built afresh on each call and returned by value. Each entry carries its own Dialog_
// id, the one that kit::Load_Dialog is later given, so the ids must stay distinct.
std::vector<kit::Dialog_Resource> Rivelo_Dialogs() {
  return {Circles_Dialog(),
          Text_Dialog(Dialog_Zone_Axis, "Zone Axis Direction", Field_Zone_Axis, "Direction [uvw]:"),
          Text_Dialog(Dialog_Space_Group, "Space Group", Field_Space_Group, "Space Group Symbol or number"),
          Resolution_Dialog(),
          Cells_Dialog(),
          Limits_Dialog(),
          Levels_Dialog(),
          Tolerances_Dialog(),
          Dynamic_Cell_Dialog(),
          Cells_Settings_Dialog(),
          Plane_Angles_Dialog(),
          About_Dialog()};
}

}  // namespace rivelo
