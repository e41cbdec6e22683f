// Tests of the main window's commands that copy, reset and redraw, of its event routing,
// and of the refinement program run from the plotting program: stub programs on PATH
// record their arguments and folder, and the real refinement program end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "programs/zorvek/shell/refinement_runs.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;
using zv_test::Scratch;

class Refinement_Runs : public ::testing::Test {
 protected:
  void SetUp() override { fs::current_path(scratch_.path()); }
  void TearDown() override { kit::Close_Kit(); }
  /// A refinement program on PATH that records its folder and arguments in run.log
  /// beside the control file and writes `prf_name` (with "$1" for the code) as a copy of
  /// the bundled profile file.
  void Stub(const std::string& prf_name = "$1.prf") {
    const fs::path exe = scratch_.path() / "bin" / "ks2k";
    std::ofstream(exe) << "#!/bin/sh\npwd > run.log\nfor a in \"$@\"; do echo \"$a\" >> run.log; done\n"
                       << "cp '" << zv_test::Bundled_Prf() << "' \"" << prf_name << "\"\n";
    fs::permissions(exe, fs::perms::owner_all);
  }
  void Begin(std::vector<std::string> script) {
    zv_test::Start(z_, std::move(script));
    z_.Config.Exe_Refinement = "ks2k";
    z_.Config.Console_Prefix = "";
  }
  std::vector<std::string> Log(const fs::path& folder) { return zv_test::Read_Lines(folder / "run.log"); }
  void Command(int32_t number) { zv_test::Command(z_, number); }

  zv_test::Environment_Guard guard_;
  Scratch scratch_{"runs"};
  zv_test::Path_Guard path_{scratch_.path() / "bin"};
  zv::Zorvek_Type z_;
};

TEST_F(Refinement_Runs, ControlFilesThatNeedNoDataFile) {
  struct Case {
    const char* text;
    bool no_data;
  };
  const Case cases[] = {
      {"COMM x\nNPATT 2\nW_PAT 1 1\n", true},
      {"COMM x\n!a\n!b\n!c\n!d\nNPATT 2\n", true},  // after any number of comments
      {"COMM x\n! NPATT 2\n 1 5 1\n", false},        // a comment is no layout line
      {"COMM NPATT 2\n 1 5 1\n", false},               // nor is the title
      {"COMM x\n!Job Npr\n -2 5 1\n", true},
      {"COMM x\n!Job Npr\n 3 5 1\n", true},
      {"COMM x\n!Job Npr\n 1 5 1\n", false},
      {"COMM x\n!Job Npr\n", false},  // ends after the keyword
      {"", false},
  };
  for (const Case& c : cases) {
    std::ofstream("job.pcr") << c.text;
    EXPECT_EQ(zv::Control_File_Needs_No_Data("job.pcr"), c.no_data) << c.text;
  }
}

TEST_F(Refinement_Runs, RunsInTheControlFilesFolderAndLoadsTheProfile) {
  ASSERT_FALSE(zv_test::Bundled_Prf().empty());
  Stub();
  const fs::path work = scratch_.path() / "work";
  fs::create_directories(work);
  std::ofstream(work / "pbso4.pcr") << "COMM PbSO4\n!Job Npr\n 0 5 1\n";
  std::ofstream(work / "pbso4.dat") << "data\n";
  std::ofstream(work / "pbso4.int") << "data\n";
  Begin({"file " + (work / "pbso4.pcr").string()});
  Command(zv::Cmd_Run_Refinement);
  EXPECT_EQ(Log(work), (std::vector<std::string>{fs::canonical(work).string(), "pbso4", "pbso4", "lprompt"}));
  EXPECT_EQ(z_.Config.LastPCR_File, "pbso4.pcr");
  EXPECT_EQ(z_.Config.LastDAT_File, (work / "pbso4.dat").string());
  ASSERT_EQ(z_.Store.N_Profiles, 1);
  EXPECT_EQ(z_.Plot.PlotMode, "single");
  EXPECT_TRUE(z_.Store.PRF_In_Main);
  EXPECT_EQ(z_.Plot.xspace, "2theta");
}

