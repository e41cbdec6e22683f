// The program end to end: the bundled example, the prompts for the file names, and the
// refusals of unusable input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the built dunvarel executable as a user would and judges it by its exit status, its screen
// text and the files it leaves behind. The fixture gives each test a temporary directory with a
// copy of the example, and Run starts the program there with its input and screen redirected to
// files. Successful runs are checked by parsing the .kup listing. Failing runs are checked by
// comparing the earlier .kup and the set of file names before and after, so a leftover partial
// file is noticed too.
std::string Read_File(const fs::path& p) {
  std::ifstream f(p);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class Dunvarel_Program : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate
    // directories.
    dir = fs::temp_directory_path() / ("dunvarel_program_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(DUNVAREL_EXAMPLES_DIR) / "incommensurate_i.sat", dir / "incommensurate_i.sat");
  }
  void TearDown() override { fs::remove_all(dir); }
  // Returns the exit status, or -1 when the command did not end normally. The arguments go to the
  // shell unquoted, so an empty string means no argument at all.
  int Run(const std::string& args, const std::string& input = "") {
    // The temporary stream is closed at the end of this statement, so the input is complete before
    // the program starts. Empty input means that a prompt meets the end of the file at once and
    // cannot wait.
    std::ofstream(dir / "stdin.txt") << input;
    const std::string cmd = "cd '" + dir.string() + "' && '" DUNVAREL_EXE "' " + args + " < stdin.txt > screen.txt 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(Dunvarel_Program, Example_Ranks_Its_K_First_And_Indexes_Every_Satellite) {
  ASSERT_EQ(Run("incommensurate_i"), 0);
  const std::string kup = Read_File(dir / "incommensurate_i.kup");
  const std::string screen = Read_File(dir / "screen.txt");
  EXPECT_NE(screen.find(" => Press <enter> to finish "), std::string::npos);
  EXPECT_NE(kup.find("CPU-seconds:"), std::string::npos);
  // The first ranked entry is within one grid step (0.005) of k = (0.183, 0, 0.412).
  const auto at = kup.find("         R-factor \n");
  ASSERT_NE(at, std::string::npos);
  // 19 is the length of the heading just found, newline included, so reading starts at the first
  // ranked row.
  std::istringstream first(kup.substr(at + 19));
  double kx, ky, kz, r;
  first >> kx >> ky >> kz >> r;
  // One step of 0.005 plus a small margin for rounding in the printed value.
  EXPECT_LE(std::fabs(kx - 0.183), 0.00501);
  EXPECT_LE(std::fabs(ky - 0.0), 0.00501);
  EXPECT_LE(std::fabs(kz - 0.412), 0.00501);
  // One indexed line for each of the 20 satellites, between the rule and the best R-factor.
  const auto rule = kup.find("     ------------------------------------------------------------------------- \n");
  const auto end = kup.find(" =>  Best R-factor:");
  ASSERT_NE(rule, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::istringstream table(kup.substr(rule, end - rule));
  int rows = 0;
  std::string line;
  // Drops the rule itself, with which the cut text begins, so that only satellite rows are
  // counted.
  std::getline(table, line);
  while (std::getline(table, line))
    if (!line.empty()) ++rows;
  EXPECT_EQ(rows, 20);
}

TEST_F(Dunvarel_Program, Prompts_Take_The_Default_Names_At_End_Of_Input) {
  // Without an argument and with no input to read, the program falls back to the name dunvarel for
  // both files.
  fs::rename(dir / "incommensurate_i.sat", dir / "dunvarel.sat");
  ASSERT_EQ(Run(""), 0);
  EXPECT_NE(Read_File(dir / "screen.txt").find(" => Name of the  input file: "), std::string::npos);
  EXPECT_NE(Read_File(dir / "dunvarel.kup").find(" =>  Best R-factor:"), std::string::npos);
}

// A refused run (a missing, unreadable or empty .sat file) and a result file that cannot
// be written (a full device, a full file system) end with status 1, the reason on the screen,
// and the .kup file of an earlier run as it was.
TEST_F(Dunvarel_Program, Failed_Runs_Exit_Non_Zero_And_Keep_The_Earlier_Result_File) {
  namespace of = output_fault_test;
  struct Case {
    const char* What;
    // The word example is a marker that copies the bundled file; other text is written out as the
    // contents.
    const char* Sat;  // the .sat file, nullptr for none
    bool Full_Device;
    const char* Screen;
  };
  const Case cases[] = {
      {"a missing input", nullptr, false, " => Warning! ... File: job.sat, not found! "},
      {"an unreadable number", "CELL 5 6 7 90 90 90\nCWTOL 1.54 0.2\n2THETA_LIST 2\n20.0\nnot a number\n", false,
       "does not begin with a number (file job.sat, line 5)"},
      {"an empty input", "", false, " => The file job.sat contains nothing"},
      {"a full device", "example", true, " => Error writing the result file job.kup: Error writing file: job.kup (No space left on device)"},
  };
  const std::string earlier = "earlier results\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The pointer is tested first, because a std::string must not be built from a null pointer.
    if (c.Sat && std::string(c.Sat) == "example") fs::copy_file(dir / "incommensurate_i.sat", dir / "job.sat");
    else if (c.Sat) std::ofstream(dir / "job.sat") << c.Sat;
    if (c.Full_Device) {
      // Where the link cannot be made, this case is passed over.
      if (!of::Link_To_Full_Device(dir / "job.kup")) continue;
    } else {
      std::ofstream(dir / "job.kup") << earlier;
    }
    std::set<std::string> before = of::Names_In(dir);
    // Run creates these two itself, and before the first case they do not exist yet.
    before.insert({"screen.txt", "stdin.txt"});
    EXPECT_EQ(Run("job"), 1);
    const std::string screen = Read_File(dir / "screen.txt");
    EXPECT_NE(screen.find(c.Screen), std::string::npos) << screen;
    EXPECT_NE(screen.find(" => Some errors have been found "), std::string::npos);
    EXPECT_NE(screen.find(" => Press <enter> to finish "), std::string::npos);
    // With a full device the input is good and the failure concerns the output, so the checks for
    // a refusal before the search do not apply.
    if (!c.Full_Device) {
      EXPECT_EQ(screen.find("CPU-seconds"), std::string::npos) << "refused before the search";
      EXPECT_EQ(Read_File(dir / "job.kup"), earlier);
    }
    EXPECT_EQ(of::Names_In(dir), before);
    // Removing a file that does not exist is no error, so the same clean-up serves all cases.
    fs::remove(dir / "job.sat");
    fs::remove(dir / "job.kup");
    fs::remove(dir / "job.kup.full-device");
  }
}

TEST_F(Dunvarel_Program, A_Full_File_System_Ends_The_Run_Naming_The_Result_File) {
  namespace of = output_fault_test;
  of::Small_File_System disk(dir / "small");
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
  fs::copy_file(dir / "incommensurate_i.sat", dir / "small" / "job.sat");
  std::ofstream(dir / "small" / "job.kup") << "earlier results\n";
  // Comes after the input and the earlier result have been written, since there is no room for
  // them afterwards.
  disk.Fill();
  // The screen goes to a file outside the full file system, otherwise the message could not be
  // recorded.
  EXPECT_EQ(of::Run_In(dir / "small", DUNVAREL_EXE, "job", dir / "screen.txt"), 1);
  EXPECT_NE(Read_File(dir / "screen.txt").find("job.kup (No space left on device)"), std::string::npos)
      << Read_File(dir / "screen.txt");
  EXPECT_EQ(Read_File(dir / "small" / "job.kup"), "earlier results\n");
  // Only the filler and the two files placed here may remain, so no partly written result is left.
  EXPECT_EQ(of::Names_In(dir / "small"), (std::set<std::string>{"filler", "job.kup", "job.sat"}));
}

}  // namespace
