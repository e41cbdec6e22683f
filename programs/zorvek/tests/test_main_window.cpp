// Tests of the main program: start-up in order, the command-line file, the message loop
// with the commands of this build, the exit sequence, and the program itself on a
// profile file of a bundled example.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "kit/menus.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/files/prf_reader.hpp"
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
    } catch (const kit::Kit_Failure&) {
      return false;
    }
  }
  zv_test::Environment_Guard guard_;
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
  // The exit wrote the recent files into the start folder, the name as it was given.
  EXPECT_EQ(zv_test::Read_Lines(scratch_.path() / "zorvek.mlf").front(), "pbso4_excluded.prf");
}

TEST_F(Main_Program, CommandsOfLaterBuildsSaySo) {
  std::ofstream("a.xy") << "10 1 1\n11 2 1\n12 3 1\n";
  ASSERT_TRUE(Run({"zorvek", "a.xy"}, {"menu 40025", "answer ok", "close"}));
  EXPECT_TRUE(Recorded("box exclamation|Error Message|\"Sorting\" is not available in this build -> ok"));
  EXPECT_FALSE(z_.Running);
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
