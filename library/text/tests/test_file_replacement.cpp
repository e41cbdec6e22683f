// Replacing a file whole: what each kind of path gets (a plain file, nothing yet, a link that
// leads nowhere, a link to the user's own file, a device node, a FIFO, a folder, another
// user's file), what stays as it was, and that no temporary file is left anywhere; then the
// same through a file unit.
#include "library/text/file_replacement.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "library/text/file_units.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/tests/output_fault_support.hpp"
#include "library/text/tests/output_rule_cases.hpp"

// The seam of the call that sets a file's mode: while Mode_Failure is not 0, fchmod fails
// with it, as on a file system that keeps no modes (FAT through FUSE: ENOSYS). This
// definition takes the place of the C library's in this test program.
namespace {
std::atomic<int> Mode_Failure{0};
}  // namespace

extern "C" int fchmod(int fd, mode_t mode) {
  if (const int code = Mode_Failure.load(); code != 0) {
    errno = code;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

namespace orvl {
namespace {

namespace fs = std::filesystem;
namespace oft = output_fault_test;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::set<std::string> Names_In(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

/// A scratch folder with the file to write ("work") and, apart, the places links lead to
/// ("elsewhere").
class File_Replacement_Test : public ::testing::Test, public output_fault_test::Rule_Folders_Type {
 public:
  void SetUp() override {
    root = fs::temp_directory_path() / ("orvl_replace_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    Reset_Folders();
  }
  void TearDown() override {
    Close_All_Units();
    unwritable.reset();
    small.reset();
    fs::remove_all(root);
  }
  /// Both folders empty again.
  void Reset_Folders() { Rule_Folders_Type::Reset_Folders(root); }
  fs::path root;
  /// A character device made here: 1,7 takes nothing ("full"), 1,3 takes everything ("null").
  /// False where the process may not make or open one.
  bool Make_Device(const fs::path& p, unsigned minor) {
    if (::geteuid() != 0 || ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
    const int fd = ::open(p.c_str(), O_WRONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
};

/// How a case is laid out and what it must give.
struct Case_Type {
  const char* What;
  bool Needs_Root;
  std::function<bool(File_Replacement_Test&, const fs::path& out)> Lay_Out;  // false: skip
  bool Succeeds;
  const char* Message;  // part of the error, "" on success
  std::function<void(File_Replacement_Test&, const fs::path& out)> Check;
};

TEST_F(File_Replacement_Test, EachKindOfPathIsReplacedWrittenInPlaceOrRefused) {
  const std::string text = "new line 1\nnew line 2\n";
  const Case_Type cases[] = {
      {"a plain file", false,
       [](File_Replacement_Test&, const fs::path& out) {
         Put(out, "old\n");
         fs::permissions(out, fs::perms(0640));
         return true;
       },
       true, "",
       [&](File_Replacement_Test&, const fs::path& out) {
         EXPECT_FALSE(fs::is_symlink(out));
         EXPECT_EQ(Slurp(out), text);
         EXPECT_EQ(fs::status(out).permissions(), fs::perms(0640)) << "permissions kept";
       }},
      {"nothing yet", false, [](File_Replacement_Test&, const fs::path&) { return true; }, true, "",
       [&](File_Replacement_Test&, const fs::path& out) { EXPECT_EQ(Slurp(out), text); }},
      {"a link that leads nowhere", false,
       [](File_Replacement_Test& t, const fs::path& out) {
         fs::create_symlink(t.elsewhere / "missing.pcr", out);
         return true;
       },
       true, "",
       [&](File_Replacement_Test& t, const fs::path& out) {
         EXPECT_FALSE(fs::is_symlink(out)) << "the link itself is replaced";
         EXPECT_EQ(Slurp(out), text);
         EXPECT_FALSE(fs::exists(t.elsewhere / "missing.pcr")) << "nothing made where it led";
       }},
      {"a link to the user's own file", false,
       [](File_Replacement_Test& t, const fs::path& out) {
         Put(t.elsewhere / "own.pcr", "old\n");
         fs::permissions(t.elsewhere / "own.pcr", fs::perms(0604));
         fs::create_symlink(t.elsewhere / "own.pcr", out);
         return true;
       },
       true, "",
       [&](File_Replacement_Test& t, const fs::path& out) {
         EXPECT_TRUE(fs::is_symlink(out)) << "the link is kept";
         EXPECT_EQ(Slurp(t.elsewhere / "own.pcr"), text);
         EXPECT_EQ(fs::status(t.elsewhere / "own.pcr").permissions(), fs::perms(0604));
       }},
      {"a link to a device that takes nothing", true,
       [](File_Replacement_Test& t, const fs::path& out) {
         if (!t.Make_Device(t.elsewhere / "full", 7)) return false;
         fs::create_symlink(t.elsewhere / "full", out);
         return true;
       },
       false, "Error writing file: ",
       [&](File_Replacement_Test& t, const fs::path& out) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_TRUE(fs::is_character_file(t.elsewhere / "full")) << "the device is never renamed over";
       }},
      {"a device named directly", true,
       [](File_Replacement_Test& t, const fs::path& out) { return t.Make_Device(out, 3); }, true, "",
       [&](File_Replacement_Test&, const fs::path& out) { EXPECT_TRUE(fs::is_character_file(out)); }},
      {"a link to a folder", false,
       [](File_Replacement_Test& t, const fs::path& out) {
         fs::create_directory(t.elsewhere / "folder");
         Put(t.elsewhere / "folder" / "inside", "kept\n");
         fs::create_symlink(t.elsewhere / "folder", out);
         return true;
       },
       false, "(Is a directory)",
       [&](File_Replacement_Test& t, const fs::path&) {
         EXPECT_TRUE(fs::is_directory(t.elsewhere / "folder"));
         EXPECT_EQ(Names_In(t.elsewhere / "folder"), std::set<std::string>{"inside"});
       }},
      {"a link to another user's file", true,
       [](File_Replacement_Test& t, const fs::path& out) {
         Put(t.elsewhere / "theirs.pcr", "theirs\n");
         if (::chown((t.elsewhere / "theirs.pcr").c_str(), 4321, 4321) != 0) return false;
         fs::create_symlink(t.elsewhere / "theirs.pcr", out);
         return true;
       },
       false, "which belongs to another user",
       [&](File_Replacement_Test& t, const fs::path&) {
         EXPECT_EQ(Slurp(t.elsewhere / "theirs.pcr"), "theirs\n");
         struct stat st {};
         ASSERT_EQ(::stat((t.elsewhere / "theirs.pcr").c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, 4321u);
       }},
      {"another user's plain file", true,
       [](File_Replacement_Test&, const fs::path& out) {
         Put(out, "theirs\n");
         return ::chown(out.c_str(), 4321, 4322) == 0;
       },
       true, "",
       [&](File_Replacement_Test&, const fs::path& out) {
         EXPECT_EQ(Slurp(out), text);
         struct stat st {};
         ASSERT_EQ(::stat(out.c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, 4321u) << "the owner is kept";
         EXPECT_EQ(st.st_gid, 4322u) << "the group is kept";
       }},
  };
  for (const Case_Type& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(work);
    fs::remove_all(elsewhere);
    fs::create_directories(work);
    fs::create_directories(elsewhere);
    const fs::path out = work / "nacl.pcr";
    if (c.Needs_Root && ::geteuid() != 0) continue;
    if (!c.Lay_Out(*this, out)) continue;
    const std::set<std::string> here = Names_In(work), there = Names_In(elsewhere);
    std::string error;
    const bool written = Replace_File(out.string(), text, error);
    Expect_Outcome(out, written, error, c.Succeeds, c.Message, here, there);
    c.Check(*this, out);
  }
}

// A writable file in a folder that may not be written: the folder is what refused, named
// whole, whether the file is there or not yet.
// A folder of the run's own beside a file: named as a temporary of the file, it holds what an
// outside program makes for the run and goes with it; the next one of the same file removes
// those that a run which ended without removing them (killed) left, with what they hold, and
// no other folder or file.
TEST_F(File_Replacement_Test, ATemporaryFolderGoesWithItsFilesAndAKilledRunsIsRemovedByTheNext) {
  const fs::path near = work / "001003";
  const pid_t ended = ::fork();
  if (ended == 0) {
    std::string why;
    const std::string left = Make_Temporary_Folder(near.string(), why);
    if (left.empty()) ::_exit(1);
    fs::create_directories(fs::path(left) / "inner");
    Put(fs::path(left) / "001003", "copy\n");
    Put(fs::path(left) / "inner" / "part", "part\n");
    fs::create_symlink(work / "kept.txt", fs::path(left) / "link");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(ended, &status, 0), ended);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Put(work / "kept.txt", "kept\n");
  fs::create_directories(work / ".oranvel-other");
  ASSERT_EQ(Names_In(work).size(), 3u);
  std::string why;
  const std::string mine = Make_Temporary_Folder(near.string(), why);
  ASSERT_FALSE(mine.empty()) << why;
  EXPECT_EQ(fs::path(mine).parent_path(), work);
  EXPECT_EQ(fs::path(mine).filename().string().find(".oranvel-"), 0u);
  EXPECT_NE(fs::path(mine).filename().string().find("-" + std::to_string(::getpid()) + "-"), std::string::npos);
  // The one of the run that ended is gone, what its link led to stays; this run's own stays
  // until it removes it.
  EXPECT_EQ(Names_In(work), (std::set<std::string>{"kept.txt", ".oranvel-other", fs::path(mine).filename().string()}));
  EXPECT_EQ(output_fault_test::File_Text(work / "kept.txt"), "kept\n");
  std::string again_why;
  const std::string second = Make_Temporary_Folder(near.string(), again_why);
  EXPECT_TRUE(fs::is_directory(mine)) << "a folder of a process that runs is not removed";
  Put(fs::path(mine) / "001003", "copy\n");
  Remove_Temporary_Folder(mine);
  Remove_Temporary_Folder(second);
  EXPECT_EQ(Names_In(work), (std::set<std::string>{"kept.txt", ".oranvel-other"}));
  // No folder in a folder that is not there: the reason is said.
  EXPECT_EQ(Make_Temporary_Folder((work / "none" / "001003").string(), why), "");
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

TEST_F(File_Replacement_Test, AFolderThatMayNotBeWrittenIsNamedAsWhatRefused) {
  Put(work / "nacl.pcr", "old\n");
  for (const char* name : {"nacl.pcr", "new.pcr"}) {
    SCOPED_TRACE(name);
    oft::Unwritable_Folder unwritable(work);
    if (!unwritable.Made()) GTEST_SKIP() << "no folder can be made unwritable here";
    std::string error;
    EXPECT_FALSE(Replace_File((work / name).string(), "new\n", error));
    EXPECT_EQ(error.rfind("Error opening file: " + (work / name).string() + " (its folder " + work.string() +
                              " may not be written: ",
                          0),
              0u)
        << error;
  }
  EXPECT_EQ(Slurp(work / "nacl.pcr"), "old\n");
}

TEST_F(File_Replacement_Test, AFullDeviceNamesTheFileAndTheReason) {
  if (!Make_Device(elsewhere / "full", 7)) GTEST_SKIP() << "no device node can be made here";
  fs::create_symlink(elsewhere / "full", work / "nacl.pcr");
  std::string error;
  EXPECT_FALSE(Replace_File((work / "nacl.pcr").string(), std::vector<std::string>{"a", "b"}, error));
  EXPECT_EQ(error, "Error writing file: " + (work / "nacl.pcr").string() + " (No space left on device)");
}

TEST_F(File_Replacement_Test, ALinkToAnotherUsersFileNamesTheLinkAndItsTarget) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  Put(elsewhere / "theirs.pcr", "theirs\n");
  ASSERT_EQ(::chown((elsewhere / "theirs.pcr").c_str(), 4321, 4321), 0);
  fs::create_symlink(elsewhere / "theirs.pcr", work / "nacl.pcr");
  std::string error;
  EXPECT_FALSE(Replace_File((work / "nacl.pcr").string(), "x\n", error));
  EXPECT_EQ(error, "Refused to write file: " + (work / "nacl.pcr").string() + " (a link to " +
                       fs::canonical(elsewhere / "theirs.pcr").string() + ", which belongs to another user)");
}

TEST_F(File_Replacement_Test, AFifoIsWrittenInPlace) {
  const fs::path fifo = elsewhere / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, work / "nacl.pcr");
  // A reader waits on the FIFO, as a program that takes the output would.
  oft::Fifo_Reader reader(fifo);
  std::string error;
  const bool done = Replace_File((work / "nacl.pcr").string(), "through the pipe\n", error);
  EXPECT_TRUE(done) << error;
  EXPECT_EQ(reader.Stop(), "through the pipe\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Names_In(elsewhere), std::set<std::string>{"pipe"});
}

/// Makes a socket at `path` (bound, then closed: the node stays). False where it cannot.
bool Make_Socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// An output that no file can be written to is known before anything is written: a FIFO that
// no program reads (whose open would wait for ever), named or through the user's link, a
// folder, a socket; the write itself refuses such a FIFO at once too. A FIFO that a program
// reads, a device and a plain file or none are fine.
TEST_F(File_Replacement_Test, AnOutputThatCannotTakeTextIsKnownBeforeTheRunAndNeverWaitedOn) {
  struct Case {
    const char* What;
    std::function<bool(const fs::path&)> Make;
    std::string Error;  // after the path; "" when the output is fine
  };
  const Case cases[] = {
      {"a FIFO that no program reads", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       " (a FIFO that no program reads: its text would wait for ever)"},
      {"a link to a FIFO that no program reads",
       [](const fs::path& p) {
         fs::create_symlink(p.string() + ".fifo", p);
         return ::mkfifo((p.string() + ".fifo").c_str(), 0600) == 0;
       },
       " (a FIFO that no program reads: its text would wait for ever)"},
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }, " (Is a directory)"},
      {"a socket", [](const fs::path& p) { return Make_Socket(p); }, " (a socket, not a file)"},
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); return fs::exists("/dev/null"); }, ""},
      {"a plain file", [](const fs::path& p) { return static_cast<bool>(std::ofstream(p) << "old\n"); }, ""},
      {"nothing yet", [](const fs::path&) { return true; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string out = (work / "nacl.pcr").string();
    if (!c.Make(out)) continue;
    std::string error;
    Output_Holds_Type holds;
    EXPECT_EQ(Check_Output_File(out, holds, error), c.Error.empty()) << error;
    if (c.Error.empty()) continue;
    const std::string refusal = c.Error.rfind(" (a ", 0) == 0 ? "Refused to write file: " : "Error opening file: ";
    EXPECT_EQ(error, refusal + out + c.Error);
    EXPECT_FALSE(Replace_File(out, "x\n", error));
    EXPECT_EQ(error, refusal + out + c.Error);
    EXPECT_FALSE(Check_Output_Files({(work / "other.pcr").string(), out}, {}, holds, error));
  }
  // A FIFO that a program reads: its reader sees the text whole, not an end at the check.
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path fifo = work / "nacl.pcr";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string error;
  Output_Holds_Type holds;
  EXPECT_TRUE(Check_Output_File(fifo.string(), holds, error)) << error;
  char buffer[64];
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), -1) << "no end of the text before it comes";
  EXPECT_TRUE(Replace_File(fifo.string(), "through the pipe\n", error)) << error;
  const ssize_t n = ::read(reader, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0u), "through the pipe\n");
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0) << "the end once the text is written";
  ::close(reader);
}

// A FIFO held for a run that never writes it (refused or stopped before) is let go when the
// run's record ends: its reader sees the end then, not when the process ends, and a later
// write of the FIFO by another run waits for a reader of its own.
TEST_F(File_Replacement_Test, AFifoHeldForARunIsLetGoWhenTheRunEnds) {
  const fs::path fifo = work / "nacl.prf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  char buffer[64];
  {
    Output_Holds_Type holds;
    std::string error;
    EXPECT_TRUE(Check_Output_File(fifo.string(), holds, error)) << error;
    {
      Output_Holds_Type another;  // a second run's record: its end leaves the first run's hold
      EXPECT_TRUE(Check_Output_File(fifo.string(), another, error)) << error;
    }
    errno = 0;
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), -1) << "held while the run lasts";
    EXPECT_EQ(errno, EAGAIN);
  }
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0) << "the end of the text once the run has ended";
  ::close(reader);
  // No hold is left: with no reader, the write refuses the FIFO at once.
  std::string error;
  EXPECT_FALSE(Replace_File(fifo.string(), "late\n", error));
  EXPECT_EQ(error, "Refused to write file: " + fifo.string() + " (a FIFO that no program reads: its text would wait for ever)");
}

