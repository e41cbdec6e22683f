// Tests of the phases dialog, the contribution of a phase to the patterns and the symmetry
// of a phase, driven headless on the bundled corundum and silicon file; and the whole way
// from that file to a two-pattern file of corundum alone, which the refinement program reads.
#include "programs/pelquin/pattern_phase_dialogs.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

TEST_F(Section_Dialogs, PhaseFieldsAreStoredForThePhaseShownAtOk) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // The name typed for phase 1 is lost by moving to phase 2; phase 2's fields are stored.
  ASSERT_TRUE(Edit({"button 1005", "field 1239 Lost", "button 1140", "field 1239 Silicon", "option 1270 4",
                    "radio 1205", "button 1"}))
      << failure_;
  auto saved = Saved();
  EXPECT_EQ(orvl::Trim_Text(saved->Model.Phase_Data_Set(1).Name), "Al2O3");
  EXPECT_EQ(orvl::Trim_Text(saved->Model.Phase_Data_Set(2).Name), "Silicon");
  EXPECT_EQ(saved->Model.Phase_Data_Set(2).Items.Jbt, ks::Phase_Kind::Profile_Matching_Fixed);
  EXPECT_FLOAT_EQ(saved->Model.Phase_Data_Set(2).Items.ATZ, 0.0f);
}

// A phase added to a new model starts with a cell a run can use (angles of 90 degrees), its
// weight coefficient calculated automatically, and in each pattern the kind of data that the
// pattern holds: the contribution page of an X-ray pattern shows X-Ray.
TEST_F(Section_Dialogs, APhaseAddedStartsWithRightAnglesAnAutomaticWeightAndThePatternsData) {
  ASSERT_FALSE(Run({"pelquin"}, {"menu 40006", "button 1004", "button 1138", "button 1022", "tab 1441 2", "radio 1153",
                                 "button 1", "button 1", "button 1005", "button 1138", "button 1283"}));
  const ks::Model_Type& model = e_->Run->Model;
  ASSERT_EQ(model.NPHASE, 1);
  EXPECT_EQ(model.Pattern_Data_Set(1).Items.Job, ks::Data_Job::X_Rays);
  const auto& cell = model.Phase_Pattern_Data(1, 1).Pattern_Cell;
  EXPECT_EQ(cell[3], 90.0f);
  EXPECT_EQ(cell[4], 90.0f);
  EXPECT_EQ(cell[5], 90.0f);
  EXPECT_EQ(model.Phase_Pattern_Data(1, 1).Items.Jtyp, ks::Data_Job::X_Rays);
  kit::Select_Dialog(Dialog_Phases_Info);
  EXPECT_EQ(kit::Get_Radio(1205), 1205);  // "Calculated automatically"
  EXPECT_EQ(kit::Get_Field_State(1268), kit::Field_State::Disabled);
  kit::Select_Dialog(216);
  EXPECT_EQ(kit::Get_Radio(1301), 1301);  // "X-Ray"
}

TEST_F(Section_Dialogs, PhaseAddedAfterADeletionStartsFromTheDefaults) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // Delete corundum (silicon moves to 1), then add a phase in the slot silicon left.
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"}, {"button 1005", "button 1139", "button 1138"}));
  const ks::Model_Type& model = e_->Run->Model;
  EXPECT_EQ(model.NPHASE, 2);
  EXPECT_EQ(orvl::Trim_Text(model.Phase_Data_Set(1).Name), "Si");
  EXPECT_EQ(model.NATM(1), 1);
  EXPECT_EQ(orvl::Trim_Text(model.Phase_Data_Set(2).Name), "");
  EXPECT_EQ(model.NATM(2), 0);
  EXPECT_EQ(orvl::Trim_Text(model.Phase_Data_Set(2).Space_Group_Symbol), "");
  kit::Select_Dialog(Dialog_Phases_Info);
  EXPECT_EQ(kit::Get_Text(1239), "");
  EXPECT_EQ(kit::Dialog_Title(Dialog_Phases_Info), "Phase Information: Phase 2");
}

