// Tests of the dialogs on the loaded profiles: the excluded regions (tree, deletion,
// insertion) and the operations of the "Profiles" menu, and of the search of the
// reflections under the pointer with its change rule.
#include <gtest/gtest.h>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/shell/excluded_regions.hpp"
#include "programs/zorvek/shell/profile_operations.hpp"
#include "programs/zorvek/tests/mouse_test_support.hpp"

namespace {

using zv_test::Recorded;

// A constant curve makes scale factors easy to read: a factor of 2 gives 200 at every point.
float Flat(float) { return 100.0f; }

// Fixture with a fresh program state for each test and numbered profiles in slots that count from
// 1. Tests change kinds, regions or reflections after Load and before the command that reads them.
class Profiles : public ::testing::Test {
 protected:
  void SetUp() override { z_ = std::make_unique<zv::Zorvek_Type>(); }
  void TearDown() override { kit::Close_Kit(); }
  void Load(int32_t n, std::vector<std::string> script) {
    zv_test::Start(*z_, std::move(script));
    // The 101 points run from 10 to 20 in steps of 0.1, so x[0] is 10 and x[100] is 20 in the
    // tests below.
    for (int32_t k = 1; k <= n; ++k) zv_test::Make_Profile(*z_, k, 10.0f, 0.1f, 101, Flat);
    // The plot is rebuilt after the last profile is made, so that its limits are those of the
    // loaded curves.
    zv::Plot_ReMake(*z_);
  }
  zv::Profile_Info_Type& Info(int32_t k) { return zv::Slot_Info(z_->Store, k); }
  zv::Zorvek_Type& z() { return *z_; }
  std::unique_ptr<zv::Zorvek_Type> z_;
};

// Sets the count and overwrites that many entries, leaving later ones as they were. The arrays
// have a fixed size, and the tests pass 100 regions at the most.
void Regions(zv::Profile_Info_Type& info, std::vector<std::pair<float, float>> r) {
  info.n_excluded = static_cast<int32_t>(r.size());
  for (std::size_t j = 0; j < r.size(); ++j) info.excl_min[j] = r[j].first, info.excl_max[j] = r[j].second;
}

// ---- Excluded regions -------------------------------------------------------------------

TEST_F(Profiles, TreeOfRegionsAndItsDeletions) {
  // Node 2 is region 1 of profile 1 ... node 5 is profile 2, node 6 its leaf.
  Load(2, {"node 1319 3", "button 1322", "answer yes", "node 1319 6", "button 1322", "button 1"});
  // Node 3 is the region from 3 to 4, since the profile's own node comes before its regions.
  Regions(Info(1), {{1.0f, 2.0f}, {3.0f, 4.0f}, {5.0f, 6.0f}});
  zv_test::Command(z(), zv::Cmd_Admin_Excluded);
  EXPECT_TRUE(Recorded("box question|Confirmation....|Do you want to delete the excluded region\rNo   2 of profile: "
                       "profile_1.xys ? -> yes"));
  ASSERT_EQ(Info(1).n_excluded, 2);
  // The region from 5 to 6 has moved down to index 1, so the list stays without gaps. Region 1
  // keeps its limits.
  EXPECT_FLOAT_EQ(Info(1).excl_min[1], 5.0f);
  EXPECT_FLOAT_EQ(Info(1).excl_max[0], 2.0f);
  // The "No excluded regions" leaf asks nothing: one box in all.
  EXPECT_EQ(zv_test::Recorded_With("box").size(), 1u);
}

TEST_F(Profiles, TreeTextsAndTheHundredthRegion) {
  Load(2, {});
  std::vector<std::pair<float, float>> r(100, {1.5f, 2.25f});
  Regions(Info(1), r);
  // The tree is a field of this dialog, and the function under test is called without its command,
  // so the dialog has to be loaded first.
  ASSERT_TRUE(kit::Load_Dialog(zv::Dialog_Admin_Excluded));
  const zv::Excl_Tree_Nodes nodes = zv::Fill_Excluded_Regions_Tree(z());
  // One node for profile 1, its 100 regions, one node for profile 2 and one leaf for its lack of
  // regions make 103.
  ASSERT_EQ(kit::Tree_Count(zv::Excl_Tree), 103);
  EXPECT_EQ(kit::Tree_Text(zv::Excl_Tree, 2), "( 1)      1.5000 /      2.2500");
  // The number has two columns, so 100 shows as stars. The text cannot tell which region a node
  // stands for; the returned list of pairs does that.
  EXPECT_EQ(kit::Tree_Text(zv::Excl_Tree, 101), "(**)      1.5000 /      2.2500");
  EXPECT_EQ(kit::Tree_Text(zv::Excl_Tree, 103), "No excluded regions");
  // Region 100 of profile 1 and profile 2's node are told apart.
  EXPECT_EQ(nodes[100], (std::pair<int32_t, int32_t>{1, 100}));
  EXPECT_EQ(nodes[101], (std::pair<int32_t, int32_t>{2, 0}));
}

TEST_F(Profiles, DeleteAllAndInsertFromTheAdministration) {
  // Button 1323 deletes everything after a Yes, and 1324 opens the insertion. Its limits go into
  // 1225 (lower) and 1224 (upper), and 1332 ticks all profiles. The first "button 1" inserts, the
  // second closes the administration.
  Load(2, {"button 1323", "answer yes", "button 1324", "field 1225 20", "field 1224 30", "button 1332", "button 1",
           "button 1"});
  Regions(Info(1), {{1.0f, 2.0f}, {3.0f, 4.0f}});
  Regions(Info(2), {{1.0f, 2.0f}});
  zv_test::Command(z(), zv::Cmd_Admin_Excluded);
  EXPECT_TRUE(Recorded("box question|Confirmation....|Do you want to delete ALL excluded regions\rof ALL profiles? -> yes"));
  for (int32_t k = 1; k <= 2; ++k) {
    // The count is 1 for both profiles because the old regions were gone before the new one was
    // added.
    ASSERT_EQ(Info(k).n_excluded, 1);
    EXPECT_FLOAT_EQ(Info(k).excl_min[0], 20.0f);
    EXPECT_FLOAT_EQ(Info(k).excl_max[0], 30.0f);
    EXPECT_FLOAT_EQ(Info(k).excl_min[1], 0.0f);  // deleted regions leave no trace
  }
}

// One run of the insertion dialog. An empty message stands for success, and the two counts are the
// regions of profiles 1 and 2 afterwards.
struct Insert_Case {
  std::vector<std::string> script;
  const char* message;
  int32_t regions_1, regions_2;
};

TEST_F(Profiles, InsertionRefusalsAndTheFullProfile) {
  // Equal limits are refused as well as inverted ones. In the third case profile 1 is full and is
  // skipped with a box while profile 2 takes the region, so the call as a whole succeeds.
  // Cancelling is reported through the error flag.
  const std::vector<Insert_Case> cases{
      {{"field 1225 20", "field 1224 20", "button 1"}, "ERROR: minimal X value >= maximal X value", 100, 0},
      {{"button 1"}, "ERROR: No profile selected to add excluded region", 100, 0},
      {{"button 1332", "button 1", "answer ok"}, "", 100, 1},
      {{"button 1332", "button 2"}, "Cancelled", 100, 0},
  };
  for (const Insert_Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case needs an untouched state, since the case before may have added regions. The kit is
    // closed at the end of the round because Load starts it again.
    z_ = std::make_unique<zv::Zorvek_Type>();
    Load(2, c.script);
    // 100 regions fill profile 1, so no case can add one to it.
    Regions(Info(1), std::vector<std::pair<float, float>>(100, {1.0f, 2.0f}));
    bool err = false;
    std::string msg;
    zv::Insert_Excluded_Regions(z(), 30.0f, 20.0f, err, msg);
    EXPECT_EQ(err, std::string(c.message) != "");
    // The text is compared only on failure; the successful case makes no claim about it.
    if (err) {
      EXPECT_EQ(msg, c.message);
    }
    EXPECT_EQ(Info(1).n_excluded, c.regions_1);
    EXPECT_EQ(Info(2).n_excluded, c.regions_2);
    if (c.regions_2 == 1) {
      // Limits passed in reverse order stand swapped in the fields.
      EXPECT_FLOAT_EQ(Info(2).excl_min[0], 20.0f);
      EXPECT_FLOAT_EQ(Info(2).excl_max[0], 30.0f);
      EXPECT_TRUE(Recorded("box exclamation|Error Message|Profile No     1 has too many Excluded Regions -> ok"));
    }
    kit::Close_Kit();
  }
}

// ---- Profiles menu ------------------------------------------------------------------------

TEST_F(Profiles, DeleteTwoOfFiveKeepsTheOrder) {
  // In the cell lines the column comes first and then the row, so these tick the profiles 2 and 4.
  Load(5, {"cell 1220 2 2 on", "cell 1220 2 4 on", "button 1", "answer ok"});
  zv_test::Command(z(), zv::Cmd_Delete_Profiles);
  ASSERT_EQ(z().Store.N_Profiles, 3);
  // The profiles that remain move up without gaps: 1, 3 and 5 now fill the slots 1 to 3.
  EXPECT_EQ(Info(1).file_name, "profile_1.xys");
  EXPECT_EQ(Info(2).file_name, "profile_3.xys");
  EXPECT_EQ(Info(3).file_name, "profile_5.xys");
  // A slot behind the last profile is emptied and does not keep the points of the profile that
  // moved out of it.
  EXPECT_EQ(zv::Slot_Pattern(z().Store, 4).npts, 0);
  EXPECT_TRUE(Recorded("box exclamation|Warning|The following profiles will be delete:\r\rprofile_2.xys\rprofile_4.xys\r\r"
                       "Are you sure? -> ok"));
}

TEST_F(Profiles, DeleteEveryProfileEmptiesTheStore) {
  Load(2, {"button 1409", "button 1", "answer ok"});
  zv_test::Command(z(), zv::Cmd_Delete_Profiles);
  EXPECT_EQ(z().Store.N_Profiles, 0);
  // With no profile left there is nothing to plot, and the mode has to say so.
  EXPECT_EQ(z().Plot.PlotMode, "none");
}

TEST_F(Profiles, SortByEditedTemperatures) {
  // Column 3 holds the temperatures, typed as 300, 100 and 200. Sorted upwards, profile 2 comes
  // first, then 3, then 1.
  Load(3, {"cell 1290 3 1 300", "cell 1290 3 2 100", "cell 1290 3 3 200", "button 1320", "button 1"});
  zv_test::Command(z(), zv::Cmd_Sort_Profiles);
  EXPECT_EQ(Info(1).file_name, "profile_2.xys");
  EXPECT_EQ(Info(2).file_name, "profile_3.xys");
  EXPECT_EQ(Info(3).file_name, "profile_1.xys");
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z().Store, 1).tsamp, 0.0f);  // the patterns keep their own
}

