// Tests of the output-options dialog driven headless: the switches of the dialog and of its
// general, pattern and phase pages saved and read back by the refinement program's reader,
// the flags that pages share, the geometric-calculations grid that grows with the ion
// names, and an end-to-end edit of a two-phase control file that the refinement program
// then runs.
#include <sys/wait.h>

#include <cstdlib>

#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

// Script commands give a cell as grid, column, row and value, so "cell 1526 2 1 20" types 20 in
// column 2 of row 1 and comes back as PLOT_XMIN. Grid 1523 has a column for each phase, which is
// why "cell 1523 2 1 on" sets Jvi of phase 2 and leaves phase 1 to the geometry grid 1524.
TEST_F(Section_Dialogs, OutputSwitchesAreSavedAsTheFlagsOfTheControlFile) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // Tab 1550 changes between the pages of the dialog, while 1551, 1552 and 1553 change between the
  // sheets inside a page. Each group of cell commands therefore follows the tab that brings up its
  // grid, and a command moved in front of its tab would address a sheet not yet chosen. The last
  // "button 1" is OK.
  ASSERT_TRUE(Edit({"button 1008", "option 1016 2", "check 1018 on", "check 1019 on", "check 1031 on", "option 1032 2",
                    "cell 1514 1 1 on", "cell 1514 1 6 on", "tab 1551 3", "cell 1516 1 1 on", "tab 1550 2",
                    "cell 1517 1 1 on", "tab 1552 3", "cell 1519 1 2 on", "tab 1552 4", "cell 1520 1 1 on",
                    "tab 1552 7", "cell 1526 1 1 on", "cell 1526 2 1 20", "cell 1526 3 1 80", "tab 1550 3",
                    "cell 1523 2 1 on", "tab 1553 3", "cell 1524 1 1 on", "cell 1524 2 1 3.0", "cell 1524 3 1 2.5",
                    "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Run_Items_Type& r = saved->Model.RUN_ITEMS;
  EXPECT_EQ(r.Sym, 1);
  EXPECT_EQ(r.Rpa, ks::Output_Of(1));
  EXPECT_EQ(r.Sho, 1);
  EXPECT_EQ(r.Mat, ks::Matrix_Output::Correlations);
  // rfind with position 0 can match only at the start of the title, so this is a prefix test:
  // "COMM x" passes, and "x COMM y" gives npos and fails.
  EXPECT_EQ(r.Title.rfind("COMM ", 0), 0u) << r.Title;
  const ks::Pattern_Items_Type& p = saved->Model.Pattern_Data_Set(1).Items;
  EXPECT_EQ(p.Ls1, 1);
  // The script checks row 6 of grid 1514 but not row 5, the box of the integrated intensities. A
  // single value of Ioc stands for both boxes, so choosing the second wavelength has to bring the
  // other with it.
  EXPECT_EQ(p.Ioc, ks::Reflection_Output::Second_Wavelength) << "the second-wavelength list brings the integrated intensities";
  EXPECT_EQ(p.Ana, ks::Refinement_Analysis::At_End);
  EXPECT_EQ(p.Ppl, ks::Plot_Output::Background_File);
  EXPECT_EQ(p.Hkl, ks::Reflection_File::Squared_Factors);
  EXPECT_EQ(p.Prf, ks::Profile_File::Basic);
  EXPECT_EQ(p.Ls2, ks::Cycle_Output::Plot);
  EXPECT_FLOAT_EQ(p.PLOT_XMIN, 20.0f);
  EXPECT_FLOAT_EQ(p.PLOT_XMAX, 80.0f);
  const ks::Phase_Items_Type& al = saved->Model.Phase_Data_Set(1).Items;
  const ks::Phase_Items_Type& si = saved->Model.Phase_Data_Set(2).Items;
  EXPECT_EQ(si.Jvi, ks::Phase_Files::Structure_Plot_Operators);
  // No command of the script names More. It is expected along with the choice made for each phase:
  // Jvi for phase 2 and Jdi for phase 1.
  EXPECT_EQ(si.More, 1);
  EXPECT_EQ(al.Jdi, ks::Phase_Geometry::Distances);
  EXPECT_EQ(al.More, 1);
  EXPECT_FLOAT_EQ(al.Max_dst, 3.0f);
  EXPECT_FLOAT_EQ(al.Max_ang, 2.5f);
}

// One bundled example: the folder it is copied from and the job code, which is the stem of its
// .pcr file. The folder also becomes the name of the test, so it must be unique in the list and
// hold only letters, digits and underscores; the code may repeat.
struct Example_Case {
  const char* folder;
  const char* code;
};

// The parameter interface is added to the section fixture, so the parameterised test can use the
// same Example, Edit and Saved steps as the plain tests.
class Unedited_Save : public Section_Dialogs, public ::testing::WithParamInterface<Example_Case> {};

// Saving an example without editing it keeps every value the refinement program reads from
// it (the occupancies of 1/48 of the MnO example among them) and its layout.
TEST_P(Unedited_Save, KeepsEveryValueAndTheLayout) {
  Example(GetParam().folder, GetParam().code);
  // With an empty script no dialog is opened, so whatever differs afterwards comes from reading
  // the file into the editor and writing it out again, not from a page storing its fields.
  ASSERT_TRUE(Edit({})) << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  // The helper returns a text that describes the first difference and is blank when there is none.
  // Comparing with "" therefore makes a failure say which value moved, and the saved control file
  // is printed beside it.
  EXPECT_EQ(First_Value_Difference(*original_, *saved, 0.0f), "") << Read_All(code_ + ".pcr");
  // The layout flag and the title are compared on their own, because they decide how the file is
  // laid out and not what its parameters are worth.
  EXPECT_EQ(saved->Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT, original_->Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  EXPECT_EQ(saved->Model.RUN_ITEMS.Title, original_->Model.RUN_ITEMS.Title);
}

// The tests are named by folder and not by code, because three of the cases share the code
// "pyrite" and GoogleTest refuses two tests of one suite with the same name.
INSTANTIATE_TEST_SUITE_P(Examples, Unedited_Save,
                         ::testing::Values(Example_Case{"antiferromagnet_mno_neutron", "mno"},
                                           Example_Case{"corundum_silicon_neutron", "al2o3_si"},
                                           Example_Case{"ferromagnet_flipping_ratios", "fe"},
                                           Example_Case{"kso4_rigid_body_neutron", "kso4"},
                                           Example_Case{"mnf2_magnetic_modes_neutron", "mnf2"},
                                           Example_Case{"modulated_moment_neutron", "fe8"},
                                           Example_Case{"pbso4_modes_xray", "pbso4m"},
                                           Example_Case{"pbso4_xray", "pbso4"},
                                           Example_Case{"pyrite_montecarlo_search", "pyrite"},
                                           Example_Case{"pyrite_simulated_annealing", "pyrite"},
                                           Example_Case{"pyrite_single_crystal_neutron", "pyrite"},
                                           Example_Case{"spinel_tof_neutron", "spinel"}),
                         [](const ::testing::TestParamInfo<Example_Case>& i) { return std::string(i.param.folder); });

// The test runs the editor twice on one file: first to bring it into the multi-pattern layout,
// then, after the title has been rewritten on disk, to bring it back. The second run has to mark
// the title itself, since letters that only happen to stand inside it do not count as the mark.
TEST_F(Section_Dialogs, TheClassicalLayoutChosenIsSavedWhateverTheTitleHolds) {
  // A file in the multi-pattern layout, its title holding the letters further on.
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1008", "check 1299 off", "button 1"})) << failure_;
  // This is the precondition of the second half: if the file were still in the classical layout
  // here, checking box 1299 later would prove nothing.
  ASSERT_FALSE(Saved()->Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  std::string text = Read_All("pbso4.pcr");
  // Only the first line is replaced. The count given by find stops before the newline, so the line
  // break stays and the rest of the file keeps its lines. In the new title the letters COMM begin
  // at offset 11, inside COMMENTS, where a plain search would find them.
  text.replace(0, text.find('\n'), "PbSO4 with COMMENTS");
  Write_All("pbso4.pcr", text);
  // The first run of the kit must be closed before Edit starts another one, which then reads the
  // file just rewritten.
  kit::Close_Kit();
  ASSERT_TRUE(Edit({"button 1008", "check 1299 on", "button 1"})) << failure_;
  const auto saved = Saved();
  EXPECT_TRUE(saved->Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  // The mark is put in front and the typed title is kept whole, including the word that contains
  // the same letters.
  EXPECT_EQ(orvl::Trim_Text(saved->Model.RUN_ITEMS.Title), "COMM PbSO4 with COMMENTS");
  // NPATT belongs to the multi-pattern layout, so its absence shows that the file itself, and not
  // only the flag read from it, is in the classical form.
  EXPECT_EQ(Read_All("pbso4.pcr").find("NPATT"), std::string::npos);
}

/// A model change before the dialog opens, the script in it, and the flags after OK.
struct Flag_Case {
  // Printed when a case fails, because the generated test names are only "case0", "case1" and so
  // on.
  const char* what;
  // A plain function pointer is enough here since the lambdas in the list capture nothing. It runs
  // after the control file is read and before the dialog opens.
  void (*before)(ks::Model_Type&);
  // Holds only the commands between opening and OK. The test appends "button 1" itself, so an
  // empty script means that OK is pressed on an untouched dialog.
  std::vector<std::string> script;
  // Looks at the model in memory right after OK. Nothing is saved or read again, so the values are
  // those the dialog stored and not what a reader makes of them.
  void (*check)(const ks::Model_Type&);
};

class Output_Flags : public Editor_Test, public ::testing::WithParamInterface<Flag_Case> {};

// The dialog is called directly instead of through the main window, so that a case can put the
// model into a state the bundled file does not have.
TEST_P(Output_Flags, StoredAsTheRulesSay) {
  const Flag_Case& c = GetParam();
  Copy_Example("corundum_silicon_neutron");
  // The parameter is shared and constant, so the script is copied before OK is added to it.
  std::vector<std::string> script = c.script;
  script.push_back("button 1");
  Start_Kit({"pelquin"}, script);
  e_->State.Code = "al2o3_si";
  Open_Pcr_File(*e_);
  // The change has to come after the file is opened, since reading the file fills the model and
  // would overwrite it.
  c.before(e_->Run->Model);
  OUTPUT_OPTIONS_DIALOG(*e_);
  c.check(e_->Run->Model);
  // The expectations sit in lambdas that know nothing of the case they belong to. This adds the
  // description of the case and the record of the kit to whatever failed inside them.
  if (HasFailure()) ADD_FAILURE() << c.what << "\n" << Record_Text();
}

// Each case gives a starting model, a script and the flags that must result. Several press OK with
// no edit at all, because OK stores the state of every page and may itself change flags. Others
// show flags that depend on one another: clearing row 5 of grid 1514 takes Ioc from
// Second_Wavelength to None, as the second wavelength cannot stay without the integrated
// intensities.
INSTANTIATE_TEST_SUITE_P(
    Cases, Output_Flags,
    ::testing::Values(
        Flag_Case{"negative codes lose their sign",
                  [](ks::Model_Type& s) {
                    // The model starts with variants of the choices that differ from the plain
                    // ones checked below. The script is empty, so the conversion to the plain form
                    // is the work of OK alone.
                    s.Pattern_Data_Set(1).Items.Prf = ks::Profile_File::Standard_Abscissae;
                    s.Pattern_Data_Set(1).Items.Hkl = ks::Reflection_File::Squared_Factors_Short;
                    s.RUN_ITEMS.Mat = ks::Matrix_Output::Whole_Matrix;
                    s.RUN_ITEMS.Pcr = 0;
                  },
                  {},
                  [](const ks::Model_Type& s) {
                    EXPECT_EQ(s.Pattern_Data_Set(1).Items.Prf, ks::Profile_File::Basic);
                    EXPECT_EQ(s.Pattern_Data_Set(1).Items.Hkl, ks::Reflection_File::Squared_Factors);
                    // Unlike Prf and Hkl, which fall back to a related plain choice, Mat goes to
                    // None, and Pcr goes from 0 to 2. Pressing OK without an edit is thus not
                    // neutral for a model that holds these values.
                    EXPECT_EQ(s.RUN_ITEMS.Mat, ks::Matrix_Output::None);
                    EXPECT_EQ(s.RUN_ITEMS.Pcr, 2);
                  }},
        Flag_Case{"the list of reflections survives an OK without changes",
                  [](ks::Model_Type& s) {
                    s.RUN_ITEMS.Rpa = ks::Output_Of(2);
                    s.Pattern_Data_Set(1).Items.Ls2 = ks::Cycle_Output::None;  // no plot range of its own
                    // PLOT_XMIN can be reached from two grids: 1526 in the first test and 1525
                    // here. The start value 15 differs from the 12.5 typed later, so the check
                    // shows that the cell of grid 1525 was the one stored.
                    s.Pattern_Data_Set(1).Items.PLOT_XMIN = 15.0f;
                  },
                  // A value typed in a limit cell switches nothing.
                  {"tab 1550 2", "tab 1552 6", "cell 1525 2 1 12.5"},
                  [](const ks::Model_Type& s) {
                    // The value 2 is neither the 1 nor the -1 that other tests get from the check
                    // boxes. It must pass through the dialog unchanged instead of being reduced to
                    // what a box can express.
                    EXPECT_EQ(s.RUN_ITEMS.Rpa, ks::Output_Of(2));
                    EXPECT_FLOAT_EQ(s.Pattern_Data_Set(1).Items.PLOT_XMIN, 12.5f);
                  }},
        Flag_Case{"the CIF box wins over the summary, and drops the COMM of the title",
                  [](ks::Model_Type& s) { s.RUN_ITEMS.Title = "xx COMM title"; },
                  {"check 1019 on", "check 1020 on", "check 1299 off"},
                  [](const ks::Model_Type& s) {
                    // Both boxes are checked by the script, but Rpa can hold only one value, so
                    // one of them must give way. The expected -1 is the CIF choice.
                    EXPECT_EQ(s.RUN_ITEMS.Rpa, ks::Output_Of(-1));
                    // Everything up to and including the mark is dropped, not just the word
                    // itself: "xx COMM title" loses its leading "xx" too. Text in front of the
                    // mark does not survive leaving the classical layout.
                    EXPECT_EQ(orvl::Trim_Text(s.RUN_ITEMS.Title), "title");
                    EXPECT_FALSE(s.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
                  }},
        Flag_Case{"unchecking the integrated intensities unchecks the second wavelength",
                  [](ks::Model_Type& s) { s.Pattern_Data_Set(1).Items.Ioc = ks::Reflection_Output::Second_Wavelength; },
                  {"cell 1514 1 5 off"},
                  [](const ks::Model_Type& s) { EXPECT_EQ(s.Pattern_Data_Set(1).Items.Ioc, ks::Reflection_Output::None); }},
        Flag_Case{"an overlapped-peaks list of a phase that does not match profiles is dropped",
                  [](ks::Model_Type& s) { s.Phase_Data_Set(1).Items.Jvi = ks::Phase_Files::Groups_Intensities; },
                  {},
                  [](const ks::Model_Type& s) { EXPECT_EQ(s.Phase_Data_Set(1).Items.Jvi, ks::Phase_Files::None); }},
        Flag_Case{"bond valences alone, then an atoms file instead",
                  [](ks::Model_Type& s) {
                    // Phase 1 starts with its calculation chosen on the geometry sheet, which bars
                    // it from the atoms-file grid 1522. The script therefore clears column 4 of
                    // grid 1524 first and only then checks the phase in grid 1522; in the other
                    // order the phase would not yet be free there.
                    s.Phase_Data_Set(1).Items.Jdi = ks::Phase_Geometry::Bond_Valences;
                    s.Phase_Data_Set(1).Bond_Valence = "BVS";
                  },
                  {"tab 1550 3", "tab 1553 3", "cell 1524 4 1 off", "tab 1553 4", "cell 1522 1 1 on"},
                  [](const ks::Model_Type& s) {
                    EXPECT_EQ(s.Phase_Data_Set(1).Items.Jdi, ks::Phase_Geometry::Atoms);
                    // The keyword is compared with three blanks, not with an empty string:
                    // clearing the choice blanks the letters of "BVS" and keeps the width.
                    EXPECT_EQ(s.Phase_Data_Set(1).Bond_Valence, "   ");
                  }}),
    [](const ::testing::TestParamInfo<Flag_Case>& i) { return "case" + std::to_string(i.index); });

// The model has one pattern and two phases, while the grids show more columns or rows than that.
// The test checks that the surplus ones are headed "-" or blank and cannot be edited.
TEST_F(Section_Dialogs, PagesBlankWhatTheModelDoesNotHave) {
  Example("corundum_silicon_neutron", "al2o3_si");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = code_;
  Open_Pcr_File(*e_);
  // Phase 1 is given a geometry calculation so that the last checks can tell two reasons for a "-"
  // in grid 1522 apart: column 1 belongs to a phase that has already chosen elsewhere, column 3 to
  // a phase that does not exist. Column 2 keeps its number.
  e_->Run->Model.Phase_Data_Set(1).Items.Jdi = ks::Phase_Geometry::Bond_Valences;
  e_->Run->Model.Phase_Data_Set(1).Bond_Valence = "BVS";
  // The script is empty, so the kit throws as soon as the dialog waits for input. The dialog is
  // left standing with its fields filled, which is what the lines below inspect.
  EXPECT_THROW(OUTPUT_OPTIONS_DIALOG(*e_), kit::Kit_Failure);
  // The kit calls act on the dialog selected last, so each group of checks first selects the page
  // that holds its grid.
  kit::Select_Dialog(332);
  EXPECT_EQ(kit::Column_Label(1514, 1), "1");
  EXPECT_EQ(kit::Column_Label(1514, 2), "-");
  EXPECT_EQ(kit::Get_Cell_State(1514, 7, 1), kit::Field_State::Read_Only);
  kit::Select_Dialog(340);
  // A measured pattern writes no simulated pattern.
  EXPECT_EQ(kit::Get_Cell_State(1515, 1, 1), kit::Field_State::Read_Only);
  kit::Select_Dialog(315);
  EXPECT_EQ(kit::Grid_Rows(1525), 4);
  EXPECT_EQ(kit::Row_Label(1525, 2), " ");
  kit::Select_Dialog(Page_Output_Phases);
  EXPECT_EQ(kit::Get_Page_State(1553, 2), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Page_State(1553, 3), kit::Field_State::Enabled);
  kit::Select_Dialog(350);
  EXPECT_EQ(kit::Column_Label(1523, 3), "-");
  kit::Select_Dialog(318);
  EXPECT_EQ(kit::Grid_Columns(1524), 6) << "no ion names: no tolerance column";
  EXPECT_EQ(kit::Grid_Rows(1524), 3);
  // Row 3 of the geometry grid stands for a third phase, which the model does not have.
  EXPECT_EQ(kit::Get_Cell_State(1524, 1, 3), kit::Field_State::Read_Only);
  kit::Select_Dialog(317);
  EXPECT_EQ(kit::Grid_Columns(1522), 10);
  EXPECT_EQ(kit::Column_Label(1522, 1), "-") << "phase 1 chose its calculation on the geometry page";
  EXPECT_EQ(kit::Column_Label(1522, 2), "2");
  EXPECT_EQ(kit::Column_Label(1522, 3), "-");
}

// The columns of grid 1524 are six fixed ones, the tolerance, the cations and then the anions.
// Raising the cations from 2 to 3 makes columns 8 to 10 the cations, so "cell 1524 10 1 Fe" names
// the third one, in the place where the anion stood before. The count of 31 anions is then refused
// with a message and set back to 1.
TEST_F(Section_Dialogs, IonNamesFollowTheCountsAndMoreThanThirtyAreRefused) {
  Example("corundum_silicon_neutron", "al2o3_si");
  Start_Kit({"pelquin"}, {"tab 1550 3", "tab 1553 3", "cell 1524 5 1 3", "cell 1524 10 1 Fe", "cell 1524 6 1 31",
                          "answer ok", "cell 1524 6 1 1", "button 1"});
  e_->State.Code = code_;
  Open_Pcr_File(*e_);
  // The reference is taken after the file is opened and is used again after the dialog has closed,
  // so the checks below see what OK stored in the same phase.
  ks::Phase_Data_Type& al = e_->Run->Model.Phase_Data_Set(1);
  al.Items.Jdi = ks::Phase_Geometry::Distances;
  al.Bond_Valence = "BVS";
  al.Items.N_cations = 2;
  al.Items.N_anions = 1;
  al.Items.Tolerance = 12.0f;
  al.Cation_Names[0] = "Al+3";
  al.Cation_Names[1] = "X";
  al.Anion_Names[0] = "O-2";
  OUTPUT_OPTIONS_DIALOG(*e_);
  EXPECT_TRUE(Recorded("A phase holds at most 30 anion names")) << Record_Text();
  EXPECT_EQ(al.Items.Jdi, ks::Phase_Geometry::Distances);
  EXPECT_EQ(al.Bond_Valence, "BVS");
  ASSERT_EQ(al.Items.N_cations, 3);
  ASSERT_EQ(al.Items.N_anions, 1);
  EXPECT_EQ(orvl::Trim_Text(al.Cation_Names[0]), "Al+3");
  EXPECT_EQ(orvl::Trim_Text(al.Cation_Names[2]), "Fe");
  // This name was set in column 10 and had to move to column 11 when the third cation came in. If
  // it were not carried along, it would be lost or overwritten by "Fe".
  EXPECT_EQ(orvl::Trim_Text(al.Anion_Names[0]), "O-2");
  EXPECT_FLOAT_EQ(al.Items.Tolerance, 12.0f);
}

// The grid is built directly, without running the dialog, so that its layout and what it carries
// over can be checked step by step.
TEST_F(Section_Dialogs, GeometryGridKeepsWhatWasEnteredAcrossLayouts) {
  Start_Kit({"pelquin"}, {});
  kit::Load_Dialog(Dialog_Output);
  kit::Select_Dialog(318);
  // The state lives across the calls and remembers the counts of the layout on show. The next
  // build needs them to know in which old columns the cations and anions stand.
  Output_State_Type state;
  // Two cations, one anion and one phase give 6 + 1 + 2 + 1 = 10 columns, with the tolerance in
  // column 7 and the names after it. Row 2 has no phase, so its label is blank and its cells are
  // locked.
  BUILD_GEOMETRY_GRID(state, 2, 1, 1);
  ASSERT_EQ(kit::Grid_Columns(1524), 10);
  EXPECT_EQ(kit::Column_Label(1524, 7), "(%) Tolerance");
  EXPECT_EQ(kit::Column_Label(1524, 9), "Cation");
  EXPECT_EQ(kit::Column_Label(1524, 10), "Anion");
  EXPECT_EQ(kit::Row_Label(1524, 2), " ");
  EXPECT_EQ(kit::Get_Cell_State(1524, 1, 2), kit::Field_State::Read_Only);
  kit::Put_Cell_Check(1524, 4, 1, true);
  kit::Put_Cell_Integer(1524, 5, 1, 2);
  kit::Put_Cell_Integer(1524, 6, 1, 1);
  kit::Put_Cell_Text(1524, 3, 1, "2.8");
  kit::Put_Cell_Text(1524, 8, 1, "Ca");
  kit::Put_Cell_Text(1524, 9, 1, "Ti");
  kit::Put_Cell_Text(1524, 10, 1, "O");
  // One cation column less: the second cation is dropped, the anion moves left, the empty
  // distance cell stays empty and the one typed stays.
  kit::Put_Cell_Integer(1524, 5, 1, 1);
  // The anion stood in column 6 + 1 + 2 + 1 = 10 and belongs in column 6 + 1 + 1 + 1 = 9 now. The
  // old place follows from the 2 cations held in the state, the new one from the 1 passed here, so
  // the state may be updated only after the cells are read.
  BUILD_GEOMETRY_GRID(state, 1, 1, 1, "Modify");
  EXPECT_EQ(state.Cations, 1);
  ASSERT_EQ(kit::Grid_Columns(1524), 9);
  EXPECT_EQ(kit::Get_Cell_Text(1524, 8, 1), "Ca");
  EXPECT_EQ(kit::Get_Cell_Text(1524, 9, 1), "O");
  // An empty cell must stay empty and not turn into 0, since a distance never entered is not the
  // same as one of zero.
  EXPECT_EQ(kit::Get_Cell_Text(1524, 2, 1), "");
  double v = 0.0;
  ASSERT_TRUE(kit::Get_Cell_Real(1524, 3, 1, v));
  EXPECT_DOUBLE_EQ(v, 2.8);
  EXPECT_TRUE(kit::Get_Cell_Check(1524, 4, 1));
  // No names at all: six columns, no tolerance.
  BUILD_GEOMETRY_GRID(state, 0, 0, 1);
  EXPECT_EQ(kit::Grid_Columns(1524), 6);
}

// With no pattern and no phase, the restraint and output dialogs have no first item to show. Both
// must still open and accept OK.
TEST_F(Section_Dialogs, TheDialogsOpenAndCloseOnANewModelWithoutPatternsOrPhases) {
  // The script ends with "menu 40005", which leaves the program, so Run returns true. Scripts that
  // stop before it leave the window open and make Run return false.
  EXPECT_TRUE(Run({"pelquin"}, {"menu 40006", "button 1006", "button 1", "button 1008", "button 1", "menu 40005"}))
      << failure_;
  EXPECT_FALSE(Recorded("Information Message")) << Record_Text();
  // Pressing OK on empty dialogs must not create entries, so both counts stay at zero.
  EXPECT_EQ(e_->Run->Model.RUN_ITEMS.Nre, 0);
  EXPECT_EQ(e_->Run->Model.RUN_ITEMS.NLI, 0);
}

// ---- end to end ----

/// Runs `program` with `arguments` in the current folder, its input closed; the exit status.
int Run_Program(const std::string& command) { return std::system((command + " < /dev/null > run.log 2>&1").c_str()); }

TEST_F(Section_Dialogs, EditedFileIsRunByKs2kWithItsRestraintsAndOutputFile) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // The background file must not exist beforehand; otherwise finding it at the end would not prove
  // that this run wrote it.
  ASSERT_FALSE(fs::exists("al2o3_si.bac"));
  // The title is changed between writing the resolution file and loading it back, so the template
  // differs from the file when it is loaded. The restraints are typed in grid 1320 with a column
  // for each field and a row for each restraint, hence the 1 and 2 as second numbers of its cells.
  ASSERT_TRUE(Edit({// A resolution file written from the template and loaded back into it.
                    "menu 40045", "field 1460 d1b", "field 1463 D1B-like", "field 1488 1", "check 1466 on",
                    "cell 1469 1 1 1.594", "cell 1469 2 1 1.594", "cell 1469 3 1 0", "check 1484 on",
                    "cell 1485 1 1 0.256", "cell 1485 2 1 -0.16", "cell 1485 3 1 0.325", "button 1458",
                    "field 1463 changed", "button 1459", "button 1486",
                    // Two distance restraints on phase 2.
                    "button 1006", "tab 1508 3", "field 1507 2", "field 1256 2", "cell 1320 1 1 Si",
                    "cell 1320 2 1 Si", "cell 1320 3 1 3", "cell 1320 5 1 0.25 0.25 0.25", "cell 1320 6 1 2.3517",
                    "cell 1320 7 1 0.01", "cell 1320 1 2 Si", "cell 1320 2 2 Si", "cell 1320 3 2 3",
                    "cell 1320 5 2 0.5 0.5 0", "cell 1320 6 2 3.8403", "cell 1320 7 2 0.02", "button 1",
                    // The background file of the pattern.
                    "button 1008", "tab 1550 2", "cell 1517 1 1 on", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  Irf_Template_Type irf;
  std::string failure;
  ASSERT_TRUE(Read_Irf_Template_File("d1b.irf", 1, irf, failure)) << failure;
  // The file keeps the title typed before it was written, not the later "changed", and the writer
  // adds the "ireso" text with its number behind it.
  EXPECT_EQ(irf.Title, "D1B-like ireso    1");
  EXPECT_FLOAT_EQ(irf.Uvw[0][1], -0.16f);

  const auto saved = Saved();
  EXPECT_EQ(saved->Model.Phase_Data_Set(2).Items.Dis, 2);
  // The array counts from 0, so index 1 is the second restraint, the one with 3.8403 typed in row
  // 2.
  EXPECT_NEAR(saved->Model.Phase_Data_Set(2).Soft_Distance[1].Distance, 3.8403f, 1e-4);
  EXPECT_EQ(saved->Model.Pattern_Data_Set(1).Items.Ppl, ks::Plot_Output::Background_File);
  // The path of the program is put in quotes because the whole text goes through a shell, where a
  // blank in the path would split it. A result of 0 from system means a normal end with exit
  // status 0.
  ASSERT_EQ(Run_Program(std::string("\"") + KS2K_EXE + "\" al2o3_si"), 0) << Read_All("run.log");
  EXPECT_TRUE(fs::exists("al2o3_si.bac")) << Read_All("run.log");
  const std::string out = Read_All("al2o3_si.out");
  EXPECT_NE(out.find("Si"), std::string::npos);
  EXPECT_NE(out.find("2.3517"), std::string::npos) << "the restraint is listed by the run";
}

}  // namespace
