// Tests of the mouse modes of the main window, driven by scripted pointer events on the
// headless kit: the zoom band and clicks, the calculation tools, the excluded regions, the
// drag of the view and the scaling and shifting of profiles.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/tests/mouse_test_support.hpp"

namespace {

using zv_test::At;
using zv_test::Click;
using zv_test::Drag;
using zv_test::Frame;
using zv_test::Join;
using zv_test::Recorded;

// A background of 100 under a peak of height 1000 and sigma 1 at x = 30. The top stands at 1100,
// and at 20 or 40 the curve is back at 100, which is why clicks meant for the peak aim near 1100
// and the others near 100.
float Gauss(float x) { return 100.0f + 1000.0f * std::exp(-0.5f * (x - 30.0f) * (x - 30.0f)); }

// The bounds are x1, x2, y1, y2 in plot units. The y range leaves room above the peak's top of
// 1100.
const Frame F{10.0f, 60.0f, 0.0f, 1200.0f};

// One program state per test, held by value. A test that plays a second scenario closes the kit
// and assigns a fresh state first, so that profiles, limits and modes of the first do not leak
// into it.
class Mouse : public ::testing::Test {
 protected:
  // Also runs after tests that have already closed the kit at the end of a loop, so closing twice
  // in a row has to stay harmless.
  void TearDown() override { kit::Close_Kit(); }
  /// One profile (or `n`), drawn in mode single (or multi) with the frame F, then the script played.
  void Run(std::vector<std::string> script, int32_t n = 1) {
    // The script is queued here, but its pointer lines wait for the pump, which leaves time to
    // load profiles and draw the frame they refer to.
    zv_test::Start(z_, std::move(script));
    // 501 points in steps of 0.1 from 10 reach exactly 60, so the profile fills the x range of F.
    for (int32_t k = 1; k <= n; ++k) zv_test::Make_Profile(z_, k, 10.0f, 0.1f, 501, Gauss);
    zv::Plot_ReMake(z_);
    // Must follow the remake of the plot and precede the pump: the pointer events were computed
    // from F, so they hit the intended abscissa only while F is the frame drawn.
    zv_test::Draw_Frame(z_, F);
    zv_test::Pump(z_);
  }
  // Part 1 carries messages, part 2 the point number or the pointed pattern, parts 3 and 4 the
  // pointer's X and Y.
  std::string Status(int32_t part) { return kit::Status_Text(kit::Main_Window, part); }
  zv::Zorvek_Type z_;
};

TEST_F(Mouse, PointerCoordinatesInTheStatusBar) {
  // With points every 0.1 from 10, x = 20 lies (20 - 10) / 0.1 = 100 steps in, the N expected
  // below.
  Run({At("move", F, 20.0, 600.0)});
  EXPECT_EQ(Status(2), " N= 100");
  EXPECT_EQ(Status(3), " X= 20.0000");
  EXPECT_EQ(Status(4), " Y= 600.0");
  kit::Close_Kit();
  z_ = {};
  // The second move goes to x = 5, left of the frame's edge at 10. The first fills the fields, so
  // finding them empty shows that leaving the frame clears them.
  Run({At("move", F, 20.0, 600.0), At("move", F, 5.0, 600.0)});
  EXPECT_EQ(Status(2), "");
  EXPECT_EQ(Status(3), "");
}

struct Zoom_Case {
  // The way of the drag from (20, 400), in plot units.
  double dx, dy;
  bool zooms;
};

// The small cases are about 4e-5 of the frame's width of 50, far less than a pixel, so they work
// only while the scripted positions keep their fractions.
TEST_F(Mouse, ZoomOnlyBeyondTheThresholdOfTheAbscissa) {
  // A drag of 0.0021 in x zooms, 0.0019 does not; a purely vertical drag is a click.
  for (const Zoom_Case& c : {Zoom_Case{0.0021, 100.0, true}, Zoom_Case{0.0019, 100.0, false},
                             Zoom_Case{0.0, 500.0, false}, Zoom_Case{12.0, 300.0, true}}) {
    z_ = {};
    // The case of 12 and 300, for example, drags from (20, 400) to (32, 700), and these corners
    // become the new limits.
    Run(Drag(F, 20.0, 400.0, 20.0 + c.dx, 400.0 + c.dy));
    const zv::Plot_Limits_Type& l = z_.Limits;
    if (c.zooms) {
      EXPECT_NEAR(l.XminPlot, 20.0, 1e-4) << c.dx;
      EXPECT_NEAR(l.XmaxPlot, 20.0 + c.dx, 1e-4) << c.dx;
      EXPECT_NEAR(l.YminPlot, 400.0, 1e-2);
      EXPECT_NEAR(l.YmaxPlot, 400.0 + c.dy, 1e-2);
      // The frame drawn has to take over the zoomed limits, because later pointer positions are
      // converted through it.
      EXPECT_EQ(l.FrameXmin, l.XminPlot);
    } else {
      // Without a zoom the limits stay those of F, even for the vertical drag of 500.
      EXPECT_FLOAT_EQ(l.XminPlot, F.x1) << c.dx;
      EXPECT_FLOAT_EQ(l.XmaxPlot, F.x2);
      EXPECT_FLOAT_EQ(l.YmaxPlot, F.y2);
    }
    // Zoom or click, the gesture must end with release reports switched off again.
    EXPECT_FALSE(kit::Report_On(kit::Report_Kind::Release));
    kit::Close_Kit();
  }
}

TEST_F(Mouse, RightButtonGivesTheFullView) {
  // A press alone is enough: the full view does not wait for the release.
  Run({At("press 3", F, 20.0, 400.0)});
  EXPECT_FLOAT_EQ(z_.Limits.XminPlot, z_.Limits.XminAll);
  EXPECT_FLOAT_EQ(z_.Limits.XmaxPlot, z_.Limits.XmaxAll);
}

TEST_F(Mouse, RightButtonInCalculationModeWidensTheIntensitiesByFivePercent) {
  // The steps of Run are spelled out because the calculation tool has to be set after the profile
  // is loaded and before the script plays.
  zv_test::Start(z_, {At("press 3", F, 20.0, 400.0)});
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv::Set_Calculation_Tool(z_, 2);
  zv_test::Draw_Frame(z_, F);
  zv_test::Pump(z_);
  const zv::Plot_Limits_Type& l = z_.Limits;
  // The margin is taken from the full intensity span and added on both sides: a span of 1000 would
  // give 50 below and 50 above. The abscissa gets no margin.
  const float d = (l.YmaxAll - l.YminAll) * 0.05f;
  EXPECT_FLOAT_EQ(l.YminPlot, l.YminAll - d);
  EXPECT_FLOAT_EQ(l.YmaxPlot, l.YmaxAll + d);
  EXPECT_FLOAT_EQ(l.XminPlot, l.XminAll);
}

TEST_F(Mouse, PointedPatternOnlyInMultiModeLowestNumberOnATie) {
  // Both profiles come from the same function, so they are equally far from the click and only the
  // tie rule can decide for number 1.
  Run(Click(F, 30.0, 1000.0), 2);
  EXPECT_EQ(z_.Plot.PlotMode, "multi");
  EXPECT_EQ(Status(2), "Pointed Pattern    1");
  kit::Close_Kit();
  z_ = {};
  Run(Click(F, 30.0, 1000.0), 1);
  // With one profile the plot is in single mode, where the same click names no pattern.
  EXPECT_EQ(Status(2).find("Pointed Pattern"), std::string::npos);
}

TEST_F(Mouse, SpectralLinesDrawCursorsAndNeverZoom) {
  // A drag of 10 in x is far beyond the zoom threshold, so unchanged limits can only come from the
  // spectral lines being on.
  zv_test::Start(z_, Join({Drag(F, 20.0, 400.0, 30.0, 600.0)}));
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  z_.Plot.SpectralLines_On = true;
  z_.Plot.Show_Kalpha1 = z_.Plot.Show_Kalpha2 = 1;
  // This is lambda 1 of the profile, the divisor in the ratio that places the other cursors. Zero
  // makes that ratio undefined.
  zv::Slot_Pattern(z_.Store, 1).conv_const[0] = 0.0f;
  zv_test::Draw_Frame(z_, F);
  zv_test::Pump(z_);
  EXPECT_FLOAT_EQ(z_.Limits.XminPlot, F.x1);
  EXPECT_FLOAT_EQ(z_.Limits.XmaxPlot, F.x2);
  // Lambda 1 of 0 places no cursor by a ratio to it, and says so.
  EXPECT_EQ(Status(1), "No K-alpha2, K-beta or L-alpha1 cursor: lambda 1 of profile 1 is 0");
}

TEST(Mouse_Lines, KAlpha2CursorFromTheRatioOfTheWavelengths) {
  // Bragg's law at a fixed spacing: the sine of half the angle grows with the wavelength. From 40
  // degrees the ratio 1.54439 / 1.54056 leads to about 40.104.
  const float tth = zv::Line_Two_Theta(40.0f, 1.54056f, 1.54439f);
  const double expect = 2.0 * std::asin(1.54439 / 1.54056 * std::sin(20.0 * M_PI / 180.0)) * 180.0 / M_PI;
  EXPECT_NEAR(tth, expect, 1e-4);
  // Twice the sine of 85 degrees is above 1, so no angle exists. The result is capped at 180
  // instead of becoming NaN.
  EXPECT_FLOAT_EQ(zv::Line_Two_Theta(170.0f, 1.0f, 2.0f), 180.0f);
}

TEST_F(Mouse, CalculationClicksInsertAndDeletePeaksAndBackgroundPoints) {
  // The clicks come in the order 30, 20, 40, so a sorted table cannot be the mere order of
  // arrival.
  zv_test::Start(z_, Join({Click(F, 30.0, 1100.0), Click(F, 20.0, 105.0), Click(F, 40.0, 101.0)}));
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv::Set_Calculation_Tool(z_, 2);
  z_.Plot.PeakInsert = true;
  zv_test::Draw_Frame(z_, F);
  zv_test::Pump(z_);
  // Three peaks, sorted by position.
  ASSERT_EQ(z_.Tables.N_Peaks, 3);
  // Each peak takes three consecutive values, position, intensity and background, so the positions
  // stand at 0, 3 and 6.
  EXPECT_NEAR(z_.Tables.Peaks[0], 20.0, 1e-3);
  EXPECT_NEAR(z_.Tables.Peaks[3], 30.0, 1e-3);
  EXPECT_NEAR(z_.Tables.Peaks[6], 40.0, 1e-3);
}

TEST_F(Mouse, ClickAfterLeavingTheFrameChangesNothing) {
  // The pointer is first seen inside the frame and then leaves it. A position remembered from
  // inside must not serve the click made at x = 5.
  zv_test::Start(z_, {At("move", F, 20.0, 400.0), At("move", F, 5.0, 400.0), At("press 1", F, 5.0, 400.0),
                      At("release 1", F, 5.0, 400.0)});
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv::Set_Calculation_Tool(z_, 3);
  // Insertion is armed, so a click that counted would add a point and the zero below is a real
  // check.
  z_.Plot.BackgInsert = true;
  zv_test::Draw_Frame(z_, F);
  zv_test::Pump(z_);
  EXPECT_EQ(z_.Tables.N_Bgr_Points, 0);
}

TEST_F(Mouse, FittingRangeThenPeaks) {
  // The first click sets the minimum at 25. The second, at the same place, is refused because an
  // equal maximum is not accepted either, and the answer closes its box. The third sets 35, and
  // only then does the fourth add a peak.
  zv_test::Start(z_, Join({Click(F, 25.0, 100.0), Click(F, 25.0, 100.0), {"answer ok"}, Click(F, 35.0, 100.0),
                           Click(F, 30.0, 1100.0)}));
  // Steps of 0.02 still cover 10 to 60 but put about 14 points across the narrow peak's
  // half-height width. Steps of 0.1 would leave fewer than three.
  zv_test::Make_Profile(z_, 1, 10.0f, 0.02f, 2501,
                        [](float x) { return 100.0f + 1000.0f * std::exp(-0.5f * (x - 30.0f) * (x - 30.0f) / 0.0144f); });
  zv::Plot_ReMake(z_);
  zv::Set_Calculation_Tool(z_, 1);
  z_.Plot.PeakInsert = true;
  zv_test::Draw_Frame(z_, F);
  zv_test::Pump(z_);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|ERROR: The maximal X-value CANNOT\r       be lower than the "
                       "minimal X-value -> ok"));
  const zv::Fit_Setup_Type& f = z_.Fit;
  EXPECT_TRUE(f.Fit_MinSet && f.Fit_MaxSet);
  EXPECT_NEAR(f.Fit_Xmin, 25.0, 1e-3);
  EXPECT_NEAR(f.Fit_Xmax, 35.0, 1e-3);
  ASSERT_EQ(f.Npeak, 1);
  EXPECT_NEAR(f.Fit_Peaks[0].position, 30.0, 1e-3);
  // The full width at half height of the Gaussian of sigma 0.12: 0.2826.
  EXPECT_NEAR(f.Fit_Peaks[0].width, 0.2826, 0.03);
  // The left half-height point: the position less half the width, 30 - 0.1413 = 29.8587.
  EXPECT_NEAR(f.Fit_Peaks[0].aux1, 30.0 - 0.1413, 0.02);
  EXPECT_EQ(Status(1), "A peak has been added");
}