TEST_F(Profiles, ScaleXByTheDialogKeepsTheReference) {
  // With check 1417 off the values come from the fields and not from the mouse: reference 10,
  // present value 20, new value 30. The factor is (30 - 10) / (20 - 10) = 2, measured from the
  // reference.
  Load(2, {"check 1417 off", "button 1332", "field 1418 10", "field 1419 20", "field 1420 30", "button 1"});
  Regions(Info(1), {{20.0f, 25.0f}});
  zv_test::Command(z(), zv::Cmd_Scale_X);
  const orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z().Store, 1);
  EXPECT_FLOAT_EQ(p.x[0], 10.0f);
  // 10 + (20 - 10) * 2 = 30, while the reference point itself stays at 10.
  EXPECT_FLOAT_EQ(p.x[100], 30.0f);
  // Excluded regions are scaled along with the curve and go on covering the same points: 20
  // becomes 30 and 25 becomes 40.
  EXPECT_FLOAT_EQ(Info(1).excl_min[0], 30.0f);
  EXPECT_FLOAT_EQ(Info(1).excl_max[0], 40.0f);
  // Scaling through the fields must not leave the mouse in a scaling mode.
  EXPECT_EQ(z().Plot.MoveMode, 0);
}

TEST_F(Profiles, ScalingWithThePresentValueAtTheReferenceIsRefused) {
  // Reference and present value are both 10, so the factor would be (30 - 10) / 0. The command has
  // to notice this before it touches a point.
  Load(1, {"check 1411 off", "button 1332", "field 1413 10", "field 1414 10", "field 1415 30", "button 1",
           "answer ok"});
  zv_test::Command(z(), zv::Cmd_Scale_Y);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Present value equal to the reference for scaling Y. Operation "
                       "cancelled -> ok"));
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z().Store, 1).y[0], 100.0f);
}

