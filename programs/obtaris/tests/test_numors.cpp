// The numors of one instruction: the walk over the blocks, the compressed copies extracted with
// the real archiver and removed again, the failures that skip a numor, and the header
// information file of -inf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "library/instrument/instrument.hpp"
#include "library/text/file_replacement.hpp"
#include "programs/obtaris/obtaris.hpp"
#include "programs/obtaris/tests/obtaris_test_support.hpp"

namespace {

using namespace obtaris_test;

// Fixture for tests that drive one instruction in-process: the switches are parsed into t.run, its
// numors are read, and the tests then check the records, the screen text and the files left
// behind. The scratch folder is also the working folder, as the tests that use bare relative names
// rely on, while the numors lie in its data subfolder.
class Numor_Walk : public ::testing::Test {
 protected:
  Scratch_Folder scratch;
  // Built from scratch, so it must stay declared after it: members are initialised in the order of
  // declaration.
  fs::path data = scratch.path() / "data";
  Test_Run t;

  void SetUp() override { Copy_Numors("belsk", 1001, 1009, data); }

  /// Parses the instruction and reads its numors; false when the program ended.
  bool Read(const std::string& switches) {
    // A parse error is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns bool; the read below is then still tried.
    int32_t error = 0;
    obtaris::Process_Command_Line(t.run, switches + " -dir " + data.string(), error);
    EXPECT_EQ(error, 0) << t.screen.str();
    try {
      // Only Obtaris_End becomes false, which the callers' ASSERT_TRUE reports; another exception
      // goes through to the test.
      obtaris::Read_Instruction_Numors(t.run);
    } catch (const obtaris::Obtaris_End&) {
      return false;
    }
    return true;
  }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> n;
    // The loop stops at N_Numors, not at the size of Powder_Numors, which can hold more records
    // than were read: -num 1001 1007 -3 reads 5 numors into 7 records.
    for (int32_t j = 0; j < t.run.N_Numors; ++j) n.push_back(t.run.Powder_Numors[static_cast<std::size_t>(j)].Numor);
    return n;
  }
  /// Files of the working folder (the data folder and the log apart).
  std::vector<std::string> Working_Files() const {
    std::vector<std::string> names;
    // Only the data folder is left out, so hidden entries count as well. The order of a directory
    // listing is unspecified: compare the result by size or as empty, or sort it first.
    for (const auto& e : fs::directory_iterator(scratch.path()))
      if (e.path() != data) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(Numor_Walk, Blocks_Steps_And_Skips) {
  struct Case {
    std::string numors;
    std::vector<int32_t> read;
    // Expected size of Powder_Numors, which is checked apart from the number of numors read.
    std::size_t records;
  };
  // With step 2, 1001 to 1007 gives (1007 - 1001) / 2 + 1 = 4 records. With -3, 1002 = 3 x 334 and
  // 1005 = 3 x 335 are left out, yet the records still cover all 7 numbers of the range. A gap
  // between two blocks takes no records: 1001 1002 1005 1006 needs 4, not 6.
  const std::vector<Case> cases{
      {"1001 1003", {1001, 1002, 1003}, 3},
      {"1001 1002 1005 1006", {1001, 1002, 1005, 1006}, 4},   // walk 1001..1006, two blocks
      {"1001 1004 1003 1006", {1001, 1002, 1003, 1004, 1005, 1006}, 6},  // overlap read once
      {"1001 1007 2", {1001, 1003, 1005, 1007}, 4},
      // A negative number after the range leaves out the numors that are multiples of it.
      {"1001 1007 -3", {1001, 1003, 1004, 1006, 1007}, 7},
  };
  for (const Case& c : cases) {
    // All cases share one run, so a read must also replace the numors of the case before it;
    // leftovers would show in Numbers().
    ASSERT_TRUE(Read("-ins belsk -num " + c.numors)) << c.numors;
    EXPECT_EQ(Numbers(), c.read) << c.numors;
    EXPECT_EQ(t.run.Powder_Numors.size(), c.records) << c.numors;
  }
}

TEST_F(Numor_Walk, Missing_And_Unreadable_Numors_Are_Skipped_Without_A_Gap) {
  // The range passes from good numors into three kinds of failure: 1008 is cut off inside a block,
  // 1009 has another layout and 1010 does not exist.
  ASSERT_TRUE(Read("-ins belsk -num 1006 1010"));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1006, 1007}));
  EXPECT_TRUE(t.Shows(" => Message Error:  The numor text ends inside a Block I-Type: its values are incomplete\n"));
  EXPECT_TRUE(t.Shows(" => Message Error:   in the numor file " + (data / "001008").string() + "\n"));
  EXPECT_TRUE(t.Shows(" => Message Error: This numor does not correspond with K3R Format\n"));
  EXPECT_TRUE(t.Shows(" => Message Error: The Numor " + (data / "001010").string() + " doesn't exist\n"));
  // One error for each failing numor: the two message lines about 1008 count once.
  EXPECT_EQ(t.run.Error_Count, 3);
}

