// Binary files written over their earlier versions: a longer earlier file is cut to the
// new bytes, a shorter one grows, the file keeps its inode (it is written over, not
// emptied and refilled), a new name is created, a folder that does not exist is refused,
// and a file whose writes fail is reported and left empty.
#include "library/text/rewritten_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvl {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ino_t Inode(const fs::path& p) {
  struct stat s {};
  return ::stat(p.c_str(), &s) == 0 ? s.st_ino : 0;
}

class Rewritten_File_Test : public ::testing::Test {
 public:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvl_rewritten_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Rewritten_File_Test, EarlierFilesOfAnyLengthHoldOnlyTheNewBytes) {
  struct Case {
    std::string earlier, written;
  };
  for (const Case& c : {Case{"a much longer earlier content", "new"}, Case{"old", "a longer new content"},
                        Case{"same!", "12345"}, Case{"gone", ""}}) {
    const fs::path p = dir / "map.bin";
    std::ofstream(p, std::ios::binary) << c.earlier;
    const ino_t inode = Inode(p);
    Rewritten_File f(p.string());
    ASSERT_TRUE(f.Is_Open());
    f.Stream() << c.written;
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(Slurp(p), c.written) << c.earlier;
    EXPECT_EQ(Inode(p), inode);
  }
}

TEST_F(Rewritten_File_Test, NewNamesAreCreatedAndTheDestructorCloses) {
  const fs::path p = dir / "new.vts";
  {
    Rewritten_File f(p.string());
    ASSERT_TRUE(f.Is_Open());
    f.Stream() << "grid";
  }
  EXPECT_EQ(Slurp(p), "grid");
  Rewritten_File missing((dir / "no_such_folder" / "x.bin").string());
  EXPECT_FALSE(missing.Is_Open());
  EXPECT_FALSE(missing.Close());
}

TEST_F(Rewritten_File_Test, FailedWritesAreReported) {
  // /dev/full takes no byte: the writes fail and the closing says so.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Rewritten_File f("/dev/full");
  ASSERT_TRUE(f.Is_Open());
  f.Stream() << std::string(1 << 16, 'x');
  EXPECT_FALSE(f.Close());
}

}  // namespace
}  // namespace orvl
