// Tests of the refinement hub: its global settings, the pattern and phase pages, the
// propagation vectors and the micro-absorption, driven headless on bundled control files.
#include "programs/pelquin/tests/section_test.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

using namespace section_test;

// Each test opens the hub on a bundled example and works in one of two ways. Edit plays scripted
// dialog lines through to the closing buttons, and Saved then reads the control file back to
// compare with original_. The other tests let the script run out while the dialog is still open,
// so that Run returns false or the dialog call throws Kit_Failure, and the kit's getters can
// inspect what is on screen. Fields are read on the selected dialog, so Select_Dialog comes before
// each group of reads.
TEST_F(Section_Dialogs, HubStoresGlobalSettingsWeightingAndMicroabsorption) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "field 1045 7", "field 1049 0.25", "check 1059 on", "radio 1213", "radio 1211",
                    "field 1094 2", "button 1126", "check 1344 on", "cell 1103 1 1 0.5", "cell 1103 2 1 on",
                    "button 1", "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Run_Items_Type& r = saved->Model.RUN_ITEMS;
  EXPECT_EQ(r.NCY, 7);
  EXPECT_FLOAT_EQ(r.Eps, 0.25f);
  EXPECT_EQ(r.Dum, ks::Convergence_Rule::Bragg_Excluded);
  EXPECT_EQ(r.Ias, 1);
  const ks::Pattern_Items_Type& p = saved->Model.Pattern_Data_Set(1).Items;
  EXPECT_EQ(p.Iwg, ks::Weight_Scheme::Unit);
  EXPECT_EQ(p.Ste, 2);
  EXPECT_EQ(p.MORE, 1);
  const ks::Param_Slot_Type& p0 = saved->Model.GLOBAL_PARAMS(ks::Global_Slot::P0, 1);
  EXPECT_FLOAT_EQ(p0.Value, 0.5f);
  EXPECT_TRUE(Refined(p0)) << Read_All("pbso4.pcr");
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  // The whole slot, value and code, is carried over to the original, so the edited P0 does not
  // count as a difference and a change to another compared parameter would.
  original_->Model.GLOBAL_PARAMS(ks::Global_Slot::P0, 1) = p0;
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
}

TEST_F(Section_Dialogs, HubPagesFollowTheModel) {
  Example("corundum_silicon_neutron", "al2o3_si");
  EXPECT_FALSE(Run({"pelquin", "al2o3_si.pcr"}, {"button 1030"}));
  kit::Select_Dialog(Dialog_Refinement_Hub);
  const ks::Model_Type& model = e_->Run->Model;
  // A page is enabled exactly when its number does not exceed the model's count, so the loop runs
  // past the count to check the disabled pages as well.
  for (std::int32_t n = 1; n <= 7; ++n)
    EXPECT_EQ(kit::Get_Page_State(1051, n) == kit::Field_State::Enabled, n <= model.NPATTERNS) << n;
  for (std::int32_t p = 1; p <= 8; ++p)
    EXPECT_EQ(kit::Get_Page_State(1093, p) == kit::Field_State::Enabled, p <= model.NPHASE) << p;
  kit::Select_Dialog(Phase_Pages[0]);
  // Pattern k has field 1189 + k on the phase page: pattern 1 is 1190, and in a model with one
  // pattern 1191 to 1196 must be disabled.
  for (std::int32_t k = model.NPATTERNS + 1; k <= 7; ++k) EXPECT_EQ(kit::Get_Field_State(1189 + k), kit::Field_State::Disabled);
}

TEST_F(Section_Dialogs, AtomsOfAModulatedPhaseAreNotSilent) {
  Example("modulated_moment_neutron", "fe8");
  // The messages below depend on this phase kind, so the test stops here if the example no longer
  // has it.
  ASSERT_EQ(ks::Code_Number(original_->Model.Phase_Data_Set(1).Items.Jbt), 7);
  EXPECT_FALSE(Run({"pelquin", "fe8.pcr"}, {"button 1030", "button 1034 " + std::to_string(Phase_Pages[0]), "answer ok"}));
  EXPECT_TRUE(Recorded("is a modulated structure: its atoms and their modulation are not edited in a dialog"))
      << Record_Text();
  EXPECT_TRUE(Recorded("Editor > Input Control File (.PCR)")) << Record_Text();
  // The script's last line answers the message box. Had no box appeared, that line would be left
  // over.
  EXPECT_EQ(kit::Headless_Lines_Left(), 0) << "the box was shown and answered";
}

// One row holds five model settings, then the expected state of five buttons and the caption of
// button 1271.
struct Page_Case {
  const char* what;
  ks::Run_Job cry;
  // Signed background code: the test stores its absolute value in Nba and derives Bkg_Model from
  // the sign and value, so -2 gives Nba 2 with the model of -2.
  std::int32_t nba;
  ks::Reflection_List irf;
  ks::Phase_Kind jbt;
  bool background, instrumental, microabsorption, atoms, microstructure;
  const char* profile_text;
};

class Hub_Pages : public Editor_Test, public ::testing::WithParamInterface<Page_Case> {};