TEST_F(Section_Dialogs, ContributionClearedOnOneAndTheOtherPageStoredOnTabChange) {
  Example("corundum_silicon_neutron", "al2o3_si");
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"},
                   {"button 1004", "button 1138", "button 1", "button 1005", "button 1283", "check 1300 off",
                    "tab 1170 2", "check 1300 on", "radio 1302", "option 1307 7", "button 1", "button 1"}));
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const ks::Model_Type& model = e_->Run->Model;
  EXPECT_EQ(model.Phase_Pattern_Data(1, 1).Items.Contribution, 0);
  EXPECT_EQ(model.Phase_Pattern_Data(1, 2).Items.Contribution, 1);
  EXPECT_EQ(ks::Code_Number(model.Phase_Pattern_Data(1, 2).Items.Jtyp), 1);
  EXPECT_EQ(model.Phase_Pattern_Data(1, 2).Items.Npr, ks::Shape_Of(5));
}

TEST_F(Section_Dialogs, SymbolModeStoresTheGroupsCountAndCentre) {
  Example("corundum_silicon_neutron", "al2o3_si");
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"}, {"button 1005", "button 1232", "field 1233 P 1", "button 1"}));
  const ks::Phase_Items_Type& it = e_->Run->Model.Phase_Data_Set(1).Items;
  EXPECT_EQ(orvl::Trim_Text(e_->Run->Model.Phase_Data_Set(1).Space_Group_Symbol), "P 1");
  EXPECT_EQ(it.Nsym, 1);
  EXPECT_EQ(it.Cen, 1);
  EXPECT_EQ(it.Isy, ks::Symmetry_Input::Symbol);
}

TEST_F(Section_Dialogs, SymbolOfCorundumListsItsOperators) {
  Example("corundum_silicon_neutron", "al2o3_si");
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"}, {"button 1005", "button 1232"}));
  kit::Select_Dialog(Page_Operators);
  std::int32_t n = 0;
  kit::Get_Integer(1234, n);
  EXPECT_EQ(n, 6);
  EXPECT_TRUE(kit::Get_Check(1238));
  EXPECT_EQ(kit::Get_Option(1235), 9);  // -3m1: R -3 c on hexagonal axes
  EXPECT_EQ(kit::Grid_Rows(1237), 3);
  EXPECT_EQ(kit::Get_Cell_Text(1237, 2, 1), "x,y,z");
  EXPECT_EQ(kit::Get_Cell_State(1237, 2, 1), kit::Field_State::Read_Only);
}

TEST_F(Section_Dialogs, UserOperatorsWithMagneticMatricesBecomeTheBlockLines) {
  Example("corundum_silicon_neutron", "al2o3_si");
  std::vector<std::string> script = {"button 1005", "option 1270 2", "button 1232", "option 1236 2", "field 1234 3"};
  const char* ops[] = {"x,y,z", "-y,x-y,z", "-x+y,-x,z"};
  for (std::int32_t o = 1; o <= 3; ++o) {
    const std::int32_t column = o % 2 == 1 ? 2 : 5;
    script.push_back("cell 1237 " + std::to_string(column) + " " + std::to_string((o + 1) / 2) + " " + ops[o - 1]);
  }
  script.insert(script.end(), {"tab 1216 2", "field 1240 1", "cell 1241 2 1 u,v,w", "cell 1241 3 1 0",
                               "cell 1241 2 2 u,-v,w", "cell 1241 3 2 0.25", "cell 1241 2 3 -u,-v,w"});
  // The phase of the last matrix is missing: the dialog says so and stays; then a matrix in
  // x, y, z, which the reader does not take, is named; then the matrices are right.
  script.insert(script.end(), {"button 1", "answer ok", "cell 1241 3 3 0.5", "cell 1241 2 2 x,-y,z", "button 1",
                               "answer ok", "cell 1241 2 2 u,-v,w", "button 1", "button 1"});
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"}, script));
  EXPECT_TRUE(Recorded("Symmetry Operators undefined")) << Record_Text();
  EXPECT_TRUE(Recorded("The MSYM text x,-y,z, 0.250 of operator 2 cannot be read")) << Record_Text();
  const ks::Phase_Data_Type& d = e_->Run->Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Jbt, ks::Phase_Kind::Magnetic);
  EXPECT_EQ(d.Items.Isy, ks::Symmetry_Input::Magnetic_Operators);
  EXPECT_EQ(d.Items.Nsym, 3);
  EXPECT_EQ(d.Items.Ireps, 1);
  ASSERT_EQ(d.Items.N_Symmetry_Lines, 6);
  const std::vector<std::string> lines = {"SYMM x,y,z",    "MSYM u,v,w, 0.000",   "SYMM -y,x-y,z",
                                          "MSYM u,-v,w, 0.250", "SYMM -x+y,-x,z", "MSYM -u,-v,w, 0.500"};
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(d.Symmetry_Lines[k], lines[k]) << k;
  // Saved and read back by the refinement program's reader: the same block.
  Save_Pcr_File(*e_);
  auto saved = Saved();
  const ks::Phase_Data_Type& r = saved->Model.Phase_Data_Set(1);
  EXPECT_EQ(r.Items.Isy, ks::Symmetry_Input::Magnetic_Operators);
  EXPECT_EQ(r.Items.Nsym, 3);
  EXPECT_EQ(r.Items.Ireps, 1);
  ASSERT_EQ(r.Items.N_Symmetry_Lines, 6);
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(orvl::Trim_Text(r.Symmetry_Lines[k]), lines[k]) << k;
}

