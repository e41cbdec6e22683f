// Tests of the patterns dialog and the dialogs of one pattern (data file and peak shape,
// geometry and resolution file, user scattering sets, background type, excluded regions),
// driven headless on bundled control files, saved and read back by the refinement
// program's reader.
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

// The script nests two dialogs: button 1004 opens the patterns dialog, 1138 adds a pattern and
// 1022 opens the data file of the pattern on show. Hence the two "button 1" at the end, the first
// for the inner dialog and the second for the outer.
TEST_F(Section_Dialogs, AddedPatternHasItsWeightAndTurnsTheLayoutToPatterns) {
  Example("pbso4_xray", "pbso4");
  // A copy of the data gives the second pattern a file that exists under a name of its own.
  fs::copy_file("pbso4.dat", "second.dat");
  ASSERT_TRUE(Edit({"button 1004", "button 1138", "field 1132 0.5", "button 1022", "field 1099 second.dat",
                    "tab 1441 2", "option 1207 4", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  const ks::Model_Type& model = saved->Model;
  ASSERT_EQ(model.NPATTERNS, 2);
  // The example starts in the layout for one pattern, which has no room for a second, so adding
  // one has to change the layout as well.
  EXPECT_FALSE(model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  // The reader scales the weights to a sum of 1: the second is half the first.
  EXPECT_FLOAT_EQ(model.Pattern_Data_Set(2).Items.W_PAT / model.Pattern_Data_Set(1).Items.W_PAT, 0.5f);
  // Pattern 1 keeps its data file, now named in the file.
  EXPECT_EQ(model.Pattern_Data_Set(1).Data_File, "pbso4");
  EXPECT_EQ(model.Pattern_Data_Set(2).Data_File, "second");
}

// After two additions the third pattern is on show. Button 1136 goes to the first, where 0.3 is
// typed, and 1140 stores it while moving to the second; 1141 then does the same with 0.6. Cancel
// follows, so the values can only have been stored by the navigation itself.
TEST_F(Section_Dialogs, NavigationStoresTheWeightOfThePatternLeftAndCancelKeepsAdditions) {
  Example("pbso4_xray", "pbso4");
  // Run returns false because the script ends while the main window is still open. Nothing is
  // saved, so the test looks at the model in memory.
  ASSERT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1004", "button 1138", "button 1138", "button 1136",
                                              "field 1132 0.3", "button 1140", "field 1132 0.6", "button 1141",
                                              "button 2"}));
  const ks::Model_Type& model = e_->Run->Model;
  ASSERT_EQ(model.NPATTERNS, 3);
  EXPECT_FLOAT_EQ(model.Pattern_Data_Set(1).Items.W_PAT, 0.3f);
  EXPECT_FLOAT_EQ(model.Pattern_Data_Set(2).Items.W_PAT, 0.6f);
  // Nothing was typed for the third pattern, so it keeps the weight a new pattern starts with. The
  // weights are not scaled here, since no file was written and read.
  EXPECT_FLOAT_EQ(model.Pattern_Data_Set(3).Items.W_PAT, 1.0f);
  // Three patterns cannot be written in the layout of one, Cancel or not.
  EXPECT_FALSE(model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
}

// Button 1137 steps back from the third pattern to the second and 1139 deletes it. The weight
// field must then be filled again from the pattern that moved in; otherwise OK would store the old
// field, 1.0, over its 0.7.
TEST_F(Section_Dialogs, DeletingAMiddlePatternMovesTheNextOneIntoItsPlace) {
  Example("pbso4_xray", "pbso4");
  // Three patterns, the third with weight 0.7; delete the second, the third moves to 2, and
  // OK does not give it the weight of the pattern deleted.
  ASSERT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1004", "button 1138", "button 1138", "field 1132 0.7",
                                              "button 1137", "button 1139", "button 1"}));
  const ks::Model_Type& model = e_->Run->Model;
  const ks::Patterns_Type& patterns = e_->Run->Patterns;
  ASSERT_EQ(model.NPATTERNS, 2);
  EXPECT_FLOAT_EQ(model.Pattern_Data_Set(2).Items.W_PAT, 0.7f);
  // The measured intensities are held apart from the model with a slot for each pattern. They must
  // shrink along with the count, or the slots and the patterns would no longer match.
  EXPECT_EQ(patterns.Y.Slot_Count(), 2);
}

