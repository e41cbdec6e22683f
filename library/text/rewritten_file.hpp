// rewritten_file.hpp
// A binary output file that replaces an earlier one of its name. Emptying a file in place
// costs the file system a forced write-back of the new blocks when the file is closed (2 to
// 8 ms a file on ext4 under load); an earlier regular file is therefore unlinked and the
// output created anew, which costs nothing of the sort. A reader that still holds the earlier
// file keeps its bytes; a run that stops half-way leaves a short file, never new bytes
// followed by old ones. A link, a device or anything but a regular file is opened for
// writing as it is (a link keeps leading to its target).
#pragma once
#include <fstream>
#include <string>

namespace orvl {

/// Unlinks `name` where it is a regular file named directly (not a link), so that a file
/// opened to be written anew under that name is a new file: what Rewritten_File does
/// before it opens, for text outputs opened otherwise.
void Remove_Earlier_File(const std::string& name);

class Rewritten_File {
 public:
  /// Opens `name` for writing from its first byte, creating it when it does not exist;
  /// `Is_Open()` is then true, or false when the file cannot be written.
  explicit Rewritten_File(const std::string& name);
  /// Closes the file as Close() does.
  ~Rewritten_File();
  Rewritten_File(const Rewritten_File&) = delete;
  Rewritten_File& operator=(const Rewritten_File&) = delete;

  std::ofstream& Stream() { return out_; }
  bool Is_Open() const { return out_.is_open(); }
  /// Closes the file; true when every write and the closing succeeded.
  bool Close();

 private:
  std::ofstream out_;
  bool closed_ = false;
};

}  // namespace orvl
