// Tests of the general-information and simulated-annealing dialogs, driven headless on
// bundled control files, saved and read back by the refinement program's reader.
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

// The script types the title without a prefix, and the saved file must hold it as "COMM Anglesite,
// edited", so storing the dialog adds the COMM that showing it takes off.
TEST_F(Section_Dialogs, GeneralEditsTitleAndOptimisationAndNothingElse) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1002", "field 1023 Anglesite, edited", "check 1038 on", "button 1"})) << failure_;
  const auto saved = Saved();
  EXPECT_EQ(orvl::Trim_Text(saved->Model.RUN_ITEMS.Title), "COMM Anglesite, edited");
  EXPECT_TRUE(saved->Model.RUN_ITEMS.Opt);
  EXPECT_EQ(saved->Model.RUN_ITEMS.Cry, ks::Run_Job::Profile);
  // An empty result means that no compared value differs. The title has just changed, so this
  // comparison covers values other than the title, which needs its own check above.
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

TEST_F(Section_Dialogs, GeneralTitleOfTheLayoutOfSeveralPatternsHasNoComm) {
  Example("zorvek", "pbso4_excluded");
  // Without this precondition the missing COMM below would prove nothing, because the
  // single-pattern layout does get the prefix.
  ASSERT_FALSE(original_->Model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  ASSERT_TRUE(Edit({"button 1002", "field 1023 Test", "button 1"})) << failure_;
  EXPECT_EQ(orvl::Trim_Text(Saved()->Model.RUN_ITEMS.Title), "Test");
}

TEST_F(Section_Dialogs, GeneralShowsTheTitleWithoutComm) {
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  e_->Run->Model.RUN_ITEMS.Title = "COMM Test";
  // The kit was started with an empty script, so the dialog fills its fields, asks for input and
  // ends in Kit_Failure. It stays loaded, which is what lets the fields be read afterwards.
  EXPECT_THROW(Dialog_General(*e_), kit::Kit_Failure);
  kit::Select_Dialog(Dialog_General_Info);
  EXPECT_EQ(kit::Get_Text(1023), "Test");
  EXPECT_EQ(kit::Get_Radio(1001), 1001);
  // 1040 is the button that opens the annealing dialog; with the job of radio 1001 chosen it must
  // not be usable.
  EXPECT_EQ(kit::Get_Field_State(1040), kit::Field_State::Disabled);
}

TEST_F(Section_Dialogs, GeneralCancelKeepsTheTitle) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1002", "field 1023 Not kept", "radio 1002", "button 2"})) << failure_;
  EXPECT_EQ(Saved()->Model.RUN_ITEMS.Title, original_->Model.RUN_ITEMS.Title);
  // The script also picked radio 1002 before it cancelled, so the job has to be as unchanged as
  // the title.
  EXPECT_EQ(Saved()->Model.RUN_ITEMS.Cry, ks::Run_Job::Profile);
}

TEST_F(Section_Dialogs, AnnealingOptionsAreStoredOnOk) {
  Example("pyrite_simulated_annealing", "pyrite");
  const std::int32_t count = original_->Model.RUN_ITEMS.Var_Real_Imag;
  // The first "button 1" accepts the annealing dialog and the second the general dialog under it.
  ASSERT_TRUE(Edit({"button 1002", "button 1040", "option 1220 1", "field 1221 4.5", "field 1285 0.85",
                    "field 1224 33", "check 1228 on", "field 1229 7", "field 1230 0", "button 1", "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Run_Items_Type& r = saved->Model.RUN_ITEMS;
  EXPECT_EQ(r.Cry, ks::Run_Job::Annealing);
  // Entry 1 of list 1220 is stored as NAlgor 2, so the position in the list is not the stored
  // number.
  EXPECT_EQ(r.NAlgor, 2);
  EXPECT_FLOAT_EQ(r.T_ini, 4.5f);
  EXPECT_FLOAT_EQ(r.Anneal, 0.85f);
  EXPECT_EQ(r.NumTemps, 33);
  EXPECT_EQ(r.ISwap, 7);
  // A count field of 0 leaves the stored count.
  EXPECT_EQ(r.Var_Real_Imag, count);
  EXPECT_EQ(r.NCyclM, original_->Model.RUN_ITEMS.NCyclM);
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
}

TEST_F(Section_Dialogs, AnnealingLabelFollowsTheAlgorithm) {
  Example("pyrite_simulated_annealing", "pyrite");
  // Run gives false here because the script ends while the dialog is still open; the fields are
  // then read from the dialog it left loaded.
  EXPECT_FALSE(Run({"pelquin", "pyrite.pcr"}, {"button 1002", "button 1040", "option 1220 2"}));
  kit::Select_Dialog(Dialog_Annealing);
  EXPECT_EQ(kit::Get_Text(1009), "Lowest admissible average step for convergence:");
  // Field 1229 holds ISwap, and it can be edited from the start if the file came with a swap count
  // other than 0.
  EXPECT_EQ(kit::Get_Field_State(1229) == kit::Field_State::Enabled, original_->Model.RUN_ITEMS.ISwap != 0);
}

}  // namespace
