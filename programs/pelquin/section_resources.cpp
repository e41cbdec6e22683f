// section_resources.cpp
// The resources of the section dialogs as data: general information (103) and simulated
// annealing (146); the refinement hub (104) with its pattern and phase pages, propagation
// vectors (170) and micro-absorption (132); atoms (174); profile parameters (200) with its
// three pages; constraints (129) with its four tree pages and the parameter choice (246).
#include <string>

#include "programs/pelquin/resource_builders.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "programs/pelquin/phase_atoms.hpp"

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
  const std::int32_t width = std::string(format).find("12") != std::string::npos ? 12 : 10;
  return Grid(id, caption, Pair_Columns(titles, format, width), rows);
}

kit::Dialog_Resource General_Dialog() {
  std::vector<kit::Field_Resource> f = {
      Field(1017, Field_Kind::Group_Box, "Title"),
      Inside(1017, Field(1023, Field_Kind::Text, "")),
      Field(1079, Field_Kind::Group_Box, "Calculations"),
      Radio(1001, "Refinement/Calculation of a Powder Diffraction Profile", 1, 1079),
      Radio(1002, "Refinement on Single Crystal Data / Integrated Intensity Data", 1, 1079),
      Radio(1003, "Simulated Annealing Optimization (Integrated Intensities)", 1, 1079),
      Inside(1079, Button(1040, "S.A. Options")),
      Field(1038, Field_Kind::Check, "Optimize calculations according to the particular options used in this Job")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_General_Info, "General Information", f);
}

kit::Dialog_Resource Annealing_Dialog() {
  kit::Field_Resource algorithm = Field(1220, Field_Kind::Combo, "Algorithm:");
  algorithm.Items = {"Conventional Algorithm with Fixed Steps",
                     "Corana Algorithm using the whole interval as initial step (Adaptative Steps)",
                     "Corana Algorithm using the interval given by the user as initial step (Adaptative Steps)"};
  kit::Field_Resource initial = Field(1223, Field_Kind::Combo, "Initial Configuration:");
  initial.Items = {"Initial configuration is given by user", "Random configuration"};
  kit::Field_Resource grid = Field(1231, Field_Kind::Grid, "");
  grid.Columns = {Column("Switch", Cell_Kind::Check)};
  grid.Columns[0].Width = 7;
  grid.Rows = 0;
  std::vector<kit::Field_Resource> f = {algorithm,
                                        initial,
                                        Real(1221, "Initial Temperature:", "F8.3"),
                                        Real(1285, "Annealing factor:", "F8.3"),
                                        Field(1009, Field_Kind::Label,
                                              "Percentage of accepted configurations for convergence:"),
                                        Real(1225, "", "F8.3"),
                                        Spin(1224, "Number of temperatures:", 0, 10000),
                                        Spin(1226, "Number of cycles (Monte Carlo):", 0, 10000),
                                        Spin(1227, "Number of thermalisation cycles:", 0, 1000),
                                        Spin(1217, "Number of solutions:", 1, 1000),
                                        Spin(1218, "Number of reflections:", 0, 10000),
                                        Field(1219, Field_Kind::Check, "Refine scale factors"),
                                        Spin(1029, "Seed for random numbers:", 0, 1000000),
                                        Field(1228, Field_Kind::Check, "Interchange of atoms"),
                                        Spin(1229, "Interchange every:", 0, 10000),
                                        Spin(1230, "Coefficients switched Real/Imaginary:", 0, 12),
                                        grid};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Annealing, "Simulated Annealing Options", f);
}

kit::Dialog_Resource Pattern_Page(std::int32_t id, std::int32_t n) {
  return Dialog(id, ("Pattern " + std::to_string(n)).c_str(),
                {Field(1208, Field_Kind::Group_Box, "Refinement weighting model"),
                 Radio(1209, "Least Squares", 1, 1208), Radio(1210, "Maximum Likelihood", 1, 1208),
                 Radio(1211, "Unit Weights", 1, 1208),
                 Spin(1094, "Reduction factor of number of data points:", 0, 1000), Button(1125, "Background"),
                 Button(1127, "Instrumental"), Button(1126, "Micro-Absorption")});
}

