// file_stamp.cpp
// A stamp is the file's status and, when asked for, a 64-bit digest of its bytes (each word of
// eight folded in by a multiplication to 128 bits), read by blocks at explicit offsets so that
// a stream reading the same descriptor keeps its place.
#include "library/text/file_stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace orvl {

namespace {

/// Folds the 128-bit product of `a` and `b` to 64 bits: every bit of either reaches every bit
/// of the result.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

constexpr std::uint64_t Odd_Key = 0x9E3779B97F4A7C15ull;

/// Reads from `fd` at `at` until `block` is full or the file ends: the count read, or -1.
ssize_t Fill(int fd, std::array<unsigned char, 65536>& block, off_t at) {
  std::size_t got = 0;
  while (got < block.size()) {
    const ssize_t n = ::pread(fd, block.data() + got, block.size() - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

/// The digest of the bytes of `fd` from its first to its end, eight bytes at a time, the
/// last few and the count of all folded in at the end; false when a read fails.
bool Digest_Of(int fd, std::uint64_t& digest) {
  std::uint64_t h = Odd_Key;
  std::array<unsigned char, 65536> block{};
  off_t at = 0;
  for (;;) {
    const ssize_t n = Fill(fd, block, at);
    if (n < 0) return false;
    const std::size_t count = static_cast<std::size_t>(n), whole = count / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, block.data() + i, 8);
      h = Mix(h ^ w, Odd_Key);
    }
    at += n;
    if (count < block.size()) {
      std::uint64_t tail = 0;
      std::memcpy(&tail, block.data() + whole, count - whole);
      h = Mix(h ^ tail, Odd_Key);
      break;
    }
  }
  digest = Mix(h ^ static_cast<std::uint64_t>(at), Odd_Key);
  return true;
}

}  // namespace

File_Stamp_Type Stamp_Of_Open_File(int fd, bool digest) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  File_Stamp_Type s;
  s.Device = static_cast<std::uint64_t>(st.st_dev);
  s.Inode = static_cast<std::uint64_t>(st.st_ino);
  s.Size = static_cast<std::int64_t>(st.st_size);
  s.Changed = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (digest && !Digest_Of(fd, s.Digest)) return {};
  s.Exists = true;
  return s;
}

File_Stamp_Type Stamp_Of_File(const std::string& path) {
  // What is no regular file is not opened; one swapped in since is not waited on either
  // (without O_NONBLOCK the open of a FIFO would wait for a writer).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  const File_Stamp_Type s = Stamp_Of_Open_File(fd);
  ::close(fd);
  return s;
}

}  // namespace orvl
