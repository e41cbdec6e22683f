// Tests of the section dialogs that edit the refinement, driven headless on bundled control
// files: each dialog is given field values and buttons by a script, the file is saved and
// read back by the refinement program's reader, and the edited values and codes are there
// while nothing else changed. The constraint trees are checked against the refinement
// program's own parameter numbering, on every bundled example and on a file with more than
// 1000 groups and a parameter shared by 60 code words.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "programs/pelquin/tests/editor_test.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/codes/param_names.hpp"

namespace {

using namespace pelquin_test;
using namespace pelquin;
namespace AS = ks::Atom_Slot;
namespace PS = ks::Phase_Slot;

/// The script that saves and leaves the editor.
const std::vector<std::string> Save_And_Exit = {"menu 40008", "menu 40005"};

std::vector<std::string> Script(std::vector<std::string> lines, bool save = true) {
  if (save) lines.insert(lines.end(), Save_And_Exit.begin(), Save_And_Exit.end());
  return lines;
}

class Section_Dialogs : public Editor_Test {
 protected:
  /// The example copied, its original read by the refinement program's reader.
  void Example(const std::string& folder, const std::string& code) {
    Copy_Example(folder);
    code_ = code;
    std::string m;
    original_ = Read_As_Ks2k(code, m);
    ASSERT_EQ(original_->Read.LINE_READ_STATUS, 0) << m;
  }
  /// The saved file read back.
  std::unique_ptr<ks::Run_Type> Saved() {
    std::string m;
    auto run = Read_As_Ks2k(code_, m);
    EXPECT_EQ(run->Read.LINE_READ_STATUS, 0) << m << Read_All(code_ + ".pcr");
    return run;
  }
  bool Edit(std::vector<std::string> script) { return Run({"pelquin", code_ + ".pcr"}, Script(std::move(script))); }
  std::string code_;
  std::unique_ptr<ks::Run_Type> original_;
};

bool Refined(const ks::Param_Slot_Type& s) { return std::fabs(s.Code) > 0.0f; }

/// The parameter numbers the refinement program gives the slots of `run`.
void Number_As_Ks2k(ks::Run_Type& run) {
  ks::Clear_Read_State(run.Read);
  run.Store.RUN_ITEMS.Aut = true;
  ks::ASSIGN_PARAMETER_NUMBERS(run);
}

// ---- general information and simulated annealing ----

TEST_F(Section_Dialogs, GeneralEditsTitleAndOptimisationAndNothingElse) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1002", "field 1023 Anglesite, edited", "check 1038 on", "button 1"})) << failure_;
  const auto saved = Saved();
  EXPECT_EQ(orvl::Trim_Text(saved->Store.RUN_ITEMS.Title), "COMM Anglesite, edited");
  EXPECT_TRUE(saved->Store.RUN_ITEMS.Opt);
  EXPECT_EQ(saved->Store.RUN_ITEMS.Cry, ks::Run_Job::Profile);
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

TEST_F(Section_Dialogs, GeneralTitleOfTheLayoutOfSeveralPatternsHasNoComm) {
  Example("zorvek", "pbso4_excluded");
  ASSERT_FALSE(original_->Store.RUN_ITEMS.SINGLE_PATTERN_LAYOUT);
  ASSERT_TRUE(Edit({"button 1002", "field 1023 Test", "button 1"})) << failure_;
  EXPECT_EQ(orvl::Trim_Text(Saved()->Store.RUN_ITEMS.Title), "Test");
}

TEST_F(Section_Dialogs, GeneralShowsTheTitleWithoutComm) {
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  e_->Run->Store.RUN_ITEMS.Title = "COMM Test";
  EXPECT_THROW(Dialog_General(*e_), kit::Kit_Failure);
  kit::Select_Dialog(Dialog_General_Info);
  EXPECT_EQ(kit::Get_Text(1023), "Test");
  EXPECT_EQ(kit::Get_Radio(1001), 1001);
  EXPECT_EQ(kit::Get_Field_State(1040), kit::Field_State::Disabled);
}

TEST_F(Section_Dialogs, GeneralCancelKeepsTheTitle) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1002", "field 1023 Not kept", "radio 1002", "button 2"})) << failure_;
  EXPECT_EQ(Saved()->Store.RUN_ITEMS.Title, original_->Store.RUN_ITEMS.Title);
  EXPECT_EQ(Saved()->Store.RUN_ITEMS.Cry, ks::Run_Job::Profile);
}

