// Tests of joining and splitting typed file paths.
#include <gtest/gtest.h>

#include "library/text/path_names.hpp"

using namespace orvl;

TEST(PathNames, SplitAtEitherSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  for (const Case& c : {Case{"/data/run/si.xrdml", "/data/run/", "si.xrdml"}, Case{"C:\\pat\\si.dat", "C:\\pat\\", "si.dat"},
                        Case{"a\\b/c.uxd", "a\\b/", "c.uxd"}, Case{"si.dat", "", "si.dat"}, Case{"dir/", "dir/", ""},
                        Case{"", "", ""}}) {
    const Path_Parts p = Split_Path(c.path);
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.folder + p.name, c.path);
  }
}

TEST(PathNames, Join) {
  EXPECT_EQ(Join_Path("/data", "si.dat"), "/data/si.dat");
  EXPECT_EQ(Join_Path("/data/", "si.dat"), "/data/si.dat");
  EXPECT_EQ(Join_Path("C:\\pat\\", "si.dat"), "C:\\pat\\si.dat");
  EXPECT_EQ(Join_Path("", "si.dat"), "si.dat");
  const Path_Parts p = Split_Path("/x/y/z.cif");
  EXPECT_EQ(Join_Path(p.folder, p.name), "/x/y/z.cif");
}

TEST(PathNames, ExtensionOfTheNameOnly) {
  EXPECT_EQ(Path_Extension("/data/si.XRDML"), ".XRDML");
  EXPECT_EQ(Path_Extension("a.b/si"), "");
  EXPECT_EQ(Path_Extension("si.tar.gz"), ".gz");
  EXPECT_EQ(Path_Extension("noext"), "");
  EXPECT_EQ(Path_Extension("dir.d\\file"), "");
}
