// The program tervaln as a user runs it: on the bundled CIF file it writes a control file
// that ks2k reads, every run ends with the closing prompt also at the end of the input, and
// a failed run ends with a non-zero exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string File_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Tervaln : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tv_program_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  /// Runs `program` with `args` in the scratch folder, input from /dev/null; the exit status.
  int Run(const std::string& program, const std::string& args, const std::string& screen) {
    const std::string cmd = "cd '" + dir.string() + "' && '" + program + "' " + args + " < /dev/null > '" +
                            (dir / screen).string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(Tervaln, Bundled_Cif_Gives_A_Control_File_That_Ks2k_Reads) {
  fs::copy_file(fs::path(TV_EXAMPLES_DIR) / "builder/nacl.cif", dir / "nacl.cif");
  ASSERT_EQ(Run(TERVALN_EXE, "nacl.cif", "tervaln.screen"), 0);
  EXPECT_EQ(File_Text(dir / "tervaln.screen"),
            " => Program finished normally ...\n => Press <enter> to finish \n");
  ASSERT_TRUE(fs::exists(dir / "nacl.pcr"));
  // A data file that ks2k cannot read: the control file is read whole before that.
  std::ofstream(dir / "nacl.dat") << "\n";
  Run(KS2K_EXE, "nacl", "ks2k.screen");
  const std::string screen = File_Text(dir / "ks2k.screen");
  EXPECT_NE(screen.find(" => Reading intensity file of pattern  1"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Error reading the PCR file"), std::string::npos) << screen;
}

TEST_F(Tervaln, Failed_Runs_End_With_A_Non_Zero_Status) {
  EXPECT_EQ(Run(TERVALN_EXE, "", "none.screen"), 1);
  EXPECT_EQ(File_Text(dir / "none.screen"),
            " => The program should be invoked with the name of a CIF file or a buffer file!\n"
            " => Press <enter> to finish \n");
  EXPECT_EQ(Run(TERVALN_EXE, "-file nothing.tvpcr", "missing.screen"), 1);
  EXPECT_NE(File_Text(dir / "missing.screen").find(" => ERROR:  Error opening the file: nothing.tvpcr\n"),
            std::string::npos);
}

}  // namespace
