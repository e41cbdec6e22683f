// Tests of the main program: start-up in order, the command-line file, the message loop
// with the commands of this build, the exit sequence, and the program itself on a
// profile file of a bundled example.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "kit/backend.hpp"
#include "kit/dialogs.hpp"
#include "kit/gfx/tests/gfx_fixture.hpp"
#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/files/prf_reader.hpp"
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/shell/toolbar_icons.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;
using zv_test::Scratch;

const char* const No_Preferences_Answer = "answer ok";

class Main_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", scratch_.path().c_str(), 1);
    ::unsetenv("KESTRANE");
    fs::current_path(scratch_.path());
  }
  void TearDown() override { kit::Close_Kit(); }
  /// Runs the program on `script`; true when it left through the exit sequence, false
  /// when the script ran out first (the window then still stands for inspection).
  bool Run(std::vector<std::string> arguments, std::vector<std::string> script) {
    script.insert(script.begin(), No_Preferences_Answer);
    kit::Start_Kit(kit::Headless_Backend(std::move(script), "main.script"), arguments);
    kit::Use_Resources(zv::Zorvek_Resources());
    try {
      zv::Zorvek_Main(z_, arguments);
      return true;
    } catch (const kit::Kit_Failure& e) {
      failure_ = e.what();
      return false;
    }
  }
  zv_test::Environment_Guard guard_;
  std::string failure_;  ///< why the last run ended before the exit sequence
  Scratch scratch_{"main"};
  zv::Zorvek_Type z_;
};

TEST_F(Main_Program, StartsEmptyWithTheDefaultWindow) {
  EXPECT_FALSE(Run({"zorvek"}, {}));
  EXPECT_TRUE(Recorded("title 0 Zorvek-2006 Version: 0.50-2012"));
  EXPECT_TRUE(Recorded(
      "box exclamation|Loading preferences file|WARNING: No preferences file.\rDefault preferences will be "
      "used\rGo to <Options> menu, click on <Preferences>\rand then on <Save global preferences> -> ok"));
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 800);
  EXPECT_EQ(kit::Window_Height(kit::Main_Window), 500);
  EXPECT_EQ(z_.Plot.PlotMode, "none");
  EXPECT_EQ(z_.Store.N_Profiles, 0);
  EXPECT_EQ(kit::Item_Text(40038), "1. <Empty>");
  EXPECT_TRUE(kit::Item_Greyed(40017));
}

TEST_F(Main_Program, PreferencesFileFoundButNotReadable) {
  fs::create_directories(scratch_.path() / ".kst");
  std::ofstream(scratch_.path() / ".kst" / "zorv050.set") << "x\n";
  EXPECT_FALSE(Run({"zorvek"}, {}));
  EXPECT_TRUE(Recorded(
      "box exclamation|Loading preferences file|ERROR: loading preferences file.\rError reading line 2 of header\r"
      "Default preferences will be used -> ok"));
}

TEST_F(Main_Program, CommandLineFileBySizeAndExtension) {
  std::ofstream("scan one.DAT") << "10 1 1\n11 2 1\n12 3 1\n";
  EXPECT_FALSE(Run({"zorvek", "\"scan one.DAT\"", "1024", "768"}, {"radio 1010", "button 1"}));
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 1024);
  EXPECT_EQ(kit::Window_Height(kit::Main_Window), 768);
  EXPECT_EQ(z_.Store.N_Profiles, 1);
  EXPECT_EQ(z_.Plot.PlotMode, "single");
}

TEST_F(Main_Program, CommandLineNamesThatOpenNothing) {
  fs::create_directories("dir.v2");
  std::ofstream("dir.v2/noext") << "10.0 100\n";
  EXPECT_FALSE(Run({"zorvek", "dir.v2/noext", "wide", "600"}, {"answer ok"}));
  // The dot of a folder is no extension.
  EXPECT_TRUE(Recorded("box stop|Zorvek-2006|ERROR: Unkown Data File format -> ok"));
  EXPECT_EQ(kit::Window_Width(kit::Main_Window), 800);
  EXPECT_EQ(kit::Window_Height(kit::Main_Window), 600);
  kit::Close_Kit();
  z_ = zv::Zorvek_Type{};
  EXPECT_FALSE(Run({"zorvek", "picture.png"}, {}));
  EXPECT_EQ(z_.Store.N_Profiles, 0);
}