TEST_P(Hub_Pages, ButtonsFollowTheModel) {
  const Page_Case& c = GetParam();
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  ks::Model_Type& model = e_->Run->Model;
  // The settings are changed in memory after the file is opened and before the dialog is called,
  // so the dialog builds its pages from them.
  model.RUN_ITEMS.Cry = c.cry;
  model.Pattern_Data_Set(1).Items.Nba = std::abs(c.nba);
  model.Pattern_Data_Set(1).Items.Bkg_Model = ks::Background_Model_Of(c.nba);
  model.Phase_Pattern_Data(1, 1).Items.Irf = c.irf;
  model.Phase_Data_Set(1).Items.Jbt = c.jbt;
  // With an empty script nothing closes the hub; the call ends in Kit_Failure and leaves the pages
  // readable.
  EXPECT_THROW(Dialog_Refinement(*e_), kit::Kit_Failure);
  kit::Select_Dialog(Pattern_Pages[0]);
  const auto on = [](std::int32_t f) { return kit::Get_Field_State(f) == kit::Field_State::Enabled; };
  EXPECT_EQ(on(1125), c.background) << c.what;
  EXPECT_EQ(on(1127), c.instrumental) << c.what;
  EXPECT_EQ(on(1126), c.microabsorption) << c.what;
  kit::Select_Dialog(Phase_Pages[0]);
  EXPECT_EQ(on(1034), c.atoms) << c.what;
  EXPECT_EQ(on(1346), c.microstructure) << c.what;
  EXPECT_EQ(kit::Get_Text(1271), c.profile_text) << c.what;
  EXPECT_EQ(kit::Get_Radio(1190), 1190) << c.what;
}

// Each later row differs from the first in a single input, so a failing row points to the setting
// responsible. The cases are named by index because test names cannot hold the spaces found in the
// descriptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hub_Pages,
    ::testing::Values(
        Page_Case{"profile job", ks::Run_Job::Profile, 0, ks::Reflection_List::Generated, ks::Phase_Kind::Crystal, true,
                  true, true, true, true, "Profile"},
        Page_Case{"Fourier-filtered background", ks::Run_Job::Profile, -2, ks::Reflection_List::Generated,
                  ks::Phase_Kind::Crystal, false, true, true, true, true, "Profile"},
        Page_Case{"integrated job", ks::Run_Job::Integrated, 0, ks::Reflection_List::Generated, ks::Phase_Kind::Crystal,
                  false, false, false, true, true, "Profile"},
        Page_Case{"integrated intensities of the phase", ks::Run_Job::Profile, 0, ks::Reflection_List::Integrated_Partial,
                  ks::Phase_Kind::Crystal, true, true, true, true, false, "Intensities"},
        Page_Case{"profile matching", ks::Run_Job::Profile, 0, ks::Reflection_List::Generated,
                  ks::Phase_Kind::Profile_Matching_Variable_F2, true, true, true, false, true, "Profile"}),
    [](const ::testing::TestParamInfo<Page_Case>& i) { return "case" + std::to_string(i.index); });

TEST_F(Section_Dialogs, VectorsWithMinusKAreStoredDoubledAndShownHalf) {
  Example("antiferromagnet_mno_neutron", "mno");
  const ks::Phase_Items_Type& before = original_->Model.Phase_Data_Set(2).Items;
  // The vectors must start without the -k mark, or ticking the box would change nothing and the
  // doubled count below would not follow.
  ASSERT_EQ(before.Nvk_Marker, 0);
  ASSERT_GE(before.Nvk, 1);
  ASSERT_TRUE(Edit({"button 1030", "tab 1093 2", "button 1273", "check 1348 on", "button 1", "button 1"})) << failure_;
  const auto saved = Saved();
  EXPECT_EQ(saved->Model.Phase_Data_Set(2).Items.Nvk_Marker, 1);
  EXPECT_EQ(saved->Model.Phase_Data_Set(2).Items.Nvk, 2 * before.Nvk);
  // Opened again: the vectors given, with -k ticked.
  kit::Close_Kit();
  EXPECT_FALSE(Run({"pelquin", "mno.pcr"}, {"button 1030", "tab 1093 2", "button 1273"}));
  kit::Select_Dialog(Dialog_Vectors);
  std::int32_t shown = 0;
  ASSERT_TRUE(kit::Get_Integer(1347, shown));
  EXPECT_EQ(shown, before.Nvk);
  EXPECT_TRUE(kit::Get_Check(1348));
  EXPECT_EQ(kit::Grid_Rows(1349), shown);
  EXPECT_EQ(kit::Row_Label(1349, 1), "Vec #1");
  EXPECT_EQ(kit::Dialog_Title(Dialog_Vectors), "Propagation vectors: Phase    2");
  for (std::int32_t c = 1; c <= 3; ++c) {
    double v = 0.0;
    // The three components sit in columns 1, 3 and 5, hence 2 * c - 1.
    ASSERT_TRUE(kit::Get_Cell_Real(1349, 2 * c - 1, 1, v));
    EXPECT_NEAR(v, before.Nvk >= 1 ? original_->Model.KVEC_PARAMS(2, 1, c).Value : 0.0, 1e-5);
  }
}

}  // namespace