TEST_F(Numor_Walk, A_Compressed_Numor_Is_Extracted_Read_And_Its_Copy_Removed) {
  Compress_Only(data / "001003");
  // Files of the working folder named like the numor are not the extracted copy: they stay.
  std::ofstream(scratch.path() / "001003.txt") << "notes\n";
  std::ofstream(scratch.path() / "001003.dat") << "other\n";
  ASSERT_TRUE(Read("-ins belsk -num 1002 1004"));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1002, 1003, 1004}));
  // The status has the same index as the records and marks a numor that came from a compressed
  // file: index 0 is the plain 1002, index 1 the compressed 1003.
  EXPECT_TRUE(t.run.Numor_Status[1]);
  EXPECT_FALSE(t.run.Numor_Status[0]);
  // The extracted numor holds what the plain one holds.
  orvl::Powder_Numor_Type plain;
  // The reference comes from the source folder of the test numors, since the copy in data is now
  // compressed.
  orvl::Read_Powder_Numor((Numors("belsk") / "001003").string(), "K3R", plain);
  EXPECT_EQ(t.run.Powder_Numors[1].Counts, plain.Counts);
  EXPECT_FALSE(fs::exists(scratch.path() / "001003"));
  EXPECT_TRUE(fs::exists(scratch.path() / "001003.txt"));
  EXPECT_TRUE(fs::exists(scratch.path() / "001003.dat"));
  EXPECT_TRUE(fs::exists(data / "001003.Z"));
  EXPECT_EQ(t.run.Error_Count, 0);
}

TEST_F(Numor_Walk, The_Copy_Of_A_Compressed_Numor_That_Fails_To_Read_Is_Removed_Too) {
  Compress_Only(data / "001008");
  ASSERT_TRUE(Read("-ins belsk -num 1007 1008"));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1007}));
  // The message names both the extracted copy and the archive it came from, because the copy is
  // gone by the time the user reads it.
  EXPECT_TRUE(t.Shows("  in the numor file 001008 extracted from " + (data / "001008.Z").string() + "\n"));
  EXPECT_FALSE(fs::exists(scratch.path() / "001008"));
}

TEST_F(Numor_Walk, Compressed_Numors_In_The_Working_Folder) {
  Copy_Numors("belsk", 1001, 1002, scratch.path());
  Compress_Only(scratch.path() / "001002");
  int32_t error = 0;
  // The command line is parsed here directly because Read would add -dir with the data folder.
  obtaris::Process_Command_Line(t.run, "-ins belsk -num 1001 1002 -dir .", error);
  ASSERT_EQ(error, 0);
  obtaris::Read_Instruction_Numors(t.run);
  EXPECT_TRUE(t.run.data_in_working_folder);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1001, 1002}));
  EXPECT_TRUE(fs::exists("001002.Z"));
  EXPECT_FALSE(fs::exists("001002"));
  // The clean-up may remove only extracted copies: here a plain numor is itself a file of the
  // working folder and has to survive.
  EXPECT_TRUE(fs::exists("001001"));
}

