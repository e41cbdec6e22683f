// Tests of joining and splitting typed file paths, and of the data-base lookup note.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/text/path_names.hpp"

using namespace orvl;

TEST(PathNames, SplitAtEitherSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  // The cut falls after the last separator of either kind, so "a\\b/c.uxd" gives "a\\b/" and
  // "c.uxd". A path that ends in a separator has an empty name, and one without a separator has an
  // empty folder.
  for (const Case& c : {Case{"/data/run/si.xrdml", "/data/run/", "si.xrdml"}, Case{"C:\\pat\\si.dat", "C:\\pat\\", "si.dat"},
                        Case{"a\\b/c.uxd", "a\\b/", "c.uxd"}, Case{"si.dat", "", "si.dat"}, Case{"dir/", "dir/", ""},
                        Case{"", "", ""}}) {
    const Path_Parts p = Split_Path(c.path);
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    // The folder keeps its closing separator, which is why plain concatenation restores the path.
    EXPECT_EQ(p.folder + p.name, c.path);
  }
}

TEST(PathNames, Join) {
  // A "/" is put in only where the folder does not already end in a separator, and a closing
  // backslash counts as one. An empty folder adds nothing, since "/si.dat" would name a file in
  // the root.
  EXPECT_EQ(Join_Path("/data", "si.dat"), "/data/si.dat");
  EXPECT_EQ(Join_Path("/data/", "si.dat"), "/data/si.dat");
  EXPECT_EQ(Join_Path("C:\\pat\\", "si.dat"), "C:\\pat\\si.dat");
  EXPECT_EQ(Join_Path("", "si.dat"), "si.dat");
  const Path_Parts p = Split_Path("/x/y/z.cif");
  EXPECT_EQ(Join_Path(p.folder, p.name), "/x/y/z.cif");
}

TEST(PathNames, ExtensionOfTheNameOnly) {
  EXPECT_EQ(Path_Extension("/data/si.XRDML"), ".XRDML");
  // The dot belongs to the folder "a.b", so the name "si" has no extension; the last case checks
  // the same behind a backslash.
  EXPECT_EQ(Path_Extension("a.b/si"), "");
  EXPECT_EQ(Path_Extension("si.tar.gz"), ".gz");
  EXPECT_EQ(Path_Extension("noext"), "");
  EXPECT_EQ(Path_Extension("dir.d\\file"), "");
}

TEST(PathNames, DatabaseLookupNamesTheFolderAndTheInstallationVariable) {
  // The value is copied before setenv runs, because the pointer from getenv may no longer be valid
  // once the environment changes.
  const char* old = std::getenv("KESTRANE");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("KESTRANE", "/opt/kst", 1);
  EXPECT_EQ(Database_Lookup_Note("/opt/kst/Databases/data.sfc"),
            "looked for in /opt/kst/Databases; KESTRANE is /opt/kst");
  EXPECT_EQ(Kestrane_Note(), "KESTRANE is /opt/kst");
  ::unsetenv("KESTRANE");
  EXPECT_EQ(Kestrane_Note(), "KESTRANE is not set");
  // A bare name is sought in the working directory, which the note names in full.
  const std::string cwd = std::filesystem::current_path().lexically_normal().string();
  EXPECT_EQ(Database_Lookup_Note("data.sfc"),
            "looked for in " + cwd +
                "; the environment variable KESTRANE (the installation folder that holds Databases) is not set");
  // rfind with position 0 matches only at the start, so this is a prefix test; a relative folder
  // is completed with the working directory.
  EXPECT_EQ(Database_Lookup_Note("Databases/x.txt").rfind("looked for in " + cwd + "/Databases; ", 0), 0u);
  // A variable that was not set before the test needs no restoring, as unsetenv above has already
  // removed it.
  if (old != nullptr) ::setenv("KESTRANE", saved.c_str(), 1);
}