TEST_F(Refinement_Runs, NewControlFileIsCopiedAndTheFirstPatternsProfileRead) {
  ASSERT_FALSE(zv_test::Bundled_Prf().empty());
  Stub("$1_1.prf");
  std::ofstream("multi.new") << "COMM two patterns\nNPATT 2\n";
  std::ofstream("multi.pcr") << "old\n";
  // The control file there is the user's: replaced only after a question, and No runs nothing
  // (the profile of no run is then said not to load, as after a Cancel).
  Begin({"file " + (scratch_.path() / "multi.new").string(), "answer no", "answer ok", "answer ok"});
  Command(zv::Cmd_Run_Refinement);
  EXPECT_EQ(zv_test::Read_Lines("multi.pcr"), std::vector<std::string>{"old"});
  EXPECT_TRUE(Recorded("box exclamation|zorvek|The control file " + (scratch_.path() / "multi.pcr").string() +
                       " exists already.\r\nReplace it? -> no"));
  EXPECT_FALSE(fs::exists(scratch_.path() / "run.log"));
  kit::Close_Kit();
  Begin({"file " + (scratch_.path() / "multi.new").string(), "answer yes"});
  Command(zv::Cmd_Run_Refinement);
  EXPECT_EQ(zv_test::Read_Lines("multi.pcr").at(1), "NPATT 2");
  // The control file names its data files: the code stands in the data file's place, so that
  // the wait for <Enter> is the third word.
  EXPECT_EQ(Log(scratch_.path()), (std::vector<std::string>{fs::canonical(scratch_.path()).string(), "multi", "multi",
                                                             "lprompt"}));
  EXPECT_EQ(z_.Store.N_Profiles, 1);
}

TEST_F(Refinement_Runs, WindowedProgramTakesNoPromptWordAndAskedDataFile) {
  ASSERT_FALSE(zv_test::Bundled_Prf().empty());
  Stub();
  fs::rename(scratch_.path() / "bin" / "ks2k", scratch_.path() / "bin" / "wks2k");
  std::ofstream("lone.pcr") << "COMM no data beside\n";
  std::ofstream("other.xy") << "1 2\n";
  Begin({"file " + (scratch_.path() / "lone.pcr").string(), "file " + (scratch_.path() / "other.xy").string()});
  z_.Config.Exe_Refinement = "wks2k";
  Command(zv::Cmd_Run_Refinement);
  EXPECT_EQ(Log(scratch_.path()).size(), 3u);
  EXPECT_EQ(Log(scratch_.path()).at(2), "other.xy");
  EXPECT_EQ(z_.Store.N_Profiles, 1);
}

TEST_F(Refinement_Runs, FailuresGiveTheSlotBackAndSaySo) {
  std::ofstream("none.pcr") << "COMM\nNPATT 1\n";
  // No program at all, hence no profile file: the missing program is named, then the load.
  Begin({"file " + (scratch_.path() / "none.pcr").string(), "answer ok", "answer ok", "answer ok"});
  z_.Config.Exe_Refinement = "no_such_refinement_program";
  Command(zv::Cmd_Run_Refinement);
  EXPECT_EQ(z_.Store.N_Profiles, 0);
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|").size(), 3u);
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|PRF File not found\rERROR 00: File not found: ").size(),
            1u);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|Error loading PRF file ... -> ok"));
  kit::Close_Kit();
  // A cancelled data-file selector ends the run before anything starts.
  std::ofstream("bare.pcr") << "COMM\n";
  Begin({"file " + (scratch_.path() / "bare.pcr").string(), "cancel", "answer ok"});
  bool err = false;
  zv::Run_Refinement_PCR(z_, err);
  EXPECT_TRUE(err);
  EXPECT_FALSE(fs::exists("run.log"));
}