TEST_F(Profiles, ManualScalingHandsTheSelectionToTheMouse) {
  // The manual check is left as it is, so confirming scales nothing yet and hands the work to the
  // mouse.
  Load(3, {"cell 1412 3 2 on", "button 1"});
  Info(3).kind = "PRF";
  zv_test::Command(z(), zv::Cmd_Scale_Y);
  EXPECT_EQ(z().Plot.MoveMode, 4);
  // The selection has one entry for each loaded profile, 1 for ticked and 0 for the rest, and not
  // a list of profile numbers.
  EXPECT_EQ(z().SelProfiles, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 1), "Select pivot reference point to scaling Y");
}

TEST_F(Profiles, PrfProfilesCannotBeTicked) {
  // Button 1332 ticks whatever may be ticked, and the cell line then tries row 2 directly. Neither
  // way may select the MONO profile.
  Load(2, {"button 1332", "cell 1340 3 2 on", "button 1"});
  Info(2).kind = "MONO";
  bool manual = false, err = true;
  std::string msg;
  std::vector<int32_t> sel;
  zv::Offset_Align_Dialog(z(), manual, sel, err, msg);
  EXPECT_FALSE(err) << msg;
  EXPECT_EQ(sel, (std::vector<int32_t>{1, 0}));
  // Either the exact text of the dropped line or the fact that exactly one line was dropped is
  // accepted.
  EXPECT_TRUE(Recorded("dropped cell 1340 3 2 on: field 1340 cell 3 2 is not enabled") ||
              zv_test::Recorded_With("dropped").size() == 1u);
}