kit::Dialog_Resource Phase_Page(std::int32_t id, std::int32_t p) {
  std::vector<kit::Field_Resource> f = {Button(1034, "Atoms"),          Button(1273, "Prop. Vectors"),
                                        Button(1271, "Profile"),        Button(1346, "Micro-Structure"),
                                        Button(1383, "HKL Shifts"),     Button(1396, "Further Parameters"),
                                        Field(1189, Field_Kind::Group_Box, "Patterns")};
  for (std::int32_t k = 1; k <= 7; ++k) f.push_back(Radio(1189 + k, std::to_string(k).c_str(), 1, 1189));
  return Dialog(id, ("Phase " + std::to_string(p)).c_str(), f);
}

kit::Dialog_Resource Hub_Dialog() {
  kit::Field_Resource criterion = Field(1041, Field_Kind::Combo, "Convergence:");
  criterion.Items = {"None", "Criterion of Convergence is NOT applied (Profile Matching Mode)",
                     "Local Divergence (Increase Chi**2)"};
  std::vector<std::int32_t> patterns(std::begin(Pattern_Pages), std::end(Pattern_Pages));
  std::vector<std::int32_t> phases(std::begin(Phase_Pages), std::end(Phase_Pages));
  std::vector<kit::Field_Resource> f = {
      Spin(1045, "Number of cycles:", 0, 100000),
      Real(1049, "Convergence factor (Eps):", "F5.2"),
      Field(1050, Field_Kind::Group_Box, "Relaxation factors"),
      Inside(1050, Real(1052, "Atomic", "F5.2")),
      Inside(1050, Real(1054, "Anisotropic", "F5.2")),
      Inside(1050, Real(1053, "Profile", "F5.2")),
      Inside(1050, Real(1055, "Global", "F5.2")),
      criterion,
      Field(1059, Field_Kind::Check, "Bragg R-Factor excluding  reflections limiting excluded regions"),
      Field(1214, Field_Kind::Group_Box, "Reordering of reflections"),
      Radio(1212, "Only at the first cycle", 2, 1214),
      Radio(1213, "Each cycle", 2, 1214),
      kit::Tab_Pages(1051, patterns),
      kit::Tab_Pages(1093, phases)};
  Append(f, Ok_Cancel());
  kit::Dialog_Resource d = Dialog(Dialog_Refinement_Hub, "Refinement Information", f);
  d.Width = 760;
  return d;
}

kit::Dialog_Resource Vectors_Dialog() {
  kit::Field_Resource count = Spin(1347, "Number of Propagation vectors:", 0, 50);
  kit::Field_Resource grid = Pair_Grid(1349, "", {"X", "Y", "Z"}, 0, "F12.5");
  std::vector<kit::Field_Resource> f = {count, Field(1348, Field_Kind::Check, "-k is added to the list"), grid,
                                        Button(Id_Refine_All, "Refine All"), Button(Id_Fix_All, "Fix All")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Vectors, "Propagation vectors", f);
}

kit::Dialog_Resource Microabsorption_Dialog() {
  std::vector<kit::Field_Resource> f = {Field(1344, Field_Kind::Check, "Active Microabsorption option"),
                                        Pair_Grid(1103, "", {"P0", "Cp", "Tau"}, 1),
                                        Button(Id_Refine_All, "Refine All"), Button(Id_Fix_All, "Fix All")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Microabsorption, "Microabsorption (X-Rays)", f);
}

