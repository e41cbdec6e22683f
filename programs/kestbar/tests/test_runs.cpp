// Tests of the refinement run from the toolbar and of the launch routines of its result
// files: the refinement program and its follow-ups are stubs on PATH that record how they
// were started; the waited ones sleep, so that a run that was not waited for shows.
#include <gtest/gtest.h>

#include "kit/menus.hpp"
#include "kit/program_messages.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/commands.hpp"
#include "programs/kestbar/runs.hpp"
#include "programs/kestbar/tests/kestbar_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

TEST(Toolbar_Control_File_Scan, ReadsTheHeadAsTheRefinementReadsIt) {
  kb_test::Sandbox box("scan");
  struct Case {
    std::vector<std::string> lines;
    bool names_data;
  };
  const std::vector<Case> cases{
      {{"title", "!", "NPATT 2 1 1"}, true},
      {{"title", "!Job Npr Nph", "  -2   7   1"}, true},
      {{"title", "!Job Npr Nph", "   1   7   1"}, false},
      {{"title", "!Job Npr Nph", "   0   7   1"}, false},
      {{"title", "                     NPATT 2"}, true},      // left-adjusted, as the run reads it
      {{"title", "!1", "!2", "!3", "!4", "NPATT 2"}, true},  // after any number of comments
      {{"title NPATT 2", "   0   7   1"}, false},             // a title is no layout line
      {{"title", "! NPATT 2", "   1   7   1"}, false},        // nor is a comment
      {{"title", "!Job"}, false},                            // ends before the job
      {{}, false},
  };
  for (const Case& c : cases) {
    kb_test::Write_Lines("abc.pcr", c.lines);
    EXPECT_EQ(kb::Control_File_Names_Data("abc.pcr"), c.names_data) << (c.lines.empty() ? "" : c.lines.back());
  }
  EXPECT_FALSE(kb::Control_File_Names_Data("missing.pcr"));
}

class Toolbar_Refinement_Run : public ::testing::Test {
 protected:
  void SetUp() override {
    // The refinement programs and the Fourier program take their time: the toolbar waits.
    for (const char* name : {"ks2k", "wks2k", "fourier"}) box_.Stub(name, "sleep 0.3");
    for (const char* name : {"xterm", "vantorel", "vesta", "zorvek"}) box_.Stub(name);
  }
  void TearDown() override { kit::Close_Kit(); }
  void Begin(std::vector<std::string> script, const std::string& file = "abc.pcr") {
    kb_ = kb::Kestbar_Type{};
    kb_test::Start(kb_, std::move(script), {"kestbar", (box_.path() / file).string()});
  }
  /// Runs command 40104; `started` the lines already written when it returns.
  Words Run() {
    kb::Toolbar_Command(kb_, kb::Cmd_Kestrane);
    Words started = kb_test::Read_Lines(box_.log());
    fs::remove(box_.log());
    return started;
  }
  std::string H() const { return box_.path().string(); }
  kb_test::Sandbox box_{"run"};
  kb::Kestbar_Type kb_;
};

TEST_F(Toolbar_Refinement_Run, WindowedAndConsoleBuildsWaitedFor) {
  box_.File("abc.pcr");
  box_.File("abc.dat");
  Begin({});
  EXPECT_EQ(Run(), Words{"wks2k|" + H() + "|abc"});
  kb_.Toolbar_Settings.refinement_program = "ks2k";
  EXPECT_EQ(Run(), (Words{"ks2k|" + H() + "|abc|abc|lprompt"}));
  EXPECT_EQ(kb_.Tail_Argument, " lprompt");
}

// Select Working Directory chose B yesterday (the settings keep it); today, in A, a bare name
// typed on the command line is A's file: the status bar shows A, and the run refines A's file
// in A. B, which holds a file of the same name, is not touched.
TEST_F(Toolbar_Refinement_Run, ANameTypedOnTheCommandLineIsAFileOfTheFolderWhereItWasTyped) {
  const fs::path a = box_.path() / "a", b = box_.path() / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  box_.File("a/abc.pcr", {"the file typed"});
  box_.File("a/abc.dat");
  box_.File("b/abc.pcr", {"another folder's"});
  box_.File("b/abc.dat");
  fs::create_directories(box_.path() / "home" / ".kst");
  kb_test::Write_Lines(box_.path() / "home" / ".kst" / "qtk.set", {"  LastDirectory = " + b.string()});
  for (const std::string typed : {"abc.pcr", "./abc.pcr", "../a/abc.pcr"}) {
    SCOPED_TRACE(typed);
    fs::current_path(a);
    kb_ = kb::Kestbar_Type{};
    kb_test::Start(kb_, {}, {"kestbar", typed});
    EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), a.string() + "/");
    EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "abc");
    EXPECT_EQ(Run(), Words{"wks2k|" + a.string() + "|abc"});
    kit::Close_Kit();
  }
  // An absolute path stays as it was typed.
  kb_ = kb::Kestbar_Type{};
  kb_test::Start(kb_, {}, {"kestbar", (b / "abc.pcr").string()});
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), b.string() + "/");
  EXPECT_EQ(kb_test::Read_Lines(b / "abc.pcr"), Words{"another folder's"});
}