TEST_F(Section_Dialogs, AnnealingOptionsAreStoredOnOk) {
  Example("pyrite_simulated_annealing", "pyrite");
  const std::int32_t count = original_->Store.RUN_ITEMS.Var_Real_Imag;
  ASSERT_TRUE(Edit({"button 1002", "button 1040", "option 1220 1", "field 1221 4.5", "field 1285 0.85",
                    "field 1224 33", "check 1228 on", "field 1229 7", "field 1230 0", "button 1", "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Run_Items_Type& r = saved->Store.RUN_ITEMS;
  EXPECT_EQ(r.Cry, ks::Run_Job::Annealing);
  EXPECT_EQ(r.NAlgor, 2);
  EXPECT_FLOAT_EQ(r.T_ini, 4.5f);
  EXPECT_FLOAT_EQ(r.Anneal, 0.85f);
  EXPECT_EQ(r.NumTemps, 33);
  EXPECT_EQ(r.ISwap, 7);
  // A count field of 0 leaves the stored count.
  EXPECT_EQ(r.Var_Real_Imag, count);
  EXPECT_EQ(r.NCyclM, original_->Store.RUN_ITEMS.NCyclM);
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
}

TEST_F(Section_Dialogs, AnnealingLabelFollowsTheAlgorithm) {
  Example("pyrite_simulated_annealing", "pyrite");
  EXPECT_FALSE(Run({"pelquin", "pyrite.pcr"}, {"button 1002", "button 1040", "option 1220 2"}));
  kit::Select_Dialog(Dialog_Annealing);
  EXPECT_EQ(kit::Get_Text(1009), "Lowest admissible average step for convergence:");
  EXPECT_EQ(kit::Get_Field_State(1229) == kit::Field_State::Enabled, original_->Store.RUN_ITEMS.ISwap != 0);
}

// ---- refinement hub ----

TEST_F(Section_Dialogs, HubStoresGlobalSettingsWeightingAndMicroabsorption) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "field 1045 7", "field 1049 0.25", "check 1059 on", "radio 1213", "radio 1211",
                    "field 1094 2", "button 1126", "check 1344 on", "cell 1103 1 1 0.5", "cell 1103 2 1 on",
                    "button 1", "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Run_Items_Type& r = saved->Store.RUN_ITEMS;
  EXPECT_EQ(r.NCY, 7);
  EXPECT_FLOAT_EQ(r.Eps, 0.25f);
  EXPECT_EQ(r.Dum, 3);
  EXPECT_EQ(r.Ias, 1);
  const ks::Pattern_Items_Type& p = saved->Store.Pattern_Data_Set(1).Items;
  EXPECT_EQ(p.Iwg, ks::Weight_Scheme::Unit);
  EXPECT_EQ(p.Ste, 2);
  EXPECT_EQ(p.MORE, 1);
  const ks::Param_Slot_Type& p0 = saved->Store.GLOBAL_PARAMS(ks::Global_Slot::P0, 1);
  EXPECT_FLOAT_EQ(p0.Value, 0.5f);
  EXPECT_TRUE(Refined(p0)) << Read_All("pbso4.pcr");
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  original_->Store.GLOBAL_PARAMS(ks::Global_Slot::P0, 1) = p0;
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
}

TEST_F(Section_Dialogs, HubPagesFollowTheModel) {
  Example("corundum_silicon_neutron", "al2o3_si");
  EXPECT_FALSE(Run({"pelquin", "al2o3_si.pcr"}, {"button 1030"}));
  kit::Select_Dialog(Dialog_Refinement_Hub);
  const ks::Store_Type& s = e_->Run->Store;
  for (std::int32_t n = 1; n <= 7; ++n)
    EXPECT_EQ(kit::Get_Page_State(1051, n) == kit::Field_State::Enabled, n <= s.NPATTERNS) << n;
  for (std::int32_t p = 1; p <= 8; ++p)
    EXPECT_EQ(kit::Get_Page_State(1093, p) == kit::Field_State::Enabled, p <= s.NPHASE) << p;
  kit::Select_Dialog(Phase_Pages[0]);
  for (std::int32_t k = s.NPATTERNS + 1; k <= 7; ++k) EXPECT_EQ(kit::Get_Field_State(1189 + k), kit::Field_State::Disabled);
}

struct Page_Case {
  const char* what;
  ks::Run_Job cry;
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
  ks::Store_Type& s = e_->Run->Store;
  s.RUN_ITEMS.Cry = c.cry;
  s.Pattern_Data_Set(1).Items.Nba = std::abs(c.nba);
  s.Pattern_Data_Set(1).Items.Bkg_Model = ks::Background_Model_Of(c.nba);
  s.Phase_Pattern_Data(1, 1).Items.Irf = c.irf;
  s.Phase_Data_Set(1).Items.Jbt = c.jbt;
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
  const ks::Phase_Items_Type& before = original_->Store.Phase_Data_Set(2).Items;
  ASSERT_EQ(before.Nvk_Marker, 0);
  ASSERT_GE(before.Nvk, 1);
  ASSERT_TRUE(Edit({"button 1030", "tab 1093 2", "button 1273", "check 1348 on", "button 1", "button 1"})) << failure_;
  const auto saved = Saved();
  EXPECT_EQ(saved->Store.Phase_Data_Set(2).Items.Nvk_Marker, 1);
  EXPECT_EQ(saved->Store.Phase_Data_Set(2).Items.Nvk, 2 * before.Nvk);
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
    ASSERT_TRUE(kit::Get_Cell_Real(1349, 2 * c - 1, 1, v));
    EXPECT_NEAR(v, before.Nvk >= 1 ? original_->Store.KVEC_PARAMS(2, 1, c).Value : 0.0, 1e-5);
  }
}

// ---- atoms ----

TEST_F(Section_Dialogs, AtomsPositionOccupancyAndThermalKindRoundTrip) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1353 3 1 0.2", "cell 1353 11 5 0.9", "cell 1353 12 5 on",
                    "cell 1353 13 2 2", "cell 1354 1 1 0.0012", "cell 1354 2 1 on", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  const ks::Store_Type& s = saved->Store;
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, AS::X).Value, 0.2f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, AS::X).Code, original_->Store.ATOM_PARAMS(1, AS::X).Code);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(5, AS::Occ).Value, 0.9f);
  EXPECT_TRUE(Refined(s.ATOM_PARAMS(5, AS::Occ)));
  EXPECT_EQ(s.Atom_Data_Set(2).Items.N_t, 2);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(2, AS::Beta11).Value, 0.0012f);
  EXPECT_TRUE(Refined(s.ATOM_PARAMS(2, AS::Beta11)));
  // The refinement program numbers the new codes apart from every other one.
  Number_As_Ks2k(*saved);
  std::set<std::int32_t> numbers;
  std::int32_t carriers = 0;
  for (std::int32_t a = 1; a <= 5; ++a)
    for (std::int32_t k = 1; k <= ks::NAT_P; ++k)
      if (saved->Store.ATOM_PARAMS(a, k).Number != 0) {
        numbers.insert(saved->Store.ATOM_PARAMS(a, k).Number);
        ++carriers;
      }
  EXPECT_EQ(static_cast<std::int32_t>(numbers.size()), carriers);
  // Nothing else changed: the original with the edits applied reads the same.
  ks::Store_Type& o = original_->Store;
  o.ATOM_PARAMS(1, AS::X).Value = 0.2f;
  o.ATOM_PARAMS(5, AS::Occ) = saved->Store.ATOM_PARAMS(5, AS::Occ);
  o.ATOM_PARAMS(2, AS::Biso) = saved->Store.ATOM_PARAMS(2, AS::Biso);
  for (std::int32_t k = AS::Beta11; k <= AS::Beta11 + 5; ++k) o.ATOM_PARAMS(2, k) = saved->Store.ATOM_PARAMS(2, k);
  EXPECT_EQ(First_Value_Difference(*original_, *Saved()), "");
}