// ---- Peak and background tables -------------------------------------------------------

TEST(Mouse_Tables, PeakBackgroundFromItsNeighbours) {
  zv::Zorvek_Type z;
  z.Limits.XminPlot = 0.0f;
  z.Limits.XmaxPlot = 100.0f;
  zv::Peak_Tables_Type& t = z.Tables;
  t.N_Peaks = 2;
  // Three values a peak: position, intensity, background.
  t.Peaks[0] = 10.0f, t.Peaks[1] = 50.0f, t.Peaks[2] = 5.0f;
  t.Peaks[3] = 20.0f, t.Peaks[4] = 60.0f, t.Peaks[5] = 9.0f;
  // 15 lies midway between the peaks at 10 and 20, so its background is midway between 5 and 9,
  // that is 7. The later peak moves up by three places to make room.
  zv::Edit_Peak_List(z, 15.0f, 70.0f, true, false);
  ASSERT_EQ(t.N_Peaks, 3);
  EXPECT_FLOAT_EQ(t.Peaks[3], 15.0f);
  EXPECT_FLOAT_EQ(t.Peaks[5], 7.0f);
  zv::Edit_Peak_List(z, 25.0f, 70.0f, true, false);
  EXPECT_FLOAT_EQ(t.Peaks[11], 9.0f);  // beyond the last: the last peak's background
  zv::Edit_Peak_List(z, 25.0f, 70.0f, true, true);  // both flags: nothing
  EXPECT_EQ(t.N_Peaks, 4);
}

