// Tests of the configuration: the texts of each system, the settings step with its three
// files, the recent-files menu, and the plot modes with their menu states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "kit/menus.hpp"
#include "programs/zorvek/shell/configuration.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

using zv::Config_Type;

// One Config_Type goes through four calls, so a call must also overwrite what the one before it
// left. Compress_Exe shows this: "gzip" after LINU, empty after MACO, "7zFM " after WIND.
TEST(Configuration, TextsOfEachSystem) {
  Config_Type c;
  std::string fault;
  ASSERT_TRUE(zv::Configure_For_System(c, "LINU", "/start", fault));
  EXPECT_EQ(c.DirSep, '/');
  EXPECT_EQ(c.Compress_Exe, "gzip");
  EXPECT_EQ(c.PDFViewer_Exe, "xdg-open");  // Debian has no acroread
  EXPECT_EQ(c.Explorer_Exe, "xdg-open .");
  EXPECT_EQ(c.Browser_Exe, "firefox-esr");
  EXPECT_EQ(c.Console_Prefix, "xterm -e");
  EXPECT_EQ(c.Exe_DicVol, "dicvol06");
  EXPECT_EQ(c.setfilename, "zorv050.set");
  EXPECT_EQ(c.RecentList_File, "zorvek.mlf");
  EXPECT_EQ(c.StartDir, "/start");
  // A dash marks a free slot of the recent-files list; Update_Recent_Files_Menu turns it into a
  // greyed "<Empty>" entry.
  EXPECT_EQ(c.Recent_Files[4], "-");
  ASSERT_TRUE(zv::Configure_For_System(c, "MACO", "/start", fault));
  EXPECT_EQ(c.Editor_Exe, "bbedit");
  EXPECT_EQ(c.Explorer_Exe, "open .");
  EXPECT_EQ(c.Compress_Exe, "");
  ASSERT_TRUE(zv::Configure_For_System(c, "WIND", "C:\\start", fault));
  EXPECT_EQ(c.DirSep, '\\');
  EXPECT_EQ(c.Console_Prefix, "cmd /t:0e /c");
  EXPECT_EQ(c.PDFViewer_Exe, "");
  EXPECT_EQ(c.Exe_Retrieval, "obtaris");
  EXPECT_EQ(c.Exe_Refinement, "wks2k.exe");
  EXPECT_EQ(c.Compress_Exe, "7zFM ");
  // A system code it does not know makes the call return false and puts the reason in fault.
  EXPECT_FALSE(zv::Configure_For_System(c, "BEOS", "/", fault));
  EXPECT_EQ(fault, "Fault: Unknown Operating System ");
}

namespace fs = std::filesystem;

// Points HOME and KESTRANE at folders of its own before the kit starts, so the settings step finds
// just the files a test writes. guard_ is declared first and so is destroyed last, after the
// scratch folder and the program state; saved_dir_ refers into it and must stay below it.
class Settings_Step : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = scratch_.path() / "home";
    suite_ = scratch_.path() / "suite";
    fs::create_directories(home_);
    fs::create_directories(suite_);
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("KESTRANE", suite_.c_str(), 1);
    zv_test::Start(z_, {});
  }
  void TearDown() override { kit::Close_Kit(); }
  fs::path Kst() const { return home_ / ".kst"; }
  // Opening the stream truncates the file, so a second call with the same name replaces the
  // earlier content. The carriage return before each line feed must be stripped by the reader, or
  // the folder names compared below would not match.
  void Write(const std::string& name, const std::vector<std::string>& lines) {
    fs::create_directories(Kst());
    std::ofstream out(Kst() / name);
    for (const std::string& l : lines) out << l << "\r\n";  // line ends of another system
  }
  zv_test::Environment_Guard guard_;
  zv_test::Scratch scratch_{"settings"};
  fs::path home_, suite_;
  const fs::path& saved_dir_ = guard_.Folder();
  zv::Zorvek_Type z_;
};

// The two files name different folders, run7 and its parent, so the result tells which one was
// used: qtk.set wins over zorvek.dir. The comment line is passed over, and the blanks before the
// key do no harm.
TEST_F(Settings_Step, SuiteToolbarSettingsGiveTheLastDirectory) {
  const fs::path run7 = scratch_.path() / "run7";
  fs::create_directories(run7);
  Write("qtk.set", {"! settings of the toolbar", "Editor = gedit", "   LastDirectory = " + run7.string()});
  Write("zorvek.dir", {scratch_.path().string()});
  zv::Settings_And_LastDir(z_.Config);
  EXPECT_EQ(z_.Config.Kestrane_Dir, suite_.string());
  EXPECT_EQ(z_.Config.Settings_Dir, Kst().string());
  EXPECT_EQ(z_.Config.LastDir, run7.string());
  // The folder is where the selectors open: names keep resolving against the working folder.
  EXPECT_EQ(fs::current_path(), saved_dir_);
}