TEST_F(Profiles, GridsHoldEveryLoadedProfile) {
  // Far more profiles than fit on a screen; the grid has to have a row for the last one too, or
  // its tick would be missing below.
  Load(350, {"button 1332", "button 1"});
  bool manual = false, err = true;
  std::string msg;
  std::vector<int32_t> sel;
  zv::Scale_X_Dialog(z(), manual, sel, err, msg);
  ASSERT_EQ(sel.size(), 350u);
  EXPECT_EQ(sel.back(), 1);
}

TEST_F(Profiles, ShiftIntoAStaircaseAndBack) {
  // Field 1334 is the step in x from one profile to the next. It is set to 1, then 3, then 0.
  Load(3, {"field 1334 1", "button 1", "field 1334 3", "button 1", "field 1334 0", "field 1335 0", "button 1"});
  zv_test::Command(z(), zv::Cmd_Shift_Profiles);
  // Profile k starts at 10 + (k - 1), so the first profile does not move.
  for (int32_t k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(zv::Slot_Pattern(z().Store, k).x[0], 10.0f + (k - 1)) << k;
  zv_test::Command(z(), zv::Cmd_Shift_Profiles);
  // The shift counts from the original place and is not added to the one before: profile 3 starts
  // at 16, where adding up would give 18.
  for (int32_t k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(zv::Slot_Pattern(z().Store, k).x[0], 10.0f + 3 * (k - 1)) << k;
  zv_test::Command(z(), zv::Cmd_Shift_Profiles);
  // Steps of zero bring the profiles back. The tolerance leaves room for rounding in the additions
  // and subtractions of floats.
  for (int32_t k = 1; k <= 3; ++k) EXPECT_NEAR(zv::Slot_Pattern(z().Store, k).x[0], 10.0f, 1e-5) << k;
}

TEST_F(Profiles, NormaliseTwiceAppliesTheFactorTwice) {
  Load(2, {"field 1346 2000", "button 1", "button 1"});
  // The command refuses profiles that are not marked as uniform, as the next test shows.
  z().Store.Uniform_Profiles = true;
  zv::Slot_Pattern(z().Store, 1).monitor = 1000.0f;
  zv::Slot_Pattern(z().Store, 2).monitor = 4000.0f;
  zv_test::Command(z(), zv::Cmd_Normalize_Monitor);
  // The factor is the typed value over the profile's monitor: 2000 / 1000 doubles profile 1, and
  // 2000 / 4000 halves profile 2.
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z().Store, 1).y[0], 200.0f);
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z().Store, 2).y[0], 50.0f);
  zv_test::Command(z(), zv::Cmd_Normalize_Monitor);  // the average, 2500
  // The second run starts from 200 and multiplies by 2500 / 1000, giving 500. The monitors
  // themselves are therefore not changed by the first run.
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z().Store, 1).y[0], 500.0f);
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z().Store, 1).ymax, 500.0f);
}