TEST(Mouse_Tables, LimitsAndTolerancesOfTheDeletes) {
  auto z = std::make_unique<zv::Zorvek_Type>();
  // One answer for each refusal expected below: the full table, no peak to remove, no background
  // point to remove. The edits are called directly, so their boxes take these lines without a
  // pump.
  zv_test::Start(*z, {"answer ok", "answer ok", "answer ok"});
  // A plotted width of 100 makes the 1 % tolerance in x equal to 1, which keeps the distances
  // below easy to read.
  z->Limits.XminPlot = 0.0f;
  z->Limits.XmaxPlot = 100.0f;
  z->Limits.YminPlot = 0.0f;
  z->Limits.YmaxPlot = 1000.0f;
  zv::Peak_Tables_Type& t = z->Tables;
  // Only the count is raised: the refusal must come from it before anything is written past the
  // end of the table.
  t.N_Peaks = zv::Max_Peaks;
  zv::Edit_Peak_List(*z, 5.0f, 1.0f, true, false);
  EXPECT_EQ(t.N_Peaks, zv::Max_Peaks);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The limit number of peaks has been attained! -> ok"));
  t.N_Peaks = 1;
  t.Peaks[0] = 50.0f;
  zv::Edit_Peak_List(*z, 51.0f, 0.0f, false, true);  // exactly 1 % away: strict bounds keep it
  EXPECT_EQ(t.N_Peaks, 1);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|No peaks found in this position for removing -> ok"));
  // Half a unit away is inside the tolerance of 1, so the peak goes.
  zv::Edit_Peak_List(*z, 50.5f, 0.0f, false, true);
  EXPECT_EQ(t.N_Peaks, 0);
  zv::Edit_Background_Points(*z, 40.0f, 100.0f, true, false);
  zv::Edit_Background_Points(*z, 40.5f, 101.0f, true, false);
  // Added last but smallest in x, so it has to be sorted to the front.
  zv::Edit_Background_Points(*z, 39.8f, 100.0f, true, false);
  ASSERT_EQ(t.N_Bgr_Points, 3);
  EXPECT_FLOAT_EQ(t.Bgr_Points[0], 39.8f);
  // The point at 40.0 is nearer (0.2) than the one at 39.8 (0.4), yet the latter is removed: the
  // order in the table decides, not the distance.
  zv::Edit_Background_Points(*z, 40.2f, 100.5f, false, true);  // the earlier of two within the tolerance
  ASSERT_EQ(t.N_Bgr_Points, 2);
  EXPECT_FLOAT_EQ(t.Bgr_Points[0], 40.0f);
  zv::Edit_Background_Points(*z, 90.0f, 100.0f, false, true);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|No background point found in this position for removing -> ok"));
  kit::Close_Kit();
}

