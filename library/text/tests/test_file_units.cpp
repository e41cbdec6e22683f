// Numbered units: connection, records, positioning and failures; a file whose read fails
// (made to fail in a child process by a seccomp filter) is read by no reader.
#include "library/text/file_units.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_lines.hpp"
#include "library/text/unit_write_failure.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/text/tests/failing_reads.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orvl {
namespace {

namespace fs = std::filesystem;

class File_Units_Test : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvl_units_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    Close_All_Units();
    fs::remove_all(dir);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  /// `name` in the test's folder, emptied first, as `make` makes it; "" where it cannot.
  std::string Fresh(const char* name, const std::function<bool(const fs::path&)>& make) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = Path(name);
    return make(path) ? path : std::string();
  }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(File_Units_Test, FreeUnitsStartAtSevenAndRunOut) {
  EXPECT_TRUE(Unit_Is_Connected(5));
  EXPECT_TRUE(Unit_Is_Connected(6));
  EXPECT_EQ(Find_Free_Unit_Number(), 7);
  ASSERT_EQ(Open_Unit(7, Path("a"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  EXPECT_EQ(Find_Free_Unit_Number(), 8);
  for (int u = 8; u <= Max_File_Unit; ++u) ASSERT_EQ(Open_Unit(u, Path("a"), Unit_Status::Scratch), Iostat_OK) << u;
  EXPECT_EQ(Find_Free_Unit_Number(), -1);
  Close_Unit(300);
  EXPECT_EQ(Find_Free_Unit_Number(), 300);
}

// A unit opened on a file it reads knows whether that file is still what its name holds, as
// when it was opened: a control file that the user saves while a run reads it is told from one
// left alone, however it was saved. A save of the same size in the second of the read, which
// leaves size and time as they were on a file system of whole seconds (ext2, FAT), is told
// once the unit keeps the digest of what it read.
TEST_F(File_Units_Test, AUnitKnowsWhetherTheFileItReadsWasSavedSince) {
  struct Case_Type {
    const char* What;
    Unit_Action Action;
    std::function<void(const std::string& path)> After_Open;
    bool Unchanged;
    bool Same_Size_And_Time = false;  // only the bytes tell it
  };
  const auto put = [](const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
  const Case_Type cases[] = {
      {"left alone", Unit_Action::Read, [](const std::string&) {}, true},
      {"left alone, opened to read and write", Unit_Action::Readwrite, [](const std::string&) {}, true},
      {"saved in place, longer", Unit_Action::Readwrite,
       [&](const std::string& p) { put(p, "line 1\nline 2\nan edit\n"); }, false},
      {"saved in place, the same size in the same second", Unit_Action::Readwrite,
       [&](const std::string& p) {
         const auto then = fs::last_write_time(p);
         put(p, "line 1\nline 3\n");
         fs::last_write_time(p, then);
       },
       false, true},
      {"saved in place, the same size in the same second, another nanosecond", Unit_Action::Readwrite,
       [&](const std::string& p) {
         const auto then = fs::last_write_time(p);
         put(p, "line 1\nline 3\n");
         // Within the second of the read: the times differ in their nanoseconds alone.
         const auto one = std::chrono::nanoseconds(1);
         fs::last_write_time(p, then.time_since_epoch() % std::chrono::seconds(1) == one.zero() ? then + one : then - one);
       },
       false},
      {"saved by a rename, the same text", Unit_Action::Readwrite,
       [&](const std::string& p) {
         put(p + ".swp", "line 1\nline 2\n");
         fs::rename(p + ".swp", p);
       },
       false},
      {"removed", Unit_Action::Read, [](const std::string& p) { fs::remove(p); }, false},
      {"written through the unit itself", Unit_Action::Readwrite,
       [](const std::string&) { ASSERT_EQ(Write_Record(12, "written"), Iostat_OK); }, false},
  };
  for (const Case_Type& c : cases)
    for (const bool digest : {false, true}) {
      SCOPED_TRACE(std::string(c.What) + (digest ? ", with the digest" : ", by the times"));
      const std::string p = Path("job.pcr");
      put(p, "line 1\nline 2\n");
      ASSERT_EQ(Open_Unit(12, p, Unit_Status::Old, c.Action), Iostat_OK);
      if (digest) {
        ASSERT_TRUE(Keep_Unit_File_Digest(12));
      }
      std::string line;
      ASSERT_EQ(Read_Record(12, line), Iostat_OK);
      c.After_Open(p);
      EXPECT_EQ(Unit_File_Unchanged(12), c.Unchanged || (c.Same_Size_And_Time && !digest));
      Close_Unit(12);
    }
  // A unit that writes a file, and one not connected, read no file.
  ASSERT_EQ(Open_Unit(13, Path("out"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  EXPECT_FALSE(Unit_File_Unchanged(13));
  EXPECT_FALSE(Keep_Unit_File_Digest(13));
  EXPECT_FALSE(Unit_File_Unchanged(14));
}

TEST_F(File_Units_Test, WritesAndReadsRecordsWithAnyLineEnd) {
  {
    std::ofstream out(Path("crlf.dat"), std::ios::binary);
    out << "first\r\nsecond\n\nlast without end";
  }
  ASSERT_EQ(Open_Unit(10, Path("crlf.dat"), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  std::string line;
  std::vector<std::string> got;
  while (Read_Record(10, line) == Iostat_OK) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "", "last without end"}));
  EXPECT_EQ(Read_Record(10, line), Iostat_End);
  EXPECT_EQ(Unit_Record_Number(10), 4);
  Backspace_Unit(10);
  ASSERT_EQ(Read_Record(10, line), Iostat_OK);
  EXPECT_EQ(line, "last without end");
  Rewind_Unit(10);
  ASSERT_EQ(Read_Record(10, line), Iostat_OK);
  EXPECT_EQ(line, "first");
  EXPECT_NE(Write_Record(10, "x"), Iostat_OK);  // opened for reading
}

// A file that begins with a UTF-8 byte-order mark reads as the same file without it: its
// first record, read first, again after a rewind or a backspace, and read whole; a mark
// anywhere else is text, and a file of the mark alone is empty.
TEST_F(File_Units_Test, AByteOrderMarkAtTheStartIsReadAsNothing) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::vector<std::string> texts = {"first\r\nsecond\n", "first\nsecond", "\nsecond\n",
                                          "  1.5  2.5\n" + mark + "kept\n", "", "\n"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::ofstream(Path("plain.dat"), std::ios::binary) << text;
    std::ofstream(Path("marked.dat"), std::ios::binary) << mark + text;
    std::vector<std::string> plain, marked;
    ASSERT_TRUE(Read_Text_File(Path("plain.dat"), plain));
    ASSERT_TRUE(Read_Text_File(Path("marked.dat"), marked));
    EXPECT_EQ(marked, plain) << "read whole";
    ASSERT_EQ(Open_Unit(11, Path("marked.dat"), Unit_Status::Old, Unit_Action::Readwrite), Iostat_OK);
    std::string line;
    std::vector<std::string> records;
    while (Read_Record(11, line) == Iostat_OK) records.push_back(line);
    EXPECT_EQ(records, plain) << "read record by record";
    if (plain.empty()) {
      Close_Unit(11);
      continue;
    }
    Rewind_Unit(11);
    ASSERT_EQ(Read_Record(11, line), Iostat_OK);
    EXPECT_EQ(line, plain[0]) << "after a rewind";
    Backspace_Unit(11);
    ASSERT_EQ(Read_Record(11, line), Iostat_OK);
    EXPECT_EQ(line, plain[0]) << "after a backspace";
    // A write after the first record keeps the file's own bytes before it, the mark too.
    ASSERT_EQ(Write_Record(11, "new"), Iostat_OK);
    ASSERT_EQ(Close_Unit(11), Iostat_OK);
    EXPECT_EQ(Slurp(Path("marked.dat")), mark + text.substr(0, text.find('\n') + 1) + "new\n");
  }
}

// The place of each record is kept as the reads go, without asking the stream: backspaces
// over CR LF and LF records, reads after them, and a write after reads on a unit opened
// for both all land where the records are.
TEST_F(File_Units_Test, BackspacesAndWritesAfterReadsFindTheirRecords) {
  {
    std::ofstream out(Path("mixed.dat"), std::ios::binary);
    out << "one\r\ntwo\nthree\r\nfour\n";
  }
  ASSERT_EQ(Open_Unit(13, Path("mixed.dat"), Unit_Status::Old, Unit_Action::Readwrite), Iostat_OK);
  std::string line;
  for (const char* want : {"one", "two", "three"}) {
    ASSERT_EQ(Read_Record(13, line), Iostat_OK);
    EXPECT_EQ(line, want);
  }
  Backspace_Unit(13);
  Backspace_Unit(13);
  ASSERT_EQ(Read_Record(13, line), Iostat_OK);
  EXPECT_EQ(line, "two");
  ASSERT_EQ(Read_Record(13, line), Iostat_OK);
  EXPECT_EQ(line, "three");
  Backspace_Unit(13);
  ASSERT_EQ(Read_Record(13, line), Iostat_OK);
  EXPECT_EQ(line, "three");
  ASSERT_EQ(Write_Record(13, "FOUR"), Iostat_OK);
  Rewind_Unit(13);
  std::vector<std::string> got;
  while (Read_Record(13, line) == Iostat_OK) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three", "FOUR"}));
  Close_Unit(13);
}

TEST_F(File_Units_Test, FormattedAndListDirectedStatements) {
  ASSERT_EQ(Open_Unit(11, Path("out.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  ASSERT_EQ(Unit_Write(11, "(a,i4,/,2f6.2)", " n=", 3, 1.5, -2.25), Iostat_OK);
  ASSERT_EQ(Write_Partial(11, "ab"), Iostat_OK);
  ASSERT_EQ(Write_Record(11, "cd"), Iostat_OK);
  ASSERT_EQ(Unit_List_Write(11, 1, 2.5f), Iostat_OK);
  Close_Unit(11);
  EXPECT_EQ(Slurp(Path("out.txt")), " n=   3\n  1.50 -2.25\nabcd\n           1   2.50000000    \n");
  ASSERT_EQ(Open_Unit(12, Path("out.txt"), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  int n = 0;
  double a = 0, b = 0;
  ASSERT_EQ(Unit_Read(12, "(3x,i4,/,2f6.0)", n, a, b), Iostat_OK);
  EXPECT_EQ(n, 3);
  EXPECT_DOUBLE_EQ(b, -2.25);
  std::string w;
  float x = 0;
  int k = 0;
  ASSERT_EQ(Unit_List_Read(12, w, k, x), Iostat_OK);  // the list goes on into the next record
  EXPECT_EQ(w, "abcd");
  EXPECT_EQ(k, 1);
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_EQ(Unit_List_Read(12, k), Iostat_End);
}

TEST_F(File_Units_Test, WriteAfterReadTruncatesAndAppendKeeps) {
  {
    std::ofstream out(Path("rw.txt"));
    out << "1\n2\n3\n";
  }
  ASSERT_EQ(Open_Unit(13, Path("rw.txt"), Unit_Status::Old, Unit_Action::Readwrite), Iostat_OK);
  std::string line;
  ASSERT_EQ(Read_Record(13, line), Iostat_OK);
  ASSERT_EQ(Write_Record(13, "two"), Iostat_OK);
  Close_Unit(13);
  EXPECT_EQ(Slurp(Path("rw.txt")), "1\ntwo\n");
  ASSERT_EQ(Open_Unit(13, Path("rw.txt"), Unit_Status::Unknown, Unit_Action::Write, Unit_Position::Append), Iostat_OK);
  Write_Record(13, "end");
  Close_Unit(13);
  EXPECT_EQ(Slurp(Path("rw.txt")), "1\ntwo\nend\n");
}

TEST_F(File_Units_Test, OpenFailuresNameTheFile) {
  EXPECT_EQ(Open_Unit(14, Path("missing.txt"), Unit_Status::Old, Unit_Action::Read), Iostat_Open);
  EXPECT_NE(Fortran_Io_Message().find("missing.txt"), std::string::npos);
  EXPECT_FALSE(Unit_Is_Connected(14));
  ASSERT_EQ(Open_Unit(14, Path("new.txt"), Unit_Status::New, Unit_Action::Write), Iostat_OK);
  Close_Unit(14);
  EXPECT_EQ(Open_Unit(14, Path("new.txt"), Unit_Status::New, Unit_Action::Write), Iostat_Open);
  EXPECT_EQ(Open_Unit(14, dir.string(), Unit_Status::Old, Unit_Action::Read), Iostat_Open);
  std::string line;
  EXPECT_EQ(Read_Record(15, line), Iostat_Open);
  std::vector<std::string> lines;
  EXPECT_FALSE(Read_Text_File(Path("missing.txt"), lines));
  EXPECT_NE(Fortran_Io_Message().find("missing.txt"), std::string::npos);
}


// The reason of a file that cannot be opened to be written is kept for the caller's own
// message, as that of a failed write: the system's words, or none for an output refused,
// whose message says why.
TEST_F(File_Units_Test, AFileThatCannotBeOpenedToBeWrittenKeepsItsReason) {
  std::ofstream(dir / "plain") << "a file, not a folder\n";
  if (::geteuid() == 0) {
    fs::create_symlink(dir / "plain", dir / "theirs.out");
    ASSERT_EQ(::lchown((dir / "theirs.out").c_str(), 65534, 65534), 0);
  }
  struct Case {
    std::string Path;
    Unit_Action Action;
    const char* Reason;
  };
  std::vector<Case> cases{{Path("no_folder/run.out"), Unit_Action::Write, "No such file or directory"},
                          {Path("plain/run.out"), Unit_Action::Readwrite, "Not a directory"}};
  if (::geteuid() == 0) cases.push_back({Path("theirs.out"), Unit_Action::Write, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(Open_Unit(14, c.Path, Unit_Status::Replace, c.Action), Iostat_Open);
    EXPECT_EQ(Unit_Write_Failure_Reason(), c.Reason);
    EXPECT_NE(Fortran_Io_Message().find(c.Path), std::string::npos) << Fortran_Io_Message();
  }
  EXPECT_EQ(Open_Replacing_Unit(14, Path("no_folder/run.kup")), Iostat_Open);
  EXPECT_EQ(Unit_Write_Failure_Reason(), "No such file or directory");
}
TEST_F(File_Units_Test, AnInputThatIsNoFileIsRefusedAtOnceSayingWhatItIs) {
  // A FIFO that nobody writes would keep an open waiting, and a device of zeros a read.
  struct Case {
    const char* What;
    std::function<bool(const fs::path&)> Make;
    const char* Problem;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       "it is a FIFO (a named pipe), not a file"},
      {"a link to a FIFO",
       [](const fs::path& p) {
         fs::create_symlink(p.string() + ".fifo", p);
         return ::mkfifo((p.string() + ".fifo").c_str(), 0600) == 0;
       },
       "it is a FIFO (a named pipe), not a file"},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); return fs::exists("/dev/zero"); },
       "it is a device, not a file"},
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }, "it is a directory"},
      {"a link that leads nowhere", [](const fs::path& p) { fs::create_symlink("nowhere", p); return true; },
       "it does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = Fresh("input.dat", c.Make);
    if (path.empty()) continue;
    EXPECT_EQ(Input_File_Problem(path), c.Problem);
    std::string problem;
    EXPECT_EQ(Open_Input_File(path, problem), nullptr);
    EXPECT_EQ(problem, c.Problem);
    const std::string message = "Cannot open file \"" + path + "\": " + c.Problem;
    for (const Unit_Status status : {Unit_Status::Old, Unit_Status::Unknown}) {
      EXPECT_EQ(Open_Unit(14, path, status, Unit_Action::Read), Iostat_Open);
      EXPECT_EQ(Fortran_Io_Message(), message);
      EXPECT_FALSE(Unit_Is_Connected(14));
    }
    std::vector<std::string> lines;
    EXPECT_FALSE(Read_Text_File(path, lines));
    EXPECT_EQ(Fortran_Io_Message(), message);
    EXPECT_EQ(Unterminated_Last_Line(path), 0);
  }
  std::ofstream(Path("plain.dat")) << "a line\n";
  EXPECT_EQ(Input_File_Problem(Path("plain.dat")), "");
  std::vector<std::string> lines;
  EXPECT_TRUE(Read_Text_File(Path("plain.dat"), lines));
  EXPECT_EQ(lines, std::vector<std::string>{"a line"});
}

// What a user is told of a file named to be read that is none: a program's own words for a
// missing one where it has them, the same words for a folder and the rest in every program.
TEST_F(File_Units_Test, AnInputThatIsNoFileIsToldInWordsOfItsKind) {
  struct Case {
    const char* What;
    std::function<bool(const fs::path&)> Make;
    const char* Said;       // by Input_File_Refusal(name), "%" standing for the name
    const char* Said_Own;   // with the program's own words "Not found: %" for a missing file
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&) { return true; }, "The file % does not exist", "Not found: %"},
      {"a link that leads nowhere", [](const fs::path& p) { fs::create_symlink("nowhere", p); return true; },
       "% is a symbolic link to nowhere, where nothing is", "% is a symbolic link to nowhere, where nothing is"},
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }, "% is a folder, not a file",
       "% is a folder, not a file"},
      {"a link to a folder",
       [](const fs::path& p) {
         fs::create_symlink(".", p);
         return true;
       },
       "% is a folder, not a file", "% is a folder, not a file"},
      {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       "The file % cannot be read: it is a FIFO (a named pipe), not a file",
       "The file % cannot be read: it is a FIFO (a named pipe), not a file"},
      {"a file", [](const fs::path& p) { return static_cast<bool>(std::ofstream(p) << "x\n"); }, "", ""},
      {"an empty file", [](const fs::path& p) { return static_cast<bool>(std::ofstream(p)); }, "", ""},
  };
  const auto with_name = [](std::string text, const std::string& name) {
    for (std::size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, name);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = Fresh("job.pcr", c.Make);
    if (path.empty()) continue;
    EXPECT_EQ(Input_File_Refusal(path), with_name(c.Said, path));
    EXPECT_EQ(Input_File_Refusal(path, "Not found: " + path), with_name(c.Said_Own, path));
    // A program that goes on without a missing file hears nothing of it.
    if (std::string(c.Said_Own).rfind("Not found", 0) == 0 || std::string(c.Said_Own).find("nowhere") != std::string::npos) {
      EXPECT_EQ(Input_File_Refusal(path, ""), "");
    }
  }
}

// A name given on a command line, to which the program adds its extension: a folder given is
// said as given, not as the file of the extension that is not there; a file of the name with
// the extension beside a folder of the bare name is read; the rest is said of the name read.
TEST_F(File_Units_Test, AnArgumentThatNamesAFolderIsToldAsGiven) {
  const std::string folder = Fresh("adir", [](const fs::path& p) { return fs::create_directory(p); });
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(Argument_File_Refusal(folder, folder + ".pcr", "Not found: " + folder + ".pcr"),
            folder + " is a folder, not a file");
  EXPECT_EQ(Argument_File_Refusal(folder, folder, "Not found: " + folder), folder + " is a folder, not a file");
  std::ofstream(folder + ".pcr") << "x\n";
  EXPECT_EQ(Argument_File_Refusal(folder, folder + ".pcr", "Not found"), "");
  const std::string none = Fresh("none", [](const fs::path&) { return true; });
  EXPECT_EQ(Argument_File_Refusal(none, none + ".pcr", "Not found: " + none + ".pcr"), "Not found: " + none + ".pcr");
}

TEST_F(File_Units_Test, AFullDeviceFailsTheFlush) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ASSERT_EQ(Open_Unit(14, "/dev/full", Unit_Status::Old, Unit_Action::Write), Iostat_OK);
  // A short record stays in the stream's buffer: only the flush meets the full device.
  EXPECT_EQ(Write_Record(14, "lost"), Iostat_OK);
  EXPECT_EQ(Flush_Unit(14), Iostat_Open);
  EXPECT_NE(Fortran_Io_Message().find("Write error"), std::string::npos);
  Close_Unit(14);
}

TEST_F(File_Units_Test, AFullDeviceFailsTheCloseNamingTheFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  // What a close writes out, what a flush lost before it, and an open record it ends.
  struct Case {
    const char* What;
    bool Flush_First, Partial;
  };
  for (const Case& c : {Case{"buffered record", false, false}, Case{"flushed before", true, false},
                        Case{"open record", false, true}}) {
    ASSERT_EQ(Open_Unit(14, "/dev/full", Unit_Status::Old, Unit_Action::Write), Iostat_OK);
    if (c.Partial)
      (void)Write_Partial(14, "prompt");
    else
      EXPECT_EQ(Write_Record(14, "lost"), Iostat_OK) << c.What;
    if (c.Flush_First) {
      EXPECT_EQ(Flush_Unit(14), Iostat_Open) << c.What;
      EXPECT_EQ(Flush_Unit(14), Iostat_Open) << c.What << ": the failure is kept";
    }
    Set_Fortran_Io_Message("");
    EXPECT_EQ(Close_Unit(14), Iostat_Open) << c.What;
    EXPECT_EQ(Fortran_Io_Message(), "Write error on file \"/dev/full\": No space left on device") << c.What;
    EXPECT_EQ(Unit_Write_Failure_Reason(), "No space left on device") << c.What;
    EXPECT_FALSE(Unit_Is_Connected(14));
  }
  // A file that takes what it is given closes cleanly; Close_All_Units names the first
  // file that did not.
  ASSERT_EQ(Open_Unit(14, Path("fine.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  ASSERT_EQ(Open_Unit(15, "/dev/full", Unit_Status::Old, Unit_Action::Write), Iostat_OK);
  ASSERT_EQ(Open_Unit(16, Path("also_fine.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  for (int unit : {14, 15, 16}) Write_Record(unit, "x");
  EXPECT_EQ(Close_All_Units(), Iostat_Open);
  EXPECT_EQ(Fortran_Io_Message(), "Write error on file \"/dev/full\": No space left on device");
  EXPECT_EQ(Slurp(Path("fine.txt")), "x\n");
  EXPECT_EQ(Slurp(Path("also_fine.txt")), "x\n");
  EXPECT_EQ(Close_All_Units(), Iostat_OK);
  ASSERT_EQ(Open_Unit(14, Path("fine.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_Record(14, "y");
  EXPECT_EQ(Close_Unit(14), Iostat_OK);
}

// A run that stops drops the files it had not finished: a unit not yet in place leaves the
// earlier file as it was (or none); a unit in place already (flushed, a listing) and a unit
// kept (the run's log) stay connected and are closed as any other.
TEST_F(File_Units_Test, AStopDropsTheFilesNotYetInPlaceAndKeepsTheOthers) {
  std::ofstream(Path("earlier.txt")) << "earlier\n";
  ASSERT_EQ(Open_Unit(14, Path("earlier.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  ASSERT_EQ(Open_Unit(15, Path("new.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  ASSERT_EQ(Open_Unit(16, Path("flushed.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  ASSERT_EQ(Open_Unit(17, Path("log.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  for (int unit : {14, 15, 16, 17}) Write_Record(unit, "half");
  ASSERT_EQ(Flush_Unit(16), Iostat_OK);
  Abandon_Units_Not_In_Place({17});
  EXPECT_FALSE(Unit_Is_Connected(14));
  EXPECT_FALSE(Unit_Is_Connected(15));
  EXPECT_EQ(Slurp(Path("earlier.txt")), "earlier\n");
  EXPECT_FALSE(fs::exists(Path("new.txt")));
  for (int unit : {16, 17}) {
    Write_Record(unit, "end");
    EXPECT_EQ(Close_Unit(unit), Iostat_OK);
  }
  EXPECT_EQ(Slurp(Path("flushed.txt")), "half\nend\n");
  EXPECT_EQ(Slurp(Path("log.txt")), "half\nend\n");
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().rfind(".oranvel-", 0), 0u) << "a temporary is left: " << e.path();
}

TEST_F(File_Units_Test, LastLineWithoutLineEndIsFound) {
  const auto file = [&](const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  EXPECT_EQ(Unterminated_Last_Line(file("cut.txt", "1 2 3\n4 5 6\n7 8")), 3);
  EXPECT_EQ(Unterminated_Last_Line(file("whole.txt", "1 2 3\n4 5 6\n")), 0);
  EXPECT_EQ(Unterminated_Last_Line(file("crlf.txt", "1 2 3\r\n")), 0);
  EXPECT_EQ(Unterminated_Last_Line(file("one.txt", "x")), 1);
  EXPECT_EQ(Unterminated_Last_Line(file("empty.txt", "")), 0);
  EXPECT_EQ(Unterminated_Last_Line((dir / "missing.txt").string()), 0);
}

TEST_F(File_Units_Test, ScratchFilesAndLookupByName) {
  ASSERT_EQ(Open_Unit(20, "", Unit_Status::Scratch), Iostat_OK);
  Write_Record(20, "tmp");
  Rewind_Unit(20);
  std::string line;
  ASSERT_EQ(Read_Record(20, line), Iostat_OK);
  EXPECT_EQ(line, "tmp");
  ASSERT_EQ(Open_Unit(21, Path("named.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  EXPECT_EQ(Unit_Of_File(Path("named.txt")), 21);
  EXPECT_EQ(Unit_Of_File(Path("other.txt")), -1);
  EXPECT_EQ(Unit_File_Name(21), Path("named.txt"));
  Close_Unit(21, true);
  EXPECT_FALSE(fs::exists(Path("named.txt")));
}

// A table bound to the thread takes the units opened while it is bound; the table bound
// before is back when the binding ends, with its own units as they were.
TEST_F(File_Units_Test, ABoundTableHoldsTheUnitsOpenedWhileItIsBound) {
  ASSERT_EQ(Open_Unit(30, Path("outer.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  {
    Unit_Table_Type table;
    const Unit_Table_Binding bound(table);
    EXPECT_FALSE(Unit_Is_Connected(30));
    EXPECT_TRUE(Unit_Is_Connected(Std_Output_Unit));
    EXPECT_EQ(Find_Free_Unit_Number(), Min_File_Unit);
    ASSERT_EQ(Open_Unit(30, Path("inner.txt"), Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
    EXPECT_EQ(Write_Record(30, "inner"), Iostat_OK);
    EXPECT_EQ(Unit_File_Name(30), Path("inner.txt"));
    // The table ends with the unit still connected: its file is closed, written out.
  }
  EXPECT_EQ(Slurp(Path("inner.txt")), "inner\n");
  EXPECT_EQ(Unit_File_Name(30), Path("outer.txt"));
  EXPECT_EQ(Write_Record(30, "outer"), Iostat_OK);
  EXPECT_EQ(Close_Unit(30), Iostat_OK);
  EXPECT_EQ(Slurp(Path("outer.txt")), "outer\n");
}

// Two threads, each with its own table, write the same unit numbers to files of their own
// at the same time, record by record.
TEST_F(File_Units_Test, TwoThreadsWithTablesOfTheirOwnUseTheSameUnitNumbers) {
  constexpr int Records = 2000;
  const auto Write_File = [&](const std::string& name) {
    Unit_Table_Type table;
    const Unit_Table_Binding bound(table);
    const int unit = Find_Free_Unit_Number();
    if (Open_Unit(unit, Path(name.c_str()), Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) return;
    for (int r = 1; r <= Records; ++r) Unit_Write(unit, "(a,i5)", name, r);
    Close_All_Units();
  };
  std::vector<std::thread> threads;
  for (const char* name : {"first.txt", "second.txt"}) threads.emplace_back(Write_File, name);
  for (auto& t : threads) t.join();
  for (const std::string name : {"first.txt", "second.txt"}) {
    std::string expected;
    for (int r = 1; r <= Records; ++r) expected += Fortran_Write("(a,i5)", name, r) + "\n";
    EXPECT_EQ(Slurp(Path(name.c_str())), expected) << name;
  }
  EXPECT_FALSE(Unit_Is_Connected(Min_File_Unit));  // nothing reached the default table
}

// A text file is read the same whatever ends its lines: LF, CR LF or CR alone, a mix of
// them, with or without a byte-order mark; through a unit (BACKSPACE included), whole,
// and by the line readers of streams.
TEST_F(File_Units_Test, LinesEndedByCrAloneReadAsLinesEndedByLf) {
  const std::vector<std::string> expected = {"TITLE one", "", "Cell 5.64 5.64 5.64", "last"};
  const std::string texts[] = {
      "TITLE one\n\nCell 5.64 5.64 5.64\nlast\n", "TITLE one\r\n\r\nCell 5.64 5.64 5.64\r\nlast\r\n",
      "TITLE one\r\rCell 5.64 5.64 5.64\rlast\r",  "\xEF\xBB\xBFTITLE one\r\rCell 5.64 5.64 5.64\rlast",
      "TITLE one\r\n\rCell 5.64 5.64 5.64\nlast",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    { std::ofstream(Path("t.txt"), std::ios::binary) << text; }
    std::vector<std::string> lines;
    ASSERT_TRUE(Read_Text_File(Path("t.txt"), lines));
    EXPECT_EQ(lines, expected);

    ASSERT_EQ(Open_Unit(7, Path("t.txt"), Unit_Status::Old, Unit_Action::Read), Iostat_OK);
    lines.clear();
    for (std::string line; Read_Record(7, line) == Iostat_OK;) lines.push_back(line);
    EXPECT_EQ(lines, expected);
    // Back over the last two records, which read again as they did.
    ASSERT_EQ(Backspace_Unit(7), Iostat_OK);
    ASSERT_EQ(Backspace_Unit(7), Iostat_OK);
    std::string line;
    ASSERT_EQ(Read_Record(7, line), Iostat_OK);
    EXPECT_EQ(line, expected[2]);
    ASSERT_EQ(Read_Record(7, line), Iostat_OK);
    EXPECT_EQ(line, expected[3]);
    EXPECT_EQ(Read_Record(7, line), Iostat_End);
    ASSERT_EQ(Close_Unit(7), Iostat_OK);

    std::istringstream in(text);
    lines.clear();
    for (std::string l; Get_Text_Line(in, l);) lines.push_back(l);
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(in.eof());
  }
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

using failing_reads::With_Failing_Reads;

TEST_F(File_Units_Test, AFileWhoseReadFailsIsNotReadAndTheMessageNamesItAndTheReason) {
  const std::string path = Path("pattern.dat");
  std::ofstream(path) << "1.0 356.00\n2.0 12.00\n";
  const std::string expected = "Read error on file \"" + path + "\": Input/output error";
  // Opened to read, and to read and write (as a control file is): the open fails.
  for (const Unit_Action action : {Unit_Action::Read, Unit_Action::Readwrite})
    EXPECT_EQ(With_Failing_Reads([&] {
                const int ios = Open_Unit(20, path, Unit_Status::Old, action);
                return std::to_string(ios) + " " + Fortran_Io_Message() + " " + std::to_string(Unit_Is_Connected(20));
              }),
              std::to_string(Iostat_System) + " " + expected + " 0");
  EXPECT_EQ(With_Failing_Reads([&] {
              std::vector<std::string> lines{"earlier"};
              const bool read = Read_Text_File(path, lines);
              return std::to_string(read) + " " + std::to_string(lines.size()) + " " + Fortran_Io_Message();
            }),
            "0 0 " + expected);
  EXPECT_EQ(With_Failing_Reads([&] {
              std::string bytes = "earlier";
              const bool read = Read_Whole_File(path, bytes);
              return std::to_string(read) + " " + bytes + Unread_File_Text(path, "not there");
            }),
            "0 " + expected);
  EXPECT_EQ(Unread_File_Text(Path("missing.dat"), "not there"), "not there");
  // The same file read: its records, and the digest of what was read.
  ASSERT_EQ(Open_Unit(20, path, Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  std::string line;
  EXPECT_EQ(Read_Record(20, line), Iostat_OK);
  EXPECT_EQ(line, "1.0 356.00");
  EXPECT_TRUE(Keep_Unit_File_Digest(20));
  EXPECT_TRUE(Unit_File_Unchanged(20));
  EXPECT_EQ(Open_Failure_Text(Iostat_Open, "its own words"), "its own words");
  Close_Unit(20);
}

TEST_F(File_Units_Test, AFileThatCannotBeOpenedIsToldWithTheReaderOwnWordsAndTheReason) {
  const std::string path = Path("pattern.dat");
  std::ofstream(path) << "1.0 356.00\n";
  for (const int error : {EACCES, EIO, EMFILE}) {
    const std::string reason = std::strerror(error);
    // The reader's words first, then the reason; without words, the units' own message.
    EXPECT_EQ(failing_reads::With_Failing_Opens(error, [&] {
                const int ios = Open_Unit(20, path, Unit_Status::Old, Unit_Action::Read);
                return std::to_string(ios) + "|" + Open_Failure_Text(ios, "Error opening file: pattern.dat on unit:20") +
                       "|" + Open_Failure_Text(ios, "") + "|" + std::to_string(Unit_Is_Connected(20));
              }),
              std::to_string(Iostat_Open) + "|Error opening file: pattern.dat on unit:20 (" + reason + ")|Cannot open file \"" +
                  path + "\": " + reason + "|0")
        << reason;
    // A file read whole, or read for its lines, says the same.
    EXPECT_EQ(failing_reads::With_Failing_Opens(error, [&] {
                std::string bytes;
                const bool read = Read_Whole_File(path, bytes);
                return std::to_string(read) + "|" + Unread_File_Text(path, "not there") + "|" + Unopened_File_Text(path, error);
              }),
              "0|Cannot open file \"" + path + "\": " + reason + "|Cannot open file \"" + path + "\": " + reason);
    // A count of its lines is no count of a file that holds none.
    EXPECT_EQ(failing_reads::With_Failing_Opens(error, [&] {
                int32_t n = -1;
                Count_File_Lines(path, n);
                return std::to_string(n) + "|" + std::to_string(Text_Error()) + "|" + Trim_Text(Text_Error_Text());
              }),
              "0|1|Cannot open file \"" + path + "\": " + reason);
  }
  // A name where nothing is gives its reason too.
  const int missing = Open_Unit(20, Path("missing.dat"), Unit_Status::Old, Unit_Action::Read);
  EXPECT_EQ(Open_Failure_Text(missing, "Error opening file: missing.dat"), "Error opening file: missing.dat (it does not exist)");
  EXPECT_EQ(Unopened_File_Text("missing.dat", ENOENT), "Cannot open file \"missing.dat\": it does not exist");
}

TEST_F(File_Units_Test, AUnitReadsWhatItsFileHeldAtTheOpen) {
  // The file is read whole at the open: what is written to it after is not read, and the
  // digest kept is that of the bytes read, so that the save is told.
  const std::string path = Path("job.pcr");
  std::ofstream(path) << "first\nsecond\n";
  ASSERT_EQ(Open_Unit(21, path, Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  ASSERT_TRUE(Keep_Unit_File_Digest(21));
  std::ofstream(path, std::ios::app) << "third\n";
  std::string line;
  std::vector<std::string> lines;
  while (Read_Record(21, line) == Iostat_OK) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(Unit_File_Unchanged(21));
  Close_Unit(21);
  // A unit that reads in place and then writes keeps what it read before the record written.
  std::ofstream(path, std::ios::trunc) << "one\ntwo\nthree\n";
  ASSERT_EQ(Open_Unit(22, path, Unit_Status::Old, Unit_Action::Readwrite), Iostat_OK);
  ASSERT_EQ(Read_Record(22, line), Iostat_OK);
  ASSERT_EQ(Write_Record(22, "TWO"), Iostat_OK);
  ASSERT_EQ(Close_Unit(22), Iostat_OK);
  EXPECT_EQ(Slurp(path), "one\nTWO\n");
  // The line a file ends inside, from the bytes the unit read.
  std::ofstream(path, std::ios::trunc) << "1 2\n3";
  ASSERT_EQ(Open_Unit(23, path, Unit_Status::Old, Unit_Action::Read), Iostat_OK);
  EXPECT_EQ(Unterminated_Last_Line(23), 2);
  Close_Unit(23);
}

TEST_F(File_Units_Test, LinesCountedAndReadGiveAFailedReadItsReason) {
  const std::string path = Path("lines.txt");
  std::ofstream(path) << "a\nb\nc\n";
  const std::string expected = "Read error on file \"" + path + "\": Input/output error";
  EXPECT_EQ(With_Failing_Reads([&] {
              Clear_Text_Error();
              int32_t n = 7;
              Count_File_Lines(path, n);
              return std::to_string(n) + " " + Trim_Text(Text_Error_Text());
            }),
            "0 " + expected);
  EXPECT_EQ(With_Failing_Reads([&] {
              std::vector<std::string> lines;
              Read_File_Lines(path, 3, lines);
              return Trim_Text(Text_Error_Text());
            }),
            expected);
  EXPECT_EQ(With_Failing_Reads([&] {
              Input_File_Stream in(path);
              return std::to_string(static_cast<bool>(in)) + " " + std::to_string(in.is_open()) + " " + in.Fault();
            }),
            "0 0 " + expected);
  Input_File_Stream in(path);
  std::string line, all;
  while (Get_Text_Line(in, line)) all += line;
  EXPECT_EQ(all, "abc");
  EXPECT_TRUE(in.Fault().empty());
}

}  // namespace
}  // namespace orvl