// The dialog is filled over its three sheets before a single OK, so the test also shows that what
// was entered on one sheet is kept while another is on show. The second pattern is used, which
// leaves the one read from the example alone.
TEST_F(Section_Dialogs, DataFileDialogStoresFileFormatAnodeRangeAndShape) {
  Example("pbso4_xray", "pbso4");
  fs::copy_file("pbso4.dat", "other.xy");
  ASSERT_TRUE(Edit({"button 1004", "button 1138", "button 1022", "field 1099 other.xy", "radio 1152", "tab 1441 2",
                    "radio 1154", "option 1207 7", "tab 1441 3", "field 1165 12.5", "field 1166 140",
                    "field 1167 0.05", "option 1107 9", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  const ks::Pattern_Data_Type& d = saved->Model.Pattern_Data_Set(2);
  // The text "other.xy" is split at the dot: the name and the extension are stored in separate
  // fields.
  EXPECT_EQ(d.Data_File, "other");
  EXPECT_EQ(d.Data_File_Ext, ".xy");
  EXPECT_EQ(d.Items.Ins, ks::Data_Format::Xy_Sigma);
  EXPECT_EQ(d.Items.Job, ks::Data_Job::Neutrons);
  // The script types no wavelength. Both values and the weight 0.5 of the second line follow from
  // the choices made in the lists.
  EXPECT_FLOAT_EQ(d.Items.Lambda1, 1.78919f);  // Co
  EXPECT_FLOAT_EQ(d.Items.Lambda2, 1.79321f);
  EXPECT_FLOAT_EQ(d.Items.Lambda_Weight[1], 0.5f);
  EXPECT_FLOAT_EQ(d.Items.Thmin, 12.5f);
  EXPECT_FLOAT_EQ(d.Items.Thmax, 140.0f);
  EXPECT_FLOAT_EQ(d.Items.Step, 0.05f);
  EXPECT_EQ(d.Items.Npr, ks::Shape_Of(11));
}

// An anode is recognised by its wavelength within 0.0001. 1.5406 is 0.00001 away from 1.54059 and
// still gives 3, while 1.5407 is 0.00011 away and gives 0, the answer for no anode.
TEST(Anodes, PreselectionWithinATenThousandth) {
  const std::pair<float, std::int32_t> cases[] = {{1.54059f, 3}, {1.5406f, 3}, {1.5407f, 0}, {1.65805f, 7},
                                                  {0.70932f, 4}, {2.0f, 0}};
  for (const auto& [lambda, anode] : cases) EXPECT_EQ(pelquin::Anode_Of(lambda), anode) << lambda;
}

// The first OK comes with the resolution file chosen but not named. It is answered by a message
// and the dialog stays open, so the script can type the name and press OK again. The two "button
// 1" at the end close the geometry and the patterns dialog.
TEST_F(Section_Dialogs, GeometryWantsAResolutionFileNameAndStoresTheCorrections) {
  Example("pbso4_xray", "pbso4");
  // The resolution file consists of a title line and a line with six widths.
  Write_All("pbso4.irf", "My instrument\n 0.1 -0.2 0.3 0.01 0.02 0.03\n");
  ASSERT_TRUE(Edit({"button 1004", "button 1039", "option 1114 4", "radio 1295", "button 1", "answer ok",
                    "field 1185 pbso4.irf", "tab 1487 2", "radio 1292", "radio 1188", "field 1036 0.25", "button 1",
                    "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Filename for IRF is neccessary")) << Record_Text();
  auto saved = Saved();
  const ks::Pattern_Data_Type& d = saved->Model.Pattern_Data_Set(1);
  EXPECT_EQ(ks::Code_Number(d.Items.Ilo), 2);
  EXPECT_EQ(d.Items.Res, ks::Resolution_Kind::Widths_Linear);
  // Only the last part of the path is compared, so the check holds whether or not a folder is
  // stored with the name.
  EXPECT_EQ(fs::path(d.Resolution_File).filename(), "pbso4.irf");
  EXPECT_EQ(d.Items.Cor, ks::Correction_File::Table);
  EXPECT_EQ(d.Items.Nor, ks::Orientation_Model::Multi_Axial);
  EXPECT_FLOAT_EQ(d.Items.muR[0], 0.25f);
  // Rpolarz was never shown (Ilo 0 at opening): it keeps its value.
  EXPECT_FLOAT_EQ(d.Items.Rpolarz, original_->Model.Pattern_Data_Set(1).Items.Rpolarz);
}

// The geometry list writes its choice into the model as soon as it is made, so Cancel does not
// take it back: Ilo is 1 afterwards although the dialog was left with button 2.
TEST_F(Section_Dialogs, GeometryCancelKeepsTheGeometryChosen) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1004", "button 1039", "option 1114 2", "button 2", "button 1"})) << failure_;
  EXPECT_EQ(ks::Code_Number(Saved()->Model.Pattern_Data_Set(1).Items.Ilo), 1);
}

TEST_F(Section_Dialogs, BackgroundChoicesKeepTheirCountsOfPoints) {
  // A button of the background dialog and the code it must lead to. The code joins kind and count
  // in one signed number, so -10 and 10 are different kinds with the same number of points.
  struct Case {
    std::int32_t Radio;
    std::int32_t Expected;
  };
  // pbso4 has a polynomial background: linear points give 10, splines -10, Chebychev -5.
  for (const Case c : {Case{1075, 10}, Case{1076, -10}, Case{1077, -5}, Case{1072, -4}}) {
    Example("pbso4_xray", "pbso4");
    ASSERT_TRUE(Edit({"button 1004", "button 1133", "radio " + std::to_string(c.Radio), "field 1180 45.5", "button 1",
                      "button 1"}))
        << failure_;
    auto saved = Saved();
    // The code is built from the saved items, so both the kind and the count must have survived
    // the file. The number of the button is printed, as the cases share one loop.
    EXPECT_EQ(ks::Background_Code(saved->Model.Pattern_Data_Set(1).Items), c.Expected) << c.Radio;
    EXPECT_FLOAT_EQ(saved->Model.Pattern_Data_Set(1).Items.Bkpos, 45.5f);
    // GoogleTest prepares the fixture once for each test and not for each round of a loop. Calling
    // both by hand gives the next round a fresh start; the last SetUp is matched by the TearDown
    // that the framework calls itself.
    TearDown();
    SetUp();
  }
}

// Grid 1182 has a row for each region, with the low limit in column 1 and the high limit in column
// 2. The second region is first left without its high limit, so OK is refused; once 160 is typed
// the same dialog accepts all of it.
TEST_F(Section_Dialogs, ExcludedRegionsWantEveryCell) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1004", "button 1134", "field 1181 2", "cell 1182 1 1 5", "cell 1182 2 1 10",
                    "cell 1182 1 2 150", "button 1", "answer ok", "cell 1182 2 2 160", "button 1", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Cells are undefined. Please check it!")) << Record_Text();
  auto saved = Saved();
  const ks::Pattern_Data_Type& d = saved->Model.Pattern_Data_Set(1);
  ASSERT_EQ(d.Items.Nex, 2);
  EXPECT_FLOAT_EQ(d.Excluded_Low[0], 5.0f);
  EXPECT_FLOAT_EQ(d.Excluded_High[0], 10.0f);
  EXPECT_FLOAT_EQ(d.Excluded_Low[1], 150.0f);
  EXPECT_FLOAT_EQ(d.Excluded_High[1], 160.0f);
}

// The kind of a set is not chosen but follows from how many cells of its row are filled: 12 give
// kind 0, 10 give kind 1 and 3 give kind 2.
TEST_F(Section_Dialogs, ScatteringSetsByTheirFilledCells) {
  Example("pbso4_xray", "pbso4");
  std::vector<std::string> script = {"button 1004", "button 1129", "check 1189 on", "field 1186 3"};
  // Row 1: 12 cells (kind 0 with 9 coefficients); row 2: 10 cells (kind 1); row 3: 3 cells.
  const char* labels[] = {"PB", "SX", "OX"};
  const std::int32_t cells[] = {12, 10, 3};
  for (std::int32_t r = 1; r <= 3; ++r) {
    script.push_back("cell 1193 1 " + std::to_string(r) + " " + labels[r - 1]);
    // Each cell holds half its column number, so a stored value tells which column it came from.
    for (std::int32_t c = 2; c <= cells[r - 1]; ++c)
      script.push_back("cell 1193 " + std::to_string(c) + " " + std::to_string(r) + " " + std::to_string(0.5 * c));
  }
  script.insert(script.end(), {"button 1", "button 1"});
  ASSERT_TRUE(Edit(script)) << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  const ks::Pattern_Data_Type& d = saved->Model.Pattern_Data_Set(1);
  ASSERT_EQ(d.Items.Nsc, 3);
  EXPECT_EQ(d.Scattering_Kind[0], 0);
  // Coefficients begin in column 4, after the label and two single values. The ninth, index 8,
  // therefore comes from column 12 and is 0.5 * 12 = 6. In the next set index 6 is column 10,
  // giving 5.
  EXPECT_FLOAT_EQ(d.Scattering_Table_X[0][8], 6.0f);
  EXPECT_EQ(d.Scattering_Kind[1], 1);
  EXPECT_FLOAT_EQ(d.Scattering_Table_X[1][6], 5.0f);
  EXPECT_EQ(d.Scattering_Kind[2], 2);
  // A row of three cells has no coefficients. Its second value comes from column 3, so it is 0.5 *
  // 3 = 1.5.
  EXPECT_FLOAT_EQ(d.Scattering_Value_2[2], 1.5f);
}

// Row 1 has four filled cells, which fits none of the kinds. After the message the dialog closes
// all the same and stores the other rows, so the one "button 1" left belongs to the patterns
// dialog. This differs from the excluded regions, where the dialog stays open.
TEST_F(Section_Dialogs, ScatteringRowOfAnOddCountIsRefusedAndSkipped) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1004", "button 1129", "check 1189 on", "field 1186 2", "cell 1193 1 1 PB",
                    "cell 1193 2 1 1", "cell 1193 3 1 2", "cell 1193 4 1 3", "cell 1193 1 2 OX", "cell 1193 2 2 0.1",
                    "cell 1193 3 2 0.2", "button 1", "answer ok", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Format is incompatible")) << Record_Text();
  auto saved = Saved();
  // The refused row leaves no gap: OX was typed in row 2 but becomes the first set.
  ASSERT_EQ(saved->Model.Pattern_Data_Set(1).Items.Nsc, 1);
  EXPECT_EQ(saved->Model.Pattern_Data_Set(1).Scattering_Name[0], "OX");
  EXPECT_EQ(saved->Model.Pattern_Data_Set(1).Scattering_Kind[0], 2);
}

}  // namespace

