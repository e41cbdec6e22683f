// The program tervaln as a user runs it: on the bundled CIF file it writes a control file
// that ks2k reads, every run ends with the closing prompt also at the end of the input, and
// a failed run ends with a non-zero exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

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

std::set<std::string> Names_In(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The control file the builder writes, nacl.pcr, as each kind of path: a plain file and
// nothing yet are replaced, a link that leads nowhere is replaced by the file, a link to the
// user's own file replaces that file and stays; a device and a FIFO are written in place
// (a full device fails the run naming the file), a folder is never written over, and a
// link to another user's file is refused. Nothing is left or made in either folder.
TEST_F(Tervaln, The_Control_File_Is_Replaced_Written_In_Place_Or_Refused_By_What_It_Is) {
  const fs::path there = dir / "elsewhere";
  struct Case {
    const char* What;
    std::function<bool()> Lay_Out;  // false: the case cannot be made here
    int Status;
    const char* Screen;             // part of the screen
    std::function<void()> Check;
  };
  const auto device = [&](const fs::path& p, unsigned minor) {
    if (::geteuid() != 0 || ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
    const int fd = ::open(p.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  const auto written = [&](const fs::path& p) { return File_Text(p).find("Phases extracted from file: nacl.cif") != std::string::npos; };
  const Case cases[] = {
      {"a plain file", [&] { std::ofstream(dir / "nacl.pcr") << "old\n"; return true; }, 0, "finished normally",
       [&] { EXPECT_TRUE(written(dir / "nacl.pcr")); }},
      {"nothing yet", [] { return true; }, 0, "finished normally", [&] { EXPECT_TRUE(written(dir / "nacl.pcr")); }},
      {"a link that leads nowhere",
       [&] {
         fs::create_symlink(there / "gone.pcr", dir / "nacl.pcr");
         return true;
       },
       0, "finished normally",
       [&] {
         EXPECT_FALSE(fs::is_symlink(dir / "nacl.pcr"));
         EXPECT_TRUE(written(dir / "nacl.pcr"));
       }},
      {"a link to the user's own file",
       [&] {
         std::ofstream(there / "own.pcr") << "old\n";
         fs::create_symlink(there / "own.pcr", dir / "nacl.pcr");
         return true;
       },
       0, "finished normally",
       [&] {
         EXPECT_TRUE(fs::is_symlink(dir / "nacl.pcr"));
         EXPECT_TRUE(written(there / "own.pcr"));
       }},
      {"a link to a full device",
       [&] {
         if (!device(there / "full", 7)) return false;
         fs::create_symlink(there / "full", dir / "nacl.pcr");
         return true;
       },
       1, "Error writing file: nacl.pcr (No space left on device)",
       [&] { EXPECT_TRUE(fs::is_character_file(there / "full")); }},
      {"a link to a folder",
       [&] {
         fs::create_directory(there / "folder");
         fs::create_symlink(there / "folder", dir / "nacl.pcr");
         return true;
       },
       1, "Error opening file: nacl.pcr (Is a directory)",
       [&] { EXPECT_TRUE(fs::is_empty(there / "folder")); }},
      {"a link to another user's file",
       [&] {
         std::ofstream(there / "theirs.pcr") << "theirs\n";
         if (::geteuid() != 0 || ::chown((there / "theirs.pcr").c_str(), 4321, 4321) != 0) return false;
         fs::create_symlink(there / "theirs.pcr", dir / "nacl.pcr");
         return true;
       },
       1, "Refused to write file: nacl.pcr (a link to ",
       [&] { EXPECT_EQ(File_Text(there / "theirs.pcr"), "theirs\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(dir);
    fs::create_directories(there);
    fs::copy_file(fs::path(TV_EXAMPLES_DIR) / "builder/nacl.cif", dir / "nacl.cif");
    if (!c.Lay_Out()) continue;
    std::set<std::string> here = Names_In(dir), elsewhere = Names_In(there);
    here.insert({"nacl.pcr", "tervaln.screen"});
    EXPECT_EQ(Run(TERVALN_EXE, "nacl.cif", "tervaln.screen"), c.Status);
    const std::string screen = File_Text(dir / "tervaln.screen");
    EXPECT_NE(screen.find(c.Screen), std::string::npos) << screen;
    EXPECT_EQ(Names_In(dir), here);
    EXPECT_EQ(Names_In(there), elsewhere);
    c.Check();
  }
}

TEST_F(Tervaln, A_Fifo_Takes_The_Control_File_In_Place) {
  fs::copy_file(fs::path(TV_EXAMPLES_DIR) / "builder/nacl.cif", dir / "nacl.cif");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "pipe", dir / "nacl.pcr");
  std::string got;
  std::thread reader([&] { got = File_Text(dir / "pipe"); });
  const int status = Run(TERVALN_EXE, "nacl.cif", "tervaln.screen");
  reader.join();
  EXPECT_EQ(status, 0) << File_Text(dir / "tervaln.screen");
  EXPECT_NE(got.find("Phases extracted from file: nacl.cif"), std::string::npos) << got;
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

}  // namespace
