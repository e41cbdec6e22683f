// option_resources.cpp
// The resources of the resolution-file template (305 with its pages 310, 309 and 308), the
// restraints (139 with its pages 294, 296, 297, 311 and 312) and the output options (326
// with its pages 108, 327 and 328 and their sub-pages) as data.
#include <string>

#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/resource_builders.hpp"
#include "programs/pelquin/shape_choices.hpp"
#include "refinement/dims/release_limits.hpp"

namespace pelquin {

namespace {

using kit::Cell_Kind;
using kit::Column;
using kit::Field;
using kit::Field_Kind;
using kit::Inside;

/// A grid of real columns titled `titles` in `format`, `rows` rows.
kit::Field_Resource Real_Grid(std::int32_t id, const std::vector<std::string>& titles, const char* format,
                              std::int32_t rows = 1) {
  // The grid has no caption text, since the column titles are what label it. It starts without
  // columns and gains one for each title, so the order of `titles` fixes the column order.
  kit::Field_Resource g = Field(id, Field_Kind::Grid, "");
  for (const std::string& t : titles) {
    g.Columns.push_back(Column(t, Cell_Kind::Real, format));
    // Column() gets no width here, so it is set on the element just pushed. back() must therefore
    // follow the push_back of the same pass.
    g.Columns.back().Width = 11;
  }
  g.Rows = rows;
  return g;
}

/// A grid of check-box columns headed "1" to `columns`, one row per text.
kit::Field_Resource Check_Grid(std::int32_t id, std::int32_t columns, std::int32_t rows) {
  kit::Field_Resource g = Field(id, Field_Kind::Grid, "");
  // Counts from 1 because the number is also the heading: `columns` = 3 gives "1", "2" and "3".
  // With `columns` = 0 the loop does not run and the grid has no columns.
  for (std::int32_t c = 1; c <= columns; ++c) {
    g.Columns.push_back(Column(std::to_string(c), Cell_Kind::Check));
    g.Columns.back().Width = 3;
  }
  g.Rows = rows;
  return g;
}

// Call it after the dialog's own fields are in `f`, as both callers do, so that the buttons end up
// last in the field list.
void Add_Ok_Cancel(std::vector<kit::Field_Resource>& f) { Append(f, Ok_Cancel()); }

// Shared by the JOBT rows of the CW and T.O.F. pages, so both offer the same choices in the same
// order. Each pattern calculation directly follows its refinement counterpart, and inserting or
// moving a text shifts the position of those after it.
const std::vector<std::string> Job_Types = {"X-Ray", "X-Ray - Pattern calculation", "Neutron",
                                            "Neutron - Pattern Calculation", "T.O.F.", "T.O.F. - Pattern Calculation"};

// ---- resolution-file template ----

kit::Dialog_Resource Irf_Dialog() {
  // The first argument of Inside is the number of the group box that holds the control, so 1600
  // and 1601 must stay equal to the numbers of the two boxes. The tab control names its three
  // pages by number only; their contents are built by the Irf_..._Page functions below.
  std::vector<kit::Field_Resource> f = {
      Field(1600, Field_Kind::Group_Box, "IRF File"),
      Inside(1600, Field(irf_fields::Id_File, Field_Kind::Text, "")),
      Inside(1600, Field(irf_fields::Id_File_Browse, Field_Kind::Push_Button, "Browse")),
      Inside(1600, Field(irf_fields::Id_Load, Field_Kind::Push_Button, "Load")),
      Inside(1600, Field(irf_fields::Id_Save, Field_Kind::Push_Button, "Save")),
      Field(1601, Field_Kind::Group_Box, "General"),
      Inside(1601, Field(irf_fields::Id_Title, Field_Kind::Text, "TITLE")),
      Inside(1601, Spin(irf_fields::Id_Kind, "IRESO", -1, 6)),
      kit::Tab_Pages(irf_fields::Id_Tabs, {Page_Irf_Cw, Page_Irf_Tof, Page_Irf_Table}),
      Field(irf_fields::Id_Exit, Field_Kind::Push_Button, "Exit")};
  return Dialog(Dialog_Irf_Template, "Visualize | Create | Modify Instrumental Resolution File", f, 900);
}

/// Fields laid out a row each: a check box in column 1, its value controls beside it.
std::vector<kit::Field_Resource> In_Rows(std::vector<std::vector<kit::Field_Resource>> rows) {
  // `rows` is taken by value, so its fields can be moved out without touching anything the caller
  // keeps. Rows may differ in length, and an empty row adds no field but still uses up its row
  // number.
  std::vector<kit::Field_Resource> f;
  // Indices count from 0 and places from 1, hence the + 1 on both. On the CW page the Id_Shape
  // grid is the third control of the second row: r = 1, c = 2 places it at row 2, column 3.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      f.push_back(kit::Placed(std::move(rows[r][c]), static_cast<std::int32_t>(r) + 1, static_cast<std::int32_t>(c) + 1));
  return f;
}

// Id_Jobt_Check and Id_Job_List are used on this page and again on the T.O.F. page. The control
// number alone does not tell the two apart, so the right page has to be selected before such a
// control is read or filled.
kit::Dialog_Resource Irf_Cw_Page() {
  // The only grid of this page with two rows; the others take the default of one from Real_Grid.
  kit::Field_Resource uvw =
      Real_Grid(irf_fields::Id_Uvw, {"U_ins", "V_ins", "W_ins", "X_ins", "Y_ins", "Z_ins"}, "G12.5", 2);
  // Each inner brace is one screen row, and its first entry must be the check box that In_Rows
  // puts in column 1. Moving a brace moves the whole row, as no position is written here.
  std::vector<kit::Field_Resource> f = In_Rows(
      {{Check(irf_fields::Id_Jobt_Check, "JOBT"), Combo(irf_fields::Id_Job_List, "", Job_Types)},
       {Check(irf_fields::Id_Prof_Check, "PROF"), Combo(irf_fields::Id_Profile_List, "", Resolution_Shape_Texts()),
        Real_Grid(irf_fields::Id_Shape, {"Shape_1", "Shape_2", "Shape_3"}, "G12.5")},
       {Check(irf_fields::Id_Wave_Check, "WAVE"),
        Real_Grid(irf_fields::Id_Wave, {"Lambda1", "Lambda2", "Ratio"}, "F11.5")},
       {Check(irf_fields::Id_Geom_Check, "GEOM"),
        Combo(irf_fields::Id_Geometry_List, "",
              {"Bragg-Bretano (BB)", "Debye-Scherrer (DS)", "Synchroton (BB, DS)", "Flat plate PSD Geometry",
               "Transmission bisecting Geometry", "Transmission fixed Geometry"}),
        Real(irf_fields::Id_Geometry_Value, "", "G12.5")},
       {Check(irf_fields::Id_Thrg_Check, "THRG"),
        Real_Grid(irf_fields::Id_Thrg, {"Th_min", "Step", "Th_max"}, "G12.4")},
       {Check(irf_fields::Id_Cthm_Check, "CTHM"), Real(irf_fields::Id_Cthm, "", "G12.5")},
       {Check(irf_fields::Id_Rkk_Check, "RKK"), Real(irf_fields::Id_Rkk, "", "G12.5")},
       {Check(irf_fields::Id_Asym_Check, "ASYM"), Real_Grid(irf_fields::Id_Asym, {"S_L", "D_L"}, "G12.4")},
       {Check(irf_fields::Id_Uvw_Check, "UVW"), uvw}});
  return Dialog(Page_Irf_Cw, "X-Ray / Neutron (CW)", f);
}

kit::Dialog_Resource Irf_Tof_Page() {
  // Same row scheme as the CW page, with one-row grids throughout. The SIGMA and GAMMA columns run
  // from index 2 down to 0, so the first column holds Sig2_i or Gamma2_i, not the zero term.
  std::vector<kit::Field_Resource> f = In_Rows(
      {{Check(irf_fields::Id_Jobt_Check, "JOBT"), Combo(irf_fields::Id_Job_List, "", Job_Types)},
       {Check(irf_fields::Id_Twoth_Check, "TWOTH"), Real(irf_fields::Id_Twoth, "", "G12.4")},
       {Check(irf_fields::Id_Tofrg_Check, "TOFRG"),
        Real_Grid(irf_fields::Id_Tofrg, {"TOF_min", "Step", "TOF_max"}, "G12.5")},
       {Check(irf_fields::Id_D2tof_Check, "D2TOF"), Real_Grid(irf_fields::Id_D2tof, {"Dtt1_i", "Dtt2_i"}, "G12.5")},
       {Check(irf_fields::Id_Sigma_Check, "SIGMA"),
        Real_Grid(irf_fields::Id_Sigma, {"Sig2_i", "Sig1_i", "Sig0_i"}, "G12.5")},
       {Check(irf_fields::Id_Gamma_Check, "GAMMA"),
        Real_Grid(irf_fields::Id_Gamma, {"Gamma2_i", "Gamma1_i", "Gamma0_i"}, "G12.5")},
       {Check(irf_fields::Id_D2tot_Check, "D2TOT"),
        Real_Grid(irf_fields::Id_D2tot, {"Dtt1t_i", "Dtt2t_i", "Xcross_i", "Width"}, "G12.5")},
       {Check(irf_fields::Id_Alfbe_Check, "ALFBE"),
        Real_Grid(irf_fields::Id_Alfbe, {"Alfa0_i", "Beta0_i", "Alfa1_i", "Beta1_i"}, "G12.5")},
       {Check(irf_fields::Id_Alfbt_Check, "ALFBT"),
        Real_Grid(irf_fields::Id_Alfbt, {"Alfa0t_i", "Beta0t_i", "Alfa1t_i", "Beta1t_i"}, "G12.5")}});
  return Dialog(Page_Irf_Tof, "T.O.F.", f);
}

kit::Dialog_Resource Irf_Table_Page() {
  kit::Field_Resource g = Field(irf_fields::Id_Table, Field_Kind::Grid, "");
  // The table is laid out as two identical blocks side by side, each of a narrow "N" column and
  // three real ones. That makes eight columns, with the second block starting at the fifth.
  for (int half = 0; half < 2; ++half) {
    g.Columns.push_back(Column("N", Cell_Kind::Text));
    g.Columns.back().Width = 3;
    for (const char* t : {"2Theta", "HG(2Th)", "HL(2Th)"}) g.Columns.push_back(Column(t, Cell_Kind::Real, "F10.4"));
  }
  // Each row holds two points, one in each block, so half the capacity is enough: 30 points would
  // need 15 rows. The division drops a remainder, so Irf_Table_Points has to be even for the spin
  // control's upper limit to fit in the grid.
  g.Rows = Irf_Table_Points / 2;
  kit::Field_Resource n = Spin(irf_fields::Id_Points, "N. of Points:", 0, Irf_Table_Points);
  return Dialog(Page_Irf_Table, "Gaussian - Lorentzian Table", {n, g});
}

// ---- restraints ----

kit::Field_Resource Restraint_Grid(std::int32_t id, std::vector<kit::Grid_Column_Resource> columns) {
  // Built with no rows, because the number of restraints belongs to the model and not to the
  // resource. On each page that uses it, a spin control for that number, from 0 to 100, stands
  // beside the grid.
  kit::Field_Resource g = Field(id, Field_Kind::Grid, "");
  g.Columns = std::move(columns);
  g.Rows = 0;
  return g;
}

// Takes the column by value and returns it, so that a width can be given inside a braced column
// list, where there is no named column to assign to.
kit::Grid_Column_Resource Sized(kit::Grid_Column_Resource c, std::int32_t width) {
  c.Width = width;
  return c;
}

std::vector<std::string> Rotation_List() {
  // Counting from 1, the list has a blank at 1, this heading at 2, the 24 non-hexagonal operators
  // at 3 to 26, the second heading at 27 and the 12 hexagonal ones at 28 to 39. Thus "( z, x, y)",
  // the fifth operator, is entry 7. The headings are ordinary entries, so code that turns a
  // position into an operator has to skip them.
  std::vector<std::string> r = {" ", "Non-Hexagonal Frames"};
  for (const char* t : {"( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)", "( z, x, y)", "( z,-x,-y)",
                        "(-z,-x, y)", "(-z, x,-y)", "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)",
                        "( y, x,-z)", "(-y,-x,-z)", "( y,-x, z)", "(-y, x, z)", "( x, z,-y)", "(-x, z, y)",
                        "(-x,-z,-y)", "( x,-z, y)", "( z, y,-x)", "( z,-y, x)", "(-z, y, x)", "(-z,-y,-x)"})
    r.emplace_back(t);
  // The identity occurs in both parts but is spaced differently, "( x, y, z)" above and "( x,
  // y, z)" below. The blanks belong to the texts, and a comparison by text depends on them.
  r.emplace_back("Hexagonal Frames");
  for (const char* t : {"( x,    y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x   ,   -y, z)", "(   y,-x+y, z)",
                        "( x-y, x  , z)", "(    y, x  ,-z)", "( x-y,   -y,-z)", "(-x   ,-x+y,-z)", "(   -y,-x   ,-z)",
                        "(-x+y,   y,-z)", "( x   , x-y,-z)"})
    r.emplace_back(t);
  return r;
}

// `count` is the number of the spin control that holds the restraint count, not a count itself.
// The phase spin and the name label have the same numbers on the distance, angle and moment pages,
// so only the selected page tells them apart. The name label starts out empty.
std::vector<kit::Field_Resource> Phase_Controls(std::int32_t count, const char* text) {
  kit::Field_Resource name = Field(restraints_fields::Id_Phase_Name, Field_Kind::Label, "");
  return {Spin(restraints_fields::Id_Phase, "Phase:", 1, 16), name, Spin(count, text, 0, 100)};
}

std::vector<kit::Dialog_Resource> Restraint_Dialogs() {
  // The order of the pages here is the order of the tabs. Each number listed needs its own page
  // resource, and all five are built below.
  std::vector<kit::Field_Resource> f = {kit::Tab_Pages(
      restraints_fields::Id_Tabs, {Page_Limits, Page_Linear, Page_Distances, Page_Angles, Page_Moments})};
  Add_Ok_Cancel(f);
  kit::Dialog_Resource main = Dialog(Dialog_Restraints, "Restraints Information", f, 1100);

  // The "Variable" column is a list declared without choices, unlike the rotation columns further
  // down, which receive theirs here.
  kit::Field_Resource relations = Restraint_Grid(
      restraints_fields::Id_Relation_Grid,
      {Sized(Column("Variable", Cell_Kind::List), 22), Sized(Column("Low Limit", Cell_Kind::Real, "F10.5"), 11),
       Sized(Column("High Limit", Cell_Kind::Real, "F10.5"), 11), Sized(Column("Step", Cell_Kind::Real, "F10.5"), 11),
       Sized(Column("BP", Cell_Kind::Check), 3)});
  kit::Dialog_Resource limits =
      Dialog(Page_Limits, "Range Limits  Relations",
             {Spin(restraints_fields::Id_Relations, "Number of  Range Limiting relations:", 0, 100), relations});

  std::vector<kit::Grid_Column_Resource> lc = {Sized(Column("Name", Cell_Kind::Text), 9),
                                               Sized(Column("N. Coeff", Cell_Kind::Integer), 6),
                                               Sized(Column("Value", Cell_Kind::Real, "F10.5"), 9),
                                               Sized(Column("Sigma", Cell_Kind::Real, "F10.5"), 9)};
  // Four fixed columns come first, so counting from 1 the pair k stands at columns 2k + 3 and 2k +
  // 4: "Coeff 3" is column 9 and "Variable 3" column 10. Ten pairs give 24 columns in all, and
  // changing the fixed columns shifts every pair.
  for (int k = 1; k <= 10; ++k) {
    lc.push_back(Sized(Column("Coeff " + std::to_string(k), Cell_Kind::Real, "F10.5"), 9));
    lc.push_back(Sized(Column("Variable " + std::to_string(k), Cell_Kind::List), 17));
  }
  kit::Dialog_Resource linear = Dialog(Page_Linear, "Linear Restraints Relations",
                                       {Spin(restraints_fields::Id_Linear, "Number of linear restrains:", 0, 100),
                                        Restraint_Grid(restraints_fields::Id_Linear_Grid, std::move(lc))});

  // Built once and used for the rotation column of the distance grid and both rotation columns of
  // the angle grid, so a list position means the same operator in all three.
  const std::vector<std::string> rot = Rotation_List();
  std::vector<kit::Field_Resource> df =
      Phase_Controls(restraints_fields::Id_Distances, "Number of Distance Restraints:");
  df.push_back(Restraint_Grid(
      restraints_fields::Id_Distance_Grid,
      {Sized(Column("Atom #1", Cell_Kind::Text), 7), Sized(Column("Atom #2", Cell_Kind::Text), 7),
       Sized(Column("Rotation Part #2", Cell_Kind::List, "", rot), 16), Sized(Column("C", Cell_Kind::Check), 3),
       Sized(Column("Traslation #2", Cell_Kind::Text), 28), Sized(Column("Distance", Cell_Kind::Real, "F8.4"), 9),
       Sized(Column("Sigma", Cell_Kind::Real, "F8.4"), 9)}));
  kit::Dialog_Resource distances = Dialog(Page_Distances, "Atoms distance restraints", df);

  std::vector<kit::Field_Resource> af = Phase_Controls(restraints_fields::Id_Angles, "Number of Angle Restraints:");
  // Two columns are headed "C", so they can be told apart only by position: column 5 follows the
  // rotation of atom 2 and column 7 that of atom 3. Both translations come after the rotations, at
  // columns 8 and 9.
  af.push_back(Restraint_Grid(
      restraints_fields::Id_Angle_Grid,
      {Sized(Column("Atom #1", Cell_Kind::Text), 7), Sized(Column("Atom #2", Cell_Kind::Text), 7),
       Sized(Column("Atom #3", Cell_Kind::Text), 7), Sized(Column("Rotation Part #2", Cell_Kind::List, "", rot), 16),
       Sized(Column("C", Cell_Kind::Check), 3), Sized(Column("Rotarion Part #3", Cell_Kind::List, "", rot), 16),
       Sized(Column("C", Cell_Kind::Check), 3), Sized(Column("Traslation #2", Cell_Kind::Text), 34),
       Sized(Column("Traslation #3", Cell_Kind::Text), 34), Sized(Column("Angle", Cell_Kind::Real, "F8.4"), 9),
       Sized(Column("Sigma", Cell_Kind::Real, "F8.4"), 9)}));
  kit::Dialog_Resource angles = Dialog(Page_Angles, "Atoms angle restraints", af);

  std::vector<kit::Field_Resource> mf =
      Phase_Controls(restraints_fields::Id_Moments, "Number of Magnetic Moment Restraints:");
  mf.push_back(
      Restraint_Grid(restraints_fields::Id_Moment_Grid,
                     {Sized(Column("Atom", Cell_Kind::Text), 7), Sized(Column("Moment", Cell_Kind::Real, "F8.5"), 10),
                      Sized(Column("Sigma", Cell_Kind::Real, "F8.5"), 10)}));
  kit::Dialog_Resource moments = Dialog(Page_Moments, "Magnetic momements restraints", mf);
  return {main, limits, linear, distances, angles, moments};
}

// ---- output options ----

/// A page of one grid of check-box columns, `rows` rows (their texts are set when filled).
kit::Dialog_Resource Choice_Page(std::int32_t page, const char* title, std::int32_t grid, std::int32_t columns,
                                 std::int32_t rows, const char* label) {
  // The label number 1027 is the same on every page made here, which works because each page is a
  // resource of its own. `columns` is the number of patterns or phases, and `rows` the number of
  // choices offered for each.
  return Dialog(page, title, {Field(1027, Field_Kind::Label, label), Check_Grid(grid, columns, rows)});
}

// Here a row carries its own check box and angular range, whereas Choice_Page has a column for
// each pattern or phase. Both grids made this way are handled by the pattern page routine of the
// output dialog.
kit::Dialog_Resource Limits_Page(std::int32_t page, const char* title, std::int32_t grid) {
  kit::Field_Resource g = Field(grid, Field_Kind::Grid, "");
  g.Columns = {Column("", Cell_Kind::Check), Column("TH_min", Cell_Kind::Real, "F10.4"),
               Column("TH_max", Cell_Kind::Real, "F10.4")};
  g.Columns[0].Width = 3;
  g.Rows = 4;
  return Dialog(page, title, {g});
}

std::vector<kit::Dialog_Resource> Output_Dialogs() {
  // The position in the PCR combo is what gets stored: 2 for "Create CODFIL.NEW", otherwise 1. The
  // summary and CIF boxes are plain check boxes here; the output dialog keeps them exclusive by
  // clearing one when the other is ticked.
  std::vector<kit::Field_Resource> f = {
      Field(1079, Field_Kind::Group_Box, "PCR Input File"),
      Inside(1079, Field(1007, Field_Kind::Label, "PCR Update:")),
      Inside(1079, Combo(output_fields::Id_Pcr_Update, "", {"Overwrite PCR File", "Create CODFIL.NEW"})),
      Inside(1079, Check(output_fields::Id_Classical, "Classical Output Format for a Single Pattern in PCR File")),
      Field(1087, Field_Kind::Group_Box, "Output Files"),
      Inside(1087, Check(output_fields::Id_Sym, "List of Symmetry operators on file (SYM)")),
      Inside(1087, Check(output_fields::Id_Summary, "Summary of refined parameters (RPA)")),
      Inside(1087, Check(output_fields::Id_Cif, "Crystallographic Information File (CIF)")),
      kit::Tab_Pages(output_fields::Id_Pages, {Page_Output_General, Page_Output_Patterns, Page_Output_Phases})};
  Add_Ok_Cancel(f);
  std::vector<kit::Dialog_Resource> d = {Dialog(Dialog_Output, "Output Information", f, 980)};
  // The order of these arrays becomes the tab order, and the output dialog enables and disables
  // tabs by position: 6 among the patterns, and 2, 3 and 4 among the phases. Reordering an array
  // without changing those constants would switch the wrong tab.
  std::vector<std::int32_t> general(std::begin(Output_General_Pages), std::end(Output_General_Pages));
  std::vector<std::int32_t> patterns(std::begin(Output_Pattern_Pages), std::end(Output_Pattern_Pages));
  std::vector<std::int32_t> phases(std::begin(Output_Phase_Pages), std::end(Output_Phase_Pages));
  // These three pages hold nothing but a further tab control, which gives two levels of tabs below
  // the main dialog.
  d.push_back(Dialog(Page_Output_General, "General Output Information", {kit::Tab_Pages(1551, general)}));
  d.push_back(Dialog(Page_Output_Patterns, "Patterns Output Information",
                     {kit::Tab_Pages(output_fields::Id_Pattern_Tabs, patterns)}));
  d.push_back(
      Dialog(Page_Output_Phases, "Phases Output Information", {kit::Tab_Pages(output_fields::Id_Phase_Tabs, phases)}));

  kit::Field_Resource listing = Check_Grid(output_pages_fields::Id_Listing, Editor_Patterns, 6);
  // Of the controls on this page, only the grid has its changes passed on to the general page
  // routine while the dialog is open; the check box and the combo do not trigger it.
  d.push_back(Dialog(Page_Output_Listing, "Output Information File (OUT)",
                     {Check(output_pages_fields::Id_Last_Cycle, "Only Information from the last cycle is printed"),
                      Combo(output_pages_fields::Id_Matrix, "Correlation Matrix Ouput:",
                            {"None", "Correlation Matrix", "Diagonal L.S. Matrix (every cycle)"}),
                      Field(1010, Field_Kind::Label, "Patterns"), listing}));
  d.push_back(Dialog(
      Page_Output_Simulated, "Simulated Diffraction File (SIM)",
      {Field(1027, Field_Kind::Label, "Patterns"), Check_Grid(output_pages_fields::Id_Simulated, Editor_Patterns, 1)}));
  d.push_back(Dialog(
      Page_Output_Summary, "Summary Parameters File (SUM)",
      {Field(1027, Field_Kind::Label, "Patterns"), Check_Grid(output_pages_fields::Id_Goodness, Editor_Patterns, 1)}));

  // The order of these calls does not set the tab order, which comes from the page arrays above.
  // The row counts must agree with the texts that are filled in later, one for each row.
  d.push_back(Choice_Page(Page_Output_Background, "Background File (BAC)", output_pages_fields::Id_Background_File,
                          Editor_Patterns, 2, "Patterns"));
  d.push_back(Choice_Page(Page_Output_Fourier, "Structure Factors File (FOU)", output_pages_fields::Id_Fourier,
                          Editor_Patterns, 4, "Patterns"));
  d.push_back(Choice_Page(Page_Output_Reflections, "Reflections File (HKL)", output_pages_fields::Id_Reflections,
                          Editor_Patterns, 5, "Patterns"));
  d.push_back(Choice_Page(Page_Output_Profile, "Refinement Profile File (PRF)", output_pages_fields::Id_Profile_File,
                          Editor_Patterns, 5, "Patterns"));
  d.push_back(Choice_Page(Page_Output_Calculated, "Calculated Profile File (SUB)", output_pages_fields::Id_Calculated,
                          Editor_Patterns, 2, "Patterns"));
  // The output dialog disables this page's tab while the summary or the CIF file is chosen.
  d.push_back(
      Limits_Page(Page_Output_Reflection_List, "List Reflections File (SAV)", output_pages_fields::Id_Reflection_List));
  d.push_back(Limits_Page(Page_Output_Plot, "Refinement Plot on Screen", output_pages_fields::Id_Plot));

  // From here on the check-box columns stand for phases, so their number is ks::NPHT and no longer
  // Editor_Patterns.
  d.push_back(Choice_Page(Page_Output_Drawing, "Graphical Format (SCH)", output_pages_fields::Id_Drawing, ks::NPHT, 2,
                          "Phases"));
  // Its tab is disabled unless at least one phase is of the kind Profile_Matching_Fixed.
  d.push_back(Choice_Page(Page_Output_Overlapped, "Overlapped peaks List (INT)", output_pages_fields::Id_Overlapped,
                          ks::NPHT, 1, "Phases"));
  // Built by hand because it mixes check boxes, distances and whole numbers, which neither
  // Check_Grid nor Limits_Page provides. The tab of this page and that of the atoms file are
  // disabled when no phase has atoms.
  kit::Field_Resource geometry = Field(output_pages_fields::Id_Geometry, Field_Kind::Grid, "");
  geometry.Columns = {Column("GC", Cell_Kind::Check), Column("Max. Distance", Cell_Kind::Real, "F8.4"),
                      Column("Max. Distance (Angle)", Cell_Kind::Real, "F8.4"), Column("BVS", Cell_Kind::Check),
                      Column("N. Cations", Cell_Kind::Integer), Column("N. Anions", Cell_Kind::Integer)};
  geometry.Rows = 3;
  d.push_back(
      Dialog(Page_Output_Geometry, "Geometric Calculations (DIS)",
             {geometry,
              Field(output_pages_fields::Id_Geometry_Label, Field_Kind::Label, "GC= Active the Geometric Calculations"),
              Field(output_pages_fields::Id_Bond_Valence_Label, Field_Kind::Label,
                    "BVS= Active the Bond Valence Sum calculations")}));
  d.push_back(Choice_Page(Page_Output_Atoms, "Atoms Information File (ATM)", output_pages_fields::Id_Atoms_File,
                          ks::NPHT, 3, "Phases"));
  return d;
}

}  // namespace

// Returns one flat list of 28 resources: 4 for the resolution file, 6 for the restraints and 18
// for the output options. Dialogs and pages are linked only by the numbers in their tab controls,
// so a page left out of this list would still be named by its dialog.
std::vector<kit::Dialog_Resource> Option_Dialog_Resources() {
  std::vector<kit::Dialog_Resource> d = {Irf_Dialog(), Irf_Cw_Page(), Irf_Tof_Page(), Irf_Table_Page()};
  // The temporary vector lives until the loop ends, so its elements can be moved out through the
  // non-const reference instead of copying all their fields.
  for (kit::Dialog_Resource& r : Restraint_Dialogs()) d.push_back(std::move(r));
  for (kit::Dialog_Resource& r : Output_Dialogs()) d.push_back(std::move(r));
  return d;
}

}  // namespace pelquin