TEST_F(Profiles, NormaliseRefusals) {
  // The script holds answers to two boxes and no button line, because both refusals come before a
  // dialog opens.
  Load(1, {"answer ok", "answer ok"});
  zv_test::Command(z(), zv::Cmd_Normalize_Monitor);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Normalization impossible: non-uniform profiles -> ok"));
  // With the uniformity settled, the missing monitor comes to light: it is the second check in
  // order.
  z().Store.Uniform_Profiles = true;
  zv_test::Command(z(), zv::Cmd_Normalize_Monitor);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Normalization impossible: some profile has no valid monitor -> ok"));
}

// ---- Reflections under the pointer ----------------------------------------------------------

TEST_F(Profiles, PrfSearchWithinTheToleranceAndTheChangeRule) {
  Load(1, {});
  zv::Profile_Info_Type& info = Info(1);
  info.kind = "PRF";
  info.n_phases = 1;
  info.n_reflections = 7;
  info.refl_position = {12.0f, 14.0f, 16.0f, 18.0f, 20.0f, 20.3f, 25.0f};
  info.refl_phase.assign(7, 1);
  info.refl_label.assign(7, "label");
  // The plot is rebuilt once the reflections are in, because the rows of marks used below depend
  // on them. The x limits are written afterwards so that they stand.
  zv::Plot_ReMake(z());
  zv::Plot_Limits_Type& l = z().Limits;
  l.XminPlot = 10.0f;
  l.XmaxPlot = 30.0f;  // t = 0.4
  // Halfway between top and bottom of the first row of marks, so that the height never decides the
  // searches that follow.
  const float y = l.YbaseRefl + 0.5f * (l.ReflMarkTop[0] + l.ReflMarkBottom[0]);
  bool changed = false, cleared = false;
  int32_t n = 0;
  std::array<int32_t, zv::Max_Pointed> list{};
  // Entries 5 (at 20.0) and 6 (at 20.3) both lie 0.15 away, within the tolerance of 0.4.
  zv::Search_PRF_Refl(z(), 20.15f, y, changed, cleared, n, list);
  EXPECT_TRUE(changed);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list[0], 5);
  EXPECT_EQ(list[1], 6);
  zv::Search_PRF_Refl(z(), 20.16f, y, changed, cleared, n, list);
  EXPECT_FALSE(changed);  // the same set
  // Now 20.0 is 0.25 away and still found, while 20.3 is 0.55 away and drops out.
  zv::Search_PRF_Refl(z(), 19.75f, y, changed, cleared, n, list);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(changed);  // 5 alone is a leading part of 5, 6
  zv::Search_PRF_Refl(z(), 20.5f, y, changed, cleared, n, list);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list[0], 6);
  // Entry 6 alone does not begin the remembered list, so this counts as a change although the
  // count is the same as before.
  EXPECT_TRUE(changed);
  // The pointer stands just above the top of the mark, where nothing may be found. The search then
  // reports that the former set is to be cleared.
  zv::Search_PRF_Refl(z(), 20.5f, l.YbaseRefl + l.ReflMarkTop[0] + 1.0f, changed, cleared, n, list);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(cleared);
  // Slot 0 means that no profile is named for the search, and that is raised as a fault and not
  // reported as an empty result.
  z().Store.Main_PRF_Slot = 0;
  EXPECT_THROW(zv::Search_PRF_Refl(z(), 20.5f, y, changed, cleared, n, list), zv::Zorvek_Fault);
}

TEST_F(Profiles, GeneratorSearchBelowTheTopOfTheMark) {
  Load(1, {});
  // With a window 100 wide, a pointer 0.5 from the mark finds it and one 1.0 away does not.
  z().Limits.XminPlot = 0.0f;
  z().Limits.XmaxPlot = 100.0f;
  z().Limits.YminPlot = 0.0f;
  z().Limits.YmaxPlot = 300.0f;
  z().Plot.HKLGen_Refl = {{50.0f, 200.0f, " 1 1 1"}};
  z().Plot.HKLGen_NRefl = 1;
  struct Case {
    float x, y;
    int32_t n;
  };
  // The mark stands at 50 with its top at 200: a height of 150 is below the top and hits, 250 is
  // above it and misses.
  for (const Case& c : {Case{50.5f, 150.0f, 1}, Case{50.5f, 250.0f, 0}, Case{51.0f, 150.0f, 0}}) {
    bool changed = false, cleared = false;
    // Starting from -1 shows that the search sets the count even when it finds nothing.
    int32_t n = -1;
    std::array<int32_t, zv::Max_Pointed> list{};
    zv::Search_HKLGen_Refl(z(), c.x, c.y, changed, cleared, n, list);
    EXPECT_EQ(n, c.n) << c.x << " " << c.y;
  }
}