TEST_F(Section_Dialogs, CancelOfTheHubKeepsWhatItsSubDialogsStored) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "field 1045 3", "button 1034", "cell 1353 3 1 0.2", "button 1", "button 2"}))
      << failure_;
  const auto saved = Saved();
  EXPECT_FLOAT_EQ(saved->Store.ATOM_PARAMS(1, AS::X).Value, 0.2f);
  EXPECT_EQ(saved->Store.RUN_ITEMS.NCY, original_->Store.RUN_ITEMS.NCY);
}

TEST_F(Section_Dialogs, AtomsUndefinedCellKeepsTheDialogAndTheModel) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "field 1356 6", "button 1", "answer ok", "cell 1353 1 6 O4",
                    "cell 1353 2 6 O", "cell 1353 3 6 0.1", "cell 1353 5 6 0.2", "cell 1353 7 6 0.3",
                    "cell 1353 9 6 1.5", "cell 1353 11 6 0.25", "button 1", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Some cells are undefined (II)")) << Record_Text();
  const auto saved = Saved();
  ASSERT_EQ(saved->Store.NATM(1), 6);
  EXPECT_EQ(orvl::Trim_Text(saved->Store.Atom_Data_Set(6).Label), "O4");
  EXPECT_FLOAT_EQ(saved->Store.ATOM_PARAMS(6, AS::Z).Value, 0.3f);
  EXPECT_FLOAT_EQ(saved->Store.ATOM_PARAMS(6, AS::Occ).Value, 0.25f);
  EXPECT_FALSE(Refined(saved->Store.ATOM_PARAMS(6, AS::X)));
}

TEST_F(Section_Dialogs, FewerAtomsInPhaseOneKeepTheAtomsOfPhaseTwo) {
  Example("corundum_silicon_neutron", "al2o3_si");
  const ks::Store_Type& o = original_->Store;
  ASSERT_GE(o.NPHASE, 2);
  ASSERT_GE(o.NATM(1), 2);
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "field 1356 " + std::to_string(o.NATM(1) - 1), "button 1", "button 1"}))
      << failure_;
  const auto saved = Saved();
  const ks::Store_Type& s = saved->Store;
  ASSERT_EQ(s.NATM(1), o.NATM(1) - 1);
  ASSERT_EQ(s.NATM(2), o.NATM(2));
  for (std::int32_t i = 1; i <= o.NATM(2); ++i) {
    const std::int32_t before = o.NATM(1) + i, after = s.NATM(1) + i;
    EXPECT_EQ(s.Atom_Data_Set(after).Label, o.Atom_Data_Set(before).Label);
    for (std::int32_t k = 1; k <= 5; ++k)
      EXPECT_NEAR(s.ATOM_PARAMS(after, k).Value, o.ATOM_PARAMS(before, k).Value, 2e-5) << i << " " << k;
  }
}

