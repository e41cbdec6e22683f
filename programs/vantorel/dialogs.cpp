// programs/vantorel/dialogs.cpp
// The viewer's dialogs: symmetry, box, cell, axes, atoms (with their pages General,
// Display and Thermal parameters), about, propagation vectors, magnetic operators, bonds
// (pages General and Display), graphics, lamp and moment arrows. The refresh routines put
// the model into them; the handlers apply every change at once.
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/vantorel/shell.hpp"

namespace vt {
namespace {

using kit::Field;
using kit::Field_Kind;
using kit::Field_Resource;
using kit::Placed;

// Ends the atom list as its last entry. The handlers tell it from an atom by comparing the trimmed
// text of the chosen entry with this string, so the names given to the list must end with exactly
// this text.
constexpr const char* New_Atom = "-New atom-";
constexpr const char* New_Bond = "-New bond-";
// Refresh_K_Vector_List appends this itself, whereas the atom and bond lists receive their
// placeholder inside the names passed to Fill_List.
constexpr const char* New_K_Vector = "-New k vector-";
constexpr int32_t Button_Help = 9;

// ---- Resources ----

Field_Resource Real_Field(int32_t id, const char* caption, double lo = 0, double hi = 0, const char* format = "F10.4") {
  // Callers that want no particular range leave both limits at 0. The format is a Fortran edit
  // descriptor: F10.4 is ten characters wide with four decimals, F7.2 seven wide with two.
  Field_Resource f = Field(id, Field_Kind::Real, caption);
  f.Real_Min = lo;
  f.Real_Max = hi;
  f.Format = format;
  return f;
}
/// A real spinner: its arrows step by `step`, its page keys by `large`.
Field_Resource Spinner(Field_Resource f, double step, double large) {
  // The field comes in by value and goes out changed, so the call can be wrapped directly around
  // Real_Field inside a list of fields.
  f.Real_Step = step;
  f.Real_Large_Step = large;
  return f;
}
// Buttons with the same group number in one dialog or page form one choice. Reading the group
// through one member gives the number of the chosen button, which is why callers compare Get_Radio
// with field numbers.
Field_Resource Radio(int32_t id, const char* caption, int32_t group) {
  Field_Resource f = Field(id, Field_Kind::Radio, caption);
  f.Group = group;
  return f;
}
// The range starts at 0. The default maximum of 100 suits values kept as fractions, which the
// handlers divide by 100; quality and shininess pass their own maximum and are stored unscaled.
Field_Resource Track(int32_t id, const char* caption, int32_t max = 100) {
  Field_Resource f = Field(id, Field_Kind::Track_Bar, caption);
  f.Min = 0;
  f.Max = max;
  return f;
}
Field_Resource Button(int32_t id, const char* caption) { return Field(id, Field_Kind::Push_Button, caption); }
Field_Resource List(int32_t id, const char* caption = "") { return Field(id, Field_Kind::List, caption); }

/// OK, Cancel and Help at the bottom of a dialog.
void Add_Buttons(kit::Dialog_Resource& d, bool help = false) {
  // The buttons have the same numbers in each dialog that uses them, so Dialog_Push_Button needs
  // the window number as well to know what OK applies to.
  d.Fields.push_back(Button(kit::Id_Ok, "OK"));
  d.Fields.push_back(Button(kit::Id_Cancel, "Cancel"));
  if (help) d.Fields.push_back(Button(Button_Help, "Help"));
}

kit::Dialog_Resource Symmetry_Dialog() {
  kit::Dialog_Resource d{Dialog_Symmetry, "Symmetry...", 480, 420, {}};
  Field_Resource grid = Field(Field_Operators, Field_Kind::Grid);
  // The single column is addressed as column 1 when Fill_Symmetry writes the operators, and rows
  // are counted from 1 too.
  grid.Columns = {kit::Column("Operator", kit::Cell_Kind::Text)};
  grid.Columns[0].Width = 50;
  d.Fields = {Field(1007, Field_Kind::Label, "Space group symbol :"),
              Field(Field_Group_Symbol, Field_Kind::Text),
              Radio(Field_By_Symbol, "Symbol", 1),
              Radio(Field_By_Generators, "Generators", 1),
              Field(1011, Field_Kind::Group_Box, " Generators"),
              grid,
              Field(Field_HM_Symbol, Field_Kind::Text, "Hermann-Mauguin"),
              Field(Field_Hall_Symbol, Field_Kind::Text, "Hall"),
              Field(Field_Crystal_System, Field_Kind::Text, "Crystal system")};
  Add_Buttons(d, true);
  return d;
}

kit::Dialog_Resource Box_Dialog() {
  kit::Dialog_Resource d{Dialog_Box, "Box limits...", 320, 260, {}};
  // The captions run parallel to Fields_Box, minimum before maximum for x, y and z. Box_Limits and
  // the arguments of Set_Box_Limits follow the same order, so reordering one means reordering them
  // all. The array has six entries, so Fields_Box must not grow beyond that.
  const char* captions[6] = {"Xmin :", "Xmax :", "Ymin :", "Ymax :", "Zmin :", "Zmax :"};
  for (std::size_t i = 0; i < Fields_Box.size(); ++i) d.Fields.push_back(Spinner(Real_Field(Fields_Box[i], captions[i], -50, 50, "F7.2"), 0.1, 0.5));
  Add_Buttons(d, true);
  return d;
}

kit::Dialog_Resource Cell_Dialog() {
  kit::Dialog_Resource d{Dialog_Cell, "Cell parameters...", 320, 260, {}};
  // Lengths first, then angles, in the order of Fields_Cell. Refresh_All_Dialogs fills the fields
  // in this order, and OK splits them after the third into lengths and angles.
  const char* captions[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  for (std::size_t i = 0; i < Fields_Cell.size(); ++i) d.Fields.push_back(Real_Field(Fields_Cell[i], captions[i]));
  Add_Buttons(d, true);
  return d;
}

kit::Dialog_Resource Axes_Dialog() {
  kit::Dialog_Resource d{Dialog_Axes, "Axes...", 320, 240, {}};
  d.Fields = {Real_Field(1041, "x :", -50, 50, "F8.2"), Real_Field(1043, "y :", -50, 50, "F8.2"),
              Real_Field(1062, "z :", -50, 50, "F8.2"), Field(1064, Field_Kind::Check, "Show labels"),
              Radio(1066, "RGB", 1), Radio(1067, "Single", 1), Button(1068, "Change")};
  Add_Buttons(d);
  return d;
}

kit::Dialog_Resource Atoms_Dialog() {
  kit::Dialog_Resource d{Dialog_Atoms, "Atoms...", 520, 460, {}};
  // The list spans the first three columns, the two buttons take the fourth and fifth, and the tab
  // control lies in the row below across all five. Page numbers and tab captions are parallel
  // lists.
  d.Fields = {Placed(List(Field_Atom_List), 1, 1, 3), Placed(Button(Button_Atom_Insert, "Insert"), 4, 1),
              Placed(Button(Button_Atom_Delete, "Delete"), 5, 1),
              Placed(kit::Tab_Pages(1072, {Page_Atom_General, Page_Atom_Display, Page_Atom_Thermal},
                                    {"General", "Display", "Thermal par."}),
                     1, 2, 5)};
  Add_Buttons(d, true);
  return d;
}

kit::Dialog_Resource Atom_General_Page() {
  // Shows the value from Get_Atom. Load_Viewer_Dialogs disables it and Insert_Atom does not read
  // it, so it is for display.
  Field_Resource multiplicity = Field(Field_Atom_Multiplicity, Field_Kind::Integer, "Multiplicity :");
  return {Page_Atom_General,
          "General",
          0,
          0,
          {Field(Field_Atom_Label, Field_Kind::Text, "Label:"), Field(Field_Atom_Species, Field_Kind::Text, "Symbol :"),
           Real_Field(Field_Atom_X, "x", 0, 0, "F10.5"), Real_Field(Field_Atom_Y, "y", 0, 0, "F10.5"),
           Real_Field(Field_Atom_Z, "z", 0, 0, "F10.5"), multiplicity}};
}

kit::Dialog_Resource Atom_Thermal_Page() {
  kit::Dialog_Resource d{Page_Atom_Thermal, "Thermal par.", 0, 0, {Radio(1086, "Isotropic", 1), Radio(1087, "Anisotropic", 1)}};
  // The numbers step by two from 1090, so U11 is 1090, U22 is 1092 and U23 is 1100.
  // Load_Viewer_Dialogs disables these fields by the same literal numbers; both places must change
  // together.
  const char* names[6] = {"U11", "U22", "U33", "U12", "U13", "U23"};
  for (int32_t i = 0; i < 6; ++i) d.Fields.push_back(Real_Field(1090 + 2 * i, names[i]));
  return d;
}

/// The fields of a Display page: `first`, then a labelled trackbar for red, green, blue and
/// transparency, then `last`.
std::vector<Field_Resource> Colour_Page(std::vector<Field_Resource> first, const std::array<int32_t, 4>& labels,
                                        const std::array<int32_t, 4>& tracks, const std::vector<Field_Resource>& last) {
  // Labels, tracks and names share one index, with transparency at 3. The colour arrays of atoms
  // and bonds are read and written in that order through Fields_Atom_Colour and
  // Fields_Bond_Colour.
  const std::array<const char*, 4> names = {"Red", "Green", "Blue", "Transparency"};
  for (std::size_t i = 0; i < 4; ++i) {
    first.push_back(Field(labels[i], Field_Kind::Label, names[i]));
    first.push_back(Track(tracks[i], ""));
  }
  // The trailing fields go in after the loop, so a Delete button passed as `last` ends up below
  // the trackbars. An empty list adds nothing.
  first.insert(first.end(), last.begin(), last.end());
  return first;
}

kit::Dialog_Resource Atom_Display_Page() {
  // The four label numbers are repeated in Atom_Colour_Controls, which greys labels and trackbars
  // together. A number changed here alone would leave its label out of that switching.
  return {Page_Atom_Display,
          "Display",
          0,
          0,
          Colour_Page({Field(Field_Atom_Shown, Field_Kind::Check, "Show atom"),
                       Spinner(Real_Field(Field_Atom_Radius, "Radius", 0, 100, "F6.2"), 0.1, 0.5),
                       Radio(Field_Atom_Table_Colour, "From table", 1), Radio(Field_Atom_Own_Colour, "User defined", 1)},
                      {1121, 1122, 1123, 1104}, Fields_Atom_Colour, {Button(Button_Delete_1112, "Delete")})};
}

kit::Dialog_Resource About_Dialog() {
  // Only the space is reserved here; Load_Viewer_Dialogs puts the image into field 1054 once the
  // dialog has been loaded.
  Field_Resource picture = Field(1054, Field_Kind::Picture);
  picture.Width = 240;
  picture.Height = 212;
  return {Dialog_About,
          "About...",
          360,
          360,
          {Field(1053, Field_Kind::Label, "Vantorel: structures, polyhedra and magnetic moments in 3-D"), picture,
           Button(kit::Id_Ok, "OK")}};
}

kit::Dialog_Resource K_Vectors_Dialog() {
  Field_Resource lattice = Field(Field_Lattice_Type, Field_Kind::Combo, "Lattice type :");
  // The order must match the string "PABCIRF" in Refresh_All_Dialogs, where the position of the
  // lattice letter selects the option.
  lattice.Items = {"P", "A", "B", "C", "I", "R", "F"};
  kit::Dialog_Resource d{Dialog_K_Vectors,
                         "Magnetic phase...",
                         420,
                         360,
                         {lattice, List(Field_K_List, "Propagation vectors"), Real_Field(Fields_K[0], "kx", 0, 0, "F8.4"),
                          Real_Field(Fields_K[1], "ky", 0, 0, "F8.4"), Real_Field(Fields_K[2], "kz", 0, 0, "F8.4"),
                          Button(Button_K_Insert, "Insert"), Button(Button_Delete_1112, "Delete")}};
  Add_Buttons(d, true);
  return d;
}

kit::Dialog_Resource Magnetic_Operators_Dialog() {
  kit::Dialog_Resource d{Dialog_Magnetic_Operators,
                         "Magnetic symmetry operators ...",
                         480,
                         420,
                         {List(1127), Field(1130, Field_Kind::Text, "SYMM :"), Button(1131, "Insert"),
                          Button(1132, "Delete"), List(1134), Field(1136, Field_Kind::Text, "MSYM :"),
                          Button(1137, "Insert"), Button(1138, "Delete")}};
  Add_Buttons(d);
  return d;
}

kit::Dialog_Resource Bonds_Dialog() {
  kit::Dialog_Resource d{Dialog_Bonds, "Bonds...", 520, 420, {}};
  // Laid out like the atoms dialog: list, Insert and Delete in the first row, the tab control
  // beneath.
  d.Fields = {Placed(List(Field_Bond_List), 1, 1, 3), Placed(Button(Button_Bond_Insert, "Insert"), 4, 1),
              Placed(Button(Button_Bond_Delete, "Delete"), 5, 1),
              Placed(kit::Tab_Pages(1141, {Page_Bond_General, Page_Bond_Display}, {"General", "Display"}), 1, 2, 5)};
  Add_Buttons(d, true);
  return d;
}

kit::Dialog_Resource Bond_General_Page() {
  return {Page_Bond_General,
          "General",
          0,
          0,
          {Field(1143, Field_Kind::Label, "Connect by ..."), Radio(Field_Bond_By_Species, "Symbol", 1),
           Radio(Field_Bond_By_Label, "Label", 1), Field(Field_Bond_First, Field_Kind::Text, "Atom 1"),
           Field(Field_Bond_Second, Field_Kind::Text, "Atom 2"), Real_Field(Field_Bond_Min, "Min distance", 0, 20, "F6.2"),
           Real_Field(Field_Bond_Max, "Max distance", 0, 20, "F6.2")}};
}

kit::Dialog_Resource Bond_Display_Page() {
  // The label numbers 1159 to 1162 appear again in Bond_Colour_Controls and have to stay equal to
  // them. There is no trailing button, so `last` is empty.
  return {Page_Bond_Display,
          "Display",
          0,
          0,
          Colour_Page({Field(Field_Bond_Shown, Field_Kind::Check, "Show bond"),
                       Spinner(Real_Field(Field_Bond_Radius, "Radius", 0, 100, "F6.2"), 0.1, 0.3),
                       Radio(Field_Bond_Atom_Colour, "From atoms", 1), Radio(Field_Bond_Own_Colour, "User defined", 1)},
                      {1159, 1160, 1161, 1162}, Fields_Bond_Colour, {})};
}

kit::Dialog_Resource Graphics_Dialog() {
  // The scales differ: quality runs to 60 and shininess to 128, both taken over as whole numbers,
  // while the specular colour runs to 100 and is stored as a fraction.
  kit::Dialog_Resource d{Dialog_Graphics,
                         "Graphics...",
                         360,
                         300,
                         {Track(Field_Quality, "Graphic quality", 60), Track(Field_Shininess, "Shininess", 128),
                          Field(1180, Field_Kind::Label, "Specular color"), Track(Fields_Specular[0], "Red"),
                          Track(Fields_Specular[1], "Green"), Track(Fields_Specular[2], "Blue")}};
  Add_Buttons(d);
  return d;
}

// Positions are typed as real numbers between -1000 and 1000; the colour trackbars hold
// percentages of each component.
kit::Dialog_Resource Lamp_Dialog() {
  kit::Dialog_Resource d{Dialog_Lamp,
                         "Lamp...",
                         360,
                         300,
                         {Real_Field(Fields_Lamp_Position[0], "X", -1000, 1000, "F8.2"),
                          Real_Field(Fields_Lamp_Position[1], "Y", -1000, 1000, "F8.2"),
                          Real_Field(Fields_Lamp_Position[2], "Z", -1000, 1000, "F8.2"), Track(Fields_Lamp_Colour[0], "Red"),
                          Track(Fields_Lamp_Colour[1], "Green"), Track(Fields_Lamp_Colour[2], "Blue")}};
  Add_Buttons(d);
  return d;
}

kit::Dialog_Resource Moment_Dialog() {
  kit::Dialog_Resource d{Dialog_Moment,
                         "Magnetic moment...",
                         360,
                         240,
                         {Track(Field_Arrow_Length, "Arrow length"), Track(Field_Arrow_Width, "Arrow width"),
                          Track(Field_Moment_Radius, "Moment radius")}};
  Add_Buttons(d);
  return d;
}

// ---- Helpers ----

int32_t Percent(float x) { return static_cast<int32_t>(x * 100.0f); }
// Both overloads cut off the decimals instead of rounding: 0.5 gives 50 and 0.255 gives 25. This
// one takes expressions such as 1.0 minus a length, which are double, without narrowing them
// first.
int32_t Percent(double x) { return static_cast<int32_t>(x * 100.0); }

// Reads from the dialog selected last. A value that cannot be read counts as 0.
int32_t Track_Value(int32_t field) {
  int32_t n = 0;
  return kit::Get_Integer(field, n) ? n : 0;
}

// The fallback is returned explicitly when the read fails, so the result does not depend on what
// Get_Real leaves in `x`. Callers pass the current model value to keep it, or a default for a new
// object.
float Real_Value(int32_t field, float fallback = 0.0f) {
  float x = fallback;
  return kit::Get_Real(field, x) ? x : fallback;
}

/// The entry chosen in a list and its text; 0 and "" when none is.
int32_t Chosen(int32_t list, std::string& text) {
  // Options count from 1 and the vector from 0, hence the range check and the n - 1. A placeholder
  // is an ordinary entry here: with two atoms it returns 3 and "-New atom-", so callers must
  // compare the text before using the number. An entry that is blank after trimming counts as no
  // choice.
  const int32_t n = kit::Get_Option(list);
  const std::vector<std::string> items = kit::Get_Items(list);
  text = n >= 1 && n <= static_cast<int32_t>(items.size()) ? orvl::Trim_Text(items[static_cast<std::size_t>(n - 1)]) : "";
  return text.empty() ? 0 : n;
}

/// A list of objects ending with its placeholder, the last object chosen (none without).
void Fill_List(int32_t dialog, int32_t list, const std::vector<std::string>& names) {
  // `names` includes the placeholder, so its size less one is the 1-based number of the last
  // object. Two atoms and the placeholder make three names and option 2 is chosen; the placeholder
  // alone gives option 0, which Chosen reports as no choice.
  kit::Select_Dialog(dialog);
  kit::Put_Items(list, names);
  kit::Put_Option(list, static_cast<int32_t>(names.size()) - 1);
}

void Set_States(const std::vector<int32_t>& fields, bool enabled) {
  for (int32_t f : fields) kit::Set_Field_State(f, enabled ? kit::Field_State::Enabled : kit::Field_State::Disabled);
}

// Labels and trackbars of the atom colour, switched as one: enabled for a user-defined colour,
// disabled when the colour comes from the table. The page must be selected before the states are
// set.
std::vector<int32_t> Atom_Colour_Controls() {
  return {1121, 1122, 1123, 1104, Fields_Atom_Colour[0], Fields_Atom_Colour[1], Fields_Atom_Colour[2], Fields_Atom_Colour[3]};
}
std::vector<int32_t> Bond_Colour_Controls() {
  return {1159, 1160, 1161, 1162, Fields_Bond_Colour[0], Fields_Bond_Colour[1], Fields_Bond_Colour[2], Fields_Bond_Colour[3]};
}

// Shows the space group in one of three ways: without a group the grid is emptied and the text
// fields keep their contents, a group of multiplicity zero or less is shown as not valid, and a
// usable one lists its operators and names.
void Fill_Symmetry(const Viewer_Type& v) {
  kit::Select_Dialog(Dialog_Symmetry);
  const orvl::Space_Group_Type* g = v.Frame.View_Space_Group.get();
  if (!g) {
    kit::Set_Grid_Rows(Field_Operators, 0);
    return;
  }
  // The group exists but has no operators to list, so the names become "-NA-" and the grid gets
  // one row with the identity X,Y,Z.
  if (g->Multiplicity <= 0) {
    kit::Put_Text(Field_Group_Symbol, "--Non valid--");
    for (int32_t f : {Field_HM_Symbol, Field_Hall_Symbol, Field_Crystal_System}) kit::Put_Text(f, "-NA-");
    kit::Set_Grid_Rows(Field_Operators, 1);
    kit::Put_Cell_Text(Field_Operators, 1, 1, "X,Y,Z");
    return;
  }
  // The smaller of the two counts bounds the loop, so a multiplicity larger than the stored
  // operators cannot index past the end of Sym_Ops.
  const int32_t n = std::min(g->Multiplicity, static_cast<int32_t>(g->Sym_Ops.size()));
  kit::Set_Grid_Rows(Field_Operators, n);
  for (int32_t i = 1; i <= n; ++i) {
    std::string text;
    orvl::Sym_Op_To_Text(g->Sym_Ops[static_cast<std::size_t>(i - 1)].Rotation,
                         g->Sym_Ops[static_cast<std::size_t>(i - 1)].Translation, text, 50);
    kit::Set_Row_Label(Field_Operators, i, orvl::Fortran_Write("(i3)", i));
    kit::Put_Cell_Text(Field_Operators, 1, i, orvl::Trim_Text(text));
  }
  // The operators just listed belong to the symbol mode chosen on the next line;
  // Symmetry_Radio_States enables the grid again when Generators is selected.
  kit::Set_Field_State(Field_Operators, kit::Field_State::Disabled);
  kit::Put_Radio(Field_By_Symbol);
  // The Hermann-Mauguin symbol is preferred in the entry field, with the Hall symbol standing in
  // when it is blank. The separate field below still shows it blank in that case.
  const std::string hm = orvl::Trim_Text(g->HM_Symbol);
  kit::Put_Text(Field_Group_Symbol, hm.empty() ? orvl::Trim_Text(g->Hall_Symbol) : hm);
  kit::Put_Text(Field_HM_Symbol, hm);
  kit::Put_Text(Field_Hall_Symbol, orvl::Trim_Text(g->Hall_Symbol));
  kit::Put_Text(Field_Crystal_System, orvl::Trim_Text(g->Crystal_System));
}

// Enables the symbol entry or the operator grid, never both. It leaves Dialog_Symmetry selected,
// and the OK handler relies on that when it reads the symbol straight afterwards.
void Symmetry_Radio_States() {
  kit::Select_Dialog(Dialog_Symmetry);
  const bool by_symbol = kit::Get_Radio(Field_By_Symbol) == Field_By_Symbol;
  Set_States({1007, Field_Group_Symbol}, by_symbol);
  Set_States({1011, Field_Operators}, !by_symbol);
}

// Reads all six limits before setting any, since they are passed on as one box. A field that
// cannot be read keeps its present limit, so Box_Limits must already be set; Refresh_All_Dialogs
// sees to that by creating the default box.
void Apply_Box_Fields(Viewer_Type& v) {
  kit::Select_Dialog(Dialog_Box);
  std::array<float, 6> b{};
  for (std::size_t i = 0; i < Fields_Box.size(); ++i) b[i] = Real_Value(Fields_Box[i], (*v.Frame.Box_Limits)[i]);
  Set_Box_Limits(v, b[0], b[1], b[2], b[3], b[4], b[5]);
}

// Gives the 1-based number of the chosen atom, or 0 for the placeholder and for no choice. It
// leaves Dialog_Atoms selected, so a caller that goes on to a page must select that page
// afterwards.
int32_t Chosen_Atom() {
  kit::Select_Dialog(Dialog_Atoms);
  std::string text;
  const int32_t n = Chosen(Field_Atom_List, text);
  return text == New_Atom ? 0 : n;
}

// The list is rebuilt even when nothing was deleted. The pages are refreshed last because they
// read the new selection, which Fill_List has moved to the last remaining atom.
void Delete_Chosen_Atom(Shell_Type& s) {
  const int32_t n = Chosen_Atom();
  if (n >= 1) Delete_Atom(s.Model, n);
  Fill_List(Dialog_Atoms, Field_Atom_List, Atom_Names(s.Model));
  Refresh_Atom_Pages(s);
}

// Adds an atom or changes the chosen one, depending on the list entry. The general page is applied
// here, not while the user types, and the list entry is read first because both pages have to be
// selected in turn afterwards.
void Insert_Atom(Shell_Type& s) {
  kit::Select_Dialog(Dialog_Atoms);
  std::string entry;
  const int32_t n = Chosen(Field_Atom_List, entry);
  kit::Select_Dialog(Page_Atom_General);
  // The label is trimmed before being cut to ten characters and the symbol before being cut to
  // two, so leading blanks do not use up the length.
  const std::string label = orvl::Trim_Text(kit::Get_Text(Field_Atom_Label)).substr(0, 10);
  const std::string species = orvl::Trim_Text(kit::Get_Text(Field_Atom_Species)).substr(0, 2);
  const Vec3 position{Real_Value(Field_Atom_X), Real_Value(Field_Atom_Y), Real_Value(Field_Atom_Z)};
  kit::Select_Dialog(Page_Atom_Display);
  const float radius = Real_Value(Field_Atom_Radius, 1.0f);
  if (entry == New_Atom) {
    const bool shown = kit::Get_Check(Field_Atom_Shown);
    Add_Atom(s.Model, label, species, position, 0.5f, radius, !shown, std::nullopt);
  } else if (n >= 1) {
    // Label, symbol, position, radius and the colour source are changed together. Visibility and
    // the colour itself are not assigned here; Atom_Display_Changed handles them as soon as they
    // are edited.
    Atom_Changes_Type c;
    c.Label = label;
    c.Species = species;
    c.Position = position;
    c.Radius = radius;
    c.Species_Colour = kit::Get_Radio(Field_Atom_Table_Colour) == Field_Atom_Table_Colour;
    Set_Atom(s.Model, n, c);
  }
  // Names may have changed or been added, so the list is rebuilt. The last atom is then the chosen
  // one, even after an earlier one was edited.
  Fill_List(Dialog_Atoms, Field_Atom_List, Atom_Names(s.Model));
  Refresh_Atom_Pages(s);
}

// The placeholder adds a vector and an existing entry is overwritten; with no entry chosen the
// list is merely rebuilt. Components that cannot be read count as 0.
void Insert_K_Vector(Shell_Type& s) {
  kit::Select_Dialog(Dialog_K_Vectors);
  std::string entry;
  const int32_t n = Chosen(Field_K_List, entry);
  const Vec3 k{Real_Value(Fields_K[0]), Real_Value(Fields_K[1]), Real_Value(Fields_K[2])};
  if (entry == New_K_Vector)
    Add_Propagation_Vector(s.Model, k);
  else if (n >= 1)
    Set_Propagation_Vector(s.Model, n, k);
  Refresh_K_Vector_List(s);
}

void Delete_K_Vector(Shell_Type& s) {
  kit::Select_Dialog(Dialog_K_Vectors);
  std::string entry;
  const int32_t n = Chosen(Field_K_List, entry);
  if (n < 1 || entry == New_K_Vector) return;
  // An empty string means there is nothing to report; any other text is the reason shown to the
  // user. The list is rebuilt in both cases, so it matches the model whatever the outcome.
  const std::string refusal = Delete_Propagation_Vector(s.Model, n);
  if (!refusal.empty()) kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, refusal, "Magnetic phase");
  Refresh_K_Vector_List(s);
}

void Insert_Bond(Shell_Type& s) {
  kit::Select_Dialog(Dialog_Bonds);
  std::string entry;
  Chosen(Field_Bond_List, entry);
  // Only the placeholder leads to a new rule. With an existing rule chosen the function ends here,
  // leaving the model, the list and the pages as they were.
  if (entry != New_Bond) return;
  kit::Select_Dialog(Page_Bond_Display);
  const float radius = Real_Value(Field_Bond_Radius, 1.0f);
  const bool shown = kit::Get_Check(Field_Bond_Shown);
  kit::Select_Dialog(Page_Bond_General);
  const std::string first = orvl::Trim_Text(kit::Get_Text(Field_Bond_First)).substr(0, 10);
  const std::string second = orvl::Trim_Text(kit::Get_Text(Field_Bond_Second)).substr(0, 10);
  const float dmin = Real_Value(Field_Bond_Min), dmax = Real_Value(Field_Bond_Max, 2.0f);
  // By symbol, the names are cut to two characters, so "Fe1" becomes "Fe" and the rule goes in as
  // a species rule. By label, up to ten characters are kept. Both kinds appear in the same list,
  // built by Bond_Rule_Names.
  if (kit::Get_Radio(Field_Bond_By_Species) == Field_Bond_By_Species)
    Add_Conn_Rule(s.Model, first.substr(0, 2), second.substr(0, 2), dmin, dmax, radius, !shown, std::nullopt);
  else
    Add_Bond_Rule(s.Model, first, second, dmin, dmax, radius, !shown, std::nullopt);
  Fill_List(Dialog_Bonds, Field_Bond_List, Bond_Rule_Names(s.Model));
  Refresh_Bond_Pages(s);
}

void Delete_Bond(Shell_Type& s) {
  kit::Select_Dialog(Dialog_Bonds);
  std::string entry;
  const int32_t n = Chosen(Field_Bond_List, entry);
  // The list position is passed on as the rule number, so Bond_Rule_Names has to list the rules in
  // the order Delete_Bond_Rule and Get_Bond_Rule count them.
  if (n >= 1 && entry != New_Bond) Delete_Bond_Rule(s.Model, n);
  Fill_List(Dialog_Bonds, Field_Bond_List, Bond_Rule_Names(s.Model));
  Refresh_Bond_Pages(s);
}

// Reads the whole main window whichever of its fields changed, and also serves its OK button. A
// mode that is neither zoom nor translate counts as rotate.
void Main_Field_Changed(Shell_Type& s) {
  kit::Select_Dialog(Dialog_Main);
  const int32_t mode = kit::Get_Radio(Field_Rotate);
  s.Mouse_Mode = mode == Field_Zoom        ? Mouse_Mode_Kind::Zoom
                 : mode == Field_Translate ? Mouse_Mode_Kind::Translate
                                           : Mouse_Mode_Kind::Rotate;
  const bool continuous = kit::Get_Check(Field_Continuous);
  // The look at the file is taken only when continuous reading goes from off to on. Later calls
  // with the box still checked leave Last_Seen alone, so a change of mouse mode does not reset it.
  // The old flag must therefore be tested before it is overwritten below.
  if (continuous && !s.Continuous_Read) s.Last_Seen = File_Look(s.Structure_File_Name);
  s.Continuous_Read = continuous;
  kit::Put_Text(Field_File_Name, continuous ? "READ CONTINUOUS" : s.Structure_File_Name);
}

void Atom_Display_Changed(Shell_Type& s, int32_t field) {
  // Must come before the page is selected, because Chosen_Atom selects the dialog with the list.
  const int32_t n = Chosen_Atom();
  kit::Select_Dialog(Page_Atom_Display);
  // Only the member belonging to the edited field is assigned, so a change of radius, for
  // instance, does not carry along a colour the user never touched.
  Atom_Changes_Type c;
  if (field == Field_Atom_Shown) {
    c.Hidden = !kit::Get_Check(Field_Atom_Shown);
  } else if (field == Field_Atom_Radius) {
    c.Radius = Real_Value(Field_Atom_Radius, 1.0f);
  } else if (field == Fields_Atom_Colour[0] || field == Fields_Atom_Colour[1] || field == Fields_Atom_Colour[2] ||
             field == Fields_Atom_Colour[3]) {
    Rgba colour{};
    // All four trackbars are read even if one moved, since the colour is set as a whole. A
    // trackbar at 75 gives 0.75.
    for (std::size_t i = 0; i < 4; ++i) colour[i] = static_cast<float>(Track_Value(Fields_Atom_Colour[i])) / 100.0f;
    c.Colour = colour;
  } else if (field == Field_Atom_Table_Colour) {
    c.Species_Colour = true;
  } else if (field == Field_Atom_Own_Colour) {
    // Choosing a user-defined colour merely frees the trackbars. The atom keeps its colour until
    // one of them is moved.
    Set_States(Atom_Colour_Controls(), true);
    return;
  } else {
    return;
  }
  // With the placeholder chosen there is no atom to change; shown state and radius then stay in
  // the page until Insert reads them.
  if (n >= 1) Set_Atom(s.Model, n, c);
  // The colour now comes from the species, so the page is filled again to show it and to disable
  // the trackbars.
  if (field == Field_Atom_Table_Colour) Refresh_Atom_Pages(s);
}

}  // namespace

// Holds the five tab pages as resources of their own next to the twelve dialogs, because the tab
// controls refer to pages by number.
std::vector<kit::Dialog_Resource> Viewer_Dialog_Resources() {
  return {Symmetry_Dialog(),  Box_Dialog(),        Cell_Dialog(),       Axes_Dialog(),
          Atoms_Dialog(),     Atom_General_Page(), Atom_Display_Page(), Atom_Thermal_Page(),
          About_Dialog(),     K_Vectors_Dialog(),  Magnetic_Operators_Dialog(), Bonds_Dialog(),
          Bond_General_Page(), Bond_Display_Page(), Graphics_Dialog(),  Lamp_Dialog(),
          Moment_Dialog()};
}

// Loads the dialogs and sets what the refresh routines do not fill in. The tab pages are not in
// the loop; they belong to the atoms and bonds dialogs, which must be loaded before the pages can
// be selected below. Returns false if any dialog failed to load.
bool Load_Viewer_Dialogs() {
  bool all = true;
  for (int32_t d : {Dialog_Symmetry, Dialog_Box, Dialog_Cell, Dialog_About, Dialog_Axes, Dialog_Atoms, Dialog_Bonds,
                    Dialog_K_Vectors, Dialog_Magnetic_Operators, Dialog_Graphics, Dialog_Lamp, Dialog_Moment})
    all = kit::Load_Dialog(d) && all;
  kit::Select_Dialog(Dialog_About);
  kit::Put_Picture(1054, "vt_splash");
  for (int32_t page : {Page_Atom_Thermal}) {
    kit::Select_Dialog(page);
    Set_States({1086, 1087, 1090, 1092, 1094, 1096, 1098, 1100}, false);
  }
  kit::Select_Dialog(Page_Atom_General);
  kit::Set_Field_State(Field_Atom_Multiplicity, kit::Field_State::Disabled);
  kit::Select_Dialog(Page_Atom_Display);
  kit::Put_Radio(Field_Atom_Table_Colour);
  kit::Select_Dialog(Page_Bond_General);
  kit::Put_Radio(Field_Bond_By_Species);
  kit::Put_Real(Field_Bond_Min, 0.0);
  // The same upper limit that Insert_Bond falls back on when the field cannot be read.
  kit::Put_Real(Field_Bond_Max, 2.0);
  kit::Select_Dialog(Page_Bond_Display);
  kit::Put_Check(Field_Bond_Shown, true);
  kit::Put_Radio(Field_Bond_Atom_Colour);
  kit::Select_Dialog(Dialog_Symmetry);
  // These three names describe the current group and are filled by Fill_Symmetry; the user enters
  // a symbol in Field_Group_Symbol instead.
  for (int32_t f : {Field_HM_Symbol, Field_Hall_Symbol, Field_Crystal_System}) kit::Set_Field_State(f, kit::Field_State::Disabled);
  kit::Put_Text(Field_Group_Symbol, "P 1");
  kit::Select_Dialog(Dialog_Main);
  return all;
}

// Copies the whole model into the dialogs, for instance after it has been replaced. Lists are
// filled before their pages, because the pages show whatever entry is chosen, and the main dialog
// is selected again at the end.
void Refresh_All_Dialogs(Shell_Type& s) {
  Viewer_Type& v = s.Model;
  kit::Select_Dialog(Dialog_Main);
  kit::Put_Text(Field_File_Name, s.Structure_File_Name);
  kit::Put_Radio(s.Mouse_Mode == Mouse_Mode_Kind::Rotate ? Field_Rotate
                 : s.Mouse_Mode == Mouse_Mode_Kind::Zoom ? Field_Zoom
                                                         : Field_Translate);
  kit::Put_Check(Field_Continuous, s.Continuous_Read);
  Fill_Symmetry(v);
  // Without a cell the fields keep what they showed before.
  if (v.Frame.View_Cell) {
    kit::Select_Dialog(Dialog_Cell);
    const View_Cell_Type& c = *v.Frame.View_Cell;
    const std::array<float, 6> values{c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
    for (std::size_t i = 0; i < 6; ++i) kit::Put_Real(Fields_Cell[i], values[i]);
  }
  // Creates the default limits if there are none, since the loop below and later Apply_Box_Fields
  // dereference them.
  if (!v.Frame.Box_Limits) Set_Default_Box(v);
  kit::Select_Dialog(Dialog_Box);
  for (std::size_t i = 0; i < Fields_Box.size(); ++i) kit::Put_Real(Fields_Box[i], (*v.Frame.Box_Limits)[i]);
  Fill_List(Dialog_Atoms, Field_Atom_List, Atom_Names(v));
  Refresh_Atom_Pages(s);
  Fill_List(Dialog_Bonds, Field_Bond_List, Bond_Rule_Names(v));
  Refresh_Bond_Pages(s);
  if (v.Magnetic_Symmetry.Lattice_Set) {
    const std::size_t item = std::string("PABCIRF").find(v.Magnetic_Symmetry.Lattice);
    kit::Select_Dialog(Dialog_K_Vectors);
    if (item != std::string::npos) kit::Put_Option(Field_Lattice_Type, static_cast<int32_t>(item) + 1);
  }
  Refresh_K_Vector_List(s);
  kit::Select_Dialog(Dialog_Graphics);
  kit::Put_Integer(Field_Quality, v.Glyphs.Saved_Sphere);
  kit::Put_Integer(Field_Shininess, v.View.Shininess);
  for (std::size_t i = 0; i < 3; ++i) kit::Put_Integer(Fields_Specular[i], Percent(v.View.Specular_Colour[i]));
  kit::Select_Dialog(Dialog_Lamp);
  for (std::size_t i = 0; i < 3; ++i) {
    kit::Put_Real(Fields_Lamp_Position[i], v.View.Lamp_Position[i]);
    kit::Put_Integer(Fields_Lamp_Colour[i], Percent(v.View.Lamp_Colour[i]));
  }
  kit::Select_Dialog(Dialog_Moment);
  // The model stores the shaft, the trackbar shows the head as the remainder of a unit length: a
  // shaft of 0.75 appears as 25. Dialog_Field_Changed hands the value back as a head length
  // accordingly.
  kit::Put_Integer(Field_Arrow_Length, Percent(1.0 - v.Glyphs.Arrow_Shaft_Length));
  kit::Put_Integer(Field_Arrow_Width, Percent(v.Glyphs.Arrow_Head_Radius));
  kit::Put_Integer(Field_Moment_Radius, Percent(v.Glyphs.Arrow_Shaft_Radius));
  kit::Select_Dialog(Dialog_Main);
}

// Fills the general and display pages from the chosen atom. For the placeholder or no choice
// Get_Atom is asked for number 0, and what it returns becomes the starting values for a new atom.
void Refresh_Atom_Pages(Shell_Type& s) {
  const Atom_Fields_Type a = Get_Atom(s.Model, Chosen_Atom());
  kit::Select_Dialog(Page_Atom_General);
  kit::Put_Text(Field_Atom_Label, orvl::Trim_Text(a.Label));
  kit::Put_Text(Field_Atom_Species, orvl::Trim_Text(a.Species));
  kit::Put_Real(Field_Atom_X, a.Position[0]);
  kit::Put_Real(Field_Atom_Y, a.Position[1]);
  kit::Put_Real(Field_Atom_Z, a.Position[2]);
  kit::Put_Integer(Field_Atom_Multiplicity, a.Multiplicity);
  kit::Select_Dialog(Page_Atom_Display);
  kit::Put_Check(Field_Atom_Shown, !a.Hidden);
  kit::Put_Real(Field_Atom_Radius, a.Radius);
  for (std::size_t i = 0; i < 4; ++i) kit::Put_Integer(Fields_Atom_Colour[i], Percent(a.Colour[i]));
  // The radio button and the state of the trackbars follow the same flag, so a colour taken from
  // the table cannot be dragged until User defined is chosen.
  kit::Put_Radio(a.Colour_From_Species ? Field_Atom_Table_Colour : Field_Atom_Own_Colour);
  Set_States(Atom_Colour_Controls(), !a.Colour_From_Species);
  kit::Select_Dialog(Dialog_Main);
}

// Each entry carries its number and components, so the vector (0.5, 0, 0.25) in first place reads
// " 1-   0.500  0.000  0.250". The text is for display; the handlers go by list position.
void Refresh_K_Vector_List(Shell_Type& s) {
  const auto& ks = s.Model.Magnetic_Symmetry.K_Vectors;
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < ks.size(); ++i)
    entries.push_back(orvl::Fortran_Write("(i2,a,3f7.3)", static_cast<int32_t>(i + 1), "- ", ks[i][0], ks[i][1], ks[i][2]));
  entries.push_back(New_K_Vector);
  kit::Select_Dialog(Dialog_K_Vectors);
  kit::Put_Items(Field_K_List, entries);
  // Chooses the placeholder, unlike Fill_List, which chooses the last object. Pressing Insert
  // again therefore adds another vector unless the user picks an existing one. The component
  // fields are not touched.
  kit::Put_Option(Field_K_List, static_cast<int32_t>(entries.size()));
  kit::Select_Dialog(Dialog_Main);
}

void Refresh_Bond_Pages(Shell_Type& s) {
  kit::Select_Dialog(Dialog_Bonds);
  std::string entry;
  const int32_t n = Chosen(Field_Bond_List, entry);
  // Chosen returns a positive number for the placeholder as well, so it is turned into 0 here to
  // ask for the values of a new rule.
  const Bond_Rule_Fields_Type b = Get_Bond_Rule(s.Model, entry == New_Bond ? 0 : n);
  kit::Select_Dialog(Page_Bond_General);
  kit::Put_Radio(b.By_Species ? Field_Bond_By_Species : Field_Bond_By_Label);
  kit::Put_Text(Field_Bond_First, orvl::Trim_Text(b.First_Name));
  kit::Put_Text(Field_Bond_Second, orvl::Trim_Text(b.Second_Name));
  kit::Put_Real(Field_Bond_Min, b.Min_Distance);
  kit::Put_Real(Field_Bond_Max, b.Max_Distance);
  kit::Select_Dialog(Page_Bond_Display);
  kit::Put_Check(Field_Bond_Shown, !b.Hidden);
  kit::Put_Real(Field_Bond_Radius, b.Radius);
  for (std::size_t i = 0; i < 4; ++i) kit::Put_Integer(Fields_Bond_Colour[i], Percent(b.Colour[i]));
  // A rule without its own colour takes that of its atoms, and its trackbars are then disabled
  // although they still show the stored values.
  kit::Put_Radio(b.Colour_Given ? Field_Bond_Own_Colour : Field_Bond_Atom_Colour);
  Set_States(Bond_Colour_Controls(), b.Colour_Given);
  kit::Select_Dialog(Dialog_Main);
}

// Applies an edit according to the window it came from. Helpers and cases select other dialogs on
// the way, so the main dialog is selected again at the end. Cell parameters have no case here and
// wait for OK.
void Dialog_Field_Changed(Shell_Type& s, int32_t window, int32_t field) {
  Viewer_Type& v = s.Model;
  switch (window) {
    case Dialog_Main: Main_Field_Changed(s); break;
    case Dialog_Symmetry: Symmetry_Radio_States(); break;
    case Dialog_Box: Apply_Box_Fields(v); break;
    case Dialog_Atoms:
      if (field == Field_Atom_List) Refresh_Atom_Pages(s);
      break;
    case Dialog_K_Vectors:
      if (field == Field_K_List) {
        kit::Select_Dialog(Dialog_K_Vectors);
        std::string entry;
        const int32_t n = Chosen(Field_K_List, entry);
        const auto& ks = v.Magnetic_Symmetry.K_Vectors;
        // The placeholder lies one past the last vector and leaves the fields alone. The
        // components come from the model, not from the entry text, so digits beyond its three
        // decimals are not lost.
        if (!ks.empty() && entry != New_K_Vector && n >= 1 && n <= static_cast<int32_t>(ks.size()))
          for (std::size_t i = 0; i < 3; ++i) kit::Put_Real(Fields_K[i], ks[static_cast<std::size_t>(n - 1)][i]);
      }
      break;
    case Dialog_Bonds:
      if (field == Field_Bond_List) Refresh_Bond_Pages(s);
      break;
    case Page_Atom_Display: Atom_Display_Changed(s, field); break;
    case Dialog_Graphics:
      kit::Select_Dialog(Dialog_Graphics);
      if (field == Field_Quality) Set_Glyph_Subdivisions(v, Track_Value(Field_Quality));
      if (field == Field_Shininess) v.View.Shininess = Track_Value(Field_Shininess);
      for (std::size_t i = 0; i < 3; ++i)
        if (field == Fields_Specular[i]) v.View.Specular_Colour[i] = static_cast<float>(Track_Value(field)) / 100.0f;
      break;
    case Dialog_Lamp:
      kit::Select_Dialog(Dialog_Lamp);
      for (std::size_t i = 0; i < 3; ++i) {
        // Text that cannot be read as a number leaves this coordinate of the lamp where it was.
        if (field == Fields_Lamp_Position[i]) v.View.Lamp_Position[i] = Real_Value(field, v.View.Lamp_Position[i]);
        if (field == Fields_Lamp_Colour[i]) v.View.Lamp_Colour[i] = static_cast<float>(Track_Value(field)) / 100.0f;
      }
      break;
    case Dialog_Moment:
      kit::Select_Dialog(Dialog_Moment);
      // These trackbar values are passed on as whole numbers, without dividing by 100 as is done
      // for the colours.
      if (field == Field_Arrow_Length) Set_Arrow_Head_Length(v, Track_Value(field));
      if (field == Field_Arrow_Width) Set_Arrow_Head_Radius(v, Track_Value(field));
      if (field == Field_Moment_Radius) Set_Arrow_Shaft_Radius(v, Track_Value(field));
      break;
    default: break;
  }
  kit::Select_Dialog(Dialog_Main);
}

// Dispatches on the button first and looks at the window only where one number serves several
// dialogs. As in Dialog_Field_Changed, the main dialog is selected again before returning.
void Dialog_Push_Button(Shell_Type& s, int32_t window, int32_t button) {
  Viewer_Type& v = s.Model;
  switch (button) {
    case kit::Id_Ok:
      if (window == Dialog_Main) {
        Main_Field_Changed(s);
      } else if (window == Dialog_Symmetry) {
        Symmetry_Radio_States();
        const std::string symbol = orvl::Trim_Text(kit::Get_Text(Field_Group_Symbol)).substr(0, 80);
        // An empty entry keeps the present group. Otherwise the dialog is filled again from the
        // model to show how the symbol was understood, and the atom pages follow because a site's
        // multiplicity depends on the space group.
        if (!symbol.empty()) {
          Set_Group_From_Symbol(v, symbol);
          Fill_Symmetry(v);
          Refresh_Atom_Pages(s);
        }
      } else if (window == Dialog_Box) {
        Apply_Box_Fields(v);
      } else if (window == Dialog_Cell) {
        kit::Select_Dialog(Dialog_Cell);
        std::array<float, 6> c{};
        for (std::size_t i = 0; i < 6; ++i) c[i] = Real_Value(Fields_Cell[i]);
        // The six values are handed over in one call, so the cell is never set with new lengths
        // and old angles.
        Set_Cell(v, {c[0], c[1], c[2]}, {c[3], c[4], c[5]});
      } else if (window == Dialog_Lamp) {
        kit::Select_Dialog(Dialog_Lamp);
        for (std::size_t i = 0; i < 3; ++i) v.View.Lamp_Position[i] = Real_Value(Fields_Lamp_Position[i], v.View.Lamp_Position[i]);
      }
      break;
    // The window may be a tab page, so the dialog that owns it is the one hidden. Nothing is
    // rolled back: edits already applied by Dialog_Field_Changed stay in the model.
    case kit::Id_Cancel: kit::Hide_Dialog(kit::Owner_Dialog(window)); break;
    case Button_Help: Help_Command(s); break;
    case Button_Reset_Pan: v.View.Pan_Offset = {0, 0}; break;
    case Button_Atom_Insert: Insert_Atom(s); break;
    case Button_Atom_Delete: Delete_Chosen_Atom(s); break;
    case Button_K_Insert: Insert_K_Vector(s); break;
    case Button_Delete_1112:
      // The same number on the atom page and in the propagation-vector dialog: each
      // deletes what its own dialog shows.
      if (window == Page_Atom_Display)
        Delete_Chosen_Atom(s);
      else
        Delete_K_Vector(s);
      break;
    case Button_Bond_Delete: Delete_Bond(s); break;
    case Button_Bond_Insert: Insert_Bond(s); break;
    default: break;
  }
  kit::Select_Dialog(Dialog_Main);
}

}  // namespace vt
