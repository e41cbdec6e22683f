// Tests of the kit's operating-system services: arguments, environment, folders,
// wildcard listing, file copy (a read of the file that fails copies nothing), delete, size,
// stamp and attributes, dates, cursors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/backend.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "library/text/tests/failing_reads.hpp"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own and puts the process back afterwards. The current
// folder and the running kit belong to the whole process, so a test that left either changed would
// affect the next one.
class Kit_System : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    // Leftovers under the same name are removed before the folder is made.
    folder_ = fs::temp_directory_path() / ("kit_system_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    saved_ = fs::current_path();
  }
  void TearDown() override {
    // Leaves the test folder before removing it, since some tests make it, or a folder in it, the
    // current one.
    fs::current_path(saved_);
    fs::remove_all(folder_);
    // Does nothing when no kit runs. The test of calls before the start relies on no kit being
    // left over.
    kit::Close_Kit();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // The stream is a temporary, so the file is closed and complete when the statement ends.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }

  fs::path folder_, saved_;
};

TEST_F(Kit_System, ArgumentsCountAfterTheProgramName) {
  kit::Start_Kit(kit::Backend_Type{}, {"wks2k", "run.pcr", "data.dat"});
  EXPECT_EQ(kit::Argument_Count(), 2);
  EXPECT_EQ(kit::Argument(0), "wks2k");
  EXPECT_EQ(kit::Argument(1), "run.pcr");
  EXPECT_EQ(kit::Argument(2), "data.dat");
  EXPECT_EQ(kit::Argument(3), "");
  EXPECT_EQ(kit::Argument(-1), "");
  // A second start replaces the arguments of the first; with none at all the count must be 0 and
  // not -1.
  kit::Start_Kit(kit::Backend_Type{}, {});
  EXPECT_EQ(kit::Argument_Count(), 0);
}

// A name typed on the command line is a path from the folder where the program started, also
// once the program moved to another folder (a working folder kept in its settings).
TEST_F(Kit_System, AnArgumentIsAPathFromTheFolderWhereTheProgramStarted) {
  fs::create_directories(folder_ / "a" / "sub");
  fs::create_directories(folder_ / "b");
  // Current_Folder gives the path with links resolved, so the expected paths are resolved too;
  // otherwise a temporary folder reached through a link would fail the comparison. Both folders
  // must exist before this.
  const fs::path a = fs::canonical(folder_ / "a"), b = fs::canonical(folder_ / "b");
  fs::current_path(a);
  // The arguments cover a plain name, dots to resolve, an absolute path, blanks and a leading dot.
  // The start folder is a, so it must be current before this line.
  kit::Start_Kit(kit::Backend_Type{}, {"kestbar", "pbso4.pcr", "sub/../x.pcr", "/abs/y.pcr", "  ", "./z"});
  ASSERT_TRUE(kit::Change_Folder(b.string()));
  EXPECT_EQ(kit::Start_Folder(), a.string());
  // Argument 4 is blank and 6 is past the end; both give an empty path, not the start folder.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {1, (a / "pbso4.pcr").string()}, {2, (a / "x.pcr").string()}, {3, "/abs/y.pcr"},
      {4, ""},                         {5, (a / "z").string()},     {6, ""},
  };
  for (const auto& [n, path] : cases) EXPECT_EQ(kit::Argument_Path(n), path) << n;
  EXPECT_EQ(kit::Path_From_Start("sub/run.pcr"), (a / "sub" / "run.pcr").string());
  // A kit started again starts from the folder current then.
  kit::Start_Kit(kit::Backend_Type{}, {"kestbar", "pbso4.pcr"});
  EXPECT_EQ(kit::Argument_Path(1), (b / "pbso4.pcr").string());
}