TEST_F(Profiles, AtMostTwentyEightPointed) {
  // All 40 entries match, more than the list can hold. The search has to stop at its capacity and
  // keep the first ones, numbered from 1.
  std::vector<float> x(40, 5.0f);
  std::array<int32_t, zv::Max_Pointed> list{};
  EXPECT_EQ(zv::Pointed_Entries(x, 40, 5.0f, 0.1f, [](int32_t) { return true; }, list), zv::Max_Pointed);
  EXPECT_EQ(list.back(), 28);
}

uint32_t Pixel(const kit::Image_Type& im, double wx, double wy) {
  // A point in window units (1200 x 800 from the bottom left) as a pixel of the image.
  const int32_t px = std::clamp(static_cast<int32_t>(wx / 1200.0 * im.Width), 0, im.Width - 1);
  // Window units count upwards and image rows downwards, hence the 1 minus. A point on the very
  // edge would fall one pixel outside, which the clamp prevents.
  const int32_t py = std::clamp(static_cast<int32_t>((1.0 - wy / 800.0) * im.Height), 0, im.Height - 1);
  // The mask keeps the three colour bytes and drops the top one, so colours can be compared as
  // plain 0xRRGGBB values.
  return im.Pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(im.Width) + static_cast<std::size_t>(px)] &
         0xFFFFFFu;
}

TEST_F(Profiles, LabelBoxMovesBackByHalfTheWindowWhenItWouldLeaveIt) {
  Load(1, {});
  zv::Plot_Limits_Type& l = z().Limits;
  l.XminPlot = 0.0f, l.XmaxPlot = 100.0f, l.YminPlot = 0.0f, l.YmaxPlot = 100.0f;
  zv::Plot_Draw_Mode(z());
  const uint32_t grey = 0xDCDCDCu;
  // At x = 50, y = 50 (window units 600, 400) a box of 14 characters stands to the right.
  zv::Show_Text_Box(z(), 50.0f, 50.0f, 1, 14, {" 1 1 1"});
  EXPECT_EQ(Pixel(kit::Window_Image(kit::Main_Window), 735.0, 402.0), grey);
  // The first box has to go before the second is drawn, or its grey could be taken for that of the
  // next one.
  zv::Plot_Restore_Bitmap(z());
  // At x = 99 (window units 1008) it would pass the right edge: it moves left by 600.
  zv::Show_Text_Box(z(), 99.0f, 50.0f, 1, 30, {" 1 1 1"});
  const kit::Image_Type im = kit::Window_Image(kit::Main_Window);
  EXPECT_EQ(Pixel(im, 1008.0 - 600.0 + 150.0, 402.0), grey);
  // The box would have covered this place had it stayed to the right of the point.
  EXPECT_NE(Pixel(im, 1100.0, 402.0), grey);
  zv::Plot_Restore_Bitmap(z());
  // The whole image is compared, so a box without lines may not leave a single changed pixel.
  const kit::Image_Type before = kit::Window_Image(kit::Main_Window);
  zv::Show_Text_Box(z(), 50.0f, 50.0f, 0, 14, {});
  EXPECT_EQ(kit::Window_Image(kit::Main_Window).Pixels, before.Pixels);  // no line, no box
}

