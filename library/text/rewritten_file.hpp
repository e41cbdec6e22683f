// rewritten_file.hpp
// A binary output file that replaces an earlier one of its name by writing over it:
// emptying a file on opening costs the file system a flush of its blocks (2 to 8 ms a
// file on ext4 under load), writing over the same bytes costs nothing of the sort. The
// file is cut to the length written when it is closed, and emptied when a write failed,
// so that no byte of the earlier file outlives the new one.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>

namespace orvl {

class Rewritten_File {
 public:
  /// Opens `name` for writing from its first byte, creating it when it does not exist;
  /// `Stream()` is then good, or failed when the file cannot be written.
  explicit Rewritten_File(const std::string& name);
  /// Closes the file as Close() does.
  ~Rewritten_File();
  Rewritten_File(const Rewritten_File&) = delete;
  Rewritten_File& operator=(const Rewritten_File&) = delete;

  std::ofstream& Stream() { return out_; }
  bool Is_Open() const { return out_.is_open(); }
  /// Closes the file and cuts it to the bytes written; true when every write and the
  /// closing succeeded (the file is then empty).
  bool Close();

 private:
  std::string name_;
  std::ofstream out_;
  bool closed_ = false;
};

}  // namespace orvl