// An output that is one of the run's inputs, under its own name, another name, a link the
// user made, a hard link or a link to the input's folder, is refused naming both before
// anything is held or written; another file, an output not there yet and an input that is not
// there are fine.
TEST_F(File_Replacement_Test, AnOutputThatIsAnInputOfTheRunIsRefusedNamingBoth) {
  struct Case {
    const char* What;
    std::function<std::string(const fs::path& input)> Output;  // made here; the output's name
    bool Refused;
  };
  const Case cases[] = {
      {"the input's own name", [](const fs::path& in) { return in.string(); }, true},
      {"the same name by another path",
       [](const fs::path& in) { return (in.parent_path() / "." / in.filename()).string(); }, true},
      {"a link the user made to the input",
       [](const fs::path& in) {
         fs::create_symlink(in, in.parent_path() / "pbso4.out");
         return (in.parent_path() / "pbso4.out").string();
       },
       true},
      {"a hard link of the input",
       [](const fs::path& in) {
         fs::create_hard_link(in, in.parent_path() / "pbso4.sum");
         return (in.parent_path() / "pbso4.sum").string();
       },
       true},
      {"through a link to the input's folder",
       [](const fs::path& in) {
         fs::create_directory_symlink(in.parent_path(), in.parent_path().parent_path() / "again");
         return (in.parent_path().parent_path() / "again" / in.filename()).string();
       },
       true},
      {"a copy of the input",
       [](const fs::path& in) {
         fs::copy_file(in, in.parent_path() / "pbso4.prf");
         return (in.parent_path() / "pbso4.prf").string();
       },
       false},
      {"a name with no file yet", [](const fs::path& in) { return (in.parent_path() / "pbso4.new").string(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(root);
    Reset_Folders();
    const fs::path input = work / "pbso4.dat";
    Put(input, "measured pattern\n");
    const std::string output = c.Output(input);
    const std::string other = (work / "pbso4.pcr").string();
    const std::string refusal =
        "Refused to write file: " + output + " (it is the input " + input.string() + " of the run, whose text would be lost)";
    EXPECT_EQ(Input_Output_Refusal({other, output}, {(work / "absent.bac").string(), input.string()}),
              c.Refused ? refusal : std::string());
    std::string error;
    Output_Holds_Type holds;
    EXPECT_EQ(Check_Output_Files({other, output}, {input.string()}, holds, error), !c.Refused) << error;
    if (c.Refused) {
      EXPECT_EQ(error, refusal);
    }
    EXPECT_EQ(Slurp(input), "measured pattern\n");
    EXPECT_FALSE(fs::exists(other)) << "nothing is created";
  }
  // A FIFO named as an output after the refused one is not held: the refusal comes first.
  fs::remove_all(root);
  Reset_Folders();
  const fs::path input = work / "pbso4.dat", fifo = work / "pbso4.prf";
  Put(input, "measured pattern\n");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Output_Holds_Type holds;
  std::string error;
  EXPECT_FALSE(Check_Output_Files({fifo.string(), input.string()}, {input.string()}, holds, error));
  char buffer[8];
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0) << "no writer held open";
  ::close(reader);
}

TEST_F(File_Replacement_Test, EveryNameAFileMayHaveIsReplacedAndALongerOneRefused) {
  // The temporary beside the file has a name of its own length, whatever the file's.
  std::set<std::string> names;
  for (const std::size_t length : {249u, 250u, 254u, 255u}) {
    const fs::path out = work / std::string(length, 'j');
    names.insert(out.filename().string());
    Put(out, "old\n");
    std::string error;
    EXPECT_TRUE(Replace_File(out.string(), "new\n", error)) << length << ": " << error;
    EXPECT_EQ(Slurp(out), "new\n") << length;
    EXPECT_TRUE(Replace_File((work / std::string(length, 'k')).string(), "made\n", error)) << length << ": " << error;
    names.insert(std::string(length, 'k'));
  }
  EXPECT_EQ(Names_In(work), names) << "no temporary file is left";
  const fs::path too_long = work / std::string(256, 'j');
  std::string error;
  EXPECT_FALSE(Replace_File(too_long.string(), "new\n", error));
  EXPECT_EQ(error, "Error opening file: " + too_long.string() + " (File name too long)");
  EXPECT_EQ(Names_In(work), names);
}

TEST_F(File_Replacement_Test, AbandonedReplacementLeavesTheFile) {
  std::string error;
  // A replacement begun, written and abandoned.
  Put(work / "kept", "old\n");
  File_Replacement_Type r;
  ASSERT_TRUE(Begin_File_Replacement((work / "kept").string(), r, error)) << error;
  EXPECT_TRUE(Replacement_In_Progress(r));
  ASSERT_TRUE(Write_Replacement(r, "half", error));
  Abandon_File_Replacement(r);
  EXPECT_FALSE(Replacement_In_Progress(r));
  EXPECT_EQ(Slurp(work / "kept"), "old\n");
  EXPECT_EQ(Names_In(work), std::set<std::string>{"kept"});
}

/// Replaces `path`, read on unit 20 with the digest of its bytes, by "the model\n" over the file
/// read only, with `seam`; the outcome and the error.
Replacement_Outcome Replace_Over_File_Read(const fs::path& path, const Replacement_Seam_Type& seam, std::string& error) {
  EXPECT_EQ(Open_Unit(20, path.string(), Unit_Status::Old, Unit_Action::Readwrite), Iostat_OK);
  EXPECT_TRUE(Keep_Unit_File_Digest(20));
  File_Replacement_Type r;
  Replacement_Outcome outcome = Replacement_Outcome::Failed;
  if (Begin_File_Replacement(path.string(), r, error) && Write_Replacement(r, "the model\n", error))
    outcome = Finish_Replacement_Of_File_Read(r, [](int fd) { return Unit_File_Is(20, fd); }, error, seam);
  Close_Unit(20);
  return outcome;
}

// A file replaced over the file that was read takes the new text only while it is that file,
// as it was read, up to the last moment: a save planted right before the names are swapped
// (in place with the same size in the same second, as a file system of whole seconds shows
// it, or by a rename, as editors save), or the file removed, keeps what is there, and the
// new text is dropped. Both ways give the same: the exchange of the two names, and the way of
// a file system that cannot exchange them. Nothing is left beside the file.
TEST_F(File_Replacement_Test, AFileSavedAtTheLastMomentIsNeverWrittenOver) {
  struct Case_Type {
    const char* What;
    std::function<void(const fs::path&)> Save;
    Replacement_Outcome Outcome;
    const char* Left;  // what the name holds after, nullptr for nothing
  };
  const Case_Type cases[] = {
      {"left alone", [](const fs::path&) {}, Replacement_Outcome::Replaced, "the model\n"},
      {"saved in place, the same size in the same second",
       [](const fs::path& p) {
         const auto then = fs::last_write_time(p);
         Put(p, "as said\n");
         fs::last_write_time(p, then);
       },
       Replacement_Outcome::Kept, "as said\n"},
      {"saved by a rename",
       [](const fs::path& p) {
         Put(p.string() + ".swp", "as read\n");
         fs::rename(p.string() + ".swp", p);
       },
       Replacement_Outcome::Kept, "as read\n"},
      {"removed", [](const fs::path& p) { fs::remove(p); }, Replacement_Outcome::Kept, nullptr},
  };
  for (const bool exchange : {true, false})
    for (const Case_Type& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (exchange ? "" : ", without an exchange of names"));
      Reset_Folders();
      const fs::path file = work / "job.pcr";
      Put(file, "as read\n");
      Replacement_Seam_Type seam;
      seam.Before_Swap = [&] { c.Save(file); };
      seam.Without_Exchange = !exchange;
      std::string error;
      EXPECT_EQ(Replace_Over_File_Read(file, seam, error), c.Outcome) << error;
      if (c.Left) {
        EXPECT_EQ(Slurp(file), c.Left);
        EXPECT_EQ(Names_In(work), std::set<std::string>{"job.pcr"});
      } else {
        EXPECT_TRUE(Names_In(work).empty());
      }
    }
}

// Without an exchange of names the name is free for a moment: a save that lands then is kept,
// over the file read and the new text alike, and one that lands after a save planted before
// (a second save) is kept over the first.
TEST_F(File_Replacement_Test, ASaveWhileTheNameIsFreeIsKept) {
  for (const bool saved_before : {false, true}) {
    SCOPED_TRACE(saved_before ? "after an earlier save" : "over the file read");
    Reset_Folders();
    const fs::path file = work / "job.pcr";
    Put(file, "as read\n");
    Replacement_Seam_Type seam;
    if (saved_before) seam.Before_Swap = [&] { Put(file, "first save, longer\n"); };
    seam.Without_Exchange = true;
    seam.Name_Free = [&] { Put(file, "saved meanwhile\n"); };
    std::string error;
    EXPECT_EQ(Replace_Over_File_Read(file, seam, error), Replacement_Outcome::Kept) << error;
    EXPECT_EQ(Slurp(file), "saved meanwhile\n");
    EXPECT_EQ(Names_In(work), std::set<std::string>{"job.pcr"});
  }
}

// A file is read-only when its permissions do not let the user write it; root counts as its
// owner, so that a file its owner made read-only (444) is read-only for root too.
TEST_F(File_Replacement_Test, AFileIsReadOnlyWhenItsPermissionsSaySo) {
  const fs::path file = work / "job.pcr";
  Put(file, "text\n");
  EXPECT_FALSE(File_Is_Read_Only(file.string()));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(File_Is_Read_Only(file.string()));
  fs::create_symlink("job.pcr", work / "link.pcr");
  EXPECT_TRUE(File_Is_Read_Only((work / "link.pcr").string())) << "what a link leads to";
  EXPECT_FALSE(File_Is_Read_Only((work / "none.pcr").string()));
}

/// Begins a replacement of `path` in a child process, writes to it and ends the child there
/// (as a run killed in the middle of a write); the name of the temporary it leaves.
std::string Temporary_Of_Killed_Run(const fs::path& path) {
  const std::set<std::string> before = Names_In(path.parent_path());
  const pid_t child = ::fork();
  if (child == 0) {
    File_Replacement_Type r;
    std::string error;
    if (Begin_File_Replacement(path.string(), r, error) && Write_Replacement(r, "half", error))
      ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the child began its replacement";
  for (const std::string& n : Names_In(path.parent_path()))
    if (!before.count(n)) return n;
  return "";
}

// A run killed while it wrote a file leaves its temporary beside it; the next replacement of
// that file removes it, and nothing else: not a temporary of another file, nor one of a
// replacement in progress in this process or in another that still runs, nor a link or a
// file of another user that bears such a name.
TEST_F(File_Replacement_Test, AReplacementRemovesTheTemporariesOfItsFileThatKilledRunsLeft) {
  const fs::path out = work / "result.out", other = work / "other.out";
  Put(out, "old\n");
  const std::string stale = Temporary_Of_Killed_Run(out), stale_again = Temporary_Of_Killed_Run(out);
  const std::string of_other = Temporary_Of_Killed_Run(other);
  ASSERT_TRUE(oft::Is_Temporary_Name(stale)) << stale;
  ASSERT_TRUE(oft::Is_Temporary_Name(stale_again)) << stale_again;
  ASSERT_TRUE(oft::Is_Temporary_Name(of_other)) << of_other;
  EXPECT_EQ(Slurp(out), "old\n");
  // The name of a temporary of the file made by the killed run, other letters at its end.
  const auto like_stale = [&](const char* end) { return stale.substr(0, stale.size() - 6) + end; };
  fs::create_symlink(elsewhere / "target", work / like_stale("link00"));
  Put(elsewhere / "target", "target\n");
  const bool root = ::geteuid() == 0;
  if (root) {
    Put(work / like_stale("their0"), "theirs\n");
    ASSERT_EQ(::chown((work / like_stale("their0")).c_str(), 4321, 4321), 0);
  }
  // A replacement of the file in progress here, and one in a process that still runs.
  File_Replacement_Type ours;
  std::string error;
  ASSERT_TRUE(Begin_File_Replacement(out.string(), ours, error)) << error;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const std::set<std::string> before_running = Names_In(work);
  const pid_t running = ::fork();
  if (running == 0) {
    ::close(go[1]);
    File_Replacement_Type r;
    std::string e;
    char c = 0;
    if (Begin_File_Replacement(out.string(), r, e)) (void)!::read(go[0], &c, 1);  // until the test ends
    ::_exit(0);
  }
  ::close(go[0]);
  // Wait until the running replacement has made its temporary.
  std::set<std::string> now = Names_In(work);
  for (int i = 0; i < 2000 && now.size() == before_running.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    now = Names_In(work);
  }
  ASSERT_EQ(now.size(), before_running.size() + 1) << "the running replacement has begun";
  std::set<std::string> expected = now;
  expected.erase(stale);
  expected.erase(stale_again);
  ASSERT_TRUE(Replace_File(out.string(), "new\n", error)) << error;
  EXPECT_EQ(Slurp(out), "new\n");
  EXPECT_EQ(Names_In(work), expected) << "only the temporaries of the file that killed runs left are gone";
  EXPECT_EQ(Slurp(elsewhere / "target"), "target\n");
  ::close(go[1]);
  ::waitpid(running, nullptr, 0);
  Abandon_File_Replacement(ours);
}

TEST_F(File_Replacement_Test, AFolderLinkOnTheWayIsFollowedOnlyWhenTheUserOrRootMadeIt) {
  // "real" holds the file; "other" is a shared folder in which links lead to "real".
  struct Way_Case {
    const char* What;
    std::function<std::string(File_Replacement_Test&)> Lay_Out;  // the path to write; "": not here
    const char* Message;  // the refusal, after the path; nullptr: written
  };
  const bool root = ::geteuid() == 0;
  const Way_Case cases[] = {
      {"a folder link of the user in the path",
       [](File_Replacement_Test& t) {
         fs::create_directory_symlink(t.elsewhere / "real", t.work / "mine");
         return (t.work / "mine" / "nacl.pcr").string();
       },
       nullptr},
      {"a folder link of another user in the path",
       [root](File_Replacement_Test& t) {
         fs::create_directory_symlink(t.elsewhere / "real", t.work / "shared");
         return root && oft::Give_Away(t.work / "shared") ? (t.work / "shared" / "nacl.pcr").string() : "";
       },
       " (on the way to it, {work}/shared is a link of another user, to {elsewhere}/real)"},
      {"a link of the user through a folder link of another user",
       [root](File_Replacement_Test& t) {
         fs::create_directory_symlink(t.elsewhere / "real", t.elsewhere / "other" / "shared");
         fs::create_symlink("../elsewhere/other/shared/nacl.pcr", t.work / "nacl.pcr");
         return root && oft::Give_Away(t.elsewhere / "other" / "shared") ? (t.work / "nacl.pcr").string() : "";
       },
       " (on the way to it, {elsewhere}/other/shared is a link of another user, to {elsewhere}/real)"},
      {"a link of the user through a folder link of the user to a link of another user",
       [root](File_Replacement_Test& t) {
         fs::create_symlink(t.elsewhere / "real" / "nacl.pcr", t.elsewhere / "other" / "nacl.pcr");
         fs::create_directory_symlink(t.elsewhere / "other", t.work / "mine");
         fs::create_symlink(t.work / "mine" / "nacl.pcr", t.work / "nacl.pcr");
         return root && oft::Give_Away(t.elsewhere / "other" / "nacl.pcr") ? (t.work / "nacl.pcr").string() : "";
       },
       " (on the way to it, {elsewhere}/other/nacl.pcr is a link of another user, to {elsewhere}/real/nacl.pcr)"},
  };
  const auto fill = [this](std::string text) {
    for (const auto& [key, value] : {std::pair{std::string("{work}"), work.string()}, {"{elsewhere}", elsewhere.string()}})
      for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
    return text;
  };
  int tried = 0;
  for (const Way_Case& c : cases) {
    for (const char* writer : {"Replace_File", "Begin_File_Append", "a unit opened to write"}) {
      SCOPED_TRACE(std::string(c.What) + ", " + writer);
      Reset_Folders();
      fs::create_directories(elsewhere / "real");
      fs::create_directories(elsewhere / "other");
      Put(elsewhere / "real" / "nacl.pcr", "old\n");
      const std::string path = c.Lay_Out(*this);
      if (path.empty()) continue;
      ++tried;
      std::string error;
      bool written = false;
      if (std::string(writer) == "Replace_File") {
        written = Replace_File(path, "new\n", error);
      } else if (std::string(writer) == "Begin_File_Append") {
        File_Replacement_Type r;
        written = Begin_File_Append(path, r, error) && Write_Replacement(r, "new\n", error) &&
                  Finish_File_Replacement(r, error);
      } else {
        written = Open_Unit(43, path, Unit_Status::Replace, Unit_Action::Write) == Iostat_OK &&
                  Write_Record(43, "new") == Iostat_OK && Close_Unit(43) == Iostat_OK;
        if (!written) error = Fortran_Io_Message();
      }
      const std::string now = Slurp(elsewhere / "real" / "nacl.pcr");
      if (!c.Message) {
        EXPECT_TRUE(written) << error;
        EXPECT_EQ(now, std::string(writer) == "Begin_File_Append" ? "old\nnew\n" : "new\n");
      } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(error, "Refused to write file: " + path + fill(c.Message));
        EXPECT_EQ(now, "old\n");
      }
      EXPECT_EQ(Names_In(elsewhere / "real"), std::set<std::string>{"nacl.pcr"}) << "no temporary file is left";
    }
  }
  EXPECT_GT(tried, 0);
}

TEST_F(File_Replacement_Test, AReplacingUnitPutsItsFileInPlaceOnlyWhenClosedWhole) {
  const std::string out = (work / "result.kup").string();
  Put(out, "previous results\n");
  // Written and closed: the new file.
  ASSERT_EQ(Open_Replacing_Unit(20, out), Iostat_OK);
  EXPECT_EQ(Unit_File_Name(20), out);
  Write_Record(20, "first");
  EXPECT_EQ(Slurp(out), "previous results\n") << "nothing changes before the close";
  EXPECT_EQ(Close_Unit(20), Iostat_OK);
  EXPECT_EQ(Slurp(out), "first\n");
  // A run that stops: what its units wrote is dropped.
  ASSERT_EQ(Open_Replacing_Unit(20, out), Iostat_OK);
  Write_Record(20, "second");
  Abandon_Replacing_Units();
  EXPECT_FALSE(Unit_Is_Connected(20));
  EXPECT_EQ(Slurp(out), "first\n");
  // Closed with deletion: dropped too.
  ASSERT_EQ(Open_Replacing_Unit(20, out), Iostat_OK);
  Write_Record(20, "third");
  EXPECT_EQ(Close_Unit(20, true), Iostat_OK);
  EXPECT_EQ(Slurp(out), "first\n");
  EXPECT_EQ(Names_In(work), std::set<std::string>{"result.kup"});
}

TEST_F(File_Replacement_Test, AReplacingUnitOnAFullDeviceFailsItsCloseNamingTheFile) {
  if (!Make_Device(elsewhere / "full", 7)) GTEST_SKIP() << "no device node can be made here";
  const std::string out = (work / "result.kup").string();
  fs::create_symlink(elsewhere / "full", out);
  ASSERT_EQ(Open_Replacing_Unit(21, out), Iostat_OK);
  Write_Record(21, "lost");
  EXPECT_EQ(Close_Unit(21), Iostat_Open);
  EXPECT_EQ(Fortran_Io_Message(), "Error writing file: " + out + " (No space left on device)");
  EXPECT_TRUE(fs::is_character_file(elsewhere / "full"));
  EXPECT_EQ(Names_In(elsewhere), std::set<std::string>{"full"});
  // Refused links fail the open, naming the link.
  Put(elsewhere / "theirs", "theirs\n");
  if (::chown((elsewhere / "theirs").c_str(), 4321, 4321) == 0) {
    fs::create_symlink(elsewhere / "theirs", work / "other.kup");
    EXPECT_EQ(Open_Replacing_Unit(21, (work / "other.kup").string()), Iostat_Open);
    EXPECT_NE(Fortran_Io_Message().find("Refused to write file: " + (work / "other.kup").string()), std::string::npos);
    EXPECT_EQ(Slurp(elsewhere / "theirs"), "theirs\n");
  }
}

TEST_F(File_Replacement_Test, AUnitsFileIsInPlaceFromItsFirstFlushAndGrowsThere) {
  const fs::path out = work / "run.out";
  Put(out, "earlier run\n");
  fs::create_hard_link(out, elsewhere / "other_name");
  ASSERT_EQ(Open_Unit(22, out.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_Record(22, "cycle 1");
  EXPECT_EQ(Slurp(out), "earlier run\n") << "nothing changes before the first flush";
  ASSERT_EQ(Flush_Unit(22), Iostat_OK);
  EXPECT_EQ(Slurp(out), "cycle 1\n") << "what was flushed is read at the name";
  Write_Record(22, "cycle 2");
  ASSERT_EQ(Flush_Unit(22), Iostat_OK);
  EXPECT_EQ(Slurp(out), "cycle 1\ncycle 2\n");
  Write_Record(22, "end");
  ASSERT_EQ(Close_Unit(22), Iostat_OK);
  EXPECT_EQ(Slurp(out), "cycle 1\ncycle 2\nend\n");
  EXPECT_EQ(Slurp(elsewhere / "other_name"), "earlier run\n") << "the other name keeps the old text";
  EXPECT_EQ(Names_In(work), std::set<std::string>{"run.out"}) << "no temporary file is left";
  // Closed with deletion after a flush: the file the unit put in place goes.
  ASSERT_EQ(Open_Unit(22, out.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_Record(22, "given up");
  ASSERT_EQ(Flush_Unit(22), Iostat_OK);
  EXPECT_EQ(Close_Unit(22, true), Iostat_OK);
  EXPECT_TRUE(Names_In(work).empty());
}


TEST_F(File_Replacement_Test, AFollowedListingIsInPlaceOnceItsFirstTextReachesTheFile) {
  const fs::path listing = work / "run.out", result = work / "run.prf";
  Put(listing, "earlier run\n");
  Put(result, "earlier result\n");
  ASSERT_EQ(Open_Unit(23, listing.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  ASSERT_EQ(Open_Unit(24, result.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  ASSERT_EQ(Follow_Unit(23), Iostat_OK);
  Write_Record(23, "header");
  EXPECT_EQ(Slurp(listing), "earlier run\n") << "nothing has reached the file yet";
  // Records until the stream's buffer fills, with no flush asked for: the listing is in its
  // place from then on; the result file, not followed, keeps the earlier one until its close.
  const std::string record(99, 'x');
  std::string written = "header\n";
  for (int i = 0; i < 1000 && Slurp(listing) == "earlier run\n"; ++i) {
    Write_Record(23, record);
    Write_Record(24, record);
    written += record + "\n";
  }
  const std::string during = Slurp(listing);
  ASSERT_NE(during, "earlier run\n") << "the listing is never put in place while it grows";
  EXPECT_EQ(written.compare(0, during.size(), during), 0) << "what reached the file, under its name";
  EXPECT_EQ(Slurp(result), "earlier result\n");
  Write_Record(23, "end");
  ASSERT_EQ(Close_Unit(23), Iostat_OK);
  ASSERT_EQ(Close_Unit(24), Iostat_OK);
  EXPECT_EQ(Slurp(listing), written + "end\n");
  EXPECT_EQ(Names_In(work), (std::set<std::string>{"run.out", "run.prf"})) << "no temporary file is left";
}

// A disk that fills for a moment: a listing followed while it grows stops where its first
// write failed, with nothing after a gap once the disk has room again, and one whose first
// text never reached the disk never takes the earlier listing's place; the close says so.
TEST_F(File_Replacement_Test, AWriteThatFailsEndsTheListingThereAndOneNotInPlaceNeverTakesIt) {
  struct Case {
    const char* What;
    bool In_Place_First;  // the listing is in place before the disk fills
  };
  for (const Case& c : {Case{"in place before the disk filled", true}, Case{"full before its first text", false}}) {
    SCOPED_TRACE(c.What);
    const fs::path disk = root / (c.In_Place_First ? "disk_a" : "disk_b");
    output_fault_test::Small_File_System small_disk(disk);
    if (!small_disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    const fs::path listing = disk / "run.out";
    Put(listing, "earlier run\n");
    ASSERT_EQ(Open_Unit(25, listing.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
    ASSERT_EQ(Follow_Unit(25), Iostat_OK);
    const std::string record(99, 'x');
    std::string written;
    const auto write = [&](int i) {
      const std::string r = std::to_string(i) + record;
      written += r + "\n";
      return Write_Record(25, r) == Iostat_OK;
    };
    int i = 0;
    if (c.In_Place_First) {
      while (i < 1000 && Slurp(listing) == "earlier run\n") ASSERT_TRUE(write(i++));
    }
    small_disk.Fill();
    bool failed = false;
    while (i < 5000 && !failed) failed = !write(i++);
    ASSERT_TRUE(failed) << "a full disk takes everything";
    const std::size_t before_room = written.size();
    fs::remove(disk / "filler");
    int taken = 0;
    for (int k = 0; k < 100; ++k) taken += write(i++) ? 1 : 0;
    EXPECT_EQ(taken, 0) << "writes taken after the failure";
    EXPECT_EQ(Close_Unit(25), Iostat_Open);
    EXPECT_EQ(Fortran_Io_Message(), "Write error on file \"" + listing.string() + "\": No space left on device");
    const std::string now = Slurp(listing);
    if (c.In_Place_First) {
      EXPECT_LT(now.size(), before_room) << "what failed is not in the file";
      EXPECT_EQ(written.compare(0, now.size(), now), 0) << "the listing up to the failure, without a gap";
    } else {
      EXPECT_TRUE(now == "earlier run\n") << "the earlier listing stays, not " << now.size() << " bytes of this run's";
    }
    EXPECT_EQ(Names_In(disk), std::set<std::string>{"run.out"}) << "no temporary file is left";
  }
}

// The failures that leave no error on the stream itself: a listing whose disk filled before
// the run followed it is never put in place by the following (its text reached the disk, but
// not all of it); a listing whose last flush failed is not finished by the close once the
// disk has room again; and a listing whose folder refused its name for a moment takes no
// write after that, so that it is never put in place with a gap once the folder takes it.
TEST_F(File_Replacement_Test, AFailureThatTheStreamForgetsStillEndsTheListing) {
  enum class Fault { Disk_Full_Before_Following, Flush_Failed_Before_The_Close, Name_Refused_For_A_Moment };
  struct Case {
    const char* What;
    Fault How;
  };
  const std::string record(99, 'x');
  for (const Case& c : {Case{"the disk filled before the listing was followed", Fault::Disk_Full_Before_Following},
                        Case{"a flush failed, and the disk had room at the close", Fault::Flush_Failed_Before_The_Close},
                        Case{"the folder refused the listing's name for a moment", Fault::Name_Refused_For_A_Moment}}) {
    SCOPED_TRACE(c.What);
    const fs::path disk = root / ("disk_" + std::to_string(static_cast<int>(c.How)));
    output_fault_test::Small_File_System small_disk(disk);
    if (!small_disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    const fs::path listing = disk / "run.out";
    Put(listing, "earlier run\n");
    ASSERT_EQ(Open_Unit(26, listing.string(), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
    std::string written;
    int i = 0;
    const auto write_text = [&](const std::string& r) {
      written += r + "\n";
      return Write_Record(26, r) == Iostat_OK;
    };
    const auto write = [&] { return write_text(std::to_string(i++) + record); };
    switch (c.How) {
      case Fault::Disk_Full_Before_Following: {
        // Part of the listing reaches its temporary file, then the disk fills.
        for (int k = 0; k < 100; ++k) ASSERT_TRUE(write());
        small_disk.Fill();
        bool failed = false;
        while (i < 5000 && !failed) failed = !write();
        ASSERT_TRUE(failed) << "a full disk takes everything";
        fs::remove(disk / "filler");
        (void)Follow_Unit(26);
        EXPECT_EQ(Slurp(listing), "earlier run\n") << "the listing that failed is put in place by its following";
        break;
      }
      case Fault::Flush_Failed_Before_The_Close: {
        ASSERT_EQ(Follow_Unit(26), Iostat_OK);
        while (i < 1000 && Slurp(listing) == "earlier run\n") ASSERT_TRUE(write());
        ASSERT_EQ(Flush_Unit(26), Iostat_OK);
        // The file ends 100 bytes short of a page of the disk, so that of the next 300 the
        // disk takes a part, then no more.
        const std::uintmax_t page = 4096, room = (page - fs::file_size(listing) % page) % page;
        ASSERT_TRUE(write_text(std::string((room > 101 ? room : room + page) - 101, 'p')));
        ASSERT_EQ(Flush_Unit(26), Iostat_OK);
        small_disk.Fill();
        ASSERT_TRUE(write_text(std::string(299, 'q'))) << "a record short of the stream's buffer waits there";
        ASSERT_EQ(Flush_Unit(26), Iostat_Open) << "the flush meets the full disk";
        fs::remove(disk / "filler");
        break;
      }
      case Fault::Name_Refused_For_A_Moment: {
        ASSERT_EQ(Follow_Unit(26), Iostat_OK);
        {
          output_fault_test::Unwritable_Folder refusing(disk);
          if (!refusing.Made()) GTEST_SKIP() << "no folder can refuse its names here";
          bool failed = false;
          while (i < 1000 && !failed) failed = !write();
          ASSERT_TRUE(failed) << "the listing cannot take its name";
        }
        int taken = 0;
        for (int k = 0; k < 100; ++k) taken += write() ? 1 : 0;
        EXPECT_EQ(taken, 0) << "writes taken after the failure";
        EXPECT_EQ(Slurp(listing), "earlier run\n") << "the listing that failed takes its name once the folder lets it";
        break;
      }
    }
    const std::size_t before_close = Slurp(listing).size();
    EXPECT_EQ(Close_Unit(26), Iostat_Open) << "the close says that the listing failed";
    const std::string now = Slurp(listing);
    EXPECT_EQ(now.size(), before_close) << "the close wrote what the failure had left";
    EXPECT_TRUE(now == "earlier run\n" || written.compare(0, now.size(), now) == 0) << "the listing has a gap";
    EXPECT_EQ(Names_In(disk), std::set<std::string>{"run.out"}) << "no temporary file is left";
  }
}

// ---------------------------------------------------------------------------------------
// One rule for every writer: the same table of paths through each way the suite writes a
// file whole (a text replaced at once, a unit opened to write or to read and write, a
// replacing unit, a stream), and through each way it appends.
// ---------------------------------------------------------------------------------------

/// A way of writing `text` to `path` whole; false, with `error` naming the file, on failure.
struct Writer_Type {
  const char* What;
  std::function<bool(const std::string& path, const std::string& text, std::string& error)> Write;
};

bool Written_By_Unit(const std::string& path, const std::string& text, std::string& error, Unit_Status status,
                     Unit_Action action) {
  // The message of the first step that fails.
  const auto failed = [&error] {
    if (error.empty()) error = Fortran_Io_Message();
    return false;
  };
  error.clear();
  if (Open_Unit(40, path, status, action) != Iostat_OK) return failed();
  std::string line;
  // A file opened to read and write is read first, as the control file is, then written
  // (a device is not read: the full one gives zeros without end).
  if (action == Unit_Action::Readwrite && status == Unit_Status::Unknown && fs::is_regular_file(path)) {
    (void)Read_Record(40, line);
    (void)Rewind_Unit(40);
  }
  // The text is one record: its line end is the record's.
  bool ok = Write_Record(40, std::string_view(text).substr(0, text.size() - 1)) == Iostat_OK || failed();
  ok = (Close_Unit(40) == Iostat_OK || failed()) && ok;
  return ok;
}

const std::vector<Writer_Type>& Whole_Writers() {
  static const std::vector<Writer_Type> writers{
      {"Replace_File", [](const std::string& p, const std::string& t, std::string& e) { return Replace_File(p, t, e); }},
      {"a unit opened to write",
       [](const std::string& p, const std::string& t, std::string& e) {
         return Written_By_Unit(p, t, e, Unit_Status::Replace, Unit_Action::Write);
       }},
      {"a unit opened to read and write",
       [](const std::string& p, const std::string& t, std::string& e) {
         return Written_By_Unit(p, t, e, Unit_Status::Unknown, Unit_Action::Readwrite);
       }},
      {"a replacing unit",
       [](const std::string& p, const std::string& t, std::string& e) {
         e.clear();
         const auto failed = [&e] {
           if (e.empty()) e = Fortran_Io_Message();
           return false;
         };
         if (Open_Replacing_Unit(41, p) != Iostat_OK) return failed();
         bool ok = Write_Record(41, std::string_view(t).substr(0, t.size() - 1)) == Iostat_OK || failed();
         ok = (Close_Unit(41) == Iostat_OK || failed()) && ok;
         return ok;
       }},
      {"a stream",
       [](const std::string& p, const std::string& t, std::string& e) {
         Rewritten_File f(p);
         f.Stream() << t;
         const bool ok = f.Close();
         e = f.Error();
         return ok;
       }},
  };
  return writers;
}

TEST_F(File_Replacement_Test, EveryWayOfWritingAFileWholeGivesTheSameAnswer) {
  const std::string text = std::string(100000, 'n') + "\n";  // more than a full 64 KiB file system takes
  for (const oft::Rule_Case_Type& c : oft::Rule_Cases()) {
    for (const Writer_Type& w : Whole_Writers()) {
      SCOPED_TRACE(std::string(c.What) + ", " + w.What);
      Reset_Folders();
      const fs::path out = work / "result.out";
      if (!c.Lay_Out(*this, out)) {
        small.reset();
        continue;
      }
      const std::set<std::string> here = Names_In(work), there = Names_In(elsewhere);
      std::string error;
      const bool written = w.Write(out.string(), text, error);
      Expect_Outcome(out, written, error, c.Succeeds, c.Message, here, there);
      c.Check(*this, out, text);
      unwritable.reset();
      small.reset();
    }
  }
}

// A file system that cannot keep a file's mode (the call that sets it fails with "Function
// not implemented", "Operation not permitted" or "Operation not supported") takes a file
// written whole as any other: new or replacing one, by every way of writing it. Another
// failure of that call still fails the write, the file kept as it was.
TEST_F(File_Replacement_Test, AModeTheFileSystemCannotKeepIsNoFailureOfTheWrite) {
  struct Mode_Case {
    int Code;
    bool Written;
  };
  const Mode_Case cases[] = {{ENOSYS, true}, {EPERM, true}, {EOPNOTSUPP, true}, {EIO, false}};
  for (const Mode_Case& c : cases) {
    for (const Writer_Type& w : Whole_Writers()) {
      for (const bool existing : {false, true}) {
        SCOPED_TRACE(std::string(std::strerror(c.Code)) + ", " + w.What + (existing ? ", over a file" : ", a new file"));
        Reset_Folders();
        const fs::path out = work / "result.out";
        if (existing) Put(out, "earlier text\n");
        std::string error;
        Mode_Failure = c.Code;
        const bool written = w.Write(out.string(), "new text\n", error);
        Mode_Failure = 0;
        EXPECT_EQ(written, c.Written) << error;
        if (c.Written) {
          EXPECT_EQ(Slurp(out), "new text\n");
        } else {
          EXPECT_NE(error.find(std::strerror(c.Code)), std::string::npos) << error;
          if (existing) {
            EXPECT_EQ(Slurp(out), "earlier text\n");
          }
        }
        const std::set<std::string> left = Names_In(work);
        EXPECT_EQ(left.size(), existing || c.Written ? 1u : 0u) << "no temporary file is left";
      }
    }
  }
}

// The same on a real FAT file system through FUSE (an image made by mkfs.vfat and mounted by
// fusefat), whose mode-setting calls fail with "Function not implemented", where the machine
// can mount one.
TEST_F(File_Replacement_Test, AFileOnAFatFileSystemThroughFuseIsWritten) {
  oft::Fat_File_System fat(root / "fat");
  if (!fat.Mounted()) GTEST_SKIP() << fat.Reason();
  const fs::path out = fat.Folder() / "result.out";
  std::string error;
  EXPECT_TRUE(Replace_File(out.string(), "first text\n", error)) << error;
  EXPECT_TRUE(Replace_File(out.string(), "second text\n", error)) << error;
  EXPECT_EQ(Slurp(out), "second text\n");
  EXPECT_EQ(Names_In(fat.Folder()), std::set<std::string>{"result.out"});
}

TEST_F(File_Replacement_Test, AppendingFollowsTheSameRule) {
  struct Append_Case {
    const char* What;
    std::function<bool(const fs::path& out)> Lay_Out;
    bool Succeeds;
    const char* Message;
    std::function<void(const fs::path& out)> Check;
  };
  const Append_Case cases[] = {
      {"nothing yet", [](const fs::path&) { return true; }, true, "",
       [](const fs::path& out) { EXPECT_EQ(Slurp(out), "more\n"); }},
      {"a file of the user",
       [](const fs::path& out) {
         Put(out, "old\n");
         return true;
       },
       true, "", [](const fs::path& out) { EXPECT_EQ(Slurp(out), "old\nmore\n"); }},
      {"a file with another name",
       [&](const fs::path& out) {
         Put(out, "old\n");
         fs::create_hard_link(out, elsewhere / "other_name");
         return true;
       },
       false, "(a file with other names",
       [&](const fs::path& out) {
         EXPECT_EQ(Slurp(out), "old\n");
         EXPECT_EQ(Slurp(elsewhere / "other_name"), "old\n");
       }},
      {"a link the user made to the user's own file",
       [&](const fs::path& out) {
         Put(elsewhere / "own", "old\n");
         fs::create_symlink(elsewhere / "own", out);
         return true;
       },
       true, "", [&](const fs::path&) { EXPECT_EQ(Slurp(elsewhere / "own"), "old\nmore\n"); }},
      {"a link another user made",
       [&](const fs::path& out) {
         Put(elsewhere / "roots", "root's\n");
         fs::create_symlink(elsewhere / "roots", out);
         return ::geteuid() == 0 && oft::Give_Away(out);
       },
       false, "(a link of another user, to ", [&](const fs::path&) { EXPECT_EQ(Slurp(elsewhere / "roots"), "root's\n"); }},
      {"a link that leads nowhere",
       [&](const fs::path& out) {
         fs::create_symlink(elsewhere / "missing", out);
         return true;
       },
       true, "",
       [&](const fs::path& out) {
         EXPECT_FALSE(fs::is_symlink(out));
         EXPECT_EQ(Slurp(out), "more\n");
         EXPECT_FALSE(fs::exists(elsewhere / "missing"));
       }},
  };
  for (const Append_Case& c : cases) {
    for (bool by_unit : {true, false}) {
      SCOPED_TRACE(std::string(c.What) + (by_unit ? ", a unit" : ", a stream"));
      Reset_Folders();
      const fs::path out = work / "run.log";
      if (!c.Lay_Out(out)) continue;
      bool ok = false;
      std::string error;
      if (by_unit) {
        ok = Open_Unit(42, out.string(), Unit_Status::Unknown, Unit_Action::Write, Unit_Position::Append) == Iostat_OK &&
             Write_Record(42, "more") == Iostat_OK && Close_Unit(42) == Iostat_OK;
        error = Fortran_Io_Message();
      } else {
        Rewritten_File f(out.string(), true);
        f.Stream() << "more\n";
        ok = f.Close();
        error = f.Error();
      }
      EXPECT_EQ(ok, c.Succeeds) << error;
      if (!c.Succeeds) {
        EXPECT_NE(error.find(c.Message), std::string::npos) << error;
        EXPECT_NE(error.find(out.string()), std::string::npos) << error;
      }
      c.Check(out);
    }
  }
}

}  // namespace
}  // namespace orvl