namespace {

using namespace section_test;

// In a new model the resolution file is read as soon as OK is pressed. Its title and widths go to
// the working data of the run and not just its name to the pattern.
TEST_F(Section_Dialogs, ResolutionFileOfANewModelIsReadAndClearsTheInstrumentalWidths) {
  Write_All("new.irf", "New instrument\n 0.1 -0.2 0.3 0.01 0.02 0.03\n");
  ASSERT_FALSE(Run({"pelquin"}, {"menu 40006", "button 1004", "button 1138", "button 1039", "radio 1295",
                                 "field 1185 new.irf", "button 1"}));
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const ks::Model_Type& model = e_->Run->Model;
  const ks::Profile_Work_Type& profile_work = e_->Run->Profile_Work;
  EXPECT_EQ(profile_work.RESOLUTION_DATA(1).Title, "New instrument");
  EXPECT_FLOAT_EQ(profile_work.RESOLUTION_DATA(1).Widths[0][1], -0.2f);
  // The widths now come from the instrument file, so the starting U, V, W and X of the phase are
  // set to zero; otherwise the instrument would be counted twice.
  for (std::int32_t k : {PS::U, PS::V, PS::W, PS::X}) EXPECT_FLOAT_EQ(model.PHASE_PARAMS(1, k, 1).Value, 0.0f) << k;
}

// A failed read is reported with the name of the file and leaves the geometry dialog open, which
// is why the script still needs "button 2" to leave it.
TEST_F(Section_Dialogs, ResolutionFileThatCannotBeReadIsSaidAndTheDialogStays) {
  ASSERT_FALSE(Run({"pelquin"}, {"menu 40006", "button 1004", "button 1138", "button 1039", "radio 1295",
                                 "field 1185 absent.irf", "button 1", "answer ok", "button 2"}));
  EXPECT_TRUE(Recorded("absent.irf")) << Record_Text();
  // The name is stored even though the file could not be read and the dialog was cancelled.
  EXPECT_EQ(e_->Run->Model.Pattern_Data_Set(1).Resolution_File, "absent.irf");
}

// For a model that came from a control file the resolution file is not opened at all: a name
// without a file raises no message here, and the widths read from the control file stay as they
// are. Compare the new model above, where the file is read and the widths are cleared.
TEST_F(Section_Dialogs, ResolutionFileOfAFileReadIsNamedOnly) {
  Example("pbso4_xray", "pbso4");
  ASSERT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1004", "button 1039", "radio 1295", "field 1185 absent.irf",
                                              "button 1"}));
  const ks::Model_Type& model = e_->Run->Model;
  EXPECT_EQ(model.Pattern_Data_Set(1).Resolution_File, "absent.irf");
  EXPECT_FLOAT_EQ(model.PHASE_PARAMS(1, PS::U, 1).Value, original_->Model.PHASE_PARAMS(1, PS::U, 1).Value);
}

