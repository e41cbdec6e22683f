// Tests of the "Show" dialog and of the profile player: the show flags and curve switches
// set by the dialog, its refusal without a profile, and the player stepping through the
// bundled temperature scan on its timer, with repeat, reverse and keep, restoring the
// flags and styles when it is closed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "kit/dialogs.hpp"
#include "kit/gfx/gfx_state.hpp"
#include "kit/grids.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/profile_config.hpp"
#include "programs/zorvek/shell/profile_player.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;

/// The ten patterns of the bundled temperature scan, in order.
std::vector<std::string> Scan_Files() {
  std::vector<std::string> names;
  for (int32_t i = 1; i <= 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "scan_%02d.xys", i);
    names.push_back((fs::path(ZV_EXAMPLES_DIR) / "zorvek" / "scan" / name).string());
  }
  return names;
}

class Players : public ::testing::Test {
 protected:
  void TearDown() override { kit::Close_Kit(); }
  /// The kit on `script` with the ten scan patterns loaded and drawn.
  void Load_Scan(std::vector<std::string> script) {
    zv_test::Start(z, std::move(script), 800, 500);
    for (const std::string& f : Scan_Files()) zv::Open_Pattern_Files(z, f);
    ASSERT_EQ(z.Store.N_Profiles, 10);
    zv::Plot_ReMake(z);
  }
  std::vector<int32_t> Shown() const {
    std::vector<int32_t> out;
    for (int32_t k = 1; k <= z.Store.N_Profiles; ++k)
      if (z.Store.Profile_Shown[static_cast<std::size_t>(k - 1)]) out.push_back(k);
    return out;
  }
  /// The profiles whose curves the last picture holds, each known by its points.
  std::vector<int32_t> Drawn() {
    std::vector<int32_t> out;
    const auto& l = z.Limits;
    const double H = kit::Window_Height(kit::Main_Window);
    for (const auto& item : kit::gfx::Gfx().Bitmaps.at(z.Plot.WinBitmap).List) {
      if (item.Kind != kit::gfx::Item_Kind::Path || item.Points.size() != 501) continue;
      for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) {
        const orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z.Store, k);
        bool same = true;
        for (std::size_t i = 0; i < 501 && same; ++i)
          same = std::fabs(item.Points[i].Y - (0.85 - 0.7 * (p.y[i] - l.FrameYmin) / (l.FrameYmax - l.FrameYmin)) * H) <
                 0.01;
        if (same) out.push_back(k);
      }
    }
    return out;
  }
  std::unique_ptr<zv::Zorvek_Type> owner_ = std::make_unique<zv::Zorvek_Type>();
  zv::Zorvek_Type& z = *owner_;
};

TEST(Player_Texts, PeriodAndTemperature) {
  EXPECT_EQ(zv::Player_Period(2), 5000);
  EXPECT_EQ(zv::Player_Period(10), 1000);
  EXPECT_EQ(zv::Player_Period(100), 100);
  EXPECT_EQ(zv::Player_Period(3), 3333);
  EXPECT_EQ(zv::Player_Temperature_Text(300.0f, true), "  300.00 K      26.84 C");
  EXPECT_EQ(zv::Player_Temperature_Text(300.0f, false), "  300.00 K       26.84 C");
}

TEST_F(Players, PlaysTheTenBundledPatternsOnItsTimerAndRestoresTheFlags) {
  std::vector<std::string> script = {"button 1348"};
  for (int32_t i = 0; i < 9; ++i) script.push_back("timer 1");
  script.push_back("check 1353 off");  // no repeat: the timer stops at the last profile
  script.push_back("timer 1");
  script.push_back("timer 1");  // after the stop: dropped
  script.push_back("button 1351");
  Load_Scan(script);
  zv::Slot_Flag(z.Store.Profile_Shown, 4) = false;  // hidden in the "Show" dialog before
  z.Plot.Prefs.ProfileStyle[3].line_colour = zv::RGB(1, 2, 3);
  const auto styles = z.Plot.Prefs.ProfileStyle;
  zv::Profile_Player(z);
  EXPECT_EQ(Drawn(), std::vector<int32_t>{10}) << "the last picture: the last profile";
  EXPECT_FALSE(kit::Dialog_Loaded(zv::Dialog_Player));
  EXPECT_FALSE(kit::Timer_Running(zv::Player_Timer));
  EXPECT_FALSE(kit::Report_On(kit::Report_Kind::Field_Change));
  EXPECT_EQ(z.Store.Profile_Shown[3], false);
  EXPECT_EQ(Shown().size(), 9u);
  EXPECT_EQ(z.Plot.Prefs.ProfileStyle[3].line_colour, styles[3].line_colour);
  EXPECT_EQ(z.Plot.Prefs.ProfileStyle[1].line_colour, styles[1].line_colour);
}