TEST_F(Refinement_Runs, SuiteProgramsBesideTheSuiteFolderOrOnPath) {
  zv::Config_Type c;
  c.DirSep = '/';
  EXPECT_EQ(zv::Suite_Program(c, "ks2k "), "ks2k");
  EXPECT_EQ(zv::Suite_Program(c, "/opt/x/ks2k"), "/opt/x/ks2k");
  fs::create_directories("suite");
  std::ofstream("suite/ks2k") << "";
  c.Kestrane_Dir = (scratch_.path() / "suite").string();
  EXPECT_EQ(zv::Suite_Program(c, "ks2k"), c.Kestrane_Dir + "/ks2k");
}

TEST_F(Refinement_Runs, EndToEndWithTheRefinementProgram) {
  // The real refinement program, found on PATH, on a bundled control file.
  path_.Prepend(fs::path(KS2K_EXE).parent_path());
  const fs::path from = fs::path(ZV_EXAMPLES_DIR) / "zorvek";
  fs::copy_file(from / "pbso4_excluded.pcr", "pbso4_excluded.pcr");
  fs::copy_file(from / "pbso4.dat", "pbso4.dat");
  Begin({"file " + (scratch_.path() / "pbso4_excluded.pcr").string(), "file " + (scratch_.path() / "pbso4.dat").string()});
  Command(zv::Cmd_Run_Refinement);
  ASSERT_TRUE(fs::exists("pbso4_excluded.prf"));
  ASSERT_EQ(z_.Store.N_Profiles, 1);
  EXPECT_TRUE(z_.Store.PRF_In_Main);
  EXPECT_EQ(z_.Plot.PlotMode, "single");
  EXPECT_GT(zv::Slot_Info(z_.Store, 1).n_reflections, 0);
  EXPECT_GT(z_.Plot.WinBitmap, 0);
  zv_test::Screenshot(kit::Main_Window, "zorvek_refinement_run.png");
}

TEST_F(Refinement_Runs, SequentialModeArgumentsAndScript) {
  const std::string code = (scratch_.path() / "seq" / "run").string();
  fs::create_directories(scratch_.path() / "seq");
  std::ofstream(code + "_KSseq.sh") << "old line one\nold line two\n";
  // The script there, of a name the program makes, is replaced only after a question.
  Begin({"button 1400", "file " + code + ".pcr", "field 1407 scan", "field 1401 3", "field 1402 17", "check 1403 on",
         "check 1736 on", "button 1", "answer no", "answer ok", "button 1", "answer yes"});
  std::string seqcmd;
  bool err = true;
  std::string errmess = "x";
  zv::Sequential_Mode_Dialog(z_, seqcmd, err, errmess);
  EXPECT_FALSE(err);
  EXPECT_EQ(errmess, "");
  const std::string expected = "seq " + code + " scan      3     17 Y N N N N";
  EXPECT_EQ(seqcmd, expected);
  EXPECT_EQ(zv_test::Read_Lines(code + "_KSseq.sh"), std::vector<std::string>{"ks2k " + expected});
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|zorvek|The script of the sequential run " + code +
                                   "_KSseq.sh exists already.")
                .size(),
            2u);
  kit::Close_Kit();
  // The script asked for before a control file was chosen: said, and the dialog stays.
  z_.Config.Seq_Script.clear();
  Begin({"check 1736 on", "button 1", "answer ok", "field 1674 temps.txt", "check 1736 off", "button 1"});
  zv::Sequential_Mode_Dialog(z_, seqcmd, err, errmess);
  EXPECT_FALSE(err);
  EXPECT_EQ(zv_test::Recorded_With("box exclamation|Error Message|Select the PCR file").size(), 1u);
  EXPECT_EQ(seqcmd, "seq        1      2 N N N N N -temp temps.txt");
  kit::Close_Kit();
  Begin({"button 2"});
  zv::Sequential_Mode_Dialog(z_, seqcmd, err, errmess);
  EXPECT_TRUE(err);
  EXPECT_EQ(errmess, "Cancelled");
}