TEST_F(Section_Dialogs, FourierFilteringStoresItsWindow) {
  Example("pbso4_xray", "pbso4");
  ASSERT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1004", "button 1133", "radio 1073", "field 1112 250.5",
                                              "button 1"}));
  const ks::Pattern_Items_Type& it = e_->Run->Model.Pattern_Data_Set(1).Items;
  // The filter has a code of its own, -2, with no count of points in it; its window is kept in a
  // separate field.
  EXPECT_EQ(ks::Background_Code(it), -2);
  EXPECT_FLOAT_EQ(it.Fourier_Window, 250.5f);
}

}  // namespace

namespace {

using namespace section_test;

// Row 1 of grid 1194 begins the set PB with the point (0, 82). Row 2 has no name and so adds the
// point (0.5, 60) to the same set, and row 3 begins SX. The one set from the analytic grid comes
// first in the model, followed by these two.
TEST_F(Section_Dialogs, TabulatedSetsFollowTheAnalyticOnesWithTheirEndPoint) {
  Example("pbso4_xray", "pbso4");
  ASSERT_FALSE(Run({"pelquin", "pbso4.pcr"},
                   {"button 1004", "button 1129", "check 1189 on", "field 1186 1", "cell 1193 1 1 OX",
                    "cell 1193 2 1 0.1", "cell 1193 3 1 0.2", "check 1192 on", "field 1297 2", "cell 1194 1 1 PB",
                    "cell 1194 2 1 -1", "cell 1194 3 1 8", "cell 1194 4 1 0", "cell 1194 5 1 82", "cell 1194 4 2 0.5",
                    "cell 1194 5 2 60", "cell 1194 1 3 SX", "cell 1194 2 3 0.3", "cell 1194 3 3 0.4",
                    "cell 1194 4 3 0", "cell 1194 5 3 16", "button 1"}));
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const ks::Pattern_Data_Type& d = e_->Run->Model.Pattern_Data_Set(1);
  // The size is the total, 1 analytic and 2 tabulated sets, and the minus sign tells that
  // tabulated ones are among them.
  EXPECT_EQ(d.Items.Nsc, -3);
  EXPECT_EQ(d.Scattering_Name[0], "OX");
  EXPECT_EQ(d.Scattering_Kind[0], 2);
  EXPECT_EQ(d.Scattering_Name[1], "PB");
  EXPECT_EQ(d.Scattering_Count[1], 2);
  EXPECT_FLOAT_EQ(d.Scattering_Table_X[1][1], 0.5f);
  EXPECT_FLOAT_EQ(d.Scattering_Table_Y[1][1], 60.0f);
  // The table is closed by an abscissa of -100 right after the last point. PB has two points, at
  // index 0 and 1, so the mark is at index 2; SX has one, so its mark is at index 1. The count
  // does not include it.
  EXPECT_FLOAT_EQ(d.Scattering_Table_X[1][2], -100.0f);
  EXPECT_EQ(d.Scattering_Name[2], "SX");
  EXPECT_EQ(d.Scattering_Count[2], 1);
  EXPECT_FLOAT_EQ(d.Scattering_Table_X[2][1], -100.0f);
}

// Field 1297 promises two tabulated sets but the grid holds only PB. OK is refused as a whole: the
// dialog stays, and not even the complete set is stored.
TEST_F(Section_Dialogs, TabulatedSetsMissingFromTheGridKeepTheDialogOpen) {
  Example("pbso4_xray", "pbso4");
  ASSERT_FALSE(Run({"pelquin", "pbso4.pcr"},
                   {"button 1004", "button 1129", "check 1192 on", "field 1297 2", "cell 1194 1 1 PB",
                    "cell 1194 4 1 0", "cell 1194 5 1 82", "button 1", "answer ok"}));
  EXPECT_TRUE(Recorded("Input values are incorrect")) << Record_Text();
  EXPECT_TRUE(kit::Dialog_Shown(Dialog_Scattering_Sets));
  EXPECT_EQ(e_->Run->Model.Pattern_Data_Set(1).Items.Nsc, 0);
}

}  // namespace

