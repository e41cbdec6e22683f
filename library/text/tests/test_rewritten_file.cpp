// Binary files that replace their earlier versions: only the new bytes remain whatever the
// earlier length, a reader holding the earlier file keeps its bytes, a link keeps leading
// to its target, a new name is created, a folder that does not exist is refused, and a
// file whose writes fail is reported.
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
    std::ifstream reader(p, std::ios::binary);  // a viewer that has the earlier map open
    Rewritten_File f(p.string());
    ASSERT_TRUE(f.Is_Open());
    f.Stream() << c.written;
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(Slurp(p), c.written) << c.earlier;
    const std::string held((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(held, c.earlier);
  }
}

TEST_F(Rewritten_File_Test, ALinkKeepsLeadingToItsTarget) {
  const fs::path target = dir / "target.pgrid", link = dir / "link.pgrid";
  std::ofstream(target, std::ios::binary) << "earlier";
  fs::create_symlink(target, link);
  {
    Rewritten_File f(link.string());
    ASSERT_TRUE(f.Is_Open());
    f.Stream() << "new";
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(target), "new");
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
  // /dev/full takes no byte: the writes fail and the closing says so, naming the file and
  // the reason, whether the write that failed was the closing's own or one before it.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::size_t bytes : {std::size_t{1} << 16, std::size_t{1} << 17}) {
    Rewritten_File f("/dev/full");
    ASSERT_TRUE(f.Is_Open());
    f.Stream() << std::string(bytes, 'x');
    EXPECT_FALSE(f.Close());
    EXPECT_NE(f.Error().find("/dev/full"), std::string::npos) << bytes << ": " << f.Error();
    EXPECT_NE(f.Error().find("(No space left on device)"), std::string::npos) << bytes << ": " << f.Error();
  }
}

// Why a file could not be written, for a message that names it: the system's reason, or the
// output helper's refusal whole; nothing after a write that succeeded.
TEST_F(Rewritten_File_Test, WhyGivesTheReasonOrTheRefusal) {
  Rewritten_File written((dir / "a.bin").string());
  written.Stream() << "a";
  ASSERT_TRUE(written.Close());
  EXPECT_EQ(written.Why(), "");
  Rewritten_File missing((dir / "no_such_folder" / "x.bin").string());
  EXPECT_EQ(missing.Why(), "No such file or directory");
  ASSERT_EQ(::mkfifo((dir / "unread").c_str(), 0600), 0);
  Rewritten_File refused((dir / "unread").string());
  EXPECT_FALSE(refused.Is_Open());
  EXPECT_EQ(refused.Why(), refused.Error());
  EXPECT_EQ(refused.Why().rfind("Refused to write file: ", 0), 0u) << refused.Why();
  if (!fs::exists("/dev/full")) return;
  Rewritten_File full("/dev/full");
  full.Stream() << std::string(1 << 17, 'x');
  EXPECT_FALSE(full.Close());
  EXPECT_EQ(full.Why(), "No space left on device");
}

}  // namespace
}  // namespace orvl