TEST_F(Section_Dialogs, SwappedThermalKindsKeepEachAtomsOwnParameters) {
  Copy_Example("pbso4_xray");
  // Pb anisotropic, S with form-factor coefficients; the user swaps the two kinds.
  Start_Kit({"pelquin"}, {"cell 1353 13 1 3", "cell 1353 13 2 2", "button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  ks::Store_Type& s = e_->Run->Store;
  s.Atom_Data_Set(1).Items.N_t = 2;
  s.Atom_Data_Set(2).Items.N_t = 4;
  for (std::int32_t k = 0; k < 6; ++k) {
    s.ATOM_PARAMS(1, AS::Beta11 + k).Value = 0.001f * (k + 1);
    s.ATOM_PARAMS(2, AS::Beta11 + k).Value = 0.01f * (k + 1);
  }
  for (std::int32_t k = 0; k < 14; ++k) {
    s.ATOM_PARAMS(1, 19 + k).Value = 1.0f + k;
    s.ATOM_PARAMS(2, 19 + k).Value = 100.0f + k;
  }
  Dialog_RefPhaAtm1(*e_, 1);
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  EXPECT_EQ(s.Atom_Data_Set(1).Items.N_t, 4);
  EXPECT_EQ(s.Atom_Data_Set(2).Items.N_t, 2);
  for (std::int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.ATOM_PARAMS(2, AS::Beta11 + k).Value, 0.01f * (k + 1)) << k;
  for (std::int32_t k = 0; k < 14; ++k) EXPECT_FLOAT_EQ(s.ATOM_PARAMS(1, 19 + k).Value, 1.0f + k) << k;
}

TEST_F(Section_Dialogs, AThermalKindTheListDoesNotOfferIsKept) {
  Example("pbso4_xray", "pbso4");
  Start_Kit({"pelquin"}, {"button 1"});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  e_->Run->Store.Atom_Data_Set(2).Items.N_t = 1;
  Dialog_RefPhaAtm1(*e_, 1);
  EXPECT_EQ(e_->Run->Store.Atom_Data_Set(2).Items.N_t, 1);
  EXPECT_EQ(e_->Run->Store.Atom_Data_Set(1).Items.N_t, 0);
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

/// pbso4.pcr with O3 made a "SASH" atom with a special form factor: cubic harmonics
/// (l, j) = (4, 1) and (6, 1) in a rotated frame.
void Write_Sash_Example(Pelquin_Type& e) {
  e.State.Code = "pbso4";
  Open_Pcr_File(e);
  ks::Store_Type& s = e.Run->Store;
  s.Atom_Data_Set(5).Typ = "SASH";
  s.Atom_Data_Set(5).Items.N_t = 4;
  s.Atom_Data_Set(5).Items.Spc = 1;
  ks::Shape_Record_Type& r = s.RUN_ITEMS.Shapes[0];
  r.Kind = "klj";
  r.N_Terms = 2;
  r.Orientation = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  r.Index = {};
  r.Index[0] = {4, 1, 0};
  r.Index[1] = {6, 1, 0};
  s.RUN_ITEMS.N_Shapes = 1;
  Save_Pcr_File(e);
}

TEST_F(Section_Dialogs, SashRowsShowAndStoreTheHarmonics) {
  Copy_Example("pbso4_xray");
  code_ = "pbso4";
  Start_Kit({"pelquin"}, {});
  Write_Sash_Example(*e_);
  kit::Close_Kit();
  // Shown: three rows, the cubic kind with the index rows "l" and "j", the third locked;
  // N = 2 leaves "#3" on read-only. Then l of the first harmonic becomes 8.
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1030", "button 1034"}));
  kit::Select_Dialog(Dialog_Atoms);
  ASSERT_EQ(kit::Grid_Rows(1355), 3);
  EXPECT_EQ(kit::Get_Field_State(1355), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Row_Label(1355, 1), "Atom #  5");
  EXPECT_EQ(kit::Get_Cell_Option(1355, 1, 1), 2);
  EXPECT_EQ(kit::Get_Cell_Text(1355, 7, 1), "l");
  EXPECT_EQ(kit::Get_Cell_Text(1355, 7, 2), "j");
  EXPECT_EQ(kit::Get_Cell_State(1355, 8, 3), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(1355, 10, 1), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(1355, 9, 2), kit::Field_State::Enabled);
  std::int64_t v = 0;
  ASSERT_TRUE(kit::Get_Cell_Integer(1355, 9, 1, v));
  EXPECT_EQ(v, 6);
  kit::Close_Kit();
  ASSERT_TRUE(Edit({"button 1030", "button 1034", "cell 1355 8 1 8", "cell 1355 3 2 -0.5", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Shape_Record_Type& r = saved->Store.RUN_ITEMS.Shapes[0];
  EXPECT_EQ(saved->Store.RUN_ITEMS.N_Shapes, 1);
  EXPECT_EQ(orvl::Trim_Text(r.Kind), "klj");
  EXPECT_EQ(r.N_Terms, 2);
  EXPECT_EQ(r.Index[0][0], 8);
  EXPECT_EQ(r.Index[0][1], 1);
  EXPECT_EQ(r.Index[1][0], 6);
  EXPECT_FLOAT_EQ(r.Orientation[1][0], -0.5f);
  EXPECT_FLOAT_EQ(r.Orientation[0][1], 1.0f);
  EXPECT_EQ(saved->Store.Atom_Data_Set(5).Items.N_t, 4);
}

TEST(Atom_List, NoPhaseTakesTheListPastItsSize) {
  auto e = New_Pelquin();
  ks::Store_Type& s = e->Run->Store;
  s.NPHASE = 2;
  s.NATM(1) = 800;
  s.NATM(2) = 20;
  s.Atom_Data_Set(801).Label = "P2A1";
  s.ATOM_PARAMS(820, AS::X).Value = 0.75f;
  EXPECT_EQ(Atom_Limit(s, 1), 810);
  EXPECT_EQ(Atom_Limit(s, 2), 30);
  EXPECT_FALSE(Resize_Phase_Atoms(s, 2, 31));
  EXPECT_FALSE(Resize_Phase_Atoms(s, 1, 811));
  ASSERT_TRUE(Resize_Phase_Atoms(s, 1, 810));
  EXPECT_EQ(s.Atom_Data_Set(811).Label, "P2A1");
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(830, AS::X).Value, 0.75f);
  EXPECT_EQ(s.Atom_Data_Set(801).Label, "");
  ASSERT_TRUE(Resize_Phase_Atoms(s, 1, 3));
  EXPECT_EQ(s.Atom_Data_Set(4).Label, "P2A1");
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(23, AS::X).Value, 0.75f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(830, AS::X).Value, 0.0f);
}

TEST_F(Section_Dialogs, AtomCountIsClampedToWhatTheListHolds) {
  Example("pbso4_xray", "pbso4");
  EXPECT_FALSE(Run({"pelquin", "pbso4.pcr"}, {"button 1030", "button 1034", "field 1356 900"}));
  kit::Select_Dialog(Dialog_Atoms);
  std::int32_t n = 0;
  EXPECT_TRUE(!kit::Get_Integer(1356, n) || n <= ks::NATS);
  EXPECT_LE(kit::Grid_Rows(1353), ks::NATS);
}

// ---- profile parameters ----

TEST_F(Section_Dialogs, ProfileScaleWidthAndShapeRoundTrip) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1271", "cell 1266 1 1 0.0009", "cell 1381 5 1 0.0123", "cell 1381 6 1 off",
                    "cell 1380 1 1 0.55", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  const auto saved = Saved();
  const ks::Store_Type& s = saved->Store;
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Scale, 1).Value, 0.0009f);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::W, 1).Value, 0.0123f);
  EXPECT_FALSE(Refined(s.PHASE_PARAMS(1, PS::W, 1)));
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::Shape1, 1).Value, 0.55f);
  EXPECT_TRUE(Refined(s.PHASE_PARAMS(1, PS::Shape1, 1)));
  ks::Store_Type& o = original_->Store;
  o.PHASE_PARAMS(1, PS::Scale, 1).Value = 0.0009f;
  o.PHASE_PARAMS(1, PS::W, 1) = s.PHASE_PARAMS(1, PS::W, 1);
  o.PHASE_PARAMS(1, PS::Shape1, 1).Value = 0.55f;
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
}

