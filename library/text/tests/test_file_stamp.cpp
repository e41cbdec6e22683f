// The stamp of a file: the same file as it was gives the same stamp; a save that keeps the
// size and the time (as a file system of whole seconds shows a save in the second of the
// read) gives another, by the bytes; what is no regular file has none, and is never waited on.
#include "library/text/file_stamp.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/text/tests/failing_reads.hpp"

namespace orvl {
namespace {

namespace fs = std::filesystem;

class File_Stamp_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvl_stamp_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  fs::path dir;
};

TEST_F(File_Stamp_Test, TheBytesTellASaveThatKeptSizeAndTime) {
  const fs::path file = dir / "job.pcr";
  // More than one block of the reading, so that the digest runs over blocks.
  std::string text(200000, 'x');
  Put(file, text);
  const File_Stamp_Type read = Stamp_Of_File(file.string());
  ASSERT_TRUE(read.Exists);
  EXPECT_EQ(read.Size, 200000);
  EXPECT_EQ(Stamp_Of_File(file.string()), read) << "the same file as it was";
  const auto then = fs::last_write_time(file);
  text[150000] = 'y';
  Put(file, text);
  fs::last_write_time(file, then);
  const File_Stamp_Type saved = Stamp_Of_File(file.string());
  EXPECT_EQ(saved.Size, read.Size);
  EXPECT_EQ(saved.Changed, read.Changed);
  EXPECT_NE(saved, read) << "told by the bytes";
  // Without the digest the two are the same: what the times alone see.
  const int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  File_Stamp_Type by_times = read;
  by_times.Digest = 0;
  EXPECT_EQ(Stamp_Of_Open_File(fd, false), by_times);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "the digest leaves the offset where it was";
  ::close(fd);
}

// The time of the last change is kept to the nanosecond, as the file system keeps it: two saves
// in one second are told apart by their times alone, where no digest was taken.
TEST_F(File_Stamp_Test, TheTimeOfTheLastChangeKeepsItsNanoseconds) {
  const fs::path file = dir / "job.pcr";
  Put(file, "x");
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(Stamp_Of_File(file.string()).Changed, 1700000000LL * 1000000000 + 123456789);
}

// A file that is there but cannot be opened (it may not be read, no descriptor is left) has
// no stamp, and says why: it is never taken for a file that is gone.
TEST_F(File_Stamp_Test, AFileThatCannotBeOpenedKeepsTheReason) {
  const fs::path file = dir / "job.pcr";
  Put(file, "x");
  for (const int error : {EACCES, EMFILE})
    EXPECT_EQ(failing_reads::With_Failing_Opens(error, [&] {
                const File_Stamp_Type s = Stamp_Of_File(file.string());
                return std::to_string(s.Exists) + " " + std::to_string(s.Open_Error) + " " + std::to_string(s.Read_Error);
              }),
              "0 " + std::to_string(error) + " 0");
  EXPECT_EQ(Stamp_Of_File((dir / "none").string()).Open_Error, 0) << "nothing there: no reason of an open";
}

TEST_F(File_Stamp_Test, WhatIsNoRegularFileHasNoStamp) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_FALSE(Stamp_Of_File((dir / "fifo").string()).Exists) << "a FIFO that no program writes, not waited on";
  EXPECT_FALSE(Stamp_Of_File(dir.string()).Exists);
  EXPECT_FALSE(Stamp_Of_File((dir / "none").string()).Exists);
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

TEST_F(File_Stamp_Test, TheDigestOfBytesReadIsTheDigestOfTheFileThatHoldsThem) {
  // Empty, a tail of fewer than eight bytes, whole words, and more than one block of reading.
  for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{64}, std::size_t{65536 + 3}, std::size_t{200000}}) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
    const fs::path file = dir / ("bytes_" + std::to_string(size));
    Put(file, text);
    EXPECT_EQ(Digest_Of_Bytes(text), Stamp_Of_File(file.string()).Digest) << size << " bytes";
  }
  EXPECT_NE(Digest_Of_Bytes("abcdefgh1"), Digest_Of_Bytes("abcdefgh2"));
}

}  // namespace
}  // namespace orvl
