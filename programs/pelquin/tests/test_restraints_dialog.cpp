// Tests of the restraints dialog driven headless: range limits and linear restraints chosen
// by parameter name, soft restraints on the phase the spins choose, the refusals of rows
// and counts that the model cannot hold, and what the refinement program reads back.
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

// The first test checks the pure conversions between rotation numbers, list entries and row
// labels; the others run the restraints dialog on one two-phase example. They use Edit and read
// the saved file back, or change the model in memory and call RESTRAINTS_DIALOG directly. In the
// second way a script ending in OK lets the call return, while one that runs out makes it throw
// with the dialog still open for inspection. Entry_Of needs the example to be chosen first,
// because it opens the file named by code_.
TEST(Restraint_Rows, RotationEntriesAndRowLabels) {
  const struct {
    std::int32_t rotation, entry;
  } cases[] = {{1, 3}, {24, 26}, {-2, 4}, {25, 28}, {-26, 29}, {36, 39}, {0, 1}, {37, 1}};
  for (const auto& c : cases) EXPECT_EQ(Rotation_Entry(c.rotation), c.entry) << c.rotation;
  for (std::int32_t entry : {1, 2, 27}) EXPECT_EQ(Rotation_Of_Entry(entry), 0) << entry;
  EXPECT_EQ(Rotation_Of_Entry(29), 26);
  EXPECT_EQ(Rotation_Of_Entry(26), 24);
  EXPECT_EQ(Relation_Label(1), "Relation # 1");
  EXPECT_EQ(Relation_Label(99), "Relation #99");
  EXPECT_EQ(Relation_Label(100), "Relation #**");
}

// Adds the lookup from a parameter's name to its place in the dialog's choice list, so scripts
// need not hard-code positions that depend on which parameters the example refines.
class Restraints : public Section_Dialogs {
 protected:
  /// The entry of the list of refined parameters that names `name` (the list the dialog builds).
  std::int32_t Entry_Of(const std::string& name) {
    Start_Kit({"pelquin"}, {});
    e_->State.Code = code_;
    Open_Pcr_File(*e_);
    // The list opens with a blank entry, and entries count from 1, so the blank is entry 1 and the
    // first name is entry 2.
    std::vector<std::string> list = {""};
    // The four groups are built and then joined in the same order; a different order would shift
    // the entries and select other parameters.
    for (const char* k : {"glb", "xl", "par", "nvk"}) Build_Refined_Names(*e_, k);
    for (const auto* v : {&e_->Cells.Names_Gl, &e_->Cells.Names_Xl, &e_->Cells.Names_Pa, &e_->Cells.Names_Nv})
      list.insert(list.end(), v->begin(), v->end());
    kit::Close_Kit();
    // The index counts from 0 and the entry from 1, so a name at index 5 is returned as entry 6.
    for (std::size_t i = 1; i < list.size(); ++i)
      if (orvl::Trim_Text(list[i]) == name) return static_cast<std::int32_t>(i) + 1;
    // Zero means that the name is not in the list. Callers require more than 1, which also rules
    // out the blank entry.
    return 0;
  }
};