TEST_F(Section_Dialogs, ProfileUndefinedScaleKeepsTheDialogOpen) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1030", "button 1271", "cell 1266 1 1 none", "button 1", "answer ok", "button 2",
                    "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Undefine Scale or Overall Displacement parameters")) << Record_Text();
  EXPECT_FLOAT_EQ(Saved()->Store.PHASE_PARAMS(1, PS::Scale, 1).Value, original_->Store.PHASE_PARAMS(1, PS::Scale, 1).Value);
}

struct Layout_Case {
  ks::X_Unit unit;
  ks::Peak_Shape shape;
  const char* fwhm_1;   // title of the first FWHM value
  std::int32_t fwhm_columns;
  const char* shape_1;  // title of the first shape value
  const char* asym_4;   // title of the fourth asymmetry value
  bool decay_grid;      // grid 1384 enabled
  bool axial_grid;      // grid 1383 enabled
};

class Profile_Layouts : public Editor_Test, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(Profile_Layouts, TitlesAndGridsFollowDataTypeAndProfile) {
  const Layout_Case& c = GetParam();
  Copy_Example("pbso4_xray");
  Start_Kit({"pelquin"}, {});
  e_->State.Code = "pbso4";
  Open_Pcr_File(*e_);
  e_->Run->Store.Pattern_Data_Set(1).Items.Uni = c.unit;
  e_->Run->Store.Phase_Pattern_Data(1, 1).Items.Npr = c.shape;
  EXPECT_THROW(Dialog_RefPhaPatProfile(*e_, 1, 1), kit::Kit_Failure);
  kit::Select_Dialog(Page_Fwhm);
  EXPECT_EQ(kit::Column_Label(1381, 1), c.fwhm_1);
  EXPECT_EQ(kit::Grid_Columns(1381), c.fwhm_columns);
  EXPECT_EQ(kit::Column_Label(1380, 1), c.shape_1);
  kit::Select_Dialog(Page_Asymmetry);
  EXPECT_EQ(kit::Column_Label(1382, 7), c.asym_4);
  EXPECT_EQ(kit::Get_Field_State(1384) == kit::Field_State::Enabled, c.decay_grid);
  EXPECT_EQ(kit::Get_Field_State(1383) == kit::Field_State::Enabled, c.axial_grid);
  EXPECT_EQ(kit::Dialog_Title(Dialog_Profile), "Profile Parameters: Phase    1 Pattern  1");
}