// ---- Excluded regions by the mouse ----------------------------------------------------

struct Region_Case {
  // Where the drag starts and ends, in either order and possibly outside the frame.
  double from, to;
  // The bounds expected once the ends are sorted and clamped.
  float lo, hi;
};

TEST_F(Mouse, ExcludedRegionBandsClampedToTheFrameAndToZero) {
  // The frame begins at -10 so that a start at -5 is inside the plot. It is still raised to 0,
  // while an end at 45 is cut to the right edge, 40. A region of no width, 25 to 25, is kept.
  const Frame G{-10.0f, 40.0f, 0.0f, 1200.0f};
  for (const Region_Case& c : {Region_Case{20.0, 30.0, 20.0f, 30.0f}, Region_Case{30.0, 20.0, 20.0f, 30.0f},
                               Region_Case{25.0, 25.0, 25.0f, 25.0f}, Region_Case{-5.0, 20.0, 0.0f, 20.0f},
                               Region_Case{20.0, 45.0, 20.0f, 40.0f}}) {
    z_ = {};
    zv_test::Start(z_, Drag(G, c.from, 300.0, c.to, 300.0));
    zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 301, Gauss);
    zv::Plot_ReMake(z_);
    zv_test::Draw_Frame(z_, G);
    // Arms the selection before the drag is played; otherwise the same drag would be taken for a
    // zoom. The item is greyed while armed and comes back after one region.
    zv_test::Command(z_, zv::Cmd_Select_Excluded);
    EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_Select_Excluded));
    zv_test::Pump(z_);
    const zv::Profile_Info_Type& info = zv::Slot_Info(z_.Store, 1);
    ASSERT_EQ(info.n_excluded, 1) << c.from;
    EXPECT_NEAR(info.excl_min[0], c.lo, 1e-3) << c.from << " " << c.to;
    EXPECT_NEAR(info.excl_max[0], c.hi, 1e-3) << c.from << " " << c.to;
    EXPECT_EQ(z_.Plot.MoveMode, 0);
    EXPECT_FALSE(kit::Item_Greyed(zv::Cmd_Select_Excluded));
    kit::Close_Kit();
  }
  // Left of the plotted range at a positive abscissa: the frame's left edge.
  const Frame H{15.0f, 60.0f, 0.0f, 1200.0f};
  z_ = {};
  zv_test::Start(z_, Drag(H, 12.0, 300.0, 30.0, 300.0));
  // The profile starts at 10, so there is data at 12. The clamp to 15 therefore comes from the
  // frame and not from the profile.
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv_test::Draw_Frame(z_, H);
  zv_test::Command(z_, zv::Cmd_Select_Excluded);
  zv_test::Pump(z_);
  EXPECT_NEAR(zv::Slot_Info(z_.Store, 1).excl_min[0], 15.0f, 1e-3);
}