TEST_F(Main_Program, ProfileFileInSlotOneThroughEveryXSpaceAndBack) {
  const std::string prf = zv_test::Refine_Example(scratch_.path(), "zorvek", "pbso4_excluded.pcr", "pbso4.dat");
  ASSERT_FALSE(prf.empty());
  orvl::Diffraction_Pattern_Type before;
  zv::Profile_Info_Type before_info;
  bool err = false;
  std::string msg;
  zv::Read_PRF_File(prf, before, before_info, err, msg);
  ASSERT_FALSE(err) << msg;
  ASSERT_TRUE(Run({"zorvek", "pbso4_excluded.prf"},
                  {"menu 40017", "menu 40089", "menu 40081", "menu 40089", "menu 40017", "menu 40042", "menu 40005"}));
  ASSERT_EQ(z_.Store.N_Profiles, 1);
  EXPECT_TRUE(z_.Store.PRF_In_Main);
  EXPECT_EQ(z_.Store.Main_PRF_Slot, 1);
  EXPECT_EQ(z_.Plot.xspace, "2theta");
  EXPECT_TRUE(Recorded("menu 40089 checked"));
  EXPECT_TRUE(Recorded("menu 40081 checked"));
  const orvl::Diffraction_Pattern_Type& p = zv::Slot_Pattern(z_.Store, 1);
  const zv::Profile_Info_Type& info = zv::Slot_Info(z_.Store, 1);
  ASSERT_EQ(p.x.size(), before.x.size());
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    ASSERT_NEAR(p.x[i], before.x[i], 1e-4f * before.x[i]) << i;
    ASSERT_EQ(p.y[i], before.y[i]) << i;
    ASSERT_EQ(p.ycalc[i], before.ycalc[i]) << i;
    ASSERT_EQ(p.bgr[i], before.bgr[i]) << i;
  }
  ASSERT_EQ(info.n_reflections, before_info.n_reflections);
  for (int32_t r = 0; r < info.n_reflections; ++r)
    EXPECT_NEAR(info.refl_position[static_cast<std::size_t>(r)], before_info.refl_position[static_cast<std::size_t>(r)],
                1e-3f);
  ASSERT_EQ(info.n_excluded, 2);
  EXPECT_NEAR(info.excl_min[1], before_info.excl_min[1], 1e-3f);
  EXPECT_NEAR(info.excl_max[1], before_info.excl_max[1], 1e-3f);
  // The exit wrote the recent files into the start folder, the file's full name.
  EXPECT_EQ(zv_test::Read_Lines(scratch_.path() / "zorvek.mlf").front(),
            (scratch_.path() / "pbso4_excluded.prf").string());
}

// Every command of the menus and toolbars does its own work: none is left to a later build.
TEST_F(Main_Program, EveryCommandHasItsAction) {
  std::ofstream("a.xy") << "10 1 1\n11 2 1\n12 3 1\n";
  std::vector<int32_t> refused;
  for (int32_t command = 40002; command <= 40227; ++command) {
    kit::Close_Kit();
    z_ = zv::Zorvek_Type();
    // The command, then answers for the boxes it may show; a dialog or selector left
    // without an answer ends the run, which is all this needs.
    Run({"zorvek", "a.xy"}, {"tool " + std::to_string(command), "answer ok", "answer ok"});
    for (const std::string& line : kit::Headless_Record())
      if (line.find("is not available in this build") != std::string::npos) refused.push_back(command);
  }
  EXPECT_TRUE(refused.empty()) << (refused.empty() ? 0 : refused.front());
}