using ks::Peak_Shape;
using ks::X_Unit;
INSTANTIATE_TEST_SUITE_P(
    Cases, Profile_Layouts,
    ::testing::Values(Layout_Case{X_Unit::Two_Theta, Peak_Shape::Pseudo_Voigt, "U", 8, "Eta_0", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Split_Pseudo_Voigt, "Ul", 18, "Eta_0l", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::Gaussian, "U", 8, " ", "Asym4", false, false},
                      Layout_Case{X_Unit::Two_Theta, Peak_Shape::TCH_Pseudo_Voigt, "U", 8, "X", "Asym4", false, true},
                      Layout_Case{X_Unit::Time_Of_Flight, Peak_Shape::Back_To_Back, "Sig_2", 18, "Extinc", "Beta1", false, false},
                      Layout_Case{X_Unit::Time_Of_Flight, Peak_Shape::Back_To_Back_Crossover, "Sig_2", 18, "Extinc", "Beta1", true, false},
                      Layout_Case{X_Unit::Time_Of_Flight, Peak_Shape::Back_To_Back_Moderator, "Sig_2", 18, "Extinc", "kappa", false, false},
                      // Energy-dispersive patterns take the constant-wavelength layout throughout.
                      Layout_Case{X_Unit::Energy, Peak_Shape::Pseudo_Voigt, "U", 8, "Eta_0", "Asym4", false, false},
                      Layout_Case{X_Unit::Energy, Peak_Shape::Back_To_Back, "U", 8, "Shp1", "Asym4", false, false}));

// ---- constraints ----

/// One carrier of a shared parameter: its name and its multiplier.
using Carriers = std::multiset<std::pair<std::string, float>>;

/// The groups of the dialog's lists, as sets of carriers (head and members), of every kind.
std::set<Carriers> Groups_Of(const Constraint_Lists_Type& lists) {
  std::set<Carriers> all;
  for (const auto& kind : lists.Groups)
    for (const Constraint_Node_Type& g : kind) {
      Carriers c;
      auto add = [&](const std::string& label) {
        const auto at = label.find("Factor:");
        c.insert({Label_Name(label), std::stof(label.substr(at + 7))});
      };
      add(g.Label);
      for (const std::string& l : g.Child_Labels) add(l);
      EXPECT_EQ(static_cast<std::int32_t>(g.Child_Labels.size()), g.Child_Count);
      all.insert(c);
    }
  return all;
}

/// The same from the refinement program's own numbering: the carriers of every number that
/// two or more slots of the four tables carry, named by its naming routines.
std::set<Carriers> Groups_As_Ks2k(ks::Run_Type& run) {
  Number_As_Ks2k(run);
  std::map<std::int32_t, Carriers> by_number;
  const ks::Store_Type& s = run.Store;
  auto add = [&](const ks::Param_Slot_Type& slot, const std::string& name) {
    if (slot.Number != 0)
      by_number[slot.Number].insert({orvl::Trim_Text(name), std::round(slot.Code * 1e4f) / 1e4f});
  };
  std::string name;
  std::int32_t atom = 0;
  for (std::int32_t p = 1; p <= s.NPHASE; ++p) {
    for (std::int32_t a = 1; a <= s.NATM(p); ++a) {
      ++atom;
      for (std::int32_t k = 1; k <= ks::NAT_P; ++k) {
        ks::ATOM_PARAM_NAME(run, atom, k, p, name);
        add(s.ATOM_PARAMS(atom, k), name);
      }
    }
    for (std::int32_t v = 1; v <= s.Phase_Data_Set(p).Items.Nvk; ++v)
      for (std::int32_t c = 1; c <= 3; ++c) {
        ks::PVK_PARAM_NAME(p, v, c, name);
        add(s.KVEC_PARAMS(p, v, c), name);
      }
  }
  for (std::int32_t n = 1; n <= s.NPATTERNS; ++n) {
    for (std::int32_t p = 1; p <= s.NPHASE; ++p)
      for (std::int32_t k = 1; k <= ks::MPAR; ++k) {
        ks::PROFILE_PARAM_NAME(run, p, k, n, name);
        add(s.PHASE_PARAMS(p, k, n), name);
      }
    for (std::int32_t k = 1; k <= ks::NGL; ++k) {
      ks::PATTERN_PARAM_NAME(run, k, n, name);
      add(s.GLOBAL_PARAMS(k, n), name);
    }
  }
  std::set<Carriers> all;
  for (auto& [n, c] : by_number)
    if (c.size() >= 2) all.insert(c);
  return all;
}

/// The groups the editor builds for the file `code`.pcr of the current folder.
std::set<Carriers> Editor_Groups(Pelquin_Type& e, const std::string& code, Constraint_Lists_Type& lists) {
  e.State.Code = code;
  Open_Pcr_File(e);
  lists = Constraint_Lists_Type{};
  lists.Capacity = Number_Model_Parameters(e);
  for (const char* key : {"glb", "xl", "par", "nvk"}) Load_Constraint_Groups(e, lists, key);
  return Groups_Of(lists);
}