TEST_F(Section_Dialogs, TooManyOperatorLinesAreRefused) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // 384 operators with 12 magnetic and 8 displacement matrices each would take 8064 lines,
  // more than the block of a phase holds: refused before a cell is read.
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"},
                   {"button 1005", "option 1270 12", "button 1232", "option 1236 2", "field 1234 384", "tab 1216 2",
                    "field 1240 12", "field 1249 8", "button 1", "answer ok"}));
  EXPECT_TRUE(Recorded("would hold 8064 lines")) << Record_Text();
  EXPECT_EQ(e_->Run->Model.Phase_Data_Set(1).Items.Isy, ks::Symmetry_Input::Symbol);
}

TEST_F(Section_Dialogs, EndToEndSecondPatternCorundumAloneRetypedGroupReadByKs2k) {
  Example("corundum_silicon_neutron", "al2o3_si");
  Write_All("al2o3_si.irf", "Neutron diffractometer\n 0.256 -0.16 0.325 0.0 0.0 0.0\n");
  // A second measurement of its own (two patterns that name one file read it on).
  fs::copy_file("al2o3_si.dat", "al2o3_second.dat");
  ASSERT_TRUE(Edit({// a second pattern with its data file and resolution file
                    "button 1004", "button 1138", "button 1022", "field 1099 al2o3_second.dat", "radio 1145", "tab 1441 2",
                    "radio 1154", "field 1159 1.594", "field 1160 1.594", "field 1161 0", "tab 1441 3",
                    "radio 1162", "field 1165 10", "field 1166 130", "field 1167 0.05", "option 1107 7", "button 1",
                    "button 1039", "radio 1295", "field 1185 al2o3_si.irf", "button 1", "button 1",
                    // silicon deleted, the symbol of corundum retyped
                    "button 1005", "button 1141", "button 1139", "button 1232", "field 1233 R -3 2/c", "button 1246",
                    "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  const ks::Model_Type& model = saved->Model;
  const ks::Profile_Work_Type& profile_work = saved->Profile_Work;
  EXPECT_EQ(model.NPATTERNS, 2);
  EXPECT_EQ(model.NPHASE, 1);
  EXPECT_EQ(orvl::Trim_Text(model.Phase_Data_Set(1).Name), "Al2O3");
  EXPECT_EQ(orvl::Trim_Text(model.Phase_Data_Set(1).Space_Group_Symbol), "R -3 2/c");
  EXPECT_EQ(model.Phase_Data_Set(1).Space_Group.Multiplicity, 36);
  EXPECT_EQ(model.NATM(1), 2);
  EXPECT_EQ(model.Pattern_Data_Set(2).Data_File, "al2o3_second");
  EXPECT_EQ(model.Pattern_Data_Set(2).Items.Res, ks::Resolution_Kind::Widths_Linear);
  EXPECT_EQ(model.Pattern_Data_Set(2).Items.Job, ks::Data_Job::Neutrons);
  EXPECT_EQ(profile_work.RESOLUTION_DATA(2).Title, "Neutron diffractometer");
}

}  // namespace

namespace {

using namespace section_test;

TEST_F(Section_Dialogs, ComplexBasisFunctionsOfAMagneticPhaseBecomeTheBlockLines) {
  Example("corundum_silicon_neutron", "al2o3_si");
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"},
                   {"button 1005", "option 1270 2", "button 1232", "option 1236 3", "field 1234 2", "cell 1237 2 1 x,y,z",
                    "cell 1237 5 1 -x,-y,z", "tab 1216 3", "field 1250 1", "check 1252 on", "field 1251 1",
                    "cell 1243 2 1 1 0 0", "cell 1243 2 2 0 1 0", "cell 1243 2 3 -1 0", "cell 1243 2 4 0 -1 0",
                    "cell 1244 2 1 2", "button 1", "answer ok", "cell 1243 2 3 -1 0 0", "button 1"}));
  // A basis function of two numbers for one atomic basis function of three is named.
  EXPECT_TRUE(Recorded("The BASR text -1 0 of operator 2 does not hold the 3 numbers")) << Record_Text();
  const ks::Phase_Data_Type& d = e_->Run->Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.Isy, ks::Symmetry_Input::Basis_Functions);
  EXPECT_EQ(d.Items.Ireps, -1);
  EXPECT_EQ(d.Items.N_Bas, 1);
  EXPECT_EQ(d.Basis_Imaginary[0], 1);
  ASSERT_EQ(d.Items.N_Symmetry_Lines, 6);
  const std::vector<std::string> lines = {"SYMM x,y,z", "BASR 1 0 0", "BASI 0 1 0", "SYMM -x,-y,z", "BASR -1 0 0",
                                          "BASI 0 -1 0"};
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(d.Symmetry_Lines[k], lines[k]) << k;
}