TEST_F(Settings_Step, ToolbarFileWithoutTheKeyHidesTheProgramsOwnFile) {
  Write("qtk.set", {"Editor = gedit"});
  Write("zorvek.dir", {suite_.string()});
  zv::Settings_And_LastDir(z_.Config);
  EXPECT_EQ(z_.Config.LastDir, "");
  EXPECT_EQ(fs::current_path(), saved_dir_);
}

// Without a qtk.set the folder comes from zorvek.dir. In kestrane.dir the first line is a folder
// and the second a control file: "/work/" and "lamno3" join to "/work/lamno3", while
// "/other/mno.pcr" has a folder of its own and is taken as it stands.
TEST_F(Settings_Step, LastDirectoryFileAndLastControlFile) {
  Write("zorvek.dir", {suite_.string()});
  Write("kestrane.dir", {"/work/", "lamno3"});
  zv::Settings_And_LastDir(z_.Config);
  EXPECT_EQ(z_.Config.LastDir, suite_.string());
  EXPECT_EQ(fs::current_path(), saved_dir_);
  EXPECT_EQ(z_.Config.LastPCR_File, "/work/lamno3");
  Write("kestrane.dir", {"/work/", "/other/mno.pcr"});
  zv::Settings_And_LastDir(z_.Config);
  EXPECT_EQ(z_.Config.LastPCR_File, "/other/mno.pcr");
  // The same Config still holds "/other/mno.pcr" from the step before, so a missing second line
  // has to clear the name, not just leave it alone.
  Write("kestrane.dir", {"/work/"});
  zv::Settings_And_LastDir(z_.Config);
  EXPECT_EQ(z_.Config.LastPCR_File, "");
}

// KESTRANE is changed after SetUp has started the kit and still takes effect, so the variable is
// read by the settings step itself and not at the start.
TEST_F(Settings_Step, NoSuiteFolderReadsNothingButMakesTheSettingsFolder) {
  ::setenv("KESTRANE", (scratch_.path() / "missing").c_str(), 1);
  Write("zorvek.dir", {suite_.string()});
  // With the folder gone, the is_directory check below can pass only if the settings step makes it
  // again.
  fs::remove_all(Kst());
  zv::Settings_And_LastDir(z_.Config);
  EXPECT_EQ(z_.Config.Kestrane_Dir, "");
  EXPECT_TRUE(fs::is_directory(Kst()));
  EXPECT_EQ(z_.Config.LastDir, "");
  EXPECT_EQ(zv::Last_Dir_Folder(z_.Config), "");
}

// A round trip: the exit sequence writes zorvek.dir into the settings folder and not into the
// suite folder, and a fresh Config_Type then gets the same LastDir from it. The recent files go to
// zorvek.mlf with one line per slot, five dashes for an unused list.
TEST_F(Settings_Step, ExitWritesTheLastDirectoryWhereTheNextStartReadsIt) {
  zv::Settings_And_LastDir(z_.Config);
  fs::current_path(scratch_.path());
  z_.Config.StartDir = scratch_.path().string();
  zv::Exit_Sequence(z_);
  EXPECT_EQ(zv_test::Read_Lines(Kst() / "zorvek.dir"), std::vector<std::string>{scratch_.path().string()});
  EXPECT_FALSE(fs::exists(suite_ / "zorvek.dir"));
  EXPECT_EQ(zv_test::Read_Lines(scratch_.path() / "zorvek.mlf"), std::vector<std::string>(5, "-"));
  zv::Config_Type next;
  next.OpSystem = "LINU";
  // The working folder is put back before the second reading, so that the last check can show that
  // the settings step does not move it.
  fs::current_path(saved_dir_);
  zv::Settings_And_LastDir(next);
  EXPECT_EQ(next.LastDir, scratch_.path().string());
  EXPECT_EQ(fs::current_path(), saved_dir_);
}

// The text carries the slot's number counted from 1, then the file name or "<Empty>". The command
// numbers of the five slots do not run on from the first: slot 1 is 40038, slot 2 is 40067.
TEST_F(Settings_Step, RecentFilesMenu) {
  z_.Config.Recent_Files = {"a.dat", "-", "-", "-", "-"};
  zv::Update_Recent_Files_Menu(z_.Config);
  EXPECT_EQ(kit::Item_Text(40038), "1. a.dat");
  EXPECT_FALSE(kit::Item_Greyed(40038));
  EXPECT_EQ(kit::Item_Text(40067), "2. <Empty>");
  EXPECT_EQ(kit::Item_Text(40070), "5. <Empty>");
  EXPECT_TRUE(kit::Item_Greyed(40070));
}