class Constraint_Groups : public Editor_Test, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(Constraint_Groups, SameSharersAndFactorsAsTheRefinementNumbering) {
  const auto [folder, code] = GetParam();
  Copy_Example(folder);
  Start_Kit({"pelquin"}, {});
  std::string m;
  auto ks_model = Read_As_Ks2k(code, m);
  ASSERT_EQ(ks_model->Read.LINE_READ_STATUS, 0) << m;
  Constraint_Lists_Type lists;
  const std::set<Carriers> editor = Editor_Groups(*e_, code, lists);
  EXPECT_EQ(editor, Groups_As_Ks2k(*ks_model));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Constraint_Groups,
    ::testing::Values(std::pair{"pbso4_xray", "pbso4"}, std::pair{"antiferromagnet_mno_neutron", "mno"},
                      std::pair{"corundum_silicon_neutron", "al2o3_si"}, std::pair{"ferromagnet_flipping_ratios", "fe"},
                      std::pair{"kso4_rigid_body_neutron", "kso4"}, std::pair{"mnf2_magnetic_modes_neutron", "mnf2"},
                      std::pair{"pbso4_modes_xray", "pbso4m"}, std::pair{"pyrite_simulated_annealing", "pyrite"},
                      std::pair{"spinel_tof_neutron", "spinel"}),
    [](const auto& i) { return std::string(i.param.first); });

TEST(Constraint_Keys, FirstTwoLettersInAnyCase) {
  EXPECT_EQ(Constraint_Kind("GLB"), Constraint_Kind("glb"));
  EXPECT_EQ(Constraint_Kind("par"), Constraint_Kind("pa"));
  EXPECT_EQ(Constraint_Kind("g"), -1);
  EXPECT_EQ(Constraint_Kind("zz"), -1);
  EXPECT_EQ(Head_Label("Biso_O1", -0.5f).find("Factor:"), 29u);
  EXPECT_EQ(Member_Label("Biso_O1", 1.0f).find("Factor:"), 27u);
  EXPECT_EQ(Label_Name(Head_Label("Biso_O1", 1.0f)), "Biso_O1");
  // The factor in its 12-character field, the sign inside it.
  EXPECT_NE(Head_Label("x", -0.5f).find("Factor:     -0.5000"), std::string::npos);
  EXPECT_NE(Member_Label("x", 1.0f).find("Factor:      1.0000"), std::string::npos);
}

/// A control file of PbSO4 with `atoms` atoms whose x and y share one number and z and B
/// another (two groups an atom), and whose first `shared` occupancies share one number.
std::string Many_Groups_File(std::int32_t atoms, std::int32_t shared) {
  const std::string pbso4 = Read_All(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.pcr");
  const auto head_end = pbso4.find("!Atom   Typ");
  const auto atoms_end = pbso4.find("!-------> Profile Parameters");
  std::string head = pbso4.substr(0, head_end);
  const auto count = head.find("    !Number of refined parameters");
  head.replace(count - 4, 4, orvl::Fortran_Write("(i4)", 30 + 1 + 2 * atoms));
  const auto nat = head.find("\n   5   0   0 0.0");
  head.replace(nat + 1, 4, orvl::Fortran_Write("(i4)", atoms));
  std::string text = head + pbso4.substr(head_end, pbso4.find('\n', head_end) - head_end + 1);
  std::int32_t n = 30;  // numbers above those of the profile and background
  const std::int32_t occ = ++n;
  for (std::int32_t i = 1; i <= atoms; ++i) {
    const std::int32_t xy = ++n, zb = ++n;
    text += orvl::Fortran_Write("(a,i0,t8,a,4f9.5,f10.6,a)", "O", i, "O", 0.001f * i, 0.25f, 0.5f, 1.0f, 0.5f,
                                "   0   0   0    0") + "\n";
    text += orvl::Fortran_Write("(t17,5f9.2)", 10.0f * xy + 1, 10.0f * xy + 1, 10.0f * zb + 1, 10.0f * zb + 1,
                                i <= shared ? 10.0f * occ + 1 : 0.0f) + "\n";
  }
  return text + pbso4.substr(atoms_end);
}

class Many_Groups : public Editor_Test {};

TEST_F(Many_Groups, AThousandGroupsAndSixtySharersRoundTripUnchanged) {
  Write_All("kestrane.dim", "MaxPOINT = 70000 !\nMaxREFLX = 20000 !\nMaxPARAM = 3000 !\nMaxOVERL = 2024 !\n");
  Write_All("many.pcr", Many_Groups_File(520, 60));
  fs::copy_file(fs::path(PELQUIN_EXAMPLES_DIR) / "pbso4_xray" / "pbso4.dat", "many.dat");
  Start_Kit({"pelquin"}, {});
  std::string m;
  auto ks_model = Read_As_Ks2k("many", m);
  ASSERT_EQ(ks_model->Read.LINE_READ_STATUS, 0) << m;
  Constraint_Lists_Type lists;
  const std::set<Carriers> before = Editor_Groups(*e_, "many", lists);
  EXPECT_EQ(lists.Groups[1].size(), 2u * 520u + 1u);
  std::size_t largest = 0;
  for (const Constraint_Node_Type& g : lists.Groups[1]) largest = std::max<std::size_t>(largest, g.Child_Labels.size());
  EXPECT_EQ(largest, 59u);
  EXPECT_EQ(before, Groups_As_Ks2k(*ks_model));
  // The dialog shows them all; after a save the same groups come back.
  EXPECT_THROW(Dialog_Constraints(*e_), kit::Kit_Failure);
  kit::Select_Dialog(Constraint_Pages[1]);
  EXPECT_EQ(kit::Tree_Count(1448), static_cast<std::int32_t>(2 * 520 + 1 + 520 * 2 + 59));
  kit::Unload_Dialog(Dialog_Constraint_Definitions);
  Save_Pcr_File(*e_);
  auto back = New_Pelquin();
  EXPECT_EQ(Editor_Groups(*back, "many", lists), before);
}

TEST_F(Section_Dialogs, ConstraintAddedAndDeletedThroughTheTree) {
  Example("pbso4_xray", "pbso4");
  // Atomic page: a new relation headed by Biso_O1 (9th refined atom parameter), Biso_O2
  // (12th) added to it with factor 1.
  ASSERT_TRUE(Edit({"button 1457", "button 1454", "answer ok", "tab 1443 2", "button 1449", "option 1046 9", "button 1",
                    "node 1448 1", "button 1454", "option 1046 12", "field 1444 1.0", "button 1", "button 1"}))
      << failure_;
  EXPECT_TRUE(Recorded("Not found the Parent")) << Record_Text();
  auto saved = Saved();
  Number_As_Ks2k(*saved);
  const ks::Store_Type& s = saved->Store;
  EXPECT_EQ(s.ATOM_PARAMS(3, AS::Biso).Number, s.ATOM_PARAMS(4, AS::Biso).Number);
  EXPECT_NE(s.ATOM_PARAMS(3, AS::Biso).Number, 0);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(4, AS::Biso).Code, 1.0f);
  EXPECT_EQ(First_Value_Difference(*original_, *saved), "");
  // Deleting the only member removes the group; the member is refined on its own again.
  ASSERT_TRUE(Edit({"button 1457", "tab 1443 2", "node 1448 2", "button 1455", "button 1"})) << failure_;
  auto again = Saved();
  Number_As_Ks2k(*again);
  EXPECT_NE(again->Store.ATOM_PARAMS(3, AS::Biso).Number, again->Store.ATOM_PARAMS(4, AS::Biso).Number);
  EXPECT_NE(again->Store.ATOM_PARAMS(4, AS::Biso).Number, 0);
}

