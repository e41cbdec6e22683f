// Tests of the preferences dialog: the first page by plot mode, the pages that cannot be
// chosen, the working copy that only Apply writes back, the "All" row, the contour title
// with its saturation, the palette, and the environment selectors.
#include <gtest/gtest.h>

#include <functional>

#include "kit/messages.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;

class Preferences_Dialog : public ::testing::Test {
 protected:
  void TearDown() override { kit::Close_Kit(); }
  void Run(std::vector<std::string> script, const std::string& mode = "none",
           const std::function<void(zv::Zorvek_Type&)>& before = {}) {
    zv_test::Start(z_, std::move(script));
    z_.Plot.PlotMode = mode;
    if (before) before(z_);
    zv::Preferences_Dialog(z_);
  }
  zv_test::Environment_Guard guard_;
  zv::Zorvek_Type z_;
};

TEST_F(Preferences_Dialog, FirstPageByPlotMode) {
  struct Case {
    const char* mode;
    bool prf, quick_view;
    int32_t page;
  };
  for (const Case& c : {Case{"none", false, false, zv::Page_Environment}, Case{"single", false, false, zv::Page_Graph2D},
                        Case{"multi_log", true, false, zv::Page_PRF}, Case{"graph2dcontour_log", false, false, zv::Page_Contour},
                        Case{"graph3d", false, false, zv::Page_Graph3D}, Case{"graph3dsurf", false, false, zv::Page_Surface},
                        Case{"calculation", false, false, zv::Page_Graph2D}, Case{"graph3d", false, true, zv::Page_QuickView}})
    EXPECT_EQ(zv::First_Preferences_Page(c.mode, c.prf, c.quick_view), c.page) << c.mode;
  EXPECT_TRUE(zv::Profile_Pages_Enabled("multi"));
  EXPECT_FALSE(zv::Profile_Pages_Enabled("graph3d"));
}

TEST_F(Preferences_Dialog, SaturationInTheContourTitle) {
  struct Case {
    const char* title;
    bool apply;
    float value;
    const char* result;
  };
  for (const Case& c : {Case{"Map", true, 250000.0f, "Map (Saturation: 250000.0 )"},
                        Case{"Map (Saturation: 250000.0 )", true, 300000.0f, "Map (Saturation: 300000.0 )"},
                        Case{"Map (Saturation: 300000.0 )", false, 0.0f, "Map"}, Case{"Map", false, 1.0f, "Map"}})
    EXPECT_EQ(zv::Saturation_Title(c.title, c.apply, c.value), c.result) << c.title;
}

TEST_F(Preferences_Dialog, PaletteAOfEverySize) {
  for (int32_t n : {4, 8, 12, 16, 20}) EXPECT_EQ(zv::Palette_A(n).size(), static_cast<std::size_t>(n));
  EXPECT_EQ(zv::Palette_A(4).front(), zv::RGB(255, 255, 0));
  EXPECT_EQ(zv::Palette_A(12)[9], zv::RGB(64, 0, 192));
  EXPECT_EQ(zv::Palette_A(20)[16], zv::RGB(170, 0, 153));
}

TEST_F(Preferences_Dialog, OnlyApplyWritesTheWorkingCopyBack) {
  zv::Init_Plot_Colours(z_.Plot.Prefs);
  const int32_t before = z_.Plot.Prefs.Graph2D_BackColour;
  // A colour changed and the dialog left without Apply: nothing changes.
  Run({"tab 1075 1", "button 1059", "colour 1 2 3", "button 2"});
  EXPECT_EQ(z_.Plot.Prefs.Graph2D_BackColour, before);
  kit::Close_Kit();
  // The fields of a page not shown take no input; "All" Dashed sets every row, and the
  // match of row 3 makes its marker follow its new line colour.
  Run({"button 1059", "tab 1075 5", "option 1189 5", "check 1120 on", "button 1195", "colour 9 8 7", "button 1",
       "button 2"});
  EXPECT_EQ(zv_test::Recorded_With("dropped ").size(), 1u);
  for (const zv::Profile_Style_Type& p : z_.Plot.Prefs.ProfileStyle) EXPECT_EQ(p.line_style, 2);
  EXPECT_EQ(z_.Plot.Prefs.ProfileStyle[2].line_colour, zv::RGB(9, 8, 7));
  EXPECT_EQ(z_.Plot.Prefs.ProfileStyle[2].marker_colour, zv::RGB(9, 8, 7));
  EXPECT_EQ(z_.Plot.Prefs.Graph2D_BackColour, before);
}