TEST_F(Mouse, ExcludedRegionRightButtonAbandonsAndAFullProfileRefuses) {
  // The right press comes while the left button is still held, with no release, so the half-drawn
  // region must be dropped and the mode ended there.
  zv_test::Start(z_, {At("move", F, 20.0, 300.0), At("press 1", F, 20.0, 300.0), At("move", F, 30.0, 300.0),
                      At("press 3", F, 30.0, 300.0)});
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv_test::Draw_Frame(z_, F);
  zv_test::Command(z_, zv::Cmd_Select_Excluded);
  zv_test::Pump(z_);
  EXPECT_EQ(zv::Slot_Info(z_.Store, 1).n_excluded, 0);
  EXPECT_EQ(z_.Plot.MoveMode, 0);
  kit::Close_Kit();
  z_ = {};
  zv_test::Start(z_, Join({Drag(F, 20.0, 300.0, 30.0, 300.0), {"answer ok"}}));
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss, "full.xys");
  // Setting the count alone is enough to make the profile full; the drag must then neither raise
  // it nor store a region.
  zv::Slot_Info(z_.Store, 1).n_excluded = zv::Max_Excluded;
  zv::Plot_ReMake(z_);
  zv_test::Draw_Frame(z_, F);
  zv_test::Command(z_, zv::Cmd_Select_Excluded);
  zv_test::Pump(z_);
  EXPECT_EQ(zv::Slot_Info(z_.Store, 1).n_excluded, zv::Max_Excluded);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Profile No full.xyshas too much number of Excluded Regions -> ok"));
}

TEST_F(Mouse, ExcludedRegionOfSeveralProfilesGoesThroughTheDialog) {
  // With two profiles the drag only proposes the bounds. They are stored after the dialog's
  // buttons are pressed, and here both profiles receive them.
  Run(Join({{"menu 40110"}, Drag(F, 20.0, 300.0, 30.0, 300.0), {"button 1332", "button 1"}}), 2);
  for (int32_t k = 1; k <= 2; ++k) {
    const zv::Profile_Info_Type& info = zv::Slot_Info(z_.Store, k);
    ASSERT_EQ(info.n_excluded, 1);
    EXPECT_NEAR(info.excl_min[0], 20.0f, 0.01);
    EXPECT_NEAR(info.excl_max[0], 30.0f, 0.01);
  }
}

// ---- Drag of the view and transforms of profiles ---------------------------------------