// ---- end to end ----

TEST_F(Section_Dialogs, EditedPbso4IsReadAsTypedAndRefinedToItsEnd) {
  Example("pbso4_xray", "pbso4");
  // The session of examples/pelquin: z of O3 and its code (fixed), the occupancy of O3, the
  // width V, and B of O2 made to share the number of B of O1; Save, Exit.
  std::vector<std::string> script;
  std::istringstream lines(Read_All(fs::path(PELQUIN_EXAMPLES_DIR) / "pelquin" / "edit_pbso4.script"));
  for (std::string line; std::getline(lines, line);) script.push_back(line);
  ASSERT_TRUE(Run({"pelquin", "pbso4.pcr"}, script))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  const ks::Store_Type& s = saved->Store;
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(5, AS::Z).Value, 0.8150f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(5, AS::Z).Code, 0.0f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(5, AS::Occ).Value, 0.98f);
  EXPECT_FLOAT_EQ(s.PHASE_PARAMS(1, PS::V, 1).Value, -0.0035f);
  // The refinement program's own numbering: B of O1 and O2 one parameter, every other
  // refined value a parameter of its own, 28 in all (30 before).
  Number_As_Ks2k(*saved);
  EXPECT_EQ(s.ATOM_PARAMS(3, AS::Biso).Number, s.ATOM_PARAMS(4, AS::Biso).Number);
  EXPECT_EQ(s.ATOM_PARAMS(5, AS::Z).Number, 0);
  EXPECT_EQ(s.NPAR_REFINED, 28);
  ks::Store_Type& o = original_->Store;
  o.ATOM_PARAMS(5, AS::Z) = {0.8150f, 0.0f, 0};
  o.ATOM_PARAMS(5, AS::Occ).Value = 0.98f;
  o.PHASE_PARAMS(1, PS::V, 1).Value = -0.0035f;
  EXPECT_EQ(First_Value_Difference(*original_, *Saved()), "");
  // The refinement runs on the edited file to its end.
  const std::string command = std::string(KS2K_EXE) + " pbso4 < /dev/null > ks2k.log 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read_All("ks2k.log");
  EXPECT_TRUE(fs::exists("pbso4.out"));
}

TEST_F(Section_Dialogs, ModifiedFactorOfAMemberIsItsMultiplier) {
  Example("pbso4_xray", "pbso4");
  ASSERT_TRUE(Edit({"button 1457", "tab 1443 2", "button 1449", "option 1046 9", "button 1", "node 1448 1",
                    "button 1454", "option 1046 12", "field 1444 1.0", "button 1", "node 1448 2", "button 1453",
                    "field 1444 -0.5", "button 1", "button 1"}))
      << failure_;
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  auto saved = Saved();
  Number_As_Ks2k(*saved);
  const ks::Store_Type& s = saved->Store;
  EXPECT_EQ(s.ATOM_PARAMS(3, AS::Biso).Number, s.ATOM_PARAMS(4, AS::Biso).Number);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(4, AS::Biso).Code, -0.5f);
  EXPECT_FLOAT_EQ(s.ATOM_PARAMS(3, AS::Biso).Code, 1.0f);
}

TEST_F(Section_Dialogs, NoRefinedParameterOpensNoConstraints) {
  EXPECT_FALSE(Run({"pelquin"}, {"menu 40006", "button 1457", "answer ok"}));
  EXPECT_TRUE(Recorded("Nor refinable parameters were found!")) << Record_Text();
  EXPECT_FALSE(kit::Dialog_Loaded(Dialog_Constraint_Definitions));
}

}  // namespace