kit::Dialog_Resource Atoms_Dialog() {
  kit::Field_Resource count = Spin(1356, "Number of Atoms:", 0, 500);
  kit::Field_Resource atoms = Field(1353, Field_Kind::Grid, "");
  atoms.Columns = {Column("Label", Cell_Kind::Text), Column("Ntyp", Cell_Kind::Text)};
  for (const char* t : {"X", "Y", "Z", "B", "Occ"}) {
    atoms.Columns.push_back(Column(t, Cell_Kind::Real, "F10.5"));
    atoms.Columns.push_back(Column("", Cell_Kind::Check));
    atoms.Columns.back().Width = 2;
  }
  atoms.Columns.push_back(
      Column("Therm. Fact.", Cell_Kind::List, "", {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}));
  atoms.Columns.back().Width = 14;
  atoms.Columns.push_back(Column("Species", Cell_Kind::Integer));
  atoms.Columns.back().Width = 7;
  std::vector<std::string> titles = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) titles.push_back("F" + std::to_string(k));
  kit::Field_Resource aniso = Pair_Grid(1354, "", titles, 0);
  kit::Field_Resource shapes = Field(1355, Field_Kind::Grid, "");
  shapes.Columns = {Column("SASH-Type", Cell_Kind::List, "", {"Spherical", "Cubic"}), Column("Matrix", Cell_Kind::Text),
                    Column("j=1", Cell_Kind::Real, "F8.4"), Column("j=2", Cell_Kind::Real, "F8.4"),
                    Column("j=3", Cell_Kind::Real, "F8.4"), Column("N. Coeff.", Cell_Kind::Integer),
                    Column("Indices", Cell_Kind::Text)};
  for (int k = 1; k <= 12; ++k) {
    shapes.Columns.push_back(Column("#" + std::to_string(k), Cell_Kind::Integer));
    shapes.Columns.back().Width = 4;
  }
  std::vector<kit::Field_Resource> f = {count,
                                        atoms,
                                        Field(1352, Field_Kind::Label, "Anisotropic Thermal Factors / Form Factors"),
                                        aniso,
                                        Field(1011, Field_Kind::Label, "Special Form Factors"),
                                        shapes,
                                        Button(1269, "Refine Positions"),
                                        Button(1509, "Refine B_iso"),
                                        Button(1510, "Refine B_aniso"),
                                        Button(Id_Fix_All, "Fix All")};
  Append(f, Ok_Cancel());
  kit::Dialog_Resource d = Dialog(Dialog_Atoms, "Atoms Information", f);
  // Wide enough for the columns of an atom up to its species.
  d.Width = 1240;
  return d;
}

kit::Dialog_Resource Profile_Dialog() {
  std::vector<kit::Field_Resource> f = {
      Field(1265, Field_Kind::Group_Box, "Factors"),
      Inside(1265, Pair_Grid(1266, "", {"Scale", "Overall B-factor"}, 1, "G12.5")),
      Field(1377, Field_Kind::Group_Box, "Cell Parameters"),
      Inside(1377, Pair_Grid(1378, "", {"a", "b", "c", "alpha", "beta", "gamma"}, 1, "F11.6")),
      kit::Tab_Pages(1441, {Page_Fwhm, Page_Asymmetry, Page_Orientation}),
      Button(Id_Refine_All, "Refine All"),
      Button(Id_Fix_All, "Fix All")};
  Append(f, Ok_Cancel());
  kit::Dialog_Resource d = Dialog(Dialog_Profile, "Profile Parameters", f);
  d.Width = 1180;
  return d;
}

