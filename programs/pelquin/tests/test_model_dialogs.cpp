// Tests of the instrument, integrated-intensity, further-parameter, peak-shift and size and
// strain dialogs: values and codes saved and read back by the refinement program's reader,
// the layouts by model, and the messages of undefined cells.
#include "programs/pelquin/model_dialogs.hpp"
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;
namespace GS = ks::Global_Slot;

// Two routes run through these tests. Example, Edit and Saved drive the whole editor by script and
// check the file read back. Open followed by a direct dialog call checks the model in memory,
// which lets a test plant values through S() before the dialog reads them.
class Model_Dialogs : public Section_Dialogs {
 protected:
  /// The editor on a copied example, for a dialog called directly.
  void Open(const std::string& folder, const std::string& code, std::vector<std::string> script) {
    // The order matters: the example must be in place before it is opened, the kit must be running
    // with its script before any dialog asks for input, and State.Code must be set before
    // Open_Pcr_File, which is given no file name of its own.
    Copy_Example(folder);
    Start_Kit({"pelquin"}, std::move(script));
    e_->State.Code = code;
    Open_Pcr_File(*e_);
  }
  // Looks the model up through e_->Run at each call, so it follows whatever run the editor holds.
  // A reference kept from it belongs to the run of that moment and is taken again after the file
  // is reopened.
  ks::Model_Type& S() { return e_->Run->Model; }
};

/// Script lines that fill rule `row` of a rules grid: n1..n5 = 1 0 1 2 1 and the parameter.
void Add_Rule(std::vector<std::string>& script, std::int32_t grid, std::int32_t row, const char* value) {
  // The five numbers are the same for every rule, so a test can tell a stored rule by its fourth
  // number, 2, and tell rules apart only by row and parameter.
  const char* n[5] = {"1", "0", "1", "2", "1"};
  const std::string at = " " + std::to_string(row) + " ";
  // A cell line gives grid, column, row, then text. Add_Rule(script, 1277, 2, "0.25") pushes "cell
  // 1277 1 2 1" up to "cell 1277 5 2 1", then "cell 1277 6 2 0.25".
  for (std::int32_t c = 1; c <= 5; ++c)
    script.push_back("cell " + std::to_string(grid) + " " + std::to_string(c) + at + n[c - 1]);
  script.push_back("cell " + std::to_string(grid) + " 6" + at + value);
}

// ---- instrument ----