TEST_F(Numor_Walk, An_Extraction_Never_Overwrites_A_File_Of_The_Working_Folder) {
  Compress_Only(data / "001003");
  std::ofstream(scratch.path() / "001003") << "a file of the user\n";
  // 1003 is the only numor asked for, so refusing it leaves none read.
  ASSERT_TRUE(Read("-ins belsk -num 1003"));
  EXPECT_EQ(t.run.N_Numors, 0);
  EXPECT_TRUE(t.Shows("The working folder already holds a file 001003"));
  EXPECT_EQ(Read_Text(scratch.path() / "001003"), "a file of the user\n");
}

// A compressed numor is extracted into a folder of the run's own, never under the numor's name
// in the working folder: a run killed while its copy was there (here: a process that made the
// folder and ended without removing it) leaves nothing that stops the next run, which removes
// what the killed one left as it extracts the same numor.
TEST_F(Numor_Walk, A_Copy_Left_By_A_Killed_Run_Never_Stops_The_Next) {
  Compress_Only(data / "001003");
  const pid_t killed = ::fork();
  if (killed == 0) {
    std::string why;
    const std::string folder = orvl::Make_Temporary_Folder("001003", why);
    // _exit ends the child without destructors or exit handlers; otherwise the child could clean
    // up the scratch folder or go on running tests that belong to the parent.
    if (folder.empty()) ::_exit(1);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before _exit.
    std::ofstream(fs::path(folder) / "001003") << "the copy of a run that was killed\n";
    ::_exit(0);
  }
  int status = 0;
  // The child must have ended before the next run starts, since the test is about a folder whose
  // maker is gone.
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(Working_Files().size(), 1u);
  // rfind with position 0 matches only at the start, so this tests the prefix of the folder name.
  EXPECT_EQ(Working_Files()[0].rfind(".oranvel-", 0), 0u) << Working_Files()[0];
  ASSERT_TRUE(Read("-ins belsk -num 1002 1004"));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1002, 1003, 1004}));
  EXPECT_EQ(t.run.Error_Count, 0) << t.screen.str();
  orvl::Powder_Numor_Type plain;
  orvl::Read_Powder_Numor((Numors("belsk") / "001003").string(), "K3R", plain);
  EXPECT_EQ(t.run.Powder_Numors[1].Counts, plain.Counts);
  EXPECT_EQ(Working_Files(), std::vector<std::string>{});
}

TEST_F(Numor_Walk, A_Missing_Or_Failing_Archiver_Is_Reported) {
  Compress_Only(data / "001003");
  // The message below names only the first word of the command, the program, without its switches.
  obtaris::Set_Archiver_Command(t.run, std::string("obtaris-no-such-archiver e -y"));
  ASSERT_TRUE(Read("-ins belsk -num 1003"));
  EXPECT_EQ(t.run.N_Numors, 0);
  EXPECT_TRUE(t.Shows("The archiver program obtaris-no-such-archiver was not found: install it (Debian package "
                      "p7zip-full) to read compressed numors"))
      << t.screen.str();
  Test_Run u;
  // A second screen keeps the text of the first failure out of the checks on the next one.
  t.run.Screen = &u.screen;
  // The standard command false ignores its arguments and exits with 1, so the archiver is found
  // but fails.
  obtaris::Set_Archiver_Command(t.run, std::string("false"));
  ASSERT_TRUE(Read("-ins belsk -num 1003"));
  EXPECT_EQ(t.run.N_Numors, 0);
  EXPECT_TRUE(u.Shows("The archiver failed to extract " + (data / "001003").string() + ".Z (exit status 1)"))
      << u.screen.str();
  EXPECT_EQ(Working_Files(), std::vector<std::string>{});
}