TEST_F(Mouse, DragMovesTheViewByHalfThePointersWay) {
  // The pointer goes +4 in x and -100 in y, so the view goes -2 and +50: 10..60 becomes 8..58 and
  // the lower limit rises from 0 to 50. No release follows, so the view must move while the button
  // is held.
  Run({"tool 40105", At("move", F, 30.0, 600.0), At("press 1", F, 30.0, 600.0), At("move", F, 34.0, 500.0)});
  EXPECT_EQ(z_.Plot.MoveMode, 1);
  EXPECT_NEAR(z_.Limits.XminPlot, 8.0f, 1e-3);
  EXPECT_NEAR(z_.Limits.XmaxPlot, 58.0f, 1e-3);
  EXPECT_NEAR(z_.Limits.YminPlot, 50.0f, 0.05);
  kit::Close_Kit();
  // A move outside the plot keeps the view but updates the previous position.
  z_ = {};
  Run({"tool 40105", At("move", F, 30.0, 600.0), At("press 1", F, 30.0, 600.0), At("move", F, 70.0, 600.0),
       At("press 3", F, 70.0, 600.0)});
  EXPECT_FLOAT_EQ(z_.Limits.XminPlot, 10.0f);
  // The next step is counted from 70 and not from 30. The right press ends the mode although it
  // falls outside the plot.
  EXPECT_FLOAT_EQ(z_.Mouse.Drag.prev_x, 70.0f);
  EXPECT_EQ(z_.Plot.MoveMode, 0);
}

TEST_F(Mouse, ScaleXAboutAPivotByAnArrow) {
  // The click sets the pivot at 10.5, and the arrow from there to 12.6 gives the factor 12.6 /
  // 10.5 = 1.2.
  zv_test::Start(z_, Join({Click(F, 10.5, 300.0), Drag(F, 10.5, 300.0, 12.6, 300.0), {"answer ok"}}));
  for (int32_t k = 1; k <= 2; ++k) zv_test::Make_Profile(z_, k, 10.0f, 0.1f, 501, Gauss);
  // An excluded region has to be scaled with its profile, or it would cover other points
  // afterwards: 20..25 becomes 24..30.
  zv::Slot_Info(z_.Store, 1).n_excluded = 1;
  zv::Slot_Info(z_.Store, 1).excl_min[0] = 20.0f;
  zv::Slot_Info(z_.Store, 1).excl_max[0] = 25.0f;
  zv::Plot_ReMake(z_);
  zv_test::Draw_Frame(z_, F);
  // One flag per profile: the first is scaled, the second must stay as it was.
  z_.SelProfiles = {1, 0};
  z_.Plot.MoveMode = 5;
  zv_test::Pump(z_);
  EXPECT_TRUE(Recorded("box question|Confirmation|The following profiles will be scaling at X according\rto "
                       "following equation: X' = 1.2000X0.0000\rprofile_1.xys\r -> ok"));
  const orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z_.Store, 1);
  EXPECT_NEAR(p.x[0], 12.0f, 1e-3);
  EXPECT_NEAR(p.xmax, 72.0f, 1e-2);
  EXPECT_NEAR(zv::Slot_Info(z_.Store, 1).excl_min[0], 24.0f, 1e-3);
  EXPECT_NEAR(zv::Slot_Info(z_.Store, 1).excl_max[0], 30.0f, 1e-3);
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z_.Store, 2).x[0], 10.0f);  // not chosen
  EXPECT_EQ(z_.Plot.MoveMode, 0);
}

TEST_F(Mouse, ScaleXRefusesAFactorOfZeroAndAMovedPivotClick) {
  // Dragging left of 0 with a positive pivot pins the end at 0: confirmed, it would wipe
  // the profile, so it is refused and the pivot stays.
  const Frame G{-20.0f, 60.0f, 0.0f, 1200.0f};
  // No release is played, so the pinned end and the warning are seen while the arrow is still
  // being drawn.
  zv_test::Start(z_, Join({Click(G, 10.0, 300.0), {At("move", G, 10.0, 300.0), At("press 1", G, 10.0, 300.0),
                                                   At("move", G, -10.0, 300.0)}}));
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv_test::Draw_Frame(z_, G);
  z_.SelProfiles = {1};
  z_.Plot.MoveMode = 5;
  zv_test::Pump(z_);
  EXPECT_EQ(Status(1), "Warning, X final value can't be lower that X ref selected.");
  EXPECT_DOUBLE_EQ(z_.Mouse.Scale_X.end_x, 0.0);
  kit::Close_Kit();
  z_ = {};
  // The same arrow, now released: its factor would be 0 / 10 = 0. After the refusal the mode and
  // the pivot remain, so another arrow can be drawn at once.
  zv_test::Start(z_, Join({Click(G, 10.0, 300.0), Drag(G, 10.0, 300.0, -10.0, 300.0), {"answer ok"}}));
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv_test::Draw_Frame(z_, G);
  z_.SelProfiles = {1};
  z_.Plot.MoveMode = 5;
  zv_test::Pump(z_);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Error selecting X ref. Try again! -> ok"));
  EXPECT_FLOAT_EQ(zv::Slot_Pattern(z_.Store, 1).x[0], 10.0f);
  EXPECT_EQ(z_.Plot.MoveMode, 5);
  EXPECT_TRUE(z_.Mouse.Scale_X.ref_chosen);
}