TEST_F(Model_Dialogs, InstrumentOfTwoThetaStoresZeroAndWavelength) {
  Example("pbso4_xray", "pbso4");
  // Values sit in the odd columns of grid 1415 and their refinement ticks in the even column to
  // the right: 1 and 2 for the zero, 7 and 8 for the wavelength. The first "button 1" accepts the
  // instrument dialog, the second the dialog beneath it.
  ASSERT_TRUE(Edit({"button 1030", "button 1127", "cell 1415 1 1 -0.0125", "cell 1415 7 1 1.5406",
                    "cell 1415 8 1 on", "cell 1415 2 1 off", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Zero, 1).Value, -0.0125f);
  EXPECT_FALSE(Refined(s.GLOBAL_PARAMS(GS::Zero, 1)));
  EXPECT_FLOAT_EQ(s.GLOBAL_PARAMS(GS::Lambda, 1).Value, 1.5406f);
  EXPECT_TRUE(Refined(s.GLOBAL_PARAMS(GS::Lambda, 1)));
  EXPECT_TRUE(Recorded("title 131 Instrumental Parameters Refinement: Pattern  1")) << Record_Text();
}

TEST_F(Model_Dialogs, InstrumentKeepsACheckedCodeAndTheBankAngleHasNone) {
  Open("spinel_tof_neutron", "spinel", {"button 1342", "button 1"});
  // The zero starts with a code, so ticking it again must not replace 31.5 by a fresh one. The
  // wavelength starts without a code and must stay so, because its tick, column 8, is read-only
  // for this time-of-flight pattern.
  S().GLOBAL_PARAMS(GS::Zero, 1).Code = 31.5f;
  S().GLOBAL_PARAMS(GS::Lambda, 1).Code = 0.0f;
  // Taken before the dialog runs, so the last check compares the angle after OK with the one the
  // file gave.
  const float bank = S().Pattern_Data_Set(1).Items.Bank_Angle;
  Dialog_RefPatInstrum(*e_, 1);
  EXPECT_FLOAT_EQ(S().GLOBAL_PARAMS(GS::Zero, 1).Code, 31.5f);
  EXPECT_GE(std::fabs(S().GLOBAL_PARAMS(GS::Dtt2, 1).Code), 1.0f);  // Refine All ticked it
  EXPECT_FLOAT_EQ(S().GLOBAL_PARAMS(GS::Lambda, 1).Code, 0.0f);
  EXPECT_NEAR(S().Pattern_Data_Set(1).Items.Bank_Angle, bank, 1e-3f);
}

TEST_F(Model_Dialogs, InstrumentCrossoverGridOnlyForTheCrossoverLaw) {
  Open("spinel_tof_neutron", "spinel", {});
  // With no script lines left the kit throws while the dialog is still built. Tests use this to
  // inspect a dialog as it opens: expect the throw, select the dialog, then read its fields.
  EXPECT_THROW(Dialog_RefPatInstrum(*e_, 1), kit::Kit_Failure);
  kit::Select_Dialog(Dialog_Instrument);
  EXPECT_EQ(kit::Get_Field_State(1416), kit::Field_State::Hidden);
  EXPECT_EQ(kit::Get_Text(1345), "T.O.F. (TOF vs D_Spacing -> quadratic)");
  EXPECT_EQ(kit::Get_Cell_State(1415, 8, 1), kit::Field_State::Read_Only);
  // The throw left the first dialog standing, so the kit is closed before another script starts.
  // The example is already copied and only has to be opened again.
  kit::Close_Kit();
  Start_Kit({"pelquin"}, {"cell 1416 1 1 3.5", "cell 1416 2 1 on", "cell 1416 9 1 0.75", "button 1"});
  e_->State.Code = "spinel";
  Open_Pcr_File(*e_);
  // Set after the file is opened and before the dialog is, since the dialog chooses its grids from
  // the model it finds. With this law the script can type into grid 1416, which was hidden above.
  S().Pattern_Data_Set(1).Items.Npr = ks::Peak_Shape::Back_To_Back_Crossover;
  Dialog_RefPatInstrum(*e_, 1);
  EXPECT_FLOAT_EQ(S().GLOBAL_PARAMS(GS::Zerot, 1).Value, 3.5f);
  // A parameter that had no code gets 1.0 when its cell is ticked, unlike the existing 31.5 of the
  // test before, which was kept.
  EXPECT_FLOAT_EQ(S().GLOBAL_PARAMS(GS::Zerot, 1).Code, 1.0f);
  EXPECT_FLOAT_EQ(S().GLOBAL_PARAMS(GS::Width, 1).Value, 0.75f);
}

TEST_F(Model_Dialogs, InstrumentUndefinedCellKeepsTheDialogOpen) {
  // The first OK meets the "x" and raises the message that "answer ok" dismisses. The dialog is
  // then still there to take "button 2", which leaves it.
  Open("pbso4_xray", "pbso4", {"cell 1415 3 1 x", "button 1", "answer ok", "button 2"});
  Dialog_RefPatInstrum(*e_, 1);
  EXPECT_TRUE(Recorded("Some fields are undefined")) << Record_Text();
}

// ---- integrated intensities ----

TEST_F(Model_Dialogs, IntensitiesStoreTheSixthScaleInItsSlot) {
  Example("pyrite_single_crystal_neutron", "pyrite");
  // The sixth scale is in column 2 * 6 - 1 = 11 with its tick in 12, and is stored in slot Pref1
  // rather than beside the other scales. Column 3 of grid 1369 is the second extinction value,
  // slot Ext1 + 1.
  ASSERT_TRUE(Edit({"button 1030", "button 1271", "cell 1359 11 1 0.875", "cell 1359 12 1 on", "cell 1369 3 1 0.125",
                    "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  EXPECT_TRUE(Recorded("title 194 Integrate Intensities: Phase    1  Pattern  1")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Pref1, 1).Value, 0.875f);
  EXPECT_TRUE(Refined(s.PHASE_PARAMS(1, PS::Pref1, 1)));
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Ext1 + 1, 1).Value, 0.125f);
  // The expected changes are copied into the original model, so an empty difference proves that
  // nothing else moved. The scale is copied whole because its code changed too; for the extinction
  // only the value was typed.
  ks::Model_Type& o = original_->Model;
  o.PHASE_PARAMS(1, PS::Pref1, 1) = s.PHASE_PARAMS(1, PS::Pref1, 1);
  o.PHASE_PARAMS(1, PS::Ext1 + 1, 1).Value = 0.125f;
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
}

TEST_F(Model_Dialogs, IntensitiesStopAtTheFirstUndefinedGroup) {
  Open("pyrite_single_crystal_neutron", "pyrite",
       {"cell 1267 4 1 none", "cell 1359 1 1 0.5", "button 1", "answer ok", "cell 1267 4 1 90", "cell 1369 13 1 ?",
        "button 1", "answer ok", "button 2"});
  // Guards the last check: if the example already had a scale of 0.5, finding 0.5 afterwards would
  // not show that the second OK stored it.
  const float scale = S().PHASE_PARAMS(1, PS::Scale, 1).Value;
  ASSERT_NE(scale, 0.5f);
  Dialog_RefPhaPatIntensities(*e_, 1, 1);
  // The messages are counted, because Recorded would be satisfied by one and could not show that
  // both OKs were refused.
  EXPECT_EQ(std::count_if(kit::Headless_Record().begin(), kit::Headless_Record().end(),
                          [](const std::string& l) { return l.find("Some fields are undefined") != std::string::npos; }),
            2);
  // The second OK stored the cell and the scales before it stopped at the extinction.
  EXPECT_FLOAT_EQ(S().PHASE_PARAMS(1, PS::Scale, 1).Value, 0.5f);
}

// ---- further parameters ----

TEST_F(Model_Dialogs, FurtherParametersRoundTrip) {
  Example("kso4_rigid_body_neutron", "kso4");
  // The count of 2 is accepted first with both rows still empty, which must be refused. The rows
  // are then filled in the same dialog: column 1 is the name, 2 the value, 3 the tick.
  ASSERT_TRUE(Edit({"button 1030", "button 1396", "field 1274 2", "button 1", "answer ok", "cell 1350 1 1 Chiral",
                    "cell 1350 2 1 0.25", "cell 1350 3 1 on", "cell 1350 1 2 Other", "cell 1350 2 2 1.5", "button 1",
                    "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Some fields are undefined")) << Record_Text();
  const auto saved = Saved();
  const ks::Phase_Data_Type& d = saved->Model.Phase_Data_Set(1);
  ASSERT_EQ(d.Items.Furth, 2);
  // Names and values are offset by one: the name of parameter n is at Further + n - 1 and its
  // value at Further + n. Parameter 2 has its name at Further + 1 and its value 1.5 at Further +
  // 2.
  EXPECT_EQ(orvl::Trim_Text(d.Further_Names[PS::Further]), "Chiral");
  EXPECT_EQ(orvl::Trim_Text(d.Further_Names[PS::Further + 1]), "Other");
  EXPECT_FLOAT_EQ(saved->Model.PHASE_PARAMS(1, PS::Further + 1, 1).Value, 0.25f);
  EXPECT_TRUE(Refined(saved->Model.PHASE_PARAMS(1, PS::Further + 1, 1)));
  EXPECT_FLOAT_EQ(saved->Model.PHASE_PARAMS(1, PS::Further + 2, 1).Value, 1.5f);
}

TEST_F(Model_Dialogs, FurtherParameterNamesLongerThanTheFileHoldsAreRefused) {
  // The name field of a further-parameter line holds 9 characters: a 10-character name is
  // refused and the dialog stays open; 9 characters are saved and read back whole.
  Example("kso4_rigid_body_neutron", "kso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1396", "field 1274 1", "cell 1350 1 1 Chirality1", "cell 1350 2 1 0.25",
                    "button 1", "answer ok", "cell 1350 1 1 Chirality", "button 1", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("The name of further parameter 1 is longer than 9 characters")) << Record_Text();
  const auto saved = Saved();
  const ks::Phase_Data_Type& d = saved->Model.Phase_Data_Set(1);
  ASSERT_EQ(d.Items.Furth, 1);
  EXPECT_EQ(orvl::Trim_Text(d.Further_Names[PS::Further]), "Chirality");
  // The value was typed before the refused OK and not again, so this also shows that the refusal
  // left the other cells as they were.
  EXPECT_FLOAT_EQ(saved->Model.PHASE_PARAMS(1, PS::Further + 1, 1).Value, 0.25f);
}

TEST_F(Model_Dialogs, FurtherParametersBelongToRigidBodies) {
  // The refinement program reads further parameters of rigid-body phases only: on another
  // phase they would be saved as refined parameters that no line of the file holds.
  Open("pbso4_xray", "pbso4", {"answer ok"});
  // The only script line answers the message. The call returns without a throw, so no dialog was
  // waiting for input, which the check on dialog 172 confirms.
  Dialog_RefPhaPatFurther(*e_, 1, 1);
  EXPECT_TRUE(Recorded("Further parameters are kept for rigid-body phases only")) << Record_Text();
  EXPECT_FALSE(Recorded("dialog 172 shown"));
}

TEST_F(Model_Dialogs, FurtherParametersOpenDisabledWithoutAny) {
  Open("kso4_rigid_body_neutron", "kso4", {});
  EXPECT_THROW(Dialog_RefPhaPatFurther(*e_, 1, 1), kit::Kit_Failure);
  kit::Select_Dialog(Dialog_Further);
  EXPECT_EQ(kit::Get_Field_State(1350), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Dialog_Title(Dialog_Further), "Futher Parameters: Phase    1 Pattern  1");
}

// ---- peak shifts ----

TEST_F(Model_Dialogs, ShiftsOfALaueClassRoundTrip) {
  Example("pbso4_xray", "pbso4");
  // Zeros are typed into the cells that have no value of interest, so that none is empty at OK.
  // "check 1386 on" becomes Sol = 1, and the fourth choice of 1284 is stored as model 103.
  ASSERT_TRUE(Edit({"button 1030", "button 1383", "check 1386 on", "cell 1259 1 1 0.01", "cell 1259 3 1 0", "cell 1259 5 1 0", "tab 1204 3",
                    "option 1284 4", "cell 1412 1 1 0.5", "cell 1412 2 1 on", "cell 1412 5 1 0.25",
                    "cell 1412 7 1 1.5", "cell 1412 8 1 on", "cell 1412 9 1 0", "cell 1412 11 1 0", "cell 1412 13 1 0",
                    "cell 1412 15 1 0", "cell 1412 17 1 2.5", "cell 1412 3 1 0", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  const ks::Phase_Items_Type& it = s.Phase_Data_Set(1).Items;
  EXPECT_EQ(it.Sol, 1);
  EXPECT_EQ(ks::Code_Number(it.ModS), 103);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Shift1, 1).Value, 0.01f);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Shift_Coefficients, 1).Value, 0.5f);
  EXPECT_TRUE(Refined(s.PHASE_PARAMS(1, PS::Shift_Coefficients, 1)));
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Shift_Coefficients + 2, 1).Value, 0.25f);
  // The grid row is split over two runs of slots: its first three values go to Shift_Coefficients,
  // the rest to Shift_Fourth_Order. Column 7 is the fourth value, offset 0; column 17 is the
  // ninth, offset 9 - 4 = 5.
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Shift_Fourth_Order, 1).Value, 1.5f);
  EXPECT_TRUE(Refined(s.PHASE_PARAMS(1, PS::Shift_Fourth_Order, 1)));
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Shift_Fourth_Order + 5, 1).Value, 2.5f);
}

