// pattern_phase_resources.cpp
// The resources of the dialogs of patterns and phases as data: patterns (107) with the data
// file (300 and its pages 304, 303, 109), geometry (302 and its pages 121, 301), user
// scattering sets (122), background (118) and excluded regions (119); phases (101) with the
// contribution to the patterns (168 and its pages 216-222) and the symmetry (148 and its
// pages 145, 149, 150).
#include <string>

#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/resource_builders.hpp"
#include "programs/pelquin/shape_choices.hpp"

namespace pelquin {

namespace {

using kit::Cell_Kind;
using kit::Column;
using kit::Field;
using kit::Field_Kind;

// The dialogs below call this three-argument form. The call inside must be qualified: plain Grid
// would find this function first, since it hides the four-argument builder of the enclosing
// namespace, and would not compile.
kit::Field_Resource Grid(std::int32_t id, std::vector<kit::Grid_Column_Resource> columns, std::int32_t rows) {
  // The column list was taken by value, so it can be moved on without a second copy; `columns`
  // must not be read after this line.
  return pelquin::Grid(id, "", std::move(columns), rows);
}

// Common last step of the builders here, for whole dialogs and for tab pages alike. Whole dialogs
// keep the default `ok_cancel`; the pages that sit inside a tab control pass false, so that one
// OK/Cancel pair on the parent closes all its pages together. A new tab page must pass false too,
// or it would show its own pair of buttons.
kit::Dialog_Resource Pattern_Dialog(std::int32_t id, const char* title, std::vector<kit::Field_Resource> fields,
                            bool ok_cancel = true) {
  // The buttons go behind the caller's own fields, so a builder lists only its specific controls
  // and the pair ends up last. `fields` is this function's own copy, so a vector passed by a
  // caller stays unchanged.
  if (ok_cancel) Append(fields, Ok_Cancel());
  return pelquin::Dialog(id, title, std::move(fields));
}

// The six list buttons take the shared Id_List_ ids, which the phases dialog uses as well, so the
// enabling of the buttons can be written once for both lists. The five buttons after them lead to
// the sections of the pattern: data file, background, excluded regions, geometry and scattering
// sets.
kit::Dialog_Resource Patterns_Dialog() {
  // The weight runs from 0 to 1, and F6.4 just holds its upper limit: 1.0000 takes six characters.
  std::vector<kit::Field_Resource> f = {Field(patterns_fields::Id_Position, Field_Kind::Label, "Pattern:"),
                                        Real(patterns_fields::Id_Weight, "Weight:", "F6.4", 0.0, 1.0),
                                        Button(Id_List_First, "Initial"),
                                        Button(Id_List_Previous, "Previous"),
                                        Button(Id_List_Add, "Add"),
                                        Button(Id_List_Delete, "Del"),
                                        Button(Id_List_Next, "Next"),
                                        Button(Id_List_Last, "Last"),
                                        Button(patterns_fields::Id_Data_File, "Data file/Peak shape"),
                                        Button(patterns_fields::Id_Background, "Background Type"),
                                        Button(patterns_fields::Id_Excluded, "Excluded Regions"),
                                        Button(patterns_fields::Id_Geometry, "Geometry/IRF"),
                                        Button(patterns_fields::Id_Scattering, "User Scatt. Factors")};
  return Pattern_Dialog(Dialog_Patterns_Info, "Patterns Information", f);
}

// The frame of three tab pages and nothing else. The pages are named only by id here, so each id
// must also belong to a resource that Pattern_Phase_Resources returns: 304, 303 and 109 come from
// the three builders that follow.
kit::Dialog_Resource Profile_Data_Dialog() {
  return Pattern_Dialog(Dialog_Profile_Data, "Profile Data Information",
                        {kit::Tab_Pages(pattern_fields::Id_Data_Tabs, {Page_Data_File, Page_Job, Page_Range_Shape})});
}

// Id_File_Browse, the id of the button beside the file name, also stands on the IRF page and in
// the background dialog. It tells which button was pressed only together with the dialog the
// message came from.
kit::Dialog_Resource Data_File_Page() {
  std::vector<kit::Field_Resource> f = {Field(pattern_fields::Id_File_Name, Field_Kind::Text, "Data file:"),
                                        Button(pattern_fields::Id_File_Browse, "Browse...")};
  // Pairs of control id and caption, kept as a table so that a new format needs one line here and
  // its id in the fields header. The table order is the order in which the buttons are added.
  const std::pair<std::int32_t, const char*> formats[] = {
      {pattern_fields::Id_Format_Abrel_Old, "Abrel/Cadro (Old Format)"},
      {pattern_fields::Id_Format_Abrel, "Abrel/Cadro/Ombrel/Zelmo"},
      {pattern_fields::Id_Format_Belsk_Old, "Belsk (Old Format)"},
      {pattern_fields::Id_Format_Belsk, "Belsk/Dovex"},
      {pattern_fields::Id_Format_Eskor, "Eskor/DovexL"},
      {pattern_fields::Id_Format_Psi, "DMC/HRPD (P.S.I.)"},
      {pattern_fields::Id_Format_Free, "Free Format (2thetaI, step, 2ThetaF)"},
      {pattern_fields::Id_Format_Two_Axis, "Two Axis Instrument, Yarsk"},
      {pattern_fields::Id_Format_Gsas, "GSAS Format"},
      {pattern_fields::Id_Format_Socabim, "Socabim Software"},
      {pattern_fields::Id_Format_Brookhaven, "Synchroton (Brookhaven)"},
      {pattern_fields::Id_Format_Dbws, "Synchroton (DBWS Software)"},
      {pattern_fields::Id_Format_Variable_Time, "Variable Time X-ray Data"},
      {pattern_fields::Id_Format_Xy_Sigma, "X,Y,SIGMA (XYDATA)"},
      {pattern_fields::Id_Format_Xcelerator, "X'Celerator (PANalytical)"},
      {pattern_fields::Id_Format_Isis, "ISIS multi-bank normalized"}};
  // All sixteen formats get the same group number 1, which makes them one set of alternatives;
  // with the name and browse fields the page has eighteen controls.
  for (const auto& [id, text] : formats) f.push_back(Radio(id, text, 1));
  return Pattern_Dialog(Page_Data_File, "Data File / Format", f, false);
}

// The six jobs form one group: three refinements (X-ray, constant wavelength neutrons, time of
// flight) and then the three matching pattern calculations in the same order. The wavelength limit
// of 50 fits F9.6 exactly, as 50.000000 takes nine characters; a higher limit would need a wider
// format.
kit::Dialog_Resource Job_Page() {
  // The anode list must keep the order of ANODE_WAVELENGTHS, with "User Defined" ahead of it.
  // Counted from zero, an entry then equals the result of Anode_Of: a Lambda1 of 1.54059 matches
  // the third row, gives 3, and entry 3 is "Cu"; a wavelength that matches no row gives 0, the
  // user defined entry. Reordering one list without the other would show the wrong anode.
  return Pattern_Dialog(
      Page_Job, "Refinement / Simulation",
      {Radio(pattern_fields::Id_Job_Xray, "X-Ray", 1),
       Radio(pattern_fields::Id_Job_Neutron, "Neutron - CW (Nuclear and Magnetic)", 1),
       Radio(pattern_fields::Id_Job_Neutron_Tof, "Neutron - T.O.F (Nuclear and Magnetic)", 1),
       Radio(pattern_fields::Id_Job_Xray_Calculation, "Pattern Calculation (X-Ray)", 1),
       Radio(pattern_fields::Id_Job_Neutron_Calculation, "Pattern Calculation (Neutron - CW)", 1),
       Radio(pattern_fields::Id_Job_Neutron_Tof_Calculation, "Pattern Calculation (Neutron - T.O.F.)", 1),
       Real(pattern_fields::Id_Lambda1, "Lambda1:", "F9.6", 0.0, 50.0),
       Real(pattern_fields::Id_Lambda2, "Lambda2:", "F9.6", 0.0, 50.0),
       Real(pattern_fields::Id_Ratio, "Ratio:", "F8.4", 0.0, 10.0),
       Combo(pattern_fields::Id_Anode, "Anode:", {"User Defined", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"})},
      false);
}

// Two independent groups share this page: number 2 for the choice between the .SHP files, number 3
// for the unit of the horizontal axis. With one number for both, picking a unit would compete with
// picking a file.
kit::Dialog_Resource Range_Shape_Page() {
  // The minimum, maximum and step carry no limits because the same fields serve angles,
  // microseconds and keV, and bounds that suit an angle would turn away times of flight. F11.4
  // leaves room for values up to 999999.9999. The captions of the minimum and maximum are labels
  // with ids of their own, so they can be addressed apart from the values; they start with the
  // wording for angles.
  return Pattern_Dialog(
      Page_Range_Shape, "Pattern Calculation/Peak Shape",
      {Combo(pattern_fields::Id_Shape, "Peak shape:", Shape_Choice_Texts()),
       Radio(pattern_fields::Id_Codefil_Shp, "Codefil.SHP", 2), Radio(pattern_fields::Id_Global_Shp, "Global.SHP", 2),
       Radio(pattern_fields::Id_Two_Theta, "2Theta", 3), Radio(pattern_fields::Id_Tof_Unit, "T.O.F. (microseconds)", 3),
       Radio(pattern_fields::Id_Energy, "Energy (keV)", 3),
       Field(pattern_fields::Id_Min_Label, Field_Kind::Label, "Theta_min:"),
       Real(pattern_fields::Id_Thmin, "", "F11.4"),
       Field(pattern_fields::Id_Max_Label, Field_Kind::Label, "Theta_max:"),
       Real(pattern_fields::Id_Thmax, "", "F11.4"), Real(pattern_fields::Id_Step, "Step:", "F11.4"),
       Real(pattern_fields::Id_Wdt, "Range of calculation (FWHM units):", "F8.4"),
       Real(pattern_fields::Id_Psd, "Incident beam angle (PSD):", "F8.3")},
      false);
}

// The geometry choice stays above the tabs and so remains visible whichever page is open, while
// the resolution file and the corrections each have a page.
kit::Dialog_Resource Geometry_Dialog() {
  return Pattern_Dialog(Dialog_Geometry, "Pattern Diffraction Geometry",
                        {Combo(pattern_fields::Id_Geometry_Combo, "Geometry:",
                               {"Bragg-Brentano or Debye-Scherrer  Geometry", "Flat Plate PSD Geometry",
                                "Lorent Polarization NOT perfomed", "Transmission Geometry (Stoe Geometry)",
                                "Special Polarization Correction (Synchrotron)"}),
                         kit::Tab_Pages(1487, {Page_Irf, Page_Corrections})});
}

// The eight kinds of resolution function are alternatives of one group, from none up to the two
// time-of-flight forms. One file name field serves whichever kind is chosen.
kit::Dialog_Resource Irf_Page() {
  return Pattern_Dialog(
      Page_Irf, "IRF",
      {Radio(pattern_fields::Id_Irf_None, "None", 1), Radio(pattern_fields::Id_Irf_1, "Ireso1", 1),
       Radio(pattern_fields::Id_Irf_2, "Ireso2", 1), Radio(pattern_fields::Id_Irf_3, "Ireso3", 1),
       Radio(pattern_fields::Id_Irf_4, "Ireso4", 1), Radio(pattern_fields::Id_Irf_Table, "Ireso -1", 1),
       Radio(pattern_fields::Id_Irf_Tof, "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)", 1),
       Radio(pattern_fields::Id_Irf_Tof_D, "As above, but TOF versus d-Spacing (J. Tarvik)", 1),
       Field(pattern_fields::Id_Irf_File, Field_Kind::Text, "Name of IRF file:"),
       Button(pattern_fields::Id_File_Browse, "Browse...")},
      false);
}

// Each group box comes before the radio buttons that name it as their parent in the last argument.
// The group number separates the sets as well: 1 for the three intensity corrections, 2 for the
// four orientation functions. A button added to a box needs both the number and the box id of its
// neighbours.
kit::Dialog_Resource Corrections_Page() {
  // The caption of Rpolarz is a label with its own id, as on the range page, whereas the other
  // numeric fields here carry their caption themselves. Only Sent0 and AsyLim are bounded, both to
  // 0 to 360; the remaining values are entered without limits.
  return Pattern_Dialog(
      Page_Corrections, "Corrections",
      {Field(pattern_fields::Id_Correction_Box, Field_Kind::Group_Box, "Intensity corrections (Cor)"),
       Radio(pattern_fields::Id_Correction_None, "None", 1, pattern_fields::Id_Correction_Box),
       Radio(pattern_fields::Id_Correction_Linear, "Linear Interpolation", 1, pattern_fields::Id_Correction_Box),
       Radio(pattern_fields::Id_Correction_Empirical, "Empirical Function", 1, pattern_fields::Id_Correction_Box),
       Field(pattern_fields::Id_Orientation_Box, Field_Kind::Group_Box, "Preferred orientation (Nor)"),
       Radio(pattern_fields::Id_Orientation_Toraya, "Rietveld-Toraya (Exponential Function)", 2,
             pattern_fields::Id_Orientation_Box),
       Radio(pattern_fields::Id_Orientation_March, "Modified March's Function", 2, pattern_fields::Id_Orientation_Box),
       Radio(pattern_fields::Id_Orientation_Multiaxial, "March-Dollase Multiaxial Function", 2,
             pattern_fields::Id_Orientation_Box),
       Radio(pattern_fields::Id_Orientation_Numeric, "March-Dollase Numeric Multiaxial Function", 2,
             pattern_fields::Id_Orientation_Box),
       Real(pattern_fields::Id_Sent0, "Illuminated area (Sent0):", "F8.3", 0.0, 360.0),
       Field(pattern_fields::Id_Rpolarz_Label, Field_Kind::Label, "Fraction of mosaic-crystal(transmission):"),
       Real(pattern_fields::Id_Rpolarz, "", "F9.4"),
       Real(pattern_fields::Id_Cthm, "Monochromator polarisation (Cthm):", "F8.4"),
       Real(pattern_fields::Id_MuR, "Absorption (muR):", "F8.4"),
       Real(pattern_fields::Id_AsyLim, "Asymmetry limit (AsyLim):", "F8.2", 0.0, 360.0),
       Combo(pattern_fields::Id_Iabscor, "Absorption correction:",
             {"None", "Flat plate perpendicular to the incident beam", "Cylindrical sample (Hewat)",
              "Exponential correction", "Cylindrical  sample (Lobanov)"})},
      false);
}

// Two ways of giving a scattering set, each with a check box, a count and a grid. They are check
// boxes and not radio buttons, so both kinds can be present for one pattern.
kit::Dialog_Resource Scattering_Dialog() {
  // Three fixed columns come first; the loop below adds C1 to C9, which makes twelve. Code that
  // addresses cells by column finds coefficient Ck at index k + 2 counted from zero, for example
  // C1 at 3 and C9 at 11.
  std::vector<kit::Grid_Column_Resource> analytic = {Column("Label", Cell_Kind::Text),
                                                     Column("Df' / b", Cell_Kind::Real, "F12.5"),
                                                     Column("Df''", Cell_Kind::Real, "F12.5")};
  for (int k = 1; k <= 9; ++k) analytic.push_back(Column("C" + std::to_string(k), Cell_Kind::Real, "F12.5"));
  // The tabulated form needs only five columns, because the form factor is given as points: one
  // row holds one value of sinTheta/Lambda and its form factor. The count beside this grid is
  // therefore one of sets, not of rows.
  std::vector<kit::Grid_Column_Resource> table = {
      Column("Label", Cell_Kind::Text), Column("Df'", Cell_Kind::Real, "F12.5"), Column("Df''", Cell_Kind::Real, "F12.5"),
      Column("sinTheta/Lambda", Cell_Kind::Real, "F12.5"), Column("Form factor", Cell_Kind::Real, "F12.5")};
  kit::Field_Resource total =
      Field(pattern_fields::Id_Total_Sets, Field_Kind::Integer, "Total Number of Scattering Sets:");
  // Both grids are created with zero rows, so their rows have to be supplied when the dialog is
  // filled. Both counts stop at 60.
  kit::Dialog_Resource d =
      Pattern_Dialog(Dialog_Scattering_Sets, "User given Scattering Sets",
                     {total,
                      Field(pattern_fields::Id_Analytic, Field_Kind::Check,
                            "Analytical Function / Df',Df'' + internal exponential expansion coefficients"),
                      Spin(pattern_fields::Id_Analytic_Rows, "Number of sets:", 0, 60),
                      Grid(pattern_fields::Id_Analytic_Grid, analytic, 0),
                      Field(pattern_fields::Id_Tabulated, Field_Kind::Check, "Tabulated Form Factors"),
                      Spin(pattern_fields::Id_Tabulated_Sets, "Number of tabulated sets:", 0, 60),
                      Grid(pattern_fields::Id_Tabulated_Grid, table, 0)});
  // Pattern_Dialog takes no width, so it is set on the finished resource. The twelve columns of
  // the analytic grid are what needs the room.
  d.Width = 1100;
  return d;
}

// The nine kinds of background are one group. The origin, the filter window and the file name are
// all present from the start, whichever kind is selected; each matters to some kinds only, such as
// the window to Fourier filtering.
kit::Dialog_Resource Background_Dialog() {
  kit::Field_Resource window =
      Real(pattern_fields::Id_Window, "Number of points taken for Fourier Filter:", "F10.2", 0.0, 100000.0);
  return Pattern_Dialog(
      Dialog_Background, "Background Information",
      {Radio(pattern_fields::Id_Polynomial, " 6-Coefficients polynomial function", 1),
       Radio(pattern_fields::Id_Polynomial_12, "12-Coefficients polynomial function", 1),
       Radio(pattern_fields::Id_Debye, "Debye-like (12-coeff.)+ polynomial functions (6-coefficients)", 1),
       Radio(pattern_fields::Id_Cosine, "12-Coefficients Fourier-cosine series", 1),
       Radio(pattern_fields::Id_Fourier, "Fourier Filtering", 1),
       Radio(pattern_fields::Id_File, "Background File transformed by 4-coefficients expression", 1),
       Radio(pattern_fields::Id_Linear, "Linear Interpolation between a set background points with refinable heights",
             1),
       Radio(pattern_fields::Id_Splines, "Interpolation by cubic splines", 1),
       Radio(pattern_fields::Id_Chebychev, "Chebychev Polynomial (24 coefficients)", 1),
       Real(pattern_fields::Id_Bkpos, "Origin of the polynomial:", "F10.3"), window,
       Field(pattern_fields::Id_Background_File, Field_Kind::Text, "Background file:"),
       Button(pattern_fields::Id_File_Browse, "Browse...")});
}

// One row per region with its lower and upper limit. The grid starts empty and the count is
// limited to 25, so rows and count have to be kept in step by the code that serves the dialog.
kit::Dialog_Resource Excluded_Dialog() {
  return Pattern_Dialog(
      Dialog_Excluded, "Pattern_Exclude Regions",
      {Spin(pattern_fields::Id_Region_Count, "Number of excluded Regions:", 0, 25),
       Grid(pattern_fields::Id_Regions,
            {Column("Lower limit", Cell_Kind::Real, "F12.2"), Column("Upper limit", Cell_Kind::Real, "F12.2")}, 0)});
}

// Builds the phase list dialog with the same six navigation ids as the patterns dialog. Apart from
// them, its buttons lead to the contribution to the patterns and to the symmetry of the current
// phase.
kit::Dialog_Resource Phases_Dialog() {
  // The thirteen kinds of calculation are told apart by their place in the list. An entry inserted
  // in the middle shifts those after it, so any code that turns the position into a phase kind
  // must change along with it; the same holds for the other choice lists of these dialogs.
  kit::Dialog_Resource d = Pattern_Dialog(
      Dialog_Phases_Info, "Phases Information",
      {Field(phases_fields::Id_Name, Field_Kind::Text, "Name of Phase :"),
       Combo(phases_fields::Id_Kind, "Calculation:",
             {"Structural Model (Rietveld Method)", "Magnetic Phase (Rietveld Method)",
              "Magnetic Phase with magnetic moments in spherical mode (Rietveld Method)",
              "Profile Matching with constant scale factor",
              "Profile Matching with constant scale factor using CODFILn.HKL external file",
              "Profile Matching with constant relative intensities",
              "Profile Matching with constant relative intensities using CODFILn.HKL external file",
              "Intensities of nuclear reflections are calculated using Rigid Body",
              "Intensities of magnetic reflections are calculated using conical magnetic structures in real space",
              "Nuclear and Magnetic phase", "Nuclear and Magnetic phase using spherical components",
              "Commensurate modulated crystal structure",
              "Commensurate modulated structure with spherical components for magnetic contribution"}),
       Real(phases_fields::Id_Atz, "Coefficient to calculate the weight percentage of the Phase:", "F8.2"),
       Radio(phases_fields::Id_Automatic, "Calculated automatically", 1),
       Radio(phases_fields::Id_By_User, "Provided by user", 1),
       Button(phases_fields::Id_Contribution, "Contribution to Patterns"),
       Button(phases_fields::Id_Symmetry, "Symmetry"), Button(Id_List_First, "Initial"),
       Button(Id_List_Previous, "Previous"), Button(Id_List_Add, "Add"), Button(Id_List_Delete, "Del"),
       Button(Id_List_Next, "Next"), Button(Id_List_Last, "Last")});
  // Set after building, as for the scattering sets; the longest calculation texts call for a wide
  // dialog.
  d.Width = 720;
  return d;
}

// One tab for each of the seven pattern pages. All seven are listed whatever the number of
// patterns in the model, since the resource is built without looking at it.
kit::Dialog_Resource Contribution_Dialog() {
  // Contribution_Pages is a plain array, so its ids are copied into a vector for the tab control.
  std::vector<std::int32_t> pages(std::begin(Contribution_Pages), std::end(Contribution_Pages));
  return Pattern_Dialog(Dialog_Contribution, "Pattern Contribution Information",
                        {kit::Tab_Pages(phases_fields::Id_Contribution_Tabs, pages)});
}

// Builds the page of pattern `k`; the seven pages differ only in resource id and title. Their
// controls share the same ids, so one pair of put and get routines can serve them all, provided
// the right page is the current dialog when a control is read or written. For k = 3 the id is 218
// and the title "Pattern 3".
kit::Dialog_Resource Contribution_Page(std::int32_t id, std::int32_t k) {
  // The title text is a temporary string that lives until the end of this return statement, so the
  // pointer from c_str() stays valid for the whole call of Pattern_Dialog. The job buttons follow
  // the order of the job page of a pattern but have ids of their own in phases_fields; group 1
  // holds the jobs and group 2 the .shp files.
  return Pattern_Dialog(
      id, ("Pattern " + std::to_string(k)).c_str(),
      {Field(phases_fields::Id_Contributes, Field_Kind::Check, "Current Phase contributes to the pattern"),
       Radio(phases_fields::Id_Job_Xray, "X-Ray", 1),
       Radio(phases_fields::Id_Job_Neutron, "Neutron (Constant Wavelength)", 1),
       Radio(phases_fields::Id_Job_Neutron_Tof, "Neutron (T.O.F)", 1),
       Radio(phases_fields::Id_Job_Xray_Calculation, "Pattern Calculation (X-Ray)", 1),
       Radio(phases_fields::Id_Job_Neutron_Calculation, "Pattern Calculation (Neutron - Constant Wavelength)", 1),
       Radio(phases_fields::Id_Job_Neutron_Tof_Calculation, "Pattern Calculation (Neutron - T.O.F.)", 1),
       Combo(phases_fields::Id_Shape, "Peak shape:", Shape_Choice_Texts()),
       Radio(phases_fields::Id_Codefil, "Codefil.shp", 2), Radio(phases_fields::Id_Global, "Global.shp", 2),
       Combo(phases_fields::Id_List, "Reflection list:",
             {"Automatically generated from the Space Group symbol",
              "Satellite reflections are generated automatically from Space group symbol",
              "H,K,L,Mult (read from CODFILn.HKL)", "H,K,L,Mult,Intensity (read from CODFILn.HKL)",
              "H,K,L,Mult, Freal, Fimag (read from CODFILn.HKL)", "Integrated Intensities"}),
       Field(phases_fields::Id_More, Field_Kind::Check,
             "Use special control of parameters for peak overlap, rejected reflections for current phase"),
       Real(phases_fields::Id_Brindley, "Brindley coefficient:", "F7.3"),
       Real(phases_fields::Id_Rmua, "Global weight of the integrated intensity data vs profile data:", "F7.3"),
       Field(phases_fields::Id_Label_B, Field_Kind::Label, "Factor for excluding reflections [ < Factor * Sigma(I)]: "),
       Real(phases_fields::Id_Rmub, "", "F7.3"),
       Field(phases_fields::Id_Label_C, Field_Kind::Label, "Weights are divide by reduced Chi**2 of precedent cycle: "),
       Real(phases_fields::Id_Rmuc, "", "F7.3")},
      false);
}

// The symbol, the mode and the automatic button stay above the tabs because they apply to all
// three pages. The mode entries follow the three ways of input named in Symmetry_Work_Type:
// symbol, operators, basis functions.
kit::Dialog_Resource Symmetry_Dialog() {
  kit::Dialog_Resource d =
      Pattern_Dialog(Dialog_Symmetry, "Symmetry Information",
                     {Field(symmetry_fields::Id_Symbol, Field_Kind::Text, "Space group:"),
                      Combo(symmetry_fields::Id_Mode, "Symmetry Operators:",
                            {"Generated automatically from the symbol", "User defined",
                             "Basis functions of the irreducible representations of the propagation vector group"}),
                      Button(symmetry_fields::Id_Automatic, "Symm.Op. Automatic"),
                      kit::Tab_Pages(symmetry_fields::Id_Tabs, {Page_Operators, Page_Matrices, Page_Irreps})});
  d.Width = 820;
  return d;
}

// Operators are laid out in two blocks side by side, each with number, operator text and time
// reversal mark. With 24 rows this gives 48 places, enough for the largest crystallographic point
// group.
kit::Dialog_Resource Operators_Page() {
  kit::Field_Resource grid =
      Grid(symmetry_fields::Id_Operator_Cells,
           {Column("#", Cell_Kind::Integer), Column("Operator", Cell_Kind::Text), Column("T.R.", Cell_Kind::Check),
            Column("#", Cell_Kind::Integer), Column("Operator", Cell_Kind::Text), Column("T.R.", Cell_Kind::Check)},
           24);
  // The paired assignments keep the two blocks equally wide: columns 0 to 2 form the left block
  // and 3 to 5 the right one. They must come before the grid goes into the field list below, which
  // takes a copy; a later change to `grid` would have no effect.
  grid.Columns[0].Width = grid.Columns[3].Width = 4;
  grid.Columns[1].Width = grid.Columns[4].Width = 28;
  grid.Columns[2].Width = grid.Columns[5].Width = 5;
  // The Laue list has fourteen entries, with the rhombohedral settings "-3 R" and "-3m R" ahead of
  // the trigonal classes. The time reversal mark for the inversion stands apart from the grid,
  // because the inversion is given by the centrosymmetric check box and not by a row.
  return Pattern_Dialog(
      Page_Operators, "Symmetry operators",
      {Combo(symmetry_fields::Id_Laue, "Laue Class:",
             {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m"}),
       Spin(symmetry_fields::Id_Nsym, "Number of Symmetry Operators:", 0, 99999),
       Field(symmetry_fields::Id_Centric, Field_Kind::Check, "Centrosymmetric Case"), grid,
       Field(symmetry_fields::Id_Inversion, Field_Kind::Check, "Time Reversal for Inversion operator")},
      false);
}

// Magnetic and displacement matrices are edited in the same way, so each has a count and a grid of
// identical layout. The counts are per symmetry operator: with 4 operators and 2 magnetic matrices
// each, there are 8 matrices to enter.
kit::Dialog_Resource Matrices_Page() {
  // Makes one such grid for the given control id, so the two cannot drift apart in columns or
  // widths. The first column tells which operator a row belongs to, which is needed because
  // several rows may share one operator.
  const auto matrices = [](std::int32_t id) {
    kit::Field_Resource g = Grid(id,
                                 {Column("Operator", Cell_Kind::Integer), Column("Matrix", Cell_Kind::Text),
                                  Column("Phase", Cell_Kind::Real, "F8.3")},
                                 0);
    // Index 1 is the matrix text; reordering the columns above means changing this index too.
    g.Columns[1].Width = 28;
    return g;
  };
  return Pattern_Dialog(Page_Matrices, "Magnetic/Displacement Operators",
                        {Spin(symmetry_fields::Id_Magnetic_Count, "Magnetic matrices per operator:", 0, 99999),
                         matrices(symmetry_fields::Id_Magnetic_Grid),
                         Spin(symmetry_fields::Id_Displacement_Count, "Displacement matrices per operator:", 0, 99999),
                         matrices(symmetry_fields::Id_Displacement)},
                        false);
}

// Serves the basis function mode with two grids that both start without rows: one for the basis
// functions, one that marks each numbered entry as real or imaginary. The number of atomic basis
// functions is limited to 9.
kit::Dialog_Resource Irreps_Page() {
  kit::Field_Resource basis =
      Grid(symmetry_fields::Id_Basis, {Column("#", Cell_Kind::Integer), Column("Basis function", Cell_Kind::Text)}, 0);
  // Widened for the basis function text, which holds many coefficients in a single cell.
  basis.Columns[1].Width = 60;
  return Pattern_Dialog(
      Page_Irreps, "Irreducible representations",
      {Spin(symmetry_fields::Id_Irreps, "Number of Irreducible Representations:", 0, 99999),
       Spin(symmetry_fields::Id_Basis_Count, "Number of Atomic basis functions:", 0, 9),
       Field(symmetry_fields::Id_Complex, Field_Kind::Check, "Complex basis functions"), basis,
       Grid(symmetry_fields::Id_Indicators,
            {Column("#", Cell_Kind::Integer), Column("Kind", Cell_Kind::List, "", {"Real", "Imaginary"})}, 0)},
      false);
}

}  // namespace

// Gathers the resources of this section in one list: seventeen built directly and seven
// contribution pages, 24 in all. A tab control refers to its pages by id only, so a page builder
// left out here would leave a tab with no resource behind it.
std::vector<kit::Dialog_Resource> Pattern_Phase_Resources() {
  std::vector<kit::Dialog_Resource> d = {
      Patterns_Dialog(),   Profile_Data_Dialog(), Data_File_Page(),      Job_Page(),           Range_Shape_Page(),
      Geometry_Dialog(),   Irf_Page(),            Corrections_Page(),    Scattering_Dialog(),  Background_Dialog(),
      Excluded_Dialog(),   Phases_Dialog(),       Contribution_Dialog(), Symmetry_Dialog(),    Operators_Page(),
      Matrices_Page(),     Irreps_Page()};
  // Patterns count from 1 and the array from 0, hence k - 1: k = 1 gives page 216 and k = 7 gives
  // page 222. The bound must stay equal to the length of Contribution_Pages, or the loop would
  // miss a page or read past the end.
  for (std::int32_t k = 1; k <= 7; ++k) d.push_back(Contribution_Page(Contribution_Pages[k - 1], k));
  return d;
}

}  // namespace pelquin