namespace {

using namespace section_test;

// The name comes from the file chooser, which returns a full path. It is stored as it is, and
// since it has no extension the default ".dat" is added.
TEST_F(Section_Dialogs, BrowseGivesANameWithoutExtensionTheDefaultOne) {
  Example("pbso4_xray", "pbso4");
  ASSERT_FALSE(Run({"pelquin", "pbso4.pcr"},
                   {"button 1004", "button 1022", "button 1105", "file " + (scratch_ / "measured").string(), "button 1"}));
  const ks::Pattern_Data_Type& d = e_->Run->Model.Pattern_Data_Set(1);
  EXPECT_EQ(d.Data_File, (scratch_ / "measured").string());
  EXPECT_EQ(d.Data_File_Ext, ".dat");
}

// Typed text without a dot replaces the name only, so the extension the pattern had before
// remains. With a dot, as in "other.xy" above, both parts are replaced.
TEST_F(Section_Dialogs, DataFileTextWithoutADotKeepsTheExtension) {
  Example("pbso4_xray", "pbso4");
  ASSERT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1004", "button 1022", "field 1099 renamed", "button 1"}));
  EXPECT_EQ(e_->Run->Model.Pattern_Data_Set(1).Data_File, "renamed");
  EXPECT_EQ(e_->Run->Model.Pattern_Data_Set(1).Data_File_Ext, ".dat");
}

}  // namespace