TEST_F(Model_Dialogs, ShiftRulesEndAtTheFirstIncompleteRow) {
  std::vector<std::string> script = {"check 1386 on", "tab 1204 2"};
  // One rule alone is refused. The model code is minus the number of rules, and -1 already means
  // an axis, so a single rule would have no code of its own.
  Add_Rule(script, 1277, 1, "0.5");
  script.insert(script.end(), {"cell 1259 1 1 0", "cell 1259 3 1 0", "cell 1259 5 1 0", "button 1", "answer ok"});
  for (std::int32_t row : {2, 3, 5}) Add_Rule(script, 1277, row, "0.25");
  script.push_back("button 1");
  Open("pbso4_xray", "pbso4", script);
  Dialog_RefPhaPatShifts(*e_, 1, 1);
  EXPECT_TRUE(Recorded("Insufficient number of relations")) << Record_Text();
  // Row 4 is empty: rows 1 to 3 make the rules, row 5 is not read.
  EXPECT_EQ(ks::Code_Number(S().Phase_Data_Set(1).Items.ModS), -3);
  // Conditions count from 0 while grid rows count from 1: [0][3] is the fourth number of row 1,
  // and [4][0] below is the first number of row 5. The parameter of rule 3 is at
  // Shift_Coefficients + 2.
  EXPECT_EQ(S().Phase_Data_Set(1).Shift_Cond[0][3], 2);
  EXPECT_FLOAT_EQ(S().PHASE_PARAMS(1, PS::Shift_Coefficients + 2, 1).Value, 0.25f);
  EXPECT_EQ(S().Phase_Data_Set(1).Shift_Cond[4][0], 0);
}