// A path is made absolute from the current folder and normal; with the current folder gone
// there is none.
TEST_F(Kit_System, APathIsMadeAbsoluteFromTheCurrentFolder) {
  fs::create_directories(folder_ / "a" / "sub");
  const fs::path a = fs::canonical(folder_ / "a");
  fs::current_path(a);
  EXPECT_EQ(kit::Absolute_Normal_Path("sub/../x.pcr"), (a / "x.pcr").string());
  // The separator at the end survives the normal form, so the expected path ends in an empty part.
  EXPECT_EQ(kit::Absolute_Normal_Path("sub/"), (a / "sub" / "").string());
  EXPECT_EQ(kit::Absolute_Normal_Path("/abs/./y.pcr"), "/abs/y.pcr");
  fs::current_path(a / "sub");
  // Linux allows the removal of the current folder. A relative name then has nothing to count
  // from, while the absolute one below still works.
  fs::remove(a / "sub");
  EXPECT_EQ(kit::Absolute_Normal_Path("x.pcr"), std::nullopt);
  EXPECT_EQ(kit::Absolute_Normal_Path("/abs/y.pcr"), "/abs/y.pcr");
}

// No kit is started here, so the first check also shows that the earlier tests closed theirs.
TEST_F(Kit_System, CallsBeforeTheStartAreAFailureNotACrash) {
  EXPECT_FALSE(kit::Kit_Started());
  EXPECT_THROW(kit::Argument_Count(), kit::Kit_Failure);
  EXPECT_THROW(kit::Screen_Width(), kit::Kit_Failure);
}

TEST_F(Kit_System, SystemQueries) {
  kit::Backend_Type b;
  b.Screen_Width = 1600;
  b.Screen_Height = 900;
  // The screen size comes from the backend's fields, so they are filled before the backend is
  // handed over.
  kit::Start_Kit(b, {"x"});
  EXPECT_EQ(kit::Screen_Width(), 1600);
  EXPECT_EQ(kit::Screen_Height(), 900);
  EXPECT_EQ(kit::OS_Kind(), "LINU");
  EXPECT_EQ(kit::OS_Family(), "UNIX");
  EXPECT_EQ(kit::Path_Separator(), '/');
  ::setenv("KIT_TEST_VARIABLE", "/opt/kestrane", 1);
  EXPECT_EQ(kit::Environment_Variable("KIT_TEST_VARIABLE"), "/opt/kestrane");
  ::unsetenv("KIT_TEST_VARIABLE");
  EXPECT_EQ(kit::Environment_Variable("KIT_TEST_VARIABLE"), "");
}

TEST_F(Kit_System, FoldersAreTestedCreatedAndChanged) {
  kit::Start_Kit(kit::Backend_Type{}, {"x"});  // the error state is the kit's
  const std::string deep = Path("a/b/c");
  EXPECT_FALSE(kit::Folder_Exists(deep));
  EXPECT_TRUE(kit::Make_Folder(deep));
  EXPECT_TRUE(kit::Folder_Exists(deep));
  EXPECT_TRUE(kit::Make_Folder(deep));  // already there
  Write("plain", "x");
  // A folder cannot be made below a plain file, which gives a failure that does not depend on
  // permissions.
  EXPECT_FALSE(kit::Make_Folder(Path("plain/sub")));
  EXPECT_TRUE(kit::Kit_Error());
  // The path exists but is a file, so existence alone is not enough.
  EXPECT_FALSE(kit::Folder_Exists(Path("plain")));

  EXPECT_TRUE(kit::Change_Folder(deep));
  EXPECT_EQ(fs::path(kit::Current_Folder()), fs::canonical(deep));
  EXPECT_TRUE(kit::Change_Folder("   "));  // blank: stays
  EXPECT_EQ(fs::path(kit::Current_Folder()), fs::canonical(deep));
  EXPECT_FALSE(kit::Change_Folder(Path("missing")));
  // Only the folder's name is looked for, as the rest of the message holds the system's wording.
  EXPECT_NE(kit::Kit_Error_Text().find("missing"), std::string::npos);
  // The reason in the system's words, for the caller's own message; blank after a change.
  std::string reason = "earlier";
  EXPECT_FALSE(kit::Change_Folder(Path("plain"), reason));
  EXPECT_EQ(reason, "Not a directory");
  EXPECT_TRUE(kit::Change_Folder(deep, reason));
  EXPECT_EQ(reason, "");
}