TEST_F(Main_Program, AboutHklGenAndTheToolbarsOfEachMode) {
  std::ofstream("a.xy") << "10 1 1\n11 2 1\n12 3 1\n";
  const bool ended = Run({"zorvek"}, {"menu 40018", "button 1", "tool 40014", "file a.xy", "radio 1002", "button 1",
                                      "menu 40154", "field 1424 P m -3 m", "field 1421 1.5406", "button 1",
                                      "button 2 156", "menu 40005"});
  ASSERT_TRUE(ended) << failure_;
  EXPECT_TRUE(Recorded("dialog 103 shown modal"));
  // The reflection generator's window opens from the message loop and closes again.
  EXPECT_TRUE(Recorded("dialog 156 shown modeless")) << ::testing::PrintToString(zv_test::Recorded_With("dialog"));
  EXPECT_FALSE(z_.Plot.HKLGen_Open);
  EXPECT_EQ(z_.HKLGen.HKLGen_CrystSys, "Cubic");
  // The toolbar of the calculation mode came with the window; the pattern opened from it
  // put the bars of the single mode in its place.
  EXPECT_EQ(z_.Store.N_Profiles, 1);
  EXPECT_EQ(z_.Plot.Toolbars_Shown, (std::vector<int32_t>{zv::Toolbar_Single, zv::Toolbar_Navigation}));
  EXPECT_EQ(kit::Tooltip(zv::Toolbar_Single, 40104), "Edit a PCR file");
  EXPECT_EQ(kit::Tooltip(zv::Toolbar_Single, 40005), "Exit");
  EXPECT_EQ(kit::Tooltip(zv::Toolbar_Single, 40135), "Run Kestrane");
  EXPECT_EQ(kit::Tooltip(zv::Toolbar_Navigation, 40137), "Expand graph");
}

TEST_F(Main_Program, NumorFolderFixedByTheFirstNumorCommand) {
  fs::create_directories("later");
  ASSERT_TRUE(Run({"zorvek"}, {"menu 40210", "cancel", "menu 40005"}));
  EXPECT_EQ(z_.Files.Numor_Dir, fs::current_path().string() + "/");
  EXPECT_TRUE(Recorded("file Select Numors to open -> cancel")) << ::testing::PrintToString(zv_test::Recorded_With("file"));
  fs::current_path("later");
  zv_test::Start(z_, {"cancel", "answer ok"});
  zv_test::Command(z_, zv::Cmd_Open_Numor);
  EXPECT_EQ(z_.Files.Numor_Dir, scratch_.path().string() + "/");
  // Buttons without an action say nothing.
  zv_test::Command(z_, 40153);
  EXPECT_EQ(zv_test::Recorded_With("box ").size(), 0u);
}

TEST_F(Main_Program, EachModeShowsItsOwnToolbarsOnceWhateverCameBefore) {
  zv_test::Start(z_, {});
  const auto rows = [] { return kit::Model_Window(kit::Main_Window)->Toolbars; };
  for (const char* mode : {"calculation", "single", "multi", "single", "graph3dsurf", "multi_log", "multi",
                           "calculation", "calculation", "none", "single"}) {
    SCOPED_TRACE(mode);
    zv::Show_Mode_Toolbars(z_, mode);
    EXPECT_EQ(rows(), zv::Mode_Toolbars(mode));
    EXPECT_EQ(z_.Plot.Toolbars_Shown, zv::Mode_Toolbars(mode));
  }
  // A button only a bar taken off carried is gone with it; one also in the menu stays.
  zv::Show_Mode_Toolbars(z_, "graph3dsurf");
  EXPECT_FALSE(kit::Item_Exists(40133));  // "All left", on the navigation bar only
  EXPECT_TRUE(kit::Item_Exists(40014));
  zv::Show_Mode_Toolbars(z_, "single");
  EXPECT_TRUE(kit::Item_Exists(40133));
  // A window opened anew holds no bar: the mode's go on it again.
  kit::Close_Kit();
  zv_test::Start(z_, {});
  EXPECT_TRUE(rows().empty());
  zv::Show_Mode_Toolbars(z_, "multi");
  EXPECT_EQ(rows(), zv::Mode_Toolbars("multi"));
}