TEST_F(Model_Dialogs, ShiftsOffStoreOnlyTheSwitchAndTheAxisKeepsItsForm) {
  Open("pbso4_xray", "pbso4", {"button 1"});
  EXPECT_EQ(S().Phase_Data_Set(1).Items.Sol, 0);
  Dialog_RefPhaPatShifts(*e_, 1, 1);
  EXPECT_EQ(S().Phase_Data_Set(1).Items.Sol, 0);
  EXPECT_EQ(ks::Code_Number(S().Phase_Data_Set(1).Items.ModS), 0);
  kit::Close_Kit();
  Start_Kit({"pelquin"}, {"button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  ks::Phase_Items_Type& it = S().Phase_Data_Set(1).Items;
  // The script presses OK and nothing else, so the axis must pass from the model into the dialog
  // and back with its form and direction unchanged.
  it.Sol = 1;
  it.ModS = static_cast<ks::Shift_Model>(1);
  it.Shift_Axis = {0.0f, 0.0f, 1.0f, 1.0f};
  Dialog_RefPhaPatShifts(*e_, 1, 1);
  EXPECT_EQ(ks::Code_Number(it.ModS), 1);
  EXPECT_FLOAT_EQ(it.Shift_Axis[2], 1.0f);
}

// A stored model opens the page of its form: an axis of either sign, the rules with one row
// per condition, a Laue class; a model the pages do not show (none, a coefficient file, a code
// no model names) leaves them disabled on the axis page.
TEST_F(Model_Dialogs, AStoredShiftModelOpensThePageOfItsForm) {
  struct Case {
    std::int32_t Code, Tab;
    bool Shown;
  };
  // The codes stand on both sides of the limits: -10 still opens the rules page and -11 does not,
  // 103 is a Laue class and 115 is not.
  for (const Case c : {Case{1, 1, true}, Case{-1, 1, true}, Case{-3, 2, true}, Case{-10, 2, true}, Case{103, 3, true},
                       Case{-102, 3, true}, Case{0, 1, false}, Case{2, 1, false}, Case{-11, 1, false}, Case{115, 1, false}}) {
    // Each pass ends with a dialog left standing by the throw, so the kit is closed before the
    // next example is opened.
    kit::Close_Kit();
    Open("pbso4_xray", "pbso4", {});
    ks::Phase_Data_Type& d = S().Phase_Data_Set(1);
    d.Items.Sol = 1;
    d.Items.ModS = ks::Shift_Model_Of(c.Code);
    // Every condition row is filled, whatever the code, so the number of rows shown can come only
    // from the code. Row r holds r as its first number: code -3 must show 1, 2, 3 and then blanks.
    for (std::int32_t row = 0; row < ks::N_SHIFT_CONDITIONS; ++row) d.Shift_Cond[static_cast<std::size_t>(row)] = {row + 1, 0, 0, 1, 0};
    EXPECT_THROW(Dialog_RefPhaPatShifts(*e_, 1, 1), kit::Kit_Failure) << c.Code;
    kit::Select_Dialog(Dialog_Shifts);
    EXPECT_EQ(kit::Get_Tab(shifts_fields::Id_Pages), c.Tab) << c.Code;
    EXPECT_EQ(kit::Get_Field_State(shifts_fields::Id_Pages) == kit::Field_State::Enabled, c.Shown) << c.Code;
    if (c.Tab != 2) continue;
    // The rules grid lies on a page that is a dialog of its own, so its cells are read with that
    // page selected.
    kit::Select_Dialog(Page_Shift_Rules);
    for (std::int32_t row = 1; row <= ks::N_SHIFT_CONDITIONS; ++row) {
      std::int64_t n1 = 0;
      EXPECT_EQ(kit::Get_Cell_Integer(shifts_fields::Id_Rules, 1, row, n1) ? n1 : 0, row <= -c.Code ? row : 0) << c.Code << " row " << row;
      // Blank rows are read on purpose, and the kit's error is cleared after each read so that
      // none carries over to the next.
      kit::Clear_Kit_Error();
    }
  }
}

TEST_F(Model_Dialogs, ShiftClassChangeRelabelsWithoutRefilling) {
  // The model is stored with class 101 and the script picks entry 14. The grid must then have the
  // new class's 8 columns, four pairs of value and tick, the fourth pair without a label.
  Open("pbso4_xray", "pbso4", {"check 1386 on", "tab 1204 3", "option 1284 14"});
  ks::Phase_Items_Type& it = S().Phase_Data_Set(1).Items;
  it.Sol = 1;
  it.ModS = static_cast<ks::Shift_Model>(101);
  EXPECT_THROW(Dialog_RefPhaPatShifts(*e_, 1, 1), kit::Kit_Failure);
  kit::Select_Dialog(Page_Shift_General);
  EXPECT_EQ(kit::Grid_Columns(Id_Shift_General), 8);
  EXPECT_EQ(kit::Column_Label(Id_Shift_General, 5), "D4_220");
  EXPECT_EQ(kit::Column_Label(Id_Shift_General, 7), " ");
}

// ---- size and strain ----

TEST_F(Model_Dialogs, SizeHarmonicsAndQuarticStrainRoundTrip) {
  Example("pbso4_xray", "pbso4");
  // Grid 1402 on the first page holds the strain values and grid 1391 on the second the size
  // values. In both, column 11 is the sixth value and lands five slots after the first: Str1 + 5
  // and LorSiz + 5.
  ASSERT_TRUE(Edit({"button 1030", "button 1346", "option 1413 2", "option 1310 4", "option 1392 4",
                    "cell 1402 1 1 0.125", "cell 1402 2 1 on", "cell 1402 3 1 0.25", "cell 1402 5 1 0", "cell 1402 7 1 0",
                    "cell 1402 9 1 0", "cell 1402 11 1 0.5", "tab 1208 2", "option 1255 4", "option 1393 6", "cell 1391 1 1 0.05",
                    "cell 1391 2 1 on", "cell 1391 3 1 0.01", "cell 1391 5 1 0", "cell 1391 7 1 0", "cell 1391 9 1 0",
                    "cell 1391 11 1 0.02", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Model_Type& s = saved->Model;
  const ks::Phase_Items_Type& it = s.Phase_Data_Set(1).Items;
  EXPECT_EQ(it.Str, ks::Size_Strain::Laue_Strain);
  // The code means a quartic form only together with Str checked above; strain model 3 is also the
  // number of a special model, used further down.
  EXPECT_EQ(ks::Strain_Model_Code(it), 3);
  EXPECT_EQ(ks::Code_Number(it.Size_Model), 18);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Str1, 1).Value, 0.125f);
  EXPECT_TRUE(Refined(s.PHASE_PARAMS(1, PS::Str1, 1)));
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Str2, 1).Value, 0.25f);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Str1 + 5, 1).Value, 0.5f);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::LorSiz, 1).Value, 0.05f);
  EXPECT_TRUE(Refined(s.PHASE_PARAMS(1, PS::LorSiz, 1)));
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::LorSiz + 1, 1).Value, 0.01f);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::LorSiz + 5, 1).Value, 0.02f);
}

