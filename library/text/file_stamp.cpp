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
#include <string_view>

namespace orvl {

namespace {

/// Folds the 128-bit product of `a` and `b` to 64 bits: every bit of either reaches every bit
/// of the result.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

constexpr std::uint64_t Odd_Key = 0x9E3779B97F4A7C15ull;

/// Reads from `fd` at `at` until `block` is full or the file ends: the count read, or -1
/// (errno the reason).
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

/// The fold of a digest: bytes eight at a time, then the last few and the count of all.
class Digest_Fold {
 public:
  /// Folds in `count` bytes at `data`, a multiple of eight but for the last bytes given.
  void Words(const unsigned char* data, std::size_t count) {
    const std::size_t whole = count / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, data + i, 8);
      h_ = Mix(h_ ^ w, Odd_Key);
    }
    count_ += count;
    tail_ = {data + whole, count - whole};
  }
  /// The digest of all the bytes folded in.
  std::uint64_t End() {
    std::uint64_t tail = 0;
    std::memcpy(&tail, tail_.data(), tail_.size());
    return Mix(Mix(h_ ^ tail, Odd_Key) ^ count_, Odd_Key);
  }

 private:
  std::uint64_t h_ = Odd_Key;
  std::uint64_t count_ = 0;
  std::basic_string_view<unsigned char> tail_;
};

/// The digest of the bytes of `fd` from its first to its end; false when a read fails.
bool Digest_Of(int fd, std::uint64_t& digest) {
  Digest_Fold fold;
  std::array<unsigned char, 65536> block{};
  off_t at = 0;
  for (;;) {
    const ssize_t n = Fill(fd, block, at);
    if (n < 0) return false;
    fold.Words(block.data(), static_cast<std::size_t>(n));
    at += n;
    if (static_cast<std::size_t>(n) < block.size()) break;
  }
  digest = fold.End();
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
  if (digest && !Digest_Of(fd, s.Digest)) {
    File_Stamp_Type unread;
    unread.Read_Error = errno != 0 ? errno : EIO;
    return unread;
  }
  s.Exists = true;
  return s;
}

std::uint64_t Digest_Of_Bytes(std::string_view bytes) {
  Digest_Fold fold;
  fold.Words(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return fold.End();
}

File_Stamp_Type Stamp_Of_File(const std::string& path) {
  // What is no regular file is not opened; one swapped in since is not waited on either
  // (without O_NONBLOCK the open of a FIFO would wait for a writer).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    File_Stamp_Type unopened;
    unopened.Open_Error = errno != 0 ? errno : EIO;
    return unopened;
  }
  const File_Stamp_Type s = Stamp_Of_Open_File(fd);
  ::close(fd);
  return s;
}

}  // namespace orvl