TEST_F(Mouse, ScaleYRefusesAPivotClickThatMovedAlongX) {
  // The pointer slips 0.03 in x between press and release, which is enough for the click not to
  // count as a pivot. The mode stays on for another try.
  zv_test::Start(z_, {At("move", F, 20.0, 300.0), At("press 1", F, 20.0, 300.0), At("move", F, 20.03, 300.0),
                      At("release 1", F, 20.03, 300.0), "answer ok"});
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv_test::Draw_Frame(z_, F);
  z_.SelProfiles = {1};
  z_.Plot.MoveMode = 4;
  zv_test::Pump(z_);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Error selecting Y ref. Try again! -> ok"));
  EXPECT_FALSE(z_.Mouse.Scale_Y.ref_chosen);
  EXPECT_EQ(z_.Plot.MoveMode, 4);
}

TEST_F(Mouse, ScaleYRefusesAPivotAtZero) {
  // The y range starts below zero so that an intensity of 0 can be clicked at all.
  const Frame G{10.0f, 60.0f, -200.0f, 1200.0f};
  // The click at 0 is accepted as pivot. The press that would start the arrow is what gets
  // refused, since a ratio to 0 does not exist, and so the answer follows it with no release
  // between.
  zv_test::Start(z_, Join({Click(G, 30.0, 0.0), {At("move", G, 30.0, 0.0), At("press 1", G, 30.0, 0.0), "answer ok"}}));
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  zv_test::Draw_Frame(z_, G);
  z_.SelProfiles = {1};
  z_.Plot.MoveMode = 4;
  zv_test::Pump(z_);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Error selecting Y ref. Try again! -> ok"));
  // The refused press must leave nothing held and no release reports on, or the next release would
  // finish an arrow that was not begun.
  EXPECT_EQ(z_.Mouse.Scale_Y.held, 0);
  EXPECT_TRUE(z_.Mouse.Scale_Y.ref_chosen);  // the pivot may be chosen again
  EXPECT_FALSE(kit::Report_On(kit::Report_Kind::Release));
}

struct Offset_Case {
  // Used twice: as a script line, and without its first word as the answer recorded with the box.
  const char* answer;
  float dx, dy;
};

TEST_F(Mouse, OffsetAlignByTheDrawnArrowOnlyWhenConfirmed) {
  for (const Offset_Case& c : {Offset_Case{"answer ok", 0.5f, 200.0f}, Offset_Case{"answer cancel", 0.0f, 0.0f}}) {
    z_ = {};
    // The arrow from (10, 100) to (10.5, 300) means a shift of 0.5 and 200. Both cases show the
    // same question; only the answer decides whether the data move.
    zv_test::Start(z_, Join({Drag(F, 10.0, 100.0, 10.5, 300.0), {c.answer}}));
    for (int32_t k = 1; k <= 2; ++k) zv_test::Make_Profile(z_, k, 10.0f, 0.1f, 501, Gauss);
    zv::Plot_ReMake(z_);
    zv_test::Draw_Frame(z_, F);
    // Only the second profile is chosen, so the first must keep its abscissa.
    z_.SelProfiles = {0, 1};
    z_.Plot.MoveMode = 3;
    zv_test::Pump(z_);
    EXPECT_TRUE(Recorded("box question|Confirmation|The following profiles will be shift to\rthe relative position: "
                         "0.500 , 200.0\rprofile_2.xys\r -> " +
                         std::string(c.answer + 7)));
    // When confirmed, the first x goes from 10 to 10.5 and the lowest intensity from 100 to 300.
    EXPECT_NEAR(zv::Slot_Pattern(z_.Store, 2).x[0], 10.0f + c.dx, 1e-3);
    EXPECT_NEAR(zv::Slot_Pattern(z_.Store, 2).ymin, 100.0f + c.dy, 0.05);
    EXPECT_FLOAT_EQ(zv::Slot_Pattern(z_.Store, 1).x[0], 10.0f);
    EXPECT_EQ(z_.Plot.MoveMode, 0);
    kit::Close_Kit();
  }
}