// No kit is started: listing needs none, since it neither reads nor sets the error state.
TEST_F(Kit_System, WildcardListingTakesFilesOrFolders) {
  for (const char* name : {"run.pcr", "run2.pcr", "run.out", "a.pcr.bak", ".hidden.pcr"}) Write(name, "x");
  fs::create_directories(folder_ / "sub.pcr");
  // A star also takes a leading dot, so the hidden file is listed. "a.pcr.bak" goes on after the
  // pattern ends, and "sub.pcr" is a folder; both are left out.
  EXPECT_EQ(kit::List_Names(Path("*.pcr")), (std::vector<std::string>{".hidden.pcr", "run.pcr", "run2.pcr"}));
  // The question mark stands for exactly one character, so "run.pcr" does not fit.
  EXPECT_EQ(kit::List_Names(Path("run?.pcr")), (std::vector<std::string>{"run2.pcr"}));
  // Here the first star takes nothing, the second takes ".pcr." and the last takes "ak".
  EXPECT_EQ(kit::List_Names(Path("*a*b*")), (std::vector<std::string>{"a.pcr.bak"}));
  EXPECT_EQ(kit::List_Names(Path("*"), kit::List_Kind::Folders), (std::vector<std::string>{"sub.pcr"}));
  EXPECT_TRUE(kit::List_Names(Path("nothing/*")).empty());
  fs::current_path(folder_);
  // A pattern without a folder part searches the current folder, set in the line before.
  EXPECT_EQ(kit::List_Names("run.*"), (std::vector<std::string>{"run.out", "run.pcr"}));
}

TEST_F(Kit_System, CopyDeleteSizeStampAndAttributes) {
  kit::Start_Kit(kit::Backend_Type{}, {"x"});  // the error state is the kit's
  Write("from.txt", "12345");
  EXPECT_EQ(kit::File_Size(Path("from.txt")), 5);
  EXPECT_EQ(kit::File_Size(Path("none.txt")), -1);
  // The old text has 20 characters and the new one 5, so a size of 5 below shows that nothing of
  // the old end remains.
  Write("to.txt", "old contents, longer");
  EXPECT_TRUE(kit::Copy_File(Path("from.txt"), Path("to.txt")));
  EXPECT_EQ(kit::File_Size(Path("to.txt")), 5);
  EXPECT_FALSE(kit::Copy_File(Path("none.txt"), Path("to.txt")));
  EXPECT_TRUE(kit::Kit_Error());
  EXPECT_EQ(kit::File_Size(Path("to.txt")), 5);  // a failed copy leaves the target alone
  // The source is fine here and the target's folder is missing, so the failure comes from the
  // writing side.
  EXPECT_FALSE(kit::Copy_File(Path("from.txt"), Path("no/such/folder/x")));

  const auto stamp = kit::File_Stamp(Path("from.txt"));
  ASSERT_TRUE(stamp.has_value());
  const kit::Date_Type now = kit::Current_Date();
  // Year and month are compared with the current date to show that the file clock was converted to
  // calendar time; a wrong offset between the clocks would show here.
  EXPECT_EQ(stamp->Year, now.Year);
  EXPECT_EQ(stamp->Month, now.Month);
  EXPECT_FALSE(kit::File_Stamp(Path("none.txt")).has_value());

  auto a = kit::File_Attributes(Path("from.txt"));
  EXPECT_TRUE(a.Exists && a.Readable && a.Writable);
  EXPECT_FALSE(a.Folder || a.Hidden || a.Executable);
  Write(".dot", "");
  EXPECT_TRUE(kit::File_Attributes(Path(".dot")).Hidden);
  EXPECT_TRUE(kit::File_Attributes(folder_.string()).Folder);
  EXPECT_FALSE(kit::File_Attributes(Path("none.txt")).Exists);

  EXPECT_TRUE(kit::Delete_File(Path("from.txt")));
  EXPECT_FALSE(fs::exists(Path("from.txt")));
  // The second deletion of the same file fails, as a missing file is an error and not a silent
  // success.
  EXPECT_FALSE(kit::Delete_File(Path("from.txt")));
  EXPECT_FALSE(kit::Delete_File(folder_.string()));  // never a folder
  EXPECT_TRUE(fs::exists(folder_));
}

