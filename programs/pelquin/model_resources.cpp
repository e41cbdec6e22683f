// model_resources.cpp
// The resources of the background, instrument, intensities, further-parameter, peak-shift
// and size-and-strain dialogs as data, with the pages of the last two.
#include <string>

#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/resource_builders.hpp"
#include "programs/pelquin/section_dialogs.hpp"

namespace pelquin {

namespace {

using kit::Cell_Kind;
using kit::Column;
using kit::Field;
using kit::Field_Kind;

/// Grid columns: value and refine box for each title.
std::vector<kit::Grid_Column_Resource> Pairs(const std::vector<std::string>& titles, const char* format,
                                             std::int32_t width = 11) {
  return Pair_Columns(titles, format, width);
}

/// A dialog with the fields and, for a top dialog, Refine All, Fix All, OK and Cancel.
kit::Dialog_Resource Make(std::int32_t id, const char* title, std::vector<kit::Field_Resource> fields,
                          bool buttons = true, std::int32_t width = 0) {
  // The fields are moved into the resource first, so the buttons added below always end the field
  // list, whatever order the caller gives its own fields.
  kit::Dialog_Resource d = Dialog(id, title, std::move(fields), width);
  // A tab page passes false here, because the dialog around it carries the buttons and
  // Serve_Dialog matches their ids in the messages of that one dialog. The first entry of the list
  // spells out std::pair so that the bare braces after it can take their type from it.
  if (buttons)
    for (auto [b, text] : {std::pair{Id_Refine_All, "Refine All"}, {Id_Fix_All, "Fix All"}, {kit::Id_Ok, "OK"},
                           {kit::Id_Cancel, "Cancel"}})
      d.Fields.push_back(Button(b, text));
  return d;
}

// Both ends are included, so Titles("Str", 4, 15) gives twelve titles, Str4 to Str15. A `from`
// greater than `to` gives an empty list.
std::vector<std::string> Titles(const char* stem, std::int32_t from, std::int32_t to) {
  std::vector<std::string> t;
  for (std::int32_t k = from; k <= to; ++k) t.push_back(stem + std::to_string(k));
  return t;
}

// The point grid is declared with no rows, unlike the one-row grids of the other dialogs, because
// its length depends on the number of points. The code that fills the dialog has to size it,
// within the 2 to 1000 that the count field takes.
kit::Dialog_Resource Points_Dialog() {
  kit::Field_Resource linear = Field(background_fields::Id_Linear, Field_Kind::Radio, "Linear Interpolation");
  kit::Field_Resource cubic = Field(background_fields::Id_Cubic, Field_Kind::Radio, "Cubic Splines Interpolation");
  // The shared group number makes the two radio buttons one choice between interpolations.
  linear.Group = cubic.Group = 1;
  // These columns are built by hand instead of with Pairs because only the height has a refine
  // box. Pairs would give one to the position as well.
  std::vector<kit::Grid_Column_Resource> columns = {Column("2Theta", Cell_Kind::Real, "F12.3"),
                                                    Column("Counts", Cell_Kind::Real, "F12.3"),
                                                    Column("", Cell_Kind::Check)};
  columns[0].Width = columns[1].Width = 12;
  columns[2].Width = 2;
  kit::Dialog_Resource d = Make(Dialog_Background_Points, "Background Points",
                                {linear, cubic, Spin(background_fields::Id_Count, "Number of Points:", 2, 1000),
                                 Grid(background_fields::Id_Points, "", columns, 0),
                                 Button(background_fields::Id_Import, "Import from Background File")});
  // Make takes a width but no height, so the height is set on the finished resource.
  d.Height = 560;
  return d;
}

// The 24 coefficients are spread over four one-row grids of six. The grid at index g of
// Coefficient_Grids starts at d_(6g), so the last one holds d_18 to d_23. Code that reads or fills
// them must use the same split.
kit::Dialog_Resource Coefficients_Dialog() {
  const auto coefficients = [](std::int32_t id, std::int32_t first) {
    // Titles includes its upper end, hence first + 5 for six columns.
    return Grid(id, "", Pairs(Titles("d_", first, first + 5), "G12.5", 12), 1);
  };
  // `true` repeats the default for the buttons only because the width comes after it in the
  // parameter list.
  return Make(Dialog_Background_Coefficients, "Background Definition Parameters",
              {Field(background_fields::Id_Model_Box, Field_Kind::Group_Box,
                     "Debye Polynomial (6 coeff + 6 dist. + 6 polyn. coeff.)"),
               kit::Inside(background_fields::Id_Model_Box, coefficients(background_fields::Coefficient_Grids[0], 0)),
               kit::Inside(background_fields::Id_Model_Box, coefficients(background_fields::Coefficient_Grids[1], 6)),
               kit::Inside(background_fields::Id_Model_Box, coefficients(background_fields::Coefficient_Grids[2], 12)),
               kit::Inside(background_fields::Id_Model_Box, coefficients(background_fields::Coefficient_Grids[3], 18))},
              true, 1000);
}

kit::Dialog_Resource Instrument_Dialog() {
  // Each grid is tied to its group box by the box's id, so a box and the Inside call that names it
  // have to change together. The column widths, 14 and 15, leave room beyond the 11 and 14
  // characters of the formats.
  return Make(
      Dialog_Instrument, "Intrumental Parameters",
      {Field(instrument_fields::Id_Law, Field_Kind::Group_Box, ""),
       kit::Inside(instrument_fields::Id_Law,
                   Grid(instrument_fields::Id_Main, "",
                        Pairs({"Zero", "Displacement", "Transparency", "Wavelength"}, "F11.6", 14), 1)),
       Field(instrument_fields::Id_Crossover_Box, Field_Kind::Group_Box, "T.O.F. (TOF vs D_Spacing -> J. Tarvik)"),
       kit::Inside(instrument_fields::Id_Crossover_Box,
                   Grid(instrument_fields::Id_Crossover, "",
                        Pairs({"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover", "Width Crossover"},
                              "F14.6", 15),
                        1))},
      true, 900);
}

kit::Dialog_Resource Further_Dialog() {
  // The name is text and cannot be refined, so it stands as a single column before the value and
  // refine box that Pairs adds. Column numbers in this grid are therefore shifted by one against
  // grids made of pairs alone.
  std::vector<kit::Grid_Column_Resource> columns = {Column("Name", Cell_Kind::Text)};
  columns[0].Width = 14;
  for (auto& c : Pairs({"Coefficients"}, "F10.4", 12)) columns.push_back(c);
  // No parameters at all is a valid count here, and the grid starts without rows to match.
  return Make(Dialog_Further, "Rigid Body Parameters",
              {Spin(further_fields::Id_Count, "Number of Parameters:", 0, 100),
               Grid(further_fields::Id_Parameters, "", columns, 0)});
}

kit::Dialog_Resource Intensities_Dialog() {
  // The six cell values get plain columns with no refine box. In this dialog only the scale
  // factors and extinction parameters below have one.
  std::vector<kit::Grid_Column_Resource> cell;
  for (const char* t : {"a", "b", "c", "alpha", "beta", "gamma"}) {
    cell.push_back(Column(t, Cell_Kind::Real, "F10.5"));
    cell.back().Width = 10;
  }
  return Make(Dialog_Intensities, "Integrate Intensity",
              {Field(intensities_fields::Id_Cell_Box, Field_Kind::Group_Box, "Cell Parameters"),
               kit::Inside(intensities_fields::Id_Cell_Box, Grid(intensities_fields::Id_Cell, "", cell, 1)),
               Field(intensities_fields::Id_Scales_Box, Field_Kind::Group_Box, "Scale Factors"),
               kit::Inside(intensities_fields::Id_Scales_Box,
                           Grid(intensities_fields::Id_Scales, "", Pairs(Titles("", 1, 6), "G10.5", 10), 1)),
               Field(intensities_fields::Id_Extinction_Box, Field_Kind::Group_Box, "Extintion Parameters"),
               kit::Inside(intensities_fields::Id_Extinction_Box,
                           Grid(intensities_fields::Id_Extinction, "", Pairs(Titles("", 1, 7), "G10.5", 10), 1))},
              true, 1000);
}

// ---- peak shifts ----

kit::Dialog_Resource Shifts_Dialog() {
  kit::Field_Resource shifts = Grid(shifts_fields::Id_Shifts, "", Pairs({"Shf1", "Shf2", "Shf3"}, "F12.5", 12), 1);
  // The tab control names its pages by id only. Their contents are separate resources from
  // Shift_Pages, and an id listed here needs a resource there.
  return Make(Dialog_Shifts, "Shift Parameters",
              {Field(shifts_fields::Id_In_Use, Field_Kind::Check, "Shift Parameters in use"),
               Field(shifts_fields::Id_Shift_Box, Field_Kind::Group_Box, "hkl-dependent shift parameters"),
               kit::Inside(shifts_fields::Id_Shift_Box, shifts),
               kit::Tab_Pages(shifts_fields::Id_Pages, {Page_Shift_Axis, Page_Shift_Rules, Page_Shift_General})},
              true, 1100);
}

std::vector<kit::Grid_Column_Resource> Integers(const char* stem, std::int32_t n) {
  std::vector<kit::Grid_Column_Resource> c;
  for (std::int32_t k = 1; k <= n; ++k) {
    c.push_back(Column(stem + std::to_string(k), Cell_Kind::Integer));
    c.back().Width = 5;
  }
  return c;
}

// Value columns without refine boxes, for the components of the axis and platelet vectors. The
// width stays as Column sets it.
std::vector<kit::Grid_Column_Resource> Plain(const std::vector<std::string>& titles, const char* format) {
  std::vector<kit::Grid_Column_Resource> c;
  for (const std::string& t : titles) c.push_back(Column(t, Cell_Kind::Real, format));
  return c;
}

// Builds the rule grid that the shift and size dialogs share: five integers in columns 1 to 5,
// then the value and its refine box. By the condition shown in `text`, a row 0 0 1 2 0 reads L =
// 2N and so picks the reflections with even L.
kit::Dialog_Resource Rules_Page(std::int32_t page, const char* title, std::int32_t grid, const char* value,
                                const char* text, std::int32_t rows) {
  std::vector<kit::Grid_Column_Resource> columns = Integers("n", 5);
  for (auto& c : Pairs({value}, "F12.5", 12)) columns.push_back(c);
  kit::Field_Resource g = Grid(grid, "", columns, rows);
  return Make(page, title, {Field(1011, Field_Kind::Label, text), g}, false);
}

std::vector<kit::Dialog_Resource> Shift_Pages() {
  // The general grid starts with all 21 titles. Set_Shift_Labels later gives it the column count
  // and names of the chosen Laue class. The class list must come from Shift_Class_Items, since
  // Shift_Code_Of_Item turns an item's position back into its code.
  return {Make(Page_Shift_Axis, "Shift Axis Vector",
               {Grid(shifts_fields::Id_Axis, "", Plain({"Sh1", "Sh2", "Sh3"}, "F8.4"), 1)}, false),
          Rules_Page(Page_Shift_Rules, "Rules for Shifts on Bragg Pos.", shifts_fields::Id_Rules, "Shift",
                     "n1 H+ n2 K+ n3 L=n4 N + n5", 10),
          Make(Page_Shift_General, "General Shift Formulation",
               {Combo(Id_Shift_Class, "Laue Class:", Shift_Class_Items()),
                Grid(Id_Shift_General, "", Pairs(Titles("D", 1, 21), "F12.5", 12), 1)},
               false)};
}

// ---- size and strain ----

kit::Dialog_Resource Microstructure_Dialog() {
  // The two tabs are pages that hold tab controls of their own, so this dialog nests pages two
  // levels deep.
  return Make(Dialog_Microstructure, "Anisotropic Microestructure Information",
              {Combo(microstructure_fields::Id_Mode, "Model:",
                     {"Strain/Size parameters according to selected models", "General Strain formulation",
                      "General Size formulation", "General Size and Strain formulation (Quadratic form)",
                      "General Size and Strain formulation"}),
               kit::Tab_Pages(microstructure_fields::Id_Main_Tabs, {Page_Strain, Page_Size})},
              true, 1100);
}

std::vector<kit::Dialog_Resource> Microstructure_Pages() {
  std::vector<kit::Dialog_Resource> p;
  // The three tabs follow the order of the model list after "None", so entry 2, "Axial Vector",
  // belongs to the first tab. Reordering one list without the other breaks that match.
  p.push_back(Make(
      Page_Strain, "Strain",
      {Grid(microstructure_fields::Id_Strain, "Anisotropic strain parameters",
            Pairs({"Str1", "Str2", "Str3"}, "F12.5", 12), 1),
       Grid(microstructure_fields::Id_Mixing, "Lorentzian strain mixing coefficient", Pairs({"XI"}, "F14.5", 14), 1),
       Combo(microstructure_fields::Id_Strain_Model,
             "Model:", {"None", "Axial Vector", "Additional Strain Parameters", "Broadening Model (Quartic form)"}),
       kit::Tab_Pages(microstructure_fields::Id_Strain_Tabs, {Page_Axial, Page_More_Strain, Page_Quartic})},
      false));
  p.push_back(Make(Page_Axial, "Axial Vector",
                   {Grid(microstructure_fields::Id_Axial, "", Plain({"Ax1", "Ax2", "Ax3"}, "F8.4"), 1)}, false));
  // The numbering continues from Str1 to Str3, which are on the strain page itself.
  p.push_back(Make(Page_More_Strain, "Additional Parameters",
                   {Grid(microstructure_fields::Id_More, "", Pairs(Titles("Str", 4, 15), "F14.5", 12), 1)}, false));
  p.push_back(Make(Page_Quartic, "Broadening model (Quartic form)",
                   {Combo(Id_Strain_Class, "Laue class:", Strain_Class_Items()),
                    Grid(Id_Strain_Quartic, "", Pairs(Titles("S", 1, 15), "F14.5", 12), 1)},
                   false));
  // The first three tabs follow the model list after "None", as on the strain page. The fourth,
  // the generalized size, has no entry in this list.
  p.push_back(Make(Page_Size, "Size",
                   {Combo(microstructure_fields::Id_Size_Model, "Model:",
                          {"None", "Platelets Vector Size", "Rules for Broadening on reflections",
                           "Anisotropic Lorentzian size broadening (Spherical Harmonic)"}),
                    kit::Tab_Pages(microstructure_fields::Id_Size_Tabs,
                                   {Page_Platelet, Page_Size_Rules, Page_Harmonics, Page_General_Size})},
                   false));
  p.push_back(Make(Page_Platelet, "Platelets Vector",
                   {Grid(microstructure_fields::Id_Platelet, "", Plain({"V1", "V2", "V3"}, "F14.5"), 1)}, false));
  p.push_back(Rules_Page(Page_Size_Rules, "Broadening rules on reflections", microstructure_fields::Id_Rules, "Sz",
                         "n1 H + n2 K + n3 L = n4 N + n5", 9));
  // As on the quartic page, the grid starts with a full set of titles, and the chosen Laue class
  // then sets its column count and names through Set_Harmonic_Labels.
  p.push_back(Make(Page_Harmonics, "Broadening Size (SH)",
                   {Combo(Id_Size_Class, "Laue class:", Harmonic_Class_Items()),
                    Grid(Id_Size_Harmonics, "", Pairs(Titles("Y", 1, 9), "F14.5", 12), 1)},
                   false));
  p.push_back(Make(Page_General_Size, "Generalized Size Parameters",
                   {Grid(microstructure_fields::Id_General_Size, "", Pairs(Titles("Sz", 1, 6), "F14.5", 12), 1)},
                   false));
  return p;
}

}  // namespace

// Returns 19 resources: seven dialogs, three shift pages and nine size and strain pages. A new
// page has to be added to one of the two page lists as well as to the tab control that shows it.
std::vector<kit::Dialog_Resource> Model_Dialog_Resources() {
  std::vector<kit::Dialog_Resource> d = {Points_Dialog(),      Coefficients_Dialog(), Instrument_Dialog(),
                                         Further_Dialog(),     Intensities_Dialog(),  Shifts_Dialog(),
                                         Microstructure_Dialog()};
  for (auto& p : Shift_Pages()) d.push_back(std::move(p));
  for (auto& p : Microstructure_Pages()) d.push_back(std::move(p));
  return d;
}

}  // namespace pelquin