kit::Dialog_Resource Fwhm_Page() {
  return Dialog(Page_Fwhm, "FWHM / Shape Parameters",
                {Pair_Grid(1381, "FWHM Parameters", {"U", "V", "W", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"}, 1,
                           "F12.6"),
                 Pair_Grid(1380, "Shape Parameters", {"Shape", "Shape #1", "Shape #2", "Shape #3"}, 1, "F12.6"),
                 Field(1104, Field_Kind::Check, "Refine FWHM for second wavelength"),
                 Pair_Grid(1222, "", {"U2", "V2", "W2"}, 1, "F12.6")});
}

kit::Dialog_Resource Asymmetry_Page() {
  return Dialog(Page_Asymmetry, "Asymmetry Parameters",
                {Pair_Grid(1383, "", {"S_L", "D_L"}, 1, "F12.6"),
                 Pair_Grid(1382, "", {"P1", "P2", "P3", "P4"}, 1, "F12.6"),
                 Pair_Grid(1384, "", {"P5", "P6", "P7", "P8"}, 1, "F12.6")});
}

kit::Dialog_Resource Orientation_Page() {
  kit::Field_Resource axes = Field(1069, Field_Kind::Grid, "");
  axes.Columns = {Column("h", Cell_Kind::Real, "F12.6"),    Column("k", Cell_Kind::Real, "F12.6"),
                  Column("l", Cell_Kind::Real, "F12.6"),    Column("MD-r", Cell_Kind::Real, "F12.6"),
                  Column("", Cell_Kind::Check),             Column("Fraction", Cell_Kind::Real, "F12.6"),
                  Column("", Cell_Kind::Check)};
  axes.Rows = 5;
  kit::Field_Resource count = Spin(1511, "N. of Preferred Orientations:", 0, 5);
  return Dialog(Page_Orientation, "Preferred Orientation",
                {Pair_Grid(1068, "", {"G1", "G2"}, 1, "F12.6"), count, Spin(1512, "Integration Step:", 0, 1000),
                 axes});
}

kit::Dialog_Resource Constraints_Dialog() {
  std::vector<std::int32_t> pages(std::begin(Constraint_Pages), std::end(Constraint_Pages));
  std::vector<kit::Field_Resource> f = {Field(1007, Field_Kind::Label, "Refine Parameters"),
                                        kit::Tab_Pages(1443, pages),
                                        Button(1449, "New Constraint Relation"),
                                        Button(1454, "Add Constraint"),
                                        Button(1455, "Delete Constraint"),
                                        Button(1453, "Modify Constraint")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Constraint_Definitions, "Constraints Definitions", f);
}

kit::Dialog_Resource Tree_Page(std::int32_t page, std::int32_t tree, const char* title) {
  kit::Field_Resource t = Field(tree, Field_Kind::Tree, "");
  return Dialog(page, title, {t});
}

kit::Dialog_Resource Parameter_Dialog() {
  std::vector<kit::Field_Resource> f = {Field(1007, Field_Kind::Label, "List Parameters on actual PCR File"),
                                        Field(1046, Field_Kind::Combo, ""), Real(1444, "Factor:", "F12.4")};
  Append(f, Ok_Cancel());
  return Dialog(Dialog_Parameter_Choice, "Parameters Information", f);
}

}  // namespace

kit::Field_Resource Spin_Resource(std::int32_t id, const char* caption, std::int32_t min, std::int32_t max) {
  return Spin(id, caption, min, max);
}

kit::Field_Resource Pair_Grid_Resource(std::int32_t id, const char* caption, const std::vector<std::string>& titles,
                                       std::int32_t rows, const char* format) {
  return Pair_Grid(id, caption, titles, rows, format);
}

kit::Field_Resource Button_Resource(std::int32_t id, const char* text) { return Button(id, text); }

kit::Dialog_Resource Ok_Cancel_Dialog(std::int32_t id, const char* title, std::vector<kit::Field_Resource> fields) {
  Append(fields, Ok_Cancel());
  return Dialog(id, title, std::move(fields));
}

std::vector<kit::Dialog_Resource> Section_Dialog_Resources() {
  std::vector<kit::Dialog_Resource> d = {General_Dialog(),    Annealing_Dialog(),       Hub_Dialog(),
                                         Vectors_Dialog(),    Microabsorption_Dialog(), Atoms_Dialog(),
                                         Profile_Dialog(),    Fwhm_Page(),              Asymmetry_Page(),
                                         Orientation_Page(),  Constraints_Dialog(),     Parameter_Dialog(),
                                         Tree_Page(279, 1446, "Global Parameters"),
                                         Tree_Page(285, 1448, "Atomic Parameters"),
                                         Tree_Page(284, 1447, "Profile Parameters"),
                                         Tree_Page(281, 1445, "Propagation Vectors")};
  for (std::int32_t n = 1; n <= 7; ++n) d.push_back(Pattern_Page(Pattern_Pages[n - 1], n));
  for (std::int32_t p = 1; p <= Hub_Phases; ++p) d.push_back(Phase_Page(Phase_Pages[p - 1], p));
  for (kit::Dialog_Resource& r : Phase_Atoms_Dialog_Resources()) d.push_back(std::move(r));
  return d;
}

}  // namespace pelquin