// A name is too long for the system when the whole of it, or one part between separators, is
// longer than the system lets a path or a file name be.
TEST(PathNames, TooLongToNameAFile) {
  struct Case {
    std::string Path;
    bool Too_Long;
  };
  // Two limits apply separately: 255 bytes for one part and 4095 for the whole path. Two parts of
  // 255 make 511 bytes and pass, while a single part of 256 fails even inside a short path. The
  // paths made of slashes alone have no long part, so they test the whole length only.
  const Case cases[] = {
      {"pbso4.pcr", false},
      {std::string(255, 'n'), false},
      {std::string(256, 'n'), true},
      {"runs/" + std::string(256, 'n') + "/pbso4.pcr", true},
      {std::string(255, 'n') + "/" + std::string(255, 'n'), false},
      {std::string(4095, '/'), false},
      {std::string(4096, '/'), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(File_Name_Length_Problem(c.Path), c.Too_Long ? "File name too long" : "") << c.Path.size();
}

TEST(PathNames, AGivenNameThatBeginsOrEndsWithABlankOrATabIsRefusedNamingIt) {
  struct Case {
    const char* name;
    const char* said;  // what the refusal says of the name; nullptr: taken as it is
  };
  // Blanks and tabs inside a name are accepted; only the first and last characters matter. A tab
  // is also reported as "a blank", and a name that is a lone tab is refused for its beginning. The
  // empty name is reported by its argument number, the 2 passed below.
  const Case cases[] = {
      {"pbso4", nullptr},           {"pb so4", nullptr},          {"pb\tso4", nullptr},
      {"", "(argument 2) is empty"}, {" pbso4", "begins with a blank"}, {"pbso4 ", "ends with a blank"},
      {"\tpbso4", "begins with a blank"}, {"pbso4\t", "ends with a blank"}, {"\t", "begins with a blank"},
  };
  for (const Case& c : cases) {
    const std::string refusal = Given_Name_Refusal(c.name, "The job name", "ks2k", 2);
    if (c.said == nullptr) {
      EXPECT_EQ(refusal, "") << '"' << c.name << '"';
      continue;
    }
    EXPECT_NE(refusal.find(c.said), std::string::npos) << '"' << c.name << "\": " << refusal;
    EXPECT_EQ(refusal.rfind("The job name", 0), 0u) << refusal;
    // An empty name leaves nothing to quote, so only the other refusals must repeat the name in
    // quotation marks.
    if (*c.name != '\0') {
      EXPECT_NE(refusal.find(std::string("\"") + c.name + "\""), std::string::npos) << refusal;
    }
  }
}

// A file of the working folder is named alone; one of another folder, however it was given,
// by its whole path, folder included, which stays true when the working folder moves.
TEST(PathNames, AFileIsShownWithItsFolderWhenItIsNotInTheWorkingFolder) {
  namespace fs = std::filesystem;
  // The working folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const fs::path before = fs::current_path();
  // The process id keeps test programs running at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("shown_name_" + std::to_string(::getpid()));
  fs::create_directories(root / "work" / "sub");
  fs::create_directories(root / "other é");
  fs::current_path(root / "work");
  // The expected paths are built from what current_path reports after the change, not from root,
  // because the temporary folder may be reached through a symbolic link and the two spellings
  // would then differ.
  const std::string work = fs::current_path().string(), top = fs::current_path().parent_path().string();
  const struct {
    std::string given;
    std::string shown;
  } cases[] = {
      {"bad.red", "bad.red"},
      {"./bad.red", "bad.red"},
      {work + "/bad.red", "bad.red"},
      {"sub/../bad.red", "bad.red"},
      {"sub/bad.red", work + "/sub/bad.red"},
      {"../other é/bad.red", top + "/other é/bad.red"},
      {top + "/other é/bad.red", top + "/other é/bad.red"},
      {"", ""},
  };
  // None of the bad.red files is created, so a name must be shown correctly for a file that does
  // not exist.
  for (const auto& c : cases) EXPECT_EQ(Shown_File_Name(c.given), c.shown) << c.given;
  // The process leaves the tree before it is deleted; otherwise its working folder would be gone.
  fs::current_path(before);
  fs::remove_all(root);
}

TEST(PathNames, AMessageNamesItsFileOnce) {
  // The message already holds the path, so it comes back unchanged; the next one lacks it and gets
  // it appended in parentheses. With an empty file name nothing is added.
  EXPECT_EQ(Naming_The_File(" => Line 3: it holds a NUL byte (file /w/bad.qkd)", "/w/bad.qkd"),
            " => Line 3: it holds a NUL byte (file /w/bad.qkd)");
  EXPECT_EQ(Naming_The_File("Error reading parameters of atom:Fe1", "/w/bad.qkd"),
            "Error reading parameters of atom:Fe1 (file /w/bad.qkd)");
  EXPECT_EQ(Naming_The_File("no CELL line", ""), "no CELL line");
}