TEST_F(Kit_System, DateAndTimeTexts) {
  // Day, month, hour and minute have one digit and the second is 0, so each needs its leading
  // zero. The day comes before the month in the text.
  const kit::Date_Type d{2026, 3, 7, 9, 5, 0};
  EXPECT_EQ(kit::Date_Text(d), "07/03/2026");
  EXPECT_EQ(kit::Time_Text(d), "09:05:00");
  const kit::Date_Type now = kit::Current_Date();
  EXPECT_GE(now.Year, 2024);
  EXPECT_TRUE(now.Month >= 1 && now.Month <= 12);
}

TEST_F(Kit_System, CursorIsKeptAndToldOnce) {
  int told = 0;
  kit::Backend_Type b;
  // The comparison adds 1 for a cursor notice and 0 for other kinds, so only cursor changes are
  // counted.
  b.Changed = [&](const kit::Change_Type& c) { told += c.Kind == kit::Change_Kind::Cursor; };
  kit::Start_Kit(b, {"x"});
  EXPECT_EQ(kit::Current_Cursor(), kit::Cursor_Kind::Arrow);
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  EXPECT_EQ(kit::Current_Cursor(), kit::Cursor_Kind::Busy);
  kit::Set_Cursor(kit::Cursor_Kind::Cross);
  // Arrow to busy and busy to cross are two changes; the repeated busy adds none.
  EXPECT_EQ(told, 2);
}

}  // namespace

namespace {

/// A copy whose read of the file fails leaves the target as it was and says the reason; so
/// does a text window opened on it, which opens on nothing.
TEST_F(Kit_System, AReadThatFailsCopiesNothingAndSaysTheFileAndTheReason) {
  // Both files are written before the reads are made to fail, so their contents are certain.
  Write("from.txt", "12345\n67890\n");
  Write("to.txt", "old contents");
  const std::string expected = "Read error on file \"" + Path("from.txt") + "\": Input/output error";
  // The kit is started and its error read inside the call, and both results are joined into the
  // one text handed back. The leading 0 is the false of Copy_File.
  EXPECT_EQ(failing_reads::With_Failing_Reads([&] {
              kit::Start_Kit(kit::Backend_Type{}, {"x"});
              const bool copied = kit::Copy_File(Path("from.txt"), Path("to.txt"));
              return std::to_string(copied) + " " + kit::Kit_Error_Text();
            }),
            "0 cannot copy " + Path("from.txt") + ": " + expected);
  // Read outside the failing call, where reads work again, to see that the target kept its old
  // text.
  std::ifstream to(Path("to.txt"));
  std::string kept;
  std::getline(to, kept);
  EXPECT_EQ(kept, "old contents");
  EXPECT_EQ(failing_reads::With_Failing_Reads([&] {
              kit::Start_Kit(kit::Backend_Type{}, {"x"});
              // The viewer answers -1 and its message is the read error alone, without the "cannot
              // copy" that Copy_File puts before it.
              const int32_t window = kit::Open_Viewer(Path("from.txt"));
              return std::to_string(window) + " " + kit::Kit_Error_Text();
            }),
            "-1 " + expected);
}

}  // namespace