TEST_F(Section_Dialogs, NewSymbolOfAProfileMatchingPhaseGeneratesItsReflections) {
  Example("corundum_silicon_neutron", "al2o3_si");
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"}, {"button 1005", "option 1270 4", "button 1232", "field 1233 R -3 m",
                                                 "button 1"}));
  // The reflections of the old group no longer hold: they are generated from the new symbol.
  EXPECT_EQ(e_->Run->Model.Phase_Pattern_Data(1, 1).Items.Irf, ks::Reflection_List::Generated);
  EXPECT_EQ(e_->Run->Model.Phase_Data_Set(1).Items.Nsym, 6);
}

TEST_F(Section_Dialogs, DisplacementMatricesOfAModulatedPhaseAreSavedAndRead) {
  Example("corundum_silicon_neutron", "al2o3_si");
  ASSERT_TRUE(Edit({"button 1005", "option 1270 12", "button 1232", "option 1236 2", "field 1234 1",
                    "cell 1237 2 1 x,y,z", "tab 1216 2", "field 1240 1", "cell 1241 2 1 u,v,w", "cell 1241 3 1 0",
                    "field 1249 1", "cell 1242 2 1 u,v,w", "cell 1242 3 1 0", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const ks::Phase_Data_Type& d = e_->Run->Model.Phase_Data_Set(1);
  EXPECT_EQ(d.Items.N_Symmetry_Lines, 3);
  EXPECT_EQ(d.Symmetry_Lines[2], "DSYM u,v,w, 0.000");
  EXPECT_EQ(d.DepMat, 1);
  auto saved = Saved();
  EXPECT_EQ(saved->Model.Phase_Data_Set(1).DepMat, 1);
  EXPECT_EQ(saved->Model.Phase_Data_Set(1).Items.Nsym, 1);
}

}  // namespace

namespace {

using namespace section_test;

TEST_F(Section_Dialogs, SymbolThatBuildsNoGroupIsRefusedAndTheDialogStays) {
  Example("corundum_silicon_neutron", "al2o3_si");
  ASSERT_FALSE(Run({"pelquin", "al2o3_si.pcr"},
                   {"button 1005", "button 1232", "field 1233 Q 9 z", "button 1", "answer ok", "button 2"}));
  EXPECT_TRUE(Recorded("The space group Q 9 z cannot be built")) << Record_Text();
  const ks::Phase_Data_Type& d = e_->Run->Model.Phase_Data_Set(1);
  EXPECT_EQ(orvl::Trim_Text(d.Space_Group_Symbol), "R -3 c");
  EXPECT_EQ(d.Items.Nsym, original_->Model.Phase_Data_Set(1).Items.Nsym);
}

}  // namespace