TEST_F(Profiles, PointedReflectionsLoggedLastFirstInTheClipboard) {
  Load(1, {});
  zv::Profile_Info_Type& info = Info(1);
  info.kind = "PRF";
  info.n_reflections = 3;
  info.refl_position = {12.5f, 14.25f, 16.0f};
  info.refl_label = {"(1 0 0)", "(1 1 0)  Nuc.", "(1 1 1)"};
  info.refl_phase = {1, 1, 1};
  z().Store.PRF_In_Main = true;
  z().Store.Main_PRF_Slot = 1;
  // Fixing the line end makes the text expected below independent of the configured one.
  z().Config.NewLine = "\n";
  std::array<int32_t, zv::Max_Pointed> list{};
  list[0] = 2;
  list[1] = 3;
  // The count says how many entries of the list are used: numbers 2 and 3, that is 14.25 and 16.
  zv::Log_Pointed_Reflections(z(), 2, list);
  ASSERT_TRUE(z().Plot.ClipBoard_Open);
  // The text is read from the dialog selected, so this has to come before Get_Text.
  kit::Select_Dialog(zv::Dialog_ClipBoard);
  // Searching backwards from position 0 can match nowhere else, so this asks whether the text
  // starts with the block.
  EXPECT_EQ(kit::Get_Text(zv::ClipBoard_Text).rfind("2)    16.0000(1 1 1)\n1)    14.2500(1 1 0)  Nuc.\n---------\n", 0),
            0u);
  zv::Log_Pointed_Reflections(z(), 0, list);  // nothing
  list[0] = 1;
  zv::Log_Pointed_Reflections(z(), 1, list);
  // The new block stands in front of the older one. The old "2)" follows the dashes directly, so
  // the call with a count of 0 left nothing behind.
  EXPECT_EQ(kit::Get_Text(zv::ClipBoard_Text).rfind("1)    12.5000(1 0 0)\n---------\n2)", 0), 0u);
}

TEST_F(Profiles, FocusDialogSetsThePlotWindowAndRefusesAnInvertedOne) {
  // The fields are 1716 and 1717 for x and 1714 and 1715 for y. The second run changes just the
  // lower x limit, to 40, which is above the upper limit of 30.
  Load(1, {"field 1716 20", "field 1717 30", "field 1714 0", "field 1715 200", "button 1", "field 1716 40", "button 1",
           "answer ok"});
  zv_test::Command(z(), zv::Cmd_Focus_Profile);
  EXPECT_FLOAT_EQ(z().Limits.XminPlot, 20.0f);
  EXPECT_FLOAT_EQ(z().Limits.XmaxPlot, 30.0f);
  zv_test::Command(z(), zv::Cmd_Focus_Profile);
  // The refused run leaves the limits of the first one in force.
  EXPECT_FLOAT_EQ(z().Limits.XminPlot, 20.0f);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Wrong limits of the plot window. Operation cancelled -> ok"));
}

TEST_F(Profiles, FocusDialogRefusesARangeTheAxesCannotDraw) {
  struct Case {
    std::string xmin, xmax, ymin, ymax;
    const char* refused;  // the axis named in the refusal, or null for a range that is taken
  };
  // 1e39 does not fit into a float. From -3e38 to 3e38 both ends fit, but the width of 6e38 does
  // not. Ten units at a million are too narrow for the numbers on the axis, while 0.01 at 30 is
  // still wide enough.
  const std::vector<Case> cases{{"20", "1e39", "0", "200", "X"},       {"30", "30.000001", "0", "200", "X"},
                                {"-3e38", "3e38", "0", "200", "X"},     {"20", "30", "1e6", "1.00001e6", "Y"},
                                {"20", "30", "-1e39", "200", "Y"},      {"30", "30.01", "0", "200", nullptr},
                                {"20", "30", "0", "1.1e6", nullptr}, {"20", "30", "0", "3e38", nullptr}};
  std::vector<std::string> script;
  for (const Case& c : cases) {
    for (const auto& [field, value] : {std::pair{1716, c.xmin}, std::pair{1717, c.xmax}, std::pair{1714, c.ymin},
                                       std::pair{1715, c.ymax}})
      script.push_back("field " + std::to_string(field) + " " + value);
    script.push_back("button 1");
    // A range that is taken shows no box, so an answer here would put the rest of the script out
    // of step.
    if (c.refused) script.push_back("answer ok");
  }
  Load(1, script);
  for (const Case& c : cases) {
    // This has to be a copy: the command writes to the same limits, and a reference would compare
    // them with themselves.
    const zv::Plot_Limits_Type before = z().Limits;
    zv_test::Command(z(), zv::Cmd_Focus_Profile);
    const zv::Plot_Limits_Type& l = z().Limits;
    const std::string box = std::string("box exclamation|Error Message|Wrong limits of the plot window: the ") +
                            (c.refused ? c.refused : "") +
                            " axis cannot show that range (too narrow for its numbers, or beyond 3.4E+38). "
                            "Operation cancelled -> ok";
    if (c.refused) {
      EXPECT_TRUE(Recorded(box)) << c.xmin << " " << c.xmax << " " << c.ymin << " " << c.ymax;
      // A refusal for one axis has to leave the limits of both as they were, so all four are
      // compared exactly.
      EXPECT_EQ(l.XminPlot, before.XminPlot);
      EXPECT_EQ(l.XmaxPlot, before.XmaxPlot);
      EXPECT_EQ(l.YminPlot, before.YminPlot);
      EXPECT_EQ(l.YmaxPlot, before.YmaxPlot);
    } else {
      EXPECT_FLOAT_EQ(l.XmaxPlot, std::stof(c.xmax)) << c.xmax;
      EXPECT_FLOAT_EQ(l.YmaxPlot, std::stof(c.ymax)) << c.ymax;
    }
  }
  // Refusals for the same axis share one text, so a single box could satisfy several rows of the
  // table. The count of five makes sure that each refused row showed its own.
  EXPECT_EQ(zv_test::Recorded_With("box").size(), 5u);
  // The dialog says what it does.
  ASSERT_TRUE(kit::Load_Dialog(zv::Dialog_Focus));
  EXPECT_EQ(kit::Dialog_Title(zv::Dialog_Focus), "Focus 2D-plot between exact values of (x,y)");
  kit::Unload_Dialog(zv::Dialog_Focus);
}