class Plot_Modes : public ::testing::Test {
 protected:
  void SetUp() override { zv_test::Start(z_, {}); }
  void TearDown() override { kit::Close_Kit(); }
  zv::Zorvek_Type z_;
};

// The modes follow one another on the same menus, so setting a mode must enable entries as well as
// grey them. 40009 is greyed by calculation and enabled again by single; 40100 is greyed by single
// and enabled by multi.
TEST_F(Plot_Modes, MenuStatesOfEachMode) {
  zv::Set_Mode_calculation(z_);
  EXPECT_EQ(z_.Plot.PlotMode, "none");
  EXPECT_EQ(z_.Plot.xspace, "----");
  for (int32_t c : {40042, 40043, 40017, 40089, 40081, 40087, 40088, 40009}) EXPECT_TRUE(kit::Item_Greyed(c)) << c;
  EXPECT_FALSE(kit::Item_Greyed(40014));
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 5), "none");
  zv::Set_Mode_single(z_);
  EXPECT_FALSE(kit::Item_Greyed(40009));
  EXPECT_FALSE(kit::Item_Greyed(40025));
  EXPECT_TRUE(kit::Item_Greyed(40100));
  const bool log = false;
  zv::Set_Mode_multi(z_, &log);
  EXPECT_EQ(z_.Plot.PlotMode, "multi_log");  // the argument counts by its presence
  EXPECT_FALSE(kit::Item_Greyed(40100));
  EXPECT_TRUE(kit::Item_Greyed(40095));
  zv::Set_Mode_graph3d(z_);
  EXPECT_TRUE(kit::Item_Greyed(40028));
  EXPECT_FALSE(kit::Item_Greyed(40125));
  EXPECT_TRUE(kit::Item_Greyed(40224));
}

TEST_F(Plot_Modes, CalculationTools) {
  zv::Set_Calculation_Tool(z_, 2);
  EXPECT_EQ(z_.Plot.PlotMode, "calculation");
  EXPECT_FALSE(kit::Item_Greyed(40092));
  EXPECT_TRUE(kit::Item_Greyed(40180));  // satellites only with a refinement profile
  EXPECT_TRUE(kit::Item_Greyed(40095));
  z_.Plot.PlotMode = "multi";
  zv::Set_Calculation_Tool(z_, 3);
  EXPECT_TRUE(kit::Item_Greyed(40159));
  EXPECT_FALSE(kit::Item_Greyed(40144));
}

// Slots are counted from 1, so a Main_PRF_Slot of 0 stands for none. Clearing also sets the shown
// flag of a hidden slot back to true, so that a profile loaded there later does not start out
// hidden, and it resets N_Bgr_Points while N_Peaks survives.
TEST_F(Plot_Modes, ClearAllProfilesKeepsThePeakList) {
  z_.Store.N_Profiles = 2;
  z_.Store.PRF_In_Main = true;
  z_.Store.Main_PRF_Slot = 2;
  zv::Slot_Flag(z_.Store.Profile_Shown, 2) = false;
  zv::Slot_Pattern(z_.Store, 1).x = {1, 2};
  z_.Tables.N_Peaks = 3;
  z_.Tables.N_Bgr_Points = 4;
  zv::Clear_All_Profiles(z_);
  EXPECT_EQ(z_.Store.N_Profiles, 0);
  EXPECT_FALSE(z_.Store.PRF_In_Main);
  EXPECT_EQ(z_.Store.Main_PRF_Slot, 0);
  EXPECT_TRUE(zv::Slot_Flag(z_.Store.Profile_Shown, 2));
  EXPECT_TRUE(zv::Slot_Pattern(z_.Store, 1).x.empty());
  EXPECT_EQ(z_.Tables.N_Peaks, 3);
  EXPECT_EQ(z_.Tables.N_Bgr_Points, 0);
}

TEST(Preferences, DefaultsOfTheDrawing) {
  zv::Preferences_Type p;
  zv::Init_Plot_Colours(p);
  EXPECT_EQ(p.ProfileStyle[0].line_colour, zv::RGB(255, 0, 0));
  EXPECT_EQ(p.ProfileStyle[12 % 12].line_colour, p.ProfileStyle[0].line_colour);
  EXPECT_EQ(p.ProfileStyle[7].marker_colour, zv::RGB(0, 0, 255));
  EXPECT_EQ(p.Title_Multi, "Plot multi file");
  EXPECT_EQ(p.Contour_Palette[19], zv::RGB(223, 0, 0));
  EXPECT_EQ(p.Text_Position, (std::array<int32_t, 3>{3, 3, 7}));
}

}  // namespace
