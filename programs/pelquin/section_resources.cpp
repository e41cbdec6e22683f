// section_resources.cpp
// The resources of the section dialogs as data: general information (103) and simulated
// annealing (146); the refinement hub (104) with its pattern and phase pages, propagation
// vectors (170) and micro-absorption (132); atoms (174); profile parameters (200) with its
// three pages; constraints (129) with its four tree pages and the parameter choice (246).
#include <string>

#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "programs/pelquin/resource_builders.hpp"
#include "programs/pelquin/section_dialogs.hpp"

namespace pelquin {

namespace {

using kit::Cell_Kind;
using kit::Column;
using kit::Field;
using kit::Field_Kind;
using kit::Inside;

/// A grid of value and refine-box pairs titled `titles`, with `rows` rows.
kit::Field_Resource Pair_Grid(std::int32_t id, const char* caption, const std::vector<std::string>& titles,
                              std::int32_t rows, const char* format = "F10.5") {
  // The column width comes from the text of the format: "F12.5", "F12.6" and "G12.5" contain "12"
  // and give 12, the default "F10.5" gives 10. The search looks at the whole string, so a new
  // format with "12" in any place also gets the wider columns.
  const std::int32_t width = std::string(format).find("12") != std::string::npos ? 12 : 10;
  return Grid(id, caption, Pair_Columns(titles, format, width), rows);
}

kit::Dialog_Resource General_Dialog() {
  std::vector<kit::Field_Resource> f = {
      Field(1017, Field_Kind::Group_Box, "Title"),
      Inside(1017, Field(general_fields::Id_Title, Field_Kind::Text, "")),
      Field(1079, Field_Kind::Group_Box, "Calculations"),
      Radio(general_fields::Id_Profile_Job, "Refinement/Calculation of a Powder Diffraction Profile", 1, 1079),
      Radio(general_fields::Id_Integrated_Job, "Refinement on Single Crystal Data / Integrated Intensity Data", 1,
            1079),
      Radio(general_fields::Id_Annealing_Job, "Simulated Annealing Optimization (Integrated Intensities)", 1, 1079),
      Inside(1079, Button(general_fields::Id_Options, "S.A. Options")),
      Field(general_fields::Id_Optimise, Field_Kind::Check,
            "Optimize calculations according to the particular options used in this Job")};
  // OK and Cancel are appended after the dialog's own fields are listed, so they come last in the
  // resource. The other dialogs with these buttons follow the same order, while the tab pages have
  // none, because the dialog around them carries the buttons.
  Append(f, Ok_Cancel());
  return Dialog(Dialog_General_Info, "General Information", f);
}

kit::Dialog_Resource Annealing_Dialog() {
  kit::Field_Resource algorithm = Field(general_fields::Id_Algorithm, Field_Kind::Combo, "Algorithm:");
  algorithm.Items = {"Conventional Algorithm with Fixed Steps",
                     "Corana Algorithm using the whole interval as initial step (Adaptative Steps)",
                     "Corana Algorithm using the interval given by the user as initial step (Adaptative Steps)"};
  kit::Field_Resource initial = Field(general_fields::Id_Initial, Field_Kind::Combo, "Initial Configuration:");
  initial.Items = {"Initial configuration is given by user", "Random configuration"};
  kit::Field_Resource grid = Field(general_fields::Id_Switch_Grid, Field_Kind::Grid, "");
  // The column list has to be assigned before its width is set on the next line, since Columns[0]
  // does not exist in an empty list.
  grid.Columns = {Column("Switch", Cell_Kind::Check)};
  grid.Columns[0].Width = 7;
  // The grid is declared without rows. The number of switched coefficients is a field of its own,
  // limited to 12 below.
  grid.Rows = 0;
  // The number of solutions starts at 1, whereas the other counts accept 0. The text about
  // accepted configurations is a separate label, and the real field after it therefore has an
  // empty caption.
  std::vector<kit::Field_Resource> f = {
      algorithm,
      initial,
      Real(general_fields::Id_T_ini, "Initial Temperature:", "F8.3"),
      Real(general_fields::Id_Anneal, "Annealing factor:", "F8.3"),
      Field(general_fields::Id_Accept_Label, Field_Kind::Label,
            "Percentage of accepted configurations for convergence:"),
      Real(general_fields::Id_Accept, "", "F8.3"),
      Spin(general_fields::Id_NumTemps, "Number of temperatures:", 0, 10000),
      Spin(general_fields::Id_NCyclM, "Number of cycles (Monte Carlo):", 0, 10000),
      Spin(general_fields::Id_NumThCyc, "Number of thermalisation cycles:", 0, 1000),
      Spin(general_fields::Id_Nsolu, "Number of solutions:", 1, 1000),
      Spin(general_fields::Id_Num_Ref, "Number of reflections:", 0, 10000),
      Field(general_fields::Id_Nscalef, Field_Kind::Check, "Refine scale factors"),
      Spin(general_fields::Id_Seed, "Seed for random numbers:", 0, 1000000),
      Field(general_fields::Id_Swap, Field_Kind::Check, "Interchange of atoms"),
      Spin(general_fields::Id_Swap_Every, "Interchange every:", 0, 10000),
      Spin(general_fields::Id_Switch_Count, "Coefficients switched Real/Imaginary:", 0, 12),
      grid};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Annealing, "Simulated Annealing Options", f);
}

// All seven pattern pages are built here with the same field identifiers; n changes only the
// title. An identifier alone therefore does not tell which pattern a field belongs to, and code
// that serves these fields has to know the current page as well.
kit::Dialog_Resource Pattern_Page(std::int32_t id, std::int32_t n) {
  // The text behind c_str() is a temporary that lives until the end of this return statement, so
  // the pointer must not be kept beyond it.
  return Dialog(id, ("Pattern " + std::to_string(n)).c_str(),
                {Field(refinement_fields::Id_Weighting_Box, Field_Kind::Group_Box, "Refinement weighting model"),
                 Radio(refinement_fields::Id_Least_Squares, "Least Squares", 1, refinement_fields::Id_Weighting_Box),
                 Radio(refinement_fields::Id_Likelihood, "Maximum Likelihood", 1, refinement_fields::Id_Weighting_Box),
                 Radio(refinement_fields::Id_Unit_Weights, "Unit Weights", 1, refinement_fields::Id_Weighting_Box),
                 Spin(refinement_fields::Id_Reduction, "Reduction factor of number of data points:", 0, 1000),
                 Button(refinement_fields::Id_Background, "Background"),
                 Button(refinement_fields::Id_Instrumental, "Instrumental"),
                 Button(refinement_fields::Id_Microabsorption, "Micro-Absorption")});
}

// As with the pattern pages, the eight phase pages share one set of field identifiers and differ
// in the title and in the page identifier they are given.
kit::Dialog_Resource Phase_Page(std::int32_t id, std::int32_t p) {
  std::vector<kit::Field_Resource> f = {Button(refinement_fields::Id_Atoms, "Atoms"),
                                        Button(refinement_fields::Id_Vectors, "Prop. Vectors"),
                                        Button(refinement_fields::Id_Profile, "Profile"),
                                        Button(refinement_fields::Id_Microstructure, "Micro-Structure"),
                                        Button(refinement_fields::Id_Shifts, "HKL Shifts"),
                                        Button(refinement_fields::Id_Further, "Further Parameters"),
                                        Field(refinement_fields::Id_Pattern_Radio, Field_Kind::Group_Box, "Patterns")};
  // The radio of pattern k has the identifier Id_Pattern_Radio + k, and the base itself belongs to
  // the group box. Pattern 3 is thus Id_Pattern_Radio + 3, and subtracting the base gives the
  // pattern number back. The seven identifiers after the base must stay free of other fields on
  // this page, and the limit 7 goes with the length of Pattern_Pages.
  for (std::int32_t k = 1; k <= 7; ++k)
    f.push_back(Radio(refinement_fields::Id_Pattern_Radio + k, std::to_string(k).c_str(), 1,
                      refinement_fields::Id_Pattern_Radio));
  return Dialog(id, ("Phase " + std::to_string(p)).c_str(), f);
}

kit::Dialog_Resource Hub_Dialog() {
  kit::Field_Resource criterion = Field(refinement_fields::Id_Criterion, Field_Kind::Combo, "Convergence:");
  criterion.Items = {"None", "Criterion of Convergence is NOT applied (Profile Matching Mode)",
                     "Local Divergence (Increase Chi**2)"};
  // The order of the array is the order of the tabs, so tab 1 is page 124 and tab 7 is page 275.
  // Section_Dialog_Resources builds the pages from the same arrays, which keeps each tab matched
  // to an existing resource.
  std::vector<std::int32_t> patterns(std::begin(Pattern_Pages), std::end(Pattern_Pages));
  std::vector<std::int32_t> phases(std::begin(Phase_Pages), std::end(Phase_Pages));
  std::vector<kit::Field_Resource> f = {
      Spin(refinement_fields::Id_Cycles, "Number of cycles:", 0, 100000),
      Real(refinement_fields::Id_Eps, "Convergence factor (Eps):", "F5.2"),
      Field(refinement_fields::Id_Relaxation_Box, Field_Kind::Group_Box, "Relaxation factors"),
      Inside(refinement_fields::Id_Relaxation_Box, Real(refinement_fields::Id_R_at, "Atomic", "F5.2")),
      Inside(refinement_fields::Id_Relaxation_Box, Real(refinement_fields::Id_R_an, "Anisotropic", "F5.2")),
      Inside(refinement_fields::Id_Relaxation_Box, Real(refinement_fields::Id_R_pr, "Profile", "F5.2")),
      Inside(refinement_fields::Id_Relaxation_Box, Real(refinement_fields::Id_R_gl, "Global", "F5.2")),
      criterion,
      Field(refinement_fields::Id_Bragg_Excluded, Field_Kind::Check,
            "Bragg R-Factor excluding  reflections limiting excluded regions"),
      Field(refinement_fields::Id_Reordering_Box, Field_Kind::Group_Box, "Reordering of reflections"),
      Radio(refinement_fields::Id_First_Cycle, "Only at the first cycle", 2, refinement_fields::Id_Reordering_Box),
      Radio(refinement_fields::Id_Each_Cycle, "Each cycle", 2, refinement_fields::Id_Reordering_Box),
      kit::Tab_Pages(refinement_fields::Id_Pattern_Tabs, patterns),
      kit::Tab_Pages(refinement_fields::Id_Phase_Tabs, phases)};
  Append(f, Ok_Cancel());
  kit::Dialog_Resource d = Dialog(Dialog_Refinement_Hub, "Refinement Information", f);
  // The width is set on the finished resource, because the call that builds it takes only the
  // identifier, the title and the fields.
  d.Width = 760;
  return d;
}

kit::Dialog_Resource Vectors_Dialog() {
  kit::Field_Resource count = Spin(refinement_fields::Id_Vector_Count, "Number of Propagation vectors:", 0, 50);
  // Three titles make three pairs, with the values in columns 1, 3 and 5 and their boxes in 2, 4
  // and 6. Read_Refinable relies on this when it takes the box from column + 1, and so does
  // Mark_Columns when it steps by two. The grid starts with no rows, since the number of vectors
  // varies from 0 to 50.
  kit::Field_Resource grid = Pair_Grid(refinement_fields::Id_Vector_Grid, "", {"X", "Y", "Z"}, 0, "F12.5");
  std::vector<kit::Field_Resource> f = {
      count, Field(refinement_fields::Id_Minus_K, Field_Kind::Check, "-k is added to the list"), grid,
      Button(Id_Refine_All, "Refine All"), Button(Id_Fix_All, "Fix All")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Vectors, "Propagation vectors", f);
}

// The three parameters form a single row of pairs, so the grid has a fixed row count of 1. The two
// buttons use the identifiers shared with the vector and profile dialogs.
kit::Dialog_Resource Microabsorption_Dialog() {
  std::vector<kit::Field_Resource> f = {
      Field(refinement_fields::Id_Micro_Active, Field_Kind::Check, "Active Microabsorption option"),
      Pair_Grid(refinement_fields::Id_Micro_Grid, "", {"P0", "Cp", "Tau"}, 1), Button(Id_Refine_All, "Refine All"),
      Button(Id_Fix_All, "Fix All")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Microabsorption, "Microabsorption (X-Rays)", f);
}

kit::Dialog_Resource Atoms_Dialog() {
  kit::Field_Resource count = Spin(atoms_fields::Id_Count, "Number of Atoms:", 0, 500);
  kit::Field_Resource atoms = Field(atoms_fields::Id_Atoms, Field_Kind::Grid, "");
  // Column numbers follow from the order of the pushes: label 1, type 2, X 3, Y 5, Z 7, B 9,
  // occupancy 11, each of the last five with its box one further, then the thermal option 13 and
  // the species 14. Lock_B_Cell counts on B being column 9, so a column inserted before it shifts
  // what that method locks.
  atoms.Columns = {Column("Label", Cell_Kind::Text), Column("Ntyp", Cell_Kind::Text)};
  for (const char* t : {"X", "Y", "Z", "B", "Occ"}) {
    atoms.Columns.push_back(Column(t, Cell_Kind::Real, "F10.5"));
    atoms.Columns.push_back(Column("", Cell_Kind::Check));
    // back() means the box column pushed just above, so this line has to stay directly after that
    // push; placed earlier it would narrow the value column.
    atoms.Columns.back().Width = 2;
  }
  // The order of the options carries meaning: "Anisotropic" stands second, and Lock_B_Cell treats
  // option 2 as the anisotropic atom whose B cell is locked.
  atoms.Columns.push_back(
      Column("Therm. Fact.", Cell_Kind::List, "", {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}));
  atoms.Columns.back().Width = 14;
  atoms.Columns.push_back(Column("Species", Cell_Kind::Integer));
  atoms.Columns.back().Width = 7;
  // The first six pairs serve two kinds of row, the six betas of an anisotropic atom or the first
  // six form-factor coefficients, hence the double titles.
  std::vector<std::string> titles = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  // Coefficients 7 to 14 have no beta beside them. Together with the six double titles they make
  // 14 pairs, which are the 28 columns Layout_Aniso_Grid describes for atoms with form-factor
  // coefficients.
  for (int k = 7; k <= 14; ++k) titles.push_back("F" + std::to_string(k));
  kit::Field_Resource aniso = Pair_Grid(atoms_fields::Id_Aniso, "", titles, 0);
  kit::Field_Resource shapes = Field(atoms_fields::Id_Shapes, Field_Kind::Grid, "");
  shapes.Columns = {Column("SASH-Type", Cell_Kind::List, "", {"Spherical", "Cubic"}), Column("Matrix", Cell_Kind::Text),
                    Column("j=1", Cell_Kind::Real, "F8.4"), Column("j=2", Cell_Kind::Real, "F8.4"),
                    Column("j=3", Cell_Kind::Real, "F8.4"), Column("N. Coeff.", Cell_Kind::Integer),
                    Column("Indices", Cell_Kind::Text)};
  // Seven columns come before these twelve, so index k stands in column 7 + k: "#1" is column 8
  // and "#12" is column 19.
  for (int k = 1; k <= 12; ++k) {
    shapes.Columns.push_back(Column("#" + std::to_string(k), Cell_Kind::Integer));
    shapes.Columns.back().Width = 4;
  }
  // There is no "Refine All" here. Refining is split into positions, isotropic B and anisotropic
  // B, while fixing uses the common Id_Fix_All button.
  std::vector<kit::Field_Resource> f = {count,
                                        atoms,
                                        Field(1352, Field_Kind::Label, "Anisotropic Thermal Factors / Form Factors"),
                                        aniso,
                                        Field(1011, Field_Kind::Label, "Special Form Factors"),
                                        shapes,
                                        Button(atoms_fields::Id_Refine_Positions, "Refine Positions"),
                                        Button(atoms_fields::Id_Refine_Biso, "Refine B_iso"),
                                        Button(atoms_fields::Id_Refine_Baniso, "Refine B_aniso"),
                                        Button(Id_Fix_All, "Fix All")};
  Append(f, Ok_Cancel());
  kit::Dialog_Resource d = Dialog(Dialog_Atoms, "Atoms Information", f);
  // Wide enough for the columns of an atom up to its species.
  d.Width = 1240;
  return d;
}

kit::Dialog_Resource Profile_Dialog() {
  // The factors and the cell parameters lie outside the tab pages, so they belong to the dialog
  // itself and not to one of the three pages. Each grid has one row because every title names a
  // single parameter of this phase and pattern.
  std::vector<kit::Field_Resource> f = {
      Field(profile_fields::Id_Factors_Box, Field_Kind::Group_Box, "Factors"),
      Inside(profile_fields::Id_Factors_Box,
             Pair_Grid(profile_fields::Id_Factors, "", {"Scale", "Overall B-factor"}, 1, "G12.5")),
      Field(profile_fields::Id_Cell_Box, Field_Kind::Group_Box, "Cell Parameters"),
      Inside(profile_fields::Id_Cell_Box,
             Pair_Grid(profile_fields::Id_Cell, "", {"a", "b", "c", "alpha", "beta", "gamma"}, 1, "F11.6")),
      kit::Tab_Pages(profile_fields::Id_Pages, {Page_Fwhm, Page_Asymmetry, Page_Orientation}),
      Button(Id_Refine_All, "Refine All"),
      Button(Id_Fix_All, "Fix All")};
  Append(f, Ok_Cancel());
  kit::Dialog_Resource d = Dialog(Dialog_Profile, "Profile Parameters", f);
  d.Width = 1180;
  return d;
}

// The widths for the second wavelength are kept in a grid of their own next to the check box, so
// they can be handled apart from the nine main parameters. In that main grid the value of
// parameter k is in column 2k - 1: "Shp1", the eighth, is in column 15.
kit::Dialog_Resource Fwhm_Page() {
  return Dialog(Page_Fwhm, "FWHM / Shape Parameters",
                {Pair_Grid(profile_fields::Id_Fwhm, "FWHM Parameters",
                           {"U", "V", "W", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"}, 1, "F12.6"),
                 Pair_Grid(profile_fields::Id_Shape, "Shape Parameters", {"Shape", "Shape #1", "Shape #2", "Shape #3"},
                           1, "F12.6"),
                 Field(profile_fields::Id_Second, Field_Kind::Check, "Refine FWHM for second wavelength"),
                 Pair_Grid(profile_fields::Id_Second_Grid, "", {"U2", "V2", "W2"}, 1, "F12.6")});
}

// The eight asymmetry parameters are split over two grids of four, and the column count starts
// again in the second. P2 is in column 3 of Id_Asym, and P6 is in column 3 of Id_Asym_More.
kit::Dialog_Resource Asymmetry_Page() {
  return Dialog(Page_Asymmetry, "Asymmetry Parameters",
                {Pair_Grid(profile_fields::Id_Axial, "", {"S_L", "D_L"}, 1, "F12.6"),
                 Pair_Grid(profile_fields::Id_Asym, "", {"P1", "P2", "P3", "P4"}, 1, "F12.6"),
                 Pair_Grid(profile_fields::Id_Asym_More, "", {"P5", "P6", "P7", "P8"}, 1, "F12.6")});
}

kit::Dialog_Resource Orientation_Page() {
  kit::Field_Resource axes = Field(profile_fields::Id_Axes, Field_Kind::Grid, "");
  // This grid is not made by Pair_Grid because h, k and l have no refine box. The pairs therefore
  // begin at even columns, "MD-r" at 4 and "Fraction" at 6. Mark_Columns has to be given 4 as its
  // first column here; starting from 1 it would step through h, l and the box in column 5.
  axes.Columns = {Column("h", Cell_Kind::Real, "F12.6"),    Column("k", Cell_Kind::Real, "F12.6"),
                  Column("l", Cell_Kind::Real, "F12.6"),    Column("MD-r", Cell_Kind::Real, "F12.6"),
                  Column("", Cell_Kind::Check),             Column("Fraction", Cell_Kind::Real, "F12.6"),
                  Column("", Cell_Kind::Check)};
  // The five rows equal the upper limit of the count field below, so the two numbers have to
  // change together.
  axes.Rows = 5;
  kit::Field_Resource count = Spin(profile_fields::Id_Axes_Count, "N. of Preferred Orientations:", 0, 5);
  return Dialog(Page_Orientation, "Preferred Orientation",
                {Pair_Grid(profile_fields::Id_Pref, "", {"G1", "G2"}, 1, "F12.6"), count,
                 Spin(profile_fields::Id_Steps, "Integration Step:", 0, 1000), axes});
}

kit::Dialog_Resource Constraints_Dialog() {
  // The tabs come in the order pattern, atom, profile and vector parameters. Constraint_Trees and
  // the kinds 0 to 3 of Constraint_Kind use the same order, so a new or moved page must be changed
  // in all of them.
  std::vector<std::int32_t> pages(std::begin(Constraint_Pages), std::end(Constraint_Pages));
  std::vector<kit::Field_Resource> f = {Field(1007, Field_Kind::Label, "Refine Parameters"),
                                        kit::Tab_Pages(constraints_fields::Id_Kinds, pages),
                                        Button(constraints_fields::Id_New, "New Constraint Relation"),
                                        Button(constraints_fields::Id_Add, "Add Constraint"),
                                        Button(constraints_fields::Id_Delete, "Delete Constraint"),
                                        Button(constraints_fields::Id_Modify, "Modify Constraint")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Constraint_Definitions, "Constraints Definitions", f);
}

// Each of the four pages gets a tree with its own identifier, unlike the pattern and phase pages,
// so a tree can be recognised without knowing the current page.
kit::Dialog_Resource Tree_Page(std::int32_t page, std::int32_t tree, const char* title) {
  kit::Field_Resource t = Field(tree, Field_Kind::Tree, "");
  return Dialog(page, title, {t});
}

kit::Dialog_Resource Parameter_Dialog() {
  // The label uses 1007, as the label of the constraints dialog does, so the number is not unique
  // across dialogs. The combo box is declared without items, because the parameter names depend on
  // the model.
  std::vector<kit::Field_Resource> f = {Field(1007, Field_Kind::Label, "List Parameters on actual PCR File"),
                                        Field(constraints_fields::Id_Names, Field_Kind::Combo, ""),
                                        Real(constraints_fields::Id_Factor, "Factor:", "F12.4")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Parameter_Choice, "Parameters Information", f);
}

}  // namespace

kit::Field_Resource Spin_Resource(std::int32_t id, const char* caption, std::int32_t min, std::int32_t max) {
  return Spin(id, caption, min, max);
}

// Pair_Grid is local to this source, and this function makes it available to others. The format is
// always passed on, so for outside callers the default in the header applies and not the one of
// Pair_Grid.
kit::Field_Resource Pair_Grid_Resource(std::int32_t id, const char* caption, const std::vector<std::string>& titles,
                                       std::int32_t rows, const char* format) {
  return Pair_Grid(id, caption, titles, rows, format);
}

kit::Field_Resource Button_Resource(std::int32_t id, const char* text) { return Button(id, text); }

// The fields are taken by value, so appending the buttons does not touch a list the caller still
// holds.
kit::Dialog_Resource Ok_Cancel_Dialog(std::int32_t id, const char* title, std::vector<kit::Field_Resource> fields) {
  Append(fields, Ok_Cancel());
  return Dialog(id, title, std::move(fields));
}

std::vector<kit::Dialog_Resource> Section_Dialog_Resources() {
  // These are twelve resources, including the three profile pages. With the 4 tree pages, 7
  // pattern pages and 8 phase pages added below, the list holds 31 before the phase-atom dialogs
  // join it.
  std::vector<kit::Dialog_Resource> d = {General_Dialog(),    Annealing_Dialog(),       Hub_Dialog(),
                                         Vectors_Dialog(),    Microabsorption_Dialog(), Atoms_Dialog(),
                                         Profile_Dialog(),    Fwhm_Page(),              Asymmetry_Page(),
                                         Orientation_Page(),  Constraints_Dialog(),     Parameter_Dialog()};
  // Each page is paired by hand with its tree in these four calls. The pairs must agree with the
  // entries at the same positions of Constraint_Pages and Constraint_Trees.
  d.push_back(Tree_Page(Page_Global_Constraints, constraints_fields::Id_Global_Tree, "Global Parameters"));
  d.push_back(Tree_Page(Page_Atom_Constraints, constraints_fields::Id_Atom_Tree, "Atomic Parameters"));
  d.push_back(Tree_Page(Page_Profile_Constraints, constraints_fields::Id_Profile_Tree, "Profile Parameters"));
  d.push_back(Tree_Page(Page_Vector_Constraints, constraints_fields::Id_Vector_Tree, "Propagation Vectors"));
  // Patterns count from 1 and the array from 0, hence n - 1: pattern 1 takes page 124 and pattern
  // 3 takes 151.
  for (std::int32_t n = 1; n <= 7; ++n) d.push_back(Pattern_Page(Pattern_Pages[n - 1], n));
  // The phase page numbers do not rise evenly, with phase 1 on 263 and phase 2 on 262, so a page
  // must be looked up in the array and cannot be computed from p.
  for (std::int32_t p = 1; p <= Hub_Phases; ++p) d.push_back(Phase_Page(Phase_Pages[p - 1], p));
  // The loop variable is a non-const reference so that each resource can be moved into the list
  // instead of copied.
  for (kit::Dialog_Resource& r : Phase_Atoms_Dialog_Resources()) d.push_back(std::move(r));
  return d;
}

}  // namespace pelquin