TEST_F(Profiles, PointedPrfReflectionsRedrawnRedInTheRowsOfTheirPhases) {
  Load(1, {});
  zv::Profile_Info_Type& info = Info(1);
  info.kind = "PRF";
  // Marks are drawn in one row for each phase. Reflections 1 and 2 belong to the first, reflection
  // 3 to the second.
  info.n_phases = 2;
  info.n_reflections = 3;
  info.refl_position = {15.0f, 16.0f, 17.0f};
  info.refl_phase = {1, 1, 2};
  info.refl_label.assign(3, "");
  orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z().Store, 1);
  for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] = 10.0f * static_cast<float>(i);
  p.ymin = 0.0f;
  p.ymax = p.y.back();
  // The curve and its extremes are changed by hand above, so the plot has to be rebuilt before its
  // limits are used.
  zv::Plot_ReMake(z());
  zv::Plot_Limits_Type& l = z().Limits;
  // The window down to the lower row of marks.
  l.YminPlot = l.YbaseRefl + l.ReflMarkBottom[1] - 10.0f;
  zv::Plot_Draw_Mode(z());
  std::array<int32_t, zv::Max_Pointed> list{};
  list[0] = 1, list[1] = 2, list[2] = 3;
  zv::Highlight_PRF_Reflections(z(), 3, list);
  const kit::Image_Type im = kit::Window_Image(kit::Main_Window);
  const auto at = [&](float x, int32_t phase) {
    const double row = l.YbaseRefl + 0.5 * (l.ReflMarkTop[static_cast<std::size_t>(phase - 1)] +
                                            l.ReflMarkBottom[static_cast<std::size_t>(phase - 1)]);
    // The plot frame runs from 0.15 to 0.85 of the window in both directions. The middle of the x
    // range lands on 0.15 + 0.35 = 0.5, which is 600 of the 1200 window units.
    const double gx = 0.15 + (x - l.XminPlot) / (l.XmaxPlot - l.XminPlot) * 0.7;
    const double gy = 0.15 + (row - l.YminPlot) / (l.YmaxPlot - l.YminPlot) * 0.7;
    return Pixel(im, gx * 1200.0, gy * 800.0);
  };
  const uint32_t red = 0xFF0000u;
  EXPECT_EQ(at(15.0f, 1), red);
  EXPECT_EQ(at(16.0f, 1), red);
  // Reflection 3 may be red in its own row alone, so the first row must not be red at its
  // position; the last check does the same for the second row.
  EXPECT_NE(at(17.0f, 1), red);
  EXPECT_EQ(at(17.0f, 2), red);
  EXPECT_NE(at(15.0f, 2), red);
}

}  // namespace