TEST_F(Refinement_Runs, SequentialRunGivesTheArgumentsToTheProgram) {
  Stub();
  Begin({"field 1326 pbso4", "field 1407 scan", "button 1"});
  Command(zv::Cmd_Run_Sequential);
  EXPECT_EQ(Log(scratch_.path()),
            (std::vector<std::string>{fs::canonical(scratch_.path()).string(), "seq", "pbso4", "scan", "1", "2", "N",
                                      "N", "N", "N", "N"}));
}

class Main_Commands : public Refinement_Runs {};

TEST_F(Main_Commands, CopyProfileAddsATitledSlotAndRefusesWhenFull) {
  Begin({"answer ok"});
  z_.Store.N_Profiles = 3;
  for (int32_t k = 1; k <= 3; ++k) {
    zv::Slot_Info(z_.Store, k).file_name = "scan" + std::to_string(k) + ".xy";
    zv::Slot_Pattern(z_.Store, k).x = {1.0f, 2.0f};
    zv::Slot_Pattern(z_.Store, k).y = {float(k), float(k)};
  }
  zv::Copy_Profile(z_);
  ASSERT_EQ(z_.Store.N_Profiles, 4);
  EXPECT_EQ(zv::Slot_Pattern(z_.Store, 4).title, "Copy of scan1.xy");
  EXPECT_EQ(zv::Slot_Info(z_.Store, 4).file_name, "<copy>");
  EXPECT_EQ(zv::Slot_Info(z_.Store, 4).kind, "COPY");
  EXPECT_EQ(zv::Slot_Pattern(z_.Store, 4).y, zv::Slot_Pattern(z_.Store, 1).y);
  z_.Store.N_Profiles = zv::Max_Profiles;
  zv::Copy_Profile(z_);
  EXPECT_EQ(z_.Store.N_Profiles, zv::Max_Profiles);
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The maximum number of profiles has been attained! -> ok"));
}

TEST_F(Main_Commands, MouseRoutingRefusesAnUnknownMoveModeOnlyIn2DModes) {
  Begin({});
  kit::Message_Type m;
  m.Kind = kit::Message_Kind::Move;
  m.Window = kit::Main_Window;
  z_.Plot.MoveMode = 7;
  for (const char* mode : {"none", "calculation", "graph3d"}) {
    z_.Plot.PlotMode = mode;
    EXPECT_NO_THROW(zv::Ihand_WinRoot(z_, m)) << mode;
  }
  for (const char* mode : {"single", "multi", "multi_log"}) {
    z_.Plot.PlotMode = mode;
    EXPECT_THROW(zv::Ihand_WinRoot(z_, m), zv::Zorvek_Fault) << mode;
  }
  z_.Plot.MoveMode = 1;
  EXPECT_NO_THROW(zv::Ihand_WinRoot(z_, m));
}

TEST_F(Main_Commands, ViewTargetRedrawsResetEmpties) {
  ASSERT_FALSE(zv_test::Bundled_Prf().empty());
  Begin({"answer ok"});
  zv::Open_Command_Line_File(z_, zv_test::Bundled_Prf());
  ASSERT_EQ(z_.Store.N_Profiles, 1);
  Command(zv::Cmd_View_Target);
  EXPECT_TRUE(z_.Plot.ViewTarget);
  EXPECT_TRUE(kit::Item_Checked(zv::Cmd_View_Target));
  Command(zv::Cmd_View_Target);
  EXPECT_FALSE(kit::Item_Checked(zv::Cmd_View_Target));
  kit::Message_Type resize;
  resize.Kind = kit::Message_Kind::Resize;
  resize.Window = kit::Main_Window;
  EXPECT_NO_THROW(zv::Ihand_WinRoot(z_, resize));
  Command(40003);  // inside the table, no action
  Command(zv::Cmd_Reset);
  EXPECT_EQ(z_.Store.N_Profiles, 0);
  EXPECT_EQ(z_.Plot.PlotMode, "none");
}

}  // namespace