TEST_F(Toolbar_Refinement_Run, WithoutCodeOrControlFile) {
  Begin({}, "abc.pcr");
  kb_.Toolbar_Settings.refinement_program = "ks2k";
  kb_.Toolbar_Settings.r_fourier = true;
  box_.File("abc.inp");
  // abc.pcr is missing: the code is dropped, the program starts alone in the plain form.
  kb::Toolbar_Command(kb_, kb::Cmd_Kestrane);
  EXPECT_EQ(kb_.Current_File.code, "");
  EXPECT_EQ(box_.Started(1), Words{"ks2k|" + H()});
  // No code: the console build in its terminal, not waited for, no follow-up.
  kb::Toolbar_Command(kb_, kb::Cmd_Kestrane);
  EXPECT_EQ(box_.Started(1), Words{"xterm|" + H() + "|-geometry|140|-bg|black|-fg|green|-e|" +
                                   fs::read_symlink("/proc/self/exe").string() + "|--kit-console-hold|ks2k"});
}

TEST_F(Toolbar_Refinement_Run, DataFileChosenWhenTheControlFileNamesNone) {
  box_.File("abc.pcr", {"title", "!Job Npr", "   0   7"});
  box_.File("abc.acq");  // offered by the selector, not tested
  const fs::path other = box_.path() / "data";
  fs::create_directories(other);
  const std::string dat = box_.File("data/run7.dat");
  fs::copy_file(box_.path() / "abc.pcr", other / "abc.pcr");
  Begin({"cancel", "file " + dat});
  // Cancelled: nothing runs.
  EXPECT_EQ(Run(), Words{});
  // The run refines the control file of the working folder, not the one of the same name
  // beside the data: a data file of another folder goes by its whole path.
  EXPECT_EQ(Run(), (Words{"wks2k|" + H() + "|abc|" + dat}));
  EXPECT_EQ(kb_.Data_File, dat);
  EXPECT_EQ(kb_.Current_File.working_directory, H() + "/");
  EXPECT_EQ(fs::current_path(), box_.path());
  // The Info Window says which file is refined, with which data.
  EXPECT_NE(kit::Window_Text(kit::Info_Window()).find("wks2k refines " + H() + "/abc.pcr, with the data of " + dat),
            std::string::npos)
      << kit::Window_Text(kit::Info_Window());
  // The control file names its data: no selector.
  box_.File("abc.pcr", {"title", "!", "NPATT 2 1 1"});
  EXPECT_EQ(Run(), Words{"wks2k|" + H() + "|abc"});
}

// After a change of the working folder the current file is no more: a file of the same name
// in the new folder is not refined in its place, and the status bar shows no code.
TEST_F(Toolbar_Refinement_Run, AChangeOfFolderForgetsTheCurrentFile) {
  box_.File("abc.pcr");
  box_.File("abc.dat");
  const fs::path other = box_.path() / "B";
  fs::create_directories(other);
  fs::copy_file(box_.path() / "abc.pcr", other / "abc.pcr");
  fs::copy_file(box_.path() / "abc.dat", other / "abc.dat");
  Begin({"folder " + other.string()});
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "abc");
  kb::Toolbar_Command(kb_, kb::Cmd_Select_Folder);
  EXPECT_EQ(fs::current_path(), other);
  EXPECT_EQ(kb_.Current_File.code, "");
  EXPECT_EQ(kb_.Current_File.file_name, "");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 2), other.string() + "/");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 4), "");
  EXPECT_EQ(kit::Status_Text(kit::Main_Window, 6), "");
  // Run Kestrane starts the program alone, saying so; B/abc.pcr is not handed to it.
  kb::Toolbar_Command(kb_, kb::Cmd_Kestrane);
  EXPECT_EQ(box_.Started(1), Words{"wks2k|" + other.string()});
  EXPECT_NE(kit::Window_Text(kit::Info_Window()).find("wks2k is started without a control file"), std::string::npos)
      << kit::Window_Text(kit::Info_Window());
}

// Every run names in the Info Window the whole path of the control file it refines.
TEST_F(Toolbar_Refinement_Run, EveryRunSaysWhichFileItRefines) {
  box_.File("abc.pcr");
  box_.File("abc.dat");
  Begin({});
  EXPECT_EQ(Run(), Words{"wks2k|" + H() + "|abc"});
  EXPECT_NE(kit::Window_Text(kit::Info_Window()).find(" => wks2k refines " + H() + "/abc.pcr\n"), std::string::npos)
      << kit::Window_Text(kit::Info_Window());
}

