// The program end to end: the bundled example, the prompts for the file names, and the
// refusals of unusable input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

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
    dir = fs::temp_directory_path() / ("dunvarel_program_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(DUNVAREL_EXAMPLES_DIR) / "incommensurate_i.sat", dir / "incommensurate_i.sat");
  }
  void TearDown() override { fs::remove_all(dir); }
  int Run(const std::string& args, const std::string& input = "") {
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
  std::istringstream first(kup.substr(at + 19));
  double kx, ky, kz, r;
  first >> kx >> ky >> kz >> r;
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
  std::getline(table, line);
  while (std::getline(table, line))
    if (!line.empty()) ++rows;
  EXPECT_EQ(rows, 20);
}

TEST_F(Dunvarel_Program, Prompts_Take_The_Default_Names_At_End_Of_Input) {
  fs::rename(dir / "incommensurate_i.sat", dir / "dunvarel.sat");
  ASSERT_EQ(Run(""), 0);
  EXPECT_NE(Read_File(dir / "screen.txt").find(" => Name of the  input file: "), std::string::npos);
  EXPECT_NE(Read_File(dir / "dunvarel.kup").find(" =>  Best R-factor:"), std::string::npos);
}

TEST_F(Dunvarel_Program, Input_Errors_Leave_An_Empty_Result_File_And_Exit_Non_Zero) {
  EXPECT_EQ(Run("missing"), 1);
  std::string screen = Read_File(dir / "screen.txt");
  EXPECT_NE(screen.find(" => Warning! ... File: missing.sat, not found! "), std::string::npos);
  EXPECT_NE(screen.find(" => Some errors have been found "), std::string::npos);
  EXPECT_NE(screen.find(" => Press <enter> to finish "), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "missing.kup"));
  EXPECT_EQ(fs::file_size(dir / "missing.kup"), 0u);

  std::ofstream(dir / "bad.sat") << "CELL 5 6 7 90 90 90\nCWTOL 1.54 0.2\n2THETA_LIST 2\n20.0\nnot a number\n";
  EXPECT_EQ(Run("bad.sat"), 1);
  screen = Read_File(dir / "screen.txt");
  EXPECT_NE(screen.find("does not begin with a number (file bad.sat, line 5)"), std::string::npos);
  EXPECT_EQ(screen.find("CPU-seconds"), std::string::npos);
  EXPECT_EQ(fs::file_size(dir / "bad.kup"), 0u);

  std::ofstream(dir / "empty.sat");
  EXPECT_EQ(Run("empty.sat"), 1);
  EXPECT_NE(Read_File(dir / "screen.txt").find(" => The file empty.sat contains nothing"), std::string::npos);
}

}  // namespace
