// file_stamp.hpp
// What a file held when a program read it: which file it was (its device and inode), its
// size, the time of its last change and a digest of its bytes. A program that will write
// over a file it read compares the stamp of the file there now with the one it took: the
// times alone cannot tell a change on a file system that keeps them to the whole second
// (ext2 with small inodes, FAT), where a save of the same size in the second of the read
// leaves size and time as they were. The digest takes one pass over the file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orvl {

/// A file as it was looked at. Two stamps are equal when they describe the same file with
/// the same size, time and bytes.
struct File_Stamp_Type {
  bool Exists = false;       ///< a regular file was there, and it could be read
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t Changed = 0;  ///< the time of its last change, nanoseconds of the file system's clock
  std::uint64_t Digest = 0;  ///< of all its bytes; 0 when the stamp was taken without them
  int Read_Error = 0;        ///< the reason a read of its bytes failed (Exists is then false)
  int Open_Error = 0;        ///< the reason an open of the file there failed (Exists is then false)
  bool operator==(const File_Stamp_Type&) const = default;
};

/// The stamp of the file open on `fd`: with `digest`, its bytes are read in one pass from the
/// first (the offset of `fd` does not move); without, Digest stays 0. Exists false for what
/// is no regular file, or a file that could not be read (Read_Error then the reason).
File_Stamp_Type Stamp_Of_Open_File(int fd, bool digest = true);

/// The digest of `bytes` as a stamp takes it of a file that holds them: the stamp of a file
/// read whole, from the bytes read.
std::uint64_t Digest_Of_Bytes(std::string_view bytes);

/// The stamp of the file `path` leads to (its links followed, as a read follows them), with
/// its digest; Exists false when no regular file is there or it cannot be read (Open_Error or
/// Read_Error then the reason: a file that cannot be read is never taken for one that is
/// gone). A FIFO or a device is looked at without being waited on.
File_Stamp_Type Stamp_Of_File(const std::string& path);

}  // namespace orvl
