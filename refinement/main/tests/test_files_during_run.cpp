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
#include <grp.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "library/text/tests/output_fault_support.hpp"

namespace {

namespace fs = std::filesystem;

std::string Read_File(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write_File(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// A run of ks2k on pbso4 in `dir`, its screen in screen.txt, held in its write of the
/// background file pbso4.bac, a FIFO, once its cycles are done; run by the user `user` when
/// one is given (the test runs as root).
class Held_Run {
 public:
  explicit Held_Run(const fs::path& dir, uid_t user = static_cast<uid_t>(-1)) : dir_(dir) {
    const fs::path fifo = dir / "pbso4.bac";
    fs::remove(fifo);
    if (::mkfifo(fifo.c_str(), 0644) != 0) return;
    if (user != static_cast<uid_t>(-1) && ::chown(fifo.c_str(), user, user) != 0) return;
    // Opened without waiting for the writer; a small pipe, so that the run waits in its
    // write as soon as the test stops reading.
    fifo_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0) return;
    (void)::fcntl(fifo_, F_SETPIPE_SZ, 4096);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int screen = ::open((dir / "screen.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int nothing = ::open("/dev/null", O_RDONLY);
      if (screen < 0 || nothing < 0) ::_exit(126);
      if (user != static_cast<uid_t>(-1) &&
          (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
        ::_exit(126);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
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
  /// them: the run then waits in that write. False when the run ended first, which the wait
  /// sees as soon as it ends.
  bool Hold() {
    if (fifo_ < 0 || pid_ <= 0) return false;
    // The end of the run wakes the wait as the bytes do (a descriptor of the process, or,
    // where the system has none, a look at it every tenth of a second).
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    const auto ended = [&] {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
      ended_ = true;
      status_ = status;
      return true;
    };
    // A bound on a run that hangs, never reached by one that works.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (;;) {
      pollfd p[2] = {{fifo_, POLLIN, 0}, {process, POLLIN, 0}};
      const int woken = ::poll(p, process >= 0 ? 2 : 1, process >= 0 ? 300000 : 100);
      if (woken < 0 || std::chrono::steady_clock::now() > bound) break;
      if (woken == 0 || (p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        if (ended()) break;
        continue;
      }
      char buffer[512];
      const ssize_t n = ::read(fifo_, buffer, sizeof buffer);
      if (n > 0) {
        if (process >= 0) ::close(process);
        return true;
      }
      // No writer yet, or between the two opens of the file (it is opened to be read, then
      // to be written): the run may also have ended.
      if (ended()) break;
      if (n == 0) {
        // A writer came and went: this reader now sees the end at once. A new one waits for
        // the next writer's bytes (opened before this one is closed, so that the FIFO always
        // has a reader).
        const int again = ::open((dir_ / "pbso4.bac").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (again < 0) break;
        ::close(fifo_);
        fifo_ = again;
      }
    }
    if (process >= 0) ::close(process);
    return false;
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

/// Why the user `user` cannot start ks2k, or "" when it can: a folder on the program's path
/// that it may not enter (a clone in a folder that only its owner may enter) keeps it out.
std::string Unreachable_For(uid_t user) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
    ::_exit(::access(KS2K_EXE, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "no process can take the user's place";
  switch (WEXITSTATUS(status)) {
    case 0: return "";
    case 1: return "the user " + std::to_string(user) + " cannot reach the program " + KS2K_EXE;
    default: return "no process can take the place of the user " + std::to_string(user);
  }
}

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

/// How a user saves the control file during the run: the edit made of the text read, and how
/// it is saved.
struct Save_Case {
  const char* What;
  std::string (*Edit)(const std::string& read);
  void (*Save)(const fs::path& pcr, const std::string& text);
};

std::string Note_Added(const std::string& read) { return read + "! a note the user added while the run went\n"; }

/// The text read with its first letter changed: a save of the same size.
std::string Letter_Changed(const std::string& read) {
  std::string text = read;
  text[0] = text[0] == 'X' ? 'Y' : 'X';
  return text;
}

void Save_In_Place(const fs::path& pcr, const std::string& text) { Write_File(pcr, text); }

/// Saved in place in the second of the read: on a file system that keeps whole seconds (ext2
/// with small inodes, FAT) a save of the same size leaves size and time as the run read them,
/// as the time put back here does on any file system.
void Save_In_The_Second_Of_The_Read(const fs::path& pcr, const std::string& text) {
  const auto read = fs::last_write_time(pcr);
  Write_File(pcr, text);
  fs::last_write_time(pcr, read);
}

void Save_By_A_Rename(const fs::path& pcr, const std::string& text) {
  const fs::path written = pcr.parent_path() / ".pbso4.pcr.swp";
  Write_File(written, text);
  fs::rename(written, pcr);
}

/// A run in `dir` on the control file `control`, held while the user saves it as `c` says:
/// the edit is kept, the model is in the .new file, and the run says so with status 3.
void Expect_The_Edit_Kept(const fs::path& dir, const std::string& control, const Save_Case& c) {
  SCOPED_TRACE(c.What);
  Write_File(dir / "pbso4.pcr", control);
  fs::remove(dir / "pbso4.new");
  Held_Run run(dir);
  ASSERT_TRUE(run.Hold()) << Read_File(dir / "screen.txt");
  const std::string edited = c.Edit(control);
  c.Save(dir / "pbso4.pcr", edited);
  const int status = run.Finish();
  const std::string screen = Read_File(dir / "screen.txt");
  ASSERT_TRUE(WIFEXITED(status)) << screen;
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the model was not saved to the control file\n" << screen;
  EXPECT_EQ(Read_File(dir / "pbso4.pcr"), edited) << "the edit is kept";
  const std::string model = Read_File(dir / "pbso4.new");
  EXPECT_TRUE(Has(model, "Current global Chi2")) << "the refined model is in the .new file";
  EXPECT_FALSE(Has(model, "a note the user added"));
  EXPECT_TRUE(Has(screen, "END : the control file pbso4.pcr was changed during the run and was not replaced; "
                          "the refined model is in pbso4.new"))
      << screen;
}

TEST_F(Files_During_Run, AControlFileSavedDuringTheRunKeepsTheEditAndTheModelGoesToTheNewFile) {
  const Save_Case cases[] = {
      {"saved in place", Note_Added, Save_In_Place},
      {"saved in place, the same size in the second of the read", Letter_Changed, Save_In_The_Second_Of_The_Read},
      {"saved by a rename, as editors save", Note_Added, Save_By_A_Rename},
  };
  for (const Save_Case& c : cases) Expect_The_Edit_Kept(dir_, control_, c);
}

/// An ext2 file system with 128-byte inodes, whose times are whole seconds, made in an image
/// file and mounted on `folder` for the life of the record, where the process may (root, with
/// a loop device); Why() says why not.
class Whole_Second_File_System {
 public:
  Whole_Second_File_System(const fs::path& image, const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    if (::geteuid() != 0) {
      why_ = "only root mounts a file system";
      return;
    }
    std::ofstream(image, std::ios::binary).close();
    fs::resize_file(image, 8 << 20);
    if (!Run({"mkfs.ext2", "-q", "-F", "-I", "128", image.string()})) {
      why_ = "mkfs.ext2 could not make an ext2 file system with 128-byte inodes";
      return;
    }
    mounted_ = Run({"mount", "-o", "loop", image.string(), folder.string()});
    if (!mounted_) why_ = "the image could not be mounted (no loop device?)";
  }
  ~Whole_Second_File_System() {
    if (mounted_) ::umount2(folder_.c_str(), 0);
  }
  Whole_Second_File_System(const Whole_Second_File_System&) = delete;
  Whole_Second_File_System& operator=(const Whole_Second_File_System&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  /// Runs the program `args` (found on the path, without a shell), its output dropped: true
  /// when it ends with status 0.
  static bool Run(const std::vector<std::string>& args) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int nothing = ::open("/dev/null", O_RDWR);
      if (nothing >= 0) {
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(nothing, 2);
      }
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  fs::path folder_;
  bool mounted_ = false;
  std::string why_;
};

// The same on a file system that keeps whole seconds: ext2 with 128-byte inodes.
TEST_F(Files_During_Run, OnAFileSystemOfWholeSecondsASaveInTheSecondOfTheReadIsKept) {
  const fs::path mounted = dir_ / "ext2";
  Whole_Second_File_System ext2(dir_ / "ext2.img", mounted);
  if (!ext2.Mounted()) GTEST_SKIP() << ext2.Why();
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.is_regular_file() && e.path().filename() != "ext2.img") fs::copy_file(e.path(), mounted / e.path().filename());
  Expect_The_Edit_Kept(mounted, control_, {"saved in place, the same size in the second of the read", Letter_Changed,
                                           Save_In_The_Second_Of_The_Read});
  EXPECT_EQ(fs::last_write_time(mounted / "pbso4.pcr").time_since_epoch() % std::chrono::seconds(1),
            std::chrono::nanoseconds(0))
      << "the file system keeps whole seconds";
}

// A control file that the run cannot replace, or may not, keeps what it holds; the refined
// model goes to pbso4.new in the run's folder, the other results are written as usual, and the
// run says why, with status 3: a control file its owner made read-only, a link to it in a
// folder that may not be written, and another user's file in a shared folder (the sticky /tmp
// of a machine), which the user may not write, or may write but not replace.
TEST_F(Files_During_Run, AControlFileThatCannotBeReplacedSendsTheModelToTheNewFile) {
  constexpr uid_t Other_User = 65534;
  struct Case_Type {
    const char* What;
    std::function<std::string()> Make;  // makes the case; why it cannot be made here, or ""
    uid_t User;                          // who runs ks2k
    const char* Reason;
  };
  std::unique_ptr<output_fault_test::Unwritable_Folder> unwritable;
  const fs::path pcr = dir_ / "pbso4.pcr";
  const auto shared_folder = [&](fs::perms mode) {
    return [&, mode]() -> std::string {
      if (::geteuid() != 0) return "the file of another user is made by root";
      if (std::string why = Unreachable_For(Other_User); !why.empty()) return why;
      fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
      fs::permissions(pcr, mode);
      return "";
    };
  };
  const Case_Type cases[] = {
      {"read-only (mode 444)",
       [&] {
         fs::permissions(pcr, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return std::string();
       },
       static_cast<uid_t>(-1), "is read-only and was not replaced"},
      {"a link into a folder that may not be written",
       [&] {
         fs::create_directories(dir_ / "kept");
         fs::rename(pcr, dir_ / "kept/pbso4.pcr");
         fs::create_symlink("kept/pbso4.pcr", pcr);
         unwritable = std::make_unique<output_fault_test::Unwritable_Folder>(dir_ / "kept");
         return unwritable->Made() ? std::string() : std::string("no folder can be made unwritable here");
       },
       static_cast<uid_t>(-1), "could not be replaced"},
      {"another user's file in a sticky folder", shared_folder(fs::perms::owner_read | fs::perms::owner_write |
                                                               fs::perms::group_read | fs::perms::others_read),
       Other_User, "is read-only and was not replaced"},
      {"another user's file that all may write, in a sticky folder", shared_folder(
           fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
           fs::perms::others_read | fs::perms::others_write),
       Other_User, "could not be replaced"},
  };
  for (const Case_Type& c : cases) {
    SCOPED_TRACE(c.What);
    unwritable.reset();
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // The files of the case before go: another user may not replace them in a sticky folder.
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "pbso4.dat") fs::remove_all(e.path());
    Write_File(pcr, control_);
    if (const std::string why = c.Make(); !why.empty()) {
      std::cout << "skipped (" << c.What << "): " << why << "\n";
      continue;
    }
    Held_Run run(dir_, c.User);
    ASSERT_TRUE(run.Hold()) << Read_File(dir_ / "screen.txt");
    const int status = run.Finish();
    const std::string screen = Read_File(dir_ / "screen.txt");
    ASSERT_TRUE(WIFEXITED(status)) << screen;
    EXPECT_EQ(WEXITSTATUS(status), 3) << screen;
    EXPECT_EQ(Read_File(pcr), control_) << "the control file as it was";
    EXPECT_TRUE(Has(Read_File(dir_ / "pbso4.new"), "Current global Chi2")) << "the refined model in the run's folder";
    EXPECT_GT(fs::file_size(dir_ / "pbso4.prf"), 0u) << "the other results as usual";
    EXPECT_TRUE(Has(screen, std::string("END : the control file pbso4.pcr ") + c.Reason +
                                "; the refined model is in pbso4.new"))
        << screen;
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_FALSE(e.path().filename().string().starts_with(".oranvel-")) << e.path();
  }
  unwritable.reset();
  fs::permissions(dir_, fs::perms::owner_all);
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
