// What a user sees of ks2k's files while the run goes, as `ks2k pbso4` runs on a copy of the
// bundled example: the listing is under its own name once its first part reached the disk,
// so that it can be followed (tail -f) and a run killed then leaves it; and a control file
// that the user saves during the run (in place, or by a rename as editors save) keeps the
// edit: the refined model goes to the .new file, and the run says why, with exit status 3.
//
// The run is held, without any clock, at a FIFO planted at the name of the background file
// that it writes once its cycles are done, before it writes the control file: the test takes
// the first bytes and then nothing more, so that the run waits in that write, until the test
// lets it go on by reading the rest.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write_File(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// A run of ks2k on pbso4 in `dir`, its screen in screen.txt, held in its write of the
/// background file pbso4.bac, a FIFO, once its cycles are done.
class Held_Run {
 public:
  explicit Held_Run(const fs::path& dir) : dir_(dir) {
    const fs::path fifo = dir / "pbso4.bac";
    fs::remove(fifo);
    if (::mkfifo(fifo.c_str(), 0644) != 0) return;
    // Opened without waiting for the writer; a small pipe, so that the run waits in its
    // write as soon as the test stops reading.
    fifo_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0) return;
    (void)::fcntl(fifo_, F_SETPIPE_SZ, 4096);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int screen = ::open((dir / "screen.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int nothing = ::open("/dev/null", O_RDONLY);
      if (screen < 0 || nothing < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(nothing, 0);
      ::dup2(screen, 1);
      ::dup2(screen, 2);
      ::execl(KS2K_EXE, "ks2k", "pbso4", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Held_Run() {
    if (pid_ > 0 && !ended_) Kill();
    if (fifo_ >= 0) ::close(fifo_);
  }

  /// Waits until the run has written the first bytes of its background file, and takes
  /// them: the run then waits in that write. False when the run ended first.
  bool Hold() {
    if (fifo_ < 0 || pid_ <= 0) return false;
    for (;;) {
      pollfd p{fifo_, POLLIN, 0};
      // A bound on a run that hangs, never reached by one that works.
      if (::poll(&p, 1, 300000) <= 0) return false;
      char buffer[512];
      const ssize_t n = ::read(fifo_, buffer, sizeof buffer);
      if (n > 0) return true;
      // No writer yet, or between the two opens of the file (it is opened to be read, then
      // to be written): the run may also have ended.
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        status_ = status;
        return false;
      }
      if (n == 0) {
        // A writer came and went: this reader now sees the end at once. A new one waits for
        // the next writer's bytes (opened before this one is closed, so that the FIFO always
        // has a reader).
        const int again = ::open((dir_ / "pbso4.bac").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (again < 0) return false;
        ::close(fifo_);
        fifo_ = again;
      }
    }
  }

  /// Lets the run go on and waits for its end; the status as waitpid gives it.
  int Finish() {
    if (!ended_) {
      char buffer[4096];
      const int flags = ::fcntl(fifo_, F_GETFL);
      (void)::fcntl(fifo_, F_SETFL, flags & ~O_NONBLOCK);
      while (::read(fifo_, buffer, sizeof buffer) > 0) {
      }
      ::waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    return status_;
  }

  /// Kills the run (SIGKILL) and waits for its end.
  int Kill() {
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    return status_;
  }

 private:
  fs::path dir_;
  int fifo_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

class Files_During_Run : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ks_during_run_" + std::to_string(::getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(fs::path(KS_EXAMPLES_DIR) / "pbso4_xray"))
      fs::copy_file(e.path(), dir_ / e.path().filename());
    // The background file is written once the cycles are done: Ppl 2 on the output line.
    std::string pcr = Read_File(dir_ / "pbso4.pcr");
    const std::size_t header = pcr.find("!Ipr Ppl");
    ASSERT_NE(header, std::string::npos) << "the output line of the example";
    const std::size_t line = pcr.find('\n', header) + 1;
    ASSERT_EQ(pcr.compare(line, 8, "   0   0"), 0) << pcr.substr(line, 40);
    pcr.replace(line, 8, "   0   2");
    Write_File(dir_ / "pbso4.pcr", pcr);
    control_ = pcr;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string control_;
};

TEST_F(Files_During_Run, TheListingIsInPlaceWhileTheRunGoesAndAKilledRunLeavesIt) {
  Write_File(dir_ / "pbso4.out", "the listing of an earlier run\n");
  Held_Run run(dir_);
  ASSERT_TRUE(run.Hold()) << Read_File(dir_ / "screen.txt");
  // The run is done with its cycles and has not closed its listing: what reached the disk
  // of it is read under its name.
  const std::string during = Read_File(dir_ / "pbso4.out");
  EXPECT_TRUE(Has(during, "PROGRAM Kestrane.2k")) << "the listing of this run, not the earlier one";
  EXPECT_TRUE(Has(during, "CYCLE No.:")) << "with the cycles it has listed";
  EXPECT_GE(during.size(), 8192u);
  const int status = run.Kill();
  ASSERT_TRUE(WIFSIGNALED(status));
  // The killed run leaves what it had written of its listing, and its control file as it was.
  const std::string after = Read_File(dir_ / "pbso4.out");
  EXPECT_EQ(after.substr(0, during.size()), during);
  EXPECT_EQ(Read_File(dir_ / "pbso4.pcr"), control_);
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_FALSE(e.path().filename().string().starts_with(".oranvel-") && e.file_size() > 0)
        << e.path().filename() << ": the listing's text is under its own name";
}

/// How a user saves the control file during the run.
struct Save_Case {
  const char* What;
  void (*Save)(const fs::path& pcr, const std::string& text);
};

TEST_F(Files_During_Run, AControlFileSavedDuringTheRunKeepsTheEditAndTheModelGoesToTheNewFile) {
  const Save_Case cases[] = {
      {"saved in place", [](const fs::path& pcr, const std::string& text) { Write_File(pcr, text); }},
      {"saved by a rename, as editors save",
       [](const fs::path& pcr, const std::string& text) {
         const fs::path written = pcr.parent_path() / ".pbso4.pcr.swp";
         Write_File(written, text);
         fs::rename(written, pcr);
       }},
  };
  for (const Save_Case& c : cases) {
    SCOPED_TRACE(c.What);
    Write_File(dir_ / "pbso4.pcr", control_);
    fs::remove(dir_ / "pbso4.new");
    Held_Run run(dir_);
    ASSERT_TRUE(run.Hold()) << Read_File(dir_ / "screen.txt");
    const std::string edited = control_ + "! a note the user added while the run went\n";
    c.Save(dir_ / "pbso4.pcr", edited);
    const int status = run.Finish();
    const std::string screen = Read_File(dir_ / "screen.txt");
    ASSERT_TRUE(WIFEXITED(status)) << screen;
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the model was not saved to the control file\n" << screen;
    EXPECT_EQ(Read_File(dir_ / "pbso4.pcr"), edited) << "the edit is kept";
    const std::string model = Read_File(dir_ / "pbso4.new");
    EXPECT_TRUE(Has(model, "Current global Chi2")) << "the refined model is in the .new file";
    EXPECT_FALSE(Has(model, "a note the user added"));
    EXPECT_TRUE(Has(screen, "END : the control file pbso4.pcr was changed during the run and was not replaced; "
                            "the refined model is in pbso4.new"))
        << screen;
  }
}

TEST_F(Files_During_Run, AControlFileLeftAloneDuringTheRunTakesTheModel) {
  Held_Run run(dir_);
  ASSERT_TRUE(run.Hold()) << Read_File(dir_ / "screen.txt");
  const int status = run.Finish();
  const std::string screen = Read_File(dir_ / "screen.txt");
  ASSERT_TRUE(WIFEXITED(status)) << screen;
  EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
  EXPECT_NE(Read_File(dir_ / "pbso4.pcr"), control_) << "the refined model replaced the control file";
  EXPECT_FALSE(fs::exists(dir_ / "pbso4.new"));
}

}  // namespace