TEST_F(Numor_Walk, An_Archiver_That_Fails_Is_Reported_With_Its_Own_Words_On_Why) {
  Compress_Only(data / "001003");
  // An archiver that could not write the copy: the disk full under it.
  // Its name short: the command holds at most 80 characters.
  const fs::path archiver = fs::temp_directory_path() / ("obtaris_archiver_" + std::to_string(::getpid()));
  // The script writes one line to standard output and three to standard error, the first of them
  // blank. The report is to hold only the error lines, joined by blanks, with the blank line
  // dropped.
  std::ofstream(archiver) << "#!/bin/sh\necho 'Extracting archive'\necho >&2\necho 'System ERROR:' >&2\n"
                             "echo 'errno=28 : No space left on device' >&2\nexit 2\n";
  fs::permissions(archiver, fs::perms::owner_all);
  obtaris::Set_Archiver_Command(t.run, archiver.string() + " e -y");
  ASSERT_TRUE(Read("-ins belsk -num 1003"));
  EXPECT_EQ(t.run.N_Numors, 0);
  EXPECT_TRUE(t.Shows("The archiver failed to extract " + (data / "001003").string() +
                      ".Z (exit status 2): System ERROR: errno=28 : No space left on device"))
      << t.screen.str();
  // The script lies outside the scratch folder, so the test deletes it itself.
  fs::remove(archiver);
}

TEST(Archiver_Command, Default_And_Given) {
  obtaris::Obtaris_Run_Type run;
  EXPECT_EQ(run.Archiver_Command, "7z e -y");
  // Blanks around the command are trimmed, a command of 100 characters is cut to 80, and a call
  // without a command brings the default back.
  obtaris::Set_Archiver_Command(run, std::string("  unar -q  "));
  EXPECT_EQ(run.Archiver_Command, "unar -q");
  obtaris::Set_Archiver_Command(run, std::string(100, 'x'));
  EXPECT_EQ(run.Archiver_Command.size(), 80u);
  obtaris::Set_Archiver_Command(run);
  EXPECT_EQ(run.Archiver_Command, "7z e -y");
}

TEST(Reader_Keys, Instrument_Names_Choose_The_Readers) {
  // The names are matched whatever their case, as the mixed spellings here show.
  EXPECT_EQ(obtaris::Reader_Key("belsk"), "K3R");
  EXPECT_EQ(obtaris::Reader_Key("Abrel"), "K3P");
  EXPECT_EQ(obtaris::Reader_Key("CADRO"), "K5R");
  EXPECT_EQ(obtaris::Reader_Key("eskor"), "K8");
  EXPECT_EQ(obtaris::Reader_Key("dovex"), "K74");
  EXPECT_EQ(obtaris::Reader_Key("fenlo"), "K6");
  EXPECT_EQ(obtaris::Reader_Key("gavro"), "K23");
  EXPECT_EQ(obtaris::Reader_Key("istrel"), "K28");
  EXPECT_EQ(obtaris::Reader_Key("k3r"), "K3R");  // a reader's own code serves as well
}

// ---------------------------------------------------------------------------------------------
// The header information file
// ---------------------------------------------------------------------------------------------

class Info_File : public Numor_Walk {};

