// file_stamp.cpp
// A stamp is the file's status and, when asked for, a 64-bit FNV-1a digest of its bytes, read
// by blocks at explicit offsets so that a stream reading the same descriptor keeps its place.
#include "library/text/file_stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace orvl {

namespace {

/// The FNV-1a digest of the bytes of `fd` from its first to its end; false when a read fails.
bool Digest_Of(int fd, std::uint64_t& digest) {
  std::uint64_t h = 14695981039346656037ull;
  std::array<unsigned char, 65536> block{};
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) h = (h ^ block[static_cast<std::size_t>(i)]) * 1099511628211ull;
    at += n;
  }
  digest = h;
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