TEST_F(Model_Dialogs, SizeRulesNeedTwoCompleteRows) {
  std::vector<std::string> script = {"tab 1208 2", "option 1255 3"};
  Add_Rule(script, 1387, 1, "0.5");
  script.insert(script.end(), {"button 1", "answer ok"});
  for (std::int32_t row : {2, 3}) Add_Rule(script, 1387, row, "0.5");
  script.push_back("button 1");
  Open("pbso4_xray", "pbso4", script);
  Dialog_RefPhaPatMicrostruct(*e_, 1, 1);
  EXPECT_TRUE(Recorded("Incorrect number of rules")) << Record_Text();
  // As with the shift rules, the code is minus the number of complete rows. Size_Cond[2].N[3] is
  // the fourth number of row 3, held here as a float.
  EXPECT_EQ(ks::Code_Number(S().Phase_Data_Set(1).Items.Size_Model), -3);
  EXPECT_FLOAT_EQ(S().Phase_Data_Set(1).Size_Cond[2].N[3], 2.0f);
  EXPECT_FLOAT_EQ(S().PHASE_PARAMS(1, PS::LorSiz + 2, 1).Value, 0.5f);
}

TEST_F(Model_Dialogs, StrainModeOfQuarticFormShowsZerosAndKeepsItsSlots) {
  // Str = 1 with 4/m: S_400, S_004, S_220, S_202 from slots 18-21; the strain grid shows
  // zeros and OK leaves slots 18-20 as the quartic values stored them.
  Open("pbso4_xray", "pbso4", {"cell 1402 1 1 0.75", "button 1"});
  ks::Phase_Items_Type& it = S().Phase_Data_Set(1).Items;
  it.Str = ks::Size_Strain::Laue_Strain;
  ks::Set_Strain_Model(it, 4);
  // A value is planted in one slot and a code in another, so that OK overwriting either part of a
  // slot would be noticed.
  S().PHASE_PARAMS(1, PS::Str1 + 3, 1).Value = 4.0f;
  S().PHASE_PARAMS(1, PS::Str1 + 1, 1).Code = 21.0f;
  Dialog_RefPhaPatMicrostruct(*e_, 1, 1);
  EXPECT_EQ(ks::Strain_Model_Code(it), 4);
  EXPECT_FLOAT_EQ(S().PHASE_PARAMS(1, PS::Str1, 1).Value, 0.75f);
  EXPECT_FLOAT_EQ(S().PHASE_PARAMS(1, PS::Str1 + 3, 1).Value, 4.0f);
  EXPECT_FLOAT_EQ(S().PHASE_PARAMS(1, PS::Str1 + 1, 1).Code, 21.0f);
}