TEST(Main_Menu, TheAxisLimitsDialogIsInThePlotMenuAsWellAsUnderProfiles) {
  kit::Start_Kit(kit::Headless_Backend({}, "menu"), {"zorvek"});
  const kit::Resources_Type resources = zv::Zorvek_Resources();
  kit::Close_Kit();
  const auto menu = std::find_if(resources.Menus.begin(), resources.Menus.end(),
                                 [](const kit::Menu_Resource& m) { return m.Id == zv::Main_Menu; });
  ASSERT_NE(menu, resources.Menus.end());
  std::map<std::string, std::vector<std::string>> found;  // popup: the entries of the dialog's command
  for (const kit::Menu_Item_Resource& popup : menu->Items)
    for (const kit::Menu_Item_Resource& item : popup.Items)
      if (item.Command == zv::Cmd_Focus_Profile) found[popup.Text].push_back(item.Text);
  EXPECT_EQ(found["Plot"], std::vector<std::string>{"Axis Limits..."});
  EXPECT_EQ(found["Profiles"], std::vector<std::string>{"Focus Profile"});
}

TEST_F(Main_Program, ToolbarsOfEveryMode) {
  struct Case {
    const char* mode;
    std::vector<int32_t> bars;
  };
  for (const Case& c : {Case{"none", {30101}}, Case{"calculation", {30101}}, Case{"single", {30102, 30104}},
                        Case{"multi_log", {30103, 30104}}, Case{"graph3dsurf", {30103}}})
    EXPECT_EQ(zv::Mode_Toolbars(c.mode), c.bars) << c.mode;
  // Every button of the bars has its picture and a tool tip.
  kit::Start_Kit(kit::Headless_Backend({}, "bars"), {"zorvek"});
  const kit::Resources_Type resources = zv::Zorvek_Resources();
  kit::Use_Resources(resources);
  kit::Window_Layout layout;
  kit::Open_Main_Window(layout);
  std::map<int32_t, std::vector<uint8_t>> pictures;
  for (const auto& [bar, commands] : zv::Main_Toolbar_Commands) {
    ASSERT_TRUE(kit::Attach_Toolbar(kit::Main_Window, bar)) << kit::Kit_Error_Text();
    for (int32_t c : commands) {
      if (c == 0) continue;
      EXPECT_FALSE(kit::Tooltip(bar, c).empty()) << bar << " " << c;
      for (const kit::Icon_Resource& icon : resources.Icons)
        if (icon.Name == "tb_" + std::to_string(c)) pictures[c] = icon.Png;
    }
  }
  // The detector mode's bar, whose buttons have pictures of their own too.
  std::size_t detector_buttons = 0;
  for (const kit::Tool_Button_Resource& b : zv::Detector_Toolbar_Resource().Buttons) {
    if (b.Command == 0) continue;
    ++detector_buttons;
    for (const kit::Icon_Resource& icon : resources.Icons)
      if (icon.Name == b.Icon) pictures[b.Command] = icon.Png;
  }
  EXPECT_EQ(detector_buttons, 9u);
  // Each picture a drawing of its own: 16 x 16, a fair part of it painted, and no two
  // alike but those of the buttons that do nothing.
  const std::set<int32_t> idle{40112, 40143, 40153};
  for (const auto& [c, png] : pictures) {
    SCOPED_TRACE(c);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kit::Png_Size(png, w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    const std::string file = (scratch_.path() / "icon.png").string();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const kit::Image_Type image = gfx_test::Read_Png(file);
    EXPECT_GT(gfx_test::Painted(image, 0, 0, 16, 16), idle.count(c) ? 20 : 40);
    for (const auto& [d, other] : pictures)
      if (d < c && !(idle.count(c) && idle.count(d))) {
        EXPECT_NE(png, other) << "alike: " << d;
      }
  }
  EXPECT_EQ(pictures.size(), zv::Drawn_Icon_Commands().size() + detector_buttons);
}

TEST_F(Main_Program, PreferencesSavedLocallyLoadBackFromTheSameFolder) {
  ASSERT_TRUE(Run({"zorvek"}, {"menu 40033", "tab 1075 1", "button 1059", "colour 10 20 30", "button 1", "button 1321",
                               "button 2", "menu 40005"}));
  EXPECT_EQ(z_.Plot.Prefs.Graph2D_BackColour, zv::RGB(10, 20, 30));
  ASSERT_TRUE(fs::exists(scratch_.path() / "zorv050.set"));
  // A new run starts from the built-in preferences; "Load local pref." brings the colour back.
  kit::Close_Kit();
  z_ = zv::Zorvek_Type{};
  ASSERT_TRUE(Run({"zorvek"}, {"menu 40033", "button 1393", "button 2", "menu 40005"}));
  EXPECT_EQ(z_.Plot.Prefs.Graph2D_BackColour, zv::RGB(10, 20, 30));
  // Without a local file the load says so.
  kit::Close_Kit();
  fs::remove(scratch_.path() / "zorv050.set");
  z_ = zv::Zorvek_Type{};
  ASSERT_TRUE(Run({"zorvek"}, {"menu 40033", "button 1393", "answer ok", "button 2", "menu 40005"}));
  EXPECT_TRUE(Recorded("box exclamation|Loading preferences file|ERROR: Local preferences file not found -> ok"));
}

TEST_F(Main_Program, ClipboardDialogClearsAndCloses) {
  kit::Start_Kit(kit::Headless_Backend({}, "clip"), {"zorvek"});
  kit::Use_Resources(zv::Zorvek_Resources());
  ASSERT_TRUE(kit::Load_Dialog(zv::Dialog_ClipBoard));
  kit::Put_Text(zv::ClipBoard_Text, "  1  1  0");
  z_.Plot.ClipBoard_Open = true;
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Push_Button;
  m.Window = zv::Dialog_ClipBoard;
  m.Value = zv::ClipBoard_Clear;
  zv::Ihand_ClipBoard(z_, m);
  EXPECT_EQ(kit::Get_Text(zv::ClipBoard_Text), " ");
  EXPECT_TRUE(z_.Plot.ClipBoard_Open);
  m.Kind = kit::Message_Kind::Close_Request;
  zv::Ihand_ClipBoard(z_, m);
  EXPECT_FALSE(kit::Dialog_Loaded(zv::Dialog_ClipBoard));
  EXPECT_FALSE(z_.Plot.ClipBoard_Open);
}

class Program : public Main_Program {};

TEST_F(Program, ExampleScriptOnTheBundledProfile) {
  const std::string prf = zv_test::Refine_Example(scratch_.path(), "zorvek", "pbso4_excluded.pcr", "pbso4.dat");
  ASSERT_FALSE(prf.empty());
  const std::string script = std::string(ZV_EXAMPLES_DIR) + "/zorvek/convert.script";
  const std::string cmd = "KIT_SCRIPT='" + script + "' '" + ZORVEK_EXE + "' pbso4_excluded.prf > out.txt 2> err.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << zv_test::Read_Lines("err.txt").size();
  const std::vector<std::string> out = zv_test::Read_Lines("out.txt");
  auto has = [&out](const std::string& l) { return std::find(out.begin(), out.end(), l) != out.end(); };
  EXPECT_TRUE(has("record: title 0 Zorvek-2006 Version: 0.50-2012"));
  EXPECT_TRUE(has("record: status 0 5 single"));
  EXPECT_TRUE(has("record: menu 40017 checked"));
  EXPECT_TRUE(has("record: menu 40081 checked"));
  EXPECT_TRUE(has("record: menu 40042 checked"));
  EXPECT_TRUE(has("record: box exclamation|Error Message|Same xspace... -> ok"));
}

}  // namespace