TEST_F(Restraints, DistanceRestraintsGoToThePhaseTheSpinChooses) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // Cells are addressed as column, then row. The phase is set to 2 before the count and the rows
  // are entered, so they belong to that phase. Row 2 leaves its translation empty and ticks column
  // 4.
  ASSERT_TRUE(Edit({"button 1006", "tab 1508 3", "field 1507 2", "field 1256 2", "cell 1320 1 1 Si", "cell 1320 2 1 Si",
                    "cell 1320 3 1 3", "cell 1320 5 1 0.25 0.25 0.25", "cell 1320 6 1 2.3517", "cell 1320 7 1 0.01",
                    "cell 1320 1 2 Si", "cell 1320 2 2 Si", "cell 1320 3 2 4", "cell 1320 4 2 on",
                    "cell 1320 6 2 3.8403", "cell 1320 7 2 0.02", "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Phase_Data_Type& si = saved->Model.Phase_Data_Set(2);
  ASSERT_EQ(si.Items.Dis, 2) << Read_All("al2o3_si.pcr");
  EXPECT_EQ(saved->Model.Phase_Data_Set(1).Items.Dis, 0);
  EXPECT_EQ(orvl::Trim_Text(si.Soft_Distance[0].Label[1]), "Si");
  // Entry 3 is rotation 1, as entries up to 26 lie two above the rotation number.
  EXPECT_EQ(si.Soft_Distance[0].ITnum, 1);
  EXPECT_FLOAT_EQ(si.Soft_Distance[0].Translation[2], 0.25f);
  EXPECT_NEAR(si.Soft_Distance[0].Distance, 2.3517f, 1e-4);
  // Entry 4 is rotation 2, and the tick in column 4 makes it negative: -2.
  EXPECT_EQ(si.Soft_Distance[1].ITnum, -2);
  // The translation left empty in row 2 is stored as zeros.
  EXPECT_EQ(si.Soft_Distance[1].Translation, (std::array<float, 3>{0, 0, 0}));
  EXPECT_NEAR(si.Soft_Distance[1].Sigma, 0.02f, 1e-5);
  EXPECT_FALSE(Recorded("Information Message")) << Record_Text();
}

TEST_F(Restraints, LimitsAndLinearRestraintsAreStoredByParameterNumber) {
  Example("corundum_silicon_neutron", "al2o3_si");
  const std::int32_t scale = Entry_Of("Scale_ph1_pat1"), zero = Entry_Of("Zero_pat1");
  ASSERT_GT(scale, 1);
  ASSERT_GT(zero, 1);
  const std::string s = std::to_string(scale), z = std::to_string(zero);
  // The cells take list entries, not parameter numbers. In the linear restraint, coefficient and
  // parameter alternate from column 5, so term k uses columns 2k + 3 and 2k + 4: 5 and 6, then 7
  // and 8.
  ASSERT_TRUE(Edit({"button 1006", "field 1214 1", "cell 1215 1 1 " + s, "cell 1215 2 1 1.5", "cell 1215 3 1 9.5",
                    "cell 1215 4 1 0.1", "tab 1508 2", "field 1371 1", "cell 1427 1 1 sum", "cell 1427 2 1 2",
                    "cell 1427 3 1 4.0", "cell 1427 4 1 0.01", "cell 1427 5 1 1", "cell 1427 6 1 " + s,
                    "cell 1427 7 1 -1", "cell 1427 8 1 " + z, "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Model_Type& model = saved->Model;
  const ks::Lsq_Work_Type& lsq = saved->Lsq;
  // The parameter number is the code's whole part divided by ten in integers, with the sign
  // dropped: a code of 21.0 gives 21 / 10 = 2.
  const std::int32_t scale_number = static_cast<std::int32_t>(std::fabs(original_->Model.PHASE_PARAMS(1, PS::Scale, 1).Code)) / 10;
  const std::int32_t zero_number = static_cast<std::int32_t>(std::fabs(original_->Model.GLOBAL_PARAMS(1, 1).Code)) / 10;
  ASSERT_EQ(model.RUN_ITEMS.Nre, 1) << Read_All("al2o3_si.pcr");
  EXPECT_EQ(lsq.ILI(1), scale_number);
  // The limits are indexed by parameter number, not by the row of the relation; ILI links the two.
  EXPECT_FLOAT_EQ(lsq.VLIM1(scale_number), 1.5f);
  EXPECT_FLOAT_EQ(lsq.VLIM2(scale_number), 9.5f);
  ASSERT_EQ(model.RUN_ITEMS.NLI, 1);
  const ks::Linear_Restraint_Type& l = model.RUN_ITEMS.Linear_Restraints[0];
  EXPECT_EQ(orvl::Trim_Text(l.Identifier), "sum");
  EXPECT_EQ(l.Count, 2);
  EXPECT_EQ(l.Parameter[0], scale_number);
  EXPECT_EQ(l.Parameter[1], zero_number);
  EXPECT_FLOAT_EQ(l.Coefficient[1], -1.0f);
  // Opened again, the rows show the parameters chosen.
  kit::Close_Kit();
  EXPECT_FALSE(Run({"pelquin", "al2o3_si.pcr"}, {"button 1006"}));
  kit::Select_Dialog(Page_Limits);
  // The cell shows the list entry again, although the file holds the parameter number.
  EXPECT_EQ(kit::Get_Cell_Option(1215, 1, 1), scale);
  EXPECT_EQ(kit::Row_Label(1215, 1), "Relation # 1");
  kit::Select_Dialog(Page_Linear);
  EXPECT_EQ(kit::Get_Cell_Option(1427, 8, 1), zero);
  // Column 9 would be the coefficient of a third term, and the restraint has two, so it cannot be
  // edited.
  EXPECT_EQ(kit::Get_Cell_State(1427, 9, 1), kit::Field_State::Read_Only);
}

TEST_F(Restraints, RowsAndCountsTheModelCannotHoldAreRefused) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // A relation without a variable, then 31 linear restraints: each OK is refused and the
  // dialog stays open until Cancel.
  EXPECT_TRUE(Edit({"button 1006", "field 1214 1", "cell 1215 2 1 1", "cell 1215 3 1 2", "cell 1215 4 1 0", "button 1",
                    "answer ok", "field 1214 0", "tab 1508 2", "field 1371 31", "button 1", "answer ok", "button 2"}))
      << failure_;
  EXPECT_TRUE(Recorded("There are some fields undefined")) << Record_Text();
  const auto saved = Saved();
  EXPECT_EQ(saved->Model.RUN_ITEMS.NLI, 0);
}

TEST_F(Restraints, RotationsAndTranslationsThatNameNothingAreRefused) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // Each round mends the previous mistake and makes another: entry 27 names no rotation, then the
  // translation has two numbers instead of three, then column 7 is blank. The last OK has a
  // complete row and is accepted.
  EXPECT_TRUE(Edit({"button 1006", "tab 1508 3", "field 1256 1", "cell 1320 1 1 Al", "cell 1320 2 1 O",
                    "cell 1320 3 1 27", "cell 1320 6 1 1.9", "cell 1320 7 1 0.01", "button 1", "answer ok",
                    "cell 1320 3 1 3", "cell 1320 5 1 0.1 0.2", "button 1", "answer ok", "cell 1320 5 1 0 0 1",
                    "cell 1320 7 1 ", "button 1", "answer ok", "cell 1320 7 1 0.01", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Option no valid")) << Record_Text();
  EXPECT_TRUE(Recorded("Three reals are expected")) << Record_Text();
  EXPECT_TRUE(Recorded("There are some fields undefined")) << Record_Text();
  const auto saved = Saved();
  ASSERT_EQ(saved->Model.Phase_Data_Set(1).Items.Dis, 1);
  EXPECT_EQ(saved->Model.Phase_Data_Set(1).Soft_Distance[0].Translation, (std::array<float, 3>{0, 0, 1}));
}

TEST_F(Restraints, ThePageOfTheOtherKindKeepsItsRestraints) {
  Example("corundum_silicon_neutron", "al2o3_si");
  // The script is given before the model is altered. It moves from phase 1 to phase 2 and presses
  // OK, so both phases pass through the dialog.
  Start_Kit({"pelquin"}, {"tab 1508 3", "field 1507 2", "button 1"});
  e_->State.Code = code_;
  Open_Pcr_File(*e_);
  ks::Model_Type& model = e_->Run->Model;
  ks::Phase_Data_Type& si = model.Phase_Data_Set(2);
  // Each phase gets a restraint of the kind its own page does not offer: an angle on a magnetic
  // phase and a moment on a phase that is not magnetic.
  si.Items.Jbt = ks::Phase_Kind::Magnetic;
  si.Items.Ang = 1;
  si.Soft_Angle[0].Label = {"Si", "Si", "Si"};
  si.Soft_Angle[0].Angle = 109.47f;
  ks::Phase_Data_Type& al = model.Phase_Data_Set(1);
  al.Items.Mom = 1;
  al.Soft_Moment[0].Label = "Al";
  al.Soft_Moment[0].Moment = 1.5f;
  RESTRAINTS_DIALOG(*e_);
  // The disabled page must not write back an empty count when the phase is left or OK is pressed.
  EXPECT_EQ(si.Items.Ang, 1);
  EXPECT_FLOAT_EQ(si.Soft_Angle[0].Angle, 109.47f);
  EXPECT_EQ(al.Items.Mom, 1);
  EXPECT_FLOAT_EQ(al.Soft_Moment[0].Moment, 1.5f);
}

TEST_F(Restraints, ThePagesFollowThePhaseAndItsKind) {
  Example("corundum_silicon_neutron", "al2o3_si");
  Start_Kit({"pelquin"}, {"tab 1508 3", "field 1507 2"});
  e_->State.Code = code_;
  Open_Pcr_File(*e_);
  ks::Model_Type& model = e_->Run->Model;
  // Phase 1 gets a distance restraint so that the empty grid checked below can only be that of
  // phase 2.
  model.Phase_Data_Set(1).Items.Dis = 1;
  model.Phase_Data_Set(1).Soft_Distance[0].Label = {"Al", "O"};
  model.Phase_Data_Set(1).Soft_Distance[0].ITnum = -26;
  model.Phase_Data_Set(2).Items.Jbt = ks::Phase_Kind::Conical_Negative;
  // The script stops after choosing phase 2, so the dialog stays open there.
  EXPECT_THROW(RESTRAINTS_DIALOG(*e_), kit::Kit_Failure);
  kit::Select_Dialog(Dialog_Restraints);
  EXPECT_EQ(kit::Get_Page_State(1508, 4), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Page_State(1508, 5), kit::Field_State::Enabled);
  kit::Select_Dialog(Page_Distances);
  EXPECT_EQ(kit::Get_Text(1254), orvl::Trim_Text(model.Phase_Data_Set(2).Name));
  EXPECT_EQ(kit::Grid_Rows(1320), 0);
  kit::Close_Kit();
  // Phase 1 shows its stored rotation -26 as entry 29 with "C" ticked.
  Start_Kit({"pelquin"}, {});
  e_->State.Code = code_;
  Open_Pcr_File(*e_);
  // The file has been opened afresh, so the restraint is set again. Phase 2 also has its own kind
  // back, and no script line moves the dialog off phase 1.
  e_->Run->Model.Phase_Data_Set(1).Items.Dis = 1;
  e_->Run->Model.Phase_Data_Set(1).Soft_Distance[0].ITnum = -26;
  EXPECT_THROW(RESTRAINTS_DIALOG(*e_), kit::Kit_Failure);
  kit::Select_Dialog(Page_Distances);
  EXPECT_EQ(kit::Get_Cell_Option(1320, 3, 1), 29);
  EXPECT_TRUE(kit::Get_Cell_Check(1320, 4, 1));
  kit::Select_Dialog(Dialog_Restraints);
  // Phase 1 is not magnetic, so the two pages have the opposite states to those seen for the
  // conical phase.
  EXPECT_EQ(kit::Get_Page_State(1508, 4), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Page_State(1508, 5), kit::Field_State::Disabled);
}

}  // namespace