TEST_F(Info_File, Powder_Lines_Title_With_Cycle_And_The_Short_Line_Of_A_Failed_Read) {
  ASSERT_TRUE(Read("-ins Belsk -num 1007 1010 -inf -yc 2014 3"));
  // The file is closed before it is read back, so that its lines are complete on disk.
  obtaris::Close_Info_File(t.run);
  const auto lines = Read_Lines(scratch.path() / "info_data_Belsk.inf");
  // Four lines of heading, then one each for 1007, 1008 and 1009; the missing 1010 gets none.
  ASSERT_EQ(lines.size(), 7u);
  // The title puts the instrument in capitals, while the file name keeps the spelling of the
  // instruction.
  EXPECT_EQ(lines[0], "  INFORMATION ABOUT NUMORS 001007 TO 001010 OF CYCLE000003 AND YEAR 002014 FROM BELSK");
  EXPECT_EQ(lines[1], "  " + std::string(67, '='));
  EXPECT_EQ(lines[2], " ");
  EXPECT_EQ(lines[3].size(), 132u);
  EXPECT_EQ(lines[3].substr(0, 30), "   Numor             Title    ");
  EXPECT_EQ(lines[4],
            "    1007  Synthetic Belsk sample            2026-12-01   synthetic data        60.30    100500.0   20.70   "
            "20.40   20.20     2.52000");
  EXPECT_EQ(lines[4].size(), 132u);
  // The header texts of 1008 were read before its data broke off, so its line keeps them and stops
  // before the numeric columns.
  EXPECT_EQ(lines[5], "    1008  Synthetic Belsk sample            2026-12-01   synthetic data     ");
  EXPECT_EQ(lines[6].substr(0, 8), "       0");  // a numor of another layout: the reset record
  // The same lines on the screen, the error texts after them; no line for the missing numor.
  EXPECT_TRUE(t.Shows(lines[4] + "\n"));
  EXPECT_TRUE(t.Shows(lines[5] + "\n => Message Error:  The numor text ends inside a Block I-Type"));
  EXPECT_TRUE(t.Shows(" => The information about read Numors are in file: info_data_Belsk.inf\n"));
}

TEST_F(Info_File, Without_A_Valid_Cycle_The_Title_And_Rule_Are_Shorter) {
  // No -yc at all, a cycle out of range and a year out of range: the last two are no parse errors,
  // as Read checks, but the title leaves out both cycle and year.
  for (const std::string yc : {"", " -yc 2014 7", " -yc 1972 3"}) {
    Test_Run fresh;
    t.run.Screen = &fresh.screen;
    ASSERT_TRUE(Read("-ins belsk -num 1001 1002 -inf" + yc));
    obtaris::Close_Info_File(t.run);
    const auto lines = Read_Lines(scratch.path() / "info_data_belsk.inf");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "  INFORMATION ABOUT NUMORS 001001 TO 001002 FROM BELSK") << yc;
    EXPECT_EQ(lines[1], "  " + std::string(62, '=')) << yc;
  }
}

TEST_F(Info_File, Single_Crystal_Lines) {
  Copy_Numors("fenlo", 6001, 6002, data);
  ASSERT_TRUE(Read("-ins fenlo -num 6001 6002 -inf"));
  obtaris::Close_Info_File(t.run);
  const auto lines = Read_Lines(scratch.path() / "info_data_fenlo.inf");
  ASSERT_EQ(lines.size(), 6u);
  // The heading is narrower than the lines under it, 166 against 194 characters, so the two widths
  // are pinned separately.
  EXPECT_EQ(lines[3].size(), 166u);
  EXPECT_EQ(lines[4].size(), 194u);
  EXPECT_EQ(lines[4].substr(0, 48), "    6001  Synthetic Fenlo crystal, omega scan   ");
  // The substring runs to the end of the line, so the last column is pinned as well.
  EXPECT_EQ(lines[4].substr(104), "    1.90   -0.10   -0.10      2.10    0.10    0.10     20.50   20.20   20.00       "
                                  "1.18000");
}

TEST_F(Info_File, A_Monitor_Of_Seven_Digits) {
  orvl::Powder_Numor_Type m;
  m.Numor = 12;
  m.Monitor = 1234567.0f;
  // No file is read here: the record is set by hand, and this flag makes the writer take the
  // powder layout.
  t.run.Run_Settings.powder_instrm = true;
  t.run.Powder_Numors.assign(1, m);
  // The numor index counts from 1, so 1 is the single record assigned above.
  obtaris::Write_Info_Numor_Line(t.run, 1, false);
  // The monitor column is 12 wide: seven digits, the point and one decimal leave three blanks. A
  // float still holds 1234567 exactly, being below 2^24 = 16777216.
  EXPECT_TRUE(t.Shows("   1234567.0"));
}

}  // namespace