TEST_F(Players, StepsWrapWithRepeatReverseAndKeep) {
  struct Case {
    const char* what;
    std::vector<std::string> script;
    std::vector<int32_t> shown;  // the profiles drawn when the script ends inside the panel
  } cases[] = {
      {"three steps", {"button 1354", "button 1354", "button 1354"}, {4}},
      {"keep accumulates", {"check 1734 on", "button 1354", "button 1354", "button 1354", "button 1354"},
       {1, 2, 3, 4, 5}},
      {"reverse from the first wraps to the last", {"check 1355 on", "button 1354"}, {10}},
      {"back to the first", {"button 1354", "button 1354", "button 1350"}, {1}},
      {"no repeat stays on the first going back", {"check 1353 off", "check 1355 on", "button 1354"}, {1}},
      {"ten ticks of the timer wrap to the first", {"button 1348", "timer 1", "timer 1", "timer 1", "timer 1",
                                                    "timer 1", "timer 1", "timer 1", "timer 1", "timer 1", "timer 1"},
       {1}},
      {"keep until the wrap clears", {"check 1734 on", "button 1348", "timer 1", "timer 1", "timer 1", "timer 1",
                                      "timer 1", "timer 1", "timer 1", "timer 1", "timer 1", "timer 1", "timer 1"},
       {1, 2}},
  };
  for (const Case& c : cases) {
    kit::Close_Kit();
    *owner_ = zv::Zorvek_Type{};
    Load_Scan(c.script);
    EXPECT_THROW(zv::Profile_Player(z), kit::Kit_Failure) << c.what;
    EXPECT_EQ(Shown().size(), 10u) << c.what << ": the flags are put back on every way out";
    EXPECT_EQ(Drawn(), c.shown) << c.what;
    if (c.shown.size() == 5) zv_test::Screenshot(kit::Main_Window, "player_keep.png");
  }
}

TEST_F(Players, ShowDialogSetsFlagsAndCurvesOnApply) {
  zv_test::Start(z, {"answer ok"}, 800, 500);
  zv::ShowProfile_Config(z);
  EXPECT_TRUE(Recorded(std::string("box exclamation|Error Message|") + zv::Show_Nothing_Loaded + " -> ok"));
  EXPECT_FALSE(kit::Dialog_Loaded(zv::Dialog_Show));
  // The grid as the user sees it (the script ends with the dialog open).
  kit::Close_Kit();
  Load_Scan({"cell 1033 3 2 off"});
  EXPECT_THROW(zv::ShowProfile_Config(z), kit::Kit_Failure);
  EXPECT_EQ(kit::Get_Field_State(zv::Show_Ycalc), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Text(zv::Show_Prf_Group), "File PRF loaded : <<< none >>> ");
  EXPECT_EQ(kit::Grid_Rows(zv::Show_Grid), 10);
  EXPECT_EQ(kit::Row_Label(zv::Show_Grid, 2), "   2");
  EXPECT_EQ(kit::Get_Cell_Text(zv::Show_Grid, 1, 2), "scan_02.xys");
  EXPECT_EQ(kit::Get_Cell_Text(zv::Show_Grid, 4, 2), "Cubic cell at 150 K");
  EXPECT_FALSE(kit::Get_Cell_Check(zv::Show_Grid, zv::Show_Column, 2));
  EXPECT_EQ(Shown().size(), 10u) << "nothing changes before \"Apply\"";
  // Apply hides the unticked profile and redraws; "Deselect all" holds without "Apply".
  kit::Close_Kit();
  *owner_ = zv::Zorvek_Type{};
  Load_Scan({"cell 1033 3 2 off", "button 1", "button 2"});
  zv::ShowProfile_Config(z);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Drawn(), Shown());
  EXPECT_TRUE(z.Plot.ShowYcalc) << "no profile file: the curve switches keep their values";
  EXPECT_FALSE(kit::Dialog_Loaded(zv::Dialog_Show));
  kit::Close_Kit();
  *owner_ = zv::Zorvek_Type{};
  Load_Scan({"button 1408", "button 2"});
  zv::ShowProfile_Config(z);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(Players, ShowDialogWithAProfileFileSwitchesItsCurves) {
  zv_test::Start(z, {"check 1040 off", "check 1044 off", "check 1739 on", "button 1", "button 1043", "button 2"},
                 1200, 800);
  zv::Open_Prf_File(z, zv_test::Bundled_Prf());
  zv::Plot_ReMake(z);
  zv::Slot_Flag(z.Store.Profile_Shown, 1) = false;
  zv::ShowProfile_Config(z);
  EXPECT_FALSE(z.Plot.ShowYcalc);
  EXPECT_TRUE(z.Plot.ShowYdiff);
  EXPECT_FALSE(z.Plot.ShowRefl);
  EXPECT_TRUE(z.Plot.ShowBackg);
  EXPECT_EQ(Shown(), std::vector<int32_t>{1});
  // The caption names the profile file and its switches are enabled (the script ends with the dialog open).
  kit::Close_Kit();
  zv_test::Start(z, {}, 1200, 800);
  EXPECT_THROW(zv::ShowProfile_Config(z), kit::Kit_Failure);
  EXPECT_EQ(kit::Get_Text(zv::Show_Prf_Group), "File PRF loaded : pbso4_excluded.prf ");
  EXPECT_EQ(kit::Get_Field_State(zv::Show_Backg), kit::Field_State::Enabled);
  EXPECT_TRUE(kit::Get_Check(zv::Show_Backg));
  EXPECT_FALSE(kit::Get_Check(zv::Show_Ycalc));
}

}  // namespace