TEST_F(Mouse, LiveLabelsOfThePrfMarksAndTheirLogOnAClick) {
  // The window of F, with the PRF's row of marks between -300 and -100.
  const Frame G{10.0f, 60.0f, -400.0f, 1200.0f};
  // Five lines in all: a move, the three of the click (move, press, release) and a last move. The
  // numbers given to the pump below are the lines to leave unplayed.
  zv_test::Start(z_, Join({{At("move", G, 30.1, 500.0)}, Click(G, 30.1, -200.0), {At("move", G, 30.1, 500.0)}}));
  zv_test::Make_Profile(z_, 1, 10.0f, 0.1f, 501, Gauss, "phase.prf");
  zv::Profile_Info_Type& info = zv::Slot_Info(z_.Store, 1);
  info.kind = "PRF";
  info.n_phases = 1;
  info.n_reflections = 2;
  info.refl_position = {30.0f, 45.0f};
  info.refl_phase = {1, 1};
  info.refl_label = {"(1 1 1)", "(2 0 0)"};
  z_.Plot.Prefs.Refl_LiveMode = true;
  zv::Plot_ReMake(z_);
  zv::Plot_Limits_Type& l = z_.Limits;
  zv_test::Draw_Frame(z_, G);
  // Set after the frame is drawn and before any event is played. The top and bottom are offsets
  // from this base: -200 + 100 = -100 and -200 - 100 = -300.
  l.YbaseRefl = -200.0f;
  l.ReflMarkTop[0] = 100.0f;
  l.ReflMarkBottom[0] = -100.0f;
  zv_test::Pump(z_, 4);  // above the marks: nothing pointed
  EXPECT_EQ(z_.Mouse.PRF_Search.count, 0);
  // Plays the click's own move to (30.1, -200): within the row of marks and only 0.1 from the
  // reflection at 30, while the one at 45 is far off.
  zv_test::Pump(z_, 3);  // on the mark of 111
  EXPECT_EQ(z_.Mouse.PRF_Search.count, 1);
  EXPECT_EQ(z_.Mouse.PRF_Search.labels[0], "(1 1 1)");
  zv_test::Pump(z_, 1);  // the click logs it
  ASSERT_TRUE(z_.Plot.ClipBoard_Open);
  // The text is read from the selected dialog, so the clipboard has to be selected first. Only the
  // beginning of its text is compared.
  kit::Select_Dialog(zv::Dialog_ClipBoard);
  EXPECT_EQ(kit::Get_Text(zv::ClipBoard_Text).rfind("1)    30.0000(1 1 1)", 0), 0u);
  zv_test::Pump(z_);  // off the marks: the box goes
  EXPECT_FALSE(z_.Mouse.PRF_Search.previous_non_empty);
}

TEST_F(Mouse, ZoomInLogModeKeepsTheLogarithmicScale) {
  const Frame G{10.0f, 60.0f, 0.0f, 7.0f};
  // The ordinates 4 and 6.5 are already in the units of the logarithmic axis. The zoom must take
  // them as they are, without a second logarithm.
  zv_test::Start(z_, Drag(G, 20.0, 4.0, 40.0, 6.5));
  for (int32_t k = 1; k <= 2; ++k) zv_test::Make_Profile(z_, k, 10.0f, 0.1f, 501, Gauss);
  zv::Plot_ReMake(z_);
  // A named variable because the mode call takes the flag by address.
  const bool log = true;
  zv::Set_Mode_multi(z_, &log);
  zv_test::Draw_Frame(z_, G);
  zv_test::Pump(z_);
  EXPECT_EQ(z_.Plot.PlotMode, "multi_log");
  EXPECT_NEAR(z_.Limits.XminPlot, 20.0, 1e-3);
  EXPECT_NEAR(z_.Limits.YmaxPlot, 6.5, 1e-3);
  EXPECT_NEAR(z_.Limits.FrameYmax, 6.5, 1e-3);
}

TEST_F(Mouse, RightPressEndsTheDragModeAsItsCommandDoes) {
  // The right press must leave the menu as the command does: ending the drag greyed, starting one
  // available again.
  Run({"tool 40105", At("press 3", F, 30.0, 600.0)});
  EXPECT_EQ(z_.Plot.MoveMode, 0);
  EXPECT_TRUE(kit::Item_Greyed(zv::Cmd_End_Drag));
  EXPECT_FALSE(kit::Item_Greyed(zv::Cmd_Drag_Plot));
}

}  // namespace