TEST_F(Model_Dialogs, MixingGridNeedsAProfileThatHasIt) {
  Open("pbso4_xray", "pbso4", {});
  ks::Phase_Items_Type& it = S().Phase_Data_Set(1).Items;
  ks::Set_Strain_Model(it, 7);
  EXPECT_THROW(Dialog_RefPhaPatMicrostruct(*e_, 1, 1), kit::Kit_Failure);
  kit::Select_Dialog(Page_Strain);
  EXPECT_EQ(kit::Get_Field_State(1414), kit::Field_State::Disabled);
  // The option is the position in the list, not the model code: model 7 shows as entry 2.
  EXPECT_EQ(kit::Get_Option(1310), 2);
  EXPECT_EQ(kit::Get_Page_State(1410, 1), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Page_State(1410, 2), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Dialog_Title(Dialog_Microstructure), "Size / Strain Information: Phase    1 Pattern  1");
}

TEST_F(Model_Dialogs, SizeAndStrainOkStaysOpenOnUndefinedGroups) {
  // The first OK fails on the strain cell. With that mended, the second fails because size option
  // 2 needs a vector that was not given. "button 2" then leaves, and the size model picked must
  // not have been stored.
  Open("pbso4_xray", "pbso4",
       {"cell 1385 1 1 x", "button 1", "answer ok", "cell 1385 1 1 0", "tab 1208 2", "option 1255 2", "button 1", "answer ok",
        "button 2"});
  Dialog_RefPhaPatMicrostruct(*e_, 1, 1);
  EXPECT_TRUE(Recorded("Undefine Values parameters")) << Record_Text();
  EXPECT_TRUE(Recorded("Platelets vector is undefined")) << Record_Text();
  EXPECT_EQ(ks::Code_Number(S().Phase_Data_Set(1).Items.Size_Model), 0);
}