TEST_F(Toolbar_Refinement_Run, FourierRunsOnTheNumberedInputsInTurn) {
  for (const char* f : {"abc.pcr", "abc.int", "abc_1.inp", "abc_2.inp", "abc_4.inp"}) box_.File(f);
  Begin({});
  kb_.Toolbar_Settings.r_fourier = true;
  // Each Fourier run has ended before the next starts, and all before the command returns.
  EXPECT_EQ(Run(), (Words{"wks2k|" + H() + "|abc", "fourier|" + H() + "|abc_1.inp", "fourier|" + H() + "|abc_2.inp"}));
  box_.File("abc.inp");
  EXPECT_EQ(Run(), (Words{"wks2k|" + H() + "|abc", "fourier|" + H() + "|abc.inp"}));
  fs::remove("abc.inp");
  fs::remove("abc_1.inp");
  EXPECT_EQ(Run(), (Words{"wks2k|" + H() + "|abc"}));
}

TEST_F(Toolbar_Refinement_Run, FollowUpsInTheirOrder) {
  for (const char* f : {"abc.pcr", "abc.dat", "abc.prf", "abc.vtl", "abc.cif"}) box_.File(f);
  Begin({});
  kb::Toolbar_Settings_Type& s = kb_.Toolbar_Settings;
  s.r_z2006 = s.r_vtl = s.r_vesta = s.r_win = true;
  s.vesta_program = "vesta";
  kb::Toolbar_Command(kb_, kb::Cmd_Kestrane);
  Words started = box_.Started(5);
  ASSERT_EQ(started.size(), 5u);
  EXPECT_EQ(started[0], "wks2k|" + H() + "|abc");
  // The follow-ups are not waited for: they may write in any order.
  std::sort(started.begin() + 1, started.end());
  EXPECT_EQ(started[1], "vantorel|" + H() + "|abc.vtl");
  EXPECT_EQ(started[2], "vesta|" + H() + "|abc.cif");
  // The year build's follow-up starts the suite's one plotting program too.
  EXPECT_EQ(started[3], "zorvek|" + H() + "|abc.prf");
  EXPECT_EQ(started[4], "zorvek|" + H() + "|abc.prf");
}

TEST_F(Toolbar_Refinement_Run, ResultFileCandidates) {
  EXPECT_EQ(kb::Plotter_2006_Candidates("run_new_x"),
            (Words{"run_new_x.prf", "run_new_x_1.prf", "run_new_x.dat", "run_new_x.xys", "run_new_x.xy",
                   "run_new_x1.prf", "run.prf", "run_NP01.prf"}));
  EXPECT_EQ(kb::Plotter_2006_Candidates("abc").back(), "abc_NP01.prf");
  box_.File("abc_1.prf");
  box_.File("abc.dat");
  Begin({"answer ok"});
  kb::Launch_Plotter(kb_, false);
  EXPECT_EQ(box_.Started(1), Words{"zorvek|" + H() + "|abc_1.prf"});
  fs::remove("abc_1.prf");
  fs::remove("abc.dat");
  // Without its files: nothing for a follow-up; the program alone, after the message, for the user.
  kb::Launch_Plotter(kb_, false);
  kb::Launch_Viewer(kb_, false);
  EXPECT_FALSE(fs::exists(box_.log()));
  kb::Launch_Plotter(kb_, true);
  EXPECT_TRUE(kb_test::Recorded("box exclamation|Error Message|Sorry, good file for Zorvek not found! -> ok"));
  EXPECT_EQ(box_.Started(1), Words{"zorvek|" + H()});
  box_.File("abc1.vtl");
  kb::Launch_Viewer(kb_, true);
  EXPECT_EQ(box_.Started(1), Words{"vantorel|" + H() + "|abc1.vtl"});
  // VESTA: the .vesta file first, that of the base for a "_new" code with the base's CIF.
  kb_.Toolbar_Settings.vesta_program = "vesta";
  box_.File("abc.vesta");
  box_.File("abc.cif");
  kb::Launch_Vesta(kb_, false);
  EXPECT_EQ(box_.Started(1), Words{"vesta|" + H() + "|abc.vesta"});
  kb_.Current_File.code = "abc_new";
  kb::Launch_Vesta(kb_, false);
  EXPECT_EQ(box_.Started(1), Words{"vesta|" + H() + "|abc.vesta"});
  fs::remove("abc.cif");
  kb::Launch_Vesta(kb_, false);
  EXPECT_EQ(box_.Started(1), Words{"vesta|" + H() + "|abc_new.vesta"});
  kb_.Current_File.code = "xyz";
  box_.File("xyz2.mcif");
  kb::Launch_Vesta(kb_, false);
  EXPECT_EQ(box_.Started(1), Words{"vesta|" + H() + "|xyz2.mcif"});
}

}  // namespace