TEST_F(Preferences_Dialog, ProfilePagesCannotBeChosenIn3DModes) {
  // The page is disabled: the tab and the field on it both refuse the user.
  Run({"tab 1075 5", "check 1114 off", "button 2"}, "graph3d");
  EXPECT_EQ(zv_test::Recorded_With("dropped ").size(), 2u);
  EXPECT_TRUE(z_.Plot.Prefs.ProfileStyle[0].match);
}

TEST_F(Preferences_Dialog, ContourLevelsClampedAndSaturationApplied) {
  Run({"tab 1075 8", "field 1286 Map", "check 1740 on", "field 1741 250000", "option 1442 2", "button 1506", "button 1",
       "button 2"},
      "none", [](zv::Zorvek_Type& z) { z.Plot.Prefs.Contour_Levels = 60; });
  EXPECT_EQ(z_.Plot.Prefs.Contour_Levels, 50);
  EXPECT_TRUE(z_.Plot.Prefs.Saturation_Apply);
  EXPECT_EQ(z_.Plot.Prefs.Contour_Title, "Map (Saturation: 250000.0 )");
  EXPECT_EQ(z_.Plot.Prefs.Contour_NColours, 8);
  const std::vector<int32_t> palette = zv::Palette_A(8);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), z_.Plot.Prefs.Contour_Palette.begin()));
}

TEST_F(Preferences_Dialog, PrfPageFollowsTheProfileShown) {
  // A profile of kind MONO in the main window: its Ycalc lists take no input.
  Run({"option 1243 3", "option 1244 4", "button 1", "button 2"}, "single", [](zv::Zorvek_Type& z) {
    z.Store.N_Profiles = 1;
    z.Store.PRF_In_Main = true;
    z.Store.Main_PRF_Slot = 1;
    zv::Slot_Info(z.Store, 1).file_name = "mono.prf";
    zv::Slot_Info(z.Store, 1).kind = "MONO";
  });
  EXPECT_EQ(zv_test::Recorded_With("dropped ").size(), 1u);
  EXPECT_EQ(z_.Plot.Prefs.Ycalc_LineStyle, 0);
  EXPECT_EQ(z_.Plot.Prefs.Ycalc_Marker, 4);
  kit::Close_Kit();
  // A slot number past the loaded profiles is an internal fault.
  EXPECT_THROW(Run({"button 2"}, "single",
                   [](zv::Zorvek_Type& z) {
                     z.Store.PRF_In_Main = true;
                     z.Store.Main_PRF_Slot = 3;
                     z.Store.N_Profiles = 1;
                   }),
               zv::Zorvek_Fault);
}

TEST_F(Preferences_Dialog, SaveWritesThePreferencesAsTheyAre) {
  zv_test::Scratch home("prefs_home");
  ::setenv("HOME", home.path().c_str(), 1);
  // A colour changed but not applied is not saved.
  Run({"tab 1075 1", "button 1059", "colour 1 2 3", "button 1076", "button 2"});
  const fs::path global = home.path() / ".kst" / "zorv050.set";
  ASSERT_TRUE(fs::exists(global));
  zv::Zorvek_Type back;
  bool err = true;
  std::string errmess;
  zv::Read_Preferences_File(back, global.string(), err, errmess);
  ASSERT_FALSE(err) << errmess;
  EXPECT_EQ(back.Plot.Prefs.Graph2D_BackColour, z_.Plot.Prefs.Graph2D_BackColour);
  EXPECT_NE(back.Plot.Prefs.Graph2D_BackColour, zv::RGB(1, 2, 3));
}

TEST_F(Preferences_Dialog, EnvironmentSelectorsAndFields) {
  const std::string long_path = "/a/very/long/folder/of/programs/bin/ks2k";
  Run({"button 1564", "file /opt/bin/ks2k", "button 1564", "file " + long_path, "answer ok", "check 1236 off",
       "field 1576 xterm -hold -e", "button 1", "button 2"});
  EXPECT_EQ(z_.Config.Exe_Refinement, "/opt/bin/ks2k");
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The text of \"Kestrane exe\" is longer than 30 characters:\r" +
                       long_path + " -> ok"));
  EXPECT_FALSE(z_.Plot.Prefs.Internal_Editor);
  EXPECT_EQ(z_.Config.Console_Prefix, "xterm -hold -e");
}

}  // namespace