TEST_F(Model_Dialogs, SpecialModelsTheListsDoNotNameAreKept) {
  // Strain model 3 and size model 5 of the special models, and the shift model 2, show as
  // "None" or a disabled page; OK keeps them unless the user picks another model.
  Open("pbso4_xray", "pbso4", {"button 1"});
  ks::Phase_Items_Type& it = S().Phase_Data_Set(1).Items;
  ks::Set_Strain_Model(it, 3);
  it.Size_Model = static_cast<ks::Size_Broadening>(5);
  Dialog_RefPhaPatMicrostruct(*e_, 1, 1);
  EXPECT_EQ(ks::Strain_Model_Code(it), 3);
  EXPECT_EQ(ks::Code_Number(it.Size_Model), 5);
  kit::Close_Kit();
  // These picks name the entries the lists show anyway for the special models, yet now OK must
  // store 0: what counts is that the user picked, not which entry is showing.
  Start_Kit({"pelquin"}, {"option 1310 1", "tab 1208 2", "option 1255 1", "button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  // Taken anew because the file has been opened again since the earlier reference was made.
  ks::Phase_Items_Type& chosen = S().Phase_Data_Set(1).Items;
  ks::Set_Strain_Model(chosen, 3);
  chosen.Size_Model = static_cast<ks::Size_Broadening>(5);
  Dialog_RefPhaPatMicrostruct(*e_, 1, 1);
  EXPECT_EQ(ks::Strain_Model_Code(chosen), 0);
  EXPECT_EQ(ks::Code_Number(chosen.Size_Model), 0);
  kit::Close_Kit();
  Start_Kit({"pelquin"}, {"button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  ks::Phase_Items_Type& shifts = S().Phase_Data_Set(1).Items;
  shifts.Sol = 1;
  shifts.ModS = static_cast<ks::Shift_Model>(2);
  Dialog_RefPhaPatShifts(*e_, 1, 1);
  EXPECT_EQ(ks::Code_Number(shifts.ModS), 2);
}

TEST_F(Model_Dialogs, InstrumentOfEnergyTitlesItsPositions) {
  Open("spinel_tof_neutron", "spinel", {});
  // The example is a time-of-flight pattern; only its unit is changed in memory, so the labels
  // must follow the unit and not the file.
  S().Pattern_Data_Set(1).Items.Uni = ks::X_Unit::Energy;
  EXPECT_THROW(Dialog_RefPatInstrum(*e_, 1), kit::Kit_Failure);
  kit::Select_Dialog(Dialog_Instrument);
  EXPECT_EQ(kit::Get_Text(1345), "Energy");
  EXPECT_EQ(kit::Column_Label(1415, 1), "Zero");
  EXPECT_EQ(kit::Column_Label(1415, 3), "Energy Pos.1");
  EXPECT_EQ(kit::Column_Label(1415, 5), "Energy Pos.2");
  EXPECT_EQ(kit::Get_Cell_State(1415, 8, 1), kit::Field_State::Read_Only);
}

struct Background_Door {
  std::int32_t nba;
  const char* shown;  // the dialog the hub's Background button opens, blank: none
};

// googletest finds this by its name and uses it to print the parameter in messages, in place of
// the raw bytes of the struct.
void PrintTo(const Background_Door& d, std::ostream* os) { *os << "Nba " << d.nba; }

class Background_Doors : public Model_Dialogs, public ::testing::WithParamInterface<Background_Door> {};

TEST_P(Background_Doors, TheHubOpensTheDialogOfTheModel) {
  Open("pbso4_xray", "pbso4", {"button 1030", "button 1125"});
  // The model must be changed before the hub runs, as its Background button chooses the dialog
  // from this code.
  ks::Set_Background_Code(S().Pattern_Data_Set(1).Items, GetParam().nba);
  EXPECT_THROW(Dialog_Refinement(*e_), kit::Kit_Failure);
  // Both dialogs are checked in each case, so opening the wrong one fails as well as opening none.
  // For -2 the blank matches neither name, and neither dialog may appear.
  for (const char* d : {"dialog 127 shown", "dialog 128 shown"})
    EXPECT_EQ(Recorded(d), std::string(GetParam().shown) == d) << d << "\n" << Record_Text();
}

INSTANTIATE_TEST_SUITE_P(Models, Background_Doors,
                         ::testing::Values(Background_Door{2, "dialog 127 shown"}, Background_Door{-6, "dialog 127 shown"},
                                           Background_Door{-5, "dialog 128 shown"}, Background_Door{1, "dialog 128 shown"},
                                           Background_Door{-2, ""}),
                         [](const ::testing::TestParamInfo<Background_Door>& i) {
                           // A test name may hold only letters, digits and underscores, so the
                           // sign is spelled out: 2 gives "Nba_2" and -6 gives "Nba_minus_6".
                           return "Nba" + std::string(i.param.nba < 0 ? "_minus_" : "_") + std::to_string(std::abs(i.param.nba));
                         });

}  // namespace
